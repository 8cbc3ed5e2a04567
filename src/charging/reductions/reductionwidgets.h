#pragma once
// Small helpers the reduction windows share.
#include "foundation/text/money.h"

#include <QString>
#include <functional>

class QEvent;
class QLineEdit;

namespace reduction_ui {
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A figure in the general number format: "5", "0.005".
inline QString generalText(Money m) {
    QString t = m.toDbText();
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    return t;
}
// A key in a card edit: the card layer's key handling (an error clears the edit); Enter with a
// number runs `list`. True when the key is consumed.
bool CardEditKey(QLineEdit* edit, QEvent* event, const std::function<void()>& list);
// The read-card button: asks for the hospital card, reads it checked and, when a number came
// back, puts it into the edit and runs `list`.
void ReadCardAndList(QLineEdit* edit, const std::function<void()>& list);
}  // namespace reduction_ui
