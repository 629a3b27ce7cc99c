#include "platform/SingleInstance.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lunor::platform {
namespace {

// The claim lives in a folder that only this user may enter: a lock file, which the kernel
// lets go of when the process ends however it ends, and beside it the local socket over which
// a later start asks the running program to show its window. Another user can neither take
// the name first nor reach the socket.
constexpr char Request[] = "show\n";
constexpr char Answer[] = "shown\n";
// How long a later start waits for the running program, which answers from its event loop.
constexpr int AnswerMilliseconds = 5000;
// A request line is short; anything longer is not ours.
constexpr qint64 LongestRequest = 64;

QString claimName(const std::string &programFolder)
{
    QString folder = QString::fromStdString(programFolder);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!canonical.isEmpty())
        folder = canonical;
    const QByteArray digest
        = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("lunortime-") + QString::fromLatin1(digest.left(40));
}

// A real folder (no link) of this user that nobody else may read, write or enter.
bool isPrivateFolder(const QString &path)
{
    struct stat info = {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0
        && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The user's runtime folder when it is private; else a private folder of this user in the
// temporary folder, made when missing. Empty when neither is private.
QString privateFolder()
{
    QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return runtime;
    const QString own
        = QDir::tempPath() + QStringLiteral("/lunortime-") + QString::number(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), S_IRWXU);
    return isPrivateFolder(own) ? own : QString();
}

// An exclusive lock on a file, held until the object goes.
class FolderLock
{
public:
    enum class Result { Taken, HeldElsewhere, Failed };

    FolderLock() = default;
    ~FolderLock() { letGo(); }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    Result take(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        // A holder that lets go removes the file: a lock taken on the removed file is no
        // lock, so it is taken again on the file the path names now.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int descriptor
                = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (descriptor < 0)
                return Result::Failed;
            if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
                const bool held = errno == EWOULDBLOCK;
                ::close(descriptor);
                return held ? Result::HeldElsewhere : Result::Failed;
            }
            struct stat locked = {};
            struct stat named = {};
            if (::fstat(descriptor, &locked) == 0 && ::lstat(name.constData(), &named) == 0
                && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
                m_path = name;
                m_descriptor = descriptor;
                return Result::Taken;
            }
            ::close(descriptor);
        }
        return Result::Failed;
    }

    // Removes the file while it is still locked, then lets go.
    void letGo()
    {
        if (m_descriptor < 0)
            return;
        ::unlink(m_path.constData());
        ::close(m_descriptor);
        m_descriptor = -1;
    }

private:
    QByteArray m_path;
    int m_descriptor = -1;
};

class LocalServerInstance final : public SingleInstance
{
public:
    // Holds the lock; the server answers later starts when it listens.
    LocalServerInstance(std::unique_ptr<FolderLock> lock, std::unique_ptr<QLocalServer> server)
        : m_lock(std::move(lock))
        , m_server(std::move(server))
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
        m_lock->letGo();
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

    std::unique_ptr<FolderLock> m_lock;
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
    const QString folder = privateFolder();
    if (folder.isEmpty())
        return { FolderClaim::Result::Claimed, std::make_unique<UncheckedInstance>() };
    const QString name = folder + QLatin1Char('/') + claimName(programFolder);
    const QDeadlineTimer deadline(AnswerMilliseconds);
    for (;;) {
        auto lock = std::make_unique<FolderLock>();
        switch (lock->take(name + QStringLiteral(".lock"))) {
        case FolderLock::Result::Taken: {
            // A program killed before it let go left its socket behind.
            QLocalServer::removeServer(name);
            auto server = std::make_unique<QLocalServer>();
            // Where the socket cannot be made the folder is still held; a later start then
            // finds no answer.
            server->listen(name);
            return { FolderClaim::Result::Claimed,
                std::make_unique<LocalServerInstance>(std::move(lock), std::move(server)) };
        }
        case FolderLock::Result::Failed:
            return { FolderClaim::Result::Claimed, std::make_unique<UncheckedInstance>() };
        case FolderLock::Result::HeldElsewhere:
            break;
        }

        switch (askToShow(name, deadline)) {
        case Asked::Answered:
            return { FolderClaim::Result::Shown, nullptr };
        case Asked::NoAnswer:
            return { FolderClaim::Result::NoAnswer, nullptr };
        case Asked::NoServer:
            // The running program is just starting or has just let go of the folder.
            break;
        }
        if (deadline.hasExpired())
            return { FolderClaim::Result::NoAnswer, nullptr };
        QThread::msleep(50);
    }
}

} // namespace lunor::platform
