// What the database part of a 50-row insurance charge request costs (the id, the one array call
// that stores the rows and their sums) against the same rows in one bare multi-row INSERT on the
// same connection, with the round trips of each; and the time from a reply lying in the folder to
// the end of the waiting window.
//   chargerequest_bench [--rounds N]
// Makes a cluster and a database of its own (benchcluster.h).
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "foundation/text/gbk.h"
#include "insurance/exchange.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    int rounds = 200;
    if (int i = args.indexOf("--rounds"); i > 0 && i + 1 < args.size()) rounds = args[i + 1].toInt();

    BenchCluster cluster(QStringLiteral("kv_ybbench"), 54341, false);
    if (!cluster.ok()) return 1;
    DbParams p = DbParams::fromServerName(cluster.serverName());
    p.user = QStringLiteral("postgres");
    TfrmDB dm;
    QJsonArray rows;
    QStringList values;
    for (int i = 1; i <= 50; ++i) {
        rows.append(QJsonObject{{"xh", i}, {"xmbh", QStringLiteral("YB%1").arg(i)}, {"sfyb", i % 3 ? "Y" : "N"},
                                {"fpxm", i % 2 ? "西药费" : "检查费"}, {"xmmc", QStringLiteral("项目%1").arg(i)},
                                {"xmgg", "次"}, {"xmdw", "次"}, {"xmdj", "12.5000"}, {"xmsl", "2"}, {"xmje", "25.0000"},
                                {"ysxm", "系统用户"}, {"sfxmid", QString::number(1000 + i)}});
        values << QStringLiteral("(%1, %2, 'YB%2', '%3', '%4', '项目%2', '次', '次', 12.5, 2, 25, '系统用户', '%5')")
                      .arg("%1")
                      .arg(i)
                      .arg(i % 3 ? "Y" : "N", i % 2 ? "西药费" : "检查费")
                      .arg(1000 + i);
    }
    const QString rowsText = QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    int callTrips = 0;
    double callMs = 0, bareMs = 0;
    try {
        dm.ConnectMain(p);
        auto call = [&] {
            const qint64 id = GetSequenceValue(QStringLiteral("SQ_SF_TEMP00_ID0000"));
            StoredProc sp(QStringLiteral("SP_SF_SFCFMX_TEMP00"));
            sp.In("AD_ID0000", id).In("AS_ROWS", rowsText).Messages();
            dm.ExecProc(sp);
            ExecSql(QStringLiteral("RollBack"));
        };
        callTrips = roundTripsOf(call);
        callMs = perRoundMs(rounds, call);
        QSqlDatabase raw = dm.DBHis.raw();
        qint64 bareId = 1000000;
        bareMs = perRoundMs(rounds, [&] {
            QSqlQuery q(raw);
            q.exec(QStringLiteral("begin"));
            q.exec(QStringLiteral("insert into BM_SFCFMX_TEMP00 (ID0000, XH0000, XMBH00, SFYB00, FPXMMC, XMMC00, XMGG00,"
                                  " XMDW00, XMDJ00, XMSL00, XMJE00, YSXM00, SFXMID) values ") +
                   values.join(u',').arg(++bareId));
            q.exec(QStringLiteral("rollback"));
        });
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("50-row charge request, %d rounds\n", rounds);
    reportRatio("id + array call (rows and sums)", callMs, bareMs);
    std::printf("round trips: %d (id, call and the rollback)\n", callTrips);
    tableRow(QStringLiteral("50-row charge request: round trips"), callTrips, -1, "round trips");

    // A reply already in the folder: how long until the waiting window has read and judged it.
    QTemporaryDir folder;
    LoginIniSettings.InsuranceDir = LoginIniSettings.RuralCoopDir = CurrentExchangeDir = folder.path();
    const QStringList reply{"[mzsfyjs]", "reply=TRUE", "success=TRUE", "bcbxf0=120", "jjzfe0=70", "zhzfe0=10", "grzfe0=40"};
    QByteArray bytes;
    for (const QString& l : reply) bytes += gbk::encode(l) + "\r\n";
    const int waits = 10;
    const double waitMs = perRoundMs(waits, [&] {
        QFile f(folder.filePath(QStringLiteral("reply.txt")));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
        RunInsuranceExchangeWait(QStringLiteral("TimerMZSF_YJS"));
    });
    std::printf("reply in the folder to the end of the wait: %.1f ms (mean of %d)\n", waitMs, waits);
    tableRow(QStringLiteral("reply in the folder to the end of the wait"), waitMs, -1, "ms");
    return benchExit();
}
