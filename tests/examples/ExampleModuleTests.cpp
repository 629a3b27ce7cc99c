// The example module, built from the plug-in kit alone by a project of its own (see
// build_example.sh), in the program's plug-in folder: offered, helped, given a parameter and
// run by the program's plug-in host, and freed after every use.

#include "PluginHelper.h"
#include "RecordingNotices.h"
#include "TempFolder.h"
#include "kelmu/FileVersion.h"
#include "platform/ModuleLoader.h"
#include "platform/TextCodec.h"
#include "plugins/Catalogue.h"
#include "plugins/PluginHost.h"
#include "settings/IniStore.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lunor::test {
namespace {

namespace fs = std::filesystem;

TEST(ExampleModule, BuiltFromTheKitAloneItLoadsAndRunsInTheProgram)
{
    TempFolder folder;
    const std::string module = folder.path() + "程序功能/hello.dll";
    fs::create_directories(folder.path() + "程序功能");
    fs::copy_file(LUNOR_EXAMPLE_MODULE, module);
    EXPECT_EQ(kelmu::readFileVersion(module), "1.0.0.0");

    IniStore config(folder.file("CFG.dll"));
    RecordingNotices notices;
    PluginHost host(config, folder.path(), notices, helperModules());
    GetUpDate(config, host.pluginFolder(), helperModules());
    const std::string name = platform::utf8ToGbk("问候");
    EXPECT_EQ(catalogueNames(config), std::vector<std::string> { name });

    host.showHelp(name);
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(platform::gbkToUtf8(notices.notices.front().text),
        "问候：到时把参数和时间写进程序文件夹里的 hello.txt。\r\n这是插件开发包里的示例模块。");

    const auto parameter = host.obtainParameter(name);
    ASSERT_TRUE(parameter);
    EXPECT_EQ(*parameter, platform::utf8ToGbk("你好，世界"));
    EXPECT_FALSE(folder.exists("Temp.txt"));

    host.ExeCute(name, *parameter);
    host.ExeCute(name, "");
    const std::string written = folder.read("hello.txt");
    // "yyyy-mm-dd hh:mm:ss <parameter>" per run, CR LF after each.
    ASSERT_EQ(written.size(), 20 + parameter->size() + 2 + 20 + 2) << written;
    EXPECT_EQ(written.substr(20, parameter->size() + 2), *parameter + "\r\n");
    EXPECT_EQ(written.substr(written.size() - 3), " \r\n");
    EXPECT_EQ(notices.notices.size(), 1u);
    EXPECT_FALSE(platform::systemModuleLoader().isLoaded(module));
}

} // namespace
} // namespace lunor::test
