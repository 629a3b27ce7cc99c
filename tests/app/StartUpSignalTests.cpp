// A termination signal that arrives while the start-up or the show step waits or shows a box:
// the version check waiting for a server that never answers, its question open, the notice
// about a damaged task list, the notice about a fallback copy, the time synchronisation
// waiting for its server. Each time the close step runs (the task list is saved) and the
// process ends with status 0 within two seconds. The program runs in a child process put
// together as the program entry does it, and the signal is really sent to it at that moment.
#include "CaseNames.h"
#include "GuiTestSupport.h"
#include "PluginHelper.h"
#include "TestServers.h"
#include "app/Program.h"
#include "app/ProgramShutdown.h"
#include "app/TForm_Main.h"
#include "gui/QtUserNotices.h"
#include "kelmu/KelmuFunctions.h"
#include "platform/Clock.h"
#include "platform/ClockSetter.h"
#include "platform/Signals.h"
#include "settings/SntpClient.h"

#include <QApplication>
#include <QMessageBox>
#include <QTcpServer>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <csignal>
#include <unistd.h>

namespace lunor::test {
namespace {

using namespace std::chrono_literals;

// Exit statuses of the child that tell what went wrong.
constexpr int NotEndedInTime = 3;
constexpr int NeverGotThere = 4;

void exitAfter(std::chrono::milliseconds delay, int status)
{
    std::thread([delay, status] {
        std::this_thread::sleep_for(delay);
        std::_Exit(status);
    }).detach();
}

// SIGTERM to the process, as the system sends it; it must have ended two seconds later.
void sendTermination()
{
    static bool sent = false;
    if (sent)
        return;
    sent = true;
    ::kill(::getpid(), SIGTERM);
    exitAfter(2000ms, NotEndedInTime);
}

class NoClockChange final : public platform::ClockSetter
{
public:
    Result shift(std::chrono::microseconds) override { return Result::Refused; }
};

enum class Moment {
    VersionCheckWaits,
    VersionQuestionOpen,
    DamagedListNotice,
    FallbackNotice,
    TimeSyncWaits,
    CatalogueWaits
};

struct SignalCase
{
    const char *name;
    Moment moment;
    const char *config;
};

// The product web site of the program in the child (the build's own has none in tests).
std::string website;

// The program entry's sequence in the child; never returns.
[[noreturn]] void runProgram(const std::string &folder, const SignalCase &entry)
{
    exitAfter(20s, NeverGotThere);
    const int pipe = platform::catchTerminationRequests();

    // What the test waits for, in the program's own event loops.
    QTcpServer silentSite;
    QUdpSocket silentTimeServer;
    QTimer boxWatch;
    switch (entry.moment) {
    case Moment::VersionCheckWaits:
        silentSite.listen(QHostAddress::LocalHost);
        website = "http://127.0.0.1:" + std::to_string(silentSite.serverPort());
        // Accepted and never answered: the download waits.
        QObject::connect(&silentSite, &QTcpServer::newConnection,
            [] { QTimer::singleShot(200, [] { sendTermination(); }); });
        break;
    case Moment::CatalogueWaits:
        // The first module of the folder never finishes loading: the catalogue rebuild waits.
        QTimer::singleShot(300ms, [] { sendTermination(); });
        break;
    case Moment::TimeSyncWaits:
        silentTimeServer.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&silentTimeServer, &QUdpSocket::readyRead, [] { sendTermination(); });
        break;
    default: {
        const char *text = entry.moment == Moment::VersionQuestionOpen ? "已经有了新的版本"
            : entry.moment == Moment::DamagedListNotice                ? "无法读取的内容"
                                                                       : "上次退出时";
        QObject::connect(&boxWatch, &QTimer::timeout, [text] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box && box->text().contains(QString::fromUtf8(text)))
                sendTermination();
        });
        boxWatch.start(50);
    }
    }

    LibraryKelmuFunctions kelmu;
    gui::QtUserNotices notices;
    Program program(folder, kelmu, platform::systemClock(), notices, helperModules());
    gui::ProgramShutdown shutdown(program, notices, pipe, gui::ProgramShutdown::exitWithin(500ms));
    NoClockChange clock;
    gui::TForm_Main window(program, notices, nullptr, &clock, website);
    shutdown.setMainWindow(window);
    if (program.closed())
        std::_Exit(0);
    window.findChild<gui::SntpClient *>(QStringLiteral("sertime"))
        ->setPort(silentTimeServer.localPort());
    window.show();
    if (program.closed())
        std::_Exit(0);
    std::_Exit(QApplication::exec());
}

