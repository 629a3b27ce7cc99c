/*
 * Drives the TForm_up update window against a local HTTP test server. The fixture serves one real
 * fixture module under four names in plugins/ and creates the 程序功能 plug-in folder. publish()
 * places an update list at soft/lunortime/NewList.dll. Tests call upClick to fetch and list it,
 * tick rows, then call downClick to download the ticked modules. They inspect the list rows, the
 * notices, the server's request log, the plug-in folder and the two progress bars.
 */
#include "update/TForm_up.h"

#include "GuiTestSupport.h"
#include "RecordingNotices.h"
#include "TestServers.h"
#include "kelmu/KelmuFunctions.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lunor::gui {
namespace {

using test::child;

// This is the single notice text expected both when the list fetch fails and when a module
// download fails.
const std::string Failure = "下载失败，请检查网络是否连接！";

// Reads the file as raw bytes, so installed modules can be compared byte for byte with the served
// ones.
std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class UpdateWindowTest : public ::testing::Test
{
protected:
    UpdateWindowTest()
    {
        // The modules the site offers are real ones, version 2.3.4.5.
        module = fileBytes(std::string(LUNOR_FIXTURE_PLUGIN_DIR) + "/recorder.dll");
        for (const char *name : { "recorder.dll", "fresh.dll", "hashed.dll", "good.dll" })
            server.files().write(std::string("plugins/") + name, module);
        // Installs write into this folder. AModuleThatCannotBeWrittenEndsTheRun removes it to make
        // the first write fail.
        std::filesystem::create_directories(folder.file("程序功能"));
    }

    void publish(const std::string &utf8)
    {
        // The test writes the list in UTF-8; the server serves it after platform::utf8ToGbk
        // converts it.
        server.files().write("soft/lunortime/NewList.dll", platform::utf8ToGbk(utf8));
    }

    std::string digestOfModule() const
    {
        // Qt's toHex gives lower-case hex, which matches the digest of the bytes served as
        // good.dll.
        return QCryptographicHash::hash(
            QByteArray::fromStdString(module), QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    }

    // Every row's columns, UTF-8, joined by '|'.
    std::vector<std::string> rows()
    {
        // Each row has six columns: number, name, file name, installed version, offered version
        // and description.
        std::vector<std::string> texts;
        auto *list = child<QTreeWidget>(window, "LV_up");
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            std::string text;
            for (int column = 0; column < 6; ++column)
                text += (column ? "|" : "") + list->topLevelItem(row)->text(column).toStdString();
            texts.push_back(text);
        }
        return texts;
    }

    void tick(int row, bool on = true)
    {
        // Sets column 0's check state directly, without a click, so only the ticked state changes.
        child<QTreeWidget>(window, "LV_up")
            ->topLevelItem(row)
            ->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }

    std::vector<std::string> shown() const { return test::shownTexts(notices); }

    std::vector<std::string> pluginFolder() const
    {
        return platform::listDirectory(folder.file("程序功能/"), "*");
    }

    test::ProgramFolder folder;
    test::HttpTestServer server;
    LibraryKelmuFunctions kelmu;
    test::RecordingNotices notices;
    std::string module;
    // Declared last, so it is constructed after the folder, server, functions and notices it
    // receives.
    TForm_up window { folder.path(), kelmu, notices, server.site() };
};

TEST_F(UpdateWindowTest, CheckListsTheOfferedPluginsBesideTheInstalledOnes)
{
    folder.installRecorder("recorder.dll");
    publish("[记录器]\n下载路径=" + server.url("/plugins/recorder.dll")
        + "\n版本号=3.0.0.0\n说明=记录每次调用\n[新插件]\n下载路径="
        + server.url("/plugins/fresh.dll") + "\n[无路径]\n");
    window.upClick();
    EXPECT_TRUE(notices.notices.empty());
    EXPECT_EQ(rows(),
        (std::vector<std::string> { "1|记录器|recorder.dll|2.3.4.5|3.0.0.0|记录每次调用",
            "2|新插件|fresh.dll|无此插件|1.0.0.0|",
            // No URL: the site's address, whose last component is no module's name.
            "3|无路径|" + server.site().substr(7) + "|无此插件|1.0.0.0|" }));
    const auto requests = server.requests();
    // Only the list itself is requested; listing the rows downloads no module.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].line, "GET /soft/lunortime/NewList.dll HTTP/1.1");
    // The list stays in the program's folder.
    EXPECT_TRUE(folder.exists("NewList.dll"));

    // A second check rebuilds the list from 1, with every tick gone.
    tick(0);
    tick(1);
    window.upClick();
    auto *list = child<QTreeWidget>(window, "LV_up");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list->topLevelItem(row)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("1"));
}

