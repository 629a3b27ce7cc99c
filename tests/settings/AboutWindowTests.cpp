// The about window over a temporary program folder with fixture plug-in modules.
#include "GuiTestSupport.h"
#include "PluginHelper.h"
#include "ScopedEnvironment.h"
#include "settings/TForm_About.h"

#include "app/Program.h"

#include "kelmu/KelmuFunctions.h"
#include "platform/FileSystem.h"

#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#ifndef LUNOR_TEST_VERSION
#error "LUNOR_TEST_VERSION must name the program's version"
#endif

namespace lunor::test {
namespace {

using gui::TForm_About;
using Kind = NoticeRecorder::Kind;

// The program's helper, counting what the about window's listing asks of it.
class CountingRunner final : public ModuleRunner
{
public:
    // listings counts describe calls and uses counts open calls; the first test expects one
    // listing and no use, so the about window learns the module names without opening any module.
    int listings = 0;
    int uses = 0;
    // Starts true, so the first test's check for false shows that describe was called with help
    // off, not merely that it kept a default.
    bool withHelp = true;
    // The module paths of the last describe call, in the order they were passed.
    std::vector<std::string> paths;

    // Counts the call, then forwards it to the helper's own modules so the session is real.
    std::unique_ptr<ModuleSession> open(const std::string &path) override
    {
        ++uses;
        return helperModules().open(path);
    }
    // Records the arguments before forwarding, so a test can check exactly which entries the
    // listing handed over.
    std::vector<ModuleDescription> describe(
        const std::vector<std::string> &modules, bool help) override
    {
        ++listings;
        paths = modules;
        withHelp = help;
        return helperModules().describe(modules, help);
    }
};

// Each test gets a fresh temporary program folder with an empty 程序功能 folder for modules; the
// window is built only when a test calls open.
class AboutWindowTest : public ::testing::Test
{
protected:
    AboutWindowTest()
    {
        // Created up front so that installPlugin can copy into it and a test can remove it to see
        // the window without modules.
        std::filesystem::create_directories(folder.file("程序功能"));
        logFile = folder.file("fixture-log.txt");
    }

    // The module list is computed here, once, from what the module folder holds now; a later
    // install is not seen by this window (see ListIsBuiltOnceAndEveryShowingBeeps). A second call
    // replaces the earlier window.
    TForm_About &open()
    {
        about = std::make_unique<TForm_About>(kelmu, folder.path(), platform::executablePath(),
            boxes, contact,
            aboutModules(
                folder.path(), listInstalledPlugins(pluginFolderOf(folder.path()), runner, false)));
        return *about;
    }

    // The installed file name may differ from the fixture's, so one fixture can appear as several
    // entries, for example recorder.dll and recorder.txt.
    void installPlugin(const std::string &fixture, const std::string &name)
    {
        copyFixturePlugin(fixture, folder.file("程序功能/" + name));
    }

    // Reads the rows of the ListBox widget top to bottom as plain text.
    QStringList listed()
    {
        QStringList lines;
        auto *list = child<QListWidget>(*about, "ListBox");
        for (int row = 0; row < list->count(); ++row)
            lines.append(list->item(row)->text());
        return lines;
    }

