// The card-business list over a journal of 500,000 records (a week of them listed, from "统计(&U)" to
// the filled grid) beside the bare indexed select of the same rows, and the unsettled-fee summary
// over 300,000 unsettled lines beside the bare aggregate of those lines by fee class.
//   cashierreports_bench [--records N] [--lines N] [--rounds N]
#include "benchcluster.h"
#include "benchreports.h"
#include "benchtiming.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "reports/cashierreports.h"

#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeEdit>
#include <cstdio>

namespace {

// 50 operators' card business over 30 days; 50,000 patients with their cards; fee documents of
// three lines, a third of them unsettled and a tenth settled after the moment.
void Fill(QSqlDatabase db, int records, int lines) {
    // The statements run in order on the connection passed in.
    BenchFill run(db);
    // Operators get numbers 1001 to 1050, the same range that 1001 + g % 50 gives in the journal
    // below, so each journal record finds its operator.
    run(QStringLiteral("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00)"
                       " select 1000 + g, '收费员' || g, 'SF' || g, 1001, '0' from generate_series(1, 50) g"));
    run(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00, JKRQ00, JKSJ00)"
                       " select 5000000 + g, 'YL' || g, '病人' || g, 1 + g % 3, '0', to_char(current_date - g % 30, 'YYYYMMDD'), '08:00:00'"
                       " from generate_series(1, 50000) g"));
    // Card and patient share the number g, and the journal takes both from 1 + g % 50000, so a
    // record's card belongs to the record's patient.
    run(QStringLiteral("insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0)"
                       " select 'YL' || lpad(g::text, 11, '0'), 'YL' || g, 'M' || g, 'SLE4442', '1', 5000000 + g, '0'"
                       " from generate_series(1, 50000) g"));
    // Records spread evenly over 30 days ending today, at times from 08:00:00 to 17:59:59. The
    // modulo signs are followed by a space because QString::arg takes a percent sign with a digit
    // right after it as a place marker.
    run(QStringLiteral("insert into IC_YWLS00 (ICKH00, KLDH00, ICKLB0, YWCZ00, BRID00, FSJE00, YGBH00, CZRQ00, CZSJ00)"
                       " select 'YL' || lpad((1 + g % 50000)::text, 11, '0'), 'SLE4442', '0', (array['1', '1', '1', '3', '4', '5', 'C'])[1 + g % 7],"
                       " 5000000 + 1 + g % 50000, case when g % 3 = 0 then 0 else 10 end, 1001 + g % 50,"
                       " to_char(current_date - g % 30, 'YYYYMMDD'), to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS')"
                       " from generate_series(1, %1) g")
            .arg(records));
    const int docs = lines;  // one in three documents unsettled: `lines` unsettled lines of three per document
    // Documents whose number divides by 3 get no settlement. Of the others, those that divide by
    // 10 are settled tomorrow and so still count as unsettled at the end of today: document 10 is
    // one, document 9 has no settlement at all.
    run(QStringLiteral("insert into sf_jzb000 (JZDH00, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00)"
                       " select 6000000 + g, 5000000 + 1 + g % 50000, case when g % 10 = 0 then to_char(current_date + 1, 'YYYYMMDD')"
                       " else to_char(current_date - g % 30, 'YYYYMMDD') end, '18:00:00', 1001, 30 from generate_series(1, %1) g where g % 3 <> 0")
            .arg(docs));
    // The settlement number repeats the document's own, 6000000 + g, to match sf_jzb000, and 0
    // marks a document without one. The condition on g % 3 must stay the same as in the insert
    // above, or documents would point at settlements that don't exist.
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, CZRQ00, CZSJ00, BRFB00)"
                       " select 6000000 + g, 5000000 + 1 + g % 50000, case when g % 3 = 0 then 0 else 6000000 + g end, 30,"
                       " to_char(current_date - g % 30, 'YYYYMMDD'), to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS'),"
                       " 1 + g % 3 from generate_series(1, %1) g")
            .arg(docs));
    // The three amounts, 12.50, 7.25 and 10.25, add up to the 30 written in the document's header
    // and in the settlement. All lines share one invoice item, so the summary splits by fee class
    // alone.
    run(QStringLiteral("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, FPXMID)"
                       " select 6000000 + d, null, (array[12.50, 7.25, 10.25])[x], x, (select min(FPXMID) from BM_FPXM00)"
                       " from generate_series(1, %1) d, generate_series(1, 3) x")
            .arg(docs));
    // PostgreSQL refuses VACUUM inside a transaction block, so this connection must not have one
    // open here. It gives the planner statistics of the filled tables before anything is timed.
    run(QStringLiteral("vacuum analyze"));
}


