#include "settings/SntpClient.h"

#include "FakeDesktop.h"
#include "TestServers.h"
#include "gui/SecondTimer.h"
#include "platform/ClockSetter.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace lunor::gui {
namespace {

using Mode = test::SntpResponder::Mode;
using namespace std::chrono;

// Records what would have been done to the clock instead of doing it.
class RecordingClockSetter final : public platform::ClockSetter
{
public:
    // Returned by every shift; a test sets it to Refused to see how the client reports a clock it
    // may not set.
    Result result = Result::Set;
    std::vector<microseconds> shifts;
    Result shift(microseconds offset) override
    {
        // Recorded before the result is returned, so a refused shift still shows up here.
        shifts.push_back(offset);
        return result;
    }
};

class SntpClientTest : public ::testing::Test
{
protected:
    // Sets host, port and timeout on every call, so one client can be run against several
    // responders in turn.
    SntpClient::Outcome synchronise(const test::SntpResponder &responder, int timeoutMs = 15000)
    {
        client.setHost(QStringLiteral("127.0.0.1"));
        client.setPort(responder.port());
        client.setReceiveTimeout(timeoutMs);
        return client.synchronise();
    }

    RecordingClockSetter setter;
    // Members are built in declaration order, so setter exists before the client that is given it.
    SntpClient client { setter };
};

TEST_F(SntpClientTest, AValidAnswerSetsTheClockByTheServersOffset)
{
    EXPECT_EQ(client.port(), 123);
    test::SntpResponder responder(Mode::Good, 3600);
    EXPECT_EQ(synchronise(responder), SntpClient::Outcome::ClockSet);
    ASSERT_EQ(setter.shifts.size(), 1u);
    EXPECT_NEAR(duration<double>(setter.shifts[0]).count(), 3600.0, 0.5);

    // What reached the wire: one 48-byte request, version 3, client mode.
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.requests()[0].size(), 48);
    // 0x1B is 00 011 011 in binary: leap indicator 0 in the top two bits, version 3 in the next
    // three, mode 3 in the low three.
    EXPECT_EQ(static_cast<unsigned char>(responder.requests()[0][0]), 0x1B);

    // A refusal to set the clock is told apart.
    setter.result = platform::ClockSetter::Result::Refused;
    EXPECT_EQ(synchronise(responder), SntpClient::Outcome::NotPermitted);
}

TEST_F(SntpClientTest, AnInvalidReplyNeverReachesTheClock)
{
    for (const Mode mode : { Mode::TooShort, Mode::ClientMode, Mode::Version4, Mode::Unsynchronised,
             Mode::KissOfDeath, Mode::ZeroTransmit, Mode::WrongOrigin, Mode::FromOtherPort }) {
        test::SntpResponder responder(mode, 3600);
        // Every invalid reply must be dropped and the wait must end as NoAnswer rather than as an
        // error; 1500 ms keeps each of the eight rounds short.
        EXPECT_EQ(synchronise(responder, 1500), SntpClient::Outcome::NoAnswer)
            << static_cast<int>(mode);
        // One request per attempt: the client does not send again while it waits.
        EXPECT_EQ(responder.requests().size(), 1u) << static_cast<int>(mode);
    }
    EXPECT_TRUE(setter.shifts.empty());
}

TEST_F(SntpClientTest, NobodyListeningIsAnError)
{
    // A port where nothing listens: the system says so once the request is out.
    quint16 port = 0;
    {
        test::SntpResponder gone;
        // The responder is destroyed at the end of the block, so its port was just in use and
        // nothing listens there now.
        port = gone.port();
    }
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(port);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(client.synchronise(), SntpError);
    // Well under the 15 s default timeout: the error must come from the system's report and not
    // from waiting the timeout out.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(setter.shifts.empty());
}

TEST_F(SntpClientTest, ATimeBeforeTheProgramWasBuiltIsAnError)
{
    // 100 years ahead comes round through the NTP era to 36 years back.
    constexpr std::int64_t year = 31'557'600;
    // Unlike an invalid reply, a valid reply whose time lies before the build throws instead of
    // returning NoAnswer.
    for (const std::int64_t offset : { 100 * year, -30 * year }) {
        test::SntpResponder responder(Mode::Good, offset);
        EXPECT_THROW(synchronise(responder), SntpError) << offset;
        EXPECT_EQ(responder.requests().size(), 1u) << offset;
    }
    EXPECT_TRUE(setter.shifts.empty());
}

