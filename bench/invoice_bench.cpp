// Invoice figures on a throw-away cluster with the demo hospital's invoices: one invoice
// filled and rendered to PDF on the new data-only form, the old full layout and the template,
// against the bare indexed SELECTs of its rows; and a five-invoice settlement printed end to end.
//
//   invoice_bench [--rounds 50]
#include "benchtiming.h"
#include "benchcluster.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/invoicedispatch.h"
#include "printing/invoiceforms.h"
#include "printing/invoicelayouts.h"
#include "printing/invoicetemplate.h"
#include "printing/printframe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

// Starts the cluster, connects the data module and sets the global print parameters, then takes
// each figure in turn with perRoundMs. The mean time of the bare reads comes first, because the
// later ratios are measured against it. SF_FPGS00 is "0" for the form and settlement figures and
// "FR3" for the template alone, so the order of the blocks matters. The rows of the five-invoice
// settlement go in just before they are printed, and a RollBack follows them. A cluster or
// connection that fails ends the run with 1; otherwise benchExit gives the exit code.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitApplicationDefaults();
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--rounds"));
    // The option counts only when a word follows it: "--rounds 20" gives 20, while a trailing
    // "--rounds" falls back to 50.
    const int rounds = at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : 50;
    BenchCluster cluster(QStringLiteral("kv_invbench"), 54341, true);
    if (!cluster.ok()) return 1;
    DbParams params = DbParams::fromServerName(cluster.serverName());
    params.user = QStringLiteral("postgres");
    TfrmDB db;
    try {
        db.ConnectMain(params);
    } catch (const EDatabaseError& e) {
        std::printf("database: %s\n", qPrintable(e.message()));
        return 1;
    }
    DialogHook::activate();
    // p is a reference, so these assignments and the later switches of SF_FPGS00 change the
    // program-wide parameters, not a local copy.
    TLoadedParameters& p = LoadedParameters;
    p.SF_FPGS00 = "0";
    p.XT_JEQZ00 = p.XT_YBJEQZ = "0.00";
    p.SF_MZFPSFDYYJJYE = "Y";
    p.SF_DYQBFP = "N";
    p.NEWFPGS = "Y";
    p.MZFP00 = "";
    p.SF_PJDKDY = "N";
    p.SF_SFYDDYJ = "Y";
    QTemporaryDir dir;
    const qint64 invoice = 7000000000006;  // five items
    // Each round writes over this same file, and it goes away with dir, so dir has to outlive
    // every print below.
    const QString pdf = dir.filePath("bench.pdf");

    // the bare reads of the same invoice: its row and its items
    auto bareReads = [&] {
        DbQuery& q = dm().qryGeneral;
        q.SetSql("select * from vw_sf_fp0000 where PJH000 = :p");
        q.Bind("p", invoice);
        q.Open();
        // Both statements share the data module's one general query, so the first is closed before
        // its SQL is replaced.
        q.Close();
        q.SetSql("select XMMC00, XMJE00 from SF_PJSYMX where PJH000 = :p and XMJE00 <> 0 order by XMBH00");
        q.Bind("p", invoice);
        q.Open();
        q.Close();
    };
    const double bare = perRoundMs(rounds, bareReads);
    const double dataOnly = perRoundMs(rounds, [&] {
        InvoiceForm f(InvoiceFormKind::PrintNew);
        FillInvoiceForm(f, "1000006", "0", invoice);
        f.render().writePdf(pdf);
    });
    const double oldPreview = perRoundMs(rounds, [&] {
        InvoiceForm f(InvoiceFormKind::PreviewOld);
        FillInvoiceForm(f, "1000006", "0", invoice);
        f.render().writePdf(pdf);
    });
    // The same fill as the data-only figure without render and writePdf, so the difference between
    // the two is the drawing: 10 ms against 3 ms would leave 7 ms for it.
    const double fillOnly = perRoundMs(rounds, [&] {
        InvoiceForm f(InvoiceFormKind::PrintNew);
        FillInvoiceForm(f, "1000006", "0", invoice);
    });
    reportRatio("new data-only: fill + render + PDF", dataOnly, bare);
    reportRatio("old full layout: fill + render + PDF", oldPreview, bare);
    reportRatio("fill alone (database reads)", fillOnly, bare);

    SetPrintTemplateFolder(QStringLiteral(KAVREL_SOURCE_DIR "/templates"));
    AddPdfPrinter("bench-invoice", pdf);
    SetDefaultPrinter("bench-invoice");
    // Set for the template figure only; it goes back to "0" before the settlement is printed.
    p.SF_FPGS00 = "FR3";
    {
        const double tpl = perRoundMs(rounds, [&] { PrintInvoiceNewLayout("1000006", "0", invoice); });
        reportRatio("template: fill + load + print to PDF", tpl, bare);
    }
    p.SF_FPGS00 = "0";

    // a settlement of five invoices, printed at once through the dispatch
    const qint64 settlement = 9100000000001;
    // PJH000 here is the id the loop below gives its first invoice, 7100000000100 + 1, and all
    // five carry it as FZPJH0, which ties them to this settlement.
    ExecSql(QString("insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, CZY000) values (%1, 7100000000101, 3, '20261217', 1)")
                .arg(settlement));
    for (int k = 1; k <= 5; ++k) {
        const qint64 id = 7100000000100 + k;
        ExecSql(QString("insert into SF_PJSYQK (PJH000, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, CZY000) values "
                        "(%1, 7100000000101, '%2', 3, '000000000106', 20, 20, 1)")
                    .arg(id)
                    .arg(k));
        // The two items add up to the invoice's own amounts: 12 + 8 = 20.
        ExecSql(QString("insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00) values (%1, 1, '西药费', 12), (%1, 4, '检查费', 8)").arg(id));
    }
    LoginIniSettings.InvoicePrinter = "bench-invoice";
    StartupDefaultPrinter = "bench-invoice";
    // Each round prints five invoices, so a fifth of the rounds prints about as many as the
    // single-invoice figures: 50 rounds become 10. The max keeps one round when fewer than five
    // are asked for.
    const double settle = perRoundMs(std::max(1, rounds / 5), [&] { PrintInvoiceAfterCharge("1", "0", settlement); });
    reportRatio("five-invoice settlement, end to end", settle, bare * 5);
    ExecSql("RollBack");
    // the exchanges with the server of one invoice on the new data-only form, and of the bare reads
    const int trips = roundTripsOf([&] {
        // Only the fill is counted here, as nothing is rendered; it pairs with bareReads, the same
        // lambda that was timed above.
        InvoiceForm f(InvoiceFormKind::PrintNew);
        FillInvoiceForm(f, "1000006", "0", invoice);
    });
    const int bareTrips = roundTripsOf(bareReads);
    ExecSql("RollBack");
    std::printf("round trips per invoice (new data-only, uninsured): %d; bare: %d\n", trips, bareTrips);
    tableRow(QStringLiteral("invoice fill: round trips"), trips, bareTrips, "round trips");
    return benchExit();
}
