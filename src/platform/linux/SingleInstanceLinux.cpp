#include "platform/SingleInstance.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace lunor::platform {
namespace {

// A local socket in Linux's abstract namespace, named after the program folder. The kernel
// gives the name back when the process ends, however it ends, so no stale file can keep a
// later start out, and binding the name is the one atomic test of who runs.
constexpr char Request[] = "show\n";
constexpr char Answer[] = "shown\n";
// How long a later start waits for the running program, which answers from its event loop.
constexpr int AnswerMilliseconds = 5000;
// A request line is short; anything longer is not ours.
constexpr qint64 LongestRequest = 64;

QString serverName(const std::string &programFolder)
{
    QString folder = QString::fromStdString(programFolder);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!canonical.isEmpty())
        folder = canonical;
    const QByteArray digest
        = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("lunortime-") + QString::fromLatin1(digest.left(40));
}

class LocalServerInstance final : public SingleInstance
{
public:
    explicit LocalServerInstance(std::unique_ptr<QLocalServer> server)
        : m_server(std::move(server))
    {
        QObject::connect(m_server.get(), &QLocalServer::newConnection, &m_context,
            [this] { acceptConnections(); });
    }

    ~LocalServerInstance() override { m_server->close(); }
    LocalServerInstance(const LocalServerInstance &) = delete;
    LocalServerInstance &operator=(const LocalServerInstance &) = delete;

    void onShowRequest(ShowRequest handler) override
    {
        m_handler = std::move(handler);
        if (m_pending && m_handler) {
            m_pending = false;
            deliver();
        }
    }

    void release() override
    {
        m_server->close();
        m_handler = nullptr;
        m_pending = false;
    }

private:
    void acceptConnections()
    {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(
                socket, &QLocalSocket::readyRead, &m_context, [this, socket] { read(socket); });
            if (socket->bytesAvailable() > 0)
                read(socket);
        }
    }

    void read(QLocalSocket *socket)
    {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > LongestRequest)
                socket->disconnectFromServer();
            return;
        }
        if (socket->readLine(LongestRequest) == Request) {
            // The answer goes first: what the window does when it shows (a network wait, a
            // box) must not keep the other start waiting.
            socket->write(Answer);
            socket->flush();
            if (m_handler)
                deliver();
            else
                m_pending = true;
        }
        socket->disconnectFromServer();
    }

    void deliver()
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                if (m_handler)
                    m_handler();
            },
            Qt::QueuedConnection);
    }

    std::unique_ptr<QLocalServer> m_server;
    ShowRequest m_handler;
    bool m_pending = false;
    // Receives the server's signals and the queued requests; it goes first, so nothing
    // reaches this object after it is gone.
    QObject m_context;
};

// Where no local socket can be made, the program runs as if it were alone.
class UncheckedInstance final : public SingleInstance
{
public:
    void onShowRequest(ShowRequest) override { }
    void release() override { }
};

enum class Asked { Answered, NoServer, NoAnswer };

// Asks the program behind the name to show its window; waits for its answer until the
// deadline. A program that closes the connection without an answer is ending: there is no
// server any more.
Asked askToShow(const QString &name, const QDeadlineTimer &deadline)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    QEventLoop loop;
    bool done = false;
    bool timedOut = false;
    QByteArray received;
    const auto finish = [&] {
        done = true;
        loop.quit();
    };
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&] { socket.write(Request); });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        received += socket.readAll();
        if (received.contains('\n'))
            finish();
    });
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, finish);
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, finish);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        finish();
    });
    timeout.start(std::max<qint64>(deadline.remainingTime(), 0));

    socket.connectToServer(name);
    if (!done)
        loop.exec();
    received += socket.readAll();
    if (received == Answer)
        return Asked::Answered;
    return timedOut ? Asked::NoAnswer : Asked::NoServer;
}

} // namespace

FolderClaim claimProgramFolder(const std::string &programFolder)
{
    const QString name = serverName(programFolder);
    const QDeadlineTimer deadline(AnswerMilliseconds);
    for (;;) {
        auto server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
        if (server->listen(name))
            return { FolderClaim::Result::Claimed,
                std::make_unique<LocalServerInstance>(std::move(server)) };
        if (server->serverError() != QAbstractSocket::AddressInUseError)
            return { FolderClaim::Result::Claimed, std::make_unique<UncheckedInstance>() };

        switch (askToShow(name, deadline)) {
        case Asked::Answered:
            return { FolderClaim::Result::Shown, nullptr };
        case Asked::NoAnswer:
            return { FolderClaim::Result::NoAnswer, nullptr };
        case Asked::NoServer:
            // The running program has just let go of the folder: claim it again.
            break;
        }
        if (deadline.hasExpired())
            return { FolderClaim::Result::NoAnswer, nullptr };
        QThread::msleep(50);
    }
}

} // namespace lunor::platform
