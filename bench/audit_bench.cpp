// Audit query figures on a throw-away cluster with the demo hospital, a month (October 2026) of
// 1,000,000 fee lines on 250,000 documents with their payments handed in, and 1,000,000
// prescriptions: each audit window's run (its list and totals as the window reads them, on the report
// connection) against the bare SELECT of the same rows; the fee-item detail's first rows; the income
// check against a bare GROUP BY; the prescription query; an integrated report against its SQL bare;
// and a 1,000-point chart drawn.
//
//   audit_bench [--rounds 10] [--lines 1000000]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "reports/auditreports.h"
#include "reports/chartwindow.h"
#include "reports/integratedreports.h"
#include "shell/workstation.h"

#include <QApplication>
#include <QImage>
#include <cstdio>

namespace {
// A report run of the statement, as the windows open theirs.
void run(const TReportSql& r, int batch = 0, const QStringList& keys = {}) {
    // The result set is local, so its rows are released on return and no round starts with those
    // of an earlier one.
    TGridQuery rows;
    dm().RunReport([&](DbQuery& q) {
        // The grid query must use the connection RunReport() hands in; that is what puts the
        // statement on the report connection rather than the main one.
        rows.SetConnection(q.connection());
        rows.SetSql(r.sql);
        rows.SetParams(r.binds);
        // A batch of 0 leaves incremental reading off. Only the month's fee-item detail asks for
        // it, with 500 rows and the key MXID00.
        if (batch > 0) rows.SetIncremental(batch, keys);
        rows.Open();
    });
}
}  // namespace

