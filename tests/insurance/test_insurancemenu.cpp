/*
 * Drives the main window's menu as a logged-in cashier and checks that two insurance entries are
 * listed and that triggering each one opens a single window of the expected class. The fixture
 * overwrites the process-wide LoginSession and LoadedParameters and puts both back afterwards. The
 * test runs with XT_YBFSJK at Y first, then at N, where the registration action must leave the MDI
 * area empty and show a message captured by DialogHook.
 */
#include "insurance/cataloguewindow.h"
#include "insurance/zerofeewindow.h"

#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "shell/mainwindow.h"
#include "menuentries.h"
#include "menusession.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace test_insurancemenu {

class InsuranceMenu : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        savedSession_ = LoginSession;
        savedParams_ = LoadedParameters;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 1001;
    }
    void TearDown() override {
        LoginSession = savedSession_;
        LoadedParameters = savedParams_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    TLoginSession savedSession_;
    TLoadedParameters savedParams_;
};

// The cashier finds both entries under 费用管理 and 查询 and each opens its window; without the
// centre's connection the registration window says why instead.
TEST_F(InsuranceMenu, TheCashierOpensBothWindows) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    LoadedParameters.XT_YBFSJK = QStringLiteral("Y");
    const struct {
        const char* action;
        const char* windowClass;
        const char* caption;
    } entries[] = {{"Action_FY_YJS000", "TfrmZYSF_YBBRYJS", "医保病人费用预结算"},
                   {"Action_CX_SFXMDY", "TfrmMZSF_YBSFXM", "医保收费对应目录查询"}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption));
        const QList<QWidget*> opened = OpenFromMenu(*main, e.action, e.windowClass);
        ASSERT_EQ(opened.size(), 1);
        for (QWidget* w : opened) w->close();
        // close() may leave the deletion queued as a DeferredDelete event, so it is delivered
        // here; otherwise a closed subwindow could still be listed when the area is checked after
        // the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    // Changed while the same main window is alive, so the action has to honour the value current
    // when it is triggered.
    LoadedParameters.XT_YBFSJK = QStringLiteral("N");
    main->ActionByName("Action_FY_YJS000")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    bool told = false;
    for (const DialogHook::Shown& s : DialogHook::shown())
        told |= s.text == QStringLiteral("对不起,由于本系统设置的原因,无法连接到医保中心的数据库!请与系统管理员联系!");
    EXPECT_TRUE(told);
}

}  // namespace test_insurancemenu
