// Fifty desks at once on ten shared accounts, each desk a session of its own running the account
// entries as the windows call them: deposits and refunds, contract-unit top-ups and voids, arrears
// registered and cancelled, clearings, fees charged on the account at the fee desk and settled from
// it. Whatever the interleaving, every balance equals its opening plus its movements (the fees the
// account paid among them, each settlement's cash once), every allowed arrears the records still
// valid, no receipt or invoice number is used twice, no transfer balance is below 0, and no desk
// meets a deadlock. Beside them three desks in child processes return one patient's citizen card
// at once: the centre changes the card once.
#include "foundation/session.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <thread>
#include <vector>

namespace test_accountdesks {

// 50 desks of 12 rounds make 600 units. Ten accounts are shared, so in any one round five desks
// aim at the same patient, and since the rounds are not kept in step, further desks meet there as
// well.
constexpr int kDesks = 50;
constexpr int kRounds = 12;
// The patients are 98901 to 98910. The clean-up and set-up statements carry these numbers as
// literals, so a change here has to be made there too.
constexpr int kFirst = 98901, kPatients = 10;

// Rows found through a parent go before the parent: SF_PJSYMX is matched by the numbers in
// SF_PJSYQK, SF_JZMX00 by those in SF_JZB000 and SF_FYMX00 by those in SF_BRFY00, and with the
// parent gone they would stay behind. The range ends one past the desks' patients because 98911
// owns the citizen card. The pattern on ICKH00 also catches the card number the centre hands out
// in exchange.
const char* const kClean =
    "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 between 98901 and 98911);"
    "delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 between 98901 and 98911);"
    "delete from SF_JZB000 where BRID00 between 98901 and 98911;"
    "delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 between 98901 and 98911);"
    "delete from SF_BRFY00 where BRID00 between 98901 and 98911;"
    "delete from SF_PJSYQK where BRID00 between 98901 and 98911;"
    "delete from SF_SMKTKDJ where BRID00 between 98901 and 98911;"
    "delete from SF_BRJFB0 where BRID00 between 98901 and 98911;"
    "delete from SF_BRDB00 where BRID00 between 98901 and 98911;"
    "delete from SF_BRZHXX where BRID00 between 98901 and 98911;"
    "delete from IC_YHXX00 where BRID00 between 98901 and 98911 or ICKH00 like 'PTYBPT98911%';"
    "delete from BM_BRXXB0 where BRID00 between 98901 and 98911;"
    "delete from BM_TYDWB0 where DWID00 = 99;"
    "drop table if exists desks_opening;";

// One statement of a desk's unit: the entry's call, its refusal raised so that the unit rolls back.
QString call(int op, int desk, int round) {
    // Desk 13 in round 8 gets 21 % 10 = 1, patient 98902. The next desk in the same round gets the
    // next patient, and after 98910 the count starts again at 98901.
    const int p = kFirst + (desk + round) % kPatients;
    const auto other = [&](int k) { return kFirst + (desk + round + k) % kPatients; };
    // QString::arg replaces only a percent sign followed by a digit, so the bare one in the raise
    // statements reaches the server as it is.
    switch (op) {
    // Operation 0 pays in 10 and operation 1 takes out 5. The call hands back no message to test,
    // so a refusal can show only as an error raised inside the procedure.
    case 0:
    case 1:
        return QStringLiteral(
                   "do $$ declare pjh numeric; pjxh varchar; posted numeric; c numeric; t numeric; begin"
                   " call SP_SF_MZYJJ0_SAVE(%1, 1, 'desk', '门诊预交金', %2, 0, 0, 0, 0, '现金', '', '', '', '1', '%3', 0, 'N',"
                   " pjh, pjxh, posted, c, t); end $$")
            .arg(p)
            .arg(op == 0 ? QStringLiteral("10") : QStringLiteral("-5"))
            .arg(op);
    // Operation 2 names three patients, operation 3 one. The second patient lies 3 on for odd
    // desks and 7 on for even ones, which modulo 10 is 3 back: an odd desk names 98902 and then
    // 98905, an even desk 98905 and then 98902. The same pair thus comes up in both orders, which
    // would end in a deadlock if the procedure locked the accounts in the order of the list.
    case 2:
    case 3:
        return QStringLiteral(
                   "do $$ declare n integer; s integer; f varchar; m varchar; d varchar; begin"
                   " call SP_SF_DWJK00_BATCH('%1', 99, '%2', 7, 1, 'desk', n, s, f, m, d);"
                   " if m <> '' then raise exception 'refused: %', m; end if; end $$")
            .arg(op == 2 ? "0" : "1")
            .arg(op == 2 ? QStringLiteral("%1,%2,%3").arg(p).arg(other(desk % 2 ? 3 : 7)).arg(other(5)) : QString::number(p));
    // The date passed lies one day ahead by the server's clock, so the record does not run out
    // while the desks work.
    case 4:
        return QStringLiteral(
                   "do $$ declare m varchar; s varchar; begin"
                   " call SP_SF_BRDB00_REG000(9, 1, %1, 15, 1, 'desk', '2', 'desk', to_char(localtimestamp + interval '1 day', 'YYYYMMDD'),"
                   " '23:59:59', m, s, '', true); if m <> '' then raise exception 'refused: %', m; end if; end $$")
            .arg(p);
    // Takes the patient's valid record with the lowest DBID00. When there is none the block does
    // nothing, and the unit still counts as committed. The select takes no lock, so two desks can
    // pick the same record and the procedure has to cope with the second cancellation.
    case 5:
        return QStringLiteral(
                   "do $$ declare m varchar; s varchar; r record; begin"
                   " select DBID00, DBJE00 into r from SF_BRDB00 where BRID00 = %1 and SSLB00 = '2' and SFYX00 = 'Y' order by DBID00 limit 1;"
                   " if found then call SP_SF_BRDB00_CANCEL(r.DBID00, 1, %1, r.DBJE00, '2', 1, 'desk', m, s);"
                   " if m <> '' then raise exception 'refused: %', m; end if; end if; end $$")
            .arg(p);
    // One item at price 6 and quantity 1: the line and the totals passed ahead of it have to say
    // the same 6. Name and numbers are made from the patient, so 98901 gives the padded text
    // 000000098901. The fee charged here is what operation 8 later finds to settle.
    case 7:
        // the fee desk's F12 on the account: one line of 6.00 kept on it for its settlement
        return QStringLiteral(
                   "do $$ declare b numeric := %1; djh numeric; jfdjh numeric; jzdh numeric; pjxh varchar; step varchar;"
                   " m varchar; s varchar; begin"
                   " call SP_SF_MZSF00_SAVE(1, 'desk', 2001, 2, 0, 2, '并发%1', '男', '0', 0, lpad('%1', 12, '0'), '门诊预交金', 1, 1,"
                   " '0', '', 'N', 'N', '0', 6, 0, 0, 6, 6, json_build_array(json_build_object('xmbh', 1001, 'xmmc', '胸部正位片',"
                   " 'xmdw', '次', 'xmdj', 6, 'xmsl', 1, 'hjje', 6, 'zfje', 6, 'jzje', 0, 'gfje', 0, 'qzfje', 0, 'kdks', 2001,"
                   " 'kdys', 201, 'zxks', 2001, 'zxys', 201, 'sfydj', '1', 'zfbl', '1'))::text, '[]', '[]', '[]', 'N', 0, 'N',"
                   " 'N', 'N', 0, '', 'N', '', 0, 'N', '', '', '', b, djh, jfdjh, jzdh, pjxh, step, m, s);"
                   " if coalesce(m, '') <> '' then raise exception 'refused: % %', step, m; end if; end $$")
            .arg(p);
    // The totals are read over the last 40 days and handed to the settlement in a second
    // statement. Another desk can charge or settle the same patient in between, and that is the
    // race this unit puts to the procedure. A patient with nothing open raises an exception of its
    // own, so it counts as a refusal and not as a fault. The variable d takes the outputs that are
    // not looked at.
    case 8:
        // the settlement window on the account: the totals it showed, settled from the balance
        return QStringLiteral(
                   "do $$ declare f varchar := to_char(sysdate()::date - 40, 'YYYYMMDD'); t varchar := to_char(sysdate(), 'YYYYMMDD');"
                   " w record; m varchar; s varchar; x1 numeric; x2 numeric; j numeric; d numeric; h numeric; x varchar; begin"
                   " select * into w from kv_sf_fee_totals(%1, 1, f, t, '0', '0');"
                   " if w.DOCS = 0 then raise exception 'refused: nothing to settle'; end if;"
                   " call SP_SF_BRFY00_JS0000('0', f, t, '0', 'DESKS%1', %1, 1, '并发%1', '男', 1, w.HJJE00, w.JZJE00, w.GFJE00,"
                   " w.HJJE00, 0, '0', 0, 0, w.ZFJE00, 1, 'desk', 2001, '', '0', '0', 'N', '0', 'Y', x1, x2, j, d, d, d, d, d, d, d,"
                   " d, d, d, m, s, h, x);"
                   " if m <> '' then raise exception 'refused: %', m; end if; end $$")
            .arg(p);
    // Reached by operation 6, the clearing of an account.
    default:
        return QStringLiteral(
                   "do $$ declare xj numeric; zz numeric; jz numeric; m varchar; s varchar; p1 numeric; x1 varchar;"
                   " p2 numeric; x2 varchar; begin"
                   " call SP_SF_MZBRZH_EDIT00(1, %1, 1, 1, 'desk', 1, '', '', '1', '0', 0, 0, 0, '1', xj, zz, jz, m, s, p1, x1, p2, x2);"
                   " if m <> '' then raise exception 'refused: %', m; end if; end $$")
            .arg(p);
    }
}

// Filled by one thread alone and read after that thread is joined, so it needs no lock.
struct DeskTally {
    int committed = 0, refused = 0, lockFaults = 0;
    QStringList faults;
};

// Runs in a thread of its own with its own connection, since a PGconn must not be used by two
// threads at once. Nothing is asserted here: whatever goes wrong is put into the tally, and the
// test judges it after the join. A desk that cannot connect leaves a fault too, so it cannot drop
// out unnoticed.
void runDesk(const std::string& conninfo, int desk, DeskTally& tally) {
    PGconn* c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        tally.faults << QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        return;
    }
    // Writes state and error on failure only; a statement that succeeds leaves the former values
    // standing. The texts are copied before PQclear because they belong to the result.
    const auto run = [c](const QByteArray& sql, QString* state, QString* error) {
        PGresult* r = PQexec(c, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok) {
            *state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
            *error = QString::fromUtf8(PQresultErrorMessage(r));
        }
        PQclear(r);
        return ok;
    };
    // desk * 3 modulo 9 is 0, 3 or 6, so the desks start at three different operations and then
    // take the nine in turn. Desk 1 begins with 3, 4 and 5; its round 3 would be the clearing, so
    // it gets (1 + 3) % 6 = 4 instead, and goes on with 7, 8 and 0.
    for (int round = 0; round < kRounds; ++round) {
        // the clearings are few: a desk in ten clears once
        const int op = (desk * 3 + round) % 9 == 6 && desk % 10 != 0 ? (desk + round) % 6 : (desk * 3 + round) % 9;
        QString state, error;
        run("BEGIN", &state, &error);
        // The transaction stays open until the COMMIT, so the locks taken by the call are held up
        // to there, as in a real unit.
        if (run(call(op, desk, round).toUtf8(), &state, &error)) {
            if (run("COMMIT", &state, &error)) ++tally.committed;
            else tally.faults << error;
        } else {
            // A rollback that succeeds leaves state and error alone, so the branches below still
            // judge the failed call. Without it the connection would refuse every later statement
            // of this desk.
            run("ROLLBACK", &state, &error);
            // SQLSTATE class 40 holds the forced rollbacks, 40P01 for a deadlock and 40001 for a
            // serialization failure. They are counted apart and also listed as faults. P0001 is
            // the code of a plain "raise exception", which is how the blocks above report a
            // refusal; that is an expected outcome. Any other code is a fault, a lost connection
            // included.
            if (state.startsWith(QLatin1String("40"))) {
                ++tally.lockFaults;
                tally.faults << error;
            } else if (state == u"P0001") {
                ++tally.refused;
            } else {
                tally.faults << QStringLiteral("op %1: %2 %3").arg(op).arg(state, error);
            }
        }
    }
    PQfinish(c);
}

