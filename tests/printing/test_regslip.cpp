/*
 * Drives the registration slip from the global slip fields to its outcome: a library call, a
 * preview, a PDF page or port text. The layout type and the preview and port settings in
 * LoadedParameters choose the path, and the fixture redirects each outcome to a temporary folder
 * where it can be read back. Much of the state is global (slip fields, settings, default printer,
 * print counter), so tests set the fields afresh before a further print and the fixture restores
 * the settings afterwards. Other tests call the fee, visit count, page size and form filling
 * functions directly, without printing.
 */
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "platform/pjdy/pjdy.h"
#include "platform/porttext/porttext.h"
#include "printing/printframe.h"
#include "printing/regslip.h"
#include "printing/reportpreview.h"
#include "printing/slipforms.h"
#include "printtestutil.h"
#include "regsliptestutil.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QScreen>
#include <QScrollArea>

namespace test_regslip {

// Gives the same starting values on each call. Tests assign it to RegistrationSlipFields again
// before a further print, so that what one print or test changed in the global fields does not
// reach the next.
TRegistrationSlipFields demoSlip() { return regsliptest::DemoSlip(); }

// Only visible previews count. A preview that was closed but whose widget still exists would
// otherwise be taken for an open one by previewOnly() and by the checks that printing closes the
// preview.
QList<TFormRpPreview*> openPreviews() {
    QList<TFormRpPreview*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormRpPreview*>(w); p && p->isVisible()) out << p;
    return out;
}

