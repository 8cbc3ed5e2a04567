#pragma once
// Report windows hand their result grid to these routines: the grid report builders lay the
// grid's visible columns out as ruled header and detail cells on a banded form, and the shared
// grid-report preview prints a grid with title, header line, unit, totals and signatures.
// A grid is a TDBGridEh (the extended grid), any other item view (the plain grid) or a bare model.
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "printing/reportform.h"

#include <QHash>
#include <QMetaType>
#include <memory>

class QAbstractItemModel;
class QAbstractItemView;
class TDBGridEh;

// A column's footer as the extended grid shows it.
struct TColumnFooter {
    enum Kind { fvNone = 0, fvSum = 1, fvCount = 2, fvFieldValue = 3, fvStaticText = 4 };
    Kind ValueType = fvNone;
    QString Value;  // the static text
};
// The footer row of a grid: one footer per grid column (missing ones count as none) and the sum
// list switch.
struct TGridFooters {
    bool SumListActive = false;
    QList<TColumnFooter> Columns;
};
Q_DECLARE_METATYPE(TGridFooters)

// Footers travel with the grid (a property of the grid object).
void SetGridFooters(QObject* grid, const TGridFooters& footers);
// The display formats ("#,##0.00") a grid's fields show in, by field name, for its printouts:
// a field without one prints as its text reads.
void SetGridPrintMasks(QObject* grid, const QHash<QString, QString>& masks);
TGridFooters GridFootersOf(const QObject* grid);

// Reads a grid the way the printing routines need it: its columns in order (hidden ones too) and
// the rows of its data.
class GridPrintSource {
public:
    explicit GridPrintSource(const QObject* grid);

    bool Valid() const { return model_ != nullptr; }   // a grid this code knows
    bool Extended() const { return eh_ != nullptr; }   // the extended grid (TDBGridEh)
    bool Active() const;                               // the data are open
    int ColumnCount() const;
    bool Visible(int column) const;
    int Width(int column) const;  // pixels
    QString Title(int column) const;
    QString FieldName(int column) const;
    bool Numeric(int column) const;  // an integer or decimal field
    int RowCount() const;
    QString Text(int row, int column) const;  // the field's edit text
    QString Mask(int column) const;           // the display format it prints in; empty: none
    bool IsNull(int row, int column) const;

    TGridFooters Footers() const { return footers_; }
    TColumnFooter Footer(int column) const { return footers_.Columns.value(column); }
    // One item per sum or count footer in column order, hidden columns too: sums exact to the
    // ten-thousandth, counts of the non-empty values.
    QList<Money> SumList() const;

private:
    int ModelColumn(int column) const;
    const TDBGridEh* eh_ = nullptr;
    const QAbstractItemView* view_ = nullptr;
    const QAbstractItemModel* model_ = nullptr;
    TGridFooters footers_;
    QHash<QString, QString> masks_;  // by upper-case field name
};

// A sum-list value in the shortest general decimal form (12.5, -3, 0.0001).
QString GeneralNumberText(Money value);

// The grid's rows as the report prints them, fields named by the columns' field names.
class GridReportRows : public ReportDataSource {
public:
    explicit GridReportRows(const QObject* grid) : src_(grid) {}
    void First() override { row_ = 0; }
    void Next() override { ++row_; }
    bool Eof() const override { return row_ >= src_.RowCount(); }
    bool HasField(const QString& name) const override { return column(name) >= 0; }
    QVariant Value(const QString& name) const override;
    int RecordCount() const override { return src_.RowCount(); }

private:
    int column(const QString& name) const;
    GridPrintSource src_;
    int row_ = 0;
};

