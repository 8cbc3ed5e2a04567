// The health-card issue: the formal and temporary cards written through the exchange and kept for
// a retry, a card brought from another hospital, the journal of the exchange, the stocking and the
// patient in one unit, and the window driven as a clerk would.
#include "cardfixture.h"
#include "cards/cardissuexmjkk.h"
#include "foundation/appclock.h"
#include "foundation/loadedparameters.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace test_cardissuexmjkk {

namespace {

// The checks of the health-card window: the card issue's, with its settings.
CardIssueProblem checkHealthCardEntry(CardIssueEntry e) {
    // The two lists hold one name apiece, so a check that looks a name up refuses any other. That
    // is how the case with 住院预交金 gets its message.
    CardIssueCheckContext ctx = HealthCardCheckContext();
    ctx.feeClasses = {QStringLiteral("自费")};
    ctx.accountCategories = {QStringLiteral("门诊预交金")};
    return CheckCardIssueEntry(e, ctx);
}

}  // namespace

// Works from a table: the base entry passes, and each case changes a copy of it and names the
// message and the field to return to. The first case leaves the base unchanged, so a failure in a
// later case comes from that case's own change.
TEST(HealthCardIssueChecks, TheCardIssueChecksWithThisWindowsSettings) {
    // LoadedParameters is shared by the whole process, so it is copied here and put back on the
    // last line. The checks between are EXPECT, not ASSERT, so a mismatch still reaches that line.
    const TLoadedParameters saved = LoadedParameters;
    // Rules of the ordinary window that this one does not have.
    LoadedParameters.SF_BRJKSFYXXDZ = QStringLiteral("YNN");
    LoadedParameters.SF_NLXDYSBSFXTLXR = QStringLiteral("Y");
    LoadedParameters.SF_JKDJNLSFBT = QStringLiteral("Y");
    LoadedParameters.SF_MZBRJKYJJW0 = QStringLiteral("Y");  // no minimum deposit in the ordinary window
    // The limit does hold here, and to the cent: 500.01 is refused in the table below.
    LoadedParameters.SF_MZYJJXZ = Money::fromYuan(500);
    CardIssueEntry base;
    base.name = QStringLiteral("健康卡病人");
    base.feeClass = QStringLiteral("自费");
    base.accountCategory = QStringLiteral("门诊预交金");
    base.ageYears = QStringLiteral("10");
    // Born today yet ten years old: the two disagree and the entry still passes, so these checks
    // do not compare age with birth date.
    base.birthDate = AppClock::now().date();
    base.newCardShown = base.newCardChecked = false;
    // The record book is what makes money necessary. With it an amount of 1 passes and 0.99 is
    // refused; with it off, the last case passes with 0.
    base.recordBookFee = true;
    base.amountText = QStringLiteral("1");
    struct Case {
        std::function<void(CardIssueEntry&)> change;
        const char* message;  // "" passes
        const char* focus;
    } cases[] = {
        {[](CardIssueEntry&) {}, "", ""},
        {[](CardIssueEntry& e) { e.ageYears.clear(); }, "", ""},
        {[](CardIssueEntry& e) { e.ageYears = QStringLiteral("十"); }, "", ""},
        {[](CardIssueEntry& e) { e.accountCategory = QStringLiteral("住院预交金"); }, "请所输入的不是有效的账户类别,请重新输入!", "edJFLBMC"},
        {[](CardIssueEntry& e) { e.ageYears = QStringLiteral("-1"); }, "年龄不能为负数，请重新输入", "edBRLL00_2"},
        {[](CardIssueEntry& e) { e.amountText = QStringLiteral("1元"); }, "您所输入的现金的金额应该是数值型数据!", "edYJJE00"},
        {[](CardIssueEntry& e) { e.amountText = QStringLiteral("-5"); }, "您所输入的预交金额不合法,请重新输入!", "edYJJE00"},
        {[](CardIssueEntry& e) { e.amountText = QStringLiteral("500.01"); }, "交入的预交金超过限额,请重新输入!", "edYJJE00"},
        {[](CardIssueEntry& e) { e.payKind = QStringLiteral("转账"); }, "请输入转账号或支票号!", "edZPH000"},
        {[](CardIssueEntry& e) {
             // With the cheque number and the bank filled, the check gets as far as the transfer
             // unit. The case before leaves all of them blank and is stopped at the cheque number,
             // which shows the order of the questions.
             e.payKind = QStringLiteral("转账");
             e.chequeNo = QStringLiteral("ZP001");
             e.bank = QStringLiteral("示范银行");
         },
         "请输入转账单位!", "edZZDW00"},
        {[](CardIssueEntry& e) { e.amountText = QStringLiteral("0.99"); }, "请先交足够的预交金额后,再进行本操作!", "edYJJE00"},
        {[](CardIssueEntry& e) {
             e.amountText = QStringLiteral("0.99");
             e.unitName = QStringLiteral("示范机械厂");  // a unit is no reason here
         },
         "请先交足够的预交金额后,再进行本操作!", "edYJJE00"},
        {[](CardIssueEntry& e) {
             // The arrears allowed count towards the amount: 0.50 paid and 0.50 allowed make the
             // 1.00 that 0.99 falls short of.
             e.amountText = QStringLiteral("0.50");
             e.allowedArrears = QStringLiteral("0.50");
         },
         "", ""},
        {[](CardIssueEntry& e) {
             e.amountText = QStringLiteral("0");
             e.recordBookFee = false;
         },
         "", ""},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so no change carries over into the next.
        CardIssueEntry e = base;
        c.change(e);
        const CardIssueProblem p = checkHealthCardEntry(e);
        // The messages are UTF-8 bytes in the source and have to be decoded as such; the widget
        // names below are plain ASCII, for which Latin-1 is enough.
        EXPECT_EQ(p.message, QString::fromUtf8(c.message))
            << e.amountText.toStdString() << "/" << e.ageYears.toStdString() << "/" << e.payKind.toStdString();
        EXPECT_EQ(p.focus, QString::fromLatin1(c.focus)) << c.message;
    }
    LoadedParameters = saved;
}

