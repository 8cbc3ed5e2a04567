#include "cardfixture.h"
#include "windowshot.h"
#include "cards/cardstock.h"
#include "foundation/appclock.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/dbgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace test_cardstock {

namespace {

class CardStock : public cardtest::CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        DialogHook::activate();
        connectAs(4);
        LoginSession.OperatorName = "演示制卡员";
        LoginSession.DeptId = 1002;
        savedParams_ = LoadedParameters;
        fixtureRowsOnMainUnit = false;
        clean();
        // Rows of its own: other tests of this program replace the demo cards.
        testdb::exec(
            "insert into IC_KLDM00 (KLDH00, KLWBMC, KLLB00, KHQZBH, SYBZ00) values ('SLE4442', '院内IC卡', '0', null, '1'),"
            " ('CK', '院内磁卡', '0', null, '2'), ('YB-CPUK', '医保CPU卡', '1', 'YB', '3')"
            " on conflict (KLDH00) do update set KLWBMC = excluded.KLWBMC, KLLB00 = excluded.KLLB00,"
            " KHQZBH = excluded.KHQZBH, SYBZ00 = excluded.SYBZ00;"
            "insert into IC_YYID00 (YYID00, YYMC00, BZ0000) values ('000001', '本院', '0'), ('000002', '二院', '1')"
            " on conflict (YYID00) do update set BZ0000 = excluded.BZ0000;"
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00) values (9911, 'KVT9911', '周九九'), (9912, 'KVT9912', '郑十三');"
            "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, SFDJ00) values (9912, 1, 0, '0');"
            "insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, ICKJE0, YWCZ00) values"
            " ('1000001990001', '1000001990001', 'M1', 'SLE4442', '1', 9911, '0', null, '0'),"
            " ('KVT-VOID', 'KVT-VOID', 'M2', 'SLE4442', '3', 9911, '0', null, '0'),"
            " ('1000001990003', '1000001990003', 'M3', 'SLE4442', '3', 9912, '0', 10.00, '0'),"
            " ('KVT-OUTSIDE', '1000002000077', '1000002000077', 'SLE4442', '0', null, '2', null, '9'),"
            " ('KVT6200001', 'KVT6200001', 'KVT6200001', 'CK', '0', null, '0', null, '0')");
    }
    void clean() {
        testdb::exec("delete from IC_YHXX00 where ICKH00 like 'KVT%' or ICKH00 like '100000199%' or ICKH00 in ('1000002000099', 'YB990001', '6300001');"
                     "delete from SF_BRJFB0 where BRID00 in (9911, 9912); delete from SF_BRZHXX where BRID00 in (9911, 9912);"
                     "delete from BM_BRXXB0 where BRID00 in (9911, 9912)");
    }
    void TearDown() override {
        LoadedParameters = savedParams_;
        clean();
        CardTest::TearDown();
    }
    static QString lastText() { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }
    TLoadedParameters savedParams_;
};

TEST_F(CardStock, OtherHospitalCardsAreCheckedBeforeRegistering) {
    struct Case { QByteArray number; QString message; };
    const Case cases[] = {
        {"10000", "该卡号10000不能在本院登记，请确认"},
        {"1000009000001", "该卡号1000009000001不能在本院登记，请确认"},
        {"1000001000099", "该卡号：1000001000099是本院卡不能当外院卡登记，请确认"},
        {"1000002000077", "该卡号：1000002000077在数据库中已经存在，请确认"},
        {"1000002000099", ""},
    };
    TfrmIC_YWKDJ w;
    w.rbQTYYK->setChecked(true);
    ASSERT_EQ(w.cbKLDH00->currentText(), "SLE4442");
    for (const Case& c : cases) {
        DialogHook::clear();
        cardInReader(c.number);
        w.ReadCard();
        EXPECT_EQ(w.edICKNBH->text(), QString::fromLatin1(c.number));
        EXPECT_EQ(lastText(), c.message) << c.number.constData();
        EXPECT_EQ(w.btnRegister->isEnabled(), c.message.isEmpty()) << c.number.constData();
    }
}