// Gives each of the ten patients an account of 150, 100 in cash and 50 in transfer, all under
// contract unit 99. Patient 98911 stands apart with 40 and the citizen card, and no desk touches
// that account.
class AccountDesks : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Cleans first, so rows left by a run that was broken off cannot collide with the fixed
        // keys. The opening balances are copied to desks_opening before a desk starts, because the
        // closing checks measure against them. Series 71 and 72 restart at PJQSH0 once their used
        // numbers are deleted. The invoice book of series 1 moves past the highest number in use:
        // 1000123 gives 1000124, and an empty table gives 1000010. Its old position is saved with
        // "if not exists", so after a broken run the first saved value is kept, not the moved one.
        testdb::exec(QString::fromUtf8(kClean) +
                     QStringLiteral(
                         "insert into BM_TYDWB0 (DWID00, DWBH00, DWMC00, SFYX00) values (99, '099', '并发单位', 'Y');"
                         "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, TYDWID, TYDWMC)"
                         " select g, 'D' || g, '并发' || g, '男', 1, 99, '并发单位' from generate_series(98901, 98910) g;"
                         "insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, BRID00, ICKLB0)"
                         " select 'DESKS' || g, 'SLE4442', '1', g, '0' from generate_series(98901, 98910) g;"
                         "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00) values (98911, 'D98911', '并发退卡', '女', 1);"
                         "insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, BRID00, ICKLB0) values ('PTYBPT98911001', 'SMK', '1', 98911, '0');"
                         "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, YXQFJE, SFDJ00) values (98911, 1, 40, 40, 0, 0, '0');"
                         "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, YXQFJE, SFDJ00)"
                         " select g, 1, 150, 100, 50, 0, '0' from generate_series(98901, 98910) g;"
                         "insert into ZY_DBQXB0 (YGBH00, BZ0000, DBKL00) select 9, '2', ''"
                         " where not exists (select 1 from ZY_DBQXB0 where YGBH00 = 9 and BZ0000 = '2');"
                         "create table desks_opening as select BRID00, ZYE000 from SF_BRZHXX where BRID00 between 98901 and 98911;"
                         "delete from SF_PJSYQK where PJLYID in (71, 72);"
                         "update BM_PJLYQK set PJDQH0 = PJQSH0 where PJLYID in (71, 72);"
                         // the settlements' invoices: the cashier's book from past every number other tests used
                         "create table if not exists desks_invoice_book as select PJDQH0 from BM_PJLYQK where PJLYID = 1;"
                         "update BM_PJLYQK set PJDQH0 = (select lpad((coalesce(max(PJXH00::numeric), 1000009) + 1)::text, 7, '0')"
                         " from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1;"));
    }
    void TearDown() override {
        // The invoice position is put back before the table that holds it is dropped. The next
        // set-up would otherwise keep a stale copy.
        testdb::exec(QString::fromUtf8(kClean) +
                     QStringLiteral("delete from SF_PJSYQK where PJLYID in (71, 72); update BM_PJLYQK set PJDQH0 = PJQSH0 where PJLYID in (71, 72);"
                                    "update BM_PJLYQK set PJDQH0 = (select PJDQH0 from desks_invoice_book) where PJLYID = 1;"
                                    "drop table desks_invoice_book;"));
        DbTest::TearDown();
    }
    testdb::KeptParameters kept_{{QStringLiteral("SF_PJHSC0")}};
};

