// Changing and giving back a registration: the rules of the dialog, the change and cancel
// procedure against the demo's registrations, and the dialog driven offscreen.
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/ui/messages.h"
#include "printing/regslip.h"
#include "printing/regslipfields.h"
#include "registration/registrationchange.h"
#include "registration/registrationchangewindow.h"
#include "registration/registrationfinder.h"
#include "registration/numbertablepicker.h"
#include "cards/cardinput.h"
#include "foundation/ui/dbgrid.h"
#include "testdb.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace test_registrationchange {

using namespace RegistrationChange;

// The tables these tests write to, shared by both fixtures. Many tests start from the same
// registrations, 48201 and 48202 among them, and count on their first values, so a table that a
// new test changes belongs in this list. SF_ZFFPXH is not in it, which is why the slip serial test
// deletes its own row.
const QStringList kTables = {"SF_BRXXB0", "SF_YSGHHB", "SF_BRZHXX", "SF_BRJFB0", "sf_jzb000", "sf_jzmx00", "SF_BRFY00",
                             "SF_FYMX00", "SF_PJSYQK", "BM_PJLYQK", "BM_BRXXB0", "IC_YHXX00", "YJ_YW0000", "YF_MZCF00",
                             "SF_HZBR00", "BM_YBJS00", "XT_XTCS00", "YF_MZCFMX", "SF_TYJZDJ", "IC_YWLS00"};

TEST(ChangeRules, ZeroFeeRuleAppliesToChangesOnly) {
    struct Case {
        bool cancel;
        const char *documented, *slip;
        int feeClass;
        const char* shown;
        bool allowed;
    };
    // A registration with a documented fee may change to any amount shown here. One documented at
    // zero may not become one that costs 6.00, except with slip "9" when the fee class is 9 as
    // well; the same slip with class 1 is refused. A cancel passes even with the figures that
    // refuse a change.
    for (const Case& c : {Case{false, "6.00", "", 1, "15.00", true}, Case{false, "0", "", 1, "6.00", false},
                          Case{false, "0", "", 1, "0", true}, Case{false, "0", "9", 9, "6.00", true},
                          Case{false, "0", "9", 1, "6.00", false}, Case{true, "0", "", 1, "6.00", true}})
        EXPECT_EQ(ZeroFeeAllows(c.cancel, Money::parse(c.documented), c.slip, c.feeClass, Money::parse(c.shown)), c.allowed)
            << c.cancel << " " << c.documented << " " << c.shown;
}

TEST(ChangeRules, CashNoticeAboveACentOnly) {
    // The old amount comes first and the new one second. A rise is collected and a fall is given
    // back, and the text carries the difference without a sign, since the caption tells the
    // direction.
    auto n = ChangeCashNotice(Money::parse("10.00"), Money::parse("12.00"));
    EXPECT_EQ(n.caption, "收款提示");
    EXPECT_EQ(n.text, "请向病人补收现金金额: 2.00元");
    n = ChangeCashNotice(Money::parse("12.00"), Money::parse("10.00"));
    EXPECT_EQ(n.caption, "退款提示");
    EXPECT_EQ(n.text, "请退还病人现金金额: 2.00元");
    // the new amount is rounded to the cent first: what is left above 0.009 is owed
    EXPECT_TRUE(ChangeCashNotice(Money::parse("10.00"), Money::parse("10.004")).text.isEmpty());
    EXPECT_EQ(ChangeCashNotice(Money::parse("10.00"), Money::parse("10.005")).text, "请向病人补收现金金额: 0.01元");
    EXPECT_TRUE(ChangeCashNotice(Money::parse("10.00"), Money::parse("10.00")).text.isEmpty());
    // Only the new amount is rounded. The old one keeps its 10.001, so the difference is exactly
    // 0.009, which is not above the bound.
    EXPECT_TRUE(ChangeCashNotice(Money::parse("10.001"), Money::parse("10.01")).text.isEmpty()) << "0.009 is no money owed";
}

TEST(ChangeRules, ReversalFeeMustBeANumber) {
    Money m;
    // An empty text, letters and a negative amount are refused through the return value, so a
    // caller must look at it before using m. Blanks around a number do no harm.
    EXPECT_FALSE(ParseReversalFee("", m));
    EXPECT_FALSE(ParseReversalFee("abc", m));
    EXPECT_FALSE(ParseReversalFee("-1", m));
    ASSERT_TRUE(ParseReversalFee(" 6.5 ", m));
    EXPECT_EQ(m.toString(2), "6.50");
    EXPECT_EQ(VisitCode("初诊"), "0");
    EXPECT_EQ(VisitCode("复诊"), "1");
}