TEST_F(UpdateWindowTest, AFailedCheckShowsTheListOfTheEarlierOne)
{
    // Nothing is published and no local list exists, so the failure is shown and the list stays
    // empty.
    window.upClick();
    EXPECT_EQ(shown(), std::vector<std::string> { Failure });
    EXPECT_TRUE(rows().empty());

    notices.notices.clear();
    folder.writeConfig(""); // the folder exists; the earlier list is there
    // With a NewList.dll already in the program folder, the failed fetch still reports Failure but
    // lists the rows of that file.
    std::ofstream(folder.file("NewList.dll")) << "[Old]\r\n";
    window.upClick();
    EXPECT_EQ(shown(), std::vector<std::string> { Failure });
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].substr(0, 6), "1|Old|");
}

TEST_F(UpdateWindowTest, TheRunInstallsTheTickedModulesAndRefusesHostileOnes)
{
    folder.installRecorder("recorder.dll");
    // The installed module gets different bytes, so its replacement by the served module is
    // visible.
    std::ofstream(folder.file("程序功能/recorder.dll"), std::ios::binary) << "old module";
    publish("[记录器]\n下载路径=" + server.url("/plugins/recorder.dll") + "\n[空名]\n下载路径="
        + server.url("/plugins/") + "\n[上级]\n下载路径=" + server.url("/plugins/..")
        + "\n[反斜杠]\n下载路径=" + server.url("/plugins/..\\..\\evil.dll")
        + "\n[不是模块]\n下载路径=" + server.url("/plugins/evil.so") + "\n[错哈希]\n下载路径="
        + server.url("/plugins/hashed.dll") + "\nSHA256=" + std::string(64, '0')
        + "\n[好哈希]\n下载路径=" + server.url("/plugins/good.dll") + "\nSHA256=" + digestOfModule()
        + "\n[坏哈希]\n下载路径=" + server.url("/plugins/fresh.dll") + "\nSHA256=xyz"
        + "\n[不在]\n下载路径=" + server.url("/plugins/missing.dll")
        + "\n[没打勾]\n下载路径=" + server.url("/plugins/fresh.dll") + "\n");
    window.upClick();
    // There are ten sections. CB_all ticks every row, and unticking row 9 (没打勾) leaves nine for
    // the run.
    ASSERT_EQ(rows().size(), 10u);
    auto *all = child<QCheckBox>(window, "CB_all");
    QTest::mouseClick(all, Qt::LeftButton);
    ASSERT_TRUE(all->isChecked());
    tick(9, false);
    // Requests are counted from here, so the list fetch is excluded from the downloads checked
    // below.
    const std::size_t requestsBefore = server.requests().size();

    window.downClick();
    // Each refusal names the plug-in and why; only the failed request speaks of the network.
    const std::string notAModule = "”不是插件模块的文件名（*.dll，不含路径）。";
    const std::string mismatch
        = "下载的文件与更新列表中的 SHA256 校验值不符，已丢弃，原有插件保持不变。";
    const std::string malformed = "更新列表中的 SHA256 校验值不是 64 位十六进制数字。";
    // Notices follow row order: four refused names, then the mismatched digest (fetched, then
    // discarded), then the malformed digest. The missing module produces Failure, and "更新完毕" comes
    // last.
    EXPECT_EQ(shown(),
        (std::vector<std::string> { "插件“空名”未更新：下载路径的文件名“" + notAModule,
            "插件“上级”未更新：下载路径的文件名“" + notAModule,
            "插件“反斜杠”未更新：下载路径的文件名“..\\..\\evil.dll" + notAModule,
            "插件“不是模块”未更新：下载路径的文件名“evil.so" + notAModule,
            "插件“错哈希”未更新：" + mismatch, "插件“坏哈希”未更新：" + malformed, Failure,
            "更新完毕" }));
    // The refused names and the malformed digest never reached the network; the rest were
    // fetched.
    const auto requests = server.requests();
    std::vector<std::string> fetched;
    for (std::size_t i = requestsBefore; i < requests.size(); ++i)
        fetched.push_back(requests[i].line);
    EXPECT_EQ(fetched,
        (std::vector<std::string> { "GET /plugins/recorder.dll HTTP/1.1",
            "GET /plugins/hashed.dll HTTP/1.1", "GET /plugins/good.dll HTTP/1.1",
            "GET /plugins/missing.dll HTTP/1.1" }));
    // hashed.dll was downloaded but discarded, so only the verified good.dll and the overwritten
    // recorder.dll remain.
    EXPECT_EQ(pluginFolder(), (std::vector<std::string> { "good.dll", "recorder.dll" }));
    EXPECT_EQ(folder.readBytes("程序功能/recorder.dll"), module);
    EXPECT_EQ(folder.readBytes("程序功能/good.dll"), module);
    // Nothing landed beside or above the plug-in folder.
    EXPECT_FALSE(folder.exists("evil.dll"));
    EXPECT_FALSE(folder.exists("evil.so"));

    auto *whole = child<QProgressBar>(window, "Gauge2");
    // The overall gauge's maximum is the nine rows ticked when the run began, and it ends full.
    EXPECT_EQ(whole->maximum(), 9);
    EXPECT_EQ(whole->value(), 9);

    // The next check shows the installed versions.
    window.upClick();
    EXPECT_EQ(rows()[0], "1|记录器|recorder.dll|2.3.4.5|1.0.0.0|");
    EXPECT_EQ(rows()[6].substr(0, 28), "7|好哈希|good.dll|2.3.4.5");
}

