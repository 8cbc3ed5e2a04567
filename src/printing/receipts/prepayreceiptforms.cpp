/*
 * Builds the paper layouts of the prepayment deposit, refund and balance slips as report forms,
 * with positions and sizes in millimetres. MakePrepayReceiptForm picks a builder function; that
 * calls newForm for a page with one title band, then places captions, lines and fields on the band
 * through FormBuilder. Fields leave here holding their own names as text, so the code that fills a
 * form must address them by those names before printing. Several layouts come in pairs, a full
 * sheet with captions and a values-only version for printing onto ready-made paper, and both
 * halves of a pair share field names.
 */
#include "printing/receipts/prepayreceiptforms.h"

#include "printing/reportlayer.h"

#include <algorithm>

namespace {

// The family arrives as UTF-8 bytes because names such as "宋体" are not Latin; decoded any other
// way the name would match no installed font.
ReportFontSpec font(const char* family, double pt, bool bold = false) {
    ReportFontSpec f;
    f.family = QString::fromUtf8(family);
    f.pointSize = pt;
    f.bold = bold;
    return f;
}
// These fonts are built during static initialisation, top to bottom within this file. A static
// initialiser in another file that built a form could run earlier and find them still empty.
const ReportFontSpec kSong11 = font("宋体", 11);
const ReportFontSpec kSong9 = font("宋体", 9);
const ReportFontSpec kArial11 = font("Arial", 11);

// Holds references only, so the form and its band must outlive the builder. Each layout function
// keeps the form in a unique_ptr and drops the builder on return. The reference that text and
// field hand back is meant for adjusting the new item at once, such as hiding it.
struct FormBuilder {
    ReportForm& form;
    ReportBand& band;
    ReportFontSpec reportFont;

