/*
 * Runs a query, holds its rows in memory and shows them in a table view whose columns are kept
 * apart from the query's fields. TGridQuery reads everything at once or, when key columns are set,
 * in batches that start after the last key read; its signals make the grid reset or insert rows.
 * The model finds each cell by the field name of its column, and the view's scrolling pulls
 * further batches through it. A change to a TColumnEh goes to its grid, which applies it to the
 * header.
 */
#include "foundation/ui/dbgrid.h"

#include <limits>

#include "foundation/db/datamodule.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <algorithm>

// ---- TGridQuery --------------------------------------------------------------------------------

TGridQuery::TGridQuery(QObject* parent) : QObject(parent) {}

// The binds belong to the old text and are dropped, so Bind has to come after SetSql.
void TGridQuery::SetSql(const QString& sql) {
    sql_ = sql;
    binds_.clear();
}

// Names match without regard to case or a leading colon: binding ":Id" and then "ID" leaves one
// entry with the second value.
void TGridQuery::Bind(const QString& name, const QVariant& value) {
    const QString key = name.startsWith(u':') ? name.mid(1) : name;
    for (auto& b : binds_) {
        if (b.first.compare(key, Qt::CaseInsensitive) == 0) {
            b.second = value;
            return;
        }
    }
    binds_.append({key, value});
}

void TGridQuery::SetIncremental(int batch, const QStringList& keys, bool oneIndex) {
    // Without keys there is no place to continue from, so the batch size becomes 0 and Open reads
    // all rows in one statement.
    batch_ = keys.isEmpty() ? 0 : std::max(0, batch);
    keys_ = keys;
    oneIndex_ = oneIndex;
}

