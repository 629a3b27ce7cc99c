// Settings files as other programs, editors and interrupted writes leave them: every line-end
// form, byte-order marks, UTF-16, characters the code page lacks, files that are no files,
// leftovers of killed writes.
#include "settings/IniStore.h"

#include "Gbk.h"
#include "ProcessCounters.h"
#include "TempFolder.h"
#include "TextForms.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace lunor {
namespace {

using test::gbk;
using test::utf16;
using test::withLineEnds;

const std::vector<std::string> SettingsLines
    = { "[config]", "CB_ok=1", "skin=蓝色.dll", "[Package]", "记录器=rec.dll" };

// Every test of a table over one file in a folder of its own.
class FileCases : public testing::TestWithParam<test::TextForm>
{
protected:
    test::TempFolder folder;
};
using SettingsForms = FileCases;
using LossyFiles = FileCases;

TEST_P(SettingsForms, EveryKeyReadsAsWrittenAndSurvivesAWrite)
{
    const std::string path = folder.write("CFG.dll", GetParam().bytes);
    IniStore store(path);
    int copies = 0;
    store.setCopyListener([&copies](const std::string &) { ++copies; });

    const auto expectSettings = [&] {
        EXPECT_EQ(store.readSections(), (std::vector<std::string> { "config", "Package" }));
        EXPECT_TRUE(store.readBool("config", "CB_ok", false));
        EXPECT_EQ(store.readString("config", "skin", ""), gbk("蓝色.dll"));
        EXPECT_EQ(store.readSection("Package"), (std::vector<std::string> { gbk("记录器") }));
        EXPECT_EQ(store.readString("Package", gbk("记录器"), ""), "rec.dll");
    };
    expectSettings();

    store.writeInteger("Config", "hotindex", 5);
    expectSettings();
    EXPECT_EQ(store.readInteger("config", "hotindex", 3), 5);
    EXPECT_EQ(folder.read("CFG.dll"),
        withLineEnds({ "[config]", "CB_ok=1", gbk("skin=蓝色.dll"), "hotindex=5", "[Package]",
                         gbk("记录器=rec.dll") },
            "\r\n"));
    // Nothing was lost, so nothing needed a copy.
    EXPECT_EQ(copies, 0);
    EXPECT_FALSE(folder.exists("CFG.dll.bak"));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SettingsForms, testing::ValuesIn(test::everyTextForm(SettingsLines)), test::ByName());

// A file whose characters cannot all be taken into the code page is kept in a copy before the
// first write replaces it, and the user is told once.
TEST_P(LossyFiles, TheFirstWriteKeepsTheOldFileInACopy)
{
    const std::string path = folder.write("CFG.dll", GetParam().bytes);
    IniStore store(path);
    std::vector<std::string> told;
    store.setCopyListener([&told](const std::string &copy) { told.push_back(copy); });

    EXPECT_TRUE(store.readDocument().decodedWithLoss());
    EXPECT_TRUE(store.readBool("config", "CB_ok", false));
    store.writeBool("config", "CB_save", true);
    store.writeBool("config", "CB_wnew", true);

    EXPECT_EQ(folder.read("CFG.dll.bak"), GetParam().bytes);
    EXPECT_EQ(told, (std::vector<std::string> { path + ".bak" }));
    EXPECT_TRUE(store.readBool("config", "CB_ok", false));
    EXPECT_TRUE(store.readBool("config", "CB_save", false));
}

INSTANTIATE_TEST_SUITE_P(Cases, LossyFiles,
    testing::Values(
        test::TextForm { "NoSuchCharacter", utf16("[config]\r\nCB_ok=1\r\nname=😀\r\n", false) },
        test::TextForm { "OddByteCount", utf16("[config]\r\nCB_ok=1\r\n", false) + "x" },
        test::TextForm { "LoneSurrogate",
            utf16("[config]\r\nCB_ok=1\r\n", true) + std::string("\xD8\x00\x00\x41", 4) },
        test::TextForm {
            "Utf8MarkWithoutGbkSpelling", "\xEF\xBB\xBF[config]\r\nCB_ok=1\r\nx=😀\r\n" },
        test::TextForm { "Utf8WithoutGbkSpelling", "[config]\r\nCB_ok=1\r\nx=😀\r\n" }),
    test::ByName());

TEST(DamagedInput, AFileOfBlankLinesIsSmallInMemory)
{
    // Four million line ends: each used to cost a line object of its own.
    const std::string blank(4u << 20, '\n');
    const IniDocument document = IniDocument::parse(blank + "[config]\nCB_ok=1\n");
    EXPECT_EQ(document.value("config", "CB_ok"), "1");
    EXPECT_FALSE(document.hasLinesOutsideEntries());
    EXPECT_EQ(document.serialize().size(), (4u << 20) * 2 + 19);
}

TEST(DamagedInput, LinesOutsideEntriesAreNoticed)
{
    EXPECT_FALSE(
        IniDocument::parse("\r\n[1]\r\n1=a\r\n\r\n  \r\n[2]\r\n").hasLinesOutsideEntries());
    EXPECT_TRUE(IniDocument::parse("1=a\r\n[1]\r\n").hasLinesOutsideEntries());
    EXPECT_TRUE(IniDocument::parse("[1]\r\n; note\r\n").hasLinesOutsideEntries());
    EXPECT_TRUE(IniDocument::parse("[1]\r\n1=a\r\n[2").hasLinesOutsideEntries());
    EXPECT_TRUE(IniDocument::parse("junk\r\n[1]\r\n").hasLinesOutsideEntries());
}

TEST(DamagedInput, ShortTextThatIsBothEncodingsStaysInTheCodePage)
{
    // "夜色" and "路" in code page 936 are two-byte characters of UTF-8 as well; "café" in
    // UTF-8 is two characters of the code page. Neither has a Chinese character of UTF-8.
    for (const std::string &value : { gbk("夜色.dll"), gbk("路"), std::string("caf\xC3\xA9") }) {
        const std::string file = "[config]\r\nskin=" + value + "\r\n";
        const IniDocument document = IniDocument::parse(file);
        EXPECT_EQ(document.value("config", "skin"), value) << platform::gbkToUtf8(value);
        EXPECT_EQ(document.serialize(), file);
    }
}

class StoreFileTest : public testing::Test
{
protected:
    test::TempFolder folder;
    std::string path = folder.file("CFG.dll");
    IniStore store { path };
};

// A FIFO or a folder under the store's name never blocks a read; a write over it is refused.
TEST_F(StoreFileTest, ANonRegularFileReadsAsUnreadableAtOnce)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(store.readString("config", "skin", "default.dll"), "default.dll");
    EXPECT_TRUE(store.lastReadFailed());
    EXPECT_THROW(store.writeBool("config", "CB_ok", true), StoreWriteError);
    EXPECT_TRUE(fs::is_fifo(path));

