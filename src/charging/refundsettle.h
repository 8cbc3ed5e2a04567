#pragma once
// "退款(&Q)": the approved items of one settlement refunded in one unit. The database reverses the
// refunded settlement whole and settles anew what the patient keeps; the insurance is reversed at
// the scheme first; then the difference is paid back where it came from through the payment
// dialog (or told in a box) and the slip or the new invoices print. The window stays thin: it
// hands its edits over in TRefundForm and runs TRefundTransaction.
#include "charging/refundrules.h"
#include "foundation/text/money.h"

#include <QList>
#include <QMap>
#include <functional>
#include <QString>

// The parameters the refund reads, with their defaults.
struct TRefundSettleParameters {
    QString SF_SFCLYBJKDFS = QStringLiteral("N");
    QString TJ_ZEJMXMID;                        // check-up total-discount item
    QString SF_TJFYDZHSFKYTK = QStringLiteral("N");
    QString SF_SFQYCZPJKPJK = QStringLiteral("N"), SF_QYKPXT = QStringLiteral("N");
    QString SF_SFQYPYYBJK = QStringLiteral("N"), SF_SFQYPYJMYBJK = QStringLiteral("N"), SF_SFQYGTYBJK = QStringLiteral("N");
    QString SF_GFBRXJJSSFKXFB = QStringLiteral("N"), SF_GFBRXJJSSFKXGZFBL = QStringLiteral("N");
    QString SF_GHDLX0;
    QString SF_SHRXKHWH = QStringLiteral("-1");
    QString SF_SFDYJSD_TK = QStringLiteral("N");
    QString SF_SFQYDZQB = QStringLiteral("0");
    QString SF_TKAZFFS;
    QString SF_XJJZSFSYYJJ = QStringLiteral("N");
    QString SF_SSWUTSCL = QStringLiteral("N"), SF_ZY_FFJJ;
    QString SF_DYYBFP, SF_KP_MZFPDYPLBH, SF_KP_FPZRDYMS = QStringLiteral("1");
    QString SF_SFDYQD = QStringLiteral("Y");
    bool InvoicingSystem() const { return SF_SFQYCZPJKPJK == u"Y" && SF_QYKPXT == u"Y"; }
    bool NoInvoice() const { return SF_SFDYJSD_TK == u"Y"; }
};
TRefundSettleParameters LoadRefundSettleParameters();

// Hospitals where a refund of fee class "22" passes invoice serial "0"; none by default.
extern QStringList SiteNoInvoiceSerialForFeeClass22;

// What the window shows, as the refund reads it.
struct TRefundForm {
    QString Name, Sex, FeeClass, FeeClassName, VisitNo, Dept, RegKind, AccountCategory, CardNo;
    QString InvoiceSerial = QStringLiteral("0");  // edFPH000
    bool NoInsuranceReversal = false;             // cbYBCX
    bool OverLimit = false;                       // chkcxzbox1
};

// One row the payment dialog is pre-filled with.
struct TRefundPayRow {
    QString Method, Kind;  // columns 1 and 2
    Money Amount;          // columns 3 and 5
    QString CardNo;        // column 6
    bool operator==(const TRefundPayRow&) const = default;
};
// A positive bank-card payment of the refunded settlement.
struct TRefundCardPayment {
    Money Amount;
    QString Kind, CardNo;
};
struct TRefundPaymentPlan {
    QList<TRefundPayRow> Rows;
    int LockedRows = 1;
    Money BankCardAmount;  // PayOriginalBankCardAmount
    bool FromPrepayment = false;  // edYJJZF0 "Y"
};
// CollectRefundPayment's rows for the difference. `prepaymentPaid` is what the refund chain paid
// from the prepayment account, `prepaymentBalance` the account's balance. A balance covers a
// payment only as far as it goes (cash for the rest); cash rows in jiao with SF_SSWUTSCL "Y".
TRefundPaymentPlan PlanRefundPayment(Money cashDifference, const QList<TRefundCardPayment>& cards, Money prepaymentPaid,
                                     Money prepaymentBalance, const TRefundSettleParameters& P);

// The box of a refund paid without the dialog.
QString RefundCashBoxText(Money cashDifference, Money walletRefund);

enum class TRefundOutcome { Refused, Cancelled, Failed, Refunded };

class TRefundTransaction {
public:
    TRefundTransaction(TRefundDesk& desk, const TRefundForm& form, const TRefundSettleParameters& P)
        : desk_(desk), f_(form), P_(P) {}

    // btnOKClick: the checks, the transaction, then the payment and printing. A refusal shows its box
    // and writes nothing; a failure after the first write rolls the unit back.
    TRefundOutcome Run();
    // Called by Run() once the refund is committed, before the payment and printing (the window
    // shows its emptied approved list).
    std::function<void()> Committed;
    // The checks alone (true: the refund may go on).
    bool Check();
    // The transaction from the approver to "commit".
    TRefundOutcome RefundSettlement();
    // After "commit": difference, e-wallet record, payment, printing. False when the window must
    // stay open (a printing or voiding problem the cashier must see).
    bool PayAndPrint();

    // The pieces of PayAndPrint.
    Money CashDifference() const;
    void CollectRefundPayment(Money cashDifference);
    bool RecordEWalletRefund(const QString& mode, const QString& dateTime, Money amount, const QString& documentNo);
    void PrintRefundSlip();
    void PrintRefundInvoices(qint64 settlementNo, const QString& serialText);

    qint64 RefundedSettlementNo = 0, RefundDocumentNo = 0, NewSettlementNo = 0, RefundPaymentDocNo = 0;
    // The further documents of the refund settlement, by their output names (AD_GRDJH0 ...).
    QMap<QString, qint64> SettlementDocuments;
    bool ReversalSkipped = false;
    // The re-charge of what the patient keeps: the rows SP_SF_MZSF00_YBJK00 prepared and their sum.
    qint64 RechargeRequestId = 0;
    Money RechargeAmount;
    // The special-disease question of the re-charge: the chosen code, or nothing.
    void ChooseRechargeDisease();
    bool CloseWindow = true;  // after Run: false when the window stays open for what it showed

private:
    bool checkWholeSettlement(Money approved);
    bool reverseInsurance(QString& document);
    bool rechargeDue() const;
    bool publicMedicalStep();
    bool reverseRailway();
    bool reverseDistrict(bool residents);
    bool residentsStep();
    bool frontServerStep();
    TRefundOutcome rechargeAndCommit();
    bool bookRecharge();
    QString invoiceSerial() const;
    bool insured() const;

    TRefundDesk& desk_;
    TRefundForm f_;
    TRefundSettleParameters P_;
    int settlementFeeClass_ = -1;
    QString settlementInsuranceClass_ = QStringLiteral("0"), settlementInsuredKind_ = QStringLiteral("0");
    QString reversedDocument_;
    QString reason_, approver_;
    QString rechargeDisease_, rechargeRegNo_;
};

// The open e-wallet refunds of a patient (written by a refund, not yet in the e-wallet journal).
int OpenEWalletRefunds(qint64 patientId);
// The load's offer to record them now (one question); what is still open after.
int OfferOpenEWalletRefunds(qint64 patientId);
// One e-wallet refund into the wallet's journal (mode "1"), closing its open row, in a unit of its
// own; false when the card or the database refused (shown).
bool RecordEWalletRefundOf(qint64 patientId, const QString& mode, const QString& dateTime, Money amount,
                           const QString& documentNo);
