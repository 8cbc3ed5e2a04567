/*
 * Brings report documents to the printer or into a preview while the default printer is switched
 * for a single document. Report forms have their labels filled by name and are then rendered;
 * template files are loaded from the template folder and their named texts replaced. The output
 * functions name no printer themselves and work with the current default, so a caller who wants a
 * certain printer runs them inside RunSwitchedDocument. The last functions build template
 * documents in code from texts, cells and lines.
 */
#include "printing/printframe.h"

#include "foundation/paths.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/reportpreview.h"

#include <QFileInfo>
#include <QPointer>

namespace {
// While set, no preview window is shown, but the preview functions still prepare one.
bool g_previewsHidden = false;
// Either empty, which stands for the program's folder, or a path ending in a slash.
QString g_templateFolder;
std::function<void(const ReportDocument&)> g_templateHook;

// Data labels are recognised by the start of their name in any letter case, so "QRLbName" counts
// as one; other items are fixed text that ClearDataLabels leaves alone.
bool isDataLabel(const ReportItem& item) {
    return item.name.startsWith(QLatin1String("qrlb"), Qt::CaseInsensitive) ||
           item.name.startsWith(QLatin1String("qrrt"), Qt::CaseInsensitive);
}
}  // namespace

void PutBackStartupPrinter() {
    CurrentDefaultPrinterName();  // the start-up default is known from the first look at the printers
    SetDefaultPrinter(StartupDefaultPrinter);
}

void RunSwitchedDocument(const QString& printer, const std::function<void()>& body) {
    // Looks at the printers before switching, so the start-up default is recorded while it is
    // still the real one.
    CurrentDefaultPrinterName();
    SetDefaultPrinter(printer);
    try {
        body();
    } catch (...) {
        // The printer is put back on the error path too; otherwise later documents would go to
        // this one's printer. The exception then travels on to the caller.
        PutBackStartupPrinter();
        throw;
    }
    PutBackStartupPrinter();
}

// Only an exact "N" means preview; any other flag, an empty one included, prints directly.
bool PreviewFlagSaysPreview(const QString& flag) { return flag == QLatin1String("N"); }

void ClearDataLabels(ReportForm& form) {
    for (ReportBand& band : form.bands)
        for (ReportItem& item : band.items)
            if (isDataLabel(item)) item.text.clear();
}

void SetDataLabel(ReportForm& form, const QString& name, const QString& text) {
    ReportItem* item = form.item(name);
    // A name the form does not have raises an error, so a value cannot silently be left off the
    // paper.
    if (!item) throw EPrintFrameError(QStringLiteral("报表中没有 %1").arg(name));
    item->text = text;
}

void PrintFormDirect(ReportForm& form) {
    const ReportDocument doc = RenderReport(form);
    // A failed print becomes an exception here, while the template path reports it as
    // TemplateOutput::Nothing.
    if (!PrintReportDocument(doc, QString())) throw EPrintFrameError(QStringLiteral("打印机不能打印"));
}

TFormRpPreview* PreviewFormPages(ReportForm& form, const QString& documentKind, const QString& documentNo,
                                 const QString& serialText, bool* printed) {
    return PreviewDocumentPages(RenderReport(form), documentKind, documentNo, serialText, {}, printed);
}

TFormRpPreview* PreviewDocumentPages(const ReportDocument& doc, const QString& documentKind, const QString& documentNo,
                                     const QString& serialText, const QVariantHash& captured, bool* printed) {
    auto* preview = new TFormRpPreview;  // frees itself when closed
    preview->DocumentKind = documentKind;
    preview->DocumentNo = documentNo;
    preview->SerialText = serialText;
    preview->Captured = captured;
    preview->PrinterName = CurrentDefaultPrinterName();  // the document's printer, also after the put-back
    preview->SetDocument(doc);
    QPointer<TFormRpPreview> guard(preview);
    // With previews hidden, ShowPreview is skipped and printed becomes false. The window was then
    // never closed, so the caller gets a live pointer.
    const bool done = !g_previewsHidden && preview->ShowPreview();
    if (printed) *printed = done;
    return guard.data();  // null once a modal preview has closed and freed itself
}

void SetPreviewsHidden(bool hidden) { g_previewsHidden = hidden; }

QString PrintTemplateFolder() { return g_templateFolder.isEmpty() ? ProgramFolder() : g_templateFolder; }

