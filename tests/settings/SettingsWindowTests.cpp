// The settings window driven through its controls, by object name, under the offscreen platform,
// beside the main window it reports to.
#include "GuiTestSupport.h"
#include "ProgramWindow.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "app/TForm_Main.h"
#include "gui/SecondTimer.h"
#include "settings/TForm_Config.h"

#include "common/SettingKeys.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "settings/IniStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace lunor::test {
namespace {

using gui::TForm_Config;
using Kind = NoticeRecorder::Kind;

// Fixture shared by all tests in this file. open() builds the program window and the settings
// window on demand, so a test can first write files into the program folder. The fixture owns the
// settings window through a raw pointer, and TearDown deletes it.
class SettingsWindowTest : public ::testing::Test
{
protected:
    // Looping tests call TearDown themselves between cases, and gtest calls it once more at the
    // end. Nulling config makes that last call harmless, because deleting a null pointer and
    // resetting an empty unique_ptr both do nothing.
    void TearDown() override
    {
        // The settings window was built over the program's config and notice sink, so it is
        // destroyed before the program it refers to.
        delete config;
        config = nullptr;
        program.reset();
        // The style sheet belongs to the whole application and skin tests set it. Clearing it lets
        // every later test or loop case start with the plain look.
        qApp->setStyleSheet(QString());
    }

    // The main window (not shown) and the settings window over the folder, linked as the
    // program entry links them.
    TForm_Config &open()
    {
        // Replaces any earlier program window, which matters when a loop calls open() again after
        // TearDown.
        program = std::make_unique<ProgramWindow>(folder.path());
        // The timer's signals are blocked so that its ticks reach no connected slot while a test
        // runs.
        program->window.findChild<gui::SecondTimer *>(QStringLiteral("Time"))->blockSignals(true);
        // The settings window reads and writes the program's own config and reports through the
        // program's notice sink, as the running program would.
        config = new TForm_Config(program->program.config(), folder.path(), program->notices);
        program->window.setOtherWindows(config, nullptr, nullptr, nullptr);
        return *config;
    }

    // Positions, geometry and mouse clicks are only meaningful once the window is exposed. A
    // timeout is recorded as a failure, but the test goes on.
    TForm_Config &openShown()
    {
        open();
        config->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(config));
        return *config;
    }

    // Both lookups are by object name. control() needs open() to have run first, because config is
    // null before that.
    template <typename T> T *control(const char *name) { return child<T>(*config, name); }
    template <typename T> T *mainControl(const char *name)
    {
        return child<T>(program->window, name);
    }

    void click(const char *name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }

    // Clicks an entry of the group bar.
    void clickEntry(int row)
    {
        auto *bar = control<QListWidget>("fenlei");
        QTest::mouseClick(
            bar->viewport(), Qt::LeftButton, {}, bar->visualItemRect(bar->item(row)).center());
    }

    // Returns the object name of the current stacked page: "pifu", "sys" or "time".
    QString pageInFront()
    {
        return control<QStackedWidget>("pages")->currentWidget()->objectName();
    }

    // Reads CFG.dll back from disk with a fresh IniStore each time, so it sees only what was
    // actually written, converted from GBK to UTF-8. "missing" is the default for an absent key,
    // and tests compare against it to prove nothing was stored.
    std::string stored(const char *section, const char *key)
    {
        return platform::gbkToUtf8(
            IniStore(folder.file("CFG.dll")).readString(section, key, "missing"));
    }

    // Clears the write bits for owner, group and others. The file must already exist, so callers
    // write a config first.
    void makeConfigReadOnly()
    {
        std::filesystem::permissions(folder.file("CFG.dll"),
            std::filesystem::perms::owner_write | std::filesystem::perms::group_write
                | std::filesystem::perms::others_write,
            std::filesystem::perm_options::remove);
    }

    ProgramFolder folder;
    TempFolder configHome;
    // Declared after configHome, so the temporary folder exists when the variable is set. The
    // variable points XDG_CONFIG_HOME there for the fixture's lifetime, which keeps autostart
    // entries inside the temporary folder.
    ScopedEnvironment xdgConfig { "XDG_CONFIG_HOME", configHome.path().c_str() };
    NoticeRecorder notices;
    std::unique_ptr<ProgramWindow> program;
    // Owned by the fixture and deleted in TearDown.
    TForm_Config *config = nullptr;
};

// ------------------------------------------------------------------------------------------
// Layout

struct PlacedControl
{
    const char *name;
    // Object name of the page that must be the control's direct parent.
    const char *page;
    // Position relative to that page.
    QPoint at;
    const char *caption; // button, check box or label text; nullptr for none
};

