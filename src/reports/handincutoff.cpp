/*
 * Finds the outpatient cut-off of a date by its weekday, running its reads on the data module's
 * shared command query and closing that query again after each one.
 */
#include "reports/handincutoff.h"

#include "foundation/db/datamodule.h"

#include <QDateEdit>

QDateTime HandInCutoffOf(const QDate& date) {
    if (!date.isValid()) return {};
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select MRJKSJ from XT_MRJKSJ where MZZYBZ = '0'"
                            " and XQXH00 = extract(isodow from to_date(:d, 'YYYYMMDD')) limit 1"));
    q.Bind(QStringLiteral("d"), date.toString(QStringLiteral("yyyyMMdd")));
    q.Open();
    // No row leaves the text empty, which fails the time parse like malformed text does, so both
    // end as an invalid date-time. Monday 2024-05-06 looks for XQXH00 1.
    const QString text = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    q.Close();
    const QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    return t.isValid() ? QDateTime(date, t) : QDateTime();
}

QDateTime GetHandInCutoffTime(const QObject* control) {
    const auto* picker = qobject_cast<const QDateTimeEdit*>(control);
    return picker ? HandInCutoffOf(picker->date()) : QDateTime();
}

bool HasOutpatientCutoffs() {
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select count(*) from XT_MRJKSJ where MZZYBZ = '0'"));
    q.Open();
    const bool any = q.Field(0).AsInteger() > 0;
    q.Close();
    return any;
}
