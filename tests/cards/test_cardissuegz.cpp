// The card issue window of the identity-card sites: its checks, the similar-patient list, the card
// edit, the save with the card fees settled in cash and what follows it.
#include "cardfixture.h"
#include "../insurance/insurancefixture.h"
#include "cards/cardissuegz.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"
#include "printing/invoicedispatch.h"
#include "printing/split/invoicesplitwindow.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMessageBox>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace test_cardissuegz {

// The rows share one passing entry and each applies its own change, so the expected message points
// at the rule that row broke. The age rows sit on the limits: 14 still needs a contact while 15
// does not, and 149 passes while 150 is refused. A non-numeric age such as "x1" gets the same
// answer as an empty one.
TEST(IdCardIssueChecks, InTheirOrder) {
    // A row edits the passing entry through change, then names the expected message and the object
    // name of the edit that should receive the focus. Both strings are empty when the entry must
    // pass.
    struct Case {
        std::function<void(CardIssueEntry&)> change;
        const char* message;  // "" passes
        const char* focus;
    } cases[] = {
        {[](CardIssueEntry&) {}, "", ""},
        {[](CardIssueEntry& e) { e.feeClass = "无此费别"; }, "请所输入的费别不是有效的费别,请重新输入!", "edBRFBMC"},
        {[](CardIssueEntry& e) { e.feeClass = "医保"; }, "病人费别输入非法,您所输入的是医保类别,但没有医保卡号相对应!", "edBRFBMC"},
        {[](CardIssueEntry& e) { e.feeClass = "市公医"; }, "省、市公费病人工作单位不能为空!", "edTYDWMC"},
        {[](CardIssueEntry& e) { e.feeClass = "市公医"; e.unitName = "示范单位"; }, "", ""},
        {[](CardIssueEntry& e) { e.ageYears = "14"; }, "年龄小于14岁，联系人不能为空!", "edBRLXXM"},
        {[](CardIssueEntry& e) { e.ageYears = "14"; e.contactName = "家长"; }, "", ""},
        {[](CardIssueEntry& e) { e.ageYears = "15"; }, "", ""},
        {[](CardIssueEntry& e) { e.ageYears = "149"; }, "", ""},
        {[](CardIssueEntry& e) { e.ageYears = "150"; }, "系统设置年龄不能大于等于150岁，请重新输入病人年龄!", "edBRLL00_2"},
        {[](CardIssueEntry& e) { e.ageYears = ""; }, "年龄不能为空值，请重新输入", "edBRLL00_2"},
        {[](CardIssueEntry& e) { e.ageYears = "x1"; }, "年龄不能为空值，请重新输入", "edBRLL00_2"},
        {[](CardIssueEntry& e) { e.certNo = "bad"; }, "公费证号不合法,请重新输入公费证号！", "edGFZH00"},
    };
    // The context supplies what the check would otherwise look up. A fee class outside this list
    // counts as invalid, and certCheck answers 0 to refuse a certificate number and 1 to accept
    // it.
    IdCardIssueCheckContext ctx;
    ctx.feeClasses = {"自费", "医保", "市公医"};
    ctx.insuranceInterface = true;
    ctx.certCheck = [](const QString&, const QString& no) { return no == "bad" ? 0 : 1; };
    for (const Case& c : cases) {
        // A fresh entry per row keeps one row's change, and whatever the check writes into the
        // entry, out of the next row.
        CardIssueEntry e;
        e.feeClass = "自费";
        e.ageYears = "30";
        e.certNo = "0";
        c.change(e);
        // The check also changes the entry it is given: certNo goes in as "0" and must come out
        // empty. A caller has to save the entry as it stands after the check.
        const CardIssueProblem p = CheckIdCardIssueEntry(e, ctx);
        EXPECT_EQ(p.message, QString::fromUtf8(c.message)) << c.message;
        EXPECT_EQ(p.focus, QString::fromLatin1(c.focus)) << c.message;
        // The filled-in values are examined for accepted entries; a refused entry carries no
        // expectation about them.
        if (!p.failed()) {
            EXPECT_EQ(e.idType, "身份证");
            EXPECT_EQ(e.receiptNo, "0");
            EXPECT_TRUE(e.certNo.isEmpty() || e.certNo == "bad") << "a certificate number 0 is cleared";
        }
    }
}

