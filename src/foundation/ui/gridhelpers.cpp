/*
 * Keeps data grids and plain item lists looking and behaving alike across windows. Column layouts
 * go to a table as one row per column and are read back in column order, so a saved grid is
 * rebuilt from left to right. Sort markers are turned into ORDER BY text, either by cutting the
 * query at its ORDER or by overwriting its last line, and the query is then reopened with the
 * values it had. The rest sizes columns, steps the current cell, finds the main window's parts and
 * builds small lists. Nothing here keeps state between calls; it lives in the grids, the query and
 * the database.
 */
#include "foundation/ui/gridhelpers.h"

#include "foundation/ui/basewindows.h"
#include "foundation/db/datamodule.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/text/gbk.h"
#include "foundation/session.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>
#include <algorithm>

namespace {

// The rows of one layout: the session's operator and department, system and window names.
void BindLayoutKeys(DbQuery& q, const QString& systemName, const QString& windowName) {
    q.Bind(QStringLiteral("yg"), LoginSession.OperatorId);
    q.Bind(QStringLiteral("bm"), LoginSession.DeptId);
    // Trimmed here for saving and loading alike, so blanks around a name cannot make the two sides
    // miss each other.
    q.Bind(QStringLiteral("xt"), systemName.trimmed());
    q.Bind(QStringLiteral("ct"), windowName.trimmed());
}

// Puts one stored column in its place. The rows must arrive in ascending position: each move then
// settles one place, and later moves work to the right of it.
void ApplyLayoutRow(TDBGridEh* grid, int position, const QString& visible, const QString& field, int width) {
    if (position < 0 || position >= grid->ColumnCount()) return;  // the grid has fewer columns now
    if (!field.isEmpty()) {
        grid->MoveColumn(FindGridColumnIndex(grid, field), position);
        // The index is looked up again because the move has just changed it.
        grid->Columns(FindGridColumnIndex(grid, field))->SetWidth(width);
        grid->Columns(position)->SetWidth(width);
    }
    // Any value other than "N", an empty one included, shows the column.
    grid->Columns(position)->SetVisible(visible != QLatin1String("N"));
}

// The select list between the leading SELECT and the first FROM, with every bracketed part
// replaced by a blank so that function arguments do not split into items.
QString SelectList(const QString& sql) {
    const qsizetype select = sql.indexOf(QLatin1String("SELECT"), 0, Qt::CaseInsensitive);
    // Without a SELECT the list starts at the beginning of the text; without a FROM it runs to the
    // end.
    const qsizetype start = select < 0 ? 0 : select + 6;
    const qsizetype from = sql.indexOf(QLatin1String("FROM"), start, Qt::CaseInsensitive);
    QString list = sql.mid(start, from < 0 ? -1 : from - start);
    // Each pass removes one opening bracket, so the loop ends. " a, nvl(b,0) c " becomes " a, nvl
    // c ", which splits at its one remaining comma into two items.
    for (qsizetype open = list.indexOf(u'('); open >= 0; open = list.indexOf(u'(')) {
        const qsizetype close = list.indexOf(u')', open);
        // A bracket that is never closed takes the rest of the list with it.
        list = list.left(open) + u' ' + (close < 0 ? QString() : list.mid(close + 1));
    }
    return list;
}

// The name an item of the select list goes by: its quoted alias, the word after its last blank,
// or the item itself.
QString AliasOf(const QString& item) {
    const QString t = item.trimmed();
    const qsizetype quote = t.indexOf(u'"');
    // The quotes stay part of the name, since it goes back into SQL text.
    if (quote >= 0) return t.mid(quote);
    // For "nvl  c" the scan from the right stops at the last blank and gives "c".
    for (qsizetype i = t.size() - 1; i >= 0; --i)
        if (t[i].isSpace()) return t.mid(i + 1);
    return t;
}

// What the select list calls the field: the alias of the last item that names it.
QString OrderNameOf(const QString& field, const QStringList& items, bool selectAll) {
    // With a "*" in the list there is no item to look up, so the field orders by its own name.
    if (selectAll) return field;
    QString name = field;
    for (const QString& item : items)
        if (item.toUpper().contains(field)) name = AliasOf(item);
    return name;
}

// Column indexes in ascending order; MoveGridCell steps through this list and so passes over
// hidden columns.
QList<int> VisibleColumns(const TDBGridEh* grid) {
    QList<int> visible;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->Visible()) visible << i;
    return visible;
}