// Keeps two PDF printers apart, one for slips and one as the default. The file that appears tells
// where a slip went, and CurrentDefaultPrinterName() tells whether printing put the default back.
class Slips : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        saved_ = LoadedParameters;
        savedSlipPrinter_ = LoginIniSettings.SlipPrinter;
        savedVoice_ = LoginIniSettings.VoiceShow;
        LoginIniSettings.VoiceShow = "N";  // no customer display at this desk
        savedStartup_ = StartupDefaultPrinter;
        SetPjdyLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libPJDY.so"));
        // The print library appends its calls to this file, which journal() reads. The path lies
        // in the test's own folder, so each test starts with an empty journal.
        qputenv("KAVREL_PJDY_JOURNAL", folder.file("journal.log").toLocal8Bit());
        AddPdfPrinter("挂号单打印机", folder.file("slip.pdf"));
        AddPdfPrinter("默认打印机", folder.file("default.pdf"));
        LoadedParameters.SF_SFYDDYJ = "Y";
        StartupDefaultPrinter = "默认打印机";
        SetDefaultPrinter("默认打印机");
        LoginIniSettings.SlipPrinter = "挂号单打印机";
        LoadedParameters.MZGHD0 = "";
        LoadedParameters.SF_GHD000_PRINT0 = "0";
        LoadedParameters.SF_PJDKDY = "N";
        LoadedParameters.SF_PRINTGHHFZDXZDY = 0;
        LoadedParameters.SF_SFQYCZPJKPJK = "N";
        LoginSession.HospitalShortName = "示范一院";
        RegistrationSlipFields = demoSlip();
    }
    // The clean-up covers the rows of all tests in this class and sits here because TearDown()
    // also runs after a failed ASSERT, when the rest of the test body is skipped. A test that
    // inserts rows with new ids needs them added to these deletes.
    void TearDown() override {
        // The database lives as long as the test program: put the demo registration back.
        testdb::exec("update SF_BRXXB0 set GHRQ00 = to_char(current_date, 'YYYYMMDD') where GHID00 = 2");
        testdb::exec("delete from SF_BRXXB0 where GHID00 = 3 or GHID00 between 10 and 14");
        testdb::exec("delete from SF_FYMX00 where DJH000 = 800002");
        testdb::exec("delete from SF_BRFY00 where DJH000 = 800002");
        testdb::exec("delete from BM_YYSFXM where SFXMID in (9101, 9102)");
        testdb::exec("delete from BM_FPXM00 where FPXMID = 9");
        testdb::exec("delete from sf_jzmx00 where JZDH00 = 700001 and XH0000 = 4");
        // Previews are closed, and their pending events handled, while the printers and settings
        // they were opened with still exist.
        for (TFormRpPreview* p : openPreviews()) p->close();
        QApplication::processEvents();
        SetDefaultPrinter("默认打印机");
        LoadedParameters = saved_;
        LoginIniSettings.SlipPrinter = savedSlipPrinter_;
        LoginIniSettings.VoiceShow = savedVoice_;
        StartupDefaultPrinter = savedStartup_;
        RemovePdfPrinters();
        SetPjdyLibraryPath(QString());
        qunsetenv("KAVREL_PJDY_JOURNAL");
        qunsetenv("KAVREL_PJDY_DELAY_MS");
        ClearPortTargets();
        DialogHook::clear();  // the hook stays on for the tests after this one
        DbTest::TearDown();
    }
    // One entry per library call, decoded from GBK. A missing file gives an empty list, which the
    // tests read as no call made.
    QStringList journal() const {
        QFile f(folder.file("journal.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return gbk::decode(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList details() const {
        QStringList out;
        for (const auto& s : DialogHook::shown())
            if (s.kind == QLatin1String("detail")) out << s.title + u':' + s.text;
        return out;
    }
    // ASSERT cannot be used in a function that returns a value, so a wrong count is only recorded
    // here. With no preview open the result is null, and callers check it before use.
    TFormRpPreview* previewOnly() {
        const auto all = openPreviews();
        EXPECT_EQ(all.size(), 1);
        return all.value(0);
    }
    TempFolder folder;
    TLoadedParameters saved_;
    QString savedSlipPrinter_, savedStartup_, savedVoice_;
};

// Types "3" and "9" recompute the fees from the database and hand the library exactly these texts.
TEST_F(Slips, LibraryJournalOfKindsThreeAndNine) {
    // The fixed day makes the type "3" text predictable: 20240501 is handed over as "2024  05
    // 01". Type "9" still shows 2026-12-17, so its date does not come from this column.
    testdb::exec("update SF_BRXXB0 set GHRQ00 = '20240501' where GHH000 = '000000000002'");
    // The counter runs on through the whole test program, so the expectations are relative to its
    // value here. The type "3" print raises it by one, type "9" then passes counter + 1 and raises
    // it again, giving counter + 2.
    const int counter = SlipPrintCounter;
    LoadedParameters.SF_GHDLX0 = "3";
    PrintRegistrationSlip("000000000002");
    LoadedParameters.SF_GHDLX0 = "9";
    RegistrationSlipFields = demoSlip();
    PrintRegistrationSlip("000000000002");
    const QStringList expected = {
        "Print_MZGHD|3|张三|12345678|DEMO|1.00|5.00|7.00|内科门诊|\\N|\\N|病历工本费 :1.00元|李医生|08:00至08:30|"
        "2024  05  01|000000000002|0.00|1",
        QStringLiteral("Print_MZGHD|9|张三|12345678|DEMO|1.00|5.00|7.00|内科门诊|(3诊室)|普通号|\\N|李医生|08:00至08:30|"
                       "2026-12-17|000000000002|1.00|%1")
            .arg(counter + 1)};
    EXPECT_EQ(journal(), expected);
    EXPECT_EQ(SlipPrintCounter, counter + 2);
    // A type "3" preview is the library's own: the same call with 0 at the end.
    LoadedParameters.SF_GHDLX0 = "3";
    LoadedParameters.MZGHD0 = "N";
    RegistrationSlipFields = demoSlip();
    PrintRegistrationSlip("000000000002");
    // The expected print call ends in 1; dropping that character and adding 0 gives the preview
    // call. The preview raises the counter as well, so it reaches counter + 3.
    EXPECT_EQ(journal().value(2), QString(expected[0]).chopped(1) + "0");
    EXPECT_EQ(SlipPrintCounter, counter + 3);
    EXPECT_TRUE(details().isEmpty()) << details().join(" ").toStdString();
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
}

// Each line counts in exactly one fee, so the fees add up; the current fee document is the latest.
TEST_F(Slips, EachFeeLineCountsOnceAndTheLatestDocumentHolds) {
    // This receipt name contains both 挂号 and 诊疗费, so a loose match could count item 9101 twice. It
    // has to land in the consultation fee alone: 3.00 x 0.5 = 1.50.
    testdb::exec("insert into BM_FPXM00 (FPXMID, XMMC00) values (9, '挂号诊疗费')");
    testdb::exec("insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00, MZFPID) values (9101, '专家诊金', 3, 9), "
                 "(9102, '检查费', 2, null)");
    // A second fee document for registration 2, with a higher number than the demo one. It has no
    // booklet line, so the empty BookletFeeLine below shows that nothing is carried over from the
    // older document.
    testdb::exec("insert into SF_BRFY00 (DJH000, MZID00, HJJE00) values (800002, 2, 10.50)");
    testdb::exec("insert into SF_FYMX00 (DJH000, XH0000, XMBH00, HJJE00, ZFBL00) values "
                 "(800002, 1, 9101, 3.00, 0.5), (800002, 2, 9102, 9.00, 1), (800002, 3, 9001, 1.00, 1)");
    TRegistrationSlipFields f = demoSlip();
    RecomputeSlipFeesType3(f);
    EXPECT_EQ(f.FeeText, "10.50");
    EXPECT_EQ(f.ConsultationFee, "1.50");  // 挂号诊疗费 once, as consultation
    EXPECT_EQ(f.RegistrationFee, "1.00");
    EXPECT_EQ(f.OtherFee, "9.00");
    EXPECT_EQ(f.BookletFeeLine, "");
    // Type "9": 诊疗费 is a consultation fee; lines without a receipt give zero fees.
    testdb::exec("insert into sf_jzmx00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00) values (700001, 4, '诊疗费', 2.50, 1)");
    TRegistrationSlipFields g = demoSlip();
    EXPECT_EQ(RecomputeSlipFeesType9(g), "(3诊室)");
    // The demo settlement already holds 5.00 of consultation; the added 诊疗费 line brings it to 7.50
    // and leaves the registration and other fees at 1.00 each.
    EXPECT_EQ(g.ConsultationFee, "7.50");
    EXPECT_EQ(g.RegistrationFee, "1.00");
    EXPECT_EQ(g.OtherFee, "1.00");
    // A registration without a fee document. The demo amounts in the fields must be overwritten
    // with 0.00, or the slip would show another visit's fees; the room text comes back empty.
    testdb::exec("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00) values (3, '000000000003', 1, '20261217', 2001)");
    TRegistrationSlipFields none = demoSlip();
    none.RegistrationNo = "000000000003";
    RecomputeSlipFeesType3(none);
    EXPECT_EQ(none.FeeText + none.RegistrationFee + none.ConsultationFee + none.OtherFee, "0.000.000.000.00");
    EXPECT_EQ(RecomputeSlipFeesType9(none), "");
    EXPECT_EQ(none.FeeText, "0.00");
}

// Type "7" counts the registration's own day, so a reprint on a later day counts the same.
TEST_F(Slips, VisitCountIsOfTheRegistrationsOwnDay) {
    // For A13 only A10 and A13 itself count. A11 differs in THBZ00, A12 in department and A14 in
    // day, so each of the three conditions has one row that would raise the count if it were
    // dropped.
    testdb::exec("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00, THBZ00) values "
                 "(10, 'A10', 1, '20240501', 2001, '1'), (11, 'A11', 1, '20240501', 2001, '0'), "
                 "(12, 'A12', 1, '20240501', 2002, '1'), (13, 'A13', 1, '20240501', 2001, '1'), "
                 "(14, 'A14', 1, '20240502', 2001, '1')");
    TRegistrationSlipFields f = demoSlip();
    f.RegistrationNo = "A13";
    EXPECT_EQ(SlipVisitCount(f), "2");
    f.ClinicName = "外科门诊";
    f.RegistrationNo = "A12";
    EXPECT_EQ(SlipVisitCount(f), "1");
}

// A failed slip shows one box, skips the hand-over and leaves the printer as it was at start.
TEST_F(Slips, AFailedSlipIsReportedOnceAndSkipsTheHandOver) {
    LoadedParameters.SF_SFQYCZPJKPJK = "Y";
    LoadedParameters.SF_QYKPXT = "Y";
    Tparameter cache;
    cache.append({"SF_KP_SFZRDYGHFP", "Y"});
    Tparameter* savedCache = LoginSession.ParamCache;
    // The session holds a pointer to this local object, so the saved pointer has to be put back
    // before the cache goes out of scope.
    LoginSession.ParamCache = &cache;
    struct Case {
        const char* what;
        // Two different failures: a path with no library behind it, and a library that loads but
        // lacks the print entry. Both must end in the same single message, with the library's path
        // in its detail text.
        QString library;
    } cases[] = {{"missing library", folder.file("libPJDY.so")},
                 {"missing entry", QStringLiteral(KAVREL_BIN_DIR "/libEraseTempFile.so")}};
    LoadedParameters.SF_GHDLX0 = "9";
    for (const Case& c : cases) {
        DialogHook::clear();
        SetPjdyLibraryPath(c.library);
        PrintRegistrationSlip("000000000002");
        ASSERT_EQ(details().size(), 1) << c.what;
        EXPECT_TRUE(details()[0].contains("挂号单没有打印出来")) << c.what;
        const QString detail = DialogHook::shown().last().detail;
        EXPECT_TRUE(detail.contains(c.library)) << c.what << detail.toStdString();
        EXPECT_TRUE(ShownBoxes().filter("操作失败").isEmpty()) << c.what;
        EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机") << c.what;
    }
    // A printed slip hands over; this operator has no invoicing account, so it is not connected.
    DialogHook::clear();
    SetPjdyLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libPJDY.so"));
    PrintRegistrationSlip("000000000002");
    // The hand-over's own failure message is used as proof that it was reached. In the failed
    // cases above the same words must be absent.
    EXPECT_EQ(ShownBoxes().value(ShownBoxes().size() - 1), "操作失败:开票系统连接未成功,转入开票失败!");
    // Port printing configured: the dispatcher refuses and still hands over.
    DialogHook::clear();
    LoadedParameters.SF_PJDKDY = "Y";
    PrintRegistrationSlip("000000000002");
    EXPECT_TRUE(ShownBoxes().value(0).endsWith("本系统不支持瑞口打印！"));
    EXPECT_EQ(ShownBoxes().value(ShownBoxes().size() - 1), "操作失败:开票系统连接未成功,转入开票失败!");
    LoginSession.ParamCache = savedCache;
}

// The library call is held up for 300 ms. One journal entry shows that waiting does not lead to a
// second call, which would print the slip twice.
TEST_F(Slips, ASlowLibraryCallStillPrintsOnce) {
    qputenv("KAVREL_PJDY_DELAY_MS", "300");
    LoadedParameters.SF_GHDLX0 = "9";
    PrintRegistrationSlip("000000000002");
    EXPECT_EQ(journal().size(), 1);
}

TEST_F(Slips, PageSettingsFallBackToTheirDefaults) {
    // Each value falls back on its own. Width and height must be positive numbers, else 224.1 and
    // 85.73 apply; "x,3" keeps the left margin 3 and takes 10 for the top. Margins are whole
    // millimetres, so "25.5" gives 25, while a height of 90.5 is kept.
    struct Case {
        QString w, h, tl;
        double width, height, top, left;
    } cases[] = {{"230", "90.5", "12,25.5", 230, 90.5, 12, 25},
                 {"abc", "", "abc", 224.1, 85.73, 10, 10},
                 {"-1", "0", "", 224.1, 85.73, 10, 10},
                 {"224.1", "85.73", "x,3", 224.1, 85.73, 10, 3}};
    for (const Case& c : cases) {
        const SlipPage p = SlipPageFromTexts(c.w, c.h, c.tl);
        EXPECT_DOUBLE_EQ(p.width, c.width) << c.w.toStdString();
        EXPECT_DOUBLE_EQ(p.height, c.height) << c.h.toStdString();
        EXPECT_DOUBLE_EQ(p.top, c.top) << c.tl.toStdString();
        EXPECT_DOUBLE_EQ(p.left, c.left) << c.tl.toStdString();
    }
}

// Every layout previews in the shared preview; 套打 prints the data-only form on the slip printer.
TEST_F(Slips, EveryLayoutPreviewsAndStationeryPrintsItsDataOnlyForm) {
    LoadedParameters.MZGHD0 = "N";
    const QString caption = "门 诊 挂 号 凭 证";
    // Type "3" is left out because its preview is drawn by the library and opens no preview window
    // here.
    for (const QString type : {"", "2", "4", "5", "6", "7", "9"}) {
        LoadedParameters.SF_GHDLX0 = type;
        RegistrationSlipFields = demoSlip();
        // Removing the old file makes sure that the page read further down was printed by this
        // layout and not by the one before.
        QFile::remove(folder.file("slip.pdf"));
        PrintRegistrationSlip("000000000002");
        TFormRpPreview* preview = previewOnly();
        ASSERT_TRUE(preview) << type.toStdString();
        EXPECT_EQ(preview->DocumentKind, "0");
        EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
        const QString shown = preview->Document().plainText();
        EXPECT_TRUE(shown.contains("张三")) << type.toStdString();
        // The form's elements carry names such as qrlbBLH. Such a name in the text would mean that
        // an element was never filled.
        EXPECT_FALSE(shown.contains("qrlb")) << type.toStdString();
        if (type.isEmpty() || type == "2" || type == "4") {
            EXPECT_TRUE(shown.contains(caption)) << type.toStdString();
        }
        const QString previewPdf = folder.file(QStringLiteral("preview%1.pdf").arg(type.isEmpty() ? "0" : type));
        ASSERT_TRUE(preview->Document().writePdf(previewPdf));
        KeepForLooking(previewPdf);
        // The tick selects the data-only print for stationery that already carries the captions.
        // That is why the caption must be missing from the printed page, except for type "7",
        // which is exempt from that check.
        preview->cdPrintPart->setChecked(true);
        preview->BtnPrintClick();
        QApplication::processEvents();
        EXPECT_TRUE(openPreviews().isEmpty()) << type.toStdString();
        if (type == "9") {
            EXPECT_EQ(journal().size(), 1);  // type "9" prints through the library
            continue;
        }
        const PdfFacts pdf = ReadPdf(folder.file("slip.pdf"));
        ASSERT_EQ(pdf.pages, 1) << type.toStdString();
        EXPECT_TRUE(pdf.pageTexts[0].contains("张三")) << type.toStdString();
        if (type != "7") { EXPECT_FALSE(pdf.pageTexts[0].contains(caption)) << type.toStdString(); }
        if (type.isEmpty()) {
            EXPECT_NEAR(pdf.widthMm, 224.1, 0.5);
            EXPECT_NEAR(pdf.heightMm, 85.73, 0.5);
        }
        const QString printed = folder.file(QStringLiteral("print%1.pdf").arg(type.isEmpty() ? "0" : type));
        QFile::rename(folder.file("slip.pdf"), printed);
        KeepForLooking(printed);
        EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
    }
    EXPECT_TRUE(details().isEmpty()) << details().join(" ").toStdString();
}

// The slip's preview opens on the whole work area, so the slip shows whole at its zoom (100 %)
// wherever the screen is as wide as the slip: never the toolbar's width with the slip cut off.
TEST_F(Slips, SlipPreviewOpensLargeEnoughForTheWholeSlip) {
    LoadedParameters.MZGHD0 = "N";
    LoadedParameters.SF_GHDLX0 = "";
    PreviewRegistrationSlip();
    TFormRpPreview* preview = previewOnly();
    ASSERT_TRUE(preview);
    QApplication::processEvents();
    const QRect area = preview->screen()->availableGeometry();
    EXPECT_EQ(preview->frameGeometry(), area);
    EXPECT_EQ(preview->QRPreview->zoom(), 100);
    const QSize page = preview->QRPreview->widget()->size();  // the slip at its zoom, with its margin
    const QSize shown = preview->QRPreview->viewport()->size();
    // The slip's 224.1 mm at 96 dots per inch are about 847 pixels, and 24 more for the margin
    // make 871. The tolerance of 2 leaves room for rounding.
    EXPECT_NEAR(page.width(), 224.1 / 25.4 * 96 + 24, 2);
    EXPECT_GE(shown.height(), page.height()) << "the whole slip's height";
    EXPECT_GE(shown.width(), std::min(page.width(), area.width() - 8)) << "its width as far as the screen has room";
    preview->close();
}

// Two previews open at once: each 套打 prints its own patient, whatever the fields hold by then.
TEST_F(Slips, EachPreviewPrintsItsOwnSlip) {
    LoadedParameters.MZGHD0 = "N";
    LoadedParameters.SF_PJDKDY = "Y";  // 套打 writes the port text
    PortTarget t;
    t.kind = PortTarget::File;
    t.name = folder.file("lpt1.txt");
    SetPortTarget("LPT1", t);
    PreviewRegistrationSlip();
    TFormRpPreview* first = previewOnly();
    RegistrationSlipFields = demoSlip();
    RegistrationSlipFields.PatientName = "李四";
    RegistrationSlipFields.RegistrationNo = "000000000009";
    RegistrationSlipFields.SlipSerial = "12345679";
    PreviewRegistrationSlip();
    // Changed after both previews are open, so the global fields now match neither. The first
    // preview must print from what it took over when it opened, which is 张三.
    RegistrationSlipFields.PatientName = "王五";
    ASSERT_EQ(openPreviews().size(), 2);
    first->cdPrintPart->setChecked(true);
    first->BtnPrintClick();
    QFile port(t.name);
    ASSERT_TRUE(port.open(QIODevice::ReadOnly));
    const QString text = gbk::decode(port.readAll());
    EXPECT_TRUE(text.contains("张三"));
    EXPECT_FALSE(text.contains("李四") || text.contains("王五"));
}

// Layout "5" marks only insured slips; the consultation amount is the 诊疗费 entry.
TEST_F(Slips, PrescriptionSheetMarksOnlyInsuredSlips) {
    struct Case {
        QString flag;
        bool marked;
    } cases[] = {{"", false}, {" 0 ", false}, {"YB880011", true}};
    // A blank flag and a "0" with blanks around it both mean not insured. The fee list holds 诊察费
    // as well as 诊疗费, and only the latter is taken: 4.5 becomes "4.50".
    for (const Case& c : cases) {
        TRegistrationSlipFields f = demoSlip();
        f.InsuranceFlag = c.flag;
        f.FeeList = "诊察费:3.00元;诊疗费:4.5元;";
        auto form = MakeSlipForm(SlipLayout::Type5, false);
        FillSlipForm(*form, SlipLayout::Type5, false, f, {});
        EXPECT_EQ(form->item("qrlbBLH")->text.endsWith("(医保)"), c.marked) << c.flag.toStdString();
        EXPECT_EQ(form->item("qrlbZLF")->text, "4.50");
        EXPECT_EQ(form->item("qrlbJZR")->text, "2026-12-17");
    }
    EXPECT_EQ(SlipConsultationAmount("挂号费:1元;"), "0.00");
}

TEST_F(Slips, GuangzhouConsultationIsTheTotalLessTheOtherFees) {
    TRegistrationSlipFields f = demoSlip();
    f.FeeText = "10.00";
    f.OtherFee = "2.00";
    f.RegistrationFee = "1.00";
    f.ConsultationFee = "5.00";
    f.SlipSerial = "0";
    auto form = MakeSlipForm(SlipLayout::Type9, true);
    FillSlipForm(*form, SlipLayout::Type9, true, f, {});
    EXPECT_EQ(form->item("qrlbZJ")->text, "7.00元");
    EXPECT_EQ(form->item("qrlbXH")->text, "");
    f.OtherFee = "0.00";
    FillSlipForm(*form, SlipLayout::Type9, true, f, {});
    EXPECT_EQ(form->item("qrlbZJ")->text, "5.00元");
    // Type "7": the registration fee line, then the first five entries.
    f.FeeList = "a:1元;b:2元;c:3元;d:4元;e:5元;f:6元;g:7元;";
    auto t7 = MakeSlipForm(SlipLayout::Type7, true);
    FillSlipForm(*t7, SlipLayout::Type7, true, f, {});
    // Seven entries go in and the last two are dropped. The first line comes from RegistrationFee
    // and does not use up one of the five places.
    EXPECT_EQ(t7->item("qrrtFYLB")->text, "挂号费:1.00元\na:1元\nb:2元\nc:3元\nd:4元\ne:5元");
}

}  // namespace test_regslip
