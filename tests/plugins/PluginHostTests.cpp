/*
 * Drives PluginHost against real fixture modules in a temporary program folder and checks what it
 * shows and what the modules logged. Each test writes catalogue entries into the "Package" section
 * of the IniStore and places the module file through provide, either as a fixture, a file that is
 * not a module, or a folder. It then sets fixture behaviour through environment variables and
 * calls ExeCute, obtainParameter or showHelp. Finally it compares the recorded notices, and the
 * calls that PluginProgramFolder reads back, with the case's expectations. The parameterised
 * suites keep their variations in case tables, and PrintTo names each case in failure output.
 * TearDown checks that no module stays mapped in this process and no helper process is left.
 */
#include "plugins/PluginHost.h"

#include "CaseNames.h"
#include "PluginHelper.h"
#include "PluginTestSupport.h"
#include "RecordingNotices.h"
#include "common/SettingKeys.h"
#include "settings/IniStore.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace lunor::test {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// How the module file "op.dll" of the operation "Op" is provided.
enum class ModuleFile { None, Fixture, NotAModule, Folder };

class PluginHostTest : public ::testing::Test
{
protected:
    // op.dll is added at both the plug-in folder and the program folder because some tests place
    // it where program.installed() does not list it: as a broken file, a folder, or a copy one
    // level above the plug-in folder. The check must cover those paths too.
    void TearDown() override
    {
        std::vector<std::string> all = program.installed();
        all.push_back(program.pluginFolder() + "op.dll");
        all.push_back(program.path() + "op.dll");
        expectNoneLoaded(all);
        expectNoHelperLeft();
    }

    // Only the Fixture kind reads `fixture`. None leaves op.dll absent, and Folder makes a
    // directory named op.dll so that loading meets something that is not a file.
    void provide(ModuleFile kind, const std::string &fixture)
    {
        switch (kind) {
        case ModuleFile::None:
            break;
        case ModuleFile::Fixture:
            program.install(fixture, "op.dll");
            break;
        case ModuleFile::NotAModule:
            program.installBroken("op.dll");
            break;
        case ModuleFile::Folder:
            std::filesystem::create_directories(program.pluginFolder() + "op.dll");
            break;
        }
    }

    // The file name is taken relative to the plug-in folder; the host refuses "../op.dll", as the
    // outside-folder test below shows.
    void catalogue(const std::string &name, const std::string &file)
    {
        config.writeString("Package", name, file);
    }

    void apply(const Environment &variables)
    {
        for (const auto &[name, value] : variables)
            environment.set(name, value);
    }

    std::vector<std::string> shown() const { return shownNotices(notices); }

    FixtureEnvironment environment;
    PluginProgramFolder program;
    IniStore config { program.configFile() };
    RecordingNotices notices;
    // Declared after config and notices because it is built from them, and members are constructed
    // in declaration order.
    PluginHost host { config, program.path(), notices, helperModules() };
};

TEST_F(PluginHostTest, FoldersOfTheProgram)
{
    // program.path() ends in a slash, so plain concatenation gives the full paths; both must keep
    // their trailing form exactly.
    EXPECT_EQ(host.pluginFolder(), program.path() + "程序功能/");
    EXPECT_EQ(host.handOffFile(), program.path() + "Temp.txt");
}

// The check that every test ends with must be able to see a loaded module.
TEST_F(PluginHostTest, LoadedModuleIsSeenByTheChecks)
{
    const std::string path = program.install("recorder.dll", "seen.dll");
    platform::ModuleLoader &loader = platform::systemModuleLoader();
    void *handle = loader.load(path);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(loader.isLoaded(path));
    // mappedInProcess reads the process's own mappings rather than asking the loader, so both
    // views must agree before and after the unload.
    EXPECT_TRUE(mappedInProcess(path));
    loader.unload(handle);
    EXPECT_FALSE(loader.isLoaded(path));
    EXPECT_FALSE(mappedInProcess(path));
}

