/*
 * Renders a small prescription list with a barcode control in its page header and examines the
 * resulting image pixel by pixel. The first test takes one form through three renderings: control
 * disabled, control enabled, and a row with an empty code. The second paints the control straight
 * onto a screen image, with no report or data behind it.
 */
#include "printing/barcodereport.h"

#include <gtest/gtest.h>
#include "printtestutil.h"

#include <QPainter>

namespace test_barcodereport {

namespace {

// The form keeps a pointer to the rows beside it, so a copied ListForm would still read the
// original's rows.
struct ListForm {
    ReportRows rows{{"GHH000", "XM0000"}};
    ReportForm form;
    TQRDuckBarcode code;
    ListForm() {
        rows.append({"123456789012", "张三"});
        form.pageWidthMm = 210, form.pageHeightMm = 140;
        form.data = &rows;
        ConfigurePrescriptionListBarcode(code);
        ReportBand& head = form.addBand(ReportBand::PageHeader, 20, "QRBand1");
        head.add(ReportItem::MakeLabel("QRLabel2", {40, 2, 80, 8}, "门诊处方清单", {"宋体", 14, true}));
        code.AddTo(head, "QRDuckBarcode1");
        ReportBand& detail = form.addBand(ReportBand::Detail, 6, "detail");
        detail.add(ReportItem::MakeField("XM0000", {0, 0, 40, 6}, "XM0000"));
    }
};

}  // namespace

TEST(ReportBarcode, PrintsTheFieldAsCode128CWhenEnabled) {
    ListForm list;
    ReportDocument off = RenderReport(list.form);
    for (const auto& op : off.pages[0].ops) EXPECT_NE(op.name, QStringLiteral("QRDuckBarcode1"));  // stored disabled

    // The control is already in the band; the change counts because the next rendering looks at
    // its current state.
    list.code.Enabled = true;
    const ReportDocument doc = RenderReport(list.form);
    const ReportOp* bar = nullptr;
    for (const auto& op : doc.pages[0].ops)
        if (op.name == QLatin1String("QRDuckBarcode1")) bar = &op;
    ASSERT_NE(bar, nullptr);
    // 101 modules of 6 pixels at 600 dpi, beginning 10 pixels inside the control's left edge and
    // running past its right edge (the control is 2.4 mm wide).
    const QImage& img = bar->image;
    const int y = img.height() / 2;
    std::vector<bool> px;
    // A transparent pixel can have black colour values, so a bar pixel must be both opaque and
    // dark.
    for (int x = 0; x < img.width(); ++x) px.push_back(qAlpha(img.pixel(x, y)) > 128 && qGray(img.pixel(x, y)) < 128);
    int first = 0;
    while (first < int(px.size()) && !px[first]) ++first;
    EXPECT_EQ(first, 10);
    std::vector<bool> modules;
    // One pixel is read per module, its first. The 101 modules are START C, six digit pairs and
    // the check character at 11 each, then 13 for STOP.
    for (int x = first; x < first + 101 * 6; x += 6) modules.push_back(px[x]);
    EXPECT_EQ(modules, ReferenceCode128Modules("123456789012"));
    EXPECT_NEAR(bar->rect.left(), 10 + 32.0146, 0.01);
    // 606 pixels at 600 dpi are 25.654 mm, so the image has to be wider than the symbol itself.
    EXPECT_GT(bar->rect.width(), 606 / 600.0 * 25.4);
    // Without text the bars fill the control's height less 20 pixels.
    int top = -1, bottom = -1;
    // This column lies in the first bar, so its opaque pixels run from the bar's top to its
    // bottom.
    for (int yy = 0; yy < img.height(); ++yy)
        if (qAlpha(img.pixel(first, yy)) > 128) {
            if (top < 0) top = yy;
            bottom = yy;
        }
    EXPECT_EQ(top, 10);
    EXPECT_EQ(bottom - top + 1, img.height() - 20);
    doc.writePdf("/tmp/kavrel_barcode_list.pdf");
    img.save("/tmp/kavrel_barcode_list_symbol.png");

    // A text the check rule refuses prints nothing.
    list.rows.clear();
    // The form still points to the same rows object, so replacing its content is enough for the
    // next rendering.
    list.rows.append({"", "李四"});
    const ReportDocument refused = RenderReport(list.form);
    for (const auto& op : refused.pages[0].ops) EXPECT_NE(op.name, QStringLiteral("QRDuckBarcode1"));
}

TEST(ReportBarcode, ScreenPaintingShowsTheSampleWithoutData) {
    TQRDuckBarcode code;
    code.SetStyle(TBarcodeStyle::bsEAN13);
    EXPECT_EQ(code.Preview().width(), code.Barcode().CodeWidth(code.Barcode().CodeString()) + 20 +
                                          2 * (QFontMetrics(code.Barcode().Font()).horizontalAdvance("X") + 2));
    QImage screen(400, 160, QImage::Format_RGB32);
    // Gray is neither the frame's black nor the background's white, so an unpainted pixel fails
    // the checks below.
    screen.fill(Qt::gray);
    QPainter p(&screen);
    code.Paint(p, QRect(0, 0, 400, 160));
    p.end();
    // The last digit is the check digit: 012345678901 weighted 1 and 3 in turn gives 20 + 78 = 98,
    // and 2 more reach 100.
    EXPECT_EQ(code.Barcode().SymbolText(), QStringLiteral("0123456789012"));
    EXPECT_EQ(QColor(screen.pixel(0, 0)), QColor(Qt::black));    // the thin frame
    EXPECT_EQ(QColor(screen.pixel(5, 5)), QColor(Qt::white));    // the background
    screen.save("/tmp/kavrel_barcode_control_screen.png");
}

}  // namespace test_barcodereport
