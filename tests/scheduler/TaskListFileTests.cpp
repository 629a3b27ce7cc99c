/*
 * Checks that liebiao_save and liebiao_load carry a TaskList through an IniStore unchanged. Each
 * row is written as its own section, named after its serial number, with keys "1" to "8" for the
 * texts in field order and "bool" for Running. Every test gets a fresh temp folder with
 * mission.mss behind the store. A test then saves, and either reads the raw bytes or sections
 * back, or loads into a second list and compares the two with expectSameRows. The cases cover
 * repeated serial numbers, older files whose sections share a name, padded or quoted texts, an
 * empty list, missing or unusual keys, a path that refuses writes, and a list of ten thousand
 * rows.
 */
#include "scheduler/TaskListFile.h"

#include "Gbk.h"
#include "TempFolder.h"
#include "settings/IniStore.h"

#include <gtest/gtest.h>

using namespace lunor;
using lunor::test::gbk;
using lunor::test::TempFolder;

namespace {

// Every field except ParamText gets the same fixed text, so rows differ only by serial, state and
// parameter. RowImage follows Running (0 running, 1 stopped), which is the pairing a load must
// rebuild.
TaskRow makeRow(const std::string &serial, bool running, const std::string &param)
{
    TaskRow row;
    row.SerialNo = serial;
    row.text(TaskField::ModeLabel) = gbk("A - 倒计时方式");
    row.text(TaskField::OperationName) = gbk("关机");
    row.text(TaskField::ParamText) = param;
    row.text(TaskField::RemainingText) = "0:00:42";
    row.text(TaskField::AfterRun) = gbk("保留");
    row.text(TaskField::Counter) = "42";
    row.text(TaskField::Preset) = "60";
    row.text(TaskField::ModeIndex) = "0";
    row.Running = running;
    row.RowImage = running ? 0 : 1;
    return row;
}

void expectSameRows(const TaskList &a, const TaskList &b)
{
    // The size check is an ASSERT, so the loop never indexes past the shorter list; the index
    // streamed into each check names the row that differs.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a.row(i).SerialNo, b.row(i).SerialNo) << i;
        EXPECT_EQ(a.row(i).texts, b.row(i).texts) << i;
        EXPECT_EQ(a.row(i).Running, b.row(i).Running) << i;
        EXPECT_EQ(a.row(i).RowImage, b.row(i).RowImage) << i;
    }
}

class TaskListFileTest : public ::testing::Test
{
protected:
    TempFolder folder;
    // Members are built in declaration order, so folder exists before this store is given a path
    // inside it.
    IniStore missionIni { folder.file("mission.mss") };
};

} // namespace

TEST_F(TaskListFileTest, RowsComeBackInOrderWithTheirTextsAndStates)
{
    TaskList saved;
    saved.append(makeRow("1", true, "a"));
    saved.append(makeRow("2", false, ""));
    saved.append(makeRow("3", true, gbk("关机 参数")));
    liebiao_save(saved, missionIni);

    TaskList loaded;
    liebiao_load(loaded, missionIni);
    expectSameRows(saved, loaded);
    // The file holds no key for the image: the stopped row gets image 1 back from its bool=0
    // alone.
    EXPECT_EQ(loaded.row(1).RowImage, 1);
}

TEST_F(TaskListFileTest, TheFileHoldsOneSectionPerRowWithKeysInOrder)
{
    TaskList saved;
    saved.append(makeRow("1", false, "x"));
    liebiao_save(saved, missionIni);
    // The serial number is only the section name, keys follow TaskField order, and lines end in
    // CRLF. Nothing is written for RowImage.
    const std::string expected = "[1]\r\n1=" + gbk("A - 倒计时方式") + "\r\n2=" + gbk("关机")
        + "\r\n3=x\r\n4=0:00:42\r\n5=" + gbk("保留") + "\r\n6=42\r\n7=60\r\n8=0\r\nbool=0\r\n";
    EXPECT_EQ(folder.read("mission.mss"), expected);
}

TEST_F(TaskListFileTest, RowsSharingASerialNumberAllSurvive)
{
    TaskList saved;
    saved.append(makeRow("1", true, "first"));
    saved.append(makeRow("3", true, "second"));
    saved.append(makeRow("3", false, "third"));
    liebiao_save(saved, missionIni);

    TaskList loaded;
    liebiao_load(loaded, missionIni);
    expectSameRows(saved, loaded);
}

TEST_F(TaskListFileTest, RowsSharingASerialNumberGetSectionsOfTheirOwn)
{
    TaskList saved;
    const char *serials[] = { "1", "3", "3", "4", "3", "x", "X" };
    for (const char *serial : serials)
        saved.append(makeRow(serial, saved.size() % 2 == 0, "row " + std::to_string(saved.size())));
    liebiao_save(saved, missionIni);

    // Another reader of the format takes the first section of a name: each row has its own.
    const std::vector<std::string> sections = missionIni.readSections();
    // A repeated serial is compared without case, as "x" and "X" show. It takes the next number
    // above the largest numeric serial, 4, giving 5 and then 6, and "X" gets 7.
    ASSERT_EQ(sections, (std::vector<std::string> { "1", "3", "5", "4", "6", "x", "7" }));
    for (std::size_t i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(
            missionIni.readString(sections[i], "3", ""), saved.row(i).text(TaskField::ParamText));
        // Reading the file with the store alone, each section holds the parameter and state of the
        // row at the same position.
        EXPECT_EQ(missionIni.readBool(sections[i], "bool", false), saved.row(i).Running) << i;
    }

    // The load shows every row with the number it had.
    TaskList loaded;
    EXPECT_TRUE(liebiao_load(loaded, missionIni));
    // SerialNo comes back as saved, such as "3" rather than "5", even for rows whose section was
    // renumbered.
    expectSameRows(saved, loaded);
    const std::string firstSave = folder.read("mission.mss");
    liebiao_save(loaded, missionIni);
    // Saving the loaded list yields the same bytes, so renumbering is stable across repeated round
    // trips.
    EXPECT_EQ(folder.read("mission.mss"), firstSave);
}

