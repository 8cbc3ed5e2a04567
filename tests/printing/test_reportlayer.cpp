/*
 * Renders small forms and reads the result back by item name. A typical test fills ReportRows,
 * points a ReportForm at them, adds bands and items, and calls RenderReport, which gives a
 * ReportDocument with pages of positioned ops. Op rects are in millimetres from the page corner,
 * so expected positions include the 10 mm margins. FeeListForm is the grouped form that several
 * tests share, and Texts picks out what one item printed on one page. The last tests cover value
 * masks, font widths and the PDF, saved, plain text and CSV outputs.
 */
#include "printing/reportform.h"
#include "printing/reportlayer.h"
#include "printtestutil.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QFile>

namespace test_reportlayer {

namespace {

// Forty-five fee lines in three departments, a page of 100 mm: groups, page and closing sums.
struct FeeListForm {
    // form.data holds the address of this member, so the two must live together; a test can change
    // rows after construction and the next render sees it.
    ReportRows rows{{"KSMC00", "XMMC00", "JE0000"}};
    ReportForm form;
    FeeListForm() {
        const char* depts[] = {"内科", "外科", "儿科"};
        // i / 15 picks the department, so rows of one department lie next to each other and the
        // group key changes only twice. Amounts run from 0.50 to 44.50.
        for (int i = 0; i < 45; ++i)
            rows.append({QString::fromUtf8(depts[i / 15]), QStringLiteral("项目%1").arg(i + 1), QStringLiteral("%1.50").arg(i)});
        form.title = QStringLiteral("收费明细");
        // Inside the 10 mm margins 128 mm remain across, which the 80 mm and 48 mm columns below
        // fill exactly.
        form.pageWidthMm = 148, form.pageHeightMm = 100;
        form.data = &rows;
        ReportBand& title = form.addBand(ReportBand::Title, 10, "title");
        title.add(ReportItem::MakeLabel("lbTitle", {0, 0, 128, 10}, "收费明细", {"黑体", 14, true}, Qt::AlignCenter));
        ReportBand& head = form.addBand(ReportBand::ColumnHeader, 6, "head");
        head.add(ReportItem::MakeLabel("hdXM", {0, 0, 80, 6}, "项目")).withFrame();
        head.add(ReportItem::MakeLabel("hdJE", {80, 0, 48, 6}, "金额", {}, Qt::AlignCenter)).withFrame();
        ReportBand& group = form.addBand(ReportBand::GroupHeader, 6, "grp");
        group.group = "dept";
        group.repeatOnNewPage = true;
        group.groupKey = [](ReportContext& c) { return c.text("KSMC00"); };
        group.add(ReportItem::MakeField("grKS", {0, 0, 80, 6}, "KSMC00", {}, {"宋体", 9, true}));
        ReportBand& detail = form.addBand(ReportBand::Detail, 6, "detail");
        detail.add(ReportItem::MakeField("XMMC00", {0, 0, 80, 6}, "XMMC00")).withFrame();
        detail.add(ReportItem::MakeField("JE0000", {80, 0, 48, 6}, "JE0000", "#,##0.00", {}, Qt::AlignRight | Qt::AlignVCenter))
            .withFrame();
        ReportBand& foot = form.addBand(ReportBand::GroupFooter, 6, "grpfoot");
        foot.group = "dept";
        // When the footer prints, groupKey must still name the group that is ending, not the one
        // of the next row.
        foot.add(ReportItem::MakeCalc("gfText", {0, 0, 80, 6}, [](ReportContext& c) { return c.groupKey + "小计"; }));
        foot.add(ReportItem::MakeSum("gfSum", {80, 0, 48, 6}, "JE0000", "0.00"));
        ReportBand& sum = form.addBand(ReportBand::Summary, 6, "summary");
        sum.add(ReportItem::MakeLabel("smText", {0, 0, 80, 6}, "合计"));
        sum.add(ReportItem::MakeSum("smSum", {80, 0, 48, 6}, "JE0000", "#,##0.00"));
        ReportBand& pf = form.addBand(ReportBand::PageFooter, 6, "pagefoot");
        pf.add(ReportItem::MakeSum("pfSum", {0, 0, 60, 6}, "JE0000", "0.00", {}, Qt::AlignLeft | Qt::AlignVCenter));
        pf.add(ReportItem::MakePageNumber("pfPage", {60, 0, 68, 6}, "第 %PAGE% 页  共 %PAGES% 页"));
    }
};

// Gives an empty list when the item printed nothing on that page, which is how the tests check for
// absence.
QStringList Texts(const ReportDocument& doc, int page, const QString& name) {
    QStringList out;
    for (const ReportOp& op : doc.textsNamed(page, name)) out << op.text;
    return out;
}

}  // namespace

TEST(ReportLayer, BandsGroupsSumsAndPagesOnTheModel) {
    FeeListForm f;
    // Printed just once, the bands need 10 + 6 + 45*6 + 3*6 + 3*6 + 6 = 328 mm against 80 mm a
    // page, so four pages can't hold them even before headers repeat.
    const ReportDocument doc = RenderReport(f.form);
    // 80 mm of body a page (100 - 2*10 - 6 footer), title 10 + header 6 on page 1.
    ASSERT_GE(doc.pageCount(), 5);
    for (const ReportPage& p : doc.pages) {
        EXPECT_DOUBLE_EQ(p.widthMm, 148);
        EXPECT_DOUBLE_EQ(p.heightMm, 100);
    }
    EXPECT_EQ(Texts(doc, 0, "lbTitle"), QStringList{"收费明细"});
    EXPECT_TRUE(Texts(doc, 1, "lbTitle").isEmpty());  // the title prints once
    // Every page starts with the column header and, inside a group, the group's header again.
    for (int p = 0; p < doc.pageCount(); ++p) {
        EXPECT_EQ(Texts(doc, p, "hdXM").size(), 1) << p;
        EXPECT_EQ(Texts(doc, p, "pfPage"), QStringList{QStringLiteral("第 %1 页  共 %2 页").arg(p + 1).arg(doc.pageCount())});
        EXPECT_FALSE(Texts(doc, p, "grKS").isEmpty()) << p;
    }
    // Group footers restart per group; the summary sums every row; page sums restart per page.
    QStringList groupSums, groupTexts;
    // Adding up the page sums catches two errors at once: a sum that isn't reset makes the total
    // too large, and a row lost at a page break makes it too small.
    double pageSumTotal = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
        groupSums << Texts(doc, p, "gfSum");
        groupTexts << Texts(doc, p, "gfText");
        for (const QString& s : Texts(doc, p, "pfSum")) pageSumTotal += s.toDouble();
    }
    EXPECT_EQ(groupTexts, (QStringList{"内科小计", "外科小计", "儿科小计"}));
    // The first group is 0.50 to 14.50, which is 105 + 15*0.50 = 112.50. Each later group has 15
    // rows that are 15 higher, so it adds 225.
    EXPECT_EQ(groupSums, (QStringList{"112.50", "337.50", "562.50"}));
    EXPECT_EQ(Texts(doc, doc.pageCount() - 1, "smSum"), QStringList{"1,012.50"});
    EXPECT_DOUBLE_EQ(pageSumTotal, 1012.5);
    // Rows never run into the page footer.
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const ReportOp& op : doc.textsNamed(p, "XMMC00")) EXPECT_LE(op.rect.bottom(), 100 - 10 - 6 + 0.01);
}

