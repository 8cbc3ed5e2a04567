#pragma once
// "门诊预交金处理": takes money into a patient's outpatient prepayment account or pays it out,
// one movement per OK, with its receipt; closes with OK exactly when a movement was committed.
#include "accounts/prepayrules.h"
#include "foundation/ui/basewindows.h"

class DbQuery;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The site that keeps the pending amounts in the window's own colours (a hospital id compared
// with LoginSession.HospitalId; empty matches no hospital).
extern QString SitePrepayKeepsResourceColours;

class TfrmMZSF_MZYJJ0_Reg000 : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZYJJ0_Reg000(QWidget* parent = nullptr);

    // Set by the opener before SetMode.
    QString CardDepositIncluded = QStringLiteral("0");
    int CardDepositRequired = 0;
    Money CardDepositValue;

    void SetMode(const QString& mode);
    void LoadPatient(qint64 patientId);
    void SetPurpose(const QString& purpose) { values_.Purpose = purpose; }
    void SetEWalletRecordNo(qint64 no) { values_.EWalletRecordNo = no; }
    void SetEWalletAmount(Money amount) { values_.EWalletAmount = amount; }

    void FindPatient();
    void ClearPatient();
    void ShowAccountState();
    bool ApproveRefundWithoutCard();
    void btnOKClick();
    void ckWJZClick();
    void edJFLBMCChange();
    const TPrepayWindowValues& Values() const { return values_; }
    // An opener's patient that is not found closes the window before it is shown: Rejected.
    int exec() override;

    QGroupBox* GroupBox3;
    QLineEdit *edICKH00, *edICKMM0, *edBRBLH0_1;
    QPushButton *BtnConfirm, *BitBtn1;
    QLineEdit *edZHZT00, *edBRXM00, *edBRXB00, *edBRCSRQ, *edBRFBMC, *edBRBLH0, *edBRZJLX, *edBRZJBH, *edBRDH00,
        *edBRLXDH, *edBRLXDZ, *edYBMC00;
    QComboBox *edJFLBMC, *edBRZFFS, *edKHYH00;
    QLineEdit *edYJJE00, *edZZDW00, *edZPHM00, *edBJJE00, *edTYJE00, *edYXQFJE, *edXJYE00, *edZZYE00, *edCZLX00;
    QCheckBox* ckWJZ;
    QWidget* plWJZ;
    QLineEdit *edCFJE00, *edYJDJE0, *E_CY;
    QCheckBox* ckDZQBYE;
    QWidget* plDZQBYE;
    QLineEdit *edDZQBYE, *edYJJPJH;
    QPushButton *btnOK, *BtnCancel, *BtnStat, *Btdjmx;
    QLabel* lbYJJE00;
    QLabel* lbICKMM0;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void formShow();
    void showPatientRow(DbQuery& q);
    void readAccount(int category);
    void readAccountView();
    void showWalletBalance();
    void updateOkEnabled();
    void methodChanged();
    void focusAfter(PrepayFocus focus);
    void openFeeSearch();
    void cardKeyPressed(int key);
    void cardEditLeft();
    void amountLeft();
    void collect();

    TPrepayWindowValues values_;
    QString modeText_;
    bool shown_ = false;
    bool patientRefused_ = false;
};