// The name holds a quote, which would end an SQL string literal if it were pasted into the
// statement, so typed values have to travel as binds.
TEST(SimilarPatients, OneBoundSelectByName) {
    const SimilarPatientQuery q = BuildSimilarPatientQuery("O'Brien", "男", " ", "13800000000", "", "汉族", "");
    EXPECT_FALSE(q.sql.contains("O'Brien"));
    EXPECT_FALSE(q.sql.contains("13800000000"));
    EXPECT_TRUE(q.sql.contains("BRXM00 = :xm"));
    EXPECT_TRUE(q.sql.contains("BRLXDH = :brlxdh"));
    // The leading space in the searched text makes it match the whole column name rather than the
    // tail of a longer one.
    EXPECT_FALSE(q.sql.contains(" BRDH00 =")) << "a blank field does not narrow the list";
    EXPECT_FALSE(q.sql.contains("FBMC00 ="));
    // The coalesce lets a null region on file equal an empty one typed. With the region left
    // empty, patients who have a region on file therefore drop out of the list.
    EXPECT_TRUE(q.sql.contains("coalesce(BRDYFW, '') = :dyfw")) << "an empty region filters too";
    // Seven arguments give five binds: name, sex, phone, nation and region. The " " and the first
    // "" are dropped, while the empty region is kept and comes last. The size is asserted first
    // because last() must not be called on an empty list.
    ASSERT_EQ(q.binds.size(), 5);
    EXPECT_EQ(q.binds.last().second, "");
}

// The tests share two seeded cards: 7700001 is blank and free to issue, 7700002 already belongs to
// patient 3. Cleaning up goes by record number, so a patient saved by a test needs a number
// beginning with "GZ" or his rows stay in the database.
class IdCardIssueTest : public cardtest::CardTest {
protected:
    // The name and value pairs handed to the receipt window at its latest opening; they stay empty
    // while no charge has opened it.
    QList<QPair<QString, QString>> receiptArgs;
    void SetUp() override {
        CardTest::SetUp();
        // The copy is taken before the overrides below, so TearDown can put the parameters back
        // for the tests that follow.
        saved = LoadedParameters;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 1001;
        LoadedParameters.SF_FPLXBZ0 = "2";
        LoadedParameters.SF_MZBLH0 = "0";
        LoadedParameters.SF_SYDJSBBGBF = "N";
        LoadedParameters.XT_SGLRKH = "Y";
        // the receipt window the cash charge opens stands in here: what it was handed is kept
        RegisterWindowClass("TfrmMZSF_FP0000_CF0000", [this](const TWindowRequest& r) {
            receiptArgs = r.args;
            return new QWidget;
        });
        // IC_SFDM names fee item 900, priced 10, and that is where the 10.00 in the receipt checks
        // comes from. Item 900 and card 7700001 outlive TearDown, hence the inserts that tolerate
        // an existing row.
        testdb::exec("update XT_XTCS00 set VALUE0 = '900' where NAME00 = 'IC_SFDM';"
                     " insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00) values (900, '诊疗卡工本费', 10) on conflict do nothing;"
                     " insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values"
                     " ('7700001', '7700001', 'CK7700001', 'CK', '0', null, '0', '0'),"
                     " ('7700002', '7700002', 'CK7700002', 'CK', '1', 3, '0', '0') on conflict do nothing");
    }
    void TearDown() override {
        // Fees, settlements and receipts are found through the patient table, so they go before
        // the patients; in the reverse order the subselects would find nobody. Card 7700001
        // returns to blank, and the receipt book goes back to 1000010 so that the next test gets
        // the same number.
        testdb::exec("delete from SF_BRFY00 where BRID00 in (select BRID00 from BM_BRXXB0 where BRBLH0 like 'GZ%');"
                     " delete from SF_JZB000 where BRID00 in (select BRID00 from BM_BRXXB0 where BRBLH0 like 'GZ%');"
                     " delete from SF_PJSYQK where BRID00 in (select BRID00 from BM_BRXXB0 where BRBLH0 like 'GZ%');"
                     " update IC_YHXX00 set ZT0000 = '0', BRID00 = null where ICKH00 = '7700001';"
                     " delete from IC_YHXX00 where ICKH00 = '7700002';"
                     " delete from BM_BRXXB0 where BRBLH0 like 'GZ%'; update BM_PJLYQK set PJDQH0 = '1000010' where PJLYID = 1;"
                     " update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'IC_SFDM'");
        LoadedParameters = saved;
        // The registered factory captures this fixture, so it has to be removed before the fixture
        // object is destroyed.
        UnregisterWindowClass("TfrmMZSF_FP0000_CF0000");
        CardTest::TearDown();
    }
    // Opens the window through the registry, as a caller would. A returnFlag of 0 is the main menu
    // case, where the window stays open after a save, and 1 is the registration case, where it
    // hands the card over and closes. The result is null if the registry yields no window of this
    // class.
    TfrmMZSF_BuyCardInfo_GZ* open(int returnFlag) {
        TWindowRequest r;
        r.className = "TfrmMZSF_BuyCardInfo_GZ";
        r.mode = "门诊病人购卡";
        r.args = {{"ReturnFlag", QString::number(returnFlag)}};
        auto* w = qobject_cast<TfrmMZSF_BuyCardInfo_GZ*>(CreateRegisteredWindow(r));
        return w;
    }
    // Enters the fields a save needs in these tests. The age goes through typeAge, because setText
    // does not emit textEdited as real keystrokes do.
    void fill(TfrmMZSF_BuyCardInfo_GZ* w, const char* card, const char* name, const char* recordNo) {
        w->findChild<QLineEdit*>("edICKH00")->setText(card);
        w->findChild<QLineEdit*>("edBRXM00")->setText(QString::fromUtf8(name));
        w->findChild<QLineEdit*>("edBRBLH0")->setText(recordNo);
        w->findChild<QLineEdit*>("edBRFBMC")->setText("自费");
        typeAge(w, "30");
    }
    // Typed as the clerk types it: the birth date follows the age.
    static void typeAge(TfrmMZSF_BuyCardInfo_GZ* w, const char* age) {
        auto* e = w->findChild<QLineEdit*>("edBRLL00_2");
        // Key clicks insert into the text already there, so the edit is emptied first; typing "30"
        // behind an old "40" would otherwise give "4030".
        e->clear();
        QTest::keyClicks(e, age);
    }
    TLoadedParameters saved;
};

