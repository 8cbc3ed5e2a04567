// Prints the cost of the desk's queries over large tables against their bare indexed SELECTs:
// the patient fee query for one patient over a year of 500,000 fee documents and for one day with
// every edit blank (the first page the grid shows), and the contract-unit search by unit and
// account number over 50,000 contract patients.
//   units_bench [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "charging/contractsearch.h"
#include "charging/feequery.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/dbgrid.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 10);

    BenchCluster cluster(QStringLiteral("kv_unitsbench"), 54491, true);
    if (!cluster.ok()) return 1;
    TfrmDB module;
    const QDate today = QDate::currentDate();
    try {
        module.ConnectMain(cluster.params());
        // patient 600000 with 500,000 documents over the last year, one line each; 50,000 patients
        // of units 1 and 2 with a credit account and a registration of today each
        ExecSql(QStringLiteral(
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00, TYDWID, BRGFZH)"
            " select 600000 + g, concat('UB', 600000 + g), concat('特约', g), 1, '0', 1 + g % 2, concat('TY', g)"
            " from generate_series(0, 49999) g"));
        ExecSql(QStringLiteral(
            "insert into BM_JZBRXX (BRID00, SFYX00, KSRQ00, JSRQ00) select 600000 + g, 'Y', '20000101', '29991231'"
            " from generate_series(0, 49999) g"));
        ExecSql(QStringLiteral(
            "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, SFYY00)"
            " select 6000000 + g, lpad((6000000 + g)::text, 12, '0'), 600000 + g, '1', to_char(current_date, 'YYYYMMDD'),"
            " '08:00:00', 2001, '1', '1', 3, 1, 'N' from generate_series(0, 49999) g"));
        ExecSql(QStringLiteral(
            "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, CZYXM0)"
            " select 60000000 + g, 600000, 0, 6000000, 10, '000006000000', 1, to_char(current_date - g % 365, 'YYYYMMDD'),"
            " to_char(time '08:00' + (g % 600) * interval '1 minute', 'HH24:MI:SS'), '特约0', '演示收费员'"
            " from generate_series(0, 499999) g"));
        ExecSql(QStringLiteral(
            "insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, ZFJE00, JZJE00, GFJE00, FPXMID, KDYS00)"
            " select DJH000, 1007, 10, 1, '血常规', 0, 10, 0, 15, 701 from SF_BRFY00 where DJH000 >= 60000000"));
        ExecSql(QStringLiteral("ANALYZE"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    TGridQuery grid;
    const auto firstPage = [&](const TVisitListQuery& q, const QStringList& keys) {
        grid.SetSql(q.sql);
        grid.SetParams(q.binds);
        grid.SetIncremental(200, keys);
        grid.Open();
        ExecSql(QStringLiteral("COMMIT"));
    };

    TFeeQueryConditions year;
    year.name = QStringLiteral("特约0");
    year.fromDate = today.addDays(-364).toString("yyyyMMdd");
    year.toDate = today.toString("yyyyMMdd");
    year.fromTime = QStringLiteral("00:00:01");
    year.toTime = QStringLiteral("23:59:59");
    TFeeQuerySet set = BuildPatientFeeQueries(year);
    const double yearMs = perRoundMs(rounds, [&] { firstPage(set.headers, set.headerKeys); });
    const DbBinds yearBinds{{QStringLiteral("xm"), year.name}, {QStringLiteral("d1"), year.fromDate}, {QStringLiteral("d2"), year.toDate}};
    const double bareYearMs = perRoundMs(rounds, [&] {
        bareSelect(bare, QStringLiteral("select f.* from SF_BRFY00 f where f.XM0000 = :xm and f.CZRQ00 between :d1 and :d2"
                                        " order by f.DJH000 limit 200"),
                   yearBinds);
    });
    reportRatio("fee query, one patient over a year of 500,000 documents (first page) vs bare SELECT", yearMs, bareYearMs);

    TFeeQueryConditions day = year;
    day.name.clear();
    day.fromDate = day.toDate;
    set = BuildPatientFeeQueries(day);
    const double dayMs = perRoundMs(rounds, [&] { firstPage(set.headers, set.headerKeys); });
    const DbBinds dayBinds{{QStringLiteral("d1"), day.fromDate}};
    const double bareDayMs = perRoundMs(rounds, [&] {
        bareSelect(bare, QStringLiteral("select f.* from SF_BRFY00 f where f.CZRQ00 = :d1 order by f.DJH000 limit 200"), dayBinds);
    });
    reportRatio("fee query, one day with every edit blank (first page) vs bare SELECT", dayMs, bareDayMs);

    TContractSearchConditions c;
    c.mode = QStringLiteral("特约病人费用登记");
    c.unitName = QStringLiteral("示范机械厂");
    c.accountNo = QStringLiteral("TY4242");
    c.today = today.toString("yyyyMMdd");
    c.validityDay = c.today;
    const TVisitListQuery search = BuildContractVisitQuery(c);
    const double searchMs = perRoundMs(rounds, [&] {
        DbQuery q(&dm().DBHis);
        q.SetSql(search.sql);
        for (const auto& b : search.binds) q.Bind(b.first, b.second);
        q.Open();
        ExecSql(QStringLiteral("COMMIT"));
    });
    const double bareSearchMs = perRoundMs(rounds, [&] {
        bareSelect(bare, QStringLiteral("select r.* from SF_BRXXB0 r join BM_BRXXB0 b on b.BRID00 = r.BRID00 where b.BRGFZH = :z"),
                   {{QStringLiteral("z"), c.accountNo}});
    });
    reportRatio("contract search by unit and account over 50,000 contract patients vs bare SELECT", searchMs, bareSearchMs);
    return 0;
}
