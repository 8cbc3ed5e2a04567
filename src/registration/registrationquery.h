#pragma once
// The registration query: the criteria of "门诊病人挂号查询" as bound values, the result list with
// its count row, and the reprint of a registration slip marked "[补]".
#include "foundation/db/dbconnection.h"
#include "foundation/text/money.h"
#include "registration/registrationfinder.h"

#include <QString>
#include <QStringList>

// What the criteria window collects; a blank text adds no condition. Every value is bound.
struct TRegistrationCriteria {
    QString cardNo;                       // a card in state "1" of the patient
    QString name;                         // XM0000 begins with it
    QString sex, birthDate, recordNo, feeClass, certificateNo;  // equal (record number padded to 30)
    QString category, department, clerkName, doctorName, firstOrReturn;  // contained anywhere
    QString regNo;                        // GHH000, padded to 12
    QString fromDate, toDate;             // GHRQ00 "YYYYMMDD", inclusive; always applied
    QString cancelFrom, cancelTo;         // THRQ00 texts, inclusive
    QString cancelClerk;                  // THYXM0 equal
    QString queueCategory;                // HZLB00 equal
    // The result window's own query instead: the account category and the date-and-time range.
    bool ownQuery = false;
    QString accountCategory;              // JFLBMC equal
    QString fromTime = QStringLiteral("00:00:00"), toTime = QStringLiteral("23:59:59");
};

using TRegistrationListQuery = TFinderQuery;

namespace RegistrationQuery {
// The columns the result list selects, in order.
const QStringList& ListColumns();
// The matching registrations by date and time, then the count row ("合计数", the number of rows).
TRegistrationListQuery BuildList(const TRegistrationCriteria& c);
// The status-bar text of a list's fee total.
QString FeeTotalText(Money total);
// The criteria as text, as the result window keeps them (for its title and print).
QString Describe(const TRegistrationCriteria& c);
// A cancellation date as typed: blank, or a real day as eight digits "YYYYMMDD".
bool CancelDateTextValid(const QString& text);
// The notice for a cancellation date that is not.
QString CancelDateHint();

// The reprint of a registration's slip: reads the registration and its receipt (the paper that
// stands for it after earlier reprints), takes a new serial through SP_SF_FPBD00_REG000 when the
// slip type is "9" (committed), fills RegistrationSlipFields with the serial after "[补]". False
// after its message (nothing found, or the procedure's refusal rolled back).
bool PrepareSlipReprint(const QString& registrationNo);
}  // namespace RegistrationQuery
