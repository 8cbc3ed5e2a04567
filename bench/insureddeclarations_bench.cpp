// The insured declarations over a month: the per-patient outpatient summary over 200,000 insured
// fee documents and their personal-account payments, from "统计(&U)" to the filled grid, beside the
// bare aggregates of the same rows; storing a hand-over's 20,000-row detail (the rows made into the
// store's text and stored in one unit) beside a bare multi-row INSERT of the same rows.
//   insureddeclarations_bench [--documents N] [--detail N] [--rounds N]
#include "benchcluster.h"
#include "benchreports.h"
#include "benchtiming.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "insurance/limitedhandover.h"
#include "printing/printframe.h"
#include "reports/insuredreports.h"

#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

void Fill(QSqlDatabase db, int documents) {
    BenchFill run(db);
    // FBBH00 is 3 for all patients, since the bare summary below selects on that value; any other
    // would drop the patient from it.
    run(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00)"
                       " select g, 'BL' || g, '病人' || g, 3, 'A' from generate_series(1, 50000) g"));
    // At the default size a patient has four documents 50,000 apart. Patient 2 gets g = 1, 50001,
    // 100001 and 150001, with fees of 31, 30, 36 and 35: four different MZH000 and 132 in all.
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, CZRQ00, CZSJ00, BRFB00)"
                       " select g, 1 + g % 50000, g, 30 + g % 7, 'M' || (g / 2), to_char(current_date - g % 30, 'YYYYMMDD'),"
                       " '09:00:00', 3 from generate_series(1, %1) g").arg(documents));
    // The payment dates reach back 39 days, so a quarter of them fall before the month. Together
    // with ZFFS00 = 8 on the even rows, 15 of every 40 payments enter the bare sum, 75,000 of
    // 200,000.
    run(QStringLiteral("insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, JFBZ00)"
                       " select g, 1, 1 + g % 50000, 1, 10, to_char(current_date - g % 40, 'YYYYMMDD'), '09:00:00',"
                       " case when g % 2 = 0 then 8 else 1 end, '1' from generate_series(1, %1) g").arg(documents));
    // The head record of the hand-over whose detail is stored below; its number must stay the same
    // as the one passed in AS_JJYWH.
    run(QStringLiteral("insert into SF_PYJJXX (JJYWH, JJJZRQ, CZRQ00, CZSJ00, CZY000, ZT0000)"
                       " values ('JJBENCH', '20261130', '20261201', '08:00:00', 1, 'N')"));
    run(QStringLiteral("vacuum analyze"));
}


