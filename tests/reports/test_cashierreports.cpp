// The cashiers' workload and card sales, the visit-card statistics and the fees unsettled at a
// moment over the demo days: each figure against a bare count or sum of the same rows, the
// cashier chosen by name, pick or list, the card kinds and captions as compared, the moment's
// defaults, and the prints' texts.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "previewpages.h"
#include "printing/gridreport.h"
#include "printing/printframe.h"
#include "reports/cashierreports.h"
#include "shownboxes.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

namespace test_cashierreports {

// Runs a query and hands back its single value as text, so the tests compare strings. That is why
// the expected sums are cast to numeric(16,2): without the cast a sum could carry other decimals
// than the report's text.
QString q(const QString& sql) { return testdb::scalar(sql); }
// Counts days from the application clock's today, the same day the inserted rows below are stamped
// with. date(-6) to date(0) is seven days, both ends included.
QDate date(int offset) { return AppClock::now().date().addDays(offset); }
// The yyyyMMdd text in which the date columns are compared in the queries below. Its fixed width
// makes text order the same as date order, which the between conditions rely on.
QString day(int offset) { return date(offset).toString("yyyyMMdd"); }

// The fixture of the report tests: it logs in a known operator whose name and number the
// expectations use, catches message boxes through DialogHook, keeps previews hidden, and remembers
// which result rows existed so that TearDown can drop the runs' own. A test that inserts other
// rows has to delete them itself.
class CashierReports : public DbTest {
protected:
    // The session is copied before its fields are overwritten, since TearDown puts the copy back.
    // The existing result keys are read before a report runs, otherwise the test's own rows would
    // count as old ones.
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.LoginId = "DEMO";
        LoginSession.HospitalShortName = "示范一院";
        SetPreviewsHidden(true);
        // Joins the keys already in each result table into one list for TearDown's "not in (...)":
        // keys 5 and 7 give "5,7". An empty table gives '0' instead, because an empty list would
        // not be valid SQL.
        for (int i = 0; i < 3; ++i)
            kept_ << q(QString("select coalesce(string_agg(distinct %1::text, ','), '0') from %2").arg(kResultKeys[i], kResultTables[i]));
    }
    // Deletes by key, so a row written under a key that existed before SetUp stays. The base class
    // is torn down last, after the deletes and the session have been dealt with.
    void TearDown() override {
        // the runs' result rows stay in the result tables; the suites after these find them as they were
        for (int i = 0; i < 3; ++i)
            testdb::exec(QString("delete from %1 where %2 not in (%3)").arg(kResultTables[i], kResultKeys[i], kept_.value(i)));
        LoginSession = savedSession_;
        SetPreviewsHidden(false);
        DialogHook::clear();
        DbTest::TearDown();
    }
    // the last week, whole days
    static void week(ReportWindow& w) {
        w.edFromDate->setDate(date(-6));
        w.edToDate->setDate(date(0));
        // The time edits are tested first because a ReportWindow may come without them; such a
        // window is set by its dates alone.
        if (w.edFromTime) w.edFromTime->setTime(QTime(0, 0, 0));
        if (w.edToTime) w.edToTime->setTime(QTime(23, 59, 59));
    }
    // A condition on the day alone, without the time, both ends included. It starts and ends with
    // a blank so that it can be pasted between other pieces of SQL; the alias must name the table
    // that holds CZRQ00.
    static QString weekWhere(const QString& alias = "a") {
        return QString(" %1.CZRQ00 between '%2' and '%3' ").arg(alias, day(-6), day(0));
    }
    // Finds the first row whose displayed text, trimmed, equals the value, or gives -1. Callers
    // check the result before using it as a row; some expect -1 as proof that a name is not
    // listed.
    static int rowOf(const TGridQuery& r, const QString& field, const QString& value) {
        for (int i = 0; i < r.RecordCount(); ++i)
            if (r.DisplayText(i, field).trimmed() == value) return i;
        return -1;
    }
    // Reads the field's own value, where rowOf goes by the displayed text. Figures are compared
    // through this one, so display formatting does not enter into it.
    static QString text(const TGridQuery& r, int row, const QString& field) { return r.Field(row, r.FieldIndex(field)).AsString(); }
    // Looks a column up by field name without regard to case and gives nullptr when there is none.
    // The tests use the result directly, so the field named must exist in the grid, even where the
    // column is expected to be hidden.
    static TColumnEh* column(TDBGridEh* g, const QString& field) {
        for (int i = 0; i < g->ColumnCount(); ++i)
            if (g->Columns(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0) return g->Columns(i);
        return nullptr;
    }
    // Runs parallel to kResultKeys: the table at index i is cleaned by the key at index i. A
    // further result table needs an entry at the same place in both arrays and a higher bound in
    // both loops.
    static constexpr const char* kResultTables[3] = {"BM_SFYGZL_TEMP00", "BM_GHKSTJ", "SF_ICSYQK"};
    static constexpr const char* kResultKeys[3] = {"id0000", "ID0000", "CXLSH0"};
    // A copy of the whole session as it was before SetUp; one test also takes the former
    // ParamCache pointer back from it.
    TLoginSession savedSession_;
    // One key list per result table, in the order of kResultTables.
    QStringList kept_;
};

// ---------------------------------------------------------------- cashier workload

TEST_F(CashierReports, WorkloadCashierIsTheBlankTheOneOfTheNameOrThePick) {
    TfrmMZSF_SFYGZL_TJ0000 w;
    w.FillDefaults();
    EXPECT_EQ(w.picker->text(), "演示收费员");
    // The edit shows the operator's name although no row has been picked, so the number expected
    // next has to come from looking the name up, not from a selection.
    EXPECT_TRUE(w.picker->SelectedValues().isEmpty());
    EXPECT_EQ(w.CashierParameter(), "1") << "the operator's own name";
    w.picker->setText("  ");
    // A text of blanks counts as empty, and "0" is the parameter for all cashiers. It differs from
    // the empty string, which further down means that there must be no run.
    EXPECT_EQ(w.CashierParameter(), "0");
    // another's name is his number, not the operator's
    w.picker->setText("演示挂号员");
    EXPECT_EQ(w.CashierParameter(), "3");
    // two of one name: the one picked
    w.picker->setText("周敏");
    // The answer is queued before the call because the selection box opens inside
    // CashierParameter. Answer 1 counts from 0: with 211 and 212 both named 周敏 it takes the
    // second, 212.
    DialogHook::pushAnswer(1);
    EXPECT_EQ(w.CashierParameter(), "212");
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().kind, "select");
    EXPECT_TRUE(DialogHook::shown().last().detail.contains("周敏_0211")) << DialogHook::shown().last().detail.toStdString();
    // An empty answer stands for leaving the selection box without a pick.
    DialogHook::pushAnswer(QVariant());
    EXPECT_EQ(w.CashierParameter(), "") << "no pick, no run";
    // nobody of that name is refused
    DialogHook::clear();
    w.picker->setText("无此人");
    EXPECT_EQ(w.CashierParameter(), "");
    EXPECT_TRUE(ShownBoxes().contains("收费员无此人不存在")) << ShownBoxes().toStdString();
    // a picked row passes its number whatever the edit shows
    w.picker->setEnterBh(true);
    // The lookup goes by the svBM field from here on, so "GHY" finds the row of cashier 3. The
    // text is then overwritten with the name of cashier 1, and the parameter must still be 3.
    w.picker->setInputFieldIndex(svBM);
    ASSERT_TRUE(w.picker->LookupByText("GHY"));
    w.picker->setText("演示收费员");
    EXPECT_EQ(w.CashierParameter(), "3");
}