// A report form with the rows it prints; the builders bind the rows to it.
class TGridReportHost {
public:
    virtual ~TGridReportHost() = default;
    ReportForm Report;
    std::unique_ptr<ReportDataSource> Rows;
    QString TitleLabelName;
    QString ColumnHeaderBandName, DetailBandName, SummaryBandName;
    // Columns wider than the page shrink to its width, texts with them, so that none is cut at the
    // right edge (SF_PRINTSCALE "Y" stretches them to the band in any case).
    bool FitToPage = false;
    // Sets a label's caption; false when the form has no such item.
    bool SetCaption(const QString& itemName, const QString& caption);

protected:
    // The shared forms: custom paper 210.08 mm wide, margins of 10 mm, printed also when empty.
    void SetUpForm(double pageHeightMm, const QString& titleLabel);
};

// The builders. They add to what the bands hold, so each print uses a new form. A grid without
// columns or without open data builds nothing.
void PrintGridReport(const QObject* grid, TGridReportHost& host, const QString& columnHeaderBand,
                     const QString& detailBand, const QString& titleLabel, const QString& title);
void PrintDBGridReport(const QObject* grid, TGridReportHost& host, const QString& columnHeaderBand,
                       const QString& detailBand, const QString& titleLabel, const QString& title);
void PrintGridReportWithFooter(const QObject* grid, TGridReportHost& host, const QString& columnHeaderBand,
                               const QString& detailBand, const QString& summaryBand, const QString& titleLabel,
                               const QString& title);

// Sets the form's page from the operator's page parameters (millimetres; "0" portrait). A blank
// or non-numeric size throws std::invalid_argument.
void ApplyUserPageSettings(ReportForm& report);

// The shared grid-report form "报表": title, page counter, header line, unit text, column header
// and detail bands filled from a grid, and the summary with totals, signatures and print time.
class TfrmMZSF_PreviewSFRBB : public TGridReportHost {
public:
    TfrmMZSF_PreviewSFRBB();
};

// The form of the preview with a note line.
class TfrmMZSF_MZKSSRFCBB_Print : public TGridReportHost {
public:
    TfrmMZSF_MZKSSRFCBB_Print();
};

// The doctors' bonus report: the title centred over the page total and page number, the period and
// unit line, the grid's bands, the signature footer on a page of its own.
class TfrmMZSF_MZYSSRJJBB_Print : public TGridReportHost {
public:
    TfrmMZSF_MZYSSRJJBB_Print();
};

// Prepares the host's report and shows it in the shared preview as a report (modal). Errors of
// the building, preparing or showing show "系统出现故障!请稍后重试!" (followed by the error text
// when `withErrorText`) titled "警告"; false then.
bool PreviewGridReportHost(TGridReportHost& host, const std::function<void(TGridReportHost&)>& build,
                           bool withErrorText);

// How a window's list print takes the page and shows a failure.
struct TListPrintOptions {
    QString dateRange;          // into the period label when given
    bool orientation = true;    // SF_USER_PageDirect turns the page ("0" portrait); else as designed
    bool pageSizeBox = true;    // a bad page size has a box of its own; else the failure box

    static TListPrintOptions Period(const QString& range) {
        TListPrintOptions o;
        o.dateRange = range;
        return o;
    }
    // A dictionary window's print: any failure is the failure box.
    static TListPrintOptions Dictionary(bool orientation) {
        TListPrintOptions o;
        o.orientation = orientation;
        o.pageSizeBox = false;
        return o;
    }
};

// The list printing of the maintenance and dictionary windows: the grid on the shared grid-report
// form, the page from the operator's page settings, the totals, unit and period labels emptied and
// the operator as the preparer, titled with the hospital's short name and the window's caption;
// the pages are counted into the page total, then previewed until the preview closes.
void PrintMaintenanceList(const QObject* grid, const QString& caption, const TListPrintOptions& options = {});

// The grid printed on the shared form from the record.
void PreviewGridReport(TPrintParam param);
// The grid printed with a title, a period line and a note line.
void PreviewGridReportWithNote(const QObject* grid, const QString& title, const QString& period, const QString& note);
// The grid's own print: its title lines (the first the title, the last the period line) above the
// grid on margins of `marginMm`, shown as a print preview.
void PreviewGridWithTitleLines(const QObject* grid, const QStringList& lines, double marginMm);
