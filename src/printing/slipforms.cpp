/*
 * The code builds registration slips as report forms and fills them with one patient's data, in
 * two steps. MakeSlipForm picks a builder by layout; the builder makes a one-band form and places
 * labels, boxes, frames and lines at fixed millimetre positions. FillSlipForm then clears the
 * placeholders and writes each value to a label found by name. Those name strings are the only tie
 * between the two steps, so a rename must be made on both sides, and both calls need the same
 * layout and preview flag. For most layouts the preview adds captions and has positions of its
 * own, while the printed variant carries data labels only.
 */
#include "printing/slipforms.h"

#include "foundation/text/money.h"
#include "printing/printframe.h"

namespace {

ReportFontSpec slipFont(double pt, bool bold = false) {
    ReportFontSpec f;
    f.family = QStringLiteral("宋体");
    f.pointSize = pt;
    f.bold = bold;
    return f;
}

// Adds items to one band of a form. It holds references only, so form and band must outlive it.
// Coordinates are millimetres and are passed top first, then left, the reverse of the x, y order
// that QRectF takes; only vline starts with left.
struct SlipFormBuilder {
    ReportForm& form;
    ReportBand& band;
    // A fixed text of the full layout.
    void text(const QString& name, double top, double left, const QString& caption, const ReportFontSpec& font) {
        // The width of 10 is nominal: autoSize is set below, so the label does not depend on it
        // and a caller gives only the corner. The height follows from the font.
        ReportItem it = ReportItem::MakeLabel(name, QRectF(left, top, 10, ReportLineHeightMm(font)), caption, font);
        it.autoSize = true;
        band.add(it);
    }
    // A data label: placeholder caption until the frame clears it.
    void data(const QString& name, double top, double left, const ReportFontSpec& font) { text(name, top, left, name, font); }
    // For values that may run over several lines: the size stays as given and the text wraps
    // inside it from the top left. As with data(), the name doubles as the placeholder caption.
    void box(const QString& name, double top, double left, double w, double h, const ReportFontSpec& font) {
        ReportItem it = ReportItem::MakeLabel(name, QRectF(left, top, w, h), name, font, Qt::AlignLeft | Qt::AlignTop);
        it.wordWrap = true;
        band.add(it);
    }
    void frame(const QString& name, double top, double left, double w, double h) {
        band.add(ReportItem::MakeFrame(name, QRectF(left, top, w, h)));
    }
    void vline(const QString& name, double left, double top, double bottom) {
        band.add(ReportItem::MakeLine(name, QPointF(left, top), QPointF(left, bottom)));
    }
};

// Gives the page its size and margins and adds the single band that the builders then fetch with
// bands.first(). Item positions are therefore relative to this band and not to the sheet, so a
// changed top margin shifts the whole slip.
std::unique_ptr<ReportForm> newSlipForm(double w, double h, double top, double bottom, double left, double right) {
    auto form = std::make_unique<ReportForm>();
    form->title = QStringLiteral("门诊挂号单");
    form->pageWidthMm = w;
    form->pageHeightMm = h;
    form->marginTopMm = top;
    form->marginBottomMm = bottom;
    form->marginLeftMm = left;
    form->marginRightMm = right;
    form->printIfEmpty = true;
    // The band takes the height left between the margins, and at least 10 mm. Type "4" in print
    // gives 99.75 - 23 - 10 = 66.75 mm; type "5" gives 210 - 0 - 10 = 200 mm.
    form->addBand(ReportBand::Title, qMax(10.0, h - top - bottom), QStringLiteral("TitleBand1"));
    return form;
}

// The five rows of the three-part slips: the slip fields shown per row, left and right column.
struct SlipRowFields {
    const char* leftName;
    const char* rightName;
};
// The row index is shared by the geometry's rows and rowOffset, the fonts table and the caption
// lists, and makeThreePart sets special fonts for rows 0, 3 and 4 by number. Moving a pair here
// means moving its entries in all of them.
constexpr SlipRowFields kSlipRows[5] = {
    {"XM", "BLH"}, {"JZR", "JZSJ"}, {"KB", "YS"}, {"LB", "JZH"}, {"BH", "GHF"}};

// Default layout and types "2", "4": parts 1 and 2 with the same fields, part 3 the fee list.
struct ThreePartGeometry {
    // The layouts fill this struct with plain brace lists of doubles, in declaration order.
    // Reordering or inserting fields would shift the numbers without a compile error. Serial
    // numbers have three places, one per part, while the rows are shared by parts 1 and 2.
    double serialTop[3], serialLeft[3];
    double rows[5];
    double rowOffset[5];  // extra top per row's right column (type "2": the registration number)
    double cols[4];       // part 1 left, part 1 right, part 2 left, part 2 right
    double feeTop, feeLeft, feeW, feeH;
};

// Places the three serial labels, the ten fields in each of parts 1 and 2, and the fee box. The
// fonts are indexed by part, row and side, where side 0 is left and 1 is right.
void addThreePartData(SlipFormBuilder& b, const ThreePartGeometry& g, const ReportFontSpec (&fonts)[2][5][2],
                      const ReportFontSpec& serialFont, const ReportFontSpec& feeFont) {
    for (int s = 0; s < 3; ++s) b.data(QStringLiteral("qrlbXH%1").arg(s + 1), g.serialTop[s], g.serialLeft[s], serialFont);
    for (int part = 0; part < 2; ++part)
        for (int r = 0; r < 5; ++r) {
            // The names end in the part number counted from 1, such as qrlbXM_1 and qrlbXM_2, and
            // FillSlipForm composes the same strings. The column index is part * 2 for the left
            // side and part * 2 + 1 for the right, so part 2 uses cols[2] and cols[3].
            b.data(QStringLiteral("qrlb%1_%2").arg(QLatin1String(kSlipRows[r].leftName)).arg(part + 1), g.rows[r],
                   g.cols[part * 2], fonts[part][r][0]);
            b.data(QStringLiteral("qrlb%1_%2").arg(QLatin1String(kSlipRows[r].rightName)).arg(part + 1),
                   g.rows[r] + g.rowOffset[r], g.cols[part * 2 + 1], fonts[part][r][1]);
        }
    b.box(QStringLiteral("qrrtFYLB"), g.feeTop, g.feeLeft, g.feeW, g.feeH, feeFont);
}

// Draws what the preview needs around the data: titles, notes, two frames, the lines between the
// parts and the row captions. Both caption lists must hold five entries, as they are indexed by
// row without a check. line1 and line2 are the left positions of the two vertical lines.
void addThreePartCaptions(SlipFormBuilder& b, const QStringList& leftCaptions, const QStringList& rightCaptions,
                          const double rows[5], const double captionCols[4], double line1, double line2) {
    const ReportFontSpec f = slipFont(9);
    const QString t1 = QStringLiteral("门 诊 就 诊 凭 证"), t2 = QStringLiteral("门 诊 挂 号 凭 证");
    b.text(QStringLiteral("QRLabelT1"), 0.3, 21.7, t1, slipFont(11, true));
    b.text(QStringLiteral("QRLabelS1"), 14.3, 25.4, QStringLiteral("此联由患者交医师"), f);
    b.frame(QStringLiteral("QRShape1"), 22.0, 1.1, 74.1, 38.4);
    b.vline(QStringLiteral("QRShapeV1"), line1, 0, 66);
    b.text(QStringLiteral("QRLabelT2"), 0.3, 95.8, t2, slipFont(11, true));
    b.text(QStringLiteral("QRLabelS2"), 10.3, 96.8, QStringLiteral("就诊、交费、取药凭证"), f);
    b.text(QStringLiteral("QRLabelS3"), 15.6, 97.1, QStringLiteral("保存此联，切勿丢失"), f);
    b.frame(QStringLiteral("QRShape2"), 22.0, 77.8, 75.4, 38.1);
    b.text(QStringLiteral("QRLabelS4"), 60.9, 101.3, QStringLiteral("交费限三天有效"), f);
    b.vline(QStringLiteral("QRShapeV2"), line2, 0, 66);
    b.text(QStringLiteral("QRLabelT3"), 0.3, 155.6, QStringLiteral("诊疗费收据"), slipFont(11, true));
    b.text(QStringLiteral("QRLabelS5"), 52.7, 159.3, QStringLiteral("(报销凭证)"), slipFont(9, true));
    b.text(QStringLiteral("QRLabelS6"), 57.4, 159.3, QStringLiteral("遗失不补"), f);
    for (int part = 0; part < 2; ++part)
        for (int r = 0; r < 5; ++r) {
            // The captions take their tops from the same rows as the data and so stay level with
            // the values when a row moves. Their left positions are separate and must leave room
            // before the data column.
            b.text(QStringLiteral("QRLabelC%1_%2L").arg(part + 1).arg(r + 1), rows[r], captionCols[part * 2],
                   leftCaptions[r], f);
            b.text(QStringLiteral("QRLabelC%1_%2R").arg(part + 1).arg(r + 1), rows[r], captionCols[part * 2 + 1],
                   rightCaptions[r], f);
        }
}

// Chooses page, geometry and fonts in one of three branches, then adds the items in one common
// pass. Type "2" is tested first and has a single geometry; the default layout and type "4" have
// one for print and one for preview.
std::unique_ptr<ReportForm> makeThreePart(SlipLayout layout, bool preview) {
    const ReportFontSpec b11 = slipFont(11, true), b12 = slipFont(12, true), b9 = slipFont(9, true), r9 = slipFont(9);
    std::unique_ptr<ReportForm> form;
    ThreePartGeometry g{};
    ReportFontSpec fonts[2][5][2];
    ReportFontSpec serialFont = b9, feeFont = slipFont(10.5, true);
    // Sets the fonts of all five rows: part 1 by side, part 2 with one font for both sides, and
    // the record number in row 0 on the right with its own.
    auto fillFonts = [&](const ReportFontSpec& p1l, const ReportFontSpec& p1r, const ReportFontSpec& p2,
                         const ReportFontSpec& rec) {
        for (int r = 0; r < 5; ++r) {
            fonts[0][r][0] = p1l;
            fonts[0][r][1] = p1r;
            fonts[1][r][0] = fonts[1][r][1] = p2;
        }
        // This has to come after the loop, which has just given these two cells the column font.
        // In default print part 1's right column is 12 bold, yet its record number ends up at 9
        // regular.
        fonts[0][0][1] = fonts[1][0][1] = rec;  // record numbers
    };
    if (layout == SlipLayout::Type2) {
        form = newSlipForm(260.72, 100, 10, 10, 10, 10);
        // The only row offset in use: the right field of the fourth row sits at 58.7 - 0.5 = 58.2,
        // half a millimetre above its left neighbour, which is set in a smaller font.
        g = {{16.9, 15.9, 16.1}, {46.6, 143.1, 207.4}, {30.2, 40.2, 49.7, 58.7, 68.5}, {0, 0, 0, -0.5, 0},
             {27.5, 67.7, 120.4, 159.5}, 24.3, 202.7, 26.7, 43.9};
        fillFonts(r9, r9, r9, r9);
        // These overrides must follow fillFonts, which writes every row and would undo them. Rows
        // 3 and 4 are the last two pairs of kSlipRows, counted from 0.
        for (int part = 0; part < 2; ++part) {
            fonts[part][3][0] = slipFont(11);       // class
            fonts[part][3][1] = slipFont(14, true); // registration number
            fonts[part][4][1] = b12;                // fee
        }
    } else if (!preview) {
        // Type "4" lifts every top inside the band by 2.6 mm, while its top margin is 13 mm larger
        // than the default's. The first row lies at 28.3 - 2.6 = 25.7 in the band, so on the sheet
        // it ends up 10.4 mm lower than in the default layout.
        const double up = layout == SlipLayout::Type4 ? 2.6 : 0;
        form = layout == SlipLayout::Type4 ? newSlipForm(224.1, 99.75, 23, 10, 10, 10)
                                           : newSlipForm(224.1, 85.725, 10, 10, 10, 10);
        g = {{7.9 - up, 7.9 - up, 7.9 - up}, {28.8, 116.9, 176.2}, {28.3 - up, 36.0 - up, 42.9 - up, 50.5 - up, 58.5 - up},
             {0, 0, 0, 0, 0}, {11.6, 49.5, 100.3, 139.4}, 18.5 - up, 174.1, 25.7, 46.3};
        fillFonts(b11, b12, b12, r9);
    } else {
        const bool t4 = layout == SlipLayout::Type4;
        // The default preview uses side margins of 5 mm in place of 10, so its parts 2 and 3 also
        // have other left positions than type "4". The right column of part 2, for one, starts at
        // 127.8 against 139.4.
        form = newSlipForm(224.1, 85.73, 10, 10, t4 ? 10 : 5, t4 ? 10 : 5);
        g = {{6.1, 5.6, 5.6}, {28.8, 109.8, 158.5}, {23.8, 31.5, 38.4, 46.0, 54.0}, {0, 0, 0, 0, 0},
             {12.7, t4 ? 51.1 : 50.3, t4 ? 100.3 : 89.7, t4 ? 139.4 : 127.8}, 9.3, t4 ? 174.1 : 156.4, 25.7, 41.5};
        fillFonts(b11, b11, b11, b9);
    }
    SlipFormBuilder b{*form, form->bands.first()};
    if (preview) {
        const double captionCols[4] = {2.1, 37.0, 79.1, 114.6};
        // The captions of type "4" differ in two rows, and FillSlipForm follows them: the third
        // row's right field is left empty, and the doctor takes the fourth row on the left. A
        // change to these lists needs the same change in the values set there.
        const QStringList right = layout == SlipLayout::Type4
                                      ? QStringList{QStringLiteral("病历号"), QStringLiteral("就诊时间"), QStringLiteral("专  科"),
                                                    QStringLiteral("就诊号"), QStringLiteral("挂号费")}
                                      : QStringList{QStringLiteral("病历号"), QStringLiteral("就诊时间"), QStringLiteral("医  生"),
                                                    QStringLiteral("就诊号"), QStringLiteral("挂号费")};
        const QStringList left = layout == SlipLayout::Type4
                                     ? QStringList{QStringLiteral("姓  名"), QStringLiteral("就诊日"), QStringLiteral("科  别"),
                                                   QStringLiteral("医  师"), QStringLiteral("编  号")}
                                     : QStringList{QStringLiteral("姓  名"), QStringLiteral("就诊日"), QStringLiteral("科  别"),
                                                   QStringLiteral("类  别"), QStringLiteral("编  号")};
        const bool t4 = layout == SlipLayout::Type4;
        addThreePartCaptions(b, left, right, g.rows, captionCols, t4 ? 78.6 : 76.5, t4 ? 169.1 : 154.8);
    }
    addThreePartData(b, g, fonts, serialFont, feeFont);
    return form;
}

// The preview and the print each have their own row and column positions for the same nine fields.
// Only the preview has captions, the hospital name, the rule and the signature line; the print
// holds the nine data labels alone.
std::unique_ptr<ReportForm> makeType5(bool preview) {
    auto form = newSlipForm(130, 210, 0, 10, 0, 10);
    SlipFormBuilder b{*form, form->bands.first()};
    const double rows[3] = {preview ? 21.7 : 22.2, preview ? 30.2 : 29.1, preview ? 38.6 : 35.5};
    const double cols[3] = {preview ? 14.6 : 17.7, preview ? 42.6 : 53.4, preview ? 84.4 : 82.3};
    // Laid out as on the slip, three rows of three. The captions table below uses the same
    // indexes, so the two must be changed together.
    const char* names[3][3] = {{"XM", "XB", "BLH"}, {"NL", "LB", "JZR"}, {"GHF", "ZLF", "JZH"}};
    if (preview) {
        b.data(QStringLiteral("qrlbYYMC"), 2.9, 23.3, slipFont(14));
        b.text(QStringLiteral("QRLabelT1"), 11.4, 34.7, QStringLiteral("门诊处方笺"), slipFont(16, true));
        const QString captions[3][3] = {{QStringLiteral("姓  名:"), QStringLiteral("性    别:"), QStringLiteral("病历号:")},
                                        {QStringLiteral("年  龄:"), QStringLiteral("挂号类别:"), QStringLiteral("就诊日:")},
                                        {QStringLiteral("挂号费:"), QStringLiteral("诊 疗 费:"), QStringLiteral("就诊号:")}};
        const double captionCols[3] = {2.0, 27.5, 71.5};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                b.text(QStringLiteral("QRLabelC%1%2").arg(r + 1).arg(c + 1), rows[r], captionCols[c], captions[r][c],
                       slipFont(10));
        // The builder has no horizontal line, so this one is added to the band directly. Its
        // length of 120 is the page width of 130 less the right margin of 10, with no left margin.
        b.band.add(ReportItem::MakeLine(QStringLiteral("QRShapeH1"), QPointF(0, 45.0), QPointF(120, 45.0)));
        b.text(QStringLiteral("QRLabelR"), 47.4, 7.1, QStringLiteral("R"), slipFont(26, true));
        b.text(QStringLiteral("QRLabelR2"), 52.0, 16.0, QStringLiteral("/   :"), slipFont(12));
        b.text(QStringLiteral("QRLabelSign"), 182.0, 3.4, QStringLiteral("医师：________配方员：________复核员：________"),
               slipFont(10));
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const QString n = QLatin1String(names[r][c]);
            const bool bold = n == QLatin1String("BLH") || n == QLatin1String("JZH");
            b.data(QStringLiteral("qrlb") + n, rows[r], cols[c], bold ? slipFont(11, true) : slipFont(10));
        }
    return form;
}

std::unique_ptr<ReportForm> makeType6(bool preview) {
    auto form = preview ? newSlipForm(92.075, 85.725, 10, 10, 5, 5) : newSlipForm(103.98, 85.725, 10, 10, 10, 10);
    SlipFormBuilder b{*form, form->bands.first()};
    const double rows[5] = {preview ? 23.8 : 28.3, preview ? 31.5 : 36.0, preview ? 38.4 : 42.9, preview ? 46.0 : 50.5,
                            preview ? 54.0 : 58.5};
    const double cols[2] = {preview ? 12.7 : 11.6, preview ? 47.4 : 49.5};
    const char* names[5][2] = {{"XM", "BLH"}, {"JZR", "XB"}, {"KB", "NL"}, {"YS", "JZH"}, {"BH", "GHF"}};
    if (preview) {
        const QString captions[5][2] = {{QStringLiteral("姓  名"), QStringLiteral("病历号")},
                                        {QStringLiteral("就诊日"), QStringLiteral("性  别")},
                                        {QStringLiteral("科  别"), QStringLiteral("年  龄")},
                                        {QStringLiteral("医  师"), QStringLiteral("就诊号")},
                                        {QStringLiteral("编  号"), QStringLiteral("挂号费")}};
        b.text(QStringLiteral("QRLabelT1"), 0.3, 21.7, QStringLiteral("门 诊 就 诊 凭 证"), slipFont(11, true));
        b.text(QStringLiteral("QRLabelS1"), 14.3, 25.4, QStringLiteral("此联由患者交医师"), slipFont(9));
        b.frame(QStringLiteral("QRShape1"), 22.0, 1.1, 74.1, 38.4);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 2; ++c)
                b.text(QStringLiteral("QRLabelC%1%2").arg(r + 1).arg(c + 1), rows[r], c == 0 ? 2.1 : 35.5,
                       captions[r][c], slipFont(9));
    }
    b.data(QStringLiteral("qrlbXH"), preview ? 6.1 : 7.9, preview ? 28.8 : 35.2, slipFont(9, true));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 2; ++c) {
            const QString n = QLatin1String(names[r][c]);
            // The record number is set smaller than the other fields, 9 against 11, and all of
            // them are bold.
            b.data(QStringLiteral("qrlb") + n, rows[r], cols[c], n == QLatin1String("BLH") ? slipFont(9, true) : slipFont(11, true));
        }
    return form;
}

