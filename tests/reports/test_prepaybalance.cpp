// The prepayment balance reports over the demo's two years of history: the balance by cashier,
// the reconciliation, the details, the summaries and the audit agree with one another and with
// the movements to the cent; the daily table's nightly fill; the procedures' rows never outlive
// their run; each window's query, list print and special print.
#include "foundation/appclock.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "platform/inputmethod/inputmethod.h"
#include "printing/printframe.h"
#include "printing/printgrid.h"
#include "printing/reportpreview.h"
#include "reports/prepaybalance.h"
#include "previewpages.h"
#include "shownboxes.h"
#include "reportfixture.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>
#include <QTest>

namespace test_prepaybalance {

// The result comes back as text, so the tests compare counts with strings such as "0" and "20",
// not with numbers.
QString q(const QString& sql) { return testdb::scalar(sql); }
// Parses the scalar into Money, so a figure from SQL and a figure from a window compare exactly,
// to the cent. An SQL sum over no rows is null, which is why queries whose period may be empty
// wrap the sum in coalesce(..., 0).
Money m(const QString& sql) { return Money::fromDbText(q(sql)); }
// The yyyyMMdd text is the form JFRQ00 and CZRQ00 are compared in. Text order equals date order in
// it, so "between" and "<" work on the strings. Offset 0 is today and -1 yesterday.
QString day(int offset) { return AppClock::now().date().addDays(offset).toString("yyyyMMdd"); }
// The same day as day(offset), for the date edits. Both start from AppClock, so the period put
// into a window and the literal put into the SQL name the same days.
QDate date(int offset) { return AppClock::now().date().addDays(offset); }



// The grid print window's three texts, the window closed.
struct Special {
    QString title, period, note;
    // Kept for an identity check against the window's own grid. The pointer owns nothing and is
    // good only while the window that was printed from lives.
    const QObject* grid = nullptr;
};
// The driver has to be pushed before the click, because the texts are read as soon as click()
// returns. It writes into s by reference, so it must run during that click. If no TfrmPrintGrid
// comes up, the texts stay empty and grid stays null.
Special specialPrint(QPushButton* button) {
    Special s;
    DialogHook::pushDriver([&](QWidget* dlg) {
        if (auto* p = qobject_cast<TfrmPrintGrid*>(dlg)) {
            s.title = p->Input.Title;
            s.period = p->Input.SubTitle;
            s.note = p->Input.Note1;
            s.grid = p->Input.Grid;
            // Closes the dialog without printing. The input is copied out first, since it belongs
            // to the dialog.
            p->reject();
        }
    });
    button->click();
    return s;
}

// Finds the column by name, so a test does not depend on the column order of the query. Going
// through the text gives the same Money parsing as m(). Rows count from 0.
Money cell(const TGridQuery* rows, int row, const char* field) {
    return Money::fromDbText(rows->Field(row, rows->FieldIndex(field)).AsString());
}
// Pass from = 1 where row 0 holds the total: of 4 records it then adds rows 1, 2 and 3, and the
// sum can be compared with cell(rows, 0, field). If from is not below the record count, the result
// is a zero Money.
Money columnSum(const TGridQuery* rows, const char* field, int from = 0) {
    Money s;
    for (int i = from; i < rows->RecordCount(); ++i) s += cell(rows, i, field);
    return s;
}

struct LatePatientRow {
    Money opening, closing;
    // Tells a patient who is not listed from one listed with zero balances; the amounts alone
    // would look the same.
    bool found = false;
};

// Fixture of the tests below. The daily table SF_YJJYE0 is built once for the suite, so a test
// that changes it has to put it back. The helpers open a fresh window per call, set the
// daily-table switch, run the query and hand back the figures by value, so results of several runs
// can be compared after their windows are gone.
class Balance : public reportfixture::ReportTest {
protected:
    // Days are filled oldest first, because a day's opening is the last closing before it. The
    // range starts at -732, one day before the longest period used below (-731), so that period's
    // opening has a stored closing to come from. It ends at yesterday, since the procedure stores
    // no rows for the current day. The variable m just receives the procedure's second argument.
    static void SetUpTestSuite() {
        // the daily table as the job leaves it for the history, whatever earlier suites moved
        testdb::exec(QString("delete from SF_YJJYE0;"
                             " do $$ declare d date; m varchar; begin"
                             " for d in select generate_series(current_date - 732, current_date - 1, interval '1 day')::date loop"
                             " call SP_SF_YJJYE0_FILL(to_char(d, 'YYYYMMDD'), m); end loop; end $$"));
    }
    // These are global settings that the expected texts depend on: 示范一院 heads the printed titles
    // and 演示收费员 stands in the notes as the person who made the table. Changing a value here means
    // changing those expectations too.
    void DeskSettings() override {
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalShortName = "示范一院";
        LoginSession.HospitalId = "001";
        // Starting value of the switch that balance() and reconciliation() set to "Y" or "N". They
        // do not set it back, so the value of the last call also holds for windows opened later in
        // the same test.
        LoadedParameters.SF_SFYJXGSJQY = "N";
        LoadedParameters.SF_YJJYEQKBSTFK = "N";
        LoadedParameters.SF_SFQYDZQB = "1";
        LoadedParameters.SF_USER_PageWidth = "210";
        LoadedParameters.SF_USER_PageHeigh = "297";
        LoadedParameters.SF_USER_PageDirect = "0";
        LoadedParameters.SF_TJKSSJ = "00:00:00";
        LoadedParameters.SF_TJJSSJ = "23:59:59";
    }
    // Sets the dates and leaves the times alone. Call it after SetUpDefaults(), which puts its own
    // dates into the edits and would overwrite these.
    static void period(ReportWindow& w, int from, int to) {
        w.edFromDate->setDate(date(from));
        w.edToDate->setDate(date(to));
    }
    // The balance by cashier of whole days, by the daily table or computed.
    TPrepayBalanceFigures balance(int from, int to, bool daily, const QString& branch = "0") {
        // Set before the window is constructed, so it holds whether the window reads it on
        // creation, in SetUpDefaults() or at the query.
        LoadedParameters.SF_SFYJXGSJQY = daily ? "Y" : "N";
        TfrmMZSF_MZYJJYE_SFY000 w;
        w.SetUpDefaults();
        period(w, from, to);
        // The branch is chosen by its code, not by its shown name. "0" leaves the combo at its
        // default. findData gives -1 for a code that is not in the list, and the combo would then
        // have no selection.
        if (branch != "0") w.edYYJC00->setCurrentIndex(w.edYYJC00->findData(branch));
        w.BtnQuery->click();
        // A message box during the query would mean the figures cannot be relied on; its text goes
        // into the failure output. EXPECT is required here because gtest's ASSERT macros return
        // without a value and do not compile in a function that returns one.
        EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
        EXPECT_EQ(q(QString("select count(*) from BM_GHKSTJ where ID0000 = %1").arg(w.LastBatch())), "0")
            << "the procedure's rows went with the run";
        return w.Figures();
    }
    // Skips SetUpDefaults() on purpose of the test's input: dates and times all come from the
    // arguments, so the cut-off times stored in XT_MRJKSJ have no part in the result. A whole day
    // is 00:00:00 to 23:59:59.
    TPrepayReconciliation reconciliation(int from, const QTime& t1, int to, const QTime& t2, bool daily) {
        LoadedParameters.SF_SFYJXGSJQY = daily ? "Y" : "N";
        TfrmZYSF_YJJYEHDB_TJ0000 w;
        w.SetTitle("预交金余额核对报表");
        period(w, from, to);
        w.edFromTime->setTime(t1);
        w.edToTime->setTime(t2);
        w.BtnQuery->click();
        return w.Figures();
    }
};

// One table of periods over the history: every report's figures of a period agree.
TEST_F(Balance, EveryReportAgreesOverTheHistory) {
    const struct {
        // Day offsets, both ends included: -30..-1 is 30 days, -400..-380 is 21 days inside the
        // older history, -731..-1 is nearly the whole filled range, and -5..-5 is a single day,
        // where the first and the last day row are the same.
        int from, to;
    } periods[] = {{-30, -1}, {-400, -380}, {-731, -1}, {-5, -5}};
    for (const auto& p : periods) {
        SCOPED_TRACE(QString("%1..%2").arg(p.from).arg(p.to).toStdString());
        // The computed figures are the reference for the rest of the pass; y holds the same period
        // taken with the daily table switched on.
        const TPrepayBalanceFigures a = balance(p.from, p.to, false);
        const TPrepayBalanceFigures y = balance(p.from, p.to, true);
        // the movements themselves
        const QString where = QString(" from VW_SF_YJJLS0 where JFRQ00 between '%1' and '%2'").arg(day(p.from), day(p.to));
        // The view of movements is read directly, so the windows are checked against the source
        // and not merely against one another.
        EXPECT_EQ(a.inOut, m("select coalesce(sum(SRJE00), 0)" + where));
        EXPECT_EQ(a.settled, m("select coalesce(sum(ZCJE00), 0)" + where));
        // For example an opening of 100.00 with 30.00 net in and 45.00 settled must close at
        // 85.00. Refunds are already inside inOut and must not be deducted again.
        EXPECT_EQ(a.closing, a.opening + a.inOut - a.settled);
        // Without movement the sums above would agree as zeros and prove nothing.
        EXPECT_NE(a.inOut, Money()) << "the history has movement in every period";
        // the daily table gives the same balances
        EXPECT_EQ(y.opening, a.opening);
        // Opening and closing are compared separately, as an error in both by the same amount
        // would still satisfy the closing formula.
        EXPECT_EQ(y.closing, a.closing);
        // the closing is the next day's computed opening
        const TPrepayReconciliation next = reconciliation(p.to + 1, QTime(0, 0, 0), p.to + 1, QTime(0, 0, 0), false);
        // Only the opening of this one-second period is used. For a period ending yesterday it
        // falls on today, which has no rows in the daily table, hence the computed form (daily =
        // false).
        EXPECT_EQ(next.opening, a.closing);
        // the reconciliation over whole days is the balance by cashier; with the daily table too
        for (bool daily : {false, true}) {
            // The second round leaves the switch at "Y" for the windows opened further down in
            // this pass; balance() sets it again at the start of the next one.
            const TPrepayReconciliation b = reconciliation(p.from, QTime(0, 0, 0), p.to, QTime(23, 59, 59), daily);
            EXPECT_EQ(b.opening, a.opening) << daily;
            EXPECT_EQ(b.increase, a.inOut);
            EXPECT_EQ(b.decrease, a.settled);
            EXPECT_EQ(b.closing, a.closing);
            // The difference is the net movement, increase less decrease, so it is positive when
            // the balance grew: 30.00 in and 45.00 settled give -15.00.
            EXPECT_EQ(b.difference, a.inOut - a.settled);
        }
        // the details' day rows sum to the balance; its patient rows to its total row
        {
            TfrmMZSF_YJJYE0_MXBB00 w;
            period(w, p.from, p.to);
            w.BtnQuery->click();
            // The query object belongs to the window and is used again by later clicks on
            // BtnQuery, so r shows the new rows after a change of mode.
            const TGridQuery* r = w.qryResult;
            // One row per calendar day with both ends counted: -30..-1 gives -1 + 30 + 1 = 30
            // rows. It is an ASSERT because the first and last rows are read next.
            ASSERT_EQ(r->RecordCount(), p.to - p.from + 1);
            EXPECT_EQ(columnSum(r, "BQZJ00"), a.inOut);
            EXPECT_EQ(columnSum(r, "BQJS00"), a.settled);
            // Balances are taken from the first and last rows, not summed: a day's closing is the
            // next day's opening, and adding them would count the same money again for each day.
            EXPECT_EQ(cell(r, 0, "SQJC00"), a.opening);
            EXPECT_EQ(cell(r, r->RecordCount() - 1, "BQJC00"), a.closing);
            // the derived refunds are the ordinary refunds
            EXPECT_EQ(columnSum(r, "YJJTC0"), m("select coalesce(sum(SRJE00), 0)" + where +
                                                " and JFBZ00 in ('1', '3') and coalesce(ZFFS00, 0) not in (3, 4, 18)"));
            // Choosing a mode closes the open result, so the query has to be run again before rows
            // are read.
            for (QRadioButton* mode : {w.ckBRXS, w.ckBQXS}) {
                mode->click();
                w.BtnQuery->click();
                // Row 0 is the total, so at least one more row is needed; with the total alone the
                // sums from row 1 would be empty.
                ASSERT_GT(r->RecordCount(), 1);
                EXPECT_EQ(r->Field(0, r->FieldIndex("BRBLH0")).AsString(), "合计");
                // the rows left out have no increase or decrease (and, by patient, no balance), so
                // those sum whole; their receipts and refunds of one day cancel and are left out
                for (const char* f : {"BQZJ00", "BQJS00"}) EXPECT_EQ(columnSum(r, f, 1), cell(r, 0, f)) << f;
                // Balances are summed in the by-patient mode only. The other mode leaves out
                // patients who did not move: one holding 50.00 without a movement counts in the
                // total's balances but has no row.
                if (mode == w.ckBRXS) {
                    for (const char* f : {"SQJC00", "BQJC00"}) EXPECT_EQ(columnSum(r, f, 1), cell(r, 0, f)) << f;
                }
            }
        }
        // the summary's rows are the movements of their methods
        {
            TfrmMZSF_YJJST0_HZ0000 w;
            w.SetUpDefaults();
            period(w, p.from, p.to);
            // Whole-day times are set by hand, because the comparison below selects by date alone.
            w.edFromTime->setTime(QTime(0, 0, 0));
            w.edToTime->setTime(QTime(23, 59, 59));
            w.BtnQuery->click();
            const TGridQuery* r = w.qryResult;
            // Row 0 holds the receipts and row 1 the refunds; they are read by position from here
            // on.
            ASSERT_EQ(r->RecordCount(), 2);
            // Goes to the payments table itself, not the view, and names the payment methods the
            // summary covers. A method added to the summary has to be added to this list as well,
            // or HJ will differ.
            const QString raw = QString("select coalesce(sum(JFJE00), 0) from SF_BRJFB0 where JFLBID = 1 and JFRQ00 between '%1' and '%2'"
                                        " and ZFFS00 in (1, 2, 3, 4, 5, 6, 8, 18)").arg(day(p.from), day(p.to));
            EXPECT_EQ(cell(r, 0, "HJ"), m(raw + " and JFBZ00 in ('0', '2')"));
            EXPECT_EQ(cell(r, 1, "HJ"), m(raw + " and JFBZ00 in ('1', '3')"));
            // HJ could be right with the amounts in the wrong columns, so one method's column is
            // checked by itself.
            EXPECT_EQ(cell(r, 0, "XJJE"), m(raw + " and JFBZ00 in ('0', '2') and ZFFS00 = 1"));
        }
        // the audit's items are the balance by cashier's
        {
            TfrmMZSF_YJJSK_TJ0000 w;
            w.SetUpDefaults();
            period(w, p.from, p.to);
            w.BtnQuery->click();
            const TGridQuery* r = w.qryResult;
            // The audit has a fixed list of 15 items, read below by position. An item inserted in
            // the middle shifts the row numbers after it.
            ASSERT_EQ(r->RecordCount(), 15);
            EXPECT_EQ(cell(r, 0, "xmje00"), a.opening);
            EXPECT_EQ(cell(r, 1, "xmje00"), a.receipts);
            EXPECT_EQ(cell(r, 6, "xmje00"), a.refunds);
            // A voided amount and its reversal have opposite signs. Without SRJE00 > 0 a voided
            // 50.00 and its -50.00 would cancel and the item would be compared with zero.
            EXPECT_EQ(cell(r, 11, "xmje00"), m("select coalesce(sum(SRJE00), 0)" + where + " and JFBZ00 in ('2', '3') and SRJE00 > 0"))
                << "the voided amounts, not their reversals";
            EXPECT_EQ(cell(r, 12, "xmje00"), a.transferIn);
            EXPECT_EQ(cell(r, 13, "xmje00"), a.settled);
            EXPECT_EQ(cell(r, 14, "xmje00"), a.closing);
            // The procedure behind the audit writes to bm_xmtj00 under a batch number; none of
            // this batch's rows may remain once the query has returned.
            EXPECT_EQ(q(QString("select count(*) from bm_xmtj00 where id0000 = %1").arg(w.LastBatch())), "0");
        }
    }
}

// The patient modes in one pass over the daily rows give what the correlated form of the per-account
// subqueries gives.
TEST_F(Balance, PatientModesEqualTheCorrelatedForm) {
    // A period well inside the filled range, 41 days long, with stored days on both sides.
    const QString d1 = day(-60), d2 = day(-20);
    // The plain, slow form used as the yardstick. The opening is the last stored closing before
    // the first day, the closing the last one up to the last day, and an account without rows gets
    // 0. The refunds are what is left of BRZJ00 after its other parts: 70.00 with YJJSR0 at 100.00
    // and the rest zero gives -30.00.
    const QString correlated = QString(
        "select H.BRBLH0, coalesce((select C.BQJC00 from SF_YJJYE0 C where C.BRID00 = K.BRID00 and C.CZRQ00 < '%1'"
        "   order by C.CZRQ00 desc limit 1), 0) as SQJC00,"
        " coalesce((select sum(C.BRZJ00) from SF_YJJYE0 C where C.BRID00 = K.BRID00 and C.CZRQ00 between '%1' and '%2'), 0),"
        " coalesce((select sum(C.BRJS00) from SF_YJJYE0 C where C.BRID00 = K.BRID00 and C.CZRQ00 between '%1' and '%2'), 0),"
        " coalesce((select sum(C.BRZJ00 - C.YJJSR0 - C.GRZHZF - C.TCJJZF - C.DZQBSR - C.DZQBTC) from SF_YJJYE0 C"
        "   where C.BRID00 = K.BRID00 and C.CZRQ00 between '%1' and '%2'), 0),"
        " coalesce((select C.BQJC00 from SF_YJJYE0 C where C.BRID00 = K.BRID00 and C.CZRQ00 <= '%2'"
        "   order by C.CZRQ00 desc limit 1), 0) as BQJC00"
        " from SF_BRZHXX K join BM_BRXXB0 H on H.BRID00 = K.BRID00 where K.JFLBID = 1").arg(d1, d2);
    const struct {
        TBalanceDetailMode mode;
        // Condition that picks, from the correlated rows, those the mode should list. It sees the
        // columns under the names given in the alias list x(...) below. The Moved text also
        // excludes BRID00 0, the row that stands for the whole hospital and not for a patient.
        const char* keep;
    } cases[] = {{TBalanceDetailMode::Patients, "SQJC00 <> 0 or BQJC00 <> 0 or ZJ <> 0 or JS <> 0"},
                 {TBalanceDetailMode::Moved,
                  "exists (select 1 from SF_YJJYE0 C, BM_BRXXB0 B where B.BRBLH0 = x.BRBLH0 and C.BRID00 = B.BRID00 and"
                  " C.BRID00 + 0 <> 0 and C.CZRQ00 between '%1' and '%2' and (C.BRZJ00 <> 0 or C.BRJS00 <> 0))"}};
    for (const auto& c : cases) {
        // The SQL is taken from the builder without a window, so it can be wrapped in an
        // aggregate.
        const TReportSql built = BuildPrepayBalanceDetails(c.mode, d1, d2);
        QString ours = built.sql;
        // Writes the bind values into the text, because q() takes plain SQL. The replacement is
        // textual: a bind name must not be the beginning of another, as replacing ":d1" would also
        // change ":d10".
        for (const auto& [name, value] : built.binds) ours.replace(":" + name, "'" + value.toString() + "'");
        // Folds the whole list into one string, so a row too many, a row too few and a wrong
        // figure all show as a difference. The order by is needed because the rows have no fixed
        // order otherwise. SX = 1 keeps the patient rows; the correlated form has no total row to
        // match.
        const QString mine = QString("select string_agg(concat_ws('/', BRBLH0, SQJC00, BQZJ00, BQJS00, YJJTC0, BQJC00), ';'"
                                     " order by BRBLH0) from (%1) y where SX = 1").arg(ours);
        // Several columns of the correlated select have no name of their own, so the alias list
        // names them by position. The keep condition depends on these names. The Patients
        // condition has no place markers, and arg() leaves its text as it is.
        const QString theirs = QString("select string_agg(concat_ws('/', BRBLH0, SQJC00, ZJ, JS, TC, BQJC00), ';' order by BRBLH0)"
                                       " from (%1) x(BRBLH0, SQJC00, ZJ, JS, TC, BQJC00) where %2")
                                   .arg(correlated, QString(c.keep).arg(d1, d2));
        const QString got = q(mine);
        // Two empty lists would also be equal.
        EXPECT_FALSE(got.isEmpty());
        EXPECT_EQ(got, q(theirs));
    }
}

// The view's balance of an account is its deposits and insurance payments less its costs, and the
// movements' sum; the listing filters by record number with trailing blanks and by a valid card.
TEST_F(Balance, AccountListingAgreesWithTheAccounts) {
    EXPECT_EQ(q("select count(*) from VW_SF_ZHXXTJ where BRID00 between 5701 and 5720"
                " and (ZYE000 <> BRJYJJ + YBZF00 - FYLJ00 or ZYE000 <> (select sum(JFJE00) from SF_BRJFB0 b"
                "  where b.BRID00 = VW_SF_ZHXXTJ.BRID00 and b.JFLBID = 1))"),
              "0");
    // Confirms that the 20 demo accounts are there; the zero above would come out for an empty
    // range too.
    EXPECT_EQ(q("select count(*) from VW_SF_ZHXXTJ where BRID00 between 5701 and 5720"), "20");
    // Two cards that differ in status: KV57A has '1' and belongs to patient 5703, KV57B has '2'
    // and belongs to 5704. Deleting them first lets the test run again on a database that still
    // holds them.
    testdb::exec("delete from IC_YHXX00 where ICKH00 in ('KV57A', 'KV57B');"
                 " insert into IC_YHXX00 (ICKH00, ZT0000, BRID00) values ('KV57A', '1', 5703), ('KV57B', '2', 5704)");
    // Has to be set before the window's setup, which gives the name edit its input method.
    LoadedParameters.HZSRF0 = "演示拼音输入法";
    TfrmZYSF_ZYBR00_ZHXXTJ w;
    w.SetUpDefaults();
    w.SetUpAccountList();
    EXPECT_EQ(ImeNameOf(w.edBRXM00), "演示拼音输入法") << "the name is typed in the operator's input method";
    EXPECT_TRUE(ImeNameOf(w.edBRBLH0).isEmpty());
    // The default start is the date of the earliest payment in the table, and the unchecked box
    // next checked shows that this date does not filter yet.
    EXPECT_EQ(w.edFromDate->date(), QDate::fromString(q("select min(JFRQ00) from SF_BRJFB0"), "yyyyMMdd"));
    EXPECT_FALSE(w.ckDate1->isChecked());
    for (QPushButton* b : {w.BtnPrint, w.BtnTSDY, w.btnShow}) EXPECT_FALSE(b->isEnabled());
    // Enter on a blank card edit runs nothing (not even the window's default button) and keeps the
    // focus there; what the card read says of the missing swipe is its own
    w.show();
    // hasFocus() is true only in the active window, so the window has to be shown and activated
    // before the key test means anything.
    QApplication::setActiveWindow(&w);
    w.edICKH00->setFocus();
    ASSERT_TRUE(w.edICKH00->hasFocus());
    QTest::keyClick(w.edICKH00, Qt::Key_Return);
    EXPECT_TRUE(w.edICKH00->hasFocus());
    // A result opened here would mean that Enter had gone on to the default button.
    EXPECT_FALSE(w.qryResult->Active());
    // Forgets the card reader's message, so boxes reported later in the test come from later
    // steps.
    DialogHook::clear();
    w.edBRBLH0->setText("YE0003  ");
    w.BtnQuery->click();
    ASSERT_EQ(w.qryResult->RecordCount(), 1) << "trailing blanks match";
    // Also shows that the right account was found: YE0003 is patient 5703.
    EXPECT_EQ(cell(w.qryResult, 0, "ZYE000"), m("select ZYE000 from SF_BRZHXX where BRID00 = 5703 and JFLBID = 1"));
    for (QPushButton* b : {w.BtnPrint, w.BtnTSDY, w.btnShow}) EXPECT_TRUE(b->isEnabled());
    // the query button empties the card edit: no card filter
    w.edBRBLH0->clear();
    w.edICKH00->setText("KV57B");
    // The name is that of the holder of KV57B. That card finds nothing when used as a filter, as
    // the loop below shows, so the one row expected here can appear only if the button drops the
    // card number before the query is built.
    w.edBRXM00->setText("余四");
    w.BtnQuery->click();
    EXPECT_EQ(w.qryResult->RecordCount(), 1);
    EXPECT_TRUE(w.edICKH00->text().isEmpty());
    // the card filter: a card reported lost finds nothing, a valid one its patient
    for (const auto& [card, found] : {std::pair{"KV57B", ""}, std::pair{"KV57A", "5703"}}) {
        // Uses the builder directly, because the window's query button would empty the card
        // number.
        TAccountListFilter f;
        f.cardNo = card;
        const TReportSql list = BuildAccountList(f);
        QString sql = list.sql;
        for (const auto& [name, value] : list.binds) sql.replace(":" + name, "'" + value.toString() + "'");
        // string_agg over no rows gives null, which is compared as the empty text expected for
        // KV57B.
        EXPECT_EQ(q("select string_agg(BRID00::text, ',') from (" + sql + ") x"), found) << card;
    }
    // the footer's figures, summed whole, are the sums of the rows the listing shows, whatever the filter
    const auto inline_ = [](const TReportSql& r) {
        QString sql = r.sql;
        for (const auto& [name, value] : r.binds) sql.replace(":" + name, "'" + value.toString() + "'");
        return sql;
    };
    // Takes a fee class that occurs in the view, so filtering by it is bound to find at least one
    // account.
    const QString someClass = q("select YBMC00 from VW_SF_ZHXXTJ where YBMC00 is not null order by BRID00 limit 1");
    ASSERT_FALSE(someClass.isEmpty());
    // Case 0 has no filter; the others set one filter each: fee class, name, card, and dates.
    for (int c = 0; c < 5; ++c) {
        TAccountListFilter f;
        if (c == 1) f.feeClass = someClass;
        if (c == 2) f.name = q("select BRXM00 from BM_BRXXB0 where BRID00 = 5703");
        if (c == 3) f.cardNo = "KV57A";
        if (c == 4) {
            f.dates = true;
            // Starts at the earliest opening date among the demo accounts and ends today, so the
            // range includes at least that account.
            f.fromDate = q("select min(KHRQ00) from SF_BRZHXX where BRID00 between 5701 and 5720");
            f.toDate = AppClock::now().date().toString("yyyyMMdd");
        }
        // Adds up the listing's own rows into one text, the count first and then six sums, in the
        // same order as the totals query below. coalesce keeps a place for a sum that would be
        // null, as concat_ws leaves nulls out and the fields would shift.
        const QString rows = q("select concat_ws('/', count(*), coalesce(sum(BRJYJJ), 0), coalesce(sum(YBZF00), 0),"
                               " coalesce(sum(FYLJ00), 0), coalesce(sum(ZYE000), 0), coalesce(sum(WJSJE0), 0),"
                               " coalesce(sum(BRZFLJ), 0)) from (" + inline_(BuildAccountList(f)) + ") x");
        // The first field is the row count. At zero rows the two texts would agree without testing
        // the filter.
        EXPECT_NE(rows.section('/', 0, 0), "0") << c;
        EXPECT_EQ(q("select concat_ws('/', N, BRJYJJ, YBZF00, FYLJ00, ZYE000, WJSJE0, BRZFLJ) from (" +
                    inline_(BuildAccountTotals(f)) + ") x"),
                  rows)
            << c;
    }
    // the whole listing: footers, colours, both prints
    w.edBRXM00->clear();
    w.ckDate2->setChecked(true);
    EXPECT_TRUE(w.ckDate1->isChecked()) << "one box checks both";
    // Unchecked again so that the listing covers the accounts of every date; the footers are
    // compared with the whole view.
    w.ckDate1->setChecked(false);
    w.BtnQuery->click();
    const int rows = w.qryResult->RecordCount();
    ASSERT_GT(rows, 20);
    // Footer values are Money, even the count in the first one: 25 rows are expected as 25.00.
    EXPECT_EQ(w.FooterValue(0), Money::fromYuan(rows));
    EXPECT_EQ(w.FooterValue(4), m("select sum(ZYE000) from VW_SF_ZHXXTJ"));
    // more accounts than a batch: the grid reads the first 200, the footers count every one, and the
    // print reads the rest
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00) select 57100 + g, 'YEB' || g, '余批' || g from generate_series(1, 250) g;"
                 " insert into SF_BRZHXX (BRID00, JFLBID, ZYE000) select 57100 + g, 1, 1 from generate_series(1, 250) g");
    w.BtnQuery->click();
    // Counted after the insert: more than 20 accounts from before plus 250 new ones is beyond the
    // 200 the grid reads at first.
    const int total = q("select count(*) from VW_SF_ZHXXTJ").toInt();
    EXPECT_EQ(w.qryResult->RecordCount(), 200);
    EXPECT_TRUE(w.qryResult->CanFetchMore());
    // The footer comes from a totals query of its own, so it does not wait for the remaining rows
    // to be read.
    EXPECT_EQ(w.FooterValue(0), Money::fromYuan(total));
    const ReportDocument pages = PreviewedPages([&] { w.BtnPrint->click(); });
    EXPECT_GT(pages.pageCount(), 0);
    // The print read the remaining rows into the same query, so the count grows from 200 to the
    // full number.
    EXPECT_EQ(w.qryResult->RecordCount(), total);
    // Removes exactly the numbers inserted above, 57100 + 1 to 57100 + 250, before the screenshot
    // and the printed pages are made.
    testdb::exec("delete from SF_BRZHXX where BRID00 between 57101 and 57350; delete from BM_BRXXB0 where BRID00 between 57101 and 57350");
    // The open result still holds the deleted accounts until it is queried again.
    w.BtnQuery->click();
    SaveWindowShot(w, "kavrel-prepay-accounts.png");
    const ReportDocument doc = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GT(doc.pageCount(), 0) << ShownBoxes().toStdString();
    const QString all = AllPageTexts(doc);
    EXPECT_TRUE(all.contains("示范一院病人账户信息报表")) << qPrintable(all);
    EXPECT_TRUE(all.contains("总余额合计:")) << qPrintable(all);
    EXPECT_TRUE(doc.writePdf("/tmp/kavrel-prepay-accounts.pdf"));
    const Special s = specialPrint(w.BtnTSDY);
    EXPECT_EQ(s.title, "示范一院病人账户信息统计表");
    EXPECT_EQ(s.period, "统计时间:" + AppClock::now().date().toString("yyyy-MM-dd"));
    EXPECT_TRUE(s.note.startsWith("审核人:_________    制表人: 演示收费员"));
}