class StartUpSignalTest : public ::testing::TestWithParam<SignalCase>
{
};

TEST_P(StartUpSignalTest, TheCloseStepRunsAndTheProcessEndsWithStatusZero)
{
    const SignalCase &entry = GetParam();
    ProgramFolder folder;
    folder.writeConfig(entry.config);
    // A row without some keys: the close step's save writes every key.
    const std::string row = "[1]\n1=A - 倒计时方式\n2=记录器\n8=0\nbool=0\n";
    folder.writeMission(entry.moment == Moment::DamagedListNotice ? "junk\n" + row : row);

    HttpTestServer site;
    TempFolder dataHome;
    ::setenv("XDG_DATA_HOME", dataHome.path().c_str(), 1);
    if (entry.moment == Moment::VersionQuestionOpen) {
        site.files().write("soft/lunortime/MainNew.dll", "0.0.0.1\r\n");
        website = site.site();
    }
    if (entry.moment == Moment::FallbackNotice) {
        LibraryKelmuFunctions kelmu;
        gui::QtUserNotices notices;
        Program program(folder.path(), kelmu, platform::systemClock(), notices, helperModules());
        TempFolder scratch;
        scratch.write("copy", "[1]\r\n1=A\r\n3=from the copy\r\n8=0\r\nbool=0\r\n");
        ASSERT_EQ(
            std::rename(scratch.file("copy").c_str(), program.fallbackCopyPath()->c_str()), 0);
    }

    EXPECT_EXIT(runProgram(folder.path(), entry), ::testing::ExitedWithCode(0), "");
    ::unsetenv("XDG_DATA_HOME");
    website.clear();

    const std::string saved = folder.readText("mission.mss");
    EXPECT_NE(saved.find("[1]\n1=A"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\n6=\n"), std::string::npos) << "the close step did not save: " << saved;
    if (entry.moment == Moment::FallbackNotice) {
        EXPECT_NE(saved.find("3=from the copy"), std::string::npos) << saved;
    }
}

INSTANTIATE_TEST_SUITE_P(Waits, StartUpSignalTest,
    ::testing::Values(SignalCase { "VersionCheckWaits", Moment::VersionCheckWaits,
                          "[config]\nCB_save=1\nCB_wnew=1\n" },
        SignalCase { "VersionQuestionOpen", Moment::VersionQuestionOpen,
            "[config]\nCB_save=1\nCB_wnew=1\n" },
        SignalCase { "DamagedListNotice", Moment::DamagedListNotice, "[config]\nCB_save=1\n" },
        SignalCase { "FallbackNotice", Moment::FallbackNotice, "[config]\nCB_save=1\n" },
        SignalCase { "TimeSyncWaits", Moment::TimeSyncWaits,
            "[config]\nCB_save=1\nCB_time=1\nCB_timeser=127.0.0.1\n" }),
    test::ByName());

// A request to end while the catalogue rebuild waits for a module that never finishes loading:
// the process ends with status 0, and the task list, not loaded yet, is not saved over.
TEST(StartUpSignal, WhileTheCatalogueIsRebuiltTheRestOfTheFolderIsLeft)
{
    ProgramFolder folder;
    folder.writeConfig("[config]\nCB_save=1\n");
    const std::string row = "[1]\n1=A - 倒计时方式\n2=记录器\n8=0\nbool=0\n";
    folder.writeMission(row);
    copyFixturePlugin("faulty-load-hang.dll", folder.path() + "程序功能/a-hang.dll");
    for (int index = 0; index < 20; ++index)
        copyFixturePlugin(
            "recorder.dll", folder.path() + "程序功能/m" + std::to_string(index) + ".dll");

    EXPECT_EXIT(runProgram(folder.path(), { "CatalogueWaits", Moment::CatalogueWaits, "" }),
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(folder.readText("mission.mss"), row);
}

} // namespace
} // namespace lunor::test
