/*
 * Works out the statistics period of a report: what the pickers show at opening, how a time
 * follows a changed date, and how the chosen period reaches SQL and print text. ApplyDefaultPeriod
 * sets both dates to today first and then refines them by the rule, taking hours from the loaded
 * parameters or from the hand-in cut-offs. FollowCutoff repeats the cut-off step for one end of
 * the period. TReportPeriod::Of then freezes the pickers as fixed-width text, which Condition
 * binds and Text prints.
 */
#include "reports/reportperiod.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "reports/handincutoff.h"

#include <QDateEdit>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVariant>

namespace {
QTime parameterTime(const QString& text, QTime fallback) {
    const QTime t = QTime::fromString(text.trimmed(), QStringLiteral("HH:mm:ss"));
    return t.isValid() ? t : fallback;
}

// Runs on the shared qryCmd and closes it before and after, so a caller must not hold an open
// result there.
int cutoffRows(const QString& kind) {
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select count(*) from XT_MRJKSJ where MZZYBZ = :k"));
    q.Bind(QStringLiteral("k"), kind);
    q.Open();
    const int n = q.Field(0).AsInteger();
    q.Close();
    return n;
}

QString dateText(const QString& yyyymmdd) {
    return QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd")).toString(QStringLiteral("yyyy-MM-dd"));
}
}  // namespace

QTime StatisticsStartTime() { return parameterTime(LoadedParameters.SF_TJKSSJ, QTime(8, 0, 0)); }
QTime StatisticsEndTime() { return parameterTime(LoadedParameters.SF_TJJSSJ, QTime(17, 0, 0)); }

void ApplyDefaultPeriod(TPeriodRule rule, const TReportPeriodPickers& p, const QString& cutoffKind, TPeriodRule otherwise) {
    const QDate today = AppClock::now().date();
    p.fromDate->setDate(today);
    p.toDate->setDate(today);
    if (rule == TPeriodRule::D) return;
    const auto statistics = [&] {
        if (p.fromTime) p.fromTime->setTime(StatisticsStartTime());
        if (p.toTime) p.toTime->setTime(StatisticsEndTime());
    };
    if (rule == TPeriodRule::S) {
        statistics();
        return;
    }
    // With no rows for cutoffKind both dates stay on today, and an `otherwise` of D leaves the
    // times untouched.
    if (cutoffRows(cutoffKind) <= 0) {
        if (otherwise == TPeriodRule::S) statistics();
        return;
    }
    // With cut-offs at 16:30:00 on both days the period runs from yesterday 16:30:01 to today
    // 16:30:00.
    p.fromDate->setDate(today.addDays(-1));
    statistics();  // a weekday without its row keeps these
    const QDateTime from = HandInCutoffOf(p.fromDate->date());
    const QDateTime to = HandInCutoffOf(today);
    // the second after the cut-off: after 23:59:59 that is the next day's 00:00:00, so the
    // period does not take in the whole of yesterday again
    if (from.isValid() && p.fromTime) {
        const QDateTime start = from.addSecs(1);
        p.fromDate->setDate(start.date());
        p.fromTime->setTime(start.time());
    }
    if (to.isValid() && p.toTime) p.toTime->setTime(to.time());
}

void FollowCutoff(const TReportPeriodPickers& p, bool fromDateChanged) {
    QDateEdit* date = fromDateChanged ? p.fromDate : p.toDate;
    QTimeEdit* time = fromDateChanged ? p.fromTime : p.toTime;
    if (!time) return;
    const QDateTime cut = GetHandInCutoffTime(date);
    if (!cut.isValid()) {
        // a weekday without its cut-off row takes the statistics hours, as at opening
        time->setTime(fromDateChanged ? StatisticsStartTime() : StatisticsEndTime());
        return;
    }
    if (!fromDateChanged) return time->setTime(cut.time());
    // the second after a cut-off of 23:59:59 is the next day's 00:00:00
    const QDateTime start = cut.addSecs(1);
    if (start.date() != date->date()) {
        // Unblocked, setDate would fire dateChanged, and a handler that calls FollowCutoff would
        // then take the next day's cut-off instead of 00:00:00.
        const QSignalBlocker quiet(date);
        date->setDate(start.date());
    }
    time->setTime(start.time());
}

TReportPeriod TReportPeriod::Of(const TReportPeriodPickers& p) {
    TReportPeriod r;
    r.fromDate = p.fromDate->date().toString(QStringLiteral("yyyyMMdd"));
    r.toDate = p.toDate->date().toString(QStringLiteral("yyyyMMdd"));
    // Without time pickers the period covers whole days.
    r.fromTime = p.fromTime ? p.fromTime->time().toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("00:00:00");
    r.toTime = p.toTime ? p.toTime->time().toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("23:59:59");
    return r;
}

// Date and time compare as one pair: from 20240509 16:30:01 to 20240510 16:30:00 takes in 20240510
// 08:00:00, which two separate time limits would drop. Zero-padded text sorts in time order, and a
// different prefix keeps two periods apart in one statement.
QString TReportPeriod::Condition(const QString& dateColumn, const QString& timeColumn, QList<QPair<QString, QVariant>>& binds,
                                 const QString& prefix) const {
    const QString d1 = prefix + QStringLiteral("d1"), d2 = prefix + QStringLiteral("d2"), t1 = prefix + QStringLiteral("t1"),
                  t2 = prefix + QStringLiteral("t2");
    binds.append({d1, fromDate});
    binds.append({t1, fromTime});
    binds.append({d2, toDate});
    binds.append({t2, toTime});
    return QStringLiteral(" and (%1, %2) >= (cast(:%3 as varchar), cast(:%4 as varchar))"
                          " and (%1, %2) <= (cast(:%5 as varchar), cast(:%6 as varchar))")
        .arg(dateColumn, timeColumn, d1, t1, d2, t2);
}

QString TReportPeriod::Text() const {
    return dateText(fromDate) + u' ' + fromTime + QStringLiteral(" 至 ") + dateText(toDate) + u' ' + toTime;
}
