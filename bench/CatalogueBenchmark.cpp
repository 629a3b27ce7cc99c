// The catalogue rebuild of a start: from a settings file holding 20,000 stale entries of
// earlier starts, and from a plug-in folder of 500 modules.
#include "BenchProgramFolder.h"
#include "PluginHelper.h"
#include "common/SettingKeys.h"
#include "plugins/Catalogue.h"
#include "settings/IniStore.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace lunor;
namespace fs = std::filesystem;

namespace {

void writeStaleCatalogue(IniStore &store, int staleEntries)
{
    IniDocument document;
    document.appendSection("config", { { keys::AutoSave, "1" }, { "skin", "default.dll" } });
    std::vector<std::pair<std::string, std::string>> stale;
    stale.reserve(static_cast<std::size_t>(staleEntries));
    for (int i = 0; i < staleEntries; ++i)
        stale.emplace_back(
            "Stale operation " + std::to_string(i), "gone" + std::to_string(i) + ".dll");
    document.appendSection("Package", stale);
    store.writeDocument(document);
}

void BM_StartWith20000StaleEntries(benchmark::State &state)
{
    const bench::BenchProgramFolder folder("lunor-bench-catalogue");
    folder.addModules(1);
    IniStore store(folder.config());
    for (auto _ : state) {
        state.PauseTiming();
        writeStaleCatalogue(store, 20000);
        IniStore fresh(folder.config()); // as a start finds it: nothing read yet
        state.ResumeTiming();
        GetUpDate(fresh, folder.plugins(), test::helperModules());
        benchmark::DoNotOptimize(catalogueNames(fresh).size());
    }
}

void BM_StartWith500Modules(benchmark::State &state)
{
    const bench::BenchProgramFolder folder("lunor-bench-catalogue");
    folder.addModules(500);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(folder.config());
        IniStore fresh(folder.config());
        state.ResumeTiming();
        GetUpDate(fresh, folder.plugins(), test::helperModules());
        benchmark::DoNotOptimize(catalogueNames(fresh).size());
    }
}

// A start again with the same 500 modules: the catalogue stays the same.
void BM_StartAgainWith500Modules(benchmark::State &state)
{
    const bench::BenchProgramFolder folder("lunor-bench-catalogue");
    folder.addModules(500);
    GetUpDate(
        *std::make_unique<IniStore>(folder.config()), folder.plugins(), test::helperModules());
    for (auto _ : state) {
        IniStore fresh(folder.config());
        GetUpDate(fresh, folder.plugins(), test::helperModules());
        benchmark::DoNotOptimize(catalogueNames(fresh).size());
    }
}

// One read of a 4 MiB settings file of blank lines with one key at its end.
void BM_ReadBlankLines4MiB(benchmark::State &state)
{
    const bench::BenchProgramFolder folder("lunor-bench-catalogue");
    {
        IniStore store(folder.config());
        store.writeDocument(
            IniDocument::parse(std::string(4u << 20, '\n') + "[config]\nskin=a.dll\n"));
    }
    for (auto _ : state) {
        IniStore fresh(folder.config());
        benchmark::DoNotOptimize(fresh.readString("config", "skin", ""));
    }
}

} // namespace

BENCHMARK(BM_StartWith20000StaleEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWith500Modules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartAgainWith500Modules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBlankLines4MiB)->Unit(benchmark::kMillisecond);
