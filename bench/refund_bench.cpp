// Prints the cost of a refund's unit as 退款(&Q) makes it: the items' entry (20 prescriptions, 20
// orders and 30 fee lines of one settlement), the settlement's entry and the commit, against one
// pgbench TPC-B transaction on the same throw-away server, with its round trips; and the
// prepayment sum over a 20-deep refund chain (SF_SF_YJJZFJE) against a bare indexed SELECT of the
// chain's last settlement's lines.
//   refund_bench [--rounds N] [--seconds S]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// The fixture SQL and the patient row inserted in main spell this 8800 as a literal, so a new
// number has to be changed there too. The fixture's settlement, prescription, order and fee line
// numbers are computed from the round r, and refundOnce and the chain loop compute them again
// instead of looking them up, so the bases must stay equal in all these places. For r = 3 the
// settlement is 5000003 and its prescriptions run from 700000301 to 700000320.
constexpr qint64 kPatient = 8800;

// One settlement of round r: 30 fee lines, 20 prescriptions and 20 orders charged on it (1.00 each
// line, 2.00 each prescription and order), each prescription and order with a pending reversal of 1.00.
const char* const kFixture = R"SQL(
create or replace function kv_bench_refund_fixture(r integer) returns void language plpgsql as $$
declare
    s numeric := 5000000 + r;
    d numeric := 880000000 + r * 10;
    day varchar := to_char(current_date, 'YYYYMMDD');
begin
    insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                           CZY000, CZYXM0, CZYKS0, YBDJH0)
    values (d, 8800, s, 8800, 110, '000000008800', 0, day, '08:00:00', '退款测', 1, '现金', 1, 'bench', 2001, '0');
    insert into SF_FYMX00 (MXID00, DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, CXBZ00, SFYDJ0,
                           JMBZ00, FPXMID, SFYBXM)
    select 600000000 + r * 100 + g, d, 1010, case when g <= 30 then 1 else 2 end, g, '静脉注射', '次',
           case when g <= 30 then 1 else 2 end, 1, case when g <= 30 then 1 else 2 end, 'Z',
           case when g <= 30 then '1' else '0' end, '0', 16, 'N'
      from generate_series(1, 70) g;
    insert into YF_MZCF00 (CFLSH0, DJH000, BCCFH0, CFZT00)
    select 700000000 + r * 100 + g, d, 0, '1' from generate_series(1, 20) g
    union all
    select 710000000 + r * 100 + g, 0, 700000000 + r * 100 + g, '0' from generate_series(1, 20) g;
    insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, LSDJ00, ypzsl0)
    select 720000000 + r * 100 + g, 700000000 + r * 100 + g, 1, 1, 2 from generate_series(1, 20) g
    union all
    select 730000000 + r * 100 + g, 710000000 + r * 100 + g, 1, 1, -1 from generate_series(1, 20) g;
    insert into YJ_YW0000 (YJDJH0, BRID00, SFDJH0, CXDJH0)
    select 740000000 + r * 100 + g, 8800, d, 0 from generate_series(1, 20) g
    union all
    select 750000000 + r * 100 + g, 8800, 0, 740000000 + r * 100 + g from generate_series(1, 20) g;
    insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00)
    select 760000000 + r * 100 + g, 740000000 + r * 100 + g, 1010, 1, 2 from generate_series(1, 20) g
    union all
    select 770000000 + r * 100 + g, 750000000 + r * 100 + g, 1010, 1, -1 from generate_series(1, 20) g;
    insert into SF_JZB000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, JZY000, CZYXM0, CXJZDH, YBDJH0, HJJE00,
                           FBBH00, ZFJE00, JFDJH0, JZJE00, GFJE00, XJFKJE, TCJJZF, GRZHZF, JFLBMC, SFYB00)
    values (s, s, 8800, 8800, day, '08:01:00', 1, 1, 'bench', 0, '0', 110, 1, 110, s, 0, 0, 110, 0, 0, '现金', 'N');
    insert into SF_JZMX00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00, XMBH00) values (s, 1, '治疗费', 110, 1, 16);
    insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, XJFKJE, CZY000, CZYXM0,
                           PJZT00, XM0000, XB0000, XSRQ00, PLMC00)
    values (s, 1, 110, s, 'B' || s, 8800, '000000008800', 110, 110, 110, 1, 'bench', '0', '退款测', '男', day, '门诊发票');
    insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                           PJH000, PLBH00, JZDH00, WBHLMC, ZFDJBZ)
    values (s, 1, 8800, 0, 110, day, '08:01:00', 1, '现金', '0', 1, 'bench', s::text, 1, s, '人民币', '1');
