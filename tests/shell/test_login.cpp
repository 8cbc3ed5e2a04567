/*
 * Drives the login rules first without a window and then through the real login window, against
 * the program's test database and a simulated card library. A login runs in a fixed order:
 * FormShow prepares the view, the user and password go in, PasswordExit checks them and loads the
 * departments, and Submit logs in. The outcome is read from the view, from the process-wide
 * LoginSession, from the boxes DialogHook recorded and from the login rows on the server. Since
 * settings, session and server rows outlive a test, the fixture sets them before each test and
 * puts them back afterwards.
 */
#include "cards/cardreader.h"
#include "foundation/appclock.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "shell/credentials.h"
#include "shell/loginrules.h"
#include "shell/loginwindow.h"
#include "testdb.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_login {

namespace {

// Fields count from 1, and a number past the end gives the last field: field 5 of "05.00" is "00".
// A text without the delimiter is its own single field. Blanks around the text and a delimiter at
// its end do not add a field, so field 3 of " 05.00.120516. " is still "120516".
TEST(LoginRulesText, DelimitedFieldsAndVersionHeads) {
    struct Case {
        const char* text;
        int n;
        const char* field;
    } fields[] = {
        {"05.00.120516", 1, "05"}, {"05.00.120516", 3, "120516"}, {" 05.00.120516. ", 3, "120516"},
        {"05.00", 5, "00"},        {"", 1, ""},                    {"abc", 1, "abc"},
    };
    for (const Case& c : fields)
        EXPECT_EQ(TLoginRules::GetDelimitedField(c.text, ".", c.n), QString(c.field)) << c.text << " " << c.n;
    // The head is the first three numbers, so the build number behind them plays no part when
    // versions are compared.
    EXPECT_EQ(TLoginRules::VersionHead("05.00.120516.003"), "05.00.120516");
    EXPECT_EQ(TLoginRules::VersionHead("05.00.120516-beta.7"), "05.00.120516");
    // A name without three numbers comes back whole, not empty; VersionChecks uses this same name
    // as a program version.
    EXPECT_EQ(TLoginRules::VersionHead("5.0版"), "5.0版");
}

// A workstation's program folder against this program's database (main account "kavrel"), the
// simulated card library with a scenario of the test's own, and a data module not yet connected.
class Login : public ::testing::Test {
protected:
    // A failed ASSERT in here skips the test body but TearDown still runs, so TearDown has to cope
    // with a set-up that stopped halfway, for example with db still null.
    void SetUp() override {
        DialogHook::clear();
        ResetTerminationRequest();
        AppClock::reset();
        LoginSession = TLoginSession();
        InitApplicationDefaults();
        // Kept before the next line changes it; taken later, TearDown would put the test's own
        // folder back.
        savedFolder_ = ProgramFolder();
        SetProgramFolder(dir.path());
        testdb::installCredentials(dir.path());
        ASSERT_TRUE(ReadInstallationSecrets(dir.file("Secrets.INI")));
        SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
        // The last argument replaces a value already in the environment. The variable only names
        // the scenario file; cardInReader writes it next, and a test may write it again.
        setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(dir.file("ICK_SIM.ini")).constData(), 1);
        cardInReader("1000001900001");
        writeIni();
        // loginRows reads the whole table, so it has to start empty for a test to compare against
        // exactly its own login.
        testdb::exec("delete from XT_XTRZ00");
        db = std::make_unique<TfrmDB>();
    }
    // Puts back each server value that some test here changes: login mode, versions, department
    // kinds, the departments' hospital and the rights of one group. Doing it here rather than at
    // the end of the tests covers those that stop at a failed ASSERT. A test that changes another
    // column has to add it to this list.
    void TearDown() override {
        db.reset();
        testdb::exec("update XT_YYXT00 set DLFS00 = '0', XTBB00 = '05.00.120516.003', BMXZ00 = '0123' where XTDM00 = '4'");
        testdb::exec("update XT_DBMS00 set DBBB00 = '05.00.120516'");
        testdb::exec("update BM_BMBM00 set YYID00 = '001' where BMBH00 in (1001, 1002)");
        testdb::exec("update XT_ZBQX00 set XTDM00 = '4' where ZBDM00 = 'SHY'");
        // What a login leaves on the server: the workstation and its window in use, their log.
        testdb::exec("update BM_CKBM00 set ZT0000 = '3' where CKBH00 = '01'");
        testdb::exec("update XT_SQIPDZ set ZT0000 = '0'");
        testdb::exec("delete from XT_XTCZRZ");
        testdb::exec("delete from XT_XTRZ00");
        // The session holds a plain pointer, so the cache is freed before the assignment below
        // overwrites the only copy. When no login succeeded the pointer may be null, and delete
        // accepts that.
        delete LoginSession.ParamCache;
        LoginSession = TLoginSession();
        unsetenv("KAVREL_ICK_SCENARIO");
        SetIckLibraryPath(QString());
        InstallationSecrets = TInstallationSecrets();
        // The folder goes back before ReadLoginIni, so that the settings are read again with the
        // old folder in force and not with the test's.
        SetProgramFolder(savedFolder_);
        ReadLoginIni();
        AppClock::reset();
        ResetTerminationRequest();
        DialogHook::clear();
    }
    // Login.INI with the test's own lines in [MAIN] and [OTHER] and further sections; read into
    // LoginIniSettings.
    void writeIni(const QString& main = QString(), const QString& other = QString(), const QString& rest = QString(),
                  const QString& server = QString()) {
        const DbParams p = testdb::params();
        const QString s = server.isEmpty() ? QString("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database) : server;
        // The pieces are joined as they are, so each has to end with its own line break, as
        // "LoginType=1\r\n" does. The text for main lands in [MAIN] because it stands before the
        // [OTHER] heading; rest may open sections of its own.
        dir.write("Login.INI", gbk::encode(QString("[MAIN]\r\nSERVERNAME=%1\r\nUSERNAME=kavrel\r\n").arg(s) + main +
                                           "[OTHER]\r\nLOCALIP=127.0.0.1\r\n" + other + rest));
        // Writing the file alone changes nothing in LoginIniSettings; tests that call writeIni a
        // second time rely on this reading.
        ReadLoginIni();
    }
    // Replaces the whole scenario, so there is one card at a time. The number SetUp passes is the
    // one that StaffCardFillsTheBadgeAndThePasswordLogsIn expects to resolve to the badge DEMO.
    void cardInReader(const QByteArray& number) {
        dir.write("ICK_SIM.ini", "[card]\nkind=SLE4442\ncardno=" + number + "\nstate=in\n");
    }
    // Does what leaving the password field does in the window. The result is left in rules: a
    // refusal in View.Status, a success in DeptListLoaded and the department lists. It uses the
    // fixture's one rules object, so repeated calls add up towards the limit on passwords.
    void typeAndCheck(const QString& user, const QString& password) {
        rules.View.User = user;
        rules.View.Password = password;
        rules.PasswordExit();
    }
    // The boxes come in the order they were shown since the last DialogHook::clear, so comparing
    // with a whole list also proves that no further box came up.
    static QStringList shownTexts() {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.text;
        return out;
    }
    // One login reads as operator, system and department, for example "1|4|1002". An empty table
    // gives a null sum, which the tests compare as "". The rows are joined without an order, so
    // the text is fixed only for a single row, and concat_ws leaves a null column out.
    static QString loginRows() {
        return testdb::scalar("select string_agg(concat_ws('|', YGBH00, XTDM00, DLKS00), ';') from XT_XTRZ00");
    }

    TempFolder dir;
    QString savedFolder_;
    std::unique_ptr<TfrmDB> db;
    // Built together with the fixture, which means before SetUp has run; nothing is asked of it
    // until a test calls FormShow.
    TLoginRules rules;
};

TEST_F(Login, OperatorWithPasswordChoosesADepartmentAndIsLoggedIn) {
    // Set after SetUp has read the file, since that reading would overwrite it. The value is
    // compared again after the check to show that a matching release leaves it alone.
    LoginIniSettings.TestVersion = "N";  // as this desk's Login.INI has it
    rules.FormShow();
    EXPECT_TRUE(rules.View.QueryDbWarning.isEmpty());
    typeAndCheck("demo", "demo1234");  // the badge in lower case
    EXPECT_TRUE(rules.View.Status.isEmpty()) << rules.View.Status.toStdString();
    EXPECT_TRUE(rules.Connected);
    // An ASSERT, because the choice of a department below has no meaning without the list.
    ASSERT_TRUE(rules.DeptListLoaded);
    EXPECT_EQ(rules.View.DeptNames, (QStringList{"门诊收费处", "挂号处"}));
    // Runs parallel to DeptNames: the second name stands beside the second id, which is how
    // choosing "挂号处" ends as department 1002 in the session and in the login row.
    EXPECT_EQ(rules.DeptIds, (QStringList{"1001", "1002"}));
    EXPECT_FALSE(rules.View.SubmitBySelf) << "two departments: the operator chooses";
    EXPECT_EQ(LoginIniSettings.TestVersion, "N") << "the demo runs the program's own release: no build marker";

    rules.View.DeptText = "挂号处";
    rules.Submit();
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('|').toStdString();
    EXPECT_TRUE(LoginSession.LoginSucceeded);
    EXPECT_TRUE(rules.View.Closed);
    EXPECT_EQ(LoginSession.OperatorId, 1);
    EXPECT_EQ(LoginSession.OperatorName, "演示收费员");
    EXPECT_EQ(LoginSession.LoginId, "DEMO");
    EXPECT_EQ(LoginSession.DeptId, 1002);
    EXPECT_EQ(LoginSession.DeptName, "挂号处");
    EXPECT_EQ(LoginSession.HospitalName, "示范市第一人民医院");
    EXPECT_EQ(LoginSession.DeptHospitalId, "001");
    // A successful login leaves this object in the session; TearDown frees it.
    ASSERT_NE(LoginSession.ParamCache, nullptr);
    EXPECT_EQ(loginRows(), "1|4|1002");
    EXPECT_FALSE(TerminationRequested());
}

// None of these refusals shows a box or ends the program; the reason stands in Status and the
// window stays open for another try.
TEST_F(Login, RefusedLoginsStayInTheWindow) {
    // reachesServer tells whether the attempt leaves a row in XT_XTLJ00. The reserved name,
    // control characters and a quote are turned away before that. The literal with \x01 is split
    // in two because the digits after it would otherwise be read as part of the hex escape.
    struct Case {
        QString user, password;
        const char* status;
        bool reachesServer;
    } cases[] = {
        {"super", "x", "该系统不能以\"超级用户\"的身份登录！", false},
        {"NOBODY", "x", "用户名或密码错误！", true},
        {"DEMO", "wrong", "密码错误！", true},
        {"DE\tMO", "demo1234", "用户名或密码错误！", false},
        {"DEMO", "demo\x01" "1234", "用户名或密码错误！", false},
        {"DEMO'--", "demo1234", "用户名或密码错误！", false},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the count below speaks of this attempt alone.
        testdb::exec("delete from XT_XTLJ00");
        // A new object for each case keeps the tries and the view of one case out of the next.
        TLoginRules r;
        r.FormShow();
        r.View.User = c.user;
        r.View.Password = c.password;
        r.PasswordExit();
        EXPECT_EQ(r.View.Status, QString::fromUtf8(c.status)) << c.user.toStdString();
        EXPECT_FALSE(r.DeptListLoaded);
        EXPECT_FALSE(r.View.Closed);
        // Asked before Submit, which repeats the check and could add rows of its own. The count
        // arrives as text, hence the comparison with "0".
        EXPECT_EQ(testdb::scalar("select count(*) from XT_XTLJ00") != "0", c.reachesServer) << c.user.toStdString();
        r.Submit();  // OK runs the check again and stops at it
        EXPECT_FALSE(LoginSession.LoginSucceeded);
    }
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(loginRows(), "");
    EXPECT_FALSE(TerminationRequested());
}

// Five wrong passwords are answered in the window. The sixth try is not judged at all: the right
// password still brings the box, closes the window and asks for the program to end.
TEST_F(Login, SixthPasswordEndsTheProgram) {
    rules.FormShow();
    for (int i = 1; i <= 5; ++i) {
        typeAndCheck("DEMO", "wrong" + QString::number(i));
        EXPECT_EQ(rules.View.Status, "密码错误！") << i;
        EXPECT_FALSE(TerminationRequested()) << i;
    }
    typeAndCheck("DEMO", "demo1234");  // even the right one: five were enough
    EXPECT_EQ(shownTexts(), QStringList{"五次登录不成功,退出系统!"});
    EXPECT_TRUE(rules.View.Closed);
    EXPECT_FALSE(LoginSession.LoginSucceeded);
    EXPECT_TRUE(TerminationRequested());
    // Code 1 marks an end forced by the login; leaving through the exit button gives 0, as
    // ExitButtonAsksFirst shows.
    EXPECT_EQ(TerminationExitCode(), 1);
    EXPECT_EQ(loginRows(), "");
}

// The list is narrowed from two sides, by the workstation's [OTHER] settings and by the kinds in
// the system's BMXZ00. With "0123" and no setting DEMO sees two departments; DeptOnly=1002 leaves
// only the second, and a foreign YYID00 leaves none.
TEST_F(Login, DepartmentListLimits) {
    struct Case {
        QString ini, kinds, user, password;
        QStringList depts;
    } cases[] = {
        {"DeptOnly=1002\r\n", "0123", "DEMO", "demo1234", {"挂号处"}},
        {"XZDLBM=1001\r\n", "0123", "DEMO", "demo1234", {"门诊收费处"}},
        {"YYID00=999\r\n", "0123", "DEMO", "demo1234", {}},
        {"", "1", "DEMO", "demo1234", {}},                         // no right in a department of that kind
        {"", "", "DEMO", "demo1234", {"门诊收费处"}},               // no kinds: the operator's own department
        {"", "0123", "DEMOSH", "shenhe1234", {"门诊收费处"}},
    };
    for (const Case& c : cases) {
        // Writes the file anew, so a limit from the case before does not stay in force.
        writeIni(QString(), c.ini);
        testdb::exec(QString("update XT_YYXT00 set BMXZ00 = '%1' where XTDM00 = '4'").arg(c.kinds));
        TLoginRules r;
        r.FormShow();
        r.View.User = c.user;
        r.View.Password = c.password;
        r.PasswordExit();
        EXPECT_EQ(r.View.DeptNames, c.depts) << c.ini.toStdString() << c.kinds.toStdString();
        // Exactly one department means there is nothing to choose, and the view asks to be
        // submitted by itself. With none or several it must not.
        EXPECT_EQ(r.View.SubmitBySelf, c.depts.size() == 1) << c.ini.toStdString();
        // An empty list also has to stop a Submit pressed by hand, and the focus goes back to the
        // user for another name. The other cases are not submitted, which is why no login row is
        // expected at the end.
        if (c.depts.isEmpty()) {
            r.Submit();
            EXPECT_FALSE(LoginSession.LoginSucceeded);
            EXPECT_EQ(r.View.FocusOn, TLoginView::Focus::User);
        }
    }
    EXPECT_EQ(loginRows(), "");
}

// Both faults come to light at Submit and not at the password, so the list loads normally first. A
// missing right only sets Status; a department whose hospital is unknown ends the program.
TEST_F(Login, OperatorWithoutRightOrWithADepartmentOfNoHospital) {
    // Moves the group's rights to another system, which leaves it none in system 4 while the
    // operator and password stay valid.
    testdb::exec("update XT_ZBQX00 set XTDM00 = '9' where ZBDM00 = 'SHY'");
    rules.FormShow();
    typeAndCheck("DEMOSH", "shenhe1234");
    ASSERT_TRUE(rules.View.SubmitBySelf);
    rules.Submit();
    EXPECT_EQ(rules.View.Status, "该员工无权操作该系统！");
    EXPECT_FALSE(LoginSession.LoginSucceeded);
    EXPECT_EQ(loginRows(), "");

    // The right is given back, so that the same rules object passes the first check on its second
    // Submit and arrives at the hospital check.
    testdb::exec("update XT_ZBQX00 set XTDM00 = '4' where ZBDM00 = 'SHY'");
    testdb::exec("update BM_BMBM00 set YYID00 = '777' where BMBH00 = 1001");
    rules.Submit();
    // A list of exactly one text also shows that the refusal for the missing right put up no box.
    EXPECT_EQ(shownTexts(), QStringList{"您所登录科室的医院ID：(777)不在系统中\r\n请联系管理员检查科室是否维护错误！"});
    EXPECT_EQ(DialogHook::shown().value(0).title, "警告");
    EXPECT_FALSE(LoginSession.LoginSucceeded);
    EXPECT_TRUE(TerminationRequested());
}

// Two comparisons are made. The database may be newer than the program, 120601 against 120516, but
// not older, 120515, nor of another main version, 06.01. The version required of the program
// counts by its head, so 05.00.120516.007 still fits a program at .003.
TEST_F(Login, VersionChecks) {
    struct Case {
        const char* dbVersion;
        const char* programVersion;
        const char* box;  // start of the box; empty: the login goes on
        bool logFile;
        // The two refused databases also carry the name "5.0版" and yet keep "N", so the marker is
        // changed only once the database has passed.
        const char* marker = "N";  // the build marker the login leaves
    } cases[] = {
        {"05.00.120516", "05.00.120516.007", "", false},
        {"05.00.120601", "05.00.120516", "", false},
        {"05.00.120516", "5.0版", "", false, "Z"},  // an old release's name: the about box warns
        {"05.00.120515", "5.0版", "数据库版本低，软件无法运行", false},
        {"06.01.120516", "5.0版", "数据库版本错误，软件无法运行", false},
        {"05.00.120516", "04.00.1", "软件版本错误，软件无法运行，请联系管理员！\n要求的版本为:04.00.1\n本软件版本为:05.00.120516.003", true},
    };
    const QString savedCurrent = QDir::currentPath();
    // The test looks for error*.log in its own folder, so that folder is made the working folder
    // for the duration.
    QDir::setCurrent(dir.path());
    for (const Case& c : cases) {
        DialogHook::clear();
        ResetTerminationRequest();
        // A log from an earlier case would spoil the count at the end of this one.
        for (const QString& f : QDir(dir.path()).entryList({"error*.log"})) QFile::remove(dir.file(f));
        testdb::exec(QString("update XT_DBMS00 set DBBB00 = '%1'").arg(c.dbVersion));
        testdb::exec(QString("update XT_YYXT00 set XTBB00 = '%1' where XTDM00 = '4'").arg(QString::fromUtf8(c.programVersion)));
        // Set for every case, because the old release name leaves "Z" behind in the global
        // settings.
        LoginIniSettings.TestVersion = "N";
        TLoginRules r;
        r.FormShow();
        r.View.User = "DEMO";
        r.View.Password = "demo1234";
        r.PasswordExit();
        EXPECT_EQ(LoginIniSettings.TestVersion, c.marker) << c.programVersion;
        const QString box = QString::fromUtf8(c.box);
        if (box.isEmpty()) {
            EXPECT_TRUE(shownTexts().isEmpty()) << c.dbVersion << " " << c.programVersion;
            EXPECT_TRUE(r.DeptListLoaded) << c.dbVersion << " " << c.programVersion;
        } else {
            ASSERT_EQ(shownTexts().size(), 1) << c.dbVersion << " " << c.programVersion;
            // Only the beginning is compared, since a box may go on with further text after it.
            EXPECT_TRUE(shownTexts()[0].startsWith(box)) << shownTexts()[0].toStdString();
            EXPECT_EQ(DialogHook::shown()[0].title, "警告");
            EXPECT_EQ(DialogHook::shown()[0].icon, IconError);
            EXPECT_TRUE(r.View.Closed);
            EXPECT_TRUE(TerminationRequested());
        }
        // Only a program of the wrong version writes a log; a refused database shows its box and
        // leaves no file.
        EXPECT_EQ(QDir(dir.path()).entryList({"error*.log"}).size(), c.logFile ? 1 : 0) << c.programVersion;
    }
    QDir::setCurrent(savedCurrent);
}

TEST_F(Login, QueryDatabaseWarning) {
    // This file has no [MAIN] section and so names no server. It is written without ReadLoginIni,
    // so the warning rests on what FormShow itself finds in the file.
    dir.write("Login.INI", "[LOGIN]\r\nAUTOLOGIN=N\r\n");
    rules.FormShow();
    EXPECT_EQ(rules.View.QueryDbWarning, "请注意：您当前登录的是查询库!") << "both servers read as \"N\"";
}

TEST_F(Login, DatabaseRefusingEndsTheProgramWithItsReason) {
    // Replaces the server by an address whose port refuses the connection; the rest of the file
    // stays as usual.
    writeIni(QString(), QString(), QString(), "127.0.0.1:1/kavrel");
    rules.FormShow();
    // FormShow does not report the dead server. The connection is first tried when the password is
    // checked, which is where the box comes from.
    typeAndCheck("DEMO", "demo1234");
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts()[0].startsWith("第一次连接数据库失败！\n")) << shownTexts()[0].toStdString();
    EXPECT_TRUE(shownTexts()[0].contains("Connection refused")) << shownTexts()[0].toStdString();
    EXPECT_TRUE(rules.View.Closed);
    EXPECT_EQ(TerminationExitCode(), 1);
}

