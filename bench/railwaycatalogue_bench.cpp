// Prints the railway catalogue download and the disease mapping list in a throw-away database of
// their own: storing a 20,000-row download (one unit) against a bare COPY of the same rows, the
// whole download through the interface's simulator, and the 30,000-row mapping list of each
// filter (the first batch with its count, and to the last row) against the bare indexed SELECT.
//   railwaycatalogue_bench [--rows N] [--diagnoses N] [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"

#include "foundation/db/datamodule.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "insurance/hginterface.h"
#include "insurance/railwaycatalogue.h"
#include "insurance/railwaydiseasemap.h"
#include "platform/hginterface/hginterface.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

// railwayBareCopy reads these pairs by position, so their order matters as much as their names.
// Row 7 is GT000007 at 7.50, and row 500 is priced 0.50 because the price wraps at 500.
QList<TBridgeRow> railwayBenchRows(int n) {
    QList<TBridgeRow> rows;
    rows.reserve(n);
    for (int i = 1; i <= n; ++i)
        rows.append({{"item_code", QStringLiteral("GT%1").arg(i, 6, 10, QLatin1Char('0'))},
                     {"item_name", QStringLiteral("铁路诊疗项目%1").arg(i)},
                     {"price", QStringLiteral("%1.50").arg(i % 500)},
                     {"code_py", QStringLiteral("TLZLXM%1").arg(i)},
                     {"code_wb", QStringLiteral("RKYA%1").arg(i)}});
    return rows;
}

