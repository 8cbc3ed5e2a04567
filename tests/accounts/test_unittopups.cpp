// The contract-unit top-up window against the database: the list with the year's sums and its
// filters, a top-up batch with a member left out, the balance void, the restricted site, taking
// members off and out of the unit, the member's history, the print and the locate box.
#include "accounts/unittopups.h"
#include "accounts/unittopupwindow.h"
#include "foundation/appclock.h"
#include "foundation/session.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace test_unittopups {

TEST(UnitTopUpInputs, YearsAmountsAndTheSiteRule) {
    EXPECT_EQ(UnitBirthYearError("", false), "");
    EXPECT_EQ(UnitBirthYearError("1990", false), "");
    EXPECT_EQ(UnitBirthYearError("20x4", false), "请输入合法年份");
    EXPECT_EQ(UnitBirthYearError("20x4", true), "请输入合法年份!");
    EXPECT_EQ(UnitBirthYearError("12345", true), "请输入合法年份!");
    EXPECT_TRUE(UnitYearIsCurrent("2026", "2026"));
    EXPECT_FALSE(UnitYearIsCurrent("20x4", "2026"));
    struct {
        const char* text;
        bool number;
        const char* error;
        const char* amount;
    } cases[] = {
        {"50", true, "", "50.00"},          {"-10.5", true, "", "-10.50"},
        {"abc", false, "请输入正确的充值额!", ""}, {"1e9", true, "请输入正确的充值额!", ""},
        {"0.001", true, "请输入正确的充值额!", ""}, {"0", true, "充值额不能为零!", ""},
        {"123456789", true, "请输入正确的充值额!", ""},
    };
    for (const auto& c : cases) {
        Money m;
        EXPECT_EQ(UnitAmountIsNumber(c.text), c.number) << c.text;
        EXPECT_EQ(UnitAmountError(c.text, m), QString::fromUtf8(c.error)) << c.text;
        if (!*c.error) { EXPECT_EQ(m.toString(2), c.amount); }
    }
    EXPECT_TRUE(UnitActionsAllowed(false, ""));
    EXPECT_FALSE(UnitActionsAllowed(true, "14"));
    EXPECT_TRUE(UnitActionsAllowed(true, "15"));
}

class UnitTopUpWindow : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        saved_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalId = "001";
        LoginSession.HospitalShortName = "示范一院";
        // unit 95 with three members: 甲 (balance 80.00), 乙 (none), 丙 (a frozen account)
        testdb::exec(QStringLiteral(
            "delete from SF_BRJFB0 where BRID00 between 95001 and 95003;"
            " delete from SF_BRZHXX where BRID00 between 95001 and 95003;"
            " delete from IC_YHXX00 where BRID00 between 95001 and 95003;"
            " delete from BM_BRXXB0 where BRID00 between 95001 and 95003; delete from BM_TYDWB0 where DWID00 = 95;"
            " insert into BM_TYDWB0 (DWID00, DWBH00, DWMC00, SFYX00) values (95, '000', '测试单位', 'Y');"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, TYDWID, TYDWMC) values"
            " (95001, 'T95001', '单位甲', '男', '19800101', 1, 95, '测试单位'),"
            " (95002, 'T95002', '单位乙', '女', '19900101', 1, 95, '测试单位'),"
            " (95003, 'T95003', '单位丙', '男', '20000101', 1, 95, '测试单位');"
            " insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, BRID00, ICKLB0) values"
            " ('T95001', 'SLE4442', '1', 95001, '0'), ('T95002', 'SLE4442', '1', 95002, '0'), ('T95003', 'SLE4442', '1', 95003, '0');"
            " insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values"
            " (95001, 1, 80, 0, 80, '0'), (95003, 1, 0, 0, 0, '1');"
            " insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, KTZZBZ, TYDWID)"
            " values (nextval('SQ_SF_BRJFB0_DJH000'), 95001, 1, 80, to_char(localtimestamp, 'YYYY') || '0102', '08:00:00', 2,"
            " '转账', '0', '0', 95)"));
    }
    void TearDown() override {
        testdb::exec(QStringLiteral(
            "delete from SF_BRJFB0 where BRID00 between 95001 and 95003;"
            " delete from SF_BRZHXX where BRID00 between 95001 and 95003;"
            " delete from IC_YHXX00 where BRID00 between 95001 and 95003;"
            " delete from BM_BRXXB0 where BRID00 between 95001 and 95003; delete from BM_TYDWB0 where DWID00 = 95"));
        restrictedSite(QString());
        LoginSession = saved_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    static QString boxes() { return ShownBoxes(); }
    // The restricted site is a system parameter the server reads; empty: no site.
    static void restrictedSite(const QString& hospital) {
        testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_DWJKXZZD'");
        if (!hospital.isEmpty())
            testdb::exec(QStringLiteral("insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_DWJKXZZD', '%1')").arg(hospital));
    }
    // The window set up on the test unit (code 000 sorts first) and listed.
    std::unique_ptr<TFRMMZSF_DWJK00> window() {
        auto w = std::make_unique<TFRMMZSF_DWJK00>();
        w->FormShow();
        EXPECT_EQ(w->Com_dwmc->currentText(), "(000)测试单位");
        w->QueryClick();
        return w;
    }
    static QString account(int id) {
        return testdb::scalar(QStringLiteral("select concat(ZYE000, '/', ZZYE00) from SF_BRZHXX where BRID00 = %1 and JFLBID = 1").arg(id));
    }
    static QString cell(QTableWidget* g, int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); }
    static void tick(QTableWidget* g, int r) { g->item(r, 0)->setCheckState(Qt::Checked); }
    TLoginSession saved_;
};

