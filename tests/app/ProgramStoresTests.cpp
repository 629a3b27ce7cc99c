// The program's stores: at start-up what killed writes left is cleared away, a task list the
// rows do not wholly carry is kept in a copy that the user is told about once, and a fallback
// copy newer than the task list file is loaded and put back. While the program runs the task
// list file follows every change within a second, so that a program killed at any moment comes
// back with what it had.
#include "app/Program.h"

#include "FakeKelmu.h"
#include "RecordingNotices.h"
#include "TempFolder.h"
#include "common/SettingKeys.h"
#include "common/SystemTexts.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "plugins/InProcessModules.h"
#include "scheduler/TaskListFile.h"
#include "settings/IniStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace lunor::test {
namespace {

TEST(ProgramStores, AStartClearsLeftoversAndKeepsADamagedTaskListInACopy)
{
    TempFolder folder;
    folder.write("CFG.dll", "[config]\r\nCB_save=1\r\n");
    const std::string damaged = "junk\r\n[1]\r\n1=A\r\nbool=1\r\n";
    folder.write("mission.mss", damaged);
    folder.write("CFG.dll.a1B2c3", "half");
    folder.write("mission.mss.Z9y8X7", "half");

    FakeKelmu kelmu;
    RecordingNotices notices;
    InProcessModules modules;
    Program program(folder.path(), kelmu, platform::systemClock(), notices, modules);
    program.openConfig();
    program.rebuildCatalogue();
    program.openTaskListStore();
    program.loadTaskList();

    EXPECT_FALSE(folder.exists("CFG.dll.a1B2c3"));
    EXPECT_FALSE(folder.exists("mission.mss.Z9y8X7"));
    EXPECT_EQ(program.tasks().size(), 1u);
    EXPECT_EQ(folder.read("mission.mss.bak"), damaged);
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].kind, "information");
    EXPECT_EQ(notices.notices[0].caption, texts::noticeCaption());
    EXPECT_NE(platform::gbkToUtf8(notices.notices[0].text).find(folder.file("mission.mss.bak")),
        std::string::npos);

    // The save replaces the file without a further copy or notice.
    program.saveTaskList();
    EXPECT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(folder.read("mission.mss"),
        "[1]\r\n1=A\r\n2=\r\n3=\r\n4=\r\n5=\r\n6=\r\n7=\r\n8=\r\nbool=1\r\n");
    EXPECT_EQ(folder.read("mission.mss.bak"), damaged);
}

// The user's data folder of a test: the fallback copies go there.
class DataHome
{
public:
    DataHome() { ::setenv("XDG_DATA_HOME", m_folder.path().c_str(), 1); }
    ~DataHome() { ::unsetenv("XDG_DATA_HOME"); }
    DataHome(const DataHome &) = delete;
    DataHome &operator=(const DataHome &) = delete;
    std::vector<std::string> copies() const
    {
        return platform::listDirectory(m_folder.file("LunorTime/"), "*.mss");
    }

private:
    TempFolder m_folder;
};

const DateTime Moment { 2008, 12, 20, 14, 30, 5, 0 };

// A program over the folder as the creation step opens it, with the task list loaded.
struct StartedProgram
{
    explicit StartedProgram(const std::string &folder)
        : program(folder, kelmu, platform::systemClock(), notices, modules)
    {
        program.openConfig();
        program.rebuildCatalogue();
        program.openTaskListStore();
        if (program.config().readBool("config", keys::AutoSave, false))
            program.loadTaskList();
    }
    FakeKelmu kelmu;
    RecordingNotices notices;
    InProcessModules modules;
    Program program;
};

TaskRow recorderRow(const std::string &serial, const std::string &counter,
    const std::string &afterRun = "保留", const std::string &parameter = "p")
{
    TaskRow row;
    row.SerialNo = serial;
    row.texts = { platform::utf8ToGbk("A - 倒计时方式"), platform::utf8ToGbk("记录器"), parameter,
        "T" + counter, platform::utf8ToGbk(afterRun), counter, counter, "0" };
    row.Running = true;
    return row;
}

std::string listBytes(const TaskList &tasks)
{
    TempFolder scratch;
    IniStore store(scratch.file("list.mss"));
    liebiao_save(tasks, store);
    return scratch.read("list.mss");
}

// The file without the counters and remaining times, which may lag behind by up to a minute.
std::string withoutCounts(const std::string &file)
{
    std::string kept;
    std::size_t start = 0;
    while (start < file.size()) {
        std::size_t end = file.find('\n', start);
        end = end == std::string::npos ? file.size() : end + 1;
        const std::string line = file.substr(start, end - start);
        if (line.rfind("4=", 0) != 0 && line.rfind("6=", 0) != 0)
            kept += line;
        start = end;
    }
    return kept;
}

