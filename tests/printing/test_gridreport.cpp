#include "foundation/loadedparameters.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "printing/gridreport.h"
#include "printing/printgrid.h"
#include "printing/reportpreview.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <cmath>

namespace test_gridreport {

namespace {

constexpr double kPx = 25.4 / 96.0;
int Px(double mm) { return int(std::lround(mm / kPx)); }

// A plain grid of three equal visible columns and a hidden one, numbers in the second.
struct PlainGrid {
    QStandardItemModel model{0, 4};
    QTableView view;
    PlainGrid(int rows = 5) {
        model.setHorizontalHeaderLabels({"姓名", "金额", "隐藏", "备注"});
        for (int r = 0; r < rows; ++r) {
            auto* amount = new QStandardItem;
            amount->setData(QVariant(r * 1.5), Qt::EditRole);
            model.appendRow({new QStandardItem(QStringLiteral("病人%1").arg(r)), amount, new QStandardItem("x"),
                             new QStandardItem("备注")});
        }
        view.setModel(&model);
        for (int c = 0; c < 4; ++c) view.setColumnWidth(c, 80);
        view.setColumnHidden(2, true);
    }
};

QList<ReportItem> ItemsOf(TGridReportHost& host, const QString& band) { return host.Report.band(band)->items; }

struct ScaleParam {
    QString saved = LoadedParameters.SF_PRINTSCALE;
    explicit ScaleParam(const QString& v) { LoadedParameters.SF_PRINTSCALE = v; }
    ~ScaleParam() { LoadedParameters.SF_PRINTSCALE = saved; }
};

}  // namespace

TEST(GridReportBuilders, StretchedCellsHiddenColumnsAndAlignment) {
    PlainGrid grid;
    ScaleParam scale("Y");
    TfrmMZSF_PreviewSFRBB host;
    PrintDBGridReport(&grid.view, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, "标题");
    EXPECT_EQ(host.Report.item("QRLabel1")->text, QStringLiteral("标题"));
    const auto header = ItemsOf(host, "ColumnHeaderBand1");
    const auto detail = ItemsOf(host, "DetailBand1");
    ASSERT_EQ(header.size(), 3);  // the hidden column has no cells
    ASSERT_EQ(detail.size(), 3);
    // 718 pixels over three equal columns: Trunc(718 / 3) + 1 = 240, starting at 0, 239 and 478.
    const int starts[] = {0, 239, 478};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Px(header[i].rect.left()), starts[i]);
        EXPECT_EQ(Px(header[i].rect.width()), 240);
        EXPECT_EQ(Px(detail[i].rect.left()), starts[i]);
    }
    EXPECT_EQ(header[0].font.pointSize, 8);  // the plain grid's header size
    EXPECT_EQ(detail[1].text, QStringLiteral("金额"));
    EXPECT_TRUE(detail[1].align & Qt::AlignRight);  // a number column
    EXPECT_TRUE(detail[0].align & Qt::AlignLeft);
    EXPECT_EQ(host.Report.data->RecordCount(), 5);

    ScaleParam pixels("N");  // the grid's own widths
    TfrmMZSF_PreviewSFRBB host2;
    PrintGridReport(&grid.view, host2, host2.ColumnHeaderBandName, host2.DetailBandName, host2.TitleLabelName, "标题");
    const auto h2 = ItemsOf(host2, "ColumnHeaderBand1");
    EXPECT_EQ(Px(h2[0].rect.width()), 80);
    EXPECT_EQ(Px(h2[1].rect.left()), 79);
    EXPECT_EQ(h2[0].font.pointSize, 9);
}

