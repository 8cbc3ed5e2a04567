// The audit windows, the income check and the prescription query over a day of their own (2019-03-15)
// and the demo's hand-in week: every list and total agrees with the bare rows to the cent, every
// typed value is bound ("%", "_", "'" match themselves), the periods compare date and time, the
// empty results say so; the chart window's kinds, scale, bitmap and print.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridhelpers.h"
#include "printing/printframe.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/reportpreview.h"
#include "reports/auditreports.h"
#include "reports/chartwindow.h"
#include "previewpages.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest/QTest>

namespace test_auditreports {

// Runs a query that yields one value and returns it as text. The tests take their expected figures
// this way, straight from the tables, so they do not lean on the windows' own SQL.
QString q(const QString& sql) { return testdb::scalar(sql); }
// Goes through Money's database-text reader, as cell() does, so both sides of a comparison are
// built alike.
Money m(const QString& sql) { return Money::fromDbText(q(sql)); }
Money cell(const TGridQuery* rows, int row, const QString& field) {
    return Money::fromDbText(rows->Field(row, rows->FieldIndex(field)).AsString().remove(u','));
}
// The text comes back untrimmed. Callers rely on that: the income check's total rows are told
// apart by a leading blank, and an unmarked fee item by a single blank.
QString text(const TGridQuery* rows, int row, const QString& field) { return rows->Field(row, rows->FieldIndex(field)).AsString(); }
// Adds only the rows read so far, since RecordCount() can be short of the whole result while a
// query still reads in batches. Call FetchAll() first where the full total is wanted.
Money columnSum(const TGridQuery* rows, const QString& field) {
    Money s;
    for (int r = 0; r < rows->RecordCount(); ++r) s += cell(rows, r, field);
    return s;
}
// The footer table has the same column order as the grid, so the grid's index for the field also
// finds its footer cell. A cell that was never filled gives an empty string.
QString footerText(const QTableWidget* footer, const TDBGridEh* grid, const QString& field) {
    const int c = FindGridColumnIndex(grid, field);
    return footer->item(0, c) ? footer->item(0, c)->text() : QString();
}
// The fixture and several expected-value queries spell this day out as '20190315', so a change
// here has to be made there too.
const QDate kDay(2019, 3, 15);

// The day: six fee documents of two departments around 20:00 (one line charged at nothing, one
// group mixing a zero and a non-zero amount), payments of every method handed in on two sheets,
// discounts and reductions, a correction and a refund of each kind, prescriptions charged and not
// with "%", "_" and "'" in their names, a valid and a lost card.
const char* kFixture = R"SQL(
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00) values
  (970001, 'AU%001', '稽核%甲', '男'), (970002, 'AU_002', '稽核_乙', '女'), (970003, 'AUX003', 'O''稽核', '男');
insert into IC_YHXX00 (ICKH00, ZT0000, BRID00) values ('AUCARD1', '1', 970001), ('AUCARD2', '2', 970002);
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, CZRQ00, CZSJ00, XM0000, CZY000, CZYXM0, CZYKS0) values
  (97000001, 970001, 0, 0, 'AUG001', '20190315', '08:00:00', '稽核%甲', 1, '演示收费员', 2101),
  (97000002, 970002, 0, 0, 'AUG002', '20190315', '19:59:59', '稽核_乙', 1, '演示收费员', 2101),
  (97000003, 970003, 0, 0, 'AUG003', '20190315', '20:00:01', 'O''稽核', 203, '李娜', 2201),
  (97000004, 970001, 0, 0, 'AUG001', '20190315', '23:00:00', '稽核%甲', 203, '李娜', 2201),
  (97000005, 970002, 0, 0, 'AUG002', '20190314', '23:59:59', '稽核_乙', 1, '演示收费员', 2101),
  (97000006, 970002, 0, 0, 'AUG002', '20190316', '00:00:00', '稽核_乙', 1, '演示收费员', 2101);
insert into SF_FYMX00 (MXID00, DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, KDKS00, ZXKS00, FPXMID,
                       JMBZ00, JMJE00, JMSHR0, JMYY00, JMRQ00, JMCZY0) values
  (97100001, 97000001, 96005, 12.30, 1, '稽核阿莫西林', '盒', 12.30, 1, 2101, 2201, 1, '0', 0, null, null, null, null),
  (97100002, 97000001, 96001, 10.00, 2, '稽核诊查费', '次', 10.00, 1, 2101, 2201, 15, '2', 2.00, null, '优惠', '20190315', 1),
  (97100003, 97000002, 96005, 0.00, 1, '稽核阿莫西林', '盒', 12.30, 2, 2101, 2201, 1, '0', 0, null, null, null, null),
  (97100004, 97000002, 96002, 33.33, 2, '稽核血常规', '次', 33.33, 1, 2101, 2201, 15, '1', 3.00, '审核甲', '困难', '20190315', 1),
  (97100005, 97000003, 96002, 33.33, 1, '稽核血常规', '次', 33.33, 1, 2201, 2101, 15, '0', 0, null, null, null, null),
  (97100006, 97000003, 96006, 0.00, 2, '稽核板蓝根', '袋', 4.45, 3, 2201, 2101, 2, '0', 0, null, null, null, null),
  (97100007, 97000004, 96003, 120.05, 1, '稽核CT', '次', 120.05, 1, 2201, 2101, 16, '0', 0, null, null, null, null),
  (97100008, 97000005, 96003, 500.00, 1, '稽核CT', '次', 500.00, 1, 2101, 2201, 16, '0', 0, null, null, null, null),
  (97100009, 97000006, 96003, 700.00, 1, '稽核CT', '次', 700.00, 1, 2101, 2201, 16, '0', 0, null, null, null, null);
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, JKBID0) values
  (97200001, 1, 970001, 0, 22.30, '20190315', '08:00:00', 1, '现金', '0', 1, '演示收费员', 97300001),
  (97200002, 1, 970002, 0, 33.33, '20190315', '19:59:59', 8, '银行卡', '0', 1, '演示收费员', 97300001),
  (97200003, 1, 970003, 0, 33.33, '20190315', '20:00:01', 2, '转账', '0', 203, '李娜', 97300002),
  (97200004, 1, 970001, 0, 120.05, '20190315', '23:00:00', 18, '电子钱包', '0', 203, '李娜', 97300002),
  (97200005, 1, 970001, 0, -5.01, '20190315', '23:10:00', 1, '现金', '1', 203, '李娜', 0),
  (97200006, 1, 970002, 0, 500.00, '20190314', '23:59:59', 1, '现金', '0', 1, '演示收费员', 97300001);
