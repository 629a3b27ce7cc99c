/*
 * Shifts the system real-time clock by a signed offset. SystemClockSetter first sets the clock
 * itself with clock_settime and asks systemd-timedated over the system D-Bus only when that is
 * denied for lack of privilege or the clock cannot be read. TimeServiceClockSetter always goes
 * through the service. Both are process-wide instances handed out by systemClockSetter and
 * timeServiceClockSetter. The D-Bus route blocks the caller, running a local event loop until the
 * service answers or the five-minute wait runs out.
 */
#include "platform/ClockSetter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QUuid>

#include <cerrno>
#include <ctime>

namespace lunor::platform {
namespace {

constexpr char DefaultSystemBus[] = "unix:path=/run/dbus/system_bus_socket";
// The user may take a while to answer the desktop's consent dialog.
constexpr int ConsentWaitMs = 5 * 60 * 1000;

// systemd-timedated's SetTime, relative to the current time, interactive, so that the
// desktop may ask the user for consent. Any answer but success means the clock stays.
ClockSetter::Result setThroughTimeService(std::chrono::microseconds offset)
{
    // The bus of DBUS_SYSTEM_BUS_ADDRESS, as every D-Bus client reads it, on a connection of
    // its own that is closed again afterwards.
    const QString address
        = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS", QString::fromLatin1(DefaultSystemBus));
    // A new name for each call, so no earlier connection is reused and disconnectFromBus below
    // drops only this one.
    const QString name
        = QStringLiteral("lunor-timedate-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Stays Refused on a failed connection, an error reply or a timeout.
    ClockSetter::Result result = ClockSetter::Result::Refused;
    {
        // Kept in this block so the handle is destroyed before its name is released below.
        QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        if (bus.isConnected()) {
            QDBusMessage call
                = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.timedate1"),
                    QStringLiteral("/org/freedesktop/timedate1"),
                    QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("SetTime"));
            // SetTime's arguments: the offset in microseconds, relative = true, interactive =
            // true.
            call << static_cast<qlonglong>(offset.count()) << true << true;
            call.setInteractiveAuthorizationAllowed(true);
            QDBusPendingCallWatcher watcher(bus.asyncCall(call, ConsentWaitMs));
            // The local loop keeps this thread handling events, such as those of other windows,
            // while the consent dialog is open.
            if (!watcher.isFinished()) {
                QEventLoop loop;
                QObject::connect(
                    &watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
                loop.exec();
            }
            // Returns at once once the reply is in, so isError below always sees the final answer.
            watcher.waitForFinished();
            if (!watcher.isError())
                result = ClockSetter::Result::Set;
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return result;
}

class TimeServiceClockSetter final : public ClockSetter
{
public:
    Result shift(std::chrono::microseconds offset) override
    {
        return setThroughTimeService(offset);
    }
};

class SystemClockSetter final : public ClockSetter
{
public:
    Result shift(std::chrono::microseconds offset) override
    {
        timespec now {};
        if (clock_gettime(CLOCK_REALTIME, &now) == 0) {
            // Splits the offset into whole seconds and a nanosecond remainder and carries between
            // them. Example: now 100 s + 200,000,000 ns, offset -1,500,000 µs: nanos = 200,000,000
            // - 500,000,000 = -300,000,000, tv_sec = 100 - 1 + 0 = 99, then rest < 0 gives
            // 700,000,000 ns and 98 s, that is 98.7 s.
            const long long nanos = static_cast<long long>(now.tv_nsec)
                + static_cast<long long>(offset.count() % 1000000) * 1000;
            timespec target {};
            target.tv_sec = now.tv_sec + static_cast<time_t>(offset.count() / 1000000)
                + static_cast<time_t>(nanos / 1000000000);
            long long rest = nanos % 1000000000;
            if (rest < 0) {
                rest += 1000000000;
                --target.tv_sec;
            }
            target.tv_nsec = static_cast<long>(rest);
            if (clock_settime(CLOCK_REALTIME, &target) == 0)
                return Result::Set;
            // Only a missing privilege falls back to the service; any other failure of
            // clock_settime is final.
            if (errno != EPERM)
                return Result::Refused;
        }
        return setThroughTimeService(offset);
    }
};

} // namespace

ClockSetter &systemClockSetter()
{
    // Built on the first call and shared by every later caller.
    static SystemClockSetter setter;
    return setter;
}

ClockSetter &timeServiceClockSetter()
{
    static TimeServiceClockSetter setter;
    return setter;
}

} // namespace lunor::platform
