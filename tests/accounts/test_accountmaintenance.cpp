// The account maintenance and clearing windows against the database: the open-item texts and
// their decisions, an edit of state and limits, a clearing that keeps the held amount once, a card
// return of a hospital and of a citizen card, the refusals that leave nothing written.
#include "accounts/accountmaintenance.h"
#include "accounts/accountwindows.h"
#include "accounts/openitems.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/text/gbk.h"
#include "platform/pjdy/pjdy.h"
#include "foundation/db/dbconnection.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/printframe.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace test_accountmaintenance {

TEST(OpenItemTexts, SectionsItemsAndTheBlockingListOfM) {
    // The "R" rows feed the recent list and the "F" rows the full texts. In the first "R" row
    // 20261217 becomes the item's own date, 12月17日, while 20261216 and G1 become the registration
    // date and number in the brackets. The number in the second field selects the wording, so the
    // same number means the same kind of item in both groups.
    const QList<TOpenItemRow> rows = {
        {"R", 1, "20261217", "西药处方,", "", "20261216", "G1"},
        {"R", 5, "20261218", "中草药处方,", "", "20261218", "G2"},
        {"R", 7, "20261218", "\"B超\"(放射科),", "", "20261218", "G2"},
        {"F", 1, "20261217", "西药", "", "20261216", "G1"},
        {"F", 2, "20261210", "胸片", "放射", "20261209", "G0"},
        {"F", 5, "", "", "", "", ""},
        {"F", 7, "20261218", "B超、放射科,", "超声", "", "G2"},
    };
    // Built straight from literal rows and a zero amount, so the wording is checked without a
    // database.
    const TOpenItemCheck c(rows, Money());
    // Each kind of item gets a section of its own that ends in a carriage return, and the last
    // section has no semicolon before it. The item text, quotes included, is taken over as it
    // stands.
    EXPECT_EQ(c.RecentList(),
              "有未更正的处方:12月17日西药处方,(挂号日期:12月16日,挂号号:G1);\r"
              "有未记帐的处方:12月18日中草药处方,(挂号日期:12月18日,挂号号:G2);\r"
              "有未记帐的医技单:12月18日\"B超\"(放射科),(挂号日期:12月18日,挂号号:G2)\r");
    // With "M" the uncorrected prescription moves to the blocking list and must disappear from the
    // general one, so that it is reported once.
    EXPECT_EQ(c.VariantBlocking("M"), "有未更正的处方:12月17日西药处方,(挂号日期:12月16日,挂号号:G1);\r");
    EXPECT_FALSE(c.VariantGeneral("M").contains("有未更正的"));
    // With "N" the uncorrected items stay in the general text under their own date, here 12月17日.
    // The "F" row 5 has no date and gives its phrase without one.
    EXPECT_EQ(c.FullGeneral("N"), "12月17日未更正的西药处方,12月10日有未更正的放射医技项目,未记账的处方,"
                                  "12月18日B超、放射科,有未执行的超声医技项目,请找相关医生解决");
    // with "M" the uncorrected items block, dated by their registration
    EXPECT_EQ(c.FullBlocking("M"), "12月16日未更正的西药处方,12月09日有未更正的放射医技项目,");
    // What is left for "M" is the "N" text without its first two items. The blocking and general
    // texts together cover the same rows.
    EXPECT_EQ(c.FullGeneral("M"), "未记账的处方,12月18日B超、放射科,有未执行的超声医技项目,请找相关医生解决");
}

TEST(AccountInputs, LimitsAndTheRightsList) {
    // The value column is compared only for accepted texts, so the refused rows leave it empty. An
    // empty input is accepted as zero, not refused.
    struct {
        const char* text;
        bool ok;
        const char* value;
    } cases[] = {{"", true, "0.00"}, {"12.5", true, "12.50"}, {"abc", false, ""}, {"1e3", false, ""},
                 {"0.001", false, ""}, {"-5", false, ""}, {"1e9", false, ""}, {"1000000000", true, "1000000000.00"}};
    // Notation is judged as well as size: "1e9" is refused while the same amount written as
    // 1000000000 passes. A third decimal ("0.001") is refused rather than rounded, and "12.5" is
    // read as 12.50.
    for (const auto& c : cases) {
        Money m;
        // An empty error text means accepted. The amount is read only in that case, so the test
        // asks nothing of it after a refusal.
        const QString error = AccountLimitError(c.text, m);
        EXPECT_EQ(error.isEmpty(), c.ok) << c.text;
        if (c.ok) { EXPECT_EQ(m.toString(2), c.value); }
    }
    // The entry "0" opens the limits to any operator, even one whose id is not in the list.
    EXPECT_TRUE(MayEditAccountLimits("0", "x"));
    // The blank after the comma does not belong to the entry, so 345 still matches.
    EXPECT_TRUE(MayEditAccountLimits("112, 345", "345"));
    EXPECT_FALSE(MayEditAccountLimits("112,345", "12"));  // whole entries, not a substring
    EXPECT_FALSE(MayEditAccountLimits("112,345", ""));
}