// Two runs in one window, first for all cashiers and then for a single one. The first is checked
// against counts taken straight from the settlements, the second by the rows it leaves; the print
// texts are read after the second run.
TEST_F(CashierReports, WorkloadCountsEachCashiersSettlementsAndTheTotal) {
    TfrmMZSF_SFYGZL_TJ0000 w;
    w.FillDefaults();
    week(w);
    w.picker->setText("");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_TRUE(w.BtnQuery->isEnabled());
    // The reference is taken once and read again after the second click, so from there on it shows
    // the second run's rows.
    const TGridQuery& r = *w.qryResult;
    ASSERT_GT(r.RecordCount(), 1);
    EXPECT_EQ(r.DisplayText(r.RecordCount() - 1, "SRLX00"), "合计");
    // Date and time are compared as a pair, so the time matters only on the first and last day.
    // The join to the fee lines repeats a settlement per line: one with three lines appears three
    // times, hence count(distinct) for settlements and count(*) for lines.
    const QString settled = " from sf_jzb000 j join SF_BRFY00 d on d.JZDH00 = j.JZDH00 join SF_FYMX00 m on m.DJH000 = d.DJH000"
                            " where (j.JZRQ00, j.JZSJ00) between ('" + day(-6) + "', '00:00:00') and ('" + day(0) + "', '23:59:59')";
    EXPECT_EQ(text(r, r.RecordCount() - 1, "SFRC00"), q("select count(distinct j.JZDH00)" + settled));
    // Counts the fee lines whose invoice item name does not contain 药. With "not exists", a line
    // without a matching invoice item is counted too.
    EXPECT_EQ(text(r, r.RecordCount() - 1, "ZLXMSL"),
              q("select count(*)" + settled + " and not exists (select 1 from BM_FPXM00 f where f.FPXMID = m.FPXMID and f.XMMC00 like '%药%')"));
    int mine = -1;
    // The number alone would not identify the row, since the result also has the kind in SRLX00,
    // so both are compared.
    for (int i = 0; i < r.RecordCount(); ++i)
        if (text(r, i, "YGBH00") == "1" && text(r, i, "SRLX00") == "收费") mine = i;
    ASSERT_GE(mine, 0);
    EXPECT_EQ(text(r, mine, "BZ0000"), "演示收费员");
    // The cashier of a settlement is JZY000 where it is set and CZY000 otherwise. Settlements with
    // a CXJZDH other than 0 are left out of this row's count, though they are part of the total
    // above.
    EXPECT_EQ(text(r, mine, "SFRC00"),
              q("select count(distinct j.JZDH00)" + settled + " and coalesce(j.JZY000, j.CZY000) = 1 and j.CXJZDH = 0"));
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    EXPECT_TRUE(w.BtnTSDY->isEnabled());
    // one cashier: only his rows and the total
    w.picker->setText("演示挂号员");
    w.BtnQuery->click();
    for (int i = 0; i < r.RecordCount(); ++i) EXPECT_TRUE(text(r, i, "YGBH00") == "3" || text(r, i, "SRLX00") == "合计");
    // the prints' texts
    const GridPrintTexts gridPrint = SpecialPrintTexts(w.BtnTSDY);
    // The 全部 in the title is not the cashier's: one cashier is chosen at this point, and it is the
    // period line that names him.
    EXPECT_EQ(gridPrint.title, "示范一院(全部)收费员工作量统计表");
    EXPECT_EQ(gridPrint.period, "统计时间:" + w.Period().Text() + "   收费员:演示挂号员");
    EXPECT_TRUE(gridPrint.note.startsWith("审核人:_________         制表人: 演示收费员   制表时间:"));
    // another branch closes the result and turns both prints off
    w.edYYJC00->setCurrentIndex(1);
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_FALSE(w.BtnTSDY->isEnabled());
    // Removes the last run's rows by its batch number; rows of the earlier run are left to
    // TearDown.
    testdb::exec("delete from BM_SFYGZL_TEMP00 where id0000 = " + QString::number(w.Batch()));
}

TEST_F(CashierReports, WorkloadFailingRunShowsTheErrorAndCanRunAgain) {
    TfrmMZSF_SFYGZL_TJ0000 w;
    w.FillDefaults();
    {
        // The right is taken away just for this block, and the click has to happen inside it for
        // the run to fail. The checks follow after the block.
        testdb::RightsTaken taken({"Action_SF_SFYGZLTJ"});
        w.BtnQuery->click();
    }
    EXPECT_FALSE(DialogHook::shown().isEmpty()) << "the error is shown";
    EXPECT_TRUE(w.BtnQuery->isEnabled());
}

