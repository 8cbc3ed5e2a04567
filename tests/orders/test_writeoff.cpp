/*
 * Runs the write-off desk, the refund request desk and their windows against demo rows, then reads
 * the tables back with plain SQL to see what was really written. The fixture signs in a cashier,
 * swaps the password check for a fixed one and, after the test, deletes the reversals through the
 * original numbers they carry. Window tests queue their dialog drivers and answers before the
 * click that opens the dialogs, and look at the shown boxes afterwards. Print tests catch the
 * finished pages through a hook and compare their texts. Session, password check and hooks are
 * shared by the whole process, so whatever a test sets has to be taken out again.
 */
#include "testdb.h"
#include "shownboxes.h"

#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/usermaskedit.h"
#include "foundation/userpassword.h"
#include "orders/refundrequest.h"
#include "orders/refundrequestwindow.h"
#include "orders/writeoff.h"
#include "orders/writeoffwindows.h"
#include "printing/printframe.h"
#include "printing/reportlayer.h"
#include "shell/mainwindow.h"
#include "menusession.h"
#include "printing/templateprint.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace test_writeoff {

// Global because the preview shower is handed over as a plain function, which cannot capture a
// local. The slip test empties it before each print, so a page count of 0 means that nothing was
// shown.
ReportDocument g_woSlip;
void woCaptureSlip(TFrm_Tpl_Preview& w) { g_woSlip = w.Pages; }

// Goes through the pages in order and keeps text operations only, each resolved for its own page.
// The result is one entry per operation, so contains() on it needs an entry equal to the wanted
// text; a part of a longer text does not match.
QStringList woPageTexts(const ReportDocument& d) {
    QStringList out;
    for (int p = 0; p < d.pageCount(); ++p)
        for (const ReportOp& op : d.pages[p].ops)
            if (op.kind == ReportOp::Text) out << d.resolvedText(op, p);
    return out;
}

// The demo's write-off patients: 钱冲销 (9381, prescription 938401, cash), 卡冲销 (9382, 938402,
// bank card, a hospital card holder), 预冲销 (9383, 938403, prepayment); approver DEMOSH.
class WriteOff : public DbTest {
protected:
    // The session is saved before the first field changes, and dialogs queued by an earlier test
    // are dropped.
    void SetUp() override {
        DbTest::SetUp();
        saved = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 2001;
        LoginSession.SystemCode = QStringLiteral("4");
        DialogHook::clear();
        // The codes lead to the verdicts tested further down: 2 is approved, 1 is a good password
        // without the right, -4 a wrong password and -1 an unknown login. DEMOSH matches in either
        // case, DEMO only as written. For example, "demosh" with "wrong" gives -4.
        SetUserPasswordVerifier([](DbQuery&, const QString&, const QString& login, const QString& password) {
            if (login.compare(QLatin1String("DEMOSH"), Qt::CaseInsensitive) == 0) return password == "shenhe1234" ? 2 : -4;
            if (login == QLatin1String("DEMO")) return password == "demo1234" ? 1 : -4;
            return -1;
        });
    }
    // Only what is named here is undone: reversals of 938401 to 938403 and of order 938701, the
    // CXBZ00 marks and the CXSL00 counts. A test that changes other columns or tables has to put
    // them back itself. Lines are deleted before their headers, since they are found through them.
    void TearDown() override {
        SetUserPasswordVerifier({});
        DialogHook::clear();
        LoginSession = saved;
        // the reversals the tests wrote, and the marks on the lines they reversed
        testdb::exec("delete from YF_MZCFMX where CFLSH0 in (select CFLSH0 from YF_MZCF00 where BCCFH0 between 938401 and 938403);"
                     "delete from YF_MZCF00 where BCCFH0 between 938401 and 938403;"
                     "update YF_MZCFMX set CXBZ00 = 'Z' where CFLSH0 between 938401 and 938403;"
                     "delete from YJ_YWMX00 where YJDJH0 in (select YJDJH0 from YJ_YW0000 where CXDJH0 = 938701);"
                     "delete from YJ_YW0000 where CXDJH0 = 938701;"
                     "update YJ_YWJJ00 set CXSL00 = 0 where YJDJH0 = 938701;");
        DbTest::TearDown();
    }
    // The period covers two days, yesterday and today, so a row dated just before midnight is
    // still found when the test runs past it. An empty name does not narrow the list, as the
    // filter test shows when it searches by registration number alone.
    static TWriteOffFilter today(const QString& name = {}) {
        TWriteOffFilter f;
        f.From = QDate::currentDate().addDays(-1);
        f.To = QDate::currentDate();
        f.Name = name;
        return f;
    }
    // Keeps the order and any duplicates, so comparing the result with a list checks the count,
    // the order and the numbers at once.
    static QStringList numbers(const QList<QVariantMap>& rows) {
        QStringList out;
        for (const QVariantMap& r : rows) out << r.value("CFLSH0").toString();
        return out;
    }
    static QString scalar(const QString& sql) { return testdb::scalar(sql); }
    // Static, so that it can be pushed by name as the driver of a confirmation box.
    static void clickYes(QWidget* d) { QTest::mouseClick(d->findChild<QPushButton*>("btnYes"), Qt::LeftButton); }
    TLoginSession saved;
};

