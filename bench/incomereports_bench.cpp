// The income and registration reports over a month: the department income and the daily income
// over 1,000,000 fee lines, from "统计(&U)" to the filled grid, beside the bare aggregate of the
// same lines; the registration daily list over 100,000 registrations, its first rows and its last.
//   incomereports_bench [--lines N] [--registrations N] [--rounds N]
#include "benchcluster.h"
#include "benchreports.h"
#include "benchtiming.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "reports/incomereports.h"
#include "reports/registrationreports.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeEdit>
#include <cstdio>

namespace {

// Documents of three lines each over the 30 days up to today in forty departments of two
// branches, with their settlements (every fourth insured); registrations over the same days.
void Fill(QSqlDatabase db, int lines, int registrations) {
    // The values come from the row number g by modulo, not at random, so two fills of the same
    // size hold the same rows; only the dates move, as they count back from current_date.
    BenchFill run(db);
    // Integer division: 1,000,000 lines make 333,333 documents and so 999,999 stored lines.
    const int docs = lines / 3;
    run(QStringLiteral("insert into XT_YYXX00 (YYID00, YYQC00, YYJC00, FLAG00) values ('001', '压测医院', '压测', '1'), ('002', '压测东院', '东院', '0')"));
    run(QStringLiteral("insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, PXXH00) select 100 + g, '科室' || g,"
                       " case when g % 2 = 0 then '001' else '002' end, g from generate_series(1, 40) g"));
    run(QStringLiteral("insert into BM_FPXM00 (FPXMID, XMMC00, BH0000) select g, '项目' || g, g from generate_series(1, 20) g"));
    run(QStringLiteral("insert into bm_yyhsxm (BH0000, hxxmmc) select lpad(g::text, 2, '0'), '一级' || g from generate_series(1, 5) g"));
    // g / 4 picks the first-level code and g % 4 the second part: g = 7 gives 2 and 4, so '0204'
    // under '02'. The first half must be one of the five codes inserted above.
    run(QStringLiteral("insert into bm_yyhsxm (BH0000, hxxmmc) select lpad((g / 4 + 1)::text, 2, '0') || lpad((g % 4 + 1)::text, 2, '0'),"
                       " '二级' || g from generate_series(0, 19) g"));
    // As 20 is a multiple of 4, the code depends on g % 20 alone and hits a second-level row from
    // above: item 27 has 27 % 20 = 7 and gets '0204', the code built there for g = 7.
    run(QStringLiteral("insert into BM_YYSFXM (SFXMID, XMMC00, MZFPID, HSXMBH) select g, '收费' || g, 1 + g % 20,"
                       " lpad((g % 20 / 4 + 1)::text, 2, '0') || lpad((g % 4 + 1)::text, 2, '0') from generate_series(1, 200) g"));
    run(QStringLiteral("insert into BM_BRFBB0 (FBBH00, FBMC00) values (1, '自费'), (2, '公费'), (3, '医保'), (6, '特困')"));
    run(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00)"
                       " select g, 'BL' || g, '病人' || g, '男', (array[1, 2, 3, 6])[1 + g % 4], (g % 3)::text from generate_series(1, 50000) g"));
    // One settlement per document under the same number, dated by the same formulas, so the two
    // join one to one and enter the period together. Where g % 4 = 1 it gets a number such as
    // 'YB5'; the others get '0', which the queries below read as not insured.
    run(QStringLiteral("insert into sf_jzb000 (JZDH00, BRID00, JZRQ00, JZSJ00, YBDJH0, HJJE00, ZFJE00)"
                       " select g, 1 + g % 50000, to_char(current_date - g % 30, 'YYYYMMDD'),"
                       " to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS'),"
                       " case when g % 4 = 1 then 'YB' || g else '0' end, 30, 30 from generate_series(1, %1) g").arg(docs));
    // g % 30 reaches from today back 29 days and the times run from 08:00:00 to 17:59:59, so the
    // period set in month() takes in the whole fill. PostgreSQL arrays start at 1, hence 1 + g %
    // 4.
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, JFLBID, CZRQ00, CZSJ00, BRFB00)"
                       " select g, 1 + g % 50000, g, g, 30, case when g % 5 = 2 then 1 else 0 end, to_char(current_date - g % 30, 'YYYYMMDD'),"
                       " to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS'), (array[1, 2, 3, 6])[1 + g % 4]"
                       " from generate_series(1, %1) g").arg(docs));
    // The three amounts add up to the document's 30. FPXMID must follow the item's MZFPID:
    // document 66, x = 2 gives item 1 + 200 % 200 = 1 and invoice item 2, as in BM_YYSFXM. A
    // department meets just three invoice items, since d % 40 fixes (d * 3 + x) % 20.
    run(QStringLiteral("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, KDKS00, FPXMID)"
                       " select d, 1 + (d * 3 + x) % 200, (array[12.50, 7.25, 10.25])[x], x, 101 + d % 40, 1 + (1 + (d * 3 + x) % 200) % 20"
                       " from generate_series(1, %1) d, generate_series(1, 3) x").arg(docs));
    // Every fiftieth registration has THBZ00 '0' with a THRQ00 on its own day at 18:00:00, later
    // than the last registration time of 17:59:59; the rest leave both fields null.
    run(QStringLiteral("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHSJ00, GHKS00, GHJE00, GHYXM0, SFYY00, THBZ00, THRQ00, THSJ00)"
                       " select g, 'G' || lpad(g::text, 9, '0'), 1 + g % 50000, to_char(current_date - g % 30, 'YYYYMMDD'),"
                       " to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS'), 101 + g % 40, 8, '挂号员', 'N',"
                       " case when g % 50 = 0 then '0' else '1' end, case when g % 50 = 0 then to_char(current_date - g % 30, 'YYYYMMDD') end,"
                       " case when g % 50 = 0 then '18:00:00' end from generate_series(1, %1) g").arg(registrations));
    // Gives the planner statistics on the freshly loaded tables before anything is timed.
    // PostgreSQL refuses VACUUM inside a transaction block, so the fill must not be wrapped in
    // one.
    run(QStringLiteral("vacuum analyze"));
}

