/*
 * Declares two windows: a list of additional-fee rules and the dialog that edits one rule. The
 * dialog takes its mode and a grid row from outside and hands the result back as a TFeeRuleEntry,
 * while the list window opens it through openDialog.
 */
#pragma once
// The additional-fee list "门诊挂号附加费" and its edit dialog.
#include "foundation/ui/basewindows.h"
#include "registration/additionalfees.h"

// Forward declarations are enough because the classes below use these types only through pointers
// and references. A source file that touches their members needs the full headers.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDBGridEh;
class TGridQuery;

class TfrmMZSF_GHFJF0_EDIT00 : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_GHFJF0_EDIT00(QWidget* parent = nullptr);
    // "添加", "修改" or "删除".
    void SetMode(const QString& mode);
    void FillFrom(const TGridQuery& rows, int row);
    TFeeRuleEntry Entry() const;
    // "确定(&Q)": checks and sends; closes with OK when saved.
    void Confirm();
    QString Mode;
    QString as_CZBZ00 = QStringLiteral("0");
    QLineEdit *edFJFID0, *edBMBH00, *edSFXMID;  // hidden
    QComboBox *cbBRLB00, *cbGHLBMC;
    QLineEdit *edBMMC00, *edXMMC00;
    QCheckBox* ckSYBZ00;
    QPushButton *btnOK, *btnCancel;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
};

class TfrmMZSF_GHFJF0 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_GHFJF0(QMdiArea* area = nullptr);
    void LoadFeeRules();
    QComboBox *cbBRLB00, *cbGHLBMC;
    QLineEdit* edBMMC00;
    TDBGridEh* dbgFJGHF0;
    TGridQuery* qryFJGHF0;
    QPushButton *btnQuery, *btnAdd, *btnEdit, *btnDelete, *btnPrint, *btnExit;
    QLabel* StatusBar1;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

private:
    void updateButtons();
    void openDialog(const QString& mode);
};
