/*
 * Checks TaskPass and the helpers next to it. liebiao_caozuo is one per-second pass over the list
 * for a given clock reading. It counts countdown and loop rows down by one per pass, measures
 * at-time, uptime and idle rows against the clock and FakeKelmu's times, and runs due rows through
 * an OperationRunner. After a run it stops the row or deletes it according to the AfterRun text.
 * RecordingRunner logs each run, and its during hook lets a test change the list or start nested
 * passes while a run is still in progress, as the message loop can. The clock numbers below place
 * the fixture clock at 2008-12-20 14:30:05.
 */
#include "scheduler/TaskPass.h"

#include "FakeKelmu.h"
#include "Gbk.h"
#include "TestClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace lunor;
using lunor::test::FakeKelmu;
using lunor::test::gbk;
using lunor::test::TestClock;

namespace {

struct RecordingRunner final : OperationRunner
{
    // Each run is stored as operation and parameter joined by "|", so a single vector comparison
    // checks both the order and the arguments.
    std::vector<std::string> runs; // "operation|parameter"
    // When set, this hook is called inside ExeCute, after the run is recorded and before the pass
    // continues.
    std::function<void(const std::string &operation)> during;

    void ExeCute(const std::string &operationName, const std::string &parameter) override
    {
        runs.push_back(operationName + "|" + parameter);
        if (during)
            during(operationName);
    }
};

class TaskPassTest : public ::testing::Test
{
protected:
    // Adds an armed row; returns its position.
    std::size_t add(int mode, const std::string &counter, const std::string &preset,
        const std::string &afterRun, const std::string &operation = "op", bool running = true)
    {
        TaskRow row;
        // Serials follow list positions from 1. The parameter is derived from the operation, so
        // the log shows which row ran.
        row.SerialNo = std::to_string(tasks.size() + 1);
        row.text(TaskField::OperationName) = operation;
        row.text(TaskField::ParamText) = "param-" + operation;
        row.text(TaskField::RemainingText) = gbk("剩余时间");
        row.text(TaskField::AfterRun) = afterRun;
        row.text(TaskField::Counter) = counter;
        row.text(TaskField::Preset) = preset;
        row.text(TaskField::ModeIndex) = std::to_string(mode);
        row.Running = running;
        // The image follows the state (0 armed, 1 stopped), the same pairing the pass keeps up
        // when it stops a row.
        row.RowImage = running ? 0 : 1;
        tasks.append(row);
        return tasks.size() - 1;
    }

    const TaskRow &at(std::size_t position) const { return tasks.row(position); }
    const std::string &remaining(std::size_t position) const
    {
        return at(position).text(TaskField::RemainingText);
    }

    // Runs passes until the row's operation has run once; returns the number of passes.
    int passesUntilRun(int limit = 100)
    {
        // The loop stops as soon as the log holds a run, and returns -1 if none happened within
        // the limit.
        for (int passes = 1; passes <= limit; ++passes) {
            pass.liebiao_caozuo(clock.current);
            if (!runner.runs.empty())
                return passes;
        }
        return -1;
    }

    // The keep and remove after-run texts are GBK-encoded, because the pass compares them against
    // the row's text byte for byte.
    const std::string keep = gbk("保留");
    const std::string remove = gbk("删除");

    TaskList tasks;
    FakeKelmu kelmu;
    TestClock clock;
    RecordingRunner runner;
    // The pass holds references to the list, the kelmu fake and the runner. It is declared last,
    // so all three exist before it does.
    TaskPass pass { tasks, kelmu, runner };
};

} // namespace

TEST(PlainHms, PartsAreTruncatedAndKeepTheSign)
{
    const struct
    {
        std::int64_t seconds;
        const char *text;
    } cases[] = {
        { 0, "0:0:0" },
        { 59, "0:0:59" },
        { 125, "0:2:5" },
        { 90061, "25:1:1" },
        { -65, "0:-1:-5" },
        { -3600, "-1:0:0" },
        { -3661, "-1:-1:-1" },
        { 4294967296LL, "1193046:28:16" },
    };
    // Each part is truncated, so C++ signed division gives every part of a negative value its own
    // sign. For example, -65 becomes 0, -1 and -5. Hours do not wrap at 24: 90061 is 25:1:1. A
    // 64-bit input works: 4294967296 = 1193046·3600 + 28·60 + 16.
    for (const auto &c : cases)
        EXPECT_EQ(plainHms(c.seconds), c.text) << c.seconds;
}