TEST_F(TaskListFileTest, AnOlderFileWithSectionsOfOneNameLoadsEveryRow)
{
    // Two sections named "[3]" are written raw, as a file from before renumbering would hold them.
    folder.write("mission.mss", "[3]\r\n3=first\r\nbool=1\r\n[3]\r\n3=second\r\nbool=0\r\n");
    TaskList loaded;
    EXPECT_TRUE(liebiao_load(loaded, missionIni));
    ASSERT_EQ(loaded.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(loaded.row(i).SerialNo, "3") << i;
    EXPECT_EQ(loaded.row(0).text(TaskField::ParamText), "first");
    EXPECT_EQ(loaded.row(1).text(TaskField::ParamText), "second");
    EXPECT_FALSE(loaded.row(1).Running);

    liebiao_save(loaded, missionIni);
    // On the next save the second row is renumbered to 4, one above the largest serial, 3.
    EXPECT_EQ(missionIni.readSections(), (std::vector<std::string> { "3", "4" }));
    EXPECT_EQ(missionIni.readString("4", "3", ""), "second");
}

TEST_F(TaskListFileTest, TextsWithOuterSpacesOrQuotesComeBackUnchanged)
{
    TaskList saved;
    // The texts include leading and trailing blanks, quote pairs, a lone quote and a tab, all
    // things an INI reader may trim or unquote.
    const char *params[] = { " lead", "trail ", "\"quoted\"", "'single'", "\"", "a \"b\" c", "\t" };
    int serial = 1;
    for (const char *param : params)
        saved.append(makeRow(std::to_string(serial++), true, param));
    liebiao_save(saved, missionIni);

    TaskList loaded;
    liebiao_load(loaded, missionIni);
    expectSameRows(saved, loaded);
}

TEST_F(TaskListFileTest, AnEmptyListLeavesNoFile)
{
    folder.write("mission.mss", "[1]\r\n1=old\r\n");
    // Saving no rows deletes the existing file rather than leaving an empty one.
    liebiao_save(TaskList {}, missionIni);
    EXPECT_FALSE(folder.exists("mission.mss"));
    // And a missing file loads nothing.
    TaskList loaded;
    liebiao_load(loaded, missionIni);
    EXPECT_TRUE(loaded.empty());
}

TEST_F(TaskListFileTest, MissingKeysGiveEmptyTextsAndAStoppedRow)
{
    // Row 7 has only keys 2 and 8. The remaining rows test the bool key spelled in capitals with a
    // hex value, the word "yes", and LF-only lines with blanks around "=".
    folder.write("mission.mss",
        "[7]\r\n2=op\r\n8=0\r\n[8]\r\nBOOL=0x1\r\n[9]\r\nbool=yes\r\n"
        "[10]\nbool = -2\n");
    TaskList loaded;
    liebiao_load(loaded, missionIni);
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_EQ(loaded.row(0).SerialNo, "7");
    EXPECT_EQ(loaded.row(0).text(TaskField::OperationName), "op");
    EXPECT_EQ(loaded.row(0).text(TaskField::ParamText), "");
    // A missing bool key loads as stopped, and the missing text keys load as empty strings.
    EXPECT_FALSE(loaded.row(0).Running);
    EXPECT_EQ(loaded.row(0).RowImage, 1);
    // BOOL=0x1 reads as running, so the key matches without case and the hex value counts as
    // nonzero.
    EXPECT_TRUE(loaded.row(1).Running);
    EXPECT_EQ(loaded.row(1).RowImage, 0);
    // "yes" does not read as true.
    EXPECT_FALSE(loaded.row(2).Running);
    // "-2" reads as running once the blanks around "=" are dropped.
    EXPECT_TRUE(loaded.row(3).Running);
}

TEST_F(TaskListFileTest, ARefusedSaveIsReportedAsTheStoreWriteError)
{
    // A file where the store's folder should be makes every write fail, also for root.
    folder.write("blocked", "a file, not a folder");
    // The store's path goes through a plain file used as a folder, so creating mission.mss fails.
    IniStore blocked(folder.file("blocked/mission.mss"));
    TaskList saved;
    saved.append(makeRow("1", true, "new"));
    try {
        liebiao_save(saved, blocked);
        FAIL() << "the save did not report the refused write";
    } catch (const StoreWriteError &error) {
        // The error message is exactly "Unable to write to " followed by the store's full path.
        EXPECT_EQ(
            std::string(error.what()), "Unable to write to " + folder.file("blocked/mission.mss"));
    }
}

TEST_F(TaskListFileTest, TenThousandRowsRoundTrip)
{
    TaskList saved;
    for (int i = 1; i <= 10000; ++i)
        saved.append(makeRow(std::to_string(i), i % 3 != 0, "p" + std::to_string(i)));
    liebiao_save(saved, missionIni);
    TaskList loaded;
    liebiao_load(loaded, missionIni);
    expectSameRows(saved, loaded);
}
