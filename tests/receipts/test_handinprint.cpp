// The hand-in windows with the real report printers: the preview reads the sheet inside its
// savepoint and shows it after the unit ended, so nothing is held while it shows; its 套打 prints
// the previewed figures; two previews each print their own.
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "menuentries.h"
#include "menusession.h"
#include "printing/handin/handinreport.h"
#include "printing/printframe.h"
#include "printing/reportpreview.h"
#include "receipts/handin.h"
#include "receipts/handinwindows.h"
#include "foundation/parametercache.h"
#include "shell/mainwindow.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace test_handinprint {

namespace {

// Results come back as text, so a count is compared with a string such as "0", not with a number.
QString q(const QString& sql) { return testdb::scalar(sql); }

// Walks Qt's top-level windows, which include hidden ones, so previews are found although SetUp
// keeps them from showing. Qt promises no order for that list: callers must compare pointers or
// sort before they rely on a position.
QList<TFormRpPreview*> openPreviews() {
    QList<TFormRpPreview*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormRpPreview*>(w)) out << p;
    return out;
}

// Runs the external pdftotext with "-" as its output, so the text arrives on standard output. If
// the tool or the PDF is absent, the result is an empty string and the checks for expected text
// fail.
QString printedText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// Drives the hand-in windows against process-wide state: session, parameters, printers and the
// overlay list. SetUp keeps copies of the three globals it overwrites and TearDown puts them back,
// so a test may change them freely.
class HandInPrint : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        // The copies must be taken before the assignments below, since TearDown restores exactly
        // these values.
        savedSession_ = LoginSession;
        savedParams_ = LoadedParameters;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.LoginId = QStringLiteral("DEMO");
        LoginSession.SystemCode = QStringLiteral("4");
        LoginSession.DeptHospitalId = QStringLiteral("001");
        LoginSession.HospitalShortName = QStringLiteral("示范一院");
        LoadedParameters.SF_PJHSC0 = QStringLiteral("1");
        LoadedParameters.SF_JKSFAJJBSJ = QStringLiteral("N");
        LoadedParameters.SF_JKDJSFZDJS = QStringLiteral("N");
        LoadedParameters.SF_SFYJS0_BZ0000 = QStringLiteral("0");
        LoadedParameters.SF_MZJKDGS0 = QStringLiteral("2");
        LoadedParameters.MZRQD0 = QStringLiteral("N");
        LoadedParameters.SF_SFDYTSJKD = QStringLiteral("N");
        // The default printer writes into this test's own folder, which is what lets a test read
        // default.pdf back as text after a print.
        AddPdfPrinter(QStringLiteral("默认打印机"), folder.file(QStringLiteral("default.pdf")), true);
        SetDefaultPrinter(QStringLiteral("默认打印机"));
        SetPreviewsHidden(true);
        RegisterHandInReportPrinters();
        savedOverlay_ = SiteOverlayPrintsHandInSheet;
        // The list is built from whatever HospitalId the session carries, so the session's
        // hospital is on it without the id being spelled out here.
        SiteOverlayPrintsHandInSheet = {LoginSession.HospitalId};
    }
    void TearDown() override {
        // openPreviews returns a finished list, so deleting the windows does not disturb the loop.
        // They go first, while the printers and the session they were opened under still exist.
        for (TFormRpPreview* p : openPreviews()) delete p;
        RollBackQuietly();
        SetHandInPrinters({});
        ClearPrintRoutines();
        SetPreviewsHidden(false);
        RemovePdfPrinters();
        LoginSession = savedSession_;
        LoadedParameters = savedParams_;
        SiteOverlayPrintsHandInSheet = savedOverlay_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    TempFolder folder;
    QStringList savedOverlay_;
    TLoginSession savedSession_;
    TLoadedParameters savedParams_;
};