// Appends the rows to `into` and leaves those already there alone. ReadBatch relies on this when
// it fills one batch from two statements.
void TGridQuery::Read(const QString& sql, const DbBinds& binds, QList<QList<DbField>>& into) {
    DbQuery q(connection_ ? connection_ : &frmDB->DBHis);
    q.SetSql(sql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
    q.Open();
    lastSql_ = sql;
    lastBinds_ = binds;
    // Only the first statement after Close sets the field names; later batches come from the same
    // select and share them.
    if (fields_.isEmpty())
        for (int i = 0; i < q.FieldCount(); ++i) fields_ << q.FieldName(i);
    const int n = q.FieldCount();
    QList<bool> numeric;
    for (int i = 0; i < n; ++i) numeric << q.FieldIsNumeric(i);
    // the values moved, not copied: a list of many rows is read once
    QList<QList<QVariant>> rows = q.TakeRows();
    into.reserve(into.size() + rows.size());
    for (QList<QVariant>& values : rows) {
        QList<DbField> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row.emplaceBack(std::move(values[i]), numeric[i]);
        into << std::move(row);
    }
}

// Asks for one row more than `limit`; that extra row only shows that more follow, and is cut off
// again. With limit 3 and keys 1, 2, 3, 4 the fourth row is dropped and the result is true. Rows
// are taken by key comparison, not by offset, so the keys must be names of result columns, visible
// outside the kv_page subselect.
bool TGridQuery::ReadBatch(int limit, QList<QList<DbField>>& into) {
    // Each batch is planned for its own values: a plan kept without them cannot turn a typed prefix
    // into an index range or see where the batch starts, and reads every match at every batch.
    const QString base = QLatin1String(kReplanMark) + QStringLiteral(" select * from (") + sql_ + QStringLiteral(") kv_page");
    const QString order = QStringLiteral(" order by ") + keys_.join(QStringLiteral(", "));
    const auto limited = [](int rows) { return QStringLiteral(" limit %1").arg(rows); };
    const qsizetype before = into.size();
    if (rows_.isEmpty()) {
        Read(base + order + limited(limit + 1), binds_, into);
    } else {
        // After the last row read, in the order of the keys.
        const QList<DbField>& last = rows_.last();
        DbBinds binds = binds_;
        QStringList after;
        for (int i = 0; i < keys_.size(); ++i) {
            const QString name = QStringLiteral("kv_key%1").arg(i);
            const QVariant v = last.value(keyFields_[i]).Value();
            // An empty text would travel as NULL, and nothing compares after NULL.
            if (v.typeId() == QMetaType::QString && !v.isNull() && v.toString().isEmpty()) {
                after << QStringLiteral("''");
                continue;
            }
            after << u':' + name;
            binds.append({name, v});
        }
        // Compares the keys after the first, for use once the first is NULL. With a single key all
        // the NULL rows are ties, which ReadTied has read whole, so "false" rightly finds nothing
        // more.
        const QString rest = keys_.size() > 1 ? QStringLiteral("(%1) > (%2)")
                                                    .arg(keys_.mid(1).join(QStringLiteral(", ")),
                                                         after.mid(1).join(QStringLiteral(", ")))
                                              : QStringLiteral("false");
        // The last row read already had a NULL first key. A row comparison with NULL yields no
        // match, so this key is tested with "is null" and only the others are compared.
        if (inNullTail_) {
            Read(base + QStringLiteral(" where %1 is null and %2").arg(keys_[0], rest) + order + limited(limit + 1), binds,
                 into);
        } else {
            // The first key alone lets the server start at its place in an index when the keys span
            // several tables.
            const QString start = oneIndex_ ? QString() : QStringLiteral("%1 >= %2 and ").arg(keys_[0], after[0]);
            // arg() works on the literal piece alone and the base text is joined outside it, so a
            // "%1" within sql_ is not replaced. The extra condition on the first key follows from
            // the row comparison and does not change which rows match.
            Read(base + QStringLiteral(" where %1(%2) > (%3)")
                            .arg(start, keys_.join(QStringLiteral(", ")), after.join(QStringLiteral(", "))) +
                     order + limited(limit + 1),
                 binds, into);
            // Fills the batch up from the NULL rows. With limit 200 and 150 rows found, 51 are
            // asked for, so the extra row can still show up. This statement has no key
            // placeholders, hence binds_ and not binds.
            const int got = static_cast<int>(into.size() - before);
            // Rows whose first key is NULL come after all the others.
            if (got <= limit)
                Read(base + QStringLiteral(" where %1 is null").arg(keys_[0]) + order + limited(limit + 1 - got), binds_,
                     into);
        }
    }
    // The positions can be looked up only now, as the field names are known after the first read.
    // A key that is not in the result gives -1, which Open turns into an error.
    if (keyFields_.isEmpty())
        for (const QString& k : keys_) keyFields_ << FieldIndex(k);
    const bool more = into.size() - before > limit;
    if (more && !keyFields_.contains(-1) && SameKeys(into[before + limit - 1], into[before + limit])) {
        // The batch would end inside rows of equal keys, and the next one, starting after those
        // keys, would lose the rest of them: the tied rows are read whole, in one statement.
        const QList<DbField> tied = into[before + limit - 1];
        // With limit 3 and keys 1, 2, 2, 2 the third and fourth rows tie: cut goes from 2 to 1,
        // only key 1 stays, and ReadTied then brings every row of key 2. The batch may so end up
        // longer than the limit.
        qsizetype cut = before + limit - 1;
        while (cut > before && SameKeys(into[cut - 1], tied)) --cut;
        into.resize(cut);
        ReadTied(base + order, tied, into);
    } else if (more) {
        into.resize(before + limit);
    }
    // An empty batch keeps the flag as it was. Otherwise the last row decides which form of
    // condition the next batch uses.
    if (!into.isEmpty()) inNullTail_ = into.last().value(keyFields_.value(0, -1)).IsNull();
    // After a tied read this can be true with nothing left; the next batch is then empty, which
    // AppendBatch accepts.
    return more;
}

// Two NULLs count as equal here, unlike in SQL, so rows with NULL keys are recognised as ties as
// well.
bool TGridQuery::SameKeys(const QList<DbField>& a, const QList<DbField>& b) const {
    for (const int f : keyFields_) {
        const DbField x = a.value(f), y = b.value(f);
        if (x.IsNull() != y.IsNull() || (!x.IsNull() && x.Value() != y.Value())) return false;
    }
    return true;
}

// Reads all the rows whose keys equal those of `row`, without a limit. NULL needs "is null",
// because "= NULL" matches no row.
void TGridQuery::ReadTied(const QString& ordered, const QList<DbField>& row, QList<QList<DbField>>& into) {
    DbBinds binds = binds_;
    QStringList equal;
    for (int i = 0; i < keys_.size(); ++i) {
        const DbField f = row.value(keyFields_[i]);
        if (f.IsNull()) {
            equal << keys_[i] + QStringLiteral(" is null");
        } else if (f.Value().typeId() == QMetaType::QString && f.Value().toString().isEmpty()) {
            equal << keys_[i] + QStringLiteral(" = ''");  // an empty text would travel as NULL
        } else {
            const QString name = QStringLiteral("kv_tie%1").arg(i);
            equal << QStringLiteral("%1 = :%2").arg(keys_[i], name);
            binds.append({name, f.Value()});
        }
    }
    // The condition has to go in front of the ordering. The last " order by " is the one ReadBatch
    // added; an earlier one may belong to sql_ itself.
    const qsizetype orderAt = ordered.lastIndexOf(QStringLiteral(" order by "));
    Read(ordered.left(orderAt) + QStringLiteral(" where ") + equal.join(QStringLiteral(" and ")) + ordered.mid(orderAt), binds,
         into);
}

void TGridQuery::Open() {
    Close();
    if (batch_ > 0) {
        next_ = batch_;
        more_ = ReadBatch(batch_, rows_);
        // Without all the key positions neither the next start nor a tie can be worked out, so the
        // query is closed before the error goes out.
        if (keyFields_.contains(-1)) {
            Close();
            throw EDatabaseError(QStringLiteral("ERROR:  分批读取的键不在查询结果中：") + keys_.join(u','));
        }
    } else {
        Read(sql_, binds_, rows_);
    }
    active_ = true;
    emit DataChanged();
}

void TGridQuery::FetchMore() {
    if (!CanFetchMore()) return;
    // Batches grow while the reader keeps scrolling, so reading a long list to its end takes few statements.
    next_ = std::min(next_ * 2, batch_ * 4);
    AppendBatch(next_);
}

void TGridQuery::FetchAll() {
    // everything that is left in one statement: a print or an export wants all of it at once
    if (CanFetchMore()) AppendBatch(std::numeric_limits<int>::max() - 1);
}

void TGridQuery::AppendBatch(int limit) {
    // Read into a list of its own: the model must announce an insertion before rows_ grows. If the
    // read throws, rows_ and more_ stay as they were and the fetch can be repeated.
    QList<QList<DbField>> batch;
    // ReadBatch continues after the last of the rows read so far; the new ones are appended below.
    more_ = ReadBatch(limit, batch);
    if (batch.isEmpty()) return;
    const int first = static_cast<int>(rows_.size());
    emit RowsAboutToBeAppended(first, first + static_cast<int>(batch.size()) - 1);
    rows_.append(std::move(batch));  // moved: a long rest is not copied row by row
    emit RowsAppended();
}


// The SQL and its binds stay, so Open can run the same query again. Emptying fields_ and
// keyFields_ makes that run take the names and key positions anew.
void TGridQuery::Close() {
    const bool wasActive = active_;
    active_ = false;
    more_ = false;
    inNullTail_ = false;
    keyFields_.clear();
    fields_.clear();
    rows_.clear();
    if (wasActive) emit DataChanged();
}

// The first match wins when two fields share a name; -1 means none, which Field answers with an
// empty DbField.
int TGridQuery::FieldIndex(const QString& name) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

DbField TGridQuery::Field(int row, int field) const {
    if (row < 0 || row >= rows_.size() || field < 0 || field >= rows_[row].size()) return {};
    return rows_[row][field];
}

// Changes the cell in memory only; no statement is sent. DataChanged then resets the whole grid.
void TGridQuery::SetText(int row, int field, const QString& text) {
    if (row < 0 || row >= rows_.size() || field < 0 || field >= rows_[row].size()) return;
    rows_[row][field] = DbField(text, false);
    emit DataChanged();
}

// Sorts the rows in memory by several fields, the first one leading. Names that are not in the
// result are skipped, and if none is left nothing is sorted or signalled.
void TGridQuery::SortRows(const QList<QPair<QString, bool>>& keys) {
    QList<QPair<int, bool>> at;
    for (const auto& [name, descending] : keys) {
        const int f = FieldIndex(name);
        if (f >= 0) at.append({f, descending});
    }
    if (!active_ || at.isEmpty()) return;
    // -1, 0, 1 in ascending order: NULLs after every value
    const auto compare = [](const DbField& a, const DbField& b) {
        if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? 1 : -1);
        // Only two numeric fields compare as numbers, which puts 9 before 10; as text "10" would
        // come first.
        if (a.IsNumeric() && b.IsNumeric()) {
            const double x = a.AsFloat(), y = b.AsFloat();
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        const int c = a.AsString().compare(b.AsString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
    // Stable, so rows equal in all the keys keep their former order. Descending turns the whole
    // comparison round, NULLs included: 2, NULL, 1 becomes NULL, 2, 1.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const QList<DbField>& a, const QList<DbField>& b) {
        for (const auto& [f, descending] : at) {
            const int c = compare(a.value(f), b.value(f));
            if (c != 0) return descending ? c > 0 : c < 0;
        }
        return false;
    });
    emit DataChanged();
}

QString TGridQuery::DisplayText(int row, const QString& fieldName) const {
    return Field(row, FieldIndex(fieldName)).DisplayText();
}

// ---- TColumnEh ---------------------------------------------------------------------------------

TColumnEh::TColumnEh(TDBGridEh* grid, QString field, QString title, int width)
    : grid_(grid), field_(std::move(field)), title_(std::move(title)), width_(width) {}

void TColumnEh::SetTitle(const QString& title) {
    title_ = title;
    grid_->ColumnChanged(this);
}

void TColumnEh::SetVisible(bool visible) {
    visible_ = visible;
    grid_->ColumnChanged(this);
}

void TColumnEh::SetWidth(int width) {
    width_ = std::max(0, width);
    grid_->ColumnChanged(this);
}

// Searched by address at each call, as MoveColumn changes positions; -1 when the grid does not
// hold this column.
int TColumnEh::Index() const {
    for (int i = 0; i < grid_->ColumnCount(); ++i)
        if (grid_->Columns(i) == this) return i;
    return -1;
}

// ---- the view's model: grid columns over dataset fields -----------------------------------------

class TDBGridEh::Model : public QAbstractTableModel {
public:
    explicit Model(TDBGridEh* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // Counts the rows read so far, not those the server still has; the view learns of the rest
        // through canFetchMore.
        return parent.isValid() || !grid_->data_ ? 0 : grid_->data_->RecordCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : grid_->ColumnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || !grid_->data_) return {};
        return grid_->data_->DisplayText(index.row(), grid_->Columns(index.column())->FieldName());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= grid_->ColumnCount())
            return QAbstractTableModel::headerData(section, orientation, role);
        const TColumnEh* c = grid_->Columns(section);
        // a title "group|column" (or "group||column") stands on two lines
        QString title = c->Title();
        // Done before the line breaks, so that "a||b" gives two lines and not three with an empty
        // one between.
        title.replace(QStringLiteral("||"), QStringLiteral("|"));
        title.replace(u'|', u'\n');
        switch (c->SortMarker()) {
            case TSortMarkerEh::smUpEh:
                return title + QStringLiteral(" ▲");
            case TSortMarkerEh::smDownEh:
                return title + QStringLiteral(" ▼");
            default:
                return title;
        }
    }
    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && grid_->data_ && grid_->data_->CanFetchMore();
    }
    // Called by the view while it scrolls, so an exception must not pass from here into Qt's event
    // handling.
    void fetchMore(const QModelIndex& parent) override {
        if (parent.isValid() || !grid_->data_) return;
        try {
            grid_->data_->FetchMore();
        } catch (const EDatabaseError&) {
            // The rows read so far stay; the next scroll to the end tries again.
        }
    }
    void reset() {
        beginResetModel();
        endResetModel();
    }
    // Goes with endAppend: the rows may be added to the query only between the two calls, as
    // AppendBatch does.
    void beginAppend(int first, int last) { beginInsertRows({}, first, last); }
    void endAppend() { endInsertRows(); }
    void titlesChanged() { emit headerDataChanged(Qt::Horizontal, 0, std::max(0, grid_->ColumnCount() - 1)); }

