/*
 * Implements a pivot view in stages: a cube indexes query rows, a source arranges them into row
 * and column keys with totals, and a grid, a graph and a pivot panel show that source. Changes
 * travel by signal: new query data rebuilds the cube, whose Changed makes the source lay itself
 * out again, whose LayoutChanged refreshes the views. The panel's buttons feed back by calling the
 * source's setters. Dimension values are handled as indices into sorted text lists, and -1 in a
 * key marks a total. Dimensions and summaries should be added before the query and the source are
 * attached.
 */
#include "platform/decisioncube/decisioncube.h"

#include "foundation/ui/dbgrid.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

namespace {
const QString kGrandTotal = QStringLiteral("合计");
const QString kSubtotal = QStringLiteral("小计");

// Without a format the raw units are taken over into a Quantity, so the value is written the way
// quantities are and not as money.
QString SummaryText(Money value, const QString& format) {
    return format.isEmpty() ? Quantity::fromUnits(value.units()).toString() : value.format(format);
}
}  // namespace

// --- cube ---------------------------------------------------------------------------------------

TDecisionCube::TDecisionCube(QObject* parent) : QObject(parent) {}

// Drops the old query's signal before taking the new one, then builds at once, so a query that is
// already open needs no further signal.
void TDecisionCube::SetDataSet(TGridQuery* query) {
    if (query_) disconnect(query_, nullptr, this, nullptr);
    query_ = query;
    if (query_) connect(query_, &TGridQuery::DataChanged, this, [this] { Build(); });
    Build();
}

// Only records the dimension and does not rebuild. The order of the calls matters: dimension d
// reads column d of the query, and the summaries read the columns after the last dimension.
bool TDecisionCube::AddDimension(const QString& field, const QString& displayName) {
    if (dimensions_.size() >= kMaxDimensions) return false;
    dimensions_.append({field, displayName});
    return true;
}

bool TDecisionCube::AddSummary(TCubeAggregator kind, const QString& field, const QString& displayName,
                               const QString& format) {
    if (summaries_.size() >= kMaxSummaries) return false;
    summaries_.append({kind, field, displayName, format});
    return true;
}

// Starts from an empty state and emits Changed even when the query is missing, closed or too
// narrow, so that listeners clear their old contents.
void TDecisionCube::Build() {
    rows_.clear();
    values_.assign(dimensions_.size(), {});
    exceeded_ = false;
    loaded_ = 0;
    active_ = query_ && query_->Active();
    const int dims = DimensionCount(), sums = SummaryCount();
    if (active_ && query_->FieldCount() < dims + sums) active_ = false;  // not the cube's select
    if (active_) {
        // each dimension's values in text order, then every row by the indices of its values
        std::vector<std::map<QString, int>> index(dims);
        const int n = query_->RecordCount();
        // Collects the distinct texts only; the 0 is a placeholder until the map is complete and
        // positions can be given out.
        for (int r = 0; r < n; ++r)
            for (int d = 0; d < dims; ++d) index[d].emplace(query_->Field(r, d).AsString(), 0);
        // the cells: the product of the value counts of the loaded dimensions, times the summaries
        qint64 cells = std::max(sums, 1);
        // Dimensions are loaded from the first onwards until the product would pass the limit.
        // With 2 summaries, a limit of 100 and value counts of 10, 5 and 2, the product goes 20,
        // 100, 200, so two dimensions load and exceeded_ is set. Stopping at the first excess
        // keeps the loaded ones a prefix, which loaded_ alone can describe.
        for (int d = 0; d < dims; ++d) {
            const qint64 next = cells * std::max<qint64>(1, static_cast<qint64>(index[d].size()));
            if (next > maxCells_) {
                exceeded_ = true;
                break;
            }
            cells = next;
            ++loaded_;
        }
        for (int d = 0; d < dims; ++d) {
            int i = 0;
            // The map iterates in text order, so the running number is both the sort position and
            // the index into values_.
            for (auto& [text, at] : index[d]) {
                at = i++;
                if (d < loaded_) values_[d].append(text);
            }
        }
        rows_.reserve(n);
        for (int r = 0; r < n; ++r) {
            Row row;
            // Dimensions beyond the loaded ones keep -1 and have no values to look up.
            row.dims.resize(dims, -1);
            for (int d = 0; d < loaded_; ++d) row.dims[d] = index[d].at(query_->Field(r, d).AsString());
            row.sums.resize(sums);
            for (int s = 0; s < sums; ++s) row.sums[s] = Money::fromDbText(query_->Field(r, dims + s).AsString());
            rows_.push_back(std::move(row));
        }
    }
    emit Changed();
}

