/*
 * Keeps the rows of a query as strings in a table model, collects edits in memory and writes them
 * to one table in a single transaction. Each row holds its present values beside those last read
 * or saved; comparing the two finds the updates, a flag marks new rows, and removed rows leave
 * their old values in a separate list. ApplyUpdates turns these into one statement per kind of
 * change and, after the commit, makes the present values the new baseline. SetColumns and SetTable
 * have to be called before the grid is shown and saved. The delegate and view feed typed or picked
 * text into the model.
 */
#include "dictionaries/cachedgrid.h"

#include "foundation/db/datamodule.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableView>

#include <functional>

namespace {
// One row of the save failed: the unit is rolled back by the caller.
struct RowFailure {
    // Counted from 0; -1 when no row in the grid can be named, as for a deleted one.
    int row;
    QString message;
};
}  // namespace

TCachedColumn CachedColumn(const QString& field, const QString& title, int width, bool editable, const QStringList& pickTexts,
                           const QStringList& pickValues) {
    TCachedColumn c;
    c.field = field, c.title = title, c.width = width, c.editable = editable, c.pickTexts = pickTexts, c.pickValues = pickValues;
    return c;
}

TCachedColumn HiddenColumn(const QString& field) {
    TCachedColumn c = CachedColumn(field, QString(), 0, false);
    c.hidden = true;
    return c;
}

