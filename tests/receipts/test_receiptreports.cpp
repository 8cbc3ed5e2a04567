// The receipt reports: the daily use with its detail, the write-off sheet, the batch queries, the
// recovery report and the invoice use statistics, driven offscreen on the demo and small fixtures.
#include "../reports/previewpages.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "menuentries.h"
#include "menusession.h"
#include "printing/printgrid.h"
#include "printing/reportlayer.h"
#include "receiptbooks_fixture.h"
#include "receipts/receiptreports.h"
#include "shell/mainwindow.h"
#include "shownboxes.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace test_receiptreports {

static QString q(const QString& sql) { return testdb::scalar(sql); }
// Parses the server's text into Money, so amounts are compared by value and "20" matches "20.00".
static Money m(const QString& sql) { return Money::parse(testdb::scalar(sql)); }
// Gives a day relative to the application clock in the form the date columns use; a negative
// offset lies in the past.
static QString day(int offset) { return AppClock::now().date().addDays(offset).toString("yyyyMMdd"); }
// Reads by field name, so a test does not depend on the order of the query's columns.
static QString cell(const TGridQuery* rows, int r, const char* f) { return rows->Field(r, rows->FieldIndex(f)).AsString(); }
// Returns the first row whose text equals the value, or -1 if there is none. The cell's padding is
// trimmed but the value's is not, so pass it without blanks.
static int rowOf(const TGridQuery* rows, const char* field, const QString& value) {
    for (int r = 0; r < rows->RecordCount(); ++r)
        if (cell(rows, r, field).trimmed() == value) return r;
    return -1;
}

// Runs the report windows on shared demo books. The books are reset before and after each test,
// and the session is saved and restored, because the tests change both. Rows that tests add use
// reserved number ranges so that TearDown can find them.
class ReceiptReportsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        receiptfixture::ResetBooks();
        DialogHook::activate();
        DialogHook::clear();
        savedSession_ = LoginSession;
        connectAs(9);
        LoginSession.SystemCode = QStringLiteral("4");
        LoginSession.HospitalShortName = QStringLiteral("示范一院");
        LoginSession.HospitalName = QStringLiteral("示范第一医院");
        // The session keeps a pointer to this fixture's own cache, so TearDown must restore the
        // old session before the fixture is destroyed. Tests change parameters by refilling
        // params_ in place, which leaves the pointer valid.
        LoginSession.ParamCache = &params_;
    }
    void TearDown() override {
        RollBackQuietly();
        DialogHook::clear();
        // These ranges match the numbers the tests insert, such as papers from 6910000000 and
        // write-offs from 9690000. A new fixture row outside them would outlive its test.
        testdb::exec("delete from SF_PJSYQK where PJH000 between 6910000000 and 6919999999;"
                     "delete from BM_PJLYQK where PJLYID in (691, 692); delete from BM_PJHXMX where PJHXID >= 9690000;"
                     "delete from XT_XTCS00 where BZ0000 = 'kvt'");
        LoginSession = savedSession_;
        DbTest::TearDown();
        receiptfixture::ResetBooks();
        // Runs after the reset, so a test that leaves the demo books inconsistent is reported
        // under its own name and not in a later test.
        EXPECT_EQ(q("select count(*) from kv_pj_check_books()"), "0") << "every serial in one paper or recorded void";
    }
    // Chooses a person by badge through the lookup, so the field holds a real choice. Tests that
    // want merely typed text use setText and ForgetChoice instead, which the windows treat
    // differently. A failed ASSERT here leaves this helper, not the calling test.
    static void pick(TInputEditBDE* e, const char* badge) {
        e->setEnterBh(true);
        e->setInputFieldIndex(svBM);
        ASSERT_TRUE(e->LookupByText(QString::fromLatin1(badge)));
    }
    // Takes day offsets on the same clock as day(), so a window asked for -55 covers the rows that
    // dailyFixture dates with day(-55).
    static void period(ReportWindow& w, int from, const QTime& t1, int to, const QTime& t2) {
        w.edFromDate->setDate(AppClock::now().date().addDays(from));
        w.edToDate->setDate(AppClock::now().date().addDays(to));
        w.edFromTime->setTime(t1);
        w.edToTime->setTime(t2);
    }
    // 周敏 (0211)'s book 691 of serials 98 to 100 used fifty-five days ago, with a paper outside any
    // book and two outside the period
    static void dailyFixture() {
        // The single argument replaces every %1, so book and papers share one day. Between 08:00
        // and 17:00 the book has 98 (10 cash + 5 card = 15), 100 (20, void) and 99 (7.50), in all
        // 42.50. Paper 555 adds 3 outside the book, giving 45.50. The two papers of 100 lie at
        // 07:30 and 17:30 and would show at once in a sum if a bound were ignored.
        testdb::exec(QStringLiteral(
            "insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0, PJFFRQ, PJTZRQ, YYID00)"
            " values (691, 1, 211, 'N', 'K', '98', '100', '101', '%1', '%1', 1);"
            "insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, PJLYID, CZY000, XM0000, XJJE00, YHKJE0, PJZT00, SFDY00, DYRQ00, DYSJ00,"
            " JKDID0) values"
            " (6910000001, 1, '98', 691, 211, '日报甲', 10, 5, '0', 'Y', '%1', '09:00:00', 1),"
            " (6910000002, 1, '100', 691, 211, '日报乙', 20, 0, '1', 'Y', '%1', '10:00:00', 1),"
            " (6910000003, 1, '99', 691, 211, '日报丙', 7.5, 0, '0', 'Y', '%1', '11:00:00', 1),"
            " (6910000004, 1, '555', null, 211, '日报丁', 3, 0, '0', 'Y', '%1', '12:00:00', 1),"
            " (6910000005, 1, '97', 691, 211, '日报戊', 100, 0, '0', 'Y', '%1', '07:30:00', 1),"
            " (6910000006, 1, '101', 691, 211, '日报己', 100, 0, '0', 'Y', '%1', '17:30:00', 1);"
            "call kv_pj_complete_papers()").arg(day(-55)));
    }
    Tparameter params_;
    TLoginSession savedSession_;
};

