// The income summaries over the demo month: each run agrees with the bare sums of the fee lines
// to the cent (a charge and its reversal each in its own day), every total row is the sum of its
// rows and every row total the sum of its value columns; the filters are bound, a bad filter is
// the procedure's message; the audit opens for a hand-in sheet; the patient report drills into a
// patient's lines and settles only with the settlement's right.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "cards/patientaccount.h"
#include "charging/settlementwindow.h"
#include "foundation/db/dbconnection.h"
#include "printing/printframe.h"
#include "printing/reportpreview.h"
#include "reports/incomesummary.h"
#include "shell/windowregistry.h"
#include "previewpages.h"
#include "shownboxes.h"
#include "reportfixture.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <functional>

namespace test_incomesummary {

// Reads one value as text over a session other than the windows' main one, so uncommitted work on
// dm().DBHis does not show here. The last test relies on that to see the old patient name.
QString q(const QString& sql) { return testdb::scalar(sql); }
Money m(const QString& sql) { return Money::fromDbText(q(sql)); }
// Offsets count days from the application clock: 0 is today, -30 the start of the month the tests
// report on, 1 tomorrow. Some tests date rows with the database's current_date, so both clocks
// must stand on the same day.
QDate date(int offset) { return AppClock::now().date().addDays(offset); }
// The same form as the CZRQ00 text column, year first, so that comparing the texts compares the
// dates.
QString day(int offset) { return date(offset).toString("yyyyMMdd"); }

// The bare sum of a line column over the documents from `from` 00:00:00 to `to` 23:59:59.
Money lineSum(int from, int to, const QString& extra = QString(), const QString& column = "m.HJJE00") {
    // Date and time are compared as a pair: the time counts only on the first and last day, so
    // lineSum(-3, -3) takes exactly one whole day. The left join keeps lines whose invoice item is
    // missing. The extra text must begin with "and" and may use the aliases m, d and f; the column
    // may be an expression. All four texts go into one arg call, so a percent sign inside the
    // extra condition is not taken for a place marker.
    return m(QString("select coalesce(sum(%4), 0) from SF_FYMX00 m join SF_BRFY00 d on d.DJH000 = m.DJH000"
                     " left join BM_FPXM00 f on f.FPXMID = m.FPXMID"
                     " where (d.CZRQ00, d.CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59') %3")
                 .arg(day(from), day(to), extra, column));
}
// Commas are taken out because text mode delivers amounts already grouped: "1,234.50" is read as
// 1234.50. The field has to exist in the result, as FieldIndex answers -1 for one that does not.
Money cell(const TGridQuery* rows, int row, const QString& field) {
    return Money::fromDbText(rows->Field(row, rows->FieldIndex(field)).AsString().remove(u','));
}
// The first row whose trimmed text equals the value, or -1 when there is none. Only the cell is
// trimmed, so the value has to be passed without outer blanks.
int rowOf(const TGridQuery* rows, const QString& field, const QString& value) {
    for (int r = 0; r < rows->RecordCount(); ++r)
        if (rows->Field(r, rows->FieldIndex(field)).AsString().trimmed() == value) return r;
    return -1;
}
// Searches the grid's columns whether visible or not, so a test can ask for a hidden one and check
// that it is hidden. The result is null when the grid has no such field.
const TColumnEh* column(const TDBGridEh* grid, const QString& field) {
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0) return grid->Columns(i);
    return nullptr;
}
// Every field of the prefix, shown or hidden, of a row.
Money valueSum(const TGridQuery* rows, int row, const QString& prefix) {
    // Walks the fields of the result and not the grid's columns, so an amount that landed in a
    // hidden column still counts towards the row. Each field with the prefix must hold money; the
    // department daily report has a count under SFXM99 and therefore adds its columns itself.
    Money s;
    for (int f = 0; f < rows->FieldCount(); ++f)
        if (rows->FieldName(f).startsWith(prefix, Qt::CaseInsensitive)) s += cell(rows, row, rows->FieldName(f));
    return s;
}

// The desk that the windows find in each test: a logged-in cashier, page settings and report
// parameters. A test sets the controls, clicks BtnQuery, reads qryResult and compares it with
// lineSum; DialogHook collects the message boxes raised on the way.
class Summary : public reportfixture::ReportTest {
protected:
    void DeskSettings() override {
        // Operator 1 is the CZY000 = 1 of the expected sums, and name and login id together make
        // the entry "演示收费员_DEMO" in the audit's cashier box.
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.LoginId = "DEMO";
        LoginSession.HospitalShortName = "示范一院";
        LoadedParameters.SF_USER_PageWidth = "210";
        LoadedParameters.SF_USER_PageHeigh = "297";
        LoadedParameters.SF_USER_PageDirect = "1";
        // These two are the period's default times. The first test reads 08:00:00 back from the
        // window before it widens the period to whole days.
        LoadedParameters.SF_TJKSSJ = "08:00:00";
        LoadedParameters.SF_TJJSSJ = "17:00:00";
        // "N" delivers amounts as numbers. The next two are the columns and rows of a split sheet,
        // which the text mode test replaces with 5 and 4 to get several small pages.
        LoadedParameters.SF_EJBBSFCF = "N";
        LoadedParameters.SF_EJBBCFLS = 0;
        LoadedParameters.SF_EJBBCFHS = 25;
        LoadedParameters.XT_BRBYKFB = 2;
        // The settlement test raises this to "1" before it settles 蒋八 from the report.
        LoadedParameters.SF_CKBRABLHJS = "0";
    }
    // Call it after SetUpDefaults, which puts the desk's default times into the controls. The
    // edges match those of lineSum exactly; with the 08:00:00 default left in place a charge at
    // 07:30 would be in the expected sum but not in the report. A template, as it needs nothing of
    // a window but the four edit controls.
    template <class W>
    static void period(W& w, int from, int to) {
        w.edFromDate->setDate(date(from));
        w.edToDate->setDate(date(to));
        w.edFromTime->setTime(QTime(0, 0, 0));
        w.edToTime->setTime(QTime(23, 59, 59));
    }
};