// Drives the account windows as a desk would: each test starts from three freshly written
// patients, opens a window by card, clicks, and then reads the tables back. The session, the
// loaded parameters and the slip library are process-wide, so SetUp replaces them and TearDown
// puts them back.
class AccountWindow : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        // The copy must be taken before the assignments below. It also keeps the old ParamCache
        // pointer, since the one set next points into this fixture object and would dangle after
        // the test.
        savedSession_ = LoginSession;
        LoginSession.ParamCache = &cache;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.LoginId = "1";
        LoginSession.SystemCode = "4";
        SetPreviewsHidden(true);
        // Copied before the first change, so a test may set further parameters, as the paper
        // receipt test does, and TearDown still restores them all.
        savedParams_ = LoadedParameters;
        LoadedParameters.SF_YJJDGS0 = "17";  // the slip library: its journal shows the receipt's texts
        SetPjdyLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libPJDY.so"));
        // The slip journal lies in the fixture's own folder, so journal() finds only what this
        // test printed.
        qputenv("KAVREL_PJDY_JOURNAL", folder.file("journal.log").toLocal8Bit());
        // 钱一 (9551) holds hospital card P9551 (password 1234), 100 cash, 50 transfer, stop limit 30;
        // 钱二 (9552) a card of another hospital; 钱三 (9553) a citizen card.
        testdb::exec(QStringLiteral(
            "delete from SF_BRJFB0 where BRID00 between 9551 and 9553; delete from SF_BRZHXX where BRID00 between 9551 and 9553;"
            " delete from IC_YHXX00 where BRID00 between 9551 and 9553 or ICKH00 like 'PTYBPT9553%';"
            " delete from SF_SMKTKDJ where BRID00 = 9553;"
            " delete from YF_MZCF00 where BRID00 between 9551 and 9553;"
            " delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 between 9551 and 9553);"
            " delete from SF_BRFY00 where BRID00 between 9551 and 9553;"
            " delete from BM_BRXXB0 where BRID00 between 9551 and 9553;"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00) values"
            "  (9551, 'R9551', '钱一', '男', '19800101', 1), (9552, 'R9552', '钱二', '女', '19900101', 1),"
            "  (9553, 'R9553', '钱三', '男', '19700101', 1);"
            " insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, BRID00, ICKMM0, ICKLB0) values"
            "  ('P9551', 'P9551', 'SLE4442', '1', 9551, '%1', '0'), ('P9552', 'P9552', 'SLE4442', '1', 9552, '', '1'),"
            "  ('PTYBPT95530001', 'PTYBPT95530001', 'SMK', '1', 9553, '', '0');"
            " insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, TYJE00) values"
            "  (9551, 1, 150, 100, 50, 30), (9552, 1, 20, 20, 0, 0), (9553, 1, 40, 40, 0, 0);")
                         .arg(ScrambleText("1234")));
    }
    void TearDown() override {
        LoadedParameters = savedParams_;
        SetPjdyLibraryPath(QString());
        qunsetenv("KAVREL_PJDY_JOURNAL");
        // Puts the earlier ParamCache pointer back while the fixture's cache still exists.
        LoginSession = savedSession_;
        SetPreviewsHidden(false);
        DialogHook::clear();
        DbTest::TearDown();
    }
    static QString boxes() { return ShownBoxes(); }
    // Gives cash+transfer, state, then the two limits BJJE00/TYJE00. The opening of 9551 reads
    // "100.00+50.00 0 0.00/30.00". In these tests the state is 0 at the start, 1 after setting 冻结
    // and 2 after a card return.
    static QString account(int patient) {
        return testdb::scalar(QStringLiteral("select concat(XJYE00, '+', ZZYE00, ' ', SFDJ00, ' ', BJJE00, '/', TYJE00) from SF_BRZHXX "
                                             "where BRID00 = %1 and JFLBID = 1").arg(patient));
    }
    // Lists the account's movements in booking order as name and signed amount, for example
    // "现金-100.00,转账-50.00". The coalesce turns the null that string_agg gives for no rows into an
    // empty text, which the tests read as nothing booked.
    static QString refunds(int patient) {
        return testdb::scalar(QStringLiteral("select coalesce(string_agg(concat(ZFFSMC, JFJE00), ',' order by DJH000), '') from SF_BRJFB0 "
                                             "where BRID00 = %1").arg(patient));
    }
    // The window found by card and password.
    template <class W>
    W* open(const QString& card, const QString& password) {
        // The window has no parent. Either it closes and deletes itself after a successful save,
        // or the caller has to delete it, which is why most tests hold it in a QPointer.
        auto* w = new W;
        w->show();
        w->edICKH00->setText(card);
        w->edICKMM0->setText(password);
        w->RunQuery();
        return w;
    }
    QString journal() const {
        QFile f(folder.file("journal.log"));
        // A missing journal reads as empty text, so a slip that was never printed fails the
        // caller's contains() check.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return gbk::decode(f.readAll());
    }
    // A window that closed itself is gone once its deferred deletion ran.
    template <class W>
    static bool closed(QPointer<W>& w) {
        // Qt holds back a deferred deletion until control returns to an event loop, and the test
        // runs none. Without sending these events here the window would still exist and the
        // QPointer would not be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }
    // Handed to the session as its ParamCache. Tests append entries to it to change a parameter
    // for themselves alone.
    Tparameter cache;
    TLoginSession savedSession_;
    TLoadedParameters savedParams_;
    TempFolder folder;
};

