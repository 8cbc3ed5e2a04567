// Prints the cost of a card issue save (the one registration call, then "COMMIT") against the same
// rows written by bare SQL in one transaction on one connection, at 1 and 8 desks, and the round
// trips of each.
//   cardissue_bench [--rounds N]
// It starts a throw-away cluster of its own with a database made from database/ and removes it.
#include "benchcluster.h"
#include "benchtiming.h"
#include "cards/cardissue.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Builds the registration call that a desk sends between its own "begin" and "commit". Both values
// go into the SQL text inside quotes, so they must hold no quote themselves; the callers pass only
// BENCHn and Bn. The fee class 自费 is the one main seeds, and the cash amount of 10 matches what
// bare() writes.
QString callText(const QString& card, const QString& record) {
    return QStringLiteral(
               "CALL SP_SF_BRXX00_REG000(AS_ICKH00=>'%1', AS_MRN000=>'0', AS_BRBLH0=>'%2', AS_BRXM00=>'基准', AS_BRXB00=>'男',"
               " AS_BRXX00=>'', AS_BRCSRQ=>'19900101', AS_BRHYZK=>'', AS_BRZY00=>'', AS_BRMZ00=>'', AS_BRGJ00=>'', AS_BRZJLX=>'',"
               " AS_BRZJBH=>'', AS_FBMC00=>'自费', AS_GFZH00=>'0', AS_BRDYFW=>'', AS_BRDH00=>'', AS_BRSZSF=>'', AS_BRSZS0=>'',"
               " AS_BRSZZ0=>'', AS_BRJTDZ=>'', AS_BRYB00=>'', AD_TYDWID=>null, AS_TYDWMC=>'', AS_BRLXGX=>'', AS_BRLXXM=>'',"
               " AS_BRLXDZ=>'', AS_BRLXDH=>'', AS_BRZTQK=>'', AS_BRJKQK=>'', AS_BRLX00=>'', AS_JFLBMC=>'门诊预交金',"
               " AS_ZFFSMC=>'现金', AD_XJYE00=>10, AD_ZZYE00=>0, AD_BJJE00=>0, AD_TYJE00=>0, AD_YXQFJE=>0, AS_KL0000=>'',"
               " AS_ZPH000=>'', AS_ZPKHYH=>'', AS_ZPDWMC=>'', AD_CZY000=>1, AS_CZYXM0=>'b', AD_CZYKSH=>1, AS_YJJXH0=>'0',"
               " AS_YBKH00=>'0', AS_YBID00=>'0', AS_YBLB00=>'0', AS_SFYB00=>'N', AS_SFSBLF=>'N', AD_YGBH00=>-1, AD_SFYD00=>'0',"
               " AS_SFYXJB=>null, PCOMMIT=>'N', AS_BJJBIE=>'')")
        .arg(card, record);
}

// The same rows by bare SQL: patient, card, account, payment record.
bool bare(QSqlQuery& q, const QString& card, const QString& record) {
    // The order matters: currval fails in a session that has not yet called nextval, so the
    // patient is inserted before the card, account and payment rows refer to it. currval is also
    // private to the connection, so desks saving at once cannot pick up each other's patient
    // number.
    const QStringList sql = {
        "select ZT0000 from IC_YHXX00 where ICKH00 = '" + card + "' for update",
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00) values (nextval('SQ_BM_BRXXB0_BRID00'), '" +
            record + "', '基准', '男', '19900101', 1)",
        "update IC_YHXX00 set ZT0000 = '1', BRID00 = currval('SQ_BM_BRXXB0_BRID00') where ICKH00 = '" + card + "'",
        "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00) values (currval('SQ_BM_BRXXB0_BRID00'), 1, 10, 10)",
        "insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00) values"
        " (nextval('SQ_SF_BRJFB0_DJH000'), currval('SQ_BM_BRXXB0_BRID00'), 1, 10, '20261217', '10:00:00', 1, '现金', '0')",
        "commit"};
    // With this "begin" and the list's closing "commit" a bare save sends seven statements, one at
    // a time, where the call path sends three.
    if (!q.exec("begin")) return false;
    for (const QString& s : sql)
        if (!q.exec(s)) {
            std::fprintf(stderr, "bare: %s\n", qPrintable(q.lastError().text()));
            return false;
        }
    return true;
}

