#pragma once
// The prescription pricing windows: "门诊处方划价" (TfrmYF_MZCFGJ) for registered patients at the
// charging desk, "门诊零散处方划价" (TfrmYF_MZLSCFGJ) for walk-in buyers, and the chooser of one of
// a patient's registrations (TfrmYF_XZGHKS). The rules are TPrescriptionPricing's; the widgets own
// the layout, the keys and the hand-over to fee entry.
#include "foundation/ui/basewindows.h"
#include "orders/prescriptionpricing.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;
class TExpandComboBox;
class TInputEditBDE;
class TQueryOption;
class TfrmMZSF_FYXX00_REG000;

class TfrmYF_XZGHKS : public QDialog {
    Q_OBJECT
public:
    explicit TfrmYF_XZGHKS(QWidget* parent = nullptr);
    QListWidget* LBox;
    QPushButton* BtnConfirm;
    QPushButton* BtnCancel;
    // The chosen line for the lines given; -1 on Cancel.
    static int Choose(const QStringList& lines, QWidget* parent);
};

class TfrmYF_CFGJ : public TfrmOperateModel {
    Q_OBJECT
public:
    enum Col { ColName = 0, ColSpec, ColUnit, ColQuantity, ColPrice, ColAmount, ColInsClass, ColRatio, ColSelfPaid };

    TfrmYF_CFGJ(bool walkIn, QMdiArea* area);

    TPrescriptionPricing& Rules() { return rules_; }

    // Components by their names.
    QPushButton *TBtnAdd, *TBtnDelete, *TBtnEdit, *TBtnSave, *TBtnCancel, *TBtnExit;
    QRadioButton *RBtnXY = nullptr, *RBtnCY = nullptr, *RBtnZY = nullptr;
    QLineEdit* EdtCFJE;
    TExpandComboBox* edBMMC00;
    QLineEdit *edICKH00 = nullptr, *edBRBLH0 = nullptr, *EdtXB = nullptr, *EdtNL = nullptr, *edFBMC00 = nullptr;
    QLineEdit *UEdtGHH = nullptr, *EdtKS = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLineEdit *EdtXM, *UEdtCFH, *UEdtTS, *UEdtJS;
    QSpinBox* UpDown1;
    QLineEdit *edGHDXH0 = nullptr, *edFPXH00 = nullptr;
    TInputEditBDE* IEdtYS;
    TInputEditBDE* IEdtKS = nullptr;
    QCheckBox* ckBoxFJF = nullptr;
    QTableWidget* DBGridEh1;
    TInputEditBDE* IEdtYPMC;

    // Operations the keys and buttons run.
    void FindRegistration(int kind, const QString& value);
    void UEdtCFHEnter();
    void edBRBLH0Enter();
    void edICKH00Enter();
    void BitBtn1Click();
    void TBtnAddClick();
    void TBtnEditClick();
    void TBtnDeleteClick();
    void TBtnSaveClick();
    void TBtnCancelClick();
    void SetEditMode(int mode);
    void SetDrugClass(const QString& cls);
    void PharmacyChanged();
    // A character typed in the grid's name column: the drug picker opens over the cell.
    void StartDrugPick(int row, const QString& typed);
    // Leaving the picker with a chosen row.
    void TakePickedDrug();
    void SwitchUnit();
    void DoctorPicked();
    void DepartmentPicked();
    // The hand-over to fee entry; the fee-entry window that took the prescription, or nullptr.
    TfrmMZSF_FYXX00_REG000* HandOver();
    void RefreshLines();

protected:
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildDesk();
    void buildWalkIn();
    void buildCommon();
    void connectEnterMoves();
    // Leaving the dose or decoction count with a text it refuses: the box, the field selected again.
    bool refuseDoseField(QLineEdit* field);
    void showVisit();
    void showHeader();
    void takeEdits();
    void focusCell(int row, int col);
    void focusAfterCheck(const TPrescriptionPricing::Check& c);
    TfrmMZSF_FYXX00_REG000* openFeeEntryHolding(qint64 registrationId) const;
    TfrmMZSF_FYXX00_REG000* handOverDesk();
    TfrmMZSF_FYXX00_REG000* handOverWalkIn();

    TPrescriptionPricing rules_;
    bool refreshing_ = false;
    int pickRow_ = -1;
};

// The drug picker's columns (the window reads the chosen row by position), view and condition for
// a pick on line `row`.
TQueryOption DrugPickerOption(const TPrescriptionPricing& rules, int row);

// Whether the fee-entry window holds the prescription now.
bool DocumentImported(TfrmMZSF_FYXX00_REG000* w, const QString& number);

class TfrmYF_MZCFGJ : public TfrmYF_CFGJ {
    Q_OBJECT
public:
    explicit TfrmYF_MZCFGJ(QMdiArea* area = nullptr);
};

class TfrmYF_MZLSCFGJ : public TfrmYF_CFGJ {
    Q_OBJECT
public:
    explicit TfrmYF_MZLSCFGJ(QMdiArea* area = nullptr);
};
