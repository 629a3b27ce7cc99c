/*
 * Tests GetUpDate, which rebuilds the [Package] section of the configuration from the modules in
 * the plugin folder, entering each one that loads and gives a name through GetName as a name=file
 * pair. The fixture sets up a program folder with helper modules. rebuild() runs GetUpDate on it,
 * and entries() reads the section back, converted from code page 936 to UTF-8. TearDown then
 * checks that no installed module is still loaded. The cases cover stale entries, listing order,
 * names that clash or differ only in case, files that are skipped, names and file names that
 * cannot be stored, and a refused write.
 */
#include "plugins/Catalogue.h"

#include "CaseNames.h"
#include "PluginHelper.h"
#include "PluginTestSupport.h"
#include "RecordingNotices.h"
#include "common/SettingKeys.h"
#include "plugins/PluginHost.h"
#include "settings/IniStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace lunor::test {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

class CatalogueTest : public ::testing::Test
{
protected:
    // Runs after every test, including those that throw from GetUpDate, so each module loaded
    // while rebuilding must have been freed again.
    void TearDown() override { expectNoneLoaded(program.installed()); }

    void rebuild() { GetUpDate(config, program.pluginFolder(), helperModules()); }

    // The catalogue in section order, names and files in UTF-8 for readable failures.
    Entries entries() const
    {
        Entries result;
        // catalogueNames keeps the order of the section. A key whose value cannot be read comes
        // back as "", which still shows up as a pair in a failure.
        for (const std::string &name : catalogueNames(config)) {
            result.emplace_back(platform::gbkToUtf8(name),
                platform::gbkToUtf8(config.readString("Package", name, "")));
        }
        return result;
    }

    FixtureEnvironment environment;
    PluginProgramFolder program;
    // The tests write the configuration under the name CFG.dll, so this store reads the same file
    // that GetUpDate changes.
    IniStore config { program.configFile() };
};

TEST_F(CatalogueTest, EntriesOfAnEarlierStartAreReplaced)
{
    // Stale keys in [Package] sit between two sections that must survive unchanged, with CRLF line
    // ends as the file would have them.
    program.folder().write("CFG.dll",
        "[config]\r\nCB_ok=1\r\n"
        "[Package]\r\nGone=gone.dll\r\nAlso gone=also.dll\r\n"
        "[Other]\r\nkey=value\r\n");
    program.install("recorder.dll", "rec.dll");

    rebuild();

    // Both stale keys are gone, while [config] and [Other] keep their values.
    EXPECT_EQ(entries(), (Entries { { "记录器", "rec.dll" } }));
    EXPECT_EQ(config.readString("Package", "Gone", ""), "");
    EXPECT_TRUE(config.readBool("config", keys::ConfirmBeforeRun, false));
    EXPECT_EQ(config.readString("Other", "key", ""), "value");
}

TEST_F(CatalogueTest, EntriesFollowTheListingAndTheLastModuleOfANameWins)
{
    program.install("recorder.dll", "a.dll");
    program.install("othername.dll", "b.dll");
    program.install("recorder.dll", "c.dll");

    rebuild();

    // c.dll replaces a.dll under the recorder's name but keeps the place that name first took,
    // ahead of b.dll. GetName is called once per module, in listing order.
    EXPECT_EQ(entries(), (Entries { { "记录器", "c.dll" }, { "Other operation", "b.dll" } }));
    EXPECT_EQ(program.calls(),
        (std::vector<std::string> { "a.dll GetName", "b.dll GetName", "c.dll GetName" }));
}

TEST_F(CatalogueTest, NamesThatDifferOnlyInCaseShareOneEntry)
{
    // The two helpers read their names from these variables. Which spelling is kept is not fixed,
    // so only a case-insensitive match is checked. The file is b.dll, the one listed later.
    environment.set("LUNOR_FIXTURE_NAME", "Alarm");
    environment.set("LUNOR_FIXTURE_OTHER_NAME", "ALARM");
    program.install("recorder.dll", "a.dll");
    program.install("othername.dll", "b.dll");

    rebuild();

    const Entries found = entries();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(equalNamesIgnoringCase(found[0].first, "alarm")) << found[0].first;
    EXPECT_EQ(found[0].second, "b.dll");
}

TEST_F(CatalogueTest, EntriesThatGiveNoOperationAreSkipped)
{
    // The number prefixes fix the listing order. Only a regular file whose extension reads ".dll"
    // in any case is tried, so the folder, the ".so" file and the file without an extension never
    // reach GetName.
    program.install("recorder.dll", "1-good.dll");
    program.install("noname.dll", "2-noname.dll");
    program.installBroken("3-text.dll");
    std::filesystem::create_directories(program.pluginFolder() + "4-folder.dll");
    program.install("othername.dll", "5-upper.DLL");
    program.install("recorder.dll", "6-other-extension.so");
    program.install("recorder.dll", "7-no-extension");

    rebuild();

    EXPECT_EQ(
        entries(), (Entries { { "记录器", "1-good.dll" }, { "Other operation", "5-upper.DLL" } }));
    // The module without GetName was loaded and freed; the other files were never modules.
    EXPECT_EQ(program.calls(),
        (std::vector<std::string> { "1-good.dll GetName", "5-upper.DLL GetName" }));
}