// Has no preview variant: the same items serve screen and print. The three parts stand side by
// side, and the fields repeated in the second and third part carry the suffix 2 or 3, which
// FillSlipForm appends in a loop.
std::unique_ptr<ReportForm> makeType7() {
    auto form = newSlipForm(220, 152, 10, 0, 10, 10);
    SlipFormBuilder b{*form, form->bands.first()};
    const ReportFontSpec f12 = slipFont(12), f9 = slipFont(9);
    b.data(QStringLiteral("qrlbYXTS"), 3.2, 2.4, f9);
    // prescription part
    b.data(QStringLiteral("qrlbJZR"), 8.5, 14.8, f12);
    b.data(QStringLiteral("qrlbKB"), 9.0, 52.4, f12);
    b.data(QStringLiteral("qrlbJZH"), 9.0, 86.0, f12);
    b.text(QStringLiteral("QRLabelBLH1"), 3.2, 74.3, QStringLiteral("病历号:"), f12);
    b.data(QStringLiteral("qrlbBLH"), 3.2, 90.5, f12);
    b.data(QStringLiteral("qrlbXM"), 18.5, 14.8, f12);
    b.data(QStringLiteral("qrlbXB"), 18.5, 52.7, f12);
    b.data(QStringLiteral("qrlbNL"), 18.5, 86.0, f12);
    b.data(QStringLiteral("qrlbGHY"), 115.1, 65.6, f12);
    b.data(QStringLiteral("qrlbJZSJ"), 115.1, 94.7, f12);
    // receipt and voucher parts: smaller, so the record numbers fit between the parts
    const ReportFontSpec f105 = slipFont(10.5);
    b.data(QStringLiteral("qrlbBLH2"), 3.2, 120.9, f105);
    b.text(QStringLiteral("QRLabelDZ2"), 19.8, 120.9, QStringLiteral("地址："), f9);
    // The address wraps within a fixed height. The box ends at 25.4 + 8 = 33.4, above the phone
    // label at 34.7, so the box must not grow without moving the phone down. The voucher part has
    // the same arrangement.
    b.box(QStringLiteral("qrlbDZ2"), 25.4, 120.9, 36, 8, f9);
    b.data(QStringLiteral("qrlbDH2"), 34.7, 120.9, f9);
    b.data(QStringLiteral("qrlbGHF"), 63.0, 124.9, f105);
    b.box(QStringLiteral("qrrtFYLB"), 69.1, 124.9, 34.1, 27.8, f9);
    // voucher part
    b.data(QStringLiteral("qrlbBLH3"), 3.2, 161.4, f105);
    b.text(QStringLiteral("QRLabelDZ3"), 19.8, 161.9, QStringLiteral("地址："), f9);
    b.box(QStringLiteral("qrlbDZ3"), 25.4, 161.4, 38, 8, f9);
    b.data(QStringLiteral("qrlbDH3"), 34.4, 161.4, f9);
    b.data(QStringLiteral("qrlbLB3"), 63.0, 161.4, f105);
    b.data(QStringLiteral("qrlbKB3"), 72.5, 161.4, f105);
    b.data(QStringLiteral("qrlbRC3"), 81.2, 161.4, f105);
    return form;
}