// Runs the same window under four states of one setting and tells the route taken by the columns
// of the result, then reads the print texts with the setting absent.
TEST_F(CashierReports, StaffWorkloadTakesTheSqlRouteOnlyForPT) {
    // Counted before the first delete and asserted to be 0 near the end: the test drops rows of
    // this name freely, which is harmless only if the demo data has none.
    const QString before = q("select count(*) from XT_XTCS00 where NAME00 = 'MZSF_SFYGZLBBGS'");
    struct Case {
        const char* value;  // nullptr: no row
        bool sql;
    } cases[] = {{nullptr, false}, {"", false}, {"pt", false}, {" PT ", true}};
    // The cases show how the value is compared: blanks around it are ignored, so " PT " takes the
    // SQL route, but case counts, so "pt" does not. A missing row and an empty value are separate
    // cases with the same outcome.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        testdb::exec("delete from XT_XTCS00 where NAME00 = 'MZSF_SFYGZLBBGS'");
        if (c.value) testdb::exec(QString("insert into XT_XTCS00 (NAME00, VALUE0) values ('MZSF_SFYGZLBBGS', '%1')").arg(c.value));
        TFrmMZSF_BB_SFYGZLTJ w;
        // The setting is read here, so the row must be in place before this call; a new window per
        // case keeps the former value out.
        w.ReadFormat();
        EXPECT_EQ(w.SqlRoute(), c.sql);
        week(w);
        w.BtnQuery->click();
        ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
        const TGridQuery& r = *w.qryResult;
        // The two routes give differently named columns, and FieldIndex is negative for a missing
        // one, so the presence of the route's own column shows which ran.
        EXPECT_EQ(r.FieldIndex(c.sql ? "建卡次数" : "合计金额") >= 0, true);
        if (!c.sql) {
            const int mine = rowOf(r, "收费员", "演示收费员");
            ASSERT_GE(mine, 0);
            // The sum takes in settlements whatever their CXJZDH, unlike the count of the 收费 row
            // in the workload test.
            EXPECT_EQ(text(r, mine, "合计金额"),
                      q("select sum(HJJE00)::numeric(16,2) from sf_jzb000 j where coalesce(j.JZY000, j.CZY000) = 1 and (j.JZRQ00, j.JZSJ00)"
                        " between ('" + day(-6) + "', '00:00:00') and ('" + day(0) + "', '23:59:59')"));
            // the counts show and print whole
            const GridPrintSource printed(w.grid);
            // Formats the counts the way a print would, with the column's mask, and expects no
            // decimals: a count of 12 has to come out as "12".
            for (const char* count : {"发票项目数", "票据张数", "办卡量"}) {
                const int c = FindGridColumnIndex(w.grid, QString::fromUtf8(count));
                EXPECT_EQ(FormatAmount(Money::fromDbText(printed.Text(mine, c)), printed.Mask(c)),
                          Money::fromDbText(text(r, mine, QString::fromUtf8(count))).toString(0))
                    << count;
            }
            EXPECT_TRUE(printed.Mask(FindGridColumnIndex(w.grid, "合计金额")).isEmpty());
            // The checks below belong to the SQL route alone.
            continue;
        }
        // only staff of kind "3": the two 周敏 in one row, the demo cashier not at all
        EXPECT_LT(rowOf(r, "收费员", "演示收费员"), 0);
        const int zm = rowOf(r, "收费员", "周敏");
        ASSERT_GE(zm, 0);
        // This route groups by name, so the expected count takes 211 and 212 together.
        EXPECT_EQ(text(r, zm, "建卡次数"),
                  q("select count(*) from IC_YWLS00 a where a.YWCZ00 in ('1', '2') and a.YGBH00 in (211, 212) and" + weekWhere()));
        EXPECT_EQ(text(r, zm, "挂号次数"), "0");
    }
    // Without the row the window below takes the route without SQL. The delete stands before the
    // assertion, so a failure there leaves the setting removed.
    testdb::exec("delete from XT_XTCS00 where NAME00 = 'MZSF_SFYGZLBBGS'");
    ASSERT_EQ(before, "0");
    // its print: the grid print window with the staff title, the period and the accountant's line
    TFrmMZSF_BB_SFYGZLTJ w;
    w.ReadFormat();
    week(w);
    w.BtnQuery->click();
    ASSERT_TRUE(w.BtnPrint->isEnabled());
    const GridPrintTexts printed = SpecialPrintTexts(w.BtnPrint);
    EXPECT_EQ(printed.title, "示范一院门诊收费人员工作量统计");
    EXPECT_EQ(printed.period, "统计时间:" + w.Period().Text());
    EXPECT_TRUE(printed.note.startsWith("会计：        审核:         制表人: 演示收费员   打印时间:")) << printed.note.toStdString();
}

// ---------------------------------------------------------------- card sales

