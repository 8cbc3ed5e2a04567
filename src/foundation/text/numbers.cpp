/*
 * Reads numbers out of text, rounds and prints amounts, pads by GBK byte length, and spells
 * amounts in Chinese capitals. Amounts come as doubles, as exact Money or as decimal text. Money
 * and text are rounded in whole units by Money and money_detail, while doubles are scaled by a
 * power of ten, cleared of binary noise where a half or whole unit decides, and scaled back. The
 * ByParam forms only add the loaded cash parameters to the general ones. The failure reporter is
 * the one variable kept here between calls.
 */
#include "foundation/text/numbers.h"

#include "foundation/text/gbk.h"
#include "foundation/loadedparameters.h"

#include <QDebug>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// From this size a double has no fractional bits, so rounding cannot change it; below it a scaled
// value also fits a qint64.
constexpr double kTwoPow52 = 4503599627370496.0;

// Only "0" to "9"; QChar::isDigit would also accept digits of other scripts.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// How far a scaled double may sit from a whole or half unit and still be taken for it: the binary
// noise of a few operations, never a real fraction of a four-decimal amount.
double noiseTolerance(double y) { return std::min(1e-3, std::max(1.0, std::fabs(y)) * 1e-12); }

// 110.00000000000001 is within 1.1e-10 of 110 and becomes 110, while 110.001 is returned as it is.
double snapToWhole(double y) {
    const double r = std::round(y);
    return std::fabs(y - r) <= noiseTolerance(y) ? r : y;
}

// 1.005 x 100 comes out just below 100.5; without the snap it would round to 100 instead of 101.
double snapToHalf(double y) {
    const double h = std::round(y * 2) / 2;
    return std::fabs(y - h) <= noiseTolerance(y) ? h : y;
}

// A double rounded to a whole number, halves away from zero, after the noise is taken off.
double roundHalfAway(double y) {
    // Working on the absolute value makes negatives mirror positives: -2.5 gives -3, as 2.5 gives
    // 3.
    const double a = std::floor(snapToHalf(std::fabs(y)) + 0.5);
    return y < 0 ? -a : a;
}

double pow10d(int digits) { return std::pow(10.0, digits); }

// Only the exact text "0.0" selects tenths; any other mask, a blank one included, means
// hundredths.
bool isCashTenth(const QString& cashMask) { return cashMask == QStringLiteral("0.0"); }

// The largest amount the words can hold, in ten-thousandths.
constexpr qint64 kChineseLimitUnits = 99999999999999900LL;
constexpr double kChineseLimit = 9999999999999.99;

TextFailureReporter g_textFailureReporter = nullptr;

void reportTextFailure(const QString& text) {
    if (g_textFailureReporter)
        g_textFailureReporter(text);
    else
        qWarning().noquote() << text;
}

// The cash unit of a mask in decimals, and the rounding the flag chooses.
int cashDecimals(const QString& cashMask) { return isCashTenth(cashMask) ? 1 : 2; }
// NearlyUp in hundredths takes 12.3401 to 12.35, since 1234.01 + 0.499 passes the half; HalfAway
// gives 12.34.
RoundMode cashMode(const QString& halfUpFlag) {
    return halfUpFlag == QStringLiteral("Y") ? RoundMode::HalfAway : RoundMode::NearlyUp;
}

}  // namespace

// Replaces the previous reporter; nullptr sends failures back to the log.
void SetTextFailureReporter(TextFailureReporter report) { g_textFailureReporter = report; }

double ParseFloatOrZero(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || !number.match(t).hasMatch()) return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

int ParseIntOrZero(const QString& text) {
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || !integer.match(t).hasMatch()) return 0;
    bool ok = false;
    // Read at 64 bits so that "2147483648" can be recognised as out of range and give 0 instead of
    // wrapping.
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(v);
}

double ConvertTextToFloat(const QString& text) { return ParseFloatOrZero(text); }

// Looks at characters, not form: "1-2." passes, while "+5" and "1e3" do not, though
// ParseFloatOrZero reads both.
bool IsNumericText(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return isAsciiDigit(c) || c == u'.' || c == u'-'; });
}

bool IsAllDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

// A sign or point in front goes too: "-12" gives "12". Without a digit the result is empty.
QString StripLeadingNonDigits(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && !isAsciiDigit(text[i])) ++i;
    return text.mid(i);
}