// --- source -------------------------------------------------------------------------------------

size_t TDecisionSource::KeyHash::operator()(const Key& k) const noexcept {
    // Mixes each entry by xor and multiply, so the order of the entries counts. Adding 2 turns the
    // total marker -1 into 1 and index 0 into 2, both small and non-zero.
    size_t h = 1469598103934665603ULL;
    for (int v : k) h = (h ^ static_cast<size_t>(v + 2)) * 1099511628211ULL;
    return h;
}

TDecisionSource::TDecisionSource(QObject* parent) : QObject(parent) {}

// Gives each dimension the cube has at this moment a starting place: the first open on rows, the
// second open on columns, the others closed on rows. Dimensions added to the cube later get no
// place here.
void TDecisionSource::SetDecisionCube(TDecisionCube* cube) {
    if (cube_) disconnect(cube_, nullptr, this, nullptr);
    cube_ = cube;
    places_.clear();
    nextOrder_ = 0;
    if (cube_) {
        for (int d = 0; d < cube_->DimensionCount(); ++d)
            places_.append({d == 1 ? TDimensionPlace::Columns : TDimensionPlace::Rows, d < 2, nextOrder_++});
        // A rebuild of the cube only repeats the layout; places and the chosen summary outlast new
        // data.
        connect(cube_, &TDecisionCube::Changed, this, [this] { Relayout(); });
    }
    summary_ = 0;
    Relayout();
}

// The fresh order number makes the dimension the innermost on its side. If rows hold dimensions 0
// and 2 and dimension 1 is moved there, the rows become 0, 2, 1.
void TDecisionSource::SetDimension(int d, TDimensionPlace place, bool open) {
    if (d < 0 || d >= places_.size()) return;
    places_[d] = {place, open, nextOrder_++};
    Relayout();
}

// Leaves the order number alone, so a dimension closed and opened again returns to its former
// position.
void TDecisionSource::SetDimensionOpen(int d, bool open) {
    if (d < 0 || d >= places_.size()) return;
    places_[d].open = open;
    Relayout();
}

TDimensionPlace TDecisionSource::DimensionPlace(int d) const { return places_.value(d).side; }
bool TDecisionSource::DimensionOpen(int d) const { return places_.value(d).open; }

void TDecisionSource::SetSummary(int s) {
    if (!cube_ || s < 0 || s >= cube_->SummaryCount()) return;
    summary_ = s;
    Relayout();
}

void TDecisionSource::SetTotals(bool shown) {
    totals_ = shown;
    Relayout();
}

QList<int> TDecisionSource::RowDimensions() const { return rowDims_; }
QList<int> TDecisionSource::ColumnDimensions() const { return colDims_; }

// Returns the first position holding -1: {3, -1, -1} gives 1, a subtotal under value 3, and {3, 2}
// gives -1, no total. An empty key belongs to a side without dimensions and counts as the grand
// total, level 0.
int TDecisionSource::totalLevel(const Key& key) {
    for (size_t i = 0; i < key.size(); ++i)
        if (key[i] < 0) return static_cast<int>(i);
    return key.empty() ? 0 : -1;
}

// Splits the open dimensions over the two sides, outermost first. One the cube could not load is
// left out but stays marked open, so it comes back once the cube loads it.
void TDecisionSource::Arrange() {
    rowDims_.clear();
    colDims_.clear();
    QList<int> order;
    for (int d = 0; d < places_.size(); ++d)
        if (places_[d].open && cube_ && cube_->DimensionLoaded(d)) order.append(d);
    std::sort(order.begin(), order.end(), [this](int a, int b) { return places_[a].order < places_[b].order; });
    for (int d : order) (places_[d].side == TDimensionPlace::Rows ? rowDims_ : colDims_).append(d);
}