TEST_F(CashierReports, CardSalesCountPerCashierUnderTheirOwnSerials) {
    TfrmMZSF_ICKXSQK w;
    w.FillCashiers();
    EXPECT_EQ(w.edCZY000->currentText(), "演示收费员_DEMO") << "the operator's own entry";
    // The entry for everybody is the last one; later steps choose it by count() - 1.
    EXPECT_EQ(w.edCZY000->itemText(w.edCZY000->count() - 1), "全部");
    // An entry joins the name and a code with an underscore, which keeps the two cashiers named 周敏
    // apart in this list.
    EXPECT_GE(w.edCZY000->findText("周敏_0212"), 0);
    // typed keys are dropped; a blank text shows "全部" once left
    QTest::keyClicks(w.edCZY000->lineEdit(), "xyz");
    EXPECT_EQ(w.edCZY000->currentText(), "演示收费员_DEMO");
    w.edCZY000->setCurrentIndex(w.edCZY000->count() - 1);
    // Sets the first day alone and leaves the last at the window's default. That this is today is
    // confirmed by the period in the print further down.
    w.edFromDate->setDate(date(-6));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& r = *w.qryResult;
    const int zm = rowOf(r, "YGBH00", "周敏_0212");
    ASSERT_GE(zm, 0);
    const QString where = " from IC_YWLS00 a where a.YGBH00 = 212 and" + weekWhere();
    // Sales are the movements '1' and '2' together, here for 212 alone, because this report lists
    // the two of one name in separate rows.
    EXPECT_EQ(text(r, zm, "ZMCS00"), q("select count(*)" + where + " and a.YWCZ00 in ('1', '2')"));
    EXPECT_EQ(text(r, zm, "ZTKS00"), q("select count(*)" + where + " and a.YWCZ00 in ('C', 'D')"));
    // Counts the sales whose card is in state '1' and has a patient. With "exists" a sale counts
    // once, however many rows the card table has for its number.
    EXPECT_EQ(text(r, zm, "ZYXS00"),
              q("select count(*)" + where + " and a.YWCZ00 in ('1', '2') and exists (select 1 from IC_YHXX00 c where c.ICKH00 = a.ICKH00"
                " and c.ZT0000 = '1' and c.BRID00 is not null)"));
    EXPECT_EQ(r.DisplayText(r.RecordCount() - 1, "YGBH00"), "合计");
    EXPECT_EQ(text(r, r.RecordCount() - 1, "ZBFS00"), q("select count(*) from IC_YWLS00 a where a.YWCZ00 = '4' and" + weekWhere()));
    // Kept so that the print can be shown to carry the time of the run rather than that of
    // printing.
    const QString runTime = w.RunTime();
    EXPECT_FALSE(runTime.isEmpty());

    // a second window at the same time: a serial of its own, its rows only
    TfrmMZSF_ICKXSQK other;
    other.FillCashiers();
    other.edCZY000->setCurrentIndex(other.edCZY000->findText("周敏_0212"));
    other.edFromDate->setDate(date(-6));
    other.BtnQuery->click();
    ASSERT_EQ(other.qryResult->RecordCount(), 1);
    EXPECT_EQ(text(*other.qryResult, 0, "ZMCS00"), text(r, zm, "ZMCS00"));
    // One serial per window, both still in the table. This holds only if SF_ICSYQK was empty at
    // the start of the test, as the count is over the whole table.
    EXPECT_EQ(q("select count(distinct CXLSH0) from SF_ICSYQK"), "2");

    // the print: the title, period, cashier and the time of the last run
    w.BtnPrint->click();
    const QString printed = AllPageTexts(w.LastPrint());
    EXPECT_TRUE(printed.contains("示范一院门诊收费员IC卡销售情况统计表")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("统计时间：" + date(-6).toString("yyyy-MM-dd") + " 至 " + date(0).toString("yyyy-MM-dd")));
    EXPECT_TRUE(printed.contains("收费员：全部"));
    EXPECT_TRUE(printed.contains("打印时间：" + runTime));
    EXPECT_TRUE(printed.contains("当前病人持卡(张)"));
    const GridPrintTexts gridPrint = SpecialPrintTexts(w.BtnTSDY);
    EXPECT_EQ(gridPrint.title, "示范一院门诊收费员IC卡销售统计报表");
    EXPECT_EQ(gridPrint.note, "审核人:_________    制表人: 演示收费员   制表时间:" + runTime);
    testdb::exec("delete from SF_ICSYQK");
}

// ---------------------------------------------------------------- card statistics

