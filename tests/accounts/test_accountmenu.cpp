// The cashier opens the account windows from the 预交金 menu of the main window.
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

namespace test_accountmenu {

// Drives the real main window under a fixed cashier login and expects each of five menu entries to
// show its caption and open exactly one window of its class. Each window is closed before the next
// entry is tried, and the area for child windows must end up empty. The same account window is
// then opened once more through the keyboard path. LoginSession and LoadedParameters are globals,
// so the fixture copies both before a test and puts them back afterwards.
class AccountMenu : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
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

TEST_F(AccountMenu, EveryAccountWindowOpensFromItsEntry) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    const struct {
        const char* action;
        const char* windowClass;
        const char* caption;
    } entries[] = {{"Action_BR_ZHXX00", "TfrmMZSF_MZBRZH_EDIT00", "门诊病人账户维护"},
                   {"Action_BR_MZBRQZTK", "TfrmMZSF_MZBRQZTK", "门诊病人清帐退卡"},
                   {"Action_YJJ_DBGL", "TfrmZYSF_DanBaoCir", "门诊预交金担保管理"},
                   {"Action_YJJ_QFGL", "TfrmZYSF_QianFeiGL", "门诊预交金欠费管理"},
                   {"Action_DW_YJJCZ", "TFRMMZSF_DWJK00", "门诊特约单位预交金充值"}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption));
        const QList<QWidget*> opened = OpenFromMenu(*main, e.action, e.windowClass);
        ASSERT_EQ(opened.size(), 1);
        for (QWidget* w : opened) w->close();
        // Qt only queues the deletion of a window that deletes itself on close, and this delivers
        // those queued deletions at once. Without it a closed window could still be counted in the
        // next round or by the empty check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    // Ctrl+F2 opens the account maintenance
    EXPECT_TRUE(main->DispatchShortcut(QKeySequence(QStringLiteral("Ctrl+F2")), main.get()));
    // Lets work posted by the shortcut run before the windows are counted.
    QApplication::processEvents();
    ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_STREQ(main->mdiArea()->subWindowList().first()->widget()->metaObject()->className(), "TfrmMZSF_MZBRZH_EDIT00");
}

}  // namespace test_accountmenu