// The same window is run again and again with other controls, so each step also shows that nothing
// of the previous run sticks. The 66.60 charged three days ago and taken back two days ago cancel
// out over the month, yet show as plus and minus when each day is run alone.
TEST_F(Summary, DepartmentSummaryAgreesWithTheLinesToTheCentAndReversalsCountInTheirOwnDay) {
    TfrmMZSF_MZSR00_RBB000 w;
    w.SetUpDefaults();
    w.FillLists();
    EXPECT_EQ(w.edFromTime->time(), QTime(8, 0, 0));
    EXPECT_EQ(w.edZXKSMC->currentText(), "所有科室");
    struct Case {
        int from, to;
        QString kind;  // the radio
        QString column;
    };
    // the month, the charge's day (66.60 more) and the reversal's day (66.60 less), each fee kind
    for (const Case& c : {Case{-30, 0, "Ra_all", "m.HJJE00"}, Case{-365, 0, "Ra_all", "m.HJJE00"}, Case{-3, -3, "Ra_all", "m.HJJE00"},
                          Case{-2, -2, "Ra_all", "m.HJJE00"}, Case{-30, 0, "Ra_zf", "m.ZFJE00"},
                          Case{-30, 0, "Ra_jz", "m.JZJE00"}, Case{-30, 0, "Ra_jm", "m.JMJE00"}}) {
        SCOPED_TRACE(QString("%1..%2 %3").arg(c.from).arg(c.to).arg(c.kind).toStdString());
        period(w, c.from, c.to);
        // The radio is found by its object name, so the names in the case table must match those
        // of the form. Each radio is paired with the line column that its run has to add up.
        w.findChild<QRadioButton*>(c.kind)->setChecked(true);
        w.BtnQuery->click();
        ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
        const TGridQuery* rows = w.qryResult;
        const int total = rowOf(rows, "DYID00", "1");
        ASSERT_EQ(total, rows->RecordCount() - 1) << "the total comes last";
        EXPECT_EQ(rows->DisplayText(total, "GHRQ"), "合  计");
        EXPECT_EQ(cell(rows, total, "XMHJ00"), lineSum(c.from, c.to, {}, c.column));
        Money departments;
        // Two directions are checked: across, each row's value columns against its own XMHJ00, the
        // total row included; and down, the department rows against the total. With the total
        // already held against the bare lines, an amount lost or doubled in either direction
        // shows.
        for (int r = 0; r < rows->RecordCount(); ++r) {
            EXPECT_EQ(valueSum(rows, r, "GHKS"), cell(rows, r, "XMHJ00")) << r;
            if (r != total) departments += cell(rows, r, "XMHJ00");
        }
        EXPECT_EQ(departments, cell(rows, total, "XMHJ00"));
    }
    // the charge and its reversal: the CT of 2101 on each day
    period(w, -3, -3);
    // The loop's last case left Ra_jm checked, while the sums expected below are over HJJE00.
    w.Ra_all->setChecked(true);
    w.BtnQuery->click();
    // Department 2101's row and the column GHKS47, held against the bare lines with KDKS00 2101
    // and FPXMID 47.
    const Money charged = cell(w.qryResult, rowOf(w.qryResult, "DYID00", "2101"), "GHKS47");
    period(w, -2, -2);
    w.BtnQuery->click();
    const Money reversed = cell(w.qryResult, rowOf(w.qryResult, "DYID00", "2101"), "GHKS47");
    const QString ct = "and m.KDKS00 = 2101 and m.FPXMID = 47";
    // The first two checks compare whole days of the department's item 47, whatever else was
    // charged then. The third narrows the second day to documents whose CXDJH0 names the charge
    // 961100001, which pins the amount at -66.60.
    EXPECT_EQ(charged, lineSum(-3, -3, ct));
    EXPECT_EQ(reversed, lineSum(-2, -2, ct));
    EXPECT_EQ(lineSum(-2, -2, ct + " and d.CXDJH0 = 961100001"), Money::parse("-66.60")) << "the reversal, negative, on its own day";
    // captions from the caption map, a column without one hidden, bookkeeping hidden
    period(w, -30, 0);
    w.BtnQuery->click();
    EXPECT_EQ(column(w.grid, "GHKS02")->Title(), "诊查费");
    EXPECT_TRUE(column(w.grid, "GHKS02")->Visible());
    EXPECT_FALSE(column(w.grid, "GHKS04")->Visible());
    // Hidden here, but still fields of the result: DYID00 is what rowOf uses to find the total
    // row.
    for (const char* hidden : {"DYID00", "ID0000", "BEIZHU", "GHRQ00", "CJSJ00"}) EXPECT_FALSE(column(w.grid, hidden)->Visible()) << hidden;
    EXPECT_EQ(column(w.grid, "BMMC")->Title(), "科室");
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    EXPECT_TRUE(w.btnExcel->isEnabled());
    // a first-level item chosen, then the invoice items again: the hidden list passes nothing
    testdb::exec("insert into bm_yyhsxm (BH0000, hxxmmc) values ('HS', '医技诊疗')");
    ASSERT_TRUE(w.ExpandComboBox1->SelectValue("1"));
    // Visibility is asked relative to the window because the window itself is never shown in this
    // test; plain isVisible would be false for all its controls.
    EXPECT_TRUE(w.ExpandComboBox2->isVisibleTo(&w));
    ASSERT_TRUE(w.ExpandComboBox2->SelectValue("HS"));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // The pattern 'HS__' takes codes of exactly four characters, so the first-level row 'HS'
    // inserted above is not picked. The first value column carries the name of the lowest such
    // code.
    EXPECT_EQ(column(w.grid, "GHKS01")->Title(), q("select hxxmmc from bm_yyhsxm where BH0000 like 'HS__' order by BH0000 limit 1"))
        << "the second-level items of HS";
    EXPECT_EQ(cell(w.qryResult, w.qryResult->RecordCount() - 1, "XMHJ00"),
              lineSum(-30, 0, "and m.XMBH00 in (select SFXMID from BM_YYSFXM where HSXMBH like 'HS%')"));
    ASSERT_TRUE(w.ExpandComboBox1->SelectValue("0"));
    EXPECT_FALSE(w.ExpandComboBox2->isVisibleTo(&w));
    w.BtnQuery->click();
    EXPECT_EQ(cell(w.qryResult, w.qryResult->RecordCount() - 1, "XMHJ00"), lineSum(-30, 0));
    // The row was only needed for the choice in the second box and must not stay in the database
    // that later tests use.
    testdb::exec("delete from bm_yyhsxm where BH0000 = 'HS'");
    // the department and branch filters, bound
    w.edZXKSMC->setEditText("东院内科");
    w.BtnQuery->click();
    // One department gives two rows, its own and the total, so row 1 below is the total.
    ASSERT_EQ(w.qryResult->RecordCount(), 2);
    EXPECT_EQ(cell(w.qryResult, 1, "XMHJ00"), lineSum(-30, 0, "and m.KDKS00 = 9902"));
    w.edZXKSMC->setEditText("");
    w.edYYJC00->setCurrentIndex(w.edYYJC00->findData("002"));
    w.BtnQuery->click();
    // The run turns an emptied department box back into the entry for all departments. The branch
    // alone then gives the same sum as department 9902 did by name.
    EXPECT_EQ(w.edZXKSMC->currentText(), "所有科室");
    EXPECT_EQ(cell(w.qryResult, w.qryResult->RecordCount() - 1, "XMHJ00"), lineSum(-30, 0, "and m.KDKS00 = 9902"));
    // settled in the period: the settlements' moments
    w.edYYJC00->setCurrentIndex(0);
    // The period now applies to the moment of settlement, not to that of the charge. The expected
    // sum therefore joins the settlements and tests JZRQ00 and JZSJ00; the inner join drops
    // documents that were never settled.
    w.ckCYSJ->setChecked(true);
    w.BtnQuery->click();
    EXPECT_EQ(cell(w.qryResult, w.qryResult->RecordCount() - 1, "XMHJ00"),
              m(QString("select sum(m.HJJE00) from SF_FYMX00 m join SF_BRFY00 d on d.DJH000 = m.DJH000 join sf_jzb000 j on j.JZDH00 = d.JZDH00"
                        " where (j.JZRQ00, j.JZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')").arg(day(-30), day(0))));
    w.ckJZSJ->setChecked(true);
    // a department no list holds, a period backwards: the procedure's message, the result kept
    const int shown = w.qryResult->RecordCount();
    // The name holds a quote, a percent sign and an underscore. Bound as a value it is just an
    // unknown department and brings the procedure's message; pasted into the statement, the quote
    // would end the text early.
    w.edZXKSMC->setEditText("没有的科室'%_");
    w.BtnQuery->click();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].title, "门诊科室收入汇总报表统计失败!");
    EXPECT_EQ(w.qryResult->RecordCount(), 0) << "a changed department closed the result";
    // Boxes pile up until cleared, and the next check counts on exactly one.
    DialogHook::clear();
    w.edZXKSMC->setEditText("所有科室");
    w.BtnQuery->click();
    EXPECT_EQ(w.qryResult->RecordCount(), shown);
    // From tomorrow to today: the start lies a day after the end in spite of the times 00:00:00
    // and 23:59:59.
    w.edFromDate->setDate(date(1));
    w.edToDate->setDate(date(0));
    w.BtnQuery->click();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text.contains("开始时间不能晚于结束时间") ||
                  ShownBoxes().contains("开始时间不能晚于结束时间"), true) << ShownBoxes().toStdString();
}

