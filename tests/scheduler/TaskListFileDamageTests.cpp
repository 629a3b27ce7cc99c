// Task list files as editors, other programs and interrupted copies leave them: no row may be
// lost to a line end or an encoding, and a file the rows do not wholly carry is never
// replaced without a copy.
#include "scheduler/TaskListFile.h"

#include "Gbk.h"
#include "TempFolder.h"
#include "TextForms.h"
#include "settings/IniStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lunor {
namespace {

using test::gbk;
using test::inGbk;
using test::utf16;
using test::withLineEnds;

// Three rows, the second stopped, as the program saves them (UTF-8 here).
const std::vector<std::string> ThreeRows = {
    "[1]",
    "1=A - 倒计时方式",
    "2=关机",
    "3=参数",
    "4=剩余",
    "5=保留",
    "6=60",
    "7=60",
    "8=0",
    "bool=1",
    "[2]",
    "1=A - 倒计时方式",
    "2=关机",
    "3=",
    "4=剩余",
    "5=删除",
    "6=5",
    "7=5",
    "8=0",
    "bool=0",
    "[3]",
    "1=C - 循环方式",
    "2=关机",
    "3=x",
    "4=剩余",
    "5=保留",
    "6=9",
    "7=9",
    "8=2",
    "bool=1",
};

void expectThreeRows(const TaskList &tasks)
{
    ASSERT_EQ(tasks.size(), 3u);
    const char *serials[] = { "1", "2", "3" };
    const bool running[] = { true, false, true };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tasks.row(i).SerialNo, serials[i]);
        EXPECT_EQ(tasks.row(i).Running, running[i]) << i;
        EXPECT_EQ(tasks.row(i).RowImage, running[i] ? 0 : 1) << i;
    }
    EXPECT_EQ(tasks.row(0).text(TaskField::ModeLabel), gbk("A - 倒计时方式"));
    EXPECT_EQ(tasks.row(0).text(TaskField::ParamText), gbk("参数"));
    EXPECT_EQ(tasks.row(1).text(TaskField::ParamText), "");
    EXPECT_EQ(tasks.row(1).text(TaskField::AfterRun), gbk("删除"));
    EXPECT_EQ(tasks.row(2).text(TaskField::ModeIndex), "2");
    EXPECT_EQ(tasks.row(2).text(TaskField::Counter), "9");
}

// Every test of a table over one task list file in a folder of its own.
template <typename Case> class TaskListFileCases : public testing::TestWithParam<Case>
{
protected:
    test::TempFolder folder;
    IniStore missionIni { folder.file("mission.mss") };
};
using TaskListForms = TaskListFileCases<test::TextForm>;

TEST_P(TaskListForms, EveryRowLoadsAndTheSaveLosesNone)
{
    folder.write("mission.mss", GetParam().bytes);
    int copies = 0;
    missionIni.setCopyListener([&copies](const std::string &) { ++copies; });

    TaskList loaded;
    EXPECT_TRUE(liebiao_load(loaded, missionIni));
    expectThreeRows(loaded);

    liebiao_save(loaded, missionIni);
    EXPECT_EQ(folder.read("mission.mss"), withLineEnds(inGbk(ThreeRows), "\r\n"));
    EXPECT_EQ(copies, 0);
    EXPECT_FALSE(folder.exists("mission.mss.bak"));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TaskListForms, testing::ValuesIn(test::everyTextForm(ThreeRows)), test::ByName());

struct DamageCase
{
    const char *name;
    std::string bytes;
    std::size_t rows; // the rows that can be read
};

std::vector<DamageCase> damagedFiles()
{
    const std::string whole = withLineEnds(inGbk(ThreeRows), "\r\n");
    const std::string third = gbk("[3]");
    return {
        // A copy cut inside the third header.
        { "CutInAHeader", whole.substr(0, whole.find(third) + 2), 2 },
        { "TextBeforeTheFirstRow", "garbage\r\n" + whole, 3 },
        { "EntryBeforeTheFirstRow", "1=x\r\n" + whole, 3 },
        { "CommentInARow", withLineEnds(inGbk({ "[1]", "; note", "1=a", "bool=1" }), "\r\n"), 1 },
        { "UnknownKey", withLineEnds(inGbk({ "[1]", "1=a", "9=extra", "bool=1" }), "\r\n"), 1 },
        { "KeyTwice", withLineEnds(inGbk({ "[1]", "1=a", "1=b", "bool=1" }), "\r\n"), 1 },
        { "ZeroByteInAValue", std::string("[1]\r\n3=a\0b\r\nbool=1\r\n", 20), 1 },
        { "NoGbkSpelling", utf16("[1]\r\n3=😀\r\nbool=1\r\n", false), 1 },
    };
}

using DamagedTaskLists = TaskListFileCases<DamageCase>;

TEST_P(DamagedTaskLists, TheReadableRowsLoadAndTheOldFileIsKeptBeforeTheSave)
{
    folder.write("mission.mss", GetParam().bytes);
    std::vector<std::string> told;
    missionIni.setCopyListener([&told](const std::string &copy) { told.push_back(copy); });

    TaskList loaded;
    EXPECT_FALSE(liebiao_load(loaded, missionIni));
    EXPECT_EQ(loaded.size(), GetParam().rows);

    liebiao_save(loaded, missionIni);
    EXPECT_EQ(folder.read("mission.mss.bak"), GetParam().bytes);
    EXPECT_EQ(told, (std::vector<std::string> { folder.file("mission.mss.bak") }));

    // The saved file holds nothing the rows do not carry: the next round needs no copy.
    TaskList again;
    EXPECT_TRUE(liebiao_load(again, missionIni));
    liebiao_save(again, missionIni);
    EXPECT_EQ(told.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTaskLists, testing::ValuesIn(damagedFiles()), test::ByName());

TEST(DamagedTaskList, AnUnreadableFileIsNotDeletedByTheSaveOfAnEmptyList)
{
    test::TempFolder folder;
    // A task list the program cannot read (here: a folder under its name with a file in it,
    // which no permission trick can make readable, also for root).
    folder.write("mission.mss/inside", "x");
    IniStore missionIni(folder.file("mission.mss"));
    TaskList loaded;
    EXPECT_FALSE(liebiao_load(loaded, missionIni));
    EXPECT_TRUE(loaded.empty());

    liebiao_save(loaded, missionIni);
    EXPECT_EQ(folder.read("mission.mss.bak/inside"), "x");
}

TEST(DamagedTaskList, AnOldCopyIsReplaced)
{
    test::TempFolder folder;
    folder.write("mission.mss.bak", "older copy");
    const std::string damaged = "junk\r\n[1]\r\nbool=1\r\n";
    folder.write("mission.mss", damaged);
    IniStore missionIni(folder.file("mission.mss"));
    TaskList loaded;
    liebiao_load(loaded, missionIni);
    EXPECT_EQ(missionIni.keepPendingCopy(), folder.file("mission.mss.bak"));
    EXPECT_EQ(folder.read("mission.mss.bak"), damaged);
    EXPECT_EQ(missionIni.keepPendingCopy(), std::nullopt);
}

} // namespace
} // namespace lunor