TEST_F(CardStock, OutsideCardIsStockedUnderTheKindItWasReadWith) {
    TfrmIC_YWKDJ w;
    w.rbQTYYK->setChecked(true);
    w.cbKLDH00->setCurrentText("CK");
    ASSERT_EQ(w.cbKLDH00->currentIndex(), 1) << "the second kind of the hospital class";
    cardInReader("1000002000099", "CK");
    w.ReadCard();
    ASSERT_TRUE(w.btnRegister->isEnabled()) << lastText().toStdString();
    DialogHook::pushAnswer(true);
    w.Register();
    EXPECT_EQ(lastText(), "其他医院卡登记成功,是否对下一张卡登记");
    EXPECT_FALSE(w.btnRegister->isEnabled());
    EXPECT_EQ(testdb::scalar("select concat(ZT0000, KLDH00, ' ', YWCZ00, ' ', RKCZY0) from IC_YHXX00 where ICKH00 = '1000002000099'"),
              "0CK 9 4");
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

TEST_F(CardStock, InsuranceCardRegistersWithItsFaceNumber) {
    LoginIniSettings.PatientCardKinds = "ALL;";
    LoadCardReaderSettings();
    TfrmIC_YWKDJ w;
    ASSERT_TRUE(w.rbYBK->isChecked());
    EXPECT_EQ(w.cbKLDH00->currentText(), "YB-CPUK");
    reader("[card]\nkind=YB-CPUK\ncardno=990001\n");  // the kind's prefix "YB" comes with the read
    w.ReadCard();
    ASSERT_TRUE(w.btnRegister->isEnabled()) << lastText().toStdString();
    DialogHook::pushAnswer(false);
    w.show();
    w.Register();
    EXPECT_EQ(lastText(), "医保卡登记成功,是否对下一张卡登记");
    EXPECT_FALSE(w.isVisible()) << "No closes the window";
    EXPECT_EQ(testdb::scalar("select string_agg(concat(ICKH00, ' ', KMH000, ' ', KLDH00, ' ', YWCZ00), ';') from IC_YHXX00 where YWCZ00 = '8' and RKCZY0 = 4"),
              "YB990001 YB990001 YB-CPUK 8");
}

TEST_F(CardStock, OnlyABlankCardLeavesTheStock) {
    testdb::exec("insert into IC_YHXX00 (ICKH00, ICKNBH, ZT0000, ICKLB0) values ('KVT-BLANK', 'KVT-BLANK', '0', '0')");
    TfrmMZSF_YWKRK0_CANCEL w;
    struct Case { QString card, message; bool enabled; };
    const Case cases[] = {
        {"1000001990001", "卡号为:1000001990001也被使用，系统不允许进行取消入库登记！", false},
        {"KVT-NONE", "系统查找不到卡号为:KVT-NONE对应的卡的信息！", false},
        {"KVT-BLANK", "", true},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        w.edICKH00->setText(c.card);
        QTest::keyClick(w.edICKH00, Qt::Key_Return);
        EXPECT_EQ(lastText(), c.message) << c.card.toStdString();
        EXPECT_EQ(w.edICKH00->text().isEmpty(), !c.enabled) << "a refused card empties the edit";
        EXPECT_EQ(w.btnCancelStock->isEnabled(), c.enabled);
    }
    QTest::mouseClick(w.btnCancelStock, Qt::LeftButton);
    EXPECT_EQ(lastText(), "恭喜，院外卡取消入库操作成功！");
    EXPECT_TRUE(w.edICKH00->text().isEmpty());
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where ICKH00 = 'KVT-BLANK'"), "0");
    // A card given out meanwhile is refused by the procedure itself.
    EXPECT_FALSE(CancelCardStock("1000001990001"));
    EXPECT_EQ(DialogHook::shown().last().kind, "detail");
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

TEST_F(CardStock, VoidCardDepositGoesToTheAccountOnce) {
    TfrmMZSF_CARD00_ZFKHS0 w;
    w.Collect();
    EXPECT_EQ(lastText(), "请输入就诊卡号!");
    cardInReader("1000001990001");
    w.ReadCard();
    EXPECT_EQ(lastText(), "该卡不是失效卡,非法操作!");
    EXPECT_TRUE(w.edICKH00->text().isEmpty());
    cardInReader("1000001990003");
    w.ReadCard();
    ASSERT_EQ(w.edICKH00->text(), "1000001990003");
    DialogHook::pushAnswer(true);
    w.Collect();
    EXPECT_EQ(lastText(), "恭喜,失效卡回收成功,该卡对应的卡的押金已转入到病人的预交金账户中!");
    EXPECT_EQ(Money::fromDbText(testdb::scalar("select ZYE000 from SF_BRZHXX where BRID00 = 9912 and JFLBID = 1")),
              Money::fromDbText("10.00"));
    EXPECT_EQ(testdb::scalar("select concat(ICKJE0, ' ', HSCZY0) from IC_YHXX00 where ICKH00 = '1000001990003'"), "0.00 4");
    EXPECT_EQ(testdb::scalar("select concat(JFJE00, ' ', ZFFSMC, ' ', JFCZY0) from SF_BRJFB0 where BRID00 = 9912"), "10.00 转账 4");
    EXPECT_FALSE(CollectVoidCard("1000001990003")) << "a second desk finds it collected";
    EXPECT_EQ(lastText(), "该卡已回收,不能重复回收!");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 = 9912"), "1");
}

TEST_F(CardStock, MagneticCardsTypedOrSwiped) {
    LoadedParameters.XT_SGLRKH = "N";
    TfrmMZSF_CKRKDJ w;
    w.show();
    QTest::keyClicks(w.edICKH00, "KVT6200001");
    EXPECT_EQ(lastText(), "该卡号：KVT6200001在数据库中已经存在，请确认");
    EXPECT_FALSE(w.btnStock->isEnabled());
    w.edICKH00->clear();
    // Typed slowly: refused under XT_SGLRKH "N". The first key's time is taken; set back as if the
    // number had taken 250 ms to type, so no pause of the test decides it.
    QTest::keyClicks(w.edICKH00, "6300001");
    ASSERT_TRUE(w.Swipe.CardInputStartTime.isValid());
    w.Swipe.CardInputStartTime = AppClock::now().addMSecs(-250);
    QTest::keyClick(w.edICKH00, Qt::Key_Return);
    ASSERT_TRUE(w.btnStock->isEnabled());
    EXPECT_EQ(w.Swipe.CardSwipedFlag(), "N");
    QTest::mouseClick(w.btnStock, Qt::LeftButton);
    EXPECT_EQ(lastText(), "您所输入的卡号非法,系统要求从读卡器中读取!");
    EXPECT_TRUE(w.edICKH00->text().isEmpty());
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where ICKH00 = '6300001'"), "0");
    // Swiped: the reader's keys come within 200 ms (the first key's time as if just now, however
    // slowly a loaded machine delivered them).
    QTest::keyClicks(w.edICKH00, "6300001");
    w.Swipe.CardInputStartTime = AppClock::now().addMSecs(-5);
    QTest::keyClick(w.edICKH00, Qt::Key_Return);
    EXPECT_EQ(w.Swipe.CardSwipedFlag(), "Y");
    DialogHook::pushAnswer(true);
    QTest::mouseClick(w.btnStock, Qt::LeftButton);
    EXPECT_EQ(lastText(), "院内卡入库登记成功,是否对下一张卡登记");
    EXPECT_TRUE(w.edICKH00->text().isEmpty());
    EXPECT_FALSE(w.btnStock->isEnabled());
    EXPECT_EQ(testdb::scalar("select concat(ZT0000, coalesce(KLDH00, '-'), YWCZ00, KMH000) from IC_YHXX00 where ICKH00 = '6300001'"),
              "0-06300001");
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

TEST_F(CardStock, QueryListsEveryCardOrOneWithItsPatient) {
    // More cards than one batch: the list starts with the first 200 in card-number order and
    // reads the rest as it is scrolled.
    testdb::exec("insert into IC_YHXX00 (ICKH00, ICKNBH, ZT0000, ICKLB0, YWCZ00)"
                 " select concat('KVT-B', lpad(n::text, 3, '0')), concat('KVT-B', n), '0', '0', '0'"
                 " from generate_series(1, 250) n");
    TfrmIC_KXXXXCX w;
    w.show();
    QTest::mouseClick(w.btnRefresh, Qt::LeftButton);
    SaveWindowShot(w, "kavrel-kxxxxcx.png");
    EXPECT_EQ(w.qryCards->RecordCount(), 200);
    EXPECT_TRUE(w.qryCards->CanFetchMore());
    EXPECT_EQ(w.qryCards->DisplayText(0, "ICKH00"), testdb::scalar("select min(ICKH00) from IC_YHXX00"));
    w.grdCards->scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_GT(w.qryCards->RecordCount(), 200) << "scrolling to the end reads the next batch";
    w.qryCards->FetchAll();
    EXPECT_EQ(QString::number(w.qryCards->RecordCount()), testdb::scalar("select count(*) from IC_YHXX00"));
    EXPECT_EQ(w.qryCards->DisplayText(w.qryCards->RecordCount() - 1, "ICKH00"),
              testdb::scalar("select max(ICKH00) from IC_YHXX00"));
    testdb::exec("delete from IC_YHXX00 where ICKH00 like 'KVT-B%'");
    w.edICKH00->setText("KVT-VOID");
    QTest::keyClick(w.edICKH00, Qt::Key_Return);
    ASSERT_EQ(w.qryCards->RecordCount(), 1);
    EXPECT_EQ(w.qryCards->DisplayText(0, "ZTMC00"), "作废卡");
    EXPECT_EQ(w.qryCards->DisplayText(0, "KLWBMC"), "院内IC卡");
    ASSERT_TRUE(w.qryPatient->Active());
    EXPECT_EQ(w.qryPatient->DisplayText(0, "BRXM00"), "周九九");
    w.edICKH00->setText("KVT-OUTSIDE");  // in stock: no patient
    QTest::keyClick(w.edICKH00, Qt::Key_Return);
    EXPECT_FALSE(w.qryPatient->Active());
    w.edICKH00->setText("KVT-NONE");
    QTest::keyClick(w.edICKH00, Qt::Key_Return);
    EXPECT_EQ(lastText(), "系统没有查找到满足条件的就诊卡信息！");
}

}  // namespace
}  // namespace test_cardstock
