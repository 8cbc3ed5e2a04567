// Prints the cost of one cash registration as F4 saves it (the patient's e-wallet mark, the
// payment document number, the one server entry that counts the number table, writes the
// registration with its fee, settlement, receipt and payment and takes the slip serial from the
// clerk's book, the commit) against one pgbench TPC-B transaction on the same throw-away server,
// with its round trips; then 20 clerks at once (each his own patient and book, four shared
// tables): registrations per second, refusals after a lock wait, and duplicate numbers (0).
//   registrationsave_bench [--seconds S]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"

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

constexpr int kClerks = 20;

// The call as the card-holder tab sends it, for clerk `c` on table 990001 + c % 4.
QString callText(int c, qint64 doc) {
    return QStringLiteral("call SP_SF_BRGHXX('0', '0', '0', '0', 'BR%1', '普通门诊', %2, '1', '病人', '男', '19800101', '自费', '', '',"
                          " '', %3, 'bench', 1002, 2101, 202, '王芳', %4, '1', 1.00, '1', 0, 0, 1.00, '20261217', 'N', 'N', 'N',"
                          " '', '', '身份证', '', '', '', 'N', '普通', '0', '0', '', '', 0, %5, 0)")
        .arg(c)
        .arg(9000 + c)
        .arg(1000 + c)
        .arg(990001 + c % 4)
        .arg(doc);
}

QString lastMessage;

