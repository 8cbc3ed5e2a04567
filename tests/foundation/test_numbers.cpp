/*
 * Checks how typed text becomes numbers and amounts, how these are rounded, and how they are
 * written back as padded text, fixed decimals or Chinese words. Most tests run a table of inputs
 * and expected results, and where a function takes a double, an exact Money or a text, the same
 * rows often go through each form so that they cannot drift apart. Two pieces of shared state
 * matter. The cash rules read the global LoadedParameters, which a fixture saves and restores, and
 * the Chinese wording reports overflow through the dialogs recorded by DialogHook, which must be
 * cleared before they are counted.
 */
#include "foundation/text/gbk.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"
#include "foundation/text/numbers.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <cmath>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_numbers {

namespace {

// The whole text must be one plain decimal number once outer blanks are gone. There is no partial
// reading, so "12a" gives 0 and not 12. Forms that general parsers often accept, such as "inf",
// "nan" and hexadecimal, also give 0, as does an exponent too large for a double.
TEST(Numbers, ParseFloatOrZeroReadsWhatCashiersType) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {" 12.5 ", 12.5},
        {"-3.2", -3.2},
        {"+7", 7},
        {".5", 0.5},
        {"5.", 5},
        {"1e2", 100},
        {"0012.30", 12.3},
        // blank, letters, a thousands comma, stray characters: 0
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"1,234.5", 0},
        {"12a", 0},
        {"1.2.3", 0},
        {"--1", 0},
        {".", 0},
        {"1e", 0},
        {"inf", 0},
        {"nan", 0},
        {"0x1A", 0},
        {"1e999", 0},
        {"１２", 0} /* full-width digits */,
    };
    // Both names must give the same result for every row, so a change to the parsing of one has to
    // hold for the other.
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ParseFloatOrZero(QString::fromUtf8(c.text)), c.value) << c.text;
        EXPECT_DOUBLE_EQ(ConvertTextToFloat(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

// Only a whole number that fits 32 bits is read: 2147483647 is kept, while one more gives 0
// instead of wrapping or stopping at the limit. The lowest value is written as a subtraction
// because 2147483648 alone does not fit an int.
TEST(Numbers, ParseIntOrZero) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"12", 12},
        {" 7 ", 7},
        {"-15", -15},
        {"+3", 3},
        {"-2147483648", -2147483647 - 1},
        {"2147483647", 2147483647},
        {"2147483648", 0},
        {"", 0},
        {"1.5", 0},
        {"abc", 0},
        {"3天", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseIntOrZero(QString::fromUtf8(c.text)), c.value) << c.text;
}

// The two classifiers differ on empty text: IsNumericText accepts it and IsAllDigits does not. A
// caller that needs at least one digit cannot rely on the first. Neither form of digit test counts
// full-width digits.
TEST(Numbers, CharacterClassTests) {
    EXPECT_TRUE(IsNumericText(""));
    EXPECT_TRUE(IsNumericText("-12.5"));
    EXPECT_TRUE(IsNumericText("1-2.3."));  // only the characters count
    EXPECT_FALSE(IsNumericText("12 "));
    EXPECT_FALSE(IsNumericText(QStringLiteral("１２")));

    EXPECT_FALSE(IsAllDigits(""));
    EXPECT_TRUE(IsAllDigits("0123456789"));
    EXPECT_FALSE(IsAllDigits("12.5"));
    EXPECT_FALSE(IsAllDigits(QStringLiteral("12三")));

    // Only what stands before the first digit goes; letters after it stay, so the "A" in "0012A3"
    // survives. A text without digits becomes empty.
    EXPECT_EQ(StripLeadingNonDigits("YB.0012A3"), "0012A3");
    EXPECT_EQ(StripLeadingNonDigits(QStringLiteral("卡号88")), "88");
    EXPECT_EQ(StripLeadingNonDigits("ABC."), "");
    EXPECT_EQ(StripLeadingNonDigits(""), "");
}