// A side's keys: every combination of its dimensions' values that has rows, in value order, each
// group of an outer dimension followed by its subtotal, the grand total last.
QList<TDecisionSource::Key> TDecisionSource::sideKeys(const QList<int>& dims) const {
    QList<Key> keys;
    const int n = static_cast<int>(dims.size());
    // A side without dimensions still needs one row or column to carry the totals of the other
    // side.
    if (n == 0) {
        keys.append(Key{});
        return keys;
    }
    std::vector<Key> present;
    present.reserve(cube_->Rows().size());
    for (const TDecisionCube::Row& row : cube_->Rows()) {
        Key k(n);
        for (int i = 0; i < n; ++i) k[i] = row.dims[dims[i]];
        present.push_back(std::move(k));
    }
    // Keys compare entry by entry, so this sorts by the outer dimension first and puts equal outer
    // values next to each other. Both the duplicate removal and the subtotal logic below depend on
    // that.
    std::sort(present.begin(), present.end());
    present.erase(std::unique(present.begin(), present.end()), present.end());
    if (present.empty()) return keys;
    // Keeps the first `level` entries and marks the rest as totalled: {1, 2, 3} at level 1 becomes
    // {1, -1, -1}.
    auto subtotal = [n](const Key& of, int level) {
        Key k(of.begin(), of.begin() + level);
        k.resize(n, -1);
        return k;
    };
    // For the keys {0,0}, {0,1}, {1,0} with totals on, the result is {0,0}, {0,1}, {0,-1}, {1,0},
    // {1,-1}, {-1,-1}.
    for (size_t i = 0; i < present.size(); ++i) {
        keys.append(present[i]);
        if (!totals_) continue;
        // the groups the next key leaves, innermost first
        for (int level = n - 1; level >= 1; --level) {
            // The last key closes all its groups; testing that first also keeps the comparison
            // from reading past the end.
            const bool closes = i + 1 == present.size() ||
                                !std::equal(present[i].begin(), present[i].begin() + level, present[i + 1].begin());
            if (closes) keys.append(subtotal(present[i], level));
        }
    }
    if (totals_) keys.append(Key(n, -1));
    return keys;
}

// Recomputes keys and sums from scratch and emits LayoutChanged in any case, so an inactive or
// empty cube leaves the views with no rows.
void TDecisionSource::Relayout() {
    cells_.clear();
    rowKeys_.clear();
    colKeys_.clear();
    Arrange();
    if (cube_ && cube_->Active() && !cube_->Rows().empty() && summary_ < cube_->SummaryCount()) {
        rowKeys_ = sideKeys(rowDims_);
        colKeys_ = sideKeys(colDims_);
        const int nr = static_cast<int>(rowDims_.size()), nc = static_cast<int>(colDims_.size());
        // one pass over the cube's rows: each row adds to its cell and to every total above it
        Key key(nr + nc);
        for (const TDecisionCube::Row& row : cube_->Rows()) {
            const Money v = row.sums[summary_];
            // rl and cl say how many leading dimensions keep their value; the others become -1.
            // With two row dimensions, one column dimension and totals on, a row adds to 3 x 2 = 6
            // cells. With totals off each loop runs once, for the full key alone.
            for (int rl = totals_ ? 0 : nr; rl <= nr; ++rl) {
                for (int cl = totals_ ? 0 : nc; cl <= nc; ++cl) {
                    for (int i = 0; i < nr; ++i) key[i] = i < rl ? row.dims[rowDims_[i]] : -1;
                    for (int i = 0; i < nc; ++i) key[nr + i] = i < cl ? row.dims[colDims_[i]] : -1;
                    cells_[key] += v;
                }
            }
        }
    }
    emit LayoutChanged();
}

