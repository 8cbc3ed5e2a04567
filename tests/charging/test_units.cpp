// Contract units and the desk's queries against the demo rows of hospital_units.sql: the contract
// patients' search (钱特一, 孙特二 expired, 严特三 with a lost card, 周特四 in 只挂号), the check-up units'
// invoices (unit 001 pays at once, unit 002 later), the patient fee query (钱特一) and the split of
// public-medical report rows (today's hand-in sheet 9780901).
#include "charging/cashzf.h"
#include "charging/contractsearch.h"
#include "charging/feeentrywindow.h"
#include "charging/feequery.h"
#include "charging/gfsplit.h"
#include "charging/settlementwindow.h"
#include "charging/unitinvoices.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dbconnection.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/ui/printerhelpers.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "printing/reportlayer.h"
#include "shell/mainwindow.h"
#include "menuentries.h"
#include "menusession.h"
#include "../printing/invoicingsim.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <optional>
#include <QCheckBox>
#include <QRadioButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTableWidgetItem>
#include <QDir>
#include <QTimeEdit>

namespace test_units {

QString q(const QString& sql) { return testdb::scalar(sql); }
// Joins kind, text and detail of the boxes recorded since the last clear. The tests with the
// invoicing system search this string, as it also covers wording that stands in a box's detail;
// the fixture's boxes() gives the texts alone, for exact comparison.
QString boxesNow() {
    QStringList out;
    for (const auto& s : DialogHook::shown()) out << s.kind + ":" + s.text + ":" + s.detail;
    return out.join('|');
}
// Eight digits without separators, the form that the queries' day conditions and the CZRQ00 column
// take. The printed reports show the day with dashes and need their own format.
QString today() { return QDate::currentDate().toString("yyyyMMdd"); }

// The demo's rows as its file makes them.
void resetDemo() {
    // The path hangs on KAVREL_SOURCE_DIR. The file is opened before anything is deleted, so when
    // it can't be found the old rows stay; the failed assertion then leaves this function alone,
    // and the caller goes on.
    QFile demo(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/database/demo/hospital_units.sql");
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    // The order matters: BM_GHKSTJ and SF_PJSYMX find their rows through SF_PJSYQK and must go
    // before it, or the subselects come back empty and the rows stay behind. Invoices are deleted
    // by patient, not by number, which also takes the new papers that reprints make. The ranges
    // cover what the tests add themselves: fee documents 9780502 and 9780510 to 9780809 lie within
    // 9780500 to 9780899, and the serials beginning UT and UUU come from the split tests.
    testdb::exec(
        "delete from SF_BRJFB0 where BRID00 in (9780, 9781, 9790);"
        " delete from BM_GHKSTJ where ID0000 in (select PJH000 from SF_PJSYQK where BRID00 in (9780, 9781, 9790));"
        " delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 in (9780, 9781, 9790));"
        " delete from SF_PJSYQK where BRID00 in (9780, 9781, 9790);"
        " delete from SF_JZMX00 where JZDH00 in (9780601, 9780602, 9780604, 9790601);"
        " delete from sf_jzb000 where JZDH00 in (9780601, 9780602, 9780604, 9790601);"
        " delete from sf_zrkpqk where jzdh00 in (9780601, 9780602, 9780604, 9790601);"
        " delete from SF_FYMX00 where DJH000 between 9780500 and 9780899;"
        " delete from SF_BRFY00 where DJH000 between 9780500 and 9780899;"
        " delete from SF_GYBB00 where JKDH00 = 9780901 or SXH000 like concat(to_char(current_date, 'YYYYMMDD'), 'DEMO%')"
        "   or SXH000 like 'UT%' or SXH000 like 'UUU%';"
        " delete from BM_JKB000 where JKDH00 = 9780901;"
        " delete from SF_BRXXB0 where GHID00 between 9781 and 9785;"
        " delete from BM_JZBRXX where BRID00 between 9781 and 9784;"
        " delete from SF_BRZHXX where BRID00 between 9781 and 9784;"
        " delete from IC_YHXX00 where ICKH00 in ('1000007000780', '1000007000783');"
        " delete from BM_BRXXB0 where BRID00 in (9780, 9790) or BRID00 between 9781 and 9784;");
    testdb::exec(QString::fromUtf8(demo.readAll()));
}

// Gives each test the demo rows, operator 1 at the desk and printers that write PDF files. The
// session and the ini settings are globals, so they are kept in the fixture and put back in
// TearDown; a test may change the operator without undoing it. LoadedParameters and FeeEntrySites
// are not kept here, and a test that changes them has to restore them itself.
class ContractUnits : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        // Taken before the assignments below, otherwise TearDown would put the test's own operator
        // back.
        saved_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.SystemCode = "4";
        savedIni_ = LoginIniSettings;
        // Two printers with files of their own: the ini setting below names the first for
        // invoices, while the second serves as the default.
        AddPdfPrinter("发票打印机", folder_.file("invoice.pdf"));
        AddPdfPrinter("默认打印机", folder_.file("default.pdf"));
        StartupDefaultPrinter = "默认打印机";
        SetDefaultPrinter("默认打印机");
        LoginIniSettings.InvoicePrinter = "发票打印机";
        // Run here as well as in TearDown, so that rows left by a run that broke off halfway don't
        // reach this test.
        resetDemo();
    }
    void TearDown() override {
        // A failed ASSERT leaves a test before its own close calls, so windows still open are
        // closed here.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != nullptr && w->isVisible()) w->close();
        QApplication::processEvents();
        // processEvents does not deliver deletions deferred at this loop level, so they are sent
        // by hand. Windows that delete themselves on closing are then gone before the session and
        // the demo rows change under them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DialogHook::clear();
        LoginSession = saved_;
        LoginIniSettings = savedIni_;
        RemovePdfPrinters();
        resetDemo();
        DbTest::TearDown();
    }
    // The texts in the order the boxes came up. Comparing the whole list with one expected text
    // also proves that no second box appeared.
    QStringList boxes() const {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.text;
        return out;
    }
    TLoginSession saved_;
    TLoginIniSettings savedIni_;
    TempFolder folder_;
};

// The listed GHID00s of a contract search, in id order.
QStringList listed(const TContractSearchConditions& c) {
    const TVisitListQuery list = BuildContractVisitQuery(c);
    DbQuery qq(&dm().DBHis);
    // The built query is wrapped as a subselect, so the result is one row whatever the query's own
    // order or columns, as long as it has GHID00. With nothing listed string_agg gives null, which
    // is read as empty text.
    qq.SetSql("select string_agg(GHID00::text, ',' order by GHID00) from (" + list.sql + ") x");
    for (const auto& b : list.binds) qq.Bind(b.first, b.second);
    qq.Open();
    const QString r = qq.Field(0).AsString();
    // Ends the transaction the query ran in on the shared connection, so it does not stay open
    // into the next case.
    dm().DBHis.commit();
    // Splitting an empty text would give a list with one empty element, which would not equal the
    // empty list that cases without a match expect.
    return r.isEmpty() ? QStringList() : r.split(',');
}