// The procedure as a desk calls it, on the demo's registrations to change and give back.
class ChangeProcedure : public registration_tests::WindowTest {
protected:
    ChangeProcedure() : WindowTest(kTables) {}
    // The arguments that vary between calls. Kind "0" cancels and "1" changes; card "0" means that
    // no new card is sold, and table 0 that no other number table is chosen. The tests name the
    // members in designated initializers, which must follow the order of declaration.
    struct Call {
        QString ghh, kind = "0", category = "普通门诊";
        int dept = 2001;
        QString fee = "1.00";
        qint64 table = 0;
        QString card = "0", name = "陈改号", visit = "1";
    };
    // "message|self-pay document" of one call in a unit of its own
    static QString call(const Call& c) {
        // The inner block is a savepoint: raising after a refusal undoes all that the procedure
        // wrote, while the variables keep their values, so the message in m survives. An error
        // without a message is raised again and fails the test. The result goes into a session
        // setting because a DO block returns nothing. The arg calls fill the lowest markers left:
        // %1 to %3, then %4, %5, and %6 to %9 for fee, kind, name and visit, whatever their place
        // in the text.
        return testdb::scalar(
            QStringLiteral("do $$ declare a numeric; b numeric; c numeric; m varchar; s varchar; begin "
                           "begin call SP_SF_BRGHXX_EDIT00('N','普通','%1','%2','0','','%3','%9','%8','男','19750316','自费',1,'演示收费员',1,"
                           "%4,0,'',%5,'0',%6,0,0,%6,'0','%7','N',a,b,c,m,s); "
                           // a refusal is rolled back, as the desk does
                           "if m <> '' then raise exception 'refused'; end if; "
                           "exception when others then if coalesce(m, '') = '' then raise; end if; end; "
                           "perform set_config('kvtest.msg', concat(m, '|', a), false); end $$; "
                           "select current_setting('kvtest.msg')")
                .arg(c.card, c.ghh, c.category)
                .arg(c.dept)
                .arg(c.table)
                .arg(c.fee, c.kind, c.name, c.visit));
    }
    // The part before the bar: empty when the call went through, otherwise the reason for the
    // refusal.
    static QString msg(const Call& c) { return call(c).section('|', 0, 0); }
    // Today's expert table of doctor 201 that starts at 14:00. It is looked up because its id is
    // not fixed, and the text is empty when there is none.
    static QString expertTable() {
        return testdb::scalar("select GHHBID from SF_YSGHHB where GHMZSJ = to_char(current_date, 'YYYYMMDD') and GHYSBH = 201 "
                              "and GHKSBH = 2101 and GHLBBH = 2 and GHQSSJ = '14:00:00'");
    }
};

TEST_F(ChangeProcedure, CashCancelRefundsOnceAndVoidsThePaper) {
    testdb::exec("insert into SF_HZBR00 (GHH000, HZXHMC) values ('000000048208', 'A012')");
    EXPECT_EQ(msg({.ghh = "000000048208"}), "");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_HZBR00 where GHH000 = '000000048208'"), "0") << "the queue row out";
    // The flag '0', the operator 1, the operator's name and today's date, joined into one text. In
    // SQL a null in any of them makes the whole null, so a column left unfilled fails the
    // comparison too.
    EXPECT_EQ(testdb::scalar("select THBZ00 || THY000 || THYXM0 || THRQ00 from SF_BRXXB0 where GHID00 = 48208"),
              "01演示收费员" + testdb::scalar("select to_char(current_date, 'YYYYMMDD')"));
    EXPECT_EQ(testdb::scalar("select sum(ZFJE00) from sf_jzb000 where MZID00 = 48208"), "0");
    // Two rows that add up to nothing: the payment stays and a second one with the opposite sign
    // stands against it. Rows are reversed, not deleted.
    EXPECT_EQ(testdb::scalar("select sum(JFJE00) || '/' || count(*) from SF_BRJFB0 where BRID00 = 48298"), "0.00/2");
    EXPECT_EQ(testdb::scalar("select sum(HJJE00) from SF_BRFY00 where MZH000 = '000000048208'"), "0");
    EXPECT_EQ(testdb::scalar("select PJZT00 || ZFBZ00 || HSCZXM from SF_PJSYQK where PJH000 = 4820804"), "11演示收费员");
    // a second desk that read the registration before the first cancel: refused, nothing refunded twice
    EXPECT_EQ(msg({.ghh = "000000048208"}), "该挂号已经退号,不能再修改或退号!");
    // Still the settlement and its reversal; a second refund would have made it more.
    EXPECT_EQ(testdb::scalar("select count(*) from sf_jzb000 where MZID00 = 48208"), "2");
}

