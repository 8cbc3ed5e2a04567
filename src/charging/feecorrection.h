#pragma once
// The rules of the fee correction without its widgets: the three lists of what waits for a
// correction (reversal prescriptions and orders written against unsettled ones, the unsettled
// prepayment-account lines typed at the cashier), always of one patient, and the correction of one
// row as a unit of work of its own.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

enum class TCorrectionPage { Prescriptions = 0, Orders = 1, FeeLines = 2 };

struct TCorrectionLists {
    QList<QVariantMap> Prescriptions, Orders, FeeLines;
    const QList<QVariantMap>& Of(TCorrectionPage page) const;
};

struct TCorrectionRequest {
    TCorrectionPage Page = TCorrectionPage::Prescriptions;
    QVariantMap Row;          // the selected row of the page's list
    qint64 PatientId = 0;     // the patient the window shows; the server refuses another's row
    QString Name, Sex;        // for a fee line
    QString Approver, Reason; // from the approval prompt
};

struct TCorrectionOutcome {
    bool Corrected = false;   // committed
    QString Message, Detail;  // the procedure's refusal (nothing written)
};

// Who may approve: the system parameter SF_SHRXKHWH ("-1": no approver login).
extern const char kCorrectionApproverParam[];

class TFeeCorrection {
public:
    // The insured visit's patient must exist: false for a visit with an insurance registration
    // whose patient row is missing.
    static bool InsuredPatientComplete(qint64 patientId, const QString& insuranceRegNo);
    // The three lists of the patient over the given visits (registration numbers).
    static TCorrectionLists Load(qint64 patientId, const QStringList& registrationNos);
    static QList<QVariantMap> PrescriptionLines(const QString& prescriptionNo);
    static QList<QVariantMap> OrderLines(const QString& orderNo);
    // One correction, committed when the procedure accepts it and rolled back when it refuses or
    // the database fails (the error goes on, after the rollback).
    static TCorrectionOutcome Correct(const TCorrectionRequest& request);
    // The "恭喜" text of a page.
    static QString SuccessText(TCorrectionPage page);
};