int FontPointSize(const QWidget* w) {
    const QFont f = w->font();
    if (f.pointSize() > 0) return f.pointSize();
    // A font set in pixels has no point size. At 72 points to the inch, 14 pixels on a 96 dpi
    // screen give 14 * 72 / 96 = 10 points; the inner limit keeps the divisor from being zero.
    return std::max(1, f.pixelSize() * 72 / std::max(1, w->logicalDpiY()));
}

}  // namespace

void SaveGridColumns(TDBGridEh* grid, const QString& systemName, const QString& windowName) {
    // a layout is a unit of its own: it neither commits nor discards what a window has open
    dm().RunShortTransaction([&](DbQuery& q) {
        // The old rows go first, so a column the grid no longer has leaves nothing behind.
        // Deletion and inserts share the transaction, and a failed insert brings the old layout
        // back.
        q.SetSql(
            QStringLiteral("delete from XT_ZDYLXS where YGBH00 = :yg and BMBH00 = :bm and DLXTMC = :xt"
                           " and CTMC00 = :ct and DBGRIN = :grid"));
        BindLayoutKeys(q, systemName, windowName);
        q.Bind(QStringLiteral("grid"), grid->objectName().trimmed());
        q.ExecSQL();
        for (int n = 0; n < grid->ColumnCount(); ++n) {
            const TColumnEh* c = grid->Columns(n);
            q.SetSql(
                QStringLiteral("insert into XT_ZDYLXS (YGBH00, BMBH00, DLXTMC, CTMC00, DBGRIN, LS0000, "
                               "SFXS00, FLDNME, CPTNNE, WIDTH00)"
                               " values (:yg, :bm, :xt, :ct, :grid, :ls, :sfxs, :fld, :cptn, :width)"));
            BindLayoutKeys(q, systemName, windowName);
            q.Bind(QStringLiteral("grid"), grid->objectName().trimmed());
            // The column's present position, from 0; LoadGridColumns sorts by it and moves the
            // field there.
            q.Bind(QStringLiteral("ls"), n);
            q.Bind(QStringLiteral("sfxs"), c->Visible() ? QStringLiteral("Y") : QStringLiteral("N"));
            q.Bind(QStringLiteral("fld"), c->FieldName());
            q.Bind(QStringLiteral("cptn"), c->Title());
            q.Bind(QStringLiteral("width"), c->Width());
            q.ExecSQL();
        }
    });
}

// The window's object name serves as the window key, so SaveGridColumns must have been given that
// same name for its rows to be found.
void LoadGridColumns(const QString& systemName, QWidget* window) {
    if (!window) return;
    DbQuery q(&frmDB->DBHis);
    q.SetSql(
        QStringLiteral("select DBGRIN, LS0000, SFXS00, FLDNME, WIDTH00 from XT_ZDYLXS"
                       " where YGBH00 = :yg and BMBH00 = :bm and DLXTMC = :xt and CTMC00 = :ct"
                       " order by DBGRIN, LS0000"));
    BindLayoutKeys(q, systemName, window->objectName());
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString gridName = q.FieldByName(QStringLiteral("DBGRIN")).AsString();
        // The search covers nested children too. Rows for a grid the window does not have are
        // passed over.
        auto* grid = window->findChild<TDBGridEh*>(gridName);
        if (!grid) continue;
        ApplyLayoutRow(grid, q.FieldByName(QStringLiteral("LS0000")).AsInteger(),
                       q.FieldByName(QStringLiteral("SFXS00")).AsString(),
                       q.FieldByName(QStringLiteral("FLDNME")).AsString(),
                       q.FieldByName(QStringLiteral("WIDTH00")).AsInteger());
    }
}

