#pragma once
// Where an invoice goes after a charge or on reprint: previewed or printed at once, on which
// layout family, and the re-print from the shared preview when 套打 is checked.
#include "printing/reportpreview.h"
#include "printing/split/invoicesplit.h"

#include <QString>

// Values of the invoice print dispatch, set by the windows that print invoices after booking.
extern int InvoiceGroupCount;               // invoices in the settlement's group ...
extern qint64 InvoiceGroupCountSettlement;  // ... of this settlement (0: not set by a caller)
extern qint64 CurrentInvoiceId;
extern QString InvoicePrintedMark;

// The operator's invoice printer (SF_FPPrinterM, kept with the Login.INI printers).
QString InvoicePrinterName();
// The invoice printer is the default while invoices print; the startup default comes back on
// every way out, also after an error.
struct InvoicePrinterSwitch {
    InvoicePrinterSwitch();
    ~InvoicePrinterSwitch();
    InvoicePrinterSwitch(const InvoicePrinterSwitch&) = delete;
    InvoicePrinterSwitch& operator=(const InvoicePrinterSwitch&) = delete;
};

// A caller that walks an invoice group says how many invoices the settlement's group holds.
void SetInvoiceGroupCount(qint64 settlementNo, int count);

void PrintInvoiceAfterCharge(const QString& serialText, const QString& settleKind, qint64 settlementNo);
void ReprintInvoice(const QString& serialText, const QString& settleKind, qint64 invoiceId);
QString GetRefundedInvoiceSerial(qint64 invoiceId);

// The invoices of a settlement by the invoice kind: the city invoice, the provincial receipt or
// template (split offer), or every invoice on its layout, previewed (each followed by its
// blank-paper copy) or printed at once. `purpose` "2" (the audit window) previews only the invoice
// `invoiceIdText`.
void PreviewInvoicesOfSettlement(const QString& serialText, const QString& settleKind, const QString& purpose,
                                 const QString& invoiceIdText, qint64 settlementNo);
void PrintInvoicesOfSettlement(const QString& serialText, const QString& settleKind, qint64 settlementNo);
// The thirty-one texts of the provincial receipt as the slip library takes them, from the loaded
// ProvincialReceiptFields.
QStringList ProvincialReceiptTexts();
// Hands them to the slip library's Print_MZFP; a missing library is said in a box.
void PrintProvincialReceipt();

// The routine of document kind "1" that the shared preview runs when 套打 is checked.
bool ReprintInvoiceFromPreview(const DirectPrintRequest& request);
void RegisterInvoiceDirectPrint();

// The routing of both entry points, one row per case, first match wins (exposed for tests).
enum class AfterChargeAction { PreviewSettlement, AskSplit, PrintSettlement, RefusePort };
struct AfterChargeFacts {
    QString provincialPreviewAll;  // SF_SFQYXFP_GZ
    QString invoiceKind;           // SF_FPLXBZ0
    QString previewFirst;          // MZFP00
    int groupCount = 0;
    QString portPrinting;          // SF_PJDKDY
};
AfterChargeAction RouteAfterCharge(const AfterChargeFacts& facts);

enum class PreviewReprintAction { BadNumber, PortText, CityCertificate, ProvincialReceipt, Reissued, NewLayout, OldLayout };
struct PreviewReprintFacts {
    QString documentNo;
    QString portPrinting;    // SF_PJDKDY
    QString invoiceKind;     // SF_FPLXBZ0
    QString reissuedFlag;    // as captured when the preview opened
    bool newLayout = false;
};
PreviewReprintAction RoutePreviewReprint(const PreviewReprintFacts& facts);