// Staff-card login: the system's login mode "1" (card and password).
TEST_F(Login, StaffCardFillsTheBadgeAndThePasswordLogsIn) {
    // Card login is switched on in two places, in the system's row here and in the workstation's
    // Login.INI on the next line.
    testdb::exec("update XT_YYXT00 set DLFS00 = '1' where XTDM00 = '4'");
    writeIni("LoginType=1\r\n");
    rules.FormShow();
    // The first look at the reader comes after 300 ms; after a failure the rules ask for 2000 ms
    // instead. No event loop runs here, so the test calls the tick itself.
    EXPECT_EQ(rules.View.CardTimerMs, 300);
    rules.TimerCheckIC();
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('|').toStdString();
    EXPECT_EQ(rules.View.User, "DEMO");
    // The badge comes from the card and cannot be typed over; only the password is left to enter.
    EXPECT_TRUE(rules.View.UserReadOnly);
    EXPECT_TRUE(rules.View.OkEnabled);
    EXPECT_EQ(rules.View.FocusOn, TLoginView::Focus::Password);
    // The card alone already names the operator in the session. Whether somebody is logged in is
    // told by LoginSucceeded, not by this number.
    EXPECT_EQ(LoginSession.OperatorId, 1);

    rules.View.Password = "wrong";
    rules.PasswordExit();
    EXPECT_EQ(rules.View.Status, "密码错误！");
    EXPECT_EQ(rules.View.CardTimerMs, 2000);
    rules.View.Password = "demo1234";
    rules.PasswordExit();
    ASSERT_TRUE(rules.DeptListLoaded) << rules.View.Status.toStdString();
    // No department was chosen, so the first of the two is taken, which is the 1001 in the login
    // row.
    rules.Submit();
    EXPECT_TRUE(LoginSession.LoginSucceeded);
    EXPECT_EQ(loginRows(), "1|4|1001");
}

