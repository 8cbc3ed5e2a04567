#pragma once
// The frame of the report windows: a report is a declaration (TReportSpec) of its period rule,
// branch choice, operator picker, query, columns, formats, footers, total and print texts; the
// frame builds the window from it, runs each query as one report run on the report connection
// (a read-only REPEATABLE READ transaction of its own, so the list and its total see one moment
// and no window's unit is touched), keeps the print buttons following the result, and prints the
// list on the shared grid-report host or the grid in the grid print window.
#include "foundation/db/dbquery.h"
#include "foundation/db/storedproc.h"
#include "foundation/text/money.h"
#include "foundation/ui/basewindows.h"
#include "platform/decisioncube/decisioncube.h"
#include "printing/gridreport.h"
#include "reports/reportperiod.h"

#include <QColor>
#include <QMap>
#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class TDBGridEh;
class TDBgridEhAgent;
class TDbGridEhFilter;
class TGridQuery;
class TInputEditBDE;
class ReportWindow;

struct TReportColumn {
    QString field, title;
    int width = 80;                // pixels; for the result's own fields (no designed columns) characters
    QString format;                // "#,##0.00", "G" the shortest plain number, empty: as the grid shows it
    bool visible = true;
    TColumnFooter::Kind footer = TColumnFooter::fvNone;
    QString footerText;            // a static footer

    // declarations name only what differs from the defaults
    TReportColumn(QString field = {}, QString title = {}, int width = 80, QString format = {}, bool visible = true,
                  TColumnFooter::Kind footer = TColumnFooter::fvNone, QString footerText = {})
        : field(std::move(field)), title(std::move(title)), width(width), format(std::move(format)), visible(visible),
          footer(footer), footerText(std::move(footerText)) {}
};

struct TReportSql {
    QString sql;  // the program's own fragments; every value bound
    DbBinds binds;
};

// The decision-cube route: a grouping select over a view by the dimensions' fields with the
// summaries (COUNT( * ), SUM( field )), the period's dates on the date column; the pivot, its grid
// and its graph follow the query, the stop button closes it.
struct TDecisionRoute {
    QString view;
    QString dateField = QStringLiteral("CZRQ00");  // "YYYYMMDD", both ends of the period inclusive
    QList<TCubeDimension> dimensions;
    QList<TCubeSummary> summaries;
    // The member's own conditions after the period's (" and ..." of fixed fragments, values bound).
    std::function<TReportSql(const ReportWindow&)> where;
    // The member's whole grouping select instead of the view's (the dimensions' fields first, then
    // the summaries, in the cube's order); `view`, `dateField` and `where` are then not read.
    std::function<TReportSql(const ReportWindow&)> select;
    // False: the pivot, its grid and graph stay invisible (the member lays the pivot out itself).
    bool shown = true;
    QString stopName = QStringLiteral("BitBtn1"), stopCaption = QStringLiteral("停止(&T)");
    QString gridTab = QStringLiteral("(&G)报表分析"), graphTab = QStringLiteral("(&C)图形分析");
    QString graphTitle = QStringLiteral("显示图表");
};

