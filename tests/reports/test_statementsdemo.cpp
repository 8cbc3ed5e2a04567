// The public-medical account-bill statistics as a new user finds them on the demo: the month's
// sheets of 公医记帐单 and 市公医记帐单 grouped by the demo's certificate heads and laid out in one
// block per sheet, the sums against the sheets' own invoices.
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridhelpers.h"
#include "printing/gridreport.h"
#include "foundation/ui/messages.h"
#include "reports/accountbills.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>

namespace test_statementsdemo {

// Checks two statistics windows by running their month query and comparing the result rows with
// sums taken straight from the invoice tables. The fixture puts a fixed operator into the shared
// LoginSession and restores the old one afterwards. A test fills the check list, sets the
// defaults, and only then lets the month helper set dates and press the query button. Expected
// figures come from SQL built on one shared invoice filter, so window and database are measured
// over the same invoices.
QString q(const QString& sql) { return testdb::scalar(sql); }
Money m(const QString& sql) { return Money::fromDbText(q(sql)); }

class StatementsDemo : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        // LoginSession is global: it is copied before the next lines overwrite it, and TearDown
        // puts the copy back for later tests.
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
    // 合并时间 from the 1st of the month, as the README has the user set it
    static void month(ReportWindow& w) {
        const QDate today = QDate::currentDate();
        w.edFromDate->setDate(QDate(today.year(), today.month(), 1));
        w.edToDate->setDate(today);
        // Cleared just before the click, so the assertion below sees only boxes raised by this
        // query. A failed ASSERT here ends this helper, not the calling test.
        DialogHook::clear();
        w.BtnQuery->click();
        ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    }
    // Returns the first row whose leading column equals the text, or -1; cell() does not check for
    // -1, so callers must know the row exists.
    static int rowOf(const TGridQuery* r, const QString& first) {
        for (int i = 0; i < r->RecordCount(); ++i)
            if (r->Field(i, 0).AsString() == first) return i;
        return -1;
    }
    static Money cell(const TGridQuery* r, int row, const QString& field) {
        return Money::fromDbText(r->Field(row, r->FieldIndex(field)).AsString());
    }
    // the invoices on the sheets of a category merged this month
    static QString sheetInvoices(int category, const QString& also = QStringLiteral("true")) {
        // Starts at "from", so the caller supplies the select list. The default "true" keeps the
        // trailing "and %2" valid. The extra condition is substituted last, so the % of a like
        // pattern is not scanned for place markers. Dates are YYYYMMDD text, whose string order is
        // date order.
        return QStringLiteral(" from SF_PJSYQK p join SF_GYJZDH h on h.GYJZD0 = p.GYJZD0 left join BM_BRXXB0 b on b.BRID00 = p.BRID00"
                              " where h.JZDLB0 = %1 and h.HBRQ00 between to_char(date_trunc('month', current_date), 'YYYYMMDD')"
                              " and to_char(current_date, 'YYYYMMDD') and p.PJZT00 = '0' and %2")
            .arg(category)
            .arg(also);
    }
    TLoginSession savedSession_;
};

