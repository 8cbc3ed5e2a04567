// Prints the cost of a prepayment deposit save as the deposit window makes it (its reads of the
// patient and the account, the one server entry that posts the movement and takes the receipt
// number from the cashier's book, the commit) against one pgbench TPC-B transaction on the same
// throw-away server, at 1 desk and at 50 desks, each a process with the window's reads and save
// (deposits per second against pgbench at 50 clients and scale 50), with the save's round trips.
// The receipt's print is not in the figure (print_bench measures it).
//   prepay_bench [--seconds S]
#include "benchcluster.h"
#include "benchdesks.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"

#include <QCoreApplication>
#include <cstdio>
#include <vector>

namespace {

constexpr int kDesks = 50;

// One deposit as the window saves it, on the data module: the reads it shows, the entry, the commit.
bool windowSave(int desk) {
    DbQuery& q = dm().qryGeneral;
    q.SetSql(QStringLiteral("select * from VW_BM_BRXXB2 where BRID00 = :brid"));
    q.Bind(QStringLiteral("brid"), 9000 + desk);
    q.Open();
    q.SetSql(QStringLiteral("select * from SF_BRZHXX where BRID00 = :brid and JFLBID = 1"));
    q.Bind(QStringLiteral("brid"), 9000 + desk);
    q.Open();
    q.SetSql(QStringLiteral("select tyje01, YBSBK0, ICKH00 from VW_SF_BRZHXX where BRID00 = :brid and JFLBID = 1"));
    q.Bind(QStringLiteral("brid"), 9000 + desk);
    q.Open();
    q.Close();
    StoredProc p(QStringLiteral("SP_SF_MZYJJ0_SAVE"));
    p.In("AD_BRID00", 9000 + desk).In("AD_CZY000", 1000 + desk).In("AS_CZYXM0", "bench").In("AS_JFLBMC", "门诊预交金")
        .In("AD_XJYE00", "10.01").In("AD_ZZYE00", "0").In("AD_BJJE00", "0").In("AD_TYJE00", "0").In("AD_YXQFJE", "0")
        .In("AS_ZFFSMC", "现金").In("AS_ZPH000", "").In("AS_ZPKHYH", "").In("AS_ZPDWMC", "").In("AS_YJJXH0", "1")
        .In("AS_CZBZ00", "0").In("AD_KYJ000", "0").In("AS_YBBJ00", "N").Out("AD_PJH000").Out("AS_PJXH00")
        .Out("AD_JFJE00").Out("AD_XJYEQ0").Out("AD_ZZYEQ0");
    dm().ExecProc(p);
    ExecSql(QStringLiteral("COMMIT"));
    return !p.Text("AS_PJXH00").isEmpty();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (isDeskRun(args)) return runDesk(args, windowSave);
    const int seconds = BenchArg(args, "--seconds", 5);

    BenchCluster cluster(QStringLiteral("kv_prepaybench"), 54341, false);
    if (!cluster.ok()) return 1;
    const DbParams p = cluster.params();
    TfrmDB module;
    try {
        module.ConnectMain(p);
        // fifty cashiers, each with a patient of his own and a book of prepayment receipts (books never
        // share a number, as the receipt stock hands them out)
        ExecSql(QStringLiteral(
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00) select 9000 + g, concat('B', g), concat('病人', g)"
            " from generate_series(0, 49) g"));
        ExecSql(QStringLiteral("insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQSH0, PJZZH0, PJDQH0)"
                               " select 9000 + g, 7, 1000 + g, 'Y',"
                               " ((10 + g) * 1000000 + 1)::text, ((10 + g) * 1000000 + 999999)::text, ((10 + g) * 1000000 + 1)::text"
                               " from generate_series(0, 49) g"));
        ExecSql(QStringLiteral("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }

    const int trips = roundTripsOf([] { windowSave(0); });
    const double saveMs = perRoundMs(300, [] { windowSave(0); });

    // one desk against pgbench's one client (scale 1: a branch for the client)
    cluster.pgbenchInit(1);
    const double tps1 = cluster.pgbenchTps(1, seconds);
    // fifty desks against pgbench's fifty clients at scale 50, in turns, the median of each
    cluster.pgbenchInit(kDesks);
    try {
        ExecSql(QStringLiteral("ANALYZE"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    }
    std::vector<double> desks50, tps50s;
    long done = 0, failed = 0;
    for (int round = 0; round < 3; ++round) {
        const DeskRound d = runDesks(cluster.serverName(), kDesks, seconds);
        done += d.done;
        failed += d.failed;
        if (d.perSecond > 0) desks50.push_back(d.perSecond);
        const double tps = cluster.pgbenchTps(kDesks, seconds);
        if (tps > 0) tps50s.push_back(tps);
    }
    const double perSecond50 = benchMedian(desks50), tps50 = benchMedian(tps50s);

    // every account's balance is its movements' sum
    long wrongBalances = -1;
    try {
        DbQuery& q = dm().qryGeneral;
        q.SetSql(QStringLiteral("select count(*) from SF_BRZHXX z where z.JFLBID = 1 and z.BRID00 between 9000 and 9049 and"
                                " z.ZYE000 <> (select coalesce(sum(j.JFJE00), 0) from SF_BRJFB0 j where j.BRID00 = z.BRID00"
                                " and j.JFLBID = 1)"));
        q.Open();
        wrongBalances = q.Field(0).AsString().toLong();
        q.Close();
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    }

    const double tpcbMs = tps1 > 0 ? 1000.0 / tps1 : 0;
    std::printf("deposit save (reads, posting with receipt number, commit): %d round trips\n", trips);
    tableRow(QStringLiteral("deposit save: round trips"), trips, -1, "round trips");
    reportRatio("1 desk: deposit save vs pgbench TPC-B", saveMs, tpcbMs);
    std::printf("%-46s %9.1f /s   pgbench %9.1f tps   share %5.0f%%   (medians of 3 turns)\n",
                "50 desks: deposits/s vs pgbench 50, scale 50", perSecond50, tps50, tps50 > 0 ? 100.0 * perSecond50 / tps50 : 0.0);
    tableRow(QStringLiteral("50 desks: deposits/s vs pgbench 50, scale 50"), perSecond50, tps50, "per second");
    std::printf("50 desks: %ld deposits, %ld failed, accounts whose balance differs from their movements %ld\n", done, failed,
                wrongBalances);
    tableRow(QStringLiteral("50 desks: failed deposits"), failed, -1, "deposits");
    return benchExit();
}