TEST_F(UnitTopUpWindow, ListsTheMembersWithTheYearsSumsAndFilters) {
    auto w = window();
    const QString year = w->CurrentYear();
    EXPECT_EQ(w->gbMembers->title(), year + "年度充值对象");
    EXPECT_EQ(w->Edit_je->text(), "0");
    EXPECT_FALSE(w->btnTopUp->isEnabled());
    EXPECT_TRUE(w->btnVoid->isEnabled());
    ASSERT_EQ(w->gridMembers->rowCount(), 3);
    EXPECT_EQ(cell(w->gridMembers, 0, 1), "T95001");
    EXPECT_EQ(cell(w->gridMembers, 0, 4), "80.00");  // the year's top-ups
    EXPECT_EQ(cell(w->gridMembers, 0, 6), "80.00");
    EXPECT_EQ(cell(w->gridMembers, 1, 4), "0.00");
    EXPECT_EQ(cell(w->gridFooter, 0, 1), "合计");
    EXPECT_EQ(cell(w->gridFooter, 0, 2), "3");
    // both birth years filter, one alone does not
    w->Edit_qnl->setText("1985");
    w->QueryClick();
    EXPECT_EQ(w->gridMembers->rowCount(), 3);
    w->Edit_znl->setText("1995");
    w->QueryClick();
    ASSERT_EQ(w->gridMembers->rowCount(), 1);
    EXPECT_EQ(cell(w->gridMembers, 0, 2), "单位乙");
    w->Edit_qnl->clear();
    w->Edit_znl->setText("20x4");
    DialogHook::clear();
    w->QueryClick();
    EXPECT_EQ(boxes(), "Kavrel:请输入合法年份!");
    w->Edit_znl->clear();
    // a card or a name typed with a quote or "%" is a value, not SQL
    for (const char* typed : {"T9500%", "T95001'"}) {
        w->Edit_kh->setText(typed);
        w->QueryClick();
        EXPECT_EQ(w->gridMembers->rowCount(), 0) << typed;
    }
    w->Edit_kh->setText("T95003");
    w->QueryClick();
    EXPECT_EQ(w->gridMembers->rowCount(), 1);
    w->Edit_kh->clear();
    // a past year lists its figures and closes the bookings
    w->Edit_je->setText("50");
    EXPECT_TRUE(w->btnTopUp->isEnabled());
    w->Edit_nf->setText("20");
    EXPECT_TRUE(w->btnTopUp->isEnabled()) << "a year being typed changes nothing";
    w->Edit_nf->setText(QString::number(year.toInt() - 1));
    EXPECT_FALSE(w->btnTopUp->isEnabled());
    EXPECT_FALSE(w->btnVoid->isEnabled());
    w->QueryClick();
    EXPECT_EQ(cell(w->gridMembers, 0, 4), "0.00");
    EXPECT_EQ(w->gbMembers->title(), QString::number(year.toInt() - 1) + "年度充值对象");
    w->Edit_nf->setText(year);
    w->Edit_je->setText("abc");
    EXPECT_FALSE(w->btnTopUp->isEnabled());
    w->Edit_je->setText("0");
    EXPECT_FALSE(w->btnTopUp->isEnabled());
    // the demo unit of thirty
    w->Com_dwmc->setCurrentIndex(w->Com_dwmc->findText("(004)示范纺织厂"));
    w->QueryClick();
    EXPECT_EQ(w->gridMembers->rowCount(), 30);
    w->setWindowState(Qt::WindowNoState);
    w->resize(1280, 720);
    w->ckDetail->setChecked(true);
    SaveWindowShot(*w, "unit-topups.png");
}

