#pragma once
// Typing an item into the fee grid the way a cashier does: the first letter opens the item picker,
// whose pinyin field takes the rest.
#include "charging/feeentrywindow.h"
#include "foundation/ui/messages.h"

#include <QLineEdit>
#include <QTest>

namespace feeentrytyping {

// The chest X-ray (45.00) typed into `row` (from 1) through the item picker.
inline void TypeChestXray(TfrmMZSF_FYXX00_REG000* w, int row) {
    w->Grid()->setCurrentCell(row - 1, 1);
    w->Grid()->setFocus();
    DialogHook::pushDriver([](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>("edSRM");
        QTest::keyClicks(edit, "bzwp");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::keyClick(w->Grid(), 'x');
    QTest::keyClick(w->Grid(), Qt::Key_Return);
}

}  // namespace feeentrytyping
