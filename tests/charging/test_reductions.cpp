/*
 * Checks fee reductions, discounts and supervisor approvals from the typed amount down to the
 * stored rows. Plain rule functions are called directly, while window tests fill a card number,
 * load the fees, select lines and call the button handler. Dialogs open inside that handler, so
 * their scripted drivers and answers must be queued on DialogHook beforehand. Results are read
 * back through testdb, a session apart from the application's own, which therefore sees committed
 * data. The Reductions fixture seeds two patients and restores the global session and parameters
 * afterwards; Approvals builds on it with billed lines under two invoice items and unbilled
 * orders.
 */
#include "charging/reductions/approvalrules.h"
#include "charging/reductions/approvalwindows.h"
#include "charging/reductions/reductionrules.h"
#include "charging/reductions/reductionwindows.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "platform/inputmethod/inputmethod.h"
#include "shell/mainwindow.h"
#include "shell/windowregistry.h"
#include "menuentries.h"
#include "menusession.h"
#include "testdb.h"
#include "windowshot.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace test_reductions {

namespace {
// Copies the recorded texts into a string list. On that list contains() matches a whole message
// exactly, so tests that look for a fragment join the texts first and search the joined string.
QStringList shownTexts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}
// Eight digits without separators, the form the seeded date columns and the stored procedure's
// date parameter are given.
QString today() { return QDate::currentDate().toString("yyyyMMdd"); }
// The amount goes from database text straight into Money without passing through a double, so
// comparisons with parsed literals are exact.
Money dbMoney(const QString& sql) { return Money::fromDbText(testdb::scalar(sql)); }

// Patient 7881 (card KVJM7881, fee class 1) with today's visit 7881: document 7881001 unsettled,
// lines 1..n as given; 7882 (card KVJM7882) is of fee class 3. Order lines of the visit follow.
struct Line {
    // Line number within the document (XH0000). Tests address a line by it because its MXID00 is
    // not known until after the insert.
    int no;
    const char* name;
    // Serves as both unit price and line total, since addLines books a quantity of 1. It is pasted
    // into the SQL unquoted, so it must be a plain number.
    const char* amount;
    // The patient's own share, ZFJE00. addLines puts the remainder into JZJE00: an amount of 15.00
    // with cash 10.00 leaves 5.00 there.
    const char* cash;
    // JMBZ00: "0" is an untouched line, "1" one reduced in the 减免 mode and "2" one discounted in
    // the 优惠 mode. Lines marked "1" or "2" are skipped by a later per-item run.
    const char* mark;
    const char* reduced;
    int item;
    // Stored in ZFBL00 as given. The cash share is not worked out from it, so a test that needs
    // the two to agree must supply both, as with 45.00, 9.00 and 0.2.
    const char* ratio;
};
}  // namespace

// Fixture for the desk's reductions. It owns the rows of patients 7881 and 7882, and its helpers
// default to document 7881001. Tests that add rows elsewhere, or change shared catalogue rows,
// must undo that themselves.
class Reductions : public DbTest {
protected:
    // The globals are copied before they are overwritten, and leftovers are deleted before the
    // inserts. Without that deletion, rows from an aborted run would collide with the fixed ids.
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        savedSession_ = LoginSession;
        savedParams_ = LoadedParameters;
        // The session's operator carries the same name that the tests type as the approver, which
        // the checks accept as a member of staff.
        LoginSession.OperatorId = 2;
        LoginSession.OperatorName = "演示审核员";
        LoginSession.DeptId = 1001;
        LoadedParameters.SF_SFXYBFSJMJE = "Y";
        cleanUp();
        // QString::arg replaces each occurrence of %1, so one call dates both registrations and
        // both documents today. The documents start with a total of 0 and JZDH00 0, meaning
        // unsettled; addLines brings the total up to date.
        testdb::exec(QStringLiteral(
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00) values"
            " (7881, 'KV7881', '减免甲', '男', 1, '0'), (7882, 'KV7882', '减免乙', '女', 3, '0');"
            "insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, BRID00, ICKLB0) values"
            " ('KVJM7881', 'KVJM7881', 'SLE4442', '1', 7881, '0'), ('KVJM7882', 'KVJM7882', 'SLE4442', '1', 7882, '0');"
            "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00, GHLB00, THBZ00, GHYXTS, SFYY00) values"
            " (7881, 'KV0000007881', 7881, '%1', 2001, '1', '1', 3, 'N'),"
            " (7882, 'KV0000007882', 7882, '%1', 2001, '1', '1', 3, 'N');"
            "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZYXM0)"
            " values (7881001, 7881, 0, 7881, 0, 'KV0000007881', 1, '%1', '演示收费员'),"
            "        (7882001, 7882, 0, 7882, 0, 'KV0000007882', 1, '%1', '演示收费员');")
                         .arg(today()));
    }
    // Restoring the globals here keeps a test's operator or parameter changes from leaking into
    // the next one. Clearing the hook likewise drops drivers and answers that were queued but not
    // used.
    void TearDown() override {
        // the test's own session ends first: dropping the failing-line trigger waits for it
        DbTest::TearDown();
        cleanUp();
        LoginSession = savedSession_;
        LoadedParameters = savedParams_;
        DialogHook::clear();
    }
    // Runs both before and after a test, so it has to cope with rows, trigger and function being
    // absent. Detail rows go before their headers because they are found through them: with
    // SF_BRFY00 emptied first, the subselect would match nothing and the lines would stay behind.
    // The trigger is dropped before the function it depends on.
    static void cleanUp() {
        testdb::exec(
            "drop trigger if exists kvtest_fail_line on SF_FYMX00; drop function if exists kvtest_fail_line();"
            "delete from SF_JMSPJL where BRID00 in (7881, 7882);"
            "delete from YJ_YWMX00 where YJDJH0 in (select YJDJH0 from YJ_YW0000 where BRID00 in (7881, 7882));"
            "delete from YJ_YW0000 where BRID00 in (7881, 7882);"
            "delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 in (7881, 7882));"
            "delete from SF_BRFY00 where BRID00 in (7881, 7882);"
            "delete from SF_BRXXB0 where BRID00 in (7881, 7882);"
            "delete from IC_YHXX00 where BRID00 in (7881, 7882);"
            "delete from BM_BRXXB0 where BRID00 in (7881, 7882);");
    }
    // Lines of document 7881001 (or 7882001); the header's total follows them.
    static void addLines(std::initializer_list<Line> lines, qint64 doc = 7881001) {
        // The first three arg calls fill %1 to %3; the last one fills %4 to %9 in a single pass,
        // in the order name, amount, ratio, cash, mark, reduced. Ratio comes before cash because
        // the column list does. The spaces around the minus in "%5 - %7" matter: with cash -2.00
        // they keep two adjacent minus signs from starting an SQL comment.
        for (const Line& l : lines)
            testdb::exec(QStringLiteral("insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMDJ00, XMSL00, HJJE00, ZFBL00,"
                                        " ZFJE00, JZJE00, FPXMID, JMBZ00, JMJE00) values (%1, %2, %3, '%4', %5, 1, %5, %6, %7,"
                                        " %5 - %7, 13, '%8', %9)")
                             .arg(doc).arg(l.no).arg(l.item).arg(QString::fromUtf8(l.name), l.amount, l.ratio, l.cash, l.mark, l.reduced));
        // Recomputes the total from the stored lines instead of adding to it, so a repeated call
        // for the same document stays correct. The coalesce gives 0 for a document without lines.
        testdb::exec(QStringLiteral("update SF_BRFY00 set HJJE00 = (select coalesce(sum(HJJE00), 0) from SF_FYMX00 where DJH000 = %1)"
                                    " where DJH000 = %1").arg(doc));
    }
    // The insert in addLines gives no MXID00, so the database assigns it. Call this after
    // addLines, with the line number used there.
    static qint64 lineId(int no, qint64 doc = 7881001) {
        return testdb::scalar(QStringLiteral("select MXID00 from SF_FYMX00 where DJH000 = %1 and XH0000 = %2").arg(doc).arg(no)).toLongLong();
    }
    // JMJE00 is the line's own accumulated reduction. A reduction by total or an approval is
    // booked as a separate negative line and so does not show up here.
    static Money reduced(int no) {
        return dbMoney(QStringLiteral("select JMJE00 from SF_FYMX00 where DJH000 = 7881001 and XH0000 = %1").arg(no));
    }
    // The patient's share still stored on the line. A per-item reduction lowers it together with
    // raising JMJE00.
    static Money cash(int no) {
        return dbMoney(QStringLiteral("select ZFJE00 from SF_FYMX00 where DJH000 = 7881001 and XH0000 = %1").arg(no));
    }
    // Counts the documents of both patients whose header differs from the sum of their lines and
    // expects none. Without the coalesce, a document with no lines would compare against null and
    // drop out of the count unnoticed.
    static bool headersEqualLines() {
        return testdb::scalar("select count(*) from SF_BRFY00 f where f.BRID00 in (7881, 7882) and f.HJJE00 <>"
                              " (select coalesce(sum(HJJE00), 0) from SF_FYMX00 m where m.DJH000 = f.DJH000)") == "0";
    }
    // Fills the per-item dialog as the cashier does and presses OK.
    static DialogHook::Driver perItem(const QString& amount, const QString& approver, int percent = 0) {
        // Captures by value, because the driver runs later, when the dialog opens inside the
        // button handler, and the arguments may be temporaries that are gone by then.
        return [=](QWidget* d) {
            auto* dlg = qobject_cast<TfrmZYSF_JianMian_REG000*>(d);
            // ASSERT_TRUE returns from this lambda, not from the test. On a wrong dialog the
            // failure is recorded and the rest of the driver is skipped, but the test body carries
            // on.
            ASSERT_TRUE(dlg);
            if (percent > 0) {
                dlg->rbBL->setChecked(true);
                // QSpinBox signals a change only when its number moves. Setting a different value
                // first makes the wanted percentage a real change even if the box already shows
                // it; 99 stands in when the target is 100 itself.
                dlg->seBL->setValue(percent == 100 ? 99 : 100);
                dlg->seBL->setValue(percent);
            } else {
                dlg->edBCMS00->setText(amount);
            }
            dlg->edJMSHR0->setText(approver);
            // A simulated click, unlike a direct call of the slot, has no effect on a disabled
            // button, so the driver also depends on OK being available.
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        };
    }

    // Whole copies of the globals as they stood before SetUp changed them; TearDown writes them
    // back.
    TLoginSession savedSession_;
    TLoadedParameters savedParams_;
};