// Each of these cards leaves the login waiting: no name, OK disabled and the slower polling on. An
// empty reader and a suspended card are told in a box, a card that is not a staff card in Status.
TEST_F(Login, NoCardALostCardOrAPatientsCardKeepsPolling) {
    testdb::exec("update XT_YYXT00 set DLFS00 = '1' where XTDM00 = '4'");
    writeIni("LoginType=1\r\n");
    struct Case {
        QByteArray scenario;
        const char* box;
        const char* status;
    } cases[] = {
        {"[card]\nkind=SLE4442\ncardno=1000001900001\nstate=out\n", "读卡器中没有卡", ""},
        {"[card]\nkind=SLE4442\ncardno=1000001000003\nstate=in\n", "此卡为暂停使用卡", ""},
        {"[card]\nkind=SLE4442\ncardno=1000001000001\nstate=in\n", "", "不是合法的员工卡！"},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        dir.write("ICK_SIM.ini", c.scenario);
        TLoginRules r;
        r.FormShow();
        r.TimerCheckIC();
        EXPECT_EQ(r.View.CardTimerMs, 2000) << c.scenario.constData();
        EXPECT_FALSE(r.View.OkEnabled) << c.scenario.constData();
        EXPECT_TRUE(r.View.User.isEmpty()) << c.scenario.constData();
        EXPECT_EQ(r.View.Status, QString::fromUtf8(c.status)) << c.scenario.constData();
        const QString box = QString::fromUtf8(c.box);
        if (box.isEmpty())
            EXPECT_TRUE(shownTexts().isEmpty()) << c.scenario.constData();
        else
            EXPECT_TRUE(shownTexts().value(0).startsWith(box)) << shownTexts().join('|').toStdString();
        // A password without a card must not get through: Submit stops at the empty user, whatever
        // the password is.
        r.View.Password = "demo1234";
        r.Submit();
        EXPECT_EQ(r.View.Status, "请输入用户名（胸卡号）！");
        EXPECT_FALSE(LoginSession.LoginSucceeded) << c.scenario.constData();
    }
}

