// The cost-control sheet, the settled patients' costs, the therapy income, the foreign-affairs
// patients and the accounting vouchers over the demo's last ten days: figures against bare sums of
// the same lines, the sheet's typing and recomputation, the kept figures and their question, the
// voucher items' saves and the exported workbook cell by cell, and every window from its entry.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "menuentries.h"
#include "menusession.h"
#include "printing/sheet.h"
#include "reports/costcontrol.h"
#include "reports/groupincome.h"
#include "reports/therapyincome.h"
#include "reports/vouchers.h"
#include "shell/mainwindow.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QXmlStreamReader>

namespace test_costvouchers {

// Expected figures come straight from the database as text, so a test either compares texts or
// converts both sides with Money, CostFigure or toInt first.
QString q(const QString& sql) { return testdb::scalar(sql); }
// Offsets count from AppClock's day and both ends belong to a period: with the clock at
// 2024-03-05, date(-9) is 2024-02-25, and -9 to 0 makes ten days.
QDate date(int offset) { return AppClock::now().date().addDays(offset); }
// The same form as the date columns hold, and one whose text order is the date order, so it can go
// into SQL "between" as it is.
QString day(int offset) { return date(offset).toString("yyyyMMdd"); }

// Shared ground for the window tests: message boxes go through DialogHook, where they are recorded
// and answered from a queue, and the login session is a known operator for the length of one test.
class CostReports : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        // Many tests check the exact number of boxes shown, so boxes recorded by an earlier test
        // must not be counted here.
        DialogHook::clear();
        // LoginSession is global to the program; the copy lets TearDown give later tests the
        // session they would have had without this one.
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalShortName = "示范一院";
    }
    void TearDown() override {
        LoginSession = savedSession_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    // Sets date(-9) to date(0) as whole days. The report windows share this helper, and one
    // without time fields has null pointers there, hence the two checks.
    static void tenDays(ReportWindow& w) {
        w.edFromDate->setDate(date(-9));
        w.edToDate->setDate(date(0));
        if (w.edFromTime) w.edFromTime->setTime(QTime(0, 0, 0));
        if (w.edToTime) w.edToTime->setTime(QTime(23, 59, 59));
    }
    // Gives the first row whose trimmed text equals the value, or -1. Some tests expect the -1
    // itself, as proof that a clinic is not listed.
    static int rowOf(const TGridQuery& r, const QString& field, const QString& value) {
        for (int i = 0; i < r.RecordCount(); ++i)
            if (r.DisplayText(i, field).trimmed() == value) return i;
        return -1;
    }
    // Reads the field's own text, not the grid's display text, so it can be held against what q()
    // returns.
    static QString number(const TGridQuery& r, int row, const QString& field) { return r.Field(row, r.FieldIndex(field)).AsString(); }
    // An empty text when no box was shown, since last() must not be called on an empty list.
    static QString LastShown() { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }
    // Field names are compared without regard to case because PostgreSQL folds unquoted names to
    // lower case. A missing field gives nullptr, which callers dereference at once, so they may
    // ask only for fields the grid has.
    static TColumnEh* column(TDBGridEh* g, const QString& field) {
        for (int i = 0; i < g->ColumnCount(); ++i)
            if (g->Columns(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0) return g->Columns(i);
        return nullptr;
    }
    // The position, for calls such as SetCurrentCell and SetSortMarker that take a column number
    // and not the column object.
    static int columnIndex(TDBGridEh* g, const QString& field) {
        for (int i = 0; i < g->ColumnCount(); ++i)
            if (g->Columns(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    TLoginSession savedSession_;
};

// ---------------------------------------------------------------- cost control

TEST_F(CostReports, CostSheetTakesTypedRowsAndRecomputesInExactDecimals) {
    TFrmMZSF_YLFYKZQK w;
    w.SetUpDefaults();
    w.DefaultPeriod();
    // The default period is the whole previous month. On 2024-03-15 this gives 2024-02-01, and one
    // month on less one day gives 2024-02-29, so the month's length needs no table.
    const QDate first = QDate(date(0).year(), date(0).month(), 1).addMonths(-1);
    EXPECT_EQ(w.edFromDate->date(), first);
    EXPECT_EQ(w.edToDate->date(), first.addMonths(1).addDays(-1));
    EXPECT_EQ(w.edFromDate->objectName(), "dtpFromDate");
    w.edFromDate->setDate(date(-30));
    w.edToDate->setDate(date(0));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // A reference to the window's own dataset, not a copy: it shows what later typing and
    // recomputing do to the sheet.
    const TGridQuery& r = *w.qryResult;
    ASSERT_EQ(r.RecordCount(), 29);
    EXPECT_EQ(column(w.grid, "BYHJ00")->Title(), "本月数");
    EXPECT_EQ(column(w.grid, "BNLJ00")->Title(), "本年累计");
    // the period's income, as bare SQL
    EXPECT_EQ(Money::fromDbText(w.Value(1, 0)),
              Money::fromDbText(q(QString("select sum(m.HJJE00) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                                          " where d.CZRQ00 between '%1' and '%2'").arg(day(-30), day(0)))));
    EXPECT_TRUE(w.BtnTSDY->isEnabled());
    // The loaded income of row 1 is kept before any typing, because the expected results below are
    // this figure plus what was typed into row 3. Value takes the sheet's row number, while
    // SetCurrentCell needs the grid row from RowOfNumber.
    const QString base1 = w.Value(1, 0);
    // 5 typed into row 3's period column, Enter: row 1 its loaded value + 5; 7 typed over it: + 7, not + 12
    const int row3 = w.RowOfNumber(3), col = columnIndex(w.grid, "BYHJ00");
    w.grid->SetCurrentCell(row3, col);
    QTest::keyClick(w.grid, Qt::Key_5);
    QTest::keyClick(w.grid, Qt::Key_Return);
    EXPECT_EQ(CostFigure::Parse(w.Value(1, 0)), CostFigure::Parse(base1) + CostFigure::Parse("5"));
    w.grid->SetCurrentCell(row3, col);
    QTest::keyClicks(w.grid, "7");
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter; the first entry used
    // one and this uses the other, so both must commit the cell.
    QTest::keyClick(w.grid, Qt::Key_Enter);
    EXPECT_EQ(CostFigure::Parse(w.Value(1, 0)), CostFigure::Parse(base1) + CostFigure::Parse("7"));
    EXPECT_EQ(w.Value(3, 0), "7.00");
    EXPECT_EQ(w.grid->currentIndex().row(), row3);  // the cursor back on its row
    // letters never reach the sheet; a digit into row 5 (not typed) or into the name column is dropped
    w.grid->SetCurrentCell(row3, col);
    QTest::keyClick(w.grid, Qt::Key_A);
    QTest::keyClick(w.grid, Qt::Key_Minus);
    EXPECT_EQ(w.Value(3, 0), "7.00");
    const QString r5 = w.Value(5, 0);
    w.grid->SetCurrentCell(w.RowOfNumber(5), col);
    QTest::keyClick(w.grid, Qt::Key_9);
    QTest::keyClick(w.grid, Qt::Key_Return);
    EXPECT_EQ(w.Value(5, 0), r5);
    // Esc puts back what the cell had; "2.5" into the total column
    w.grid->SetCurrentCell(w.RowOfNumber(8), col + 1);
    QTest::keyClicks(w.grid, "12");
    QTest::keyClick(w.grid, Qt::Key_Escape);
    // Compared as a figure and not as text, so it does not matter how the sheet writes an
    // untouched zero.
    EXPECT_EQ(CostFigure::Parse(w.Value(8, 1)), CostFigure());
    // col + 1 is the total column because BNLJ00 stands directly to the right of BYHJ00; Value(8,
    // 1) reads that same column.
    w.grid->SetCurrentCell(w.RowOfNumber(8), col + 1);
    QTest::keyClicks(w.grid, "2.5");
    QTest::keyClick(w.grid, Qt::Key_Return);
    EXPECT_EQ(w.Value(8, 1), "2.50");
    SaveWindowShot(w, "kavrel_costcontrol.png");
    // row 12 = (r1 + r6 + r8 + r9) / r10, to eight decimals
    auto f = [&](int n) { return CostFigure::Parse(w.Value(n, 0)); };
    EXPECT_EQ(f(12), (f(1) + f(6) + f(8) + f(9)).DividedBy(f(10)));
    // The divisor is row 10 less row 11, so 40 and 3 would divide by 37. The 7 typed into row 3
    // cancels out here: it raised row 1 by 7 and is taken off again as row 3, whereas in row 12 it
    // stays in the sum.
    EXPECT_EQ(f(15), (f(1) - f(3) - f(4) - f(5) + f(6) - f(7) + f(8) + f(9)).DividedBy(f(10) - f(11)));
    // the special print's texts
    EXPECT_EQ(w.Spec().specialTitle(w), "示范一院门诊住院医疗费用控制情况(按月统计)");
    EXPECT_TRUE(w.PeriodLine().startsWith("查询时间段:" + date(-30).toString("yyyy.MM.dd") + "--"));
    EXPECT_TRUE(w.PeriodLine().endsWith(" 制表单位:示范一院(全部)"));

    // day mode: today to today, the sheet closed
    w.RBday->click();
    EXPECT_EQ(w.edFromDate->date(), date(0));
    EXPECT_EQ(w.edToDate->date(), date(0));
    // Changing the mode changes the dates, so the figures of the old period are dropped and their
    // special print is disabled until the next query.
    EXPECT_FALSE(w.qryResult->Active());
    EXPECT_FALSE(w.BtnTSDY->isEnabled());
}

// The sheet's run commits its own batch and nothing of the session's open unit (a charge being
// saved elsewhere in the program stays the charge's to end).
TEST_F(CostReports, CostSheetRunCommitsOnlyItsOwnBatch) {
    TFrmMZSF_YLFYKZQK w;
    w.SetUpDefaults();
    w.edFromDate->setDate(date(-30));
    w.edToDate->setDate(date(0));
    {
        // The guard lives until the end of this block, so both the sheet's run and the rollback
        // happen while the flow counts as running.
        TfrmDB::ModalFlow flow;  // the open unit belongs to a flow that is still running
        ExecSql("insert into bm_zyts (id00, mc0000) values ('ZYTS_RUN', '未提交')");
        w.BtnQuery->click();
        ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
        // Had the run committed the session's unit, this rollback would come too late and the
        // ZYTS_RUN row would still be found below.
        ExecSql("RollBack");
    }
    ASSERT_EQ(w.qryResult->RecordCount(), 29);
    EXPECT_EQ(q("select count(*) from bm_zyts where id00 = 'ZYTS_RUN'"), "0");
    // The newest batch is found by the highest ID0000 among the 人次 rows. Its 29 numbered rows have
    // outlived the rollback, which shows that the run committed them apart from the session's
    // unit.
    EXPECT_EQ(q("select count(*) from BM_YYSFTJ where ID0000 = (select max(ID0000) from BM_YYSFTJ where SJYSXM = '人次')"
                " and BMBH00 between 1 and 29"),
              "29");
}

// Covers the divisors that could be zero and the rows whose inputs are missing. Figures are put
// into the dataset directly, so each change needs its own Recompute before anything is read.
TEST_F(CostReports, CostSheetDividesByOneOrNotAtAllAndLeavesWhatAMissingRowFeeds) {
    TFrmMZSF_YLFYKZQK w;
    w.SetUpDefaults();
    w.edFromDate->setDate(date(-30));
    w.edToDate->setDate(date(0));
    w.BtnQuery->click();
    ASSERT_EQ(w.qryResult->RecordCount(), 29);
    TGridQuery& r = *w.qryResult;
    const int v = r.FieldIndex("BYHJ00");
    // SetText goes past the grid's typing rules, so rows can be set here whether or not a user may
    // type into them. It recomputes nothing by itself.
    auto put = [&](int n, const QString& text) { r.SetText(w.RowOfNumber(n), v, text); };
    auto f = [&](int n) { return CostFigure::Parse(w.Value(n, 0)); };
    // rows 10 and 11 equal: row 15 is its numerator undivided; row 10 at 0 divides row 12 by 1
    put(10, "40"), put(11, "40");
    w.Recompute();
    // Rows 10 and 11 are both 40, so the difference is 0 and the numerator must come through as it
    // is.
    EXPECT_EQ(f(15), f(1) - f(3) - f(4) - f(5) + f(6) - f(7) + f(8) + f(9));
    put(10, "0"), put(11, "3");
    w.Recompute();
    EXPECT_EQ(f(12), f(1) + f(6) + f(8) + f(9));
    // A row 10 of 0 counts as 1 here too: with row 11 at 3 the divisor is 1 - 3 = -2, so the
    // result changes sign and the row is not left undivided.
    EXPECT_EQ(f(15), (f(1) - f(3) - f(4) - f(5) + f(6) - f(7) + f(8) + f(9)).DividedBy(CostFigure::Of(1) - f(11)));
    // row 24 at 0: row 26 divided by 1; 24 and 25 equal (both 0 after 25 set) undivided
    put(19, "100"), put(21, "20.5"), put(23, "3"), put(24, "0"), put(25, "0");  // row 17 = its base 0 + row 19
    w.Recompute();
    // Row 19 gives 100 by way of row 17, and 20.5 and 3 are added: 123.5. Rows 24 and 25 are
    // equal, so nothing is divided.
    EXPECT_EQ(w.Value(26, 0), "123.50");
    put(24, "3");
    w.Recompute();
    EXPECT_EQ(w.Value(26, 0), "41.16666667");  // 123.5 / 3, half away at the eighth decimal
    // without row 11 the rows that need it stay as they are
    const QString r15 = w.Value(15, 0);
    // Renumbering the row to 99 makes number 11 impossible to find, which is how the test removes
    // it without deleting a row.
    r.SetText(w.RowOfNumber(11), r.FieldIndex("XH0000"), "99");
    // A new row 10 would change both quotients. Row 15 must hold its old value because it also
    // needs row 11, while row 12 does without row 11 and must follow to a division by 7.
    put(10, "7");
    w.Recompute();
    EXPECT_EQ(w.Value(15, 0), r15);
    EXPECT_EQ(f(12), (f(1) + f(6) + f(8) + f(9)).DividedBy(CostFigure::Of(7)));
}

// ---------------------------------------------------------------- settled patients' costs

TEST_F(CostReports, SettledCostsListEachRegistrationAndSortByTheirTitles) {
    TfrmZYSF_BB_JSBRFY w;
    w.SetUpDefaults();
    w.FillLists();
    tenDays(w);
    EXPECT_EQ(w.EX_BRLB->itemText(0), "所有病人");
    EXPECT_GE(w.edBQMC00->findText("呼吸内科"), 0);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& r = *w.qryResult;
    // The lines are dated by their settlement, not by their document. PostgreSQL compares the pair
    // by date first and by time only on equal dates, so the bounds cover the ten days whole.
    const QString settled = QString("from sf_jzb000 j join SF_BRFY00 d on d.JZDH00 = j.JZDH00 join SF_FYMX00 m on m.DJH000 = d.DJH000"
                                    " where (j.JZRQ00, j.JZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')").arg(day(-9), day(0));
    // One row is the 合计 row, hence the - 1. Settlements without a registration fall together under
    // 0, and without the coalesce count(distinct) would leave them out.
    EXPECT_EQ(r.RecordCount() - 1, q("select count(distinct coalesce(j.MZID00, 0)) " + settled).toInt());
    EXPECT_EQ(w.StatusText(), QString("合计人数:%1人").arg(r.RecordCount() - 1));
    const int mine = rowOf(r, "GHH000", "T9796500001");
    ASSERT_GE(mine, 0);
    EXPECT_EQ(number(r, mine, "XMHJ00"), q("select sum(m.HJJE00) " + settled + " and j.MZID00 = 9796500001"));
    EXPECT_EQ(number(r, mine, "SFXM16"), number(r, mine, "XMHJ00"));  // the therapy is a treatment fee
    const int total = rowOf(r, "XM0000", "合计");
    ASSERT_GE(total, 0);
    // Both sides go through Money, so a difference in how the same amount is written does not fail
    // the test.
    EXPECT_EQ(Money::fromDbText(number(r, total, "XMHJ00")), Money::fromDbText(q("select sum(m.HJJE00) " + settled)));
    EXPECT_FALSE(column(w.grid, "BMBH00")->Visible());
    EXPECT_EQ(column(w.grid, "SFXM16")->Title(), "治疗费");
    EXPECT_FALSE(column(w.grid, "SFXM05")->Visible());
    for (const char* f : {"SFXM96", "SFXM97", "SFXM98", "SFXM99"}) EXPECT_TRUE(column(w.grid, f)->Visible()) << f;
    EXPECT_EQ(column(w.grid, "SFXM98")->Title(), "记帐金额");
    EXPECT_TRUE(w.btnShow->isEnabled());
    SaveWindowShot(w, "kavrel_settledcosts.png");

    // a title sorts the query: the largest total first, the captions and the count kept
    const int rows = r.RecordCount();
    // Setting the marker and calling SortChanged does the work of a click on the title. smUpEh
    // stands for descending order, as the DESC expected in the statement shows.
    w.grid->SetSortMarker(columnIndex(w.grid, "XMHJ00"), TSortMarkerEh::smUpEh, false);
    w.SortChanged();
    EXPECT_EQ(r.RecordCount(), rows);
    // The total row is sorted along with the patients, and as the sum of them all it has the
    // largest amount.
    EXPECT_EQ(r.DisplayText(0, "XM0000"), "合计");
    EXPECT_TRUE(w.qryResult->Sql().contains("DESC"));
    EXPECT_EQ(column(w.grid, "SFXM16")->Title(), "治疗费");
    EXPECT_EQ(column(w.grid, "XMHJ00")->SortMarker(), TSortMarkerEh::smUpEh);
    EXPECT_EQ(w.StatusText(), QString("合计人数:%1人").arg(rows - 1));
    // a changed date turns the prints off and leaves the rows
    w.edToDate->setDate(date(-1));
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_EQ(r.RecordCount(), rows);

    // by second-level accounting item (the demo's items share one first level): the columns named
    // by the batch's items, the rest hidden
    tenDays(w);
    w.ckHSXM->setChecked(true);
    EXPECT_TRUE(w.cbHSXMLB->isVisibleTo(&w));
    w.cbHSXMLB->setCurrentIndex(1);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const QString hs11 = q("select trim(HSXMMC) from VW_BM_EJHSXM where BH0000 = 'HS11'");
    // The run records which column number each accounting item received. The highest ID0000 is the
    // run just made, and its BH0000 completes the field name: 03 would mean column SFXM03.
    const QString n11 = q(QString("select BH0000 from BM_GHKSTJ_KSDY00 where ID0000 = (select max(ID0000) from BM_GHKSTJ_KSDY00"
                                  " where GHKSMC = 'HS11') and GHKSMC = 'HS11'"));
    // Without a recorded number the field name would be just SFXM, column() would return nullptr
    // and the next line would crash the test.
    ASSERT_FALSE(n11.isEmpty());
    EXPECT_EQ(column(w.grid, "SFXM" + n11)->Title(), hs11);
    EXPECT_FALSE(column(w.grid, "SFXM79")->Visible());
    EXPECT_TRUE(column(w.grid, "SFXM96")->Visible());
}

// ---------------------------------------------------------------- therapy income

class TherapyIncome : public CostReports {
protected:
    void SetUp() override {
        CostReports::SetUp();
        // Kept figures make the window ask before it computes, so the table has to be empty for a
        // first query to run without a box.
        testdb::exec("delete from SF_ZYTSLF");
    }
    void TearDown() override {
        testdb::exec("delete from SF_ZYTSLF");
        CostReports::TearDown();
    }
    // Hides the fixture's helper of the same name for this window and sets the two dates only.
    static void tenDays(TFrmMZSF_ZYTSSRBB& w) {
        w.edFromDate->setDate(date(-9));
        w.edToDate->setDate(date(0));
    }
    // the ordering side as bare SQL: therapy lines dated by their document, per ordering clinic
    static QString ordered(int dept) {
        // The joins lead from a line's price item to the therapy list bm_zyts, so other charges
        // drop out. The two dates are filled in by one arg call and the department by the next, as
        // %3.
        return q(QString("select sum(m.HJJE00) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                         " join BM_YYSFXM x on x.SFXMID = m.XMBH00 join bm_zyts t on t.id00 = x.GJBM00"
                         " where d.CZRQ00 between '%1' and '%2' and m.KDKS00 = %3").arg(day(-9), day(0)).arg(dept));
    }
};

// Walks one period through both modes: first computation, the other mode, then the question
// answered with no and with yes. SF_ZYTSLF holds the kept figures, with KDZXBZ telling ordering
// (0) from executing (1).
TEST_F(TherapyIncome, KeepsEachModesFiguresAndAsksBeforeComputingAgain) {
    TFrmMZSF_ZYTSSRBB w;
    w.SetUpDefaults();
    tenDays(w);
    EXPECT_EQ(w.edYYJC00->itemText(0), "全部");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_TRUE(w.Computed());
    const TGridQuery& r = *w.qryResult;
    const int resp = rowOf(r, "KSMC00", "呼吸内科");
    ASSERT_GE(resp, 0);
    EXPECT_EQ(number(r, resp, "KDJE00"), ordered(2101));
    EXPECT_EQ(Money::fromDbText(number(r, resp, "ZXJE00")), Money());  // a new period: nothing executed yet
    EXPECT_EQ(r.DisplayText(resp, "YYMC00"), "示范一院(全部)");
    EXPECT_GE(rowOf(r, "KSMC00", "东院内科"), 0);  // every hospital's clinics under 全部
    // What is shown is also what is stored: one row per clinic, with 0 as the hospital id when 全部
    // is chosen.
    EXPECT_EQ(q("select count(*) from SF_ZYTSLF where YYID00 = '0' and KDZXBZ = '0'").toInt(), r.RecordCount());
    EXPECT_TRUE(w.BtnPrint->isEnabled());

    // by executing department: both columns; an order of quantity 0 counts 0
    w.rbZX->setChecked(true);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const int bone = rowOf(r, "KSMC00", "骨科");
    ASSERT_GE(bone, 0);
    // Each execution earns its share of the order's price, rounded to two places: quantity 2 at
    // 10.00, 3 times, with 1 executed of 4 ordered, is 2 * 10 * 3 * 1 / 4 = 15.00. The case comes
    // first because an ordered quantity of 0 would be a division by zero.
    EXPECT_EQ(number(r, bone, "ZXJE00"),
              q(QString("select sum(case when o.SL0000 = 0 then 0 else round(i.SL0000 * i.JJJE00 * i.SFCS00 * z.ZXCS00 / o.SL0000, 2) end)"
                        " from yj_ywzxjl z join YJ_YW0000 o on o.YJDJH0 = z.YJDJH0 and o.SFDJH0 > 0 join YJ_YWJJ00 i on i.YJDJH0 = o.YJDJH0"
                        " join BM_YYSFXM x on x.SFXMID = i.SFXMID join bm_zyts t on t.id00 = x.GJBM00"
                        " where z.ZXRQ00 between '%1' and '%2' and z.ZXKSBH = 2202").arg(day(-9), day(0))));
    // Makes sure the demo data holds an order of quantity 0; without one the comparison above
    // would pass without touching that case.
    EXPECT_NE(q("select count(*) from YJ_YW0000 where YJDJH0 = 9796500041 and SL0000 = 0"), "0");
    EXPECT_EQ(number(r, rowOf(r, "KSMC00", "呼吸内科"), "KDJE00"), ordered(2101));
    SaveWindowShot(w, "kavrel_therapyincome.png");

    // once more by ordering department: the question; no leaves the kept figures as they are
    testdb::exec("update SF_ZYTSLF set HJJE00 = 1.23 where KSBH00 = 2101 and KDZXBZ = '0'");
    w.rbKD->setChecked(true);
    // The answer is queued before the click, because the box opens and is answered within it.
    DialogHook::pushAnswer(false);
    w.BtnQuery->click();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().text, "已存在统计记录，是否重新统计?");
    EXPECT_EQ(DialogHook::shown().first().title, "确认");
    EXPECT_FALSE(w.Computed());
    // 1.23 was written straight into the table and matches no computation, so seeing it proves
    // that the grid shows the kept row.
    EXPECT_EQ(number(r, rowOf(r, "KSMC00", "呼吸内科"), "KDJE00"), "1.23");

    // yes replaces the mode's rows of the to-date's month, another period's of that month too
    const QString month = day(0).left(6);
    // This row covers another period, the first of the month alone, but its to-date falls in the
    // same month as the new run's.
    testdb::exec(QString("insert into SF_ZYTSLF (YYID00, KSRQ00, JZRQ00, KSBH00, KSMC00, HJJE00, KDZXBZ)"
                         " values ('0', '%1', '%1', 2202, '骨科', 9.99, '0')").arg(month + "01"));
    testdb::exec("insert into SF_ZYTSLF (YYID00, KSRQ00, JZRQ00, KSBH00, KSMC00, HJJE00, KDZXBZ)"
                 " values ('0', '19990101', '19990131', 2202, '骨科', 9.99, '0')");
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w.BtnQuery->click();
    EXPECT_TRUE(w.Computed());
    EXPECT_EQ(number(r, rowOf(r, "KSMC00", "呼吸内科"), "KDJE00"), ordered(2101));
    EXPECT_EQ(q(QString("select count(*) from SF_ZYTSLF where KSRQ00 = '%1' and JZRQ00 = '%1'").arg(month + "01")),
              month + "01" == day(-9) ? q("select count(*) from SF_ZYTSLF where 1 = 0") : "0");
    EXPECT_EQ(q("select count(*) from SF_ZYTSLF where JZRQ00 = '19990131'"), "1");  // another month stays
    // Holds as long as no executing row is stored under another hospital's id.
    EXPECT_EQ(q("select count(*) from SF_ZYTSLF where KDZXBZ = '1'").toInt(), q("select count(*) from SF_ZYTSLF where KDZXBZ = '1' and YYID00 = '0'").toInt());
}

TEST_F(TherapyIncome, OneHospitalCountsItsOwnClinicsUnderItsTrimmedId) {
    TFrmMZSF_ZYTSSRBB w;
    w.SetUpDefaults();
    tenDays(w);
    w.edYYJC00->setCurrentIndex(w.edYYJC00->findText("示范一院"));
    // stored figures of a later to-date for this hospital ask the question too
    testdb::exec(QString("insert into SF_ZYTSLF (YYID00, KSRQ00, JZRQ00, KSBH00, KSMC00, HJJE00, KDZXBZ)"
                         " values ('001', '%1', '%2', 2202, '骨科', 1, '0')").arg(day(1), day(1)));
    DialogHook::pushAnswer(true);
    w.BtnQuery->click();
    ASSERT_EQ(DialogHook::shown().size(), 1) << ShownBoxes().toStdString();
    const TGridQuery& r = *w.qryResult;
    EXPECT_GE(rowOf(r, "KSMC00", "呼吸内科"), 0);
    // The 全部 run in the test before listed this clinic; with one hospital chosen it must be gone.
    EXPECT_EQ(rowOf(r, "KSMC00", "东院内科"), -1);
    EXPECT_EQ(r.DisplayText(0, "YYMC00"), "示范一院");
    // string_agg over distinct ids shows every spelling in the table, so an id stored with padding
    // would appear beside 001 or in its place.
    EXPECT_EQ(q("select string_agg(distinct YYID00, ',') from SF_ZYTSLF"), "001");
    EXPECT_EQ(w.Spec().specialTitle(w), "示范一院各科中医特色收入报表");
}

// ---------------------------------------------------------------- foreign-affairs patients

TEST_F(CostReports, ForeignAffairsPatientsListTheTotalFirst) {
    TFrmZYSF_TJ_BYWSZLTJBR w;
    w.SetUpDefaults();
    tenDays(w);
    EXPECT_EQ(w.windowTitle(), "本院外事诊疗病人统计（按病人）");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& r = *w.qryResult;
    // The two patients of the demo and their total row.
    ASSERT_EQ(r.RecordCount(), 3);
    EXPECT_EQ(r.DisplayText(0, "BRXM00"), "合  计");
    // The expected lines are dated by their document, CZRQ00, unlike the settled costs, which go
    // by the settlement.
    const QString lines = QString(" from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000 where d.BRID00 in (979651, 979652)"
                                  " and d.CZRQ00 between '%1' and '%2'").arg(day(-9), day(0));
    EXPECT_EQ(number(r, 0, "XMHJ00"), q("select sum(m.HJJE00)" + lines));
    const int smith = rowOf(r, "BRXM00", "外宾史密斯");
    ASSERT_GE(smith, 0);
    // The patient's whole sum is expected in this one column, so his lines in the period are all
    // treatment fees.
    EXPECT_EQ(number(r, smith, "SFXM16"), q("select sum(m.HJJE00)" + lines + " and d.BRID00 = 979651"));
    EXPECT_EQ(column(w.grid, "SFXM16")->Title(), "治疗费");
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    EXPECT_TRUE(w.footer->isVisibleTo(&w));  // one footer row under the grid
    SaveWindowShot(w, "kavrel_foreignaffairs.png");
}

// ---------------------------------------------------------------- voucher items

class VoucherItems : public CostReports {
protected:
    void TearDown() override {
        // Removes what a test added, even when it stopped halfway, and leaves the demo's three
        // items that other tests count on.
        testdb::exec("delete from SF_KJPZWH where PZXMID not in (97961, 97962, 97963)");
        CostReports::TearDown();
    }
    // Looks a row up by its trimmed item name. Tests call it afresh after a save, since positions
    // in the list may have changed.
    static int rowOfItem(TFrm_KJPZJSWH& w, const QString& item) {
        for (int i = 0; i < w.qryKJPZWH->RecordCount(); ++i)
            if (w.qryKJPZWH->DisplayText(i, "TJXM00").trimmed() == item) return i;
        return -1;
    }
};

// Takes one item through its life: refused entries, a save, an edit, a delete. EditState is 0
// while browsing and 1 while an entry is open, and only a successful save returns it to 0.
TEST_F(VoucherItems, SavesAndDeletesOneUnitEachAndRefusesWhatNoComputationCanRun) {
    TFrm_KJPZJSWH w;
    w.FormShow();
    EXPECT_EQ(w.EditState(), "0");
    EXPECT_EQ(w.cbYYID00->itemData(1).toString(), "001");
    ASSERT_GE(w.qryKJPZWH->RecordCount(), 3);
    // a row shows in the edits, its branch the list's first entry
    w.DBGridEh1->SetCurrentCell(rowOfItem(w, "门诊治疗收入"), 1);
    EXPECT_EQ(w.edKJKM00->text(), "0501");
    EXPECT_EQ(w.cbYYID00->currentIndex(), 0);
    EXPECT_EQ(w.cbYYID00->currentText(), "示范一院");
    EXPECT_EQ(w.cbJDBZ00->currentText(), "贷");
    EXPECT_TRUE(w.mmSQLSL0->toPlainText().startsWith("select"));
    SaveWindowShot(w, "kavrel_voucheritems.png");

    // States are passed as codes such as 0 and 1; a word is answered with a message.
    w.SetEditState("Browse");
    EXPECT_EQ(LastShown(), "无此状态！");
    w.btnAdd->click();
    EXPECT_EQ(w.EditState(), "1");
    EXPECT_FALSE(w.btnAdd->isEnabled());
    EXPECT_TRUE(w.btnSave->isEnabled());
    DialogHook::clear();
    w.btnSave->click();
    // ShownBoxes writes a box as its title, a colon and its text, so this line checks both and
    // also that no second box appeared.
    EXPECT_EQ(ShownBoxes(), "系统提示:内容未填写完全，不能保存！");
    w.edTJXM00->setText(" 门诊挂号收入 ");
    w.edKJKM00->setText("050101");
    w.edPZZY00->setText("挂号收入");
    w.cbYYID00->setCurrentIndex(1);
    // The statement gets its dates as $1 and $2. The part $3 = $3 only mentions the third
    // parameter, so it limits nothing.
    w.mmSQLSL0->setPlainText("select coalesce(sum(m.HJJE00), 0) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                             " where d.GHFYBZ = 'Y' and d.CZRQ00 between $1 and $2 and $3 = $3");
    // an order that is no integer: said, nothing written, the entry kept
    w.edXH0000->setText("1a");
    const QString before = q("select count(*) from SF_KJPZWH");
    DialogHook::clear();
    // Save is called directly here, not through the button, to check its return value along with
    // the message.
    EXPECT_FALSE(w.Save());
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().text, "保存出错.");
    EXPECT_EQ(w.EditState(), "1");
    EXPECT_EQ(q("select count(*) from SF_KJPZWH"), before);
    // a statement that is no single query is refused by the server
    w.edXH0000->setText("4");
    w.mmSQLSL0->setPlainText("delete from SF_KJPZ00_TEMP");
    DialogHook::clear();
    EXPECT_FALSE(w.Save());
    // value(0) gives an empty record when no box was shown, so the test fails with a message where
    // first() on an empty list could crash.
    EXPECT_EQ(DialogHook::shown().value(0).detail.contains("只能是一条查询语句"), true) << ShownBoxes().toStdString();
    w.mmSQLSL0->setPlainText("select coalesce(sum(m.HJJE00), 0) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                             " where d.GHFYBZ = 'Y' and d.CZRQ00 between $1 and $2 and $3 = $3");
    EXPECT_TRUE(w.Save());
    EXPECT_EQ(w.EditState(), "0");
    // The columns are joined into one text so a single comparison covers the row. A null in any of
    // them would turn the whole text into null and fail it.
    EXPECT_EQ(q("select trim(TJXM00) || '|' || KJKM00 || '|' || YYID00 || '|' || MZZYBZ || '|' || JDBZ00 || '|' || XH0000"
                " from SF_KJPZWH where PZZY00 = '挂号收入'"),
              "门诊挂号收入|050101|001|0|0|4");
    EXPECT_GT(q("select PZXMID from SF_KJPZWH where PZZY00 = '挂号收入'").toInt(), 97963);  // from the sequence
    // edited: the account moves to the credit side
    const int added = rowOfItem(w, "门诊挂号收入");
    ASSERT_GE(added, 0);
    w.DBGridEh1->SetCurrentCell(added, 0);
    w.btnEdit->click();
    w.cbJDBZ00->setCurrentIndex(1);
    EXPECT_TRUE(w.Save());
    EXPECT_EQ(q("select JDBZ00 from SF_KJPZWH where PZZY00 = '挂号收入'"), "1");
    // deleted after the question
    w.DBGridEh1->SetCurrentCell(rowOfItem(w, "门诊挂号收入"), 0);
    // Deleting shows two boxes, the question and then the result, which is why the last one is
    // read.
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w.btnDelete->click();
    EXPECT_EQ(LastShown(), "删除成功!");
    EXPECT_EQ(q("select count(*) from SF_KJPZWH where PZZY00 = '挂号收入'"), "0");
}

// A stored statement runs read-only as one value: one that writes (a data-modifying WITH the save
// lets through, a sequence step, a row lock) refuses the computation and changes nothing; the next
// computation runs as usual.
TEST_F(VoucherItems, AStatementThatWritesRefusesTheComputationAndLeavesEverythingAsItWas) {
    // what names the case in a failure message, and refusal is a piece of the server's error text
    // expected in the box's detail.
    struct Case {
        const char *what, *sql, *refusal;
    };
    TFrm_KJPZJSWH items;
    items.FormShow();
    TFrmMZSF_KJPZ00 w;
    w.FormShow();
    w.cbYYID00->setCurrentIndex(w.cbYYID00->findText("示范一院"));
    w.dtpKSRQ00->setDate(date(-9));
    w.dtpJSRQ00->setDate(date(0));
    w.btnTJ->click();  // lines a writing statement would delete
    ASSERT_EQ(w.qryKJPZ00->RecordCount(), 3) << ShownBoxes().toStdString();
    // The number of stored lines before the writing statements are tried; it must be the same
    // after each of them.
    const QString kept = q("select count(*) from SF_KJPZ00_TEMP");
    // the writing items belong to the other branch, computed alone
    w.cbYYID00->setCurrentIndex(w.cbYYID00->findText("示范东院"));
    // PostgreSQL accepts a data-modifying WITH only at the top level of a statement, so it fails
    // with a message of its own once the text is run as a value. The other two are valid there and
    // fail because the transaction is read-only.
    for (const Case& c : {Case{"with", "with d as (delete from SF_KJPZ00_TEMP returning 1) select count(*) from d", "data-modifying"},
                          Case{"sequence", "select nextval('SQ_SF_kjpzwh_pzxmid')", "read-only"},
                          Case{"row lock", "select count(*) from (select 1 from SF_KJPZ00_TEMP for update) l", "read-only"}}) {
        SCOPED_TRACE(c.what);
        items.btnAdd->click();
        items.edTJXM00->setText("写入项目");
        items.edKJKM00->setText("9998");
        items.edPZZY00->setText("写入项目");
        items.edXH0000->setText("1");
        items.cbYYID00->setCurrentIndex(items.cbYYID00->findText("示范东院"));
        items.mmSQLSL0->setPlainText(c.sql);
        ASSERT_TRUE(items.Save()) << ShownBoxes().toStdString();  // a single query: stored
        // Read after the save, because storing the item itself takes a number from this sequence.
        // A sequence step is not undone by a rollback, so an equal last_value later proves that
        // nextval never ran.
        const QString steps = q("select last_value from SQ_SF_kjpzwh_pzxmid");
        const qint64 before = w.Computation();
        DialogHook::clear();
        w.btnTJ->click();
        ASSERT_EQ(DialogHook::shown().size(), 1) << ShownBoxes().toStdString();
        EXPECT_TRUE(DialogHook::shown().first().text.startsWith("会计凭证数据统计失败!"));
        EXPECT_TRUE(DialogHook::shown().first().detail.contains(c.refusal)) << ShownBoxes().toStdString();
        EXPECT_EQ(w.Computation(), before);
        EXPECT_EQ(q("select count(*) from SF_KJPZ00_TEMP"), kept);
        EXPECT_EQ(q("select last_value from SQ_SF_kjpzwh_pzxmid"), steps);
        // Each round must meet only its own item; one left behind would make the next computation
        // fail for the wrong reason.
        testdb::exec("delete from SF_KJPZWH where TJXM00 = '写入项目'");
    }
    // the session is not left read-only: the next computation writes its lines
    w.cbYYID00->setCurrentIndex(w.cbYYID00->findText("示范一院"));
    DialogHook::clear();
    const qint64 last = w.Computation();
    w.btnTJ->click();
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_NE(w.Computation(), last);
    EXPECT_EQ(w.qryKJPZ00->RecordCount(), 3);
}

// ---------------------------------------------------------------- voucher export

namespace {
// type is the cell's t attribute as written in the sheet: "s" for a shared string, empty for a
// plain number.
struct XlsxCell {
    QString type, value;  // value: the shared string's text for "s"
};

// The first sheet's cells by reference ("B2"), the shared strings resolved.
QMap<QString, XlsxCell> readWorkbook(const QString& file) {
    // An xlsx file is a zip archive, and unzip -p prints one member to standard output. The unzip
    // program must be installed; without it the parts come back empty and so does the map of
    // cells.
    auto part = [&](const QString& name) {
        QProcess p;
        p.start("unzip", {"-p", file, name});
        p.waitForFinished(-1);
        return p.readAllStandardOutput();
    };
    QStringList strings;
    QXmlStreamReader s(part("xl/sharedStrings.xml"));
    QString text;
    while (!s.atEnd()) {
        s.readNext();
        if (s.isStartElement() && s.name() == u"si") text.clear();
        // One shared string may be split into several text runs, so the pieces are added up and
        // stored only when the si element ends.
        if (s.isStartElement() && s.name() == u"t") text += s.readElementText();
        if (s.isEndElement() && s.name() == u"si") strings << text;
    }
    QMap<QString, XlsxCell> cells;
    QXmlStreamReader x(part("xl/worksheets/sheet1.xml"));
    // The reference and type stand on the c element and the value in a v element inside it, a
    // later token, so both are kept across turns of the loop.
    QString ref, type;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"c") {
            ref = x.attributes().value("r").toString();
            type = x.attributes().value("t").toString();
        }
        if (x.isStartElement() && x.name() == u"v") {
            const QString v = x.readElementText();
            // A shared string cell holds only an index counted from 0: a value of 5 means the
            // sixth string. An index out of range gives an empty text.
            cells[ref] = {type, type == u"s" ? strings.value(v.toInt()) : v};
        }
    }
    return cells;
}
}  // namespace

TEST_F(CostReports, VoucherExportComputesItsOwnLinesAndWritesCodesAsText) {
    TFrmMZSF_KJPZ00 w;
    w.FormShow();
    EXPECT_EQ(w.cbYYID00->itemText(0), "--请选择--");
    // The grid has its five columns before anything has been computed.
    EXPECT_EQ(w.qryKJPZ00->FieldCount(), 5);
    // refusals: the dates before the branch
    w.dtpKSRQ00->setDate(date(0));
    w.dtpJSRQ00->setDate(date(-1));
    w.btnTJ->click();
    EXPECT_EQ(LastShown(), "开始日期不能大于结束日期");
    w.dtpKSRQ00->setDate(date(-9));
    w.dtpJSRQ00->setDate(date(0));
    DialogHook::clear();
    w.btnTJ->click();
    EXPECT_EQ(LastShown(), "请选择统计医院！");
    w.cbYYID00->setCurrentIndex(w.cbYYID00->findText("示范一院"));
    DialogHook::clear();
    w.btnTJ->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& r = *w.qryKJPZ00;
    ASSERT_EQ(r.RecordCount(), 3);
    // The expected amounts belong to a branch through the ordering department of each line. The
    // branch id is trimmed before it is compared.
    const QString lines = QString("select coalesce(sum(m.HJJE00), 0) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                                  " join BM_BMBM00 b on b.BMBH00 = m.KDKS00 where d.CZRQ00 between '%1' and '%2'"
                                  " and rtrim(b.YYID00) = '001'").arg(day(-9), day(0));
    EXPECT_EQ(r.DisplayText(0, "KJKM00"), "1001");
    EXPECT_EQ(number(r, 0, "JFJE00"), q(lines));
    // The first item takes the whole sum on the debit side, while this one takes only the lines of
    // fee item 16, on the credit side.
    EXPECT_EQ(number(r, 1, "DFJE00"), q(lines + " and m.FPXMID = 16"));
    EXPECT_EQ(r.DisplayText(1, "KJKM00"), "0501");
    SaveWindowShot(w, "kavrel_voucherexport.png");
    // a second computation is keyed apart: the window reads its own three lines
    const qint64 first = w.Computation();
    w.btnTJ->click();
    EXPECT_NE(w.Computation(), first);
    EXPECT_EQ(r.RecordCount(), 3);
    // The second run does not clear the first one's lines. They stay in the table under their own
    // JSID00, so the window must read by that key.
    EXPECT_EQ(q(QString("select count(*) from SF_KJPZ00_TEMP where JSID00 = %1").arg(first)), "3");

    // the name from the computation, though 住院 is chosen afterwards
    w.rbZY->setChecked(true);
    const QString name = "示范一院导出门诊凭证：" + day(-9) + "-" + day(0);
    EXPECT_EQ(w.DefaultFileName(), name);
    TempFolder dir;
    const QString file = dir.file("凭证.xlsx");
    DialogHook::clear();
    // The queued answer is the path the save dialog hands back.
    DialogHook::pushAnswer(file);
    w.btnDC->click();
    // the name first, then the save dialog and the end
    EXPECT_TRUE(ShownBoxes().startsWith("Kavrel:" + name + "\n")) << ShownBoxes().toStdString();
    EXPECT_TRUE(ShownBoxes().endsWith("\n提示:导出数据完成")) << ShownBoxes().toStdString();
    const QMap<QString, XlsxCell> cells = readWorkbook(file);
    // The heading row carries the field names, not the grid's titles.
    const QStringList heads{"PZZY00", "KJKM00", "JFJE00", "DFJE00", "BMBH00"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(cells.value(QString(QChar('A' + c)) + "1").value, heads[c]);
    for (int row = 0; row < 3; ++row) {
        // Row 1 holds the headings, so dataset row 0 is sheet row 2.
        const QString n = QString::number(row + 2);
        SCOPED_TRACE(n.toStdString());
        EXPECT_EQ(cells.value("A" + n).type, "s");
        EXPECT_EQ(cells.value("A" + n).value, r.DisplayText(row, "PZZY00"));
        EXPECT_EQ(cells.value("B" + n).type, "s");  // codes as text: "0501" keeps its zero
        EXPECT_EQ(cells.value("B" + n).value, r.DisplayText(row, "KJKM00"));
        for (const char* f : {"JFJE00", "DFJE00"}) {
            const QString ref = QString(f == QString("JFJE00") ? "C" : "D") + n;
            EXPECT_EQ(cells.value(ref).type, "");  // a number
            // The workbook gives the amount as a floating-point number; turning it into Money
            // first keeps tiny binary differences from failing the comparison.
            EXPECT_EQ(Money::fromDouble(cells.value(ref).value.toDouble()), Money::fromDbText(number(r, row, f)));
        }
        EXPECT_EQ(cells.value("E" + n).value, "001");
    }
    // Three lines end in row 4, so a cell A5 would mean a line too many.
    EXPECT_FALSE(cells.contains("A5"));
    // the save dialog cancelled: the name shown, nothing written, nothing said done
    DialogHook::clear();
    // A null string answers the dialog as if it had been cancelled.
    DialogHook::pushAnswer(QString());
    w.btnDC->click();
    EXPECT_TRUE(ShownBoxes().startsWith("Kavrel:" + name + "\n")) << ShownBoxes().toStdString();
    EXPECT_FALSE(ShownBoxes().contains("导出数据完成")) << ShownBoxes().toStdString();
    // a file that cannot be written
    DialogHook::clear();
    // 凭证.xlsx already exists as a file, so nothing can be created beneath it and writing must
    // fail.
    DialogHook::pushAnswer(dir.file("凭证.xlsx/不在/a.xlsx"));
    w.Export();
    EXPECT_TRUE(ShownBoxes().contains("警告:Excel没有正确安装！")) << ShownBoxes().toStdString();
    EXPECT_FALSE(ShownBoxes().contains("导出数据完成"));

    // an item whose statement fails: the computation is refused, the previous lines stay
    testdb::exec("insert into SF_KJPZWH (PZXMID, TJXM00, KJKM00, PZZY00, MZZYBZ, YYID00, JDBZ00, XH0000, SQLSL0)"
                 " values (97969, '坏项目', '9999', '坏项目', 0, '002', 0, 1, 'select 1, 2')");
    w.cbYYID00->setCurrentIndex(w.cbYYID00->findText("示范东院"));
    // 住院 was chosen further up, while the item inserted here carries MZZYBZ 0, so the window is
    // switched back to 门诊 first.
    w.rbMZ->setChecked(true);
    DialogHook::clear();
    w.btnTJ->click();
    // Deleted before the checks, because a failed ASSERT leaves the test at once and this
    // fixture's TearDown does not clear the item table.
    testdb::exec("delete from SF_KJPZWH where PZXMID = 97969");
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_TRUE(DialogHook::shown().first().text.startsWith("会计凭证数据统计失败!")) << ShownBoxes().toStdString();
    EXPECT_TRUE(DialogHook::shown().first().detail.contains("凭证项目\"坏项目\"取值出错")) << ShownBoxes().toStdString();
    // The refused run was for 示范东院; the window still shows the three lines computed earlier for
    // 示范一院.
    EXPECT_EQ(r.RecordCount(), 3);
}

// ---------------------------------------------------------------- the menu

TEST_F(CostReports, EveryWindowOpensFromItsEntry) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    // The menu caption and the window title are separate texts and differ for most entries, so
    // both are listed.
    struct Entry {
        const char *action, *windowClass, *caption, *title;
    };
    for (const Entry& e : {Entry{"Action_SF_YLFYKZQK", "TFrmMZSF_YLFYKZQK", "医疗费用控制情况比较表", "门诊住院医疗费用控制情况"},
                           Entry{"Action_BB_SFJSBRFYBB", "TfrmZYSF_BB_JSBRFY", "病人结算费用报表", "病人结算费用报表"},
                           Entry{"Action_BB_BYWSZLTJ", "TFrmZYSF_TJ_BYWSZLTJBR", "本院外事诊疗统计(按病人)", "本院外事诊疗病人统计（按病人）"},
                           Entry{"Action_BB_ZYTSSRBB", "TFrmMZSF_ZYTSSRBB", "中医特色疗法收入报表", "中医特殊收入报表"},
                           Entry{"Action_SF_KJPZWH", "TFrm_KJPZJSWH", "会计凭证对应维护", "会计凭证项目计算方法维护"},
                           Entry{"Action_SF_KJPZDC", "TFrmMZSF_KJPZ00", "会计凭证数据导出", "会计凭证导出"}}) {
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption));
        QList<QWidget*> opened = OpenFromMenu(*main, e.action, e.windowClass);
        // The ASSERT guards the first() that follows. Exactly one window also shows that none is
        // left from an earlier entry.
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first()->windowTitle(), QString::fromUtf8(e.title));
        opened = OpenFromMenu(*main, e.action, e.windowClass);
        EXPECT_EQ(opened.size(), 2);  // a new window each time
        for (QWidget* w : opened) w->close();
        // Objects marked for deferred deletion are freed only when such events are delivered. No
        // event loop runs here, so they are sent by hand before the next entry counts its windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Goes through every box shown while the windows opened; one of kind "detail" fails the test
    // and its text is printed.
    for (const DialogHook::Shown& s : DialogHook::shown()) EXPECT_NE(s.kind, "detail") << s.text.toStdString();
}

}  // namespace test_costvouchers
