// The account entries refuse an operator without the module right of their window, whatever the
// desk shows: 演示审核员 holds none of the account windows.
#include "foundation/db/dbconnection.h"
#include "foundation/db/dberror.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_accountrights {

// Calls the account procedures directly in SQL, with no window in between, so whatever is refused
// here is refused by the database. Refusals arrive in two ways: a missing right raises
// EDatabaseError, while unusable input comes back as text in the result column AS_YHMSG0. The
// tests cover both ways and then one clearing that succeeds. Calls that could write run in a
// transaction that is rolled back, so the tests do not build on each other's results.
TEST(AccountRights, EveryEntryChecksItsWindowsRight) {
    const struct {
        const char* call;
        // The title is set into the middle of the expected message, so the refusal has to name the
        // right window. The first two calls differ only in AB_KEEPHELD => false, and that alone
        // moves the check from the maintenance window's right to the clearing window's.
        const char* window;
    } entries[] = {
        {"call SP_SF_MZBRZH_EDIT00(1, 9761, 1, 2, 'x', 1, '', '', '0', '0', 0, 0, 0, '1')", "门诊病人账户维护"},
        {"call SP_SF_MZBRZH_EDIT00(1, 9761, 1, 2, 'x', 1, '', '', '0', '0', 0, 0, 0, '1', AB_KEEPHELD => false)", "门诊病人清帐退卡"},
        {"call SP_SF_BRDB00_REG000(2, 1, 9761, 10, 2, 'x', '1', '', '20991231', '23:59:59')", "门诊预交金担保管理"},
        {"call SP_SF_BRDB00_CANCEL(1, 1, 9761, 10, '2', 2, 'x')", "门诊预交金欠费管理"},
        {"call SP_SF_DWJK00_BATCH('0', 4, '9601', 10, 2, 'x')", "门诊特约单位预交金充值"},
    };
    // With AutoCommit each call stands alone, so one refused call leaves no failed transaction
    // behind to spoil the next.
    DbConnection op(QStringLiteral("rights-op2"), DbConnection::Mode::AutoCommit);
    op.open(testdb::operatorParams(2, QStringLiteral("shenhe1234")));
    for (const auto& e : entries) {
        SCOPED_TRACE(e.call);
        // Stays empty when a call goes through, so an entry that forgets its check fails the
        // comparison below.
        QString error;
        try {
            op.execute(QString::fromUtf8(e.call), {}, true);
        } catch (const EDatabaseError& x) {
            error = x.message();
        }
        EXPECT_TRUE(error.contains(QStringLiteral("您没有使用") + QString::fromUtf8(e.window) + QStringLiteral("的权限")))
            << error.toStdString();
    }
    // the cashier holds them: the same clearing call gets past the right to the account's own checks
    DbConnection desk(QStringLiteral("rights-op1"), DbConnection::Mode::AutoCommit);
    desk.open(testdb::deskParams());
    QString error;
    try {
        // The call carries its own begin and rollback because this connection commits by itself.
        // The patient number 999999 differs from the 9761 used above.
        desk.execute(QStringLiteral("begin; call SP_SF_MZBRZH_EDIT00(1, 999999, 1, 1, 'x', 1, '', '', '0', '0', 0, 0, 0, '1'); rollback"),
                     {}, false);
    } catch (const EDatabaseError& x) {
        error = x.message();
    }
    // Only a complaint about rights fails here; any other refusal, or none, is accepted.
    EXPECT_FALSE(error.contains(QStringLiteral("权限"))) << error.toStdString();
}

}  // namespace test_accountrights