// Captions and values are both placed whether the slip is shown or printed, so there is one
// geometry. Positions are given item by item, not from shared row arrays, so moving a row means
// editing each of its labels.
std::unique_ptr<ReportForm> makeType9() {
    auto form = newSlipForm(115.62, 88.37, 10, 10, 10, 10);
    SlipFormBuilder b{*form, form->bands.first()};
    const ReportFontSpec f = slipFont(10.5), b12 = slipFont(12, true);
    b.text(QStringLiteral("QRLabelT1"), 1.9, 6.6, QStringLiteral("广东省医疗机构（挂号、诊金）收费收据"), b12);
    b.text(QStringLiteral("QRLabelS1"), 7.1, 26.5, QStringLiteral("挂号单本诊次有效"), slipFont(9));
    b.data(QStringLiteral("qrlbXH"), 7.1, 2.4, slipFont(9));
    b.text(QStringLiteral("QRLabelDY"), 7.4, 56.4, QStringLiteral("打印日期:"), slipFont(9));
    b.data(QStringLiteral("qrlbDYRQ"), 7.4, 73.3, slipFont(9));
    b.data(QStringLiteral("qrlbLB"), 13.0, 76.7, b12);
    b.text(QStringLiteral("QRLabelXM"), 13.5, 2.1, QStringLiteral("姓  名:"), f);
    b.data(QStringLiteral("qrlbXM"), 13.5, 15.6, f);
    b.text(QStringLiteral("QRLabelKB"), 22.2, 2.1, QStringLiteral("科  别:"), f);
    b.data(QStringLiteral("qrlbKB"), 22.2, 15.6, f);
    b.text(QStringLiteral("QRLabelYS"), 22.2, 52.1, QStringLiteral("医  师:"), f);
    b.data(QStringLiteral("qrlbYS"), 22.2, 65.4, f);
    b.text(QStringLiteral("QRLabelGHF"), 30.7, 2.4, QStringLiteral("挂号费:"), f);
    b.data(QStringLiteral("qrlbGHF"), 31.0, 15.6, f);
    b.text(QStringLiteral("QRLabelZJ"), 30.4, 52.1, QStringLiteral("诊  金:"), f);
    b.data(QStringLiteral("qrlbZJ"), 30.4, 65.4, f);
    b.text(QStringLiteral("QRLabelJZR"), 38.9, 2.4, QStringLiteral("就诊日:"), f);
    b.data(QStringLiteral("qrlbJZR"), 38.9, 15.6, f);
    b.text(QStringLiteral("QRLabelGZ"), 38.9, 52.4, QStringLiteral("收款医院盖章:"), f);
    b.data(QStringLiteral("qrlbJZSJ"), 46.6, 45.8, b12);
    b.text(QStringLiteral("QRLabelJZH"), 46.8, 2.6, QStringLiteral("就诊号:"), f);
    b.data(QStringLiteral("qrlbJZH"), 46.8, 15.6, f);
    b.text(QStringLiteral("QRLabelJZ"), 54.2, 59.0, QStringLiteral("广东省财政厅监制"), slipFont(9));
    return form;
}

