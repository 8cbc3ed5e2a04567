/*
 * Checks the windows that show a patient's account, a settlement and the fee lines behind it, and
 * the search list that opens, prints and downloads from them. One set of rows in the database
 * feeds the tests, written by insertRows() and taken away by removeRows(), so nearly every
 * expected figure can be worked out from those inserts. Tests load a window directly, through
 * another window's action or through the window registry, then read its data sets and labels.
 * Dialogs are answered or driven by entries queued before the call that shows them.
 */
#include "../insurance/insurancefixture.h"
#include "cards/patientaccount.h"
#include "cards/patientsearch.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/printgrid.h"
#include "printing/printframe.h"
#include "shell/windowregistry.h"
#include "testdb.h"
#include "windowshot.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace test_patientaccount {

namespace {

// A patient of the demo's kind (hospital demo: 刘一): an account, two payments, today's open fees
// and an earlier settlement 97510001 of two documents on two days, the consultation reduced. The
// other card tests empty the patient tables, so the rows are the fixture's own.
const qint64 kPatient = 9751;
// The same number also serves as a payment, an invoice and a fee document. That fee document is
// the open one of today and does not belong to this settlement, whose documents are 97510011 and
// 97510012.
const qint64 kSettlement = 97510001;

// Dates count back from today, in the text form the tables hold, because the account view
// separates today's open fees from earlier ones.
QString day(int back) { return QDate::currentDate().addDays(-back).toString("yyyyMMdd"); }

// Reads the data set behind the grid, as display text and in its row order, so that a comparison
// checks formatting and sorting as well.
QStringList column(const TDBGridEh* grid, const char* field) {
    QStringList out;
    for (int r = 0; r < grid->DataSet()->RecordCount(); ++r) out << grid->DataSet()->DisplayText(r, field);
    return out;
}

// For windows opened by an action whose return value the test does not take. If several of the
// type are visible the last one found wins; with none the result is null.
template <class T>
T* shownWindow() {
    T* found = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<T*>(t); w && w->isVisible()) found = w;
    return found;
}

// The order matters: the fee lines are found through the patient's documents, so they must go
// before the documents do. Selecting by patient also removes the document 97519001 that the period
// test adds. The two account kinds in BM_BRJFLB stay, which is why their insert tolerates a
// conflict.
void removeRows() {
    testdb::exec("delete from sf_jzmx00 where JZDH00 = 97510001; delete from sf_jzb000 where JZDH00 = 97510001;"
                 " delete from SF_PJSYQK where PJH000 = 97510001;"
                 " delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 = 9751);"
                 " delete from SF_BRFY00 where BRID00 = 9751; delete from SF_BRXXB0 where BRID00 = 9751;"
                 " delete from SF_BRJFB0 where BRID00 = 9751; delete from SF_BRZHXX where BRID00 = 9751;"
                 " delete from BM_BRXXB0 where BRID00 = 9751; delete from BM_YYSFXM where SFXMID between 97501 and 97503;"
                 " delete from BM_FPXM00 where FPXMID between 9751 and 9753; delete from BM_YGBM00 where YGBH00 = 9751");
}

