// Prints the insurance catalogue query ("医保收费对应目录查询") over 50,000 drugs mapped to 6 insurance
// classes (300,000 mapping rows) in a throw-away database of its own: the first page the grid
// shows and the last row reached through the navigator, against the bare SELECT of the same rows.
//   catalogue_bench [--items N] [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"

#include "insurance/cataloguequery.h"

#include "foundation/db/datamodule.h"
#include "foundation/ui/dbgrid.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

// Fills the catalogue, then for each case times the grid's first page and its full read against
// bare selects of the same query. A failure or a difference in row counts sets rc and still goes
// through the disconnect at the end.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int items = BenchArg(args, "--items", 50000);
    const int rounds = BenchArg(args, "--rounds", 5);

    BenchCluster cluster(QStringLiteral("kv_cataloguebench"), 55563, false);
    if (!cluster.ok()) return 1;
    TfrmDB dm;
    // The global points at a local object, so it is cleared again before main returns.
    frmDB = &dm;
    int rc = 0;
    try {
        dm.ConnectMain(cluster.params());
        QSqlQuery fill(dm.DBShort.raw());
        // Six fee classes, each with one insurance class; every drug mapped under each of them.
        const QStringList setup = {
            QStringLiteral("insert into BM_BRFBB0 (FBBH00, FBMC00) select n, '费别' || n from generate_series(1, 7) n on conflict do nothing"),
            QStringLiteral("insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, YBZXLB) select n, 'L' || n, '医保类别' || n, 'C' || n"
                           " from generate_series(2, 7) n on conflict do nothing"),
            QStringLiteral("insert into BM_YD0000 (YPNM00, YPMC00, PYSM00, WBSM00, LSJ000)"
                           " select n, '药品' || n, 'YP' || n, 'WB' || n, (n % 1000) / 10.0 from generate_series(1, %1) n")
                .arg(items),
            QStringLiteral("insert into BM_YBZFBL (SFXMID, SFYP00, FBBH00, YBZXLB, YBBRLB, ZFBL00)"
                           " select n, 'Y', f, 'C' || f, '1', 0.1 from generate_series(1, %1) n, generate_series(2, 7) f")
                .arg(items),
            QStringLiteral("analyze"),
        };
        // The statements depend on their order: classes come before the mappings that name them,
        // and analyze is last so that it sees all the rows. The first failure stops the run, as
        // figures over a half-filled catalogue would mean nothing.
        for (const QString& s : setup)
            if (!fill.exec(s)) {
                std::fprintf(stderr, "catalogue_bench: %s\n", qPrintable(fill.lastError().text()));
                return 1;
            }
        std::printf("catalogue query, %d drugs x 6 insurance classes, %d rounds (median of the round's mean)\n", items,
                    rounds);
        // Fee class n goes with insurance class n in the fill, so 费别4 has to be paired with 医保类别4.
        // That pair covers one mapping per drug, a sixth of the total: 50,000 of 300,000 by
        // default.
        const struct {
            const char* what;
            QString fee, insurance;
        } cases[] = {
            {"every class", QString(), QString()},
            {"one fee and insurance class", QStringLiteral("费别4"), QStringLiteral("医保类别4")},
        };
        for (const auto& c : cases) {
            const TCatalogueQuery q = BuildCatalogueQuery(true, c.fee, c.insurance);
            TGridQuery grid;
            int rows = 0;
            // The query is set up anew in each round, so the setup is timed along with Open. The
            // keys passed with the page size also order the bare page below.
            const double first = perRoundMs(rounds, [&] {
                grid.SetSql(q.sql);
                grid.SetParams(q.binds);
                grid.SetIncremental(200, q.keys);
                grid.Open();
            });
            const double last = perRoundMs(rounds, [&] {
                grid.SetSql(q.sql);
                grid.SetParams(q.binds);
                grid.SetIncremental(200, q.keys);
                grid.Open();
                // Open alone stops at the first page; fetching to the end makes RecordCount the
                // full total, which is compared with the bare count.
                grid.FetchAll();
                rows = grid.RecordCount();
            });
            // A limit without an order may return any 200 rows, so the bare page sorts by the
            // grid's own keys to read the same ones.
            const QString ordered = q.sql + QStringLiteral(" order by ") + q.keys.join(QStringLiteral(", "));
            const double barePage = perRoundMs(rounds, [&] { bareSelect(dm.DBHis.raw(), ordered + " limit 200", q.binds); });
            int bareRows = 0;
            // The full bare read is left unordered, so whatever the grid spends on keeping its key
            // order shows in the ratio.
            const double bareAll = perRoundMs(rounds, [&] { bareRows = bareSelect(dm.DBHis.raw(), q.sql, q.binds); });
            std::printf("%s: %d rows (bare %d)\n", c.what, rows, bareRows);
            reportRatio(qPrintable(QStringLiteral("%1: first page (200 rows)").arg(c.what)), first, barePage);
            reportRatio(qPrintable(QStringLiteral("%1: to the last row").arg(c.what)), last, bareAll);
            // A difference fails the run but doesn't stop it, so the remaining case is still
            // measured and printed.
            if (rows != bareRows) rc = 1;
            ExecSql(QStringLiteral("RollBack"));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "catalogue_bench: %s\n", e.what());
        rc = 1;
    }
    // The connections close while the server is still up, since the cluster goes only when main
    // returns.
    dm.DisconnectAll();
    frmDB = nullptr;
    return benchExit(rc);
}
