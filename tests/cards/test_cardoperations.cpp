// The card operations on existing patients against the database: the lists of each mode, loss,
// void and restore committed by the window, two desks on one card, the card change with a top-up
// through the deposit window, the re-issue, the record-book fee and the card passwords.
#include "cardfixture.h"
#include "windowshot.h"
#include "accounts/prepaywindow.h"
#include "cards/cardoperations.h"
#include "cards/cardpassword.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/dbgrid.h"
#include "shell/credentials.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace test_cardoperations {

class CardOps : public cardtest::CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        DialogHook::activate();
        fixtureRowsOnMainUnit = false;
        savedParams_ = LoadedParameters;
        savedCache_ = LoginSession.ParamCache;
        LoginSession.ParamCache = &cache;
        LoginSession.OperatorId = 4;
        LoginSession.OperatorName = "演示制卡员";
        LoginSession.DeptId = 1002;
        LoadedParameters.SF_HKSFSH = "N";
        LoadedParameters.SF_SFSYYBYKT = "Y";
        LoadedParameters.SF_DEFAULT_HKSQKF = "Y";
        LoadedParameters.SF_HKSFKXZSQKF = "Y";
        LoadedParameters.SF_MZBKMZFSFSQKF = "Y";
        LoadedParameters.SF_YBSFYXQF = "N";
        LoadedParameters.SF_PJHSC0 = "0";
        LoadedParameters.MZYJJD = "N";
        LoadedParameters.SF_JYJJSFTSJFCG = "";
        clean();
        // 周一 holds a valid card and a lost one; 周二 (insured) a class-2 card; 周三 no card but a
        // void one; blank cards in stock with a deposit of 10.
        testdb::exec(
            "insert into IC_KLDM00 (KLDH00, KLWBMC, KLLB00, SYBZ00) values ('SLE4442', '院内IC卡', '0', '1') on conflict do nothing;"
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, BRZJBH) values"
            " (9801, 'KV%801', '周一', '男', '19800101', 1, '440100198001010011'),"
            " (9802, 'KVX801', '周二', '女', '19850505', 3, '440100198505050022'),"
            " (9803, 'KV_803', '周三', '男', '19700303', 1, null);"
            "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00) values (9801, 1, 0, 0, 0), (9802, 1, 50, 50, 0),"
            " (9803, 1, 25.50, 25.50, 0);"
            "insert into IC_YHXX00 (ICKH00, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, ICKJE0) values"
            " ('KVC9801A', 'F1', 'SLE4442', '1', 9801, '0', 10), ('KVC9801B', 'F2', 'SLE4442', '2', 9801, '0', 10),"
            " ('KVC9802A', 'F3', 'SLE4442', '1', 9802, '2', 0), ('KVC9803V', 'F4', 'SLE4442', '3', 9803, '0', 10),"
            " ('KVB0001', 'B1', 'SLE4442', '0', null, '0', 10), ('KVB0002', 'B2', 'SLE4442', '0', null, '0', 10),"
            " ('PTYBPT0001', 'B3', 'SLE4442', '0', null, '0', 0);"
            "update XT_XTCS00 set VALUE0 = '9003' where NAME00 = 'SF_BLGBFSFXMBH';"
            "insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00) values (9003, '病历本费', 1.50)"
            " on conflict (SFXMID) do update set SFJE00 = 1.50;");
    }
    void clean() {
        testdb::exec(
            "delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 between 9801 and 9803);"
            "delete from SF_BRFY00 where BRID00 between 9801 and 9803;"
            "delete from sf_jzmx00 where JZDH00 in (select JZDH00 from sf_jzb000 where BRID00 between 9801 and 9803);"
            "delete from sf_jzb000 where BRID00 between 9801 and 9803;"
            "delete from SF_BRJFB0 where BRID00 between 9801 and 9803; delete from SF_BRZHXX where BRID00 between 9801 and 9803;"
            "delete from IC_YHXX00 where ICKH00 like 'KVC98%' or ICKH00 like 'KVB000%' or ICKH00 = '1000001980001' or ICKH00 in ('PTYBPT0001', 'PTYBPT0901');"
            "delete from BM_BRXXB0 where BRID00 between 9801 and 9803 or BRBLH0 = 'KVNEW803'");
    }
    void TearDown() override {
        LoadedParameters = savedParams_;
        LoginSession.ParamCache = savedCache_;
        clean();
        CardTest::TearDown();
    }
    static QString lastText() { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }
    static QString state(const char* card) {
        return testdb::scalar(QStringLiteral("select concat(ZT0000, ':', BRID00) from IC_YHXX00 where ICKH00 = '%1'").arg(QLatin1String(card)));
    }
    static QString account(int patient) {
        return testdb::scalar(QStringLiteral("select concat(ZYE000, '=', XJYE00, '+', ZZYE00) from SF_BRZHXX where BRID00 = %1 and JFLBID = 1").arg(patient));
    }
    // The cards a window lists.
    static QStringList listed(const TGridQuery& q, const char* field = "ICKH00") {
        QStringList out;
        for (int r = 0; r < q.RecordCount(); ++r) out << q.DisplayText(r, QLatin1String(field));
        return out;
    }
    static void selectRow(TfrmMZSF_LostCardInfo& w, const QString& value, const char* field = "ICKH00") {
        for (int r = 0; r < w.qryCards->RecordCount(); ++r)
            if (w.qryCards->DisplayText(r, QLatin1String(field)) == value) return w.grdCards->SetCurrentCell(r, 0);
        ADD_FAILURE() << "not listed: " << value.toStdString();
    }
    // The balance question answered Yes by its own box, then the deposit window driven by `next`.
    static void answerYesThen(DialogHook::Driver next, const QString& question = QStringLiteral("病人预交金账户余额不足(其中账户余额:")) {
        DialogHook::pushDriver([next, question](QWidget* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->text().startsWith(question)) << box->text().toStdString();
            DialogHook::pushDriver(next);
            box->findChild<QPushButton*>("btnYes")->click();
        });
    }
    Tparameter cache;
    Tparameter* savedCache_ = nullptr;
    TLoadedParameters savedParams_;
};

