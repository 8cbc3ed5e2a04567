#pragma once
// Prepayment deposit and refund receipts: the two entry operations every window that posts a
// movement calls after its commit, the preview and direct-print routines by receipt format
// (SF_YJJDGS0: the receipt forms, the slip library, the report template, the database template),
// the reprint from the shared preview (document kinds "4" and "5") and the report-template
// receipt. Each routine answers whether the receipt was printed (or shown); failures of the
// guarded routes are shown in the one box and answered false.
#include "foundation/text/money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class ReportForm;

// The thirteen receipt texts in the order every caller hands them over.
struct TPrepayReceiptTexts {
    QString Method;          // 1 payment method
    QString PatientName;     // 2
    QString RecordNo;        // 3 also the key of the balance and identity look-ups
    QString Amount;          // 4 refunds carry a minus sign (made so at the refund entry)
    QString IdNumber;        // 5 refunds: the identity number
    QString PayingUnit;      // 6
    QString Bank;            // 7
    QString ChequeNo;        // 8
    QString MovementNo;      // 9 DJH000 of the movement
    QString ReceiptNo;       // 10 the receipt number taken; may start with "补打"
    QString BalanceAfter;    // 11
    QString CardDeposit;     // 12
    QString CardDepositFlag; // 13 "1" the amount includes the card deposit, "0" not (empty: as "1")

    static TPrepayReceiptTexts fromList(const QStringList& texts);
    QStringList toList() const;
    // Texts 1 to 10 only (what a reprint carries).
    TPrepayReceiptTexts firstTen() const;
};

// Texts 1 to 10 of the last receipt handed to either entry operation.
extern TPrepayReceiptTexts LastPrepayReceiptTexts;
// "4" deposit or "5" refund: the preview kind of the two-copy receipt of format "4".
extern QString PrepayReceiptPreviewKind;
// The card-issue windows' label of the card deposit ("诊疗卡押金:" or the fee item's name and ":").
extern QString CardFeeLabel;

// Entry operations: keep texts 1 to 10, then the direct print (MZYJJD other than "N") or the
// preview. Errors of the routes that do not guard themselves rise to the caller.
bool PrintPrepayReceipt(const TPrepayReceiptTexts& texts);
bool PrintPrepayRefundReceipt(const TPrepayReceiptTexts& texts);
bool PreviewPrepayReceipt(const TPrepayReceiptTexts& texts);
bool PrintPrepayReceiptDirect(const TPrepayReceiptTexts& texts);
bool PreviewPrepayRefundReceipt(const TPrepayReceiptTexts& texts);
bool PrintPrepayRefundReceiptDirect(const TPrepayReceiptTexts& texts);
// The report-template deposit receipt "门诊预缴金格式.fr3" of a movement.
bool PrintPrepayReceiptReport(const QString& movementNo, const QString& receiptNo, const QString& patientName,
                              const QString& previewFlag);
// The question box of the prepayment window and the write-offs: true exactly when Yes.
bool ConfirmBox(const QString& text, const QString& caption);
// Registers the preview's 套打 of kinds "4" and "5": each preview reprints its own receipt.
void RegisterPrepayReceiptPrints();

// Page values of the receipt forms (SF_YJJDLEFTTOP, SF_TYJJDLEFTTOP): top margin, left margin,
// page width, page length; -1 keeps the form's own value.
struct ReceiptPageValues {
    double top = -1, left = -1, width = -1, length = -1;
};
ReceiptPageValues ParseReceiptPageValues(const QString& parameter);
void ApplyReceiptPageValues(ReportForm& form, const ReceiptPageValues& v);

// What the slip-library layouts print besides the texts.
struct PrepaySlipContext {
    QDateTime now;
    QString operatorName, loginId, loginUpper;
    QString balanceText;  // BAL: the balance by record number
    QString idNumber;     // ID
    QString depositCount; // CNT (format "12")
    QString cardFeeLabel;
};
// The layout number and the thirteen texts the slip library gets for a format; -1 when the
// format does not print through the library.
int PrepaySlipLayout(const QString& format);
QStringList PrepaySlipTexts(const QString& format, bool refund, const TPrepayReceiptTexts& t,
                            const PrepaySlipContext& c);

// "#.00": two decimals, no digit before the point below one.
QString FormatHashMoney(Money amount);
// The default layout of "门诊预缴金格式.fr3": the named texts the route fills.
class ReportDocument;
ReportDocument PrepayReceiptDefaultTemplate();