private:
    TDBGridEh* grid_;
};

// ---- TDBGridEh ---------------------------------------------------------------------------------

TDBGridEh::TDBGridEh(QWidget* parent) : QTableView(parent), model_(new Model(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGridEh::TitleClicked);
    // Stores a width the user drags. Sizes the grid sets itself are skipped through applying_, and
    // so is 0, the size of a hidden section, so a column comes back with its former width.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!applying_ && size > 0 && section < ColumnCount()) columns_[section]->width_ = size;
    });
}

TDBGridEh::~TDBGridEh() = default;

void TDBGridEh::SetDataSet(TGridQuery* data) {
    // Without this the former query would go on resetting this grid and inserting rows into its
    // model.
    if (data_) disconnect(data_, nullptr, this, nullptr);
    data_ = data;
    if (data_) {
        connect(data_, &TGridQuery::DataChanged, this, &TDBGridEh::DataReset);
        connect(data_, &TGridQuery::RowsAboutToBeAppended, this,
                [this](int first, int last) { model_->beginAppend(first, last); });
        connect(data_, &TGridQuery::RowsAppended, this, [this] { model_->endAppend(); });
    }
    DataReset();
}

// While the default columns are in use they are rebuilt from the fields of the open query, so a
// TColumnEh pointer to one of them does not survive this call. marked_ points at the same objects
// and has to be cleared with them.
void TDBGridEh::DataReset() {
    if (defaultColumns_ && data_ && data_->Active()) {
        columns_.clear();
        marked_.clear();
        for (int i = 0; i < data_->FieldCount(); ++i)
            columns_.emplace_back(new TColumnEh(this, data_->FieldName(i), data_->FieldName(i), 64));
    }
    ApplyLayout();
    if (model()->rowCount() > 0 && ColumnCount() > 0) setCurrentIndex(model()->index(0, std::max(0, SelectedIndex())));
}

