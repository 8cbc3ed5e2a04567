#pragma once
// "病人支付方式": the modal dialog in which the cashier says how a charge or refund is paid. The
// caller has written its charge under the payment document; OK means every line is booked and
// committed, Cancel that "rollback" ran. The dialog is the one modal flow in which the caller's
// charge may stay open.
#include "cards/ewallet.h"
#include "charging/paymentrules.h"
#include "foundation/db/datamodule.h"
#include "foundation/ui/basewindows.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Set by every caller after creating the dialog and before StartPayment.
extern double PayRefundFlag;              // 0 payment, 1 refund
extern double PayOriginalBankCardAmount;  // a refund's original bank-card amount; 0 otherwise
extern int PayLockedRows;                 // leading rows the cashier may not change in a refund

class TfrmMZSF_CASHZF : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_CASHZF(QWidget* parent = nullptr);
    ~TfrmMZSF_CASHZF() override;

    QTableWidget* SGrid = nullptr;
    QComboBox* edZFFSMC = nullptr;  // method list
    QComboBox* edLBMC00 = nullptr;  // kind list: currencies or bank-card kinds
    QLineEdit *edZJE000 = nullptr, *edYFJE00 = nullptr, *edJZJE00 = nullptr, *edHJSSJE = nullptr,
              *edHJXJJE = nullptr, *edHL0000 = nullptr, *edZHJE00 = nullptr, *edYJJZF0 = nullptr,
              *edDZQBYE = nullptr;
    QComboBox* edHBLX00 = nullptr;
    QPushButton *BtnDzqbzf = nullptr, *BtnConfirm = nullptr, *BtnCancel = nullptr;
    QLabel *Label6 = nullptr, *lbYFJE00 = nullptr, *lbHJSSJE = nullptr, *lbHJXJJE = nullptr, *lbDZQBYE = nullptr;

    void StartPayment(double documentNo);
    void RecalcTotals();
    void BtnConfirmClick();
    void BtnDzqbzfClick();
    void BtnCancelClick();
    bool ReadWalletBalance(int infoKind);
    bool LoadWalletPatient(double documentNo);
    bool FindWalletPaymentRecord(double settlementNo, QString& documentNo, QString& dateTime);
    bool DebitWallet(Money amount);
    // Appends the six lines to the day journal; for operation "0" also writes them alone to `file`.
    void WriteWalletJournal(const QString& operation, const QString& result, const QString& file);

    // Adds a grid row (for callers filling known rows); false at 200 rows.
    bool AddGridRow();
    // The rules as the grid holds them now.
    PaymentRules& Rules();

    double PaymentDocumentNo = 0;
    Money ChangeAmount, RoundingDifference;
    bool CanCloseFlag = false;
    QString WalletJournalFile;
    EWalletPayment WalletData;
    bool WalletDataRead = false;
    double WalletSettlementNo = 0;

    void done(int r) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepareShow();
    void readGrid();
    void writeGrid();
    void setCell(int row, int col, const QString& text);
    QString cell(int row, int col) const;
    void computeChange(bool currencyChosen);
    void changeCurrencyChosen();
    void focusByStartColumn();
    QStringList kindsFor(const QString& method) const;
    void openList(QComboBox* list, int row, int col);
    void listClosed(QComboBox* list);
    bool gridKey(QKeyEvent* e);
    bool bookLines(const QList<PaymentLine>& lines);
    void undoLines();

    PaymentRules rules_;
    QStringList methods_, currencies_, cardKinds_;
    QList<QPair<QString, QString>> currencyRates_;
    bool prepared_ = false;
    bool confirming_ = false;
    int listRow_ = -1, listCol_ = -1;
    std::unique_ptr<TfrmDB::ModalFlow> flow_;
};
