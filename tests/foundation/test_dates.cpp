/*
 * Checks the date helpers with fixed inputs: parsing and formatting of YYYYMMDD texts, month
 * bounds, completion of typed times, and ages. Age functions ending in "At" take the reference day
 * as an argument, so their results don't depend on the day of the run. Those without it ask the
 * server, which is why only the last test uses the database fixture.
 */
#include "foundation/appclock.h"
#include "foundation/text/dates.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <stdexcept>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_dates {

namespace {

TEST(Dates, ParseDateYYYYMMDD) {
    EXPECT_EQ(ParseDateYYYYMMDD("20240229"), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));  // leap day
    EXPECT_EQ(ParseDateYYYYMMDD("20001231").date(), QDate(2000, 12, 31));
    EXPECT_EQ(ParseDateYYYYMMDD("20240305trailing").date(), QDate(2024, 3, 5));  // characters 1 to 8 count

    // A blank text gives the current time of AppClock, which moves on between the calls, so the
    // result is held between bounds a second wider on each side.
    const QDateTime before = AppClock::now().addSecs(-1);
    const QDateTime blank = ParseDateYYYYMMDD("   ");
    EXPECT_GE(blank, before);
    EXPECT_LE(blank, AppClock::now().addSecs(1));

    // 1900 is divisible by 100 but not by 400, so it has no 29 February. The leading blank in the
    // last text isn't trimmed and shifts the eight characters that are read.
    for (const char* bad : {"20230229" /* not a leap year */, "19000229", "20241301", "20240431", "2024AB01",
                            "abc", "00000101", " 20240305"})
        EXPECT_THROW(ParseDateYYYYMMDD(bad), std::invalid_argument) << bad;
}

TEST(Dates, TextForms) {
    // The text is cut by position: "202403" has no characters 7 and 8, so nothing stands before
    // the day sign. A blank text gives a fixed date instead.
    EXPECT_EQ(FormatChineseDate("20240305"), QStringLiteral("2024年03月05日"));
    EXPECT_EQ(FormatChineseDate("  "), QStringLiteral("2000年01月01日"));
    EXPECT_EQ(FormatChineseDate("202403"), QStringLiteral("2024年03月日"));

    EXPECT_EQ(FormatYYYYMMDDText(" 20240305 "), "2024.03.05");
    // Seven characters are no full date, so the text comes back unchanged, whereas
    // FormatDateTimeText below returns an empty text for it even with a good time. An incomplete
    // time only drops the time part.
    EXPECT_EQ(FormatYYYYMMDDText("2024035"), "2024035");
    EXPECT_EQ(FormatYYYYMMDDText(""), "");

    EXPECT_EQ(FormatDateTimeText("20240305", "0830"), "2024.03.05 08:30");
    EXPECT_EQ(FormatDateTimeText("20240305", "083"), "2024.03.05");
    EXPECT_EQ(FormatDateTimeText("20240305", ""), "2024.03.05");
    EXPECT_EQ(FormatDateTimeText("2024035", "0830"), "");

    EXPECT_EQ(FormatTimeHMS(QDateTime(QDate(2024, 3, 5), QTime(8, 5, 3))), "8:5:3");
    EXPECT_EQ(FormatTimeHMS(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 0))), "23:59:0");
}

TEST(Dates, MonthBounds) {
    EXPECT_EQ(GetFirstDayOfMonth(QDate(2024, 2, 17)), QDate(2024, 2, 1));
    EXPECT_EQ(GetLastDayOfMonth(QDate(2024, 2, 17)), QDate(2024, 2, 29));
    EXPECT_EQ(GetLastDayOfMonth(QDate(2023, 2, 1)), QDate(2023, 2, 28));
    // 2100 is no leap year, being a century not divisible by 400.
    EXPECT_EQ(GetLastDayOfMonth(QDate(2100, 2, 1)), QDate(2100, 2, 28));
    EXPECT_EQ(GetLastDayOfMonth(QDate(2024, 12, 31)), QDate(2024, 12, 31));
    EXPECT_EQ(GetLastDayOfMonth(QDate(2024, 4, 30)), QDate(2024, 4, 30));
}

// One to six characters are filled with zeros on the right and split into pairs, so "9" becomes
// 900000 and then "90:00:00", with no range check. Seven characters just get a zero appended,
// which completes "09:30:1" but turns "0930155" into "09301550". Empty or longer input gives
// "01:00:00".
TEST(Dates, CompleteTimeText) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"9", "90:00:00"},        {"09", "09:00:00"},      {"093", "09:30:00"},       {"0930", "09:30:00"},
        {"09301", "09:30:10"},    {"093015", "09:30:15"},  {"09:30:1", "09:30:10"},   {"", "01:00:00"},
        {"09:30:15", "01:00:00"}, {"0930155", "09301550"}, {"123456789", "01:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(CompleteTimeText(c.in), c.out) << c.in;
}

