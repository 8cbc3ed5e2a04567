// The prepayment balance reports over two years: the nightly fill of one day and of the whole
// history, then through the window classes the account listing unfiltered, the balance details
// by patient for a month and the computed balance by cashier for a month, each from the query
// button to the complete model beside the bare SQL aggregate of the same figures.
//   prepaybalance_bench [--movements N] [--patients N] [--documents N] [--rounds N] [--explain]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "reports/prepaybalance.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

// `movements` movements of `patients` accounts over the 730 days up to yesterday by twenty
// cashiers: deposits in four methods, every tenth a refund, every fifth a fee paid from the
// account; `documents` fee documents, every twentieth unsettled.
void Fill(QSqlDatabase db, int movements, int patients, int documents) {
    QSqlQuery q(db);
    // A statement that fails is printed on stderr and the fill goes on with the next one, so
    // stderr tells whether the figures rest on the full data.
    auto run = [&q](const QString& sql) {
        if (!q.exec(sql)) std::fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
    };
    run(QStringLiteral("insert into XT_YYXX00 (YYID00, YYQC00, YYJC00, FLAG00) values ('001', '压测医院', '压测', '1')"));
    run(QStringLiteral("insert into BM_BMBM00 (BMBH00, BMMC00, YYID00) values (1001, '收费处', '001')"));
    run(QStringLiteral("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00)"
                       " select g, '收费员' || g, 'S' || g, 1001, '1' from generate_series(1, 20) g"));
    run(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00)"
                       " select g, 'BL' || lpad(g::text, 7, '0'), '病人' || g, '男', 1, '0' from generate_series(1, %1) g")
            .arg(patients));
    // Each column but the fixed ones comes from the row number g. The test for g % 5 goes first: g
    // = 10 is a fee of -3 by method 19 with flag '5', g = 11 a refund of -4 by method 18 with flag
    // '1', g = 12 a deposit of 10 by method 1. The day runs from yesterday at g % 730 = 0 back to
    // 730 days ago at 729. The blank after a modulo sign keeps QString::arg from taking it for a
    // place marker.
    run(QStringLiteral(
            "insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, CZYKS0)"
            " select g, 1 + g % %2, 1, case when g % 5 = 0 then -3 when g % 10 = 1 then -4 else 10 end,"
            " to_char(current_date - 1 - (g % 730), 'YYYYMMDD'),"
            " to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS'),"
            " case when g % 5 = 0 then 19 else (array[1, 2, 8, 18])[1 + g % 4] end, '现金',"
            " case when g % 5 = 0 then '5' when g % 10 = 1 then '1' else '0' end, 1 + g % 20, '收费员' || (1 + g % 20), 1001"
            " from generate_series(1, %1) g")
            .arg(movements)
            .arg(patients));
    // The accounts are summed from the movements, so this must follow their insert. Each balance
    // then equals the sum of the account's movements, and a patient without a movement gets no
    // account. With the default sizes patient 3 has five deposits of 10 and so a balance of 50.
    run(QStringLiteral("insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, TYJE00, KHRQ00)"
                       " select BRID00, 1, sum(JFJE00), sum(JFJE00), 0, 0, min(JFRQ00) from SF_BRJFB0 group by BRID00"));
    // JZDH00 = 0 is what the bare statements below test for an unsettled document. By default that
    // is 30000 of the 600000 documents, at 3 each 90000 in all.
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, JFLBID, CZRQ00, CZSJ00)"
                       " select g, 1 + g % %2, case when g % 20 = 0 then 0 else g end, 3, 1,"
                       " to_char(current_date - 1 - (g % 730), 'YYYYMMDD'), '09:00:00' from generate_series(1, %1) g")
            .arg(documents)
            .arg(patients));
    // The rows above carry explicit numbers, which do not advance the sequence. It is moved past
    // them so that a number drawn later does not meet a loaded one.
    run(QStringLiteral("select setval('SQ_SF_BRJFB0_DJH000', %1 + 1)").arg(movements));
    // After a bulk load the planner has no current statistics, and its plans would rest on
    // guesses. VACUUM cannot run inside a transaction block, so the connection passed in must not
    // have one open.
    run(QStringLiteral("vacuum analyze"));
}