TEST_F(AccountWindow, EditWritesStateAndLimitsAndCloses) {
    QPointer<TfrmMZSF_MZBRZH_EDIT00> w = open<TfrmMZSF_MZBRZH_EDIT00>("P9551", "1234");
    // An enabled OK button is the sign that the query found the account; the rest of the test has
    // no meaning without it.
    ASSERT_TRUE(w->btnOK->isEnabled()) << boxes().toStdString();
    EXPECT_EQ(w->edXJYE00->text(), "100.00");
    EXPECT_EQ(w->edSFDJ00->currentText(), "正常");
    // bad limits are refused with nothing written
    for (const char* bad : {"abc", "1e3", "0.001"}) {
        // These texts are among those AccountLimitError refuses. The window has to survive each
        // click, because the next text is typed into the same one.
        w->edBJJE00->setText(bad);
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        ASSERT_TRUE(w);
        EXPECT_EQ(account(9551), "100.00+50.00 0 0.00/30.00") << bad;
    }
    w->edBJJE00->setText("20");
    w->edTYJE00->setText("5");
    w->edSFDJ00->setCurrentText("冻结");
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_TRUE(closed(w)) << boxes().toStdString();
    // The chosen 冻结 is stored as state 1, and both balances stay as they were.
    EXPECT_EQ(account(9551), "100.00+50.00 1 20.00/5.00");
    // An edit moves no money, so no movement may appear.
    EXPECT_EQ(refunds(9551), "");
}

