// Prescription fee list and settlement statement figures on a throw-away cluster with the demo
// hospital: a 60-line settlement's list from the procedure call to its PDF pages, against the bare
// SELECT of its lines plus the bare rendering of the same rows; the settlement statement from its
// reads and serial to the printed PDF, against its bare SELECTs; and the round trips of each.
//
//   list_bench [--rounds 30]
#include "benchtiming.h"
#include "benchcluster.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/lists/prescriptionlist.h"
#include "printing/lists/settlementstatement.h"
#include "printing/printframe.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

// Builds one settlement in a fresh cluster, commits it, and then measures two printouts against
// it, first the prescription fee list and then the settlement statement. Each printout gets a
// lambda for the program's own call and one for plain SELECTs, and both go through the same timing
// helpers. Uncommitted work is rolled back between the stages, so each starts from the committed
// rows. Round trips are counted in separate runs after the timings, and the summary rows come
// last.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitApplicationDefaults();
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 30);
    BenchCluster cluster(QStringLiteral("kv_listbench"), 54363, true);
    if (!cluster.ok()) return 1;
    TfrmDB db;
    try {
        db.ConnectMain(cluster.params());
    } catch (const EDatabaseError& e) {
        std::printf("database: %s\n", qPrintable(e.message()));
        return 1;
    }
    // Message boxes answer themselves from here on, so a box raised while printing does not stop
    // an unattended run.
    DialogHook::activate();
    TLoadedParameters& p = LoadedParameters;
    p.SF_SFYDDYJ = "Y";
    p.MZFP00 = "";
    p.MZJSD0 = "Y";
    p.XT_JEQZ00 = "0.00";
    p.SF_BRCFQDSFXSTXM = "Y";
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = "演示收费员";
    LoginSession.HospitalName = "示范市第一人民医院";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("bench.pdf");
    // One printer name serves as the start-up default and as both ini printers, so whichever of
    // them a printout picks, its pages go to bench.pdf. The file lies in the temporary folder and
    // goes with it when main returns.
    AddPdfPrinter("bench-list", pdf);
    StartupDefaultPrinter = "bench-list";
    LoginIniSettings.OtherPrinter = LoginIniSettings.InvoicePrinter = "bench-list";
    SetPrintTemplateFolder(QStringLiteral(KAVREL_SOURCE_DIR "/templates"));

    // 孙一's settlement 9300000000001 of 60 lines: three prescriptions of 15 drugs, 15 other items
    const qint64 settlement = 9300000000001;
    const QString s = QString::number(settlement);
    // The total starts at 0 and is filled in by an update further down, once the fee lines it sums
    // exist.
    ExecSql("insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, CZY000, HJJE00) values (" + s +
            ", 7300000000001, 9841, '20261217', 1, 0)");
    ExecSql("insert into SF_PJSYQK (PJH000, FZPJH0, BRID00, GHH000, BRZJE0, ZFJE00, CZY000) values "
            "(7300000000001, 7300000000001, 9841, '000000009841', 0, 0, 1)");
    ExecSql("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZH000, JFLBID) values (8300000000001, 9841, " + s +
            ", '000000009841', 0)");
    ExecSql("insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, CFLX00) values "
            "(9300001, 8300000000001, 9841, '000000009841', 7101, '西药'), (9300002, 8300000000001, 9841, '000000009841', 7102, '中草药'),"
            "(9300003, 8300000000001, 9841, '000000009841', 7103, '西药')");
    ExecSql("insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMDW00, XMDJ00, XMSL00, HJJE00, FPXMID, YDJLX0, YDJH00) "
            "select 8300000000001, n, 60000 + n, concat('药品或项目', n), '盒', 1.25 * n, 2, 2.5 * n, 11, "
            "case when n <= 45 then '0' end, case when n <= 45 then 9300001 + (n - 1) / 15 end from generate_series(1, 60) n");
    ExecSql("insert into SF_JZMX00 (JZDH00, XH0000, XMBH00, XMMC00, XMJE00, ZFBL00) select " + s +
            ", n, n, concat('费用', n), 2.5 * n * 5, 1 from generate_series(1, 12) n");
    // Twelve rows of 12.5n each, so the update of BRZJE0 below sums them to 12.5 x 78 = 975.
    ExecSql("insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00) select 7300000000001, n, concat('费用', n), 2.5 * n * 5 "
            "from generate_series(1, 12) n");
    ExecSql("update SF_JZB000 set HJJE00 = (select sum(HJJE00) from SF_FYMX00 where DJH000 = 8300000000001) where JZDH00 = " + s);
    ExecSql("update SF_PJSYQK set BRZJE0 = (select sum(XMJE00) from SF_PJSYMX where PJH000 = 7300000000001) where PJH000 = 7300000000001");
    // The rows must be committed before anything is measured: the RollBack calls after each stage
    // would otherwise remove the settlement as well.
    ExecSql("Commit");

    // the list
    const auto list = [&] { PrintPrescriptionFeeList(s, "000000009841"); };
    // The left join keeps the 15 lines that have no prescription; an inner join would return 45
    // rows instead of 60. PostgreSQL sorts nulls last in ascending order, so those lines follow
    // the prescriptions.
    const QString lines = "select m.XMMC00, m.XMSL00, m.XMDW00, m.XMDJ00, m.HJJE00, c.CFLSH0, c.YFBMBH from SF_BRFY00 f "
                          "join SF_FYMX00 m on m.DJH000 = f.DJH000 left join YF_MZCF00 c on c.CFLSH0 = m.YDJH00 "
                          "where f.JZDH00 = :j order by c.YFBMBH, c.CFLSH0, m.XH0000";
    TPrescriptionFeeListData data;
    // Loaded once, outside the timings, so the bare side can draw the same rows without paying for
    // the program's way of reading them.
    LoadPrescriptionFeeList(s, "000000009841", false, data);
    // The SELECT is run for its cost only; the pages are drawn from the data loaded above. A new
    // form is built in each round.
    const auto bareList = [&] {
        bareSelect(db.DBHis.raw(), lines, {{QStringLiteral("j"), settlement}});
        TfrmMZSF_CFQD00_Preview form(false);
        form.Fill(data);
        RenderReport(form.QuickRep1).writePdf(pdf);
    };
    // Keeps the row count of the latest run for the comparison of work below, so bareLines has to
    // run before that check.
    int bareLineRows = 0;
    const auto bareLines = [&] { bareLineRows = bareSelect(db.DBHis.raw(), lines, {{QStringLiteral("j"), settlement}}); };
    const double ours = perRoundMs(rounds, list);
    const double bare = perRoundMs(rounds, bareList);
    // Reads into a new, empty structure each round and renders nothing, which separates the
    // database part of the list from its drawing.
    const double load = perRoundMs(rounds, [&] {
        TPrescriptionFeeListData d;
        LoadPrescriptionFeeList(s, "000000009841", false, d);
    });
    const double select = perRoundMs(rounds, bareLines);
    std::printf("list of %d rows, %d pages\n", data.rows.RecordCount(), [&] {
        TfrmMZSF_CFQD00_Preview form(false);
        form.Fill(data);
        return RenderReport(form.QuickRep1).pageCount();
    }());
    reportRatio("list: call to PDF pages (60 lines)", ours, bare);
    reportRatio("list: procedure, read, delete, visit row", load, select);
    // The list's item rows (those with an amount; the window headings, the patient line and the
    // prescription lines have none) against the settlement's fee lines the bare side reads.
    int itemRows = 0;
    {
        // Counts by amount because the list mixes headings with items. The bare side it is
        // compared with returns 60 rows, one for each fee line.
        ReportRows rows = data.rows;
        for (rows.First(); !rows.Eof(); rows.Next()) itemRows += rows.Value(QStringLiteral("JE0000")).isNull() ? 0 : 1;
    }
    sameWork("list: item rows", itemRows, bareLineRows);
    ExecSql("RollBack");

    // the statement
    const auto statement = [&] { PrintSettlementStatement(0, settlement); };
    // Only the two reads, the header by settlement and the non-zero items by receipt, with no
    // rendering. The statement's ratio therefore includes template and PDF work on one side only,
    // unlike the first list ratio, where both sides draw pages.
    const auto bareStatement = [&] {
        bareSelect(db.DBHis.raw(), "select * from VW_SF_JSDDY where JZDH00 = :j", {{QStringLiteral("j"), settlement}});
        bareSelect(db.DBHis.raw(), "select XMMC00, XMJE00 from SF_PJSYMX where PJH000 = :p and XMJE00 <> 0 order by XMBH00",
                   {{QStringLiteral("p"), 7300000000001LL}});
    };
    reportRatio("statement: reads, serial, template to PDF", perRoundMs(rounds, statement), perRoundMs(rounds, bareStatement));
    ExecSql("RollBack");

    const int listTrips = roundTripsOf(list), statementTrips = roundTripsOf(statement);
    ExecSql("RollBack");
    // The list is compared with bareLines, the SELECT alone, and not with bareList, which also
    // renders.
    const int bareListTrips = bareRoundTripsOf(bareLines), bareStatementTrips = bareRoundTripsOf(bareStatement);
    std::printf("round trips: list %d (bare %d), statement %d (bare %d)\n", listTrips, bareListTrips, statementTrips,
                bareStatementTrips);
    tableRow(QStringLiteral("list: round trips"), listTrips, bareListTrips, "round trips");
    tableRow(QStringLiteral("statement: round trips"), statementTrips, bareStatementTrips, "round trips");
    return benchExit();
}