// Appends the unit without looking at the amount: an empty text becomes the bare unit. A caller
// that wants no line for an empty fee has to test first, as type "7" does.
QString yuan(const QString& amount) { return amount + QStringLiteral("元"); }

}  // namespace

// Turns a list of name:amount entries parted by semicolons into two lines per entry, the name with
// its colon and then the amount indented by two blanks. "A:1;B:2" gives "A:", "  1", "B:", "  2".
// An empty list gives no lines.
QStringList SlipFeeListLines(const QString& feeList) {
    QStringList lines;
    // The added semicolon closes the last entry, so indexOf in the loop finds an end each time.
    QString rest = feeList.trimmed() + u';';
    // A rest of one character can only be the closing semicolon. This ends an empty list at once
    // and lets a list that already ends in one semicolon finish without a blank entry.
    while (rest.size() > 1) {
        const qsizetype end = rest.indexOf(u';');
        const QString entry = rest.left(end);
        rest = rest.mid(end + 1);
        const qsizetype colon = entry.indexOf(u':');
        // Only the first colon splits; later ones stay in the amount. An entry without a colon
        // still gives two lines, a lone colon and then the whole entry, and so does an empty entry
        // between two semicolons.
        lines << (colon < 0 ? QString() : entry.left(colon)) + u':';
        lines << QStringLiteral("  ") + (colon < 0 ? entry : entry.mid(colon + 1));
    }
    return lines;
}

