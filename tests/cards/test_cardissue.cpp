// The card issue: amounts as typed, age and birth date, record numbers, the save as one unit and
// the window driven as a clerk would.
#include "cardfixture.h"
#include "../insurance/insurancefixture.h"
#include "cards/cardissue.h"
#include "cards/cardissuewindow.h"
#include "cards/frontpagesheet.h"
#include "printing/receipts/prepayreceipt.h"
#include "printing/reportform.h"
#include "printing/reportlayer.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace test_cardissue {

using cardtest::CardTest;

// An ASSERT needs a function returning void and leaves just this helper, so a test goes on after a
// failed write. The text is stored as UTF-8.
void writeFile(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}
// A log that does not exist reads as empty text, so a check for a request that never happened
// fails as a normal expectation.
QString readLog(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// NotANumber stands for text that is no plain decimal, such as an exponent, full-width digits or a
// thousands comma. Illegal stands for a number that cannot be an amount: "12.345" has three
// decimals and "-5" is negative, while "-0" is read as 0.00. Empty text counts as 0.00, not as a
// mistake.
TEST(CardIssueAmount, PlainDecimalTextOnly) {
    struct Case {
        const char* text;
        AmountReading reading;
        const char* amount;
    } cases[] = {
        {"", AmountReading::Ok, "0.00"},        {"100", AmountReading::Ok, "100.00"},
        {"0.29", AmountReading::Ok, "0.29"},    {"-0", AmountReading::Ok, "0.00"},
        {"12.345", AmountReading::Illegal, ""}, {"-5", AmountReading::Illegal, ""},
        {"123456789012345", AmountReading::Illegal, ""},
        {"1e3", AmountReading::NotANumber, ""}, {"１２", AmountReading::NotANumber, ""},
        {"1,000", AmountReading::NotANumber, ""}, {".", AmountReading::NotANumber, ""},
    };
    for (const Case& c : cases) {
        Money m;
        EXPECT_EQ(ReadDepositAmount(QString::fromUtf8(c.text), m), c.reading) << c.text;
        // A refused text has no amount to compare, so the value is looked at for Ok alone.
        if (c.reading == AmountReading::Ok) {
            EXPECT_EQ(m.toString(), QString::fromLatin1(c.amount)) << c.text;
        }
    }
    Money m;
    // In binary floating point 0.29 * 100 is slightly below 29 and would be cut to 28; the amount
    // must not pass through such a value.
    ReadDepositAmount("0.29", m);
    EXPECT_EQ(m.toFen(), 29) << "exact fen, never 28";
}

// Today is passed in, so the results do not depend on the day of the run. From 1 January 2000 to
// 31 March 2026 it is 26 full years and 2 full months.
TEST(CardIssueAge, BirthDateAndAge) {
    const QDate today(2026, 3, 31);
    int y = 0, m = 0;
    AgeFromBirthDate(QDate(2000, 1, 1), today, y, m);
    EXPECT_EQ(y, 26);
    EXPECT_EQ(m, 2);
    // The birth day kept; a day the month lacks becomes the 28th.
    EXPECT_EQ(BirthDateFromAge(1, 0, QDate(2024, 2, 29), QDate(2026, 2, 10)), QDate(2025, 2, 28));
    // One month back from March is February, which has no 31st, so the day becomes 28.
    EXPECT_EQ(BirthDateFromAge(0, 1, QDate(2026, 1, 31), today), QDate(2026, 2, 28));
    // February less three months is November of the year before, and the day 15 is kept.
    EXPECT_EQ(BirthDateFromAge(0, 3, QDate(2025, 1, 15), QDate(2026, 2, 10)), QDate(2025, 11, 15)) << "across the year";
    // The largest age of three digits still gives a valid date: 2026 - 999 = 1027.
    EXPECT_EQ(BirthDateFromAge(999, 0, QDate(2000, 5, 5), today).year(), 1027);
}

// Adds to CardTest what an issue needs: an operator with a department, blank cards, a card fee
// item and a receipt book at a known number. SaveCardIssue commits its own unit, so these tests
// clean up by statements rather than by a rollback.
class CardIssueTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 1001;
        LoadedParameters.SF_BRJKSFYXXDZ.clear();
        LoadedParameters.SF_MZYJJXZ = Money();
        // Item 900 with its 10.00 becomes the card deposit. Cards 1000001000101 and 1000001000102
        // are blank IC cards, 6200101 a blank magnetic one, and 1000001000103 belongs to patient 3
        // in state 2, so it must be refused. `on conflict do nothing` lets this run again while
        // the rows are still there.
        testdb::exec("update XT_XTCS00 set VALUE0 = '900' where NAME00 = 'IC_SFDM';"
                     " update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0';"
                     // other tests of this program empty the cards: the ones this one hands out
                     " insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values"
                     " ('1000001000101', '1000001000101', 'M000101', 'SLE4442', '0', null, '0', '0'),"
                     " ('1000001000102', '1000001000102', 'M000102', 'SLE4442', '0', null, '0', '0'),"
                     " ('6200101', '6200101', 'CK6200101', 'CK', '0', null, '0', '0'),"
                     " ('1000001000103', '1000001000103', 'M000103', 'SLE4442', '2', 3, '0', '0')"
                     " on conflict do nothing;"
                     " insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00) values (900, '诊疗卡工本费', 10), (901, '病历本费', 1)"
                     " on conflict do nothing");
    }
    void TearDown() override {
        // Ids from 100000 up are taken to be patients made by these tests. The order matters: the
        // fee details are found through SF_BRFY00 and must go before it, and the patient goes
        // after his accounts and fees. Receipt book 71 is set back to 0070001 because the tests
        // expect that number, and clearing BM_BLHJSQ makes the yearly record numbers start again
        // at 01.
        testdb::exec("delete from SF_BRJFB0 where BRID00 >= 100000; delete from SF_BRZHXX where BRID00 >= 100000;"
                     " delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 >= 100000);"
                     " delete from SF_BRFY00 where BRID00 >= 100000; delete from BM_TYZD00 where BH0000::numeric >= 100000;"
                     " update IC_YHXX00 set ZT0000 = '0', BRID00 = null, ICKJE0 = null, ICKMM0 = null"
                     "  where ICKH00 in ('1000001000101', '1000001000102', '6200101');"
                     " delete from BM_BRXXB0 where BRID00 >= 100000; delete from SF_PJSYQK where PJLYID = 71; update BM_PJLYQK set PJDQH0 = '0070001' where PJLYID = 71;"
                     " delete from BM_BLHJSQ; update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'IC_SFDM'; update XT_XTCS00 set VALUE0 = null where NAME00 = 'SF_PJHSC0'; delete from XT_XTCS00 where NAME00 = 'SF_MZJKSZDSCDBLHSFMNYGDL'");
        CardTest::TearDown();
    }
    // An entry that SaveCardIssue accepts as it stands. Age, occupation and address stay unset, so
    // a test of CheckCardIssueEntry has to fill them in first.
    static CardIssueEntry ordinary(const QString& recordNo, const QString& card, const QString& amount) {
        CardIssueEntry e;
        e.name = QStringLiteral("新病人");
        e.sex = QStringLiteral("女");
        e.birthDate = QDate(1990, 2, 1);
        e.recordNo = recordNo;
        e.cardNo = card;
        e.password = QStringLiteral("1234");
        e.feeClass = QStringLiteral("自费");
        e.feeClassCode = QStringLiteral("1");
        e.accountCategory = QStringLiteral("门诊预交金");
        e.amountText = amount;
        e.recordBookFee = true;
        e.idType = QStringLiteral("身份证");
        return e;
    }
};