TEST(CardOperationModes, EachModeSetsItsCaptionsFilterAndCode) {
    struct Case { const char* mode; const char* caption; const char* ok; const char* code; bool patients; };
    const Case cases[] = {
        {"就诊卡挂失", "就诊卡挂失登记", "挂失(&Q)", "3", false}, {"就诊卡作废", "就诊卡作废登记", "作废(&Q)", "4", false},
        {"就诊卡恢复", "就诊卡恢复登记", "恢复(&Q)", "6", false}, {"就诊卡换卡", "就诊卡换卡登记", "换卡(&Q)", "0", false},
        {"就诊卡补卡", "病人补购卡登记", "补卡(&Q)", "", true},   {"市民卡换卡", "市民卡换卡登记", "", "0", false},
    };
    for (const Case& c : cases) {
        const TCardOperationMode m = CardOperationModeFor(QString::fromUtf8(c.mode));
        EXPECT_EQ(m.caption, QString::fromUtf8(c.caption)) << c.mode;
        EXPECT_EQ(m.okCaption, QString::fromUtf8(c.ok)) << c.mode;
        EXPECT_EQ(m.code, QString::fromUtf8(c.code)) << c.mode;
        EXPECT_EQ(m.listsPatients, c.patients) << c.mode;
    }
    EXPECT_EQ(LikePrefixValue("A%_\\'"), "A\\%\\_\\\\'%");
}

TEST_F(CardOps, EachModeListsTheCardsOfItsStates) {
    struct Case { const char* mode; QStringList cards; };
    const Case cases[] = {
        {"就诊卡挂失", {"KVC9801A"}},
        {"就诊卡作废", {"KVC9801A", "KVC9801B"}},
        {"就诊卡恢复", {"KVC9801B"}},
        {"市民卡换卡", {"KVC9801A", "KVC9801B"}},  // every state of the holder's cards
    };
    for (const Case& c : cases) {
        TfrmMZSF_LostCardInfo w;
        w.SetMode(QString::fromUtf8(c.mode));
        w.edBRXM00->setText("周一");
        w.QueryCards();
        EXPECT_EQ(listed(*w.qryCards), c.cards) << c.mode;
        EXPECT_TRUE(w.btnOK->isEnabled()) << c.mode;
    }
    // a re-issue lists patients with neither a valid nor a lost card
    TfrmMZSF_LostCardInfo bk;
    bk.SetMode("就诊卡补卡");
    bk.edBRBLH0->setText("KV");
    bk.QueryCards();
    EXPECT_EQ(listed(*bk.qryCards, "BRXM00"), QStringList{"周三"});
    EXPECT_TRUE(bk.qryCards->DisplayText(0, "ICKH00").isEmpty());
}

