// The registration statistics by department, category and doctor and the doctors' workload over
// the demo month: every figure against a bare sum of the same rows, the drill-downs, the set-up
// dialog's refusals, and no work rows left behind.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "foundation/parametercache.h"
#include "previewpages.h"
#include "reportfixture.h"
#include "printing/printframe.h"
#include "reports/workloadreports.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <cmath>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimeEdit>

namespace test_workloadreports {

using reportfixture::date;
using reportfixture::day;
using reportfixture::q;

// The tests share one pattern: set the window up, click its query button, assert that no box was
// shown, then find a row by its displayed label and compare its raw value with a plain SQL sum.
// The no-box check comes first because a failed run would make the later figures meaningless.
class Workload : public reportfixture::ReportTest {
protected:
    // WorkloadSecondDesk.Child has no fixture and repeats the SF_CJFY setting by hand, so a change
    // here has to be made there too, or the two desks would count under different settings.
    void DeskSettings() override {
        DemoCashier();
        LoadedParameters.SF_CJFY = "Y";
    }
    // The period set here has to match weekWhere(): six days back through today, seven calendar
    // days in all.
    static void week(ReportWindow& w) { Days(w, -6); }
    // PostgreSQL compares the pairs left to right, date first and time on a tie, so 23:59:59 of
    // the last day is inside and no date arithmetic is needed. The column names carry no alias; a
    // query that joins another table with the same columns must qualify them itself.
    static QString weekWhere() {
        return QString("(CZRQ00, CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')").arg(day(-6), day(0));
    }
    // Gives the first row whose displayed text, trimmed, equals the value, or -1 when there is
    // none. Trimming matters because report labels may be padded. A -1 is no valid row index, so
    // most callers assert on the result before reading a field with it.
    static int rowOf(const TGridQuery& r, const QString& field, const QString& value) {
        for (int i = 0; i < r.RecordCount(); ++i)
            if (r.DisplayText(i, field).trimmed() == value) return i;
        return -1;
    }
    // Reads the stored value and not the display text, so grid formatting has no part in the
    // comparison. The result is text: an expected sum usually needs the numeric(16,2) cast, since
    // "12" and "12.00" would differ as strings.
    static QString number(const TGridQuery& r, int row, const QString& field) {
        return r.Field(row, r.FieldIndex(field)).AsString();
    }
};

TEST_F(Workload, CategoryStatisticsCountEachDepartmentAndDrillIntoTheDailyList) {
    // a category numbered above 39 counts in the total but has no column
    testdb::exec("insert into BM_GHLBB0 (LBBH00, LBMC00) values (45, '夜间门诊') on conflict do nothing");
    // One demo registration moves to category 45, so the department total has to include a
    // registration that none of the category columns shows.
    testdb::exec(QString("update SF_BRXXB0 set GHLB00 = '45' where GHID00 = 960000001 + 0 * 100"));
    TfrmMZSF_GHLBTJ w;
    w.SetUpDefaults();
    week(w);
    // Taken before the run: an equal count afterwards shows that the run removed the rows it put
    // into the work table.
    const QString before = q("select count(*) from BM_GHKSTJ");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // This is a reference to the window's own query, so after another click it shows the new rows.
    // Row numbers found earlier must then be looked up again.
    const TGridQuery& r = *w.qryResult;
    const int bone = rowOf(r, "GHRQ00", "骨科");
    ASSERT_GE(bone, 0);
    // No category condition here, so registrations of category 45 are part of the expected total,
    // while the next check limits itself to category 1.
    EXPECT_EQ(number(r, bone, "XMHJ00"), q("select sum(GHCS00)::numeric(16,2) from VW_SF_GHLSXX where GHKSMC = '骨科' and " + weekWhere()));
    EXPECT_EQ(number(r, bone, "GHKS01"),
              q("select sum(GHCS00)::numeric(16,2) from VW_SF_GHLSXX where GHKSMC = '骨科' and GHLB00 = '1' and " + weekWhere()));
    // captions by category number; an unknown number hidden; nothing stays in the result table
    TDBGridEh* g = w.grid;
    // Columns are found by field name, not position. The names are upper-cased first, so the case
    // used by the database or the grid does not matter.
    for (int i = 0; i < g->ColumnCount(); ++i) {
        const QString f = g->Columns(i)->FieldName().toUpper();
        if (f == "GHKS01") {
            EXPECT_EQ(g->Columns(i)->Title(), q("select LBMC00 from BM_GHLBB0 where LBBH00 = 1"));
        }
        if (f == "GHKS38") {
            EXPECT_FALSE(g->Columns(i)->Visible());
        }
        if (f == "GHKS61") {
            EXPECT_EQ(g->Columns(i)->Title(), "初诊");
        }
    }
    EXPECT_EQ(q("select count(*) from BM_GHKSTJ"), before);
    // the drill-down: the department's registrations of the period
    g->SetCurrentCell(bone, 0);
    // The caller owns the window that DrillDown returns; the unique_ptr frees it at the end of the
    // test.
    std::unique_ptr<TfrmMZSF_GHQK00_BB> list(w.DrillDown());
    ASSERT_TRUE(list);
    // The list is fetched to its end before counting, so the comparison is with the complete list
    // and not with a first portion of it.
    list->qryResult->FetchAll();
    EXPECT_EQ(QString::number(list->qryResult->RecordCount()),
              q(QString("select count(*) from VW_SF_GHLSXX where GHKSMC = '骨科' and CZRQ00 between '%1' and '%2'").arg(day(-6), day(0))));
    // the special print's sign-off takes the leaders' places at the named site
    Tparameter cache;
    cache.append({"LeaderSignatureSiteCode", "H001"});
    // The session keeps a plain pointer to this local object, so it must be put back before the
    // test ends. The checks in between are EXPECTs, which do not leave the function early; an
    // ASSERT here could leave the pointer dangling.
    LoginSession.ParamCache = &cache;
    EXPECT_TRUE(w.Spec().specialNote(w).startsWith("审核人:_________    制表人: 演示收费员"));
    // Same parameter cache, different site: once the session's hospital equals the configured H001
    // the sign-off line changes, so the choice depends on both values.
    LoginSession.HospitalId = "H001";
    EXPECT_TRUE(w.Spec().specialNote(w).startsWith("分管领导:       科主任:       审核人:       制表人: 演示收费员"));
    LoginSession.ParamCache = savedSession_.ParamCache;
}

TEST_F(Workload, TheMonthlyCalendarShowsOnlyTheFromDateOnTheFirstOfItsMonth) {
    TfrmMZSF_GHLBTJ w;
    w.SetUpDefaults();
    // The window has to be shown: isVisible() is false for each child of a hidden window, so the
    // two hidden-field checks would pass without proving anything and the last check would fail.
    w.show();
    w.edFromDate->setDate(QDate(2026, 12, 17));
    // Ticking the box moves the from date to the first of its month, here from 17 to 1 December
    // 2026, and hides the other period fields. Unticking it brings the to date back.
    w.chk_yf->setChecked(true);
    EXPECT_EQ(w.edFromDate->date(), QDate(2026, 12, 1));
    EXPECT_FALSE(w.edToDate->isVisible());
    EXPECT_FALSE(w.edFromTime->isVisible());
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& r = *w.qryResult;
    ASSERT_GT(r.RecordCount(), 10);
    // the first week's day numbers: December 2026 begins on a Tuesday
    EXPECT_EQ(r.DisplayText(0, "ZTIAN0"), "");
    // The cell is compared untrimmed: the five spaces on each side of the day number are part of
    // the expected text.
    EXPECT_EQ(r.DisplayText(0, "ZER000"), "     1日     ");
    EXPECT_EQ(w.MonthlyTitle(), "示范一院2026年12月门诊诊疗量情况表");
    w.chk_yf->setChecked(false);
    EXPECT_TRUE(w.edToDate->isVisible());
}

TEST_F(Workload, DepartmentStatisticsAndValidRegistrationsMatchTheHistory) {
    TfrmMZSF_GHKS00_TJ0000 w;
    w.SetUpDefaults();
    week(w);
    // The two counts are joined as text, not added: 3 and 5 give "35". A row gained in one table
    // and lost in the other would therefore still show, where a sum would stay 8.
    const QString before = q("select count(*) from BM_YYSFTJ") + q("select count(*) from BM_GHKSTJ_KSDY00");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const int total = rowOf(*w.qryResult, "BMMC00", "合计");
    ASSERT_GE(total, 0);
    // The total row is checked against the whole week with no department condition, so a
    // registration dropped from the department rows and the total alike would be noticed.
    EXPECT_EQ(number(*w.qryResult, total, "XMHJ00"), q("select sum(GHCS00)::numeric(16,2) from VW_SF_GHLSXX where " + weekWhere()));
    EXPECT_EQ(q("select count(*) from BM_YYSFTJ") + q("select count(*) from BM_GHKSTJ_KSDY00"), before);

    TfrmMZSF_ysyxghtj d;
    d.SetUpDefaults();
    d.FillLists();
    // After FillLists the department box stands at "-1". The run below leaves it there, and the
    // expected sums have no department condition.
    EXPECT_EQ(d.ECB_ksmc->CurrentValue(), "-1");
    week(d);
    d.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const int zhang = rowOf(*d.qryResult, "GHRQ00", "张伟");
    ASSERT_GE(zhang, 0);
    // The row is found by the displayed name and the expected sum uses the doctor's number, 201.
    // Both must mean the same demo doctor for the figures to agree.
    EXPECT_EQ(number(*d.qryResult, zhang, "GHKS71"),
              q("select sum(GHCS00)::numeric(16,2) from VW_SF_GHLSXX where JZYS00 = 201 and " + weekWhere()));
    d.grid->SetCurrentCell(zhang, 0);
    // The daily list is checked by doctor name and date range, the way the row identifies the
    // doctor, while the count above went by number.
    std::unique_ptr<TfrmMZSF_GHQK00_BB> list(d.DrillDown());
    ASSERT_TRUE(list);
    list->qryResult->FetchAll();
    EXPECT_EQ(QString::number(list->qryResult->RecordCount()),
              q(QString("select count(*) from VW_SF_GHLSXX where JZYSXM = '张伟' and CZRQ00 between '%1' and '%2'").arg(day(-6), day(0))));
}

TEST_F(Workload, AmountModeCountsALineInOverlappingSlotsOnceAndOpensTheFeeLines) {
    TfrmMZSF_YSGZL0_TJ0000 w;
    w.SetUpDefaults();
    w.FillLists();
    week(w);
    // Setup runs the callback on the slot dialog. Row 1 of its grid stands for the period of the
    // window's date fields, so the test adds its own slots from row 2 on, with the start in column
    // 1 and the end in column 2.
    w.PageControl1->setCurrentIndex(0);  // invoice items
    // a second slot inside the first, a third one day a month ago
    w.Setup([&](TfrmMZSF_SetupGHTJ0& d) {
        // Clearing the first entry leaves the doctor as the one active dimension. Dimensions(true)
        // still lists both names afterwards, while DimensionText() gives just the checked one,
        // "就诊医生,".
        d.ListBox1->item(0)->setCheckState(Qt::Unchecked);  // by doctor only
        d.StringGrid->setRowCount(4);
        // A slot's text is the day followed directly by the time, with no space between. This
        // slot, from two days ago to yesterday, lies wholly inside the week.
        d.StringGrid->setItem(2, 1, new QTableWidgetItem(day(-2) + "00:00:00"));
        d.StringGrid->setItem(2, 2, new QTableWidgetItem(day(-1) + "23:59:59"));
        d.StringGrid->setItem(3, 1, new QTableWidgetItem(day(-20) + "08:00:00"));
        d.StringGrid->setItem(3, 2, new QTableWidgetItem(day(-20) + "12:00:00"));
        d.BitBtn1->click();
    });
    EXPECT_EQ(w.Dimensions(true), QStringList({"就诊医生", "挂号类别"}));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(w.DimensionText(), "就诊医生,");
    // The reference outlives the later runs on the accounting page and the grouped variant, which
    // is why the total row is looked up again after them.
    const TGridQuery& r = *w.qryResult;
    const int total = rowOf(r, "ZWXM00", "总 计");
    ASSERT_GE(total, 0);
    // The inner slot does not appear here because the week already covers it: a 10.00 line from
    // yesterday lies in two slots and must add 10.00, not 20.00. The slot of twenty days ago is
    // joined with "or". arg() fills both places of %3 with the same day.
    const QString lines = QString("from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000 where ((d.CZRQ00, d.CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')"
                                  " or (d.CZRQ00, d.CZSJ00) between ('%3', '08:00:00') and ('%3', '12:00:00'))")
                              .arg(day(-6), day(0), day(-20));
    EXPECT_EQ(number(r, total, "XMHJ00"), q("select sum(m.HJJE00)::numeric(16,2) " + lines));
    const int zhang = rowOf(r, "ZWXM00", "张伟");
    ASSERT_GE(zhang, 0);
    // Here the doctor is taken from the fee line (KDYS00), whereas the registration figure further
    // down goes by the doctor of the registration (JZYS00).
    EXPECT_EQ(number(r, zhang, "XMHJ00"), q("select sum(m.HJJE00)::numeric(16,2) " + lines + " and m.KDYS00 = 201"));
    // registrations over the pickers' period only
    EXPECT_EQ(number(r, total, "SFXM179"), q("select sum(GHCS00)::numeric(16,2) from VW_SF_GHLSXX v join BM_BRXXB0 p on p.BRID00 = v.BRID00 where " + weekWhere()));
    // The join to BM_BRXXB0 leaves out registrations with no patient row, so the expected count
    // follows the same rule for the doctor as for the total.
    EXPECT_EQ(number(r, zhang, "SFXM179"),
              q("select sum(GHCS00)::numeric(16,2) from VW_SF_GHLSXX v join BM_BRXXB0 p on p.BRID00 = v.BRID00 where JZYS00 = 201 and " + weekWhere()));
    // the consultation column: its invoice item's name; the popup lists the lines behind the cell
    int col = -1;
    // The column's field name is built from the item's number in BM_FPXM00, padded to two digits:
    // number 3 gives SFXM03. Renumbering the item in the demo data therefore does not break the
    // search.
    for (int i = 0; i < w.grid->ColumnCount(); ++i)
        if (w.grid->Columns(i)->FieldName().toUpper() == "SFXM" + q("select lpad(BH0000::text, 2, '0') from BM_FPXM00 where FPXMID = 2")) col = i;
    ASSERT_GE(col, 0);
    EXPECT_EQ(w.grid->Columns(col)->Title(), q("select XMMC00 from BM_FPXM00 where FPXMID = 2"));
    w.grid->SetCurrentCell(zhang, col);
    // DrillDown returns a plain QWidget because the kind of window depends on the mode. The cast
    // tells the fee-line popup from the daily list and gives null for the wrong kind.
    std::unique_ptr<QWidget> shown(w.DrillDown());
    auto* popup = qobject_cast<TfrmMZSF_FYMX00_SHOW00*>(shown.get());
    ASSERT_TRUE(popup);
    // The cell is an invoice item, while the lines carry fee items. The subquery maps one to the
    // other: the lines expected are those whose fee item belongs to invoice item 2.
    EXPECT_EQ(QString::number(popup->Query1->RecordCount()),
              q("select count(*) " + lines + " and m.KDYS00 = 201 and m.XMBH00 in (select SFXMID from BM_YYSFXM where MZFPID = 2)"));
    EXPECT_TRUE(popup->BtnPrint->isEnabled());
    // The popup's time line starts with the first slot, written as start, "至" and end. The slots
    // added in the dialog do not come before it.
    EXPECT_TRUE(popup->TimeLine().startsWith(day(-6) + "00:00:00至" + day(0) + "23:59:59 "));
    // the accounting page: item columns by the caption map; the total is the same
    w.PageControl1->setCurrentIndex(1);
    // The slots set in the dialog stay in force after the change of page, so `lines` is still the
    // right expectation for the total.
    w.RadioButton2->setChecked(true);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const int total2 = rowOf(r, "ZWXM00", "总 计");
    ASSERT_GE(total2, 0);
    EXPECT_EQ(number(r, total2, "XMHJ00"), q("select sum(m.HJJE00)::numeric(16,2) " + lines));
    int item = -1;
    // Takes the first visible item column, passing over SFXM179, which held the registration count
    // above, and SFXM181. The index is used again for the purged popup at the end.
    for (int i = 0; i < w.grid->ColumnCount() && item < 0; ++i)
        if (w.grid->Columns(i)->FieldName().toUpper().startsWith("SFXM") && w.grid->Columns(i)->Visible() &&
            w.grid->Columns(i)->FieldName().toUpper() != "SFXM179" && w.grid->Columns(i)->FieldName().toUpper() != "SFXM181")
            item = i;
    // Prints the visible columns when no item column was found, so that the failing assertion
    // below comes with something to go on.
    if (item < 0)
        for (int i = 0; i < w.grid->ColumnCount(); ++i)
            if (w.grid->Columns(i)->Visible()) std::cerr << qPrintable(w.grid->Columns(i)->FieldName() + "=" + w.grid->Columns(i)->Title()) << ' ';
    ASSERT_GE(item, 0);
    SaveWindowShot(w, "kavrel-doctor-workload.png");
    {
        // the grouped variant: by the doctors' own departments, its total the same
        Tparameter cache;
        cache.append({"SF_YSGZLSFAYSKS", "Y"});
        // The session points at a local of this block, so the pointer is put back right after the
        // click. That has to come before the ASSERT, which would leave the function and destroy
        // the cache with the session still pointing at it.
        LoginSession.ParamCache = &cache;
        w.BtnQuery->click();
        LoginSession.ParamCache = savedSession_.ParamCache;
        ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
        const int grouped = rowOf(r, "ZWXM00", "总 计");
        ASSERT_GE(grouped, 0);
        EXPECT_EQ(number(r, grouped, "XMHJ00"), q("select sum(m.HJJE00)::numeric(16,2) " + lines));
        // Runs once more without the parameter, so the window again holds the ungrouped result and
        // the popup check below works on that.
        w.BtnQuery->click();
    }
    // a popup opened after its batch was purged: an empty list, no error
    testdb::exec("delete from BM_GHKSTJ_KSDY00");
    // The doctor's row is searched again because two more runs have replaced the rows since
    // `zhang` was found.
    w.grid->SetCurrentCell(rowOf(r, "ZWXM00", "张伟"), item);
    std::unique_ptr<QWidget> purged(w.DrillDown());
    auto* empty = qobject_cast<TfrmMZSF_FYMX00_SHOW00*>(purged.get());
    ASSERT_TRUE(empty);
    // The popup takes its lines from the table just emptied, so the grid still shows a figure
    // while the popup has none. It must open all the same, with printing disabled.
    EXPECT_EQ(empty->Query1->RecordCount(), 0);
    EXPECT_FALSE(empty->BtnPrint->isEnabled());
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
}

TEST_F(Workload, RegistrationModeCountsEachSlotAndLeavesNoWorkRows) {
    TfrmMZSF_YSGZL0_TJ0000 w;
    w.SetUpDefaults();
    w.FillLists();
    week(w);
    // The tick switches the window to counting registrations: the period label changes, the
    // time-slot box is enabled, and the result uses the BEIZH and GHKS fields instead of ZWXM00
    // and SFXM.
    w.ckKSJE->setChecked(true);
    const QString before = q("select count(*) from BM_GHKSTJ");
    EXPECT_EQ(w.Label1->text(), "挂号时间");
    EXPECT_TRUE(w.ECB_SJD->isEnabled());
    // the same slot twice: every registration counted twice
    w.Setup([&](TfrmMZSF_SetupGHTJ0& d) {
        // Row 1 holds the week from the window's fields and row 2 repeats it. Unlike amount mode,
        // this mode counts slot by slot, so 40 registrations must come out as 80.
        d.StringGrid->setRowCount(3);
        d.StringGrid->setItem(2, 1, new QTableWidgetItem(day(-6) + "00:00:00"));
        d.StringGrid->setItem(2, 2, new QTableWidgetItem(day(0) + "23:59:59"));
        d.BitBtn1->click();
    });
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& r = *w.qryResult;
    const int total = rowOf(r, "BEIZH1", "总计");
    ASSERT_GE(total, 0);
    EXPECT_EQ(number(r, total, "GHKS01"), q("select (2 * sum(GHCS00))::numeric(16,2) from VW_SF_GHLSXX where " + weekWhere()));
    EXPECT_EQ(number(r, total, "GHKS02"), q("select (2 * sum(GHF000))::numeric(16,2) from VW_SF_GHLSXX where " + weekWhere()));
    EXPECT_EQ(q("select count(*) from BM_GHKSTJ"), before);
    // a department's total row: its own registrations
    const int bone = [&] {
        for (int i = 0; i < r.RecordCount(); ++i)
            if (r.DisplayText(i, "BEIZH1").trimmed() == "骨科" && r.DisplayText(i, "BEIZH2").trimmed() == "合计") return i;
        return -1;
    }();
    ASSERT_GE(bone, 0);
    EXPECT_EQ(number(r, bone, "GHKS01"), q("select (2 * sum(GHCS00))::numeric(16,2) from VW_SF_GHLSXX where GHKSMC = '骨科' and " + weekWhere()));
    // a double click on the total row passes no department
    w.grid->SetCurrentCell(bone, 0);
    std::unique_ptr<QWidget> shown(w.DrillDown());
    auto* list = qobject_cast<TfrmMZSF_GHQK00_BB*>(shown.get());
    ASSERT_TRUE(list);
    list->qryResult->FetchAll();
    // No factor 2 here: the cell counted each registration once per slot, but the daily list shows
    // it once.
    EXPECT_EQ(QString::number(list->qryResult->RecordCount()), q("select count(*) from VW_SF_GHLSXX where GHKSMC = '骨科' and " + weekWhere()));
    // uncharged registrations counted when asked: those with no document of lines above 0 (items 4 and 6 aside)
    Tparameter cache;
    // The parameter is set through the session's cache just for the next run and taken back before
    // the ASSERT, which could otherwise leave the session pointing at a destroyed local.
    cache.append({"SF_YSGZLGHTJ", "Y"});
    LoginSession.ParamCache = &cache;
    w.BtnQuery->click();
    LoginSession.ParamCache = savedSession_.ParamCache;
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const int grand = rowOf(*w.qryResult, "BEIZH1", "总计");
    // A registration is expected when no document of it has lines adding up to more than 0. A
    // document of 20.00 made up of item 4 alone sums to 0, so its registration counts. coalesce
    // keeps registrations without a category and treats a fee item without an invoice item as
    // charged. The factor 2 comes from the doubled slot.
    EXPECT_EQ(number(*w.qryResult, grand, "GHKS11"),
              q("select (2 * coalesce(sum(GHCS00), 0))::numeric(16,2) from VW_SF_GHLSXX v where coalesce(GHLB00, '') <> '10' and " + weekWhere() +
                " and not exists (select 1 from SF_BRFY00 f where f.MZID00 = v.GHID00 and (select coalesce(sum(m.HJJE00), 0) from SF_FYMX00 m"
                " join BM_YYSFXM x on x.SFXMID = m.XMBH00 where m.DJH000 = f.DJH000 and coalesce(x.MZFPID, 0) not in (4, 6)) > 0)"));
    EXPECT_EQ(q("select count(*) from BM_GHKSTJ"), before);
}

TEST_F(Workload, TheSetupRefusesIncompleteOrMalformedSlots) {
    // In order: a complete slot, a slot without an end, a date in another format, an end before
    // its start, and a blank row. The blank row is accepted, so an empty line in the grid does not
    // count as incomplete.
    const struct {
        QString start, end;
        bool ok;
    } cases[] = {{day(-1) + "08:00:00", day(-1) + "12:00:00", true},
                 {day(-1) + "08:00:00", "", false},
                 {"2024-01-01 08:00", "2024-01-01 09:00", false},
                 {day(-1) + "12:00:00", day(-1) + "08:00:00", false},
                 {"", "", true}};
    for (const auto& c : cases) {
        // Each case gets a new dialog, so no text or check mark carries over from the case before.
        TfrmMZSF_SetupGHTJ0 d;
        // Passing the list box to the constructor adds the item and hands over ownership; the
        // pointer is valid as long as the dialog lives.
        auto* item = new QListWidgetItem("挂号科室", d.ListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        d.StringGrid->setRowCount(3);
        d.StringGrid->setItem(2, 1, new QTableWidgetItem(c.start));
        d.StringGrid->setItem(2, 2, new QTableWidgetItem(c.end));
        // Earlier boxes are removed first, since a message left from the previous case could
        // satisfy the contains() check.
        DialogHook::clear();
        EXPECT_EQ(d.Accept(), c.ok) << qPrintable(c.start + "|" + c.end);
        if (!c.ok) {
            EXPECT_TRUE(ShownBoxes().contains("您所输入的数据不完整,请重新输入!")) << ShownBoxes().toStdString();
        }
        // nothing checked: the other box
        item->setCheckState(Qt::Unchecked);
        DialogHook::clear();
        EXPECT_FALSE(d.Accept());
        EXPECT_TRUE(ShownBoxes().contains("至少必须有一项统计内容")) << ShownBoxes().toStdString();
    }
    DialogHook::clear();
}

TEST_F(Workload, LabourFeesSplitByOrderingAndExecutingSideToTheFen) {
    // an order executed with no ordered quantity: its share counts nothing
    testdb::exec("update YJ_YW0000 set SL0000 = 0 where YJDJH0 = (select min(YJDJH0) from YJ_YW0000 where YJDJH0 >= 97000000"
                 " and KDKS00 <> 2202 and KDRQ00 >= to_char(current_date - 30, 'YYYYMMDD'))");
    TfrmMZSF_KSGZL0_TJ0000 w;
    w.SetUpDefaults();
    w.FillLists();
    // The shared week is too short for this report's rows, so the period is set by hand: thirty
    // days back through today, whole days.
    w.edFromDate->setDate(date(-30));
    w.edToDate->setDate(date(0));
    w.edFromTime->setTime(QTime(0, 0, 0));
    w.edToTime->setTime(QTime(23, 59, 59));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& r = *w.qryResult;
    const int total = rowOf(r, "BMMC00", "总 计");
    ASSERT_GE(total, 0);
    const QString period = QString("between ('%1', '00:00:00') and ('%2', '23:59:59')").arg(day(-30), day(0));
    // This column comes from the charged lines, not from the executions: invoice items 12, 13, 14
    // and 16, leaving out lines that name no ordering department.
    EXPECT_EQ(number(r, total, "SFXM04"),
              q("select sum(m.HJJE00) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000 join BM_YYSFXM x on x.SFXMID = m.XMBH00"
                " where x.MZFPID in (12, 13, 14, 16) and m.KDKS00 is not null and (d.CZRQ00, d.CZSJ00) " + period));
    // An execution gets its share of the order: item quantity times price times number of times,
    // multiplied by executed over ordered. With quantity 2 at 15.00, once, and 1 of 2 executed
    // that is 15.00. The case avoids a division by zero for the emptied order. Each line is
    // rounded before summing: three lines of 3.333 give 9.99, not 10.00.
    const QString executed = "select sum(case when o.SL0000 = 0 then 0 else round(i.SL0000 * i.JJJE00 * i.SFCS00 * z.ZXCS00 / o.SL0000, 2) end)"
                             " from yj_ywzxjl z join YJ_YW0000 o on o.YJDJH0 = z.YJDJH0 join YJ_YWJJ00 i on i.YJDJH0 = o.YJDJH0"
                             " where (z.ZXRQ00, z.ZXSJ00) " + period;
    // executed for other departments by 骨科, ordered by them and executed elsewhere: the same money
    EXPECT_EQ(number(r, total, "SFXM03"), q(executed + " and z.ZXKSBH <> o.KDKS00"));
    // Across all departments the two columns hold the same money seen from both sides. For a
    // single department they may differ, so this is checked on the total row.
    EXPECT_EQ(number(r, total, "SFXM02"), number(r, total, "SFXM03"));
    const int surgery = rowOf(r, "BMMC00", "骨科");
    ASSERT_GE(surgery, 0);
    // Work that department 2202 both ordered and executed belongs in SFXM01, so it stays out of
    // the two cross-department columns.
    EXPECT_EQ(number(r, surgery, "SFXM01"), q(executed + " and z.ZXKSBH = 2202 and o.KDKS00 = 2202"));
    // the executions behind 骨科's A3: each one prorated, the empty order at 0
    int a3 = -1;
    for (int i = 0; i < w.grid->ColumnCount(); ++i)
        if (w.grid->Columns(i)->FieldName().toUpper() == "SFXM03") a3 = i;
    w.grid->SetCurrentCell(surgery, a3);
    std::unique_ptr<QWidget> shown(w.DrillDown());
    auto* popup = qobject_cast<TfrmMZSF_FYMX00_SHOW00*>(shown.get());
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->DBGridEh2->Columns(0)->Title(), "挂号号");
    // Adds the lines as Money, which starts at zero, so the sum can be compared exactly with the
    // cell and needs no tolerance.
    Money sum;
    bool zero = false, part = false;
    for (int i = 0; i < popup->Query1->RecordCount(); ++i) {
        const Money je = Money::parse(popup->Query1->Field(i, popup->Query1->FieldIndex("HJJE00")).AsString());
        sum = sum + je;
        // The sum alone would not show whether the zero line was listed or left out, nor whether
        // any line was prorated. The two flags ask for at least one line at 0 and one at 15.00.
        zero = zero || je == Money();
        part = part || je == Money::parse("15.00");
    }
    EXPECT_EQ(sum, Money::parse(number(r, surgery, "SFXM03")));
    EXPECT_TRUE(zero);
    EXPECT_TRUE(part);
    // the total row has no detail
    w.grid->SetCurrentCell(total, a3);
    // No window is made for the total row, so there is nothing to free.
    EXPECT_EQ(w.DrillDown(), nullptr);
}

TEST_F(Workload, TheAppointmentTableCountsByDepartmentDoctorAndKind) {
    {
        // opened in January it proposes December of the year before
        AppClock::setServerTime(QDateTime(QDate(2027, 1, 15), QTime(10, 0, 0)));
        TFrmMZSF_YYQKB w;
        w.SetUpPeriod();
        AppClock::reset();
        EXPECT_EQ(w.edFromDate->date(), QDate(2026, 12, 1));
        EXPECT_EQ(w.edToDate->date(), QDate(2026, 12, 31));
        EXPECT_FALSE(w.BtnTSDY->isEnabled());
    }
    TFrmMZSF_YYQKB w;
    w.SetUpPeriod();
    w.edFromDate->setDate(date(-30));
    w.edToDate->setDate(date(0));
    // the inpatient system: a box, no query
    w.grp_xt_ZY->setChecked(true);
    w.BtnQuery->click();
    EXPECT_TRUE(ShownBoxes().contains("住院系统查询尚未定义")) << ShownBoxes().toStdString();
    EXPECT_TRUE(w.grp_xt_MZ->isChecked());
    EXPECT_FALSE(w.qryResult->Active());
    // The expected box is cleared so that the empty check after the next click speaks for that
    // click alone.
    DialogHook::clear();
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& r = *w.qryResult;
    const int total = rowOf(r, "GHKSMC", "总合计");
    ASSERT_GE(total, 0);
    const QString where = QString("CZRQ00 between '%1' and '%2'").arg(day(-30), day(0));
    // This table counts registration rows, whereas the other statistics sum GHCS00, so the
    // expected figure uses count() and has no numeric cast.
    EXPECT_EQ(number(r, total, "SL0000"), q("select count(GHID00) from VW_SF_GHLSXX where " + where));
    EXPECT_EQ(w.Spec().rowColour(r, total), QColor(Qt::yellow));
    // a doctor's kinds: the booked ones by name, the others "未选择" in red
    int phone = -1, none = -1;
    // One pass finds two rows: the demo cashier's telephone bookings in one department, and the
    // first row of any doctor whose kind is "未选择".
    for (int i = 0; i < r.RecordCount(); ++i) {
        if (r.DisplayText(i, "GHKSMC") == "骨科" && r.DisplayText(i, "GHYXM0") == "演示收费员" && r.DisplayText(i, "YYLBMC") == "电话预约") phone = i;
        if (r.DisplayText(i, "YYLBMC") == "未选择" && none < 0) none = i;
    }
    ASSERT_GE(phone, 0);
    ASSERT_GE(none, 0);
    // The row is labelled by name and the view filtered by number: kind 1 is the one shown as
    // "电话预约".
    EXPECT_EQ(number(r, phone, "SL0000"),
              q("select count(*) from VW_SF_GHLSXX where GHKSMC = '骨科' and GHYXM0 = '演示收费员' and YYLBID = 1 and " + where));
    // rowColour is asked directly with a result row, so the colours are checked without painting
    // the grid.
    EXPECT_EQ(w.Spec().rowColour(r, none), QColor(Qt::red));
    EXPECT_TRUE(w.BtnTSDY->isEnabled());
}

TEST_F(Workload, PartialWorkloadHidesDrugsAndTheComputerUseNamesADoctorOnce) {
    TfrmMZSF_MZYSBFGZLTJ w;
    w.SetUpDefaults();
    w.FillLists();
    EXPECT_EQ(w.edFromTime->time(), QTime(0, 0, 0));
    EXPECT_EQ(w.edToTime->time(), QTime(23, 59, 59));
    week(w);
    // The total checked below covers all departments' lines for the week, so this choice must not
    // narrow the rows.
    w.ExpandComboBox1->setCurrentIndex(1);
    const QString before = q("select count(*) from BM_YYSFTJ");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& r = *w.qryResult;
    const int total = rowOf(r, "BMMC00", "总 计");
    ASSERT_GE(total, 0);
    // The XMHJ00 column is hidden in the grid, so the value is read from the result. It still
    // holds the sum of all lines, drugs included: hiding columns must not change the money.
    EXPECT_EQ(number(r, total, "XMHJ00"),
              q("select sum(m.HJJE00) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000 where (d.CZRQ00, d.CZSJ00) between ('" + day(-6) +
                "', '00:00:00') and ('" + day(0) + "', '23:59:59')"));
    // Two flags, because a missing drug column proves little by itself: a grid with no visible
    // item column would pass as well. Finding "诊查" rules that out.
    bool shownDrug = false, shownItem = false;
    for (int i = 0; i < w.grid->ColumnCount(); ++i) {
        const TColumnEh* c = w.grid->Columns(i);
        if (c->FieldName().toUpper() == "XMHJ00") {
            EXPECT_FALSE(c->Visible());
        }
        if (c->Visible() && c->Title().contains("药")) shownDrug = true;
        if (c->Visible() && c->Title() == "诊查") shownItem = true;
    }
    EXPECT_FALSE(shownDrug);
    EXPECT_TRUE(shownItem);
    EXPECT_EQ(q("select count(*) from BM_YYSFTJ"), before);

    TfrmMZSF_ysdnsyqktj u;
    u.SetUpDefaults();
    week(u);
    u.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& c = *u.qryResult;
    int first = -1;
    // The doctor's rows follow one another by kind, and the name is shown on the row with LB0000
    // "1" and left blank on the others. YGBH00 is filled on each of them, so the rows are found by
    // number.
    for (int i = 0; i < c.RecordCount(); ++i)
        if (c.DisplayText(i, "YGBH00") == "201") {
            if (first < 0) first = i;
            EXPECT_EQ(c.DisplayText(i, "YSXM00"), c.DisplayText(i, "LB0000") == "1" ? "张伟" : "") << i;
        }
    ASSERT_GE(first, 0);
    // Counts registrations, not documents: a visit with three fee documents counts as one. The
    // distinct is needed all the more because the join repeats a document for each of its lines.
    EXPECT_EQ(number(c, first, "SFRC00"),
              q("select count(distinct d.MZID00) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000 where m.KDYS00 = 201 and (d.CZRQ00, d.CZSJ00) between ('" +
                day(-6) + "', '00:00:00') and ('" + day(0) + "', '23:59:59')"));
    // This work table is expected to be empty, not merely unchanged as with the others.
    EXPECT_EQ(q("select count(*) from BM_SFYGZL_TEMP00"), "0");
}

TEST_F(Workload, TheRatioAssessmentMarksTheHerbalShareAndTheEarnedAmount) {
    LoadedParameters.SF_MZYSGZLTJ_KS = "N";
    // The list is parsed tolerantly: "a" is no number and the trailing comma leaves an empty
    // entry, so 203 alone remains. "N" in the department setting gives an empty list.
    LoadedParameters.SF_MZYSGZLTJ_YS = "203,a,";
    TfrmMZSF_YSGZL0 w;
    w.SetUpDefaults();
    w.FillLists();
    EXPECT_EQ(w.excludedDoctors, QStringList({"203"}));
    EXPECT_TRUE(w.excludedDepartments.isEmpty());
    week(w);
    const QString before = q("select count(*) from BM_YYSFTJ");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& r = *w.qryResult;
    ASSERT_GT(r.RecordCount(), 0);
    bool tcm = false;
    for (int i = 0; i < r.RecordCount(); ++i) {
        EXPECT_NE(r.DisplayText(i, "XM0000"), "李娜");  // left out by the doctor list
        const double share = number(r, i, "ZYBL00").toDouble(), fixed = number(r, i, "GDBL00").toDouble();
        const double amount = number(r, i, "LZJE00").toDouble();
        const QString kind = r.DisplayText(i, "YSFLMC");
        // These doctors have no fixed share, so they meet the target and earn 30 percent: 1000
        // gives 300. The continue is needed because the formula below divides by `fixed`, which is
        // 0 here.
        if (kind == "西医师") {
            EXPECT_EQ(fixed, 0.0);
            EXPECT_EQ(r.DisplayText(i, "SFDB00"), "达标");
            EXPECT_EQ(number(r, i, "SDJE00").toDouble(), std::round(amount * 0.3));
            continue;
        }
        tcm = tcm || kind == "中医师";
        EXPECT_EQ(fixed, kind == "中医师" ? 0.6 : 0.3) << i;
        // g is how far the share exceeds the fixed one, relative to it and rounded to two
        // decimals. With 0.75 against 0.6 it is 0.25, so 1000 earns 300 plus 200 times 0.25, which
        // is 350. A negative g earns 300, and from g = 1, twice the fixed share, the amount stops
        // at 500.
        const double g = std::round((share - fixed) / fixed * 100) / 100;
        const double earned = g < 0 ? amount * 0.3 : g < 1 ? amount * 0.3 + amount * 0.2 * g : amount * 0.5;
        EXPECT_EQ(number(r, i, "SDJE00").toDouble(), std::round(earned)) << i;
        // The mark compares the unrounded share. A share of 0.599 against 0.6 gives a g that
        // rounds to zero, yet the row must read "不达标".
        EXPECT_EQ(r.DisplayText(i, "SFDB00"), share < fixed ? "不达标" : "达标") << i;
    }
    // Without a row of this kind the 0.6 branch would go unchecked while the loop still passed.
    EXPECT_TRUE(tcm);
    EXPECT_EQ(q("select count(*) from BM_YYSFTJ"), before);
}

TEST_F(Workload, AFailedWorkloadRunIsShownAndLeavesTheGridAsItWas) {
    TfrmMZSF_YSGZL0_TJ0000 w;
    w.SetUpDefaults();
    w.FillLists();
    week(w);
    w.PageControl1->setCurrentIndex(0);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // The row count of a good run is kept as the measure for the state after the failed one.
    const int rows = w.qryResult->RecordCount();
    ASSERT_GT(rows, 0);
    // an invoice item numbered where no column may stand: the procedure refuses the run
    const QString was = q("select BH0000 from BM_FPXM00 where FPXMID = 2");
    // The change is committed data that other reports read, so it is undone right after the click
    // and before any check is made.
    testdb::exec("update BM_FPXM00 set BH0000 = 110 where FPXMID = 2");
    w.BtnQuery->click();
    // the item goes back to its number: the other reports' columns follow it
    testdb::exec("update BM_FPXM00 set BH0000 = " + (was.isEmpty() ? QString("null") : was) + " where FPXMID = 2");
    EXPECT_TRUE(ShownBoxes().contains("门诊医生工作量统计失败!")) << ShownBoxes().toStdString();
    // The failed run must not close or empty the earlier result, and the button must be usable
    // again so that the desk can retry.
    EXPECT_TRUE(w.qryResult->Active());
    EXPECT_EQ(w.qryResult->RecordCount(), rows);
    EXPECT_TRUE(w.BtnQuery->isEnabled());
    DialogHook::clear();
}

TEST_F(Workload, TwoWindowsKeepTheirSlotsAndAQuotedDoctorDrillsDown) {
    // In SQL the doubled quote stands for one, so the stored name is 欧'阳. Two registrations of
    // today at most are renamed, which puts them inside the one-day period of window b.
    testdb::exec("update SF_BRXXB0 set JZYSXM = '欧''阳' where GHID00 in (select GHID00 from SF_BRXXB0 where JZYSXM = '李娜'"
                 " and GHRQ00 = to_char(current_date, 'YYYYMMDD') limit 2)");
    TfrmMZSF_YSGZL0_TJ0000 a, b;
    // Both windows are prepared before either one runs, and b then gets a shorter period. Slots
    // shared between windows would make a run over today alone.
    for (TfrmMZSF_YSGZL0_TJ0000* w : {&a, &b}) {
        w->SetUpDefaults();
        w->FillLists();
        w->ckKSJE->setChecked(true);
        week(*w);
    }
    b.edFromDate->setDate(date(0));
    a.BtnQuery->click();
    b.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // Each window's result is read after both runs, so the check on `a` also shows that b's run
    // did not disturb the rows a already held.
    const auto grand = [&](const TfrmMZSF_YSGZL0_TJ0000& w) { return number(*w.qryResult, rowOf(*w.qryResult, "BEIZH1", "总计"), "GHKS01"); };
    EXPECT_EQ(grand(a), q("select sum(GHCS00)::numeric(16,2) from VW_SF_GHLSXX where " + weekWhere()));
    EXPECT_EQ(grand(b), q("select sum(GHCS00)::numeric(16,2) from VW_SF_GHLSXX where (CZRQ00, CZSJ00) between ('" + day(0) +
                          "', '00:00:00') and ('" + day(0) + "', '23:59:59')"));
    // the quoted name reaches the daily list as a value
    int row = -1;
    // The doctor's subtotal row is wanted, so both the name and "小计" must match. The name appears
    // here with its single quote, as stored.
    for (int i = 0; i < b.qryResult->RecordCount() && row < 0; ++i)
        if (b.qryResult->DisplayText(i, "BEIZH2").trimmed() == "欧'阳" && b.qryResult->DisplayText(i, "BEIZH3").trimmed() == "小计") row = i;
    ASSERT_GE(row, 0);
    b.grid->SetCurrentCell(row, 0);
    std::unique_ptr<QWidget> shown(b.DrillDown());
    auto* list = qobject_cast<TfrmMZSF_GHQK00_BB*>(shown.get());
    ASSERT_TRUE(list);
    list->qryResult->FetchAll();
    // The department is taken from the same row, since the renamed registrations may lie in more
    // than one department and the drill-down covers that of the clicked row.
    EXPECT_EQ(QString::number(list->qryResult->RecordCount()),
              q("select count(*) from VW_SF_GHLSXX where JZYSXM = '欧''阳' and CZRQ00 = '" + day(0) + "' and GHKSMC = '" +
                b.qryResult->DisplayText(row, "BEIZH1").trimmed() + "'"));
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
}

TEST_F(Workload, SpecialtyWorkloadSumsTheLinesByItsKindsAndTitles) {
    TFrmMZSF_MZZKGH_TJ0000 w;
    w.SetUpDefaults();
    w.FillLists();
    EXPECT_EQ(w.edZKMC->CurrentValue(), "-1");
    week(w);
    // The editable box maps its text to a number. Both "其它" and an empty text give "0", so "0" by
    // itself does not tell which of the two was entered.
    const struct {
        QString text, kind;
    } pays[] = {{"现金", "1"}, {"预交金", "2"}, {"记账", "3"}, {"其它", "0"}, {"", "0"}};
    for (const auto& p : pays) {
        w.edZFLBMC->setEditText(p.text);
        EXPECT_EQ(w.PaymentKind(), p.kind) << qPrintable(p.text);
    }
    // A single blank leaves no payment kind chosen; the expected sum below has no payment
    // condition either.
    w.edZFLBMC->setEditText(" ");
    // With this choice the report sums the reduction (JMJE00) instead of the fee (HJJE00), and the
    // suffix goes into the title.
    w.Ra_jm->setChecked(true);
    const QString before = q("select count(*) from BM_GHKSTJ");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(w.Suffix(), "(减免)");
    EXPECT_EQ(w.Title("专科工作量报表"), "示范一院门诊科室专科工作量报表(减免)");
    const TGridQuery& r = *w.qryResult;
    const int total = rowOf(r, "GHRQ", "合计");
    ASSERT_GE(total, 0);
    // weekWhere() names its columns without an alias, so the pair is replaced with d.CZRQ00 and
    // d.CZSJ00 to refer to the fee document in this join.
    EXPECT_EQ(number(r, total, "XMHJ00"),
              q("select sum(m.JMJE00) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000 where m.KDKS00 is not null and " +
                QString(weekWhere()).replace("(CZRQ00, CZSJ00)", "(d.CZRQ00, d.CZSJ00)")));
    EXPECT_EQ(q("select count(*) from BM_GHKSTJ"), before);
    // all fees: the department rows of a specialty add up to its row
    w.Ra_all->setChecked(true);
    w.BtnQuery->click();
    Money specialty, departments;
    for (int i = 0; i < r.RecordCount(); ++i) {
        if (r.DisplayText(i, "GHRQ") == "哮喘专科") specialty = Money::parse(number(r, i, "XMHJ00"));
        else if (i > 0 && r.DisplayText(i - 1, "GHRQ") == "哮喘专科" && r.DisplayText(i, "GHRQ").isEmpty())
            departments = departments + Money::parse(number(r, i, "XMHJ00"));
    }
    // Both sums start at zero and would be equal if the specialty had no row at all; this check
    // excludes that.
    EXPECT_GT(specialty, Money());
    EXPECT_EQ(departments, specialty);
}


// The caption map keys batches of both batch sequences: however far one has run ahead, the other
// stepping up to and past its number never draws it.
TEST_F(Workload, TheTwoBatchNumberingsOfTheCaptionMapNeverMeet) {
    // Each nextval uses up a number for good, and a rollback does not return it. The test leaves
    // both sequences further on, which is harmless as long as the two keep apart.
    const qlonglong a = q("select nextval('SQ_BM_YYSFTJ_ID0000')").toLongLong();
    const qlonglong b = q("select nextval('SQ_BM_ghkstj_ID0000')").toLongLong();
    ASSERT_NE(a, b);
    const QString behind = a < b ? "SQ_BM_YYSFTJ_ID0000" : "SQ_BM_ghkstj_ID0000";
    const qlonglong ahead = std::max(a, b);
    // Enough steps to reach and pass the other number even if the sequence moves by 1. With 101
    // and 200 the gap is 99, so 101 steps lead beyond 200; a larger increment gets there sooner.
    // The cap of 200000 bounds the query.
    const qlonglong steps = std::min<qlonglong>(std::llabs(a - b) + 2, 200000);
    EXPECT_EQ(q(QString("select count(*) from (select nextval('%1') n from generate_series(1, %2)) x where n = %3")
                    .arg(behind).arg(steps).arg(ahead)),
              "0");
    // Shows that the walk really went past the other number. If it had stopped short, the count of
    // 0 above would prove nothing.
    EXPECT_GT(q(QString("select nextval('%1')").arg(behind)).toLongLong(), ahead);
}


// The departments' daily work report: an end before the start does nothing; each part's rows end
// in its total, against bare counts of the period; the template print fills both memos, and a
// missing template is said (print) or boxed (Ctrl+F12).
TEST_F(Workload, TheDailyWorkReportTotalsEachPartAndPrintsThroughItsTemplate) {
    // The template is read from the source tree, whose path is compiled in. With
    // KAVREL_WRITE_TEMPLATES set, the run first rewrites that file from the built-in default, so
    // the comparison below then checks a file just saved.
    const QString shipped = QStringLiteral(KAVREL_SOURCE_TEMPLATES "/") + QString::fromUtf8(kDepartmentDailyWorkTemplate);
    if (qEnvironmentVariableIsSet("KAVREL_WRITE_TEMPLATES")) {
        ASSERT_TRUE(DepartmentDailyWorkDefaultTemplate().save(shipped));
    }
    ReportDocument loaded;
    ASSERT_TRUE(loaded.load(shipped));
    // The comparison goes by the number of bands and drawing operations, so a change to a text or
    // a position alone is not noticed here.
    EXPECT_EQ(loaded.bands.size(), DepartmentDailyWorkDefaultTemplate().bands.size());
    EXPECT_EQ(loaded.pages.first().ops.size(), DepartmentDailyWorkDefaultTemplate().pages.first().ops.size());

    TFrm_GKSGZRBB w;
    w.SetUpDefaults();
    EXPECT_EQ(w.edFromDate->date(), date(-1));
    EXPECT_EQ(w.edToDate->date(), date(-1));
    EXPECT_EQ(w.edFromDate->objectName(), "dtmpckr_RQ");
    const QString before = q("select count(*) from BM_GHKSTJ");
    // The start is after the end: the click must neither open a result nor show a box.
    w.edFromDate->setDate(date(0));
    w.edToDate->setDate(date(-1));
    w.BtnQuery->click();
    EXPECT_FALSE(w.qryResult->Active());
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();

    w.edFromDate->setDate(date(-40));
    w.edToDate->setDate(date(0));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& r = *w.qryResult;
    ASSERT_GT(r.RecordCount(), 1);
    EXPECT_EQ(r.DisplayText(0, "BMMC00"), "合计");
    const QString from = day(-40), to = day(0);
    // The parts stand side by side in the same rows, each with its own label column (BMMC00,
    // BMMC01 and MZJCLB). Each part's total is therefore searched in its own column, and the row
    // numbers can differ.
    const int outTotal = rowOf(r, "BMMC01", "合计");
    const int auxTotal = rowOf(r, "MZJCLB", "合计");
    // At least 1, not 0, so that a department row stands above the total for the sum below to add.
    ASSERT_GE(outTotal, 1);
    ASSERT_GE(auxTotal, 0);
    // The expected values have no numeric(16,2) cast here, so both sides are parsed to Money and
    // compared as amounts, not as text.
    EXPECT_EQ(Money::parse(number(r, outTotal, "MZGHS0")),
              Money::parse(q("select coalesce(sum(GHCS00), 0) from VW_SF_GHLSXX where CZRQ00 between '" + from + "' and '" + to +
                             "' and GHKS00 is not null")));
    EXPECT_GT(Money::parse(number(r, outTotal, "MZGHS0")), Money());
    Money departments;
    // Adds the rows above the total, which works because the total closes its part.
    for (int i = 0; i < outTotal; ++i) departments = departments + Money::parse(number(r, i, "MZGHS0"));
    EXPECT_EQ(departments, Money::parse(number(r, outTotal, "MZGHS0")));
    EXPECT_EQ(Money::parse(number(r, auxTotal, "JCSL00")),
              Money::parse(q("select count(*) from yj_ywzxjl where ZXRQ00 between '" + from + "' and '" + to + "' and ZXKSBH is not null")));
    // The label is read from the department table and trimmed, as rowOf trims the grid's side; the
    // number 2202 then serves for the count.
    const int surgery = rowOf(r, "MZJCLB", q("select trim(BMMC00) from BM_BMBM00 where BMBH00 = 2202"));
    ASSERT_GE(surgery, 0);
    EXPECT_EQ(Money::parse(number(r, surgery, "JCSL00")),
              Money::parse(q("select count(*) from yj_ywzxjl where ZXRQ00 between '" + from + "' and '" + to + "' and ZXKSBH = 2202")));
    EXPECT_GT(Money::parse(number(r, surgery, "JCSL00")), Money());
    EXPECT_EQ(q("select count(*) from BM_GHKSTJ"), before);
    EXPECT_TRUE(w.BtnTSDY->isEnabled());
    const QString period = date(-40).toString("yyyy年MM月dd日") + "--" + date(0).toString("yyyy年MM月dd日");
    EXPECT_EQ(w.PeriodText(), period);

    TempFolder folder;
    const QString saved = PrintTemplateFolder();
    // The folder is new and empty, so the template is missing for the next two steps. The setting
    // is global, hence the saved value that is put back below.
    SetPrintTemplateFolder(folder.path());
    w.TbtnFR3Print->click();
    EXPECT_TRUE(ShownBoxes().contains("各科工作日报表 打印模板不存在，请和管理员联系！")) << ShownBoxes().toStdString();
    DialogHook::clear();
    // The key goes straight to the grid without needing the focus. sendEvent returns after the
    // event has been handled, so the box can be checked at once and the event may live on the
    // stack.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F12, Qt::ControlModifier);
    QApplication::sendEvent(w.grid, &key);
    EXPECT_TRUE(ShownBoxes().contains("提示:系统找不到程序目录 " + PrintTemplateFolder() + " 下的 各科工作日报表.fr3 文件，请确认是否存在该文件！"))
        << ShownBoxes().toStdString();
    DialogHook::clear();
    ASSERT_TRUE(DepartmentDailyWorkDefaultTemplate().save(folder.file(QString::fromUtf8(kDepartmentDailyWorkTemplate))));
    ReportDocument out;
    // The hook takes the finished document instead of a printer and writes to a local variable. It
    // is removed right after the click, as it must not outlive `out`.
    SetTemplateOutputHook([&](const ReportDocument& doc) { out = doc; });
    w.TbtnFR3Print->click();
    SetTemplateOutputHook({});
    // Comes before the ASSERT, so a failed print does not leave later tests looking for templates
    // in a temporary folder that is gone.
    SetPrintTemplateFolder(saved);
    ASSERT_GT(out.pageCount(), 0) << ShownBoxes().toStdString();
    const QString texts = AllPageTexts(out);
    EXPECT_TRUE(texts.contains(period));
    EXPECT_TRUE(texts.contains("统计:演示收费员 制表时间:" + date(0).toString("yyyy-MM-dd")));
    EXPECT_TRUE(texts.contains(r.DisplayText(surgery, "MZJCLB")));

    // a changed date closes the result
    w.edToDate->setDate(date(-1));
    EXPECT_FALSE(w.qryResult->Active());
}


// A registration-mode run beside a window's open unit on the main connection: the run's work rows
// come and go in the run, the window's uncommitted row stays uncommitted and its own to end.
TEST_F(Workload, ARegistrationRunLeavesAnotherWindowsOpenUnitAlone) {
    // The negative number marks the row as the test's own, apart from the batches that runs draw
    // from a sequence.
    ExecSql("insert into BM_GHKSTJ (ID0000, GHRQ00) values (-71, 'open unit')");
    TfrmMZSF_YSGZL0_TJ0000 w;
    w.SetUpDefaults();
    w.FillLists();
    week(w);
    w.ckKSJE->setChecked(true);
    w.BtnQuery->click();
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_GT(w.qryResult->RecordCount(), 0);
    // Reads through the main connection, which sees its own uncommitted row. q() does not see that
    // row, so 1 here and 0 there together mean that it is still there and still uncommitted.
    const auto mine = [] {
        DbQuery m(&frmDB->DBHis);
        m.SetSql("select count(*) from BM_GHKSTJ where ID0000 = -71");
        m.Open();
        return m.Field(0).AsString();
    };
    EXPECT_EQ(mine(), "1");
    EXPECT_EQ(q("select count(*) from BM_GHKSTJ where ID0000 = -71"), "0");  // not committed by the run
    // If the run had committed or ended the unit, this rollback could not take the row away and
    // the next check would fail.
    ExecSql("RollBack");
    EXPECT_EQ(mine(), "0");
}

// The registration counts by doctor over the week, as a desk asks for them: the total row's count
// and fee, or empty when no total row came.
QString RegistrationTotals(TfrmMZSF_YSGZL0_TJ0000& w) {
    const TGridQuery& r = *w.qryResult;
    if (!r.Active()) return {};
    // Count and fee are joined as "count|fee". The second desk writes this text into its result
    // line and the tests split it at the bar, so the order and the separator must stay.
    for (int i = 0; i < r.RecordCount(); ++i)
        if (r.DisplayText(i, "BEIZH1").trimmed() == "总计")
            return r.Field(i, r.FieldIndex("GHKS01")).AsString() + "|" + r.Field(i, r.FieldIndex("GHKS02")).AsString();
    return {};
}

// Sets the same seven days as the fixture's week(), but as a free function, because the second
// desk's process runs without the fixture.
void RegistrationWeek(TfrmMZSF_YSGZL0_TJ0000& w) {
    w.SetUpDefaults();
    w.FillLists();
    w.edFromDate->setDate(date(-6));
    w.edToDate->setDate(date(0));
    w.edFromTime->setTime(QTime(0, 0, 0));
    w.edToTime->setTime(QTime(23, 59, 59));
    w.ckKSJE->setChecked(true);
}

// The bare count and fee of the week's registrations, as the committed rows give them.
QString BareRegistrationTotals() {
    // The period has to match RegistrationWeek; both go from six days back at 00:00:00 to today at
    // 23:59:59.
    const QString where = QString(" from VW_SF_GHLSXX where (CZRQ00, CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')").arg(day(-6), day(0));
    return q("select sum(GHCS00)::numeric(16,2)" + where) + "|" + q("select sum(GHF000)::numeric(16,2)" + where);
}

// A second workstation, a process of its own: one registration-mode run over the week, its batch,
// totals and any box shown written to the file the test names.
TEST(WorkloadSecondDesk, Child) {
    // Without the variable this is an ordinary test run and the child has nothing to do. The
    // parent test sets it when it starts the program again as the second desk.
    const QString out = qEnvironmentVariable("KAVREL_T71_OUT");
    if (out.isEmpty()) GTEST_SKIP() << "runs as the second workstation only";
    TfrmDB db;
    reportfixture::ConnectSecondDesk(db, "KAVREL_T71_DB", QStringLiteral("kavrel-t71desk"));
    // A separate process shares none of the fixture's state, so the operator, the hospital name
    // and the fee setting are set here before the window is created.
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = "演示收费员";
    LoginSession.HospitalShortName = "示范一院";
    LoadedParameters.SF_CJFY = "Y";
    TfrmMZSF_YSGZL0_TJ0000 w;
    RegistrationWeek(w);
    w.BtnQuery->click();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The line holds four fields: batch, count, fee and boxes, with %2 bringing count and fee
    // together. The last two texts go into one arg() call, so a percent sign in a box's message is
    // not taken for a placeholder.
    f.write(QString("%1|%2|%3").arg(w.property("kvBatch").toLongLong()).arg(RegistrationTotals(w), ShownBoxes()).toUtf8());
}

// Presses the window's run while `locker` holds the work table locked; once the run's progress
// dialog is up and its statement waits for the lock, calls `act` (which ends the lock). A bounded
// wait lets the run go (and the test fail) when the moment never comes. Returns whether `act` ran.
bool RunWhileWorkRowsLocked(TfrmMZSF_YSGZL0_TJ0000& w, DbConnection& locker, const std::function<void()>& act) {
    return reportfixture::RunWhileTableLocked(w.BtnQuery, locker, "BM_GHKSTJ", [&](QDialog*) { act(); });
}

// Two workstations count the registrations by doctor at once (both runs held at the work table,
// then let go together): each run gets the bare figures, and neither leaves a work row.
TEST_F(Workload, TwoWorkstationsCountRegistrationsByDoctorAtOnce) {
    TfrmMZSF_YSGZL0_TJ0000 w;
    RegistrationWeek(w);
    const QString before = q("select count(*) from BM_GHKSTJ");
    const QString bare = BareRegistrationTotals();
    // The lock is held by a connection of its own, so it stops this desk's run and the second
    // desk's alike.
    DbConnection locker("t71-locker", DbConnection::Mode::AutoCommit);
    locker.open(testdb::params());
    reportfixture::SecondDesk desk2("T71", "WorkloadSecondDesk.Child");
    // The callback runs while the click below it is still in progress and this desk is waiting. It
    // returns once the lock is gone, after which both runs go on.
    ASSERT_TRUE(RunWhileWorkRowsLocked(w, locker, [&] {
        // this desk waits at the work table; the second one starts and waits there too, then the lock goes
        desk2.StartAndMeetTheLock(locker);
    }));
    QStringList seen;
    // Stops here if the child failed or gave fewer fields, before seen is indexed. The fields are
    // batch, count, fee and boxes, in that order.
    ASSERT_NO_FATAL_FAILURE(desk2.Finish(seen, 4));
    EXPECT_EQ(seen[3], "") << "the second desk was shown a box";
    EXPECT_EQ(RegistrationTotals(w), bare);
    EXPECT_EQ(seen[1] + "|" + seen[2], bare);
    const QString mine = QString::number(w.property("kvBatch").toLongLong());
    // Different batch numbers keep the rows of two simultaneous runs apart in the shared work
    // table; with the same number each run would count the other's rows too.
    EXPECT_NE(seen[0], mine);
    EXPECT_EQ(q("select count(*) from BM_GHKSTJ where ID0000 in (" + seen[0] + ", " + mine + ")"), "0");
    EXPECT_EQ(q("select count(*) from BM_GHKSTJ"), before);
}

// A registration-mode run beside a cashier desk's open charge (a registration with its fee
// document and line, written on the desk's own session and not committed): the run counts none of
// it and neither waits for the other; once the charge commits, the next run counts it.
TEST_F(Workload, ARegistrationRunBesideAnOpenChargeCountsItOnlyOnceCommitted) {
    TfrmMZSF_YSGZL0_TJ0000 w;
    RegistrationWeek(w);
    const QString bare = BareRegistrationTotals();
    // Both numbers are one above the highest committed, so the new rows can be found and deleted
    // by number without touching demo data.
    const QString ghid = q("select coalesce(max(GHID00), 0) + 1 from SF_BRXXB0");
    const QString djh = q("select coalesce(max(DJH000), 0) + 1 from SF_BRFY00");
    DbParams p = testdb::params();
    p.applicationName = QStringLiteral("kavrel-t71cashier");
    DbConnection cashier("t71-cashier", DbConnection::Mode::AutoCommit);
    cashier.open(p);
    // Declared after `cashier` and so destroyed before it, while the connection still exists. It
    // also runs when an ASSERT leaves the test early. An open unit is rolled back first; after a
    // commit the deletes remove the rows, the lines first, then the document, then the
    // registration.
    struct Cleanup {
        DbConnection& c;
        QString ghid, djh;
        ~Cleanup() {
            if (c.inTransaction()) c.rollback();
            testdb::exec("delete from SF_FYMX00 where DJH000 = " + djh);
            testdb::exec("delete from SF_BRFY00 where DJH000 = " + djh);
            testdb::exec("delete from SF_BRXXB0 where GHID00 = " + ghid);
        }
    } cleanup{cashier, ghid, djh};
    cashier.begin();
    // "set local" ends with this transaction, so the limit does not apply to what the connection
    // does later.
    cashier.execute("set local lock_timeout = '60s'", {}, false);  // a wait fails the test, not hangs it
    // Copies an existing registration, so the fields the view depends on are filled plausibly, and
    // replaces the number, the day, the time and the fee. Today at 12:00:00 lies inside the week.
    // The text number is padded: 960000500 becomes T00960000500.
    const DbResult reg = cashier.execute(
        QString("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, GHLB00, GHSJ00, JZYSXM, FBBH00, SFYY00, THBZ00,"
                " JZKS00, GHJE00, JZYS00, GHY000, GHYXM0, SFCZ00)"
                " select %1, 'T' || lpad('%1', 11, '0'), BRID00, LBBH00, '%2', GHKS00, GHLB00, '12:00:00', JZYSXM, FBBH00, 'N', '1', JZKS00, 7.00,"
                " JZYS00, GHY000, GHYXM0, SFCZ00 from SF_BRXXB0 where SFYY00 = 'N' order by GHID00 limit 1")
            .arg(ghid, day(0)),
        {}, false);
    // A count of 0 would mean there was no registration to copy, and the rest would then test
    // nothing.
    ASSERT_EQ(reg.rowsAffected, 1);
    cashier.execute(QString("insert into SF_BRFY00 (DJH000, BRID00, MZID00, HJJE00, MZH000, CZRQ00, CZSJ00, GHFYBZ, CZY000)"
                            " select %1, BRID00, GHID00, 7.00, GHH000, GHRQ00, GHSJ00, 'Y', 1 from SF_BRXXB0 where GHID00 = %2")
                        .arg(djh, ghid),
                    {}, false);
    cashier.execute(QString("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMSL00, XMDJ00, KDKS00)"
                            " select %1, m.XMBH00, 7.00, 1, m.XMMC00, 1, 7.00, m.KDKS00 from SF_FYMX00 m join SF_BRFY00 b on b.DJH000 = m.DJH000"
                            " where b.GHFYBZ = 'Y' order by m.DJH000 limit 1")
                        .arg(djh),
                    {}, false);
    // The same query on both sides of the commit: the cashier's session must see the row and the
    // others must not, which confirms that the charge really is open.
    const QString seenByCashier = QString("select count(*) from VW_SF_GHLSXX where GHID00 = %1").arg(ghid);
    ASSERT_EQ(cashier.execute(seenByCashier).rows.value(0).value(0).toString(), "1");
    ASSERT_EQ(q(seenByCashier), "0");

    // The server process of the report connection lets the test look up in pg_stat_activity what
    // that connection is doing.
    const int reportPid = dm().ReportConnection(true).backendPid();
    bool waited = false;
    // The timer fires during the click, as the run keeps the event loop going. It asks through
    // another session whether the run is waiting for a lock; if so, the rollback frees it, so the
    // test fails with a message and does not hang.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (waited) return;
        if (q(QString("select count(*) from pg_stat_activity where pid = %1 and wait_event_type = 'Lock'").arg(reportPid)) == "1") {
            waited = true;
            cashier.rollback();  // lets the run go; the test fails
        }
    });
    watch.start();
    w.BtnQuery->click();
    watch.stop();
    ASSERT_FALSE(waited) << "the run waited for the open charge";
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(RegistrationTotals(w), bare);
    // the run's unit is over: the charge goes on and commits without waiting
    EXPECT_EQ(q(QString("select state from pg_stat_activity where pid = %1").arg(reportPid)), "idle");
    // Still in its transaction, the cashier can change and commit its document, so the run has
    // neither ended the unit nor left a lock in its way.
    ASSERT_TRUE(cashier.inTransaction());
    cashier.execute(QString("update SF_BRFY00 set CZY000 = 1 where DJH000 = %1").arg(djh), {}, false);
    cashier.commit();
    ASSERT_EQ(q(seenByCashier), "1");

    w.BtnQuery->click();
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // The charge adds one registration and 7.00: "120.00|840.00" must become "121.00|847.00". The
    // database does the sum so that the text keeps its two decimals.
    const QStringList was = bare.split(u'|');
    EXPECT_EQ(RegistrationTotals(w), q("select (" + was[0] + " + 1)::numeric(16,2)") + "|" + q("select (" + was[1] + " + 7)::numeric(16,2)"));
    // Checks the same totals against the rows now committed, so the expectation rests on the data
    // as well as on the added amounts.
    EXPECT_EQ(RegistrationTotals(w), BareRegistrationTotals());
}

}  // namespace test_workloadreports