    // A caption that sizes itself to its text and wraps words.
    ReportItem& text(const QString& name, double left, double top, double width, const QString& caption,
                     const ReportFontSpec& f, int align = Qt::AlignLeft | Qt::AlignVCenter) {
        ReportItem it = ReportItem::MakeLabel(name, QRectF(left, top, width, ReportLineHeightMm(f)), caption, f, align);
        // Self-sizing is switched on only for the default left alignment. A centred caption keeps
        // the given width, as the title of depositSheet does, unless the caller sets autoSize
        // afterwards.
        it.autoSize = align == (Qt::AlignLeft | Qt::AlignVCenter);
        return band.add(it);
    }
    // A data field: its own name as the placeholder caption. Like the stationery's labels it sizes
    // itself to the text it is filled with, from its left edge, its right edge or its centre as it
    // is aligned, so a name, a number or the amount in words is never cut off; it stops at the
    // printable width.
    ReportItem& field(const QString& name, double left, double top, double width, const ReportFontSpec& f,
                      int align = Qt::AlignLeft | Qt::AlignVCenter) {
        ReportItem it = ReportItem::MakeLabel(name, QRectF(left, top, width, ReportLineHeightMm(f)), name, f, align);
        it.wordWrap = true;
        // The size can only be settled at print time, when the real text has replaced the
        // placeholder. The width passed to field therefore fixes the anchor (right edge or centre)
        // and is not a limit; for a left-aligned field only the left edge counts.
        it.beforePrint = [](ReportItem& i, QString& text, ReportContext& ctx) {
            // Half a millimetre of slack is added because word wrap is on, and a box of exactly
            // the text's width could break off the last character.
            const double w = ReportTextWidthMm(text, i.font) + 0.5;
            double l = i.rect.left();
            // The flags are tested as bits because align also carries the vertical part. A centred
            // field at 109.0, 5.8 wide, has its centre at 111.9; text of 10 mm gives w = 10.5 and
            // l = 106.65. A right-aligned field at 76.2, 26 wide, ends at 102.2; text of 30 mm
            // gives w = 30.5 and l = 71.7.
            if (i.align & Qt::AlignHCenter) l = i.rect.center().x() - w / 2;
            else if (i.align & Qt::AlignRight) l = i.rect.right() - w;
            // Long centred or right-aligned text may reach past the left edge of the band. It is
            // then pinned at 0 and grows to the right instead.
            l = std::max(0.0, l);
            double right = l + w;
            // Positions count from the left margin, so the limit is the page width less both side
            // margins: 165.4 - 10 - 10 = 145.4 on the deposit sheet. Without a form in the context
            // there is no limit.
            if (ctx.form) right = std::min(right, ctx.form->pageWidthMm - ctx.form->marginLeftMm - ctx.form->marginRightMm);
            // A field that starts at or beyond the limit would get a zero or negative width, so it
            // keeps its rectangle as laid out. The height stays that of one line either way.
            if (right > l) i.rect = QRectF(l, i.rect.top(), right - l, i.rect.height());
        };
        return band.add(it);
    }
    ReportItem& field(const QString& name, double left, double top, double width) {
        return field(name, left, top, width, kSong11);
    }
    void hline(const QString& name, double left, double top, double width, double pen = 0.3) {
        band.add(ReportItem::MakeLine(name, QPointF(left, top), QPointF(left + width, top), pen));
    }
    void vline(const QString& name, double left, double top, double length, double pen = 0.3) {
        band.add(ReportItem::MakeLine(name, QPointF(left, top), QPointF(left, top + length), pen));
    }
    void rect(const QString& name, double left, double top, double w, double h) {
        band.add(ReportItem::MakeFrame(name, QRectF(left, top, w, h)));
    }
};

// Gives all four sides the same margin; layouts that need others overwrite them on the returned
// form. The band width is accepted but unused, since the usable width follows from the page and
// its margins.
std::unique_ptr<ReportForm> newForm(const QString& title, double w, double h, double bandW, double bandH,
                                    double margin = 10) {
    auto form = std::make_unique<ReportForm>();
    form->title = title;
    form->pageWidthMm = w;
    form->pageHeightMm = h;
    form->marginLeftMm = form->marginTopMm = form->marginRightMm = form->marginBottomMm = margin;
    form->printIfEmpty = true;
    Q_UNUSED(bandW);
    // This is the form's single band, and builder relies on it being there: it takes the first
    // band without checking that one exists.
    form->addBand(ReportBand::Title, bandH, QStringLiteral("TitleBand1"));
    return form;
}

FormBuilder builder(ReportForm& form, const ReportFontSpec& reportFont) {
    return FormBuilder{form, form.bands.first(), reportFont};
}

// The grid of the deposit and refund sheets: outer frame, row lines and the caption column.
void sheetGrid(FormBuilder& b, bool refund) {
    b.vline("QRShape1", 2.1, 22.0, 56.9);
    b.vline("QRShape2", 141.6, 22.0, 56.6);
    b.hline("QRShape3", 2.4, 22.0, 139.7, 0.5);
    b.hline("QRShape4", 2.4, 78.3, 139.7, 0.5);
    int n = 5;
    // The counter continues the shape names, so the four inner row lines become QRShape5 to
    // QRShape8 and the caption column below takes 9 and 10. Item names stay unique within the form
    // that way.
    for (double top : {32.0, 42.3, 52.7, 62.7}) b.hline(QStringLiteral("QRShape%1").arg(n++), 2.4, top, 139.7);
    b.vline("QRShape9", 23.3, 22.2, 40.7);
    b.vline("QRShape10", 23.3, 62.7, 16.1);
    if (refund) {
        n = 11;
        // On the refund sheet the upper four rows are all split at the same two places, for a
        // second caption and its value. Each pass adds two lines, giving QRShape11 to QRShape18.
        for (double top : {22.2, 32.3, 42.6, 52.9}) {
            b.vline(QStringLiteral("QRShape%1").arg(n++), 78.3, top, 10.1);
            b.vline(QStringLiteral("QRShape%1").arg(n++), 97.9, top, 10.1);
        }
    } else {
        // The deposit sheet is less regular, so its lines are written out. The third row, from
        // 42.3 to 52.7, has no second caption and stays undivided, and the fourth is split further
        // left, at 78.6 and 98.2 instead of 86.0 and 105.6.
        b.vline("QRShape11", 86.0, 22.2, 10.1);
        b.vline("QRShape12", 105.6, 22.2, 10.1);
        b.vline("QRShape13", 86.0, 32.3, 10.1);
        b.vline("QRShape14", 105.6, 32.3, 10.3);
        b.vline("QRShape15", 78.6, 52.9, 10.1);
        b.vline("QRShape16", 98.2, 52.7, 10.1);
    }
}

const char* const kNotice21 = "请病友就诊后当天必须到收费窗口刷卡结算打印发票";

// The full deposit sheet with grid and captions. A field moved here usually has to move in
// depositSheetPrint too, or the two versions drift apart.
std::unique_ptr<ReportForm> depositSheet() {
    auto form = newForm(QStringLiteral("门诊预交金收款凭条"), 165.4, 106.1, 145.3, 87.6);
    FormBuilder b = builder(*form, font("Arial", 10));
    b.text("QRLabel1", 52.1, 6.3, 47.9, "门诊预交金收款凭条", font("宋体", 14, true), Qt::AlignCenter);
    b.text("QRLabel2", 2.1, 16.4, 16.7, "日    期", kSong11);
    b.text("QRLabel4", 4.2, 25.1, 16.7, "姓    名", kSong11);
    b.text("QRLabel5", 88.4, 25.1, 16.4, "门 诊 号", kSong11);
    b.text("QRLabel6", 4.2, 35.2, 16.1, "预交金额", kSong11);
    b.text("QRLabel3", 24.3, 35.5, 16.1, "(大小写):", b.reportFont);
    b.text("QRLabel15", 88.4, 35.2, 17.2, "交款形式", kArial11);
    b.text("QRLabel7", 4.2, 45.5, 16.1, "交款单位", kSong11);
    b.text("QRLabel8", 4.2, 55.8, 16.1, "开户银行", kSong11);
    b.text("QRLabel9", 80.7, 55.8, 16.7, "账    号", kSong11);
    b.text("QRLabel10", 4.5, 68.3, 4.2, "备", kSong11);
    b.text("QRLabel11", 15.9, 68.3, 4.2, "注", kSong11);
    b.text("QRLabel26", 25.9, 65.9, 62.2, "1)、交款凭条金额请当面核对,离柜概不负责", kSong9);
    b.text("QRLabel27", 25.9, 72.2, 65.4, "2)、本凭条只做为预收凭据,不作为医药费凭据", kSong9);
    b.text("QRLabel12", 2.6, 80.4, 8.2, "审核", kSong11);
    b.text("QRLabel13", 48.7, 80.4, 8.2, "出纳", kSong11);
    b.text("QRLabel14", 92.3, 80.4, 12.2, "收费员", kSong11);
    sheetGrid(b, false);
    b.field("qrlbPJH000", 113.8, 9.3, 18.8, b.reportFont);
    b.field("qrlbCZRQ00", 23.3, 16.4, 21.4);
    b.field("qrlbXH0000", 99.5, 16.4, 27.3, kArial11);
    b.field("qrlbBRXM00", 25.4, 25.1, 21.4);
    b.field("qrlbMZH000", 108.0, 25.1, 21.4);
    b.field("qrlbJKJE00", 40.5, 35.2, 21.4);
    b.field("qrlbJKXS00", 108.0, 35.2, 20.4, kArial11);
    // Hidden by default: the notice that MakePrepayReceiptForm puts here prints only if the code
    // using the form makes the item visible.
    b.field("qrlbYQTS00", 25.4, 42.9, 91.5).visible = false;
    b.field("qrlbJKDW00", 25.4, 45.5, 21.4);
    b.field("qrlbZHYE00", 109.0, 45.5, 5.8, b.reportFont, Qt::AlignCenter);
    b.field("qrlbKHYH00", 25.4, 55.8, 21.4);
    b.field("qrlbZH0000", 100.5, 55.8, 21.4);
    b.field("qrlbSFY000", 105.8, 80.4, 21.4);
    return form;
}

// Values only, under the same field names as depositSheet, so either form can be filled the same
// way. Most rows sit about 9.5 mm higher than there, for example the name at 15.6 against 25.1,
// but the receipt number and the cashier follow offsets of their own, so one common shift would
// not do.
std::unique_ptr<ReportForm> depositSheetPrint() {
    auto form = newForm(QStringLiteral("门诊预交金收款凭条"), 165.4, 98.7, 145.3, 76.5);
    FormBuilder b = builder(*form, font("Arial", 10));
    b.field("qrlbPJH000", 113.8, 0.8, 18.8, b.reportFont);
    b.field("qrlbCZRQ00", 23.3, 6.9, 21.4);
    b.field("qrlbXH0000", 99.5, 6.9, 27.3, kArial11);
    b.field("qrlbBRXM00", 25.4, 15.6, 21.4);
    b.field("qrlbMZH000", 100.5, 15.6, 21.4);
    // Starts at 25.4, not at 40.5 as on the full sheet, where the "(大小写):" caption takes up the
    // space in front of the amount.
    b.field("qrlbJKJE00", 25.4, 25.7, 21.4);
    b.field("qrlbJKXS00", 100.5, 25.7, 20.4, kArial11);
    b.field("qrlbYQTS00", 25.1, 33.3, 91.5).visible = false;
    b.field("qrlbJKDW00", 25.4, 36.0, 21.4);
    b.field("qrlbZHYE00", 103.7, 36.8, 5.8, b.reportFont, Qt::AlignCenter);
    b.field("qrlbKHYH00", 25.4, 46.3, 21.4);
    b.field("qrlbZH0000", 100.5, 46.3, 21.4);
    b.field("qrlbSFY000", 105.8, 59.3, 21.4);
    return form;
}

std::unique_ptr<ReportForm> refundSheet() {
    auto form = newForm(QStringLiteral("门诊预交金退款凭条"), 165.4, 110.3, 145.3, 87.6);
    FormBuilder b = builder(*form, kSong11);
    // Centring turns self-sizing off in text, so it is turned on again here. The wording comes
    // from RefundSheetTitle, while the form titles of this sheet and of refundSheetPrint repeat it
    // as literals; a change of wording has to reach all three.
    b.text("qrlb_PZMC00", 52.4, 6.3, 47.9, RefundSheetTitle(), font("宋体", 14, true), Qt::AlignCenter).autoSize = true;
    b.text("QRLabel2", 2.1, 16.4, 16.7, "日    期", kSong11);
    b.text("QRLabel4", 4.2, 25.1, 16.7, "姓    名", kSong11);
    b.text("QRLabel5", 80.2, 25.4, 16.4, "门 诊 号", kSong11);
    b.text("QRLabel6", 4.2, 35.2, 16.1, "退款金额", kSong11);
    b.text("QRLabel16", 24.6, 33.1, 4.2, "大", kSong9);
    b.text("QRLabel17", 24.6, 37.8, 4.2, "写", kSong9);
    b.text("QRLabel15", 80.2, 35.2, 17.2, "患者签名", kSong11);
    b.text("QRLabel7", 4.2, 45.5, 16.1, "退款单位", kSong11);
    b.text("QRLabel18", 80.2, 45.8, 16.1, "身份证号", kSong11);
    b.text("QRLabel8", 4.2, 55.8, 16.1, "开户银行", kSong11);
    b.text("QRLabel9", 80.2, 55.8, 16.7, "账    号", kSong11);
    b.text("QRLabel10", 4.5, 68.3, 4.2, "备", kSong11);
    b.text("QRLabel11", 15.9, 68.3, 4.2, "注", kSong11);
    b.text("QRLabel26", 26.2, 65.9, 62.2, "1)、退款凭条金额请当面核对,离柜概不负责", kSong9);
    b.text("QRLabel27", 26.2, 72.5, 80.0, "2)、退款人经出示门诊病历或其他有效证件签字后办理退款", kSong9);
    b.text("QRLabel12", 2.6, 80.4, 16.1, "病人签名", kSong11);
    b.text("QRLabel14", 79.6, 80.4, 12.2, "收费员", kSong11);
    sheetGrid(b, true);
    b.field("qrlbPJH000", 116.4, 7.9, 21.4);
    b.field("qrlbCZRQ00", 23.3, 16.4, 21.4);
    b.field("qrlbXH0000", 99.5, 16.4, 34.1, b.reportFont);
    b.field("qrlbBRXM00", 25.4, 25.4, 21.4);
    b.field("qrlbMZH000", 100.3, 25.4, 21.4);
    b.field("qrlbJKJE00", 29.1, 35.2, 18.8, font("宋体", 10));
    b.field("qrlbJKDW00", 25.4, 45.8, 21.4);
    b.field("qrlbSFZH00", 100.3, 45.8, 21.4);
    b.field("qrlbKHYH00", 25.4, 55.8, 21.4);
    b.field("qrlbZH0000", 100.3, 55.8, 21.4);
    b.field("QRlbICKYE0", 38.1, 77.0, 21.4).visible = false;
    b.field("qrlbSFY000", 95.2, 80.4, 21.4);
    return form;
}

// The values of refundSheet without grid and captions, under the same field names. The rows from
// the date down to the bank account sit 9.0 mm higher, for example the amount at 26.2 against
// 35.2; the receipt number and the cashier differ by other amounts.
std::unique_ptr<ReportForm> refundSheetPrint() {
    auto form = newForm(QStringLiteral("门诊预交金退款凭条"), 165.4, 100.0, 145.3, 77.0);
    FormBuilder b = builder(*form, kSong11);
    b.field("qrlbPJH000", 116.4, 0.5, 21.4);
    b.field("qrlbCZRQ00", 23.3, 7.4, 21.4);
    b.field("qrlbXH0000", 99.5, 7.4, 34.1, b.reportFont);
    b.field("qrlbBRXM00", 25.4, 16.4, 21.4);
    b.field("qrlbMZH000", 100.3, 16.4, 21.4);
    b.field("qrlbJKJE00", 29.1, 26.2, 18.8, font("宋体", 10));
    b.field("qrlbJKDW00", 25.4, 36.8, 21.4);
    b.field("qrlbSFZH00", 100.3, 36.8, 21.4);
    b.field("qrlbKHYH00", 25.4, 46.8, 21.4);
    b.field("qrlbZH0000", 100.3, 46.8, 21.4);
    b.field("QRlbICKYE0", 39.2, 67.5, 21.4).visible = false;
    b.field("qrlbSFY000", 96.3, 69.3, 21.4);
    return form;
}

// A notice to the finance office with field names of its own, such as qrlbBRXM where the sheets
// use qrlbBRXM00, so code that fills the sheets does not fit it.
std::unique_ptr<ReportForm> refundNotice() {
    auto form = newForm(QStringLiteral("门诊预交金银行退款通知单"), 165, 110, 145, 87);
    FormBuilder b = builder(*form, kSong11);
    const ReportFontSpec bold = font("宋体", 11, true);
    b.text("QRLabel1", 44.5, 4.0, 60, "门诊预交金银行退款通知单", font("宋体", 12, true), Qt::AlignCenter).autoSize = true;
    b.text("QRLabel2", 4.2, 13.8, 15, "财务科:", bold);
    b.text("QRLabel3", 16.9, 22.2, 10, "请凭:", bold);
    b.text("QRLabel4", 65.6, 22.2, 18, "分别退给:", bold);
    b.text("QRLabel5", 16.9, 31.0, 10, "姓名:", bold);
    b.text("QRLabel6", 65.6, 31.0, 14, "门诊号:", bold);
    b.text("QRLabel7", 16.9, 40.0, 22, "金额(大写):", bold);
    b.text("QRLabel8", 16.9, 48.7, 18, "单位名称:", bold);
    b.text("QRLabel9", 16.9, 58.5, 18, "银行账号:", bold);
    b.text("QRLabel10", 84.7, 68.8, 22, "门诊收费员:", bold);
    b.text("QRLabel11", 84.7, 76.2, 10, "时间:", bold);
    b.field("qrlbTKPT", 31.8, 22.5, 32);
    b.field("qrlbBRXM", 31.8, 31.0, 32);
    b.field("qrlbMZH", 84.7, 31.0, 50);
    b.field("qrlbJE", 42.3, 40.0, 95);
    b.field("qrlbDWMC", 42.3, 48.7, 95);
    b.field("qrlbYHZH", 42.3, 58.5, 95);
    b.field("qrlbSFY", 110.1, 68.8, 30);
    b.field("qrlbSFSJ", 103.7, 76.2, 30);
    return form;
}

// Two slips side by side, parted by the vertical line at 100.8. The same value has to be filled in
// twice, once under the suffix _01 for the left slip and once under _02 for the right.
std::unique_ptr<ReportForm> twoPart() {
    auto form = newForm(QStringLiteral("门诊预交金收款凭条"), 210.1, 99.7, 190.0, 78.3);
    FormBuilder b = builder(*form, kSong11);
    b.vline("QRShape1", 100.8, 3.2, 73.3);
    b.text("QRLabel17", 35.2, 3.2, 40, "门诊预交金收款凭条", font("宋体", 12, true));
    b.text("QRLabel18", 128.9, 3.2, 40, "门诊预交金收款凭条", font("宋体", 12, true));
    struct Row {
        const char* caption;
        double stubCaption, top, stubField, partCaption, partField;
        const char* field;
    };
    // Each row describes both slips at once. The first puts its caption at 4.2 and 106.9 and its
    // fields qrlbCZRQ_01 and qrlbCZRQ_02 at 27.5 and 124.9, all at height 14.8.
    const Row rows[] = {
        {"日  期", 4.2, 14.8, 27.5, 106.9, 124.9, "CZRQ"}, {"No:", 62.4, 14.8, 69.8, 157.7, 165.1, "PJXH"},
        {"流水号", 4.2, 24.1, 27.5, 106.9, 124.9, "LSH"},   {"姓  名", 4.2, 33.3, 27.5, 106.9, 124.9, "BRXM"},
        {"金  额", 4.2, 42.9, 27.5, 106.9, 124.9, "JE"},     {"人民币(大写)", 4.2, 52.1, 31.0, 106.9, 133.3, "DXJE"},
        {"余  额", 4.2, 61.4, 27.5, 106.9, 124.9, "YE"},     {"经办", 68.8, 61.4, 78.3, 160.1, 169.3, "JBR"},
    };
    int n = 1;
    for (const Row& r : rows) {
        // The wrapper makes this compare the characters; a plain == between two char pointers
        // would compare addresses.
        const double w = QLatin1String(r.field) == QLatin1String("DXJE") ? 65 : 30;
        b.text(QStringLiteral("QRLabelA%1").arg(n), r.stubCaption, r.top, 20, QString::fromUtf8(r.caption), kSong11);
        // The counter moves on only here, after the second caption, so the two captions of a row
        // share a number, as in QRLabelA1 and QRLabelB1.
        b.text(QStringLiteral("QRLabelB%1").arg(n++), r.partCaption, r.top, 20, QString::fromUtf8(r.caption), kSong11);
        b.field(QStringLiteral("qrlb%1_01").arg(QLatin1String(r.field)), r.stubField, r.top, w);
        b.field(QStringLiteral("qrlb%1_02").arg(QLatin1String(r.field)), r.partField, r.top, w);
    }
    b.text("QRLabel30", 35.7, 70.4, 40, "此条作为审核凭据", kSong11);
    b.text("QRLabel31", 128.1, 70.4, 40, "此条不作为报销凭据", kSong11);
    return form;
}

// The values of twoPart under the same sixteen field names. The table needs only heights because
// its rows share their left edges, 20.9 and 123.6, apart from the amount in words; operator and
// receipt number stand in other columns and are placed one by one below.
std::unique_ptr<ReportForm> twoPartPrint() {
    auto form = newForm(QStringLiteral("门诊预交金收款凭条"), 209.8, 89.2, 191.8, 68.5);
    // The narrower right margin widens the usable area to 209.8 - 10 - 8 = 191.8. The amount in
    // words on the right starts at 132.0 and is laid out 58 wide, to 190.0, which a 10 mm margin
    // would cut at 189.8.
    form->marginRightMm = 8;
    FormBuilder b = builder(*form, kSong11);
    struct Row {
        const char* field;
        double top;
    };
    const Row rows[] = {{"CZRQ", 11.4}, {"LSH", 20.6}, {"BRXM", 29.9}, {"JE", 39.4}, {"DXJE", 48.7}, {"YE", 57.9}};
    for (const Row& r : rows) {
        const bool words = QLatin1String(r.field) == QLatin1String("DXJE");
        b.field(QStringLiteral("qrlb%1_01").arg(QLatin1String(r.field)), words ? 24.3 : 20.9, r.top, words ? 65 : 30);
        b.field(QStringLiteral("qrlb%1_02").arg(QLatin1String(r.field)), words ? 132.0 : 123.6, r.top, words ? 58 : 30);
    }
    b.field("qrlbJBR_01", 71.7, 57.9, 25);
    b.field("qrlbJBR_02", 163.0, 57.9, 25);
    b.field("qrlbPJXH_01", 63.2, 16.7, 30);
    b.field("qrlbPJXH_02", 161.9, 16.7, 30);
    return form;
}

const char* const kTwoCopyNote =
    "备注:本单据不能作为报销凭证,办理出院结算时应交 还住院处作账,遗失应补具证明,原单据声明作废。";

std::unique_ptr<ReportForm> twoCopy() {
    auto form = newForm(QStringLiteral("门诊预交金收据"), 240.4, 93.0, 220.4, 77.5);
    FormBuilder b = builder(*form, font("Arial", 10));
    const ReportFontSpec title = font("宋体", 12, true);
    // Replaces the placeholder with a default heading, which prints as it stands if nothing else
    // is filled in. The two heading fields exist only on this sheet; twoCopyPrint has no
    // counterpart.
    b.field("qrlbYYPJMC", 20.9, 5.3, 80, title, Qt::AlignCenter).text = QStringLiteral("示范医院门诊预交金收据");
    b.field("qrlbYYPJMC01", 145.0, 5.3, 80, title, Qt::AlignCenter).text = QStringLiteral("示范医院门诊预交金收据");
    b.field("qrlbCZRQ00", 34.4, 13.0, 30);
    b.field("qrlbCZRQ01", 148.7, 13.0, 30);
    b.field("qrlbXH0000", 76.2, 12.7, 26, kArial11, Qt::AlignRight | Qt::AlignVCenter);
    b.field("qrlbXH0001", 188.4, 12.7, 26, kArial11, Qt::AlignRight | Qt::AlignVCenter);
    b.field("qrlbPJH000", 146.1, 8.7, 20, font("宋体", 5), Qt::AlignRight | Qt::AlignVCenter);
    b.text("QRLabel1", 60.9, 20.4, 14, "收费员:", kSong11);
    b.text("QRLabel2", 172.0, 20.4, 14, "收费员:", kSong11);
    b.field("qrlbSFY000", 75.7, 20.4, 25);
    b.field("qrlbSFY001", 186.8, 20.4, 25);
    b.rect("QRShape1", 2.9, 25.4, 101.6, 30.2);
    b.rect("QRShape2", 115.1, 25.4, 101.6, 30.2);
    struct Pair {
        const char* caption;
        double left, top;
        const char* field;
        double fieldLeft;
    };
    const Pair pairs[] = {
        {"门诊号:", 3.4, 29.4, "qrlbMZH000", 18.3},       {"门诊号:", 116.2, 29.4, "qrlbMZH001", 131.0},
        {"姓名:", 57.1, 29.4, "qrlbBRXM00", 67.5},        {"姓名:", 169.6, 29.4, "qrlbBRXM01", 180.4},
        {"病    区:", 4.0, 38.6, "qrlbBQMC00", 19.8},     {"病    区:", 116.7, 38.6, "qrlbBQMC01", 132.6},
        {"床号:", 57.1, 38.6, "qrlbCWH000", 68.3},        {"床号:", 169.6, 38.6, "qrlbCWH001", 182.0},
        {"人民币(大写):", 3.4, 48.2, "qrlbJKDXJE", 31.5}, {"人民币(大写):", 115.6, 48.2, "qrlbJKDXJE01", 143.7},
    };
    // QRLabel1 and QRLabel2 are already taken by the cashier captions, so the twelve pairs
    // continue as QRLabel3 to QRLabel14.
    int n = 3;
    for (const Pair& p : pairs) {
        b.text(QStringLiteral("QRLabel%1").arg(n++), p.left, p.top, 20, QString::fromUtf8(p.caption), kSong11);
        // The prefix matches the amount in words on both copies, qrlbJKDXJE and qrlbJKDXJE01, but
        // not the figures in qrlbJKJE.
        const bool words = QByteArray(p.field).startsWith("qrlbJKDXJE");
        b.field(QString::fromUtf8(p.field), p.fieldLeft, words ? 47.9 : p.top, words ? 36 : 30, words ? kArial11 : kSong11);
    }
    b.field("qrlbJKJE", 68.8, 48.2, 30);
    b.field("qrlbJKJE01", 181.8, 47.9, 30);
    for (double left : {4.2, 114.3}) {
        // Built directly because text makes an item one line high, while this note needs a box of
        // 15.1 mm in which to wrap from the top. The left position becomes part of the name, which
        // keeps the two notes distinct.
        ReportItem it = ReportItem::MakeLabel(QStringLiteral("QRLabelNote%1").arg(left), QRectF(left, 59.3, 99.7, 15.1),
                                              QString::fromUtf8(kTwoCopyNote), kSong11, Qt::AlignLeft | Qt::AlignTop);
        it.wordWrap = true;
        b.band.add(it);
    }
    return form;
}

std::unique_ptr<ReportForm> twoCopyPrint() {
    auto form = newForm(QStringLiteral("门诊预交金收据"), 240.5, 93.7, 220.4, 73.3);
    FormBuilder b = builder(*form, font("Arial", 10));
    struct F {
        const char* name;
        double left, top;
    };
    // Names are listed in full because the right copy's suffix is not uniform: qrlbCZRQ01, but
    // qrlbMZH001. The left copy comes first, then the right.
    const F fields[] = {
        {"qrlbCZRQ00", 25.7, 8.5},    {"qrlbXH0000", 65.1, 8.2},     {"qrlbSFY000", 76.5, 15.9},
        {"qrlbMZH000", 17.7, 25.4},   {"qrlbBRXM00", 68.3, 25.4},    {"qrlbBQMC00", 17.7, 35.2},
        {"qrlbCWH000", 69.8, 35.2},   {"qrlbJKDXJE", 17.7, 45.5},    {"qrlbJKJE", 70.6, 46.0},
        {"qrlbCZRQ01", 143.9, 7.4},   {"qrlbXH0001", 181.5, 7.1},    {"qrlbSFY001", 190.2, 15.9},
        {"qrlbMZH001", 134.1, 25.4},  {"qrlbBRXM01", 184.4, 25.4},   {"qrlbBQMC01", 134.1, 35.2},
        {"qrlbCWH001", 184.9, 35.2},  {"qrlbJKDXJE01", 134.4, 45.5}, {"qrlbJKJE01", 184.7, 45.8},
    };
    for (const F& f : fields) {
        const bool words = QByteArray(f.name).startsWith("qrlbJKDXJE");
        b.field(QString::fromUtf8(f.name), f.left, f.top, words ? 50 : 30, words ? kArial11 : kSong11);
    }
    // outside the band: never printed
    b.field("qrlbPJH000", 146.1, -31.8, 20, font("宋体", 5)).visible = false;
    return form;
}

// The two layouts share no field names: the new one adds _NEW to the number and the balance and
// drops the two QRFYCK lines. The code that fills the slip must therefore know which layout it
// asked for.
std::unique_ptr<ReportForm> balanceSlip(bool newLayout) {
    const ReportFontSpec song10 = font("宋体", 10);
    if (!newLayout) {
        auto form = newForm(QStringLiteral("预交金账户余额"), 179.9, 97.1, 159.8, 81.5);
        form->marginBottomMm = 5;
        FormBuilder b = builder(*form, song10);
        b.field("QRFYCK00", 1.6, 0.5, 150, font("宋体", 14));
        b.field("QRFYCK01", 1.6, 6.1, 150, font("宋体", 14));
        b.field("qrlbFPXH00", 122.8, 4.8, 35, font("宋体", 11));
        b.field("qrlbZHYE00", 103.7, 71.4, 55, song10);
        return form;
    }
    auto form = newForm(QStringLiteral("预交金账户余额"), 194.9, 110.0, 177.0, 98.4);
    // Only three margins change; the right one stays at 10, leaving 194.9 - 8 - 10 = 176.9 mm of
    // usable width.
    form->marginTopMm = 6;
    form->marginLeftMm = 8;
    form->marginBottomMm = 5;
    FormBuilder b = builder(*form, song10);
    b.field("qrlbFPXH00_NEW", 130.4, 4.8, 40, song10);
    b.field("qrlbZHYE00_NEW", 110.1, 72.2, 60, song10);
    return form;
}

}  // namespace

