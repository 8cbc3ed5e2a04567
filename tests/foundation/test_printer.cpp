/*
 * Checks how the program chooses its current printer and sets its paper, using two printers that
 * write PDF files instead of real devices. SetDefaultPrinter moves the choice only when SF_SFYDDYJ
 * is "Y", and the paper size and the painting then act on whatever CurrentPrinter() returns.
 * Failures are observed through the messages DialogHook records, so the fixture clears them first.
 */
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_printer {

namespace {

class Printers : public ::testing::Test {
protected:
    void SetUp() override {
        DialogHook::clear();
        saved_ = LoadedParameters.SF_SFYDDYJ;
        LoadedParameters.SF_SFYDDYJ = QStringLiteral("Y");
        AddPdfPrinter(QStringLiteral("发票打印机"), folder_.file("fp.pdf"));
        AddPdfPrinter(QStringLiteral("挂号单打印机"), folder_.file("ghd.pdf"));
    }
    void TearDown() override {
        RemovePdfPrinters();
        LoadedParameters.SF_SFYDDYJ = saved_;
    }
    // TearDown runs before the members are destroyed, so the printers are removed while the folder
    // of their files still exists.
    TempFolder folder_;
    QString saved_;
};

TEST_F(Printers, SwitchesTheProgramsDefaultOnlyWhenOn) {
    SetDefaultPrinter(QStringLiteral("发票打印机cn(HP LaserJet)"));  // the name counts up to "cn"
    EXPECT_EQ(CurrentDefaultPrinterName(), QStringLiteral("发票打印机"));

    // The invoice printer is current here, so an ignored switch to the other one shows as an
    // unchanged name.
    const QString before = CurrentDefaultPrinterName();
    for (const QString& name : {QStringLiteral("无此打印机"), QStringLiteral("   ")}) {
        SetDefaultPrinter(name);  // unknown or blank: nothing changes
        EXPECT_EQ(CurrentDefaultPrinterName(), before);
    }
    LoadedParameters.SF_SFYDDYJ = QStringLiteral("y");  // only "Y" is on
    SetDefaultPrinter(QStringLiteral("挂号单打印机"));
    EXPECT_EQ(CurrentDefaultPrinterName(), before);
    LoadedParameters.SF_SFYDDYJ = QStringLiteral("Y");
    SetDefaultPrinter(QStringLiteral("挂号单打印机"));
    EXPECT_EQ(CurrentDefaultPrinterName(), QStringLiteral("挂号单打印机"));
}

TEST_F(Printers, PrintsOnTheCurrentPrinterWithItsPaperSize) {
    SetDefaultPrinter(QStringLiteral("挂号单打印机"));
    // 2241 becomes 224.1 mm and 857 becomes 85.7 mm.
    SetPrinterPaperSize(2241, 857);  // tenths of a millimetre
    QPrinter& printer = CurrentPrinter();
    const QSizeF mm = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
    EXPECT_NEAR(mm.width(), 224.1, 0.05);
    EXPECT_NEAR(mm.height(), 85.7, 0.05);
    {
        // The inner block ends the painter before the file is read; its destructor finishes the
        // job and so completes the PDF.
        QPainter painter;
        ASSERT_TRUE(painter.begin(&printer));
        painter.drawText(100, 100, QStringLiteral("门诊挂号单"));
    }
    QFile pdf(folder_.file("ghd.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(4) == "%PDF");
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

TEST_F(Printers, PaperSizeWithoutADeviceShowsTheMessage) {
    SetDefaultPrinter(QStringLiteral("发票打印机"));
    // A copy, not a reference, so it still holds the old size for the comparison after the failed
    // call.
    const QPageSize before = CurrentPrinter().pageLayout().pageSize();
    RemovePdfPrinters();  // the current printer is gone
    SetPrinterPaperSize(1000, 1000);
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().title, QStringLiteral("打印设置"));
    EXPECT_EQ(DialogHook::shown().first().text, QStringLiteral("获取打印设备时出错!"));
    EXPECT_TRUE(CurrentPrinter().pageLayout().pageSize().isEquivalentTo(before));
}

}  // namespace

}  // namespace test_printer
