// One pass of the scheduler over many armed rows with nothing due, through the real function
// library and the real clock; the same with the task list file kept in step after it; and a
// burst of changes to 10,000 rows that the next second writes at once.
#include "kelmu/KelmuFunctions.h"
#include "scheduler/TaskListKeeper.h"
#include "scheduler/TaskPass.h"
#include "settings/IniStore.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>

using namespace lunor;

namespace {

class NeverRuns final : public OperationRunner
{
public:
    void ExeCute(const std::string &, const std::string &) override
    {
        throw std::logic_error("nothing should be due in this benchmark");
    }
};

// Far enough away that no number of passes makes anything due.
TaskRow armedRow(int mode, int serial)
{
    TaskRow row;
    row.SerialNo = std::to_string(serial);
    row.text(TaskField::ModeLabel) = "A";
    row.text(TaskField::OperationName) = "op";
    row.text(TaskField::ParamText) = "param";
    row.text(TaskField::RemainingText) = "-";
    const char *counter = "2000000000";
    if (mode == ModeAtTime)
        counter = serial % 2 ? "2099-12-31 23:59:59" : "03:33:33";
    row.text(TaskField::Counter) = counter;
    row.text(TaskField::Preset) = counter;
    row.text(TaskField::ModeIndex) = std::to_string(mode);
    row.Running = true;
    return row;
}

TaskList armedRows(int rows)
{
    TaskList tasks;
    for (int i = 0; i < rows; ++i)
        tasks.append(armedRow(i % 5, i + 1));
    return tasks;
}

void BM_PassOverArmedRows(benchmark::State &state)
{
    const auto rows = static_cast<int>(state.range(0));
    TaskList tasks = armedRows(rows);
    LibraryKelmuFunctions kelmu;
    NeverRuns runner;
    TaskPass pass(tasks, kelmu, runner);
    for (auto _ : state)
        pass.liebiao_caozuo(DateTime::now());
    state.SetItemsProcessed(state.iterations() * rows);
}

std::string benchFile()
{
    return (std::filesystem::temp_directory_path() / "lunor-bench-kept-mission.mss").string();
}

// The seconds in which only counters move: the pass and the keeper's look at the list, which
// writes nothing. (The one write a minute of the counters is BM_BurstOfChangesWritten's.)
void BM_PassAndKeeperOverArmedRows(benchmark::State &state)
{
    TaskList tasks = armedRows(static_cast<int>(state.range(0)));
    LibraryKelmuFunctions kelmu;
    NeverRuns runner;
    TaskPass pass(tasks, kelmu, runner);
    IniStore mission(benchFile());
    TaskListKeeper keeper(tasks, mission, [] { return std::optional<std::string>(); });
    int written = 0;
    for (auto _ : state) {
        pass.liebiao_caozuo(DateTime::now());
        // Never a minute's worth of seconds: the counters' own write is left out.
        keeper.markSaved();
        written += keeper.second() ? 1 : 0;
    }
    if (written != 0)
        throw std::logic_error("a second with nothing but counters wrote the file");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    mission.removeFile();
}

// A burst of changes in one second (rows stopped, resumed, their after-run choice switched,
// a row added and one deleted) and the one write of all 10,000 rows that the next second makes.
void BM_BurstOfChangesWritten(benchmark::State &state)
{
    TaskList tasks = armedRows(10000);
    IniStore mission(benchFile());
    TaskListKeeper keeper(tasks, mission, [] { return std::optional<std::string>(); });
    const auto changes = static_cast<std::size_t>(state.range(0));
    int serial = 10001;
    for (auto _ : state) {
        for (std::size_t change = 0; change < changes; ++change) {
            const std::size_t row = (change * 97) % tasks.size();
            tasks.setRunning(row, !tasks.row(row).Running);
            tasks.setText(row, TaskField::AfterRun, change % 2 ? "keep" : "delete");
        }
        tasks.append(armedRow(ModeCountdown, serial++));
        tasks.remove(0);
        if (!keeper.second())
            throw std::logic_error("the burst was not written");
    }
    state.counters["rows"] = static_cast<double>(tasks.size());
    mission.removeFile();
}

} // namespace

BENCHMARK(BM_PassOverArmedRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassAndKeeperOverArmedRows)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstOfChangesWritten)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
