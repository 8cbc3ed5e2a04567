// Hand-in figures on a throw-away cluster with the demo hospital: a sheet of 1,000 records
// registered (cashier lock, marking, papers, figures, items, serial) against the bare marking
// UPDATE … RETURNING with one INSERT … SELECT of its sums; and the hand-in window's list of a
// cashier's unhanded records when a year of his handed-in records lies beside them, against its
// bare indexed SELECT.
//
//   handin_bench [--rounds 20] [--records 1000] [--year 200000]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "receipts/handin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// `n` unhanded records of cashier 211 on 2026-12-01, every method.
QString RecordsSql(int n, qint64 base) {
    // Row g takes the number base + g, so the batches of two calls stay apart when their bases
    // differ by at least n. Row 13 is paid at 08:00:13 by method 18 (1 + 13 % 5 = 4, the fourth of
    // the array) and comes to 13 * 1.37 - 50 = -32.19. The space after % in the SQL's remainders
    // keeps QString::arg from taking them for place markers.
    return QStringLiteral("insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00,"
                          " JFCZY0, CZYXM0) select %1 + g, 1, 1, 0, round((g % 97) * 1.37, 2) - case when g % 13 = 0 then 50 else 0 end,"
                          " '20261201', to_char(time '08:00' + g * interval '1 second', 'HH24:MI:SS'),"
                          " (array[1, 2, 8, 18, 19])[1 + g % 5], (array['现金', '转账', '银行卡', '电子钱包', '预交金'])[1 + g % 5],"
                          " '0', 211, '周敏' from generate_series(1, %2) g")
        .arg(base)
        .arg(n);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 20);
    const int records = BenchArg(args, "--records", 1000);
    const int year = BenchArg(args, "--year", 200000);
    BenchCluster cluster(QStringLiteral("kv_jkbench"), 54359, true);
    if (!cluster.ok()) return 1;
    DbParams params = DbParams::fromServerName(cluster.serverName());
    params.user = QStringLiteral("postgres");
    TfrmDB db;
    try {
        db.ConnectMain(params);
        ExecSql(QStringLiteral("update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'SF_PJHSC0'"));
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        std::printf("database: %s\n", qPrintable(e.message()));
        return 1;
    }
    // Opened as a query because the statement passed in ends in a returning clause and yields a
    // row; the caller commits.
    const auto run = [&](const QString& sql) {
        DbQuery q(&db.DBHis);
        q.SetSql(sql);
        q.Open();
        q.Close();
    };
    double ours = 0, bare = 0;
    int trips = 0;
    qint64 base = 9500000000;
    // Pass 0 is a warm-up left out of the sums, so the totals are divided by rounds, not by rounds
    // + 1. base moves on by 100000 before either insert, which keeps the batches' numbers apart
    // for up to 100000 records.
    for (int r = 0; r <= rounds; ++r) {
        // ours: the registration as the window calls it, committed
        ExecSql(RecordsSql(records, base += 100000));
        // Committed before the clock and the trip counter start, so that making the records is not
        // part of the figure.
        ExecSql(QStringLiteral("Commit"));
        QElapsedTimer t;
        RoundTripCounter c;
        t.start();
        const HandIn::TResult reg = HandIn::Register(QDate(2026, 12, 1), QTime(23, 59, 59), QStringLiteral("周敏_0211"), QStringLiteral("0"));
        ExecSql(QStringLiteral("Commit"));
        const double ms = t.nsecsElapsed() / 1e6;
        if (!reg.ok()) {
            std::printf("registration: %s\n", qPrintable(reg.message));
            return 1;
        }
        if (r > 0) {
            ours += ms;
            trips += c.trips();
        }
        // bare: the marking and one insert of its sums
        ExecSql(RecordsSql(records, base += 100000));
        // The sheet's own row is written outside the timed part; 8000000 + r gives every pass a
        // new sheet number.
        ExecSql(QStringLiteral("insert into BM_JKB000 (JKDH00, SFY000) values (%1, 211)").arg(8000000 + r));
        ExecSql(QStringLiteral("Commit"));
        t.restart();
        // One statement does both steps: the update hands its marked rows through m to the insert,
        // which sums them by method. It takes whatever the cashier still has with JKBID0 = 0 up to
        // the limit, so no record of this pass is left open for the next one. The pair comparison
        // goes by date first, then by time.
        run(QStringLiteral("with m as (update SF_BRJFB0 set JKBID0 = %1 where JFCZY0 = 211 and JKBID0 = 0"
                           " and (JFRQ00, JFSJ00) <= ('20261201', '23:59:59') returning ZFFS00, JFJE00)"
                           " insert into BM_JKBPJ0 (JKDH00, PJBH00, XJJE00, ZZJE00, YHKJE0, JZJE00, GFJE00)"
                           " select %1, 1, sum(JFJE00) filter (where ZFFS00 = 1), sum(JFJE00) filter (where ZFFS00 = 2),"
                           " sum(JFJE00) filter (where ZFFS00 = 8), sum(JFJE00) filter (where ZFFS00 = 19),"
                           " sum(JFJE00) filter (where ZFFS00 = 18) from m returning 1")
                .arg(8000000 + r));
        ExecSql(QStringLiteral("Commit"));
        if (r > 0) bare += t.nsecsElapsed() / 1e6;
    }
    reportRatio("a sheet of the records, registered and committed", ours / rounds, bare / rounds);
    reportFigure("round trips per sheet (ours)", double(trips) / rounds, "trips");
    reportFigure("records per sheet", records, "rows");

    // a year of the cashier's handed-in records, and a day unhanded
    try {
        ExecSql(RecordsSql(year, 9900000000));
        // A JKBID0 other than 0 takes these rows out of the unhanded ones. The remainder by 330
        // spreads them over 2026-01-01 to 2026-11-26: number 9900000001 leaves 1 and lands on
        // 2026-01-02.
        ExecSql(QStringLiteral("update SF_BRJFB0 set JKBID0 = 7999999, JFRQ00 = to_char(date '2026-01-01' + (DJH000 % 330)::integer,"
                               " 'YYYYMMDD') where DJH000 > 9900000000"));
        // Must follow the update, whose condition DJH000 > 9900000000 matches these numbers too
        // and would mark the open day as handed in.
        ExecSql(RecordsSql(records, 9990000000));
        ExecSql(QStringLiteral("Commit"));
        // Refreshes the planner's statistics after the bulk load, so that both list queries are
        // planned for the table as it now stands.
        ExecSql(QStringLiteral("analyze SF_BRJFB0"));
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        std::printf("database: %s\n", qPrintable(e.message()));
        return 1;
    }
    // Built once outside the timer: the figure covers running the list's SQL, not composing it.
    const HandIn::TListQuery list = HandIn::UnhandedList(QDate(2026, 12, 1), QTime(23, 59, 59), QStringLiteral("周敏_0211"));
    const auto open = [&](const QString& sql, const DbBinds& binds) {
        DbQuery q(&db.DBHis);
        q.SetSql(sql);
        for (const auto& b : binds) q.Bind(b.first, b.second);
        q.Open();
        q.Close();
        ExecSql(QStringLiteral("Commit"));
    };
    const double listed = perRoundMs(rounds, [&] { open(list.sql, list.binds); });
    const double bareList = perRoundMs(rounds, [&] {
        // Date and time are fixed-width text, so the joined strings sort in time order and can be
        // compared with one joined limit.
        open(QStringLiteral("select * from SF_BRJFB0 where JFCZY0 = 211 and JKBID0 = 0 and JFRQ00 || JFSJ00 <= '2026120123:59:59'"), {});
    });
    reportRatio("the unhanded list beside a year handed in", listed, bareList);
    reportFigure("handed-in records of the year", year, "rows");
    return benchExit();
}