// ---- ExeCute -------------------------------------------------------------------------------

struct ExecuteCase
{
    const char *name;
    ModuleFile file;
    const char *fixture;
    std::optional<std::string> catalogueFile; // value of "Op" in Package; nullopt: no entry
    // Written to ConfirmBeforeRun before the call.
    bool confirmation;
    // What RecordingNotices answers when the confirm box is shown.
    bool answer;
    Environment environment;
    std::vector<std::string> expectedNotices;
    std::vector<std::string> expectedCalls;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ExecuteCase &c, std::ostream *out)
{
    *out << c.name;
}

class ExecuteTest : public PluginHostTest, public ::testing::WithParamInterface<ExecuteCase>
{
};

TEST_P(ExecuteTest, ShowsRunsAndFrees)
{
    const ExecuteCase &c = GetParam();
    // A null fixture becomes an empty name, which provide ignores for every kind but Fixture.
    provide(c.file, c.fixture ? c.fixture : "");
    if (c.catalogueFile)
        catalogue("Op", *c.catalogueFile);
    // Written in every case, so no case depends on the store's default for this key.
    config.writeBool("config", keys::ConfirmBeforeRun, c.confirmation);
    notices.answer = c.answer;
    apply(c.environment);

    host.ExeCute("Op", "param");

    EXPECT_EQ(shown(), c.expectedNotices);
    EXPECT_EQ(program.calls(), c.expectedCalls);
}

// Read each case as its notices in order, then the module calls. For example, in
// run_missing_after_confirmation GetName is called for the box and the answer is yes; only then is
// Run found missing, so RecorderConfirm comes before BrokenBox and no Run is logged. In
// confirmation_without_getname the failure comes before any box, because the box needs GetName.
// With confirmation off the same module runs.
INSTANTIATE_TEST_SUITE_P(Cases, ExecuteTest,
    ::testing::Values(ExecuteCase { "operation_not_in_catalogue", ModuleFile::Fixture,
                          "recorder.dll", std::nullopt, false, true, {}, { BrokenBox }, {} },
        ExecuteCase { "module_file_missing", ModuleFile::None, nullptr, "op.dll", false, true, {},
            { BrokenBox }, {} },
        ExecuteCase { "file_is_not_a_module", ModuleFile::NotAModule, nullptr, "op.dll", false,
            true, {}, { BrokenBox }, {} },
        ExecuteCase { "folder_named_like_a_module", ModuleFile::Folder, nullptr, "op.dll", false,
            true, {}, { BrokenBox }, {} },
        ExecuteCase { "run_missing", ModuleFile::Fixture, "norun.dll", "op.dll", false, true, {},
            { BrokenBox }, {} },
        ExecuteCase { "run_missing_after_confirmation", ModuleFile::Fixture, "norun.dll", "op.dll",
            true, true, {}, { RecorderConfirm, BrokenBox }, { "op.dll GetName" } },
        ExecuteCase { "confirmation_declined", ModuleFile::Fixture, "recorder.dll", "op.dll", true,
            false, {}, { RecorderConfirm }, { "op.dll GetName" } },
        ExecuteCase { "confirmation_accepted", ModuleFile::Fixture, "recorder.dll", "op.dll", true,
            true, {}, { RecorderConfirm }, { "op.dll GetName", "op.dll Run" } },
        ExecuteCase { "confirmation_off", ModuleFile::Fixture, "recorder.dll", "op.dll", false,
            false, {}, {}, { "op.dll Run" } },
        // The box names the operation as the module reports it now, not as the row has it.
        ExecuteCase { "confirmation_with_module_name", ModuleFile::Fixture, "recorder.dll",
            "op.dll", true, true, { { "LUNOR_FIXTURE_NAME", "Renamed" } },
            { "confirm|确认执行|您确认执行“Renamed”的任务吗？" },
            { "op.dll GetName", "op.dll Run" } },
        ExecuteCase { "confirmation_with_null_name", ModuleFile::Fixture, "recorder.dll", "op.dll",
            true, true, { { "LUNOR_FIXTURE_NAME_NULL", "1" } },
            { "confirm|确认执行|您确认执行“”的任务吗？" }, { "op.dll GetName", "op.dll Run" } },
        ExecuteCase { "confirmation_without_getname", ModuleFile::Fixture, "noname.dll", "op.dll",
            true, true, {}, { BrokenBox }, {} },
        ExecuteCase { "without_confirmation_getname_is_not_needed", ModuleFile::Fixture,
            "noname.dll", "op.dll", false, true, {}, {}, { "op.dll Run" } }),
    test::ByName());

