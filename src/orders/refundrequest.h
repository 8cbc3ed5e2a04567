#pragma once
// The rules of the prescription refund request without its widgets: finding the patient by
// registration, prescription or invoice number, the refundable prescriptions and their lines, the
// drug aliases and the request itself (SP_YS_CFTY, one unit).
#include <QList>
#include <QString>
#include <QVariantMap>

struct TRefundRequestFind {
    bool Found = false;
    QString PatientId;       // "0" when the prescription has no patient
    QString RegistrationNo;  // what the registration edit shows afterwards
};

class TRefundRequestDesk {
public:
    static TRefundRequestFind ByRegistration(const QString& registrationNo);
    static TRefundRequestFind ByPrescription(const QString& prescriptionNo);
    static TRefundRequestFind ByInvoice(const QString& invoiceNo);
    // The newest registration's patient header (XM0000, XB0000, CSRQ00, FBMC00, BMMC00); empty map
    // when there is none.
    static QVariantMap PatientHeader(const QString& patientId);
    // Refundable prescriptions of the patient ("0": any), narrowed to the typed numbers unless the
    // patient was found by card; newest number first.
    static QList<QVariantMap> Prescriptions(const QString& patientId, bool byCard, const QString& registrationNo,
                                            const QString& prescriptionNo);
    static QList<QVariantMap> Lines(const QString& prescriptionNo);
    // Whether the prescription still passes the four refundable conditions.
    static bool StillRefundable(const QString& prescriptionNo);
    // "7*9*": the ids of the lines, in list order.
    static QString LineIds(const QList<QVariantMap>& lines);
    // The drug's other names, each followed by ", ".
    static QString Aliases(const QString& drugId);
    // SP_YS_CFTY and "commit"; on a database error "Rollback" and the error passed on.
    static void Submit(const QString& prescriptionNo, const QString& lineIds);
};
