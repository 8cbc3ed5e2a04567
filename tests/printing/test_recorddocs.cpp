#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/printframe.h"
#include "printing/reportlayer.h"
#include "printing/recorddocs.h"
#include "printing/reportpreview.h"
#include "printtestutil.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QTimer>

namespace test_recorddocs {

QList<TFormRpPreview*> previews() {
    QList<TFormRpPreview*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormRpPreview*>(w)) out << p;
    return out;
}

class RecordDocs : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        saved_ = LoadedParameters;
        savedSession_ = LoginSession;
        SetPreviewsHidden(true);
        AddPdfPrinter("默认打印机", folder.file("default.pdf"));
        LoadedParameters.SF_SFYDDYJ = "Y";
        StartupDefaultPrinter = "默认打印机";
        SetDefaultPrinter("默认打印机");
        LoginSession.LoginId = "demo";
        LoadedParameters.SF_SFDYZLD = "y";
        // 张三's fee document 880001: two examinations (HS01) and a blood test (HS02); the
        // pharmacy handed over the drugs of document 880002, whose laboratory line counts too.
        testdb::exec(
            "insert into SF_BRFY00 (DJH000, BRID00, MZH000) values (880001, 1, '000000000001'), (880002, 1, '000000000001');"
            "insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000) values (880001, 1001, 45, 1), (880001, 1002, 25, 2),"
            " (880001, 1007, 15, 3), (880002, 1008, 8.5, 1);"
            "insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, FJFDJH) values (770001, 880001, 1, 880002);"
            "update bm_yyhsxm set xmxlh0 = 41 where BH0000 = 'HS01'; update bm_yyhsxm set xmxlh0 = 7 where BH0000 = 'HS02';");
    }
    void TearDown() override {
        testdb::exec("delete from SF_FYMX00 where DJH000 in (880001, 880002); delete from SF_BRFY00 where DJH000 in (880001, 880002);"
                     "delete from YF_MZCF00 where CFLSH0 = 770001; delete from SF_ZLDZF0;"
                     "update bm_yyhsxm set xmxlh0 = 1");
        for (TFormRpPreview* p : previews()) delete p;
        LoadedParameters = saved_;
        LoginSession = savedSession_;
        SetPreviewsHidden(false);
        RemovePdfPrinters();
        DialogHook::clear();  // the hook stays on for the tests after this one
        DbTest::TearDown();
    }
    TempFolder folder;
    TLoadedParameters saved_;
    TLoginSession savedSession_;
};

TEST(BookletMargins, TopBeforeTheCommaLeftAfterIt) {
    EXPECT_EQ(ParseBookletMargins("15,8").top, 15);
    EXPECT_EQ(ParseBookletMargins("15,8").left, 8);
    EXPECT_EQ(ParseBookletMargins(" ").top, 10);
    EXPECT_THROW(ParseBookletMargins("15"), std::exception);
    EXPECT_THROW(ParseBookletMargins("a,8"), std::exception);
}

TEST_F(RecordDocs, BookletFailsWithItsMessageOnABadMargin) {
    LoadedParameters.SF_DYBRXX_TOPLEFT = "15";
    PrintRecordBooklet("张三", "男", "1980年01月15日", "MZ0000000001", "已婚", "13800000001");
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "打印门诊病历本操作失败,请稍候再试!");
    EXPECT_TRUE(previews().isEmpty());

    LoadedParameters.SF_DYBRXX_TOPLEFT = "15,8";
    PrintRecordBooklet("张三", "男", "1980年01月15日", "MZ0000000001", "已婚", "13800000001");
    ASSERT_EQ(previews().size(), 1);
    const ReportDocument& doc = previews().first()->Document();
    const QString file = folder.file("booklet.pdf");
    ASSERT_TRUE(doc.writePdf(file));
    KeepForLooking(file);
    EXPECT_TRUE(doc.plainText().contains("张三"));
    // the label sits 15 mm down and 8 mm in
    const auto name = doc.textsNamed(0, "qrlb_BRBLH0");
    ASSERT_EQ(name.size(), 1);
    EXPECT_NEAR(name[0].rect.left(), 8 + 5.3, 0.01);
    EXPECT_NEAR(name[0].rect.top(), 15 + 6.9, 0.01);
    // the long birth date ends before "婚否:"
    const auto birth = doc.textsNamed(0, "qrlb_CSRQ00"), married = doc.textsNamed(0, "QRLabel1");
    ASSERT_EQ(birth.size(), 1);
    ASSERT_EQ(married.size(), 1);
    EXPECT_LT(birth[0].rect.left() + ReportTextWidthMm("1980年01月15日", birth[0].font), married[0].rect.left());
}

