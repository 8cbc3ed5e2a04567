// Registration slip figures: the default-layout slip to a PDF printer and the port slip to a file,
// each against the bare drawing or writing of the same texts; the type "3" fee recomputation against
// its bare SELECT, on a throw-away cluster of its own with the demo hospital (benchcluster.h).
//
//   slip_bench [--rounds 200]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/paths.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/printerhelpers.h"
#include "platform/porttext/porttext.h"
#include "printing/printframe.h"
#include "printing/regslip.h"
#include "printing/slipforms.h"
#include "printing/slipport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

TRegistrationSlipFields benchSlip() {
    TRegistrationSlipFields f;
    f.SlipSerial = "12345678";
    f.RecordNo = "MZ0000000001";
    f.RegistrationNo = "000000000002";
    f.PatientName = "张三";
    f.RegistrationClass = "普通号";
    f.ClinicName = "内科门诊";
    f.DoctorName = "李医生";
    f.VisitDate = "2026-12-17";
    f.QueueTime = "08:00至08:30";
    f.OperatorText = "DEMO";
    f.FeeText = "7.00元";
    f.AmountText = "7.00元";
    f.FeeList = "挂号费:1.00元;诊查费:5.00元;病历工本费:1.00元;";
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    // Keeps a platform the caller has chosen and falls back to offscreen. It has to be set before
    // the QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int rounds = 200;
    // Index 0 is the program itself, hence i > 0. A flag with no value after it leaves the 200
    // rounds in place.
    if (const qsizetype i = args.indexOf("--rounds"); i > 0 && i + 1 < args.size()) rounds = args[i + 1].toInt();
    QTemporaryDir dir;
    const TRegistrationSlipFields slip = benchSlip();

    // 1. Default layout, data-only form, printed to a PDF printer.
    AddPdfPrinter("bench-pdf", dir.filePath("slip.pdf"));
    LoadedParameters.SF_SFYDDYJ = "Y";
    // PrintFormDirect is given no printer name, so the PDF printer is made the default before the
    // first round.
    SetDefaultPrinter("bench-pdf");
    // Each round makes, fills and prints a new form, so building the form is part of the slip's
    // figure.
    const double slipMs = perRoundMs(rounds, [&] {
        auto form = MakeSlipForm(SlipLayout::Default, false);
        FillSlipForm(*form, SlipLayout::Default, false, slip, {});
        PrintFormDirect(*form);
    });
    // Bare: the same texts at the same places drawn straight onto a PDF printer.
    auto form = MakeSlipForm(SlipLayout::Default, false);
    // This form is filled once, outside the timing; the bare side only draws its texts.
    FillSlipForm(*form, SlipLayout::Default, false, slip, {});
    QList<QPair<QRectF, QString>> texts;
    // Takes the texts of the first band with their places in millimetres; items with an empty text
    // would draw nothing.
    for (const ReportItem& it : form->bands.first().items)
        if (!it.text.isEmpty()) texts << qMakePair(it.rect, it.text);
    const double bareSlipMs = perRoundMs(rounds, [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("bare.pdf"));
        printer.setPageSize(QPageSize(QSizeF(224.1, 85.73), QPageSize::Millimeter));
        // Declared after the printer, so it is destroyed first and finishes the document while its
        // device still exists.
        QPainter p(&printer);
        // Dots per millimetre, as an inch is 25.4 mm. At 1200 dots per inch this is about 47.24,
        // so the 60 mm text width below becomes about 2835 dots.
        const double dpmm = printer.resolution() / 25.4;
        p.setFont(ReportQFont(ReportFontSpec{}, printer.resolution()));
        for (const auto& [rect, text] : texts)
            p.drawText(QRectF(rect.left() * dpmm, rect.top() * dpmm, 60 * dpmm, 30 * dpmm), Qt::TextWordWrap, text);
    });
    reportRatio("default-layout slip to a PDF printer", slipMs, bareSlipMs);

    // 2. The port slip to a file.
    PortTarget t;
    t.kind = PortTarget::File;
    t.name = dir.filePath("lpt1.txt");
    // Sends what is printed to LPT1 into the file, so no real port is needed.
    SetPortTarget("LPT1", t);
    // Both port measurements run ten times the rounds, 2000 by default.
    const double portMs = perRoundMs(rounds * 10, [&] { PrintRegistrationSlipToPort(slip); });
    // The bytes are put together and encoded in GBK before the timing, with a line break ahead of
    // the first line, so the bare side pays only for opening, writing and closing the file.
    QByteArray bytes = "\r\n";
    for (const QString& line : RegistrationSlipTextLines(slip)) bytes += gbk::encode(line) + "\r\n";
    const double barePortMs = perRoundMs(rounds * 10, [&] {
        QFile f(dir.filePath("bare.txt"));
        // Truncate makes each round write the file anew, and Unbuffered passes the write on
        // without QFile's own buffer.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        f.write(bytes);
        f.close();
    });
    reportRatio("port slip to a file", portMs, barePortMs);

    // 3. The type "3" recomputation on the database against its bare SELECT.
    SetProgramFolder(QCoreApplication::applicationDirPath());
    BenchCluster cluster(QStringLiteral("kv_slipbench"), 54371, true);
    if (!cluster.ok()) return 1;
    TfrmDB db;
    try {
        db.ConnectMain(cluster.params());
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
        return 1;
    }
    const double recomputeMs = perRoundMs(rounds, [&] {
        // The recomputation gets a fresh copy each round, so slip keeps its values for the bare
        // side.
        TRegistrationSlipFields f = slip;
        RecomputeSlipFeesType3(f);
    });
    QSqlDatabase raw = db.DBHis.raw();
    QSqlQuery q(raw);
    // Has to be set before the query is executed; the result is then read forwards only and needs
    // no cache for moving back.
    q.setForwardOnly(true);
    // Prepared once, so a round costs only the bind, the execution and the fetch. The left joins
    // keep a fee line whose item or invoice item has no dictionary row.
    q.prepare("select y.XMMC00, m.HJJE00, p.XMMC00, m.ZFBL00 from SF_BRXXB0 b "
                  "join SF_BRFY00 d on d.MZID00 = b.GHID00 join SF_FYMX00 m on m.DJH000 = d.DJH000 "
                  "left join BM_YYSFXM y on y.SFXMID = m.XMBH00 left join BM_FPXM00 p on p.FPXMID = y.MZFPID "
                  "where b.GHH000 = ?");
    const double bareSelectMs = perRoundMs(rounds, [&] {
        // The value has to be added again for every execution.
        q.addBindValue(slip.RegistrationNo);
        q.exec();
        // The empty loop fetches every row, so the transfer is timed as well.
        while (q.next()) {
        }
    });
    reportRatio("type \"3\" recomputation", recomputeMs, bareSelectMs);
    ExecSql("RollBack");
    return benchExit();
}
