/*
 * Tests the handing out of card ranges to cashiers at three levels: the save procedure with its
 * refusals, the dialog that collects a range, and the window that lists hand-outs beside the daily
 * balances. The dialogs run modally, so answers and drivers are queued in DialogHook before the
 * click that opens them. Rows are checked through testdb as well as through the window's own
 * queries. Because saves are committed, the fixture keeps a copy of the hand-out table and refills
 * the table from it after each test.
 */
#include "cards/cardhandout.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "testdb.h"
#include "windowshot.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace test_cardhandout {

namespace {

class HandOut : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        DialogHook::activate();
        saved_ = LoginSession;
        connectAs(4);
        LoginSession.OperatorName = "演示制卡员";
        LoginSession.HospitalShortName = "示范一院";
        // The copy is made before the first test changes anything; `if not exists` then keeps that
        // first copy for the tests that follow, so it is not overwritten by rows a test has added.
        testdb::exec("create table if not exists kvtest_iclyqk as select * from IC_ICLYQK");
    }
    void TearDown() override {
        DbTest::TearDown();
        // This comes after DbTest::TearDown, so the program's own unit is over before the tables
        // are reset from outside. The balances are just emptied, since they are calculated from
        // hand-outs and issued cards.
        testdb::exec("delete from IC_ICLYQK; insert into IC_ICLYQK select * from kvtest_iclyqk; delete from IC_ICYE00");
        LoginSession = saved_;
        DialogHook::clear();
    }
    static QString lastText() { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }
    TLoginSession saved_;
};

TEST_F(HandOut, ProcedureRefusesBadRangesAndCounts) {
    struct Case { QString cashier, first, last, count, message; };
    // The cases reach the checks one after another: missing number, range, count, cashier. As text
    // "1000" sorts before "999", yet the range 999 to 1000 is accepted, so the order is not a
    // plain text comparison; "A.200" to "A.100" shows that a prefix does not switch the check off.
    const Case cases[] = {
        {"1", "", "A100", "1", "请输入起始号和终止号!"},
        {"1", "1000001000300", "1000001000299", "2", "终止号不能小于起始号!"},
        {"1", "A.200", "A.100", "2", "终止号不能小于起始号!"},
        {"1", "999", "1000", "0", "领用数必须大于0!"},
        {"77", "1", "2", "2", "请重新输入收费员!"},
        {"1", "999", "1000", "2", ""},
    };
    const QString before = testdb::scalar("select count(*) from IC_ICLYQK");
    for (const Case& c : cases) {
        DialogHook::clear();
        TIcHandOut h{0, c.cashier, QString(), c.first, c.last, c.count};
        EXPECT_EQ(SaveIcHandOut(h, "1"), c.message.isEmpty()) << c.first.toStdString();
        EXPECT_EQ(lastText(), c.message) << c.first.toStdString();
        EXPECT_FALSE(dm().DBHis.inTransaction()) << "each save ends its unit";
    }
    // Six calls, one accepted: the refusals must not add a row.
    EXPECT_EQ(testdb::scalar("select count(*) from IC_ICLYQK").toInt(), before.toInt() + 1);
    // The row reads as cashier 1, count 2 and operator 4, the last from connectAs(4) in SetUp.
    EXPECT_EQ(testdb::scalar("select concat(ICSYR0, ' ', ICKLYS, ' ', CZY000) from IC_ICLYQK where ICQSH0 = '999'"), "1 2 4");
}

TEST_F(HandOut, DialogNeedsEveryFieldAndAStaffNumber) {
    TFrmMZSF_ICGL00_Edit00 d;
    d.SetMode("添加");
    EXPECT_EQ(d.btnOK->text(), "添加(&A)");
    EXPECT_FALSE(d.btnOK->isEnabled());
    d.edICQSH0->setText("X1");
    d.edICZZH0->setText("X9");
    // Typed as keys, because setText goes past the validator and key handling of a QLineEdit.
    QTest::keyClicks(d.edICKLYS, "9a");
    EXPECT_EQ(d.edICKLYS->text(), "9") << "the count takes digits only";
    d.edSYRXM0->setText("演示收费员");
    EXPECT_FALSE(d.btnOK->isEnabled());
    // A single blank is enough to enable the button, which looks for text in the fields; whether
    // the staff number exists is judged at the click.
    d.edICSYR0->setText(" ");
    EXPECT_TRUE(d.btnOK->isEnabled());
    DialogHook::pushAnswer(true);
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_EQ(lastText(), "请重新输入收费员!");
    DialogHook::pushAnswer(false);
    d.edICSYR0->setText("1");
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_EQ(lastText(), "确认要进行添加操作?");
    // The dialog's result is still its initial 0, so Confirm has not closed it.
    EXPECT_EQ(d.result(), 0) << "No keeps the dialog open";
    d.SetMode("删除");
    EXPECT_FALSE(d.edICQSH0->isEnabled());
    EXPECT_EQ(d.btnOK->text(), "删除(&D)");
}

