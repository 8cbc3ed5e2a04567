/*
 * Tests the report preview window, the dialogs for paper sizes and printers, and the page images.
 * The Preview tests feed a small generated report to the window, then check its status panels,
 * overlay box, printing, saving and reopening; printed output is read back from a PDF printer in a
 * temporary folder. The Settings tests run against the database and compare what a dialog saves in
 * memory with the rows it writes. Both fixtures change global parameters, so they copy them before
 * a test and put them back afterwards. Message boxes and file dialogs go through DialogHook, whose
 * answers must be queued before the call that asks.
 */
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/pagesettings.h"
#include "printing/reportpreview.h"
#include "printtestutil.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace test_preview_settings {

// A report of `rows` lines, 20 lines a page.
struct ListReport {
    // The form keeps a pointer to this member, so the ListReport must outlive every window or
    // render that uses its form.
    ReportRows rows{{"NO"}};
    ReportForm form;
    explicit ListReport(int n) {
        for (int i = 1; i <= n; ++i) rows.append({i});
        form.pageWidthMm = 100, form.pageHeightMm = 140;
        form.data = &rows;
        form.addBand(ReportBand::Detail, 6, "d").add(ReportItem::MakeField("NO", {0, 0, 40, 6}, "NO"));
        form.addBand(ReportBand::PageFooter, 6, "f")
            .add(ReportItem::MakePageNumber("pg", {0, 0, 80, 6}, "第 %PAGE% 页 共 %PAGES% 页"));
    }
};

// Carries out deletions that were posted with deleteLater, for all objects, without running an
// event loop. The tests call it after a close, because a QPointer turns null only once the object
// is really destroyed.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class Preview : public ::testing::Test {
protected:
    // Copies the whole parameter set before a test alters it, and adds a PDF printer whose output
    // file the test can read.
    void SetUp() override {
        DialogHook::activate();
        ClearPrintRoutines();
        saved_ = LoadedParameters;
        AddPdfPrinter("预览打印机", folder.file("preview.pdf"));
    }
    // Registered print routines may hold references to a test's local variables, so they are
    // cleared here before another test can trigger them.
    void TearDown() override {
        ClearPrintRoutines();
        RemovePdfPrinters();
        LoadedParameters = saved_;
        SiteOverlayPrintsHandInSheet.clear();
        DialogHook::clear();  // the hook stays on for the tests after this one
    }
    QStringList boxes() const { return ShownBoxes(); }
    TempFolder folder;
    TLoadedParameters saved_;
};