const PlacedControl placedControls[] = {
    { "pifu_list", "pifu", { 8, 8 }, nullptr },
    { "pifu_ok", "pifu", { 208, 216 }, "确定" },
    { "pifu_can", "pifu", { 320, 216 }, "取消" },
    { "CB_icohide", "sys", { 24, 24 }, "隐藏托盘中的图标" },
    { "hotkey1", "sys", { 56, 56 }, "呼出热键  Ctrl +    " },
    { "hotkey2", "sys", { 152, 52 }, nullptr },
    { "Label1", "sys", { 216, 56 }, "更改热键后，需要重新启动本程序。" },
    { "CB_ok", "sys", { 24, 88 }, "经确认后执行操作" },
    { "CB_save", "sys", { 24, 112 }, "自动保存任务列表" },
    { "CB_AutoRun", "sys", { 24, 136 }, "开机自动运行本程序" },
    { "CB_hidewindow", "sys", { 24, 160 }, "开始运行程序时隐藏主窗口" },
    { "CB_wnew", "sys", { 24, 184 }, "程序启动时检查主程序是否有更新" },
    { "sys_ok", "sys", { 216, 216 }, "确定" },
    { "sys_can", "sys", { 328, 216 }, "取消" },
    { "CB_time", "time", { 16, 24 }, "每天启动时与互联网时间自动同步" },
    { "timeserver", "time", { 40, 60 }, "同步时间服务器" },
    { "CB_timeser", "time", { 144, 56 }, nullptr },
    { "time_ok", "time", { 248, 216 }, "确定" },
    { "time_can", "time", { 336, 216 }, "取消" },
};

TEST_F(SettingsWindowTest, PagesAndControlsStandWhereTheLayoutPutsThem)
{
    openShown();
    EXPECT_EQ(config->windowTitle(), QStringLiteral("设置"));
    // The bar is 121 wide and each page 444, and 121 + 444 = 565, the window's width.
    EXPECT_EQ(config->size(), QSize(565, 260));
    EXPECT_EQ(config->pos(), QPoint(346, 284));
    EXPECT_EQ(control<QWidget>("RzGroupBar1")->geometry(), QRect(0, 0, 121, 260));
    for (const char *page : { "pifu", "sys", "time" }) {
        SCOPED_TRACE(page);
        auto *widget = control<QWidget>(page);
        EXPECT_EQ(widget->size(), QSize(444, 260));
        // Every page starts right of the group bar, at x = 121 in window coordinates.
        EXPECT_EQ(widget->mapTo(config, QPoint(0, 0)), QPoint(121, 0));
    }
    for (const PlacedControl &expected : placedControls) {
        SCOPED_TRACE(expected.name);
        auto *widget = control<QWidget>(expected.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(expected.page));
        EXPECT_EQ(widget->pos(), expected.at);
        // Each control must lie wholly inside the 444 x 260 page.
        EXPECT_TRUE(QRect(QPoint(0, 0), QSize(444, 260)).contains(widget->geometry()));
        if (expected.caption) {
            QString text;
            // Only buttons and labels give a caption. Any other widget leaves the text empty, so a
            // caption expected on it fails.
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                text = button->text();
            else if (auto *label = qobject_cast<QLabel *>(widget))
                text = label->text();
            EXPECT_EQ(text, QString::fromUtf8(expected.caption));
        }
        // Every push button on the pages must carry an icon.
        if (auto *button = qobject_cast<QPushButton *>(widget)) {
            EXPECT_FALSE(button->icon().isNull());
        }
    }
    EXPECT_EQ(control<QWidget>("pifu_list")->size(), QSize(145, 241));
    EXPECT_EQ(control<QWidget>("hotkey2")->width(), 49);
    EXPECT_EQ(control<QWidget>("CB_timeser")->width(), 129);
    for (const char *button : { "pifu_ok", "pifu_can", "sys_ok", "sys_can" })
        EXPECT_EQ(control<QWidget>(button)->size(), QSize(105, 25)) << button;
    for (const char *button : { "time_ok", "time_can" })
        EXPECT_EQ(control<QWidget>(button)->size(), QSize(83, 25)) << button;

    // The letters run A to Z, so index n is the letter 'A' + n. For example, index 3 is D, 6 is G
    // and 10 is K, which the cases below rely on.
    auto *letters = control<QComboBox>("hotkey2");
    ASSERT_EQ(letters->count(), 26);
    EXPECT_EQ(letters->itemText(0), QStringLiteral("A"));
    EXPECT_EQ(letters->itemText(25), QStringLiteral("Z"));
    auto *entries = control<QListWidget>("fenlei");
    ASSERT_EQ(entries->count(), 3);
    EXPECT_EQ(entries->item(0)->text(), QStringLiteral("皮肤设置"));
    EXPECT_EQ(entries->item(1)->text(), QStringLiteral("系统设置"));
    EXPECT_EQ(entries->item(2)->text(), QStringLiteral("时间设置"));
    EXPECT_EQ(control<QLabel>("fenleiCaption")->text(), QStringLiteral("设置"));
}

