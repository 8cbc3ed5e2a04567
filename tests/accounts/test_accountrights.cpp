// The account entries refuse an operator without the module right of their window, whatever the
// desk shows: 演示审核员 holds none of the account windows.
#include "foundation/db/dbconnection.h"
#include "foundation/db/dberror.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_accountrights {

TEST(AccountRights, EveryEntryChecksItsWindowsRight) {
    const struct {
        const char* call;
        const char* window;
    } entries[] = {
        {"call SP_SF_MZBRZH_EDIT00(1, 9761, 1, 2, 'x', 1, '', '', '0', '0', 0, 0, 0, '1')", "门诊病人账户维护"},
        {"call SP_SF_MZBRZH_EDIT00(1, 9761, 1, 2, 'x', 1, '', '', '0', '0', 0, 0, 0, '1', AB_KEEPHELD => false)", "门诊病人清帐退卡"},
        {"call SP_SF_BRDB00_REG000(2, 1, 9761, 10, 2, 'x', '1', '', '20991231', '23:59:59')", "门诊预交金担保管理"},
        {"call SP_SF_BRDB00_CANCEL(1, 1, 9761, 10, '2', 2, 'x')", "门诊预交金欠费管理"},
        {"call SP_SF_DWJK00_BATCH('0', 4, '9601', 10, false, 2, 'x')", "门诊特约单位预交金充值"},
    };
    DbConnection op(QStringLiteral("rights-op2"), DbConnection::Mode::AutoCommit);
    op.open(testdb::operatorParams(2, QStringLiteral("shenhe1234")));
    for (const auto& e : entries) {
        SCOPED_TRACE(e.call);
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
        desk.execute(QStringLiteral("begin; call SP_SF_MZBRZH_EDIT00(1, 999999, 1, 1, 'x', 1, '', '', '0', '0', 0, 0, 0, '1'); rollback"),
                     {}, false);
    } catch (const EDatabaseError& x) {
        error = x.message();
    }
    EXPECT_FALSE(error.contains(QStringLiteral("权限"))) << error.toStdString();
}

}  // namespace test_accountrights
