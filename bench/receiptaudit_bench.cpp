// Receipt audit figures on a throw-away cluster with the demo hospital and a month of 10^6 papers of
// twenty cashiers: one cashier's day listed with its footers, as the audit window reads it (list
// on the report connection and the footers' aggregate), against the bare indexed SELECT of the same
// rows plus a bare sum; the month's footers alone against a bare sum; and a book's use list of
// 2,000 papers against its bare SELECT.
//
//   receiptaudit_bench [--rounds 20] [--rows 1000000]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "receipts/receiptstock.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitApplicationDefaults();
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 20);
    const int rows = BenchArg(args, "--rows", 1000000);
    BenchCluster cluster(QStringLiteral("kv_auditbench"), 54391, true);
    if (!cluster.ok()) return 1;
    TfrmDB db;
    try {
        db.ConnectMain(cluster.params());
    } catch (const EDatabaseError& e) {
        std::printf("database: %s\n", qPrintable(e.message()));
        return 1;
    }
    DialogHook::activate();
    LoginSession.OperatorId = 1;

    // papers over the thirty days before 20261101, twenty cashiers, one book of 2,000 of them
    ExecSql(QStringLiteral(
        "insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00) select 8800 + c, concat('稽核员', c), concat('AB', c), 1001, '1'"
        " from generate_series(1, 20) c on conflict do nothing"));
    // Each paper's columns come from its number n by remainders, so the same --rows gives the same
    // data again: n = 44 gives cashier 8804, 稽核员4, on 20261015 at 08:00:44, with 55.00 in XJJE00
    // and 1.00 in YHKJE0. Times stay between 08:00:00 and 17:59:59.
    ExecSql(QStringLiteral(
                "insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, FZPJH0, PJXH00, PJLYID, CZY000, CZYXM0, XM0000, XJJE00, YHKJE0, PJZT00,"
                " DYRQ00, DYSJ00, SFDY00, CZYKS0)"
                " select 8800000000 + n, case when n % 10 = 0 then 7 else 1 end, case when n % 10 = 0 then '预交金收据' else '门诊发票' end,"
                " 8800000000 + n, lpad(n::text, 8, '0'), case when n <= 2000 then 880001 end, 8800 + n % 20, concat('稽核员', n % 20),"
                " '病人', (n % 500) * 1.25, (n % 7) * 0.5, case when n % 50 = 0 then '1' else '0' end,"
                " to_char(date '20261001' + (n % 30), 'YYYYMMDD'), to_char(time '08:00' + (n % 36000) * interval '1 second', 'HH24:MI:SS'),"
                " 'Y', 1001 from generate_series(1, %1) n")
                .arg(rows));
    // The list is read on the report connection, and another connection sees the papers only once
    // they are committed; the ANALYZE then gives the planner statistics for the bulk-loaded table
    // before anything is timed.
    ExecSql(QStringLiteral("Commit"));
    ExecSql(QStringLiteral("analyze SF_PJSYQK"));
    ExecSql(QStringLiteral("Commit"));

    // The date and the cashier have to agree with the remainders above: n % 20 = 4 and n % 30 = 14
    // meet at n = 44, 104, 164 and so on, one paper in sixty, or 16,666 of 10^6. This cashier has
    // papers on the 5th, 15th and 25th alone, so another date could time an empty list.
    ReceiptStock::AuditFilter day;
    day.fromDate = day.toDate = QDate(2026, 10, 15);
    day.fromTime = QTime(0, 0, 1);
    day.toTime = QTime(23, 59, 59);
    day.cashier = QStringLiteral("稽核员4");
    TGridQuery list;
    const auto audit = [&] {
        ReceiptStock::PrepareAuditQuery(list, day, true);
        ReceiptStock::OpenList(list);
        ReceiptStock::ReadAuditTotals(day);
    };
    // Dates and times are fixed-width text, so the row comparison orders them by date first and
    // then by time. The bounds and the name repeat `day` by hand; a change to one without the
    // other would compare different rows.
    const QString bareRows = QStringLiteral(
        "select * from SF_PJSYQK where (DYRQ00, DYSJ00) >= ('20261015', '00:00:01') and (DYRQ00, DYSJ00) <= ('20261015', '23:59:59')"
        " and CZYXM0 = '稽核员4' order by PLBH00, DYRQ00, DYSJ00, PJH000");
    const QString bareSum = QStringLiteral(
        "select count(*), sum(XJJE00), sum(ZZJE00), sum(YHKJE0), sum(DZQBJE) from SF_PJSYQK where (DYRQ00, DYSJ00) >= ('20261015', '00:00:01')"
        " and (DYRQ00, DYSJ00) <= ('20261015', '23:59:59') and CZYXM0 = '稽核员4' and PJXH00 not like '-%'");
    const auto bare = [&] {
        bareSelect(db.DBHis.raw(), bareRows);
        bareSelect(db.DBHis.raw(), bareSum);
    };
    audit();
    std::printf("one cashier's day: %d papers of %d\n", list.RecordCount(), rows);
    reportRatio("audit: a cashier's day, list and footers", perRoundMs(rounds, audit), perRoundMs(rounds, bare));

    // The copy keeps the day's time bounds, while the bare sum below filters by date alone; both
    // cover the same papers because none is timed outside 08:00:00 to 17:59:59.
    ReceiptStock::AuditFilter month = day;
    month.fromDate = QDate(2026, 10, 1);
    month.toDate = QDate(2026, 10, 31);
    month.cashier.clear();
    const QString bareMonth = QStringLiteral(
        "select count(*), sum(XJJE00), sum(ZZJE00), sum(YHKJE0), sum(DZQBJE) from SF_PJSYQK where DYRQ00 between '20261001' and '20261031'"
        " and PJXH00 not like '-%'");
    // A quarter of the rounds, 5 for the default 20, with a floor of one since integer division
    // makes 0 of fewer than four.
    reportRatio("audit: the month's footers (10^6 papers)", perRoundMs(std::max(1, rounds / 4), [&] { ReceiptStock::ReadAuditTotals(month); }),
                perRoundMs(std::max(1, rounds / 4), [&] { bareSelect(db.DBHis.raw(), bareMonth); }));

    TGridQuery use;
    // The book holds papers 1 to 2000, so its list stays at 2,000 rows however far --rows is
    // raised; a smaller --rows than that shortens it.
    const auto book = [&] {
        ReceiptStock::PrepareBookUseQuery(use, 880001);
        ReceiptStock::OpenList(use);
    };
    book();
    std::printf("book use list: %d papers\n", use.RecordCount());
    reportRatio("stock: a book's use list", perRoundMs(rounds, book), perRoundMs(rounds, [&] {
                    bareSelect(db.DBHis.raw(), QStringLiteral("select * from SF_PJSYQK where PJLYID = 880001 order by PJXH00 desc"));
                }));
    return benchExit();
}
