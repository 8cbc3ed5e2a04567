// The insured settlement daily report over a month of 200,000 insured settlements (two fee lines
// each) of eight centres, from "统计(&U)" to the six filled tabs, beside the bare aggregates of the
// same rows: the groups by centre, patient and cashier with their total, the fee lines per
// settlement and one row per settlement.
//   settlementreports_bench [--settlements N] [--rounds N]
#include "benchcluster.h"
#include "benchreports.h"
#include "benchtiming.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "reports/settlementreports.h"

#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeEdit>
#include <cstdio>

namespace {

// One number g runs through the tables: settlement g has registration g, fee document g and
// insurance record g, so the joins meet one to one. The patient is 1 + g % 50000, which gives each
// patient four settlements at the default 200,000.
void Fill(QSqlDatabase db, int settlements) {
    BenchFill run(db);
    run(QStringLiteral("insert into XT_YYXX00 (YYID00, YYQC00, YYJC00, FLAG00) values ('001', '压测医院', '压测', '1')"));
    run(QStringLiteral("insert into BM_BMBM00 (BMBH00, BMMC00, YYID00) select 100 + g, '科室' || g, '001' from generate_series(1, 20) g"));
    // Cashiers 1001 to 1040 are spread over departments 101 to 120; the settlements below draw on
    // the same forty numbers.
    run(QStringLiteral("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00)"
                       " select 1000 + g, '收费员' || g, 'SF' || g, 101 + g % 20, '0' from generate_series(1, 40) g"));
    run(QStringLiteral("insert into BM_FPXM00 (FPXMID, XMMC00, BH0000) select g, '项目' || g, g from generate_series(1, 22) g"));
    // The bare query joins on both the centre code and FBBH00, so the 3 here must match the 3 in
    // the settlements.
    run(QStringLiteral("insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, YBZXLB) select 3, g::text, '医保中心' || g, g::text"
                       " from generate_series(1, 8) g"));
    // The centre follows from the patient number, and the settlements repeat the formula:
    // settlement 10 belongs to patient 11, whose centre is 1 + 11 % 8 = 4 in both tables. Changing
    // one formula alone would set them at odds.
    run(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00, YBKH00, YBBRLB)"
                       " select g, 'BL' || g, '病人' || g, 3, (1 + g % 8)::text, 'YB' || g, '1' from generate_series(1, 50000) g"));
    run(QStringLiteral("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00, BXLB00, FBBH00)"
                       " select g, 'G' || lpad(g::text, 9, '0'), 1 + g % 50000, to_char(current_date - g % 30, 'YYYYMMDD'), 101 + g % 20,"
                       " case when g % 50 = 0 then '生育' else '普通' end, 3 from generate_series(1, %1) g")
            .arg(settlements));
    // Days run from today back to 29 days ago, the range asked for in Figures, and times from
    // 08:00:00 to 17:59:59. The shares add up to the total: 8.50 + 14.00 + 20.00 = 42.50.
    run(QStringLiteral("insert into sf_jzb000 (JZDH00, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, JZY000, HJJE00, FBBH00, YBLB00, ZFJE00,"
                       " GRZHZF, TCJJZF, SFYB00)"
                       " select g, g, 1 + g % 50000, to_char(current_date - g % 30, 'YYYYMMDD'),"
                       " to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS'), 1001 + g % 40, 1001 + g % 40,"
                       " 42.50, 3, (1 + (1 + g % 50000) % 8)::text, 8.50, 14.00, 20.00, 'Y' from generate_series(1, %1) g")
            .arg(settlements));
    run(QStringLiteral("insert into SF_YBSF00 (JZDH00, YBDJH0, YBLB00, ZFJE00, GRZHZF, TCJJZF, SBZHJE, BJZFE0)"
                       " select g, 'YB' || g, (1 + (1 + g % 50000) % 8)::text, 8.50, 14.00, 20.00, 0, 0 from generate_series(1, %1) g")
            .arg(settlements));
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, CZRQ00)"
                       " select g, 1 + g % 50000, g, g, 42.50, to_char(current_date - g % 30, 'YYYYMMDD') from generate_series(1, %1) g")
            .arg(settlements));
    run(QStringLiteral("insert into SF_FYMX00 (DJH000, XH0000, FPXMID, YDJLX0, HJJE00)"
                       " select d, x, 1 + (d + x) % 22, (x - 1)::text, (array[30.00, 12.50])[x]"
                       " from generate_series(1, %1) d, generate_series(1, 2) x")
            .arg(settlements));
    run(QStringLiteral("vacuum analyze"));
}