// The daily table started after years of deposits: the patients who have not moved since are in
// the by-patient lists with their balances, which sum to the total.
TEST_F(Balance, FillStartingLateKeepsPatientsWhoHaveNotMoved) {
    // Puts the daily table aside and starts from an empty one, with a patient whose single deposit
    // dates from 2000. The copy is an ordinary table and is dropped at the end, so the checks in
    // this test are EXPECTs: an ASSERT would leave the test before the table is restored.
    testdb::exec("create table kv_saved_yjjye0 as select * from SF_YJJYE0; delete from SF_YJJYE0;"
                 " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00)"
                 "  values (979901, 'R979901', '钱老', '男', '19500101', 1);"
                 " insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00) values (979901, 1, 12.34, 12.34);"
                 " insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, JFBZ00, CZYXM0)"
                 "  values (nextval('SQ_SF_BRJFB0_DJH000'), 979901, 1, 12.34, '20000101', '10:00:00', 1, '0', '演示收费员')");
    // Opens the by-patient list for a period, checks that its rows sum to the total row, then
    // looks for the late patient. The search starts at row 1 because row 0 is the total.
    const auto byPatient = [&](int from, int to) {
        LatePatientRow rows;
        TfrmMZSF_YJJYE0_MXBB00 w;
        period(w, from, to);
        w.ckBRXS->click();
        w.BtnQuery->click();
        const TGridQuery* r = w.qryResult;
        for (const char* f : {"SQJC00", "BQJC00"}) EXPECT_EQ(columnSum(r, f, 1), cell(r, 0, f)) << f;
        for (int i = 1; i < r->RecordCount(); ++i)
            if (r->Field(i, r->FieldIndex("BRBLH0")).AsString() == "R979901")
                rows.opening = cell(r, i, "SQJC00"), rows.closing = cell(r, i, "BQJC00"), rows.found = true;
        return rows;
    };
    // The first fill finds no earlier rows, so it has to take in the balances of patients whose
    // last movement was long before. The second day must then carry them on.
    for (int d : {-4, -3}) testdb::exec(QString("call SP_SF_YJJYE0_FILL('%1', null)").arg(day(d)));
    {
        SCOPED_TRACE("first days");
        const auto p = byPatient(-3, -3);
        EXPECT_TRUE(p.found);
        // 1234 fen is 12.34, the deposit of 2000; with no movement on the day, opening and closing
        // are the same.
        EXPECT_EQ(p.opening, Money::fromFen(1234));
        EXPECT_EQ(p.closing, Money::fromFen(1234));
    }
    // he spends it all on a day the job missed, and the missed day is filled after the next
    testdb::exec("insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, JFBZ00, CZYXM0)"
                 " values (nextval('SQ_SF_BRJFB0_DJH000'), 979901, 1, -12.34, '" + day(-2) + "', '09:00:00', 19, '5', '演示收费员')");
    // Day -1 is filled while -2 has no rows, then -2 late, then -1 again. The last run has to take
    // its opening from the closing of -2, where 12.34 - 12.34 leaves 0, and not from the older
    // 12.34 of day -3.
    for (int d : {-1, -2, -1}) testdb::exec(QString("call SP_SF_YJJYE0_FILL('%1', null)").arg(day(d)));
    {
        SCOPED_TRACE("after the missed day");
        const auto p = byPatient(-1, -1);
        // Opening, closing, increase and decrease are zero for him on day -1, and the list leaves
        // such patients out.
        EXPECT_FALSE(p.found) << "nothing left and nothing moved";
    }
    // Removes the patient and puts the original daily rows back. The suite fills the table just
    // once, so the tests that follow depend on this.
    testdb::exec("delete from SF_BRJFB0 where BRID00 = 979901; delete from SF_BRZHXX where BRID00 = 979901;"
                 " delete from BM_BRXXB0 where BRID00 = 979901;"
                 " delete from SF_YJJYE0; insert into SF_YJJYE0 select * from kv_saved_yjjye0; drop table kv_saved_yjjye0");
}

