// The task list file kept in step while the program runs: one write per burst of changes at
// the next second, counters on their own once a minute, nothing on a second in which only
// counters moved, and the fallback file while the file refuses writes.
#include "scheduler/TaskListKeeper.h"

#include "TempFolder.h"
#include "platform/FileSystem.h"
#include "scheduler/TaskListFile.h"
#include "settings/IniStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace lunor;
using lunor::test::TempFolder;

namespace {

// The texts are, in field order: mode label, operation, parameter, remaining text "T"+counter,
// after-run, counter, preset and mode index "0". The row is armed.
TaskRow countdownRow(const std::string &serial, const std::string &counter)
{
    TaskRow row;
    row.SerialNo = serial;
    row.texts = { "A", "op", "p", "T" + counter, "keep", counter, counter, "0" };
    row.Running = true;
    return row;
}

class TaskListKeeperTest : public ::testing::Test
{
protected:
    // Every write replaces the file by a new one: a new stamp tells that a write happened.
    std::optional<platform::FileStamp> stamp() const
    {
        // With no file present the result is empty; the tests read that as "nothing was ever
        // written".
        return platform::fileStamp(folder.file("mission.mss"));
    }

    TaskList fileRows()
    {
        TaskList rows;
        IniStore store(folder.file("mission.mss"));
        liebiao_load(rows, store);
        return rows;
    }

    void setReadOnly(bool readOnly)
    {
        // Only the owner write bit changes. Removing it makes the keeper's next write to
        // mission.mss fail.
        std::filesystem::permissions(folder.file("mission.mss"),
            std::filesystem::perms::owner_write,
            readOnly ? std::filesystem::perm_options::remove : std::filesystem::perm_options::add);
    }

