#pragma once
// How report windows fill their period pickers when they open, and how the cut-off rule follows a
// changed date. "Today" is the server's date (the program's clock follows the server's).
#include <QDate>
#include <QString>
#include <QTime>

class QDateEdit;
class QTimeEdit;

enum class TPeriodRule {
    D,  // dates today; time pickers keep their designed values
    S,  // dates today; times SF_TJKSSJ to SF_TJJSSJ
    C,  // cut-off: yesterday after its cut-off to today's cut-off, when cut-off rows exist; else S
};

struct TReportPeriodPickers {
    QDateEdit* fromDate = nullptr;
    QDateEdit* toDate = nullptr;
    QTimeEdit* fromTime = nullptr;  // may be absent
    QTimeEdit* toTime = nullptr;
};

// The statistics hours (SF_TJKSSJ, SF_TJJSSJ) as times; a blank or bad text takes the default
// "08:00:00" / "17:00:00".
QTime StatisticsStartTime();
QTime StatisticsEndTime();
// Applies the rule. `cutoffKind` is the MZZYBZ whose rows rule C counts ("0" or "1"); the cut-off
// times are always the outpatient ones. A weekday without a cut-off row takes rule S's time.
// Without cut-off rows rule C falls back to `otherwise` (S, or D: the designed times).
void ApplyDefaultPeriod(TPeriodRule rule, const TReportPeriodPickers& p, const QString& cutoffKind = QStringLiteral("0"),
                        TPeriodRule otherwise = TPeriodRule::S);
// Rule C after the user changed a date: the matching time follows that date's cut-off (one second
// after it for the from-date, carried into the next day after 23:59:59; at it for the to-date);
// a weekday without a cut-off row takes rule S's time.
void FollowCutoff(const TReportPeriodPickers& p, bool fromDateChanged);

// The period as the reports bind it.
struct TReportPeriod {
    QString fromDate, toDate;  // "YYYYMMDD"
    QString fromTime, toTime;  // "HH:NN:SS"
    static TReportPeriod Of(const TReportPeriodPickers& p);
    // " and (date, time) between ..." on a date column and a time column, both ends inclusive, as
    // a row comparison an index on (date, time) serves. Binds the four values under `prefix`.
    QString Condition(const QString& dateColumn, const QString& timeColumn, QList<QPair<QString, QVariant>>& binds,
                      const QString& prefix = QStringLiteral("p")) const;
    // "YYYY-MM-DD HH:NN:SS 至 YYYY-MM-DD HH:NN:SS" (the print texts' period).
    QString Text() const;
};
