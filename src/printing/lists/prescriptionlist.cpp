/*
 * Loads, lays out and outputs the fee list of one settlement. PrintPrescriptionFeeList picks the
 * form variant, loads the data, builds the form, fills it and then previews or prints it, all
 * inside one printer switch. LoadPrescriptionFeeList copies everything it reads into a plain data
 * struct, so the form needs no open query. The form's constructor places named items on bands and
 * ties the detail rows and the barcode to its own row members; Fill later finds the items by those
 * names and assigns the rows. The same quib flag has to reach both the loader and the form,
 * because it decides which amounts are read and which labels exist.
 */
#include "printing/lists/prescriptionlist.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/text/gbk.h"
#include "foundation/text/money.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "shell/windowregistry.h"

namespace {

// The forms are drawn on a 96-per-inch grid: pixel sizes become millimetres and points here only.
constexpr double kCfPxMm = 25.4 / 96.0;
// 96 pixels give 25.4 mm, so a bar 6 pixels thick is about 1.6 mm.
double CfMm(double px) { return px * kCfPxMm; }

// Takes the size in pixels and stores points: 12 pixels become 9 pt, 16 become 12 pt.
ReportFontSpec CfFont(double px, bool bold = false, const char* family = "宋体") {
    ReportFontSpec f;
    f.family = QString::fromUtf8(family);
    f.pointSize = px * 72.0 / 96.0;
    f.bold = bold;
    return f;
}

// A label sized to its text at (left, top) of its band.
ReportItem CfText(const QString& name, double left, double top, const QString& caption, const ReportFontSpec& font = CfFont(12)) {
    // The 20 mm width is only a starting value, since autoSize is switched on below. The height
    // follows the font's line height with 0.2 mm to spare.
    ReportItem i = ReportItem::MakeLabel(name, QRectF(left, top, 20, ReportLineHeightMm(font) + 0.2), caption, font);
    i.autoSize = true;
    return i;
}

// A label of a fixed width.
ReportItem CfBox(const QString& name, double left, double top, double width, const QString& caption,
                 int align = Qt::AlignLeft, const ReportFontSpec& font = CfFont(12)) {
    return ReportItem::MakeLabel(name, QRectF(left, top, width, ReportLineHeightMm(font) + 0.2), caption, font,
                                 align | Qt::AlignVCenter);
}

// Centred about `centre`, room for a long text on either side.
ReportItem CfCentred(const QString& name, double centre, double top, const QString& caption, const ReportFontSpec& font) {
    // The box reaches 70 mm to each side of the centre: for 92.4 it runs from 22.4 to 162.4 mm. A
    // caller passes the middle of the text here, not its left edge as with the other helpers.
    return CfBox(name, centre - 70, top, 140, caption, Qt::AlignHCenter, font);
}

// A field of the list rows printed as the database wrote it (the rows carry formatted texts).
ReportItem CfField(const QString& field, double left, double width, int align = Qt::AlignLeft,
                   const ReportFontSpec& font = CfFont(12)) {
    // The lambda runs while the pages are made, long after this function has returned, so it holds
    // its own copy of the field name. A width of 0 or less asks for an item sized to its text,
    // with 20 mm as the starting width.
    ReportItem i = ReportItem::MakeCalc(
        field, QRectF(left, 0, width > 0 ? width : 20, ReportLineHeightMm(font) + 0.2),
        [field](ReportContext& c) {
            // Only blanks at the end are cut. Blanks in front stay, so an indent that comes with
            // the row's text is printed.
            QString t = c.data ? c.data->Value(field).toString() : QString();
            while (t.endsWith(u' ')) t.chop(1);
            return t;
        },
        font, align | Qt::AlignVCenter);
    i.autoSize = width <= 0;
    return i;
}

const QString kTitle = QStringLiteral("    门   诊   费   用   清   单    ");
// Fill compares the head note parameter with this text and, when they are equal, leaves the note
// label empty.
const QString kUnusedRemark = QStringLiteral("处方清单备注显示内容");

// Reads one column of the first row. First() moves the cursor, so it works on a copy and the
// caller's row set stays where it was. An empty row set gives an empty text, which lets Fill run
// without a visit row.
QString CfValue(const ReportRows& row, const char* field) {
    ReportRows r = row;
    r.First();
    return r.Eof() ? QString() : r.Value(QString::fromLatin1(field)).toString();
}

void SetText(ReportForm& form, const char* name, const QString& text) {
    SetDataLabel(form, QString::fromLatin1(name), text);
}

// The rows of an open query as rows in memory (its columns by name).
ReportRows CfRowsOf(DbQuery& q) {
    QStringList fields;
    // PostgreSQL returns unquoted column names in lower case, while the forms ask for names such
    // as JZDH00, so the names are raised here.
    for (int i = 0; i < q.FieldCount(); ++i) fields << q.FieldName(i).toUpper();
    ReportRows rows(fields);
    for (q.First(); !q.Eof(); q.Next()) {
        QVariantList row;
        for (int i = 0; i < q.FieldCount(); ++i) {
            const DbField f = q.Field(i);
            // A null stays an invalid QVariant and everything else is kept as text, so amounts and
            // dates reach the form as the database wrote them.
            row << (f.IsNull() ? QVariant() : QVariant(f.AsString()));
        }
        rows.append(row);
    }
    return rows;
}

// Kind "0" sums the patient's deposit rows; any other kind reads the account balance, both for
// JFLBID 1 only. The patient is found through the settlement number. It works on the caller's
// query, so the read belongs to the caller's unit; whatever that query had open is closed first.
QString PrepayAmountIn(DbQuery& q, qint64 settlement, const QString& kind) {
    q.Close();
    if (kind == u"0")
        q.SetSql(QStringLiteral("select coalesce(sum(coalesce(a.JFJE00, 0)), 0) from SF_BRJFB0 a "
                                "where a.BRID00 = (select j.BRID00 from SF_JZB000 j where j.JZDH00 = :j) "
                                "and a.JFLBID = 1 and a.ZFFS00 in (1, 2, 8)"));
    else
        q.SetSql(QStringLiteral("select coalesce(z.ZYE000, 0) from SF_BRZHXX z "
                                "where z.BRID00 = (select j.BRID00 from SF_JZB000 j where j.JZDH00 = :j) and z.JFLBID = 1"));
    q.Bind(QStringLiteral("j"), settlement);
    q.Open();
    // The sum yields a row even when there are no deposits, but the balance select yields none for
    // a patient without an account. That case gives an empty text here and becomes "0元"; a value
    // of 35.50 becomes "35.50元".
    const QString value = q.IsEmpty() ? QString() : q.Field(0).AsString();
    q.Close();
    return value.isEmpty() ? QStringLiteral("0元") : value + u'元';
}

}  // namespace

