// The income of particular items by executing and ordering department over a month of 1,000,000
// fee lines (second-level accounting items, every item, the settlement's moment), from "统计(&U)" to
// the filled grid, beside the bare aggregate of the same lines.
//   itemincome_bench [--lines N] [--rounds N]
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
#include "reports/itemincome.h"

#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeEdit>
#include <cstdio>

namespace {

// Documents of three lines each over the 30 days up to today, each settled the same moment, in
// forty departments ordering and executing; 200 fee items under twenty second-level items.
void FillItemLines(QSqlDatabase db, int lines) {
    BenchFill run(db);
    // Whole documents only: 1,000,000 lines give 333,333 documents and so 999,999 fee lines.
    const int docs = lines / 3;
    run(QStringLiteral("insert into BM_BMBM00 (BMBH00, BMMC00, PXXH00) select 100 + g, '科室' || g, g from generate_series(1, 40) g"));
    run(QStringLiteral("insert into bm_yyhsxm (BH0000, hxxmmc) select lpad(g::text, 2, '0'), '一级' || g from generate_series(1, 5) g"));
    // Builds four-digit codes whose first two digits are a first-level item: g = 7 gives 7 / 4 + 1
    // = 2 and 7 % 4 + 1 = 4, so 0204 under 02.
    run(QStringLiteral("insert into bm_yyhsxm (BH0000, hxxmmc) select lpad((g / 4 + 1)::text, 2, '0') || lpad((g % 4 + 1)::text, 2, '0'),"
                       " '二级' || g from generate_series(0, 19) g"));
    // Repeats the code arithmetic on g % 20, so each second-level item gets ten fee items: 7, 27,
    // 47 and so on share 0204.
    run(QStringLiteral("insert into BM_YYSFXM (SFXMID, XMMC00, HSXMBH) select g,"
                       " '收费' || g, lpad((g % 20 / 4 + 1)::text, 2, '0') || lpad((g % 4 + 1)::text, 2, '0') from generate_series(1, 200) g"));
    run(QStringLiteral("insert into sf_jzb000 (JZDH00, BRID00, JZRQ00, JZSJ00, HJJE00, ZFJE00)"
                       " select g, g, to_char(current_date - g % 30, 'YYYYMMDD'),"
                       " to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS'), 30, 30 from generate_series(1, %1) g").arg(docs));
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, JFLBID, CZRQ00, CZSJ00)"
                       " select g, g, g, g, 30, 0, to_char(current_date - g % 30, 'YYYYMMDD'),"
                       " to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS') from generate_series(1, %1) g").arg(docs));
    run(QStringLiteral("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, KDKS00, ZXKS00)"
                       " select d, 1 + (d * 3 + x) % 200, (array[12.50, 7.25, 10.25])[x], x, 101 + d % 40, 101 + (d / 7 + x) % 40"
                       " from generate_series(1, %1) d, generate_series(1, 3) x").arg(docs));
    // PostgreSQL refuses VACUUM inside a transaction block, so this fill must not be wrapped in
    // one.
    run(QStringLiteral("vacuum analyze"));
}


// Fills the tables over the bare connection, drives the report window as a user would, and times
// its query button against the bare aggregate. It returns without a figure when the cluster or the
// bare connection is not usable.
void Figures(const QStringList& args) {
    const int lines = BenchArg(args, "--lines", 1000000);
    const int rounds = BenchArg(args, "--rounds", 3);
    BenchCluster cluster(QStringLiteral("kvitemincome"), 55579, false);
    if (!cluster.ok()) return;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isValid()) return;
    FillItemLines(bare, lines);
    // The setting belongs to the session, so this line touches the bare connection only.
    QSqlQuery(bare).exec(QStringLiteral("set jit = off"));
    const ReportBenchDesk desk(cluster);
    const QDate today = AppClock::now().date();
    // Today and the 29 days before it are the 30 days that g % 30 spreads the documents over, so
    // the period takes in all of them.
    const DbBinds period{{"d1", today.addDays(-29).toString("yyyyMMdd")}, {"d2", today.toString("yyyyMMdd")}};
    std::printf("particular-item income: %d fee lines over a month, %d rounds\n", lines, rounds);
    TfrmZYSF_TDXMTJ_JSBB000 w;
    w.SetUpDefaults();
    w.FillLists();
    // The period is set after the defaults and lists are in place, so that these values are the
    // ones that stand; with the times below it equals the bounds of the bare SELECT.
    w.edFromDate->setDate(today.addDays(-29));
    w.edToDate->setDate(today);
    w.edFromTime->setTime(QTime(0, 0, 0));
    w.edToTime->setTime(QTime(23, 59, 59));
    w.ckCYSJ->setChecked(true);
    w.ExpandComboBox1->setCurrentIndex(2);
    int rows = 0;
    const double ms = perRoundMs(rounds, [&] {
        // click() runs the connected handler before it returns, so the timing includes the query
        // and what the handler does with its rows.
        w.BtnQuery->click();
        rows = w.qryResult->RecordCount();
    });
    // the same lines grouped by the two departments: what the report shows
    const double bareMs = perRoundMs(rounds, [&] {
        // Date and time are compared as a pair, and yyyyMMdd text sorts by date. The length test
        // also drops lines without a matching fee item, whose HSXMBH is null after the left join.
        bareSelect(bare, QStringLiteral("select coalesce(m.ZXKS00, m.KDKS00, 0), coalesce(m.KDKS00, 0), sum(m.HJJE00)"
                                        " from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                                        " join sf_jzb000 j on j.JZDH00 = d.JZDH00 and d.JZDH00 <> 0"
                                        " left join BM_YYSFXM x on x.SFXMID = m.XMBH00"
                                        " where (j.JZRQ00, j.JZSJ00) >= (cast(:d1 as varchar), '00:00:00')"
                                        " and (j.JZRQ00, j.JZSJ00) <= (cast(:d2 as varchar), '23:59:59')"
                                        " and length(x.HSXMBH) >= 4 group by 1, 2"), period);
    });
    // Tells whether a message box came up during the run, since a figure taken with one may not
    // stand for the report itself.
    std::printf("particular-item income: %d rows, shown %s\n", rows, DialogHook::shown().isEmpty() ? "nothing else" : "a box");
    reportMachineLoad();
    reportRatio("particular-item income (second level, all items, settlement time), a month", ms, bareMs);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first;
    // it lets the window run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window and the cluster are locals of Figures, so they are gone before app is destroyed.
    Figures(app.arguments());
    return benchExit();
}