// Needs neither fixture nor database. Halves go up and smaller fractions go down: 50% of 0.01 is
// 0.005 and gives 0.01, 50% of 0.03 is 0.015 and gives 0.02, while 1% of 0.49 is 0.0049 and gives
// 0.00.
TEST(ReductionRules, RatioTakesTheBiasedNearestFen) {
    const struct {
        int percent;
        const char *amount, *reduction;
    } cases[] = {{50, "0.01", "0.01"}, {50, "10.00", "5.00"}, {100, "12.34", "12.34"}, {33, "10.00", "3.30"},
                 {1, "0.49", "0.00"}, {50, "0.03", "0.02"}, {1, "150.00", "1.50"}};
    for (const auto& c : cases)
        EXPECT_EQ(RatioReduction(c.percent, Money::parse(c.amount)), Money::parse(c.reduction)) << c.percent << " " << c.amount;
}

TEST(ReductionRules, TypedAmountsArePlainDecimalsToTheCent) {
    EXPECT_EQ(ParseTypedAmount("12.5"), Money::parse("12.5"));
    // Surrounding blanks are dropped and a minus sign parses. The parser leaves the sign alone so
    // that the entry check can answer a negative amount with its own message instead of "not a
    // valid number".
    EXPECT_EQ(ParseTypedAmount(" -10 "), Money::parse("-10"));
    // Exponents, a decimal comma, a second point, a lone sign, empty text and more than two
    // decimals yield no value at all; nothing is rounded to fit.
    for (const char* bad : {"1e2", "10.005", "0.0001", "abc", "", "1.2.3", "+", "12,5"})
        EXPECT_FALSE(ParseTypedAmount(bad).has_value()) << bad;
    // The second argument raises the permitted decimals from the default two to four. 0.0001 is
    // then accepted and equals one Money unit, the smallest step the type holds.
    EXPECT_EQ(ParseTypedAmount("0.0001", 4), Money::fromUnits(1));
}

TEST_F(Reductions, ListingByModeAndTheTwoSums) {
    // Covers the states that the two sums treat differently: an untouched line, one of each
    // earlier mark, and an untouched negative line.
    addLines({{1, "胸部正位片", "45.00", "45.00", "0", "0", 1001, "1"},
              {2, "血常规", "15.00", "10.00", "1", "5", 1007, "1"},
              {3, "静脉输液", "24.00", "20.00", "2", "4", 1016, "1"},
              {4, "肌肉注射", "-2.00", "-2.00", "0", "0", 1015, "1"}});
    addLines({{1, "胸部正位片", "45.00", "9.00", "0", "0", 1001, "0.2"}}, 7882001);
    TFeeReductionList l;
    l.Mode = "减免";
    // A card number made of blanks counts as no input, with a result distinct from that of an
    // unknown patient.
    EXPECT_EQ(l.Load(" "), TFeeReductionList::BlankCard);
    EXPECT_EQ(l.FoundMessage(TFeeReductionList::BlankCard), "请输入病人的就诊卡号或病人挂号号!");
    EXPECT_EQ(l.Load("KVJM7882"), TFeeReductionList::NoPatient) << "fee class 3 is never listed for a reduction";
    EXPECT_EQ(l.FoundMessage(TFeeReductionList::NoPatient), "查找不到该病人的信息或该病人的为医保病人,请重新输入条件查询!");
    ASSERT_EQ(l.Load("KVJM7881"), TFeeReductionList::Listed);
    ASSERT_EQ(l.Lines.size(), 4);
    // untouched amounts less the marked lines' cash; every line's cash
    EXPECT_EQ(l.OpenAmount(), Money::parse("13.00"));
    // Cash over the four lines is 45 + 10 + 20 - 2 = 73.00, the negative line included. The open
    // amount above takes the unmarked totals, 45 - 2 = 43, less the marked lines' cash, 10 + 20,
    // which leaves 13.00.
    EXPECT_EQ(l.ReducibleAmount(), Money::parse("73.00"));
    // The same list object is loaded again under the other mode. The card refused a moment ago as
    // NoPatient is now listed, so the fee class filter depends on Mode at the time of Load.
    l.Mode = "优惠";
    EXPECT_EQ(l.Load("KVJM7882"), TFeeReductionList::Listed) << "a discount lists fee class 3";
    // The patient and the document remain and just the line goes, which separates NoLines from
    // NoPatient.
    testdb::exec("delete from SF_FYMX00 where DJH000 = 7882001");
    EXPECT_EQ(l.Load("KVJM7882"), TFeeReductionList::NoLines);
}