    ProgramFolder folder;
    std::string logFile;
    ScopedEnvironment log { "LUNOR_FIXTURE_LOG", logFile.c_str() };
    LibraryKelmuFunctions kelmu;
    gui::QtUserNotices boxes;
    NoticeRecorder notices;
    CountingRunner runner;
    // Never opened: the tests catch the links.
    gui::MakerContact contact { "http://127.0.0.1:9", "maker@lunortime.test" };
    // Declared last, so it is destroyed first, before every member that open passes to its
    // constructor.
    std::unique_ptr<TForm_About> about;
};

// Ten spaces separate a row's name from its version.
const QString Gap = QString(10, QLatin1Char(' '));
// The build must define LUNOR_TEST_VERSION (see the #error above); the program and library rows
// are expected to show it.
const QString Version = QStringLiteral(LUNOR_TEST_VERSION);

TEST_F(AboutWindowTest, ListsTheProgramTheLibraryAndEveryModuleWithGetName)
{
    // The function library of the program folder, with the program's version.
    std::filesystem::copy_file(LUNOR_PROGRAM_DIR "/libKelmu.so", folder.file("libKelmu.so"));
    // recorder.dll and recorder.txt hold the same fixture; only the .dll entry is listed, so the
    // extension decides, not the content.
    installPlugin("recorder.dll", "recorder.dll");
    // The file is another.dll but its row reads "Other operation": the row shows the name the
    // module gives, not the file name.
    installPlugin("othername.dll", "another.dll");
    installPlugin("noname.dll", "noname.dll");
    // A file that is not a module and a folder named *.dll are still passed to describe (see paths
    // below), yet neither has a row; noname.dll has none either.
    std::ofstream(folder.file("程序功能/broken.dll")) << "not a module";
    std::filesystem::create_directories(folder.file("程序功能/folder.dll"));
    installPlugin("recorder.dll", "recorder.txt");

    open();
    EXPECT_EQ(listed(),
        QStringList(
            { QStringLiteral("主程序") + Gap + Version, QStringLiteral("函数库") + Gap + Version,
                QStringLiteral("Other operation") + Gap + QStringLiteral("2.3.4.5"),
                QStringLiteral("记录器") + Gap + QStringLiteral("2.3.4.5") }));
    // One listing of every *.dll entry, names only, through the helper.
    EXPECT_EQ(runner.listings, 1);
    // No open call: the listing goes through describe alone.
    EXPECT_EQ(runner.uses, 0);
    EXPECT_FALSE(runner.withHelp);
    std::vector<std::string> entries;
    for (const char *entry :
        { "another.dll", "broken.dll", "folder.dll", "noname.dll", "recorder.dll" })
        entries.push_back(folder.file(std::string("程序功能/") + entry));
    // Full paths in name order, another before broken before folder and so on, and recorder.txt
    // left out.
    EXPECT_EQ(runner.paths, entries);
}

TEST_F(AboutWindowTest, WithoutPluginFolderOrLibraryTheListHoldsTheFirstTwoLines)
{
    // Without the module folder only two rows remain; with no libKelmu.so copied in, the library
    // row shows 0.0.0.0.
    std::filesystem::remove_all(folder.file("程序功能"));
    open();
    EXPECT_EQ(listed(),
        QStringList({ QStringLiteral("主程序") + Gap + Version,
            QStringLiteral("函数库") + Gap + QStringLiteral("0.0.0.0") }));
}

TEST_F(AboutWindowTest, ListIsBuiltOnceAndEveryShowingBeeps)
{
    installPlugin("recorder.dll", "recorder.dll");
    open();
    const QStringList atCreation = listed();
    // Building the window makes no sound; only showing it does.
    EXPECT_TRUE(notices.notices.empty());
    // A module installed after start-up is listed at the next start only.
    installPlugin("othername.dll", "another.dll");
    // Two showings with a close between them give two beeps, and the rows stay those of creation.
    about->show();
    about->close();
    about->show();
    EXPECT_EQ(listed(), atCreation);
    EXPECT_EQ(notices.ofKind(Kind::Beep).size(), 2u);
    // show opens it modeless.
    EXPECT_FALSE(about->isModal());

    // The BitBtn1 button closes the window.
    QTest::mouseClick(child<QPushButton>(*about, "BitBtn1"), Qt::LeftButton);
    EXPECT_FALSE(about->isVisible());
}

TEST_F(AboutWindowTest, LabelsHoldTheVersionTheNoticesAndTheWarning)
{
    open();
    EXPECT_EQ(about->windowTitle(), QStringLiteral("关于"));
    EXPECT_EQ(about->size(), QSize(489, 379));
    const struct
    {
        const char *name;
        QRect geometry;
    } placed[] = {
        { "Label1", { 16, 16, 265, 13 } },
        { "Label2", { 16, 40, 449, 41 } },
        { "ListBox", { 16, 80, 457, 97 } },
        { "Label3", { 16, 184, 249, 13 } },
        { "Label4", { 16, 208, 313, 25 } },
        { "Label5", { 16, 232, 313, 17 } },
        { "Label6", { 16, 256, 529, 33 } },
        { "Label7", { 16, 288, 465, 33 } },
        { "BitBtn1", { 368, 344, 105, 25 } },
    };
    // Each child sits at a fixed position and size; the name is printed with a failing entry.
    for (const auto &entry : placed)
        EXPECT_EQ(child<QWidget>(*about, entry.name)->geometry(), entry.geometry) << entry.name;

    EXPECT_EQ(child<QLabel>(*about, "Label1")->text(), QStringLiteral("Lunor定时系统"));
    EXPECT_TRUE(child<QLabel>(*about, "Label1")->font().bold());
    QTextDocument label;
    // Label2 holds HTML; QTextDocument turns it into plain text of three lines, of which the
    // middle one is only checked to be non-empty.
    label.setHtml(child<QLabel>(*about, "Label2")->text());
    const QStringList version = label.toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(version.size(), 3);
    EXPECT_EQ(version[0], QStringLiteral("版本  ") + Version);
    EXPECT_FALSE(version[1].isEmpty());
    EXPECT_EQ(version[2], QStringLiteral("已安装组件："));
    EXPECT_EQ(child<QLabel>(*about, "Label3")->text(), QStringLiteral("联系方式："));
    EXPECT_EQ(
        child<QLabel>(*about, "Label4")->text(), QStringLiteral("E-mail: maker@lunortime.test"));
    EXPECT_EQ(child<QLabel>(*about, "Label5")->text(), QStringLiteral("http://127.0.0.1:9"));
    // Label6 spans exactly two lines.
    EXPECT_EQ(child<QLabel>(*about, "Label6")->text().count(QLatin1Char('\n')), 1);
    EXPECT_EQ(child<QLabel>(*about, "Label7")->text(),
        QStringLiteral("另外请大家注意了：凡不是在我的网站下载的插件，出现任何问题以\n"
                       "及所产生的任何后果都与我无关，我不会负任何责任和尽任何义务！"));
    // Both contact lines look like links: underlined, 14 pixels high and with the hand cursor.
    for (const char *link : { "Label4", "Label5" }) {
        const QFont font = child<QLabel>(*about, link)->font();
        EXPECT_TRUE(font.underline()) << link;
        EXPECT_EQ(font.pixelSize(), 14) << link;
        EXPECT_EQ(child<QLabel>(*about, link)->cursor().shape(), Qt::PointingHandCursor) << link;
    }
}

// How many pixels of a widget's picture are mostly red and mostly blue.
struct Colours
{
    int red = 0;
    int blue = 0;
};

// Grabs the widget's picture and tests each pixel against two colour bands: one channel above 200
// and the other two below 80. A pixel of (230, 40, 40) counts as red, (128, 0, 128) as neither,
// and none can count as both.
Colours coloursOf(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    Colours found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80)
                ++found.red;
            if (pixel.blue() > 200 && pixel.red() < 80 && pixel.green() < 80)
                ++found.blue;
        }
    }
    return found;
}