// Walks one window through preparing, paging, zooming and printing. 90 rows at 20 a page fill four
// pages and half of a fifth, hence the 5 expected throughout.
TEST_F(Preview, FirstPageShowsBeforeTheLastIsMadeAndStatusFollowsThePages) {
    ListReport r(90);  // 5 pages
    QPointer<TFormRpPreview> w = new TFormRpPreview;
    w->DocumentKind = "9";
    w->SetReport(&r.form);
    // -1 means page 1 has not been shown yet. The handler records PageCount only while the value
    // is negative, so later returns to page 1 cannot overwrite the first reading. It must be
    // connected before PreparePages starts making pages.
    int pagesWhenFirstShown = -1;
    QObject::connect(w->QRPreview, &ReportPageView::pageChanged, [&](int page) {
        if (page == 1 && pagesWhenFirstShown < 0) pagesWhenFirstShown = w->PageCount;
    });
    w->show();
    w->PreparePages();
    EXPECT_EQ(pagesWhenFirstShown, 1);  // page 1 was on screen while the other four were still to come
    EXPECT_EQ(w->PageCount, 5);
    EXPECT_EQ(w->StatusPanel[0]->text(), "第 1 页");
    EXPECT_EQ(w->StatusPanel[1]->text(), "共 5 页");
    EXPECT_EQ(w->StatusPanel[2]->text(), "报表信息");
    EXPECT_FALSE(w->cdPrintPart->isChecked());
    EXPECT_FALSE(w->cdPrintPart->isEnabled());
    w->PriorPage();  // before page 1: nothing
    EXPECT_EQ(w->QRPreview->currentPage(), 1);
    // From page 1, four of the six steps reach page 5 and the last two must have no effect.
    for (int i = 0; i < 6; ++i) w->NextPage();
    EXPECT_EQ(w->QRPreview->currentPage(), 5);  // not beyond the last page
    EXPECT_EQ(w->StatusPanel[0]->text(), "第 5 页");
    w->ZoomPageWidth();
    EXPECT_NE(w->QRPreview->zoom(), 100);
    w->PriorPage();
    EXPECT_EQ(w->QRPreview->zoom(), 100);  // a page move sets 100 again

    // The screenshot is written only when this variable names a folder; a normal run leaves no
    // picture behind.
    if (!qEnvironmentVariable("KAVREL_PRINT_OUT").isEmpty()) {
        w->resize(900, 650);
        w->grab().save(qEnvironmentVariable("KAVREL_PRINT_OUT") + "/preview-window.png");
    }
    // Print prints the previewed pages on the chosen printer, then the window closes.
    w->PrinterName = "预览打印机";
    w->BtnPrintClick();
    // Without this the window could still exist after closing, and the null check below would
    // fail.
    FlushDeletes();
    EXPECT_TRUE(w.isNull());
    const PdfFacts pdf = ReadPdf(folder.file("preview.pdf"));
    EXPECT_EQ(pdf.pages, 5);
    EXPECT_NEAR(pdf.widthMm, 100, 0.5);
    EXPECT_NEAR(pdf.heightMm, 140, 0.5);
    // The index is zero-based, so 4 is the fifth page. The text shows that both placeholders of
    // the page number item were replaced.
    EXPECT_TRUE(pdf.pageTexts.value(4).contains("第 5 页 共 5 页"));
}

// Checks the panel text and the box's two states for each document kind. Kind "1" also depends on
// the serial text: "NO:12" leaves the box unchecked, "12" checks it, and it stays enabled in both
// cases.
TEST_F(Preview, OverlayBoxFollowsTheDocumentKind) {
    struct Case {
        const char* kind;
        const char* serial;
        const char* panel;
        bool checked, enabled;
    } cases[] = {
        {"0", "", "门诊挂号单", true, true},     {"1", "NO:12", "门诊发票", false, true},
        {"1", "12", "门诊发票", true, true},     {"3", "", "门诊缴款单", false, false},
        {"4", "", "预交金单据", true, true},     {"5", "", "预交金退款单据", true, true},
        {"20", "", "诊疗单", false, false},      {"1-1", "", "票据信息显示", false, true},
    };
    // Set explicitly so that the table does not depend on the value that happened to be loaded.
    LoadedParameters.SF_JHFPSFTD = "N";
    for (const Case& c : cases) {
        TFormRpPreview w;
        w.DocumentKind = c.kind;
        w.SerialText = c.serial;
        w.UpdateStatus();
        EXPECT_EQ(w.StatusPanel[2]->text(), QString::fromUtf8(c.panel)) << c.kind;
        EXPECT_EQ(w.cdPrintPart->isChecked(), c.checked) << c.kind << c.serial;
        EXPECT_EQ(w.cdPrintPart->isEnabled(), c.enabled) << c.kind;
    }
    // A slip unchecked by hand is checked again at the next page move.
    ListReport r(30);
    // 30 rows make two pages, so NextPage has a page to go to; the box is refreshed by that move.
    TFormRpPreview w;
    w.DocumentKind = "0";
    w.SetReport(&r.form);
    w.PreparePages();
    w.cdPrintPart->setChecked(false);
    w.NextPage();
    EXPECT_TRUE(w.cdPrintPart->isChecked());
    // Hand-in sheets print on stock only at the listed hospitals.
    LoginSession.HospitalId = "H01";
    // Kind "3" was unchecked and disabled in the table above; listing the session's hospital turns
    // both states round.
    SiteOverlayPrintsHandInSheet = {"H01"};
    TFormRpPreview h;
    h.DocumentKind = "3";
    h.UpdateStatus();
    EXPECT_TRUE(h.cdPrintPart->isChecked() && h.cdPrintPart->isEnabled());
}

