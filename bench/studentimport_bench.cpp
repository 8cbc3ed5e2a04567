// Prints the figures of the student import, 修改费别 and the cached-edit save against a throw-away
// cluster of its own: the import of N students (one call that checks, inserts and updates) beside a
// bare COPY into a table and one INSERT ... SELECT; 修改费别 of those patients beside one bare
// UPDATE; a cached save of M changed rows beside its statements sent bare; with the round trips.
//   studentimport_bench [--students N] [--rows M] [--rounds R]
#include "benchcluster.h"
#include "benchtiming.h"
#include "dictionaries/cachedgrid.h"
#include "dictionaries/studentimport.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {
// COPY of the students into a table of the bare session, its rows sent in one stream: the rows
// copied, -1 (a fault of the run) when a step failed.
long long studentBareCopy(QSqlDatabase db, const QList<QStringList>& rows) {
    // For the PostgreSQL driver the handle holds a PGconn pointer. The connection still belongs to
    // Qt's driver, so it is used here but never closed.
    const QVariant handle = db.driver()->handle();
    PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
    // The temporary table lives as long as the session, so rounds after the first find it and only
    // empty it. The conditions run left to right and stop at the first failure, so the copy is not
    // started on a table that could not be made or emptied. The four columns follow the order of
    // the sheet's columns.
    if (bareResultRows(PQexec(conn, "create temporary table if not exists bench_students (XH text, XM text, XB text, CSNY text)"),
                       "bare copy") < 0 ||
        bareResultRows(PQexec(conn, "truncate bench_students"), "bare copy") < 0 ||
        bareResultRows(PQexec(conn, "copy bench_students from stdin"), "bare copy") < 0)
        return -1;
    // COPY's text format takes tabs between fields and a newline after each row. Nothing is
    // escaped, so a value must not hold a tab, a newline or a backslash; the generated students
    // have none.
    QByteArray data;
    for (const QStringList& r : rows) data += r.join(u'\t').toUtf8() + '\n';
    PQputCopyData(conn, data.constData(), static_cast<int>(data.size()));
    // A null message ends the stream normally; any text here would make the server fail the copy.
    // The outcome and the row count come only with the result fetched next.
    PQputCopyEnd(conn, nullptr);
    return bareResultRows(PQgetResult(conn), "bare copy");
}
}  // namespace