TEST_F(Summary, DepartmentSummaryTitlesTextModeSplitRoutesAndPrints) {
    TfrmMZSF_MZSR00_RBB000 w;
    w.SetUpDefaults();
    w.FillLists();
    period(w, -30, 0);
    // Fee kind and payment category are both set because both appear in the title, each in its own
    // brackets.
    w.Ra_jm->setChecked(true);
    w.edZFLBMC->setCurrentIndex(1);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // The parts in order: the hospital's short name, the branch (全部 when none is chosen), the
    // payment category of entry 1 (现金), and the fee kind of Ra_jm (减免).
    EXPECT_EQ(w.Title(), "示范一院(全部)门诊科室(现金)收入汇总报表(减免)");
    // the title keeps the last run's fee kind though the radio changed
    w.Ra_all->setChecked(true);
    EXPECT_TRUE(w.Title().endsWith("(减免)"));
    // the special print goes to the grid print window with the sign-off line
    w.BtnQuery->click();
    const auto s = SpecialPrintTexts(w.BtnTSDY);
    EXPECT_EQ(s.title, w.Title());
    EXPECT_TRUE(s.period.startsWith("统计时间:" + date(-30).toString("yyyy-MM-dd") + " 00:00:00 至 "));
    // The name in the sign-off line is the operator's from DeskSettings.
    EXPECT_TRUE(s.note.startsWith("审核人:_________    制表人: 演示收费员   制表时间:"));
    // the split settings: F,S or F,S,X; anything else is not set
    EXPECT_TRUE(TFixedSplit::Parse("3,9").set);
    EXPECT_EQ(TFixedSplit::Parse("3,9").pageSwitch, 0);
    EXPECT_EQ(TFixedSplit::Parse("2,10,1").pageSwitch, 1);
    EXPECT_FALSE(TFixedSplit::Parse("N").set);
    EXPECT_FALSE(TFixedSplit::Parse("3,x").set);
    EXPECT_FALSE(TFixedSplit::Parse("12").set);
    // text mode: amounts as text, zero ".00", a billion whole
    LoadedParameters.SF_EJBBSFCF = "Y";
    LoadedParameters.SF_EJBBCFLS = 5;
    LoadedParameters.SF_EJBBCFHS = 4;
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const int total = w.qryResult->RecordCount() - 1;
    // The cash category is still chosen from above, hence JFLBID = 0 in the expected sum. The
    // display text itself is compared here, since cell would strip the very commas that text mode
    // is about.
    EXPECT_EQ(w.qryResult->DisplayText(total, "XMHJ00"), Money(lineSum(-30, 0, "and d.JFLBID = 0")).format("#,##0.00"));
    // The database's own number format is pinned down: a pattern of nines writes no digit for a
    // whole part of zero, so 0 becomes ".00", while larger values get their commas.
    EXPECT_EQ(q("select trim(to_char(0::numeric, '999,999,999,999.99'))"), ".00");
    EXPECT_EQ(q("select trim(to_char(1234567890.5::numeric, '999,999,999,999.99'))"), "1,234,567,890.50");
    // With text mode on, the special print takes the route of the split sheet, which SpecialPrint
    // builds and SplitSheet hands out.
    EXPECT_EQ(w.SpecialRoute(), 1);
    // the split sheet: blocks of 4 rows and 5 columns
    w.SpecialPrint();
    const TSheetModel& sheet = w.SplitSheet();
    // A must, as the point of such small blocks is that the table no longer fits on one page.
    ASSERT_FALSE(sheet.pageBreaks.isEmpty());
    EXPECT_TRUE(sheet.Text(1, 1).contains("收入汇总报表"));
    EXPECT_TRUE(sheet.Text(2, 1).endsWith("第1页"));
    EXPECT_TRUE(sheet.ToPrintedDocument().writePdf("/tmp/kavrel-department-summary-split.pdf"));
    // fixed columns: F equal to L prints through the grid print window
    const TFixedSplit fixed = TFixedSplit::Parse("2,9");
    TSheetModel fixedSheet;
    // Two fixed columns, four rows and five columns a page. Row 1 of a page is the title, row 2
    // the line with the page count, row 3 the column headings.
    FillFixedSplitSheet(fixedSheet, w.grid, fixed, 4, 5, "T", "L2", "F");
    EXPECT_EQ(fixedSheet.Text(3, 1), column(w.grid, "GHRQ")->Title());
    EXPECT_EQ(fixedSheet.Text(3, 2), "科室");
    EXPECT_TRUE(fixedSheet.Text(2, 1).contains("页,共"));
    // the fixed columns repeat on the second column page
    EXPECT_EQ(fixedSheet.Text(4 + 4 + 3, 2), "科室");
    // its page set-up: A3, upright without the page switch and across with it
    EXPECT_EQ(fixedSheet.paperSize, 8);
    EXPECT_FALSE(fixedSheet.landscape);
    // The printed document has to take over paper and direction from the sheet: 297 by 420 mm
    // upright, the two swapped across.
    const ReportDocument upright = fixedSheet.ToPrintedDocument();
    ASSERT_GT(upright.pageCount(), 0);
    EXPECT_EQ(upright.pages[0].widthMm, 297);
    EXPECT_EQ(upright.pages[0].heightMm, 420);
    FillFixedSplitSheet(fixedSheet, w.grid, TFixedSplit::Parse("2,9,1"), 4, 5, "T", "L2", "F");
    EXPECT_TRUE(fixedSheet.landscape);
    const ReportDocument across = fixedSheet.ToPrintedDocument();
    ASSERT_GT(across.pageCount(), 0);
    EXPECT_EQ(across.pages[0].widthMm, 420);
    EXPECT_EQ(across.pages[0].heightMm, 297);
    // a sheet built anew starts from the default page
    fixedSheet.Clear();
    EXPECT_EQ(fixedSheet.paperSize, 0);
    EXPECT_FALSE(fixedSheet.landscape);
    // Five fixed columns on pages of five columns leave no place for a value column, so the fill
    // throws and makes no sheet.
    EXPECT_THROW(FillFixedSplitSheet(fixedSheet, w.grid, TFixedSplit::Parse("5,9"), 4, 5, "T", "L2", "F"), std::runtime_error);
    // the grid print on the report host: a page looked at
    LoadedParameters.SF_EJBBSFCF = "N";
    // The result still holds the text mode rows; only a new run brings them back as numbers for
    // the grid print.
    w.BtnQuery->click();
    const ReportDocument pages = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GT(pages.pageCount(), 0) << ShownBoxes().toStdString();
    const QString text = AllPageTexts(pages);
    EXPECT_TRUE(text.contains("门诊科室(现金)收入汇总报表")) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains("诊查费"));
    pages.writePdf("/tmp/kavrel-department-summary.pdf");
    SaveWindowShot(w, "kavrel-department-summary.png");
}

// The first three columns are a second table view laid over the grid, looking at the same model.
// The test checks that it is set up like the grid, then scrolls the grid both ways and runs the
// query again.
TEST_F(Summary, DepartmentSummaryKeepsItsFirstThreeColumnsInPlaceWhileScrollingSideways) {
    TfrmMZSF_MZSR00_RBB000 w;
    w.SetUpDefaults();
    w.FillLists();
    period(w, -30, 0);
    // Narrower than the columns together, so that there is something to scroll; the check of the
    // scroll bar's maximum below guards this.
    w.resize(700, 400);
    w.show();
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // Sizes and scroll ranges are settled by queued layout events, which have to run before the
    // geometry is read.
    QApplication::processEvents();
    auto* fixed = w.grid->findChild<QTableView*>("DBGridEh1_Fixed");
    ASSERT_NE(fixed, nullptr);
    ASSERT_GT(w.grid->model()->columnCount(), 3);
    EXPECT_TRUE(fixed->isVisible());
    EXPECT_EQ(fixed->model(), w.grid->model());
    EXPECT_EQ(fixed->itemDelegate(), w.grid->itemDelegate()) << "the fixed cells are painted as the grid's";
    // Only those of the first three columns that the grid shows count for the width. The overlay
    // has to be exactly as wide, or it would cover the fourth column or leave a strip of the
    // scrolled grid in view.
    int width = 0;
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(fixed->isColumnHidden(c), w.grid->isColumnHidden(c)) << c;
        if (!w.grid->isColumnHidden(c)) width += w.grid->columnWidth(c);
    }
    for (int c = 3; c < w.grid->model()->columnCount(); ++c) EXPECT_TRUE(fixed->isColumnHidden(c)) << c;
    EXPECT_EQ(fixed->width(), width);
    // scrolled to the far right the grid's own first cell moved out, the fixed one stays at the left edge
    ASSERT_GT(w.grid->horizontalScrollBar()->maximum(), 0) << "the test needs a grid wider than its window";
    w.grid->horizontalScrollBar()->setValue(w.grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    // The first column may be hidden, and a hidden column has no rectangle worth comparing, so the
    // check moves on to the second.
    const int first = w.grid->isColumnHidden(0) ? 1 : 0;
    // A negative x means that the cell has left the viewport on the left, while the overlay's copy
    // of it stays at 0.
    EXPECT_LT(w.grid->visualRect(w.grid->model()->index(0, first)).x(), 0);
    EXPECT_EQ(fixed->visualRect(fixed->model()->index(0, first)).x(), 0);
    EXPECT_EQ(fixed->geometry().left(), w.grid->viewport()->geometry().left());
    EXPECT_EQ(fixed->model()->data(fixed->model()->index(0, first)), w.grid->model()->data(w.grid->model()->index(0, first)));
    // rows scroll together
    w.grid->verticalScrollBar()->setValue(w.grid->verticalScrollBar()->maximum());
    // The two views have scroll bars of their own; without the same value the fixed cells would
    // stand beside the wrong rows.
    EXPECT_EQ(fixed->verticalScrollBar()->value(), w.grid->verticalScrollBar()->value());
    // a new run: the fixed part still shows the grid's rows
    w.BtnQuery->click();
    QApplication::processEvents();
    // A new run must leave the overlay on the grid's current model and not on that of the earlier
    // result.
    EXPECT_EQ(fixed->model(), w.grid->model());
}

// A summary whose run has a cashier save a charge once the run has begun.
class ChargedDuringTheRun : public TfrmMZSF_MZSR00_RBB000 {
public:
    // Wraps the listInRun step of the window's spec. The earlier step is copied first because the
    // assignment replaces it, and is then called from inside the new one. In between come a
    // trivial select and the charge: the select has to be first, since a charge saved before the
    // run's first statement would rightly belong to the run.
    explicit ChargedDuringTheRun(std::function<void()> charge) {
        auto inner = SpecToSet().listInRun;
        SpecToSet().listInRun = [inner, charge](ReportWindow& w, DbQuery& run) {
            run.SetSql("select 1");  // the run's first statement fixes the moment it reads
            run.Open();
            run.Close();
            charge();
            return inner(w, run);
        };
    }
};

