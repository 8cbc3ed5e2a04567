// The doctors' workload bonus: a month's computation ("全部", every department and category) over
// 1,000,000 fee lines of 300 doctors, from "统计(&U)" to the filled grid, beside the bare aggregate of
// the same lines; the month's extraction of the 300 doctors beside a bare insert of the same rows;
// and a save of 50 edited rows (with the month's recomputation) beside a bare update of them.
//   workloadbonus_bench [--lines N] [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "reports/workloadbonus.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

// Documents of three lines each over last month, in 50 departments of 300 doctors; a holiday and
// a booked registration per doctor and day.
void FillBonusLines(QSqlDatabase db, int lines, const QString& month) {
    // The statements build on one another's numbers: departments 5001 to 5050, doctors 50001 to
    // 50300, then documents, fee lines and registrations that refer to them by modulo. Changing
    // one range means changing the others with it.
    QSqlQuery q(db);
    auto run = [&q](const QString& sql) {
        // A failing statement is printed and the fill carries on, so look at stderr before
        // trusting the figures of a run.
        if (!q.exec(sql)) std::fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
    };
    // Whole documents only: 1,000,000 lines give 333,333 documents and so 999,999 fee lines.
    const int docs = lines / 3;
    run(QStringLiteral("insert into XT_YYXX00 (YYID00, YYJC00) values ('B1', '压测') on conflict do nothing"));
    run(QStringLiteral("insert into BM_BMBM00 (BMBH00, BMMC00, YYID00) select 5000 + g, '科室' || g, 'B1' from generate_series(1, 50) g"));
    run(QStringLiteral("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, SFYS00, YSPQLB)"
                       " select 50000 + g, '医生' || g, 'YS' || g, 5001 + g % 50, 'Y', (g % 5 = 0)::int::text from generate_series(1, 300) g"));
    // The fee lines below use FPXMID 1 to 4 and this adds 1 to 3. The bare aggregates join this
    // table, so a line counts there only when its FPXMID has a row here.
    run(QStringLiteral("insert into BM_CWJJXM (FPXMID, JJLB00) values (1, 2), (2, 3), (3, 5) on conflict do nothing"));
    run(QStringLiteral("insert into BM_JJR000 (RQ0000, JJRBZ0) values ('%1' || '05', '1') on conflict do nothing").arg(month));
    // Days run from 01 to 28 (1 + g % 28), which exist in every month, February included. The
    // amount of 30 is the sum of the document's three lines: 12.50 + 7.25 + 10.25.
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, CZRQ00, CZSJ00)"
                       " select g, g, 0, 30, '%1' || lpad((1 + g % 28)::text, 2, '0'), '09:00:00' from generate_series(1, %2) g")
            .arg(month).arg(docs));
    run(QStringLiteral("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, KDKS00, KDYS00, FPXMID)"
                       " select d, 1, (array[12.50, 7.25, 10.25])[x], x, 5001 + d % 50, 50001 + d % 300, 1 + (d + x) % 4"
                       " from generate_series(1, %1) d, generate_series(1, 3) x").arg(docs));
    // 30,000 registrations over 300 doctors make 100 each; every third is at 14:00 and the others
    // at 09:00.
    run(QStringLiteral("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHSJ00, THBZ00, JZYS00, SFYY00)"
                       " select g, g::text, g, '%1' || lpad((1 + g % 28)::text, 2, '0'), case when g % 3 = 0 then '14:00:00' else '09:00:00' end,"
                       " '1', 50001 + g % 300, case when g % 2 = 0 then 'Y' else 'N' end from generate_series(1, 30000) g").arg(month));
    // Gives the planner statistics of the freshly loaded tables before anything is timed. VACUUM
    // is refused inside a transaction block, so the fill must not be wrapped in one.
    run(QStringLiteral("vacuum analyze"));
}

