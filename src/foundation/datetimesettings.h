#pragma once
// The process-wide date and time conversion settings, set at start-up.
#include <QChar>
#include <QString>

struct TDateTimeSettings {
    QString ShortDateFormat = QStringLiteral("YYYY.MM.DD");
    QString LongDateFormat = QStringLiteral("YYYY.MM.DD");
    QChar DateSeparator = u'.';
    QChar TimeSeparator = u':';
    QString ShortTimeFormat = QStringLiteral("HH24:MI:SS");
};
extern TDateTimeSettings DateTimeSettings;
