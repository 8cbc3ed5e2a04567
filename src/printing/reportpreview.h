#pragma once
// The shared report preview "打印预览" (TFormRpPreview) and the pieces every preview uses: the page
// view, the printer set-up dialog and printing prepared pages on a named printer.
#include "printing/reportform.h"
#include "printing/reportlayer.h"

#include <QDialog>
#include <QScrollArea>
#include <QVariantHash>
#include <functional>

class QCheckBox;
class QLabel;
class QStatusBar;
class QToolButton;

// The pages of a document at a zoom, one page at a time.
class ReportPageView : public QScrollArea {
    Q_OBJECT
public:
    enum ZoomMode { Percent, PageWidth, PageHeight, WholePage };
    explicit ReportPageView(QWidget* parent = nullptr);

    void setDocument(const ReportDocument* doc);  // not owned
    const ReportDocument* document() const { return doc_; }
    int currentPage() const { return page_; }     // 1-based; 0 without pages
    void setCurrentPage(int page);                // clamped to 1 .. page count
    int zoom() const { return zoom_; }
    void setZoom(int percent);
    void setZoomMode(ZoomMode mode);
    void pagesChanged();                          // more pages are available: repaint as needed

signals:
    void pageChanged(int page);
    void zoomChanged(int percent);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void applyZoom();
    const ReportDocument* doc_ = nullptr;
    QWidget* canvas_;
    int page_ = 0;
    int zoom_ = 100;
    ZoomMode mode_ = Percent;
};

// Printer names the set-up dialog offers: the program's printer list.
// Shows "打印设置" with the printers; true and the chosen name when confirmed.
bool ShowPrinterSetup(QWidget* parent, QString& printerName);

// Prints pages from..to (1-based, 0 = last) on the named printer (blank: the program's current
// default printer). A missing printer or one that cannot start shows why and prints nothing.
bool PrintReportDocument(const ReportDocument& doc, const QString& printerName, int fromPage = 1, int toPage = 0,
                         const std::function<void(int page, int percent)>& progress = {});

// What the preview hands a document kind's own print routine when 套打 is checked.
struct DirectPrintRequest {
    QString documentKind;
    QString documentNo;
    QString serialText;
    QString settleKind;
    QVariantHash captured;  // what the document's preview took note of when it opened
};
// A routine that prints a document kind again onto pre-printed stock; true when it printed (the
// preview closes), false when it printed nothing (the preview stays open). Errors it throws are
// the routine's own: it has shown its message.
using DirectPrintRoutine = std::function<bool(const DirectPrintRequest&)>;
// Each subsystem registers the routines of its kinds ("0" slip, "1" invoice, "3" hand-in sheet,
// "4" / "5" prepayment receipts), so the preview needs none of them at build time.
void RegisterDirectPrint(const QString& documentKind, DirectPrintRoutine routine);
// The report printed again instead of the previewed pages when 套打 is not checked (kind "20").
void RegisterReportReprint(const QString& documentKind, std::function<void()> routine);
void ClearPrintRoutines();  // tests

class TFormRpPreview;
// The usual opening of the shared preview for a report declared on the layer: the window shows the
// report's pages for the document kind, with the number, serial and settle kind its 套打 routine
// needs. Modal for kinds "9" and "20".
TFormRpPreview* PreviewReport(ReportForm& report, const QString& documentKind, const QString& documentNo = {},
                              const QString& serialText = {}, const QString& settleKind = {});

// Hospitals whose hand-in sheets print on pre-printed stock from the preview.
extern QStringList SiteOverlayPrintsHandInSheet;

class TFormRpPreview : public QDialog {
    Q_OBJECT
public:
    explicit TFormRpPreview(QWidget* parent = nullptr);
    ~TFormRpPreview() override;

    QString DocumentKind;
    QString DocumentNo;
    QString SerialText;
    QString SettleKind;
    // Values the document's print routine needs as they were when this preview opened, so a second
    // preview beside it cannot change where this one re-prints.
    QVariantHash Captured;
    int PageCount = 0;
    bool Printed = false;  // the print button printed (the pages or the 套打 routine)

    // The report whose pages are shown (not owned). Its pages are made while the window shows:
    // the first page appears before the last one is made.
    void SetReport(ReportForm* report);
    ReportForm* Report() const { return report_; }
    // Pages prepared elsewhere (a saved report, a template run).
    void SetDocument(const ReportDocument& doc);
    const ReportDocument& Document() const { return doc_; }
    // Shows the window: modal for kinds "9" and "20" (returns when closed, true when its print
    // button printed), otherwise non-modal (false). A modal window is gone when this returns.
    bool ShowPreview();
    // Makes the report's remaining pages now (tests, printing without showing).
    void PreparePages();

    // A report whose data also go to a workbook: the button "导出Excel" runs the routine.
    void SetExcelExport(std::function<void()> routine);

    void UpdateStatus();
    void BtnPrintClick();
    void SaveReport();
    void OpenReport();
    void PrinterSetup();
    void PriorPage();
    void NextPage();
    void ZoomNormal();
    void ZoomPageWidth();

    ReportPageView* QRPreview;
    QCheckBox* cdPrintPart;
    QToolButton* btnPrint;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel[3];
    QString PrinterName;  // chosen in 打印设置; blank = the program's default printer

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void render();
    ReportForm* report_ = nullptr;
    ReportDocument doc_;
    std::function<void()> excel_;
    QAction* excelAction_ = nullptr;
    bool rendering_ = false;
    bool closeAfterRender_ = false;
    bool rendered_ = false;
};
