#pragma once
// Invoices made anew by a split or a merge: previewed on the new layout (or as the provincial
// receipt) for the cashier to check, and printed on new-layout stock from that preview.
#include "foundation/text/money.h"

#include <QString>

class InvoiceForm;

// The settlement amounts of the invoices a merge replaced, each summed over them; zero when no
// merge filled them. The new-layout preview of the merged invoice takes its figures from here.
struct TReissuedInvoiceAmounts {
    Money BRZJE0, HJJE00, ZFJE00, GRZHZF, TCJJZF, SBGRZH, SBTCJJ, GFJE00, JZJE00, SBZFE0, BJZFE0;
    void Clear();
    // Adds the amounts of one merged invoice (its use row and, for the gross total, its settlement).
    void AddInvoice(qint64 invoiceId);
};
extern TReissuedInvoiceAmounts ReissuedInvoiceAmounts;

// Invoice kind "2": the provincial template with SF_SFQYXFP_GZ "Y", else the receipt form filled
// from ProvincialReceiptFields with `number` in its serial-number box. Other kinds: the new-layout
// full form of invoice `number`; ReissuePreviewMark is "Y" while it is shown.
void PreviewReissuedInvoice(const QString& serialText, const QString& settleKind, qint64 number);
// The new-layout data-only form of the invoice, straight to the default printer.
void PrintReissuedInvoice(const QString& serialText, const QString& settleKind, qint64 invoiceId);

// Fill without showing or printing (the operations, the development print and the tests).
// False when a box stopped the filling.
bool FillReissuedInvoiceForm(InvoiceForm& form, const QString& serialText, const QString& settleKind, qint64 invoiceId);
void FillProvincialReceiptForm(InvoiceForm& form, qint64 number);