// The held amount is kept from the cash first and only the shortfall from the transfer balance.
// With 20 cash, 50 transfer and 30 held, the 20 cash stay, 10 more stay from the transfer and 40
// are refunded. A part with nothing to refund books no row, so the third case, 10 cash against 30
// held, books none at all.
TEST_F(AccountWindow, ClearingKeepsTheHeldAmountOnce) {
    struct {
        const char* what;
        const char* balances;  // cash, transfer, held
        const char* refunds;
        const char* after;
    } cases[] = {
        {"cash holds it", "100, 50, 30", "现金-70.00,转账-50.00", "30.00+0.00"},
        {"cash holds part of it", "20, 50, 30", "转账-40.00", "20.00+10.00"},
        {"nothing but the held amount", "10, 0, 30", "", "10.00+0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The second update is needed because the expressions of an SQL SET see the row as it was
        // before. Going from 100 and 50 to 20 and 50, the first statement still computes a total
        // of 150, and the second makes it 70.
        testdb::exec(QStringLiteral("delete from SF_BRJFB0 where BRID00 = 9551;"
                                    " update SF_BRZHXX set (XJYE00, ZZYE00, TYJE00) = (%1), ZYE000 = XJYE00 + ZZYE00, SFDJ00 = '0' where BRID00 = 9551;"
                                    " update SF_BRZHXX set ZYE000 = XJYE00 + ZZYE00 where BRID00 = 9551")
                         .arg(c.balances));
        DialogHook::clear();
        QPointer<TfrmMZSF_MZBRZH_EDIT00> w = open<TfrmMZSF_MZBRZH_EDIT00>("P9551", "1234");
        w->rbTK0000->click();
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        EXPECT_TRUE(closed(w)) << boxes().toStdString();
        // Deletes nothing when the window has closed itself; after a failed check it frees the
        // window before the next case.
        delete w.data();
        EXPECT_EQ(refunds(9551), c.refunds);
        // Only the part before the first blank is compared, that is cash and transfer without
        // state and limits.
        EXPECT_EQ(account(9551).section(u' ', 0, 0), c.after);
    }
}

TEST_F(AccountWindow, CardReturnStopsTheAccountAndReturnsTheCard) {
    QPointer<TfrmMZSF_MZBRQZTK> w = open<TfrmMZSF_MZBRQZTK>("P9551", "1234");
    EXPECT_TRUE(w->rbTK0000->isChecked());
    EXPECT_TRUE(w->ckEdit00->isHidden());
    // The return and the clearing exclude each other in this window: ticking the box takes the
    // mark off the clearing that was set on opening.
    w->CheckBox1->click();
    EXPECT_FALSE(w->rbTK0000->isChecked());
    EXPECT_FALSE(w->edPJXH00->isHidden());
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_TRUE(closed(w)) << boxes().toStdString();
    // The stop limit of 30.00 is set on this account, yet both balances are paid out whole.
    EXPECT_EQ(refunds(9551), "现金-100.00,转账-50.00");  // no held amount in this window
    const QString printed = journal();
    EXPECT_TRUE(printed.contains("|R9551|钱一|100.00|") && printed.contains("|R9551|钱一|50.00|")) << printed.toStdString();
    EXPECT_LT(printed.indexOf("|100.00|"), printed.indexOf("|50.00|"));  // cash first
    // State 2 marks the account as stopped. The stop limit itself stays stored at 30.00.
    EXPECT_EQ(account(9551), "0.00+0.00 2 0.00/30.00");
    EXPECT_EQ(testdb::scalar("select ZT0000 from IC_YHXX00 where ICKH00 = 'P9551'"), "3");
    EXPECT_EQ(testdb::scalar("select string_agg(YWCZ00, ',') from IC_YWLS00 where ICKH00 = 'P9551'"), "C")
        << "the return in the card-business journal";
}

TEST_F(AccountWindow, TheClearingWindowPaysTheWholeBalancesOut) {
    // the held amount (30.00) stays back only in the maintenance window's clearing
    QPointer<TfrmMZSF_MZBRQZTK> w = open<TfrmMZSF_MZBRQZTK>("P9551", "1234");
    ASSERT_TRUE(w->rbTK0000->isChecked());
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_TRUE(closed(w)) << boxes().toStdString();
    delete w.data();
    EXPECT_EQ(refunds(9551), "现金-100.00,转账-50.00");
    // Unlike the card return, paying out alone leaves the state at 0, so the account remains
    // usable.
    EXPECT_EQ(account(9551), "0.00+0.00 0 0.00/30.00");
}

// The refusals run one after another on the same data, and the checks at the end cover them
// together. A case that wrote anything would show up there even if its own box was right.
TEST_F(AccountWindow, RefusalsLeaveNothingWritten) {
    // a record number alone, while the patient holds a card: only the edit is possible
    {
        auto* w = new TfrmMZSF_MZBRZH_EDIT00;
        w->show();
        LoginSession.ParamCache->append({"SF_MZBRZHWHTKMM", "Y"});
        w->Model() = TAccountMaintenance(false);
        w->edBRBLH0_1->setText("R9551");
        w->RunQuery();
        // The account is found, so OK stays usable, but the clearing and the card return are both
        // switched off and the edit is preselected.
        EXPECT_TRUE(w->btnOK->isEnabled()) << boxes().toStdString();
        EXPECT_FALSE(w->rbTK0000->isEnabled());
        EXPECT_FALSE(w->CheckBox1->isEnabled());
        EXPECT_TRUE(w->ckEdit00->isChecked());
        delete w;
    }
    // a wrong password shows no account
    {
        DialogHook::clear();
        auto* w = open<TfrmMZSF_MZBRQZTK>("P9551", "9999");
        EXPECT_FALSE(w->btnOK->isEnabled());
        EXPECT_TRUE(boxes().contains("你所输入的就诊卡的密码不对")) << boxes().toStdString();
        delete w;
    }
    // unsettled fees block a clearing
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, JFLBID, JZDH00) values (95510001, 9551, 1, 0);"
                 " insert into SF_FYMX00 (DJH000, XMBH00, HJJE00) values (95510001, 1, 12.5)");
    {
        DialogHook::clear();
        QPointer<TfrmMZSF_MZBRZH_EDIT00> w = open<TfrmMZSF_MZBRZH_EDIT00>("P9551", "1234");
        w->rbTK0000->click();
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        // The window must stay open after a refusal; only then is it the test's to delete.
        ASSERT_FALSE(closed(w));
        EXPECT_TRUE(boxes().contains("病人还有费用未结算")) << boxes().toStdString();
        delete w.data();
    }
    // a card of another hospital is not taken back
    {
        DialogHook::clear();
        // This card differs from the others in its ICKLB0 of '1'. The query accepts it, and the
        // refusal comes only when the return is confirmed.
        QPointer<TfrmMZSF_MZBRQZTK> w = open<TfrmMZSF_MZBRQZTK>("P9552", "");
        w->CheckBox1->click();
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        ASSERT_FALSE(closed(w));
        EXPECT_TRUE(boxes().contains("该病人所使用的卡不是本院卡")) << boxes().toStdString();
        delete w.data();
    }
    // Joining the two lists checks both patients at once: the result is empty only if neither has
    // a movement.
    EXPECT_EQ(refunds(9551) + refunds(9552), "");
    EXPECT_EQ(account(9551), "100.00+50.00 0 0.00/30.00");
    EXPECT_EQ(account(9552), "20.00+0.00 0 0.00/0.00");
    // An open transaction by itself is allowed here; one that still holds writes is not.
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
}