// A hand-edited catalogue must not reach modules outside the plug-in folder.
TEST_F(PluginHostTest, ModuleOutsideThePluginFolderIsNotLoaded)
{
    copyFixturePlugin("recorder.dll", program.path() + "op.dll");
    // The entry leaves the plug-in folder by one level to reach a real recorder copy. The host
    // must refuse it, so no call is logged at all.
    catalogue("Op", "../op.dll");

    host.ExeCute("Op", "param");

    EXPECT_EQ(shown(), std::vector<std::string> { BrokenBox });
    EXPECT_TRUE(program.calls().empty());
}

TEST_F(PluginHostTest, ConfirmationSettingIsReadAtEveryCall)
{
    program.install("recorder.dll", "op.dll");
    catalogue("Op", "op.dll");
    // With the answer no, the first call, under confirmation, logs only GetName and shows one box.
    // The second, with confirmation off, runs without asking. Exactly one box in total shows that
    // the setting was read again.
    notices.answer = false;

    config.writeBool("config", keys::ConfirmBeforeRun, true);
    host.ExeCute("Op", "");
    config.writeBool("config", keys::ConfirmBeforeRun, false);
    host.ExeCute("Op", "");

    EXPECT_EQ(shown(), std::vector<std::string> { RecorderConfirm });
    EXPECT_EQ(program.calls(), (std::vector<std::string> { "op.dll GetName", "op.dll Run" }));
}

TEST_F(PluginHostTest, ModuleNamedInChinese)
{
    program.install("recorder.dll", "关机.dll");
    // The catalogue holds both names in code page 936, while the file on disk and the logged call
    // use UTF-8. The test expects the stored name to reach that file.
    catalogue(gbk("关机操作"), gbk("关机.dll"));

    host.ExeCute(gbk("关机操作"), "x");

    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(program.calls(), std::vector<std::string> { "关机.dll Run" });
}

// What the descriptors of a process point to ("pipe:[1234]", "/dev/null", ...), by number, as
// `ls -l /proc/<pid>/fd` lists them.
std::map<int, std::string> listedDescriptors(const std::string &listing)
{
    std::map<int, std::string> targets;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // Skips the "total" header and any line without an arrow. Requiring arrow > 0 keeps arrow
        // - 1 from wrapping below zero.
        const auto arrow = line.find(" -> ");
        if (arrow == std::string::npos || arrow == 0)
            continue;
        // The descriptor number is the last word before the arrow: in "... 12:00 3 -> pipe:[1234]"
        // the text between the last space and " -> " is "3".
        const auto space = line.rfind(' ', arrow - 1);
        int descriptor = -1;
        // from_chars rejects any field that is not a plain number, so such lines are left out
        // instead of giving descriptor -1.
        if (space == std::string::npos
            || std::from_chars(line.data() + space + 1, line.data() + arrow, descriptor).ec
                != std::errc())
            continue;
        // Everything after the four characters of " -> " is the target.
        targets[descriptor] = line.substr(arrow + 4);
    }
    return targets;
}

// What this process's descriptors point to now.
std::set<std::string> ownDescriptorTargets()
{
    std::set<std::string> targets;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The error_code overload keeps a link that can no longer be read, such as a descriptor
        // closed meanwhile, from throwing; such links are skipped.
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error)
            targets.insert(target.string());
    }
    return targets;
}

