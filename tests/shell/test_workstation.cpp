/*
 * Checks how a workstation gets its window at login, the hospital check of a department and two
 * small helpers, against rows of the test database. Each fixture test sets up the global session,
 * ini settings and program folder, calls RegisterWindow or DeptLoginCheck, and reads the outcome
 * from LoginSession, the window's ZT0000 in BM_CKBM00 and the dialogs that DialogHook recorded.
 * Because these are globals shared with other tests, SetUp saves the session, settings and folder
 * and TearDown puts them back.
 */
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "shell/workstation.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_workstation {

namespace {

// Department 1001 has window 01 of machine 1 (127.0.0.1) in the demo; the tests add 02 and 03 and
// department 3001 with window 31.
class Workstation : public DbTest {
protected:
    // The globals are copied before anything changes them, because TearDown restores from these
    // copies. The temporary folder becomes the program folder, so the Login.INI that localIp
    // writes is the one the tests work with.
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        saved_ = LoginSession;
        savedIni_ = LoginIniSettings;
        savedFolder_ = ProgramFolder();
        SetProgramFolder(dir.path());
        LoginSession = TLoginSession();
        LoginSession.SystemCode = "4";
        LoginSession.DeptId = 1001;
        LoginIniSettings = TLoginIniSettings();
        LoginIniSettings.DefaultWindowNo = "0";
        localIp("127.0.0.1");
        testdb::exec("delete from XT_XTCS00 where NAME00 in ('XT_SQIPDZ', 'YF_CKJRZTXG')");
        // Window 01 starts in state 3 and the machine rows at 0, so a different value found after
        // a call was set by that call. The log check of the first test relies on it too: it looks
        // for the text 3->0.
        testdb::exec("update BM_CKBM00 set ZT0000 = '3' where CKBH00 = '01'");
        testdb::exec("update XT_SQIPDZ set ZT0000 = '0'");
        testdb::exec("insert into BM_CKBM00 (CKBH00, CKMC00, ZT0000, BMBH00, JQBH00, FLAG00) values "
                     "('02', '收费二号窗', '2', 1001, '9', '0'), ('31', '外院窗', '3', 3001, '9', '0')");
    }
    void TearDown() override {
        // What a test left uncommitted on DBHis is dropped before the added rows and settings are
        // deleted.
        frmDB->DBHis.rollback();
        testdb::exec("delete from BM_CKBM00 where CKBH00 in ('02', '31')");
        testdb::exec("delete from XT_XTCS00 where NAME00 in ('XT_SQIPDZ', 'YF_CKJRZTXG')");
        LoginSession = saved_;
        LoginIniSettings = savedIni_;
        SetProgramFolder(savedFolder_);
        DialogHook::clear();
        DbTest::TearDown();
    }
    void localIp(const QString& ip) { dir.write("Login.INI", ("[OTHER]\r\nLOCALIP=" + ip + "\r\n").toUtf8()); }
    static QString state(const char* window) {
        return testdb::scalar(QString("select ZT0000 from BM_CKBM00 where CKBH00 = '%1'").arg(window));
    }
    QList<DialogHook::Shown> shown() const { return DialogHook::shown(); }
    TempFolder dir;
    TLoginSession saved_;
    TLoginIniSettings savedIni_;
    QString savedFolder_;
};

TEST_F(Workstation, RegisteredMachineTakesItsWindow) {
    // Other tests of the program log window switches too: only this test's rows are counted.
    const QString lastLogRow = testdb::scalar("select coalesce(max(CZID00), 0) from XT_XTCZRZ");
    EXPECT_TRUE(RegisterWindow());
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(LoginSession.LocalIp, "127.0.0.1");
    EXPECT_EQ(LoginSession.MachineNo, "1");
    EXPECT_EQ(LoginSession.WindowNo, "01");
    EXPECT_EQ(LoginSession.WindowName, "收费一号窗");
    EXPECT_EQ(LoginSession.WindowState, "0");
    EXPECT_EQ(state("01"), "0") << "marked working, committed";
    EXPECT_EQ(testdb::scalar("select ZT0000 from XT_SQIPDZ where JQBH00 = '1'"), "1");
    EXPECT_EQ(testdb::scalar("select count(*) from XT_XTCZRZ where DATAID = '01' and CZNR00 like '%窗口01状态3->0'"
                             " and CZID00 > " + lastLogRow),
              "1");
}

TEST_F(Workstation, UnregisteredMachine) {
    localIp("10.9.9.9");
    EXPECT_TRUE(RegisterWindow()) << "allowed while XT_SQIPDZ is not Y";
    EXPECT_EQ(LoginSession.MachineNo, "0");
    EXPECT_EQ(LoginSession.WindowNo, "01") << "the department's window still";

    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0, SYXT00) values ('XT_SQIPDZ', 'Y', '4')");
    DialogHook::clear();
    // The first call left 01 here. It is emptied so that the last check can show that a refused
    // registration fills in no window.
    LoginSession.WindowNo.clear();
    EXPECT_FALSE(RegisterWindow());
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].text, "本机10.9.9.9无权在该部门操作该系统！");
    EXPECT_EQ(shown()[0].icon, 1);
    EXPECT_TRUE(LoginSession.WindowNo.isEmpty());
}