// A charged prescription is listed open, written off once into a whole negative copy that names it,
// and then shows only on the written-off page; a second write-off is refused by the server.
TEST_F(WriteOff, APrescriptionIsWrittenOffOnceIntoItsReversal) {
    EXPECT_EQ(numbers(TWriteOffDesk::OpenList(today("钱冲销"), true)), QStringList{"938401"});
    const QString no = TWriteOffDesk::PaddedNo("938401");
    ASSERT_EQ(no.size(), 16);
    // An empty string means that there is no objection; otherwise the refusal text itself comes
    // back.
    EXPECT_EQ(TWriteOffDesk::PrescriptionRefusal(no, "N"), QString());
    EXPECT_EQ(TWriteOffDesk::PrescriptionLineIds(no), "938501*");
    const QString reversal = TWriteOffDesk::ReversePrescription(no, TWriteOffDesk::PrescriptionLineIds(no));
    EXPECT_FALSE(reversal.contains(u' ')) << "the number comes back unpadded";
    // Four columns are checked in one comparison. concat_ws leaves nulls out, so a null DJH000
    // would give "938401|0|-25.00" and fail here.
    EXPECT_EQ(scalar("select concat_ws('|', BCCFH0, CFZT00, DJH000, CFZJE0) from YF_MZCF00 where CFLSH0 = " + reversal),
              "938401|0|0|-25.00");
    // The original and its reversal together add up to 0, so the quantities were negated in full.
    EXPECT_EQ(scalar("select sum(ypzsl0) from YF_MZCFMX where CFLSH0 in (938401, " + reversal + ")"), "0");
    EXPECT_TRUE(TWriteOffDesk::OpenList(today("钱冲销"), true).isEmpty());
    // With false the list gives the reversals under their own numbers, with true the prescriptions
    // they were made from.
    EXPECT_EQ(numbers(TWriteOffDesk::WrittenOffList(today("钱冲销"), false)), QStringList{reversal});
    EXPECT_EQ(numbers(TWriteOffDesk::WrittenOffList(today("钱冲销"), true)), QStringList{"938401"});
    try {
        TWriteOffDesk::ReversePrescription(no, "938501*");
        ADD_FAILURE() << "a second reversal was accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("已经冲销或已申请退费")) << e.message().toStdString();
    }
    // The refused second call must not leave a half-written copy behind, so there is still exactly
    // one reversal.
    EXPECT_EQ(scalar("select count(*) from YF_MZCF00 where BCCFH0 = 938401"), "1");
    // the slip after the write-off lists the reversal
    const TWriteOffQuery slip = TWriteOffDesk::SlipAfterWriteOff("000000009381", "938401");
    // SlipAfterWriteOff only builds the statement and its values; OrderDeskRows runs it, the way
    // to see the rows without printing.
    EXPECT_EQ(numbers(OrderDeskRows(slip.Sql, slip.Values)), QStringList{reversal});
}

// What the server refuses: a prescription not charged or dispensed, a reversal, lines not its own.
TEST_F(WriteOff, TheServerRefusesWhatCannotBeReversed) {
    const struct {
        const char* no;
        const char* ids;
        const char* message;
    } cases[] = {
        {"9770102", "9770202*", "冲销处方"},           // itself a reversal
        {"938402", "938501*", "不是该处方的"},        // another prescription's line
        {"938402", "abc*", "处方明细号不正确"},
        {"x", "1*", "处方号不正确"},
        {"938402", "", "请选择退费处方"},
    };
    // The message is compared because a throw alone would not show which check stopped the call:
    // 938402 with 938501* names a line of 938401, while abc* already fails as a malformed id.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.no);
        try {
            TWriteOffDesk::ReversePrescription(c.no, c.ids);
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
    // A date in FYRQ00 makes the prescription count as dispensed, which is the only thing that
    // stops this otherwise valid call.
    testdb::exec("update YF_MZCF00 set FYRQ00 = to_char(current_date, 'YYYYMMDD') where CFLSH0 = 938403");
    try {
        TWriteOffDesk::ReversePrescription("938403", "938503*");
        ADD_FAILURE() << "a dispensed prescription was reversed";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("未发药状态")) << e.message().toStdString();
    }
    // TearDown does not touch FYRQ00, so it is cleared here; left set, 938403 would stay
    // irreversible for the refund request tests.
    testdb::exec("update YF_MZCF00 set FYRQ00 = null where CFLSH0 = 938403");
    // None of the refused calls wrote a reversal for the three demo prescriptions.
    EXPECT_EQ(scalar("select count(*) from YF_MZCF00 where BCCFH0 between 938401 and 938403"), "0");
}

