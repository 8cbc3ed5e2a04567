/*
 * Runs starts against a temporary program folder and checks the exit status, the boxes shown and
 * the state left behind; the InstanceGuard tests use StartupMutex alone. A Startup test writes
 * Login.INI, queues a login driver if the start will get that far, calls StartProgramIn and then
 * reads the list of shown boxes. That list and the termination request are shared by the whole
 * process, so loops over several cases reset both before each start. Between them the tests also
 * fix an order: clean-up library, then Login.INI, then the login with its connections.
 */
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "foundation/session.h"
#include "foundation/parametercache.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "shell/instanceguard.h"
#include "shell/startup.h"
#include "testdb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_startup {

namespace {

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        DialogHook::clear();
        ResetTerminationRequest();
        // The session is global, so a login made by an earlier test would otherwise still count as
        // succeeded.
        LoginSession = TLoginSession();
        InitApplicationDefaults();
    }
    void TearDown() override { ResetTerminationRequest(); }
    void writeIni(const QString& text) { dir.write("Login.INI", gbk::encode(text)); }
    QString serverName() const {
        DbParams p = testdb::params();
        return QString("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database);
    }
    QList<DialogHook::Shown> shown() const { return DialogHook::shown(); }
    // The operator types a login id and a password into the login window and presses OK.
    static void loginThroughWindow(const QString& user, const QString& password) {
        // Captures copies, because the driver runs later, inside StartProgramIn, when the caller's
        // temporary strings are gone.
        DialogHook::pushDriver([=](QWidget* w) {
            QTest::keyClicks(w->findChild<QLineEdit*>("edtUser"), user);
            QTest::keyClicks(w->findChild<QLineEdit*>("edtPasswd"), password);
            QTest::mouseClick(w->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
            // The login window hides after a failed connection too, so this wait serves the good
            // and the bad cases alike.
            QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);
        });
    }
    TempFolder dir;
};

// 12x begins with digits but is no number as a whole, and the box has to quote it. No login driver
// is queued because the start ends before the login.
TEST_F(Startup, BadYb96EndsWithTheInitialisationFailure) {
    writeIni("[ICK]\r\nYB96=12x\r\n");
    EXPECT_NE(StartProgramIn(dir.path()), 0);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].title, "错误");
    EXPECT_TRUE(shown()[0].text.startsWith("初始化失败！")) << shown()[0].text.toStdString();
    EXPECT_TRUE(shown()[0].text.contains("12x"));
}

// A start without a connection fails: a non-zero exit status, and the box says why.
TEST_F(Startup, DatabaseDownOrAccountRefused) {
    testdb::installCredentials(dir.path());
    // The bootstrap account's connection comes first, then the operator's own role.
    struct Case {
        QString ini;
        QString reason;  // a part of what the server or the network said
        // Tells which of the two connections failed: 第一次连接 stands for the bootstrap account's, the
        // other headline for the operator's role.
        QString headline;
    } cases[] = {
        {"[MAIN]\r\nSERVERNAME=/nonexistent-kavrel:5432/x\r\n", "/nonexistent-kavrel", "第一次连接数据库失败！\n"},
        // an operator whose role the server does not let in (out of step with his row)
        {QString("[MAIN]\r\nSERVERNAME=%1\r\n").arg(serverName()), "not permitted to log in", "数据库连接失败！\n"},
        {"[MAIN]\r\nSERVERNAME=127.0.0.1:1/kavrel\r\n", "Connection refused", "第一次连接数据库失败！\n"},
    };
    // The role of operator 1 is named after the database: a database called demo would give
    // demo_op1.
    const QString role = testdb::params().database + "_op1";
    for (const Case& c : cases) {
        DialogHook::clear();
        ResetTerminationRequest();
        writeIni(c.ini);
        loginThroughWindow("DEMO", "demo1234");
        // The role is shut in every case, though only the second gets as far as using it. It is
        // opened again straight after the start, before an ASSERT could leave the test.
        testdb::exec(QString("alter role \"%1\" nologin").arg(role));
        const int exitCode = StartProgramIn(dir.path());
        testdb::exec(QString("alter role \"%1\" login").arg(role));
        EXPECT_NE(exitCode, 0) << c.ini.toStdString();
        // Exactly one box: a failed connection is reported once and not again by a later step.
        ASSERT_EQ(shown().size(), 1) << c.ini.toStdString();
        EXPECT_EQ(shown()[0].kind, "box");
        EXPECT_TRUE(shown()[0].text.startsWith(c.headline)) << shown()[0].text.toStdString();
        EXPECT_TRUE(shown()[0].text.contains(c.reason)) << shown()[0].text.toStdString();
        EXPECT_TRUE(shown()[0].text.contains("服务器：" + LoginIniSettings.ServerName));
        EXPECT_FALSE(shown()[0].text.contains("QPSQL")) << "the driver's own words say nothing to the operator";
        EXPECT_FALSE(LoginSession.LoginSucceeded);
        // Neither the login window nor a main window may stay on the screen after a failed start.
        const QWidgetList tops = QApplication::topLevelWidgets();
        EXPECT_TRUE(std::none_of(tops.begin(), tops.end(), [](QWidget* w) { return w->isVisible(); }));
    }
}

