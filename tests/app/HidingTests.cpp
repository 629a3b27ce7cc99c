// Hiding the main window and the ways back: the button "隐藏程序", the tray icon and its menu,
// the show-window hot key and the show step, under the offscreen platform. The hot key's way
// from the desktop to the window goes through a fake desktop portal on a private session bus.
#include "FakeDesktop.h"
#include "GuiTestSupport.h"
#include "HotKeyPresses.h"
#include "ProgramWindow.h"
#include "app/TForm_Main.h"
#include "gui/SecondTimer.h"

#include "platform/HotKey.h"
#include "settings/IniStore.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lunor::test {
namespace {

using gui::TForm_Main;
using platform::ModAlt;
using platform::ModControl;
using platform::ModShift;
using platform::ModWin;

class HidingTest : public ::testing::Test
{
protected:
    HidingTest()
    {
        // No desktop service of this machine takes part: no portal, no X server.
        m_environment.set("XDG_SESSION_TYPE", std::string("x11"));
        m_environment.set("WAYLAND_DISPLAY", std::nullopt);
        m_environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.file("no-bus"));
    }

    // The window goes before the desktop services a test started for it.
    void TearDown() override { program.reset(); }

    // Creates the main window over the folder and shows it when the program entry would.
    TForm_Main &start()
    {
        program = std::make_unique<ProgramWindow>(folder.path());
        window = &program->window;
        window->findChild<gui::SecondTimer *>(QStringLiteral("Time"))->blockSignals(true);
        shows = std::make_unique<QSignalSpy>(window, &TForm_Main::showStepDone);
        if (window->showAtStart()) {
            window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        return *window;
    }

    QSystemTrayIcon *trayIcon() { return child<QSystemTrayIcon>(*window, "Icon"); }
    bool trayShown() { return trayIcon()->isVisible(); }

    void storeConfig(const char *key, const char *value)
    {
        IniStore(folder.file("CFG.dll")).writeString("config", key, value);
    }

    ProgramFolder folder;
    NoticeRecorder notices;
    std::unique_ptr<ProgramWindow> program;
    TForm_Main *window = nullptr;
    std::unique_ptr<QSignalSpy> shows;

private:
    ScopedEnvironment m_environment;
};

// ---------------------------------------------------------------------------------------------
// Start-up

struct StartCase
{
    const char *config;
    bool windowShown;
    bool trayShown;
};

class StartUpTest : public HidingTest, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(StartUpTest, TrayIconStandsForAWindowThatStartsHidden)
{
    folder.writeConfig(GetParam().config);
    start();
    EXPECT_EQ(window->showAtStart(), GetParam().windowShown);
    EXPECT_EQ(window->isVisible(), GetParam().windowShown);
    EXPECT_EQ(trayShown(), GetParam().trayShown);
    // The show step runs with the first showing, and not for a window that starts hidden.
    EXPECT_EQ(shows->count(), GetParam().windowShown ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, StartUpTest,
    ::testing::Values(StartCase { "", true, false },
        StartCase { "[config]\nCB_hidewindow=0\nCB_icohide=0\n", true, false },
        StartCase { "[config]\nCB_hidewindow=0\nCB_icohide=1\nhotkey=K\n", true, false },
        StartCase { "[config]\nCB_hidewindow=1\n", false, true },
        StartCase { "[config]\nCB_hidewindow=1\nCB_icohide=0\nhotkey=K\n", false, true },
        StartCase { "[config]\nCB_hidewindow=1\nCB_icohide=1\nhotkey=K\n", false, false },
        // No letter stored: no icon, no hot key, and no harm.
        StartCase { "[config]\nCB_hidewindow=1\nCB_icohide=1\n", false, false },
        StartCase { "[config]\nCB_hidewindow=1\nCB_icohide=1\nhotkey=\n", false, false }));

// ---------------------------------------------------------------------------------------------
// Hiding and showing

TEST_F(HidingTest, HidingShowsTheIconAsTheSettingReadsAtThatMoment)
{
    const struct
    {
        const char *icohide;
        bool trayShown;
    } cases[] = { { "0", true }, { "1", false }, { "0", true } };
    start();
    for (const auto &c : cases) {
        // Changed during the run, as the settings window does.
        storeConfig("CB_icohide", c.icohide);
        QTest::mouseClick(child<QPushButton>(*window, "yincang"), Qt::LeftButton);
        EXPECT_FALSE(window->isVisible()) << c.icohide;
        EXPECT_EQ(trayShown(), c.trayShown) << c.icohide;
        window->ShowFormClick();
    }
}

TEST_F(HidingTest, MenuEntryAndDoubleClickShowTheWindowAndRemoveTheIcon)
{
    const struct
    {
        const char *way;
        std::function<void(QSystemTrayIcon *)> use;
    } ways[] = {
        { "显示窗口",
            [](QSystemTrayIcon *icon) {
                QMenu *menu = icon->contextMenu();
                ASSERT_NE(menu, nullptr);
                EXPECT_EQ(menu->objectName(), QStringLiteral("Iconmenu"));
                ASSERT_EQ(menu->actions().size(), 1);
                QAction *entry = menu->actions().front();
                EXPECT_EQ(entry->objectName(), QStringLiteral("ShowForm"));
                EXPECT_EQ(entry->text(), QStringLiteral("显示窗口"));
                entry->trigger();
            } },
        { "double-click",
            [](QSystemTrayIcon *icon) { emit icon->activated(QSystemTrayIcon::DoubleClick); } },
    };
    for (const auto &way : ways) {
        folder.writeConfig("[config]\nCB_hidewindow=1\n");
        start();
        ASSERT_TRUE(trayShown());
        way.use(trayIcon());
        EXPECT_TRUE(window->isVisible()) << way.way;
        EXPECT_FALSE(trayShown()) << way.way;
        EXPECT_EQ(shows->count(), 1) << way.way;

        // Also when the window is visible already: the icon goes, the show step does not rerun.
        trayIcon()->show();
        way.use(trayIcon());
        EXPECT_FALSE(trayShown()) << way.way;
        EXPECT_EQ(shows->count(), 1) << way.way;
    }
}

TEST_F(HidingTest, TheIconsTooltipNamesTheNextArmedRowWhileTheIconIsShown)
{
    folder.writeConfig("[config]\nCB_save=1\n");
    folder.writeMission(
        "[1]\n1=A - 倒计时方式\n2=记录器\n3=稍后\n4=剩余时间\n5=保留\n6=100\n7=100\n8=0\nbool=1\n"
        "[2]\n1=A - 倒计时方式\n2=记录器\n3=停止的\n4=剩余时间\n5=保留\n6=5\n7=5\n8=0\nbool=0\n"
        "[3]\n1=A - 循环方式\n2=备份\n3=备份 "
        "/home/用户/文档/很长很长的一个路径/还有更多的文字在这里\n"
        "4=剩余时间\n5=\n6=70\n7=70\n8=2\nbool=1\n");
    start();
    const auto tip = [this] { return trayIcon()->toolTip(); };
    const QString next
        = QStringLiteral("Lunor定时系统\n下一个任务：备份（备份 "
                         "/home/用户/文档/很长很长的一个路径/还有更多的文…）\n剩余时间：");

    QTest::mouseClick(child<QPushButton>(*window, "yincang"), Qt::LeftButton);
    ASSERT_TRUE(trayShown());
    EXPECT_EQ(tip(), next + QStringLiteral("0:1:10"));
    window->TimeTimer();
    EXPECT_EQ(tip(), next + QStringLiteral("0:1:9"));

    // Not shown, the tooltip is left alone; shown again, it is up to date at once.
    window->ShowFormClick();
    window->TimeTimer();
    EXPECT_EQ(tip(), next + QStringLiteral("0:1:9"));
    window->yincangClick();
    EXPECT_EQ(tip(), next + QStringLiteral("0:1:8"));
}

TEST_F(HidingTest, TheIconsTooltipSaysWhenNoTaskIsArmed)
{
    folder.writeConfig("[config]\nCB_save=1\nCB_hidewindow=1\n");
    folder.writeMission(
        "[1]\n1=A - 倒计时方式\n2=记录器\n3=\n4=剩余时间\n5=保留\n6=5\n7=5\n8=0\nbool=0\n");
    start();
    ASSERT_TRUE(trayShown());
    EXPECT_EQ(trayIcon()->toolTip(), QStringLiteral("Lunor定时系统\n没有等待执行的任务"));
}

TEST_F(HidingTest, ASingleClickOnTheIconDoesNothing)
{
    folder.writeConfig("[config]\nCB_hidewindow=1\n");
    start();
    emit trayIcon()->activated(QSystemTrayIcon::Trigger);
    emit trayIcon()->activated(QSystemTrayIcon::MiddleClick);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(trayShown());
}

TEST_F(HidingTest, ShowStepRunsAtEveryShowingFromHidden)
{
    start();
    ASSERT_EQ(shows->count(), 1);
    window->ShowFormClick(); // visible already
    EXPECT_EQ(shows->count(), 1);
    for (int showing = 2; showing <= 3; ++showing) {
        window->yincangClick();
        window->ShowFormClick();
        EXPECT_EQ(shows->count(), showing);
    }
}

// ---------------------------------------------------------------------------------------------
// The hot-key handler

struct KeyCase
{
    const char *stored; // the stored `hotkey`; nullptr: none
    unsigned keyCode;
    unsigned modifiers;
    bool shows;
};

class HotKeyHandlerTest : public HidingTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(HotKeyHandlerTest, OnlyCtrlAndTheStoredLetterShowTheWindow)
{
    const KeyCase &c = GetParam();
    folder.writeConfig("[config]\nCB_hidewindow=1\nCB_icohide=0\n");
    start();
    // The letter is read at each press, so a letter changed during the run counts at once.
    if (c.stored)
        storeConfig("hotkey", c.stored);
    ASSERT_TRUE(trayShown());