void Figures(const QStringList& args) {
    const int settlements = BenchArg(args, "--settlements", 200000);
    const int rounds = BenchArg(args, "--rounds", 3);
    BenchCluster cluster(QStringLiteral("kvinsured"), 55591, false);
    if (!cluster.ok()) return;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isValid()) return;
    // The data has to be in place before the desk and the window are made, as the window's lists
    // are filled from the start.
    Fill(bare, settlements);
    QSqlQuery(bare).exec(QStringLiteral("set jit = off"));
    const ReportBenchDesk desk(cluster);
    // Taken once, so the window's date boxes and the bare queries' binds cannot fall on different
    // days.
    const QDate today = AppClock::now().date();
    std::printf("insured settlement daily report: %d settlements of a month, %d rounds\n", settlements, rounds);
    TfrmZYSF_YBBRJS_RBB000 w;
    // Defaults and lists go first; setting them up after the dates and times below could overwrite
    // the chosen period.
    w.SetUpDefaults();
    w.FillLists();
    w.edFromDate->setDate(today.addDays(-29));
    w.edToDate->setDate(today);
    w.edFromTime->setTime(QTime(0, 0, 0));
    w.edToTime->setTime(QTime(23, 59, 59));
    int rows = 0;
    // Index 5 is the sixth tab, counted from 0. Its count is read right after the click, so the
    // click must return with the tabs already filled.
    const double ms = perRoundMs(rounds, [&] {
        w.BtnQuery->click();
        rows = w.TabRows(5)->RecordCount();
    });
    const DbBinds p{{"d1", today.addDays(-29).toString("yyyyMMdd")}, {"d2", today.toString("yyyyMMdd")}};
    // Shared tail of the three bare queries, which refer to its aliases j, c and y. Date and time
    // are compared as a pair: the time limits matter only on the first and last day, and any time
    // on a day between them passes. The left join keeps a settlement that has no insurance record.
    const QString settled = QStringLiteral(
        " from sf_jzb000 j join IC_YBBRLB c on c.YBLB00 = j.YBLB00 and c.FBBH00 = j.FBBH00 left join SF_YBSF00 y on y.JZDH00 = j.JZDH00"
        " where (j.JZRQ00, j.JZSJ00) between (cast(:d1 as varchar), '00:00:00') and (cast(:d2 as varchar), '23:59:59')");
    // The three queries are timed together as one round, to stand against one click that fills the
    // whole report.
    const double bareMs = perRoundMs(rounds, [&] {
        // The grouping sets give the groups and the grand total in one statement. A patient's
        // settlements lie 50,000 apart, a multiple of 40, so they share one cashier: 50,000 groups
        // of four, plus the total row.
        bareSelect(bare,
                   QStringLiteral("select c.YBMC00, j.BRID00, j.JZY000, sum(j.HJJE00), sum(j.ZFJE00), sum(j.GRZHZF), sum(j.TCJJZF),"
                                  " sum(y.SBZHJE), sum(y.BJZFE0)") + settled +
                       QStringLiteral(" group by grouping sets ((c.YBMC00, j.BRID00, j.JZY000), ())"),
                   p);
        // Filtered sums turn fee lines into columns, one row per settlement. The first is 30.00
        // throughout; the second is null unless a line has invoice item 1, as for settlement 21,
        // whose first line gives 1 + 22 % 22 = 1.
        bareSelect(bare,
                   QStringLiteral("select f.JZDH00, sum(m.HJJE00) filter (where m.YDJLX0 = '0'), sum(m.HJJE00) filter (where m.FPXMID = 1)"
                                  " from SF_BRFY00 f join SF_FYMX00 m on m.DJH000 = f.DJH000 where f.JZDH00 in (select j.JZDH00") + settled +
                       QStringLiteral(") group by f.JZDH00"),
                   p);
        bareSelect(bare, QStringLiteral("select j.*, y.*") + settled, p);
    });
    // Tells whether a message box came up during the run, since a report that was refused would
    // make the time meaningless.
    std::printf("settlements' tab: %d rows, shown %s\n", rows, DialogHook::shown().isEmpty() ? "nothing else" : "a box");
    reportMachineLoad();
    reportRatio("insured settlement daily report, a month", ms, bareMs);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to precede the application object, which picks its platform when built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Figures(app.arguments());
    return benchExit();
}