// The pharmacy queue checks of YS_SFTHHCCX before a prescription write-off.
TEST_F(WriteOff, ThePharmacyQueueStopsAWriteOffByTheParameter) {
    // The queue row and the two changed columns are outside what TearDown restores, so the test
    // takes them back itself further down.
    testdb::exec("insert into YF_CFDL00 (DLXH00, CFLSH0, PHBZ00, DYRQ00) values (938901, 938402, '2', '20260101');"
                 "update YF_MZCF00 set YPDLBH = '2', ZYDJS0 = 0 where CFLSH0 = 938402");
    const QString no = TWriteOffDesk::PaddedNo("938402");
    // The data stays the same for the next four calls and only the parameter changes. N ignores
    // the queue, Y refuses because the pharmacy has not returned the prescription, M refuses
    // because it is printed, and T passes as long as ZYDJS0 is 0.
    EXPECT_EQ(TWriteOffDesk::PrescriptionRefusal(no, "N"), QString());
    EXPECT_EQ(TWriteOffDesk::PrescriptionRefusal(no, "Y"), "该处方未由药房退回，无法作冲销操作！");
    EXPECT_EQ(TWriteOffDesk::PrescriptionRefusal(no, "M"), "该中药处方已经打印，无法作冲销操作！");
    EXPECT_EQ(TWriteOffDesk::PrescriptionRefusal(no, "T"), QString()) << "no decoctions: T does not look";
    // With 2 in ZYDJS0 the T setting refuses as M did, so the column alone decides between the two
    // results for T.
    testdb::exec("update YF_MZCF00 set ZYDJS0 = 2 where CFLSH0 = 938402");
    EXPECT_EQ(TWriteOffDesk::PrescriptionRefusal(no, "T"), "该中药处方已经打印，无法作冲销操作！");
    testdb::exec("delete from YF_CFDL00 where DLXH00 = 938901; update YF_MZCF00 set YPDLBH = '0', ZYDJS0 = 0 where CFLSH0 = 938402");
    // The status check does not depend on the queue parameter: a reversal is refused even with N,
    // which lets 938402 through.
    EXPECT_EQ(TWriteOffDesk::PrescriptionRefusal(TWriteOffDesk::PaddedNo("9770102"), "N"),
              "该处方不是收过费且未发药状态无法作冲销操作！");
}

// The quantity dialog proposes what is left, never below 0, and takes a number above 0 up to it.
TEST_F(WriteOff, TheQuantityIsBoundedByWhatIsLeft) {
    // The ordered quantity comes first, the one already written off second: 3 - 1 leaves 2, while
    // 1 - 3 would be -2 and is cut off at 0.
    EXPECT_EQ(TWriteOffDesk::ProposedQuantity("3", "1").toString(), "2");
    EXPECT_EQ(TWriteOffDesk::ProposedQuantity("1", "3").toString(), "0");
    const struct {
        const char* typed;
        bool accepted;
    } cases[] = {{"2", true}, {"1.5", true}, {"0", false}, {"-1", false}, {"abc", false}, {"2.5", false}, {"", false}};
    // The limit is 3 - 1 = 2 for all cases. "2" is exactly the limit and passes, "1.5" shows that
    // fractions are taken, "2.5" is over it, and text that is no number gives an empty optional
    // instead of an exception.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(TWriteOffDesk::AcceptedQuantity(c.typed, "3", "1").has_value(), c.accepted);
    }
}

// The approver: blank, unknown or wrong, without the right, and the one who may approve.
TEST_F(WriteOff, OnlyAnApproverWithTheRightPasses) {
    // The badge is trimmed before it is used: two blanks count as no badge, and " demosh " is
    // approved although the verifier compares the whole login. The quote and percent sign in
    // NOBODY'% are plain characters that match no one.
    EXPECT_EQ(TWriteOffDesk::CheckApprover("  ", "x", "4"), TApproverVerdict::BlankBadge);
    EXPECT_EQ(TWriteOffDesk::CheckApprover("NOBODY'%", "x", "4"), TApproverVerdict::UnknownBadge);
    EXPECT_EQ(TWriteOffDesk::CheckApprover("demosh", "wrong", "4"), TApproverVerdict::WrongPassword);
    EXPECT_EQ(TWriteOffDesk::CheckApprover("DEMO", "demo1234", "4"), TApproverVerdict::NoRight);
    EXPECT_EQ(TWriteOffDesk::CheckApprover(" demosh ", "shenhe1234", "4"), TApproverVerdict::Approved);
    EXPECT_EQ(TWriteOffDesk::VerdictText(TApproverVerdict::NoRight), "身份核对错误，请确认是否有权限冲销");
}

