/*
 * Checks KelmuCore's formatting and time helpers against fixed tables. durationText turns signed
 * seconds into days and h:mm:ss, and weekdayText names a weekday index. secondsUntil gives the
 * rounded whole seconds between two day counts, and urlFileName picks the file name out of a URL.
 * Each parameterised suite runs its single assertion once per row, and the PrintTo overloads
 * decide how a failing row is labelled. Expected texts are code page 936 byte strings, so they
 * compare directly with what the helpers return.
 */
#include "kelmu/KelmuCore.h"

#include "CaseNames.h"
#include "kelmu/DateTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

namespace lunor::kelmu {
namespace {

// A failing row shows its name rather than its raw bytes.
template <typename Row>
requires requires(const Row &row)
{
    row.name;
}
// Chosen only for row types that have a name member, such as DiffCase; the other row types have
// their own PrintTo overloads below.
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

// Expected texts are written as code page 936 bytes: "天" is CC EC, "星期" is D0 C7 C6 DA.
#define GBK_DAY "\xCC\xEC"
#define GBK_WEEK "\xD0\xC7\xC6\xDA"

// --- IntToTime ---------------------------------------------------------------------------------

struct DurationCase
{
    std::int32_t seconds;
    const char *text;
};

void PrintTo(const DurationCase &row, std::ostream *out)
{
    *out << row.seconds;
}

class DurationText : public testing::TestWithParam<DurationCase>
{
};

TEST_P(DurationText, ShowsHoursMinutesSecondsAndDays)
{
    // Hours are not padded, while minutes and seconds always take two digits, and the sign goes
    // before the whole text, days included: 90061 = 86400 + 3600 + 60 + 1 gives one day and
    // 1:01:01, and -90061 gives the same with a leading minus.
    EXPECT_EQ(durationText(GetParam().seconds), GetParam().text);
}

// The extremes test the arithmetic at the type's edges: 2147483647 = 24855 × 86400 + 11647, and
// 11647 = 3 × 3600 + 14 × 60 + 7, hence 3:14:07. The minimum's magnitude, 2147483648, is one more
// than int32 can hold, yet must still come out as 3:14:08.
INSTANTIATE_TEST_SUITE_P(Durations, DurationText,
    testing::Values(DurationCase { 0, "0:00:00" }, DurationCase { 59, "0:00:59" },
        DurationCase { 65, "0:01:05" }, DurationCase { 3600, "1:00:00" },
        DurationCase { 86399, "23:59:59" }, DurationCase { 86400, "1" GBK_DAY " 0:00:00" },
        DurationCase { 90061, "1" GBK_DAY " 1:01:01" },
        DurationCase { 10 * 86400 + 36000, "10" GBK_DAY " 10:00:00" },
        DurationCase { -1, "-0:00:01" }, DurationCase { -65, "-0:01:05" },
        DurationCase { -90061, "-1" GBK_DAY " 1:01:01" },
        DurationCase { std::numeric_limits<std::int32_t>::max(), "24855" GBK_DAY " 3:14:07" },
        DurationCase { std::numeric_limits<std::int32_t>::min(), "-24855" GBK_DAY " 3:14:08" }));

// --- GetWeek -----------------------------------------------------------------------------------

TEST(WeekdayText, NamesEveryDayInCodePage936)
{
    // One expected text per index 0 to 6, and indices outside that range must give an empty
    // string. The Saturday check below expects the entry at index 5, so weekdayOf numbers that day
    // 5.
    const char *const expected[] = {
        GBK_WEEK "\xD2\xBB",
        GBK_WEEK "\xB6\xFE",
        GBK_WEEK "\xC8\xFD",
        GBK_WEEK "\xCB\xC4",
        GBK_WEEK "\xCE\xE5",
        GBK_WEEK "\xC1\xF9",
        GBK_WEEK "\xC8\xD5",
    };
    for (int day = 0; day < 7; ++day)
        EXPECT_EQ(weekdayText(day), expected[day]) << day;
    EXPECT_EQ(weekdayText(-1), "");
    EXPECT_EQ(weekdayText(7), "");
    // 2008-12-20 was a Saturday.
    EXPECT_EQ(weekdayText(weekdayOf({ 2008, 12, 20, 0, 0, 0, 0 })), GBK_WEEK "\xC1\xF9");
}

// --- TimeDiff ----------------------------------------------------------------------------------

struct DiffCase
{
    const char *name;
    // now and target pass through toDays before secondsUntil sees them, so every row also
    // exercises that conversion.
    DateTime now;
    DateTime target;
    std::int32_t seconds;
};

class TimeDifference : public testing::TestWithParam<DiffCase>
{
};

TEST_P(TimeDifference, CountsWholeSecondsUntilTheTarget)
{
    const DiffCase &c = GetParam();
    EXPECT_EQ(secondsUntil(c.now.toDays(), c.target.toDays()), c.seconds);
}

// The base moment at 14:30:05, which is 14 × 3600 + 30 × 60 + 5 = 52205 seconds into its day.
constexpr DateTime Now { 2008, 12, 20, 14, 30, 5, 0 };

// Now with a fraction of a second added, so the rounding rows land just either side of a half
// second.
DateTime nowWithMilliseconds(int millisecond)
{
    DateTime moment = Now;
    moment.millisecond = millisecond;
    return moment;
}

// A moment with year, month and day all zero. As a target it is read as a time of day, and
// secondsUntil returns the wait until its next occurrence, always in 0 to 86399.
DateTime at(int hour, int minute, int second)
{
    return { 0, 0, 0, hour, minute, second, 0 };
}

constexpr std::int32_t Highest = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Lowest = std::numeric_limits<std::int32_t>::min();

// Results outside the int32 range are clamped to Highest or Lowest. Rounding goes to the nearest
// second: a now 400 ms past gives 4.6 s to the target and so 5, 600 ms past gives 4.4 and so 4,
// and a target 5.6 s back gives -6.
INSTANTIATE_TEST_SUITE_P(DateTargets, TimeDifference,
    testing::Values(DiffCase { "Equal", Now, Now, 0 },
        DiffCase { "Future", Now, { 2008, 12, 20, 14, 31, 10, 0 }, 65 },
        DiffCase { "Past", Now, { 2008, 12, 20, 14, 29, 0, 0 }, -65 },
        DiffCase { "NextDay", Now, { 2008, 12, 21, 14, 30, 5, 0 }, 86400 },
        DiffCase { "OverNewYear", { 2008, 12, 31, 23, 59, 59, 0 }, { 2009, 1, 1, 0, 0, 1, 0 }, 2 },
        DiffCase {
            "OverLeapDay", { 2000, 2, 28, 12, 0, 0, 0 }, { 2000, 3, 1, 12, 0, 0, 0 }, 172800 },
        // Before 1899-12-30 the numbers' fraction runs against their whole part.
        DiffCase {
            "BeforeEpoch", { 1899, 12, 29, 6, 0, 0, 0 }, { 1899, 12, 28, 18, 0, 0, 0 }, -43200 },
        DiffCase {
            "AcrossEpoch", { 1899, 12, 29, 23, 59, 59, 0 }, { 1899, 12, 31, 0, 0, 1, 0 }, 86402 },
        DiffCase { "RoundsUp", nowWithMilliseconds(400), { 2008, 12, 20, 14, 30, 10, 0 }, 5 },
        DiffCase { "RoundsDown", nowWithMilliseconds(600), { 2008, 12, 20, 14, 30, 10, 0 }, 4 },
        DiffCase { "RoundsPastAwayFromZero", nowWithMilliseconds(600),
            { 2008, 12, 20, 14, 30, 0, 0 }, -6 },
        DiffCase {
            "TooFarAhead", { 1900, 1, 1, 0, 0, 0, 0 }, { 9999, 12, 31, 0, 0, 0, 0 }, Highest },
        DiffCase {
            "TooFarBehind", { 9999, 12, 31, 0, 0, 0, 0 }, { 1900, 1, 1, 0, 0, 0, 0 }, Lowest }),
    test::ByName());

// Worked from Now at 14:30:05: midnight is 86400 - 52205 = 34195 seconds ahead. A target 0.6 s
// back wraps to 86399.4 and rounds to 86399, while 0.4 s back gives 86399.6, which rounds to a
// full day and is reported as 0.
INSTANTIATE_TEST_SUITE_P(TimeOfDayTargets, TimeDifference,
    testing::Values(DiffCase { "LaterToday", Now, at(14, 30, 10), 5 },
        DiffCase { "EqualIsZero", Now, at(14, 30, 5), 0 },
        DiffCase { "EarlierMeansTomorrow", Now, at(14, 30, 0), 86395 },
        DiffCase { "OneSecondAgo", Now, at(14, 30, 4), 86399 },
        DiffCase { "Midnight", Now, at(0, 0, 0), 34195 },
        DiffCase { "LastSecondOfDay", { 2008, 12, 20, 0, 0, 0, 0 }, at(23, 59, 59), 86399 },
        DiffCase { "RoundsWithinTheDay", nowWithMilliseconds(600), at(14, 30, 5), 86399 },
        DiffCase { "AlmostADayRoundsToNow", nowWithMilliseconds(400), at(14, 30, 5), 0 },
        DiffCase { "NowBeforeEpoch", { 1899, 12, 29, 6, 0, 0, 0 }, at(7, 0, 0), 3600 },
        DiffCase { "NowTimeOfDayOnly", at(23, 0, 0), at(1, 0, 0), 7200 }),
    test::ByName());

TEST(TimeDifference, ValuesThatAreNoNumbersGiveZero)
{
    // NaN or an infinity on either side yields 0, not a clamped extreme.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(secondsUntil(nan, Now.toDays()), 0);
    EXPECT_EQ(secondsUntil(Now.toDays(), nan), 0);
    EXPECT_EQ(secondsUntil(Now.toDays(), infinity), 0);
    EXPECT_EQ(secondsUntil(-infinity, 0.5), 0);
}

// --- GetFileName -------------------------------------------------------------------------------

struct UrlCase
{
    const char *url;
    const char *fileName;
};

void PrintTo(const UrlCase &row, std::ostream *out)
{
    *out << '"' << row.url << '"';
}

class UrlFileName : public testing::TestWithParam<UrlCase>
{
};

TEST_P(UrlFileName, TakesTheLastPathComponent)
{
    EXPECT_EQ(urlFileName(GetParam().url), GetParam().fileName) << GetParam().url;
}

// Query and fragment are cut off before the last component is taken, so a slash inside them does
// not count. A URL ending in a slash, . or .. gives an empty name, and a bare host gives the host.
// The last row checks that a double-byte character whose trail byte is 0x5C stays whole.
INSTANTIATE_TEST_SUITE_P(Urls, UrlFileName,
    testing::Values(UrlCase { "http://127.0.0.1/soft/lunortime/Shutdown.dll", "Shutdown.dll" },
        UrlCase { "http://127.0.0.1/soft/lunortime/", "" },
        UrlCase { "http://127.0.0.1/get/b.dll?x=1", "b.dll" },
        UrlCase { "http://127.0.0.1/get/b.dll?path=a/c.dll", "b.dll" },
        UrlCase { "http://127.0.0.1/get/b.dll#part/two", "b.dll" },
        UrlCase { "http://127.0.0.1/get/b.dll?x=1#top", "b.dll" },
        UrlCase { "http://127.0.0.1/get/?file=b.dll", "" }, UrlCase { "b.dll", "b.dll" },
        UrlCase { "", "" }, UrlCase { "http://127.0.0.1", "127.0.0.1" },
        UrlCase { "http://127.0.0.1/a/..", "" }, UrlCase { "http://127.0.0.1/a/.", "" },
        UrlCase { "http://127.0.0.1/a/...dll", "...dll" },
        // GBK "插件.dll", and a character whose second byte is a backslash.
        UrlCase { "http://127.0.0.1/a/\xB2\xE5\xBC\xFE.dll", "\xB2\xE5\xBC\xFE.dll" },
        UrlCase { "http://127.0.0.1/a/\x81\x5C.dll", "\x81\x5C.dll" }));

} // namespace
} // namespace lunor::kelmu
