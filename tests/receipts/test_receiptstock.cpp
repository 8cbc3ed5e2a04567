// Receipt stock as finance uses it: the book list by state with its papers, putting books into and
// out of use; the audit list of papers with its footers, mark and views; write-offs; and failed
// transfers sent again to the invoicing system's simulator. Every window opened from its menu.
#include "../printing/invoicingsim.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "insurance/exchange.h"
#include "platform/ickdll/ickdll.h"
#include "cards/cardreader.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "menuentries.h"
#include "printing/gridreport.h"
#include "printing/regslipfields.h"
#include "printing/reportpreview.h"
#include "printing/invoiceforms.h"
#include "printing/split/invoicesplit.h"
#include "printing/receipts/prepayreceipt.h"
#include "menusession.h"
#include "printing/invoicingsystem.h"
#include "receipts/receiptstock.h"
#include "receipts/receiptstockwindows.h"
#include "receipts/receiptwindows.h"
#include "receiptbooks_fixture.h"
#include "shell/mainwindow.h"
#include "shownboxes.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace test_receiptstock {

// Results come back as text, so expectations compare with strings: a count is "0" and not 0, and
// numbers from a window go through QString::number first.
static QString q(const QString& sql) { return testdb::scalar(sql); }

// Tests here work on real tables and change process-wide globals, so the fixture copies both aside
// and puts both back. A test that writes to a table other than the book table has to clean it
// itself or hold it in a KeptTables.
class ReceiptStockTest : public DbTest {
protected:
    // The two globals are saved before connectAs and the assignments to LoginSession, so TearDown
    // restores what was there before the test and not the values set here. The dialog hook is
    // switched on before any window exists, because message boxes and dialogs are recorded and
    // answered through it.
    void SetUp() override {
        DbTest::SetUp();
        receiptfixture::ResetBooks();
        DialogHook::activate();
        DialogHook::clear();
        savedSession_ = LoginSession;
        savedParams_ = LoadedParameters;
        connectAs(9);  // the finance operator holds the stock, audit and write-off rights
        LoginSession.SystemCode = QStringLiteral("4");
        LoginSession.HospitalShortName = QStringLiteral("示范一院");
        LoginSession.HospitalName = QStringLiteral("示范第一医院");
        LoginSession.DeptHospitalId = QStringLiteral("001");
        // With "if not exists", a copy left by a run that broke off is kept as it is. That copy
        // holds the rows from before the broken run, while BM_PJLYQK itself may still hold changed
        // ones.
        testdb::exec("create table if not exists kvt_books_kept as select * from BM_PJLYQK");
    }
    // The rollback comes first: a transaction left open by a test would still hold locks on the
    // rows that are restored further down.
    void TearDown() override {
        RollBackQuietly();
        DialogHook::clear();
        LoginSession = savedSession_;
        LoadedParameters = savedParams_;
        DbTest::TearDown();
        // The copy is dropped in the same call that restores from it. If it stayed, the next SetUp
        // would keep it instead of taking a new one, and later tests would be restored to an older
        // state.
        testdb::exec(testdb::RestoreRowsSql("BM_PJLYQK", "kvt_books_kept") + "; drop table kvt_books_kept");
        receiptfixture::ResetBooks();
        // This runs after the books are back, so papers a test left behind can make that same test
        // fail here, close to the cause, and not a later one.
        EXPECT_EQ(q("select count(*) from kv_pj_check_books()"), "0") << "every serial in one paper or recorded void";
    }
    // The button is found by its object name and the result goes straight to mouseClick, so the
    // name has to exist in the window. It is a real mouse click, so a disabled button does not
    // react, just as for a user.
    static void click(QWidget* w, const char* button) {
        QTest::mouseClick(w->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    // The book list row of book `id`; -1 when it is not listed.
    static int bookRow(TfrmMZSF_PJGL00& w, qint64 id) {
        // Row positions change with each query and filter, so tests look the row up again by its
        // key after a query and do not keep an index.
        for (int r = 0; r < w.qryBooks->RecordCount(); ++r)
            if (w.qryBooks->Field(r, w.qryBooks->FieldIndex(QStringLiteral("PJLYID"))).AsInt64() == id) return r;
        return -1;
    }
    // Making the row current is what drives the window: the in-use button's text and the list of
    // used papers follow it. A failed ASSERT leaves only this helper, not the calling test, so
    // after an unlisted id the test goes on with the row that was current before.
    static void chooseBook(TfrmMZSF_PJGL00& w, qint64 id) {
        const int r = bookRow(w, id);
        ASSERT_GE(r, 0) << id;
        w.DBGrid1->SetCurrentCell(r, 1);
    }
    TLoginSession savedSession_;
    TLoadedParameters savedParams_;
};

TEST_F(ReceiptStockTest, EachWindowOpensFromItsMenuEntry) {
    // Declared before the main window, so it is destroyed after it: the menu's session lasts as
    // long as the window that uses it.
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    const struct {
        const char *action, *caption, *cls;
    } entries[] = {{"Action_XT_PJGL00", "门诊票据领用管理", "TfrmMZSF_PJGL00"},
                   {"Action_JH_PJ", "门诊票据使用稽核", "TfrmMZSF_PJ0000_JH0000"},
                   {"Action_SF_PJHXGL", "门诊票据核销管理", "TFrmMZSF_PJHXGL"},
                   {"Action_FY_MZPJCXZR", "门诊票据重新转入", "TfrmMZSF_MZPJCXZR"}};
    for (const auto& e : entries) {
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption)) << e.action;
        OpenFromMenu(*main, e.action, e.cls);
        // The first call's result is dropped on purpose. The second returns the windows of that
        // class now open, so a count of 2 shows that a new window was made; an entry that brought
        // the old one to the front would give 1.
        const QList<QWidget*> two = OpenFromMenu(*main, e.action, e.cls);
        EXPECT_EQ(two.size(), 2) << e.action << ": a new window each time";
        for (QWidget* w : two) w->close();
    }
    // Qt deletes closed windows of this kind through a DeferredDelete event, which needs an event
    // loop that the test does not run. Sending these events by hand frees the windows while the
    // main window and the session still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The window's row count is compared with a count made directly in SQL from the same conditions,
// so the test does not depend on how many books the demo data holds.
TEST_F(ReceiptStockTest, TheStockWindowListsBooksByStateHolderAndType) {
    TfrmMZSF_PJGL00 w;
    w.show();
    EXPECT_EQ(w.edPJZT00->currentText(), "在用");
    EXPECT_FALSE(w.qryBooks->Active()) << "nothing is read until the first query";
    EXPECT_FALSE(w.btnEdit->isEnabled());
    // the demo's books are issued in the month it is loaded, the used-up one the month before
    const QDate from = AppClock::now().date().addMonths(-1);
    // Day 1 of the previous month takes in that whole month: on 15 March the period starts on 1
    // February, so a book issued on 3 February is still listed.
    w.edFromDate->setDate(QDate(from.year(), from.month(), 1));
    // The first four values go into the window's filters. The last is the matching SQL condition,
    // put straight after an "and": "true" adds no limit and "false" expects an empty list.
    const struct {
        const char *state, *type, *holder, *keeper;
        const char* where;
    } cases[] = {
        {"所有", "", "", "", "true"},
        {"在用", "", "", "", "SYBZ00 = 'Y' and nullif(trim(PJTZRQ), '') is null"},
        {"未用", "", "", "", "SYBZ00 = 'N' and nullif(trim(PJTZRQ), '') is null"},
        {"已用", "", "", "", "SYBZ00 = 'N' and nullif(trim(PJTZRQ), '') is not null"},
        {"所有", "门诊发票", "周敏", "", "PJLXBM = 1 and PJSYR0 in (211, 212)"},  // two of one name are not told apart
        {"所有", "", "", "系统管理员", "CZY000 = 9"},
        {"所有", "不存在的类别", "", "", "false"},
    };
    for (const auto& c : cases) {
        DialogHook::clear();
        w.edPJZT00->setCurrentText(QString::fromUtf8(c.state));
        // A type name that does not exist has to give an empty list. If the filter were dropped
        // instead, the last case would count all the books of the period.
        w.edPJLXMC->setCurrentText(QString::fromUtf8(c.type));
        w.edPJSYR0->setText(QString::fromUtf8(c.holder));
        w.edCZY000->setText(QString::fromUtf8(c.keeper));
        click(&w, "BitBtn1");
        // Issue dates are stored as YYYYMMDD text, which sorts in date order, so a plain text
        // "between" is a correct date range. The type codes in the condition are the limit the
        // window has even when no type is chosen.
        EXPECT_EQ(QString::number(w.qryBooks->RecordCount()),
                  q(QStringLiteral("select count(*) from BM_PJLYQK where PJLXBM in (0, 1, 2, 5, 7) and PJFFRQ between '%1' and "
                                   "to_char(current_date, 'YYYYMMDD') and ").arg(w.edFromDate->date().toString("yyyyMMdd")) + QString::fromUtf8(c.where)))
            << c.state << c.type << c.holder << c.keeper;
        EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    }
    // the state text and the colours of books out of use
    w.edPJLXMC->setCurrentText(QString());
    w.edPJSYR0->clear();
    w.edCZY000->clear();
    w.edPJZT00->setCurrentText(QStringLiteral("所有"));
    click(&w, "BitBtn1");
    EXPECT_EQ(w.qryBooks->DisplayText(bookRow(w, 506), "PJZT00"), "已用");
    // Red is a used-up book, blue one that is not in use but could be. A book in use has no colour
    // of its own, which the window reports as an invalid QColor so that the grid's default
    // applies.
    EXPECT_EQ(w.RowColour(bookRow(w, 506)), QColor(Qt::red));
    EXPECT_EQ(w.RowColour(bookRow(w, 502)), QColor(Qt::blue));
    EXPECT_FALSE(w.RowColour(bookRow(w, 504)).isValid());
    chooseBook(w, 506);
    // The button names the action and not the state: a book out of use offers to start it, a book
    // in use offers to stop it.
    EXPECT_EQ(w.BtnSave->text(), "启用(&F)");
    chooseBook(w, 504);
    EXPECT_EQ(w.BtnSave->text(), "停用(&F)");
    w.grab().save(QStringLiteral("/tmp/kvstock-books.png"));
}

// Book 501 is given the range 999 to 1002 and the papers "999" and "1000". Compared as text,
// "1000" sorts before "999", so a text range from "999" to "1002" would hold nothing. The list
// therefore has to find papers by their book and not by comparing serials.
TEST_F(ReceiptStockTest, TheUseListShowsEveryPaperOfTheChosenBook) {
    // papers of unequal width in one book: a range compared as text would miss the longer ones
    testdb::exec("update BM_PJLYQK set PJQSH0 = '999', PJZZH0 = '1002', PJDQH0 = '1001', PJFFRQ = '20261201' where PJLYID = 501;"
                 "update BM_PJLYQK set PJFFRQ = '20261201' where PJLYID = 1;"
                 "insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, PJLYID, CZY000, XM0000) values"
                 " (7710000001, 5, '999', 501, 1, '甲'), (7710000002, 5, '1000', 501, 1, '乙');"
                 "call kv_pj_complete_papers()");
    TfrmMZSF_PJGL00 w;
    w.show();
    w.edFromDate->setDate(QDate(2026, 11, 1));
    w.edPJZT00->setCurrentText(QStringLiteral("所有"));
    click(&w, "BitBtn1");
    // Ticking the box only shows the lower grid. Its query stays closed until the current book
    // changes, so a test has to move to another row before it reads qryUse.
    w.ckShowSY->setChecked(true);
    EXPECT_TRUE(w.DBGrid2->isVisible());
    EXPECT_FALSE(w.qryUse->Active()) << "filled at the next change of book";
    // Whichever row is current after the query, going to 504 and then to 501 makes sure that the
    // last step is a change of row, and that change fills the list.
    chooseBook(w, 504);
    chooseBook(w, 501);
    ASSERT_EQ(w.qryUse->RecordCount(), 2);
    EXPECT_EQ(w.qryUse->DisplayText(0, "XM0000"), "甲");  // "999" after "1000" as text, newest first
    chooseBook(w, 1);
    EXPECT_EQ(QString::number(w.qryUse->RecordCount()), q("select count(*) from SF_PJSYQK where PJLYID = 1"));
    // The fixture's copy holds the book table only, so papers inserted by hand are removed by the
    // test that inserted them.
    testdb::exec("delete from SF_PJSYQK where PJH000 in (7710000001, 7710000002)");
}

// The rule under test is at most one book in use for each pair of type and holder. Books 1 and 502
// share both, so 502 can start only after book 1 has been stopped.
TEST_F(ReceiptStockTest, PuttingABookIntoUseKeepsOneActiveBookPerTypeAndHolder) {
    testdb::exec("update BM_PJLYQK set PJFFRQ = '20261201' where PJLYID = 1");
    TfrmMZSF_PJGL00 w;
    w.show();
    w.edFromDate->setDate(QDate(2026, 1, 1));
    w.edPJZT00->setCurrentText(QStringLiteral("所有"));
    click(&w, "BitBtn1");
    // One round trip through the window: choose the book, queue the answer to the confirmation,
    // click, and return the texts of the boxes shown, one per line. Old boxes are cleared before
    // the click, so the result belongs to this click alone. The answer has to be queued first,
    // since the box appears while the click is still being handled.
    const auto toggle = [&](qint64 book, bool yes) {
        chooseBook(w, book);
        DialogHook::clear();
        DialogHook::pushAnswer(yes);
        click(&w, "BtnSave");
        return ShownBoxes();
    };
    const auto inUse = [](int book) { return q(QStringLiteral("select SYBZ00 from BM_PJLYQK where PJLYID = %1").arg(book)); };
    // 502 is DEMO's second invoice book while book 1 is in use
    EXPECT_EQ(toggle(502, true), "操作确认:确定要启用该票据类别对应的票据号吗? \n"
                                 "非法操作:数据重复,系统要求每一种票据类型对应一个收费员只能有且仅有一条有效的记录!");
    // The refusal came after the user had confirmed, so the table is read to make sure nothing was
    // written before the rule was checked.
    EXPECT_EQ(inUse(502), "N");
    EXPECT_EQ(toggle(502, false), "操作确认:确定要启用该票据类别对应的票据号吗? ") << "No changes nothing";
    // a used-up book is not put back
    EXPECT_EQ(toggle(506, true), "操作确认:确定要启用该票据类别对应的票据号吗? \n非法操作:该记录已经使用完,不能再启用!");
    EXPECT_EQ(inUse(506), "N");
    // out of use, then the other book in: each committed, the row stays current
    EXPECT_EQ(toggle(1, true), "操作确认:确定要停用该票据类别对应的票据号吗? 若停用,该收费员将无法使用该票据!");
    EXPECT_EQ(inUse(1), "N");
    // Switching a book reads the list again. The same book has to be current afterwards, or the
    // button's new text and the next click would apply to a different one.
    EXPECT_EQ(w.qryBooks->DisplayText(w.DBGrid1->Row(), "PJLYID"), "1");
    EXPECT_EQ(w.BtnSave->text(), "启用(&F)");
    EXPECT_EQ(toggle(502, true), "操作确认:确定要启用该票据类别对应的票据号吗? ");
    EXPECT_EQ(inUse(502), "Y");
    // Read from the table and not from the window: holder 1 ends with exactly one invoice book in
    // use after the exchange.
    EXPECT_EQ(q("select count(*) from BM_PJLYQK where PJSYR0 = 1 and PJLXBM = 1 and SYBZ00 = 'Y'"), "1");
    // an operator without the stock right is refused by the server whatever the window shows
    connectAs(1);
    // This calls the operation directly, without the window, to show that the right is checked
    // where the data is written and not only by a button that may be hidden or disabled.
    EXPECT_EQ(ReceiptStock::ToggleBookInUse(502, QStringLiteral("N")).kind, ReceiptStock::Outcome::Refused);
    EXPECT_EQ(inUse(502), "Y");
}

// One book goes through its whole life in the window: added, edited, then deleted. The same dialog
// class serves all three, and each time a queued driver fills it in and presses OK.
TEST_F(ReceiptStockTest, TheStockWindowAddsEditsAndDeletesThroughTheBookDialog) {
    LoadedParameters.SF_PJGDZS = QStringLiteral("100");
    LoadedParameters.ZY_PJLYXYLYQR = QStringLiteral("N");
    TfrmMZSF_PJGL00 w;
    w.show();
    w.edFromDate->setDate(QDate(2026, 1, 1));
    w.edPJZT00->setCurrentText(QStringLiteral("所有"));
    click(&w, "BitBtn1");
    const int before = w.qryBooks->RecordCount();
    // The driver is queued before the button is clicked, because the click returns only when the
    // dialog has closed. An ASSERT inside it ends the driver alone, not the test.
    DialogHook::pushDriver([](QWidget* d) {
        auto* e = qobject_cast<TfrmZYSF_PJGL00_Edit00*>(d);
        ASSERT_TRUE(e);
        e->edPJLXMC->setCurrentIndex(e->edPJLXMC->findText(QStringLiteral("收费员缴款单")));
        e->edPJQSH0->setText(QStringLiteral("5300001"));
        e->edPJZZH0->setText(QStringLiteral("5300100"));
        e->edPJDQH0->setText(QStringLiteral("5300001"));
        e->edPJSYR0->setText(QStringLiteral("周敏"));
        // The holder's number is given along with the name: the name belongs to both 211 and 212,
        // so the name alone would not say whose book this is.
        e->edZWXM00->setText(QStringLiteral("211"));
        QTest::mouseClick(e->btnOK, Qt::LeftButton);
    });
    click(&w, "btnAdd");
    ASSERT_EQ(w.qryBooks->RecordCount(), before + 1);
    // The new book's id is not known beforehand. It is found through the first serial, which the
    // test chose for this book.
    const QString id = q("select PJLYID from BM_PJLYQK where PJQSH0 = '5300001'");
    EXPECT_EQ(w.DBGrid1->Row(), w.qryBooks->RecordCount() - 1) << "the last row becomes current";

    // edit: the dialog comes filled from the row, the branch with it
    chooseBook(w, id.toLongLong());
    // The values are copied out while the dialog exists and checked after the click, when the
    // dialog is gone.
    QString branch, first;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* e = qobject_cast<TfrmZYSF_PJGL00_Edit00*>(d);
        ASSERT_TRUE(e);
        branch = e->Edt_YYID00->text();
        first = e->edPJQSH0->text();
        EXPECT_EQ(e->BookId, id.toLongLong());
        e->edPJZZH0->setText(QStringLiteral("5300200"));
        QTest::mouseClick(e->btnOK, Qt::LeftButton);
    });
    click(&w, "btnEdit");
    EXPECT_EQ(branch, "001");
    EXPECT_EQ(first, "5300001");
    EXPECT_EQ(q("select PJZZH0 from BM_PJLYQK where PJLYID = " + id), "5300200");
    // a cancelled dialog reads nothing again; delete removes the unused book
    chooseBook(w, id.toLongLong());
    DialogHook::pushDriver([](QWidget* d) {
        auto* e = qobject_cast<TfrmZYSF_PJGL00_Edit00*>(d);
        ASSERT_TRUE(e);
        // In the delete case the same dialog shows the record with its fields locked, so OK can
        // only confirm the deletion and cannot change the book.
        EXPECT_FALSE(e->edPJSSFY->isEnabled());
        QTest::mouseClick(e->btnOK, Qt::LeftButton);
    });
    click(&w, "btnDel");
    EXPECT_EQ(q("select count(*) from BM_PJLYQK where PJLYID = " + id), "0");
    EXPECT_EQ(bookRow(w, id.toLongLong()), -1);
    // a used-up book is refused before any dialog
    chooseBook(w, 506);
    // No driver is queued here. The refusal has to come as a plain box before a dialog is created,
    // and the two boxes are expected in the order of the two clicks.
    DialogHook::clear();
    click(&w, "btnEdit");
    click(&w, "btnDel");
    EXPECT_EQ(ShownBoxes(), "系统提示:该票据已停止使用,不能进行修改操作!\n系统提示:该票据已停止使用,不能进行删除操作!");
}