// Opened from the main menu: the patient saved with his card, the card fee settled in cash on a
// receipt numbered from the operator's book, the clerk told what to take; the window stays open,
// cleared for the next patient.
TEST_F(IdCardIssueTest, SaveSettlesTheCardFeeInCashAndClears) {
    DialogHook::activate();
    ASSERT_TRUE(IsWindowClassRegistered("TfrmMZSF_BuyCardInfo_GZ"));
    auto* w = open(0);
    ASSERT_NE(w, nullptr);
    w->show();
    cardtest::settle();
    fill(w, "7700001", "身份证病人", "GZ2026001");
    auto* confirm = w->findChild<QPushButton*>("BtnConfirm");
    ASSERT_TRUE(confirm->isEnabled());
    // A second confirm while the save runs does nothing.
    int again = 0;
    // The callback runs in the middle of the save and confirms again at the "patient" step. Had
    // that second confirm started another save, the step would be reported again and the count
    // would pass 1.
    CardIssueServices().stepDone = [&](const QString& step) {
        if (step == "patient") {
            w->BtnConfirmClick();
            ++again;
        }
    };
    DialogHook::pushAnswer(true);  // "请确认您所输入的信息是否正确?"
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The callback refers to locals of this test while the services object outlives it, so it is
    // taken out as soon as the click returns.
    CardIssueServices().stepDone = nullptr;
    EXPECT_EQ(again, 1);
    EXPECT_TRUE(shownTexts().contains("恭喜,门诊病人建卡登记操作成功! 请向病人收取现金: 10.00 元")) << shownTexts().join("|").toStdString();
    EXPECT_TRUE(receiptArgs.contains(qMakePair(QStringLiteral("CallerMode"), QStringLiteral("1"))));
    const QString id = testdb::scalar("select BRID00 from BM_BRXXB0 where BRBLH0 = 'GZ2026001'");
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 where BRXM00 = '身份证病人'"), "1") << "one patient";
    // The card has gone from state 0 to state 1 and now carries the new patient's number.
    EXPECT_EQ(testdb::scalar("select concat(ZT0000, '/', BRID00) from IC_YHXX00 where ICKH00 = '7700001'"), "1/" + id);
    // One string checks three things: the amount 10.00, the printed number 1000010 taken from the
    // book, and that the receipt's FZPJH0 is its own PJH000, which PostgreSQL prints as "t".
    EXPECT_EQ(testdb::scalar("select concat(j.ZFJE00, '/', q.PJXH00, '/', q.FZPJH0 = q.PJH000) from SF_JZB000 j"
                             " join SF_PJSYQK q on q.PJH000 = j.PJH000 where j.BRID00 = " + id),
              "10.00/1000010/t");
    EXPECT_EQ(testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1"), "1000011") << "the book moved on";
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where JZDH00 = 0 and BRID00 = " + id), "0") << "nothing left open";
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRZHXX where BRID00 = " + id), "0") << "no prepayment account";
    EXPECT_GT(w->SettlementNo, 0);
    EXPECT_TRUE(w->isVisible()) << "the window stays for the next patient";
    EXPECT_TRUE(w->findChild<QRadioButton*>("ckFYBCZ")->isChecked());
    EXPECT_TRUE(w->findChild<QLineEdit*>("edBRXM00")->text().isEmpty());
    EXPECT_TRUE(w->findChild<QComboBox*>("edBRXB00")->currentText().isEmpty()) << "not its default";
    EXPECT_TRUE(w->findChild<QComboBox*>("edBRDYFW")->currentText().isEmpty());
    EXPECT_TRUE(w->findChild<QLineEdit*>("edICKH00")->text().isEmpty());
    EXPECT_TRUE(w->findChild<QLineEdit*>("edBRLL00_2")->text().isEmpty()) << "the age is emptied, not taken from today";
    EXPECT_FALSE(confirm->isEnabled());
    // When the variable is set, it names the file that receives a picture of the refilled window.
    // Nothing is saved or checked in this branch.
    if (qEnvironmentVariableIsSet("KAVREL_CARDISSUEGZ_SHOT")) {
        fill(w, "7700001", "身份证病人", "GZ2026002");
        w->resize(900, 640);
        w->grab().save(qEnvironmentVariable("KAVREL_CARDISSUEGZ_SHOT"));
    }
    w->close();
}

// The card fee's receipt opens in the split window itself (the stand-in is taken away): splitting
// offered, the card fee's invoice loaded with the serial of the book on both pages' serials.
TEST_F(IdCardIssueTest, TheCardFeeReceiptOpensInTheSplitWindow) {
    DialogHook::activate();
    UnregisterWindowClass("TfrmMZSF_FP0000_CF0000");  // the real window comes back
    const auto standIn = qScopeGuard([] {                // for TearDown to take away again
        RegisterWindowClass("TfrmMZSF_FP0000_CF0000", [](const TWindowRequest&) { return new QWidget; });
    });
    // Starts from "0" so that the "1" recorded by the driver proves that the card charge switched
    // the mode on its way to the window.
    SplitWindowMode = "0";
    auto* w = open(0);
    ASSERT_NE(w, nullptr);
    w->show();
    cardtest::settle();
    fill(w, "7700001", "身份证病人", "GZ2026003");
    QStringList seen;
    // with drivers queued every box is a real one: the question answered Yes, the cash box closed,
    // then the split window looked at and left
    const DialogHook::Driver driver = [&](QWidget* d) {
        auto* split = qobject_cast<TfrmMZSF_FP0000_CF0000*>(d);
        if (!split) {
            // The button is chosen by its role and not by its caption, so the same driver answers
            // Yes to the question and OK to the cash notice.
            if (auto* box = qobject_cast<QMessageBox*>(d))
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::YesRole || box->buttonRole(b) == QMessageBox::AcceptRole) {
                        b->click();
                        break;
                    }
            return;
        }
        // The values are read while the window is open and compared later, because the expected
        // invoice number is known only once the database has been queried.
        seen << SplitWindowMode << QString::number(CurrentInvoiceId) << split->edit(0, "edFPXH0")->text()
             << split->edit(1, "edFPXH0")->text() << split->label(0, "lbHJJE")->text()
             << QString::number(split->btnAdd->isVisible()) << QString::number(split->PageControl->isTabVisible(1));
        split->BtnExit->click();
    };
    // One driver for each window that appears: the question, the cash notice and the split window.
    // The same function serves all three since it looks at the type of window it is given.
    for (int n = 0; n < 3; ++n) DialogHook::pushDriver(driver);
    QTest::mouseClick(w->findChild<QPushButton*>("BtnConfirm"), Qt::LeftButton);
    const QString id = testdb::scalar("select BRID00 from BM_BRXXB0 where BRBLH0 = 'GZ2026003'");
    ASSERT_FALSE(id.isEmpty()) << shownTexts().join("|").toStdString();
    const QString invoice = testdb::scalar("select PJH000 from SF_JZB000 where BRID00 = " + id);
    EXPECT_EQ(seen, QStringList({"1", invoice, "1000010", "1000010", "10.00", "1", "1"})) << shownTexts().join("|").toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_PJSYQK where CFYPJH = " + invoice), "0") << "closed: nothing split";
    w->close();
}