// Text still in an open cell editor is not yet in the model, so a save without this call would
// miss it. Does nothing unless a cell is being edited and the focus lies inside this view.
void TCachedView::Post() {
    if (!Typing()) return;
    QWidget* editor = QApplication::focusWidget();
    if (!editor || !isAncestorOf(editor)) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

TCachedRows::TCachedRows(QObject* parent) : QAbstractTableModel(parent) {}

// Load stores the names in upper case, so the lookup ignores case. Gives -1 for a field the query
// did not return.
int TCachedRows::FieldIndex(const QString& field) const { return static_cast<int>(fields_.indexOf(field.toUpper())); }

void TCachedRows::Load(const QString& sql, const DbBinds& binds) {
    DbQuery q(&dm().DBHis);
    q.SetSql(sql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
    q.Open();
    // The reset begins after the query has opened, so a refused query leaves the previous rows in
    // place.
    beginResetModel();
    fields_.clear();
    for (int i = 0; i < q.FieldCount(); ++i) fields_ << q.FieldName(i).toUpper();
    rows_.clear();
    deleted_.clear();
    for (; !q.Eof(); q.Next()) {
        Row r;
        for (int i = 0; i < q.FieldCount(); ++i) r.now << q.Field(i).AsString();
        r.old = r.now;
        rows_ << r;
    }
    loaded_ = rows_;
    endResetModel();
}

// The field names stay, so Append can still build rows of the right width afterwards.
void TCachedRows::Clear() {
    beginResetModel();
    rows_.clear();
    loaded_.clear();
    deleted_.clear();
    endResetModel();
}

QString TCachedRows::Value(int row, const QString& field) const {
    const int f = FieldIndex(field);
    if (row < 0 || row >= rows_.size() || f < 0) return {};
    return rows_[row].now.value(f);
}

void TCachedRows::SetValue(int row, const QString& field, const QString& value) {
    const int f = FieldIndex(field);
    if (row < 0 || row >= rows_.size() || f < 0) return;
    // The old values are left alone; the difference between the two is what marks the row for an
    // update.
    rows_[row].now[f] = value;
    // Fields follow the query and columns follow the grid, so the two indexes can differ. A field
    // without a column is still stored, but there is no cell to announce.
    const int c = [&] {
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }();
    if (c >= 0) emit dataChanged(index(row, c), index(row, c));
}

int TCachedRows::Append(const QStringList& fields, const QStringList& values) {
    const int at = static_cast<int>(rows_.size());
    beginInsertRows({}, at, at);
    Row r;
    for (int i = 0; i < fields_.size(); ++i) r.now << QString();
    r.inserted = true;
    rows_ << r;
    // The insertion must be finished before SetValue announces changes, as views do not know the
    // row until then. Fields without a matching value stay empty, and unknown names are skipped.
    endInsertRows();
    for (int i = 0; i < fields.size(); ++i) SetValue(at, fields[i], values.value(i));
    return at;
}

void TCachedRows::Remove(int row) {
    if (row < 0 || row >= rows_.size()) return;
    beginRemoveRows({}, row, row);
    // The old values are kept because the delete has to find the row as the table holds it: a cell
    // read as A and edited to B is still looked up as A. A row added here and not saved has
    // nothing to delete.
    if (!rows_[row].inserted) deleted_ << rows_[row].old;
    rows_.removeAt(row);
    endRemoveRows();
}

bool TCachedRows::IsNew(int row) const { return row >= 0 && row < rows_.size() && rows_[row].inserted; }

bool TCachedRows::HasChanges() const {
    if (!deleted_.isEmpty()) return true;
    for (const Row& r : rows_)
        if (r.inserted || r.now != r.old) return true;
    return false;
}

void TCachedRows::CancelUpdates() {
    beginResetModel();
    // The baseline is renewed by a successful save too, so this goes back to the last load or
    // save, whichever came later.
    rows_ = loaded_;
    deleted_.clear();
    endResetModel();
}

// Runs the statement for a single row and turns a database error into a RowFailure carrying that
// row. With oneRow set, touching no row or several also counts as a failure; inserts go without
// this check.
void TCachedRows::ExecOne(const QString& sql, const DbBinds& binds, int row, bool oneRow) {
    DbQuery q(&dm().DBHis);
    q.SetSql(sql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
    try {
        q.ExecSQL();
    } catch (const EDatabaseError& e) {
        throw RowFailure{row, e.message()};
    }
    ++statements_;
    if (oneRow && q.RowsAffected() != 1)
        throw RowFailure{row, q.RowsAffected() == 0 ? QStringLiteral("该行已被其他人修改或删除,请刷新后重试!")
                                                     : QStringLiteral("该行在表中不止一行,保存失败!")};
}

bool TCachedRows::ApplyUpdates(QString& message, int& failedRow) {
    statements_ = 0;
    failedRow = -1;
    QStringList where, sets, names, picked;
    // These named-parameter statements serve the row-by-row replay. The prefixes o_ and n_ let an
    // update bind the old and new value of the same column side by side.
    for (const QString& c : written_) {
        where << QStringLiteral("%1 = :o_%1").arg(c);
        sets << QStringLiteral("%1 = :n_%1").arg(c);
        names << QStringLiteral(":n_%1").arg(c);
    }
    const QString del = QStringLiteral("delete from %1 where %2").arg(table_, where.join(QStringLiteral(" and ")));
    const QString upd = QStringLiteral("update %1 set %2 where %3").arg(table_, sets.join(QStringLiteral(", ")),
                                                                      where.join(QStringLiteral(" and ")));
    const QString ins = QStringLiteral("insert into %1 (%2) values (%3)").arg(table_, written_.join(QStringLiteral(", ")),
                                                                             names.join(QStringLiteral(", ")));
    const auto binds = [this](const QStringList& values, const QString& prefix) {
        DbBinds b;
        for (const QString& c : written_) b << qMakePair(prefix + c, QVariant(values.value(FieldIndex(c))));
        return b;
    };
    // One statement per kind of change: the rows go as one JSON array, typed by the table's own row
    // type; each returns the ordinals it touched, so every update and delete is checked to one row.
    QStringList tSets, tWhere;
    for (const QString& c : written_) {
        tSets << QStringLiteral("%1 = n.%1").arg(c);
        tWhere << QStringLiteral("t.%1 = o.%1").arg(c);
        picked << QStringLiteral("n.%1").arg(c);
    }
    // Ordinals start at 1. The outer select gives, for each ordinal, the number of table rows
    // deleted; an ordinal that matched nothing is missing from the result.
    const QString arrayDel =
        QStringLiteral("with d as (delete from %1 t using jsonb_array_elements(cast(:rows as jsonb)) with ordinality e(j, ord),"
                       " jsonb_populate_record(null::%1, e.j) o where %2 returning e.ord)"
                       " select ord, count(*) from d group by ord")
            .arg(table_, tWhere.join(QStringLiteral(" and ")));
    const QString arrayUpd =
        QStringLiteral("with u as (update %1 t set %2 from jsonb_array_elements(cast(:rows as jsonb)) with ordinality e(j, ord),"
                       " jsonb_populate_record(null::%1, e.j->'n') n, jsonb_populate_record(null::%1, e.j->'o') o"
                       " where %3 returning e.ord) select ord, count(*) from u group by ord")
            .arg(table_, tSets.join(QStringLiteral(", ")), tWhere.join(QStringLiteral(" and ")));
    // Sorted by ordinal, so new rows are inserted in grid order.
    const QString arrayIns = QStringLiteral("insert into %1 (%2) select %3 from jsonb_array_elements(cast(:rows as jsonb)) with ordinality e(j, ord),"
                                            " jsonb_populate_record(null::%1, e.j) n order by e.ord")
                                 .arg(table_, written_.join(QStringLiteral(", ")), picked.join(QStringLiteral(", ")));
    const auto record = [this](const QStringList& values) {
        QJsonObject o;
        for (const QString& c : written_) {
            const QString v = values.value(FieldIndex(c));
            // PostgreSQL folds unquoted column names to lower case and jsonb_populate_record
            // matches keys exactly, hence toLower. A null string becomes SQL NULL, while an empty
            // one stays an empty string.
            o.insert(c.toLower(), v.isNull() ? QJsonValue() : QJsonValue(v));
        }
        return o;
    };
    QList<int> updated, inserted;
    for (int r = 0; r < rows_.size(); ++r) {
        // A new row goes to the inserts however often it was edited since, because its present
        // values already hold those edits.
        if (rows_[r].inserted) inserted << r;
        else if (rows_[r].now != rows_[r].old) updated << r;
    }
    // Runs one kind's statement; a refused statement is replayed row by row (its changes undone)
    // to name the row to blame. `rowOf` maps an ordinal to the grid row (-1: none).
    const auto runKind = [&](const QString& sql, const QJsonArray& rowsJson, bool checked, const std::function<int(int)>& rowOf,
                             const std::function<void(int)>& replay) {
        if (rowsJson.isEmpty()) return;
        DbQuery q(&dm().DBHis);
        q.SetSql(sql);
        q.Bind(QStringLiteral("rows"), QString::fromUtf8(QJsonDocument(rowsJson).toJson(QJsonDocument::Compact)));
        try {
            if (checked) q.Open();
            else q.ExecSQL();
        } catch (const EDatabaseError& e) {
            ++statements_;
            // If the second of three updates is refused, replay(0) passes and replay(1) throws
            // with its grid row. The throw below is reached when each row passes alone, and then
            // no row is named. Either way the caller rolls back, so nothing replayed is kept.
            for (int i = 0; i < rowsJson.size(); ++i) replay(i);  // throws at the row the server refuses
            throw RowFailure{-1, e.message()};
        }
        ++statements_;
        if (!checked) return;
        QHash<int, int> touched;
        for (; !q.Eof(); q.Next()) touched.insert(q.Field(0).AsString().toInt(), q.Field(1).AsString().toInt());
        for (int i = 0; i < rowsJson.size(); ++i) {
            // Array index i has ordinal i + 1. If three rows were sent and ordinals 1 and 3 came
            // back, index 1 looks up 2, gets 0 and is reported as changed or deleted by someone
            // else.
            const int n = touched.value(i + 1);
            if (n != 1)
                throw RowFailure{rowOf(i), n == 0 ? QStringLiteral("该行已被其他人修改或删除,请刷新后重试!")
                                                  : QStringLiteral("该行在表中不止一行,保存失败!")};
        }
    };
    try {
        QJsonArray dels, upds, inss;
        for (const QStringList& old : deleted_) dels << record(old);
        for (int r : updated) upds << QJsonObject{{QStringLiteral("n"), record(rows_[r].now)}, {QStringLiteral("o"), record(rows_[r].old)}};
        for (int r : inserted) inss << record(rows_[r].now);
        // Deletes go first, so a key freed by a removed row can be used again by an updated or new
        // one in the same save.
        runKind(arrayDel, dels, true, [](int) { return -1; },
                [&](int i) { ExecOne(del, binds(deleted_[i], QStringLiteral("o_")), -1, true); });
        runKind(arrayUpd, upds, true, [&](int i) { return updated[i]; }, [&](int i) {
            DbBinds b = binds(rows_[updated[i]].now, QStringLiteral("n_"));
            b += binds(rows_[updated[i]].old, QStringLiteral("o_"));
            ExecOne(upd, b, updated[i], true);
        });
        runKind(arrayIns, inss, false, [&](int i) { return inserted[i]; },
                [&](int i) { ExecOne(ins, binds(rows_[inserted[i]].now, QStringLiteral("n_")), inserted[i], false); });
        // Inside the try block, so an error raised by the commit is also rolled back and reported,
        // with failedRow still -1.
        ExecSql(QStringLiteral("Commit"));
    } catch (const RowFailure& f) {
        RollBackQuietly();
        failedRow = f.row;
        // The text counts rows from 1 like the vertical header, while failedRow counts from 0.
        message = f.row >= 0 ? QStringLiteral("第%1行: %2").arg(f.row + 1).arg(f.message) : f.message;
        return false;
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        message = e.message();
        return false;
    }
    // Reached after the commit alone. Without this step the next save would insert the new rows
    // again and look for updated rows by outdated values.
    for (Row& r : rows_) {
        r.old = r.now;
        r.inserted = false;
    }
    deleted_.clear();
    loaded_ = rows_;
    return true;
}

int TCachedRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
int TCachedRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(columns_.size()); }

QVariant TCachedRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const TCachedColumn& c = columns_[index.column()];
    const QString v = Value(index.row(), c.field);
    if (c.pickValues.isEmpty()) return v;
    // For a pick column both the display and the edit role give the text, not the stored value:
    // with values 0 and 1, a stored 1 shows the second text. A value outside the list shows as
    // blank and stays stored.
    const qsizetype i = c.pickValues.indexOf(v);
    return i < 0 ? QString() : c.pickTexts.value(i);
}

bool TCachedRows::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const TCachedColumn& c = columns_[index.column()];
    QString v = value.toString();
    if (!c.pickValues.isEmpty()) {
        // The reverse of data: the picked text is turned back into its value. A text not in the
        // list stores an empty value.
        const qsizetype i = c.pickTexts.indexOf(v);
        v = i < 0 ? QString() : c.pickValues.value(i);
    }
    SetValue(index.row(), c.field, v);
    return true;
}

