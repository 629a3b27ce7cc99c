#pragma once

#include <QStyledItemDelegate>

namespace lunor::gui {

// Draws grid lines between the cells of a report list, as a report view with grid lines does.
class GridLineDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
};

} // namespace lunor::gui