// Columns wider than a portrait page: cut at its right edge as the grid's pixels lay them out,
// shrunk to it (texts with them) when the print asks; SF_PRINTSCALE "Y" stretches them either way.
TEST(GridReportBuilders, ColumnsWiderThanThePageShrinkToItWhenAsked) {
    PlainGrid grid;
    for (int c = 0; c < 4; ++c) grid.view.setColumnWidth(c, 400);  // 1200 shown pixels on a band of 718
    struct Case {
        QString scale;
        bool fit;
        int lastRight;    // pixels
        double points;    // detail font
    } cases[] = {{"N", false, 1198, 9}, {"N", true, 718, 9 * 717.0 / 1200}, {"Y", false, 718, 9}, {"Y", true, 718, 9}};
    for (const Case& c : cases) {
        ScaleParam scale(c.scale);
        TfrmMZSF_PreviewSFRBB host;
        host.Report.landscape = false;
        host.FitToPage = c.fit;
        PrintDBGridReport(&grid.view, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, "标题");
        const auto header = ItemsOf(host, "ColumnHeaderBand1");
        const auto detail = ItemsOf(host, "DetailBand1");
        ASSERT_EQ(header.size(), 3);
        const QString name = c.scale + (c.fit ? " fit" : "");
        EXPECT_EQ(Px(header.last().rect.right()), c.lastRight) << name.toStdString();
        EXPECT_NEAR(detail[0].font.pointSize, c.points, 0.01) << name.toStdString();
        // equal grid widths stay equal
        EXPECT_NEAR(header[0].rect.width(), header[2].rect.width(), 0.01);
        if (!c.fit || c.scale == "Y") continue;
        // on the page: the last column's right rule inside the printable area, every text in its cell
        const ReportDocument doc = RenderReport(host.Report);
        const double right = doc.pages[0].widthMm - host.Report.marginRightMm;
        for (const ReportOp& op : doc.pages[0].ops) {
            if (!op.name.startsWith("Grid")) continue;
            EXPECT_LE(op.rect.right(), right + 0.001) << op.name.toStdString();
            if (op.kind == ReportOp::Text) {
                EXPECT_LE(ReportTextWidthMm(op.text, op.font), op.rect.width()) << op.text.toStdString();
            }
        }
    }
}

TEST(GridReportBuilders, NothingIsBuiltWithoutColumnsOrData) {
    QStandardItemModel empty;
    QTableView view;
    view.setModel(&empty);
    TfrmMZSF_PreviewSFRBB host;
    PrintDBGridReport(&view, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, "标题");
    EXPECT_TRUE(ItemsOf(host, "ColumnHeaderBand1").isEmpty());
    EXPECT_TRUE(host.Report.item("QRLabel1")->text.isEmpty());
    TDBGridEh closed;  // no open data set
    closed.AddColumn("A", "甲");
    PrintGridReport(&closed, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, "标题");
    EXPECT_TRUE(ItemsOf(host, "DetailBand1").isEmpty());
}

class GridReportDb : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        grid = new TDBGridEh(&window);
        query = new TGridQuery(&window);
        grid->SetDataSet(query);
    }
    QWidget window;
    TDBGridEh* grid = nullptr;
    TGridQuery* query = nullptr;
};

// Footer sums are exact sums of what the grid holds; a hidden sum column keeps its item.
TEST_F(GridReportDb, FooterRowSumsToTheCentAndHiddenColumnsKeepTheirPlace) {
    query->SetSql("select g as N, (g % 7) * 0.01 + 0.1 as JE, 'x' || g as T, -0.05 as ZF from generate_series(1, 3000) g");
    query->Open();
    grid->AddColumn("N", "号", 40)->SetVisible(false);
    grid->AddColumn("JE", "金额", 80);
    grid->AddColumn("T", "说明", 80);
    grid->AddColumn("ZF", "折扣", 60);
    TGridFooters f;
    f.SumListActive = true;
    f.Columns = {{TColumnFooter::fvSum, {}}, {TColumnFooter::fvSum, {}}, {TColumnFooter::fvStaticText, "合计"},
                 {TColumnFooter::fvCount, {}}};
    SetGridFooters(grid, f);
    const QString sqlSum = testdb::scalar("select trim(trailing '.' from trim(trailing '0' from sum((g % 7) * 0.01 + 0.1)::text)) "
                                          "from generate_series(1, 3000) g");

    TfrmMZSF_PreviewSFRBB host;
    const double summaryBefore = host.Report.band("SummaryBand1")->height;
    const double signatureTop = host.Report.item("QRLabel9")->rect.top();
    PrintGridReportWithFooter(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.SummaryBandName,
                              host.TitleLabelName, "日报");
    EXPECT_DOUBLE_EQ(host.Report.band("SummaryBand1")->height, summaryBefore + 6.3);
    EXPECT_DOUBLE_EQ(host.Report.item("QRLabel9")->rect.top(), signatureTop + 6.3);
    // Footer cells for the three visible columns; the hidden sum used up the first item.
    ASSERT_NE(host.Report.item("GridFooter1"), nullptr);
    EXPECT_EQ(host.Report.item("GridFooter0"), nullptr);
    EXPECT_EQ(host.Report.item("GridFooter1")->text, sqlSum);
    EXPECT_EQ(host.Report.item("GridFooter2")->text, QStringLiteral("合计"));
    EXPECT_EQ(host.Report.item("GridFooter3")->text, QStringLiteral("3000"));
    EXPECT_TRUE(host.Report.item("GridField1")->align & Qt::AlignRight);

    // Without an active sum list the summary keeps its size.
    f.SumListActive = false;
    SetGridFooters(grid, f);
    TfrmMZSF_PreviewSFRBB plain;
    PrintGridReportWithFooter(grid, plain, plain.ColumnHeaderBandName, plain.DetailBandName, plain.SummaryBandName,
                              plain.TitleLabelName, "日报");
    EXPECT_DOUBLE_EQ(plain.Report.band("SummaryBand1")->height, summaryBefore);
    EXPECT_EQ(plain.Report.item("GridFooter1"), nullptr);
}

