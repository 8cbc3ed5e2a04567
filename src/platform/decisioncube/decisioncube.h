#pragma once
// A small pivot layer in place of the decision-cube components: the decision query is a grouping
// select that lists its dimensions first and its summaries after them (" SELECT CZRQ00, BMMC00,
// COUNT( * ), SUM( HJJE00 ) ... GROUP BY CZRQ00, BMMC00"); the cube (TDecisionCube) takes its rows
// whenever the query opens and empties when it closes; the source (TDecisionSource) lays the cube
// out with dimensions on rows and on columns, one summary shown, subtotals and totals; the grid
// (TDecisionGrid), the graph (TDecisionGraph) and the pivot control (TDecisionPivot) follow the
// source. Amounts are summed exactly (Money); a count is the sum of the query's COUNT( * ) column.
#include "foundation/text/money.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <optional>
#include <unordered_map>
#include <vector>

class TGridQuery;
class QGroupBox;
class QToolButton;
class QVBoxLayout;

enum class TCubeAggregator { Count, Sum };

struct TCubeDimension {
    QString field, displayName;
};

struct TCubeSummary {
    TCubeAggregator kind = TCubeAggregator::Sum;
    QString field;        // the summed field (none for a count)
    QString displayName;
    QString format;       // a display mask ("#.00"); empty: the shortest plain number
};

class TDecisionCube : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxDimensions = 5;
    static constexpr int kMaxSummaries = 5;

    explicit TDecisionCube(QObject* parent = nullptr);

    // The cube follows the query: built from its rows when it opens, empty when it closes.
    void SetDataSet(TGridQuery* query);
    TGridQuery* DataSet() const { return query_; }
    // False (nothing added) beyond the cube's five dimensions or five summaries.
    bool AddDimension(const QString& field, const QString& displayName);
    bool AddSummary(TCubeAggregator kind, const QString& field, const QString& displayName, const QString& format = {});
    int DimensionCount() const { return static_cast<int>(dimensions_.size()); }
    int SummaryCount() const { return static_cast<int>(summaries_.size()); }
    const TCubeDimension& Dimension(int d) const { return dimensions_[d]; }
    const TCubeSummary& Summary(int s) const { return summaries_[s]; }

    // At most this many cells (the product of the dimensions' value counts and the summaries):
    // a larger cube leaves its last dimensions closed until it fits.
    void SetMaxCells(qint64 cells) { maxCells_ = cells; }
    qint64 MaxCells() const { return maxCells_; }
    bool CapacityExceeded() const { return exceeded_; }
    bool DimensionLoaded(int d) const { return d >= 0 && d < loaded_; }

    bool Active() const { return active_; }
    int SourceRowCount() const { return static_cast<int>(rows_.size()); }
    // A dimension's values in ascending text order (an empty value first).
    const QStringList& Values(int d) const { return values_[d]; }

    // One row of the query: the index of its value in each dimension and its summaries.
    struct Row {
        std::vector<int> dims;
        std::vector<Money> sums;
    };
    const std::vector<Row>& Rows() const { return rows_; }

signals:
    void Changed();

private:
    void Build();
    QPointer<TGridQuery> query_;
    QList<TCubeDimension> dimensions_;
    QList<TCubeSummary> summaries_;
    qint64 maxCells_ = 1000000;
    bool exceeded_ = false;
    int loaded_ = 0;
    bool active_ = false;
    std::vector<QStringList> values_;
    std::vector<Row> rows_;
};

// Where a dimension stands in the pivot; a closed one is summed over.
enum class TDimensionPlace { Rows, Columns };

class TDecisionSource : public QObject {
    Q_OBJECT
public:
    explicit TDecisionSource(QObject* parent = nullptr);

    void SetDecisionCube(TDecisionCube* cube);
    TDecisionCube* DecisionCube() const { return cube_; }

    // The arrangement: a dimension's side and whether it is open; moving one to a side puts it
    // innermost there. By default the first dimension stands on rows, the second on columns, the
    // others closed on rows; the first summary is shown.
    void SetDimension(int d, TDimensionPlace place, bool open = true);
    void SetDimensionOpen(int d, bool open);
    TDimensionPlace DimensionPlace(int d) const;
    bool DimensionOpen(int d) const;
    QList<int> RowDimensions() const;     // the open ones on rows, outermost first
    QList<int> ColumnDimensions() const;
    void SetSummary(int s);
    int CurrentSummary() const { return summary_; }
    void SetTotals(bool shown);
    bool Totals() const { return totals_; }