TEST_F(ReceiptReportsTest, EachReportOpensFromItsMenuEntry) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    // Each entry pairs the menu action with the caption it must show and the class of the window
    // it must open.
    const struct {
        const char *action, *caption, *cls;
    } entries[] = {{"Action_BB_PJSYQK", "门诊票据使用明细报表", "TfrmZYSF_ZYPJQK_RBB000"},
                   {"Action_CX_PJSYHXQK", "门诊票据使用核销情况", "TfrmMZSF_MZPJSYHXQK"},
                   {"Action_CX_PJSYQKCX", "门诊票据使用情况查询", "TFrmMZSF_PJSYQKCX"},
                   {"Action_BB_PJLYCX", "门诊票据领用查询报表", "TFrmMZSF_MZPJLYCX"},
                   {"Action_CX_PJZFCZCX", "门诊票据作废操作查询", "TFrmMZSF_PJZFCZCX"},
                   {"Action_BB_PJHSQK", "门诊票据收退明细报表", "TfrmZYSF_ZYPJHS_RBB000"},
                   {"Action_BB_MZFPSYQK", "门诊发票使用情况统计", "TfrmMZSF_MZPJQK_TJ0000"}};
    for (const auto& e : entries) {
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption)) << e.action;
        // The first window stays open and its result is not needed; the second call then finds two
        // windows of the class if the entry does not reuse the first.
        OpenFromMenu(*main, e.action, e.cls);
        const QList<QWidget*> two = OpenFromMenu(*main, e.action, e.cls);
        EXPECT_EQ(two.size(), 2) << e.action << ": a new window each time";
        for (QWidget* w : two) w->close();
    }
    // Lets postponed deletions of the closed windows happen while the main window and the menu
    // session still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ReceiptReportsTest, TheDailyUseGroupsPapersPerCashierAndBookToTheCent) {
    dailyFixture();
    TfrmZYSF_ZYPJQK_RBB000 w;
    w.SetUpDefaults();
    w.show();
    // The bounds fall between the fixture's outer papers at 07:30 and 17:30 and its inner ones
    // from 09:00 to 12:00.
    period(w, -55, QTime(8, 0, 0), -55, QTime(17, 0, 0));
    pick(w.picker, "0211");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    ASSERT_EQ(w.qryResult->RecordCount(), 2) << "the book and the paper outside any book";
    // Rows are found by the book's number in GHKS99 rather than by position, so the order of the
    // groups does not matter.
    const int r = rowOf(w.qryResult, "GHKS99", "691");
    ASSERT_GE(r, 0);
    // 98 before 100; both ends of the period bound by name (the 07:30 and 17:30 papers stay out)
    EXPECT_EQ(cell(w.qryResult, r, "GHKS02"), "98");
    EXPECT_EQ(cell(w.qryResult, r, "GHKS03"), "100");
    EXPECT_EQ(cell(w.qryResult, r, "GHKS11"), day(-55) + " 09:00:00");
    EXPECT_EQ(cell(w.qryResult, r, "GHKS12"), day(-55) + " 11:00:00");
    EXPECT_EQ(cell(w.qryResult, r, "PJQZMC"), "K");
    EXPECT_EQ(cell(w.qryResult, r, "ZWXM00"), "周敏");
    EXPECT_EQ(cell(w.qryResult, r, "GHRQ00"), "门诊发票");
    // Date and time are compared as a pair, so the time counts just on the first and the last day.
    // The expected figures are computed straight from the papers, apart from the report.
    const QString papers = QString("from SF_PJSYQK p where p.PJLYID = 691 and (p.DYRQ00, p.DYSJ00) between ('%1', '08:00:00')"
                                   " and ('%1', '17:00:00')").arg(day(-55));
    EXPECT_EQ(cell(w.qryResult, r, "GHKS04"), q("select count(*) " + papers));
    EXPECT_EQ(Money::parse(cell(w.qryResult, r, "GHKS05")), m("select sum(SF_PJ_PJJE00(p)) " + papers));
    // 15 + 20 + 7.50: a sum of the cash alone would give 37.50.
    EXPECT_EQ(Money::parse(cell(w.qryResult, r, "GHKS05")), Money::parse("42.50")) << "the card part counts";
    // The next four checks split the 42.50: one void paper of 20, and two valid ones of 15 + 7.50
    // = 22.50.
    EXPECT_EQ(cell(w.qryResult, r, "GHKS06"), "1");
    EXPECT_EQ(Money::parse(cell(w.qryResult, r, "GHKS07")), Money::parse("20"));
    EXPECT_EQ(cell(w.qryResult, r, "GHKS08"), "2");
    EXPECT_EQ(Money::parse(cell(w.qryResult, r, "GHKS09")), Money::parse("22.50"));
    // Papers without a book form a group of their own under the key 0; in the fixture that is
    // paper 555.
    const int loose = rowOf(w.qryResult, "GHKS99", "0");
    ASSERT_GE(loose, 0);
    EXPECT_EQ(cell(w.qryResult, loose, "PJQZMC"), " ") << "no book: a single blank";
    // footers from the server over the same rows, shown exactly
    const QString all = QString("from SF_PJSYQK p where p.CZY000 = 211 and (p.DYRQ00, p.DYSJ00) between ('%1', '08:00:00')"
                                " and ('%1', '17:00:00')").arg(day(-55));
    // Footer values are Money even for counts, so the count is parsed as Money too before the
    // comparison.
    EXPECT_EQ(w.FooterValue(0), m("select count(*) " + all));
    EXPECT_EQ(w.FooterValue(1), m("select sum(SF_PJ_PJJE00(p)) " + all));
    EXPECT_EQ(w.FooterValue(4), m("select count(*) " + all + " and p.PJZT00 = '1'"));
    EXPECT_EQ(w.FooterValue(5), m("select sum(SF_PJ_PJJE00(p)) " + all + " and p.PJZT00 = '1'"));
    // The book's 42.50 and the 3.00 of paper 555.
    EXPECT_EQ(w.footer->item(0, 8)->text(), "45.50");
    EXPECT_EQ(w.footer->item(0, 0)->text(), "合  计");
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    w.resize(1200, 500);
    w.grab().save("/tmp/kvreceipt-daily.png");

    // the prints: the hidden list's columns on the report host, the grid in the grid print
    const QString listed = AllPageTexts(PreviewedPages([&] { w.BtnPrint->click(); }));
    EXPECT_TRUE(listed.contains("示范一院(全部)门诊票据使用情况报表")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("前缀名称"));
    EXPECT_TRUE(listed.contains("统计时间:" + AppClock::now().date().addDays(-55).toString("yyyy-MM-dd") + " 08:00:00 至 "));
    const GridPrintTexts special = SpecialPrintTexts(w.BtnTSDY);
    EXPECT_EQ(special.title, "示范一院(全部)门诊票据使用情况报表");
    EXPECT_TRUE(special.period.startsWith("统计时间:")) << special.period.toStdString();
    EXPECT_EQ(special.note, ReportWindow::SignOffLine());

    // the detail reads the kept batch, also after the desk's own unit was rolled back
    RollBackQuietly();
    // OpenDetail works from the grid's current row, so the book's row has to be made current
    // first.
    w.grid->setCurrentIndex(w.grid->model()->index(r, 1));
    QStringList serials, states, allStates;
    QString total, sum, title, printed, special2;
    // The driver is queued before OpenDetail and works on the dialog while that call is running.
    // It copies what it sees into the locals above, which are checked after the dialog has gone.
    DialogHook::pushDriver([&](QWidget* d) {
        auto* dlg = qobject_cast<TfrmZYSF_ZYPJQK_RBB0MX*>(d);
        ASSERT_NE(dlg, nullptr);
        title = dlg->windowTitle();
        dlg->grab().save("/tmp/kvreceipt-daily-detail.png");
        // The same query object is read again after the state filter below, so the pointer serves
        // both readings.
        const TGridQuery* rows = dlg->qryDetail;
        for (int i = 0; i < rows->RecordCount(); ++i) {
            serials << cell(rows, i, "BEIZH1");
            allStates << cell(rows, i, "BEIZH2");
        }
        // The last row is the total row: its caption stands in GHRQ00 and its count among the
        // serials.
        total = cell(rows, rows->RecordCount() - 1, "GHRQ00");
        sum = rows->DisplayText(rows->RecordCount() - 1, "GHKS05");
        printed = AllPageTexts(PreviewedPages([&] { dlg->BtnPrint->click(); }));
        special2 = SpecialPrintTexts(dlg->BtnTSDY).title;
        dlg->ComboBox1->setCurrentIndex(2);  // 作废
        dlg->Button1->click();
        // Pairs serial and state, so the one void paper gives "100/作废" and the total row, which
        // has no state, gives "1/".
        for (int i = 0; i < rows->RecordCount(); ++i) states << cell(rows, i, "BEIZH1") + "/" + cell(rows, i, "BEIZH2");
    });
    w.OpenDetail();
    EXPECT_EQ(title, "门诊票据使用情况日报表明细");
    // every serial of the row's type and cashier, right-aligned in order, the count in the serial column
    EXPECT_EQ(serials, (QStringList{"98", "99", "100", "555", "4"}));
    EXPECT_EQ(allStates, (QStringList{"正常", "正常", "作废", "正常", ""}));
    EXPECT_EQ(total, "合  计");
    EXPECT_EQ(sum, "45.50");
    EXPECT_EQ(states, (QStringList{"100/作废", "1/"}));
    EXPECT_TRUE(printed.contains("示范一院门诊票据使用情况报表")) << printed.toStdString();
    EXPECT_EQ(special2, "示范一院门诊票据使用情况明细报表");

    // a name typed and not picked is no cashier: every cashier's papers of the period
    w.picker->setText("周敏");
    // Without a choice the typed name does not filter, so the report must widen to every cashier
    // instead of coming back empty.
    w.picker->ForgetChoice();
    w.BtnQuery->click();
    // Adds the counts of the groups, since the number of groups depends on the other demo data;
    // papers with a blank serial are left out of the expected count.
    Money count;
    for (int i = 0; i < w.qryResult->RecordCount(); ++i) count += Money::parse(cell(w.qryResult, i, "GHKS04"));
    EXPECT_EQ(count, m(QString("select count(*) from SF_PJSYQK p where (p.DYRQ00, p.DYSJ00) between ('%1', '08:00:00') and"
                               " ('%1', '17:00:00') and nullif(trim(p.PJXH00), '') is not null").arg(day(-55))));

    // a double-click on a closed report opens nothing
    w.CloseResult();
    // The driver merely records that a dialog appeared, so the flag stays false when OpenDetail
    // returns without opening one.
    bool opened = false;
    DialogHook::pushDriver([&](QWidget*) { opened = true; });
    w.OpenDetail();
    EXPECT_FALSE(opened);
}

