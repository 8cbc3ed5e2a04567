#pragma once
// Finding a patient's visits for a correction or a refund: by a card read, or by registration
// number, record number, name or invoice, within a range of registration dates. The visits found
// may belong to several patients (a common name, no card read); the window then lets the cashier
// choose one, and every list it shows keeps to that patient's BRID00 and visits.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

enum class TVisitPurpose {
    Correction,  // unsettled fees: the pending-items filter looks at unsettled documents
    Refund,      // settled fees: at settled documents
};

struct TVisitCriteria {
    TVisitPurpose Purpose = TVisitPurpose::Correction;
    // A card read: the visits of the patients holding that card in state '1'. Empty: no card.
    QString CardNo;
    // Typed values, trimmed; each one filled restricts the search to rows equal to it.
    QString RegistrationNo, RecordNo, Name, InvoiceNo;
    QDate From, To;  // registration dates, both inclusive
    // SF_SFGLGZGHD "Y": the listed visits keep to those with something reversed to correct or
    // refund (or without any prescription and order); the lists still cover every visit found.
    bool OnlyWithPendingItems = false;

    // Any of registration number, record number, name (and, when asked, invoice) filled in.
    bool HasTypedValue(bool withInvoice) const;
};

struct TFoundPatient {
    qint64 PatientId = 0;
    QString Name, Sex, RecordNo, BirthDate;
    int VisitCount = 0;
};

enum class TFindOutcome {
    Found,                      // visits found (of one patient or several)
    NoVisit,                    // "系统未找到该持卡病人的信息,请稍候再试!"
    InvoiceNotFound,            // "记录未找到,请重新输入进行查找!": also an invoice that is not a number
    ChargeWithoutRegistration,  // the invoice's document has no registration: InvoiceDocument()
};

class TFoundVisits {
public:
    // Runs the search; database errors propagate. A new search forgets the previous one.
    TFindOutcome Find(const TVisitCriteria& criteria);

    TFindOutcome Outcome() const { return outcome_; }
    // Rows of VW_SF_BRGH00 listed (the pending-items filter applied), newest registration first;
    // of the chosen patient once one is chosen.
    QList<QVariantMap> Visits() const;
    // The registration numbers the lists cover (the search without the pending-items filter), of
    // the chosen patient once one is chosen. Bind them with RegistrationArray.
    QStringList RegistrationNos() const;
    // The distinct patients of the visits found, in the order of their newest visit.
    const QList<TFoundPatient>& Patients() const { return patients_; }
    bool SeveralPatients() const { return patients_.size() > 1 && chosen_ == 0; }
    // Restricts visits and registration numbers to one of Patients(); false for another id.
    bool ChoosePatient(qint64 patientId);
    // The chosen patient, or the only one; 0 while none is decided (nothing found, or several).
    qint64 PatientId() const;
    // The newest visit of PatientId(); empty while no patient is decided.
    QVariantMap FirstVisit() const;
    // For ChargeWithoutRegistration: BRID00, DJH000, MZH000, XM0000, XB0000, CSRQ00, BRBLH0, FBBH00,
    // FBMC00 of the invoice's document and its patient.
    const QVariantMap& InvoiceDocument() const { return invoiceDocument_; }
    // False after an invoice search found a charge without registration: the lists then keep to the
    // patient alone, without a visit restriction.
    bool ByVisits() const { return outcome_ != TFindOutcome::ChargeWithoutRegistration; }
    // The card number of the decided patient (first IC_YHXX00 row, a valid one first), as the query
    // panel shows it.
    QString CardNoOfPatient() const;

private:
    TFindOutcome outcome_ = TFindOutcome::NoVisit;
    QList<QVariantMap> listed_;
    QList<QPair<qint64, QString>> covered_;  // BRID00, GHH000 of every visit found
    QList<TFoundPatient> patients_;
    qint64 chosen_ = 0;
    QVariantMap invoiceDocument_;
};

// A text array in the server's literal form, bound as one value and used as "= any (cast(:x as
// varchar[]))": the values never become SQL text.
QString RegistrationArray(const QStringList& values);
// The invoice number typed, as the settlement's PJH000: nullopt-like -1 for text that is no number.
qint64 InvoiceNumberOf(const QString& typed);
// The condition (on VW_SF_BRGH00 as "v") that keeps visits with something reversed on documents
// still unsettled (`settled` false) or settled (true), or without any prescription and order.
QString PendingReversalVisitFilter(bool settled);