TEST_F(Reductions, PerItemEntryRefusesBadInputWithThePartsMessages) {
    addLines({{1, "胸部正位片", "45.00", "45.00", "0", "0", 1001, "1"}});
    TFeeReductionList l;
    l.Mode = "减免";
    ASSERT_EQ(l.Load("KVJM7881"), TFeeReductionList::Listed);
    // Each row spoils a single field and leaves the others valid, so the message can be traced to
    // that field. 45.01 is one cent over both the line's amount and the reducible sum; the message
    // expected is the per-line one, so that check speaks first.
    const struct {
        const char *amount, *approver, *mode, *message;
    } cases[] = {{"", "演示审核员", "1", "请输入减免金额!"},
                 {"1e2", "演示审核员", "1", "您所输入的减免金额不是有效的数值,请重新输入!"},
                 {"10.005", "演示审核员", "1", "您所输入的减免金额不是有效的数值,请重新输入!"},
                 {"0.0001", "演示审核员", "1", "您所输入的减免金额不是有效的数值,请重新输入!"},
                 {"-10", "演示审核员", "1", "减免金额应为大于零的数值,请重新输入!"},
                 {"0", "演示审核员", "1", "减免金额应为大于零的数值,请重新输入!"},
                 {"45.01", "演示审核员", "1", "减免的累计金额不能大于原合计金额!"},
                 {"10", "演示审核员", "3", "非法操作,系统无法判断您所操作的类型!"},
                 {"10", "", "1", "请选择批准人!"},
                 {"10", "无此人", "1", "批准人不是本院在职人员,请重新选择!"}};
    for (const auto& c : cases) {
        TPerItemEntry e;
        e.AmountText = c.amount;
        e.Approver = QString::fromUtf8(c.approver);
        e.ModeCode = c.mode;
        e.ReducibleAmount = l.ReducibleAmount();
        // A fresh plan for each case, so the emptiness test below shows that a refused check put
        // no lines into it.
        TReductionPlan plan;
        const TReductionCheck r = CheckPerItemEntry(e, l.Lines, plan);
        EXPECT_FALSE(r.Ok) << c.amount;
        EXPECT_EQ(r.Message, QString::fromUtf8(c.message)) << c.amount << " " << c.approver;
        EXPECT_TRUE(plan.Lines.isEmpty());
    }
    // ModeCode "2" is the discount. The approver is left unset on purpose, which under mode "1"
    // would be refused.
    TPerItemEntry discount;
    discount.AmountText = "10";
    discount.ModeCode = "2";
    discount.ReducibleAmount = l.ReducibleAmount();
    TReductionPlan plan;
    EXPECT_TRUE(CheckPerItemEntry(discount, l.Lines, plan).Ok) << "a discount needs no approver";
    // the ratio mode's own figure passes; percentages outside 1..100 do not
    discount.ByRatio = true;
    // AmountText still holds the valid "10", so the refusal comes from the percentage. 101 and 0
    // are the first values outside the range on either side.
    discount.Percent = 101;
    EXPECT_EQ(CheckPerItemEntry(discount, l.Lines, plan).Message, "减免比例应在1到100之间,请重新输入!");
    discount.Percent = 0;
    EXPECT_EQ(CheckPerItemEntry(discount, l.Lines, plan).Message, "减免比例应在1到100之间,请重新输入!");
    // The checks plan and do not write: after the successful one too, the line is unmarked in the
    // database until a plan is booked.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_FYMX00 where DJH000 = 7881001 and JMBZ00 <> '0'"), "0");
}

// The same amount off every selected line is checked against each line, not against their sum:
// 30.00 and 5.00 with 30 would leave the small line at -25.00.
TEST_F(Reductions, BatchChecksEachLineAgainstItsOwnAmount) {
    addLines({{1, "腹部B超", "30.00", "30.00", "0", "0", 1003, "1"}, {2, "血常规", "5.00", "5.00", "0", "0", 1007, "1"}});
    TFeeReductionList l;
    l.Mode = "减免";
    ASSERT_EQ(l.Load("KVJM7881"), TFeeReductionList::Listed);
    TPerItemEntry e;
    // 30 is below the reducible sum of 35 and fits the first line exactly, but exceeds the 5.00 of
    // the second. A check against the sum alone would let it through.
    e.AmountText = "30";
    e.Approver = "演示审核员";
    e.ModeCode = "1";
    e.ReducibleAmount = l.ReducibleAmount();
    TReductionPlan plan;
    const TReductionCheck r = CheckPerItemEntry(e, l.Lines, plan);
    EXPECT_EQ(r.Message, "减免的累计金额不能大于原合计金额!");
    EXPECT_EQ(r.Title, "操作失败");
    // The detail names what had already been taken off the offending line before this entry, here
    // nothing.
    EXPECT_EQ(r.Detail, "历史累计的减免金额为:0.00");
    // the lines' cash shares together may not pass what the patient pays
    e.AmountText = "5";
    // 5 off two lines makes 10.00, one cent over this artificial limit, while neither line's own
    // amount is exceeded. With the true limit of 35 restored, the same entry passes.
    e.ReducibleAmount = Money::parse("9.99");
    EXPECT_EQ(CheckPerItemEntry(e, l.Lines, plan).Message, "减免金额超过可减免数值,请重新输入!");
    e.ReducibleAmount = l.ReducibleAmount();
    EXPECT_TRUE(CheckPerItemEntry(e, l.Lines, plan).Ok);
    // Amounts runs parallel to the planned lines, one entry per line, and holds the amount taken
    // off that line, not a share of a total.
    ASSERT_EQ(plan.Amounts.size(), 2);
    EXPECT_EQ(plan.Amounts[0], Money::parse("5"));
}

TEST_F(Reductions, TwoSelectedLinesAreEachReducedAndCommittedAndAMarkedOneIsSkipped) {
    addLines({{1, "腹部B超", "20.00", "20.00", "0", "0", 1003, "1"},
              {2, "血常规", "10.00", "10.00", "0", "0", 1007, "1"},
              {3, "静脉输液", "24.00", "20.00", "2", "4", 1016, "1"}});
    TfrmZYSF_FYXX00_JianMian w;
    // The mode is set before the fees are loaded, because the listing depends on it.
    w.SetMode("减免");
    w.edICKH00->setText("KVJM7881");
    w.LoadPatientFees();
    ASSERT_EQ(w.dbgFYMX->rowCount(), 3);
    EXPECT_TRUE(w.btnFXMJM->isEnabled());
    // The current cell is set before selectAll. In the opposite order setCurrentCell would shrink
    // the selection to that one cell and the batch would have a single line.
    w.dbgFYMX->setCurrentCell(0, 0);
    w.dbgFYMX->selectAll();
    QString shownTotal, notice;
    // the notice of the skipped line comes first
    DialogHook::pushDriver([&](QWidget* d) { notice = d->metaObject()->className(); });
    // Serves the second dialog. The total is captured into a local and compared after the handler
    // returns, since by then the dialog can no longer be asked.
    DialogHook::pushDriver([&](QWidget* d) {
        auto* dlg = qobject_cast<TfrmZYSF_JianMian_REG000*>(d);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->edXMMC00->text(), "批量减免");
        shownTotal = dlg->edHJJE00->text();
        EXPECT_EQ(dlg->edJMYY00->text(), "减免");
        perItem("10", "演示审核员")(d);
    });
    // Both dialogs run within this call. When it returns, the bookings are done and the captured
    // values are filled.
    w.btnFXMJMClick();
    EXPECT_TRUE(shownTexts().join("|").contains("静脉输液")) << "the discounted line is named as skipped";
    // 20.00 + 10.00; the 24.00 of the marked line is left out although it was selected.
    EXPECT_EQ(shownTotal, "30.00");
    EXPECT_EQ(reduced(1), Money::parse("10"));
    EXPECT_EQ(reduced(2), Money::parse("10"));
    EXPECT_EQ(reduced(3), Money::parse("4")) << "the marked line keeps what it had";
    EXPECT_EQ(cash(2), Money()) << "the cash part falls with the reduction";
    // committed: another session sees it
    EXPECT_EQ(testdb::scalar("select JMBZ00 || JMSHR0 from SF_FYMX00 where DJH000 = 7881001 and XH0000 = 1"), "1演示审核员");
    EXPECT_EQ(w.dbgFYMX->item(0, 8)->text(), "10.00") << "the list is read again";
    // A line that now carries a reduction is shown in red after the reload.
    EXPECT_EQ(w.dbgFYMX->item(0, 0)->foreground().color(), QColor(Qt::red));
    SaveWindowShot(w, "kavrel-jianmian.png");
}

