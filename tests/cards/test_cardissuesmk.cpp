// The citizen-card issue window: citizen card numbers and the service's birth dates, the card
// issue's checks with this window's settings, the outside card's holder from the service, the
// card read at confirm, the save with its submission to the service, and the earlier registration
// handed to the card operations window.
#include "cardfixture.h"
#include "cards/addresspicker.h"
#include "cards/cardissuesmk.h"
#include "cards/cardoperations.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/dbgrid.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace test_cardissuesmk {

TEST(CitizenCardNumbers, OnlyPtybptWithANumberBehind) {
    // The prefix is compared with its case and must stand at the very start, and one character
    // behind it is enough. Surrounding blanks are ignored: " PTYBPT31000201 " passes, "YBPTYBPT1"
    // does not.
    const struct {
        const char* card;
        bool citizen;
    } cases[] = {{"", false},          {"PTY", false},           {"PTYB", false},          {"PTYBP", false},
                 {"PTYBPT", false},    {"PTYBPT1", true},        {" PTYBPT31000201 ", true}, {"ptybpt31000201", false},
                 {"PTYB31000201", false}, {"1000001000101", false}, {"YBPTYBPT1", false}};
    for (const auto& c : cases) EXPECT_EQ(IsCitizenCardNumber(QString::fromLatin1(c.card)), c.citizen) << c.card;
}