void insertRows() {
    removeRows();
    // arg() fills the lowest marker first, so %0 to %4 become day(0) to day(4). The figures belong
    // together: payments of 500 and -200 leave the balance 300; the open document has 1 + 10 = 11;
    // the settled ones have 1 + 5 + 1 = 7 and 5, together 12, which less the reduction of 2 makes
    // 10. Changing one amount means changing its partners and the expectations below.
    testdb::exec(QStringLiteral(
        "insert into BM_BRJFLB (JFLBID, JFLBMC) values (0, '门诊费用'), (1, '门诊预交金') on conflict do nothing;"
        "insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, CZBZ00) values (9751, '测试收费员', 'T9751', '1');"
        "insert into BM_FPXM00 (FPXMID, XMMC00) values (9751, '挂号费'), (9752, '诊查费'), (9753, '材料费');"
        "insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00, MZFPID) values"
        " (97501, '挂号费', 1, 9751), (97502, '诊查费', 5, 9752), (97503, '病历工本费', 1, 9753);"
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, CZY000) values"
        " (9751, 'MZ0000009751', '周账户', '男', '19800315', 1, '0', 9751);"
        "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00, KHRQ00, KHSJ00) values"
        " (9751, 1, 300, 300, 0, '0', '%4', '08:40:12');"
        "insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0) values"
        " (97510001, 1, 9751, 1, 500, '%4', '08:40:12', 1, '现金', '0', 9751),"
        " (97510002, 1, 9751, 1, -200, '%1', '16:05:40', 1, '现金', '1', 9751),"
        " (97510003, 1, 9751, 1, 0, '%1', '16:06:00', 1, '现金', '0', 9751);"
        "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00) values"
        " (97511, '000000097511', 9751, '%3', 2001), (97512, '000000097512', 9751, '%0', 2001);"
        "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, MZH000, JFLBID, CZRQ00, CZSJ00, CZYXM0) values"
        " (97510001, 9751, 0, 97512, '000000097512', 0, '%0', '09:05:00', '测试收费员'),"
        " (97510011, 9751, 97510001, 97511, '000000097511', 0, '%3', '09:12:30', '测试收费员'),"
        " (97510012, 9751, 97510001, 97511, '000000097511', 0, '%2', '10:05:00', '测试收费员');"
        "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, HJJE00, XMMC00, XMDJ00, XMSL00, ZFJE00) values"
        " (97510001, 1, 97501, 1, '挂号费', 1, 1, 1), (97510001, 2, 97502, 10, '诊查费', 10, 1, 10),"
        " (97510011, 1, 97501, 1, '挂号费', 1, 1, 1), (97510011, 2, 97502, 5, '诊查费', 5, 1, 5),"
        " (97510011, 3, 97503, 1, '病历工本费', 1, 1, 1), (97510012, 1, 97502, 5, '诊查费', 5, 1, 5);"
        "insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, FZPJH0, PJXH00, BRID00, XM0000, XB0000, BRZJE0, ZFJE00, JMJE00,"
        " XJJE00, CZY000, SFDY00, PJZT00) values"
        " (97510001, 1, '门诊发票', 97510001, '0990001', 9751, '周账户', '男', 12, 10, 2, 10, 9751, 'Y', '0');"
        "insert into sf_jzb000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, ZFJE00) values"
        " (97510001, 97510001, 97511, 9751, '%2', '10:20:31', 9751, 12, 10);"
        "insert into sf_jzmx00 (JZDH00, XH0000, XMBH00, XMMC00, XMJE00, JMJE00, JMYY00, JMSHR0) values"
        " (97510001, 1, 1, '挂号费', 1, 0, null, null), (97510001, 2, 2, '诊查费', 10, 2, '复诊减免', '测试审核员'),"
        " (97510001, 3, 3, '材料费', 1, 0, null, null)")
                     .arg(day(0), day(1), day(2), day(3), day(4)));
    testdb::exec("call kv_pj_complete_papers()");
}

QString lastText() { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }

// Closes the windows that delete themselves on closing, which the views open on their own. Windows
// without that flag, such as a test's local ones, are left to their owner.
void closeOpenedWindows() {
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->testAttribute(Qt::WA_DeleteOnClose)) t->close();
}

class PatientAccount : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        insertRows();
    }
    // The windows go first, while the rows and the database they were loaded from are still there.
    void TearDown() override {
        closeOpenedWindows();
        DialogHook::clear();
        removeRows();
        DbTest::TearDown();
    }
};