// "%" and "_" in a prefix match as characters; a quote is only a character of the value.
TEST_F(CardOps, PrefixesMatchTheirCharactersAsTyped) {
    TfrmMZSF_LostCardInfo w;
    w.SetMode("就诊卡作废");
    struct Case { const char* record; const char* id; QStringList cards; };
    const Case cases[] = {
        {"KV%", "", {"KVC9801A", "KVC9801B"}},  // 'KV%801', not 'KVX801'
        {"KV_", "", {}},                        // 'KV_803' holds only a void card
        {"", "4401001985", {"KVC9802A"}},
        {"KV'", "", {}},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        w.edBRBLH0->setText(QString::fromUtf8(c.record));
        w.edSFZH00->setText(QString::fromUtf8(c.id));
        w.QueryCards();
        EXPECT_EQ(listed(*w.qryCards), c.cards) << c.record << c.id;
        EXPECT_EQ(w.btnOK->isEnabled(), !c.cards.isEmpty());
        if (c.cards.isEmpty()) { EXPECT_EQ(lastText(), "系统查找不到满足条件的记录！"); }
    }
}

// With every field empty the list fills as it is scrolled: the first batch only.
TEST_F(CardOps, EmptySearchReadsTheFirstBatch) {
    testdb::exec("insert into IC_YHXX00 (ICKH00, ZT0000, BRID00) select 'KVC98Z' || lpad(g::text, 4, '0'), '1', 9801"
                 " from generate_series(1, 450) g");
    TfrmMZSF_LostCardInfo w;
    w.SetMode("就诊卡挂失");
    w.QueryCards();
    EXPECT_EQ(w.qryCards->RecordCount(), 200);
    EXPECT_TRUE(w.qryCards->CanFetchMore());
    w.qryCards->FetchAll();
    EXPECT_GE(w.qryCards->RecordCount(), 451);
}

// A loss is committed by the window and the window closes; the restore brings the card back.
TEST_F(CardOps, LossAndRestoreAreCommittedByTheWindow) {
    {
        auto* w = new TfrmMZSF_LostCardInfo;
        w->SetMode("就诊卡挂失");
        w->show();
        w->edBRXM00->setText("周一");
        w->QueryCards();
        selectRow(*w, "KVC9801A");
        DialogHook::pushAnswer(true);
        QPointer<TfrmMZSF_LostCardInfo> alive(w);
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull()) << "a successful loss closes the window";
    }
    EXPECT_FALSE(dm().DBHis.inTransaction());
    EXPECT_EQ(state("KVC9801A"), "2:9801");
    TfrmMZSF_LostCardInfo r;
    r.SetMode("就诊卡恢复");
    r.edBRXM00->setText("周一");
    r.QueryCards();
    EXPECT_EQ(listed(*r.qryCards), (QStringList{"KVC9801A", "KVC9801B"}));
    selectRow(r, "KVC9801B");
    DialogHook::pushAnswer(true);
    r.btnOKClick();
    EXPECT_EQ(state("KVC9801B"), "1:9801");
    // the second lost card cannot come back while the first is valid again
    DialogHook::clear();
    r.QueryCards();
    selectRow(r, "KVC9801A");
    DialogHook::pushAnswer(true);
    r.btnOKClick();
    EXPECT_EQ(lastText(), "该病人已持有有效的就诊卡,不能恢复挂失卡!");
    EXPECT_EQ(state("KVC9801A"), "2:9801");
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

// Two desks list the same valid card; the second loss finds it lost already and keeps its list.
TEST_F(CardOps, SecondDeskGetsTheProceduresMessage) {
    TfrmMZSF_LostCardInfo a, b;
    for (TfrmMZSF_LostCardInfo* w : {&a, &b}) {
        w->SetMode("就诊卡挂失");
        w->edBRXM00->setText("周一");
        w->QueryCards();
        selectRow(*w, "KVC9801A");
    }
    DialogHook::pushAnswer(true);
    a.btnOKClick();
    EXPECT_EQ(state("KVC9801A"), "2:9801");
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    b.btnOKClick();
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().title, "操作失败");
    EXPECT_EQ(lastText(), "就诊卡KVC9801A的状态已改变(挂失卡),不能挂失!");
    EXPECT_EQ(b.qryCards->RecordCount(), 1) << "the list stays";
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

// The citizen-card change mode sends code "0": refused with a message, nothing changed.
TEST_F(CardOps, CodeZeroIsRefused) {
    TfrmMZSF_LostCardInfo w;
    w.SetMode("市民卡换卡");
    EXPECT_EQ(w.btnOK->text(), "确定(&Q)");
    w.edBRXM00->setText("周一");
    w.QueryCards();
    selectRow(w, "KVC9801A");
    DialogHook::pushAnswer(true);
    w.btnOKClick();
    EXPECT_EQ(lastText(), "该操作不能修改就诊卡状态,请在对应的窗口办理!");
    EXPECT_EQ(state("KVC9801A"), "1:9801");
}