TEST_F(Summary, AChargeSavedDuringARunIsNotInItsTotalsButInTheNextRun) {
    // A destructor does the clean-up so that it also happens when an ASSERT leaves the test early.
    // It is declared before the window and so runs after the window is gone.
    struct Cleanup {
        ~Cleanup() {
            testdb::exec("delete from SF_FYMX00 where DJH000 = 961199901");
            testdb::exec("delete from SF_BRFY00 where DJH000 = 961199901");
        }
    } cleanup;
    // Taken before the run starts; both the first run's total and the second's are measured from
    // it.
    const Money before = lineSum(-30, 0);
    int charges = 0;
    ChargedDuringTheRun w([&] {
        // Each run of the window calls this, the second one too. Only the first may save the
        // charge, as the last check expects the amount to be added once.
        if (charges++) return;
        // another desk's charge, committed: a copy of a demo document of today under a new number
        testdb::exec("insert into SF_BRFY00 select (jsonb_populate_record(null::SF_BRFY00,"
                     " to_jsonb(d) || jsonb_build_object('djh000', 961199901))).* from SF_BRFY00 d where DJH000 = 961100101");
        // The row is turned into JSON, the keys to be changed are overwritten, and the result is
        // turned back into a row, so the copy needs no list of columns. The keys are in lower
        // case, as the database stores unquoted column names. Each copied line draws a fresh
        // MXID00 from the sequence.
        testdb::exec("insert into SF_FYMX00 select (jsonb_populate_record(null::SF_FYMX00, to_jsonb(m)"
                     " || jsonb_build_object('djh000', 961199901, 'mxid00', nextval('SQ_SF_FYMX00_MXID00')))).*"
                     " from SF_FYMX00 m where DJH000 = 961100101");
    });
    w.SetUpDefaults();
    w.FillLists();
    period(w, -30, 0);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const Money added = m("select coalesce(sum(HJJE00), 0) from SF_FYMX00 where DJH000 = 961199901");
    // Without this a copy that found no document would let the checks below pass with nothing
    // saved.
    ASSERT_NE(added, Money()) << "the charge was saved";
    const int total = rowOf(w.qryResult, "DYID00", "1");
    ASSERT_GE(total, 0);
    // Both the total and the sum of the departments are held against the old figure: a run that
    // read the lines twice could have the charge in one and not in the other.
    EXPECT_EQ(cell(w.qryResult, total, "XMHJ00"), before) << "the run's totals are the lines as of its start";
    Money departments;
    for (int r = 0; r < w.qryResult->RecordCount(); ++r)
        if (r != total) departments += cell(w.qryResult, r, "XMHJ00");
    EXPECT_EQ(departments, before);
    // the next run sees the charge
    w.BtnQuery->click();
    // For example, with 1000.00 before the run and 10.00 added, the first run shows 1000.00 and
    // this one 1010.00.
    EXPECT_EQ(cell(w.qryResult, rowOf(w.qryResult, "DYID00", "1"), "XMHJ00"), before + added);
}

// One window in two roles: opened by the user with a mode, free controls and a query button, and
// opened by request with everything preset, where it makes its run by itself.
TEST_F(Summary, CashAuditSplitsByCashierAndOpensForAHandInSheet) {
    TfrmZYSF_XJSRRBB_KJPZ00 w;
    w.OnShowDefaults();
    w.SetMode("报表");
    EXPECT_EQ(w.edCZY000->currentText(), "演示收费员_DEMO");
    EXPECT_GT(w.edCZY000->count(), 1);
    EXPECT_GT(w.edYYJC00->count(), 1) << "the mode \"报表\" brings the branches";
    period(w, -30, 0);
    // An empty cashier box means all cashiers, and the run writes that entry back into it.
    w.edCZY000->setEditText("");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(w.edCZY000->currentText(), "所有收费员");
    const TGridQuery* rows = w.qryResult;
    const int total = rowOf(rows, "DYID00", "9999999999");
    ASSERT_EQ(total, rows->RecordCount() - 1);
    // The audit covers cash only: the ZFJE00 column of documents with JFLBID = 0. The value
    // columns under GHKS are the cashiers here and have to add up in each row.
    EXPECT_EQ(cell(rows, total, "XMHJ00"), lineSum(-30, 0, "and d.JFLBID = 0", "m.ZFJE00"));
    for (int r = 0; r < rows->RecordCount(); ++r) EXPECT_EQ(valueSum(rows, r, "GHKS"), cell(rows, r, "XMHJ00")) << r;
    EXPECT_TRUE(column(w.grid, "XMHJ00")->Visible());
    EXPECT_FALSE(column(w.grid, "BEIZHU")->Visible());
    EXPECT_EQ(column(w.grid, "GHRQ00")->Title(), "项目名称");
    const ReportDocument listed = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GT(listed.pageCount(), 0) << ShownBoxes().toStdString();
    EXPECT_TRUE(AllPageTexts(listed).contains("示范一院收费员现金收入审核表"));
    listed.writePdf("/tmp/kavrel-cash-audit.pdf");
    // one cashier: "金额", the total hidden, the note shown
    w.edCZY000->setEditText("演示收费员_DEMO");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(column(w.grid, "GHKS01")->Title(), "金额");
    EXPECT_FALSE(column(w.grid, "XMHJ00")->Visible());
    EXPECT_TRUE(column(w.grid, "BEIZHU")->Visible());
    // The total column is hidden when there is one cashier, but the result still has the field.
    EXPECT_EQ(cell(w.qryResult, w.qryResult->RecordCount() - 1, "XMHJ00"),
              lineSum(-30, 0, "and d.JFLBID = 0 and d.CZY000 = 1", "m.ZFJE00"));
    // a cashier whose name holds "_", matched whole; one nobody is, refused
    testdb::exec("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000) values (96901, '李_四', '9691')");
    // The name contains the character that also separates name and number. Cut at the first "_" it
    // would come apart as "李" and "四_9691". A known cashier without charges gives an empty result
    // and no message.
    w.edCZY000->setEditText("李_四_9691");
    w.BtnQuery->click();
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(w.qryResult->RecordCount(), 0) << "he charged nothing";
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    // The right name with a number that does not belong to it: name and number must both match, so
    // this is refused with the procedure's message.
    w.edCZY000->setEditText("李_四_9999");
    w.BtnQuery->click();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].title, "收费员现金收入审核表统计失败!");
    testdb::exec("delete from BM_YGBM00 where YGBH00 = 96901");
    DialogHook::clear();

    // the hand-in report's layout "3": presets, controls locked, no query button, the run made
    TWindowRequest r;
    r.className = "TfrmZYSF_XJSRRBB_KJPZ00";
    // The arguments go by the names of the controls, the dates in the yyyyMMdd form; Locked
    // disables the controls so that the sheet's period and cashier cannot be changed.
    r.args = {{"edFromDate", day(-3)}, {"edFromTime", "00:00:00"}, {"edToDate", day(-2)}, {"edToTime", "23:59:59"},
              {"edCZY000", "演示收费员_DEMO"}, {"Locked", "Y"}};
    // The registry creates the window by its class name and the test owns it from here; the
    // pointer below only looks at it.
    std::unique_ptr<QWidget> opened(CreateRegisteredWindow(r));
    auto* a = qobject_cast<TfrmZYSF_XJSRRBB_KJPZ00*>(opened.get());
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->edCZY000->isEnabled());
    EXPECT_FALSE(a->edFromDate->isEnabled());
    // isHidden tells a button hidden on purpose from one that is merely not on screen because the
    // window was never shown.
    EXPECT_TRUE(a->BtnQuery->isHidden());
    EXPECT_EQ(a->edYYJC00->currentIndex(), 0);
    EXPECT_EQ(a->edYYJC00->count(), 1) << "no mode: the branch stays 全 部";
    // Nobody clicked here: the result is open because the window ran the query when it was
    // created.
    ASSERT_TRUE(a->qryResult->Active());
    EXPECT_EQ(cell(a->qryResult, a->qryResult->RecordCount() - 1, "XMHJ00"),
              lineSum(-3, -2, "and d.JFLBID = 0 and d.CZY000 = 1", "m.ZFJE00"));
}

TEST_F(Summary, IncomeSummaryDailyOpensEachItemWithItsSubtotalAndPrintsTwoColumns) {
    TfrmMZSF_MZSRHZ_RBB000 w;
    w.SetUpDefaults();
    period(w, -30, 0);
    EXPECT_TRUE(w.ckKDKS->isChecked());
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(w.edZXKSMC->text(), "所有科室");
    const TGridQuery* rows = w.qryResult;
    ASSERT_GT(rows->RecordCount(), 2);
    // each item opens with its subtotal, which alone carries the name; the subtotals add up to the lines
    EXPECT_EQ(rows->DisplayText(0, "XMMC01"), " 小计");
    EXPECT_FALSE(rows->DisplayText(0, "XMMC00").trimmed().isEmpty());
    EXPECT_EQ(rows->DisplayText(1, "XMMC00"), " ");
    Money subtotals, departments;
    // The conditional picks the variable that the amount is added to. Subtotal rows and department
    // rows each carry the full income, so adding all rows would give twice the lines' sum.
    for (int r = 0; r < rows->RecordCount(); ++r)
        (rows->DisplayText(r, "XMMC01") == " 小计" ? subtotals : departments) += cell(rows, r, "XMJE01");
    EXPECT_EQ(subtotals, lineSum(-30, 0));
    EXPECT_EQ(departments, subtotals);
    // a cashier no one is: the procedure's message
    w.picker->setText("没有这个人");
    w.BtnQuery->click();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].title, "门诊收入汇总日报表统计失败!");
    DialogHook::clear();
    w.picker->setText("");
    // A run without the unknown cashier is needed again, so that there is a result to print.
    w.BtnQuery->click();
    // the layout: the title on every page, the summary on a page of its own
    const ReportDocument pages = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GE(pages.pageCount(), 2) << ShownBoxes().toStdString();
    // A document holding only the last page is built to read its text alone. It must carry the
    // sign-off line and no subtotal row, which shows that the summary does not share its page with
    // the list.
    const QString last = AllPageTexts([&] {
        ReportDocument d;
        d.pages << pages.pages.last();
        return d;
    }());
    EXPECT_TRUE(last.contains("制表人:")) << last.toStdString();
    EXPECT_FALSE(last.contains(" 小计"));
    // Page by page, since the text of the whole document would contain the title even if just one
    // page had it.
    for (int p = 0; p < pages.pageCount(); ++p) {
        ReportDocument one;
        one.pages << pages.pages[p];
        EXPECT_TRUE(AllPageTexts(one).contains("示范一院门诊收入汇总日报表")) << p;
    }
    pages.writePdf("/tmp/kavrel-summary-daily.pdf");
}