TEST_F(SntpClientTest, AnUnresolvableNameIsAnError)
{
    // A label over 63 characters: no resolver is ever asked.
    client.setHost(QString(70, QLatin1Char('a')) + QStringLiteral(".example"));
    EXPECT_THROW(client.synchronise(), SntpError);
    client.setHost(QString());
    EXPECT_THROW(client.synchronise(), SntpError);
}

TEST_F(SntpClientTest, TheTimerKeepsOnePassPerSecondWhileTheServerIsSilent)
{
    test::SntpResponder responder(Mode::Silent);
    SecondTimer timer;
    std::vector<qint64> ticks;
    QObject::connect(
        &timer, &SecondTimer::tick, [&] { ticks.push_back(QDateTime::currentSecsSinceEpoch()); });
    QElapsedTimer clock;
    clock.start();
    // The 4500 ms wait must keep events flowing, or the SecondTimer below could not tick.
    EXPECT_EQ(synchronise(responder, 4500), SntpClient::Outcome::NoAnswer);
    EXPECT_GE(clock.elapsed(), 4000);
    ASSERT_GE(ticks.size(), 4u);
    for (std::size_t i = 1; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i] - ticks[i - 1], 1);
    EXPECT_TRUE(setter.shifts.empty());
}

// The time service on a bus of the test's own: the clock is set without privileges.
class TimeServiceTest : public ::testing::Test
{
protected:
    // Runs after both members are built, so every setter created in a test talks to the private
    // bus.
    TimeServiceTest() { environment.set("DBUS_SYSTEM_BUS_ADDRESS", bus.address()); }

    test::PrivateBus bus;
    test::ScopedEnvironment environment;
};

TEST_F(TimeServiceTest, AsksTimedatedToShiftTheClockInteractively)
{
    test::FakeDesktop timedated({ "timedated" });
    // 90 s plus 5 µs must reach timedated as 90000005 microseconds, with relative and interactive
    // both true.
    EXPECT_EQ(platform::timeServiceClockSetter().shift(seconds(90) + microseconds(5)),
        platform::ClockSetter::Result::Set);
    EXPECT_EQ(
        timedated.calls(), std::vector<std::string> { "timedate1.SetTime 90000005 True True" });
}

TEST_F(TimeServiceTest, ARefusalOrNoServiceIsNoRightToSetTheClock)
{
    {
        test::FakeDesktop refusing({ "timedated-refuse" });
        EXPECT_EQ(platform::timeServiceClockSetter().shift(seconds(-3)),
            platform::ClockSetter::Result::Refused);
        EXPECT_EQ(refusing.count("timedate1.SetTime -3000000 True True"), 1);
    }
    // Once the refusing service is gone, a bus with no time service also counts as Refused and not
    // as an error.
    EXPECT_EQ(platform::timeServiceClockSetter().shift(seconds(1)),
        platform::ClockSetter::Result::Refused);
}

TEST_F(TimeServiceTest, TheWholeExchangeReachesTheServiceThroughTheClient)
{
    test::FakeDesktop timedated({ "timedated" });
    test::SntpResponder responder(Mode::Good, -120);
    SntpClient client(platform::timeServiceClockSetter());
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(responder.port());
    EXPECT_EQ(client.synchronise(), SntpClient::Outcome::ClockSet);
    const auto calls = timedated.calls();
    ASSERT_EQ(calls.size(), 1u);
    const std::string prefix = "timedate1.SetTime ";
    // rfind with position 0 only matches at the start, so this checks that the call begins with
    // the prefix.
    ASSERT_EQ(calls[0].rfind(prefix, 0), 0u) << calls[0];
    const long long usec = std::stoll(calls[0].substr(prefix.size()));
    // The responder runs 120 s behind, so the shift is about −120 000 000 µs, within half a
    // second.
    EXPECT_NEAR(static_cast<double>(usec), -120e6, 0.5e6);
    EXPECT_NE(calls[0].find(" True True"), std::string::npos);
}

} // namespace
} // namespace lunor::gui