TEST_F(PatientAccount, AccountViewListsAccountPaymentsAndFeesOfThePatient) {
    TfrmMZSF_BRXX00_ZHXX00 w;
    w.edBRXM00->setText("周账户");
    ASSERT_TRUE(w.LoadAccount(kPatient));
    EXPECT_EQ(column(w.gridAccounts, "ZYE000"), QStringList({"300.00"}));
    EXPECT_EQ(column(w.gridAccounts, "KHRQ00"), QStringList({day(4)}));
    EXPECT_EQ(column(w.gridAccounts, "CZYXM0"), QStringList({"测试收费员"})) << "who booked the first movement";
    // newest first, each with the balance it left
    EXPECT_EQ(column(w.gridPayments, "JFBZMC"), QStringList({"退费", "交费"}));
    // The third payment, of 0, is in the table but must not be listed.
    EXPECT_EQ(column(w.gridPayments, "JFJE00"), QStringList({"-200.00", "500.00"}));
    // A running balance read from the bottom: 500 after the first payment, then 500 - 200 = 300,
    // which agrees with the account itself.
    EXPECT_EQ(column(w.gridPayments, "BRYE00"), QStringList({"300.00", "500.00"}));
    EXPECT_EQ(column(w.gridOpenFees, "DJH000"), QStringList({"97510001"}));
    EXPECT_EQ(column(w.gridOpenFees, "HJJE00"), QStringList({"11.00"}));
    EXPECT_EQ(column(w.gridOpenLines, "XMMC00"), QStringList({"挂号费", "诊查费"}));
    EXPECT_EQ(column(w.gridSettledFees, "DJH000"), QStringList({"97510012", "97510011"})) << "newest first";
    // The lines follow the current row. After loading that is the newest document, 97510012, with
    // its single line; moving to row 1 brings the three lines of 97510011.
    EXPECT_EQ(column(w.gridSettledLines, "XMMC00"), QStringList({"诊查费"}));
    w.gridSettledFees->SetCurrentCell(1, 0);
    EXPECT_EQ(column(w.gridSettledLines, "HJJE00"), QStringList({"1.00", "5.00", "1.00"}));
    EXPECT_TRUE(w.actShowSettlement->isEnabled());

    TfrmMZSF_BRXX00_ZHXX00 nobody;
    // An unknown patient is no error: the view loads with empty lists and merely switches the
    // settlement action off.
    ASSERT_TRUE(nobody.LoadAccount(99999999));
    EXPECT_FALSE(nobody.actShowSettlement->isEnabled());
    EXPECT_EQ(nobody.gridPayments->DataSet()->RecordCount(), 0);
    for (int tab = 0; tab < 4; ++tab) {
        w.PageControl1->setCurrentIndex(tab);
        SaveWindowShot(w, QStringLiteral("kavrel-brxx00-zhxx00-%1.png").arg(tab).toLatin1().constData());
    }
}

