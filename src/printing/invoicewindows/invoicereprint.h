#pragma once
// The reprint desk's rules: which way a reprint goes (invoice kind, the provincial template path,
// the operator's preview setting, the invoicing system), and the merge of several invoices of one
// patient into one, registered in one unit.
#include "printing/invoicewindows/invoicedesk.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class ReprintRoute {
    InvoicingSystem,         // registered, voided and handed over in the invoicing system; nothing prints here
    CityInvoice,             // kind "1": registered, printed as after the charge
    StandardReprint,         // registered, the new invoice printed in the invoice layout
    TenInvoiceSplit,         // kind "2": the ten-invoice split window registers and prints
    ProvincialRegistered,    // kind "2", template path, MZFP00 "Y": registered here, then the split offer
    ProvincialUnregistered,  // kind "2", template path: the split window registers when it prints
};

ReprintRoute ChooseReprintRoute(const QString& invoiceKind, const QString& templatePath, const QString& previewFirst,
                                bool invoicingSystem);

// What refuses a reprint of the row before anything is asked or written, in the order the desk
// asks; empty when it may go on. The server checks the owner again under the invoice's lock.
struct TReprintRefusal {
    QString caption, text;
    bool asked = false;  // the row was printed: ask whether the old paper is back first
};
TReprintRefusal ReprintPrecheck(const TInvoiceDeskRow& row, qint64 operatorId, bool ownerOnly);

// One item of the merge list: invoice id, "_", name, "_", print date, "_合计金额:", total, "元".
QString MergeItemText(const TInvoiceDeskRow& row);
// The invoice id an item stands for (the text before the first "_"), 0 when none.
qint64 MergeItemInvoiceId(const QString& item);

struct TMergeResult {
    bool ok = false;
    qint64 newInvoiceId = 0;
    QString serial, message, detail;
};
// Merges the invoices (at least two, in list order) into a new invoice under `serialHint` in one
// unit, sums their amounts into ReissuedInvoiceAmounts from their own rows, and commits; a refusal
// rolls back with the server's message.
TMergeResult MergeInvoices(const QList<qint64>& invoiceIds, const QString& serialHint);
