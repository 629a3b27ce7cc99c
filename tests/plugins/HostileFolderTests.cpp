// A plug-in folder as interrupted copies, other programs and mischief leave it: modules cut
// short, a FIFO, a folder, a symbolic link loop, names that would bend the catalogue. Nothing
// of it may crash, hang or damage the catalogue.
#include "plugins/Catalogue.h"

#include "PluginHelper.h"
#include "PluginTestSupport.h"
#include "RecordingNotices.h"
#include "common/SettingKeys.h"
#include "common/SystemTexts.h"
#include "platform/FileSystem.h"
#include "plugins/PluginHost.h"
#include "settings/IniStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace lunor::test {
namespace {

class HostileFolder : public ::testing::Test
{
protected:
    void TearDown() override { expectNoneLoaded(program.installed()); }

    // Copies of the recorder cut after `length` bytes, named "cut<length>.dll": the first ones
    // end inside what the loader maps; the last two lack only debugging information and
    // the section table, which the loader does not need.
    std::vector<std::string> installCutCopies()
    {
        const std::string whole = program.install("recorder.dll", "whole.dll");
        const std::string bytes = program.folder().read("程序功能/whole.dll");
        fs::remove(whole);
        std::vector<std::string> paths;
        for (const std::size_t length : { std::size_t { 0 }, std::size_t { 16 }, std::size_t { 64 },
                 std::size_t { 1000 }, std::size_t { 4096 }, std::size_t { 20000 },
                 bytes.size() - 1000, bytes.size() - 1 }) {
            const std::string name = "cut" + std::to_string(length) + ".dll";
            paths.push_back(program.folder().write("程序功能/" + name, bytes.substr(0, length)));
        }
        return paths;
    }

    // A FIFO, a folder and a symbolic link loop, all named like modules.
    std::vector<std::string> installNonFiles()
    {
        const std::string folder = program.pluginFolder();
        fs::create_directories(folder);
        EXPECT_EQ(mkfifo((folder + "fifo.dll").c_str(), 0600), 0);
        fs::create_directory(folder + "folder.dll");
        fs::create_symlink("loop.dll", folder + "loop.dll");
        return { folder + "fifo.dll", folder + "folder.dll", folder + "loop.dll" };
    }

    FixtureEnvironment environment;
    PluginProgramFolder program;
    IniStore config { program.configFile() };
};

TEST_F(HostileFolder, OnlyWholeRegularModulesLoad)
{
    std::vector<std::string> refused = installCutCopies();
    platform::ModuleLoader &loader = platform::systemModuleLoader();
    for (int i = 0; i < 2; ++i) {
        loader.unload(loader.load(refused.back()));
        refused.pop_back();
    }
    for (const std::string &path : installNonFiles())
        refused.push_back(path);
    for (const std::string &path : refused) {
        void *module = loader.load(path);
        EXPECT_EQ(module, nullptr) << path;
        loader.unload(module);
    }
    const std::string whole = program.install("recorder.dll", "rec.dll");
    void *module = loader.load(whole);
    EXPECT_NE(module, nullptr);
    loader.unload(module);
}

TEST_F(HostileFolder, TheCatalogueTakesOnlyTheSoundModules)
{
    installCutCopies();
    installNonFiles();
    program.install("recorder.dll", "rec.dll");
    // A display name of 100 KB, and file names with a line break or another control character.
    environment.set("LUNOR_FIXTURE_OTHER_NAME", std::string(std::size_t { 100 } * 1024, 'x'));
    program.install("othername.dll", "huge-name.dll");
    program.install("recorder.dll", "nl\nname.dll");
    program.install("recorder.dll", "tab\tname.dll");
    program.install("recorder.dll", "esc\x1bname.dll");

    GetUpDate(config, program.pluginFolder(), helperModules());

    EXPECT_EQ(catalogueNames(config), (std::vector<std::string> { gbk("记录器") }));
    EXPECT_EQ(config.readString("Package", gbk("记录器"), ""), "rec.dll");
}

TEST_F(HostileFolder, AModuleCutShortAfterStartUpIsABrokenPlugin)
{
    installCutCopies();
    config.writeString("Package", "Cut", "cut20000.dll");
    RecordingNotices notices;
    PluginHost host(config, program.path(), notices, helperModules());

    host.ExeCute("Cut", "x");
    EXPECT_FALSE(host.obtainParameter("Cut"));
    host.showHelp("Cut");

    ASSERT_EQ(notices.notices.size(), 4u);
    EXPECT_EQ(notices.notices[0].text, texts::brokenPlugin());
    EXPECT_EQ(notices.notices[1].kind, "beep");
    EXPECT_EQ(notices.notices[2].text, texts::brokenPlugin());
    EXPECT_EQ(notices.notices[3].text, texts::brokenPlugin());
}

// Entries of earlier starts go, however many there are: the list of key names that the store
// gives holds only the first 16 KB of them.
TEST_F(HostileFolder, TwentyThousandStaleEntriesAllGoInOneWrite)
{
    IniDocument document;
    document.appendSection("config", { { keys::ConfirmBeforeRun, "1" } });
    std::vector<std::pair<std::string, std::string>> stale;
    stale.reserve(20000);
    for (int i = 0; i < 20000; ++i)
        stale.emplace_back("Stale operation " + std::to_string(i), "gone.dll");
    document.appendSection("Package", stale);
    config.writeDocument(document);
    program.install("recorder.dll", "rec.dll");

    GetUpDate(config, program.pluginFolder(), helperModules());
    EXPECT_EQ(catalogueNames(config), (std::vector<std::string> { gbk("记录器") }));
    EXPECT_EQ(config.readString("package", "Stale operation 19999", ""), "");
    EXPECT_TRUE(config.readBool("config", keys::ConfirmBeforeRun, false));

    // The same folder again changes nothing, so nothing is written.
    const auto before = platform::fileStamp(program.configFile());
    GetUpDate(config, program.pluginFolder(), helperModules());
    EXPECT_EQ(platform::fileStamp(program.configFile()), before);
}

} // namespace
} // namespace lunor::test