// The reports' rules written out in the bare statements: methods 14 and 15 count nowhere; methods
// 10 and 11 bring nothing in for patients of insurance class "Z".
const QString kBareMovements = QStringLiteral("SF_BRJFB0 C where C.JFLBID = 1 and coalesce(C.ZFFS00, 0) not in (14, 15)");
// The alias C is fixed in the text, so this fits a statement that reads from kBareMovements or
// gives the table the same alias. A null method fails the "not in" test and falls to the lookup of
// the insurance class, where it counts in full unless the patient is of class "Z". Fill writes
// neither class "Z" nor methods 10 and 11, so here the rule adds work but changes no sum.
const QString kBareMoneyIn = QStringLiteral(
    "case when C.JFBZ00 not in ('0', '1', '2', '3') then 0 when C.ZFFS00 not in (10, 11) then C.JFJE00"
    " when C.BRID00 in (select D.BRID00 from BM_BRXXB0 D where trim(D.YBLB00) = 'Z') then 0 else C.JFJE00 end");
// what a movement does to the balance: money in less money out
const QString kBareBalance = QStringLiteral(
    "case when C.ZFFS00 in (10, 11) and C.JFBZ00 in ('0', '1', '2', '3')"
    " and C.BRID00 in (select D.BRID00 from BM_BRXXB0 D where trim(D.YBLB00) = 'Z') then 0 else C.JFJE00 end");

// With --explain: where a statement's time goes, as the server ran it.
void explain(QSqlDatabase db, const char* what, const QString& sql, const DbBinds& binds = {}) {
    // EXPLAIN ANALYZE really executes the statement, so the callers do this after the timed rounds
    // of their block. The server returns the plan as one row per line, which bareColumn collects.
    std::printf("-- plan: %s\n", what);
    for (const QString& line : bareColumn(db, QStringLiteral("explain (analyze, buffers, costs off) ") + sql, binds))
        std::printf("   %s\n", qPrintable(line));
}

