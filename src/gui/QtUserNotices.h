#pragma once

#include "common/UserNotices.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

class QMessageBox;

namespace lunor::gui {

// The program's notices as message boxes. Boxes run their own event loop, so the one-second
// timer and the other windows go on while one is open.
class QtUserNotices final : public UserNotices
{
public:
    enum class Kind { Information, Confirm, Plain, Beep, Error, Retry, Announcement };
    struct Notice
    {
        Kind kind;
        QString caption; // as the box would show it
        QString text;
        QWidget *owner = nullptr; // the window that owns the box
    };
    // Window tests answer the boxes through this hook instead of seeing them: it gets every
    // notice in place of the box (or the beep), and its result answers a confirmation.
    using TestHook = std::function<bool(const Notice &)>;
    static void setTestHook(TestHook hook);

    // `owner` owns the boxes that the main window owns.
    explicit QtUserNotices(QWidget *owner = nullptr);
    void setOwner(QWidget *owner) { m_owner = owner; }

    // After the close step nothing may follow: no more boxes, and a confirmation that is
    // still open or comes later counts as declined.
    void silence() { m_silenced = true; }

    void information(const std::string &caption, const std::string &text) override;
    bool confirm(const std::string &caption, const std::string &text) override;
    void plainMessage(const std::string &text) override;
    void beep() override;
    void error(const std::string &text) override;
    // The error box for an error the program does not handle itself (a refused store write);
    // its message names a path, which is UTF-8 here.
    void error(const std::exception &failure);
    // Runs a handler; an error it throws ends it there and is shown in the error box.
    void runReportingErrors(const std::function<void()> &action);

    // An information box owned by another window than the main window.
    void informationOwnedBy(QWidget *owner, const std::string &caption, const std::string &text);

    // A box owned by the main window with the buttons "重试" and "继续运行": true for a retry.
    bool retryOrKeepRunning(const std::string &text);

    // The error box of a program that is ending: it closes itself after `milliseconds`, since
    // nobody may be there to close it.
    void closingError(const std::string &text, int milliseconds = ClosingErrorMs);
    static constexpr int ClosingErrorMs = 1200;

    // An information box owned by the main window that waits for nobody: it returns at once
    // and the program goes on while the box is open (the test hook gets it as an Announcement).
    void announce(const std::string &caption, const std::string &text);

    // The application title: the caption of plain dialogs and error boxes.
    static QString applicationTitle();

private:
    // Shows the box, or hands it to the test hook; true when it was answered with Yes.
    bool show(Kind kind, const QString &caption, const QString &text, QWidget *owner = nullptr,
        int closeAfterMs = 0);
    // Gives a box the icon and the buttons of its kind, the buttons captioned in Chinese.
    static void prepareBox(QMessageBox &box, Kind kind);

    QPointer<QWidget> m_owner;
    bool m_silenced = false;
};

} // namespace lunor::gui
