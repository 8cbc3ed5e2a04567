#pragma once
// One-row look-ups of the card routines on the main connection; the value is always bound.
#include <QString>
#include <QVariant>

// True when the query gives a row. Without a name the query takes no value.
bool CardRowExists(const QString& sql, const QString& name = QString(), const QVariant& value = QVariant());
// The first column of the first row, trimmed; empty when there is no row.
QString CardFirstValue(const QString& sql, const QString& name = QString(), const QVariant& value = QVariant());
// The first XT_XTCS00 value of a system parameter, trimmed; `def` when there is none (read directly,
// not from the parameter cache).
QString CardSystemParameter(const QString& name, const QString& def);