// Each case starts from the same conditions, filled in by the loop below, and changes just what it
// is about. The expected ids are in ascending order because listed() sorts them.
TEST_F(ContractUnits, TheContractSearchFindsByCardNumberOrUnit) {
    struct Case {
        const char* what;
        std::function<void(TContractSearchConditions&)> set;
        QStringList ids;
    } cases[] = {
        {"registration number, exact", [](auto& c) { c.regNo = "000000009781"; }, {"9781"}},
        {"a prefix without % is no pattern", [](auto& c) { c.regNo = "00000000978"; }, {}},
        {"with % a pattern; the expired account is not listed", [](auto& c) { c.regNo = "00000000978%"; },
         {"9781", "9783", "9784", "9785"}},
        {"_ is a character", [](auto& c) { c.regNo = "0000000097_%"; }, {}},
        {"a quote is a character", [](auto& c) { c.recordNo = "MZ'%"; }, {}},
        {"record number", [](auto& c) { c.recordNo = "MZ0000009783"; }, {"9783"}},
        {"unit", [](auto& c) { c.unitName = "示范中学"; }, {"9783", "9784"}},
        {"unit and account", [](auto& c) { c.unitName = "示范机械厂", c.accountNo = "TY001-01"; }, {"9781", "9785"}},
        {"an unknown unit", [](auto& c) { c.unitName = "没有的单位"; }, {}},
        {"a lost card still finds", [](auto& c) { c.cardNo = "1000007000783"; }, {"9783"}},
        {"% alone in 退费, no validity", [](auto& c) { c.mode = "退费", c.regNo = "%"; }, {"9781", "9783", "9784", "9785"}},
        {"yesterday's registrations are out of one valid day",
         [](auto& c) { c.regNo = "%", c.validityDay = QDate::currentDate().addDays(2).toString("yyyyMMdd"); }, {}},
    };
    for (const Case& k : cases) {
        TContractSearchConditions c;
        c.mode = "特约病人费用登记";
        c.today = today();
        // The base case has today as the validity day and one valid day, which lets the demo's
        // registrations through. The last case does not age any rows: it moves this day two days
        // ahead, which puts the same registrations outside the one-day span.
        c.validityDay = today();
        c.validDays = 1;
        // Runs after the defaults so that a case can override them, as the 退费 case does with the
        // mode.
        k.set(c);
        EXPECT_EQ(listed(c), k.ids) << k.what;
    }
}

QList<TfrmMZSF_FYXX00_REG000*> feeWindows() {
    QList<TfrmMZSF_FYXX00_REG000*> r;
    // Visibility counts because a closed window can remain among the top-level widgets until its
    // deferred deletion; without the check it would still be taken for an open one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TfrmMZSF_FYXX00_REG000*>(w); f && f->isVisible()) r << f;
    return r;
}

// Goes through the search window's three pages: card number on page 0, registration number on page
// 1, where this mode starts, and unit with account number on page 2. In between it checks which of
// the found visits may open fee entry.
TEST_F(ContractUnits, AContractVisitOpensFeeEntryOnceAndARefusedCategoryNot) {
    auto* w = new TfrmMZSF_TYBR00_Search;
    w->SetMode("特约病人费用登记");
    w->show();
    ASSERT_EQ(w->PageControl1->currentIndex(), 1);
    ASSERT_FALSE(w->btnByDocument->isVisible());
    // 周特四's 只挂号 is refused
    w->edGHH000->setText("000000009784");
    // Enter in the edit runs the search and Enter in the grid takes the current visit. Later steps
    // call ListVisits directly, as the key has been tried here.
    QTest::keyClick(w->edGHH000, Qt::Key_Return);
    ASSERT_EQ(w->Rows().size(), 1);
    QTest::keyClick(w->DBGrid1, Qt::Key_Return);
    EXPECT_TRUE(boxes().contains("挂的号别，不能进行收费！")) << boxes().join('|').toStdString();
    EXPECT_TRUE(feeWindows().isEmpty());
    // the cancelled registration of 钱特一 is refused with the window's own box
    DialogHook::clear();
    w->edGHH000->setText("000000009785");
    // The search does list the cancelled visit 9785; the refusal comes when it is chosen. That is
    // also why the search by unit and account further down finds two rows.
    w->ListVisits();
    QTest::keyClick(w->DBGrid1, Qt::Key_Return);
    EXPECT_EQ(boxes(), QStringList{"该挂号号已退号,不能再对该挂号号进行操作!"});
    // his own visit: Enter and a double click open one window, on account
    w->edGHH000->setText("000000009781");
    w->ListVisits();
    QTest::keyClick(w->DBGrid1, Qt::Key_Return);
    // The second activation comes while the first one's window is already open, so it has to lead
    // to that window instead of making another. The signal is emitted directly, which needs no
    // mouse position in the grid.
    emit w->DBGrid1->cellDoubleClicked(0, 0);
    QApplication::processEvents();
    const auto opened = feeWindows();
    // Fatal, because the next lines read the first element; the boxes are shown on failure since a
    // refusal would explain a missing window.
    ASSERT_EQ(opened.size(), 1) << boxes().join('|').toStdString();
    EXPECT_EQ(opened[0]->VisitId, 9781);
    EXPECT_EQ(opened[0]->PatientId, 9781);
    EXPECT_EQ(opened[0]->findChild<QLineEdit*>("edMZH000")->text(), "000000009781");
    // by 严特三's lost card on the card page
    w->PageControl1->setCurrentIndex(0);
    w->edICKH00->setText("1000007000783");
    w->ListVisits();
    ASSERT_EQ(w->Rows().size(), 1);
    EXPECT_EQ(w->Rows()[0].value("GHID00").toString(), "9783");
    // by unit and account number, the unit picked in its look-up by pinyin: 钱特一's two visits
    w->PageControl1->setCurrentIndex(2);
    // Sets the look-up to match typed letters against the pinyin code rather than another field,
    // so that the letters typed below can find the unit.
    w->edTYDW00->setInputFieldIndex(svPYM);
    // Fee windows still open could keep the keyboard focus. The search window must be the active
    // one before its edit can take focus and keys.
    for (auto* f : feeWindows()) f->close();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->edTYDW00->setFocus();
    QTest::keyClick(w->edTYDW00, Qt::Key_S);
    // The popup opens some time after the key, so the test waits up to 20 seconds for it. Popup()
    // is tested first because it may still be null.
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->edTYDW00->Popup() && w->edTYDW00->Popup()->isVisible(); }, 20000));
    // The S that opened the popup and these four letters together make sfjxc, the initials of
    // 示范机械厂.
    QTest::keyClicks(w->edTYDW00->Popup()->EditInput(), "fjxc");
    w->edTYDW00->Popup()->grab().save("/tmp/units_unitlookup.png");
    QTest::keyClick(w->edTYDW00->Popup()->EditInput(), Qt::Key_Return);
    // The choice is complete when the popup has gone; the edit's text is read after that.
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->edTYDW00->Popup()->isVisible(); }, 20000));
    EXPECT_EQ(w->edTYDW00->text(), "示范机械厂");
    w->edJZH000->setText("TY001-01");
    QTest::keyClick(w->edJZH000, Qt::Key_Return);
    EXPECT_EQ(w->Rows().size(), 2);
    SaveWindowShot(*w, "units_contractsearch.png");
    w->close();
}