// A title "group|column" prints on two lines in a header tall enough for them, never with the bar.
TEST_F(GridReportDb, GroupedTitlesPrintOnTwoLines) {
    query->SetSql("select 1.5 as XJ, 2 as ZP");
    query->Open();
    grid->AddColumn("XJ", "收入|现金", 80);
    grid->AddColumn("ZP", "支票", 80);
    TfrmMZSF_PreviewSFRBB host;
    const double before = host.Report.band(host.ColumnHeaderBandName)->height;
    PrintGridReport(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, "标题");
    ASSERT_NE(host.Report.item("GridTitle0"), nullptr);
    EXPECT_EQ(host.Report.item("GridTitle0")->text, QStringLiteral("收入\n现金"));
    EXPECT_TRUE(host.Report.item("GridTitle0")->wordWrap);
    EXPECT_EQ(host.Report.item("GridTitle1")->text, QStringLiteral("支票"));
    EXPECT_GT(host.Report.band(host.ColumnHeaderBandName)->height, before * 1.5);
    EXPECT_GT(host.Report.item("GridTitle0")->rect.height(), before * 1.5);

    TSheetModel sheet;
    TPrivateReportInfo info;
    ASSERT_TRUE(FillGridSheet(sheet, TGridData{"", "", "", "", grid}, info));
    EXPECT_EQ(sheet.Text(1, 1), QStringLiteral("收入\n现金"));
    EXPECT_EQ(sheet.RowHeight(1), 2 * 400);
    // also under a title and a period line, which set their own rows
    TSheetModel titled;
    ASSERT_TRUE(FillGridSheet(titled, TGridData{"日报", "统计时间", "", "", grid}, info));
    EXPECT_EQ(titled.Text(3, 1), QStringLiteral("收入\n现金"));
    EXPECT_EQ(titled.RowHeight(3), 2 * 400);
}

namespace {

// Runs `show` and, once the preview is up, hands its prepared pages to `look` and closes it.
ReportDocument PreviewPages(const std::function<void()>& show) {
    ReportDocument pages;
    bool seen = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormRpPreview*>(w);
                p && p->isVisible() && !seen && p->Document().finished && p->PageCount > 0) {
                seen = true;  // every page is made
                pages = p->Document();
                p->close();
            }
    });
    timer.start(20);
    show();
    // The closed preview is nobody's: freed here, so no later test finds it among the windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormRpPreview*>(w)) p->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return pages;
}

}  // namespace

