#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

class QNetworkAccessManager;
#include <QNetworkReply>

namespace lunor {
class UserNotices;
} // namespace lunor

namespace lunor::gui {

// Fetches one URL into one file over HTTP or HTTPS, as a window's download routine does. The
// request waits in a nested event loop, so the one-second timer and the windows go on. The
// file is written only when the whole body has arrived, and replaced atomically.
class Downloader final : public QObject
{
    Q_OBJECT
public:
    explicit Downloader(UserNotices &notices, QObject *parent = nullptr);
    ~Downloader() override;

    enum class Result {
        Saved,
        // The request failed (no connection, a reply that is not a success, a body over the
        // size limit) or was aborted.
        Failed,
        // The whole body arrived but does not match the digest.
        DigestMismatch,
    };

    // Fetches `url` (code page 936) into `path` (a UTF-8 path). A failed request shows
    // "下载失败，请检查网络是否连接！" (unless it was aborted); a body that does not match
    // `sha256` (lower-case hex) shows nothing, the caller says why it refuses it. Either way
    // the file is left alone. Throws platform::WriteError when the file cannot be written.
    Result DownLoad(const std::string &url, const std::string &path,
        const std::optional<std::string> &sha256 = std::nullopt);

    // Whether a download waits right now.
    bool busy() const { return m_reply != nullptr; }
    // Ends the download that waits as a failed one, without a message.
    void abort();

    // The failure message.
    static const std::string &failureText();

signals:
    // The progress of the body: the expected size (0 when unknown), then the bytes so far,
    // then the end, whether the download succeeded or not.
    void workBegin(qint64 expected);
    void work(qint64 count);
    void workEnd();

private:
    bool fetch(const std::string &url, QByteArray &body);

    UserNotices &m_notices;
    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    bool m_aborted = false;
};

} // namespace lunor::gui