TEST_F(AboutWindowTest, LinksTurnRedUnderTheMouseAndBlueWhenItLeaves)
{
    open();
    about->show();
    // Waits until the window is on screen before pictures are taken and mouse events are sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about.get()));
    for (const char *name : { "Label4", "Label5" }) {
        SCOPED_TRACE(name);
        auto *link = child<QLabel>(*about, name);
        Colours colours = coloursOf(link);
        // More than 20 blue pixels and no red one: a link at rest is drawn in blue only.
        EXPECT_GT(colours.blue, 20);
        EXPECT_EQ(colours.red, 0);

        // A move at (5, 5) lies inside the label; sendEvent delivers it at once, so the next grab
        // already sees the hover colour.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), link->mapToGlobal(QPointF(5, 5)),
            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(link, &move);
        colours = coloursOf(link);
        EXPECT_GT(colours.red, 20);
        EXPECT_EQ(colours.blue, 0);

        // A Leave event turns the link back to blue.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        colours = coloursOf(link);
        EXPECT_GT(colours.blue, 20);
        EXPECT_EQ(colours.red, 0);
    }
    // The warning is red.
    EXPECT_GT(coloursOf(child<QLabel>(*about, "Label7")).red, 100);
}

TEST_F(AboutWindowTest, LinksOpenTheMailAddressAndTheWebSite)
{
    UrlCatcher catcher;
    const QUrl site(QString::fromStdString(contact.website));
    // The handlers catch both schemes in place of the desktop, so a click opens nothing outside
    // the test.
    QDesktopServices::setUrlHandler(site.scheme(), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    open();
    about->show();
    QTest::mouseClick(child<QLabel>(*about, "Label4"), Qt::LeftButton);
    QTest::mouseClick(child<QLabel>(*about, "Label5"), Qt::LeftButton);
    // Removed before the assertions below, since a failing ASSERT_EQ returns early and would leave
    // the handlers to later tests.
    QDesktopServices::unsetUrlHandler(site.scheme());
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));

    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[0].scheme(), QStringLiteral("mailto"));
    // The address in the mailto URL is the one Label4 shows after "E-mail: ".
    EXPECT_EQ(QStringLiteral("E-mail: ") + catcher.opened[0].path(),
        child<QLabel>(*about, "Label4")->text());
    // The site opens with a path of "/", so this comparison expects it.
    EXPECT_EQ(catcher.opened[1], QUrl(QStringLiteral("http://127.0.0.1:9/")));
}

TEST_F(AboutWindowTest, WithoutAddressesTheMailLineIsLeftOutAndTheSiteLineSaysSo)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    // Emptied before open, since the window takes its contact details when it is built.
    contact = {};
    open();
    about->show();
    // With the window exposed, the mail label's isVisible is false because the label itself is
    // hidden, not because the whole window is.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about.get()));
    auto *mail = child<QLabel>(*about, "Label4");
    auto *site = child<QLabel>(*about, "Label5");
    EXPECT_FALSE(mail->isVisible());
    EXPECT_EQ(site->text(), QStringLiteral("本程序未设置产品网站"));
    // Plain text, not a link: no underline, no hand, no blue, and a click opens nothing.
    EXPECT_FALSE(site->font().underline());
    EXPECT_NE(site->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(coloursOf(site).blue, 0);
    // Clicking and hovering the plain site line while the handlers are still set: neither may open
    // anything or turn it red.
    QTest::mouseClick(site, Qt::LeftButton);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), site->mapToGlobal(QPointF(5, 5)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(site, &move);
    EXPECT_EQ(coloursOf(site).red, 0);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    // The catcher stays empty after the click on the site line.
    EXPECT_TRUE(catcher.opened.isEmpty());
}

} // namespace
} // namespace lunor::test