// The record documents of the save: where the other windows print the front page (format "2",
// with the box checked), the health card prints the booklet.
TEST(HealthCardIssueRules, FormatTwoIsTheBookletsHere) {
    const TLoadedParameters saved = LoadedParameters;
    // CardIssueServices() hands out one shared set of hooks. The copy is needed to put back the
    // ones replaced below.
    const CardIssueHooks hooks = CardIssueServices();
    LoadedParameters.SF_MZBLH0 = QStringLiteral("1");
    LoadedParameters.SF_PRINTBLSYZDY = 0;
    LoadedParameters.SF_MZBLSYGS = QStringLiteral("2");
    QStringList printed;
    // Both recorders hold a reference to the local list, so they must be out of the shared hooks
    // before this test returns.
    CardIssueServices().printRecordFrontPage = [&](const QString& recordNo) { printed << "front page " + recordNo; };
    // The record number is the fourth field of the booklet. value() gives an empty string for a
    // shorter list, so a change of layout shows as a failed comparison rather than a crash.
    CardIssueServices().printRecordBooklet = [&](const QStringList& f) { printed << "booklet " + f.value(3); };
    CardIssueEntry e;
    e.name = QStringLiteral("健康卡病人");
    e.recordNo = QStringLiteral("350299000001");
    e.birthDate = QDate(1990, 5, 6);
    // Three calls, two documents: true gives the front page, false the booklet, and the call whose
    // third argument is false adds nothing to the list.
    PrintIssueRecordDocuments(e, true);
    PrintIssueRecordDocuments(e, false);
    PrintIssueRecordDocuments(e, false, false);
    EXPECT_EQ(printed, QStringList({"front page 350299000001", "booklet 350299000001"}));
    CardIssueServices() = hooks;
    LoadedParameters = saved;
}

// Follows one holder through the rules without opening a window: the entry turned into what is
// sent, a kept card matched against a holder, the stocking request worked out, and a reply turned
// back into what the window shows.
TEST(HealthCardIssueRules, HolderSentAndCardStocked) {
    CardIssueEntry e;
    e.idType = QStringLiteral("军官证");
    // The blanks around the number are there to be trimmed; the holder below carries 军字001.
    e.idNo = QStringLiteral(" 军字001 ");
    e.name = QStringLiteral("健康卡病人");
    e.sex = QStringLiteral("未知");
    e.birthDate = QDate(1990, 5, 6);
    e.village = QStringLiteral("思明区");
    e.phone = QStringLiteral("0592-1234");
    // Identity type and birth date are converted here, 军官证 to 02 and 6 May 1990 to 19900506, while
    // the sex goes on as the text on screen.
    const HealthCardHolder h = HealthCardHolderOf(e);
    EXPECT_EQ(h.idType, "02");
    EXPECT_EQ(h.idNumber, "军字001");
    EXPECT_EQ(h.sex, "未知") << "the exchange codes it";
    EXPECT_EQ(h.birthDate, "19900506");
    EXPECT_EQ(h.address, "思明区");

    // Filled by position: the kind of card, its holder, the card number, the hospital and the
    // journal row. Reordering the fields of the struct would change what this line means.
    IssuedHealthCard kept{QStringLiteral("1"), h, QStringLiteral("350299000001"), QStringLiteral("001"), 7};
    EXPECT_TRUE(kept.ServesFor(QStringLiteral("1"), h));
    EXPECT_FALSE(kept.ServesFor(QStringLiteral("2"), h)) << "a temporary card is another card";
    HealthCardHolder other = h;
    // One differing field is enough. The window relies on this so that a corrected holder gets a
    // card of his own instead of the one written for the earlier data.
    other.telephone = QStringLiteral("0592-9999");
    EXPECT_FALSE(kept.ServesFor(QStringLiteral("1"), other));
    kept.cardNo.clear();
    EXPECT_FALSE(kept.ServesFor(QStringLiteral("1"), h)) << "nothing kept without a card number";

    const QString hospital = LoginSession.HospitalId;
    // The hospital logged in to, against which the hospital of each case is compared.
    LoginSession.HospitalId = QStringLiteral("001");
    const double fee = LoadedParameters.IC_SFDM;
    LoadedParameters.IC_SFDM = 900;
    struct Case {
        bool outside;
        const char* dept;
        const char* operation;
        const char* feeCode;
    } cases[] = {{false, "001", "B", "900"}, {false, "002", "B", "900"}, {true, "001", "B", "900"},
                 {true, "002", "9", "0"},    {true, "", "9", "0"}};
    // Operation 9 with fee code 0 needs both conditions: the card was brought in, and its hospital
    // is not the one logged in to. A card written here stays B even with hospital 002, and a card
    // brought in that names no hospital counts as another hospital's.
    for (const Case& c : cases) {
        const StockRequest s = HealthCardStock(c.outside, c.dept, " 350299000001 ", "XMN1", "XM1");
        EXPECT_TRUE(s.wanted);
        EXPECT_EQ(s.operation, c.operation) << c.outside << c.dept;
        EXPECT_EQ(s.feeCode, c.feeCode) << c.outside << c.dept;
        // The face number is the hospital, a # and the trimmed card number. With no hospital it
        // begins with the #, as in #350299000001.
        EXPECT_EQ(s.faceNo, QString::fromLatin1(c.dept) + "#350299000001");
        EXPECT_EQ(s.kind, "YB-XMJK");
        EXPECT_EQ(s.innerNo, "XMN1");
    }
    // Put back by hand, because this test does not use the fixture that saves the parameters.
    LoadedParameters.IC_SFDM = fee;
    LoginSession.HospitalId = hospital;

    HealthCardHolder reply;
    reply.idType = QStringLiteral("09");
    reply.sex = QStringLiteral("0");
    // Eight digits but no day of the calendar, 30 February, so the reader of the reply has to fall
    // back on the date it is given.
    reply.birthDate = QStringLiteral("19990230");
    // Today is passed in, which keeps the fallback date independent of the clock. The blanks
    // around the card number and the hospital are trimmed.
    const OutsideHealthCard o = ReadOutsideHolder(reply, " 3502 ", " 002 ", QDate(2026, 3, 1));
    EXPECT_EQ(o.idType, "其他证件");
    EXPECT_EQ(o.sex, "未知");
    EXPECT_EQ(o.birthDate, QDate(2026, 3, 1)) << "no date: today";
    EXPECT_EQ(o.cardNo, "3502");
    EXPECT_EQ(o.deptId, "002");
}

