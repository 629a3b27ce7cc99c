/*
 * Paints each report-list cell the standard way and then adds grid lines, and decides cell
 * tooltips: helpEvent asks fullTextTip, which prefers the model's own tooltip when it differs from
 * the text, else offers the display text only when the cell's size hint exceeds what is visible of
 * it.
 */
#include "gui/GridLineDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace lunor::gui {

void GridLineDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    // Saving and restoring keeps the pen change from reaching whatever the view paints after this
    // cell.
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight).darker(115));
    // Only the right and bottom edges are drawn; the cells to the left and above draw the other
    // two, so no line is doubled.
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

QString GridLineDelegate::fullTextTip(const QAbstractItemView *view,
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QString text = index.data(Qt::DisplayRole).toString();
    QString own = index.data(Qt::ToolTipRole).toString();
    if (!own.isEmpty() && own != text)
        return own;
    if (text.isEmpty())
        return {};
    // What the cell needs to show its text whole, against what it has on the screen.
    const QSize needed = sizeHint(option, index);
    // Clipping to the viewport makes a cell scrolled partly out of view count as cut even when its
    // column is wide enough.
    const QRect shown = option.rect.intersected(view->viewport()->rect());
    if (needed.width() > shown.width() || needed.height() > shown.height())
        return text;
    return {};
}

bool GridLineDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !view || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = fullTextTip(view, option, index);
    if (tip.isEmpty()) {
        // Returning true after hiding keeps the base class from showing the model's tooltip for a
        // cell that shows all its text.
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

} // namespace lunor::gui