// A citizen card given back: everything of ours is booked before the data centre is asked; its
// refusal, or a library that is missing, leaves nothing.
TEST_F(AccountWindow, CitizenCardReturnAsksTheCentreAfterTheBookings) {
    TempFolder dir;
    const QString savedFolder = ProgramFolder();
    // The citizen-card library and its settings are looked for in the program folder, so pointing
    // it at an empty folder lets each case decide whether the library is there.
    SetProgramFolder(dir.path());
    // The service text becomes the simulator's settings, and the last field lists the card rows
    // expected afterwards as number:state. On success the old number goes to 0 and the number the
    // centre answered with is added in state 3.
    struct {
        const char* what;
        bool library;
        const char* service;
        bool committed;
        const char* cards;
    } cases[] = {
        {"no library", false, "", false, "PTYBPT95530001:1"},
        {"the centre refuses", true, "[service]\nssid=error:卡号不存在\n", false, "PTYBPT95530001:1"},
        {"the centre answers", true, "[service]\nssid=PTYBPT95530002\n", true, "PTYBPT95530001:0,PTYBPT95530002:3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // QFile::copy does not overwrite, so the library of the previous case has to go first.
        // This also gives the first case its missing library.
        QFile::remove(dir.file("libSMK_DLL.so"));
        if (c.library) { ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_BIN_DIR "/libSMK_DLL.so"), dir.file("libSMK_DLL.so"))); }
        dir.write("smk-sim.ini", c.service);
        DialogHook::clear();
        QPointer<TfrmMZSF_MZBRQZTK> w = open<TfrmMZSF_MZBRQZTK>("PTYBPT95530001", "");
        w->CheckBox1->click();
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        EXPECT_EQ(closed(w), c.committed) << boxes().toStdString();
        delete w.data();
        EXPECT_EQ(testdb::scalar("select string_agg(concat(ICKH00, ':', ZT0000), ',' order by ICKH00) from IC_YHXX00 "
                                 "where ICKH00 like 'PTYBPT9553%'"),
                  c.cards);
        // The 40.00 refund is booked before the centre is asked, so an empty list after a failure
        // shows that the booking was rolled back.
        EXPECT_EQ(refunds(9553), c.committed ? "现金-40.00" : "");
        // The missing library and the centre's refusal lead to the same message for the operator.
        if (!c.committed) { EXPECT_TRUE(boxes().contains("提交数据中心失败，请重试！")) << boxes().toStdString(); }
        EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
    }
    SetProgramFolder(savedFolder);
}