namespace test_accountrights {

// What no desk can mean is refused by the entries themselves, with a message and nothing written.
TEST(AccountEntries, RefuseWhatNoDeskCanMean) {
    // Transactional, so that the rollback at the end of each round can undo whatever a call did.
    DbConnection desk(QStringLiteral("entries-op1"), DbConnection::Mode::Transactional);
    desk.open(testdb::deskParams());
    // 101 characters, used for a remark and for two operator names. It is pasted straight into the
    // SQL text and contains no quote, so the literal around it stays whole.
    const QString longText(101, u'长');
    // Each call is meant to fail on one value while its neighbours are usable: 20991340 has month
    // 13 and day 40, and 25:00:00 lies past the end of a day. The messages are compared with
    // contains, so short ones such as 备注 only require that the refusal names the field.
    const struct {
        QString call;
        const char* message;
    } cases[] = {
        {"call SP_SF_BRDB00_REG000(9, 1, 9761, null, 1, 'x', '2', '', '20991231', '23:59:59')", "请输入正确的担保金额!"},
        {"call SP_SF_BRDB00_REG000(9, 1, 9761, -5, 1, 'x', '2', '', '20991231', '23:59:59')", "请输入正确的担保金额!"},
        {"call SP_SF_BRDB00_REG000(9, 1, 9761, 0.001, 1, 'x', '2', '', '20991231', '23:59:59')", "请输入正确的担保金额!"},
        {"call SP_SF_BRDB00_REG000(9, 1, 9761, 1e9, 1, 'x', '2', '', '20991231', '23:59:59')", "请输入正确的担保金额!"},
        {"call SP_SF_BRDB00_REG000(9, 1, 9761, 10, 1, 'x', '2', '', '20991340', '23:59:59')", "截止时间不对!"},
        {"call SP_SF_BRDB00_REG000(9, 1, 9761, 10, 1, 'x', '2', '', '20991231', '25:00:00')", "截止时间不对!"},
        {"call SP_SF_BRDB00_REG000(9, 1, 9761, 10, 1, 'x', '2', '" + longText + "', '20991231', '23:59:59')", "备注"},
        {"call SP_SF_BRDB00_CANCEL(1, 1, 9761, 10, '2', 1, '" + longText + "')", "操作员姓名"},
        {"call SP_SF_MZBRZH_EDIT00(1, 9761, 1, 1, 'x', 1, '', '', '0', '0', null, 0, 0, '0')", "报警限额和停用限额必须是不小于0的金额!"},
        {"call SP_SF_MZBRZH_EDIT00(1, 9761, 1, 1, 'x', 1, '', '', '0', '0', 0, -1, 0, '0')", "报警限额和停用限额必须是不小于0的金额!"},
        // the clearing window's right edits nothing
        {"call SP_SF_MZBRZH_EDIT00(1, 9761, 1, 1, 'x', 1, '', '', '0', '1', 99, 99, 0, '0', AB_KEEPHELD => false)",
         "请选择一个你想要操作的!"},
        {"call SP_SF_DWJK00_BATCH('0', 4, '9601', 0.001, 1, 'x')", "请输入正确的充值额!"},
        {"call SP_SF_DWJK00_BATCH('0', 4, '9601', null, 1, 'x')", "充值额不能为零!"},
        {"call SP_SF_DWJK00_BATCH('0', 4, '9601; drop table x', 10, 1, 'x')", "请选中要充值的病人！"},
        {"call SP_SF_DWJK00_BATCH('9', 4, '9601', 10, 1, 'x')", "操作类型不对"},
        {"call SP_SF_DWJK00_BATCH('0', 3, '9601', 10, 1, 'x')", "单位名称不能为空"},
        {"call SP_SF_DWJK00_BATCH('0', 4, '9601', 10, 1, '" + longText + "')", "操作员姓名"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.toStdString());
        const DbResult r = desk.execute(c.call, {}, true);
        const int at = r.columns.indexOf(QStringLiteral("AS_YHMSG0"));
        // indexOf gives -1 when the column is missing, and the test stops here instead of reading
        // on. A result without rows reads as an empty text below and fails the comparison.
        ASSERT_GE(at, 0);
        EXPECT_TRUE(r.rows.value(0).value(at).toString().contains(QString::fromUtf8(c.message)))
            << r.rows.value(0).value(at).toString().toStdString();
        desk.rollback();
    }
}

}  // namespace test_accountrights

namespace test_accountrights {

// The clearing window shows the limits read-only: a clearing through its entry keeps them as
// they stand, whatever the desk sends.
TEST(AccountEntries, TheClearingWindowsEntryKeepsTheLimits) {
    const auto cleanUp = [] {
        testdb::exec(QStringLiteral("delete from SF_BRJFB0 where BRID00 = 97691; delete from SF_BRZHXX where BRID00 = 97691;"
                                    " delete from BM_BRXXB0 where BRID00 = 97691"));
    };
    // Also run up front, because a failed assertion leaves the test before the last line and its
    // rows would then collide with the inserts.
    cleanUp();
    testdb::exec(QStringLiteral(
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00) values (97691, 'T97691', '清账甲', '男', 1);"
        " insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, BJJE00, TYJE00, SFDJ00) values (97691, 1, 10, 10, 0, 0, 30, '0')"));
    DbConnection desk(QStringLiteral("clearing-op1"), DbConnection::Mode::Transactional);
    desk.open(testdb::deskParams());
    // Sends 77 and 99 as limits against the stored 0 and 30, so a limit that was overwritten would
    // show up in the values read afterwards.
    const DbResult r = desk.execute(
        QStringLiteral("call SP_SF_MZBRZH_EDIT00(1, 97691, 1, 1, 'x', 1, '清账甲', '男', '0', '0', 77, 99, 0, '1', AB_KEEPHELD => false)"),
        {}, true);
    const int at = r.columns.indexOf(QStringLiteral("AS_YHMSG0"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(r.rows.value(0).value(at).toString(), "");
    // Read on the same connection, since the clearing is not committed. The balance goes from 10
    // to 0.00, while the limits remain 0.00 and 30.00.
    const DbResult after = desk.execute(
        QStringLiteral("select concat(ZYE000, '/', BJJE00, '/', TYJE00) from SF_BRZHXX where BRID00 = 97691 and JFLBID = 1"), {}, true);
    EXPECT_EQ(after.rows.value(0).value(0).toString(), "0.00/0.00/30.00");
    // Has to come before the clean-up: the open transaction holds the account row it changed, and
    // the deletes run outside this connection and would wait for it.
    desk.rollback();
    cleanUp();
}

}  // namespace test_accountrights