TEST_F(CardIssueTest, OrdinaryPatientWithCashDeposit) {
    DialogHook::activate();
    CardIssueEntry e = ordinary("T2026001", "1000001000101", "100.29");
    // The blacklist mark is not kept with the patient alone: it has to appear as a row of
    // BM_TYZD00 under his id, which is counted below.
    e.blacklist = true;
    const CardIssueResult r = SaveCardIssue(e, {});
    ASSERT_TRUE(r.saved) << r.message.toStdString();
    EXPECT_EQ(r.receiptNo, "0070001") << "the book's number, taken by the server";
    const QString id = QString::number(r.patientId);
    // The four columns run together: name, sex, birth date 19900201 and fee class 1.
    EXPECT_EQ(testdb::scalar("select concat(BRXM00, BRXB00, BRCSRQ, FBBH00) from BM_BRXXB0 where BRID00 = " + id), "新病人女199002011");
    EXPECT_EQ(testdb::scalar("select concat(ZT0000, '/', ICKJE0) from IC_YHXX00 where ICKH00 = '1000001000101' and BRID00 = " + id),
              "1/10.00");
    EXPECT_EQ(testdb::scalar("select concat(YWCZ00, '/', FSJE00, '/', BRID00) from IC_YWLS00 where ICKH00 = '1000001000101'"),
              "1/10.00/" + id) << "the sale in the card-business journal";
    // The account holds the whole 100.29. The card deposit of 10.00 is not taken off it but stands
    // as an open fee, which the sum further down checks.
    EXPECT_EQ(testdb::scalar("select ZYE000 from SF_BRZHXX where BRID00 = " + id), "100.29");
    EXPECT_EQ(testdb::scalar(QStringLiteral("select concat(JFJE00, '/', PJXH00) from SF_BRJFB0 where DJH000 = %1").arg(r.documentNo)),
              "100.29/0070001");
    // The record book's price is read from the item the parameter names. The max() returns a row
    // even when no item is set, so coalesce turns that case into 0 and just the 10 of the card
    // deposit remains.
    const QString book = testdb::scalar("select coalesce(round(max(b.SFJE00), 2), 0) + 10 from XT_XTCS00 a join BM_YYSFXM b"
                                        " on b.SFXMID::text = trim(a.VALUE0) where a.NAME00 = 'SF_BLGBFSFXMBH'");
    EXPECT_EQ(testdb::scalar("select sum(HJJE00) from SF_BRFY00 where JZDH00 = 0 and BRID00 = " + id), book)
        << "card deposit and record book as open fees";
    EXPECT_EQ(testdb::scalar("select count(*) from BM_TYZD00 where YXBZ00 = '1' and BH0000 = '" + id + "'"), "1");
    // One deposit, one receipt: the book moves from 0070001 to 0070002.
    EXPECT_EQ(testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 71"), "0070002");
}

// The deposit receipt of an issue with a card names the card deposit by the fee item IC_SFDM names,
// or by the plain word when no item is set.
TEST_F(CardIssueTest, ReceiptNamesTheCardDeposit) {
    // CardIssueServices returns a reference to shared hooks, so the replaced function stays in
    // force for other tests until it is put back at the end.
    auto& services = CardIssueServices();
    const auto saved = services.printPrepayReceipt;
    QStringList printed;
    QString labelAtPrint;
    services.printPrepayReceipt = [&](const QStringList& f) {
        // The label is a global that the receipt reads while printing, so it is copied at that
        // moment; its value after the call would prove nothing about the print.
        printed = f;
        labelAtPrint = CardFeeLabel;
    };
    const QString savedLabel = CardFeeLabel;
    struct Case {
        const char* item;
        const char* label;
    } cases[] = {{"900", "诊疗卡工本费:"}, {"0", "诊疗卡押金:"}};
    for (const Case& c : cases) {
        testdb::exec(QStringLiteral("update XT_XTCS00 set VALUE0 = '%1' where NAME00 = 'IC_SFDM'").arg(c.item));
        // Both are emptied for each case, otherwise the second could pass on what the first one
        // left.
        CardFeeLabel.clear();
        printed.clear();
        PrintIssueReceipt({"现金", "新病人", "T2026001", "50", "", "", "", "1", "0070001", "1000001000103"}, "失败");
        ASSERT_FALSE(printed.isEmpty()) << c.item;
        // Ten values go in, so the one at index 12 is added by PrintIssueReceipt itself.
        // QStringList::value gives empty text for an index past the end, which makes a shorter
        // list fail here without a crash.
        EXPECT_EQ(printed.value(12), "1") << "a receipt with a card";
        EXPECT_EQ(labelAtPrint, QString::fromUtf8(c.label)) << c.item;
    }
    services.printPrepayReceipt = saved;
    CardFeeLabel = savedLabel;
}

TEST_F(CardIssueTest, RefusalsLeaveNothingWritten) {
    DialogHook::activate();
    // This first issue uses up card 1000001000102 and record number T2026002, which the cases
    // below then run into. The counts are taken after it, so they measure the refusals alone.
    ASSERT_TRUE(SaveCardIssue(ordinary("T2026002", "1000001000102", "0"), {}).saved);
    const QString patients = testdb::scalar("select count(*) from BM_BRXXB0");
    const QString movements = testdb::scalar("select count(*) from SF_BRJFB0");
    struct Case {
        const char* recordNo;
        const char* card;
        const char* message;
    } cases[] = {
        {"T2026003", "1000001000102", "卡号1000001000102不是空白卡，不能分配！"},  // the same card again
        {"T2026004", "1000001000103", "卡号1000001000103不是空白卡，不能分配！"},  // a lost card
        {"T2026005", "9999999", "卡号9999999未入库，不能分配！"},
        {"T2026002", "6200101", "病人病历号已经存在,请重新输入!"},
        {"T2026002  ", "6200101", "病人病历号已经存在,请重新输入!"},  // an existing number plus blanks
        {"1234567890123456789012345678901", "6200101", "病历号不能超过30位！"},
    };
    // The first three cases fail at the card and the other three at the record number. Those three
    // name the blank card 6200101, so the card cannot be what stops them. Blanks after T2026002 do
    // not make it a new number, and the long one has 31 characters.
    for (const Case& c : cases) {
        const CardIssueResult r = SaveCardIssue(ordinary(c.recordNo, c.card, "50"), {});
        EXPECT_FALSE(r.saved);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.recordNo;
    }
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0"), patients);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0"), movements);
    // Three refused entries named this card, and it must still be blank.
    EXPECT_EQ(testdb::scalar("select ZT0000 from IC_YHXX00 where ICKH00 = '6200101'"), "0");
    // The successful issue above had the amount 0 and took no receipt number either, so the book
    // still stands at its starting value.
    EXPECT_EQ(testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 71"), "0070001") << "no receipt number used up";
}

