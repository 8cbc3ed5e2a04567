/*
 * Triggers three menu actions as a card clerk and compares the resulting window titles, since two
 * of the entries share one dialog class and differ only by title. Those two are modal, so a
 * DialogHook driver reads the title while the dialog is up; the account query is an MDI child,
 * looked up after the trigger returns.
 */
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/accountquery.h"
#include "insurance/feeclasschange.h"
#include "shell/mainwindow.h"
#include "menusession.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

namespace test_insurancewindowmenu {

using InsuranceWindowMenu = DbTest;

// The card clerk finds the fee-class changes under 就诊卡 (modal, in their two modes) and the
// insurance account query under 查询.
TEST_F(InsuranceWindowMenu, TheCardClerkOpensTheWindowsFromTheMenu) {
    LoginSession = TLoginSession();
    MenuTestSession session;
    LoginSession.OperatorId = 4;
    LoginSession.OperatorName = QStringLiteral("演示制卡员");
    LoginSession.DeptName = QStringLiteral("挂号处");
    auto main = std::make_unique<TfrmMain>();
    main->show();
    const struct {
        const char* action;
        const char* caption;  // of the menu entry
        QString title;        // of the window
    } entries[] = {{"Action_BR_FB", "门诊病人特殊费别修改", QStringLiteral("全部门诊病人费别修改")},
                   {"Action_br_fb01", "门诊病人费别修改", QStringLiteral("一般门诊病人费别修改")},
                   {"Action_YB_BZZHYE", "门诊病人医保账户查询", QStringLiteral("医保病人账户查询")}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.action);
        bool visible = false;
        // One action can have several menu entries; a single visible one with the caption is
        // enough.
        for (QAction* a : main->MenuEntriesOf(e.action)) visible |= a->isVisible() && a->text().contains(QString::fromUtf8(e.caption));
        EXPECT_TRUE(visible) << "in the card clerk's menu";
        QAction* action = main->ActionByName(e.action);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        QString modalTitle;
        DialogHook::clear();
        DialogHook::pushDriver([&modalTitle](QWidget* d) {
            // A dialog of another class leaves modalTitle empty, so the title comparison below
            // fails for it too.
            if (qobject_cast<TfrmZYSF_FBEDIT*>(d)) modalTitle = d->windowTitle();
        });
        action->trigger();
        QApplication::processEvents();
        if (QByteArray(e.action) == "Action_YB_BZZHYE") {
            // This entry opens no modal dialog, and the driver pushed above refers to this pass's
            // modalTitle, so the hook is cleared before that string goes out of scope.
            DialogHook::clear();
            QList<QWidget*> opened;
            for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
                if (qobject_cast<TfrmMZSF_YBBRZH_CIR000*>(s->widget())) opened << s->widget();
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened[0]->windowTitle(), e.title);
            opened[0]->close();
        } else {
            EXPECT_EQ(modalTitle, e.title) << "shown modal in its mode";
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The main window and its children are destroyed first, then the rollback ends any transaction
    // they left open.
    main.reset();
    ExecSql("RollBack");
}

}  // namespace test_insurancewindowmenu
