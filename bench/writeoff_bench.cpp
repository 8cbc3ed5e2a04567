// Prints the write-off window's open list (医技(处方)项目冲销) over a year of charged documents
// (200,000 prescriptions and 100,000 orders by default) in a throw-away database of its own, per
// filter, against the bare indexed SELECT of the same documents from the two tables.
//   writeoff_bench [--docs N] [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"

#include "foundation/db/datamodule.h"
#include "orders/writeoff.h"

#include <QApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int docs = BenchArg(args, "--docs", 300000);
    const int rounds = BenchArg(args, "--rounds", 5);
    // Orders take the remainder, so the two always add up to docs: 300,000 gives 200,000 and
    // 100,000.
    const int prescriptions = docs * 2 / 3, orders = docs - prescriptions;

    BenchCluster cluster(QStringLiteral("kv_writeoffbench"), 55583, false);
    if (!cluster.ok()) return 1;
    TfrmDB dm;
    // OpenList and ExecSql are handed no connection, so the module is published through this
    // global before they are called. It points to a local object and is cleared again before main
    // returns.
    frmDB = &dm;
    int rc = 0;
    const QDate today = QDate::currentDate();
    try {
        dm.ConnectMain(cluster.params());
        QSqlQuery fill(dm.DBShort.raw());
        // documents spread evenly over the last 365 days; 5,000 patients, 50,000 visits
        const QStringList setup = {
            QStringLiteral("insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, SRRQ00, SRSJ00, CFLX00, CFZT00, BRXM00,"
                           " CFZJE0) select 100000000 + n, 100000000 + n, 1000000 + n % 5000, lpad((n % 50000)::text, 12, '0'),"
                           " 7101, to_char(current_date - (n % 365), 'YYYYMMDD'), '09:00:00', '西药', '1', '病人' || (n % 5000), 12.5"
                           " from generate_series(1, %1) n")
                .arg(prescriptions),
            QStringLiteral("insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, LSDJ00, ypzsl0)"
                           " select 100000000 + n, 100000000 + n, 50001, '阿莫西林胶囊', 12.5, 1 from generate_series(1, %1) n")
                .arg(prescriptions),
            QStringLiteral("insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, ZLXMJC, SL0000, KDRQ00, KDSJ00, KDKS00, YJKS00, SFDJH0,"
                           " BRXM00) select 200000000 + n, 1000000 + n % 5000, lpad((n % 50000)::text, 12, '0'), '血常规', 1,"
                           " to_char(current_date - (n % 365), 'YYYYMMDD'), '09:30:00', 2001, 3002, 200000000 + n,"
                           " '病人' || (n % 5000) from generate_series(1, %1) n")
                .arg(orders),
            QStringLiteral("insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00)"
                           " select 200000000 + n, 200000000 + n, 1007, 15, 1 from generate_series(1, %1) n")
                .arg(orders),
            QStringLiteral("analyze"),
        };
        // Runs in order, with analyze last so that it sees the loaded rows. Document numbers start
        // from 100000000 for prescriptions and 200000000 for orders, which keeps the two apart at
        // the default size. Row n = 1234 belongs to patient 1001234, visit 000000001234 and name
        // 病人1234.
        for (const QString& s : setup)
            if (!fill.exec(s)) {
                std::fprintf(stderr, "writeoff_bench: %s\n", qPrintable(fill.lastError().text()));
                return 1;
            }
        std::printf("write-off open list, %d prescriptions and %d orders over a year, %d rounds (median of the round's mean)\n",
                    prescriptions, orders, rounds);
        struct Case {
            const char* what;
            TWriteOffFilter f;
            QString bareWhere;  // the same documents, straight from the two tables
        };
        // Both ends are included, so days = 1 covers two dates, yesterday and today. An empty
        // registration number or name stands for no condition on it, as the matching bareWhere
        // shows.
        auto filter = [&](int days, const QString& reg, const QString& name) {
            TWriteOffFilter f;
            f.From = today.addDays(-days);
            f.To = today;
            f.RegistrationNo = reg;
            f.Name = name;
            return f;
        };
        // Same yyyyMMdd form as the to_char dates of the fill, so that comparing as text orders by
        // date.
        const QString from1 = today.addDays(-1).toString("yyyyMMdd"), from7 = today.addDays(-7).toString("yyyyMMdd"),
                      from365 = today.addDays(-365).toString("yyyyMMdd"), to = today.toString("yyyyMMdd");
        // In bareWhere %1 stands for the date column and %2 for the visit number column, whose
        // names differ between the two tables. Each text must pick the same documents as its
        // filter. The name case finds 40 filled prescriptions and 20 orders by default, as one
        // name recurs every 5,000 rows.
        const Case cases[] = {
            {"yesterday and today", filter(1, {}, {}), QStringLiteral("%1 between '") + from1 + "' and '" + to + "'"},
            {"a week, registration contains", filter(7, "00012", {}),
             QStringLiteral("%1 between '") + from7 + "' and '" + to + "' and %2 like '%00012%'"},
            {"a year, name contains", filter(365, {}, "病人1234"),
             QStringLiteral("%1 between '") + from365 + "' and '" + to + "' and BRXM00 like '%病人1234%'"},
        };
        for (const Case& c : cases) {
            int rows = 0;
            const double ours = perRoundMs(rounds, [&] { rows = int(TWriteOffDesk::OpenList(c.f, true).size()); });
            // Each half copies bareWhere before replacing, because replace() changes the string in
            // place and the text is needed twice. The replacement hits every %1 and %2, so a like
            // pattern starting with 1 or 2 right after its percent sign would be damaged. The
            // constant 0 fills the amount column for orders, as both halves of a union need the
            // same number of columns.
            const QString bare =
                QStringLiteral("select CFLSH0, GHH000, BRXM00, SRRQ00, CFZJE0 from YF_MZCF00 where DJH000 <> 0 and BCCFH0 is null and ") +
                QString(c.bareWhere).replace("%1", "SRRQ00").replace("%2", "GHH000") +
                QStringLiteral(" union all select YJDJH0, ZYHGHH, BRXM00, KDRQ00, 0 from YJ_YW0000 where SFDJH0 <> 0 and CXDJH0 is null and ") +
                QString(c.bareWhere).replace("%1", "KDRQ00").replace("%2", "ZYHGHH");
            int bareRows = 0;
            // Reads through the module's own DBHis connection, so no second connection is opened
            // for the comparison.
            const double bareMs = perRoundMs(rounds, [&] { bareRows = bareSelect(dm.DBHis.raw(), bare); });
            std::printf("%s: %d rows (bare %d)\n", c.what, rows, bareRows);
            reportRatio(c.what, ours, bareMs);
            // The ratio means something only if both sides list the same documents, so a different
            // row count fails the run. The remaining cases are still measured.
            if (rows != bareRows) rc = 1;
            // Ends the unit after each case, so the next one does not start inside it.
            ExecSql(QStringLiteral("RollBack"));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writeoff_bench: %s\n", e.what());
        rc = 1;
    }
    // Disconnects while the module is still alive, then drops the global pointer to it. This is
    // reached after an exception as well, with rc already set to 1.
    dm.DisconnectAll();
    frmDB = nullptr;
    return benchExit(rc);
}
