#include "gui/WindowBuilding.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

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
    created->setIcon(parent->style()->standardIcon(picture));
    return created;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const char *caption, QRect geometry)
{
    return place(new QCheckBox(QString::fromUtf8(caption), parent), name, geometry);
}

} // namespace lunor::gui
