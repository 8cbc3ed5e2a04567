/*
 * Tests the helpers around printing a document: switching the default printer for its duration,
 * filling labels and templates, and passing texts to the slip library. The fixture installs one
 * PDF printer as the document's and one as the default, so a test can see which is current and
 * read what was printed. The default printer, the switch parameter, the template folder and the
 * hiding of previews are shared state, and TearDown resets them.
 */
#include "foundation/loadedparameters.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "platform/pjdy/pjdy.h"
#include "printing/printframe.h"
#include "printtestutil.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QFile>

namespace test_printframe {

class Frame : public ::testing::Test {
protected:
    // The printers are added before one of them is made the default. The current and the start-up
    // default begin equal, so a test can tell whether the switch was undone.
    void SetUp() override {
        DialogHook::activate();
        savedSwitch_ = LoadedParameters.SF_SFYDDYJ;
        savedStartup_ = StartupDefaultPrinter;
        AddPdfPrinter("单据打印机", folder.file("doc.pdf"));
        AddPdfPrinter("默认打印机", folder.file("default.pdf"));
        LoadedParameters.SF_SFYDDYJ = "Y";
        SetDefaultPrinter("默认打印机");
        StartupDefaultPrinter = "默认打印机";
    }
    // The default is set back while its printer still exists; the PDF printers are removed only
    // afterwards.
    void TearDown() override {
        SetDefaultPrinter("默认打印机");
        LoadedParameters.SF_SFYDDYJ = savedSwitch_;
        StartupDefaultPrinter = savedStartup_;
        SetPrintTemplateFolder(QString());
        SetPreviewsHidden(false);
        RemovePdfPrinters();
        DialogHook::clear();  // the hook stays on for the tests after this one
    }
    TempFolder folder;
    QString savedSwitch_, savedStartup_;
};

// Reads the default printer inside the callback and again after it. The start-up printer must be
// back after a normal return and after an exception, which still reaches the caller.
TEST_F(Frame, TheStartupPrinterComesBackOnEveryPath) {
    QString during;
    RunSwitchedDocument("单据打印机", [&] { during = CurrentDefaultPrinterName(); });
    EXPECT_EQ(during, "单据打印机");
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
    EXPECT_THROW(RunSwitchedDocument("单据打印机", [] { throw EPrintFrameError("x"); }), EPrintFrameError);
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
    // A printer chosen in between is overwritten by the start-up default.
    RunSwitchedDocument("", [] { SetDefaultPrinter("单据打印机"); });
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
    // Switch off: nothing changes, nothing is put back.
    LoadedParameters.SF_SFYDDYJ = "n";
    SetDefaultPrinter("默认打印机");
    LoadedParameters.SF_SFYDDYJ = "N";
    RunSwitchedDocument("单据打印机", [&] { during = CurrentDefaultPrinterName(); });
    // The variable still held the document printer's name, so this also proves that the callback
    // runs when switching is off.
    EXPECT_EQ(during, "默认打印机");
    for (const char* flag : {"N"}) EXPECT_TRUE(PreviewFlagSaysPreview(flag));
    // Only an exact "N" asks for a preview: lower case, a leading blank and an empty flag do not.
    for (const char* flag : {"", "Y", "n", " N"}) EXPECT_FALSE(PreviewFlagSaysPreview(flag)) << flag;
}

// The qrlb labels carry sample texts from the design, which must not reach the paper; the fixed
// caption in QRLabel1 stays. Filling a label the form does not have throws.
TEST_F(Frame, DataLabelsAreClearedBeforeTheyAreFilled) {
    ReportForm form;
    ReportBand& band = form.addBand(ReportBand::Title, 20);
    band.add(ReportItem::MakeLabel("qrlb_GHF000", QRectF(0, 0, 20, 5), "qrlb_GHF000"));
    band.add(ReportItem::MakeLabel("qrlbXH", QRectF(0, 6, 20, 5), "123456"));
    band.add(ReportItem::MakeLabel("QRLabel1", QRectF(0, 12, 20, 5), "挂号费"));
    ClearDataLabels(form);
    SetDataLabel(form, "qrlbXH", "00012");
    EXPECT_EQ(form.item("qrlb_GHF000")->text, "");
    EXPECT_EQ(form.item("qrlbXH")->text, "00012");
    EXPECT_EQ(form.item("QRLabel1")->text, "挂号费");
    EXPECT_THROW(SetDataLabel(form, "qrlbNone", "x"), EPrintFrameError);
}

// A template: pages saved in the report layer's format, its named texts filled by the document.
TEST_F(Frame, TemplatesComeFromTheirFolderWithTheDocumentsMissingBox) {
    SetPrintTemplateFolder(folder.path());
    ReportForm form;
    form.pageWidthMm = 148;
    form.pageHeightMm = 105;
    ReportBand& band = form.addBand(ReportBand::Title, 60);
    band.add(ReportItem::MakeLabel("Title", QRectF(0, 0, 100, 8), "门诊病历首页"));
    band.add(ReportItem::MakeLabel("mmXM", QRectF(0, 10, 60, 6), "[姓名]"));
    ASSERT_TRUE(RenderReport(form).save(folder.file("MZBLSY.fr3")));

    // A missing template returns false after exactly one message, and the default printer is the
    // same as before.
    EXPECT_FALSE(RunTemplateDocument("none.fr3", "门诊病历首页模板不存在，请和管理员联系！", "单据打印机", "", {}));
    EXPECT_EQ(ShownBoxes().size(), 1);
    EXPECT_TRUE(ShownBoxes().value(0).endsWith("门诊病历首页模板不存在，请和管理员联系！"));
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
    // A name with a folder part is looked up by its bare name in the template folder.
    EXPECT_TRUE(RunTemplateDocument("../elsewhere/mzblsy.FR3", "x", "单据打印机", "Y", {{"mmXM", "张三"}}));
    const PdfFacts pdf = ReadPdf(folder.file("doc.pdf"));
    EXPECT_EQ(pdf.pages, 1);
    EXPECT_NEAR(pdf.widthMm, 148, 0.5);
    EXPECT_TRUE(pdf.pageTexts.value(0).contains("张三"));
    EXPECT_FALSE(pdf.pageTexts.value(0).contains("[姓名]"));
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
    SetPreviewsHidden(true);
    // "N" asks for a preview, so previews are hidden first to keep the test from opening a window.
    EXPECT_TRUE(RunTemplateDocument("MZBLSY.fr3", "x", "单据打印机", "N", {}));
}

// The length-byte texts of the receipt entries: at most 255 GBK bytes, never half a character.
TEST_F(Frame, SlipLibraryTextsReachTheLibraryInItsForm) {
    // The literal is split because "a" and "b" are hex digits and would otherwise be read as part
    // of the \x02 escape.
    EXPECT_EQ(PjdyShortText("ab"), QByteArray("\x02" "ab", 3));
    const QByteArray cut = PjdyShortText("a" + QString(200, u'汉'));
    // One byte for "a" and two for each of 127 characters make exactly 255; the length byte brings
    // the array to 256.
    EXPECT_EQ(uchar(cut[0]), 255);
    EXPECT_EQ(cut.size(), 256);
    EXPECT_EQ(gbk::decode(cut.mid(1)), "a" + QString(127, u'汉'));
    const QByteArray even = PjdyShortText(QString(200, u'汉'));
    // Without the single-byte letter, 127 characters take 254 bytes. The last free byte would hold
    // only half a character, so it is left unused.
    EXPECT_EQ(uchar(even[0]), 254);

    // The journal path and the library path are set before the first call, so that all three calls
    // are logged to this file.
    qputenv("KAVREL_PJDY_JOURNAL", folder.file("j.log").toLocal8Bit());
    SetPjdyLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libPJDY.so"));
    QStringList texts(13);
    texts[0] = "张三😀";
    texts[12] = QString(300, u'x');
    pjdy::MZSF_MZYJJD0_Print(2, 1, 0, texts);
    QStringList slip(15);
    slip[0] = "李四😀";
    pjdy::Print_MZGHD(9, slip, 4);
    QStringList receipt(31);
    receipt[30] = "9.00";
    pjdy::Print_MZFP(receipt);
    QFile j(folder.file("j.log"));
    ASSERT_TRUE(j.open(QIODevice::ReadOnly));
    const QStringList lines = gbk::decode(j.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // The emoji has no GBK code and becomes "?", and the 300 letters are cut to 255. Twelve bars
    // separate the 13 texts.
    EXPECT_EQ(lines[0], "MZSF_MZYJJD0_Print|2|1|0|张三?" + QString("|").repeated(12) + QString(255, u'x'));
    // Here the 14 unset texts appear as \N, where the entry above left them blank.
    EXPECT_EQ(lines[1], "Print_MZGHD|9|李四?" + QString("|\\N").repeated(14) + "|4");
    EXPECT_EQ(lines[2], "Print_MZFP|" + QString("|").repeated(30) + "|9.00");
    // Both settings apply to the whole process and TearDown does not touch them, so they are reset
    // here.
    SetPjdyLibraryPath(QString());
    qunsetenv("KAVREL_PJDY_JOURNAL");
}

}  // namespace test_printframe