    // The pivot: rows and columns with their subtotals ("小计", after each group of an outer
    // dimension) and the grand total ("合计", last); with no dimension on a side, that side is one total.
    int RowCount() const { return static_cast<int>(rowKeys_.size()); }
    int ColumnCount() const { return static_cast<int>(colKeys_.size()); }
    // The label of a pivot row at a level of its dimensions: the value, "小计" or "合计" at the
    // level where a total begins, empty below it.
    QString RowLabel(int r, int level) const;
    QString ColumnLabel(int c, int level) const;
    // -1: not a total; otherwise the number of dimensions the total keeps (0 the grand total).
    int RowTotalLevel(int r) const { return totalLevel(rowKeys_[r]); }
    int ColumnTotalLevel(int c) const { return totalLevel(colKeys_[c]); }
    // The summary of the rows under a pivot cell; none when no row of the query falls there.
    std::optional<Money> Cell(int r, int c) const;
    QString CellText(int r, int c) const;  // by the summary's format

signals:
    void LayoutChanged();

private:
    using Key = std::vector<int>;  // value indices, -1 summed over
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept;
    };
    static int totalLevel(const Key& key);
    void Arrange();  // after the cube or the arrangement changed
    void Relayout();
    QList<Key> sideKeys(const QList<int>& dims) const;
    QString label(const QList<int>& dims, const Key& key, int level) const;

    QPointer<TDecisionCube> cube_;
    struct Place {
        TDimensionPlace side = TDimensionPlace::Rows;
        bool open = false;
        int order = 0;
    };
    QList<Place> places_;
    int nextOrder_ = 0;
    int summary_ = 0;
    bool totals_ = true;
    QList<int> rowDims_, colDims_;
    QList<Key> rowKeys_, colKeys_;
    std::unordered_map<Key, Money, KeyHash> cells_;  // the shown summary by (row key, column key)
};

// The pivot grid: the row labels in the first columns (one per row dimension), the column labels
// in the header (one line per column dimension), totals as the source gives them.
class TDecisionGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDecisionGrid(QWidget* parent = nullptr);
    void SetDecisionSource(TDecisionSource* source);
    TDecisionSource* DecisionSource() const { return source_; }
    void SetDefaultColWidth(int width);
    int DefaultColWidth() const { return colWidth_; }
    void SetDefaultRowHeight(int height);
    // The text of a cell as shown (row labels in the first columns).
    QString CellText(int row, int column) const;

private:
    class Model;
    void Relayout();
    Model* model_;
    QPointer<TDecisionSource> source_;
    int colWidth_ = 82;
};

// The pivot graph: a bar per row of the pivot and column of it, totals left out, with its title.
class TDecisionGraph : public QWidget {
    Q_OBJECT
public:
    explicit TDecisionGraph(QWidget* parent = nullptr);
    void SetDecisionSource(TDecisionSource* source);
    void SetTitle(const QString& title);
    const QString& Title() const { return title_; }
    struct Bar {
        QString category, series;
        double value = 0;
    };
    // What the graph draws: the pivot's rows as categories, its columns as series.
    QList<Bar> Bars() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<TDecisionSource> source_;
    QString title_;
};

// The pivot control: the dimensions' buttons in the rows and the columns group (a click opens or
// closes one, its menu moves it to the other side) and the summaries' buttons (a click shows it).
class TDecisionPivot : public QWidget {
    Q_OBJECT
public:
    explicit TDecisionPivot(QWidget* parent = nullptr);
    void SetDecisionSource(TDecisionSource* source);
    void SetButtonSize(int width, int height);
    QToolButton* DimensionButton(int d) const { return d >= 0 && d < dimButtons_.size() ? dimButtons_[d] : nullptr; }
    QToolButton* SummaryButton(int s) const { return s >= 0 && s < sumButtons_.size() ? sumButtons_[s] : nullptr; }

private:
    void Rebuild();
    void Refresh();
    QPointer<TDecisionSource> source_;
    QGroupBox *rows_, *columns_, *summaries_;
    QList<QToolButton*> dimButtons_, sumButtons_;
    QSize buttonSize_{64, 24};
};
