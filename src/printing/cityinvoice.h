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
// The cell of an invoice item group on the data-only form, or on the full-layout form with
// `preview`; empty for a group without a cell of its own (the full layout collects those in its
// last cell).
QString CityInvoiceGroupCell(int group, bool preview = false);

// Fills the data-only form (TfrmZYSF_PrintZYZhiFeiSheet_XM) or the full-layout one for the
// settlement; false when it stopped with a box (zero total, no items).
bool FillCityInvoiceForm(InvoiceForm& form, qint64 settlementNo);
// Fills and prints on the current default printer.
void PrintCityInvoice(qint64 settlementNo);
// Fills the full-layout form and shows it in the shared preview (套打 prints through the dispatcher).
void PreviewCityInvoice(qint64 settlementNo);
