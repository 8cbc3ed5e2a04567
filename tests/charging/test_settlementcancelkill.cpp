// The cancellation killed after each exchange: a desk in a child process cancels 杨二's account
// settlement (94721) or 钟三's insured one (94731, reversed at yysfjk-sim) and ends itself with
// SIGKILL once the server has answered its k-th exchange, or, for the insured one, as soon as its
// reversal request lies in the folder. After each kill a fresh look finds the cancellation whole or
// absent and the money invariants hold; what is absent the next desk's cancellation completes, and
// the scheme has reversed the document once, whatever the kill left (a kept reply is used, a
// reply lying in the folder is taken, nothing is sent twice).
#include "../insurance/insurancefixture.h"
#include "charging/settlementcancel.h"
#include "killdb.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <iostream>

namespace test_settlementcancelkill {

using namespace insurance_fixture;

// Filled by killDatabase() on first use and shared by the tests of the suite, which drops it at
// the end. The child process runs only the Child test, so there it stays empty and the name comes
// from KAVREL_CXKILL_DB.
QString g_killDb;

DbParams adminParams(const QString& database) { return testdb::clusterParams(database, QStringLiteral("kavrel-cancel-kill")); }

// The two settlements as the demo makes them, nothing cancelled.
const char* const kReset =
    "delete from SF_YBCXDJ;"
    "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 in (9472, 9473) and PJH000 not in (94721, 94731));"
    "delete from SF_PJSYQK where BRID00 in (9472, 9473) and PJH000 not in (94721, 94731);"
    "update SF_PJSYQK set PJZT00 = '0', ZFYY00 = null where PJH000 in (94721, 94731);"
    "delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where CXJZDH in (94721, 94731));"
    "delete from SF_BRJFB0 where BRID00 in (9472, 9473) and JZDH00 not in (0, 94721, 94731);"
    "delete from SF_JZB000 where CXJZDH in (94721, 94731);"
    "update SF_BRFY00 set JZDH00 = 94721, CZRQ00 = to_char(current_date, 'YYYYMMDD'),"
    " JSQRQ0 = case when DJH000 = 9472002 then '19990101' end where BRID00 = 9472;"
    "update SF_BRFY00 set JZDH00 = 94731 where BRID00 = 9473;"
    "update SF_BRZHXX set ZYE000 = 60, XJYE00 = 60 where BRID00 = 9472 and JFLBID = 1;";

QString killDatabase() {
    if (g_killDb.isEmpty()) g_killDb = killdb::Create(QStringLiteral("t_cxkill"), QStringLiteral("kavrel-cancel-kill"), nullptr, false);
    return g_killDb;
}

// Runs in the child only: the cancellation of KAVREL_CXKILL_JZDH on the kill database, ended by
// SIGKILL once the server has answered exchange KAVREL_CXKILL_AT (0: never; -1: once the reversal
// request or its reply lies in the folder). Each exchange is journaled.
TEST(SettlementCancelKill, Child) {
    // In an ordinary run of the binary the variable is unset, toLongLong() gives 0 and the test
    // skips itself; only runChild() sets it.
    const qint64 settlement = qEnvironmentVariable("KAVREL_CXKILL_JZDH").toLongLong();
    if (settlement == 0) GTEST_SKIP() << "runs as the killed desk only";
    const int killAt = qEnvironmentVariableIntValue("KAVREL_CXKILL_AT");
    QFile journal(qEnvironmentVariable("KAVREL_CXKILL_JOURNAL"));
    // Unbuffered, because SIGKILL runs no destructor and flushes nothing: a line must have reached
    // the file before the process ends, or the parent would miss the last exchange.
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    DbParams p = adminParams(qEnvironmentVariable("KAVREL_CXKILL_DB"));
    p.applicationName = QStringLiteral("kavrel-cancel-desk");
    TfrmDB db;
    db.ConnectMain(p);
    const QString folder = qEnvironmentVariable("KAVREL_CXKILL_FOLDER");
    const KeptExchangeSettings kept;
    UseExchangeFolder(folder);
    Tparameter cache;
    // LoginSession keeps a pointer to this local list, so it has to stay alive while the
    // cancellation runs.
    cache.append({"SF_SFXMYBJK", "Y"});
    LoginSession.ParamCache = &cache;
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.MachineName = QStringLiteral("desk-cancel-kill");
    // Written before the observer is set, so that even a desk killed at exchange 1 leaves the
    // parent the two backend pids it must wait for.
    journal.write(QStringLiteral("pids %1 %2\n").arg(db.DBHis.backendPid()).arg(db.DBShort.backendPid()).toUtf8());
    int trips = 0;
    // Counting starts after the connection is made and covers both connections in one sequence.
    // The line is written before the kill, so a desk killed at k leaves exactly k such lines. The
    // count starts at 1, so a killAt of 0 or -1 never matches here.
    DbConnection::SetRoundTripObserver([&](const DbConnection& c, int) {
        ++trips;
        journal.write(QStringLiteral("%1 %2\n").arg(trips).arg(c.connectionName()).toUtf8());
        if (trips == killAt) std::raise(SIGKILL);
    });
    QTimer guard;
    // A QTimer fires only while events are processed, so the kill at -1 depends on the
    // cancellation running an event loop while it waits for the scheme.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (killAt >= 0) return;
        // The reply counts as well as the request, since the scheme may have answered between two
        // ticks of 5 ms.
        if (!QDir(folder).entryList({"request.txt", "reply.txt"}, QDir::Files).isEmpty()) {
            journal.write("request out\n");
            std::raise(SIGKILL);
        }
    });
    guard.start(5);
    TCancelSearch s;
    s.SettlementNo = QString::number(settlement);
    s.From = s.To = QDate::currentDate();
    // The search already runs under the observer, so the first kill points fall before the
    // cancellation itself has begun.
    const QList<TCancelInvoiceRow> rows = ListCancellableInvoices(s);
    db.DBHis.commit();
    // Nothing left to cancel is a good end for the next desk: the parent reads both words, and the
    // outcome keeps its default of -1.
    if (rows.isEmpty()) {
        journal.write("gone\ndone\n");  // cancelled before the kill
        kept.Restore();
        return;
    }
    // Queued before the call, because the question comes up inside CancelSettlement and nobody is
    // there to answer it.
    DialogHook::pushAnswer(true);  // a printed invoice is back from the patient
    TCancelRequest r;
    r.Row = rows.first();
    const TCancelResult res = CancelSettlement(r, LoadCancelParameters());
    guard.stop();
    DbConnection::SetRoundTripObserver({});
    journal.write(QStringLiteral("result %1 %2\n").arg(int(res.Outcome)).arg(res.ReversalSent ? 1 : 0).toUtf8());
    // Line breaks in a message become spaces: the parent reads the journal by lines and would
    // count a stray remainder as an exchange.
    for (const DialogHook::Shown& x : DialogHook::shown())
        journal.write(QString(QStringLiteral("shown ") + x.title + u'|' + x.text + u'|' + x.detail).replace(u'\n', u' ').toUtf8() + "\n");
    kept.Restore();
    journal.write("done\n");
}

