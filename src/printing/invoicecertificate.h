#pragma once
// The fee certificate of a settlement: its invoice on an invoice form under the certificate title,
// shown in the report preview and printed from there as previewed.
#include <QString>
#include <memory>

class InvoiceForm;

// The settlement's invoice the certificate shows: `invoiceId` when it is one of the settlement's
// (a split settlement's page the cashier chose), else a valid one (PJZT00 "0") first, then the
// lowest invoice id; 0 when the settlement has none.
qint64 CertificateInvoiceId(qint64 settlementNo, qint64 invoiceId = 0);
// Fills the form SF_FPLXBZ0 chooses: "1" the city form (CertPreview), any other value the new
// layout (PreviewNew). Null when the filling stopped with a box.
std::unique_ptr<InvoiceForm> FillInvoiceCertificate(const QString& serial, const QString& printKind, qint64 settlementNo,
                                                    qint64 invoiceId = 0);
// Fills and previews the certificate with the invoice printer (SF_FPPrinterM) as the default; the
// start-up default comes back on every way out. Returns when the preview closes. The account
// category is taken and not used.
void PrintInvoiceCertificate(const QString& serial, const QString& accountCategory, const QString& printKind,
                             qint64 settlementNo, qint64 invoiceId = 0);
