/*
 * Drives the windows for number tables and for schedules as a cashier would, with mouse clicks and
 * keys, and then compares captions, focus and grid rows with what the database holds. A dialog
 * opened by a click is handled by an answer or driver given to DialogHook, which has to be queued
 * before that click. Tests of focus first show and activate their window and wait until it is
 * active. The fixture's base sets up the session and page size and restores them, together with
 * the two tables, after each test.
 */
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "printing/reportpreview.h"
#include "registration/numbertablewindows.h"
#include "registration/schedulewindows.h"
#include "shell/windowregistry.h"
#include "windowtest.h"
#include "testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace test_schedulewindows {

namespace {

using registration_tests::previewedPages;

// Saves a picture for a person to look at; nothing compares it. Events are processed first so that
// the window is laid out before it is painted.
void grab(QWidget& w, const char* file) {
    w.setMinimumSize(1280, 560);  // a desk's screen, wider than the offscreen one
    w.show();
    QApplication::processEvents();
    w.grab().save(QString::fromLatin1("/tmp/") + QLatin1String(file));
}

// Names the tables that the base class copies before a test and restores after it. A test that
// changes another table must add it here or clean up itself.
class Windows : public registration_tests::WindowTest {
protected:
    Windows() : WindowTest({"SF_YSPBB0", "SF_YSGHHB"}) {}
};

TEST(WindowRegistry, TheMenuOpensBothLists) {
    EXPECT_TRUE(IsWindowClassRegistered("TfrmMZSF_YSPBB0"));
    EXPECT_TRUE(IsWindowClassRegistered("TfrmMZSF_YSGHHB"));
}

TEST_F(Windows, NumberTableListQueriesTogglesAndPrints) {
    TfrmMZSF_YSGHHB w;
    // The window has not been shown yet, so isVisible would be false for any button; isVisibleTo
    // tells whether it would appear along with the window. The hospital 001 comes from the
    // fixture's session.
    EXPECT_FALSE(w.btnIssuing->isVisibleTo(&w)) << "hospital 001 keeps the self-service button";
    EXPECT_FALSE(w.btnEdit->isEnabled());
    const QDate today = AppClock::now().date();
    w.dtpJSRQ00->setDate(today.addDays(13));
    w.edKSMC->setText("呼吸内科");
    QTest::mouseClick(w.btnQuery, Qt::LeftButton);
    ASSERT_GT(w.qryYSGHHB->RecordCount(), 0) << "the demo's two weeks of tables";
    EXPECT_TRUE(w.btnEdit->isEnabled());
    // a table nobody has registered on yet (the demo leaves 王芳's afternoon of today nearly full)
    int row = 1;
    // Stops at the last row at the latest, so the index stays valid. Starting at 1 lets the check
    // for the same row below notice a list that jumps to its first row after a toggle.
    while (row + 1 < w.qryYSGHHB->RecordCount() &&
           (w.qryYSGHHB->DisplayText(row, "GHYGHS") != "0" || w.qryYSGHHB->DisplayText(row, "GHYYHS") != "0"))
        ++row;
    w.dbgYSGHHB->SetCurrentCell(row, 0);
    // The id is read before the toggles, so the database checks follow the table itself and not
    // its place in the grid.
    const QString id = w.qryYSGHHB->DisplayText(row, "GHHBID");
    EXPECT_EQ(w.btnStop->text(), "停诊(&T)");
    QTest::mouseClick(w.btnStop, Qt::LeftButton);
    EXPECT_EQ(testdb::scalar("select TZBZ00 from SF_YSGHHB where GHHBID = " + id), "1") << "committed";
    EXPECT_EQ(w.dbgYSGHHB->Row(), row) << "back on the same row";
    EXPECT_EQ(w.btnStop->text(), "恢复(&T)");
    QTest::mouseClick(w.btnAddOn, Qt::LeftButton);
    EXPECT_EQ(w.btnAddOn->text(), "限号(&F)");
    w.dbgYSGHHB->SetCurrentCell(row + 1, 0);
    QTest::mouseClick(w.btnStop, Qt::LeftButton);
    grab(w, "kavrel_numbertable_list.png");

    // The click returns only after the preview has closed. It is therefore passed as a function,
    // and a timer in previewedPages takes the finished pages and closes the preview while the
    // click is still running.
    const ReportDocument doc = previewedPages([&] { QTest::mouseClick(w.btnPrint, Qt::LeftButton); });
    ASSERT_GE(doc.pageCount(), 1);
    // The title begins with the hospital's short name from the fixture's session.
    EXPECT_EQ(doc.textsNamed(0, "QRLabel1")[0].text, "示范一院门诊医师号表管理");
    doc.pageImage(0, 100).save("/tmp/kavrel_numbertable_print.png");

    // Deleting a table someone registered on meanwhile: the procedure refuses on the stored count.
    testdb::exec("update SF_YSGHHB set GHYYHS = 1 where GHHBID = " + id);
    w.dbgYSGHHB->SetCurrentCell(row, 0);
    // The delete button opens the edit dialog, and OK there carries out the deletion. The cast
    // relies on that dialog being the next one to open.
    DialogHook::pushDriver([](QWidget* d) { QTest::mouseClick(static_cast<TfrmMZSF_YSGHHB_Edit*>(d)->btnOK, Qt::LeftButton); });
    QTest::mouseClick(w.btnDelete, Qt::LeftButton);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YSGHHB where GHHBID = " + id), "1");
    EXPECT_EQ(DialogHook::shown().last().text, "该号表记录已被使用,不能再被删除!");
}

TEST_F(Windows, ADoctorTypedWithoutThePickerSendsNothing) {
    const QString before = testdb::scalar("select count(*) from SF_YSGHHB");
    TfrmMZSF_YSGHHB_Edit d;
    d.SetMode("添加");
    d.edGHKSMC->setText("呼吸内科");
    d.edGHKSBH->setText("2101");
    // Stands for a doctor chosen earlier. Typing a name must clear this number, or the new name
    // would be saved with the old doctor's id.
    d.edGHYSBH->setText("201");
    d.edYSXM00->setFocus();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, "王芳");  // from an input method
    QApplication::sendEvent(d.edYSXM00, &typed);
    EXPECT_EQ(d.edGHYSBH->text(), "");
    d.cbGHLBMC->setCurrentText("普通门诊");
    d.edGHXHS0->setText("10");
    d.edYYXHS0->setText("2");
    d.show();
    // The focus check after OK needs an active window, because QApplication::focusWidget is null
    // when no window of the program has the focus.
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().text, "请按空格键从列表中选择医生!");
    EXPECT_EQ(QApplication::focusWidget(), d.edYSXM00);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YSGHHB"), before);
}