TEST_F(PatientAccount, SettlementViewNamesItsPatientAndOpensTheItemsLines) {
    TfrmMZSF_BRXX00_ZHXX00 account;
    account.edBRXM00->setText("别的名字");  // the settlement view reads the patient itself
    ASSERT_TRUE(account.LoadAccount(kPatient));
    account.ShowSettlement();
    auto* s = shownWindow<TfrmZYSF_SHOW00_JZXX00>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->edBRXM00->text(), "周账户");
    EXPECT_EQ(s->edBRCSRQ->text(), "1980年03月15日");
    EXPECT_EQ(s->edMRN000->text(), "MZ0000009751");
    EXPECT_EQ(column(s->DBGrid1, "ZJE000"), QStringList({"12.00"}));
    EXPECT_EQ(column(s->DBGrid1, "JMJE00"), QStringList({"2.00"}));
    // The amount due is the total less the reduction, 12 - 2 = 10.
    EXPECT_EQ(column(s->DBGrid1, "HJYS00"), QStringList({"10.00"}));
    EXPECT_EQ(column(s->DBGrid1, "CZYXM0"), QStringList({"测试收费员"}));
    EXPECT_EQ(column(s->DBGrid2, "XMMC00"), QStringList({"挂号费", "诊查费", "材料费"}));
    EXPECT_EQ(column(s->DBGrid2, "JMYY00"), QStringList({"", "复诊减免", ""}));
    EXPECT_EQ(column(s->DBGrid3, "PJXH00"), QStringList({"0990001"}));
    EXPECT_EQ(column(s->DBGrid3, "SFDYMC"), QStringList({"是"}));
    SaveWindowShot(*s, "kavrel-show00-jzxx00.png");

    // 诊查费 was charged on both days; its lines by date
    s->DBGrid2->SetCurrentCell(1, 0);
    // The detail belongs to the current row of the items, so the row has to be chosen before the
    // call.
    auto* d = qobject_cast<TfrmZYSF_ZYBRFY_TJMX00*>(s->ShowItemDetail());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->edZYH000->text(), "000000097511");
    EXPECT_EQ(d->edXM0000->text(), "周账户");
    EXPECT_EQ(d->edHZFY00->text(), "诊查费");
    // Here the upper choice is the days, oldest first, and DBGrid1 holds the lines of the day
    // selected. Both charges of 5.00 come from different documents of the settlement.
    EXPECT_EQ(column(d->DBGrid2, "CZRQ00"), QStringList({day(3), day(2)}));
    EXPECT_EQ(column(d->DBGrid2, "AMOUNTTEXT"), QStringList({"5.00", "5.00"}));
    EXPECT_EQ(column(d->DBGrid1, "DJH000"), QStringList({"97510011"}));
    d->DBGrid2->SetCurrentCell(1, 0);
    EXPECT_EQ(column(d->DBGrid1, "DJH000"), QStringList({"97510012"}));
    // The total covers the selected day alone; both days together would make 10.00.
    EXPECT_EQ(d->lblTotal->text(), "合计:5.00");
    SaveWindowShot(*d, "kavrel-zybrfy-tjmx00-settlement.png");

    // 材料费 is the invoice item of the record book
    s->DBGrid2->SetCurrentCell(2, 0);
    auto* m = qobject_cast<TfrmZYSF_ZYBRFY_TJMX00*>(s->ShowItemDetail());
    ASSERT_NE(m, nullptr);
    // The settlement's row carries the invoice item's name, while the detail shows the fee item
    // charged: 97503 points to invoice item 9753, which is 材料费.
    EXPECT_EQ(column(m->DBGrid1, "XMMC00"), QStringList({"病历工本费"}));

    TfrmZYSF_ZYBRFY_TJMX00 none;
    // The settlement exists but has no such item, which gives false and a message in place of an
    // empty window.
    EXPECT_FALSE(none.LoadBySettlement(kSettlement, "西药费"));
    EXPECT_EQ(lastText(), "系统查找不到该费用所属的明细费用信息!");
    TfrmZYSF_SHOW00_JZXX00 unknown;
    EXPECT_FALSE(unknown.LoadSettlement(0));
    EXPECT_EQ(lastText(), "系统查找不到该结账单的信息!");
}

