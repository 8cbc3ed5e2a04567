// The designated-disease outpatient Guangzhou window as a new cashier reaches it on the demo: Shift+F3 in the
// main window, the search by registration number, 选定; the upload checks the scheme codes first
// and lists the drug without one; with it taken out the items go, the client settles, and F12
// charges the consultation fee the registration kept on account together with the scheme's charge.
#include "../insurance/insurancefixture.h"
#include "charging/cashzf.h"
#include "charging/employeescheme.h"
#include "charging/frontsearch.h"
#include "charging/schemewindow.h"
#include "feeentrydesk.h"
#include "frontfixture.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/messages.h"
#include "insurance/frontexchange.h"
#include "insurance/frontserver.h"
#include "menusession.h"
#include "shell/credentials.h"
#include "shell/mainwindow.h"
#include "testdb.h"
#include "windowshot.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace test_frontdisease {

using insurance_fixture::frontAdmin;

// Gives the first column of the first row as text. A query without rows gives an empty string, so
// a missing row and a count of "0" stay distinct in the checks.
QString front(const QString& sql) {
    const DbResult r = frontAdmin().execute(sql);
    return r.rows.isEmpty() || r.rows.first().isEmpty() ? QString() : r.rows.first().first().toString();
}
void frontExec(const QString& sql) { frontAdmin().execute(sql, {}, false); }

// Joins the texts of the boxes recorded since the last DialogHook::clear(), which is why the test
// clears before a step whose boxes it reads.
QString boxes() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r.join(u'|');
}

// A box as the cashier sees it, drawn for looking at (the tests answer boxes without showing them).
void saveBoxShot(const DialogHook::Shown& s, const char* file) {
    QMessageBox box(s.icon == int(IconError) ? QMessageBox::Critical : QMessageBox::Question, s.title, s.text);
    SaveWindowShot(box, file);
}

// The key that ties the two databases together: SetUp, the simulated client and TearDown use it
// for the HIS_ rows, and the search must show it for the registration.
const char kVisit[] = "GZ2026100011";

class FrontDisease : public DbTest {
protected:
    // Order matters here: the desk state and the kept tables are taken before the statements below
    // change settings, invoice numbers and front rows.
    void SetUp() override {
        DbTest::SetUp();
        desk_.emplace();
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.LoginLogNo = 8111;
        LoginSession.MachineName = QStringLiteral("DESK-MT");
        pdf_ = tmp_.path() + "/invoice.pdf";
        feeentrydesk::UsePdfPrinters(pdf_, tmp_.path() + "/default.pdf");
        ASSERT_TRUE(insurance_fixture::UseFrontServerFolder(tmp_));
        DialogHook::clear();
        // Covers the tables this test changes on the hospital side, including the two SetUp
        // updates next and SF_BRXXB0, which the test empties of one row. A step that writes
        // another table needs it added here.
        kept_ = std::make_unique<testdb::KeptTables>(QStringList{
            "SF_BRFY00", "SF_FYMX00", "YF_MZCF00", "YF_MZCFMX", "SF_GDYBJS", "SF_GDYBSC", "SF_BRXXB0", "SF_JZB000", "SF_BRJFB0",
            "SF_BRZHXX", "BM_PJLYQK", "SF_PJSYQK", "SF_PJSYMX", "XT_XTCS00"});
        // The next invoice number is one above the highest used, and at least 1000400: a highest
        // of 1000412 gives 1000413, and no invoices at all gives 1000400, as greatest() passes
        // over the null. The pattern keeps numbers with letters away from the numeric cast.
        testdb::exec("update BM_PJLYQK set PJDQH0 = (select lpad((greatest(max(PJXH00::numeric), 1000399) + 1)::text, 7, '0') "
                     "from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1");
        // the site hands a fee-class-3 visit's registration fee kept on account to cash
        testdb::exec("update XT_XTCS00 set VALUE0 = 'Y' where NAME00 = 'SF_YJJGHZXJ';"
                     "update XT_XTCS00 set VALUE0 = 'N' where NAME00 = 'SF_SFDYQD'");
        // the front demo's visit as the settlement client registered it and the demo cashier linked it
        frontExec(QStringLiteral("delete from HIS_CFXM where JYDJH = '%1'; delete from HIS_FYJS where JYDJH = '%1';"
                                 "delete from HIS_ZYDJ where JYDJH = '%1';"
                                 "insert into HIS_ZYDJ (JYDJH, XM, XB, RYLB, BQDM, RYRQ, GMSFHM, DWMC, JZLB, BZ2, DRBZ) values"
                                 " ('%1', '前置门特', '女', '退休', '内科门诊', current_date + time '08:40', '440100196208140026',"
                                 " '示范市纺织厂', '15', '演示收费员', 1)")
                      .arg(kVisit));
    }
    // Runs even when an ASSERT ended SetUp or the test early, so each step must cope with what was
    // never created: null pointers, an empty optional, no front rows.
    void TearDown() override {
        for (QPointer<QWidget>& w : windows_)
            if (w) w->close();
        QApplication::processEvents();
        // Close may already have destroyed a window, or it may have gone with the main window at
        // the end of the test; its QPointer is then null and nothing is deleted twice.
        for (QPointer<QWidget>& w : windows_)
            if (w) delete w.data();
        frontExec(QStringLiteral("delete from HIS_CFXM where JYDJH = '%1'; delete from HIS_FYJS where JYDJH = '%1';"
                                 "delete from HIS_ZYDJ where JYDJH = '%1'")
                      .arg(kVisit));
        // Comes after the windows are gone, so none of them is left holding the desk's front
        // connection when it closes.
        FrontServerConnection().close();
        kept_.reset();
        desk_.reset();
        DialogHook::clear();
        DbTest::TearDown();
    }
    // Optional and unique_ptr members let TearDown end each one at a chosen point instead of in
    // the destructor's order.
    std::optional<insurance_fixture::KeptDeskState> desk_;
    TempFolder tmp_;
    QString pdf_;
    std::unique_ptr<testdb::KeptTables> kept_;
    QList<QPointer<QWidget>> windows_;
};