// For the key {3, -1, -1}, level 0 gives the text of value 3, level 1 the subtotal caption and
// level 2 nothing. A -1 at level 0 gives the grand total caption, as does an empty key.
QString TDecisionSource::label(const QList<int>& dims, const Key& key, int level) const {
    if (level < 0 || level >= static_cast<int>(key.size())) return key.empty() && level == 0 ? kGrandTotal : QString();
    const int total = totalLevel(key);
    if (total >= 0 && level > total) return QString();
    if (total >= 0 && level == total) return total == 0 ? kGrandTotal : kSubtotal;
    return cube_->Values(dims[level]).value(key[level]);
}

QString TDecisionSource::RowLabel(int r, int level) const {
    return r >= 0 && r < rowKeys_.size() ? label(rowDims_, rowKeys_[r], level) : QString();
}

QString TDecisionSource::ColumnLabel(int c, int level) const {
    return c >= 0 && c < colKeys_.size() ? label(colDims_, colKeys_[c], level) : QString();
}

// An empty result means that no data row has this combination, which is different from a sum of
// zero; the grid shows it as blank.
std::optional<Money> TDecisionSource::Cell(int r, int c) const {
    if (r < 0 || r >= rowKeys_.size() || c < 0 || c >= colKeys_.size()) return std::nullopt;
    Key key = rowKeys_[r];
    // Row entries first, then column entries: the same layout Relayout used when it filled cells_.
    key.insert(key.end(), colKeys_[c].begin(), colKeys_[c].end());
    const auto it = cells_.find(key);
    if (it == cells_.end()) return std::nullopt;
    return it->second;
}

QString TDecisionSource::CellText(int r, int c) const {
    const std::optional<Money> v = Cell(r, c);
    return v ? SummaryText(*v, cube_->Summary(summary_).format) : QString();
}

// --- grid ---------------------------------------------------------------------------------------

class TDecisionGrid::Model : public QAbstractTableModel {
public:
    explicit Model(TDecisionGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}
    // Rows, columns and headers may all differ after a layout, so the view is told to drop
    // everything it knew.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    TDecisionSource* source() const { return grid_->source_; }
    // At least one label column is kept while there is a source, so the total row has a place for
    // its caption when no dimension is on the rows.
    int labels() const { return source() ? std::max<int>(1, static_cast<int>(source()->RowDimensions().size())) : 0; }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !source() ? 0 : source()->RowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !source() || source()->RowCount() == 0 ? 0 : labels() + source()->ColumnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || !source()) return {};
        const int r = index.row(), c = index.column(), nl = labels();
        if (role == Qt::TextAlignmentRole) return c < nl ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::FontRole && (source()->RowTotalLevel(r) >= 0 || (c >= nl && source()->ColumnTotalLevel(c - nl) >= 0))) {
            QFont f = grid_->font();
            f.setBold(true);
            return f;
        }
        if (role != Qt::DisplayRole) return {};
        return grid_->CellText(r, c);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !source()) return {};
        const int nl = labels();
        const TDecisionCube* cube = source()->DecisionCube();
        if (section < nl) {
            const QList<int> dims = source()->RowDimensions();
            return dims.isEmpty() ? QString() : cube->Dimension(dims[section]).displayName;
        }
        const int c = section - nl;
        const QList<int> dims = source()->ColumnDimensions();
        // Without column dimensions the single value column is headed by the name of the summary
        // it shows.
        if (dims.isEmpty()) return cube->Summary(source()->CurrentSummary()).displayName;
        QStringList lines;
        // One line per column dimension. A total has blank labels below its caption, and those are
        // cut from the end so that the header is not padded with empty lines.
        for (int level = 0; level < dims.size(); ++level) lines.append(source()->ColumnLabel(c, level));
        while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines.join(u'\n');
    }

private:
    TDecisionGrid* grid_;
};

// The model is a child of the grid and is freed with it.
TDecisionGrid::TDecisionGrid(QWidget* parent) : QTableView(parent), model_(new Model(this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(colWidth_);
    SetDefaultRowHeight(17);
}

void TDecisionGrid::SetDecisionSource(TDecisionSource* source) {
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) connect(source_, &TDecisionSource::LayoutChanged, this, [this] { Relayout(); });
    Relayout();
}

void TDecisionGrid::SetDefaultColWidth(int width) {
    colWidth_ = width;
    horizontalHeader()->setDefaultSectionSize(width);
}

