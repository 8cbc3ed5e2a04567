// The residents' paperwork: storing a hand-over's 20,000-row detail (the rows made into the store's
// text and stored in one unit) beside a bare multi-row INSERT of the same rows; the residents'
// settlement list over a year of 100,000 charged records, by a month's dates and by a visit
// number, from "查 询(&Q)" to the filled grid, beside the bare indexed SELECT.
//   residenthandovers_bench [--records N] [--detail N] [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "insurance/handover.h"
#include "insurance/residenthandovers.h"
#include "insurance/residentsettlements.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

// The generated number g ties a record's fields together: visit number PJJZ<g>, patient 1 + g %
// 20000, day g % 365 of the year. The lookups in Figures count on these formulas. A failed
// statement is printed on stderr and the fill goes on to the next one.
void FillResidents(QSqlDatabase db, int records) {
    QSqlQuery q(db);
    auto run = [&q](const QString& sql) {
        if (!q.exec(sql)) std::fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
    };
    // a year of charged records (one in twenty reversed), 2026-01-01 onwards
    run(QStringLiteral("insert into SF_PYJMYB (BRID00, BRXM00, JZDH00, CXZT00, PYWLSH, PTZSPH, PBZDM0, PJZJLH, PJSYWH, JZLB00,"
                       " GMSFHM, YLFYZE, SBZFJE, TJRQ00, TJSJ00)"
                       " select 1 + g % 20000, '居民' || (g % 20000), g, case when g % 20 = 0 then '-1' else '1' end, 'PJWL' || g,"
                       " '', 'MM001', 'PJJZ' || g, 'PJJS' || g, case when g % 3 = 0 then '22' else '12' end,"
                       " '4401261950' || lpad((g % 20000)::text, 8, '0'), 50 + g % 90, 30 + g % 40,"
                       " to_char(date '2026-01-01' + (g % 365), 'YYYYMMDD'), '09:00:00' from generate_series(1, %1) g")
            .arg(records));
    // The detail section stores its rows under this same hand-over number, PJBENCH.
    run(QStringLiteral("insert into SF_PYJMYJ (JJYWH, JZLB00, JJJZRQ, CZRQ00, CZSJ00, CZY000, ZT0000)"
                       " values ('PJBENCH', '12', '20261130', '20261201', '08:00:00', 1, 'N')"));
    // PostgreSQL refuses VACUUM inside a transaction block, so this has to stay outside any
    // begin/commit. It refreshes the planner's statistics after the bulk insert; without them the
    // timed queries could run on poor plans.
    run(QStringLiteral("vacuum analyze"));
}

