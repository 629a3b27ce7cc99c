/*
 * Wraps a notification-area icon and its one-entry context menu, and turns their events into two
 * signals: the menu entry becomes showFormChosen and a double-click becomes doubleClicked.
 * Visibility and tooltip pass straight through to the icon.
 */
#include "settings/TrayIcon.h"

#include "gui/ApplicationIcon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace lunor::gui {

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
{
    m_icon = new QSystemTrayIcon(applicationIcon(), this);
    m_icon->setObjectName(QStringLiteral("Icon"));
    m_icon->setToolTip(QStringLiteral("Lunor定时系统"));

    // A menu is a window of its own: it has no parent widget, so it is this object's to delete.
    m_menu = new QMenu();
    m_menu->setObjectName(QStringLiteral("Iconmenu"));
    m_showForm = m_menu->addAction(QStringLiteral("显示窗口"));
    m_showForm->setObjectName(QStringLiteral("ShowForm"));
    m_icon->setContextMenu(m_menu);

    connect(m_showForm, &QAction::triggered, this, &TrayIcon::showFormChosen);
    connect(
        m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
            // Single clicks, context clicks and middle clicks are ignored.
            if (why == QSystemTrayIcon::DoubleClick)
                emit doubleClicked();
        });
}

TrayIcon::~TrayIcon()
{
    // The icon, which uses the menu as its context menu, goes first.
    delete m_icon;
    delete m_menu;
}

void TrayIcon::setShown(bool shown)
{
    m_icon->setVisible(shown);
}

bool TrayIcon::isShown() const
{
    return m_icon->isVisible();
}

void TrayIcon::setStatus(const QString &text)
{
    // The compare keeps an unchanged text from resetting the tooltip.
    if (m_icon->toolTip() != text)
        m_icon->setToolTip(text);
}

} // namespace lunor::gui