TEST_F(UnitTopUpWindow, ATopUpBooksEverySelectedMemberInOneUnitAndListsTheFailures) {
    auto w = window();
    // nothing selected
    w->Edit_je->setText("100");
    w->TopUpClick();
    EXPECT_EQ(boxes(), "Kavrel:请选中要充值的病人！");
    // amounts no booking can take are refused before the server
    w->SelectAll(true);
    for (const char* typed : {"1e9", "0.001"}) {
        DialogHook::clear();
        w->Edit_je->setText(typed);
        w->TopUpClick();
        EXPECT_EQ(boxes(), "Kavrel:请输入正确的充值额!") << typed;
    }
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 between 95001 and 95003"), "1");
    DialogHook::clear();
    w->Edit_je->setText("100");
    w->TopUpClick();
    // the frozen account is left out and told after the batch; the others are booked
    EXPECT_EQ(boxes(), "门诊预交金操作失败:单位丙病人账户已冻结或停用");
    EXPECT_EQ(account(95001), "180.00/180.00");
    EXPECT_EQ(account(95002), "100.00/100.00");
    EXPECT_EQ(account(95003), "0.00/0.00");
    EXPECT_EQ(testdb::scalar("select string_agg(concat(BRID00, ':', JFJE00, ':', ZFFSMC, ':', KTZZBZ, ':', TYDWID, ':', ZPDWMC), ',' order by BRID00)"
                             " from SF_BRJFB0 where BRID00 between 95001 and 95003 and JFRQ00 = to_char(localtimestamp, 'YYYYMMDD')"),
              "95001:100.00:转账:0:95:测试单位,95002:100.00:转账:0:95:测试单位");
    // listed again, selections gone
    EXPECT_EQ(cell(w->gridMembers, 0, 4), "180.00");
    EXPECT_TRUE(w->Model().SelectedIds().isEmpty());
    // a negative top-up never takes a transfer balance below 0
    DialogHook::clear();
    tick(w->gridMembers, 0);
    tick(w->gridMembers, 1);
    w->Edit_je->setText("-150");
    w->TopUpClick();
    EXPECT_EQ(boxes(), "门诊预交金操作失败:单位乙转账余额100.00元不足,不能充值-150.00元");
    EXPECT_EQ(account(95001), "30.00/30.00");
    EXPECT_EQ(account(95002), "100.00/100.00");
}

TEST_F(UnitTopUpWindow, TheServerBooksInPatientIdOrderAndTheFailuresFollowTheList) {
    auto w = window();
    // 乙 listed before 甲: 乙's first top-up makes its account, so the bookings go by patient id
    // (two batches making the same accounts in opposite orders would deadlock)
    auto& members = w->Model().Members();
    members.swapItemsAt(0, 1);
    members[0].selected = members[1].selected = true;
    ASSERT_EQ(w->Model().SelectedIds(), (QList<qint64>{95002, 95001}));
    w->Edit_je->setText("10");
    DialogHook::clear();
    w->TopUpClick();
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(testdb::scalar("select string_agg(BRID00::text, ',' order by DJH000) from SF_BRJFB0"
                             " where BRID00 between 95001 and 95003 and JFRQ00 = to_char(localtimestamp, 'YYYYMMDD')"),
              "95001,95002");
    // two members left out are told in the list's order, not the server's
    testdb::exec("update SF_BRZHXX set SFDJ00 = '1' where BRID00 = 95001 and JFLBID = 1");
    std::reverse(members.begin(), members.end());
    for (auto& m : members) m.selected = true;
    ASSERT_EQ(w->Model().SelectedIds(), (QList<qint64>{95003, 95002, 95001}));
    DialogHook::clear();
    w->TopUpClick();
    EXPECT_EQ(boxes(), "门诊预交金操作失败:单位丙病人账户已冻结或停用\n门诊预交金操作失败:单位甲病人账户已冻结或停用");
    EXPECT_EQ(account(95002), "20.00/20.00");
}