TEST_F(CashierReports, CardBusinessListComparesKindsAsShownAndCardKindsPadded) {
    testdb::exec("insert into IC_KLDM00 (KLDH00, KLWBMC) values ('all', '所有卡类') on conflict do nothing");
    TfrmMZSF_CardTJ w;
    w.SetUpDefaults();
    week(w);
    EXPECT_EQ(w.edCZLB00->currentText(), "售病人卡");
    struct Case {
        const char* kind;
        const char* where;
    } cases[] = {{"售病人卡", "a.YWCZ00 = '1'"},
                 {"外院卡登记 ", "a.YWCZ00 = '9'"},
                 {"外院卡登记", "false"},
                 {"", "true"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        w.edCZLB00->setEditText(QString::fromUtf8(c.kind));
        w.BtnQuery->click();
        EXPECT_EQ(QString::number(w.qryResult->RecordCount()),
                  q(QString("select count(*) from IC_YWLS00 a where %1 and").arg(c.where) + weekWhere()));
        // Without rows here the case would equal the next one, which expects none, and would not
        // show that the blank matters.
        if (QString::fromUtf8(c.kind) == "外院卡登记 ") {
            EXPECT_GT(w.qryResult->RecordCount(), 0);
        }
    }
    // the operator by name: both of one name
    w.edCZLB00->setEditText("");
    w.picker->setText("周敏");
    w.BtnQuery->click();
    EXPECT_EQ(QString::number(w.qryResult->RecordCount()),
              q("select count(*) from IC_YWLS00 a where a.YGBH00 in (211, 212) and" + weekWhere()));
    EXPECT_GT(w.qryResult->RecordCount(), 0);
    // a picked card kind, and "all" keeping every kind
    w.picker->setText("");
    w.InputED_KLDM->setEnterBh(true);
    ASSERT_TRUE(w.InputED_KLDM->LookupByText("医保CPU卡"));
    // The value is padded to 20 characters: the seven of YB-CPUK and 13 blanks.
    EXPECT_EQ(w.CardKindValue(), QString("YB-CPUK").leftJustified(20));
    w.BtnQuery->click();
    EXPECT_EQ(QString::number(w.qryResult->RecordCount()),
              q("select count(*) from IC_YWLS00 a where a.KLDH00 = 'YB-CPUK' and" + weekWhere()));
    ASSERT_TRUE(w.InputED_KLDM->LookupByText("所有卡类"));
    // The row with code "all", inserted at the top of the test, turns into an empty value, which
    // sets no condition on the card kind.
    EXPECT_EQ(w.CardKindValue(), "");
    w.BtnQuery->click();
    EXPECT_EQ(QString::number(w.qryResult->RecordCount()), q("select count(*) from IC_YWLS00 a where" + weekWhere()));
    // the footer: the count and the amount
    EXPECT_EQ(w.FooterValue(0).toDbText().section('.', 0, 0), q("select count(*) from IC_YWLS00 a where" + weekWhere()));
    EXPECT_EQ(w.FooterValue(1), Money::fromDbText(q("select sum(FSJE00) from IC_YWLS00 a where" + weekWhere())));
    // the site that lists the newest first: its login department's hospital named
    Tparameter cache;
    // The site code in this parameter and the session's DeptHospitalId are given the same value;
    // that match is what switches the order to newest first.
    cache.append({"CardListNewestFirstSiteCode", "H074"});
    LoginSession.ParamCache = &cache;
    LoginSession.DeptHospitalId = "H074";
    w.BtnQuery->click();
    ASSERT_GT(w.qryResult->RecordCount(), 1);
    // Date and time are joined into one text and compared as such, which works because both have a
    // fixed width. Equal moments are allowed in either order.
    for (int i = 1; i < w.qryResult->RecordCount(); ++i)
        EXPECT_GE(text(*w.qryResult, i - 1, "CZRQ00") + text(*w.qryResult, i - 1, "CZSJ00"),
                  text(*w.qryResult, i, "CZRQ00") + text(*w.qryResult, i, "CZSJ00"));
    // The session merely points to the cache, a local declared after the window and so destroyed
    // before it. The former pointer has to be back by then; DeptHospitalId is left to TearDown.
    LoginSession.ParamCache = savedSession_.ParamCache;
    const GridPrintTexts gridPrint = SpecialPrintTexts(w.BtnTSDY);
    EXPECT_EQ(gridPrint.title, "示范一院就诊卡业务信息统计");
    EXPECT_EQ(gridPrint.note, ReportWindow::SignOffLine());
    // a card that cannot be read: the routine's message and an empty list
    DialogHook::clear();
    w.BitBtn1->click();
    EXPECT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(w.qryResult->RecordCount(), 0);
    testdb::exec("delete from IC_KLDM00 where KLDH00 = 'all'");
}

// Separates two rules that are easily confused: who is listed, which TJ cards do not decide, and
// what is counted for those listed, which includes their TJ cards.
TEST_F(CashierReports, CardSalesPerCashierListSellersOfOtherThanTJAndCountEveryCard) {
    // the card maker's only sale is a TJ card
    testdb::exec("insert into IC_YWLS00 (ICKH00, YWCZ00, FSJE00, YGBH00, CZRQ00, CZSJ00) values ('TJ00000074099', '1', 0, 4, '" +
                 day(0) + "', '12:00:00')");
    TfrmMZSF_ICKH00_HZTJ00 w;
    w.SetUpDefaults();
    week(w);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& r = *w.qryResult;
    // Operator 4 has just the TJ sale inserted above, so he must have no row; rowOf gives -1.
    EXPECT_LT(rowOf(r, "ZWXM00", "演示制卡员"), 0);
    const QString sales = " from IC_YWLS00 a where a.YWCZ00 = '1' and" + weekWhere();
    // Rows are found by number, since 211 and 212 bear the same name.
    for (const char* op : {"211", "212", "1"}) {
        SCOPED_TRACE(op);
        int row = -1;
        for (int i = 0; i < r.RecordCount(); ++i)
            if (text(r, i, "YGBH00") == op) row = i;
        ASSERT_GE(row, 0);
        const QString mine = sales + " and a.YGBH00 = " + op;
        EXPECT_EQ(text(r, row, "HJZS00"), q("select count(*)" + mine));
        EXPECT_EQ(text(r, row, "MFZS00"), q("select count(*)" + mine + " and a.FSJE00 = 0"));
        EXPECT_EQ(text(r, row, "SFZS00"), q("select count(*)" + mine + " and a.FSJE00 <> 0"));
        // A sale counts as buying again when the patient's own JKRQ00 and JKSJ00 differ from the
        // moment of the sale; a difference in either is enough.
        EXPECT_EQ(text(r, row, "BGKS00"),
                  q("select count(*)" + mine + " and exists (select 1 from IC_YHXX00 i join BM_BRXXB0 p on p.BRID00 = i.BRID00"
                    " where i.ICKH00 = a.ICKH00 and (p.JKRQ00, p.JKSJ00) <> (a.CZRQ00, a.CZSJ00))"));
    }
    // 周敏 (211) sold a TJ card beside a free one: both counted; the demo cashier's card bought again
    int zm = -1;
    for (int i = 0; i < r.RecordCount(); ++i)
        if (text(r, i, "YGBH00") == "211") zm = i;
    EXPECT_EQ(text(r, zm, "MFZS00"), "2");
    EXPECT_EQ(text(r, rowOf(r, "ZWXM00", "演示收费员"), "BGKS00"), "1");
    // The footer adds up the rows listed, so the sale of operator 4 is missing from it as well.
    // Counting it would make the figure one too high.
    EXPECT_EQ(w.FooterValue(2).toDbText().section('.', 0, 0), q("select count(*)" + sales + " and a.YGBH00 <> 4"));
    testdb::exec("delete from IC_YWLS00 where ICKH00 = 'TJ00000074099'");
}

// Checks the total row and the row of one name, then that choosing an operator leaves a single
// row. The card and its sale inserted here would show up if insurance sales were taken to be
// whatever is not an ordinary card.
TEST_F(CashierReports, CardBusinessPerCashierTotalsOnlyOverAllOperators) {
    // another hospital's card sold in the week: not an insurance card
    testdb::exec("insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values"
                 " ('WY00000074098', 'WY00000074098', 'WY074098', 'SLE4442', '1', 974001, '2', '9')");
    testdb::exec("insert into IC_YWLS00 (ICKH00, ICKLB0, YWCZ00, FSJE00, YGBH00, CZRQ00, CZSJ00) values ('WY00000074098', '2', '1', 0, 212, '" +
                 day(0) + "', '12:00:00')");
    TfrmMZSF_ICKH00_QKTJ00 w;
    w.SetUpDefaults();
    week(w);
    w.BtnQuery->click();
    const TGridQuery& r = *w.qryResult;
    ASSERT_GT(r.RecordCount(), 1);
    const int total = r.RecordCount() - 1;
    // The caption has two blanks inside, unlike 合计 in the other reports; trimming does not remove
    // them.
    EXPECT_EQ(r.DisplayText(total, "SFYXM0"), "合  计");
    // Two columns named YWCZ00 meet here: a.YWCZ00 is what was done in the movement, i.YWCZ00 is
    // what the card itself carries. The insurance count needs both, '1' from the first and '8'
    // from the second; the inserted card has '9' and stays out.
    const QString all = " from IC_YWLS00 a join IC_YHXX00 i on i.ICKH00 = a.ICKH00 where" + weekWhere();
    EXPECT_EQ(text(r, total, "SCSL"), q("select count(*)" + all + " and i.ICKLB0 = '0' and a.YWCZ00 = '1'"));
    // insurance cards sold: cards that came into stock as insurance registrations
    const QString insuranceSales = q("select count(*)" + all + " and a.YWCZ00 = '1' and i.YWCZ00 = '8'");
    // Makes sure the demo days have such sales, as two zeros would agree without proving anything.
    EXPECT_GT(insuranceSales.toInt(), 0);
    EXPECT_EQ(text(r, total, "SYBK"), insuranceSales);
    EXPECT_EQ(text(r, total, "HSSL"), q("select count(*)" + all + " and a.YWCZ00 in ('5', 'C', 'D')"));
    EXPECT_EQ(text(r, total, "GSSL"), q("select count(*)" + all + " and a.YWCZ00 = '3'"));
    EXPECT_EQ(text(r, total, "ZFSL"), q("select count(*)" + all + " and a.YWCZ00 = '4'"));
    const int zm = rowOf(r, "SFYXM0", "周敏");
    ASSERT_GE(zm, 0);
    EXPECT_EQ(text(r, zm, "SCSL"), q("select count(*)" + all + " and i.ICKLB0 = '0' and a.YWCZ00 = '1' and a.YGBH00 in (211, 212)"));
    w.picker->setText("周敏");
    w.BtnQuery->click();
    // The name still covers 211 and 212, which share one row, so a second row could only be a
    // total.
    ASSERT_EQ(r.RecordCount(), 1) << "no total for one operator";
    EXPECT_EQ(r.DisplayText(0, "SFYXM0"), "周敏");
    const GridPrintTexts gridPrint = SpecialPrintTexts(w.BtnTSDY);
    EXPECT_EQ(gridPrint.title, "示范一院门诊就诊卡汇总统计");
    EXPECT_TRUE(gridPrint.note.startsWith("打 印 人: 演示收费员   打印时间:"));
    testdb::exec("delete from IC_YWLS00 where ICKH00 = 'WY00000074098'");
    testdb::exec("delete from IC_YHXX00 where ICKH00 = 'WY00000074098'");
}

// ---------------------------------------------------------------- unsettled fees

class Unsettled : public CashierReports {
protected:
    // Adds one settlement, one document and one fee line of 12.34, numbered 974100, for a patient
    // of the demo data. The document is unsettled between 10:00 and 15:00 today, which gives the
    // tests a moment inside the span and moments on both sides of it.
    void SetUp() override {
        CashierReports::SetUp();
        // a document made today at 10:00 and settled at 15:00, one line on invoice item "02"
        item_ = q("select FPXMID from BM_FPXM00 where BH0000 = 2 limit 1");
        testdb::exec("insert into sf_jzb000 (JZDH00, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00) values (974100, 974001, '" + day(0) +
                     "', '15:00:00', 1, 12.34)");
        testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, CZRQ00, CZSJ00, BRFB00) values (974100, 974001, 974100, 12.34, '" +
                     day(0) + "', '10:00:00', 1)");
        testdb::exec("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, FPXMID, XH0000) values (974100, null, 12.34, " + item_ + ", 1)");
    }
    // Removes the rows from the fee line up to the settlement, the reverse of how they were made,
    // before the base fixture restores the session.
    void TearDown() override {
        testdb::exec("delete from SF_FYMX00 where DJH000 = 974100");
        testdb::exec("delete from SF_BRFY00 where DJH000 = 974100");
        testdb::exec("delete from sf_jzb000 where JZDH00 = 974100");
        CashierReports::TearDown();
    }
    // the bare sum of the lines unsettled at the moment
    static QString bareSum(const QString& rq, const QString& sj, const QString& also = "true") {
        // Counts a document made at or before the moment and either without settlement (JZDH00 =
        // 0) or settled after it. Made 10:00 and settled 15:00, it counts at 12:00 but not at
        // 09:00 or 16:00; at exactly 15:00 it is already out. The left join keeps documents that
        // have no settlement row. The extra condition may use d, m and j.
        return q("select coalesce(sum(m.HJJE00), 0)::numeric(16,2) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                 " left join sf_jzb000 j on j.JZDH00 = d.JZDH00 where (d.CZRQ00, d.CZSJ00) <= ('" + rq + "', '" + sj + "')"
                 " and (d.JZDH00 = 0 or (j.JZRQ00, j.JZSJ00) > ('" + rq + "', '" + sj + "')) and " + also);
    }
    // The FPXMID of the invoice item with BH0000 = 2, the one whose amounts are expected in column
    // GHKS02.
    QString item_;
};