// Typed filters are bound and their LIKE characters taken as they are; a reversed period is empty.
TEST_F(WriteOff, FiltersAreBoundAndAReversedPeriodIsEmpty) {
    // As a LIKE pattern "%" would match every name and "钱%" would match 钱冲销, and a quote pasted
    // into the statement would break it. An empty list shows that they are taken literally.
    for (const char* typed : {"%", "_", "'", "钱%"}) {
        SCOPED_TRACE(typed);
        EXPECT_TRUE(TWriteOffDesk::OpenList(today(QString::fromUtf8(typed)), true).isEmpty());
    }
    TWriteOffFilter f = today();
    f.RegistrationNo = "000000009382";
    EXPECT_EQ(numbers(TWriteOffDesk::OpenList(f, true)), QStringList{"938402"});
    // The same filter has just found 938402, so the empty result can only come from the swapped
    // dates.
    std::swap(f.From, f.To);
    EXPECT_TRUE(TWriteOffDesk::OpenList(f, true).isEmpty());
}

// The refund request lists a refundable prescription, submits it whole, and then neither lists it
// nor accepts it again; a prescription already written off is not refundable either.
TEST_F(WriteOff, ARefundRequestReversesTheWholePrescriptionOnce) {
    // The fixture has left the prescription charged and not reversed, so it is offered by patient
    // and registration number together.
    EXPECT_EQ(numbers(TRefundRequestDesk::Prescriptions("9383", false, "000000009383", "")), QStringList{"938403"});
    const QList<QVariantMap> lines = TRefundRequestDesk::Lines("938403");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].value("C_YPJE").toString(), "25.00");
    EXPECT_EQ(TRefundRequestDesk::LineIds(lines), "938503*");
    // Each alias is followed by a comma and a blank, the last one too, so the text ends in a
    // separator.
    EXPECT_EQ(TRefundRequestDesk::Aliases("50001"), "羟氨苄青霉素, 阿莫仙, ");
    TRefundRequestDesk::Submit("938403", TRefundRequestDesk::LineIds(lines));
    EXPECT_FALSE(TRefundRequestDesk::StillRefundable("938403"));
    EXPECT_TRUE(TRefundRequestDesk::Prescriptions("9383", true, "", "").isEmpty());
    EXPECT_TRUE(TRefundRequestDesk::Lines("938403").isEmpty()) << "the requested lines are reversed";
    // The id is written out because Lines no longer returns the requested line and LineIds would
    // have nothing to build from. The refusal comes from the server, not from an empty list.
    EXPECT_THROW(TRefundRequestDesk::Submit("938403", "938503*"), EDatabaseError);
    EXPECT_EQ(scalar("select count(*) from YF_MZCF00 where BCCFH0 = 938403"), "1");
}

// The searches: by registration, prescription and invoice number.
TEST_F(WriteOff, TheRequestFindsThePatientByEachNumber) {
    EXPECT_EQ(TRefundRequestDesk::ByRegistration("000000009381").PatientId, "9381");
    // A number that matches nothing is reported through Found, not by an exception; the same goes
    // for "12a" below, which is not a number at all.
    EXPECT_FALSE(TRefundRequestDesk::ByRegistration("999999999999").Found);
    // A prescription or an invoice leads to the patient and to the registration: 938402 gives 9382
    // and 000000009382, invoice 938203 gives 9383 and 000000009383.
    const TRefundRequestFind byNo = TRefundRequestDesk::ByPrescription("938402");
    EXPECT_EQ(byNo.PatientId, "9382");
    EXPECT_EQ(byNo.RegistrationNo, "000000009382");
    EXPECT_FALSE(TRefundRequestDesk::ByPrescription("12a").Found);
    const TRefundRequestFind byInvoice = TRefundRequestDesk::ByInvoice("938203");
    EXPECT_EQ(byInvoice.PatientId, "9383");
    EXPECT_EQ(byInvoice.RegistrationNo, "000000009383");
    EXPECT_EQ(TRefundRequestDesk::PatientHeader("9383").value("XM0000").toString(), "预冲销");
}