// The nightly fill: the same rows when run again, finished days only, openings chained.
TEST_F(Balance, DailyFillIsIdempotentAndTakesFinishedDaysOnly) {
    const QString d = day(-3);
    // A digest of the day's rows with their figures, ordered by patient so that the physical row
    // order does not matter. A row added, lost or changed gives another value.
    const QString rows = QString("select md5(string_agg(concat_ws('/', BRID00, SQJC00, BRZJ00, BRJS00, BQJC00, YJJSR0, GRZHZF,"
                                 " TCJJZF, DZQBSR, DZQBTC), ';' order by BRID00)) from SF_YJJYE0 where CZRQ00 = '%1'").arg(d);
    const QString before = q(rows);
    // Run twice, because the procedure must replace the day's rows; if it added to them, the
    // digest would differ after the first or second call.
    testdb::exec(QString("call SP_SF_YJJYE0_FILL('%1', null)").arg(d));
    testdb::exec(QString("call SP_SF_YJJYE0_FILL('%1', null)").arg(d));
    EXPECT_EQ(q(rows), before);
    // a movement of today changes no finished day, and today is refused
    testdb::exec("insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, JFBZ00, CZYXM0)"
                 " values (nextval('SQ_SF_BRJFB0_DJH000'), 5701, 1, 11.11, to_char(current_date, 'YYYYMMDD'), '10:00:00', 1, '0', '演示收费员')");
    // Filled again with today's 11.11 in place: the figures of day -3 must not pick up a later
    // movement.
    testdb::exec(QString("call SP_SF_YJJYE0_FILL('%1', null)").arg(d));
    EXPECT_EQ(q(rows), before);
    testdb::exec(QString("call SP_SF_YJJYE0_FILL('%1', null)").arg(day(0)));
    EXPECT_EQ(q(QString("select count(*) from SF_YJJYE0 where CZRQ00 = '%1'").arg(day(0))), "0");
    // The amount, the patient and today's date together identify the test's own row, so the demo
    // payments stay.
    testdb::exec("delete from SF_BRJFB0 where BRID00 = 5701 and JFJE00 = 11.11 and JFRQ00 = to_char(current_date, 'YYYYMMDD')");
    // every patient's and the hospital's opening is the day before's closing
    EXPECT_EQ(q(QString("select count(*) from SF_YJJYE0 a where a.CZRQ00 = '%1' and a.SQJC00 <> coalesce((select b.BQJC00"
                        " from SF_YJJYE0 b where b.BRID00 = a.BRID00 and b.CZRQ00 < a.CZRQ00 order by b.CZRQ00 desc limit 1), 0)")
                    .arg(d)),
              "0");
    // BRID00 0 is the hospital's own row, and there must be exactly one for the day; the opening
    // check above covers it along with the patients.
    EXPECT_EQ(q(QString("select count(*) from SF_YJJYE0 where CZRQ00 = '%1' and BRID00 = 0").arg(d)), "1");
}