TEST_F(Unsettled, MomentDefaultsToTodaysCutOffWithoutTheExtraSecond) {
    // The test empties and rewrites this table, so its rows are put aside first.
    testdb::KeptTables kept({"XT_MRJKSJ"});
    // Qt counts the days from 1 for Monday to 7 for Sunday; XQXH00 is filled with the same number.
    const int weekday = date(0).dayOfWeek();
    testdb::exec("delete from XT_MRJKSJ");
    testdb::exec(QString("insert into XT_MRJKSJ (XQXH00, XQMC00, MRJKSJ, MZZYBZ) values (%1, '当天', '16:30:00', '0')").arg(weekday));
    {
        TFrmMZSF_WJSFYCX w;
        w.FillDefaults();
        EXPECT_EQ(w.edFromDate->date(), date(0));
        EXPECT_EQ(w.edFromTime->time(), QTime(16, 30, 0));
        // One moment is asked for, so the end date is hidden. isVisibleTo is needed because the
        // window is not shown, and isVisible would be false for its children in that case.
        EXPECT_FALSE(w.edToDate->isVisibleTo(&w));
        // another date takes its cut-off when it has one
        w.edFromTime->setTime(QTime(9, 0, 0));
        // Seven days on is the same weekday, so its cut-off replaces the 09:00 set just before;
        // that time was chosen to make the change visible.
        w.edFromDate->setDate(date(7));
        EXPECT_EQ(w.edFromTime->time(), QTime(16, 30, 0));
        w.edFromTime->setTime(QTime(9, 0, 0));
        w.edFromDate->setDate(date(1));
        EXPECT_EQ(w.edFromTime->time(), QTime(9, 0, 0)) << "no cut-off that day: the time stays";
    }
    // Moves the one cut-off to the following weekday, 3 to 4 and 7 round to 1, so that the table
    // has a row but none for today.
    testdb::exec(QString("update XT_MRJKSJ set XQXH00 = %1").arg(weekday % 7 + 1));
    {
        TFrmMZSF_WJSFYHZ w;
        w.FillDefaults();
        EXPECT_EQ(w.edFromTime->time(), QTime(0, 0, 0)) << "cut-offs on other days only: midnight";
    }
    testdb::exec("delete from XT_MRJKSJ");
    {
        TFrmMZSF_WJSFYHZ w;
        w.FillDefaults();
        // An empty table gives the end of the day, whereas a table with rows for other weekdays
        // alone gave midnight above.
        EXPECT_EQ(w.edFromTime->time(), QTime(23, 59, 59));
    }
}

