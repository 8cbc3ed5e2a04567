#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "printing/gridreport.h"
#include "printing/printgrid.h"
#include "foundation/ui/printerhelpers.h"
#include "printtestutil.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

namespace test_printgrid {

class PrintGridTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        grid = new TDBGridEh(&window);
        query = new TGridQuery(&window);
        grid->SetDataSet(query);
    }
    void TearDown() override {
        DialogHook::clear();  // the hook stays on for the tests after this one
        DbTest::TearDown();
    }
    // Ten records, a hidden code column and four visible ones.
    void OpenTen() {
        query->SetSql(
            "select g as N, 'P' || g as XM, (g * 1.25 - 5)::numeric(10,2) as JE, "
            "case when g = 3 then '1,234.00' when g = 4 then '12 5' else to_char(g, 'FM00') end as BZ, "
            "'代码' || g as DM from generate_series(1, 10) g");
        query->Open();
        grid->AddColumn("DM", "代码", 50)->SetVisible(false);
        grid->AddColumn("N", "序号", 40);
        grid->AddColumn("XM", "姓名", 80);
        grid->AddColumn("JE", "金额", 70);
        grid->AddColumn("BZ", "备注", 90);
    }
    QString LastShown() const { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }
    QWidget window;
    TDBGridEh* grid = nullptr;
    TGridQuery* query = nullptr;
};

TEST_F(PrintGridTest, SheetLayoutOfTitleSubtitleDataNoteAndSpacer) {
    OpenTen();
    TSheetModel sheet;
    TPrivateReportInfo info;
    const TGridData in{"某医院公医记帐单", "2026.12.01 至 2026.12.17", "制单:______   审核:______", "  ", grid};
    ASSERT_TRUE(FillGridSheet(sheet, in, info));
    // Title row 1, subtitle row 2, header row 3, data 4 to 13, note 14, spacer 15.
    EXPECT_EQ(info.FirstDataRow, 4);
    EXPECT_EQ(sheet.fixedRows, 3);
    EXPECT_EQ(sheet.printTitleRows, 3);
    EXPECT_EQ(info.SpacerRow, 15);
    EXPECT_EQ(sheet.lastRow, 15);
    EXPECT_EQ(sheet.lastColumn, 5);
    EXPECT_EQ(sheet.Text(1, 1), in.Title);
    EXPECT_EQ(sheet.RowHeight(1), 600);
    EXPECT_EQ(sheet.RowHeight(3), 500);
    EXPECT_EQ(sheet.RowHeight(15), 2);
    EXPECT_EQ(sheet.RowHeight(5), 300);
    EXPECT_TRUE(sheet.Merges().contains(QRect(QPoint(1, 1), QPoint(5, 1))));
    EXPECT_TRUE(sheet.Merges().contains(QRect(QPoint(1, 14), QPoint(5, 14))));
    EXPECT_EQ(sheet.Text(14, 1), in.Note1);
    // The hidden column keeps its place at width 0 with neither title nor values.
    EXPECT_EQ(sheet.ColumnWidth(1), 0);
    EXPECT_TRUE(sheet.Text(3, 1).isEmpty());
    EXPECT_TRUE(sheet.Text(4, 1).isEmpty());
    EXPECT_EQ(sheet.ColumnWidth(3), 80 * 38);
    EXPECT_EQ(sheet.Text(3, 3), QStringLiteral("姓名"));
    EXPECT_TRUE(sheet.CellAt(3, 3)->format.bold);
    // Negative decimals right, texts with separators or blanks left.
    EXPECT_EQ(sheet.Text(4, 4), QStringLiteral("-3.75"));
    EXPECT_EQ(sheet.CellAt(4, 4)->format.hAlign, Qt::AlignRight);
    EXPECT_EQ(sheet.CellAt(6, 5)->format.hAlign, Qt::AlignLeft);  // "1,234.00"
    EXPECT_EQ(sheet.CellAt(7, 5)->format.hAlign, Qt::AlignLeft);  // "12 5"
    EXPECT_EQ(sheet.CellAt(8, 5)->format.hAlign, Qt::AlignRight);  // "05"
    EXPECT_TRUE(sheet.CellAt(13, 2)->format.borderBottom);
    // Subtitle height: L = 24 bytes, C = (40+80+70+90)*38 div 310 = 34: one line of 400.
    EXPECT_EQ(sheet.RowHeight(2), 400);

    // Only a title: header row 2 (400 high), data from row 3.
    TSheetModel only;
    ASSERT_TRUE(FillGridSheet(only, TGridData{"标题", "", "", "", grid}, info));
    EXPECT_EQ(info.FirstDataRow, 3);
    EXPECT_EQ(only.RowHeight(2), 400);
    EXPECT_EQ(only.Text(2, 3), QStringLiteral("姓名"));
    // A title wider than the table gets a row of 600 for each of its lines (78 bytes, 23 a line).
    const QString longTitle = QStringLiteral("广州市番禺区医疗保险定点医疗机构医疗费月结算申报表（门诊指定慢性病）(城居医保)");
    ASSERT_TRUE(FillGridSheet(only, TGridData{longTitle, "", "", "", grid}, info));
    EXPECT_EQ(only.RowHeight(1), 4 * 600);
    // Neither: titles in row 1.
    ASSERT_TRUE(FillGridSheet(only, TGridData{"", "", "", "", grid}, info));
    EXPECT_EQ(info.FirstDataRow, 2);
    EXPECT_EQ(only.Text(1, 2), QStringLiteral("序号"));
}