// Runs the window against a card library driven by files in the test's own folder. A test
// describes the card and the replies with scenario(), drives the window, then looks at three
// places: the request the exchange received, the count of cards written, and the database rows.
// Shared hooks and parameters are saved in SetUp and put back in TearDown, and rows are cleaned up
// by number prefix.
class HealthCardIssue : public cardtest::CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // Taken after the base set-up and before the changes below, so TearDown returns to the
        // state the base left.
        saved = LoadedParameters;
        hooks = CardIssueServices();
        // Prints land in lists instead of going to a printer. The lambdas hold this fixture, so
        // TearDown has to remove them before the fixture is destroyed.
        CardIssueServices().printPrepayReceipt = [this](const QStringList& f) { receipts << f; };
        CardIssueServices().printRecordBooklet = [this](const QStringList& f) { booklets << f; };
        // The library and the exchange files share the program folder, as at a workstation.
        ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"), dir.file("libICK_DLL.so")));
        SetIckLibraryPath(QString());
        testdb::exec("insert into IC_KLDM00 (KLDH00, KLWBMC, KLLB00, KHQZBH, SYBZ00) values"
                     " ('YB-XMJK', '厦门健康卡', '1', 'XM', '5') on conflict do nothing");
        LoginIniSettings.PatientCardKinds = "SLE4442,YB-XMJK;";
        LoadCardReaderSettings();
        LoginSession.OperatorName = QStringLiteral("演示制卡员");
        LoginSession.DeptId = 1002;
        // The fee code is set twice, in the loaded parameters here and in the parameter table
        // below. TearDown undoes both, the first from the saved copy and the second by setting the
        // value to 0.
        LoadedParameters.IC_SFDM = 900;
        LoadedParameters.SF_MZBLH0 = QStringLiteral("1");
        LoadedParameters.SF_SYDJSBBGBF = QStringLiteral("N");
        // The price of 10 for item 900 is what the tests later find as 10.00 on a card of this
        // hospital.
        testdb::exec("update XT_XTCS00 set VALUE0 = '900' where NAME00 = 'IC_SFDM';"
                     " insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00) values (900, '诊疗卡工本费', 10) on conflict do nothing");
    }
    // The order matters. Fee lines are found through their fees, and everything that belongs to a
    // patient is found through his record number, so the patients are deleted after the rows that
    // depend on them. The journal is emptied without a condition, which lets tests count all its
    // rows.
    void TearDown() override {
        // The patients of these tests are known by their record numbers alone. A new test must use
        // one beginning with 35029900 or JKT, or its rows stay behind.
        const QString mine = QStringLiteral("(select BRID00 from BM_BRXXB0 where BRBLH0 like '35029900%' or BRBLH0 like 'JKT%')");
        testdb::exec("delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 in " + mine + ");"
                     " delete from SF_BRFY00 where BRID00 in " + mine + "; delete from SF_BRJFB0 where BRID00 in " + mine + ";"
                     " delete from SF_BRZHXX where BRID00 in " + mine + ";"
                     " delete from IC_YHXX00 where ICKH00 like 'XM35029900%';"
                     " update IC_YHXX00 set ZT0000 = '0', BRID00 = null, ICKJE0 = null where ICKH00 like 'XM3502000001%';"
                     " delete from BM_BRXXB0 where BRBLH0 like '35029900%' or BRBLH0 like 'JKT%';"
                     " delete from IC_JKKDJ0; update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'IC_SFDM'");
        // The hooks and parameters go back before the base tears down, the reverse of SetUp.
        CardIssueServices() = hooks;
        LoadedParameters = saved;
        CardTest::TearDown();
    }
    // The health card in the reader and the exchange's answers.
    void scenario(const QByteArray& cardNo, const QByteArray& health) {
        // Two numbers are in play. The one under [card] becomes the stock number with XM before
        // it; the one under [health] is the health-card number, found after the # in the face
        // number. The caller's lines come last so that they fall under [health].
        reader("[card]\nkind=YB-XMJK\ncardno=" + cardNo + "\n[health]\n" + health);
    }
    // The default tells a key that was not sent from one sent empty: a test expecting "" also
    // proves that the key is there. The file is opened anew on each call, so the latest request is
    // seen.
    QString request(const char* key) const {
        return IniFile(dir.file("request_ykt.txt")).ReadString("YKT-JK", key, "<none>");
    }
    // The count is kept in the library's own file; before the first card there is none and it
    // reads as 0.
    int cardsWritten() const { return IniFile(dir.file("ICK_SIM.ini")).ReadString("health", "issued", "0").toInt(); }
    // Created by class name through the registry, so the registration is tested too. The window is
    // shown and made active because the keyboard focus, which several tests check, is given only
    // within an active window.
    TfrmMZSF_BuyCardInfo_XMJKK* openWindow() {
        TWindowRequest r;
        r.className = QStringLiteral("TfrmMZSF_BuyCardInfo_XMJKK");
        auto* w = qobject_cast<TfrmMZSF_BuyCardInfo_XMJKK*>(CreateRegisteredWindow(r));
        EXPECT_NE(w, nullptr);
        w->resize(1100, 640);
        w->show();
        QApplication::setActiveWindow(w);
        cardtest::settle();
        return w;
    }
    // The tests find the fields by object name, and findChild gives null for a name the window
    // does not have. Renaming a field in the window means renaming it here.
    static QLineEdit* ed(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(name); }
    static QComboBox* cb(QWidget* w, const char* name) { return w->findChild<QComboBox*>(name); }
    // The data agree with one another: the identity number contains 19900506, the birth date, and
    // its even sequence 002 stands for a woman. The record number is left to the caller, since the
    // tests turn on it and TearDown cleans by it.
    static void fillHolder(QWidget* w, const char* recordNo) {
        ed(w, "edBRXM00")->setText(QStringLiteral("健康卡病人"));
        cb(w, "edBRXB00")->setCurrentText(QStringLiteral("女"));
        w->findChild<QDateEdit*>("edBRCSRQ")->setDate(QDate(1990, 5, 6));
        ed(w, "edBRZJBH")->setText(QStringLiteral("350203199005060021"));
        ed(w, "edBRJTDZ")->setText(QStringLiteral("思明区"));
        ed(w, "edBRDH00")->setText(QStringLiteral("0592-1234"));
        ed(w, "edBRBLH0")->setText(QString::fromLatin1(recordNo));
    }
    static void confirm(QWidget* w) {
        auto* b = w->findChild<QPushButton*>("BtnConfirm");
        // A failed ASSERT leaves this helper but not the test that called it; the test runs on
        // with nothing clicked.
        ASSERT_TRUE(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        cardtest::settle();
    }
    // Text and detail are joined because a refusal by the procedure may stand in either. The
    // result serves both for searching and as the explanation of a failed check.
    QString detailTexts() const {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.text + s.detail;
        return out.join(QStringLiteral("|"));
    }
    TLoadedParameters saved;
    CardIssueHooks hooks;
    // One entry for each print, holding the fields handed to the printer.
    QList<QStringList> receipts, booklets;
};

