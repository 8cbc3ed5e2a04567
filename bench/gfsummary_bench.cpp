// Prints the cost of a public-medical summary of a contract unit holding 20,000 fee lines (2,000
// patients, five documents of two lines each, beside as many lines of another unit and settled
// documents): the window's query (lines, items, totals) against the bare SELECT of the lines, and
// the summary (the server entry that locks the unit and the documents, counts again, writes the
// summary and links the documents, then the commit) against the bare aggregate of the same
// selection, with the summary's round trips. The summary is undone between rounds, outside the figure.
//   gfsummary_bench [--rounds N]
#include "benchcluster.h"
#include "benchpatients.h"
#include "benchtiming.h"
#include "charging/gfsummary.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <cstdio>

namespace {

constexpr int kPatients = 2000;

void undoSummaries() {
    ExecSql(QStringLiteral("delete from SF_TYJZDJ"));
    ExecSql(QStringLiteral("delete from SF_TYJZMX"));
    ExecSql(QStringLiteral("delete from SF_TYBRJZ"));
    ExecSql(QStringLiteral("COMMIT"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 10);

    BenchCluster cluster(QStringLiteral("kv_gfsummarybench"), 54473, true);
    if (!cluster.ok()) return 1;
    TfrmDB module;
    const QDate today = QDate::currentDate();
    const bool made = BenchPrepare(module, cluster, [] {
        // units 1 and 2: 2,000 public-medical patients each, five documents of two lines in the last ten
        // days; unit 1 also has as many documents settled already
        BenchUnitPatients(500000, 2 * kPatients, "GF", "公费", 2, false);
        ExecSql(QStringLiteral(
            "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, CZYXM0)"
            " select 50000000 + p * 10 + d, 500000 + p, case when d >= 5 then 1 else 0 end, 21, '0', 4,"
            " to_char(current_date - (p + d) % 10, 'YYYYMMDD'), '09:00:00', '演示收费员'"
            " from generate_series(0, %1) p, generate_series(0, 9) d")
                    .arg(2 * kPatients - 1));
        ExecSql(QStringLiteral(
            "insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, ZFJE00, JZJE00, GFJE00, FPXMID)"
            " select f.DJH000, x.item, x.amount, x.n, x.name, x.amount * 0.2, x.amount * 0.8, 0, x.fp"
            " from SF_BRFY00 f, (values (1, 1001, 15.00, '胸部正位片', 13), (2, 1007, 6.00, '血常规', 15)) x(n, item, amount, name, fp)"
            " where f.DJH000 >= 50000000"));
    });
    if (!made) return 1;
    const QDate from = today.addDays(-9);
    TGfSummaryQuery shown = TPublicMedicalSummary::Query(1, from, today);
    ExecSql(QStringLiteral("COMMIT"));
    std::printf("unit 1: %lld lines, total %s\n", static_cast<long long>(shown.lines.size()), qPrintable(shown.total.toString(2)));
    if (shown.lines.size() < kPatients * 10) std::fprintf(stderr, "fewer lines than made\n");

    // the window's query against the bare SELECT of its lines
    const double queryMs = perRoundMs(rounds, [&] {
        shown = TPublicMedicalSummary::Query(1, from, today);
        ExecSql(QStringLiteral("COMMIT"));
    });
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    const DbBinds binds{{QStringLiteral("ks"), from.toString("yyyyMMdd")}, {QStringLiteral("js"), today.toString("yyyyMMdd")}};
    const QString bareLines = QStringLiteral(
        "select d.DJH000, e.BRBLH0, e.BRXM00, a.XMMC00, a.HJJE00, a.ZFJE00, a.JZJE00, a.GFJE00, d.CZRQ00, d.CZSJ00, d.CZYXM0"
        " from BM_BRXXB0 e join SF_BRFY00 d on d.BRID00 = e.BRID00 join SF_FYMX00 a on a.DJH000 = d.DJH000"
        " where e.TYDWID = 1 and d.JZDH00 = 0 and d.CZRQ00 between :ks and :js order by e.BRBLH0, d.CZRQ00, d.CZSJ00");
    const double bareQueryMs = perRoundMs(rounds, [&] { bareSelect(bare, bareLines, binds); });
    reportRatio("query of 20,000 lines vs bare SELECT", queryMs, bareQueryMs);

    // the summary against the bare aggregate
    const int trips = roundTripsOf([&] { TPublicMedicalSummary::Settle(shown, 1); });
    undoSummaries();
    double settleMs = 0;
    int failed = 0;
    for (int i = 0; i <= rounds; ++i) {
        QElapsedTimer t;
        t.start();
        const TGfSummaryResult r = TPublicMedicalSummary::Settle(shown, 1);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (!r.ok) {
            ++failed;
            std::fprintf(stderr, "summary refused: %s\n", qPrintable(r.message));
        }
        if (i > 0) settleMs += ms;  // the first is the warm-up
        undoSummaries();
    }
    settleMs /= rounds;
    const QString bareAggregate = QStringLiteral(
        "select sum(a.HJJE00), sum(a.ZFJE00), sum(a.JZJE00), sum(a.GFJE00), count(distinct a.FPXMID)"
        " from BM_BRXXB0 e join SF_BRFY00 d on d.BRID00 = e.BRID00 join SF_FYMX00 a on a.DJH000 = d.DJH000"
        " where e.TYDWID = 1 and e.FBBH00 not in (1, 3) and d.JZDH00 = 0 and d.CZRQ00 between :ks and :js");
    const double bareAggMs = perRoundMs(rounds, [&] { bareSelect(bare, bareAggregate, binds); });
    reportRatio("summary of 20,000 lines vs bare aggregate", settleMs, bareAggMs);
    reportFigure("summary: round trips", trips, "round trips");
    reportFigure("summary: refused rounds", failed, "rounds");
    return benchExit();
}