// ---- the audit --------------------------------------------------------------------------------

namespace {
// Papers of every kind on one day, outside every book: a valid invoice paid partly by card, a
// voided one whose settlement is known, one whose settlement is not ("abc"), a merged one and its
// reversal, a split one, an unprinted void, a serial left out with "-", a deposit paid in cash and
// by card, one worth nothing, and a hand-in sheet to audit.
void AuditPapers() {
    // Old rows with these keys are deleted first, so a run that broke off cannot cause duplicate
    // keys. The keys lie in one narrow range that the tests use to clean up. Paper 3 (30.00) and
    // paper 4 (-30.00) are the merged paper and its reversal, so they cancel out in the totals;
    // paper 7 carries the "-" serial and 99.00, an amount that would stand out if it were counted.
    testdb::exec(
        "delete from BM_JKB000 where JKDH00 = 7720;"
        "delete from SF_PJSYQK where PJH000 between 7720000001 and 7720000099;"
        "insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, CZY000, XM0000, XJJE00, YHKJE0, ZZJE00, DZQBJE, PJZT00, DYRQ00, DYSJ00,"
        " GHH000, BRID00) values"
        " (7720000001, 1, '7720001', 1, '稽甲', 10.00, 5.50, 0, 0, '0', '20251105', '09:00:00', null, null),"
        " (7720000002, 1, '7720002', 1, '稽乙', 20.00, 0, 0, 0, '1', '20251105', '09:05:00', null, null),"
        " (7720000003, 1, '7720003', 1, '稽丙', 30.00, 0, 0, 0, '2', '20251105', '09:10:00', null, null),"
        " (7720000004, 1, '7720004', 1, '稽丙', -30.00, 0, 0, 0, '2', '20251105', '09:11:00', null, null),"
        " (7720000005, 1, '7720005', 1, '稽丁', 40.00, 0, 0, 0, '3', '20251105', '09:20:00', null, null),"
        " (7720000006, 1, '7720006', 1, '票据作废', 0, 0, 0, 0, '1', '20251105', '09:30:00', null, null),"
        " (7720000007, 1, '-7720007', 1, '稽戊', 99.00, 0, 0, 0, '0', '20251105', '09:40:00', null, null),"
        " (7720000008, 7, '7720008', 1, '稽己', 100.00, 50.00, 0, 0, '0', '20251105', '10:00:00', null, null),"
        " (7720000009, 7, '7720009', 1, '稽庚', 0, 0, 0, 0, '0', '20251105', '10:05:00', null, null),"
        " (7720000010, 5, '7720010', 1, '', 0, 0, 0, 0, '0', '20251105', '11:00:00', null, null),"
        " (7720000011, 5, '7720011', 1, '', 0, 0, 0, 0, '1', '20251105', '11:05:00', null, null);"
        "call kv_pj_complete_papers();"
        "insert into BM_JKB000 (JKDH00, JKRQ00, JKSJ00, SFY000, CZY000, PJH000, PJXH00) values"
        " (7720, '20251105', '11:00:00', 1, 1, 7720000010, '7720010')");
}
// The audit window on the fixture's day; `ChooseRow` makes paper `id` current.
void OpenAuditDay(TfrmMZSF_PJ0000_JH0000& w) {
    w.show();
    w.edFromDate->setDate(QDate(2025, 11, 5));
    w.edToDate->setDate(QDate(2025, 11, 5));
}
// If the paper is not listed, the loop leaves the current row where it was. The result is
// therefore read back from the window: true means that this paper really is the current one.
bool ChooseRow(TfrmMZSF_PJ0000_JH0000& w, qint64 id) {
    for (int r = 0; r < w.qryUse->RecordCount(); ++r)
        if (w.qryUse->Field(r, w.qryUse->FieldIndex("PJH000")).AsInt64() == id) w.DBGridEh1->SetCurrentCell(r, 0);
    return w.Value("PJH000").toLongLong() == id;
}
}  // namespace