TEST(ParseRowNumber, AcceptsPlainDecimalTextOnly)
{
    const struct
    {
        const char *text;
        std::optional<std::int32_t> value;
    } cases[] = {
        { "0", 0 },
        { "60", 60 },
        { "-5", -5 },
        { "+7", 7 },
        { "2147483647", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "2147483648", std::nullopt },
        { "", std::nullopt },
        { "-", std::nullopt },
        { "12a", std::nullopt },
        { " 1", std::nullopt },
        { "1.5", std::nullopt },
        { "0x10", std::nullopt },
    };
    // Only a whole decimal text with an optional sign that fits in 32 bits is accepted. Blanks,
    // hex, fractions and 2147483648 give nothing.
    for (const auto &c : cases)
        EXPECT_EQ(parseRowNumber(c.text), c.value) << c.text;
}

TEST_F(TaskPassTest, CountdownRunsOnThePassAfterItsCountAndShowsTheTimeLeft)
{
    for (int count : { 0, 1, 3 }) {
        tasks.clear();
        runner.runs.clear();
        const std::string n = std::to_string(count);
        add(ModeCountdown, n, n, keep);
        // A count of n runs on pass n+1. Each earlier pass lowers the counter by one, and the pass
        // that finds it at 0 runs the row.
        EXPECT_EQ(passesUntilRun(), count + 1) << count;
        EXPECT_FALSE(at(0).Running);
        EXPECT_EQ(at(0).RowImage, 1);
        EXPECT_EQ(at(0).text(TaskField::Counter), "0");
        EXPECT_EQ(at(0).text(TaskField::Preset), n);
        // With nothing to count, the text from task entry stays.
        EXPECT_EQ(remaining(0), count == 0 ? gbk("剩余时间") : "T0");
        EXPECT_EQ(runner.runs, (std::vector<std::string> { "op|param-op" }));
        // The stopped row remains in the list, so this pass proves it is skipped.
        pass.liebiao_caozuo(clock.current);
        EXPECT_EQ(runner.runs.size(), 1u) << "a stopped row does not run again";
    }
}

TEST_F(TaskPassTest, CountdownShowsIntToTimeOfTheNewCount)
{
    add(ModeCountdown, "60", "60", keep);
    pass.liebiao_caozuo(clock.current);
    // One pass counts 60 down to 59. The remaining text is the kelmu's time text for the new
    // count, which this fake writes as "T" and the number.
    EXPECT_EQ(at(0).text(TaskField::Counter), "59");
    EXPECT_EQ(remaining(0), "T59");
}

TEST_F(TaskPassTest, LoopRunsEveryIntervalPassesAndStaysArmed)
{
    const struct
    {
        const char *counter;
        const char *preset;
        std::vector<int> runPasses;
        std::vector<std::string> shown;
    } cases[] = {
        // An interval of 0 runs on every pass, as 1 does.
        { "0", "0", { 1, 2, 3, 4, 5, 6 }, {} },
        { "1", "1", { 1, 2, 3, 4, 5, 6 }, {} },
        // A new row with an interval of 3 s: every third second, counting down to 0:0:0.
        { "3", "3", { 3, 6 }, { "0:0:2", "0:0:1", "0:0:0", "0:0:2", "0:0:1", "0:0:0" } },
        // Saved just before a run: it runs at once, then at its interval.
        { "0", "3", { 1, 4 }, { "0:0:0", "0:0:2", "0:0:1", "0:0:0", "0:0:2", "0:0:1" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.counter) + "/" + c.preset);
        tasks.clear();
        runner.runs.clear();
        // "删除" must not make the pass delete or disarm a loop row.
        add(ModeLoop, c.counter, c.preset, remove);
        std::vector<std::string> shown;
        std::vector<int> runPasses;
        // Runs and shown texts are recorded per pass number, so both when the loop runs and what
        // it shows are checked.
        for (int passNo = 1; passNo <= 6; ++passNo) {
            const std::size_t before = runner.runs.size();
            pass.liebiao_caozuo(clock.current);
            if (runner.runs.size() != before)
                runPasses.push_back(passNo);
            shown.push_back(remaining(0));
        }
        // For 3/3 the counter reads 2, 1, 0 and runs on pass 3. Pass 4 starts the interval again
        // at 2. A counter already at 0 runs on pass 1 and then follows the preset.
        EXPECT_EQ(runPasses, c.runPasses);
        ASSERT_EQ(tasks.size(), 1u);
        // With the remove text set, the loop row still exists and stays armed after its runs.
        EXPECT_TRUE(at(0).Running);
        EXPECT_EQ(at(0).RowImage, 0);
        if (!c.shown.empty()) {
            EXPECT_EQ(shown, c.shown);
        }
    }
}

