// Prints the cost of an order entry's save as the window makes it (the order with two sub-items,
// its commit, the pricing with its two fee items, its commit) against bare statements writing the
// same rows in one transaction, and the save's round trips.
//   yjorders_bench [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "orders/yjorderentry.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <libpq-fe.h>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = BenchArg(app.arguments(), "--rounds", 200);

    BenchCluster cluster(QStringLiteral("kv_yjordersbench"), 55831, true);
    if (!cluster.ok()) return 1;
    TfrmDB module;
    DialogHook::activate();
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    try {
        module.ConnectMain(cluster.params());
        // the demo's 周医技 (visit 83001): the blood count with two sub-items, priced with two fee items
        YjOrderFields f;
        f.execDept = 3002;
        f.patientId = 83001;
        f.visitId = 83001;
        f.itemId = 83102;
        f.doctor = 701;
        f.orderDept = 2001;
        f.enteredBy = QStringLiteral("演示收费员");
        f.details = {{83111, Quantity::of(1)}, {83112, Quantity::of(1)}};
        TOrderEntry entry;
        const int trips = roundTripsOf([&] { entry.Save(f); });
        const double ours = perRoundMs(rounds, [&] { entry.Save(f); });

        QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
        // the same rows by two bare units of one statement each; the pricing prices the order the first
        // wrote (the highest order number is another one: the priced rows collided and the unit failed)
        const auto unit = [&](const QString& body) { bareWrite(bare, QStringLiteral("do $b$ begin ") + body + QStringLiteral(" end $b$")); };
        const double bareMs = perRoundMs(rounds, [&] {
            unit(QStringLiteral(
                "insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, ZYGHID, MZZYBZ, BRXM00, ZLXMID, ZLXMJC, SL0000, KDYS00,"
                " KDKS00, YJKS00, KDRQ00, KDSJ00, LRXM00, XMZT00, SFDJH0)"
                " values (nextval('SQ_YJ_YW0000_YJDJH0'), 83001, '000000083001', 83001, '0', '周医技', 83102, '血常规',"
                " 1, 701, 2001, 3002, to_char(now(), 'YYYYMMDD'), to_char(now(), 'HH24:MI:SS'), '演示收费员', '1', 0);"
                "insert into YJ_YWXMMX (ID0000, YJDJH0, ZLXMID, XMMC00) select nextval('SQ_YJ_YWMX00_ID0000'),"
                " currval('SQ_YJ_YW0000_YJDJH0'), z, 'x' from unnest(array[83111, 83112]) z;"));
            unit(QStringLiteral(
                "with l as (insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00)"
                " select nextval('SQ_YJ_YWMX00_ID0000'), currval('SQ_YJ_YW0000_YJDJH0'), s, 1, 1"
                " from unnest(array[1007, 1023]) s returning ID0000, YJDJH0, SFDM00)"
                " insert into YJ_YWJJ00 (YJDJH0, XH0000, SFXMID, MXID00, JJJE00, ZJE000)"
                " select YJDJH0, row_number() over (), SFDM00, ID0000, 1, 1 from l;"));
        });
        reportMachineLoad();
        reportRatio("order save and pricing (two units)", ours, bareMs);
        reportFigure("order save and pricing: round trips", trips, "round trips");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return benchExit();
}