// COPY of the same rows, their versions taken as one block from the sequence.
bool railwayBareCopy(QSqlDatabase db, const QList<TBridgeRow>& rows) {
    // The driver's handle wraps a PGconn pointer, so constData() points to that pointer and is
    // read through once. libpq is used directly because the rows are streamed with COPY.
    const QVariant handle = db.driver()->handle();
    PGconn* conn = handle.isValid() ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
    if (!conn) return false;
    // setval returns the new value, so taking 30000 off gives the number nextval drew. If nextval
    // gives 501, the sequence moves to 30501 and the rows are numbered from 501. The block covers
    // up to 30,001 rows.
    PGresult* r = PQexec(conn, "select setval('SQ_BM_YBSFXM_GTYB_GXXLH0', nextval('SQ_BM_YBSFXM_GTYB_GXXLH0') + 30000)");
    const qint64 first = QByteArray(PQgetvalue(r, 0, 0)).toLongLong() - 30000;
    PQclear(r);
    r = PQexec(conn, "copy BM_YBSFXM_GTYB (GXXLH0, SFYP00, XMBH00, XMMC00, XMDJ00, PYSM00, WBSM00, YPDL00, YPDLMC) from stdin");
    PQclear(r);
    // COPY's text format: tabs between columns, a newline after each row, columns in the order of
    // the statement above. The generated values hold no tab, newline or backslash, so nothing is
    // escaped.
    QByteArray data;
    qint64 id = first;
    for (const TBridgeRow& row : rows)
        data += QByteArray::number(id++) + "\tN\t" + row[0].second.toUtf8() + '\t' + row[1].second.toUtf8() + '\t' +
                row[2].second.toUtf8() + '\t' + row[3].second.toUtf8() + '\t' + row[4].second.toUtf8() + "\t0\t诊疗项目\n";
    PQputCopyData(conn, data.constData(), int(data.size()));
    // A null message ends the data normally; any text here would make the server fail the COPY.
    PQputCopyEnd(conn, nullptr);
    // The outcome of the COPY arrives only now. If it never started there is no result, and
    // PQresultStatus reports null as a fatal error, so false is returned. The remaining results
    // are read until null because libpq takes no new command before that.
    r = PQgetResult(conn);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    while ((r = PQgetResult(conn))) PQclear(r);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = BenchArg(args, "--rows", 20000);
    const int diagnoses = BenchArg(args, "--diagnoses", 30000);
    const int rounds = BenchArg(args, "--rounds", 5);

    BenchCluster cluster(QStringLiteral("kv_railwaycataloguebench"), 55613, false);
    if (!cluster.ok()) return 1;
    TfrmDB dm;
    frmDB = &dm;
    // Messages are recorded instead of waiting for a person, so the button click below cannot hold
    // up the run.
    DialogHook::activate();
    // Failed checks set this to 1 and nothing sets it back, while the remaining measurements still
    // run and print.
    int rc = 0;
    try {
        dm.ConnectMain(cluster.params());
        QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
        reportMachineLoad();

        // The download's store, in one unit as the window writes it.
        const QList<TBridgeRow> download = railwayBenchRows(rows);
        int trips = 0;
        // The commit is inside the measured unit, so its cost and its round trip count. trips
        // keeps the count of the last round.
        const double store = perRoundMs(rounds, [&] {
            trips = roundTripsOf([&] {
                StoreRailwayCatalogueRows(false, download);
                ExecSql(QStringLiteral("Commit"));
            });
        });
        const double copy = perRoundMs(rounds, [&] {
            if (!railwayBareCopy(bare, download)) rc = 1;
        });
        std::printf("download of %d catalogue rows, %d rounds (%d round trips a download)\n", rows, rounds, trips);
        reportRatio("download: storing the rows (one unit)", store, copy);

        // The whole download through the interface's simulator: the call, the reads, the store.
        QTemporaryDir sim;
        qputenv("KAVREL_HG_DIR", QFile::encodeName(sim.path()));
        SetHgLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/libHG_interface.so"));
        {
            // The inner block closes these files, and so flushes them, before the interface is
            // pointed at the directory.
            QFile ini(QStringLiteral(KAVREL_SOURCE_DIR "/database/demo/gtyb.ini"));
            QFile to(sim.path() + QStringLiteral("/gtyb.ini"));
            if (ini.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly)) to.write(ini.readAll());
            QFile scenario(sim.path() + QStringLiteral("/hg-sim.ini"));
            // Only %1 is filled in here, with the row count; the {n} marks stay in the file as
            // part of the template. The simulated download thus has as many rows as the list
            // stored above.
            if (scenario.open(QIODevice::WriteOnly))
                scenario.write(QStringLiteral("[login]\nstaff_id=GT0001\nstaff_pwd=gt1234\n[F120101]\nrun=1\nsets=iteminfo\n"
                                              "iteminfo.generate=%1\niteminfo.template=item_code=GT{n}|item_name=铁路诊疗项目{n}|"
                                              "price=1.50|code_py=TL{n}|code_wb=RK{n}\n")
                                   .arg(rows)
                                   .toUtf8());
        }
        SchemeBridges().Hg().SetIniPath(sim.path() + QStringLiteral("/gtyb.ini"));
        Tfrm_gtybdr window;
        const double whole = perRoundMs(1, [&] { window.BitBtn1Click(); });
        QFile::remove(sim.path() + QStringLiteral("/hg-sim.log"));
        reportFigure("download through the simulator (call, reads, store)", whole, "ms");
        // The click hands back no result, so success is read from the label, which must match this
        // text exactly.
        if (window.Label5->text() != QStringLiteral("广铁医保诊疗项目下载成功！")) rc = 1;
        // Released while the temporary directory still exists; it is removed when the try block
        // ends.
        SchemeBridges().Hg().ReleaseHgInterface();

        // The mapping list: diagnoses, a third of them mapped.
        QSqlQuery fill(dm.DBShort.raw());
        // Every third diagnosis is mapped, to a code from G1 to G2000, all of which the first
        // statement creates: n = 3 gets G4 and n = 6000 gets G1. The others get null. With 30,000
        // diagnoses, 10,000 are mapped. The closing analyze gives the planner statistics on the
        // new rows.
        const QStringList setup = {
            QStringLiteral("insert into SF_GTICD9 (GTICD9, JBMC00, PYSM00, WBSM00) select 'G' || n, '铁路病种' || n, 'TLBZ' || n,"
                           " 'RKUT' || n from generate_series(1, 2000) n"),
            QStringLiteral("insert into XT_ICD900 (ICD900, JBMC00, PYSM00, WBSM00, GTICD9) select 'I' || lpad(n::text, 6, '0'),"
                           " '本院诊断' || n, 'BYZD' || n, 'SBYO' || n, case when n % 3 = 0 then 'G' || (n % 2000 + 1) end"
                           " from generate_series(1, %1) n")
                .arg(diagnoses),
            QStringLiteral("analyze"),
        };
        for (const QString& s : setup)
            if (!fill.exec(s)) {
                std::fprintf(stderr, "railwaycatalogue_bench: %s\n", qPrintable(fill.lastError().text()));
                return 1;
            }
        std::printf("mapping list over %d diagnoses, %d rounds\n", diagnoses, rounds);
        TFrmMZSF_GTJBDY map;
        // filter is the index into conditions below, so both lists must keep the same order.
        const struct {
            const char* what;
            QRadioButton* button;
            int filter;
        } filters[] = {{"全部", map.RBqb, 0}, {"已对应", map.RBydy, 1}, {"未对应", map.RBwdy, 2}};
        for (const auto& f : filters) {
            f.button->setChecked(true);
            const double first = perRoundMs(rounds, [&] { map.Refresh(); });
            // Starts again with Refresh, so this is the full time to the last row, not the time
            // after the first batch.
            const double all = perRoundMs(rounds, [&] {
                map.Refresh();
                map.Qryybdy->FetchAll();
            });
            // the bare form: the filter's own condition written out, ordered by the key's index
            const char* conditions[] = {"", " where coalesce(a.GTICD9, '') <> ''", " where coalesce(a.GTICD9, '') = ''"};
            // coalesce treats null and an empty code alike as unmapped. The left join keeps
            // diagnoses that have no railway disease, as the unfiltered and unmapped lists need.
            const QString ordered = QStringLiteral("select a.ICD900, a.JBMC00, a.PYSM00, a.WBSM00, b.JBMC00 as GTJBMC, a.GTICD9"
                                                   " from xt_icd900 a left join SF_GTICD9 b on a.GTICD9 = b.GTICD9") +
                                    QLatin1String(conditions[f.filter]) + QStringLiteral(" order by a.ICD900");
            // Reads 500 rows and takes no count, while the figure it is compared with includes the
            // list's count.
            const double bareFirst = perRoundMs(rounds, [&] { bareSelect(bare, ordered + QStringLiteral(" limit 500")); });
            int bareRows = 0;
            const double bareAll = perRoundMs(rounds, [&] { bareRows = bareSelect(bare, ordered); });
            std::printf("%s: %d rows (bare %d)\n", f.what, map.Qryybdy->RecordCount(), bareRows);
            reportRatio(qPrintable(QStringLiteral("mapping %1: first batch and count").arg(QString::fromUtf8(f.what))), first, bareFirst);
            reportRatio(qPrintable(QStringLiteral("mapping %1: to the last row").arg(QString::fromUtf8(f.what))), all, bareAll);
            // Different counts would mean that the window's filter and the condition written out
            // here select different rows, and the ratios would compare unequal work.
            if (map.Qryybdy->RecordCount() != bareRows) rc = 1;
            ExecSql(QStringLiteral("RollBack"));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "railwaycatalogue_bench: %s\n", e.what());
        rc = 1;
    }
    // Reached after success and after a caught exception alike. The windows were locals of the try
    // block, so they are gone before the connections close.
    SetHgLibraryPath(QString());
    dm.DisconnectAll();
    // dm is about to go out of scope, so the global pointer must not keep its address.
    frmDB = nullptr;
    return benchExit(rc);
}
