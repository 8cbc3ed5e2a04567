// An insured registration given back through the simulated interface program: reversed at the
// scheme and recorded once; an unreadable reply leaves everything here as it was; a reversal the
// scheme made whose recording was cut off (the desk killed) is recorded at the next cancel without
// a second request.
#include "../insurance/insurancefixture.h"
#include "foundation/db/datamodule.h"
#include "foundation/ui/messages.h"
#include "insurance/chargeexchange.h"
#include "registration/registrationchangewindow.h"
#include "registration/registrationfinder.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace test_registrationchangeinsured {

class InsuredCancel : public insurance_fixture::ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        keep = std::make_unique<testdb::KeptTables>(QStringList{"SF_BRXXB0", "SF_YSGHHB", "SF_BRJFB0", "sf_jzb000", "sf_jzmx00",
                                                                 "SF_BRFY00", "SF_FYMX00", "SF_PJSYQK", "BM_YBJS00", "SF_HZBR00",
                                                                 "BM_BRXXB0"});
        DialogHook::activate();
        savedSession = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.DeptHospitalId = "001";
        LoginSession.ServerHospitalId = "001";
        LoginSession.MachineName = "desk-1";
        QDir().mkpath(folder);
    }
    void TearDown() override {
        d.reset();
        sim.reset();
        Tparameter* cache = LoginSession.ParamCache;
        LoginSession = savedSession;
        LoginSession.ParamCache = cache;
        keep.reset();
        ExchangeTest::TearDown();
    }
    void open(const QString& mode = "挂号退号") {
        TRegistrationHandover h;
        h.mode = mode;
        DbQuery& q = dm().QueryTEMP;
        q.Close();
        q.SetSql("select * from VW_SF_BRGH00 where GHID00 = 48204");
        q.Open();
        for (int i = 0; i < q.FieldCount(); ++i) h.row.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
        q.Close();
        h.patientId = 48294;
        h.accountCategory = h.row.value("LBBH00").toInt();
        h.insuranceSerial = h.row.value("YBGHH0").toString();
        d = std::make_unique<TfrmMZSF_BRGH00_CANCEL>();
        d->SetMode(h.mode);
        d->LoadPatient(h.patientId);
        d->FillFrom(h);
        d->show();
    }
    // The interface simulator answers a reversal with the scheme's serial and fee for the test's life.
    void simAnswers() {
        sim = std::make_unique<insurance_fixture::Sim>(folder);
        ASSERT_TRUE(sim->started());
        scenario("[scenario]\nmode=normal\n[values]\nghlsh0=CX48204\nghfy00=1.00\n");
    }
    QString texts() const {
        QStringList l;
        for (const auto& s : DialogHook::shown()) l << s.text + " " + s.detail;
        return l.join(" | ");
    }
    QString sent() const {
        QFile log(file("yysfjk-sim.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    static QString reversals() {
        return testdb::scalar("select coalesce(string_agg(JSZT00 || CLZT00, ',' order by ID0000), '') from BM_YBJS00"
                              " where GZZH00 like '%|退号'");
    }
    std::unique_ptr<testdb::KeptTables> keep;
    std::unique_ptr<TfrmMZSF_BRGH00_CANCEL> d;
    std::unique_ptr<insurance_fixture::Sim> sim;
    TLoginSession savedSession;
};

TEST_F(InsuredCancel, ReversedAtTheSchemeAndRecordedOnce) {
    simAnswers();
    open();
    d->btnOK->click();
    ASSERT_EQ(d->result(), QDialog::Accepted) << texts().toStdString();
    EXPECT_TRUE(sent().contains("[mzghcx]") && sent().contains("ghlsh0=YBGH48204")) << sent().toStdString();
    EXPECT_EQ(DialogHook::shown().last().text, "请退还病人的挂号现金支付金额:1.00元");
    EXPECT_EQ(testdb::scalar("select THBZ00 from SF_BRXXB0 where GHID00 = 48204"), "0");
    EXPECT_EQ(testdb::scalar("select YBDJH0 from sf_jzb000 where MZID00 = 48204 and CXJZDH <> 0"), "CX48204");
    EXPECT_EQ(reversals(), "11") << "the pending row closed after the commit";
}

TEST_F(InsuredCancel, UnreadableFeeFailsTheSaveAndKeepsTheReply) {
    for (const char* fee : {"abc", ""}) {
        insurance_fixture::Sim sim(folder);
        ASSERT_TRUE(sim.started());
        scenario(QStringLiteral("[scenario]\nmode=normal\n[values]\nghlsh0=CX48204\nghfy00=%1\n").arg(fee));
        testdb::exec("delete from BM_YBJS00 where GZZH00 like '%|退号'");
        DialogHook::clear();
        DialogHook::activate();
        open();
        d->btnOK->click();
        EXPECT_NE(d->result(), QDialog::Accepted) << fee;
        EXPECT_TRUE(texts().contains("医保返回的挂号费不正确!")) << texts().toStdString();
        EXPECT_EQ(testdb::scalar("select THBZ00 from SF_BRXXB0 where GHID00 = 48204"), "1") << "nothing given back here";
        EXPECT_EQ(testdb::scalar("select count(*) from sf_jzb000 where MZID00 = 48204"), "1");
        EXPECT_EQ(reversals(), "10") << "the scheme's reply is kept for the next cancel";
        d.reset();
    }
}

// The desk was killed after the scheme reversed the registration and before the commit: the
// pending row holds the reply. The next cancel records it and sends nothing (no simulator runs:
// a request would stay in the folder).
TEST_F(InsuredCancel, KeptReversalIsRecordedWithoutASecondRequest) {
    testdb::exec(QStringLiteral("insert into BM_YBJS00 (ID0000, MZZYBZ, BRID00, CZLBMC, CZY000, CZBZ00, YBXX00, JSZT00, CLZT00, GZZH00)"
                                " values (nextval('SQ_BM_YBJS00_ID0000'), '0', 48294, '门诊挂号_冲销', 1, '0',"
                                " 'ghh000=000000048204' || chr(10) || 'ghlsh0_old=YBGH48204' || chr(10) || 'ghlsh0=CX48204K'"
                                " || chr(10) || 'ghfy00=1.00', '1', '0', '%1')")
                     .arg(InsuranceWorkstationKey() + "|退号"));
    open();
    d->btnOK->click();
    ASSERT_EQ(d->result(), QDialog::Accepted) << texts().toStdString();
    EXPECT_FALSE(QFile::exists(file("request.txt"))) << "no second reversal asked for";
    EXPECT_EQ(testdb::scalar("select YBDJH0 from sf_jzb000 where MZID00 = 48204 and CXJZDH <> 0"), "CX48204K");
    EXPECT_EQ(reversals(), "11");
    // design rule 9: the payment lines of every settlement of the registration add up to it
    EXPECT_EQ(testdb::scalar("select count(*) from sf_jzb000 j where j.MZID00 = 48204 and j.ZFJE00 - j.JZJE00 <> "
                             "(select coalesce(sum(p.JFJE00), 0) from SF_BRJFB0 p where p.JZDH00 = j.JZDH00)"),
              "0");
}

// A change of an insured cash registration is reversed at the scheme as the dialog's rule says: the
// registration keeps no serial the scheme has reversed, so its later cancel asks for nothing again.
TEST_F(InsuredCancel, AChangeReversedAtTheSchemeIsNotReversedAgainByTheCancel) {
    param("SF_GHD000_PRINT0", "1");  // no slip printer here
    simAnswers();
    open("挂号修改");
    d->btnOK->click();
    ASSERT_EQ(d->result(), QDialog::Accepted) << texts().toStdString();
    ASSERT_EQ(sent().count("ghlsh0=YBGH48204"), 1) << sent().toStdString();
    EXPECT_EQ(testdb::scalar("select THBZ00 || YBGHH0 from SF_BRXXB0 where GHID00 = 48204"), "10");
    EXPECT_EQ(reversals(), "11");
    d.reset();
    DialogHook::clear();
    open();
    d->btnOK->click();
    ASSERT_EQ(d->result(), QDialog::Accepted) << texts().toStdString();
    EXPECT_EQ(sent().count("ghlsh0=YBGH48204"), 1) << "no second reversal: " << sent().toStdString();
    EXPECT_EQ(testdb::scalar("select THBZ00 from SF_BRXXB0 where GHID00 = 48204"), "0");
    EXPECT_EQ(DialogHook::shown().last().text, "请退还病人的挂号现金支付金额:1.00元");
}

// The site is the database's hospital id: a letter there sends nothing to the scheme, whatever the
// login department's hospital is.
TEST_F(InsuredCancel, ALetterCodedSiteWritesNoRequest) {
    LoginSession.ServerHospitalId = "B01";
    simAnswers();
    open();
    d->btnOK->click();
    ASSERT_EQ(d->result(), QDialog::Accepted) << texts().toStdString();
    EXPECT_FALSE(sent().contains("mzghcx")) << sent().toStdString();
    EXPECT_EQ(reversals(), "");
    EXPECT_EQ(testdb::scalar("select THBZ00 from SF_BRXXB0 where GHID00 = 48204"), "0");
}

}  // namespace test_registrationchangeinsured
