#pragma once
// One outpatient invoice filled onto its form: the old and the new layout, each as a previewed
// full layout and a data-only print onto stock, in the standard or the variant form set; the
// blank-paper copy of the whole settlement; and the values the invoice printers share.
#include "accounts/accounthelpers.h"
#include "foundation/text/money.h"

#include <QString>
#include <QStringList>
#include <functional>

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
extern QString ReissuedInvoicePreviewFlag;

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
QString FinanceRegistrationLine(const QString& registration);
// Kinds "1"/"2": self-paid / booked share of an invoice's lines; "3"/"4"/"5": self-paid share,
// booked share and total of a settlement's lines; any other kind 0.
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
// The old data-only print comes later; until then a box says so.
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

// Fills a form for an invoice without showing or printing it (the operations, the development
// print and the tests). False when the filling stopped (a box said why).
enum class InvoiceFillMode { Invoice, BlankPaperCopy };
bool FillInvoiceForm(InvoiceForm& form, const QString& serialText, const QString& settleKind, qint64 invoiceId,
                     InvoiceFillMode mode = InvoiceFillMode::Invoice);