// The settlement mode opens the patient's settlement with fees only: with the clearing chosen by
// default it settles plainly, also after the window reads the patient again.
TEST_F(ContractUnits, TheSettlementModeOpensThePatientsSettlementWithoutClearings) {
    testdb::KeptParameters kept{{"SF_FYJSMR0", "SF_FYJSQZGNSFQY", "SF_ZFJSSFYXQZHTK"}};
    // Deleted before being inserted so that each name has one value. All three are written before
    // the window is made, and together they set up the case in which a clearing would be the
    // default choice.
    testdb::exec("delete from XT_XTCS00 where NAME00 in ('SF_FYJSMR0', 'SF_FYJSQZGNSFQY', 'SF_ZFJSSFYXQZHTK');"
                 " insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_FYJSMR0', '1'), ('SF_FYJSQZGNSFQY', 'Y'),"
                 " ('SF_ZFJSSFYXQZHTK', 'Y')");
    auto* w = new TfrmMZSF_TYBR00_Search;
    w->SetMode("特约病人费用结算");
    w->show();
    EXPECT_EQ(w->windowTitle(), "查询");
    w->edGHH000->setText("000000009781");
    w->ListVisits();
    ASSERT_EQ(w->Rows().size(), 1) << boxesNow().toStdString();
    w->btnSelect->click();
    QApplication::processEvents();
    TfrmMZSF_FYJS00* s = nullptr;
    // Looks through all widgets, not just the top-level ones, so the settlement is found whether
    // it stands alone or inside another window.
    for (QWidget* t : QApplication::allWidgets())
        if (auto* f = qobject_cast<TfrmMZSF_FYJS00*>(t)) s = f;
    ASSERT_NE(s, nullptr) << boxesNow().toStdString();
    EXPECT_EQ(s->State().PatientId, 9781);
    EXPECT_EQ(s->State().AccountCategory, 1);
    EXPECT_EQ(s->edHJJE00->text(), "35.00") << "his fee document of today";
    // Checked once after opening and again after LoadAccounts, since reading the patient's
    // accounts sets the controls anew and could bring the default clearing back. ckJS must be the
    // chosen option: a clearing that stayed selected would still decide how the fees settle,
    // although its control is disabled.
    auto plain = [s] {
        EXPECT_FALSE(s->btnYJS000->isVisible());
        EXPECT_FALSE(s->ckJS_QZ->isEnabled());
        EXPECT_FALSE(s->ckJS_TuiKa->isEnabled());
        EXPECT_TRUE(s->ckJS->isChecked()) << "the clearing is not chosen behind a disabled button";
    };
    plain();
    s->LoadAccounts();
    plain();
    s->close();
    w->close();
}

// The unit invoices.
// The number the demo cashier's book hands out next.
QString nextNumber() { return q("select PJDQH0 from BM_PJLYQK where PJLYID = 1"); }

QString invoice(qint64 id) {
    // Gives printed flag, number and void flag in one text: N/-/0 is an invoice still waiting,
    // with the dash for a null number, and Y/0999451/1 is a printed one whose paper is void after
    // a reprint.
    return q(QString("select concat(SFDY00, '/', coalesce(PJXH00, '-'), '/', ZFBZ00) from SF_PJSYQK where PJH000 = %1").arg(id));
}

// The question answered yes, then the payment dialog handed to `act`.
void atPayment(std::function<void(TfrmMZSF_CASHZF*)> act) {
    // A driver serves one dialog, so for a box that comes before the payment dialog this one
    // registers itself again and then says yes. It does so before the click, because the code that
    // the click lets go on may open the next dialog at once. The button is found by its role, so
    // its caption doesn't matter. What comes up other than the payment dialog must be a message
    // box, as the cast relies on it.
    DialogHook::pushDriver([act](QWidget* d) {
        if (auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(d)) return act(pay);
        atPayment(act);
        for (QAbstractButton* b : static_cast<QMessageBox*>(d)->buttons())
            if (static_cast<QMessageBox*>(d)->buttonRole(b) == QMessageBox::YesRole ||
                static_cast<QMessageBox*>(d)->buttonRole(b) == QMessageBox::AcceptRole)
                return b->click();
    });
}

// The mode is set before the listing because it decides what is listed: waiting invoices for 打印,
// printed ones for 补打. Page 1 is the one with the unit filter. The window is made with new and no
// parent; the calling test closes it.
TfrmMZSF_TJBRPJDY* unitWindow(const QString& mode, const QString& unit) {
    auto* w = new TfrmMZSF_TJBRPJDY;
    w->SetMode(mode);
    w->show();
    w->PageControl1->setCurrentIndex(1);
    w->edDWMC00->setText(unit);
    w->ListUnitInvoices(1);
    return w;
}

// Unit 002 is billed later, so the single yes is enough and no payment dialog may come up. The
// invoice gets the book's number, no payment line is booked for patient 9790, and the unit leaves
// the waiting list.
TEST_F(ContractUnits, AUnitThatPaysLaterPrintsWithoutThePaymentDialog) {
    auto* w = unitWindow("打印", "示范中学");
    ASSERT_EQ(w->Rows().size(), 1);
    EXPECT_EQ(w->DBGrid1->item(0, 4)->text(), "180.00");
    SaveWindowShot(*w, "units_invoices.png");
    const QString number = nextNumber();
    LoginSession.OperatorName = "冒名";  // the server writes the session's operator under his own name
    // Queued before PrintClick, which opens the question modally and does not return until it is
    // answered.
    DialogHook::pushAnswer(true);  // "确定要进行缴费及打印发票吗？"
    w->PrintClick();
    EXPECT_EQ(invoice(9790701), "Y/" + number + "/0") << boxes().join('|').toStdString();
    EXPECT_EQ(q("select concat(CZY000, '/', CZYXM0) from SF_PJSYQK where PJH000 = 9790701"), "1/演示收费员");
    EXPECT_EQ(q("select count(*) from SF_BRJFB0 where BRID00 = 9790"), "0");
    // the row the unit's invoice template prints from
    EXPECT_EQ(q("select concat(GHRQ00, '|', XMHJ00, '|', BEIZHU) from BM_GHKSTJ where ID0000 = 9790701"),
              "示范中学|180.00|" + number);
    EXPECT_TRUE(w->Rows().isEmpty()) << "the list runs again";
    w->close();
}

// The same invoice is printed twice: cancelled at the payment dialog it must look untouched, which
// then lets the second attempt succeed with the full 360.00.
TEST_F(ContractUnits, ACancelledPaymentPrintsNothingAndAConfirmedOneBooksTheLines) {
    auto* w = unitWindow("打印", "示范机械厂");
    ASSERT_EQ(w->Rows().size(), 1);
    // The lambda gets the payment dialog itself; the question before it has been answered with yes
    // by atPayment.
    atPayment([](TfrmMZSF_CASHZF* pay) {
        EXPECT_EQ(pay->edYFJE00->text(), "360.00");
        pay->BtnCancel->click();
    });
    w->PrintClick();
    EXPECT_EQ(invoice(9780701), "N/-/0") << "rolled back";
    EXPECT_EQ(q("select count(*) from SF_BRJFB0 where BRID00 = 9780"), "0");
    // Read after the rolled-back attempt, so the expected number is the one the book offers now.
    const QString number = nextNumber();
    atPayment([](TfrmMZSF_CASHZF* pay) {
        // Queued from inside the payment dialog so that it meets the question that confirming
        // raises. Queued earlier it would stand ahead of the driver that atPayment registers
        // again, and the payment dialog would get it instead.
        DialogHook::pushAnswer(true);
        pay->BtnConfirm->click();
    });
    w->PrintClick();
    EXPECT_EQ(invoice(9780701), "Y/" + number + "/0") << boxes().join('|').toStdString();
    EXPECT_EQ(q("select sum(JFJE00)::text from SF_BRJFB0 where BRID00 = 9780"), "360.00");
    w->close();
}