// The first column added by hand discards the default ones and ends their rebuilding. A null title
// takes the field name, while an empty one that is not null leaves the header blank.
TColumnEh* TDBGridEh::AddColumn(const QString& fieldName, const QString& title, int width) {
    if (defaultColumns_) {
        columns_.clear();
        marked_.clear();
        defaultColumns_ = false;
    }
    columns_.emplace_back(new TColumnEh(this, fieldName, title.isNull() ? fieldName : title, width));
    ApplyLayout();
    return columns_.back().get();
}

TColumnEh* TDBGridEh::Columns(int index) const {
    return index >= 0 && index < ColumnCount() ? columns_[index].get() : nullptr;
}

void TDBGridEh::MoveColumn(int from, int to) {
    if (from < 0 || from >= ColumnCount() || to < 0 || to >= ColumnCount() || from == to) return;
    // Taken before ApplyLayout, whose model reset loses the current cell.
    const int row = Row();
    auto moved = std::move(columns_[from]);
    columns_.erase(columns_.begin() + from);
    // `to` is the final position, as the column is already out of the list: moving 0 to 2 in A, B,
    // C, D gives B, C, A, D. Only the holder moves, so TColumnEh pointers and marked_ stay valid.
    columns_.insert(columns_.begin() + to, std::move(moved));
    ApplyLayout();
    if (row >= 0) SetCurrentCell(row, to);
}