// Opened by the registration window: the card goes to its card edit and this window closes.
TEST_F(IdCardIssueTest, HandsTheCardToTheRegistrationWindow) {
    DialogHook::activate();
    QMainWindow main;
    auto* mdi = new QMdiArea(&main);
    main.setCentralWidget(mdi);
    auto* reg = new QWidget;
    // A plain widget is enough as the target: the hand-over is satisfied by the object names
    // frmMZSF_BRGH00 and edICKH00, not by a C++ type. Renaming either object in the registration
    // window would break the link without a compile error.
    reg->setObjectName("frmMZSF_BRGH00");
    auto* regCard = new QLineEdit(reg);
    regCard->setObjectName("edICKH00");
    mdi->addSubWindow(reg)->show();
    auto* w = open(1);
    mdi->addSubWindow(w)->show();
    main.show();
    cardtest::settle();
    fill(w, "7700001", "挂号病人", "GZ2026003");
    DialogHook::pushAnswer(true);
    // The window may be deleted when it closes, so it is watched through a QPointer, which turns
    // null in that case. Do not use w itself after the confirm.
    QPointer<TfrmMZSF_BuyCardInfo_GZ> alive(w);
    w->BtnConfirmClick();
    cardtest::settle();
    EXPECT_EQ(regCard->text(), "7700001");
    EXPECT_TRUE(alive.isNull() || !alive->isVisible()) << "closed after the hand-over";
}