end $$
)SQL";

// Comma-joined numbers from + 1 to from + n, counted from 1 as the fixture's generate_series does.
// keys(600000300, 30) gives 600000301 to 600000330; n = 0 gives an empty string.
QString keys(qint64 from, int n) {
    QStringList k;
    for (int g = 1; g <= n; ++g) k << QString::number(from + g);
    return k.join(u',');
}

// One refund's unit as the transaction sends it; false when refused.
bool refundOnce(int r) {
    StoredProc items(QStringLiteral("SP_SF_TKJZ00_MX0000"));
    // The sum of -70 has to agree with the fixture: 30 fee lines of 1.00, 20 prescriptions and 20
    // orders with a pending reversal of 1.00 each. The lists name the charged prescriptions and
    // orders (700..., 740...), not the reversal rows (710..., 750...), which refer back to them.
    items.In("AS_XM0000", "退款测").In("AS_XB0000", "男").In("AD_BRID00", kPatient).In("AD_OLDJZD", 5000000 + r)
        .In("AD_CZY000", 1).In("AS_CZYXM0", "bench").In("AD_CZYKS0", 2001).In("AS_SHRXM0", "审核").In("AS_SHRYY0", "退款")
        .In("AD_SFCKBH", 0).In("AS_CFLIST", keys(700000000 + r * 100, 20)).In("AS_YJLIST", keys(740000000 + r * 100, 20))
        .In("AS_MXLIST", keys(600000000 + r * 100, 30)).In("AD_JFLBID", 0).In("AD_TKJE00", "-70").In("AS_QBTK00", "N")
        .In("AS_QBTKMSG", "").In("AS_GFGZ00", "N").In("AD_FBBH00", 1).In("AS_GHDLX0", "").InOut("AD_NEWDJH", QVariant()).Messages();
    dm().ExecProc(items);
    // A refusal is read from Failed() and the two message texts, apart from the EDatabaseError
    // that main catches elsewhere. The rollback drops what this round wrote, so the next round
    // starts a new unit; the fixture survives because main committed it.
    if (items.Failed()) {
        std::fprintf(stderr, "items: %s %s\n", qPrintable(items.YHMSG0()), qPrintable(items.SYSMSG()));
        ExecSql(QStringLiteral("ROLLBACK"));
        return false;
    }
    StoredProc settle(QStringLiteral("SP_SF_TKJZ00_JS0000"));
    // AD_NEWDJH ties the two calls together: it is the value the items' entry handed back, so this
    // call can only follow a successful first one. The sum and the patient are the same as above.
    settle.In("AS_XM0000", "退款测").In("AS_XB0000", "男").In("AD_JZDH00", 5000000 + r)
        .In("AD_NEWDJH", items.Value(QStringLiteral("AD_NEWDJH"))).In("AD_CZY000", 1).In("AS_CZYXM0", "bench")
        .In("AD_CZYKS0", 2001).In("AS_YJJXH0", "0").In("AS_SFYB00", "N").In("AS_ZPZH00", "0").In("AD_FBBH00", -1)
        .In("AS_YBLB00", "0").In("AS_YBBRLB", "0").In("as_SFDYFP", "N").In("AD_TKJE00", "-70").In("AD_BRID00", kPatient);
    // These parameters go in as null and are bound InOut. Nothing here reads them back; only the
    // chain in main uses a returned AD_NEWJZH.
    for (const char* o : {"AD_NEWJZH", "AD_ZFDJH0", "AD_GRDJH0", "AD_TJDJH0", "AD_SBZHDH", "AD_SBTJDH", "AD_JJDJH0", "AD_SYDJH0",
                          "AD_SBDJH0", "AD_BJDJH0", "AD_GWYDJH"})
        settle.InOut(QString::fromLatin1(o), QVariant());
    settle.Messages();
    dm().ExecProc(settle);
    if (settle.Failed()) {
        std::fprintf(stderr, "settle: %s %s\n", qPrintable(settle.YHMSG0()), qPrintable(settle.SYSMSG()));
        // This also undoes the items' entry, since both calls share one unit and nothing is
        // committed between them.
        ExecSql(QStringLiteral("ROLLBACK"));
        return false;
    }
    // The commit is inside the timed call on purpose of comparison: a pgbench transaction ends
    // with a commit as well.
    ExecSql(QStringLiteral("COMMIT"));
    return true;
}

}  // namespace