TEST(CitizenBirthDates, TheServicesLayoutOnly) {
    // A fixed day stands in for today, because an empty or blank text is accepted and gives that
    // day.
    const QDate today(2026, 5, 20);
    const struct {
        const char* text;
        bool ok;
        // Accepted are four, two and two digits, year first, with a separator between them; a time
        // behind the date is ignored. The date must also exist in the calendar, which refuses
        // 1985-02-30.
        QDate date;
    } cases[] = {
        {"1985-03-07", true, QDate(1985, 3, 7)},       {"1985/03/07", true, QDate(1985, 3, 7)},
        {"1985.03.07 00:00:00", true, QDate(1985, 3, 7)}, {"", true, today},
        {"  ", true, today},                           {"19850307", false, {}},
        {"1985-3-7", false, {}},                       {"07-03-1985", false, {}},
        {"1985-02-30", false, {}},                     {"1985-13-01", false, {}},
        {"1985年03月07日", false, {}},
    };
    for (const auto& c : cases) {
        // A start value that no case expects, so a refused text that still changed the date would
        // show.
        QDate d(2000, 1, 1);
        EXPECT_EQ(ReadCitizenBirthDate(QString::fromUtf8(c.text), today, d), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(d, c.date) << c.text;
        else EXPECT_EQ(d, QDate(2000, 1, 1)) << c.text << ": left as it was";
    }
}

// The card issue's checks with this window's settings: its own address, guardian and deposit
// rules; an age that is no number is refused like an empty one, in every window.
TEST(CitizenCardChecks, TheCardIssueChecksWithThisWindowsSettings) {
    // LoadedParameters is global and this test has no fixture to restore it, so the copy is put
    // back on the last line. The checks in between are EXPECTs, since a failing ASSERT would
    // return before that and leave the settings to later tests.
    const TLoadedParameters saved = LoadedParameters;
    LoadedParameters.SF_NLXDYSBSFXTLXR = "Y";
    LoadedParameters.SF_MZYJJXZ = Money();
    LoadedParameters.SF_MZBRJKYJJW0 = "Y";  // the ordinary window's waiver does not apply here
    // Each case changes one thing in an entry that passes as it stands. An empty message means the
    // check lets it through. The ages 14 and 15 mark the limit for the contact person. In the last
    // three, a deposit of 0.5 is too little with the record book charged, while 0 passes with
    // arrears of 1 allowed or without the book.
    struct Case {
        const char* rule;  // SF_BRJKSFYXXDZ
        std::function<void(CardIssueEntry&)> change;
        const char* message;
        const char* focus;
        const char* caption;
    } cases[] = {
        {"", [](CardIssueEntry&) {}, "", "", ""},
        {"", [](CardIssueEntry& e) { e.accountCategory = "别的账户"; }, "请所输入的不是有效的账户类别,请重新输入!", "edJFLBMC", "提示"},
        {"", [](CardIssueEntry& e) { e.ageYears = ""; }, "年龄不能为空值，请重新输入", "edBRLL00_2", "提示"},
        {"", [](CardIssueEntry& e) { e.ageYears = "三十"; }, "年龄不能为空值，请重新输入", "edBRLL00_2", "提示"},
        {"", [](CardIssueEntry& e) { e.ageYears = "-1"; }, "年龄不能为负数，请重新输入", "edBRLL00_2", "提示"},
        {"", [](CardIssueEntry& e) { e.ageYears = "14"; }, "联系人姓名不能为空！请重新输入", "edBRLXXM", "提示"},
        {"", [](CardIssueEntry& e) { e.ageYears = "14"; e.contactName = "家长"; }, "", "", ""},
        {"", [](CardIssueEntry& e) { e.ageYears = "15"; }, "", "", ""},
        {"YN", [](CardIssueEntry& e) { e.province.clear(); }, "病人详细地址和家庭电话不能为空！,请重新输入!", "edBRDZSF", "非法操作"},
        {"YN", [](CardIssueEntry& e) { e.phone.clear(); }, "病人详细地址和家庭电话不能为空！,请重新输入!", "edBRDH00", "非法操作"},
        {"Y", [](CardIssueEntry& e) { e.province.clear(); }, "", "", ""},
        {"YNN", [](CardIssueEntry& e) { e.province = "福建省"; e.occupation.clear(); }, "", "", ""},
        {"", [](CardIssueEntry& e) { e.amountText = "1e3"; }, "您所输入的现金的金额应该是数值型数据!", "edYJJE00", "提示"},
        {"", [](CardIssueEntry& e) { e.payKind = "转账"; }, "请输入转账号或支票号!", "edZPH000", "提示"},
        {"", [](CardIssueEntry& e) { e.amountText = "0.5"; }, "请先交足够的预交金额后,再进行本操作!", "edYJJE00", "系统提示"},
        {"", [](CardIssueEntry& e) { e.amountText = "0"; e.allowedArrears = "1"; }, "", "", ""},
        {"", [](CardIssueEntry& e) { e.amountText = "0"; e.recordBookFee = false; }, "", "", ""},
    };
    // The context carries this window's settings but not the dictionary lists. They are filled by
    // hand, and a category outside them, such as the one in the second case, is refused.
    CardIssueCheckContext ctx = CitizenCardCheckContext();
    ctx.feeClasses = {"自费"};
    ctx.accountCategories = {"门诊预交金"};
    for (const Case& c : cases) {
        LoadedParameters.SF_BRJKSFYXXDZ = QString::fromLatin1(c.rule);
        // Built anew for each case, so that no change carries over into the next.
        CardIssueEntry e;
        e.name = "市民";
        e.sex = "女";
        e.feeClass = "自费";
        e.accountCategory = "门诊预交金";
        e.ageYears = "30";
        e.amountText = "20";
        e.recordBookFee = true;
        e.province = "福建省";
        e.city = "示范市";
        e.town = "鼓楼区";
        e.village = "五四路";
        e.phone = "13905910001";
        e.newCardShown = e.newCardChecked = false;
        c.change(e);
        const CardIssueProblem p = CheckCardIssueEntry(e, ctx);
        EXPECT_EQ(p.message, QString::fromUtf8(c.message)) << c.rule << " " << c.message;
        EXPECT_EQ(p.focus, QString::fromLatin1(c.focus)) << c.message;
        // A passing result has no message to title, so the caption is compared for refusals only.
        if (p.failed()) {
            EXPECT_EQ(p.caption, QString::fromUtf8(c.caption)) << c.message;
        }
    }
    // The ordinary window's settings are unchanged: its guardian text and its fuller address rule.
    LoadedParameters.SF_BRJKSFYXXDZ = "Y";
    // A default context stands for the ordinary window. The first entry lacks both a usable age
    // and an address and gets the age message, so the age is checked before the address. Under the
    // same rule "Y" the citizen window let a missing province pass; here the address is refused.
    ctx = CardIssueCheckContext();
    ctx.feeClasses = {"自费"};
    ctx.accountCategories = {"门诊预交金"};
    CardIssueEntry e;
    e.feeClass = "自费";
    e.accountCategory = "门诊预交金";
    e.ageYears = "x";
    EXPECT_EQ(CheckCardIssueEntry(e, ctx).message, "年龄不能为空值，请重新输入");
    e.ageYears = "10";
    e.amountText = "20";
    EXPECT_EQ(CheckCardIssueEntry(e, ctx).message, "病人详细地址不能为空！,请重新输入!");
    LoadedParameters = saved;
}

class CitizenCardIssueTest : public cardtest::CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // Parameters and hooks are process-wide. They are copied before the first change below and
        // put back in TearDown, so no setting of this class reaches another test.
        saved = LoadedParameters;
        savedHooks = CardIssueServices();
        LoginSession.OperatorName = QStringLiteral("演示制卡员");
        LoginSession.OperatorId = 4;
        LoginSession.DeptId = 1002;
        LoadedParameters.SF_MZBLH0 = "0";
        LoadedParameters.SF_SYDJSBBGBF = "N";
        LoadedParameters.SF_BRJKSFYXXDZ.clear();
        LoadedParameters.SF_NLXDYSBSFXTLXR = "N";
        LoadedParameters.SF_MZYJJXZ = Money();
        LoadedParameters.SF_PJHSC0 = "0";
        // The hook holds this fixture's address and must not outlive it; TearDown restores the old
        // hooks. Receipts are collected here instead of printed.
        CardIssueServices().printPrepayReceipt = [this](const QStringList& f) { receipts << f; };
        // The service library gets a copy in the test's own directory, beside its record, log and
        // settings files. One test below replaces that copy with a broken one without touching the
        // built library.
        ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_BIN_DIR "/libSMK_DLL.so"), dir.file("libSMK_DLL.so")));
        // One tab-separated line for each holder, under the number without the leading "PTYB". The
        // second holder's birth date is written day first, which ReadCitizenBirthDate refuses.
        holders("PT31000201\t林市民\t2\t19850307\t01\t350102198503071224\t中国\t示范市鼓楼区五四路8号\t350001\t13905910001\t职员\t\t\n"
                "PT31000203\t错日期\t1\t07.03.1985\t01\t350102198503071240\t中国\t\t\t\t\t\t\n");
        // Card rows left by an earlier run are deleted first, then two blank hospital cards are
        // stocked. KMH000 holds the number the service knows, PT31000101 for card PTYBPT31000101:
        // the kind's prefix "PTYB" makes the difference.
        testdb::exec(
            "insert into IC_KLDM00 (KLDH00, KLWBMC, KLLB00, KHQZBH, SYBZ00) values ('VU-NQYS', '市民卡', '1', 'PTYB', '4')"
            " on conflict (KLDH00) do nothing;"
            " insert into BM_BRFBB0 (FBBH00, FBMC00) values (1, '自费') on conflict do nothing;"
            " delete from IC_YHXX00 where ICKH00 like 'PTYBPT3100%';"
            " insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, ICKLB0, YWCZ00) values"
            " ('PTYBPT31000101', 'PTYBPT31000101', 'PT31000101', 'VU-NQYS', '0', '0', '0'),"
            " ('PTYBPT31000102', 'PTYBPT31000102', 'PT31000102', 'VU-NQYS', '0', '0', '0')");
        LoginIniSettings.PatientCardKinds = "SLE4442,VU-NQYS;";
        LoginIniSettings.InsuranceCardKind = "VU-NQYS";
        // Called after the card kinds are set, since it loads the reader settings from them.
        LoadCardReaderSettings();
    }
    void TearDown() override {
        // Fee details are found through the fee rows, and those through the patient, so the
        // deletes run from the details up to the patient. Test patients therefore need a record
        // number beginning with SMK, or their rows stay behind.
        testdb::exec("delete from SF_BRJFB0 where BRID00 in (select BRID00 from BM_BRXXB0 where BRBLH0 like 'SMK%');"
                     " delete from SF_BRZHXX where BRID00 in (select BRID00 from BM_BRXXB0 where BRBLH0 like 'SMK%');"
                     " delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 in"
                     "  (select BRID00 from BM_BRXXB0 where BRBLH0 like 'SMK%'));"
                     " delete from SF_BRFY00 where BRID00 in (select BRID00 from BM_BRXXB0 where BRBLH0 like 'SMK%');"
                     " delete from IC_YHXX00 where ICKH00 like 'PTYBPT3100%' or ICKH00 = '7710001';"
                     " delete from BM_BRXXB0 where BRBLH0 like 'SMK%'");
        CardIssueServices() = savedHooks;
        LoadedParameters = saved;
        CardTest::TearDown();
    }
    // The service's record file is in GBK, so it is encoded here and decoded in serviceRecords();
    // the log is read as UTF-8.
    void holders(const QString& lines) { dir.write("smk-sim-records.txt", gbk::encode(lines)); }
    // A missing log gives an empty string, which the tests read as the service not having been
    // asked.
    QString serviceLog() const {
        QFile f(dir.file("smk-sim.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString serviceRecords() const {
        QFile f(dir.file("smk-sim-records.txt"));
        return f.open(QIODevice::ReadOnly) ? gbk::decode(f.readAll()) : QString();
    }
    void citizenCardInReader(const QByteArray& serviceNo) { cardInReader(serviceNo, "VU-NQYS"); }
    // Opens the window by its class name through the registry, and gives null if that yields no
    // window of this class. It is made active because the focus checks below depend on an active
    // window.
    TfrmMZSF_BuyCardInfo_SMK* open() {
        TWindowRequest r;
        r.className = "TfrmMZSF_BuyCardInfo_SMK";
        auto* w = qobject_cast<TfrmMZSF_BuyCardInfo_SMK*>(CreateRegisteredWindow(r));
        if (!w) return nullptr;
        w->show();
        QApplication::setActiveWindow(w);
        cardtest::settle();
        return w;
    }
    // Finds a control by object name and type, a line edit unless another type is named. A wrong
    // name or type gives null.
    template <class T = QLineEdit>
    static T* field(QWidget* w, const char* name) {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    // Sends real key presses: setText would bypass the field's key handling and would not emit
    // textEdited.
    static void typeAge(QWidget* w, const char* age) {
        auto* e = field(w, "edBRLL00_2");
        e->clear();
        QTest::keyClicks(e, age);
    }
    // State, ICKLB0, card kind, KMH000, submission mark and patient name, parted by slashes.
    // concat turns a null into nothing, so an unset mark shows as two slashes together. A card
    // without a row gives an empty string.
    QString cardRow(const char* card) {
        return testdb::scalar(QString("select concat(ZT0000, '/', ICKLB0, '/', KLDH00, '/', KMH000, '/', SCBZ00, '/', "
                                      "(select BRXM00 from BM_BRXXB0 b where b.BRID00 = c.BRID00)) from IC_YHXX00 c where ICKH00 = '%1'")
                                  .arg(card));
    }
    TLoadedParameters saved;
    CardIssueHooks savedHooks;
    QList<QStringList> receipts;
};

// The holder of an outside card from the service, and the cards that fill nothing: not a citizen
// card, one the hospital knows, one the service does not know, one whose birth date is written
// in another layout.
TEST_F(CitizenCardIssueTest, OutsideCardLookUp) {
    DialogHook::activate();
    // The reader's number PTYBPT31000201 is looked up as PT31000201. The service's codes come back
    // as words: sex 2 as 女, nation 01 as 汉族.
    CitizenHolder h;
    ASSERT_TRUE(LookUpOutsideCitizenCard("PTYBPT31000201", h)) << shownTexts().join("|").toStdString();
    EXPECT_EQ(h.name, "林市民");
    EXPECT_EQ(h.sex, "女") << "the service's code";
    EXPECT_EQ(h.nation, "汉族");
    EXPECT_EQ(h.birthDate, QDate(1985, 3, 7));
    EXPECT_EQ(h.idNo, "350102198503071224");
    EXPECT_EQ(h.contactAddress, "示范市鼓楼区五四路8号");
    EXPECT_EQ(h.phone, "13905910001");
    EXPECT_EQ(h.citizenNo, "PTYBPT31000201");
    EXPECT_EQ(serviceLog().trimmed(), "PWebGetFullBrxx PT31000201") << "asked by the number after \"PTYB\"";
    EXPECT_TRUE(shownTexts().isEmpty());

    // Two cards the hospital already knows. The state 3 of the first does not make it free for a
    // new registration, and ICKLB0 decides which of the two messages appears: 0 for a hospital
    // card, 1 for an outside one.
    testdb::exec("insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, ICKLB0) values"
                 " ('PTYBPT31000301', 'VU-NQYS', '3', '0'), ('PTYBPT31000302', 'VU-NQYS', '1', '1')");
    const struct {
        const char* card;
        const char* message;
        bool asked;  // the service was asked
    } refused[] = {
        {"1000001000101", "非市民卡，不充许操作！", false},
        {"PTYB", "非市民卡，不充许操作！", false},
        {"PTYBPT", "非市民卡，不充许操作！", false},
        {"PTYBPT31000301", "该卡为院内发卡且病人已在本院登记，无需重新建卡！", false},
        {"PTYBPT31000302", "该卡为院外发卡且病人已在本院登记，无需重新建卡！", false},
        {"PTYBPT31000299", "error:市民卡信息不存在", true},
        {"PTYBPT31000203", "提取市民信息有误！", true},
    };
    for (const auto& c : refused) {
        // Messages and log are emptied for each card, so that both checks see this case alone. The
        // stale name shows that a refusal clears the holder and does not merely leave it unfilled.
        DialogHook::clear();
        QFile::remove(dir.file("smk-sim.log"));
        h.name = "旧";
        EXPECT_FALSE(LookUpOutsideCitizenCard(c.card, h)) << c.card;
        ASSERT_EQ(shownTexts().size(), 1) << c.card;
        EXPECT_EQ(shownTexts()[0], QString::fromUtf8(c.message)) << c.card;
        EXPECT_TRUE(h.name.isEmpty()) << c.card << ": nothing to fill";
        EXPECT_EQ(!serviceLog().isEmpty(), c.asked) << c.card;
    }
    // Relies on the order of the table: the last message belongs to PTYBPT31000203, the card with
    // the birth date in the other layout.
    EXPECT_TRUE(DialogHook::shown().last().detail.contains("07.03.1985")) << "the date as the service wrote it";
}

// The outside kind as the clerk works it: the question, the card read and its holder filled in;
// at confirm the card read again, stocked as "VU-NQYS" with the citizen number as face number,
// the patient saved with it; nothing goes to the service (the holder is its own already).
TEST_F(CitizenCardIssueTest, OutsideCitizenCardIsStockedAndIssued) {
    DialogHook::activate();
    auto* w = open();
    ASSERT_NE(w, nullptr);
    auto* outside = field<QRadioButton>(w, "rbYWKJK");
    // No answer is queued for the first click, and the question then counts as No. The second
    // click has a Yes queued.
    citizenCardInReader("PT31000201");
    // No: nothing read, the official kind stays.
    QTest::mouseClick(outside, Qt::LeftButton);
    EXPECT_TRUE(field<QRadioButton>(w, "rbZSKJK")->isChecked());
    EXPECT_TRUE(field(w, "edBRXM00")->text().isEmpty());
    EXPECT_TRUE(serviceLog().isEmpty());
    DialogHook::pushAnswer(true);
    QTest::mouseClick(outside, Qt::LeftButton);
    ASSERT_TRUE(outside->isChecked());
    EXPECT_EQ(field(w, "edBRXM00")->text(), "林市民") << shownTexts().join("|").toStdString();
    EXPECT_EQ(field<QComboBox>(w, "edBRXB00")->currentText(), "女");
    EXPECT_EQ(field<QDateEdit>(w, "edBRCSRQ")->date(), QDate(1985, 3, 7));
    // The expected age is reckoned from the current date, one year less before the birthday on 7
    // March, so the test holds in any year.
    EXPECT_EQ(field(w, "edBRLL00_2")->text().toInt(), QDate::currentDate().year() - 1985 - (QDate::currentDate() < QDate(QDate::currentDate().year(), 3, 7) ? 1 : 0));
    EXPECT_EQ(field(w, "edJKKH00")->text(), "PTYBPT31000201");
    EXPECT_EQ(field(w, "edICKH00")->text(), "PTYBPT31000201");
    EXPECT_EQ(field(w, "edBRFBMC")->text(), "自费");
    EXPECT_EQ(field(w, "edYBZXMC")->text(), "非医保");
    field(w, "edBRBLH0")->setText("SMK2026001");
    auto* confirm = field<QPushButton>(w, "BtnConfirm");
    ASSERT_TRUE(confirm->isEnabled());
    // Saves a picture of the filled window to the path in this variable; without the variable the
    // step is skipped.
    if (qEnvironmentVariableIsSet("KAVREL_CARDISSUESMK_SHOT")) {
        w->resize(1100, 640);
        w->grab().save(qEnvironmentVariable("KAVREL_CARDISSUESMK_SHOT"));
    }
    // Another card in the reader now: the holder's data do not go onto it.
    citizenCardInReader("PT31000202");
    DialogHook::clear();
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(shownTexts(), QStringList({"该卡不是读取市民信息时的市民卡,请重新选择院外卡建卡！"}));
    EXPECT_EQ(cardRow("PTYBPT31000202"), "");
    citizenCardInReader("PT31000201");
    DialogHook::clear();
    // The pointer turns null when the window is deleted, which is later than its closing. After
    // the click only this guard may be asked about the window, as w may already dangle.
    QPointer<TfrmMZSF_BuyCardInfo_SMK> alive(w);
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 20000)) << "a successful save closes the window: " << shownTexts().join("|").toStdString();
    // Read part by part: state 1 issued, ICKLB0 1 outside, the kind, the full citizen number as
    // KMH000, and an unset mark between the double slashes.
    EXPECT_EQ(cardRow("PTYBPT31000201"), "1/1/VU-NQYS/PTYBPT31000201//林市民") << "an outside card, no submission mark";
    // The birth date is stored as eight digits without separators, and the fee class as its
    // number, 1 for 自费.
    EXPECT_EQ(testdb::scalar("select concat(BRXB00, '/', BRCSRQ, '/', BRMZ00, '/', BRZJBH, '/', BRLXDZ, '/', FBBH00, '/', YBLB00)"
                             " from BM_BRXXB0 where BRBLH0 = 'SMK2026001'"),
              "女/19850307/汉族/350102198503071224/示范市鼓楼区五四路8号/1/0");
    EXPECT_EQ(serviceLog().count("pWebRegister"), 0) << serviceLog().toStdString();
    EXPECT_TRUE(receipts.isEmpty()) << "no deposit, no receipt";
}