// What the reports do with odd periods and texts, and with the daily table missing days.
TEST_F(Balance, OddPeriodsAndMissingDays) {
    // reversed: an empty result, the figures of nothing
    {
        TfrmMZSF_MZYJJYE_SFY000 w;
        w.SetUpDefaults();
        // From yesterday back to day -10, so no date can satisfy both ends.
        period(w, -1, -10);
        w.BtnQuery->click();
        EXPECT_EQ(w.qryResult->RecordCount(), 0);
        EXPECT_EQ(w.Figures().inOut, Money());
        EXPECT_FALSE(w.BtnPrint->isEnabled());
    }
    // ten years run like any other period
    EXPECT_EQ(balance(-3650, -1, false).closing, m("select sum(SRJE00 - ZCJE00) from VW_SF_YJJLS0 where JFRQ00 < '" + day(0) + "'"));
    // a fee paid from the account at exactly 00:00:00 is in that day's settled sum and in the next
    // day's opening: counted once
    {
        // Measured before the fee is inserted, since the demo data already has movement on that
        // day.
        const TPrepayBalanceFigures before = balance(-6, -6, false);
        testdb::exec("insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, JFBZ00, CZYXM0)"
                     " values (nextval('SQ_SF_BRJFB0_DJH000'), 5701, 1, -7.77, '" + day(-6) + "', '00:00:00', 19, '5', '演示收费员')");
        const TPrepayBalanceFigures after = balance(-6, -6, false);
        // The fee is stored as -7.77 and settled counts it as a positive amount, so settled grows
        // by 777 fen.
        EXPECT_EQ(after.settled, before.settled + Money::fromFen(777));
        // Midnight is the first moment of day -6, so the fee belongs to the day and not to what
        // came before it. An opening that included 00:00:00 would count the 7.77 twice.
        EXPECT_EQ(after.opening, before.opening);
        // Day -5 opens with the fee deducted once, through the closing of day -6.
        EXPECT_EQ(balance(-5, -5, false).opening, after.closing);
        testdb::exec("delete from SF_BRJFB0 where BRID00 = 5701 and JFJE00 = -7.77 and JFSJ00 = '00:00:00'");
    }
    // a quote in the operator text is only a name
    {
        TfrmMZSF_YJJST0_HZ0000 w;
        w.SetUpDefaults();
        // An apostrophe would end a quoted SQL literal if the text were pasted into the statement.
        // The query has to run and find nobody of that name: both rows still appear, with zero
        // amounts.
        w.picker->setText("O'Brien");
        w.BtnQuery->click();
        ASSERT_EQ(w.qryResult->RecordCount(), 2);
        EXPECT_EQ(cell(w.qryResult, 0, "HJ"), Money());
        EXPECT_EQ(w.qryResult->Field(0, w.qryResult->FieldIndex("XM")).AsString(), "收入");
    }
    // a day missing from the daily table: the total row's balances of that day are empty, and with
    // "Y" the balance by cashier computes them
    const TPrepayBalanceFigures computed = balance(-12, -8, false);
    // Takes out the first and last days of the period, the two that its opening and closing hang
    // on, and leaves the days between in place. Only these rows are copied.
    testdb::exec("create table kv_saved_yjjye0 as select * from SF_YJJYE0 where CZRQ00 in ('" + day(-12) + "', '" + day(-8) +
                 "'); delete from SF_YJJYE0 where CZRQ00 in ('" + day(-12) + "', '" + day(-8) + "')");
    {
        TfrmMZSF_YJJYE0_MXBB00 w;
        period(w, -12, -8);
        w.ckBRXS->click();
        w.BtnQuery->click();
        ASSERT_GT(w.qryResult->RecordCount(), 0);
        // Checked with IsNull and not as an amount, since the empty balance means that it is not
        // known, which a zero would hide.
        EXPECT_TRUE(w.qryResult->Field(0, w.qryResult->FieldIndex("SQJC00")).IsNull());
        EXPECT_TRUE(w.qryResult->Field(0, w.qryResult->FieldIndex("BQJC00")).IsNull());
    }
    // The switch is on, yet the figures have to equal those computed before the rows were taken
    // out.
    const TPrepayBalanceFigures daily = balance(-12, -8, true);
    EXPECT_EQ(daily.opening, computed.opening);
    EXPECT_EQ(daily.closing, computed.closing);
    // The copy holds just the two days and the rest of the table was not touched, so inserting is
    // enough.
    testdb::exec("insert into SF_YJJYE0 select * from kv_saved_yjjye0; drop table kv_saved_yjjye0");
}