// The window: the cashier lists today's documents of 钱冲销, writes the prescription off under the
// approver, declines the slip, and the list moves on; without the approver nothing is written.
TEST_F(WriteOff, TheWindowWritesOffUnderAnApprover) {
    auto* w = new TfrmYJ_Xmcx;
    // Events posted while the window was built are handled before the name is typed and the query
    // runs.
    QApplication::processEvents();
    w->edBRXM00->setText("钱冲销");
    QTest::mouseClick(w->btnQuery, Qt::LeftButton);
    ASSERT_EQ(w->OpenRows().size(), 1);
    EXPECT_EQ(w->gridOpen->item(0, 5)->text(), "938401");
    // Pictures are saved only when the variable is set; no check depends on them.
    if (qEnvironmentVariableIsSet("KAVREL_WINDOW_SHOTS")) {
        w->resize(1200, 640);
        w->grab().save("/tmp/kavrel-writeoff-window.png");
    }
    // isVisibleTo asks about the grid relative to the window, so the answer holds whether or not
    // the window itself is on screen.
    EXPECT_TRUE(w->gridCfDetail->isVisibleTo(w));
    EXPECT_EQ(w->gridCfDetail->rowCount(), 1);

    // the approver leaves: nothing written
    DialogHook::pushDriver(clickYes);
    // The second driver closes the approver dialog, which comes after the confirmation. Saying yes
    // to the first question alone must not write anything.
    DialogHook::pushDriver([](QWidget* d) { QTest::mouseClick(d->findChild<QPushButton*>("btnExit"), Qt::LeftButton); });
    QTest::mouseClick(w->btnWriteOff, Qt::LeftButton);
    EXPECT_EQ(scalar("select count(*) from YF_MZCF00 where BCCFH0 = 938401"), "0");

    // a wrong password keeps the dialog open; then the right one
    DialogHook::clear();
    DialogHook::pushDriver(clickYes);  // 确实要冲销该处方吗?
    // Queued ahead of the approver's driver, although the slip question is asked only once the
    // write-off is done.
    DialogHook::pushAnswer(false);     // no slip
    // The first OK fails and must leave the dialog open with the badge kept and the password
    // emptied. Only the password is therefore typed again; if "bad" were still there, the new keys
    // would be added to it.
    DialogHook::pushDriver([](QWidget* d) {
        auto* badge = d->findChild<QLineEdit*>("edXKH000");
        auto* password = d->findChild<QLineEdit*>("edKL0000");
        ASSERT_TRUE(badge && password);
        EXPECT_EQ(d->windowTitle(), "项目冲销核对用户验证");
        QTest::keyClicks(badge, "demosh");
        QTest::keyClicks(password, "bad");
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(password->text().isEmpty());
        QTest::keyClicks(password, "shenhe1234");
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    QTest::mouseClick(w->btnWriteOff, Qt::LeftButton);
    EXPECT_TRUE(ShownBoxes().contains("密码错误!")) << ShownBoxes().toStdString();
    EXPECT_TRUE(ShownBoxes().contains("项目冲销成功,[是][否]打印冲销单？")) << ShownBoxes().toStdString();
    EXPECT_EQ(scalar("select count(*) from YF_MZCF00 where BCCFH0 = 938401"), "1");
    // The open list is read without another query click, so the write-off itself has to refresh
    // it.
    EXPECT_TRUE(w->OpenRows().isEmpty());

    // the written-off page lists the reversal in red, and the undo stays off for a prescription
    w->PageControl->setCurrentIndex(1);
    ASSERT_EQ(w->DoneRows().size(), 1);
    // Column 10 carries the amount of the reversal, the same -25.00 that the desk test reads from
    // CFZJE0.
    EXPECT_EQ(w->gridDone->item(0, 10)->text(), "-25.00");
    EXPECT_EQ(w->gridDone->item(0, 10)->foreground().color(), QColor(Qt::red));
    EXPECT_FALSE(w->btnUndo->isEnabled());
    EXPECT_TRUE(w->btnSlip->isEnabled());
    w->close();
    // close() may leave the deletion of the window to an event loop, and none runs here. Sending
    // the deferred deletes removes it now, before TearDown changes the session; the other window
    // tests end the same way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The request window: a typed registration of a card holder is refused; a patient without card is
// listed and the request saved.
TEST_F(WriteOff, TheRequestWindowKeepsCardHoldersToTheirCard) {
    auto* w = new TfrmYF_MZCFTYSQ;
    QApplication::processEvents();
    // setText only fills the field; the Return key after it starts the search. Patient 9382 holds
    // a card, so the search ends in the message and the list stays empty.
    w->edGHH000->setText("000000009382");
    QTest::keyClick(w->edGHH000, Qt::Key_Return);
    EXPECT_TRUE(ShownBoxes().contains("该病人是持卡病人,只能读卡操作!")) << ShownBoxes().toStdString();
    EXPECT_TRUE(w->PrescriptionRows().isEmpty());
    DialogHook::clear();
    w->edGHH000->setText("000000009381");
    QTest::keyClick(w->edGHH000, Qt::Key_Return);
    ASSERT_EQ(w->PrescriptionRows().size(), 1);
    EXPECT_EQ(w->edBRXM00->text(), "钱冲销");
    // The lines of the found prescription are filled in without a click on its row.
    EXPECT_EQ(w->gridMX->rowCount(), 1);
    EXPECT_EQ(w->gridCF->item(0, 7)->text(), "已记账");
    if (qEnvironmentVariableIsSet("KAVREL_WINDOW_SHOTS")) w->grab().save("/tmp/kavrel-refundrequest-window.png");
    QTest::mouseClick(w->btnSubmit, Qt::LeftButton);
    EXPECT_TRUE(ShownBoxes().contains("退费申请,保存成功")) << ShownBoxes().toStdString();
    // Saving the request writes the negative copy at once, still with status 0 and DJH000 0.
    EXPECT_EQ(scalar("select count(*) from YF_MZCF00 where BCCFH0 = 938401 and CFZT00 = '0' and DJH000 = 0"), "1");
    EXPECT_TRUE(w->PrescriptionRows().isEmpty());
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An order of three: two written off, then no more than the one left; the priced-item form takes
// one item only; the undo gives a write-off back while it is unpaid.
TEST_F(WriteOff, AnOrderIsWrittenOffUpToWhatIsLeftAndUndone) {
    const QList<QVariantMap> open = TWriteOffDesk::OpenList(today("医冲销"), true);
    ASSERT_EQ(numbers(open), QStringList{"938701"});
    // Nothing has been written off yet, so the whole ordered quantity of 3 is proposed.
    EXPECT_EQ(TWriteOffDesk::ProposedQuantity(open[0].value("SL0000").toString(), open[0].value("CXSL00").toString()).toString(), "3");
    EXPECT_EQ(TWriteOffDesk::DetailLines("938701", false).size(), 2) << "the order's sub-items";
    // Two of the three go, which leaves one. That is why CXSL00 reads 2 afterwards and why asking
    // for two more further down is refused.
    TWriteOffDesk::WriteOffOrder(938701, Quantity::of(2), false);
    const QList<QVariantMap> after = TWriteOffDesk::OpenList(today("医冲销"), true);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].value("CXSL00").toString(), "2");
    EXPECT_EQ(scalar("select concat_ws('|', SL0000, SFDJH0) from YJ_YW0000 where CXDJH0 = 938701"), "-2.0000|0");
    // Each line is rounded to two places before the sum is taken. -31.6 for two comes to 15.8 for
    // one.
    EXPECT_EQ(scalar("select sum(round(XMDJ00 * XMSL00, 2)) from YJ_YWMX00 where YJDJH0 in (select YJDJH0 from YJ_YW0000 where CXDJH0 = 938701)"),
              "-31.6");
    EXPECT_THROW(TWriteOffDesk::WriteOffOrder(938701, Quantity::of(2), false), EDatabaseError) << "only one is left";
    // A default-built quantity is refused by the server as well, so an amount left out cannot
    // write anything.
    EXPECT_THROW(TWriteOffDesk::WriteOffOrder(938701, Quantity(), false), EDatabaseError);
    // the priced-item form: the syringe alone
    const QList<QVariantMap> items = TWriteOffDesk::PricedItems(938701);
    ASSERT_EQ(items.size(), 2);
    TWriteOffDesk::WriteOffOrder(938701, Quantity::of(1), false, items[1].value("ID0000").toLongLong());
    // The order write-off counted 2 on both items; the item form adds 1 to the second only, so it
    // stands at 3 and is used up. Ordering by ID0000 inside string_agg keeps the two values in a
    // fixed order.
    EXPECT_EQ(scalar("select string_agg(CXSL00::text, ',' order by ID0000) from YJ_YWJJ00 where YJDJH0 = 938701"), "2.0000,3.0000");
    // undo the first write-off: its item counts go back
    const QString first = scalar("select min(YJDJH0) from YJ_YW0000 where CXDJH0 = 938701");
    TWriteOffDesk::UndoOrderWriteOff(first.toLongLong());
    // Undoing the first write-off takes 2 from both items: 2 - 2 = 0 and 3 - 2 = 1. The single
    // item written off separately remains.
    EXPECT_EQ(scalar("select string_agg(CXSL00::text, ',' order by ID0000) from YJ_YWJJ00 where YJDJH0 = 938701"), "0.0000,1.0000");
    EXPECT_THROW(TWriteOffDesk::UndoOrderWriteOff(first.toLongLong()), EDatabaseError) << "undone already";
    EXPECT_THROW(TWriteOffDesk::UndoOrderWriteOff(938701), EDatabaseError) << "not a write-off";
    // a paid write-off stays
    const QString second = scalar("select min(YJDJH0) from YJ_YW0000 where CXDJH0 = 938701");
    // The undone row is gone, so the same min() query now finds the item write-off. A number in
    // SFDJH0 marks it as paid; it needs no reset because TearDown deletes the row.
    testdb::exec("update YJ_YW0000 set SFDJH0 = 1 where YJDJH0 = " + second);
    EXPECT_THROW(TWriteOffDesk::UndoOrderWriteOff(second.toLongLong()), EDatabaseError);
}

// The window's undo on the written-off page, under the approver.
TEST_F(WriteOff, TheWindowUndoesAnOrderWriteOff) {
    // Written through the desk and not the window, so only the undo depends on the buttons.
    TWriteOffDesk::WriteOffOrder(938701, Quantity::of(1), false);
    auto* w = new TfrmYJ_Xmcx;
    QApplication::processEvents();
    w->edBRXM00->setText("医冲销");
    // No query click follows: changing the page has to load the list for the typed name.
    w->PageControl->setCurrentIndex(1);
    ASSERT_EQ(w->DoneRows().size(), 1);
    // An order write-off can be undone here, unlike the prescription reversal in the earlier
    // window test, where the button stays off.
    EXPECT_TRUE(w->btnUndo->isEnabled());
    EXPECT_TRUE(w->gridOrderDetail->isVisibleTo(w));
    DialogHook::pushDriver(clickYes);
    DialogHook::pushDriver([](QWidget* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>("edXKH000"), "DEMOSH");
        QTest::keyClicks(d->findChild<QLineEdit*>("edKL0000"), "shenhe1234");
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    QTest::mouseClick(w->btnUndo, Qt::LeftButton);
    EXPECT_TRUE(ShownBoxes().contains("撤消完成！")) << ShownBoxes().toStdString();
    EXPECT_EQ(scalar("select count(*) from YJ_YW0000 where CXDJH0 = 938701"), "0");
    EXPECT_TRUE(w->DoneRows().isEmpty());
    ASSERT_EQ(w->OpenRows().size(), 1);
    // The order is back on the open list with nothing written off, so all three are available
    // again.
    EXPECT_EQ(w->OpenRows()[0].value("CXSL00").toString(), "0");
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The slip after a write-off prints the demo template with the reversal's row; without the
// template nothing is shown.
TEST_F(WriteOff, TheSlipPrintsTheWriteOffOnTheDemoTemplate) {
    // The slip needs an existing reversal to list, so one is made before the window is built.
    const QString reversal = TWriteOffDesk::ReversePrescription(TWriteOffDesk::PaddedNo("938402"), "938502*");
    SetTemplatePreviewShower(&woCaptureSlip);
    g_woSlip = ReportDocument();
    Tparameter cache;
    cache.append({QStringLiteral("SF_YJCXDYMBID"), QStringLiteral("8301")});
    // The session points to a local of this test, so the window is closed and deleted before the
    // function ends.
    LoginSession.ParamCache = &cache;
    auto* w = new TfrmYJ_Xmcx;
    w->PrintWriteOffSlip("000000009382", "938402");
    ASSERT_EQ(g_woSlip.pageCount(), 1);
    const QStringList texts = woPageTexts(g_woSlip);
    EXPECT_TRUE(texts.contains("医技(处方)项目冲销单"));
    EXPECT_TRUE(texts.contains(reversal)) << texts.join(' ').toStdString();
    EXPECT_TRUE(texts.contains("-25.00")) << texts.join(' ').toStdString();
    if (qEnvironmentVariableIsSet("KAVREL_PRINT_OUT"))
        g_woSlip.pageImage(0, 100).save(qEnvironmentVariable("KAVREL_PRINT_OUT") + "/writeoff-slip.png");
    // a template id that names none: nothing shown
    g_woSlip = ReportDocument();
    // The session still points to this same object, so changing its content is enough to make the
    // window read the other template id.
    cache = Tparameter();
    cache.append({QStringLiteral("SF_YJCXDYMBID"), QStringLiteral("8399")});
    w->PrintWriteOffSlip("000000009382", "938402");
    EXPECT_EQ(g_woSlip.pageCount(), 0);
    EXPECT_TRUE(ShownBoxes().contains("冲销单打印模板不存在，请和管理员联系！")) << ShownBoxes().toStdString();
    // The shower is shared by the process; left in place, later previews would also end up in
    // g_woSlip.
    SetTemplatePreviewShower(nullptr);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The priced-item dialog asks the approver too, then the quantity, and writes off that item only.
TEST_F(WriteOff, APricedItemIsWrittenOffUnderTheApprover) {
    TfrmYj_Jjxmcx d(938701);
    ASSERT_EQ(d.Items().size(), 2);
    // Row 1 is the second item, and the write-off takes the current row. The counts at the end
    // show that the first item was left alone.
    d.gridItems->setCurrentCell(1, 0);
    // Leaving the approver dialog has to end the action before the quantity is asked, so one
    // driver is enough here.
    DialogHook::pushDriver([](QWidget* a) { QTest::mouseClick(a->findChild<QPushButton*>("btnExit"), Qt::LeftButton); });
    d.btnWriteOffClick();
    EXPECT_EQ(scalar("select count(*) from YJ_YW0000 where CXDJH0 = 938701"), "0") << "no approver, nothing written";
    DialogHook::clear();
    DialogHook::pushDriver([](QWidget* a) {
        QTest::keyClicks(a->findChild<QLineEdit*>("edXKH000"), "DEMOSH");
        QTest::keyClicks(a->findChild<QLineEdit*>("edKL0000"), "shenhe1234");
        QTest::mouseClick(a->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    // The dialog offers the whole 3 that are left; the driver overwrites it with 1, and the second
    // item's count becomes 1.
    DialogHook::pushDriver([](QWidget* q) {
        auto* e = q->findChild<QLineEdit*>("edCXSL00");
        EXPECT_EQ(e->text(), "3");
        e->setText("1");
        QTest::mouseClick(q->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    d.btnWriteOffClick();
    EXPECT_TRUE(ShownBoxes().contains("申请冲销完毕")) << ShownBoxes().toStdString();
    EXPECT_EQ(scalar("select string_agg(CXSL00::text, ',' order by ID0000) from YJ_YWJJ00 where YJDJH0 = 938701"), "0.0000,1.0000");
}

// The lost-execution declaration prints the selected rows on the built-in design; no selection,
// nothing.
TEST_F(WriteOff, TheDeclarationPrintsTheSelectedRows) {
    QList<ReportDocument> out;
    // The hook holds a reference to the local list, so it has to be removed before the test
    // returns.
    SetTemplateOutputHook([&](const ReportDocument& d) { out << d; });
    SetPreviewsHidden(true);
    auto* w = new TfrmYJ_Xmcx;
    w->edBRXM00->setText("医冲销");
    QTest::mouseClick(w->btnQuery, Qt::LeftButton);
    ASSERT_EQ(w->OpenRows().size(), 1);
    // The query may leave a row selected, and the first click is meant to run without a selection.
    w->gridOpen->clearSelection();
    w->DeclarationClick();
    EXPECT_TRUE(out.isEmpty());
    w->gridOpen->selectRow(0);
    w->DeclarationClick();
    // Exactly one document after two clicks: the first added nothing and the second printed the
    // selected row.
    ASSERT_EQ(out.size(), 1);
    const QStringList texts = woPageTexts(out[0]);
    for (const char* t : {"项目执行单遗失声明单", "医冲销", "血常规", "内科门诊", "陈医生", "医技科室负责人：", "收费员："})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t << " in " << texts.join(' ').toStdString();
    if (qEnvironmentVariableIsSet("KAVREL_PRINT_OUT"))
        out[0].pageImage(0, 100).save(qEnvironmentVariable("KAVREL_PRINT_OUT") + "/writeoff-declaration.png");
    SetTemplateOutputHook({});
    SetPreviewsHidden(false);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Both windows open from 费用管理(&L), once each.
TEST_F(WriteOff, BothWindowsOpenFromTheMenuOnce) {
    MenuTestSession session;
    // Set after the menu session is created, so these values are the ones in force when the main
    // window is built.
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.DeptHospitalId = QStringLiteral("001");
    auto main = std::make_unique<TfrmMain>();
    main->show();
    for (const char* action : {"Act_FY_YJXMCX", "Action_YF_CFTFSQ"}) {
        SCOPED_TRACE(action);
        QAction* a = main->ActionByName(action);
        ASSERT_NE(a, nullptr);
        // Triggered twice in a row before events are handled: the second call has to find the
        // window from the first one and not open another.
        a->trigger();
        a->trigger();
        QApplication::processEvents();
    }
    int writeOffs = 0, requests = 0;
    // The windows are counted by the type of their inner widget; qobject_cast gives null for other
    // types, so further windows in the area do not disturb the count.
    for (QMdiSubWindow* s : main->mdiArea()->subWindowList()) {
        if (qobject_cast<TfrmYJ_Xmcx*>(s->widget())) ++writeOffs;
        if (qobject_cast<TfrmYF_MZCFTYSQ*>(s->widget())) ++requests;
    }
    EXPECT_EQ(writeOffs, 1);
    EXPECT_EQ(requests, 1);
    if (qEnvironmentVariableIsSet("KAVREL_WINDOW_SHOTS")) main->grab().save("/tmp/kavrel-writeoff-menu.png");
    // The main window and its child windows are destroyed first, while the session is still valid;
    // only then is the transaction rolled back.
    main.reset();
    ExecSql("RollBack");
}

}  // namespace test_writeoff