// A selection of lines that were all reduced or discounted before leaves nothing to reduce: the
// notice names them and no dialog opens.
TEST_F(Reductions, ASelectionOfMarkedLinesOnlyOpensNoDialog) {
    addLines({{1, "腹部B超", "40.00", "40.00", "0", "0", 1003, "1"},
              {2, "血常规", "10.00", "5.00", "1", "5", 1007, "1"},
              {3, "静脉输液", "24.00", "20.00", "2", "4", 1016, "1"}});
    TfrmZYSF_FYXX00_JianMian w;
    w.SetMode("减免");
    w.edICKH00->setText("KVJM7881");
    w.LoadPatientFees();
    ASSERT_EQ(w.dbgFYMX->rowCount(), 3);
    // NoUpdate moves the current cell to row 0 without selecting it. The selection then covers
    // rows 1 and 2, so the unmarked 40.00 line is current but not selected: a handler that fell
    // back to the current row would open the dialog for it.
    w.dbgFYMX->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    w.dbgFYMX->clearSelection();
    for (int r : {1, 2})
        w.dbgFYMX->selectionModel()->select(w.dbgFYMX->model()->index(r, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Confirms that selecting through the selection model did not move the current row; otherwise
    // the test would no longer tell selection and current row apart.
    ASSERT_EQ(w.dbgFYMX->currentRow(), 0);
    QString opened;
    DialogHook::pushDriver([](QWidget*) {});  // the notice
    // Expected to stay unused. Should a second dialog open after all, its class name is recorded
    // for the failure text and it is rejected so that nothing gets booked.
    DialogHook::pushDriver([&](QWidget* d) {
        opened = d->metaObject()->className();
        if (auto* dlg = qobject_cast<QDialog*>(d)) dlg->reject();
    });
    w.btnFXMJMClick();
    EXPECT_TRUE(shownTexts().join("|").contains("以下费用已经减免或优惠过,本次不再处理:")) << shownTexts().join("|").toStdString();
    EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
    EXPECT_EQ(reduced(1), Money());
}

// The per-item dialog's reason and approver take the operator's input method; the amount does not.
TEST_F(Reductions, ReasonAndApproverAskForTheOperatorsInputMethod) {
    // Set before the dialog is constructed, since the names are read from its edits straight after
    // construction, without showing it. TearDown restores the parameter.
    LoadedParameters.HZSRF0 = QStringLiteral("演示拼音输入法");
    TfrmZYSF_JianMian_REG000 dlg;
    EXPECT_EQ(ImeNameOf(dlg.edJMSHR0), QStringLiteral("演示拼音输入法"));
    EXPECT_EQ(ImeNameOf(dlg.edJMYY00), QStringLiteral("演示拼音输入法"));
    EXPECT_EQ(ImeNameOf(dlg.edBCMS00), QString());
}

TEST_F(Reductions, HalfOfACentByRatioIsACent) {
    addLines({{1, "一次性注射器", "0.01", "0.01", "0", "0", 1023, "1"}});
    TfrmZYSF_FYXX00_JianMian w;
    w.SetMode("优惠");
    w.edICKH00->setText("KVJM7881");
    w.LoadPatientFees();
    QString figure;
    DialogHook::pushDriver([&](QWidget* d) {
        // Approver and amount stay empty: a discount needs no approver, and the ratio mode fills
        // the amount field itself.
        perItem("", "", 50)(d);
        // Read after the click but still inside the driver, while the dialog object exists.
        figure = qobject_cast<TfrmZYSF_JianMian_REG000*>(d)->edBCMS00->text();
    });
    w.btnFXMJMClick();
    // The dialog shows the exact product, 50% of 0.01 = 0.005, and rounding happens on the way to
    // the booking, which stores 0.01. The three-decimal figure must therefore pass in ratio mode,
    // although the same text typed as an amount is refused.
    EXPECT_EQ(figure, "0.005");
    EXPECT_EQ(reduced(1), Money::parse("0.01"));
    EXPECT_EQ(testdb::scalar("select JMBZ00 from SF_FYMX00 where DJH000 = 7881001 and XH0000 = 1"), "2");
}

TEST_F(Reductions, RatioLeftAtItsDefaultIsRefusedAndNothingIsBooked) {
    addLines({{1, "胸部正位片", "45.00", "45.00", "0", "0", 1001, "1"}});
    TfrmZYSF_FYXX00_JianMian w;
    w.SetMode("优惠");
    w.edICKH00->setText("KVJM7881");
    w.LoadPatientFees();
    DialogHook::pushDriver([&](QWidget* d) {
        auto* dlg = qobject_cast<TfrmZYSF_JianMian_REG000*>(d);
        // Switches to the ratio without touching the percentage. The figure that results is not
        // above zero, so OK is answered with the amount's message.
        dlg->rbBL->setChecked(true);
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible()) << "a refused check keeps the dialog open";
    });
    w.btnFXMJMClick();
    EXPECT_TRUE(shownTexts().contains("减免金额应为大于零的数值,请重新输入!"));
    EXPECT_EQ(reduced(1), Money());
}

// A line that fails inside the run undoes only itself; the others are committed at the run's end.
TEST_F(Reductions, AFailingLineUndoesOnlyItself) {
    // The line that will fail sits between two good ones, so the test shows both that the earlier
    // line survives and that the later one is still tried.
    addLines({{1, "腹部B超", "20.00", "20.00", "0", "0", 1003, "1"}, {2, "血常规", "10.00", "10.00", "0", "0", 1007, "1"},
              {3, "胸部正位片", "45.00", "45.00", "0", "0", 1001, "1"}});
    testdb::exec(QStringLiteral("create function kvtest_fail_line() returns trigger language plpgsql as $$ begin"
                                " if new.MXID00 = %1 and new.JMJE00 > 0 then raise exception 'disk full'; end if; return new; end $$;"
                                "create trigger kvtest_fail_line before update on SF_FYMX00 for each row execute function kvtest_fail_line();")
                     .arg(lineId(2)));
    TfrmZYSF_FYXX00_JianMian w;
    w.SetMode("减免");
    w.edICKH00->setText("KVJM7881");
    w.LoadPatientFees();
    w.dbgFYMX->setCurrentCell(0, 0);
    w.dbgFYMX->selectAll();
    DialogHook::pushDriver(perItem("5", "演示审核员"));
    w.btnFXMJMClick();
    EXPECT_EQ(reduced(1), Money::parse("5"));
    EXPECT_EQ(reduced(2), Money());
    EXPECT_EQ(reduced(3), Money::parse("5")) << "the run goes on after a failed line";
    // Searches the recorded dialogs for the one with the failure title whose detail carries the
    // server's own text, so other notices of the run do not matter.
    bool shownAsDbError = false;
    for (const DialogHook::Shown& s : DialogHook::shown())
        shownAsDbError |= s.title == "操作失败" && s.detail.contains("disk full");
    EXPECT_TRUE(shownAsDbError);
}

TEST_F(Reductions, ByTotalToTheCentWithTheBackDatedQuestion) {
    addLines({{1, "胸部正位片", "45.00", "45.00", "0", "0", 1001, "1"}, {2, "血常规", "15.00", "15.00", "0", "0", 1007, "1"}});
    TfrmZYSF_FYXX00_JianMian w;
    w.SetMode("减免");
    w.edICKH00->setText("KVJM7881");
    w.LoadPatientFees();
    ASSERT_EQ(w.ReducibleAmount(), Money::parse("60"));
    // Builds a driver for the by-total dialog. The values are captured by copy because the driver
    // runs once the button handler has opened the dialog.
    auto byTotal = [](const QString& amount, const QString& approver, bool backDated) {
        return [=](QWidget* d) {
            auto* dlg = qobject_cast<TfrmZYSF_FYXX00_ZJEJM0*>(d);
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->edKJMZE0->text(), "60.00");
            EXPECT_FALSE(dlg->btnOK->isEnabled()) << "OK waits for an amount";
            dlg->edSJJM00->setText(amount);
            dlg->edJMSHR0->setText(approver);
            // Yesterday brings up the back-dated question. The other branch sets a minute ahead,
            // so the time is still not in the past when OK is checked a moment later.
            if (backDated) dlg->dtpPZSJ00->setDateTime(QDateTime::currentDateTime().addDays(-1));
            else dlg->dtpPZSJ00->setDateTime(QDateTime::currentDateTime().addSecs(60));
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        };
    };
    DialogHook::pushDriver(byTotal("60.01", "演示审核员", false));
    w.btnZJEJMClick();
    EXPECT_TRUE(shownTexts().contains("您所输入的减免金额不能大于可减免的总额,请重新输入!"));
    // Empties the recorded texts between the stages; a message left from the previous stage could
    // otherwise satisfy the next expectation.
    DialogHook::clear();
    DialogHook::pushDriver(byTotal("10", "", false));
    w.btnZJEJMClick();
    EXPECT_TRUE(shownTexts().contains("请选择批准人!")) << "a reduction proper names its approver";
    DialogHook::clear();
    DialogHook::pushAnswer(false);  // not earlier
    // The question appears while this driver is clicking OK, so the answer "no" has to be queued
    // before the handler is called.
    DialogHook::pushDriver(byTotal("20", "演示审核员", true));
    w.btnZJEJMClick();
    EXPECT_TRUE(shownTexts().contains("您所输入的批准时间(既执行时间)比当前时间早,这将影响以前的报表,是否继续吗?"));
    EXPECT_EQ(testdb::scalar("select count(*) from SF_FYMX00 where DJH000 = 7881001"), "2") << "No writes nothing";
    DialogHook::clear();
    DialogHook::pushDriver(byTotal("60", "演示审核员", false));
    w.btnZJEJMClick();
    // A reduction by total leaves the existing lines as they are and adds one under its own charge
    // item with a negative total. 45 + 15 - 60 brings the document to 0.00, and the header has to
    // follow.
    EXPECT_EQ(dbMoney("select HJJE00 from SF_FYMX00 where DJH000 = 7881001 and XMMC00 = '项目总额减免费'"), Money::parse("-60"));
    EXPECT_TRUE(headersEqualLines());
    EXPECT_EQ(w.ReducibleAmount(), Money()) << "the list is read again";
    // The two charges plus the new negative line.
    EXPECT_EQ(w.dbgFYMX->rowCount(), 3);
}

