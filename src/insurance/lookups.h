#pragma once
// Small read-only insurance lookups in the hospital database.
#include <QDate>
#include <QString>

// The birth date the database derives from an insured person's number and age (invalid when none).
QDate GetInsuredBirthDate(const QString& personNo, const QString& age);
// The database's verdict on a public-medical certificate number for a fee class: callers go on
// only when it is 1.
int CheckPublicMedicalCertNo(const QString& feeClass, const QString& certNo);
