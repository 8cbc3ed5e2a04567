// Receipt-book figures on a throw-away cluster with the demo hospital: one serial taken (the book
// locked, the voids passed over, the number checked against the papers), and one taken with its
// use row written as every paper's allocation does, each against a bare UPDATE … RETURNING of a
// book, with the round trips of each; and the book checker over a book of a million papers against
// a bare count of them.
//
//   receipts_bench [--rounds 500] [--papers 1000000]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 500);
    const int papers = BenchArg(args, "--papers", 1000000);
    BenchCluster cluster(QStringLiteral("kv_pjbench"), 54351, true);
    if (!cluster.ok()) return 1;
    DbParams params = DbParams::fromServerName(cluster.serverName());
    params.user = QStringLiteral("postgres");
    TfrmDB db;
    try {
        db.ConnectMain(params);
        // a book long enough for every round, and a few serials voided ahead in it
        ExecSql(QStringLiteral("update BM_PJLYQK set PJZZH0 = '9999999', PJDQH0 = '9000001' where PJLYID = 901"));
        ExecSql(QStringLiteral("insert into SF_ZFFPXH (PLBH00, PJSYR0, PJXH00, PJLYID) select 9, 1, lpad(n::text, 7, '0'), 901"
                               " from generate_series(9000100, 9099999, 1000) n"));
        ExecSql(QStringLiteral("insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0)"
                               " values (990, 9, 2, 'Y', ' ', '1000001', '1999999', '1000001')"));
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        std::printf("database: %s\n", qPrintable(e.message()));
        return 1;
    }

    const auto unit = [&](const QString& sql) {
        DbQuery q(&db.DBHis);
        q.SetSql(sql);
        q.Open();
        q.Close();
        ExecSql(QStringLiteral("Commit"));
    };
    int trips = 0, bareTrips = 0;
    double ours = 0, bare = 0;
    {
        RoundTripCounter c;
        ours = perRoundMs(rounds, [&] { unit(QStringLiteral("select * from SF_PJ_TAKERECEIPTNO(1, 9, '无', '完')")); });
        trips = c.trips();
    }
    {
        RoundTripCounter c;
        bare = perRoundMs(rounds, [&] {
            unit(QStringLiteral("update BM_PJLYQK set PJDQH0 = lpad((PJDQH0::numeric + 1)::text, length(PJDQH0), '0')"
                                " where PJLYID = 990 returning PJDQH0"));
        });
        bareTrips = c.trips();
    }
    double allocated = 0;
    int allocTrips = 0;
    {
        RoundTripCounter c;
        allocated = perRoundMs(rounds, [&] { unit(QStringLiteral("select * from SF_PJ_ALLOCATE(1, 9, null, false, '无', '完')")); });
        allocTrips = c.trips();
    }
    reportRatio("one serial taken, in its own unit", ours, bare);
    reportRatio("one serial and its use row (the allocation)", allocated, bare);
    reportFigure("round trips per allocation", double(allocTrips) / (rounds + 1), "trips");
    reportFigure("round trips per serial (ours)", double(trips) / (rounds + 1), "trips");
    reportFigure("round trips per serial (bare)", double(bareTrips) / (rounds + 1), "trips");

    // a book of `papers` serials, every one on a paper but one in a thousand voided
    try {
        ExecSql(QStringLiteral("insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0)"
                               " values (991, 5, 3, 'N', 'B', '0000001', '9999999', lpad('%1', 7, '0'))").arg(papers + 1));
        ExecSql(QStringLiteral("insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, PJLYID, CZY000, XJJE00)"
                               " select 8000000000 + n, 5, lpad(n::text, 7, '0'), 991, 3, 1 from generate_series(1, %1) n"
                               " where n % 1000 <> 0").arg(papers));
        ExecSql(QStringLiteral("insert into SF_ZFFPXH (PLBH00, PJSYR0, PJXH00, PJLYID) select 5, 3, lpad(n::text, 7, '0'), 991"
                               " from generate_series(1000, %1, 1000) n").arg(papers));
        ExecSql(QStringLiteral("Commit"));
        ExecSql(QStringLiteral("analyze SF_PJSYQK"));
        ExecSql(QStringLiteral("analyze SF_ZFFPXH"));
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        std::printf("database: %s\n", qPrintable(e.message()));
        return 1;
    }
    const int checks = std::max(1, rounds / 100);
    const double check = perRoundMs(checks, [&] { unit(QStringLiteral("select count(*) from kv_pj_check_books(991)")); });
    const double count = perRoundMs(checks, [&] { unit(QStringLiteral("select count(*) from SF_PJSYQK where PJLYID = 991")); });
    reportRatio("checker over the book's papers", check, count);
    reportFigure("papers in the book", papers - papers / 1000, "rows");
    return benchExit();
}