TEST_F(TaskPassTest, NextArmedRunIsTheRowWithTheLeastTimeLeft)
{
    // Uptime and idle times are fixed, so the uptime and idle cases can be worked out: 1030-1000 =
    // 30, 160-100 = 60.
    kelmu.uptime = 1000;
    kelmu.idle = 100;
    const struct
    {
        const char *name;
        int mode;
        const char *counter;
        bool running;
        // For an at-time row with a full date, a past moment gives no time left. For an uptime
        // row, a past moment gives 0. A daily time already gone today counts to the same time
        // tomorrow: 86399 s.
        std::optional<std::int64_t> left; // nothing: the row never counts
    } cases[] = {
        { "countdown", ModeCountdown, "90", true, 90 },
        { "stopped", ModeCountdown, "1", false, std::nullopt },
        { "loop", ModeLoop, "15", true, 15 },
        { "damaged", ModeLoop, "x", true, std::nullopt },
        { "dated", ModeAtTime, "2008-12-20 15:30:05", true, 3600 },
        { "dated passed", ModeAtTime, "2008-12-20 14:30:04", true, std::nullopt },
        { "daily later", ModeAtTime, "14:31:05", true, 60 },
        { "daily tomorrow", ModeAtTime, "14:30:04", true, 86'399 },
        { "uptime", ModeUptime, "1030", true, 30 },
        { "uptime passed", ModeUptime, "900", true, 0 },
        { "idle", ModeIdle, "160", true, 60 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tasks.clear();
        add(ModeCountdown, "100000", "100000", keep, "far");
        // A far countdown of 100000 s sits ahead of each case. When the case row never counts, the
        // far row at position 0 is the answer.
        add(c.mode, c.counter, c.counter, keep, "row", c.running);
        const std::optional<NextRun> next
            = nextArmedRun(tasks, clock.current, readSystemTimes(kelmu));
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->position, c.left ? 1u : 0u);
        EXPECT_EQ(next->secondsLeft, c.left.value_or(100000));
    }

    // Of two rows due together the first counts; a list with nothing armed has no next run.
    tasks.clear();
    add(ModeCountdown, "5", "5", keep, "first");
    add(ModeLoop, "5", "5", "", "second");
    // Both rows have 5 s left; the tie goes to the earlier position.
    EXPECT_EQ(nextArmedRun(tasks, clock.current, readSystemTimes(kelmu))->position, 0u);
    tasks.clear();
    add(ModeCountdown, "5", "5", keep, "stopped", false);
    // A stopped row alone gives no next run at all, not a sentinel value.
    EXPECT_FALSE(nextArmedRun(tasks, clock.current, readSystemTimes(kelmu)).has_value());

    // The tray asks every second: the running and idle times of the tick serve the whole list,
    // not a reading for each of its uptime and idle rows.
    tasks.clear();
    for (int row = 0; row < 100; ++row) {
        add(ModeUptime, "2000", "2000", keep, "uptime");
        add(ModeIdle, "2000", "2000", keep, "idle");
    }
    kelmu.openTimeCalls = 0;
    kelmu.noActionCalls = 0;
    // Uptime rows have 2000-1000 = 1000 s left and idle rows 2000-100 = 1900 s, so the least is
    // 1000.
    EXPECT_EQ(nextArmedRun(tasks, clock.current, readSystemTimes(kelmu))->secondsLeft, 1000);
    // readSystemTimes reads each time once, and nextArmedRun uses that single reading for all 200
    // rows.
    EXPECT_EQ(kelmu.openTimeCalls, 1);
    EXPECT_EQ(kelmu.noActionCalls, 1);
}

TEST_F(TaskPassTest, PassedDatedRowsAreTheArmedAtTimeRowsWhoseMomentIsOver)
{
    add(ModeAtTime, "2008-12-20 14:30:04", "2008-12-20 14:30:04", keep, "passed");
    add(ModeAtTime, "2008-12-20 14:30:05", "2008-12-20 14:30:05", keep, "now");
    add(ModeAtTime, "2007-01-01 00:00:00", "2007-01-01 00:00:00", keep, "stopped", false);
    add(ModeAtTime, "14:00:00", "14:00:00", keep, "daily");
    add(ModeAtTime, "2008-2-1 00:00:00", "2008-2-1 00:00:00", keep, "damaged");
    add(ModeCountdown, "0", "0", keep, "countdown");
    add(ModeAtTime, "2001-05-06 07:08:09", "2001-05-06 07:08:09", keep, "long ago");
    // Row 0 is one second past, and row 6 is years past. The row due exactly now is excluded, as
    // are the stopped, daily, unreadable and countdown rows.
    EXPECT_EQ(passedDatedRows(tasks, clock.current), (std::vector<std::size_t> { 0, 6 }));
}

TEST_F(TaskPassTest, AtTimeRunsOnlyWhenTheClockShowsItsPreset)
{
    add(ModeAtTime, "14:30:06", "14:30:06", keep, "daily");
    add(ModeAtTime, "2008-12-20 14:30:06", "2008-12-20 14:30:06", keep, "dated");
    add(ModeAtTime, "2008-12-20 14:30:04", "2008-12-20 14:30:04", keep, "past");

    pass.liebiao_caozuo(clock.current);
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_EQ(remaining(0), "0:0:1");
    EXPECT_EQ(remaining(1), "0:0:1");
    // A target one second ahead shows 0:0:1. The target one second behind shows 0:0:-1 and stays
    // armed without running.
    EXPECT_EQ(remaining(2), "0:0:-1");

    clock.current.second = 6;
    pass.liebiao_caozuo(clock.current);
    // At second 6 both rows aimed at 14:30:06 run in list order and then stop. The row aimed at
    // 14:30:04 still does not run.
    EXPECT_EQ(runner.runs, (std::vector<std::string> { "daily|param-daily", "dated|param-dated" }));
    EXPECT_FALSE(at(0).Running);
    EXPECT_FALSE(at(1).Running);
    EXPECT_TRUE(at(2).Running);

    // A pass that misses the target second does not make up for it.
    clock.current.second = 8;
    pass.liebiao_caozuo(clock.current);
    EXPECT_EQ(runner.runs.size(), 2u);
}

TEST_F(TaskPassTest, AtTimeMilliSecondsOfTheClockDoNotBlurTheTimeLeft)
{
    clock.current = { 2008, 12, 20, 14, 30, 5, 999 };
    add(ModeAtTime, "2008-12-20 14:31:05", "2008-12-20 14:31:05", keep);
    pass.liebiao_caozuo(clock.current);
    // The clock's 999 ms are ignored: 14:31:05 minus 14:30:05 gives a full minute, not 59 s.
    EXPECT_EQ(remaining(0), "0:1:0");
}

TEST_F(TaskPassTest, UptimeRunsOnceDueAndStoppedRowsKeepCounting)
{
    kelmu.uptime = 1000;
    add(ModeUptime, "1005", "1005", keep, "later");
    // An uptime row runs once the running time is at or past its target. So a target already
    // passed runs on the first pass, unlike a passed at-time row.
    add(ModeUptime, "900", "900", keep, "passed"); // armed after the moment: runs at once
    add(ModeUptime, "990", "990", keep, "stopped", false);

    pass.liebiao_caozuo(clock.current);
    EXPECT_EQ(runner.runs, (std::vector<std::string> { "passed|param-passed" }));
    EXPECT_EQ(remaining(0), "0:0:5");
    // The stopped row is not run, but its text keeps following the clock: 990-1000 = -10 s.
    EXPECT_EQ(remaining(2), "0:0:-10");

    kelmu.uptime = 1065;
    pass.liebiao_caozuo(clock.current);
    EXPECT_EQ(runner.runs.back(), "later|param-later");
    // At uptime 1065, "later" (1005) runs, and the stopped row shows 990-1065 = -75 s, written as
    // 0:-1:-15.
    EXPECT_EQ(remaining(2), "0:-1:-15");
    EXPECT_EQ(runner.runs.size(), 2u);
}

TEST_F(TaskPassTest, IdleRunsWhenTheIdleTimeReachesItsCount)
{
    kelmu.idle = 10;
    add(ModeIdle, "12", "12", keep);
    pass.liebiao_caozuo(clock.current);
    // 12-10 leaves 2 s to show. At idle 12 the row runs and stops.
    EXPECT_EQ(remaining(0), "0:0:2");
    EXPECT_TRUE(runner.runs.empty());
    kelmu.idle = 12;
    pass.liebiao_caozuo(clock.current);
    EXPECT_EQ(runner.runs.size(), 1u);
    EXPECT_FALSE(at(0).Running);
}

TEST_F(TaskPassTest, StoppedRowsOfTheOtherModesKeepTheirTextsFrozen)
{
    add(ModeCountdown, "5", "5", keep, "a", false);
    add(ModeLoop, "5", "5", "", "b", false);
    add(ModeIdle, "5", "5", keep, "c", false);
    add(ModeAtTime, "14:30:05", "14:30:05", keep, "d", false);
    pass.liebiao_caozuo(clock.current);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(remaining(i), gbk("剩余时间")) << i;
        // Unlike a stopped uptime row, stopped rows of these modes change neither their remaining
        // text nor their counter.
        EXPECT_EQ(at(i).text(TaskField::Counter), i == 3 ? "14:30:05" : "5") << i;
    }
    EXPECT_TRUE(runner.runs.empty());
}