TEST_F(HandInPrint, ThePreviewShowsAfterItsSavepointAndItsOverlayPrintsWhatItRead) {
    // The day comes from the database server and is used both for the records and for the window's
    // end date, so the two cannot differ.
    const QString yesterday = q("select to_char(sysdate() - interval '1 day', 'YYYYMMDD')");
    // Moves twelve payment records to yesterday, which makes the test independent of the day the
    // demo data was loaded.
    testdb::exec("update SF_BRJFB0 set JFRQ00 = '" + yesterday + "' where DJH000 between 8201000001 and 8201000012");
    {
        MenuTestSession session;
        auto main = std::make_unique<TfrmMain>();
        main->show();
        ASSERT_EQ(OpenFromMenu(*main, "Action_FY_JK", "TfrmMZSF_SFY000_Settle").size(), 1);
        main->close();
        // No event loop runs in the test, so a deletion that closing a window postponed happens
        // when it is sent by hand here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Registered again after the main window has come and gone, so the previews below start from
    // this registration.
    RegisterHandInReportPrinters();
    auto* w = new TfrmMZSF_SFY000_Settle;
    w->SetMode(QStringLiteral("登记"));
    w->show();
    w->edSFY000->setEditText(QStringLiteral("张伟_0201"));
    w->edToSFDate->setDate(QDate::fromString(yesterday, QStringLiteral("yyyyMMdd")));
    w->edToTime->setTime(QTime(11, 30, 0));
    w->RefreshUnhandedList();
    // The question comes up inside the click, so its answer has to be queued beforehand; false
    // declines the voided list.
    DialogHook::pushAnswer(false);  // 是否要预览作废发票清单吗?
    w->BitBtn3Click();
    // nothing stays and nothing is held: another desk changes a record at once
    EXPECT_EQ(q("select count(*) from BM_JKB000 where SFY000 = 201"), "0");
    // Fails on an open transaction in which the client wrote; a transaction that is merely open
    // passes.
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
    // Setting the amount to itself changes no figure but still needs the row lock. With the
    // two-second lock timeout, a row still held by the preview raises an error instead of hanging
    // the test.
    testdb::exec("set lock_timeout = '2s'; update SF_BRJFB0 set JFJE00 = JFJE00 where DJH000 = 8201000001");
    ASSERT_EQ(openPreviews().size(), 1);
    TFormRpPreview* mine = openPreviews().first();
    EXPECT_EQ(mine->DocumentKind, "3");
    EXPECT_EQ(mine->SerialText, "预览打印,不做缴款报表用");
    // a second preview beside it: another sheet
    PreviewHandInReport(QStringLiteral("9100002"), QStringLiteral("查询浏览"));
    ASSERT_EQ(openPreviews().size(), 2);
    // Picks the window that is not the first preview, because the order of the list says nothing
    // about which was opened first.
    TFormRpPreview* other = openPreviews().first() == mine ? openPreviews().last() : openPreviews().first();
    // 套打 of the first: the rolled-back sheet's figures, as previewed (cash due 176.00)
    mine->cdPrintPart->setChecked(true);
    // A QPointer turns null when its object is destroyed, so it can report the closing; the raw
    // pointer must not be used after the click.
    QPointer<TFormRpPreview> alive(mine);
    mine->BtnPrintClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());  // printed by the stationery routine, which closes the preview
    const QString first = printedText(folder.file(QStringLiteral("default.pdf")));
    EXPECT_TRUE(first.contains(QStringLiteral("预览打印,不做缴款报表用"))) << first.toStdString();
    // The expected words are computed from 176 yuan with the program's own conversion, so the test
    // checks the figure and not a spelling typed here.
    EXPECT_TRUE(first.contains(MoneyToChinese(Money::fromYuan(176)))) << first.toStdString();
    // The second preview was opened before this print, so its sheet number would turn up here if
    // the two shared their data.
    EXPECT_FALSE(first.contains(QStringLiteral("9100002")));
    // Both prints go to the same path; removing the first output ensures that the text read next
    // comes from the second print.
    QFile::remove(folder.file(QStringLiteral("default.pdf")));
    other->cdPrintPart->setChecked(true);
    other->BtnPrintClick();
    const QString second = printedText(folder.file(QStringLiteral("default.pdf")));
    EXPECT_TRUE(second.contains(QStringLiteral("9100002")));
    EXPECT_TRUE(second.contains(QStringLiteral("查询浏览")));
    w->close();
    delete w;
}

