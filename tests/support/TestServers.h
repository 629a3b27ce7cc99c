#pragma once

#include "TempFolder.h"

#include <QByteArray>
#include <QHostAddress>
#include <QProcess>
#include <QUdpSocket>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Servers on 127.0.0.1 that a test starts for itself: an HTTP(S) server that serves files and
// records the requests, and an SNTP responder that answers well or in each wrong way.
namespace lunor::test {

class HttpTestServer
{
public:
    struct Request
    {
        std::string line; // "GET /path HTTP/1.1"
        std::vector<std::pair<std::string, std::string>> headers;
        // The value of a header (any case of its name), if it was sent.
        std::optional<std::string> header(const std::string &name) const;
    };

    // Serves the files below its own folder (see files()). With `tls`, over HTTPS with a
    // certificate of its own for 127.0.0.1 that the process's default TLS settings then trust.
    explicit HttpTestServer(bool tls = false);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    // The folder the server serves from.
    const TempFolder &files() const { return m_root; }
    // "http://127.0.0.1:PORT" (or https), without a trailing '/'.
    std::string site() const;
    std::string url(const std::string &path) const { return site() + path; }

    std::vector<Request> requests() const;

private:
    TempFolder m_root;
    TempFolder m_state;
    QProcess m_process;
    int m_port = 0;
    bool m_tls;
};

// SNTP on 127.0.0.1 at an ephemeral port, in the test's own thread: it answers while the
// client waits in its event loop.
class SntpResponder
{
public:
    enum class Mode {
        Good,
        Silent,
        TooShort,
        ClientMode,
        Version4,
        Unsynchronised,
        KissOfDeath,
        ZeroTransmit,
        WrongOrigin,
        FromOtherPort,
    };

    explicit SntpResponder(Mode mode = Mode::Good, std::int64_t offsetSeconds = 0);

    quint16 port() const { return m_socket.localPort(); }
    // The requests received so far.
    const std::vector<QByteArray> &requests() const { return m_requests; }

private:
    void answer();

    Mode m_mode;
    std::int64_t m_offsetSeconds;
    QUdpSocket m_socket;
    QUdpSocket m_otherSocket;
    std::vector<QByteArray> m_requests;
};

} // namespace lunor::test