TEST_F(TaskPassTest, DueRowsRunInListOrderAndADeletedRowLetsTheNextOneBeHandled)
{
    add(ModeCountdown, "0", "0", remove, "first");
    add(ModeCountdown, "0", "0", keep, "second");
    add(ModeCountdown, "3", "3", keep, "third");
    pass.liebiao_caozuo(clock.current);
    EXPECT_EQ(
        runner.runs, (std::vector<std::string> { "first|param-first", "second|param-second" }));
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(at(0).text(TaskField::OperationName), "second");
    // Deleting "first" shifts the list, but "second" is still run in the same pass, and "third" is
    // counted once, from 3 to 2.
    EXPECT_EQ(at(1).text(TaskField::Counter), "2");
}

TEST_F(TaskPassTest, AfterRunIsReadOnlyWhenTheRunHasReturned)
{
    add(ModeCountdown, "0", "0", keep);
    // The hook switches the row to the remove text while it runs. The row is deleted, so AfterRun
    // is read after ExeCute returns.
    runner.during = [this](const std::string &) { tasks.setText(0, TaskField::AfterRun, remove); };
    pass.liebiao_caozuo(clock.current);
    EXPECT_TRUE(tasks.empty());
}

TEST_F(TaskPassTest, RowsThatDoNotReadAreSkippedEveryPassAndTheRestIsHandled)
{
    const struct
    {
        const char *mode;
        const char *counter;
        const char *preset;
    } damaged[] = {
        { "x", "0", "0" }, // mode not a number
        { "", "0", "0" }, // mode empty
        { "7", "0", "0" }, // mode out of range
        { "-1", "0", "0" }, // negative mode
        { "0", "soon", "5" }, // countdown count not a number
        { "2", "", "5" }, // loop count empty
        { "3", "1e3", "5" }, // uptime count not an integer
        { "4", "9999999999", "5" }, // idle count beyond 32 bits
        { "1", "25:00:00", "25:00:00" }, // not a time of day
        { "1", "2008-02-30 10:00:00", "x" }, // not a date
    };
    // Every bad row comes before the healthy one, and all have the same serial, 9. The last bad
    // row has a valid counter but a preset that is not a date.
    for (const auto &d : damaged) {
        TaskRow row;
        row.SerialNo = "9";
        row.text(TaskField::Counter) = d.counter;
        row.text(TaskField::Preset) = d.preset;
        row.text(TaskField::ModeIndex) = d.mode;
        row.text(TaskField::RemainingText) = "untouched";
        row.Running = true;
        tasks.append(row);
    }
    add(ModeCountdown, "1", "1", keep, "healthy");
    const std::size_t healthy = tasks.size() - 1;

    // Two passes: the healthy counter goes 1 to 0, then runs. The bad rows keep their texts and
    // state through both passes.
    pass.liebiao_caozuo(clock.current);
    pass.liebiao_caozuo(clock.current);
    EXPECT_EQ(runner.runs, (std::vector<std::string> { "healthy|param-healthy" }));
    for (std::size_t i = 0; i < healthy; ++i) {
        EXPECT_EQ(remaining(i), "untouched") << i;
        EXPECT_TRUE(at(i).Running) << i;
        EXPECT_EQ(at(i).text(TaskField::Counter), damaged[i].counter) << i;
    }
}