// The report is checked in the order a user goes through it: the run and its total, the print, the
// filters, the drill-down on a cell, and the settlement started from a row. The last two act on
// the grid's current cell, so SetCurrentCell always comes before them.
TEST_F(Summary, PatientFeesAddUpDrillIntoTheLinesAndSettleOnlyWithTheRight) {
    TfrmZYSF_ZYBRFY_TJ0000 w;
    w.SetUpDefaults();
    w.FillLists();
    period(w, -30, 0);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery* rows = w.qryResult;
    // The total row is found by its text in the BRBLH0 column; its place in the list is not
    // assumed.
    const int total = rowOf(rows, "BRBLH0", "合计");
    ASSERT_GE(total, 0);
    EXPECT_EQ(cell(rows, total, "XMHJ00"), lineSum(-30, 0));
    EXPECT_TRUE(rows->DisplayText(total, "BRXM00").startsWith("共"));
    Money patients;
    for (int r = 0; r < rows->RecordCount(); ++r)
        if (r != total) patients += cell(rows, r, "XMHJ00");
    EXPECT_EQ(patients, cell(rows, total, "XMHJ00"));
    EXPECT_FALSE(column(w.grid, "GHRQ00")->Visible());
    EXPECT_EQ(column(w.grid, "GHKS02")->Title(), "诊查费");
    SaveWindowShot(w, "kavrel-patient-fees.png");
    // on an upright A4 page at the grid's own widths every shown column fits, the last one too
    const TLoadedParameters keptParameters = LoadedParameters;
    // An upright page is the narrow case for the columns, and "N" keeps the print from being
    // scaled down to fit. The copy taken above puts the parameters back right after the print.
    LoadedParameters.SF_USER_PageWidth = "210", LoadedParameters.SF_USER_PageHeigh = "297";
    LoadedParameters.SF_USER_PageDirect = "0", LoadedParameters.SF_PRINTSCALE = "N";
    const ReportDocument listed = PreviewedPages([&] { w.BtnPrint->click(); });
    LoadedParameters = keptParameters;
    ASSERT_GT(listed.pageCount(), 0) << ShownBoxes().toStdString();
    // The loop leaves the title of the last visible column, the one that would fall off the right
    // edge first.
    QString lastShown;
    for (int c = 0; c < w.grid->ColumnCount(); ++c)
        if (w.grid->Columns(c)->Visible()) lastShown = w.grid->Columns(c)->Title();
    expectEveryColumnOnThePage(listed, lastShown);
    EXPECT_TRUE(AllPageTexts(listed).contains("示范一院(全部)门诊病人费用统计表"));
    listed.writePdf("/tmp/kavrel-patient-fees.pdf");
    // by day, a name part with LIKE's own characters taken literally
    w.rbBRRQ->setChecked(true);
    w.edBRXM00->setText("记账");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(column(w.grid, "GHRQ00")->Title(), "日期");
    const int row = rowOf(w.qryResult, "BRBLH0", "YB961001");
    ASSERT_GE(row, 0);
    EXPECT_EQ(cell(w.qryResult, row, "XMHJ00"), Money::parse("48.20"));
    // The quote must not end the SQL text, and the percent sign and underscore must stand for
    // themselves; no patient's name contains the three, so no row is left.
    w.edBRXM00->setText("%_'");
    w.BtnQuery->click();
    EXPECT_EQ(w.qryResult->RecordCount(), 0);
    // the category and the fee class apart: the value carries a separator
    EXPECT_TRUE(w.edYBLB00->Values().value(1).contains(u'|'));

    // the drill-down on the item "99" opens the patient's lines of that item; elsewhere the filter
    w.rbBR00->setChecked(true);
    w.edBRXM00->setText("");
    // The item's id is 96990 but its BH0000 is 99, and the line moved to it turns up in GHKS99. Of
    // the patient's 48.20 that line makes 38.20, so the drill-down can be told from one that shows
    // all the patient's lines.
    testdb::exec("insert into BM_FPXM00 (FPXMID, XMMC00, BH0000) values (96990, '其他99', 99)");
    testdb::exec("update SF_FYMX00 set FPXMID = 96990 where DJH000 = 961100101 and XH0000 = 2");
    w.BtnQuery->click();
    const int patient = rowOf(w.qryResult, "BRBLH0", "YB961001");
    ASSERT_GE(patient, 0);
    EXPECT_EQ(cell(w.qryResult, patient, "GHKS99"), Money::parse("38.20"));
    // The row chooses the patient and the column the item; DrillDown reads both from the current
    // cell.
    w.grid->SetCurrentCell(patient, column(w.grid, "GHKS99")->Index());
    std::unique_ptr<QWidget> detail(w.DrillDown());
    auto* d = qobject_cast<TfrmZYSF_ZYBRFY_TJMX00*>(detail.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Label1->text(), "门诊号");
    EXPECT_EQ(d->Total(), Money::parse("38.20")) << "only the item's line";
    // The line gets item 15 before the made-up item is deleted, so that it never points to an item
    // that is gone.
    testdb::exec("update SF_FYMX00 set FPXMID = 15 where DJH000 = 961100101 and XH0000 = 2");
    testdb::exec("delete from BM_FPXM00 where FPXMID = 96990");

    // "结算": a fee class the report may not settle is refused; the right is the settlement's
    const int other = rowOf(w.qryResult, "BRBLH0", "YB960001");
    ASSERT_GE(other, 0);
    w.grid->SetCurrentCell(other, 0);
    // No window comes back and the reason is given in a box.
    EXPECT_EQ(w.Settle(), nullptr);
    EXPECT_EQ(ShownBoxes(), "提示:该病人对应的费别，系统不允许直接结算！");
    DialogHook::clear();
    w.grid->SetCurrentCell(patient, 0);
    QStringList asked;
    // Stands in for the settlement window: it writes down the arguments of the request and opens
    // nothing. The lambda refers to the local list, so the class has to be unregistered before the
    // test ends.
    RegisterWindowClass("TfrmMZSF_FYJS00", [&](const TWindowRequest& r) -> QWidget* {
        for (const auto& [k, v] : r.args) asked << k + "=" + v;
        return nullptr;
    });
    w.Settle();
    EXPECT_TRUE(asked.contains("SetAccountCategory=1")) << asked.join(",").toStdString();
    EXPECT_TRUE(asked.contains("edBRBLH0=YB961001"));
    EXPECT_TRUE(asked.contains("LoadPatient=961001"));
    // without the settlement's module the operator is refused before anything opens
    asked.clear();
    testdb::exec("update XT_XTMK00 set BZ0000 = '0' where MKNBMC = 'Action_FY_FYREG'");
    // With the module switched off Settle has to stop before it asks for the window, so the list
    // stays empty and a box is shown. The module is switched on again straight after the call.
    w.Settle();
    testdb::exec("update XT_XTMK00 set BZ0000 = '1' where MKNBMC = 'Action_FY_FYREG'");
    UnregisterWindowClass("TfrmMZSF_FYJS00");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(DialogHook::shown().isEmpty());
}

// 蒋八 (the demo's account patient) as the demo has him: nothing settled, 200.00 on his account.
void unsettleJiangBa() {
    // The order matters: the receipt lines and settlement lines are found through the receipts and
    // settlements of the patient, so these two go only after their lines. Documents then return to
    // JZDH00 = 0, which counts as unsettled, and the account to 200.
    testdb::exec("delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 = 9731);"
                 " delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 = 9731);"
                 " delete from SF_PJSYQK where BRID00 = 9731;"
                 " delete from SF_BRJFB0 where BRID00 = 9731 and JFBZ00 <> '0';"
                 " delete from SF_JZB000 where BRID00 = 9731;"
                 " update SF_BRFY00 set JZDH00 = 0 where BRID00 = 9731;"
                 " update SF_BRZHXX set ZYE000 = 200, XJYE00 = 200 where BRID00 = 9731 and JFLBID = 1");
}

