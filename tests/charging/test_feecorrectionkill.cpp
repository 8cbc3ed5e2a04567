// The fee correction killed after each exchange: a desk in a child process opens 孙更正's visit in
// the correction window and corrects a row on each of its three pages, and ends itself with SIGKILL
// once the server has answered its k-th exchange. After each kill a fresh session finds every
// correction whole (its record, its reversing document and lines, its source rows marked) or absent,
// the account owing its fees less what was corrected, its balance its opening plus its movements,
// and the dead desk's sessions and locks gone.
#include "charging/approvalprompt.h"
#include "charging/feecorrectionwindow.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <csignal>

namespace test_feecorrectionkill {

// The child opens its main connection under this application name, which is what waitForDeskGone
// counts in pg_stat_activity. The checking and admin connections take adminParams' default name,
// so they do not keep that count above 0.
const char* const kDeskName = "kavrel-correction-desk";

// The demo's rows of 孙更正 as they were before any correction.
const char* const kReset =
    "delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_FYGZJL where BRID00 = 9491);"
    "delete from SF_BRFY00 where DJH000 in (select DJH000 from SF_FYGZJL where BRID00 = 9491) or (BRID00 = 9491 and CXDJH0 <> 0);"
    "delete from SF_FYGZJL where BRID00 = 9491;"
    "update SF_FYMX00 set CXBZ00 = 'Z' where DJH000 = 9491001;"
    "update YF_MZCF00 set DJH000 = 0 where CFLSH0 in (9491102, 9491103);"
    "update YJ_YW0000 set SFDJH0 = 0 where YJDJH0 = 9491302;"
    "update SF_BRFY00 set JZDH00 = 0 where DJH000 = 9491001;";

// Empty until killDatabase has created the database, and set after CREATE DATABASE has succeeded,
// so a failed creation is tried again by the next call.
QString g_killDb;

DbParams adminParams(const QString& database, const QString& app = QStringLiteral("kavrel-correction-check")) {
    return testdb::clusterParams(database, app);
}

// The process id in the name keeps test programs running side by side apart; a database left under
// the same name is dropped before the copy is made.
QString killDatabase() {
    if (!g_killDb.isEmpty()) return g_killDb;
    const QString name = QStringLiteral("t_corrkill_%1").arg(QCoreApplication::applicationPid());
    const QString tpl = qEnvironmentVariable("KAVREL_TEST_TEMPLATE", QStringLiteral("kavrel_tpl"));
    // PostgreSQL refuses CREATE DATABASE and DROP DATABASE inside a transaction block, hence
    // AutoCommit. The session sits in the postgres database because one cannot drop the database
    // it is connected to.
    DbConnection admin(QStringLiteral("corr-kill-admin"), DbConnection::Mode::AutoCommit);
    admin.open(adminParams(QStringLiteral("postgres")));
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name), {}, false);
    admin.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(name, tpl), {}, false);
    admin.close();
    g_killDb = name;
    return name;
}

// FORCE ends sessions still attached, which would otherwise make the drop fail. An exception stays
// in here, so a drop that fails does not fail the suite.
void dropKillDatabase() {
    if (g_killDb.isEmpty()) return;
    try {
        DbConnection admin(QStringLiteral("corr-kill-admin"), DbConnection::Mode::AutoCommit);
        admin.open(adminParams(QStringLiteral("postgres")));
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(g_killDb), {}, false);
    } catch (...) {
    }
    g_killDb.clear();
}