insert into SF_FYGZJL (GZLX00, YDJH00, CXDJH0, DJH000, BRID00, HJJE00, CZY000, CZYXM0, CZYKS0, SHRXM0, SHRYY0, CZRQ00, CZSJ00)
select k, 1, 97000001, 97000001, 970001, -1.00 - k::int, 1, '演示收费员', 2101, '审核甲', '稽核' || k, '20190315', '09:00:00'
  from unnest(array['0', '1', '2', '3', '4', '5']) k;
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, BRXM00, XB0000, SRRQ00, SRSJ00, CFZJE0, YSXM00, CZY000) values
  (97400001, 0, 970001, 'AU%G01', '稽核%甲', '男', '20190315', '09:00:00', 12.30, '张伟', 1),
  (97400002, 97000002, 970002, 'AU_G02', '稽核_乙', '女', '20190315', '10:00:00', 24.60, '王芳', 1),
  (97400003, 0, 970003, 'AUXG03', 'O''稽核', '男', '20190315', '23:59:59', 4.45, '李娜', 1),
  (97400004, 97000003, 970003, 'AUXG04', 'O''稽核', '男', '20190316', '00:00:01', 1.00, '李娜', 1);
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, LSDJ00, ypzsl0) values
  (97500001, 97400001, 1, '稽核阿莫西林', '0.25g', 12.30, 1), (97500002, 97400002, 1, '稽核阿莫西林', '0.25g', 12.30, 2),
  (97500003, 97400003, 2, '稽核板蓝根', '10g', 1.4833, 3);
)SQL";

// Detail rows go before their heads and patients go last. The number ranges reach past the
// fixture's own rows on purpose: payment 97200009, committed by the cashier test over a second
// connection, falls inside them. The fee changes are found by patient because the fixture gives
// them no number of their own.
const char* kCleanup = R"SQL(
delete from YF_MZCFMX where CFLSH0 between 97400001 and 97400009;
delete from YF_MZCF00 where CFLSH0 between 97400001 and 97400009;
delete from SF_FYGZJL where BRID00 between 970001 and 970009;
delete from SF_BRJFB0 where DJH000 between 97200001 and 97200009;
delete from SF_FYMX00 where DJH000 between 97000001 and 97000009;
delete from SF_BRFY00 where DJH000 between 97000001 and 97000009;
delete from IC_YHXX00 where ICKH00 like 'AUCARD%';
delete from BM_BRXXB0 where BRID00 between 970001 and 970009;
)SQL";

// Gives each test the same day's rows, operator, page settings and hooked dialogs. The login
// session and loaded parameters are globals, so they are saved before a test changes them and put
// back afterwards; a test may overwrite either freely.
class Audit : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        // Both copies must be taken before the assignments below, or TearDown would restore the
        // test values instead of the original ones.
        savedParams_ = LoadedParameters;
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalShortName = "示范一院";
        LoadedParameters.SF_USER_PageWidth = "210";
        LoadedParameters.SF_USER_PageHeigh = "297";
        LoadedParameters.SF_USER_PageDirect = "1";
        LoadedParameters.SF_TJKSSJ = "08:00:00";
        LoadedParameters.SF_TJJSSJ = "17:00:00";
        SetPreviewsHidden(true);
        // Cleaning before loading removes whatever an interrupted run left behind; otherwise the
        // inserts could meet their own earlier rows.
        testdb::exec(kCleanup);
        testdb::exec(kFixture);
    }
    void TearDown() override {
        // The rows go while the database is still set up, so this has to come before the base
        // class's TearDown.
        testdb::exec(kCleanup);
        LoadedParameters = savedParams_;
        LoginSession = savedSession_;
        SetPreviewsHidden(false);
        DialogHook::clear();
        DbTest::TearDown();
    }
    // The day, from..to moments of it.
    static void day(ReportWindow& w, QTime from = QTime(0, 0, 0), QTime to = QTime(23, 59, 59), QDate d1 = kDay, QDate d2 = kDay) {
        // With the default arguments the period runs from 00:00:00 to 23:59:59 of kDay. A wider
        // span needs both dates passed after the two times.
        w.edFromDate->setDate(d1);
        w.edToDate->setDate(d2);
        // Not every audit window has time editors; where the pointer is null the dates alone set
        // the period.
        if (w.edFromTime) w.edFromTime->setTime(from);
        if (w.edToTime) w.edToTime->setTime(to);
    }
    TLoadedParameters savedParams_;
    TLoginSession savedSession_;
};