// The stages run in a fixed order because each uses what the last one left: the computation gives
// the batch, the extraction fills BM_GZJLTJ for the month, and the save edits those rows.
void Figures(const QStringList& args) {
    const int lines = BenchArg(args, "--lines", 1000000);
    const int rounds = BenchArg(args, "--rounds", 3);
    BenchCluster cluster(QStringLiteral("kvbonus"), 55581, false);
    if (!cluster.ok()) return;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isValid()) return;
    const QDate today = AppClock::now().date();
    // Stepping back from the first of the month avoids short-month clipping and turns January into
    // December of the year before.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    const QString month = first.toString(QStringLiteral("yyyyMM"));
    FillBonusLines(bare, lines, month);
    // A session setting: it holds for the bare connection only, not for the one the window works
    // on.
    QSqlQuery(bare).exec(QStringLiteral("set jit = off"));
    TfrmDB dataModule;
    dataModule.ConnectMain(cluster.params());
    LoginSession.OperatorId = 1;
    LoginSession.HospitalShortName = QStringLiteral("压测");
    // Switched on before the window exists, so that boxes can be read back through shown() and
    // questions answered by pushAnswer() with nobody at the screen.
    DialogHook::activate();
    std::printf("doctors' workload bonus: %d fee lines of 300 doctors in a month, %d rounds\n", lines, rounds);
    TFrmMZSF_CYJJHS w;
    w.FillLists();
    w.DateTime_begin->setDate(first.addDays(9));
    int rows = 0;
    const double ms = perRoundMs(rounds, [&] {
        w.BtnQuery->click();
        rows = w.qryResult->RecordCount();
    });
    // The dates are compared as text, so "31" works as the upper end of a shorter month too: no
    // real day of the month sorts after it.
    const DbBinds period{{"d1", month + "01"}, {"d2", month + "31"}};
    // the same lines by doctor and category: what the doctor rows hold
    const double bareMs = perRoundMs(rounds, [&] {
        bareSelect(bare, QStringLiteral("select m.KDYS00, c.JJLB00, sum(m.HJJE00) from SF_BRFY00 d"
                                        " join SF_FYMX00 m on m.DJH000 = d.DJH000 join BM_CWJJXM c on c.FPXMID = m.FPXMID"
                                        " where d.CZRQ00 between cast(:d1 as varchar) and cast(:d2 as varchar) group by 1, 2"),
                   period);
    });
    std::printf("computation: %d rows, shown %s\n", rows, DialogHook::shown().isEmpty() ? "nothing else" : "a box");
    reportRatio("bonus computation, 1,000,000 lines (全部)", ms, bareMs);
    // the procedure's statements run in one process; the bare aggregate so too
    QSqlQuery(bare).exec(QStringLiteral("set max_parallel_workers_per_gather = 0"));
    const double serialMs = perRoundMs(rounds, [&] {
        bareSelect(bare, QStringLiteral("select m.KDYS00, c.JJLB00, sum(m.HJJE00) from SF_BRFY00 d"
                                        " join SF_FYMX00 m on m.DJH000 = d.DJH000 join BM_CWJJXM c on c.FPXMID = m.FPXMID"
                                        " where d.CZRQ00 between cast(:d1 as varchar) and cast(:d2 as varchar) group by 1, 2"),
                   period);
    });
    // Puts parallel plans back for the bare halves of the extraction and save stages.
    QSqlQuery(bare).exec(QStringLiteral("reset max_parallel_workers_per_gather"));
    reportRatio("bonus computation against one-process bare", ms, serialMs);

    // extraction of the month's 300 doctors (the month deleted again between rounds, untimed)
    const qint64 batch = w.KeptBatch();
    const QString clear = QStringLiteral("delete from BM_GZJLTJ where TJRQ00 = '%1'").arg(month);
    double extractMs = 0;
    // Runs rounds + 1 times; pass 0 is left out of the sum, which is why the total is divided by
    // rounds.
    for (int i = 0; i <= rounds; ++i) {
        QSqlQuery(bare).exec(clear);
        w.BtnQuery->click();
        DialogHook::clear();
        // click() returns only when its handler has finished, so the answer has to be queued
        // before BtnTQ is clicked.
        DialogHook::pushAnswer(true);
        QElapsedTimer t;
        t.start();
        w.BtnTQ->click();
        if (i > 0) extractMs += double(t.nsecsElapsed()) / 1e6;  // the first is the warm-up
    }
    extractMs /= rounds;
    const QString extracted = bareColumn(bare, QStringLiteral("select count(*) from BM_GZJLTJ where TJRQ00 = '%1' and SFXM201 = 0").arg(month)).value(0);
    // The copy goes to a temporary table so that the month's extracted rows stay as they are for
    // the save stage. Creating and dropping it count in the bare time, and without the drop the
    // next round's create would fail.
    const double bareExtractMs = perRoundMs(rounds, [&] {
        bareExec(bare, QStringLiteral("begin"));
        bareExec(bare, QStringLiteral("create temp table kv_bench_copy (like BM_GZJLTJ including defaults)"));
        bareExec(bare, QStringLiteral("insert into kv_bench_copy (TJRQ00, BMBH00, SFXM200, SFXM201, YSLB00, ID0000, SFXM15, SFXM16, XMHJ00)"
                                      " select 'X', BMBH00, SFXM200, 0, '0', ID0000, SFXM11, SFXM12, XMHJ00 from BM_YYSFTJ"
                                      " where ID0000 = %1 and SFXM201 = 0").arg(batch));
        bareExec(bare, QStringLiteral("commit"));
        bareExec(bare, QStringLiteral("drop table kv_bench_copy"));
    });
    std::printf("extraction: %s doctor rows\n", qPrintable(extracted));
    reportRatio("bonus extraction, 300 doctors", extractMs, bareExtractMs);

    // a save of 50 edited rows, the month recomputed and shown again
    DialogHook::clear();
    double saveMs = 0;
    for (int i = 0; i <= rounds; ++i) {
        // Entering the edit and setting the cells happen before the timer starts; only the click
        // on BtnSave is measured.
        w.Modify();
        TBonusLedgerRows& r = *w.QueryGZJLTJ;
        QString refusal;
        // The pass number is part of the value, so each save has real changes: row 0 gets 10 in
        // pass 0 and 11 in pass 1.
        for (int row = 0; row < 50 && row < r.RecordCount(); ++row)
            r.SetCell(row, QStringLiteral("SFXM75"), QString::number(10 + i + row), refusal);
        QElapsedTimer t;
        t.start();
        w.BtnSave->click();
        if (i > 0) saveMs += double(t.nsecsElapsed()) / 1e6;
    }
    saveMs /= rounds;
    int n = 0;
    const double bareSaveMs = perRoundMs(rounds, [&] {
        // Shifts the values as the window's edits do: in the first round the 50 rows get 2 to 51,
        // in the second 3 to 52.
        ++n;
        bareExec(bare, QStringLiteral("update BM_GZJLTJ g set SFXM75 = v.c, SFXM76 = v.c * 0.3"
                                      " from (select BMBH00, (row_number() over (order by BMBH00) + %2)::numeric as c from BM_GZJLTJ"
                                      " where TJRQ00 = '%1' and SFXM201 = 0 order by BMBH00 limit 50) v"
                                      " where g.TJRQ00 = '%1' and g.SFXM201 = 0 and g.BMBH00 = v.BMBH00").arg(month).arg(n));
    });
    std::printf("save: shown %s\n", DialogHook::shown().isEmpty() ? "nothing" : qPrintable(DialogHook::shown().last().text));
    reportRatio("bonus save, 50 rows (with recomputation)", saveMs, bareSaveMs);
    reportMachineLoad();
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is built, since that is when Qt picks its platform plugin; the
    // bench then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Figures(app.arguments());
    return benchExit();
}