// The official kind: a blank citizen card of the hospital's stock; after the commit the holder is
// registered with the service. Cards not in stock or not blank are refused at confirm.
TEST_F(CitizenCardIssueTest, OfficialCardAndTheHoldersRecordSubmitted) {
    DialogHook::activate();
    // A card that is in stock but not blank, for the second refusal below. The first refused card,
    // PT31000199, has no row at all.
    testdb::exec("insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, ICKLB0, BRID00) values ('PTYBPT31000103', 'VU-NQYS', '2', '0', 1)");
    auto fill = [this](TfrmMZSF_BuyCardInfo_SMK* w, const char* name, const char* recordNo) {
        field(w, "edBRXM00")->setText(QString::fromUtf8(name));
        field<QComboBox>(w, "edBRXB00")->setCurrentText("男");
        typeAge(w, "40");
        field(w, "edBRZJBH")->setText("350102198601010011");
        field(w, "edBRBLH0")->setText(recordNo);
    };
    auto* w = open();
    ASSERT_NE(w, nullptr);
    fill(w, "正式卡病人", "SMK2026002");
    const struct {
        const char* serviceNo;
        const char* message;
    } refused[] = {{"PT31000199", "该卡未入库登记或是院外卡，请确认后再操作！"}, {"PT31000103", "该卡不是空白卡，不能建卡登记！"}};
    // Both refusals use the same window: it stays open with its data, and only the card in the
    // reader changes.
    for (const auto& c : refused) {
        citizenCardInReader(c.serviceNo);
        DialogHook::clear();
        w->BtnConfirmClick();
        EXPECT_EQ(shownTexts(), QStringList({QString::fromUtf8(c.message)})) << c.serviceNo;
    }
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 where BRBLH0 = 'SMK2026002'"), "0");
    EXPECT_EQ(cardRow("PTYBPT31000199"), "") << "an official card is never stocked here";

    citizenCardInReader("PT31000101");
    field(w, "edYJJE00")->setText("50");
    // The submission mark stands before the service is asked: a refusal, a lost answer or an end of
    // the program right after the commit leaves the card for the re-submission window.
    QString markAtCommit;
    // Reads the mark when the save reports its commit, before the service is called. It must be 0
    // then and is 1 once the service has accepted. The lambda refers to a local variable, so no
    // save may run through it after this test; TearDown puts the old hooks back.
    CardIssueServices().stepDone = [&](const QString& step) {
        if (step == "commit") markAtCommit = testdb::scalar("select SCBZ00 from IC_YHXX00 where ICKH00 = 'PTYBPT31000101'");
    };
    DialogHook::clear();
    w->BtnConfirmClick();
    cardtest::settle();
    EXPECT_EQ(markAtCommit, "0");
    // An official card keeps ICKLB0 0 and its stocked KMH000. The 1 before the name is the mark of
    // a submission the service accepted.
    EXPECT_EQ(cardRow("PTYBPT31000101"), "1/0/VU-NQYS/PT31000101/1/正式卡病人") << shownTexts().join("|").toStdString();
    // The service stores its own code for the sex, 1 for 男, the reverse of the lookup above.
    EXPECT_TRUE(serviceRecords().contains("PT31000101\t正式卡病人\t1\t"));
    ASSERT_EQ(receipts.size(), 1);
    // The receipt is a list of texts, in which position 0 is the way of paying and position 3 the
    // amount.
    EXPECT_EQ(receipts[0].value(0), "现金");
    EXPECT_EQ(receipts[0].value(3), "50");
    EXPECT_EQ(testdb::scalar("select ZYE000 from SF_BRZHXX a join BM_BRXXB0 b on b.BRID00 = a.BRID00 where b.BRBLH0 = 'SMK2026002'"),
              "50");

    // The service refuses: the registration stays committed, the card waits for re-submission.
    dir.write("smk-sim.ini", "[service]\nregister=error:身份证号码校验错误\n");
    // A new window, since the first one was done with after its successful save.
    w = open();
    fill(w, "被拒病人", "SMK2026003");
    citizenCardInReader("PT31000102");
    DialogHook::clear();
    w->BtnConfirmClick();
    cardtest::settle();
    EXPECT_TRUE(shownTexts().contains("error:身份证号码校验错误"));
    // Differs from the accepted card in the mark alone: 0 keeps it in VW_IC_SMBTDJ, the list of
    // cards still to be submitted.
    EXPECT_EQ(cardRow("PTYBPT31000102"), "1/0/VU-NQYS/PT31000102/0/被拒病人");
    EXPECT_EQ(testdb::scalar("select BRXM00 from VW_IC_SMBTDJ where SCBZ00 = '0' and ICKH00 = 'PTYBPT31000102'"), "被拒病人");
}

