// What the deposit window's save and the account movement refuse, each with its message and
// nothing written: a refund that would take what fees waiting on the account owe, amounts of the
// wrong sign (a deposit is paid in, a refund paid out, part by part), figures beyond their columns,
// texts longer than theirs, a patient that is not there.
#include "entrycall.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_depositinputs {

constexpr qint64 kPatient = 9821;

// The window's save of a cash deposit of 50 for 吴九.
const testdb::EntryCall kSave{
    "SP_SF_MZYJJ0_SAVE",
    {{"AD_BRID00", kPatient}, {"AD_CZY000", 1}, {"AS_CZYXM0", "演示收费员"}, {"AS_JFLBMC", "门诊预交金"},
     {"AD_XJYE00", "50"}, {"AD_ZZYE00", "0"}, {"AD_BJJE00", "0"}, {"AD_TYJE00", "0"}, {"AD_YXQFJE", "0"},
     {"AS_ZFFSMC", "现金"}, {"AS_ZPH000", ""}, {"AS_ZPKHYH", ""}, {"AS_ZPDWMC", ""}, {"AS_YJJXH0", "0"},
     {"AS_CZBZ00", "0"}, {"AD_KYJ000", "0"}, {"AS_YBBJ00", "N"}},
    {"AD_PJH000", "AS_PJXH00", "AD_JFJE00", "AD_XJYEQ0", "AD_ZZYEQ0"}};

class DepositInputs : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // 100.00 in cash, and an 80.00 charge on the account waiting for its settlement
        testdb::exec(
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00) values "
            "(9821, 'MZ9821', '吴九', '男', 1, '0') on conflict do nothing;"
            "delete from SF_BRJFB0 where BRID00 = 9821;"
            "delete from SF_FYMX00 where DJH000 = 7982101; delete from SF_BRFY00 where DJH000 = 7982101;"
            "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, TYJE00, YXQFJE) values (9821, 1, 100, 100, 0, 0, 0) "
            "on conflict (BRID00, JFLBID) do update set ZYE000 = 100, XJYE00 = 100, ZZYE00 = 0, TYJE00 = 0, SFDJ00 = '0';"
            "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, JFLBID) values (7982101, 9821, 0, 80, 1);"
            "insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFJE00) values (7982101, 1001, 80, 1, 80)");
    }
    void TearDown() override {
        RollBackQuietly();
        DbTest::TearDown();
    }
    // What the movement changed: the patient's movements, receipts and balances.
    static QString written() {
        return testdb::scalar("select concat((select count(*) from SF_BRJFB0 where BRID00 = 9821), '|',"
                              " (select count(*) from SF_PJSYQK where BRID00 = 9821), '|',"
                              " (select concat(ZYE000, '/', XJYE00, '/', ZZYE00, '/', TYJE00) from SF_BRZHXX"
                              "   where BRID00 = 9821 and JFLBID = 1))");
    }
    // The refusal as the window shows it, or "" when the movement is booked.
    static QString save(const QVariantMap& changes) {
        StoredProc p = kSave.make(changes);
        try {
            dm().ExecProc(p);
            return QString();
        } catch (const EDatabaseError& e) {
            RollBackQuietly();
            return DbErrorShortText(QString(), e.message()).trimmed();
        }
    }
};

TEST_F(DepositInputs, ARefundLeavesWhatTheWaitingFeesOwe) {
    const QString before = written();
    EXPECT_EQ(save({{"AD_XJYE00", "-100"}, {"AS_CZBZ00", "1"}}), "病人有未结算费用80.00元,退款金额不能超过20.00元,请重新输入!");
    EXPECT_EQ(save({{"AD_XJYE00", "-20.01"}, {"AS_CZBZ00", "1"}}), "病人有未结算费用80.00元,退款金额不能超过20.00元,请重新输入!");
    EXPECT_EQ(written(), before);
    // the movement alone, as the card and e-wallet desks call it, refuses it too
    StoredProc p("SP_SF_BRZHXX");
    p.In("AD_BRID00", kPatient).In("AD_CZY000", 1).In("AS_CZYXM0", "演示收费员").In("AS_JFLBMC", "门诊预交金")
        .In("AD_XJYE00", "-100").In("AD_ZZYE00", "0").In("AD_BJJE00", "0").In("AD_TYJE00", "0").In("AD_YXQFJE", "0")
        .In("AS_ZFFSMC", "现金").In("AS_ZPH000", "").In("AS_ZPKHYH", "").In("AS_ZPDWMC", "").In("AS_YJJXH0", "0")
        .In("AS_CZBZ00", "1").Out("AD_PJH000").Messages().In("as_COMMIT", "N");
    dm().ExecProc(p);
    EXPECT_EQ(p.YHMSG0(), "账户余额不足");
    EXPECT_EQ(p.SYSMSG(), "100.00 - 80.00(未结算费用) < 100");
    ExecSql("Commit");
    EXPECT_EQ(written(), before);
    // what is left after the fees is paid out
    EXPECT_EQ(save({{"AD_XJYE00", "-20"}, {"AS_CZBZ00", "1"}}), "");
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select ZYE000::text from SF_BRZHXX where BRID00 = 9821 and JFLBID = 1"), "80.00");
}