TEST_F(PrintGridTest, FooterSumsEqualTheGridsSums) {
    query->SetSql("select g as N, round((g % 97) * 0.37 + 0.01, 2) as JE, 'x' as T from generate_series(1, 10000) g");
    query->Open();
    grid->AddColumn("N", "序号", 40)->SetVisible(false);
    grid->AddColumn("JE", "金额", 70);
    grid->AddColumn("T", "说明", 70);
    SetGridFooters(grid, TGridFooters{true, {{TColumnFooter::fvCount, {}}, {TColumnFooter::fvSum, {}}, {TColumnFooter::fvStaticText, "合计"}}});
    TSheetModel sheet;
    TPrivateReportInfo info;
    ASSERT_TRUE(FillGridSheet(sheet, TGridData{"", "", "", "", grid}, info));
    const int footer = info.FirstDataRow + 10000;
    const QString sum = testdb::scalar("select trim(trailing '.' from trim(trailing '0' from "
                                       "sum(round((g % 97) * 0.37 + 0.01, 2))::text)) from generate_series(1, 10000) g");
    EXPECT_EQ(sheet.Text(footer, 2), sum);
    EXPECT_EQ(sheet.Text(footer, 3), QStringLiteral("合计"));
    EXPECT_EQ(sheet.Text(footer, 1), QStringLiteral("10000"));  // in the hidden column: not shown, item used up
    EXPECT_EQ(sheet.ColumnWidth(1), 0);
    EXPECT_EQ(sheet.CellAt(footer, 2)->format.hAlign, Qt::AlignRight);
}