QString PadRight(const QString& text, int length, QChar fill) {
    QString out = text;
    // The step is at least 1, so the loop ends whatever length the fill has. A two-byte fill can
    // overshoot by one: 2 bytes padded to 5 end at 6.
    const int step = std::max(gbk::byteLength(QString(fill)), 1);
    for (int n = gbk::byteLength(text); n < length; n += step) out += fill;
    return out;
}

QString PadLeft(const QString& text, int length, QChar fill) {
    QString out = text;
    const int step = std::max(gbk::byteLength(QString(fill)), 1);
    for (int n = gbk::byteLength(text); n < length; n += step) out.prepend(fill);
    return out;
}

// In mode 0 with two digits, 12.34496 scales to 1234.496, the bias lifts it to 1234.500999 and the
// result is 12.35; 12.3449 reaches only 1234.494999 and gives 12.34.
double RoundToDigits(int mode, int digits, double value) {
    if (mode != 0 && mode != 1) return 0;
    if (!std::isfinite(value)) return 0;
    const double scale = pow10d(std::clamp(digits, 0, 255));
    const double y = value * scale;
    // A product that overflowed to infinity also returns the value unrounded.
    if (!std::isfinite(y) || std::fabs(y) >= kTwoPow52) return value;  // already whole at that scale
    // Mode 0 rounds to nearest with ties to even (the default rounding mode) after the bias.
    // Mode 1 first takes off binary noise: 1.1 x 100 is 110.00000000000001 and must stay 110.
    const double r = mode == 0 ? std::nearbyint(y + 0.004999) : std::ceil(snapToWhole(y));
    return r / scale + 0.0;  // + 0.0: no negative zero
}

Money RoundToDigits(int mode, int digits, Money value) {
    if (mode != 0 && mode != 1) return Money();
    return value.rounded(digits, mode == 0 ? RoundMode::HalfUp : RoundMode::Upward);
}

Money RoundToDigits(int mode, int digits, const QString& text) {
    if (mode != 0 && mode != 1) return Money();
    // The mode has no effect here: "1.00001" upward to five digits gives 1.0000, because the text
    // is read half away to four decimals.
    if (digits > Money::kDecimals) return Money::parse(text);
    return Money::parse(text, digits, mode == 0 ? RoundMode::HalfUp : RoundMode::Upward);
}

QString FormatFixed(double value, int decimals) {
    if (!std::isfinite(value)) value = 0;
    decimals = std::clamp(decimals, 0, 15);
    const double y = value * pow10d(decimals);
    // Past this limit the integer route would risk overflowing the cast, so Qt prints the double
    // directly.
    if (std::fabs(y) >= kTwoPow52) return QString::number(value, 'f', decimals);
    return money_detail::unitsText(static_cast<qint64>(roundHalfAway(y)), decimals);
}

QString FormatDecimalText(const QString& text, int decimals) {
    decimals = std::clamp(decimals, 0, 15);
    // Up to 19 digits in all: beyond that only a double can carry the value.
    const auto units = money_detail::parseScaled(text, decimals, std::numeric_limits<qint64>::max() / 10);
    // No units means blank, not a number, or too large. The fallback gives zero for the first two
    // and the double's value for the third.
    if (units) return money_detail::unitsText(*units, decimals);
    return FormatFixed(ParseFloatOrZero(text), decimals);
}

QString FormatMoneyWithUnit(double amount, const QString& cashMask, const QString& halfUpFlag) {
    const bool tenth = isCashTenth(cashMask);
    // Rounds to the cash unit as text, then widens to two decimals: 12.34 in tenths becomes
    // "12.3", then "12.30".
    if (halfUpFlag == QStringLiteral("Y"))
        return FormatFixed(ParseFloatOrZero(FormatFixed(amount, tenth ? 1 : 2)), 2);
    // The added part stops 0.001 of a unit short of a half, which absorbs binary noise: 1.1 in
    // hundredths is about 110.499 and stays 110.
    const double r =
        tenth ? std::nearbyint((amount + 0.0499) * 10) / 10 : std::nearbyint((amount + 0.00499) * 100) / 100;
    return FormatFixed(r, 2);
}

QString FormatMoneyWithUnit(Money amount, const QString& cashMask, const QString& halfUpFlag) {
    return amount.rounded(cashDecimals(cashMask), cashMode(halfUpFlag)).toString(2);
}

QString FormatMoneyWithUnit(const QString& amount, const QString& cashMask, const QString& halfUpFlag) {
    return Money::parse(amount, cashDecimals(cashMask), cashMode(halfUpFlag)).toString(2);
}

QString FormatMoneyByParam(double amount) {
    return FormatMoneyWithUnit(amount, LoadedParameters.XT_JEQZ00, LoadedParameters.SF_SFCYSSWR);
}