// For "西药房 3号" the counted part is "西药房 ": three characters of two bytes and one blank, 7 bytes,
// so 70 pixels or about 18.5 mm. The trim comes first so that a blank in front does not count as
// the first blank.
int PrescriptionListBarPixels(const QString& heading) {
    const QString t = heading.trimmed();
    const qsizetype blank = t.indexOf(u' ');
    return blank < 0 ? 0 : 10 * gbk::byteLength(t.left(blank + 1));
}

// Drops everything up to and including the first "补", wherever it stands. "补0" and "补" alone both
// give a reprint without registration and the number "0".
TListRegistration ParseListRegistration(const QString& registrationNo) {
    TListRegistration r;
    QString t = registrationNo;
    const qsizetype mark = t.indexOf(u'补');
    if (mark >= 0) {
        r.reprint = true;
        t = t.mid(mark + 1);
    }
    const QString trimmed = t.trimmed();
    r.given = !trimmed.isEmpty() && trimmed != u"0";
    // The number keeps the blanks around it, since only the test above uses the trimmed text. The
    // visit query in LoadPrescriptionFeeList therefore trims it again before binding.
    r.number = r.given ? t : QStringLiteral("0");
    return r;
}

// Builds the bands in millimetres for both variants. The item names are the contract with Fill and
// QRBand2BeforePrint, which look items up by them, so a renamed item has to be renamed there too.
// The form holds pointers to its own members, which is why it cannot be copied.
TfrmMZSF_CFQD00_Preview::TfrmMZSF_CFQD00_Preview(bool quib) : qryGetCFMX(QStringList{}), quib_(quib) {
    ReportForm& f = QuickRep1;
    f.title = QStringLiteral("门诊处方清单");
    f.pageWidthMm = 210, f.pageHeightMm = 200;
    f.marginTopMm = 5, f.marginBottomMm = 10, f.marginLeftMm = 6, f.marginRightMm = 8;
    f.printIfEmpty = true;

    ReportBand& head = f.addBand(ReportBand::PageHeader, 28.8, QStringLiteral("QRBand1"));
    head.add(CfText(QStringLiteral("qrlbHeadNote"), 31.8, 3.2, QString(), CfFont(17, true)));
    head.add(CfCentred(QStringLiteral("qrlbYYMC"), 92.4, quib ? 4.0 : 8.2, QString(), CfFont(16, true)));
    ReportFontSpec titleFont = CfFont(16);
    titleFont.underline = true;
    head.add(CfCentred(QStringLiteral("QRLabel2"), 92.8, quib ? 9.8 : 12.4, kTitle, titleFont));
    ConfigurePrescriptionListBarcode(QRDuckBarcode1);
    // The barcode keeps a pointer to the member Query1. Fill assigns new rows to that same member,
    // so the link made here holds without being set again.
    QRDuckBarcode1.DataSet = &Query1;
    // The Quib form's first line starts 2.7 mm below the barcode's top: the symbol stands beside the
    // title there, as high as the gap, so it covers no text.
    if (quib) QRDuckBarcode1.RectMM = QRectF(QRDuckBarcode1.RectMM.left(), 9.8, QRDuckBarcode1.RectMM.width(), 5.0);
    QRDuckBarcode1.AddTo(head, QStringLiteral("QRDuckBarcode1"));
    // Tops of the two text lines of the head. The Quib form has a third line at 23.8 mm above the
    // same rule at 27.5 mm, so its first two lines stand 3.7 mm higher.
    const double l1 = quib ? 15.1 : 18.8, l2 = quib ? 19.8 : 23.5;
    head.add(CfText(QStringLiteral("QRLabel3"), 31.5, l1, QStringLiteral("就诊时间:")));
    head.add(CfText(QStringLiteral("qrlbJZSJ"), 46.3, l1, QString()));
    head.add(CfText(QStringLiteral("QRLabel4"), 70.9, l1, QStringLiteral("姓名:")));
    head.add(CfText(QStringLiteral("qrlbXM"), quib ? 81.5 : 79.4, l1, QString()));
    head.add(CfText(QStringLiteral("QRLabel5"), 95.0, l1, QStringLiteral("就诊科室:")));
    head.add(CfBox(QStringLiteral("qrlbKS"), 110.3, l1, 20.4, QString()));
    head.add(CfText(QStringLiteral("QRLabel6"), 131.5, l1, QStringLiteral("主诊医生:")));
    head.add(CfBox(QStringLiteral("qrlbYS"), 146.3, l1, 18.0, QString()));
    head.add(CfText(QStringLiteral("QRLabel7"), 31.5, l2, QStringLiteral("挂号号:")));
    // The width stops short of the next caption: 43.4 + 26.7 = 70.1 before 70.9 on the Quib form,
    // 43.4 + 56.4 = 99.8 before 101.3 on the other.
    head.add(CfBox(QStringLiteral("qrlbGHH"), 43.4, l2, quib ? 26.7 : 56.4, QString()));
    head.add(CfText(QStringLiteral("QRLabel8"), quib ? 70.9 : 101.3, l2, QStringLiteral("性别:")));
    head.add(CfText(QStringLiteral("qrlbXB"), quib ? 81.5 : 109.8, l2, QString()));
    head.add(CfText(QStringLiteral("QRLabel9"), quib ? 95.0 : 114.0, l2, QStringLiteral("年龄:")));
    head.add(CfText(QStringLiteral("qrlbNL"), quib ? 103.5 : 122.5, l2, QString()));
    head.add(CfText(QStringLiteral("QRLabel10"), 131.5, l2, QStringLiteral("病人费别:")));
    head.add(CfBox(QStringLiteral("qrlbFB"), 146.3, l2, 18.0, QString()));
    if (quib) {
        head.add(CfText(QStringLiteral("QRLabel21"), 31.5, 23.8, QStringLiteral("总预交金："), CfFont(12, true)));
        head.add(CfText(QStringLiteral("qrlbZYJJ"), 49.5, 23.8, QString(), CfFont(13)));
        head.add(CfText(QStringLiteral("QRLabel22"), 95.0, 23.8, QStringLiteral("余额："), CfFont(12, true)));
        head.add(CfText(QStringLiteral("qrlbYE"), 108.0, 23.8, QString(), CfFont(13)));
    }
    head.add(ReportItem::MakeLine(QStringLiteral("QRShape2"), {31.5, 27.5}, {31.5 + 133.1, 27.5}));

    ReportBand& detail = f.addBand(ReportBand::Detail, quib ? 4.8 : 5.3, QStringLiteral("QRBand2"));
    // The bar lies at 5.0 mm, or inside the Quib form's lower row, and the heading's glyphs stand
    // just above it, so the bar underlines them and touches neither them nor the next row's text.
    const double barY = quib ? 4.5 : 5.0;
    ReportItem& heading = detail.add(CfField(QStringLiteral("FYCK00"), 32.8, 0, Qt::AlignLeft, CfFont(20, true, "黑体")));
    heading.align = Qt::AlignLeft | Qt::AlignTop;
    // The heading's font is taller than the row, so its box starts above the band: at -1.1 mm with
    // the bar at 5.0 and at -1.6 mm with the bar at 4.5. Top alignment keeps the glyphs at that
    // edge. A change of the font size needs a new offset.
    heading.rect.moveTop(barY - 6.1);
    detail.add(CfField(QStringLiteral("BRXX00"), 31.8, 0));
    // The name shares its left edge, within a millimetre, with the heading FYCK00 and the text
    // BRXX00. A row that fills more than one of the three prints them over each other. At 41.3 mm
    // it ends at 73.3, before the quantity column at 77.3.
    detail.add(CfField(QStringLiteral("MC0000"), 32.0, 41.3));
    detail.add(CfField(QStringLiteral("SL0000"), 77.3, 9.8, Qt::AlignRight));
    detail.add(CfField(QStringLiteral("BZ0000"), 87.6, 0));
    detail.add(CfField(QStringLiteral("BZ0001"), quib ? 110.1 : 116.4, 0, Qt::AlignLeft, CfFont(16, true)));
    detail.add(CfField(QStringLiteral("DJ0000"), 135.2, 9.8, Qt::AlignRight));
    detail.add(CfField(QStringLiteral("JE0000"), 145.3, 18.5, Qt::AlignRight));
    // Starts with no length; QRBand2BeforePrint sets its right edge, thickness and visibility for
    // each row.
    detail.add(ReportItem::MakeLine(QStringLiteral("QRShape1"), {32.5, barY}, {32.5, barY}, CfMm(8)));
    // The callback captures this, so the form must stay at its address as long as the report can
    // run.
    detail.beforePrint = [this](ReportBand& b, ReportContext& ctx) { return QRBand2BeforePrint(b, ctx); };

    ReportBand& sum = f.addBand(ReportBand::Summary, 19.8, QStringLiteral("QRBand3"));
    sum.add(CfText(QStringLiteral("qrlbFPLSH"), 31.5, 0.5, QStringLiteral("发票流水号:")));
    sum.add(CfText(QStringLiteral("QRLabel11"), 106.4, 0.5, QStringLiteral("合计金额(元):")));
    sum.add(CfBox(QStringLiteral("qrlbHJJE"), 151.3, 0.5, 13.0, QString(), Qt::AlignRight));
    sum.add(ReportItem::MakeLine(QStringLiteral("QRShape3"), {31.5, 4.8}, {31.5 + 132.8, 4.8}));
    sum.add(CfText(QStringLiteral("QRLabel12"), 32.0, 6.3, QStringLiteral("为了您的用药安全,药物处方当天有效"),
                   CfFont(12, true, "黑体")));
    sum.add(CfText(QStringLiteral("QRLabel13"), 90.8, 6.3, QStringLiteral("打印日期:")));
    sum.add(CfText(QStringLiteral("qrlbDYRQ"), 105.8, 6.3, QString()));
    sum.add(CfText(QStringLiteral("QRLabel14"), 139.4, 6.3, QStringLiteral("操作员:")));
    sum.add(CfText(QStringLiteral("qrlbCZY"), 151.6, 6.3, QString()));
    // This is the default text; Fill replaces it when the parameter SF_FYJSQDBZXX is not blank.
    sum.add(CfText(QStringLiteral("qrlbYBTS"), 32.0, 10.6,
                   QStringLiteral("注：医保病人自付比率0%为甲类项目，自付比率100%为纯自费项目，其余为乙类项目")));
    sum.add(CfText(QStringLiteral("qrlbFootNote"), 31.8, 15.3, QString(), CfFont(12, true)));

    ReportBand& foot = f.addBand(ReportBand::PageFooter, 6.6, QStringLiteral("QRBand4"));
    foot.add(CfText(QStringLiteral("qrlbYYBZ"), 31.2, 1.3, QString()));
    foot.add(CfText(QStringLiteral("qrlbYYBZ2"), 100.0, 1.3, QString()));
    foot.add(CfText(QStringLiteral("QRLabel15"), 141.0, 1.6, QStringLiteral("第")));
    ReportItem page = ReportItem::MakePageNumber(QStringLiteral("QRSysData1"), QRectF(144.7, 1.6, 151.6 - 144.7, 4.4),
                                                 QString::fromUtf16(kPageNoToken), CfFont(12));
    foot.add(page);
    foot.add(CfText(QStringLiteral("QRLabel16"), 152.1, 1.6, QStringLiteral("-")));
    foot.add(CfText(QStringLiteral("qrlbZYS"), 156.6, 1.6, QString()));
    foot.add(CfBox(QStringLiteral("QRLabel17"), 154.3, 1.6, 10.0, QStringLiteral("页"), Qt::AlignRight));

    // Points at the member, which is still without rows here. Fill assigns the list rows into it,
    // so the report must not run before Fill.
    QuickRep1.data = &qryGetCFMX;
}

