#pragma once
// The data grid of the windows: a query with its rows (TGridQuery) shown by a table view whose
// columns carry the field name, title, visibility, width and sort marker of the original's grid
// columns (TDBGridEh). The grid helpers (gridhelpers.h) work on these.
#include "foundation/db/dbquery.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <memory>
#include <vector>

// A grid's dataset: a statement with its bound values and the rows of its last Open.
//
// Incremental fetch (SetIncremental): Open reads only the first batch and the grid asks for the next
// one as it scrolls to the end. Each batch is a statement of its own that continues after the last
// key read (keyset), so nothing stays open on the server between batches: no cursor, no unit left
// waiting for the user, and a long list costs the same per batch at its end as at its start.
class TGridQuery : public QObject {
    Q_OBJECT
public:
    explicit TGridQuery(QObject* parent = nullptr);

    // The connection it runs on; the main connection of the data module when none is set.
    void SetConnection(DbConnection* connection) { connection_ = connection; }

    void SetSql(const QString& sql);  // replaces the text and forgets the bound values
    const QString& Sql() const { return sql_; }
    void Bind(const QString& name, const QVariant& value);
    const DbBinds& Params() const { return binds_; }
    void SetParams(const DbBinds& binds) { binds_ = binds; }

    // Rows in batches: `batch` at Open (0: every row at once), then twice the last, up to 4 × `batch`. The text must then have no ORDER BY of its
    // own: the rows come ordered by `keys`, column names of its result that should together identify
    // a row (rows of equal keys are still each read once: a batch that would end among them takes
    // them all); only the first may be NULL (those rows come last, as in an ascending order). `oneIndex`: the
    // keys are the leading columns of one index of one table, which then serves each batch's start
    // by itself (the server judges the remaining rows better without a separate first-key bound).
    void SetIncremental(int batch, const QStringList& keys, bool oneIndex = false);
    int FetchBatch() const { return batch_; }

    void Open();  // database errors propagate; the rows of a failed open are gone
    void Close();
    // Whether an incremental query has rows it has not read yet; FetchMore reads the next batch
    // (database errors propagate and leave the rows read so far), FetchAll every remaining one.
    bool CanFetchMore() const { return active_ && more_; }
    void FetchMore();
    void FetchAll();
    // The statement and values of the last batch read (the whole statement when not incremental).
    const QString& LastFetchSql() const { return lastSql_; }
    const DbBinds& LastFetchParams() const { return lastBinds_; }
    bool Active() const { return active_; }
    bool IsEmpty() const { return rows_.isEmpty(); }
    int RecordCount() const { return static_cast<int>(rows_.size()); }

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    QString FieldName(int index) const { return fields_.value(index); }
    int FieldIndex(const QString& name) const;  // -1 when there is no such field
    DbField Field(int row, int field) const;
    // The text a grid cell shows: the field's text (an amount with its two decimals), empty for
    // NULL or an unknown field.
    QString DisplayText(int row, const QString& fieldName) const;
    // A read row's field given a text of the window's own (a value it shortens for showing).
    void SetText(int row, int field, const QString& text);
    // Reorders the rows read, stably, by those fields (name, descending), as an ORDER BY would:
    // numbers by value, texts by code point, NULLs last ascending. For results read only once.
    void SortRows(const QList<QPair<QString, bool>>& keys);

signals:
    void DataChanged();
    // Around the rows a batch after the first appends (records first .. last).
    void RowsAboutToBeAppended(int first, int last);
    void RowsAppended();

private:
    // Reads up to `limit` rows after the last key into `into`; false when that was the last of them.
    bool ReadBatch(int limit, QList<QList<DbField>>& into);
    void AppendBatch(int limit);
    void Read(const QString& sql, const DbBinds& binds, QList<QList<DbField>>& into);
    bool SameKeys(const QList<DbField>& a, const QList<DbField>& b) const;
    // Appends every row whose keys equal those of `row` (`ordered`: the batch statement's text
    // with its order and no condition).
    void ReadTied(const QString& ordered, const QList<DbField>& row, QList<QList<DbField>>& into);
    DbConnection* connection_ = nullptr;
    int batch_ = 0;
    int next_ = 0;  // the size of the batch read last
    bool oneIndex_ = false;
    QStringList keys_;
    QList<int> keyFields_;
    bool more_ = false;
    bool inNullTail_ = false;  // the rows read so far reach the ones whose first key is NULL
    QString lastSql_;
    DbBinds lastBinds_;
    QString sql_;
    DbBinds binds_;
    QStringList fields_;
    QList<QList<DbField>> rows_;
    bool active_ = false;
};

class TDBGridEh;

enum class TSortMarkerEh { smNoneEh, smDownEh, smUpEh };

// One grid column. The width is kept while the column is hidden.
class TColumnEh {
public:
    const QString& FieldName() const { return field_; }
    const QString& Title() const { return title_; }
    void SetTitle(const QString& title);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    int Width() const { return width_; }
    void SetWidth(int width);
    TSortMarkerEh SortMarker() const { return marker_; }
    int Index() const;

private:
    friend class TDBGridEh;
    TColumnEh(TDBGridEh* grid, QString field, QString title, int width);
    TDBGridEh* grid_;
    QString field_;
    QString title_;
    bool visible_ = true;
    int width_;
    TSortMarkerEh marker_ = TSortMarkerEh::smNoneEh;
};

class TDBGridEh : public QTableView {
    Q_OBJECT
public:
    explicit TDBGridEh(QWidget* parent = nullptr);
    ~TDBGridEh() override;

    void SetDataSet(TGridQuery* data);
    TGridQuery* DataSet() const { return data_; }

    // Columns as the window defines them; a grid without any shows every field of its dataset.
    TColumnEh* AddColumn(const QString& fieldName, const QString& title = QString(), int width = 64);
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TColumnEh* Columns(int index) const;
    void MoveColumn(int from, int to);  // as setting the column's index in the original

    // Sort markers, kept in the order they were set. Title clicks set them (Ctrl adds a column to
    // the ones already marked) and then emit TitleClick.
    void SetSortMarker(int column, TSortMarkerEh marker, bool keepOthers = true);
    void ClearSortMarkers();
    QList<TColumnEh*> SortMarkedColumns() const { return marked_; }

    // The current cell: column index and record (row) number from 0; -1 when there is none.
    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    int Row() const;
    void SetCurrentCell(int row, int column);

    // A proxy between the dataset's rows and the view that hides the records it rejects (the grid
    // filters of gridfilter.h); null removes it. Row() and SetCurrentCell() keep counting records.
    void SetRowFilter(QSortFilterProxyModel* filter);
    QSortFilterProxyModel* RowFilter() const { return filter_; }
    // The records the view shows, in order.
    int VisibleRowCount() const;
    int VisibleRecord(int visibleRow) const;

signals:
    void TitleClick(TColumnEh* column);

private:
    friend class TColumnEh;
    class Model;
    void DataReset();
    void ColumnChanged(TColumnEh* column);
    void ApplyLayout();
    void TitleClicked(int section);

    Model* model_;
    TGridQuery* data_ = nullptr;
    std::vector<std::unique_ptr<TColumnEh>> columns_;
    QList<TColumnEh*> marked_;
    QPointer<QSortFilterProxyModel> filter_;
    bool defaultColumns_ = true;
    bool applying_ = false;
};