QString RefundSheetTitle() { return QStringLiteral("门诊预交金退款凭条"); }

// Builds a fresh form on each call and hands ownership to the caller, so texts filled in or items
// shown for one receipt do not carry over to the next.
std::unique_ptr<ReportForm> MakePrepayReceiptForm(PrepayForm form) {
    switch (form) {
        case PrepayForm::DepositSheet: {
            auto f = depositSheet();
            // The item is used without a check, so this name must match the field that
            // depositSheet adds. Setting the text does not make the item visible.
            f->item(QStringLiteral("qrlbYQTS00"))->text = QString::fromUtf8(kNotice21);
            return f;
        }
        case PrepayForm::DepositSheetPrint: {
            auto f = depositSheetPrint();
            f->item(QStringLiteral("qrlbYQTS00"))->text = QString::fromUtf8(kNotice21);
            return f;
        }
        case PrepayForm::RefundSheet: return refundSheet();
        case PrepayForm::RefundSheetPrint: return refundSheetPrint();
        case PrepayForm::RefundNotice: return refundNotice();
        case PrepayForm::TwoPart: return twoPart();
        case PrepayForm::TwoPartPrint: return twoPartPrint();
        case PrepayForm::TwoCopy: return twoCopy();
        case PrepayForm::TwoCopyPrint: return twoCopyPrint();
        case PrepayForm::BalanceSlip: return balanceSlip(false);
        case PrepayForm::BalanceSlipNew: return balanceSlip(true);
    }
    // Reached only by a value that is none of the cases above. The result is a plain deposit sheet
    // whose hidden notice field still holds its placeholder name.
    return depositSheet();
}

// Hands out the same constant that the deposit forms carry, so the wording is kept in one place.
QString PrepayNotice21() { return QString::fromUtf8(kNotice21); }