// Times a single run, for work that cannot be repeated under the same conditions. Nanoseconds
// divided by 1e6 keep the fraction of a millisecond: 1500000 ns gives 1.5.
double elapsedMs(const std::function<void()>& fn) {
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

// The order of the steps matters: the movements are loaded first, the daily table SF_YJJYE0 is
// filled from the procedure next, and the windows open last, since the details by patient are
// compared with a statement over that table. Without a cluster or a bare connection it returns
// before measuring anything.
void Figures(const QStringList& args) {
    const int movements = BenchArg(args, "--movements", 1000000);
    const int patients = BenchArg(args, "--patients", 200000);
    const int documents = BenchArg(args, "--documents", 600000);
    const int rounds = BenchArg(args, "--rounds", 3);
    const bool plans = args.contains(QStringLiteral("--explain"));
    // Declared before the data module and the windows, the cluster is destroyed after them, so the
    // server outlives its users.
    BenchCluster cluster(QStringLiteral("kvprepaybal"), 55573, false);
    if (!cluster.ok()) return;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isValid()) return;
    Fill(bare, movements, patients, documents);
    // SET holds for one session, so it must be made on the very connection that later runs the
    // bare statements.
    QSqlQuery(bare).exec(QStringLiteral("set jit = off"));  // as the report connection runs
    std::printf("prepayment balances: %d movements of %d accounts over two years, %d fee documents, %d rounds\n", movements,
                patients, documents, rounds);
    // The fill counts back from the server's current_date, the windows and binds from AppClock.
    // Both must name the same day for the two sides to cover the same rows.
    const QDate today = AppClock::now().date();
    const QString yesterday = today.addDays(-1).toString(QStringLiteral("yyyyMMdd"));
    {  // the nightly job: the whole history in order, then one day again
        // Both ends of generate_series count, so this makes 730 calls, one for each day Fill can
        // give a movement. A DO block takes no parameters, hence the dates from current_date; the
        // variable m receives the procedure's second argument. It is timed once, because a second
        // run would find the days already filled.
        const double all = elapsedMs([&] {
            bareSelect(bare, QStringLiteral("do $$ declare d date; m varchar; begin"
                                            " for d in select generate_series(current_date - 730, current_date - 1, interval '1 day')::date"
                                            " loop call SP_SF_YJJYE0_FILL(to_char(d, 'YYYYMMDD'), m); end loop; end $$"));
        });
        reportFigure("the daily table's back-fill, 730 days", all, "ms");
        // Yesterday was filled by the loop above, so each round measures the fill of a day that
        // has been done before. The null holds the place of the argument that m took there.
        const double one = perRoundMs(rounds, [&] {
            bareSelect(bare, QStringLiteral("call SP_SF_YJJYE0_FILL(:d, null)"), {{QStringLiteral("d"), yesterday}});
        });
        reportFigure("the daily table's fill of one day", one, "ms");
        // This table was filled after the vacuum in Fill and needs statistics of its own before
        // the details by patient are timed.
        QSqlQuery(bare).exec(QStringLiteral("vacuum analyze SF_YJJYE0"));
    }
    // The windows work through this second connection, while `bare` stays apart for the comparison
    // statements.
    TfrmDB dataModule;
    dataModule.ConnectMain(cluster.params());
    // No login runs here, so the session is set by hand to cashier 1, whom Fill has put into
    // BM_YGBM00. The parameters are likewise given directly.
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("收费员1");
    LoginSession.HospitalShortName = QStringLiteral("压测");
    LoadedParameters.SF_SFYJXGSJQY = QStringLiteral("N");
    LoadedParameters.SF_SFQYDZQB = QStringLiteral("1");
    // Nobody is there to close a preview or a modal dialog on the offscreen platform, so both are
    // dealt with before the first window opens.
    SetPreviewsHidden(true);
    DialogHook::activate();
    // From 30 days ago to yesterday makes 30 days, both ends counted. The two month reports below
    // set their date fields to the same days, and these must change together.
    const QString monthFrom = today.addDays(-30).toString(QStringLiteral("yyyyMMdd"));
    {  // the account listing, unfiltered
        TfrmZYSF_ZYBR00_ZHXXTJ w;
        w.SetUpDefaults();
        int rows = 0;
        // The row count is read inside the timed part, after the query has run; the value of the
        // last round is the one printed.
        const double ms = perRoundMs(rounds, [&] {
            w.Query();
            rows = w.qryResult->RecordCount();
        });
        // the same figures as the footer under the reports' rules, in the plainest statement over
        // the tables: the accounts' number and balances, their movements' deposits, insurance and
        // costs and their unsettled fee documents, each summed whole
        const QString accounts = QStringLiteral(
            "select K.BRID00 from SF_BRZHXX K join BM_BRXXB0 H on H.BRID00 = K.BRID00 where K.JFLBID = 1");
        // T, M and W give one row each, so their cross join is one row. The text of %1 already
        // holds a where clause, which is why the next condition starts with "and". Fees are stored
        // negative and are turned round for FYLJ00. With the default fill: 700000 deposits of 10
        // less 100000 refunds of 4 give 6600000, the costs are 200000 times 3 = 600000, the
        // balance is 6000000, and the last column, deposits less balance, is 600000 again.
        const QString sameFigures = QStringLiteral(
            "select T.N, M.BRJYJJ, M.YBZF00, M.FYLJ00, T.ZYE000, W.WJSJE0, M.BRJYJJ - T.ZYE000"
            " from (select count(*) as N, coalesce(sum(K.ZYE000), 0) as ZYE000 from SF_BRZHXX K"
            "  join BM_BRXXB0 H on H.BRID00 = K.BRID00 where K.JFLBID = 1) T,"
            " (select coalesce(sum(case when C.JFBZ00 in ('0', '1', '2', '3') and coalesce(C.ZFFS00, 0) not in (3, 4)"
            "   then C.JFJE00 end), 0) as BRJYJJ,"
            "  coalesce(sum(case when C.JFBZ00 in ('0', '1', '2', '3') and C.ZFFS00 in (3, 4) then C.JFJE00 end), 0) as YBZF00,"
            "  coalesce(sum(case when C.JFBZ00 not in ('0', '1', '2', '3') then -C.JFJE00 end), 0) as FYLJ00"
            "  from %1 and C.BRID00 in (%2)) M,"
            " (select coalesce(sum(Y.HJJE00), 0) as WJSJE0 from SF_BRFY00 Y where Y.JFLBID = 1 and Y.JZDH00 = 0"
            "  and Y.BRID00 in (%2)) W").arg(kBareMovements, accounts);
        // the same figures account by account, then summed
        const QString perAccount = QStringLiteral(
            "select count(*), coalesce(sum(M.BRJYJJ), 0), coalesce(sum(M.YBZF00), 0), coalesce(sum(M.FYLJ00), 0),"
            " coalesce(sum(K.ZYE000), 0), coalesce(sum(W.WJSJE0), 0), coalesce(sum(coalesce(M.BRJYJJ, 0) - K.ZYE000), 0)"
            " from SF_BRZHXX K join BM_BRXXB0 H on H.BRID00 = K.BRID00"
            " left join (select C.BRID00,"
            "  sum(case when C.JFBZ00 in ('0', '1', '2', '3') and C.ZFFS00 in (3, 4) then C.JFJE00 end) as YBZF00,"
            "  sum(case when C.JFBZ00 in ('0', '1', '2', '3') and coalesce(C.ZFFS00, 0) not in (3, 4) then C.JFJE00 end) as BRJYJJ,"
            "  sum(case when C.JFBZ00 not in ('0', '1', '2', '3') then -C.JFJE00 end) as FYLJ00"
            "  from %1 group by C.BRID00) M on M.BRID00 = K.BRID00"
            " left join (select Y.BRID00, sum(Y.HJJE00) as WJSJE0 from SF_BRFY00 Y where Y.JFLBID = 1 and Y.JZDH00 = 0"
            "  group by Y.BRID00) W on W.BRID00 = K.BRID00"
            " where K.JFLBID = 1").arg(kBareMovements);
        const double bareMs = perRoundMs(rounds, [&] { bareSelect(bare, sameFigures); });
        // The left joins keep an account that has no movements or no unsettled documents. Its sums
        // are then null, so the deposits are set to 0 before the balance is taken off; otherwise
        // the difference would be null and drop out of the sum.
        const double perAccountMs = perRoundMs(rounds, [&] { bareSelect(bare, perAccount); });
        // One sum per account without any of the report's rules, as the low mark to measure the
        // listing against.
        const double lightMs = perRoundMs(rounds, [&] {
            bareSelect(bare, QStringLiteral("select K.BRID00, sum(C.JFJE00) from SF_BRZHXX K join SF_BRJFB0 C on C.BRID00 = K.BRID00"
                                            " and C.JFLBID = 1 where K.JFLBID = 1 group by K.BRID00"));
        });
        // The one-row statement is wrapped so that its seven figures come back as a single text,
        // which bareColumn can fetch. This runs outside the timed rounds.
        const QStringList bareTotals = bareColumn(bare, QStringLiteral("select concat_ws(' ', f.*) from (%1) f").arg(sameFigures));
        // The footer holds the number of accounts as a Money value too, so its units are divided
        // by the scale to get the plain count. Items 0 and 4 stand beside the first and fifth
        // figures of the bare text.
        std::printf("account listing: %d rows, footer %lld accounts balance %s; bare: %s\n", rows,
                    static_cast<long long>(w.FooterValue(0).units() / Money::kScale), qPrintable(w.FooterValue(4).toString(2)),
                    qPrintable(bareTotals.value(0)));
        if (plans) {
            // Empty conditions mean no filter, and the statement is passed on without binds. A
            // condition added here would need its binds handed to explain as well. The limit shows
            // what the first rows cost rather than the whole list.
            const TReportSql list = BuildAccountList({});
            explain(bare, "the listing's first rows", list.sql + QStringLiteral(" limit 200"));
            explain(bare, "the listing's footer aggregate", BuildAccountTotals({}).sql);
            explain(bare, "the listing's bare figures", sameFigures);
        }
        reportRatio("account listing, unfiltered", ms, bareMs);
        reportRatio("account listing, against per-account sums", ms, perAccountMs);
        reportRatio("account listing, against one plain sum", ms, lightMs);
    }
    {  // the details by patient for a month
        TfrmMZSF_YJJYE0_MXBB00 w;
        w.SetUpDefaults();
        w.edFromDate->setDate(today.addDays(-30));
        w.edToDate->setDate(today.addDays(-1));
        // click() also emits clicked(), which setChecked() would not, so the window reacts as it
        // does to a user's choice.
        w.ckBRXS->click();
        int rows = 0;
        const double ms = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            rows = w.qryResult->RecordCount();
        });
        // the same rows in the same order: each account's nine figures of the month (the latest
        // closings before and in it, the increase split by method, the decrease) where any is not
        // nil, and the hospital's total row
        const DbBinds monthBinds{{QStringLiteral("d1"), monthFrom}, {QStringLiteral("d2"), yesterday}};
        // The hospital's rows are those with BRID00 = 0; SX puts their total first, ahead of the
        // patients by BRBLH0. For a patient the latest closing comes from the maximum of (day,
        // closing) arrays, which compare by day first: {20240105, 40} beats {20240103, 90}, and
        // element 2 gives 40. There is no lower limit on the day, because the opening may come
        // from long before the month; the filters on :d1 keep older days out of the month's sums.
        const QString sameRows = QStringLiteral(
            "select * from ("
            " select 0 as SX, '合计' as BRBLH0, '' as BRXM00,"
            "  (select SQJC00 from SF_YJJYE0 where BRID00 = 0 and CZRQ00 = :d1) as SQJC00, sum(BRZJ00) as BQZJ00,"
            "  sum(YJJSR0) as YJJSR0, sum(BRZJ00 - YJJSR0 - GRZHZF - TCJJZF - DZQBSR - DZQBTC) as YJJTC0,"
            "  sum(GRZHZF + TCJJZF) as YBZR00, sum(DZQBSR) as DZQBSR, sum(DZQBTC) as DZQBTC, sum(BRJS00) as BQJS00,"
            "  (select BQJC00 from SF_YJJYE0 where BRID00 = 0 and CZRQ00 = :d2) as BQJC00"
            "  from SF_YJJYE0 where BRID00 = 0 and CZRQ00 between :d1 and :d2"
            " union all"
            " select 1, B.BRBLH0, B.BRXM00, coalesce(P.SQJC00, 0), coalesce(P.BQZJ00, 0), coalesce(P.YJJSR0, 0),"
            "  coalesce(P.YJJTC0, 0), coalesce(P.YBZR00, 0), coalesce(P.DZQBSR, 0), coalesce(P.DZQBTC, 0),"
            "  coalesce(P.BQJS00, 0), coalesce(P.BQJC00, 0)"
            " from (select BRID00,"
            "  (max(array[CZRQ00::numeric, BQJC00]) filter (where CZRQ00 < :d1))[2] as SQJC00,"
            "  (max(array[CZRQ00::numeric, BQJC00]))[2] as BQJC00,"
            "  sum(BRZJ00) filter (where CZRQ00 >= :d1) as BQZJ00, sum(BRJS00) filter (where CZRQ00 >= :d1) as BQJS00,"
            "  sum(YJJSR0) filter (where CZRQ00 >= :d1) as YJJSR0, sum(DZQBSR) filter (where CZRQ00 >= :d1) as DZQBSR,"
            "  sum(DZQBTC) filter (where CZRQ00 >= :d1) as DZQBTC,"
            "  sum(BRZJ00 - YJJSR0 - GRZHZF - TCJJZF - DZQBSR - DZQBTC) filter (where CZRQ00 >= :d1) as YJJTC0,"
            "  sum(GRZHZF + TCJJZF) filter (where CZRQ00 >= :d1) as YBZR00"
            "  from SF_YJJYE0 where BRID00 <> 0 and CZRQ00 <= :d2 group by BRID00) P"
            " join SF_BRZHXX K on K.BRID00 = P.BRID00 and K.JFLBID = 1 join BM_BRXXB0 B on B.BRID00 = K.BRID00"
            " where coalesce(P.BQJC00, 0) <> 0 or coalesce(P.BQZJ00, 0) <> 0 or coalesce(P.BQJS00, 0) <> 0"
            "  or coalesce(P.SQJC00, 0) <> 0) R order by SX, BRBLH0");
        int bareRows = 0;
        const double bareMs = perRoundMs(rounds, [&] { bareRows = bareSelect(bare, sameRows, monthBinds); });
        // This leaves out names, order and the split by method. Here max(BQJC00) is merely a third
        // aggregate to pay for, not the latest closing.
        const double lightMs = perRoundMs(rounds, [&] {
            bareSelect(bare, QStringLiteral("select BRID00, sum(BRZJ00) filter (where CZRQ00 >= :d1), sum(BRJS00) filter (where CZRQ00 >= :d1),"
                                            " max(BQJC00) from SF_YJJYE0 where BRID00 <> 0 and CZRQ00 <= :d2 group by BRID00"),
                       monthBinds);
        });
        std::printf("details by patient, a month: %d rows; bare: %d rows\n", rows, bareRows);
        // The ratio has meaning when both sides bring the same rows, so the counts are compared
        // before it is reported.
        sameWork("details by patient, a month: rows", rows, bareRows);
        if (plans) {
            // The mode and the days repeat what was set on the window above; if one changes, the
            // plan no longer belongs to the statement that was timed.
            const TReportSql details = BuildPrepayBalanceDetails(TBalanceDetailMode::Patients, monthFrom, yesterday);
            explain(bare, "the details by patient", details.sql, details.binds);
            explain(bare, "the details' bare rows", sameRows, monthBinds);
        }
        reportRatio("balance details by patient, a month", ms, bareMs);
        reportRatio("balance details by patient, against three sums", ms, lightMs);
    }
    {  // the balance by cashier for a month, computed
        TfrmMZSF_MZYJJYE_SFY000 w;
        w.SetUpDefaults();
        w.edFromDate->setDate(today.addDays(-30));
        w.edToDate->setDate(today.addDays(-1));
        int rows = 0;
        const double ms = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            rows = w.qryResult->RecordCount();
        });
        const DbBinds monthBinds{{QStringLiteral("d1"), monthFrom}, {QStringLiteral("d2"), yesterday}};
        // the same figures: each cashier's and the total's receipts and refunds in all and by
        // method and the insurance transfer-in, then the opening and the settled amount
        auto in = [](const QString& flags, const QString& method) {
            // Builds one output column: the money brought in by movements with these flags and
            // this method. For a null method a plain comparison is not true, so the movement adds
            // 0.
            return QStringLiteral("sum(case when C.JFBZ00 in (%1) and %2 then %3 else 0 end)").arg(flags, method, kBareMoneyIn);
        };
        const QString receipts = QStringLiteral("'0', '2'"), refunds = QStringLiteral("'1', '3'");
        const QString notInsurance = QStringLiteral("coalesce(C.ZFFS00, 0) not in (3, 4)");
        QStringList sums;
        // Each pass adds five columns, the total without methods 3 and 4 and then methods 1, 8, 2
        // and 18. With the insurance column after the loop the statement has eleven sums.
        for (const QString& flags : {receipts, refunds}) {
            sums << in(flags, notInsurance);
            for (int method : {1, 8, 2, 18}) sums << in(flags, QStringLiteral("C.ZFFS00 = %1").arg(method));
        }
        // All four flags go into one column, so refunds stored as negative amounts are netted
        // against the receipts.
        sums << in(QStringLiteral("'0', '1', '2', '3'"), QStringLiteral("C.ZFFS00 in (3, 4)"));
        // The grouping sets bring the cashiers and the total out of one scan. A missing name
        // becomes an empty text, which keeps it apart from the total row, whose name is null. In
        // the default fill cashiers 1, 6, 11 and 16 have nothing but fees, which the flag test
        // drops, so 16 cashiers and the total make 17 rows.
        const QString perCashier = QStringLiteral(
            "select coalesce(C.CZYXM0, ''), %1 from %2 and C.JFBZ00 in ('0', '1', '2', '3') and C.JFRQ00 between :d1 and :d2"
            " group by grouping sets ((coalesce(C.CZYXM0, '')), ())").arg(sums.join(QStringLiteral(", ")), kBareMovements);
        // The opening sums all movements before the month, so this statement reads the history
        // from its start. Settled takes the month's fees with the sign turned: by default 8219
        // fees of 3, which is 24657.
        const QString openingSettled = QStringLiteral(
            "select coalesce(sum(%1) filter (where C.JFRQ00 < :d1), 0),"
            " coalesce(sum(-C.JFJE00) filter (where C.JFRQ00 >= :d1 and C.JFBZ00 not in ('0', '1', '2', '3')), 0)"
            " from %2 and C.JFRQ00 <= :d2").arg(kBareBalance, kBareMovements);
        // The window shows the cashiers' rows together with the opening and settled amounts, so
        // both statements count as one round.
        const double bareMs = perRoundMs(rounds, [&] {
            bareSelect(bare, perCashier, monthBinds);
            bareSelect(bare, openingSettled, monthBinds);
        });
        // Again two statements, one for the month and one for everything before it, but without
        // the rules on methods, flags and insurance class.
        const double lightMs = perRoundMs(rounds, [&] {
            bareSelect(bare, QStringLiteral("select CZYXM0, sum(JFJE00) from SF_BRJFB0 where JFLBID = 1 and JFRQ00 between :d1 and :d2"
                                            " group by grouping sets ((CZYXM0), ())"),
                       monthBinds);
            bareSelect(bare, QStringLiteral("select sum(JFJE00) from SF_BRJFB0 where JFLBID = 1 and JFRQ00 < :d1"),
                       {{QStringLiteral("d1"), monthFrom}});
        });
        // Opening and settled are printed from both sides for comparison by eye; the rows and the
        // closing are the window's own.
        std::printf("balance by cashier, a month: %d rows, opening %s settled %s closing %s; bare opening and settled: %s\n", rows,
                    qPrintable(w.Figures().opening.toString(2)), qPrintable(w.Figures().settled.toString(2)),
                    qPrintable(w.Figures().closing.toString(2)),
                    qPrintable(bareColumn(bare, QStringLiteral("select concat_ws(' ', f.*) from (%1) f").arg(openingSettled), monthBinds)
                                   .value(0)));
        reportRatio("balance by cashier, a month, computed", ms, bareMs);
        reportRatio("balance by cashier, against two plain sums", ms, lightMs);
    }
    // Each window lived in its own block and is gone by now, so no query is open when the
    // connections close.
    dataModule.DisconnectAll();
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, which picks the platform plugin. Offscreen
    // lets the windows work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Figures(app.arguments());
    return benchExit();
}
