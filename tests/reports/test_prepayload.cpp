// Fifty cashiers post deposits and refunds and charge fees paid partly from the account on ten
// shared accounts, each on a connection of his own, while the daily reports run again and again:
// every report run reads one moment (its list and a total read after it in the same run agree),
// and afterwards every account is its opening plus its deposits and refunds less what the fees
// took from it.
#include "foundation/db/datamodule.h"
#include "reports/prepayreports.h"
#include "testdb.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <cstdio>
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
        "  select 980000 + i, 1, 1000, 1000, 0, 0 from generate_series(1, 10) i;"
        // each cashier's invoice book for the fees
        " delete from BM_PJLYQK where PJLYID between 98000 and 98049;"
        " insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJDQH0, PJQSH0, PJZZH0)"
        "  select 98000 + g, 1, 100 + g, 'Y', (98000001 + g * 1000)::text, (98000001 + g * 1000)::text,"
        "         (98000999 + g * 1000)::text from generate_series(0, 49) g;"));
    // A fee charged in cash and paid partly from the account, as the fee desk saves and pays it;
    // the refusal's message, empty when it went through. The imaging item is carried out where the
    // demo's are (放射科, 周技师), so the designated-fee week keeps its one department in any order.
    testdb::exec(QStringLiteral(
        "create or replace function kvtest_charge(p_brid numeric, p_czy numeric) returns varchar language plpgsql as $f$"
        " declare v_brid numeric := p_brid; v_djh numeric; v_jf numeric; v_jz numeric; v_xh varchar; v_step varchar;"
        "  m varchar; s varchar; v_rows text; v_hj numeric; v_zf numeric; v_jzje numeric; v_ys text; begin"
        "  call kv_sf_charge_save(p_czy, '负载收费员', 0, 1, 0, 0, '负载', '男', 'L' || (p_brid - 980000), 0, '0',"
        "   '门诊费用', 0, 1, '', '', 'N', 'N', '1', 80, 0, 0, 80, 80,"
        "   '[{\"xmbh\":1001,\"xmmc\":\"胸部正位片\",\"xmgg\":\"\",\"xmdw\":\"次\",\"xmdj\":40,\"xmsl\":2,"
        "\"hjje\":80,\"zfje\":80,\"jzje\":0,\"gfje\":0,\"qzfje\":0,\"kdks\":2001,\"kdys\":201,\"zxks\":8301,"
        "\"zxys\":8311,\"sfydj\":\"1\",\"zfbl\":\"1\"}]',"
        "   '[]', '[]', '[]', 'N', 0, 'N', 'N', 'N', 0, '', 'N', '', 0, 'N', '', '', '',"
        "   v_brid, v_djh, v_jf, v_jz, v_xh, v_step, m, s, 'N', 0, v_hj, v_zf, v_jzje);"
        "  if coalesce(m, '') <> '' then return m; end if;"
        "  call SP_SF_BRZFMX_ALL(v_jf, p_czy, '负载收费员',"
        "   '[{\"zfje\":\"20.00\",\"wbhlmc\":\"人民币\",\"wbje\":\"20.00\",\"zffsmc\":\"现金\",\"yhkh\":\"\"},"
        "{\"zfje\":\"60.00\",\"wbhlmc\":\"人民币\",\"wbje\":\"60.00\",\"zffsmc\":\"预交金\",\"yhkh\":\"\"}]',"
        "   '人民币', 0, 0, 0, m, s, v_ys);"
        "  return coalesce(m, ''); end $f$"));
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
                        if (i % 4 == 3) {  // a charge of 80.00, 60.00 of it paid from the account
                            if (!q.exec(QStringLiteral("select kvtest_charge(%1, %2)").arg(account).arg(100 + c)) ||
                                !q.next() || !q.value(0).toString().isEmpty()) {
                                ++failures;
                                std::fprintf(stderr, "charge: %s %s\n", qPrintable(q.lastError().text()),
                                             qPrintable(q.value(0).toString()));
                            }
                            continue;
                        }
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
                                        " and 980010 and JFLBID = 1 and JFBZ00 in (%1)")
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
    constexpr int kCharges = kCashiers * (kMovements / 4);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 between 980001 and 980010 and JFLBID = 1"),
              QString::number(kCashiers * kMovements));
    // the fees took 60.00 each from the accounts, as movements under their settlements
    EXPECT_EQ(testdb::scalar("select count(*) || '/' || sum(-JFJE00) from SF_BRJFB0 where BRID00 between 980001 and 980010"
                             " and JFLBID = 1 and JFBZ00 = '5' and JZDH00 <> 0"),
              QString("%1/%2").arg(kCharges).arg(kCharges * 60) + ".00");
    // every account: its opening plus its deposits and refunds less the fees it paid, cash and total alike
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRZHXX z where BRID00 between 980001 and 980010"
                             " and (z.ZYE000 <> 1000 + (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 m where m.BRID00 = z.BRID00"
                             "                          and m.JFLBID = 1 and m.JFBZ00 in ('0', '1', '2', '3'))"
                             "       - (select coalesce(sum(p.JFJE00), 0) from SF_BRJFB0 p join SF_JZB000 j on j.JFDJH0 = p.DJH000"
                             "          where j.BRID00 = z.BRID00 and p.ZFFS00 = 19)"
                             "   or z.XJYE00 <> z.ZYE000)"),
              "0");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_JZB000 where BRID00 between 980001 and 980010"),
              QString::number(kCharges));
}

}  // namespace test_prepayload