// One window goes through all the filters in turn, so the order of the steps matters: each block
// sets back the filter it changed before the next one starts. The dialog list is cleared once
// ahead of the empty-result cases and checked once after them.
TEST_F(ReceiptStockTest, TheAuditListsFiltersAndTotalsPapersToTheCent) {
    AuditPapers();
    LoadedParameters.SF_FPJHJZYHKPTSFXS = "Y";
    TfrmMZSF_PJ0000_JH0000 w;
    w.show();
    EXPECT_EQ(w.edFromTime->time(), QTime(0, 0, 1));
    EXPECT_EQ(w.edToTime->time(), QTime(23, 59, 59));
    EXPECT_EQ(w.edYYJC00->currentText(), "全 部");
    EXPECT_EQ(w.edPJLXMC->itemText(0), "所有票据");
    w.edFromDate->setDate(QDate(2025, 11, 5));
    w.edToDate->setDate(QDate(2025, 11, 5));
    w.edFromTime->setTime(QTime(9, 0, 0));
    w.edToTime->setTime(QTime(11, 59, 59));
    w.edCZY000->setText(QStringLiteral("演示收费员"));
    click(&w, "BtnQuery");
    // All eleven papers lie between 09:00:00 and 11:05:00 and belong to the operator typed in, so
    // neither the time limits nor the operator remove any of them.
    ASSERT_EQ(w.qryUse->RecordCount(), 11);
    EXPECT_TRUE(w.btnDetail->isEnabled());
    // the footers: ten papers (the "-" serial is listed, not counted), amounts exact
    EXPECT_EQ(w.FooterText("PLMC00"), "票据数:");
    EXPECT_EQ(w.FooterText("PJH000"), "10");
    EXPECT_EQ(w.FooterText("XM0000"), "票面合计:");
    // Cash is 10 + 20 + 30 - 30 + 40 + 100 = 170.00; the 99.00 of the "-" serial is left out, as
    // it is in the paper count.
    EXPECT_EQ(w.FooterText("XJJE00"), "170.00");
    // Card payments are 5.50 from the invoice and 50.00 from the deposit, which gives 55.50.
    EXPECT_EQ(w.FooterText("YHKJE0"), "55.50");
    // colours by state
    const auto row = [&](qint64 id) {
        for (int r = 0; r < w.qryUse->RecordCount(); ++r)
            if (w.qryUse->Field(r, w.qryUse->FieldIndex("PJH000")).AsInt64() == id) return r;
        return -1;
    };
    // The state alone does not decide the colour. Papers 2 and 6 are both voided but differ
    // because 6 was never printed, and papers 3 and 4 are both merged but differ by the sign of
    // the amount.
    EXPECT_EQ(w.TextColour(row(7720000002)), QColor(Qt::red));
    EXPECT_EQ(w.TextColour(row(7720000006)), QColor(Qt::magenta));
    EXPECT_EQ(w.TextColour(row(7720000003)), QColor(Qt::blue));
    EXPECT_EQ(w.TextColour(row(7720000005)), QColor(Qt::darkCyan));
    EXPECT_EQ(w.TextColour(row(7720000004)), QColor(Qt::darkGreen));
    EXPECT_FALSE(w.TextColour(row(7720000001)).isValid());
    // the state filter: merged lists only the positive paper here, the print source both
    const struct {
        // The two counts belong to two queries: the list on the screen and the source of the
        // printed report. They differ for merged papers, where the screen shows the positive paper
        // alone and the report also takes its reversal.
        const char* state;
        int main, print;
    } states[] = {{"有效的票据", 5, 5}, {"作废的票据", 3, 3}, {"合并的票据", 1, 2}, {"拆分的票据", 1, 1}, {"冲销的票据", 1, 1}};
    for (const auto& s : states) {
        // Choosing a state narrows both queries at once, without a click on the query button.
        w.CBPJZT->setCurrentText(QString::fromUtf8(s.state));
        EXPECT_EQ(w.qryUse->RecordCount(), s.main) << s.state;
        EXPECT_EQ(w.qryPrint->RecordCount(), s.print) << s.state;
    }
    w.CBPJZT->setCurrentIndex(0);
    // a type typed in, an end before the start, a branch of another hospital: nothing, no box
    DialogHook::clear();
    w.edToTime->setTime(QTime(8, 0, 0));
    // The period now runs from 09:00:00 to 08:00:00, which no paper can match. The window has to
    // show an empty list, a count of 0 and no detail button, not an error.
    click(&w, "BtnQuery");
    EXPECT_EQ(w.qryUse->RecordCount(), 0);
    EXPECT_EQ(w.FooterText("PJH000"), "0");
    EXPECT_FALSE(w.btnDetail->isEnabled());
    w.edToTime->setTime(QTime(11, 59, 59));
    w.edYYJC00->setCurrentIndex(w.edYYJC00->findText(QStringLiteral("示范东院")));
    click(&w, "BtnQuery");
    EXPECT_EQ(w.qryUse->RecordCount(), 0);
    // The branch filter applies to the list on the screen only; the source of the report ignores
    // it and still holds all eleven.
    EXPECT_EQ(w.qryPrint->RecordCount(), 11) << "the print source keeps every branch";
    w.edYYJC00->setCurrentIndex(w.edYYJC00->findText(QStringLiteral("示范一院")));
    click(&w, "BtnQuery");
    // A paper belongs to a branch through its cashier's department, so the expected number is
    // counted over the same join.
    EXPECT_EQ(QString::number(w.qryUse->RecordCount()),
              q("select count(*) from VW_SF_PJSYQK v join BM_BMBM00 d on d.BMBH00 = v.CZYKS0 and d.YYID00 = '001'"
                " where v.PJH000 between 7720000001 and 7720000099"))
        << "the cashiers' own branch lists their papers";
    // Without this check the comparison above would also pass if both sides were 0.
    EXPECT_GT(w.qryUse->RecordCount(), 0);
    w.edYYJC00->setCurrentIndex(0);
    // The quotes are part of the text to be searched for. If they were read as SQL, the condition
    // would match other papers or the statement would fail with a box; as plain text it matches no
    // record number.
    w.edBRBLH0->setText(QStringLiteral("abc' or '1'='1"));
    click(&w, "BtnQuery");
    EXPECT_EQ(w.qryUse->RecordCount(), 0);
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    w.edBRBLH0->clear();
    // the footers equal the server's own sums over the period
    click(&w, "BtnQuery");
    // The format gives two decimals and no padding, so the server's sum has the same form as the
    // footer, such as "170.00".
    EXPECT_EQ(w.FooterText("XJJE00"),
              q("select to_char(sum(XJJE00), 'FM9999990.00') from SF_PJSYQK where PJH000 between 7720000001 and 7720000099 and PJXH00 not like '-%'"));
    // with SF_FPJHJZYHKPTSFXS "N" an invoice row hides the transfer and card columns and their footers for good
    LoadedParameters.SF_FPJHJZYHKPTSFXS = "N";
    // The columns are rearranged when the current paper changes. Going to the deposit first makes
    // sure that the step to the invoice is a change of row.
    w.DBGridEh1->SetCurrentCell(row(7720000008), 0);
    w.DBGridEh1->SetCurrentCell(row(7720000001), 0);
    EXPECT_EQ(w.DBGridEh1->Columns(7)->Title(), "发票金额");
    EXPECT_FALSE(w.DBGridEh1->Columns(9)->Visible());
    EXPECT_EQ(w.FooterText("YHKJE0"), "");
    w.DBGridEh1->SetCurrentCell(row(7720000008), 0);
    EXPECT_EQ(w.DBGridEh1->Columns(7)->Title(), "现金金额");
    // Only the title of the amount column follows the paper type back and forth. The card column,
    // once hidden, stays hidden when a deposit becomes current again.
    EXPECT_FALSE(w.DBGridEh1->Columns(9)->Visible());
    w.grab().save(QStringLiteral("/tmp/kvaudit-list.png"));
    // the list's print: title, period and operator over the columns, footers exact
    LoadedParameters.SF_USER_PageWidth = "210";
    LoadedParameters.SF_USER_PageHeigh = "297";
    LoadedParameters.SF_USER_PageDirect = "1";
    LoadedParameters.SF_PJQKSFDYFS = "N";
    TfrmMZSF_PreviewSFRBB form;
    // The report is built from what the window holds now and rendered to pages in memory, without
    // a preview, so its text can be checked directly.
    w.BuildPrint(form);
    ReportDocument pages = RenderReport(form.Report);
    ASSERT_GE(pages.pageCount(), 1);
    pages.writePdf(QStringLiteral("/tmp/kvaudit-print.pdf"));
    const QString printed = pages.plainText();
    EXPECT_TRUE(printed.contains("示范一院门诊收费员缴款稽核统计表")) << printed.toStdString();
    const QList<ReportOp> total = pages.textsNamed(0, QStringLiteral("qrlbZGYS"));
    ASSERT_EQ(total.size(), 1);
    // The number of pages is known only when the whole report is laid out, so the label is read
    // through resolvedText, which gives the final number and not what the layout holds.
    EXPECT_EQ(pages.resolvedText(total.first(), 0), QString::number(pages.pageCount())) << "the total-pages label";
    EXPECT_TRUE(printed.contains("统计时间:2025-11-05 09:00:00 至 2025-11-05 11:59:59")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("稽丁"));
    EXPECT_TRUE(printed.contains("票面合计:")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("170.00")) << "the footers as the screen shows them";
    testdb::exec("delete from BM_JKB000 where JKDH00 = 7720; delete from SF_PJSYQK where PJH000 between 7720000001 and 7720000099");
}

