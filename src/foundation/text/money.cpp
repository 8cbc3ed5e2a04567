/*
 * Does decimal arithmetic for amounts and quantities in whole units of a ten-thousandth, so no
 * binary fraction enters a sum. Texts are taken apart by splitDecimal and rounded once by
 * parseScaled; calculated values are rounded by roundScaled. Both end in roundDiv, the one place
 * where the rounding modes are defined. Intermediate values use __int128 and are checked or
 * clamped before they return to 64 bits. On the way out, wideUnitsText writes the digits and the
 * other text functions trim, pad or group them.
 */
#include "foundation/text/money.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// 10^38 is the largest power __int128 can hold, so n must stay at or below 38; zero or less gives
// 1.
__int128 pow10(int n) {
    __int128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// The parts of a number text: digits without the point, and the power of ten they are scaled by.
struct DecimalText {
    bool negative = false;
    QString digits;  // leading zeros removed; empty for zero
    int exp10 = 0;   // value = digits x 10^exp10
};

// Accepts a sign, digits with an optional point and an exponent, and nothing else: ".5" and "5."
// pass, while "." and "1e" do not. "-012.50" gives the digits "1250" with exp10 -2; "1.5e3" gives
// "15" with exp10 2.
std::optional<DecimalText> splitDecimal(const QString& raw) {
    const QString t = raw.trimmed();
    DecimalText d;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) d.negative = t[i++] == u'-';
    auto digitAt = [&](qsizetype k) { return k < t.size() && t[k] >= u'0' && t[k] <= u'9'; };
    QString all;
    while (digitAt(i)) all += t[i++];
    int fracDigits = 0;
    if (i < t.size() && t[i] == u'.') {
        for (++i; digitAt(i); ++fracDigits) all += t[i++];
    }
    if (all.isEmpty()) return std::nullopt;
    int exp = 0;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool expNeg = false;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) expNeg = t[i++] == u'-';
        const qsizetype start = i;
        // The exponent stops growing after six digits, which keeps it from overflowing an int; the
        // remaining digits are still consumed.
        for (; digitAt(i); ++i)
            if (exp < 100000) exp = exp * 10 + t[i].digitValue();
        if (i == start) return std::nullopt;
        if (expNeg) exp = -exp;
    }
    if (i != t.size()) return std::nullopt;
    qsizetype lead = 0;
    while (lead < all.size() && all[lead] == u'0') ++lead;
    d.digits = all.mid(lead);
    d.exp10 = exp - fracDigits;
    return d;
}

// Whether the part `rem`/`den` of the last unit lifts it: above `t` millionths, or exactly at
// them when the unit is odd (nearest with ties to even, after a bias of 0.5 - t).
bool liftsLastUnit(__int128 rem, __int128 den, qint64 t, bool odd) {
    const __int128 lhs = rem * 1000000, rhs = __int128(t) * den;
    return lhs > rhs || (lhs == rhs && odd);
}

// num / den (den > 0) rounded to an integer by the mode.
__int128 roundDiv(__int128 num, __int128 den, RoundMode mode) {
    // A negative is rounded as the mirror of its positive, so -2.5 gives -3. The other modes work
    // from the floor below, so a lift moves towards plus infinity: Upward turns -2.5 into floor -3
    // and then -2.
    if (mode == RoundMode::HalfAway && num < 0) return -roundDiv(-num, den, mode);
    __int128 q = num / den, rem = num % den;
    if (rem < 0) {  // floor division: rem in [0, den)
        rem += den;
        --q;
    }
    // Taken after the floor step, since the tie rule looks at the unit that would be lifted. For a
    // negative odd q the remainder is -1, hence the test against zero.
    const bool odd = (q % 2) != 0;
    switch (mode) {
        // 2.495 stays 2, and 2.4951 becomes 3.
        case RoundMode::HalfUp:  // + 0.004999 of the unit, then nearest
            return q + (liftsLastUnit(rem, den, 495001, odd) ? 1 : 0);
        case RoundMode::Upward:
            return q + (rem > 0 ? 1 : 0);
        case RoundMode::HalfAway:
            return q + (2 * rem >= den ? 1 : 0);
        case RoundMode::HalfEven:
            return q + (liftsLastUnit(rem, den, 500000, odd) ? 1 : 0);
        // 2.002 becomes 3. 2.001 lies exactly on the tie and stays at the even 2, while 3.001 goes
        // to 4.
        case RoundMode::NearlyUp:  // + 0.499 of the unit, then nearest
            return q + (liftsLastUnit(rem, den, 1000, odd) ? 1 : 0);
    }
    return q;
}