TEST_F(Workstation, WindowChoiceAndStateMode) {
    // The configured window before the machine's own.
    LoginIniSettings.DefaultWindowNo = "02";
    EXPECT_TRUE(RegisterWindow());
    EXPECT_EQ(LoginSession.WindowNo, "02");
    EXPECT_EQ(state("02"), "0");
    EXPECT_EQ(state("01"), "3");

    // Mode "N": the window is taken without marking it.
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0, SYXT00) values ('YF_CKJRZTXG', 'N', '4')");
    // A new session forgets window 02, so this call counts as a first login and not as a change of
    // window. Window 01 has not been marked in this test, so its state is still the 3 from SetUp.
    LoginSession = TLoginSession();
    LoginSession.DeptId = 1001;
    LoginIniSettings.DefaultWindowNo = "0";
    EXPECT_TRUE(RegisterWindow());
    EXPECT_EQ(LoginSession.WindowStateMode, "N");
    EXPECT_EQ(LoginSession.WindowNo, "01");
    EXPECT_EQ(state("01"), "3");

    // A department without windows.
    LoginSession = TLoginSession();
    LoginSession.DeptId = 2001;
    EXPECT_TRUE(RegisterWindow());
    EXPECT_TRUE(LoginSession.WindowNo.isEmpty());
    EXPECT_EQ(LoginSession.WindowState, "3");
}

// Two logins in a row: the first leaves window 01 of department 1001 at state 0, the next is for
// department 3001. The answer queued before the call decides: no keeps 01 and its state, yes moves
// on to 31 and, with ReleaseWindowOnExit at Y, sets 01 to 2.
TEST_F(Workstation, SwitchOfUserWhileThePreviousWindowWorks) {
    ASSERT_TRUE(RegisterWindow());
    ASSERT_EQ(LoginSession.WindowState, "0");
    LoginSession.DeptId = 3001;
    LoginIniSettings.ReleaseWindowOnExit = "Y";

    DialogHook::pushAnswer(false);
    EXPECT_FALSE(RegisterWindow());
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].kind, "question");
    EXPECT_EQ(shown()[0].title, "收费一号窗可能还在工作中！");
    EXPECT_EQ(shown()[0].text, "请确认该窗口已退出工作！");
    EXPECT_EQ(LoginSession.WindowNo, "01") << "the previous window is kept";
    EXPECT_EQ(LoginSession.WindowState, "0");

    DialogHook::clear();
    DialogHook::pushAnswer(true);
    EXPECT_TRUE(RegisterWindow());
    EXPECT_EQ(LoginSession.WindowNo, "31");
    EXPECT_EQ(state("31"), "0");
    EXPECT_EQ(state("01"), "2") << "released";
}

TEST_F(Workstation, DepartmentOfAnotherHospital) {
    LoadedParameters.SF_YYIDPDDLKS = "Y";
    const struct {
        const char* setting;
        bool ok;
    } cases[] = {{"", true}, {"001", true}, {" 001 ", true}, {"999", false}};
    // Each round begins without recorded dialogs, so the count is 0 for an allowed login and 1 for
    // a refused one. Spaces around 001 must make no difference.
    for (const auto& c : cases) {
        DialogHook::clear();
        dir.write("Login.INI", QString("[other]\r\nYYID00=%1\r\n").arg(c.setting).toUtf8());
        EXPECT_EQ(DeptLoginCheck(), c.ok) << c.setting;
        EXPECT_EQ(shown().size(), c.ok ? 0 : 1);
    }
    // These are the dialogs of the last case, 999, since the loop clears them at the start of a
    // round and not at its end.
    EXPECT_EQ(shown().value(0).text, "对不起,您不能登陆该科室!");
    // Login.INI still holds YYID00=999 from the last case, so the login can pass now only because
    // the parameter is off.
    LoadedParameters.SF_YYIDPDDLKS = "N";
    EXPECT_TRUE(DeptLoginCheck());
}

TEST(WorkstationHelpers, TextFileAndAllvar) {
    TempFolder dir;
    WriteTextFile("old text that is longer", dir.file("dk.txt"));
    // The second text is shorter than the first, so leftovers of the old content would show.
    // Expected are 9 bytes: two GBK characters of 2 bytes each, three digits and the line end of 2
    // bytes.
    WriteTextFile("卡号123", dir.file("dk.txt"));
    QFile f(dir.file("dk.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), gbk::encode("卡号123") + "\r\n");

    // Without the fixture the test has to save the session itself. The comparisons are EXPECTs,
    // which run on to the restore at the end after a failure; a failing ASSERT would return before
    // it.
    const TLoginSession saved = LoginSession;
    LoginSession.OperatorName = "演示收费员";
    LoginSession.LoginId = "DEMO";
    LoginSession.OperatorId = 1;
    LoginSession.HospitalName = "示范市第一人民医院";
    LoginSession.DeptName = "门诊收费处";
    LoginSession.DeptId = 1001;
    FillAllvar();
    EXPECT_EQ(Allvar.OperatorName, "演示收费员");
    EXPECT_EQ(Allvar.LoginId, "DEMO");
    EXPECT_EQ(Allvar.OperatorId, 1);
    EXPECT_EQ(Allvar.HospitalName, "示范市第一人民医院");
    EXPECT_EQ(Allvar.DeptName, "门诊收费处");
    EXPECT_EQ(Allvar.DeptId, 1001);
    LoginSession = saved;
}

}  // namespace
}  // namespace test_workstation