// A program that a module starts gets neither of the channels between the helper and the
// program: its standard input reads nothing, and it holds none of the pipes that the program
// opened for the helper, so it can neither take the program's requests nor keep the reports
// open. The next use works as ever.
TEST_F(PluginHostTest, ProgramStartedByAModuleGetsNoChannelToTheProgram)
{
    program.install("starter.dll", "starter.dll");
    catalogue("Starter", "starter.dll");
    provide(ModuleFile::Fixture, "recorder.dll");
    catalogue("Op", "op.dll");
    // Taken before the helper starts, so pipes this process already held are not counted as opened
    // for the helper.
    const std::set<std::string> heldBefore = ownDescriptorTargets();

    // The started program lists its own descriptors, and this process's while the helper runs.
    const std::string started = program.folder().file("started.txt");
    const std::string ours = program.folder().file("program.txt");
    // The parameter is a shell command line. Paths are single-quoted so that a space in the
    // temporary folder does not split them.
    host.ExeCute("Starter",
        "ls -l /proc/self/fd >'" + started + "'; ls -l /proc/"
            + std::to_string(QCoreApplication::applicationPid()) + "/fd >'" + ours + "'");

    const std::map<int, std::string> startedHeld
        = listedDescriptors(program.folder().read("started.txt"));
    std::set<std::string> openedForTheHelper;
    for (const auto &[descriptor, target] :
        listedDescriptors(program.folder().read("program.txt"))) {
        // A pipe counts as opened for the helper only if the program holds it during the call and
        // did not hold it before.
        if (target.starts_with("pipe:") && !heldBefore.contains(target))
            openedForTheHelper.insert(target);
    }
    ASSERT_TRUE(startedHeld.contains(0)) << program.folder().read("started.txt");
    // An empty set would let the checks below pass without testing anything, so at least one
    // helper pipe must have been seen.
    ASSERT_FALSE(openedForTheHelper.empty()) << program.folder().read("program.txt");
    EXPECT_EQ(startedHeld.at(0), "/dev/null");
    for (const auto &[descriptor, target] : startedHeld)
        EXPECT_FALSE(openedForTheHelper.contains(target))
            << "descriptor " << descriptor << " of the started program is " << target;

    // A different module run afterwards shows that the channel to the helper still works after the
    // started program.
    host.ExeCute("Op", "next");
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(program.calls(), std::vector<std::string> { "op.dll Run" });
}

// ---- The argument of Run -------------------------------------------------------------------

struct RunArgumentCase
{
    const char *name;
    std::string parameter;
    std::vector<std::string> expectedFields; // after "op.dll" and "Run"
};

void PrintTo(const RunArgumentCase &c, std::ostream *out)
{
    *out << c.name;
}

class RunArgumentTest : public PluginHostTest, public ::testing::WithParamInterface<RunArgumentCase>
{
};

TEST_P(RunArgumentTest, ReachesRunInTheCountedForm)
{
    program.install("recorder.dll", "op.dll");
    catalogue("Op", "op.dll");

    host.ExeCute("Op", GetParam().parameter);

    // The recorder logs one record per call as fields: file, function, then what it saw of the
    // argument.
    std::vector<std::string> expected { "op.dll", "Run" };
    expected.insert(
        expected.end(), GetParam().expectedFields.begin(), GetParam().expectedFields.end());
    // Exactly one record, so Run was called once and nothing else was logged.
    EXPECT_EQ(program.log(), std::vector<std::vector<std::string>> { expected });
}