// One window serves all the cases in turn, so each case sets period and department again and
// clears the recorded boxes. That also checks that an empty or narrower run leaves nothing behind
// for the next one.
TEST_F(Audit, DepartmentIncomeListsThePeriodsMomentsAndSumsTheAmountsOnTheServer) {
    TfrmMZSF_MZKSSR_TJ0000 w;
    w.FillDepartments();
    w.SetUpDefaults();
    EXPECT_EQ(w.edFromTime->time(), QTime(8, 0, 0));
    EXPECT_EQ(w.edToTime->time(), QTime(17, 30, 0));
    EXPECT_EQ(w.edFromDate->date(), AppClock::now().date());
    EXPECT_NE(w.edKSMC00->findText("东院内科"), -1);
    // An empty docs list stands for the case where nothing is found: the box is expected, the
    // result closed and printing disabled.
    struct Case {
        QTime from, to;
        QString department;
        QStringList docs;
    };
    // 20:00:01 is after 19:59:59 on the same day: the moments compare date and time together
    for (const Case& c : {Case{QTime(0, 0), QTime(23, 59, 59), "", {"97000001", "97000002", "97000003", "97000004"}},
                          Case{QTime(0, 0), QTime(23, 59, 59), "所有科室", {"97000001", "97000002", "97000003", "97000004"}},
                          Case{QTime(8, 0), QTime(20, 0, 0), "", {"97000001", "97000002"}},
                          Case{QTime(19, 59, 59), QTime(20, 0, 1), "", {"97000002", "97000003"}},
                          Case{QTime(0, 0), QTime(23, 59, 59), "东院内科", {}}}) {
        SCOPED_TRACE(c.department.toStdString() + " " + c.from.toString().toStdString());
        // Boxes pile up in the hook until cleared, and ShownBoxes() would otherwise still report
        // the one from the case before.
        DialogHook::clear();
        day(w, c.from, c.to);
        w.edKSMC00->setCurrentText(c.department);
        w.BtnQuery->click();
        if (c.docs.isEmpty()) {
            EXPECT_EQ(ShownBoxes(), "提示:系统查找不到符合条件的信息！");
            EXPECT_FALSE(w.qryResult->Active()) << "the empty result is closed";
            EXPECT_FALSE(w.BtnPrint->isEnabled());
            continue;
        }
        ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
        // The sum below needs every row, and RecordCount() covers only the rows already read.
        w.qryResult->FetchAll();
        QStringList docs;
        for (int r = 0; r < w.qryResult->RecordCount(); ++r) docs << text(w.qryResult, r, "DJH000");
        // The result has one row per fee line, so document 97000001 with its two lines appears
        // twice. The first occurrence stays in place, which means the comparison checks the order
        // of the documents as well.
        docs.removeDuplicates();
        EXPECT_EQ(docs, c.docs);
        // For 08:00 to 20:00 the documents are 97000001 and 97000002, so the sum is 12.30 + 10.00
        // + 0.00 + 33.33 = 55.63. For the whole day it is 209.01.
        const Money bare = m(QString("select sum(m.HJJE00) from SF_FYMX00 m where m.DJH000 in (%1)").arg(c.docs.join(',')));
        EXPECT_EQ(columnSum(w.qryResult, "HJJE00"), bare);
        EXPECT_EQ(footerText(w.footer, w.grid, "HJJE00"), FormatAmount(bare, "#,##0.00"));
        EXPECT_TRUE(w.BtnPrint->isEnabled());
    }
    // the executing department by its name, bound
    day(w);
    // Pasted into the SQL text, the quote would end the name and the rest would match every row.
    // As a bound value it is merely a department name that no row has, so the box for an empty
    // result must come up.
    w.edKSMC00->setCurrentText("内科门诊' or '1'='1");
    DialogHook::clear();
    w.BtnQuery->click();
    EXPECT_EQ(ShownBoxes(), "提示:系统查找不到符合条件的信息！");
}

// Runs the same day three times: for all cashiers, for one who has payments, and for a name that
// nobody has. The picker is filled by text alone, without choosing from its list.
TEST_F(Audit, CashIncomeCountsMethodsOneTwoAndEightOfTheTypedCashier) {
    TfrmMZSF_MZYJJ0_JH0000 w;
    w.SetUpDefaults();
    // These opening times, 07:00 and 18:30, differ from both times put into the parameters in
    // SetUp.
    EXPECT_EQ(w.edFromTime->time(), QTime(7, 0, 0));
    EXPECT_EQ(w.edToTime->time(), QTime(18, 30, 0));
    day(w);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // the e-wallet payment (18) is not cash income; the refund in cash is
    EXPECT_EQ(w.qryResult->RecordCount(), 4);
    // 22.30 + 33.33 + 33.33 - 5.01 = 83.95. The 120.05 paid by method 18 is left out, and the
    // 500.00 belongs to the day before.
    EXPECT_EQ(columnSum(w.qryResult, "JFJE00"), Money::fromDbText("83.95"));
    // typed, not picked: the typed text filters
    w.picker->setText("李娜");
    w.BtnQuery->click();
    EXPECT_EQ(w.qryResult->RecordCount(), 2);
    // Of this cashier's three payments the transfer and the cash refund count: 33.33 - 5.01 =
    // 28.32.
    EXPECT_EQ(columnSum(w.qryResult, "JFJE00"), Money::fromDbText("28.32"));
    w.picker->setText("没有此人");
    w.BtnQuery->click();
    EXPECT_EQ(ShownBoxes(), "提示:系统查找不到满足条件的记录!");
    // Focus can only land in a window that is on screen, so it is asked for only when the window
    // is visible.
    EXPECT_TRUE(w.edFromDate->hasFocus() || !w.isVisible());
}