TEST_F(TaskPassTest, ANestedPassDoesNotRunTheWaitingRowAgain)
{
    add(ModeCountdown, "0", "0", keep, "waiting");
    add(ModeCountdown, "1", "1", keep, "other");
    int nested = 0;
    runner.during = [&](const std::string &operation) {
        // The message loop runs while the first operation waits: three more seconds pass.
        if (operation == "waiting")
            for (; nested < 3; ++nested)
                pass.liebiao_caozuo(clock.current);
    };
    // During the first row's run, three nested passes count "other" down from 1 and run it. The
    // outer pass then finds it stopped, so it is logged only once.
    pass.liebiao_caozuo(clock.current);
    EXPECT_EQ(
        runner.runs, (std::vector<std::string> { "waiting|param-waiting", "other|param-other" }));
    // One count per pass, the outer pass included: the second row ran in the nested passes.
    EXPECT_FALSE(at(1).Running);
}

TEST_F(TaskPassTest, TheOuterPassDeletesTheRowThatRanEvenWhenRowsBeforeItWentMeanwhile)
{
    add(ModeCountdown, "9", "9", keep, "before");
    add(ModeCountdown, "0", "0", remove, "due");
    add(ModeCountdown, "9", "9", keep, "after");
    // The hook removes "before" during the run, so "due" moves from position 1 to 0.
    runner.during = [this](const std::string &) { tasks.remove(0); }; // the user deletes row 1

    pass.liebiao_caozuo(clock.current);
    // The outer pass still deletes "due", not whatever row now occupies its old position, and
    // leaves "after" alone.
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(at(0).text(TaskField::OperationName), "after");
    // Handled exactly once in this pass, not skipped and not twice.
    EXPECT_EQ(at(0).text(TaskField::Counter), "8");
}