// An insured patient's insurance card is never voided; his visit card class decides.
TEST_F(CardOps, InsuranceCardOfAnInsuredPatientIsNotVoided) {
    TfrmMZSF_LostCardInfo w;
    w.SetMode("就诊卡作废");
    w.edBRXM00->setText("周二");
    w.QueryCards();
    EXPECT_EQ(w.btnHK->isVisible(), false) << "hidden until the window is shown";
    selectRow(w, "KVC9802A");
    DialogHook::pushAnswer(true);
    w.btnOKClick();
    EXPECT_EQ(lastText(), "医保卡不能进行作废操作");
    EXPECT_EQ(state("KVC9802A"), "1:9802");
}

// The change charges the card's deposit from the account after a top-up through the deposit
// window; the old card is void, the new one valid, and the balance exact to the cent.
TEST_F(CardOps, ChangeWithTopUpThroughTheDepositWindow) {
    TfrmMZSF_LostCardInfo w;
    w.SetMode("就诊卡换卡");
    w.edBRXM00->setText("周一");
    w.QueryCards();
    selectRow(w, "KVC9801A");
    answerYesThen([&](QWidget* d) {
        auto* change = qobject_cast<TfrmMZSF_ChangeCard*>(d);
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->btnOK->text(), "换卡(&Q)");
        EXPECT_TRUE(change->ckSQKF->isChecked());
        EXPECT_EQ(change->edOLDICKH->text(), "KVC9801A");
        SaveWindowShot(*change, "h30_changecard.png");
        change->edICKH00->setText("KVB0001");
        answerYesThen([](QWidget* dep) {
            auto* deposit = qobject_cast<TfrmMZSF_MZYJJ0_Reg000*>(dep);
            ASSERT_NE(deposit, nullptr);
            EXPECT_EQ(deposit->CardDepositRequired, 1);
            EXPECT_EQ(deposit->CardDepositValue, Money::fromYuan(10));
            deposit->edBRZFFS->setCurrentText("现金");
            deposit->edYJJE00->setText("20.05");
            deposit->btnOKClick();
        });
        change->btnOKClick();
    }, QStringLiteral("确定对就诊卡进行 -就诊卡换卡操作吗?"));
    w.btnOKClick();
    EXPECT_TRUE(DialogHook::shown().size() >= 2);
    EXPECT_EQ(lastText(), "恭喜,就诊卡换卡操作成功!");
    EXPECT_EQ(state("KVC9801A"), "3:9801");
    EXPECT_EQ(state("KVB0001"), "1:9801");
    EXPECT_EQ(account(9801), "10.05=10.05+0.00");
    EXPECT_EQ(testdb::scalar("select string_agg(JFJE00::text, ',' order by DJH000) from SF_BRJFB0 where BRID00 = 9801"), "20.05,-10.00");
}