TEST_F(HandOut, WindowAddsAndEditsAHandOutAndShowsTheBalance) {
    TFrmMZSF_ICLYQK w;
    w.show();
    EXPECT_FALSE(w.btnDelete->isVisible());
    EXPECT_EQ(w.dtpKSRQ->date(), QDate::currentDate());
    QTest::mouseClick(w.btnQuery, Qt::LeftButton);
    ASSERT_EQ(w.qryLYQK->RecordCount(), 2) << "the demo hand-outs of today";
    EXPECT_TRUE(w.btnEdit->isEnabled());
    EXPECT_EQ(w.qryICYE->DisplayText(0, "ZWXM00"), "演示收费员");
    EXPECT_EQ(w.qryICYE->DisplayText(0, "BQLICK"), "50");
    EXPECT_EQ(w.qryICYE->DisplayText(0, "BQYE00"), "50");
    // An open transaction is allowed here, as reading may have begun one; it must not hold
    // anything the client wrote.
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient()) << "the balances are not left open";

    // Add: the dialog is filled and confirmed by a driver.
    DialogHook::pushDriver([](QWidget* dlg) {
        auto* d = qobject_cast<TFrmMZSF_ICGL00_Edit00*>(dlg);
        ASSERT_NE(d, nullptr);
        d->edICQSH0->setText("1000001000200");
        d->edICZZH0->setText("1000001000219");
        d->edICKLYS->setText("20");
        d->edSYRXM0->setText("演示收费员");
        d->edICSYR0->setText("1");
        // Confirm asks before it saves, so the Yes has to be queued first. The ASSERT above leaves
        // just this driver and not the test.
        DialogHook::pushAnswer(true);
        d->Confirm();
    });
    QTest::mouseClick(w.btnAdd, Qt::LeftButton);
    ASSERT_EQ(w.qryLYQK->RecordCount(), 3);
    // Rows count from 0, so 2 is the third. The edit below works on this selection without
    // choosing a row again.
    EXPECT_EQ(w.grdLYQK->Row(), 2) << "the last row is selected after adding";
    EXPECT_EQ(w.CurrentHandOut().FirstNo, "1000001000200");
    // 50 from the demo hand-outs and the 20 just added.
    EXPECT_EQ(w.qryICYE->DisplayText(0, "BQLICK"), "70");

    // Edit the current row: the dialog comes filled from it.
    QString shownFirst;
    // The driver notes the first number before changing anything, which shows that the dialog was
    // filled from the selected row.
    DialogHook::pushDriver([&](QWidget* dlg) {
        auto* d = qobject_cast<TFrmMZSF_ICGL00_Edit00*>(dlg);
        ASSERT_NE(d, nullptr);
        shownFirst = d->edICQSH0->text();
        EXPECT_EQ(d->btnOK->text(), "修改(&E)");
        d->edICKLYS->setText("15");
        d->edICZZH0->setText("1000001000214");
        DialogHook::pushAnswer(true);
        d->Confirm();
    });
    QTest::mouseClick(w.btnEdit, Qt::LeftButton);
    EXPECT_EQ(shownFirst, "1000001000200");
    EXPECT_EQ(testdb::scalar("select concat(ICZZH0, ' ', ICKLYS) from IC_ICLYQK where ICQSH0 = '1000001000200'"),
              "1000001000214 15");
    // The edit replaces the 20 by 15 instead of adding to it: 50 + 15 = 65.
    EXPECT_EQ(testdb::scalar("select BQYE00 from IC_ICYE00 where YGBH00 = 1 and CZRQ00 = to_char(sysdate(), 'YYYYMMDD')"),
              "65");
    SaveWindowShot(w, "kavrel-iclyqk.png");
}

TEST_F(HandOut, BalancesCarryOverFromDayToDay) {
    testdb::exec("insert into IC_ICLYQK values (9001, 2, 'B1', 'B9', 9, '20200101', 4, null, null),"
                 " (9002, 2, 'C1', 'C5', 5, '20200103', 4, null, null)");
    // Cashier 2 issues one card on the middle day, which has no hand-out, so that day gets a
    // balance row from the issue alone.
    testdb::exec("insert into IC_YHXX00 (ICKH00, ZT0000, FKCZY0, FKRQ00) values ('KVT-ISSUED', '1', 2, '20200102')");
    RefreshCardBalances(QDate(2020, 1, 1), QDate(2020, 1, 3));
    // Each part reads carried over + handed out - issued = balance, and each balance opens the
    // next day: 0+9-0=9, then 9+0-1=8, then 8+5-0=13. The date limit keeps today's rows out.
    EXPECT_EQ(testdb::scalar("select string_agg(concat(CZRQ00, ':', SQYE00, '+', BQLICK, '-', BQFS00, '=', BQYE00), ' '"
                             " order by CZRQ00) from IC_ICYE00 where YGBH00 = 2 and CZRQ00 < '2021'"),
              "20200101:0+9-0=9 20200102:9+0-1=8 20200103:8+5-0=13");
    // TearDown resets the hand-outs and balances but not the cards, so this card has to go here.
    testdb::exec("delete from IC_YHXX00 where ICKH00 = 'KVT-ISSUED'");
}

}  // namespace
}  // namespace test_cardhandout