TEST_F(PatientAccount, FeeDetailOfAPeriodIsBoundAndSummedExactly) {
    // ten lines of 0.10 and one whose fee item has no invoice item, on a day of their own
    testdb::exec(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, CZRQ00, CZSJ00) values (97519001, %1, 0, '%2', '08:00:00');"
                                "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, HJJE00, XMMC00) select 97519001, g, 97502, 0.10, '诊查费'"
                                " from generate_series(1, 10) g;"
                                "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, HJJE00, XMMC00) values (97519001, 11, 987654, 1234.50, '外院项目')")
                     .arg(kPatient)
                     .arg(day(10)));
    // The first period takes both settled documents, 3 + 1 lines and 7 + 5 = 12. The next two move
    // the start around the document of 10:05: from 10:00 it counts, from 10:06 it does not. Empty
    // bounds mean no limit, giving 2 + 4 + 11 = 17 lines and 11 + 12 + 1235.50 = 1258.50, open and
    // settled fees alike.
    struct Case {
        QString from, fromTime, to, toTime;
        int lines;
        const char* total;
    } cases[] = {
        {day(3), "00:00:00", day(2), "23:59:59", 4, "合计:12.00"},
        {day(2), "10:00:00", day(2), "23:59:59", 1, "合计:5.00"},
        {day(2), "10:06:00", day(2), "23:59:59", 0, "合计:0.00"},
        {day(10), "00:00:00", day(10), "23:59:59", 11, "合计:1,235.50"},
        {"", "", "", "", 17, "合计:1,258.50"},
        {"", "00:00:00", "' or '1'='1", "23:59:59", 0, "合计:0.00"},  // a value, not SQL
    };
    for (const Case& c : cases) {
        TfrmZYSF_ZYBRFY_TJMX00 w;
        w.PatientId = kPatient;
        // The order differs from that of Case: both dates come first, then both times.
        w.Period = {c.from, c.to, c.fromTime, c.toTime};
        ASSERT_TRUE(w.LoadFeeDetails());
        // The list of days serves the settlement's view and has no use for a period.
        EXPECT_TRUE(w.DBGrid2->isHidden());
        EXPECT_EQ(w.DBGrid1->DataSet()->RecordCount(), c.lines) << c.from.toStdString() << " " << c.fromTime.toStdString();
        EXPECT_EQ(w.lblTotal->text(), c.total) << c.from.toStdString();
        EXPECT_EQ(w.lblCount->text(), QStringLiteral("次数:%1").arg(c.lines));
        if (c.lines == 11) {
            EXPECT_EQ(w.edHZFY00->text(), "诊查费");
            EXPECT_EQ(column(w.DBGrid1, "XMMC00").last(), "外院项目") << "a line without invoice item is shown";
            SaveWindowShot(w, "kavrel-zybrfy-tjmx00-period.png");
        }
    }
    }

TEST_F(PatientAccount, OtherWindowsOpenTheViewsThroughTheRegistry) {
    TWindowRequest r;
    r.className = "TfrmZYSF_ZYBRFY_TJMX00";
    // The request gives dates without times, and the days count in full: the document of 10:05 on
    // the last day is included, so the total is 7 + 5 = 12.
    r.args = {{"Label1", "门诊号"}, {"ZYH000", "MZ0000009751"}, {"XM0000", "周账户"}, {"CWH000", "男"}, {"BRID00", "9751"},
              {"QSRQ00", day(3)}, {"JZRQ00", day(2)}};
    std::unique_ptr<QWidget> fee(CreateRegisteredWindow(r));
    auto* f = qobject_cast<TfrmZYSF_ZYBRFY_TJMX00*>(fee.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Label1->text(), "门诊号");
    EXPECT_EQ(f->Total(), Money::parse("12"));
    // The same class takes its other form when the request names a settlement and an invoice item;
    // the total is then that item's alone.
    r.args = {{"JZDH00", QString::number(kSettlement)}, {"FPXMMC", "挂号费"}};
    fee.reset(CreateRegisteredWindow(r));
    ASSERT_NE(fee, nullptr);
    EXPECT_EQ(qobject_cast<TfrmZYSF_ZYBRFY_TJMX00*>(fee.get())->Total(), Money::parse("1"));

    r = TWindowRequest();
    r.className = "TfrmZYSF_SHOW00_JZXX00";
    r.args = {{"JZDH00", "123"}};
    // A window whose data cannot be loaded is not handed out, so a caller of the registry has to
    // expect null.
    EXPECT_EQ(CreateRegisteredWindow(r), nullptr) << "no such settlement";
    r.args = {{"JZDH00", QString::number(kSettlement)}};
    std::unique_ptr<QWidget> settlement(CreateRegisteredWindow(r));
    ASSERT_NE(settlement, nullptr);

    r = TWindowRequest();
    r.className = "TfrmMZSF_BRXX00_ZHXX00";
    r.args = {{"BRID00", "9751"}, {"BRXM00", "周账户"}, {"BRBLH0", "MZ0000009751"}};
    std::unique_ptr<QWidget> account(CreateRegisteredWindow(r));
    auto* a = qobject_cast<TfrmMZSF_BRXX00_ZHXX00*>(account.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->edBRBLH0->text(), "MZ0000009751");
    EXPECT_EQ(a->gridSettledFees->DataSet()->RecordCount(), 2);
}