// Stocking the outside card and saving the patient are one unit: a failure after the stocking
// leaves neither.
TEST_F(CitizenCardIssueTest, StockingAndSaveAreOneUnit) {
    DialogHook::activate();
    auto* w = open();
    citizenCardInReader("PT31000201");
    DialogHook::pushAnswer(true);
    QTest::mouseClick(field<QRadioButton>(w, "rbYWKJK"), Qt::LeftButton);
    field(w, "edBRBLH0")->setText("SMK2026004");
    // Throws after the card is stocked and the patient written but before the commit, so the
    // rollback has to take back both.
    CardIssueServices().stepDone = [](const QString& step) {
        if (step == "patient") throw EDatabaseError(QStringLiteral("连接中断"));
    };
    DialogHook::clear();
    w->BtnConfirmClick();
    // Removed at once, so that no later save in this test runs into the exception.
    CardIssueServices().stepDone = nullptr;
    EXPECT_TRUE(shownTexts().contains("病人首页登记出现未知的错误,请稍侯再试!")) << shownTexts().join("|").toStdString();
    EXPECT_EQ(cardRow("PTYBPT31000201"), "");
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 where BRBLH0 = 'SMK2026004'"), "0");
    EXPECT_TRUE(w->isVisible()) << "the window keeps the clerk's data";
    EXPECT_EQ(field(w, "edBRXM00")->text(), "林市民");
    w->close();
}

