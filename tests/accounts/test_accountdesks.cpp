// Fifty desks at once on ten shared accounts, each desk a session of its own running the account
// entries as the windows call them: deposits and refunds, contract-unit top-ups and voids, arrears
// registered and cancelled, clearings. Whatever the interleaving, every balance equals its opening
// plus its movements, every allowed arrears the records still valid, no receipt number is used
// twice, no transfer balance is below 0, and no desk meets a deadlock.
#include "foundation/session.h"
#include "testdb.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <thread>
#include <vector>

namespace test_accountdesks {

constexpr int kDesks = 50;
constexpr int kRounds = 12;
constexpr int kFirst = 98901, kPatients = 10;

const char* const kClean =
    "delete from SF_PJSYQK where BRID00 between 98901 and 98910;"
    "delete from SF_BRJFB0 where BRID00 between 98901 and 98910;"
    "delete from SF_BRDB00 where BRID00 between 98901 and 98910;"
    "delete from SF_BRZHXX where BRID00 between 98901 and 98910;"
    "delete from IC_YHXX00 where BRID00 between 98901 and 98910;"
    "delete from BM_BRXXB0 where BRID00 between 98901 and 98910;"
    "delete from BM_TYDWB0 where DWID00 = 99;"
    "drop table if exists desks_opening;";

// One statement of a desk's unit: the entry's call, its refusal raised so that the unit rolls back.
QString call(int op, int desk, int round) {
    const int p = kFirst + (desk + round) % kPatients;
    const auto other = [&](int k) { return kFirst + (desk + round + k) % kPatients; };
    switch (op) {
    case 0:
    case 1:
        return QStringLiteral(
                   "do $$ declare pjh numeric; pjxh varchar; posted numeric; c numeric; t numeric; begin"
                   " call SP_SF_MZYJJ0_SAVE(%1, 1, 'desk', '门诊预交金', %2, 0, 0, 0, 0, '现金', '', '', '', '1', '%3', 0, 'N',"
                   " pjh, pjxh, posted, c, t); end $$")
            .arg(p)
            .arg(op == 0 ? QStringLiteral("10") : QStringLiteral("-5"))
            .arg(op);
    case 2:
    case 3:
        return QStringLiteral(
                   "do $$ declare n integer; s integer; f varchar; m varchar; d varchar; begin"
                   " call SP_SF_DWJK00_BATCH('%1', 99, '%2', 7, false, 1, 'desk', n, s, f, m, d);"
                   " if m <> '' then raise exception 'refused: %', m; end if; end $$")
            .arg(op == 2 ? "0" : "1")
            .arg(op == 2 ? QStringLiteral("%1,%2,%3").arg(p).arg(other(desk % 2 ? 3 : 7)).arg(other(5)) : QString::number(p));
    case 4:
        return QStringLiteral(
                   "do $$ declare m varchar; s varchar; begin"
                   " call SP_SF_BRDB00_REG000(9, 1, %1, 15, 1, 'desk', '2', 'desk', to_char(localtimestamp + interval '1 day', 'YYYYMMDD'),"
                   " '23:59:59', m, s, '', true); if m <> '' then raise exception 'refused: %', m; end if; end $$")
            .arg(p);
    case 5:
        return QStringLiteral(
                   "do $$ declare m varchar; s varchar; r record; begin"
                   " select DBID00, DBJE00 into r from SF_BRDB00 where BRID00 = %1 and SSLB00 = '2' and SFYX00 = 'Y' order by DBID00 limit 1;"
                   " if found then call SP_SF_BRDB00_CANCEL(r.DBID00, 1, %1, r.DBJE00, '2', 1, 'desk', m, s);"
                   " if m <> '' then raise exception 'refused: %', m; end if; end if; end $$")
            .arg(p);
    default:
        return QStringLiteral(
                   "do $$ declare xj numeric; zz numeric; jz numeric; m varchar; s varchar; p1 numeric; x1 varchar;"
                   " p2 numeric; x2 varchar; begin"
                   " call SP_SF_MZBRZH_EDIT00(1, %1, 1, 1, 'desk', 1, '', '', '1', '0', 0, 0, 0, '1', xj, zz, jz, m, s, p1, x1, p2, x2);"
                   " if m <> '' then raise exception 'refused: %', m; end if; end $$")
            .arg(p);
    }
}

struct DeskTally {
    int committed = 0, refused = 0, lockFaults = 0;
    QStringList faults;
};

void runDesk(const std::string& conninfo, int desk, DeskTally& tally) {
    PGconn* c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        tally.faults << QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        return;
    }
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
    for (int round = 0; round < kRounds; ++round) {
        // the clearings are few: a desk in ten clears once
        const int op = (desk * 3 + round) % 7 == 6 && desk % 10 != 0 ? (desk + round) % 6 : (desk * 3 + round) % 7;
        QString state, error;
        run("BEGIN", &state, &error);
        if (run(call(op, desk, round).toUtf8(), &state, &error)) {
            if (run("COMMIT", &state, &error)) ++tally.committed;
            else tally.faults << error;
        } else {
            run("ROLLBACK", &state, &error);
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

class AccountDesks : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        testdb::exec(QString::fromUtf8(kClean) +
                     QStringLiteral(
                         "insert into BM_TYDWB0 (DWID00, DWBH00, DWMC00, SFYX00) values (99, '099', '并发单位', 'Y');"
                         "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, TYDWID, TYDWMC)"
                         " select g, 'D' || g, '并发' || g, '男', 1, 99, '并发单位' from generate_series(98901, 98910) g;"
                         "insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, BRID00, ICKLB0)"
                         " select 'DESKS' || g, 'SLE4442', '1', g, '0' from generate_series(98901, 98910) g;"
                         "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, YXQFJE, SFDJ00)"
                         " select g, 1, 150, 100, 50, 0, '0' from generate_series(98901, 98910) g;"
                         "insert into ZY_DBQXB0 (YGBH00, BZ0000, DBKL00) select 9, '2', ''"
                         " where not exists (select 1 from ZY_DBQXB0 where YGBH00 = 9 and BZ0000 = '2');"
                         "create table desks_opening as select BRID00, ZYE000 from SF_BRZHXX where BRID00 between 98901 and 98910;"
                         "delete from SF_PJSYQK where PJLYID in (71, 72);"
                         "update BM_PJLYQK set PJDQH0 = PJQSH0 where PJLYID in (71, 72);"));
    }
    void TearDown() override {
        testdb::exec(QString::fromUtf8(kClean) +
                     QStringLiteral("delete from SF_PJSYQK where PJLYID in (71, 72); update BM_PJLYQK set PJDQH0 = PJQSH0 where PJLYID in (71, 72);"));
        DbTest::TearDown();
    }
    testdb::KeptParameters kept_{{QStringLiteral("SF_PJHSC0")}};
};

TEST_F(AccountDesks, FiftyDesksKeepEveryAccountWhole) {
    testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'");
    const DbParams p = testdb::clusterParams(testdb::params().database, QStringLiteral("kavrel-desks"));
    const std::string conninfo = QStringLiteral("host='%1' port=%2 dbname='%3' user='%4' application_name=kavrel-desks")
                                     .arg(p.host)
                                     .arg(p.port)
                                     .arg(p.database, p.user)
                                     .toStdString() +
                                 (p.password.isEmpty() ? std::string() : " password='" + p.password.toStdString() + "'");
    std::vector<DeskTally> tallies(kDesks);
    std::vector<std::thread> desks;
    for (int d = 0; d < kDesks; ++d) desks.emplace_back(runDesk, conninfo, d, std::ref(tallies[d]));
    for (auto& t : desks) t.join();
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
    EXPECT_GT(committed, kDesks * kRounds / 2);
    // every balance: its opening plus its movements, in its two parts; no transfer balance below 0
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRZHXX a join desks_opening o on o.BRID00 = a.BRID00 where a.JFLBID = 1"
                             " and (a.ZYE000 <> o.ZYE000 + coalesce((select sum(JFJE00) from SF_BRJFB0 m where m.BRID00 = a.BRID00"
                             " and m.JFLBID = 1), 0) or a.ZYE000 <> a.XJYE00 + a.ZZYE00 or a.ZZYE00 < 0)"),
              "0");
    // every allowed arrears: the records still valid
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRZHXX a where a.BRID00 between 98901 and 98910 and a.JFLBID = 1"
                             " and a.YXQFJE <> coalesce((select sum(DBJE00) from SF_BRDB00 d where d.BRID00 = a.BRID00"
                             " and d.SFYX00 = 'Y'), 0)"),
              "0");
    // receipt numbers once each, on the movements and on the receipts used
    EXPECT_EQ(testdb::scalar("select count(PJXH00) - count(distinct PJXH00) from SF_BRJFB0 where BRID00 between 98901 and 98910"
                             " and coalesce(PJXH00, '0') <> '0'"),
              "0");
    EXPECT_EQ(testdb::scalar("select count(*) - count(distinct (PJLYID, PJXH00)) from SF_PJSYQK where BRID00 between 98901 and 98910"),
              "0");
    EXPECT_NE(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 between 98901 and 98910 and TYDWID = 99"), "0");
    EXPECT_NE(testdb::scalar("select count(*) from SF_BRDB00 where BRID00 between 98901 and 98910"), "0");
}

}  // namespace test_accountdesks