// Column-wise detail: the rows run down the first column, then the next, then the next page; the
// column header heads every column, the page header and the summary take the whole width below.
TEST(ReportLayer, ColumnWiseDetailFillsEachColumnBeforeThePage) {
    ReportRows rows{{"XMMC00", "JE0000"}};
    for (int i = 0; i < 25; ++i) rows.append({QStringLiteral("项目%1").arg(i + 1), QStringLiteral("%1.00").arg(i)});
    ReportForm form;
    form.pageWidthMm = 148, form.pageHeightMm = 100;  // 80 mm inside the margins
    // Two columns and the gap take 2*60 + 4 = 124 of the 128 mm, and the second column starts at
    // 10 + 60 + 4 = 74 mm.
    form.columns = 2, form.columnWidthMm = 60, form.columnSpaceMm = 4;
    form.data = &rows;
    form.addBand(ReportBand::PageHeader, 10, "page").add(ReportItem::MakeLabel("lbTitle", {0, 0, 128, 10}, "收费明细"));
    ReportBand& head = form.addBand(ReportBand::ColumnHeader, 10, "head");
    head.add(ReportItem::MakeLabel("hdXM", {0, 0, 40, 10}, "项目")).withFrame();
    head.add(ReportItem::MakeLabel("hdJE", {40, 0, 20, 10}, "金额")).withFrame();
    ReportBand& detail = form.addBand(ReportBand::Detail, 6, "detail");
    detail.add(ReportItem::MakeField("XMMC00", {0, 0, 40, 6}, "XMMC00")).withFrame();
    detail.add(ReportItem::MakeField("JE0000", {40, 0, 20, 6}, "JE0000")).withFrame();
    form.addBand(ReportBand::Summary, 6, "sum").add(ReportItem::MakeLabel("smText", {0, 0, 128, 6}, "合计"));
    const ReportDocument doc = RenderReport(form);
    // 60 mm under the headers: ten rows a column, twenty a page
    ASSERT_EQ(doc.pageCount(), 2);
    // Collects the top left corners of one item's texts, in the order textsNamed gives them; the
    // checks below rely on that being row order.
    const auto at = [&](int page, const QString& name) {
        QList<QPointF> out;
        for (const ReportOp& op : doc.textsNamed(page, name)) out << op.rect.topLeft();
        return out;
    };
    const QList<QPointF> first = at(0, "XMMC00"), second = at(1, "XMMC00");
    ASSERT_EQ(first.size(), 20);
    ASSERT_EQ(second.size(), 5);
    for (int i = 0; i < 20; ++i) {
        // Row i = 12, for example, is the third of the second column: x = 10 + 64 + 0.6 = 74.6 and
        // y = 30 + 2*6 = 42. The 0.6 mm inset applies to x only.
        const double x = 10 + (i < 10 ? 0 : 64) + 0.6;  // the text sits off the cell's rule
        EXPECT_NEAR(first[i].x(), x, 0.001) << i;
        EXPECT_NEAR(first[i].y(), 30 + (i % 10) * 6, 0.001) << i;
    }
    EXPECT_EQ(doc.textsNamed(0, "XMMC00")[10].text, "项目11");
    EXPECT_EQ(doc.textsNamed(1, "XMMC00")[0].text, "项目21");
    for (int p = 0; p < 2; ++p) {
        // Both columns get their header on the second page too, although its five rows fill only
        // half of the first column.
        const QList<QPointF> heads = at(p, "hdXM");
        ASSERT_EQ(heads.size(), 2) << p;
        EXPECT_NEAR(heads[0].x(), 10.6, 0.001);
        EXPECT_NEAR(heads[1].x(), 74.6, 0.001);
        EXPECT_NEAR(heads[1].y(), 20, 0.001);
        EXPECT_EQ(at(p, "lbTitle").size(), 1);
    }
    // the summary under the rows, at the page's left
    const QList<QPointF> sum = at(1, "smText");
    ASSERT_EQ(sum.size(), 1);
    // This label has no frame, so its text starts right at the margin without the 0.6 mm inset.
    EXPECT_NEAR(sum[0].x(), 10, 0.001);
    EXPECT_NEAR(sum[0].y(), 30 + 5 * 6, 0.001);
    // a summary after a second column goes below the longer one: here the first, full, so onto the
    // next page under its headers
    rows.clear();
    // The form still points at rows, so refilling them is enough for a second render. Ten of the
    // thirteen rows fill the first column down to 30 + 60 = 90 mm, the bottom margin, and three go
    // into the second.
    for (int i = 0; i < 13; ++i) rows.append({QStringLiteral("项目%1").arg(i + 1), QString()});
    const ReportDocument two = RenderReport(form);
    ASSERT_EQ(two.pageCount(), 2);
    EXPECT_NEAR(two.textsNamed(0, "XMMC00")[12].rect.left(), 74.6, 0.001);
    EXPECT_NEAR(two.textsNamed(0, "XMMC00")[12].rect.top(), 30 + 2 * 6, 0.001);
    ASSERT_EQ(two.textsNamed(1, "smText").size(), 1);
    // 30 mm is the margin plus the page header and the column header, 10 mm each: the headers
    // print even on a page that has no rows.
    EXPECT_NEAR(two.textsNamed(1, "smText")[0].rect.top(), 30, 0.001);
    EXPECT_NEAR(two.textsNamed(1, "smText")[0].rect.left(), 10, 0.001);
}

