#pragma once
// The provincial invoice through its report template "Quellmoor门诊发票.fr3": the template fields
// of an invoice of a settlement, the template filled and printed or previewed, and the split offer.
#include <QString>

// The file name of the template, looked up in the template folder.
QString ProvincialInvoiceTemplateName();
// Writes the shipped template (every memo at its place on the provincial invoice).
bool WriteProvincialInvoiceTemplate(const QString& fileName);

// Fills ProvincialInvoiceReportFields for invoice `invoiceId` of settlement `settlementNo`; a
// reprint flag other than "N" prints `serial` instead of the invoice's own number. The values are
// taken as copies: callers pass the fields' own texts, which the load empties first.
void LoadProvincialInvoiceReportFields(QString settlementNo, QString invoiceId, QString patientId, QString reprintFlag,
                                       QString serial);
// Print flag "N" previews, anything else prints. `count` above 1: one invoice of a split, from the
// fields the split form set; preloaded "Y": the fields as loaded by invoice id.
void PrintProvincialInvoiceReport(const QString& settlementNo, const QString& invoiceId, const QString& patientId,
                                  const QString& printFlag, int count, const QString& preloaded,
                                  const QString& reprintFlag, const QString& serial);
// Print flag "Y" asks whether to split: No prints at once; Yes, or any other flag, opens the
// split window (TfrmMZSF_FP0000_CF0000_New) on the invoice modally.
void SplitOrPrintProvincialInvoice(const QString& settlementNo, const QString& invoiceId, const QString& patientId,
                                   const QString& printFlag, const QString& reprintFlag, const QString& serial);
