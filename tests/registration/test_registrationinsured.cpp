// The insured registration of the other-patient tab against the simulated interface program: the
// registration and the charge exchanged, committed once; a bad reply after the scheme registered
// the visit reverses it and commits nothing.
#include "../insurance/insurancefixture.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/inputeditbde.h"
#include "insurance/exceptionrecord.h"
#include "printing/regslipfields.h"
#include "registration/registrationsave.h"
#include "registration/registrationwindow.h"

#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

namespace test_registrationinsured {

const char* const kTables[] = {"SF_BRXXB0", "SF_YSGHHB", "BM_BRXXB0", "SF_BRJFB0", "sf_jzb000", "SF_PJSYQK", "BM_YBJS00"};

class Insured : public insurance_fixture::ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        DialogHook::activate();
        savedParams_ = LoadedParameters;
        for (const char* t : kTables)
            testdb::exec(QStringLiteral("create table if not exists kvtest_ins_%1 as select * from %1").arg(t));
        LoadedParameters.SF_GHLBBH = "-100000";
        LoadedParameters.SF_GHD000_PRINT0 = "0";  // the slip: this desk has no printer, which is only said
        LoadedParameters.SF_GHCKSFTSZFCK = "N";
        LoadedParameters.SF_SFCLYBJKDFS = "N";
        LoadedParameters.SF_YBJSSAZTSBZ = "N";
        LoadedParameters.SF_DYYBFP = "0";
        LoadedParameters.SF_GHCZSBBGBF = "N";
        LoadedParameters.SF_XJGHSK = "N";
        LoadedParameters.SF_GHSYSXMSFYXWK = "Y";
        LoadedParameters.SF_SFQYAKYYGH = "N";
        LoadedParameters.SF_SFQYDZQB = "0";
        LoginSession.OperatorId = 1;
        LoginSession.MachineName = "desk-1";
        QDir().mkpath(folder);
    }
    void TearDown() override {
        if (w) {
            w->blockSignals(true);
            delete w.data();
        }
        RegistrationCommitHook = nullptr;
        for (const char* t : kTables)
            testdb::exec(testdb::RestoreRowsSql(t, QStringLiteral("kvtest_ins_") + t));
        LoadedParameters = savedParams_;
        ExchangeTest::TearDown();
    }
    TfrmMZSF_BRGH00& open() {
        w = new TfrmMZSF_BRGH00;
        w->SetMode("0");
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return *w;
    }
    // The tab as the card swipe leaves it for a new insured patient.
    void fillInsured(TfrmMZSF_BRGH00& f) {
        f.ShowOtherTab();
        f.rbYBBRGH->setChecked(true);
        f.edBRBLH0_2->setText("YB7001");
        f.edBRXM00_2->setText("参保人");
        f.edBRXB00_2->setCurrentText("男");
        f.edBRLL00_2->setText("45");
        f.edBRCSRQ_2->setText("1980.01.01");
        f.edBRFBMC_2->setText("医保");
        f.edSFCZ00_2->setCurrentText("复诊");
        f.edYBZXMC_2->setEditText("市医保中心");
        f.edYBZXMC_2->setEnabled(false);
        f.edGHLBMC_2->setText("普通门诊");
        f.edGHKSMC_2->setText("呼吸内科");
        f.edGHKSBH_2->setText("2101");
        f.edYSXM00_2->setText("王芳");
        f.edYSXKH0_2->setText("202");
        f.State.PatientIdOther = 0;
        f.State.NumberTableId = 8;
        f.State.InsuranceIdOther = "440100000001";
        f.State.InsuranceCardNoOther = "Y0000001";
        f.State.InsuranceClassOther = "A";
        f.State.InsuranceName = "市医保中心";
        // what the swipe locks: the name read from the card and the count of one
        SetRegistrationFieldEditable(f.edBRXM00_2, false);
        f.edGHCS00->setReadOnly(true);
        f.btnGHSK->setVisible(true);
        f.RefreshFeesOther();
    }
    // This workstation's registration exchanges: JSZT00 and CLZT00 of each, oldest first.
    static QString exchanges() {
        return testdb::scalar("select coalesce(string_agg(JSZT00 || CLZT00, ',' order by ID0000), '') from BM_YBJS00"
                              " where GZZH00 like '%|挂号'");
    }
    void save(TfrmMZSF_BRGH00& f) {
        DialogHook::pushAnswer(true);  // 确认对该病人进行挂号登记吗?
        f.activateWindow();
        QTest::keyClick(f.edGHCS00, Qt::Key_F4);
    }
    QString details() const {
        QStringList l;
        for (const auto& s : DialogHook::shown()) l << s.text + " " + s.detail;
        return l.join(" | ");
    }
    QStringList ledger() const {
        return insurance_fixture::readGbkLines(file("yysfjk-sim-ledger.txt")).join("\n").split('\n', Qt::SkipEmptyParts);
    }
    QPointer<TfrmMZSF_BRGH00> w;
    TLoadedParameters savedParams_;
};