TEST_F(ChangeProcedure, PrepaymentCancelCreditsTheAccountUnderItsLock) {
    EXPECT_EQ(msg({.ghh = "000000048203", .category = "专家门诊", .dept = 2101, .fee = "15.00"}), "");
    // The account held 35 after paying the 15.00 for this registration, and the cancel puts it all
    // back: 35 + 15 = 50.
    EXPECT_EQ(testdb::scalar("select ZYE000 from SF_BRZHXX where BRID00 = 48293 and JFLBID = 1"), "50");
    EXPECT_EQ(testdb::scalar("select sum(JFJE00) from SF_BRJFB0 where BRID00 = 48293 and JFLBID = 1"), "0");
}

TEST_F(ChangeProcedure, PrepaymentChangeBooksTheDifferenceOnTheAccount) {
    // expert to ordinary: 14.00 of the 15.00 back onto the account, under its lock
    EXPECT_EQ(msg({.ghh = "000000048203", .kind = "1", .category = "普通门诊", .dept = 2101, .fee = "1.00", .name = "魏预交"}), "");
    // 35 + 14 = 49: only the difference moves, and the 1.00 of the ordinary category stays paid.
    EXPECT_EQ(testdb::scalar("select ZYE000 from SF_BRZHXX where BRID00 = 48293 and JFLBID = 1"), "49");
    // Payments out of the account count as negative here, so -1 is the 1.00 that it still bears.
    EXPECT_EQ(testdb::scalar("select sum(JFJE00) from SF_BRJFB0 where BRID00 = 48293 and JFLBID = 1"), "-1");
    // The whole 1.00 stands on the account side and nothing on the self-pay side, so the change
    // has not turned into a cash matter.
    EXPECT_EQ(testdb::scalar("select sum(JZJE00) || '/' || sum(ZFJE00) from sf_jzb000 where MZID00 = 48203"), "1.00/0.00");
    // and back to the expert: the account pays the 14.00 again
    EXPECT_EQ(msg({.ghh = "000000048203", .kind = "1", .category = "专家门诊", .dept = 2101, .fee = "15.00", .name = "魏预交"}), "");
    EXPECT_EQ(testdb::scalar("select ZYE000 from SF_BRZHXX where BRID00 = 48293 and JFLBID = 1"), "35");
}

TEST_F(ChangeProcedure, CancelVoidsTheUnbilledAndKeepsTheCharged) {
    // An order with a charge document, SFDJH0 77, next to the unbilled 4820201 that the
    // registration already has.
    testdb::exec("insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, MZZYBZ, XMZT00, SFDJH0) values (9948202, 48292, '000000048202', '0', '1', 77)");
    EXPECT_EQ(msg({.ghh = "000000048202"}), "");
    // Sorted by order number, so the older unbilled order comes first and is voided (6), while the
    // charged one keeps its state 1.
    EXPECT_EQ(testdb::scalar("select string_agg(XMZT00, ',' order by YJDJH0) from YJ_YW0000 where ZYHGHH = '000000048202'"), "6,1");
    EXPECT_EQ(testdb::scalar("select CFZT00 from YF_MZCF00 where CFLSH0 = 4820201"), "3");
}

TEST_F(ChangeProcedure, APrescriptionAnotherFeeDeskHoldsRefusesTheCancel) {
    // a live session holds it: the server's checkpointer stands in for the other desk
    testdb::exec("update YF_MZCF00 set SFXJJZ = '1', SDRZH0 = 99, SDCKID = 1, SDGZZ0 = '收费2号', SDKSSJ = null,"
                 " SDPID0 = (select pid from pg_stat_activity where backend_type = 'checkpointer') where CFLSH0 = 4820201");
    EXPECT_EQ(msg({.ghh = "000000048202"}), "处方流水号:4820201正在其他收费窗口(收费2号)收费,不能退号!");
    // Still 0: the refusal comes without voiding the prescription.
    EXPECT_EQ(testdb::scalar("select CFZT00 from YF_MZCF00 where CFLSH0 = 4820201"), "0");
    // the desk is gone: its lock counts as free
    testdb::exec("update YF_MZCF00 set SDPID0 = -1 where CFLSH0 = 4820201");
    // SFXJJZ and the name of the other desk are still in the row. Only the process id changed, to
    // one that no session has, and that alone frees the prescription.
    EXPECT_EQ(msg({.ghh = "000000048202"}), "");
}

