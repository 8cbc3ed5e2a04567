/*
 * Runs the login and logout logging against a test database and checks the rows it leaves and the
 * fields it sets in the global LoginSession. WriteLoginLog comes first in each test, because it
 * sets LoginLogNo, by which row() and the logout steps find the session's row. Failures are told
 * apart by their effect: a failed login insert shows a dialog and requests termination, while a
 * failed logout step stays silent and lets the next one run.
 */
#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "foundation/ui/messages.h"
#include "foundation/session.h"
#include "testdb.h"

#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_session {

namespace {

class LoginLog : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        ResetTerminationRequest();
        // The session is reset before the test's operator, department and machine are set; the
        // other way round the reset would wipe them.
        LoginSession = TLoginSession();
        InitApplicationDefaults();
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.DeptId = 1001;
        LoginSession.MachineName = "ws-01";
        LoginIniSettings = TLoginIniSettings();
    }
    void TearDown() override {
        ResetTerminationRequest();
        DbTest::TearDown();
    }
    // Reads from the row numbered LoginLogNo, so it needs an earlier WriteLoginLog. The text goes
    // into the SQL as it is, which allows expressions, but it must hold no %1-style mark, since
    // the second arg would fill that one instead.
    static QString row(const QString& cols) {
        return testdb::scalar(QString("select %1 from XT_XTRZ00 where LSH000 = %2").arg(cols).arg(LoginSession.LoginLogNo));
    }
};

TEST_F(LoginLog, WritesTheRowAndTheDepartmentsHospital) {
    // The connection log row of this session, as the bootstrap writes it.
    DbQuery& q = frmDB->qryGeneral;
    q.SetSql("insert into XT_XTLJ00 (IP0000, XTDM00, PROGRAM, SID000, SERIAL, LJRQ00, LJSJ00) "
             "select ' 10.0.0.7 ', '4', 'kavrel+登录 ', sid, serial, to_char(current_date, 'YYYYMMDD'), '08:00:00' from v$session "
             "where audsid = userenv('SESSIONID')");
    q.ExecSQL();
    ExecSql("Commit");

    WriteLoginLog();
    EXPECT_FALSE(TerminationRequested());
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    ASSERT_GT(LoginSession.LoginLogNo, 0);
    EXPECT_FALSE(LoginSession.DbSessionId.isEmpty());
    EXPECT_EQ(row("YGBH00 || '|' || DLJSJ0 || '|' || XTDM00 || '|' || DLKS00 || '|' || JCID00"),
              QString("1|ws-01|4|1001|%1").arg(LoginSession.DbSessionId));
    const QString remark = row("BZ0000");
    EXPECT_TRUE(remark.startsWith("10.0.0.7#")) << remark.toStdString();
    EXPECT_TRUE(remark.endsWith("@kavrel+登录")) << remark.toStdString();
    EXPECT_EQ(row("TCRQ00"), "");
    EXPECT_EQ(LoginSession.DeptHospitalId, "001");
    EXPECT_EQ(LoginSession.DeptHospitalShortName, "示范一院");
    EXPECT_EQ(LoginSession.DeptHospitalName, "示范市第一人民医院");
    EXPECT_EQ(LoginSession.ServerHospitalId, "001");
}

// The server's || gives NULL when a part is NULL; the remark keeps the parts it has.
TEST_F(LoginLog, RemarkKeepsItsPartsWhenOneIsEmpty) {
    DbQuery& q = frmDB->qryGeneral;
    q.SetSql("insert into XT_XTLJ00 (IP0000, XTDM00, PROGRAM, SID000, SERIAL) "
             "select null, '4', 'kavrel', sid, serial from v$session where audsid = userenv('SESSIONID')");
    q.ExecSQL();
    ExecSql("Commit");
    WriteLoginLog();
    const QString remark = row("coalesce(BZ0000, '<null>')");
    EXPECT_TRUE(remark.startsWith("#")) << remark.toStdString();
    EXPECT_TRUE(remark.endsWith("@kavrel")) << remark.toStdString();
    // The row was committed above, so a rollback would not remove it.
    testdb::exec("delete from XT_XTLJ00 where IP0000 is null");
}

TEST_F(LoginLog, WithoutConnectionRowOrHospitalRow) {
    // The department names hospital 999, which has no row of its own: the id still comes from the
    // department, while the names must be empty.
    testdb::exec("insert into BM_BMBM00 (BMBH00, BMMC00, YYID00) values (3999, '分院科室', '999') on conflict do nothing");
    LoginSession.DeptId = 3999;
    // An old value shows that a failed look-up clears the field instead of leaving it.
    LoginSession.DeptHospitalName = "stale";
    WriteLoginLog();
    EXPECT_EQ(row("coalesce(BZ0000, '<null>')"), "<null>") << "empty remark, the row is still written";
    EXPECT_EQ(LoginSession.DeptHospitalId, "999");
    EXPECT_EQ(LoginSession.DeptHospitalName, "");
    EXPECT_EQ(LoginSession.DeptHospitalShortName, "");
    EXPECT_EQ(LoginSession.DeptHospitalYYBZ10, "");
    testdb::exec("delete from BM_BMBM00 where BMBH00 = 3999");
}