// The dialog's first row: the amount due, or with rounding to tenths the total formatted to one
// decimal, 0.049 added first when the site rounds up.
TEST_F(ContractUnits, ThePaymentDialogsFirstRowFollowsTheRoundingParameters) {
    // The fixture does not keep these parameters, so the test restores them at its end. An
    // assertion that fails inside the driver leaves just the lambda, so the restoring line is
    // still reached.
    const TLoadedParameters saved = LoadedParameters;
    auto* w = new TfrmMZSF_TJBRPJDY;
    w->show();
    // All three cases start from 12.31. Without rounding the amount stays 12.31 even though
    // rounding up is on. With rounding alone one decimal gives 12.3; with rounding up, 12.31 +
    // 0.049 = 12.359 becomes 12.4. The dialog's total keeps 12.31 throughout, as the rounding
    // concerns the first payment row.
    const struct {
        const char *rounding, *roundUp, *first;
    } cases[] = {{"N", "Y", "12.31"}, {"Y", "N", "12.3"}, {"Y", "Y", "12.4"}};
    for (const auto& c : cases) {
        LoadedParameters.SF_SFCYSSWR = c.rounding;
        LoadedParameters.SF_ZY_FFJJ = c.roundUp;
        QString first, total;
        // Captures by reference, which holds because CollectUnitPayment runs the dialog modally:
        // the driver has finished before the call returns and the two texts are compared.
        DialogHook::pushDriver([&](QWidget* d) {
            auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(d);
            ASSERT_NE(pay, nullptr);
            first = pay->SGrid->item(0, 3)->text();
            total = pay->edZJE000->text();
            pay->BtnCancel->click();
        });
        EXPECT_FALSE(w->CollectUnitPayment(0, {{"BRZJE0", "12.31"}})) << "cancelled";
        EXPECT_EQ(first, c.first) << c.rounding << c.roundUp;
        EXPECT_EQ(total, "12.31");
    }
    LoadedParameters = saved;
    w->close();
}

// Cash and a transfer: the lines stay as booked, the invoice's and the settlement's amounts by
// method follow their sums.
TEST_F(ContractUnits, TheRebookingFollowsThePaymentLinesByMethod) {
    // A site switch that is off by default here; with it on, the amounts by method on the invoice
    // and the settlement are rebooked from the payment lines.
    FeeEntrySites.RebookUnitInvoicePayment = true;
    auto* w = unitWindow("打印", "示范机械厂");
    ASSERT_EQ(w->Rows().size(), 1);
    atPayment([](TfrmMZSF_CASHZF* pay) {
        // Columns 1 to 5 hold method, currency, amount, rate and the amount at that rate, as the
        // transfer row below shows: 260.00 at 1.00 is 260.00. Both amounts of the first row are
        // therefore lowered to 100.00, and 100.00 + 260.00 gives the 360.00 due.
        pay->SGrid->item(0, 3)->setText("100.00");
        pay->SGrid->item(0, 5)->setText("100.00");
        pay->AddGridRow();
        const char* const transfer[] = {"转账", "人民币", "260.00", "1.00", "260.00"};
        for (int c = 0; c < 5; ++c) pay->SGrid->setItem(1, c + 1, new QTableWidgetItem(QString::fromUtf8(transfer[c])));
        // The cells were filled by code, so the totals are brought up to date before confirming
        // compares them with the amount due.
        pay->RecalcTotals();
        DialogHook::pushAnswer(true);
        pay->BtnConfirm->click();
    });
    w->PrintClick();
    // Switched back straight after the print, before the checks, because the fixture does not
    // restore it.
    FeeEntrySites.RebookUnitInvoicePayment = false;
    // Two lines in the order entered, method 1 with 100.00 and method 2 with 260.00. The columns
    // checked next hold the same sums: 100.00 in both cash amounts, 260.00 for the transfer and
    // nothing in YHKJE0.
    EXPECT_EQ(q("select string_agg(concat(ZFFS00, '=', JFJE00), ' ' order by XH0000) from SF_BRJFB0 where BRID00 = 9780"),
              "1=100.00 2=260.00") << boxes().join('|').toStdString();
    EXPECT_EQ(q("select concat(XJJE00, '/', XJFKJE, '/', ZZJE00, '/', YHKJE0) from SF_PJSYQK where PJH000 = 9780701"),
              "100.00/100.00/260.00/0.00");
    EXPECT_EQ(q("select ZZFKJE::text from sf_jzb000 where JZDH00 = 9780601"), "260.00");
    w->close();
}

// The rule is checked in three places: the window refuses operator 2 with a box, the database
// refuses his role while it lacks the reprint's right, and with the right granted it still refuses
// because he did not print the invoice. After that operator 1 reprints, which shows that the
// refusals were about the person and not the invoice.
TEST_F(ContractUnits, OnlyThePrintingOperatorReprintsUnderANewNumber) {
    LoginSession.OperatorId = 2;
    LoginSession.OperatorName = "演示审核员";
    auto* w = unitWindow("补打", "示范机械厂");
    ASSERT_EQ(w->Rows().size(), 1);
    w->PrintClick();
    EXPECT_EQ(boxes(), QStringList{"该发票原打印操作员是演示收费员,只能由该操作员才能进行补打"});
    // the server refuses another operator too, from that operator's own role even when it names
    // the printing operator
    {
        // A second connection under operator 2's own database login. The fixture's connection
        // would not do, since the procedure's answer depends on who is connected. With auto-commit
        // anything wrongly written would stay and show in the invoice check at the end of the
        // block.
        DbConnection other(QStringLiteral("units-op2"), DbConnection::Mode::AutoCommit);
        other.open(testdb::operatorParams(2, QStringLiteral("shenhe1234")));
        // Lacking the right shows as a database error, whereas the wrong operator is reported
        // below as a message in the result row; the two refusals must be read differently.
        try {
            other.execute(QStringLiteral("call SP_SF_TJDWPJBD(9780702, 1, '演示审核员', null, null, null)"), {}, true);
            ADD_FAILURE() << "no refusal without the reprint's right";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("您没有使用体检单位票据补打的权限"))) << e.message().toStdString();
        }
        // given the reprint's right, he is still not the printing operator
        testdb::KeptTables rights({QStringLiteral("XT_ZBQX00")});
        testdb::exec("insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SHY', '4', '4077')");
        // He names himself first and then operator 1, who did print the invoice. Both calls get
        // the same message, so the server goes by the connected role and not by the number passed
        // in.
        for (int named : {2, 1}) {
            const DbResult r = other.execute(
                QStringLiteral("call SP_SF_TJDWPJBD(9780702, %1, '演示审核员', null, null, null)").arg(named), {}, true);
            ASSERT_EQ(r.rows.size(), 1);
            // The message column is looked up by name, so the test does not depend on the order of
            // the procedure's results; -1 would mean it is absent.
            const int msg = r.columns.indexOf(QStringLiteral("AS_YHMSG0"));
            ASSERT_GE(msg, 0) << r.columns.join(',').toStdString();
            EXPECT_TRUE(r.rows[0][msg].toString().startsWith("该发票原打印操作员是"))
                << named << ": " << r.rows[0][msg].toString().toStdString();
        }
        EXPECT_EQ(invoice(9780702), "Y/0999451/0") << "nothing written";
    }
    w->close();
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = "演示收费员";
    DialogHook::clear();
    w = unitWindow("补打", "示范机械厂");
    const QString number = nextNumber();
    DialogHook::pushAnswer(true);
    // The reprint voids the old row, which keeps its number 0999451, and makes a new row that the
    // old one points to through NEWPJH. The checks follow that pointer, because the new row's id
    // isn't known beforehand.
    w->PrintClick();
    EXPECT_EQ(invoice(9780702), "Y/0999451/1") << "the old paper is void";
    EXPECT_EQ(q("select concat(PJXH00, '/', ZFBZ00) from SF_PJSYQK where PJH000 = (select NEWPJH from SF_PJSYQK"
                " where PJH000 = 9780702)"),
              number + "/0");
    // One template row for the new paper, with the new number in its note: a count of 2 would mean
    // it had been written twice.
    EXPECT_EQ(q("select concat(count(*), '|', max(BEIZHU)) from BM_GHKSTJ where ID0000 = (select NEWPJH from SF_PJSYQK"
                " where PJH000 = 9780702)"),
              "1|" + number);
    // Still one row: the new paper has taken the void one's place in the list.
    ASSERT_EQ(w->Rows().size(), 1);
    EXPECT_EQ(w->DBGrid1->item(0, 2)->text(), number);
    w->close();
}

