#pragma once
// The template preview "打印预览" (TFrm_Tpl_Preview): draws a loaded print template page by page
// onto the page model (positions in tenths of a millimetre), lets the operator page, zoom, print
// all pages, the current page or a range, choose the printer, and export the grid of a report.
#include "printing/reportlayer.h"
#include "printing/template.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QToolButton;
class ReportPageView;
class TSheetModel;

// A title of the export sheet: a drawn label or edit.
struct Ttitle {
    QString Text;
    double FontSize = 9;
    bool Bold = false;
    int Top = 0, Height = 0;
    bool AboveGrid = false;
};

class TFrm_Tpl_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Tpl_Preview(QWidget* parent = nullptr);
    ~TFrm_Tpl_Preview() override;

    TPrintTemplate Template;
    ReportDocument Pages;
    QList<Ttitle> Titles;
    QList<QStringList> ExportSheet;  // rows of the export copy
    QList<int> ExportPageBreaks;     // sheet rows after which a printed page ends
    QString PrinterName;             // blank: the program's current default printer

    bool LoadTemplate(const QString& sysId, int tempId);
    void SetPaperSize(double widthMm, double heightMm);
    void BeginDocument();
    void EndDocument();
    void NewPage();
    void DrawRecord(int& column, int& row);
    void DrawItems(int offsetX, int offsetY);
    void DrawGridPages();
    void DrawGridCells(int& column, int& row);
    void SetCurrentPage(int n);
    int CurrentPage() const;
    void RenderAll();
    double PaperWidth() const { return paperW_; }
    double PaperHeight() const { return paperH_; }

    // Printing: all pages, the current page, pages from..to; asks for the range with AskPageRange.
    bool PrintPages(int from, int to);
    void PrintCurrent();
    void PrintAll();
    void PrintRange();
    // "3-5" prints 3 to 5, "7" page 7, "" every page; an unreadable part counts as 1.
    static void ParsePageRange(const QString& text, int pageCount, int& from, int& to);
    void ExportGrid();
    // The export copy as a spreadsheet: titles merged across the columns, the header row bold and
    // centred, the table with cell borders.
    void FillExportSheet(TSheetModel& sheet) const;
    int ExportHeaderRow = -1;  // index in ExportSheet of the header row; -1 before any
    void Refresh();

    QToolButton* TlBtnRefresh;
    QToolButton* TlBtnExport;
    QComboBox* cbbZoomComboBox;
    QLineEdit* EdtPage;
    ReportPageView* PrintPreview;
    QListWidget* ThumbnailPreview;  // a small picture of every page; a click shows that page
    QAction *actPrint, *actPrintAll, *actPrintNo, *actPrinter, *actClose;
    QAction *actFirst, *actPrior, *actNext, *actLast;
    QAction *actOrg, *actPageWidth, *actFullPage;
    bool Refreshed = false;  // the re-query asked for a new preview

private:
    // Grid drawing of the first grid at an offset (tenths of a millimetre).
    void drawGridChunk(int ox, int oy);
    bool fitColumnRun(TxxGrid& g);
    int drawGridHeader(TxxGrid& g, int ox, int oy);
    void drawGridRows(TxxGrid& g, int ox, int oy, int top);
    void drawFooterRow(TxxGrid& g, int which, int x0, int& y, int rowHeight);
    void drawCellText(const QRect& box, const QString& text, const ReportFontSpec& font, int align);
    QString evaluateFooterFormula(const TxxGrid& g, int which, const QString& formula) const;
    bool takesPart(const TxxGrid& g, int i, bool drawing) const;
    void rule(int x1, int y1, int x2, int y2, int color, double widthUnits = 1);
    void text(const QRect& box, const QString& s, const ReportFontSpec& font, int align, quint32 flags);
    void addTitle(const QString& s, const ReportFontSpec& font, int top, int height);
    void exportRow(const QStringList& cells);
    void updateStatus();
    void fillThumbnails();

    double paperW_ = 210, paperH_ = 297;
    bool building_ = false;
    int pageRows_ = 0;
};

