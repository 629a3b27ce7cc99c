// The plug-in helper process "lunortime-plugin-host": the program starts one for each use of a
// plug-in module (and one for a whole listing), and the module is loaded and called here, so
// that a module that crashes, ends its process or never returns costs the program nothing but
// that use. It reads the program's requests on standard input and reports on standard output
// (plugins/ModuleProtocol.h), both taken off those at its start so that no program a module
// starts gets them. A module sees what it would see in the program: its own path in the
// plug-in folder, the program folder above it, "Temp.txt" there, a running Qt application with
// the program's font, icon, skin and Chinese Qt texts for its windows.

#include "gui/ApplicationIcon.h"
#include "gui/FixedWindow.h"
#include "gui/QtTranslation.h"
#include "platform/HelperProcess.h"
#include "plugins/InProcessModules.h"
#include "plugins/ModuleServer.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

// Gives the modules' top-level windows the program's window as their transient parent, so the
// window system keeps them in front of it, and puts a dialog over the middle of it, as a dialog
// of the program's own window would be.
class OwnerWindow final : public QObject
{
public:
    void set(const lunor::ModuleServer::Appearance &appearance)
    {
        m_window.reset();
        m_place = QRect(static_cast<int>(appearance.x), static_cast<int>(appearance.y),
            static_cast<int>(appearance.width), static_cast<int>(appearance.height));
        if (appearance.ownerWindow != 0 && QGuiApplication::platformName() == u"xcb")
            m_window.reset(QWindow::fromWinId(static_cast<WId>(appearance.ownerWindow)));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_window) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->isWindow() && !widget->parentWidget()) {
                QWindow *handle = widget->windowHandle();
                if (handle && !handle->transientParent()) {
                    handle->setTransientParent(m_window.get());
                    if (qobject_cast<QDialog *>(widget) && m_place.isValid())
                        widget->move(m_place.center() - widget->rect().center());
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::unique_ptr<QWindow> m_window;
    QRect m_place;
};

} // namespace

int main(int argc, char *argv[])
{
    const lunor::platform::HelperChannels channels = lunor::platform::takeChannels();
    lunor::platform::followParent();

    // The application is made only for the calls that may show windows: a listing of the
    // plug-in folder needs none, and starts faster without.
    std::unique_ptr<QApplication> application;
    OwnerWindow owner;
    lunor::InProcessModules modules;
    lunor::ModuleServer server(modules, [&](const lunor::ModuleServer::Appearance &appearance) {
        if (!application) {
            application = std::make_unique<QApplication>(argc, argv);
            QApplication::setQuitOnLastWindowClosed(false);
            QApplication::setFont(lunor::gui::windowFont());
            QApplication::setWindowIcon(lunor::gui::applicationIcon());
            // Qt's own dialogs, buttons and menus in the modules' windows read Chinese, as the
            // program's do.
            lunor::gui::installQtChineseTranslation(*application);
            application->installEventFilter(&owner);
        }
        application->setStyleSheet(QString::fromStdString(appearance.styleSheet));
        owner.set(appearance);
    });
    server.serve(channels.requests, channels.reports);
    // The last module is freed; whatever it left behind ends with the process, unasked.
    lunor::platform::endProcessNow(0);
}