// A formal card: written for the holder on screen, its number the record number of a patient who
// left it blank, the card read, stocked as this hospital's and given to him in one save; the journal
// row ends with its patient.
TEST_F(HealthCardIssue, FormalCardWrittenReadStockedAndSaved) {
    // From here on dialogs are recorded and take their answers from the queue, so none waits for a
    // clerk.
    DialogHook::activate();
    // The card in the reader is 350299000011 and the health number written to it 350299000001. The
    // stock row is therefore XM350299000011, while the patient gets 350299000001 as record number.
    scenario("350299000011", "cardno=350299000001\n");
    auto* w = openWindow();
    EXPECT_TRUE(w->findChild<QRadioButton*>("rbZSKJK")->isChecked());
    EXPECT_EQ(ed(w, "edBRFBMC")->text(), "自费");
    EXPECT_EQ(ed(w, "edYBZXMC")->text(), "非医保");
    fillHolder(w, " ");  // a blank record number: the card's number becomes it
    ed(w, "edYJJE00")->setText("0");
    // The window deletes itself after a successful save and stays open after a refusal, so a null
    // pointer here means the save went through. It is an ASSERT because w may no longer be used.
    QPointer<TfrmMZSF_BuyCardInfo_XMJKK> alive(w);
    confirm(w);
    ASSERT_TRUE(alive.isNull()) << detailTexts().toStdString();
    // The flag names the kind of request: 1 writes a formal card, 2 a temporary one, 3 reads a
    // card brought in.
    EXPECT_EQ(request("FLAG"), "1");
    EXPECT_EQ(request("IDTYPE"), "01");
    EXPECT_EQ(request("SEX"), "2");
    EXPECT_EQ(request("BIRTH"), "19900506");
    EXPECT_EQ(request("ADDRESS"), "思明区");
    EXPECT_EQ(request("TELEPHONE"), "0592-1234");
    EXPECT_EQ(cardsWritten(), 1);
    const QString patient = testdb::scalar("select BRID00 from BM_BRXXB0 where BRBLH0 = '350299000001'");
    ASSERT_FALSE(patient.isEmpty()) << "the health-card number as record number";
    // Given out, stocked as this hospital's own, with the fee code, hospital and health number on
    // the face, and the 10 yuan for the card as its deposit.
    EXPECT_EQ(testdb::scalar("select concat(ZT0000, '/', YWCZ00, '/', SFDM00, '/', KMH000, '/', KLDH00, '/', ICKJE0, '/', BRID00)"
                             " from IC_YHXX00 where ICKH00 = 'XM350299000011'"),
              "1/B/900/001#350299000001/YB-XMJK/10.00/" + patient);
    EXPECT_EQ(testdb::scalar("select concat(BRXB00, '/', BJJB00, '/', FBBH00) from BM_BRXXB0 where BRID00 = " + patient), "女/04/1");
    // The state of a journal row moves from 1, card written, to 2 once the save has given it a
    // patient. A refusal by the library leaves 3. The sex is kept as sent, 2 for 女.
    EXPECT_EQ(testdb::scalar("select concat(FLAG00, '/', ZT0000, '/', JKKH00, '/', DEPTID, '/', ICKH00, '/', XB0000, '/', BRID00)"
                             " from IC_JKKDJ0"),
              "1/2/350299000001/001/XM350299000011/2/" + patient);
    EXPECT_TRUE(receipts.isEmpty()) << "no deposit, no receipt";
    ASSERT_EQ(booklets.size(), 1);
    EXPECT_EQ(booklets[0].value(3), "350299000001");
    // Stocking and patient share one transaction, which must be closed by the time the window is
    // gone.
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

// A temporary card whose save the procedure refuses after the card was stocked: the unit leaves no
// card in stock, the journal keeps the card written, and the clerk's next confirm for the same holder
// writes no second card. Another holder gets a card of his own.
TEST_F(HealthCardIssue, RefusedSaveLeavesNothingAndTheRetryWritesNoSecondCard) {
    DialogHook::activate();
    // Both numbers are offered, so the check of edJKKH00 below proves that a temporary card takes
    // tempcardno and not cardno.
    scenario("350299000012", "cardno=350299000009\ntempcardno=350299000002\n");
    auto* w = openWindow();
    QTest::mouseClick(w->findChild<QRadioButton*>("rbLSKJK"), Qt::LeftButton);
    fillHolder(w, "JKT0123456789012345678901234567");  // 31 characters: the procedure refuses
    ed(w, "edYJJE00")->setText("0");
    // The card is written before the unit begins, and writing cannot be rolled back. The refusal
    // therefore undoes the stock row but leaves the card and its journal row.
    confirm(w);
    ASSERT_TRUE(detailTexts().contains("病历号不能超过30位！")) << detailTexts().toStdString();
    EXPECT_EQ(request("FLAG"), "2");
    EXPECT_EQ(ed(w, "edJKKH00")->text(), "350299000002");
    EXPECT_EQ(ed(w, "edBRBLH0")->text(), "JKT0123456789012345678901234567") << "a record number typed is kept";
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where ICKH00 = 'XM350299000012'"), "0") << "the stocking undone";
    // Flag 2, state 1 and the card number run together. Joining all rows into one text also proves
    // that there is exactly one.
    EXPECT_EQ(testdb::scalar("select string_agg(concat(FLAG00, ZT0000, JKKH00), ',') from IC_JKKDJ0"), "21350299000002");
    EXPECT_FALSE(dm().DBHis.inTransaction());

    // The same holder again: the card kept.
    DialogHook::clear();
    // With the old request removed, a file found after the next confirm could come only from a new
    // exchange.
    QFile::remove(dir.file("request_ykt.txt"));
    confirm(w);
    EXPECT_TRUE(detailTexts().contains("病历号不能超过30位！"));
    EXPECT_FALSE(QFile::exists(dir.file("request_ykt.txt"))) << "no exchange";
    EXPECT_EQ(cardsWritten(), 1);

    // Another telephone is another holder: his own card.
    ed(w, "edBRDH00")->setText(QStringLiteral("0592-9999"));
    // The record number is still too long, so this save is refused as well, but by then the second
    // card has been written and is the one kept.
    confirm(w);
    EXPECT_EQ(cardsWritten(), 2);
    EXPECT_EQ(request("TELEPHONE"), "0592-9999");

    // Ten characters, which the procedure accepts. The record number is no part of the holder that
    // is compared, so the card written for the second telephone still serves.
    ed(w, "edBRBLH0")->setText("JKT2026001");
    QPointer<TfrmMZSF_BuyCardInfo_XMJKK> alive(w);
    confirm(w);
    ASSERT_TRUE(alive.isNull()) << detailTexts().toStdString();
    EXPECT_EQ(cardsWritten(), 2) << "the save took the card kept";
    const QString patient = testdb::scalar("select BRID00 from BM_BRXXB0 where BRBLH0 = 'JKT2026001'");
    EXPECT_EQ(testdb::scalar("select concat(ZT0000, '/', KMH000, '/', BRID00) from IC_YHXX00 where ICKH00 = 'XM350299000012'"),
              "1/001#350299000002/" + patient);
    // In the order of writing: the first card in state 1 with no patient, shown as 1-, then the
    // second in state 2 with the patient saved.
    EXPECT_EQ(testdb::scalar("select string_agg(concat(ZT0000, coalesce(BRID00::text, '-')), ',' order by DJID00) from IC_JKKDJ0"),
              "1-,2" + patient)
        << "the first holder's card stays on record without a patient";
}

// A card brought from another hospital: its holder fills the window; it is stocked as another
// hospital's card without deposit, or as this hospital's own when the reply names this hospital.
TEST_F(HealthCardIssue, OutsideCardOfThisAndOfAnotherHospital) {
    // Hospital 001 is the one logged in to. Its card is stocked as B with the fee and one fee
    // line; the card from 002 gets operation 9, fee code 0 and no fee line.
    struct Case {
        const char* dept;
        const char* stock;  // YWCZ00/SFDM00/ICKJE0
        const char* fees;   // open card-deposit fee lines
    } cases[] = {{"001", "B/900/10.00", "1"}, {"002", "9/0/0.00", "0"}};
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each round its own numbers, 350299000021 with 350299000031 and then
        // 350299000022 with 350299000032, so the second round cannot meet the rows of the first.
        ++n;
        DialogHook::clear();
        DialogHook::activate();
        const QByteArray card = "35029900002" + QByteArray::number(n);
        const QByteArray healthNo = "35029900003" + QByteArray::number(n);
        scenario(card, "cardno=" + healthNo + "\nname=外院病人\nsex=2\nid=350206198001020022\nidtype=01\nbirth=19800102\n"
                       "address=湖里区\ntelephone=13900000000\ndeptid=" + c.dept + "\n");
        auto* w = openWindow();
        // The answer has to be queued before the click, because the question is asked while the
        // click is being handled.
        DialogHook::pushAnswer(true);
        QTest::mouseClick(w->findChild<QRadioButton*>("rbWYKJK"), Qt::LeftButton);
        EXPECT_TRUE(shownTexts().contains("确定要进行外院卡建卡登记吗？"));
        EXPECT_EQ(request("FLAG"), "3");
        EXPECT_EQ(request("NAME"), "") << "a card read sends no holder";
        EXPECT_EQ(ed(w, "edBRXM00")->text(), "外院病人");
        EXPECT_EQ(cb(w, "edBRXB00")->currentText(), "女");
        EXPECT_EQ(cb(w, "edBRZJLX")->currentText(), "身份证");
        EXPECT_EQ(w->findChild<QDateEdit*>("edBRCSRQ")->date(), QDate(1980, 1, 2));
        // The age is the plain difference of the years, whether or not the birthday has passed
        // this year.
        EXPECT_EQ(ed(w, "edBRLL00_2")->text(), QString::number(AppClock::now().date().year() - 1980));
        EXPECT_EQ(ed(w, "edBRJTDZ")->text(), "湖里区");
        EXPECT_EQ(ed(w, "edBRDH00")->text(), "13900000000");
        EXPECT_EQ(ed(w, "edJKKH00")->text(), QString::fromLatin1(healthNo));
        // The health number doubles as the record number, as it does for a formal card whose
        // record number was left blank.
        EXPECT_EQ(ed(w, "edBRBLH0")->text(), QString::fromLatin1(healthNo));
        EXPECT_EQ(w->HealthCardDeptId, c.dept);
        // A picture of the window is saved only when the variable names a folder; no result
        // depends on it.
        if (qEnvironmentVariableIsSet("KAVREL_XMJKK_SHOT"))
            w->grab().save(qEnvironmentVariable("KAVREL_XMJKK_SHOT") + "/xmjkk-outside-" + c.dept + ".png");
        // Reading the card left a request behind. It is removed so that the check after the
        // confirm speaks of the confirm alone.
        QFile::remove(dir.file("request_ykt.txt"));
        ed(w, "edYJJE00")->setText("0");
        QPointer<TfrmMZSF_BuyCardInfo_XMJKK> alive(w);
        confirm(w);
        ASSERT_TRUE(alive.isNull()) << detailTexts().toStdString();
        EXPECT_FALSE(QFile::exists(dir.file("request_ykt.txt"))) << "nothing written to a card brought in";
        const QString patient = testdb::scalar("select BRID00 from BM_BRXXB0 where BRBLH0 = '" + QString::fromLatin1(healthNo) + "'");
        ASSERT_FALSE(patient.isEmpty()) << c.dept;
        // For the first round the text expected is B/900/10.00/001#350299000031.
        EXPECT_EQ(testdb::scalar("select concat(YWCZ00, '/', SFDM00, '/', coalesce(ICKJE0, 0), '/', KMH000) from IC_YHXX00"
                                 " where ICKH00 = 'XM" + QString::fromLatin1(card) + "' and BRID00 = " + patient),
                  QString::fromLatin1(c.stock) + "/" + c.dept + "#" + QString::fromLatin1(healthNo));
        // The fee lines carry no patient of their own here, so they are reached through the fee
        // they belong to.
        EXPECT_EQ(testdb::scalar("select count(*) from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000"
                                 " where m.XMBH00 = 900 and f.BRID00 = " + patient),
                  c.fees)
            << "another hospital's card was paid for there";
        EXPECT_EQ(testdb::scalar("select count(*) from IC_JKKDJ0"), "0") << "a read is no card written";
    }
}