// The server refuses what no desk should pass: an amount that is missing or negative, a flag
// longer than its one character or not the unit's own, and a split whose new serial would not fit
// its column.
TEST_F(ContractUnits, TheServerRefusesMissingOrNegativeAmountsAndOverlongTexts) {
    // Calls the print procedure directly, without the window's own checks, and returns its
    // message. Unit 2 stands for patient 9790 with settlement 9790601 and invoice 9790701, any
    // other value for the matching 9780 rows.
    const auto print = [](const QVariant& amount, const QString& flag, int unit = 2) {
        StoredProc p(QStringLiteral("SP_SF_TJDWPJDY"));
        p.In("AD_BRID00", unit == 2 ? 9790 : 9780).In("AD_TJJZDH", unit == 2 ? 9790601 : 9780601)
            .In("AD_TJPJH0", unit == 2 ? 9790701 : 9780701).In("AD_ZFJE00", amount)
            .In("AD_CZY000", 1).In("AS_CZYXM0", QStringLiteral("演示收费员")).In("AS_JZXE00", flag)
            .Out("AD_PJH000").Out("AD_DJH000").Messages();
        dm().ExecProc(p);
        // Rolled back after each call, so a call that was wrongly accepted would not change what
        // the next one meets. The message is kept in the procedure object and is read afterwards.
        ExecSql(QStringLiteral("RollBack"));
        return p.YHMSG0();
    };
    // An empty QVariant goes to the server as null. Null and -180 get the same message, while 170
    // is a valid amount that merely differs from the invoice's 180 and is answered as changed.
    EXPECT_EQ(print(QVariant(), "1"), "发票金额不能为空或负数!");
    EXPECT_EQ(print(-180, "1"), "发票金额不能为空或负数!");
    EXPECT_EQ(print(180, "11"), "单位记账标志只能是一个字符!");
    EXPECT_EQ(print(170, "1"), "发票金额已经改变,请重新查找!");
    // unit 002 pays later, unit 001 at once: a desk cannot print either the other way
    EXPECT_EQ(print(180, "0"), "体检单位的记账标志已经改变,请重新查找!");
    EXPECT_EQ(print(360, "1", 1), "体检单位的记账标志已经改变,请重新查找!");
    EXPECT_EQ(invoice(9790701), "N/-/0") << "nothing written";
    EXPECT_EQ(invoice(9780701), "N/-/0") << "nothing written";
    // a serial of the column's 40 characters ending in 999 would split to 41
    const QString serial = QString(37, u'U') + "999";
    testdb::exec("insert into SF_GYBB00 (SXH000, BRID00, CZY000, JKDH00, XM0000, GYZH00, XYF000, ZYF000, HJJE00, GRZFJE)"
                 " values ('" + serial + "', 9741, 1, 9780901, '方公一', 'GF-9741', 20, 10, 30, 30)");
    TFrmMZSF_CFFY00 dlg(QVariantMap{{"GYBBID", q("select GYBBID from SF_GYBB00 where SXH000 = '" + serial + "'")},
                                    {"XYF000", "20"}, {"ZYF000", "10"}});
    dlg.edCFXYF0->setText("5");
    dlg.edCFZYF0->setText("0");
    // The handler is called directly, so the dialog needs neither showing nor an event loop.
    dlg.BtOkClick();
    EXPECT_EQ(boxes(), QStringList{"拆分后的顺序号超过40位,不能拆分!"});
    // One row with its 20.00 intact shows that neither half of the split was done: no new row, and
    // no amount taken from the old one.
    EXPECT_EQ(q("select concat(count(*), '/', sum(XYF000)) from SF_GYBB00 where SXH000 like 'UUU%'"), "1/20.00");
}

// The reprint list holds every printed invoice, the desk's as well as the units'; a reprint's
// new paper carries the old one's lines.
TEST_F(ContractUnits, TheReprintListShowsEveryPrintedInvoice) {
    auto* w = new TfrmMZSF_TJBRPJDY;
    w->SetMode("补打");
    w->show();
    // Listed from the first page without a unit, which gives the whole list. The unit page further
    // down narrows it to 9780702, because 9780704 belongs to a patient and not to the unit.
    w->ListUnitInvoices(1);
    QStringList ids;
    for (const QVariantMap& r : w->Rows()) ids << r.value("PJH000").toString();
    EXPECT_TRUE(ids.contains("9780702")) << ids.join(',').toStdString();
    EXPECT_TRUE(ids.contains("9780704")) << "钱特一's desk invoice";
    EXPECT_FALSE(ids.contains("9780701")) << "a waiting one is no reprint";
    w->PageControl1->setCurrentIndex(1);
    w->edDWMC00->setText("示范机械厂");
    w->ListUnitInvoices(1);
    ASSERT_EQ(w->Rows().size(), 1);
    EXPECT_EQ(w->Rows()[0].value("PJH000").toString(), "9780702");
    // 钱特一's invoice, chosen in the whole list, reprinted by its own operator
    w->PageControl1->setCurrentIndex(0);
    w->ListUnitInvoices(1);
    // The position in the whole list depends on the other printed invoices in the database, so the
    // row is searched by its id. PrintClick works on the current row, hence the setCurrentCell
    // below.
    int row = -1;
    for (int r = 0; r < w->Rows().size(); ++r)
        if (w->Rows()[r].value("PJH000").toString() == "9780704") row = r;
    ASSERT_GE(row, 0);
    w->DBGrid1->setCurrentCell(row, 0);
    EXPECT_EQ(w->DBGrid1->item(row, 4)->text(), "25.00");
    const QString number = nextNumber();
    DialogHook::pushAnswer(true);
    w->PrintClick();
    EXPECT_EQ(invoice(9780704), "Y/0999452/1") << boxes().join('|').toStdString();
    const QString fresh = q("select NEWPJH from SF_PJSYQK where PJH000 = 9780704");
    EXPECT_EQ(invoice(fresh.toLongLong()), "Y/" + number + "/0");
    // The lines are read under the new paper's id, so they must have been copied: one line of
    // 25.00, equal to the amount shown in the list.
    EXPECT_EQ(q("select string_agg(concat(XMBH00, '/', XMMC00, '/', XMJE00), ' ') from SF_PJSYMX where PJH000 = " + fresh),
              "3/治疗费/25.00");
    w->close();
}