// An empty parameter arrives as null, not as an empty counted string. Otherwise Run sees reference
// count 1, the byte length, a terminating zero and the text. The recorder escapes tab and
// backslash in its log, so "a\tb\\c" (5 bytes) logs as a\\tb\\\\c. "关机" in code page 936 is 4
// bytes.
INSTANTIATE_TEST_SUITE_P(Cases, RunArgumentTest,
    ::testing::Values(RunArgumentCase { "empty_is_null", "", { "null" } },
        RunArgumentCase { "one_byte", "x", { "refcount=1", "length=1", "nul=yes", "text=x" } },
        RunArgumentCase { "words", "shutdown -h now",
            { "refcount=1", "length=15", "nul=yes", "text=shutdown -h now" } },
        RunArgumentCase { "code_page_936", gbk("关机"),
            { "refcount=1", "length=4", "nul=yes", "text=" + gbk("关机") } },
        RunArgumentCase { "control_characters", "a\tb\\c",
            { "refcount=1", "length=5", "nul=yes", "text=a\\tb\\\\c" } },
        // The length, not the first zero byte, says where the text ends.
        RunArgumentCase { "inner_zero_byte", std::string("ab\0cd", 5),
            { "refcount=1", "length=5", "nul=yes", "text=" + std::string("ab\0cd", 5) } },
        RunArgumentCase { "longest_store_value", std::string(2047, 'p'),
            { "refcount=1", "length=2047", "nul=yes", "text=" + std::string(2047, 'p') } }),
    test::ByName());

// ---- Obtaining a parameter -----------------------------------------------------------------

struct ParameterCase
{
    const char *name;
    ModuleFile file;
    const char *fixture;
    bool catalogued;
    Environment environment;
    std::optional<std::string> earlierHandOff; // "Temp.txt" before the call
    // What obtainParameter returns: nullopt on failure or cancel.
    std::optional<std::string> expected;
    std::vector<std::string> expectedNotices;
    std::optional<std::string> handOffAfter; // nullopt: no "Temp.txt" afterwards
};

void PrintTo(const ParameterCase &c, std::ostream *out)
{
    *out << c.name;
}

class ObtainParameterTest : public PluginHostTest,
                            public ::testing::WithParamInterface<ParameterCase>
{
};

TEST_P(ObtainParameterTest, HandsOverTheFirstLine)
{
    const ParameterCase &c = GetParam();
    provide(c.file, c.fixture ? c.fixture : "");
    if (c.catalogued)
        catalogue("Op", "op.dll");
    apply(c.environment);
    // Written before the call, to show whether the host takes, keeps or removes a file left
    // earlier.
    if (c.earlierHandOff)
        program.folder().write("Temp.txt", *c.earlierHandOff);

    const std::optional<std::string> parameter = host.obtainParameter("Op");

    EXPECT_EQ(parameter, c.expected);
    EXPECT_EQ(shown(), c.expectedNotices);
    // With handOffAfter set, Temp.txt must remain with exactly that content; otherwise it must be
    // gone after the call.
    if (c.handOffAfter) {
        ASSERT_TRUE(program.folder().exists("Temp.txt"));
        EXPECT_EQ(program.folder().read("Temp.txt"), *c.handOffAfter);
    } else {
        EXPECT_FALSE(program.folder().exists("Temp.txt"));
    }
}

// Fixture settings for a module that reports a choice (result 1) and writes `text` as the hand-off
// file.
Environment Chosen(const std::string &text)
{
    return { { "LUNOR_FIXTURE_PARAMETER_RESULT", "1" }, { "LUNOR_FIXTURE_PARAMETER_TEXT", text } };
}

// Every failure beeps, shows the plain broken notice and returns nullopt. An earlier Temp.txt is
// left untouched: "old" stays even where the module would have written "new", because it is never
// reached.
INSTANTIATE_TEST_SUITE_P(Failures, ObtainParameterTest,
    ::testing::Values(ParameterCase { "not_in_catalogue", ModuleFile::Fixture, "recorder.dll",
                          false, Chosen("new"), "old", std::nullopt, { Beep, BrokenPlain }, "old" },
        ParameterCase { "module_file_missing", ModuleFile::None, nullptr, true, {}, "old",
            std::nullopt, { Beep, BrokenPlain }, "old" },
        ParameterCase { "file_is_not_a_module", ModuleFile::NotAModule, nullptr, true, {},
            std::nullopt, std::nullopt, { Beep, BrokenPlain }, std::nullopt },
        ParameterCase { "folder_named_like_a_module", ModuleFile::Folder, nullptr, true, {},
            std::nullopt, std::nullopt, { Beep, BrokenPlain }, std::nullopt },
        ParameterCase { "parameter_missing", ModuleFile::Fixture, "noparameter.dll", true, {},
            "old", std::nullopt, { Beep, BrokenPlain }, "old" }),
    test::ByName());

