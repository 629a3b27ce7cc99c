#include "app/ProgramShutdown.h"

#include "app/Program.h"
#include "app/TForm_Main.h"

#include "gui/GbkText.h"
#include "gui/QtUserNotices.h"
#include "platform/Signals.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace lunor::gui {

void closeUnattended(Program &program, QtUserNotices &notices)
{
    if (program.closed())
        return;
    try {
        program.saveTaskList();
    } catch (const std::exception &error) {
        const std::optional<std::string> copy = program.saveFallbackCopy();
        std::fprintf(stderr, "lunortime: %s\n", error.what());
        if (copy) {
            std::fprintf(
                stderr, "lunortime: the task list was saved to %s instead\n", copy->c_str());
        } else {
            // Not even the fallback copy: the changes since the last save are lost. The box
            // closes itself, since the program is to end now.
            notices.closingError(gbk("任务列表无法保存，最近的改动已丢失：\n") + gbk(error.what())
                + gbk("\n\n用户数据文件夹中也无法写入备用文件。"));
        }
    }
    program.finishClose();
    notices.silence();
}

ProgramShutdown::ProgramShutdown(Program &program, QtUserNotices &notices, int terminationPipe,
    EndProcess endProcess, QObject *parent)
    : QObject(parent)
    , m_program(program)
    , m_notices(notices)
    , m_pipe(terminationPipe)
    , m_endProcess(std::move(endProcess))
{
    if (m_pipe >= 0) {
        m_notifier = new QSocketNotifier(m_pipe, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            platform::takeTerminationRequest(m_pipe);
            endProgram();
        });
    }
#ifndef QT_NO_SESSIONMANAGER
    // The session manager asks for the data to be saved when the desktop session ends.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager &) { endProgram(); });
#endif
    // Any other way out of the event loop still saves the task list.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_mainWindow)
            m_mainWindow->FormClose(TForm_Main::CloseReason::System);
        else
            closeUnattended(m_program, m_notices);
    });
}

void ProgramShutdown::setMainWindow(TForm_Main &mainWindow)
{
    m_mainWindow = &mainWindow;
    // The main window closed: its close step has run.
    connect(&mainWindow, &TForm_Main::programEnded, this, [] { QCoreApplication::exit(0); });
}

void ProgramShutdown::endProgram()
{
    // A second request while the first one's box is open changes nothing.
    if (m_ending)
        return;
    m_ending = true;
    if (m_mainWindow)
        m_mainWindow->FormClose(TForm_Main::CloseReason::System);
    else
        closeUnattended(m_program, m_notices);
    // Leaves every running event loop, nested ones included; the loops that are still to
    // start return at once.
    QCoreApplication::exit(0);
    if (m_endProcess)
        m_endProcess();
}

ProgramShutdown::EndProcess ProgramShutdown::exitWithin(std::chrono::milliseconds delay)
{
    return [delay] {
        std::thread([delay] {
            std::this_thread::sleep_for(delay);
            std::fflush(nullptr);
            std::_Exit(0);
        }).detach();
    };
}

} // namespace lunor::gui