int FindGridColumnIndex(const TDBGridEh* grid, const QString& fieldName) {
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return i;
    return 0;
}

void ApplyGridSortToQuery(TDBGridEh* grid, TGridQuery* query) {
    if (!grid || !query || !query->Active() || query->IsEmpty()) return;
    // Taken before the text is replaced and put back before the reopening, so the same records
    // come back in a new order.
    const DbBinds params = query->Params();
    const QString sql = query->Sql();
    // The text is cut at its first ORDER, which drops the previous sort; otherwise repeated title
    // clicks would pile up clauses.
    const qsizetype order = sql.indexOf(QLatin1String("ORDER"), 0, Qt::CaseInsensitive);
    const QString base = order < 0 ? sql : sql.left(order);

    const QString selectList = SelectList(sql);
    const bool selectAll = selectList.contains(u'*');
    const QStringList items = selectList.split(u',');
    QStringList orderBy;
    for (const TColumnEh* c : grid->SortMarkedColumns()) {
        // With "a.XM0000 NAME" in the select list, a marked column XM0000 sorts by NAME.
        const QString name = OrderNameOf(c->FieldName(), items, selectAll);
        // The up marker means descending and the down marker ascending; a column with neither adds
        // nothing.
        if (c->SortMarker() == TSortMarkerEh::smUpEh) orderBy << name + QStringLiteral(" DESC");
        if (c->SortMarker() == TSortMarkerEh::smDownEh) orderBy << name;
    }
    query->SetSql(orderBy.isEmpty() ? base : base + QStringLiteral(" ORDER BY ") + orderBy.join(u','));
    query->SetParams(params);
    // Batches follow only their keys: a list sorted by the titles is read whole.
    query->SetIncremental(0, {});
    query->Open();
}

void ReplaceGridOrderBy(TDBGridEh* grid) {
    TGridQuery* query = grid ? grid->DataSet() : nullptr;
    if (!query) return;
    // Field names are used as they are here, with no search for aliases in the select list.
    QStringList orderBy;
    for (const TColumnEh* c : grid->SortMarkedColumns())
        orderBy << c->FieldName() +
                       (c->SortMarker() == TSortMarkerEh::smUpEh ? QStringLiteral(" Desc") : QString());
    QString sql = query->Sql();
    // A closing line break would make the last line an empty one, and the old ORDER BY above it
    // would survive.
    if (sql.endsWith(u'\n')) sql.chop(1);
    QStringList lines = sql.split(u'\n');
    // The last line is overwritten whatever it holds, so the query must keep its ORDER BY, or an
    // empty line, there by itself.
    lines.last() = orderBy.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + orderBy.join(u',');
    const DbBinds params = query->Params();
    query->Close();
    query->SetSql(lines.join(u'\n'));
    query->SetParams(params);
    query->SetIncremental(0, {});  // as above
    query->Open();
}

void AutoFitGridColumns(TDBGridEh* grid) {
    TGridQuery* data = grid ? grid->DataSet() : nullptr;
    if (!data || !data->Active()) return;
    // Columns past this count keep their width.
    constexpr int kMeasured = 101;
    const int count = std::min(grid->ColumnCount(), kMeasured);
    std::vector<int> longest(count, 0);
    std::vector<int> field(count, -1);  // each column's field found once, not at every row
    for (int i = 0; i < count; ++i)
        if (grid->Columns(i)->Visible()) {
            // Lengths are counted in GBK bytes, where a Chinese character takes two and a Latin
            // letter one, much as they do in width.
            longest[i] = gbk::byteLength(grid->Columns(i)->Title().trimmed());
            field[i] = data->FieldIndex(grid->Columns(i)->FieldName());
        }
    // A length of 0 marks a column to leave alone: a hidden one, whose field was not looked up, or
    // one with an empty title.
    for (int row = 0; row < data->RecordCount(); ++row)
        for (int i = 0; i < count; ++i)
            if (longest[i] > 0)
                longest[i] = std::max(longest[i], gbk::byteLength(data->Field(row, field[i]).DisplayText().trimmed()));
    const int points = FontPointSize(grid);
    // Three quarters of the point size per byte: at 10 points a longest text of 8 bytes gives 10 *
    // 8 * 75 / 100 = 60 pixels.
    for (int i = 0; i < count; ++i)
        if (longest[i] > 0) grid->Columns(i)->SetWidth(points * longest[i] * 75 / 100);
}

