#pragma once
// Filters on the rows a grid has already loaded, by the value of its selected column, without a new
// query: TDbGridFilter for a plain item view over any table model, TDbGridEhFilter for the data
// grid (TDBGridEh). AddFilter asks for a key text (text columns) or a from/to range (numbers and
// dates) in the dialog "查询条件" and narrows the rows further; ClearFilter shows them all again.
// The rows are hidden by a proxy model between the rows and the view (TGridRecordFilter).
#include <QDialog>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <array>
#include <functional>
#include <vector>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
class TDBGridEh;

// One condition: the window (component name) and dataset it belongs to, the field and the bounds
// (a text column's key text is in From and To).
struct TFieldList {
    bool InUse = false;
    QString FieldName;
    QString Caption;  // the data grid's variant only
    QString FormName;
    QString DataSetName;
    QString From;
    QString To;
};

// What the dialog and the component exchange: the column's type name, field name and caption, and
// the bounds; From "giveupFlag" means the dialog was abandoned.
struct TLookForValues {
    QString TypeName;
    QString FieldName;
    QString Caption;
    QString From;
    QString To;
};
extern TLookForValues LookForValues;
extern const QString kLookForGiveUp;

// The plain grids' conditions: a table of 10 entries; the data grids' conditions: a growing list.
extern std::array<TFieldList, 10> DbGridFilterTable;
extern int DbGridFilterCount;
extern std::vector<TFieldList> DbGridEhFilterList;

// The type name a filter gives a column by its values ("string", "int", "smallint", "word",
// "Largeint", "float", "date"), empty for a type it cannot filter.
QString GridFilterTypeName(const QVariant& value, bool numeric);

// Whether a record's value passes one condition of the given type.
bool GridFilterPasses(const QString& typeName, const QVariant& value, const TFieldList& condition);

class TFrmLookFor : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLookFor(QWidget* parent = nullptr);

    QLabel* Lblstring;
    QLineEdit* EdtString;
    QLabel* LblNotString;
    QLineEdit* EdtNotString1;
    QLineEdit* EdtNotString2;
    QDateEdit* DtPck1;
    QDateEdit* DtPck2;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Ok();
    void Cancel();
    bool enterInTextPressesOk_ = false;

private:
    QStackedWidget* pages_;
    QWidget* numberRow_;
    QWidget* dateRow_;
};

class TFrmLookFor_GridEh : public TFrmLookFor {
    Q_OBJECT
public:
    explicit TFrmLookFor_GridEh(QWidget* parent = nullptr);
};

// The record filter of one window's dataset: a row shows when every condition of that window and
// dataset passes.
class TGridRecordFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // Conditions in list order; a record's value and its column's type by field name (the type is
    // empty when the dataset has no such field).
    using Conditions = std::function<std::vector<TFieldList>()>;
    using Value = std::function<QVariant(int row, const QString& field)>;
    using Type = std::function<QString(const QString& field)>;
    TGridRecordFilter(Conditions conditions, Value value, Type type, QObject* parent);
    void Refresh();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    Conditions conditions_;
    Value value_;
    Type type_;
};

class TDbGridFilter : public QObject {
    Q_OBJECT
public:
    explicit TDbGridFilter(QObject* owner = nullptr);
    ~TDbGridFilter() override;
    QTableView* Dbgrid() const { return grid_; }
    void setDbgrid(QTableView* grid) { grid_ = grid; }
    void AddFilter();
    void ClearFilter();

private:
    QString FormName() const;
    QString DataSetName() const;
    QAbstractItemModel* SourceModel() const;
    int FieldColumn(const QString& field) const;
    QPointer<QTableView> grid_;
    TGridRecordFilter* proxy_ = nullptr;
};

class TDbGridEhFilter : public QObject {
    Q_OBJECT
public:
    explicit TDbGridEhFilter(QObject* owner = nullptr);
    ~TDbGridEhFilter() override;
    TDBGridEh* DbGridEh() const { return grid_; }
    void setDbGridEh(TDBGridEh* grid) { grid_ = grid; }
    void AddFilter();
    void ClearFilter();

private:
    QString FormName() const;
    QString DataSetName() const;
    QPointer<TDBGridEh> grid_;
    TGridRecordFilter* proxy_ = nullptr;
};

// The filter of a plain table widget filled from a window's own records: a row failing a condition
// is hidden (not removed), so row numbers keep naming the window's records. Value gives a record's
// value by row and field; Apply runs the conditions again after the grid is filled anew.
class TTableWidgetFilter : public QObject {
    Q_OBJECT
public:
    using Value = std::function<QVariant(int row, const QString& field)>;
    TTableWidgetFilter(QTableWidget* grid, std::function<QString(int column)> field, Value value,
                       QObject* owner = nullptr);
    void AddFilter();
    void ClearFilter();
    void Apply();
    int ConditionCount() const { return int(conditions_.size()); }

private:
    QPointer<QTableWidget> grid_;
    std::function<QString(int)> field_;
    Value value_;
    std::vector<std::pair<QString, TFieldList>> conditions_;  // type name, condition
};