// Runs one window at three moments around the inserted document and compares the total with two
// separately built sums, then the rows with the total and one column with its invoice item.
TEST_F(Unsettled, SummaryTotalsTheMomentsFeesFirstAndByFeeClass) {
    TFrmMZSF_WJSFYHZ w;
    w.FillDefaults();
    struct Case {
        QTime at;
        bool counted;  // the 10:00 document settled at 15:00
    } cases[] = {{QTime(12, 0, 0), true}, {QTime(16, 0, 0), false}, {QTime(9, 0, 0), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.toString().toStdString());
        w.edFromTime->setTime(c.at);
        w.BtnQuery->click();
        ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
        const TGridQuery& r = *w.qryResult;
        ASSERT_GT(r.RecordCount(), 0);
        EXPECT_EQ(r.DisplayText(0, "YBMC00"), "合计") << "the total first";
        const QString at = c.at.toString("HH:mm:ss");
        // Compares with the plain sum first. The next check leaves the inserted document out and
        // adds 12.34 back only where it should count, so a mistake shared by report and bareSum
        // over that document would still show.
        EXPECT_EQ(text(r, 0, "XMHJ00"), bareSum(day(0), at));
        // the settled-later document counts only between its making and its settlement
        EXPECT_EQ(text(r, 0, "XMHJ00"),
                  q("select (" + bareSum(day(0), at, "d.DJH000 <> 974100") + " + " + (c.counted ? "12.34" : "0") + ")::numeric(16,2)"));
        // the class rows add up to the total
        Money rows;
        // Starts at 1 because row 0 is the total; taking it in would double the sum.
        for (int i = 1; i < r.RecordCount(); ++i) rows += Money::fromDbText(text(r, i, "XMHJ00"));
        EXPECT_EQ(rows.toDbText(), Money::fromDbText(text(r, 0, "XMHJ00")).toDbText());
        // The two digits at the end of the column name are the item's BH0000: GHKS02 holds the
        // lines of item 2. The caption check below follows the same rule.
        EXPECT_EQ(text(r, 0, "GHKS02"),
                  q("select coalesce(sum(m.HJJE00), 0)::numeric(16,2) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                    " join BM_FPXM00 f on f.FPXMID = m.FPXMID and f.BH0000 = 2 left join sf_jzb000 j on j.JZDH00 = d.JZDH00"
                    " where (d.CZRQ00, d.CZSJ00) <= ('" + day(0) + "', '" + at + "') and (d.JZDH00 = 0 or (j.JZRQ00, j.JZSJ00) > ('" +
                    day(0) + "', '" + at + "'))"));
    }
    EXPECT_FALSE(column(w.grid, "GHRQ00")->Visible());
    EXPECT_FALSE(column(w.grid, "ID0000")->Visible());
    EXPECT_EQ(column(w.grid, "XMHJ00")->Title(), "合 计");
    EXPECT_EQ(column(w.grid, "GHKS02")->Title(), q("select XMMC00 from BM_FPXM00 where BH0000 = 2"));
    EXPECT_FALSE(column(w.grid, "GHKS98")->Visible()) << "no item numbered 98";
}

// The chosen kind affects the result only through a run. The test runs with one kind, selects
// another without running, and then runs again, checking caption and title at each stage.
TEST_F(Unsettled, QueryRowsPerPatientCaptionsAndTitleKeepTheRunsKind) {
    TFrmMZSF_WJSFYCX w;
    w.FillDefaults();
    w.edFromTime->setTime(QTime(12, 0, 0));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& r = *w.qryResult;
    const int mine = rowOf(r, "BRXM00", "卡新甲");
    ASSERT_GE(mine, 0);
    // At noon the inserted document is the one unsettled amount expected for this patient, so the
    // row total and the item column are both 12.34.
    EXPECT_EQ(text(r, mine, "XMHJ00"), "12.34");
    EXPECT_EQ(text(r, mine, "GHKS02"), "12.34");
    EXPECT_EQ(r.DisplayText(mine, "BRBLH0"), "K74001");
    EXPECT_EQ(r.DisplayText(mine, "YBMC00"), q("select FBMC00 from BM_BRFBB0 where FBBH00 = 1"));
    // The total row is searched for by its caption here, as its place in this list is not taken
    // for granted.
    const int total = rowOf(r, "GHRQ00", "合计");
    ASSERT_GE(total, 0);
    EXPECT_EQ(text(r, total, "XMHJ00"), bareSum(day(0), "12:00:00"));
    EXPECT_EQ(column(w.grid, "GHRQ00")->Title(), "日期");
    EXPECT_EQ(column(w.grid, "BRXM00")->Title(), "病人姓名");
    // Remembered so that it can be compared after another kind is selected but not yet run.
    const QString invoiceCaption = column(w.grid, "GHKS02")->Title();
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    // another kind chosen: captions and the print title stay the run's until the next run
    w.edJBMC00->setCurrentIndex(2);
    EXPECT_EQ(column(w.grid, "GHKS02")->Title(), invoiceCaption);
    EXPECT_EQ(w.PrintTitle(), "示范一院门诊病人未结算费用查询(发票项目)");
    w.BtnQuery->click();
    EXPECT_EQ(w.PrintTitle(), "示范一院门诊病人未结算费用查询(二级核算项目)");
    const QString second = q("select HSXMMC from bm_yyhsxm where HSXMID = 2");
    // The column is shown only if an accounting item with number 2 exists; the query gives an
    // empty text when there is none.
    EXPECT_EQ(column(w.grid, "GHKS02")->Visible(), !second.isEmpty());
    if (!second.isEmpty()) {
        EXPECT_EQ(column(w.grid, "GHKS02")->Title(), second);
    }
    // a changed moment keeps the result and turns the print off
    w.edFromTime->setTime(QTime(13, 0, 0));
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_GT(r.RecordCount(), 0);
    // The print button is off at this point, so the texts are fetched by calling PrintList
    // directly.
    const GridPrintTexts printed = [&] {
        GridPrintTexts s;
        // The driver is queued before PrintList because the dialog opens within that call. It
        // copies the three texts and rejects the dialog, so nothing is printed and the call can
        // return.
        DialogHook::pushDriver([&](QWidget* dlg) {
            if (auto* p = qobject_cast<TfrmPrintGrid*>(dlg)) {
                s.title = p->Input.Title;
                s.period = p->Input.SubTitle;
                s.note = p->Input.Note1;
                p->reject();
            }
        });
        w.PrintList();
        return s;
    }();
    EXPECT_EQ(printed.title, "示范一院门诊病人未结算费用查询(二级核算项目)");
    // The period follows the edits as they stand, 13:00, although the rows are from the run at
    // 12:00; the title goes by the run.
    EXPECT_EQ(printed.period, "统计时间:" + date(0).toString("yyyy-MM-dd") + " 13:00:00");
    EXPECT_TRUE(printed.note.startsWith("分管院长:       科主任:       制单:演示收费员 出纳：      会计：      复核：       制表时间:"));
}