TEST_F(UnitTopUpWindow, TheVoidTakesTheLockedBalancesAndSkipsTheEmpty) {
    auto w = window();
    DialogHook::clear();
    w->VoidClick();
    EXPECT_EQ(boxes(), "Kavrel:请选中要充值的病人！");
    w->SelectAll(true);
    // another desk tops 甲 up after the list was read: the void takes what the account holds
    testdb::exec("update SF_BRZHXX set ZZYE00 = ZZYE00 + 20, ZYE000 = ZYE000 + 20 where BRID00 = 95001 and JFLBID = 1");
    DialogHook::clear();
    w->VoidClick();
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(account(95001), "0.00/0.00");
    EXPECT_EQ(testdb::scalar("select string_agg(concat(JFJE00, ':', JFBZ00, ':', KTZZBZ), ',') from SF_BRJFB0"
                             " where BRID00 between 95001 and 95003 and KTZZBZ = '1'"),
              "-100.00:1:1");
    // the void is no top-up of the year
    EXPECT_EQ(cell(w->gridMembers, 0, 4), "80.00");
    EXPECT_EQ(cell(w->gridMembers, 0, 6), "0.00");
}

TEST_F(UnitTopUpWindow, TheRestrictedSiteKeepsOperatorsWithoutTheCodeToNegativeAmounts) {
    restrictedSite("001");
    // the desk's own idea of its hospital does not matter: the database serves hospital 001
    LoginSession.HospitalId = "999";
    auto w = window();
    for (auto* b : {w->btnVoid, w->btnDelete, w->btnMoveOut, w->btnPrint}) EXPECT_FALSE(b->isVisibleTo(w.get())) << b->text().toStdString();
    tick(w->gridMembers, 0);
    w->Edit_je->setText("50");
    DialogHook::clear();
    w->TopUpClick();
    EXPECT_EQ(boxes(), "Kavrel:充值额只能为负数！");
    EXPECT_EQ(account(95001), "80.00/80.00");
    // the server holds the same rule whatever the desk shows
    tick(w->gridMembers, 0);
    const TUnitBatchOutcome refused = w->Model().TopUp(95, Money::fromYuan(50));
    EXPECT_EQ(refused.refusal, "充值额只能为负数！");
    EXPECT_EQ(w->Model().VoidBalances(95).refusal, "您没有余额作废的权限!");
    w->Edit_je->setText("-30");
    DialogHook::clear();
    w->TopUpClick();
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(account(95001), "50.00/50.00");
    EXPECT_EQ(testdb::scalar("select KTZZBZ from SF_BRJFB0 where BRID00 = 95001 and JFJE00 = -30"), "2");
    // elsewhere the buttons show and the server books positive amounts as ordinary top-ups
    restrictedSite("999");
    LoginSession.HospitalId = "001";
    auto other = window();
    EXPECT_TRUE(other->btnVoid->isVisibleTo(other.get()));
    tick(other->gridMembers, 0);
    EXPECT_EQ(other->Model().TopUp(95, Money::fromYuan(5)).refusal, "");
    EXPECT_EQ(testdb::scalar("select KTZZBZ from SF_BRJFB0 where BRID00 = 95001 and JFJE00 = 5"), "0");
}