struct TReportSpec {
    QString objectName, caption;
    TPeriodRule rule = TPeriodRule::S;
    // Rule C: the MZZYBZ of the cut-off rows counted, and the rule when there are none.
    QString cutoffKind = QStringLiteral("0");
    TPeriodRule otherwise = TPeriodRule::S;
    // A changed date takes its cut-off time and a changed period leaves the result open; only the
    // list print goes off (instead of the result closing).
    bool followCutoff = false;
    bool times = true;
    QTime designedFromTime = QTime(0, 0, 0), designedToTime = QTime(23, 59, 59);
    QString periodCaption = QStringLiteral("操作日期");
    QString toCaption = QStringLiteral("至");
    // The branch combo "医院简称"/"分院简称": its first item ("全部" or "全 部", value "0"); empty: none.
    QString branchAll;
    QString branchCaption = QStringLiteral("分院简称");
    // The operator picker: component name, caption, view and name field; empty name: none.
    QString pickerName, pickerCaption = QStringLiteral("收费员"), pickerView = QStringLiteral("VW_SF_YGBM00"),
                        pickerNameField = QStringLiteral("ZWXM00");
    QString queryName = QStringLiteral("BtnQuery"), queryCaption = QStringLiteral("统计(&U)");
    QString printCaption = QStringLiteral("打印(&P)");
    bool listPrint = true;      // the print button
    bool specialPrint = true;   // "特殊打印(&T)"
    // Once a run had rows the print buttons stay on, a closed result's included.
    bool printsStayOn = false;
    QString specialName = QStringLiteral("BtnTSDY");
    bool columnSetup = false;   // "显示设置(&O)"
    bool gridFilter = false;    // double-click opens the filter of the column
    bool filterOnEnter = false; // Enter, not double-click, opens it
    QString periodGroup;        // the period row stands in a group of this title
    QString filterPanel;        // the period, filter and button rows stand in a panel of this name
    QString gridName = QStringLiteral("DBGridEh1");
    // Designed columns; none: the result's fields, labelled and sized (widths in characters of the
    // grid's font) by `columns` after each query.
    QList<TReportColumn> columns;
    bool designedColumns = true;
    // The list and, in the same run, anything more the report reads (its total).
    std::function<TReportSql(const ReportWindow&)> list;
    std::function<void(ReportWindow&, DbQuery&)> alsoRead;
    // A list that needs a step in the same run first (the report's procedure, or the figures its
    // rows are made of): gives the list, or nothing when the run stops (Fail says why).
    std::function<std::optional<TReportSql>(ReportWindow&, DbQuery&)> listInRun;
    // A run whose procedure writes result rows runs on the writing server; `discard` deletes them
    // in the same run once read, so none outlives it.
    bool writesResults = false;
    std::function<void(ReportWindow&, DbQuery&)> discard;
    // A second set of columns on a grid of its own (a report with modes); UseGrid switches.
    QString altGridName;
    QList<TReportColumn> altColumns;
    // The grid's result closes on a new run before the step (the print off meanwhile).
    bool closeBeforeRun = false;
    // A list read as the grid scrolls: `fetchBatch` rows first, ordered by `fetchKeys`; its footer
    // sums (numbered as FooterValue) from one aggregate of the same run, over the same filter.
    int fetchBatch = 0;
    QStringList fetchKeys;
    std::function<QList<Money>(ReportWindow&, DbQuery&)> footerSums;
    // A footer row under the grid though no column sums there (a report whose total is a row).
    bool footerRow = false;
    // After a run that opened its result (not after a failed one): the report's own captions,
    // hidden fields and widths of the result's fields.
    std::function<void(ReportWindow&)> afterRun;
    // The display format of a result field no declared column names ("#,##0.00"; empty: none).
    std::function<QString(const QString& field)> fieldFormat;
    // Rows drawn on a colour (invalid: as usual).
    std::function<QColor(const TGridQuery&, int row)> rowColour;
    std::function<QColor(const TGridQuery&, int row)> rowTextColour;
    // An empty result: this box (none when empty text) and the focus on the from-date.
    QString emptyText, emptyCaption = QStringLiteral("提示");
    int emptyIcon = 3;
    // A failing query: shown, the grid emptied and the prints off; otherwise the error goes on.
    bool showQueryError = false;
    // The list print: the title and the host's labels; the special print: title and period line.
    std::function<QString(const ReportWindow&)> listTitle;
    std::function<void(const ReportWindow&, TGridReportHost&)> listLabels;
    QString unitLabel;            // the list print's unit ("单位：个"); empty: the host's "单位：元"
    bool plainGridPrint = false;  // the plain grid's builder
    bool fitToPage = false;       // the list print shrinks columns wider than the page to it
    bool orientation = true;      // SF_USER_PageDirect turns the page; else portrait
    // A list print of the report's own (instead of the report host).
    std::function<void(ReportWindow&)> ownListPrint;
    std::function<QString(const ReportWindow&)> specialTitle;
    std::function<QString(const ReportWindow&)> specialPeriod;
    std::function<QString(const ReportWindow&)> specialNote;  // empty: the standard sign-off line
    // A report shown as a decision cube instead of a list (the query button runs its select).
    std::optional<TDecisionRoute> decisionCube;
};

