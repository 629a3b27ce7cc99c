#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QSocketNotifier;

namespace lunor {
class Program;
} // namespace lunor

namespace lunor::gui {

class QtUserNotices;
class TForm_Main;

// Ends the program through the close step, whoever asks: the main window itself (close box,
// "退出程序"), a termination signal, the end of the desktop session. It watches from before
// the main window's creation step, so that a request during start-up (the version check
// waiting for its server, any box of start-up) is obeyed as well; the main window's close step
// runs from the moment the window exists, the program's own before. Every event loop is left,
// nested ones too (an open message box, a network wait), and the program exits with status 0.
class ProgramShutdown final : public QObject
{
    Q_OBJECT
public:
    // Called once the close step of a request from the system has run; the program then
    // ends (by default the event loops are left and nothing more happens).
    using EndProcess = std::function<void()>;

    // `terminationPipe` is the pipe of platform::catchTerminationRequests(), or -1.
    ProgramShutdown(Program &program, QtUserNotices &notices, int terminationPipe,
        EndProcess endProcess = {}, QObject *parent = nullptr);

    // From now on the main window's close step is the one that runs.
    void setMainWindow(TForm_Main &mainWindow);

    // Ends the process with status 0 `delay` after it is called, whatever the event loops do
    // meanwhile (for the program entry, after its own clean way out has had its chance).
    static EndProcess exitWithin(std::chrono::milliseconds delay);

private:
    void endProgram();

    Program &m_program;
    QtUserNotices &m_notices;
    QPointer<TForm_Main> m_mainWindow;
    int m_pipe;
    EndProcess m_endProcess;
    QSocketNotifier *m_notifier = nullptr;
    bool m_ending = false;
};

// The close step when nobody is there to answer a box (a signal, the end of the session):
// the task list is saved when auto-save is on, else, when the file refuses, it goes to the
// fallback copy; when nothing at all can be written, a box says so and closes itself after a
// moment, so that the program still ends in time. No box follows it.
void closeUnattended(Program &program, QtUserNotices &notices);

} // namespace lunor::gui