// Fills and commits the fixture first, then counts round trips, times the refunds, builds the
// chain, and runs pgbench last, when the refund timings are already taken. A refusal does not stop
// the later figures; it is kept in ok and decides the exit code.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 30);
    const int seconds = BenchArg(args, "--seconds", 5);

    BenchCluster cluster(QStringLiteral("kv_refundbench"), 54361, true);
    if (!cluster.ok()) return 1;
    TfrmDB module;
    try {
        module.ConnectMain(cluster.params());
        LoginSession.OperatorId = 1;
        ExecSql(QString::fromUtf8(kFixture));
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00)"
                               " values (8800, 'MZ8800', '退款测', '男', '19800101', 1, '0')"));
        // Set before the first refund and committed with the fixture, so the same value holds for
        // every round and for the chain.
        ExecSql(QStringLiteral("update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'SF_PJHSC0'"));
        // Makes rounds + 2 settlements: number 0 for counting the round trips, 1 to rounds for the
        // timing, and rounds + 1 for the chain. With the default of 30 that is 32. Each refund
        // uses up its own settlement, so none is refunded twice by refundOnce.
        for (int r = 0; r <= rounds + 1; ++r) ExecSql(QStringLiteral("select kv_bench_refund_fixture(%1)").arg(r));
        // Gives the planner statistics of the rows just inserted, without which its plans could
        // rest on the empty tables.
        ExecSql(QStringLiteral("ANALYZE"));
        // Without this commit the first ROLLBACK of a refused refund would take the whole fixture
        // with it.
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }

    int trips = 0;
    bool ok = true;
    // Settlement 0 is refunded outside the clock, so counting the exchanges adds nothing to the
    // timed rounds.
    trips = roundTripsOf([&] { ok = refundOnce(0) && ok; });
    QElapsedTimer t;
    t.start();
    // The call stands left of && so that it runs even after an earlier refusal; the other way
    // round, one refusal would skip the remaining rounds while the division below still used all
    // of them.
    for (int r = 1; r <= rounds; ++r) ok = refundOnce(r) && ok;
    const double refundMs = double(t.nsecsElapsed()) / 1e6 / rounds;

    // a 20-deep chain: settlement rounds+1 refunded one line at a time, each time its new settlement
    qint64 last = 5000000 + rounds + 1;
    for (int depth = 0; depth < 20 && ok; ++depth) {
        try {
            StoredProc items(QStringLiteral("SP_SF_TKJZ00_MX0000"));
            items.In("AS_XM0000", "退款测").In("AS_XB0000", "男").In("AD_BRID00", kPatient).In("AD_OLDJZD", last)
                .In("AD_CZY000", 1).In("AS_CZYXM0", "bench").In("AD_CZYKS0", 2001).In("AS_SHRXM0", "审核")
                .In("AS_SHRYY0", "退款").In("AD_SFCKBH", 0).In("AS_CFLIST", "").In("AS_YJLIST", "")
                .In("AS_MXLIST", QString::number(600000000 + (rounds + 1) * 100 + depth + 1)).In("AD_JFLBID", 0)
                .In("AD_TKJE00", "-1").In("AS_QBTK00", "N").In("AS_QBTKMSG", "").In("AS_GFGZ00", "N").In("AD_FBBH00", 1)
                .In("AS_GHDLX0", "").InOut("AD_NEWDJH", QVariant()).Messages();
            dm().ExecProc(items);
            StoredProc settle(QStringLiteral("SP_SF_TKJZ00_JS0000"));
            settle.In("AS_XM0000", "退款测").In("AS_XB0000", "男").In("AD_JZDH00", last)
                .In("AD_NEWDJH", items.Value(QStringLiteral("AD_NEWDJH"))).In("AD_CZY000", 1).In("AS_CZYXM0", "bench")
                .In("AD_CZYKS0", 2001).In("AS_YJJXH0", "0").In("AS_SFYB00", "N").In("AS_ZPZH00", "0").In("AD_FBBH00", -1)
                .In("AS_YBLB00", "0").In("AS_YBBRLB", "0").In("as_SFDYFP", "N").In("AD_TKJE00", "-1").In("AD_BRID00", kPatient)
                .InOut("AD_NEWJZH", QVariant()).InOut("AD_ZFDJH0", QVariant()).Messages();
            dm().ExecProc(settle);
            // Both results are checked together after the second call, so the printed line can
            // carry the text of either procedure.
            if (items.Failed() || settle.Failed()) {
                std::fprintf(stderr, "chain: %s%s\n", qPrintable(items.YHMSG0()), qPrintable(settle.YHMSG0()));
                ok = false;
                ExecSql(QStringLiteral("ROLLBACK"));
                break;
            }
            // Moves on to the settlement just created. It is also the chain's end for the two
            // SELECTs below; after a failure they measure the last settlement reached.
            last = settle.Value(QStringLiteral("AD_NEWJZH")).toLongLong();
            ExecSql(QStringLiteral("COMMIT"));
        } catch (const EDatabaseError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            ok = false;
        }
    }
    // The two SELECTs go through this bare connection, so they see the chain because each step was
    // committed.
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    const DbBinds chainBinds{{QStringLiteral("j"), last}, {QStringLiteral("b"), kPatient}};
    // Both figures are averages over 300 repeats with the same settlement number: this one lets
    // the function work from the end of the chain, the next sums the lines of that one settlement
    // only.
    const double chainMs = perRoundMs(300, [&] { bareSelect(bare, QStringLiteral("select SF_SF_YJJZFJE(:j, :b)"), chainBinds); });
    const DbBinds lineBinds{{QStringLiteral("j"), last}};
    const double lineMs = perRoundMs(300, [&] {
        bareSelect(bare, QStringLiteral("select coalesce(sum(JFJE00), 0) from SF_BRJFB0 where JZDH00 = :j and ZFFS00 = 19"), lineBinds);
    });

    cluster.pgbenchInit(1);
    const double tps1 = cluster.pgbenchTps(1, seconds);
    // Turns a rate into milliseconds per transaction: 500 per second gives 1000 / 500 = 2 ms. A
    // rate of zero yields 0 instead of a division by zero.
    const double tpcbMs = tps1 > 0 ? 1000.0 / tps1 : 0;
    std::printf("refund of 20 prescriptions, 20 orders, 30 lines (two entries, commit): %d round trips%s\n", trips,
                ok ? "" : " (a refund was refused: see above)");
    tableRow(QStringLiteral("refund of 20+20+30 items: round trips"), trips, -1, "round trips");
    reportRatio("refund of 20+20+30 items vs pgbench TPC-B", refundMs, tpcbMs);
    reportRatio("prepayment sum over a 20-deep chain vs bare SELECT", chainMs, lineMs);
    return benchExit(ok ? 0 : 1);
}