// With the external invoicing system: unreachable, nothing is written and the cashier is told;
// a hand-over it refuses leaves the print (or reprint) committed whole, says so, and waits failed
// in the transfer log for the re-transfer window.
class UnitInvoicesWithInvoicing : public ContractUnits {
protected:
    void SetUp() override {
        // The base comes first because it sets up the session and the demo rows; the parameters
        // are saved next, before they are switched to the invoicing system.
        ContractUnits::SetUp();
        savedParams_ = LoadedParameters;
        kp_.emplace();
        LoadedParameters.SF_SFQYCZPJKPJK = LoadedParameters.SF_QYKPXT = "Y";
        LoadedParameters.SF_FPLXBZ0 = "1";
        // The user and account here have to agree with the ones that scenario() writes, or logging
        // on would fail for a reason the test isn't about.
        kp_->account("CLERK7", "kpuser7", "8801", "s3cret", "1");
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the simulated system ends first, then the
        // parameters go back, and the base restores the session last.
        kp_.reset();
        LoadedParameters = savedParams_;
        ContractUnits::TearDown();
    }
    void scenario(const QByteArray& text) {
        // Drops the connection so that the next print has to connect afresh. With one left
        // standing, a scenario that refuses the connection would never be met. Each scenario text
        // is given the account again, since it replaces the one before.
        KpDisconnect();
        kp_->scenario("[account]\nuser=kpuser7\npassword=s3cret\naccount=8801\n" + text);
    }
    QString transfers(qint64 settlement) {
        // One entry per hand-over in the order made, the flag before the ticket: 0:00003001 is one
        // that failed, 1:00005001 one that was taken. Without a hand-over the result is empty.
        return q(QString("select string_agg(concat(cgbz00, ':', pjxh00), ',' order by zrkpid) from sf_zrkpqk where jzdh00 = %1")
                     .arg(settlement));
    }
    // Optional, so that it starts in SetUp after the base is ready and ends in TearDown before the
    // base is taken down, instead of living as long as the fixture object.
    std::optional<InvoicingSimSession> kp_;
    TLoadedParameters savedParams_;
};

// Takes a print and a reprint through the two ways of failing. No connection is noticed before the
// server writes, so the invoice stays as it was and nothing is logged. A refused hand-over comes
// after the write, so the paper stands and the failure is logged under the settlement. The order
// of the scenarios matters, as each builds on the state the last one left.
TEST_F(UnitInvoicesWithInvoicing, AFailingSystemLeavesNothingHalfWritten) {
    // unreachable: the print stops before the server writes anything
    scenario("[scenario]\nconnect=refuse\n");
    auto* w = unitWindow("打印", "示范中学");
    ASSERT_EQ(w->Rows().size(), 1);
    DialogHook::pushAnswer(true);
    w->PrintClick();
    EXPECT_TRUE(boxesNow().contains("连接开票软件未成功，请检查系统！")) << boxesNow().toStdString();
    EXPECT_EQ(invoice(9790701), "N/-/0");
    EXPECT_EQ(transfers(9790601), "");
    // the hand-over refused: the invoice stands printed under its number, the failure is said and logged
    scenario("[tickets]\nstart=3001\n[scenario]\nissue=refuse\n");
    // Without this the next searches could find a message from the attempt before.
    DialogHook::clear();
    const QString number = nextNumber();
    DialogHook::pushAnswer(true);
    w->PrintClick();
    // After a refusal the invoice carries the number from the cashier's book; the ticket 00003001
    // is found in the transfer log alone.
    EXPECT_EQ(invoice(9790701), "Y/" + number + "/0") << boxesNow().toStdString();
    EXPECT_TRUE(boxesNow().contains("开票系统拒绝开票")) << boxesNow().toStdString();
    EXPECT_EQ(transfers(9790601), "0:00003001");
    EXPECT_TRUE(w->Rows().isEmpty()) << "the list runs again";
    w->close();
    // the reprint of unit 001's invoice: unreachable, nothing changes; refused, the new paper stands
    scenario("[scenario]\nconnect=refuse\n");
    DialogHook::clear();
    w = unitWindow("补打", "示范机械厂");
    ASSERT_EQ(w->Rows().size(), 1);
    DialogHook::pushAnswer(true);
    w->PrintClick();
    EXPECT_TRUE(boxesNow().contains("连接开票软件未成功，请检查系统！")) << boxesNow().toStdString();
    EXPECT_EQ(invoice(9780702), "Y/0999451/0");
    scenario("[tickets]\nstart=4001\n[scenario]\nissue=refuse\n");
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    // The same window and listing serve again, because the attempt without a connection changed
    // nothing.
    w->PrintClick();
    EXPECT_EQ(invoice(9780702), "Y/0999451/1") << boxesNow().toStdString();
    EXPECT_TRUE(boxesNow().contains("开票系统拒绝开票")) << boxesNow().toStdString();
    EXPECT_EQ(transfers(9780602), "0:00004001");
    // a hand-over it takes gives the new paper the system's ticket
    scenario("[tickets]\nstart=5001\n");
    DialogHook::clear();
    // The refused reprint made a new paper, so the list is read again and that paper is the one
    // reprinted now.
    w->ListUnitInvoices(1);
    ASSERT_EQ(w->Rows().size(), 1);
    DialogHook::pushAnswer(true);
    w->PrintClick();
    // After two reprints the paper in force is two steps from the first invoice, yet its FZPJH0
    // still names 9780702; the void flag 0 singles it out. As the hand-over was taken, its number
    // is the system's ticket and not one from the cashier's book.
    EXPECT_EQ(q("select PJXH00 from SF_PJSYQK where ZFBZ00 = '0' and FZPJH0 = 9780702"), "00005001") << boxesNow().toStdString();
    EXPECT_EQ(transfers(9780602), "0:00004001,1:00005001");
    w->close();
}

// The fee query.
TEST_F(ContractUnits, TheFeeQueryListsEveryLineOfADocument) {
    // One second before the window's starting time of 00:00:01, so the first query must leave this
    // document out; the last part of the test moves the start to 00:00:00 and has to find it.
    testdb::exec(QString("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000)"
                         " values (9780502, 9781, 0, 9781, 5.00, '000000009781', 1, '%1', '00:00:00', '钱特一')")
                     .arg(today()));
    // an ordering doctor the staff list does not know
    testdb::exec("update SF_FYMX00 set KDYS00 = 987654 where DJH000 = 9780501 and XH0000 = 2");
    auto* w = new TfrmMZSF_FYCir0;
    w->show();
    w->edXM0000->setText("钱特一");
    QTest::keyClick(w->edXM0000, Qt::Key_Return);
    EXPECT_EQ(w->qryFYXX->RecordCount(), 1) << "the fee at 00:00:00 is outside 00:00:01";
    EXPECT_EQ(w->qryFYMX->RecordCount(), 2) << "the line without an ordering doctor is listed";
    EXPECT_EQ(w->qryFYXX->DisplayText(0, "JZJE00"), "35.00");
    EXPECT_EQ(w->qryJFXX->RecordCount(), 1);
    EXPECT_EQ(w->qryGHXX->RecordCount(), 2);
    // a double click filters the registrations by the registration number under it; a query clears it
    w->PageControl1->setCurrentIndex(0);
    // Column 4 holds the registration number. The current cell and the emitted index name the same
    // cell, so the filter dialog starts from that value.
    w->dbgGHXX->SetCurrentCell(0, 4);
    const QString shown = w->qryGHXX->DisplayText(0, "GHH000");
    // Accepts the filter dialog as it comes up, so the value under the double click is what
    // filters.
    DialogHook::pushDriver([](QWidget* d) { QTest::mouseClick(static_cast<TFrmLookFor*>(d)->BtnOK, Qt::LeftButton); });
    emit w->dbgGHXX->doubleClicked(w->dbgGHXX->model()->index(0, 4));
    ASSERT_NE(w->dbgGHXX->RowFilter(), nullptr);
    ASSERT_EQ(w->dbgGHXX->VisibleRowCount(), 1);
    // The filter hides rows in the grid and leaves the query's records in place, so the visible
    // row has to be mapped to its record before its text is read.
    EXPECT_EQ(w->qryGHXX->DisplayText(w->dbgGHXX->VisibleRecord(0), "GHH000"), shown);
    w->QueryPatientFees();
    EXPECT_EQ(w->dbgGHXX->RowFilter(), nullptr);
    w->PageControl1->setCurrentIndex(1);
    SaveWindowShot(*w, "units_feequery.png");
    w->edXM0000->setText("钱特");
    w->QueryPatientFees();
    EXPECT_EQ(w->qryFYXX->RecordCount(), 0) << "a partial name finds nothing";
    // every edit blank over a year from 00:00:00
    w->edXM0000->clear();
    w->dtpFrom->setDate(QDate::currentDate().addDays(-365));
    w->tmFrom->setTime(QTime(0, 0, 0));
    w->QueryPatientFees();
    // The query reads in batches, and over a year for all patients the document may lie beyond the
    // first one.
    w->qryFYXX->FetchAll();
    bool found = false;
    for (int r = 0; r < w->qryFYXX->RecordCount(); ++r) found |= w->qryFYXX->DisplayText(r, "DJH000") == "9780502";
    EXPECT_TRUE(found);
    w->close();
}

