// The operations that ship with the program, each loaded by the program's own plug-in host
// from a fresh program folder: the catalogue, each parameter dialog answered as a user would,
// the parameter's way through "Temp.txt", and each Run. The desktop's services are fakes on a
// private bus that record the calls; nothing reaches the machine's own login manager.

#include "FakeDesktop.h"
#include "Gbk.h"
#include "RecordingNotices.h"
#include "TempFolder.h"
#include "common/SystemTexts.h"
#include "platform/ModuleLoader.h"
#include "platform/TextCodec.h"
#include "plugins/Catalogue.h"
#include "plugins/InProcessModules.h"
#include "plugins/PluginHost.h"
#include "settings/IniStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace lunor::test {
namespace {

namespace fs = std::filesystem;

// Each shipped module's file name and display name, in the order the catalogue must list them.
// Display names are UTF-8 here and go through gbk() before they reach the host.
const std::vector<std::pair<std::string, std::string>> Shipped {
    { "10-reminder.dll", "提醒消息" },
    { "20-notification.dll", "桌面通知" },
    { "25-sound.dll", "播放声音" },
    { "30-run.dll", "运行程序" },
    { "40-open.dll", "打开文件或网址" },
    { "50-lock.dll", "锁定屏幕" },
    { "60-power.dll", "关机、重启、待机或注销" },
};

// Acts on the program's windows while a module's call waits in one: each step waits for a
// visible top-level window of that object name, then runs once on it. A step whose window does
// not come within a few seconds, or a call that still waits on a window long after, fails the
// test and closes every dialog, so that the call returns instead of waiting for ever.
class WindowSteps
{
public:
    using Step = std::function<void(QWidget *)>;

    // The timer polls every 10 ms, but only while an event loop runs, as it does inside a modal
    // window's wait. Both clocks start here, so the whole-call limit counts from construction.
    WindowSteps()
    {
        m_sinceStep.start();
        m_sinceStart.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    // `objectName`: the window's object name or its class. `except`: a window of that name
    // that the step is not for.
    void then(const QString &objectName, Step step, QWidget *except = nullptr)
    {
        if (m_steps.empty())
            m_sinceStep.restart();
        m_steps.push_back({ objectName, std::move(step), except });
    }
    bool done() const { return m_steps.empty(); }

private:
    // A step gets 8 s from the moment the step before it ran, or from being queued into an empty
    // queue; the call as a whole gets 25 s.
    static constexpr qint64 StepMilliseconds = 8000;
    static constexpr qint64 CallMilliseconds = 25000;

    void poll()
    {
        if (!m_steps.empty() && m_sinceStep.elapsed() > StepMilliseconds) {
            ADD_FAILURE() << "no window " << m_steps.front().name.toStdString() << " came";
            m_steps.clear();
            closeDialogs();
            return;
        }
        // Checked even with no steps left, because a call may keep waiting after its last step.
        // The clock restarts so the failure repeats every 25 s instead of on every poll.
        if (m_sinceStart.elapsed() > CallMilliseconds) {
            ADD_FAILURE() << "the call still waits on a window";
            m_sinceStart.restart();
            closeDialogs();
            return;
        }
        if (m_steps.empty())
            return;
        // At most one step runs per tick, on the first matching visible window in topLevelWidgets
        // order.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            const Pending &next = m_steps.front();
            const bool named = window->objectName() == next.name
                || window->inherits(next.name.toLatin1().constData());
            if (window->isVisible() && window != next.except && named) {
                // Copied out because pop_front destroys the entry that next refers to, and the
                // step may itself queue more steps, as run's record does.
                const Step step = next.step;
                m_steps.pop_front();
                // Restarted before the step runs, because the step may open a window of its own
                // and wait in it, and the next step's time must count from here.
                m_sinceStep.restart();
                step(window);
                return;
            }
        }
    }

    // Cancels every dialog on screen, the innermost first.
    static void closeDialogs()
    {
        // Each reject is queued, so it runs once control is back in an event loop rather than
        // inside this timer callback. Message boxes are QDialogs too, so they are cancelled as
        // well.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
    }