TEST_F(ChangeProcedure, RefusalsLeaveEverythingAsItWas) {
    EXPECT_EQ(msg({.ghh = "000000048205"}), "有处方未退药，不能退号!");
    testdb::exec("insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, MZZYBZ, XMZT00, SFDJH0) values (9948203, 48291, '000000048201', '0', '2', 77)");
    EXPECT_EQ(msg({.ghh = "000000048201", .kind = "1"}), "有医技单未冲，不能退号!") << "a change is refused as a cancel is";
    // Deleted before it is inserted, so that one row with "N" remains whether or not the database
    // had the parameter. With "N" the unbilled order of 48202, voided in the tests above, blocks
    // the cancel.
    testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_WJZCFSFYXTH'; "
                 "insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_WJZCFSFYXTH', 'N')");
    EXPECT_EQ(msg({.ghh = "000000048202"}), "参数[SF_WJZCFSFYXTH]未启用，含有未记帐的医技单无法退号!");
    EXPECT_EQ(testdb::scalar("select THBZ00 from SF_BRXXB0 where GHID00 = 48202"), "1");
    // Kinds other than the known ones are refused by name, not taken for a cancel or a change.
    EXPECT_EQ(msg({.ghh = "000000048206", .kind = "2"}), "不能识别的操作类型[2]!");
}

// A visit's document that a unit's summary has settled keeps the registration: cancelling would
// put a credit against money already billed to the unit. Once that document is reversed the
// cancel goes through.
TEST_F(ChangeProcedure, ADocumentInAUnitsSummaryRefusesTheCancel) {
    // The registration itself cost nothing, so this 12.00 document is the only one on the visit.
    // The row in SF_TYJZDJ ties it to summary 77.
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00,"
                 " CZY000, CZYXM0, CZYKS0) values (9948206, 48296, 0, 48206, 12.00, '000000048206', 0,"
                 " to_char(current_date, 'YYYYMMDD'), '09:00:00', '陈改号', 1, 1, '演示收费员', 2001);"
                 "insert into SF_TYJZDJ (DJH000, TYJZDH) values (9948206, 77)");
    EXPECT_EQ(msg({.ghh = "000000048206", .category = "只挂号", .fee = "6.00"}), "该挂号的费用已经公费汇总结算,不能退号!");
    EXPECT_EQ(testdb::scalar("select THBZ00 from SF_BRXXB0 where GHID00 = 48206"), "1");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where MZH000 = '000000048206'"), "1") << "nothing reversed";
    // reversed already (a correction): nothing of the summary is left standing on the visit
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00,"
                 " CZY000, CZYXM0, CZYKS0, CXDJH0) values (9948207, 48296, 0, 48206, -12.00, '000000048206', 0,"
                 " to_char(current_date, 'YYYYMMDD'), '09:10:00', '陈改号', 1, 1, '演示收费员', 2001, 9948206)");
    EXPECT_EQ(msg({.ghh = "000000048206", .category = "只挂号", .fee = "6.00"}), "");
    EXPECT_EQ(testdb::scalar("select THBZ00 from SF_BRXXB0 where GHID00 = 48206"), "0");
}

TEST_F(ChangeProcedure, ZeroFeeRegistrationIsCancelledWithNothingRefunded) {
    // "|0" is an empty message followed by the self-pay document: none was written.
    EXPECT_EQ(call({.ghh = "000000048206", .category = "只挂号", .fee = "6.00"}), "|0") << "the shown total plays no part";
    EXPECT_EQ(testdb::scalar("select THBZ00 from SF_BRXXB0 where GHID00 = 48206"), "0");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 = 48296"), "0");
}

