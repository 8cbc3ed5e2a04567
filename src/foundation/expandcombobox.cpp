/*
 * Pairs each row of the combo box with the code at the same position in values_; an unknown code
 * clears the selection.
 */
#include "foundation/expandcombobox.h"

TExpandComboBox::TExpandComboBox(QWidget* parent) : QComboBox(parent) {}

QString TExpandComboBox::CurrentValue() const {
    int i = currentIndex();
    return (i >= 0 && i < values_.size()) ? values_[i] : QString();
}

bool TExpandComboBox::SelectValue(const QString& code) {
    qsizetype i = values_.indexOf(code);
    setCurrentIndex(static_cast<int>(i));
    return i >= 0;
}
