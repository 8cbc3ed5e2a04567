#pragma once
// The cached-edit grid: rows read once, changed, added and deleted in the grid, and written at 保存
// as one unit of the main connection. Each update and delete names its row by all of the table's
// columns as they were read and must touch exactly that one row; a row another desk changed or
// deleted in the meantime ends the save with the unit rolled back, naming the row.
#include "foundation/db/dbconnection.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVariant>

struct TCachedColumn {
    QString field, title;
    int width = 90;
    bool editable = true;
    QStringList pickTexts;  // a pick list: the texts shown ...
    QStringList pickValues; // ... standing for these values
    bool hidden = false;
};
TCachedColumn CachedColumn(const QString& field, const QString& title, int width, bool editable = true,
                           const QStringList& pickTexts = {}, const QStringList& pickValues = {});
TCachedColumn HiddenColumn(const QString& field);

class TCachedRows : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TCachedRows(QObject* parent = nullptr);

    void SetColumns(const QList<TCachedColumn>& columns) { columns_ = columns; }
    const QList<TCachedColumn>& Columns() const { return columns_; }
    // The table the save writes and the columns that make up a row there (the old values of all of
    // them name the row an update or delete touches).
    void SetTable(const QString& table, const QStringList& keyColumns) { table_ = table, written_ = keyColumns; }

    // Reads the rows (the cache is dropped); database errors propagate.
    void Load(const QString& sql, const DbBinds& binds);
    void Clear();

    int RecordCount() const { return static_cast<int>(rows_.size()); }
    QString Value(int row, const QString& field) const;
    void SetValue(int row, const QString& field, const QString& value);
    int Append(const QStringList& fields = {}, const QStringList& values = {});
    void Remove(int row);
    bool IsNew(int row) const;
    bool HasChanges() const;
    // Drops every cached change: the rows as last read.
    void CancelUpdates();

    // The save: deletes, updates, inserts on the main connection, then "Commit". False with the
    // unit rolled back, `message` saying why and `failedRow` the row (-1 when none is to blame).
    bool ApplyUpdates(QString& message, int& failedRow);
    int LastStatements() const { return statements_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void SetReadOnly(bool on);
    bool ReadOnly() const { return readOnly_; }

private:
    struct Row {
        QStringList now, old;  // by the read's field order
        bool inserted = false;
    };
    int FieldIndex(const QString& field) const;
    void ExecOne(const QString& sql, const DbBinds& binds, int row, bool oneRow);
    QStringList fields_;
    QList<Row> rows_, loaded_;
    QList<QStringList> deleted_;
    QList<TCachedColumn> columns_;
    QString table_;
    QStringList written_;
    bool readOnly_ = true;
    int statements_ = 0;
};

// The editor of a pick-list column: a combo box of its texts.
class TCachedPickDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// The grid of the rows; a cell being typed into is posted before a save.
class TCachedView : public QTableView {
public:
    using QTableView::QTableView;
    bool Typing() const { return state() == EditingState; }
    void Post();
};

// A tool-bar button of the dictionary windows: its component name, no default on Enter.
class QPushButton;
QPushButton* DictionaryButton(QWidget* parent, const char* name, const QString& caption);

// Shows the rows in a table view: titles, widths, hidden columns, the pick delegate.
void ShowCachedRows(QTableView* view, TCachedRows* rows);