// Works out the next serial without drawing it: a sequence at 7 gives 8 if 7 was handed out
// already, otherwise 7. A row with that serial and staff number 99 then makes the insert collide,
// and the 99 read back at the end shows that row was left alone.
TEST_F(LoginLog, FailedInsertEndsTheProgramAfterTheLookUps) {
    // The next serial is taken already: the insert fails.
    const qint64 next =
        testdb::scalar("select case when is_called then last_value + 1 else last_value end from SQ_XT_XTRZ00_LSH000")
            .toLongLong();
    testdb::exec(QString("insert into XT_XTRZ00 (LSH000, YGBH00) values (%1, 99)").arg(next));
    WriteLoginLog();
    EXPECT_TRUE(TerminationRequested());
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().title, "Kavrel");
    EXPECT_TRUE(DialogHook::shown().first().detail.startsWith("系统登陆失败！"));
    EXPECT_EQ(LoginSession.ServerHospitalId, "001") << "the look-ups still ran";
    EXPECT_EQ(testdb::scalar(QString("select YGBH00 from XT_XTRZ00 where LSH000 = %1").arg(next)), "99");
}

TEST_F(LoginLog, LogoutStampsAndReleases) {
    WriteLoginLog();
    // Both states start at values the logout should change, so an update that did not run shows
    // up.
    testdb::exec("update XT_SQIPDZ set ZT0000 = '1' where JQBH00 = '1'; update BM_CKBM00 set ZT0000 = '0'");
    // The blanks are deliberate: the number must still match machine '1'.
    LoginSession.MachineNo = " 1 ";
    LoginSession.WindowNo = "01";
    const QString before = testdb::scalar("select count(*) from XT_XTCZRZ");

    // With "0" the window keeps its state '0', no operation row is added and WindowState becomes
    // "3".
    LoginIniSettings.ReleaseWindowOnExit = "0";
    WriteLogoutLog();
    EXPECT_EQ(row("length(TCRQ00) || ' ' || length(TCSJ00)"), "8 8");
    EXPECT_EQ(testdb::scalar("select ZT0000 from XT_SQIPDZ where JQBH00 = '1'"), "0");
    EXPECT_EQ(testdb::scalar("select ZT0000 from BM_CKBM00 where CKBH00 = '01'"), "0");
    EXPECT_EQ(testdb::scalar("select count(*) from XT_XTCZRZ"), before);
    EXPECT_EQ(LoginSession.WindowState, "3");

    // With "Y" the window goes to '2' and an operation row records it.
    LoginIniSettings.ReleaseWindowOnExit = "Y";
    WriteLogoutLog();
    EXPECT_EQ(testdb::scalar("select ZT0000 from BM_CKBM00 where CKBH00 = '01'"), "2");
    EXPECT_EQ(LoginSession.WindowState, "2");
    const QString log = testdb::scalar("select CZNR00 from XT_XTCZRZ order by CZID00 desc limit 1");
    EXPECT_TRUE(log.startsWith("XTDM:4 操作员:演示收费员 ")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("操作内容：窗口01状态->2")) << log.toStdString();

    LoginSession.WindowNo.clear();
    WriteLogoutLog();
    EXPECT_EQ(LoginSession.WindowState, "3") << "no window: nothing to release";
}

TEST_F(LoginLog, LogoutStepsStandAlone) {
    WriteLoginLog();
    testdb::exec("update XT_SQIPDZ set ZT0000 = '1' where JQBH00 = '1'");
    LoginSession.MachineNo = "1";
    // Without this column the logout stamp fails, which shows that the machine is released all the
    // same. The name must come back afterwards, or later statements using the column would fail
    // too.
    testdb::exec("alter table XT_XTRZ00 rename column TCSJ00 to TCSJ00_x");
    WriteLogoutLog();
    testdb::exec("alter table XT_XTRZ00 rename column TCSJ00_x to TCSJ00");
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << "failures are not shown";
    EXPECT_EQ(testdb::scalar("select ZT0000 from XT_SQIPDZ where JQBH00 = '1'"), "0") << "the next step still ran";
    CloseLoginLog();
    EXPECT_EQ(row("length(TCRQ00)"), "8");
}

}  // namespace

}  // namespace test_session