TEST_F(CardIssueTest, RecordNumbers) {
    const QString plain = NewRecordNumber();
    EXPECT_TRUE(plain.startsWith('*'));
    EXPECT_NE(NewRecordNumber(), plain);
    const QString yy = testdb::scalar("select to_char(now(), 'YY')");
    // The argument sets how many digits follow the year, so the first number of a year is "*", two
    // digits of the year and 01.
    const QString first = testdb::scalar("select SF_BM_BRBLH0_YEARLY(2)");
    EXPECT_EQ(first, "*" + yy + "01");
    // The first call gave 01, so these calls use up 02 to 99. The next one would need a third
    // digit and has to fail instead of giving a longer or repeated number.
    for (int i = 2; i <= 99; ++i) testdb::scalar("select SF_BM_BRBLH0_YEARLY(2)");
    EXPECT_THROW(testdb::scalar("select SF_BM_BRBLH0_YEARLY(2)"), std::exception) << "past two digits";
}

TEST_F(CardIssueTest, ChecksInOrder) {
    LoadedParameters.SF_BRJKSFYXXDZ = QStringLiteral("YNN");
    CardIssueCheckContext ctx;
    ctx.feeClasses = {QStringLiteral("自费"), QStringLiteral("医保")};
    ctx.accountCategories = {QStringLiteral("门诊预交金")};
    // Each run starts from an entry that passes and changes one field, so the message can be
    // traced to that field.
    auto run = [&](const std::function<void(CardIssueEntry&)>& change) {
        CardIssueEntry e = ordinary("X1", "0", "10");
        e.ageYears = QStringLiteral("30");
        e.occupation = QStringLiteral("工人");
        e.province = QStringLiteral("示范省示范市东湖县城关镇人民路");
        change(e);
        return CheckCardIssueEntry(e, ctx);
    };
    // The unchanged entry must pass; otherwise the cases below would show some other problem than
    // the one they name.
    EXPECT_FALSE(run([](CardIssueEntry&) {}).failed());
    // The two fee class cases fail at different checks: "公费'" is not in the context's list, while
    // "医保" is in it and fails for want of an insurance card number. "1e3" and "12.345" get
    // different messages because ReadDepositAmount tells NotANumber from Illegal. The short
    // address has 9 characters where 10 are wanted.
    struct Case {
        std::function<void(CardIssueEntry&)> change;
        const char* message;
        const char* focus;
    } cases[] = {
        {[](CardIssueEntry& e) { e.feeClass = "公费'"; }, "请所输入的费别不是有效的费别,请重新输入!", "edBRFBMC"},
        {[](CardIssueEntry& e) { e.feeClass = "医保"; }, "病人费别输入非法,您所输入的是医保类别,但没有医保卡号相对应!", "edBRFBMC"},
        {[](CardIssueEntry& e) { e.ageYears.clear(); }, "年龄不能为空值，请重新输入", "edBRLL00_2"},
        {[](CardIssueEntry& e) { e.amountText = "1e3"; }, "您所输入的现金的金额应该是数值型数据!", "edYJJE00"},
        {[](CardIssueEntry& e) { e.amountText = "12.345"; }, "您所输入的预交金额不合法,请重新输入!", "edYJJE00"},
        {[](CardIssueEntry& e) { e.province = "示范省示范市东湖县"; }, "病人的地址(省)字数不能小于10个字,请重新输入!", "edBRDZSF"},
        {[](CardIssueEntry& e) { e.occupation.clear(); }, "病人职业不能为空！,请输入!", "edBRZY00"},
        {[](CardIssueEntry& e) { e.newCardChecked = false; }, "提示:本系统运行要求只有持卡病人才能交预交金,该病人有交预交金,请进行分配病人新卡号!", "ckBuyCard"},
        {[](CardIssueEntry& e) { e.payKind = "转账"; }, "请输入转账号或支票号!", "edZPH000"},
        {[](CardIssueEntry& e) { e.amountText = "0.5"; }, "请先交足够的预交金额后,再进行本操作!", "edYJJE00"},
    };
    for (const Case& c : cases) {
        const CardIssueProblem p = run(c.change);
        EXPECT_EQ(p.message, QString::fromUtf8(c.message));
        // The focus is the object name of a field, the same name by which the window tests find
        // their widgets.
        EXPECT_EQ(p.focus, QString::fromLatin1(c.focus));
    }
    // The same 9 characters that fail above pass under this rule.
    ctx.siteAltIssueRules = true;  // six characters at that site
    EXPECT_FALSE(run([](CardIssueEntry& e) { e.province = "示范省示范市东湖县"; }).failed());
}

TEST_F(CardIssueTest, WindowDrivenByTheClerk) {
    DialogHook::activate();
    // The window is made on the heap because a successful save destroys it; no test may touch `w`
    // after that.
    auto* w = new TfrmMZSF_BuyCardInfo;
    w->SetMode(QStringLiteral("门诊病人购卡"));
    w->show();
    cardtest::settle();
    auto* name = w->findChild<QLineEdit*>("edBRXM00");
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("窗口病人"));
    // Typed key by key, so the field's own handling of input takes part; the birth year checked at
    // the end comes from this age.
    QTest::keyClicks(w->findChild<QLineEdit*>("edBRLL00_2"), "36");
    w->findChild<QLineEdit*>("edBRBLH0")->setText("W2026001");
    w->findChild<QLineEdit*>("edYJJE00")->setText("20");
    auto* confirm = w->findChild<QPushButton*>("BtnConfirm");
    ASSERT_TRUE(confirm->isEnabled());
    if (qEnvironmentVariableIsSet("KAVREL_CARDISSUE_SHOT")) {
        w->resize(1024, 700);
        w->grab().save(qEnvironmentVariable("KAVREL_CARDISSUE_SHOT"));
    }
    // The card purchase dialog takes the blank magnetic card typed as a swipe would.
    DialogHook::pushDriver([](QWidget* d) {
        auto* card = d->findChild<QLineEdit*>("edICKH00_1");
        auto* ok = d->findChild<QPushButton*>("btnOK");
        // Without a card number there is nothing to confirm; the text set next has to enable the
        // button by itself.
        EXPECT_FALSE(ok->isEnabled());
        card->setText("6200101");
        ASSERT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    // A QPointer becomes null when the window is destroyed, so it can still be asked when `w` may
    // no longer be used.
    QPointer<TfrmMZSF_BuyCardInfo> alive(w);
    QTest::mouseClick(confirm, Qt::LeftButton);
    // qWaitFor keeps the event loop running, so work posted by the save and by closing the window
    // can finish. It ends as soon as the window is gone; the 20 seconds are just the limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 20000)) << "a successful save closes the window";
    // One row joins the card, the patient and his account, so it exists only if the save wrote all
    // three: the card is in state 1 and the account holds the 20 entered.
    EXPECT_EQ(testdb::scalar("select concat(b.BRXM00, '/', a.ZT0000, '/', c.ZYE000) from IC_YHXX00 a join BM_BRXXB0 b on b.BRID00 = a.BRID00"
                             " join SF_BRZHXX c on c.BRID00 = b.BRID00 and c.JFLBID = 1 where a.ICKH00 = '6200101'"),
              "窗口病人/1/20.00");
    // Just the year is compared, since day and month depend on the day the test runs.
    EXPECT_EQ(testdb::scalar("select left(BRCSRQ, 4) from BM_BRXXB0 where BRBLH0 = 'W2026001'"),
              QString::number(QDate::currentDate().year() - 36))
        << "the age typed moves the birth date";
}

}  // namespace test_cardissue