TEST(ProgramStores, WithAutoSaveOffNothingIsWrittenWhileTheProgramRuns)
{
    TempFolder folder;
    folder.write("CFG.dll", "[config]\r\nCB_save=0\r\n");
    const std::string old = "[9]\r\n1=x\r\n";
    folder.write("mission.mss", old);
    StartedProgram started(folder.path());
    Program &program = started.program;
    EXPECT_TRUE(program.tasks().empty());
    program.tasks().append(recorderRow("1", "100"));
    for (int second = 0; second < 70; ++second)
        program.tick(Moment);
    EXPECT_EQ(folder.read("mission.mss"), old);
}

TEST(ProgramStores, AFallbackCopyNewerThanTheFileIsLoadedAndPutBack)
{
    DataHome dataHome;
    TempFolder folder;
    folder.write("CFG.dll", "[config]\r\nCB_save=1\r\n");
    const std::string old = listBytes([] {
        TaskList rows;
        rows.append(recorderRow("1", "0", "删除", "ran already"));
        return rows;
    }());
    folder.write("mission.mss", old);
    std::filesystem::permissions(folder.file("mission.mss"), std::filesystem::perms::owner_write,
        std::filesystem::perm_options::remove);

    // The run that ended when the file refused the list: its rows went to the fallback copy.
    std::string copyPath;
    {
        StartedProgram first(folder.path());
        first.program.tasks().clear();
        first.program.tasks().append(recorderRow("1", "500", "保留", "kept"));
        EXPECT_THROW(first.program.saveTaskList(), StoreWriteError);
        const std::optional<std::string> copy = first.program.saveFallbackCopy();
        ASSERT_TRUE(copy);
        copyPath = *copy;
        first.program.finishClose();
    }
    ASSERT_EQ(dataHome.copies().size(), 1u);
    EXPECT_EQ(folder.read("mission.mss"), old);

    // Still refused at the next start: the copy is loaded, the user told, the copy stays.
    {
        StartedProgram second(folder.path());
        ASSERT_EQ(second.program.tasks().size(), 1u);
        EXPECT_EQ(second.program.tasks().row(0).text(TaskField::ParamText), "kept");
        ASSERT_EQ(second.notices.notices.size(), 1u);
        const std::string told = platform::gbkToUtf8(second.notices.notices[0].text);
        EXPECT_NE(told.find(copyPath), std::string::npos) << told;
        EXPECT_NE(told.find("仍然无法写入"), std::string::npos) << told;
        EXPECT_EQ(folder.read("mission.mss"), old);
        EXPECT_EQ(dataHome.copies().size(), 1u);
    }

    // Writable again: loaded once more, put back in its place, and the copy is gone.
    std::filesystem::permissions(folder.file("mission.mss"), std::filesystem::perms::owner_write,
        std::filesystem::perm_options::add);
    {
        StartedProgram third(folder.path());
        ASSERT_EQ(third.program.tasks().size(), 1u);
        ASSERT_EQ(third.notices.notices.size(), 1u);
        const std::string told = platform::gbkToUtf8(third.notices.notices[0].text);
        EXPECT_NE(told.find("已放回原处"), std::string::npos) << told;
        EXPECT_NE(folder.read("mission.mss").find("3=kept"), std::string::npos);
        EXPECT_TRUE(dataHome.copies().empty());
        // Nothing ran that the copy had disarmed or deleted.
        third.program.tick(Moment);
        EXPECT_FALSE(folder.exists("fixture-log.txt"));
    }

    // Told once: the next start reads the file and says nothing.
    StartedProgram fourth(folder.path());
    EXPECT_EQ(fourth.program.tasks().size(), 1u);
    EXPECT_TRUE(fourth.notices.notices.empty());
}

TEST(ProgramStores, AFallbackCopyOlderThanTheFileIsNotLoaded)
{
    DataHome dataHome;
    TempFolder folder;
    folder.write("CFG.dll", "[config]\r\nCB_save=1\r\n");
    std::string copyPath;
    {
        StartedProgram first(folder.path());
        first.program.tasks().append(recorderRow("1", "500", "保留", "old copy"));
        copyPath = *first.program.saveFallbackCopy();
        first.program.finishClose();
    }
    TaskList newer;
    newer.append(recorderRow("1", "500", "保留", "newer file"));
    folder.write("mission.mss", listBytes(newer));
    const auto copyTime = std::filesystem::last_write_time(copyPath);
    std::filesystem::last_write_time(
        folder.file("mission.mss"), copyTime + std::chrono::seconds(5));

    StartedProgram second(folder.path());
    ASSERT_EQ(second.program.tasks().size(), 1u);
    EXPECT_EQ(second.program.tasks().row(0).text(TaskField::ParamText), "newer file");
    EXPECT_TRUE(second.notices.notices.empty());
}

// ------------------------------------------------------------------------------------------
// Killed at any moment