TEST_F(SettingsWindowTest, BeforeAnyLoadingTheLetterIsDAndTheServerTheDefault)
{
    open();
    // D is index 3, shown before any settings are read.
    EXPECT_EQ(control<QComboBox>("hotkey2")->currentText(), QStringLiteral("D"));
    EXPECT_EQ(control<QComboBox>("CB_timeser")->currentIndex(), 0);
    EXPECT_FALSE(control<QComboBox>("CB_timeser")->currentText().isEmpty());
}

TEST_F(SettingsWindowTest, EntriesBringTheirPagesToTheFrontAndEachShowingOpensOnSkins)
{
    openShown();
    EXPECT_EQ(pageInFront(), QStringLiteral("pifu"));
    clickEntry(1);
    EXPECT_EQ(pageInFront(), QStringLiteral("sys"));
    clickEntry(2);
    EXPECT_EQ(pageInFront(), QStringLiteral("time"));
    clickEntry(0);
    EXPECT_EQ(pageInFront(), QStringLiteral("pifu"));

    // Closed on the time page, it opens on the skin page again.
    clickEntry(2);
    config->close();
    config->show();
    EXPECT_EQ(pageInFront(), QStringLiteral("pifu"));
    EXPECT_EQ(control<QListWidget>("fenlei")->currentRow(), 0);
}

TEST_F(SettingsWindowTest, CancelOnEveryPageHidesTheWindowAndStoresNothing)
{
    openShown();
    for (const auto &[entry, button] :
        { std::pair { 0, "pifu_can" }, std::pair { 1, "sys_can" }, std::pair { 2, "time_can" } }) {
        SCOPED_TRACE(button);
        // Each cancel hides the window, so it is shown again before every page.
        config->show();
        clickEntry(entry);
        // A real change is made on the system and skin pages first, so the cancel is shown to
        // discard something rather than merely store nothing.
        if (entry == 1)
            QTest::mouseClick(control<QCheckBox>("CB_ok"), Qt::LeftButton);
        if (entry == 0)
            control<QListWidget>("pifu_list")->setCurrentRow(0);
        click(button);
        EXPECT_FALSE(config->isVisible());
    }
    // No cancel may write any key, and none may raise a notice.
    EXPECT_EQ(stored("config", keys::ConfirmBeforeRun), "missing");
    EXPECT_EQ(stored("config", "skin"), "missing");
    EXPECT_TRUE(notices.notices.empty());
}

// ------------------------------------------------------------------------------------------
// The system page

struct LoadCase
{
    const char *name;
    const char *file;
    bool trayHidden;
    // Expected text of the letter box. It is empty when the stored index falls outside 0 to 25 and
    // nothing is selected.
    const char *letter; // empty for no selection
    bool ok, save, autoRun, hide, checkNew;
};

// "capital section": [Config] is read as well, CB_ok=2 and CB_wnew=0x1 count as checked, and
// hotindex=25 gives Z. "hexadecimal letter": 0x0A is 10, which gives K, while CB_save=yes stays
// unchecked. "letter outside the list": 30 is past 25, so nothing is selected.
const LoadCase loadCases[] = {
    { "no file", nullptr, false, "D", false, false, false, false, false },
    { "every box on",
        "[config]\nCB_icohide=1\nCB_ok=1\nCB_save=1\nCB_AutoRun=1\n"
        "CB_hidewindow=1\nCB_wnew=1\nhotindex=0\n",
        true, "A", true, true, true, true, true },
    { "capital section", "[Config]\nCB_icohide=1\nhotindex=25\nCB_ok=2\nCB_wnew=0x1\n", true, "Z",
        true, false, false, false, true },
    { "hexadecimal letter", "[config]\nhotindex=0x0A\nCB_save=yes\n", false, "K", false, false,
        false, false, false },
    { "letter outside the list", "[config]\nhotindex=30\n", false, "", false, false, false, false,
        false },
};