// The machine's load beside each figure: the ratios of a shared machine read against it.

template <class W>
void month(W& w, const QDate& today) {
    // The defaults go first, so that the dates and times set below are the ones that stand when
    // the query button is clicked.
    w.SetUpDefaults();
    // Both ends count, so 29 days back makes the 30 days of the fill. The fill uses the server's
    // current_date, so the two clocks must agree on the day.
    w.edFromDate->setDate(today.addDays(-29));
    w.edToDate->setDate(today);
    w.edFromTime->setTime(QTime(0, 0, 0));
    w.edToTime->setTime(QTime(23, 59, 59));
}

// The order matters: the cluster, the fill over the bare connection, then the desk, then one
// window per block. Each window is destroyed at the end of its block, before the next is timed,
// and the desk goes before the cluster.
void Figures(const QStringList& args) {
    const int lines = BenchArg(args, "--lines", 1000000);
    const int registrations = BenchArg(args, "--registrations", 100000);
    const int rounds = BenchArg(args, "--rounds", 3);
    BenchCluster cluster(QStringLiteral("kvincome"), 55577, false);
    if (!cluster.ok()) return;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isValid()) return;
    Fill(bare, lines, registrations);
    // Holds for this session alone. Without it the server may compile the large aggregates and add
    // that time to the bare figures.
    QSqlQuery(bare).exec(QStringLiteral("set jit = off"));
    const ReportBenchDesk desk(cluster);
    const QDate today = AppClock::now().date();
    // Text in yyyyMMdd form sorts as the dates do, so the varchar columns can be compared
    // directly. The names match :d1 and :d2 in the statements.
    const DbBinds period{{"d1", today.addDays(-29).toString("yyyyMMdd")}, {"d2", today.toString("yyyyMMdd")}};
    // The row comparison looks at the date first and at the time only when the dates are equal, so
    // one pair of bounds covers whole days and an index on both columns could serve it. The text
    // ends inside its where clause, ready for a group by.
    const QString lineWhere = QStringLiteral(" from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                                             " where (d.CZRQ00, d.CZSJ00) >= (cast(:d1 as varchar), '00:00:00')"
                                             " and (d.CZRQ00, d.CZSJ00) <= (cast(:d2 as varchar), '23:59:59')");
    std::printf("income reports: %d fee lines, %d registrations over a month, %d rounds\n", lines, registrations, rounds);
    // where a run's time goes: its procedure and its other statements alone, the rest is the client's
    const auto statementsMs = [&](const QStringList& sqls) {
        // A round runs the whole list in turn, so the figure for several statements is their sum.
        return perRoundMs(rounds, [&] {
            for (const QString& sql : sqls) bareSelect(bare, sql, period);
        });
    };
    // The rest is a difference of separately timed runs: 900 ms in all, 500 in the procedure and
    // 150 in the others leave 250. Noise between the runs shifts it, even below zero when the rest
    // is small. The others' time is returned for use in a later ratio.
    const auto stages = [&](double ms, const QString& call, const char* other, const QStringList& others) {
        const double callMs = statementsMs({call}), otherMs = statementsMs(others);
        reportFigure("  of it: the procedure alone", callMs, "ms");
        reportFigure(other, otherMs, "ms");
        reportFigure("  of it: the rest (read-back, captions, grid)", ms - callMs - otherMs, "ms");
        return otherMs;
    };
    {
        TFrmZYSF_KSHSXMSR w;
        month(w, today);
        w.FillLists();
        int rows = 0;
        // The row count is read straight after click(), so the figure covers everything the
        // button's handler does before it returns. The count of the last round is the one printed.
        const double ms = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            rows = w.qryResult->RecordCount();
        });
        // The same lines grouped as the report needs them: forty departments with three invoice
        // items apiece give 120 groups at the default size.
        const double bareMs = perRoundMs(rounds, [&] {
            bareSelect(bare, QStringLiteral("select m.KDKS00, m.FPXMID, sum(m.HJJE00), count(distinct d.MZID00)") + lineWhere +
                                 QStringLiteral(" group by m.KDKS00, m.FPXMID"), period);
        });
        std::printf("department income: %d rows, shown %s\n", rows, DialogHook::shown().isEmpty() ? "nothing else" : "a box");
        reportMachineLoad();
        reportRatio("department income, a month", ms, bareMs);
        // The income line splits the documents by settlement. Of twenty documents in a row, five
        // are insured (150), twelve have JFLBID 0 and no insurance number (360), and the total is
        // 600. The coalesce turns the null that sum gives over no rows into 0.
        stages(ms,
               QStringLiteral("call SP_SF_KSSRTJ(cast(:d1 as varchar), '00:00:00', cast(:d2 as varchar), '23:59:59',"
                              " 0, '-1', '00', '0', '0', null, null, null)"),
               "  of it: the income line alone",
               {QStringLiteral("select coalesce(sum(A.HJJE00) filter (where A.JFLBID = 0 and A.JZDH00 <> 0 and coalesce(J.YBDJH0, '0') = '0'), 0),"
                               " coalesce(sum(A.HJJE00) filter (where J.YBDJH0 <> '0'), 0), coalesce(sum(A.HJJE00), 0)"
                               " from SF_BRFY00 A left join sf_jzb000 J on J.JZDH00 = A.JZDH00 and A.JZDH00 <> 0"
                               " where (A.CZRQ00, A.CZSJ00) >= (cast(:d1 as varchar), '00:00:00')"
                               " and (A.CZRQ00, A.CZSJ00) <= (cast(:d2 as varchar), '23:59:59')")});
    }
    {
        TFrmMZSF_MZRSRBB w;
        month(w, today);
        int rows = 0;
        const double ms = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            rows = w.qryResult->RecordCount();
        });
        const double bareMs = perRoundMs(rounds, [&] {
            bareSelect(bare, QStringLiteral("select m.FPXMID, d.BRFB00, d.JFLBID, sum(m.HJJE00)") + lineWhere +
                                 QStringLiteral(" group by m.FPXMID, d.BRFB00, d.JFLBID"), period);
        });
        std::printf("daily income: %d rows\n", rows);
        reportMachineLoad();
        reportRatio("daily income, a month", ms, bareMs);
        // the same with how each line was settled, which the cash, card and insurance columns need
        const double settledMs = perRoundMs(rounds, [&] {
            bareSelect(bare, QStringLiteral("select m.FPXMID, d.BRFB00, d.JFLBID, coalesce(j.YBDJH0, '0') <> '0', sum(m.HJJE00)") +
                                 QString(lineWhere).replace(QStringLiteral(" where "),
                                                            QStringLiteral(" left join sf_jzb000 j on j.JZDH00 = d.JZDH00 and d.JZDH00 <> 0 where ")) +
                                 QStringLiteral(" group by 1, 2, 3, 4"), period);
        });
        reportRatio("daily income (bare: with the settlements)", ms, settledMs);
        // Two statements are summed here. In the second, a missing BRFB00 counts as 0 and is kept,
        // and the "in" takes a settlement once even if several documents name it.
        const double insuranceMs = stages(ms,
               QStringLiteral("call SP_SF_MZSRTJHSXM(cast(:d1 as varchar), '00:00:00', cast(:d2 as varchar), '23:59:59',"
                              " 0, null, null, null)"),
               "  of it: the insurance line alone",
               {QStringLiteral("select coalesce(sum(A.GRZHZF), 0), coalesce(sum(A.TCJJZF), 0), coalesce(sum(A.SBGRZH), 0),"
                               " coalesce(sum(A.SBTCJJ), 0), coalesce(sum(A.GWYBZ0), 0), coalesce(sum(A.ZFJE00), 0)"
                               " from VW_SF_JSBBXX A where A.YBDJH0 <> '0'"
                               " and (A.JZRQ00, A.JZSJ00) >= (cast(:d1 as varchar), '00:00:00')"
                               " and (A.JZRQ00, A.JZSJ00) <= (cast(:d2 as varchar), '23:59:59')"),
                QStringLiteral("select coalesce(sum(J.ZFJE00), 0) from sf_jzb000 J where J.JZDH00 in"
                               " (select A.JZDH00 from SF_BRFY00 A where A.JZDH00 <> 0 and coalesce(A.BRFB00, 0) not in (1, 3)"
                               " and (A.CZRQ00, A.CZSJ00) >= (cast(:d1 as varchar), '00:00:00')"
                               " and (A.CZRQ00, A.CZSJ00) <= (cast(:d2 as varchar), '23:59:59'))")});
        // the whole report's work: the lines with their settlements, and the insurance line under the grid
        reportRatio("daily income (bare: settlements and the insurance line)", ms, settledMs + insuranceMs);
    }
    {
        TfrmMZSF_GHQK00_BB w;
        month(w, today);
        int first = 0, all = 0;
        // No FetchAll here: the count is of the rows read by the time the click returns, which is
        // what a user waits for before seeing the list.
        const double firstMs = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            first = w.qryResult->RecordCount();
        });
        // The click is repeated in each round because FetchAll leaves nothing to read; a fresh run
        // is needed to time the full list again.
        const double lastMs = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            w.qryResult->FetchAll();
            all = w.qryResult->RecordCount();
        });
        // the later rows alone: the run done, what reading the rest of the list costs
        double restMs = 0;
        // Pass 0 is a warm-up and is not counted: three rounds make four passes, of which the last
        // three each add a third of their time. The timer starts after the click, so the query
        // itself stays out.
        for (int i = 0; i <= rounds; ++i) {
            w.BtnQuery->click();
            QElapsedTimer t;
            t.start();
            w.qryResult->FetchAll();
            if (i > 0) restMs += double(t.nsecsElapsed()) / 1e6 / rounds;
        }
        // the bare statement reads the columns the list reads, in its order: the same work
        const QString listSql = QStringLiteral("select GHID00, GHH000, YBGHH0, YBMC00, XM0000, XB0000, GHKSMC, JZYSXM, GHLBMC, GHF000,"
                                               " CZRQ00, CZSJ00, GHYXM0, GHCS00, XH0000 from VW_SF_GHLSXX"
                                               " where (CZRQ00, CZSJ00) >= (cast(:d1 as varchar), '00:00:00')"
                                               " and (CZRQ00, CZSJ00) <= (cast(:d2 as varchar), '23:59:59') order by GHH000, XH0000");
        const double bareMs = perRoundMs(rounds, [&] { bareSelect(bare, listSql, period); });
        // The limit applies after the order by, so the server still has to look at the whole
        // period but may keep just the 500 smallest keys while sorting.
        const double bareFirstMs = perRoundMs(rounds, [&] { bareSelect(bare, listSql + QStringLiteral(" limit 500"), period); });
        std::printf("registration list: first %d rows, all %d rows; the run %.1f ms, reading the rest %.1f ms\n", first, all,
                    firstMs, restMs);
        reportMachineLoad();
        reportRatio("registration list, first rows (bare: its first 500)", firstMs, bareFirstMs);
        // the list's status line sums the whole period in the same run
        const double bareSummaryMs = perRoundMs(rounds, [&] {
            bareSelect(bare, QStringLiteral("select BZ0000, coalesce(sum(GHCS00), 0), coalesce(sum(GHF000), 0) from VW_SF_GHLSXX_TJ"
                                            " where (CZRQ00, CZSJ00) >= (cast(:d1 as varchar), '00:00:00')"
                                            " and (CZRQ00, CZSJ00) <= (cast(:d2 as varchar), '23:59:59') group by BZ0000"), period);
        });
        // The window's one figure is set against bare work of growing size, since the click yields
        // the first rows and the period's sums together.
        reportRatio("registration list, first rows (bare: first 500 and the sums)", firstMs, bareFirstMs + bareSummaryMs);
        reportRatio("registration list, first rows (bare: every row)", firstMs, bareMs);
        reportRatio("registration list, last rows (bare: every row, the same columns)", lastMs, bareMs);
        reportRatio("registration list, last rows (bare: every row and the sums)", lastMs, bareMs + bareSummaryMs);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when QApplication is constructed, so this has to come before
    // it; the windows then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Figures(app.arguments());
    // Reached as well when Figures gave up early because the cluster or its connection failed.
    return benchExit();
}
