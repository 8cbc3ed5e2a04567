#pragma once
// Date, time and age helpers. Dates travel as "YYYYMMDD" texts and times as "HH:NN:SS" texts;
// the separators are the program's (DateTimeSettings, set at start-up). Ages count against the
// server's date.
#include <QDate>
#include <QDateTime>
#include <QString>

// Blank (after trimming) gives the current date and time; otherwise characters 1-4, 5-6 and 7-8
// of the text as year, month and day. Non-digits or an impossible date throw
// std::invalid_argument.
QDateTime ParseDateYYYYMMDD(const QString& text);
// "2024年03月05日"; blank gives "2000年01月01日".
QString FormatChineseDate(const QString& text);
// "2024.03.05" when the trimmed text has 8 characters; any other text unchanged.
QString FormatYYYYMMDDText(const QString& text);
// "2024.03.05 08:30" from "20240305" and "0830..."; the time only when it has more than 3
// characters; a date text that is not 8 characters gives the empty text.
QString FormatDateTimeText(const QString& dateText, const QString& timeText);
// "8:5:3": hour, minute and second without leading zeros.
QString FormatTimeHMS(const QDateTime& value);
QDate GetFirstDayOfMonth(const QDate& date);
QDate GetLastDayOfMonth(const QDate& date);
// Digits typed or received completed to "HH:MM:SS" with zeros; a length it does not know gives
// "01:00:00".
QString CompleteTimeText(const QString& text);

// Ages as registration and printouts show them ("3岁", "5月", "12天"; long form "3岁05月"),
// against the server's date. Empty unless the trimmed birth date has 8 characters; non-digits
// throw std::invalid_argument. Years are the plain difference of the years.
QString FormatAgeShort(const QString& birth);
QString FormatAgeLong(const QString& birth);
// Part 1: the years of FormatAgeLong; any other part: its two month digits.
QString GetAgePart(int part, const QDateTime& birth);

// The same against a given date ("YYYYMMDD").
QString FormatAgeShortAt(const QString& birth, const QString& today);
QString FormatAgeLongAt(const QString& birth, const QString& today);
QString GetAgePartAt(int part, const QDateTime& birth, const QString& today);