TEST_F(UpdateWindowTest, WithoutAWebSiteThereIsNothingToCheck)
{
    publish("[记录器]\n下载路径=" + server.url("/plugins/recorder.dll") + "\n");
    // An empty site disables the check button and sets a tooltip. Neither a mouse click nor a
    // direct upClick fetches anything.
    TForm_up offline(folder.path(), kelmu, notices, "");
    auto *check = child<QPushButton>(offline, "up");
    EXPECT_FALSE(check->isEnabled());
    EXPECT_EQ(check->toolTip(), QStringLiteral("本程序未设置产品网站"));
    QTest::mouseClick(check, Qt::LeftButton);
    offline.upClick();
    // Nor does a finished run enable it.
    offline.downClick();
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(shown(), std::vector<std::string> { "更新完毕" });
}

TEST_F(UpdateWindowTest, NoTickedRowIsDoneAtOnce)
{
    publish("[记录器]\n下载路径=" + server.url("/plugins/recorder.dll") + "\n");
    window.upClick();
    const std::size_t requestsBefore = server.requests().size();
    // With nothing ticked, the run ends at once and sends no request.
    window.downClick();
    EXPECT_EQ(shown(), std::vector<std::string> { "更新完毕" });
    EXPECT_EQ(server.requests().size(), requestsBefore);
}

TEST_F(UpdateWindowTest, AModuleThatCannotBeWrittenEndsTheRun)
{
    publish("[一]\n下载路径=" + server.url("/plugins/fresh.dll")
        + "\n[二]\n下载路径=" + server.url("/plugins/good.dll") + "\n");
    window.upClick();
    tick(0);
    tick(1);
    // Removing the plug-in folder makes writing the first module fail. That yields one error
    // notice, no request for good.dll, and the download button enabled again.
    std::filesystem::remove_all(folder.file("程序功能"));
    window.downClick();
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].kind, "error");
    // The second row was never reached.
    EXPECT_EQ(server.requests().back().line, "GET /plugins/fresh.dll HTTP/1.1");
    EXPECT_TRUE(window.findChild<QPushButton *>(QStringLiteral("down"))->isEnabled());
}

TEST_F(UpdateWindowTest, BothGaugesMoveAndASecondStartDoesNotDisturbTheRun)
{
    // Slow downloads of 12 KiB each: six pieces of 2 KiB, 50 ms apart.
    server.files().write("plugins/big.dll", std::string(12288, 'b'));
    publish("[一]\n下载路径=" + server.url("/slow/plugins/big.dll")
        + "\n[二]\n下载路径=" + server.url("/slow/plugins/big.dll")
        + "\n[三]\n下载路径=" + server.url("/plugins/fresh.dll") + "\n");
    window.upClick();
    tick(0);
    tick(1);

    auto *single = child<QProgressBar>(window, "Gauge1");
    auto *whole = child<QProgressBar>(window, "Gauge2");
    std::vector<std::pair<int, int>> seen;
    QTimer sampler;
    QObject::connect(
        &sampler, &QTimer::timeout, [&] { seen.emplace_back(single->value(), whole->value()); });
    // Samples both gauges every 20 ms while the run is in progress.
    sampler.start(20);
    bool interfered = false;
    QTimer::singleShot(150, [&] {
        interfered = true;
        // The user presses both buttons again and ticks the third row meanwhile.
        EXPECT_FALSE(child<QPushButton>(window, "up")->isEnabled());
        window.upClick();
        window.downClick();
        tick(2);
    });
    // The timers fire during this call, so downClick keeps processing events until the run ends.
    // The nested upClick and downClick leave the run's outcome unchanged, and the later tick on
    // row three is still picked up.
    window.downClick();
    sampler.stop();
    EXPECT_TRUE(interfered);

    // Three rows were processed (the tick on row three counted), so no "更新完毕": two were
    // ticked when the run began.
    EXPECT_TRUE(shown().empty()) << shown().front();
    EXPECT_EQ(rows().size(), 3u);
    // Both slow rows write big.dll, so the folder holds two files after three rows ran.
    EXPECT_EQ(pluginFolder(), (std::vector<std::string> { "big.dll", "fresh.dll" }));
    EXPECT_EQ(whole->value(), whole->maximum());

    bool partial = false;
    bool wholeMoved = false;
    for (const auto &[value, run] : seen) {
        // A sample strictly between 0 and 12288 shows that the per-module gauge moved during a
        // download, not only at its end.
        partial = partial || (value > 0 && value < 12288);
        wholeMoved = wholeMoved || run == 1;
    }
    EXPECT_TRUE(partial);
    EXPECT_TRUE(wholeMoved);
    EXPECT_EQ(single->value(), single->maximum());
}

} // namespace
} // namespace lunor::gui