TEST(ReportLayer, EmptyDataPrintsNothingUnlessAsked) {
    FeeListForm f;
    f.rows.clear();
    EXPECT_EQ(RenderReport(f.form).pageCount(), 0);
    // With the flag set, an empty data set still gives one page with the closing bands; the sum
    // over no rows prints as 0.00 and the detail band is left out.
    f.form.printIfEmpty = true;
    const ReportDocument doc = RenderReport(f.form);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(Texts(doc, 0, "smSum"), QStringList{"0.00"});
    EXPECT_TRUE(Texts(doc, 0, "XMMC00").isEmpty());
}

TEST(ReportLayer, HooksChangeTextsCaptionsAndVisibility) {
    FeeListForm f;
    // The band's hook runs before the row prints, and its return value decides whether the band
    // prints. visible is assigned both ways for every row, so no row depends on what the one
    // before it left behind.
    f.form.band("detail")->beforePrint = [](ReportBand& b, ReportContext& c) {
        b.item("JE0000")->visible = c.recordNo % 2 == 1;  // every second amount hidden
        return c.recordNo <= 4;                           // only four rows printed
    };
    // The item's hook gets the text ready to print and may replace it. The width is set to a fixed
    // value, not scaled, so running the hook again for the next row changes nothing.
    f.form.item("XMMC00")->beforePrint = [](ReportItem& it, QString& text, ReportContext&) {
        text = "[" + text + "]";
        it.rect.setWidth(40);
    };
    f.form.item("lbTitle")->text = "门诊收费明细";
    const ReportDocument doc = RenderReport(f.form);
    EXPECT_EQ(Texts(doc, 0, "lbTitle"), QStringList{"门诊收费明细"});
    EXPECT_EQ(Texts(doc, 0, "XMMC00"), (QStringList{"[项目1]", "[项目2]", "[项目3]", "[项目4]"}));
    // recordNo counts from 1, so records 1 and 3 keep their amounts, 0.50 and 2.50.
    EXPECT_EQ(Texts(doc, 0, "JE0000"), (QStringList{"0.50", "2.50"}));
    EXPECT_NEAR(doc.textsNamed(0, "XMMC00").first().rect.width(), 40 - 1.2, 1e-9);  // inside its rules
}

