#pragma once
// Small read-only insurance lookups in the hospital database.
#include <QDate>
#include <QString>

// The birth date the database derives from an insured person's number and age (invalid when none).
QDate GetInsuredBirthDate(const QString& personNo, const QString& age);
// The database's verdict on a public-medical certificate number for a fee class: callers go on
// only when it is 1.
int CheckPublicMedicalCertNo(const QString& feeClass, const QString& certNo);

// The class code of an insurance or sub-centre name; empty when neither knows it.
QString GetInsuranceClassCode(const QString& name);
// The rural co-operative flag ("1") of an insurance or sub-centre name; empty when none.
QString GetRuralCoopFlag(const QString& name);
// True when the patient has a settled insurance record of the operation (for the refund's
// reversal also of that scheme document).
bool HasOpenInsuranceSettlement(const QString& operation, const QString& mark, const QString& document, double patientId);
// The shelf code a drug is sent under; only kind "0" has one.
QString GetDrugShelfCode(const QString& kind, const QString& drugId, const QString& pharmacyDept);
// The department code (kind 0) or doctor certificate number (kind 1) of an insured visit (fee
// class 3); empty otherwise.
QString GetInsuranceDeptCode(const QString& registrationNo, int kind, double patientId);
// The rural co-operative diagnosis of a visit when no disease code is given; otherwise the code.
QString GetCoopDiagnosisCode(const QString& registrationNo, const QString& diseaseCode, double patientId);
QString GetCoopDiagnosisCodeInPeriod(const QString& diseaseCode, const QString& fromDate, const QString& toDate,
                                     double patientId);
