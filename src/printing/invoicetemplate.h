#pragma once
// The invoice as a report template: prepared pages of our own file format whose named texts (the
// memos) take the invoice's values. The default template "省财政厅门诊发票.fr3" ships with the
// program; a site may keep others in the template folder.
#include <QString>
#include <QStringList>

// Fills the template with the invoice and previews it (the shared preview) or prints it at once.
void PrintInvoiceFastReport(const QString& serialText, bool preview, qint64 invoiceId);
// The two-button choice of a template; true and the pressed button's caption.
bool SelectInvoiceTemplate(const QString& prompt, QString& choice);

// The memos every invoice template holds, and the optional ones.
QStringList InvoiceTemplateMemos();
QStringList OptionalInvoiceTemplateMemos();
// Writes the default template (the old full invoice layout with every memo) to a file.
bool WriteDefaultInvoiceTemplate(const QString& fileName);