// Result 0 is a cancel: nullopt, no notice, and Temp.txt stays as it is. 0x100 has low byte 0, so
// it cancels; 0xFFFF0002 has low byte 2, so it counts as a choice, returning "x" and removing the
// file.
INSTANTIATE_TEST_SUITE_P(Cancel, ObtainParameterTest,
    ::testing::Values(
        // A cancelling module may still have written the file; it stays for a later task.
        ParameterCase { "zero_after_writing", ModuleFile::Fixture, "recorder.dll", true,
            { { "LUNOR_FIXTURE_PARAMETER_RESULT", "0" },
                { "LUNOR_FIXTURE_PARAMETER_TEXT", "chosen\r\n" } },
            std::nullopt, std::nullopt, {}, "chosen\r\n" },
        ParameterCase { "zero_leaves_earlier_file", ModuleFile::Fixture, "recorder.dll", true,
            { { "LUNOR_FIXTURE_PARAMETER_RESULT", "0" } }, "left\r\n", std::nullopt, {},
            "left\r\n" },
        // Only the low byte of the result register counts.
        ParameterCase { "low_byte_zero", ModuleFile::Fixture, "recorder.dll", true,
            { { "LUNOR_FIXTURE_PARAMETER_RESULT", "0x100" },
                { "LUNOR_FIXTURE_PARAMETER_TEXT", "x" } },
            std::nullopt, std::nullopt, {}, "x" },
        ParameterCase { "low_byte_set", ModuleFile::Fixture, "recorder.dll", true,
            { { "LUNOR_FIXTURE_PARAMETER_RESULT", "0xFFFF0002" },
                { "LUNOR_FIXTURE_PARAMETER_TEXT", "x" } },
            std::nullopt, "x", {}, std::nullopt }),
    test::ByName());

// The first line is taken whether the break is CRLF, LF or a lone CR, and the file is removed
// afterwards. With no file at all the result is an empty string, not nullopt.
INSTANTIATE_TEST_SUITE_P(HandOff, ObtainParameterTest,
    ::testing::Values(
        ParameterCase { "several_lines_crlf", ModuleFile::Fixture, "recorder.dll", true,
            Chosen("first\r\nsecond\r\n"), std::nullopt, "first", {}, std::nullopt },
        ParameterCase { "several_lines_lf", ModuleFile::Fixture, "recorder.dll", true,
            Chosen("first\nsecond"), std::nullopt, "first", {}, std::nullopt },
        ParameterCase { "several_lines_cr", ModuleFile::Fixture, "recorder.dll", true,
            Chosen("first\rsecond"), std::nullopt, "first", {}, std::nullopt },
        ParameterCase { "one_line_without_break", ModuleFile::Fixture, "recorder.dll", true,
            Chosen("only"), std::nullopt, "only", {}, std::nullopt },
        ParameterCase { "empty_first_line", ModuleFile::Fixture, "recorder.dll", true,
            Chosen("\nsecond"), std::nullopt, "", {}, std::nullopt },
        ParameterCase { "empty_file", ModuleFile::Fixture, "recorder.dll", true, Chosen(""),
            std::nullopt, "", {}, std::nullopt },
        ParameterCase { "code_page_936", ModuleFile::Fixture, "recorder.dll", true,
            Chosen(gbk("关机\r\n")), std::nullopt, gbk("关机"), {}, std::nullopt },
        ParameterCase { "no_file", ModuleFile::Fixture, "recorder.dll", true, {}, std::nullopt, "",
            {}, std::nullopt },
        // A file left behind earlier is taken when the module writes none.
        ParameterCase { "earlier_file_taken", ModuleFile::Fixture, "recorder.dll", true, {},
            "stale\r\nmore", "stale", {}, std::nullopt },
        ParameterCase { "module_file_replaces_earlier", ModuleFile::Fixture, "recorder.dll", true,
            Chosen("fresh"), "stale", "fresh", {}, std::nullopt }),
    test::ByName());