// With no registration window open the hand-over opens one, the registration desk's module: without
// its menu rights the clerk is told so and none opens (the card is issued all the same); with them
// it opens and takes the card.
TEST_F(IdCardIssueTest, OpensTheRegistrationWindowOnlyWithItsRight) {
    DialogHook::activate();
    // The test issues two cards, and the first is used up even though the registration window is
    // refused. The second issue therefore needs another blank card.
    testdb::exec("insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values"
                 " ('7700003', '7700003', 'CK7700003', 'CK', '0', null, '0', '0') on conflict do nothing");
    // TearDown does not know card 7700003. The guard deletes it on every way out of the test,
    // including a failed ASSERT, which returns early.
    const auto cleanUp = qScopeGuard([] { testdb::exec("delete from IC_YHXX00 where ICKH00 = '7700003'"); });
    int opened = 0;
    QPointer<QLineEdit> regCard;
    RegisterWindowClass("TfrmMZSF_BRGH00", [&](const TWindowRequest&) {
        ++opened;
        auto* reg = new QWidget;
        reg->setObjectName("frmMZSF_BRGH00");
        regCard = new QLineEdit(reg);
        regCard->setObjectName("edICKH00");
        return reg;
    });
    // The factory refers to opened and regCard. This guard is declared after them and so runs
    // before they are destroyed, leaving no factory that points at dead locals.
    const auto standInGone = qScopeGuard([] { UnregisterWindowClass("TfrmMZSF_BRGH00"); });
    QMainWindow main;
    auto* mdi = new QMdiArea(&main);
    main.setCentralWidget(mdi);
    main.show();
    const QString refusal = QStringLiteral("您没有使用门诊病人挂号登记的权限!");
    auto issue = [&](const char* card, const char* recordNo) {
        auto* w = open(1);
        mdi->addSubWindow(w)->show();
        cardtest::settle();
        fill(w, card, "挂号病人", recordNo);
        // Clearing here drops texts from earlier boxes, so the checks for the refusal after each
        // call see the boxes of that one save.
        DialogHook::clear();
        DialogHook::pushAnswer(true);
        w->BtnConfirmClick();
        cardtest::settle();
    };
    {
        // The rights are missing for the life of this object. The closing brace gives them back,
        // and the second issue below depends on that.
        testdb::RightsTaken noRegistration({"Action_GH_GH00", "Action_GH_GHGZ"});
        issue("7700001", "GZ2026004");
        EXPECT_EQ(opened, 0);
        EXPECT_TRUE(shownTexts().contains(refusal)) << shownTexts().join("|").toStdString();
        EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where ICKH00 = '7700001' and BRID00 is not null"), "1");
    }
    issue("7700003", "GZ2026005");
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(shownTexts().contains(refusal));
    ASSERT_FALSE(regCard.isNull());
    EXPECT_EQ(regCard->text(), "7700003");
}

