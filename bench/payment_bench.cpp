// Prints the cost of confirming a five-line payment (the one array call and the commit) against
// the same five lines written by bare SQL on the same connection, and the confirmation's round trips
// as the data module counts them.
//   payment_bench [--rounds N]
// It starts a throw-away cluster of its own with a database made from database/ and removes it.
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

namespace {

const char* const kMethods[5][3] = {{"现金", "人民币", ""}, {"银行卡", "工商银行", "6222020000001111"},
                                    {"转账", "人民币", ""},  {"现金", "美元", ""},
                                    {"预交金", "人民币", ""}};

void chargeRecord(qint64 doc) {
    ExecSql(QStringLiteral("insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00,"
                           " ZFFSMC, JFBZ00, JZDH00) values (%1, 1, 1, 1, 50, '20261217', '10:00:00', 1, '现金', '0', %1)")
                .arg(doc));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    int rounds = 500;
    if (int i = args.indexOf("--rounds"); i > 0 && i + 1 < args.size()) rounds = args[i + 1].toInt();

    BenchCluster cluster(QStringLiteral("kv_paybench"), 54339, false);
    if (!cluster.ok()) return 1;
    DbParams p = DbParams::fromServerName(cluster.serverName());
    p.user = QStringLiteral("postgres");
    TfrmDB dm;
    QJsonArray rows;
    for (const auto& m : kMethods)
        rows.append(QJsonObject{{"zfje", "10"}, {"wbhlmc", QString::fromUtf8(m[1])}, {"wbje", "10"},
                                {"zffsmc", QString::fromUtf8(m[0])}, {"yhkh", QString::fromUtf8(m[2])}});
    const QString rowsText = QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    try {
        dm.ConnectMain(p);
        ExecSql("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00) values (1, 'MZ1', '张三')");
        ExecSql("insert into BM_WBHLB0 values ('美元', 7.1, 1)");
        // the prepayment line pays from the patient's deposit account
        ExecSql("insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, SFDJ00) values (1, 1, 100000000, 100000000, '0')");
        ExecSql("Commit");
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
        return 1;
    }
    QSqlDatabase raw = dm.DBHis.raw();
    qint64 doc = 0;  // payment documents are numbered from the sequence, as the charge numbers them
    qint64 arrayNs = 0, bareNs = 0;
    int arrayTrips = 0;
    QElapsedTimer t;
    try {
        // The bare side keeps its statements prepared, as a program written for this would.
        QSqlQuery upd(raw), ins(raw), debit(raw), movement(raw);
        upd.prepare("update SF_BRJFB0 set JFJE00 = 10, ZFFS00 = 1, ZFFSMC = '现金', WBHLMC = '人民币', WBJE00 = 10,"
                    " ZHHBMC = '人民币', ZHHBJE = 0, SSWRJE = 0 where DJH000 = ? and XH0000 = 1");
        ins.prepare("insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC,"
                    " JFBZ00, JZDH00, WBHLMC, WBJE00, ZPZH00) values (?, ?, 1, 1, 10, '20261217', '10:00:00', ?, ?,"
                    " '0', ?, ?, 10, ?)");
        debit.prepare("update SF_BRZHXX set XJYE00 = XJYE00 - 10, ZYE000 = ZYE000 - 10 where BRID00 = 1 and JFLBID = 1");
        movement.prepare("insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00,"
                         " JZDH00) values (nextval('SQ_SF_BRJFB0_DJH000'), 1, 1, 1, -10, '20261217', '10:00:00', 19, '预交金', '5', ?)");
        for (int r = 0; r < rounds; ++r) {
            // The data module's confirmation: the array call and "commit".
            doc = GetSequenceValue(QStringLiteral("SQ_SF_BRJFB0_DJH000"));
            chargeRecord(doc);
            std::optional<RoundTripCounter> counter;
            if (r == 0) counter.emplace();
            t.start();
            StoredProc all(QStringLiteral("SP_SF_BRZFMX_ALL"));
            all.In("AD_DJH000", doc).In("AD_CZY000", 5).In("AS_CZYXM0", QStringLiteral("收费员")).In("AS_ROWS", rowsText)
                .In("AS_ZHHBMC", QStringLiteral("人民币")).In("AS_ZHHBJE", "0").In("AD_SSWRJE", "0").In("AD_TKBZ00", 0)
                .Messages().Out("AS_YSJL00");
            dm.ExecProc(all);
            ExecSql("commit");
            arrayNs += t.nsecsElapsed();
            if (counter) arrayTrips = counter->trips();
            counter.reset();
            if (all.Failed()) {
                std::fprintf(stderr, "refused: %s (%s)\n", qPrintable(all.YHMSG0()), qPrintable(all.SYSMSG()));
                return 1;
            }
            // The same five lines by bare SQL on the same connection and unit.
            doc = GetSequenceValue(QStringLiteral("SQ_SF_BRJFB0_DJH000"));
            chargeRecord(doc);
            t.start();
            upd.bindValue(0, doc);
            upd.exec();
            const int codes[5] = {1, 8, 2, 1, 19};
            for (int i = 1; i < 5; ++i) {
                const QVariant values[] = {doc, i + 1, codes[i], QString::fromUtf8(kMethods[i][0]), doc,
                                           QString::fromUtf8(kMethods[i][1]), QString::fromUtf8(kMethods[i][2])};
                for (int k = 0; k < 7; ++k) ins.bindValue(k, values[k]);
                if (!ins.exec()) {
                    std::fprintf(stderr, "bare insert: %s\n", qPrintable(ins.lastError().text()));
                    return 1;
                }
            }
            // the prepayment line's debit of the account and its movement, as the array call books them
            debit.exec();
            movement.bindValue(0, doc);
            if (!movement.exec()) {
                std::fprintf(stderr, "bare movement: %s\n", qPrintable(movement.lastError().text()));
                return 1;
            }
            ExecSql("commit");
            bareNs += t.nsecsElapsed();
        }
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("five-line payment, %d rounds\n", rounds);
    std::printf("  array call + commit   %8.1f us per confirmation, %d round trips\n", arrayNs / 1000.0 / rounds,
                arrayTrips);
    std::printf("  bare SQL + commit     %8.1f us per confirmation\n", bareNs / 1000.0 / rounds);
    std::printf("  ratio                 %8.2f\n", static_cast<double>(arrayNs) / static_cast<double>(bareNs));
    tableRow(QStringLiteral("five-line payment vs bare SQL"), arrayNs / 1000.0 / rounds, bareNs / 1000.0 / rounds, "us");
    tableRow(QStringLiteral("five-line payment: round trips"), arrayTrips, -1, "round trips");
    return benchExit();
}