// The amounts to follow: 23.80 for 二甲双胍片, 15.60 for 格列齐特片 and 10.00 for the consultation fee make
// 49.40; without the second drug 33.80 is left, which the client splits into 27.04 from the fund
// and 6.76 from the patient.
TEST_F(FrontDisease, ShiftF3OpensTheDiseaseWindowWhoseUploadChecksTheCodesAndChargesTheKeptFee) {
    ASSERT_TRUE(ConnectFrontServer());  // the program folder's settings, before the session takes its own folder
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    QApplication::processEvents();
    // the desk's invoices and printers; the site's parameters as the main window loaded them
    const TLoadedParameters site = LoadedParameters;
    feeentrydesk::UseChargeDesk(LoadedParameters, 3);
    // Put back from the copy taken before UseChargeDesk, because the hand-over of the kept fee
    // depends on it. The assertion below stops the test if the Y that SetUp stored did not reach
    // the main window.
    LoadedParameters.SF_YJJGHZXJ = site.SF_YJJGHZXJ;
    LoadedParameters.SF_SFDYQD = QStringLiteral("N");
    ASSERT_EQ(LoadedParameters.SF_YJJGHZXJ, "Y");

    QTest::keyClick(main->mdiArea(), Qt::Key_F3, Qt::ShiftModifier);
    QApplication::processEvents();
    auto* s = frontfixture::ShownWindow<TfrmMZSF_FYXX00_Search_gdmt>();
    ASSERT_NE(s, nullptr);
    // Registered at once, so that a later ASSERT, which returns from the test, still leaves the
    // window to TearDown.
    windows_.append(s);
    EXPECT_EQ(s->windowTitle(), "查找门诊病人 -> 收费处理");
    for (const char* name : {"TabSheetICKH", "TabSheet2", "edICKH00", "SpeedButton1", "btnFindByICKH", "edGHH000", "edBRBLH0",
                             "btnFidnByTwo", "btnYBDY", "btnXGDY", "btnSelect", "btnCFYJD0", "BitBtn4", "DBGrid1", "edFromDate",
                             "edToDate"})
        EXPECT_NE(s->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    s->PageControl1->setCurrentIndex(1);
    s->edGHH000->setFocus();
    QTest::keyClicks(s->edGHH000, "GZ0000045011");
    QTest::keyClick(s->edGHH000, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(s->Rows().size(), 1) << boxes().toStdString();
    EXPECT_EQ(s->DBGrid1->item(0, 1)->text(), kVisit) << "the linked visit's number in 医保就医号";
    EXPECT_GE(s->DBGrid1->columnWidth(0), s->DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("GZ0000045011")))
        << "the registration number is read whole";
    // A visit that is already linked can be opened straight away, and linking it a second time is
    // not offered.
    EXPECT_TRUE(s->btnSelect->isEnabled());
    EXPECT_TRUE(s->btnXGDY->isEnabled());
    EXPECT_FALSE(s->btnYBDY->isEnabled());
    SaveWindowShot(*s, "frontdisease-search.png");

    DialogHook::clear();
    s->btnSelect->click();
    QApplication::processEvents();
    EXPECT_TRUE(s->isVisible()) << "the modeless search stays open beside the window it opened";
    auto* w = frontfixture::ShownWindow<TfrmMZSF_FYXX00_REG000_gdmt>();
    ASSERT_NE(w, nullptr) << boxes().toStdString();
    windows_.append(w);
    EXPECT_EQ(w->AccountCategory, 0) << "the visit is charged in cash";
    // This is the fee's own document in SF_BRFY00. It must survive the refused F12 further down
    // and be gone after the successful one.
    EXPECT_EQ(w->RegFeeDocNo, 4501150) << "the fee kept on account came in";
    // the window brought her two prescriptions in with the fee
    QStringList docs;
    for (int r = 1; r <= w->Model().rows.LastRow(); ++r)
        if (w->Model().rows.InUse(r)) docs << w->Model().rows.Cell(FeeCol::Name, r).trimmed();
    EXPECT_EQ(docs, (QStringList{"二甲双胍片", "格列齐特片", "普通门诊诊查费"}));
    // Compared as Money, so the way the field formats the amount does not matter.
    ASSERT_EQ(Money::parse(w->Edit("edHJJE00")->text()), Money::parse("49.40")) << boxes().toStdString();

    DialogHook::clear();
    w->SubmitButton()->click();
    QApplication::processEvents();
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    const DialogHook::Shown check = DialogHook::shown().last();
    // The expected text comes from the same helper the scheme code offers, so this pins which drug
    // is listed and not the wording.
    EXPECT_EQ(check.text, employeescheme::MissingCodesText({QStringLiteral("格列齐特片")}));
    EXPECT_EQ(check.title, "错误");
    EXPECT_EQ(check.icon, int(IconError));
    // One drug without a code holds back the whole upload: the two lines that do have codes are
    // not sent either.
    EXPECT_EQ(front(QStringLiteral("select count(*) from HIS_CFXM where JYDJH = '%1'").arg(kVisit)), "0") << "nothing went";
    // The cashier can correct the lines and submit again, but cannot charge before an upload has
    // gone through.
    EXPECT_TRUE(w->SubmitButton()->isEnabled());
    EXPECT_FALSE(w->OkButton()->isEnabled());
    SaveWindowShot(*w, "frontdisease-window.png");
    main->grab().save(QStringLiteral("/tmp/frontdisease-main.png"));
    saveBoxShot(check, "frontdisease-codecheck.png");

    // Del on 格列齐特片's line takes its prescription out; the upload then goes
    int drugRow = 0;
    // Model rows count from 1, so 0 is free to mean that the drug was not found.
    for (int r = 1; r <= w->Model().rows.LastRow(); ++r)
        if (w->Model().rows.InUse(r) && w->Model().rows.Cell(FeeCol::Name, r).trimmed() == u"格列齐特片") drugRow = r;
    ASSERT_GT(drugRow, 0);
    // The grid counts from 0 and the model from 1: model row 2 is grid row 1.
    w->Grid()->setCurrentCell(drugRow - 1, 1);
    w->Grid()->setFocus();
    QTest::keyClick(w->Grid(), Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_EQ(Money::parse(w->Edit("edHJJE00")->text()), Money::parse("33.80")) << boxes().toStdString();
    DialogHook::clear();
    w->SubmitButton()->click();
    QApplication::processEvents();
    ASSERT_TRUE(boxes().contains("医保费用提交成功！")) << boxes().toStdString();
    // The kept fee goes up as an ordinary item beside the drug, and the two lines add up to the
    // 33.80 shown in the window.
    EXPECT_EQ(front(QStringLiteral("select string_agg(XMXH || ':' || XMBH || ':' || JE, ',' order by XMXH) from HIS_CFXM"
                                   " where JYDJH = '%1'")
                        .arg(kVisit)),
              "1:YP50003:23.80,2:GZXM4501:10.00");

    // the client takes the items and settles them; F12 books the settlement and the patient pays
    frontExec(QStringLiteral("update HIS_CFXM set DRBZ = 1 where JYDJH = '%1';"
                             "insert into HIS_FYJS (JYDJH, FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, JSRQ, DRBZ) values"
                             " ('%1', 1, 33.80, 27.04, 6.76, 0, localtimestamp(0), 0)")
                  .arg(kVisit));
    // the registration's row gone meanwhile: the fee's hand-over refuses first, nothing is kept, the
    // focus stays where it was (not the grid), and F12 saves again once the row is back
    testdb::exec("create temp table c79_reg as select * from SF_BRXXB0 where GHID00 = 45011; delete from SF_BRXXB0 where GHID00 = 45011");
    // Qt reports a focus widget only for the active window, so without this the focus checks below
    // would have nothing to compare.
    QApplication::setActiveWindow(w->window());
    w->Edit("edMZH000")->setFocus();
    QApplication::processEvents();
    QWidget* before = QApplication::focusWidget();
    ASSERT_NE(before, nullptr);
    // Starting in the grid or in one of its child widgets would make the later comparison prove
    // nothing.
    ASSERT_FALSE(before == w->Grid() || w->Grid()->isAncestorOf(before));
    DialogHook::clear();
    // No payment driver is queued for this F12, since the refusal has to come before the payment
    // dialog.
    QTest::keyClick(w, Qt::Key_F12);
    QApplication::processEvents();
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().title, "操作失败");
    EXPECT_EQ(DialogHook::shown().last().text, "找不到该病人的挂号记录!") << boxes().toStdString();
    // JZDH00 <> 0 picks charges that carry a settlement. None exists yet, while the next check
    // finds the fee's document still in place, so the refused save left no half-done work.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where MZID00 = 45011 and JZDH00 <> 0"), "0");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where DJH000 = 4501150"), "1");
    EXPECT_EQ(QApplication::focusWidget(), before) << "no focus to the grid after the hand-over's refusal";
    // The upload still counts, so the same window can charge without sending the items again.
    EXPECT_TRUE(w->OkButton()->isEnabled());
    // A temporary table is visible only to the session that created it, so the row must be saved
    // and put back through the same connection.
    testdb::exec("insert into SF_BRXXB0 select * from c79_reg; drop table c79_reg");

    DialogHook::clear();
    QString due;
    // Runs while F12 is holding the payment dialog open. The amount is read before the click, and
    // the two answers are queued first because the click brings up those questions.
    DialogHook::pushDriver([&due](QWidget* d) {
        auto* p = qobject_cast<TfrmMZSF_CASHZF*>(d);
        // Inside the lambda this returns from the driver alone; the test goes on and the empty
        // `due` fails the check after F12 as well.
        ASSERT_NE(p, nullptr) << d->metaObject()->className();
        due = p->edYFJE00->text();
        DialogHook::pushAnswer(true);   // "确认合计实收..."
        DialogHook::pushAnswer(false);  // no next patient
        p->BtnConfirm->click();
        // If the payment was not accepted the dialog is still up; it is closed by force so the
        // test reaches its checks instead of waiting in the dialog.
        if (p->isVisible()) {
            p->CanCloseFlag = true;
            p->done(QDialog::Rejected);
        }
    });
    QTest::keyClick(w, Qt::Key_F12);
    QApplication::processEvents();
    EXPECT_EQ(due, "6.76");
    const QString charge = testdb::scalar("select DJH000 from SF_BRFY00 where MZID00 = 45011 and JZDH00 <> 0");
    // The number is pasted into the queries below, where an empty one would leave broken SQL.
    ASSERT_FALSE(charge.isEmpty()) << boxes().toStdString();
    // The hospital's lines carry 4501 and 50003 for the items uploaded as GZXM4501 and YP50003,
    // with the same amounts.
    EXPECT_EQ(testdb::scalar("select string_agg(concat(XMBH00, ':', HJJE00), ',' order by XMBH00) from SF_FYMX00 where DJH000 = " +
                             charge),
              "4501:10.00,50003:23.80")
        << "the consultation fee is a line of the scheme's charge";
    // The fee moved into the new charge; had its old document stayed, the 10.00 would be booked
    // twice.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where DJH000 = 4501150"), "0") << "its own document is gone";
    // Total, patient's part and fund's part, equal to what the client wrote in ZYZJE, GRZFJE3 and
    // SBZFJE.
    EXPECT_EQ(testdb::scalar("select concat(j.HJJE00, '/', j.ZFJE00, '/', j.TCJJZF) from SF_JZB000 j join SF_BRFY00 f"
                             " on f.JZDH00 = j.JZDH00 where f.DJH000 = " + charge),
              "33.80/6.76/27.04");
    EXPECT_EQ(testdb::scalar("select ZYE000 from SF_BRZHXX where BRID00 = 45011 and JFLBID = 1"), "200")
        << "the prepayment account is not touched";
    // The client inserted this row with 0; the charge turns it to 1, which marks the settlement as
    // taken.
    EXPECT_EQ(front(QStringLiteral("select DRBZ from HIS_FYJS where JYDJH = '%1'").arg(kVisit)), "1");
    // Del removed the prescription from this window's lines and left its record uncharged, with
    // DJH000 still 0.
    EXPECT_EQ(testdb::scalar("select count(*) from YF_MZCF00 where CFLSH0 = 4501122 and DJH000 = 0"), "1")
        << "the prescription taken out is still to charge";
    // A file that does not exist has size 0 too, so this also catches an invoice that was never
    // printed.
    EXPECT_TRUE(QFileInfo(pdf_).size() > 0) << "the invoice printed";
    s->close();
    QApplication::processEvents();
}

}  // namespace test_frontdisease