// A payment counts here once it is on a hand-in sheet, that is when JKBID0 is not 0. Unlike the
// cash income window, this one therefore includes method 18 and leaves out the refund of 5.01,
// whose JKBID0 is 0.
TEST_F(Audit, HandInAuditsGridAndMethodLabelComeFromOneRunAndTheSheetFollowsTheRow) {
    TfrmMZSF_MZSFY0_TJ0000 w;
    w.SetUpDefaults();
    // A child widget reports itself visible only when its window is shown, and the check on the
    // lower grid below depends on that.
    w.show();
    day(w);
    // An empty picker means all cashiers; the four expected rows come from two of them.
    w.picker->clear();
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(w.qryResult->RecordCount(), 4) << "only what a sheet took in";
    // one entry per method, each the bare sum
    QString expected = "合计: ";
    // Builds the label's text in the database: each method as name, colon, sum with two decimals,
    // the unit and two blanks, for example 现金:22.30元 followed by two blanks. The methods are
    // ordered by name in the database's own collation, so the window's label has to follow that
    // order too.
    const QString rows = q("select string_agg(trim(ZFFSMC) || ':' || to_char(s, 'FM9999990.00') || '元  ', '' order by ZFFSMC)"
                           " from (select ZFFSMC, sum(JFJE00) s from SF_BRJFB0 where JKBID0 <> 0 and JFRQ00 = '20190315'"
                           " group by ZFFSMC) x");
    EXPECT_EQ(w.lblHJ->text(), expected + rows);
    EXPECT_TRUE(w.btnDetail->isEnabled());
    // the lower grid reads the row's sheet once the cursor rests on it
    w.ckShowJK->setChecked(true);
    EXPECT_TRUE(w.DBGridEh2->isVisible());
    // Called directly, so the sheet is read at once and the test need not wait for the cursor to
    // rest.
    w.ReadSheet();
    EXPECT_EQ(w.qrySheet->Active(), true);
    // an empty period: the box, the result closed, the label back to its caption
    w.edFromDate->setDate(QDate(2001, 1, 1));
    w.edToDate->setDate(QDate(2001, 1, 1));
    // No box has been shown up to here, as the check after the first run proved, so the list below
    // holds this run's box alone.
    w.BtnQuery->click();
    EXPECT_EQ(ShownBoxes(), "提示:系统查找不到收费员的收费记录！");
    EXPECT_FALSE(w.qryResult->Active());
    EXPECT_EQ(w.lblHJ->text(), "合计: ");
    EXPECT_FALSE(w.btnDetail->isEnabled());
}

// Compares with the demo's data instead of the fixture. The seven days end yesterday by the
// application's clock, so the period moves with the date that clock gives.
TEST_F(Audit, HandInAuditOverTheDemoWeekAgreesWithTheBareSumsPerMethod) {
    TfrmMZSF_MZSFY0_TJ0000 w;
    w.SetUpDefaults();
    const QDate today = AppClock::now().date();
    day(w, QTime(0, 0), QTime(23, 59, 59), today.addDays(-7), today.addDays(-1));
    w.picker->setText("李娜");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // Dates are stored as yyyyMMdd text, where alphabetical order is date order, so the range in
    // the queries below can compare plain strings.
    const QString d1 = today.addDays(-7).toString("yyyyMMdd"), d2 = today.addDays(-1).toString("yyyyMMdd");
    EXPECT_EQ(QString::number(w.qryResult->RecordCount()),
              q(QString("select count(*) from SF_BRJFB0 where JKBID0 <> 0 and CZYXM0 = '李娜' and JFRQ00 between '%1' and '%2'").arg(d1, d2)));
    // The left side adds only the rows the grid has read, so agreement also shows that the whole
    // week has been read.
    EXPECT_EQ(columnSum(w.qryResult, "JFJE00"),
              m(QString("select sum(JFJE00) from SF_BRJFB0 where JKBID0 <> 0 and CZYXM0 = '李娜' and JFRQ00 between '%1' and '%2'").arg(d1, d2)));
    EXPECT_TRUE(w.lblHJ->text().startsWith("合计: ")) << w.lblHJ->text().toStdString();
    EXPECT_TRUE(w.lblHJ->text().contains("元  "));
}

// The chosen text decides which amounts are read. Discounts and reductions come from the JMJE00 of
// the fee lines, corrections and refunds from the HJJE00 of the fee changes, hence the amount
// field in each case.
TEST_F(Audit, FeeChangeAuditReadsTheViewOfEachKindAndRefusesAnyOtherText) {
    TfrmZYSF_FYYHTJ w;
    w.FillBranches();
    w.SetUpDefaults();
    EXPECT_EQ(w.edBranch->itemText(0), "全 部");
    EXPECT_EQ(w.edBranch->itemData(0).toString(), "-1");
    day(w);
    struct Case {
        const char* kind;
        int rows;
        const char* amountField;
        const char* total;
    };
    // The six fee changes of kinds 0 to 5 are worth -1.00 to -6.00, so a total of three rows tells
    // which three were read: -1 - 2 - 3 = -6.00 for the corrections and -4 - 5 - 6 = -15.00 for
    // the refunds.
    for (const Case& c : {Case{"费用优惠", 1, "JMJE00", "2.00"}, Case{"费用减免", 1, "JMJE00", "3.00"},
                          Case{"费用更正", 3, "HJJE00", "-6.00"}, Case{"费用退款", 3, "HJJE00", "-15.00"}}) {
        SCOPED_TRACE(c.kind);
        DialogHook::clear();
        w.edBDYY00->setCurrentText(c.kind);
        w.BtnQuery->click();
        ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
        EXPECT_EQ(w.qryResult->RecordCount(), c.rows);
        EXPECT_EQ(columnSum(w.qryResult, c.amountField), Money::fromDbText(c.total));
    }
    // a kind typed by hand that is none of the four, and a blank one
    for (const char* typed : {"费用更正' or 1=1 --", "", "VW_SF_TK0000"}) {
        // Three texts that must all stop before a query is run: a valid kind with SQL after it, a
        // blank, and a text in the form of a view's name. Only the four exact kinds are accepted.
        DialogHook::clear();
        w.edBDYY00->setCurrentText(typed);
        w.BtnQuery->click();
        EXPECT_EQ(ShownBoxes(), "提示:请先输入变动原因再进行查询!");
    }
    // a branch with none of the day's changes
    w.edBDYY00->setCurrentText("费用退款");
    w.edBranch->setCurrentIndex(w.edBranch->findData("002"));
    // findData() gives -1 for a branch that is not in the list, and index 0 is the entry for all
    // branches. Either would make the empty result below meaningless.
    ASSERT_GT(w.edBranch->currentIndex(), 0);
    DialogHook::clear();
    w.BtnQuery->click();
    EXPECT_EQ(ShownBoxes(), "信息提示:没有满足条件的信息,请重新输入查询条件进行统计!");
}