// Without a usable Login.INI the built-in server is asked; the box names it and says so.
TEST_F(Startup, MissingEmptyOrGarbageLoginIni) {
    // If a server answered at the built-in address, the start might connect and the expected
    // failure would not come, so the test is skipped then.
    QTcpSocket probe;
    probe.connectToHost("127.0.0.1", 5432);
    if (probe.waitForConnected(500)) GTEST_SKIP() << "a server listens where the built-in settings point";
    testdb::installCredentials(dir.path());
    for (const char* ini : {"<none>", "", "\x01\x02[[[garbage\r\n===\r\n"}) {
        DialogHook::clear();
        ResetTerminationRequest();
        QFile::remove(dir.file("Login.INI"));
        if (QString(ini) != "<none>") writeIni(ini);
        loginThroughWindow("DEMO", "demo1234");
        EXPECT_NE(StartProgramIn(dir.path()), 0) << ini;
        ASSERT_EQ(shown().size(), 1) << ini;
        const QString text = shown()[0].text;
        EXPECT_TRUE(text.startsWith("第一次连接数据库失败！\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString("服务器：") + kDefaultServerName)) << text.toStdString();
        // Headline, reason and server each take a line, so splitting gives at least three parts.
        EXPECT_GT(text.split('\n').size(), 2) << "the reason stands between: " << text.toStdString();
        // Comparing two truth values checks both directions: the hint appears for the missing file
        // and does not for the empty or garbage one.
        EXPECT_EQ(text.contains("未找到 Login.INI"), QString(ini) == "<none>") << text.toStdString();
    }
}

TEST_F(Startup, OpensTheMainFrameAgainstTheDatabase) {
    testdb::installCredentials(dir.path());
    writeIni(QString("[MAIN]\r\nSERVERNAME=%1\r\nUSERNAME=kavrel\r\n[YBJK]\r\nDIR=%2\r\n").arg(serverName(), dir.path()));
    // Set to Y so that the checks on ParamCache and LoadedParameters further down see a value that
    // came from the table.
    testdb::exec("update XT_XTCS00 set VALUE0 = 'Y' where NAME00 = 'SF_SFYDDYJ'");
    loginThroughWindow("DEMO", "demo1234");
    QString title;
    // Stays at -1 if the timer never got to look, which cannot be mistaken for a count of boxes.
    qsizetype shownBeforeClose = -1;
    // Looked at once the main frame shows with its notice (bounded), then closed.
    QTimer look;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* frame = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmMain" && w->isVisible()) frame = w;
        // Waits for both the frame and its notice. After 30 s it goes on with whatever is there,
        // so a missing frame ends in failed expectations and not in endless polling.
        if ((!frame || shown().isEmpty()) && waited.elapsed() < 30000) return;
        look.stop();
        if (frame) title = frame->windowTitle();
        // Counted before closing, so the close question cannot add to it.
        shownBeforeClose = shown().size();
        DialogHook::pushAnswer(true);  // the close question
        QApplication::closeAllWindows();
    });
    look.start(20);
    EXPECT_EQ(StartProgramIn(dir.path()), 0);
    EXPECT_EQ(shownBeforeClose, 1) << "only the screen-size notice";
    EXPECT_EQ(title, "示范一院--Kavrel");
    EXPECT_TRUE(LoginSession.LoginSucceeded);
    EXPECT_EQ(Allvar.OperatorName, "演示收费员");
    EXPECT_EQ(testdb::scalar("select count(*) from XT_XTRZ00 where YGBH00 = 1 and DLKS00 = 1001"), "1");
    EXPECT_EQ(Allvar.HospitalName, "示范市第一人民医院");
    // An ASSERT, because the next line goes through the pointer.
    ASSERT_NE(LoginSession.ParamCache, nullptr);
    EXPECT_EQ(LoginSession.ParamCache->GetCS("SF_SFYDDYJ", "?"), "Y");
    EXPECT_EQ(LoadedParameters.SF_SFYDDYJ, "Y") << "the parameters were loaded for the main window";
    // Takes back the Y set at the beginning, so later tests find N.
    testdb::exec("update XT_XTCS00 set VALUE0 = 'N' where NAME00 = 'SF_SFYDDYJ'");
    testdb::exec("update BM_CKBM00 set ZT0000 = '3' where CKBH00 = '01'");
    testdb::exec("update XT_SQIPDZ set ZT0000 = '0'");
    testdb::exec("delete from XT_XTCZRZ");
}

