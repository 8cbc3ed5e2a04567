// Prints the cost of one cash registration as F4 saves it with the e-wallet off (the one server
// entry that takes the slip serial from the clerk's book, writes the fee, settlement, receipt and
// payment and, last, counts the number table and writes the registration; the commit) against one
// pgbench TPC-B transaction on the same throw-away server, with its round trips and the locks the
// unit holds at its commit; then 50 clerks at once, each a process with the window's save (each
// his own patient and book, four shared number tables): registrations per second against pgbench
// at 50 clients and scale 50, refusals, saves over 50 ms, duplicate numbers (0), what the
// backends wait on, and the statements by server time of one more turn; and one turn with each
// clerk on a table of his own, as each pgbench client has a branch of its own.
//   registrationsave_bench [--seconds S]
#include "benchcluster.h"
#include "benchdesks.h"
#include "benchtiming.h"
#include "benchwaits.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>
#include <vector>

namespace {

constexpr int kClerks = 50;
constexpr int kTables = 50;  // the tables made; the desks share the first KAVREL_BENCH_REG_TABLES (4)

QString lastMessage;
long locksHeld = -1;
bool countLocks = false;

bool windowSave(int c) {
    static const int tables = qEnvironmentVariableIntValue("KAVREL_BENCH_REG_TABLES") > 0
                                  ? qEnvironmentVariableIntValue("KAVREL_BENCH_REG_TABLES") : 4;
    StoredProc p(QStringLiteral("SP_SF_BRGHXX"));
    const QVariantList in = {"0", "0", "0", "0", QStringLiteral("BR%1").arg(c), "普通门诊", 9000 + c, "1", "病人", "男", "19800101",
                             "自费", "", "", "", 1000 + c, "bench", 1002, 2101, 202, "王芳", 990001 + c % tables, "1", "1.00", "1", 0, 0,
                             "1.00", "20261217", "N", "N", "N", "", "", "身份证", "", "", "", "N", "普通", "0", "0", ""};
    const char* names[] = {"as_YBGHH0", "as_ZPZH00", "as_YBID00", "as_YBKH00", "as_BRBLH0", "as_GHLBMC", "ad_BRID00", "as_SFCZ00",
                           "as_XM0000", "as_XB0000", "as_CSRQ00", "as_FBMC00", "as_BRDH00", "as_BRHYZK", "as_GFZH00", "ad_GHY000",
                           "as_GHYXM0", "ad_CZYKS0", "ad_GHKS00", "ad_JZYS00", "as_JZYSXM", "ad_GHHBID", "AS_CZBZ00", "ad_GHF000",
                           "as_YJJXH0", "ad_GRZHZF", "ad_TCJJZF", "ad_ZFJE00", "as_GHRQ00", "as_SFYYGH", "as_GHXZQK", "as_SFSBLF",
                           "as_BRZY00", "as_BRMZ00", "as_BRZJLX", "as_BRZJBH", "as_TYDWMC", "as_BRJTDZ", "as_SFNLYD", "as_HZLB00",
                           "as_ICKH00", "as_FPXH00", "as_jzsj00"};
    for (int i = 0; i < in.size(); ++i) p.In(names[i], in[i]);
    p.InOut("as_GHH000", QString()).In("AS_YBZHYE", 0).In("ad_jjdjh0", 0).In("as_HZXH00", 0);
    p.Out("ad_FJJZDH").Out("ad_ZFDJH0").Out("ad_TJDJH0").Out("ad_GRDJH0").Out("ad_SBZHDH").Out("ad_SBTJDH").Messages();
    dm().ExecProc(p);
    lastMessage = p.YHMSG0();
    if (!lastMessage.isEmpty()) {
        ExecSql(QStringLiteral("RollBack"));
        return false;
    }
    if (countLocks) {
        // what the unit holds at its commit: every lock it took stays to the end
        DbQuery& q = dm().qryGeneral;
        q.SetSql(QStringLiteral("select count(*) from pg_locks where pid = pg_backend_pid()"));
        q.Open();
        locksHeld = q.Field(0).AsString().toLong();
        q.Close();
    }
    ExecSql(QStringLiteral("COMMIT"));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (isDeskRun(args)) return runDesk(args, windowSave);
    const int seconds = BenchArg(args, "--seconds", 5);

    BenchCluster cluster(QStringLiteral("kv_regbench"), 54347, true);
    if (!cluster.ok()) return 1;
    const DbParams p = cluster.params();
    TfrmDB module;
    try {
        module.ConnectMain(p);
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00) select 9000 + g, concat('BR', g), concat('病人', g), 1"
                               " from generate_series(0, 49) g"));
        ExecSql(QStringLiteral("insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQSH0, PJZZH0, PJDQH0)"
                               " select 9000 + g, 0, 1000 + g, 'Y',"
                               " ((10 + g) * 1000000 + 1)::text, ((10 + g) * 1000000 + 999999)::text, ((10 + g) * 1000000 + 1)::text"
                               " from generate_series(0, 49) g"));
        ExecSql(QStringLiteral("insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0, TZBZ00)"
                               " select 990001 + g, '20300101',"
                               " case when g < 4 then concat('0', g, ':00:00') else to_char(time '04:00' + make_interval(mins => g), 'HH24:MI:SS') end,"
                               " '12:00:00', 2101, 202, 1, 1000000, 0, '0' from generate_series(0, %1) g")
                    .arg(kTables - 1));
        ExecSql(QStringLiteral("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }

    const int trips = roundTripsOf([] { windowSave(0); });
    if (!lastMessage.isEmpty()) std::fprintf(stderr, "refused: %s\n", qPrintable(lastMessage));
    const double saveMs = perRoundMs(300, [] { windowSave(0); });
    countLocks = true;
    windowSave(0);
    countLocks = false;

    // one clerk against pgbench's one client (scale 1: a branch for the client)
    cluster.pgbenchInit(1);
    const double tps1 = cluster.pgbenchTps(1, seconds);
    // fifty clerks against pgbench's fifty clients at scale 50, in turns, the median of each
    cluster.pgbenchInit(kClerks);
    try {
        ExecSql(QStringLiteral("ANALYZE"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    }
    std::vector<double> clerks50, tps50s;
    long done = 0, refused = 0, waited = 0;
    WaitSampler waits(cluster);
    for (int round = 0; round < 3; ++round) {
        waits.start();
        const DeskRound d = runDesks(cluster.serverName(), kClerks, seconds);
        waits.stop();
        done += d.done;
        refused += d.failed;
        waited += d.slow;
        if (d.perSecond > 0) clerks50.push_back(d.perSecond);
        const double tps = cluster.pgbenchTps(kClerks, seconds);
        if (tps > 0) tps50s.push_back(tps);
    }
    const double perSecond = benchMedian(clerks50), tps50 = benchMedian(tps50s);
    // the same clerks each on a number table of his own, as pgbench's clients each on a branch of
    // their own: what the four shared tables' locks cost (one turn)
    qputenv("KAVREL_BENCH_REG_TABLES", QByteArray::number(kTables));
    const DeskRound own = runDesks(cluster.serverName(), kClerks, seconds);
    qunsetenv("KAVREL_BENCH_REG_TABLES");
    done += own.done;
    refused += own.failed;
    // the statements of one more turn, each nested one counted (which costs time: not a figure)
    if (benchTrackStatements(cluster, true)) {
        const DeskRound d = runDesks(cluster.serverName(), kClerks, seconds);
        done += d.done;
        refused += d.failed;
        benchTrackStatements(cluster, false);
    }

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
        q.exec(QStringLiteral("select count(*) from SF_YSGHHB h where GHHBID between 990001 and 990050 and"
                              " GHYGHS <> (select count(*) from SF_BRXXB0 r where r.GHHBID = h.GHHBID)"));
        if (q.next()) countMismatch = q.value(0).toLongLong();
    }

    const double tpcbMs = tps1 > 0 ? 1000.0 / tps1 : 0;
    std::printf("cash registration (one entry, commit): %d round trips\n", trips);
    tableRow(QStringLiteral("registration save: round trips"), trips, -1, "round trips");
    reportRatio("1 clerk: registration vs pgbench TPC-B", saveMs, tpcbMs);
    std::printf("%-46s %9.1f /s   pgbench %9.1f tps   share %5.0f%%   (medians of 3 turns)\n",
                "50 clerks: registrations/s vs pgbench 50, scale 50", perSecond, tps50, tps50 > 0 ? 100.0 * perSecond / tps50 : 0.0);
    tableRow(QStringLiteral("50 clerks: registrations/s vs pgbench 50, scale 50"), perSecond, tps50, "per second");
    std::printf("50 clerks, every turn: %ld registrations, %ld refused, %ld saves over 50 ms on the 4 shared tables\n", done, refused, waited);
    std::printf("%-46s %9.1f /s   pgbench %9.1f tps   share %5.0f%%   (one turn)\n",
                "50 clerks, each his own table: registrations/s", own.perSecond, tps50, tps50 > 0 ? 100.0 * own.perSecond / tps50 : 0.0);
    tableRow(QStringLiteral("50 clerks, each his own number table: registrations/s vs pgbench 50, scale 50"), own.perSecond, tps50,
             "per second");
    tableRow(QStringLiteral("50 clerks: refused registrations"), refused, -1, "registrations");
    std::printf("duplicate registration numbers %ld, duplicate slip serials %ld, tables whose count differs %ld\n", dupNumbers,
                dupSerials, countMismatch);
    tableRow(QStringLiteral("50 clerks: duplicate registration numbers"), dupNumbers, -1, "numbers");
    tableRow(QStringLiteral("50 clerks: duplicate slip serials"), dupSerials, -1, "serials");
    tableRow(QStringLiteral("50 clerks: number tables whose count differs"), countMismatch, -1, "tables");
    reportFigure("registration save: locks held at the commit", locksHeld, "locks");
    waits.print("50 clerks");
    reportFigure("50 clerks: backends waiting on locks", waits.lockWaiters(), "backends");
    benchPrintStatements(cluster, "50 clerks, one more turn", 25);
    return benchExit();
}