// One sheet per accounting item in the order of its largest line; the handed-over document's line
// counts; every sheet takes its item's next number on the short connection, and a sheet that was
// not printed leaves its number recorded as void.
TEST_F(RecordDocs, TreatmentSheetsNumberedPerItemAndUnprintedOnesVoided) {
    PrintTreatmentSheets(880001, 1);
    auto sheets = previews();
    ASSERT_EQ(sheets.size(), 2);
    QStringList texts;
    for (TFormRpPreview* p : sheets) texts << p->Document().plainText();
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return a.contains("诊查") && !b.contains("诊查"); });
    EXPECT_TRUE(texts[0].contains("序列号:41")) << texts[0].toStdString() << texts[1].toStdString();
    EXPECT_TRUE(texts[0].contains("金额: 70.00")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("操作员:demo"));
    EXPECT_TRUE(texts[1].contains("序列号:7"));
    EXPECT_TRUE(texts[1].contains("金额: 23.50"));  // 15 + the handed-over 8.5
    EXPECT_EQ(sheets.first()->Document().textsNamed(0, "hsxm06").value(0).text.left(5), "金额:  ");
    const QString file = folder.file("sheet.pdf");
    ASSERT_TRUE(sheets.first()->Document().writePdf(file));
    KeepForLooking(file);
    EXPECT_NEAR(ReadPdf(file).widthMm, 75, 0.5);
    EXPECT_EQ(testdb::scalar("select string_agg(concat(BH0000, ':', xmxlh0), ',' order by BH0000) from bm_yyhsxm where BH0000 in ('HS01', 'HS02')"),
              "HS01:42,HS02:8");
    EXPECT_EQ(testdb::scalar("select string_agg(concat(BH0000, ':', xmxlh0), ',' order by BH0000) from SF_ZLDZF0"),
              "HS01:41,HS02:7");
    // a second charge of the same items: the next numbers
    PrintTreatmentSheets(880001, 1);
    EXPECT_EQ(testdb::scalar("select xmxlh0 from bm_yyhsxm where BH0000 = 'HS01'"), "43");
}

// Shown as the cashier sees them: each sheet's modal preview has closed and freed itself when the
// next one opens; the printed sheet keeps its number, the one closed unprinted is recorded void.
TEST_F(RecordDocs, ShownSheetsPrintedOrClosedAsTheCashierChose) {
    SetPreviewsHidden(false);
    int acted = 0;
    QTimer driver;
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (TFormRpPreview* p : previews()) {
            if (!p->isVisible() || p->property("acted").toBool()) continue;
            p->setProperty("acted", true);
            if (acted++ == 0) p->BtnPrintClick();  // the first sheet is printed
            else p->close();                       // the second is closed unprinted
            return;
        }
    });
    driver.start();
    PrintTreatmentSheets(880001, 1);
    driver.stop();
    EXPECT_EQ(acted, 2);
    EXPECT_TRUE(QFile::exists(folder.file("default.pdf")));
    EXPECT_EQ(testdb::scalar("select count(*) from SF_ZLDZF0"), "1");
}

TEST_F(RecordDocs, TreatmentSheetsOffOrForNoDocumentDoNothing) {
    LoadedParameters.SF_SFDYZLD = "N";
    PrintTreatmentSheets(880001, 1);
    LoadedParameters.SF_SFDYZLD = "Y";
    PrintTreatmentSheets(0, 1);
    PrintTreatmentSheets(123456, 1);  // no lines: no message either
    EXPECT_TRUE(previews().isEmpty());
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    EXPECT_EQ(testdb::scalar("select xmxlh0 from bm_yyhsxm where BH0000 = 'HS01'"), "41");
}

TEST_F(RecordDocs, FrontPageFromTheTemplateOrItsMissingMessage) {
    SetPrintTemplateFolder(folder.path());
    LoadedParameters.SF_MZBLDY = "N";
    LoginIniSettings.InvoicePrinter = "默认打印机";
    PrintRecordFrontPage("MZ0000000001");
    EXPECT_EQ(DialogHook::shown().value(0).text, "门诊病历首页模板不存在，请和管理员联系！");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_SOURCE_TEMPLATES "/MZBLSY.fr3"), folder.file("MZBLSY.fr3")));
    LoadedParameters.SF_MZBLDY = "Y";  // printed at once on the invoice printer
    PrintRecordFrontPage(" MZ0000000001 ");
    SetPrintTemplateFolder(QString());
    const PdfFacts pdf = ReadPdf(folder.file("default.pdf"));
    KeepForLooking(folder.file("default.pdf"));
    ASSERT_EQ(pdf.pages, 1);
    EXPECT_TRUE(pdf.pageTexts[0].contains("张三"));
    EXPECT_TRUE(pdf.pageTexts[0].contains("MZ0000000001"));
}

}  // namespace test_recorddocs
