#pragma once

#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace lunor::gui {

// The icon in the notification area that stands for the hidden main window: the program's
// icon with the one-entry menu `Iconmenu` ("显示窗口"). Not shown until asked; while shown it
// comes back by itself when the notification area is re-created.
class TrayIcon final : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    void setShown(bool shown);
    bool isShown() const;
    // The tooltip: what the icon tells about the program. Set only when it changes.
    void setStatus(const QString &text);

    QSystemTrayIcon *icon() const { return m_icon; }
    QMenu *menu() const { return m_menu; }

signals:
    // A left double-click on the icon.
    void doubleClicked();
    // The menu entry "显示窗口".
    void showFormChosen();

private:
    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_showForm = nullptr;
};

} // namespace lunor::gui
