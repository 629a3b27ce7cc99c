// Modules that crash, end their process or never return, while loading, in GetName or in Run:
// each costs only its own use. The program's helper process runs them, as in the program.
#include "CaseNames.h"
#include "PluginHelper.h"
#include "PluginTestSupport.h"
#include "RecordingNotices.h"
#include "common/SettingKeys.h"
#include "plugins/Catalogue.h"
#include "plugins/InstalledPlugins.h"
#include "plugins/PluginHost.h"
#include "settings/IniStore.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

namespace lunor::test {
namespace {

using namespace std::chrono_literals;

class FaultyModules : public ::testing::Test
{
protected:
    void TearDown() override { expectNoHelperLeft(); }

    // Installs the fixture as "<name>.dll" and catalogues it under the operation `name`.
    void add(const std::string &fixture, const std::string &name)
    {
        program.install(fixture, name + ".dll");
        config.writeString("Package", name, name + ".dll");
    }

    std::vector<std::string> shown() const { return shownNotices(notices); }

    FixtureEnvironment environment;
    PluginProgramFolder program;
    IniStore config { program.configFile() };
    RecordingNotices notices;
    // A short limit keeps the modules that never answer quick to skip.
    HelperModules modules { pluginHelperPath(), {}, 1500ms };
    PluginHost host { config, program.path(), notices, modules };
};

struct FaultCase
{
    const char *name;
    const char *fixture;
    bool confirmation;
    std::vector<std::string> expectedCalls;
};

void PrintTo(const FaultCase &c, std::ostream *out)
{
    *out << c.name;
}

class FaultyRun : public FaultyModules, public ::testing::WithParamInterface<FaultCase>
{
};

// The faulty use is a broken plug-in; the next use of a good module works as ever.
TEST_P(FaultyRun, IsReportedAsBrokenAndTheNextRunWorks)
{
    const FaultCase &c = GetParam();
    add(c.fixture, "bad");
    add("recorder.dll", "good");
    config.writeBool("config", keys::ConfirmBeforeRun, c.confirmation);
    notices.answer = true;

    host.ExeCute("bad", "x");
    host.ExeCute("good", "y");

    std::vector<std::string> expectedNotices { BrokenBox };
    if (c.confirmation)
        expectedNotices.push_back(RecorderConfirm);
    EXPECT_EQ(shown(), expectedNotices);
    std::vector<std::string> calls = c.expectedCalls;
    if (c.confirmation)
        calls.emplace_back("good.dll GetName");
    calls.emplace_back("good.dll Run");
    EXPECT_EQ(program.calls(), calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultyRun,
    ::testing::Values(FaultCase { "run_crashes", "faulty-run-crash.dll", false, { "bad.dll Run" } },
        FaultCase { "run_ends_the_process", "faulty-run-exit.dll", false, { "bad.dll Run" } },
        FaultCase { "loading_crashes", "faulty-load-crash.dll", false, {} },
        FaultCase { "loading_never_ends", "faulty-load-hang.dll", false, {} },
        FaultCase { "getname_crashes_before_confirmation", "faulty-name-crash.dll", true, {} },
        FaultCase {
            "getname_never_returns_before_confirmation", "faulty-name-hang.dll", true, {} }),
    test::ByName());

// A Run that never returns keeps its caller waiting, and nothing else: the event loop goes
// on, another run starts and ends meanwhile, and ending the helper ends the wait.
TEST_F(FaultyModules, RunThatNeverReturnsHoldsOnlyItsOwnCaller)
{
    add("faulty-run-hang.dll", "hang");
    add("recorder.dll", "good");
    int ticks = 0;
    bool otherRunReturned = false;
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (ticks == 3) {
            host.ExeCute("good", "meanwhile");
            otherRunReturned = true;
        }
        // What ending the program does to the helper that still waits in Run.
        if (ticks == 8) {
            for (const int helper : helperProcesses())
                ::kill(helper, SIGKILL);
        }
    });
    timer.start();
    QElapsedTimer clock;
    clock.start();

    host.ExeCute("hang", "");