// Runs the desks and the card returns side by side, waits for both and then reads the result from
// the database. An account that opened at 150 and saw one deposit and one refund must end at 155,
// whichever desk came first.
TEST_F(AccountDesks, FiftyDesksKeepEveryAccountWhole) {
    testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'");
    const DbParams p = testdb::clusterParams(testdb::params().database, QStringLiteral("kavrel-desks"));
    const std::string conninfo = QStringLiteral("host='%1' port=%2 dbname='%3' user='%4' application_name=kavrel-desks")
                                     .arg(p.host)
                                     .arg(p.port)
                                     .arg(p.database, p.user)
                                     .toStdString() +
                                 (p.password.isEmpty() ? std::string() : " password='" + p.password.toStdString() + "'");
    // the citizen-card centre the card-return desks ask: its library and its simulator's files
    TempFolder centre;
    // The folder is new for this run, so the log read at the end holds only the calls of the three
    // children.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_BIN_DIR "/libSMK_DLL.so"), centre.file("libSMK_DLL.so")));
    centre.write("smk-sim.ini", "[service]\nssid=PTYBPT98911999\n");
    centre.write("smk-sim-records.txt", "PT98911001\tBingfa\n");
    std::vector<std::unique_ptr<QProcess>> returns;
    // Separate processes, each with its own journal, but with the same card, database and centre
    // folder, so the three compete for one change. They are started without waiting and run while
    // the desks work.
    for (int r = 0; r < 3; ++r) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KAVREL_KILL_FLOW", "cardreturn");
        env.insert("KAVREL_KILL_CARD", "PTYBPT98911001");
        env.insert("KAVREL_KILL_AT", "0");
        env.insert("KAVREL_KILL_DB", testdb::params().database);
        env.insert("KAVREL_KILL_JOURNAL", centre.file(QStringLiteral("journal%1.txt").arg(r)));
        env.insert("KAVREL_KILL_FOLDER", centre.path());
        child->setProcessEnvironment(env);
        // Puts the child's error output into the text that a failed exit check prints.
        child->setProcessChannelMode(QProcess::MergedChannels);
        // The child is this same test program, narrowed to the single test AccountKill.Child,
        // which takes its orders from the environment set above.
        child->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=AccountKill.Child"});
        returns.push_back(std::move(child));
    }
    // Sized once before the threads start, because each thread holds a reference to its element
    // and a growing vector would move them.
    std::vector<DeskTally> tallies(kDesks);
    std::vector<std::thread> desks;
    for (int d = 0; d < kDesks; ++d) desks.emplace_back(runDesk, conninfo, d, std::ref(tallies[d]));
    // Destroying a thread that was not joined ends the process, so no ASSERT, which returns from
    // the test, may stand between the start of the desks and this line.
    for (auto& t : desks) t.join();
    for (auto& child : returns) {
        EXPECT_TRUE(child->waitForFinished(120000));
        EXPECT_EQ(child->exitCode(), 0) << child->readAll().toStdString();
    }
    // one change at the centre for the card, its answer used once
    QFile log(centre.file("smk-sim.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("PWebChangeSSID"), 1);
    // Joining the states checks the number of rows as well: a second return record would make the
    // text "2,2".
    EXPECT_EQ(testdb::scalar("select string_agg(ZT0000, ',') from SF_SMKTKDJ where ICKH00 = 'PTYBPT98911001'"), "2");
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where ICKH00 = 'PTYBPT98911999'"), "1");
    int committed = 0, refused = 0, lockFaults = 0;
    QStringList faults;
    for (const DeskTally& t : tallies) {
        committed += t.committed;
        refused += t.refused;
        lockFaults += t.lockFaults;
        faults << t.faults;
    }
    std::printf("50 desks: %d units committed, %d refused\n", committed, refused);
    EXPECT_EQ(lockFaults, 0) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // More than 300 of the 600 units must commit. Otherwise a run in which nearly everything was
    // refused would pass the balance checks without having tested much.
    EXPECT_GT(committed, kDesks * kRounds / 2);
    // every balance: its opening plus its movements, in its two parts; no transfer balance below 0
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRZHXX a join desks_opening o on o.BRID00 = a.BRID00 where a.JFLBID = 1"
                             " and (a.ZYE000 <> o.ZYE000 + coalesce((select sum(JFJE00) from SF_BRJFB0 m where m.BRID00 = a.BRID00"
                             " and m.JFLBID = 1), 0) or a.ZYE000 <> a.XJYE00 + a.ZZYE00 or a.ZZYE00 < 0)"),
              "0");
    // the same read as the cashier's books do: opening plus the movements other than fees paid,
    // minus the fees the account paid in its settlements
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRZHXX a join desks_opening o on o.BRID00 = a.BRID00 where a.JFLBID = 1"
                             " and a.ZYE000 <> o.ZYE000 + coalesce((select sum(JFJE00) from SF_BRJFB0 m where m.BRID00 = a.BRID00"
                             " and m.JFLBID = 1 and coalesce(m.JFBZ00, '') <> '5'), 0)"
                             " - coalesce((select sum(ZFJE00) from SF_JZB000 j where j.BRID00 = a.BRID00), 0)"),
              "0");
    // every allowed arrears: the records still valid
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRZHXX a where a.BRID00 between 98901 and 98911 and a.JFLBID = 1"
                             " and a.YXQFJE <> coalesce((select sum(DBJE00) from SF_BRDB00 d where d.BRID00 = a.BRID00"
                             " and d.SFYX00 = 'Y'), 0)"),
              "0");
    // receipt numbers once each, on the movements of no settlement (a settlement's lines carry its
    // invoice's serial) and on the receipts and invoices used
    EXPECT_EQ(testdb::scalar("select count(PJXH00) - count(distinct PJXH00) from SF_BRJFB0 where BRID00 between 98901 and 98911"
                             " and coalesce(PJXH00, '0') <> '0' and coalesce(JZDH00, 0) = 0"),
              "0");
    // Compares the pair of series and number, as two series may use the same number. Three rows
    // with one pair repeated give 3 - 2 = 1 and fail.
    EXPECT_EQ(testdb::scalar("select count(*) - count(distinct (PJLYID, PJXH00)) from SF_PJSYQK where BRID00 between 98901 and 98911"),
              "0");
    // the fees the account paid: each settlement's cash once, as the account's movement, and every
    // fee charged on an account either waits on it or lies in one settlement
    EXPECT_EQ(testdb::scalar("select count(*) from SF_JZB000 j where j.BRID00 between 98901 and 98911 and j.ZFJE00 <>"
                             " (select coalesce(-sum(JFJE00), 0) from SF_BRJFB0 b where b.JZDH00 = j.JZDH00 and b.JFBZ00 = '5'"
                             " and b.JFLBID = 1)"),
              "0");
    // A JZDH00 of 0 marks a fee that still waits. Any other value must name a settlement of the
    // same patient, so a fee drawn into another patient's settlement is found as well.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 f where f.BRID00 between 98901 and 98911 and f.JZDH00 <> 0"
                             " and not exists (select 1 from SF_JZB000 j where j.JZDH00 = f.JZDH00 and j.BRID00 = f.BRID00)"),
              "0");
    // The sums above would also hold over empty tables. These last checks prove that settlements,
    // fees on the account, movements of unit 99 and arrears records really came about.
    EXPECT_NE(testdb::scalar("select count(*) from SF_JZB000 where BRID00 between 98901 and 98911"), "0") << "fees settled from accounts";
    EXPECT_NE(testdb::scalar("select count(*) from SF_BRFY00 where BRID00 between 98901 and 98911 and JFLBID = 1"), "0");
    EXPECT_NE(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 between 98901 and 98911 and TYDWID = 99"), "0");
    EXPECT_NE(testdb::scalar("select count(*) from SF_BRDB00 where BRID00 between 98901 and 98911"), "0");
}

}  // namespace test_accountdesks