// "结算" from the report while a desk settles the same patient, each on its own session: one
// settlement whichever presses first, the later press refused with the settlement's message and
// nothing booked for it, the account paid once.
TEST_F(Summary, SettlingFromTheReportBesideADeskSettlingTheSamePatientBooksOnce) {
    // Keeps the stored parameter for the length of the test, as the next statement changes it in
    // the database that all tests share.
    testdb::KeptParameters kept{{"SF_PJHSC0"}};
    testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'");  // serials from the books
    LoadedParameters.SF_CKBRABLHJS = "1";  // 蒋八's fee class settles from the report
    // the other desk: the cashier's login at another workstation, a session of its own, with the
    // totals its screen showed
    const auto deskSettles = [] {
        // A named connection of its own makes this a real second session with its own transaction;
        // on the main session the two settlements could not compete.
        DbConnection c(QStringLiteral("settle-beside-report"), DbConnection::Mode::Transactional);
        c.open(testdb::deskParams());
        c.begin();
        // The procedure returns its message in an output variable, which a DO block cannot hand
        // back. It is put into a session setting instead, local to the transaction, and so has to
        // be read before the commit or rollback below. The amount of 85 is what the desk's screen
        // showed as open.
        c.execute(QStringLiteral(
                      "DO $$ declare m varchar; s varchar; x1 numeric; x2 numeric; j numeric; d numeric; t numeric; p varchar; begin"
                      " CALL SP_SF_BRFY00_JS0000('0', to_char(sysdate()::date - 40, 'YYYYMMDD'), to_char(sysdate(), 'YYYYMMDD'), '0',"
                      " '1000007000731', 9731, 1, '蒋八', '男', 1, 85, 0, 0, 85, 0, '0', 0, 0, 85, 1, '另一收费台', 2001, '', '0', '0', 'N',"
                      " '0', 'N', x1, x2, j, d, d, d, d, d, d, d, d, d, d, m, s, t, p);"
                      " perform set_config('kv.test_message', coalesce(m, ''), true); end $$"),
                  {}, false);
        const DbResult r = c.execute(QStringLiteral("select current_setting('kv.test_message', true)"));
        const QString message = r.rows.isEmpty() ? QString() : r.rows.first().value(0).toString();
        // An empty message means that the settlement was booked and may be committed; with a
        // message everything the procedure did is rolled back.
        if (message.isEmpty()) c.commit();
        else c.rollback();
        c.close();
        return message;
    };
    // In both rounds the report's window loads the patient's fees first and only then does one
    // side press, so the later one always works with figures that are out of date.
    for (const bool reportFirst : {false, true}) {
        SCOPED_TRACE(reportFirst ? "the report's window presses first" : "the desk settles first");
        unsettleJiangBa();
        DialogHook::clear();
        TfrmZYSF_ZYBRFY_TJ0000 w;
        w.SetUpDefaults();
        w.FillLists();
        period(w, -30, 0);
        w.BtnQuery->click();
        const int row = rowOf(w.qryResult, "BRBLH0", "MZ0000009731");
        ASSERT_GE(row, 0);
        w.grid->SetCurrentCell(row, 0);
        DialogHook::pushAnswer(false);  // not only today's fees
        // The window deletes itself after a successful settlement; the QPointer turns null then,
        // which is what the wait below looks for.
        QPointer<TfrmMZSF_FYJS00> settle = qobject_cast<TfrmMZSF_FYJS00*>(w.Settle());
        ASSERT_TRUE(settle) << ShownBoxes().toStdString();
        // Otherwise the main session would still be inside the transaction of its reads when the
        // other desk settles.
        dm().DBHis.commit();  // the load's reads end, as the idle loop ends them
        DialogHook::clear();
        if (reportFirst) {
            DialogHook::pushAnswer(true);
            QTest::mouseClick(settle->BtnConfirm, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !settle; }, 10000)) << ShownBoxes().toStdString();
            EXPECT_EQ(deskSettles(), "病人的未结算费用已发生变化,请刷新后再结算!");
            EXPECT_EQ(q("select CZYXM0 from SF_JZB000 where BRID00 = 9731"), "演示收费员");
        } else {
            EXPECT_EQ(deskSettles(), "");
            DialogHook::pushAnswer(true);
            QTest::mouseClick(settle->BtnConfirm, Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_TRUE(settle) << "the refused window stays open";
            // The refusal keeps the window open, with no unit left in which the client has
            // written, so nothing of the refused settlement can be committed later.
            EXPECT_TRUE(ShownBoxes().contains("病人的未结算费用已发生变化,请核对后再结算!")) << ShownBoxes().toStdString();
            EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
            EXPECT_EQ(q("select CZYXM0 from SF_JZB000 where BRID00 = 9731"), "另一收费台");
            settle->close();
            // A closed window is deleted through a deferred event, which processEvents does not
            // deliver here; sending it makes sure the window is gone before the next round starts.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The same end in both orders: one settlement, no open document, and the account charged
        // once, 200.00 - 85.00 = 115.00. A second payment would have left 30.00.
        EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), "1");
        EXPECT_EQ(q("select count(*) from SF_BRFY00 where BRID00 = 9731 and JZDH00 = 0"), "0");
        EXPECT_EQ(m("select XJYE00 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), Money::parse("115.00"));
    }
    // Puts the patient back for the tests that follow.
    unsettleJiangBa();
}

// The demo's card deposits: IC_SFDM names the deposit item the card issue charges, and the income
// month holds deposits before it, deposits and returns in it, so the print's block shows figures.
TEST_F(Summary, TheDemosCardDepositsFillTheOutpatientIncomeDepositBlock) {
    // The stored values are checked first and then set as loaded parameters, which are what the
    // window works with.
    EXPECT_EQ(q("select trim(VALUE0) from XT_XTCS00 where NAME00 = 'IC_SFDM'"), "900");
    EXPECT_EQ(q("select trim(VALUE0) from XT_XTCS00 where NAME00 = 'SF_MZRSRBBSFXSJZKYJ'"), "Y");
    LoadedParameters.IC_SFDM = 900;
    LoadedParameters.SF_MZRSRBBSFXSJZKYJ = "Y";
    TfrmMZSF_MZSR00_BB w;
    w.SetUpDefaults();
    w.FillLists();
    period(w, -30, 0);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // Deposits before the period, those paid in within it, and those returned within it as a
    // negative amount. The closing figure is the plain sum of the three, so the returns need no
    // subtraction.
    const auto deposit = w.ReadDeposit();
    EXPECT_GT(deposit.before, Money()) << "deposits before the month";
    EXPECT_GT(deposit.increase, Money());
    EXPECT_LT(deposit.decrease, Money()) << "cards returned in the month";
    EXPECT_EQ(deposit.increase, lineSum(-30, 0, "and m.XMBH00 = 900 and m.HJJE00 > 0"));
    EXPECT_EQ(deposit.decrease, lineSum(-30, 0, "and m.XMBH00 = 900 and m.HJJE00 < 0"));
    const ReportDocument pages = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GT(pages.pageCount(), 0) << ShownBoxes().toStdString();
    const QString text = AllPageTexts(pages);
    // The bars on both sides make sure that a whole cell matches; ".50" alone would also be found
    // inside "12.50".
    for (const Money& v : {deposit.before, deposit.increase, deposit.decrease, deposit.after()})
        EXPECT_TRUE(text.contains(u'|' + v.format("#.00") + u'|')) << v.toDbText().toStdString() << " " << text.toStdString();
    pages.writePdf("/tmp/c67-card-deposits.pdf");
    // "#.00": under a yuan no leading zero
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, JFLBID, CZRQ00, CZSJ00) values"
                 " (967199001, 967001, 0, 0.50, 0, to_char(current_date - 50, 'YYYYMMDD'), '09:00:00');"
                 " insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000) values (967199001, 96998, 0.50, 1)");
    // A deposit of 0.50 dated 50 days back lies before the period of 30 days, so it is in the
    // opening figure alone: .50 + .00 + .00 = .50. The print is made without a new query, as it
    // reads the deposit afresh.
    LoadedParameters.IC_SFDM = 96998;
    const QString small = AllPageTexts(PreviewedPages([&] { w.BtnPrint->click(); }));
    testdb::exec("delete from SF_FYMX00 where DJH000 = 967199001; delete from SF_BRFY00 where DJH000 = 967199001");
    EXPECT_TRUE(small.contains("|前期结存|.50|本期增加|.00|本期减少|.00|本期结存|.50|")) << small.toStdString();
}