void TDecisionGrid::SetDefaultRowHeight(int height) {
    // Lowers the header's minimum where it is above the wanted height, so it does not stand in the
    // way of low rows. The minimum is never raised here.
    verticalHeader()->setMinimumSectionSize(std::min(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
}

void TDecisionGrid::Relayout() { model_->Reset(); }

// Columns below labels() hold row labels; the others are shifted by that count to reach the
// source's cells.
QString TDecisionGrid::CellText(int row, int column) const {
    if (!source_ || row < 0 || row >= source_->RowCount()) return {};
    const int nl = model_->labels();
    if (column < nl) {
        // a row label only where its group begins (or a total stands), as the pivot shows it
        const QString text = source_->RowLabel(row, column);
        if (row == 0 || text.isEmpty() || source_->RowTotalLevel(row) == column) return text;
        // A label is repeated if it or an outer one changed. For the rows A/x, A/y, B/y the second
        // row leaves A blank, while the third shows both B and y, though y stands above it too.
        for (int level = 0; level <= column; ++level)
            if (source_->RowLabel(row - 1, level) != source_->RowLabel(row, level)) return text;
        return {};
    }
    return source_->CellText(row, column - nl);
}

// --- graph --------------------------------------------------------------------------------------

TDecisionGraph::TDecisionGraph(QWidget* parent) : QWidget(parent) {
    setMinimumSize(320, 200);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void TDecisionGraph::SetDecisionSource(TDecisionSource* source) {
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    // A repaint is enough, because the bars are taken from the source afresh at each paint.
    if (source_) connect(source_, &TDecisionSource::LayoutChanged, this, [this] { update(); });
    update();
}

void TDecisionGraph::SetTitle(const QString& title) {
    title_ = title;
    update();
}

// Lists one bar per row and column pair, without the totals, which would repeat the amounts
// already drawn. A side with no dimensions has only its total, so there it is kept.
QList<TDecisionGraph::Bar> TDecisionGraph::Bars() const {
    QList<Bar> bars;
    if (!source_) return bars;
    const int levels = static_cast<int>(source_->RowDimensions().size());
    const int clevels = static_cast<int>(source_->ColumnDimensions().size());
    for (int r = 0; r < source_->RowCount(); ++r) {
        if (levels > 0 && source_->RowTotalLevel(r) >= 0) continue;
        QStringList category;
        for (int l = 0; l < levels; ++l) category.append(source_->RowLabel(r, l));
        for (int c = 0; c < source_->ColumnCount(); ++c) {
            if (clevels > 0 && source_->ColumnTotalLevel(c) >= 0) continue;
            QStringList series;
            for (int l = 0; l < clevels; ++l) series.append(source_->ColumnLabel(c, l));
            const std::optional<Money> v = source_->Cell(r, c);
            // A pair without data becomes a bar of height zero.
            bars.append({levels ? category.join(u'/') : kGrandTotal, series.join(u'/'), v ? v->toDouble() : 0.0});
        }
    }
    return bars;
}

void TDecisionGraph::paintEvent(QPaintEvent*) {
    QPainter g(this);
    const QFontMetrics fm(font());
    QRect area = rect().adjusted(10, 10, -10, -10);
    g.drawText(area, Qt::AlignHCenter | Qt::AlignTop, title_);
    area.setTop(area.top() + fm.height() + 6);
    const QList<Bar> bars = Bars();
    if (bars.isEmpty()) return;
    QStringList categories, series;
    // Starting both at 0 keeps the zero line within the scale, whether the values are all positive
    // or all negative.
    double top = 0, bottom = 0;
    for (const Bar& b : bars) {
        if (!categories.contains(b.category)) categories.append(b.category);
        if (!series.contains(b.series)) series.append(b.series);
        top = std::max(top, b.value);
        bottom = std::min(bottom, b.value);
    }
    static const QColor colours[] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(255, 255, 0), QColor(0, 0, 255),
                                     QColor(255, 0, 255), QColor(0, 255, 255), QColor(128, 0, 0), QColor(0, 128, 128)};
    // the legend on the right, the bars of each category side by side
    const int legendWidth = std::min(area.width() / 3, 160);
    // a value axis of round steps, so a bar can be read against it
    const double raw = (top - bottom > 0 ? top - bottom : 1) / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double axisStep = magnitude;
    // Picks the smallest of 1, 2, 5 or 10 times the power of ten that reaches the raw step. For
    // values from 0 to 730 the raw step is 146 and the power 100, so the step is 200 and the top
    // is rounded up to 800.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= raw) {
            axisStep = m * magnitude;
            break;
        }
    top = std::ceil(top / axisStep) * axisStep;
    bottom = std::floor(bottom / axisStep) * axisStep;
    const int decimals = axisStep < 1 ? 2 : 0;
    int axisWidth = 0;
    // The half step added to the limit keeps the top mark from being lost to rounding errors of
    // the repeated addition. The widest number is measured first because the plot's left edge
    // depends on it.
    for (double v = bottom; v <= top + axisStep / 2; v += axisStep)
        axisWidth = std::max(axisWidth, fm.horizontalAdvance(QString::number(v, 'f', decimals)));
    const QRect plot = area.adjusted(axisWidth + 8, 0, -legendWidth - 8, -fm.height() - 4);
    // Series that no longer fit the height get no legend entry, though their bars are still drawn.
    for (int s = 0; s < series.size() && s * (fm.height() + 2) < area.height(); ++s) {
        const QRect key(plot.right() + 8, area.top() + s * (fm.height() + 2), legendWidth, fm.height());
        g.fillRect(QRect(key.left(), key.top() + 2, fm.height() - 4, fm.height() - 4), colours[s % 8]);
        g.drawText(key.adjusted(fm.height() + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(series[s], Qt::ElideRight, legendWidth - fm.height()));
    }
    const double span = top - bottom > 0 ? top - bottom : 1;
    // Screen coordinates grow downwards, so the value is subtracted from the bottom edge.
    const auto yOf = [&](double v) { return plot.bottom() - static_cast<int>((v - bottom) / span * plot.height()); };
    g.drawLine(plot.left(), yOf(0), plot.right(), yOf(0));
    g.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom());
    for (double v = bottom; v <= top + axisStep / 2; v += axisStep) {
        const int y = yOf(v);
        g.drawLine(plot.left() - 4, y, plot.left(), y);
        g.drawText(QRect(area.left(), y - fm.height() / 2, axisWidth + 2, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v, 'f', decimals));
    }
    const double slot = double(plot.width()) / categories.size();
    // The bars of a category share 80% of its slot, leaving a tenth free on each side: a slot of
    // 100 pixels with 4 series gives bars 20 wide, starting 10 in.
    const double barWidth = std::max(1.0, slot * 0.8 / series.size());
    for (const Bar& b : bars) {
        const int ci = static_cast<int>(categories.indexOf(b.category)), si = static_cast<int>(series.indexOf(b.series));
        const int x = plot.left() + static_cast<int>(ci * slot + slot * 0.1 + si * barWidth);
        const int y0 = yOf(0), y1 = yOf(b.value);
        // Taking the smaller y and the absolute height lets a negative value hang below the zero
        // line. The colours repeat after eight series, in step with the legend.
        g.fillRect(QRect(x, std::min(y0, y1), static_cast<int>(barWidth), std::abs(y1 - y0)), colours[si % 8]);
    }
    // the categories' labels whole: every n-th one when they do not all fit
    int widest = 0;
    for (const QString& c : categories) widest = std::max(widest, fm.horizontalAdvance(c));
    // With a widest label of 94 pixels and slots of 40, 100 / 40 rounds up to 3, so every third
    // label is drawn.
    const int step = std::max(1, static_cast<int>(std::ceil((widest + 6) / slot)));
    for (int ci = 0; ci < categories.size(); ci += step) {
        const int centre = plot.left() + static_cast<int>(ci * slot + slot / 2);
        const QRect cell(centre - widest / 2 - 3, plot.bottom() + 2, widest + 6, fm.height());
        g.drawText(cell, Qt::AlignHCenter | Qt::AlignTop, categories[ci]);
    }
}

// --- pivot control ------------------------------------------------------------------------------

TDecisionPivot::TDecisionPivot(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    rows_ = new QGroupBox(QStringLiteral("行"), this);
    columns_ = new QGroupBox(QStringLiteral("列"), this);
    summaries_ = new QGroupBox(QStringLiteral("汇总"), this);
    for (QGroupBox* g : {rows_, columns_, summaries_}) {
        // A layout constructed with a widget installs itself there; the buttons are added to it
        // later.
        new QVBoxLayout(g);
        layout->addWidget(g);
    }
    layout->addStretch();
}

void TDecisionPivot::SetDecisionSource(TDecisionSource* source) {
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) connect(source_, &TDecisionSource::LayoutChanged, this, [this] { Refresh(); });
    Rebuild();
}