TEST(GridReportPreview, RecordTextsPageCountAndOrientation) {
    DialogHook::activate();
    PlainGrid grid(60);
    TPrintParam p;
    p.PageWidth = 210, p.PageLength = 110, p.Orientation = "0";
    p.Title = "某医院费用变动统计";
    p.HeaderText = "统计时间:2026.12.01 至 2026.12.17";
    p.TotalCaption = "合计金额:";
    p.TotalText = "2655.00";
    p.PreparedBy = "张三";
    p.ReviewerLabel.clear();
    p.PreparerLabel.clear();
    p.Grid = &grid.view;
    const ReportDocument doc = PreviewPages([&] { PreviewGridReport(p); });
    ASSERT_GE(doc.pageCount(), 2);
    EXPECT_NEAR(doc.pages[0].widthMm, 210, 0.01);  // portrait
    const QString n = QString::number(doc.pageCount());
    for (int i = 0; i < doc.pageCount(); ++i) {
        ASSERT_EQ(doc.textsNamed(i, "qrlbZGYS").size(), 1);
        EXPECT_EQ(doc.resolvedText(doc.textsNamed(i, "qrlbZGYS")[0], i), n);
        EXPECT_EQ(doc.resolvedText(doc.textsNamed(i, "QRSysData1")[0], i), QString::number(i + 1));
        EXPECT_EQ(doc.textsNamed(i, "QRLabel1")[0].text, p.Title);
    }
    const int last = doc.pageCount() - 1;
    EXPECT_EQ(doc.textsNamed(last, "qrlbHJJE00_V")[0].text, QStringLiteral("2655.00"));
    EXPECT_EQ(doc.textsNamed(last, "lblSFY")[0].text, QStringLiteral("张三"));
    EXPECT_TRUE(doc.textsNamed(last, "QRLabel9").isEmpty() || doc.textsNamed(last, "QRLabel9")[0].text.isEmpty());
    doc.pageImage(0, 100).save("/tmp/kavrel_gridreport_page1.png");

    p.Orientation = "1";
    const ReportDocument wide = PreviewPages([&] { PreviewGridReport(p); });
    ASSERT_GE(wide.pageCount(), 1);
    EXPECT_NEAR(wide.pages[0].widthMm, 110, 0.01);  // landscape swaps the sides
    DialogHook::clear();  // the hook stays on for the tests after this one
}

TEST(GridReportPreview, AFailureWhileBuildingIsShownAndNothingPreviewed) {
    DialogHook::activate();
    DialogHook::clear();
    PlainGrid grid;
    TfrmMZSF_PreviewSFRBB host;
    host.Report.bands.removeAt(1);  // no column-header band to build on
    EXPECT_FALSE(PreviewGridReportHost(host, [&](TGridReportHost& h) {
        PrintDBGridReport(&grid.view, h, h.ColumnHeaderBandName, h.DetailBandName, h.TitleLabelName, "标题");
    }, true));
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].title, QStringLiteral("警告"));
    EXPECT_TRUE(DialogHook::shown()[0].text.startsWith(QStringLiteral("系统出现故障!请稍后重试!")));
    EXPECT_EQ(DialogHook::shown()[0].icon, IconError);
    DialogHook::clear();  // the hook stays on for the tests after this one
}

TEST(GridReportPreview, WithNoteAndBadPageSettings) {
    DialogHook::activate();
    DialogHook::clear();
    auto saved = LoadedParameters;
    LoadedParameters.SF_USER_PageWidth = "210";
    LoadedParameters.SF_USER_PageHeigh = "297";
    LoadedParameters.SF_USER_PageDirect = "0";
    QStandardItemModel empty(0, 2);
    empty.setHorizontalHeaderLabels({"医生", "人次"});
    QTableView view;
    view.setModel(&empty);
    const ReportDocument doc = PreviewPages([&] { PreviewGridReportWithNote(&view, "工作量", "统计时间:今天", "统计人: 李四"); });
    ASSERT_EQ(doc.pageCount(), 1);  // prints when empty: header and column titles
    EXPECT_EQ(doc.textsNamed(0, "lblYY")[0].text, QStringLiteral("统计时间:今天"));
    EXPECT_EQ(doc.textsNamed(0, "GridTitle1")[0].text, QStringLiteral("人次"));
    EXPECT_EQ(doc.textsNamed(0, "QrlFooter")[0].text, QStringLiteral("统计人: 李四"));
    LoadedParameters.SF_USER_PageWidth = "";
    EXPECT_THROW(PreviewGridReportWithNote(&view, "工作量", "", ""), std::invalid_argument);
    LoadedParameters = saved;
    DialogHook::clear();  // the hook stays on for the tests after this one
}

}  // namespace test_gridreport
