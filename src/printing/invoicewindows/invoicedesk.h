#pragma once
// The desk invoice windows' rules: the search over the invoices (self-service, certificate and
// cancelled-settlement lists), the invoice lines and statement-reprint history of a row, the
// serial hint, the self-service invoice's print registration and its statement history.
#include "foundation/text/money.h"
#include "printing/reportlayer.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

enum class InvoiceDeskKind { SelfService, Certificate, Cancelled, Reprint };

struct TInvoiceDeskSearch {
    QDate From, To;
    QString CardNo, InvoiceId, RecordNo, RegistrationNo, OperatorName, PatientName;
};

struct TInvoiceDeskRow {
    qint64 InvoiceId = 0, SettlementNo = 0, PatientId = 0;
    QString Serial, RecordNo, RegistrationNo, Name, Sex, Date, Time, OperatorName, Printed, State, StateName,
        SettleKindId, SettleKindName, OperatorNo, FeeCategory;
    Money Cash, Other, Total, LineTotal;
    // not yet printed at a desk: the self-service machine's (operator "0") and no print mark
    bool UnprintedSelfService() const { return Printed.trimmed() != u"Y" && OperatorNo.trimmed() == u"0"; }
};

struct TInvoiceDeskLine {
    qint64 InvoiceId = 0;
    QString Item, Name;
    Money Amount, SelfPay;
    QString Ratio;
};

struct TStatementReprint {
    QString Date, Time, OperatorName, Printed, State;
};

// Empty when the search may run; else why not (an invoice id that is no number).
QString InvoiceDeskSearchError(const TInvoiceDeskSearch& s);
// The list of the window's kind, every value bound; a record or registration number matches
// typed with or without its padding; a name is a beginning, its "%" and "_" plain characters.
// Newest first.
QList<TInvoiceDeskRow> SearchDeskInvoices(InvoiceDeskKind kind, const TInvoiceDeskSearch& s);
// The statement of that search and its values (into `binds`).
QString DeskInvoiceSearchSql(InvoiceDeskKind kind, const TInvoiceDeskSearch& s, QVariantMap& binds);
QList<TInvoiceDeskLine> LoadDeskInvoiceLines(qint64 invoiceId);
QList<TStatementReprint> LoadStatementReprints(qint64 invoiceId);
// The serial the desk shows (a hint: the server numbers the invoice): the operator's book's current
// number when the books number the invoices (SF_PJHSC0 "1"), else "0".
QString CurrentInvoiceSerialHint(qint64 operatorId, bool* readOnly);

struct TSelfServiceRegistration {
    bool ok = false;
    qint64 newInvoiceId = 0;
    QString serial, message, detail;
};
// Registers the desk's print of a self-service invoice (the reprint kind "1") in the main unit and
// commits it; refused (rolled back) with the server's message.
TSelfServiceRegistration RegisterSelfServicePrint(qint64 invoiceId, const QString& serialHint);
// Records a statement reprint in a short unit of its own; empty when recorded, else the message.
QString RecordStatementReprint(qint64 invoiceId);

// The cancelled-settlement invoice of a settlement on its template, previewed; false when nothing
// was shown (no template, an object missing, no lines).
bool PrintCancelledSettlementInvoice(qint64 settlementNo);
inline constexpr char kCancelledInvoiceTemplate[] = "取消结算发票打印.fr3";
// The layout the shipped template carries (templates/取消结算发票打印.fr3 is this, saved).
ReportDocument CancelledSettlementInvoiceDefaultTemplate();