// Finds one amount in the fee list: the text after the key up to the next yuan sign, or to the end
// of the list when there is none. For "诊疗费:12元" the text "12" is parsed. Without either key the
// result is "0.00".
QString SlipConsultationAmount(const QString& feeList) {
    const QString list = feeList.trimmed();
    // The order is a preference: the first key wins wherever it stands in the list, and the second
    // is looked for only when the first is absent. The amounts are not added up.
    for (const QString& key : {QStringLiteral("诊疗费:"), QStringLiteral("诊察费:")}) {
        const qsizetype at = list.indexOf(key);
        if (at < 0) continue;
        const QString after = list.mid(at + key.size());
        const qsizetype end = after.indexOf(QStringLiteral("元"));
        return Money::parse(end < 0 ? after : after.left(end)).toString(2);
    }
    return QStringLiteral("0.00");
}

// Anything other than an empty text, blanks or "0" counts as insured. The text is compared, not
// its numeric value, so "00" also gives true.
bool SlipInsured(const QString& insuranceFlag) {
    const QString t = insuranceFlag.trimmed();
    return !t.isEmpty() && t != QLatin1String("0");
}

// The caller owns the form, which still shows label names as captions until FillSlipForm has run.
// A value outside the listed layouts gives nullptr. Types "7" and "9" ignore the preview flag.
std::unique_ptr<ReportForm> MakeSlipForm(SlipLayout layout, bool preview) {
    switch (layout) {
        case SlipLayout::Default:
        case SlipLayout::Type2:
        // Type "2" is forced to the plain variant. With the flag passed on, makeThreePart would
        // keep the type "2" geometry but draw the default layout's captions and frames over it.
        case SlipLayout::Type4: return makeThreePart(layout, layout == SlipLayout::Type2 ? false : preview);
        case SlipLayout::Type5: return makeType5(preview);
        case SlipLayout::Type6: return makeType6(preview);
        case SlipLayout::Type7: return makeType7();
        case SlipLayout::Type9: return makeType9();
    }
    return nullptr;
}

