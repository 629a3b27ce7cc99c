#pragma once

#include <QString>

// The desktop's services over D-Bus, one private connection per call, closed before the call
// returns: nothing of it outlives the operation. The buses are the standard ones
// (DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS when set).
namespace lunor::operations {

// The result of a call: empty on success, otherwise the bus's or the service's error message.
using BusError = QString;

// systemd-logind on the system bus (org.freedesktop.login1). The power actions ask for the
// user's authorisation where the system's policy wants it.
enum class PowerAction { PowerOff, Reboot, Suspend, LogOff };
BusError requestPowerAction(PowerAction action);
// Locks the user's session.
BusError lockSession();

// A notification on the session bus (org.freedesktop.Notifications).
BusError showNotification(const QString &title, const QString &body);

} // namespace lunor::operations
