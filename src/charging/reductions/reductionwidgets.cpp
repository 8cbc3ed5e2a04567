/*
 * Turns key presses and card reads into a filled card edit and a call of the window's own listing
 * function.
 */
#include "charging/reductions/reductionwidgets.h"

#include "cards/cardcheck.h"
#include "cards/cardreading.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace reduction_ui {

// Enter is noted before the card call, so the decision does not depend on what that call does with
// key. Other keys return false and still reach the edit.
bool CardEditKey(QLineEdit* edit, QEvent* event, const std::function<void()>& list) {
    if (event->type() != QEvent::KeyPress) return false;
    int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    try {
        ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edit, key);
    } catch (const std::exception&) {
        edit->clear();
    }
    if (!enter) return false;
    if (!edit->text().trimmed().isEmpty()) list();
    return true;
}

void ReadCardAndList(QLineEdit* edit, const std::function<void()>& list) {
    PromptInsertCard(1);
    QString cardNo;
    ReadCardChecked(QStringLiteral("1"), cardNo);
    if (cardNo.trimmed().isEmpty()) return;
    edit->setText(cardNo);
    list();
}

}  // namespace reduction_ui