TEST_F(StatementsDemo, TheMonthsSheetsCountUnderTheDemosHeads) {
    TFrmMZSF_GYJZDTJZT w;
    w.FillCheckList();
    w.SetUpDefaults();
    // Exact matching matters: "GY" is also contained in "GY52" and "SGY".
    for (const char* head : {"GY", "GY52", "SGY", "GF", "TY"})
        EXPECT_EQ(w.CheckList_BRLB->findItems(QString::fromLatin1(head), Qt::MatchExactly).size(), 1) << head;
    month(w);
    const TGridQuery* r = w.qryResult;
    // A number starting GY52 must count under GY52 alone, so GY excludes it; SGY needs no
    // exclusion because like 'GY%' is anchored at the start.
    struct Head {
        const char* head;
        const char* numbers;  // the certificate numbers the head takes (the longest head first)
    } heads[] = {{"GY52", "b.BRGFZH like 'GY52%'"},
                 {"GY", "b.BRGFZH like 'GY%' and b.BRGFZH not like 'GY52%'"},
                 {"SGY", "b.BRGFZH like 'SGY%'"}};
    for (const Head& h : heads) {
        SCOPED_TRACE(h.head);
        const int row = rowOf(r, QString::fromLatin1(h.head));
        ASSERT_GE(row, 0);
        // Still lacks its first select, which the uses below prepend. With union all, an invoice
        // on sheets of both categories would count twice, while the "in" sum takes its lines once.
        const QString both = sheetInvoices(1, h.numbers) + QStringLiteral(" union all select p.PJH000") + sheetInvoices(2, h.numbers);
        EXPECT_EQ(cell(r, row, "GHKS50"), m("select count(*) from (select p.PJH000" + both + ") x"));
        EXPECT_EQ(cell(r, row, "XMHJ00"),
                  m("select sum(s.XMJE00) from SF_PJSYMX s where s.PJH000 in (select p.PJH000" + both + ")"));
        // Keeps an empty month from passing as zero equals zero.
        EXPECT_GT(cell(r, row, "XMHJ00"), Money());
    }
    EXPECT_EQ(cell(r, rowOf(r, "SGY"), "XMHJ00"), Money::fromDbText("90.00")) << "冯市医's two invoices";
    // the bill count prints as a whole number, the amounts as money
    const GridPrintSource printed(w.grid);
    const int count = FindGridColumnIndex(w.grid, QStringLiteral("GHKS50")), amount = FindGridColumnIndex(w.grid, QStringLiteral("XMHJ00"));
    const int sgy = rowOf(r, "SGY");
    EXPECT_EQ(FormatAmount(Money::fromDbText(printed.Text(sgy, count)), printed.Mask(count)), "2");
    EXPECT_EQ(FormatAmount(Money::fromDbText(printed.Text(sgy, amount)), printed.Mask(amount)), "90.00");
    const int total = r->RecordCount() - 1;
    EXPECT_EQ(r->Field(total, 0).AsString(), "合  计");
    // No head condition here: the left join also keeps invoices whose patient matches none of the
    // three heads, so the total may exceed their sum.
    EXPECT_EQ(cell(r, total, "XMHJ00"),
              m("select sum(s.XMJE00) from SF_PJSYMX s where s.PJH000 in (select p.PJH000" + sheetInvoices(1) +
                " union all select p.PJH000" + sheetInvoices(2) + ")"));
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    SaveWindowShot(w, "c74-by-head.png");
}

TEST_F(StatementsDemo, EachSheetOfTheMonthIsABlockAndTheCitySheetStandsAlone) {
    TFrmMZSF_GYJZDTJZB w;
    w.FillCheckList();
    w.SetUpDefaults();
    month(w);
    // Taken once and read again after the second query, so the window must refill this same
    // object.
    const TGridQuery* r = w.qryResult;
    ASSERT_EQ(r->RecordCount(), 3) << "公医记帐单's sheet, 市公医记帐单's sheet, the total";
    EXPECT_EQ(w.sheet.RowCount(), 15);
    SaveWindowShot(w, "c74-by-group.png");
    const auto found = w.CheckList_BRLB->findItems(QStringLiteral("市公医记帐单"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    found.first()->setCheckState(Qt::Checked);
    month(w);
    // One sheet and the total remain, which makes row 1 the total compared below.
    ASSERT_EQ(r->RecordCount(), 2);
    EXPECT_EQ(w.sheet.Text(1, 1), "组号:1    记帐单数量：2    单位:元");
    // The parts add up: 6.00 paid by the patient plus 84.00 charged to the account gives 90.00.
    EXPECT_EQ(w.sheet.Text(4, 1), "总金额:90.00 自付金额：6.00 实际记帐：84.00");
    EXPECT_EQ(cell(r, 1, "XMHJ00"), m("select sum(s.XMJE00) from SF_PJSYMX s where s.PJH000 in (select p.PJH000" + sheetInvoices(2) + ")"));
}

}  // namespace test_statementsdemo