    TempFolder folder;
    TempFolder dataFolder;
    IniStore missionIni { folder.file("mission.mss") };
    TaskList tasks;
    // The keeper watches tasks and writes through missionIni. The lambda gives the fallback path
    // in a separate folder, and an empty optional means there is no fallback at all.
    TaskListKeeper keeper { tasks, missionIni,
        [this] { return std::optional<std::string>(dataFolder.file("fallback.mss")); } };
};

TEST_F(TaskListKeeperTest, ABurstOfChangesIsOneWriteAtTheNextSecond)
{
    // second() returns true only on a second in which it wrote. With no rows and no changes it
    // writes no file.
    EXPECT_FALSE(keeper.second());
    EXPECT_FALSE(stamp());

    tasks.append(countdownRow("1", "100"));
    tasks.append(countdownRow("2", "200"));
    tasks.setRunning(0, false);
    tasks.setText(1, TaskField::AfterRun, "delete");
    // Appends, a state change and a text change made within one second are held back together.
    EXPECT_FALSE(stamp()) << "nothing is written before the second is over";
    // The four changes go out in one write at the end of the second.
    EXPECT_TRUE(keeper.second());
    const std::optional<platform::FileStamp> first = stamp();
    ASSERT_TRUE(first);
    const TaskList saved = fileRows();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_FALSE(saved.row(0).Running);
    EXPECT_EQ(saved.row(1).text(TaskField::AfterRun), "delete");

    // A second without changes writes nothing.
    EXPECT_FALSE(keeper.second());
    // An unchanged stamp shows the file was not replaced.
    EXPECT_EQ(stamp(), first);

    tasks.remove(0);
    // A removed row counts as a change like any other, and is written at the next second.
    EXPECT_TRUE(keeper.second());
    EXPECT_EQ(fileRows().size(), 1u);
}

TEST_F(TaskListKeeperTest, CountersAloneAreWrittenOnceAMinute)
{
    tasks.append(countdownRow("1", "100"));
    // markSaved declares the current list to be on disk.
    keeper.markSaved();
    // The file is emptied so that a later counter write shows up in its contents.
    missionIni.writeDocument(IniDocument());
    const std::optional<platform::FileStamp> before = stamp();

    // For CountSeconds-1 seconds only the counter and remaining texts change, and none of those
    // seconds writes.
    for (int second = 1; second < TaskListKeeper::CountSeconds; ++second) {
        tasks.setText(0, TaskField::Counter, std::to_string(100 - second));
        tasks.setText(0, TaskField::RemainingText, "T" + std::to_string(100 - second));
        ASSERT_FALSE(keeper.second()) << "second " << second;
    }
    EXPECT_EQ(stamp(), before);
    tasks.setText(0, TaskField::Counter, "40");
    // The CountSeconds-th second writes, carrying the latest counter, 40.
    EXPECT_TRUE(keeper.second());
    EXPECT_EQ(fileRows().row(0).text(TaskField::Counter), "40");

    // A change writes the counters with it and starts the minute again.
    for (int second = 1; second <= 30; ++second)
        ASSERT_FALSE(keeper.second());
    tasks.setText(0, TaskField::Counter, "9");
    tasks.setRunning(0, false);
    // After 30 quiet seconds, a state change writes at once along with the pending counter 9.
    EXPECT_TRUE(keeper.second());
    EXPECT_EQ(fileRows().row(0).text(TaskField::Counter), "9");
    // The counter minute starts over from that write, so the next CountSeconds-1 counter-only
    // seconds write nothing.
    for (int second = 1; second < TaskListKeeper::CountSeconds; ++second) {
        tasks.setText(0, TaskField::Counter, std::to_string(second));
        ASSERT_FALSE(keeper.second()) << "second " << second;
    }
}

TEST_F(TaskListKeeperTest, ChangesBeforeARunAreWrittenAtOnceCountersAlone)
{
    tasks.append(countdownRow("1", "0"));
    keeper.markSaved();
    tasks.setText(0, TaskField::Counter, "5");
    // saveChanges ignores changes that touch only counters: it returns false and creates no file.
    EXPECT_FALSE(keeper.saveChanges());
    EXPECT_FALSE(stamp());
    tasks.setRunning(0, false);
    // A real change makes it write, and the counter 5 that was waiting goes along with it.
    EXPECT_TRUE(keeper.saveChanges());
    EXPECT_FALSE(fileRows().row(0).Running);
    EXPECT_EQ(fileRows().row(0).text(TaskField::Counter), "5");
    // Once written there is nothing left to save.
    EXPECT_FALSE(keeper.saveChanges());
}

TEST_F(TaskListKeeperTest, ARefusedFileSendsTheListToTheFallbackUntilItTakesItAgain)
{
    tasks.append(countdownRow("1", "100"));
    ASSERT_TRUE(keeper.second());
    // The first write has already created mission.mss; from here on it refuses writes.
    setReadOnly(true);
    const std::string before = folder.read("mission.mss");

    tasks.append(countdownRow("2", "200"));
    // A refused write still counts as a write, because the list went to the fallback file.
    // keptElsewhere() reports this, and mission.mss keeps its old bytes.
    EXPECT_TRUE(keeper.second());
    EXPECT_TRUE(keeper.keptElsewhere());
    EXPECT_EQ(folder.read("mission.mss"), before);
    TaskList fallback;
    IniStore fallbackStore(dataFolder.file("fallback.mss"));
    liebiao_load(fallback, fallbackStore);
    EXPECT_EQ(fallback.size(), 2u);

    // Every row deleted: the fallback says so with an empty file.
    TaskList none;
    TaskListKeeper emptied(none, missionIni,
        [this] { return std::optional<std::string>(dataFolder.file("empty.mss")); });
    // With no rows, the fallback is still created, as an empty file. That tells "every row
    // deleted" apart from "no fallback written".
    EXPECT_TRUE(emptied.saveFallback());
    EXPECT_TRUE(dataFolder.exists("empty.mss"));
    EXPECT_EQ(dataFolder.read("empty.mss"), "");

    // Writable again: the next change goes to its place and the fallback goes.
    setReadOnly(false);
    tasks.setText(1, TaskField::Counter, "7");
    tasks.setRunning(1, false);
    // Once writes are allowed again, the change lands in mission.mss, keptElsewhere() turns false
    // and the fallback file is deleted.
    EXPECT_TRUE(keeper.second());
    EXPECT_FALSE(keeper.keptElsewhere());
    EXPECT_FALSE(dataFolder.exists("fallback.mss"));
    ASSERT_EQ(fileRows().size(), 2u);
    EXPECT_EQ(fileRows().row(1).text(TaskField::Counter), "7");
}

TEST_F(TaskListKeeperTest, AWriteThatNothingTakesIsTriedAgainAtTheNextChangeNotEverySecond)
{
    // The fallback lambda returns nothing, so a refused write has nowhere else to go.
    TaskListKeeper nowhere(tasks, missionIni, [] { return std::optional<std::string>(); });
    missionIni.writeDocument(IniDocument());
    setReadOnly(true);
    tasks.append(countdownRow("1", "100"));
    // Refused with no fallback: second() returns false.
    EXPECT_FALSE(nowhere.second());
    // The loop stops short of the counter minute, and none of these seconds attempts the write
    // again.
    for (int second = 1; second < TaskListKeeper::CountSeconds - 1; ++second)
        ASSERT_FALSE(nowhere.second());
    setReadOnly(false);
    tasks.setRunning(0, false);
    // A new non-counter change triggers another attempt, which now succeeds.
    EXPECT_TRUE(nowhere.second());
    EXPECT_EQ(fileRows().size(), 1u);
}

} // namespace