    struct Pending
    {
        QString name;
        Step step;
        // Lets a step pass over a window already open under the same name, so a nested step can
        // wait for a second one.
        QWidget *except;
    };
    QTimer m_timer;
    QElapsedTimer m_sinceStep;
    QElapsedTimer m_sinceStart;
    std::deque<Pending> m_steps;
};

// The failure is recorded, but a null pointer is still returned; click checks for it.
template <typename Widget> Widget *child(QWidget *window, const char *name)
{
    auto *found = window->findChild<Widget *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void click(QWidget *window, const char *name)
{
    if (auto *button = child<QAbstractButton>(window, name))
        button->click();
}

class ShippedOperations : public ::testing::Test
{
protected:
    ShippedOperations()
    {
        // Each test gets a fresh plug-in folder holding copies of the shipped modules from the
        // build's operation folder.
        fs::create_directories(pluginFolder());
        for (const auto &[file, name] : Shipped)
            fs::copy_file(fs::path(LUNOR_OPERATION_DIR) / file, pluginFolder() + file);
        // The system bus address points at the private bus, so login manager calls reach the
        // fakes. HOME and XDG_CONFIG_HOME point into the temporary folder.
        m_environment.set("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address());
        m_environment.set("HOME", m_folder.path());
        m_environment.set("XDG_CONFIG_HOME", m_folder.path() + "config");
        // Writes the catalogue into m_config from the plug-in folder before any test body runs.
        GetUpDate(m_config, pluginFolder(), m_modules);
    }

    ~ShippedOperations() override
    {
        // Runs before the members are destroyed. Every module must therefore already be freed
        // while m_host and m_modules still exist, that is, after each call rather than when the
        // host goes away.
        for (const auto &[file, name] : Shipped)
            EXPECT_FALSE(platform::systemModuleLoader().isLoaded(pluginFolder() + file)) << file;
    }

    std::string pluginFolder() const { return m_folder.path() + "程序功能/"; }

    // The parameter chosen in the operation's dialog, which `fill` answers.
    std::optional<std::string> parameterFor(const std::string &name, const WindowSteps::Step &fill)
    {
        // steps lives for the call, so its timer fires inside obtainParameter's wait. The
        // screenshot is taken before fill changes anything.
        WindowSteps steps;
        steps.then(QStringLiteral("parameterDialog"), [this, name, fill](QWidget *dialog) {
            dialog->grab().save(QString::fromStdString(screenshotFile(name)));
            fill(dialog);
        });
        // Returns only after the dialog closes; an empty optional means no parameter was chosen.
        auto parameter = m_host.obtainParameter(gbk(name));
        EXPECT_TRUE(steps.done()) << "no parameter dialog for " << name;
        // The parameter travels through Temp.txt, and that file must be gone once the call
        // returns.
        EXPECT_FALSE(m_folder.exists("Temp.txt"));
        return parameter;
    }

    // Runs the operation; `steps` answer its windows. The failure boxes it showed, by text.
    std::vector<QString> run(
        const std::string &name, const std::string &parameter, WindowSteps *steps = nullptr)
    {
        WindowSteps failures;
        std::vector<QString> shown;
        // Each failure box is recorded and accepted, and a fresh step for the next box is queued,
        // so any number of boxes is collected. record refers to itself, which holds because it
        // outlives every call of it inside run.
        std::function<void(QWidget *)> record = [&](QWidget *window) {
            shown.push_back(static_cast<QMessageBox *>(window)->text());
            static_cast<QMessageBox *>(window)->accept();
            failures.then(QStringLiteral("operationFailure"), record);
        };
        failures.then(QStringLiteral("operationFailure"), record);
        // Blocks until the operation ends; failures and steps act on windows only while this wait
        // runs.
        m_host.ExeCute(gbk(name), parameter);
        if (steps) {
            EXPECT_TRUE(steps->done()) << name;
        }
        // gtest builds the message only when the check fails, so front() is read only when a
        // notice exists. A Run is expected to raise no host notice.
        EXPECT_TRUE(m_notices.notices.empty()) << m_notices.notices.front().text;
        return shown;
    }

    std::string screenshotFile(const std::string &name) const
    {
        fs::create_directories(LUNOR_SCREENSHOT_DIR);
        return std::string(LUNOR_SCREENSHOT_DIR) + "/" + name + ".png";
    }

    // Waits up to five seconds for a file that a started program writes.
    std::string waitForFile(const std::string &path) const
    {
        // 500 tries of 10 ms make the five seconds. The extra 50 ms gives the writer time to
        // finish, and a file that never comes reads as an empty string.
        for (int i = 0; i < 500 && !fs::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(path);
        return { std::istreambuf_iterator<char>(in), {} };
    }

    TempFolder m_folder;
    PrivateBus m_bus;
    ScopedEnvironment m_environment;
    // m_config and m_host take members declared above them, which C++ constructs first, so this
    // order must be kept.
    IniStore m_config { m_folder.file("CFG.dll") };
    RecordingNotices m_notices;
    // The dialogs are driven from this process, so the modules run in it: the same calls the
    // program's helper makes.
    InProcessModules m_modules;
    PluginHost m_host { m_config, m_folder.path(), m_notices, m_modules };
};

TEST_F(ShippedOperations, TheCatalogueOffersThemInTheirOrderWithHelp)
{
    std::vector<std::string> expected;
    expected.reserve(Shipped.size());
    for (const auto &[file, name] : Shipped)
        expected.push_back(gbk(name));
    // The catalogue lists the GBK display names in Shipped order, and its Package section maps
    // each name to its module's file.
    EXPECT_EQ(catalogueNames(m_config), expected);
    for (const auto &[file, name] : Shipped)
        EXPECT_EQ(m_config.readString("Package", gbk(name), ""), file);

    // The same order at every start.
    GetUpDate(m_config, pluginFolder(), m_modules);
    EXPECT_EQ(catalogueNames(m_config), expected);

    for (const auto &[file, name] : Shipped) {
        // Each showHelp gives exactly one notice, cleared after the check. The text must begin
        // with the display name and a full-width colon and hold a CRLF line break.
        m_host.showHelp(gbk(name));
        ASSERT_EQ(m_notices.notices.size(), 1u) << name;
        const std::string help = platform::gbkToUtf8(m_notices.notices.front().text);
        EXPECT_TRUE(help.starts_with(name + "：")) << help;
        EXPECT_NE(help.find("\r\n"), std::string::npos) << help;
        m_notices.notices.clear();
    }
}

TEST_F(ShippedOperations, ReminderShowsTheMessageAsTypedUntilClosed)
{
    // Quotes, a backslash, a newline, a tab and an emoji GBK cannot hold, so every escape rule of
    // parameter text is met.
    const QString typed = QString::fromUtf16(u"开会 \"带上笔记本\" C:\\资料\n第二行\t😀");
    const auto parameter = parameterFor("提醒消息", [&](QWidget *dialog) {
        // OK waits for a message.
        EXPECT_FALSE(child<QPushButton>(dialog, "ok")->isEnabled());
        child<QPlainTextEdit>(dialog, "message")->setPlainText(typed);
        click(dialog, "ok");
    });
    ASSERT_TRUE(parameter);
    // Only the backslash, the line break, the tab and the emoji are escaped; the quotes stay as
    // typed.
    EXPECT_EQ(*parameter, gbk(R"(开会 "带上笔记本" C:\\资料\n第二行\t\u{1F600})"));

    // A second reminder of the same module falls due while the first one's window is open:
    // both windows show, and each call returns when its window is closed.
    WindowSteps steps;
    QString shownFirst;
    QString shownSecond;
    // The second ExeCute starts from inside the first window's step, so it runs while the first
    // call still waits. inner skips window, reads and closes the second reminder window, and only
    // then is the first one closed.
    steps.then(QStringLiteral("reminderWindow"), [&](QWidget *window) {
        shownFirst = child<QLabel>(window, "message")->text();
        window->grab().save(QString::fromStdString(screenshotFile("reminder window")));
        WindowSteps inner;
        inner.then(
            QStringLiteral("reminderWindow"),
            [&](QWidget *second) {
                shownSecond = child<QLabel>(second, "message")->text();
                click(second, "close");
            },
            window);
        m_host.ExeCute(gbk("提醒消息"), gbk("第二个"));
        click(window, "close");
    });
    EXPECT_TRUE(run("提醒消息", *parameter, &steps).empty());
    EXPECT_EQ(shownFirst, typed);
    EXPECT_EQ(shownSecond, u"第二个"_qs);
}

TEST_F(ShippedOperations, CancelledDialogsAddNothing)
{
    for (const auto &[file, name] : Shipped) {
        // Cancel on every shipped dialog must yield no parameter.
        const auto parameter = parameterFor(name, [](QWidget *dialog) { click(dialog, "cancel"); });
        EXPECT_FALSE(parameter) << name;
    }
}

TEST_F(ShippedOperations, NotificationGoesToTheDesktopsService)
{
    // Provides only the notifications service for this test's lifetime and records each call made
    // to it.
    FakeDesktop desktop({ "notifications" });
    const auto parameter = parameterFor("桌面通知", [](QWidget *dialog) {
        child<QLineEdit>(dialog, "title")->setText(u"下班 \"了\""_qs);
        child<QPlainTextEdit>(dialog, "body")->setPlainText(u"关灯\n锁门"_qs);
        click(dialog, "ok");
    });
    ASSERT_TRUE(parameter);
    EXPECT_EQ(*parameter, gbk(R"("下班 \"了\"" 关灯\n锁门)"));
    EXPECT_TRUE(run("桌面通知", *parameter).empty());
    // The recorded Notify call in argument order: application name, replaced id 0, icon, title,
    // body, no actions, no hints and a timeout of -1.
    EXPECT_EQ(desktop.calls(),
        std::vector<std::string> { "Notifications.Notify 'Lunor定时系统' 0 'lunortime' "
                                   "'下班 \"了\"' '关灯\\n锁门' [] {} -1" });
}

TEST_F(ShippedOperations, NotificationWithoutServiceShowsTheMessageInABox)
{
    // No FakeDesktop exists here, so the service is missing. The box shows the body first and then
    // the reason.
    const auto shown = run("桌面通知", gbk("标题 内容"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown.front().startsWith(u"内容\n\n（桌面通知服务不可用："_qs))
        << shown.front().toStdString();
}

TEST_F(ShippedOperations, RunStartsTheProgramWithItsArguments)
{
    const std::string output = m_folder.file("输出.txt");
    // sh -c gets the script, then the output path as $0 and two arguments, and the script writes
    // $1|$2 into $0. The double-quoted pair becomes one argument with its space, and 'q' arrives
    // with its single quotes, which do not group.
    const auto parameter = parameterFor("运行程序", [&](QWidget *dialog) {
        child<QLineEdit>(dialog, "program")->setText(u"/bin/sh"_qs);
        child<QLineEdit>(dialog, "arguments")
            ->setText(u"-c \"printf '%s|%s' \\\"$1\\\" \\\"$2\\\" > \\\"$0\\\"\" "_qs
                + QString::fromStdString(output) + u" \"带 空格\" 'q'"_qs);
        click(dialog, "ok");
    });
    ASSERT_TRUE(parameter);
    EXPECT_TRUE(run("运行程序", *parameter).empty());
    EXPECT_EQ(waitForFile(output), "带 空格|'q'");
}

TEST_F(ShippedOperations, RunDialogStaysOpenUntilTheCommandCanBeRead)
{
    // Steps run in queue order across three OK clicks. The first has an empty program and the
    // second an unclosed quote; each is answered by one complaint box before the third attempt
    // closes the dialog.
    WindowSteps steps;
    std::vector<QString> complaints;
    const auto complain = [&](QWidget *box) {
        complaints.push_back(static_cast<QMessageBox *>(box)->text());
        static_cast<QMessageBox *>(box)->accept();
    };
    steps.then(QStringLiteral("parameterDialog"), [](QWidget *dialog) {
        child<QLineEdit>(dialog, "arguments")->setText(u"-v"_qs);
        click(dialog, "ok");
    });
    steps.then(QStringLiteral("complaint"), complain);
    steps.then(QStringLiteral("parameterDialog"), [](QWidget *dialog) {
        child<QLineEdit>(dialog, "program")->setText(u"  /usr/bin/env "_qs);
        child<QLineEdit>(dialog, "arguments")->setText(u"\"not closed"_qs);
        click(dialog, "ok");
    });
    steps.then(QStringLiteral("complaint"), complain);
    steps.then(QStringLiteral("parameterDialog"), [](QWidget *dialog) {
        child<QLineEdit>(dialog, "arguments")->setText(u"\"closed\""_qs);
        click(dialog, "ok");
    });
    // The program's surrounding spaces are trimmed, and "closed" needs no quotes when written
    // back.
    EXPECT_EQ(m_host.obtainParameter(gbk("运行程序")), gbk("/usr/bin/env closed"));
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(complaints,
        (std::vector<QString> { u"请填写要运行的程序。"_qs, u"参数写得不对：引号没有成对。"_qs }));
}

TEST_F(ShippedOperations, RunReportsAProgramThatDoesNotStart)
{
    // The program path does not exist, and the failure box names it in full.
    const auto shown = run("运行程序", gbk("/nonexistent/程序 参数"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown.front().contains(u"无法启动“/nonexistent/程序”"_qs))
        << shown.front().toStdString();
}

// The sound server's player is a script of the test that records what it was asked to play
// and plays for as long as the file names in seconds.
class SoundOperation : public ShippedOperations
{
protected:
    SoundOperation()
    {
        // m_played is already set here, since member initialisers run before the constructor body.
        // The script comes first in PATH, appends each argument on its own line to m_played, then
        // sleeps for the seconds written inside the file it is given.
        const std::string bin = m_folder.path() + "bin/";
        fs::create_directories(bin);
        {
            std::ofstream script(bin + "pw-play");
            script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << m_played
                   << "'\nexec sleep \"$(cat \"$1\")\"\n";
        }
        // owner_all includes execute permission, without which the script could not be started
        // from PATH.
        fs::permissions(bin + "pw-play", fs::perms::owner_all);
        m_environment.set("PATH", bin + ":/usr/bin:/bin");
    }

    std::string m_played = m_folder.file("played.txt");
};

TEST_F(SoundOperation, PlaysTheChosenFileToItsEnd)
{
    // The file holds 0.3, so the fake player runs for 300 ms, and Run must take at least that
    // long.
    const std::string sound = m_folder.write("闹钟 声音.wav", "0.3");
    const auto parameter = parameterFor("播放声音", [&](QWidget *dialog) {
        child<QLineEdit>(dialog, "file")->setText(QString::fromStdString(sound));
        click(dialog, "ok");
    });
    ASSERT_TRUE(parameter);
    EXPECT_EQ(*parameter, gbk(sound));

    WindowSteps steps;
    bool shown = false;
    steps.then(QStringLiteral("playingWindow"), [&](QWidget *) { shown = true; });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(run("播放声音", *parameter, &steps).empty());
    EXPECT_TRUE(shown);
    // Run returns once the sound has ended.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    // One line holding the sound file's path, passed as a single argument.
    EXPECT_EQ(waitForFile(m_played), sound + "\n");
}

TEST_F(SoundOperation, TheFileCanBeChosenInAFileDialog)
{
    const std::string sound = m_folder.write("选择的.wav", "0");
    const auto parameter = parameterFor("播放声音", [&](QWidget *dialog) {
        WindowSteps choose;
        // choose acts on the file dialog that browse opens, while click waits inside it. After
        // Return the dialog closes and the browse click returns.
        choose.then(QStringLiteral("QFileDialog"), [&](QWidget *files) {
            files->grab().save(QString::fromStdString(screenshotFile("file dialog")));
            // The file name goes into the dialog's name field as a user pastes it, and Enter
            // accepts it. (QFileDialog::selectFile leaves the field alone while the field has
            // the focus, which it gets at some moment after the dialog appears: choosing the
            // file that way raced with the focus.)
            auto *fileDialog = static_cast<QFileDialog *>(files);
            auto *name = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            name->setText(QString::fromStdString(sound));
            QTest::keyClick(name, Qt::Key_Return);
        });
        click(dialog, "browse");
        EXPECT_TRUE(choose.done());
        EXPECT_EQ(child<QLineEdit>(dialog, "file")->text().toStdString(), sound);
        click(dialog, "ok");
    });
    EXPECT_EQ(parameter, gbk(sound));
}

TEST_F(SoundOperation, StopEndsTheSoundAndTheCall)
{
    // The file asks for 30 seconds of play; stop must end both the sound and Run well before that.
    const std::string sound = m_folder.write("long.wav", "30");
    WindowSteps steps;
    steps.then(QStringLiteral("playingWindow"), [&](QWidget *window) { click(window, "stop"); });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(run("播放声音", gbk(sound), &steps).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(SoundOperation, AMissingFileIsReported)
{
    // The file does not exist, so the fake player must never start and played.txt stays absent.
    const auto shown = run("播放声音", gbk(m_folder.file("没有.wav")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown.front().startsWith(u"找不到声音文件"_qs)) << shown.front().toStdString();
    EXPECT_FALSE(fs::exists(m_played));
}

// The desktop's opener is a script of the test that records what it was given. Qt's offscreen
// platform has no opener, so ctest runs these tests on a virtual X server.
class OpenOperation : public ShippedOperations
{
protected:
    void SetUp() override
    {
        // The skip comes after the constructor has run, so the fixture's destructor still checks
        // that no module is loaded.
        if (QGuiApplication::platformName() == u"offscreen")
            GTEST_SKIP() << "the offscreen platform opens nothing";
    }

    OpenOperation()
    {
        const std::string bin = m_folder.path() + "bin/";
        fs::create_directories(bin);
        {
            std::ofstream script(bin + "xdg-open");
            script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << m_opened << "'\n";
        }
        fs::permissions(bin + "xdg-open", fs::perms::owner_all);
        m_environment.set("PATH", bin + ":/usr/bin:/bin");
        // Unset, so the machine's desktop session and browser settings do not reach the operation
        // during the test.
        m_environment.set("XDG_CURRENT_DESKTOP", std::nullopt);
        m_environment.set("DESKTOP_SESSION", std::nullopt);
        m_environment.set("BROWSER", std::nullopt);
    }

    std::string m_opened = m_folder.file("opened.txt");
};

TEST_F(OpenOperation, OpensAFileWithTheDesktopsDefaultApplication)
{
    const std::string file = m_folder.write("文档 1.txt", "text");
    const auto parameter = parameterFor("打开文件或网址", [&](QWidget *dialog) {
        child<QLineEdit>(dialog, "target")->setText(QString::fromStdString(file));
        click(dialog, "ok");
    });
    ASSERT_TRUE(parameter);
    EXPECT_EQ(*parameter, gbk(file));
    EXPECT_TRUE(run("打开文件或网址", *parameter).empty());
    const std::string opened = waitForFile(m_opened);
    // The file reaches the opener as a URL with its name percent-encoded; %20 is the space.
    EXPECT_NE(opened.find("%E6%96%87%E6%A1%A3%201.txt"), std::string::npos) << opened;

    // A missing file is reported in a box instead of being passed on.
    const auto missing = run("打开文件或网址", gbk(m_folder.file("没有.txt")));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_TRUE(missing.front().startsWith(u"找不到"_qs)) << missing.front().toStdString();
}

TEST_F(OpenOperation, OpensAWebAddressInTheBrowser)
{
    // Nothing is fetched, because the fake opener only records the address. Non-ASCII text and
    // quotes are percent-encoded, while ?, & and = stay.
    const auto shown = run("打开文件或网址", gbk("http://127.0.0.1:9/页面?a=1&b=\"2\""));
    EXPECT_TRUE(shown.empty()) << shown.front().toStdString();
    EXPECT_EQ(waitForFile(m_opened), "http://127.0.0.1:9/%E9%A1%B5%E9%9D%A2?a=1&b=%222%22\n");
}

TEST_F(ShippedOperations, LockScreenAsksTheLoginManager)
{
    FakeDesktop desktop({ "login1" });
    // The lock dialog asks nothing, so its parameter is the operation's own display name.
    const auto parameter = parameterFor("锁定屏幕", [](QWidget *dialog) { click(dialog, "ok"); });
    ASSERT_TRUE(parameter);
    EXPECT_EQ(*parameter, gbk("锁定屏幕"));
    EXPECT_TRUE(run("锁定屏幕", *parameter).empty());
    EXPECT_EQ(desktop.calls(), std::vector<std::string> { "Login1.LockSession 'auto'" });
}

TEST_F(ShippedOperations, RefusalsOfTheLoginManagerAreShown)
{
    // The refusing fake answers each call with an error whose message must appear in the box, yet
    // still records the call.
    FakeDesktop desktop({ "login1-refusing" });
    const auto lock = run("锁定屏幕", gbk("锁定屏幕"));
    ASSERT_EQ(lock.size(), 1u);
    EXPECT_EQ(lock.front(), u"无法锁定屏幕：Permission denied"_qs);
    const auto power = run("关机、重启、待机或注销", gbk("关机 0"));
    ASSERT_EQ(power.size(), 1u);
    EXPECT_EQ(power.front(), u"无法关机：Permission denied"_qs);
    EXPECT_EQ(desktop.calls(),
        (std::vector<std::string> { "Login1.LockSession 'auto'", "Login1.PowerOff True" }));
}

TEST_F(ShippedOperations, PowerActionChosenInTheDialogReachesTheLoginManager)
{
    struct Case
    {
        const char *button;
        const char *parameter;
        const char *call;
    };
    // The parameter is the action's word and the warning in seconds. Each action maps to one login
    // manager method: the first three pass True as their interactive flag, and logoff ends session
    // 'auto'.
    const std::vector<Case> cases {
        { "poweroff", "关机 0", "Login1.PowerOff True" },
        { "reboot", "重启 0", "Login1.Reboot True" },
        { "suspend", "待机 0", "Login1.Suspend True" },
        { "logoff", "注销 0", "Login1.TerminateSession 'auto'" },
    };
    FakeDesktop desktop({ "login1" });
    std::vector<std::string> expectedCalls;
    for (const Case &c : cases) {
        const auto parameter = parameterFor("关机、重启、待机或注销", [&](QWidget *dialog) {
            // The warning defaults to 30 seconds; it is set to 0 so Run does not wait out a
            // countdown.
            EXPECT_EQ(child<QSpinBox>(dialog, "warning")->value(), 30);
            child<QRadioButton>(dialog, c.button)->setChecked(true);
            child<QSpinBox>(dialog, "warning")->setValue(0);
            click(dialog, "ok");
        });
        ASSERT_TRUE(parameter) << c.button;
        EXPECT_EQ(*parameter, gbk(c.parameter));
        EXPECT_TRUE(run("关机、重启、待机或注销", *parameter).empty());
        expectedCalls.emplace_back(c.call);
        // The fake keeps every call, so the expected list grows by one per case.
        EXPECT_EQ(desktop.calls(), expectedCalls);
    }
}

TEST_F(ShippedOperations, PowerActionWarnsFirstAndCanBeCancelled)
{
    FakeDesktop desktop({ "login1" });
    WindowSteps cancel;
    cancel.then(QStringLiteral("powerWarning"), [&](QWidget *window) {
        // The countdown label must show the remaining seconds and the action.
        EXPECT_TRUE(child<QLabel>(window, "countdown")->text().contains(u"60 秒后重启"_qs));
        window->grab().save(QString::fromStdString(screenshotFile("power warning")));
        click(window, "cancel");
    });
    EXPECT_TRUE(run("关机、重启、待机或注销", gbk("重启 60"), &cancel).empty());
    EXPECT_TRUE(desktop.calls().empty());

    // Left alone, the countdown runs out and the action follows.
    EXPECT_TRUE(run("关机、重启、待机或注销", gbk("待机 1")).empty());
    EXPECT_EQ(desktop.calls(), std::vector<std::string> { "Login1.Suspend True" });
}

TEST_F(ShippedOperations, DamagedParametersGiveAClearMessageAndDoNothing)
{
    FakeDesktop desktop({ "login1", "notifications" });
    // Each case breaks one rule. They cover a bad escape, bytes that are not GBK, an unclosed
    // quote, a missing field, an empty or empty-quoted program, an empty target, an unknown
    // action, a warning that is not a number or is negative, and a field too many.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "提醒消息", "坏的\\q转义" },
        { "提醒消息", "\x81" },
        { "桌面通知", "\"没有结束" },
        { "桌面通知", "只有一项" },
        { "运行程序", "" },
        { "运行程序", "\"\" 参数" },
        { "打开文件或网址", "" },
        { "播放声音", "坏的\\u{zz}" },
        { "关机、重启、待机或注销", "爆炸 0" },
        { "关机、重启、待机或注销", "关机 很快" },
        { "关机、重启、待机或注销", "关机 -5" },
        { "关机、重启、待机或注销", "关机 0 多余" },
    };
    for (const auto &[name, parameter] : cases) {
        // A lone 0x81 is an incomplete GBK lead byte and is passed unchanged; every other case is
        // converted to GBK.
        const std::string bytes = parameter == "\x81" ? parameter : gbk(parameter);
        const auto shown = run(name, bytes);
        ASSERT_EQ(shown.size(), 1u) << name << " " << parameter;
        EXPECT_TRUE(shown.front().startsWith(u"这个任务的参数已损坏（"_qs))
            << shown.front().toStdString();
    }
    // No damaged parameter reached the desktop services.
    EXPECT_TRUE(desktop.calls().empty());
}

TEST_F(ShippedOperations, ModulesLoadAndFreeAgainAndAgain)
{
    FakeDesktop desktop({ "notifications" });
    // Twenty rounds of rescanning, dialog and Run. Together with the destructor's check, this
    // shows the modules are freed each time.
    for (int round = 0; round < 20; ++round) {
        GetUpDate(m_config, pluginFolder(), m_modules);
        const auto parameter = parameterFor("提醒消息", [&](QWidget *dialog) {
            child<QPlainTextEdit>(dialog, "message")->setPlainText(QString::number(round));
            click(dialog, "ok");
        });
        // The typed digits are plain ASCII, so the parameter equals them with no escape or
        // conversion.
        EXPECT_EQ(parameter, std::to_string(round));
        EXPECT_TRUE(run("桌面通知", gbk("标题 第") + std::to_string(round)).empty());
    }
    EXPECT_EQ(desktop.calls().size(), 20u);
}

TEST_F(ShippedOperations, AShippedModuleMissingAfterAnUpdateIsReportedOnceByItsRun)
{
    // The catalogue still lists the module, so its Run finds the file gone.
    fs::remove(pluginFolder() + "10-reminder.dll");
    m_host.ExeCute(gbk("提醒消息"), gbk("你好"));
    ASSERT_EQ(m_notices.notices.size(), 1u);
    // Expects one information notice with the help caption and the broken-plugin text, and no
    // failure box.
    EXPECT_EQ(m_notices.notices.front().kind, "information");
    EXPECT_EQ(m_notices.notices.front().caption, texts::helpCaption());
    EXPECT_EQ(m_notices.notices.front().text, texts::brokenPlugin());
    m_notices.notices.clear();

    // The next start no longer offers it; the others keep their order.
    GetUpDate(m_config, pluginFolder(), m_modules);
    const std::vector<std::string> names = catalogueNames(m_config);
    // One entry fewer, and the notification module, second in Shipped, now comes first.
    ASSERT_EQ(names.size(), Shipped.size() - 1);
    EXPECT_EQ(names.front(), gbk("桌面通知"));
}

} // namespace
} // namespace lunor::test