// The report has two levels of value columns and a separate list by item and department. Titles
// and prints have to describe the run on screen, even when the controls have been changed since.
TEST_F(Summary, DepartmentDailyAddsUpInEachLayoutAndTitlesTheLastRun) {
    TfrmZYSF_KDBQ00_RBB000 w;
    w.SetUpDefaults();
    w.FillLists();
    period(w, -30, 0);
    EXPECT_TRUE(w.ckCFKS00->isChecked());
    EXPECT_EQ(w.edYBLB00->currentText(), "所有病人");
    struct Case {
        QString level, radio, column;
    };
    for (const Case& c : {Case{"0", "Ra_all", "m.HJJE00"}, Case{"0", "Ra_jm", "m.JMJE00"}, Case{"1", "Ra_all", "m.HJJE00"}}) {
        SCOPED_TRACE((c.level + c.radio).toStdString());
        ASSERT_TRUE(w.CB_TJLB->SelectValue(c.level));
        w.findChild<QRadioButton*>(c.radio)->setChecked(true);
        w.BtnQuery->click();
        ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
        const TGridQuery* rows = w.qryResult;
        const int total = rowOf(rows, "BMBH00", "999999999");
        ASSERT_GE(total, 0);
        EXPECT_EQ(rows->DisplayText(total, "BMMC00"), " 总 计");
        EXPECT_EQ(cell(rows, total, "XMHJ00"), lineSum(-30, 0, {}, c.column));
        Money departments;
        for (int r = 0; r < rows->RecordCount(); ++r) {
            Money values;
            // SFXM99 counts registrations, so it shares the prefix of the amounts but would spoil
            // their sum.
            for (int f = 0; f < rows->FieldCount(); ++f) {
                const QString name = rows->FieldName(f).toUpper();
                if (name.startsWith("SFXM") && name != "SFXM99") values += cell(rows, r, name);
            }
            EXPECT_EQ(values, cell(rows, r, "XMHJ00")) << r;
            if (r != total) departments += cell(rows, r, "XMHJ00");
        }
        EXPECT_EQ(departments, cell(rows, total, "XMHJ00"));
        EXPECT_EQ(column(w.grid, "SFXM99")->Title(), "挂号人次");
        EXPECT_TRUE(column(w.grid, "SFXM99")->Visible());
        if (c.level == "1") SaveWindowShot(w, "kavrel-department-daily.png");
        if (c.level == "0") {
            EXPECT_EQ(column(w.grid, "SFXM02")->Title(), "诊查费");
            // Columns without a title of their own at this level are hidden, not shown empty.
            EXPECT_FALSE(column(w.grid, "SFXM04")->Visible()) << "no invoice item 4";
            EXPECT_FALSE(column(w.grid, "SFXM98")->Visible()) << "the consumables only by executing department";
        } else {
            EXPECT_EQ(column(w.grid, "SFXM80")->Title(), "其它");
        }
    }
    // "减免" passes "3": the title names it, and keeps the last run's words after the controls change
    ASSERT_TRUE(w.CB_TJLB->SelectValue("0"));
    w.Ra_jm->setChecked(true);
    w.BtnQuery->click();
    EXPECT_EQ(w.Title(), "示范一院(全部)门诊科室收入日报表(所有病人,按开单科室统计)(减免)");
    w.Ra_all->setChecked(true);
    w.ckZXKS00->setChecked(true);
    EXPECT_TRUE(w.Title().endsWith("按开单科室统计)(减免)"));
    // Checked with the fee kind already changed, which is why the title of the last run must also
    // be the one that goes to print.
    EXPECT_EQ(SpecialPrintTexts(w.BtnTSDY).title, w.Title()) << "the prints are off once the fee kind changed";
    // the item-department list: its amounts add up to the lines; a department nobody has is refused
    w.CK_XM->setChecked(true);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    Money listed;
    // The list has no total row, so all its rows together give the lines' sum once.
    for (int r = 0; r < w.qryResult->RecordCount(); ++r) listed += cell(w.qryResult, r, "XMJE01");
    EXPECT_EQ(listed, lineSum(-30, 0));
    EXPECT_EQ(column(w.grid, "XMMC02")->Title(), "科室");
    // -1 stands for all departments; a name from the list is turned into its code, as 9902 for the
    // next one.
    EXPECT_EQ(w.DepartmentCode(), "-1");
    w.edZXKSMC->setEditText("东院内科");
    EXPECT_EQ(w.DepartmentCode(), "9902");
    w.edZXKSMC->setEditText("不存在的科室");
    w.BtnQuery->click();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].title, "门诊科室收入日报表统计失败!");
}

TEST_F(Summary, OutpatientIncomePairsItemsWithHowTheyWerePaidAndReadsTheCardDeposit) {
    TfrmMZSF_MZSR00_BB w;
    w.SetUpDefaults();
    w.FillLists();
    period(w, -30, 0);
    EXPECT_FALSE(w.edHSXM00->isVisibleTo(&w));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery* rows = w.qryResult;
    Money items, paid;
    Money itemTotal, paidTotal;
    // A row holds two independent lists side by side, items on the left and ways of payment on the
    // right. They can have different lengths, so each half is tested for "合计" by its own name
    // column. All four sums must equal the lines' sum.
    for (int r = 0; r < rows->RecordCount(); ++r) {
        (rows->DisplayText(r, "XMMC01") == "合计" ? itemTotal : items) += cell(rows, r, "XMJE01");
        (rows->DisplayText(r, "XMMC02") == "合计" ? paidTotal : paid) += cell(rows, r, "XMJE02");
    }
    EXPECT_EQ(items, lineSum(-30, 0));
    EXPECT_EQ(itemTotal, items);
    EXPECT_EQ(paid, items);
    EXPECT_EQ(paidTotal, items);
    EXPECT_FALSE(column(w.grid, "XMBH01")->Visible());
    EXPECT_EQ(column(w.grid, "XMMC02")->Title(), "项目名称");
    // another fee kind: the left pair alone
    w.Ra_zf->setChecked(true);
    w.BtnQuery->click();
    // The field is not merely hidden but missing from the result, as the ways of payment are
    // listed only for the full amount.
    EXPECT_EQ(w.qryResult->FieldIndex("XMMC02"), -1);
    EXPECT_EQ(w.Title(), "示范一院(全部)门诊收入报表(自付)");
    // a category name on two rows runs once and counts its patients once
    // (the categories are put back at the end: the test program's later tests share the database)
    testdb::exec("create table kv_test_ybbrlb as select * from IC_YBBRLB");
    // Two more rows with the same category code and, after the update, the same name. A run made
    // once per row, or a join that multiplies the patients, would give a multiple of the right
    // sum.
    testdb::exec("insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, YBZXLB) values (96, '1', '双行类别', '1'), (97, '1', '双行类别', '1')");
    testdb::exec("update IC_YBBRLB set YBMC00 = '双行类别' where YBLB00 = '1'");
    // The boxes were filled before the name existed and have to be filled again for it to be
    // chosen.
    w.FillLists();
    w.Ra_all->setChecked(true);
    w.edFBMC00->setCurrentText("双行类别");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(w.Batches().size(), 1);
    Money category;
    for (int r = 0; r < w.qryResult->RecordCount(); ++r)
        if (w.qryResult->DisplayText(r, "XMMC01") != "合计") category += cell(w.qryResult, r, "XMJE01");
    EXPECT_EQ(category, lineSum(-30, 0, "and d.BRID00 in (select BRID00 from BM_BRXXB0 where YBLB00 = '1')"));
    EXPECT_EQ(w.CategoryLine(), "    费别:双行类别");
    // the card deposit: one statement over the deposit item's lines
    LoadedParameters.IC_SFDM = 96004;
    const auto deposit = w.ReadDeposit();
    // The opening figure takes everything strictly before the first moment of the period, so a
    // deposit at 00:00:00 of the first day counts as an increase and is in no figure twice.
    EXPECT_EQ(deposit.before, m(QString("select coalesce(sum(m.HJJE00), 0) from SF_FYMX00 m join SF_BRFY00 d on d.DJH000 = m.DJH000"
                                        " where m.XMBH00 = 96004 and (d.CZRQ00, d.CZSJ00) < ('%1', '00:00:00')").arg(day(-30))));
    EXPECT_EQ(deposit.increase, lineSum(-30, 0, "and m.XMBH00 = 96004 and m.HJJE00 > 0"));
    EXPECT_EQ(deposit.after(), deposit.before + deposit.increase + deposit.decrease);
    // no movement: ".00" on the print
    LoadedParameters.SF_MZRSRBBSFXSJZKYJ = "Y";
    // No line has this item, so the block is printed with zeros, which appear as ".00".
    LoadedParameters.IC_SFDM = 96999;
    const ReportDocument pages = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GT(pages.pageCount(), 0) << ShownBoxes().toStdString();
    const QString text = AllPageTexts(pages);
    EXPECT_TRUE(text.contains("就诊卡押金")) << text.toStdString();
    EXPECT_TRUE(text.contains("日期:" + date(-30).toString("yyyy-MM-dd")));
    EXPECT_TRUE(text.contains("|.00|"));
    pages.writePdf("/tmp/kavrel-outpatient-income.pdf");
    const auto s = SpecialPrintTexts(w.BtnTSDY);
    EXPECT_TRUE(s.period.startsWith("统计时间:"));
    EXPECT_TRUE(s.period.endsWith("    费别:双行类别"));
    // The whole table is emptied and filled from the copy, because the update has renamed existing
    // rows besides the two inserted ones.
    testdb::exec("delete from IC_YBBRLB");
    testdb::exec("insert into IC_YBBRLB select * from kv_test_ybbrlb");
    testdb::exec("drop table kv_test_ybbrlb");
}

