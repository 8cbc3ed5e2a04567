#pragma once
// The doctors' workload bonus window (TFrmMZSF_CYJJHS): a month's bonus per doctor computed for all
// days, normal shifts or holidays, or, once the month is in the ledger BM_GZJLTJ, the stored figures;
// and the ledger's own work on the same window: extraction, the edit grid's corrections, new and
// deleted doctors, deleting the month and the audit. The rules and statements live in
// TBonusLedgerRows and the free functions here, the window only wires them to its controls.
#include "foundation/db/dbconnection.h"
#include "foundation/text/money.h"
#include "foundation/ui/basewindows.h"
#include "reports/reportwindow.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

class QAction;
class QComboBox;
class QDateEdit;
class QMdiArea;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;
class QTableWidget;
class StoredProc;
class TDBGridEh;
class TFrozenColumns;
class TDBgridEhAgent;
class TDbGridEhFilter;
class TGridQuery;
class TInputEditBDE;

namespace bonus {
// The month text "YYYYMM" of a date, and its bounds as the computation takes them: the first and
// "31", whatever the month's length.
QString MonthText(const QDate& date);
QString MonthFrom(const QString& month);
QString MonthTo(const QString& month);
// The stored row kinds the month shows by the hospital and category chosen.
QList<int> StoredKinds(bool hospitalChosen, bool categoryChosen);
// The read-back of a computed batch and of the stored month (the inputs' values: "-1" none chosen).
TReportSql ComputedRowsSql(qint64 batch);
TReportSql StoredRowsSql(const QString& month, const QString& hospital, const QString& department,
                         const QString& category);
// The edit grid's rows: the month's open doctor rows under the same choices.
TReportSql EditRowsSql(const QString& month, const QString& hospital, const QString& department,
                       const QString& category);
// The bonus a typed count earns in the two count columns that set their bonus (SFXM75 0.3 each,
// SFXM85 20 each); text that is no number earns 0. Empty for any other column.
QString CountBonus(const QString& field, const QString& typed);
// A typed amount as the ledger keeps it (two decimals), or nothing when it is no number.
std::optional<Money> ParseAmount(const QString& typed);
// The edit grid's columns: field, title, editable.
struct EditColumn {
    QString field, title;
    bool editable = true;
    bool visible = true;
    bool sum = true;
};
const QList<EditColumn>& EditColumns();
}  // namespace bonus

// The edit grid's cached rows: loaded once, changed, added and removed in the grid, and handed to
// the save as the changed cells of each row (a stored row's doctor and department stay as loaded).
class TBonusLedgerRows : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TBonusLedgerRows(QObject* parent = nullptr);

    void Load(const QString& sql, const DbBinds& binds, DbConnection* connection);
    void Clear();
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    QString Value(int row, const QString& field) const;
    bool IsNew(int row) const { return rows_.value(row).isNew; }
    // A typed cell: refused (false, `refusal` says why) when an amount is no number or the cell may
    // not be changed; a count column also sets its bonus.
    bool SetCell(int row, const QString& field, const QString& typed, QString& refusal);
    // A value set by the program (a look-up's choice).
    void SetValue(int row, const QString& field, const QString& value);
    int Append(const QMap<QString, QString>& values);
    void Remove(int row);
    bool HasChanges() const;
    // The save's rows: changed stored rows with their changed cells, new rows with all of theirs.
    QString SaveRowsJson() const;
    // The footer: a column's sum over every row, exact.
    Money Sum(const QString& field) const;
    int ColumnOf(const QString& field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void Refused(const QString& text);

private:
    struct Row {
        QMap<QString, QString> now, old;
        bool isNew = false;
    };
    QList<Row> rows_;
    QList<Row> removed_;
};

class TFrmMZSF_CYJJHS : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TFrmMZSF_CYJJHS(QMdiArea* area = nullptr);
    ~TFrmMZSF_CYJJHS() override;

    enum class Mode { All, Normal, Holiday };
    QString Month() const;
    QString HospitalValue() const;
    QString DepartmentValue() const;
    QString CategoryValue() const;
    Mode CheckedMode() const;
    qint64 KeptBatch() const { return batch_; }
    bool Modifying() const { return modifying_; }
    bool StoredMonthShown() const { return stored_; }

    void RunStatistics();   // "统计(&U)"
    void Extract();         // "提取数据(&Q)"
    void Modify();          // "修改(&E)"
    void AddRow();          // "新增"
    void Save();            // "保存(&S)"
    void DeleteDoctor();    // "删除(&D)"
    void DeleteMonth();     // "删除本月数据(&G)"
    void Audit();           // "审核(&R)"
    void PrintResult();     // "打印(&T)"
    void ShowColumns();     // "显示设置"
    void ClearFilter();     // "刷新(&R)"
    void FixColumns(bool on);  // "固定列(&F)": the first three columns of DBGridEh_ALL and the edit grid
    void FillLists();       // the three lists, their first entries chosen
    // The doctor-row sum of a result field (the footers' figures).
    Money ResultSum(const QString& field) const;
    TDBGridEh* ShownGrid() const;

    QComboBox *edYYJC00, *edksmc00, *edyslb00;
    QDateEdit* DateTime_begin;
    QRadioButton *RBAll, *RBZCGZR, *RBJFR;
    QPushButton *BtnQuery, *BtnTQ, *BtnModify, *BtnSave, *BtnAudit, *BtnPrint, *BtnShow, *BtnExit;
    QAction *actDeleteMonth, *actDelete, *actAdd, *actRefresh, *actFixed;
    QMenu* PopupMenu1;
    TGridQuery* qryResult;
    TDBGridEh *DBGridEh_ALL = nullptr, *DBGridEh_ZCGZR = nullptr, *DBGridEh_JJR = nullptr;
    QTableWidget *footerALL, *footerZCGZR, *footerJJR, *footerEdit;
    QTableView* DBGridEh1 = nullptr;
    TBonusLedgerRows* QueryGZJLTJ;
    TInputEditBDE *IedtYS = nullptr, *IedtKS = nullptr;
    TDBgridEhAgent* agent;
    TDbGridEhFilter* filter;
    TFrozenColumns *fixedALL = nullptr, *fixedEdit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SwitchMode();
    void ShowEditGrid(bool on);
    void Viewing();
    void FillResultFooters();
    void FillEditFooter();
    bool LoadEditRows();
    // The ledger's write of one action: the entry, then the month's recomputation, then "Commit";
    // either message of either call rolls back and is shown. False: rolled back.
    bool WriteAndRecompute(StoredProc* entry, const QString& errorTitle);
    void OpenLookup(TInputEditBDE* edit, int column, const QString& typed);
    void LeaveLookup(TInputEditBDE* edit);
    void NextEditCell();
    int CurrentResultRow() const;
    QString ResultText(int row, const QString& field) const;
    qint64 batch_ = 0;
    bool modifying_ = false;
    bool stored_ = false;
    bool shown_ = false;
};