// Across years the short form is the plain difference, 2024 - 1980 = 44. The long form also counts
// months and borrows a year when they are negative: from April to March is -1, giving 43 years 11
// months. Within one year, 20 January to 5 March is 11 + 29 + 5 = 45 days in the short form, but 3
// - 1 = 2 months in the long one.
TEST(Dates, Ages) {
    struct Case {
        const char* birth;
        const char* today;
        const char* shortAge;
        const char* longAge;
    } cases[] = {
        {"19800415", "20240305", "44岁", "43岁11月"},
        {"19800305", "20240305", "44岁", "44岁"},
        {"19800331", "20240305", "44岁", "44岁"},  // days do not count
        {"19800215", "20240305", "44岁", "44岁01月"},
        {"20230405", "20240305", "1岁", "0岁11月"},  // 11 months before, in the previous year
        {"20231231", "20240101", "1岁", "0岁01月"},  // years are the plain difference of the years
        {"20240101", "20241215", "11月", "11月"},
        {"20240120", "20240830", "7月", "07月"},
        {"20240120", "20240305", "45天", "02月"},  // days since birth, not 5 - 20
        {"20240229", "20240301", "1天", "01月"},
        {"20240301", "20240315", "14天", "14天"},
        {" 20240301 ", "20240301", "0天", "0天"},
        {"2024030", "20240301", "", ""},
        {"", "20240301", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatAgeShortAt(c.birth, c.today), QString::fromUtf8(c.shortAge))
            << c.birth << " " << c.today;
        EXPECT_EQ(FormatAgeLongAt(c.birth, c.today), QString::fromUtf8(c.longAge))
            << c.birth << " " << c.today;
    }
    // Both bad texts are eight characters long, so they pass as complete dates and fail on their
    // content. A birth text of another length gives an empty age instead.
    EXPECT_THROW(FormatAgeShortAt("1980A315", "20240305"), std::invalid_argument);
    EXPECT_THROW(FormatAgeLongAt("19800315", "2024-3-5"), std::invalid_argument);
}

// Part 1 is the number of years and part 2 the number of months in the long age text. A part that
// the text lacks gives an empty result, as does an invalid birth date.
TEST(Dates, AgeParts) {
    const QString today = "20240305";
    auto birth = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(10, 30)); };
    EXPECT_EQ(GetAgePartAt(1, birth(1980, 4, 15), today), "43");
    EXPECT_EQ(GetAgePartAt(2, birth(1980, 4, 15), today), "11");
    EXPECT_EQ(GetAgePartAt(1, birth(1980, 3, 5), today), "44");
    EXPECT_EQ(GetAgePartAt(2, birth(1980, 3, 5), today), "");
    EXPECT_EQ(GetAgePartAt(1, birth(2023, 11, 1), today), "0");  // "0岁04月"
    EXPECT_EQ(GetAgePartAt(2, birth(2023, 11, 1), today), "04");
    EXPECT_EQ(GetAgePartAt(1, birth(2024, 1, 1), today), "");  // "02月"
    EXPECT_EQ(GetAgePartAt(2, birth(2024, 1, 1), today), "02");
    EXPECT_EQ(GetAgePartAt(2, birth(2024, 3, 1), today), "");  // "4天"
    EXPECT_EQ(GetAgePartAt(1, QDateTime(), today), "");
}

// The reference date is the server's.
class ServerAges : public DbTest {};

TEST_F(ServerAges, CountAgainstTheServerDate) {
    const QDate server = QDate::fromString(GetServerDateText("YYYYMMDD"), "yyyyMMdd");
    ASSERT_TRUE(server.isValid());
    // A birth in the server's current month is counted in days, so the expected number is the day
    // of the month less one, and "0天" on the first.
    const QString birth = GetFirstDayOfMonth(server).toString("yyyyMMdd");
    const QString days = QString::number(server.day() - 1) + QStringLiteral("天");
    EXPECT_EQ(FormatAgeShort(birth), days);
    EXPECT_EQ(FormatAgeLong(birth), days);
    EXPECT_EQ(FormatAgeShort(server.addYears(-30).toString("yyyyMMdd")), QStringLiteral("30岁"));
    // Qt sets an invalid time to midnight when the date is valid, so this is still a valid birth
    // date.
    EXPECT_EQ(GetAgePart(1, QDateTime(server.addYears(-30), QTime())), "30");
    EXPECT_EQ(FormatAgeShort("  "), "");
}

}  // namespace

}  // namespace test_dates