TEST_F(AccountWindow, OpenItemsOfThePatientInOneCall) {
    // an unbilled prescription of today, and one awaiting dispensing that the patient fetches himself
    testdb::exec("insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, SRRQ00, CFLX00, CFZT00, SFKSLY) values"
                 " (95510001, 0, 9551, 'G9551', to_char(current_date, 'YYYYMMDD'), '西药', '0', 'N'),"
                 " (95510002, 0, 9551, 'G9551', to_char(current_date, 'YYYYMMDD'), '中药', '1', 'Y')");
    // The same patient is loaded both ways. The undispensed prescription, the one with CFZT00 '1',
    // appears in the plain recent list and is dropped from the variant's.
    const TOpenItemCheck plain = TOpenItemCheck::Load(9551, 1, false), variant = TOpenItemCheck::Load(9551, 1, true);
    EXPECT_TRUE(plain.RecentList().contains("有未记帐的处方:")) << plain.RecentList().toStdString();
    EXPECT_TRUE(plain.RecentList().contains("有未发药的处方:"));
    EXPECT_FALSE(variant.RecentList().contains("有未发药的处方:"));
    EXPECT_TRUE(plain.FullGeneral("N").contains("未记账的处方,"));
    EXPECT_TRUE(plain.FullGeneral("N").contains("有未发药的中药处方,"));
    // "N": the maintenance window's card return is refused with the list
    DialogHook::clear();
    QPointer<TfrmMZSF_MZBRZH_EDIT00> w = open<TfrmMZSF_MZBRZH_EDIT00>("P9551", "1234");
    w->CheckBox1->click();
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    ASSERT_FALSE(closed(w));
    EXPECT_TRUE(boxes().contains("请找相关医生解决,然后再进行操作")) << boxes().toStdString();
    // The refusal comes with nothing booked, so the patient keeps both balances.
    EXPECT_EQ(refunds(9551), "");
    SaveWindowShot(*w, "account-maintenance.png");
    delete w.data();
}

}  // namespace test_accountmaintenance

namespace test_accountmaintenance {

// A refund that cannot take its receipt number (the operator's refund book is used up) undoes the
// whole clearing, and the box says that the refund failed.
TEST_F(AccountWindow, AFailedRefundUndoesTheClearing) {
    testdb::KeptParameters kept({QStringLiteral("SF_PJHSC0")});
    // The receipt book's current number is kept by hand, because the test moves it and writes it
    // back further down.
    const QString next = testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 72");
    testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0';"
                 " update BM_PJLYQK set PJDQH0 = '0020501' where PJLYID = 72");
    // The parameter is set in the table and in the session's cache, so both places agree.
    LoginSession.ParamCache->append({"SF_PJHSC0", "1"});
    const QString before = account(9551);
    QPointer<TfrmMZSF_MZBRZH_EDIT00> w = open<TfrmMZSF_MZBRZH_EDIT00>("P9551", "1234");
    EXPECT_EQ(w->edPJXH00->text(), "0020501");
    w->rbTK0000->click();
    // Cleared after the window is open, so that the first box checked below is one raised by the
    // click.
    DialogHook::clear();
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_FALSE(closed(w));
    EXPECT_TRUE(boxes().startsWith("病人退款操作失败,请稍侯再试!:")) << boxes().toStdString();
    // OK has to be usable again, so that the operator can repeat the clearing once the cause is
    // gone.
    EXPECT_TRUE(w->btnOK->isEnabled());
    delete w.data();
    testdb::exec(QStringLiteral("update BM_PJLYQK set PJDQH0 = '%1' where PJLYID = 72").arg(next));
    EXPECT_EQ(refunds(9551), "");
    // The whole account text is compared, so balances, state and limits must all be back at their
    // opening values.
    EXPECT_EQ(account(9551), before);
}

}  // namespace test_accountmaintenance