// Seeds October 2026 first, then times each window's statement beside a bare one over the same
// tables. A full QApplication is needed because the last figure draws a chart window.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitApplicationDefaults();
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 10);
    const int lines = BenchArg(args, "--lines", 1000000);
    BenchCluster cluster(QStringLiteral("kv_auditqbench"), 54377, true);
    if (!cluster.ok()) return 1;
    TfrmDB db;
    try {
        db.ConnectMain(cluster.params());
    } catch (const EDatabaseError& e) {
        std::printf("database: %s\n", qPrintable(e.message()));
        return 1;
    }
    DialogHook::activate();
    LoginSession.OperatorId = 1;
    Allvar.OperatorId = 1;
    const int docs = lines / 4;
    // four lines a document over the 31 days, two departments each way, every 20th line discounted
    ExecSql(QStringLiteral(
                "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, CZRQ00, CZSJ00, XM0000, CZY000, CZYXM0, CZYKS0)"
                " select 5000000000 + n, 960001 + n % 40, 0, 0, 'B' || n, to_char(date '20261001' + n % 31, 'YYYYMMDD'),"
                " to_char(time '07:00' + (n % 43200) * interval '1 second', 'HH24:MI:SS'), '病人', 1 + n % 2,"
                " case when n % 2 = 0 then '演示收费员' else '演示审核员' end, 2101 from generate_series(1, %1) n")
                .arg(docs));
    ExecSql(QStringLiteral(
                "insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, KDKS00, ZXKS00, FPXMID, JMBZ00,"
                " JMJE00, JMRQ00, JMCZY0)"
                " select 5000000000 + n, 96001 + l, (n % 50) * 1.25 + l, l, '项目' || l, '次', (n % 50) * 1.25 + l, 1,"
                " case when l % 2 = 0 then 2101 else 2102 end, case when l < 2 then 2201 else 2202 end,"
                " case l when 0 then 1 when 1 then 2 when 2 then 15 else 16 end, case when (n + l) % 20 = 0 then '2' else '0' end,"
                " case when (n + l) % 20 = 0 then 1.00 else 0 end,"
                " case when (n + l) % 20 = 0 then to_char(date '20261001' + n % 31, 'YYYYMMDD') end, 1"
                " from generate_series(1, %1) n, generate_series(0, 3) l")
                .arg(docs));
    // One payment a document, rotating through codes 1, 8 and 18, so the cash income SELECT on 1,
    // 2 and 8 matches two thirds of them. JKBID0 is never 0, which makes each payment count as
    // handed in; payments of the same day share one value.
    ExecSql(QStringLiteral(
                "insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, JKBID0)"
                " select 5000000000 + n, 1, 960001 + n % 40, 0, (n % 50) * 5, to_char(date '20261001' + n % 31, 'YYYYMMDD'),"
                " to_char(time '07:00' + (n % 43200) * interval '1 second', 'HH24:MI:SS'), case n % 3 when 0 then 1 when 1 then 8 else 18 end,"
                " case n % 3 when 0 then '现金' when 1 then '银行卡' else '电子钱包' end, '0', 1 + n % 2,"
                " case when n % 2 = 0 then '演示收费员' else '演示审核员' end, 5000000 + n % 31 from generate_series(1, %1) n")
                .arg(docs));
    // The number of prescriptions follows --lines and not the documents. Every fifth one has
    // document number 0. GHH000 is G and nine digits with leading zeros, which the prefix search
    // further down relies on.
    ExecSql(QStringLiteral(
                "insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, BRXM00, XB0000, SRRQ00, SRSJ00, CFZJE0, YSXM00, CZY000)"
                " select 6000000000 + n, case when n % 5 = 0 then 0 else 5000000000 + n end, 960001 + n % 40, 'G' || lpad(n::text, 9, '0'),"
                " '处方病人' || n % 1000, '男', to_char(date '20261001' + n % 31, 'YYYYMMDD'), '09:00:00', 12.50, '张伟', 1"
                " from generate_series(1, %1) n")
                .arg(lines));
    // The windows' statements run on another connection, which sees only committed rows.
    ExecSql(QStringLiteral("Commit"));
    // Without statistics on the freshly filled tables the planner would guess row counts, and both
    // sides of a ratio could be timed on poor plans.
    for (const char* t : {"SF_BRFY00", "SF_FYMX00", "SF_BRJFB0", "YF_MZCF00"}) ExecSql(QStringLiteral("analyze ") + QLatin1String(t));
    // Statistics gathered inside a transaction reach other connections only once it commits.
    ExecSql(QStringLiteral("Commit"));
    // Prints docs * 4 instead of the requested number, since the division may have dropped up to
    // three lines.
    std::printf("%d fee lines on %d documents, %d payments, %d prescriptions\n", docs * 4, docs, docs, lines);

    // The seeded times run from 07:00:00 to 18:59:59, so this window cuts off both ends of the day
    // and the time condition has real work to do.
    TReportPeriod day{QStringLiteral("20261015"), QStringLiteral("20261015"), QStringLiteral("08:00:00"), QStringLiteral("17:30:00")};
    // Spans all 31 seeded days at full length, so no seeded document falls outside it.
    TReportPeriod month{QStringLiteral("20261001"), QStringLiteral("20261031"), QStringLiteral("00:00:00"), QStringLiteral("23:59:59")};
    // Returns a callable for perRoundMs(). The SQL is captured by value because the callable
    // outlives the parameter; db is captured by reference and lives until main() ends.
    const auto bare = [&](const QString& sql) { return [&db, sql] { bareSelect(db.DBHis.raw(), sql); }; };
    // The row comparison orders by date first and time second. It works on text because both
    // columns are zero-padded to a fixed width: '08:00:00' sorts before '17:30:00'.
    const QString dayLines = QStringLiteral(
        " from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000 where f.CZRQ00 = '20261015' and (f.CZRQ00, f.CZSJ00) between"
        " ('20261015', '08:00:00') and ('20261015', '17:30:00')");

    // department income: a day's lines of one executing department, and its sum
    reportRatio("门诊科室收入稽核: a day, one department", perRoundMs(rounds, [&] {
                    // The statement is built inside the round, so its cost counts towards the
                    // window's side of the ratio.
                    const TReportSql r = AuditQueries::DepartmentIncome(day, QStringLiteral("内科门诊"));
                    run(r);
                }),
                perRoundMs(rounds, bare(QStringLiteral("select m.*, f.CZRQ00, f.CZSJ00") + dayLines + QStringLiteral(" and m.ZXKS00 = 2201"))));
    // cash income: a day
    reportRatio("门诊现金收入稽核: a day", perRoundMs(rounds, [&] { run(AuditQueries::CashIncome(day, QString())); }),
                perRoundMs(rounds, bare(QStringLiteral("select * from SF_BRJFB0 where ZFFS00 in (1, 2, 8) and (JFRQ00, JFSJ00) between"
                                                       " ('20261015', '08:00:00') and ('20261015', '17:30:00')"))));
    // hand-in audit: a day's list and its sums per method in one run
    reportRatio("门诊收费缴款稽核: a day, list and method sums", perRoundMs(rounds, [&] {
                    // A round is two statements, the list and the sums per method, each opened
                    // through its own report run; the bare side likewise issues two.
                    run(AuditQueries::HandedInPayments(day, QString()));
                    run(AuditQueries::HandedInByMethod(day, QString()));
                }),
                perRoundMs(rounds, [&] {
                    bareSelect(db.DBHis.raw(), QStringLiteral("select * from SF_BRJFB0 where JKBID0 <> 0 and (JFRQ00, JFSJ00) between"
                                                             " ('20261015', '08:00:00') and ('20261015', '17:30:00')"));
                    // Gives at most three groups, as the seeded payments use three methods.
                    bareSelect(db.DBHis.raw(), QStringLiteral("select ZFFSMC, sum(JFJE00) from SF_BRJFB0 where JKBID0 <> 0 and (JFRQ00, JFSJ00)"
                                                             " between ('20261015', '08:00:00') and ('20261015', '17:30:00') group by ZFFSMC"));
                }));
    // fee changes: the month's discounts
    reportRatio("门诊费用变动稽核: the month's discounts", perRoundMs(rounds, [&] {
                    // At the default size this concerns 50,000 of the 1,000,000 lines, one in
                    // twenty, all with a discount date in October.
                    run(AuditQueries::FeeChanges(QStringLiteral("费用优惠"), month.fromDate, month.toDate, QStringLiteral("-1"), QString()));
                }),
                perRoundMs(rounds, bare(QStringLiteral("select * from SF_FYMX00 where JMBZ00 = '2' and JMRQ00 between '20261001' and '20261031'"))));
    // fee items: a day's summary, and the month's detail first rows with its footers
    reportRatio("门诊收费项目稽核: a day's summary", perRoundMs(rounds, [&] {
                    // The bare side groups by item number, name and discount mark: four items with
                    // two possible marks, so at most eight rows come back from the day's lines.
                    run(AuditQueries::FeeItemSummary(day, QString(), QStringLiteral("所有科室")));
                }),
                perRoundMs(rounds, bare(QStringLiteral("select m.XMBH00, m.XMMC00, m.JMBZ00, sum(m.HJJE00), sum(m.XMSL00)") + dayLines +
                                        QStringLiteral(" group by 1, 2, 3"))));
    reportRatio("门诊收费项目稽核: the month's detail, first 500 rows and footers", perRoundMs(rounds, [&] {
                    // Only the first batch is fetched, which is why the bare side orders by MXID00
                    // and stops at 500.
                    run(AuditQueries::FeeItemDetail(month, QString(), QStringLiteral("所有科室")), 500, {QStringLiteral("MXID00")});
                    // The footers cover the whole month, which 500 fetched rows cannot supply, so
                    // the totals need a statement of their own.
                    run(AuditQueries::FeeItemDetailTotals(month, QString(), QStringLiteral("所有科室")));
                }),
                perRoundMs(rounds, [&] {
                    bareSelect(db.DBHis.raw(), QStringLiteral("select m.* from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000"
                                                             " where f.CZRQ00 between '20261001' and '20261031' order by m.MXID00 limit 500"));
                    bareSelect(db.DBHis.raw(), QStringLiteral("select count(*), sum(m.HJJE00) from SF_FYMX00 m join SF_BRFY00 f on"
                                                             " f.DJH000 = m.DJH000 where f.CZRQ00 between '20261001' and '20261031'"));
                }));
    // income check: the month against a bare GROUP BY
    reportRatio("门诊收入稽核统计: the month", perRoundMs(std::max(1, rounds / 2), [&] {
                    // The month is the heavier case and runs half the rounds: 10 become 5. The
                    // lower bound of 1 matters for --rounds 1, where the integer division gives 0.
                    run(AuditQueries::IncomeCheck(month, QStringLiteral("-1"), false));
                }),
                perRoundMs(std::max(1, rounds / 2), bare(QStringLiteral(
                               "select m.FPXMID, m.XMMC00, m.XMDW00, m.XMDJ00, sum(m.XMSL00), sum(m.HJJE00) from SF_FYMX00 m join SF_BRFY00 f"
                               " on f.DJH000 = m.DJH000 where f.CZRQ00 between '20261001' and '20261031' group by 1, 2, 3, 4"))));
    // prescriptions: a day, and a name prefix over the month
    PrescriptionQuery::Filter f{QStringLiteral("20261015"), QStringLiteral("20261015"), {}, {}, {}, {}};
    // Only the two dates are set in the filter. At the default size the 15th has 32,258
    // prescriptions, all fetched on both sides.
    reportRatio("门诊药品处方查询: a day", perRoundMs(rounds, [&] { run(PrescriptionQuery::List(f)); }),
                perRoundMs(rounds, bare(QStringLiteral("select A.*, B.BRBLH0 from YF_MZCF00 A left join BM_BRXXB0 B on B.BRID00 = A.BRID00"
                                                       " where A.SRRQ00 = '20261015'"))));
    // The prefix fixes eight of the nine digits, so it matches n = 12340 to 12349, ten rows. It
    // needs --lines of at least 12349 to find them all.
    f = {QStringLiteral("20261001"), QStringLiteral("20261031"), QString(), QStringLiteral("G00001234"), QString(), QString()};
    // The bare SELECT has no date condition, yet finds the same rows because all prescriptions
    // were seeded in October.
    reportRatio("门诊药品处方查询: a registration prefix over the month", perRoundMs(rounds, [&] { run(PrescriptionQuery::List(f)); }),
                perRoundMs(rounds, bare(QStringLiteral("select * from YF_MZCF00 where GHH000 like 'G00001234%'"))));
    // an integrated report against its SQL bare
    ReportAdoConnection().open(cluster.params());
    // Definition and SQL are read once, outside the timing, so the ratio covers running the report
    // and not looking it up.
    const IntegratedReports::Definition d = IntegratedReports::ReadDefinition(9001);
    const QString sql = IntegratedReports::ReadSql(9001);
    // These values must stay the same as the literals put into the bare SQL below, or the two
    // sides would read different rows.
    const QList<IntegratedReports::RunParam> params = {
        {QStringLiteral("KSRQ"), 3, QStringLiteral("0"), QStringLiteral("20261001"), QString()},
        {QStringLiteral("JSRQ"), 3, QStringLiteral("0"), QStringLiteral("20261031"), QString()},
        {QStringLiteral("YYID"), 1, QStringLiteral("0"), QStringLiteral("001"), QString()}};
    // replace() changes the string in place, hence the copy: the report run still needs the text
    // with its placeholders. The values go in as quoted literals because the bare helper is given
    // plain SQL without binds.
    QString bareSql = sql;
    bareSql.replace(QStringLiteral(":KSRQ"), QStringLiteral("'20261001'")).replace(QStringLiteral(":JSRQ"), QStringLiteral("'20261031'"))
        .replace(QStringLiteral(":YYID"), QStringLiteral("'001'"));
    reportRatio("集成报表: 科室收入汇总 over the month", perRoundMs(std::max(1, rounds / 2), [&] {
                    IntegratedReports::Run(ReportAdoConnection(), d, params, {}, sql, QString());
                }),
                perRoundMs(std::max(1, rounds / 2), bare(bareSql)));
    // a 1,000-point chart
    TGridQuery points;
    // The points are fetched once before the timing, so the figure covers the chart alone. They
    // run from P1 with 1.5 to P1000 with 1500.
    dm().RunReport([&](DbQuery& q) {
        points.SetConnection(q.connection());
        points.SetSql(QStringLiteral("select 'P' || n as XM, n * 1.5 as JE from generate_series(1, 1000) n"));
        points.Open();
    });
    // Declared after the points on purpose of lifetime: the chart is given a pointer to them, and
    // locals are destroyed in reverse order, so the data set outlives it.
    TFrmMZSF_Chart chart;
    chart.SetDataSet(&points, QStringLiteral("XM"), QStringLiteral("JE"), QStringLiteral("JE"));
    // Drawing has no SQL counterpart, so this is reported as plain milliseconds and not as a
    // ratio.
    reportFigure("chart: 1,000 points added and drawn (line)", perRoundMs(rounds, [&] {
                     chart.AddSeries(3, QStringLiteral("Series1"), QStringLiteral("1000"));
                     chart.ChartImage();
                 }),
                 "ms");
    return benchExit();
}