TEST_F(ReceiptReportsTest, TheDailyUseRefusesHalfARangeAndPassesOnlyTheNoPaperMessageWithWriteOffs) {
    TfrmZYSF_ZYPJQK_RBB000 w;
    w.SetUpDefaults();
    w.show();
    // Each case fills one end of the serial range and names the message expected for the missing
    // end.
    const struct {
        const char *first, *last, *box;
    } halves[] = {{"", "100", "提示:终止号不为空，起始号不能为空！"}, {"98", "", "提示:起始号不为空，终止号不能为空！"}};
    for (const auto& h : halves) {
        w.UMEdtQspjh->setText(h.first);
        w.UMEdtZzpjh->setText(h.last);
        // Empties the record of shown boxes, so the comparison below sees just the box of this
        // click.
        DialogHook::clear();
        w.BtnQuery->click();
        EXPECT_EQ(ShownBoxes(), QString::fromUtf8(h.box));
        // The refusal must come before a result is opened, or the window would show rows under a
        // range it rejected.
        EXPECT_FALSE(w.qryResult->Active());
    }
    w.UMEdtQspjh->clear();
    w.UMEdtZzpjh->clear();
    // a period of no papers with two write-offs, one of them marked by the system
    const QString d = day(-400);
    // Two write-offs of 100 papers that differ in the last column, XTSYBZ: 9690001 has 0 and
    // 9690002 has 1. Their ids fall in the range that TearDown deletes.
    testdb::exec(QString("insert into BM_PJHXMX (PJHXID, PJLYID, PJLXBM, PJLXMC, PJQZMC, PJQSH0, PJZZH0, PJZS00, ZJE000, YXPJZS,"
                         " YXPJJE, ZFPJZS, ZFPJJE, PJSYR0, CZY000, CZRQ00, CZSJ00, SYKSRQ, SYJSRQ, XTSYBZ) values"
                         " (9690001, 0, 1, '门诊发票', ' ', '9600001', '9600100', 100, 1000, 98, 980, 2, 20, 211, 9, '%1', '10:00:00',"
                         " '%1', '%1', '0'),"
                         " (9690002, 0, 1, '门诊发票', ' ', '9600101', '9600200', 100, 1000, 100, 1000, 0, 0, 211, 9, '%1', '10:00:00',"
                         " '%1', '%1', '1')").arg(d));
    period(w, -400, QTime(0, 0, 0), -400, QTime(23, 59, 59));
    // Of the four values just "Y" lets the write-offs be listed; an unknown "X" and an empty value
    // must behave like "N".
    const struct {
        const char* parameter;
        bool listed;
    } cases[] = {{"N", false}, {"Y", true}, {"X", false}, {"", false}};
    for (const auto& c : cases) {
        // Assigns a fresh cache into the same object, so the session's pointer stays valid and no
        // value of the previous case remains.
        params_ = Tparameter();
        params_.append({"SF_SFTXXTWSYFP", QString::fromLatin1(c.parameter)});
        DialogHook::clear();
        w.BtnQuery->click();
        if (c.listed) {
            EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
            ASSERT_EQ(w.qryResult->RecordCount(), 1) << "the write-off of XTSYBZ 0 only";
            EXPECT_EQ(cell(w.qryResult, 0, "GHKS02"), "9600001");
            // The sheet covers 100 papers, of which 2 are void, so 98 are valid. The footer's 1000
            // is the whole amount, 980 valid plus 20 void.
            EXPECT_EQ(cell(w.qryResult, 0, "GHKS08"), "98");
            EXPECT_EQ(w.FooterValue(1), Money::parse("1000"));
        } else {
            ASSERT_EQ(DialogHook::shown().size(), 1) << c.parameter;
            EXPECT_EQ(DialogHook::shown().first().title, "门诊票据使用情况统计失败!");
            // The server's words may stand in the box's text or in its detail; either place is
            // accepted.
            EXPECT_TRUE(DialogHook::shown().first().text.contains("未找到满足条件") ||
                        DialogHook::shown().first().detail.contains("未找到满足条件"));
            // A failed run may leave the result closed or open and empty; it must not show rows.
            EXPECT_FALSE(w.qryResult->Active() && w.qryResult->RecordCount() > 0) << c.parameter;
        }
    }
    // The rule takes both the message and the parameter: the no-paper message passes with "Y",
    // while another error stays an error even then.
    EXPECT_TRUE(ReceiptReports::DailyUseMessagePasses("未找到满足条件的票据使用记录!", "Y"));
    EXPECT_FALSE(ReceiptReports::DailyUseMessagePasses("统计出错", "Y"));
    EXPECT_FALSE(ReceiptReports::DailyUseMessagePasses("统计出错", "X"));
}