// Works on the band's shared items, which keep what the row before left in them, so the bar's pen,
// right edge and visibility are set anew for each row. LENBZ1 is the length of BZ0001 from the
// select: above 0 with a text that trims to nothing, it marks a remark made of blanks. The name's
// width then becomes 141 pixels, about 37.3 mm, against the 41.3 mm set in the constructor.
bool TfrmMZSF_CFQD00_Preview::QRBand2BeforePrint(ReportBand& band, ReportContext& ctx) {
    if (!ctx.data) return true;
    ReportItem* bar = band.item(QStringLiteral("QRShape1"));
    const QString heading = ctx.text(QStringLiteral("FYCK00")).trimmed();
    const int px = heading.isEmpty() ? 0 : PrescriptionListBarPixels(heading);
    bar->penMm = heading.isEmpty() ? 0 : CfMm(6);
    bar->rect.setRight(bar->rect.left() + CfMm(px));
    // A heading without a blank inside has 0 pixels and so shows no bar, the same as a row without
    // a heading.
    bar->visible = px > 0 && bar->penMm > 0;
    // the name takes the room a blank remark leaves; set once, it stays for the rows after
    if (ctx.value(QStringLiteral("LENBZ1")).toInt() > 0 && ctx.text(QStringLiteral("BZ0001")).trimmed().isEmpty())
        band.item(QStringLiteral("MC0000"))->rect.setWidth(CfMm(141));
    return true;
}

