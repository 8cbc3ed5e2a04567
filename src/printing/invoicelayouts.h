#pragma once
// One outpatient invoice filled onto its form: the old and the new layout, each as a previewed
// full layout and a data-only print onto stock, in the standard or the variant form set; the
// blank-paper copy of the whole settlement; and the values the invoice printers share.
#include "foundation/text/money.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class InvoiceForm;

// The total of the invoice last filled, rounded once to its mask: source of the amount in words
// and in figures.
extern Money InvoiceTotalAmount;
// The insurance personal-account balance last read from a card or an insurance reply.
extern QString InsuranceAccountBalanceText;
// Written by the settlement while its invoices print: "Y" after a card-return settlement, and
// "(清账)" / "(退卡)" after a settlement that clears or closes the account.
extern QString CardReturnedFlag;
extern QString InvoiceBalanceNote;
// On while the blank-paper copy is previewed.
extern bool BlankPaperPreviewFlag;
// "Y" while a reissued invoice is previewed.
extern QString ReissuePreviewMark;

// The account balance the railway scheme returned for the patient's charged settlement; none when
// the settlement is not a railway one. Its invoice has no city insurance id, yet prints the
// scheme's fund and account parts and this balance.
std::optional<Money> RailwaySettlementBalance(qint64 patientId, qint64 settlementNo);

// Hospital ids of the sites with their own invoice habits; empty by default.
extern QStringList SiteSkipsMedicalAidInvoice;  // compared with LoginSession.HospitalId
extern QStringList SiteShowsTransferPayment;    // LoginSession.HospitalId
extern QStringList SiteShowsCashierLoginId;     // LoginSession.HospitalId
extern QStringList SiteSplitCashAndTransfer;    // the database's hospital id
extern QStringList SiteShowsFeeCategory;        // the database's hospital id
extern QStringList SiteShowsReductionTotals;    // the database's hospital id
extern QStringList SiteChoosesInvoiceTemplate;  // the database's hospital id

// The reprint window tells the invoice layouts which invoice its current row replaces while it is
// the active window: whether it is, whether its list has rows, and the row's FPBH00.
struct ReprintWindowState {
    bool active = false;
    bool hasRows = false;
    QString voidedNo;
};
extern std::function<bool(ReprintWindowState&)> ReprintWindowLookup;  // false: no such window open

// Lookups of the neighbouring services, as far as the invoices need them.
QString GetInsuranceInvoiceText(const QString& kind, qint64 number);
// The pharmacy queue text into QRFYCK00 and the announced mark of the settlement's waiting
// prescriptions, in a short unit of its own.
void MarkDispensingAnnounced(InvoiceForm& f, qint64 settlement);
QString FinanceRegistrationLine(const QString& registration);
// Kinds "1"/"2": self-paid / booked share of an invoice's lines; "3"/"4"/"5": self-paid share,
// booked share and total of a settlement's lines; any other kind 0. The self-paid share is rounded
// once to the cent (halves away from zero) and the booked share is the exact total less it, so the
// two printed side by side add up to the lines; the total is exact.
Money SumSelfPayAndBooked(const QString& kind, qint64 number);
// The operator's next invoice number of the active book when SF_PJHSC0 is "1", else "0". Only
// shown: the number an invoice carries is taken by the server when it is charged.
QString GetCurrentInvoiceNo();
// Takes the next number of the cashier's active book for an invoice, in the caller's unit.
QString TakeInvoiceNumber(int cashierId, qint64 invoiceId);

// The invoice operations; each opens its own form and leaves nothing open.
void PreviewInvoiceOldLayout(const QString& serialText, const QString& settleKind, qint64 invoiceId);
void PreviewInvoiceNewLayout(const QString& serialText, const QString& settleKind, qint64 invoiceId);
void PrintInvoiceNewLayout(const QString& serialText, const QString& settleKind, qint64 invoiceId);
// Straight to the current default printer on old-layout stock: by SF_FPGS00 the standard form
// ("0"), the variant ("1") or the invoice template ("FR3"); any other value prints nothing.
void PrintInvoiceOldLayout(const QString& serialText, const QString& settleKind, qint64 invoiceId);
void PrintBlankPaperInvoiceOldLayout(const QString& serialText, const QString& settleKind, qint64 invoiceId);
void PrintBlankPaperInvoiceNewLayout(const QString& serialText, const QString& settleKind, qint64 invoiceId);

// Item lines of an invoice: at most `lines` rows; when there are more, the last line carries
// itself and every later row summed, as "其他", so the lines always add up to the total.
struct InvoiceItemLine {
    QString name;
    Money amount;
};
QList<InvoiceItemLine> FitInvoiceItems(const QList<InvoiceItemLine>& rows, int lines);

// Pieces the invoice fillers share.
// Formatted with the mask and read back: rounds once to the mask ("0.00" when empty).
Money RoundToInvoiceMask(Money m, const QString& mask);
// The page of the form's layout; `auditMarks` prints 稽核联 on the new layout and moves it 6 mm left.
void SetInvoicePage(InvoiceForm& form, bool auditMarks);
// "预交金结算" / "现金结算" with SF_FPDYXS "Y"; a full layout keeps the settle kind for its reprint.
void FillSettleKindLine(InvoiceForm& form, const QString& settleKind);
// A number kept as "0" or blank is no number (the serial of a desk that keeps none, a walk-in's
// record and registration numbers): the invoice prints nothing for it.
QString PrintedNumber(const QString& number);
// "record(registration)", each part only where there is a number.
QString RecordAndRegistrationText(const QString& record, const QString& registration);
// The serial, or the invoice id with SF_FZFPDYPJXHLX "1" ("N0: " before it for an audit copy).
void FillSerialBox(InvoiceForm& form, const QString& serialText, qint64 invoiceId);
// The filled lines where a long text would run into the next field: the record and registration
// numbers into the serial, an 18-digit insurance id into the date.
void KeepInvoiceLinesApart(InvoiceForm& form);
// "票据号…已作废" while the reprint window replaces a voided invoice.
void FillVoidedInvoiceNote(InvoiceForm& form);
// The k-th line into the k-th item slot; a zero line leaves its slot empty.
void PlaceInvoiceItems(InvoiceForm& form, const QList<InvoiceItemLine>& lines);
// The amount in words of an absolute amount, "(退款)" after a refund.
void FillAmountInWords(InvoiceForm& form, Money words, Money total);

// Fills a form for an invoice without showing or printing it (the operations, the development
// print and the tests). False when the filling stopped (a box said why). A certificate is the
// invoice without its settle kind, voided note, zero-total question and balances, the settlement
// number as 流水号 (and in the serial box with SF_FZFPDYPJXHLX "1").
enum class InvoiceFillMode { Invoice, BlankPaperCopy, Certificate };
bool FillInvoiceForm(InvoiceForm& form, const QString& serialText, const QString& settleKind, qint64 invoiceId,
                     InvoiceFillMode mode = InvoiceFillMode::Invoice);