struct FolderCase
{
    const char *name;
    bool folderExists;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const FolderCase &c, std::ostream *out)
{
    *out << c.name;
}

class EmptyFolderTest : public CatalogueTest, public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P(EmptyFolderTest, LeavesTheSectionEmpty)
{
    program.folder().write("CFG.dll", "[Package]\r\nGone=gone.dll\r\n");
    // Whether the plugin folder exists or not, the stale Gone key must still be cleared.
    if (GetParam().folderExists)
        std::filesystem::create_directories(program.pluginFolder());

    rebuild();

    EXPECT_TRUE(entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyFolderTest,
    ::testing::Values(FolderCase { "empty", true }, FolderCase { "missing", false }),
    test::ByName());

struct NameCase
{
    const char *name;
    std::string variable;
    std::string value;
};

void PrintTo(const NameCase &c, std::ostream *out)
{
    *out << c.name;
}

class UnusableNameTest : public CatalogueTest, public ::testing::WithParamInterface<NameCase>
{
};

// Names that the catalogue cannot hold as keys are skipped like a module without GetName.
TEST_P(UnusableNameTest, IsNotEntered)
{
    // The recorder's name is set to one of the parameter values, while othername.dll still gives a
    // usable name, so only b.dll should be entered.
    environment.set(GetParam().variable, GetParam().value);
    program.install("recorder.dll", "a.dll");
    program.install("othername.dll", "b.dll");

    rebuild();

    EXPECT_EQ(entries(), (Entries { { "Other operation", "b.dll" } }));
    // A single section shows that no name with line breaks or a bracket managed to start a new
    // section such as [config].
    EXPECT_EQ(config.readSections().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableNameTest,
    ::testing::Values(NameCase { "empty", "LUNOR_FIXTURE_NAME", "" },
        NameCase { "null", "LUNOR_FIXTURE_NAME_NULL", "1" },
        NameCase { "line_break", "LUNOR_FIXTURE_NAME", "Evil\r\n[config]\r\nCB_ok=1" },
        NameCase { "line_feed", "LUNOR_FIXTURE_NAME", "Evil\nname" },
        NameCase { "equals_sign", "LUNOR_FIXTURE_NAME", "a=b" },
        NameCase { "blanks_only", "LUNOR_FIXTURE_NAME", " \t " },
        NameCase { "section_bracket", "LUNOR_FIXTURE_NAME", " [config]" },
        NameCase { "comment_mark", "LUNOR_FIXTURE_NAME", ";note" }),
    test::ByName());

TEST_F(CatalogueTest, FileNamesAreKeptInCodePage936)
{
    // gbk() gives the code page 936 bytes, and both the key and the stored file name must be in
    // that form.
    environment.set("LUNOR_FIXTURE_NAME", gbk("关机"));
    program.install("recorder.dll", "关机.dll");

    rebuild();

    EXPECT_EQ(config.readString("Package", gbk("关机"), ""), gbk("关机.dll"));

    // The host finds the module again through that entry.
    RecordingNotices notices;
    PluginHost host(config, program.path(), notices, helperModules());
    host.ExeCute(gbk("关机"), "now");
    EXPECT_TRUE(notices.notices.empty());
    // The recorded calls are GetName from the rebuild and Run from the host, which found 关机.dll
    // through the stored entry.
    EXPECT_EQ(program.calls(), (std::vector<std::string> { "关机.dll GetName", "关机.dll Run" }));
}

// Names without a code page 936 spelling, or that the store would trim, could not be found
// again through the catalogue.
TEST_F(CatalogueTest, FileNamesThatCannotBeStoredAreSkipped)
{
    // A four-byte UTF-8 character has no code page 936 spelling, "\xFF" is not UTF-8 at all, and a
    // leading blank would be trimmed by the store. The empty call list shows that none of these
    // files was even loaded.
    program.install("recorder.dll", "smile-\xF0\x9F\x98\x80.dll");
    program.install("recorder.dll", "bad-\xFF.dll");
    program.install("recorder.dll", " leading-blank.dll");

    rebuild();

    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(program.calls().empty());
}

TEST_F(CatalogueTest, RefusedWriteIsPassedOnAndTheModuleFreed)
{
    program.install("recorder.dll", "a.dll");
    // The configuration lies in a folder that does not exist, so saving the rebuilt section fails.
    // The exception must reach the caller, and TearDown then confirms that a.dll was freed.
    IniStore unwritable(program.path() + "no-such-folder/CFG.dll");

    EXPECT_THROW(GetUpDate(unwritable, program.pluginFolder(), helperModules()), StoreWriteError);
}

} // namespace
} // namespace lunor::test