// A refusal of the server after the desk's checks is rolled back before it is shown: nothing of
// the unit stays open for the next window's commit.
TEST_F(Reductions, ByTotalRefusedByTheServerLeavesNoUnitOpen) {
    addLines({{1, "胸部正位片", "45.00", "45.00", "0", "0", 1001, "1"}});
    TfrmZYSF_FYXX00_JianMian w;
    w.SetMode("减免");
    w.edICKH00->setText("KVJM7881");
    w.LoadPatientFees();
    // Ends whatever unit the load left open in the application's session, so that the transaction
    // flag read in the driver speaks for the booking alone.
    ExecSql("RollBack");
    testdb::exec("update SF_BRFY00 set JZDH00 = 5 where DJH000 = 7881001");  // settled at another desk meanwhile
    // Both start at the failing value. If the driver does not run, the expectations below fail
    // instead of passing by default.
    bool stayedOpen = false, unitOpen = true;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* dlg = qobject_cast<TfrmZYSF_FYXX00_ZJEJM0*>(d);
        ASSERT_TRUE(dlg);
        dlg->edSJJM00->setText("10");
        dlg->edJMSHR0->setText("演示审核员");
        dlg->dtpPZSJ00->setDateTime(QDateTime::currentDateTime().addSecs(60));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        // Both states are read right after the click, while the dialog is still under the driver's
        // control; once the handler has returned they would say nothing about the moment of the
        // refusal.
        stayedOpen = dlg->isVisible();
        unitOpen = db->DBHis.inTransaction();
    });
    w.btnZJEJMClick();
    EXPECT_TRUE(stayedOpen);
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().title, "操作失败");
    EXPECT_EQ(DialogHook::shown().last().text, "该费用已经结算,不能再减免!");
    EXPECT_FALSE(unitOpen) << "rolled back before the message";
    EXPECT_EQ(testdb::scalar("select count(*) from SF_FYMX00 where DJH000 = 7881001"), "1");
}

// A second desk's list from before a reduction by total still shows what the patient paid; the
// server counts what he pays now, so the two together never leave him owed less than nothing.
TEST_F(Reductions, APerItemReductionAfterOneByTotalCountsWhatIsLeftToPay) {
    addLines({{1, "胸部正位片", "45.00", "45.00", "0", "0", 1001, "1"}, {2, "血常规", "15.00", "15.00", "0", "0", 1007, "1"}});
    // Loaded before the reduction by total and deliberately not reloaded; it plays the second
    // desk's outdated view.
    TFeeReductionList stale;
    stale.Mode = "减免";
    ASSERT_EQ(stale.Load("KVJM7881"), TFeeReductionList::Listed);
    TByTotalEntry e;
    e.LineId = lineId(1);
    e.ModeCode = "1";
    e.Approver = "演示审核员";
    e.Reducible = stale.ReducibleAmount();
    ASSERT_TRUE(BookTotalReduction(e, Money::parse("50"), QDateTime::currentDateTime()).Ok);
    TPerItemEntry entry;
    entry.AmountText = "45";
    entry.Approver = "演示审核员";
    entry.ModeCode = "1";
    entry.ReducibleAmount = stale.ReducibleAmount();  // 60.00, as the other desk listed it
    TReductionPlan plan;
    // The desk's check passes because it works from the stale figures: 45 is within both the
    // line's amount and the listed 60.00.
    ASSERT_TRUE(CheckPerItemEntry(entry, {stale.Lines[0]}, plan).Ok);
    // Returns one outcome per planned line. A refusal arrives as a state with its message instead
    // of ending the run, so callers must look at each State.
    const QList<TReductionOutcome> out = BookReductions(plan, "演示审核员", "", QDate::currentDate(), "1");
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].State, "refused");
    EXPECT_EQ(out[0].Message, "减免金额超过可减免数值,请重新输入!");
    EXPECT_EQ(reduced(1), Money());
    // what is left may go
    plan.Amounts[0] = Money::parse("10");
    EXPECT_EQ(BookReductions(plan, "演示审核员", "", QDate::currentDate(), "1")[0].State, "done");
    // 45 + 15 - 50 - 10 = 0: the two kinds of reduction together use up exactly what the patient
    // owed.
    EXPECT_EQ(dbMoney("select sum(ZFJE00) from SF_FYMX00 where DJH000 = 7881001"), Money());
}

TEST_F(Reductions, ByTotalWithoutItsChargeItem) {
    addLines({{1, "胸部正位片", "45.00", "45.00", "0", "0", 1001, "1"}});
    // The charge item is looked up by its name, so renaming it makes it missing. This is a shared
    // catalogue row that cleanUp does not cover.
    testdb::exec("update BM_YYSFXM set XMMC00 = 'kvtest项目总额减免费' where XMMC00 = '项目总额减免费'");
    TfrmZYSF_FYXX00_JianMian w;
    w.SetMode("减免");
    w.edICKH00->setText("KVJM7881");
    w.LoadPatientFees();
    w.btnZJEJMClick();
    // Renamed back before the first ASSERT, which could leave the test early and let later tests
    // run without the item.
    testdb::exec("update BM_YYSFXM set XMMC00 = '项目总额减免费' where XMMC00 = 'kvtest项目总额减免费'");
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().title, "收费项目不完整");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_FYMX00 where DJH000 = 7881001"), "1");
}

TEST_F(Reductions, TheServerRefusesWhatNoDeskCanMean) {
    addLines({{1, "胸部正位片", "45.00", "45.00", "0", "0", 1001, "1"}});
    const qint64 id = lineId(1);
    // An empty date means today. 20240230 does not exist in the calendar and 20991231 lies in the
    // future; both get the same message.
    const struct {
        const char *amount, *approver, *date, *mode, *message;
    } cases[] = {{"10.005", "演示审核员", "", "1", "减免金额只能精确到分,请重新输入!"},
                 {"-10", "演示审核员", "", "1", "减免金额应为大于零的数值,请重新输入!"},
                 {"10", "", "", "1", "请选择批准人!"},
                 {"10", "无此人", "", "1", "批准人\"无此人\"不是本院在职人员,请重新选择!"},
                 {"10", "演示审核员", "20991231", "1", "批准日期无效,请重新输入!"},
                 {"10", "演示审核员", "20240230", "1", "批准日期无效,请重新输入!"},
                 {"10", "演示审核员", "", "3", "非法操作,系统无法判断您所操作的类型!"},
                 {"46", "演示审核员", "", "1", "减免的累计金额不能大于原合计金额!"}};
    for (const auto& c : cases) {
        const QString date = *c.date ? QString::fromLatin1(c.date) : today();
        // This function judges the inputs on their own. It is given no line id, so it cannot know
        // what a line costs.
        const QString msg = testdb::scalar(QStringLiteral("select kv_sf_jm_inputs(%1, '%2', '', '%3', '%4')")
                                               .arg(c.amount, QString::fromUtf8(c.approver), date, c.mode));
        // Comparing 46 with the line's 45.00 needs the line, so this case goes through the booking
        // procedure and the message computed above is not used.
        if (QString::fromUtf8(c.message) == "减免的累计金额不能大于原合计金额!") {
            StoredProc p("SP_SF_FYMX00_JM0000");
            p.In("AD_CZY000", 2).In("AS_CZYXM0", "x").In("AD_CZYKS0", 1001).In("AD_MXID00", id).In("AD_JMJE00", c.amount)
                .In("AS_JMSHR0", "演示审核员").In("AS_JMYY00", "").In("AS_JMRQ00", today()).In("AS_CZBZ00", "1").Messages();
            db->ExecProc(p);
            EXPECT_EQ(p.YHMSG0(), QString::fromUtf8(c.message));
            // Closes the unit opened by the refused call, so that the next statements start from a
            // clean transaction.
            ExecSql("RollBack");
        } else {
            EXPECT_EQ(msg, QString::fromUtf8(c.message)) << c.amount << " " << c.date;
        }
    }
    // a settled document is left alone
    testdb::exec("update SF_BRFY00 set JZDH00 = 1 where DJH000 = 7881001");
    // The inputs are all acceptable and 1 is well within 45.00, which leaves the settled header as
    // the reason for the refusal.
    StoredProc p("SP_SF_FYMX00_JM0000");
    p.In("AD_CZY000", 2).In("AS_CZYXM0", "x").In("AD_CZYKS0", 1001).In("AD_MXID00", id).In("AD_JMJE00", "1")
        .In("AS_JMSHR0", "演示审核员").In("AS_JMYY00", "").In("AS_JMRQ00", today()).In("AS_CZBZ00", "1").Messages();
    db->ExecProc(p);
    EXPECT_EQ(p.YHMSG0(), "该费用已经结算,不能再减免!");
    ExecSql("RollBack");
    EXPECT_EQ(reduced(1), Money());
}