TEST_F(Insured, RegisteredAndChargedThenCommittedOnce) {
    insurance_fixture::Sim sim(folder);
    ASSERT_TRUE(sim.started());
    scenario("[scenario]\nmode=normal\n[values]\nghfy00=1.00\n");
    LoadedParameters.SF_YBGHFJF = "N";  // the slip shows the self-paid part
    TfrmMZSF_BRGH00& f = open();
    fillInsured(f);
    ASSERT_EQ(f.edGHF000_2->text(), "1.00");
    save(f);
    ASSERT_EQ(f.Save.Saved.size(), 1) << details().toStdString();
    const QString no = f.Save.Saved.first().registrationNo;
    // the charge's rows hold the registration fee itself: the scheme's self-pay is all of it
    EXPECT_EQ(f.Save.Saved.first().selfPay.toString(2), "1.00");
    EXPECT_EQ(RegistrationSlipFields.FeeText, "1.00元(自付:1.00)");
    EXPECT_EQ(exchanges(), "11") << "the registration's exchange closed with the commit";
    EXPECT_TRUE(f.windowTitle().startsWith("门诊病人挂号登记 -- [前一病人的挂号号:" + no.trimmed() + "、"))
        << f.windowTitle().toStdString();
    // the next walk-in: a plain tab whose name and count can be typed
    EXPECT_TRUE(f.rbFYBGH0->isChecked());
    EXPECT_FALSE(f.edBRXM00_2->isReadOnly());
    EXPECT_FALSE(f.edGHCS00->isReadOnly());
    EXPECT_TRUE(f.edYBZXMC_2->isEnabled());
    EXPECT_FALSE(f.btnGHSK->isVisible());
    f.edBRXM00_2->setFocus();
    QTest::keyClicks(f.edBRXM00_2, "walkin");
    EXPECT_EQ(f.edBRXM00_2->text(), "walkin");
    EXPECT_EQ(testdb::scalar("select concat(YBGHH0, '|', BXLB00) from SF_BRXXB0 where GHH000 = '" + no + "'"), "GH0000000001|普通");
    EXPECT_EQ(testdb::scalar("select concat(j.YBDJH0, '|', j.YBLB00) from sf_jzb000 j join SF_BRXXB0 r on r.GHID00 = j.MZID00"
                             " where r.GHH000 = '" + no + "'"),
              "DJ000001|A");
    EXPECT_EQ(ledger().size(), 1) << ledger().join(",").toStdString();
    EXPECT_FALSE(InsuranceExceptionRecordPending());
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
}

// The reply's fee is no number after the scheme registered the visit: the registration is reversed
// at the scheme and nothing is committed here.
TEST_F(Insured, UnreadableFeeReplyReversesTheRegistration) {
    insurance_fixture::Sim sim(folder);
    ASSERT_TRUE(sim.started());
    scenario("[scenario]\nmode=normal\n[values]\nghfy00=abc\n");
    // a maternity workstation: the visit is marked in the unit, and reversed as a maternity one
    LoginIniSettings.InsuranceInterfaceKind = "sy";
    TfrmMZSF_BRGH00& f = open();
    fillInsured(f);
    const QString regs = testdb::scalar("select count(*) from SF_BRXXB0");
    save(f);
    EXPECT_TRUE(f.Save.Saved.isEmpty());
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRXXB0"), regs);
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 where BRBLH0 = 'YB7001'"), "0") << "the new patient went with it";
    EXPECT_TRUE(details().contains("医保返回的挂号费不是数字")) << details().toStdString();
    QFile log(file("yysfjk-sim.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString sent = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(sent.contains("[symzghcx]") && sent.contains("ghlsh0=GH0000000001")) << sent.toStdString();
    EXPECT_FALSE(sent.contains("[mzsf]")) << "no charge after the failed registration";
}

// A zero-fee special registration has no charge rows: the registration is committed without a
// charge exchange, and nothing of its exchange is left open for the next F4.
TEST_F(Insured, WithoutChargeRowsTheExchangeEndsWithTheCommit) {
    insurance_fixture::Sim sim(folder);
    ASSERT_TRUE(sim.started());
    scenario("[scenario]\nmode=normal\n[values]\nghfy00=0\n");
    param("SF_SFCLYBJKDFS", "Y");
    LoadedParameters.SF_SFCLYBJKDFS = "Y";
    TfrmMZSF_BRGH00& f = open();
    f.SetMode("1");
    fillInsured(f);
    f.edGHLBMC_2->setText("体检门诊");
    f.RefreshFeesOther();
    ASSERT_EQ(f.edGHF000_2->text(), "0.00");
    save(f);
    ASSERT_EQ(f.Save.Saved.size(), 1) << details().toStdString();
    EXPECT_TRUE(ledger().isEmpty()) << "no charge";
    EXPECT_EQ(exchanges(), "11");
    EXPECT_FALSE(InsuranceExceptionRecordPending()) << "no record for the next F4 to ask about";
}

// The charge fails after the scheme registered the visit and neither reversal is confirmed: the
// registration's row stays open, and the next F4 reverses it with the scheme before it saves,
// whatever SF_SFCLYBJKDFS says.
TEST_F(Insured, ARegistrationLeftAtTheSchemeIsReversedAtTheNextF4) {
    insurance_fixture::Sim sim(folder);
    ASSERT_TRUE(sim.started());
    scenario("[scenario]\nmode=normal\n[values]\nghfy00=1.00\n");
    RegistrationCommitHook = [this] {
        scenario("[scenario]\nmode=error\nerror=医保中心不可用\n");  // the scheme goes away now
        throw std::runtime_error("提交失败");
    };
    TfrmMZSF_BRGH00& f = open();
    fillInsured(f);
    save(f);
    EXPECT_TRUE(f.Save.Saved.isEmpty());
    EXPECT_EQ(exchanges(), "10") << "registered at the scheme, open here";
    EXPECT_FALSE(InsuranceExceptionRecordPending());

    RegistrationCommitHook = nullptr;
    scenario("[scenario]\nmode=normal\n[values]\nghfy00=1.00\n");
    fillInsured(f);
    save(f);
    ASSERT_EQ(f.Save.Saved.size(), 1) << details().toStdString();
    EXPECT_EQ(exchanges(), "31,11") << "the old one reversed, the new one committed";
    QFile log(file("yysfjk-sim.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count("request [mzghcx]"), 2) << "refused once, then done";
}

}  // namespace test_registrationinsured
