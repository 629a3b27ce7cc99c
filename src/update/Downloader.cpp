/*
 * Fetches a URL into a memory buffer through a private network manager, then checks an optional
 * SHA-256 and writes the file. DownLoad calls fetch, which starts a GET request. Handlers on the
 * reply grow the body, enforce the size limit and emit the progress signals, while fetch waits in
 * a nested event loop until the reply finishes. m_reply holds the reply only while fetch waits,
 * which is what busy and abort look at. m_aborted tells DownLoad to skip the failure message.
 */
#include "update/Downloader.h"

#include "update/UpdateList.h"

#include "common/UserNotices.h"
#include "gui/GbkText.h"
#include "platform/FileSystem.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace lunor::gui {
namespace {

QNetworkRequest makeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    // The same fixed headers go with every request.
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    request.setRawHeader("Accept", "text/html, */*");
    request.setRawHeader("Content-Type", "text/html");
    // HTTP/1.1, and a redirect is an answer like any other that is not a success.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The body is checked as it arrives; the cache would only keep a copy elsewhere.
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A read waits without limit.
    request.setTransferTimeout(0);
    return request;
}

} // namespace

Downloader::Downloader(UserNotices &notices, QObject *parent)
    : QObject(parent)
    , m_notices(notices)
    , m_manager(new QNetworkAccessManager(this))
{
    m_manager->setProxy(QNetworkProxy::NoProxy);
    // Replies are not deleted on finishing, so fetch can still read their status and error
    // afterwards. fetch deletes each one itself with deleteLater.
    m_manager->setAutoDeleteReplies(false);
}

Downloader::~Downloader()
{
    // A download still waiting is aborted, which finishes its reply and ends fetch's nested loop.
    abort();
}

const std::string &Downloader::failureText()
{
    static const std::string text = gbk("下载失败，请检查网络是否连接！");
    return text;
}

void Downloader::abort()
{
    if (m_reply) {
        // The flag is set before the abort so that fetch, once its loop ends, treats the reply as
        // failed, and DownLoad shows no message.
        m_aborted = true;
        m_reply->abort();
    }
}

Downloader::Result Downloader::DownLoad(
    const std::string &url, const std::string &path, const std::optional<std::string> &sha256)
{
    QByteArray body;
    if (!fetch(url, body)) {
        if (!m_aborted)
            m_notices.plainMessage(failureText());
        return Result::Failed;
    }
    // The expected digest must be in lower-case hex, as toHex produces, or it never matches.
    if (sha256
        && QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().toStdString()
            != *sha256)
        return Result::DigestMismatch;
    // Outside the guarded request: a refused write reaches the caller.
    platform::writeFileAtomically(path, body.toStdString());
    return Result::Saved;
}

bool Downloader::fetch(const std::string &url, QByteArray &body)
{
    // Reset on each call, so an earlier abort does not silence this download's failure.
    m_aborted = false;
    const QUrl address(fromGbk(url), QUrl::TolerantMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;

    QNetworkReply *reply = m_manager->get(makeRequest(address));
    m_reply = reply;
    bool tooLarge = false;
    bool begun = false;
    // workBegin is emitted at most once, from the headers or from the first data, whichever comes
    // first. A negative size becomes 0.
    const auto begin = [&](qint64 expected) {
        if (!begun) {
            begun = true;
            emit workBegin(expected < 0 ? 0 : expected);
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [&, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A declared length over the limit aborts the reply before the body comes. With no length,
        // the size is reported as 0.
        if (length.isValid() && length.toULongLong() > update::MaxDownloadBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        begin(length.isValid() ? length.toLongLong() : 0);
    });
    connect(reply, &QNetworkReply::readyRead, this, [&, reply] {
        body += reply->readAll();
        // The counted body over the limit is cleared at once rather than kept until the end.
        if (static_cast<std::size_t>(body.size()) > update::MaxDownloadBytes) {
            tooLarge = true;
            body.clear();
            reply->abort();
            return;
        }
        begin(0);
        emit work(body.size());
    });

    // A reply that is already finished will not emit finished again, so the loop is skipped.
    if (!reply->isFinished()) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    bool succeeded = false;
    if (reply->isFinished()) {
        if (!tooLarge)
            body += reply->readAll();
        // With no HTTP status this is 0. A redirect is a 3xx under the manual policy, so both fail
        // here.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        succeeded = !tooLarge && !m_aborted && reply->error() == QNetworkReply::NoError
            && status >= 200 && status < 300
            && static_cast<std::size_t>(body.size()) <= update::MaxDownloadBytes;
    } else {
        // The event loop was ended from outside (the program ends).
        m_aborted = true;
        reply->abort();
    }
    m_reply = nullptr;
    // The handlers capture this call's locals by reference. Disconnecting keeps them from running
    // after fetch returns.
    reply->disconnect(this);
    reply->deleteLater();
    // workEnd closes a begun progress run. It is also sent after a success whose body never
    // triggered workBegin.
    if (begun || succeeded)
        emit workEnd();
    // A failed fetch never hands back part of a body.
    if (!succeeded)
        body.clear();
    return succeeded;
}

} // namespace lunor::gui