TEST_F(ReceiptReportsTest, TwoDesksRunningTheDailyUseKeepTheirOwnBatches) {
    dailyFixture();
    TfrmZYSF_ZYPJQK_RBB000 a, b;
    // Both windows get the same cashier and period; the serial range set on b afterwards is what
    // makes the two results differ.
    for (TfrmZYSF_ZYPJQK_RBB000* w : {&a, &b}) {
        w->SetUpDefaults();
        period(*w, -55, QTime(8, 0, 0), -55, QTime(17, 0, 0));
        pick(w->picker, "0211");
    }
    b.UMEdtQspjh->setText("98");
    b.UMEdtZzpjh->setText("99");
    a.BtnQuery->click();
    // Runs after a's query on purpose: if the desks shared a batch, this run would disturb the
    // rows that a is checked for below.
    b.BtnQuery->click();
    ASSERT_NE(a.BatchId(), b.BatchId());
    // The four papers of cashier 0211 inside the period: 98, 99, 100 and 555.
    EXPECT_EQ(q(QString("select count(*) from BM_GHKSTJ where ID0000 = %1").arg(a.BatchId())), "4");
    // Serials compare by length first: 98 and 99 have two digits and lie in the range, while 100
    // and 555 are longer and fall beyond its end.
    EXPECT_EQ(q(QString("select count(*) from BM_GHKSTJ where ID0000 = %1").arg(b.BatchId())), "2")
        << "98 and 99 of the range, as (length, text)";
    // The window of a still shows three papers for the book, so the later query of b did not reach
    // into it.
    EXPECT_EQ(cell(a.qryResult, rowOf(a.qryResult, "GHKS99", "691"), "GHKS04"), "3");
}

// ---- the write-off sheet --------------------------------------------------------------------

// Each word of the PDF page with its box's left and top in millimetres (pdftotext -bbox).
static QList<std::tuple<QString, double, double>> pdfWords(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-bbox", pdf, "-"});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<std::tuple<QString, double, double>> words;
    // The groups are xMin, yMin and the text. pdftotext splits words at blanks, so a caption can
    // be found as one word only if it is printed without a blank.
    static const QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re");
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto w = it.next();
        // PDF positions are in points of 1/72 inch and an inch is 25.4 mm, so an xMin of 72
        // becomes 25.4 mm.
        words.append({w.captured(3), w.captured(1).toDouble() * 25.4 / 72, w.captured(2).toDouble() * 25.4 / 72});
    }
    return words;
}