// The card edit takes only a blank stocked card, also from the read button; at XT_SGLRKH "N" a typed
// number is refused while a swipe (Enter within 200 ms) is taken.
TEST_F(IdCardIssueTest, CardEditTakesOnlyBlankStockedCards) {
    DialogHook::activate();
    auto* w = open(0);
    w->show();
    // Keyboard focus takes hold only in an active window, and a disabled edit would not take the
    // Return key, so both are arranged before the key is sent.
    QApplication::setActiveWindow(w);
    cardtest::settle();
    auto* card = w->findChild<QLineEdit*>("edICKH00");
    card->setEnabled(true);
    card->setFocus();
    // This card is seeded in state 1 with an owner, so it is in stock but not blank. It has to be
    // refused and the edit emptied.
    card->setText("7700002");
    QTest::keyClick(card, Qt::Key_Return);
    EXPECT_FALSE(shownTexts().isEmpty()) << "refused";
    EXPECT_TRUE(card->text().isEmpty());
    // The read button hands over a card in any state; the window judges it the same way.
    DialogHook::clear();
    cardInReader("7700002", "SLE4442");
    LoginIniSettings.PatientCardKinds = "SLE4442;";
    // The card kinds are set in the ini settings first and then loaded; the reader would not see
    // the change in the other order.
    LoadCardReaderSettings();
    w->ReadCardClick();
    EXPECT_TRUE(card->text().isEmpty()) << shownTexts().join("|").toStdString();
    // Typed or swiped.
    LoadedParameters.XT_SGLRKH = "N";
    fill(w, "7700001", "刷卡病人", "GZ2026004");
    w->Swipe.KeyPressed('7', QString());
    // Moves the start of the input back by a second instead of sleeping. The Enter then arrives
    // about 1000 ms after the first key, well over the 200 ms limit, and counts as typed.
    w->Swipe.CardInputStartTime = w->Swipe.CardInputStartTime.addMSecs(-1000);
    w->Swipe.KeyPressed(Qt::Key_Return, "7700001");
    DialogHook::clear();
    w->BtnConfirmClick();
    EXPECT_TRUE(shownTexts().contains("您所输入的卡号非法,系统要求从读卡器中读取!"));
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 where BRBLH0 = 'GZ2026004'"), "0");
    // The same card and record number can be used again because the refused attempt wrote no
    // patient. This time the start is left alone, so Enter follows within moments and the input
    // counts as swiped.
    fill(w, "7700001", "刷卡病人", "GZ2026004");
    w->Swipe.KeyPressed('7', QString());
    w->Swipe.KeyPressed(Qt::Key_Return, "7700001");
    EXPECT_EQ(w->Swipe.CardSwipedFlag(), "Y");
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w->BtnConfirmClick();
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 where BRBLH0 = 'GZ2026004'"), "1") << shownTexts().join("|").toStdString();
    w->close();
}

// At SF_ZGFBJLKKHXZ "Y" a staff fee class needs a card beginning "888": leaving the fee class with
// another card clears it; with such a card it stays.
TEST_F(IdCardIssueTest, StaffClassNeedsACardBeginning888) {
    DialogHook::activate();
    LoadedParameters.SF_ZGFBJLKKHXZ = "Y";
    auto* w = open(0);
    w->show();
    cardtest::settle();
    auto* card = w->findChild<QLineEdit*>("edICKH00");
    auto* feeClass = w->findChild<QLineEdit*>("edBRFBMC");
    // 8870001 shares just two digits with the prefix, which shows that all three are compared. The
    // card and the fee class are set anew in each round because a refusal empties the fee class.
    for (const char* number : {"7700001", "8870001", "8880001"}) {
        DialogHook::clear();
        card->setText(number);
        feeClass->setText("本院职工");
        QTest::keyClick(feeClass, Qt::Key_Return);
        const bool staffCard = QByteArray(number).startsWith("888");
        EXPECT_EQ(shownTexts().contains("该病人是职工病人,职工病人的诊疗卡卡号必须以888开头,该卡号不是以888开头!"), !staffCard)
            << number;
        EXPECT_EQ(feeClass->text(), staffCard ? "本院职工" : "") << number;
    }
    // Other classes take any card.
    DialogHook::clear();
    card->setText("7700001");
    feeClass->setText("自费");
    QTest::keyClick(feeClass, Qt::Key_Return);
    EXPECT_EQ(feeClass->text(), "自费");
    EXPECT_TRUE(shownTexts().isEmpty());
    w->close();
}