// ---------------------------------------------------------------------------------------------
// Approvals

class Approvals : public Reductions {
protected:
    // The base SetUp comes first because it deletes and recreates the patients these rows hang on.
    void SetUp() override {
        Reductions::SetUp();
        // reduction items of the demo: 8851 for invoice item 13, 8852 for 15
        addLines({{1, "腹部B超", "10.00", "10.00", "0", "0", 1003, "1"}, {2, "血常规", "15.00", "15.00", "0", "0", 1007, "1"}});
        testdb::exec("update SF_FYMX00 set FPXMID = 15 where DJH000 = 7881001 and XH0000 = 2;"
                     "insert into YJ_YW0000 (YJDJH0, YJFZH0, BRID00, ZYHGHH, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00)"
                     " values (7881301, 7881300, 7881, 'KV0000007881', 'B超', '20260101', '08:00:00', 701, 2001, 3001);"
                     "insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00, JMJE00) values"
                     " (7881401, 7881301, 1003, 80, 1, 0), (7881402, 7881301, 1007, 10, 1, 5.00), (7881403, 7881301, 1016, 5, 2, 2.00);");
    }
    // The registration as seeded, put together by hand so that the booking functions can be called
    // without going through a window's list.
    TApprovalRegistration visit() const {
        TApprovalRegistration v;
        v.VisitId = 7881;
        v.PatientId = 7881;
        v.RegNo = "KV0000007881";
        return v;
    }
    // Approvals are booked as negative lines marked '3'. The sum is negated so that tests can
    // compare with the positive amount approved.
    static Money bookedReductions() {
        return dbMoney("select coalesce(-sum(HJJE00), 0) from SF_FYMX00 where DJH000 = 7881001 and JMBZ00 = '3'");
    }
    // Net of the approval journal: CZLX00 '1' adds and '2' subtracts. A row of another kind yields
    // null in the case expression, which sum ignores. The result has to equal bookedReductions().
    static Money journal() {
        return dbMoney("select coalesce(sum(case CZLX00 when '1' then JE0000 when '2' then -JE0000 end), 0) from SF_JMSPJL"
                       " where BRID00 = 7881");
    }
};

TEST_F(Approvals, AnswersAreCheckedWithTheirMessages) {
    const Money ten = Money::parse("10");
    const struct {
        TApprovalWay way;
        // Affects the wording for amounts over the limit: the same 10.01 is measured against 总费用
        // for booked fees and against 总金额 for unbooked ones.
        TApprovalFees fees;
        const char *answer, *message, *amount;
    } cases[] = {
        {TApprovalWay::WholeVisit, TApprovalFees::Booked, "abc", "您输入的金额有误,请重新操作!", ""},
        {TApprovalWay::WholeVisit, TApprovalFees::Booked, "1e2", "您输入的金额有误,请重新操作!", ""},
        {TApprovalWay::WholeVisit, TApprovalFees::Booked, "10.005", "您输入的金额有误,请重新操作!", ""},
        {TApprovalWay::WholeVisit, TApprovalFees::Booked, "10.01", "总额减免金额不能大于该病人的总费用,请重新操作!", ""},
        {TApprovalWay::WholeVisit, TApprovalFees::Unbooked, "10.01", "总额减免金额不能大于该病人的总金额,请重新操作!", ""},
        {TApprovalWay::WholeVisit, TApprovalFees::Booked, "-10", "总额减免金额不能小于或等于0,请重新操作!", ""},
        {TApprovalWay::WholeVisit, TApprovalFees::Booked, "10", "", "10.0000"},
        {TApprovalWay::ItemAmount, TApprovalFees::Booked, "0", "项目减免金额不能小于或等于0,请重新操作!", ""},
        {TApprovalWay::ItemAmount, TApprovalFees::Unbooked, "11", "项目减免金额不能大于该病人该项目的总金额,请重新操作!", ""},
        {TApprovalWay::ItemRatio, TApprovalFees::Booked, "abc", "您输入的减免比例有误,请重新操作!", ""},
        {TApprovalWay::ItemRatio, TApprovalFees::Booked, "0", "减免比例应该在0~1之间,请重新操作!", ""},
        {TApprovalWay::ItemRatio, TApprovalFees::Booked, "1.01", "减免比例应该在0~1之间,请重新操作!", ""},
        {TApprovalWay::ItemRatio, TApprovalFees::Booked, "1", "", "10"},
        {TApprovalWay::ItemRatio, TApprovalFees::Booked, "0.3333", "", "3.333"},
    };
    for (const auto& c : cases) {
        // The last argument is the upper limit for amounts and the base for ratios: 0.3333 of 10
        // gives "3.333". The answer is not rounded at this stage; that happens when it is booked.
        const TAmountAnswer a = CheckApprovalAnswer(c.way, c.fees, c.answer, ten);
        EXPECT_EQ(a.Message, QString::fromUtf8(c.message)) << c.answer;
        EXPECT_EQ(a.Ok, a.Message.isEmpty());
        // AmountText is compared for accepted answers alone; for refused ones the message is what
        // counts.
        if (a.Ok) {
            EXPECT_EQ(a.AmountText, c.amount) << c.answer;
        }
    }
    EXPECT_EQ(CheckCancelAnswer(TApprovalFees::Booked, "10.01", ten).Message,
              "取消减免金额不能大于该发票项目已减免的金额,请重新操作!");
    EXPECT_EQ(CheckCancelAnswer(TApprovalFees::Unbooked, "10.01", ten).Message, "取消减免金额不能大于该项目已减免的金额,请重新操作!");
    EXPECT_TRUE(CheckCancelAnswer(TApprovalFees::Booked, "10", ten).Ok) << "exactly the reduced amount";
    EXPECT_EQ(CheckCancelAnswer(TApprovalFees::Booked, "0", ten).Message, "取消减免金额要大于0,请重新操作!");
    // The arguments are the new amount, the old amount and the amount allowed. An unchanged amount
    // is turned down instead of being booked as an empty change.
    EXPECT_EQ(CheckAdjustAnswer("5", Money::parse("5"), ten).Message, "新减免金额跟旧减免金额一样,请重新操作!");
    EXPECT_EQ(CheckAdjustAnswer("-1", Money::parse("5"), ten).Message, "新减免金额要大于等于0,请重新操作!");
    EXPECT_EQ(CheckAdjustAnswer("11", Money::parse("5"), ten).Message, "新减免金额不能大于该项目允许减免的金额,请重新操作!");
    EXPECT_TRUE(CheckAdjustAnswer("11", Money::parse("12"), ten).Ok) << "downward needs no allowed amount";
    // Zero is valid for an adjustment, where it removes the reduction, although it is refused as
    // an approval and as a take-back.
    EXPECT_TRUE(CheckAdjustAnswer("0", Money::parse("5"), ten).Ok);
}