// The search list's buttons: the account view, its prints and the record front page.
class SearchList : public PatientAccount {
protected:
    // The patient's rows must exist before the list searches for them. A current row is then
    // chosen, since the detail and front page buttons act on it.
    void SetUp() override {
        PatientAccount::SetUp();
        saved = LoadedParameters;
        LoginSession.OperatorName = "演示收费员";
        ASSERT_TRUE(list.Load(BuildPatientSearch({{"BRBLH0", "MZ0000009751"}})));
        list.show();
        list.DBGrid1->SetCurrentCell(0, 0);
    }
    void TearDown() override {
        LoadedParameters = saved;
        PatientAccount::TearDown();
    }
    TfrmMZSF_ShowDetailBRXX00 list;
    TLoadedParameters saved;
};

TEST_F(SearchList, DetailOpensTheAccountViewWhosePrintsAreTheCurrentTab) {
    // The fixture has already selected the row; these buttons depend on it.
    EXPECT_TRUE(list.btnDetail->isEnabled());
    EXPECT_TRUE(list.btnFrontPage->isEnabled());
    auto* a = qobject_cast<TfrmMZSF_BRXX00_ZHXX00*>(list.ShowDetail());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->edBRXM00->text(), "周账户");
    EXPECT_EQ(a->edBRCSRQ->text(), "1980年03月15日");
    EXPECT_EQ(a->PatientId, kPatient);
    TempFolder dir;
    const QString pdf = dir.file("payments.pdf");
    // One title for each tab, in tab order: the patient's name followed by what the tab shows.
    const char* titles[] = {"周账户帐户信息", "周账户交费信息", "周账户未结算费用信息", "周账户已结算费用信息"};
    for (int tab = 0; tab < 4; ++tab) {
        a->PageControl1->setCurrentIndex(tab);
        QString title, footer;
        int rows = 0;
        // The driver is queued before Print() because it runs inside that call, while the print
        // window is open. It copies what it needs into the locals, and reject() ends the window so
        // that Print() returns. For a window of another type it leaves at once, the title stays
        // empty and the check below fails.
        DialogHook::pushDriver([&](QWidget* w) {
            auto* p = qobject_cast<TfrmPrintGrid*>(w);
            if (!p) return;
            title = p->Input.Title;
            footer = p->Input.Note1;
            // Despite its name this holds the number of pages, and one is expected for each tab.
            rows = p->Sheet.ToDocument().pageCount();
            p->Sheet.ToDocument().pageImage(0, 100).save(QStringLiteral("/tmp/kavrel-brxx00-zhxx00-print-%1.png").arg(tab));
            if (tab == 1) {  // the payments as printed, read back from the PDF
                AddPdfPrinter("PDF 打印机", pdf);
                // PrintSheet asks for a printer, so the answer is queued first. The PDF printer is
                // removed right after, so that the other tabs and tests do not find it.
                DialogHook::pushAnswer(QStringLiteral("PDF 打印机"));
                p->PrintSheet();
                RemovePdfPrinters();
            }
            p->reject();
        });
        a->Print();
        EXPECT_EQ(title, titles[tab]);
        EXPECT_EQ(footer, "制单:______   审核:______   制表时间:" + QDate::currentDate().toString("yyyy-MM-dd"));
        EXPECT_EQ(rows, 1);
    }
    QProcess text;
    // The text is taken from the finished file, which shows that the amounts reach the paper and
    // not just the preview.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(page.contains("周账户交费信息")) << page.toStdString();
    EXPECT_TRUE(page.contains("-200.00")) << page.toStdString();
    QProcess::execute("pdftoppm", {"-png", "-r", "80", "-singlefile", pdf, "/tmp/kavrel-brxx00-zhxx00-payments-pdf"});
}

