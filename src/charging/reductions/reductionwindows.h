#pragma once
// "病人费用减免处理" / "病人费用优惠处理": a card holder's unsettled fee lines, reduced or
// discounted line by line ("门诊费用处理 - ...") or by one total ("按总金额减免").
#include "charging/reductions/reductionrules.h"
#include "foundation/ui/basewindows.h"

#include <QMap>

class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class TInputEditBDE;

// The staff look-up of the approver edits: the chosen row's name stays in the edit.
void SetupApproverPicker(TInputEditBDE* edit);

class TfrmZYSF_FYXX00_JianMian : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmZYSF_FYXX00_JianMian(QMdiArea* area = nullptr);
    // restored: every fee column of the list without scrolling
    QSize sizeHint() const override { return {940, 560}; }

    void SetMode(const QString& mode);
    void LoadPatientFees();
    Money OpenAmount() const { return list_.OpenAmount(); }
    Money ReducibleAmount() const { return list_.ReducibleAmount(); }
    const TFeeReductionList& List() const { return list_; }
    void btnFXMJMClick();
    void btnZJEJMClick();

    QPushButton *BitBtn1, *btnFXMJM, *btnZJEJM, *btnExit;
    QLineEdit* edICKH00;
    QLabel *lblHint, *lblStatus;
    QTableWidget* dbgFYMX;
    QMap<QString, QLineEdit*> PatientEdits;  // by column

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLines();
    void readCard();
    int currentLine() const;

    TFeeReductionList list_;
    bool shown_ = false;
};

class TfrmZYSF_JianMian_REG000 : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmZYSF_JianMian_REG000(QWidget* parent = nullptr);

    void SetMode(const QString& mode);
    // The lines to reduce: one line shows its own name and figures, several "批量减免" and sums.
    void SetLines(const QList<TReductionLine>& lines, const QString& cardNo, Money reducible);

    QString ModeCode;
    qint64 LineId = 0;
    Money ReducedSoFar;
    Money ReducibleAmount;
    const TReductionPlan& Plan() const { return plan_; }

    QLineEdit *edXMMC00, *edHJJE00, *edBCMS00, *edLJMS00, *edCZYXM0, *edJMYY00, *edICKH00;
    TInputEditBDE* edJMSHR0;
    QDateEdit* dtpJMRQ00;
    QRadioButton *rbJE, *rbBL;
    QLabel* lblBL;
    QSpinBox* seBL;
    QPushButton *btnOK, *btnCancel;

    void btnOKClick();

private:
    void amountChanged();
    void percentChanged();

    QList<TReductionLine> lines_;
    Money total_;
    TReductionPlan plan_;
};

class TfrmZYSF_FYXX00_ZJEJM0 : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmZYSF_FYXX00_ZJEJM0(QWidget* parent = nullptr);

    void Prepare(const QString& modeCode, qint64 lineId, Money reducible, const QString& cardNo);
    QString ModeCode;
    qint64 LineId = 0;

    QLineEdit *edKJMZE0, *edSJJM00, *edJMYY00, *edICKH00;
    TInputEditBDE* edJMSHR0;
    QDateTimeEdit* dtpPZSJ00;
    QPushButton *btnOK, *btnCancel;

    void btnOKClick();

protected:
    void showEvent(QShowEvent* e) override;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

private:
    Money reducible_;
};