TEST_F(Approvals, ARatioOfAThirdIsBookedToTheCentAndTakenBackWhole) {
    TfrmMZSF_FYJMSP w;
    w.edICKH00->setText("KVJM7881");
    w.ListRegistrations();
    ASSERT_EQ(w.Registrations().size(), 1);
    EXPECT_EQ(w.dbgGHXX->item(0, 0)->text(), "KV0000007881");
    // One pending entry per invoice item: 10.00 for item 13 and 15.00 for item 15, together the 25
    // checked next.
    ASSERT_EQ(w.Fees().Pending.size(), 2);
    EXPECT_EQ(w.Fees().VisitTotal, Money::parse("25"));
    EXPECT_EQ(w.dbgItemLines->rowCount(), 1) << "the first invoice item's lines";
    w.dbgPending->setCurrentCell(0, 0);
    ASSERT_EQ(w.Fees().Pending[0].Amount, Money::parse("10"));
    // The text is wrapped in QString because answers to yes/no questions are given as bool, and
    // C++ converts a bare string literal to bool ahead of QString.
    DialogHook::pushAnswer(QString("0.3333"));
    w.btnXMBLJMClick();
    EXPECT_TRUE(shownTexts().contains("费用减免成功！"));
    // 0.3333 of 10.00 is 3.333, booked as 3.33. That leaves 6.67 on this item and 25 - 3.33 =
    // 21.67 on the visit, the limit tried next.
    EXPECT_EQ(bookedReductions(), Money::parse("3.33"));
    ASSERT_EQ(w.Fees().Reductions.size(), 1) << "loaded again";
    EXPECT_EQ(w.edLJJMJE->text(), "3.33");
    EXPECT_EQ(w.Fees().Pending[0].Amount, Money::parse("6.67")) << "the reduction item nets into its invoice item";
    // the whole visit at its total is accepted, above it refused
    DialogHook::pushAnswer(QString("21.68"));
    w.btnZEJMClick();
    EXPECT_TRUE(shownTexts().contains("总额减免金额不能大于该病人的总费用,请重新操作!"));
    DialogHook::clear();
    DialogHook::pushAnswer(QString("21.67"));
    w.btnZEJMClick();
    EXPECT_TRUE(shownTexts().contains("费用减免成功！"));
    EXPECT_EQ(bookedReductions(), Money::parse("25"));
    EXPECT_EQ(dbMoney("select sum(ZFJE00) from SF_FYMX00 where DJH000 = 7881001"), Money()) << "nothing left to pay";
    // taking back exactly what an item has
    DialogHook::clear();
    w.dbgReductions->setCurrentCell(0, 0);
    DialogHook::pushAnswer(QString("10.01"));
    w.btnCXJMClick();
    EXPECT_TRUE(shownTexts().contains("取消减免金额不能大于该发票项目已减免的金额,请重新操作!"));
    DialogHook::clear();
    // The first item was reduced twice, by 3.33 and then by its remaining 6.67, so exactly 10.00
    // can be taken back and 10.01 was one cent too much.
    DialogHook::pushAnswer(QString("10"));
    w.btnCXJMClick();
    EXPECT_TRUE(shownTexts().contains("撤消费用减免成功！"));
    EXPECT_EQ(bookedReductions(), Money::parse("15"));
    // 3.33 + 21.67 - 10 = 15 in the journal, the same as the negative lines that remain on the
    // document.
    EXPECT_EQ(journal(), bookedReductions()) << "reductions are approvals less take-backs";
    EXPECT_TRUE(headersEqualLines());
    SaveWindowShot(w, "kavrel-fyjmsp.png");
}

TEST_F(Approvals, ASettledVisitIsRefusedAndRolledBack) {
    testdb::exec("update SF_BRFY00 set JZDH00 = 99 where DJH000 = 7881001");
    // An invoice item of 0 addresses the whole visit; a specific one, such as 13, limits the
    // approval to that item.
    const TApprovalResult r = BookApproval(TApprovalFees::Booked, visit(), 0, "5");
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, "该病人本次就诊没有未结算的费用,不能减免!");
    EXPECT_EQ(bookedReductions(), Money());
    // The approver is the session's operator, whoever the call names: no unknown one to refuse.
    const TApprovalResult named = [&] {
        // Changed inside the lambda so that the booking runs under an operator id the demo data
        // does not seed here. The same message as before is expected; TearDown puts the operator
        // back.
        LoginSession.OperatorId = 424242;
        return BookApproval(TApprovalFees::Booked, visit(), 0, "5");
    }();
    EXPECT_EQ(named.Message, "该病人本次就诊没有未结算的费用,不能减免!");
}

// A line the desk reduced already is not reduced again by an approval: the supervisor approves
// no more than is still paid on the item, whatever the list shows of the line's full amount.
TEST_F(Approvals, ALineReducedAtTheDeskIsNotApprovedAgain) {
    StoredProc p("SP_SF_FYMX00_JM0000");
    p.In("AD_CZY000", 2).In("AS_CZYXM0", "x").In("AD_CZYKS0", 1001).In("AD_MXID00", lineId(1)).In("AD_JMJE00", "10")
        .In("AS_JMSHR0", "演示审核员").In("AS_JMYY00", "").In("AS_JMRQ00", today()).In("AS_CZBZ00", "1").Messages();
    db->ExecProc(p);
    ASSERT_FALSE(p.Failed()) << p.YHMSG0().toStdString();
    // Makes the reduction visible to the other session and closes the unit before the approvals
    // start their own.
    ExecSql("Commit");
    EXPECT_EQ(BookApproval(TApprovalFees::Booked, visit(), 13, "10").Message, "减免金额不能大于该病人可减免的费用,请重新操作!");
    // 25 is the visit's full amount, but after the desk's 10.00 just 15.00 is still payable, which
    // is also why 15 is accepted below.
    EXPECT_EQ(BookApproval(TApprovalFees::Booked, visit(), 0, "25").Message, "减免金额不能大于该病人可减免的费用,请重新操作!");
    EXPECT_EQ(bookedReductions(), Money());
    const TApprovalResult whole = BookApproval(TApprovalFees::Booked, visit(), 0, "15");
    ASSERT_TRUE(whole.Ok) << whole.Message.toStdString();
    EXPECT_EQ(dbMoney("select coalesce(-sum(HJJE00), 0) from SF_FYMX00 where DJH000 = 7881001 and XMBH00 = 8852"),
              Money::parse("15"))
        << "all of it off the item still paid for";
    // Lines marked '3' are left out because approvals are negative by design; on the ordinary
    // lines no payer's part may drop below zero.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_FYMX00 where DJH000 = 7881001 and (ZFJE00 < 0 or JZJE00 < 0 or GFJE00 < 0)"
                             " and JMBZ00 <> '3'"),
              "0");
    EXPECT_EQ(dbMoney("select sum(ZFJE00 + JZJE00 + GFJE00) from SF_FYMX00 where DJH000 = 7881001"), Money());
    EXPECT_EQ(dbMoney("select sum(GFJE00) from SF_FYMX00 where DJH000 = 7881001"), Money())
        << "no other payer's part below nothing";
}

