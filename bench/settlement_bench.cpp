// What the account settlement costs on a 150-line account: the window's reads when it loads the
// account (the patient and account, the four totals, the invoice-item list, every fee line) against
// the bare SELECT of those lines, and one settlement in the mode that keeps the balance (the settle
// procedure under the account's lock, the commit) against one pgbench TPC-B transaction on the same
// throw-away server, with the round trips of each as the data module counts them.
//   settlement_bench [--rounds N] [--lines N] [--seconds S]
#include "benchcluster.h"
#include "benchtiming.h"
#include "charging/settlementrules.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

constexpr qint64 kPatient = 9500;

TSettlementWindowState loadedState() {
    TSettlementWindowState s;
    s.PatientId = kPatient;
    s.AccountCategory = 1;
    LoadAccountInto(s);
    s.FromDate = QDate::currentDate().addDays(-30);
    s.ToDate = QDate::currentDate();
    s.Serial = QStringLiteral("0");
    LoadFeeTotals(s);
    return s;
}

// The window's reads of a loaded account, as it shows them.
void windowReads() {
    TSettlementWindowState s = loadedState();
    LoadInvoiceItems(s);
    LoadFeeLines(s, 0);
    ExecSql(QStringLiteral("COMMIT"));
}

// The account as it was before a settlement.
void unsettle() {
    for (const char* sql : {"delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 = 9500)",
                            "delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 = 9500)",
                            "delete from SF_JZB000 where BRID00 = 9500", "delete from SF_PJSYQK where BRID00 = 9500",
                            "delete from SF_BRJFB0 where BRID00 = 9500 and (JFBZ00 <> '0' or JFLBID = 0)",
                            "update SF_BRFY00 set JZDH00 = 0 where BRID00 = 9500",
                            "update SF_BRZHXX set ZYE000 = 100000, XJYE00 = 100000 where BRID00 = 9500 and JFLBID = 1"})
        ExecSql(QString::fromUtf8(sql));
    ExecSql(QStringLiteral("COMMIT"));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 100);
    const int lines = BenchArg(args, "--lines", 150);
    const int seconds = BenchArg(args, "--seconds", 5);
    DialogHook::activate();  // a refusal is counted, not waited on

    BenchCluster cluster(QStringLiteral("kv_settlebench"), 54397, false);
    if (!cluster.ok()) return 1;
    TfrmDB module;
    try {
        module.ConnectMain(cluster.params());
        // one patient with 100000.00 of prepayment and `lines` fee lines, three to a document
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00) values (9500, 'B9500', '结算病人', '男', 1)"));
        ExecSql(QStringLiteral("insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00, KHRQ00) values"
                               " (9500, 1, 100000, 100000, 0, '0', to_char(current_date - 30, 'YYYYMMDD'))"));
        ExecSql(QStringLiteral("insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00,"
                               " JFCZY0, CZYXM0, PJXH00) values (nextval('SQ_SF_BRJFB0_DJH000'), 1, 9500, 1, 100000,"
                               " to_char(current_date - 30, 'YYYYMMDD'), '09:00:00', 1, '现金', '0', 1, 'bench', '0')"));
        ExecSql(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000,"
                               " BRFB00, CZY000, CZYXM0, CZYKS0)"
                               " select 9500000 + d, 9500, 0, 9500, 3 * 12.5, '0', 1, to_char(current_date - d % 20, 'YYYYMMDD'),"
                               " '09:00:00', '结算病人', 1, 1, 'bench', 2001 from generate_series(1, (%1 + 2) / 3) d")
                    .arg(lines));
        ExecSql(QStringLiteral("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, FPXMID)"
                               " select 9500000 + (g + 2) / 3, 1000 + g % 40, 12.5, g, concat('收费项目', g), '次', 12.5, 1, 12.5,"
                               " 11 + g % 5 from generate_series(1, %1) g")
                    .arg(lines));
        ExecSql(QStringLiteral("ANALYZE"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("bench");
    LoginSession.DeptId = 2001;
    const TSettlementParameters P = LoadSettlementParameters();
    ExecSql(QStringLiteral("COMMIT"));

    // the reads against the bare SELECT of the lines the window lists
    int shown = 0;
    {
        TSettlementWindowState s = loadedState();
        shown = static_cast<int>(LoadFeeLines(s, 0).size());
        ExecSql(QStringLiteral("COMMIT"));
    }
    const int readTrips = roundTripsOf(windowReads);
    const double readMs = perRoundMs(rounds, windowReads);
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    const QString bareSql = QStringLiteral(
        "select l.XMMC00, l.XMDW00, l.XMDJ00, l.XMSL00, l.HJJE00, f.CZRQ00, f.CZSJ00, f.CZYXM0, f.DJH000, f.MZH000"
        " from SF_BRFY00 f join SF_FYMX00 l on l.DJH000 = f.DJH000"
        " where f.BRID00 = :b and f.JFLBID = 1 and f.JZDH00 = 0 and f.CZRQ00 between :f and :t order by f.DJH000, l.MXID00");
    const DbBinds binds{{QStringLiteral("b"), kPatient},
                        {QStringLiteral("f"), QDate::currentDate().addDays(-30).toString(QStringLiteral("yyyyMMdd"))},
                        {QStringLiteral("t"), QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))}};
    int bareRows = 0;
    const int bareTrips = bareRoundTripsOf([&] { bareRows = bareSelect(bare, bareSql, binds); });
    const double bareMs = perRoundMs(rounds, [&] { bareSelect(bare, bareSql, binds); });

    // the settlement: each round on the account made unsettled again (not timed)
    int settleTrips = 0, refused = 0;
    double settleMs = 0;
    {
        unsettle();
        TSettlementWindowState s = loadedState();
        ExecSql(QStringLiteral("COMMIT"));
        settleTrips = roundTripsOf([&] {
            if (!RunSettlementUnit(s, true, P).committed) ++refused;
        });
    }
    for (int i = 0; i < rounds; ++i) {
        unsettle();
        TSettlementWindowState s = loadedState();
        ExecSql(QStringLiteral("COMMIT"));
        QElapsedTimer t;
        t.start();
        if (!RunSettlementUnit(s, true, P).committed) ++refused;
        settleMs += double(t.nsecsElapsed()) / 1e6;
    }
    settleMs /= rounds;
    for (const DialogHook::Shown& x : DialogHook::shown())
        std::fprintf(stderr, "shown: %s %s\n", qPrintable(x.title), qPrintable(x.text + u' ' + x.detail));

    cluster.pgbenchInit(1);
    const double tps = cluster.pgbenchTps(1, seconds);
    const double tpcbMs = tps > 0 ? 1000.0 / tps : 0;

    std::printf("account of %d lines: the window lists %d, the bare SELECT %d\n", lines, shown, bareRows);
    reportRatio("account reads (totals, items, lines) vs bare", readMs, bareMs);
    sameWork("account reads: lines", shown, bareRows);
    tableRow(QStringLiteral("account reads: round trips"), readTrips, bareTrips, "round trips");
    std::printf("%-46s %9d round trips   bare %d\n", "account reads: round trips", readTrips, bareTrips);
    reportRatio("settlement (keep) vs pgbench TPC-B", settleMs, tpcbMs);
    tableRow(QStringLiteral("settlement: round trips"), settleTrips, -1, "round trips");
    std::printf("%-46s %9d round trips\n", "settlement: round trips", settleTrips);
    reportFigure("settlements refused", refused, "settlements");
    return benchExit(refused == 0 && shown == lines ? 0 : 1);
}