TEST_F(UnitTopUpWindow, MembersTakenOffOrOutOfTheUnit) {
    auto w = window();
    w->DeleteClick();
    EXPECT_EQ(boxes(), "Kavrel:请选中要删除的病人！");
    DialogHook::clear();
    w->MoveOutClick();
    EXPECT_EQ(boxes(), "Kavrel:请选中要退出特约单位的病人！");
    // No leaves the member alone
    tick(w->gridMembers, 0);
    DialogHook::clear();
    w->DeleteClick();
    EXPECT_EQ(boxes(), "确认:确认删除选中病人吗?");
    EXPECT_EQ(testdb::scalar("select SFYX00 from BM_BRXXB0 where BRID00 = 95001"), "Y");
    tick(w->gridMembers, 0);
    DialogHook::pushAnswer(true);
    w->DeleteClick();
    EXPECT_EQ(testdb::scalar("select SFYX00 from BM_BRXXB0 where BRID00 = 95001"), "N");
    ASSERT_EQ(w->gridMembers->rowCount(), 2);
    tick(w->gridMembers, 0);
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w->MoveOutClick();
    EXPECT_EQ(boxes(), "确认:确认选中病人退出特约单位吗?");
    EXPECT_EQ(testdb::scalar("select concat(TYDWID, '/', TYDWMC, '/', SFYX00) from BM_BRXXB0 where BRID00 = 95002"), "//Y");
    EXPECT_EQ(testdb::scalar("select ZT0000 from IC_YHXX00 where ICKH00 = 'T95002'"), "1");  // the card stays
    ASSERT_EQ(w->gridMembers->rowCount(), 1);
    // a member another desk moved out since the listing is left alone
    testdb::exec("update BM_BRXXB0 set TYDWID = null, TYDWMC = null where BRID00 = 95003");
    tick(w->gridMembers, 0);
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w->DeleteClick();
    EXPECT_EQ(testdb::scalar("select concat(TYDWID, '/', SFYX00) from BM_BRXXB0 where BRID00 = 95003"), "/Y");
}

TEST_F(UnitTopUpWindow, TheDetailPanelThePrintAndTheLocateBox) {
    auto w = window();
    EXPECT_FALSE(w->gbDetail->isVisibleTo(w.get()));
    w->ckDetail->setChecked(true);
    EXPECT_TRUE(w->gbDetail->isVisibleTo(w.get()));
    EXPECT_EQ(w->Edit_kh00->text(), "T95001");
    ASSERT_EQ(w->gridDetail->rowCount(), 1);
    EXPECT_EQ(cell(w->gridDetail, 0, 2), w->CurrentYear() + "0102 08:00:00");
    EXPECT_EQ(cell(w->gridDetail, 0, 3), "80.00");
    // a card wins over a name; a name alone finds the patient; neither is asked for
    w->Edit_kh00->setText("T95002");
    w->Edit_xm00->setText("单位甲");
    w->DetailQueryClick();
    EXPECT_EQ(w->gridDetail->rowCount(), 0);
    w->Edit_kh00->clear();
    w->DetailQueryClick();
    EXPECT_EQ(w->gridDetail->rowCount(), 1);
    w->Edit_xm00->clear();
    DialogHook::clear();
    w->DetailQueryClick();
    w->Edit_xm00->setText("没有这个人");
    w->DetailQueryClick();
    EXPECT_EQ(boxes(), "Kavrel:请输入卡号或姓名!\nKavrel:请输入卡号或姓名不正确!");

    TGridData printed;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* p = qobject_cast<TfrmPrintGrid*>(d);
        ASSERT_TRUE(p);
        printed = p->Input;
    });
    w->PrintClick();
    EXPECT_EQ(printed.Title, "示范一院门诊预交金转帐充值");
    EXPECT_EQ(printed.SubTitle, "充值年度:" + w->CurrentYear() + " 充值单位:测试单位");
    EXPECT_EQ(printed.Note1, "");
    EXPECT_EQ(printed.Note2, "审核人:_________    制表人: 演示收费员   制表时间:" + AppClock::now().toString("yyyy-MM-dd"));
    EXPECT_EQ(printed.Grid, w->gridMembers);

    // the locate box looks in the last clicked column, ignoring case
    emit w->gridMembers->cellClicked(2, 1);
    w->Edit_locate->setText("t95002");
    const int before = w->gridMembers->currentRow();
    QTest::keyClick(w->Edit_locate, Qt::Key_Return);
    EXPECT_EQ(w->gridMembers->currentRow(), before) << "Enter only moves to 定位";
    w->LocateClick();
    EXPECT_EQ(w->gridMembers->currentRow(), 1);
    DialogHook::clear();
    w->Edit_locate->setText("T9");
    w->LocateClick();
    EXPECT_EQ(boxes(), "Kavrel:找不到匹配的纪录!");
}

}  // namespace test_unittopups