// Widths are counted in GBK bytes, where a Chinese character takes two, so that columns line up in
// fixed-width output. Counting characters would pad 张三 with ten blanks instead of eight.
TEST(Numbers, PaddingCountsGbkBytes) {
    EXPECT_EQ(PadRight("123", 12, u' '), "123         ");
    EXPECT_EQ(PadRight("1234567890123", 12, u' '), "1234567890123");                        // never cut
    EXPECT_EQ(PadRight(QStringLiteral("张三"), 12, u' '), QStringLiteral("张三        "));  // 4 bytes + 8
    EXPECT_EQ(PadRight(QStringLiteral("张三李四王五赵"), 12, u' '), QStringLiteral("张三李四王五赵"));
    EXPECT_EQ(PadRight("", 3, u'*'), "***");
    EXPECT_EQ(PadLeft("12", 5, u'0'), "00012");
    EXPECT_EQ(PadLeft(QStringLiteral("号1"), 5, u'0'), QStringLiteral("00号1"));
    EXPECT_EQ(PadLeft("123456", 5, u'0'), "123456");
    // The text takes 4 + 2 = 6 bytes, so 24 blanks fill it up to 30.
    EXPECT_EQ(gbk::byteLength(PadRight(QStringLiteral("门诊12"), 30, u' ')), 30);
}

