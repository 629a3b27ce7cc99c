// The autostart entry in a temporary $XDG_CONFIG_HOME.
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "platform/Autostart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lunor::test {
namespace {

// The display name is outside ASCII and the program path holds a blank, so the written file shows
// both the name kept unchanged and the quoting in Exec.
const platform::AutostartEntry entry { "LunorTime", "Lunor定时系统", "/opt/lunor time/lunortime",
    "lunortime" };

TEST(AutostartTest, EntryIsWrittenIntoTheAutostartFolderAndRemovedAgain)
{
    TempFolder home;
    const ScopedEnvironment config("XDG_CONFIG_HOME", home.path().c_str());
    const std::string path = home.file("autostart/LunorTime.desktop");
    // The entry's path is derived from XDG_CONFIG_HOME alone: the autostart subfolder plus the
    // name with ".desktop".
    EXPECT_EQ(platform::autostartEntryPath("LunorTime"), path);

    // The folder does not exist yet.
    platform::writeAutostartEntry(entry);
    // Exec quotes the path because of its blank, while TryExec holds the same path unquoted.
    EXPECT_EQ(home.read("autostart/LunorTime.desktop"),
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Lunor定时系统\n"
        "Exec=\"/opt/lunor time/lunortime\"\n"
        "TryExec=/opt/lunor time/lunortime\n"
        "Icon=lunortime\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n");

    // Writing again replaces the entry with the program now named.
    platform::writeAutostartEntry(
        { "LunorTime", "Lunor定时系统", "/usr/bin/lunortime", "lunortime" });
    // The new path needs no quotes. Searching with a line break on each side matches the whole
    // Exec line and not just part of it.
    EXPECT_NE(home.read("autostart/LunorTime.desktop").find("\nExec=/usr/bin/lunortime\n"),
        std::string::npos);

    platform::removeAutostartEntry("LunorTime");
    EXPECT_FALSE(home.exists("autostart/LunorTime.desktop"));
    // Removing a missing entry is no error.
    platform::removeAutostartEntry("LunorTime");
}

TEST(AutostartTest, ConfigurationFolderDefaultsToDotConfigInTheHomeFolder)
{
    TempFolder home;
    const ScopedEnvironment homeVariable("HOME", home.path().c_str());
    // The cast gives the list the type const char*, so nullptr can sit beside the literals. Unset,
    // empty and relative values all fall back to $HOME/.config.
    for (const char *configHome : { static_cast<const char *>(nullptr), "", "relative/config" }) {
        SCOPED_TRACE(configHome ? configHome : "(unset)");
        const ScopedEnvironment config("XDG_CONFIG_HOME", configHome);
        EXPECT_EQ(platform::autostartEntryPath("LunorTime"),
            home.path() + ".config/autostart/LunorTime.desktop");
    }
}

TEST(AutostartTest, RefusedWriteFailsWithTheEntrysName)
{
    TempFolder home;
    const ScopedEnvironment config("XDG_CONFIG_HOME", home.path().c_str());
    // A folder where the entry's file should be: no one can replace it, not even root.
    std::filesystem::create_directories(home.file("autostart/LunorTime.desktop/inside"));
    try {
        platform::writeAutostartEntry(entry);
        FAIL() << "the write succeeded";
    } catch (const platform::AutostartError &error) {
        // The message names the entry and not the file path.
        EXPECT_STREQ(error.what(), "Failed to set data for 'LunorTime'");
    }
    // Nothing was left behind beside it.
    int files = 0;
    for ([[maybe_unused]] const auto &file :
        std::filesystem::directory_iterator(home.file("autostart")))
        ++files;
    // A count of one means the folder blocking the write is the only thing in autostart after the
    // failure.
    EXPECT_EQ(files, 1);
    // Removing what cannot be removed is not reported either.
    platform::removeAutostartEntry("LunorTime");
}

TEST(AutostartTest, ExecValueQuotesAndEscapesThePath)
{
    const struct
    {
        const char *program;
        const char *exec;
    } cases[] = {
        { "/usr/lib/lunortime/lunortime", "/usr/lib/lunortime/lunortime" },
        { "/home/用户/定时/lunortime", "/home/用户/定时/lunortime" },
        { "/home/a user/lunortime", R"("/home/a user/lunortime")" },
        { "/tmp/$HOME/`x`/lunortime", R"("/tmp/\\$HOME/\\`x\\`/lunortime")" },
        { R"(/tmp/say "hi"/lunortime)", R"("/tmp/say \\"hi\\"/lunortime")" },
        { R"(/tmp/back\slash/lunortime)", R"("/tmp/back\\\\slash/lunortime")" },
        { "/tmp/100%/lunortime", "/tmp/100%%/lunortime" },
        { "/tmp/a;b/lunortime", R"("/tmp/a;b/lunortime")" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        // Plain and non-ASCII paths stay bare. A blank or ';' brings double quotes, and inside
        // them '$', '`' and '"' each get two backslashes before them, while a backslash becomes
        // four. '%' is doubled without quoting, so "/tmp/100%/" turns into "/tmp/100%%/".
        EXPECT_EQ(platform::desktopExecValue(c.program), c.exec);
    }
}

} // namespace
} // namespace lunor::test
