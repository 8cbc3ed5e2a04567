/*
 * Drives the about box, the database switch and the SQL tool as an operator would, against the
 * test database, and checks what they show and leave behind. Boxes and modal windows go through
 * DialogHook: a test queues an answer or a driver first, triggers the action, then reads the
 * recorded boxes. The code under test works on process-wide state (login session, settings,
 * program folder, termination request), so the fixture saves or resets it around a test. Settings
 * files, a small start script and control libraries are placed in a temporary program folder, so
 * the installed ones stay untouched.
 */
#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "shell/instanceguard.h"
#include "shell/loginrules.h"
#include "shell/servicewindows.h"
#include "shell/sqltool.h"
#include "testdb.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace test_servicewindows {

namespace {

class ServiceWindows : public DbTest {
protected:
    // The globals are saved before they are changed, so TearDown can put back exactly what it
    // found. Tests start as operator 0 with the program folder pointing at the temporary one, and
    // with no termination request left over from an earlier switch.
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        DialogHook::activate();
        ResetTerminationRequest();
        saved_ = LoginSession;
        savedIni_ = LoginIniSettings;
        LoginSession.SystemCode = "4";
        LoginSession.OperatorId = 0;
        LoginSession.OperatorName = "超级用户";
        savedFolder_ = ProgramFolder();
        savedCwd_ = QDir::currentPath();
        SetProgramFolder(dir.path());
    }
    // The restart program is cleared because tests point it into the temporary folder. That folder
    // is a member and goes away after TearDown, so the program folder and the working directory
    // must have moved out of it by then. The base class comes last, mirroring SetUp.
    void TearDown() override {
        SetRestartProgram(QString());
        SetProgramFolder(savedFolder_);
        QDir::setCurrent(savedCwd_);
        ResetTerminationRequest();
        LoginSession = saved_;
        LoginIniSettings = savedIni_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    static QStringList texts() {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.text;
        return out;
    }
    // Reads raw bytes without text mode, so line ends and GBK characters are compared as they
    // stand on disk. A file that cannot be opened reads as empty.
    QByteArray loginIni() const {
        QFile f(dir.file("Login.INI"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // GoogleTest builds a new fixture object for each test, so files written here are not seen by
    // the next one.
    TempFolder dir;
    QString savedFolder_, savedCwd_;
    TLoginSession saved_;
    TLoginIniSettings savedIni_;
};

TEST_F(ServiceWindows, AboutShowsVersionsAndNotesOnlyWhereTheyDiffer) {
    LoginSession.DeptHospitalId = "001";
    LoginSession.HospitalName = "示范医院";
    LoginSession.DbHostName = "dbhost";
    LoginSession.DbInstanceName = "kavrel";
    // Read from the database itself, so the expected note below follows the data: no note when it
    // is 05.00.120516, otherwise the stored version in brackets.
    const QString dbVersion = testdb::scalar("select DBBB00 from XT_DBMS00 limit 1");
    struct Case { QString systemVersion, marker, systemNote, markerText; };
    // The first case has two trailing blanks that must not count as a difference, so no note
    // appears. The second differs and carries marker Y, giving both note and test warning. The
    // third shows that the marker text does not depend on a version difference.
    const Case cases[] = {
        {BuiltInVersion + "  ", "N", "", ""},
        {"05.00.110101.001", "Y", "〖05.00.110101.001〗", "测试版本，仅供测试！"},
        {BuiltInVersion, "Z", "", "非受控版本，尽快更新！"},
    };
    for (const Case& c : cases) {
        LoginSession.SystemVersion = c.systemVersion;
        LoginIniSettings.TestVersion = c.marker;
        TfrmAbout about;
        about.show();
        QApplication::processEvents();
        auto label = [&](const char* name) { return about.findChild<QLabel*>(name)->text(); };
        // The version is written out here rather than taken from BuiltInVersion, so this
        // expectation has to be changed together with the release number.
        EXPECT_EQ(label("lbProgramVersion"), "【05.00.120516.003】");
        EXPECT_EQ(label("lbSystemVersionNote"), c.systemNote);
        EXPECT_EQ(label("lbBuildMarker"), c.markerText);
        EXPECT_EQ(label("lbDatabaseVersion"), "【05.00.120516】");
        EXPECT_EQ(label("lbDatabaseVersionNote"), dbVersion == "05.00.120516" ? QString() : "〖" + dbVersion + "〗");
        EXPECT_EQ(label("lbHospitalNo"), "001");
        EXPECT_EQ(label("lbServerName"), "dbhost");
        EXPECT_EQ(label("lbSystemName"), "Kavrel");
        // Keeps a picture of the case that shows both the note and the marker. Whether saving
        // worked is not checked.
        if (c.marker == "Y") about.grab().save("/tmp/kavrel-about.png");
        about.close();
    }
}

// The about box shows the build's own version and compile time, and on the demo hospital, which
// runs this release, neither a version note nor the build marker.
TEST_F(ServiceWindows, AboutShowsTheBuildsVersionAndCompileTime) {
    const QString demoRelease = testdb::scalar("select XTBB00 from XT_YYXT00 where XTDM00 = '4'");
    EXPECT_EQ(demoRelease, BuiltInVersion) << "the demo rows name the project's version (CMakeLists.txt)";
    LoginSession.SystemVersion = demoRelease;
    LoginIniSettings.TestVersion = "N";
    TfrmAbout about;
    about.show();
    QApplication::processEvents();
    auto label = [&](const char* name) { return about.findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(label("lbProgramVersion"), "【" + BuiltInVersion + "】");
    EXPECT_EQ(label("lbSystemVersionNote"), "");
    EXPECT_EQ(label("lbBuildMarker"), "");
    // Built after the file that holds it was written and before this program was linked.
    const QDateTime built = QDateTime::fromString(label("lbBuildTime"), "yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(built.isValid()) << label("lbBuildTime").toStdString();
    QDateTime written = QFileInfo(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/src/shell/buildinfo.cpp").lastModified();
    ASSERT_TRUE(written.isValid()) << "KAVREL_SOURCE_DIR names the sources";
    // The label holds whole seconds while the file time may carry milliseconds. Without this cut,
    // a file written at 10:00:05.700 and compiled within the same second, shown as 10:00:05, would
    // seem newer than its build.
    written.setTime(QTime(written.time().hour(), written.time().minute(), written.time().second()));
    EXPECT_GE(built, written) << built.toString().toStdString() << " < " << written.toString().toStdString();
    EXPECT_LE(built, QFileInfo(QCoreApplication::applicationFilePath()).lastModified());
    EXPECT_FALSE(about.windowIcon().isNull());
    // Copies of a QIcon share one cache key, so equal keys mean the window uses the application's
    // icon itself and not a lookalike.
    EXPECT_EQ(about.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey()) << "the program's icon";
}

// The flag picks the target: false is the query database, true the production one. A query server
// of "N" counts as not defined, and a production server equal to the current one leaves nothing to
// switch. Both calls must stop before the settings file is written.
TEST_F(ServiceWindows, SwitchOnlyWarnsWithoutATargetOrOnTheCurrentDatabase) {
    dir.write("Login.INI", "[MAIN]\r\nSERVERNAME=host/kavrel\r\n");
    LoginIniSettings.ServerName = "host/kavrel";
    LoginIniSettings.ProductionServerName = "host/kavrel";
    LoginIniSettings.QueryServerName = "N";
    EXPECT_FALSE(SwitchDatabase(false, nullptr));
    EXPECT_FALSE(SwitchDatabase(true, nullptr));
    EXPECT_EQ(texts(), QStringList({"您没有定义查询库，无法切换!", "您当前使用的已经是正式库，无需切换!"}));
    EXPECT_EQ(loginIni(), "[MAIN]\r\nSERVERNAME=host/kavrel\r\n");
    EXPECT_FALSE(TerminationRequested());
}

TEST_F(ServiceWindows, ReadOnlySettingsFileKeepsTheProgramRunning) {
    dir.write("Login.INI", "[MAIN]\r\nSERVERNAME=host/kavrel\r\n");
    // The write permission is taken away so that saving the new server fails. This needs an
    // ordinary user, since root is not held back by permission bits.
    QFile::setPermissions(dir.file("Login.INI"), QFile::ReadOwner | QFile::ReadUser);
    LoginIniSettings.ServerName = "host/kavrel";
    LoginIniSettings.QueryServerName = "host/kavrel_cx";
    EXPECT_FALSE(SwitchDatabase(false, nullptr));
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].kind, "detail");
    EXPECT_EQ(DialogHook::shown()[0].title, "错误");
    // A failed save must end the switch: the program keeps running on the old server, and the file
    // checked below still names it.
    EXPECT_FALSE(TerminationRequested());
    QFile::setPermissions(dir.file("Login.INI"), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(loginIni(), "[MAIN]\r\nSERVERNAME=host/kavrel\r\n");
}

TEST_F(ServiceWindows, SwitchWritesTheServerAndStartsTheProgramAnewWithoutTheGuard) {
    // The GBK comment, the user name and the second section are there to prove that the switch
    // replaces the SERVERNAME value and keeps the other bytes, order and line ends included.
    dir.write("Login.INI", gbk::encode("[MAIN]\r\n; 服务器\r\nSERVERNAME=host/kavrel\r\nUSERNAME=kavrel\r\n[OTHER]\r\nX=1\r\n"));
    // The stand-in program notes where it was started and what the settings file then says.
    dir.write("standin.sh", "#!/bin/sh\npwd > started.txt\ngrep SERVERNAME Login.INI >> started.txt\n");
    QFile::setPermissions(dir.file("standin.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetRestartProgram(dir.file("standin.sh"));
    // Takes the place of the guard a running program holds. The switch has to release it before
    // the new instance starts, or that instance would find the name taken.
    StartupMutex guard("KavrelSwitchTest");
    ASSERT_FALSE(guard.alreadyExisted());
    ASSERT_EQ(StartupMutex::held(), &guard);
    LoginIniSettings.ServerName = "host/kavrel";
    LoginIniSettings.QueryServerName = "host/kavrel_cx";

    TFrmZSKYCXKQH window;
    window.show();
    QTest::mouseClick(window.BitBtn2, Qt::LeftButton);

    EXPECT_TRUE(TerminationRequested());
    EXPECT_EQ(StartupMutex::held(), nullptr);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(loginIni(), gbk::encode("[MAIN]\r\n; 服务器\r\nSERVERNAME=host/kavrel_cx\r\nUSERNAME=kavrel\r\n[OTHER]\r\nX=1\r\n"));
    // The new instance writes down how it started; read once it has written all of it.
    const QByteArray expected = (dir.path() + "\nSERVERNAME=host/kavrel_cx\r\n").toUtf8();
    QByteArray written;
    QElapsedTimer waited;
    waited.start();
    // The script runs as its own process and writes in two steps, so the file may exist with just
    // its first line. The loop therefore waits for the full content, up to 30 seconds in 20 ms
    // pauses. The expected text ends in CR LF because grep passes on the CR from the settings line
    // and adds its own newline.
    do {
        QFile started(dir.file("started.txt"));
        written = started.open(QIODevice::ReadOnly) ? started.readAll() : QByteArray();
        if (written == expected) break;
        QThread::msleep(20);
    } while (waited.elapsed() < 30000);
    ASSERT_TRUE(QFile::exists(dir.file("started.txt")));
    EXPECT_EQ(written, expected);
    // The first guard object is still in scope here, so a free name proves that the switch
    // released it and not its destructor.
    StartupMutex second("KavrelSwitchTest");
    EXPECT_FALSE(second.alreadyExisted()) << "the guard is free for the new instance";
}

TEST_F(ServiceWindows, MissingProgramShowsItsWarning) {
    dir.write("Login.INI", "[MAIN]\r\nSERVERNAME=a/b\r\n");
    SetRestartProgram(dir.file("nothere"));
    // Current and production server differ, so the switch gets past the "already there" warning
    // and on to the program that is to be started.
    LoginIniSettings.ServerName = "a/b";
    LoginIniSettings.ProductionServerName = "a/c";
    EXPECT_FALSE(SwitchDatabase(true, nullptr));
    EXPECT_EQ(texts(), QStringList({"缺少" + dir.file("nothere") + "文件,请拷贝该文件到应用程序目录下！"}));
}

// The SQL tool through its window; the result window is handed to a driver that reads it.
class SqlTool : public ServiceWindows {
protected:
    // "result" when the result window came up, else empty (a box was shown).
    QString run(const QString& sql, QString* caption = nullptr, int* rows = nullptr) {
        // Types the statement into a real tool window and clicks the query button. The driver is
        // queued before the click because the result window opens while the click is being
        // handled, and it closes that window so the click can return. It captures locals by
        // reference, so it must not be called after this method has returned.
        TfrmMZSF_SqlInput tool;
        tool.Memo1->setPlainText(sql);
        bool shown = false;
        DialogHook::pushDriver([&](QWidget* w) {
            auto* r = qobject_cast<TfrmMZSF_QueryResult*>(w);
            // Another kind of window leaves the flag unset, so the caller gets an empty string.
            if (!r) return;
            shown = true;
            if (caption) *caption = r->windowTitle();
            if (rows) *rows = r->DBGrid1->model()->rowCount();
            r->accept();
        });
        QTest::mouseClick(tool.btnQuery, Qt::LeftButton);
        EXPECT_FALSE(dm().DBHis.inTransaction()) << "the run leaves no unit open: " << sql.toStdString();
        return shown ? QStringLiteral("result") : QString();
    }
    // Gives an empty string when no box was shown, so a comparison fails cleanly instead of
    // reading the last entry of an empty list.
    QString lastBox() { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }
};

TEST_F(SqlTool, SelectShowsItsRowsOnce) {
    QString caption;
    int rows = 0;
    EXPECT_EQ(run("select YGBH00, ZWXM00 from BM_YGBM00 where YGBH00 in (0, 9) order by 1", &caption, &rows), "result");
    EXPECT_EQ(caption, "查询结果 -- 记录数:2");
    EXPECT_EQ(rows, 2);
    // A statement with a side effect shows whether it ran once: the sequence moves by one.
    testdb::exec("create sequence if not exists kvtest_sqltool_seq; select nextval('kvtest_sqltool_seq')");
    // A sequence does not go back on rollback, so a second execution could not hide. The nextval
    // in the setup matters too: a fresh sequence already reports last_value 1, and its first
    // nextval leaves it at 1, which would look as if nothing had run.
    const qint64 before = testdb::scalar("select last_value from kvtest_sqltool_seq").toLongLong();
    EXPECT_EQ(run("select nextval('kvtest_sqltool_seq') as n", &caption), "result");
    EXPECT_EQ(testdb::scalar("select last_value from kvtest_sqltool_seq").toLongLong(), before + 1);
}

TEST_F(SqlTool, RefusedTextsChangeNothing) {
    testdb::exec("create table if not exists kvtest_sqltool (v int); delete from kvtest_sqltool; insert into kvtest_sqltool values (1)");
    struct Case { QString sql, box; };
    // An empty box text means that a result window is expected. Where the text ends after the
    // heading, the rest of the message is left open, which is why the boxes are compared by their
    // beginning.
    const Case cases[] = {
        {"   \n ", "请先输入SQL语句!"},
        {"update kvtest_sqltool set v = 2", "SQL 执行错误!\n\n该语句没有返回结果集，已撤销，数据没有改变。"},
        {"update kvtest_sqltool set v = 3 returning v", ""},  // a result set: shown, then rolled back
        {"select 1; delete from kvtest_sqltool", "SQL 执行错误!\n\n"},
        {"COMMIT", "SQL 执行错误!\n\n辅助工具不执行事务控制语句：COMMIT"},
        {"select * from no_such_table", "SQL 执行错误!\n\n"},
    };
    for (const Case& c : cases) {
        // Drops the boxes of the previous case, so lastBox cannot report an old message for this
        // statement.
        DialogHook::clear();
        DialogHook::activate();
        const QString r = run(c.sql);
        if (c.box.isEmpty())
            EXPECT_EQ(r, "result") << c.sql.toStdString();
        else
            EXPECT_TRUE(lastBox().startsWith(c.box)) << c.sql.toStdString() << " -> " << lastBox().toStdString();
        // The aggregate reads "1" just when the single original row is left: an update would give
        // 2 or 3, a delete would give null.
        EXPECT_EQ(testdb::scalar("select string_agg(v::text, ',') from kvtest_sqltool"), "1") << c.sql.toStdString();
    }
}

// The right is checked when the statement is run: the window can be built and clicked without it,
// and the refusal comes as an error box.
TEST_F(SqlTool, OnlyAnOperatorHoldingTheModuleRunsIt) {
    LoginSession.OperatorId = 1;  // the demo cashier
    EXPECT_FALSE(OperatorHoldsSqlTool());
    run("select 1");
    EXPECT_EQ(lastBox(), "SQL 执行错误!\n\n您没有使用辅助工具的权限!");
    LoginSession.OperatorId = 0;
    EXPECT_TRUE(OperatorHoldsSqlTool());
}

TEST_F(SqlTool, ALargeResultArrivesWhole) {
    const TSqlToolRun r = RunSqlToolText("select g, md5(g::text) from generate_series(1, 100000) g");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.result.rows.size(), 100000);
    // The series counts upward, so the last row holding 100000 shows that the end arrived as well
    // as the row count.
    EXPECT_EQ(r.result.rows.last().value(0).toInt(), 100000);
}

TEST_F(SqlTool, ResultPrintsThroughTheGridPrint) {
    TfrmMZSF_QueryResult result;
    result.ShowResult(RunSqlToolText("select YGBH00, ZWXM00 from BM_YGBM00 where YGBH00 = 9").result);
    QString title;
    // Starts at -1 so that the final check fails if the print window never came up. The driver
    // leaves by reject once it has read the layout.
    int dataRows = -1;
    DialogHook::pushDriver([&](QWidget* w) {
        auto* p = qobject_cast<TfrmPrintGrid*>(w);
        if (!p) return;
        title = p->Input.Title;
        EXPECT_TRUE(p->Input.Note1.startsWith("审核人:_________    制表人: 超级用户   制表时间:"));
        dataRows = p->Info.FirstDataRow;
        p->reject();
    });
    result.Print();
    EXPECT_EQ(title, "查询结果打印");
    EXPECT_GT(dataRows, 0);
}

TEST_F(SqlTool, HandInCheckWithoutANumberAsksForOne) {
    TfrmMZSF_SqlInput tool;
    EXPECT_TRUE(tool.btnCheckHandIn->isEnabled());
    // The empty answer is queued first because CheckHandIn asks for the number while it runs.
    DialogHook::pushAnswer(QString());
    tool.CheckHandIn();
    EXPECT_EQ(lastBox(), "您未输入缴款单号,系统无法进行缴款校验!");
}

TEST_F(SqlTool, ReportControlIsRegisteredThroughItsLibrary) {
    TfrmMZSF_SqlInput tool;
    tool.RegisterReportControl();
    EXPECT_EQ(lastBox(), "在路径" + ProgramFolder() + ",\n\r未找到要注册文件TTF16.ocx!");
    dir.write("TTF16.ocx", "MZ");
    tool.RegisterReportControl();
    EXPECT_EQ(lastBox(), "操作失败,请稍候再试!") << "a file that is no library";
    // The control's library under the control's name: registered when its entry answers 0 or more.
    const QString control = QString(KAVREL_BIN_DIR) + "/libTTF16.so";
    struct Case {
        const char* file;
        const char* answer;  // the entry's answer, null: unset
        const char* caption;
        const char* box;
    };
    // The answer is handed to the library through an environment variable. Unset and 1 both count
    // as success, a negative answer as failure, so success is not limited to zero.
    const Case cases[] = {
        {"TTF16.ocx", nullptr, "恭喜", "恭喜,注册成功!"},
        {"TTF16.ocx", "1", "恭喜", "恭喜,注册成功!"},
        {"TTF16.ocx", "-2147467259", "操作失败", "操作失败,请稍候再试!"},
    };
    for (const Case& c : cases) {
        // QFile::copy does not overwrite, so the file from the previous step has to go first.
        QFile::remove(dir.file(c.file));
        ASSERT_TRUE(QFile::copy(control, dir.file(c.file)));
        if (c.answer)
            qputenv("KAVREL_TTF16_REGISTER_RESULT", c.answer);
        else
            qunsetenv("KAVREL_TTF16_REGISTER_RESULT");
        tool.RegisterReportControl();
        ASSERT_FALSE(DialogHook::shown().isEmpty());
        EXPECT_EQ(DialogHook::shown().last().title, c.caption) << (c.answer ? c.answer : "unset");
        EXPECT_EQ(lastBox(), c.box) << (c.answer ? c.answer : "unset");
    }
    // The last case left a failing answer behind, which would make the ttf16.Dll registration
    // below fail.
    qunsetenv("KAVREL_TTF16_REGISTER_RESULT");
    // A library without the entry point is not registered; the extension counts in any letter case.
    QFile::remove(dir.file("TTF16.ocx"));
    // This is a loadable library, unlike the two-byte file above, so the failure comes from the
    // lack of the entry point.
    ASSERT_TRUE(QFile::copy(QString(KAVREL_BIN_DIR) + "/libEraseTempFile.so", dir.file("TTF16.ocx")));
    tool.RegisterReportControl();
    EXPECT_EQ(lastBox(), "操作失败,请稍候再试!") << "no DllRegisterServer";
    ASSERT_TRUE(QFile::copy(control, dir.file("ttf16.Dll")));
    EXPECT_TRUE(TfrmMZSF_SqlInput::RegisterControl(dir.file("ttf16.Dll")));
    // A .txt name is turned down with a different message from the one for a library that fails to
    // register.
    dir.write("TTF16.txt", "x");
    EXPECT_FALSE(TfrmMZSF_SqlInput::RegisterControl(dir.file("TTF16.txt")));
    EXPECT_EQ(lastBox(), "系统注册不成功!");
}

}  // namespace
}  // namespace test_servicewindows
