#pragma once
// "门诊病人账户维护": edits one outpatient account's state and limits, clears it or returns its
// card with the balances refunded (TfrmMZSF_MZBRZH_EDIT00); the clearing and card-return window
// (TfrmMZSF_MZBRQZTK) is the same window with the account fields closed and no edit.
#include "accounts/accountmaintenance.h"
#include "foundation/ui/basewindows.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmMZSF_MZBRZH_EDIT00 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZBRZH_EDIT00(QMdiArea* area = nullptr) : TfrmMZSF_MZBRZH_EDIT00(false, area) {}

    void RunQuery();
    void BitBtn1Click();
    void edJFLBMCChange();
    void btnOKClick();
    TAccountMaintenance& Model() { return model_; }
    const TAccountSaveOutcome& LastOutcome() const { return outcome_; }

    QLineEdit *edICKH00, *edICKMM0, *edBRBLH0_1;
    QPushButton *BtnConfirm, *BitBtn1, *btnOK, *BtnCancel;
    QLineEdit *edBRXM00, *edBRXB00, *edBRCSRQ, *edBRFBMC, *edBRBLH0, *edBRZJLX, *edBRZJBH, *edBRDH00, *edBRLXDH;
    QComboBox *edJFLBMC, *edSFDJ00;
    QLineEdit *edXJYE00, *edZZYE00, *edBJJE00, *edTYJE00, *edYXQFJE, *edPJXH00;
    QRadioButton *ckEdit00, *rbTK0000, *CheckBox1;
    QLabel* lbPJXH00;

protected:
    TfrmMZSF_MZBRZH_EDIT00(bool clearingWindow, QMdiArea* area);
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void applyDefaultChoice();

private:
    void formShow();
    void clearShown();
    void showAccount();
    void updateReceiptField();
    void applyCardGate();
    void printReceipts();
    bool clearingWindow_;
    bool shown_ = false;
    TAccountMaintenance model_;
    TAccountSaveOutcome outcome_;
};

class TfrmMZSF_MZBRQZTK : public TfrmMZSF_MZBRZH_EDIT00 {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZBRQZTK(QMdiArea* area = nullptr);
};