// The query window's detail shows the sheet's report in its format and asks for the voided list.
TEST_F(HandInPrint, TheQueryWindowPreviewsTheSheetInItsFormat) {
    const QString yesterday = q("select to_char(current_date - 1, 'YYYYMMDD')");
    QList<QWidget*> opened;
    // the detail shows the report in its format, not the sheet template
    testdb::exec("update XT_XTCS00 set VALUE0 = 'N' where NAME00 = 'SF_JKDSFSYFR3XS'");
    // An ASSERT that fails returns from the test at once; the guard sets the parameter back to Y
    // on that path too.
    const auto back = qScopeGuard([] { testdb::exec("update XT_XTCS00 set VALUE0 = 'Y' where NAME00 = 'SF_JKDSFSYFR3XS'"); });
    {
        MenuTestSession session;
        auto main = std::make_unique<TfrmMain>();
        main->show();
        // the site's settings after the main window loaded the parameters
        LoadedParameters.SF_MZJKDGS0 = QStringLiteral("6");
        LoadedParameters.SF_SFDYTSJKD = QStringLiteral("N");
        opened = OpenFromMenu(*main, "Action_TJ_SFYJKCX", "TfrmZYSF_SFY000_Cir000");
        ASSERT_EQ(opened.size(), 1);
        auto* w = qobject_cast<TfrmZYSF_SFY000_Cir000*>(opened.first());
        ASSERT_NE(w, nullptr);
        const QDate day = QDate::fromString(yesterday, QStringLiteral("yyyyMMdd"));
        w->edFromDate->setDate(day);
        w->edFromTime->setTime(QTime(12, 0, 0));
        w->edToDate->setDate(day);
        w->edToTime->setTime(QTime(23, 59, 59));
        w->edSFY000->setText(QStringLiteral("王芳"));
        w->Query();
        // The detail click needs an open result, so the test stops here if the query did not open
        // one.
        ASSERT_TRUE(w->qrySheets->Active());
        DialogHook::pushAnswer(false);  // 是否要预览作废发票清单吗?
        w->btnDetailClick();

        main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // the report (kind "3") and the booked-amount details after it
    QStringList kinds;
    // Each preview becomes kind/number/text, for example "3/9100002/查询浏览"; empty parts leave bare
    // slashes, as in "9//". Comparing the sorted list with two entries also shows that no third
    // preview opened.
    for (TFormRpPreview* p : openPreviews()) kinds << p->DocumentKind + u'/' + p->DocumentNo + u'/' + p->SerialText;
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{"3/9100002/查询浏览", "9//"}));
}

// The supervisor's confirmation window previews the current sheet's report and then asks for the
// voided-invoice list.
TEST_F(HandInPrint, TheConfirmationWindowPreviewsTheCurrentSheet) {
    connectAs(5);
    LoginSession.OperatorName = QStringLiteral("演示出纳");
    const QString yesterday = q("select to_char(current_date - 1, 'YYYYMMDD')");
    {
        MenuTestSession session;
        auto main = std::make_unique<TfrmMain>();
        main->show();
        const QList<QWidget*> opened = OpenFromMenu(*main, "Action_MZ_JKQR00", "TfrmMZSF_SFYJKQR");
        ASSERT_EQ(opened.size(), 1);
        main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Set after the main window is gone, because opening it loads the parameters and would replace
    // values set earlier.
    LoadedParameters.SF_MZJKDGS0 = QStringLiteral("2");
    LoadedParameters.MZRQD0 = QStringLiteral("N");
    auto* w = new TfrmMZSF_SFYJKQR;
    w->show();
    w->edSFY000->setReadOnly(false);
    w->edSFY000->setText(QStringLiteral("王芳"));
    w->edFromDate->setDate(QDate::fromString(yesterday, QStringLiteral("yyyyMMdd")));
    w->RadioButton2->setChecked(true);
    w->RefreshList();
    ASSERT_GE(w->qryList->RecordCount(), 1);
    // The number is taken from the first listed row, so the expected preview follows the data
    // instead of a fixed sheet.
    const QString sheet = w->qryList->Field(0, w->qryList->FieldIndex(QStringLiteral("JKDH00"))).AsString();
    // Queued before the click that raises the question; this time the answer is yes.
    DialogHook::pushAnswer(true);  // 是否要预览作废发票清单吗?
    w->btnDetailClick();
    QStringList kinds;
    for (TFormRpPreview* p : openPreviews()) kinds << p->DocumentKind + u'/' + p->DocumentNo + u'/' + p->SerialText;
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{"3/" + sheet + "/查询浏览", "9//"}));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace test_handinprint