TEST_F(PrintGridTest, MessagesForTemplateUnknownGridAndNoRows) {
    TSheetModel sheet;
    TPrivateReportInfo info;
    EXPECT_FALSE(FillGridSheet(sheet, TGridData{"t", "", "", "", nullptr}, info));
    EXPECT_TRUE(DialogHook::shown().isEmpty());  // no grid: no message

    QObject notAGrid;
    EXPECT_FALSE(FillGridSheet(sheet, TGridData{"t", "", "", "", &notAGrid}, info));
    EXPECT_EQ(LastShown(), QStringLiteral("参数Grid传入有误！或无法识别的Grid"));

    query->SetSql("select 1 as N where false");
    query->Open();
    grid->AddColumn("N", "序号", 40);
    EXPECT_FALSE(FillGridSheet(sheet, TGridData{"标题", "", "", "", grid}, info));
    EXPECT_EQ(LastShown(), QStringLiteral("没有您要的统计结果！"));
    EXPECT_EQ(sheet.Text(1, 1), QStringLiteral("标题"));  // title and header stay
    EXPECT_EQ(sheet.Text(2, 1), QStringLiteral("序号"));

    // The template of the current folder is the starting sheet; one that cannot be read stops the fill.
    TempFolder dir;
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    query->SetSql("select 1 as N");
    query->Open();
    TSheetModel templ;
    templ.SetText(40, 1, "模板说明");
    ASSERT_TRUE(templ.SaveSidecar(kGridPrintTemplate).isEmpty());
    EXPECT_TRUE(FillGridSheet(sheet, TGridData{"标题", "", "", "", grid}, info));
    EXPECT_EQ(sheet.Text(40, 1), QStringLiteral("模板说明"));
    EXPECT_EQ(sheet.Text(3, 1), QStringLiteral("1"));
    dir.write(kGridPrintTemplate, "not a workbook");
    EXPECT_FALSE(FillGridSheet(sheet, TGridData{"标题", "", "", "", grid}, info));
    QDir::setCurrent(cwd);
    EXPECT_EQ(DialogHook::shown().last().text, QStringLiteral("找不到模板！"));
    EXPECT_EQ(sheet.Text(40, 1), QStringLiteral("模板说明"));  // the sheet stays as it was

    // A plain grid's cells are all left-aligned, numbers too; a narrow table takes one byte a line.
    QStandardItemModel model(0, 1);
    model.setHorizontalHeaderLabels({"金额"});
    model.appendRow(new QStandardItem("-3.50"));
    QTableView view;
    view.setModel(&model);
    view.horizontalHeader()->setMinimumSectionSize(1);
    view.setColumnWidth(0, 5);
    TSheetModel plain;
    ASSERT_TRUE(FillGridSheet(plain, TGridData{"", "统计时间", "", "", &view}, info));
    EXPECT_EQ(plain.CellAt(3, 1)->format.hAlign, Qt::AlignLeft);
    EXPECT_EQ(plain.RowHeight(1), (8 + 1) * 400);  // 8 bytes, C = 190 div 310 taken as 1
}

TEST_F(PrintGridTest, WindowRollsBackAfterTheFillSavesReopensAndReportsAFailedSave) {
    OpenTen();
    ExecSql("select count(*) from XT_XTCS00");  // the report's reading opens the main transaction
    ASSERT_TRUE(dm().DBHis.inTransaction());
    TempFolder dir;
    const QString file = dir.file("日报.xlsx");
    DialogHook::pushDriver([&](QWidget* w) {
        auto* form = qobject_cast<TfrmPrintGrid*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(dm().DBHis.inTransaction());  // ended by the fill
        EXPECT_EQ(form->windowTitle(), QStringLiteral("标题"));
        form->grab().save("/tmp/kavrel_printgrid_window.png");
        // Save twice: the same rows, the spacer left out.
        DialogHook::pushAnswer(file);
        form->SaveFile();
        DialogHook::pushAnswer(file);
        form->SaveFile();
        EXPECT_EQ(form->Sheet.lastRow, 12);
        QFile x(file);
        ASSERT_TRUE(x.open(QIODevice::ReadOnly));
        EXPECT_EQ(x.read(2), QByteArray("PK"));
        KeepForLooking(file);
        // Change a cell, reopen the file: the saved sheet is back.
        form->Sheet.SetText(5, 3, "改过");
        form->Sheet.ForRange(QRect(3, 4, 1, 1), [](SheetCellFormat& f, int, int) { f.number = SheetNumberFormat::Currency; });
        DialogHook::pushAnswer(file);
        form->OpenFile();
        EXPECT_EQ(form->Sheet.Text(5, 3), QStringLiteral("P3"));
        EXPECT_EQ(form->Sheet.ColumnWidth(1), 0);
        EXPECT_TRUE(form->Sheet.Merges().contains(QRect(QPoint(1, 1), QPoint(5, 1))));
        EXPECT_TRUE(form->Sheet.CellAt(2, 3)->format.bold);
        EXPECT_EQ(form->Sheet.lastRow, 12);
        // A folder that cannot be written: said so, not passed over.
        DialogHook::clear();
        DialogHook::pushAnswer(dir.file("日报.xlsx/不在/a.xlsx"));
        form->SaveFile();
        EXPECT_EQ(LastShown(), QStringLiteral("文件保存失败！"));
        // Formats of the selection.
        form->F1Book1->SelectCell(4, 4);
        form->NumberFormatOfSelection(SheetNumberFormat::Fixed);
        form->Sheet.SetText(4, 4, "-1234.5");
        EXPECT_EQ(form->Sheet.DisplayText(4, 4), QStringLiteral("-1,234.50"));
        form->NumberFormatOfSelection(SheetNumberFormat::Percent);
        EXPECT_EQ(form->Sheet.DisplayText(4, 4), QStringLiteral("-123450.00%"));
        form->BordersOfSelection(0);
        EXPECT_FALSE(form->Sheet.CellAt(4, 4)->format.borderTop);
        // Font from the font dialog; zoom from the scale box.
        DialogHook::pushAnswer(QVariant::fromValue(QFont("黑体", 14, QFont::Bold)));
        form->SetFontOfSelection();
        EXPECT_EQ(form->Sheet.CellAt(4, 4)->format.fontSize, 14);
        EXPECT_TRUE(form->Sheet.CellAt(4, 4)->format.bold);
        const int before = form->F1Book1->columnWidth(2);
        form->cmbScale->setCurrentText("200");
        emit form->cmbScale->textActivated("200");
        EXPECT_EQ(form->F1Book1->Zoom(), 200);
        EXPECT_NEAR(form->F1Book1->columnWidth(2), 2 * before, 1);
        // Printed through the report layer on the chosen printer.
        const QString pdf = dir.file("sheet.pdf");
        AddPdfPrinter("PDF 打印机", pdf);
        DialogHook::pushAnswer(QStringLiteral("PDF 打印机"));
        form->PrintSheet();
        const PdfFacts facts = ReadPdf(pdf);
        EXPECT_EQ(facts.pages, 1);
        EXPECT_FALSE(LineContaining(facts.pageTexts.value(0), "标题").isEmpty());
        EXPECT_FALSE(LineContaining(facts.pageTexts.value(0), "P10").isEmpty());
        KeepForLooking(pdf);
        RemovePdfPrinters();
        form->close();
    });
    PrintGrid(grid, "标题", "", "", "");
}