// The similar list shows who is on file by name and what was typed, and only advises.
TEST_F(IdCardIssueTest, SimilarPatientsWhileTyping) {
    DialogHook::activate();
    // The query narrows by sex, region and nation as well as by name. Region and nation are not
    // entered below, so the stored row has to agree with what the window starts with. The card row
    // supplies the number expected in the first column.
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, BRDYFW, BRLXDH)"
                 " values (990001, 'GZOLD01', '同名病人', '女', '19800101', 1, '本市', '13900000001');"
                 " update BM_BRXXB0 set BRMZ00 = '汉族' where BRID00 = 990001;"
                 " insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00)"
                 " values ('7700009', '7700009', 'CK', '1', 990001, '0', '0') on conflict do nothing");
    auto* w = open(0);
    w->show();
    cardtest::settle();
    auto* grid = w->findChild<QTableWidget*>("grdSimilar");
    w->findChild<QComboBox*>("edBRXB00")->setCurrentText("女");
    w->findChild<QLineEdit*>("edBRXM00")->setText("同名病人");
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), "7700009");
    // The phone differs in its last digit, and setting the text alone has to refresh the list,
    // without Enter or a button.
    w->findChild<QLineEdit*>("edBRLXDH")->setText("13900000002");
    EXPECT_EQ(grid->rowCount(), 0) << "another contact phone";
    w->findChild<QLineEdit*>("edBRLXDH")->setText("13900000001");
    EXPECT_EQ(grid->rowCount(), 1);
    // Saving the same person again is asked about, and allowed.
    w->findChild<QLineEdit*>("edICKH00")->setText("7700001");
    w->findChild<QLineEdit*>("edBRBLH0")->setText("GZ2026005");
    w->findChild<QLineEdit*>("edBRFBMC")->setText("自费");
    typeAge(w, "40");
    // Two answers are queued because this save asks twice: whether to go on with a patient already
    // on file, and whether the entered data is right.
    DialogHook::pushAnswer(true);
    DialogHook::pushAnswer(true);
    w->BtnConfirmClick();
    EXPECT_TRUE(shownTexts().contains("该病人已建卡，是否继续？？"));
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 where BRXM00 = '同名病人'"), "2");
    w->close();
    testdb::exec("delete from IC_YHXX00 where ICKH00 = '7700009'; delete from BM_BRXXB0 where BRID00 = 990001");
}

}  // namespace test_cardissuegz

