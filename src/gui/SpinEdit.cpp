#include "gui/SpinEdit.h"

#include <algorithm>

namespace lunor::gui {

SpinEdit::SpinEdit(QWidget *parent)
    : QSpinBox(parent)
{ }

int SpinEdit::number() const
{
    bool isNumber = false;
    const int value = cleanText().trimmed().toInt(&isNumber);
    return isNumber && value >= minimum() && value <= maximum()
        ? value
        : std::clamp(0, minimum(), maximum());
}

void SpinEdit::fixup(QString &input) const
{
    // Runs when the field is left with text that is no acceptable number: the field then
    // takes the text this gives when it is acceptable, else its old value.
    QSpinBox::fixup(input);
    bool isNumber = false;
    const int value = input.trimmed().toInt(&isNumber);
    if (!isNumber || value < minimum() || value > maximum())
        input = textFromValue(std::clamp(0, minimum(), maximum()));
}

} // namespace lunor::gui