// Two independent measurements on one cluster: the summary window against bare aggregates, then
// the storing of a detail that is built in memory and needs no window.
void Figures(const QStringList& args) {
    const int documents = BenchArg(args, "--documents", 200000);
    const int detail = BenchArg(args, "--detail", 20000);
    const int rounds = BenchArg(args, "--rounds", 3);
    BenchCluster cluster(QStringLiteral("kvdeclare"), 55573, false);
    if (!cluster.ok()) return;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isValid()) return;
    Fill(bare, documents);
    // A session setting, so it covers the bare side of the comparison and leaves the application's
    // connection as it was.
    QSqlQuery(bare).exec(QStringLiteral("set jit = off"));
    const ReportBenchDesk desk(cluster);
    const QDate today = AppClock::now().date();
    // The order counts as well as the names: the window's own SQL is built further down from
    // period[0] as the start and period[1] as the end.
    const DbBinds period{{"d1", today.addDays(-29).toString("yyyyMMdd")}, {"d2", today.toString("yyyyMMdd")}};
    std::printf("insured declarations: %d fee documents over a month, a %d-row hand-over detail, %d rounds\n", documents, detail,
                rounds);
    {
        TfrmMZSF_SHEYB0_BB0000 w;
        w.SetUpDefaults();
        w.edFromDate->setDate(today.addDays(-29));
        w.edToDate->setDate(today);
        int rows = 0;
        const double ms = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            rows = w.qryResult->RecordCount();
        });
        // the bare aggregates: per patient the visits and fees, and the period's account payments
        const double bareMs = perRoundMs(rounds, [&] {
            // Both statements run within one round, so the figure is their sum. The bounds are
            // whole days, both included, and no time of day is compared.
            bareSelect(bare, QStringLiteral("select b.BRID00, a.BRXM00, count(distinct b.MZH000), sum(b.HJJE00) from BM_BRXXB0 a"
                                            " join SF_BRFY00 b on b.BRID00 = a.BRID00 where a.FBBH00 = 3 and b.CZRQ00 between"
                                            " cast(:d1 as varchar) and cast(:d2 as varchar) group by b.BRID00, a.BRXM00"),
                       period);
            bareSelect(bare, QStringLiteral("select BRID00, sum(JFJE00) from SF_BRJFB0 where ZFFS00 = 8 and JFRQ00 between"
                                            " cast(:d1 as varchar) and cast(:d2 as varchar) group by BRID00"),
                       period);
        });
        // the window's own text run bare: what the query costs apart from the grid's fill
        const TReportSql own = InsuredQueries::DeclarationSummary(period[0].second.toString(), period[1].second.toString());
        // Set beside the window's figure, this separates the cost of the SQL from what the window
        // adds to it.
        const double ownMs = perRoundMs(rounds, [&] { bareSelect(bare, own.sql, own.binds); });
        std::printf("declaration summary: %d rows, shown %s\n", rows, DialogHook::shown().isEmpty() ? "nothing else" : "a box");
        reportMachineLoad();
        reportRatio("declaration summary, a month", ms, bareMs);
        reportRatio("declaration summary, its own SQL run bare", ownMs, bareMs);
    }
    {
        QList<QList<QPair<QString, QString>>> rows;
        // A row is a list of field names with their values as text, amounts included. The counter
        // padded to eight digits makes SFZHM 18 characters long and different in each row; 36.00
        // and 54.00 add up to the 90.00 of YLFZE.
        for (int i = 0; i < detail; ++i)
            rows.append({{"ZGXM", QStringLiteral("职工%1").arg(i)}, {"SFZHM", QStringLiteral("4401261970%1").arg(i, 8, 10, QLatin1Char('0'))},
                         {"ZGLB", i % 3 ? "1" : "2"}, {"SDYWH", QStringLiteral("JS%1").arg(i)}, {"JZJLH", QStringLiteral("JZ%1").arg(i)},
                         {"JZRQ", "20261115"}, {"BZDM", "MT001"}, {"YLFZE", "90.00"}, {"ZFJE", "36.00"}, {"TCJZJE", "54.00"},
                         {"BZ", ""}});
        // The rows themselves are made once, outside the timing; turning them into JSON is part of
        // each round, along with the call.
        const double ms = perRoundMs(rounds, [&] {
            QByteArray json;
            QString bad;
            limitedhandover::RowsAsJson(rows, limitedhandover::DetailFields(), true, json, bad);
            StoredProc p(QStringLiteral("SP_SF_JJXX_STORE"));
            p.In("AS_JJLX00", QStringLiteral("XEXM")).In("AS_JJYWH", QStringLiteral("JJBENCH")).In("AS_HZ", QStringLiteral("[]")).In("AS_MX", QString::fromUtf8(json)).Messages();
            // The procedure runs on the query handed in by the transaction, so the whole detail is
            // stored as one unit. Its outcome is read from p afterwards, and a failed round is
            // reported but still timed.
            dm().RunShortTransaction([&](DbQuery& q) { dm().ExecProcIn(q, p); });
            if (p.Failed()) std::fprintf(stderr, "store: %s\n", qPrintable(p.YHMSG0()));
        });
        // the same rows as one multi-row INSERT, its text made alike
        QStringList values;
        // arg() fills all places of the lowest marker at once, so i + 1 goes into XH, the name,
        // SDYWH and JZJLH alike: the first row has 1, '职工1', 'JS1' and 'JZ1'. The padded i and the
        // ZGLB value follow as %2 and %3.
        for (int i = 0; i < detail; ++i)
            values << QStringLiteral("('JJBARE', %1, '职工%1', '4401261970%2', '%3', 'JS%1', 'JZ%1', '20261115', 'MT001', 90.00, 36.00, 54.00, null)")
                          .arg(i + 1)
                          .arg(i, 8, 10, QLatin1Char('0'))
                          .arg(i % 3 ? "1" : "2");
        const double bareMs = perRoundMs(rounds, [&] {
            QSqlQuery q(bare);
            // Without the explicit transaction the delete and the insert would each commit on
            // their own, and the bare side would pay for two commits.
            q.exec(QStringLiteral("begin"));
            // Clears the previous round's rows, so each insert meets the same state. The separate
            // number keeps them out of the 'JJBENCH' count below.
            q.exec(QStringLiteral("delete from SF_XEXMMX where JJYWH = 'JJBARE'"));
            q.exec(QStringLiteral("insert into SF_XEXMMX (JJYWH, XH, ZGXM, SFZHM, ZGLB, SDYWH, JZJLH, JZRQ, BZDM, YLFZE, ZFJE, TCJZJE, BZ) values ") +
                   values.join(u','));
            q.exec(QStringLiteral("commit"));
        });
        // Counted once after all the rounds: a figure equal to the detail size shows that the
        // repeated stores did not pile up.
        std::printf("hand-over detail: %s rows stored\n",
                    qPrintable(bareColumn(bare, QStringLiteral("select count(*) from SF_XEXMMX where JJYWH = 'JJBENCH'")).value(0)));
        reportMachineLoad();
        reportRatio("hand-over detail, 20,000 rows stored", ms, bareMs);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication, which loads the platform plugin, so the bench runs without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Figures(app.arguments());
    return benchExit();
}