// `desks` connections at once, `rounds` saves each; microseconds per save.
double run(const DbParams& p, int desks, int rounds, bool useCall, std::atomic<int>& serial) {
    std::vector<std::thread> threads;
    // Written by the desks' threads and read after they are joined; one failed save at any desk
    // spoils the whole run.
    std::atomic<bool> failed{false};
    QElapsedTimer t;
    // The clock starts before the threads do, so starting them and opening their connections is
    // part of the figure, spread over all the saves.
    t.start();
    for (int d = 0; d < desks; ++d)
        threads.emplace_back([&, d] {
            // Qt keeps connections by name for the whole process and lets only the thread that
            // opened one use it, so each desk needs a name of its own.
            const QString name = QStringLiteral("bench-%1-%2").arg(useCall).arg(d);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
                db.setHostName(p.host);
                db.setPort(p.port);
                db.setDatabaseName(p.database);
                db.setUserName(p.user);
                if (!db.open()) {
                    failed = true;
                    return;
                }
                QSqlQuery q(db);
                for (int r = 0; r < rounds; ++r) {
                    // The atomic increment hands every save a number no other desk gets, and with
                    // it a card and a record number used once.
                    const int n = ++serial;
                    const QString card = QStringLiteral("BENCH%1").arg(n);
                    const QString record = QStringLiteral("B%1").arg(n);
                    if (useCall) {
                        if (!q.exec("begin") || !q.exec(callText(card, record)) || !q.exec("commit")) failed = true;
                    } else if (!bare(q, card, record)) {
                        failed = true;
                    }
                }
                db.close();
            }
            // The inner block has ended by now, so the query and the handle are gone; Qt warns
            // about a connection removed while still in use. Removing it frees the name for the
            // next run with the same desk number.
            QSqlDatabase::removeDatabase(name);
        });
    for (auto& th : threads) th.join();
    // A time is never negative, so -1 cannot be taken for a figure.
    if (failed) return -1;
    // Elapsed time over the saves of all desks together, not the time one desk waits: 1.6 s for 8
    // desks of 200 saves gives 1000 us per save, though each desk spent about 8000 us on each of
    // its own.
    return double(t.nsecsElapsed()) / 1000.0 / (desks * rounds);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    int rounds = 200;
    // An index of 0 would be the program's name, and a --rounds with nothing after it leaves the
    // default.
    if (int i = args.indexOf("--rounds"); i > 0 && i + 1 < args.size()) rounds = args[i + 1].toInt();
    BenchCluster cluster(QStringLiteral("kv_cardissuebench"), 54341, false);
    if (!cluster.ok()) return 1;
    DbParams p = DbParams::fromServerName(cluster.serverName());
    p.user = QStringLiteral("postgres");
    // Cards to prepare. The four runs below take 18 * rounds of them (1 + 1 + 8 + 8 desks), so 200
    // rounds use 3600 of the 6610 made here, and the last card stays free for the round-trip save.
    const int total = rounds * 8 * 4 + rounds + 10;
    {
        // The data module lives only in this block, so it is gone before the timed desks connect.
        TfrmDB dm;
        try {
            dm.ConnectMain(p);
            ExecSql("insert into BM_BRFBB0 (FBBH00, FBMC00) values (1, '自费') on conflict do nothing");
            ExecSql(QStringLiteral("insert into IC_YHXX00 (ICKH00, ZT0000) select 'BENCH' || g, '0' from generate_series(1, %1) g")
                        .arg(total));
            // The desks work on connections of their own and see the seeded cards only once they
            // are committed.
            ExecSql("Commit");
            // The save through the data module: its round trips.
            DialogHook::activate();
            LoginSession.OperatorId = 1;
            CardIssueEntry e;
            e.name = QStringLiteral("基准");
            e.sex = QStringLiteral("男");
            e.birthDate = QDate(1990, 1, 1);
            e.recordNo = QStringLiteral("BTRIP");
            e.cardNo = QStringLiteral("BENCH%1").arg(total);
            e.feeClass = QStringLiteral("自费");
            e.accountCategory = QStringLiteral("门诊预交金");
            e.amountText = QStringLiteral("10");
            CardIssueResult r;
            const int trips = roundTripsOf([&] { r = SaveCardIssue(e, {}); });
            // A refusal comes back in the result, not as an exception; without this check the
            // trips of an unfinished save would be printed as the cost of a whole one.
            if (!r.saved) {
                std::fprintf(stderr, "save refused: %s\n", qPrintable(r.message));
                return 1;
            }
            std::printf("card issue save through the data module: %d round trips (its statements and COMMIT)\n", trips);
            tableRow(QStringLiteral("card issue save: round trips"), trips, -1, "round trips");
        } catch (const EDatabaseError& ex) {
            std::fprintf(stderr, "database: %s\n", qPrintable(ex.message()));
            return 1;
        }
    }
    // Shared by all four runs and never reset, so no card is issued twice: with 200 rounds they
    // take 1-200, 201-400, 401-2000 and 2001-3600.
    std::atomic<int> serial{0};
    for (int desks : {1, 8}) {
        const double call = run(p, desks, rounds, true, serial);
        const double plain = run(p, desks, rounds, false, serial);
        if (call < 0 || plain < 0) return 1;
        std::printf("%d desk(s), %d saves each: registration call %8.1f us per save, bare SQL %8.1f us, ratio %.2f\n",
                    desks, rounds, call, plain, plain > 0 ? call / plain : 0.0);
        tableRow(QStringLiteral("card issue save, %1 desk(s) vs bare SQL").arg(desks), call, plain, "us");
    }
    return benchExit();
}
