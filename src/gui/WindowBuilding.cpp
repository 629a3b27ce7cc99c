/*
 * Creates controls with UTF-8 captions as children of a window and passes each to place with its
 * object name and geometry; also turns a tree view into a flat, read-only, row-selecting report
 * list with grid lines, and sets one column's check state on every row.
 */
#include "gui/WindowBuilding.h"

#include "gui/GridLineDelegate.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>

namespace lunor::gui {

QGroupBox *groupBox(QWidget *parent, const char *name, const char *caption, QRect geometry)
{
    return place(new QGroupBox(QString::fromUtf8(caption), parent), name, geometry);
}

QPushButton *button(QWidget *parent, const char *name, const char *caption, QRect geometry)
{
    return place(new QPushButton(QString::fromUtf8(caption), parent), name, geometry);
}

QPushButton *button(QWidget *parent, const char *name, const char *caption, QRect geometry,
    QStyle::StandardPixmap picture)
{
    QPushButton *created = button(parent, name, caption, geometry);
    // The icon comes from the parent's style, so it matches the look of the window it sits in.
    created->setIcon(parent->style()->standardIcon(picture));
    return created;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const char *caption, QRect geometry)
{
    return place(new QCheckBox(QString::fromUtf8(caption), parent), name, geometry);
}

void setUpReportList(QTreeView *list, QAbstractItemView::SelectionMode selection)
{
    list->setItemDelegate(new GridLineDelegate(list));
    // No root decoration and no expanding keep the tree view looking like a flat list.
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(selection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void checkEveryRow(QTreeWidget *list, int column, bool checked)
{
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    // Only top-level items are changed; child items keep their state.
    for (int index = 0; index < list->topLevelItemCount(); ++index)
        list->topLevelItem(index)->setCheckState(column, state);
}

} // namespace lunor::gui
