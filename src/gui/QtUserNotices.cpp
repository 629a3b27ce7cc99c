/*
 * The program's notices as QMessageBox dialogs: each public call converts its code page 936 texts
 * to QString and goes through show, which drops everything once silenced, hands the notice to the
 * process-wide test hook when one is set, and otherwise opens a modal box whose icon and Chinese
 * buttons prepareBox picks by kind. announce alone opens a non-modal box that deletes itself on
 * close, and runReportingErrors turns a thrown std::exception into an error box.
 */
#include "gui/QtUserNotices.h"

#include "gui/GbkText.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace lunor::gui {
namespace {

QtUserNotices::TestHook &testHook()
{
    // A function-local static, so the hook exists before any notice is shown and is shared by
    // every QtUserNotices instance.
    static QtUserNotices::TestHook hook;
    return hook;
}

} // namespace

void QtUserNotices::setTestHook(TestHook hook)
{
    testHook() = std::move(hook);
}

QtUserNotices::QtUserNotices(QWidget *owner)
    : m_owner(owner)
{ }

QString QtUserNotices::applicationTitle()
{
    // Falls back to the application name, which the main window sets to its caption.
    return QGuiApplication::applicationDisplayName();
}

void QtUserNotices::information(const std::string &caption, const std::string &text)
{
    show(Kind::Information, fromGbk(caption), fromGbk(text));
}

void QtUserNotices::informationOwnedBy(
    QWidget *owner, const std::string &caption, const std::string &text)
{
    show(Kind::Information, fromGbk(caption), fromGbk(text), owner);
}

bool QtUserNotices::confirm(const std::string &caption, const std::string &text)
{
    const bool yes = show(Kind::Confirm, fromGbk(caption), fromGbk(text));
    // The close step may have run while the box was open.
    return yes && !m_silenced;
}

void QtUserNotices::plainMessage(const std::string &text)
{
    show(Kind::Plain, applicationTitle(), fromGbk(text));
}

void QtUserNotices::beep()
{
    show(Kind::Beep, {}, {});
}

void QtUserNotices::error(const std::string &text)
{
    show(Kind::Error, applicationTitle(), fromGbk(text));
}

bool QtUserNotices::retryOrKeepRunning(const std::string &text)
{
    // Retry is the only answer show reads as true; the Cancel button, captioned to keep running,
    // gives false.
    return show(Kind::Retry, applicationTitle(), fromGbk(text));
}

void QtUserNotices::closingError(const std::string &text, int milliseconds)
{
    show(Kind::Error, applicationTitle(), fromGbk(text), nullptr, milliseconds);
}

bool QtUserNotices::show(
    Kind kind, const QString &caption, const QString &text, QWidget *owner, int closeAfterMs)
{
    // Checked before the hook, so tests see nothing after the close step either; callers get
    // false, which confirm and retryOrKeepRunning read as No.
    if (m_silenced)
        return false;
    // The QPointer reads as null once the main window is destroyed, so the box then opens without
    // a parent.
    QWidget *parent = owner ? owner : m_owner.data();
    if (testHook())
        return testHook()(Notice { kind, caption, text, parent });

    if (kind == Kind::Beep) {
        QApplication::beep();
        return false;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton, parent);
    prepareBox(box, kind);
    if (closeAfterMs > 0)
        QTimer::singleShot(closeAfterMs, &box, [&box] { box.done(QMessageBox::Ok); });
    const int answer = box.exec();
    // Ok, No and Cancel all give false.
    return answer == QMessageBox::Yes || answer == QMessageBox::Retry;
}

void QtUserNotices::announce(const std::string &caption, const std::string &text)
{
    if (m_silenced)
        return;
    if (testHook()) {
        testHook()(Notice { Kind::Announcement, fromGbk(caption), fromGbk(text), m_owner.data() });
        return;
    }
    auto *box = new QMessageBox(
        QMessageBox::NoIcon, fromGbk(caption), fromGbk(text), QMessageBox::NoButton, m_owner);
    prepareBox(*box, Kind::Announcement);
    // show returns at once, so nothing here keeps the pointer; WA_DeleteOnClose frees the box when
    // it is closed, and m_owner, when set, frees it if that window is destroyed first.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void QtUserNotices::prepareBox(QMessageBox &box, Kind kind)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case Kind::Beep:
    case Kind::Information:
    case Kind::Announcement:
        break;
    case Kind::Confirm:
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case Kind::Plain:
        icon = QMessageBox::NoIcon;
        break;
    case Kind::Error:
        icon = QMessageBox::Critical;
        break;
    case Kind::Retry:
        icon = QMessageBox::Warning;
        buttons = QMessageBox::Retry | QMessageBox::Cancel;
        break;
    }
    box.setIcon(icon);
    box.setStandardButtons(buttons);
    // The buttons speak the program's language, as the system's boxes do on a Chinese desktop.
    if (kind == Kind::Confirm) {
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
        box.setDefaultButton(QMessageBox::Yes);
    } else if (kind == Kind::Retry) {
        box.button(QMessageBox::Retry)->setText(QStringLiteral("重试(&R)"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("继续运行(&C)"));
        box.setDefaultButton(QMessageBox::Retry);
    } else {
        // Every remaining kind has only the Ok button set above, so button(Ok) is not null here.
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    }
}

void QtUserNotices::error(const std::exception &failure)
{
    // The message is UTF-8, so gbk brings it to the code page 936 that the text overload expects.
    error(gbk(failure.what()));
}

void QtUserNotices::runReportingErrors(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &failure) {
        error(failure);
    }
}

} // namespace lunor::gui
