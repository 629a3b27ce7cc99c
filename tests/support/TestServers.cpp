/*
 * Runs two test servers. The HTTP(S) server is a Python child process that reports its port on its
 * first output line and logs each request as one JSON line. For HTTPS it first gets a one-day
 * self-signed certificate from openssl, which is added to the process's default TLS settings.
 * requests() rereads the log on every call, so it sees whatever has been written so far. The SNTP
 * responder lives in-process on UDP sockets and answers from a readyRead handler, so it only
 * replies while the test's event loop runs.
 */
#include "TestServers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace lunor::test {
namespace {

// The unsigned char cast keeps tolower defined for bytes above 0x7F.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void makeCertificate(const std::string &cert, const std::string &key)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
            QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
            QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
            QStringLiteral("-keyout"), QString::fromStdString(key), QStringLiteral("-out"),
            QString::fromStdString(cert) });
    // Waits up to a minute; a timeout or a non-zero exit throws with openssl's error output.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        throw std::runtime_error("openssl could not make a certificate: "
            + openssl.readAllStandardError().toStdString());
    // The program uses the default TLS settings: they now trust this certificate.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QString::fromStdString(cert));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

} // namespace

// Compares names without regard to case and returns the first header that matches.
std::optional<std::string> HttpTestServer::Request::header(const std::string &name) const
{
    for (const auto &[key, value] : headers) {
        if (lower(key) == lower(name))
            return value;
    }
    return std::nullopt;
}

HttpTestServer::HttpTestServer(bool tls)
    : m_tls(tls)
{
    QStringList arguments { QStringLiteral(LUNOR_HTTP_SERVER), QStringLiteral("--root"),
        QString::fromStdString(m_root.path()), QStringLiteral("--log"),
        QString::fromStdString(m_state.file("requests.log")) };
    // The certificate files must exist before the server starts, because their paths go on its
    // command line.
    if (tls) {
        makeCertificate(m_state.file("cert.pem"), m_state.file("key.pem"));
        arguments << QStringLiteral("--cert") << QString::fromStdString(m_state.file("cert.pem"))
                  << QStringLiteral("--key") << QString::fromStdString(m_state.file("key.pem"));
    }
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    // The first line may arrive in pieces, so this keeps reading until a whole line is buffered;
    // each wait gives up after 10 seconds without output.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10000))
            throw std::runtime_error(
                "the HTTP server did not start: " + m_process.readAllStandardError().toStdString());
    }
    const QByteArray line = m_process.readLine().trimmed();
    if (!line.startsWith("port "))
        throw std::runtime_error("the HTTP server did not start: " + line.toStdString());
    // For "port 41234", the text after the five-character prefix gives 41234.
    m_port = line.mid(5).toInt();
}

HttpTestServer::~HttpTestServer()
{
    // Asks the server to stop, and kills it if it is still running after five seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

std::string HttpTestServer::site() const
{
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

std::vector<HttpTestServer::Request> HttpTestServer::requests() const
{
    std::vector<Request> found;
    std::ifstream in(m_state.file("requests.log"));
    for (std::string line; std::getline(in, line);) {
        const QJsonObject object
            = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        Request request;
        request.line = object.value(QStringLiteral("line")).toString().toStdString();
        // Each header is logged as a two-element array of name and value, and the headers keep the
        // order in which they were logged.
        for (const QJsonValue pair : object.value(QStringLiteral("headers")).toArray()) {
            const QJsonArray entry = pair.toArray();
            request.headers.emplace_back(
                entry.at(0).toString().toStdString(), entry.at(1).toString().toStdString());
        }
        found.push_back(std::move(request));
    }
    return found;
}

SntpResponder::SntpResponder(Mode mode, std::int64_t offsetSeconds)
    : m_mode(mode)
    , m_offsetSeconds(offsetSeconds)
{
    // Port 0 lets the system pick a free port; the second socket gives FromOtherPort a port other
    // than the one the client sent to.
    if (!m_socket.bind(QHostAddress::LocalHost, 0)
        || !m_otherSocket.bind(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the SNTP responder cannot listen");
    QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] { answer(); });
}

void SntpResponder::answer()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram request = m_socket.receiveDatagram();
        // Every request is recorded, including those that Silent then leaves unanswered.
        m_requests.push_back(request.data());
        if (m_mode == Mode::Silent)
            continue;

        using namespace std::chrono;
        const auto now = system_clock::now() + seconds(m_offsetSeconds);
        const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count();
        const auto ntpSeconds
            = static_cast<std::uint64_t>(micros / 1000000 + 2208988800LL) & 0xffffffffU;
        // The microseconds become a 32-bit binary fraction: 500000 gives (500000 << 32) / 1000000
        // = 0x80000000, which is half a second.
        const auto fraction = (static_cast<std::uint64_t>(micros % 1000000) << 32) / 1000000;
        const std::uint64_t stamp = (ntpSeconds << 32) | fraction;

        QByteArray reply(48, '\0');
        const int version = m_mode == Mode::Version4 ? 4 : 3;
        const int mode = m_mode == Mode::ClientMode ? 3 : 4;
        const int leap = m_mode == Mode::Unsynchronised ? 3 : 0;
        // The first byte packs leap, version and mode: Good gives (0 << 6) | (3 << 3) | 4 = 28,
        // Unsynchronised gives 220 and ClientMode gives 27.
        reply[0] = static_cast<char>((leap << 6) | (version << 3) | mode);
        // Stratum is 2 for a normal answer and 0 for kiss of death, which also puts "RATE" into
        // bytes 12 to 15.
        reply[1] = static_cast<char>(m_mode == Mode::KissOfDeath ? 0 : 2);
        if (m_mode == Mode::KissOfDeath)
            reply.replace(12, 4, "RATE");
        // Writes a 64-bit value big-endian, so the lowest byte goes to at + 7.
        const auto put = [&reply](int at, std::uint64_t value) {
            for (int i = 0; i < 8; ++i)
                reply[at + 7 - i] = static_cast<char>((value >> (8 * i)) & 0xff);
        };
        // The originate time echoes the request's transmit time.
        QByteArray origin = request.data().mid(40, 8);
        if (m_mode == Mode::WrongOrigin)
            origin[7] = static_cast<char>(origin[7] ^ 1);
        reply.replace(24, 8, origin);
        // The receive and transmit fields carry the same stamp; ZeroTransmit leaves the transmit
        // field at zero.
        put(32, stamp);
        put(40, m_mode == Mode::ZeroTransmit ? 0 : stamp);
        if (m_mode == Mode::TooShort)
            reply.truncate(47);
        QUdpSocket &from = m_mode == Mode::FromOtherPort ? m_otherSocket : m_socket;
        from.writeDatagram(
            reply, request.senderAddress(), static_cast<quint16>(request.senderPort()));
    }
}

} // namespace lunor::test