// Call it once for each form: the title's shift and the reprint mark are added to what the title
// already holds, so a second call would move it and mark it again. The numbers in the comments are
// the steps of PrintPrescriptionFeeList.
void TfrmMZSF_CFQD00_Preview::Fill(const TPrescriptionFeeListData& d) {
    const TLoadedParameters& P = LoadedParameters;
    ReportForm& f = QuickRep1;
    // 6
    SetText(f, "qrlbYYMC", LoginSession.HospitalName);
    SetText(f, "qrlbYYBZ", LoginSession.DeptHospitalYYBZ10 + QStringLiteral("   ") + LoginSession.DeptHospitalYYBZ20);
    SetText(f, "qrlbYYBZ2", QString());
    SetText(f, "qrlbFootNote", P.SF_FYQDBZXXNR);
    if (P.SF_FYQDBZXXNR_BZ0000 != kUnusedRemark) SetText(f, "qrlbHeadNote", P.SF_FYQDBZXXNR_BZ0000);
    SetText(f, "qrlbDYRQ", d.serverTime.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")));
    SetText(f, "qrlbCZY", LoginSession.OperatorName);
    // 7
    ReportItem* title = f.item(QStringLiteral("QRLabel2"));
    // With the barcode on, the title moves 40 pixels to the right, about 10.6 mm, so its centre
    // goes from 92.8 to about 103.4 mm.
    if (P.SF_BRCFQDSFXSTXM == u"Y") {
        QRDuckBarcode1.Enabled = true;
        title->rect.translate(CfMm(40), 0);
    }
    // 8
    const QString note = GetCS(QStringLiteral("SF_FYJSQDBZXX"), QString()).trimmed();
    if (!note.isEmpty()) SetText(f, "qrlbYBTS", note);
    // 9
    if (d.reprint) title->text += QStringLiteral("[补打]");
    // 10
    Query1 = d.visit;
    // Without a visit row CfValue gives empty texts, so the caption stands here with nothing after
    // it.
    SetText(f, "qrlbFPLSH", QStringLiteral("发票流水号:") + CfValue(Query1, "JZDH00"));
    SetText(f, "qrlbHJJE", Money::fromDbText(CfValue(Query1, "BRZJE0")).format(QStringLiteral("0.00")));
    SetText(f, "qrlbXM", CfValue(Query1, "XM0000"));
    SetText(f, "qrlbXB", CfValue(Query1, "XB0000"));
    // The two branches read the columns of two different queries in LoadPrescriptionFeeList. The
    // one without registration selects no department, doctor, registration number or birth date,
    // so those labels are blanked and the fee type is a fixed text.
    if (d.withRegistration) {
        SetText(f, "qrlbJZSJ", FormatChineseDate(CfValue(Query1, "GHRQ00")));
        SetText(f, "qrlbKS", CfValue(Query1, "GHKSMC"));
        SetText(f, "qrlbYS", CfValue(Query1, "JZYSXM"));
        const QString card = CfValue(Query1, "ICKH00");
        // The card number follows in brackets when there is one: number 1024 with card 88 prints
        // "1024(88)".
        SetText(f, "qrlbGHH", CfValue(Query1, "GHH000") + (card.isEmpty() ? QString() : u'(' + card + u')'));
        const QString birth = CfValue(Query1, "CSRQ00");
        // the long age ("60岁08月") where it fits before the next caption, else the years alone
        QString age = birth.trimmed().size() == 8 ? FormatAgeLongAt(birth, d.serverDate) : QString();
        const ReportItem* ageLabel = f.item(QStringLiteral("qrlbNL"));
        const ReportItem* next = f.item(QStringLiteral("QRLabel10"));
        // The room runs from the age label to the next caption less 0.5 mm: 131.5 - 122.5 - 0.5 =
        // 8.5 mm, or 27.5 mm on the Quib form, whose age label starts at 103.5. A birth date that
        // is not 8 characters long prints no age in either form.
        if (ReportTextWidthMm(age, ageLabel->font) > next->rect.left() - ageLabel->rect.left() - 0.5)
            age = birth.trimmed().size() == 8 ? FormatAgeShortAt(birth, d.serverDate) : QString();
        SetText(f, "qrlbNL", age);
        SetText(f, "qrlbFB", CfValue(Query1, "JZYBMC"));
    } else {
        SetText(f, "qrlbJZSJ", FormatChineseDate(CfValue(Query1, "JZRQ00")));
        for (const char* n : {"qrlbKS", "qrlbYS", "qrlbGHH", "qrlbNL"}) SetText(f, n, QString());
        SetText(f, "qrlbFB", QStringLiteral("自费"));
    }
    // These two labels exist only on the Quib form, and the loader reads the amounts only when it
    // is given the same flag.
    if (quib_) {
        SetText(f, "qrlbZYJJ", d.deposits);
        SetText(f, "qrlbYE", d.balance);
    }
    // 11
    qryGetCFMX = d.rows;
    // 12: the layer resolves the page count when the pages are drawn
    SetText(f, "qrlbZYS", QString::fromUtf16(kPageCountToken));
}

// The result starts as false and turns true at the last step of the unit, so a refusal by the
// procedure needs no flag of its own. The registration fields of d are filled even then.
bool LoadPrescriptionFeeList(const QString& settlementNo, const QString& registrationNo, bool quib,
                             TPrescriptionFeeListData& d, QString* userMessage, QString* technicalDetail) {
    const TListRegistration reg = ParseListRegistration(registrationNo);
    d.settlementNo = settlementNo.trimmed();
    d.registrationNo = reg.number;
    d.reprint = reg.reprint;
    d.withRegistration = reg.given;
    bool ok = false;
    // The procedure writes the rows: it, the reads and the delete are one unit of the print's own,
    // committed before the form shows, so no window's unit keeps them and none is left behind.
    dm().RunReport(
        [&](DbQuery& q) {
            StoredProc proc(QStringLiteral("SP_SF_MZCFQD_TEMPTJ"));
            proc.In(QStringLiteral("AS_GHH000"), reg.number)
                .In(QStringLiteral("AS_JZDH00"), settlementNo)
                .Out(QStringLiteral("AD_ID0000"))
                .Messages();
            // Runs the procedure on the unit's own query, so the rows it writes are seen, read and
            // deleted in the same transaction.
            dm().ExecProcIn(q, proc);
            // The return leaves only the lambda. The messages are copied out first because proc
            // ends with it.
            if (proc.Failed()) {
                if (userMessage) *userMessage = proc.YHMSG0();
                if (technicalDetail) *technicalDetail = proc.SYSMSG();
                return;
            }
            const qint64 id = proc.Text(QStringLiteral("AD_ID0000")).toLongLong();
            const qint64 settlement = d.settlementNo.toLongLong();
            q.Close();
            // read and deleted by one statement
            q.SetSql(QStringLiteral("with t as (delete from BM_MZCFQD_TEMP00 where ID0000 = :id returning *) "
                                    "select t.*, length(t.BZ0001) as LENBZ1 from t order by t.DYID00"));
            q.Bind(QStringLiteral("id"), id);
            q.Open();
            d.rows = CfRowsOf(q);
            q.Close();
            // the server's time with the visit row, or alone when there is no row
            const QString now = QStringLiteral("select clock_timestamp()::timestamp(0) as KV_NOW, "
                                               "to_char(current_date, 'YYYYMMDD') as KV_TODAY");
            // The left join hangs the visit on a single constant row, so exactly one row comes
            // back and the time can be read even when the settlement has no visit.
            if (reg.given) {
                q.SetSql(now + QStringLiteral(", v.* from (select 1) one left join (select * from VW_SF_JZXX00 "
                                              "where JZDH00 = :j and GHH000 = :g limit 1) v on true"));
                q.Bind(QStringLiteral("j"), settlement).Bind(QStringLiteral("g"), reg.number.trimmed());
            } else {
                // HJJE00 is renamed to BRZJE0 so that Fill reads the total under one name in both
                // cases. With several receipts the one with the lowest PJH000 supplies the name
                // and sex.
                q.SetSql(now + QStringLiteral(", v.* from (select 1) one left join (select j.JZRQ00, j.JZDH00, "
                                              "j.HJJE00 as BRZJE0, p.XM0000, p.XB0000 from SF_JZB000 j join SF_PJSYQK p "
                                              "on j.PJH000 = p.FZPJH0 where j.JZDH00 = :j order by p.PJH000 limit 1) v on true"));
                q.Bind(QStringLiteral("j"), settlement);
            }
            q.Open();
            d.serverTime = q.FieldByName(QStringLiteral("KV_NOW")).AsDateTime();
            d.serverDate = q.FieldByName(QStringLiteral("KV_TODAY")).AsString();
            // no visit row: the row's columns all empty, so no row at all
            const bool found = !q.FieldByName(QStringLiteral("JZDH00")).IsNull();
            d.visit = CfRowsOf(q);
            if (!found) d.visit.clear();
            q.Close();
            if (quib) {
                d.deposits = PrepayAmountIn(q, settlement, QStringLiteral("0"));
                d.balance = PrepayAmountIn(q, settlement, QStringLiteral("1"));
            }
            ok = true;
        },
        true);
    return ok;
}

// For callers outside the print; it opens a report unit of its own. Text that is not a number
// turns into settlement 0.
QString GetPrepayAmountText(const QString& settlementNo, const QString& kind) {
    QString text;
    dm().RunReport([&](DbQuery& q) { text = PrepayAmountIn(q, settlementNo.trimmed().toLongLong(), kind); });
    return text;
}

void PrintPrescriptionFeeList(const QString& settlementNo, const QString& registrationNo) {
    const TLoadedParameters& P = LoadedParameters;
    // 2
    if (settlementNo.trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该结算已作废,系统不允许打印该结算对应的清单信息!"), IconQuestion);
        return;
    }
    // The Quib form is the rule: just the exact value "Y" selects the plain one.
    const bool quib = P.SF_MZQDXJSFXSZDYH != u"Y";
    // 3
    RunSwitchedDocument(LoginIniSettings.OtherPrinter, [&] {
        // 4
        TPrescriptionFeeListData data;
        QString message, detail;
        // The return leaves the lambda, not the whole function, so RunSwitchedDocument still gets
        // to finish. No form has been built at this point.
        if (!LoadPrescriptionFeeList(settlementNo, registrationNo, quib, data, &message, &detail)) {
            ShowDetailMessage(QStringLiteral("门诊处方清单读取失败,请稍候再试！"), message, detail);
            return;
        }
        // 5 - 12
        auto form = std::make_unique<TfrmMZSF_CFQD00_Preview>(quib);
        // Has to come between construction and output, since the form has neither rows nor patient
        // texts before it.
        form->Fill(data);
        // 13
        if (PreviewFlagSaysPreview(P.MZFP00))
            PreviewFormPages(form->QuickRep1, QStringLiteral("9"), data.settlementNo, QString());
        else
            PrintFormDirect(form->QuickRep1);
        // 14: the form goes with this block
    });
}

// Fee entry and the windows after it ask for the list by name; it prints and shows no window.
KAVREL_REGISTER_WINDOW(PrintPrescriptionFeeList, [](const TWindowRequest& r) -> QWidget* {
    // The request carries both numbers as texts under their column names, and the mark "补" may
    // still stand in front of GHH000; it is split off during the load.
    PrintPrescriptionFeeList(r.arg(QStringLiteral("JZDH00")), r.arg(QStringLiteral("GHH000")));
    return nullptr;
});
