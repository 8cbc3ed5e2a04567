#pragma once
// The city invoice (invoice kind "1"): a settlement's invoice on the data-only city form, with its
// item groups and the detail lines of its fees.
#include "foundation/text/money.h"

#include <QList>
#include <QString>
#include <QStringList>

class InvoiceForm;

struct CityInvoiceFeeLine {
    QString name;
    Money price;
    Quantity quantity;
    Money amount;
    Quantity ratio;
};
// Two fee lines to a memo line; `withRatio` adds the self-pay ratio column. The last line is empty
// when the count is even.
QStringList CityInvoiceMemoLines(const QList<CityInvoiceFeeLine>& lines, bool withRatio);
// The form cell of an invoice item group, empty for a group the form has no cell for.
QString CityInvoiceGroupCell(int group);

// Fills the form (TfrmZYSF_PrintZYZhiFeiSheet_XM) for the settlement; false when it stopped with a
// box (zero total, no items).
bool FillCityInvoiceForm(InvoiceForm& form, qint64 settlementNo);
// Fills and prints on the current default printer.
void PrintCityInvoice(qint64 settlementNo);
