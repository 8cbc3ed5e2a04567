// The staff card purchase: the staff member's own card to his patient record, in a unit of its own.
#include "cardfixture.h"
#include "cards/cardissue.h"
#include "cards/staffcard.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace test_staffcard {

using cardtest::CardTest;

// Saves here are committed, so the fixture has to undo them by hand in TearDown rather than count
// on a rollback.
class StaffCardTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        DialogHook::activate();
        // Other tests of this program empty the patients and cards: the rows this one needs.
        testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00) values"
                     " (90001, 'YG0000000001', '演示审核员', '女', '19850612', 1), (1, 'MZ0000000001', '张三', '男', '19800115', 1)"
                     " on conflict do nothing;"
                     " update BM_YGBM00 set BRID00 = 90001, XB0000 = '女' where YGBH00 = 2;"
                     " insert into IC_YHXX00 (ICKH00, ICKNBH, ZT0000, BRID00, YGBH00, ICKLB0) values"
                     " ('1000001900002', '1000001900002', '1', null, 2, '0'), ('1000001000001', '1000001000001', '1', 1, null, '0'),"
                     " ('1000001900001', '1000001900001', '1', null, 1, '0'), ('1000001000003', '1000001000003', '2', 3, null, '0')"
                     " on conflict do nothing;"
                     " update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'");
    }
    void TearDown() override {
        // Removes the deposit and account, detaches the card from the patient again and sets the
        // current receipt number back to 0070001. Without this the next run would find the card
        // already assigned and draw another receipt number.
        testdb::exec("delete from SF_BRJFB0 where BRID00 = 90001; delete from SF_BRZHXX where BRID00 = 90001;"
                     " update IC_YHXX00 set BRID00 = null, ICKMM0 = null where ICKH00 = '1000001900002';"
                     " delete from SF_PJSYQK where PJLYID = 71; update BM_PJLYQK set PJDQH0 = '0070001' where PJLYID = 71;"
                     " update XT_XTCS00 set VALUE0 = null where NAME00 = 'SF_PJHSC0'");
        CardTest::TearDown();
    }
    // Builds a save for staff member 2, found by sex alone, so it relies on SetUp having linked
    // that staff row to patient 90001. Only the card and the amount vary between tests.
    static StaffCardSave request(const QString& card, const QString& amount) {
        StaffCardSave s;
        s.patient = FindStaffPatient(QString(), QString(), QStringLiteral("女"));
        s.cardNo = card;
        s.accountCategory = QStringLiteral("门诊预交金");
        s.amountText = amount;
        s.payKind = QStringLiteral("现金");
        s.receiptNo = QStringLiteral("0");
        return s;
    }
};

TEST_F(StaffCardTest, OwnCardAndDepositCommitted) {
    StaffPatient p = FindStaffPatient(QString(), QString(), QStringLiteral("女"));
    ASSERT_TRUE(p.found) << "a search by sex alone takes the first staff record";
    EXPECT_EQ(p.patientId, 90001);
    EXPECT_EQ(p.staffNo, 2);
    // Card 1000001900002 already carries staff number 2 and status 1, but its patient column is
    // still null, so it does not yet count as the patient's card.
    EXPECT_FALSE(p.hasValidCard);
    const StaffCardResult r = SaveStaffCard(request("1000001900002", "30"));
    ASSERT_TRUE(r.saved) << r.message.toStdString();
    // The request passed 0 as its receipt number; the result carries the current number of the
    // receipt batch instead.
    EXPECT_EQ(r.receiptNo, "0070001");
    // Status 1, patient 90001 and staff number 2 joined together give 190001/2.
    EXPECT_EQ(testdb::scalar("select concat(ZT0000, BRID00, '/', YGBH00) from IC_YHXX00 where ICKH00 = '1000001900002'"), "190001/2")
        << "committed: seen by another session";
    EXPECT_EQ(testdb::scalar("select ZYE000 from SF_BRZHXX where BRID00 = 90001"), "30");
    EXPECT_TRUE(FindStaffPatient("DEMOSH", QString(), QString()).hasValidCard);
}

TEST_F(StaffCardTest, AnotherPatientsCardIsRefusedAndRolledBack) {
    struct Case {
        const char* card;
        const char* message;
    } cases[] = {
        {"1000001000001", "该卡已经分配给其他病人，不能再次分配！"},  // patient 1's card
        {"1000001900001", "该卡已经分配给其他病人，不能再次分配！"},  // operator 1's staff card
        {"1000001000003", "卡号1000001000003不是有效卡！"},
    };
    // The second card has no patient, yet its staff number 1 differs from 2, which is enough to
    // refuse it. The third belongs to patient 3 but has status 2, and the invalid-card message is
    // the one expected.
    for (const Case& c : cases) {
        const StaffCardResult r = SaveStaffCard(request(c.card, "10"));
        EXPECT_FALSE(r.saved);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.card;
    }
    // The amount of 10 must leave no movement behind, and the first card must still belong to
    // patient 1.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 = 90001"), "0");
    EXPECT_EQ(testdb::scalar("select BRID00 from IC_YHXX00 where ICKH00 = '1000001000001'"), "1");
}