    const std::string folderPath = folder.file("mission.mss");
    fs::create_directory(folderPath);
    IniStore onFolder(folderPath);
    EXPECT_TRUE(onFolder.readSections().empty());
    EXPECT_TRUE(onFolder.lastReadFailed());
}

TEST_F(StoreFileTest, ReadsOfAnUnchangedFileReuseItAndAChangeIsSeenAtOnce)
{
    IniDocument document;
    std::vector<std::pair<std::string, std::string>> keys;
    keys.reserve(20000);
    for (int i = 0; i < 20000; ++i)
        keys.emplace_back("Operation " + std::to_string(i), "module.dll");
    document.appendSection("Package", keys);
    document.appendSection("config", { { "skin", "a.dll" } });
    store.writeDocument(document);
    const auto size = fs::file_size(path);

    const std::uint64_t before = test::bytesReadByProcess();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(store.readString("config", "skin", ""), "a.dll");
    EXPECT_LT(test::bytesReadByProcess() - before, size);

    // Another program rewrites the file in place with the same size; the modification time
    // tells the change.
    std::string text = folder.read("CFG.dll");
    text.replace(text.find("skin=a.dll"), 10, "skin=b.dll");
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const timespec times[2] = { { 0, UTIME_OMIT }, { 1234567890, 5 } };
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(store.readString("config", "skin", ""), "b.dll");
}

TEST_F(StoreFileTest, StaleTemporaryFilesOfInterruptedWritesAreRemoved)
{
    for (const char *name : { "CFG.dll.a1B2c3", "CFG.dll.ZZZZZZ", "mission.mss.q9w8e7" })
        folder.write(name, "half a file");
    // Not the store's own temporary files, or still being written.
    const std::set<std::string> kept = { "CFG.dll", "CFG.dll.bak", "CFG.dll.a1B2c",
        "CFG.dll.a1B2c3d", "CFG.dll.a1-2c3", "cfg.dll.a1B2c3", "xCFG.dll.a1B2c3", "CFG.dll.inUse1",
        "CFG.dll.Folder", "mission.mss.q9w8e7" };
    for (const std::string &name : kept) {
        if (name != "CFG.dll.Folder" && name != "mission.mss.q9w8e7")
            folder.write(name, "keep");
    }
    fs::create_directory(folder.file("CFG.dll.Folder"));
    const int inUse = open(folder.file("CFG.dll.inUse1").c_str(), O_RDONLY);
    ASSERT_GE(inUse, 0);
    ASSERT_EQ(flock(inUse, LOCK_EX), 0);

    store.removeStaleTemporaryFiles();
    close(inUse);

    std::set<std::string> left;
    for (const auto &entry : fs::directory_iterator(folder.path()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, kept);
}

// A copy that a write needs and cannot make stops the write: the old file stays.
TEST_F(StoreFileTest, NoCopyNoReplacement)
{
    const std::string original = utf16("[config]\r\nname=😀\r\n", false);
    folder.write("CFG.dll", original);
    fs::create_directory(folder.file("CFG.dll.bak"));
    folder.write("CFG.dll.bak/occupied", "x");
    EXPECT_THROW(store.writeBool("config", "CB_ok", true), StoreWriteError);
    EXPECT_EQ(folder.read("CFG.dll"), original);
}

} // namespace
} // namespace lunor