TEST_F(PrintGridTest, TheFillLeavesAUnitThatWroteToItsFlow) {
    OpenTen();
    TfrmDB::ModalFlow flow;  // a flow that wrote, then prints its grid before it commits
    ExecSql("insert into XT_XTCS00 (NAME00, VALUE0) values ('KV_PRINTGRID_FLOW', 'Y')");
    ASSERT_TRUE(dm().DBHis.inTransaction());
    bool kept = false;
    DialogHook::pushDriver([&](QWidget* w) {
        kept = dm().DBHis.inTransaction();
        w->close();
    });
    PrintGrid(grid, "标题", "", "", "");
    EXPECT_TRUE(kept);
    ASSERT_TRUE(dm().DBHis.inTransaction());
    DbQuery q(&dm().DBHis);
    q.SetSql("select count(*) from XT_XTCS00 where NAME00 = 'KV_PRINTGRID_FLOW'");
    q.Open();
    EXPECT_EQ(q.Field(0).AsInteger(), 1);  // the flow's row is still there to commit
    ExecSql("RollBack");
}

TEST_F(PrintGridTest, PrintedSheetRepeatsItsTitleRows) {
    query->SetSql("select g as N, 'P' || g as XM, g * 0.5 as JE from generate_series(1, 120) g");
    query->Open();
    grid->AddColumn("N", "序号", 40);
    grid->AddColumn("XM", "姓名", 120);
    grid->AddColumn("JE", "金额", 90);
    TSheetModel sheet;
    TPrivateReportInfo info;
    ASSERT_TRUE(FillGridSheet(sheet, TGridData{"某医院收费明细", "2026.12.17", "制单:______", "", grid}, info));
    const ReportDocument doc = sheet.ToDocument();
    ASSERT_GE(doc.pageCount(), 2);
    for (int p = 0; p < doc.pageCount(); ++p) EXPECT_EQ(doc.textsNamed(p, "R1C1").size(), 1) << p;
    EXPECT_EQ(doc.textsNamed(doc.pageCount() - 1, QStringLiteral("R%1C1").arg(info.FirstDataRow + 120)).size(), 1);
    doc.pageImage(0, 100).save("/tmp/kavrel_printgrid_page1.png");
}

}  // namespace test_printgrid
