#pragma once
// The daily hand-in cut-off time of a date, so a report period can run from one day's cut-off to
// the next.
#include <QDateTime>

class QObject;

// For a date picker (QDateEdit, QDateTimeEdit): the outpatient cut-off (XT_MRJKSJ, MZZYBZ "0") of
// the weekday of its date, matched by the ISO weekday number, as that date with the cut-off time;
// an invalid date-time when there is no such row or the control is no date picker.
QDateTime GetHandInCutoffTime(const QObject* control);
// The same for a date.
QDateTime HandInCutoffOf(const QDate& date);
// Whether XT_MRJKSJ holds outpatient rows (the report windows' cut-off rule applies).
bool HasOutpatientCutoffs();