TEST_F(StaffCardTest, WindowSearchesAndSaves) {
    // Created on the heap because confirming may destroy the window; the guarded pointer below
    // turns null in that case, and a window merely hidden is accepted too.
    auto* w = new TfrmMZSF_YGGICK;
    w->show();
    w->findChild<QLineEdit*>("edBRXM00_1")->setText(QStringLiteral("演示审核员"));
    w->Search();
    EXPECT_EQ(w->findChild<QLineEdit*>("edBRXM00")->text(), "演示审核员");
    w->findChild<QLineEdit*>("edICKH00")->setText("1000001900002");
    w->findChild<QLineEdit*>("edYJJE00")->setText("0");
    // Saves a picture only when the environment variable names a target file, so normal runs write
    // nothing.
    if (qEnvironmentVariableIsSet("KAVREL_STAFFCARD_SHOT")) w->grab().save(qEnvironmentVariable("KAVREL_STAFFCARD_SHOT"));
    ASSERT_TRUE(w->findChild<QPushButton*>("BtnConfirm")->isEnabled());
    QPointer<TfrmMZSF_YGGICK> alive(w);
    w->Confirm();
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    EXPECT_EQ(testdb::scalar("select BRID00 from IC_YHXX00 where ICKH00 = '1000001900002'"), "90001");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 = 90001"), "0") << "amount 0: no movement";
}

// Enter in the badge picker searches by the badge typed; the transfer fields are grey while cash is
// chosen and white for a transfer.
TEST_F(StaffCardTest, BadgeEnterSearchesAndTransferFieldsFollowThePaymentKind) {
    auto* w = new TfrmMZSF_YGGICK;
    QPointer<TfrmMZSF_YGGICK> alive(w);
    w->show();
    auto* badge = w->findChild<QLineEdit*>("edCZY000");
    badge->setText("DEMOSH");
    QTest::keyClick(badge, Qt::Key_Return);
    EXPECT_EQ(w->findChild<QLineEdit*>("edBRXM00")->text(), "演示审核员");
    EXPECT_EQ(w->Patient.patientId, 90001);
    auto* cheque = w->findChild<QLineEdit*>("edZPH000");
    // Cash is in force when the window opens, so the cheque field starts locked and grey.
    EXPECT_TRUE(cheque->isReadOnly());
    EXPECT_TRUE(cheque->styleSheet().contains("#d4d0c8"));
    w->findChild<QRadioButton*>("rbYHZZ00")->setChecked(true);
    EXPECT_FALSE(cheque->isReadOnly());
    EXPECT_TRUE(cheque->styleSheet().contains("white"));
    // Enter in an empty card edit keeps the focus there.
    auto* card = w->findChild<QLineEdit*>("edICKH00");
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Return);
    // focusWidget() reports the focus child inside this window, so the check holds even if the
    // window is not the active one.
    EXPECT_EQ(w->focusWidget(), card);
    // A number read on Enter moves on to the confirm button.
    w->findChild<QLineEdit*>("edYJJE00")->setText("0");
    card->setText("1000001900002");
    QTest::keyClick(card, Qt::Key_Return);
    EXPECT_EQ(card->text(), "1000001900002");
    EXPECT_EQ(w->focusWidget(), w->findChild<QPushButton*>("BtnConfirm"));
    // Deleting through the guarded pointer is harmless if the window is already gone, since it is
    // then null.
    delete alive.data();
}

// Leaving the badge picker with a chosen row puts that staff member's name into the name search.
TEST_F(StaffCardTest, AChosenBadgeFillsTheNameSearch) {
    auto* w = new TfrmMZSF_YGGICK;
    QPointer<TfrmMZSF_YGGICK> alive(w);
    w->show();
    // Qt delivers focus events only within the active window, and the name is filled in when the
    // badge edit loses focus.
    QApplication::setActiveWindow(w);
    auto* badge = w->findChild<TInputEditBDE*>("edCZY000");
    badge->setInputFieldIndex(svBM);
    badge->setFocus();
    // The first letter opens the popup, and the remaining five are typed into the popup's own
    // edit, which together give DEMOSH. Each wait allows up to 20 seconds for the popup to appear
    // or close.
    QTest::keyClick(badge, 'D');
    ASSERT_TRUE(QTest::qWaitFor([&] { return badge->Popup() && badge->Popup()->isVisible(); }, 20000));
    QTest::keyClicks(badge->Popup()->EditInput(), "EMOSH");
    QTest::keyClick(badge->Popup()->EditInput(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !badge->Popup()->isVisible(); }, 20000));
    ASSERT_EQ(badge->text(), "DEMOSH");
    // Moving the focus to another edit is what leaves the picker; the pending events are then
    // processed before the name is checked.
    w->findChild<QLineEdit*>("edBRXB00_1")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w->findChild<QLineEdit*>("edBRXM00_1")->text(), "演示审核员");
    delete alive.data();
}

}  // namespace test_staffcard