// Follows the three outcomes of a direct print routine: an exception and a false result keep the
// window open with Print enabled, while true closes it. After that come a kind with no routine and
// a printer that does not exist.
TEST_F(Preview, OverlayPrintRunsTheKindsRoutineAndErrorsKeepTheWindow) {
    ListReport r(3);
    QList<DirectPrintRequest> calls;
    // The request is recorded before the routine throws or refuses, so failed attempts count as
    // well. The lambda refers to the local list and must not run after this test ends.
    RegisterDirectPrint("1", [&](const DirectPrintRequest& q) {
        calls << q;
        if (q.documentNo == "bad") throw std::runtime_error("printer jammed");
        return q.documentNo != "refused";  // a routine that refuses, as an invoice number that is none
    });
    {
        QPointer<TFormRpPreview> w = new TFormRpPreview;
        w->DocumentKind = "1", w->DocumentNo = "bad", w->SerialText = "S1", w->SettleKind = "0";
        w->SetReport(&r.form);
        w->UpdateStatus();
        // The routine is used only for overlay printing, so the steps below mean nothing unless
        // the box is checked.
        ASSERT_TRUE(w->cdPrintPart->isChecked());
        w->BtnPrintClick();
        FlushDeletes();
        ASSERT_FALSE(w.isNull());  // the routine failed: the window stays, Print is back
        EXPECT_TRUE(w->btnPrint->isEnabled());
        w->DocumentNo = "refused";
        w->BtnPrintClick();
        FlushDeletes();
        ASSERT_FALSE(w.isNull());  // refused: open, and Print is back for another try
        EXPECT_TRUE(w->btnPrint->isEnabled());
        w->DocumentNo = "88";
        w->BtnPrintClick();
        FlushDeletes();
        EXPECT_TRUE(w.isNull());
    }
    // One call each for "bad", "refused" and "88"; index 2 is the accepted one, and it carries the
    // values set on the window.
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[2].documentNo, "88");
    EXPECT_EQ(calls[2].serialText, "S1");
    EXPECT_EQ(calls[2].settleKind, "0");
    // A kind without a routine prints nothing and stays open.
    QPointer<TFormRpPreview> k = new TFormRpPreview;
    k->DocumentKind = "1-1";
    k->SetReport(&r.form);
    k->cdPrintPart->setChecked(true);
    k->BtnPrintClick();
    FlushDeletes();
    ASSERT_FALSE(k.isNull());
    // Unlike a failed or refused routine, a kind without one leaves Print disabled.
    EXPECT_FALSE(k->btnPrint->isEnabled());
    // No printer: a clear message, nothing printed, the window open.
    k->cdPrintPart->setChecked(false);
    k->PrinterName = "不存在的打印机";
    // The handler is called directly, so the disabled button does not stop this attempt. It also
    // has to enable the button again when the printer is not found.
    k->BtnPrintClick();
    FlushDeletes();
    ASSERT_FALSE(k.isNull());
    EXPECT_TRUE(boxes().last().contains("不存在的打印机"));
    EXPECT_TRUE(k->btnPrint->isEnabled());
    // The window never closed itself, so the test has to delete it.
    delete k.data();
}

