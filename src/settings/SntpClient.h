#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>

namespace lunor::platform {
class ClockSetter;
} // namespace lunor::platform

namespace lunor::gui {

// A failed exchange with the time server: its name cannot be resolved, the request cannot be
// sent, the system reports an error on the socket (nothing listens at the server's port, the
// network is unreachable), or the server answers with a time before the program was built.
class SntpError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The SNTP client: one request to the time server, one answer, the clock set through the
// platform layer. It waits in a nested event loop, so the timer and the windows go on.
class SntpClient final : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        ClockSet,
        // No valid answer within the receive time-out (a malformed one counts as none).
        NoAnswer,
        // The system refused to set the clock.
        NotPermitted,
    };

    SntpClient(platform::ClockSetter &clockSetter, QObject *parent = nullptr);

    void setHost(const QString &host) { m_host = host; }
    void setReceiveTimeout(int milliseconds) { m_receiveTimeoutMs = milliseconds; }
    // The server's port: 123; tests talk to a responder of their own.
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }

    // Sends one request and sets the clock from a valid answer. Throws SntpError when the
    // exchange fails.
    Outcome synchronise();

private:
    platform::ClockSetter &m_clockSetter;
    QString m_host;
    int m_receiveTimeoutMs = 15000;
    quint16 m_port;
};

} // namespace lunor::gui
