#pragma once
// What the pricing desks' tests share: a desk window opened as the cashier gets it, the drug
// picker's row of a demo drug in a pharmacy, by the positions the pricing windows read (the walk-in
// window's picker stops before the controlled classes), and the end of a test's desk windows.
#include "charging/feeentrywindow.h"
#include "charging/prescriptionlock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dbquery.h"
#include "foundation/ui/basewindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The offscreen platform reports a window deactivated in its own time (the windows of the test
// before, a list popup closed) and may leave no window active, and with none the focus is nowhere
// and leaving a field runs no check. The test's window is made active again until, with every
// pending report handled, it stays so.
inline bool KeepActive(QWidget* window) {
    return QTest::qWaitFor(
        [&] {
            QCoreApplication::processEvents();
            if (QApplication::activeWindow() == window) return true;
            QApplication::setActiveWindow(window);
            return false;
        },
        5000);
}

// Waits until the focus is in `field`, its window kept active meanwhile.
inline bool FocusReaches(QWidget* field) {
    return QTest::qWaitFor(
        [&] {
            if (QApplication::activeWindow() != field->window()) QApplication::setActiveWindow(field->window());
            return QApplication::focusWidget() == field;
        },
        5000);
}

// The window shown by its own queued opening and its frame made the area's active one, which puts
// the focus into the window: a test that drove it before would have the focus it set taken by that
// late activation. Waits for the state, not for a time.
template <class W>
W* Opened(W* w) {
    w->show();
    QMdiSubWindow* frame = w->SubWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->IsOpened() && frame && frame->isVisible(); }, 5000));
    EXPECT_TRUE(frame && KeepActive(frame->window()));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return frame && frame->mdiArea()->activeSubWindow() == frame && IsWithinForm(w, QApplication::focusWidget()); },
        5000))
        << "the window did not open active: active frame " << (frame && frame->mdiArea()->activeSubWindow() == frame)
        << ", active window "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none") << ", focus "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    return w;
}

// Closes every window of the test's area, fee entry giving back the prescriptions it holds.
inline void CloseDeskWindows(std::unique_ptr<QMdiArea>& area) {
    for (QMdiSubWindow* s : area->subWindowList()) {
        if (auto* f = qobject_cast<TfrmMZSF_FYXX00_REG000*>(s->widget())) f->Locks().ReleaseAll();
        s->close();
    }
    QApplication::processEvents();
    area.reset();
}

inline QStringList PickerRowOf(int drug, int pharmacy, bool walkIn = false) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select YPMC00, YPGG00, YPBM00, PYSM00, WBSM00, YPNM00, MZFYDW, K2J000, LSJ000, Z2J000, "
                            "M2J000, GJJ000, YKBMBH, LBBH00, YKKC00, YBLBMC, ZFBL00, YBLB00, SJKCSL, YFBMBH, YFBMMC, "
                            "MZDJ00, DPDJ00, SJDJ00 from VW_SF_YF_YPSRTS where YPNM00 = :d and YFBMBH = :p and FBBH00 = 1"));
    q.Bind("d", drug);
    q.Bind("p", pharmacy);
    q.Open();
    QStringList r;
    for (int i = 0; !q.IsEmpty() && i < (walkIn ? 21 : 24); ++i) r << q.Field(i).AsString();
    return r;
}