// The same seven lines are read twice, grouped in the summary and one by one in the detail, and
// both must come to the bare 209.01.
TEST_F(Audit, FeeItemAuditsSummaryAndDetailAgreeWithTheLinesAndTheDetailReadsInBatches) {
    TfrmZYSF_YLXM00_JH0000 w;
    w.FillDepartments();
    w.SetUpDefaults();
    EXPECT_EQ(w.edKSMC00->itemText(0), "所有科室");
    EXPECT_EQ(w.pages->tabText(0), "按汇总显示 ");
    day(w);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const Money bare = m("select sum(HJJE00) from SF_FYMX00 where DJH000 between 97000001 and 97000004");
    EXPECT_EQ(columnSum(w.summary, "HJJE00"), bare);
    EXPECT_EQ(w.AmountTotal(), bare);
    // the discount and reduction marks split their items
    int marked = 0;
    // An unmarked item shows a single blank. Of the day's lines only 97100002, a discount, and
    // 97100004, a reduction, carry a mark, so two summary rows count.
    for (int r = 0; r < w.summary->RecordCount(); ++r) marked += text(w.summary, r, "JMBZ00") != " ";
    EXPECT_EQ(marked, 2);
    w.SetPage(1);
    // FooterValue() returns Money for every footer, counts included, so seven lines are compared
    // as seven yuan. Documents 97000001 to 97000004 have 2 + 2 + 2 + 1 lines.
    EXPECT_EQ(w.FooterValue(0), Money::fromYuan(7)) << "the detail's count";
    EXPECT_EQ(w.FooterValue(1), bare);
    EXPECT_EQ(w.AmountTotal(), bare) << "合计金额 prints the amount on both pages";
    // the department by name, and an operator
    w.edKSMC00->setCurrentText("东院内科");
    // This department has none of the day's lines. The earlier run found rows and enabled the
    // buttons, so the checks below show that an empty run disables them again.
    w.BtnQuery->click();
    EXPECT_EQ(ShownBoxes(), "系统提示:系统查找不到满足条件的信息!");
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_FALSE(w.btnShow->isEnabled());
}

// Takes a period too large to be read at once, where a footer added up from the rows in the grid
// would come out short. Count and amount are therefore compared with the server's figures while
// the detail is still partly unread.
TEST_F(Audit, FeeItemDetailOfAMonthReadsItsFirstRowsAndTheFooterFromTheServer) {
    TfrmZYSF_YLXM00_JH0000 w;
    w.FillDepartments();
    w.SetUpDefaults();
    const QDate today = AppClock::now().date();
    day(w, QTime(0, 0), QTime(23, 59, 59), today.addDays(-30), today);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    w.SetPage(1);
    const QString d1 = today.addDays(-30).toString("yyyyMMdd"), d2 = today.toString("yyyyMMdd");
    // One condition serves count and sum, so both speak of the same lines. The inner joins drop a
    // line whose document or charging department is missing.
    const QString where = QString(" from SF_FYMX00 A join SF_BRFY00 B on B.DJH000 = A.DJH000 join BM_BMBM00 C on C.BMBH00 = A.KDKS00"
                                  " where B.CZRQ00 between '%1' and '%2'").arg(d1, d2);
    const int all = q("select count(*)" + where).toInt();
    // With only a few lines, reading in batches could not be told from reading everything at once.
    ASSERT_GT(all, 1000);
    EXPECT_LT(w.qryResult->RecordCount(), all) << "the detail reads as it scrolls";
    EXPECT_TRUE(w.qryResult->CanFetchMore());
    EXPECT_EQ(w.FooterValue(0), Money::fromYuan(all));
    EXPECT_EQ(w.FooterValue(1), m("select sum(A.HJJE00)" + where));
    // Unlike the detail, the summary is added up row by row here, so it has to be read completely.
    EXPECT_EQ(columnSum(w.summary, "HJJE00"), m("select sum(A.HJJE00)" + where));
}

