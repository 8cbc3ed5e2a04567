#pragma once
// The rules of "病人取消结算" without its widgets: the invoices a cashier may cancel, the lines of
// one, and the cancellation itself. One unit of work from SP_SF_CANCEL_JS0000 to its "Commit",
// the scheme's reversal of an insured settlement inside it (kept on the short connection before it
// is sent, so that a failure after the scheme reversed is completed later without a second
// reversal); the void at the external invoicing system after the commit, logged in sf_zrkpqk.
#include "foundation/text/money.h"

#include <QDate>
#include <QList>
#include <QString>

struct TCancelParameters {
    QString SF_MZBRQXJSSFYDK = QStringLiteral("N");  // "Y": only after a card read
    QString SF_SFJSYQXJS = QStringLiteral("N");      // "N": only the cashier who settled, or anyone for "系统"
    QString SF_KP_MZFPDYPLBH;                        // ticket type of outpatient invoices
    bool InvoicingSystem = false;                    // SF_SFQYCZPJKPJK and SF_QYKPXT both "Y"
};
TCancelParameters LoadCancelParameters();

// The search fields as typed; blank ones take no part.
struct TCancelSearch {
    QString CardNo, SettlementNo, RegistrationNo, OperatorName;
    QDate From, To;
};
// The search refused before any read: a settlement number that is no number. The message, or empty.
QString CancelSearchError(const TCancelSearch& s);

// One invoice of vw_sf_fp0000 with the settlement's cashier.
struct TCancelInvoiceRow {
    qint64 SettlementNo = 0, VisitId = 0, PatientId = 0, InvoiceId = 0;
    int SettledBy = 0;  // SF_JZB000.JZY000, else its CZY000
    QString RegistrationNo, RecordNo, PatientName, OperatorName, SettledByName, Printed, InvoiceSerial, InvoiceDate,
        InvoiceState;
    Money Total;
};
// The cancellable invoices of the search (voided ones never), newest first.
QList<TCancelInvoiceRow> ListCancellableInvoices(const TCancelSearch& s);

struct TCancelLine {
    QString Name;
    Money Amount;
};
QList<TCancelLine> LoadSettlementLines(qint64 settlementNo);

// The insurance side of a settlement: its scheme document (the settlement's, else its first
// fee document's) and the patient's insurance card, person, category and rural-scheme flag.
struct TCancelInsurance {
    QString Document, CardNo, PersonNo, Category, RuralFlag, RegistrationDept;
    bool insured() const;  // a document neither blank nor "0"
};
TCancelInsurance ReadCancelInsurance(const TCancelInvoiceRow& row);
// The reversal operation of a visit's registration department ("职工体检": the check-up's).
QString CancelReversalOperation(const QString& registrationDept);

// Whether the logged-in operator may cancel the row (SF_SFJSYQXJS "N": the settling cashier by
// number, or a settlement of "系统").
bool OperatorMayCancel(const TCancelInvoiceRow& row, int operatorId, const TCancelParameters& P);

struct TCancelRequest {
    TCancelInvoiceRow Row;
    QString CardNo;                 // the card read, when one was
    bool NoInsuranceReversal = false;  // cbYBCX
};
enum class CancelOutcome {
    Stopped,            // nothing written (shown why)
    Cancelled,          // committed, success shown
    CancelledNotVoided  // committed; the invoicing system did not void the invoice (shown, logged)
};
struct TCancelResult {
    CancelOutcome Outcome = CancelOutcome::Stopped;
    qint64 ReversalNo = 0;
    bool ReversalSent = false;  // a reversal request went to the scheme in this press
};
TCancelResult CancelSettlement(const TCancelRequest& r, const TCancelParameters& P);