TEST_F(Startup, SecondInstanceIsRefusedUnlessAllowed) {
    writeIni("[MAIN]\r\nSERVERNAME=/nonexistent-kavrel:5432/x\r\n");
    // Holds the lock under the program's own name, so the start below finds itself second although
    // it runs in the same process.
    StartupMutex first("Kavrel");
    ASSERT_FALSE(first.alreadyExisted());
    // Set up before the start, so that no request to come forward can be missed.
    QSignalSpy raised(&first, &StartupMutex::raiseRequested);

    // Being refused as a second instance is no failure: the status is 0.
    EXPECT_EQ(StartProgramIn(dir.path()), 0);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].title, "注意");
    EXPECT_EQ(shown()[0].text, "应用程序正在运行!");
    EXPECT_EQ(shown()[0].icon, 2);
    EXPECT_TRUE(raised.wait(30000)) << "the running instance was asked to come forward";

    // Allowed: the second instance goes on to its login (here: the database is down).
    DialogHook::clear();
    writeIni("[MAIN]\r\nSERVERNAME=/nonexistent-kavrel:5432/x\r\n[OTHER]\r\nSFDXTYX=Y\r\n");
    // The first lock is still held, so only SFDXTYX=Y explains that the login is reached.
    loginThroughWindow("DEMO", "demo1234");
    EXPECT_NE(StartProgramIn(dir.path()), 0);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown()[0].text.startsWith("第一次连接数据库失败！"));
}

TEST(InstanceGuard, LockIsReleasedWithTheInstance) {
    // A fresh id in the name keeps this lock apart from a running program and from other test
    // runs.
    const QString name = "KavrelTest-" + QUuid::createUuid().toString(QUuid::Id128);
    {
        StartupMutex a(name);
        EXPECT_FALSE(a.alreadyExisted());
        StartupMutex b(name);
        EXPECT_TRUE(b.alreadyExisted());
    }
    // Both guards are gone at the end of the block, b before a, and c must find no trace of
    // either.
    StartupMutex c(name);
    EXPECT_FALSE(c.alreadyExisted());
}

TEST(InstanceGuard, WithoutARuntimeFolderTheLockStaysInTheUsersOwnFolder) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString folder = StartupMutex::runtimeFolder();
    // Put back before the checks, so a failing one cannot leave the variable unset. An empty saved
    // value means there was nothing to restore.
    if (!saved.isEmpty()) qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_TRUE(folder.startsWith(QDir::homePath())) << folder.toStdString();
    // Canonical paths are compared so that a link leading to the shared temporary folder would be
    // noticed as well.
    EXPECT_NE(QDir(folder).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    // The mask keeps the read and write bits of group and others: mode 0700 leaves nothing, while
    // 0750 leaves ReadGroup and fails.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFileDevice::Permissions()) << "closed to others";
}

TEST_F(Startup, CleanUpLibrary) {
    writeIni("[ICK]\r\nYB96=bad\r\n");  // a start that gets past the clean-up fails right after it
    // Present and loadable: the engine's temporary files go, nothing else.
    ASSERT_TRUE(QFile::copy(QString(KAVREL_BIN_DIR) + "/libEraseTempFile.so", dir.file("libEraseTempFile.so")));
    dir.write("PARADOX.DB", "x");
    dir.write("memo.mb", "x");
    dir.write("keep.txt", "x");
    StartProgramIn(dir.path());
    EXPECT_FALSE(QFile::exists(dir.file("PARADOX.DB")));
    EXPECT_FALSE(QFile::exists(dir.file("memo.mb")));
    EXPECT_TRUE(QFile::exists(dir.file("keep.txt")));
    // The one box is the complaint about YB96, which shows that the start went on after the
    // clean-up.
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].title, "错误");

    // Present but not loadable: the program ends with the library's message, before Login.INI is read.
    DialogHook::clear();
    // Removed first so that the new text gets a file of its own; writing into the old one would
    // change a library that may still be mapped.
    QFile::remove(dir.file("libEraseTempFile.so"));
    dir.write("libEraseTempFile.so", "not a library");
    EXPECT_NE(StartProgramIn(dir.path()), 0);
    // The bad YB96 value still stands in Login.INI, yet no box speaks of it, so the start ended
    // before reading it.
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].text, "不能加载EraseTempFile.dll，请拷贝该文件到应用程序目录下！");
}

}  // namespace

}  // namespace test_startup
