/*
 * Picks one invoice of a settlement, fills an invoice form from it, retitles the form and previews
 * it while the invoice printer is the default.
 */
#include "printing/invoicecertificate.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "printing/cityinvoice.h"
#include "printing/invoicedispatch.h"
#include "printing/invoiceforms.h"
#include "printing/invoicelayouts.h"

qint64 CertificateInvoiceId(qint64 settlementNo, qint64 invoiceId) {
    DbQuery q(&dm().DBHis);
    // False sorts before true, so each comparison lifts its matches. With ids 7, 8 and 9, where 7
    // has state "1", p = 9 gives 9 and p = 0 matches none and gives 8. A null state counts as "0".
    q.SetSql(QStringLiteral("select PJH000 from vw_sf_fp0000 where JZDH00 = :j "
                            "order by PJH000 <> :p, coalesce(PJZT00, '0') <> '0', PJH000 limit 1"));
    q.Bind(QStringLiteral("j"), settlementNo);
    q.Bind(QStringLiteral("p"), invoiceId);
    q.Open();
    return q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("PJH000")).AsInt64();
}

std::unique_ptr<InvoiceForm> FillInvoiceCertificate(const QString& serial, const QString& printKind, qint64 settlementNo,
                                                    qint64 invoiceId) {
    const bool city = LoadedParameters.SF_FPLXBZ0 == u"1";
    auto form = std::make_unique<InvoiceForm>(city ? InvoiceFormKind::CertPreview : InvoiceFormKind::PreviewNew);
    form->PrintKind = printKind;
    // The city form is filled by settlement alone, so `serial` and `invoiceId` only matter to the
    // other form.
    const bool filled = city ? FillCityInvoiceForm(*form, settlementNo)
                             : FillInvoiceForm(*form, serial, QString(), CertificateInvoiceId(settlementNo, invoiceId),
                                               InvoiceFillMode::Certificate);
    if (!filled) return nullptr;
    form->SettleKind.clear();
    // Set after the fill, so the certificate title is the last text written to the label.
    form->setText(QStringLiteral("QRLabel1"), GetCS(QStringLiteral("SF_FPZMBTMC"), QStringLiteral("门诊收费证明")));
    return form;
}

void PrintInvoiceCertificate(const QString& serial, const QString&, const QString& printKind, qint64 settlementNo,
                             qint64 invoiceId) {
    InvoicePrinterSwitch printer;
    if (auto form = FillInvoiceCertificate(serial, printKind, settlementNo, invoiceId)) form->QuickRep1Preview(false);
}