// Taking back an unbilled line's reduction lowers the reduction and raises the price to match;
// a repeat cannot take back more than is left, so the price never climbs past the tariff.
TEST_F(Approvals, UnbookedCancelLowersTheReductionAndRefusesMore) {
    TfrmMZSF_WJZFYJMSP w;
    w.edICKH00->setText("KVJM7881");
    w.ListRegistrations();
    // Two of the three order lines are listed, with 5.00 and 2.00; the one without a reduction
    // does not appear. That also explains the sum of 7.
    ASSERT_EQ(w.Fees().Reductions.size(), 2);
    EXPECT_EQ(w.Fees().ReducedSum, Money::parse("7"));
    // Finds the row by line id, so the test does not depend on the order of the list. With two
    // entries, not being the first means being the second.
    int blood = w.Fees().Reductions[0].LineId == 7881402 ? 0 : 1;
    w.dbgReductions->setCurrentCell(blood, 0);
    DialogHook::pushAnswer(QString("3"));
    w.btnCXJMClick();
    EXPECT_TRUE(shownTexts().contains("撤消费用减免成功！"));
    // With a quantity of 1, taking back 3 raises the price from 10 to 13 and lowers the reduction
    // from 5.00 to 2.00; their sum stays 15.
    EXPECT_EQ(testdb::scalar("select XMDJ00 || '/' || JMJE00 from YJ_YWMX00 where ID0000 = 7881402"), "13.0000/2.00");
    // The list was loaded again by the booking, so the row is looked up afresh. The second attempt
    // asks for 3 where 2.00 is left.
    blood = w.Fees().Reductions[0].LineId == 7881402 ? 0 : 1;
    w.dbgReductions->setCurrentCell(blood, 0);
    DialogHook::clear();
    DialogHook::pushAnswer(QString("3"));
    w.btnCXJMClick();
    EXPECT_TRUE(shownTexts().contains("取消减免金额不能大于该项目已减免的金额,请重新操作!"));
    // the server holds the same line even when the desk's figure is stale
    TApprovedReduction stale;
    // Filled with the line id and no amount, so the refusal has to rest on the stored reduction
    // and not on a figure passed in.
    stale.LineId = 7881402;
    const TApprovalResult r = CancelReduction(TApprovalFees::Unbooked, visit(), stale, "3");
    EXPECT_EQ(r.Message, "取消减免金额不能大于该项目已减免的金额,请重新操作!");
    EXPECT_EQ(testdb::scalar("select XMDJ00 || '/' || JMJE00 from YJ_YWMX00 where ID0000 = 7881402"), "13.0000/2.00");
    // a charged order is no longer touched
    testdb::exec("update YJ_YW0000 set SFDJH0 = 1 where YJDJH0 = 7881301");
    // 1 is within the 2.00 still reduced, so the amount would be acceptable; the refusal comes
    // from the order having been charged.
    EXPECT_EQ(CancelReduction(TApprovalFees::Unbooked, visit(), stale, "1").Message, "该医技单已经收费,不能再调整减免金额!");
    EXPECT_EQ(AdjustReduction(stale, "0").Message, "该医技单已经收费,不能再调整减免金额!");
}

TEST_F(Approvals, UnbookedApprovalLowersPricesToTheCent) {
    TApprovalRegistration v = visit();
    // the whole visit: B超 80 first by the reduction order, then the rest
    const TApprovalResult r = BookApproval(TApprovalFees::Unbooked, v, 0, "81.005");
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    // 81.01 is spent in order: 80.00 brings this price to zero, and the remaining 1.01 goes to the
    // next line, whose price falls from 10 to 8.99 and whose reduction grows from 5.00 to 6.01.
    EXPECT_EQ(testdb::scalar("select XMDJ00 || '/' || JMJE00 from YJ_YWMX00 where ID0000 = 7881401"), "0.0000/80.00");
    EXPECT_EQ(testdb::scalar("select XMDJ00 || '/' || JMJE00 from YJ_YWMX00 where ID0000 = 7881402"), "8.9900/6.01")
        << "81.005 is booked as 81.01";
    // What can still be reduced is 8.99 plus 2 × 5.00, or 18.99, far below 100.
    EXPECT_EQ(BookApproval(TApprovalFees::Unbooked, v, 0, "100").Message, "减免金额不能大于该病人可减免的金额,请重新操作!");
}

TEST_F(Approvals, AnAdjustmentToZeroLeavesTheList) {
    TfrmMZSF_WJZFYJMTZ w;
    w.edICKH00->setText("KVJM7881");
    w.ListRegistrations();
    ASSERT_EQ(w.Reductions().size(), 2);
    EXPECT_TRUE(w.btnTZJM->isEnabled());
    // Picks the line with quantity 2 by its id, whichever of the two rows it is in.
    int drips = w.Reductions()[0].LineId == 7881403 ? 0 : 1;
    w.dbgReductions->setCurrentCell(drips, 0);
    DialogHook::pushAnswer(QString("0"));
    w.btnTZJMClick();
    bool prompt = false;
    // The prompt names the item and its old reduction, written without trailing zeros as 2. It is
    // searched for because the success message is recorded as well.
    for (const DialogHook::Shown& s : DialogHook::shown()) prompt |= s.text == "静脉输液_新减免金额(旧2)!";
    EXPECT_TRUE(prompt);
    EXPECT_TRUE(shownTexts().contains("调整减免金额成功！"));
    ASSERT_EQ(w.Reductions().size(), 1);
    EXPECT_EQ(w.Reductions()[0].LineId, 7881402);
    // The 2.00 given back is spread over a quantity of 2, so the unit price rises by 1, from 5 to
    // 6.
    EXPECT_EQ(testdb::scalar("select XMDJ00 || '/' || JMJE00 from YJ_YWMX00 where ID0000 = 7881403"), "6.0000/0.00");
    // upward past what the item allows is refused
    DialogHook::clear();
    w.dbgReductions->setCurrentCell(0, 0);
    DialogHook::pushAnswer(QString("11"));
    w.btnTZJMClick();
    EXPECT_TRUE(shownTexts().contains("新减免金额不能大于该项目允许减免的金额,请重新操作!"));
    SaveWindowShot(w, "kavrel-wjzfyjmtz.png");
}

TEST_F(Approvals, AnOldCheckUpRegistrationIsStillListed) {
    // Registrations whose GHLB00 equals this parameter are listed whatever their date. Of the two
    // old ones seeded next, class '9' must appear and class '1' must not.
    LoadedParameters.XT_TJGHLB = "9";
    testdb::exec("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00, GHLB00, THBZ00, GHYXTS, SFYY00) values"
                 " (7883, 'KV0000007883', 7881, '20200101', 2001, '9', '1', 1, 'N'),"
                 " (7884, 'KV0000007884', 7881, '20200102', 2001, '1', '1', 1, 'N')");
    const QList<TApprovalRegistration> r = ListApprovalRegistrations("KVJM7881", QDate::currentDate().addDays(-2), QDate::currentDate());
    QStringList numbers;
    for (const TApprovalRegistration& g : r) numbers << g.RegNo;
    // The comparison also fixes the order: the old check-up registration comes before today's.
    EXPECT_EQ(numbers, QStringList({"KV0000007883", "KV0000007881"}));
    EXPECT_TRUE(ListApprovalRegistrations("NOSUCHCARD", QDate::currentDate(), QDate::currentDate()).isEmpty());
    testdb::exec("delete from SF_BRXXB0 where GHID00 in (7883, 7884)");
}

// The supervisor finds the five entries under 费用管理 and each opens its window.
TEST_F(Reductions, TheSupervisorOpensTheFiveEntriesFromTheMenu) {
    // Declared outside the inner block, so the main window is destroyed before the menu session
    // ends.
    MenuTestSession session;
    {
        auto main = std::make_unique<TfrmMain>();
        main->show();
        // The first two entries open the same window class and differ in their caption, so the
        // class alone does not tell them apart.
        const struct {
            const char* action;
            const char* windowClass;
            const char* caption;
        } entries[] = {{"Action_FY_JM", "TfrmZYSF_FYXX00_JianMian", "门诊费用减免处理"},
                       {"Action_FY_YH", "TfrmZYSF_FYXX00_JianMian", "门诊费用优惠处理"},
                       {"Action_FY_YJJFYJMSP", "TfrmMZSF_FYJMSP", "已记账费用减免审批"},
                       {"Action_FY_WJJFYJMSP", "TfrmMZSF_WJZFYJMSP", "未记账费用减免审批"},
                       {"Action_FY_WJJFYJMTZ", "TfrmMZSF_WJZFYJMTZ", "未记账费用减免调整"}};
        for (const auto& e : entries) {
            // Adds the action's name to failures inside the loop, which would otherwise point to
            // the same lines for each entry.
            SCOPED_TRACE(e.action);
            EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption)) << "in the supervisor's menu";
            const QList<QWidget*> opened = OpenFromMenu(*main, e.action, e.windowClass);
            ASSERT_EQ(opened.size(), 1);
            for (QWidget* w : opened) w->close();
            // Deferred deletions normally wait for the event loop, which this test does not enter.
            // Flushing them here removes the closed window before the next entry is opened, which
            // matters where two entries share a window class.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

}  // namespace test_reductions
