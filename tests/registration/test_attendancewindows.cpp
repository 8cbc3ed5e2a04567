/*
 * Drives the surcharge rule window and the attendance window as a user would, then compares what
 * they show with what the database holds. Clicks and keys go to the real buttons and edits, while
 * DialogHook drivers and answers, queued beforehand, play the part of the user in the dialogs
 * those clicks open. Some tests skip the windows and call TFeeRules or TAttendance directly, where
 * the rule itself matters more than the screen. The steps within a test build on the rows left by
 * earlier ones, so their order and the expected counts belong together.
 */
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/pickers.h"
#include "printing/reportpreview.h"
#include "registration/additionalfeewindows.h"
#include "registration/attendancewindow.h"
#include "shell/windowregistry.h"
#include "windowtest.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace test_attendancewindows {

namespace {
using registration_tests::previewedPages;

// With no message shown this gives an empty string instead of calling last() on an empty list, so
// a missing message fails the comparison rather than stopping the run.
QString lastShown() { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }
}  // namespace

// Fixture for the tests that write data. The three names given to WindowTest are the tables these
// tests insert into or update; a test that writes to another table has to consider that list too.
class Maintenance : public registration_tests::WindowTest {
protected:
    Maintenance() : WindowTest({"SF_FJGHF0", "SF_YSCZXX", "SF_YSGHHB"}) {}
    // The department is set after the base has run, so this value is the one in force when the
    // test body starts.
    void SetUp() override {
        WindowTest::SetUp();
        LoginSession.DeptId = 1001;
    }
};

// Both windows are looked up by class name as text, so renaming a class without its registration
// shows up here and not at compile time.
TEST(Registry, TheMenuOpensBothWindows) {
    EXPECT_TRUE(IsWindowClassRegistered("TfrmMZSF_GHFJF0"));
    EXPECT_TRUE(IsWindowClassRegistered("TfrmMZSF_YSTZQR"));
}

TEST_F(Maintenance, FeeRuleChecksBeforeAnythingIsSent) {
    // The first two rows leave a field out and get the incomplete message. The last two are filled
    // in but are not exactly one of the two permitted words; "初诊 " with its trailing blank shows
    // that the text is not trimmed before it is compared.
    const struct {
        const char *kind, *category, *item, *message;
    } cases[] = {{"", "普通门诊", "诊查费", "你所输入的数据不完整,请重新输入!"},
                 {"初诊", "", "诊查费", "你所输入的数据不完整,请重新输入!"},
                 {"初诊 ", "普通门诊", "诊查费", "病人类别只能输入初诊或复诊类别!"},
                 {"首诊", "普通门诊", "诊查费", "病人类别只能输入初诊或复诊类别!"}};
    for (const auto& c : cases) {
        TFeeRuleEntry e;
        e.visitKind = QString::fromUtf8(c.kind);
        e.category = QString::fromUtf8(c.category);
        e.itemName = QString::fromUtf8(c.item);
        // The item number is filled in for every case, so a refusal can't come from a missing
        // item; that is checked separately below.
        e.itemId = "9002";
        EXPECT_EQ(TFeeRules::Check(e).message, QString::fromUtf8(c.message)) << c.kind << c.category;
    }
    // Here the item name is given while its number, the text before it, is empty. The result also
    // names the field at fault, by the name of the dialog's edit.
    TFeeRuleEntry e{0, "复诊", "普通门诊", "", "", "", "诊查费", false};
    EXPECT_EQ(TFeeRules::Check(e).field, "edXMMC00") << "an item name without its item";
}