namespace test_cardissue {

TEST(FrontPageSheet, LabelsWhereThePrePrintedPageHasThem) {
    ReportForm form;
    FrontPageValues v;
    v.recordNo = "MZ0001";
    v.name = "张三";
    v.sex = "男";
    v.age = "36";
    v.marital = "已婚";
    v.occupation = "工人";
    v.employer = "示范机械厂";
    v.serverDate = "20261217";
    BuildFrontPageSheet(form, v);
    ReportItem* mzh = form.item("QRL_mzh");
    ASSERT_NE(mzh, nullptr);
    // The item's place is in millimetres: 206 / 96 * 25.4 = 54.50.
    EXPECT_NEAR(mzh->rect.left(), 54.5, 0.05) << "206 pixels at 96 per inch";
    EXPECT_NEAR(mzh->rect.top(), 81.5, 0.05);
    // The date is split into year, month and day with wide gaps, not printed as one word.
    EXPECT_EQ(form.item("QRL_rq")->text, "2026          12          17");
    // No value was given for this label; it still exists on the form, with empty text.
    EXPECT_EQ(form.item("QRL_zyh")->text, "");
    const ReportDocument doc = RenderReport(form);
    EXPECT_EQ(doc.pageCount(), 1);
    // The page is written out as a PDF just when the variable names a file, so that it can be
    // looked at; a normal run leaves none.
    if (qEnvironmentVariableIsSet("KAVREL_FRONTPAGE_PDF")) doc.writePdf(qEnvironmentVariable("KAVREL_FRONTPAGE_PDF"));
}

}  // namespace test_cardissue

namespace test_cardissue {

TEST(OtherRegionCard, FieldsTakenOnlyWhenClosedByAHash) {
    // The fields go by position: the 4th is the insurance card number, the 6th the id, the 7th the
    // name, the 8th the sex code, the 9th the birth date and the 12th the phone. The last "#" is
    // needed, as it closes the phone number.
    const OtherRegionCard full =
        ParseOtherRegionCard("A#B#C#YD0001#E#440104198001311234#李四#1#19800131#外地公司#外地路1号#13800000000#");
    EXPECT_EQ(full.insuranceCardNo, "YD0001");
    EXPECT_EQ(full.idNo, "440104198001311234");
    EXPECT_EQ(full.name, "李四");
    EXPECT_EQ(full.sex, "男");
    EXPECT_EQ(full.birthDate, QDate(1980, 1, 31));
    EXPECT_EQ(full.contactPhone, "13800000000");
    // Too few "#": the fields after the last one stay empty; an unknown sex code is "女".
    const OtherRegionCard cut = ParseOtherRegionCard("A#B#C#YD0002#E#ID#王五#9#1980013");
    EXPECT_EQ(cut.insuranceCardNo, "YD0002");
    EXPECT_EQ(cut.name, "王五");
    EXPECT_EQ(cut.sex, "女");
    EXPECT_FALSE(cut.birthDate.isValid()) << "the birth date has no # after it";
    EXPECT_TRUE(cut.employer.isEmpty());
    EXPECT_TRUE(ParseOtherRegionCard("").name.isEmpty());
    // This date is closed by its "#" but names month 13, so it is taken as a field and then found
    // to be no date.
    EXPECT_FALSE(ParseOtherRegionCard("A#B#C#D#E#F#G#1#19801331#").birthDate.isValid()) << "malformed date";
}

}  // namespace test_cardissue