// The window itself, driven by keys as an operator would.
class LoginWindow : public Login {};

// The driver acts on the window while RunModal is showing it, so it has to be pushed first and has
// to bring the window to a close. A failed ASSERT or QTRY inside the lambda leaves only the
// lambda, which is why driven is set on its last line and checked outside.
TEST_F(LoginWindow, DemoOperatorLogsInWithTheKeyboard) {
    bool driven = false;
    DialogHook::pushDriver([&](QWidget* w) {
        auto* frm = qobject_cast<TfrmLogin*>(w);
        ASSERT_NE(frm, nullptr);
        for (const char* name : {"Label1", "Label5", "Label6", "Label7", "Label8", "edtUser", "edtPasswd", "cmbDept",
                                 "btnOK", "btnExit"})
            EXPECT_NE(w->findChild<QWidget*>(name), nullptr) << name;
        auto* user = w->findChild<QLineEdit*>("edtUser");
        auto* password = w->findChild<QLineEdit*>("edtPasswd");
        auto* dept = w->findChild<QComboBox*>("cmbDept");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(w->findChild<QLabel*>("Label6")->text(), "Kavrel");
        user->setFocus();
        QTest::keyClicks(user, "de mo");  // the space is not taken
        EXPECT_EQ(user->text(), "demo");
        // Return takes the operator from field to field; in the password field it starts the
        // check, in the department list it submits.
        QTest::keyClick(user, Qt::Key_Return);
        EXPECT_TRUE(password->hasFocus());
        QTest::keyClicks(password, "demo1234");
        QTest::keyClick(password, Qt::Key_Return);
        // The departments appear only after the check against the server, so the test waits for
        // both of them before choosing.
        QTRY_COMPARE_WITH_TIMEOUT(dept->count(), 2, 10000);
        dept->setCurrentIndex(1);
        QTest::keyClick(dept, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
        driven = true;
    });
    TfrmLogin frm;
    EXPECT_EQ(RunModal(frm), QDialog::Accepted);
    EXPECT_TRUE(driven);
    EXPECT_TRUE(LoginSession.LoginSucceeded);
    EXPECT_EQ(loginRows(), "1|4|1002");
}

// The driver touches no control and only waits for the window to go. With no one there to choose
// among two departments, the first is used.
TEST_F(LoginWindow, AutoLoginSubmitsByItself) {
    writeIni(QString(), QString(), "[LOGIN]\r\nAUTOLOGIN=Y\r\nAUTOUSER=DEMO\r\nAUTOPASS=demo1234\r\n");
    DialogHook::pushDriver([](QWidget* w) { QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000); });
    TfrmLogin frm;
    EXPECT_EQ(RunModal(frm), QDialog::Accepted);
    EXPECT_TRUE(LoginSession.LoginSucceeded);
    EXPECT_EQ(loginRows(), "1|4|1001") << "the first department";
}