// A service library that does not load after the commit: the clerk is told, the window stays
// open, the registration stays and the card waits for re-submission.
TEST_F(CitizenCardIssueTest, ServiceLibraryThatDoesNotLoadAfterTheCommit) {
    DialogHook::activate();
    // The good copy is replaced by a text file of the same name before the window opens. The
    // library is there to be found but cannot be loaded.
    ASSERT_TRUE(QFile::remove(dir.file("libSMK_DLL.so")));
    dir.write("libSMK_DLL.so", "not a library");
    auto* w = open();
    ASSERT_NE(w, nullptr);
    field(w, "edBRXM00")->setText(QString::fromUtf8("库坏病人"));
    field<QComboBox>(w, "edBRXB00")->setCurrentText("男");
    typeAge(w, "40");
    field(w, "edBRZJBH")->setText("350102198601010029");
    field(w, "edBRBLH0")->setText("SMK2026005");
    citizenCardInReader("PT31000101");
    DialogHook::clear();
    w->BtnConfirmClick();
    cardtest::settle();
    // Exactly one message is expected. Its text is the general one, and the cause, the library
    // that did not load, stands only in the detail.
    ASSERT_EQ(DialogHook::shown().size(), 1) << shownTexts().join("|").toStdString();
    const DialogHook::Shown shown = DialogHook::shown().first();
    EXPECT_EQ(shown.text, "病人首页登记出现未知的错误,请稍侯再试!");
    EXPECT_TRUE(shown.detail.contains("不能加载SMK_DLL.dll")) << shown.detail.toStdString();
    EXPECT_TRUE(w->isVisible());
    // The commit came before the service call, so the card is issued to the patient and the mark
    // stays at 0, as after a refusal by the service.
    EXPECT_EQ(cardRow("PTYBPT31000101"), "1/0/VU-NQYS/PT31000101/0/库坏病人");
    EXPECT_EQ(testdb::scalar("select BRXM00 from VW_IC_SMBTDJ where SCBZ00 = '0' and ICKH00 = 'PTYBPT31000101'"), "库坏病人");
    w->close();
}

