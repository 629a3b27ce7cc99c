// The plug-in helper process: one use of a module that returns at once, the start of the main
// window with the shipped operations and with 500 modules, and 1,000 tasks falling due in the
// same second.
#include "BenchProgramFolder.h"
#include "PluginHelper.h"
#include "ProgramWindow.h"
#include "app/TForm_Main.h"

#include "common/SettingKeys.h"
#include "plugins/Catalogue.h"
#include "scheduler/TaskListFile.h"
#include "settings/IniStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

using namespace lunor;
namespace fs = std::filesystem;

namespace {

using bench::BenchProgramFolder;

// One use through the helper, each repetition timed on its own: load, GetName, free, report.
void BM_HelperGetName(benchmark::State &state)
{
    const BenchProgramFolder folder("lunor-bench-plugins");
    folder.addModules(1);
    for (auto _ : state) {
        const auto module = test::helperModules().open(folder.module(0));
        benchmark::DoNotOptimize(module->getName().text);
    }
}

// One run through the helper: load, Run (in a helper that makes its QApplication), free.
void BM_HelperRun(benchmark::State &state)
{
    const BenchProgramFolder folder("lunor-bench-plugins");
    folder.addModules(1);
    for (auto _ : state) {
        const auto module = test::helperModules().open(folder.module(0));
        benchmark::DoNotOptimize(module->run("x"));
    }
}

// The creation step up to the shown window: catalogue rebuild through the helper, the task
// list, the window on screen.
void BM_StartToShownWindow(benchmark::State &state)
{
    const BenchProgramFolder folder("lunor-bench-plugins");
    if (state.range(0) == 0)
        folder.addShippedOperations();
    else
        folder.addModules(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(folder.config());
        state.ResumeTiming();
        test::ProgramWindow program(folder.path());
        program.window.show();
        QApplication::processEvents();
        state.PauseTiming();
        program.window.FormClose(gui::TForm_Main::CloseReason::System);
        state.ResumeTiming();
    }
}

// 1,000 tasks due in the same second: all run once, and the status bar's clock goes on
// ticking while they run (the counters say how often it changed, and how many runs came).
void BM_ThousandTasksDueAtOnce(benchmark::State &state)
{
    const BenchProgramFolder folder("lunor-bench-plugins");
    folder.addModules(1);
    const std::string log = folder.path() + "runs.txt";
    qputenv("LUNOR_BENCH_RUN_LOG", QByteArray::fromStdString(log));
    constexpr int Rows = 1000;
    double runs = 0;
    double clockChanges = 0;
    double armed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(log);
        IniStore(folder.config()).writeBool("config", keys::AutoSave, true);
        TaskList tasks;
        for (int index = 1; index <= Rows; ++index) {
            TaskRow row;
            row.SerialNo = std::to_string(index);
            row.texts = { "A", "Operation m0.dll", "x", "-", "", "0", "0", "0" };
            row.Running = true;
            tasks.append(row);
        }
        {
            IniStore mission(folder.path() + "mission.mss");
            liebiao_save(tasks, mission);
        }
        test::ProgramWindow program(folder.path());
        auto *clock = program.window.findChild<QLabel *>(QStringLiteral("StatusPanel0"));
        // Sampled by a timer of its own, which fires inside the runs' waits as the window's does.
        std::set<QString> clockTexts;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { clockTexts.insert(clock->text()); });
        sampler.start(200);
        state.ResumeTiming();
        QElapsedTimer waited;
        waited.start();
        auto countRuns = [&log] {
            std::ifstream in(log);
            return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
        };
        while (countRuns() < Rows && waited.elapsed() < 300000)
            QApplication::processEvents(QEventLoop::AllEvents, 100);
        state.PauseTiming();
        // A little longer: a task run twice would show now.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1500)
            QApplication::processEvents(QEventLoop::AllEvents, 100);
        runs = countRuns();
        armed = 0;
        for (std::size_t row = 0; row < program.window.tasks().size(); ++row)
            armed += program.window.tasks().row(row).Running ? 1 : 0;
        clockChanges = static_cast<double>(clockTexts.size());
        program.window.FormClose(gui::TForm_Main::CloseReason::System);
        state.ResumeTiming();
    }
    state.counters["runs"] = runs;
    state.counters["clock_texts"] = clockChanges;
    state.counters["armed_left"] = armed;
}

double maximum(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace

BENCHMARK(BM_HelperGetName)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(50)
    ->ComputeStatistics("max", maximum)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HelperRun)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ComputeStatistics("max", maximum)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StartToShownWindow)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandTasksDueAtOnce)->Unit(benchmark::kSecond)->Iterations(1);
