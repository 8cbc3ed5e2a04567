/*
 * Opens the two pricing windows through their menu actions in a real main window and checks that
 * pressing an action twice leaves one window open. Each entry is triggered twice, its windows are
 * counted by class and title, and the one found is closed and deleted before the next entry
 * starts. The session is filled before the main window is made, and the main window goes before
 * the closing rollback.
 */
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "orders/prescriptionwindows.h"
#include "shell/mainwindow.h"
#include "menusession.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

namespace test_prescriptionmenu {

using PrescriptionMenu = DbTest;

// The cashier opens both pricing windows from the menu, once each: a second press brings the open
// one forward.
TEST_F(PrescriptionMenu, TheCashierOpensBothPricingWindowsOnce) {
    LoginSession = TLoginSession();
    MenuTestSession session;
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.DeptName = QStringLiteral("门诊收费处");
    LoginSession.DeptHospitalId = QStringLiteral("001");
    auto main = std::make_unique<TfrmMain>();
    main->show();
    const struct {
        const char* action;
        const char* shortcut;
        QString title;
    } entries[] = {{"Action_yf_cfhj", "F8", QStringLiteral("门诊处方划价")}, {"Action_yf_lscf", "Ctrl+A", QStringLiteral("门诊零散处方划价")}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.action);
        QAction* action = main->ActionByName(e.action);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        action->trigger();
        QApplication::processEvents();
        QList<TfrmYF_CFGJ*> opened;
        for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
            if (auto* w = qobject_cast<TfrmYF_CFGJ*>(s->widget()); w && w->windowTitle() == e.title) opened << w;
        ASSERT_EQ(opened.size(), 1);
        if (qEnvironmentVariableIsSet("KAVREL_WINDOW_SHOTS"))
            main->grab().save(QStringLiteral("/tmp/rx-menu-%1.png").arg(QString::fromLatin1(e.action)));
        opened[0]->close();
        // processEvents does not deliver deferred deletes, so they are sent by hand; otherwise the
        // closed window could live on into the next entry.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    main.reset();
    ExecSql("RollBack");
}

}  // namespace test_prescriptionmenu
