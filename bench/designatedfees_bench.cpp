// The income analysis' cube over a month of 1,000,000 fee lines, from "查询(&U)" to the filled
// grid, and the designated-fee sheet of 50 items by 100 doctors, from "统计(&U)" to the filled
// sheet, each beside the bare SQL aggregate of the same lines.
//   designatedfees_bench [--lines N] [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "reports/designatedfees.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

// Documents of three lines each over the 30 days up to today: 200 items, forty ordering
// departments with 100 doctors, ten carrying-out departments with 100 staff; the set "压测特定"
// holds 50 of the items.
void Fill(QSqlDatabase db, int lines) {
    QSqlQuery q(db);
    auto run = [&q](const QString& sql) {
        // A refused statement is only printed and the fill goes on with the next one, so a "fill:"
        // line on stderr means the figures may rest on fewer rows than asked for.
        if (!q.exec(sql)) std::fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
    };
    // Whole documents only: 1,000,000 / 3 gives 333,333 documents, which the cross join with x = 1
    // to 3 turns into 999,999 fee lines.
    const int docs = lines / 3;
    // Numbers 101 to 150: the fee lines use 101 to 140 as ordering and 141 to 150 as carrying-out
    // departments, so this range and their arithmetic must change together.
    run(QStringLiteral("insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, PXXH00) select 100 + g, '科室' || lpad(g::text, 2, '0'), '001', g"
                       " from generate_series(1, 50) g"));
    // Staff 1001 to 1200: the fee lines take 1001 to 1100 as ordering doctors and 1101 to 1200 as
    // carrying-out ones.
    run(QStringLiteral("insert into BM_YGBM00 (YGBH00, ZWXM00, BMBH00, CZBZ00) select 1000 + g, '医生' || lpad(g::text, 3, '0'),"
                       " 101 + g % 40, '1' from generate_series(1, 200) g"));
    // The step of 4 picks items 1, 5, 9 up to 197, which makes the 50 items of the set.
    run(QStringLiteral("insert into XT_TSTJXM (BBMC00, SFXMID, TJDX00) select '压测特定', g, '0' from generate_series(1, 200, 4) g"));
    // The total of 30 is the sum of a document's three lines, 12.50 + 7.25 + 10.25. g % 30 runs
    // from 0 to 29, so the dates reach from 29 days ago to today, the same span that Figures
    // queries.
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, HJJE00, CZRQ00, CZSJ00) select g, 30, to_char(current_date - g % 30, 'YYYYMMDD'),"
                       " to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS') from generate_series(1, %1) g").arg(docs));
    // the ordering doctor one of 100 (in his department) on every day, the carrying-out one of another 100
    run(QStringLiteral("insert into SF_FYMX00 (DJH000, XMBH00, XMMC00, HJJE00, XH0000, KDKS00, KDYS00, ZXKS00, ZXYS00)"
                       " select d, 1 + (d * 3 + x) % 200, '项目' || lpad((1 + (d * 3 + x) % 200)::text, 3, '0'),"
                       " (array[12.50, 7.25, 10.25])[x], x, 101 + (d / 30 % 100) % 40, 1001 + d / 30 % 100,"
                       " 141 + (d / 7 % 100) % 10, 1101 + d / 7 % 100"
                       " from generate_series(1, %1) d, generate_series(1, 3) x").arg(docs));
    // Gives the planner fresh statistics after the bulk inserts, so that neither side is timed on
    // a plan chosen blindly. PostgreSQL refuses a vacuum inside a transaction block, so the fill
    // must not be wrapped in one.
    run(QStringLiteral("vacuum analyze"));
}

