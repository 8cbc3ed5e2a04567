// Prints the cost of a prepayment deposit save as the deposit window makes it (its reads of the
// patient and the account, the one server entry that posts the movement and takes the receipt
// number from the cashier's book, the commit) against one pgbench TPC-B transaction on the same
// throw-away server, at 1 client and at 50 (deposits per second against pgbench's tps), with the
// save's round trips.
//   prepay_bench [--seconds S]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kDesks = 50;

QString saveCall(int desk) {
    return QStringLiteral("call SP_SF_MZYJJ0_SAVE(%1, %2, 'bench', '门诊预交金', 10.01, 0, 0, 0, 0, '现金', '', '', '', '1',"
                          " '0', 0, 'N', null, null, null, null, null)")
        .arg(9000 + desk)
        .arg(1000 + desk);
}

// One deposit as the window saves it, on the data module: the reads it shows, the entry, the commit.
void windowSave(int desk) {
    DbQuery& q = dm().qryGeneral;
    q.SetSql(QStringLiteral("select * from VW_BM_BRXXB2 where BRID00 = :brid"));
    q.Bind(QStringLiteral("brid"), 9000 + desk);
    q.Open();
    q.SetSql(QStringLiteral("select * from SF_BRZHXX where BRID00 = :brid and JFLBID = 1"));
    q.Bind(QStringLiteral("brid"), 9000 + desk);
    q.Open();
    q.SetSql(QStringLiteral("select tyje01, YBSBK0, ICKH00 from VW_SF_BRZHXX where BRID00 = :brid and JFLBID = 1"));
    q.Bind(QStringLiteral("brid"), 9000 + desk);
    q.Open();
    q.Close();
    StoredProc p(QStringLiteral("SP_SF_MZYJJ0_SAVE"));
    p.In("AD_BRID00", 9000 + desk).In("AD_CZY000", 1000 + desk).In("AS_CZYXM0", "bench").In("AS_JFLBMC", "门诊预交金")
        .In("AD_XJYE00", "10.01").In("AD_ZZYE00", "0").In("AD_BJJE00", "0").In("AD_TYJE00", "0").In("AD_YXQFJE", "0")
        .In("AS_ZFFSMC", "现金").In("AS_ZPH000", "").In("AS_ZPKHYH", "").In("AS_ZPDWMC", "").In("AS_YJJXH0", "1")
        .In("AS_CZBZ00", "0").In("AD_KYJ000", "0").In("AS_YBBJ00", "N").Out("AD_PJH000").Out("AS_PJXH00")
        .Out("AD_JFJE00").Out("AD_XJYEQ0").Out("AD_ZZYEQ0");
    dm().ExecProc(p);
    ExecSql(QStringLiteral("COMMIT"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = BenchArg(args, "--seconds", 5);

    BenchCluster cluster(QStringLiteral("kv_prepaybench"), 54341, false);
    if (!cluster.ok()) return 1;
    const DbParams p = cluster.params();
    TfrmDB module;
    try {
        module.ConnectMain(p);
        // fifty cashiers, each with a patient of his own and a book of prepayment receipts
        ExecSql(QStringLiteral(
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00) select 9000 + g, concat('B', g), concat('病人', g)"
            " from generate_series(0, 49) g"));
        ExecSql(QStringLiteral("insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQSH0, PJZZH0, PJDQH0)"
                               " select 9000 + g, 7, 1000 + g, 'Y', '0000001', '9999999', '0000001' from generate_series(0, 49) g"));
        ExecSql(QStringLiteral("insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_PJHSC0', '1')"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }

    const quint64 before = DbConnection::StatementCount();
    windowSave(0);
    const quint64 trips = DbConnection::StatementCount() - before;
    const double saveMs = perRoundMs(300, [] { windowSave(0); });

    // pgbench's own tables in the same database, scale 1
    cluster.pgbenchInit(1);
    const double tps1 = cluster.pgbenchTps(1, seconds);
    const double tps50 = cluster.pgbenchTps(kDesks, seconds);

    // fifty desks at once, each on a connection of its own, for the same time
    std::atomic<bool> stop{false};
    std::atomic<long> done{0};
    std::vector<std::thread> desks;
    for (int d = 0; d < kDesks; ++d) {
        desks.emplace_back([&, d] {
            const QString name = QStringLiteral("desk%1").arg(d);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
                db.setHostName(p.host);
                db.setPort(p.port);
                db.setDatabaseName(p.database);
                db.setUserName(p.user);
                if (db.open()) {
                    QSqlQuery q(db);
                    while (!stop) {
                        db.transaction();
                        if (q.exec(saveCall(d)) && db.commit()) ++done;
                        else db.rollback();
                    }
                }
            }
            QSqlDatabase::removeDatabase(name);
        });
    }
    QElapsedTimer t;
    t.start();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& th : desks) th.join();
    const double perSecond50 = done / (t.nsecsElapsed() / 1e9);

    const double tpcbMs = tps1 > 0 ? 1000.0 / tps1 : 0;
    std::printf("deposit save (reads, posting with receipt number, commit): %llu round trips\n",
                static_cast<unsigned long long>(trips));
    reportRatio("1 client: deposit save vs pgbench TPC-B", saveMs, tpcbMs);
    std::printf("%-46s %9.1f /s   pgbench %9.1f tps   ratio %6.2f\n", "50 clients: deposits/s (ratio: cost per deposit)", perSecond50,
                tps50, perSecond50 > 0 ? tps50 / perSecond50 : 0.0);
    return 0;
}
