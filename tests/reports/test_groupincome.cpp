// The patient-group income reports and the average cost per visit over the demo month: every
// figure against a bare sum of the same fee lines, the captions, the refusals and the filters of
// the kept batch, and every window from its menu entry.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "menuentries.h"
#include "menusession.h"
#include "previewpages.h"
#include "reports/groupincome.h"
#include "reports/visitcost.h"
#include "shell/mainwindow.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>

namespace test_groupincome {

// Runs one SQL text on the test database and gives its single value back as text. Expected figures
// are mostly compared as strings with number(), so both sides must print alike; where their scale
// can differ, the tests compare doubles or Money instead.
QString q(const QString& sql) { return testdb::scalar(sql); }
// Days are counted from AppClock's today, the clock the windows' default dates are checked
// against, so 0 is today and -6 starts a seven-day week.
QDate date(int offset) { return AppClock::now().date().addDays(offset); }
// The yyyyMMdd form is how the date columns are compared in the SQL below; in it the text order is
// also the date order, so between works on it.
QString day(int offset) { return date(offset).toString("yyyyMMdd"); }

// Shared ground of the tests. A test fills a window's lists, sets the period, calls run() and then
// reads qryResult and the grid, comparing them with q() over weekLines(). week() and weekLines()
// must keep the same bounds, or every comparison drifts. The global login session and the list of
// shown boxes are reset around each test.
class Groups : public DbTest {
protected:
    // The session is copied before it is overwritten. The names set here reappear in expected
    // titles and print footers, so changing them breaks those texts. Clearing the hook matters
    // because run() demands an empty list of boxes.
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalShortName = "示范一院";
    }
    // LoginSession is global, so it is put back before the base class finishes; otherwise the demo
    // operator would leak into later tests.
    void TearDown() override {
        LoginSession = savedSession_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    // Sets seven days, both ends included, from midnight to the last second. The time editors are
    // tested for null because a report window may come without them; such a window gets the dates
    // only.
    static void week(ReportWindow& w) {
        w.edFromDate->setDate(date(-6));
        w.edToDate->setDate(date(0));
        if (w.edFromTime) w.edFromTime->setTime(QTime(0, 0, 0));
        if (w.edToTime) w.edToTime->setTime(QTime(23, 59, 59));
    }
    // the fee lines of the week, as bare SQL: d the document, m the line
    static QString weekLines(const QString& where) {
        // Returns the text from "from" onwards, so the caller puts the select in front and can
        // append further "and" conditions. Date and time are compared as a pair: the time only
        // decides on the first and last day. The left join keeps lines without an invoice item in
        // the sums. The three-text arg() replaces in one pass, so a percent sign inside the
        // condition, as in 'HS09%', is not taken for a placeholder.
        return QString("from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000 left join BM_FPXM00 fp on fp.FPXMID = m.FPXMID"
                       " where (d.CZRQ00, d.CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59') and %3")
            .arg(day(-6), day(0), where);
    }
    // Gives the first matching row, or -1 when there is none. Only the row's text is trimmed, so
    // the value must be passed without outer blanks: "合计" finds " 合计 " but would not find "合  计",
    // whose blanks are inside.
    static int rowOf(const TGridQuery& r, const QString& field, const QString& value) {
        for (int i = 0; i < r.RecordCount(); ++i)
            if (r.DisplayText(i, field).trimmed() == value) return i;
        return -1;
    }
    // Reads the stored value rather than the display text, which may carry a format: 1234.5 can
    // show as 1,234.50 and would then not equal the SQL figure. The row must exist, so callers
    // check the result of rowOf() first.
    static QString number(const TGridQuery& r, int row, const QString& field) {
        return r.Field(row, r.FieldIndex(field)).AsString();
    }
    // Null means the grid has no such column, which is a different state from a column that is
    // there but hidden; the tests tell the two apart.
    static TColumnEh* column(TDBGridEh* g, const QString& field) {
        for (int i = 0; i < g->ColumnCount(); ++i)
            if (g->Columns(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0) return g->Columns(i);
        return nullptr;
    }
    // Starts the statistics as a user would and fails on any message box, including one left over
    // from an earlier step, because the list is not cleared here. The fatal assertion leaves only
    // this helper: the failure is recorded and the calling test goes on.
    static void run(ReportWindow& w) {
        w.BtnQuery->click();
        ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    }
    // The session as it stood before the test, held from SetUp to TearDown.
    TLoginSession savedSession_;
};

// Runs one window in both of its groupings. The default is by invoice item; the radio button then
// turns it to accounting items, where one chosen item limits both the lines summed and the columns
// shown.
TEST_F(Groups, StaffFamiliesByInvoiceItemAndByAChosenAccountingItem) {
    TfrmMZSF_ZGJSYL_TJ0000 w;
    w.SetUpDefaults();
    w.FillLists();
    week(w);
    // isVisibleTo asks whether the box would show if the window were shown. The window is never
    // opened here, so isVisible would be false in either grouping and prove nothing.
    EXPECT_FALSE(w.cbHSXMMC->isVisibleTo(&w));
    run(w);
    const TGridQuery& r = *w.qryResult;
    // Row numbers hold for one run only. After the second run the patient is looked up again as
    // jia2.
    const int jia = rowOf(r, "ZWXM00", "职工家属甲");
    ASSERT_GE(jia, 0);
    EXPECT_EQ(number(r, jia, "XMHJ00"), q("select sum(m.HJJE00) " + weekLines("d.BRID00 = 975001")));
    EXPECT_EQ(number(r, jia, "SFXM11"), q("select sum(m.HJJE00) " + weekLines("d.BRID00 = 975001 and fp.BH0000 = 11")));
    // Distinct settlement numbers are counted with 0 left out, so two documents settled together
    // count once. Both sides go through double because a numeric column may print 2.00 where count
    // prints 2.
    EXPECT_EQ(number(r, jia, "SFXM80").toDouble(),
              q("select count(distinct d.JZDH00) " + weekLines("d.BRID00 = 975001 and d.JZDH00 <> 0")).toDouble());
    // the total row first (its name begins with a blank), the sum of every staff-family line
    EXPECT_EQ(r.DisplayText(0, "ZWXM00"), " 合计 ");
    // The total is checked against fee class 61 as a whole, not against the sum of the displayed
    // rows, so a patient missing from the list would show up here.
    EXPECT_EQ(number(r, 0, "XMHJ00"), q("select sum(m.HJJE00) " + weekLines("d.BRFB00 = 61")));
    EXPECT_EQ(rowOf(r, "ZWXM00", "离休老周"), -1);
    TDBGridEh* g = w.grid;
    EXPECT_EQ(column(g, "SFXM11")->Title(), "西药费");
    EXPECT_TRUE(column(g, "SFXM11")->Visible());
    EXPECT_FALSE(column(g, "SFXM05")->Visible());  // no invoice item 5
    EXPECT_FALSE(column(g, "BMBH00")->Visible());
    EXPECT_EQ(column(g, "ZWXM00")->Title(), "姓名");
    // The display text must be the stored amount run through the format, for example 1234.5 as
    // 1,234.50.
    EXPECT_EQ(r.DisplayText(jia, "XMHJ00"), FormatAmount(Money::parse(number(r, jia, "XMHJ00")), "#,##0.00"));

    // by accounting item, with the chosen item "HS09": only its lines, only its columns captioned
    w.rbHSXM->setChecked(true);
    EXPECT_TRUE(w.cbHSXMMC->isVisibleTo(&w));
    w.FillLists();
    // The box shows an item as its name followed by its number in brackets, so the same text is
    // built from the parameter row. The check after it stops the test if the demo has no HS09 row,
    // since an empty choice would test something else.
    const QString item = q("select trim(XMMC00) || '(' || trim(BH0000) || ')' from BM_PARAMS where trim(BH0000) = 'HS09'");
    ASSERT_FALSE(item.isEmpty());
    w.cbHSXMMC->setCurrentText(item);
    run(w);
    const int jia2 = rowOf(*w.qryResult, "ZWXM00", "职工家属甲");
    ASSERT_GE(jia2, 0);
    // The item is matched by prefix: charge items whose accounting number is HS09 or starts with
    // it, such as HS0901, all belong to the sum.
    EXPECT_EQ(number(*w.qryResult, jia2, "XMHJ00"),
              q("select sum(m.HJJE00) " + weekLines("d.BRID00 = 975001 and m.XMBH00 in (select SFXMID from BM_YYSFXM where HSXMBH like 'HS09%')")));
    // XLH000 supplies the two-digit end of the column name, so an item with 07 there would stand
    // in SFXM07. HS01 serves as the counter-example that must stay hidden.
    const QString place = q("select trim(XLH000) from BM_PARAMS where trim(BH0000) = 'HS09'");
    const QString other = q("select trim(XLH000) from BM_PARAMS where trim(BH0000) = 'HS01'");
    EXPECT_TRUE(column(g, "SFXM" + place)->Visible());
    EXPECT_FALSE(column(g, "SFXM" + other)->Visible());
    // a typed text with a quote names no item: nothing counted, no item column, the three fixed columns stay
    w.cbHSXMMC->setCurrentText("西药'(HS09)");
    // No box after this click shows that the quote in the typed text did not break the statement.
    // The check stands in the test body so that a failure ends the test here.
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(w.qryResult->RecordCount(), 0);
    // Numbers are padded to two digits, 5 becoming SFXM05. Column names the grid lacks are
    // skipped; those it has must be hidden, while 78 to 80 lie outside the loop because they stay.
    for (int i = 1; i <= 77; ++i) {
        if (TColumnEh* c = column(g, QString("SFXM%1").arg(i, 2, 10, QChar('0')))) {
            EXPECT_FALSE(c->Visible()) << i;
        }
    }
    EXPECT_EQ(column(g, "SFXM78")->Title(), "自付金额");
    EXPECT_EQ(column(g, "SFXM79")->Title(), "实际记账");
    EXPECT_EQ(column(g, "SFXM80")->Title(), "发票张数");
    EXPECT_EQ(w.Spec().listTitle(w), "示范一院职工家属医疗费统计");
}

// A patient enters this report by fee class 62 or by an active row in SF_LXFZYS. The test switches
// those rows off and back on to see the doctor's column, and the patients who came in only that
// way, disappear.
TEST_F(Groups, RetiredCadresShowTheirResponsibleDoctorOnlyWhenOneIsActive) {
    {
        // a database without outpatient cut-off rows opens on today, the whole day
        testdb::KeptTables kept({"XT_MRJKSJ"});
        // Only this block may run without the cut-off rows: the window opened after it expects
        // yesterday's cut-off again, so they must be back when the block ends.
        testdb::exec("delete from XT_MRJKSJ where MZZYBZ = '0'");
        TFrmZYSF_TJ_BYLXBRTJBR bare;
        bare.SetUpDefaults();
        EXPECT_EQ(bare.edFromDate->date(), date(0));
        EXPECT_EQ(bare.edFromTime->time(), QTime(0, 0, 0));
        EXPECT_EQ(bare.edToTime->time(), QTime(23, 59, 59));
    }
    TFrmZYSF_TJ_BYLXBRTJBR w;
    w.SetUpDefaults();
    EXPECT_EQ(w.edFromDate->date(), date(-1));  // the demo's cut-off rows: from yesterday's cut-off
    week(w);
    run(w);
    const TGridQuery& r = *w.qryResult;
    EXPECT_EQ(r.DisplayText(0, "BRXM00"), "合  计");  // the total row first: keys descending
    // Either condition admits a line, and a line meeting both is still summed once.
    EXPECT_EQ(number(r, 0, "XMHJ00"),
              q("select sum(m.HJJE00) " + weekLines("(d.BRFB00 = 62 or d.BRID00 in (select BRID00 from SF_LXFZYS where QYBZ00 = '1'))")));
    const int zheng = rowOf(r, "BRXM00", "离休老郑");  // only by his doctor
    ASSERT_GE(zheng, 0);
    EXPECT_EQ(r.DisplayText(zheng, "ZWXM00"), "李娜");
    EXPECT_EQ(column(w.grid, "ZWXM00")->Title(), "负责医生");
    EXPECT_FALSE(column(w.grid, "YPHJ00")->Visible());
    EXPECT_EQ(column(w.grid, "XMHJ00")->Title(), "合 计");
    // without an active responsible doctor the column is not there
    testdb::exec("update SF_LXFZYS set QYBZ00 = '0' where QYBZ00 = '1'");
    w.BtnQuery->click();
    // The column is gone from the grid, not merely hidden as YPHJ00 is, so the lookup gives null.
    EXPECT_EQ(column(w.grid, "ZWXM00"), nullptr);
    EXPECT_EQ(rowOf(*w.qryResult, "BRXM00", "离休老郑"), -1);
    // These two patients are named because the update above left no mark of which rows had been
    // active. The new value reaches the window only with its next query.
    testdb::exec("update SF_LXFZYS set QYBZ00 = '1' where BRID00 in (975004, 975006)");
    // a changed date keeps the result and turns the print off
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    // week() had set the start to -6, so this is a real change and the date editor reports it.
    w.edFromDate->setDate(date(-5));
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_TRUE(w.qryResult->Active());
}

// Adds a charity charge for a patient number without a record, checks that it stays out, and then
// varies the parameter that says which fee classes form the group.
TEST_F(Groups, CharityRowsAreNumberedAsTheyComeAndNeedAPatientRecord) {
    // a charity document whose patient has no record
    testdb::exec(QString("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, CZRQ00, CZSJ00, BRFB00)"
                         " values (975900001, 975999, 0, 0, 7.00, '%1', '10:00:00', 6)").arg(day(0)));
    // The document needs a fee line too: the sums come from the lines, and without one the charge
    // would be left out for the wrong reason.
    testdb::exec("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, FPXMID) values (975900001, 96001, 7.00, 1, 2)");
    TfrmMZSF_MZCSSRBB w;
    w.SetUpDefaults();
    week(w);
    run(w);
    const TGridQuery& r = *w.qryResult;
    // The subquery on patient records is what keeps 975999 out of the expected count, although the
    // fee class and period of that document fit.
    const QString patients = q("select count(distinct d.BRID00) " + weekLines("d.BRFB00 = 6 and d.BRID00 in (select BRID00 from BM_BRXXB0)"));
    ASSERT_EQ(QString::number(r.RecordCount()), patients);
    // As many different numbers as rows means none repeats; neither the first number nor the order
    // is fixed by this.
    QSet<QString> numbers;
    for (int i = 0; i < r.RecordCount(); ++i) numbers.insert(r.DisplayText(i, "ROWNUM"));
    EXPECT_EQ(numbers.size(), r.RecordCount());
    const int jia = rowOf(r, "BRXM00", "慈善病人甲");
    ASSERT_GE(jia, 0);
    EXPECT_EQ(number(r, jia, "XMHJ00"), q("select sum(m.HJJE00) " + weekLines("d.BRID00 = 975007")));
    EXPECT_EQ(column(w.grid, "ROWNUM")->Title(), "序号");
    EXPECT_EQ(column(w.grid, "CSYSK0")->Title(), "慈善会应收款");
    EXPECT_EQ(w.lblList->text(), "门诊慈善病人统计结果列表:");
    // a changed time closes the result
    w.edToTime->setTime(QTime(23, 0, 0));
    // Unlike the retired cadres' window, which keeps its result after a date change, this one
    // drops it.
    EXPECT_FALSE(w.qryResult->Active());
    testdb::exec("delete from SF_FYMX00 where DJH000 = 975900001; delete from SF_BRFY00 where DJH000 = 975900001");
    // the group's parameter names the fee classes; left empty, the fee classes named 特困 are the group
    testdb::KeptTables kept({"XT_XTCS00"});
    // Writes the class list into the parameter, sets the week again, since the end time was moved
    // above, and returns the row count as text to match q(). The list goes into the SQL as it is,
    // so it must not contain a quote.
    const auto counted = [&](const QString& classes) {
        testdb::exec("update XT_XTCS00 set VALUE0 = '" + classes + "' where NAME00 = 'SF_CSBRFB'");
        week(w);
        run(w);
        return QString::number(w.qryResult->RecordCount());
    };
    EXPECT_EQ(counted("61"), q("select count(distinct d.BRID00) " + weekLines("d.BRFB00 = 61")));
    EXPECT_EQ(counted(""), patients);
    // A blank and a letter give no usable class number, so this list acts like an empty one and
    // must yield the same patients.
    EXPECT_EQ(counted(" , x"), patients);
}

// Follows the window from its first state, prints off, through a run with payments and one
// without, to a changed time.
TEST_F(Groups, HealthCareSumsTheFundPerPatientThenCountsAndTotals) {
    TFrmMZSF_BJBRFYHZBB w;
    w.SetUpDefaults();
    week(w);
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_FALSE(w.BtnTSDY->isEnabled());
    run(w);
    const TGridQuery& r = *w.qryResult;
    // the demo's fund shares stand on the settlements' insurance results (none has an invoice)
    const QString where = QString(" from sf_jzb000 j join SF_YBSF00 y on y.JZDH00 = j.JZDH00"
                                  " where j.JZRQ00 between '%1' and '%2' and y.JJZFE0 <> 0").arg(day(-6), day(0));
    const QString people = q("select count(distinct j.BRID00)" + where);
    // Two rows follow the patients: the head count, then the total. With 3 patients there are 5
    // rows, the count at index 3 and the total at 4, which is why both are addressed from the end.
    ASSERT_EQ(r.RecordCount(), people.toInt() + 2);
    const int zhou = rowOf(r, "BRXM00", "离休老周");
    ASSERT_GE(zhou, 0);
    EXPECT_EQ(number(r, zhou, "HJJE00"), q("select sum(y.JJZFE0)" + where + " and j.BRID00 = 975004"));
    EXPECT_EQ(r.DisplayText(r.RecordCount() - 2, "BRXM00"), "总人数");
    EXPECT_EQ(number(r, r.RecordCount() - 2, "HJJE00"), people);
    EXPECT_EQ(number(r, r.RecordCount() - 1, "HJJE00"), q("select sum(y.JJZFE0)" + where));
    // a period without fund payments: the two rows, the count 0 and the sum empty, and printing on
    w.edFromDate->setDate(date(-400));
    // Both days lie more than a year back, before the demo month, so no settlement falls into the
    // period.
    w.edToDate->setDate(date(-399));
    run(w);
    // With no patients the two closing rows move up to 0 and 1. A count over nothing is 0, but a
    // sum over nothing is null in SQL and shows as an empty text.
    ASSERT_EQ(w.qryResult->RecordCount(), 2);
    EXPECT_EQ(w.qryResult->DisplayText(0, "HJJE00"), "0");
    EXPECT_EQ(w.qryResult->DisplayText(1, "BRXM00"), "总金额");
    EXPECT_EQ(w.qryResult->DisplayText(1, "HJJE00"), "");
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    EXPECT_TRUE(w.BtnTSDY->isEnabled());
    // a changed period closes the result; the prints, once on, stay on
    w.edToTime->setTime(QTime(12, 0, 0));
    EXPECT_FALSE(w.qryResult->Active());
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    EXPECT_TRUE(w.BtnTSDY->isEnabled());
}

// An insured account settlement of 孔十 made at a desk through the settlement and its scheme's
// answer (the health-care fund paying 20.50), then cancelled: the summary reads the fund's share
// where the settlement keeps it, and the cancellation takes it back.
TEST_F(Groups, HealthCareReadsTheFundShareOfADeskSettlementAndItsCancellation) {
    // Names the tables the settlement and its cancellation may touch. Declared before the desk
    // connection, it is destroyed after it, so the tables are dealt with once the desk is closed.
    testdb::KeptTables kept({"SF_JZB000", "SF_JZMX00", "SF_PJSYQK", "SF_PJSYMX", "SF_BRJFB0", "SF_BRZHXX", "SF_BRFY00",
                             "IC_YHXX00", "SF_YBCXDJ"});
    // Each execute on this connection commits by itself, so the report, which reads on another
    // connection, can see the settlement.
    DbConnection desk("b72-desk", DbConnection::Mode::AutoCommit);
    desk.open(testdb::deskParams());
    TFrmMZSF_BJBRFYHZBB w;
    w.SetUpDefaults();
    w.edFromDate->setDate(date(0));
    w.edToDate->setDate(date(0));
    w.edFromTime->setTime(QTime(0, 0, 0));
    w.edToTime->setTime(QTime(23, 59, 59));
    // Runs the report and returns three figures: the patient's sum with two decimals, or an empty
    // text if he has no row, then the head count and the grand total from the last two rows.
    // Taking them before, after and once cancelled lets the test compare differences instead of
    // fixed demo totals.
    const auto figures = [&] {
        run(w);
        const TGridQuery& r = *w.qryResult;
        const int row = rowOf(r, "BRXM00", "孔十");
        return std::make_tuple(row < 0 ? QString() : Money::parse(number(r, row, "HJJE00")).toString(2),
                               number(r, r.RecordCount() - 2, "HJJE00").toInt(),
                               Money::parse(number(r, r.RecordCount() - 1, "HJJE00")));
    };
    const auto [none, people, sum] = figures();
    // The patient must start without a row; otherwise the later head count of one more would not
    // hold.
    ASSERT_EQ(none, QString());
    // The first call returns the settlement number j and the amount zf, which the second call
    // needs. A non-empty m is the procedures' way of reporting a failure, and raising it turns
    // that into an SQL error. Both calls share one block, so an error in the second also undoes
    // the first.
    desk.execute(
        "do $$ declare m varchar; s varchar; x1 numeric; x2 numeric; j numeric; zf numeric; d numeric; t numeric; p varchar;"
        " begin"
        "  call SP_SF_BRFY00_JS0000('0', to_char(sysdate()::date - 20, 'YYYYMMDD'), to_char(sysdate(), 'YYYYMMDD'), '0',"
        "       'PTYBPT000000975101', 9751, 1, '孔十', '男', 3, 293, 0, 0, 293, 0, 'A', 0, 0, 293, 1, '演示收费员', 2001, '',"
        "       '0', '0', 'Y', '0', 'Y', x1, x2, j, zf, d, d, d, d, d, d, d, d, d, m, s, t, p);"
        "  if coalesce(m, '') <> '' then raise exception 'settle: %', m; end if;"
        "  call SP_SF_BRFY00_YBJSDJ('BJJJ-KONG', j, 'A', zf, 58.60, 205.10, 29.30, 58.60, 0, 0, to_char(sysdate(), 'YYYYMMDD'),"
        "       '10:00:00', 0, '', 20.50, 0, 0, 0, 0, 0, '', x1, x2, m, s);"
        "  if coalesce(m, '') <> '' then raise exception 'scheme: %', m; end if;"
        " end $$",
        {}, false);
    const auto [paid, peopleAfter, sumAfter] = figures();
    EXPECT_EQ(paid, "20.50");
    EXPECT_EQ(peopleAfter, people + 1);
    EXPECT_EQ(sumAfter, sum + Money::parse("20.50"));
    // cancelled the same day: the reversal takes the share back, the patient's sum is nothing
    desk.execute("do $$ declare m varchar; s varchar; cx numeric; j numeric := (select max(JZDH00) from SF_JZB000 where BRID00 = 9751);"
                 " begin call SP_SF_CANCEL_JS0000(j, 1, '演示收费员', m, s, cx);"
                 " if coalesce(m, '') <> '' then raise exception 'cancel: %', m; end if; end $$",
                 {}, false);
    // The patient keeps his row after the cancellation: 20.50 and its reversal of -20.50 add up to
    // 0.00, so the head count stays one higher while the total is back where it began.
    const auto [cancelled, peopleThen, sumThen] = figures();
    EXPECT_EQ(cancelled, "0.00");
    EXPECT_EQ(peopleThen, people + 1);
    EXPECT_EQ(sumThen, sum);
}

// An empty unit name means all units, and the title then says "全部"; a typed name narrows the rows
// and takes that place in the title.
TEST_F(Groups, ContractUnitsByTheNamedUnitOrAll) {
    TFrmZYSF_TYDWFY_TJ0000 w;
    w.SetUpDefaults();
    week(w);
    run(w);
    EXPECT_EQ(w.Spec().listTitle(w), "示范一院特约单位病人统计(全部)");
    const TGridQuery& all = *w.qryResult;
    // The total is found by its text in BRBLH0, because its position among the rows is not fixed
    // here.
    const int total = rowOf(all, "BRBLH0", "合计");
    ASSERT_GE(total, 0);
    EXPECT_EQ(number(all, total, "XMHJ00"),
              q("select sum(m.HJJE00) " + weekLines("d.BRID00 in (select BRID00 from BM_BRXXB0 where coalesce(TYDWID, 0) <> 0)")));
    EXPECT_EQ(column(w.grid, "GHKS99")->Title(), "记帐金额");
    EXPECT_FALSE(column(w.grid, "GHRQ00")->Visible());
    // one unit's patients, their day rows summing to the unit's lines
    w.edTYDWMC->setText("示范中学");
    run(w);
    EXPECT_EQ(w.Spec().listTitle(w), "示范一院特约单位病人统计(示范中学)");
    const TGridQuery& one = *w.qryResult;
    const int t2 = rowOf(one, "BRBLH0", "合计");
    ASSERT_GE(t2, 0);
    EXPECT_EQ(number(one, t2, "XMHJ00"),
              q("select sum(m.HJJE00) " + weekLines("d.BRID00 in (select BRID00 from BM_BRXXB0 where TYDWID = 2)")));
    // This patient belongs to another unit and must vanish, while the school's own patient stays;
    // the sum alone would not tell whose rows are listed.
    EXPECT_EQ(rowOf(one, "BRXM00", "特约职工甲"), -1);
    EXPECT_GE(rowOf(one, "BRXM00", "特约学生乙"), 0);
    EXPECT_TRUE(w.btnSetup->isEnabled());
}

// The fee class decides which categories are offered, and the category decides the centre kind.
// The test goes through that chain, then prints, then empties the category to see the refusal.
TEST_F(Groups, IncomeByCategoryListsOnlyTheChosenFeeClassesCategoriesAndPrintsTheTotalInWords) {
    TfrmMZSF_BRLBSRTJB w;
    w.SetUpDefaults();
    w.FillLists();
    week(w);
    // "所有" offers only "所有", and passes -1 throughout
    EXPECT_EQ(w.edBRFB00->currentText(), "所有");
    EXPECT_EQ(w.edYBBRLB->count(), 1);
    EXPECT_EQ(w.CentreKind(), "-1");
    run(w);
    // The condition "true" lets every line of the week in, so without a filter the total has to
    // cover all fee classes.
    EXPECT_EQ(w.GrandTotal(), Money::parse(q("select sum(m.HJJE00) " + weekLines("true"))));
    // the insured fee class: its categories by their short names; one category, settled only
    ASSERT_TRUE(w.edBRFB00->SelectValue("3"));
    // Choosing another fee class closes the old result at once, so figures of one class never
    // stand under the name of another.
    EXPECT_FALSE(w.qryResult->Active());
    const int working = w.edYBBRLB->findText("在职");
    // Greater than 0 rules out both -1, the text not being found, and the first entry of the list.
    ASSERT_GT(working, 0);
    w.edYBBRLB->setCurrentIndex(working);
    EXPECT_EQ(w.CentreKind(), "A");
    w.rbYJS->setChecked(true);
    run(w);
    // Mirrors the four choices made: fee class 3, settled documents only, category 1 and centre
    // kind A. Leaving one out would compare different sets of lines.
    const QString lines = weekLines("d.BRFB00 = 3 and d.JZDH00 <> 0 and d.BRID00 in (select BRID00 from BM_BRXXB0 where YBBRLB = '1' and YBLB00 = 'A')");
    EXPECT_EQ(w.GrandTotal(), Money::parse(q("select sum(m.HJJE00) " + lines)));
    const int drugs = rowOf(*w.qryResult, "GHRQ00", "11");
    ASSERT_GE(drugs, 0);
    // In this report GHRQ00 holds the invoice item number, so the row "11" is matched with item
    // 11. The extra condition can simply be appended because weekLines() ends in its where clause.
    EXPECT_EQ(number(*w.qryResult, drugs, "XMHJ00"), q("select sum(m.HJJE00) " + lines + " and fp.BH0000 = 11"));
    EXPECT_EQ(w.Spec().specialTitle(w), "示范一院门诊分病人类别收入统计表(医保--在职--已结算)");
    // the layout form: title, the category line and the total in capital numerals
    const ReportDocument pages = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GT(pages.pageCount(), 0);
    // Written before the text checks, so the printed form is there to look at when one of them
    // fails.
    pages.writePdf("/tmp/b72-category-income.pdf");
    const QString texts = AllPageTexts(pages);
    EXPECT_TRUE(texts.contains("门诊分病人类别收入统计表(医保)")) << texts.toStdString();
    EXPECT_TRUE(texts.contains("病人性质：在职 (已结算)   统计时间:")) << texts.toStdString();
    // The words are made from the same GrandTotal that was compared with the SQL sum, so the form
    // cannot carry another amount than the grid.
    EXPECT_TRUE(texts.contains("合计(大写)：" + MoneyToChinese(w.GrandTotal()))) << texts.toStdString();
    EXPECT_TRUE(texts.contains("制表人: 演示收费员      示范一院      打印日期:")) << texts.toStdString();
    // no category text: refused before anything runs
    w.edYBBRLB->clear();
    // Clicked directly, since run() would fail on the very box that is expected here.
    w.BtnQuery->click();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().title, "提示");
    EXPECT_EQ(DialogHook::shown().first().text, "没有对应的病人类别! ");
}

// A staff-family run beside a cashier's open charge of a staff-family patient (written on the
// cashier's own session, not committed): the run neither counts it nor waits for it; committed,
// the next run counts it.
TEST_F(Groups, AStaffFamilyRunBesideAnOpenChargeCountsItOnlyOnceCommitted) {
    TfrmMZSF_ZGJSYL_TJ0000 w;
    w.SetUpDefaults();
    week(w);
    // Takes the next free number below 975000000, apart from the high numbers the test patients
    // and charges use; with no such document it starts at 1.
    const QString djh = q("select coalesce(max(DJH000), 0) + 1 from SF_BRFY00 where DJH000 < 975000000");
    DbConnection cashier("b72-cashier", DbConnection::Mode::AutoCommit);
    cashier.open(testdb::params());
    // Runs on every way out of the test, a failed assertion included. An open transaction is
    // rolled back first, then rows already committed are deleted, lines before their document. It
    // is declared after the cashier's connection, to which it holds a reference, and so is
    // destroyed before it.
    struct Cleanup {
        DbConnection& c;
        QString djh;
        ~Cleanup() {
            if (c.inTransaction()) c.rollback();
            testdb::exec("delete from SF_FYMX00 where DJH000 = " + djh + "; delete from SF_BRFY00 where DJH000 = " + djh);
        }
    } cleanup{cashier, djh};
    // Runs the report and gives the patient's total, or an empty text if he is not listed.
    const auto jiaTotal = [&] {
        run(w);
        const int row = rowOf(*w.qryResult, "ZWXM00", "职工家属甲");
        return row < 0 ? QString() : number(*w.qryResult, row, "XMHJ00");
    };
    const QString before = jiaTotal();
    // From here to the commit the charge is visible on the cashier's connection only.
    cashier.begin();
    // "set local" lasts until the end of this transaction and leaves the connection's other work
    // alone.
    cashier.execute("set local lock_timeout = '60s'", {}, false);
    cashier.execute(QString("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, CZRQ00, CZSJ00, BRFB00, CZY000)"
                            " values (%1, 975001, 0, 0, 33.30, '%2', '12:00:00', 61, 1)").arg(djh, day(0)),
                    {}, false);
    cashier.execute(QString("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, FPXMID) values (%1, 96001, 33.30, 1, 2)").arg(djh),
                    {}, false);
    // The server process of the report's connection is read before the run, so the timer knows
    // whose waiting to look for.
    const int reportPid = dm().ReportConnection(true).backendPid();
    bool waited = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Asked every 10 ms while events are processed during the run. If the report is seen
        // waiting for a lock, the cashier's transaction is rolled back to free it; without that,
        // test and report would wait on each other. The flag keeps this from happening twice.
        if (!waited && q(QString("select count(*) from pg_stat_activity where pid = %1 and wait_event_type = 'Lock'").arg(reportPid)) == "1") {
            waited = true;
            cashier.rollback();
        }
    });
    watch.start();
    EXPECT_EQ(jiaTotal(), before);
    watch.stop();
    ASSERT_FALSE(waited) << "the run waited for the open charge";
    // A transaction still open shows that the charge stood uncommitted during the whole run, so
    // the unchanged total was not due to a rollback.
    ASSERT_TRUE(cashier.inTransaction());
    cashier.commit();
    // The committed line adds exactly its amount: 100.00 before would be 133.30 now.
    EXPECT_EQ(Money::parse(jiaTotal()), Money::parse(before) + Money::parse("33.30"));
}

