// The main window's network steps: the version check of the creation step and the daily time
// synchronisation of the show step, against servers of the test's own on 127.0.0.1.
#include "GuiTestSupport.h"
#include "PluginHelper.h"
#include "TestServers.h"
#include "app/Program.h"
#include "app/TForm_Main.h"
#include "gui/QtUserNotices.h"
#include "kelmu/KelmuFunctions.h"
#include "platform/Clock.h"
#include "platform/ClockSetter.h"
#include "settings/IniStore.h"
#include "settings/SntpClient.h"

#include <QDate>
#include <QDesktopServices>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lunor::gui {
namespace {

using Kind = test::NoticeRecorder::Kind;
using Mode = test::SntpResponder::Mode;

// Keeps every offset the window asks for in shifts and answers each with Result::Set, so the tests
// can check the amount and the count of shifts without the system clock being touched.
class RecordingClockSetter final : public platform::ClockSetter
{
public:
    std::vector<std::chrono::microseconds> shifts;
    Result shift(std::chrono::microseconds offset) override
    {
        shifts.push_back(offset);
        return Result::Set;
    }
};

class OnlineTest : public ::testing::Test
{
protected:
    // Routes every http URL the program opens to the catcher's "open" slot, so an offer of the web
    // site ends up in catcher.opened instead of a browser.
    OnlineTest() { QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open"); }
    ~OnlineTest() override
    {
        // Resets the window before the program it was given by reference, and both before the
        // folder, server and recorders are destroyed; the handler is removed only after both are
        // gone.
        window.reset();
        program.reset();
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    // The creation step runs here, with the test's server as the web site unless the test
    // names another; the window stays hidden.
    TForm_Main &create(const std::optional<std::string> &website = std::nullopt)
    {
        // Calling create a second time is done only after window and program have been reset, as
        // the loop in the failure test does for each port.
        program = std::make_unique<Program>(
            folder.path(), kelmu, platform::systemClock(), qtNotices, test::helperModules());
        // value_or fills in the test server's site only when no value was passed, so an explicit
        // empty string reaches the window unchanged.
        window = std::make_unique<TForm_Main>(
            *program, qtNotices, nullptr, &setter, website.value_or(server.site()));
        return *window;
    }

    // Shows the window and waits until its show step has ended.
    void showAndWait(TForm_Main &main, const std::function<bool()> &done)
    {
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        // Waits up to 20 seconds for the test's own condition to become true.
        EXPECT_TRUE(QTest::qWaitFor(done, 20000));
        // The extra 100 ms lets events queued after the condition turned true run before the test
        // checks anything.
        QTest::qWait(100);
    }

    // The creation step with the synchronisation on and the responder as the time server.
    TForm_Main &createWithTimeServer(const test::SntpResponder &responder, bool on = true)
    {
        // The config is written before create because the creation step reads it; CB_time switches
        // the synchronisation and CB_timeser names the server it asks.
        folder.writeConfig(
            std::string("[config]\nCB_time=") + (on ? "1" : "0") + "\nCB_timeser=127.0.0.1\n");
        TForm_Main &main = create();
        // The port is set between creation and showing, since the time is fetched in the show
        // step; the client is found by its object name "sertime".
        main.findChild<SntpClient *>(QStringLiteral("sertime"))->setPort(responder.port());
        return main;
    }

    // Converts the notices of one kind to std::string so they compare directly against vectors of
    // literals.
    std::vector<std::string> texts(Kind kind) const
    {
        std::vector<std::string> found;
        for (const auto &notice : notices.ofKind(kind))
            found.push_back(notice.text.toStdString());
        return found;
    }

    std::string stored(const char *key) const
    {
        // Reads CFG.dll afresh on each call; "(none)" comes back when the key is absent, which the
        // tests use to tell whether a day was stored.
        return IniStore(folder.file("CFG.dll")).readString("config", key, "(none)");
    }

    test::ProgramFolder folder;
    test::HttpTestServer server;
    test::NoticeRecorder notices;
    test::UrlCatcher catcher;
    RecordingClockSetter setter;
    LibraryKelmuFunctions kelmu;
    QtUserNotices qtNotices;
    // Both are built per test by create; window holds a reference to *program.
    std::unique_ptr<Program> program;
    std::unique_ptr<TForm_Main> window;
};

TEST_F(OnlineTest, WithoutTheCheckNothingIsFetched)
{
    // The server offers a version, but with CB_wnew=0 the file must never be requested.
    server.files().write("soft/lunortime/MainNew.dll", "9.9.9.9");
    folder.writeConfig("[config]\nCB_wnew=0\n");
    create();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(OnlineTest, WithoutAWebSiteTheCheckIsSkippedSilently)
{
    server.files().write("soft/lunortime/MainNew.dll", "9.9.9.9");
    folder.writeConfig("[config]\nCB_wnew=1\n");
    // An explicit empty site, not nullopt, so value_or does not substitute the server.
    TForm_Main &main = create(std::string());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(notices.notices.empty());
    EXPECT_TRUE(catcher.opened.isEmpty());
    EXPECT_TRUE(main.windowTitle().startsWith(QStringLiteral("Lunor定时系统 v")));
}

TEST_F(OnlineTest, ANewerOrOlderVersionOffersTheWebSite)
{
    // A version that differs from the build's own, followed by a line ending.
    server.files().write("soft/lunortime/MainNew.dll", "0.0.0.1\r\n");
    folder.writeConfig("[config]\nCB_wnew=1\n");
    // Makes the confirmation answer yes, so the web site gets opened.
    notices.answer = true;
    create();
    const auto asked = notices.ofKind(Kind::Confirm);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("有更新"));
    EXPECT_EQ(asked[0].text, QStringLiteral("已经有了新的版本，请问是否登陆网站下载最新程序？"));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl(QString::fromStdString(server.site())));
    EXPECT_FALSE(folder.exists("MainNew.dll"));
    // Exactly the request of the check.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].line, "GET /soft/lunortime/MainNew.dll HTTP/1.1");
    EXPECT_EQ(requests[0].header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
}

TEST_F(OnlineTest, TheSameVersionSaysNothing)
{
    // The first line matches the build's version; further lines after it do not make it count as
    // different.
    server.files().write("soft/lunortime/MainNew.dll", LUNOR_TEST_VERSION "\r\nnotes\r\n");
    folder.writeConfig("[config]\nCB_wnew=1\n");
    create();
    EXPECT_TRUE(notices.notices.empty());
    EXPECT_TRUE(catcher.opened.isEmpty());
    EXPECT_FALSE(folder.exists("MainNew.dll"));
}

TEST_F(OnlineTest, AnErrorReplyShowsOneMessageAndTheProgramStarts)
{
    folder.writeConfig("[config]\nCB_wnew=1\n");
    // The site points at a path that answers 404, so the fetch fails; one plain notice follows and
    // the window is still built.
    TForm_Main &main = create(server.url("/status/404"));
    EXPECT_EQ(texts(Kind::Plain), std::vector<std::string> { "下载失败，请检查网络是否连接！" });
    EXPECT_EQ(notices.notices.size(), 1u);
    EXPECT_FALSE(folder.exists("MainNew.dll"));
    EXPECT_TRUE(main.windowTitle().startsWith(QStringLiteral("Lunor定时系统 v")));
}

TEST_F(OnlineTest, TheShowStepSetsTheClockOnceADay)
{
    test::SntpResponder responder(Mode::Good, 60);
    TForm_Main &main = createWithTimeServer(responder);
    showAndWait(main, [&] { return stored("autotime") != "(none)"; });
    ASSERT_EQ(setter.shifts.size(), 1u);
    // The shift must come within half a second of 60 s.
    EXPECT_NEAR(std::chrono::duration<double>(setter.shifts[0]).count(), 60.0, 0.5);
    const DateTime day = IniStore(folder.file("CFG.dll")).readDate("config", "autotime", {});
    const QDate today = QDate::currentDate();
    EXPECT_EQ(QDate(day.year, day.month, day.day), today);
    EXPECT_TRUE(notices.notices.empty());

    // A later showing on the same day asks nobody.
    main.hide();
    // Showing again on the same day, with today already stored, must not send a second request
    // within 300 ms.
    main.show();
    QTest::qWait(300);
    EXPECT_EQ(responder.requests().size(), 1u);
}

TEST_F(OnlineTest, ABadReplyNeverSetsTheClock)
{
    test::SntpResponder responder(Mode::KissOfDeath, 60);
    TForm_Main &main = createWithTimeServer(responder);
    showAndWait(main, [&] { return stored("autotime") != "(none)"; });
    // The condition above waited for autotime, so the day is stored even though no shift was made.
    EXPECT_EQ(responder.requests().size(), 1u);
    EXPECT_TRUE(setter.shifts.empty());
    // No answer is no error: the day is done.
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(OnlineTest, ATimeBeforeTheBuildOrNobodyListeningFailsAndStoresNothing)
{
    // A server 30 years back, and a port where nothing listens.
    quint16 closed = 0;
    {
        // A responder made and destroyed in this block leaves behind a port number nothing listens
        // on.
        test::SntpResponder gone;
        closed = gone.port();
    }
    test::SntpResponder past(Mode::Good, -946'728'000);
    for (const quint16 port : { past.port(), closed }) {
        // Each round starts with a fresh program and window and an empty recorder, so each port's
        // failure is checked on its own.
        window.reset();
        program.reset();
        notices.notices.clear();
        folder.writeConfig("[config]\nCB_time=1\nCB_timeser=127.0.0.1\n");
        TForm_Main &main = create();
        main.findChild<SntpClient *>(QStringLiteral("sertime"))->setPort(port);
        // Waits for the notice rather than for autotime, because a failure stores no day.
        showAndWait(main, [&] { return !notices.notices.empty(); });
        EXPECT_EQ(
            texts(Kind::Plain), std::vector<std::string> { "从服务器\"127.0.0.1\"获取时间失败！" })
            << port;
        EXPECT_EQ(stored("autotime"), "(none)") << port;
    }
    // Only the first round reaches a listener, and it is asked exactly once.
    EXPECT_EQ(past.requests().size(), 1u);
    EXPECT_TRUE(setter.shifts.empty());
}

TEST_F(OnlineTest, SwitchedOffMeansNoTraffic)
{
    test::SntpResponder responder(Mode::Good, 60);
    TForm_Main &main = createWithTimeServer(responder, false);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Nothing is expected to happen, so there is no condition to wait for, only a fixed pause.
    QTest::qWait(300);
    EXPECT_TRUE(responder.requests().empty());
    EXPECT_EQ(stored("autotime"), "(none)");
}

TEST_F(OnlineTest, AnUnknownServerIsNamedAndTriedAgainAtTheNextShowing)
{
    // No resolver is ever asked for a name with a label this long.
    const std::string unknownServer = std::string(70, 'a') + ".example";
    folder.writeConfig("[config]\nCB_time=1\nCB_timeser=" + unknownServer + "\n");
    TForm_Main &main = create();
    showAndWait(main, [&] { return !notices.notices.empty(); });
    // The message names the server exactly as written in the config.
    const std::string message = "从服务器\"" + unknownServer + "\"获取时间失败！";
    EXPECT_EQ(texts(Kind::Plain), std::vector<std::string> { message });
    EXPECT_EQ(stored("autotime"), "(none)");
    main.hide();
    // No day was stored, so showing the window again makes a second attempt; the wait ends when
    // the second notice appears.
    showAndWait(main, [&] { return notices.notices.size() == 2; });
    EXPECT_EQ(texts(Kind::Plain), (std::vector<std::string> { message, message }));
    EXPECT_TRUE(setter.shifts.empty());
}

} // namespace
} // namespace lunor::gui
