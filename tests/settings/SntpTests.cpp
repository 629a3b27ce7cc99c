/*
 * Tests the network-free SNTP pieces and the daily synchronisation built on them: NTP timestamp
 * conversion around a pivot, the request packet, reply checking, the clock offset, the server
 * list, the two settings keys and the once-a-day attempt. Replies are byte vectors built by reply,
 * so each fault can be produced on its own. DailyTimeSyncTest gives dailyTimeSync lambdas for
 * today's date, the query and whether the program is still open, and records each host queried.
 * Settings live in an IniStore over a temporary CFG.dll, so what one call writes is what the next
 * call reads.
 */
#include "settings/Sntp.h"
#include "settings/TimeSync.h"

#include "TempFolder.h"
#include "platform/TextCodec.h"
#include "settings/IniStore.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace lunor {
namespace {

using namespace std::chrono;
using sntp::ReplyFault;
using sntp::TimePoint;

// Whole Unix seconds plus microseconds: at(1, 5) is 1 000 005 µs after the epoch.
TimePoint at(long long unixSeconds, long long micros = 0)
{
    return TimePoint(microseconds(unixSeconds * 1000000 + micros));
}

TEST(SntpTimestamp, ConvertsBothWaysAcrossTheEras)
{
    // 1970 in NTP seconds; a moment of 2026; one after the 2036 rollover.
    EXPECT_EQ(sntp::toNtp(at(0)) >> 32, 2208988800ULL);
    // 2 085 978 496 is 2^32 − 2 208 988 800, the Unix second at which the 32-bit NTP seconds wrap,
    // so adding 10 lands in the next era.
    for (const TimePoint moment :
        { at(1'797'000'000, 250'000), at(2'085'978'496 + 10, 999'999), at(1'000'000'000) }) {
        // The round trip may lose up to 1 µs through rounding, but no more.
        const TimePoint back = sntp::fromNtp(sntp::toNtp(moment));
        EXPECT_LE(std::abs((back - moment).count()), 1) << moment.time_since_epoch().count();
    }
    // Half a second is half the fraction.
    EXPECT_EQ(sntp::toNtp(at(1'797'000'000, 500'000)) & 0xffffffffU, 0x80000000U);
}

// 100 and 30 years of 365.25 days.
constexpr long long Century = 3'155'760'000;
// Both constants use 365.25-day years: 100 × 31 557 600 and 30 × 31 557 600 seconds.
constexpr long long ThirtyYears = 946'728'000;
// One era of NTP seconds, about 136 years.
constexpr long long Era = 4'294'967'296;

TEST(SntpTimestamp, StandsForTheMomentNearestThePivot)
{
    const long long y2026 = 1'797'000'000;
    const struct
    {
        const char *what;
        long long pivot;
        long long moment;
        long long read;
    } cases[] = {
        { "the same era", y2026, y2026 + 5, y2026 + 5 },
        { "30 years back", y2026, y2026 - ThirtyYears, y2026 - ThirtyYears },
        { "past the 2036 rollover", y2026, 2'085'978'496 + 10, 2'085'978'496 + 10 },
        { "100 years ahead is 36 years back", y2026, y2026 + Century, y2026 + Century - Era },
        { "100 years ahead, pivot in 2100", y2026 + 2'300'000'000, y2026 + Century,
            y2026 + Century },
        { "1970 with the pivot in 1980", 315'532'800, 0, 0 },
    };
    for (const auto &c : cases) {
        // A stamp is read as the moment in the era nearest the pivot. For example, y2026 + Century
        // lies 100 years after the pivot, more than half of the ~136-year era, so it reads one era
        // earlier as y2026 + Century − Era. With the pivot moved 2.3e9 s (about 73 years) later,
        // the same moment is only about 27 years away and reads unchanged.
        const TimePoint read = sntp::fromNtp(sntp::toNtp(at(c.moment, 250'000)), at(c.pivot));
        // The 250 ms part checks that the fraction survives as well as the seconds.
        EXPECT_LE(std::abs((read - at(c.read, 250'000)).count()), 1) << c.what;
    }
}

TEST(SntpTimestamp, TheBuildTimeIsADayBeforeNow)
{
    const TimePoint build = sntp::buildTime();
    const auto now = time_point_cast<microseconds>(system_clock::now());
    EXPECT_LE(build, now);
    EXPECT_GT(build, at(1'767'225'600)); // 2026-01-01
    // A whole number of days since the epoch, so the build time is a midnight in UTC.
    EXPECT_EQ(build.time_since_epoch().count() % (86'400LL * 1'000'000), 0);
}

TEST(SntpRequest, IsVersion3ClientModeWithOurTransmitTime)
{
    const std::uint64_t transmit = 0xE1234567'89ABCDEFULL;
    const auto packet = sntp::makeRequest(transmit);
    EXPECT_EQ(packet.size(), 48u);
    EXPECT_EQ(packet[0], 0x1B); // leap 0, version 3, mode 3
    // Every byte before the transmit stamp must be zero, including stratum, poll and the origin
    // and receive stamps.
    for (std::size_t i = 1; i < 40; ++i)
        EXPECT_EQ(packet[i], 0) << i;
    // The transmit stamp is written big-endian into bytes 40 to 47.
    const std::array<std::uint8_t, 8> stamp { 0xE1, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF };
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(packet[40 + i], stamp[i]);
}

// Lays out 48 bytes: first byte (leap, version, mode), stratum, origin at 24, and transmit copied
// into both the receive slot at 32 and the transmit slot at 40, all big-endian. Resizing
// afterwards truncates or pads with zeros, so a size of 47 cuts the last transmit byte and 68 adds
// 20 zero bytes.
std::vector<std::uint8_t> reply(std::uint8_t first, std::uint8_t stratum, std::uint64_t origin,
    std::uint64_t transmit, std::size_t size = 48)
{
    std::vector<std::uint8_t> bytes(48, 0);
    bytes[0] = first;
    bytes[1] = stratum;
    for (int i = 0; i < 8; ++i) {
        bytes[24 + 7 - i] = static_cast<std::uint8_t>(origin >> (8 * i));
        bytes[32 + 7 - i] = static_cast<std::uint8_t>(transmit >> (8 * i));
        bytes[40 + 7 - i] = static_cast<std::uint8_t>(transmit >> (8 * i));
    }
    bytes.resize(size);
    return bytes;
}

TEST(SntpReply, OnlyAValidServerAnswerPasses)
{
    // Built 1 000 000 s before our request, so ours and theirs pass the build check unless a case
    // moves them.
    const TimePoint built = at(1'796'000'000);
    const std::uint64_t ours = sntp::toNtp(at(1'797'000'000));
    const std::uint64_t theirs = sntp::toNtp(at(1'797'000'005));
    const std::uint64_t century = sntp::toNtp(at(1'797'000'000 + Century));
    const std::uint64_t thirtyBack = sntp::toNtp(at(1'797'000'000 - ThirtyYears));
    // Replaces only the receive stamp, to show that it is checked against the build as well as the
    // transmit stamp.
    const auto received = [&](std::uint64_t receive) {
        std::vector<std::uint8_t> bytes = reply(0x1C, 2, ours, theirs);
        for (int i = 0; i < 8; ++i)
            bytes[32 + 7 - i] = static_cast<std::uint8_t>(receive >> (8 * i));
        return bytes;
    };
    // The first bytes decode as leap, version and mode: 0x1C is 00 011 100 (version 3, server),
    // 0x5C sets leap 1, 0xDC sets leap 3, 0x24 and 0x14 carry versions 4 and 2, and 0x1B and 0x1D
    // carry modes 3 and 5.
    const struct
    {
        const char *what;
        std::vector<std::uint8_t> bytes;
        ReplyFault fault;
    } cases[] = {
        { "good", reply(0x1C, 2, ours, theirs), ReplyFault::None },
        { "good with a leap second ahead", reply(0x5C, 1, ours, theirs), ReplyFault::None },
        { "longer, with an authenticator", reply(0x1C, 2, ours, theirs, 68), ReplyFault::None },
        { "47 bytes", reply(0x1C, 2, ours, theirs, 47), ReplyFault::TooShort },
        { "empty", {}, ReplyFault::TooShort },
        { "client mode", reply(0x1B, 2, ours, theirs), ReplyFault::NotServer },
        { "broadcast mode", reply(0x1D, 2, ours, theirs), ReplyFault::NotServer },
        { "version 4", reply(0x24, 2, ours, theirs), ReplyFault::WrongVersion },
        { "version 2", reply(0x14, 2, ours, theirs), ReplyFault::WrongVersion },
        { "unsynchronised", reply(0xDC, 2, ours, theirs), ReplyFault::Unsynchronised },
        { "kiss-of-death", reply(0x1C, 0, ours, theirs), ReplyFault::KissOfDeath },
        { "stratum 16", reply(0x1C, 16, ours, theirs), ReplyFault::BadStratum },
        { "no transmit time", reply(0x1C, 2, ours, 0), ReplyFault::ZeroTransmit },
        { "another request's answer", reply(0x1C, 2, ours + 1, theirs), ReplyFault::WrongOrigin },
        { "100 years ahead", reply(0x1C, 2, ours, century), ReplyFault::BeforeBuild },
        { "30 years back", reply(0x1C, 2, ours, thirtyBack), ReplyFault::BeforeBuild },
        { "received 30 years back", received(thirtyBack), ReplyFault::BeforeBuild },
        { "a second before the build", reply(0x1C, 2, ours, sntp::toNtp(built - seconds(1))),
            ReplyFault::BeforeBuild },
        { "at the build", reply(0x1C, 2, ours, sntp::toNtp(built)), ReplyFault::None },
    };
    // A time equal to the build passes and one second earlier fails, so the bound is inclusive.
    for (const auto &c : cases)
        EXPECT_EQ(sntp::readReply(c.bytes, ours, built).fault, c.fault) << c.what;

    // Without a moment given, nothing before the program's build passes, and now does.
    const auto now = time_point_cast<microseconds>(system_clock::now());
    // With two arguments, readReply uses buildTime as the bound, as the two checks below show.
    const std::uint64_t request = sntp::toNtp(now);
    EXPECT_EQ(sntp::readReply(reply(0x1C, 2, request, sntp::toNtp(now)), request).fault,
        ReplyFault::None);
    EXPECT_EQ(sntp::readReply(
                  reply(0x1C, 2, request, sntp::toNtp(sntp::buildTime() - seconds(1))), request)
                  .fault,
        ReplyFault::BeforeBuild);
}

TEST(SntpReply, OffsetAllowsForTheRoundTrip)
{
    // Sent at 0 s, received by a server 100 s ahead after 0.1 s, answered 0.05 s later,
    // back after another 0.1 s: the clock is 100 s behind.
    sntp::Reply answer;
    answer.receive = sntp::toNtp(at(1'797'000'100, 100'000));
    answer.transmit = sntp::toNtp(at(1'797'000'100, 150'000));
    // T1 = 0, T2 = 100.1, T3 = 100.15 and T4 = 0.25 s after the base, and ((T2 − T1) + (T3 − T4))
    // / 2 = (100.1 + 99.9) / 2 = 100 s; the 2 µs allows for conversion rounding.
    const microseconds offset
        = sntp::clockOffset(at(1'797'000'000), answer, at(1'797'000'000, 250'000));
    EXPECT_NEAR(static_cast<double>(offset.count()), 100'000'000.0, 2.0);

    // A clock that came up in 1970 (no battery) goes to the server's time of this era.
    answer.receive = sntp::toNtp(at(1'797'000'000));
    answer.transmit = answer.receive;
    EXPECT_NEAR(duration<double>(sntp::clockOffset(at(10), answer, at(10))).count(),
        1'797'000'000.0 - 10.0, 1.0);
}

TEST(TimeServers, TheDefaultFirstThenSevenOthers)
{
    // Eight entries, the default first and not repeated later in the list.
    const std::vector<std::string> servers = timeServerList();
    ASSERT_EQ(servers.size(), 8u);
    EXPECT_EQ(servers[0], defaultTimeServer());
    for (std::size_t i = 1; i < servers.size(); ++i)
        EXPECT_NE(servers[i], defaultTimeServer());
}

TEST(TimeSettingsStore, ThePageEditsTheTwoKeys)
{
    test::TempFolder folder;
    IniStore config(folder.file("CFG.dll"));
    // A store with no keys yields time sync switched off and the default server.
    const TimeSettings defaults = loadTimeSettings(config);
    EXPECT_FALSE(defaults.enabled);
    EXPECT_EQ(defaults.server, defaultTimeServer());
    // The two fields are enabled and server, stored as "1" under CB_time and as plain text under
    // CB_timeser.
    saveTimeSettings(config, { true, "ntp.example" });
    EXPECT_EQ(config.readString("config", "CB_time", ""), "1");
    EXPECT_EQ(config.readString("config", "CB_timeser", ""), "ntp.example");
    const TimeSettings stored = loadTimeSettings(config);
    EXPECT_TRUE(stored.enabled);
    EXPECT_EQ(stored.server, "ntp.example");
}

class DailyTimeSyncTest : public ::testing::Test
{
protected:
    std::optional<std::string> attempt()
    {
        // The query lambda throws to stand for a failed synchronisation; the function returns a
        // message only when there is something to show.
        return dailyTimeSync(
            config, [this] { return today; },
            [this](const std::string &host) {
                hosts.push_back(host);
                if (failure)
                    throw std::runtime_error("no such host");
            },
            [this] { return open; });
    }

    test::TempFolder folder;
    IniStore config { folder.file("CFG.dll") };
    DateTime today { 2026, 12, 12, 9, 30, 0, 0 };
    std::vector<std::string> hosts;
    bool failure = false;
    // false stands for a program that was closed while the query was running.
    bool open = true;
};

TEST_F(DailyTimeSyncTest, SwitchedOffOrDoneTodayMeansNoAttempt)
{
    EXPECT_EQ(attempt(), std::nullopt);
    config.writeBool("config", "CB_time", true);
    // The stored day is midnight while today is 9:30, and there is still no attempt, so only the
    // day is compared.
    config.writeDate("config", "autotime", DateTime { 2026, 12, 12, 0, 0, 0, 0 });
    EXPECT_EQ(attempt(), std::nullopt);
    EXPECT_TRUE(hosts.empty());
}

TEST_F(DailyTimeSyncTest, AttemptStoresTheDayAfterwards)
{
    config.writeBool("config", "CB_time", true);
    // Missing, unreadable and yesterday's day all bring an attempt, to the default server.
    for (const char *stored : { "", "garbage", "yesterday" }) {
        // A missing key, unreadable text and yesterday's date each count as not yet done today.
        if (std::string(stored) == "yesterday")
            config.writeDate("config", "autotime", DateTime { 2026, 12, 11, 0, 0, 0, 0 });
        else if (*stored)
            config.writeString("config", "autotime", stored);
        else
            config.deleteKey("config", "autotime");
        hosts.clear();
        // A success returns no message and stores today's day under autotime.
        EXPECT_EQ(attempt(), std::nullopt) << stored;
        ASSERT_EQ(hosts.size(), 1u) << stored;
        EXPECT_EQ(hosts[0], defaultTimeServer());
        const DateTime day = config.readDate("config", "autotime", DateTime {});
        EXPECT_EQ(day.year, 2026);
        EXPECT_EQ(day.month, 12);
        EXPECT_EQ(day.day, 12);
    }
    // Done for today.
    hosts.clear();
    EXPECT_EQ(attempt(), std::nullopt);
    EXPECT_TRUE(hosts.empty());
}

TEST_F(DailyTimeSyncTest, AFailureNamesTheServerAndStoresNothing)
{
    config.writeBool("config", "CB_time", true);
    // The server name is stored GBK-encoded and is quoted unchanged in the failure message and the
    // query.
    config.writeString("config", "CB_timeser", platform::utf8ToGbk("时间.example"));
    failure = true;
    EXPECT_EQ(attempt(), platform::utf8ToGbk("从服务器\"时间.example\"获取时间失败！"));
    EXPECT_EQ(hosts, std::vector<std::string> { platform::utf8ToGbk("时间.example") });
    // Nothing is written on failure, so the next call below tries again and the host is queried a
    // second time.
    EXPECT_EQ(config.readString("config", "autotime", "none"), "none");
    // And again at the next showing.
    EXPECT_NE(attempt(), std::nullopt);
    EXPECT_EQ(hosts.size(), 2u);
}

TEST_F(DailyTimeSyncTest, NothingIsStoredOnceTheProgramEndedDuringTheWait)
{
    config.writeBool("config", "CB_time", true);
    open = false;
    EXPECT_EQ(attempt(), std::nullopt);
    failure = true;
    EXPECT_EQ(attempt(), std::nullopt);
    // Whether the query succeeded or failed, a closed program gets no message and no stored day.
    EXPECT_EQ(config.readString("config", "autotime", "none"), "none");
}

} // namespace
} // namespace lunor