// Adds up the item rows itself and compares the result with the three total rows inside the same
// list and with the footers. The amounts differ from the other audits: an item group whose charged
// sum is 0 counts with price times quantity, so 稽核板蓝根 brings 4.45 x 3 = 13.35 and the day comes to
// 222.36 instead of 209.01.
TEST_F(Audit, IncomeCheckTotalsAreTheSumsOfTheirItemRowsAndTheFootersCountItemRowsOnly) {
    TfrmMZSF_SRFH00_TJ0000 w;
    w.FillDepartments();
    w.SetUpDefaults();
    EXPECT_EQ(w.ksComboBox->itemText(0), "所有科室");
    EXPECT_TRUE(w.rbKD->isChecked());
    day(w);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery* rows = w.qryResult;
    Money items, drugs, medical;
    // The row numbers start at -1, meaning not found, and the assertions after the loop stop the
    // test before such a number is used to read a cell.
    int itemRows = 0, totalRow = -1, drugRow = -1, medicalRow = -1;
    for (int r = 0; r < rows->RecordCount(); ++r) {
        // The three total rows are known only by their names, leading blank included. Everything
        // else is an item row; its invoice item number 01, 02 or 03 puts it with the drugs and any
        // other number with the medical items.
        const QString name = text(rows, r, "FPXMMC");
        if (name == " 总计") totalRow = r;
        else if (name == " 药品小计") drugRow = r;
        else if (name == " 医疗小计") medicalRow = r;
        else {
            ++itemRows;
            items += cell(rows, r, "ZJE000");
            (QStringList{"01", "02", "03"}.contains(text(rows, r, "FPXMBH").trimmed()) ? drugs : medical) += cell(rows, r, "ZJE000");
        }
    }
    // An empty list would pass this line, since both sides would be -1; the check on the drug row
    // that follows catches it.
    ASSERT_EQ(totalRow, rows->RecordCount() - 1) << "the total last";
    ASSERT_GE(drugRow, 0);
    ASSERT_GT(medicalRow, drugRow);
    EXPECT_EQ(cell(rows, totalRow, "ZJE000"), items);
    EXPECT_EQ(cell(rows, drugRow, "ZJE000"), drugs);
    EXPECT_EQ(cell(rows, medicalRow, "ZJE000"), medical);
    EXPECT_EQ(drugs + medical, items);
    // the drug 稽核阿莫西林 at 12.30 groups a charged line (12.30) with one charged at nothing
    // (income 24.60): its group's sum is not 0, so 12.30; 板蓝根's group sums to 0, so its income
    const Money expected = Money::fromDbText("12.30") + Money::fromDbText("10.00") + Money::fromDbText("33.33") +
                           Money::fromDbText("33.33") + Money::fromDbText("13.35") + Money::fromDbText("120.05");
    EXPECT_EQ(items, expected);
    // The subtotals together repeat the items once and the total repeats them again, so a footer
    // that added every row would show three times the amount, 667.08 instead of 222.36.
    EXPECT_EQ(w.FooterValue(3), items) << "the footer sums the item rows only";
    EXPECT_EQ(w.FooterValue(0), Money::fromYuan(itemRows));
    EXPECT_TRUE(w.BtnTSDY->isEnabled());
    // the from-date's rows before 20:00 count by their own time; the executing department by number
    w.edFromTime->setTime(QTime(20, 0, 0));
    EXPECT_FALSE(w.qryResult->Active()) << "a changed time closes the result";
    EXPECT_FALSE(w.BtnTSDY->isEnabled());
    // Switches the department filter from the charging to the executing one. The choice shows in
    // the result: the lines charged by 2101 lie before 20:00, while those executed by it are on
    // the documents of 20:00:01 and 23:00:00.
    w.rbZX->setChecked(true);
    w.ksComboBox->setCurrentIndex(w.ksComboBox->findData("2101"));
    ASSERT_GT(w.ksComboBox->currentIndex(), 0);
    w.BtnQuery->click();
    // Stays at nothing if no total row is found, and the comparison below then fails.
    Money late;
    for (int r = 0; r < w.qryResult->RecordCount(); ++r)
        if (text(w.qryResult, r, "FPXMMC") == " 总计") late = cell(w.qryResult, r, "ZJE000");
    // 33.33 + 13.35 + 120.05 = 166.73, with 稽核板蓝根 again at price times quantity.
    EXPECT_EQ(late, Money::fromDbText("33.33") + Money::fromDbText("13.35") + Money::fromDbText("120.05"));
}