// Someone of that name, sex and ID number holds a valid card: Yes shows him in the card
// operations window ("市民卡换卡") instead of a second registration; No goes on to the card read.
TEST_F(CitizenCardIssueTest, EarlierRegistrationOpensTheCardOperations) {
    DialogHook::activate();
    // The earlier holder and his valid card of another kind. Record number and card number match
    // the patterns in TearDown, which removes them.
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRZJBH, FBBH00) values"
                 " (997101, 'SMKOLD01', '王市民', '男', '350102197001010011', 1);"
                 " insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, BRID00, ICKLB0) values"
                 " ('7710001', '7710001', 'SLE4442', '1', 997101, '0')");
    // The beginning of a name is enough and an empty ID number is not compared, but a given sex or
    // ID number must agree. A typed "%" must not act as a wildcard, or it would match every name.
    EXPECT_TRUE(EarlierCitizenRegistration("王", "男", ""));
    EXPECT_TRUE(EarlierCitizenRegistration("王市民", "男", "350102197001010011"));
    EXPECT_FALSE(EarlierCitizenRegistration("王市民", "女", ""));
    EXPECT_FALSE(EarlierCitizenRegistration("王市民", "男", "350102197001010099"));
    EXPECT_FALSE(EarlierCitizenRegistration("%", "男", "")) << "typed text matches as itself";

    auto* w = open();
    field(w, "edBRXM00")->setText("王市民");
    typeAge(w, "56");
    field(w, "edBRZJBH")->setText("350102197001010011");
    field(w, "edBRBLH0")->setText("SMK2026005");
    citizenCardInReader("PT31000101");
    // Yes is queued before the click, because the question is asked within BtnConfirmClick.
    DialogHook::pushAnswer(true);
    w->BtnConfirmClick();
    cardtest::settle();
    EXPECT_TRUE(shownTexts().contains("找到病人相关登记信息，是否查看具体内容？是：查看,否：直接办卡"));
    TfrmMZSF_LostCardInfo* ops = nullptr;
    // The confirm does not hand back the window it opens, so it is searched for among the
    // top-level windows; hidden ones are passed over.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* o = qobject_cast<TfrmMZSF_LostCardInfo*>(top); o && o->isVisible()) ops = o;
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->Mode(), "市民卡换卡");
    // Only the first seven characters are compared, so the title may go on after them.
    EXPECT_EQ(ops->windowTitle().left(7), "市民卡换卡登记");
    EXPECT_EQ(ops->edBRXM00->text(), "王市民");
    EXPECT_EQ(ops->edSFZH00->text(), "350102197001010011");
    ASSERT_TRUE(ops->qryCards->Active());
    ASSERT_EQ(ops->qryCards->RecordCount(), 1);
    EXPECT_EQ(ops->qryCards->DisplayText(0, "ICKH00"), "7710001");
    ops->close();
    EXPECT_EQ(cardRow("PTYBPT31000101").left(1), "0") << "the confirm ended: no card taken";
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 where BRBLH0 = 'SMK2026005'"), "0");
    // No: the clerk registers him anew.
    DialogHook::clear();
    // The same window with the same data, now answered No. The confirm goes on to the card in the
    // reader, issues it and submits the holder, hence the mark 1.
    DialogHook::pushAnswer(false);
    w->BtnConfirmClick();
    cardtest::settle();
    EXPECT_EQ(cardRow("PTYBPT31000101"), "1/0/VU-NQYS/PT31000101/1/王市民") << shownTexts().join("|").toStdString();
}

