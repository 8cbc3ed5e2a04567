/*
 * Pins down the exact arithmetic for amounts of money and quantities, which are kept as whole
 * numbers of ten-thousandths instead of doubles. Texts, doubles and database values are turned
 * into Money, put through rounding, multiplication, splitting and sharing out, and compared as
 * exact values or as displayed text. Most checks are tables of cases, where bad input, negative
 * amounts, ties and the upper limit matter most. The last two tests go through the database, to
 * show that a numeric column returns what was stored and that a grid shows it with the right
 * decimals.
 */
#include "foundation/text/money.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/dbgrid.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <cmath>
#include <numeric>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_money {

namespace {

// parse gives zero for a text it cannot read, so a mistyped amount in a table counts as 0 and
// raises no error of its own.
Money M(const char* text) { return Money::parse(QString::fromUtf8(text)); }

// Starts from a zero Money, so an empty list adds up to zero.
Money sum(const QList<Money>& parts) { return std::accumulate(parts.begin(), parts.end(), Money()); }

TEST(Money, ParsesWindowTexts) {
    struct Case {
        const char* text;
        qint64 units;
    } cases[] = {
        {"12.5", 125000},
        {" 12.50 ", 125000},
        {"-3.2", -32000},
        {"+0.01", 100},
        {".5", 5000},
        {"7.", 70000},
        {"1e3", 10000000},
        {"2.5E-2", 250},
        {"0012.3400", 123400},
        {"1.23456", 12346},
        {"1.23454", 12345},
        {"-1.00005", -10001},  // beyond four decimals: halves away
        {"0.00004", 0},
        {"90000000000000", 900000000000000000},
        // blank and bad texts are 0, as ParseFloatOrZero reads them
        {"", 0},
        {"  ", 0},
        {"abc", 0},
        {"1,234.5", 0},
        {"12元", 0},
        {"1.2.3", 0},
        {"-", 0},
        {"1e", 0},
        {"90000000000001", 0},
        {"1e30", 0},
        {"１２", 0},
    };
    // Units are ten-thousandths, so 12.5 gives 125000. The fifth decimal is rounded half away from
    // zero: -1.00005 gives -10001. The largest amount, 90000000000000, is 900000000000000000 units
    // and still fits a qint64; one yuan more is refused and reads as 0.
    for (const Case& c : cases) EXPECT_EQ(M(c.text).units(), c.units) << c.text;

    // tryParse tells bad text from a real zero, which parse cannot. A blank text is not an error
    // here: it is a valid zero.
    EXPECT_FALSE(Money::tryParse("abc").has_value());
    EXPECT_FALSE(Money::tryParse("1e30").has_value());
    EXPECT_EQ(Money::tryParse(" "), Money());
    EXPECT_EQ(Money::tryParse("2.5"), M("2.5"));
}

TEST(Money, ParsesATextRoundedOnce) {
    // Reading to four decimals is itself a rounding; rounding the text straight to two is one.
    EXPECT_EQ(M("12.344999").toString(2), "12.35");
    // Rounded straight from the text, 12.344999 lies below the half and gives 12.34. By way of
    // four decimals it would first become 12.3450 and then 12.35, as the line above shows.
    EXPECT_EQ(Money::parse("12.344999", 2, RoundMode::HalfAway), M("12.34"));
    EXPECT_EQ(Money::parse("-12.345", 2, RoundMode::HalfAway), M("-12.35"));
    // HalfUp leans toward plus infinity at a tie, so -12.345 goes to -12.34, while HalfAway takes
    // it to -12.35.
    EXPECT_EQ(Money::parse("-12.345", 2, RoundMode::HalfUp), M("-12.34"));
    EXPECT_EQ(Money::parse("0.125", 2, RoundMode::HalfEven), M("0.12"));
    // The seventh decimal breaks the tie. Digits past the fourth must therefore still count when
    // the mode looks for an exact half.
    EXPECT_EQ(Money::parse("0.1250001", 2, RoundMode::HalfEven), M("0.13"));
    EXPECT_EQ(Money::parse("1.23456", 9, RoundMode::Upward), M("1.2346")) << "more than four digits count as four";
    EXPECT_EQ(Money::parse("90000000000000.4", 0, RoundMode::HalfAway), M("90000000000000"));
    // The range is checked after rounding: .4 falls back to the largest amount and is accepted,
    // while .5 rounds up to one yuan beyond it and is refused.
    EXPECT_FALSE(Money::tryParse("90000000000000.5", 0, RoundMode::HalfAway).has_value());
    EXPECT_FALSE(Money::tryParse("1,5", 2, RoundMode::HalfAway).has_value());
    EXPECT_EQ(Money::tryParse(" ", 2, RoundMode::HalfAway), Money());
}

TEST(Money, TextsAndDoublesAtTheEdges) {
    EXPECT_EQ(Money::fromDouble(2.675), M("2.675"));  // the decimal the double stands for
    // The sum is slightly more than 0.3 as a double; rounding to four decimals removes the excess.
    EXPECT_EQ(Money::fromDouble(0.1 + 0.2), M("0.3"));
    EXPECT_EQ(Money::fromDouble(-1.00005), M("-1.0001"));
    EXPECT_EQ(Money::fromDouble(1e-7), Money());
    // Values with no amount to stand for (not a number, infinite or out of range) become zero and
    // do not throw.
    EXPECT_EQ(Money::fromDouble(NAN), Money());
    EXPECT_EQ(Money::fromDouble(INFINITY), Money());
    EXPECT_EQ(Money::fromDouble(1e20), Money());
    EXPECT_DOUBLE_EQ(M("19.99").toDouble(), 19.99);

    struct Case {
        const char* amount;
        const char* mask;
        const char* text;
    } cases[] = {
        {"2.675", "0.00", "2.68"},
        {"-2.675", "0.00", "-2.68"},
        {"-0.004", "0.00", "0.00"},
        {"5", "0.00", "5.00"},
        {"12.34", "0.0", "12.3"},
        {"12.35", "0.0", "12.4"},
        {"2.5", "0", "3"},
        {"-2.5", "0", "-3"},
        {"0.0001", "0.0000", "0.0001"},
        {"1.5", " 0.000000 ", "1.500000"},
        {"3675", "#,##0.00", "3,675.00"},
        {"-1234567.895", "#,##0.00", "-1,234,567.90"},
        {"999.994", "#,##0.00", "999.99"},
        {"-100", "#,##0", "-100"},
        {"0", "#,###.00", ".00"},
        {"0.5", "#,###.00", ".50"},
        {"-0.5", "#,###.00", "-.50"},
        {"1234.5", "#,###.00", "1,234.50"},
        {"0", "#,###0.00", "0.00"},
        {"0", "#,###", ""},
    };
    // The zeros behind the point set the number of decimals, and "#,##" asks for thousands
    // separators. A mask without a zero before the point shows no whole part below one, so 0.5
    // with "#,###.00" is ".50" and 0 with "#,###" is empty. Rounding is half away from zero, and a
    // value that rounds to zero loses its minus sign: -0.004 shows as "0.00".
    for (const Case& c : cases) EXPECT_EQ(M(c.amount).format(c.mask), c.text) << c.amount << " " << c.mask;
    EXPECT_EQ(M("1234567.891").toString(), "1234567.89");
}

// What a cashier reads: amounts with two decimals; prices, quantities and numbers as they are.
TEST(Money, ShownAsACashierReadsIt) {
    struct Case {
        const char* text;
        const char* shown;
    } amounts[] = {{"12.5", "12.50"},  {"0", "0.00"},     {"-3.1", "-3.10"},
                   {"-0.004", "0.00"}, {"1234567.891", "1234567.89"}, {"999999999999.99", "999999999999.99"}};
    for (const Case& c : amounts) EXPECT_EQ(M(c.text).toString(), c.shown) << c.text;
    const Case delivered[] = {
        {"12.50", "12.50"}, {"12.5", "12.50"}, {"0.00", "0.00"}, {"-0.00", "0.00"}, {"-3.10", "-3.10"},
        {"999999999999.99", "999999999999.99"}, {"+7.5", "7.50"},
        // not amounts to the fen: prices and quantities to four places, counts and numbers
        {"12.5000", "12.5"}, {"2.0000", "2"}, {"3.1416", "3.1416"}, {"-0.0000", "0"}, {"501", "501"},
        {"0.333333333333", "0.333333333333"},
        // not a plain decimal: left alone
        {"1e-05", "1e-05"}, {"", ""}, {"abc", "abc"}};
    // The number of decimals in the delivered text decides. One or two mean an amount and are
    // shown as two, so "12.5" becomes "12.50"; more than two mean a price or quantity and lose
    // their trailing zeros, so "12.5000" becomes "12.5"; none leaves the number as it is.
    for (const Case& c : delivered) EXPECT_EQ(DecimalDisplayText(c.text), c.shown) << c.text;
}

TEST(Money, DatabaseNumericText) {
    EXPECT_EQ(M("-12.34").toDbText(), "-12.3400");
    EXPECT_EQ(Money().toDbText(), "0.0000");
    EXPECT_EQ(Money::fromDbText(""), Money());  // NULL
    EXPECT_EQ(Money::fromDbText("12.5"), M("12.5"));
    EXPECT_EQ(Money::fromDbText("1e-05"), Money());
    for (const char* a : {"0", "0.0001", "-0.0001", "12345678901.2345", "-9999999999999.99"})
        EXPECT_EQ(Money::fromDbText(M(a).toDbText()), M(a)) << a;
    // the text itself: leading zero, four decimals, the sign, the largest amount, more decimals than kept
    struct Case {
        Money m;
        int decimals;
        const char* text;
    };
    // A decimals value of -1 marks a case for toDbText, which writes four; other values go to
    // toString. Asking for eight decimals pads with zeros, and -0.4 without decimals gives "0"
    // with no sign.
    const Case texts[] = {{M("0.0001"), -1, "0.0001"},
                          {M("-0.05"), -1, "-0.0500"},
                          {M("7"), -1, "7.0000"},
                          {Money::fromUnits(Money::kMaxUnits), -1, "90000000000000.0000"},
                          {-Money::fromUnits(Money::kMaxUnits), 8, "-90000000000000.00000000"},
                          {M("12.5"), 0, "13"},
                          {M("-0.4"), 0, "0"}};
    for (const Case& c : texts)
        EXPECT_EQ(c.decimals < 0 ? c.m.toDbText() : c.m.toString(c.decimals), c.text) << c.text;
}

TEST(Money, ExactSumsAndComparisons) {
    Money total;
    // Ten additions of 0.1 as doubles end just below 1; in whole units they give exactly 10000.
    for (int i = 0; i < 10; ++i) total += M("0.1");
    EXPECT_EQ(total, M("1"));
    EXPECT_EQ(M("0.1") + M("0.2"), M("0.3"));
    EXPECT_EQ(M("12.50") - M("12.5"), Money());
    EXPECT_EQ(-M("3.20"), M("-3.2"));
    EXPECT_LT(M("-0.01"), Money());
    EXPECT_GT(M("100.0001"), M("100"));
    EXPECT_EQ(M("12.34") * 3, M("37.02"));
    EXPECT_EQ(M("-5.5").abs(), M("5.5"));
    EXPECT_EQ(M("-5.5").sign(), -1);
    EXPECT_TRUE(M(" ").isZero());
    EXPECT_EQ(Money::fromFen(1999), M("19.99"));
    EXPECT_EQ(Money::fromYuan(-3), M("-3"));
    // a refund cancels its charge to the last unit
    const Money charge = M("2.675").times(Quantity::of(3));
    EXPECT_EQ(charge + (-charge), Money());
}

TEST(Money, RoundingModes) {
    struct Case {
        const char* amount;
        int digits;
        RoundMode mode;
        const char* expected;
    } cases[] = {
        {"2.675", 2, RoundMode::HalfUp, "2.68"},     {"1.004", 2, RoundMode::HalfUp, "1.00"},
        {"1.0049", 2, RoundMode::HalfUp, "1.00"},    {"1.005", 2, RoundMode::HalfUp, "1.01"},
        {"-2.675", 2, RoundMode::HalfUp, "-2.67"},   {"-2.6751", 2, RoundMode::HalfUp, "-2.68"},
        {"1.001", 2, RoundMode::Upward, "1.01"},     {"1.00", 2, RoundMode::Upward, "1.00"},
        {"-1.009", 2, RoundMode::Upward, "-1.00"},   {"1.0001", 1, RoundMode::Upward, "1.1"},
        {"2.5", 0, RoundMode::HalfAway, "3"},        {"-2.5", 0, RoundMode::HalfAway, "-3"},
        {"2.5", 0, RoundMode::HalfEven, "2"},        {"3.5", 0, RoundMode::HalfEven, "4"},
        {"-2.5", 0, RoundMode::HalfEven, "-2"},      {"0.125", 2, RoundMode::HalfEven, "0.12"},
        {"1.23456", 4, RoundMode::Upward, "1.2346"}, {"7.77", -3, RoundMode::HalfAway, "8"},
    };
    // Upward goes toward plus infinity, so 1.001 becomes 1.01 but -1.009 becomes -1.00. HalfEven
    // sends 2.5 to 2 and 3.5 to 4. A negative number of digits counts as none: 7.77 with -3 gives
    // 8.
    for (const Case& c : cases)
        EXPECT_EQ(M(c.amount).rounded(c.digits, c.mode), M(c.expected)) << c.amount << " " << c.digits;
}

TEST(Money, PriceTimesQuantity) {
    struct Case {
        const char* price;
        const char* quantity;
        RoundMode mode;
        const char* amount;
    } cases[] = {
        {"0.3333", "3", RoundMode::HalfUp, "1.00"},
        {"2.675", "1", RoundMode::HalfUp, "2.68"},
        {"12.345", "2", RoundMode::HalfUp, "24.69"},
        {"1.2345", "0.5", RoundMode::HalfUp, "0.62"},
        {"0.0049", "1", RoundMode::HalfUp, "0.00"},
        {"0.00495", "1", RoundMode::HalfUp, "0.01"},
        {"0.1234", "0.04", RoundMode::HalfUp, "0.00"} /* 0.004936: below the bias */,
        {"0.1238", "0.04", RoundMode::HalfUp, "0.01"} /* 0.004952: at or above 0.495001 of a cent */,
        {"1.001", "1", RoundMode::Upward, "1.01"},
        {"3.3333", "3", RoundMode::Upward, "10.00"},
        {"3.3334", "3", RoundMode::Upward, "10.01"},
        {"12.5", "0", RoundMode::HalfUp, "0"},
        {"2.675", "-1", RoundMode::HalfUp, "-2.67"} /* the cash rule leans toward +infinity */,
        {"", "2", RoundMode::HalfUp, "0"},
        {"abc", "2", RoundMode::HalfUp, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(M(c.price).times(Quantity::parse(c.quantity), 2, c.mode), M(c.amount))
            << c.price << " x " << c.quantity;
    // prices keep four decimals
    EXPECT_EQ(M("10").times(Quantity::parse("0.3333"), 4), M("3.333"));
    // The quantity itself is rounded to 0.3334 on reading, which then shows in the product.
    EXPECT_EQ(M("1").times(Quantity::parse("0.33335"), 4), M("0.3334"));
    // a product beyond the range holds at the limit instead of wrapping around
    EXPECT_EQ(M("90000000000000").times(Quantity::of(1000), 2), Money::fromUnits(Money::kMaxUnits));
    // In units the product is 9e17 times 1e7, far more than a qint64 can hold, so the limit has to
    // be applied before the result is narrowed. It holds on the negative side with the sign kept.
    EXPECT_EQ(M("90000000000000").times(Quantity::of(-1000), 2), -Money::fromUnits(Money::kMaxUnits));
}

// Quantities use the same ten-thousandths as amounts, so 0.5 is 5000 units, but their text drops
// trailing zeros: 2.50 is shown as 2.5.
TEST(Money, QuantityTexts) {
    EXPECT_EQ(Quantity::parse(" 2 "), Quantity::of(2));
    EXPECT_EQ(Quantity::parse("0.5").units(), 5000);
    EXPECT_EQ(Quantity::parse("bad"), Quantity());
    EXPECT_FALSE(Quantity::tryParse("1,5").has_value());
    EXPECT_EQ(Quantity::parse("2.50").toString(), "2.5");
    EXPECT_EQ(Quantity::parse("-3").toString(), "-3");
    EXPECT_DOUBLE_EQ(Quantity::parse("0.25").toDouble(), 0.25);
}

TEST(Money, SplitsAddUpExactly) {
    // The amount is 10000 cents: three parts of 3333 leave one over, and the first part gets it. A
    // negative amount is split in the same way with the sign kept.
    EXPECT_EQ(M("100").split(3), (QList<Money>{M("33.34"), M("33.33"), M("33.33")}));
    EXPECT_EQ(M("-100").split(3), (QList<Money>{M("-33.34"), M("-33.33"), M("-33.33")}));
    EXPECT_EQ(M("0.01").split(3), (QList<Money>{M("0.01"), M("0"), M("0")}));
    EXPECT_EQ(M("10.005").split(2), (QList<Money>{M("5.01"), M("5")}));  // 10.01 shared
    // With no decimals the smallest piece is a whole yuan, so one yuan cannot be divided and goes
    // to the first part.
    EXPECT_EQ(M("1").split(2, 0), (QList<Money>{M("1"), M("0")}));
    // A count of zero or less gives an empty list, so nothing is divided by zero.
    EXPECT_TRUE(M("5").split(0).isEmpty());
    EXPECT_TRUE(M("5").split(-2).isEmpty());

    for (const char* total : {"0", "0.01", "99.99", "100", "1234.57", "-87.65", "9999999999999.99"}) {
        for (int parts = 1; parts <= 7; ++parts) {
            const QList<Money> s = M(total).split(parts);
            // Fatal, because minmax_element below is dereferenced and needs a list that is not
            // empty.
            ASSERT_EQ(s.size(), parts);
            // The parts add up to the total rounded to cents, not to the raw total; the two differ
            // when the amount has more than two decimals.
            EXPECT_EQ(sum(s), M(total).rounded(2, RoundMode::HalfAway)) << total << " / " << parts;
            const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
            // The leftover cents are handed out one to a part, so no two parts are more than a
            // cent apart.
            EXPECT_LE((*hi - *lo).abs(), M("0.01")) << total << " / " << parts;
        }
    }
}

TEST(Money, AllocatesByWeight) {
    // an insured total shared over three fee lines by their amounts
    const QList<Money> lines{M("10"), M("20"), M("30.01")};
    const QList<Money> shares = M("50").allocate(lines);
    // The exact shares in cents are 833.19, 1666.39 and 2500.42. Cut down they make 4999, and the
    // missing cent goes to the third line, which lost the largest fraction.
    EXPECT_EQ(shares, (QList<Money>{M("8.33"), M("16.66"), M("25.01")}));
    EXPECT_EQ(sum(shares), M("50"));

    EXPECT_EQ(M("1").allocate({M("1"), M("1"), M("1")}), (QList<Money>{M("0.34"), M("0.33"), M("0.33")}));
    // The exact shares are 33.33 and 66.67 cents, so the spare cent falls to the second line and
    // not simply to the first.
    EXPECT_EQ(M("-1").allocate({M("1"), M("2")}), (QList<Money>{M("-0.33"), M("-0.67")}));
    // Zero and negative weights receive nothing and do not lower the total weight, so the whole 9
    // goes to the one positive line.
    EXPECT_EQ(M("9").allocate({M("0"), M("3"), M("-5")}), (QList<Money>{M("0"), M("9"), M("0")}));
    EXPECT_EQ(M("0.03").allocate({M("0"), M("0")}),
              (QList<Money>{M("0.02"), M("0.01")}));                                    // no weight: equal
    // The total is first rounded to the asked digits, 7.5 to 8, and the shares add up to that.
    EXPECT_EQ(M("7.5").allocate({M("1"), M("1")}, 0), (QList<Money>{M("4"), M("4")}));  // 8 whole yuan
    EXPECT_TRUE(M("5").allocate({}).isEmpty());

    // Very small weights next to large ones leave many fractions. The weights add up to 161.47,
    // which is also one of the totals.
    const QList<Money> many{M("0.07"), M("13.3"), M("2.5"), M("0.01"), M("99.99"), M("45.6")};
    for (const char* total : {"0.05", "77.77", "161.47", "-33.33", "1000000"})
        EXPECT_EQ(sum(M(total).allocate(many)), M(total)) << total;
}

// A numeric column gives back exactly what was stored.
class MoneyDb : public DbTest {};

TEST_F(MoneyDb, NumericRoundTrip) {
    DbQuery q(&db->DBHis);
    for (const char* a : {"0.1", "-2.675", "12345678901.2345", "0"}) {
        q.SetSql("select CAST(:amount AS numeric(18,4)) * 3 as tripled");
        // Bound as text and cast inside the statement, so the amount never passes through a double
        // on its way to the database.
        q.Bind("amount", M(a).toDbText());
        q.Open();
        // The tripling is done once by the database and once by Money; both must agree to the last
        // decimal.
        EXPECT_EQ(Money::fromDbText(q.Field(0).AsString()), M(a) * 3) << a;
    }
}

// A grid shows an amount column with its two decimals, a price, quantity or number as before.
TEST_F(MoneyDb, GridCellsShowAmountsToTheFen) {
    TGridQuery q;
    // The declared scale is what tells the columns apart: je and dj hold the same 12.5, once with
    // two decimals and once with four. The sum has no cast of its own and must keep the two
    // decimals of what it adds up, 0.25 + 1.05 = 1.30.
    q.SetSql("select CAST(12.5 AS numeric(14,2)) as je, CAST(12.5 AS numeric(14,4)) as dj, "
             "CAST(2 AS numeric(14,4)) as sl, CAST(501 AS numeric) as djh, 3 as cs, "
             "sum(CAST(x AS numeric(14,2))) as hj from (values (0.25), (1.05)) v(x)");
    q.Open();
    EXPECT_EQ(q.DisplayText(0, "JE"), "12.50");
    EXPECT_EQ(q.DisplayText(0, "DJ"), "12.5");
    EXPECT_EQ(q.DisplayText(0, "SL"), "2");
    EXPECT_EQ(q.DisplayText(0, "DJH"), "501");
    EXPECT_EQ(q.DisplayText(0, "CS"), "3");
    EXPECT_EQ(q.DisplayText(0, "HJ"), "1.30");
    EXPECT_EQ(q.Field(0, q.FieldIndex("JE")).AsString(), "12.5");  // what the windows' rules read is unchanged
}

}  // namespace

}  // namespace test_money
