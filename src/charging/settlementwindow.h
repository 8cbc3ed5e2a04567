#pragma once
// "门诊病人费用结算": the fees kept on a patient's account, found by card, registration or record
// number, settled in one of three modes (keep the balance, clear it, clear it and return the card)
// with the invoice and the refund receipts. The rules are in settlementrules.h.
#include "foundation/ui/basewindows.h"
#include "charging/settlementrules.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

class TfrmMZSF_FYJS00 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYJS00(QMdiArea* area = nullptr);

    // The entry protocol of the callers.
    void SetAccountCategory(int category) { state_.AccountCategory = category; }
    void LoadPatient(qint64 patientId);
    void TopUpFromEWallet(Money amount);
    void SetChargedLists(const QString& prescriptions, const QString& orders);
    void SetBalanceBeforeCharge(Money balance) { state_.BalanceBeforeCharge = balance; }
    // Contract patients settle their fees only: no pre-settlement, no clearing, no card return,
    // also after the window reads another patient.
    void SetPlainSettlementOnly();

    void LoadAccounts();
    void LoadUnsettledFees();
    void FindAccountsByCard();
    void ReadCardAgain();
    void RefreshClick();
    void BtnConfirmClick();
    void btnYJS000Click();
    void ShowPrepayBalance(qint64 patientId);

    const TSettlementWindowState& State() const { return state_; }
    TSettlementWindowState& MutableState() { return state_; }
    // The outcome of the last settle press (tests read it).
    const TSettlementOutcome& LastOutcome() const { return outcome_; }

    QLineEdit *edICKH00, *edGHH000, *edBRBLH0, *edBRXM00, *edBRXB00, *edNN0000, *edFBMC00, *edXJYE00, *edZZYE00, *edYXQFJE,
        *edJFLBMC, *edtsbz, *edHJJE00, *edXJJE00, *edJZJE00, *edGFJE00, *edFPH000;
    QDateEdit *edFromDate, *edToDate;
    QPushButton *btnReadCard, *BtnRefresh, *BtnConfirm, *btnYJS000, *BtnExit;
    QCheckBox *CBTYBR, *CBJSBFSYB, *chkcxzbox1;
    QLabel *LTYDW, *LJSBFSYB;
    QTableWidget *DBGrid1, *DBGridEh1, *DBGrid2;
    QRadioButton *ckJS, *ckJS_QZ, *ckJS_TuiKa;

    QSize sizeHint() const override { return {1000, 640}; }

protected:
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

private:
    void build();
    void formShow();
    void clearFees();
    void clearPatient();
    void showTotals();
    void showInvoiceItems();
    void showFeeLines();
    void updateConfirmEnabled();
    void applyPlainSettlementOnly();
    void takeAccountRow(const TSettlementAccountRow& row);
    void showAccountList(const QList<TSettlementAccountRow>& rows);
    void chooseListedAccount();
    bool chooseRegistration();
    bool chooseSpecialDisease();
    void collectState();
    bool runChecks();
    void afterSettlement();
    void printSettlement();
    void printRefundReceipts();

    TSettlementParameters P_;
    TSettlementWindowState state_;
    TSettlementOutcome outcome_;
    QList<TSettlementAccountRow> listed_;
    int feeLineCount_ = 0;
    bool plainOnly_ = false;
    bool settling_ = false;
    bool loading_ = false;
};