// No to the outside card puts the kind back as it was: the fields stay, and the confirm writes the
// formal card and stocks it by that card's own hospital, never by the outside card read before.
TEST_F(HealthCardIssue, NoToTheOutsideCardPutsTheKindBack) {
    DialogHook::activate();
    // The hospital 002 is what must not survive: if it were still held at the confirm, the formal
    // card would be stocked under it.
    scenario("350299000013", "cardno=350299000034\nname=外院病人\nsex=1\nbirth=19800102\ndeptid=002\n");
    auto* w = openWindow();
    auto* formal = w->findChild<QRadioButton*>("rbZSKJK");
    auto* outside = w->findChild<QRadioButton*>("rbWYKJK");
    DialogHook::pushAnswer(true);
    QTest::mouseClick(outside, Qt::LeftButton);
    EXPECT_EQ(w->HealthCardDeptId, "002");
    QTest::mouseClick(formal, Qt::LeftButton);
    EXPECT_EQ(ed(w, "edBRXM00")->text(), "") << "each kind clears the patient";
    EXPECT_EQ(w->HealthCardDeptId, "") << "the outside card's hospital went with its holder";
    scenario("350299000013", "cardno=350299000004\n");  // a card of this hospital's own
    fillHolder(w, "JKT2026002");
    QFile::remove(dir.file("request_ykt.txt"));
    // The first click already asked the same question. Without this the check below would find
    // that earlier dialog and pass even if nothing were asked now.
    DialogHook::clear();
    DialogHook::pushAnswer(false);
    QTest::mouseClick(outside, Qt::LeftButton);
    EXPECT_TRUE(shownTexts().contains("确定要进行外院卡建卡登记吗？"));
    // The click itself has moved the radio by the time the question appears, so No has to move it
    // back actively, and without clearing the patient as a change of kind does.
    EXPECT_TRUE(formal->isChecked()) << "No puts the radio back";
    EXPECT_FALSE(outside->isChecked());
    EXPECT_EQ(ed(w, "edBRXM00")->text(), "健康卡病人") << "nothing changed";
    EXPECT_EQ(ed(w, "edBRBLH0")->text(), "JKT2026002");
    // The question comes before the card is read, so No costs no exchange.
    EXPECT_FALSE(QFile::exists(dir.file("request_ykt.txt")));
    ed(w, "edYJJE00")->setText("0");
    QPointer<TfrmMZSF_BuyCardInfo_XMJKK> alive(w);
    confirm(w);
    ASSERT_TRUE(alive.isNull()) << detailTexts().toStdString();
    EXPECT_EQ(request("FLAG"), "1") << "the formal card written";
    // The row is looked up through the patient, so it also proves that the card is his. The face
    // begins with 001 and not with the 002 read earlier.
    EXPECT_EQ(testdb::scalar("select concat(a.ZT0000, '/', a.YWCZ00, '/', a.KMH000) from IC_YHXX00 a join BM_BRXXB0 b"
                             " on b.BRID00 = a.BRID00 where b.BRBLH0 = 'JKT2026002'"),
              "1/B/001#350299000004");
}

