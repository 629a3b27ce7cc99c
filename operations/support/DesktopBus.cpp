#include "DesktopBus.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <memory>

namespace lunor::operations {
namespace {

constexpr const char *LogindService = "org.freedesktop.login1";
constexpr const char *LogindPath = "/org/freedesktop/login1";
constexpr const char *LogindManager = "org.freedesktop.login1.Manager";
// The session of the caller, or the user's graphical session when the program runs outside it
// (started by the user's service manager).
constexpr const char *OwnSession = "auto";

struct BusCloser
{
    void operator()(sd_bus *bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;

struct MessageUnref
{
    void operator()(sd_bus_message *message) const { sd_bus_message_unref(message); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// The error of a failed call, freed on return.
class CallError
{
public:
    CallError() = default;
    ~CallError() { sd_bus_error_free(&m_error); }
    CallError(const CallError &) = delete;
    CallError &operator=(const CallError &) = delete;

    sd_bus_error *get() { return &m_error; }
    QString text(int result) const
    {
        if (m_error.message && *m_error.message)
            return QString::fromUtf8(m_error.message);
        if (m_error.name)
            return QString::fromUtf8(m_error.name);
        return QString::fromUtf8(std::strerror(-result));
    }

private:
    sd_bus_error m_error = SD_BUS_ERROR_NULL;
};

BusError openError(int result)
{
    return QString::fromUtf16(u"无法连接 D-Bus：") + QString::fromUtf8(std::strerror(-result));
}

Bus openBus(bool system, int &result)
{
    sd_bus *bus = nullptr;
    result = system ? sd_bus_open_system(&bus) : sd_bus_open_user(&bus);
    if (result < 0)
        return nullptr;
    // The power actions may need the user's password through the desktop's agent.
    sd_bus_set_allow_interactive_authorization(bus, 1);
    return Bus(bus);
}

// Calls a logind manager method with one argument of the given type.
template <typename Argument>
BusError callLogind(const char *method, const char *signature, Argument argument)
{
    int result = 0;
    const Bus bus = openBus(true, result);
    if (!bus)
        return openError(result);
    CallError error;
    sd_bus_message *reply = nullptr;
    result = sd_bus_call_method(bus.get(), LogindService, LogindPath, LogindManager, method,
        error.get(), &reply, signature, argument);
    const Message owned(reply);
    return result < 0 ? error.text(result) : BusError();
}

} // namespace

BusError requestPowerAction(PowerAction action)
{
    // The boolean is "interactive": the user may be asked for authorisation.
    switch (action) {
    case PowerAction::PowerOff:
        return callLogind("PowerOff", "b", 1);
    case PowerAction::Reboot:
        return callLogind("Reboot", "b", 1);
    case PowerAction::Suspend:
        return callLogind("Suspend", "b", 1);
    case PowerAction::LogOff:
        return callLogind("TerminateSession", "s", OwnSession);
    }
    return {};
}

BusError lockSession()
{
    return callLogind("LockSession", "s", OwnSession);
}

BusError showNotification(const QString &title, const QString &body)
{
    int result = 0;
    const Bus bus = openBus(false, result);
    if (!bus)
        return openError(result);
    const QByteArray appName = QString::fromUtf16(u"Lunor定时系统").toUtf8();
    const QByteArray summary = title.toUtf8();
    const QByteArray text = body.toUtf8();
    CallError error;
    sd_bus_message *reply = nullptr;
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
    // no actions, no hints, the server's own timeout.
    result = sd_bus_call_method(bus.get(), "org.freedesktop.Notifications",
        "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify", error.get(),
        &reply, "susssasa{sv}i", appName.constData(), 0u, "lunortime", summary.constData(),
        text.constData(), 0, 0, -1);
    const Message owned(reply);
    return result < 0 ? error.text(result) : BusError();
}

} // namespace lunor::operations