// The address picker of this window: the dictionary's defaults at opening; the province's list
// starts empty, the others with their field's text under the level above; leaving the town goes on
// to the village, leaving any other level to the amount.
TEST_F(CitizenCardIssueTest, AddressPickerLevelsAndTheFocusAfter) {
    auto* w = open();
    ASSERT_NE(w, nullptr);
    auto* picker = field<TAddressPicker>(w, "EditZCMC");
    ASSERT_NE(picker, nullptr);
    auto* province = field(w, "edBRDZSF");
    auto* town = field(w, "edBRDZZ0");
    EXPECT_EQ(province->text(), "示范省");
    // The property xxzdid holds the dictionary number of the chosen entry. The city's 11 comes
    // back below as the parent in the town's filter.
    EXPECT_EQ(field(w, "edBRDZS0")->property("xxzdid").toString(), "11");
    EXPECT_EQ(town->text(), "城关镇");

    province->setFocus();
    // The space key opens the picker for the field that has the focus. Level 1 is the province,
    // and its filter names no parent because nothing stands above it.
    QTest::keyClick(province, Qt::Key_Space);
    ASSERT_EQ(picker->Level(), 1);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->text(), "") << "the province's list starts empty";
    EXPECT_EQ(picker->QueryOption().FilterStr, " SFYX00='Y' and ZDLB00=1 ");
    // Focus is sent to the name field only to leave the picker. The window then moves it on by
    // itself, to the amount after the province.
    field(w, "edBRXM00")->setFocus();
    EXPECT_EQ(picker->Level(), 0);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(province->text(), "示范省") << "nothing chosen: the text stays";
    // The text stays, but the dictionary number falls to 0: without a choice from the list the
    // field no longer points to an entry.
    EXPECT_EQ(province->property("xxzdid").toString(), "0");
    EXPECT_EQ(QApplication::focusWidget(), field(w, "edYJJE00"));

    town->setFocus();
    QTest::keyClick(town, Qt::Key_Space);
    ASSERT_EQ(picker->Level(), 3);
    EXPECT_EQ(picker->text(), "城关镇");
    // Level 3 offers entries under the city 11 and those with parent 0, which belong to no
    // particular city.
    EXPECT_EQ(picker->QueryOption().FilterStr, " SFYX00='Y' and ZDLB00=3  and (FJDID0=0 OR FJDID0=11)");
    field(w, "edBRXM00")->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), field(w, "edBRJTDZ"));
    w->close();
}

