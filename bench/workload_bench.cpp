// The doctors' workload over a month of 1,000,000 fee lines and 100,000 registrations in three time
// slots, from "统计(&U)" to the filled grid, beside the bare aggregates of the same rows; the
// registration counts by department, doctor and category over a year of registrations beside one
// bare GROUPING SETS query.
//   workload_bench [--lines N] [--registrations N] [--year N] [--rounds N]
#include "benchcluster.h"
#include "benchreports.h"
#include "benchtiming.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "reports/workloadreports.h"

#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableWidget>
#include <QTimeEdit>
#include <cstdio>

namespace {

// Fee documents of three lines over the 30 days up to today by 200 doctors of forty departments;
// the month's registrations with them, and a year's registrations before.
void Fill(QSqlDatabase db, int lines, int registrations, int year) {
    BenchFill run(db);
    // Whole documents only: 1,000,000 lines give 333,333 documents and so 999,999 lines.
    const int docs = lines / 3;
    run(QStringLiteral("insert into XT_YYXX00 (YYID00, YYQC00, YYJC00, FLAG00) values ('001', '压测医院', '压测', '1')"));
    // Departments get the numbers 101 to 140, which the doctors, fee lines and registrations below
    // compute again with 101 + ... % 40.
    run(QStringLiteral("insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, PXXH00) select 100 + g, '科室' || g, '001', g from generate_series(1, 40) g"));
    run(QStringLiteral("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00, SFYS00)"
                       " select 1000 + g, '医生' || g, 'YS' || g, 101 + g % 40, '0', 'Y' from generate_series(1, 200) g"));
    // Tolerates categories that are already in the table. The registrations below use the numbers
    // 1 to 3.
    run(QStringLiteral("insert into BM_GHLBB0 (LBBH00, LBMC00) values (1, '普通'), (2, '专家'), (3, '急诊') on conflict do nothing"));
    run(QStringLiteral("insert into BM_FPXM00 (FPXMID, XMMC00, BH0000) select g, case when g < 4 then '药费' || g else '项目' || g end, g"
                       " from generate_series(1, 20) g"));
    // Spreads 200 charge items evenly over the 20 invoice items, ten to each; item 20 wraps round
    // to invoice item 1.
    run(QStringLiteral("insert into BM_YYSFXM (SFXMID, XMMC00, MZFPID) select g, '收费' || g, 1 + g % 20 from generate_series(1, 200) g"));
    run(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00)"
                       " select g, 'BL' || g, '病人' || g, 1, '0' from generate_series(1, 50000) g"));
    // Dates run from today back to 29 days ago, and times from 08:00:00 to 17:59:59, since 36000
    // seconds are ten hours. The total of 30 must equal the sum of the three lines inserted next.
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, CZRQ00, CZSJ00)"
                       " select g, 1 + g % 50000, g, g, 30, to_char(current_date - g % 30, 'YYYYMMDD'),"
                       " to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS') from generate_series(1, %1) g")
            .arg(docs));
    // SQL arrays count from 1, so x picks 12.50, 7.25 and 10.25, which add up to the document's
    // 30. Both doctor and department follow from d % 200, so a doctor appears with one department
    // only: document 45 goes to doctor 1046 in department 106.
    run(QStringLiteral("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, KDKS00, KDYS00)"
                       " select d, 1 + (d * 3 + x) % 200, (array[12.50, 7.25, 10.25])[x], x, 101 + (d % 200) % 40, 1001 + d % 200"
                       " from generate_series(1, %1) d, generate_series(1, 3) x")
            .arg(docs));
    // The first %1 rows fall in the last 30 days and the rest 30 to 364 days back, so the two
    // groups never share a day. With the defaults, row 100001 lands 201 days ago. Doctor number
    // and name come from the same remainder and match the staff table.
    run(QStringLiteral("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHSJ00, GHKS00, GHLB00, JZYS00, JZYSXM, GHJE00, GHYXM0, SFYY00,"
                       " THBZ00)"
                       " select g, 'G' || lpad(g::text, 9, '0'), 1 + g % 50000,"
                       " to_char(current_date - case when g <= %1 then g % 30 else 30 + g % 335 end, 'YYYYMMDD'),"
                       " to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS'), 101 + (g % 200) % 40, (1 + g % 3)::text,"
                       " 1001 + g % 200, '医生' || (1 + g % 200), 8, '挂号员', 'N', '1' from generate_series(1, %2) g")
            .arg(registrations)
            .arg(registrations + year));
    // PostgreSQL refuses VACUUM inside a transaction block, so this must stay a statement of its
    // own. It also gives the planner statistics for the freshly loaded tables.
    run(QStringLiteral("vacuum analyze"));
}