// Mode 0 rounds to the nearest unit after a small upward bias, mode 1 rounds up, and the other
// modes tried here give 0. The bias fits 0.004999 of the scaled unit: 0.004951 is 0.4951 cents,
// becomes 0.500099 and rounds to one cent, while 0.00495 reaches only 0.499999 and gives 0. It
// also explains the negative case: -267.5 cents becomes -267.495001 and rounds to -267.
TEST(Numbers, RoundToDigits) {
    struct Case {
        int mode, digits;
        double value, expected;
    } cases[] = {
        {0, 2, 2.675, 2.68},
        {0, 2, 1.004, 1.0},
        {1, 2, 1.001, 1.01},
        {2, 2, 5, 0},
        {-1, 2, 5, 0},
        {0, 2, 1.005, 1.01},
        {0, 2, 1.0049, 1.0},
        {0, 2, 0.004951, 0.01} /* bias: from 0.495001 of a cent */,
        {0, 2, 0.00495, 0.0},
        {0, 4, 12.34565, 12.3457},
        {0, 0, 2.5, 3},
        {0, 2, 0, 0},
        {1, 2, 1.1, 1.1} /* 110.00000000000001 cents is 110 */,
        {1, 2, 4.35, 4.35},
        {1, 2, 1.00, 1.0},
        {1, 4, 10.0 / 3, 3.3334},
        {1, 0, 2.0001, 3},
        // negative amounts go toward +infinity, as the cash rule is written
        {0, 2, -2.675, -2.67},
        {0, 2, -2.676, -2.68},
        {1, 2, -1.001, -1.0},
        // beyond a 32-bit scaled value
        {1, 2, 30000000.001, 30000000.01},
        // so many digits that the value is already whole at that scale
        {0, 255, 1.5, 1.5},
        {1, 40, 0.1, 0.1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundToDigits(c.mode, c.digits, c.value), c.expected)
            << c.mode << " " << c.digits << " " << c.value;
    // Negative zero compares equal to zero, so only the sign bit can show that a small negative
    // amount did not leave a minus behind.
    EXPECT_FALSE(std::signbit(RoundToDigits(0, 2, -0.001)));  // no "-0"
}

// The exact amount rounds as the double helper does for every amount a window can hold.
TEST(Numbers, RoundToDigitsOnMoneyMatchesTheDoubleRule) {
    const char* amounts[] = {"2.675",  "1.004",        "1.001",  "1.005",  "0.0049",
                             "0.0051", "12.3456",      "99.995", "-2.675", "-1.001",
                             "0",      "1234567.8951", "0.1",    "4.35",   "7.0001"};
    for (const char* a : amounts) {
        for (int mode : {0, 1}) {
            for (int digits : {0, 1, 2, 3, 4}) {
                // The Money overload works on the exact amount and the next line on the nearest
                // double. Converting that double result back to Money lets the two be compared
                // exactly, without a tolerance.
                const Money m = RoundToDigits(mode, digits, Money::parse(a));
                const double d = RoundToDigits(mode, digits, ParseFloatOrZero(a));
                EXPECT_EQ(m, Money::fromDouble(d)) << a << " mode " << mode << " digits " << digits;
            }
        }
    }
    // An unknown mode yields the zero amount here too, as it does for doubles.
    EXPECT_EQ(RoundToDigits(2, 2, Money::parse("5")), Money());
}

// A text with more decimals than an amount holds rounds once, from all its digits, as the rule
// on the number it writes: reading it to four decimals first would round twice.
TEST(Numbers, RoundToDigitsOnTextRoundsOnce) {
    struct Case {
        int mode, digits;
        const char* text;
        const char* expected;
    } cases[] = {
        {0, 2, "1.00495", "1.00"},       // read as 1.0050 it would give 1.01
        {0, 2, "12.34495", "12.34"},
        {0, 2, "1.00495001", "1.00"},    // exactly at the bias: ties to even
        {0, 2, "1.004950011", "1.01"},   // just above it
        {0, 2, "1.004950010000000000001", "1.01"},
        {0, 2, "-1.00495", "-1.00"},
        {0, 2, "2.675", "2.68"},
        {0, 4, "1.000049", "1.0000"},
        {0, 0, "0.4950011", "1"},
        {1, 2, "1.00001", "1.01"},       // read as 1.0000 it would give 1.00
        {1, 2, "1.00000000000000000001", "1.01"},
        {1, 2, "-1.00999", "-1.00"},
        {1, 4, "1.00001", "1.0001"},
        {1, 2, "2.5e-5", "0.01"},
        {0, 6, "1.23456789", "1.2346"},  // beyond four decimals: the text read to four
        {2, 2, "5", "0"},
        {0, 2, "", "0"},
        {0, 2, "abc", "0"},
    };
    // Wrapping the literal in QString selects the text overload, which sees every digit. Passing a
    // Money would already have reduced the text to four decimals.
    for (const Case& c : cases)
        EXPECT_EQ(RoundToDigits(c.mode, c.digits, QString(c.text)), Money::parse(c.expected))
            << c.mode << " " << c.digits << " " << c.text;
    // Away from the ties, the rule on the double says the same.
    for (const char* t : {"1.00495", "12.344999", "1.00001", "0.4950011", "-1.00495", "7.123456"})
        for (int mode : {0, 1})
            EXPECT_EQ(RoundToDigits(mode, 2, QString(t)), Money::fromDouble(RoundToDigits(mode, 2, ParseFloatOrZero(t))))
                << t << " mode " << mode;
}

// Halves go away from zero on the written digits, so -1.115 becomes -1.12, unlike mode 0 of
// RoundToDigits. Empty or unreadable text is written as zero with the asked number of decimals,
// and a negative that rounds to zero loses its sign.
TEST(Numbers, FormatDecimalTextRoundsTheDigitsOnce) {
    struct Case {
        const char* text;
        int decimals;
        const char* expected;
    } cases[] = {
        {"12.344999", 2, "12.34"}, {"1.005", 2, "1.01"},          {"-1.115", 2, "-1.12"},
        {"1.0000005", 6, "1.000001"}, {"2.5", 0, "3"},           {"", 2, "0.00"},
        {"x", 2, "0.00"},           {"-0.004", 2, "0.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDecimalText(c.text, c.decimals), c.expected) << c.text;
}

// Saves the whole parameter set around each test, because the functions under test read it as a
// global. A test may therefore also set fields directly, without putting them back.
class CashParams : public ::testing::Test {
protected:
    void SetUp() override { saved_ = LoadedParameters; }
    void TearDown() override { LoadedParameters = saved_; }
    // Sets the rounding mask and the half-up switch together, so no case inherits a value from the
    // one before.
    void use(const char* mask, const char* halfUp) {
        LoadedParameters.XT_JEQZ00 = mask;
        LoadedParameters.SF_SFCYSSWR = halfUp;
    }

private:
    TLoadedParameters saved_;
};

// The mask picks the unit, cent or tenth, but the text has two decimals either way. Unless the
// switch is exactly "Y", rounding is upward, and the expected values fit adding 0.499 of a unit
// and then rounding to nearest, ties to even. With mask "0.0", 1.1001 is 11.001 tenths, becomes
// 11.5 and goes to 12, giving 1.20; 1.2001 becomes 12.5 and also goes to 12.
TEST_F(CashParams, FormatMoneyByParam) {
    struct Case {
        const char* mask;
        const char* halfUp;
        const char* amount;
        const char* text;
    } cases[] = {
        // upward to the cent
        {"0.00", "N", "1.001", "1.01"},
        {"0.00", "N", "1.00", "1.00"},
        {"0.00", "N", "0", "0.00"},
        {"0.00", "N", "2.675", "2.68"},
        {"0.00", "N", "12.3", "12.30"},
        {"0.00", "", "1.0001", "1.01"},
        {"0.00", "N", "-1.001", "-1.00"},
        {"0.00", "N", "-0.001", "0.00"},
        // upward to the jiao, written with two decimals
        {"0.0", "N", "1.01", "1.10"},
        {"0.0", "N", "1.00", "1.00"},
        {"0.0", "N", "1.10", "1.10"},
        {"0.0", "N", "12.34", "12.40"},
        {"0.0", "N", "-12.34", "-12.30"},
        {"0.0", "N", "1.0001", "1.00"},  // 1.05 in tenths: a tie, to even
        {"0.0", "N", "1.2001", "1.20"},
        {"0.0", "N", "1.1001", "1.20"},
        {"0.0", "N", "1.0002", "1.10"},
        // half-up (halves away from zero)
        {"0.00", "Y", "2.675", "2.68"},
        {"0.00", "Y", "2.674", "2.67"},
        {"0.00", "Y", "1.005", "1.01"},
        {"0.00", "Y", "-2.675", "-2.68"},
        {"0.00", "Y", "-0.004", "0.00"},
        {"0.0", "Y", "1.05", "1.10"},
        {"0.0", "Y", "1.04", "1.00"},
        {"0.0", "Y", "12.34", "12.30"},
        {"0.0", "Y", "0.25", "0.30"},
        // "y" is not "Y"
        {"0.00", "y", "2.671", "2.68"},
    };
    for (const Case& c : cases) {
        use(c.mask, c.halfUp);
        // The double, Money and text forms must agree on all these amounts, none of which has more
        // than four decimals.
        EXPECT_EQ(FormatMoneyByParam(ParseFloatOrZero(c.amount)), c.text)
            << c.mask << c.halfUp << " " << c.amount;
        EXPECT_EQ(FormatMoneyByParam(Money::parse(c.amount)), c.text)
            << c.mask << c.halfUp << " " << c.amount;
        EXPECT_EQ(FormatMoneyByParam(QString(c.amount)), c.text) << c.mask << c.halfUp << " " << c.amount;
    }
    // A text rounds once, from its own digits; the amount read to four decimals would not.
    const Case texts[] = {
        {"0.00", "Y", "12.344999", "12.34"},  // read first: 12.3450, then 12.35
        {"0.0", "Y", "1.0499999", "1.00"},
        {"0.00", "N", "1.00004", "1.01"},     // read first: 1.0000, then 1.00
        {"0.00", "N", "1.00001", "1.00"},     // a thousandth of a cent is dropped (a tie, to even)
        {"0.00", "N", "1.000011", "1.01"},
        {"0.0", "N", "1.00011", "1.10"},
        {"0.00", "N", "abc", "0.00"},
    };
    for (const Case& c : texts) {
        use(c.mask, c.halfUp);
        EXPECT_EQ(FormatMoneyByParam(QString(c.amount)), c.text) << c.mask << c.halfUp << " " << c.amount;
    }
}

// This rounding has its own switch: "Y" rounds to the cent with halves away from zero, and "N"
// returns the amount untouched, including its third and fourth decimals.
TEST_F(CashParams, RoundMoneyByParam) {
    LoadedParameters.SF_SSWUTSCL = "Y";
    EXPECT_DOUBLE_EQ(RoundMoneyByParam(2.675), 2.68);
    EXPECT_DOUBLE_EQ(RoundMoneyByParam(-2.675), -2.68);
    EXPECT_DOUBLE_EQ(RoundMoneyByParam(2.674), 2.67);
    EXPECT_EQ(RoundMoneyByParam(Money::parse("2.675")), Money::parse("2.68"));
    LoadedParameters.SF_SSWUTSCL = "N";
    EXPECT_DOUBLE_EQ(RoundMoneyByParam(2.675), 2.675);
    EXPECT_EQ(RoundMoneyByParam(Money::parse("2.6751")), Money::parse("2.6751"));
}

// 整 closes the words unless fen are written, and zero is the bare 零元. A 零 stands before the jiao
// when the yuan end in 0, as in 100.5 and 10.10, but not in 3.2. A run of empty places gives a
// single 零, and an empty 万 group is left out, so 100000001 reads 壹亿零壹元整.
TEST(Numbers, MoneyToChinese) {
    struct Case {
        const char* amount;
        const char* words;
    } cases[] = {
        {"0", "零元"},
        {"0.5", "伍角整"},
        {"1.05", "壹元零伍分"},
        {"100", "壹佰元整"},
        {"100.5", "壹佰元零伍角整"},
        {"10000", "壹万元整"},
        {"1000010", "壹佰万零壹拾元整"},
        {"100000000", "壹亿元整"},
        {"120000000.5", "壹亿贰仟万元零伍角整"},
        {"506.03", "伍佰零陆元零叁分"},
        {"-3.2", "负叁元贰角整"},
        {"2345.67", "贰仟叁佰肆拾伍元陆角柒分"},
        {"0.05", "伍分"},
        {"10.10", "壹拾元零壹角整"},
        {"1.005", "壹元零壹分"},  // rounded to the fen, halves away
        {"0.004", "零元"},        // nothing left to write
        {"-0.004", "零元"},
        {"100000001", "壹亿零壹元整"},
        {"9999999999999.99", "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
    };
    // The record of dialogs outlives a test, so it is emptied first; the check after the loop then
    // proves that no amount in the table raised a message.
    DialogHook::clear();
    for (const Case& c : cases) {
        EXPECT_EQ(MoneyToChinese(ParseFloatOrZero(c.amount)), QString::fromUtf8(c.words)) << c.amount;
        EXPECT_EQ(MoneyToChinese(Money::parse(c.amount)), QString::fromUtf8(c.words)) << c.amount;
    }
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

TEST(Numbers, MoneyToChineseOverflow) {
    for (const char* amount : {"10000000000000", "-10000000000000", "9999999999999.995"}) {
        DialogHook::clear();
        EXPECT_EQ(MoneyToChinese(ParseFloatOrZero(amount)), "") << amount;
        EXPECT_EQ(MoneyToChinese(Money::parse(amount)), "") << amount;
        // One message is expected from each of the two calls. ASSERT leaves the test on a wrong
        // count, so the lines below never index past the end of the list.
        ASSERT_EQ(DialogHook::shown().size(), 2) << amount;
        EXPECT_EQ(DialogHook::shown()[0].text, QStringLiteral("金额溢出."));
        EXPECT_EQ(DialogHook::shown()[1].text, QStringLiteral("金额溢出."));
    }
    DialogHook::clear();
    // NaN has no Money form, so only the double overload is tried, and a single message is
    // expected.
    EXPECT_EQ(MoneyToChinese(NAN), "");
    EXPECT_EQ(DialogHook::shown().size(), 1);
    DialogHook::clear();
}

// Halves go away from zero, so -0.015 yuan is -2 fen. Cutting off the fraction after multiplying
// would turn 19.99 into 1998. NaN counts as 0.
TEST(Numbers, ToFenRoundsToTheNearestFen) {
    struct Case {
        double yuan;
        qint64 fen;
    } cases[] = {
        {19.99, 1999} /* 1998.9999999999998 when multiplied */,
        {0.1 + 0.2, 30},
        {12.345, 1235},
        {-0.015, -2},
        {4.35, 435},
        {0.004, 0},
        {-12.5, -1250},
        {0, 0},
        {NAN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ToFen(c.yuan), c.fen) << c.yuan;
    EXPECT_DOUBLE_EQ(FromFen(1999), 19.99);
    EXPECT_EQ(Money::parse("19.99").toFen(), 1999);
    EXPECT_EQ(Money::parse("-0.015").toFen(), -2);
    EXPECT_EQ(Money::parse("0.0049").toFen(), 0);
}

// Halves are judged on the decimal number as written, not on its binary value: the double nearest
// 1.005 lies slightly below it, yet the result is 1.01. A result of zero carries no minus sign,
// and NaN is written as zero.
TEST(Numbers, FormatFixedHalvesAwayFromZero) {
    EXPECT_EQ(FormatFixed(2.675, 2), "2.68");
    EXPECT_EQ(FormatFixed(1.005, 2), "1.01");
    EXPECT_EQ(FormatFixed(-1.005, 2), "-1.01");
    EXPECT_EQ(FormatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(FormatFixed(0.25, 1), "0.3");
    EXPECT_EQ(FormatFixed(1234.5, 0), "1235");
    EXPECT_EQ(FormatFixed(NAN, 2), "0.00");
}

}  // namespace

}  // namespace test_numbers