namespace test_cardissue {

// An insured patient: the insured kind chosen, the interface program (the simulator) reads his
// insurance card and answers; the card, read in the hospital's reader too, is stocked as his visit
// card inside the save's unit.
TEST_F(CardIssueTest, InsuredPatientWithTheInsuranceCardAsVisitCard) {
    DialogHook::activate();
    // The whole set of parameters is copied and put back at the end, because the fixture's shown
    // clean-up covers the card settings and folders but the test changes others.
    const TLoadedParameters saved = LoadedParameters;
    LoadedParameters.SF_SFSYYBYKT = QStringLiteral("Y");
    LoadedParameters.SF_YBJKSFXDYNK = QStringLiteral("N");
    LoadedParameters.SF_YBBRXB = QStringLiteral("1");
    LoadedParameters.SF_SFHANHTSBZBR = QStringLiteral("Y");
    testdb::exec("delete from IC_YHXX00 where ICKH00 = 'YB990001'");
    LoginIniSettings.PatientCardKinds = "YB-CPUK;SLE4442;";
    // The kinds were changed after SetUp had loaded the reader settings, so they have to be loaded
    // again before the card is read.
    LoadCardReaderSettings();
    cardInReader("990001", "YB-CPUK");  // the kind adds its prefix "YB"
    const QString folder = dir.path() + "/YBJK";
    QDir().mkpath(folder);
    LoginIniSettings.InsuranceDir = folder;
    // With no railway and no co-operative folder there is no choice to make, so neither question
    // comes up and the one queued answer is enough.
    LoginIniSettings.RailwayDir.clear();
    LoginIniSettings.RuralCoopDir.clear();
    CurrentExchangeDir.clear();
    InsuranceExchangeState.clear();
    // Several values are unusable on purpose: the birth date 1990x101, the age abc and the sex
    // code 2. The insured number carries 19900101 in its 7th to 14th digits, and that has to
    // become the birth date.
    writeFile(folder + "/yysfjk-sim.ini",
              "[values]\ncardno=YB990001\nid0000=440100199001010011\nfzxmc0=市医保中心\nxming0=医保病人\nxbie00=2\n"
              "csrq00=1990x101\nbrnl00=abc\ndwmc00=示范机械厂\ngzztmc=在职\ndqmc00=本市\ngrzhye=88.8\nbjjbie=02\nbnghyy=正常\n");
    // The simulator must be running before the insured kind is chosen, because the click below
    // waits for its reply.
    insurance_fixture::Sim sim(folder);
    ASSERT_TRUE(sim.started());

    auto* w = new TfrmMZSF_BuyCardInfo;
    w->SetMode(QStringLiteral("门诊病人购卡"));
    w->show();
    cardtest::settle();
    DialogHook::pushAnswer(true);  // the insurance card is in the interface's reader
    // The click runs the whole exchange before it returns, so the fields can be checked directly
    // afterwards. The answer to the question it asks was queued above.
    QTest::mouseClick(w->findChild<QRadioButton*>("ckYBCZBR"), Qt::LeftButton);
    EXPECT_EQ(CurrentExchangeDir, folder) << "only the insurance folder is configured";
    EXPECT_TRUE(readLog(folder + "/yysfjk-sim.log").contains("[mzghsk]")) << "the card-read exchange";
    ASSERT_EQ(w->InsuredFlag, "Y") << shownTexts().join("|").toStdString();
    EXPECT_TRUE(w->findChild<QRadioButton*>("ckYBCZBR")->isChecked());
    EXPECT_EQ(w->findChild<QLineEdit*>("edBRXM00")->text(), "医保病人");
    EXPECT_TRUE(w->findChild<QLineEdit*>("edBRXM00")->isReadOnly());
    EXPECT_EQ(w->findChild<QComboBox*>("edBRXB00")->currentText(), "女") << "an unknown sex code";
    EXPECT_EQ(w->findChild<QComboBox*>("edBRFBMC")->currentText(), "医保");
    EXPECT_EQ(w->findChild<QLineEdit*>("edYBZHYE")->text(), "88.8");
    EXPECT_TRUE(w->findChild<QCheckBox*>("rbSYYBK")->isChecked());
    // The reply's age was no number, so the clerk's entry supplies it.
    w->findChild<QLineEdit*>("edBRLL00_2")->setText("36");
    w->findChild<QLineEdit*>("edBRBLH0")->setText("YB2026001");
    w->findChild<QLineEdit*>("edYJJE00")->setText("0");
    // With the amount 0 this confirm has to be refused and leave the window open with its fields,
    // since the next one goes on from there.
    w->Confirm();
    EXPECT_TRUE(shownTexts().contains("请先交足够的预交金额后,再进行本操作!")) << "the record book wants a deposit";
    w->findChild<QLineEdit*>("edYJJE00")->setText("5");
    QPointer<TfrmMZSF_BuyCardInfo> alive(w);
    w->Confirm();
    // On a failure the dialogs and the last save's message are printed. LastSave is read through
    // `alive`, because the window may already be gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 20000)) << shownTexts().join("|").toStdString() << (alive ? alive->LastSave.message.toStdString() + alive->LastSave.detail.toStdString() : "");
    // The 8 is the value a card also gets when it is stocked at once on choosing the insured kind.
    // Here state 1 shows that it has been handed out as well, with the patient marked as insured
    // under the same card number.
    EXPECT_EQ(testdb::scalar("select concat(a.ZT0000, '/', a.YWCZ00, '/', b.BRXM00, '/', b.SFYB00, '/', b.YBKH00, '/', b.BJJB00)"
                             " from IC_YHXX00 a join BM_BRXXB0 b on b.BRID00 = a.BRID00 where b.BRBLH0 = 'YB2026001'"),
              "1/8/医保病人/Y/YB990001/02")
        << "stocked as an insurance card and handed out in one unit";
    EXPECT_EQ(testdb::scalar("select b.BRCSRQ from BM_BRXXB0 b where BRBLH0 = 'YB2026001'"), "19900101")
        << "a malformed reply date: the date from the insured number";
    // TearDown frees just the fixture's own three cards, so the card this save stocked is removed
    // here.
    testdb::exec("delete from IC_YHXX00 where ICKH00 = 'YB990001'");
    LoadedParameters = saved;
}

// The exchange folder of an insured patient: railway or insurance, asked only when both are set up
// and a railway category exists.
TEST_F(CardIssueTest, RailwayOrInsuranceFolder) {
    DialogHook::activate();
    // An answer that is no valid QVariant means that no question may come up. With both folders
    // set and a railway category, Yes gives "/r" and No gives "/i". With both set but no category
    // the call succeeds and leaves the folder as it was; with neither set it fails.
    struct Case {
        const char *railway, *insurance;
        bool category;
        QVariant answer;
        bool ok;
        const char* folder;  // "" unchanged
        bool railwayFlag;
    } cases[] = {
        {"/r", "/i", true, true, true, "/r", true},   {"/r", "/i", true, false, true, "/i", false},
        {"/r", "/i", false, QVariant(), true, "", false}, {"/r", "", false, QVariant(), true, "/r", true},
        {"", "/i", true, QVariant(), true, "/i", false},  {"", "", true, QVariant(), false, "", false},
    };
    // The window is never shown, since just its decision is called; nothing closes it, so it is
    // deleted by hand at the end.
    auto* w = new TfrmMZSF_BuyCardInfo;
    for (const Case& c : cases) {
        DialogHook::clear();
        LoginIniSettings.RailwayDir = c.railway;
        LoginIniSettings.InsuranceDir = c.insurance;
        RailwayInsuredCategoryExists = c.category;
        // A value no case produces, so that an unchanged folder can be told from one that was
        // cleared or set.
        CurrentExchangeDir = "/before";
        RailwayPatientFlag = false;
        if (c.answer.isValid()) DialogHook::pushAnswer(c.answer);
        EXPECT_EQ(w->ChooseExchangeFolder(), c.ok) << c.railway << c.insurance;
        EXPECT_EQ(CurrentExchangeDir, *c.folder ? QString(c.folder) : QString("/before")) << c.railway << c.insurance << c.category;
        EXPECT_EQ(RailwayPatientFlag, c.railwayFlag) << c.railway << c.insurance;
        const bool asked = !DialogHook::shown().isEmpty() && DialogHook::shown().first().text == "是否铁路医保病人,确认吗?";
        EXPECT_EQ(asked, c.answer.isValid()) << c.railway << c.insurance;
        if (!c.ok) { EXPECT_TRUE(shownTexts().contains("没有配置医保接口或铁路医保路径，不能操作！")); }
    }
    // Both are globals and would otherwise carry the last case into later tests.
    RailwayInsuredCategoryExists = false;
    RailwayPatientFlag = false;
    delete w;
}

// With the insurance card read in the hospital reader as well, choosing the insured kind stocks it at
// once in its own unit; a card in stock is asked about, a patient's card is refused.
TEST_F(CardIssueTest, InsuredKindStocksTheInsuranceCardAtOnce) {
    DialogHook::activate();
    const TLoadedParameters saved = LoadedParameters;
    // At "Y" choosing the insured kind stocks the card immediately; the test of the insured
    // patient sets "N" and has the save stock it.
    LoadedParameters.SF_YBJKSFXDYNK = QStringLiteral("Y");
    testdb::exec("delete from IC_YHXX00 where ICKH00 = 'YB990002'");
    LoginIniSettings.PatientCardKinds = "YB-CPUK;SLE4442;";
    // The folder is not created and no simulator runs, because each way through this test ends
    // before the interface is asked.
    LoginIniSettings.InsuranceDir = dir.path() + "/YBJK";
    LoadCardReaderSettings();
    reader("[card]\nkind=YB-CPUK\ncardno=990002\ninnerno=YBN00990002\n");
    auto* w = new TfrmMZSF_BuyCardInfo;
    w->show();
    cardtest::settle();
    auto* insured = w->findChild<QRadioButton*>("ckYBCZBR");
    auto* ordinary = w->findChild<QRadioButton*>("ckFYBCZ");
    // Yes to the hospital reader, No to the interface's reader: back, the card stays stocked.
    DialogHook::pushAnswer(true);
    // The answers are taken in the order of the questions: Yes for the hospital's reader, then No
    // for the interface's reader, which leads back to the ordinary patient.
    DialogHook::pushAnswer(false);
    QTest::mouseClick(insured, Qt::LeftButton);
    EXPECT_TRUE(ordinary->isChecked());
    EXPECT_EQ(w->findChild<QLineEdit*>("edICKH00")->text(), "YB990002");
    // The reader's 990002 is stored with the prefix of its kind as YB990002, in state 0 and so
    // free to be handed out.
    EXPECT_EQ(testdb::scalar("select concat(ZT0000, '/', YWCZ00, '/', KLDH00) from IC_YHXX00 where ICKH00 = 'YB990002'"), "0/8/YB-CPUK")
        << "committed at once, seen from another connection";
    EXPECT_FALSE(dm().DBHis.inTransaction()) << "nothing left open while the clerk answers";
    // In stock already: asked; No goes back.
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    // The card is now in stock, so this No answers the question whether to go on, which comes
    // before the one about the interface's reader.
    DialogHook::pushAnswer(false);
    QTest::mouseClick(insured, Qt::LeftButton);
    EXPECT_TRUE(shownTexts().contains("医保卡号:YB990002已入库登记,是否继续?")) << shownTexts().join("|").toStdString();
    EXPECT_TRUE(ordinary->isChecked());
    // Another patient's card: the stock refuses it and nothing changes.
    testdb::exec("update IC_YHXX00 set ZT0000 = '1', BRID00 = 3 where ICKH00 = 'YB990002'");
    // State 1 with a patient turns the earlier question into a refusal, so one answer is enough
    // here.
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    QTest::mouseClick(insured, Qt::LeftButton);
    bool refused = false;
    // Just dialogs of the kind "detail" count. Text and detail are searched together, as the
    // reason may stand in either part.
    for (const auto& d : DialogHook::shown())
        if (d.kind == "detail" && (d.text + d.detail).contains("该医保卡已经注册给患者了")) refused = true;
    EXPECT_TRUE(refused) << shownTexts().join("|").toStdString();
    EXPECT_TRUE(ordinary->isChecked());
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where ICKH00 = 'YB990002'"), "1");
    // The card not readable: the card field "0" and back.
    DialogHook::clear();
    reader("[card]\nstate=out\n");
    DialogHook::pushAnswer(true);
    QTest::mouseClick(insured, Qt::LeftButton);
    EXPECT_TRUE(shownTexts().contains("请核对医保卡类是否设置正确后再重新读卡！"));
    // A failed read replaces the YB990002 of the earlier rounds, so that no old number stays in
    // the field to be saved.
    EXPECT_EQ(w->findChild<QLineEdit*>("edICKH00")->text(), "0");
    w->close();
    testdb::exec("delete from IC_YHXX00 where ICKH00 = 'YB990002'");
    LoadedParameters = saved;
}

// A rural co-operative patient: registered by his certificate number through the co-operative's
// folder; the clerk may then complete sex, class, region and work status.
TEST_F(CardIssueTest, RuralCooperativePatient) {
    // The co-operative patient is identified by a typed number instead of by a card, and his data
    // comes from another folder than an insured patient's.
    DialogHook::activate();
    const TLoadedParameters saved = LoadedParameters;
    LoadedParameters.SF_SFHANHTSBZBR = QStringLiteral("Y");
    const QString yb = dir.path() + "/YBJK", nh = dir.path() + "/NHJK";
    QDir().mkpath(yb);
    QDir().mkpath(nh);
    LoginIniSettings.InsuranceDir = yb;
    LoginIniSettings.RailwayDir.clear();
    LoginIniSettings.RuralCoopDir = nh;
    InsuranceExchangeState.clear();
    writeFile(nh + "/yysfjk-sim.ini", "[values]\ncardno=NH778899\nid0000=NH778899\nxming0=农合病人\ndqmc00=外县\n");
    // The simulator serves the co-operative's folder alone. A request written to the insurance
    // folder would get no reply, so the filled fields also show that the right folder was used.
    insurance_fixture::Sim sim(nh);
    ASSERT_TRUE(sim.started());
    auto* w = new TfrmMZSF_BuyCardInfo;
    w->show();
    cardtest::settle();
    DialogHook::pushAnswer(true);                        // the card is in the interface's reader
    DialogHook::pushAnswer(true);                        // a co-operative patient
    DialogHook::pushAnswer(QStringLiteral("NH778899"));  // his certificate number
    DialogHook::pushAnswer(true);                        // "成功 是否做建卡登记？"
    QTest::mouseClick(w->findChild<QRadioButton*>("ckYBCZBR"), Qt::LeftButton);
    EXPECT_TRUE(shownTexts().contains("是农村合作医疗病人吗？"));
    const QString log = readLog(nh + "/yysfjk-sim.log");
    // The request is [mzgh], where the insured patient's card read is [mzghsk]; the number typed
    // by the clerk is what it sends as id0000.
    EXPECT_TRUE(log.contains("[mzgh]") && log.contains("id0000=NH778899") && log.contains("ghksmc=收费处")) << log.toStdString();
    ASSERT_EQ(w->InsuredFlag, "Y") << shownTexts().join("|").toStdString();
    EXPECT_EQ(w->RuralCoopMode, "Y");
    EXPECT_EQ(w->findChild<QLineEdit*>("edYBH000")->text(), "NH778899");
    EXPECT_EQ(w->findChild<QLineEdit*>("edBRXM00")->text(), "农合病人");
    // The clerk may complete these fields, so they must be enabled although the patient counts as
    // insured.
    EXPECT_TRUE(w->findChild<QComboBox*>("edBRXB00")->isEnabled());
    EXPECT_TRUE(w->findChild<QComboBox*>("edBRZTQK")->isEnabled());
    EXPECT_TRUE(w->findChild<QLineEdit*>("edBRDYFW")->isEnabled());
    EXPECT_TRUE(w->findChild<QLineEdit*>("edYBZXMC")->isEnabled());
    // Without a certificate number nothing is asked of the interface.
    DialogHook::clear();
    QFile::remove(nh + "/yysfjk-sim.log");
    // Back to the ordinary kind first, so that the click on the insured kind is a new choice.
    QTest::mouseClick(w->findChild<QRadioButton*>("ckFYBCZ"), Qt::LeftButton);
    DialogHook::pushAnswer(true);
    DialogHook::pushAnswer(true);
    // An empty number ends the sequence, so three answers are queued here instead of four.
    DialogHook::pushAnswer(QStringLiteral(""));
    QTest::mouseClick(w->findChild<QRadioButton*>("ckYBCZBR"), Qt::LeftButton);
    EXPECT_TRUE(w->findChild<QRadioButton*>("ckFYBCZ")->isChecked());
    EXPECT_FALSE(QFile::exists(nh + "/request.txt"));
    w->close();
    LoadedParameters = saved;
}

// Months typed: above 12 become 0, the birth date follows with its own day (28 where the month is
// shorter); a contract unit's patient pays no deposit while the unit rule says so.
TEST_F(CardIssueTest, MonthsFieldAndContractUnit) {
    // Each field does its work when it is left, so the test gives a field the focus, changes it
    // and then moves the focus to another one.
    DialogHook::activate();
    const TLoadedParameters saved = LoadedParameters;
    LoadedParameters.SF_BRNLSFXSDY = QStringLiteral("Y");
    LoadedParameters.SF_TYDWBRSFJYJJJK = QStringLiteral("N");
    auto* w = new TfrmMZSF_BuyCardInfo;
    w->SetMode(QStringLiteral("门诊病人购卡"));
    w->show();
    // Focus events need an active window; without this, leaving a field might not be noticed.
    QApplication::setActiveWindow(w);
    cardtest::settle();
    auto* years = w->findChild<QLineEdit*>("edBRLL00_2");
    auto* months = w->findChild<QLineEdit*>("edBRYY00_2");
    auto* birth = w->findChild<QDateEdit*>("edBRCSRQ");
    auto* amount = w->findChild<QLineEdit*>("edYJJE00");
    const QDate today = QDate::currentDate();
    // The 31st is chosen because not all months have it, which brings out the rule for the day.
    birth->setDate(QDate(2000, 1, 31));
    years->clear();
    months->setFocus();
    months->setText("13");
    amount->setFocus();
    EXPECT_EQ(months->text(), "0");
    EXPECT_EQ(years->text(), "0") << "empty years become 0";
    EXPECT_EQ(birth->date().year(), today.year());
    EXPECT_EQ(birth->date().month(), today.month());
    // At age 0 with 0 months the birth date falls in the current month. A month of 31 days keeps
    // the 31; a month of 30 days gives 28, not 30.
    EXPECT_EQ(birth->date().day(), QDate(today.year(), today.month(), 1).daysInMonth() >= 31 ? 31 : 28)
        << "its own day, or the 28th";
    years->setText("10");
    months->setFocus();
    months->setText("12");
    amount->setFocus();
    // 10 years and 12 months make 11 years, so the month stays the same; 12 itself is still
    // accepted where 13 became 0.
    EXPECT_EQ(birth->date().year(), today.year() - 11) << "twelve months are a year more";
    EXPECT_EQ(birth->date().month(), today.month());
    // The contract unit.
    auto* unit = w->findChild<QLineEdit*>("edTYDWMC");
    // The amount is filled first, to show that naming the unit both sets it to 0 and locks it.
    // Clearing the unit has to unlock the field again.
    amount->setText("50");
    unit->setFocus();
    unit->setText("示范合同单位");
    amount->setFocus();
    EXPECT_TRUE(amount->isReadOnly());
    EXPECT_EQ(amount->text(), "0");
    unit->setFocus();
    unit->clear();
    amount->setFocus();
    EXPECT_FALSE(amount->isReadOnly());
    w->close();
    LoadedParameters = saved;
}

// The special-disease box sits in the contact address's row, shown only for an insured patient of
// an operator with that right.
TEST_F(CardIssueTest, SpecialDiseaseBoxBesideTheContactAddress) {
    DialogHook::activate();
    auto* w = new TfrmMZSF_BuyCardInfo;
    w->show();
    cardtest::settle();
    auto* box = w->findChild<QCheckBox*>("chk_ybtsbz");
    auto* address = w->findChild<QLineEdit*>("edBRLXDZ");
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(address->width(), 281);
    w->SpecialDiseaseRight = true;
    // setChecked does not emit clicked(), so the kind changes without the card reading that a
    // click would start. PlaceSpecialDiseaseBox is therefore called by hand.
    w->findChild<QRadioButton*>("ckYBCZBR")->setChecked(true);
    // Ticked beforehand, so that the check below shows that placing the box also clears an old
    // tick.
    box->setChecked(true);
    w->PlaceSpecialDiseaseBox();
    cardtest::settle();
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isChecked());
    // The field gives up 281 - 195 = 86 pixels to make room for the box in its row.
    EXPECT_EQ(address->width(), 195);
    // Both corners are taken in the window's coordinates, since the two widgets need not share a
    // parent. The middles are compared because their heights may differ.
    const QPoint a = address->mapTo(w, QPoint(0, 0)), b = box->mapTo(w, QPoint(0, 0));
    EXPECT_LT(std::abs((a.y() + address->height() / 2) - (b.y() + box->height() / 2)), 4) << "the same row";
    EXPECT_GT(b.x(), a.x() + address->width() - 1) << "right of the field";
    w->findChild<QRadioButton*>("ckFYBCZ")->setChecked(true);
    w->PlaceSpecialDiseaseBox();
    EXPECT_FALSE(box->isVisible());
    w->close();
}

