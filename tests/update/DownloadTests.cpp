/*
 * Drives Downloader against a local test HTTP(S) server. The tests check the request it sends, the
 * result it returns, the messages it shows through a RecordingNotices, and that a failed download
 * leaves the target file as it was. They also check the progress signals and that a stalled
 * download still lets the event loop run. Each test gets a fresh downloader, notice recorder and
 * target folder from the fixture.
 */
#include "update/Downloader.h"

#include "RecordingNotices.h"
#include "TempFolder.h"
#include "TestServers.h"
#include "gui/SecondTimer.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lunor::gui {
namespace {

using Result = Downloader::Result;

// Notice texts are kept in code page 936, so the expected message is converted the same way before
// it is compared.
const std::string Failure = platform::utf8ToGbk("下载失败，请检查网络是否连接！");

class DownloadTest : public ::testing::Test
{
protected:
    // The texts of the messages shown.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> texts;
        for (const auto &notice : notices.notices)
            texts.push_back(notice.text);
        return texts;
    }

    test::RecordingNotices notices;
    // Declared after notices because the downloader takes it at construction; this member order is
    // what makes notices exist first.
    Downloader h { notices };
    test::TempFolder target;
};

TEST_F(DownloadTest, SendsExactlyTheClientsRequest)
{
    test::HttpTestServer server;
    server.files().write("soft/lunortime/MainNew.dll", "1.0.0.0\r\n");
    ASSERT_EQ(h.DownLoad(server.url("/soft/lunortime/MainNew.dll"), target.file("MainNew.dll")),
        Result::Saved);
    EXPECT_EQ(target.read("MainNew.dll"), "1.0.0.0\r\n");
    EXPECT_TRUE(notices.notices.empty());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto &request = requests[0];
    EXPECT_EQ(request.line, "GET /soft/lunortime/MainNew.dll HTTP/1.1");
    EXPECT_EQ(request.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(request.header("Accept"), "text/html, */*");
    EXPECT_EQ(request.header("Content-Type"), "text/html");
    EXPECT_EQ(request.header("Content-Length"), std::nullopt);
    EXPECT_EQ(request.header("Range"), std::nullopt);
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    EXPECT_EQ(request.header("Proxy-Authorization"), std::nullopt);
    EXPECT_EQ(request.header("Host"), server.site().substr(7));
}

TEST_F(DownloadTest, WorksOverHttps)
{
    test::HttpTestServer server(true);
    server.files().write("NewList.dll", "[a]\r\n");
    // On failure, the first message shown is printed to explain why.
    ASSERT_EQ(h.DownLoad(server.url("/NewList.dll"), target.file("NewList.dll")), Result::Saved)
        << (notices.notices.empty() ? "" : notices.notices[0].text);
    EXPECT_EQ(target.read("NewList.dll"), "[a]\r\n");
}

TEST_F(DownloadTest, AFailureShowsOneMessageAndLeavesTheFileAlone)
{
    test::HttpTestServer server;
    server.files().write("module.dll", "new module");
    const struct
    {
        const char *what;
        std::string url;
    } cases[] = {
        { "not found", server.url("/status/404") },
        { "server error", server.url("/status/500") },
        { "no content is a success only for 2xx", server.url("/status/304") },
        { "redirect not followed", server.url("/redirect/module.dll") },
        { "nothing listens", "http://127.0.0.1:1/module.dll" },
        { "endless body", server.url("/endless") },
        { "announced over 64 MiB", server.url("/huge") },
        { "not a web address", "ftp://127.0.0.1/module.dll" },
    };
    // Each case runs once with no file present and once over an installed one; a failure must
    // neither create, remove nor change the file.
    for (const bool existing : { false, true }) {
        for (const auto &c : cases) {
            // Cleared for each case, so every failure is checked to show exactly one message.
            notices.notices.clear();
            if (existing)
                target.write("module.dll", "installed module");
            EXPECT_EQ(h.DownLoad(c.url, target.file("module.dll")), Result::Failed) << c.what;
            EXPECT_EQ(shown(), std::vector<std::string> { Failure }) << c.what;
            EXPECT_EQ(target.exists("module.dll"), existing) << c.what;
            if (existing) {
                EXPECT_EQ(target.read("module.dll"), "installed module") << c.what;
            }
        }
    }
    // Nothing but the file itself is ever left in the folder (no temporary files).
    EXPECT_EQ(
        platform::listDirectory(target.path(), "*"), std::vector<std::string> { "module.dll" });
}

// The installed file is replaced only when the body matches the given digest.
TEST_F(DownloadTest, ADigestMustMatchTheWholeBody)
{
    test::HttpTestServer server;
    server.files().write("module.dll", "abc");
    const std::string digestOfAbc
        = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    target.write("module.dll", "installed");
    // A digest of 64 zeros does not match, so the result is DigestMismatch and the installed file
    // stays.
    EXPECT_EQ(
        h.DownLoad(server.url("/module.dll"), target.file("module.dll"), std::string(64, '0')),
        Result::DigestMismatch);
    // A body that arrived whole is no network failure: the caller says why it refuses it.
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(target.read("module.dll"), "installed");
    EXPECT_EQ(h.DownLoad(server.url("/module.dll"), target.file("module.dll"), digestOfAbc),
        Result::Saved);
    EXPECT_EQ(target.read("module.dll"), "abc");
}

TEST_F(DownloadTest, ARefusedWriteReachesTheCaller)
{
    test::HttpTestServer server;
    server.files().write("module.dll", "abc");
    // A target folder that does not exist makes the save fail; this comes out as a thrown
    // WriteError, not as a Failed result.
    EXPECT_THROW(h.DownLoad(server.url("/module.dll"), target.file("missing-folder/module.dll")),
        platform::WriteError);
}

TEST_F(DownloadTest, ProgressFollowsTheBody)
{
    test::HttpTestServer server;
    server.files().write("module.dll", std::string(20000, 'm'));
    std::vector<std::string> events;
    QObject::connect(&h, &Downloader::workBegin,
        [&](qint64 expected) { events.push_back("begin " + std::to_string(expected)); });
    QObject::connect(&h, &Downloader::work, [&](qint64 count) {
        // Keeps the first event of each run of work events plus the one at 20000, so the list
        // stays short however the body is split.
        if (events.empty() || events.back().rfind("work", 0) != 0 || count == 20000)
            events.push_back("work " + std::to_string(count));
    });
    QObject::connect(&h, &Downloader::workEnd, [&] { events.emplace_back("end"); });
    ASSERT_EQ(h.DownLoad(server.url("/slow/module.dll"), target.file("module.dll")), Result::Saved);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), "begin 20000");
    // The last progress reported before the end must be the whole 20000-byte body.
    EXPECT_EQ(events[events.size() - 2], "work 20000");
    EXPECT_EQ(events.back(), "end");
}

TEST_F(DownloadTest, TheTimerKeepsOnePassPerSecondWhileTheServerNeverAnswers)
{
    test::HttpTestServer server;
    SecondTimer timer;
    std::vector<qint64> ticks;
    QObject::connect(
        &timer, &SecondTimer::tick, [&] { ticks.push_back(QDateTime::currentSecsSinceEpoch()); });
    // The test ends the wait after a while; the program's own read waits without limit.
    QTimer::singleShot(4500, [&] { h.abort(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(h.DownLoad(server.url("/hang"), target.file("never.dll")), Result::Failed);
    EXPECT_GE(clock.elapsed(), 4000);
    ASSERT_GE(ticks.size(), 4u);
    // Ticks exactly one second apart show that no pass was skipped or doubled during the wait.
    for (std::size_t i = 1; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i] - ticks[i - 1], 1);
    // The aborted download creates no file.
    EXPECT_FALSE(target.exists("never.dll"));
    // An aborted wait is no network failure to report.
    EXPECT_TRUE(notices.notices.empty());
}

} // namespace
} // namespace lunor::gui