// Two windows' procedure runs: each reads its own batch and none of them stays, nor does the
// main connection hold anything the next business commit could keep.
TEST_F(Balance, ProcedureRowsNeverOutliveTheirRun) {
    // The windows stay open together, so rows of one run that leaked into another's result would
    // have a chance to show.
    TfrmMZSF_MZYJJYE_SFY000 a, b;
    TfrmZYSF_BB_YJJFPRTJB use;
    a.SetUpDefaults();
    b.SetUpDefaults();
    use.SetUpDefaults();
    period(a, -30, -1);
    period(b, -2, -1);
    a.BtnQuery->click();
    b.BtnQuery->click();
    use.edFromDate->setDate(date(-30));
    use.BtnQuery->click();
    // Separate batch numbers keep the two runs apart in the shared work tables.
    EXPECT_NE(a.LastBatch(), b.LastBatch());
    EXPECT_GT(a.qryResult->RecordCount(), 1);
    EXPECT_GT(b.qryResult->RecordCount(), 1);
    EXPECT_GT(use.qryResult->RecordCount(), 0);
    EXPECT_TRUE(use.BtnPrint->isEnabled());
    // Commits on the application's connection before counting. Rows that a run had left
    // uncommitted there would become permanent now and be seen by the counts below.
    ExecSql("Commit");
    EXPECT_EQ(q("select count(*) from BM_GHKSTJ where GHRQ00 = '合计'"), "0");
    EXPECT_EQ(q("select count(*) from bm_zhtj00_temp00"), "0");
    EXPECT_EQ(q("select count(*) from bm_xmtj00"), "0");
    // the same period twice gives the same rows
    QStringList first;
    // The values of column 1 are collected in row order, so the second run has to repeat the order
    // as well as the content.
    for (int i = 0; i < use.qryResult->RecordCount(); ++i) first << use.qryResult->Field(i, 1).AsString();
    use.BtnQuery->click();
    QStringList second;
    for (int i = 0; i < use.qryResult->RecordCount(); ++i) second << use.qryResult->Field(i, 1).AsString();
    EXPECT_EQ(first, second);
    // a period without any use: an empty grid and no print
    use.edFromDate->setDate(date(-3000));
    // The range lies about eight years back, before the demo's two years of history.
    use.edToDate->setDate(date(-2990));
    use.BtnQuery->click();
    EXPECT_EQ(use.qryResult->RecordCount(), 0);
    EXPECT_FALSE(use.BtnPrint->isEnabled());
}