// A second confirm while the save runs does nothing: one patient, one deposit.
TEST_F(CardIssueTest, SecondConfirmWhileSaving) {
    DialogHook::activate();
    auto* w = new TfrmMZSF_BuyCardInfo;
    w->SetMode(QStringLiteral("门诊病人购卡"));
    w->show();
    cardtest::settle();
    w->findChild<QLineEdit*>("edBRXM00")->setText(QStringLiteral("双击病人"));
    w->findChild<QLineEdit*>("edBRLL00_2")->setText("30");
    w->findChild<QLineEdit*>("edBRBLH0")->setText("D2026001");
    w->findChild<QLineEdit*>("edYJJE00")->setText("20");
    auto* confirm = w->findChild<QPushButton*>("BtnConfirm");
    QPointer<TfrmMZSF_BuyCardInfo> alive(w);
    // Counts the extra confirms that were really tried. Without it the test would also pass if the
    // driver or the step hook never ran.
    int again = 0;
    DialogHook::pushDriver([&](QWidget* d) {
        // While the card purchase dialog is up, the clerk clicks confirm once more.
        QTest::mouseClick(confirm, Qt::LeftButton);
        // The direct call goes past the button, so a disabled or blocked button is not enough:
        // Confirm itself must refuse to start again.
        w->Confirm();
        ++again;
        d->findChild<QLineEdit*>("edICKH00_1")->setText("6200101");
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    CardIssueServices().stepDone = [&](const QString& step) {
        // This runs once the save reports its patient step, with the unit still open; a second
        // save starting here would write another patient.
        if (step == "patient" && alive) {
            alive->Confirm();  // and again while the save is inside its unit
            ++again;
        }
    };
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The hook is shared and its lambda refers to this test's local variables, so it must be
    // removed before they go.
    CardIssueServices().stepDone = nullptr;
    cardtest::settle();
    EXPECT_EQ(again, 2);
    EXPECT_TRUE(alive.isNull());
    // The join repeats a patient for each of his deposits, hence the distinct. A second patient
    // gives 2 on the left, a second deposit 2 on the right, and a missing deposit 0, as count()
    // skips nulls.
    EXPECT_EQ(testdb::scalar("select concat(count(distinct b.BRID00), '/', count(j.DJH000)) from BM_BRXXB0 b"
                             " left join SF_BRJFB0 j on j.BRID00 = b.BRID00 where b.BRXM00 = '双击病人'"),
              "1/1");
}

}  // namespace test_cardissue

namespace test_cardissue {

// The sex takes no typing and the ages only digits, yet Tab leaves them and the arrows choose a sex.
TEST_F(CardIssueTest, SexAndAgesRefuseTypedTextOnly) {
    DialogHook::activate();
    const TLoadedParameters saved = LoadedParameters;
    LoadedParameters.SF_BRNLSFXSDY = QStringLiteral("Y");
    auto* w = new TfrmMZSF_BuyCardInfo;
    w->SetMode(QStringLiteral("门诊病人购卡"));
    w->show();
    // Without an active window QApplication::focusWidget() gives no widget, and the keys below are
    // sent to it.
    QApplication::setActiveWindow(w);
    auto* sex = w->findChild<QComboBox*>("edBRXB00");
    sex->setCurrentText(QStringLiteral("男"));
    sex->setFocus();
    // The keys go where the clerk's would: to the widget holding the focus.
    QWidget* typing = QApplication::focusWidget();
    // An editable combo box may pass its focus on to its line edit, so either of the two is
    // accepted.
    ASSERT_TRUE(typing == sex || typing == sex->lineEdit());
    // A Chinese character has no key code of its own, so the event carries it as text, much as an
    // input method's character would arrive.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("女"));
    QApplication::sendEvent(typing, &typed);
    QTest::keyClick(typing, Qt::Key_Backspace);
    EXPECT_EQ(sex->currentText(), "男") << "neither typing nor Backspace edits the sex";
    QTest::keyClick(typing, Qt::Key_Down);
    EXPECT_EQ(sex->currentText(), "女") << "the arrow chooses the other sex";
    QTest::keyClick(typing, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), typing) << "Tab leaves the sex";
    for (const char* name : {"edBRLL00_2", "edBRYY00_2"}) {
        auto* age = w->findChild<QLineEdit*>(name);
        age->clear();
        age->setFocus();
        // The letter in the middle must be dropped without ending the input: "1a2" leaves "12".
        // Backspace and Tab are no digits either, and have to get through.
        QTest::keyClicks(age, "1a2");
        EXPECT_EQ(age->text(), "12") << name;
        QTest::keyClick(age, Qt::Key_Backspace);
        EXPECT_EQ(age->text(), "1") << name;
        QTest::keyClick(age, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), age) << name << ": Tab leaves the age";
    }
    w->close();
    LoadedParameters = saved;
}

