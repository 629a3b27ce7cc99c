#include "settings/SntpClient.h"

#include "platform/ClockSetter.h"
#include "settings/Sntp.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace lunor::gui {
namespace {

sntp::TimePoint currentTime()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

// Resolves the server's name while the event loop goes on.
QHostAddress resolve(const QString &host)
{
    QHostAddress literal;
    if (literal.setAddress(host))
        return literal;
    QEventLoop loop;
    QHostInfo answer;
    bool done = false;
    QHostInfo::lookupHost(host, &loop, [&](const QHostInfo &info) {
        answer = info;
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    if (!done || answer.error() != QHostInfo::NoError || answer.addresses().isEmpty())
        throw SntpError("cannot resolve the time server " + host.toStdString());
    // IPv4 first: most time servers and networks answer there.
    for (const QHostAddress &address : answer.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    }
    return answer.addresses().first();
}

} // namespace

SntpClient::SntpClient(platform::ClockSetter &clockSetter, QObject *parent)
    : QObject(parent)
    , m_clockSetter(clockSetter)
    , m_port(sntp::ServerPort)
{ }

SntpClient::Outcome SntpClient::synchronise()
{
    const QHostAddress server = resolve(m_host);
    // A connected socket: the system passes on only the server's datagrams and tells at once
    // when nothing listens there.
    QUdpSocket socket;
    socket.connectToHost(server, m_port);
    if (!socket.waitForConnected(5000))
        throw SntpError("cannot open a socket: " + socket.errorString().toStdString());

    const sntp::TimePoint sent = currentTime();
    const std::uint64_t transmit = sntp::toNtp(sent);
    const auto request = sntp::makeRequest(transmit);
    if (socket.write(
            reinterpret_cast<const char *>(request.data()), static_cast<qint64>(request.size()))
        != static_cast<qint64>(request.size()))
        throw SntpError("cannot send to the time server: " + socket.errorString().toStdString());

    std::optional<Outcome> outcome;
    // Why the exchange failed, when it did.
    std::optional<std::string> failure;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto fail = [&](std::string why) {
        if (!outcome && !failure)
            failure = std::move(why);
        loop.quit();
    };
    connect(&socket, &QUdpSocket::readyRead, &loop, [&] {
        if (!socket.hasPendingDatagrams()) {
            // Readable without a datagram: the system reported an error on the connected
            // socket, such as nothing listening at the server's port.
            fail("the time server cannot be reached: " + socket.errorString().toStdString());
            return;
        }
        while (!outcome && !failure && socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram();
            const sntp::TimePoint arrived = currentTime();
            // Only the server's own address and port answer; anything else is ignored.
            if (!datagram.senderAddress().isEqual(server, QHostAddress::ConvertV4MappedToIPv4)
                || datagram.senderPort() != m_port)
                continue;
            const QByteArray bytes = datagram.data();
            const sntp::Reply reply
                = sntp::readReply({ reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size()) },
                    transmit);
            if (reply.fault == sntp::ReplyFault::BeforeBuild) {
                // A well-formed answer with an impossible time: the server is wrong.
                fail("the time server gives a time before this program was built");
                break;
            }
            if (reply.fault != sntp::ReplyFault::None) {
                // A reply the server should never send: no time to trust.
                outcome = Outcome::NoAnswer;
                break;
            }
            const std::chrono::microseconds offset = sntp::clockOffset(sent, reply, arrived);
            outcome = m_clockSetter.shift(offset) == platform::ClockSetter::Result::Set
                ? Outcome::ClockSet
                : Outcome::NotPermitted;
        }
        if (outcome || failure)
            loop.quit();
    });
    // Nothing listens at the server's port, or the network went away.
    connect(&socket, &QAbstractSocket::errorOccurred, &loop,
        [&] { fail("the time server cannot be reached: " + socket.errorString().toStdString()); });
    deadline.start(m_receiveTimeoutMs);
    loop.exec();
    if (failure)
        throw SntpError(*failure);
    return outcome.value_or(Outcome::NoAnswer);
}

} // namespace lunor::gui
