#pragma once
// The frame every slip, receipt and list goes through: the document's printer switched in and the
// start-up default put back on every path, the operator's preview flag, a form on the report layer
// created, cleared, filled, printed or previewed and freed, and report templates found in one
// folder. The frame reads only; it never commits or rolls back.
#include "printing/reportform.h"

#include <QMap>
#include <QString>
#include <QVariantHash>
#include <functional>
#include <stdexcept>

class TFormRpPreview;

class EPrintFrameError : public std::runtime_error {
public:
    explicit EPrintFrameError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Switches to `printer` (SetDefaultPrinter), runs the body and puts StartupDefaultPrinter back,
// also when the body throws (the exception goes on).
void RunSwitchedDocument(const QString& printer, const std::function<void()>& body);
// Puts the start-up default printer back (SetDefaultPrinter with StartupDefaultPrinter).
void PutBackStartupPrinter();
// "N" previews first; any other value, the empty one included, prints directly.
bool PreviewFlagSaysPreview(const QString& flag);

// Data labels of the forms are named "qrlb..." (rich-text boxes "qrrt...") and carry a placeholder
// caption at declaration; clearing them makes a field without data print nothing.
void ClearDataLabels(ReportForm& form);
// Sets a data label's text; throws when the form has no item of that name (a form and its filling
// must agree).
void SetDataLabel(ReportForm& form, const QString& name, const QString& text);

// Prints the form on the current default printer; throws EPrintFrameError when the printer could
// not print (its message has been shown).
void PrintFormDirect(ReportForm& form);
// Shows the form's pages in the shared preview; the pages are made at once, so the form may be
// freed when this returns. The window frees itself when closed: a modal one (kinds "9" and "20")
// has closed when this returns, which then answers null and sets `printed` when it printed.
TFormRpPreview* PreviewFormPages(ReportForm& form, const QString& documentKind, const QString& documentNo,
                                 const QString& serialText, bool* printed = nullptr);
// The same for pages made already (a document of several forms), with what its 套打 needs.
TFormRpPreview* PreviewDocumentPages(const ReportDocument& doc, const QString& documentKind, const QString& documentNo,
                                     const QString& serialText, const QVariantHash& captured = {}, bool* printed = nullptr);
// Tests: previews are created but not shown when set.
void SetPreviewsHidden(bool hidden);

// Report templates: prepared pages saved in the report layer's file format, found by bare file name
// in one folder (default: the program folder); named texts are replaced by the document's values.
QString PrintTemplateFolder();
void SetPrintTemplateFolder(const QString& folder);
// Runs a template document on `printer`: a missing file shows `missingText` and prints nothing (the
// printer is put back); otherwise the texts named in `memos` get their values and the pages are
// previewed (preview flag "N") or printed. False when nothing was shown or printed.
bool RunTemplateDocument(const QString& fileName, const QString& missingText, const QString& printer,
                         const QString& previewFlag, const QMap<QString, QString>& memos);
// The two halves of a template document, for a document that must know it has its template before
// it takes a number and whether it went to paper: the load (a missing or unreadable file shows
// `missingText`, false), and the filling and output, which answers how the pages went out (printed
// also when printed from the preview).
bool LoadTemplateDocument(const QString& fileName, const QString& missingText, ReportDocument& doc);
enum class TemplateOutput { Nothing, Previewed, Printed };
TemplateOutput OutputTemplateDocument(ReportDocument doc, const QString& previewFlag, const QMap<QString, QString>& memos);
// Tests: sees every template document as it goes out, after its texts are filled; an exception
// thrown there goes on to the caller.
void SetTemplateOutputHook(std::function<void(const ReportDocument&)> hook);
// A named 宋体 text of a default template page (the names are what RunTemplateDocument fills).
ReportOp TemplateTextOp(const QString& name, QRectF mm, const QString& text, double pointSize = 11, bool bold = false);
// The same aligned and clipped to its box (a cell of a ruled table), and a ruled line.
ReportOp TemplateCellOp(const QString& name, QRectF mm, const QString& text, double pointSize, int align, bool bold = false);
ReportOp TemplateLineOp(double x1, double y1, double x2, double y2, double penMm = 0.2);

// A default template's ruled list across a landscape A4 page, from kTemplateListLeft to
// kTemplateListRight mm: the title centred at the top, `heading` under it, the column heads between
// lines at 24 and 30 mm, a line at 186 mm, `closing` under it and "第 %PAGE% 页 共 %PAGES% 页" on the
// right at 194 mm; the columns' cells in the band "MasterData1" of 5.5 mm rows over `dataset`, from
// 31 to 185 mm.
inline constexpr double kTemplateListLeft = 10, kTemplateListRight = 287;
struct TemplateListColumn {
    QString headName, head;  // the head's name and text
    QString name, text;      // the cell's
    double width;
    Qt::Alignment align;     // the cell's, centred vertically
};
ReportDocument TemplateListDocument(const QString& docTitle, const QString& titleName, const QString& titleText,
                                    const QList<ReportOp>& heading, const QList<TemplateListColumn>& columns,
                                    const QList<ReportOp>& closing, const QString& dataset);