TEST_F(CardIssueTest, EnterOrderAndTheFocusSettingsJump) {
    DialogHook::activate();
    auto* w = new TfrmMZSF_BuyCardInfo;
    w->SetMode(QStringLiteral("门诊病人购卡"));
    w->show();
    QApplication::setActiveWindow(w);
    cardtest::settle();
    auto* country = w->findChild<QLineEdit*>("edBRGJ00");
    country->setFocus();
    // No settings file has been written to the program folder yet, so Enter follows the window's
    // built-in order.
    QTest::keyClick(country, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->findChild<QLineEdit*>("edBRDZSF")) << "its own next field";
    // The demo's settings: Enter in the nationality jumps to the employer, the contact phone is required.
    QFile demo(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/database/demo/mzjksetfocus.INI");
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    // The file is put in the program folder while the window is open, and the next Enter already
    // follows it, so the settings are read at use and not just when the window is made.
    dir.write("mzjksetfocus.INI", demo.readAll());
    country->setFocus();
    QTest::keyClick(country, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->findChild<QLineEdit*>("edTYDWMC"));
    w->findChild<QLineEdit*>("edBRXM00")->setText(QStringLiteral("必填"));
    w->findChild<QLineEdit*>("edBRLL00_2")->setText("20");
    w->findChild<QLineEdit*>("edBRBLH0")->setText("E2026001");
    // Name, age and record number are filled, and the contact phone that the settings require is
    // left empty; the refusal has to name that field.
    w->Confirm();
    EXPECT_TRUE(shownTexts().contains(QStringLiteral(" 联系电话  不能为空，请重新输入!"))) << shownTexts().join("|").toStdString();
    w->close();
}

}  // namespace test_cardissue