TEST_F(LoginWindow, StaffCardUnderTheSimulator) {
    testdb::exec("update XT_YYXT00 set DLFS00 = '1' where XTDM00 = '4'");
    writeIni("LoginType=1\r\n");
    DialogHook::pushDriver([](QWidget* w) {
        auto* user = w->findChild<QLineEdit*>("edtUser");
        auto* password = w->findChild<QLineEdit*>("edtPasswd");
        // Here the window's own timer reads the card, unlike the rule tests, so the badge has to
        // be waited for.
        QTRY_COMPARE_WITH_TIMEOUT(user->text(), QString("DEMO"), 10000);
        EXPECT_TRUE(user->isReadOnly());
        EXPECT_TRUE(w->findChild<QPushButton*>("btnOK")->isEnabled());
        password->setFocus();
        QTest::keyClicks(password, "demo1234");
        QTest::mouseClick(w->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
    });
    TfrmLogin frm;
    EXPECT_EQ(RunModal(frm), QDialog::Accepted);
    EXPECT_EQ(loginRows(), "1|4|1001");
}

// The answers are used in the order they are pushed, No and then Yes. The second click must ask
// again rather than remember the first answer, so the same question is expected twice.
TEST_F(LoginWindow, ExitButtonAsksFirst) {
    DialogHook::pushAnswer(false);
    DialogHook::pushAnswer(true);
    DialogHook::pushDriver([](QWidget* w) {
        auto* exit = w->findChild<QPushButton*>("btnExit");
        QTest::mouseClick(exit, Qt::LeftButton);
        EXPECT_TRUE(w->isVisible()) << "No keeps the window";
        QTest::mouseClick(exit, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 2000);
    });
    TfrmLogin frm;
    EXPECT_EQ(RunModal(frm), QDialog::Rejected);
    EXPECT_EQ(shownTexts(), (QStringList{"    要退出该系统吗?   ", "    要退出该系统吗?   "}));
    EXPECT_TRUE(TerminationRequested());
    EXPECT_EQ(TerminationExitCode(), 0);
    EXPECT_FALSE(LoginSession.LoginSucceeded);
}

}  // namespace

}  // namespace test_login