// PreviewReport returns a window that is open but still has its pages to make. The report is
// declared first because the window reads it when events are processed.
TEST_F(Preview, AnyReportOpensInTheSharedPreview) {
    ListReport r(50);
    QPointer<TFormRpPreview> w = PreviewReport(r.form, "4", "123", "S9");
    ASSERT_FALSE(w.isNull());
    QCoreApplication::processEvents();  // the pages are made once the window is up
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->PageCount, 3);
    EXPECT_EQ(w->DocumentNo, "123");
    EXPECT_EQ(w->StatusPanel[2]->text(), "预交金单据");
    w->close();
    FlushDeletes();
    EXPECT_TRUE(w.isNull());
}

// The extension is appended even to a name that already has it, so "日报.QR" is stored as
// "日报.QR.QR". PreparePages is not called here, yet the saved file holds all three pages of the 45
// rows.
TEST_F(Preview, SavedReportsGetTheirExtensionAndOpenAgain) {
    ListReport r(45);
    TFormRpPreview w;
    w.DocumentKind = "9";
    w.SetReport(&r.form);
    DialogHook::pushAnswer(folder.file("日报"));
    w.SaveReport();
    EXPECT_TRUE(QFile::exists(folder.file("日报.QR")));
    EXPECT_EQ(boxes().last(), "祝贺:存盘成功!");
    DialogHook::pushAnswer(folder.file("日报.QR"));
    w.SaveReport();
    EXPECT_TRUE(QFile::exists(folder.file("日报.QR.QR")));
    DialogHook::pushAnswer(folder.file("no/such/folder/x"));
    w.SaveReport();
    EXPECT_EQ(boxes().last(), "错误:存盘失败!请稍后重试!");

    TFormRpPreview other;
    DialogHook::pushAnswer(folder.file("日报.QR"));
    other.OpenReport();
    EXPECT_EQ(other.PageCount, 3);
    EXPECT_EQ(other.Document().textsNamed(2, "pg").value(0).text, "第 3 页 共 3 页");
    // A failed open must leave the loaded document alone, so the page count is still 3.
    DialogHook::pushAnswer(folder.file("missing.QR"));
    other.OpenReport();  // errors are silent
    EXPECT_EQ(other.PageCount, 3);
}

// The expected size is the paper size at 96 dots per inch: 100 mm gives 377.95, rounded to 378
// pixels, and 140 mm gives 529.13, rounded to 529.
TEST_F(Preview, PageImageLooksLikeThePage) {
    ListReport r(25);
    const ReportDocument doc = RenderReport(r.form);
    const QImage img = doc.pageImage(0, 100);
    EXPECT_EQ(img.width(), qRound(100 * 96 / 25.4));
    EXPECT_EQ(img.height(), qRound(140 * 96 / 25.4));
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 200);  // text was drawn
    if (!qEnvironmentVariable("KAVREL_PRINT_OUT").isEmpty())
        img.save(qEnvironmentVariable("KAVREL_PRINT_OUT") + "/preview-page.png");
}

// Fixture for the settings dialogs. The base class is set up first and torn down last, so the
// database is there for the whole test.
class Settings : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        saved_ = LoadedParameters;
        savedIni_ = LoginIniSettings;
        LoginSession.OperatorId = 7;
        // These printers only have to be found by name, so their output is thrown away.
        AddPdfPrinter("票据打印机A", "/dev/null");
        AddPdfPrinter("票据打印机B", "/dev/null");
    }
    void TearDown() override {
        RemovePdfPrinters();
        LoadedParameters = saved_;
        LoginIniSettings = savedIni_;
        DialogHook::clear();  // the hook stays on for the tests after this one
        DbTest::TearDown();
    }
    // Tells a missing row from a blank one: a row whose value is null reads as "<empty>", while no
    // row at all gives an empty string.
    QString stored(int op, const QString& name) {
        return testdb::scalar(QStringLiteral("select coalesce(VALUE0, '<empty>') from XT_YHCS00 where YGBH00 = %1 and "
                                             "NAME00 = '%2'").arg(op).arg(name));
    }
    TLoadedParameters saved_;
    TLoginIniSettings savedIni_;
};

