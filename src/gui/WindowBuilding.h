#pragma once

#include <QAbstractItemView>
#include <QRect>
#include <QString>
#include <QStyle>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QTreeView;
class QTreeWidget;
class QWidget;

namespace lunor::gui {

// Building a window's controls as it was laid out. Every control gets its object name, by
// which the program and its tests find it, and its geometry in its parent; a caption is the
// source's UTF-8 text.

template <typename Control> Control *place(Control *control, const char *name, QRect geometry)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

QGroupBox *groupBox(QWidget *parent, const char *name, const char *caption, QRect geometry);

QPushButton *button(QWidget *parent, const char *name, const char *caption, QRect geometry);
// A button with one of the style's standard pictures.
QPushButton *button(QWidget *parent, const char *name, const char *caption, QRect geometry,
    QStyle::StandardPixmap picture);

QCheckBox *checkBox(QWidget *parent, const char *name, const char *caption, QRect geometry);

// A list in the look of a report view: grid lines between the cells, whole rows selected, no
// tree decoration and no editing in place.
void setUpReportList(QTreeView *list, QAbstractItemView::SelectionMode selection);

// Checks the box in `column` of every row of a list, or clears every one.
void checkEveryRow(QTreeWidget *list, int column, bool checked);

} // namespace lunor::gui