// Receipt numbers of one cashier as runs.
TEST_F(Balance, ReceiptNumbersAreWrittenAsRuns) {
    // Numbers are sorted first, so 000150, 000152, 000151 become the run 000150-000152. A number
    // with no neighbour stands by itself. A run stays within one letter prefix: A0009 and A0010
    // join, B0011 does not, although its digits follow on.
    const struct {
        // A serial with a leading minus is left out of the result, and neither side closes over
        // the gap: 000101 and 000104 stay separate.
        const char* serials;
        const char* text;
    } cases[] = {{"000101,000102,000103,000150,000152,000151", "000101-000103,000150-000152"},
                 {"000101,-000102,000104", "000101,000104"},
                 {"A0009,A0010,B0011,0099", "0099,A0009-A0010,B0011"},
                 {"", ""}};
    // string_to_array of an empty text gives an empty array, so the last case checks that no
    // numbers give an empty text.
    for (const auto& c : cases)
        EXPECT_EQ(q(QString("select kv_serial_ranges(string_to_array('%1', ','))").arg(c.serials)), c.text) << c.serials;
}

// Each window as the clerk sees it: query, list print and special print with their texts.
TEST_F(Balance, WindowsPrintTheirTexts) {
    const QString today = AppClock::now().date().toString("yyyy-MM-dd");
    const QString from = date(-30).toString("yyyy-MM-dd"), to = date(-1).toString("yyyy-MM-dd");
    {
        TfrmMZSF_MZYJJYE_SFY000 w;
        w.SetUpDefaults();
        // isVisibleTo tells whether the edit would show once the window does. The window has not
        // been shown yet, so isVisible() would be false for any edit.
        EXPECT_FALSE(w.edFromTime->isVisibleTo(&w));
        EXPECT_EQ(w.edYYJC00->itemText(0), "全 部");
        period(w, -30, -1);
        w.BtnQuery->click();
        ASSERT_GT(w.qryResult->RecordCount(), 1);
        EXPECT_EQ(w.qryResult->Field(w.qryResult->RecordCount() - 1, 0).AsString(), "合计");
        EXPECT_TRUE(w.lbBQJC->text().startsWith("本期预交金余额: ")) << qPrintable(w.lbBQJC->text());
        SaveWindowShot(w, "kavrel-prepay-balance.png");
        const ReportDocument doc = PreviewedPages([&] { w.BtnPrint->click(); });
        ASSERT_GT(doc.pageCount(), 0) << ShownBoxes().toStdString();
        const QString all = AllPageTexts(doc);
        EXPECT_TRUE(all.contains("示范一院(全部)门诊预交金余额情况表")) << qPrintable(all);
        // The two amounts are read from the window's labels, so the check is that the print
        // repeats what the clerk sees on the screen.
        EXPECT_TRUE(all.contains("统计日期:" + from + " 至 " + to + " [" + w.lbYJJYE0->text() + "、" + w.lbBRYJJJS->text() + "]"))
            << qPrintable(all);
        EXPECT_TRUE(doc.writePdf("/tmp/kavrel-prepay-balance.pdf"));
        // The special print words its period differently from the list print (统计时间 against 统计日期),
        // so the two expectations are kept apart.
        const Special s = specialPrint(w.BtnTSDY);
        EXPECT_EQ(s.title, "示范一院(全部)门诊预交金余额情况表");
        EXPECT_EQ(s.period, "统计时间:" + from + " 至 " + to);
        EXPECT_EQ(s.note, "制单:______   审核:______   制表时间:" + today);
        // the second branch counts its departments' movements only
        const TPrepayBalanceFigures east = balance(-30, -1, false, "002");
        // The expected amount comes from the view that carries the department, limited to 9901,
        // the department whose movements branch 002 is expected to count.
        EXPECT_EQ(east.inOut, m("select coalesce(sum(SRJE00), 0) from VW_SF_YJJLSKS where TJKS00 = 9901 and JFRQ00 between '" +
                                day(-30) + "' and '" + day(-1) + "'"));
    }
    {
        TfrmZYSF_YJJYEHDB_TJ0000 w;
        // The title given here returns in the printed heading, after the hospital's name and 门诊.
        w.SetTitle("预交金余额核对报表");
        w.SetUpDefaults();
        period(w, -30, -1);
        w.BtnQuery->click();
        ASSERT_EQ(w.qryResult->RecordCount(), 1);
        EXPECT_EQ(w.qryResult->Field(0, 0).AsString(), " 现  金 ");
        EXPECT_TRUE(w.BtnPrint->isEnabled());
        // another time than the cut-off gave it, whatever that was
        w.edToTime->setTime(w.edToTime->time().addSecs(-60));
        EXPECT_FALSE(w.BtnPrint->isEnabled()) << "a changed time disables the print";
        EXPECT_TRUE(w.qryResult->Active()) << "and leaves the result open";
        // The print was disabled by the changed time, so the query is run again before the print
        // button is clicked.
        w.BtnQuery->click();
        SaveWindowShot(w, "kavrel-prepay-reconciliation.png");
        const ReportDocument doc = PreviewedPages([&] { w.BtnPrint->click(); });
        ASSERT_GT(doc.pageCount(), 0) << ShownBoxes().toStdString();
        EXPECT_TRUE(AllPageTexts(doc).contains("示范一院门诊预交金余额核对报表")) << qPrintable(AllPageTexts(doc));
        EXPECT_TRUE(doc.writePdf("/tmp/kavrel-prepay-reconciliation.pdf"));
    }
    {
        TfrmMZSF_YJJYE0_MXBB00 w;
        w.SetUpDefaults();
        period(w, -30, -1);
        w.BtnQuery->click();
        // The window has one grid for the day rows and another for the patient modes, and w.grid
        // points to the one in use. Read it anew after a change of mode.
        EXPECT_EQ(w.grid->objectName(), "DBGridEh1");
        SaveWindowShot(w, "kavrel-prepay-details.png");
        const ReportDocument doc = PreviewedPages([&] { w.BtnPrint->click(); });
        ASSERT_GT(doc.pageCount(), 0);
        EXPECT_TRUE(AllPageTexts(doc).contains("示范一院门诊预交金余额明细表"));
        EXPECT_TRUE(doc.writePdf("/tmp/kavrel-prepay-details.pdf"));
        w.ckBRXS->click();
        EXPECT_EQ(w.grid->objectName(), "DBGridEh2");
        EXPECT_FALSE(w.qryResult->Active()) << "a mode closes the result";
        w.BtnQuery->click();
        SaveWindowShot(w, "kavrel-prepay-details-patients.png");
        const Special s = specialPrint(w.BtnTSDY);
        EXPECT_EQ(s.title, "示范一院门诊预交金余额明细统计(按病人显示)");
        EXPECT_EQ(s.period, "统计时间:" + from + " 至 " + to);
    }
    {
        TfrmMZSF_YJJST0_HZ0000 w;
        w.SetUpDefaults();
        period(w, -30, -1);
        w.BtnQuery->click();
        ASSERT_EQ(w.qryResult->RecordCount(), 2);
        SaveWindowShot(w, "kavrel-prepay-summary.png");
        const ReportDocument doc = PreviewedPages([&] { w.BtnPrint->click(); });
        ASSERT_GT(doc.pageCount(), 0) << ShownBoxes().toStdString();
        const QString all = AllPageTexts(doc);
        EXPECT_TRUE(all.contains("门诊预交金收退汇总表")) << qPrintable(all);
        EXPECT_TRUE(all.contains("统计日期:" + from + " 00:00:00至" + to + " 23:59:59")) << qPrintable(all);
        EXPECT_TRUE(doc.writePdf("/tmp/kavrel-prepay-summary.pdf"));
        const Special s = specialPrint(w.BtnTSDY);
        // Compares the object itself: the special print must be given this window's grid, not a
        // copy.
        EXPECT_EQ(s.grid, w.grid);
        EXPECT_EQ(s.title, "门诊预交金收退汇总表");
    }
    {
        TfrmMZSF_MZYJJSRBB w;
        w.SetUpDefaults();
        period(w, -3, -1);
        w.BtnQuery->click();
        const TGridQuery* r = w.qryResult;
        // Three days give three subtotals and one grand total, so fewer than four rows cannot be
        // right.
        ASSERT_GT(r->RecordCount(), 3);
        EXPECT_EQ(r->Field(r->RecordCount() - 1, r->FieldIndex("CZYXM0")).AsString(), "合 计");
        // The grand total is compared with SRJE00 alone; what was settled from the accounts is not
        // deducted.
        EXPECT_EQ(cell(r, r->RecordCount() - 1, "YE0000"),
                  m("select sum(SRJE00) from VW_SF_YJJLS0 where JFRQ00 between '" + day(-3) + "' and '" + day(-1) + "'"));
        int subtotals = 0;
        // The comparison yields 0 or 1, so the sum counts the subtotal rows. The blank inside 小 计
        // is part of the text.
        for (int i = 0; i < r->RecordCount(); ++i) subtotals += r->Field(i, r->FieldIndex("CZYXM0")).AsString() == "小 计";
        EXPECT_EQ(subtotals, 3) << "a subtotal per day";
        EXPECT_FALSE(w.BtnTSDY->isVisibleTo(&w));
        SaveWindowShot(w, "kavrel-prepay-bycashier.png");
        const ReportDocument doc = PreviewedPages([&] { w.BtnPrint->click(); });
        ASSERT_GT(doc.pageCount(), 0);
        EXPECT_TRUE(AllPageTexts(doc).contains("日期:" + date(-3).toString("yyyy-MM-dd") + " 至 " + to));
        EXPECT_TRUE(doc.writePdf("/tmp/kavrel-prepay-bycashier.pdf"));
    }
    {
        TfrmMZSF_YJJSK_TJ0000 w;
        w.SetUpDefaults();
        period(w, -30, -1);
        w.BtnQuery->click();
        EXPECT_TRUE(w.BtnQuery->isEnabled());
        // the period stands in the group "查询(&S)"
        auto* group = w.findChild<QGroupBox*>("GroupBox1");
        // An ASSERT, because the group is dereferenced right after.
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), QStringLiteral("查询(&S)"));
        EXPECT_TRUE(group->isAncestorOf(w.edFromDate));
        EXPECT_TRUE(group->isAncestorOf(w.edToDate));
        // Enter in the grid opens the column's filter; a double-click does not
        ASSERT_GT(w.qryResult->RecordCount(), 1);
        // Enter works on the current column, so the cell is set first; the row's value is then
        // what the filter is expected to look for.
        w.grid->SetCurrentCell(0, 0);
        const QString first = w.qryResult->DisplayText(0, "XMMC00");
        int asked = 0;
        DialogHook::pushDriver([&](QWidget* d) {
            ++asked;
            // Confirms the dialog as it opened, without typing, so the filter uses the value the
            // dialog suggests. The cast relies on the filter dialog being the only one to come up
            // here.
            QTest::mouseClick(static_cast<TFrmLookFor*>(d)->BtnOK, Qt::LeftButton);
        });
        // The signal is emitted directly, with no mouse involved. The driver stays in place and
        // counts dialogs, so asked = 0 shows that none opened.
        emit w.grid->doubleClicked(w.grid->model()->index(0, 0));
        EXPECT_EQ(asked, 0);
        QTest::keyClick(w.grid, Qt::Key_Return);
        EXPECT_EQ(asked, 1);
        ASSERT_NE(w.grid->RowFilter(), nullptr);
        ASSERT_GE(w.grid->VisibleRowCount(), 1);
        // Fewer visible rows than records shows that the filter hides something and is not merely
        // set.
        EXPECT_LT(w.grid->VisibleRowCount(), w.qryResult->RecordCount());
        // VisibleRecord turns a visible row into its record number; the two differ once rows are
        // hidden.
        EXPECT_EQ(w.qryResult->DisplayText(w.grid->VisibleRecord(0), "XMMC00"), first);
        w.BtnQuery->click();  // a query clears the filter
        EXPECT_EQ(w.grid->RowFilter(), nullptr);
        SaveWindowShot(w, "kavrel-prepay-audit.png");
        const ReportDocument doc = PreviewedPages([&] { w.BtnPrint->click(); });
        ASSERT_GT(doc.pageCount(), 0);
        EXPECT_TRUE(AllPageTexts(doc).contains("示范一院门诊门诊预交审核表统计"));
        EXPECT_TRUE(doc.writePdf("/tmp/kavrel-prepay-audit.pdf"));
        const Special s = specialPrint(w.BtnTSDY);
        EXPECT_EQ(s.period, "统计时间:" + from + "  至 " + to);
        EXPECT_TRUE(s.note.startsWith("审核人:_________    制表人: "));
    }
    {
        TfrmZYSF_BB_YJJFPRTJB w;
        w.SetUpDefaults();
        // Only the start is moved back; the end date stays at the window's default and the times
        // are set to whole days.
        w.edFromDate->setDate(date(-30));
        w.edFromTime->setTime(QTime(0, 0, 0));
        w.edToTime->setTime(QTime(23, 59, 59));
        w.BtnQuery->click();
        ASSERT_GT(w.qryResult->RecordCount(), 0);
        SaveWindowShot(w, "kavrel-prepay-receiptuse.png");
        const ReportDocument doc = PreviewedPages([&] { w.BtnPrint->click(); });
        ASSERT_GT(doc.pageCount(), 0);
        const QString all = AllPageTexts(doc);
        EXPECT_TRUE(all.contains("示范一院预交金发票使用报表")) << qPrintable(all);
        EXPECT_TRUE(all.contains("制单：")) << qPrintable(all);
        EXPECT_TRUE(doc.writePdf("/tmp/kavrel-prepay-receiptuse.pdf"));
    }
}