// ---------------------------------------------------------------- average cost per visit

TEST_F(Groups, DoctorAveragesMatchTheLinesAndTheThresholdFiltersTheKeptBatch) {
    // Here the default period, from the first of the month, is kept instead of week(), so the
    // comparison SQL takes its dates from the window.
    TFrmMZSF_MZYSFY w;
    w.SetUpDefaults();
    w.FillLists();
    EXPECT_EQ(w.edFromDate->date(), QDate(date(0).year(), date(0).month(), 1));
    EXPECT_EQ(w.edYBLB00->CurrentValue(), "-1");
    run(w);
    const QString from = w.edFromDate->date().toString("yyyyMMdd"), to = w.edToDate->date().toString("yyyyMMdd");
    const TGridQuery& r = *w.qryResult;
    const int zhang = rowOf(r, "YSXM00", "张伟");
    ASSERT_GE(zhang, 0);
    EXPECT_EQ(r.DisplayText(zhang, "XKH000"), "0201");
    EXPECT_EQ(r.DisplayText(zhang, "BMMC00"), "呼吸内科");
    // Visits and fees come from different tables: visits by the attending doctor, without those
    // whose THBZ00 is '0', and fees by the ordering doctor of the line.
    const QString visits = q(QString("select count(*) from SF_BRXXB0 where JZYS00 = 201 and THBZ00 <> '0' and GHRQ00 between '%1' and '%2'").arg(from, to));
    const QString fees = q(QString("select sum(m.HJJE00) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                                   " where m.KDYS00 = 201 and d.CZRQ00 between '%1' and '%2'").arg(from, to));
    EXPECT_EQ(number(r, zhang, "SFXM66").toDouble(), visits.toDouble());
    EXPECT_EQ(number(r, zhang, "SFXM01"), fees);
    // The average is fees divided by visits, rounded to cents: 100.00 over 3 visits gives 33.33.
    EXPECT_EQ(Money::parse(number(r, zhang, "SFXM06")), Money::parse(q(QString("select round(%1 / %2, 2)").arg(fees, visits))));
    EXPECT_EQ(r.DisplayText(r.RecordCount() - 1, "YSXM00"), "合计");
    // A run stores its rows in BM_YYSFTJ under a batch number, and the filters read them back from
    // there. The row count is noted to prove later that filtering neither adds nor removes any.
    const qint64 batch = w.Batch();
    const QString rows = q(QString("select count(*) from BM_YYSFTJ where ID0000 = %1").arg(batch));

    // ">=" 2.5: the rows whose growth per visit is at least 2.5, read from the same batch
    w.RBQT->click();
    EXPECT_TRUE(w.edbfb->isEnabled());
    // Besides the threshold, rows whose SFXM66 and SFXM77 add up to 0 are left out, a null
    // counting as 0, so a line without either is not listed.
    const QString kept = q(QString("select count(*) from BM_YYSFTJ where ID0000 = %1 and BMBH00 = 99 and SFXM21 >= 2.5"
                                   " and coalesce(SFXM66, 0) + coalesce(SFXM77, 0) <> 0").arg(batch));
    EXPECT_EQ(QString::number(w.qryResult->RecordCount()), kept);
    for (int i = 0; i < w.qryResult->RecordCount(); ++i) EXPECT_GE(number(*w.qryResult, i, "SFXM21").toDouble(), 2.5);
    // an empty or unreadable threshold loads as "全部"
    for (const char* text : {"", ".", "1.2.3"}) {
        w.edbfb->setText(text);
        EXPECT_EQ(w.qryResult->RecordCount(), r.RecordCount()) << text;
    }
    w.edbfb->setText("2.5");
    w.rbqb->click();
    EXPECT_FALSE(w.edbfb->isEnabled());
    // Same batch number and same number of stored rows: switching between the filters reads only
    // and starts no new calculation.
    EXPECT_EQ(w.Batch(), batch);
    EXPECT_EQ(q(QString("select count(*) from BM_YYSFTJ where ID0000 = %1").arg(batch)), rows);
    EXPECT_GE(rowOf(*w.qryResult, "YSXM00", "张伟"), 0);
    // a check box computes at once: a new batch
    w.chkSFBHZJ->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_NE(w.Batch(), batch);
    // a failed run keeps the batch the filters load, and the grid
    const qint64 good = w.Batch();
    const int shown = w.qryResult->RecordCount();
    // A start one day after the end is a period the statistics refuse, which gives a failed run
    // without touching any data.
    w.edFromDate->setDate(w.edToDate->date().addDays(1));
    w.BtnQuery->click();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().title, "门诊医生次均费用报表!");
    DialogHook::clear();
    EXPECT_EQ(w.Batch(), good);
    w.RBQT->click();
    w.rbqb->click();
    // Going to the threshold and back reloads from the last good batch, so the same number of rows
    // must return although a run has failed in between.
    EXPECT_EQ(w.qryResult->RecordCount(), shown);
    // the print
    const GridPrintTexts t = SpecialPrintTexts(w.BtnPrint);
    EXPECT_EQ(t.title, "示范一院门诊医生次均费用报表");
    // Only the beginning and end are fixed; the dates in between change with the day of the test.
    EXPECT_TRUE(t.period.startsWith("统计时间:")) << t.period.toStdString();
    EXPECT_TRUE(t.period.endsWith("       病人类别:所有类别")) << t.period.toStdString();
    EXPECT_TRUE(t.note.startsWith("单位负责人:            财务负责人:            审核:             制表人: 演示收费员        打印日期:"))
        << t.note.toStdString();
}

TEST_F(Groups, DepartmentAveragesByBranchAndSideAndTheComparisonPeriods) {
    TFrmMZSF_MZKSCJFY_HB w;
    w.SetUpDefaults();
    w.FillLists();
    run(w);
    EXPECT_GE(rowOf(*w.qryResult, "BMMC00", "合计"), 0);
    const int resp = rowOf(*w.qryResult, "BMMC00", "呼吸内科");
    ASSERT_GE(resp, 0);
    const QString from = w.edFromDate->date().toString("yyyyMMdd"), to = w.edToDate->date().toString("yyyyMMdd");
    // A line belongs to the ordering department and, if it has none, to the executing one: with
    // KDKS00 null and ZXKS00 2101 it still counts for 2101.
    EXPECT_EQ(number(*w.qryResult, resp, "SFXM01"),
              q(QString("select sum(m.HJJE00) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                        " where coalesce(m.KDKS00, m.ZXKS00) = 2101 and d.CZRQ00 between '%1' and '%2'").arg(from, to)));
    // the east branch keeps its departments only, without the total row
    w.edYYJC00->setCurrentIndex(w.edYYJC00->findText("示范东院"));
    run(w);
    EXPECT_EQ(rowOf(*w.qryResult, "BMMC00", "合计"), -1);
    // This department was listed before the branch was chosen, so its absence shows that the
    // filter works on the rows and not only on the total.
    EXPECT_EQ(rowOf(*w.qryResult, "BMMC00", "呼吸内科"), -1);
    w.edYYJC00->setCurrentIndex(0);
    run(w);
    EXPECT_GE(rowOf(*w.qryResult, "BMMC00", "合计"), 0);
    // the executing side empties the grid until the statistics run, and ">=" then loads nothing
    w.RBZXKS->click();
    EXPECT_FALSE(w.qryResult->Active());
    w.RBQT->click();
    // The stored figures were made for the other side, so the threshold filter has nothing to show
    // until the statistics run again.
    EXPECT_FALSE(w.qryResult->Active());
    w.rbqb->click();
    run(w);
    EXPECT_TRUE(w.Subtitle().endsWith("    统计方式:(执行科室)")) << w.Subtitle().toStdString();
    EXPECT_NE(rowOf(*w.qryResult, "BMMC00", "普通外科"), -1);
    // the comparison periods: a year before across 29 February, and the days just before
    EXPECT_EQ(q("select (kv_visit_cost_prior(date '2024-02-29', date '2024-03-01', '0')).o_from"), "2023-02-28");
    // Mode '0' goes back by calendar year. 29 February 2024 has no counterpart in 2023 and falls
    // on the 28th, while 1 March simply becomes 1 March 2023.
    EXPECT_EQ(q("select (kv_visit_cost_prior(date '2024-02-29', date '2024-03-01', '0')).o_to"), "2023-03-01");
    // Mode '1' takes as many days as the period has, ending the day before it starts: 1 to 29
    // February is 29 days, and 3 to 31 January is 29 days too.
    EXPECT_EQ(q("select (kv_visit_cost_prior(date '2024-02-01', date '2024-02-29', '1')).o_from"), "2024-01-03");
    EXPECT_EQ(q("select (kv_visit_cost_prior(date '2024-02-01', date '2024-02-29', '1')).o_to"), "2024-01-31");
    EXPECT_EQ(q("select (kv_visit_cost_prior(date '2025-03-01', date '2025-03-31', '0')).o_from"), "2024-03-01");
}

// Here the months are columns and the figures are rows: the month of the start date picks the
// column, March being SFXM03.
TEST_F(Groups, InsuredAveragesMonthByMonth) {
    TFrmMZSF_YBBRFY w;
    w.SetUpDefaults();
    w.FillLists();
    EXPECT_EQ(w.edksmc->CurrentValue(), "-1");
    run(w);
    const int month = w.edFromDate->date().month();
    const QString col = QString("SFXM%1").arg(month, 2, 10, QChar('0'));
    const QString from = w.edFromDate->date().toString("yyyyMMdd"), to = w.edToDate->date().toString("yyyyMMdd");
    const TGridQuery& r = *w.qryResult;
    // The rows are found by centre and figure name together, since the same figure names may
    // appear under another centre; -1 stays if one is missing.
    int visits = -1, total = -1;
    for (int i = 0; i < r.RecordCount(); ++i)
        if (r.DisplayText(i, "YBLB00") == "市医保中心") {
            if (r.DisplayText(i, "XM0000") == "门诊人次") visits = i;
            if (r.DisplayText(i, "XM0000") == "总费用") total = i;
        }
    ASSERT_GE(visits, 0);
    ASSERT_GE(total, 0);
    // The fee class of the document counts first and the patient's own is used only where the
    // document has none.
    const QString lines = QString(" from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000 join BM_BRXXB0 p on p.BRID00 = d.BRID00"
                                  " where p.YBLB00 = 'A' and coalesce(d.BRFB00, p.FBBH00) = 3 and d.CZRQ00 between '%1' and '%2'").arg(from, to);
    EXPECT_EQ(number(r, total, col), q("select sum(m.HJJE00)" + lines));
    // Documents of one visit share MZID00, so a visit charged in three documents counts once.
    EXPECT_EQ(number(r, visits, col).toDouble(), q("select count(distinct d.MZID00)" + lines).toDouble());
    EXPECT_EQ(w.grid->Columns(2)->Title(), "1月");
}

TEST_F(Groups, EveryWindowOpensFromItsMenuEntry) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    struct Entry {
        // The caption is the menu's text and the title the window's. They can differ, as for the
        // charity report, so both are listed.
        const char *action, *cls, *caption, *title;
    };
    const Entry entries[] = {
        {"Action_ZG_YLFYTJ", "TfrmMZSF_ZGJSYL_TJ0000", "职工家属医疗费统计", "职工家属医疗费统计"},
        {"Action_BB_BYLXBRTJBR", "TFrmZYSF_TJ_BYLXBRTJBR", "本院离休病人统计(按病人)", "本院离休病人统计（按病人）"},
        {"Action_BB_CSBRBB", "TfrmMZSF_MZCSSRBB", "门诊慈善病人报表", "特困病人门诊医疗明细表"},
        {"Action_BB_BJBRFYHZ", "TFrmMZSF_BJBRFYHZBB", "门诊保健费用汇总日报表", "门诊保健费用汇总日报"},
        {"Action_TJ_TYDWBRTJ", "TFrmZYSF_TYDWFY_TJ0000", "特约单位病人统计", "特约单位病人统计"},
        {"Action_TJ_BRLBSRTJB", "TfrmMZSF_BRLBSRTJB", "门诊分病人类别收入统计表", "门诊分病人类别收入统计表"},
        {"Action_SF_MZYSCJFY", "TFrmMZSF_MZYSFY", "门诊医生次均费用报表", "门诊医生次均费用报表(同比)"},
        {"Action_SF_MZYSCJFY_HB", "TFrmMZSF_MZYSFY_HB", "门诊医生次均费用报表(环比)", "门诊医生次均费用报表(环比)"},
        {"Action_SF_MZKSCJFY", "TFrmMZSF_MZKSCJFY", "门诊科室次均费用报表", "门诊科室次均费用报表(同比)"},
        {"Action_SF_MZKSCJFY_HB", "TFrmMZSF_MZKSCJFY_HB", "门诊科室次均费用报表(环比)", "门诊科室次均费用报表(环比)"},
        {"Action_SF_YBBRCJFY", "TFrmMZSF_YBBRFY", "医保病人次均费用报表", "医保病人次均费用报表"},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption));
        QList<QWidget*> opened = OpenFromMenu(*main, e.action, e.cls);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first()->windowTitle(), QString::fromUtf8(e.title));
        opened = OpenFromMenu(*main, e.action, e.cls);
        // A second call for the same entry must leave two windows: the menu opens another one
        // instead of raising the first.
        EXPECT_EQ(opened.size(), 2);
        for (QWidget* w : opened) w->close();
        // Deferred deletions would otherwise wait for an event loop. Carrying them out now keeps
        // windows of this entry from being counted with the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Boxes of other kinds are accepted while the windows open; only one of kind "detail" fails
    // the test, with its text as the message.
    for (const DialogHook::Shown& s : DialogHook::shown()) EXPECT_NE(s.kind, "detail") << s.text.toStdString();
}

// Saves pictures of four windows after a real run. The two cost reports keep their default period,
// while the two income reports get the demo week.
TEST_F(Groups, WindowsAsTheUserSeesThem) {
    TFrmMZSF_MZKSCJFY w;
    w.SetUpDefaults();
    w.FillLists();
    run(w);
    SaveWindowShot(w, "b72-department-cost.png");
    TfrmMZSF_BRLBSRTJB c;
    c.SetUpDefaults();
    c.FillLists();
    week(c);
    run(c);
    SaveWindowShot(c, "b72-category-income.png");
    TfrmMZSF_ZGJSYL_TJ0000 s;
    s.SetUpDefaults();
    s.FillLists();
    week(s);
    run(s);
    SaveWindowShot(s, "b72-staff-family.png");
    TFrmMZSF_YBBRFY y;
    y.SetUpDefaults();
    y.FillLists();
    run(y);
    SaveWindowShot(y, "b72-insured-cost.png");
    // A picture of an empty grid would be of no use, so these windows must have rows.
    EXPECT_GT(w.qryResult->RecordCount(), 0);
    EXPECT_GT(s.qryResult->RecordCount(), 0);
    EXPECT_GT(y.qryResult->RecordCount(), 0);
}

}  // namespace test_groupincome
