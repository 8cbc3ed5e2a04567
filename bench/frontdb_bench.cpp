// Prints the time of the fee desk's front-database statements on ADOConnection1 (QryAdo for the
// read of the newest open settlement, AdoQryCmd for the mark of a taken one) against the same
// statements prepared once on a bare QPSQL connection, over 2000 visits of a front database in a
// throw-away cluster of its own.
//   frontdb_bench [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = std::max(1, BenchArg(app.arguments(), "--rounds", 2000));
    BenchCluster cluster(QStringLiteral("kv_frontdb_bench"), 54391, false);
    if (!cluster.ok()) return 1;
    const QString front = QStringLiteral("kv_frontdb_bench_ybjk");
    if (!BenchCluster::Tool({QStringLiteral("create-front"), front, QStringLiteral("--host"), cluster.socket(),
                             QStringLiteral("--port"), QString::number(cluster.port()), QStringLiteral("--user"),
                             QStringLiteral("postgres")}))
        return 1;
    int rc = 0;
    {
        TfrmDB module;
        frmDB = &module;
        DbParams p = cluster.params();
        p.database = front;
        module.ADOConnection1.open(p);
        QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bare"));
        bare.setHostName(p.host);
        bare.setPort(p.port);
        bare.setDatabaseName(front);
        bare.setUserName(p.user);
        if (!bare.open()) {
            std::fprintf(stderr, "frontdb_bench: %s\n", qPrintable(bare.lastError().text()));
            return 1;
        }
        // 2000 visits, each with two settlements, the newer one open.
        QSqlQuery setup(bare);
        const bool ok =
            setup.exec("insert into HIS_MZDJ (JYDJH, XM, DRBZ) select 'B' || i, 'bench' || i, 1 from generate_series(1, 2000) i") &&
            setup.exec("insert into HIS_MZJS (JYDJH, FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, DRBZ) select 'B' || i, b, 100, 70, 30, 0,"
                       " case b when 1 then 1 else 0 end from generate_series(1, 2000) i, generate_series(1, 2) b") &&
            setup.exec("analyze");
        if (!ok) {
            std::fprintf(stderr, "frontdb_bench: %s\n", qPrintable(setup.lastError().text()));
            return 1;
        }
        const QString newest = QStringLiteral(
            "select FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, JSRQ from HIS_MZJS where DRBZ in (0, 2) and JYDJH = :n"
            " order by FYPC desc limit 1");
        // the mark and its undo, so every round changes one row
        const QString mark = QStringLiteral("update HIS_MZJS set DRBZ = 1 - DRBZ where JYDJH = :n and FYPC = :b");
        int i = 0;
        QString sink;
        const double oursRead = perRoundMs(rounds, [&] {
            DbQuery& q = module.QryAdo;
            q.Close();
            q.SetSql(newest);
            q.Bind(QStringLiteral("n"), QStringLiteral("B%1").arg(1 + i++ % 2000));
            q.Open();
            sink = q.FieldByName(QStringLiteral("ZYZJE")).AsString();
            q.Close();
        });
        QSqlQuery bareRead(bare);
        bareRead.prepare(newest);
        const double bareReadMs = perRoundMs(rounds, [&] {
            bareRead.bindValue(QStringLiteral(":n"), QStringLiteral("B%1").arg(1 + i++ % 2000));
            if (!bareRead.exec()) rc = 1;
            if (bareRead.next()) sink = bareRead.value(1).toString();
        });
        const double oursMark = perRoundMs(rounds, [&] {
            DbQuery& q = module.AdoQryCmd;
            q.SetSql(mark);
            q.Bind(QStringLiteral("n"), QStringLiteral("B%1").arg(1 + i++ % 2000));
            q.Bind(QStringLiteral("b"), 2);
            q.ExecSQL();
        });
        QSqlQuery bareMark(bare);
        bareMark.prepare(mark);
        const double bareMarkMs = perRoundMs(rounds, [&] {
            bareMark.bindValue(QStringLiteral(":n"), QStringLiteral("B%1").arg(1 + i++ % 2000));
            bareMark.bindValue(QStringLiteral(":b"), 2);
            if (!bareMark.exec()) rc = 1;
        });
        const int trips = roundTripsOf([&] {
            DbQuery& q = module.QryAdo;
            q.SetSql(newest);
            q.Bind(QStringLiteral("n"), QStringLiteral("B1"));
            q.Open();
            q.Close();
        });
        std::printf("front database, %d statements each (2000 visits, 4000 settlements)\n", rounds);
        reportRatio("newest open settlement (QryAdo)", oursRead, bareReadMs);
        reportRatio("mark a settlement taken (AdoQryCmd)", oursMark, bareMarkMs);
        reportFigure("round trips of one read on ADOConnection1", trips, "trips");
        bareRead = QSqlQuery();
        bareMark = QSqlQuery();
        setup = QSqlQuery();
        bare.close();
        module.DisconnectAll();
        frmDB = nullptr;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return rc;
}
