#pragma once
// Number, money and padding helpers every window uses. Texts count as the system's GBK byte
// strings where a length matters (a Chinese character is two). None of these keep state; the
// money routines read the loaded cash parameters.
#include "foundation/text/money.h"

#include <QChar>
#include <QString>
#include <QtGlobal>

// Text to number: trimmed; blank counts as "0"; a text that is not a number gives 0. Never throws.
double ParseFloatOrZero(const QString& text);
// The same for a 32-bit integer (a decimal number outside that range gives 0).
int ParseIntOrZero(const QString& text);
// Any conversion failure, the blank text included, gives 0.
double ConvertTextToFloat(const QString& text);
// True when every character is a digit, "." or "-"; the empty text is true.
bool IsNumericText(const QString& text);
// True when the text is not empty and every character is "0" to "9".
bool IsAllDigits(const QString& text);
// Drops characters from the front until the first one is a digit.
QString StripLeadingNonDigits(const QString& text);

// Appends (prepends) the character until the text has at least `length` GBK bytes; a longer text
// is returned unchanged, never cut.
QString PadRight(const QString& text, int length, QChar fill = u' ');
QString PadLeft(const QString& text, int length, QChar fill = u' ');

// Mode 0: half-up with a bias of 0.004999 of the last unit; mode 1: upward (toward +infinity);
// any other mode gives 0. Digits 0 to 255.
double RoundToDigits(int mode, int digits, double value);
// The same on an exact amount (digits beyond four leave it as it is).
Money RoundToDigits(int mode, int digits, Money value);
// The same on a decimal text (an edit, a numeric column), rounded once from all its decimals;
// blank or not a number gives 0. Digits beyond four give the text read to four decimals.
Money RoundToDigits(int mode, int digits, const QString& text);

// The amount as "0.00" text rounded to the cash unit: a tenth when the cash mask is "0.0", else
// a hundredth; half-up when halfUpFlag is "Y", else upward.
QString FormatMoneyWithUnit(double amount, const QString& cashMask, const QString& halfUpFlag);
QString FormatMoneyWithUnit(Money amount, const QString& cashMask, const QString& halfUpFlag);
// On a decimal text, rounded once from all its decimals; blank or not a number gives "0.00".
QString FormatMoneyWithUnit(const QString& amount, const QString& cashMask, const QString& halfUpFlag);
// The same with LoadedParameters.XT_JEQZ00 and LoadedParameters.SF_SFCYSSWR.
QString FormatMoneyByParam(double amount);
QString FormatMoneyByParam(Money amount);
QString FormatMoneyByParam(const QString& amount);

// Half-up to two decimals when roundFlag is "Y", else the amount unchanged.
double RoundMoneyWithFlag(double amount, const QString& roundFlag);
Money RoundMoneyWithFlag(Money amount, const QString& roundFlag);
// The same with LoadedParameters.SF_SSWUTSCL.
double RoundMoneyByParam(double amount);
Money RoundMoneyByParam(Money amount);

// Amounts in Chinese capital numerals as receipts write them ("壹佰元零伍角整", "负叁元贰角整").
// Above 9999999999999.99 "金额溢出." goes to the failure reporter (the error box) and the result
// is empty.
QString MoneyToChinese(double amount);
QString MoneyToChinese(Money amount);
// The words of a whole number of fen (no box); empty beyond fifteen digits.
QString FenToChinese(qint64 fen);

// Yuan to whole fen for card libraries: the nearest fen, halves away from zero, never truncated.
qint64 ToFen(double yuan);
double FromFen(qint64 fen);

// Text of a double with `decimals` decimals, halves away from zero, as a "0.00" format writes it
// (binary noise of a computed double does not move a half).
QString FormatFixed(double value, int decimals);
// A decimal text written with `decimals` decimals, halves away from zero, rounded once from the
// text's own digits (never through a double); blank or not a number gives 0.
QString FormatDecimalText(const QString& text, int decimals);

// Where the text helpers send a failure the operator must see ("金额溢出."). The window layer
// installs its error box at start (InitApplicationDefaults); until then the text goes to the log.
using TextFailureReporter = void (*)(const QString& text);
void SetTextFailureReporter(TextFailureReporter report);