// The mark goes through three steps on one sheet: set, refused when set a second time, and taken
// off. After that come the two papers that cannot be marked at all. The table is read after each
// step, so a box that appears together with a write would be noticed.
TEST_F(ReceiptStockTest, TheAuditMarkIsOneCheckedWriteOfAHandInSheet) {
    AuditPapers();
    TfrmMZSF_PJ0000_JH0000 w;
    OpenAuditDay(w);
    w.edPJLXMC->setCurrentText(QStringLiteral("收费员缴款单"));
    // Choosing a type runs the query by itself. Two papers of the fixture are hand-in sheets, the
    // good one and the voided one.
    ASSERT_EQ(w.qryUse->RecordCount(), 2);
    const auto choose = [&](qint64 id) { return ChooseRow(w, id); };
    choose(7720000010);
    // The two actions are switched on or off by this call from the state of the current paper. The
    // test triggers the actions without opening the menu, so it has to make the call itself, and
    // again after the state has changed.
    w.PrepareMenu();
    EXPECT_TRUE(w.actAudit->isEnabled());
    EXPECT_FALSE(w.actUnaudit->isEnabled());
    w.actAudit->trigger();
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // The parts are the flag 1, the operator 9 from SetUp, and "t", which is how PostgreSQL writes
    // true for "the date is today".
    EXPECT_EQ(q("select concat(QRBZ00, QRRY00, QRRQ00 = to_char(current_date, 'YYYYMMDD')) from BM_JKB000 where JKDH00 = 7720"),
              "19t");
    EXPECT_EQ(w.Value("QRBZ00"), "1") << "read again, the row stays current";
    w.PrepareMenu();
    EXPECT_FALSE(w.actAudit->isEnabled());
    // a second mark of the same kind (another auditor's window) is refused, nothing written
    EXPECT_EQ(ReceiptStock::MarkHandInSheet(7720000010, "1", true).kind, ReceiptStock::Outcome::Refused);
    w.actUnaudit->trigger();
    // concat skips nulls, so the single "0" shows that the operator and the date went along with
    // the flag when the mark was removed.
    EXPECT_EQ(q("select concat(QRBZ00, QRRY00, QRRQ00) from BM_JKB000 where JKDH00 = 7720"), "0");
    // a voided sheet and a paper of another type: the boxes, nothing written
    DialogHook::clear();
    choose(7720000011);
    w.MarkAudited(true);
    // The type filter is opened up first; under the hand-in type the invoice would not be listed
    // and could not be made current.
    w.edPJLXMC->setCurrentText(QStringLiteral("所有票据"));
    choose(7720000001);
    w.MarkAudited(true);
    EXPECT_EQ(ShownBoxes(), "提示:您所选择的门诊缴款发票已作废,不能进行审核!\n"
                            "提示:您所选择的票据不是门诊缴款发票,请选择门诊缴款发票类型后再进行本操作!");
    EXPECT_EQ(q("select QRBZ00 from BM_JKB000 where JKDH00 = 7720"), "0");
    testdb::exec("delete from BM_JKB000 where JKDH00 = 7720; delete from SF_PJSYQK where PJH000 between 7720000001 and 7720000099");
}

// Each case makes one paper current, calls one view and compares all the text shown, so a view
// that put up a second box or a different refusal would fail too.
TEST_F(ReceiptStockTest, TheAuditViewsRefuseWhatTheyCannotShow) {
    AuditPapers();
    TfrmMZSF_PJ0000_JH0000 w;
    OpenAuditDay(w);
    click(&w, "BtnQuery");
    const auto choose = [&](qint64 id) { return ChooseRow(w, id); };
    const struct {
        qint64 id;
        // The word chooses the method called in the loop below: "detail" and "settlement" have
        // their own branch, and anything else opens the fee list.
        const char* view;  // "detail", "settlement", "list"
        const char* box;
    } cases[] = {
        {7720000003, "detail", "系统提示:该发票被合并，系统不显示其详细信息!"},
        {7720000005, "detail", "系统提示:该发票是拆分的发票，系统不显示其详细信息!"},
        {7720000002, "detail", "系统提示:查看发票信息失败!原因:发票对应的结算单号已无效!"},  // no settlement: OLDPJH empty
        {7720000002, "settlement", "系统提示:查看发票信息失败!原因:发票对应的结算单号已无效!"},
        {7720000008, "settlement", "提示:您所选择的票据不是门诊发票,请选择门诊发票类型后再进行本操作!"},
        {7720000002, "list", "系统提示:该票据已作废，系统不显示其清单明细!"},
        {7720000003, "list", "系统提示:该票据为合并的票据，系统不显示其清单明细!"},
        {7720000005, "list", "系统提示:该票据为拆分票据，系统不显示其清单明细!"},
        {7720000001, "list", "系统提示:该票据已作废,系统不再显示其详细信息!"},  // no settlement behind it
        {7720000008, "detail", "系统提示:该票据已作废,系统不再显示其详细信息!"},  // a deposit without its payment record
        {7720000011, "detail", "系统提示:该票据已作废,系统不再显示其详细信息!"},  // a sheet paper without its sheet
    };
    for (const auto& c : cases) {
        DialogHook::clear();
        choose(c.id);
        // Makes sure the paper under test is current; otherwise the box checked below could belong
        // to the paper of the case before.
        ASSERT_EQ(w.Value("PJH000").toLongLong(), c.id);
        const QString view = QString::fromLatin1(c.view);
        if (view == u"detail") w.ShowReceiptDetail();
        else if (view == u"settlement") w.ShowSettlement();
        else w.ShowFeeList();
        EXPECT_EQ(ShownBoxes(), QString::fromUtf8(c.box)) << c.id << c.view;
    }
    testdb::exec("delete from BM_JKB000 where JKDH00 = 7720; delete from SF_PJSYQK where PJH000 between 7720000001 and 7720000099");
}

// An audit view must not pass for the original paper, so both copies are checked for their mark: a
// prefix before the serial on the slip and the reprint text on the hand-in sheet.
TEST_F(ReceiptStockTest, TheAuditViewsOpenASlipAndAHandInSheetAgainMarkedAsAuditCopies) {
    AuditPapers();
    // a voided slip found through its registration, paid partly by card: the paper amount shows
    testdb::exec("insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, CZY000, XM0000, XJJE00, YHKJE0, PJZT00, DYRQ00, DYSJ00, GHH000)"
                 " values (7720000020, 0, '7720020', 1, '稽辛', 5.00, 3.00, '1', '20251105', '09:50:00', '000000009851');"
                 "call kv_pj_complete_papers()");
    TfrmMZSF_PJ0000_JH0000 w;
    OpenAuditDay(w);
    click(&w, "BtnQuery");
    const auto choose = [&](qint64 id) { return ChooseRow(w, id); };
    // Collects the previews the user would see. Each call builds its own list, so the loops that
    // delete previews do not walk over Qt's list while it changes.
    const auto previews = [] {
        QList<TFormRpPreview*> out;
        for (QWidget* p : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFormRpPreview*>(p); f && f->isVisible()) out << f;
        return out;
    };
    ASSERT_TRUE(choose(7720000020));
    // For a slip the paper leads to its registration: the number comes from GHH000 and is what the
    // detail view uses to find the data to print.
    EXPECT_EQ(w.Value("OLDPJH"), "000000009851");
    DialogHook::clear();
    w.ShowReceiptDetail();
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(RegistrationSlipFields.SlipSerial, "[稽核]7720020") << "the copy stays marked whatever the invoice kind";
    EXPECT_EQ(RegistrationSlipFields.RegistrationNo, "000000009851");
    // The fee shown is the whole paper amount, 5.00 in cash plus 3.00 by card; the consultation
    // fee below stays at the 5.00.
    EXPECT_EQ(RegistrationSlipFields.FeeText, "8.00元");
    EXPECT_EQ(RegistrationSlipFields.ConsultationFee, "5.00");
    // The slip's previews are removed here, so that the count of one further down refers to the
    // hand-in sheet alone.
    for (TFormRpPreview* p : previews()) delete p;
    // a hand-in sheet's paper: its report with the reprint mark
    ASSERT_TRUE(choose(7720000010));
    DialogHook::clear();
    w.ShowReceiptDetail();
    const QList<TFormRpPreview*> shown = previews();
    ASSERT_EQ(shown.size(), 1) << ShownBoxes().toStdString();
    EXPECT_EQ(shown.first()->SerialText, "补打   7720010");
    for (TFormRpPreview* p : previews()) delete p;
    testdb::exec("delete from BM_JKB000 where JKDH00 = 7720; delete from SF_PJSYQK where PJH000 between 7720000001 and 7720000099");
}