TEST_F(ChangeProcedure, ChangeOntoTheLastNumberOfAnotherTable) {
    const QString table = expertTable();
    ASSERT_FALSE(table.isEmpty());
    // The old table and its count are read before the first call, since the change puts the new
    // table into the registration.
    const QString old = testdb::scalar("select GHHBID from SF_BRXXB0 where GHID00 = 48201");
    const QString oldUsed = testdb::scalar("select GHYGHS from SF_YSGHHB where GHHBID = " + old);
    // the fee refused a cent or more from the tariff's
    EXPECT_EQ(msg({.ghh = "000000048201", .kind = "1", .category = "专家门诊", .dept = 2101, .fee = "14.99", .table = table.toLongLong()}),
              "挂号费14.99元与收费标准15.00元不符,请重新选择挂号类别!");
    ASSERT_EQ(msg({.ghh = "000000048201", .kind = "1", .category = "专家门诊", .dept = 2101, .fee = "15.00", .table = table.toLongLong()}),
              "");
    // The last number is taken: 14 were used, now 15. The old table gets its own number back in
    // the same call.
    EXPECT_EQ(testdb::scalar("select GHYGHS from SF_YSGHHB where GHHBID = " + table), "15");
    EXPECT_EQ(testdb::scalar("select GHYGHS from SF_YSGHHB where GHHBID = " + old).toInt(), oldUsed.toInt() - 1);
    // The three columns in one text: the table id, category 2 and 15.00.
    EXPECT_EQ(testdb::scalar("select GHHBID || GHLB00 || GHJE00 from SF_BRXXB0 where GHID00 = 48201"), table + "215.00");
    // the difference in cash: the settlements and the documents say 15.00 now
    EXPECT_EQ(testdb::scalar("select sum(ZFJE00) from sf_jzb000 where MZID00 = 48201"), "15");
    // CXDJH0 = 0 leaves reversals out, so this is what the standing documents claim: the 1.00
    // first paid and the 14.00 added.
    EXPECT_EQ(testdb::scalar("select sum(HJJE00) from SF_BRFY00 where MZH000 = '000000048201' and CXDJH0 = 0"), "15");
    EXPECT_EQ(testdb::scalar("select sum(JFJE00) from SF_BRJFB0 where BRID00 = 48291"), "15");
    // the table is full now: the next one is refused with the picker's words
    EXPECT_EQ(msg({.ghh = "000000048207", .kind = "1", .category = "专家门诊", .dept = 2101, .fee = "16.00", .table = table.toLongLong(),
                   .name = "秦病历"}),
              "您所选择的医生的挂号号表的号数已不够用!");
    // the cancel gives the number back once, and the whole fee in cash
    ASSERT_EQ(msg({.ghh = "000000048201"}), "");
    // From 15 back to 14, on the table the registration was moved to and not on the one it first
    // had.
    EXPECT_EQ(testdb::scalar("select GHYGHS from SF_YSGHHB where GHHBID = " + table), "14");
    EXPECT_EQ(testdb::scalar("select sum(JFJE00) from SF_BRJFB0 where BRID00 = 48291"), "0");
    // Here the reversals count too, so the documents of both the registration and its change must
    // have been taken back.
    EXPECT_EQ(testdb::scalar("select sum(HJJE00) from SF_BRFY00 where MZH000 = '000000048201'"), "0");
}

TEST_F(ChangeProcedure, ANewCardOnlyFromStock) {
    // Makes the card one that patient 1 already holds. The next call tries a number that no card
    // has; both get the same message, so the clerk is not told which it was.
    testdb::exec("update IC_YHXX00 set ZT0000 = '1', BRID00 = 1 where ICKH00 = '1000001000001'");
    EXPECT_EQ(msg({.ghh = "000000048201", .kind = "1", .dept = 2101, .card = "1000001000001"}), "非法卡,请重新输入卡号!");
    EXPECT_EQ(msg({.ghh = "000000048201", .kind = "1", .dept = 2101, .card = "NOSUCHCARD"}), "非法卡,请重新输入卡号!");
    EXPECT_EQ(msg({.ghh = "000000048201", .kind = "1", .dept = 2101, .card = "1000001048201"}), "");
    // State 1 followed by the patient's id 48291: the card is marked as given out and bound to the
    // patient in the same call.
    EXPECT_EQ(testdb::scalar("select ZT0000 || BRID00 from IC_YHXX00 where ICKH00 = '1000001048201'"), "148291");
    // the card-business journal: the card sold once; the refused cards have no row
    EXPECT_EQ(testdb::scalar("select string_agg(concat(YWCZ00, ':', BRID00), ',') from IC_YWLS00 where ICKH00 = '1000001048201'"), "1:48291");
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YWLS00 where ICKH00 in ('1000001000001', 'NOSUCHCARD')"), "0");
}

// The dialog offscreen, as the finder opens it.
class ChangeDialog : public registration_tests::WindowTest {
protected:
    // The same tables as for the procedure, since the dialog writes through to them.
    ChangeDialog() : WindowTest(kTables) {}
    void SetUp() override {
        WindowTest::SetUp();
        DialogHook::activate();
    }
    // Builds what the finder would pass on from the view's row. The column names are put in upper
    // case because PostgreSQL returns unquoted names in lower case and the lookups below use upper
    // case. QueryTEMP is shared by the program, so it is closed before and after use.
    static TRegistrationHandover handover(const QString& mode, qint64 ghid) {
        TRegistrationHandover h;
        h.mode = mode;
        DbQuery& q = dm().QueryTEMP;
        q.Close();
        q.SetSql("select * from VW_SF_BRGH00 where GHID00 = :id");
        q.Bind("id", ghid);
        q.Open();
        for (int i = 0; i < q.FieldCount(); ++i) h.row.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
        q.Close();
        h.patientId = h.row.value("BRID00").toLongLong();
        h.accountCategory = h.row.value("LBBH00").toInt();
        h.insuranceSerial = h.row.value("YBGHH0").toString();
        return h;
    }
    // Mode first, then the patient, then the registration's values, and only then the window is
    // shown. A failed ASSERT in here leaves only this function, not the test that called it.
    void open(const QString& mode, qint64 ghid) {
        d = std::make_unique<TfrmMZSF_BRGH00_CANCEL>();
        const auto h = handover(mode, ghid);
        d->SetMode(h.mode);
        d->LoadPatient(h.patientId);
        d->FillFrom(h);
        d->show();
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    }
    void TearDown() override {
        // The dialog goes before the base fixture tears down, so that it does not outlive what it
        // was opened on.
        d.reset();
        WindowTest::TearDown();
    }
    // Every dialog shown so far as "title:text", one per line, for searches and for the message of
    // a failed check.
    static QString texts() {
        QStringList t;
        for (const auto& s : DialogHook::shown()) t << s.title + ":" + s.text;
        return t.join('\n');
    }
    std::unique_ptr<TfrmMZSF_BRGH00_CANCEL> d;
};