// Date and time are joined with nothing between them: 5 March 2024 and "08:00:00" give
// "2024030508:00:00".
QString slot(const QDate& d, const char* t) { return d.toString("yyyyMMdd") + QString::fromLatin1(t); }

// Fills the cluster over the bare connection first, then drives one report window through both
// modes. The window lives in an inner block, so it is destroyed before the desk and the cluster it
// works on.
void Figures(const QStringList& args) {
    const int lines = BenchArg(args, "--lines", 1000000);
    const int registrations = BenchArg(args, "--registrations", 100000);
    const int year = BenchArg(args, "--year", 365000);
    const int rounds = BenchArg(args, "--rounds", 3);
    BenchCluster cluster(QStringLiteral("kvworkload"), 55578, false);
    if (!cluster.ok()) return;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isValid()) return;
    Fill(bare, lines, registrations, year);
    // Holds for this session alone and keeps the time for compiling expressions out of the bare
    // figures.
    QSqlQuery(bare).exec(QStringLiteral("set jit = off"));
    const ReportBenchDesk desk(cluster);
    // The seeded dates count back from the server's current_date, so the ranges below fit the data
    // as long as both clocks agree on the day.
    const QDate today = AppClock::now().date();
    std::printf("doctor workload: %d fee lines, %d registrations over a month, %d before it, %d rounds\n", lines, registrations, year,
                rounds);
    {
        TfrmMZSF_YSGZL0_TJ0000 w;
        w.SetUpDefaults();
        w.FillLists();
        // Both ends count, so 29 days back gives the 30 days that the fee documents cover.
        w.edFromDate->setDate(today.addDays(-29));
        w.edToDate->setDate(today);
        w.edFromTime->setTime(QTime(0, 0, 0));
        w.edToTime->setTime(QTime(23, 59, 59));
        w.PageControl1->setCurrentIndex(0);
        // three slots: the month, a week inside it (counted once) and a morning
        w.Setup([&](TfrmMZSF_SetupGHTJ0& d) {
            // The rows must exist before setItem is called, as a table widget ignores items
            // outside its range. Rows 2 and 3 are written here and row 1 is left as the dialog has
            // it.
            d.StringGrid->setRowCount(4);
            // Lies wholly inside the month, so it overlaps the first slot without adding any rows
            // of its own.
            d.StringGrid->setItem(2, 1, new QTableWidgetItem(slot(today.addDays(-7), "00:00:00")));
            d.StringGrid->setItem(2, 2, new QTableWidgetItem(slot(today.addDays(-1), "23:59:59")));
            // Forty days back is beyond the oldest fee document, so of the seeded data only
            // registrations fall in this slot.
            d.StringGrid->setItem(3, 1, new QTableWidgetItem(slot(today.addDays(-40), "08:00:00")));
            d.StringGrid->setItem(3, 2, new QTableWidgetItem(slot(today.addDays(-40), "12:00:00")));
            d.BitBtn1->click();
        });
        int rows = 0;
        const double ms = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            rows = w.qryResult->RecordCount();
        });
        const DbBinds p{{"d1", today.addDays(-29).toString("yyyyMMdd")}, {"d2", today.toString("yyyyMMdd")},
                        {"d3", today.addDays(-40).toString("yyyyMMdd")}};
        const double bareMs = perRoundMs(rounds, [&] {
            // The pairs compare by date first and by time only on equal dates, which works on text
            // because yyyyMMdd sorts in date order. A row matching both ranges would still count
            // once, because they are joined with "or". The empty grouping set adds the grand
            // total.
            bareSelect(bare,
                       QStringLiteral("select m.KDYS00, m.KDKS00, x.MZFPID, sum(m.HJJE00) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                                      " join BM_YYSFXM x on x.SFXMID = m.XMBH00"
                                      " where (d.CZRQ00, d.CZSJ00) between (cast(:d1 as varchar), '00:00:00') and (cast(:d2 as varchar), '23:59:59')"
                                      " or (d.CZRQ00, d.CZSJ00) between (cast(:d3 as varchar), '08:00:00') and (cast(:d3 as varchar), '12:00:00')"
                                      " group by grouping sets ((m.KDYS00, m.KDKS00, x.MZFPID), ())"),
                       p);
            bareSelect(bare,
                       QStringLiteral("select JZYS00, GHKS00, sum(GHCS00) from VW_SF_GHLSXX"
                                      " where (CZRQ00, CZSJ00) between (cast(:d1 as varchar), '00:00:00') and (cast(:d2 as varchar), '23:59:59')"
                                      " group by grouping sets ((JZYS00, GHKS00), ())"),
                       p);
        });
        // Tells whether a message box came up, which would show that the timed clicks did not
        // simply fill the grid.
        std::printf("amount mode: %d rows, shown %s\n", rows, DialogHook::shown().isEmpty() ? "nothing else" : "a box");
        reportMachineLoad();
        reportRatio("doctor workload, amount mode, three slots over a month", ms, bareMs);

        // a year of registrations by the three dimensions
        w.ckKSJE->setChecked(true);
        // The oldest seeded registration is 364 days back, so this range takes in all of them. The
        // end date stays at today from the first part.
        w.edFromDate->setDate(today.addDays(-364));
        w.Setup([&](TfrmMZSF_SetupGHTJ0& d) {
            // Two rows leave no place for the week and the morning of the first part, so the year
            // is the only slot.
            d.StringGrid->setRowCount(2);
            d.BitBtn1->click();
        });
        const double regMs = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            rows = w.qryResult->RecordCount();
        });
        const DbBinds y{{"d1", today.addDays(-364).toString("yyyyMMdd")}, {"d2", today.toString("yyyyMMdd")}};
        const double regBareMs = perRoundMs(rounds, [&] {
            // Detail, doctor, department and grand total come from one query. The seed has 200
            // doctors in three categories, so with every name distinct that is 600 + 200 + 40 + 1
            // = 841 groups.
            bareSelect(bare,
                       QStringLiteral("select GHKSMC, JZYSXM, GHLBMC, sum(GHCS00), sum(GHF000), sum(GHJE00), sum(ZCJE00) from VW_SF_GHLSXX"
                                      " where (CZRQ00, CZSJ00) between (cast(:d1 as varchar), '00:00:00') and (cast(:d2 as varchar), '23:59:59')"
                                      " group by grouping sets ((GHKSMC, JZYSXM, GHLBMC), (GHKSMC, JZYSXM), (GHKSMC), ())"),
                       y);
        });
        std::printf("registration mode: %d rows, shown %s\n", rows, DialogHook::shown().isEmpty() ? "nothing else" : "a box");
        reportMachineLoad();
        reportRatio("registration counts, a year", regMs, regBareMs);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window and the cluster are local to this call, so they are gone before the exit code is
    // formed and while the application object still exists, as widgets require.
    Figures(app.arguments());
    return benchExit();
}