// Runs in the child only: the three corrections, ended by SIGKILL once the server has answered the
// desk's exchange KAVREL_KILL_AT (0: the whole round). Each exchange is journaled.
TEST(FeeCorrectionKillDesk, Child) {
    const QString db = qEnvironmentVariable("KAVREL_CORR_KILL_DB");
    // In an ordinary run of the test program the variable is unset and the test skips; runChild
    // sets it in the child's environment.
    if (db.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    const int killAt = qEnvironmentVariableIntValue("KAVREL_KILL_AT");
    QFile journal(qEnvironmentVariable("KAVREL_KILL_JOURNAL"));
    // Unbuffered, because SIGKILL leaves no chance to flush: what was written before the kill must
    // already be with the system when the parent reads the journal.
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    TfrmDB dbm;
    dbm.ConnectMain(adminParams(db, QString::fromLatin1(kDeskName)));
    Tparameter cache;
    cache.append({QStringLiteral("SF_SHRXKHWH"), QStringLiteral("-1")});
    LoginSession.ParamCache = &cache;
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.DeptId = 1001;
    DialogHook::activate();
    DialogHook::clear();
    int trips = 0;
    // Installed after ConnectMain, so the count starts with what the window does and not with the
    // connecting before it.
    DbConnection::SetRoundTripObserver([&](const DbConnection& c, int) {
        ++trips;
        journal.write(QStringLiteral("%1 %2\n").arg(trips).arg(c.connectionName()).toUtf8());
        // The journal line goes first, so a desk killed at exchange 7 leaves seven lines. SIGKILL
        // cannot be caught: no destructor, rollback or disconnect runs here. A killAt of 0 matches
        // nothing, as trips is already 1 at the first comparison.
        if (trips == killAt) std::raise(SIGKILL);
    });
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_FYXX00_TuiFei");
    r.args = {{"PatientId", "9491"}, {"InsuranceRegNo", "0"}, {"edICKH01", "1000007000491"}, {"edMZH000", "000000009491"},
              {"edBRXM00", "孙更正"}, {"edXB0000", "女"}, {"LoadPatient", "9491"}};
    // A QPointer turns null if the window deletes itself, which makes the delete at the end
    // harmless.
    QPointer<QWidget> w = CreateRegisteredWindow(r);
    auto* f = qobject_cast<TfrmMZSF_FYXX00_TuiFei*>(w.data());
    ASSERT_NE(f, nullptr);
    f->show();
    QApplication::processEvents();
    for (int page = 0; page < 3; ++page) {
        f->PageControl1->setCurrentIndex(page);
        ASSERT_TRUE(f->btnOK->isEnabled()) << page;
        // Queued before the click, since the approval dialog opens while the click is being
        // handled.
        DialogHook::pushDriver([](QWidget* d) {
            if (auto* p = qobject_cast<TfrmZYSF_YJJTK0_TKSH00_REG000*>(d)) QTest::mouseClick(p->BtnConfirm, Qt::LeftButton);
        });
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
        journal.write(QStringLiteral("shown %1\n").arg(DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text).toUtf8());
    }
    // The observer holds references to trips and journal, so it must go before they leave scope.
    // Deleting the window afterwards adds nothing to the count.
    DbConnection::SetRoundTripObserver({});
    journal.write("done\n");
    delete w.data();
}

class FeeCorrectionKill : public ::testing::Test {
protected:
    static void TearDownTestSuite() { dropKillDatabase(); }
    void SetUp() override {
        // Must come before the open below, which reads the g_killDb set here.
        killDatabase();
        check_.open(adminParams(g_killDb));
        exec(QString::fromLatin1(kReset));
    }
    void TearDown() override { check_.close(); }
    void exec(const QString& sql) { check_.execute(sql, {}, false); }
    QString scalar(const QString& sql) {
        const DbResult r = check_.execute(sql, {}, true);
        return r.rows.isEmpty() || r.rows.first().isEmpty() ? QString() : r.rows.first().first().toString();
    }

    // What the parent learns of a desk: killed from the way the process ended, done, trips and
    // shown from the journal, output for the failure messages.
    struct Run {
        bool killed = false, done = false;
        int trips = 0;
        QStringList shown;
        QString output;
    };
    // Starts this same executable with a filter for the child test alone. The journal is named
    // after the parent's process id and handed over through the environment.
    Run runChild(int killAt) {
        Run run;
        const QString journal = QDir(QDir::tempPath()).filePath(QStringLiteral("kavrel-corrkill-%1.txt").arg(QCoreApplication::applicationPid()));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KAVREL_CORR_KILL_DB", g_killDb);
        env.insert("KAVREL_KILL_AT", QString::number(killAt));
        env.insert("KAVREL_KILL_JOURNAL", journal);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FeeCorrectionKillDesk.Child"});
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished(5000);
        }
        // On Unix QProcess reports CrashExit for a process ended by a signal. A failed assertion
        // in the child ends it with a normal exit, so it is not taken for the kill.
        run.killed = child.exitStatus() == QProcess::CrashExit;
        run.output = QString::fromUtf8(child.readAll());
        QFile f(journal);
        if (f.open(QIODevice::ReadOnly)) {
            for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
                if (line == u"done") run.done = true;
                else if (line.startsWith(u"shown ")) run.shown << line.mid(6);
                else ++run.trips;
            }
        }
        QFile::remove(journal);
        return run;
    }
    // The dead desk's sessions end once the server sees their sockets closed: a bounded wait.
    void waitForDeskGone() {
        // The server may still be ending the desk's session after the process is gone, and its
        // locks last until then; the nowait checks and the next reset rely on this wait. A timeout
        // returns from this helper alone, and the HasFailure check in the loop then stops the
        // test.
        QElapsedTimer t;
        t.start();
        while (scalar(QStringLiteral("select count(*) from pg_stat_activity where application_name = '%1'").arg(kDeskName)) != u"0") {
            ASSERT_LT(t.elapsed(), 20000) << "the killed desk's sessions stay";
            QThread::msleep(20);
        }
    }
    // Every correction whole or absent; the account's figures follow from them.
    void expectWholeOrAbsent(int at) {
        SCOPED_TRACE(at);
        const QString rx = scalar("select count(*) from SF_FYGZJL where GZLX00 = '0'");
        // One prescription correction covers two prescriptions: a record demands both marked, no
        // record demands none. A pair marked by half counts 1 and fails either way.
        EXPECT_EQ(scalar("select count(*) from YF_MZCF00 where CFLSH0 in (9491102, 9491103) and DJH000 <> 0"), rx == u"1" ? "2" : "0");
        const QString order = scalar("select count(*) from SF_FYGZJL where GZLX00 = '1'");
        EXPECT_EQ(scalar("select count(*) from YJ_YW0000 where YJDJH0 = 9491302 and SFDJH0 <> 0"), order);
        const QString line = scalar("select count(*) from SF_FYGZJL where GZLX00 = '2'");
        EXPECT_EQ(scalar("select count(*) from SF_FYMX00 where MXID00 = 9491504 and CXBZ00 = 'B'"), line);
        // Bounds the counts themselves: two prescription records with nothing marked would pass
        // the comparison above, which expects 0 for whatever is not 1.
        for (const QString& n : {rx, order, line}) EXPECT_TRUE(n == u"0" || n == u"1") << n.toStdString();
        // each record has its reversing document, whose total its lines make
        EXPECT_EQ(scalar("select count(*) from SF_BRFY00 where BRID00 = 9491 and CXDJH0 <> 0"),
                  scalar("select count(*) from SF_FYGZJL where BRID00 = 9491"));
        // A record is counted here when its total equals its document's and that of the document's
        // lines. A document without lines has a null sum, drops out of the count and so fails the
        // comparison.
        EXPECT_EQ(scalar("select count(*) from SF_FYGZJL g join SF_BRFY00 f on f.DJH000 = g.DJH000"
                         " where g.BRID00 = 9491 and f.HJJE00 = g.HJJE00 and f.HJJE00 = (select sum(HJJE00) from SF_FYMX00 m where m.DJH000 = f.DJH000)"),
                  scalar("select count(*) from SF_FYGZJL where BRID00 = 9491"));
        // 91.60 is owed before any correction. The records' totals are added, so a correction
        // lowers the debt through a negative total; with no record, coalesce leaves 91.60.
        EXPECT_EQ(scalar("select (kv_sf_account_owed(9491, 1) = 91.60 + coalesce((select sum(HJJE00) from SF_FYGZJL where BRID00 = 9491), 0))::text"),
                  "true");
        EXPECT_EQ(scalar("select (ZYE000 = 500 + coalesce((select sum(JFJE00) from SF_BRJFB0 b where b.BRID00 = 9491 and b.JFLBID = 1), 0))::text"
                         " from SF_BRZHXX where BRID00 = 9491 and JFLBID = 1"),
                  "true");
        // the account and the document are free for the next desk
        EXPECT_NO_THROW(check_.execute(QStringLiteral("select 1 from SF_BRZHXX where BRID00 = 9491 and JFLBID = 1 for update nowait")));
        // With nowait PostgreSQL raises an error at once when another session holds the row,
        // instead of waiting. Under AutoCommit the lock taken here ends with the statement.
        EXPECT_NO_THROW(check_.execute(QStringLiteral("select 1 from SF_BRFY00 where DJH000 = 9491001 for update nowait")));
    }

    DbConnection check_{QStringLiteral("corr-kill-check"), DbConnection::Mode::AutoCommit};
};

