// The split killed after each exchange: a desk in a child process splits 邵拆分's 100.00 invoice
// 9531000000001 into three and ends itself with SIGKILL once the server has answered its k-th
// exchange. After each kill a fresh session finds the split whole (the original voided once, three
// new invoices adding up to it, three distinct serials, the book three further) or absent (the
// invoice as it was, the book where it was), and the dead desk's locks gone.
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "printing/invoicedispatch.h"
#include "printing/split/invoicesplit.h"
#include "killdb.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QFile>
#include <csignal>

namespace test_invoicesplitkill {

// The child's connection carries this application name, and waitForDeskGone finds the desk's
// server sessions by it. The checking connection uses another name, so it is never counted among
// the sessions it waits for.
const char* const kDeskName = "kavrel-split-desk";

// The order matters: the lines of the split invoices are found through their headers, so they go
// before the headers do. The last statement makes the original unsplit again. The book's current
// number is not touched here; the test puts it back separately from book_.
const char* const kReset =
    "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where CFYPJH = 9531000000001);"
    "delete from SF_PJSYQK where CFYPJH = 9531000000001;"
    "update SF_PJSYQK set NEWPJH = null, PJZT00 = '0', ZFYY00 = null where PJH000 = 9531000000001;";

// Empty until the first SetUp creates the database; the later tests of the suite would reuse it,
// and TearDownTestSuite drops it.
QString g_killDb;

DbParams adminParams(const QString& database, const QString& app = QStringLiteral("kavrel-split-check")) {
    return testdb::clusterParams(database, app);
}

// Runs in the child only: the split, ended by SIGKILL once the server has answered the desk's
// exchange KAVREL_KILL_AT (0: the whole split).
TEST(SplitKillDesk, Child) {
    const QString db = qEnvironmentVariable("KAVREL_SPLIT_KILL_DB");
    if (db.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    const int killAt = qEnvironmentVariableIntValue("KAVREL_KILL_AT");
    QFile journal(qEnvironmentVariable("KAVREL_KILL_JOURNAL"));
    // Unbuffered, because SIGKILL runs no destructor and flushes nothing: a line still held in the
    // process would be lost, and the parent counts exchanges by these lines.
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    TfrmDB dbm;
    dbm.ConnectMain(adminParams(db, QString::fromLatin1(kDeskName)));
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoadedParameters.SF_FPLXBZ0 = QStringLiteral("2");
    DialogHook::activate();
    DialogHook::clear();
    SplitWindowMode = QStringLiteral("1");
    CurrentInvoiceId = 9531000000001;
    TInvoiceSplit s;
    s.LoadOriginalInvoice(9530000000001);
    s.FormShow();
    ASSERT_TRUE(s.SetCount(3, LoginSession.OperatorName).isEmpty());
    ASSERT_EQ(s.ValidateSplit(), QString());
    int trips = 0;
    // Installed only after loading and validation, so exchange 1 is the first one Register makes.
    // Exchanges are counted whichever connection makes them. The line is journaled before the
    // signal is raised, so the fatal exchange is in the journal too.
    DbConnection::SetRoundTripObserver([&](const DbConnection& c, int) {
        ++trips;
        journal.write(QStringLiteral("%1 %2\n").arg(trips).arg(c.connectionName()).toUtf8());
        if (trips == killAt) std::raise(SIGKILL);
    });
    const TSplitRegistration r = s.Register(s.PagesToRegister(), LoginSession.OperatorId, LoginSession.OperatorName);
    // The commit is an exchange of its own and is still observed, which gives the parent a kill
    // point after the data has become permanent. A refused registration is never committed.
    if (r.ok) ExecSql(QStringLiteral("Commit"));
    // The observer holds trips, killAt and journal by reference, so it is taken off while those
    // locals still exist.
    DbConnection::SetRoundTripObserver({});
    journal.write(QStringLiteral("outcome %1 %2\n").arg(r.ok ? 1 : 0).arg(r.message).toUtf8());
    journal.write("done\n");
}

class SplitKill : public ::testing::Test {
protected:
    static void TearDownTestSuite() { killdb::Drop(g_killDb, QStringLiteral("kavrel-split-admin")); }
    void SetUp() override {
        if (g_killDb.isEmpty())
            g_killDb = killdb::Create(QStringLiteral("t_splitkill"), QStringLiteral("kavrel-split-admin"), nullptr, false);
        check_.open(adminParams(g_killDb));
        exec(QString::fromLatin1(kReset));
        // The book's number before any split, kept as the text read from the table: the checks
        // subtract it, and the test writes it back unchanged between kills.
        book_ = scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1");
    }
    void TearDown() override { check_.close(); }
    void exec(const QString& sql) { check_.execute(sql, {}, false); }
    QString scalar(const QString& sql) {
        const DbResult r = check_.execute(sql, {}, true);
        return r.rows.isEmpty() || r.rows.first().isEmpty() ? QString() : DbField(r.rows.first().first(), r.numericColumn.value(0)).AsString();
    }
    struct Run {
        bool killed = false, done = false;
        int trips = 0;
        QString outcome, output;
    };
    // Runs the desk once and reads its journal. A line that is neither the outcome nor "done" is
    // one exchange: a desk killed at 3 leaves three such lines, trips is 3, done stays false and
    // outcome stays empty.
    Run runChild(int killAt) {
        const killdb::KilledChild c = killdb::RunChild(QStringLiteral("SplitKillDesk.Child"),
                                                       {{QStringLiteral("KAVREL_SPLIT_KILL_DB"), g_killDb},
                                                        {QStringLiteral("KAVREL_KILL_AT"), QString::number(killAt)}});
        Run run;
        run.killed = c.killed;
        run.output = c.output;
        for (const QString& line : c.journal) {
            if (line == u"done") run.done = true;
            else if (line.startsWith(u"outcome ")) run.outcome = line.mid(8);
            else ++run.trips;
        }
        return run;
    }
    // The server may notice a dead client only later, and until then the desk's transaction can
    // still hold its locks. Checking the invoice before these sessions end could see that
    // leftover. With no session left string_agg yields null, and skipping empty parts keeps the
    // list empty.
    void waitForDeskGone() {
        const QString pids = scalar(QStringLiteral("select string_agg(pid::text, ',') from pg_stat_activity where application_name = '%1'")
                                        .arg(QString::fromLatin1(kDeskName)));
        QList<int> list;
        for (const QString& p : pids.split(u',', Qt::SkipEmptyParts)) list << p.toInt();
        ASSERT_TRUE(killdb::SessionsGone(check_, list)) << "the killed desk's sessions stay";
    }
    // The split whole or absent; returns whether it is there.
    bool expectWholeOrAbsent(int at) {
        SCOPED_TRACE(at);
        // One row condenses the state: the original's two status columns, the number of new
        // invoices, their sum, their distinct serials and the sum of their lines. The left join
        // keeps the original's row when there are no new invoices, so the absent case reads
        // 00|0|0|0|0 instead of giving no row.
        const QString state = scalar(
            "select concat(o.PJZT00, o.ZFBZ00, '|', count(n.PJH000), '|', coalesce(sum(n.BRZJE0), 0), '|',"
            " count(distinct n.PJXH00), '|', (select coalesce(sum(XMJE00), 0) from SF_PJSYMX where PJH000 in"
            " (select PJH000 from SF_PJSYQK where CFYPJH = o.PJH000)))"
            " from SF_PJSYQK o left join SF_PJSYQK n on n.CFYPJH = o.PJH000 where o.PJH000 = 9531000000001"
            " group by o.PJZT00, o.ZFBZ00, o.PJH000");
        const bool whole = state == u"31|3|100.00|3|100.00";
        // Anything but these two texts is a split half done, for example two invoices instead of
        // three or lines that do not add up to 100.00.
        EXPECT_TRUE(whole || state == u"00|0|0|0|0") << state.toStdString();
        EXPECT_EQ(scalar("select PJDQH0::numeric - " + book_ + " from BM_PJLYQK where PJLYID = 1"), whole ? "3" : "0");
        // With nowait a lock still held by another session raises an error at once instead of
        // hanging the test. The connection commits by itself, so the lock taken here ends with the
        // statement.
        EXPECT_NO_THROW(check_.execute(QStringLiteral("select 1 from SF_PJSYQK where PJH000 = 9531000000001 for update nowait")));
        return whole;
    }

    DbConnection check_{QStringLiteral("split-kill-check"), DbConnection::Mode::AutoCommit};
    QString book_;
};

TEST_F(SplitKill, TheSplitIsWholeOrAbsentWhereverTheDeskDies) {
    // The undisturbed run supplies the number of exchanges, which is the upper bound of the loop
    // below, so the kill points follow the code when it gains or loses a statement.
    const Run whole = runChild(0);
    ASSERT_TRUE(whole.done) << whole.output.toStdString();
    ASSERT_TRUE(whole.outcome.startsWith(u"1 ")) << whole.outcome.toStdString() << whole.output.toStdString();
    ASSERT_GE(whole.trips, 2);
    EXPECT_TRUE(expectWholeOrAbsent(0));
    bool sawAbsent = false, sawWhole = false;
    for (int at = 1; at <= whole.trips; ++at) {
        exec(QString::fromLatin1(kReset));
        exec("update BM_PJLYQK set PJDQH0 = '" + book_ + "' where PJLYID = 1");
        const Run run = runChild(at);
        ASSERT_TRUE(run.killed) << at << run.output.toStdString();
        waitForDeskGone();
        const bool there = expectWholeOrAbsent(at);
        (there ? sawWhole : sawAbsent) = true;
        // The checks in the helpers do not leave this function, so the loop has to stop itself;
        // otherwise a broken state would be reported again for the remaining kill points.
        if (HasFailure()) break;
    }
    // Both outcomes must turn up. If only one did, the kills would not have fallen on both sides
    // of the commit and the loop would have proved little.
    EXPECT_TRUE(sawAbsent);
    EXPECT_TRUE(sawWhole);  // the kill after the commit keeps it
    exec(QString::fromLatin1(kReset));
    exec("update BM_PJLYQK set PJDQH0 = '" + book_ + "' where PJLYID = 1");
}

}  // namespace test_invoicesplitkill
