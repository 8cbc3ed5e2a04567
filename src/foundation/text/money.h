#pragma once
// Exact money: amounts in ten-thousandths of a yuan (prices carry four decimals), held in an
// integer. Every sum, split and comparison of what patients pay goes through this type; doubles
// only appear at the edges where a window or a library insists on one.
#include <QList>
#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

// How an amount is brought to fewer decimals.
enum class RoundMode {
    // The cash rules, as written for charges: both lean toward +infinity, so a negative product
    // (-2.675 gives -2.67) is not the mirror of its charge. Reverse a charge by negating the
    // rounded amount.
    HalfUp = 0,    // up from 0.495001 of the last unit (a bias of 0.004999)
    Upward = 1,    // any part of the last unit counts as a whole one
    HalfAway = 2,  // what a "0.00" format does: halves away from zero
    HalfEven = 3,  // halves to the even neighbour
    // The cash unit's "upward": 0.499 of the last unit added, then the nearest (ties to even), so
    // a part of at most 0.001 of the unit is dropped. Leans toward +infinity as HalfUp does.
    NearlyUp = 4,
};

// Quantities and ratios (self-pay ratios, discounts) to four decimals.
class Quantity {
public:
    static constexpr qint64 kScale = 10000;

    constexpr Quantity() = default;
    static constexpr Quantity fromUnits(qint64 units) { return Quantity(units); }
    static constexpr Quantity of(qint64 whole) { return Quantity(whole * kScale); }
    // The text as a window holds it: blank or not a number gives 0; further decimals round half away.
    static Quantity parse(const QString& text);
    static std::optional<Quantity> tryParse(const QString& text);

    constexpr qint64 units() const { return units_; }
    double toDouble() const { return static_cast<double>(units_) / kScale; }
    QString toString() const;  // shortest decimal form: "2", "0.5"

    friend constexpr bool operator==(Quantity, Quantity) = default;
    friend constexpr auto operator<=>(Quantity, Quantity) = default;

private:
    constexpr explicit Quantity(qint64 units) : units_(units) {}
    qint64 units_ = 0;
};

class Money {
public:
    static constexpr int kDecimals = 4;
    static constexpr qint64 kScale = 10000;  // units per yuan
    static constexpr qint64 kUnitsPerFen = 100;
    // Largest amount a text may hold: 90 000 000 000 000 yuan, far above any receipt; ten such
    // amounts still add up inside 64 bits and any product of two inside 128.
    static constexpr qint64 kMaxUnits = 900000000000000000LL;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { return Money(units); }
    static constexpr Money fromFen(qint64 fen) { return Money(fen * kUnitsPerFen); }
    static constexpr Money fromYuan(qint64 yuan) { return Money(yuan * kScale); }
    // The text as a window holds it, read as ParseFloatOrZero reads it: trimmed, blank or not a
    // number gives 0. Decimals beyond the fourth round half away from zero.
    static Money parse(const QString& text);
    // The same, but nullopt for a text that is not a number (blank is 0).
    static std::optional<Money> tryParse(const QString& text);
    // The text rounded once, from all its decimals, to `digits` decimals (0 to 4; more count as
    // 4) by `mode`. Reading first and rounding the amount after would round twice: "12.344999"
    // reads as 12.3450, which then halves up to 12.35 where the text itself gives 12.34.
    static Money parse(const QString& text, int digits, RoundMode mode);
    static std::optional<Money> tryParse(const QString& text, int digits, RoundMode mode);
    // The decimal a double stands for (its shortest form), to the nearest 0.0001. Not finite or out
    // of range gives 0.
    static Money fromDouble(double value);
    // A numeric column as text (the data module's AsString); NULL (empty) gives 0.
    static Money fromDbText(const QString& text);
    // For binding into a numeric column: "-12.3400".
    QString toDbText() const;

    constexpr qint64 units() const { return units_; }
    // Whole fen, nearest, halves away from zero: what card libraries take.
    qint64 toFen() const;
    double toDouble() const { return static_cast<double>(units_) / kScale; }
    constexpr bool isZero() const { return units_ == 0; }
    constexpr int sign() const { return units_ > 0 ? 1 : (units_ < 0 ? -1 : 0); }
    constexpr Money abs() const { return Money(units_ < 0 ? -units_ : units_); }

    // To `digits` decimals (0 to 4; more leaves the amount as it is).
    Money rounded(int digits, RoundMode mode) const;
    // Text with `decimals` decimals, halves away from zero, as the "0.00" format writes it.
    QString toString(int decimals = 2) const;
    // Text by a number mask: "0", "0.0", "0.00" ... (the decimals are the zeros after the point);
    // a comma before the point ("#,##0.00") separates the thousands.
    QString format(const QString& mask) const;

    // Price x quantity, rounded to `digits` decimals (0 to 4) by `mode`: the amount of a fee line.
    // A product beyond kMaxUnits is held at kMaxUnits (with its sign).
    Money times(Quantity quantity, int digits = 2, RoundMode mode = RoundMode::HalfUp) const;

    // Shares the amount into `parts` equal parts of `digits` decimals whose sum is the amount
    // (rounded to `digits` first); the first parts take the odd units.
    QList<Money> split(int parts, int digits = 2) const;
    // Shares the amount in proportion to the weights (negative weights count as 0; all zero:
    // equal parts); each share has `digits` decimals and the shares sum to the amount rounded to
    // `digits`. Leftover units go to the largest remainders, earlier rows first on a tie.
    QList<Money> allocate(const QList<Money>& weights, int digits = 2) const;

    constexpr Money operator-() const { return Money(-units_); }
    constexpr Money operator+(Money o) const { return Money(units_ + o.units_); }
    constexpr Money operator-(Money o) const { return Money(units_ - o.units_); }
    constexpr Money& operator+=(Money o) {
        units_ += o.units_;
        return *this;
    }
    constexpr Money& operator-=(Money o) {
        units_ -= o.units_;
        return *this;
    }
    constexpr Money operator*(qint64 count) const { return Money(units_ * count); }
    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    constexpr explicit Money(qint64 units) : units_(units) {}
    qint64 units_ = 0;
};

// A decimal as the database delivers it, shown in a window or on a print: an amount kept to the
// fen or the jiao (one or two decimals, as the amount columns are) with two decimals, "12.50";
// any other number (prices and quantities to four places, counts, numbers) in its shortest form,
// "2" for "2.0000". Text that is not a plain decimal is left as it is.
QString DecimalDisplayText(const QString& dbText);

namespace money_detail {
// Exact decimal reading shared by Money, Quantity and the text helpers: the trimmed text as a
// number (sign, digits, optional point and exponent) in units of 10^-scaleDigits, rounded once by
// `mode` from all its digits. nullopt for a blank text, a text that is not a number, or one
// beyond `maxUnits`.
std::optional<qint64> parseScaled(const QString& text, int scaleDigits, qint64 maxUnits,
                                  RoundMode mode = RoundMode::HalfAway);
// A count of 10^-decimals units as text: 1234, 2 -> "12.34"; never "-0".
QString unitsText(qint64 units, int decimals);
}  // namespace money_detail