void SetPrintTemplateFolder(const QString& folder) {
    // The slash is added once, so "D:/forms" and "D:/forms/" end up the same; an empty folder goes
    // back to the program's folder.
    g_templateFolder = folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

bool LoadTemplateDocument(const QString& fileName, const QString& missingText, ReportDocument& doc) {
    // A bare name only: a name with a folder part would leave the template folder.
    const QString path = FindFileNoCase(PrintTemplateFolder(), QFileInfo(fileName).fileName());
    // A missing file and one that cannot be loaded end in the same message and the same false.
    if (QFileInfo(path).isFile() && doc.load(path)) return true;
    ShowInfoBox(missingText);
    return false;
}

// Replaces texts by name in the page operations only; those inside data bands stay as they are.
// Operations sharing a name all receive the text, one without an entry keeps the template's text,
// and an entry without an operation is ignored. The document is a copy, so the caller's own is not
// changed.
TemplateOutput OutputTemplateDocument(ReportDocument doc, const QString& previewFlag, const QMap<QString, QString>& memos) {
    for (ReportPage& page : doc.pages)
        for (ReportOp& op : page.ops)
            if (const auto it = memos.constFind(op.name); it != memos.constEnd()) op.text = *it;
    // The hook sees the filled document before it is printed or previewed.
    if (g_templateHook) g_templateHook(doc);
    if (!PreviewFlagSaysPreview(previewFlag)) return PrintReportDocument(doc, QString()) ? TemplateOutput::Printed : TemplateOutput::Nothing;
    auto* preview = new TFormRpPreview;  // modal (kind "9"): gone when ShowPreview returns
    preview->DocumentKind = QStringLiteral("9");
    preview->PrinterName = CurrentDefaultPrinterName();
    preview->SetDocument(doc);
    if (g_previewsHidden) {
        // A window that was never shown does not free itself, so it is deleted by hand.
        delete preview;
        return TemplateOutput::Previewed;
    }
    // Closing the preview without printing still counts as Previewed, which RunTemplateDocument
    // answers with true.
    return preview->ShowPreview() ? TemplateOutput::Printed : TemplateOutput::Previewed;
}

bool RunTemplateDocument(const QString& fileName, const QString& missingText, const QString& printer,
                         const QString& previewFlag, const QMap<QString, QString>& memos) {
    // Stays false when the template cannot be loaded; the printer is put back in that case as
    // well.
    bool done = false;
    RunSwitchedDocument(printer, [&] {
        ReportDocument doc;
        if (LoadTemplateDocument(fileName, missingText, doc))
            done = OutputTemplateDocument(std::move(doc), previewFlag, memos) != TemplateOutput::Nothing;
    });
    return done;
}

void SetTemplateOutputHook(std::function<void(const ReportDocument&)> hook) { g_templateHook = std::move(hook); }

ReportOp TemplateTextOp(const QString& name, QRectF mm, const QString& text, double pointSize, bool bold) {
    ReportOp op;
    op.kind = ReportOp::Text;
    op.name = name;
    op.rect = mm;
    op.text = text;
    op.font.family = QStringLiteral("宋体");
    op.font.pointSize = pointSize;
    op.font.bold = bold;
    op.align = Qt::AlignLeft | Qt::AlignVCenter;
    return op;
}

ReportOp TemplateCellOp(const QString& name, QRectF mm, const QString& text, double pointSize, int align, bool bold) {
    ReportOp op = TemplateTextOp(name, mm, text, pointSize, bold);
    op.align = align;
    // Clipping keeps a long text inside its cell instead of running into the next column.
    op.flags |= ReportOp::Clip;
    return op;
}

ReportOp TemplateLineOp(double x1, double y1, double x2, double y2, double penMm) {
    ReportOp op;
    op.kind = ReportOp::Line;
    // The rectangle only carries the two end points; a horizontal line has height 0.
    op.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    op.penMm = penMm;
    return op;
}

// Lays out a landscape A4 list: title, caller's heading, column heads between two lines, a data
// band for the rows, then the closing texts and page number. Heads and cells are placed by two
// loops that start at the same left edge and add the same widths, so they line up; widths of 20
// and 30 put the third column at left + 50. The widths are not checked against the right edge.
ReportDocument TemplateListDocument(const QString& docTitle, const QString& titleName, const QString& titleText,
                                    const QList<ReportOp>& heading, const QList<TemplateListColumn>& columns,
                                    const QList<ReportOp>& closing, const QString& dataset) {
    constexpr double left = kTemplateListLeft, right = kTemplateListRight;
    const auto line = [](double x1, double y, double x2) { return TemplateLineOp(x1, y, x2, y); };
    ReportDocument doc;
    doc.title = docTitle;
    ReportPage page;
    page.widthMm = 297, page.heightMm = 210;
    ReportOp title = TemplateTextOp(titleName, QRectF(left, 8, right - left, 8), titleText, 15, true);
    title.align = int(Qt::AlignCenter);
    page.ops << title << heading << line(left, 24, right);
    double x = left;
    for (const TemplateListColumn& c : columns) {
        page.ops << TemplateCellOp(c.headName, QRectF(x, 24.5, c.width, 5), c.head, 8, int(Qt::AlignHCenter | Qt::AlignVCenter));
        x += c.width;
    }
    page.ops << line(left, 30, right) << line(left, 186, right) << closing;
    ReportOp no = TemplateTextOp(QStringLiteral("MemoPage"), QRectF(right - 60, 194, 60, 5), QStringLiteral("第 %PAGE% 页 共 %PAGES% 页"), 9);
    no.align = int(Qt::AlignRight | Qt::AlignVCenter);
    // Marks the text as holding the page number and page count placeholders.
    no.flags |= ReportOp::PageVars;
    page.ops << no;
    doc.pages << page;
    // Rows run from 31 to 185 mm, between the lines at 30 and 186; these 154 mm hold 28 rows of
    // 5.5 mm.
    doc.bandsTopMm = 31;
    doc.bandsBottomMm = 185;
    ReportDataBand band;
    band.name = QStringLiteral("MasterData1");
    band.dataset = dataset;
    band.heightMm = 5.5;
    x = left;
    for (const TemplateListColumn& c : columns) {
        // Positions are relative to the band, hence y 0. The cell is half a millimetre narrower
        // than its column, which keeps neighbouring texts apart.
        band.ops << TemplateCellOp(c.name, QRectF(x, 0, c.width - 0.5, 5), c.text, 8, int(c.align | Qt::AlignVCenter));
        x += c.width;
    }
    doc.bands << band;
    return doc;
}