    EXPECT_GE(ticks, 8);
    EXPECT_TRUE(otherRunReturned);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(program.calls(), (std::vector<std::string> { "hang.dll Run", "good.dll Run" }));
    EXPECT_EQ(shown(), std::vector<std::string> { BrokenBox });
}

// A module that answered in time is not taken for one that hangs because the wait for its
// answer could end only later: a pass that ran inside the wait took longer than the limit.
TEST_F(FaultyModules, AnAnswerInTimeCountsThoughAPassInsideTheWaitTookLonger)
{
    add("recorder.dll", "good");
    HelperModules quick(pluginHelperPath(), {}, 300ms);
    PluginHost quickHost { config, program.path(), notices, quick };
    // Runs inside the first wait, as the timer's pass does, and keeps the events going.
    QTimer::singleShot(0, [] { QTest::qWait(1000); });

    quickHost.ExeCute("good", "x");

    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(program.calls(), std::vector<std::string> { "good.dll Run" });
}

// The help button and task entry treat a module that faults while it is asked like one that
// does not load.
struct AskCase
{
    const char *name;
    const char *fixture;
    bool parameterChosen;
    std::vector<std::string> expectedNotices;
};

void PrintTo(const AskCase &c, std::ostream *out)
{
    *out << c.name;
}

class FaultyAsk : public FaultyModules, public ::testing::WithParamInterface<AskCase>
{
};

TEST_P(FaultyAsk, HelpAndParameterReportTheModuleAsBroken)
{
    add(GetParam().fixture, "bad");

    host.showHelp("bad");
    EXPECT_EQ(host.obtainParameter("bad").has_value(), GetParam().parameterChosen);

    EXPECT_EQ(shown(), GetParam().expectedNotices);
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultyAsk,
    ::testing::Values(AskCase { "loading_crashes", "faulty-load-crash.dll", false,
                          { BrokenPlain, Beep, BrokenPlain } },
        // Help faults: its box says nothing of the module; Parameter goes on as usual.
        AskCase { "help_crashes", "faulty-help-crash.dll", true, { BrokenPlain } },
        AskCase { "help_never_returns", "faulty-help-hang.dll", true, { BrokenPlain } },
        AskCase { "parameter_crashes", "faulty-parameter-crash.dll", false,
            { "information|提示帮助|A module that fails on purpose.", Beep, BrokenPlain } }),
    test::ByName());

// The catalogue and the listings skip every module that faults or does not answer in time,
// and keep every other one, in listing order, with one helper per fault at most.
TEST_F(FaultyModules, CatalogueAndListingsSkipTheModulesThatFault)
{
    for (const char *fault : { "load-crash", "load-hang", "name-crash", "name-hang", "help-crash",
             "help-hang", "run-crash", "run-exit", "run-hang" })
        program.install(
            std::string("faulty-") + fault + ".dll", std::string("m-") + fault + ".dll");
    program.install("recorder.dll", "a-recorder.dll");
    program.install("recorder.dll", "z-recorder.dll");

    GetUpDate(config, program.pluginFolder(), modules);
    EXPECT_EQ(catalogueNames(config),
        (std::vector<std::string> { gbk("记录器"), "Faulty help-crash", "Faulty help-hang",
            "Faulty run-crash", "Faulty run-exit", "Faulty run-hang" }));
    EXPECT_EQ(config.readString("Package", gbk("记录器"), ""), "z-recorder.dll");

    std::vector<std::string> listed;
    for (const InstalledPlugin &plugin : host.listInstalled())
        listed.push_back(plugin.fileName + (plugin.loaded ? " " + plugin.name.value_or("?") : ""));
    EXPECT_EQ(listed,
        (std::vector<std::string> { "a-recorder.dll " + gbk("记录器"), "m-help-crash.dll",
            "m-help-hang.dll", "m-load-crash.dll", "m-load-hang.dll", "m-name-crash.dll",
            "m-name-hang.dll", "m-run-crash.dll Faulty run-crash", "m-run-exit.dll Faulty run-exit",
            "m-run-hang.dll Faulty run-hang", "z-recorder.dll " + gbk("记录器") }));
    // Neither listing ran anything.
    for (const std::string &call : program.calls())
        EXPECT_EQ(call.find(" Run"), std::string::npos) << call;
}

} // namespace
} // namespace lunor::test