    EXPECT_EQ(window->WMHotKey(c.keyCode, c.modifiers), c.shows);
    EXPECT_EQ(window->isVisible(), c.shows);
    EXPECT_EQ(shows->count(), c.shows ? 1 : 0);
    // The hot key leaves the tray icon as it is.
    EXPECT_TRUE(trayShown());
}

INSTANTIATE_TEST_SUITE_P(Presses, HotKeyHandlerTest,
    ::testing::Values(KeyCase { "K", 'K', ModControl, true },
        KeyCase { "K", 'K', ModControl | ModShift, false },
        KeyCase { "K", 'K', ModControl | ModAlt, false },
        KeyCase { "K", 'K', ModControl | ModWin, false }, KeyCase { "K", 'K', 0, false },
        KeyCase { "K", 'K', ModShift, false }, KeyCase { "K", 'J', ModControl, false },
        // Only the first character counts.
        KeyCase { "KX", 'K', ModControl, true }, KeyCase { "KX", 'X', ModControl, false },
        // Nothing stored: no press matches, not even a key code 0.
        KeyCase { nullptr, 'K', ModControl, false }, KeyCase { "", 'K', ModControl, false },
        KeyCase { "", 0, ModControl, false }));

TEST_F(HidingTest, HotKeyShowsAWindowThatIsVisibleAlreadyWithoutRerunningTheShowStep)
{
    folder.writeConfig("[config]\nhotkey=K\n");
    start();
    EXPECT_TRUE(window->WMHotKey('K', ModControl));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(shows->count(), 1);
}

// ---------------------------------------------------------------------------------------------
// The hot key through the desktop: registration at start-up and the portal's Activated signal

class PortalHotKeyTest : public HidingTest
{
protected:
    PortalHotKeyTest()
    {
        m_session.set("XDG_SESSION_TYPE", std::string("wayland"));
        m_bus = std::make_unique<PrivateBus>();
        m_portal = std::make_unique<FakeDesktop>(std::vector<std::string> { "portal" });
    }