// num / 10^exp10 rounded to an integer by the mode.
__int128 roundScaled(__int128 num, int exp10, RoundMode mode) {
    return exp10 <= 0 ? num : roundDiv(num, pow10(exp10), mode);
}

QString wideUnitsText(__int128 units, int decimals) {
    // written from the right into a buffer, in 64 bits once the value fits: every amount a save
    // sends passes here
    const bool negative = units < 0;
    // Negated as an unsigned value, because the lowest __int128 has no positive counterpart.
    unsigned __int128 a = negative ? -static_cast<unsigned __int128>(units) : static_cast<unsigned __int128>(units);
    const int size = 42 + std::max(decimals, 0);  // 39 digits at most, the point, the sign
    QVarLengthArray<char16_t, 96> buf(size);
    int pos = size, n = 0;
    auto digit = [&](unsigned d) {
        if (decimals > 0 && n == decimals) buf[--pos] = u'.';
        buf[--pos] = static_cast<char16_t>(u'0' + d);
        ++n;
    };
    while (a > std::numeric_limits<quint64>::max()) {
        digit(static_cast<unsigned>(a % 10));
        a /= 10;
    }
    quint64 b = static_cast<quint64>(a);
    // Runs until at least one digit stands before the point: 5 units with 4 decimals give
    // "0.0005", and zero gives "0.0000".
    do {
        digit(static_cast<unsigned>(b % 10));
        b /= 10;
    } while (b > 0 || n <= decimals);
    if (negative) buf[--pos] = u'-';
    return QString(reinterpret_cast<const QChar*>(buf.data() + pos), size - pos);
}

qint64 clampUnits(__int128 v) {
    return static_cast<qint64>(std::clamp<__int128>(v, -Money::kMaxUnits, Money::kMaxUnits));
}

// 12500 units with 4 decimals give "1.25" and 30000 give "3". Zeros are cut only when there is a
// point, or a whole 100 would shrink to 1.
QString shortest(qint64 units, int decimals) {
    QString t = wideUnitsText(units, decimals);
    if (t.contains(u'.')) {
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    return t;
}

}  // namespace

namespace money_detail {

std::optional<qint64> parseScaled(const QString& text, int scaleDigits, qint64 maxUnits, RoundMode mode) {
    const std::optional<DecimalText> d = splitDecimal(text);
    if (!d) return std::nullopt;
    // Zero is settled before the exponent is looked at, so "0e999" is zero and not out of range.
    if (d->digits.isEmpty()) return 0;
    const int e = d->exp10 + scaleDigits;
    const int len = static_cast<int>(d->digits.size());
    // With scaleDigits 4, "1.23456" has six digits and e = -1, so keep is 5: whole becomes 12345
    // and the 6 is left for rounding. keep is negative when the number starts further right than
    // the first rounded-off digit.
    const int keep = len + e;  // digits left of the rounding position
    // The digits have no leading zeros, so more than 19 of them mean at least 10^19, which no
    // qint64 holds. The limit also keeps the products below within __int128.
    if (keep > 19) return std::nullopt;
    __int128 whole = 0;
    for (int i = 0; i < std::min(len, std::max(keep, 0)); ++i) whole = whole * 10 + d->digits[i].digitValue();
    if (e > 0) whole *= pow10(e);
    // What lies right of the rounding position, as a part of one unit: its first eight digits and
    // whether anything follows them, in halves of 10^-8. No rounding rule looks further than eight
    // digits, so this decides every one of them as the whole text would.
    constexpr int kPartDigits = 8;
    __int128 part = 0;
    bool rest = false;
    for (int i = keep; i < len; ++i) {
        const int digit = i >= 0 ? d->digits[i].digitValue() : 0;
        if (i - keep < kPartDigits)
            part = part * 10 + digit;
        else
            rest = rest || digit != 0;
    }
    // Pads the part to eight digits, so the 6 of the example becomes 60000000, or 0.6 of a unit.
    for (int i = std::max(len - keep, 0); i < kPartDigits; ++i) part *= 10;
    const __int128 den = 2 * pow10(kPartDigits);
    const __int128 num = whole * den + 2 * part + (rest ? 1 : 0);
    const __int128 v = roundDiv(d->negative ? -num : num, den, mode);
    // Compared after rounding, since rounding can carry a value over the limit.
    if (v > maxUnits || v < -__int128(maxUnits)) return std::nullopt;
    return static_cast<qint64>(v);
}

QString unitsText(qint64 units, int decimals) { return wideUnitsText(units, decimals); }

}  // namespace money_detail

