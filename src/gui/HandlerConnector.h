#pragma once

#include "gui/QtUserNotices.h"

#include <QObject>

namespace lunor::gui {

// Connects the signals of a window's controls to the window's handlers, each run so that an
// error it throws (a refused store write) ends it there and is shown in the error box.
template <typename Window> class HandlerConnector
{
public:
    using Handler = void (Window::*)();

    HandlerConnector(Window *window, QtUserNotices &notices)
        : m_window(window)
        , m_notices(notices)
    { }

    // The signal's arguments are not passed on.
    template <typename Sender, typename Signal>
    QMetaObject::Connection operator()(Sender *sender, Signal signal, Handler handler) const
    {
        return QObject::connect(
            sender, signal, m_window, [connector = *this, handler] { connector.run(handler); });
    }

    // Runs a handler now, as a signal would.
    void run(Handler handler) const
    {
        m_notices.runReportingErrors([window = m_window, handler] { (window->*handler)(); });
    }

private:
    Window *m_window;
    QtUserNotices &m_notices;
};

} // namespace lunor::gui