// A blank health card in stock already: the clerk is asked; No ends the confirm with the card
// written kept, Yes gives him the card in stock.
TEST_F(HealthCardIssue, CardInStockIsAskedAbout) {
    DialogHook::activate();
    // TearDown blanks the cards of this number range instead of deleting them, so the row may be
    // left from an earlier run; the conflict clause then makes it a blank card without a patient
    // again.
    testdb::exec("insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, ICKLB0, SFDM00, YWCZ00) values"
                 " ('XM350200000101', 'XM350200000101', '001#350200000101', 'YB-XMJK', '0', '3', '0', 'B')"
                 " on conflict (ICKH00) do update set ZT0000 = '0', BRID00 = null");
    scenario("350200000101", "cardno=350200000101\n");
    auto* w = openWindow();
    fillHolder(w, "JKT2026005");
    ed(w, "edYJJE00")->setText("0");
    // The card is written first and the question comes when it is to be stocked, so No leaves a
    // written card with no patient, held in Issued.
    DialogHook::pushAnswer(false);
    confirm(w);
    EXPECT_TRUE(shownTexts().contains("该卡卡号:XM350200000101本院已入库登记,是否继续?")) << shownTexts().join("|").toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 where BRBLH0 = 'JKT2026005'"), "0");
    EXPECT_EQ(w->Issued.cardNo, "350200000101") << "kept for the next confirm";
    // The second confirm asks again and needs its own answer. It writes nothing, as the count of 1
    // below shows, because the holder has not changed.
    DialogHook::pushAnswer(true);
    QPointer<TfrmMZSF_BuyCardInfo_XMJKK> alive(w);
    confirm(w);
    ASSERT_TRUE(alive.isNull()) << detailTexts().toStdString();
    EXPECT_EQ(cardsWritten(), 1);
    EXPECT_EQ(testdb::scalar("select concat(a.ZT0000, '/', a.YWCZ00, '/', a.KMH000) from IC_YHXX00 a join BM_BRXXB0 b"
                             " on b.BRID00 = a.BRID00 where b.BRBLH0 = 'JKT2026005'"),
              "1/B/001#350200000101");
}

