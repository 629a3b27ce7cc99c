/*
 * Checks DateTime against fixed tables: conversion to and from a count of days whose zero is
 * 1899-12-30 midnight with the time of day as the fraction, rounding of fromDays to whole
 * milliseconds and its refusal of values outside years 1 to 9999, the fixed-width texts read by
 * parseMoment and written by formatDateTime and formatTimeOfDay, weekdayOf, and now. Each table is
 * a value-parameterized suite; rows with a name field are named through test::ByName, and the
 * PrintTo overloads make a failing row print its name or its text.
 */
#include "kelmu/DateTime.h"

#include "CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace lunor {
namespace {

// A failing row shows its name rather than its raw bytes.
template <typename Row>
requires requires(const Row &row)
{
    row.name;
}
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

// A moment whose date fields are all zero, which is how a bare time of day is held and what a day
// count with whole part 0 reads back as.
DateTime timeOfDay(int hour, int minute, int second, int millisecond = 0)
{
    return { 0, 0, 0, hour, minute, second, millisecond };
}

// --- Days since 1899-12-30 -----------------------------------------------------------------

struct DaysCase
{
    const char *name;
    DateTime moment;
    double days;
};

class DaysRoundTrip : public testing::TestWithParam<DaysCase>
{
};

TEST_P(DaysRoundTrip, EncodesAndDecodes)
{
    const DaysCase &c = GetParam();
    EXPECT_NEAR(c.moment.toDays(), c.days, 1e-9);
    EXPECT_EQ(DateTime::fromDays(c.days), c.moment);
    // Decoding the encoded value must give back exactly the same moment, not just one near the
    // table's value.
    EXPECT_EQ(DateTime::fromDays(c.moment.toDays()), c.moment);
}

// Noon is half a day; 2008-12-20 14:30:05 is day 39802 plus 14*3600 + 30*60 + 5 = 52205 seconds;
// and on 1899-12-29 at 06:00 the 0.25 of a day is added away from zero, giving -1.25 rather than
// -0.75.
INSTANTIATE_TEST_SUITE_P(Moments, DaysRoundTrip,
    testing::Values(DaysCase { "Midnight", timeOfDay(0, 0, 0), 0.0 },
        DaysCase { "Noon", timeOfDay(12, 0, 0), 0.5 },
        DaysCase { "LastMillisecond", timeOfDay(23, 59, 59, 999), 86399.999 / 86400 },
        DaysCase { "DayAfterEpoch", { 1899, 12, 31, 0, 0, 0, 0 }, 1.0 },
        DaysCase { "DayBeforeEpoch", { 1899, 12, 29, 0, 0, 0, 0 }, -1.0 },
        // Before 1899-12-30 the fraction is still the time of day, counted away from zero.
        DaysCase { "MorningBeforeEpoch", { 1899, 12, 29, 6, 0, 0, 0 }, -1.25 },
        DaysCase { "EveningTwoDaysBefore", { 1899, 12, 28, 18, 0, 0, 0 }, -2.75 },
        DaysCase { "CenturyBefore", { 1800, 1, 1, 0, 0, 0, 0 }, -36522.0 },
        DaysCase { "LeapDay", { 2000, 2, 29, 18, 0, 0, 0 }, 36585.75 },
        DaysCase { "WithSeconds", { 2008, 12, 20, 14, 30, 5, 0 }, 39802 + 52205.0 / 86400 },
        DaysCase { "WithMilliseconds", { 2008, 12, 20, 14, 30, 5, 250 }, 39802 + 52205.25 / 86400 },
        DaysCase { "FirstDay", { 1, 1, 1, 0, 0, 0, 0 }, -693593.0 },
        DaysCase { "LastSecond", { 9999, 12, 31, 23, 59, 59, 0 }, 2958465 + 86399.0 / 86400 }),
    test::ByName());

TEST(DateTimeDays, EpochDayReadsBackAsTimeOfDay)
{
    // A whole part of 0 is how a time of day is stored, so 1899-12-30 cannot be told apart.
    const DateTime epochNoon { 1899, 12, 30, 12, 0, 0, 0 };
    EXPECT_DOUBLE_EQ(epochNoon.toDays(), 0.5);
    EXPECT_EQ(DateTime::fromDays(0.5), timeOfDay(12, 0, 0));
}

struct RoundingCase
{
    const char *name;
    double days;
    DateTime expected;
};

class DaysRounding : public testing::TestWithParam<RoundingCase>
{
};

TEST_P(DaysRounding, RoundsToWholeMillisecondsWithCarry)
{
    EXPECT_EQ(DateTime::fromDays(GetParam().days), GetParam().expected);
}

// One millisecond as a fraction of a day, 1 / (86,400 * 1,000).
constexpr double Millisecond = 1.0 / 86'400'000;

// 0.4 of a millisecond past noon rounds down and 0.6 rounds up to 12:00:00.001; 86399.9996 seconds
// rounds to 86400 and carries into the next day, which after 2000-02-29 is 2000-03-01; -0.25 has
// whole part 0 and reads as the time of day 06:00; NaN, infinity, 2958466.5 (past the last day,
// 2958465) and -693594.5 (before the first, -693593) all give a default-constructed DateTime.
INSTANTIATE_TEST_SUITE_P(Values, DaysRounding,
    testing::Values(
        RoundingCase { "JustBelowNextDay", 1.0 - 0.1 * Millisecond, { 1899, 12, 31, 0, 0, 0, 0 } },
        RoundingCase { "JustAboveDay", 1.0 + 0.1 * Millisecond, { 1899, 12, 31, 0, 0, 0, 0 } },
        RoundingCase {
            "NegativeCarriesAwayFromZero", -2.0 + 0.1 * Millisecond, { 1899, 12, 28, 0, 0, 0, 0 } },
        RoundingCase { "HalfMillisecondDown", 0.5 + 0.4 * Millisecond, timeOfDay(12, 0, 0, 0) },
        RoundingCase { "HalfMillisecondUp", 0.5 + 0.6 * Millisecond, timeOfDay(12, 0, 0, 1) },
        RoundingCase {
            "LeapDayLateEvening", 36585 + (86399.9996 / 86400), { 2000, 3, 1, 0, 0, 0, 0 } },
        RoundingCase { "NegativeFractionOfDayZero", -0.25, timeOfDay(6, 0, 0) },
        RoundingCase { "NotANumber", std::numeric_limits<double>::quiet_NaN(), {} },
        RoundingCase { "Infinite", std::numeric_limits<double>::infinity(), {} },
        RoundingCase { "AfterYear9999", 2958466.5, {} },
        RoundingCase { "BeforeYear1", -693594.5, {} }, RoundingCase { "Huge", 1e300, {} }),
    test::ByName());

// --- Moment texts ----------------------------------------------------------------------------

struct ParseCase
{
    const char *text;
    std::optional<DateTime> expected;
};

void PrintTo(const ParseCase &row, std::ostream *out)
{
    *out << '"' << row.text << '"';
}

class MomentParsing : public testing::TestWithParam<ParseCase>
{
};

TEST_P(MomentParsing, ReadsOnlyWellFormedMoments)
{
    const ParseCase &c = GetParam();
    const auto parsed = parseMoment(c.text);
    // A row with no expected value must fail to parse, and a row with one must parse to exactly
    // that moment.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
    if (!parsed)
        return;
    EXPECT_EQ(*parsed, *c.expected);
    // What was read writes back to the same text.
    EXPECT_EQ(parsed->hasDate() ? formatDateTime(*parsed) : formatTimeOfDay(*parsed), c.text);
}

// Covers both rules that allow 29 February (2000 by 400, 2024 by 4), both ends of the year range,
// and 1899-12-30 written with its date, which parses and formats back as a dated moment although
// fromDays cannot produce one.
INSTANTIATE_TEST_SUITE_P(Valid, MomentParsing,
    testing::Values(ParseCase { "2008-12-20 14:30:05", DateTime { 2008, 12, 20, 14, 30, 5, 0 } },
        ParseCase { "2000-02-29 00:00:00", DateTime { 2000, 2, 29, 0, 0, 0, 0 } },
        ParseCase { "2024-02-29 12:00:00", DateTime { 2024, 2, 29, 12, 0, 0, 0 } },
        ParseCase { "0001-01-01 00:00:00", DateTime { 1, 1, 1, 0, 0, 0, 0 } },
        ParseCase { "9999-12-31 23:59:59", DateTime { 9999, 12, 31, 23, 59, 59, 0 } },
        ParseCase { "1899-12-30 08:00:00", DateTime { 1899, 12, 30, 8, 0, 0, 0 } },
        ParseCase { "2008-04-30 01:02:03", DateTime { 2008, 4, 30, 1, 2, 3, 0 } },
        ParseCase { "00:00:00", timeOfDay(0, 0, 0) },
        ParseCase { "23:59:59", timeOfDay(23, 59, 59) },
        ParseCase { "07:08:09", timeOfDay(7, 8, 9) }));

// 1900 and 2100 are centuries not divisible by 400 and 2001 is not divisible by 4, so none has 29
// February; the other rows refuse year 0, hour 24 and minute or second 60, and require the exact
// pattern: '-', ' ' and ':' as separators, every field zero-padded to full width, no sign, no
// surrounding spaces and no date without a time.
INSTANTIATE_TEST_SUITE_P(Invalid, MomentParsing,
    testing::Values(ParseCase { "1900-02-29 00:00:00", {} },
        ParseCase { "2001-02-29 00:00:00", {} }, ParseCase { "2100-02-29 00:00:00", {} },
        ParseCase { "2008-02-30 00:00:00", {} }, ParseCase { "2008-04-31 00:00:00", {} },
        ParseCase { "2008-13-01 00:00:00", {} }, ParseCase { "2008-00-10 00:00:00", {} },
        ParseCase { "2008-12-00 00:00:00", {} }, ParseCase { "2008-12-32 00:00:00", {} },
        ParseCase { "0000-01-01 00:00:00", {} }, ParseCase { "2008-12-20 24:00:00", {} },
        ParseCase { "2008-12-20 12:60:00", {} }, ParseCase { "2008-12-20 12:00:60", {} },
        ParseCase { "24:00:00", {} }, ParseCase { "12:60:00", {} }, ParseCase { "12:00:60", {} },
        ParseCase { "2008-12-20T14:30:05", {} }, ParseCase { "2008/12/20 14:30:05", {} },
        ParseCase { "2008-12-20 14:30:5", {} }, ParseCase { "2008-12-20  4:30:05", {} },
        ParseCase { "2008-12-20 14:30:05 ", {} }, ParseCase { " 14:30:05", {} },
        ParseCase { "14:30:05 ", {} }, ParseCase { "14-30-05", {} }, ParseCase { "+4:30:05", {} },
        ParseCase { "1:2:3", {} }, ParseCase { "2008-12-20", {} }, ParseCase { "", {} },
        ParseCase { "-008-12-20 14:30:05", {} }, ParseCase { "14:3a:05", {} }));

TEST(MomentText, PadsEveryField)
{
    // The year is padded to four digits and the other fields to two, and the 678 milliseconds
    // appear in neither text.
    const DateTime moment { 987, 1, 2, 3, 4, 5, 678 };
    EXPECT_EQ(formatDateTime(moment), "0987-01-02 03:04:05");
    EXPECT_EQ(formatTimeOfDay(moment), "03:04:05");
}

// --- Weekday ---------------------------------------------------------------------------------

struct WeekdayCase
{
    DateTime date;
    int weekday;
};

void PrintTo(const WeekdayCase &row, std::ostream *out)
{
    *out << formatDateTime(row.date);
}

class Weekday : public testing::TestWithParam<WeekdayCase>
{
};

TEST_P(Weekday, CountsFromMonday)
{
    EXPECT_EQ(weekdayOf(GetParam().date), GetParam().weekday);
}

// Weekday 0 is Monday: 2008-12-20 was a Saturday (5), 1970-01-01 a Thursday (3) and 2024-03-03 a
// Sunday (6).
INSTANTIATE_TEST_SUITE_P(Dates, Weekday,
    testing::Values(WeekdayCase { { 2008, 12, 20, 14, 30, 5, 0 }, 5 },
        WeekdayCase { { 1899, 12, 30, 0, 0, 0, 0 }, 5 },
        WeekdayCase { { 1899, 12, 25, 0, 0, 0, 0 }, 0 },
        WeekdayCase { { 1970, 1, 1, 0, 0, 0, 0 }, 3 },
        WeekdayCase { { 2000, 2, 29, 0, 0, 0, 0 }, 1 },
        WeekdayCase { { 2024, 3, 3, 0, 0, 0, 0 }, 6 }, WeekdayCase { { 1, 1, 1, 0, 0, 0, 0 }, 0 },
        WeekdayCase { { 9999, 12, 31, 0, 0, 0, 0 }, 4 }));

TEST(DateTimeNow, GivesAValidLocalMomentWithMilliseconds)
{
    // The clock cannot be fixed, so only what holds for any current moment is checked: a text that
    // parses back, milliseconds in 0 to 999, and a year no earlier than 2000.
    const DateTime now = DateTime::now();
    EXPECT_TRUE(parseMoment(formatDateTime(now)).has_value()) << formatDateTime(now);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LE(now.millisecond, 999);
    EXPECT_GE(now.year, 2000);
}

} // namespace
} // namespace lunor