TEST_F(TaskPassTest, TheOuterPassLeavesTheListAloneWhenTheRowThatRanHasGone)
{
    add(ModeCountdown, "0", "0", remove, "due");
    add(ModeCountdown, "9", "9", keep, "next");
    add(ModeCountdown, "9", "9", keep, "last");
    // The hook deletes "due" itself while it runs.
    runner.during = [this](const std::string &) { tasks.remove(0); };

    pass.liebiao_caozuo(clock.current);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(at(0).text(TaskField::OperationName), "next");
    // The outer pass deletes nothing more. Both remaining rows are counted once, 9 to 8.
    EXPECT_EQ(at(0).text(TaskField::Counter), "8");
    EXPECT_EQ(at(1).text(TaskField::Counter), "8");
}

TEST_F(TaskPassTest, RowsAddedDuringARunAreHandledInTheSamePass)
{
    add(ModeCountdown, "0", "0", keep, "due");
    runner.during = [this](const std::string &operation) {
        if (operation == "due")
            add(ModeCountdown, "5", "5", keep, "added");
    };
    pass.liebiao_caozuo(clock.current);
    // The row added during the run is counted in the same pass, 5 to 4.
    EXPECT_EQ(at(1).text(TaskField::Counter), "4");
}

TEST_F(TaskPassTest, ARowWhoseRunStillWaitsIsLeftAloneByNestedPasses)
{
    // A loop row whose box stays open over several seconds, and one that fails every second:
    // the nested passes neither run it again nor count it down.
    add(ModeLoop, "0", "0", "", "loop");
    // Over the outer pass plus three nested passes, this counter loses four: 5 to 1.
    add(ModeCountdown, "5", "5", keep, "counting");
    int nested = 0;
    runner.during = [&](const std::string &operation) {
        if (operation != "loop")
            return;
        for (; nested < 3; ++nested) {
            clock.advance(1);
            pass.liebiao_caozuo(clock.current);
        }
    };
    pass.liebiao_caozuo(clock.current);
    EXPECT_EQ(runner.runs, (std::vector<std::string> { "loop|param-loop" }));
    // The loop's run has not returned during the nested passes, so they neither run it nor count
    // it.
    EXPECT_EQ(at(0).text(TaskField::Counter), "0");
    // The other rows still count every pass, nested ones included.
    EXPECT_EQ(at(1).text(TaskField::Counter), "1");

    // Once the run has returned the row is due again, on the next pass.
    clock.advance(1);
    pass.liebiao_caozuo(clock.current);
    // Once its run has returned, the loop with interval 0 runs again on the next pass and stays
    // armed.
    EXPECT_EQ(runner.runs.size(), 2u);
    EXPECT_TRUE(at(0).Running);
}

