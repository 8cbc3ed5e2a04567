#pragma once
// The checks before a registration that need no widgets: the patient's registrations on a day
// with the public-care limit, and the numbers left in the chosen table.
#include <QDate>
#include <QString>

struct TSameDayResult {
    bool stop = false;          // the registration stops (the window resets)
    int publicCareCount = 0;    // PublicCareCountToday
};

// Lists the patient's active registrations of `date` and asks whether to go on; refuses or asks
// once the public-care limit is reached. The questions go through the message boxes.
TSameDayResult CheckSameDayVisits(const QDate& date, const QDate& today, qint64 patientId);

// What CheckNumberAvailability works on: the counts of the chosen table as read now.
struct TNumberCounts {
    bool found = false;     // the table exists
    bool open = true;       // TZBZ00 '0'
    qint64 remainingOrdinary = 0, remainingAppointment = 0, overLimit = 0;
    QString addOn;
};
// Re-reads a table's counts (the desk's copy may be stale by the time F4 is pressed).
TNumberCounts ReadNumberCounts(qint64 numberTableId);

enum class TAvailability { Pass, Short, AppointmentShort, AskAddOn, Gone, Stopped };
struct TAvailabilityResult {
    TAvailability kind = TAvailability::Pass;
    qint64 newCount = -1;   // the count edit's new value, -1 to keep it
    QString message, caption;
};
// The rule for `count` numbers of the priority on the table's counts.
TAvailabilityResult NumberAvailability(const TNumberCounts& c, qint64 count, const QString& priority);

// What the pre-validation of a registration sends, from the active tab.
struct TPreValidationInput {
    QString category, name, feeClass, certNo;
    qint64 operatorId = 0;
    QString operatorName;
    qint64 loginDeptId = 0, deptId = 0, doctorId = 0;
    QString doctorName;
    QString accountFlag;  // "0" on the prepayment account, "1" otherwise
    QString elderly;      // "Y" / "N"
    QString priority, cardNo;
};
// SP_SF_BRGHXX_YZ0000 (read-only): the refusal text, empty when the registration may go on.
QString PreValidationRefusal(const TPreValidationInput& in);