    FakeDesktop &portal() { return *m_portal; }

private:
    ScopedEnvironment m_session;
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<FakeDesktop> m_portal;
};

TEST_F(PortalHotKeyTest, ActivatedShortcutShowsTheHiddenWindow)
{
    folder.writeConfig("[config]\nCB_hidewindow=1\nCB_icohide=1\nhotkey=K\n");
    start();
    ASSERT_TRUE(waitFor([&] { return portal().count("GlobalShortcuts.BindShortcuts") == 1; }));
    std::string bind;
    for (const std::string &call : portal().calls()) {
        if (call.starts_with("GlobalShortcuts.BindShortcuts"))
            bind = call;
    }
    EXPECT_NE(bind.find("'preferred_trigger': 'CTRL+k'"), std::string::npos) << bind;
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(trayShown());

    portal().activateShortcuts();
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
    EXPECT_EQ(shows->count(), 1);
    EXPECT_FALSE(trayShown());
}

TEST_F(PortalHotKeyTest, NothingIsRegisteredWithTheIconOnOrWithoutALetter)
{
    const char *configs[] = {
        "[config]\nCB_hidewindow=1\nCB_icohide=0\nhotkey=K\n",
        "[config]\nCB_hidewindow=1\nCB_icohide=1\n",
        "[config]\nCB_hidewindow=1\nCB_icohide=1\nhotkey=\n",
    };
    for (const char *config : configs) {
        folder.writeConfig(config);
        start();
        // Let a registration that should not be there reach the portal.
        QTest::qWait(300);
        EXPECT_EQ(portal().count("GlobalShortcuts."), 0) << config;
        EXPECT_FALSE(window->isVisible());
    }
}

} // namespace
} // namespace lunor::test