namespace test_accountmaintenance {

// The recent check's day limit and the card deposit left out of the unsettled fees.
TEST_F(AccountWindow, TheRecentCheckKeepsToItsDaysAndTheDepositIsNoFee) {
    testdb::KeptParameters kept({QStringLiteral("YF_MZCFBLTS"), QStringLiteral("IC_SFDM")});
    testdb::exec("update XT_XTCS00 set VALUE0 = '2' where NAME00 = 'YF_MZCFBLTS';"
                 " insert into XT_XTCS00 (NAME00, VALUE0, SYXT00) select 'IC_SFDM', '9999', '4'"
                 "  where not exists (select 1 from XT_XTCS00 where NAME00 = 'IC_SFDM');"
                 " update XT_XTCS00 set VALUE0 = '9999' where NAME00 = 'IC_SFDM';"
                 " insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, SRRQ00, CFLX00, CFZT00) values"
                 " (95510003, 0, 9551, 'G9551', to_char(current_date - 3, 'YYYYMMDD'), '西药', '0');"
                 " insert into SF_BRFY00 (DJH000, BRID00, JFLBID, JZDH00) values (95510002, 9551, 1, 0);"
                 " insert into SF_FYMX00 (DJH000, XMBH00, HJJE00) values (95510002, 9999, 10)");
    // The prescription is three days old and the limit is two, so the recent list leaves it out.
    // The full text has no such limit and still names it.
    TOpenItemCheck c = TOpenItemCheck::Load(9551, 1, false);
    EXPECT_EQ(c.RecentList(), "") << "three days back is past the limit of two";
    EXPECT_EQ(c.FullGeneral("N"), "未记账的处方,");
    // The only fee line carries item 9999, the number set as IC_SFDM, so its 10.00 is not counted.
    EXPECT_EQ(c.Unsettled(), Money()) << "the card deposit alone is no unsettled fee";
    // Two days back is the last day that still counts. The added line of 5.00 has an ordinary item
    // number, so the same fee now holds 15.00, of which only 5.00 is unsettled.
    testdb::exec("update YF_MZCF00 set SRRQ00 = to_char(current_date - 2, 'YYYYMMDD') where CFLSH0 = 95510003;"
                 " insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000) values (95510002, 1, 5, 2)");
    // Loaded anew, because the earlier object holds what it read before the update.
    c = TOpenItemCheck::Load(9551, 1, false);
    EXPECT_TRUE(c.RecentList().startsWith("有未记帐的处方:")) << c.RecentList().toStdString();
    EXPECT_EQ(c.Unsettled(), Money::fromYuan(5));
    testdb::exec("delete from SF_FYMX00 where DJH000 = 95510002; delete from SF_BRFY00 where DJH000 = 95510002;"
                 " delete from YF_MZCF00 where CFLSH0 = 95510003");
}

}  // namespace test_accountmaintenance

namespace test_accountmaintenance {

// The refund receipts of a card return printed on paper (the two-part form): each refund is a print
// job of its own, so the printer's file holds the last one, the transfer refund (looked at as
// /tmp/refund-receipt.pdf).
TEST_F(AccountWindow, TheRefundReceiptsPrintOnPaper) {
    // Replaces the slip library that SetUp selected, so the receipts go through the printer
    // instead of the journal.
    LoadedParameters.SF_YJJDGS0 = "1";
    LoadedParameters.MZYJJD = "Y";  // printed at once, no preview
    LoadedParameters.XT_JEQZ00 = "0.00";
    LoadedParameters.SF_SFYDDYJ = "Y";
    LoginSession.HospitalShortName = "示范一院";
    const QString pdf = folder.file("refund.pdf");
    AddPdfPrinter("默认打印机", pdf);
    StartupDefaultPrinter = "默认打印机";
    SetDefaultPrinter("默认打印机");
    QPointer<TfrmMZSF_MZBRQZTK> w = open<TfrmMZSF_MZBRQZTK>("P9551", "1234");
    // The choice preset on opening, paying out the balances, is left as it is. It gives two
    // refunds and so two print jobs.
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_TRUE(closed(w)) << boxes().toStdString();
    delete w.data();
    RemovePdfPrinters();
    EXPECT_EQ(refunds(9551), "现金-100.00,转账-50.00");
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << boxes().toStdString();
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Counts page objects by the character after the word, so that the page tree's "/Type /Pages"
    // is not taken for a page. One page is right although two receipts were printed, since the
    // second job replaced the file of the first.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page>>") + bytes.count("/Type /Page "), 1);
    // Removes the copy of an earlier run, because QFile::copy fails when the target exists.
    QFile::remove(QStringLiteral("/tmp/refund-receipt.pdf"));
    QFile::copy(pdf, QStringLiteral("/tmp/refund-receipt.pdf"));
}

}  // namespace test_accountmaintenance