// Takes the paper dialog through named sizes, a custom size, the defaults and a save. Named sizes
// fill in and lock the two edits; the custom entry unlocks them.
TEST_F(Settings, ReportPaperPerOperator) {
    LoginSession.OperatorId = 1;  // the desk's own operator: the server stores the session's
    LoadedParameters.SF_USER_PageWidth = "";
    LoadedParameters.SF_USER_PageDirect = "";
    LoadedParameters.SF_PageWidth = 210, LoadedParameters.SF_PageHeigh = 270;
    TfrmZYSF_PageSetup w;
    EXPECT_EQ(w.cmbpage->currentText(), "自定义纸张");
    EXPECT_TRUE(w.ckHX->isChecked());  // anything but "0" is landscape
    w.cmbpage->setCurrentText("A4");
    EXPECT_EQ(w.edWidth->text(), "210");
    EXPECT_EQ(w.edHeight->text(), "290.7");
    EXPECT_TRUE(w.edWidth->isReadOnly());
    w.cmbpage->setCurrentText("B4");
    EXPECT_EQ(w.edWidth->text(), "250.7");
    w.cmbpage->setCurrentText("自定义纸张");
    EXPECT_FALSE(w.edWidth->isReadOnly());
    w.RestoreDefaults();
    EXPECT_EQ(w.edWidth->text(), "210.00");
    EXPECT_EQ(w.edHeight->text(), "270.00");
    EXPECT_EQ(w.cmbpage->currentText(), "默认纸张大小");
    EXPECT_FALSE(w.edWidth->isReadOnly());  // the read-only state stays
    EXPECT_TRUE(w.ckZX->isChecked());
    // This parameter changes as soon as the box is clicked, before Save is called.
    w.ckZZZDKZ->setChecked(false);
    EXPECT_EQ(LoadedParameters.SF_PRINTSCALE, "N");
    w.edWidth->setText("180");
    ASSERT_TRUE(w.Save());
    EXPECT_EQ(LoadedParameters.SF_USER_PageWidth, "180");
    EXPECT_EQ(LoadedParameters.SF_USER_PageDirect, "0");
    EXPECT_FALSE(db->DBHis.inTransaction());  // nothing left open while the program waits
    EXPECT_EQ(stored(1, "SF_USER_PageWidth"), "180");
    // Sizes are stored as the text in the edit: the untouched height keeps the "270.00" written by
    // RestoreDefaults, while the typed width is stored as "180".
    EXPECT_EQ(stored(1, "SF_USER_PageHeigh"), "270.00");
    EXPECT_EQ(stored(1, "SF_USER_PageDirect"), "0");
    EXPECT_EQ(stored(2, "SF_USER_PageWidth"), "");  // per operator
}

