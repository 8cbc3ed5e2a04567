#pragma once
// The outpatient invoice as fixed-column text for a dot-matrix printer on "LPT1", loaded with
// pre-printed invoice forms. Widths count GBK bytes.
#include <QString>
#include <QStringList>

// Every invoice of a settlement, one sheet each (the regional invoice kinds cannot be printed so).
void PrintInvoiceToPort(const QString& serialText, qint64 settlementNo);
// One invoice. Errors of the port throw EPortTextError.
void WriteInvoiceText(const QString& serialText, qint64 invoiceId);

// The lines of one invoice sheet, without the final form feed (exposed for tests).
struct PortInvoiceFacts {
    QString serialText, name, recordText, invoiceId, year, month, day;
    QStringList itemNames, itemAmounts;
    QString capitals, totalText, insuranceBalance, cashier, commercialText;
    bool insured = false;
};
QStringList PortInvoiceTextLines(const PortInvoiceFacts& f);