void TDecisionPivot::SetButtonSize(int width, int height) {
    buttonSize_ = QSize(width, height);
    for (QToolButton* b : dimButtons_ + sumButtons_) b->setFixedSize(buttonSize_);
}

// Creates the buttons for the dimensions and summaries the cube has now. Refresh only updates
// buttons that exist, so a different cube or added dimensions need a rebuild.
void TDecisionPivot::Rebuild() {
    qDeleteAll(dimButtons_);
    qDeleteAll(sumButtons_);
    dimButtons_.clear();
    sumButtons_.clear();
    const TDecisionCube* cube = source_ ? source_->DecisionCube() : nullptr;
    for (int d = 0; cube && d < cube->DimensionCount(); ++d) {
        // The parent is provisional: Refresh finds the button outside its group box and moves it
        // there.
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("dimension%1").arg(d));
        b->setText(cube->Dimension(d).displayName);
        b->setCheckable(true);
        b->setFixedSize(buttonSize_);
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        // Uses clicked, which setChecked does not emit, so the update in Refresh cannot call back
        // into the source.
        connect(b, &QToolButton::clicked, this, [this, d](bool open) {
            if (source_) source_->SetDimensionOpen(d, open);
        });
        connect(b, &QWidget::customContextMenuRequested, this, [this, b, d](const QPoint& at) {
            if (!source_) return;
            QMenu menu(b);
            const bool onRows = source_->DimensionPlace(d) == TDimensionPlace::Rows;
            QAction* move = menu.addAction(onRows ? QStringLiteral("移到列") : QStringLiteral("移到行"));
            // A dismissed menu returns null, which never equals the action. Moving a dimension
            // also opens it.
            if (menu.exec(b->mapToGlobal(at)) == move)
                source_->SetDimension(d, onRows ? TDimensionPlace::Columns : TDimensionPlace::Rows, true);
        });
        dimButtons_.append(b);
    }
    for (int s = 0; cube && s < cube->SummaryCount(); ++s) {
        auto* b = new QToolButton(summaries_);
        b->setObjectName(QStringLiteral("summary%1").arg(s));
        b->setText(cube->Summary(s).displayName);
        b->setCheckable(true);
        b->setFixedSize(buttonSize_);
        // Clicking the current summary would uncheck its button, but the layout this triggers
        // makes Refresh check it again.
        connect(b, &QToolButton::clicked, this, [this, s] {
            if (source_) source_->SetSummary(s);
        });
        summaries_->layout()->addWidget(b);
        sumButtons_.append(b);
    }
    Refresh();
}

void TDecisionPivot::Refresh() {
    if (!source_) return;
    for (int d = 0; d < dimButtons_.size(); ++d) {
        QToolButton* b = dimButtons_[d];
        QGroupBox* side = source_->DimensionPlace(d) == TDimensionPlace::Rows ? rows_ : columns_;
        // Moves a button only when its side has changed, so the others keep their positions in the
        // box.
        if (b->parentWidget() != side) {
            b->setParent(side);
            side->layout()->addWidget(b);
            // Changing the parent hides a widget, so it has to be shown again.
            b->show();
        }
        b->setChecked(source_->DimensionOpen(d));
    }
    // Exactly the current summary's button is checked, which makes the buttons act as a radio
    // group.
    for (int s = 0; s < sumButtons_.size(); ++s) sumButtons_[s]->setChecked(s == source_->CurrentSummary());
}