TEST_F(Settings, InvoiceAndSlipPaperAreCheckedAndStored) {
    // With only the width inserted again, LoadSizes shows both sources: the database's 180.5 wins
    // over the 179 in memory, and the height, having no row, comes from memory as 97.1.
    testdb::exec("delete from XT_XTCS00 where NAME00 in ('SF_FPWidth', 'SF_FPHeigh', 'SF_GHDWidth', 'SF_GHDHeigh')");
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_FPWidth', '180.5')");
    LoadedParameters.SF_FPWidth = 179, LoadedParameters.SF_FPHeigh = 97.1;
    LoadedParameters.SF_GHD000_PRINT0 = "1";
    auto* w = new TfrmMZSF_FPPageSetup;
    w->LoadSizes();
    EXPECT_EQ(w->edWidth->text(), "180.5");
    EXPECT_EQ(w->edHeight->text(), "97.1");
    EXPECT_TRUE(w->edGHDWidth->isReadOnly());
    struct Case {
        QLineEdit* edit;
        const char* text;
        const char* message;
    } cases[] = {{w->edWidth, " ", "请输入发票的宽度!"}, {w->edHeight, "", "请输入发票的高度!"},
                 {w->edGHDWidth, "", "请输入挂号单的宽度!"}, {w->edGHDHeigh, "", "请输入挂号单的高度!"},
                 {w->edHeight, "9x", "请输入有效的数值!"}};
    // Each round spoils a single edit and restores it, so the message can only come from that
    // field. A lone blank counts as empty, and "9x" gets the message for invalid numbers. setText
    // also works on read-only edits, since those block only typing by the user.
    for (const Case& c : cases) {
        const QString before = c.edit->text();
        c.edit->setText(c.text);
        EXPECT_FALSE(w->Save());
        EXPECT_EQ(DialogHook::shown().last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(DialogHook::shown().last().title, "提示");
        c.edit->setText(before);
    }
    w->edWidth->setText("181");
    ASSERT_TRUE(w->Save());
    EXPECT_DOUBLE_EQ(LoadedParameters.SF_FPWidth, 181);
    EXPECT_EQ(testdb::scalar("select VALUE0 from XT_XTCS00 where NAME00 = 'SF_FPWidth'"), "181");
    // The test deleted this row and never typed a slip height, so Save writes the untouched sizes
    // too.
    EXPECT_EQ(testdb::scalar("select VALUE0 from XT_XTCS00 where NAME00 = 'SF_GHDHeigh'"), "85.73");
    delete w;
}

// Starts with a slip printer in memory and an old invoice printer in the database. Saving must
// replace the old row, remove the slip printer's row and add the others for operator 7.
TEST_F(Settings, PrintersPerOperatorAndDocumentKind) {
    LoginIniSettings.SlipPrinter = "票据打印机A";
    LoginIniSettings.InvoicePrinter = "";
    LoginIniSettings.OtherPrinter = "";
    LoadedParameters.SF_YBPrinterM = "";
    testdb::exec("insert into XT_YHCS00 (YGBH00, NAME00, VALUE0) values (7, 'SF_FPPrinterM', '旧打印机')");
    auto* w = new TfrmZYSF_SetupPrinters;
    EXPECT_TRUE(w->ckGHD->isChecked());
    EXPECT_FALSE(w->ckFP->isChecked());
    // isHidden is used because the dialog is never shown; isVisible would be false for every child
    // whatever the check box says.
    EXPECT_TRUE(w->cbPrinters_FP->isHidden());
    w->ckFP->setChecked(true);
    EXPECT_FALSE(w->cbPrinters_FP->isHidden());
    w->cbPrinters_FP->setCurrentText("票据打印机B");
    w->ckGHD->setChecked(false);  // the slip printer goes from memory and the database
    w->cbPrinters->setCurrentText("");
    w->cbPrinters_YB->setCurrentText("票据打印机A");
    w->SavePrinters();
    EXPECT_EQ(LoginIniSettings.SlipPrinter, "");
    EXPECT_EQ(LoginIniSettings.InvoicePrinter, "票据打印机B");
    EXPECT_EQ(LoadedParameters.SF_YBPrinterM, "票据打印机A");
    EXPECT_EQ(stored(7, "SF_GHDPrinterM"), "");
    EXPECT_EQ(stored(7, "SF_FPPrinterM"), "票据打印机B");
    EXPECT_EQ(stored(7, "SF_QTPrinterM"), "<empty>");  // a blank printer is still a row
    EXPECT_EQ(stored(7, "SF_YBPrinterM"), "票据打印机A");
    EXPECT_FALSE(db->DBHis.inTransaction());
    EXPECT_EQ(DocumentPrinter("FP"), "票据打印机B");
    // The slip printer was removed above, so its lookup falls back to the current default printer.
    EXPECT_EQ(DocumentPrinter("GHD"), CurrentDefaultPrinterName());
    delete w;
}

}  // namespace test_preview_settings