TEST_F(ReceiptReportsTest, TheWriteOffSheetPrintsEachFigureAtItsPlaceOnTheForm) {
    // Top and left get different values, so swapped margins would move the texts out of their
    // tolerance. Width and height are left alone, which makes the page size checked below the
    // default one.
    ReceiptReports::SheetGeometry g;
    g.top = 12;
    g.left = 15;
    ReceiptReports::SheetFields f;
    f.hospital = "示范第一医院";
    f.typeName = "门诊发票";
    // The blanks are deliberate: the sheet must trim them, because the place table expects the
    // single word "2026年12月".
    f.year = " 2026 ";
    f.month = "12";
    f.books = "3";
    f.book = "2";
    f.filler = "系统管理员";
    f.first = "6810001";
    f.last = "6810120";
    f.used = "109";
    f.amount = "2965.00";
    f.voided = "11";
    f.voidedSerials = {"6810017", "6810023"};
    std::unique_ptr<ReportForm> sheet = ReceiptReports::MakeWriteOffSheet(g, f);
    const ReportDocument doc = RenderReport(*sheet);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_DOUBLE_EQ(doc.pages[0].widthMm, 194);
    EXPECT_DOUBLE_EQ(doc.pages[0].heightMm, 106.1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("sheet.pdf");
    ASSERT_TRUE(doc.writePdf(pdf));
    // QFile::copy does not overwrite an existing file, so the copy of an earlier run has to be
    // removed first.
    QFile::remove("/tmp/kvreceipt-writeoff-sheet.pdf");
    QFile::copy(pdf, "/tmp/kvreceipt-writeoff-sheet.pdf");
    const auto words = pdfWords(pdf);
    // the tabled places from the band's corner, the margins added; texts sit within the line
    const struct {
        const char* text;
        double left, top;
    } places[] = {{"2026年12月", 3.4, 10.8}, {"3", 32.0, 10.8},        {"2", 51.3, 10.8},      {"系统管理员", 84.4, 10.6},
                  {"6810001", 32.3, 20.6},  {"6810120", 65.9, 20.6},  {"109", 22.5, 30.2},    {"2965.00", 62.2, 30.2},
                  {"11", 22.2, 40.5},       {"6810017", 62.2, 40.7},  {"6810023", 62.2, 40.7}};
    for (const auto& p : places) {
        // Compares whole words, so the short figures "2" and "3" are not found inside longer
        // numbers.
        const auto it = std::find_if(words.begin(), words.end(), [&](const auto& w) { return std::get<0>(w) == QString::fromUtf8(p.text); });
        ASSERT_NE(it, words.end()) << p.text;
        // For "109" this expects a left edge of 15 + 22.5 = 37.5 mm, give or take half a
        // millimetre.
        EXPECT_NEAR(std::get<1>(*it), g.left + p.left, 0.5) << p.text;
        EXPECT_GE(std::get<2>(*it), g.top + p.top - 0.3) << p.text;
        // The upper limit leaves room for the text to sit lower within its line. The second void
        // serial stands one line further down in its box, so it may lie up to 6.5 mm below the
        // box's top instead of 2.5.
        EXPECT_LE(std::get<2>(*it), g.top + p.top + (QString::fromUtf8(p.text) == u"6810023" ? 6.5 : 2.5)) << p.text;
    }
    const auto title = std::find_if(words.begin(), words.end(),
                                    [&](const auto& w) { return std::get<0>(w) == u"示范第一医院门诊发票使用核销情况"; });
    ASSERT_NE(title, words.end());
    EXPECT_NEAR(std::get<1>(*title), g.left + 42.9, 0.5);
    // The box's size cannot be read from the words of the PDF, so it is checked on the rendered
    // document by the item's name.
    const QList<ReportOp> box = doc.textsNamed(0, "qrrtZFS");
    ASSERT_EQ(box.size(), 1);
    EXPECT_NEAR(box[0].rect.width(), 26.5, 0.01);
    EXPECT_NEAR(box[0].rect.height(), 24.1, 0.01);
    EXPECT_EQ(box[0].font.family, "Arial");
    // value(0) yields a default item when the name is missing, so the check fails on the size
    // instead of reading past the end of the list.
    EXPECT_DOUBLE_EQ(doc.textsNamed(0, "qrlbTitle").value(0).font.pointSize, 12);
    EXPECT_DOUBLE_EQ(doc.textsNamed(0, "qrlbSYS").value(0).font.pointSize, 10.5);

    // the geometry parameters: the whole text after the first comma
    const struct {
        const char* value;
        double a, b;
    } splits[] = {{"194,106.1", 194, 106.1}, {"15,12.5", 15, 12.5}, {"a,b", 0, 0}, {"20", 0, 20}, {" 8 , 9 ", 8, 9}};
    for (const auto& s : splits) {
        const auto [a, b] = ReceiptReports::SheetGeometry::Split(s.value);
        EXPECT_DOUBLE_EQ(a, s.a) << s.value;
        EXPECT_DOUBLE_EQ(b, s.b) << s.value;
    }
}

TEST_F(ReceiptReportsTest, TheWriteOffSheetCountsARangeOfABookAsNumbers) {
    // The real parameter rows are first marked and then renamed by that mark, so the order of the
    // two updates matters. After that the two test rows are the sole rows under these names.
    testdb::exec("update XT_XTCS00 set BZ0000 = 'kvt-kept' where NAME00 in ('SF_PJHXTOPLEFT', 'SF_PJHXWIDTHHEIGH');"
                 "update XT_XTCS00 set NAME00 = NAME00 || '_KEPT' where BZ0000 = 'kvt-kept';"
                 "insert into XT_XTCS00 (NAME00, VALUE0, BZ0000) values ('SF_PJHXTOPLEFT', '15,12.5', 'kvt'),"
                 " ('SF_PJHXWIDTHHEIGH', 'abc', 'kvt')");
    TfrmMZSF_MZPJSYHXQK w;
    w.show();
    // The window has already read its parameters, so the test rows can go and the kept rows get
    // their names back before the first check, which may end the test early.
    testdb::exec("delete from XT_XTCS00 where BZ0000 = 'kvt';"
                 "update XT_XTCS00 set NAME00 = replace(NAME00, '_KEPT', ''), BZ0000 = null where BZ0000 = 'kvt-kept'");
    EXPECT_EQ(w.windowTitle(), "门诊收费票据使用核销情况");
    EXPECT_EQ(w.edTZR->text(), LoginSession.OperatorName);
    EXPECT_DOUBLE_EQ(w.Geometry().top, 15);
    EXPECT_DOUBLE_EQ(w.Geometry().left, 12.5) << "the whole text after the comma";
    // The stored text "abc" holds no usable size, so the window keeps its default width.
    EXPECT_DOUBLE_EQ(w.Geometry().width, 194) << "no page of no size";
    EXPECT_FALSE(w.BtnPrint->isEnabled()) << "nothing to print before a count";
    EXPECT_EQ(w.ECbBox->CurrentValue(), "1");

    DialogHook::clear();
    // Just the first serial is filled in, so the count must be refused and printing must stay
    // disabled.
    w.edQSPJH->setText("6810001");
    w.btnOK->click();
    EXPECT_EQ(ShownBoxes(), "错误！:请输入票据起讫号!");
    EXPECT_FALSE(w.BtnPrint->isEnabled());

    // 0211's demo book: used, their amount, the voided ones with those voided unprinted
    w.edZZPJH->setText("6810120");
    DialogHook::clear();
    w.btnOK->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // The expected figures go by the book's id while the window goes by type and serial range;
    // that they agree shows the range covers exactly this book's papers.
    const QString book = "from SF_PJSYQK p where p.PJLYID = 681";
    // A paper counts as used when its state is 0 and it was printed; void papers are counted
    // apart, by state alone.
    EXPECT_EQ(w.edPJSYS->text(), q("select count(*) " + book + " and p.PJZT00 = '0' and p.SFDY00 = 'Y'"));
    EXPECT_EQ(Money::parse(w.edPJSYJE->text()), m("select sum(SF_PJ_PJJE00(p)) " + book + " and p.PJZT00 = '0' and p.SFDY00 = 'Y'"));
    EXPECT_TRUE(w.edPJSYJE->text().endsWith(".00") || w.edPJSYJE->text().contains('.')) << "the sum as the server gives it";
    w.grab().save("/tmp/kvreceipt-sheet-window.png");
    EXPECT_EQ(w.edPJZFS->text(), q("select count(*) " + book + " and p.PJZT00 = '1'"));
    // The C++ escape leaves \n for the server, so the expected text has one serial per line in
    // text order, as the box shows it.
    EXPECT_EQ(w.mPJZFHM->toPlainText(), q("select string_agg(PJXH00, E'\\n' order by PJXH00) " + book + " and p.PJZT00 = '1'"));
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    const ReceiptReports::SheetFields f = w.Fields();
    EXPECT_EQ(f.voided, w.edPJZFS->text());
    // The sheet receives the serials as a list, which must be as long as the shown count.
    EXPECT_EQ(f.voidedSerials.size(), w.edPJZFS->text().toInt());
    const QString shown = AllPageTexts(PreviewedPages([&] { w.BtnPrint->click(); }));
    EXPECT_TRUE(shown.contains("示范第一医院门诊发票使用核销情况")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(w.edPJSYJE->text()));
    // The figures on display belong to the old range, so changing an end must disable printing
    // until the next count.
    w.edZZPJH->setText("6810119");
    EXPECT_FALSE(w.BtnPrint->isEnabled()) << "a changed serial wants a new count";

    // serials of unequal width compare as numbers: 9 and 100 lie outside 10 to 20
    testdb::exec("insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0, YYID00)"
                 " values (692, 7, 212, 'N', 'P', '1', '200', '201', 1);"
                 "insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, PJLYID, CZY000, XM0000, XJJE00, ZZJE00, PJZT00, SFDY00, DYRQ00, DYSJ00)"
                 " values (6920000001, 7, '9', 692, 212, '核销甲', 5, 0, '0', 'Y', '20260101', '09:00:00'),"
                 " (6920000002, 7, '10', 692, 212, '核销乙', 6, 1.5, '0', 'Y', '20260101', '09:00:00'),"
                 " (6920000003, 7, '15', 692, 212, '核销丙', 7, 0, '1', 'Y', '20260101', '09:00:00'),"
                 " (6920000004, 7, '100', 692, 212, '核销丁', 8, 0, '0', 'Y', '20260101', '09:00:00')");
    // The type is chosen before the serials are typed, because a change of type empties the range.
    w.ECbBox->SelectValue("7");
    EXPECT_TRUE(w.edZZPJH->text().isEmpty()) << "a new type empties the range";
    w.edQSPJH->setText("10");
    w.edZZPJH->setText("20");
    // Blanks around the prefix must be ignored, or the book with prefix P would not be found.
    w.edPJQZMC->setText("  P ");
    w.btnOK->click();
    EXPECT_EQ(w.edPJSYS->text(), "1");
    EXPECT_EQ(Money::parse(w.edPJSYJE->text()), Money::parse("7.50")) << "the paper amount";
    EXPECT_EQ(w.edPJZFS->text(), "1");
    EXPECT_EQ(w.mPJZFHM->toPlainText(), "15");
    // No paper has this prefix. The count and the sum must then read "0" and not stay blank or
    // keep the previous figures.
    w.edPJQZMC->setText("Q");
    w.btnOK->click();
    EXPECT_EQ(w.edPJSYS->text(), "0");
    EXPECT_EQ(w.edPJSYJE->text(), "0");
}

// ---- the batch queries ----------------------------------------------------------------------

TEST_F(ReceiptReportsTest, TheUseQueryTotalsEachBookAndListsItsVoidsInRange) {
    TFrmMZSF_PJSYQKCX w;
    w.show();
    EXPECT_FALSE(w.DBGrid1->Columns(9)->Visible()) << "自付现金 only where the cash line is kept";
    // Cashier 0212 holds demo book 682, whose serials run from 6820001 to 6820120.
    pick(w.edCZY000, "0212");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const int r = rowOf(w.qryBooks, "PJLYID", "682");
    ASSERT_GE(r, 0);
    const QString book = "from SF_PJSYQK p where p.PJLYID = 682";
    EXPECT_EQ(Money::parse(cell(w.qryBooks, r, "PJJE00")), m("select sum(SF_PJ_PJJE00(p)) " + book));
    EXPECT_EQ(cell(w.qryBooks, r, "ZFPJS0"), q("select count(*) " + book + " and p.PJZT00 = '1'"));
    // A sum over no rows is null on the server, so coalesce turns it into the 0 that the amount is
    // compared with.
    EXPECT_EQ(Money::parse(cell(w.qryBooks, r, "ZFPJJE")), m("select coalesce(sum(SF_PJ_PJJE00(p)), 0) " + book + " and p.PJZT00 = '1'"));
    EXPECT_TRUE(w.StatusBar1->currentMessage().isEmpty()) << "no cash line at this hospital";
    // a serial range of the book's papers
    w.Edit1->setText("6820001");
    w.Edit2->setText("6820040");
    w.BtnQuery->click();
    EXPECT_EQ(Money::parse(cell(w.qryBooks, rowOf(w.qryBooks, "PJLYID", "682"), "PJJE00")),
              m("select sum(SF_PJ_PJJE00(p)) " + book + " and p.PJXH00 between '6820001' and '6820040'"));
    // the void detail of the book: every cashier's voided serials within its range and type
    w.Edit1->clear();
    w.Edit2->clear();
    w.BtnQuery->click();
    // N1Click opens the detail of the current row, so the book has to be selected after the query
    // has refilled the grid.
    w.DBGrid1->SetCurrentCell(rowOf(w.qryBooks, "PJLYID", "682"), 1);
    QString count, sum, title;
    // Queued before N1Click, which opens the dialog; the values are copied out because the dialog
    // is gone when they are compared.
    DialogHook::pushDriver([&](QWidget* d) {
        auto* dlg = qobject_cast<TfrmPJSYQKZFMX*>(d);
        ASSERT_NE(dlg, nullptr);
        title = dlg->windowTitle();
        count = QString::number(dlg->qryVoids->RecordCount());
        sum = dlg->footer->item(0, 2)->text();
        EXPECT_EQ(cell(dlg->qryVoids, 0, "ZFMC00"), "作废");
        const QString printed = AllPageTexts(PreviewedPages([&] { dlg->Button1->click(); }));
        EXPECT_TRUE(printed.contains("示范一院门诊票据作废明细")) << printed.toStdString();
    });
    w.N1Click();
    EXPECT_EQ(title, "票据作废信息明细");
    // The expected count goes by type and serial range and names no cashier or book, since the
    // detail shows voids by whoever made them.
    EXPECT_EQ(count, q("select count(*) from SF_PJSYQK p where p.PLBH00 = 1 and p.PJZT00 = '1' and p.PJXH00 between '6820001' and '6820120'"));
    EXPECT_EQ(Money::parse(sum), m("select sum(SF_PJ_PJJE00(p)) from SF_PJSYQK p where p.PLBH00 = 1 and p.PJZT00 = '1'"
                                   " and p.PJXH00 between '6820001' and '6820120'"));
    // half a range; a holder typed and not picked finds no book
    const struct {
        const char *first, *last, *box;
    } halves[] = {{"1", "", "提示:票据终止号不能为空"}, {"", "2", "提示:票据起始号不能为空"}};
    for (const auto& h : halves) {
        w.Edit1->setText(h.first);
        w.Edit2->setText(h.last);
        DialogHook::clear();
        w.BtnQuery->click();
        EXPECT_EQ(ShownBoxes(), QString::fromUtf8(h.box));
    }
    w.Edit1->clear();
    w.Edit2->clear();
    w.edCZY000->setText("周敏");
    // Here a typed name without a choice finds nothing, unlike in the daily use report, where it
    // stands for every cashier.
    w.edCZY000->ForgetChoice();
    w.BtnQuery->click();
    EXPECT_EQ(w.qryBooks->RecordCount(), 0);
    // Printing must work on an empty result as well: the page still carries its title.
    const QString printed = AllPageTexts(PreviewedPages([&] { w.BtnPrint->click(); }));
    EXPECT_TRUE(printed.contains("示范一院门诊票据使用情况查询")) << printed.toStdString();
}

TEST_F(ReceiptReportsTest, TheUseQueryShowsTheCashLineWhereTheHospitalKeepsIt) {
    // two cash payments of 0212's papers in his range and one by bank card
    testdb::exec("insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,"
                 " PJH000, PJXH00, PLBH00) select 6910000100 + n, 1, 1, 0, 10 * n, p.DYRQ00, p.DYSJ00, case when n = 3 then 8 else 1 end,"
                 " '现金', '0', 212, '周敏', p.PJH000::text, p.PJXH00, 1"
                 " from generate_series(1, 3) n join SF_PJSYQK p on p.PJH000 = 6820000000 + n");
    LoginSession.HospitalId = "kvt-cash";
    // Set before the window is created, since the column's visibility is checked right after it is
    // shown. The fixture restores the session but not this list, so the test empties it itself at
    // the end.
    ReceiptQueryCashLineSite = QStringList{"kvt-cash"};
    TFrmMZSF_PJSYQKCX w;
    w.show();
    EXPECT_TRUE(w.DBGrid1->Columns(9)->Visible());
    pick(w.edCZY000, "0212");
    w.Edit1->setText("6820001");
    w.Edit2->setText("6820003");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(w.StatusBar1->currentMessage(), "现金金额(不含作废现金金额): 30.00元") << "the two cash payments of the range's valid papers";
    // A click on a row works out the line anew for that book. The demo book gains no other cash in
    // this test, so the amount stays 30.00.
    w.DBGrid1CellClick();
    EXPECT_EQ(w.StatusBar1->currentMessage(), "现金金额(不含作废现金金额): 30.00元") << "the book's invoices' cash payments";
    ReceiptQueryCashLineSite.clear();
    testdb::exec("delete from SF_BRJFB0 where DJH000 between 6910000101 and 6910000103");
}

TEST_F(ReceiptReportsTest, TheIssueQueryAndTheVoidLogFilterAsTheyAreAsked) {
    TFrmMZSF_MZPJLYCX w;
    w.show();
    EXPECT_EQ(w.edPJSYR0->text(), LoginSession.OperatorName);
    EXPECT_EQ(w.edPJLXMC->currentText(), "全 部");
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    // The window starts with the operator as holder; clearing the field makes the cases cover the
    // books of every holder.
    w.edPJSYR0->clear();
    // Each case pairs the inputs with the condition that must select the same number of books. An
    // unknown state such as "随便" filters nothing, an empty first serial counts as 0, and equal
    // ends select a single number.
    const struct {
        const char *state, *first, *last;
        const char* where;
    } cases[] = {{"所有", "", "", "true"},
                 {"已用", "", "", "nullif(trim(PJTZRQ), '') is not null and SYBZ00 = 'N'"},
                 {"在用", "", "", "nullif(trim(PJTZRQ), '') is null and SYBZ00 = 'Y'"},
                 {"随便", "", "", "true"},
                 {"所有", "", "6810121", "PJDQH0 ~ '^[0-9]+$' and PJDQH0::numeric between 0 and 6810121"},
                 {"所有", "6820121", "6820121", "PJDQH0 ~ '^[0-9]+$' and PJDQH0::numeric = 6820121"}};
    for (const auto& c : cases) {
        w.edPJZT00->setCurrentText(QString::fromUtf8(c.state));
        w.UMEdtQspjh->setText(c.first);
        w.UMEdtZzpjh->setText(c.last);
        DialogHook::clear();
        w.BtnQuery->click();
        EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
        // The join drops books whose holder is not among the staff, and the type list limits the
        // kinds of paper, so the expected count holds for the same books as the window's.
        EXPECT_EQ(QString::number(w.qryBooks->RecordCount()),
                  q(QString("select count(*) from VW_BM_PJLYQK v join BM_YGBM00 y on y.YGBH00 = v.PJSYR0 where v.PJLXBM in (0, 1, 2, 5, 7)"
                            " and ") + c.where))
            << c.state << c.first << c.last;
    }
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    // An empty last serial counts as smaller than 5, so this range is refused, while an empty
    // first serial was accepted above as 0.
    w.UMEdtQspjh->setText("5");
    w.UMEdtZzpjh->clear();
    DialogHook::clear();
    w.BtnQuery->click();
    EXPECT_EQ(ShownBoxes(), "Kavrel:票据终止号不能小于起始号,请重新输入");
    // The print still works after the refused query; the texts show the cleared holder as a blank.
    const GridPrintTexts special = SpecialPrintTexts(w.BtnPrint);
    EXPECT_EQ(special.title, "示范一院(全部)门诊票据领用查询报表");
    EXPECT_EQ(special.period, "     票据类型:全 部      领用人:         状态:所有");

    // the void log: serials voided unprinted, both picked days included
    TFrmMZSF_PJZFCZCX log;
    log.show();
    EXPECT_FALSE(log.chk_czrq->isChecked());
    // The day is taken from the data itself. Using it for both ends shows that the first and the
    // last day belong to the period.
    const QString voided = q("select min(DYRQ00) from SF_PJSYQK where PJLYID = 681 and XM0000 = '票据作废'");
    log.chk_czrq->setChecked(true);
    log.dtp_from->setDate(QDate::fromString(voided, "yyyyMMdd"));
    log.dtp_end->setDate(QDate::fromString(voided, "yyyyMMdd"));
    log.BtnQuery->click();
    EXPECT_EQ(QString::number(log.qryLog->RecordCount()), q("select count(*) from SF_PJSYQK where XM0000 = '票据作废' and DYRQ00 = '" + voided + "'"));
    EXPECT_GE(log.qryLog->RecordCount(), 2);
    // The date filter stays on while name and serial are added, so the one row left has to meet
    // all three conditions.
    log.edCZY000->setText("周敏");
    log.edtPJXH->setText("6820023");
    log.BtnQuery->click();
    ASSERT_EQ(log.qryLog->RecordCount(), 1);
    EXPECT_EQ(cell(log.qryLog, 0, "PJXH00"), "6820023");
}

// ---- recovery and invoice use ----------------------------------------------------------------

TEST_F(ReceiptReportsTest, TheRecoveryReportSetsOldAgainstNewPaper) {
    TfrmZYSF_ZYPJHS_RBB000 w;
    w.SetUpDefaults();
    w.show();
    period(w, -2, QTime(0, 0, 0), -2, QTime(23, 59, 59));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    ASSERT_EQ(w.qryResult->RecordCount(), 3);
    // Each row is looked up by its old serial JPJXH0; the serial that replaced it stands in
    // XPJXH0.
    const int own = rowOf(w.qryResult, "JPJXH0", "6810017"), other = rowOf(w.qryResult, "JPJXH0", "6820051");
    ASSERT_GE(own, 0);
    ASSERT_GE(other, 0);
    EXPECT_EQ(cell(w.qryResult, own, "BZ0000"), "作废") << "replaced by its own cashier";
    EXPECT_EQ(cell(w.qryResult, other, "BZ0000"), "回收") << "replaced by the other cashier";
    EXPECT_EQ(cell(w.qryResult, own, "XPJXH0"), "6810018");
    // Both amounts are taken without their sign, and the difference is new minus old, so a dearer
    // new paper gives a positive figure.
    const Money old = m("select abs(SF_PJ_PJJE00(p)) from SF_PJSYQK p where PJH000 = 6810000017");
    const Money now = m("select abs(SF_PJ_PJJE00(p)) from SF_PJSYQK p where PJH000 = 6810000018");
    EXPECT_EQ(Money::parse(cell(w.qryResult, own, "CE0000")), now - old);
    // Footer 0 counts the recovered papers and footer 3 sums the differences.
    EXPECT_EQ(w.FooterValue(0), Money::parse("3"));
    // The left join keeps an old paper whose replacement no longer exists; the new amount then
    // counts as 0.
    EXPECT_EQ(w.FooterValue(3), m("select sum(coalesce(abs(SF_PJ_PJJE00(b)), 0) - abs(SF_PJ_PJJE00(a))) from SF_PJSYQK a"
                                  " left join SF_PJSYQK b on b.PJH000 = a.NEWPJH where a.NEWPJH <> 0 and a.HSRQ00 = '" + day(-2) + "'"));
    const QString listed = AllPageTexts(PreviewedPages([&] { w.BtnPrint->click(); }));
    EXPECT_TRUE(listed.contains("示范一院(全部)门诊票据回收明细报表")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("共3张、合计差额:" + w.FooterValue(3).toString(2) + "元")) << listed.toStdString();
    EXPECT_EQ(SpecialPrintTexts(w.BtnTSDY).note, ReportWindow::SignOffLine());
    // a new paper gone: still listed, empty, "回收"; a reversing paper by its absolute value
    testdb::exec("update SF_PJSYQK set NEWPJH = 6919999999 where PJH000 = 6810000034");
    w.BtnQuery->click();
    const int gone = rowOf(w.qryResult, "JPJXH0", "6810034");
    ASSERT_GE(gone, 0);
    EXPECT_TRUE(cell(w.qryResult, gone, "XPJXH0").isEmpty());
    EXPECT_EQ(cell(w.qryResult, gone, "BZ0000"), "回收");
    testdb::exec("update SF_PJSYQK set NEWPJH = 6810000035 where PJH000 = 6810000034");
    // the operator as shown, the branch of the cashier's department
    w.picker->setText("别人");
    w.BtnQuery->click();
    EXPECT_EQ(w.qryResult->RecordCount(), 0);
    w.picker->setText("周敏");
    // The name alone would match; adding a branch where the cashier does not work must empty the
    // result, so both conditions apply together.
    w.edYYJC00->setCurrentIndex(w.edYYJC00->findText("示范东院"));
    w.BtnQuery->click();
    EXPECT_EQ(w.qryResult->RecordCount(), 0) << "周敏 works in the main branch";
}

TEST_F(ReceiptReportsTest, TheInvoiceUseKeepsTwoCashiersOfOneNameApart) {
    TfrmMZSF_MZPJQK_TJ0000 w;
    w.show();
    // The range spans demo books 681 and 682, whose holders share the name 周敏, so grouping by name
    // would merge them into one row.
    w.UMEdtQspjh->setText("6810001");
    w.UMEdtZzpjh->setText("6820120");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    ASSERT_EQ(w.qryUse->RecordCount(), 2) << "周敏 0211 and 周敏 0212";
    EXPECT_EQ(cell(w.qryUse, 0, "czyxm0"), "周敏");
    // The rows come in order of their first serial here, so row 0 is the holder of book 681 and
    // row 1 that of book 682.
    EXPECT_EQ(cell(w.qryUse, 0, "qypjxh"), "6810001");
    EXPECT_EQ(cell(w.qryUse, 1, "qypjxh"), "6820001");
    EXPECT_EQ(cell(w.qryUse, 0, "zzpjxh"), "6810120");
    const QString of211 = "from SF_PJSYQK p where p.PJLYID = 681";
    // Valid means not void here, whatever the other states are, while the write-off sheet asks for
    // state 0 and a printed paper.
    EXPECT_EQ(cell(w.qryUse, 0, "yxpjs0"), q("select count(*) " + of211 + " and p.PJZT00 <> '1'"));
    // Absolute values let a paper with a negative amount add to the total; coalesce covers a book
    // without voids.
    EXPECT_EQ(Money::parse(cell(w.qryUse, 0, "zfpjje")), m("select coalesce(sum(abs(SF_PJ_PJJE00(p))), 0) " + of211 + " and p.PJZT00 = '1'"));
    EXPECT_EQ(cell(w.qryUse, 0, "zfpjxh"), q("select string_agg(PJXH00, ',' order by PJXH00) " + of211 + " and p.PJZT00 = '1'"));
    // The footer shows thousands separators, which are removed before the text is parsed as an
    // amount.
    EXPECT_EQ(Money::parse(w.footer->item(0, 6)->text().remove(',')),
              m("select sum(abs(SF_PJ_PJJE00(p))) from SF_PJSYQK p where p.PJLYID in (681, 682) and p.PJZT00 <> '1'"));
    // Read before printing, so the note can be compared with the time of the query and not with
    // that of the print.
    const QString at = w.QueriedAt();
    const GridPrintTexts special = SpecialPrintTexts(w.btnTSPrint);
    EXPECT_EQ(special.title, "示范一院(全部)门诊发票使用情况统计表");
    EXPECT_EQ(special.period, "统计起止票据号:6810001 至 6820120");
    EXPECT_TRUE(special.note.endsWith("制表时间:" + at)) << "the time of the query";
    // both serials empty: the range 0 to 0
    w.UMEdtQspjh->clear();
    w.UMEdtZzpjh->clear();
    w.BtnQuery->click();
    EXPECT_EQ(w.qryUse->RecordCount(), 0);
    // the voided serials cut to their first 250 bytes: forty more of 0212's voided invoices in his range
    testdb::exec("insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, CZY000, XM0000, PJZT00, SFDY00, DYRQ00, DYSJ00, JKDID0)"
                 " select 6915000000 + n, 1, concat('682', lpad(n::text, 4, '0')), 212, '统计', '1', 'Y', '20260101', '09:00:00', 1"
                 " from generate_series(1, 40) n; call kv_pj_complete_papers()");
    w.UMEdtQspjh->setText("6810001");
    w.UMEdtZzpjh->setText("6820120");
    w.BtnQuery->click();
    const QString whole = q("select SF_SF_ZFPJXH(212, '6820001', '6820120')");
    // Makes sure that the list is long enough for a cut to happen, or the next check would prove
    // nothing.
    ASSERT_GT(whole.size(), 250);
    // Digits and commas take one byte each, so 250 characters equal 250 bytes. A serial and its
    // comma take 8, so 31 of them fill 248 and the cut falls inside the next serial.
    EXPECT_EQ(cell(w.qryUse, 1, "zfpjxh"), whole.left(250));
}

}  // namespace test_receiptreports
