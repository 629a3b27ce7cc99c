// The web site's files that the build writes, published as they are on a server of the test's
// own, bring a program folder up to date through the update window.
#include "update/TForm_up.h"

#include "GuiTestSupport.h"
#include "RecordingNotices.h"
#include "TestServers.h"
#include "kelmu/KelmuFunctions.h"
#include "platform/FileSystem.h"

#include <QCheckBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef LUNOR_SITE_DIR
#error "LUNOR_SITE_DIR must name the site files of the build"
#endif

namespace lunor::gui {
namespace {

using test::child;

const std::string Site = LUNOR_SITE_DIR "/soft/lunortime/";
const std::string Published = Site + "plugins/";
const std::string Shipped = LUNOR_PROGRAM_DIR "/程序功能/";

std::string bytesOf(const std::string &path)
{
    return platform::readFile(path).value_or("(missing)");
}

TEST(SiteFiles, PublishTheProgramsVersionAndEveryShippedOperation)
{
    EXPECT_EQ(bytesOf(Site + "MainNew.dll"), LUNOR_TEST_VERSION "\r\n");
    const std::vector<std::string> shipped = platform::listDirectory(Shipped, "*.dll");
    ASSERT_EQ(shipped.size(), 7u);
    EXPECT_EQ(platform::listDirectory(Published, "*"), shipped);
    for (const std::string &module : shipped)
        EXPECT_EQ(bytesOf(Published + module), bytesOf(Shipped + module)) << module;
}

TEST(SiteFiles, BringAProgramFolderUpToDateThroughTheUpdateWindow)
{
    test::HttpTestServer server;
    std::filesystem::copy(
        LUNOR_SITE_DIR, server.files().path(), std::filesystem::copy_options::recursive);
    test::ProgramFolder folder;
    std::filesystem::create_directories(folder.file("程序功能"));
    // An old reminder is installed; nothing else is.
    folder.installRecorder("10-reminder.dll");
    LibraryKelmuFunctions kelmu;
    test::RecordingNotices notices;
    TForm_up window(folder.path(), kelmu, notices, server.site());

    window.upClick();
    auto *list = child<QTreeWidget>(window, "LV_up");
    const auto column
        = [&](int row, int index) { return list->topLevelItem(row)->text(index).toStdString(); };
    ASSERT_EQ(list->topLevelItemCount(), 7);
    EXPECT_EQ(column(0, 1), "提醒消息");
    EXPECT_EQ(column(0, 2), "10-reminder.dll");
    EXPECT_EQ(column(0, 3), "2.3.4.5");
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(column(row, 4), LUNOR_TEST_VERSION);
        EXPECT_FALSE(column(row, 5).empty());
        if (row > 0) {
            EXPECT_EQ(column(row, 3), "无此插件");
        }
    }

    QTest::mouseClick(child<QCheckBox>(window, "CB_all"), Qt::LeftButton);
    window.downClick();
    EXPECT_EQ(test::shownTexts(notices), std::vector<std::string> { "更新完毕" });
    // Every module arrived whole, its digest checked, from the site's own paths.
    const std::vector<std::string> shipped = platform::listDirectory(Shipped, "*.dll");
    EXPECT_EQ(platform::listDirectory(folder.file("程序功能/"), "*"), shipped);
    for (const std::string &module : shipped)
        EXPECT_EQ(folder.readBytes("程序功能/" + module), bytesOf(Shipped + module)) << module;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 8u);
    EXPECT_EQ(requests[1].line, "GET /soft/lunortime/plugins/10-reminder.dll HTTP/1.1");

    // The next check shows every plug-in at the published version.
    window.upClick();
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(column(row, 3), column(row, 4)) << row;
}

} // namespace
} // namespace lunor::gui