namespace {
// The previews open now: each one's pages made, their text taken and the pages written as a PDF to
// look at (/tmp/STEM-N.pdf); the previews are then closed.
QStringList TakePreviews(const QString& stem) {
    // The open previews are collected first, because deleting one changes Qt's list of windows.
    // QPointer turns null if a preview disappears along with another, and the check in the loop
    // then skips it.
    QList<QPointer<TFormRpPreview>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormRpPreview*>(w); p && p->isVisible()) open << p;
    QStringList texts;
    int n = 0;
    for (TFormRpPreview* p : open)
        if (p) {
            // The pages are made only on this call; the document has to be complete before its
            // pages are counted, read or written.
            p->PreparePages();
            EXPECT_GE(p->Document().pageCount(), 1);
            texts << p->Document().plainText();
            EXPECT_TRUE(p->Document().writePdf(QStringLiteral("/tmp/%1-%2.pdf").arg(stem).arg(++n)));
            delete p;
        }
    return texts;
}
}  // namespace

// Three deposits are opened first, then an invoice and its fee list. What a deposit prints is
// decided by its payment records in SF_BRJFB0, which carry the paper's key, so papers and records
// are inserted as matching sets.
TEST_F(ReceiptStockTest, TheAuditViewsShowAnInvoiceItsFeeListAndADepositAsPages) {
    AuditPapers();
    // the fixture's deposit paid by cash and card, one worth nothing, and a refund, with their records
    testdb::exec("insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, CZY000, XM0000, XJJE00, YHKJE0, ZZJE00, DZQBJE, PJZT00, DYRQ00,"
                 " DYSJ00, BRID00) values (7720000012, 2, '7720012', 1, '稽壬', -20.00, 0, 0, 0, '0', '20251105', '10:10:00', 9761);"
                 "call kv_pj_complete_papers();"
                 "delete from SF_BRJFB0 where DJH000 between 7720001 and 7720009;"
                 "insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, PJH000, PLBH00) values"
                 " (7720008, 1, 9761, 1, 100.00, '20251105', '10:00:00', 1, '现金', '0', '7720000008', 7),"
                 " (7720008, 2, 9761, 1, 50.00, '20251105', '10:00:00', 8, '银行卡', '0', '7720000008', 7),"
                 " (7720009, 1, 9761, 1, 0, '20251105', '10:05:00', 1, '现金', '0', '7720000009', 7),"
                 " (7720002, 1, 9761, 1, -20.00, '20251105', '10:10:00', 1, '现金', '1', '7720000012', 2)");
    LoadedParameters.MZYJJD = "Y";  // a desk that prints deposits at once: the audit still only previews
    TfrmMZSF_PJ0000_JH0000 w;
    OpenAuditDay(w);
    click(&w, "BtnQuery");
    DialogHook::clear();
    ASSERT_TRUE(ChooseRow(w, 7720000008));
    w.ShowReceiptDetail();
    QStringList pages = TakePreviews(QStringLiteral("kvaudit-deposit"));
    // The deposit of 150.00 has two payment records, 100.00 in cash and 50.00 by card, and each
    // becomes a receipt of its own.
    ASSERT_EQ(pages.size(), 2) << "a receipt per payment method: " << ShownBoxes().toStdString();
    // the previews come in no fixed order
    const int cashPage = pages[0].contains("现金") ? 0 : 1;
    // cashPage is 0 or 1, so 1 - cashPage is always the other receipt, and both can be checked
    // whichever preview was found first.
    EXPECT_TRUE(pages[cashPage].contains("现金") && pages[cashPage].contains("100.00")) << pages[cashPage].toStdString();
    EXPECT_TRUE(pages[1 - cashPage].contains("银行卡") && pages[1 - cashPage].contains("50.00")) << pages[1 - cashPage].toStdString();
    for (const QString& page : pages) {
        EXPECT_TRUE(page.contains("补打7720008")) << page.toStdString();
        EXPECT_TRUE(page.contains("MZ0000009761")) << "the patient's record number";
    }
    ASSERT_TRUE(ChooseRow(w, 7720000009));
    w.ShowReceiptDetail();
    EXPECT_TRUE(TakePreviews(QStringLiteral("kvaudit-none")).isEmpty()) << "all amounts 0: no receipt";
    ASSERT_TRUE(ChooseRow(w, 7720000012));
    w.ShowReceiptDetail();
    pages = TakePreviews(QStringLiteral("kvaudit-refund"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("门诊预交金退款凭条")) << "a negative amount previews the refund receipt: " << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains("20.00") && pages[0].contains("补打7720012")) << pages[0].toStdString();
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();

    // the demo's invoice of today: the invoice marked as the audit's copy, then its fee list
    const QDate today = QDate::fromString(q("select DYRQ00 from SF_PJSYQK where PJH000 = 94711"), QStringLiteral("yyyyMMdd"));
    // The day is read from the paper and not from the clock, so the query finds it even when the
    // demo data was loaded on an earlier day.
    ASSERT_TRUE(today.isValid());
    LoadedParameters.SF_FPLXBZ0 = "0";
    LoadedParameters.SF_PJJHPJSFYZSFPQF = "Y";
    LoadedParameters.SF_USER_PageWidth = "210";
    LoadedParameters.SF_USER_PageHeigh = "297";
    LoadedParameters.SF_USER_PageDirect = "1";
    w.edFromDate->setDate(today);
    w.edToDate->setDate(today);
    click(&w, "BtnQuery");
    ASSERT_TRUE(ChooseRow(w, 94711));
    pages.clear();
    // The observer is handed the invoice previews while ShowReceiptDetail runs. Their text is
    // copied at once, so the checks below do not need the preview to exist any more.
    SetInvoicePreviewObserver([&](TFormRpPreview* p) {
        pages << p->Document().plainText();
        EXPECT_TRUE(p->Document().writePdf(QStringLiteral("/tmp/kvaudit-invoice-%1.pdf").arg(pages.size())));
    });
    w.ShowReceiptDetail();
    // The observer holds a reference to the local list of pages, so it has to be removed before
    // this test ends; an invoice previewed later would otherwise write to a list that is gone.
    SetInvoicePreviewObserver({});
    ASSERT_GE(pages.size(), 1) << ShownBoxes().toStdString();
    EXPECT_TRUE(pages[0].contains("(稽核)NO:0009470001")) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains("冯一"));
    EXPECT_EQ(SplitWindowMode, "3");
    QString listed;
    ReportOp caption, date;
    int listPages = 0;
    // ShowFeeList returns only after its preview is closed, so the code that reads the preview has
    // to be queued beforehand. It runs in the event loop that works while the preview is open,
    // takes what the checks need and closes the window, which lets the call below return.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<TFormRpPreview*>(t); p && p->isVisible()) {
                    p->PreparePages();
                    listPages = p->Document().pageCount();
                    listed = p->Document().plainText();
                    caption = p->Document().textsNamed(0, QStringLiteral("QRLabel4")).value(0);
                    date = p->Document().textsNamed(0, QStringLiteral("qrlbDate")).value(0);
                    p->Document().writePdf(QStringLiteral("/tmp/kvaudit-feelist.pdf"));
                    p->close();
                }
        },
        Qt::QueuedConnection);
    w.ShowFeeList();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The counter starts at 0 and is set only inside the queued code, so a 1 shows both that a
    // preview was opened and that the list fits on one page.
    EXPECT_EQ(listPages, 1) << ShownBoxes().toStdString();
    const QString lines = q("select count(*) from VW_SF_RQDMX8 where JZDH00 = 94711");
    EXPECT_EQ(lines, "2");
    EXPECT_TRUE(listed.contains("示范第一医院门诊费用清单")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("票据序号:0009470001")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("冯一"));
    EXPECT_EQ(q("select PJJE00 from VW_SF_PJSYQK where PJH000 = 94711"), "25");
    EXPECT_TRUE(listed.contains("合计金额: 25.00 元")) << listed.toStdString();
    EXPECT_FALSE(listed.contains("时间段:")) << "the period caption is emptied";
    // "结算日期:" whole: four characters and a colon of its size fit before the date, which keeps its place
    EXPECT_EQ(caption.text, "结算日期:");
    // Four full-width characters and a half-width colon need 4.5 times the font size, and 25.4 /
    // 72 turns points into millimetres. At 9 points that is about 14.3 mm.
    EXPECT_GE(caption.rect.width(), 4.5 * caption.font.pointSize * 25.4 / 72) << caption.rect.width();
    // The caption may be widened only as far as the start of the date; the 0.01 allows for
    // rounding in the layout.
    EXPECT_LE(caption.rect.right(), date.rect.left() + 0.01);
    // The names are joined with "|", so a name that contains spaces or commas stays in one piece
    // when the string is split again.
    for (const QString& item : q("select string_agg(trim(XMMC00), '|') from VW_SF_RQDMX8 where JZDH00 = 94711").split('|'))
        EXPECT_TRUE(listed.contains(item)) << item.toStdString();
    testdb::exec("delete from SF_BRJFB0 where DJH000 between 7720001 and 7720009;"
                 "delete from BM_JKB000 where JKDH00 = 7720; delete from SF_PJSYQK where PJH000 between 7720000001 and 7720000099");
}

// The audit with the simulated card reader at the desk.
class AuditCard : public ReceiptStockTest {
protected:
    // The reader is replaced by a simulator library that takes its card from a scenario file named
    // in the environment. The settings are filled in first and LoadCardReaderSettings comes last,
    // after the values it is meant to pick up. The base SetUp runs before all of it, so the
    // session it prepares can be adjusted here.
    void SetUp() override {
        ReceiptStockTest::SetUp();
        savedIni_ = LoginIniSettings;
        SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
        setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(dir.file("ICK_SIM.ini")).constData(), 1);
        TLoginIniSettings& s = LoginIniSettings;
        s.CardPorts = "1;";
        s.CardReaderModels = "MW-RD-Norvane;";
        s.PatientCardKinds = "SLE4442;";
        s.StaffCardKind = "SLE4442";
        s.InsuranceCardKind = "YB-CPUK";
        s.ReaderInInterface = s.AutoC = s.AutoO = s.ErrorDisplayMode = "0";
        s.InsuranceProgram.clear();
        s.RailwayProgram.clear();
        InsuranceProgramFlag = "N";
        LoginSession.HospitalId = "001";  // the demo's cards are this hospital's
        LoadCardReaderSettings();
    }
    void TearDown() override {
        unsetenv("KAVREL_ICK_SCENARIO");
        SetIckLibraryPath(QString());
        LoginIniSettings = savedIni_;
        // The card is put back into use here and not at the end of the test, so it happens even
        // when an ASSERT stops the test early.
        testdb::exec("update IC_YHXX00 set ZT0000 = '1' where ICKH00 = '1000001000001'");
        ReceiptStockTest::TearDown();
    }
    TempFolder dir;
    TLoginIniSettings savedIni_;
};

