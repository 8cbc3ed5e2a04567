// Prints the cost of the patient-account entries against bare SQL doing the same: a contract
// unit's top-up of 1,000 members (one batch call and its commit) against a set-based UPDATE and
// INSERT; the list of a 5,000-member unit with its yearly sums against the bare GROUP BY; the full
// open-item check of one patient over five years of 200,000 patients' prescriptions, orders and
// fees against its bare SELECTs; and the round trips of a clearing.
//   accounts_bench [--rounds N] [--patients N]
#include "accounts/accountmaintenance.h"
#include "accounts/openitems.h"
#include "accounts/unittopups.h"
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 5);
    const int patients = BenchArg(args, "--patients", 200000);

    BenchCluster cluster(QStringLiteral("kv_accountsbench"), 54401, true);
    if (!cluster.ok()) return 1;
    TfrmDB module;
    DialogHook::activate();
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.LoginId = QStringLiteral("DEMO");
    const QString year = QDate::currentDate().toString(QStringLiteral("yyyy"));
    try {
        module.ConnectMain(cluster.params());
        // unit 41 with 5,000 members, each with a card, an account, a top-up and a settlement a
        // year over five years
        // receipts unnumbered: the 1,000 members would use up the demo cashier's book
        ExecSql(QStringLiteral("update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'SF_PJHSC0'"));
        ExecSql(QStringLiteral("insert into BM_TYDWB0 (DWID00, DWBH00, DWMC00, SFYX00) values (41, '041', '基准单位', 'Y')"));
        ExecSql(QStringLiteral(
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, TYDWID, TYDWMC)"
            " select 700000 + g, concat('DW', 700000 + g), concat('单位', g), '男', (1950 + g % 50)::text || '0101', 1, '0', 41,"
            " '基准单位' from generate_series(0, 4999) g"));
        ExecSql(QStringLiteral("insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, BRID00, ICKLB0) select concat('DW', 700000 + g),"
                               " 'SLE4442', '1', 700000 + g, '0' from generate_series(0, 4999) g"));
        ExecSql(QStringLiteral("insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00)"
                               " select 700000 + g, 1, 100, 0, 100, '0' from generate_series(0, 4999) g"));
        ExecSql(QStringLiteral(
            "insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, KTZZBZ, TYDWID)"
            " select 90000000 + g * 5 + y, 700000 + g, 1, 20, (extract(year from current_date)::integer - y)::text || '0301',"
            " '10:00:00', 2, '转账', '0', '0', 41 from generate_series(0, 4999) g, generate_series(0, 4) y"));
        ExecSql(QStringLiteral(
            "insert into sf_jzb000 (JZDH00, BRID00, JZRQ00, JZSJ00, HJJE00, ZFJE00)"
            " select 90000000 + g * 5 + y, 700000 + g, (extract(year from current_date)::integer - y)::text || '0410', '09:00:00',"
            " 35.5, 35.5 from generate_series(0, 4999) g, generate_series(0, 4) y"));
        // 200,000 patients with a prescription, an order and a fee a year over five years, all settled
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00) select 40000000 + g,"
                               " concat('OI', 40000000 + g), concat('开单', g), 1, '0' from generate_series(0, %1) g")
                    .arg(patients - 1));
        ExecSql(QStringLiteral(
            "insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, SRRQ00, SRSJ00, CFLX00, CFZT00)"
            " select 80000000 + g * 5 + y, 1, 40000000 + g, '0', to_char(current_date - y * 365 - g % 300, 'YYYYMMDD'), '09:00:00',"
            " '西药', '1' from generate_series(0, %1) g, generate_series(0, 4) y")
                    .arg(patients - 1));
        ExecSql(QStringLiteral(
            "insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, KDRQ00, YJKS00, KDKS00, SFDJH0, XMZT00)"
            " select 80000000 + g * 5 + y, 40000000 + g, '0', to_char(current_date - y * 365 - g % 300, 'YYYYMMDD'), 2001, 2001, 1, '2'"
            " from generate_series(0, %1) g, generate_series(0, 4) y")
                    .arg(patients - 1));
        ExecSql(QStringLiteral(
            "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID, CZRQ00)"
            " select 80000000 + g * 5 + y, 40000000 + g, 1, 12, '0', 1, to_char(current_date - y * 365 - g % 300, 'YYYYMMDD')"
            " from generate_series(0, %1) g, generate_series(0, 4) y")
                    .arg(patients - 1));
        // 断基准 (card DWCLEAR) to clear: 80.00 cash, 20.00 transfer
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00) values (699999, 'DWCLEAR', '断基准', 1, '0')"));
        ExecSql(QStringLiteral("insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, BRID00, ICKLB0) values ('DWCLEAR', 'SLE4442', '1', 699999, '0')"));
        ExecSql(QStringLiteral("ANALYZE"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));

    // the list of the whole unit with the year's sums
    TUnitTopUps unit;
    TUnitFilter filter;
    filter.unitId = 41;
    filter.year = year;
    const double listMs = perRoundMs(rounds, [&] {
        unit.List(filter);
        ExecSql(QStringLiteral("COMMIT"));
    });
    const QString bareList = QStringLiteral(
        "select p.BRID00, p.BRXM00, sum(j.JFJE00) as topups, (select sum(HJJE00) from sf_jzb000 s where s.BRID00 = p.BRID00"
        " and s.JZRQ00 like :y || '%') as fees from BM_BRXXB0 p left join SF_BRJFB0 j on j.BRID00 = p.BRID00"
        " and j.JFRQ00 like :y || '%' and j.TYDWID is not null where p.TYDWID = 41 group by p.BRID00, p.BRXM00");
    const DbBinds yearBinds{{QStringLiteral("y"), year}};
    int bareMembers = 0;
    const double bareListMs = perRoundMs(rounds, [&] { bareMembers = bareSelect(bare, bareList, yearBinds); });
    std::printf("unit list: %lld members (bare %d)\n", static_cast<long long>(unit.Members().size()), bareMembers);
    reportRatio("list of a 5,000-member unit with its yearly sums vs bare GROUP BY", listMs, bareListMs);
    // the same members with the same sums: the year's top-ups and fees in fen, both sides
    {
        long long topUps = 0, fees = 0;
        for (const TUnitMember& m : unit.Members()) {
            topUps += m.topUps.toFen();
            fees += m.fees.toFen();
        }
        const QStringList sums = bareColumn(
            bare, QStringLiteral("select (coalesce(sum(topups), 0) * 100)::bigint || ' ' || (coalesce(sum(fees), 0) * 100)::bigint from (") +
                      bareList + QStringLiteral(") s"),
            yearBinds);
        sameWork("unit list: members", static_cast<long long>(unit.Members().size()), bareMembers);
        sameWork("unit list: the year's top-ups, fen", topUps, sums.value(0).section(u' ', 0, 0).toLongLong());
        sameWork("unit list: the year's fees, fen", fees, sums.value(0).section(u' ', 1, 1).toLongLong());
    }

    // a top-up of 1,000 members: the batch and its commit against the set-based statements
    unit.List(filter);
    ExecSql(QStringLiteral("COMMIT"));
    for (int i = 0; i < 1000 && i < unit.Members().size(); ++i) unit.Members()[i].selected = true;
    long failed = 0;
    int booked = 0;
    const double topUpMs = perRoundMs(rounds, [&] {
        const TUnitBatchOutcome o = unit.TopUp(41, Money::fromYuan(10));
        failed += o.failures.size() + (o.done ? 0 : 1);
        booked = o.booked;
    });
    long long bareAccounts = 0, bareBookings = 0;
    const double bareTopUpMs = perRoundMs(rounds, [&] {
        bareWrite(bare, QStringLiteral("begin"));
        bareAccounts = bareWrite(bare, QStringLiteral("update SF_BRZHXX set ZZYE00 = ZZYE00 + 10, ZYE000 = ZYE000 + 10"
                                                      " where JFLBID = 1 and BRID00 between 700000 and 700999"));
        bareBookings = bareWrite(bare, QStringLiteral(
                           "insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, KTZZBZ, TYDWID)"
                           " select nextval('SQ_SF_BRJFB0_DJH000'), g, 1, 10, to_char(current_date, 'YYYYMMDD'), '11:00:00', 2,"
                           " '转账', '0', '0', 41 from generate_series(700000, 700999) g"));
        bareWrite(bare, QStringLiteral("commit"));
    });
    std::printf("top-up batches: %ld members left out, %d booked a batch (bare %lld accounts, %lld bookings)\n", failed, booked,
                bareAccounts, bareBookings);
    reportRatio("top-up of 1,000 members (one batch) vs set-based UPDATE and INSERT", topUpMs, bareTopUpMs);
    sameWork("top-up: members left out", failed, 0);
    sameWork("top-up: accounts topped up a batch", booked, bareAccounts);
    sameWork("top-up: bookings a batch", booked, bareBookings);

    // the full open-item check of one patient over five years of 200,000 patients
    // Each patient's five prescriptions are settled and undispensed, one a year: the full check
    // lists each as "有未发药的…处方" and the patient's five orders and unsettled fees (none) behind
    // them; the bare side reads the same prescriptions, orders and unsettled fees.
    qint64 probe = 40000000 + patients / 2;
    std::optional<TOpenItemCheck> lastCheck;
    const double checkMs = perRoundMs(rounds * 4, [&] {
        lastCheck = TOpenItemCheck::Load(probe++, 1, false);
        ExecSql(QStringLiteral("COMMIT"));
    });
    probe = 40000000 + patients / 2;
    int barePrescriptions = 0, bareOrders = 0;
    QString bareUnsettled;
    const double bareCheckMs = perRoundMs(rounds * 4, [&] {
        const DbBinds b{{QStringLiteral("b"), probe++}};
        barePrescriptions = bareSelect(bare, QStringLiteral("select * from YF_MZCF00 where BRID00 = :b"), b);
        bareOrders = bareSelect(bare, QStringLiteral("select * from YJ_YW0000 where BRID00 = :b"), b);
        bareUnsettled = bareColumn(bare, QStringLiteral("select (coalesce(sum(HJJE00), 0) * 100)::bigint from SF_BRFY00"
                                                        " where BRID00 = :b and JZDH00 = 0"), b)
                            .value(0);
    });
    reportRatio("full open-item check, five years of 200,000 patients vs bare SELECTs", checkMs, bareCheckMs);
    sameWork("open-item check: undispensed prescriptions listed", lastCheck ? lastCheck->FullGeneral(QString()).count(QStringLiteral("有未发药的")) : -1,
             barePrescriptions);
    sameWork("open-item check: the patient's orders read", 5, bareOrders);
    sameWork("open-item check: unsettled fees, fen", lastCheck ? lastCheck->Unsettled().toFen() : -1, bareUnsettled.toLongLong());

    // a clearing's exchanges with the server: the look-up, the checks and the save with its commit
    try {
        ExecSql(QStringLiteral("insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (699999, 1, 100, 80, 20, '0')"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    TAccountMaintenance clearing(true);
    clearing.CardNo = QStringLiteral("DWCLEAR");
    const int queryTrips = roundTripsOf([&] { clearing.Query(); });
    TAccountSaveOutcome outcome;
    const int saveTrips = roundTripsOf([&] {
        outcome = clearing.Save(AccountOp::Clear, clearing.CategoryNames.value(0), QStringLiteral("正常"), QStringLiteral("0"),
                                QStringLiteral("0"), QStringLiteral("0"));
    });
    std::printf("clearing: %s, refunds %s cash and %s transfer\n", outcome.committed ? "committed" : "not committed",
                qPrintable(outcome.cashRefund.toString(2)), qPrintable(outcome.transferRefund.toString(2)));
    reportFigure("clearing: round trips of the look-up", queryTrips, "round trips");
    reportFigure("clearing: round trips of the checks and the save", saveTrips, "round trips");
    return benchExit(outcome.committed ? 0 : 1);
}
