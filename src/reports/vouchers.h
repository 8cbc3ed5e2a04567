#pragma once
// The accounting voucher items and the voucher export. An item's save and delete are one unit
// each through the item window's server entries (its amount statement is kept only so); a
// computation's lines are keyed by the computation and the export reads its own, codes as text
// and amounts as numbers.
#include "foundation/ui/basewindows.h"

#include <QDate>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TDBGridEh;
class TDbGridEhFilter;
class TGridQuery;
class TSheetModel;

// The branches of the voucher lists (XT_YYXX00, trimmed short names), without VoucherExcludedHospitalId.
QList<QPair<QString, QString>> VoucherBranches();  // (text, id)

class TFrm_KJPZJSWH : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TFrm_KJPZJSWH(QMdiArea* area = nullptr);
    void FormShow();
    void SetEditState(const QString& state);  // "Add", "Edit", "Save", "Cancel"
    QString EditState() const { return state_; }  // "0" browse, "1" adding, "2" editing
    void RowChanged();  // the edits show the current row
    void Add();
    void Edit();
    bool Save();
    void Delete();
    void Cancel();
    void Refresh();

    TGridQuery* qryKJPZWH;
    TDBGridEh* DBGridEh1;
    TDbGridEhFilter* filter;
    QLineEdit *edTJXM00, *edKJKM00, *edPZZY00, *edXH0000, *edPZXMID;
    QPlainTextEdit* mmSQLSL0;
    QComboBox *cbYYID00, *cbMZZYBZ, *cbJDBZ00;
    QPushButton *btnAdd, *btnEdit, *btnDelete, *btnSave, *btnCancel, *btnRefresh, *btnExit;

private:
    void OpenItems();
    QString state_ = QStringLiteral("0");
};

class TFrmMZSF_KJPZ00 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TFrmMZSF_KJPZ00(QMdiArea* area = nullptr);
    void FormShow();
    void Compute();      // "统计"
    void Export();       // "导出excel"
    // The computation's default file name (its branch, business and period).
    QString DefaultFileName() const;
    qint64 Computation() const { return computation_; }
    // The grid's rows as the workbook's sheet: the labels, then codes as text and amounts as numbers.
    void FillSheet(TSheetModel& sheet) const;
    // The save dialog and the workbook; false when the workbook cannot be written.
    bool ExportDBGrid(const QString& defaultName);

    QComboBox* cbYYID00;
    QDateEdit *dtpKSRQ00, *dtpJSRQ00;
    QRadioButton *rbMZ, *rbZY;
    QPushButton *btnTJ, *btnDC, *btnExit;
    TGridQuery* qryKJPZ00;
    TDBGridEh* DBGridEh1;

private:
    void OpenLines();
    qint64 computation_ = 0;
    bool written_ = false;  // the last ExportDBGrid wrote a workbook
    // what the lines were computed for
    QString branchText_;
    bool inpatient_ = false;
    QDate from_, to_;
};