TEST_F(DepositInputs, TheSaveRefusesWhatNoDeskCanMeanAndWritesNothing) {
    struct Case {
        const char* what;
        QVariantMap changes;
        const char* message;
    } cases[] = {
        {"a deposit with a cash part paid out", {{"AD_XJYE00", "-50"}, {"AD_ZZYE00", "150"}, {"AS_ZFFSMC", "转账"},
                                                 {"AS_ZPH000", "ZP001"}},
         "现金金额不能为负数!"},
        {"a refund with a part paid in", {{"AD_XJYE00", "10"}, {"AD_ZZYE00", "-20"}, {"AS_CZBZ00", "1"}}, "现金金额应该为负值!"},
        {"an amount beyond its column", {{"AD_XJYE00", "1e15"}}, "现金金额超出范围,请重新输入!"},
        {"a stop limit beyond its column", {{"AD_TYJE00", "1e13"}}, "停用金额超出范围,请重新输入!"},
        {"a bank name longer than its column", {{"AS_ZPKHYH", QString(61, u'银')}}, "开户银行太长,不能超过60个字!"},
        {"a paying unit longer than its column", {{"AS_ZPDWMC", QString(101, u'单')}}, "转账单位太长,不能超过100个字!"},
        {"no amount", {{"AD_XJYE00", QVariant()}, {"AD_ZZYE00", QVariant()}}, "病人的预交金额不能为零!"},
        {"a patient that is not there", {{"AD_BRID00", 987654}}, "病人ID=987654不存在"},
    };
    const QString before = written();
    for (const Case& c : cases) {
        EXPECT_EQ(save(c.changes), QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(written(), before) << c.what;
    }
    EXPECT_EQ(save({}), "") << "the same call without the bad input is booked";
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select ZYE000::text from SF_BRZHXX where BRID00 = 9821 and JFLBID = 1"), "150.00");
}

// A numbered receipt keeps its amount in the column of the method it was paid by: cash, bank card,
// e-wallet, and transfer for the rest; the paper's amount adds the four up.
TEST_F(DepositInputs, AReceiptKeepsItsAmountInTheColumnOfItsMethod) {
    testdb::KeptParameters kept({QStringLiteral("SF_PJHSC0")});
    testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'");
    struct Case {
        const char* method;
        QVariantMap changes;
        const char* columns;  // XJJE00/ZZJE00/YHKJE0/DZQBJE
        const char* amount;
    } cases[] = {
        {"现金", {{"AD_XJYE00", "12"}}, "12.00/0.00/0.00/0.00", "12.00"},
        {"转账", {{"AD_XJYE00", "0"}, {"AD_ZZYE00", "130"}, {"AS_ZPH000", "ZP013"}}, "0.00/130.00/0.00/0.00", "130.00"},
        {"银行卡", {{"AD_XJYE00", "0"}, {"AD_ZZYE00", "140"}}, "0.00/0.00/140.00/0.00", "140.00"},
        {"电子钱包", {{"AD_XJYE00", "0"}, {"AD_ZZYE00", "150"}}, "0.00/0.00/0.00/150.00", "150.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        QVariantMap changes = c.changes;
        changes.insert("AS_ZFFSMC", QString::fromUtf8(c.method));
        changes.insert("AS_YJJXH0", "1");
        ASSERT_EQ(save(changes), "");
        // read in the unit, which the test leaves undone
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql("select concat(q.XJJE00, '/', q.ZZJE00, '/', q.YHKJE0, '/', q.DZQBJE, '=', SF_PJ_PJJE00(q), '/',"
                 " (select b.JFJE00 from SF_BRJFB0 b where b.PJH000 = q.PJH000::text))"
                 "  from SF_PJSYQK q where q.BRID00 = 9821 order by q.PJH000 desc limit 1");
        q.Open();
        EXPECT_EQ(q.Field(0).AsString(), QStringLiteral("%1=%2/%2").arg(QString::fromUtf8(c.columns), c.amount));
        q.Close();
    }
}

}  // namespace test_depositinputs