// Replies that leave keys out, a holder of unknown sex, a reply without card number, a refusal.
TEST_F(HealthCardIssue, BadReplies) {
    // Four scenes share one journal, so the later checks pick their rows by journal number or by
    // the holder's name.
    DialogHook::activate();
    // An outside card without sex, birth date, telephone or hospital.
    scenario("350299000014", "cardno=350299000005\nname=无名氏\nsex=1\nomit=SEX;BIRTH;TELEPHONE;DEPTID;IDTYPE\n");
    auto* w = openWindow();
    DialogHook::pushAnswer(true);
    QTest::mouseClick(w->findChild<QRadioButton*>("rbWYKJK"), Qt::LeftButton);
    EXPECT_EQ(ed(w, "edBRXM00")->text(), "无名氏");
    // The scenario does set a sex, but omit takes the key out of the reply. The field shows 未知
    // because nothing came, not because of a value.
    EXPECT_EQ(cb(w, "edBRXB00")->currentText(), "未知");
    EXPECT_EQ(cb(w, "edBRZJLX")->currentText(), "其他证件");
    // Without a birth date the holder counts as born today, hence the age of 0 below.
    EXPECT_EQ(w->findChild<QDateEdit*>("edBRCSRQ")->date(), AppClock::now().date());
    EXPECT_EQ(ed(w, "edBRLL00_2")->text(), "0");
    EXPECT_EQ(w->HealthCardDeptId, "");
    ed(w, "edYJJE00")->setText("0");
    QPointer<TfrmMZSF_BuyCardInfo_XMJKK> alive(w);
    confirm(w);
    ASSERT_TRUE(alive.isNull()) << detailTexts().toStdString();
    EXPECT_EQ(testdb::scalar("select concat(b.BRXB00, '/', a.YWCZ00, '/', a.KMH000) from IC_YHXX00 a join BM_BRXXB0 b"
                             " on b.BRID00 = a.BRID00 where b.BRBLH0 = '350299000005'"),
              "未知/9/#350299000005")
        << "the sex as it stands; a card that names no hospital is not this hospital's";

    // A new holder of unknown sex is sent as "3" and journaled so.
    HealthCardHolder holder;
    // This scene calls the exchange directly, without a window. The card is filled in by the call,
    // hence the ASSERT on its result: 0 means written.
    holder.idType = QStringLiteral("01");
    holder.name = QStringLiteral("无名氏");
    holder.sex = QStringLiteral("未知");
    IssuedHealthCard card;
    scenario("350299000015", "cardno=350299000006\nomit=DEPTID\n");
    ASSERT_EQ(IssueHealthCard(HealthCardFirstReader(), QStringLiteral("1"), holder, card), 0);
    EXPECT_EQ(request("SEX"), "3");
    EXPECT_EQ(card.deptId, "001") << "a card written here without its hospital is this hospital's";
    // State 1, since no patient was saved with this card.
    EXPECT_EQ(testdb::scalar("select concat(XB0000, '/', ZT0000, '/', DEPTID) from IC_JKKDJ0 where DJID00 = " +
                             QString::number(card.journalId)),
              "3/1/001");

    // A formal card whose reply has no card number: nothing stocked, the journal shows it.
    DialogHook::clear();
    scenario("350299000016", "cardno=350299000007\nomit=CARDNO\n");
    w = openWindow();
    fillHolder(w, "JKT2026003");
    ed(w, "edYJJE00")->setText("0");
    confirm(w);
    EXPECT_TRUE(shownTexts().contains("健康卡接口没有返回卡号,请检查后重新建卡!")) << shownTexts().join("|").toStdString();
    // The confirm stops before the stocking, as a card without a number has nothing to put on its
    // face.
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where ICKH00 = 'XM350299000016'"), "0");
    // The dash stands for a null card number. State 1 records that the library did write, which is
    // all that is left to trace the card by.
    EXPECT_EQ(testdb::scalar("select concat(ZT0000, '/', coalesce(JKKH00, '-')) from IC_JKKDJ0 where FLAG00 = '1' and XM0000 = '健康卡病人'"),
              "1/-");

    // The library refuses: its own warning, the journal row refused, the window as it was.
    DialogHook::clear();
    scenario("350299000016", "cardno=350299000007\nerror=24\n");
    // The earlier card is not used again, because without a number it serves nobody. The confirm
    // goes back to the exchange and meets the refusal.
    confirm(w);
    // Exactly one dialog: the window adds no message of its own to the library's.
    EXPECT_EQ(DialogHook::shown().size(), 1) << shownTexts().join("|").toStdString();
    // Two rows in the order of writing: the card without a number, state 1 with result 0, and the
    // refusal, state 3 with the library's code 24.
    EXPECT_EQ(testdb::scalar("select string_agg(concat(ZT0000, '/', JGDM00), ',' order by DJID00) from IC_JKKDJ0"
                             " where XM0000 = '健康卡病人'"),
              "1/0,3/24");
    EXPECT_EQ(ed(w, "edJKKH00")->text(), "");
    w->close();
    dm().CheckIdleUnit();  // as the program goes idle: nothing written is left open
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

// The field rules: every change of a patient field sets the age to the difference of the years, the
// birth date sets years and months, the province's Enter asks ten characters under "YNN".
TEST_F(HealthCardIssue, FieldRules) {
    DialogHook::activate();
    LoadedParameters.SF_BRNLSFXSDY = QStringLiteral("Y");
    // The same value the confirm checks above pass over; in the window it does act, on the Enter
    // key of the province field.
    LoadedParameters.SF_BRJKSFYXXDZ = QStringLiteral("YNN");
    auto* w = openWindow();
    auto* birth = w->findChild<QDateEdit*>("edBRCSRQ");
    const QDate today = AppClock::now().date();
    // The last day of the year keeps the two ways of counting apart. On 1 March 2026 the date is
    // 31 December 1996: 29 years completed, but 30 as the difference of the years. On 31 December
    // itself they agree.
    const QDate lateInYear(today.year() - 30, 12, 31);
    birth->setDate(lateInYear);
    int years = 0, months = 0;
    AgeFromBirthDate(lateInYear, today, years, months);
    EXPECT_EQ(ed(w, "edBRLL00_2")->text(), QString::number(years));
    EXPECT_EQ(ed(w, "edBRYY00_2")->text(), QString::number(months));
    // Any patient field would do; a changed name is enough to replace the age just worked out from
    // the birth date.
    ed(w, "edBRXM00")->setText(QStringLiteral("年龄病人"));
    EXPECT_EQ(ed(w, "edBRLL00_2")->text(), "30") << "the plain difference of the years";
    // Typed years move the birth date; letters are refused.
    ed(w, "edBRYY00_2")->setText("0");
    auto* age = ed(w, "edBRLL00_2");
    age->clear();
    // Typed key by key, because setText would bypass the handling that drops the letter.
    QTest::keyClicks(age, "4a5");
    EXPECT_EQ(age->text(), "45");
    EXPECT_EQ(birth->date().year(), today.year() - 45);
    age->setFocus();
    // The handling that refuses letters sees Tab as well and must let it through, or the clerk
    // would be caught in the field.
    QTest::keyClick(age, Qt::Key_Tab);
    EXPECT_NE(w->focusWidget(), age) << "Tab still leaves the years";
    // The sex takes no typing, but the arrows choose and Tab leaves.
    auto* sex = cb(w, "edBRXB00");
    // A known starting point, so that one step down lands on 女.
    sex->setCurrentText(QStringLiteral("男"));
    sex->setFocus();
    // A combo box normally jumps to an entry on typing; here the key must change nothing while the
    // arrows and Tab keep working.
    QTest::keyClicks(sex, "x");
    EXPECT_EQ(sex->currentText(), "男");
    QTest::keyClick(sex, Qt::Key_Down);
    EXPECT_EQ(sex->currentText(), "女") << "the arrow chooses the other sex";
    QTest::keyClick(sex, Qt::Key_Tab);
    EXPECT_NE(w->focusWidget(), sex);
    // "[" and "]" stay out of the name.
    auto* name = ed(w, "edBRXM00");
    name->clear();
    QTest::keyClicks(name, "Li[Si]");
    EXPECT_EQ(name->text(), "LiSi");

    auto* province = ed(w, "edBRDZSF");
    // Six characters, short of the ten asked for.
    province->setText(QStringLiteral("福建省厦门市"));
    province->setFocus();
    QTest::keyClick(province, Qt::Key_Return);
    EXPECT_TRUE(shownTexts().contains("病人的地址字数不能小于10个字,请重新输入!"));
    // The minimum counts GBK bytes, two to a character: 18 ASCII letters are 9.
    DialogHook::clear();
    province->setText(QStringLiteral("Xiamen Siming 1234"));
    QTest::keyClick(province, Qt::Key_Return);
    EXPECT_TRUE(shownTexts().contains("病人的地址字数不能小于10个字,请重新输入!"));
    EXPECT_TRUE(province->hasFocus());
    // Thirteen characters, enough to pass. The dialogs are cleared next so that an empty list
    // speaks of this Enter alone.
    province->setText(QStringLiteral("福建省厦门市思明区莲前街道"));
    DialogHook::clear();
    QTest::keyClick(province, Qt::Key_Return);
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    // An editable combo box hands the focus to its inner line edit, so either one counts as having
    // arrived.
    EXPECT_TRUE(cb(w, "edJFLBMC")->hasFocus() || (cb(w, "edJFLBMC")->lineEdit() && cb(w, "edJFLBMC")->lineEdit()->hasFocus()))
        << "on to the account category";

    // The receipt number emptied disables the confirm; the amount's Enter goes to it when enabled.
    ed(w, "edBRBLH0")->setText("JKT2026004");
    auto* confirmButton = w->findChild<QPushButton*>("BtnConfirm");
    EXPECT_TRUE(confirmButton->isEnabled());
    ed(w, "edYJJPJH")->clear();
    EXPECT_FALSE(confirmButton->isEnabled());
    // Filled again because a disabled button cannot take the focus, and the amount's Enter is
    // expected to land on it.
    ed(w, "edYJJPJH")->setText("0");
    auto* amount = ed(w, "edYJJE00");
    amount->setFocus();
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_TRUE(confirmButton->hasFocus());
    if (qEnvironmentVariableIsSet("KAVREL_XMJKK_SHOT")) w->grab().save(qEnvironmentVariable("KAVREL_XMJKK_SHOT") + "/xmjkk-rules.png");
    w->close();
}

}  // namespace test_cardissuexmjkk
