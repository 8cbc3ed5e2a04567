// Prints the order maintenance window's list (医技项目维护, ListVisitOrders) over a year of orders
// (300,000 by default, spread over 10,000 patients) in a throw-away database with the demo hospital:
// one visit's open orders of the last seven days (about twenty) through the window's rules, against the bare join
// of the same rows (orders, item, doctor and departments by the patient and the period).
//   ordermaintenance_bench [--orders N] [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"

#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "orders/ordermaintenance.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int orders = BenchArg(args, "--orders", 300000);
    const int rounds = BenchArg(args, "--rounds", 20);

    BenchCluster cluster(QStringLiteral("kv_orderlistbench"), 55631, true);
    if (!cluster.ok()) return 1;
    TfrmDB dm;
    frmDB = &dm;
    int rc = 0;
    try {
        dm.ConnectMain(cluster.params());
        QSqlQuery fill(dm.DBShort.raw());
        // 10,000 patients; their orders over the last year, one in ten still open, items of the demo.
        const QStringList setup = {
            QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00) select 900000 + n, 'OB' || n,"
                           " '病人' || n, '男', 1, '0' from generate_series(1, 10000) n"),
            QStringLiteral("insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, ZYGHID, MZZYBZ, ZLXMID, ZLXMJC, SL0000, KDKS00,"
                           " YJKS00, KDYS00, KDRQ00, KDSJ00, XMZT00, SFDJH0, BRXM00)"
                           " select 70000000 + n, 900001 + n % 10000, lpad((900001 + n % 10000)::text, 12, '0'), 900001 + n % 10000,"
                           " '0', (array[83101, 83102, 83103, 83104])[1 + n % 4], '项目', 1 + n % 2, 2001, 3001, 701,"
                           " to_char(current_date - (n % 365), 'YYYYMMDD'), '09:00:00',"
                           " case when n % 10 = 0 then '1' else '3' end, case when n % 10 = 0 then 0 else 1 end, '病人'"
                           " from generate_series(1, %1) n")
                .arg(orders),
            QStringLiteral("insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00)"
                           " select 70000000 + n, 70000000 + n, 1001, 45, 1 from generate_series(1, %1) n")
                .arg(orders),
            QStringLiteral("analyze"),
        };
        for (const QString& s : setup)
            if (!fill.exec(s)) {
                std::fprintf(stderr, "ordermaintenance_bench: %s\n", qPrintable(fill.lastError().text()));
                return 1;
            }
        // the patient listed: orders on every day of the year, the last seven days open
        const qint64 patient = 900001 + 10 % 10000;
        fill.exec(QStringLiteral("update YJ_YW0000 set XMZT00 = '1', SFDJH0 = 0 where BRID00 = %1 and KDRQ00 >= "
                                 "to_char(current_date - 7, 'YYYYMMDD')").arg(patient));
        // and twenty more of this week, as a visit with many examinations has
        fill.exec(QStringLiteral("insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, ZYGHID, MZZYBZ, ZLXMID, ZLXMJC, SL0000, KDKS00,"
                                 " YJKS00, KDYS00, KDRQ00, KDSJ00, XMZT00, SFDJH0, BRXM00)"
                                 " select 69000000 + n, %1, lpad('%1', 12, '0'), %1, '0', 83101, '项目', 1, 2001, 3001, 701,"
                                 " to_char(current_date - n % 7, 'YYYYMMDD'), '10:00:00', '1', 0, '病人' from generate_series(1, 20) n;"
                                 "insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00)"
                                 " select 69000000 + n, 69000000 + n, 1001, 45, 1 from generate_series(1, 20) n; analyze YJ_YW0000")
                      .arg(patient));
        LoginSession.DeptId = 2001;
        OrderMaintenance m;
        m.VisitDeptNo = 2001;
        m.PatientId = static_cast<double>(patient);
        m.Number = QString::number(patient).rightJustified(12, u'0');
        m.To = GetServerDateTime().date();
        m.From = m.To.addDays(-7);
        int rows = 0;
        const double ours = perRoundMs(rounds, [&] {
            m.ListVisitOrders();
            rows = static_cast<int>(m.Rows().size());
        });
        const QString bare = QStringLiteral(
            "select o.YJFZH0, o.MZZYBZ, o.ZYHGHH, o.BRXM00, o.YEXM00, o.JZBZ00, z.ZLXMJC, zx.BMMC00, o.SL0000,"
            " o.BZ0000, o.BWMC00, kd.BMMC00, o.LRXM00, o.KDRQ00, o.KDSJ00, y.ZWXM00, o.XMZT00, o.YJDJH0"
            " from YJ_YW0000 o left join BM_ZLZD00 z on z.ZLXMID = o.ZLXMID left join BM_YGBM00 y on y.YGBH00 = o.KDYS00"
            " left join BM_BMBM00 kd on kd.BMBH00 = o.KDKS00 left join BM_BMBM00 zx on zx.BMBH00 = o.YJKS00"
            " where o.BRID00 = :p and o.XMZT00 in ('0', '5', '1') and o.KDRQ00 between :d1 and :d2 order by o.YJDJH0");
        const DbBinds binds = {{QStringLiteral("p"), patient},
                               {QStringLiteral("d1"), m.From.toString(QStringLiteral("yyyyMMdd"))},
                               {QStringLiteral("d2"), m.To.toString(QStringLiteral("yyyyMMdd"))}};
        int bareRows = 0;
        const double bareMs = perRoundMs(rounds, [&] { bareRows = bareSelect(dm.DBHis.raw(), bare, binds); });
        std::printf("order maintenance list, %d orders of a year, one visit's last seven days: %d rows (bare %d), %d rounds\n",
                    orders, rows, bareRows, rounds);
        reportRatio("ListVisitOrders against the bare join", ours, bareMs);
        reportMachineLoad();
        if (rows != bareRows || rows == 0) rc = 1;
        ExecSql(QStringLiteral("RollBack"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ordermaintenance_bench: %s\n", e.what());
        rc = 1;
    }
    dm.DisconnectAll();
    frmDB = nullptr;
    return benchExit(rc);
}