// What the grid print puts on paper for `print`: the pages' text; the pages are also kept as a PDF
// in the temporary folder to look at.
QString printedPages(const std::function<void()>& print, const QString& pdfName) {
    QString text;
    // The print opens its form modally, so the driver takes the text, writes the PDF and closes
    // the form before print() returns. Should no form appear, the text stays empty and the
    // callers' checks fail.
    DialogHook::pushDriver([&](QWidget* d) {
        auto* form = qobject_cast<TfrmPrintGrid*>(d);
        ASSERT_NE(form, nullptr);
        const ReportDocument doc = form->Sheet.ToPrintedDocument();
        text = doc.plainText();
        EXPECT_TRUE(doc.writePdf(QDir::tempPath() + u'/' + pdfName));
        form->close();
    });
    print();
    return text;
}

TEST_F(ContractUnits, TheFeeListAndTheDailyReportPrintTheirTitlesAndRows) {
    // The reports print the day with dashes, unlike the eight digits the tables hold.
    const QString day = QDate::currentDate().toString("yyyy-MM-dd");
    // 钱特一 with 300 more documents today: more than the list reads before it is scrolled
    testdb::exec(QString("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00,"
                         " XM0000) select 9780510 + g, 9781, 0, 9781, 1.00, '000000009781', 1, '%1', '10:00:00', '钱特一'"
                         " from generate_series(0, 299) g").arg(today()));
    auto* fees = new TfrmMZSF_FYCir0;
    fees->show();
    fees->edXM0000->setText("钱特一");
    fees->QueryPatientFees();
    // A precondition of the test: the 300 documents and the demo's 9780501 make 301, and had they
    // all been read at once the print would have nothing left to fetch. The new ones run from
    // 9780510 to 9780809, so the last number on paper proves that the print read to the end; the
    // record count of 301 afterwards confirms it.
    ASSERT_LT(fees->qryFYXX->RecordCount(), 301) << "the list reads in batches";
    const QString feeList = printedPages([&] { fees->PrintClick(); }, "units_feelist.pdf");
    EXPECT_TRUE(feeList.contains("病人费用明细表")) << feeList.toStdString();
    EXPECT_TRUE(feeList.contains("起止时间：" + day + " 至 " + day));
    EXPECT_TRUE(feeList.contains("打印操作:演示收费员"));
    EXPECT_TRUE(feeList.contains("9780501"));
    EXPECT_TRUE(feeList.contains("9780809")) << "the last document is on paper too";
    EXPECT_EQ(fees->qryFYXX->RecordCount(), 301);
    fees->close();

    auto* split = new TFrmMZSF_MZGYFYCF;
    split->show();
    split->btnQuery->click();
    const QString report = printedPages([&] { split->PrintClick(); }, "units_dailyreport.pdf");
    EXPECT_TRUE(report.contains(LoginSession.HospitalShortName.trimmed() + "(全部)门诊公医费用拆分日报表")) << report.toStdString();
    EXPECT_TRUE(report.contains("统计缴款时间:" + day + " 00:00:01 至 " + day + " 23:59:59"));
    // the page text keeps one space of each run
    EXPECT_TRUE(report.contains(QString("审核人:_________    制表人: 演示收费员   制表时间:" + day).simplified()))
        << report.toStdString();
    for (const char* name : {"方公一", "梁公二", "田公四"}) EXPECT_TRUE(report.contains(QString::fromUtf8(name))) << name;
    split->close();
}

// The public-medical split.
TEST_F(ContractUnits, SplitAmountsMustBePlainNumbers) {
    // A minus sign passes here, since -1 is a plain number; the split dialog turns it down later
    // with a message of its own. Letters, an exponent and an empty text are no amount at all.
    const struct {
        const char* text;
        const char* value;  // empty: refused
    } cases[] = {{"abc", ""}, {"1e3", ""}, {"", ""}, {"-1", "-1.00"}, {"10", "10.00"}, {"2.5", "2.50"}};
    for (const auto& c : cases) {
        const auto m = ParseSplitAmount(c.text);
        // A refused text gives an empty optional, shown as an empty string so that it can be
        // compared with the table; accepted ones are compared with two decimals, 2.5 as 2.50.
        EXPECT_EQ(m ? m->toString(2) : QString(), QString(c.value)) << c.text;
    }
}

QStringList serials(const TSplitRecordConditions& c) {
    const TVisitListQuery list = BuildSplitRecordQuery(c);
    DbQuery qq(&dm().DBHis);
    // The last three characters are enough to tell the demo's rows apart, and the rest of the
    // serial contains the current day. An empty result is null here too and becomes an empty list.
    qq.SetSql("select string_agg(right(SXH000, 3), ',' order by SXH000) from (" + list.sql + ") x");
    for (const auto& b : list.binds) qq.Bind(b.first, b.second);
    qq.Open();
    const QString r = qq.Field(0).AsString();
    dm().DBHis.commit();
    return r.isEmpty() ? QStringList() : r.split(',');
}

TEST_F(ContractUnits, TheSplitListFiltersByPrefixesAndHandInDay) {
    // The prefixes are separated by commas and empty parts have to be skipped: an empty prefix
    // would match any serial, and ",,N" would then list all three rows instead of 003. Row 004
    // belongs to no sheet of today and appears just when the date is unchecked.
    struct Case {
        const char* what;
        std::function<void(TSplitRecordConditions&)> set;
        QStringList serials;
    } cases[] = {
        {"today's sheet", [](auto&) {}, {"001", "002", "003"}},
        {"the date unchecked", [](auto& c) { c.byHandInDate = false; }, {"001", "002", "003", "004"}},
        {",,N", [](auto& c) { c.prefixes = ",,N"; }, {"003"}},
        {"N,,GF", [](auto& c) { c.prefixes = "N,,GF"; }, {"001", "002", "003"}},
        {"% is a character", [](auto& c) { c.prefixes = "%"; }, {}},
        {"显示N字头", [](auto& c) { c.onlyN = true; }, {"003"}},
        {"another cashier", [](auto& c) { c.cashier = 2; }, {}},
        {"an earlier day", [](auto& c) { c.toDate = c.fromDate = QDate::currentDate().addDays(-1).toString("yyyyMMdd"); }, {}},
    };
    for (const Case& k : cases) {
        TSplitRecordConditions c;
        // The defaults take the whole of today from 00:00:01 for cashier 1; a case changes them
        // afterwards.
        c.fromDate = c.toDate = today();
        c.fromTime = "00:00:01";
        c.toTime = "23:59:59";
        c.cashier = 1;
        c.branch = "0";
        k.set(c);
        EXPECT_EQ(serials(c), k.serials) << k.what;
    }
}