// A moment before any fee still reads its total row (0.00), so the print stays on; a changed
// moment turns it off until the next run.
TEST_F(Unsettled, AMomentWithoutFeesKeepsThePrintOnItsTotalRow) {
    TFrmMZSF_WJSFYCX w;
    w.FillDefaults();
    EXPECT_FALSE(w.BtnPrint->isEnabled()) << "off until a run";
    w.edFromDate->setDate(QDate(1990, 1, 1));
    w.edFromTime->setTime(QTime(0, 0, 0));
    // Guards the premise of the test: a document this old would bring further rows and a total
    // other than zero.
    ASSERT_EQ(q("select count(*) from SF_BRFY00 where CZRQ00 <= '19900101'"), "0");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    ASSERT_EQ(w.qryResult->RecordCount(), 1);
    EXPECT_EQ(w.qryResult->DisplayText(0, "GHRQ00"), "合计");
    EXPECT_EQ(Money::fromDbText(text(*w.qryResult, 0, "XMHJ00")), Money());
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    // A change of one second is enough to turn the print off, even though the result would be the
    // same.
    w.edFromTime->setTime(QTime(0, 0, 1));
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    w.BtnQuery->click();
    EXPECT_TRUE(w.BtnPrint->isEnabled());
}

}  // namespace test_cashierreports

// ---------------------------------------------------------------- menu

#include "menuentries.h"
#include "menusession.h"
#include "shell/mainwindow.h"

#include <QMdiArea>

namespace test_cashierreports {

// Opens each report twice from its menu entry and expects two windows, so an entry must not bring
// an open window forward instead of making another.
TEST_F(CashierReports, EveryCashierAndCardReportOpensAnewFromItsEntry) {
    // Declared before the main window, so it is in force when that is built and is still there
    // when it is destroyed.
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    // The caption is the menu text and the title is the window's, and they often differ. Two of
    // the windows share the title 门诊就诊卡汇总统计, so the class name is what tells them apart.
    struct Entry {
        const char *action, *windowClass, *caption, *title;
    } entries[] = {{"Action_TJ_STCard", "TfrmMZSF_CardTJ", "门诊就诊卡处理统计", "就诊卡业务信息统计"},
                   {"Action_TJ_CardHZ", "TfrmMZSF_ICKH00_HZTJ00", "门诊就诊卡汇总统计", "门诊就诊卡汇总统计"},
                   {"Action_TJ_MZJZKQKTJ", "TfrmMZSF_ICKH00_QKTJ00", "门诊就诊卡情况统计", "门诊就诊卡汇总统计"},
                   {"Action_CX_ICKXSQK", "TfrmMZSF_ICKXSQK", "收费员IC卡销售情况统计", "收费员IC卡销售情况报表"},
                   {"Action_SF_SFYGZLTJ", "TfrmMZSF_SFYGZL_TJ0000", "收费员工作量统计表", "收费员工作量统计表"},
                   {"Action_BB_SFYGHLTJ", "TFrmMZSF_BB_SFYGZLTJ", "收费人员工作量统计", "收费人员工作量统计"},
                   {"Action_CX_WJSFYHZ", "TFrmMZSF_WJSFYHZ", "门诊未结算费用汇总报表", "门诊病人未结算费用汇总报表"},
                   {"Action_CX_WJSQKCX", "TFrmMZSF_WJSFYCX", "门诊未结算情况查询", "门诊病人未结算费用查询"}};
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption));
        QList<QWidget*> opened = OpenFromMenu(*main, e.action, e.windowClass);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first()->windowTitle(), QString::fromUtf8(e.title));
        // The returned list includes the window still open from the first call, hence two.
        opened = OpenFromMenu(*main, e.action, e.windowClass);
        EXPECT_EQ(opened.size(), 2);
        for (QWidget* w : opened) w->close();
        // Closed windows are deleted through deferred events, and no event loop runs here to
        // deliver them. Delivering them by hand clears one entry's windows before the next and
        // lets the main window's list be empty at the end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    // Opening the reports may show boxes, but none of kind "detail"; the text is printed with a
    // failure to tell which it was.
    for (const DialogHook::Shown& s : DialogHook::shown()) EXPECT_NE(s.kind, "detail") << s.text.toStdString();
}

}  // namespace test_cashierreports

#include "windowshot.h"

namespace test_cashierreports {

// The windows and the card sales print as their user sees them, in /tmp for looking at.
TEST_F(CashierReports, WindowsAndTheCardSalesPrintAsSeen) {
    {
        TfrmMZSF_SFYGZL_TJ0000 w;
        w.FillDefaults();
        week(w);
        w.BtnQuery->click();
        SaveWindowShot(w, "kavrel-cashier-workload.png");
        testdb::exec("delete from BM_SFYGZL_TEMP00 where id0000 = " + QString::number(w.Batch()));
    }
    {
        TfrmMZSF_CardTJ w;
        w.SetUpDefaults();
        week(w);
        // Clears the preset kind 售病人卡 so that the picture shows movements of other kinds too.
        w.edCZLB00->setEditText("");
        w.BtnQuery->click();
        SaveWindowShot(w, "kavrel-card-business.png");
    }
    {
        TFrmMZSF_WJSFYHZ w;
        w.FillDefaults();
        w.BtnQuery->click();
        SaveWindowShot(w, "kavrel-unsettled-summary.png");
    }
    TfrmMZSF_ICKXSQK w;
    w.FillCashiers();
    w.edCZY000->setCurrentIndex(w.edCZY000->count() - 1);
    w.edFromDate->setDate(date(-6));
    w.BtnQuery->click();
    SaveWindowShot(w, "kavrel-card-sales.png");
    w.BtnPrint->click();
    // Stops the test before writing if the print produced no page.
    ASSERT_GT(w.LastPrint().pageCount(), 0);
    EXPECT_TRUE(w.LastPrint().writePdf("/tmp/kavrel-card-sales.pdf"));
    testdb::exec("delete from SF_ICSYQK");
}

}  // namespace test_cashierreports
