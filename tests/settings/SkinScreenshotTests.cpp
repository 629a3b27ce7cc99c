// Every window of the settings subsystem and the main window in the plain look and in each skin
// the program ships, as pictures in the build folder ("screenshots/") for a person to look at.
#include "GuiTestSupport.h"
#include "PluginHelper.h"
#include "ProgramWindow.h"
#include "app/TForm_Main.h"
#include "gui/SecondTimer.h"
#include "settings/TForm_About.h"
#include "settings/TForm_Config.h"

#include "platform/FileSystem.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#ifndef LUNOR_PROGRAM_DIR
#error "LUNOR_PROGRAM_DIR must name the built program folder"
#endif
#ifndef LUNOR_SCREENSHOT_DIR
#error "LUNOR_SCREENSHOT_DIR must name the folder for the pictures"
#endif

namespace lunor::test {
namespace {

class SkinScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skins as the build put them into the program folder.
        std::filesystem::copy(LUNOR_PROGRAM_DIR "/skin", folder.file("skin"));
        folder.installRecorder();
        folder.writeMission(
            "[1]\n1=A - 倒计时方式\n2=记录器\n3=参数\n4=剩余时间\n5=保留\n6=60\n7=60\n"
            "8=0\nbool=1\n[2]\n1=A - 循环方式\n2=记录器\n3=\n4=剩余时间\n5=删除\n"
            "6=30\n7=30\n8=2\nbool=0\n");
        QDir().mkpath(QStringLiteral(LUNOR_SCREENSHOT_DIR));
    }

    void TearDown() override
    {
        about.reset();
        config.reset();
        program.reset();
        qApp->setStyleSheet(QString());
    }

    void open(const std::string &skin)
    {
        TearDown();
        folder.writeConfig("[config]\nCB_save=1\nskin=" + skin + "\n");
        program = std::make_unique<ProgramWindow>(folder.path());
        program->window.findChild<gui::SecondTimer *>(QStringLiteral("Time"))->blockSignals(true);
        config = std::make_unique<gui::TForm_Config>(
            program->program.config(), folder.path(), program->notices);
        about = std::make_unique<gui::TForm_About>(program->program.kelmu(), folder.path(),
            platform::executablePath(), program->notices, gui::MakerContact {},
            program->program.aboutModules());
        program->window.setOtherWindows(config.get(), about.get(), nullptr, nullptr);
        program->window.show();
        config->show();
        about->show();
    }

    // The pictures of every window (the settings window on each of its pages), by name.
    std::map<std::string, QImage> pictures()
    {
        std::map<std::string, QImage> taken;
        taken["main"] = program->window.grab().toImage();
        config->findChild<QListWidget *>(QStringLiteral("pifu_list"))->setCurrentRow(1);
        taken["config-skins"] = config->grab().toImage();
        config->fenleiItems1Click();
        taken["config-system"] = config->grab().toImage();
        config->fenleiItems2Click();
        taken["config-time"] = config->grab().toImage();
        taken["about"] = about->grab().toImage();
        return taken;
    }

    static void save(const std::map<std::string, QImage> &taken, const std::string &look)
    {
        for (const auto &[window, picture] : taken) {
            const QString path
                = QStringLiteral(LUNOR_SCREENSHOT_DIR "/%1-%2.png")
                      .arg(QString::fromStdString(window), QString::fromStdString(look));
            EXPECT_TRUE(picture.save(path)) << path.toStdString();
        }
    }

    ProgramFolder folder;
    NoticeRecorder notices;
    std::unique_ptr<ProgramWindow> program;
    std::unique_ptr<gui::TForm_Config> config;
    std::unique_ptr<gui::TForm_About> about;
};

TEST_F(SkinScreenshotTest, EverySkinChangesEveryWindowAndDefaultGivesThePlainLookBack)
{
    open("default.dll");
    const std::map<std::string, QImage> plain = pictures();
    save(plain, "plain");

    const std::vector<std::string> names = platform::listDirectory(folder.file("skin"), "*.dll");
    ASSERT_GE(names.size(), 4u);
    for (const std::string &name : names) {
        if (name == "default.dll")
            continue;
        SCOPED_TRACE(name);
        open(name);
        ASSERT_FALSE(qApp->styleSheet().isEmpty());
        const std::map<std::string, QImage> skinned = pictures();
        save(skinned, name.substr(0, name.size() - 4));
        for (const auto &[window, picture] : skinned) {
            EXPECT_EQ(picture.size(), plain.at(window).size()) << window;
            EXPECT_NE(picture, plain.at(window)) << window << " looks as without a skin";
        }
    }

    // Choosing "default.dll" on the skin page brings the plain look back.
    config->show();
    auto *list = config->findChild<QListWidget *>(QStringLiteral("pifu_list"));
    list->setCurrentRow(0);
    ASSERT_EQ(list->currentItem()->text(), QStringLiteral("default.dll"));
    config->pifu_okClick();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    config->show();
    about->show();
    // The status bar shows the clock, the running time and the idle time of this second: the
    // rest of the window must be as it was.
    const int statusTop
        = program->window.findChild<QStatusBar *>(QStringLiteral("StatusBar"))->geometry().top();
    const auto aboveStatusBar = [statusTop](const QImage &picture) {
        return picture.copy(0, 0, picture.width(), statusTop);
    };
    EXPECT_EQ(aboveStatusBar(program->window.grab().toImage()), aboveStatusBar(plain.at("main")));
    EXPECT_EQ(about->grab().toImage(), plain.at("about"));
    EXPECT_TRUE(notices.notices.empty()
        || notices.ofKind(NoticeRecorder::Kind::Beep).size() == notices.notices.size());
}

} // namespace
} // namespace lunor::test