class ReportWindow : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit ReportWindow(TReportSpec spec, QMdiArea* area = nullptr);
    ~ReportWindow() override;

    const TReportSpec& Spec() const { return spec_; }
    // Period defaults, branch items and picker settings; the menu's windows call it once built.
    void SetUpDefaults();

    void RunQuery();       // the query button
    void PrintList();      // list print on the report host
    void PrintSpecial();   // special print through the grid print window
    void ShowColumns();    // column chooser
    // The chart route: the result as one series "Series1" of the kind (1 bar, 0 pie, 3 line), its
    // labels and values from the named fields, in a chart window of its own shown modally.
    void ShowChart(int kind, const QString& labelField, const QString& valueField, const QString& title);
    void CloseResult();    // a changed period or branch
    // The decision-cube route: the query's text rebuilt for the period and opened (the cube and
    // its views follow), or closed (the stop button; the pivot empties). A cube beyond its cells
    // is not drawn in part: the query closes and a box says so. With `showQueryError` a failing
    // select is shown too. False when the cube did not open.
    bool RunDecisionQuery();
    void StopDecisionQuery();
    TReportSql DecisionSql() const;
    // The report's procedure failed: shown after the run with this title; the grid stays.
    void Fail(const QString& title, const QString& message, const QString& detail);
    // The grid of the columns (0) or of the second set (1); the other one hidden.
    void UseGrid(int which);
    int GridInUse() const { return gridInUse_; }
    const QList<TReportColumn>& ColumnsInUse() const { return gridInUse_ ? spec_.altColumns : spec_.columns; }

    // What declarations read.
    TReportPeriod Period() const;
    QString BranchValue() const;   // "0": all branches
    QString BranchPrefix() const;  // the selected item's text, or the hospital and "(全部)"
    QString OperatorText() const;  // the picker's text as typed
    QString StatusText() const;
    void SetStatusText(const QString& text);
    // The n-th sum or count footer of the result, numbered from 0 in column order.
    Money FooterValue(int n) const;
    // The standard sign-off line of the special print.
    static QString SignOffLine();

    QDateEdit *edFromDate, *edToDate;
    QTimeEdit *edFromTime = nullptr, *edToTime = nullptr;
    QComboBox* edYYJC00 = nullptr;
    TInputEditBDE* picker = nullptr;
    QPushButton *BtnQuery, *BtnPrint, *BtnTSDY, *btnShow = nullptr, *BtnExit;
    TGridQuery* qryResult;
    TDBGridEh* grid;             // the one in use
    TDBGridEh* grids[2] = {nullptr, nullptr};
    QTableWidget* footer;
    QStatusBar* statusBar;
    TDbGridEhFilter* filter = nullptr;
    TDBgridEhAgent* agent = nullptr;
    // the decision-cube route's components (none without it)
    TGridQuery* DecisionQuery1 = nullptr;
    TDecisionCube* DecisionCube1 = nullptr;
    TDecisionSource* DecisionSource1 = nullptr;
    TDecisionPivot* DecisionPivot1 = nullptr;
    TDecisionGrid* DecisionGrid1 = nullptr;
    TDecisionGraph* DecisionGraph1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QPushButton* BtnStop = nullptr;