// The cancelled call leaves its text in Temp.txt. The next call, whose module writes nothing,
// returns that text and removes the file.
TEST_F(PluginHostTest, FileOfACancelledModuleGoesToTheNextTask)
{
    program.install("recorder.dll", "op.dll");
    catalogue("Op", "op.dll");

    environment.set("LUNOR_FIXTURE_PARAMETER_RESULT", "0");
    environment.set("LUNOR_FIXTURE_PARAMETER_TEXT", "written before cancel");
    EXPECT_EQ(host.obtainParameter("Op"), std::nullopt);

    environment.set("LUNOR_FIXTURE_PARAMETER_RESULT", "1");
    environment.unset("LUNOR_FIXTURE_PARAMETER_TEXT");
    EXPECT_EQ(host.obtainParameter("Op"), "written before cancel");
    EXPECT_FALSE(program.folder().exists("Temp.txt"));
    EXPECT_TRUE(notices.notices.empty());
}

// ---- Operation help ------------------------------------------------------------------------

struct HelpCase
{
    const char *name;
    ModuleFile file;
    const char *fixture;
    bool catalogued;
    const char *operation;
    Environment environment;
    std::vector<std::string> expectedNotices;
};

void PrintTo(const HelpCase &c, std::ostream *out)
{
    *out << c.name;
}

class ShowHelpTest : public PluginHostTest, public ::testing::WithParamInterface<HelpCase>
{
};

TEST_P(ShowHelpTest, ShowsTheModulesText)
{
    const HelpCase &c = GetParam();
    provide(c.file, c.fixture ? c.fixture : "");
    if (c.catalogued)
        catalogue("Op", "op.dll");
    apply(c.environment);

    host.showHelp(c.operation);

    EXPECT_EQ(shown(), c.expectedNotices);
}

// The nohelp fixture gives BrokenBox. An operation missing from the catalogue, an empty operation
// name or a module file that is not there gives BrokenPlain. Help text is shown byte for byte,
// keeping leading spaces, blank lines and LF breaks.
INSTANTIATE_TEST_SUITE_P(Cases, ShowHelpTest,
    ::testing::Values(
        HelpCase { "several_lines", ModuleFile::Fixture, "recorder.dll", true, "Op", {},
            { "information|提示帮助|记录器的帮助：\r\n把每次调用写进记录文件。\r\nLine 3" } },
        HelpCase { "text_exactly_as_returned", ModuleFile::Fixture, "recorder.dll", true, "Op",
            { { "LUNOR_FIXTURE_HELP", "  one\n\ntwo  " } },
            { "information|提示帮助|  one\n\ntwo  " } },
        HelpCase {
            "help_missing", ModuleFile::Fixture, "nohelp.dll", true, "Op", {}, { BrokenBox } },
        HelpCase { "not_in_catalogue", ModuleFile::Fixture, "recorder.dll", false, "Op", {},
            { BrokenPlain } },
        HelpCase { "nothing_selected", ModuleFile::Fixture, "recorder.dll", true, "", {},
            { BrokenPlain } },
        HelpCase {
            "module_file_missing", ModuleFile::None, nullptr, true, "Op", {}, { BrokenPlain } },
        HelpCase { "file_is_not_a_module", ModuleFile::NotAModule, nullptr, true, "Op", {},
            { BrokenPlain } }),
    test::ByName());

} // namespace
} // namespace lunor::test
