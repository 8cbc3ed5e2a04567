#pragma once
// Appointments kept as registration rows (SFYY00 "Y") and online appointments of the booking
// platform (vw_ik_yybrb0): their searches, the cancel and void, the pick check and the check-in,
// without widgets.
#include "registration/registrationfinder.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// The open appointments of a date range ("YYYYMMDD"), narrowed by card, registration and record number.
struct TAppointmentCriteria {
    QString fromDate, toDate, cardNo, regNo, recordNo;
};
TFinderQuery BuildAppointmentQuery(const TAppointmentCriteria& c);

// Cancels ("0") or voids ("2") an appointment in a unit of its own; false after a refusal or an
// error, which has been shown.
bool ChangeAppointmentState(qint64 visitId, const QString& flag);

// The online search. Codes and names match from the start (`prefixOnly`) or anywhere; "%" and
// "_" are themselves.
struct TOnlineCriteria {
    QString fromDate, toDate;   // "YYYYMMDD"
    QString patientText, patientColumn;  // BRPYSM, BRWBSM, NAMES or BRBLH0
    QString doctorText, doctorColumn;    // YSPYSM, YSWBSM or XKH000
    QString cardNo, appointmentNo, phone, idNo;
    bool prefixOnly = false;
};
TFinderQuery BuildOnlineAppointmentQuery(const TOnlineCriteria& c);

// Whether a row may be picked at `now` (the server's clock): empty when it may, else the refusal.
// The latest pick-up is the span's end (characters 7 to 11 of TIMESPANDESC) and ":59", at the "A"
// site 15 minutes before; an end before the span's start lies on the next day.
QString OnlinePickRefusal(const QVariantMap& row, const QDateTime& now, const QString& siteHospitalId);

// Checks the row in on the server's clock, committed in a unit of its own; false after a refusal
// (another desk was first) or an error, which has been shown.
bool CheckInOnlineAppointment(qint64 appointmentId);