TEST_F(SettingsWindowTest, SystemPageShowsTheStoredSettingsAtEveryClickOfItsEntry)
{
    for (const LoadCase &entry : loadCases) {
        SCOPED_TRACE(entry.name);
        if (entry.file)
            folder.writeConfig(entry.file);
        openShown();
        // A change on the page that is not saved is discarded by the next loading.
        clickEntry(1);
        // Flipping CB_wnew and clicking the entry again checks that each click reloads from the
        // file and drops the unsaved flip.
        QTest::mouseClick(control<QCheckBox>("CB_wnew"), Qt::LeftButton);
        clickEntry(1);
        EXPECT_EQ(pageInFront(), QStringLiteral("sys"));
        EXPECT_EQ(control<QCheckBox>("CB_icohide")->isChecked(), entry.trayHidden);
        EXPECT_EQ(control<QComboBox>("hotkey2")->currentText(), QString::fromUtf8(entry.letter));
        EXPECT_EQ(control<QCheckBox>("CB_ok")->isChecked(), entry.ok);
        EXPECT_EQ(control<QCheckBox>("CB_save")->isChecked(), entry.save);
        EXPECT_EQ(control<QCheckBox>("CB_AutoRun")->isChecked(), entry.autoRun);
        EXPECT_EQ(control<QCheckBox>("CB_hidewindow")->isChecked(), entry.hide);
        EXPECT_EQ(control<QCheckBox>("CB_wnew")->isChecked(), entry.checkNew);
        // The hot-key controls are enabled only while the tray icon is set to hidden.
        EXPECT_EQ(control<QComboBox>("hotkey2")->isEnabled(), entry.trayHidden);
        EXPECT_EQ(control<QLabel>("hotkey1")->isEnabled(), entry.trayHidden);
        TearDown();
        // Clears the stored settings so the next case loads only its own file.
        std::filesystem::remove(folder.file("CFG.dll"));
    }
}

TEST_F(SettingsWindowTest, HotKeyControlsFollowTheTrayBoxAtOnce)
{
    openShown();
    clickEntry(1);
    auto *tray = control<QCheckBox>("CB_icohide");
    EXPECT_FALSE(control<QComboBox>("hotkey2")->isEnabled());
    // The enabled state changes at each click of the tray box, without any saving.
    QTest::mouseClick(tray, Qt::LeftButton);
    EXPECT_TRUE(control<QComboBox>("hotkey2")->isEnabled());
    EXPECT_TRUE(control<QLabel>("hotkey1")->isEnabled());
    QTest::mouseClick(tray, Qt::LeftButton);
    EXPECT_FALSE(control<QComboBox>("hotkey2")->isEnabled());
    EXPECT_FALSE(control<QLabel>("hotkey1")->isEnabled());
}

TEST_F(SettingsWindowTest, SavingStoresEveryBoxHidesTheWindowAndSetsTheMainWindowsBoxes)
{
    openShown();
    clickEntry(1);
    // All four boxes start unchecked with no file, so each click turns one on.
    for (const char *box : { "CB_ok", "CB_save", "CB_hidewindow", "CB_wnew" })
        QTest::mouseClick(control<QCheckBox>(box), Qt::LeftButton);
    click("sys_ok");

    EXPECT_FALSE(config->isVisible());
    for (const char *key : { keys::ConfirmBeforeRun, keys::AutoSave, "CB_hidewindow", "CB_wnew" })
        EXPECT_EQ(stored("config", key), "1") << key;
    // Boxes left unchecked are still written, as "0".
    for (const char *key : { "CB_AutoRun", "CB_icohide" })
        EXPECT_EQ(stored("config", key), "0") << key;
    // The letter is stored only with a change of the tray setting.
    EXPECT_EQ(stored("config", "hotkey"), "missing");
    EXPECT_EQ(stored("Config", "hotindex"), "missing");
    // Only the main window's CB_ok and CB_save mirror this page. Both are set during the saving.
    EXPECT_TRUE(mainControl<QCheckBox>("CB_ok")->isChecked());
    EXPECT_TRUE(mainControl<QCheckBox>("CB_save")->isChecked());
    EXPECT_TRUE(notices.notices.empty());

    // And off again: the main window's boxes follow.
    config->show();
    clickEntry(1);
    QTest::mouseClick(control<QCheckBox>("CB_ok"), Qt::LeftButton);
    click("sys_ok");
    EXPECT_EQ(stored("config", keys::ConfirmBeforeRun), "0");
    EXPECT_FALSE(mainControl<QCheckBox>("CB_ok")->isChecked());
    EXPECT_TRUE(mainControl<QCheckBox>("CB_save")->isChecked());
}

struct RestartCase
{
    const char *name;
    const char *file;
    const char *box; // clicked on the page; nullptr for none
    // Index into the letter box (0 is A). -1 keeps whatever was loaded.
    int letter; // chosen on the page; -1 leaves it
    bool message;
    // Expected stored values after saving, with "missing" for a key never written.
    const char *hotkey; // stored afterwards ("missing" when not)
    const char *hotindex;
};