namespace test_cardissue {

// The card purchase dialog: a failed read leaves nothing to confirm, a hidden password hands back
// none, and the read button takes the focus where the password edit would otherwise have it.
TEST_F(CardIssueTest, CardPurchaseDialog) {
    DialogHook::activate();
    reader("[card]\nstate=out\n");
    LoadedParameters.SF_BRGKSFXSMMK = QStringLiteral("Y");
    {
        TfrmZYSF_CardBuy d;
        auto* card = d.findChild<QLineEdit*>("edICKH00_1");
        auto* ok = d.findChild<QPushButton*>("btnOK");
        // The read fails for want of a card, and the button must stay disabled even though the
        // read was tried.
        d.ReadIcCard();
        EXPECT_TRUE(card->text().isEmpty());
        EXPECT_FALSE(ok->isEnabled());
        d.findChild<QLineEdit*>("edKL0000_1")->setText("9876");
        EXPECT_EQ(d.Password(), "9876");
    }
    // Set before the next dialog is made, since each dialog here is built for one setting.
    LoadedParameters.SF_BRGKSFXSMMK = QStringLiteral("N");
    {
        TfrmZYSF_CardBuy d;
        // Text can still be put into the hidden field. Password() must leave it out all the same,
        // or a card would get a password the clerk never saw.
        d.findChild<QLineEdit*>("edKL0000_1")->setText("9876");
        d.findChild<QLineEdit*>("edICKH00_1")->setText("6200101");
        // The card number alone is enough to confirm.
        EXPECT_TRUE(d.findChild<QPushButton*>("btnOK")->isEnabled());
        EXPECT_TRUE(d.Password().isEmpty()) << "the hidden password is not handed back";
        EXPECT_NE(d.focusWidget(), d.findChild<QPushButton*>("BitBtn1")) << "the swipe edit keeps the focus";
    }
    // Without a magnetic kind the card edit takes no focus: the password edit would, so the read
    // button does.
    LoadedParameters.SF_BRGKSFXSMMK = QStringLiteral("Y");
    testdb::KeptTables kinds({QStringLiteral("IC_KLDM00")});
    // With these kinds gone no magnetic kind is left, and the card edit just shows what the reader
    // gives.
    testdb::exec("delete from IC_KLDM00 where KLDH00 in ('CK', 'JMCK')");
    {
        TfrmZYSF_CardBuy d;
        // QWidget::focusWidget() names the child that would get the focus, so the dialog need not
        // be shown for this check.
        EXPECT_EQ(d.focusWidget(), d.findChild<QPushButton*>("BitBtn1"));
    }
}

}  // namespace test_cardissue
