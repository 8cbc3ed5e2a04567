// The prepayment query, the void and the four prepayment reports open from their menu entries:
// the query and the reports as a new window each time, the void as the one open instance; the
// daily reports take their kind from the entry.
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

namespace test_reportmenu {

class ReportMenu : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 1001;
    }
    void TearDown() override {
        LoginSession = savedSession_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    TLoginSession savedSession_;
};

TEST_F(ReportMenu, EveryPrepayRecordWindowOpensFromItsEntry) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    const struct {
        const char* action;
        const char* windowClass;
        const char* caption;
        const char* title;
    } entries[] = {{"Action_BR_YYJ_Cir", "TfrmMZSF_MZYJJ0_Cir000", "门诊病人预交金查询", "门诊病人预交金查询"},
                   {"Action_BR_YYJ_ZuoFei", "TfrmZYSF_YJJ000_TSCL00", "门诊预交金作废处理", "门诊预交金作废处理"},
                   {"Action_BB_SFYYJJSK", "TfrmMZSF_MZYJJSK_BB", "门诊预交金收款日报表", "门诊预交金收款日报表"},
                   {"Action_BB_SFYYJJTK", "TfrmMZSF_MZYJJSK_BB", "门诊预交金退款日报表", "门诊预交金退款日报表"},
                   {"Action_BB_SFYYJJZF", "TfrmMZSF_MZYJJSK_BB", "门诊票据作废明细报表", "发票作废日报表"},
                   {"Action_TJ_MZYJJTJ", "TfrmZYSF_YJJSRMX_BaoBiao", "门诊预交金情况统计", "门诊预交金情况统计"}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption));
        QList<QWidget*> opened = OpenFromMenu(*main, e.action, e.windowClass);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first()->windowTitle(), QString::fromUtf8(e.title));
        // a second time: the void comes forward, the others open anew
        opened = OpenFromMenu(*main, e.action, e.windowClass);
        EXPECT_EQ(opened.size(), QLatin1String(e.action) == QLatin1String("Action_BR_YYJ_ZuoFei") ? 1 : 2);
        for (QWidget* w : opened) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    for (const DialogHook::Shown& s : DialogHook::shown()) EXPECT_NE(s.kind, "detail") << s.text.toStdString();
}

}  // namespace test_reportmenu