// With no file the loaded letter is D at index 3, so hiding the tray stores "D" and "3". Showing
// it again keeps the stored K at index 10. Picking index 6 stores G, and index 0 stores A.
const RestartCase restartCases[] = {
    { "nothing changed", nullptr, nullptr, -1, false, "missing", "missing" },
    { "only confirmation", nullptr, "CB_ok", -1, false, "missing", "missing" },
    { "only auto-save", nullptr, "CB_save", -1, false, "missing", "missing" },
    { "only hidden start", nullptr, "CB_hidewindow", -1, false, "missing", "missing" },
    { "only the update check", nullptr, "CB_wnew", -1, false, "missing", "missing" },
    { "tray icon hidden", nullptr, "CB_icohide", -1, true, "D", "3" },
    { "tray icon shown again", "[config]\nCB_icohide=1\nhotkey=K\nhotindex=10\n", "CB_icohide", -1,
        true, "K", "10" },
    { "tray icon hidden with a letter", nullptr, "CB_icohide", 6, true, "G", "6" },
    // The hot key is read at start-up only: a new letter is kept and needs a restart too.
    { "only the letter", "[config]\nCB_icohide=1\nhotkey=K\nhotindex=10\n", nullptr, 0, true, "A",
        "0" },
};

TEST_F(SettingsWindowTest, RestartMessageComesWithAChangedTraySettingOrHotKey)
{
    for (const RestartCase &entry : restartCases) {
        SCOPED_TRACE(entry.name);
        if (entry.file)
            folder.writeConfig(entry.file);
        openShown();
        clickEntry(1);
        if (entry.box)
            QTest::mouseClick(control<QCheckBox>(entry.box), Qt::LeftButton);
        if (entry.letter >= 0)
            control<QComboBox>("hotkey2")->setCurrentIndex(entry.letter);
        // The tray setting is stored before the message, the rest after it.
        std::string trayAtMessage;
        std::string updateCheckAtMessage;
        notices.onNotice = [&](const NoticeRecorder::Notice &) {
            trayAtMessage = stored("config", "CB_icohide");
            updateCheckAtMessage = stored("config", "CB_wnew");
        };
        click("sys_ok");
        // The callback captures locals by reference, so it is removed before they go out of scope
        // at the end of the iteration.
        notices.onNotice = nullptr;

        const auto messages = notices.ofKind(Kind::Information);
        ASSERT_EQ(messages.size(), entry.message ? 1u : 0u);
        if (entry.message) {
            EXPECT_EQ(messages[0].caption, QStringLiteral("提示"));
            EXPECT_EQ(messages[0].text, QStringLiteral("请重新启动程序，以便设置生效"));
            // Unlike the skin page's prompt, the restart message is owned by the settings window.
            EXPECT_EQ(messages[0].owner, config);
            // The tray key must already hold the box's new state when the message appears.
            EXPECT_EQ(trayAtMessage, control<QCheckBox>("CB_icohide")->isChecked() ? "1" : "0");
            EXPECT_EQ(updateCheckAtMessage, "missing");
        }
        EXPECT_EQ(stored("config", "hotkey"), entry.hotkey);
        EXPECT_EQ(stored("Config", "hotindex"), entry.hotindex);
        EXPECT_FALSE(config->isVisible());
        TearDown();
        // The fixture's notice list is cleared so each case counts only its own messages.
        notices.notices.clear();
        std::filesystem::remove(folder.file("CFG.dll"));
    }
}