TEST_F(AuditCard, TheAuditListsThePapersOfTheCardReadOrTypedAtTheDesk) {
    // The simulated card is written before the window asks for it; its number is the one that
    // belongs to patient 1 in the demo data.
    dir.write("ICK_SIM.ini", "[card]\nkind=SLE4442\ncardno=1000001000001\n");
    const QString day = q("select min(DYRQ00) from SF_PJSYQK where BRID00 = 1");
    const QString papers = q("select count(*) from VW_SF_PJSYQK where BRID00 = 1 and DYRQ00 = '" + day + "'");
    ASSERT_NE(papers, "0");
    // Other patients need papers on the same day. Without them the list would look right even if
    // the card number were ignored.
    ASSERT_NE(q("select count(*) from VW_SF_PJSYQK where DYRQ00 = '" + day + "'"), papers) << "other patients' papers that day";
    TfrmMZSF_PJ0000_JH0000 w;
    w.show();
    w.edFromDate->setDate(QDate::fromString(day, QStringLiteral("yyyyMMdd")));
    w.edToDate->setDate(w.edFromDate->date());
    // A set holds each patient once, so one element means that all the rows belong to the same
    // patient, however many papers are listed.
    const auto listedPatients = [&] {
        QSet<QString> out;
        for (int r = 0; r < w.qryUse->RecordCount(); ++r) out << w.qryUse->Field(r, w.qryUse->FieldIndex("BRID00")).AsString();
        return out;
    };
    click(&w, "BtnReadK");
    EXPECT_EQ(w.edICKH00->text(), "1000001000001") << ShownBoxes().toStdString();
    EXPECT_EQ(QString::number(w.qryUse->RecordCount()), papers) << "the read runs the query";
    EXPECT_EQ(listedPatients(), QSet<QString>{"1"});

    // typed into the card edit and Enter: the same papers
    w.edICKH00->clear();
    click(&w, "BtnQuery");  // the list without the card's narrowing first
    // Shows that the narrowing from the card reading is gone, so the result after Enter comes from
    // the typed number and is not left over.
    ASSERT_GT(listedPatients().size(), 1);
    w.edICKH00->setFocus();
    QTest::keyClicks(w.edICKH00, QStringLiteral("1000001000001"));
    // Enter in the card edit runs the query by itself; no click on the query button follows.
    QTest::keyClick(w.edICKH00, Qt::Key_Return);
    EXPECT_EQ(w.edICKH00->text(), "1000001000001") << ShownBoxes().toStdString();
    EXPECT_EQ(listedPatients(), QSet<QString>{"1"});

    // a card no longer in use finds nothing
    testdb::exec("update IC_YHXX00 set ZT0000 = '2' where ICKH00 = '1000001000001'");
    // The number is still in the edit and only the card's state in the database has changed, so
    // this shows that the card is looked up again at each query.
    click(&w, "BtnQuery");
    EXPECT_EQ(w.qryUse->RecordCount(), 0);
}

// The walk starts at the settlement given and follows CXJZDH to the one it reverses, so the result
// has the newest first. It ends at 0, as for 7730001. In the loop, 7730005 leads to 7730006 and
// back to 7730005, and the walk stops there without listing it twice.
TEST_F(ReceiptStockTest, TheSettlementChainFollowsReversalsAndStopsAtALoop) {
    testdb::exec("delete from sf_jzb000 where JZDH00 between 7730001 and 7730009;"
                 "insert into sf_jzb000 (JZDH00, PJH000, CXJZDH, HJJE00) values"
                 " (7730001, 7730001, 0, 10), (7730002, 7730002, 7730001, -10), (7730003, 7730003, 7730002, 10),"
                 " (7730005, 7730005, 7730006, 1), (7730006, 7730006, 7730005, 1)");
    EXPECT_EQ(ReceiptStock::SettlementChain(7730003), "7730003,7730002,7730001");
    EXPECT_EQ(ReceiptStock::SettlementChain(7730001), "7730001");
    EXPECT_EQ(ReceiptStock::SettlementChain(7730005), "7730005,7730006") << "a loop in the data ends the walk";
    // A settlement that does not exist gives an empty chain, not a chain made of the number asked
    // for.
    EXPECT_EQ(ReceiptStock::SettlementChain(1), "");
    testdb::exec("delete from sf_jzb000 where JZDH00 between 7730001 and 7730009");
}

// These checks go over all the papers in the database and count the rows that break a rule, so the
// expected result is "0" whatever the demo data holds.
TEST_F(ReceiptStockTest, TheAuditViewOfAPaperIsInTheViewOnceAndRightToTheCent) {
    // The view joins other tables to the papers. Equal counts show that no join leaves a paper out
    // or lists it more than once, which would make the audit's totals wrong.
    EXPECT_EQ(q("select count(*) from VW_SF_PJSYQK"), q("select count(*) from SF_PJSYQK")) << "one row per paper";
    EXPECT_EQ(q("select count(*) from VW_SF_PJSYQK v join SF_PJSYQK p on p.PJH000 = v.PJH000"
                " where v.PJJE00 <> p.XJJE00 + p.ZZJE00 + p.YHKJE0 + p.DZQBJE"),
              "0");
    // a slip's registration, a voided invoice's settlement
    EXPECT_EQ(q("select count(*) from VW_SF_PJSYQK where PLBH00 = 0 and OLDPJH is distinct from nullif(trim(GHH000), '')"), "0");
    // OLDPJH is text because it holds a registration number for some papers and a settlement
    // number for others, so the settlement's key is turned into text for the comparison.
    EXPECT_EQ(q("select count(*) from VW_SF_PJSYQK v where PLBH00 = 1 and PJZT00 = '1' and OLDPJH is not null"
                " and not exists (select 1 from sf_jzb000 j where j.JZDH00::text = v.OLDPJH)"),
              "0");
}

// ---- write-offs -------------------------------------------------------------------------------

TEST_F(ReceiptStockTest, WriteOffsAreAddedModifiedAndDeletedThroughTheDialog) {
    testdb::KeptTables kept({QStringLiteral("BM_PJHXMX")});
    // The table is emptied so that the checks below can read it without a condition: the one row
    // they find is the one this test wrote.
    testdb::exec("delete from BM_PJHXMX; update BM_YGBM00 set YGXZ00 = '3' where YGBH00 = 211");
    TFrmMZSF_PJHXGL list;
    list.show();
    // Fills the dialog the way a user would: the cashier is found by number, the two serials give
    // the count, then come the amounts. A null count keeps the calculated one; any other value is
    // written over it.
    const auto fill = [](TFrmMZSF_PJHX00* d, const char* first, const char* last, const char* count, const char* total,
                         const char* valid, const char* validAmount, const char* voided, const char* voidAmount) {
        d->ExpComPJLX->setCurrentIndex(d->ExpComPJLX->findText(QStringLiteral("门诊发票")));
        d->edSFY->setEnterBh(true);
        d->edSFY->setInputFieldIndex(svBM);
        d->edSFY->LookupByText(q("select XKH000 from BM_YGBM00 where YGBH00 = 211"));
        d->EditQSH->setText(QString::fromLatin1(first));
        d->EditZZH->setText(QString::fromLatin1(last));
        d->UpdateCount();
        if (count) d->EditPJZS->setText(QString::fromLatin1(count));
        d->EditPJZJE->setText(QString::fromLatin1(total));
        d->EditYXPJS->setText(QString::fromLatin1(valid));
        d->EditYXPJJE->setText(QString::fromLatin1(validAmount));
        d->EditZFPJS->setText(QString::fromLatin1(voided));
        d->EditZFPJJE->setText(QString::fromLatin1(voidAmount));
    };
    QString shownCount, caption;
    // Texts are copied into variables outside the driver, because the dialog is gone when the
    // click on the list's button returns.
    DialogHook::pushDriver([&](QWidget* w) {
        auto* d = qobject_cast<TFrmMZSF_PJHX00*>(w);
        ASSERT_TRUE(d);
        caption = d->BtnOK->text();
        EXPECT_EQ(d->EditZFPJS->text(), "0");
        fill(d, "2110001", "2110100", nullptr, "1000.50", "98", "990.50", "2", "10.00");
        shownCount = d->EditPJZS->text();
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
    });
    click(&list, "BtnAdd");
    EXPECT_EQ(caption, "核销确认");
    // Both ends belong to the range: 2110100 - 2110001 + 1 = 100.
    EXPECT_EQ(shownCount, "100");
    EXPECT_EQ(ShownBoxes(), "Kavrel:核销成功!");
    ASSERT_EQ(list.qryHX->RecordCount(), 1) << "the list reads again after the dialog";
    // The record adds up in both ways: 98 + 2 papers give the 100 of the range, and 990.50 + 10.00
    // give the total of 1000.50. The operator's name comes from the session opened in SetUp.
    EXPECT_EQ(q("select concat(PJLYID, '|', PJZS00, '|', ZJE000, '|', SYRXM0, '|', CZRXM0, '|', XTSYBZ) from VW_SF_PJHXJL"),
              "0|100|1000.50|周敏|系统管理员|0");
    EXPECT_TRUE(list.BtnEdit->isEnabled());

    // modify: filled from the record, the book id 0 passed again
    DialogHook::clear();
    DialogHook::pushDriver([&](QWidget* w) {
        auto* d = qobject_cast<TFrmMZSF_PJHX00*>(w);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->BtnOK->text(), "修改确认");
        EXPECT_EQ(d->EditQSH->text(), "2110001");
        EXPECT_EQ(d->edSFY->text(), "周敏");
        EXPECT_EQ(d->BookId, "0");
        // The voided amount and the total have to change together: 990.50 + 10.5 = 1001. Changing
        // one alone would break the rule that the parts make up the total.
        d->EditZFPJJE->setText(QStringLiteral("10.5"));
        d->EditPJZJE->setText(QStringLiteral("1001"));
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
    });
    click(&list, "BtnEdit");
    EXPECT_EQ(ShownBoxes(), "Kavrel:修改成功!");
    EXPECT_EQ(q("select concat(ZFPJJE, '|', ZJE000, '|', PJLYID) from BM_PJHXMX"), "10.50|1001.00|0");

    // the second range may not meet the first
    DialogHook::clear();
    // 2110050 to 2110149 is again 100 papers and its amounts add up, so the overlap with the
    // stored range, from 2110050 to 2110100, is the only reason left to refuse it.
    DialogHook::pushDriver([&](QWidget* w) {
        auto* d = qobject_cast<TFrmMZSF_PJHX00*>(w);
        fill(d, "2110050", "2110149", nullptr, "100", "100", "100", "0", "0");
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
    });
    click(&list, "BtnAdd");
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().title, "操作失败");
    // The server's own message is in the detail of the box, and the title only says that the
    // operation failed. The check looks for the word for overlapping and not for the whole
    // sentence.
    EXPECT_TRUE(DialogHook::shown().first().detail.contains("重叠")) << DialogHook::shown().first().detail.toStdString();
    EXPECT_EQ(q("select count(*) from BM_PJHXMX"), "1");

    // delete: the fields shown, the record gone
    DialogHook::clear();
    DialogHook::pushDriver([&](QWidget* w) {
        auto* d = qobject_cast<TFrmMZSF_PJHX00*>(w);
        EXPECT_EQ(d->BtnOK->text(), "删除确认");
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
    });
    click(&list, "BtnDelete");
    EXPECT_EQ(ShownBoxes(), "Kavrel:删除成功!");
    EXPECT_EQ(q("select count(*) from BM_PJHXMX"), "0");
    // With the last record deleted there is nothing to edit, so the button is switched off again.
    EXPECT_FALSE(list.BtnEdit->isEnabled());

}

