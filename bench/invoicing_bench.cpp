// Figures of the invoicing-system text, the bank-card chain and the city invoice on a throw-away
// cluster with the demo hospital: the invoice text of a 250-line settlement against the bare
// SELECTs of its rows, the bank-card amount over a chain of 20 reversals against one bare indexed
// SELECT, and a kind "1" invoice filled and written to PDF.
//
//   invoicing_bench [--rounds 50]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"
#include "printing/cityinvoice.h"
#include "printing/invoiceforms.h"
#include "printing/invoicingsystem.h"
#include "printing/provincialreceipt.h"
#include "foundation/session.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

// Builds one settlement with 250 fee lines and a chain of 20 more settlements with a card payment
// each, commits them, and times three pieces of work on them. The invoice text and the city
// invoice both use the first settlement and are set against the same three bare SELECTs; the card
// amount starts from the last link of the chain and is set against one SELECT. The bare statements
// go through the raw handle of the data module's own connection, so both sides share a session.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitApplicationDefaults();
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--rounds"));
    const int rounds = at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : 50;
    BenchCluster cluster(QStringLiteral("kv_kpbench"), 54347, true);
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
    LoadedParameters.SF_FPLXBZ0 = "1";
    // Matches the "limit 200" of the bare SELECT below: 250 lines are stored, and the figure is
    // labelled for 200 of them sent.
    LoadedParameters.SF_KP_SFQDZRXDTS = 200;
    const qint64 jz = 9300000000001, pj = 9300000000011;
    // @J and @P stand for the settlement and invoice ids. The amounts agree throughout: 250 fee
    // lines of 1 make 250, as do the invoice's two items, 150 + 100.
    const QString setup[] = {
        QString("insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00) values (@J, @P, 1, '20261217', '09:00:00')"),
        QString("insert into SF_PJSYQK (PJH000, FZPJH0, BRID00, GHH000, BRZJE0, ZFJE00, FPDYRQ) values (@P, @P, 1, '000000000101', 250, 250, '20261217')"),
        QString("insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00) values (@P, 1, '西药费', 150), (@P, 5, '检查费', 100)"),
        QString("insert into SF_BRFY00 (DJH000, BRID00, JZDH00) values (@J, 1, @J)"),
        QString("insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMDJ00, XMSL00, HJJE00, ZFBL00)"
                " select @J, g, 1, concat('药品', g), 1, 1, 1, 1 from generate_series(1, 250) g"),
    };
    // sql is a copy because replace changes the string in place and the array is const.
    for (QString sql : setup)
        ExecSql(sql.replace(QStringLiteral("@J"), QString::number(jz)).replace(QStringLiteral("@P"), QString::number(pj)));
    // 20 reversals back from the last settlement, a card payment on each
    for (int k = 1; k <= 20; ++k) {
        // CXJZDH points to the settlement one step back: k = 20 is settlement jz + 120 and names
        // jz + 119, while k = 1 holds 0 and ends the chain.
        ExecSql(QString("insert into SF_JZB000 (JZDH00, PJH000, BRID00, CXJZDH) values (%1, %2, 1, %3)")
                    .arg(jz + 100 + k)
                    .arg(pj + 100 + k)
                    .arg(k == 1 ? 0 : jz + 100 + k - 1));
        ExecSql(QString("insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, JFBZ00, PJH000)"
                        " values (%1, 1, 1, 1, '20261217', '10:00:00', 8, '0', '%2')")
                    .arg(9300000000500 + k)
                    .arg(pj + 100 + k));
    }
    // From here the rows stay in the cluster; the RollBack at the end only closes what the
    // measurements opened.
    ExecSql("Commit");

    const double bareText = perRoundMs(rounds, [&] {
        bareSelect(dm().DBHis.raw(), "select * from vw_sf_fp0000 where JZDH00 = :j", {{"j", jz}});
        bareSelect(dm().DBHis.raw(), "select XMBH00, XMJE00 from SF_PJSYMX where PJH000 = :p and XMJE00 <> 0", {{"p", pj}});
        bareSelect(dm().DBHis.raw(), "select * from VW_SF_RQDMX3 where JZDH00 = :j limit 200", {{"j", jz}});
    });
    const double text = perRoundMs(rounds, [&] { KpBuildInvoiceText(jz); });
    reportRatio("invoice text, 250 fee lines (200 sent)", text, bareText);

    const double bareChain = perRoundMs(rounds, [&] {
        // pj + 120 is the invoice of settlement jz + 120, where the chain below starts. It is
        // bound as text, as the insert above also wrote this PJH000 as a quoted string.
        bareSelect(dm().DBHis.raw(), "select JFJE00 from SF_BRJFB0 where PJH000 = :p and ZFFS00 = 8",
                   {{"p", QString::number(pj + 120)}});
    });
    const double chain = perRoundMs(rounds, [&] { SettlementBankCardAmount(jz + 120); });
    reportRatio("bank-card chain over 20 reversals", chain, bareChain);

    QTemporaryDir dir;
    const double city = perRoundMs(rounds, [&] {
        InvoiceForm f(InvoiceFormKind::CertPrint);
        FillCityInvoiceForm(f, jz);
        f.render().writePdf(dir.filePath("city.pdf"));
    });
    // The city invoice is filled from jz too, so the bare SELECTs of that settlement serve as its
    // yardstick again.
    reportRatio("city invoice: fill + render + PDF", city, bareText);
    ExecSql("RollBack");
    return benchExit();
}
