#pragma once
// The public-medical account-sheet windows: "门诊记账单管理", "门诊记帐单查询", "公医病人记帐单维护"
// and "公医病人证头维护". Their rules are in gfsheet.h, gfsheetquery.h and gfdictionaries.h.
#include "foundation/ui/basewindows.h"
#include "insurance/gfdictionaries.h"
#include "insurance/gfsheet.h"
#include "insurance/gfsheetquery.h"

#include <optional>

class QCheckBox;
class QComboBox;
class TInputEditBDE;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTimeEdit;

class TfrmMZSF_JZDGL0 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_JZDGL0(QMdiArea* area = nullptr);
    void btnQueryClick();
    void btnAddClick();
    void btnBatchClick();
    void btnRemoveClick();
    void btnMergeClick();
    void CategoryChanged();
    void CertEntered();

    TGfSheetDesk Desk;
    QDateEdit *dtpStart, *dtpEnd;
    TInputEditBDE* lcCZY;  // 操作员: blank lists every operator's invoices
    QComboBox* cbJZDLB;
    QLineEdit *edHBYF, *edGFZH;
    QTableWidget *dgKXFP, *dgXZFP;
    QLabel *lbKXFPS, *lbXZFPS, *lbZH;
    QPushButton *btnQuery, *btnExit, *btnRemove, *btnAdd, *btnMerge, *btnBatch;
    QSize sizeHint() const override { return {1100, 700}; }

private:
    void build();
    void reload();   // open sheet, available list, label
    void showLists();
    bool categoryChangedBox();
    qint64 selectedCategory() const;
    TGfFilter filter(const QString& cert = {}) const;
    QString serverMonth_;
    bool merging_ = false;
};

class TfrmMZSF_MZJZDCX : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZJZDCX(QMdiArea* area = nullptr);
    void btnQueryClick();
    void btnPrintClick();
    void SheetChanged();
    // A period date changed after opening: its time follows that day's cut-off (the start one
    // second after it), and printing waits for the next query.
    void DateChanged(QDateEdit* date, QTimeEdit* time, int afterCutoff);

    QDateEdit *dtpStart, *dtpEnd;
    QTimeEdit *tmStart, *tmEnd;
    QPushButton *btnQuery, *btnPrint, *btnExit;
    QTableWidget *dgJZD, *dgMX, *dgFP;
    QLabel *lbMXHJ, *lbFPHJ;
    QSize sizeHint() const override { return {1000, 650}; }

private:
    QList<TGfSheetListRow> sheets_;
};

class TfrmMZSF_GYJZDWH : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_GYJZDWH(QMdiArea* area = nullptr);
    void btnAddClick();
    void btnSaveClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnRefreshClick();
    void btnPrintClick();
    void NameLeft();
    // Enter walks name → pinyin → wubi → kinds (from the grid to the name); Up and Down outside
    // the grid move the grid's row, asking first to save an addition or a changed row.
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

    QString Mode = QStringLiteral("2");
    QTableWidget* dgJZD;
    QLineEdit *edJZDMC, *edJZDPY, *edJZDWB;
    QListWidget* clbBRLB;
    QPushButton *btnAdd, *btnDelete, *btnSave, *btnRefresh, *btnExit, *btnPrint, *btnEdit;
    QSize sizeHint() const override { return {760, 520}; }

private:
    void load(int row);
    void rowChanged();
    void write();
    QList<TGfPatientKind> checkedKinds() const;
    QList<TGfPatientKind> kinds_;
    QList<TGfCategoryRow> rows_;
};

class TfrmMZSF_GYBRZTWH : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_GYBRZTWH(QWidget* parent = nullptr);
    void btnSaveClick();
    void btnDeleteClick();
    void btnRefreshClick();
    void btnPrintClick();

    // Enter in the picker takes the row it found and moves to the header.
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
    // The patient kind chosen in the picker or by a grid row; none while the picker shows another text.
    std::optional<TGfPatientKind> ChosenKind() const;

    QTableWidget* dgZT;
    TInputEditBDE* lcBRLB;  // 病人类别: the look-up on IC_YBBRLB
    QLineEdit* edZTH;
    QPushButton *btnSave, *btnRefresh, *btnExit, *btnPrint, *btnDelete;
    QSize sizeHint() const override { return {560, 460}; }

private:
    void load();
    void takePickerChoice();
    std::optional<TGfPatientKind> kind_;
    QList<TGfHeaderRow> rows_;
};
