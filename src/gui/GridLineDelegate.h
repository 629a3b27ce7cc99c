#pragma once

#include <QStyledItemDelegate>

namespace lunor::gui {

// Draws grid lines between the cells of a report list, as a report view with grid lines does,
// and shows the whole text of a cell that the list cuts as its tooltip: text that does not fit
// the column or a cell that reaches past the visible part of the list. A cell whose model gives
// a tooltip of its own that differs from its text (a help text shown on one line) shows that
// tooltip wherever it is.
class GridLineDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    // The tooltip of the cell at `option.rect` in `view`; empty when the cell shows all it has.
    QString fullTextTip(const QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) const;
};

} // namespace lunor::gui
