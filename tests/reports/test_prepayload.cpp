// Fifty cashiers post deposits and refunds on ten shared accounts, each on a connection of his own,
// while the daily reports and the statistics run again and again: every report run reads one
// moment (its list and a total read after it in the same run agree), and afterwards every account
// is its opening plus its movements.
#include "foundation/db/datamodule.h"
#include "reports/prepayreports.h"
#include "testdb.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace test_prepayload {

constexpr int kCashiers = 50;
constexpr int kAccounts = 10;
constexpr int kMovements = 12;  // per cashier

class PrepayLoad : public DbTest {};

TEST_F(PrepayLoad, ReportsReadOneMomentWhileFiftyCashiersPost) {
    testdb::exec(QStringLiteral(
        "delete from SF_BRJFB0 where BRID00 between 980001 and 980010; delete from SF_BRZHXX where BRID00 between 980001 and 980010;"
        " delete from BM_BRXXB0 where BRID00 between 980001 and 980010;"
        " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00) select 980000 + i, 'L' || i, '负载' || i from generate_series(1, 10) i;"
        " insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, TYJE00)"
        "  select 980000 + i, 1, 1000, 1000, 0, 0 from generate_series(1, 10) i;"));
    const DbParams p = testdb::params();
    std::atomic<int> running{kCashiers}, failures{0};
    std::vector<std::thread> desks;
    for (int c = 0; c < kCashiers; ++c) {
        desks.emplace_back([&, c] {
            const QString name = QStringLiteral("load%1").arg(c);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
                db.setHostName(p.host);
                db.setPort(p.port);
                db.setDatabaseName(p.database);
                db.setUserName(p.user);
                db.setPassword(p.password);
                if (!db.open()) {
                    ++failures;
                } else {
                    QSqlQuery q(db);
                    for (int i = 0; i < kMovements; ++i) {
                        const int account = 980001 + (c + i) % kAccounts;
                        const bool refund = i % 3 == 2;
                        const QString amount = refund ? QStringLiteral("-7.35") : QStringLiteral("12.10");
                        const QString sql = QStringLiteral(
                                                "do $$ declare id numeric; m varchar; s varchar; begin"
                                                " call SP_SF_BRZHXX(%1, %2, '负载收费员', '门诊预交金', %3, 0, 0, 0, 0, '现金',"
                                                " '', '', '', '0', '%4', id, m, s); if m <> '' then raise exception '%', m; end if;"
                                                " end $$")
                                                .arg(account)
                                                .arg(100 + c)
                                                .arg(amount, refund ? QStringLiteral("1") : QStringLiteral("0"));
                        if (!q.exec(sql)) ++failures;
                    }
                }
            }
            QSqlDatabase::removeDatabase(name);
            --running;
        });
    }
    // the reports meanwhile: the rows a run lists and a total read after them in the same run agree
    int runs = 0;
    const TReportPeriod period{QStringLiteral("19000101"), QStringLiteral("29991231"), QStringLiteral("00:00:00"),
                               QStringLiteral("23:59:59")};
    while (running.load() > 0 || runs < 3) {
        for (const char* kind : {"1", "3"}) {
            TPrepayDailyConditions c;
            c.kind = kind;
            c.period = period;
            c.branch = "0";
            c.operatorName = "负载收费员";
            const TReportSql list = BuildPrepayDailyList(c);
            QString listed, total;
            dm().RunReport([&](DbQuery& q) {
                q.SetSql("select count(*), coalesce(sum(JFJE00), 0) from (" + list.sql + ") r");
                for (const auto& [n, v] : list.binds) q.Bind(n, v);
                q.Open();
                listed = q.Field(0).AsString() + "/" + q.Field(1).AsString();
                q.Close();
                q.SetSql(QStringLiteral("select count(*), coalesce(sum(JFJE00), 0) from SF_BRJFB0 where BRID00 between 980001"
                                        " and 980010 and JFBZ00 in (%1)")
                             .arg(QString(kind) == "1" ? "'0','2'" : "'1','3'"));
                q.Open();
                total = q.Field(0).AsString() + "/" + q.Field(1).AsString();
            });
            EXPECT_EQ(listed, total) << kind;
        }
        ++runs;
    }
    for (std::thread& t : desks) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(runs, 3);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 between 980001 and 980010"),
              QString::number(kCashiers * kMovements));
    // every account: its opening plus its movements, cash and total alike
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRZHXX z where BRID00 between 980001 and 980010"
                             " and (z.ZYE000 <> 1000 + (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 m where m.BRID00 = z.BRID00)"
                             "   or z.XJYE00 <> z.ZYE000)"),
              "0");
}

}  // namespace test_prepayload