// marked_ keeps the columns in the order they were first marked. After A and then B, marking A
// again with keepOthers changes its direction but not its place.
void TDBGridEh::SetSortMarker(int column, TSortMarkerEh marker, bool keepOthers) {
    TColumnEh* c = Columns(column);
    if (!c) return;
    if (!keepOthers) {
        for (TColumnEh* m : marked_)
            if (m != c) m->marker_ = TSortMarkerEh::smNoneEh;
        marked_.removeIf([c](TColumnEh* m) { return m != c; });
    }
    c->marker_ = marker;
    if (marker == TSortMarkerEh::smNoneEh)
        marked_.removeAll(c);
    else if (!marked_.contains(c))
        marked_.append(c);
    model_->titlesChanged();
}

void TDBGridEh::ClearSortMarkers() {
    for (TColumnEh* m : marked_) m->marker_ = TSortMarkerEh::smNoneEh;
    marked_.clear();
    model_->titlesChanged();
}

int TDBGridEh::SelectedIndex() const { return currentIndex().isValid() ? currentIndex().column() : -1; }

void TDBGridEh::SetSelectedIndex(int column) { SetCurrentCell(std::max(0, Row()), column); }

// The row in the dataset. With a filter set, the view's index belongs to the proxy and has to be
// mapped back.
int TDBGridEh::Row() const {
    const QModelIndex i = filter_ ? filter_->mapToSource(currentIndex()) : currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Takes a dataset row; if the filter hides it, the mapped index is invalid and the current cell
// stays where it is.
void TDBGridEh::SetCurrentCell(int row, int column) {
    QModelIndex i = model_->index(row, column);
    if (filter_) i = filter_->mapFromSource(i);
    if (i.isValid()) setCurrentIndex(i);
}

void TDBGridEh::SetRowFilter(QSortFilterProxyModel* filter) {
    if (filter == filter_.data()) return;
    // Both are saved first because setModel drops the current index. The same dataset row is
    // chosen again afterwards or, if the new filter hides it, the first visible row.
    const int row = Row();
    const int column = std::max(0, SelectedIndex());
    filter_ = filter;
    if (filter_) filter_->setSourceModel(model_);
    setModel(filter_ ? static_cast<QAbstractItemModel*>(filter_.data()) : model_);
    // The header starts over with the new model, so hidden columns and widths have to be set
    // again.
    ApplyLayout();
    if (row >= 0) SetCurrentCell(row, column);
    if (!currentIndex().isValid() && model()->rowCount() > 0) setCurrentIndex(model()->index(0, column));
}

int TDBGridEh::VisibleRowCount() const { return model()->rowCount(); }

// Turns a row as displayed into its dataset row, or -1 when there is no such row.
int TDBGridEh::VisibleRecord(int visibleRow) const {
    const QModelIndex i = model()->index(visibleRow, 0);
    const QModelIndex s = filter_ ? filter_->mapToSource(i) : i;
    return s.isValid() ? s.row() : -1;
}

void TDBGridEh::ColumnChanged(TColumnEh* column) {
    const int i = column->Index();
    if (i < 0) return;
    // Keeps the sectionResized handler from storing sizes that come from this change and not from
    // the user.
    applying_ = true;
    setColumnHidden(i, !column->visible_);
    if (column->visible_) setColumnWidth(i, column->width_);
    applying_ = false;
    model_->titlesChanged();
}

void TDBGridEh::ApplyLayout() {
    // The reset comes first, so that the header has a section for each column before it is hidden
    // or sized.
    model_->reset();
    applying_ = true;
    for (int i = 0; i < ColumnCount(); ++i) {
        setColumnHidden(i, !columns_[i]->visible_);
        if (columns_[i]->visible_) setColumnWidth(i, columns_[i]->width_);
    }
    applying_ = false;
}

// A first click sets smDownEh and further clicks switch between it and smUpEh; with Ctrl the other
// columns keep their markers. The marker is set before TitleClick goes out, so a handler sees the
// new direction. No rows are reordered here.
void TDBGridEh::TitleClicked(int section) {
    TColumnEh* c = Columns(section);
    if (!c) return;
    const bool add = QApplication::keyboardModifiers() & Qt::ControlModifier;
    SetSortMarker(section,
                  c->marker_ == TSortMarkerEh::smDownEh ? TSortMarkerEh::smUpEh : TSortMarkerEh::smDownEh,
                  add);
    emit TitleClick(c);
}
