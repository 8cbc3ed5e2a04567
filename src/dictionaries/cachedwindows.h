#pragma once
// The two cached-edit dictionaries: the special-fee report items (TfrmMZSF_TDFYBBXMWH) and the
// contract-patient invoice proportions (TFRMMZSF_TYFPBLWH). Their rules are plain classes over
// TCachedRows; the windows only show them.
#include "dictionaries/cachedgrid.h"
#include "foundation/ui/basewindows.h"

#include <QString>

class QLabel;
class QPushButton;
class TExpandComboBox;
class TInputEditBDE;

// ---- 特定费用报表费用统计项目维护 ----------------------------------------------------------------

class TSpecialFeeItems {
public:
    TCachedRows Rows;
    QString State = QStringLiteral("CANCEL");  // "ADD", "EDIT" editing; "SAVE", "CANCEL" browsing
    QString Target;                            // TJDX00: "0" for this client's system "4", else "1"
    QString Caption = QStringLiteral("特定费用报表费用统计项目维护");

    TSpecialFeeItems();
    bool Editing() const { return State == QLatin1String("ADD") || State == QLatin1String("EDIT"); }
    void Open();
    void Read();
    int Add();  // the new row
    void Edit();
    // 删除: browsing, the row goes at once after a question (a unit of its own); editing, from the cache.
    void Delete(int row);
    // 保存: -1 when saved; else the row to select (column `badColumn`), nothing written.
    int Save(int& badColumn);
    void Cancel();
    void Refresh() { Read(); }
    // The look-up left with a pick: the row's item.
    void Pick(int row, const QString& name, const QString& id);
};

class TfrmMZSF_TDFYBBXMWH : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_TDFYBBXMWH(QMdiArea* area = nullptr);
    TSpecialFeeItems& Rules() { return rules_; }
    TCachedView* dbgrid;
    TInputEditBDE* InputEdit;
    QPushButton *btnAdd, *btnDelete, *btnEdit, *btnRefresh, *btnSave, *btnCancel, *btnExit, *btnHelp;
    // Opens the look-up over the current row's item cell, holding `text`.
    void OpenLookup(const QString& text);
    void StateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LeaveLookup();
    void NextCell();
    TSpecialFeeItems rules_;
    bool shown_ = false;
};

// ---- 特约病人发票比例维护 ------------------------------------------------------------------------

class TInvoiceProportions {
public:
    TCachedRows Rows;
    QString State;     // "" until the first 增加, 修改, 保存 or 取消; then "BROWSE", "ADD" or "EDIT"
    QString EditMode;  // "", "adding", "editing"
    QString FeeCategory, CentreClass, PatientClass;  // the three filter codes
    QStringList ItemNames, ItemIds;                  // the invoice-item pick list

    TInvoiceProportions();
    void ReadItems();
    void Read();  // the rows of the three codes
    int Add();
    void Edit();
    // 保存: true when written; `message` the failure box's text otherwise.
    bool Save(QString& message);
    // 取消: this window's cached changes dropped (another window's open work is left alone).
    void Cancel();
    bool Browsing() const { return State == QLatin1String("BROWSE"); }
    bool Editing() const { return State == QLatin1String("ADD") || State == QLatin1String("EDIT"); }
};

class TFRMMZSF_TYFPBLWH : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TFRMMZSF_TYFPBLWH(QMdiArea* area = nullptr);
    TInvoiceProportions& Rules() { return rules_; }
    TExpandComboBox *cbFB, *cbYBZX, *cbBRLB;
    TCachedView* dbgrid;
    QPushButton *btnAdd, *btnEdit, *btnSave, *btnCancel, *btnRefresh, *btnExit;
    QLabel* lbStatus;
    void FillCentres();
    void FillPatientClasses();
    void StateChanged();
    void Save();
    void Cancel();
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeCodes();
    TInvoiceProportions rules_;
    bool shown_ = false;
    bool filling_ = false;
};