TEST_F(ContractUnits, TheSplitWindowListsTodaysSheetAndRefusesASplitBeforeAListing) {
    auto* w = new TFrmMZSF_MZGYFYCF;
    w->show();
    // Pressed before anything was queried, so there is no row to split and the box has to come
    // instead of the dialog.
    w->btnSplit->click();
    EXPECT_EQ(boxes(), QStringList{"统计完在进行拆分操作"});
    EXPECT_EQ(w->edSFY000->text(), "演示收费员");
    EXPECT_EQ(w->Conditions().cashier, 1) << "the operator's own rows";
    // A blank name must become 0, meaning no restriction, and not keep the operator set at
    // opening. The name is put back before the query.
    w->edSFY000->clear();
    EXPECT_EQ(w->Conditions().cashier, 0) << "blank: every cashier";
    w->edSFY000->setText("演示收费员");
    w->btnQuery->click();
    EXPECT_EQ(w->qryGYBB->RecordCount(), 3);
    EXPECT_EQ(w->CurrentRecord().value("YLZH00").toString(), "GF-9741");
    // With the hand-in date unchecked its edits are disabled and the fourth row joins the three of
    // today's sheet.
    w->ckJKRQ00->setChecked(false);
    EXPECT_FALSE(w->dtpFrom->isEnabled());
    w->btnQuery->click();
    EXPECT_EQ(w->qryGYBB->RecordCount(), 4);
    SaveWindowShot(*w, "units_gfsplit.png");
    w->close();
}

TEST_F(ContractUnits, TheSplitReducesOneRowAndTakesTheNextFreeSerial) {
    // two rows of one list serial: only the chosen one is reduced
    testdb::exec("insert into SF_GYBB00 (SXH000, BRID00, CZY000, JKDH00, XM0000, GYZH00, XYF000, ZYF000, HJJE00, GRZFJE)"
                 " values ('UT20261219X999', 9741, 1, 9780901, '方公一', 'GF-9741', 20, 10, 30, 30),"
                 " ('UT20261219X999', 9741, 1, 9780901, '方公一', 'GF-9741', 20, 10, 30, 30)");
    // The two rows share their serial, so GYBBID is the one thing that tells them apart; the lower
    // one is split and the other must stay as it is.
    const QString id = q("select min(GYBBID) from SF_GYBB00 where SXH000 = 'UT20261219X999'");
    QVariantMap record{{"GYBBID", id}, {"XYF000", "20"}, {"ZYF000", "10"}};
    TFrmMZSF_CFFY00 dlg(record);
    EXPECT_EQ(dlg.edXYF000->text(), "20");
    // The limits are tried one cent above what the row holds, 10.01 against 10 and 20.01 against
    // 20. Exactly 20 is accepted below.
    const struct {
        const char* x;
        const char* z;
        const char* message;
    } refused[] = {{"abc", "0", "请输入正确的拆分金额!"},
                   {"-1", "0", "拆分出的金额不能为空或负数!"},
                   {"0", "10.01", "你输入的中药费大于所要拆分的记录的中药费金额"},
                   {"20.01", "0", "你输入的西药费大于所要拆分的记录的西药费金额"}};
    for (const auto& r : refused) {
        DialogHook::clear();
        dlg.edCFXYF0->setText(r.x);
        dlg.edCFZYF0->setText(r.z);
        dlg.BtOkClick();
        EXPECT_EQ(boxes(), QStringList{r.message}) << r.x << " " << r.z;
    }
    EXPECT_EQ(q("select count(*) from SF_GYBB00 where SXH000 like 'UT%'"), "2") << "nothing written";
    DialogHook::clear();
    // Takes the whole XYF000 out and leaves ZYF000. The chosen row goes from 20/10/30 to 0/10/10,
    // its twin stays at 20/10/30, and the new row gets 20/0/20 with the old serial in YSXH00. The
    // totals 10 and 20 add up to the original 30. The new row comes last because its GYBBID is the
    // highest.
    dlg.edCFXYF0->setText("20");
    dlg.edCFZYF0->setText("0");
    dlg.BtOkClick();
    EXPECT_EQ(boxes(), QStringList{"拆分费用成功!"});
    // The digits after the X are counted as a number, so the serial grows by one character here.
    EXPECT_EQ(dlg.NewSerial, "UT20261219X1000") << "999 becomes 1000";
    EXPECT_EQ(q("select string_agg(concat(XYF000, '/', ZYF000, '/', HJJE00, '/', coalesce(YSXH00, '')), ' ' order by GYBBID)"
                " from SF_GYBB00 where SXH000 like 'UT%'"),
              "0.00/10.00/10.00/ 20.00/10.00/30.00/ 20.00/0.00/20.00/UT20261219X999");
}

// The demo cashier finds the six entries under 费用管理 and 查询; each opens its window (the two
// searches modally).
TEST_F(ContractUnits, TheCashierOpensTheSixEntriesFromTheMenu) {
    MenuTestSession session;
    // Owned by the test, so the main window goes at its end, before the menu session declared
    // ahead of it.
    auto main = std::make_unique<TfrmMain>();
    main->resize(1280, 800);
    main->show();
    const struct {
        const char* action;
        const char* windowClass;
        const char* caption;
        const char* title;
    } windows[] = {{"Action_FY_DWBRPJDY", "TfrmMZSF_TJBRPJDY", "体检单位票据打印", "体检单位票据打印"},
                   {"Action_FY_DWBRPJBD", "TfrmMZSF_TJBRPJDY", "体检单位票据补打", "体检单位票据补打"},
                   {"Action_FY_GYFYCF", "TFrmMZSF_MZGYFYCF", "门诊公医费用拆分", "门诊公医费用拆分"},
                   {"Action_TJ_fycir", "TfrmMZSF_FYCir0", "门诊病人费用查询", "门诊病人费用查询"}};
    for (const auto& e : windows) {
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption));
        const QList<QWidget*> opened = OpenFromMenu(*main, e.action, e.windowClass);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0]->windowTitle(), QString::fromUtf8(e.title));
        main->grab().save(QStringLiteral("/tmp/units_menu_%1.png").arg(QLatin1String(e.action)));
        opened[0]->close();
        // Closed windows may still be waiting for deletion. They are removed now, because the
        // first two entries open the same class and the next look at the opened windows must find
        // exactly one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const struct {
        const char* action;
        const char* caption;
        const char* title;
    } searches[] = {{"Action_FY_TYBRDJ", "特约病人费用处理", "查找特约病人 -> 费用处理"},
                    {"Action_FY_TYBRFYJS", "特约病人费用结算", "查询"}};
    for (const auto& e : searches) {
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption));
        QString shown;
        // Registered before the trigger, which does not return until the modal search is closed.
        // The title is taken just from a window of the right class, so another dialog leaves it
        // empty and fails the check; closing happens either way, or the trigger would never
        // return.
        DialogHook::pushDriver([&](QWidget* d) {
            if (qobject_cast<TfrmMZSF_TYBR00_Search*>(d)) shown = d->windowTitle();
            d->grab().save(QStringLiteral("/tmp/units_menu_%1.png").arg(QLatin1String(e.action)));
            d->close();
        });
        QAction* a = main->ActionByName(QLatin1String(e.action));
        ASSERT_TRUE(a && a->isEnabled());
        a->trigger();
        QApplication::processEvents();
        EXPECT_EQ(shown, QString::fromUtf8(e.title));
    }
}

}  // namespace test_units