// The receipt use's default period counts the outpatient cut-off rows it reads.
TEST_F(Balance, ReceiptUseCountsTheCutoffRowsItReads) {
    // Replaces the cut-off table by seven rows with one and the same time, so the result does not
    // depend on which of them the window reads. The original rows are copied first and restored at
    // the end.
    testdb::exec("create table kv_saved_mrjksj as select * from XT_MRJKSJ; delete from XT_MRJKSJ;"
                 " insert into XT_MRJKSJ (XQXH00, XQMC00, MRJKSJ, MZZYBZ) select d, 'd' || d, '17:00:00', '1'"
                 " from generate_series(1, 7) d");
    {
        // inpatient rows only: no outpatient cut-off, so today's whole day
        TfrmZYSF_BB_YJJFPRTJB w;
        w.SetUpDefaults();
        EXPECT_EQ(w.edFromDate->date(), date(0));
        EXPECT_EQ(w.edFromTime->time(), QTime(0, 0, 0));
        EXPECT_EQ(w.edToTime->time(), QTime(23, 59, 59));
    }
    // The outpatient rows get 16:00:00 and the others keep 17:00:00, so a window reading the wrong
    // kind would show the wrong hour.
    testdb::exec("insert into XT_MRJKSJ (XQXH00, XQMC00, MRJKSJ, MZZYBZ) select d, 'd' || d, '16:00:00', '0'"
                 " from generate_series(1, 7) d");
    {
        TfrmZYSF_BB_YJJFPRTJB w;
        w.SetUpDefaults();
        EXPECT_EQ(w.edFromDate->date(), date(-1));
        // One second after the cut-off of the day before. The earlier period ended at 16:00:00
        // inclusive, so a receipt made exactly then is counted once.
        EXPECT_EQ(w.edFromTime->time(), QTime(16, 0, 1));
        EXPECT_EQ(w.edToTime->time(), QTime(16, 0, 0));
        // The reconciliation window must arrive at the same outpatient cut-off as the receipt use.
        TfrmZYSF_YJJYEHDB_TJ0000 r;
        r.SetUpDefaults();
        EXPECT_EQ(r.edFromDate->date(), date(-1));
        EXPECT_EQ(r.edToTime->time(), QTime(16, 0, 0));
    }
    // Brings the original cut-off rows back for whatever runs next on this database.
    testdb::exec("delete from XT_MRJKSJ; insert into XT_MRJKSJ select * from kv_saved_mrjksj; drop table kv_saved_mrjksj");
}

}  // namespace test_prepaybalance