TEST(ReportLayer, SubDetailsFedByCallbackAndByMasterDetailRows) {
    ReportRows master({"DJH000"}), detail({"DJH000", "YPMC00"});
    for (int i = 1; i <= 3; ++i) master.append({i});
    ReportForm form;
    form.data = &master;
    form.addBand(ReportBand::Detail, 6, "m").add(ReportItem::MakeField("mDJH", {0, 0, 30, 6}, "DJH000"));
    ReportBand& sub = form.addBand(ReportBand::SubDetail, 5, "d");
    sub.data = &detail;
    // detail is empty when the loop first asks for DJH000, so the value has to come from the
    // master row. Master row n gets n detail rows, 1 + 2 + 3 = 6 in total.
    sub.openDetail = [&](ReportContext& c) {  // the detail rows of the master row
        detail.clear();
        for (int k = 0; k < c.value("DJH000").toInt(); ++k) detail.append({c.value("DJH000"), QStringLiteral("药%1").arg(k)});
    };
    sub.add(ReportItem::MakeField("dYP", {10, 0, 30, 5}, "YPMC00"));
    sub.add(ReportItem::MakeField("dDJH", {40, 0, 30, 5}, "DJH000"));
    // The calls return true, true, false, over and over. The false ends one master row's turn, so
    // the pattern holds only if the layer asks once per row and once more for the end; an extra
    // call would shift the rows that follow.
    int fed = 0;
    ReportBand& cb = form.addBand(ReportBand::SubDetail, 5, "cb");
    cb.nextRow = [&](ReportContext&) { return fed++ % 3 != 2; };  // two rows per master row
    // subRecordNo starts again at 1 for each master row, hence 1, 2 three times over.
    cb.add(ReportItem::MakeCalc("cbRow", {10, 0, 30, 5}, [](ReportContext& c) { return QString::number(c.subRecordNo); }));
    const ReportDocument doc = RenderReport(form);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(Texts(doc, 0, "dYP"), (QStringList{"药0", "药0", "药1", "药0", "药1", "药2"}));
    EXPECT_EQ(Texts(doc, 0, "dDJH"), (QStringList{"1", "2", "2", "3", "3", "3"}));
    EXPECT_EQ(Texts(doc, 0, "cbRow"), (QStringList{"1", "2", "1", "2", "1", "2"}));
}