void MoveGridCell(QWidget* window, TDBGridEh* grid, int& key, Qt::KeyboardModifiers shift) {
    // Cleared ahead of the checks, so the key is used up even when the cell cannot move.
    key = 0;
    if (!window || !grid) return;
    QWidget* active = window->focusWidget();
    // The focus may sit in an editor inside the grid; without any focus widget the ancestor test
    // fails as well.
    if (active != grid && !grid->isAncestorOf(active)) return;
    const QList<int> visible = VisibleColumns(grid);
    const int records = grid->DataSet() ? grid->DataSet()->RecordCount() : 0;
    if (visible.isEmpty() || records == 0) return;
    const int row = std::max(0, grid->Row());
    // A position within the visible list, or -1 when the current column is hidden.
    const qsizetype at = visible.indexOf(grid->SelectedIndex());
    if (shift & Qt::ShiftModifier) {
        // From the first visible column, or a hidden one, the step goes to the last column of the
        // record above; on the first record the row stays 0.
        if (at <= 0)
            grid->SetCurrentCell(std::max(0, row - 1), visible.last());
        else
            grid->SetCurrentCell(row, visible[at - 1]);
    } else {
        // With visible columns 0, 2 and 3, Tab on column 3 of row 0 goes to column 0 of row 1. On
        // the last record the row stays and the cell returns to the first column.
        if (at < 0 || at == visible.size() - 1)
            grid->SetCurrentCell(std::min(records - 1, row + 1), visible.first());
        else
            grid->SetCurrentCell(row, visible[at + 1]);
    }
}

void SetMainStatusText(const QString& text) {
    QMainWindow* main = FindMainWindow();
    if (!main) return;
    if (auto* panel = main->statusBar()->findChild<QLabel*>(QStringLiteral("StatusBarPanel4")))
        panel->setText(text);
    else
        main->statusBar()->showMessage(text);
}

bool CheckMdiChildOpen(const QString& name) {
    QMainWindow* main = FindMainWindow();
    auto* area = main ? main->findChild<QMdiArea*>() : nullptr;
    // An empty name is refused because it would equal the empty object name of any unnamed window.
    if (!area || name.trimmed().isEmpty()) return false;
    const QString wanted = name.toUpper();
    for (QMdiSubWindow* sub : area->subWindowList()) {
        const QWidget* child = sub->widget();
        // The name may be on the inner widget or on the frame around it, so both are compared.
        if ((child && child->objectName().toUpper() == wanted) || sub->objectName().toUpper() == wanted)
            return true;
    }
    return false;
}

// Works on the items present at the time, so it belongs after the filling; cells without an item
// are skipped.
void AlignMoneyColumns(QTableWidget* grid, std::initializer_list<int> columns) {
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c : columns)
            if (QTableWidgetItem* item = grid->item(r, c)) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The parent owns the list. Widths apply from the first column on, and columns beyond them keep
// the default.
QTableWidget* MakeListGrid(QWidget* parent, const char* name, const QStringList& headers,
                           std::initializer_list<int> widths) {
    auto* g = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(headers);
    int column = 0;
    for (int w : widths) g->setColumnWidth(column++, w);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

QTableWidgetItem* MakeListCell(const QString& text, bool amount) {
    // The cell belongs to the caller until it is set into a table, which then owns it.
    auto* i = new QTableWidgetItem(text);
    if (amount) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}