QString FormatMoneyByParam(Money amount) {
    return FormatMoneyWithUnit(amount, LoadedParameters.XT_JEQZ00, LoadedParameters.SF_SFCYSSWR);
}

QString FormatMoneyByParam(const QString& amount) {
    return FormatMoneyWithUnit(amount, LoadedParameters.XT_JEQZ00, LoadedParameters.SF_SFCYSSWR);
}

// Going through text returns the double nearest the printed decimal; without "Y" any binary noise
// stays in the amount.
double RoundMoneyWithFlag(double amount, const QString& roundFlag) {
    return roundFlag == QStringLiteral("Y") ? ParseFloatOrZero(FormatFixed(amount, 2)) : amount;
}

Money RoundMoneyWithFlag(Money amount, const QString& roundFlag) {
    return roundFlag == QStringLiteral("Y") ? amount.rounded(2, RoundMode::HalfAway) : amount;
}

double RoundMoneyByParam(double amount) { return RoundMoneyWithFlag(amount, LoadedParameters.SF_SSWUTSCL); }

Money RoundMoneyByParam(Money amount) { return RoundMoneyWithFlag(amount, LoadedParameters.SF_SSWUTSCL); }

qint64 ToFen(double yuan) {
    if (!std::isfinite(yuan)) return 0;
    // 1.15 x 100 falls just under 115, so a plain cast would lose a fen.
    const double f = roundHalfAway(yuan * 100);
    // Casting a double outside the qint64 range is undefined, so huge amounts are held at this
    // bound with their sign.
    if (std::fabs(f) >= 9.0e18) return f < 0 ? -9000000000000000000LL : 9000000000000000000LL;
    return static_cast<qint64>(f);
}

double FromFen(qint64 fen) { return static_cast<double>(fen) / 100; }

namespace {

// Expects a positive count of at most fifteen digits, one for each unit name; FenToChinese ensures
// both. 10005 becomes "壹佰元零伍分" and 10000 becomes "壹佰元整".
QString wordsOfFen(qint64 fen) {
    static const QString names = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString units = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟万");
    const QChar ling = u'零', zheng = u'整';
    const QString digits = QString::number(fen);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int d = digits[i].digitValue();
        // Unit names run from the right, so the last digit is always 分.
        const QChar unit = units[digits.size() - 1 - i];
        if (d != 0) {
            out += names[d];
            out += unit;
        } else if (unit == u'亿' || unit == u'万' || unit == u'元') {
            // 亿, 万 and 元 are written even when their digit is zero, so a 零 pending from lower
            // places is taken off first and put back after the unit, ready for a nonzero digit to
            // follow.
            if (out.endsWith(ling)) out.chop(1);
            if (out.endsWith(u'亿') && unit != u'元') {
                out += ling;  // a zero 万 right after 亿
            } else {
                out += unit;
                out += ling;
            }
        } else if (unit == u'分') {
            // With no fen the pending 零 has nothing to introduce, so 整 replaces it.
            if (out.endsWith(ling)) out.chop(1);
            out += zheng;
        } else if (!out.endsWith(ling)) {
            // A run of zeros inside a group leaves a single 零.
            out += ling;
        }
    }
    return out;
}

}  // namespace

QString FenToChinese(qint64 fen) {
    // An amount that rounds to no fen reads "零元", not a lone "整".
    if (fen == 0) return QStringLiteral("零元");
    constexpr qint64 kMaxFen = 999999999999999;  // fifteen digits: as far as the unit names go
    // Checked before the sign is turned, so -fen cannot overflow.
    if (fen > kMaxFen || fen < -kMaxFen) return {};
    if (fen < 0) return QStringLiteral("负") + wordsOfFen(-fen);
    return wordsOfFen(fen);
}

QString MoneyToChinese(double amount) {
    // The limit equals 999999999999999 fen, the most FenToChinese spells; testing it here lets the
    // operator be told, as that function returns empty silently.
    if (!std::isfinite(amount) || std::fabs(amount) > kChineseLimit) {
        reportTextFailure(QStringLiteral("金额溢出."));
        return {};
    }
    return FenToChinese(ToFen(amount));
}

QString MoneyToChinese(Money amount) {
    // Compared before rounding to fen, so even 9999999999999.9901 is reported.
    if (amount.abs().units() > kChineseLimitUnits) {
        reportTextFailure(QStringLiteral("金额溢出."));
        return {};
    }
    return FenToChinese(amount.toFen());
}
