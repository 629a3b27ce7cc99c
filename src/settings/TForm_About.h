#pragma once

#include "gui/FixedWindow.h"
#include "settings/AboutComponents.h"

#include <QLabel>

#include <string>

class QListWidget;
class QPushButton;

namespace lunor {
class KelmuFunctions;
class UserNotices;
} // namespace lunor

namespace lunor::gui {

// A label that is a link: it reports the mouse moving over it, leaving it and clicking it.
class LinkLabel final : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(const QString &text, QWidget *parent = nullptr);

signals:
    void mouseMoved();
    void mouseLeft();
    void clicked();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// How to reach the program's maker, as the build sets it: the product web site (scheme and
// host, no trailing '/') and the author's e-mail address. Either may be empty text.
struct MakerContact
{
    std::string website;
    std::string email;
};

// The about window: the program's name and version, the installed components with their
// versions (listed once, at creation), the contact links and the notices. Created hidden at
// start-up and shown, not modal, from the main window; closing it only hides it.
class TForm_About final : public FixedWindow
{
    Q_OBJECT
public:
    // `programFolder` ends with '/'; `executable` is the program's full path. The function
    // library and the notices outlive the window. Without an e-mail address its line is left
    // out; without a web site the web line says that none is set and is no link.
    TForm_About(KelmuFunctions &kelmu, const std::string &programFolder,
        const std::string &executable, UserNotices &notices, MakerContact contact,
        const std::vector<ComponentModule> &modules, QWidget *parent = nullptr);

    // The event handlers, named after their control and event.
    void FormShow();
    void Label4MouseMove();
    void Label4MouseLeave();
    void Label5MouseMove();
    void Label5MouseLeave();
    void Label4Click();
    void Label5Click();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate(KelmuFunctions &kelmu, const std::string &programFolder,
        const std::string &executable, const std::vector<ComponentModule> &modules);
    static void setLinkColour(QLabel *link, const char *colour);

    UserNotices &m_notices;
    const MakerContact m_contact;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QListWidget *ListBox = nullptr;
    QLabel *Label3 = nullptr;
    LinkLabel *Label4 = nullptr;
    LinkLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QPushButton *BitBtn1 = nullptr;
};

} // namespace lunor::gui
