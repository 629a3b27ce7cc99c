#include "app/Program.h"
#include "app/ProgramShutdown.h"
#include "app/TForm_Main.h"
#include "gui/FixedWindow.h"
#include "plugins/TForm_manage.h"
#include "settings/TForm_About.h"
#include "settings/TForm_Config.h"
#include "update/TForm_up.h"

#include "config/BuildConfig.h"
#include "gui/ApplicationIcon.h"
#include "gui/QtTranslation.h"
#include "gui/QtUserNotices.h"
#include "kelmu/KelmuFunctions.h"
#include "platform/Clock.h"
#include "platform/ClockSetter.h"
#include "platform/FileSystem.h"
#include "platform/Signals.h"
#include "platform/SingleInstance.h"
#include "plugins/HelperModules.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char *argv[])
{
    // First of all, so that a request to end the program is never lost or fatal.
    const int terminationPipe = lunor::platform::catchTerminationRequests();

    QApplication application(argc, argv);
    lunor::gui::installQtChineseTranslation(application);
    // The main window's close step ends the program, not the last window that closes: with a
    // hidden main window, closing the settings window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setFont(lunor::gui::windowFont());
    QApplication::setWindowIcon(lunor::gui::applicationIcon());

    // One program per folder: a second start shows the running program's window and ends,
    // before it touches a file of the folder.
    using lunor::platform::FolderClaim;
    FolderClaim claim = lunor::platform::claimProgramFolder(lunor::platform::executableDirectory());
    if (claim.result == FolderClaim::Result::Shown)
        return 0;
    if (claim.result == FolderClaim::Result::NoAnswer) {
        std::fprintf(
            stderr, "lunortime: the program already runs from this folder but does not answer\n");
        return 1;
    }

    lunor::LibraryKelmuFunctions kelmu;
    lunor::gui::QtUserNotices notices;
    // Every use of a plug-in module happens in a helper process; the modules' windows belong
    // to the main window once it is there.
    QWidget *mainWindow = nullptr;
    lunor::HelperModules modules(lunor::platform::executableDirectory() + "lunortime-plugin-host",
        [&mainWindow] { return mainWindow; });
    lunor::Program program(lunor::platform::executableDirectory(), kelmu,
        lunor::platform::systemClock(), notices, modules);

    // Watches for the system's requests to end from here on, the start-up's waits and boxes
    // included. After the close step the event loops are left; should one of them hold on,
    // the process ends anyway, in time for a desktop that is logging out.
    lunor::gui::ProgramShutdown shutdown(program, notices, terminationPipe, [&claim] {
        claim.instance->release();
        lunor::gui::ProgramShutdown::exitWithin(std::chrono::milliseconds(500))();
    });

    // The five windows, in this order; the main window's creation step runs first.
    // The web site and the author's address are the build's (empty when it sets none).
    const std::string website = lunor::build::Website;
    lunor::gui::TForm_Main formMain(
        program, notices, nullptr, &lunor::platform::systemClockSetter(), website);
    mainWindow = &formMain;
    lunor::gui::TForm_Config formConfig(program.config(), program.folder(), notices);
    lunor::gui::TForm_About formAbout(kelmu, program.folder(), lunor::platform::executablePath(),
        notices, { website, lunor::build::AuthorEmail }, program.aboutModules());
    lunor::gui::TForm_manage formManage(program.pluginHost());
    lunor::gui::TForm_up formUp(program.folder(), kelmu, notices, website);
    formMain.setOtherWindows(&formConfig, &formAbout, &formManage, &formUp);
    shutdown.setMainWindow(formMain);
    // Ended during start-up: the close step has run.
    if (program.closed())
        return 0;

    claim.instance->onShowRequest([&formMain] { formMain.ShowFormClick(); });
    QObject::connect(&formMain, &lunor::gui::TForm_Main::programEnded, &application,
        [&claim] { claim.instance->release(); });

    if (formMain.showAtStart())
        formMain.show();
    // Ended during the show step (its time synchronisation waits for the network).
    if (program.closed())
        return 0;
    return QApplication::exec();
}