int main(int argc, char** argv) {
    // Set before the QApplication is constructed, and only replaced by offscreen when the caller
    // has chosen nothing.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    DialogHook::activate();  // the import's boxes and questions answer themselves
    const QStringList a = app.arguments();
    const int students = BenchArg(a, "--students", 10000);
    const int changed = BenchArg(a, "--rows", 500);
    const int rounds = BenchArg(a, "--rounds", 5);

    BenchCluster cluster(QStringLiteral("kvbench"), 55466, true);
    if (!cluster.ok()) return 1;
    TfrmDB dataModule;
    dataModule.ConnectMain(cluster.params());
    LoginSession.SystemCode = QStringLiteral("4");
    LoginSession.OperatorId = 0;
    // A second connection, so the bare statements do not pass through the data module. It sees
    // only what the import has committed, which makes the counts read through it a check of the
    // stored result.
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isOpen()) return 1;

    // the import: the same students each round, so every round after the first updates them
    TStudentImport import;
    import.ReadSettings();
    import.Sheet.columns = {QStringLiteral("XH"), QStringLiteral("XM"), QStringLiteral("XBMC"), QStringLiteral("CSNY")};
    // Student numbers start at 4000000, so the imported patients are found again by the prefix S4
    // and the bare side's by B4. The prefixes hold for up to 1,000,000 students, since number
    // 5000000 would no longer match.
    for (int i = 0; i < students; ++i)
        import.Sheet.rows << QStringList{QString::number(4000000 + i), QStringLiteral("学生%1").arg(i),
                                         i % 2 ? QStringLiteral("男") : QStringLiteral("女"), QStringLiteral("2003-05-01")};
    import.Connected = true;
    int importFailed = 0;
    // A round fails when Import returns false or when it leaves any row in Refused. The failures
    // are counted rather than ending the run, and are compared with 0 further down.
    const double importMs = perRoundMs(rounds, [&] {
        if (!import.Import() || !import.Refused.isEmpty()) ++importFailed;
    });
    // One more import, outside the timing. The students exist by now, so these are the round trips
    // of an updating import.
    const int importTrips = roundTripsOf([&] { import.Import(); });
    // The first %1 is the placeholder and the last % is the SQL wildcard: with S4 filled in, the
    // condition reads like 'S4%'.
    const QString imported = QStringLiteral("select count(*) from BM_BRXXB0 where BRBLH0 like '%1%'");
    const int oursStudents = bareColumn(bare, imported.arg(QStringLiteral("S4"))).value(0).toInt();
    long long bareCopied = 0, bareInserted = 0;
    // The delete takes away the previous round's B4 patients, so each round inserts the full set
    // instead of adding to it. The two counts keep the values of the last round.
    const double bareImportMs = perRoundMs(rounds, [&] {
        bareCopied = studentBareCopy(bare, import.Sheet.rows);
        bareWrite(bare, QStringLiteral("delete from BM_BRXXB0 where BRBLH0 like 'B4%'"));
        // Sets XH behind a B, apart from the import's own patients, and takes the dashes out of
        // the birth date: 2003-05-01 becomes 20030501.
        bareInserted = bareWrite(bare, QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00)"
                                                      " select nextval('SQ_BM_BRXXB0_BRID00'), 'B' || XH, XM, XB, replace(CSNY, '-', ''), 17, 'S'"
                                                      "   from bench_students"));
    });
    std::printf("%d students imported (bare copied %lld, inserted %lld)\n", oursStudents, bareCopied, bareInserted);
    reportRatio("import (check, insert or update)", importMs, bareImportMs);
    reportFigure("round trips of an import", importTrips, "trips");
    // The checks guard the ratio: a side that failed or handled fewer students would look fast
    // without having done the work.
    sameWork("import: imports failed or with refused rows", importFailed, 0);
    sameWork("import: students ours holds", oursStudents, students);
    sameWork("import: students the bare side copied", bareCopied, students);
    sameWork("import: students the bare side inserted", bareInserted, students);

    // 修改费别 of every imported patient
    QStringList ids = bareColumn(bare, QStringLiteral("select BRID00 from BM_BRXXB0 where BRBLH0 like 'S4%'"));
    // Flipped before every call, so successive rounds ask for opposite fee classes. Starting from
    // false, the first call passes true.
    bool toPublic = false;
    int changeFailed = 0;
    const auto change = [&] {
        if (!import.ChangeFeeClass(ids, toPublic = !toPublic)) ++changeFailed;
    };
    const double changeMs = perRoundMs(rounds, change);
    // Runs the change once more, so the flag flips here too.
    const int changeTrips = roundTripsOf(change);
    long long bareChanged = 0;
    const double bareChangeMs = perRoundMs(rounds, [&] {
        bareChanged = bareWrite(bare, QStringLiteral("update BM_BRXXB0 set FBBH00 = 1, YBLB00 = '0' where BRBLH0 like 'S4%'"));
    });
    std::printf("%lld patients (bare %lld)\n", static_cast<long long>(ids.size()), bareChanged);
    sameWork("修改费别: changes failed", changeFailed, 0);
    // Both sides select by the prefix S4, so the bare update has to touch exactly as many patients
    // as were handed to the change.
    sameWork("修改费别: patients", ids.size(), bareChanged);
    reportRatio("修改费别", changeMs, bareChangeMs);
    reportFigure("round trips of 修改费别", changeTrips, "trips");

    // a cached save of many changed rows
    bareWrite(bare, QStringLiteral("insert into XT_TSTJXM (BBMC00, SFXMID, TJDX00)"
                                   " select '统计' || n, 1001, '0' from generate_series(1, %1) n").arg(changed));
    TCachedRows rows;
    rows.SetTable(QStringLiteral("XT_TSTJXM"), {QStringLiteral("BBMC00"), QStringLiteral("SFXMID"), QStringLiteral("TJDX00")});
    // Shared by both sides of the cached save. An odd value writes 1002 and an even one 1001. The
    // rows start at 1001 and the first save writes 1002, so every save finds real changes to send.
    int flip = 0;
    QString message;
    int failed = -1;
    // A whole save with its read, used only to count round trips. The timed loop below repeats
    // these steps itself because it has to keep the read out of its figure.
    const auto save = [&] {
        rows.Load(QStringLiteral("select BBMC00, SFXMID, TJDX00 from XT_TSTJXM where BBMC00 like '统计%' order by BBMC00"), {});
        ++flip;
        for (int r = 0; r < rows.RecordCount(); ++r)
            rows.SetValue(r, QStringLiteral("SFXMID"), QString::number(flip % 2 ? 1002 : 1001));
        rows.ApplyUpdates(message, failed);
    };
    QElapsedTimer t;
    double saveMs = 0;
    int saveFailed = 0;
    // Timed by hand rather than with perRoundMs: loading the rows and setting the new values
    // happen before the clock restarts, so only ApplyUpdates is measured.
    for (int i = 0; i < rounds; ++i) {
        rows.Load(QStringLiteral("select BBMC00, SFXMID, TJDX00 from XT_TSTJXM where BBMC00 like '统计%' order by BBMC00"), {});
        ++flip;
        for (int r = 0; r < rows.RecordCount(); ++r)
            rows.SetValue(r, QStringLiteral("SFXMID"), QString::number(flip % 2 ? 1002 : 1001));
        t.restart();
        if (!rows.ApplyUpdates(message, failed)) ++saveFailed;
        saveMs += double(t.nsecsElapsed()) / 1e6;
    }
    saveMs /= rounds;
    const int saveTrips = roundTripsOf(save) - 1;  // less the read
    // every row ours saved holds the last value it was given
    const QString holding = QStringLiteral("select count(*) from XT_TSTJXM where BBMC00 like '统计%' and SFXMID = %1");
    // Read before the bare rounds change flip again. With 5 rounds the timed saves leave flip at 5
    // and the round trip count makes it 6, so the rows should hold 1001.
    const int oursSaved = bareColumn(bare, holding.arg(flip % 2 ? 1002 : 1001)).value(0).toInt();
    long long bareSaved = 0;
    // Sends one update for each row inside a single transaction. Each one also tests the old
    // value, so a row that does not hold it adds nothing to bareSaved. Going on from the example
    // above, flip becomes 7 and the rows go from 1001 to 1002. The count restarts each round and
    // ends as that of the last one.
    const double bareSaveMs = perRoundMs(rounds, [&] {
        ++flip;
        bareSaved = 0;
        bareWrite(bare, QStringLiteral("begin"));
        for (int r = 1; r <= changed; ++r)
            bareSaved += bareWrite(bare, QStringLiteral("update XT_TSTJXM set SFXMID = :n where BBMC00 = :b and SFXMID = :o and TJDX00 = '0'"),
                                   {{QStringLiteral("n"), flip % 2 ? 1002 : 1001}, {QStringLiteral("b"), QStringLiteral("统计%1").arg(r)},
                                    {QStringLiteral("o"), flip % 2 ? 1001 : 1002}});
        bareWrite(bare, QStringLiteral("commit"));
    });
    std::printf("%d cached rows changed (saved %d, bare %lld)\n", rows.RecordCount(), oursSaved, bareSaved);
    reportRatio("cached save", saveMs, bareSaveMs);
    reportFigure("round trips of a cached save", saveTrips, "trips");
    sameWork("cached save: saves failed", saveFailed, 0);
    // Compared with the number of rows loaded, so a save that skipped rows shows up beside its
    // time.
    sameWork("cached save: rows ours saved", oursSaved, rows.RecordCount());
    sameWork("cached save: rows the bare updates changed", bareSaved, rows.RecordCount());
    return benchExit();
}