void windowSave(int c) {
    DbQuery& q = dm().qryGeneral;
    q.SetSql(QStringLiteral("select YBSBK0 from VW_BM_BRXXB0 where BRID00 = :id limit 1"));
    q.Bind(QStringLiteral("id"), 9000 + c);
    q.Open();
    q.Close();
    const qint64 j = GetSequenceValue(QStringLiteral("SQ_SF_BRJFB0_DJH000"));
    StoredProc p(QStringLiteral("SP_SF_BRGHXX"));
    const QVariantList in = {"0", "0", "0", "0", QStringLiteral("BR%1").arg(c), "普通门诊", 9000 + c, "1", "病人", "男", "19800101",
                             "自费", "", "", "", 1000 + c, "bench", 1002, 2101, 202, "王芳", 990001 + c % 4, "1", "1.00", "1", 0, 0,
                             "1.00", "20261217", "N", "N", "N", "", "", "身份证", "", "", "", "N", "普通", "0", "0", ""};
    const char* names[] = {"as_YBGHH0", "as_ZPZH00", "as_YBID00", "as_YBKH00", "as_BRBLH0", "as_GHLBMC", "ad_BRID00", "as_SFCZ00",
                           "as_XM0000", "as_XB0000", "as_CSRQ00", "as_FBMC00", "as_BRDH00", "as_BRHYZK", "as_GFZH00", "ad_GHY000",
                           "as_GHYXM0", "ad_CZYKS0", "ad_GHKS00", "ad_JZYS00", "as_JZYSXM", "ad_GHHBID", "AS_CZBZ00", "ad_GHF000",
                           "as_YJJXH0", "ad_GRZHZF", "ad_TCJJZF", "ad_ZFJE00", "as_GHRQ00", "as_SFYYGH", "as_GHXZQK", "as_SFSBLF",
                           "as_BRZY00", "as_BRMZ00", "as_BRZJLX", "as_BRZJBH", "as_TYDWMC", "as_BRJTDZ", "as_SFNLYD", "as_HZLB00",
                           "as_ICKH00", "as_FPXH00", "as_jzsj00"};
    for (int i = 0; i < in.size(); ++i) p.In(names[i], in[i]);
    p.InOut("as_GHH000", QString()).In("AS_YBZHYE", 0).In("ad_jjdjh0", j).In("as_HZXH00", 0);
    p.Out("ad_FJJZDH").Out("ad_ZFDJH0").Out("ad_TJDJH0").Out("ad_GRDJH0").Out("ad_SBZHDH").Out("ad_SBTJDH").Messages();
    dm().ExecProc(p);
    lastMessage = p.YHMSG0();
    ExecSql(QStringLiteral("COMMIT"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = BenchArg(args, "--seconds", 5);

    BenchCluster cluster(QStringLiteral("kv_regbench"), 54347, true);
    if (!cluster.ok()) return 1;
    const DbParams p = cluster.params();
    TfrmDB module;
    try {
        module.ConnectMain(p);
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00) select 9000 + g, concat('BR', g), concat('病人', g), 1"
                               " from generate_series(0, 19) g"));
        ExecSql(QStringLiteral("insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQSH0, PJZZH0, PJDQH0)"
                               " select 9000 + g, 0, 1000 + g, 'Y', '0000001', '9999999', '0000001' from generate_series(0, 19) g"));
        ExecSql(QStringLiteral("insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0, TZBZ00)"
                               " select 990001 + g, '20300101', concat('0', g, ':00:00'), '12:00:00', 2101, 202, 1, 1000000, 0, '0'"
                               " from generate_series(0, 3) g"));
        ExecSql(QStringLiteral("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }

    const quint64 before = DbConnection::StatementCount();
    windowSave(0);
    const quint64 trips = DbConnection::StatementCount() - before;
    if (!lastMessage.isEmpty()) std::fprintf(stderr, "refused: %s\n", qPrintable(lastMessage));
    const double saveMs = perRoundMs(300, [] { windowSave(0); });

    cluster.pgbenchInit(1);
    const double tps1 = cluster.pgbenchTps(1, seconds);

    std::atomic<bool> stop{false};
    std::atomic<long> done{0}, refused{0}, waited{0};
    std::vector<std::thread> clerks;
    for (int c = 0; c < kClerks; ++c) {
        clerks.emplace_back([&, c] {
            const QString name = QStringLiteral("clerk%1").arg(c);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
                db.setHostName(p.host);
                db.setPort(p.port);
                db.setDatabaseName(p.database);
                db.setUserName(p.user);
                if (db.open()) {
                    QSqlQuery q(db);
                    qint64 doc = 50000000 + c * 10000000LL;
                    while (!stop) {
                        QElapsedTimer t;
                        t.start();
                        db.transaction();
                        if (q.exec(callText(c, ++doc)) && q.next() && q.value(QStringLiteral("as_yhmsg0")).toString().isEmpty() &&
                            db.commit()) {
                            ++done;
                        } else {
                            db.rollback();
                            ++refused;
                        }
                        if (t.elapsed() > 50) ++waited;  // a call that stood in a lock queue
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
    for (auto& th : clerks) th.join();
    const double perSecond = done / (t.nsecsElapsed() / 1e9);

    QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("check"));
    check.setHostName(p.host);
    check.setPort(p.port);
    check.setDatabaseName(p.database);
    check.setUserName(p.user);
    long dupNumbers = -1, dupSerials = -1, countMismatch = -1;
    if (check.open()) {
        QSqlQuery q(check);
        q.exec(QStringLiteral("select count(*) - count(distinct GHH000) from SF_BRXXB0"));
        if (q.next()) dupNumbers = q.value(0).toLongLong();
        q.exec(QStringLiteral("select count(*) from (select GHY000, GHDXH0 from SF_BRXXB0 where GHDXH0 <> '0' group by 1, 2"
                              " having count(*) > 1) d"));
        if (q.next()) dupSerials = q.value(0).toLongLong();
        q.exec(QStringLiteral("select count(*) from SF_YSGHHB h where GHHBID between 990001 and 990004 and"
                              " GHYGHS <> (select count(*) from SF_BRXXB0 r where r.GHHBID = h.GHHBID)"));
        if (q.next()) countMismatch = q.value(0).toLongLong();
    }

    const double tpcbMs = tps1 > 0 ? 1000.0 / tps1 : 0;
    std::printf("cash registration (e-wallet mark, document number, one entry, commit): %llu round trips\n",
                static_cast<unsigned long long>(trips));
    reportRatio("1 clerk: registration vs pgbench TPC-B", saveMs, tpcbMs);
    std::printf("%d clerks on 4 shared tables: %.1f registrations/s, %ld refused, %ld calls over 50 ms\n", kClerks, perSecond,
                refused.load(), waited.load());
    std::printf("duplicate registration numbers %ld, duplicate slip serials %ld, tables whose count differs %ld\n", dupNumbers,
                dupSerials, countMismatch);
    return 0;
}
