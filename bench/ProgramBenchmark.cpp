// The main window with 10,000 rows in "mission.mss": the load at start, one second's pass
// with the list view's update, and the save at close. Runs under the offscreen platform.
#include "BenchProgramFolder.h"
#include "ProgramWindow.h"
#include "app/TForm_Main.h"

#include "common/SettingKeys.h"
#include "platform/TextCodec.h"
#include "scheduler/TaskListFile.h"
#include "settings/IniStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>

#include <memory>
#include <string>

using namespace lunor;

namespace {

// A program folder with auto-save on and 10,000 armed rows of all five modes, none due.
class TenThousandRowsFolder : public bench::BenchProgramFolder
{
public:
    // Every benchmark below builds its own folder of this type, so each starts from the same
    // freshly written settings and task list file.
    TenThousandRowsFolder();
};

// Writes the auto-save setting to the program's settings file, then builds the 10,000 rows in
// memory and saves them all to "mission.mss" in the same folder.
TenThousandRowsFolder::TenThousandRowsFolder()
    : BenchProgramFolder("lunor-program-benchmark")
{
    // A temporary store is enough here, because the write is made at once and nothing else is
    // kept.
    IniStore(config()).writeBool("config", keys::AutoSave, true);

    TaskList tasks;
    const std::string label = platform::utf8ToGbk("A - 倒计时方式");
    const std::string keep = platform::utf8ToGbk("保留");
    for (int i = 1; i <= 10000; ++i) {
        // i % 5 cycles through 0 to 4, so each mode gets 2,000 rows; for example, i = 5 gives mode
        // 0 and i = 7 gives mode 2.
        const int mode = i % 5;
        TaskRow row;
        row.SerialNo = std::to_string(i);
        // At-time rows get a date far in the future, and the other rows get a counter of
        // 2,000,000,000, so no pass run during a benchmark makes any row due.
        const std::string counter = mode == ModeAtTime ? "2099-12-31 23:59:59" : "2000000000";
        // The counter is given twice, as counter and as preset, the same way armedRow in
        // PassBenchmark fills both. Loop-mode rows get an empty after-run text, and every other
        // row gets the converted "保留" text.
        row.texts = { label, "op", "param", "-", mode == ModeLoop ? "" : keep, counter, counter,
            std::to_string(mode) };
        row.Running = true;
        tasks.append(row);
    }
    // The store is a local, so the file is complete before the constructor returns and before any
    // window reads it.
    IniStore mission(path() + "mission.mss");
    liebiao_save(tasks, mission);
}

// Times only the construction of the window, which loads the 10,000 rows. The close runs with the
// timer paused, because the close and its save are measured by BM_CloseStepSavesTenThousandRows.
void BM_StartWithTenThousandRows(benchmark::State &state)
{
    const TenThousandRowsFolder folder;
    for (auto _ : state) {
        test::ProgramWindow program(folder.path());
        gui::TForm_Main &window = program.window;
        benchmark::DoNotOptimize(window.tasks().size());
        state.PauseTiming();
        window.FormClose(gui::TForm_Main::CloseReason::System);
        state.ResumeTiming();
    }
}

// One folder and one shown window serve every iteration. Each iteration makes one TimeTimer call,
// then lets the list view catch up and paint.
void BM_PassWithListViewUpdate(benchmark::State &state)
{
    const TenThousandRowsFolder folder;
    test::ProgramWindow program(folder.path());
    gui::TForm_Main &window = program.window;
    window.show();
    // Processing events once before timing starts lets the showing and the first layout happen
    // outside the measured loop.
    QApplication::processEvents();
    auto *view = window.findChild<QTreeView *>("LV_liebiao");
    for (auto _ : state) {
        window.TimeTimer();
        // Let the view take the change notices and repaint what is visible.
        QApplication::processEvents();
        // repaint() paints right away, unlike update(), so the cost of painting the visible rows
        // falls inside the timed iteration.
        view->viewport()->repaint();
    }
    state.counters["rows"] = static_cast<double>(window.tasks().size());
    window.FormClose(gui::TForm_Main::CloseReason::System);
}

// Only FormClose is timed. Building the window and destroying it are both paused, and the
// unique_ptr lets the destruction be placed inside that pause through reset().
void BM_CloseStepSavesTenThousandRows(benchmark::State &state)
{
    const TenThousandRowsFolder folder;
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<test::ProgramWindow>(folder.path());
        state.ResumeTiming();
        program->window.FormClose(gui::TForm_Main::CloseReason::System);
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_StartWithTenThousandRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassWithListViewUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseStepSavesTenThousandRows)->Unit(benchmark::kMillisecond);