// Fills the cluster over the bare connection first, then connects the program's own data module to
// it, so the windows and the bare selects read the same rows.
void Figures(const QStringList& args) {
    const int lines = BenchArg(args, "--lines", 1000000);
    const int rounds = BenchArg(args, "--rounds", 3);
    BenchCluster cluster(QStringLiteral("kvdesignated"), 55591, false);
    if (!cluster.ok()) return;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isValid()) return;
    Fill(bare, lines);
    // Holds for this session alone: the bare selects run without JIT compilation in their time.
    QSqlQuery(bare).exec(QStringLiteral("set jit = off"));
    TfrmDB dataModule;
    dataModule.ConnectMain(cluster.params());
    LoginSession.OperatorId = 1;
    LoginSession.SystemCode = QStringLiteral("4");
    LoginSession.OperatorName = QStringLiteral("压测");
    DialogHook::activate();
    const QDate today = AppClock::now().date();
    // The bounds are text in the form the fill stored in CZRQ00, where comparing strings gives the
    // order of the dates.
    const DbBinds period{{"d1", today.addDays(-29).toString("yyyyMMdd")}, {"d2", today.toString("yyyyMMdd")}};
    std::printf("designated fees and the income cube: %d fee lines over a month, %d rounds\n", lines, rounds);
    {
        TfrmZYSF_SRCUBE_FX0000 w;
        w.edFromDate->setDate(today.addDays(-29));
        w.edToDate->setDate(today);
        int rows = 0;
        // click() runs the button's handler before it returns, so the time covers the way from the
        // query to the filled grid. rows keeps the count of the last round.
        const double ms = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            rows = w.DecisionGrid1->model()->rowCount();
        });
        const double viewMs = perRoundMs(rounds, [&] {
            bareSelect(bare, QStringLiteral("select CZRQ00, BMMC00, ZWXM00, count(*), sum(HJJE00) from VW_SF_KSSRFX"
                                            " where CZRQ00 >= :d1 and CZRQ00 <= :d2 group by CZRQ00, BMMC00, ZWXM00"), period);
        });
        // Groups the base tables by department and doctor number, without the view, so the two
        // ratios together show how much of the time belongs to the view.
        const double linesMs = perRoundMs(rounds, [&] {
            bareSelect(bare, QStringLiteral("select d.CZRQ00, m.KDKS00, m.KDYS00, count(*), sum(m.HJJE00)"
                                            " from SF_FYMX00 m join SF_BRFY00 d on d.DJH000 = m.DJH000"
                                            " where d.CZRQ00 >= :d1 and d.CZRQ00 <= :d2 group by 1, 2, 3"), period);
        });
        std::printf("income cube: %d grouped rows, %d grid rows, shown %s\n", w.DecisionCube1->SourceRowCount(), rows,
                    DialogHook::shown().isEmpty() ? "nothing else" : "a box");
        reportMachineLoad();
        reportRatio("income cube, a month (bare: the view's grouped select)", ms, viewMs);
        reportRatio("income cube, a month (bare: the lines grouped by number)", ms, linesMs);
    }
    {
        TfrmMZSF_TDFYTJ w;
        w.edFromDate->setDate(today.addDays(-29));
        w.edToDate->setDate(today);
        // The name must stay the one Fill wrote to XT_TSTJXM, or the sheet is no longer about
        // those 50 items.
        w.ComboBox1->setCurrentText(QStringLiteral("压测特定"));
        const double ms = perRoundMs(rounds, [&] { w.BtnQuery->click(); });
        // Taken after the clicks, with the dates and the set still in place, so the bare side runs
        // the sheet's own statement with its own binds.
        const TReportSql sql = w.Query();
        const double bareMs = perRoundMs(rounds, [&] { bareSelect(bare, sql.sql, sql.binds); });
        std::printf("designated-fee sheet: %d items x %d columns (doctors, subtotals, total), shown %s\n", w.Sheet.lastRow - 5,
                    w.Sheet.lastColumn - 1, DialogHook::shown().isEmpty() ? "nothing else" : "a box");
        reportMachineLoad();
        reportRatio("designated-fee sheet, 50 items x 100 doctors (bare: its grouped select)", ms, bareMs);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before QApplication is built, since the platform plugin is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Figures(app.arguments());
    return benchExit();
}