TEST(ReportLayer, WordWrapStretchesTheBandAndItsFrames) {
    ReportRows rows({"BZ"});
    rows.append({QString(60, QChar(u'字'))});
    rows.append({QStringLiteral("短")});
    ReportForm form;
    form.data = &rows;
    ReportBand& d = form.addBand(ReportBand::Detail, 6, "d");
    // Only this item wraps. The framed label beside it has a single letter, so its height shows
    // whether the whole band was stretched.
    d.add(ReportItem::MakeField("BZ", {0, 0, 40, 6}, "BZ")).withFrame().withWrap();
    d.add(ReportItem::MakeLabel("side", {40, 0, 20, 6}, "x")).withFrame();
    const ReportDocument doc = RenderReport(form);
    const QList<ReportOp> bz = doc.textsNamed(0, "BZ");
    ASSERT_EQ(bz.size(), 2);
    // A 9 pt hanzi is about 3.2 mm wide, so 60 of them need some 190 mm and can't fit in fewer
    // than five lines.
    EXPECT_GT(bz[0].rect.height(), 20);  // 60 characters of 9 pt in 40 mm: several lines
    // The second row starts where the stretched first one ends, not 6 mm below its top.
    EXPECT_DOUBLE_EQ(bz[1].rect.top(), bz[0].rect.bottom());
    EXPECT_DOUBLE_EQ(doc.textsNamed(0, "side")[0].rect.height(), bz[0].rect.height());
}

TEST(ReportLayer, RichTextImagesAndAutoSize) {
    // No data is set here, and the detail band prints once; that differs from a data set with no
    // rows, which by default prints nothing.
    ReportForm form;
    ReportBand& b = form.addBand(ReportBand::Detail, 30, "d");
    b.add(ReportItem::MakeRichText("rt", {0, 0, 80, 20}, "<b>粗体</b><br>第二行"));
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::black);
    b.add(ReportItem::MakeImage("logo", {100, 0, 20, 10}, logo));
    // Its box ends at 120 + 60 = 180 mm from the margin. With right alignment, autoSize must keep
    // that edge and move the left one.
    ReportItem& right = b.add(ReportItem::MakeLabel("r", {120, 20, 60, 6}, "右对齐", {}, Qt::AlignRight | Qt::AlignVCenter));
    right.autoSize = true;
    const ReportDocument doc = RenderReport(form);
    ASSERT_EQ(doc.pageCount(), 1);
    // value(0) gives a default op when the item is missing, so the comparison fails instead of
    // reading past the end. The tags are gone and the line break has become a newline.
    EXPECT_EQ(doc.textsNamed(0, "rt").value(0).text, "粗体\n第二行");
    const ReportOp r = doc.textsNamed(0, "r").value(0);
    EXPECT_NEAR(r.rect.right(), 10 + 180, 1e-9);  // grows leftwards from its right edge
    EXPECT_LT(r.rect.width(), 20);
    const QImage page = doc.pageImage(0, 100);
    // At 100 percent the page image has 96 pixels an inch. The logo covers 110 to 130 mm across
    // and 10 to 20 mm down, so the first point, 120 by 15 mm, is its middle and the second, at 140
    // mm, lies on bare paper.
    const double px = 96 / 25.4;
    EXPECT_EQ(qGray(page.pixel(int((10 + 110) * px), int((10 + 5) * px))), 0);  // inside the image
    EXPECT_EQ(qGray(page.pixel(int((10 + 130) * px), int((10 + 5) * px))), 255);
}

