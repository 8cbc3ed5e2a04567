// Hand-in statistics figures on a throw-away cluster with the demo hospital: the computed hand-in
// daily report for every cashier over a month of 50 desks against the bare aggregate of the same
// records by cashier and method; the charge distribution over 96 item columns against the bare
// GROUP BY of the same lines by cashier and item. Each run as the windows run it (procedure,
// read-back of the batch, its removal).
//
//   handinstats_bench [--rounds 5] [--records 200000]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"

#include <QApplication>
#include <cstdio>

namespace {
// A month (the 30 days before 2026-12-01) of `n` payment records of 50 cashiers (9001 to 9050),
// every method and a tenth refunds, with one fee document of two lines each over 96 invoice items.
QStringList MonthSql(int n) {
    // Payment g and its fee document share the number 9700000000 + g, which is also the JZDH00 of
    // both. Row g = 10 falls on 2026-11-11 at 08:00:10 for cashier 9011 and comes to 13.70 - 60 =
    // -46.30; its two lines go to items 12 and 13. Items are added only for those numbers from 1
    // to 96 that BM_FPXM00 lacks, so the lines look up FPXMID by BH0000 instead of computing it,
    // and the items must be there first. The analyze statements come last, to see the loaded rows.
    return {QStringLiteral("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00)"
                           " select 9000 + g, concat('台', g), concat('T', g), 1001, '1' from generate_series(1, 50) g"),
            QStringLiteral("insert into BM_FPXM00 (FPXMID, BH0000, XMMC00) select 9000 + g, g, concat('项目', g)"
                           " from generate_series(1, 96) g where not exists (select 1 from BM_FPXM00 f where f.BH0000 = g)"),
            QStringLiteral("insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00,"
                           " JFCZY0, CZYXM0, JZDH00)"
                           " select 9700000000 + g, 1, 1, 0, round((g % 97) * 1.37, 2) - case when g % 10 = 0 then 60 else 0 end,"
                           " to_char(date '2026-11-01' + (g % 30), 'YYYYMMDD'), to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS'),"
                           " (array[1, 2, 8, 18])[1 + g % 4], (array['现金', '转账', '银行卡', '电子钱包'])[1 + g % 4],"
                           " case when g % 10 = 0 then '1' else '0' end, 9001 + g % 50, concat('台', 1 + g % 50), 9700000000 + g"
                           " from generate_series(1, %1) g").arg(n),
            QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, CZRQ00, CZSJ00, CZY000, JFLBID, BRFB00)"
                           " select 9700000000 + g, 1, 9700000000 + g, to_char(date '2026-11-01' + (g % 30), 'YYYYMMDD'),"
                           " to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS'), 9001 + g % 50, 0, 1"
                           " from generate_series(1, %1) g").arg(n),
            QStringLiteral("insert into SF_FYMX00 (DJH000, XH0000, HJJE00, FPXMID)"
                           " select 9700000000 + g, k, round((g % 89) * 0.91 + k, 2), (select FPXMID from BM_FPXM00 where BH0000 = 1 + (g + k) % 96 limit 1)"
                           " from generate_series(1, %1) g cross join generate_series(1, 2) k").arg(n),
            QStringLiteral("analyze SF_BRJFB0"), QStringLiteral("analyze SF_BRFY00"), QStringLiteral("analyze SF_FYMX00")};
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 5);
    const int records = BenchArg(args, "--records", 200000);
    BenchCluster cluster(QStringLiteral("kv_jkstbench"), 54367, true);
    if (!cluster.ok()) return 1;
    DbParams params = DbParams::fromServerName(cluster.serverName());
    params.user = QStringLiteral("postgres");
    TfrmDB db;
    try {
        db.ConnectMain(params);
        // Run in list order with a commit after each statement, since later ones read what earlier
        // ones inserted. A failure ends the program with code 1.
        for (const QString& statement : MonthSql(records)) {
            ExecSql(statement);
            ExecSql(QStringLiteral("Commit"));
        }
    } catch (const EDatabaseError& e) {
        std::printf("database: %s\n", qPrintable(e.message()));
        return 1;
    }
    const auto open = [&](const QString& sql) {
        DbQuery q(&db.DBHis);
        q.SetSql(sql);
        q.Open();
        q.Close();
    };
    // The procedure hands back its batch number in the output parameter named by id, and read
    // holds one %1 for that number. The commit follows the read-back, so the measured time
    // includes all three.
    const auto run = [&](StoredProc& p, const QString& read, const QString& id) {
        dm().ExecProc(p);
        // A refusal is printed but does not stop the round, so the ratio has to be read together
        // with any such line.
        if (!p.YHMSG0().isEmpty()) std::printf("refused: %s\n", qPrintable(p.YHMSG0()));
        const QString batch = p.Text(id);
        open(read.arg(batch));
        ExecSql(QStringLiteral("Commit"));
    };
    // Two fee lines per record, as MonthSql crosses its documents with k = 1 and 2.
    std::printf("%d payment records and %d fee lines of 50 cashiers over 30 days\n", records, 2 * records);
    const double daily = perRoundMs(rounds, [&] {
        // Made anew in every round, so filling the parameters is part of the time. The period
        // covers all the dates MonthSql gives out, as g % 30 runs from 0 to 29 and ends on
        // 2026-11-30.
        StoredProc p(QStringLiteral("SP_SF_SFYJK0_RBB000"));
        p.In(QStringLiteral("AS_KSRQ00"), QStringLiteral("20261101")).In(QStringLiteral("AS_KSSJ00"), QStringLiteral("00:00:00"))
            .In(QStringLiteral("AS_JSRQ00"), QStringLiteral("20261130")).In(QStringLiteral("AS_JSSJ00"), QStringLiteral("23:59:59"))
            .In(QStringLiteral("AS_SFY000"), QStringLiteral("所有收费员")).Messages().Out(QStringLiteral("AS_JKDH00"))
            .In(QStringLiteral("AS_SFASFY"), QStringLiteral("Y"));
        run(p, QStringLiteral("select * from VW_SF_SFYJKB where JKDH00 = %1; "), QStringLiteral("AS_JKDH00"));
    });
    const double dailyBare = perRoundMs(rounds, [&] {
        // Refunds are told by the sign of the amount, not by JFBZ00: row g = 50 carries flag '1'
        // but comes to 68.50 - 60 = 8.50 and is summed with the payments. As 50 and 4 share the
        // factor 2, a generated cashier meets only two of the four methods, so the generated
        // records give 100 groups, not 200.
        open(QStringLiteral("select JFCZY0, ZFFS00, sum(JFJE00) filter (where JFJE00 > 0), sum(JFJE00) filter (where JFJE00 < 0),"
                            " count(distinct DJH000) filter (where JFJE00 < 0) from SF_BRJFB0"
                            " where (JFRQ00, JFSJ00) >= ('20261101', '00:00:00') and (JFRQ00, JFSJ00) <= ('20261130', '23:59:59')"
                            " group by JFCZY0, ZFFS00"));
        ExecSql(QStringLiteral("Commit"));
    });
    reportRatio("hand-in daily report, every cashier per cashier, a month", daily, dailyBare);
    const double spread = perRoundMs(rounds, [&] {
        StoredProc p(QStringLiteral("SP_SF_SFYMX0_BB0000"));
        p.In(QStringLiteral("AS_KSRQ00"), QStringLiteral("20261101")).In(QStringLiteral("AS_JSRQ00"), QStringLiteral("20261130"))
            .In(QStringLiteral("AS_KSSJ00"), QStringLiteral("00:00:00")).In(QStringLiteral("AS_JSSJ00"), QStringLiteral("23:59:59"))
            .In(QStringLiteral("AS_HSXMMC"), QStringLiteral("所有项目")).In(QStringLiteral("AS_CZYXM0"), QStringLiteral("0"))
            .In(QStringLiteral("AS_XXLB00"), QStringLiteral("0")).In(QStringLiteral("AS_TJLB00"), QStringLiteral("0"))
            .In(QStringLiteral("AS_BRFB00"), -1).In(QStringLiteral("as_KSMC00"), QStringLiteral("所有科室"))
            .In(QStringLiteral("as_YYID00"), QStringLiteral("%")).Out(QStringLiteral("AD_ID0000")).Messages();
        run(p, QStringLiteral("select * from BM_YYSFTJ where ID0000 = %1"), QStringLiteral("AD_ID0000"));
        // Empties the whole table, not just this batch, so that no round works beside the rows of
        // an earlier one. run has already committed, so the removal needs a commit of its own;
        // both count in the measured time.
        ExecSql(QStringLiteral("delete from BM_YYSFTJ"));
        ExecSql(QStringLiteral("Commit"));
    });
    const double spreadBare = perRoundMs(rounds, [&] {
        // The left join keeps fee lines whose FPXMID matches no item, under a null BH0000. The
        // generated lines reach 50 * 96 = 4,800 groups from 2,400 records on, because the cycles
        // of 50 cashiers and 96 items repeat together only after 2,400.
        open(QStringLiteral("select d.CZY000, f.BH0000, sum(m.HJJE00) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                            " left join BM_FPXM00 f on f.FPXMID = m.FPXMID"
                            " where (d.CZRQ00, d.CZSJ00) >= ('20261101', '00:00:00') and (d.CZRQ00, d.CZSJ00) <= ('20261130', '23:59:59')"
                            " group by d.CZY000, f.BH0000"));
        ExecSql(QStringLiteral("Commit"));
    });
    reportRatio("charge distribution over 96 columns, a month", spread, spreadBare);
    return benchExit();
}