// Rows are items, columns are departments. The grouping decides which rows come and where the
// total stands: first for every item, last for a single invoice item.
TEST_F(Summary, ItemStatisticsCrossesItemsWithDepartmentsInEveryGrouping) {
    TfrmZYSF_ZYKSXM_BB w;
    w.SetUpDefaults();
    w.FillLists();
    period(w, -30, 0);
    EXPECT_TRUE(w.rbZXKS->isChecked());
    EXPECT_FALSE(w.CheckBox1->isEnabled());
    // CheckBox1 can be used only while the report goes by KDKS; the default is the other choice,
    // rbZXKS.
    w.rbKDKS->click();
    EXPECT_TRUE(w.CheckBox1->isEnabled());
    // every item, the total first
    w.edXMLB->setCurrentIndex(w.edXMLB->count() - 1);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery* rows = w.qryResult;
    ASSERT_GT(rows->RecordCount(), 1);
    EXPECT_EQ(rows->DisplayText(0, "XMMC00"), " 总 计");
    EXPECT_EQ(cell(rows, 0, "XMHJ00"), lineSum(-30, 0));
    for (int r = 0; r < rows->RecordCount(); ++r) EXPECT_EQ(valueSum(rows, r, "SFXM"), cell(rows, r, "XMHJ00")) << r;
    EXPECT_TRUE(column(w.grid, "SFJE00")->Visible());
    // Which department a column stands for is decided anew in each run and stored under its batch
    // number, so the expected title is looked up for column 01 of the last batch.
    EXPECT_EQ(column(w.grid, "SFXM01")->Title(),
              q(QString("select trim(b.BMMC00) from BM_GHKSTJ_KSDY00 k join BM_BMBM00 b on b.BMBH00 = k.GHKSBH"
                        " where k.ID0000 = %1 and k.BH0000 = '01'").arg(w.LastBatch())));
    EXPECT_FALSE(column(w.grid, "SFXM200")->Visible());
    // by invoice item: the groups add up to the total; one invoice item: its own total
    w.edXMLB->setCurrentIndex(0);
    w.BtnQuery->click();
    EXPECT_FALSE(column(w.grid, "SFJE00")->Visible());
    Money groups;
    for (int r = 0; r < w.qryResult->RecordCount(); ++r)
        if (w.qryResult->DisplayText(r, "XMMC00") != " 总 计") groups += cell(w.qryResult, r, "XMHJ00");
    // Only items with an MZFPID belong to a group, so the groups are held against those lines and
    // not against all.
    EXPECT_EQ(groups, lineSum(-30, 0, "and m.XMBH00 in (select SFXMID from BM_YYSFXM where MZFPID is not null)"));
    w.edXMLB->setCurrentText("诊查费");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const int last = w.qryResult->RecordCount() - 1;
    EXPECT_EQ(w.qryResult->DisplayText(last, "XMMC00"), " 总 计");
    Money own;
    for (int r = 0; r < last; ++r) own += cell(w.qryResult, r, "XMHJ00");
    EXPECT_EQ(cell(w.qryResult, last, "XMHJ00"), own);
    // quantities: counts with their fractions, a zero empty
    w.ckSLTJ->click();
    w.edXMLB->setCurrentIndex(w.edXMLB->count() - 1);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // Quantities take the place of amounts. The expected sum reads XMSL00, with a missing quantity
    // counted as 0.
    EXPECT_EQ(cell(w.qryResult, 0, "XMHJ00"), lineSum(-30, 0, {}, "coalesce(m.XMSL00, 0)"));
    EXPECT_EQ(w.Title(), "示范一院(全部)门诊科室项目报表");
    // SF_BBTJSFJQZDS: 150 department columns, 241 to 250 kept
    EXPECT_EQ(TfrmZYSF_ZYKSXM_BB::DepartmentColumns().size(), 250);
    // The list is put together on each call from the current parameter. Columns 1 to 140 and 241
    // to 250 remain, 140 + 10 = 150, so SFXM141 is the first to go.
    LoadedParameters.SF_BBTJSFJQZDS = "Y";
    const QStringList cut = TfrmZYSF_ZYKSXM_BB::DepartmentColumns();
    EXPECT_EQ(cut.size(), 150);
    EXPECT_FALSE(cut.contains("SFXM141"));
    EXPECT_TRUE(cut.contains("SFXM241"));
    // a fee class nobody has: the mode's message
    w.edFBMC00->setEditText("没有的费别");
    w.BtnQuery->click();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].title, "门诊科室项目统计失败!");
}

TEST_F(Summary, ItemStatisticsFillsTwoHundredAndFiftyDepartmentColumnsInOnePass) {
    // 250 departments with one line each today, and one more refused
    testdb::exec("insert into BM_BMBM00 (BMBH00, BMMC00, YYID00) select 970000 + i, '统计科室' || i, '001' from generate_series(1, 251) i");
    // The document is dated tomorrow and the period covers only that day, so the demo's own
    // charges stay out and the total is exactly 250 lines of 1.00.
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, JFLBID, CZRQ00, CZSJ00) values (971000001, 960001, 0, 250.00, 0, "
                 "to_char(current_date + 1, 'YYYYMMDD'), '09:00:00')");
    testdb::exec("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMSL00, KDKS00, ZXKS00, FPXMID) select 971000001, 96001, 1.00, i, 1, "
                 "970000 + i, 970000 + i, 2 from generate_series(1, 250) i");
    TfrmZYSF_ZYKSXM_BB w;
    w.SetUpDefaults();
    w.FillLists();
    period(w, 1, 1);
    w.edXMLB->setCurrentIndex(w.edXMLB->count() - 1);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(cell(w.qryResult, 0, "XMHJ00"), Money::parse("250.00"));
    // Department 970250 has to land in the last column, with its own 1.00 and its own name.
    EXPECT_EQ(cell(w.qryResult, 0, "SFXM250"), Money::parse("1.00"));
    EXPECT_EQ(column(w.grid, "SFXM250")->Title(), "统计科室250");
    EXPECT_EQ(valueSum(w.qryResult, 0, "SFXM"), Money::parse("250.00"));
    // The 251st department has no column left. The run has to refuse with a message that names the
    // limit, as dropping the department would make the total wrong without a sign.
    testdb::exec("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMSL00, KDKS00, ZXKS00, FPXMID) values (971000001, 96001, 1.00, 251, 1, "
                 "970251, 970251, 2)");
    w.BtnQuery->click();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_TRUE(DialogHook::shown()[0].text.contains("250") || DialogHook::shown()[0].detail.contains("250") ||
                ShownBoxes().contains("250")) << ShownBoxes().toStdString();
    // Lines, document, then departments. The range goes up to 970251 because one more department
    // than columns was created.
    testdb::exec("delete from SF_FYMX00 where DJH000 = 971000001");
    testdb::exec("delete from SF_BRFY00 where DJH000 = 971000001");
    testdb::exec("delete from BM_BMBM00 where BMBH00 between 970001 and 970251");
}

// Both windows store their rows in the same table, kept apart by batch number. The second run
// comes before the first window's figures are checked, so a clash would show.
TEST_F(Summary, TwoUsersWithDifferentPeriodsKeepTheirOwnBatches) {
    TfrmMZSF_MZSR00_RBB000 a, b;
    for (TfrmMZSF_MZSR00_RBB000* w : {&a, &b}) {
        w->SetUpDefaults();
        w->FillLists();
    }
    period(a, -30, 0);
    period(b, -3, -3);
    a.BtnQuery->click();
    b.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_NE(a.LastBatch(), b.LastBatch());
    // the first window's rows stay its own after the second ran
    EXPECT_EQ(cell(a.qryResult, a.qryResult->RecordCount() - 1, "XMHJ00"), lineSum(-30, 0));
    EXPECT_EQ(cell(b.qryResult, b.qryResult->RecordCount() - 1, "XMHJ00"), lineSum(-3, -3));
    // The stored rows are checked too: the first batch's total row, DYID00 = 1, still holds the
    // whole month.
    EXPECT_EQ(m(QString("select sum(XMHJ00) from BM_GHKSTJ where ID0000 = %1 and DYID00 = 1").arg(a.LastBatch())), lineSum(-30, 0));
}

TEST_F(Summary, ARunLeavesTheWindowsOpenUnitAloneAndClosingRollsNothingBack) {
    // a charge open on the main session beside the report
    ExecSql("update BM_BRXXB0 set BRXM00 = '未提交' where BRID00 = 961001");
    {
        // The window lives in a block of its own, so that both its closing and its destruction lie
        // behind the checks that follow.
        TfrmZYSF_ZYBRFY_TJ0000 w;
        w.SetUpDefaults();
        w.FillLists();
        period(w, -30, 0);
        w.BtnQuery->click();
        ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
        w.close();
    }
    // The change made before the window opened is still pending. The test's own session sees the
    // old name, so it was not committed; the main session sees the new one, so it was not rolled
    // back.
    EXPECT_TRUE(dm().DBHis.inTransaction());
    EXPECT_EQ(q("select BRXM00 from BM_BRXXB0 where BRID00 = 961001"), "月报记账病人") << "not committed";
    DbQuery main(&dm().DBHis);
    main.SetSql("select BRXM00 from BM_BRXXB0 where BRID00 = 961001");
    main.Open();
    EXPECT_EQ(main.Field(0).AsString(), "未提交") << "the window's close rolled nothing back";
    main.Close();
    // Takes back the pending change, so the patient keeps the demo's name.
    ExecSql("RollBack");
}

}  // namespace test_incomesummary