// One step of a user's session, the same for a given random sequence and list: add a row, delete
// one, stop or resume one, or make one due so that the next pass runs it.
void applyStep(TaskList &tasks, std::mt19937 &random)
{
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    unsigned kind = std::uniform_int_distribution<unsigned>(0, 3)(random);
    if (tasks.empty() || (kind == 1 && tasks.size() < 3))
        kind = 0;
    if (tasks.size() > 20 && kind == 0)
        kind = 1;
    switch (kind) {
    case 0: {
        const std::string serial = std::to_string(tasks.size() + 1);
        tasks.append(recorderRow(serial, "100000", pick(2) ? "删除" : "保留", "row " + serial));
        break;
    }
    case 1:
        tasks.remove(pick(tasks.size()));
        break;
    case 2: {
        const std::size_t row = pick(tasks.size());
        const bool running = !tasks.row(row).Running;
        tasks.setRunning(row, running);
        tasks.setRowImage(row, running ? 0 : 1);
        break;
    }
    default: {
        const std::size_t row = pick(tasks.size());
        tasks.setText(row, TaskField::Counter, "0");
        tasks.setRunning(row, true);
        tasks.setRowImage(row, 0);
        break;
    }
    }
    tasks.flushChanges();
}

// Records the list as it stands when a run begins.
class SnapshotRunner final : public OperationRunner
{
public:
    explicit SnapshotRunner(const TaskList &tasks)
        : m_tasks(tasks)
    { }
    void ExeCute(const std::string &, const std::string &) override
    {
        atRun.push_back(listBytes(m_tasks));
    }
    std::vector<std::string> atRun;

private:
    const TaskList &m_tasks;
};

// The steps as the killed program took them, one tick each, until it was killed after step
// `reported`: what the file may hold then.
std::vector<std::string> acceptableFiles(unsigned seed, int reported)
{
    TaskList tasks;
    FakeKelmu kelmu;
    SnapshotRunner runner(tasks);
    TaskPass pass(tasks, kelmu, runner);
    std::mt19937 random(seed);
    std::vector<std::string> files;
    for (int step = 0; step <= reported + 1; ++step) {
        applyStep(tasks, random);
        runner.atRun.clear();
        pass.liebiao_caozuo(Moment);
        if (step < reported)
            continue;
        if (step == reported + 1)
            files.insert(files.end(), runner.atRun.begin(), runner.atRun.end());
        files.push_back(tasks.empty() ? std::string("(no file)") : listBytes(tasks));
    }
    return files;
}

TEST(ProgramStores, AProgramKilledAtAnyMomentComesBackWithEveryChangeAndRunsNothingTwice)
{
    std::mt19937 chooser(std::random_device {}());
    for (int round = 0; round < 12; ++round) {
        const unsigned seed = chooser();
        const int stepsBeforeKill = std::uniform_int_distribution<int>(3, 40)(chooser);
        const int extraMicroseconds = std::uniform_int_distribution<int>(0, 4000)(chooser);
        SCOPED_TRACE("seed " + std::to_string(seed));

        TempFolder folder;
        folder.write("CFG.dll", "[config]\r\nCB_save=1\r\n");
        copyFixturePlugin("recorder.dll", folder.file("程序功能/recorder.dll"));

        int reports[2];
        ASSERT_EQ(::pipe(reports), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(reports[0]);
            StartedProgram started(folder.path());
            std::mt19937 random(seed);
            for (int step = 0;; ++step) {
                applyStep(started.program.tasks(), random);
                started.program.tick(Moment);
                if (::write(reports[1], &step, sizeof step) != sizeof step)
                    ::_exit(2);
            }
        }
        ::close(reports[1]);
        int reported = -1;
        int step = 0;
        while (
            reported + 1 < stepsBeforeKill && ::read(reports[0], &step, sizeof step) == sizeof step)
            reported = step;
        ::usleep(static_cast<useconds_t>(extraMicroseconds));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        while (::read(reports[0], &step, sizeof step) == sizeof step)
            reported = step;
        ::close(reports[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the program ended by itself: " << status;

        const std::string onDisk
            = folder.exists("mission.mss") ? folder.read("mission.mss") : std::string("(no file)");
        const std::vector<std::string> acceptable = acceptableFiles(seed, reported);
        bool matches = false;
        std::string expected;
        for (const std::string &file : acceptable) {
            matches = matches || withoutCounts(file) == withoutCounts(onDisk);
            expected += "-- or --\n" + platform::gbkToUtf8(file);
        }
        EXPECT_TRUE(matches) << "killed after step " << reported << ", the file holds:\n"
                             << platform::gbkToUtf8(onDisk) << "where it may hold:\n"
                             << expected;

        // The next start runs nothing that ran before, and leaves no half-written file.
        const auto runs = [&folder] {
            const std::string log = folder.read("fixture-log.txt");
            std::size_t count = 0;
            for (std::size_t at = log.find("\tRun\t"); at != std::string::npos;
                 at = log.find("\tRun\t", at + 1))
                ++count;
            return count;
        };
        const std::size_t runsBefore = runs();
        StartedProgram restarted(folder.path());
        restarted.program.tick(Moment);
        EXPECT_EQ(runs(), runsBefore);
        EXPECT_EQ(platform::listDirectory(folder.path(), "mission.mss.*").size(), 0u);
    }
}

} // namespace
} // namespace lunor::test