TEST_F(SettingsWindowTest, AutostartEntryFollowsTheBoxAtEverySaving)
{
    // Lies under configHome, which the fixture made XDG_CONFIG_HOME.
    const std::string entry = configHome.file("autostart/LunorTime.desktop");
    openShown();
    clickEntry(1);
    QTest::mouseClick(control<QCheckBox>("CB_AutoRun"), Qt::LeftButton);
    click("sys_ok");
    EXPECT_EQ(stored("config", "CB_AutoRun"), "1");
    const std::optional<std::string> text = platform::readFile(entry);
    ASSERT_TRUE(text.has_value());
    // The running executable, by its full path, and the launcher's icon.
    EXPECT_NE(text->find("\nExec=" + platform::executablePath() + "\n"), std::string::npos)
        << *text;
    EXPECT_NE(text->find("\nIcon=lunortime\n"), std::string::npos) << *text;
    EXPECT_NE(text->find("\nName=Lunor定时系统\n"), std::string::npos) << *text;

    // Saving again with nothing changed writes the entry again, with the program now running.
    std::filesystem::remove(entry);
    config->show();
    clickEntry(1);
    click("sys_ok");
    EXPECT_TRUE(platform::fileExists(entry));

    config->show();
    clickEntry(1);
    // Turning the box off and saving removes the entry file.
    QTest::mouseClick(control<QCheckBox>("CB_AutoRun"), Qt::LeftButton);
    click("sys_ok");
    EXPECT_EQ(stored("config", "CB_AutoRun"), "0");
    EXPECT_FALSE(platform::fileExists(entry));
    // Saving with the box off and no entry is no error either.
    config->show();
    clickEntry(1);
    click("sys_ok");
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(SettingsWindowTest, RefusedAutostartEntryKeepsTheWindowOpenAndStoresNothing)
{
    // A folder where the entry's file should be: the write is refused, also for root.
    std::filesystem::create_directories(configHome.file("autostart/LunorTime.desktop/x"));
    openShown();
    clickEntry(1);
    QTest::mouseClick(control<QCheckBox>("CB_AutoRun"), Qt::LeftButton);
    // CB_ok is changed as well, so the test shows that a failed entry abandons the whole saving,
    // not just the autostart key.
    QTest::mouseClick(control<QCheckBox>("CB_ok"), Qt::LeftButton);
    click("sys_ok");

    const auto errors = notices.ofKind(Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, QStringLiteral("Failed to set data for 'LunorTime'"));
    // The error box takes its caption from the main window's title.
    EXPECT_EQ(errors[0].caption, program->window.windowTitle());
    EXPECT_TRUE(config->isVisible());
    EXPECT_EQ(pageInFront(), QStringLiteral("sys"));
    // Neither key is written, and the main window's box keeps its old state.
    EXPECT_EQ(stored("config", "CB_AutoRun"), "missing");
    EXPECT_EQ(stored("config", keys::ConfirmBeforeRun), "missing");
    EXPECT_FALSE(mainControl<QCheckBox>("CB_ok")->isChecked());
}

TEST_F(SettingsWindowTest, RefusedStoreWriteEndsTheSavingWithAnErrorBox)
{
    folder.writeConfig("[config]\n");
    openShown();
    clickEntry(1);
    QTest::mouseClick(control<QCheckBox>("CB_ok"), Qt::LeftButton);
    // Made read-only after loading, so reading still works but the saving's write fails.
    makeConfigReadOnly();
    click("sys_ok");
    const auto errors = notices.ofKind(Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The error text names the full path of the file that could not be written.
    EXPECT_EQ(errors[0].text.toStdString(), "Unable to write to " + folder.file("CFG.dll"));
    EXPECT_TRUE(config->isVisible());
    EXPECT_FALSE(mainControl<QCheckBox>("CB_ok")->isChecked());
}

// ------------------------------------------------------------------------------------------
// The skin page

class SkinPageTest : public SettingsWindowTest
{
protected:
    // Item texts in row order.
    QStringList listed()
    {
        QStringList names;
        auto *list = control<QListWidget>("pifu_list");
        for (int row = 0; row < list->count(); ++row)
            names.append(list->item(row)->text());
        return names;
    }

    // Exactly one item must match; otherwise the ASSERT ends this helper early and the test fails.
    // The item is clicked with the mouse, then confirmed with the OK button.
    void choose(const QString &name)
    {
        auto *list = control<QListWidget>("pifu_list");
        const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
        click("pifu_ok");
    }

    // Creates the skin folder if needed, and writes in binary mode so the sheet's bytes reach the
    // file unchanged.
    void writeSkin(const std::string &name, const std::string &sheet)
    {
        std::filesystem::create_directories(folder.file("skin"));
        std::ofstream(folder.file("skin/" + name), std::ios::binary) << sheet;
    }
};

// Its background colour, 0x12 0x34 0x56, is what the palette check further down expects.
const char OceanSheet[] = "QWidget { background-color: #123456; }";
const char NightSheet[] = "QPushButton { color: #fedcba; }";

TEST_F(SkinPageTest, ListShowsTheSkinFolderAnewAtEveryShowingWithNothingSelected)
{
    // Expected: .dll entries are listed, including a folder named like one, while notes.txt is
    // not.
    writeSkin("海蓝.dll", OceanSheet);
    writeSkin("default.dll", "");
    writeSkin("notes.txt", "not a skin");
    std::filesystem::create_directories(folder.file("skin/folder.dll"));
    openShown();
    EXPECT_EQ(listed(), QStringList({ "default.dll", "folder.dll", "海蓝.dll" }));
    EXPECT_TRUE(control<QListWidget>("pifu_list")->selectedItems().isEmpty());

    control<QListWidget>("pifu_list")->setCurrentRow(1);
    // Added while the window is open, with an upper-case extension. It appears only after the next
    // showing, which shows the list is re-read on each showing and ".DLL" is accepted.
    writeSkin("夜色.DLL", NightSheet);
    config->close();
    config->show();
    EXPECT_EQ(listed(), QStringList({ "default.dll", "folder.dll", "夜色.DLL", "海蓝.dll" }));
    EXPECT_TRUE(control<QListWidget>("pifu_list")->selectedItems().isEmpty());
}

TEST_F(SkinPageTest, NoSkinFolderGivesAnEmptyList)
{
    openShown();
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(SkinPageTest, OkWithoutASelectionAsksForOneAndKeepsTheWindowOpen)
{
    writeSkin("海蓝.dll", OceanSheet);
    openShown();
    click("pifu_ok");
    const auto messages = notices.ofKind(Kind::Information);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(messages[0].text, QStringLiteral("请先选择一个皮肤"));
    // This prompt is owned by the main window, not by the settings window.
    EXPECT_EQ(messages[0].owner, &program->window);
    EXPECT_TRUE(config->isVisible());
    EXPECT_EQ(stored("config", "skin"), "missing");
    // Nothing is stored and the look is unchanged.
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST_F(SkinPageTest, ChoosingASkinAppliesItShowsTheMainWindowAndHidesTheSettings)
{
    writeSkin("海蓝.dll", OceanSheet);
    writeSkin("default.dll", "QWidget { color: red; }");
    openShown();
    // open() never shows the main window, so making it visible is the skin choice's doing.
    EXPECT_FALSE(program->window.isVisible());
    choose(QStringLiteral("海蓝.dll"));
    EXPECT_EQ(stored("config", "skin"), "海蓝.dll");
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(OceanSheet));
    EXPECT_TRUE(program->window.isVisible());
    EXPECT_FALSE(config->isVisible());
    // The skin reaches every window: a button of the main window is drawn with it.
    EXPECT_EQ(mainControl<QPushButton>("tianjia")->palette().color(QPalette::Window),
        QColor(0x12, 0x34, 0x56));

    // "default.dll" switches skinning off, whatever the file holds.
    config->show();
    // Its file holds a red text rule, yet choosing it must clear the sheet.
    choose(QStringLiteral("default.dll"));
    EXPECT_EQ(stored("config", "skin"), "default.dll");
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(SkinPageTest, ChoosingASkinInAHiddenProgramShowsTheMainWindowAndKeepsTheTrayIcon)
{
    writeSkin("海蓝.dll", OceanSheet);
    // CB_hidewindow=1 starts the program hidden, with only the tray icon shown.
    folder.writeConfig("[config]\nCB_hidewindow=1\n");
    openShown();
    auto *tray = child<QSystemTrayIcon>(program->window, "Icon");
    ASSERT_TRUE(tray->isVisible());
    QSignalSpy showSteps(&program->window, &gui::TForm_Main::showStepDone);
    choose(QStringLiteral("海蓝.dll"));
    EXPECT_TRUE(program->window.isVisible());
    // The main window's showing emits showStepDone exactly once.
    EXPECT_EQ(showSteps.size(), 1);
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(OceanSheet));
    EXPECT_TRUE(tray->isVisible());
}

TEST_F(SkinPageTest, RefusedStoreWriteKeepsTheWindowOpenAndTheLook)
{
    writeSkin("海蓝.dll", OceanSheet);
    folder.writeConfig("[config]\n");
    openShown();
    makeConfigReadOnly();
    choose(QStringLiteral("海蓝.dll"));
    ASSERT_EQ(notices.ofKind(Kind::Error).size(), 1u);
    EXPECT_TRUE(config->isVisible());
    // The config write fails, so neither the main window's showing nor the new sheet follows.
    EXPECT_FALSE(program->window.isVisible());
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

struct StoredSkinCase
{
    const char *name;
    // File contents written before the main window is shown; nullptr writes none.
    const char *file; // CFG.dll
    const char *sheet; // the style sheet expected
};

// "../CFG.dll" points out of the skin folder to the config file itself and must give the plain
// look. A folder, a missing file or an empty name do too. Default.dll is read as a sheet because
// only the exact lower-case name turns skinning off.
const StoredSkinCase storedSkinCases[] = {
    { "no setting", nullptr, "" },
    { "default.dll", "[config]\nskin=default.dll\n", "" },
    { "a skin", "[config]\nskin=海蓝.dll\n", OceanSheet },
    // Only "default.dll" exactly switches skinning off: this is a file name like any other.
    { "Default.dll is a skin", "[Config]\nskin=Default.dll\n", NightSheet },
    { "a missing skin", "[config]\nskin=gone.dll\n", "" },
    { "an empty name", "[config]\nskin=\n", "" },
    { "a folder", "[config]\nskin=folder.dll\n", "" },
    { "a path outside the skin folder", "[config]\nskin=../CFG.dll\n", "" },
};

TEST_F(SkinPageTest, MainWindowAppliesTheStoredSkinAtEveryShowing)
{
    writeSkin("海蓝.dll", OceanSheet);
    writeSkin("Default.dll", NightSheet);
    std::filesystem::create_directories(folder.file("skin/folder.dll"));
    for (const StoredSkinCase &entry : storedSkinCases) {
        SCOPED_TRACE(entry.name);
        open();
        // Until the main window is shown, the program has its plain look.
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
        // Written after open() but before showing, so the skin must be read when the window is
        // shown, not when it is built.
        if (entry.file)
            folder.writeConfig(entry.file);
        program->window.show();
        EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(entry.sheet));
        // A skin file that cannot be read says nothing.
        EXPECT_TRUE(notices.notices.empty());
        TearDown();
        std::filesystem::remove(folder.file("CFG.dll"));
    }
}

TEST_F(SkinPageTest, ShowingTheMainWindowAgainAppliesTheSkinStoredMeanwhile)
{
    writeSkin("海蓝.dll", OceanSheet);
    open();
    program->window.show();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    program->window.hide();
    folder.writeConfig("[config]\nskin=海蓝.dll\n");
    // The skin stored while the window was hidden is applied when it is shown again.
    program->window.show();
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(OceanSheet));
    // The file becomes unreadable: the next showing has the plain look.
    program->window.hide();
    // With the skin file gone, the next showing must fall back to an empty sheet.
    std::filesystem::remove(folder.file("skin/海蓝.dll"));
    program->window.show();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_TRUE(notices.notices.empty());
}

// ------------------------------------------------------------------------------------------
// The time page

TEST_F(SettingsWindowTest, TimePageLoadsSavesAndUpdatesTheMainWindowsBox)
{
    folder.writeConfig("[config]\nCB_time=1\nCB_timeser=ntp.aliyun.com\n");
    openShown();
    auto *servers = control<QComboBox>("CB_timeser");
    // The server box comes with 8 entries.
    EXPECT_EQ(servers->count(), 8);
    clickEntry(2);
    EXPECT_EQ(pageInFront(), "time");
    EXPECT_TRUE(control<QCheckBox>("CB_time")->isChecked());
    EXPECT_TRUE(servers->isEnabled());
    EXPECT_TRUE(control<QLabel>("timeserver")->isEnabled());
    EXPECT_EQ(servers->currentText(), QStringLiteral("ntp.aliyun.com"));

    // Switched off, the server cannot be chosen; saving stores both and updates the main
    // window's quick-setting box.
    QTest::mouseClick(control<QCheckBox>("CB_time"), Qt::LeftButton);
    EXPECT_FALSE(servers->isEnabled());
    servers->setCurrentIndex(0);
    const QString first = servers->currentText();
    click("time_ok");
    EXPECT_FALSE(config->isVisible());
    EXPECT_EQ(stored("config", "CB_time"), "0");
    EXPECT_EQ(stored("config", "CB_timeser"), first.toStdString());
    // The main window's quick-setting box follows the stored "0".
    EXPECT_FALSE(mainControl<QCheckBox>("CB_SyncTime")->isChecked());
}

TEST_F(SettingsWindowTest, TimePageKeepsAHandWrittenServerAndCancelStoresNothing)
{
    folder.writeConfig("[config]\nCB_time=0\nCB_timeser=时间.example\n");
    openShown();
    clickEntry(2);
    auto *servers = control<QComboBox>("CB_timeser");
    // A server not among the 8 built-in entries is added and selected.
    EXPECT_EQ(servers->currentText(), QStringLiteral("时间.example"));
    EXPECT_FALSE(servers->isEnabled());
    // Loading twice does not add the entry twice.
    clickEntry(2);
    // 8 built-in entries plus the added one, even after a second loading.
    EXPECT_EQ(servers->count(), 9);

    // The check box is flipped and then cancelled, so CB_time stays "0" and the main window's box
    // stays unchanged.
    QTest::mouseClick(control<QCheckBox>("CB_time"), Qt::LeftButton);
    click("time_can");
    EXPECT_EQ(stored("config", "CB_time"), "0");
    EXPECT_FALSE(mainControl<QCheckBox>("CB_SyncTime")->isChecked());

    // The main window's box and the page edit the same key.
    config->show();
    // A click on the main window's box writes CB_time at once, with no saving step.
    QTest::mouseClick(mainControl<QCheckBox>("CB_SyncTime"), Qt::LeftButton);
    EXPECT_EQ(stored("config", "CB_time"), "1");
    clickEntry(2);
    EXPECT_TRUE(control<QCheckBox>("CB_time")->isChecked());
    click("time_ok");
    // Saving from the time page keeps the added server in the stored value.
    EXPECT_EQ(stored("config", "CB_timeser"), "时间.example");
    EXPECT_TRUE(mainControl<QCheckBox>("CB_SyncTime")->isChecked());
}

} // namespace
} // namespace lunor::test