// Fills the database over the bare connection, then times each report window by clicking its query
// button and sets that beside selects on the bare connection. The cluster is declared first and so
// is destroyed last, after the desk and the windows that use it.
void Figures(const QStringList& args) {
    const int records = BenchArg(args, "--records", 500000);
    const int lines = BenchArg(args, "--lines", 300000);
    const int rounds = BenchArg(args, "--rounds", 3);
    BenchCluster cluster(QStringLiteral("kvcashier"), 55579, false);
    if (!cluster.ok()) return;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isValid()) return;
    Fill(bare, records, lines);
    // The setting holds for this session only. It keeps the time PostgreSQL may spend compiling
    // expressions of a costly plan out of the bare figures.
    QSqlQuery(bare).exec(QStringLiteral("set jit = off"));
    const ReportBenchDesk desk(cluster);
    // The fill dates its rows by the server's current_date while the windows and the bare selects
    // are bounded by this date, so the row counts below hold only when both name the same day.
    const QDate today = AppClock::now().date();
    std::printf("card business: %d records over 30 days, a week listed; unsettled fees: %d unsettled lines; %d rounds\n", records,
                lines, rounds);
    {
        TfrmMZSF_CardTJ w;
        // The defaults go in first, since the dates and times set after them must be the ones that
        // stand.
        w.SetUpDefaults();
        // Six days back plus today makes seven of the 30 days: with 500,000 records that is
        // 116,668 rows.
        w.edFromDate->setDate(today.addDays(-6));
        w.edToDate->setDate(today);
        w.edFromTime->setTime(QTime(0, 0, 0));
        w.edToTime->setTime(QTime(23, 59, 59));
        w.edCZLB00->setEditText(QString());
        int rows = 0;
        // click() runs the connected handler before it returns, so the round covers the window's
        // whole path from the button to the counted rows.
        const double ms = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            rows = w.qryResult->RecordCount();
        });
        // Dates are stored as yyyyMMdd text, which sorts in date order, so plain text bounds work.
        const DbBinds p{{"d1", today.addDays(-6).toString("yyyyMMdd")}, {"d2", today.toString("yyyyMMdd")}};
        const double bareMs = perRoundMs(rounds, [&] {
            // Date and time are compared as a pair: the time counts only on the first and the last
            // day. Comparing the two columns separately would apply the hours to the days between
            // as well.
            bareSelect(bare,
                       QStringLiteral("select a.ICKH00, a.CZRQ00, a.CZSJ00, a.YGBH00, a.FSJE00, a.YWCZ00, a.BRID00 from IC_YWLS00 a"
                                      " where (a.CZRQ00, a.CZSJ00) between (cast(:d1 as varchar), '00:00:00') and (cast(:d2 as varchar), '23:59:59')"),
                       p);
        });
        // the same rows through the view, as the window reads them (its joins to card, patient and staff)
        const double viewMs = perRoundMs(rounds, [&] {
            // The condition on the date alone drops no row, since the pair comparison already
            // implies it.
            bareSelect(bare,
                       QStringLiteral("select * from VW_SF_ICYWLS a where a.CZRQ00 between cast(:d1 as varchar) and cast(:d2 as varchar)"
                                      " and (a.CZRQ00, a.CZSJ00) between (cast(:d1 as varchar), '00:00:00') and (cast(:d2 as varchar), '23:59:59')"),
                       p);
        });
        // A message box during the query would mean that the time is not that of a plain listing,
        // so the line tells whether one was shown.
        std::printf("card business list: %d rows, shown %s\n", rows, DialogHook::shown().isEmpty() ? "nothing else" : "a box");
        reportMachineLoad();
        reportRatio("card business list, a week of 500,000 records", ms, bareMs);
        // The first ratio includes the cost of the view's joins; this one leaves the window's own
        // share on top of them.
        reportRatio("card business list against the view's bare select", ms, viewMs);
    }
    {
        TFrmMZSF_WJSFYHZ w;
        w.FillDefaults();
        // The summary is taken at one moment, not over a range. The time is moved to the day's
        // last second to agree with the 23:59:59 in the bare aggregate.
        w.edFromTime->setTime(QTime(23, 59, 59));
        int rows = 0;
        const double ms = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            rows = w.qryResult->RecordCount();
        });
        const DbBinds p{{"d", today.toString("yyyyMMdd")}};
        // A document counts when it was written by the moment and has settlement number 0 or a
        // settlement later than the moment. The left join keeps the documents with number 0, which
        // have no settlement row. The empty grouping set adds one grand total row to the rows by
        // fee class and item.
        const double bareMs = perRoundMs(rounds, [&] {
            bareSelect(bare,
                       QStringLiteral("select d.BRFB00, f.BH0000, sum(m.HJJE00) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                                      " left join BM_FPXM00 f on f.FPXMID = m.FPXMID left join sf_jzb000 j on j.JZDH00 = d.JZDH00"
                                      " where (d.CZRQ00, d.CZSJ00) <= (cast(:d as varchar), '23:59:59')"
                                      " and (d.JZDH00 = 0 or (j.JZRQ00, j.JZSJ00) > (cast(:d as varchar), '23:59:59'))"
                                      " group by grouping sets ((d.BRFB00, f.BH0000), ())"),
                       p);
        });
        std::printf("unsettled summary: %d rows, shown %s\n", rows, DialogHook::shown().isEmpty() ? "nothing else" : "a box");
        reportMachineLoad();
        reportRatio("SP_SF_WJFYHZ over the unsettled lines", ms, bareMs);
    }
}

}  // namespace

// The work sits in Figures so that its windows, connections and cluster are gone before benchExit
// gives the exit code, while the QApplication they need still exists.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Figures(app.arguments());
    return benchExit();
}
