#pragma once
// The spreadsheet of the grid print window: one sheet of formatted cells (fonts, alignment,
// borders, number formats), column widths, row heights, merged ranges, fixed and print-title rows.
// TSheetModel holds the data and its rules; TSheetWidget shows it at a zoom; the sheet prints
// through the report layer and is saved as an xlsx workbook with a sidecar of our own
// (".kvsheet", JSON) from which it is reopened.
#include "printing/reportlayer.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QRect>
#include <QTableView>

// Text: the cell is written as text whatever it holds (account codes keep their leading zeros).
enum class SheetNumberFormat { General, Currency, Percent, Fixed, Text };

struct SheetCellFormat {
    QString fontName = QStringLiteral("宋体");
    double fontSize = 9;  // points
    bool bold = false, italic = false, underline = false, strikeOut = false;
    Qt::Alignment hAlign = Qt::AlignLeft;
    Qt::Alignment vAlign = Qt::AlignBottom;
    bool wordWrap = false;
    SheetNumberFormat number = SheetNumberFormat::General;
    // Thin borders of the cell's sides; their colour is kept when the style is cleared.
    bool borderLeft = false, borderTop = false, borderRight = false, borderBottom = false;
    QColor borderColor = Qt::black;
    QColor fill;  // invalid = none

    bool operator==(const SheetCellFormat&) const = default;
};

struct SheetCell {
    QString text;
    SheetCellFormat format;
};

class TSheetModel {
public:
    // Column widths are in 1/256 of a character (the grid pixel width x 38), row heights in twips.
    static constexpr int kDefaultColumnWidth = 64 * 38;
    int defaultRowHeight = 300;
    QString defaultFontName = QStringLiteral("宋体");

    void Clear();
    int RowCount() const { return static_cast<int>(cells_.size()); }
    int ColumnCount() const { return columns_; }
    void EnsureSize(int rows, int columns);  // 1-based counts

    // Cells, rows and columns are 1-based as the sheet numbers them.
    SheetCell& Cell(int row, int column);
    const SheetCell* CellAt(int row, int column) const;  // nullptr outside the sheet
    QString Text(int row, int column) const;
    void SetText(int row, int column, const QString& text);
    // The text as shown: numbers by the cell's number format.
    QString DisplayText(int row, int column) const;

    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    int RowHeight(int row) const;  // twips; the default when not set
    void SetRowHeight(int row, int twips);
    bool RowHeightSet(int row) const { return rowHeights_.value(row, -1) >= 0; }

    void Merge(int row1, int col1, int row2, int col2);
    const QList<QRect>& Merges() const { return merges_; }  // x = column, y = row, 1-based

    // Applies `change` to each cell of the range (1-based, inclusive).
    template <typename F>
    void ForRange(QRect range, F change) {
        EnsureSize(range.bottom(), range.right());
        for (int r = range.top(); r <= range.bottom(); ++r)
            for (int c = range.left(); c <= range.right(); ++c) change(Cell(r, c).format, r, c);
    }
    // Borders of a range: thin on every cell side; an outline around it.
    void SetCellBorders(QRect range, bool on);
    void SetOutline(QRect range);

    // Rows a printed page starts at (a manual page break before each).
    QList<int> pageBreaks;
    int fixedRows = 0;        // rows kept on screen from row 1
    int printTitleRows = 0;   // rows 1..n repeated on every printed page
    // The page set-up of the print: the paper by its printer code (8 A3; 0 A4, turned across when
    // the table is wider than an upright page) and whether the page lies across.
    int paperSize = 0;
    bool landscape = false;
    int lastRow = 0, lastColumn = 0;  // the sheet's extent; the print area
    bool showTabs = true, showGridLines = true, showEditBar = true, allowInCellEditing = true;

    // Prints the rows 1..lastRow and columns 1..lastColumn as pages of `pageWidthMm` x
    // `pageHeightMm`; too wide a table is narrowed to the page; the print titles repeat.
    ReportDocument ToDocument(double pageWidthMm = 210, double pageHeightMm = 297, double marginMm = 10) const;
    // The pages the print window prints: by the page set-up when one is made; else A4 upright, or
    // across when the table is wider than an upright page (a wide report stays readable).
    ReportDocument ToPrintedDocument() const;

    // The workbook file: xlsx (what a spreadsheet program opens) plus the sidecar SidecarName()
    // from which Load reads the sheet back. An empty error text means success.
    QString SaveXlsx(const QString& fileName) const;
    static QString SidecarName(const QString& fileName);  // a name that is not ".xlsx" stays as it is
    QString SaveSidecar(const QString& fileName) const;  // our own format only (also the template)
    // Reads a file SaveXlsx wrote (the xlsx or its sidecar); the error text when it cannot.
    QString Load(const QString& fileName);

private:
    QList<QList<SheetCell>> cells_;
    int columns_ = 0;
    QMap<int, int> columnWidths_;
    QMap<int, int> rowHeights_;
    QList<QRect> merges_;
};

// Shows a TSheetModel; the model is owned by the caller.
class TSheetWidget : public QTableView {
    Q_OBJECT
public:
    explicit TSheetWidget(TSheetModel* sheet, QWidget* parent = nullptr);
    TSheetModel* Sheet() const { return sheet_; }
    void Reload();  // after the sheet changed
    int Zoom() const { return zoom_; }
    void SetZoom(int percent);
    // The selected range (1-based, inclusive); the current cell when nothing is selected.
    QRect SelectionRange() const;
    void SelectCell(int row, int column);

private:
    class Model;
    void ApplySizes();
    TSheetModel* sheet_;
    Model* model_;
    int zoom_ = 100;
};