TEST(ReportLayer, DisplayMasks) {
    // Halves round away from zero on the decimal digits: -1234567.125 ends in .13, and the text
    // 2.675 gives 2.68 although the nearest double lies just below it. A value that rounds to zero
    // loses its minus sign.
    struct Case {
        QVariant v;
        // An empty mask prints the plain number without trailing zeros, while # in front of the
        // point drops a lone zero there.
        const char* mask;
        // Texts with leading zeros or more digits than a double holds exactly must come out
        // unchanged, because converting them to numbers would damage them.
        const char* out;
    } cases[] = {
        {1234.5, "0.00", "1234.50"},      {1234.5, "#,##0.00", "1,234.50"}, {-1234567.125, "#,##0.00", "-1,234,567.13"},
        {0.5, "#.00", ".50"},             {0, "#.00", ".00"},                {12.3, "#.00", "12.30"},
        {"2.675", "0.00", "2.68"},        {12.5, "", "12.5"},                {3.0, "", "3"},
        {"0.1000", "", "0.1"},            {"张三", "0.00", "张三"},           {QVariant(), "0.00", ""},
        {-0.001, "0.00", "0.00"},         {999.5, "0", "1000"},
        // texts that only look like numbers print as they stand
        {"0070101", "", "0070101"},       {"0070101", "0.00", "0070101"}, {"000123", "", "000123"},
        {"6222021234567890123", "", "6222021234567890123"},               {"-0.50", "", "-0.5"},
        {"1234.50", "#,##0.00", "1,234.50"}, {"1e3", "", "1e3"},          {" 12.30 ", "", "12.3"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReportFormatValue(c.v, c.mask), QString::fromUtf8(c.out)) << c.mask;
}

TEST(ReportLayer, SongTiIsMonospacedWithDoubleWidthHanzi) {
    EXPECT_EQ(ReportFontFamily("宋体"), "WenQuanYi Zen Hei Mono");
    EXPECT_EQ(ReportFontFamily("黑体"), "WenQuanYi Zen Hei");
    const ReportFontSpec song{"宋体", 12};
    // The width of one Latin letter is the unit for the checks below: a hanzi takes two, so four
    // hanzi line up with eight letters. The longer strings get a wider tolerance, since small
    // rounding differences add up.
    const double a = ReportTextWidthMm("a", song);
    EXPECT_GT(a, 0);
    EXPECT_NEAR(ReportTextWidthMm("高", song), 2 * a, 0.01);
    EXPECT_NEAR(ReportTextWidthMm("1234567890", song), 10 * a, 0.05);
    EXPECT_NEAR(ReportTextWidthMm("门诊收费", song), ReportTextWidthMm("abcdefgh", song), 0.05);
}

TEST(ReportLayer, PdfSavedPagesAndTextExports) {
    FeeListForm f;
    const ReportDocument doc = RenderReport(f.form);
    TempFolder dir;
    const QString pdf = dir.file("fees.pdf");
    ASSERT_TRUE(doc.writePdf(pdf));
    KeepForLooking(pdf);
    const PdfFacts facts = ReadPdf(pdf);
    EXPECT_EQ(facts.pages, doc.pageCount());
    EXPECT_NEAR(facts.widthMm, 148, 0.5);
    EXPECT_NEAR(facts.heightMm, 100, 0.5);
    // Guards the [0] and last() below, which need at least one page.
    ASSERT_FALSE(facts.pageTexts.isEmpty());
    EXPECT_TRUE(facts.pageTexts[0].contains("收费明细"));
    EXPECT_TRUE(facts.pageTexts.last().contains("1,012.50"));
    EXPECT_TRUE(facts.pageTexts.last().contains(QStringLiteral("共 %1 页").arg(doc.pageCount())));
    // The title lies centred above the header line on page 1.
    const QString title = LineContaining(facts.pageTexts[0], "收费明细");
    // The centred title must start more than four characters to the right of the first cell's
    // text. A title that isn't found gives -1 and fails too.
    EXPECT_GT(title.indexOf("收费明细"), LineContaining(facts.pageTexts[0], "项目1").indexOf("项目1") + 4);

    const QString saved = dir.file("fees.QR");
    ASSERT_TRUE(doc.save(saved));
    ReportDocument back;
    ASSERT_TRUE(back.load(saved));
    // Must hold before the pages at index 1 and 2 are compared below.
    ASSERT_EQ(back.pageCount(), doc.pageCount());
    EXPECT_EQ(Texts(back, 1, "pfPage"), Texts(doc, 1, "pfPage"));
    EXPECT_EQ(back.pages[2].ops.size(), doc.pages[2].ops.size());
    // back already holds the good pages here, so the failed load is tried on a document that has
    // something to lose.
    dir.write("bad.QR", "not a report");
    EXPECT_FALSE(back.load(dir.file("bad.QR")));
    EXPECT_EQ(back.pageCount(), doc.pageCount());  // a bad file leaves the pages as they were

    const QString text = doc.plainText();
    // The trailing space keeps 项目10 to 项目19 from matching.
    EXPECT_TRUE(text.contains("项目1 "));
    // Form feeds stand between pages, with none after the last.
    EXPECT_EQ(text.count(u'\f'), doc.pageCount() - 1);
    const QStringList csv = doc.csvText().split("\r\n");
    // The third row has i = 2, hence 2.50. The closing sum contains a comma, so that field has to
    // be quoted.
    EXPECT_TRUE(csv.contains("项目3,2.50"));
    EXPECT_TRUE(csv.contains("合计,\"1,012.50\""));
}

}  // namespace test_reportlayer