TEST_F(ChangeDialog, CashCancelWithAVoidedOrderGivesTheRefundNotice) {
    open("挂号退号", 48202);
    EXPECT_EQ(d->windowTitle(), "门诊病人挂号退号");
    EXPECT_EQ(d->btnOK->text(), "退号(&Q)");
    EXPECT_FALSE(d->edGHLBMC->isEnabled());
    EXPECT_FALSE(d->cbBK0000->isVisible());
    EXPECT_EQ(d->edGHF000->text(), "1.00");
    // The answers are taken in the order queued, so they must match the order of the two questions
    // checked below.
    DialogHook::pushAnswer(true);  // void the unbilled order
    DialogHook::pushAnswer(true);  // and the unbilled prescription
    d->btnOK->click();
    const auto shown = DialogHook::shown();
    // At least three, as the two questions and the refund notice have to be there before shown[0]
    // and shown[1] are read.
    ASSERT_GE(shown.size(), 3) << texts().toStdString();
    EXPECT_EQ(shown[0].text, "该挂号含有未记帐的医技单，是否作废？");
    EXPECT_EQ(shown[1].text, "该挂号含有未记帐的处方单，是否作废？");
    EXPECT_EQ(shown.last().text, "请退还病人的挂号现金支付金额:1.00元");
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(testdb::scalar("select XMZT00 from YJ_YW0000 where YJDJH0 = 4820201"), "6");
    EXPECT_EQ(testdb::scalar("select THBZ00 from SF_BRXXB0 where GHID00 = 48202"), "0");
}

TEST_F(ChangeDialog, NoToTheVoidLeavesTheRegistration) {
    open("挂号退号", 48202);
    // A single answer is enough: No to the first question ends the cancel before the prescription
    // is asked about.
    DialogHook::pushAnswer(false);
    d->btnOK->click();
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(testdb::scalar("select THBZ00 from SF_BRXXB0 where GHID00 = 48202"), "1");
    EXPECT_EQ(testdb::scalar("select XMZT00 from YJ_YW0000 where YJDJH0 = 4820201"), "1");
}

TEST_F(ChangeDialog, ChangeWithATableMoveAsksToCollectTheDifference) {
    Tparameter params;
    params.append({"SF_GHD000_PRINT0", "1"});  // no slip printer here: the slip is looked at apart
    LoginSession.ParamCache = &params;
    open("挂号修改", 48201);
    EXPECT_EQ(d->btnOK->text(), "改号(&Q)");
    EXPECT_EQ(d->edGHF000->text(), "1.00");
    const QString table = testdb::scalar("select GHHBID from SF_YSGHHB where GHMZSJ = to_char(current_date, 'YYYYMMDD') and GHYSBH = 201 "
                                         "and GHKSBH = 2101 and GHLBBH = 2 and GHQSSJ = '14:00:00'");
    // the picker offers only tables not yet ended: keep this one open whatever the hour the test runs
    testdb::exec("update SF_YSGHHB set GHJSSJ = '23:59:59' where GHHBID = " + table);
    bool picked = false;
    DialogHook::pushDriver([&](QWidget* w) {
        auto* p = qobject_cast<TfrmMZSF_ShowGHHB*>(w);
        ASSERT_TRUE(p);
        // The key Z has opened the picker, so this makes the code "zw".
        QTest::keyClicks(p->edSRM, "w");
        // Several tables may match, so Down is pressed until the wanted one is current. The record
        // count bounds the loop in case it is not in the list.
        for (int i = 0; i < p->qryGetGHHB00->RecordCount() && p->FieldText("GHHBID") != table; ++i)
            QTest::keyClick(p->edSRM, Qt::Key_Down);
        // Noted before Enter, while the picker is still open. It also stays false if the driver
        // left early, and the test then stops at the check after the key.
        picked = p->FieldText("GHHBID") == table;
        QTest::keyClick(p->edSRM, Qt::Key_Return);
    });
    d->edYSXM00->setFocus();
    QTest::keyClick(d->edYSXM00, Qt::Key_Z);
    ASSERT_TRUE(picked);
    EXPECT_EQ(d->TableId, table.toLongLong());
    EXPECT_EQ(d->edGHLBMC->currentText(), "专家门诊");
    EXPECT_EQ(d->edGHF000->text(), "15.00");
    // for looking at: under an X server the screen as the clerk sees it, else the window itself
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        d->raise();
        d->repaint();
        QApplication::processEvents();
        d->screen()->grabWindow(0, d->frameGeometry().x(), d->frameGeometry().y(), d->frameGeometry().width(),
                                d->frameGeometry().height())
            .save("/tmp/kavrel_registration_change.png");
    }
    else
        d->grab().save("/tmp/kavrel_registration_change.png");
    d->btnOK->click();
    ASSERT_EQ(d->result(), QDialog::Accepted) << texts().toStdString();
    // 15.00 for the expert table less the 1.00 already paid.
    EXPECT_TRUE(texts().contains("收款提示:请向病人补收现金金额: 14.00元")) << texts().toStdString();
    EXPECT_EQ(testdb::scalar("select GHHBID from SF_BRXXB0 where GHID00 = 48201"), table);
}