TEST_F(Audit, PrescriptionQueryMatchesTypedPrefixesAsTheyStandAndMarksUnchargedRowsRed) {
    TfrmMZSF_MZYFCF_Cir000 w;
    w.SetUpControls();
    w.SetUpDefaults();
    EXPECT_EQ(w.edFromDate->date(), AppClock::now().date());
    // Sets the period and all four fields on every call, so no condition is carried over from the
    // call before. It returns the numbers found, joined by commas, or an empty string when there
    // are none.
    const auto run = [&](const QString& record, const QString& reg, const QString& name, const QString& card) {
        day(w);
        w.edBRBLH0->setText(record);
        w.edGHH000->setText(reg);
        w.edBRXM00->setText(name);
        w.edICKH00->setText(card);
        DialogHook::clear();
        w.BtnQuery->click();
        QStringList found;
        for (int r = 0; r < w.qryResult->RecordCount(); ++r)
            if (text(w.qryResult, r, "CFLSH0").startsWith("974")) found << text(w.qryResult, r, "CFLSH0");
        return found.join(',');
    };
    // The day's last second is inside the period: 97400003 was entered at 23:59:59 and is listed,
    // 97400004 at 00:00:01 the next day is not.
    EXPECT_EQ(run("", "", "", ""), "97400001,97400002,97400003") << "the entry date alone bounds it";
    // As wildcards, both AU% and AU_ would match all three record numbers, AU%001, AU_002 and
    // AUX003. Matched as they stand, each finds exactly one.
    EXPECT_EQ(run("AU%", "", "", ""), "97400001");
    EXPECT_EQ(run("AU_", "", "", ""), "97400002");
    EXPECT_EQ(run("", "AU%G", "", ""), "97400001");
    EXPECT_EQ(run("", "", "稽核_", ""), "97400002");
    EXPECT_EQ(run("", "", "O'", ""), "97400003");
    // A bare % used as a pattern would list everybody. No patient's name begins with that
    // character, so nothing may be found.
    EXPECT_EQ(run("", "", "%", ""), "");
    EXPECT_EQ(run("", "", "", "AUCARD1"), "97400001");
    EXPECT_EQ(run("", "", "", "AUCARD2"), "") << "a lost card finds nothing";
    EXPECT_TRUE(w.edGHH000->hasFocus() || !w.isVisible());
    // the uncharged in red, "0" as blank
    run("", "", "", "");
    // Compares in both directions: an uncharged row must be red and a charged one must not. Here
    // 97400001 and 97400003 have document number 0, while 97400002 is charged on 97000002.
    for (int r = 0; r < w.qryResult->RecordCount(); ++r)
        EXPECT_EQ(w.Spec().rowTextColour(*w.qryResult, r) == QColor(Qt::red),
                  PrescriptionQuery::Uncharged(text(w.qryResult, r, "DJH000")));
    EXPECT_TRUE(PrescriptionQuery::Uncharged(" 0 "));
    EXPECT_TRUE(PrescriptionQuery::Uncharged(""));
    EXPECT_FALSE(PrescriptionQuery::Uncharged("97000002"));
    // the lines of the current prescription
    w.grid->SetCurrentCell(0, 0);
    w.ReadLines();
    ASSERT_TRUE(w.qryLines->Active());
    EXPECT_EQ(w.qryLines->RecordCount(), 1);
}

// The staff columns are hidden when the login's hospital number equals the one stored in the
// parameter table, so one stored value is tried with a matching and a different site.
TEST_F(Audit, PrescriptionQueryHidesDoctorAndOperatorAtTheNamedSite) {
    // Written before the parameter cache is created, so the cache cannot hold an older value.
    testdb::exec("update XT_XTCS00 set VALUE0 = '7' where NAME00 = 'PrescriptionQueryHidesStaff'");
    const QString saved = LoginSession.DeptHospitalId;
    Tparameter cache("4");
    LoginSession.ParamCache = &cache;
    for (const char* site : {"7", "8"}) {
        LoginSession.DeptHospitalId = site;
        // A new window for each site, because the columns are hidden or shown while the controls
        // are set up.
        TfrmMZSF_MZYFCF_Cir000 w;
        w.SetUpControls();
        const bool hidden = QString(site) == "7";
        EXPECT_EQ(w.StaffHidden(), hidden);
        EXPECT_EQ(w.grid->Columns(FindGridColumnIndex(w.grid, "YSXM00"))->Visible(), !hidden);
        EXPECT_EQ(w.grid->Columns(FindGridColumnIndex(w.grid, "ZWXM00"))->Visible(), !hidden);
    }
    LoginSession.DeptHospitalId = saved;
    // The cache is a local of this test, so the global pointer has to be cleared before it goes
    // out of scope.
    LoginSession.ParamCache = nullptr;
    // kCleanup does not cover this table, so the test sets the parameter back to blank itself. The
    // checks above are all EXPECTs, which do not end the test, so a failed one still gets here.
    testdb::exec("update XT_XTCS00 set VALUE0 = '' where NAME00 = 'PrescriptionQueryHidesStaff'");
}


// A cashier posting beside the audit: the open payment is not seen and not touched; once committed
// the next run shows it, and the grid and the method label agree each time.
TEST_F(Audit, HandInAuditBesideACashierPostingSeesOnlyCommittedRowsAndTouchesNothing) {
    // The cashier needs a connection of its own: on the one the audit uses, the uncommitted row
    // would be visible to the audit.
    DbConnection desk(QStringLiteral("postingdesk"), DbConnection::Mode::AutoCommit);
    desk.open(testdb::clusterParams(testdb::params().database));
    desk.begin();
    // The payment has a sheet number and lies within the day, so being uncommitted is the only
    // thing that keeps it out of the first run.
    desk.execute(QStringLiteral("insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00,"
                                " JFCZY0, CZYXM0, JKBID0) values (97200009, 1, 970001, 0, 7.77, '20190315', '12:00:00', 1, '现金', '0', 1,"
                                " '演示收费员', 97300001)"),
                 {}, false);
    TfrmMZSF_MZSFY0_TJ0000 w;
    w.SetUpDefaults();
    day(w);
    w.picker->clear();
    // Adds the cash rows of the grid and looks for that sum in the label: 22.30 before the commit,
    // 22.30 + 7.77 = 30.07 after it. A label and grid read at different moments could disagree
    // here.
    const auto agree = [&] {
        Money cash;
        for (int r = 0; r < w.qryResult->RecordCount(); ++r)
            if (text(w.qryResult, r, "ZFFSMC") == "现金") cash += cell(w.qryResult, r, "JFJE00");
        EXPECT_TRUE(w.lblHJ->text().contains("现金:" + cash.toString(2) + "元  ")) << w.lblHJ->text().toStdString();
    };
    w.BtnQuery->click();
    EXPECT_EQ(w.qryResult->RecordCount(), 4);
    agree();
    EXPECT_TRUE(desk.inTransaction()) << "the desk's unit is untouched";
    desk.commit();
    w.BtnQuery->click();
    EXPECT_EQ(w.qryResult->RecordCount(), 5);
    agree();
}

// ---------------------------------------------------------------- the chart window