// What the parent learns of one desk from its exit status and journal. An outcome of -1 means that
// no result line was written, as after a kill or when there was nothing to cancel.
struct ChildRun {
    bool killed = false, done = false, gone = false, requestOut = false;
    int outcome = -1, trips = 0;
    bool sent = false;
    QList<int> pids;
    QString output, shown;
};

class SettlementCancelKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        killDatabase();
        // With AutoCommit each look is a statement of its own, so it sees what the desk has
        // committed by then and keeps no transaction open against the next desk.
        check_ = std::make_unique<DbConnection>(QStringLiteral("cxkill-check"), DbConnection::Mode::AutoCommit);
        check_->open(adminParams(g_killDb));
        folder_ = QDir(tmp_.path()).filePath(QStringLiteral("YBJK"));
        QDir().mkpath(folder_);
        QFile f(QDir(folder_).filePath(QStringLiteral("yysfjk-sim.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written here so that the scenario is in place before the insured test starts its Sim on
        // the folder.
        f.write("[scenario]\nmode=normal\n");
        f.close();
        reset();
    }
    void TearDown() override {
        // Needs check_ still open, so it comes before the connection is released.
        reset();
        check_.reset();
    }
    static void TearDownTestSuite() { killdb::Drop(g_killDb, QStringLiteral("kavrel-cancel-kill")); }

    QString scalar(const QString& sql) {
        DbResult r = check_->execute(sql, {}, true);
        if (r.rows.isEmpty() || r.rows.first().isEmpty()) return QString();
        return DbField(r.rows.first().first(), r.numericColumn.value(0)).AsString();
    }
    void reset() {
        check_->execute(QString::fromUtf8(kReset), {}, false);
        QDir d(folder_);
        // The scenario file is left in place; requests, the reply and the log go, so that no run
        // takes up an exchange of the run before.
        for (const QString& f : d.entryList({"request*.txt", "reply.txt", "yysfjk-sim.log"}, QDir::Files)) d.remove(f);
        QFile l(d.filePath(QStringLiteral("yysfjk-sim-ledger.txt")));
        // The ledger starts again with the one charge and no reversal, which is why each kill
        // point may expect a count of exactly 1.
        if (l.open(QIODevice::WriteOnly | QIODevice::Truncate)) l.write("charge DJDEMO0047 50.00\n");
    }
    int reversalsAtScheme() {
        QFile l(QDir(folder_).filePath(QStringLiteral("yysfjk-sim-ledger.txt")));
        // An unreadable ledger gives -1, which can't pass for "reversed once" or for "not
        // reversed".
        if (!l.open(QIODevice::ReadOnly)) return -1;
        return static_cast<int>(QString::fromUtf8(l.readAll()).split(u'\n').count(QStringLiteral("reverse DJDEMO0047")));
    }

    // Starts this same test binary again, filtered to the Child test, and passes the settlement,
    // kill point, database, journal and folder through the environment. The result is put together
    // from the journal, as a killed process can report nothing else.
    ChildRun runChild(qint64 settlement, int killAt) {
        ChildRun run;
        const QString journal = QDir(tmp_.path()).filePath(QStringLiteral("journal.txt"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KAVREL_CXKILL_JZDH", QString::number(settlement));
        env.insert("KAVREL_CXKILL_AT", QString::number(killAt));
        env.insert("KAVREL_CXKILL_DB", g_killDb);
        env.insert("KAVREL_CXKILL_JOURNAL", journal);
        env.insert("KAVREL_CXKILL_FOLDER", folder_);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SettlementCancelKill.Child"});
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished(5000);
        }
        // QProcess reports an end by a signal as CrashExit; a desk that ran through, even with
        // failed checks, ends as NormalExit.
        run.killed = child.exitStatus() == QProcess::CrashExit;
        run.output = QString::fromUtf8(child.readAll());
        QFile f(journal);
        if (f.open(QIODevice::ReadOnly)) {
            // The first word of a line decides its meaning, and a line with no known word is a
            // counted exchange: "3 name" adds one to trips, "result 0 1" sets outcome 0 and sent.
            // A new kind of journal line needs its own branch here, or it raises the count.
            for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
                const QStringList w = line.split(u' ');
                if (w[0] == u"pids")
                    run.pids = {w.value(1).toInt(), w.value(2).toInt()};
                else if (w[0] == u"done")
                    run.done = true;
                else if (w[0] == u"gone")
                    run.gone = true;
                else if (w[0] == u"request")
                    run.requestOut = true;
                else if (w[0] == u"result") {
                    run.outcome = w.value(1).toInt();
                    run.sent = w.value(2) == u"1";
                } else if (w[0] == u"shown")
                    run.shown += line.mid(6) + u'\n';
                else
                    ++run.trips;
            }
        }
        return run;
    }

    // Whether the settlement is cancelled: whole or absent, never partly; the invariants hold.
    bool cancelled(qint64 settlement, const std::string& at) {
        const QString s = QString::number(settlement);
        const QString patient = settlement == 94721 ? QStringLiteral("9472") : QStringLiteral("9473");
        // The total of each settlement, reversals included, must equal the sum of its item lines;
        // one with no lines counts as 0.
        EXPECT_EQ(scalar("select count(*) from SF_JZB000 j where BRID00 = " + patient +
                         " and HJJE00 <> (select coalesce(sum(XMJE00), 0) from SF_JZMX00 m where m.JZDH00 = j.JZDH00)"),
                  "0")
            << at;
        // The same total must also equal its payment lines, those with JFLBID 0.
        EXPECT_EQ(scalar("select count(*) from SF_JZB000 j where BRID00 = " + patient +
                         " and HJJE00 <> (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 b where b.JZDH00 = j.JZDH00 and b.JFLBID = 0)"),
                  "0")
            << at;
        // The account balance must equal the sum of its movements. This looks at patient 9472 in
        // both tests.
        EXPECT_EQ(scalar("select count(*) from SF_BRZHXX a where BRID00 = 9472 and ZYE000 <>"
                         " (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 b where b.BRID00 = a.BRID00 and b.JFLBID = a.JFLBID)"),
                  "0")
            << at;
        // Five figures in one text, read by one statement and so at one moment: reversing
        // settlements, fees still tied to the settlement, the document's state, the patient's
        // documents, and the cash balance or "-" where there is no account row.
        const QString state = scalar(
            "select concat((select count(*) from SF_JZB000 where CXJZDH = " + s + "), '|',"
            " (select count(*) from SF_BRFY00 where BRID00 = " + patient + " and JZDH00 = " + s + "), '|',"
            " (select PJZT00 from SF_PJSYQK where PJH000 = " + s + "), '|',"
            " (select count(*) from SF_PJSYQK where BRID00 = " + patient + "), '|',"
            " coalesce((select XJYE00::text from SF_BRZHXX where BRID00 = " + patient + " and JFLBID = 1), '-'))");
        const QString docs = settlement == 94721 ? QStringLiteral("2") : QStringLiteral("1");
        const QString none = QStringLiteral("0|%1|0|1|%2").arg(docs, settlement == 94721 ? "60.00" : "-");
        // For 94721 the text goes from "0|2|0|1|60.00" to "1|0|1|2|100.00", for 94731 from
        // "0|1|0|1|-" to "1|0|1|2|-". Any mixture of the two is a half-done cancellation and
        // fails.
        const QString whole = QStringLiteral("1|0|1|2|%1").arg(settlement == 94721 ? "100.00" : "-");
        EXPECT_TRUE(state == none || state == whole) << at << ": " << state.toStdString();
        if (state == whole && settlement == 94731) {
            EXPECT_EQ(scalar("select ZT0000 from SF_YBCXDJ where CXDJH0 = 'DJDEMO0047'"), "2") << at;
        }
        return state == whole;
    }

    // The whole run, then a kill after each exchange; what a kill left the next desk completes.
    int killEverywhere(qint64 settlement) {
        const bool insured = settlement == 94731;
        reset();
        // The undisturbed run comes first because its exchange count sets the kill points: 12
        // exchanges would give points 1 to 12, and -1 after them for the insured settlement.
        const ChildRun whole = runChild(settlement, 0);
        EXPECT_TRUE(whole.done && !whole.killed && whole.outcome == int(CancelOutcome::Cancelled))
            << whole.output.toStdString() << whole.shown.toStdString();
        EXPECT_TRUE(cancelled(settlement, "whole run"));
        if (insured) {
            EXPECT_EQ(reversalsAtScheme(), 1);
        }
        QList<int> points;
        for (int k = 1; k <= whole.trips; ++k) points << k;
        if (insured) points << -1;
        // Once a kill at k finds the cancellation whole, each later kill must find it whole too,
        // since the commit lies behind it.
        bool lastWhole = false;
        for (int k : points) {
            const std::string at = k < 0 ? std::string("killed with the request out") : "killed after exchange " + std::to_string(k);
            reset();
            const ChildRun r = runChild(settlement, k);
            if (!r.killed) {
                ADD_FAILURE() << at << ": the desk was not killed\n" << r.output.toStdString();
                continue;
            }
            if (k > 0) {
                EXPECT_EQ(r.trips, k) << at;
            }
            // The server may notice a dead client late. Until its sessions are gone, their open
            // work could still hold locks or be rolled back, and the look below would come too
            // early.
            EXPECT_TRUE(killdb::SessionsGone(*check_, r.pids)) << at << ": the dead desk's sessions or locks are still there";
            // a request the dead desk left is answered by the scheme before anyone looks
            if (insured && r.requestOut) {
                // Waiting here makes reply.txt exist before it is tested below, so the next desk
                // is held to using that reply.
                EXPECT_TRUE(simReplyWritten(folder_)) << at;
            }
            const bool done = cancelled(settlement, at);
            // The -1 point is left out of the comparison: it runs last but strikes in the middle
            // of the cancellation, so finding it absent after a whole one is normal.
            if (k > 0) {
                EXPECT_TRUE(done || !lastWhole) << at << ": absent after a whole one at an earlier kill";
                lastWhole = done;
            }
            // the next desk: the cancellation completes, or finds it done; a reversal the scheme
            // answered before the kill (kept, or its reply in the folder) is not asked for again
            const bool answered = scalar("select ZT0000 from SF_YBCXDJ where CXDJH0 = 'DJDEMO0047'") == u"1" ||
                                  QFile::exists(QDir(folder_).filePath(QStringLiteral("reply.txt")));
            // What was answered is read before this run, because the next desk uses up the reply
            // and moves the kept row on.
            const ChildRun next = runChild(settlement, 0);
            EXPECT_TRUE(next.done) << at << next.output.toStdString();
            EXPECT_TRUE(done ? next.gone : next.outcome == int(CancelOutcome::Cancelled))
                << at << ": next desk " << next.shown.toStdString();
            EXPECT_TRUE(cancelled(settlement, at + ", then the next desk"));
            if (insured) {
                EXPECT_EQ(reversalsAtScheme(), 1) << at << ": the scheme reversed the document once";
                if (answered) {
                    EXPECT_FALSE(next.sent) << at << ": sent again";
                }
            }
        }
        // Speaks of the last numbered exchange, as -1 doesn't touch lastWhole.
        EXPECT_TRUE(lastWhole) << "the last kill point leaves the cancellation committed";
        std::cout << "[ kill     ] settlement " << settlement << ": " << points.size() << " kill points of " << whole.trips
                  << " exchanges" << std::endl;
        // The callers require more than 3 points, so a run that exchanged next to nothing can't
        // pass as tested.
        return static_cast<int>(points.size());
    }

    TempFolder tmp_;
    QString folder_;
    std::unique_ptr<DbConnection> check_;
};

TEST_F(SettlementCancelKillTest, AccountCancellationIsWholeOrAbsentAtEveryKill) {
    EXPECT_GT(killEverywhere(94721), 3);
}

TEST_F(SettlementCancelKillTest, InsuredCancellationReversesOnceWhateverTheKill) {
    // One simulator serves all desks of the test and outlives each killed one, so it can still
    // answer a request whose sender is dead.
    Sim sim(folder_);
    ASSERT_TRUE(sim.started());
    EXPECT_GT(killEverywhere(94731), 3);
}

}  // namespace test_settlementcancelkill
