#pragma once

#include <QSpinBox>
#include <QString>

namespace lunor::gui {

// A spin edit for a whole number whose text is what it reads. A field left empty, or holding
// text that is no number, reads as 0 and shows 0 once it loses the focus; QSpinBox would show
// and keep its last value again instead.
class SpinEdit final : public QSpinBox
{
public:
    explicit SpinEdit(QWidget *parent = nullptr);

    // The number the field shows, also while it is being edited: 0 when it shows none (or one
    // outside the range).
    int number() const;

protected:
    void fixup(QString &input) const override;
};

} // namespace lunor::gui