Qt::ItemFlags TCachedRows::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A cell can be edited when both the model and its column allow it. The model starts
    // read-only, so the grid is locked until SetReadOnly(false).
    if (index.isValid() && !readOnly_ && columns_[index.column()].editable) f |= Qt::ItemIsEditable;
    return f;
}

QVariant TCachedRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    return columns_.value(section).title;
}

void TCachedRows::SetReadOnly(bool on) {
    readOnly_ = on;
    // Announces the whole grid so that views refresh. An empty model has no valid corner cells to
    // name.
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QWidget* TCachedPickDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The view must use TCachedRows directly; with a proxy model in between the cast would give
    // null.
    const auto* rows = qobject_cast<const TCachedRows*>(index.model());
    const TCachedColumn& c = rows->Columns()[index.column()];
    if (c.pickTexts.isEmpty()) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* box = new QComboBox(parent);
    box->addItems(c.pickTexts);
    return box;
}

void TCachedPickDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // A blank cell text that is not among the choices gives index -1, so the box opens with
        // nothing chosen.
        box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TCachedPickDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // Passes on the text, because setData does the translation into the stored value.
        model->setData(index, box->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

QPushButton* DictionaryButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

void ShowCachedRows(QTableView* view, TCachedRows* rows) {
    // The model comes first, since widths and hidden flags apply to columns the view already has.
    // SetColumns sends no signal, so the columns should be in place by now.
    view->setModel(rows);
    // A view does not take ownership of its delegate; the view as parent is what deletes it.
    view->setItemDelegate(new TCachedPickDelegate(view));
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // A single click just selects a cell; editing starts on a double click, the edit key or
    // typing.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    for (int i = 0; i < rows->Columns().size(); ++i) {
        view->setColumnWidth(i, rows->Columns()[i].width);
        view->setColumnHidden(i, rows->Columns()[i].hidden);
    }
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->setDefaultSectionSize(22);
}