namespace test_cardissuegz {

// "读身份证(&S)" through the simulated reader: the fields filled, the age first and then the exact
// birth date of the card; the similar list follows the name.
TEST_F(IdCardIssueTest, IdentityCardReadFillsTheWindow) {
    DialogHook::activate();
    // QFile::copy does not overwrite, so the test directory must not hold the library yet. Without
    // it there is no reader to load, hence the ASSERT.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_BIN_DIR "/libsdtapi.so"), dir.file("libsdtapi.so")));
    dir.write("sdtapi-sim.ini", "[card]\nname=李四\nsex=2\nnation=03\nbirth=19851231\naddress=示范市东湖路2号\n"
                                "id=440104198512311234\nauthority=示范市公安局\nvalidity=2015010120350101\n");
    auto* w = open(0);
    w->show();
    cardtest::settle();
    w->Button1Click();
    EXPECT_EQ(w->findChild<QLineEdit*>("edBRXM00")->text(), "李四");
    EXPECT_EQ(w->findChild<QComboBox*>("edBRXB00")->currentText(), "女");
    EXPECT_EQ(w->findChild<QComboBox*>("edBRMZ00")->currentText(), "回族");
    // Typing an age moves the birth date, so the window has to set the card's date after the age.
    // In the other order 31 December 1985 would give way to a date derived from the age.
    EXPECT_EQ(w->findChild<QDateEdit*>("edBRCSRQ")->date(), QDate(1985, 12, 31)) << "the card's own date stays";
    // The age is the difference of the years, whether or not the birthday has passed. On 1 June
    // 2025 this gives 2025 - 1985 = 40, although the person is still 39.
    EXPECT_EQ(w->findChild<QLineEdit*>("edBRLL00_2")->text(), QString::number(QDate::currentDate().year() - 1985));
    EXPECT_EQ(w->findChild<QLineEdit*>("edBRZJBH")->text(), "440104198512311234");
    EXPECT_EQ(w->findChild<QLineEdit*>("edBRJTDZ")->text(), "示范市东湖路2号");
    // No card on the reader: shown, nothing changes.
    DialogHook::clear();
    dir.write("sdtapi-sim.ini", "[reader]\nfind=0\n");
    // A name different from the one read earlier tells an untouched field from one refilled with
    // the previous card's data.
    w->findChild<QLineEdit*>("edBRXM00")->setText("王五");
    w->Button1Click();
    EXPECT_FALSE(shownTexts().isEmpty());
    EXPECT_EQ(w->findChild<QLineEdit*>("edBRXM00")->text(), "王五");
    w->close();
}

// The insured first visit through the interface program: the patient filled from its reply.
TEST_F(IdCardIssueTest, InsuredFirstVisitThroughTheInterface) {
    DialogHook::activate();
    LoadedParameters.XT_YBFSJK = "Y";
    LoadedParameters.SF_YBBRXB = "1";
    const QString folder = dir.path() + "/YBJK";
    QDir().mkpath(folder);
    LoginIniSettings.InsuranceDir = folder;
    LoginIniSettings.RuralCoopDir.clear();
    CurrentExchangeDir = folder;
    RailwayPatientFlag = false;
    // The exchange settings and state are globals, so what an earlier test left there is cleared
    // before the interface is called.
    InsuranceExchangeState.clear();
    // The reply gives the age as 46 and no birth date, so the birth year is worked out as the
    // current year less 46, for example 1980 in 2026. The sex code 1 has to appear as 男.
    dir.write("YBJK/yysfjk-sim.ini", "[values]\ncardno=YB880001\nid0000=440100198001010011\nxming0=医保身份证病人\n"
                                     "xbie00=1\nbrnl00=46\ndwmc00=示范机械厂\ndqmc00=本市\ngrzhye=12.5\nfzxmc0=市医保中心\n");
    insurance_fixture::Sim sim(folder);
    ASSERT_TRUE(sim.started());
    auto* w = open(0);
    w->show();
    cardtest::settle();
    auto* insured = w->findChild<QRadioButton*>("ckYBCZBR");
    // A click on a disabled radio button does nothing, so this separates a window without the
    // interface from a failed call.
    ASSERT_TRUE(insured->isEnabled());
    DialogHook::pushAnswer(true);
    QTest::mouseClick(insured, Qt::LeftButton);
    ASSERT_EQ(w->InsuredFlag, "Y") << shownTexts().join("|").toStdString();
    EXPECT_EQ(w->findChild<QLineEdit*>("edBRXM00")->text(), "医保身份证病人");
    EXPECT_TRUE(w->findChild<QLineEdit*>("edBRXM00")->isReadOnly());
    EXPECT_EQ(w->findChild<QComboBox*>("edBRXB00")->currentText(), "男");
    EXPECT_EQ(w->findChild<QDateEdit*>("edBRCSRQ")->date().year(), QDate::currentDate().year() - 46);
    EXPECT_EQ(w->findChild<QLineEdit*>("edBRFBMC")->text(), "医保");
    EXPECT_EQ(w->findChild<QLineEdit*>("edYBICKH")->text(), "YB880001");
    EXPECT_EQ(w->findChild<QComboBox*>("edYBZXMC")->currentText(), "市医保中心") << "the card's category stays";
    // Answered No: back to the first radio, nothing asked of the interface.
    QTest::mouseClick(w->findChild<QRadioButton*>("ckFYBCZ"), Qt::LeftButton);
    EXPECT_TRUE(w->findChild<QLineEdit*>("edBRXM00")->text().isEmpty());
    // The click has already moved the mark to the insured radio when the question appears, so on
    // No the window itself has to move it back.
    DialogHook::pushAnswer(false);
    QTest::mouseClick(insured, Qt::LeftButton);
    EXPECT_TRUE(w->findChild<QRadioButton*>("ckFYBCZ")->isChecked());
    w->close();
}

// The age takes digits and the nation only a choice from its list, yet Tab still leaves both and the
// arrow keys still choose a nation.
TEST_F(IdCardIssueTest, AgeAndNationRefuseTypedTextOnly) {
    auto* w = open(0);
    ASSERT_NE(w, nullptr);
    w->show();
    auto* age = w->findChild<QLineEdit*>("edBRLL00_2");
    age->clear();
    age->setFocus();
    QTest::keyClicks(age, "3a");
    EXPECT_EQ(age->text(), "3");
    QTest::keyClick(age, Qt::Key_Tab);
    // The window's own focusWidget is asked because it follows the focus chain even when the test
    // window is not the active one.
    EXPECT_NE(w->focusWidget(), age) << "Tab leaves the age";
    auto* nation = w->findChild<QComboBox*>("edBRMZ00");
    nation->setFocus();
    const QString before = nation->currentText();
    // The event is built by hand because keyClicks types Latin characters. Left alone, a combo box
    // searches its list for the typed text, and 回 would jump to 回族.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("回"));
    QApplication::sendEvent(nation, &typed);
    EXPECT_EQ(nation->currentText(), before) << "a typed letter chooses nothing";
    QTest::keyClick(nation, Qt::Key_Down);
    EXPECT_NE(nation->currentText(), before) << "the arrow chooses the next nation";
    QTest::keyClick(nation, Qt::Key_Tab);
    EXPECT_NE(w->focusWidget(), nation) << "Tab leaves the nation";
    w->close();
}

}  // namespace test_cardissuegz