// The checks work in two layers. The dialog stops at the first empty or zero field with a box of
// its own; what gets past it is checked for consistency by the server, which is called here
// without the dialog so that the client cannot stop the value first.
TEST_F(ReceiptStockTest, AWriteOffThatDoesNotAddUpIsRefusedByTheClientOrTheServer) {
    testdb::KeptTables kept({QStringLiteral("BM_PJHXMX")});
    testdb::exec("delete from BM_PJHXMX; update BM_YGBM00 set YGXZ00 = '3' where YGBH00 = 211");
    // the client's boxes first, in their order
    const struct {
        // The rows follow the order in which the dialog checks its fields. The fields before the
        // one under test are filled in, so the box named in the last column is the first one that
        // can appear.
        const char *type, *first, *last, *count, *total, *valid, *validAmount, *voided, *voidAmount;
        const char* box;
    } client[] = {
        {"", "1", "10", "10", "1", "1", "1", "0", "0", "请选择票据类型!"},
        {"门诊发票", "", "10", "10", "1", "1", "1", "0", "0", "\"票据的起始号\"不能为空!"},
        {"门诊发票", "1", "", "10", "1", "1", "1", "0", "0", "\"票据的起始号\"不能为空!"},
        {"门诊发票", "5", "4", "0", "1", "1", "1", "0", "0", "\"票据张数\"及\"总金额\"不能为空!"},
        {"门诊发票", "1", "10", "10", "", "1", "1", "0", "0", "\"票据张数\"及\"总金额\"不能为空!"},
        {"门诊发票", "1", "10", "10", "1", "", "1", "0", "0", "\"有效票据数\"及\"有效金额\"不能为空!"},
        {"门诊发票", "1", "10", "10", "1", "10", "1", "", "0", "\"作废票据数\"及\"作废金额\"不能为空!"},
    };
    for (const auto& c : client) {
        TFrmMZSF_PJHX00 d;
        d.show();
        d.ExpComPJLX->setCurrentIndex(d.ExpComPJLX->findText(QString::fromUtf8(c.type)));
        d.edSFY->setEnterBh(true);
        d.edSFY->setInputFieldIndex(svBM);
        d.edSFY->LookupByText(q("select XKH000 from BM_YGBM00 where YGBH00 = 211"));
        d.EditQSH->setText(QString::fromLatin1(c.first));
        d.EditZZH->setText(QString::fromLatin1(c.last));
        d.EditPJZS->setText(QString::fromLatin1(c.count));
        d.EditPJZJE->setText(QString::fromLatin1(c.total));
        d.EditYXPJS->setText(QString::fromLatin1(c.valid));
        d.EditYXPJJE->setText(QString::fromLatin1(c.validAmount));
        d.EditZFPJS->setText(QString::fromLatin1(c.voided));
        d.EditZFPJJE->setText(QString::fromLatin1(c.voidAmount));
        DialogHook::clear();
        d.BtnOKClick();
        EXPECT_EQ(ShownBoxes(), QStringLiteral("Kavrel:") + QString::fromUtf8(c.box)) << c.box;
    }
    {
        // The loop above always chooses a cashier, so the case without one needs its own dialog.
        TFrmMZSF_PJHX00 d;
        d.show();
        d.ExpComPJLX->setCurrentIndex(d.ExpComPJLX->findText(QStringLiteral("门诊发票")));
        DialogHook::clear();
        d.BtnOKClick();
        EXPECT_EQ(ShownBoxes(), "Kavrel:请选择\"收费员\"!");
    }
    // the server's refusals: rolled back, nothing stored
    ReceiptStock::WriteOff base;
    // The base record is correct in itself: 109 - 100 + 1 = 10 papers, 9 + 1 = 10 valid and
    // voided, 90 + 10 = 100.00. Each case changes one field of it, so the refusal can be traced to
    // that field.
    base.flag = "0";
    base.typeCode = 1;
    base.typeName = "门诊发票";
    base.cashier = 211;
    base.first = "100";
    base.last = "109";
    base.count = "10";
    base.total = "100.00";
    base.validCount = "9";
    base.validAmount = "90";
    base.voidCount = "1";
    base.voidAmount = "10";
    base.fromDate = "20261201";
    base.toDate = "20261210";
    const struct {
        const char* field;
        const char* value;
        // A part of the server's message that is typical of the rule broken; it shows that the
        // value was refused for the expected reason and not by some other check.
        const char* refusal;
    } server[] = {
        {"count", "0.0", "票据张数"},        {"count", "1.2.3", "不是正确的数字"}, {"count", "9", "(终止号－起始号＋1)"},
        {"validCount", "8", "之和不等于\"票据张数\""}, {"voidAmount", "-10", "不是正确的数字"},
        {"validAmount", "90.001", "两位小数"},   {"toDate", "20261130", "不能晚于"},  {"first", "1a", "只能是数字"},
    };
    for (const auto& s : server) {
        // A fresh copy for each case, so a wrong value does not carry over into the next one.
        ReceiptStock::WriteOff w = base;
        w.id = GetSequenceValue("SQ_BM_PJHXMX_HXID");
        const QString f = QString::fromLatin1(s.field), v = QString::fromUtf8(s.value);
        if (f == u"count") w.count = v;
        else if (f == u"validCount") w.validCount = v;
        else if (f == u"voidAmount") w.voidAmount = v;
        else if (f == u"validAmount") w.validAmount = v;
        else if (f == u"toDate") w.toDate = v;
        else if (f == u"first") w.first = v;
        const ReceiptStock::Outcome o = ReceiptStock::SaveWriteOff(w);
        EXPECT_EQ(o.kind, ReceiptStock::Outcome::Failed) << s.field << s.value;
        EXPECT_TRUE(o.text.contains(QString::fromUtf8(s.refusal))) << o.text.toStdString();
    }
    EXPECT_EQ(q("select count(*) from BM_PJHXMX"), "0");
    // The unchanged record is accepted, which shows that the refusals above came from the changed
    // fields and not from something in the base.
    base.id = GetSequenceValue("SQ_BM_PJHXMX_HXID");
    EXPECT_TRUE(ReceiptStock::SaveWriteOff(base).ok());
    // The second attempt gets a new id, so it is refused because of the range of serials and not
    // because of a repeated key.
    base.id = GetSequenceValue("SQ_BM_PJHXMX_HXID");
    EXPECT_EQ(ReceiptStock::SaveWriteOff(base).kind, ReceiptStock::Outcome::Failed) << "one range written off twice";
    EXPECT_EQ(q("select count(*) from BM_PJHXMX"), "1");

}

TEST_F(ReceiptStockTest, TheWriteOffDialogSendsTheCountAsTypedAndOnlyAChosenCashier) {
    testdb::KeptTables kept({QStringLiteral("BM_PJHXMX")});
    testdb::exec("delete from BM_PJHXMX; update BM_YGBM00 set YGXZ00 = '3' where YGBH00 = 211");
    const auto fill = [](TFrmMZSF_PJHX00& d, const char* count) {
        d.ExpComPJLX->setCurrentIndex(d.ExpComPJLX->findText(QStringLiteral("门诊发票")));
        d.edSFY->setEnterBh(true);
        d.edSFY->setInputFieldIndex(svBM);
        d.edSFY->LookupByText(q("select XKH000 from BM_YGBM00 where YGBH00 = 211"));
        d.EditQSH->setText(QStringLiteral("1"));
        d.EditZZH->setText(QStringLiteral("10"));
        d.UpdateCount();  // leaving the last serial
        EXPECT_EQ(d.EditPJZS->text(), "10");
        // The count is typed over after the range has been counted. If OK counted the range again,
        // the 10 would replace the typed value and neither case below would be refused.
        d.EditPJZS->setText(QString::fromLatin1(count));
        d.EditPJZJE->setText(QStringLiteral("10"));
        d.EditYXPJS->setText(QStringLiteral("10"));
        d.EditYXPJJE->setText(QStringLiteral("10"));
    };
    {
        // a count of 0 typed after the range was counted is the client's refusal, not the range's 10
        TFrmMZSF_PJHX00 d;
        d.show();
        fill(d, "0");
        DialogHook::clear();
        d.BtnOKClick();
        EXPECT_EQ(ShownBoxes(), "Kavrel:\"票据张数\"及\"总金额\"不能为空!");
    }
    {
        // 0.0 passes the client and the server refuses it
        TFrmMZSF_PJHX00 d;
        d.show();
        fill(d, "0.0");
        DialogHook::clear();
        d.BtnOKClick();
        ASSERT_EQ(DialogHook::shown().size(), 1);
        EXPECT_EQ(DialogHook::shown().first().title, "操作失败");
        EXPECT_TRUE(DialogHook::shown().first().detail.contains("票据张数")) << DialogHook::shown().first().detail.toStdString();
        // The user can correct the value and try again without entering everything a second time.
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
    }
    EXPECT_EQ(q("select count(*) from BM_PJHXMX"), "0");

    // a name typed over the loaded cashier without a pick is no cashier: nothing is sent
    ReceiptStock::WriteOff w;
    // The record is stored directly and not through the dialog. It adds up (serials 1 to 10, ten
    // valid, none voided), so the refusal later can only be about the cashier.
    w.id = GetSequenceValue("SQ_BM_PJHXMX_HXID");
    w.flag = "0";
    w.typeCode = 1;
    w.typeName = "门诊发票";
    w.cashier = 211;
    w.first = "1";
    w.last = "10";
    w.count = w.total = w.validCount = w.validAmount = "10";
    w.voidCount = w.voidAmount = "0";
    w.fromDate = w.toDate = "20261201";
    ASSERT_TRUE(ReceiptStock::SaveWriteOff(w).ok());
    TFrmMZSF_PJHX00 d;
    // The flag and the id are set before show(), because the dialog fills itself from the stored
    // record when it is shown.
    d.OperationFlag = "1";
    d.WriteOffId = QString::number(w.id);
    d.show();
    ASSERT_EQ(d.edSFY->text(), "周敏");
    d.edSFY->setFocus();
    // Selecting everything makes the typed letters replace the loaded name. The edit then holds
    // text with no person chosen behind it, and the cashier loaded earlier must not be sent in its
    // place.
    d.edSFY->selectAll();
    QTest::keyClicks(d.edSFY, "zz");
    DialogHook::clear();
    d.BtnOKClick();
    EXPECT_EQ(ShownBoxes(), "Kavrel:请选择\"收费员\"!");
    // The stored cashier and count are unchanged, so the refusal came before anything was written.
    EXPECT_EQ(q("select concat(PJSYR0, '|', PJZS00) from BM_PJHXMX"), "211|10");
}