// The top-up is the deposit window's own unit: when the card is gone by the time of the change,
// the deposit stays and the change is rolled back.
TEST_F(CardOps, TopUpStaysWhenTheChangeThenFails) {
    TfrmMZSF_ChangeCard c;
    c.PatientId = 9801;
    c.SetMode("就诊卡换卡");
    c.edOLDICKH->setText("KVC9801A");
    c.edICKH00->setText("KVB0001");
    answerYesThen([](QWidget* dep) {
        auto* deposit = qobject_cast<TfrmMZSF_MZYJJ0_Reg000*>(dep);
        ASSERT_NE(deposit, nullptr);
        deposit->edBRZFFS->setCurrentText("现金");
        deposit->edYJJE00->setText("30");
        deposit->btnOKClick();
        // meanwhile another desk hands the old card in as lost and void
        testdb::exec("update IC_YHXX00 set ZT0000 = '3' where ICKH00 = 'KVC9801A'");
    });
    c.btnOKClick();
    EXPECT_EQ(lastText(), "原卡KVC9801A已不是该病人的有效卡或挂失卡,不能换卡!");
    EXPECT_EQ(account(9801), "30.00=30.00+0.00");
    EXPECT_EQ(state("KVB0001"), "0:");
    EXPECT_NE(c.result(), QDialog::Accepted);
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

// OK checks the number as it stands, without Enter or a read; bad numbers are refused.
TEST_F(CardOps, ChangeRefusesCardsThatAreNotBlank) {
    testdb::exec("update SF_BRZHXX set ZYE000 = 100, XJYE00 = 100 where BRID00 = 9801");
    struct Case { const char* card; const char* message; };
    const Case cases[] = {
        {"KVC9802A", "该卡非法,请确认!"},   // another patient's valid card
        {" KVB0001", "该卡非法,请确认!"},   // bound as typed: the blank is part of the number
        {"PTYB", "该卡非法,请确认!"},       // a citizen prefix too short to be one
        {"KVC9801A", "该卡非法,请确认!"},   // the old card itself
    };
    for (const Case& k : cases) {
        DialogHook::clear();
        TfrmMZSF_ChangeCard c;
        c.PatientId = 9801;
        c.SetMode("就诊卡换卡");
        c.edOLDICKH->setText("KVC9801A");
        c.edICKH00->setText(QString::fromUtf8(k.card));
        c.btnOKClick();
        EXPECT_EQ(lastText(), QString::fromUtf8(k.message)) << k.card;
        EXPECT_TRUE(c.CardFee().isZero());
    }
    EXPECT_EQ(state("KVC9801A"), "1:9801");
    EXPECT_EQ(account(9801), "100.00=100.00+0.00");
    // the procedure refuses the same card as old and new whatever the window did
    StoredProc p(QStringLiteral("SP_SF_ICK000_CHANGE"));
    p.In("AS_ICKH00", "KVC9801A").In("AD_BRID00", 9801).In("AS_OLDKH0", "KVC9801A").In("AD_CZY000", 4)
        .In("AS_CZYXM0", "x").In("AD_CZYKS0", 1).In("AS_CARDBZ", "1").In("AS_CZBZ00", "1").In("AS_YBZHYE", 0)
        .Out("AD_JZDH00").Messages();
    dm().ExecProc(p);
    EXPECT_EQ(p.YHMSG0(), "新卡与原卡是同一张卡,请换一张空白卡!");
    RollBackQuietly();
}

// Two OKs with one blank card (a double click, or two desks): one change.
TEST_F(CardOps, OneBlankCardGivesOneChange) {
    testdb::exec("update SF_BRZHXX set ZYE000 = 100, XJYE00 = 100 where BRID00 in (9801, 9803)");
    TfrmMZSF_ChangeCard a, b;
    a.PatientId = 9801;
    a.SetMode("就诊卡换卡");
    a.edOLDICKH->setText("KVC9801A");
    b.PatientId = 9803;
    b.SetMode("就诊卡补卡");
    for (TfrmMZSF_ChangeCard* c : {&a, &b}) {
        c->edICKH00->setText("KVB0002");
        ASSERT_TRUE(c->CheckNewCard());
    }
    a.btnOKClick();
    EXPECT_EQ(a.result(), QDialog::Accepted);
    b.btnOKClick();
    EXPECT_EQ(lastText(), "该卡非法,请确认!");
    EXPECT_EQ(state("KVB0002"), "1:9801");
    EXPECT_EQ(account(9801), "90.00=90.00+0.00");
    EXPECT_EQ(account(9803), "100.00=100.00+0.00");
}

// A re-issue with SF_MZBKMZFSFSQKF "N" and no void card: the box is unchecked and no fee is
// charged, nor is the balance asked about.
TEST_F(CardOps, ReissueFeeFollowsTheBox) {
    LoadedParameters.SF_MZBKMZFSFSQKF = "N";
    testdb::exec("delete from IC_YHXX00 where ICKH00 = 'KVC9803V'");
    TfrmMZSF_ChangeCard c;
    c.PatientId = 9803;
    c.SetMode("就诊卡补卡");
    EXPECT_EQ(c.btnOK->text(), "补卡(&Q)");
    EXPECT_FALSE(c.ckSQKF->isChecked());
    EXPECT_FALSE(c.ckSQKF->isEnabled());
    EXPECT_EQ(c.BalanceCheck(), "N");
    c.edICKH00->setText("KVB0001");
    c.btnOKClick();
    EXPECT_EQ(c.result(), QDialog::Accepted) << lastText().toStdString();
    EXPECT_EQ(state("KVB0001"), "1:9803");
    EXPECT_EQ(account(9803), "25.50=25.50+0.00");
    // with a void card the box is checked, and 10 of 25.50 is charged
    testdb::exec("insert into IC_YHXX00 (ICKH00, ZT0000, BRID00) values ('KVC9803V', '3', 9803);"
                 "update IC_YHXX00 set ZT0000 = '4' where ICKH00 = 'KVB0001'");
    TfrmMZSF_ChangeCard d;
    d.PatientId = 9803;
    d.SetMode("就诊卡补卡");
    EXPECT_TRUE(d.ckSQKF->isChecked());
    d.edICKH00->setText("KVB0002");
    d.btnOKClick();
    EXPECT_EQ(d.result(), QDialog::Accepted) << lastText().toStdString();
    EXPECT_EQ(account(9803), "15.50=15.50+0.00");
}

// The citizen-card flag is worked out at every OK from the cards as they stand: a change from a
// card numbered with a digit to a citizen card sends "2"; refused (the account is frozen when the
// card fee is taken), the retry with a hospital card sends "1" again.
TEST_F(CardOps, CardFlagIsRecomputedAtEveryOk) {
    testdb::exec("update SF_BRZHXX set ZYE000 = 100, XJYE00 = 100, SFDJ00 = '1' where BRID00 = 9801;"
                 "update IC_YHXX00 set ICKJE0 = 10 where ICKH00 = 'PTYBPT0001';"
                 "insert into IC_YHXX00 (ICKH00, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, ICKJE0) values"
                 " ('1000001980001', 'F9', 'SLE4442', '1', 9801, '0', 10)");
    TfrmMZSF_ChangeCard c;
    c.PatientId = 9801;
    c.SetMode("就诊卡换卡");
    c.edOLDICKH->setText("1000001980001");
    ASSERT_EQ(c.CardFlag(), "1");
    ASSERT_TRUE(c.ckSQKF->isChecked());
    c.edICKH00->setText("PTYBPT0001");
    c.btnOKClick();
    EXPECT_NE(c.result(), QDialog::Accepted);
    EXPECT_EQ(lastText(), "病人账户已冻结或停用") << "refused by the procedure";
    EXPECT_EQ(c.CardFlag(), "2");
    testdb::exec("update SF_BRZHXX set SFDJ00 = '0' where BRID00 = 9801");
    c.edICKH00->setText("KVB0001");
    c.btnOKClick();
    EXPECT_EQ(c.result(), QDialog::Accepted) << lastText().toStdString();
    EXPECT_EQ(c.CardFlag(), "1");
    EXPECT_EQ(testdb::scalar("select BZ0000 from IC_YHXX00 where ICKH00 = 'KVB0001'"), "换卡 1");

    // a card that is no longer blank is refused before the flag is worked out
    testdb::exec("update SF_BRZHXX set ZYE000 = 100, XJYE00 = 100 where BRID00 = 9803;"
                 "update IC_YHXX00 set ZT0000 = '1', BRID00 = 9801 where ICKH00 = 'PTYBPT0001'");
    TfrmMZSF_ChangeCard r;
    r.PatientId = 9803;
    r.SetMode("就诊卡补卡");
    EXPECT_EQ(r.CardFlag(), "2");
    r.edICKH00->setText("PTYBPT0001");
    r.btnOKClick();
    EXPECT_EQ(lastText(), "该卡非法,请确认!");
    r.edICKH00->setText("KVB0002");
    r.btnOKClick();
    EXPECT_EQ(r.result(), QDialog::Accepted) << lastText().toStdString();
    EXPECT_EQ(testdb::scalar("select BZ0000 from IC_YHXX00 where ICKH00 = 'KVB0002'"), "补卡 2");
}

// A citizen card replaced by another citizen card: the old card's pending mark is committed with
// the change, before the service is asked to move the holder's record, and stays when the library
// fails or the service refuses. The change window settles it when it is next opened: sent again
// while the service holds the old number, marked done without a call when the record already
// stands under the new one, left and shown when the service holds neither.
TEST_F(CardOps, CitizenNumberMoveIsPendingUntilTheServiceTookIt) {
    dir.write("libSMK_DLL.so", "not a library");
    dir.write("smk-sim-records.txt", "PT0901\t周一\t1\t19800101\t01\t440100198001010011\t中国\t\t\t\t\t\t\n");
    testdb::exec("insert into IC_YHXX00 (ICKH00, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, ICKJE0) values"
                 " ('PTYBPT0901', 'C1', 'SLE4442', '1', 9801, '0', 0)");
    auto open = [] {
        auto c = std::make_unique<TfrmMZSF_ChangeCard>();
        c->PatientId = 9801;
        c->SetMode("就诊卡换卡");
        c->edOLDICKH->setText("PTYBPT0901");
        return c;
    };
    auto mark = [] { return testdb::scalar("select SCBZ00 from IC_YHXX00 where ICKH00 = 'PTYBPT0901'"); };
    auto serviceNumbers = [&] {
        QFile f(dir.file("smk-sim-records.txt"));
        QStringList numbers;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.isEmpty()) numbers << QString::fromLatin1(line.left(line.indexOf('\t')));
        return numbers;
    };
    auto calls = [&] {
        QFile f(dir.file("smk-sim.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };

    auto c = open();
    c->ckSQKF->setChecked(false);
    c->edICKH00->setText("PTYBPT0001");
    c->btnOKClick();
    EXPECT_EQ(c->result(), QDialog::Accepted) << shownTexts().join(u'|').toStdString();
    EXPECT_TRUE(shownTexts().contains("不能加载SMK_DLL.dll，请拷贝该文件到应用程序目录下！")) << shownTexts().join(u'|').toStdString();
    EXPECT_EQ(state("PTYBPT0001"), "1:9801");
    EXPECT_EQ(state("PTYBPT0901"), "3:9801");
    EXPECT_EQ(mark(), "5") << "written before the library was called";
    EXPECT_FALSE(dm().DBHis.inTransaction());

    // the library in place, the service refusing: sent again, still pending, shown
    QFile::remove(dir.file("libSMK_DLL.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_BIN_DIR "/libSMK_DLL.so"), dir.file("libSMK_DLL.so")));
    dir.write("smk-sim.ini", "[service]\nssid=error:市民卡系统维护中\n");
    DialogHook::clear();
    open()->show();
    EXPECT_EQ(mark(), "5");
    EXPECT_EQ(serviceNumbers(), QStringList{"PT0901"});
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(lastText(), "市民卡换卡未能在市民卡系统中完成,请核对!");
    EXPECT_TRUE(DialogHook::shown().last().detail.contains("error:市民卡系统维护中")) << DialogHook::shown().last().detail.toStdString();

    // the service back: the move is made and done
    dir.write("smk-sim.ini", "");
    DialogHook::clear();
    open()->show();
    EXPECT_EQ(mark(), "4");
    EXPECT_EQ(serviceNumbers(), QStringList{"PT0001"});
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(u'|').toStdString();

    // the answer lost after the service moved it: done without another call
    testdb::exec("update IC_YHXX00 set SCBZ00 = '5' where ICKH00 = 'PTYBPT0901'");
    QFile::remove(dir.file("smk-sim.log"));
    open()->show();
    EXPECT_EQ(mark(), "4");
    EXPECT_FALSE(calls().contains("PWebChangeSSID")) << calls().toStdString();

    // the service holds neither number: left pending for the operator
    testdb::exec("update IC_YHXX00 set SCBZ00 = '5' where ICKH00 = 'PTYBPT0901'");
    dir.write("smk-sim-records.txt", "");
    DialogHook::clear();
    open()->show();
    EXPECT_EQ(mark(), "5");
    EXPECT_EQ(lastText(), "市民卡换卡未能在市民卡系统中完成,请核对!");
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

// The restricted change window refuses OK without a card read.
TEST_F(CardOps, RestrictedChangeNeedsACardRead) {
    TForm_Jzkhkdj_xzdk w;
    w.btnOKClick();
    EXPECT_EQ(lastText(), "请先读卡查找要换卡的病人!");
    testdb::exec("insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, BRID00) values ('1000001980001', '1000001980001', 'SLE4442', '2', 9801)");
    cardInReader("1000001980001");
    w.ReadCard();
    EXPECT_EQ(w.edBRXM00->text(), "周一") << lastText().toStdString();
    EXPECT_EQ(listed(*w.qryCards), QStringList{"1000001980001"});
}

// The record-book fee: a zero balance is refused by the window, another patient's record number
// by the procedure; otherwise the fee leaves the account and the list is read again.
TEST_F(CardOps, RecordBookFeeFromTheAccount) {
    TfrmMZSF_BRGBF0_ADD0000 z;
    z.edBRID00->setText("9801");
    z.edBRBLH0->setText("KV%801");
    z.BtnConfirmClick();
    EXPECT_EQ(lastText(), "操作失败,该病人的预交金账户余额不够,请先补交足够的预交金后再进行本操作!");

    TfrmMZSF_BRGBF0_ADD0000 w;
    w.edBRID00->setText("9803");
    EXPECT_FALSE(w.BtnConfirm->isEnabled());
    w.edBRBLH0->setText("KVX801");  // 周二's
    w.BtnConfirmClick();
    EXPECT_EQ(lastText(), "病历号KVX801已被其他病人使用,请重新输入!");
    EXPECT_EQ(account(9803), "25.50=25.50+0.00");
    w.edBRBLH0->setText("KVNEW803");
    DialogHook::pushAnswer(false);
    w.BtnConfirmClick();
    EXPECT_EQ(lastText(), "病历本费补收成功![是][否]打印病历首页");
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(account(9803), "24.00=24.00+0.00");
    EXPECT_EQ(testdb::scalar("select BRBLH0 from BM_BRXXB0 where BRID00 = 9803"), "KVNEW803");
    EXPECT_FALSE(dm().DBHis.inTransaction());

    // from the card operations window, for the current row
    TfrmMZSF_LostCardInfo ops;
    ops.SetMode("就诊卡补卡");
    ops.edBRXM00->setText("周三");
    ops.QueryCards();
    ASSERT_TRUE(ops.btnBLB->isEnabled());
    DialogHook::pushDriver([](QWidget* d) {
        auto* f = qobject_cast<TfrmMZSF_BRGBF0_ADD0000*>(d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->edBRXM00->text(), "周三");
        EXPECT_EQ(f->edBRID00->text(), "9803");
        f->edBRBLH0->setText("KVNEW803");
        DialogHook::pushAnswer(false);
        f->BtnConfirmClick();
    });
    ops.AddRecordBookFee();
    EXPECT_EQ(account(9803), "22.50=22.50+0.00");
}

// Passwords: the old one is checked at the server in either stored form; the new one is stored
// scrambled; a deletion stores the scrambled empty text, which then opens with an empty entry.
TEST_F(CardOps, CardPasswordChangeAndDelete) {
    ASSERT_TRUE(ReadInstallationSecrets(QDir(testdb::clusterDir()).filePath("Secrets.INI")));
    testdb::exec(QStringLiteral("update IC_YHXX00 set ICKMM0 = '%1' where ICKH00 = 'KVC9801A';"
                                "update IC_YHXX00 set ICKMM0 = '%2', YGBH00 = 77 where ICKH00 = 'KVC9801B'")
                     .arg(ScrambleText("1234"), HashPassword(77, "staff1")));
    TfrmMZSF_BackCardInfo w;
    w.SetMode("就诊卡口令修改");
    w.edICKH00->setText("KVC9801A");
    w.edICKMM0->setText("9999");
    w.LoadCardPatient();
    EXPECT_EQ(lastText(), "你所输入的就诊卡的密码不对，请重新输入密码!");
    EXPECT_FALSE(w.btnOK->isEnabled());
    w.edICKMM0->setText(" 1234 ");
    w.LoadCardPatient();
    EXPECT_EQ(w.Field("BRXM00")->text(), "周一");
    EXPECT_EQ(w.Field("BRBLH0")->text(), "KV%801");
    ASSERT_TRUE(w.btnOK->isEnabled());
    w.edNewPass->setText("5678");
    SaveWindowShot(w, "h30_backcardinfo.png");
    w.btnOKClick();
    EXPECT_EQ(testdb::scalar("select ICKMM0 from IC_YHXX00 where ICKH00 = 'KVC9801A'"), ScrambleText("5678"));
    EXPECT_FALSE(dm().DBHis.inTransaction());
    EXPECT_TRUE(CardPasswordMatches("KVC9801B", "staff1")) << "a staff card's login hash";
    EXPECT_FALSE(CardPasswordMatches("KVC9801B", "staff2"));

    TfrmMZSF_BackCardInfo del;
    del.SetMode("就诊卡口令删除");
    EXPECT_TRUE(del.edNewPass->isHidden());
    del.edICKH00->setText("KVC9801A");
    del.edICKMM0->setText("wrong");  // never asked in delete mode
    del.LoadCardPatient();
    ASSERT_EQ(del.Field("BRXM00")->text(), "周一");
    del.btnOKClick();
    EXPECT_EQ(testdb::scalar("select ICKMM0 from IC_YHXX00 where ICKH00 = 'KVC9801A'"), ScrambleText(QString()));
    EXPECT_TRUE(CardPasswordMatches("KVC9801A", ""));
    EXPECT_FALSE(CardPasswordMatches("KVC9801A", "5678"));
    EXPECT_FALSE(CardPasswordMatches("NO-SUCH-CARD", ""));
}

TEST_F(CardOps, WindowsAreRegisteredUnderTheirNames) {
    for (const char* cls : {"TfrmMZSF_LostCardInfo", "TForm_Jzkhkdj_xzdk", "TfrmMZSF_BackCardInfo", "TfrmMZSF_SearchPerson"})
        EXPECT_TRUE(IsWindowClassRegistered(QString::fromLatin1(cls))) << cls;
    TWindowRequest r;
    r.className = "TfrmMZSF_LostCardInfo";
    r.mode = "就诊卡挂失";
    QWidget* w = CreateRegisteredWindow(r);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "就诊卡挂失登记");
    EXPECT_EQ(w->findChild<QPushButton*>("btnOK")->text(), "挂失(&Q)");
    auto* ops = static_cast<TfrmMZSF_LostCardInfo*>(w);
    ops->edBRXM00->setText("周一");
    ops->QueryCards();
    SaveWindowShot(*w, "h30_lostcardinfo.png");
    delete w;
}

}  // namespace test_cardoperations