TEST_F(Audit, ChartAddsTheSevenKindsRefusesOthersAndSavesItsBitmap) {
    TfrmMZSF_SRFH00_TJ0000 w;
    w.FillDepartments();
    w.SetUpDefaults();
    day(w);
    w.BtnQuery->click();
    TFrmMZSF_Chart chart;
    chart.SetDataSet(w.qryResult, "XMMC00", "ZJE000", "ZJE000");
    EXPECT_EQ(chart.Scale(), 50);
    EXPECT_EQ(chart.cbScale->currentText(), "50%");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(chart.Margin(i), 15);
    // 5 lies inside the range of kinds but is not one of them; 8 and -1 lie just outside. A
    // refused kind must leave no entry behind.
    for (int bad : {5, 8, -1}) EXPECT_FALSE(chart.AddSeries(bad, "Bad", "x"));
    EXPECT_TRUE(chart.SeriesList().isEmpty());
    for (int kind : {0, 1, 2, 3, 4, 6, 7}) EXPECT_TRUE(chart.AddSeries(kind, QString("Series%1").arg(kind), "医保账户支付"));
    ASSERT_EQ(chart.SeriesRecords().size(), 7);
    EXPECT_EQ(chart.SeriesRecords().last().Kind, 7);
    // One point for each row of the result, the subtotal and total rows included.
    EXPECT_EQ(chart.SeriesList().first().points.size(), w.qryResult->RecordCount());
    // the page at 300 dpi shown at the screen's resolution; the chart at the scale
    ASSERT_GT(chart.PageSize().width(), 0);
    // Multiplied before dividing, in whole numbers, so the window has to round down in the same
    // way.
    EXPECT_EQ(chart.Chart1->width(), chart.PageSize().width() * 50 / 100);
    chart.ChooseScale("100%");
    EXPECT_EQ(chart.Chart1->width(), chart.PageSize().width());
    // The scale that fits the window is worked out from the scroll box's width, so the window is
    // shown, and with that laid out, before it is chosen.
    chart.show();
    chart.ChooseScale("窗口宽");
    // With a scroll box 838 wide and a page 1600 wide this gives (838 - 38) * 100 / 1600 = 50.
    EXPECT_EQ(chart.Scale(), (chart.ScrollBox1->width() - 38) * 100 / chart.PageSize().width());
    // the printer's own orientation changes nothing; the other swaps the page
    const QSize page = chart.PageSize();
    chart.ChooseOrientation(chart.cbOrientation->currentIndex());
    EXPECT_EQ(chart.PageSize(), page);
    // The box has two orientations, 0 and 1, so 1 minus the current index is always the other one.
    chart.ChooseOrientation(1 - chart.cbOrientation->currentIndex());
    EXPECT_EQ(chart.PageSize(), page.transposed());
    chart.ChooseOrientation(chart.cbOrientation->currentIndex());
    chart.SetMargin(0, 101);
    EXPECT_EQ(chart.Margin(0), 15) << "a value out of range is ignored";
    // the bitmap, through the save dialog; a folder that cannot be written
    QTemporaryDir dir;
    // The answer must be waiting before SaveClick() opens the save dialog, which takes its file
    // name from the hook.
    DialogHook::pushAnswer(dir.filePath("chart.bmp"));
    chart.SaveClick();
    QImage saved(dir.filePath("chart.bmp"));
    ASSERT_FALSE(saved.isNull());
    // The bitmap has the size of the chart as shown at the current scale, not that of the full
    // page.
    EXPECT_EQ(saved.size(), chart.Chart1->size());
    SaveWindowShot(chart, "auditreports-chart.png");
    DialogHook::clear();
    // No folder can be created under /proc, even by root, so the write fails whoever runs the
    // test. The failure must give both a false return and exactly one box.
    EXPECT_FALSE(chart.SaveBitmap("/proc/kavrel-no-such-folder/chart.bmp"));
    EXPECT_EQ(DialogHook::shown().size(), 1);
}

// Prints into a PDF file through a printer added for the test, then tries again with the added
// printers gone.
TEST_F(Audit, ChartPrintsOnTheCurrentPrinterAndRefusesWithoutOne) {
    TFrmMZSF_Chart chart;
    TfrmMZSF_SRFH00_TJ0000 w;
    w.FillDepartments();
    w.SetUpDefaults();
    day(w);
    w.BtnQuery->click();
    chart.SetDataSet(w.qryResult, "XMMC00", "ZJE000", "ZJE000");
    ASSERT_TRUE(chart.AddSeries(0, "Series1", "医保账户支付"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("chart.pdf");
    AddPdfPrinter("AuditChartPdf", pdf, false);
    LoadedParameters.SF_SFYDDYJ = "Y";
    // This global is not among those the fixture saves, so the test keeps and restores it itself.
    const QString startup = StartupDefaultPrinter;
    SetDefaultPrinter("AuditChartPdf");
    // Stops the test before printing if the PDF printer did not become the default, so nothing is
    // sent to a real one.
    ASSERT_EQ(CurrentDefaultPrinterName(), "AuditChartPdf");
    EXPECT_TRUE(chart.PrintChart());
    // A missing file has size 0, and the limit of 1000 bytes also rules out one that was merely
    // created.
    EXPECT_GT(QFile(pdf).size(), 1000);
    RemovePdfPrinters();
    StartupDefaultPrinter = startup;
    // On a machine with a default printer of its own the refusal cannot be tried, as the chart
    // would really be printed, so this part runs only where none is left.
    if (CurrentDefaultPrinterName().isEmpty()) {
        DialogHook::clear();
        EXPECT_FALSE(chart.PrintChart());
        EXPECT_EQ(DialogHook::shown().size(), 1);
    }
}

}  // namespace test_auditreports