// Writes the values for one layout by label name. Each case has to cover the data labels its
// builder placed, since those not set here stay without a value.
void FillSlipForm(ReportForm& form, SlipLayout layout, bool preview, const TRegistrationSlipFields& f,
                  const SlipExtras& x) {
    // Has to come before the first set, as the labels still hold their own names as placeholders.
    // It also lets a form be filled again without values of the previous slip remaining.
    ClearDataLabels(form);
    auto set = [&](const QString& name, const QString& text) { SetDataLabel(form, name, text); };
    // Types "4" and "7" show the current time when there is no queue time; the default layout and
    // type "2" leave the field empty. Only a truly empty text is replaced, not one of blanks. Type
    // "9" reads f.QueueTime itself and so has no such fallback.
    const QString queueTime = f.QueueTime.isEmpty() && (layout == SlipLayout::Type4 || layout == SlipLayout::Type7)
                                  ? x.TimeNow
                                  : f.QueueTime;
    switch (layout) {
        case SlipLayout::Default:
        case SlipLayout::Type2:
        case SlipLayout::Type4: {
            const bool t4 = layout == SlipLayout::Type4;
            for (int s = 1; s <= 3; ++s) set(QStringLiteral("qrlbXH%1").arg(s), f.SlipSerial);
            // Both parts get the same values except in the fee field: part 1 shows FeeText, part 2
            // AmountText. Type "4" also puts the doctor's work number where the others show the
            // operator.
            for (int part = 1; part <= 2; ++part) {
                const QString p = QString::number(part);
                set(QStringLiteral("qrlbXM_") + p, f.PatientName);
                set(QStringLiteral("qrlbBLH_") + p, f.RecordNo);
                set(QStringLiteral("qrlbJZR_") + p, f.VisitDate);
                set(QStringLiteral("qrlbJZSJ_") + p, queueTime);
                set(QStringLiteral("qrlbKB_") + p, f.ClinicName);
                // type "4": the 专科 field stays empty, 医师 takes the row of the class
                set(QStringLiteral("qrlbYS_") + p, t4 ? QString() : f.DoctorName);
                set(QStringLiteral("qrlbLB_") + p, t4 ? f.DoctorName : f.RegistrationClass);
                set(QStringLiteral("qrlbJZH_") + p, f.RegistrationNo);
                set(QStringLiteral("qrlbBH_") + p, t4 ? f.DoctorWorkNo : f.OperatorText);
                set(QStringLiteral("qrlbGHF_") + p, part == 1 ? f.FeeText : f.AmountText);
            }
            set(QStringLiteral("qrrtFYLB"), SlipFeeListLines(f.FeeList).join(u'\n'));
            break;
        }
        case SlipLayout::Type5:
            // Only the preview form of type "5" has this label, so the flag must be the one the
            // form was built with.
            if (preview) set(QStringLiteral("qrlbYYMC"), x.HospitalShortName);
            set(QStringLiteral("qrlbXM"), f.PatientName);
            set(QStringLiteral("qrlbXB"), f.PatientSex);
            set(QStringLiteral("qrlbBLH"), f.RecordNo + (SlipInsured(f.InsuranceFlag) ? QStringLiteral("(医保)") : QString()));
            set(QStringLiteral("qrlbNL"), f.PatientAge);
            set(QStringLiteral("qrlbLB"), f.RegistrationClass);
            set(QStringLiteral("qrlbJZR"), f.VisitDate);  // the registration's own date, also on a reprint
            set(QStringLiteral("qrlbGHF"), f.AmountText);
            set(QStringLiteral("qrlbZLF"), SlipConsultationAmount(f.FeeList));
            set(QStringLiteral("qrlbJZH"), f.RegistrationNo);
            break;
        case SlipLayout::Type6:
            set(QStringLiteral("qrlbXH"), f.SlipSerial);
            set(QStringLiteral("qrlbXM"), f.PatientName);
            set(QStringLiteral("qrlbBLH"), f.RecordNo);
            set(QStringLiteral("qrlbJZR"), f.VisitDate);
            set(QStringLiteral("qrlbXB"), f.PatientSex);
            set(QStringLiteral("qrlbKB"), f.ClinicName);
            set(QStringLiteral("qrlbNL"), f.PatientAge);
            set(QStringLiteral("qrlbYS"), f.DoctorName);
            set(QStringLiteral("qrlbJZH"), f.RegistrationNo);
            set(QStringLiteral("qrlbBH"), f.DoctorWorkNo);
            set(QStringLiteral("qrlbGHF"), f.FeeText);
            break;
        case SlipLayout::Type7: {
            set(QStringLiteral("qrlbYXTS"), QStringLiteral("本单自挂号日起") + x.ValidDays + QStringLiteral("天内有效！"));
            set(QStringLiteral("qrlbJZR"), f.VisitDate);
            set(QStringLiteral("qrlbKB"), f.ClinicName);
            set(QStringLiteral("qrlbJZH"), f.RegistrationNo);
            set(QStringLiteral("qrlbBLH"), f.RecordNo);
            set(QStringLiteral("qrlbXM"), f.PatientName);
            set(QStringLiteral("qrlbXB"), f.PatientSex);
            set(QStringLiteral("qrlbNL"), f.PatientAge);
            set(QStringLiteral("qrlbGHY"), QStringLiteral("挂号员：") + f.OperatorText);
            set(QStringLiteral("qrlbJZSJ"), queueTime);
            // The receipt and voucher parts have no separate captions for record number and phone,
            // so the caption is written as part of the value. The address has its own caption
            // label and is set bare.
            for (const QString& part : {QStringLiteral("2"), QStringLiteral("3")}) {
                set(QStringLiteral("qrlbBLH") + part, QStringLiteral("病历号：") + f.RecordNo);
                set(QStringLiteral("qrlbDZ") + part, f.PatientAddress);
                set(QStringLiteral("qrlbDH") + part, QStringLiteral("电话：") + f.PatientPhone);
            }
            set(QStringLiteral("qrlbGHF"), f.FeeText);
            QStringList lines;
            if (!f.RegistrationFee.trimmed().isEmpty()) lines << QStringLiteral("挂号费:") + yuan(f.RegistrationFee);
            const QString list = f.FeeList.trimmed();
            // Empty parts are dropped so that doubled or trailing semicolons do not use up places
            // in the limit below.
            QStringList entries = list.split(u';', Qt::SkipEmptyParts);
            // At most five entries are shown, one line each, and later ones are left out. With the
            // registration fee in front the box gets up to six lines; a shorter list is taken
            // whole.
            lines << entries.mid(0, 5);
            set(QStringLiteral("qrrtFYLB"), lines.join(u'\n'));
            set(QStringLiteral("qrlbLB3"), QStringLiteral("类别：") + f.RegistrationClass);
            set(QStringLiteral("qrlbKB3"), QStringLiteral("科别：") + f.ClinicName);
            set(QStringLiteral("qrlbRC3"), QStringLiteral("今日第") + x.VisitCount + QStringLiteral("人次"));
            break;
        }
        case SlipLayout::Type9: {
            set(QStringLiteral("qrlbXH"), f.SlipSerial == QLatin1String("0") ? QString() : f.SlipSerial);
            set(QStringLiteral("qrlbDYRQ"), x.PrintDate);
            set(QStringLiteral("qrlbLB"), f.RegistrationClass + f.BookletFeeLine.trimmed());
            set(QStringLiteral("qrlbXM"), f.PatientName);
            set(QStringLiteral("qrlbKB"), f.ClinicName + x.RoomText);
            set(QStringLiteral("qrlbYS"), f.DoctorName);
            set(QStringLiteral("qrlbGHF"), yuan(f.RegistrationFee));
            // With a positive other fee the consultation amount is what remains of the total: a
            // FeeText of 30, an other fee of 5 and a registration fee of 10 leave 15. Otherwise
            // ConsultationFee is shown as it was given, without being parsed.
            const Money other = Money::parse(f.OtherFee);
            set(QStringLiteral("qrlbZJ"),
                other > Money() ? yuan((Money::parse(f.FeeText) - other - Money::parse(f.RegistrationFee)).toString(2))
                                : yuan(f.ConsultationFee));
            set(QStringLiteral("qrlbJZR"), f.VisitDate);
            set(QStringLiteral("qrlbJZSJ"), f.QueueTime);
            set(QStringLiteral("qrlbJZH"), f.RegistrationNo);
            break;
        }
    }
}