protected:
    // Room for a report's own controls, under the period line.
    QHBoxLayout* ExtraRow() const { return extra_; }
    // Room under the grid's footer.
    QHBoxLayout* BottomRow() const { return bottom_; }
    // The rows above the grid (the filter panel when there is one).
    QVBoxLayout* TopRows() const { return top_; }
    TReportSpec& SpecToSet() { return spec_; }
    void closeEvent(QCloseEvent* event) override;
    TReportPeriodPickers Pickers() const { return {edFromDate, edToDate, edFromTime, edToTime}; }

private:
    void ResultChanged();
    void LabelResultColumns();
    void FillFooter();
    QWidget* MakeDecisionCube(const TDecisionRoute& route);
    TDBGridEh* MakeGrid(const QString& name, const QList<TReportColumn>& columns);
    TReportSpec spec_;
    QHBoxLayout* extra_;
    QHBoxLayout* bottom_;
    QVBoxLayout* top_;
    int gridInUse_ = 0;
    struct Failure {
        QString title, message, detail;
    };
    std::optional<Failure> failure_;
    std::optional<QList<Money>> footerSums_;
    bool hadRows_ = false;
    bool FetchAllRows();  // false: nothing to print
};

// A report procedure with the period as its first inputs AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00.
StoredProc PeriodProcedure(const QString& name, const TReportPeriod& p);
// Runs a report's procedure in the run; false when it refused (shown after the run under `failTitle`).
bool RunReportProcedure(ReportWindow& w, DbQuery& q, StoredProc& proc, const QString& failTitle);
// A run's result batch deleted in the run that read it, so none outlives the run.
void DeleteReportBatch(DbQuery& q, const QString& table, qint64 batch, const QString& idField = QStringLiteral("ID0000"));
// The captions of a batch's value columns (BM_GHKSTJ_KSDY00): the column's number text -> its caption, both trimmed.
QMap<QString, QString> ReportBatchCaptions(DbQuery& q, qint64 batch);

// A money text by a display mask ("#,##0.00", "0.00"; "G" the shortest plain number).
QString FormatAmount(Money value, const QString& mask);

// The pieces every grid with declared columns uses (the report frame and the prepayment query
// windows): cells by the columns' formats and rows on their colours, the footer row under the
// grid, and the footers the printouts read.
void SetReportCells(TDBGridEh* grid, TGridQuery* rows, const QList<TReportColumn>& columns,
                    std::function<QColor(const TGridQuery&, int)> colour,
                    std::function<QColor(const TGridQuery&, int)> textColour = {},
                    std::function<QString(const QString&)> fieldFormat = {});
// The grid's list print shows every field by its format (the declared columns', else `fieldFormat`).
void SetReportPrintMasks(TDBGridEh* grid, const QList<TReportColumn>& columns,
                         const std::function<QString(const QString&)>& fieldFormat);
QTableWidget* MakeFooterRow(QWidget* parent, int columns);
// `sums`: the footer sums when they come from elsewhere than the grid's rows.
void FillFooterRow(QTableWidget* footer, TDBGridEh* grid, const QList<TReportColumn>& columns,
                   const QList<Money>* sums = nullptr);
TGridFooters FootersOf(const QList<TReportColumn>& columns);
// Enter in the widget (a grid) calls `act` and goes no further.
void InstallEnterAction(QWidget* widget, std::function<void()> act);
// AutoFitGridColumns, and no shown column narrower than the grid's font needs for its title and texts.
void FitReportColumns(TDBGridEh* grid);
// The operator's page parameters on the form; blank, non-numeric or zero ones leave the form's
// designed page. `orientation`: SF_USER_PageDirect turns the page, else as designed.
void ApplyPageSettingsOrDesign(ReportForm& report, bool orientation = true);
// A host form designed `designedWidthMm` wide on a wider page: its titles and lines spread to the
// page's width, what stands on the right moves to the right edge.
void SpreadHostOverPage(TGridReportHost& host, double designedWidthMm);
// A printout whose whole total is one text in the total label (its value label empty): the label
// takes the room of both, from the left, so a long total line is printed whole.
void UseTotalLine(TGridReportHost& host, const QString& text);