TEST_F(FeeCorrectionKill, EachCorrectionIsWholeOrAbsentWhereverTheDeskDies) {
    const Run whole = runChild(0);
    ASSERT_TRUE(whole.done) << whole.output.toStdString();
    ASSERT_EQ(whole.shown, (QStringList{"处方项目更正处理成功!", "非处方项目更正处理成功!", "未结算的费用更正处理成功!"}));
    // Guards the loop below: had the observer seen next to nothing, too few kill points would be
    // tried.
    ASSERT_GT(whole.trips, 6);
    expectWholeOrAbsent(0);
    EXPECT_EQ(scalar("select count(*) from SF_FYGZJL where BRID00 = 9491"), "3");
    int corrected = 0;
    for (int at = 1; at <= whole.trips; ++at) {
        // Puts the rows back to where the whole round began, so exchange k of this desk stands for
        // exchange k counted there.
        exec(QString::fromLatin1(kReset));
        const Run run = runChild(at);
        // A desk that finished before reaching its exchange exits normally and stops the test
        // here.
        ASSERT_TRUE(run.killed) << at << run.output.toStdString();
        waitForDeskGone();
        expectWholeOrAbsent(at);
        corrected = std::max(corrected, scalar("select count(*) from SF_FYGZJL where BRID00 = 9491").toInt());
        if (HasFailure()) break;
    }
    EXPECT_EQ(corrected, 3);  // the kills after the last commit keep all three
}

}  // namespace test_feecorrectionkill