// Enter moves by the window's own order unless the focus settings jump (GOTO_SMK); the province
// wants ten characters at "YNN", counted in GBK bytes; the required fields of the citizen-card
// section are asked for.
TEST_F(CitizenCardIssueTest, EnterOrderJumpsAndRequiredFields) {
    DialogHook::activate();
    auto* w = open();
    auto enter = [](QWidget* f) { QTest::keyClick(f, Qt::Key_Return); };
    auto* record = field(w, "edBRBLH0");
    record->setFocus();
    // A lone "*" asks for a new record number: Enter replaces it with "*" and the number, and the
    // focus moves on.
    record->setText("*");
    enter(record);
    EXPECT_TRUE(record->text().startsWith("*") && record->text().size() > 1) << "a new record number";
    EXPECT_EQ(QApplication::focusWidget(), field(w, "edBRFBMC"));
    enter(field(w, "edBRFBMC"));
    EXPECT_EQ(QApplication::focusWidget(), field(w, "edYBZXMC"));
    auto* phone = field(w, "edBRLXDH");
    phone->setFocus();
    enter(phone);
    EXPECT_EQ(QApplication::focusWidget(), field(w, "edBRLXGX"));

    LoadedParameters.SF_BRJKSFYXXDZ = "YNN";
    auto* province = field(w, "edBRDZSF");
    // Nine Chinese characters are 18 bytes in GBK and are refused, with the focus kept on the
    // field. Ten are 20 bytes and pass on to the city.
    province->setText("福建省示范市鼓楼区");  // nine characters
    province->setFocus();
    enter(province);
    EXPECT_EQ(shownTexts(), QStringList({"病人的地址字数不能小于10个字,请重新输入!"}));
    EXPECT_EQ(QApplication::focusWidget(), province);
    province->setText("福建省示范市鼓楼区五");
    enter(province);
    EXPECT_EQ(QApplication::focusWidget(), field(w, "edBRDZS0"));

    // The jump is resolved in two steps: 病 历 号 leads to the caption 账户类别, and that caption to the
    // control edJFLBMC. The captions count with their inner blanks. The file is written after the
    // window has opened and still takes effect.
    dir.write("mzjksetfocus.INI", gbk::encode("[GOTO_SMK]\n病 历 号=账户类别\n[CAPTION-OBJECT_SMK]\n账户类别=edJFLBMC\n"
                                              "[OBJECT-CAPTION_SMK]\nEDBRLXXM=联 系 人\n[EMPTY_SMK]\n联 系 人=N\n"));
    record->setFocus();
    enter(record);
    EXPECT_EQ(QApplication::focusWidget(), field<QComboBox>(w, "edJFLBMC")) << "the jump of the citizen-card section";
    EXPECT_TRUE(w->JumpByFocusSettings("病 历 号"));
    // This caption has no entry in the jump section, so false is returned and the usual order
    // applies.
    EXPECT_FALSE(w->JumpByFocusSettings("费    别"));

    field(w, "edBRXM00")->setText("必填病人");
    typeAge(w, "30");
    DialogHook::clear();
    w->BtnConfirmClick();
    // The section EMPTY_SMK marks 联 系 人 with N, so it must be filled in. EDBRLXXM in the file and
    // edBRLXXM in the window differ in case and still match.
    EXPECT_EQ(shownTexts(), QStringList({" 联 系 人  不能为空，请重新输入!"}));
    EXPECT_EQ(QApplication::focusWidget(), field(w, "edBRLXXM"));
    w->close();
}

// The sex takes no typing and the ages only digits, yet Tab leaves all three and the arrows choose a sex.
TEST_F(CitizenCardIssueTest, TabLeavesTheSexAndTheAges) {
    auto* w = open();
    auto* sex = field<QComboBox>(w, "edBRXB00");
    const QString before = sex->currentText();
    sex->setFocus();
    // The event carries the character as text without a usable key code, much as typed Chinese
    // would arrive, and is sent straight to the box.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("女"));
    QApplication::sendEvent(sex, &typed);
    EXPECT_EQ(sex->currentText(), before);
    // The box has two entries with 男 first, so the arrow is picked by the current one; the wrong
    // direction would change nothing.
    QTest::keyClick(sex, before == QStringLiteral("男") ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_NE(sex->currentText(), before) << "the arrow chooses the other sex";
    QTest::keyClick(sex, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), sex);
    auto* years = field(w, "edBRLL00_2");
    years->clear();
    years->setFocus();
    // The letter is dropped and the digits on both sides of it stay, so "2x5" becomes 25. Tab must
    // still get through the same key filter.
    QTest::keyClicks(years, "2x5");
    EXPECT_EQ(years->text(), "25");
    QTest::keyClick(years, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), years);
    w->close();
}

}  // namespace test_cardissuesmk