TEST_F(SearchList, FrontPageFollowsTheParameters) {
    SetPrintTemplateFolder(QString());
    LoadedParameters.SF_PRINTBLSYZDY = 0;
    LoadedParameters.SF_MZBLSYGS = "1";
    // With these two settings the call returns without a message, and no template is needed.
    list.PrintFrontPage();
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << "prints nothing";
    LoadedParameters.SF_MZBLSYGS = "2";
    TempFolder empty;
    // An empty folder makes the missing template certain, and the message proves that this setting
    // does try to print.
    SetPrintTemplateFolder(empty.path());
    list.PrintFrontPage();
    // Set back while the temporary folder still exists, so that later tests are not pointed to a
    // place that is gone.
    SetPrintTemplateFolder(QString());
    EXPECT_EQ(lastText(), "门诊病历首页模板不存在，请和管理员联系！") << "the front page report of the record number";
}

// Built on the exchange fixture and not on PatientAccount, so it inserts and removes the patient's
// rows itself.
class FeeDownload : public insurance_fixture::ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        insertRows();
        ASSERT_TRUE(list.Load(BuildPatientSearch({{"BRBLH0", "MZ0000009751"}})));
    }
    void TearDown() override {
        removeRows();
        ExchangeTest::TearDown();
    }
    TfrmMZSF_ShowDetailBRXX00 list;
};

TEST_F(FeeDownload, PeriodWithoutTheCommaAsksAgainAndAPeriodGetsTheTotal) {
    // In turn: no comma, no end date, dates with dashes, and three dates. Each must be turned down
    // before a request is written, so no simulated program is running yet.
    for (const char* bad : {"20261201 20261217", "20261201,", "2026-12-01,2026-12-17", "20261201,20261217,20261218"}) {
        DialogHook::clear();
        DialogHook::pushAnswer(QString::fromUtf8(bad));
        list.DownloadFees();
        EXPECT_EQ(lastText(), "请输入查询的起始和终止日期,以逗号隔开!") << bad;
        EXPECT_FALSE(QFile::exists(file("request.txt"))) << bad;
    }
    insurance_fixture::Sim sim(folder);
    ASSERT_TRUE(sim.started());
    scenario("[scenario]\nmode=normal\n");
    DialogHook::clear();
    DialogHook::pushAnswer(QStringLiteral("20261201,20261217"));
    list.DownloadFees();
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    const DialogHook::Shown& shown = DialogHook::shown().last();
    EXPECT_EQ(shown.text, "门诊收费下查询成功");
    // The name 张三 is not the selected patient's 周账户: the detail repeats the answer of the
    // interface program, with the period asked for.
    EXPECT_EQ(shown.detail, "门诊收费下查询成功\r\n门诊收费下载结果:病人张三,本次查询日期(20261201-20261217)内总费用为：356.8元");
    // A side effect of the download: the setting has been switched to 1 by the time it returns.
    EXPECT_EQ(LoginIniSettings.ReaderInInterface, "1");
    const QString log = QString::fromUtf8([&] {
        QFile f(file("yysfjk-sim.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    // The typed period has to arrive at the interface program in two separate fields, with the
    // start first.
    EXPECT_TRUE(log.contains("[mzmxxz] | request=TRUE | qsrq00=20261201 | jzrq00=20261217")) << log.toStdString();
}

}  // namespace
}  // namespace test_patientaccount