TEST_F(Windows, AUsedTableKeepsItsDayTimesAndPeopleInTheDialog) {
    TGridQuery rows;
    rows.SetSql("select * from vw_sf_ysghhb where GHKSBH = 2101 order by GHHBID limit 1");
    rows.Open();
    ASSERT_EQ(rows.RecordCount(), 1);
    TfrmMZSF_YSGHHB_Edit d;
    d.FillFrom(rows, 0, true);
    // The count is entered before SetMode, after which the day, times, department, doctor and
    // category must be locked. The limit and the room stay open to change.
    d.edGHYYHS->setText("1");  // one appointment taken
    d.SetMode("修改");
    EXPECT_EQ(d.btnOK->text(), "修改(&E)");
    for (QWidget* w : std::initializer_list<QWidget*>{d.dtpGHMZSJ, d.tmGHQSSJ, d.tmGHJSSJ, d.edGHKSMC, d.edYSXM00,
                                                      d.cbGHLBMC, d.edGHYGHS, d.edGHYYHS})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d.edGHXHS0->isEnabled());
    EXPECT_TRUE(d.cbCKMC00->isEnabled());
    // Another department: its rooms only.
    d.edGHKSBH->setText("2202");
    // Setting the department number alone refills the room list. Comparing the whole list also
    // rules out a blank entry or rooms left from department 2101.
    QStringList rooms;
    for (int i = 0; i < d.cbCKMC00->count(); ++i) rooms << d.cbCKMC00->itemText(i);
    EXPECT_EQ(rooms, QStringList{"骨科诊室"});

    // Enter moves on; Esc leaves as "退出(&X)" does, without OK.
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.edGHXHS0->setFocus();
    QTest::keyClick(d.edGHXHS0, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.edYYXHS0);
    QTest::keyClick(d.edYYXHS0, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(Windows, EnterInTheNumberTableListGoesBackToTheFirstDate) {
    TfrmMZSF_YSGHHB w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.dtpJSRQ00->setDate(AppClock::now().date().addDays(13));
    QTest::mouseClick(w.btnQuery, Qt::LeftButton);
    ASSERT_GT(w.qryYSGHHB->RecordCount(), 0);
    w.dbgYSGHHB->setFocus();
    // The key goes to whichever widget has the focus, as the grid may hand it to a child widget.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The date field may likewise keep the focus in an inner editor, so being inside it is enough.
    EXPECT_TRUE(IsWithinForm(w.dtpKSRQ00, QApplication::focusWidget()));
}

TEST_F(Windows, ScheduleListTabsStopAllAndPreset) {
    Tparameter params;
    params.append({"SF_SFQYAKYYGH", "Y"});
    // The parameters are a local list, so the session points to them only while the window is
    // constructed. The button's visibility is settled by then and remains after the pointer is
    // cleared.
    LoginSession.ParamCache = &params;
    TfrmMZSF_YSPBB0 w;
    LoginSession.ParamCache = nullptr;
    EXPECT_TRUE(w.btnGetYYS->isVisibleTo(&w)) << "the appointment platform is on";
    w.edKSMC->setText("呼吸内科");
    // Changing the tab reloads the list with the department typed above, without a query click.
    // Tab positions differ from the stored day numbers: Tuesday is tab 2 but day 3, Sunday is tab
    // 7 but day 1.
    w.tabXQ->setCurrentIndex(2);  // "星期二 "
    ASSERT_GT(w.qryYSPBB0->RecordCount(), 0);
    for (int r = 0; r < w.qryYSPBB0->RecordCount(); ++r) EXPECT_EQ(w.qryYSPBB0->DisplayText(r, "PBXQMC"), "星期二");
    // Queued before the click, so that the question whether to stop everything is answered with
    // yes.
    DialogHook::pushAnswer(true);
    QTest::mouseClick(w.btnStopAll, Qt::LeftButton);
    EXPECT_EQ(DialogHook::shown().first().text, "是否把全部排班都停诊!");
    // The question speaks of all schedules, yet only the listed ones may be stopped: the count
    // over the whole view must equal the rows of this tab and department.
    EXPECT_EQ(testdb::scalar("select count(*) from vw_sf_yspbb0 where TZBZ00 = '1'"),
              QString::number(w.qryYSPBB0->RecordCount()));
    EXPECT_EQ(w.qryYSPBB0->DisplayText(0, "TZBZMC"), "停诊");
    w.edKSMC->clear();
    w.tabXQ->setCurrentIndex(0);
    grab(w, "kavrel_schedule_list.png");

    // Enter moves on from the filters and goes back from the list to the department filter.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.edKSMC->setFocus();
    QTest::keyClick(w.edKSMC, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), w.edKSMC) << "Enter leaves the department filter";
    w.dbgYSPBB0->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.edKSMC);

    // "添加" on the Sunday tab presets Sunday.
    w.tabXQ->setCurrentIndex(7);
    QString weekday;
    // The weekday is copied out while the dialog is open, since the test goes on only after the
    // click has returned.
    DialogHook::pushDriver([&](QWidget* d) { weekday = static_cast<TfrmMZSF_YSPBB0_Edit00*>(d)->cbYSPBXQ->currentText(); });
    QTest::mouseClick(w.btnAdd, Qt::LeftButton);
    EXPECT_EQ(weekday, "星期日");
}

}  // namespace
}  // namespace test_schedulewindows