TEST_F(ChangeDialog, ANewCardTypedByHandIsRefusedWhereOnlySwipesCount) {
    Tparameter params;
    for (const auto& [name, value] : {std::pair{"XT_SGLRKH", "N"}, {"SF_SFSYICK", "N"}, {"SF_XJGHSK", "Y"}}) params.append({name, value});
    LoginSession.ParamCache = &params;
    open("挂号修改", 48201);
    ASSERT_TRUE(d->cbBK0000->isVisible());
    d->cbBK0000->setChecked(true);
    d->btnOK->click();
    // The box for a new card makes the number required, so an empty one is refused first.
    EXPECT_EQ(DialogHook::shown().last().text, "您所输入的数据不完整,请输入卡号!");
    // CardSwipedFlag is a global that tells whether the number came from the reader. This card is
    // in stock, so it is the typing that is refused here, and the edit is emptied for the swipe.
    CardSwipedFlag = "N";
    d->edICKH00->setText("1000001048201");
    d->btnOK->click();
    EXPECT_EQ(DialogHook::shown().last().text, "您所输入的卡号非法,系统要求从读卡器中读取!");
    EXPECT_TRUE(d->edICKH00->text().isEmpty());
    d->edICKH00->setText("1000001000001");
    // Enter in the edit checks the card by itself, without the button.
    QTest::keyClick(d->edICKH00, Qt::Key_Return);
    EXPECT_EQ(DialogHook::shown().last().text, "非法卡,请重新输入卡号!");
    // State 1 and category 1 as before: none of the three refusals reached the registration.
    EXPECT_EQ(testdb::scalar("select THBZ00 || GHLB00 from SF_BRXXB0 where GHID00 = 48201"), "11");
}

TEST_F(ChangeDialog, TheQueryShowsARegistrationReadOnly) {
    open("挂号查询", 48203);
    EXPECT_EQ(d->windowTitle(), "门诊病人挂号查询");
    EXPECT_FALSE(d->btnOK->isVisible());
    EXPECT_TRUE(d->edBRBLH0->isReadOnly());
    EXPECT_FALSE(d->edGHLBMC->isEnabled());
    EXPECT_EQ(d->edGHLBMC->currentText(), "专家门诊");
    EXPECT_EQ(d->edGHF000->text(), "15.00");
    EXPECT_EQ(d->edYGHF00->text(), "15.00");
}

TEST_F(ChangeDialog, FirstOrReturnVisitMustBeAnItemOfItsList) {
    open("挂号修改", 48201);
    // Sets text that is not in the list, as a clerk could by typing. Only the full words have a
    // code, so it is refused before anything is saved.
    d->edSFCZ00->setEditText("初");
    d->btnOK->click();
    EXPECT_EQ(DialogHook::shown().last().text, "是否初诊只能填写初诊或复诊！");
    EXPECT_NE(d->result(), QDialog::Accepted);
}