// Two independent measurements share one cluster: first the settlement window against bare
// SELECTs, then the stored procedure against a bare INSERT. Each bare side runs on its own
// connection, apart from the data module's.
void Figures(const QStringList& args) {
    const int records = BenchArg(args, "--records", 100000);
    const int detail = BenchArg(args, "--detail", 20000);
    const int rounds = BenchArg(args, "--rounds", 3);
    BenchCluster cluster(QStringLiteral("kvresidents"), 55617, false);
    if (!cluster.ok()) return;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    FillResidents(bare, records);
    // The setting lasts for this session only, so it covers the bare statements timed below and
    // keeps just-in-time compilation out of their times.
    QSqlQuery(bare).exec(QStringLiteral("set jit = off"));
    TfrmDB dataModule;
    dataModule.ConnectMain(cluster.params());
    LoginSession.OperatorId = 1;
    // Must come before the first click, so that a message box cannot hold up a timed round.
    DialogHook::activate();
    std::printf("residents' paperwork: %d settlement records over a year, a %d-row hand-over detail, %d rounds\n", records,
                detail, rounds);
    reportMachineLoad();
    {
        TfrmMZSF_JKXXCX_PYJMYB w;
        int rows = 0;
        w.dtpFrom->setDate(QDate(2026, 3, 1));
        w.dtpTO->setDate(QDate(2026, 3, 31));
        // The count is read straight after the click, which relies on the click returning with the
        // query already filled.
        const double ms = perRoundMs(rounds, [&] {
            w.btnCX->click();
            rows = w.qryPY->RecordCount();
        });
        // The same inclusive month as the two date boxes. Dates are fixed-width YYYYMMDD text, so
        // comparing them as text follows the calendar. With 100,000 records each March day
        // (offsets 59 to 89) holds 274 records, 8,494 in all, before the reversed ones are
        // filtered out.
        const DbBinds month{{"d1", "20260301"}, {"d2", "20260331"}};
        int bareRows = 0;
        const double bareMs = perRoundMs(rounds, [&] {
            bareRows = bareSelect(bare, QStringLiteral("select * from SF_PYJMYB where CXZT00 = '1' and TJRQ00 between cast(:d1 as varchar)"
                                                       " and cast(:d2 as varchar) order by BRXM00, PJZJLH"),
                                  month);
        });
        std::printf("settlement list, a month: %d rows (bare %d)\n", rows, bareRows);
        // The ratio means something only if both sides returned the same number of rows, hence
        // this comparison beside it.
        sameWork("residents' settlement list, a month", rows, bareRows);
        reportRatio("residents' settlement list, a month of a year", ms, bareMs);
        // Record 54321 is a charged one (54321 % 20 = 1) and exists only when --records is at
        // least 54321. Its day is 54321 % 365 = 301, 29 October, while the date boxes still say
        // March. The bare query has no date condition, so the counts agree only if the window
        // finds the visit regardless of its dates.
        w.edtJZJLH->setText(QStringLiteral("PJJZ54321"));
        // One-record lookups are short, so they get twenty times the rounds: 60 with the default
        // of 3.
        const double oneMs = perRoundMs(rounds * 20, [&] {
            w.btnCX->click();
            rows = w.qryPY->RecordCount();
        });
        const double bareOneMs = perRoundMs(rounds * 20, [&] {
            bareRows = bareSelect(bare, QStringLiteral("select * from SF_PYJMYB where CXZT00 = '1' and PJZJLH = cast(:n as varchar)"
                                                       " order by BRXM00, PJZJLH"),
                                  {{"n", "PJJZ54321"}});
        });
        std::printf("settlement list, one visit: %d rows (bare %d)\n", rows, bareRows);
        sameWork("residents' settlement list, one visit", rows, bareRows);
        reportRatio("residents' settlement list, one visit number", oneMs, bareOneMs);
    }
    {
        QList<QList<QPair<QString, QString>>> rows;
        // Identity numbers are a fixed ten-digit prefix plus i padded to eight digits: i = 7 gives
        // 440126195000000007. The amounts add up within a row: 5.00 + 85.00 = 90.00, and 34.00 +
        // 51.00 = 85.00.
        for (int i = 0; i < detail; ++i)
            rows.append({{"ZGXM", QStringLiteral("居民%1").arg(i)}, {"GMSFHM", QStringLiteral("4401261950%1").arg(i, 8, 10, QLatin1Char('0'))},
                         {"YBKH", QStringLiteral("PJ%1").arg(i)}, {"RYLB", "6"}, {"BZMC", "高血压"}, {"JZJLH", QStringLiteral("JZ%1").arg(i)},
                         {"JZRQ", "20261115"}, {"ZD", "高血压"}, {"YLFYZE", "90.00"}, {"ZFEIJE", "5.00"}, {"JRJSFYZJE", "85.00"},
                         {"QFJE", "0.00"}, {"JBYLFDZFJE", "34.00"}, {"JBYLTCZFJE", "51.00"}, {"SQBFJE", "51.00"}, {"BZ", ""}});
        const handover::TKind& kind = residenthandovers::ChronicKind();
        // Building the JSON belongs to the measured cost, so it sits inside the timed round,
        // together with the procedure call and its transaction.
        const double ms = perRoundMs(rounds, [&] {
            QByteArray json;
            QString bad;
            handover::RowsAsJson(rows, kind.detailFields, true, json, bad);
            StoredProc p(QStringLiteral("SP_SF_JJXX_STORE"));
            // AS_HZ gets an empty JSON list; the detail rows travel in AS_MX alone.
            p.In("AS_JJLX00", kind.code).In("AS_JJYWH", QStringLiteral("PJBENCH")).In("AS_HZ", QStringLiteral("[]"))
                .In("AS_MX", QString::fromUtf8(json)).Messages();
            dm().RunShortTransaction([&](DbQuery& q) { dm().ExecProcIn(q, p); });
            if (p.Failed()) std::fprintf(stderr, "store: %s\n", qPrintable(p.YHMSG0()));
        });
        // The tuples are made once, outside the timing. The first arg fills each %1 with i + 1 and
        // the second fills %2 with the padded i, so the two calls cannot be swapped. Values must
        // keep the order of the INSERT's 19 columns.
        QStringList values;
        for (int i = 0; i < detail; ++i)
            values << QStringLiteral("('PJBARE', '12', %1, '居民%1', '4401261950%2', 'PJ%1', '6', '高血压', 'JZ%1', '20261115', '高血压',"
                                     " 90.00, 5.00, 85.00, 0.00, 34.00, 51.00, 51.00, null)")
                          .arg(i + 1)
                          .arg(i, 8, 10, QLatin1Char('0'));
        const double bareMs = perRoundMs(rounds, [&] {
            QSqlQuery q(bare);
            // An explicit transaction makes the delete and the insert cost one commit, not two.
            q.exec(QStringLiteral("begin"));
            // Clears the previous round's rows, so the table does not grow from round to round;
            // the first round finds nothing to delete.
            q.exec(QStringLiteral("delete from SF_MMXMMX where JJYWH = 'PJBARE' and JZLB = '12'"));
            q.exec(QStringLiteral("insert into SF_MMXMMX (JJYWH, JZLB, XH, ZGXM, GMSFHM, YBKH, RYLB, BZMC, JZJLH, JZRQ, ZD, YLFYZE,"
                                  " ZFEIJE, JRJSFYZJE, QFJE, JBYLFDZFJE, JBYLTCZFJE, SQBFJE, BZ) values ") +
                   values.join(u','));
            q.exec(QStringLiteral("commit"));
        });
        // Counted over the other connection, so it shows committed rows. With the defaults, 20,000
        // means each store replaced the one before; rows piling up over three rounds would show as
        // 60,000.
        std::printf("hand-over detail: %s rows stored\n",
                    qPrintable(bareColumn(bare, QStringLiteral("select count(*) from SF_MMXMMX where JJYWH = 'PJBENCH'")).value(0)));
        reportRatio("residents' hand-over detail, 20,000 rows stored", ms, bareMs);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this when the application object is built, so it must be set first; the widgets
    // then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Figures(app.arguments());
    return benchExit();
}
