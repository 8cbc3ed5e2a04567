// The service window dialogs: the windows offered, the question for a window another workstation
// works at, both updates of 确定 in one unit, the state dialog; a failed update keeps the session.
#include "dictionaries/servicewindows.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "shell/mainwindow.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace test_servicewindows {

class ServiceWindows : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        connectAs(1);
        LoginSession.DeptId = 1001;
        LoginSession.MachineNo = QStringLiteral("1");
        LoginSession.WindowNo.clear();
        LoginSession.WindowName.clear();
        LoginSession.WindowState = QStringLiteral("3");
        DialogHook::clear();
    }
    void TearDown() override {
        DialogHook::clear();
        DbTest::TearDown();
    }
    static QString state(const char* no) { return testdb::scalar(QString("select ZT0000 from BM_CKBM00 where CKBH00 = '%1'").arg(no)); }
    testdb::KeptTables kept{{"BM_CKBM00", "XT_XTCZRZ"}};
};

TEST_F(ServiceWindows, ChoosingAWindow) {
    TFrmCKSZ dialog;
    ASSERT_EQ(dialog.EpCmbBoxCK->count(), 2) << "only the windows offered here";
    EXPECT_EQ(dialog.EpCmbBoxCK->itemText(0), "收费五号窗") << "this machine's first";
    EXPECT_EQ(dialog.EpCmbBoxCK->currentIndex(), -1);
    SaveWindowShot(dialog, "b65-windowchoice.png");

    dialog.EpCmbBoxCK->SelectValue("05");
    dialog.Confirm();
    EXPECT_EQ(ShownBoxes(), "") << "a stopped window asks nothing";
    EXPECT_EQ(LoginSession.WindowNo, "05");
    EXPECT_EQ(LoginSession.WindowState, "0");
    EXPECT_EQ(state("05"), "0");
    EXPECT_EQ(testdb::scalar("select count(*) from XT_XTCZRZ where CZTABLE = 'BM_CKBM00' and DATAID = '05'"), "1");

    // the window worked at by another machine: asked; No keeps the old one
    DialogHook::pushAnswer(false);
    EXPECT_FALSE(ChooseServiceWindow("06", "收费六号窗"));
    EXPECT_EQ(ShownBoxes(), "收费六号窗可能还在工作中！:请确认该窗口已退出工作！");
    EXPECT_EQ(LoginSession.WindowNo, "05");
    EXPECT_EQ(state("05"), "0");
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    EXPECT_TRUE(ChooseServiceWindow("06", "收费六号窗"));
    EXPECT_EQ(LoginSession.WindowName, "收费六号窗");
    EXPECT_EQ(state("06"), "0");
    EXPECT_EQ(state("05"), "2") << "the previous window stopped in the same unit";

    DialogHook::clear();
    EXPECT_TRUE(ChooseServiceWindow("06", "收费六号窗"));
    EXPECT_EQ(ShownBoxes(), "") << "the window in use here asks nothing";

    // no choice: the session has no window and nothing is written; the state dialog changes nothing
    EXPECT_TRUE(ChooseServiceWindow(QString(), QString()));
    EXPECT_EQ(LoginSession.WindowState, "3");
    EXPECT_EQ(state("06"), "0");
    TFrmCKZTSZ states;
    EXPECT_EQ(states.rgZT->checkedId(), -1);
    states.rb[1]->setChecked(true);
    states.Confirm();
    EXPECT_EQ(state("06"), "0");
    EXPECT_EQ(LoginSession.WindowState, "3");
}

// A second workstation took the window meanwhile: the first one's 确定 reads it under the lock
// and asks.
TEST_F(ServiceWindows, TwoWorkstationsOnOneWindow) {
    TFrmCKSZ dialog;  // listed while 02 was stopped
    testdb::exec("update BM_CKBM00 set ZT0000 = '0', JQBH00 = '2' where CKBH00 = '05'");
    dialog.EpCmbBoxCK->SelectValue("05");
    DialogHook::pushAnswer(false);
    dialog.Confirm();
    EXPECT_EQ(ShownBoxes(), "收费五号窗可能还在工作中！:请确认该窗口已退出工作！");
    EXPECT_TRUE(LoginSession.WindowNo.isEmpty());
}

TEST_F(ServiceWindows, StateDialogAndFailures) {
    ASSERT_TRUE(ChooseServiceWindow("05", "收费五号窗"));
    TFrmCKZTSZ states;
    EXPECT_EQ(states.rgZT->checkedId(), 0);
    states.rb[1]->setChecked(true);
    EXPECT_EQ(states.rgZT->checkedId(), 1);
    states.Confirm();
    EXPECT_EQ(state("05"), "1");
    EXPECT_EQ(LoginSession.WindowState, "1");
    EXPECT_EQ(LoginSession.WindowName + WindowStateText(LoginSession.WindowState), "收费五号窗(暂停工作)");

    // the update fails: rolled back, shown, the session as it was
    testdb::exec("create function kv_test_no_window() returns trigger language plpgsql as $$ begin raise exception '窗口表不可写'; end $$");
    testdb::exec("create trigger kv_test_no_window before update on BM_CKBM00 for each row execute function kv_test_no_window()");
    DialogHook::clear();
    EXPECT_FALSE(SetServiceWindowState("2"));
    EXPECT_FALSE(ChooseServiceWindow("06", "收费六号窗"));
    testdb::exec("drop trigger kv_test_no_window on BM_CKBM00");
    testdb::exec("drop function kv_test_no_window()");
    ASSERT_EQ(DialogHook::shown().size(), 2);
    EXPECT_TRUE(DialogHook::shown()[0].detail.contains("窗口表不可写"));
    EXPECT_EQ(LoginSession.WindowState, "1");
    EXPECT_EQ(LoginSession.WindowNo, "05");
    EXPECT_EQ(state("05"), "1");
}

}  // namespace test_servicewindows