// Yesterday's registration changed today: its slip carries its own date, looked at as a PDF page.
TEST_F(ChangeDialog, ChangedSlipCarriesTheRegistrationsOwnDate) {
    Tparameter params;
    params.append({"SF_GHD000_PRINT0", "1"});
    LoginSession.ParamCache = &params;
    open("挂号修改", 48208);
    d->edHZLB00->setCurrentText("优特");
    d->btnOK->click();
    ASSERT_EQ(d->result(), QDialog::Accepted) << texts().toStdString();
    const QString yesterday = testdb::scalar("select to_char(current_date - 1, 'YYYY-MM-DD')");
    // The slip's fields are filled by the change itself and stay readable afterwards. Today's date
    // here would mean that the slip took the clock instead of the registration.
    EXPECT_EQ(RegistrationSlipFields.VisitDate, yesterday);
    EXPECT_EQ(RegistrationSlipFields.RegistrationNo, "000000048208");
    EXPECT_EQ(RegistrationSlipFields.PatientName, "尤他人");
    EXPECT_EQ(RegistrationSlipFields.AmountText, "1.00");
    EXPECT_EQ(testdb::scalar("select HZLB00 from SF_BRXXB0 where GHID00 = 48208"), "2");
    LoadedParameters.SF_GHDLX0 = "";
    PreviewRegistrationSlip();
    // The preview is a window of its own that the call does not hand back, so it is looked for
    // among the visible top-level windows.
    TFormRpPreview* preview = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormRpPreview*>(w); p && p->isVisible()) preview = p;
    ASSERT_TRUE(preview);
    // The document is built while the event loop runs, so the page may be read only once it is
    // reported finished.
    QTRY_VERIFY_WITH_TIMEOUT(preview->Document().finished && preview->PageCount > 0, 10000);
    const ReportDocument& doc = preview->Document();
    QStringList texts;
    for (const auto& op : doc.pages.first().ops) texts << op.text;
    EXPECT_TRUE(texts.join(' ').contains(yesterday)) << texts.join(' ').toStdString();
    EXPECT_TRUE(doc.writePdf("/tmp/kavrel_changed_slip.pdf"));
    preview->close();
}

TEST_F(ChangeDialog, APrepaymentCancelGivesNoCashNotice) {
    d = std::make_unique<TfrmMZSF_BRGH00_CANCEL>();
    // The window is set up by hand instead of through open(), because the card number has to be in
    // the handover before FillFrom reads it.
    auto h = handover("挂号退号", 48203);
    h.cardNo = "1000001048293";
    ASSERT_EQ(h.accountCategory, 1);
    d->SetMode(h.mode);
    d->LoadPatient(h.patientId);
    d->FillFrom(h);
    d->show();
    d->btnOK->click();
    ASSERT_EQ(d->result(), QDialog::Accepted) << texts().toStdString();
    // The fee went back onto the account, so a notice telling the clerk to hand out cash would pay
    // it twice.
    EXPECT_FALSE(texts().contains("现金")) << texts().toStdString();
    EXPECT_EQ(testdb::scalar("select THBZ00 from SF_BRXXB0 where GHID00 = 48203"), "0");
}

// With the numbering on the dialog shows the serial the new slip takes: past a serial of the
// cashier's slip book voided ahead, not the book's bare current one.
TEST_F(ChangeDialog, TheSlipSerialShownIsPastTheSerialsVoidedAhead) {
    Tparameter cache;
    cache.append({QStringLiteral("SF_PJHSC0"), QStringLiteral("1")});
    LoginSession.ParamCache = &cache;
    LoginSession.OperatorId = 1;
    const QString current = testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 101");
    // One is added to the number and the result is padded to the old length, since serials keep
    // their leading zeros: 0000099 becomes 0000100.
    const QString next = testdb::scalar(QStringLiteral("select lpad(('%1'::numeric + 1)::text, length('%1'), '0')").arg(current));
    testdb::exec(QStringLiteral("insert into SF_ZFFPXH (PLBH00, PJSYR0, PJXH00) values (0, 1, '%1')").arg(current));
    // Runs on any way out, including a failed ASSERT. It is declared after current, which it reads
    // by reference and which therefore still exists when it runs.
    const auto back = qScopeGuard([&] {
        testdb::exec(QStringLiteral("delete from SF_ZFFPXH where PLBH00 = 0 and PJSYR0 = 1 and PJXH00 = '%1'").arg(current));
    });
    open("挂号退号", 48202);
    EXPECT_EQ(d->edYJJXH0->text(), next);
    EXPECT_TRUE(d->edYJJXH0->isReadOnly());
    // The dialog is closed before the cache is taken away, and the pointer is cleared because
    // cache is a local that ends with this test.
    d.reset();
    LoginSession.ParamCache = nullptr;
}

// The finder reaches the dialog only through this function object. The test sets nothing itself,
// so it fails if the program no longer fills it in.
TEST(ChangeSeam, TheFinderOpensTheDialog) { EXPECT_TRUE(static_cast<bool>(RegistrationChangeDialog)); }

}  // namespace test_registrationchange