// ---- re-transfer ------------------------------------------------------------------------------

class Retransfer : public ReceiptStockTest {
protected:
    // Runs as operator 1, the cashier whose transfers failed, and no longer as the finance
    // operator of the base fixture. The simulator has to be running before the tests use the
    // invoicing system. The serial of paper 94711 is copied aside, because a successful retry
    // replaces it.
    void SetUp() override {
        ReceiptStockTest::SetUp();
        kept_.emplace(QStringList{QStringLiteral("sf_zrkpqk")});
        testdb::exec("delete from sf_zrkpqk");
        connectAs(1);
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        kp_.emplace();
        LoadedParameters.SF_SFQYCZPJKPJK = LoadedParameters.SF_QYKPXT = "Y";
        LoadedParameters.SF_KP_FPZRDYMS = 1;
        kp_->account("CLERK7", "kpuser1", "8801", "s3cret", "1");
        testdb::exec("create table if not exists kvt_paper_94711 as select PJH000, PJXH00 from SF_PJSYQK where PJH000 = 94711;"
                     "delete from sf_zrkpqk where jzdh00 in (94711, 94721) or ghh000 = '7740'");
    }
    // The simulator is closed first, so nothing can write to the log any more while it is put
    // back. The paper's serial is then restored from the copy, and the copy is dropped so that the
    // next test takes a new one.
    void TearDown() override {
        kp_.reset();
        kept_.reset();
        testdb::exec("delete from sf_zrkpqk where jzdh00 in (94711, 94721) or ghh000 = '7740';"
                     "update SF_PJSYQK p set PJXH00 = k.PJXH00 from kvt_paper_94711 k where p.PJH000 = k.PJH000;"
                     "drop table kvt_paper_94711");
        ReceiptStockTest::TearDown();
    }
    // The account section is the same for all the scenarios and matches the account registered in
    // SetUp, so a test gives only the sections it is about.
    void scenario(const QByteArray& text) { kp_->scenario("[account]\nuser=kpuser1\npassword=s3cret\naccount=8801\n" + text); }
    static void failedRow(qint64 id, const char* state, const char* ticket, const char* time = "08:00:00", int settlement = 94711) {
        // The placeholders are filled in three steps: %1 with the id, then %2, %3 and %4 in one
        // call with ticket, time and state, and last %5 with the settlement. The rows use negative
        // ids, which keep them apart from newly logged attempts and sort them first in log().
        testdb::exec(QStringLiteral("insert into sf_zrkpqk (zrkpid, plbh00, jzdh00, pjxh00, zrrq00, zrsj00, czy000, czyxm0, pjzt00,"
                                    " cgbz00, bz0000) values (%1, 'MZ01', %5, '%2', to_char(current_date, 'YYYYMMDD'), '%3',"
                                    " 1, '演示收费员', '%4', '0', '转入失败:开票系统拒绝开票')")
                         .arg(id)
                         .arg(QLatin1String(ticket), QLatin1String(time), QLatin1String(state))
                         .arg(settlement));
    }
    static QString log() {
        // Each attempt gives two characters: its kind, "0" for an issue and "1" for a void, and
        // its result, "0" for failed, "1" for done and "2" for sent again. "02,01" therefore means
        // that the old row was sent again and the new attempt succeeded.
        return q("select string_agg(concat(pjzt00, cgbz00), ',' order by zrkpid) from sf_zrkpqk where jzdh00 = 94711");
    }
    // Both are optional so that SetUp can create them and TearDown can end them at a chosen point,
    // before the clean-up that follows there.
    std::optional<InvoicingSimSession> kp_;
    std::optional<testdb::KeptTables> kept_;
};

TEST_F(Retransfer, AFailedTransferIsSentOnceAndLeavesTheListOnlyWithANewAttempt) {
    scenario("[tickets]\nstart=3001\n");
    failedRow(-7401, "0", "00003000");
    // This row belongs to another settlement, so log() leaves it out and shows the attempts of
    // 94711 alone.
    failedRow(-7402, "1", "00002999", "08:10:00", 94721);
    TfrmMZSF_MZPJCXZR w;
    w.show();
    EXPECT_EQ(w.edCZY000->text(), "演示收费员");
    EXPECT_TRUE(w.windowTitle().startsWith("票据重新转入打印或作废"));
    click(&w, "BtnQuery");
    ASSERT_EQ(w.qryLog->RecordCount(), 2) << "failed transfers and voids together";
    EXPECT_TRUE(w.btnCXZR->isEnabled());
    w.exPjzt00->setCurrentIndex(w.exPjzt00->findText(QStringLiteral("转入失败")));
    click(&w, "BtnQuery");
    ASSERT_EQ(w.qryLog->RecordCount(), 1);
    // Cancel sends nothing
    DialogHook::clear();
    DialogHook::pushAnswer(false);
    click(&w, "btnCXZR");
    // Still one failed row: after Cancel the old row is not marked and no new attempt is logged.
    EXPECT_EQ(log(), "00");
    // the retry: a new attempt logged as done, the old row marked sent again, the ticket stored
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    click(&w, "btnCXZR");
    EXPECT_EQ(log(), "02,01") << ShownBoxes().toStdString();
    // The simulator's tickets start at 3001, so the first one issued is stored on the paper as
    // "00003001".
    EXPECT_EQ(q("select PJXH00 from SF_PJSYQK where PJH000 = 94711"), "00003001");
    // The list is read again after the retry: the old row counts as sent again and the new one as
    // done, so neither is listed.
    EXPECT_EQ(w.qryLog->RecordCount(), 0);
    EXPECT_FALSE(w.btnCXZR->isEnabled());
    w.exPjzt00->setCurrentIndex(0);
    click(&w, "BtnQuery");
    // The row left is the failed void -7402, which the state filter had hidden until now.
    EXPECT_EQ(w.qryLog->RecordCount(), 1) << "a row marked sent again is never listed";
}

TEST_F(Retransfer, ARefusedRetryKeepsTheReceiptSerialAndListsItsOwnFailedRow) {
    failedRow(-7401, "0", "00003000");
    TfrmMZSF_MZPJCXZR w;
    w.show();
    click(&w, "BtnQuery");
    ASSERT_EQ(w.qryLog->RecordCount(), 1);
    const QString serial = q("select PJXH00 from SF_PJSYQK where PJH000 = 94711");
    // The scenario is changed after the failed row has been listed, so the refusal concerns the
    // retry alone.
    scenario("[tickets]\nstart=3001\n[scenario]\nissue=refuse\n");
    DialogHook::pushAnswer(true);
    click(&w, "btnCXZR");
    EXPECT_TRUE(ShownBoxes().contains("转入开票不成功")) << ShownBoxes().toStdString();
    EXPECT_EQ(log(), "02,00");
    EXPECT_EQ(q("select PJXH00 from SF_PJSYQK where PJH000 = 94711"), serial) << "only a ticket the system issued is stored";
    ASSERT_EQ(w.qryLog->RecordCount(), 1) << "the new failed attempt is listed in its place";
    // The failed attempt is a new row with its own id. The next retry therefore starts from the
    // newest attempt, and the old one stays in the log as history.
    EXPECT_NE(w.qryLog->DisplayText(0, "ZRKPID"), "-7401");

    // the system off: no connection is made, nothing reaches the log, the row stays listed
    LoadedParameters.SF_QYKPXT = "N";
    // A connection left open by the first retry would still work. It is closed here, so the second
    // retry would have to make a new one, which it must not do with the system switched off.
    KpDisconnect();
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    const QString before = log();
    click(&w, "btnCXZR");
    EXPECT_TRUE(ShownBoxes().endsWith("错误:转入异常错误,请检查设置！")) << ShownBoxes().toStdString();
    EXPECT_FALSE(ShownBoxes().contains("连接开票系统不成功"));
    EXPECT_EQ(log(), before) << "no attempt reached the log: the row stays for another try";
    EXPECT_EQ(w.qryLog->RecordCount(), 1);
}

// Two desks may list the same failed row. The retry has to lock the row before it sends anything,
// because a ticket already issued cannot be taken back by a database rollback.
TEST_F(Retransfer, ARowAnotherDeskHoldsIsNotSentTwice) {
    scenario("[tickets]\nstart=3001\n");
    failedRow(-7401, "0", "00003000");
    // a second desk holds the row while it sends
    DbConnection other(QStringLiteral("kvt_other_desk"), DbConnection::Mode::Transactional);
    other.open(testdb::params());
    other.begin();
    // The lock lasts until this connection's transaction ends, so the row is held during the whole
    // call below.
    other.execute(QStringLiteral("select zrkpid from sf_zrkpqk where zrkpid = -7401 for update"), {}, false);
    ReceiptStock::TransferRow row;
    row.id = -7401;
    row.state = "0";
    row.settlementNo = 94711;
    bool sent = false;
    // The callback notes whether the sending was reached. Both connections are used from one
    // thread, so the refusal has to come at once: a retry that waited for the lock would hang
    // here, since the rollback that frees the row comes later.
    const ReceiptStock::Outcome o = ReceiptStock::RetryTransfer(row, [&] { sent = true; });
    EXPECT_FALSE(sent);
    EXPECT_EQ(o.kind, ReceiptStock::Outcome::Refused);
    EXPECT_EQ(o.text, "该记录正在其他工作站重新转入,请稍候再试!");
    // The lock has to be given up before TearDown, which deletes and restores rows of the same
    // table and would otherwise wait for it.
    other.rollback();
    other.close();
    EXPECT_EQ(log(), "00");
}

}  // namespace test_receiptstock
