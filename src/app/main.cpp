#include "app/Program.h"
#include "app/ProgramShutdown.h"
#include "app/TForm_Main.h"
#include "gui/FixedWindow.h"
#include "plugins/TForm_manage.h"
#include "settings/TForm_About.h"
#include "settings/TForm_Config.h"
#include "update/TForm_up.h"

#include "gui/ApplicationIcon.h"
#include "gui/QtTranslation.h"
#include "gui/QtUserNotices.h"
#include "kelmu/KelmuFunctions.h"
#include "platform/Clock.h"
#include "platform/ClockSetter.h"
#include "platform/FileSystem.h"
#include "platform/Signals.h"
#include "platform/SingleInstance.h"
#include "update/Website.h"

#include <QApplication>

#include <cstdio>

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
    lunor::Program program(
        lunor::platform::executableDirectory(), kelmu, lunor::platform::systemClock(), notices);

    // The five windows, in this order; the main window's creation step runs first.
    lunor::gui::TForm_Main formMain(
        program, notices, nullptr, &lunor::platform::systemClockSetter());
    lunor::gui::TForm_Config formConfig(program.config(), program.folder(), notices);
    lunor::gui::TForm_About formAbout(
        kelmu, program.folder(), lunor::platform::executablePath(), notices);
    lunor::gui::TForm_manage formManage(program.pluginHost());
    lunor::gui::TForm_up formUp(program.folder(), kelmu, notices, lunor::update::website());
    formMain.setOtherWindows(&formConfig, &formAbout, &formManage, &formUp);

    lunor::gui::ProgramShutdown shutdown(formMain, terminationPipe);

    claim.instance->onShowRequest([&formMain] { formMain.ShowFormClick(); });
    QObject::connect(&formMain, &lunor::gui::TForm_Main::programEnded, &application,
        [&claim] { claim.instance->release(); });

    if (formMain.showAtStart())
        formMain.show();
    return QApplication::exec();
}