// One decimal is padded and two are kept; longer fractions lose their closing zeros: "12.5" gives
// "12.50", "12.3400" gives "12.34" and "12.000" gives "12". A text that is no plain number comes
// back untouched, blanks included.
QString DecimalDisplayText(const QString& dbText) {
    static const QRegularExpression plain(QStringLiteral("^[+-]?[0-9]+(\\.([0-9]*))?$"));
    const QString t = dbText.trimmed();
    const QRegularExpressionMatch m = plain.match(t);
    if (!m.hasMatch()) return dbText;
    const qsizetype decimals = m.capturedLength(2);
    QString s = t.startsWith(u'+') ? t.mid(1) : t;
    if (decimals == 1 || decimals == 2) {
        if (decimals == 1) s += u'0';
        return s == QLatin1String("-0.00") ? QStringLiteral("0.00") : s;
    }
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

Quantity Quantity::parse(const QString& text) { return tryParse(text).value_or(Quantity()); }

std::optional<Quantity> Quantity::tryParse(const QString& text) {
    // Blank means zero, not failure; parseScaled would reject it for having no digits.
    if (text.trimmed().isEmpty()) return Quantity();
    const auto v = money_detail::parseScaled(text, 4, Money::kMaxUnits);
    if (!v) return std::nullopt;
    return Quantity(*v);
}

QString Quantity::toString() const { return shortest(units_, 4); }

Money Money::parse(const QString& text) { return tryParse(text).value_or(Money()); }

std::optional<Money> Money::tryParse(const QString& text) {
    return tryParse(text, kDecimals, RoundMode::HalfAway);
}

Money Money::parse(const QString& text, int digits, RoundMode mode) {
    return tryParse(text, digits, mode).value_or(Money());
}

std::optional<Money> Money::tryParse(const QString& text, int digits, RoundMode mode) {
    if (text.trimmed().isEmpty()) return Money();
    digits = std::clamp(digits, 0, kDecimals);
    // Units in one step of the last digit kept. With two digits "12.345" rounds half away to 1235
    // steps of 100 units, which is 12.35. Dividing the limit by the step keeps the product in
    // range.
    const qint64 step = static_cast<qint64>(pow10(kDecimals - digits));
    const auto v = money_detail::parseScaled(text, digits, kMaxUnits / step, mode);
    if (!v) return std::nullopt;
    return Money(*v * step);
}

Money Money::fromDouble(double value) {
    if (!std::isfinite(value)) return Money();
    char buf[64];
    // Rounding then works on the digits a person would write: the double nearest 1.005 lies
    // slightly below it, but its shortest text is "1.005".
    const auto res = std::to_chars(buf, buf + sizeof buf, value);  // shortest form that reads back
    if (res.ec != std::errc()) return Money();
    const auto v = money_detail::parseScaled(QString::fromLatin1(buf, res.ptr - buf), kDecimals, kMaxUnits);
    return v ? Money(*v) : Money();
}

Money Money::fromDbText(const QString& text) { return parse(text); }

QString Money::toDbText() const { return wideUnitsText(units_, kDecimals); }

qint64 Money::toFen() const { return static_cast<qint64>(roundScaled(units_, 2, RoundMode::HalfAway)); }

Money Money::rounded(int digits, RoundMode mode) const {
    digits = std::max(digits, 0);
    if (digits >= kDecimals) return *this;
    const int drop = kDecimals - digits;
    // 12345 units at two digits become 123 and then 12300. The clamp is there because rounding up
    // near the limit can pass it.
    return Money(clampUnits(roundScaled(units_, drop, mode) * pow10(drop)));
}

QString Money::toString(int decimals) const {
    decimals = std::max(decimals, 0);
    // More decimals than are stored need no rounding; the scaling only appends zeros.
    if (decimals >= kDecimals) return wideUnitsText(__int128(units_) * pow10(decimals - kDecimals), decimals);
    return wideUnitsText(roundScaled(units_, kDecimals - decimals, RoundMode::HalfAway), decimals);
}

QString Money::format(const QString& mask) const {
    const QString m = mask.trimmed();
    const qsizetype point = m.indexOf(u'.');
    // The number of decimals is the count of characters after the point in the mask, whatever they
    // are.
    QString text = toString(point < 0 ? 0 : static_cast<int>(m.size() - point - 1));
    const QString whole = m.left(point < 0 ? m.size() : point);
    // "#,###.00": no digit before the point is required, so a zero shows ".00"
    if (whole.contains(u'#') && !whole.contains(u'0')) {
        const qsizetype sign = text.startsWith(u'-') ? 1 : 0;
        if (text.mid(sign, 1) == u"0" && (text.size() == sign + 1 || text.at(sign + 1) == u'.')) text.remove(sign, 1);
        if (text == u"-") text.clear();
    }
    if (!whole.contains(u',')) return text;
    // "#,##0.00": thousands separated
    const qsizetype sign = text.startsWith(u'-') ? 1 : 0;
    const qsizetype dot = text.indexOf(u'.');
    // Works from right to left, so an inserted comma does not shift the positions still to come.
    // Stopping above sign prevents a comma directly after the minus: "-123456.00" becomes
    // "-123,456.00".
    for (qsizetype i = (dot < 0 ? text.size() : dot) - 3; i > sign; i -= 3) text.insert(i, u',');
    return text;
}

// Multiplies exactly and rounds once. 1.2345 times 3 is 370350000 in 10^-8 yuan; at two digits six
// places are dropped, leaving 370 and so 3.70.
Money Money::times(Quantity quantity, int digits, RoundMode mode) const {
    digits = std::clamp(digits, 0, kDecimals);
    const __int128 product = __int128(units_) * quantity.units();  // in 10^-8 yuan
    const int drop = 2 * kDecimals - digits;
    return Money(clampUnits(roundScaled(product, drop, mode) * pow10(kDecimals - digits)));
}

QList<Money> Money::split(int parts, int digits) const {
    return allocate(QList<Money>(std::max(parts, 0), Money::fromUnits(1)), digits);
}

QList<Money> Money::allocate(const QList<Money>& weights, int digits) const {
    QList<Money> out;
    if (weights.isEmpty()) return out;
    digits = std::clamp(digits, 0, kDecimals);
    const qint64 step = static_cast<qint64>(pow10(kDecimals - digits));
    const qint64 total = rounded(digits, RoundMode::HalfAway).units_ / step;  // in steps
    // The shares are worked out on the absolute value and get their sign back at the end, so a
    // refund splits exactly like the charge it mirrors.
    const qint64 whole = total < 0 ? -total : total;

    QList<__int128> w;
    __int128 sum = 0;
    // Negative weights count as zero, so a sum of zero below means that no weight is positive.
    for (const Money& m : weights) sum += w.emplace_back(std::max<qint64>(m.units_, 0));
    if (sum == 0) {  // nothing to weigh by: equal parts
        std::fill(w.begin(), w.end(), 1);
        sum = w.size();
    }

    QList<qint64> share(w.size());
    QList<__int128> rest(w.size());
    qint64 given = 0;
    for (qsizetype i = 0; i < w.size(); ++i) {
        const __int128 exact = __int128(whole) * w[i];
        share[i] = static_cast<qint64>(exact / sum);
        rest[i] = exact % sum;
        given += share[i];
    }
    QList<qsizetype> order(w.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort lets the earlier entry win among equal remainders, which makes the result
    // repeatable.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return rest[a] > rest[b]; });
    // Fewer steps are left over than there are entries with a remainder, so one pass is enough and
    // a zero weight gets nothing unless all are zero.
    for (qsizetype k = 0; k < order.size() && given < whole; ++k, ++given) ++share[order[k]];

    for (qint64 s : share) out << Money((total < 0 ? -s : s) * step);
    return out;
}
