// Prints the cost of the desk's queries over large tables against their bare indexed SELECTs:
// the patient fee query for one patient over a year of 500,000 fee documents and for one day with
// every edit blank (the first page the grid shows), the contract-unit search by unit and account
// number over 50,000 contract patients, the public-medical split window's list over a month of
// report rows (15,000 on 30 hand-in sheets) and one split in it, and a check-up unit's invoice
// printed (settled, numbered, its payment line written and committed; the printer aside) against
// the same writes in bare SQL.
//   units_bench [--rounds N]
#include "benchcluster.h"
#include "benchpatients.h"
#include "benchtiming.h"
#include "charging/contractsearch.h"
#include "charging/feequery.h"
#include "charging/gfsplit.h"
#include "foundation/db/storedproc.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/dbgrid.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>

int main(int argc, char** argv) {
    // No window or printer is made here, so a core application is enough.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 10);

    BenchCluster cluster(QStringLiteral("kv_unitsbench"), 54491, true);
    if (!cluster.ok()) return 1;
    TfrmDB module;
    const QDate today = QDate::currentDate();
    const int invoices = rounds + 1;  // waiting unit invoices for each side, the warm-up included
    // Fills the tables before anything is measured. The key ranges are used again below: patients
    // from 600000, registrations from 6000000, fee documents from 60000000, hand-in sheets from
    // 70000000, unit settlements from 71000000 and unit invoices from 72000000.
    const bool made = BenchPrepare(module, cluster, [&] {
        // patient 600000 with 500,000 documents over the last year, one line each; 50,000 patients
        // of units 1 and 2 with a credit account and a registration of today each
        BenchUnitPatients(600000, 50000, "UB", "特约", 1, true);
        // The validity runs from 2000 to 2999, so every contract patient is valid on the day of
        // the run.
        ExecSql(QStringLiteral(
            "insert into BM_JZBRXX (BRID00, SFYX00, KSRQ00, JSRQ00) select 600000 + g, 'Y', '20000101', '29991231'"
            " from generate_series(0, 49999) g"));
        // One registration of today for each of the 50,000 patients. The registration number is
        // the key padded to twelve digits: 6000000 becomes 000006000000.
        ExecSql(QStringLiteral(
            "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, SFYY00)"
            " select 6000000 + g, lpad((6000000 + g)::text, 12, '0'), 600000 + g, '1', to_char(current_date, 'YYYYMMDD'),"
            " '08:00:00', 2001, '1', '1', 3, 1, 'N' from generate_series(0, 49999) g"));
        // All 500,000 documents belong to patient 600000 and are spread evenly by g % 365, from
        // today back to 364 days ago. That puts 1,370 of them on today, well over one page of 200.
        // The times run minute by minute from 08:00 to 17:59.
        ExecSql(QStringLiteral(
            "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, CZYXM0)"
            " select 60000000 + g, 600000, 0, 6000000, 10, '000006000000', 1, to_char(current_date - g % 365, 'YYYYMMDD'),"
            " to_char(time '08:00' + (g % 600) * interval '1 minute', 'HH24:MI:SS'), '特约0', '演示收费员'"
            " from generate_series(0, 499999) g"));
        // The lower bound picks out the documents just made, so any the cluster already held get
        // no extra line.
        ExecSql(QStringLiteral(
            "insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, ZFJE00, JZJE00, GFJE00, FPXMID, KDYS00)"
            " select DJH000, 1007, 10, 1, '血常规', 0, 10, 0, 15, 701 from SF_BRFY00 where DJH000 >= 60000000"));
        // a month of public-medical report rows of cashier 1: 500 a day on that day's hand-in sheet
        ExecSql(QStringLiteral(
            "insert into BM_JKB000 (JKDH00, JKRQ00, JKSJ00, SFY000, CZY000, PJBH00)"
            " select 70000000 + d, to_char(current_date - d, 'YYYYMMDD'), '17:00:00', 1, 1, '1' from generate_series(0, 29) d"));
        // 30 days times 500 patients make the 15,000 rows. The serial is the day in eight digits,
        // the patient's index in four and a final 001; patient 7 gives the day, 0007 and 001. The
        // bare split later replaces those last three digits. The total of 35 is the sum of the
        // three parts, 10, 20 and 5.
        ExecSql(QStringLiteral(
            "insert into SF_GYBB00 (SXH000, BRID00, CZY000, JZDH00, JKDH00, XM0000, CZYXM0, GYZH00, SFYJK0, YYBH00, RQ0000,"
            " JZDM00, ZYF000, XYF000, JCF000, HJJE00, GRZFJE, CXBZ00)"
            " select concat(to_char(current_date - d, 'YYYYMMDD'), lpad(p::text, 4, '0'), '001'), 600000 + p, 1, 0,"
            " 70000000 + d, concat('特约', p), '演示收费员', concat('GF-', p), '1', '001', to_char(current_date - d, 'YYYYMMDD'),"
            " '1', 10, 20, 5, 35, 35, 'Z' from generate_series(0, 29) d, generate_series(0, 499) p"));
        // waiting invoices of unit 1 (paying at once), one settlement each; the cashier's book long enough
        ExecSql(QStringLiteral("update BM_PJLYQK set PJZZH0 = '1999999' where PJLYID = 1"));
        // Twice the number of invoices, as both sides use them up: 10 rounds need 11 each, so g
        // runs from 0 to 21. Settlement 71000000 + g belongs to invoice 72000000 + g, and the
        // print rounds rely on that distance of 1,000,000.
        ExecSql(QStringLiteral(
            "insert into sf_jzb000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, ZFJE00, CZYXM0, JZY000)"
            " select 71000000 + g, 72000000 + g, 9780, to_char(current_date, 'YYYYMMDD'), '16:00:00', 1, 120, 120,"
            " '演示收费员', 1 from generate_series(0, %1) g").arg(2 * invoices - 1));
        // One waiting invoice for each settlement above, with the same g and the same amount of
        // 120. SFDY00 is N here; the bare print turns it to Y.
        ExecSql(QStringLiteral(
            "insert into SF_PJSYQK (PJH000, PLBH00, FZPJH0, BRID00, GHH000, BRZJE0, ZFJE00, XJJE00, XJFKJE, CZY000, CZYXM0,"
            " SFDY00, XM0000) select 72000000 + g, 1, 72000000 + g, 9780, '0', 120, 120, 120, 120, 1, '演示收费员', 'N',"
            " '示范机械厂' from generate_series(0, %1) g").arg(2 * invoices - 1));
    });
    if (!made) return 1;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    TGridQuery grid;
    // Opens a query as the grid does, with pages of 200 rows fetched by the given keys. Text,
    // parameters and paging are set before Open. The commit ends the read's transaction, so no
    // round leaves one open for the next.
    const auto firstPage = [&](const TVisitListQuery& q, const QStringList& keys) {
        grid.SetSql(q.sql);
        grid.SetParams(q.binds);
        grid.SetIncremental(200, keys);
        grid.Open();
        ExecSql(QStringLiteral("COMMIT"));
    };

    // 364 days back up to today are 365 days, exactly the span the documents were spread over, so
    // the name and the dates match all 500,000.
    TFeeQueryConditions year;
    year.name = QStringLiteral("特约0");
    year.fromDate = today.addDays(-364).toString("yyyyMMdd");
    year.toDate = today.toString("yyyyMMdd");
    year.fromTime = QStringLiteral("00:00:01");
    year.toTime = QStringLiteral("23:59:59");
    TFeeQuerySet set = BuildPatientFeeQueries(year);
    // Only the header query of the set is timed, and it is built once outside the rounds.
    const double yearMs = perRoundMs(rounds, [&] { firstPage(set.headers, set.headerKeys); });
    const DbBinds yearBinds{{QStringLiteral("xm"), year.name}, {QStringLiteral("d1"), year.fromDate}, {QStringLiteral("d2"), year.toDate}};
    // Limited to 200 rows in the same way as the grid's first page. It filters by name and day
    // only and leaves the times of day out.
    const double bareYearMs = perRoundMs(rounds, [&] {
        bareSelect(bare, QStringLiteral("select f.* from SF_BRFY00 f where f.XM0000 = :xm and f.CZRQ00 between :d1 and :d2"
                                        " order by f.DJH000 limit 200"),
                   yearBinds);
    });
    reportRatio("fee query, one patient over a year of 500,000 documents (first page) vs bare SELECT", yearMs, bareYearMs);

    // Starts from the year's conditions, then clears the name and sets the first day to the last.
    // Only today's documents are left, and no patient narrows them down.
    TFeeQueryConditions day = year;
    day.name.clear();
    day.fromDate = day.toDate;
    // Replaces the year's queries, whose rounds are finished by now.
    set = BuildPatientFeeQueries(day);
    const double dayMs = perRoundMs(rounds, [&] { firstPage(set.headers, set.headerKeys); });
    const DbBinds dayBinds{{QStringLiteral("d1"), day.fromDate}};
    const double bareDayMs = perRoundMs(rounds, [&] {
        bareSelect(bare, QStringLiteral("select f.* from SF_BRFY00 f where f.CZRQ00 = :d1 order by f.DJH000 limit 200"), dayBinds);
    });
    reportRatio("fee query, one day with every edit blank (first page) vs bare SELECT", dayMs, bareDayMs);

    // The unit and the account number are given together; the validity day is the same as today.
    TContractSearchConditions c;
    c.mode = QStringLiteral("特约病人费用登记");
    c.unitName = QStringLiteral("示范机械厂");
    c.accountNo = QStringLiteral("TY4242");
    c.today = today.toString("yyyyMMdd");
    c.validityDay = c.today;
    // Built once, so the rounds time the database work and not the making of the text.
    const TVisitListQuery search = BuildContractVisitQuery(c);
    const double searchMs = perRoundMs(rounds, [&] {
        // A new query object each round on the data module's connection, with every bind set again
        // before it opens.
        DbQuery q(&dm().DBHis);
        q.SetSql(search.sql);
        for (const auto& b : search.binds) q.Bind(b.first, b.second);
        q.Open();
        ExecSql(QStringLiteral("COMMIT"));
    });
    // Looks the patient up by account number alone and joins the registrations; the unit is not
    // tested here.
    const double bareSearchMs = perRoundMs(rounds, [&] {
        bareSelect(bare, QStringLiteral("select r.* from SF_BRXXB0 r join BM_BRXXB0 b on b.BRID00 = r.BRID00 where b.BRGFZH = :z"),
                   {{QStringLiteral("z"), c.accountNo}});
    });
    reportRatio("contract search by unit and account over 50,000 contract patients vs bare SELECT", searchMs, bareSearchMs);

    // the split window's list of a month, as the window reads it whole
    TSplitRecordConditions month;
    // Cashier 1 made all the report rows, and 29 days back up to today cover the 30 hand-in
    // sheets.
    month.cashier = 1;
    month.branch = QStringLiteral("0");
    month.fromDate = today.addDays(-29).toString("yyyyMMdd");
    month.toDate = today.toString("yyyyMMdd");
    month.fromTime = QStringLiteral("00:00:01");
    month.toTime = QStringLiteral("23:59:59");
    const TVisitListQuery splitList = BuildSplitRecordQuery(month);
    TGridQuery records;
    // Unlike the fee queries, this grid gets no incremental setting.
    const double listMs = perRoundMs(rounds, [&] {
        records.SetSql(splitList.sql);
        records.SetParams(splitList.binds);
        records.Open();
        ExecSql(QStringLiteral("COMMIT"));
    });
    // The row count of the last round, printed so the time can be read against the size of the
    // list.
    std::printf("split list of a month: %d rows\n", records.RecordCount());
    // Finds the rows through the hand-in sheets' dates rather than their own, with the cashier and
    // a positive total as the other conditions.
    const double bareListMs = perRoundMs(rounds, [&] {
        bareSelect(bare, QStringLiteral("select g.* from SF_GYBB00 g where g.CZY000 = 1 and g.HJJE00 > 0 and g.JKDH00 in"
                                        " (select s.JKDH00 from BM_JKB000 s where s.JKRQ00 between :d1 and :d2)"
                                        " order by g.JKDH00, g.SXH000"),
                   {{QStringLiteral("d1"), month.fromDate}, {QStringLiteral("d2"), month.toDate}});
    });
    reportRatio("split list, a month of 15,000 report rows vs bare SELECT", listMs, bareListMs);

    // one split (row locked, next free serial under the list's lock, reduced, new row, commit)
    // against the same writes bare; each round splits another row of today
    const QStringList rowIds = bareColumn(bare, QStringLiteral("select GYBBID from SF_GYBB00 where JKDH00 = 70000000"
                                                               " order by GYBBID limit %1").arg(2 * invoices));
    // Index into rowIds, shared by both sides and never reset, so no row is split twice. The bare
    // rounds go on where the procedure's stopped. Today's sheet holds 500 rows, which is enough
    // for up to 249 rounds with the warm-up.
    int next = 0;
    int refused = 0;
    // Moves 5 out of XYF000 and 2 out of ZYF000 into a new row. Each split ends its own
    // transaction, with a commit or, when refused, a rollback, so its locks do not last into the
    // next round. Refusals are counted and reported beside the ratio.
    const double splitMs = perRoundMs(rounds, [&] {
        StoredProc p(QStringLiteral("SP_SF_GYBB00_CF"));
        p.In("AD_GYBBID", rowIds.value(next++).toLongLong()).In("AD_XYF000", 5).In("AD_ZYF000", 2).Out("AS_NEWSXH").Messages();
        dm().ExecProc(p);
        if (p.Failed()) ++refused;
        ExecSql(QString::fromLatin1(p.Failed() ? "RollBack" : "Commit"));
    });
    // One statement does the whole split. The first part locks the row, the second reduces it from
    // 20, 10 and 35 to 15, 8 and 28, and the insert adds a row of 5, 2 and 7 that keeps the old
    // serial in YSXH00. PostgreSQL runs the update although the insert does not refer to it. The
    // new serial is the old one with its last three digits replaced by 002, which fits because
    // each row is split only once.
    const double bareSplitMs = perRoundMs(rounds, [&] {
        bareWrite(bare, QStringLiteral(
            "with r as (select * from SF_GYBB00 where GYBBID = :id for update),"
            " u as (update SF_GYBB00 g set XYF000 = g.XYF000 - 5, ZYF000 = g.ZYF000 - 2, HJJE00 = g.HJJE00 - 7,"
            " GRZFJE = g.GRZFJE - 7 from r where g.GYBBID = r.GYBBID returning g.GYBBID)"
            " insert into SF_GYBB00 (SXH000, BRID00, CZY000, JKDH00, XM0000, GYZH00, YYBH00, RQ0000, JZDM00, ZFBL00, ZYF000,"
            " XYF000, HJJE00, GRZFJE, YSXH00, CXBZ00)"
            " select concat(left(r.SXH000, length(r.SXH000) - 3), '002'), r.BRID00, r.CZY000, r.JKDH00, r.XM0000, r.GYZH00,"
            " r.YYBH00, r.RQ0000, r.JZDM00, r.ZFBL00, 2, 5, 7, 7, r.SXH000, 'Z' from r"),
            {{QStringLiteral("id"), rowIds.value(next++)}});
    });
    reportRatio("one split in a month of report rows vs bare SQL", splitMs, bareSplitMs);
    reportFigure("splits refused", refused, "rounds");

    // a unit invoice printed as the window does it, the output aside: the unit's flag read, the
    // procedure, the commit, the new invoice read for its output
    int printed = 0;
    // Runs on through both sides like the row index above: the procedure's rounds take the first
    // half of the waiting invoices and the bare rounds the second half.
    qint64 invoice = 72000000;
    // Times one invoice from reading the unit's flag to reading the numbered invoice back. A
    // refused invoice is rolled back and leaves the round early; it is not counted in printed, so
    // that figure shows whether the time covers real work.
    const double printMs = perRoundMs(rounds, [&] {
        const qint64 id = invoice++;
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select coalesce(max(JZXE00), 0) from BM_TYDWB0 where BRID00 = 9780"));
        q.Open();
        // An aggregate without grouping returns exactly one row, and coalesce turns a missing
        // value into 0, so the field can be read without testing for the end.
        const int paysLater = q.Field(0).AsInteger();
        q.Close();
        StoredProc p(QStringLiteral("SP_SF_TJDWPJDY"));
        // The settlement is the invoice number less 1,000,000: invoice 72000003 belongs to
        // settlement 71000003. The amount of 120 is the one the prepared rows hold.
        p.In("AD_BRID00", 9780).In("AD_TJJZDH", id - 1000000).In("AD_TJPJH0", id).In("AD_ZFJE00", 120)
            .In("AD_CZY000", 1).In("AS_CZYXM0", QStringLiteral("演示收费员")).In("AS_JZXE00", QString::number(paysLater))
            .Out("AD_PJH000").Out("AD_DJH000").Messages();
        dm().ExecProc(p);
        if (p.Failed()) {
            std::fprintf(stderr, "unit print refused: %s\n", qPrintable(p.YHMSG0()));
            ExecSql(QStringLiteral("RollBack"));
            return;
        }
        ExecSql(QStringLiteral("Commit"));
        // The query object is used again, which is why it was closed after the flag was read.
        q.SetSql(QStringLiteral("select JZDH00, FPBH00 from vw_sf_fp0000 where PJH000 = :p"));
        q.Bind(QStringLiteral("p"), id);
        q.Open();
        printed += q.Eof() ? 0 : 1;
        q.Close();
        ExecSql(QStringLiteral("COMMIT"));
    });
    // Makes the same kinds of write in one statement: the invoice is locked, the cashier's current
    // number raised, the invoice marked printed with that number, the settlement linked and the
    // payment line inserted. The number is text, so it is padded back to its old length after
    // adding one: 0000099 becomes 0000100. The raised number reaches the invoice through the
    // returning clause, so both rows get the same value.
    const double barePrintMs = perRoundMs(rounds, [&] {
        const qint64 id = invoice++;
        bareWrite(bare, QStringLiteral(
            "with q as (select PJH000, BRZJE0 from SF_PJSYQK where PJH000 = :p for update),"
            " b as (update BM_PJLYQK set PJDQH0 = lpad((PJDQH0::numeric + 1)::text, length(PJDQH0), '0')"
            " where PJLYID = 1 returning PJDQH0),"
            " u as (update SF_PJSYQK s set SFDY00 = 'Y', PJXH00 = (select PJDQH0 from b), PJLYID = 1, XJJE00 = s.BRZJE0"
            " from q where s.PJH000 = q.PJH000 returning s.PJH000),"
            " j as (update sf_jzb000 set JFDJH0 = currval('SQ_SF_BRJFB0_DJH000') where JZDH00 = :j returning JZDH00)"
            " insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0,"
            " CZYXM0, JZDH00, PJH000, PLBH00) select nextval('SQ_SF_BRJFB0_DJH000'), 1, 9780, 0, q.BRZJE0,"
            " to_char(now(), 'YYYYMMDD'), to_char(now(), 'HH24:MI:SS'), 1, '现金', '0', 1, '演示收费员', :j, q.PJH000::text, 1"
            " from q"),
            {{QStringLiteral("p"), id}, {QStringLiteral("j"), id - 1000000}});
    });
    reportRatio("unit invoice print (settle, number, payment) vs bare SQL", printMs, barePrintMs);
    reportFigure("unit invoices printed", printed, "invoices");
    return benchExit();
}