TEST_F(Maintenance, FeeRulesAddEditDeleteThroughTheDialog) {
    connectAs(9);  // the administrator holds 门诊挂号附加费
    TfrmMZSF_GHFJF0 w;
    EXPECT_FALSE(w.btnEdit->isEnabled()) << "empty until queried";
    // A letter in the department filter opens the picker searching for it; the letter itself
    // does not stay in the filter.
    QString searched = "none";
    // The driver has to be queued before the key is sent, because the picker opens during that key
    // press. The starting value "none" tells a picker that did not open from one that opened with
    // an empty search.
    DialogHook::pushDriver([&](QWidget* d) {
        auto* p = qobject_cast<TfrmMZSF_ShowBMMC*>(d);
        ASSERT_TRUE(p);
        searched = p->SearchEdit()->text();
    });
    QTest::keyClick(w.edBMMC00, Qt::Key_H);
    EXPECT_EQ(searched, "h");
    EXPECT_EQ(w.edBMMC00->text(), "");
    QTest::mouseClick(w.btnQuery, Qt::LeftButton);
    ASSERT_EQ(w.qryFJGHF0->RecordCount(), 3) << "the demo's rules";
    EXPECT_TRUE(w.btnEdit->isEnabled());
    EXPECT_EQ(w.qryFJGHF0->DisplayText(0, "BRLBMC"), "初诊");

    // Adding without a department sends no department; the rule applies to every department.
    DialogHook::pushDriver([](QWidget* d) {
        auto* dlg = static_cast<TfrmMZSF_GHFJF0_EDIT00*>(d);
        EXPECT_EQ(dlg->windowTitle(), "门诊挂号附加费->添加");
        EXPECT_FALSE(dlg->ckSYBZ00->isHidden());
        dlg->cbBRLB00->setCurrentText("复诊");
        dlg->cbGHLBMC->setCurrentText("急诊");
        dlg->edSFXMID->setText("9002");
        dlg->edXMMC00->setText("诊查费");
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(w.btnAdd, Qt::LeftButton);
    // The dialog's words are stored as codes: 复诊 as 1 and 急诊 as 3. The department must be null,
    // not an empty text.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_FJGHF0 where FJBRLB = '1' and FJGHLB = 3 and FJGHKS is null"), "1");
    EXPECT_EQ(w.qryFJGHF0->RecordCount(), 4) << "reloaded";

    // The same rule again is refused by the procedure; the dialog stays open with its input.
    bool stayed = false;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* dlg = static_cast<TfrmMZSF_GHFJF0_EDIT00*>(d);
        dlg->cbBRLB00->setCurrentText("复诊");
        dlg->cbGHLBMC->setCurrentText("急诊");
        dlg->edSFXMID->setText("9002");
        dlg->edXMMC00->setText("诊查费");
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        // Visibility is read inside the driver, straight after the click on OK, while the dialog
        // still exists. Once the driver returns, the pointer must not be used.
        stayed = dlg->isVisible();
    });
    QTest::mouseClick(w.btnAdd, Qt::LeftButton);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(lastShown(), "该附加费记录已经存在,不能重复输入!");
    // Three demo rules and the one added above make four; a fifth would mean the refused insert
    // was kept.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_FJGHF0"), "4") << "rolled back, nothing left";

    // Filtering by department; the edit keeps the row's department number even when its name is cleared.
    w.edBMMC00->setText("呼吸内科");
    QTest::mouseClick(w.btnQuery, Qt::LeftButton);
    ASSERT_EQ(w.qryFJGHF0->RecordCount(), 2);
    // The id is taken before the edit, so the check below finds the same rule even if the reload
    // changes the row order.
    const QString id = w.qryFJGHF0->DisplayText(0, "FJID00");
    DialogHook::pushDriver([](QWidget* d) {
        auto* dlg = static_cast<TfrmMZSF_GHFJF0_EDIT00*>(d);
        EXPECT_TRUE(dlg->ckSYBZ00->isHidden());
        // Only the name is cleared, and the number 2101 must survive. If it were lost, concat
        // would skip the null and the check below would read "1/" instead of "1/2101".
        dlg->edBMMC00->clear();
        dlg->cbGHLBMC->setCurrentText("普通门诊");
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(w.btnEdit, Qt::LeftButton);
    EXPECT_EQ(testdb::scalar("select concat(FJGHLB, '/', FJGHKS) from SF_FJGHF0 where FJID00 = " + id), "1/2101");

    // The timer in previewedPages can fire only while the click is running an event loop, so the
    // print click has to be passed in and not made beforehand. If no finished preview turns up,
    // the document comes back empty and the page count check fails.
    const ReportDocument doc = previewedPages([&] { QTest::mouseClick(w.btnPrint, Qt::LeftButton); });
    ASSERT_GE(doc.pageCount(), 1);
    EXPECT_EQ(doc.textsNamed(0, "QRLabel1")[0].text, "示范一院门诊挂号附加费");

    w.edBMMC00->clear();
    QTest::mouseClick(w.btnQuery, Qt::LeftButton);
    w.dbgFJGHF0->SetCurrentCell(0, 0);
    const QString first = w.qryFJGHF0->DisplayText(0, "FJID00");
    DialogHook::pushDriver([](QWidget* d) {
        auto* dlg = static_cast<TfrmMZSF_GHFJF0_EDIT00*>(d);
        // Deleting goes through the same dialog class with its fields locked, and OK there is the
        // confirmation.
        EXPECT_FALSE(dlg->cbBRLB00->isEnabled());
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(w.btnDelete, Qt::LeftButton);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_FJGHF0 where FJID00 = " + first), "0");
}

TEST_F(Maintenance, AddingForAllDepartmentsMakesOneRulePerOutpatientDepartment) {
    connectAs(9);  // the administrator holds 门诊挂号附加费
    TFeeRuleEntry e{0, "初诊", "急诊", "", "", "9002", "诊查费", true};
    ASSERT_EQ(TFeeRules::Save(e, "1", true), TMaintenanceResult::Saved);
    // The expected number is read from the department table, so the test holds whatever
    // departments the demo data contains.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_FJGHF0 where FJGHLB = 3"),
              testdb::scalar("select count(*) from BM_BMBM00 where BMXZ00 = '1'"));
    // The entry still asks for all departments, but the last argument of Save is false, and that
    // wins. Using 复诊 keeps this rule apart from the 初诊 rules saved above, so the count can be
    // exactly one.
    TFeeRuleEntry edit{0, "复诊", "急诊", "", "", "9001", "挂号费", true};
    ASSERT_EQ(TFeeRules::Save(edit, "1", false), TMaintenanceResult::Saved) << "the box not shown: one rule";
    EXPECT_EQ(testdb::scalar("select count(*) from SF_FJGHF0 where FJGHLB = 3 and FJBRLB = '1'"), "1");
}

TEST_F(Maintenance, StatisticsRatesInTheDefaultNumberText) {
    // Three records of one doctor with one stopped, 200 of another with one stopped, two with none.
    testdb::exec("insert into SF_YSCZXX (GHHBID, GHKSBH, GHYSBH, GHMZSJ, TZBZ00, QRBZ00) "
                 "select 800000 + g, 2202, 205, '20200101', case when g = 1 then '1' else '0' end, 'Y' from generate_series(1, 3) g");
    // One stopped out of 200 gives 199 / 200 = 99.5% and 1 / 200 = .5%, which pins down both the
    // dropped trailing zeros and the missing zero before the point.
    testdb::exec("insert into SF_YSCZXX (GHHBID, GHKSBH, GHYSBH, GHMZSJ, TZBZ00, QRBZ00) "
                 "select 810000 + g, 2201, 204, '20200102', case when g = 7 then '1' else '0' end, 'Y' from generate_series(1, 200) g");
    testdb::exec("insert into SF_YSCZXX (GHHBID, GHKSBH, GHYSBH, GHMZSJ, TZBZ00, QRBZ00) values "
                 "(820001, 2101, 201, '20200101', '0', 'Y'), (820002, 2101, 201, '20200101', '2', 'Y'), "
                 "(820003, 2101, 201, '20200101', '1', 'N')");
    TGridQuery q;
    // Both ends of the range count: the rows of doctor 204 lie on its last day, those of the other
    // two on its first.
    TAttendance::LoadStatistics(q, "20200101", "20200102", "", "");
    ASSERT_EQ(q.RecordCount(), 3);
    QStringList got;
    for (int r = 0; r < q.RecordCount(); ++r)
        got << q.DisplayText(r, "GHYSMC") + " " + q.DisplayText(r, "YCZ000") + " " + q.DisplayText(r, "CZL000") + " " +
                   q.DisplayText(r, "TZL000");
    // Sorting makes the comparison independent of the order in which the query returns the
    // doctors.
    got.sort();
    EXPECT_EQ(got, QStringList({"刘洋 200 99.5% .5%", "张伟 2 100% 0%", "陈静 3 66.67% 33.33%"}))
        << "state 2 counts as attended; an unconfirmed record is left out";
}

TEST_F(Maintenance, ConfirmingADayCopiesItsTablesOnceAndListsThem) {
    const QString yesterday = AppClock::now().date().addDays(-1).toString("yyyyMMdd");
    const QString today = AppClock::now().date().toString("yyyyMMdd");
    // Three tables for today: one open, one already in state 2, and one belonging to hospital 002,
    // which neither the list nor the confirmation may touch.
    testdb::exec("insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0, TZBZ00, SFZJGH, YYID00) values "
                 "(970001, '" + today + "', '06:00:00', '07:00:00', 2202, 205, 3, 10, '0', '0', '001'), "
                 "(970002, '" + today + "', '13:00:00', '13:30:00', 2202, 205, 3, 10, '2', '1', '001'), "
                 "(970003, '" + today + "', '06:00:00', '07:00:00', 2101, 201, 3, 10, '0', '0', '002')");
    // Marks the demo's own tables of today as confirmed, so that just the rows inserted above are
    // still waiting and the counts below are exact.
    testdb::exec("update SF_YSGHHB set TZQRBZ = 'Y' where GHMZSJ = '" + today + "' and GHHBID < 970000");
    Tparameter params;
    params.append({"SF_MZHBGLSFZNCLBYYS", "Y"});
    LoginSession.ParamCache = &params;
    TfrmMZSF_YSTZQR w;
    EXPECT_TRUE(w.dtpJSRQ00->isHidden());
    EXPECT_FALSE(w.btnConfirm->isEnabled());
    QTest::mouseClick(w.btnQuery, Qt::LeftButton);
    ASSERT_EQ(w.qryYSGHHB->RecordCount(), 2) << "hospital 002's table is not listed";
    EXPECT_TRUE(w.btnConfirm->isEnabled());
    EXPECT_FALSE(w.btnDelete->isEnabled());
    // The caption follows the current row: 停诊 while the table is open, 恢复 for the row in state 2
    // further down.
    EXPECT_EQ(w.btnStop->text(), "停诊(&T)");
    QTest::mouseClick(w.btnStop, Qt::LeftButton);
    EXPECT_EQ(testdb::scalar("select TZBZ00 from SF_YSGHHB where GHHBID = 970001"), "1");

    DialogHook::pushAnswer(true);
    QTest::mouseClick(w.btnConfirm, Qt::LeftButton);
    // Each entry reads id, state, confirmation mark. The stop made a moment ago is copied as 1,
    // and state 2 is carried over unchanged.
    EXPECT_EQ(testdb::scalar("select string_agg(concat(GHHBID, ':', TZBZ00, QRBZ00), ',' order by GHHBID) from SF_YSCZXX "
                             "where GHMZSJ = '" + today + "'"),
              "970001:1Y,970002:2Y");
    EXPECT_EQ(testdb::scalar("select TZQRBZ from SF_YSGHHB where GHHBID = 970003"), "N") << "another hospital's day stays open";
    // Confirmed tables drop out of the list, so the reload finds nothing and says so.
    EXPECT_EQ(w.qryYSGHHB->RecordCount(), 0);
    EXPECT_EQ(lastShown(), "系统查找不到满足条件的信息!");
    // A second confirmation finds nothing to copy.
    EXPECT_TRUE(TAttendance::ConfirmDay(today));
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YSCZXX where GHMZSJ = '" + today + "'"), "2");
    LoginSession.ParamCache = nullptr;

    // The attendance list of yesterday and today: the demo's week, and the two new records.
    w.rbCZXXCX->setChecked(true);
    EXPECT_FALSE(w.dtpJSRQ00->isHidden());
    w.dtpKSRQ00->setDate(AppClock::now().date().addDays(-1));
    w.edYSXM->setText("陈静");
    QTest::mouseClick(w.btnQuery, Qt::LeftButton);
    const int count = w.qryYSCZXX->RecordCount();
    ASSERT_GE(count, 2);
    EXPECT_TRUE(w.btnExport->isEnabled());
    // -1 stands for not found. The row in state 2 is required, but one in state 0 depends on the
    // demo data, so that part of the test is skipped without it.
    int attended = -1, stopped = -1;
    for (int r = 0; r < count; ++r) {
        if (w.qryYSCZXX->DisplayText(r, "GHHBID") == "970002") stopped = r;
        if (w.qryYSCZXX->DisplayText(r, "TZBZ00") == "0") attended = r;
    }
    ASSERT_GE(stopped, 0);
    w.dbgYSCZXX->SetCurrentCell(stopped, 0);
    EXPECT_EQ(w.btnStop->text(), "恢复(&T)");
    DialogHook::pushAnswer(true);
    QTest::mouseClick(w.btnDelete, Qt::LeftButton);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YSCZXX where GHHBID = 970002"), "0");
    if (attended >= 0) {
        // The deletion may have shifted the rows, so the list is queried again and the row looked
        // up afresh instead of reusing the old index.
        QTest::mouseClick(w.btnQuery, Qt::LeftButton);
        for (int r = 0; r < w.qryYSCZXX->RecordCount(); ++r)
            if (w.qryYSCZXX->DisplayText(r, "TZBZ00") == "0") w.dbgYSCZXX->SetCurrentCell(r, 0);
        // The loop may move the current cell several times, so the id is read from the row finally
        // selected, the one the delete button will act on.
        const QString id = w.qryYSCZXX->DisplayText(w.dbgYSCZXX->Row(), "GHHBID");
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        EXPECT_EQ(lastShown(), "出诊断中记录已被使用,不能再被删除!");
        EXPECT_EQ(testdb::scalar("select count(*) from SF_YSCZXX where GHHBID = " + id), "1");
    }
    (void)yesterday;

    w.rbCZXXTJ->setChecked(true);
    EXPECT_EQ(w.btnQuery->text(), "统计");
    QTest::mouseClick(w.btnQuery, Qt::LeftButton);
    // The test leaves 陈静 in the doctor filter, so the statistics hold a single line.
    ASSERT_EQ(w.qryTJ->RecordCount(), 1);
    EXPECT_FALSE(w.btnStop->isEnabled());
    w.setMinimumSize(1280, 560);
    w.show();
    QApplication::processEvents();
    w.grab().save("/tmp/kavrel_attendance_statistics.png");
    const ReportDocument doc = previewedPages([&] { QTest::mouseClick(w.btnPrint, Qt::LeftButton); });
    ASSERT_GE(doc.pageCount(), 1);
    EXPECT_EQ(doc.textsNamed(0, "QRLabel1")[0].text, "示范一院出诊信息统计");
    EXPECT_TRUE(doc.textsNamed(0, "lblYY")[0].text.startsWith("日期:"));
    doc.pageImage(0, 100).save("/tmp/kavrel_attendance_print.png");
    EXPECT_TRUE(doc.writePdf("/tmp/kavrel_attendance_print.pdf"));
}

TEST_F(Maintenance, AFailedConfirmationIsRolledBackAndShown) {
    const QString today = AppClock::now().date().toString("yyyyMMdd");
    testdb::exec("insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0) values "
                 "(971001, '" + today + "', '05:00:00', '06:00:00', 2202, 205, 3, 10)");
    // The last step fails at the server: the records copied before it go too.
    testdb::exec("create or replace function kvtest_fail() returns trigger language plpgsql as $$ begin raise exception 'disk full'; end $$");
    // The copy inserts into SF_YSCZXX and passes; the error comes when the confirmation then
    // updates SF_YSGHHB. That leaves copied rows to be undone, which an earlier failure would not.
    testdb::exec("create trigger kvtest_fail before update on SF_YSGHHB for each row execute function kvtest_fail()");
    // EXPECT and not ASSERT, so that a failure here still reaches the drop below; while the
    // trigger exists, every row update of the table fails.
    EXPECT_FALSE(TAttendance::ConfirmDay(today));
    testdb::exec("drop trigger kvtest_fail on SF_YSGHHB");
    // A server error is shown as a message of kind "detail", and it must be the last one shown.
    EXPECT_EQ(DialogHook::shown().last().kind, "detail");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YSCZXX where GHHBID = 971001"), "0") << "the copy was undone";
}

}  // namespace test_attendancewindows