TEST_F(TaskPassTest, AtTimeTargetsInSkippedSecondsRunOnceOnTheNextPass)
{
    // Two seconds before midnight; the dated and daily targets fall just after it.
    clock.current = { 2008, 12, 20, 23, 59, 58, 0 };
    add(ModeAtTime, "2008-12-21 00:00:02", "2008-12-21 00:00:02", keep, "dated");
    add(ModeAtTime, "00:00:01", "00:00:01", keep, "daily");
    add(ModeAtTime, "23:59:58", "23:59:58", keep, "now");
    add(ModeAtTime, "23:59:57", "23:59:57", keep, "before-start");
    add(ModeAtTime, "00:00:09", "00:00:09", keep, "later");
    add(ModeCountdown, "9", "9", keep, "countdown");
    // The first pass of the program: a target that passed before it started never runs.
    pass.liebiao_caozuo(clock.current);
    // Only the target equal to the first pass's second runs. 23:59:57 had already gone before the
    // program started.
    EXPECT_EQ(runner.runs, (std::vector<std::string> { "now|param-now" }));

    // The computer sleeps across midnight: five seconds go by without a pass.
    clock.advance(5);
    // The pass at 00:00:03 runs every target in the skipped span 23:59:59 to 00:00:03 once, in
    // list order. 00:00:09 stays armed, and the countdown lost one per pass: 9, 8, 7.
    pass.liebiao_caozuo(clock.current);
    EXPECT_EQ(runner.runs,
        (std::vector<std::string> { "now|param-now", "dated|param-dated", "daily|param-daily" }));
    EXPECT_TRUE(at(4).Running);
    // Countdowns count passes, not seconds.
    EXPECT_EQ(at(5).text(TaskField::Counter), "7");

    // Resumed rows whose moment already passed wait for their next occurrence.
    tasks.setRunning(1, true);
    clock.advance(1);
    pass.liebiao_caozuo(clock.current);
    // The daily row, armed again at 00:00:04 after its 00:00:01 target, does not run for that
    // target.
    EXPECT_EQ(runner.runs.size(), 3u);
}

TEST_F(TaskPassTest, AtTimeAfterTheClockWasSetBackLooksAtItsOwnSecondOnly)
{
    clock.current = { 2008, 12, 20, 14, 0, 0, 0 };
    add(ModeAtTime, "13:59:59", "13:59:59", keep, "back");
    add(ModeAtTime, "13:00:00", "13:00:00", keep, "between");
    pass.liebiao_caozuo(clock.current);
    clock.advance(-1);
    pass.liebiao_caozuo(clock.current);
    // At 14:00:00 both targets are behind the first pass. Setting the clock back to 13:59:59 runs
    // "back", because its own second is shown. 13:00:00 lies outside that step, so "between"
    // waits.
    EXPECT_EQ(runner.runs, (std::vector<std::string> { "back|param-back" }));
    // A whole day skipped runs every daily row once.
    clock.advance(86'400);
    pass.liebiao_caozuo(clock.current);
    // Jumping a day, from 13:59:59 to 13:59:59, covers 13:00:00 once, so "between" runs. "back"
    // stopped after its own run.
    EXPECT_EQ(runner.runs.size(), 2u);
    EXPECT_EQ(runner.runs.back(), "between|param-between");
}

TEST_F(TaskPassTest, AnEmptyListIsFine)
{
    // A pass over no rows calls the runner zero times.
    pass.liebiao_caozuo(clock.current);
    EXPECT_TRUE(runner.runs.empty());
}

TEST(StatusTexts, ClockRunningTimeAndIdleTime)
{
    FakeKelmu kelmu;
    TestClock clock;
    clock.current = { 2008, 1, 2, 3, 4, 5, 0 };
    kelmu.uptime = 3600;
    kelmu.idle = 7;
    const StatusTexts texts = makeStatusTexts(kelmu, clock.current, readSystemTimes(kelmu));
    // The clock text pads each part to two digits; the weekday is whatever text the kelmu fake
    // returns. The uptime and idle texts use the kelmu's time text for 3600 and 7 s.
    EXPECT_EQ(texts.clock, gbk(" 2008年01月02日 03:04:05 W"));
    EXPECT_EQ(texts.uptime, gbk("操作系统已连续运行：T3600"));
    EXPECT_EQ(texts.idle, gbk("鼠标键盘无操作时间：T7"));
}
