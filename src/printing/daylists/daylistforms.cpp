/*
 * Builds the printed layouts of the outpatient day list as ReportForm objects. MakeDayListForm
 * picks a maker by kind, and the maker sets the page, adds the bands and installs hooks that run
 * while the form prints. One-column layouts bind fields to a data band; two-column layouts read
 * the items into memory and fill named labels line by line through TwoColumns. Ward layouts go
 * through many lists, and DayListItems supplies the items of the current one by a key shared with
 * the list row. Item names matter: hooks and callers find labels by them, and many labels are made
 * empty, to be filled that way.
 */
#include "printing/daylists/daylistforms.h"

#include "foundation/appclock.h"
#include "foundation/loadedparameters.h"

#include <cmath>

namespace daylist_forms {

ReportFontSpec F(double pt, bool bold = false) {
    ReportFontSpec f;
    f.pointSize = pt;
    f.bold = bold;
    return f;
}

constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr int kCentre = Qt::AlignCenter;

// On only for "Y"; an empty setting or "N" is off. The footer of WardRqdNew tests the other way
// round, where all but "N" is on.
bool On(const QString& v) { return v.trimmed() == u"Y"; }

// One column: its boxed head and the field of the item line below it.
struct Col {
    const char* head;
    const char* field;  // empty: a head only
    // In millimetres. The widths of a layout are chosen to add up to its printable width, so a
    // changed column has to be balanced by another.
    double width;
    int align;
    const char* mask = "";
    const char* headName = "";  // named heads (price captions) the hooks change
};

void AddColumns(ReportBand& heads, double headTop, double headHeight, ReportBand& line, const QList<Col>& cols,
                const ReportFontSpec& font, double left = 0, const QString& suffix = {}) {
    // Head and field share x and width, so the boxes and the values below them stay aligned. The
    // fields take the height of the line band as it is now, so that height must be set before the
    // call.
    double x = left;
    for (const Col& c : cols) {
        const QString field = QString::fromUtf8(c.field);
        // A head is found as "hd" plus the field unless it has its own name, while the value below
        // it carries the field's name. The suffix changes only item names, never the data field
        // that is read.
        const QString headName = *c.headName ? QString::fromUtf8(c.headName) : QStringLiteral("hd") + field + suffix;
        ReportItem& h = heads.add(ReportItem::MakeLabel(headName, QRectF(x, headTop, c.width, headHeight), QString::fromUtf8(c.head),
                                                        font, kCentre));
        h.withFrame();
        if (headHeight > 6) h.wordWrap = true;
        // the texts kept off the boxes' rules
        const double inL = (c.align & Qt::AlignLeft) ? 0.6 : 0, inR = (c.align & Qt::AlignRight) ? 0.8 : 0;
        // A right-aligned column 20 mm wide gets a field of 19.2 mm, a left-aligned one starts 0.6
        // mm in, and a centred one uses the whole width. A column without a field has just its
        // head.
        if (!field.isEmpty())
            line.add(ReportItem::MakeField(field + suffix, QRectF(x + inL, 0, c.width - inL - inR, line.height), field,
                                           QString::fromUtf8(c.mask), font, c.align));
        x += c.width;
    }
}

// Taken while the form is built, so a preview printed later still shows the time of building.
QString PrintTimeNow() { return AppClock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

ReportItem& AddLabel(ReportBand& b, const QString& name, double x, double y, double w, const QString& text,
                     const ReportFontSpec& font = F(9), int align = kLeft, double h = 5) {
    return b.add(ReportItem::MakeLabel(name, QRectF(x, y, w, h), text, font, align));
}

ReportItem& AddField(ReportBand& b, const QString& field, double x, double y, double w, const ReportFontSpec& font = F(9)) {
    // The "gh" prefix keeps a header field apart from a column of the same field: WardRqdNew shows
    // QDH000 in both places.
    return b.add(ReportItem::MakeField(QStringLiteral("gh") + field, QRectF(x, y, w, 5), field, {}, font, kLeft));
}

// An item as the two-column forms fill it: texts trimmed, the amount to the fen.
struct DayItem {
    // Price and quantity stay text because they are only shown; amount and ratio are parsed
    // because they are added up.
    QString name, spec, unit, price, qty;
    Money amount;
    Quantity ratio;
};

QString ItemText(ReportDataSource& src, const char* field) {
    const QString f = QString::fromLatin1(field);
    // A field the source lacks gives an empty text, so one reader serves item lists with different
    // columns.
    return src.HasField(f) ? src.Value(f).toString().trimmed() : QString();
}

QList<DayItem> ReadItems(ReportDataSource* src) {
    QList<DayItem> out;
    // Without a source the list is empty, and the form then prints its empty line. Otherwise the
    // source is read to its end at once, because the two-column filling needs the count and the
    // last items before the first line prints.
    if (!src) return out;
    for (src->First(); !src->Eof(); src->Next()) {
        DayItem it;
        it.name = ItemText(*src, "XMMC00");
        it.spec = ItemText(*src, "XMGG00");
        it.unit = ItemText(*src, "XMDW00");
        it.price = ItemText(*src, "XMDJ00");
        it.qty = ItemText(*src, "XMSL00");
        it.amount = Money::parse(ItemText(*src, "HJJE00"));
        it.ratio = Quantity::parse(ItemText(*src, "ZFBL00"));
        out << it;
    }
    return out;
}

// The two-column filling shared by the ward form and the outpatient form: all items but the last
// one (odd count) or the last two (even count) two to a line; the rest on the closing line, the
// last item left and the one before it right.
struct TwoColumns {
    QList<DayItem> items;
    // Index of the next item to put on a line; used only for lists of more than two items.
    qsizetype pos = 0;
    bool shortListPrinted = false;
    Money total, selfPay;
    bool zeroAmountWhenEmpty = false;  // the outpatient form shows "0.00" on an empty line's left

    static void Fill(ReportForm& f, int half, const DayItem* it) {
        // Halves 1 and 2 are the left and right of the item line, 3 and 4 those of the closing
        // line. All six labels of the half must already be in the form; a null item blanks them.
        const QString s = QString::number(half);
        f.item(QStringLiteral("qrlbMC_") + s)->text = it ? it->name : QString();
        f.item(QStringLiteral("qrlbGG_") + s)->text = it ? it->spec : QString();
        f.item(QStringLiteral("qrlbDW_") + s)->text = it ? it->unit : QString();
        f.item(QStringLiteral("qrlbDJ_") + s)->text = it ? it->price : QString();
        f.item(QStringLiteral("qrlbSL_") + s)->text = it ? it->qty : QString();
        f.item(QStringLiteral("qrlbJE_") + s)->text = it ? it->amount.toString(2) : QString();
    }
    void add(const DayItem& it) {
        // The ratio is a plain factor, and each item's share is rounded to two places before it is
        // added: 12.35 at 0.1 gives 1.235 and counts as 1.24. The sum can therefore differ from
        // the total multiplied once.
        total += it.amount;
        selfPay += it.amount.times(it.ratio, 2, RoundMode::HalfAway);
    }
    // Before the lines: the closing line, or for a short list its one line.
    void start(ReportForm& f, QList<DayItem> list) {
        // Starts a list afresh. It must run once before the first next() of each list, and not
        // again within that list, since it clears position and totals.
        items = std::move(list);
        pos = 0;
        shortListPrinted = false;
        total = selfPay = Money();
        const qsizetype n = items.size();
        // Blanks all four halves first, so nothing of the list before stays on a line this list
        // fills only partly.
        for (int h = 1; h <= 4; ++h) Fill(f, h, nullptr);
        // With five items the fifth goes to half 3 and half 4 stays blank; with six, the sixth
        // goes to half 3 and the fifth to half 4. Their amounts aren't added here, because next()
        // still passes over them and would count them twice.
        if (n > 2) {
            Fill(f, 3, &items[n - 1]);
            if (n % 2 == 0) Fill(f, 4, &items[n - 2]);
            return;
        }
        // One or two items are placed and added here, as next() merely releases their single line.
        // The closing line stays blank for them.
        if (n >= 1) {
            Fill(f, 1, &items[0]);
            add(items[0]);
        } else if (zeroAmountWhenEmpty) {
            f.item(QStringLiteral("qrlbJE_1"))->text = Money().toString(2);
        }
        if (n == 2) {
            Fill(f, 2, &items[1]);
            add(items[1]);
        }
    }
    // One request for an item line: true when the line is to print.
    bool next(ReportForm& f) {
        // A short list prints exactly one line, even with no items at all: the first call gives
        // true and sets the flag, later ones give false.
        if (items.size() <= 2) return !std::exchange(shortListPrinted, true);
        if (pos >= items.size()) return false;
        // With five items the calls take items 1-2 and 3-4 and return true, then take the fifth
        // and return false. That last call prints no line, since the closing line shows the item,
        // but it still adds the amount. The totals are therefore complete only once next() has
        // returned false.
        Fill(f, 1, &items[pos]);
        add(items[pos++]);
        if (pos >= items.size()) return false;
        Fill(f, 2, &items[pos]);
        add(items[pos++]);
        // With an even count the last pair is added here and then held back for the closing line:
        // of six items, 5 and 6 return false.
        return pos < items.size();
    }
};

// The six labels of one half of a two-column line.
void AddHalf(ReportBand& b, double x, const double (&w)[6], int half, const ReportFontSpec& font) {
    // Name parts in the order of the widths and of the heads in AddHalfHeads; Fill looks the
    // labels up by the same parts.
    const char* names[] = {"qrlbMC_", "qrlbGG_", "qrlbDW_", "qrlbDJ_", "qrlbSL_", "qrlbJE_"};
    const int aligns[] = {kLeft, kLeft, kRight, kRight, kRight, kRight};
    for (int i = 0; i < 6; ++i) {
        // The first label starts 1 mm further right and is 1 mm narrower; the last keeps its start
        // and ends 1 mm earlier. The labels are as high as the band, so its height must be set
        // before.
        const double pad = i == 0 ? 1 : i == 5 ? -1 : 0;  // clear of the rules between the halves
        AddLabel(b, QString::fromLatin1(names[i]) + QString::number(half), x + std::max(pad, 0.0), 0, w[i] - std::abs(pad), {}, font,
                 aligns[i], b.height);
        x += w[i];
    }
}

void AddHalfHeads(ReportBand& b, double x, double y, const double (&w)[6], const QString& priceName, const ReportFontSpec& font,
                  int half) {
    const char* heads[] = {"项目名称", "规格", "单位", "单价/自付", "数量", "金额(元)"};
    for (int i = 0; i < 6; ++i) {
        // Only the price head gets a name from the caller, since its caption changes with the
        // patient's category. The others are numbered by half and column to keep the names
        // distinct.
        const QString name = i == 3 ? priceName : QStringLiteral("hdHalf%1_%2").arg(half).arg(i);
        AddLabel(b, name, x, y, w[i], QString::fromUtf8(heads[i]), font, kCentre, 5.5).withFrame();
        x += w[i];
    }
}

// ---- ward-style forms -------------------------------------------------------------------------

struct WardState {
    int setUpFor = 0;  // the list row (record number) the totals belong to
    // Running sums of the one-column layouts, filled as the item lines print. The two-column
    // layout keeps its sums in two instead.
    Money total, selfPay, reduced;
    TwoColumns two;
    // Looked up for the current list from its MZID00; 1 and 3 suppress the self-pay sum of the
    // two-column layout.
    int category = 0;
};

void WardPage(ReportForm& f, DayListFormKind kind) {
    switch (kind) {
    case DayListFormKind::WardRqdOrfa:
        f.pageWidthMm = 220.1, f.pageHeightMm = 270.0;
        f.marginTopMm = 6, f.marginBottomMm = 10, f.marginLeftMm = 8, f.marginRightMm = 10;
        break;
    case DayListFormKind::WardRqd:
        f.pageWidthMm = 177.8, f.pageHeightMm = 279.4;
        f.marginTopMm = 0, f.marginBottomMm = 0, f.marginLeftMm = 12.7, f.marginRightMm = 12.7;
        break;
    case DayListFormKind::WardRqd1:
        f.pageWidthMm = 145.3, f.pageHeightMm = 282.8;
        f.marginTopMm = 0, f.marginBottomMm = 0, f.marginLeftMm = 12.7, f.marginRightMm = 12.7;
        break;
    default:
        // Used by WardRqdNew and WardRqdNew1. Less the margins, 190 mm remain, which is just the
        // sum of their column widths.
        f.pageWidthMm = 210.0, f.pageHeightMm = 279.4;
        f.marginTopMm = 0, f.marginBottomMm = 0, f.marginLeftMm = 10, f.marginRightMm = 10;
        break;
    }
}

void MakeWardForm(ReportForm& f, DayListFormKind kind, const DayListRows& rows) {
    WardPage(f, kind);
    // The lists are the main data, one row per list, and the items hang below them in the
    // sub-detail band. The form and its hooks keep plain pointers to both sources, so these must
    // outlive the form.
    f.data = rows.lists;
    // Held jointly by the hooks, so the state lives as long as the form does, beyond the end of
    // this function.
    auto st = std::make_shared<WardState>();
    const bool orfa = kind == DayListFormKind::WardRqdOrfa;
    const bool isNew = kind == DayListFormKind::WardRqdNew || kind == DayListFormKind::WardRqdNew1;
    const double w = f.printableWidth();
    const ReportFontSpec body = F(orfa ? 8 : 9);
    DayListItems* items = rows.listItems;
    auto categoryOf = rows.categoryOf;

    ReportBand& head = f.addBand(ReportBand::GroupHeader, isNew ? 28 : 24, QStringLiteral("QRGroup1"));
    head.group = QStringLiteral("QDHZYH");
    // A list that runs over a page prints its header again, so the header's hook must tell a new
    // list from a new page. It does so by the record number kept in setUpFor.
    head.repeatOnNewPage = true;
    head.groupKey = [](ReportContext& c) { return c.text(QStringLiteral("QDHZYH")).trimmed(); };
    // Has no height of its own; it only steps through the lists, and all printed lines come from
    // the sub-detail band.
    f.addBand(ReportBand::Detail, 0, QStringLiteral("DetailBand1"));
    ReportBand& sub = f.addBand(ReportBand::SubDetail, orfa ? 5 : 5.5, QStringLiteral("QRSubDetail1"));
    ReportBand& foot = f.addBand(ReportBand::GroupFooter, orfa ? 24 : 18, QStringLiteral("QRBand2"));
    foot.group = head.group;

    // On WardRqdNew1 the title is called QRLabel8, the name WardRqd and WardRqd1 give to their
    // price head. The hook that rewrites that head is therefore limited to those two kinds.
    const QString titleName = kind == DayListFormKind::WardRqdNew1 ? QStringLiteral("QRLabel8") : QStringLiteral("QRLabel1");
    AddLabel(head, titleName, 0, 2, w, QStringLiteral("福建省医疗机构门诊费用日清单"), F(12, true), kCentre, 7);
    if (isNew) {
        AddLabel(head, QStringLiteral("lbXM"), 0, 11, 12, QStringLiteral("姓名:"));
        AddField(head, QStringLiteral("XM0000"), 12, 11, 40);
        AddLabel(head, QStringLiteral("lbBLH"), 56, 11, 16, QStringLiteral("门诊号:"));
        AddField(head, QStringLiteral("BRBLH0"), 72, 11, 50);
        if (kind == DayListFormKind::WardRqdNew) {
            AddLabel(head, QStringLiteral("lbRQ"), 130, 11, 14, QStringLiteral("日期："));
            AddField(head, QStringLiteral("QDH000"), 144, 11, 30);
        }
    } else {
        // caption and field pairs over the width, in these shares
        const struct {
            const char* caption;
            const char* field;
            double share;
        } info[] = {{"病历号:", "BRBLH0", 50}, {"姓名:", "XM0000", 42}, {"性别:", "XB0000", 24}, {"日期：", "QDH000", 36}};
        // The shares add up to 152 and are scaled to the page: on WardRqd1, with 119.9 mm, the
        // first pair gets 39.4 mm. Each value takes what its measured caption leaves of the span.
        double x = 0;
        for (const auto& p : info) {
            const double span = w * p.share / 152;
            const QString caption = QString::fromUtf8(p.caption);
            const double cw = ReportTextWidthMm(caption, body) + 0.8;
            AddLabel(head, QStringLiteral("lb") + QLatin1String(p.field), x, 11, cw, caption, body);
            AddField(head, QLatin1String(p.field), x + cw, 11, span - cw, body);
            x += span;
        }
    }
    const double headTop = isNew ? 18 : 17.5;
    if (orfa) {
        // The widths add up to 101, which is why the right half and the middle rule stand at 101.
        const double half[6] = {34, 18, 9, 14, 10, 16};
        AddHalfHeads(head, 0, headTop, half, QStringLiteral("qrlbDJ_Head1"), body, 1);
        AddHalfHeads(head, 101, headTop, half, QStringLiteral("qrlbDJ_Head2"), body, 2);
        AddHalf(sub, 0, half, 1, body);
        AddHalf(sub, 101, half, 2, body);
        sub.add(ReportItem::MakeLine(QStringLiteral("lnMid"), {101, 0}, {101, sub.height}));
        foot.add(ReportItem::MakeLine(QStringLiteral("lnMid3"), {101, 0}, {101, 5}));
        // The closing line is made in a scratch band because AddHalf gives labels the height of
        // their band: 5 mm here, where the footer has 24. The finished labels are then copied into
        // the footer.
        ReportBand tmp;
        tmp.height = 5;
        AddHalf(tmp, 0, half, 3, body);
        AddHalf(tmp, 101, half, 4, body);
        for (const ReportItem& i : tmp.items) foot.add(i);
        foot.add(ReportItem::MakeLine(QStringLiteral("lnFoot"), {0, 5}, {w, 5}));
        AddLabel(foot, QStringLiteral("lbHJJE"), 0, 6.5, 20, QStringLiteral("合计金额:"), F(11, true));
        // Worked out when the footer prints, by which time next() has passed over all items; a
        // text set here would show the sum from before printing.
        foot.add(ReportItem::MakeCalc(QStringLiteral("qrlbHJJE00"), QRectF(20, 6.5, 30, 5),
                                      [st](ReportContext&) { return st->two.total.toString(2); }, F(11, true), kRight));
        AddLabel(foot, QStringLiteral("lbYuan"), 51, 6.5, 6, QStringLiteral("元"), F(11, true));
        foot.add(ReportItem::MakeCalc(QStringLiteral("QRLZFJE00"), QRectF(70, 6.5, 50, 5),
                                      [st](ReportContext&) {
                                          // Empty for categories 1 and 3. This category comes from
                                          // the lookup by MZID00, while the price captions in the
                                          // header go by FBBH00 of the list row.
                                          return st->category == 1 || st->category == 3 ? QString() : st->two.selfPay.toString(2);
                                      },
                                      F(11, true), kLeft));
        AddLabel(foot, QStringLiteral("qrlbYYMC"), 0, 13, 70, {}, body);
        AddLabel(foot, QStringLiteral("lbDYRQ"), 72, 13, 17, QStringLiteral("打印日期:"), body);
        AddLabel(foot, QStringLiteral("qrlbPrintTime"), 89, 13, 40, PrintTimeNow(), body);
        AddLabel(foot, QStringLiteral("lbCZY"), 140, 13, 14, QStringLiteral("操作员:"), body);
        AddLabel(foot, QStringLiteral("qrlbCZYXM"), 154, 13, 40, {}, body);

        ReportForm* form = &f;
        head.beforePrint = [st, form, items, categoryOf](ReportBand&, ReportContext& c) {
            // The captions are set before the early return below, so they are also renewed when
            // the header repeats on a new page.
            const bool insuredCategory = c.value(QStringLiteral("FBBH00")).toInt() == 1 || c.value(QStringLiteral("FBBH00")).toInt() == 3;
            for (const char* n : {"qrlbDJ_Head1", "qrlbDJ_Head2"})
                form->item(QString::fromLatin1(n))->text = insuredCategory ? QStringLiteral("单价") : QStringLiteral("单价/自付");
            // Without this return a page break inside a list would run start() again, and items
            // would print twice and the totals begin anew.
            if (st->setUpFor == c.recordNo) return true;  // the header again on a new page
            st->setUpFor = c.recordNo;
            // Must come before ReadItems, which reads just the items of the selected list.
            if (items) items->selectListOf(c);
            st->two.start(*form, ReadItems(items));
            const QVariant mzid = c.value(QStringLiteral("MZID00"));
            // A blank MZID00 or a missing lookup gives category 0, and the self-pay sum is then
            // printed.
            st->category = !mzid.toString().trimmed().isEmpty() && categoryOf ? categoryOf(mzid) : 0;
            return true;
        };
        // The band has no data source of its own in this layout; next() decides whether another
        // line prints and fills it first.
        sub.nextRow = [st, form](ReportContext&) { return st->two.next(*form); };
        return;
    }

    // one-column ward forms
    QList<Col> cols;
    if (isNew && kind == DayListFormKind::WardRqdNew) {
        cols = {{"日期", "QDH000", 16, kLeft},         {"项目编码", "GJBM00", 22, kLeft},   {"药品和医疗项目名称", "XMMC00", 44, kLeft},
                {"规格/说明", "XMGG00", 22, kCentre}, {"计量单位", "XMDW00", 14, kCentre}, {"单价", "XMDJ00", 18, kRight, "0.0000"},
                {"数量", "XMSL00", 14, kRight},       {"金额(元)", "HJJE00", 20, kRight, "0.00"}, {"自付(%)", "ZFBL00", 20, kRight, "0.00"}};
    } else if (isNew) {
        cols = {{"日期", "QDH000", 16, kLeft},
                {"药品或医疗  项目编码", "GJBM00", 22, kLeft},
                {"费用项目   名 称", "XMMC00", 44, kLeft},
                {"规格或 说  明", "XMGG00", 22, kLeft},
                {"计量 单位", "XMDW00", 14, kLeft},
                {"数量", "XMSL00", 14, kRight},
                {"单  价 (元)", "XMDJ00", 18, kRight, "0.0000"},
                {"总  额   (元)", "HJJE00", 20, kRight, "0.00"},
                {"医保自付 比例(%)", "ZFBL00", 20, kRight, "0.00"}};
    } else {
        // The widths below add up to 152.4, the printable width of WardRqd, where the factor is 1.
        // WardRqd1 has 119.9 mm, so the factor is about 0.787 and the 52 mm name column becomes
        // 40.9 mm.
        const double k = w / 152.4;
        cols = {{"项目名称", "XMMC00", 52 * k, kLeft},
                {"规格", "XMGG00", 26 * k, kCentre},
                {"单位", "XMDW00", 12 * k, kCentre},
                {"单价/自付", "XMDJ00", 24 * k, kRight, "0.0000", "QRLabel8"},
                {"数量", "XMSL00", 14 * k, kRight},
                {"金额(元)", "HJJE00", 24.4 * k, kRight, "0.00"}};
    }
    // Heads 10 mm high wrap their captions, as AddColumns does above 6 mm; the longer captions of
    // the new layouts rely on that.
    AddColumns(head, headTop, isNew ? 10 : 6, sub, cols, F(9), 0);
    if (items) {
        sub.data = items;
        // Points the items at the current list before its lines are read; without it the lines
        // would come from whichever list was selected last.
        sub.openDetail = [items](ReportContext& c) { items->selectListOf(c); };
    }
    sub.beforePrint = [st, kind](ReportBand&, ReportContext& c) {
        // Sums are gathered as each item line is about to print, after the header has cleared them
        // and before the footer shows them.
        const Money amount = Money::parse(c.text(QStringLiteral("HJJE00")));
        st->total += amount;
        st->reduced += Money::parse(c.text(QStringLiteral("GFJE00")));
        // WardRqd1 works the share out from amount and ratio, rounded per item to two places; the
        // other layouts add up ZFJE00 as the data gives it.
        st->selfPay += kind == DayListFormKind::WardRqd1
                           ? amount.times(Quantity::parse(c.text(QStringLiteral("ZFBL00"))), 2, RoundMode::HalfAway)
                           : Money::parse(c.text(QStringLiteral("ZFJE00")));
        return true;
    };
    head.beforePrint = [st, kind](ReportBand& b, ReportContext& c) {
        // Cleared only when the record changes: the header repeated on a following page must keep
        // what the earlier pages have summed.
        if (st->setUpFor != c.recordNo) {
            st->setUpFor = c.recordNo;
            st->total = st->selfPay = st->reduced = Money();
        }
        ReportForm* form = c.form;
        if (kind == DayListFormKind::WardRqd || kind == DayListFormKind::WardRqd1) {
            // For FBBH00 1 and 3 the self-pay part is hidden, except on WardRqd when
            // SF_MZQDSFXSJMJE is "Y". With 2 it shows on both layouts; with 1 it never shows on
            // WardRqd1.
            const int fb = c.value(QStringLiteral("FBBH00")).toInt();
            const bool showSelfPay =
                (fb != 1 && fb != 3) || (kind == DayListFormKind::WardRqd && On(LoadedParameters.SF_MZQDSFXSJMJE));
            b.item(QStringLiteral("QRLabel8"))->text = showSelfPay ? QStringLiteral("单价/自付") : QStringLiteral("单价");
            // These two stand in the footer, not in the header band at hand, so they are looked up
            // through the form. They are set on every header print, so one list's choice doesn't
            // carry over to the next.
            form->item(QStringLiteral("lbZFJE"))->text = showSelfPay ? QStringLiteral("自付金额:") : QString();
            form->item(QStringLiteral("sumZFJE00"))->visible = showSelfPay;
        }
        return true;
    };
    // Takes a member pointer, so each calculated item reads its sum from the state at print time
    // rather than its value while the form is built.
    auto sum = [st](Money WardState::*m) { return [st, m](ReportContext&) { return ((*st).*m).toString(2); }; };
    const ReportFontSpec bold = F(9, true);
    foot.add(ReportItem::MakeLine(QStringLiteral("lnFoot"), {0, 0}, {w, 0}));
    // This layout prints the total alone and leaves before the reduced and self-pay sums are
    // placed. Its operator and time labels also have names of their own, qrlbCZYXM1 and QRLabel9.
    if (kind == DayListFormKind::WardRqdNew1) {
        AddLabel(foot, QStringLiteral("lbHJJE"), 0, 1.5, 20, QStringLiteral("合计金额:"), bold);
        foot.add(ReportItem::MakeCalc(QStringLiteral("sumHJJE00"), QRectF(20, 1.5, 30, 5), sum(&WardState::total), bold, kRight));
        AddLabel(foot, QStringLiteral("lbYuan"), 51, 1.5, 6, QStringLiteral("元"), bold);
        AddLabel(foot, QStringLiteral("lbCZY"), 0, 8, 14, QStringLiteral("操作员:"));
        AddLabel(foot, QStringLiteral("qrlbCZYXM1"), 14, 8, 40, {});
        AddLabel(foot, QStringLiteral("lbDYSJ"), 100, 8, 17, QStringLiteral("打印时间:"));
        AddLabel(foot, QStringLiteral("QRLabel9"), 117, 8, 60, {});
        return;
    }
    AddLabel(foot, QStringLiteral("lbHJJE"), 0, 1.5, 20, QStringLiteral("合计金额:"), bold);
    foot.add(ReportItem::MakeCalc(QStringLiteral("sumHJJE00"), QRectF(20, 1.5, 26, 5), sum(&WardState::total), bold, kRight));
    double x = 52;
    if (kind == DayListFormKind::WardRqdNew) {
        AddLabel(foot, QStringLiteral("lbJMJE"), x, 1.5, 20, QStringLiteral("减免金额:"), bold);
        foot.add(ReportItem::MakeCalc(QStringLiteral("sumGFJE00"), QRectF(x + 20, 1.5, 26, 5), sum(&WardState::reduced), bold, kRight));
        // The extra sum moves the self-pay pair from 52 to 104 mm; on the other layouts it stays
        // at 52.
        x += 52;
    }
    AddLabel(foot, QStringLiteral("lbZFJE"), x, 1.5, 20, QStringLiteral("自付金额:"), bold);
    foot.add(ReportItem::MakeCalc(QStringLiteral("sumZFJE00"), QRectF(x + 20, 1.5, 26, 5), sum(&WardState::selfPay), bold, kRight));
    const double y = 8;
    double ox = 0;
    if (kind != DayListFormKind::WardRqdNew) {
        AddLabel(foot, QStringLiteral("qrlbYYMC"), 0, y, w * 0.55, {});
        ox = w * 0.55;
    }
    AddLabel(foot, QStringLiteral("lbCZY"), ox, y, 14, QStringLiteral("操作员:"));
    AddLabel(foot, QStringLiteral("qrlbCZYXM"), ox + 14, y, 30, {});
    // the print time under them on the ward pages, beside them on the wide one
    const double tx = kind == DayListFormKind::WardRqdNew ? 62 : 0, ty = kind == DayListFormKind::WardRqdNew ? y : y + 5;
    AddLabel(foot, QStringLiteral("lbDYSJ"), tx, ty, 17,
             kind == DayListFormKind::WardRqdNew ? QStringLiteral("打印时间:") : QStringLiteral("打印日期:"));
    AddLabel(foot, QStringLiteral("qrlbPrintTime"), tx + 17, ty, 38, PrintTimeNow());
    if (kind == DayListFormKind::WardRqdNew) {
        foot.beforePrint = [](ReportBand& b, ReportContext&) {
            // Read each time the footer prints. All but "N" shows the sum, so an empty setting
            // shows it as well.
            const bool reduced = LoadedParameters.SF_MZQDSFXSJMJE.trimmed() != u"N";
            const bool selfPay = LoadedParameters.SF_MZQDSFXSZFJE.trimmed() != u"N";
            b.item(QStringLiteral("lbJMJE"))->text = reduced ? QStringLiteral("减免金额:") : QString();
            b.item(QStringLiteral("sumGFJE00"))->visible = reduced;
            b.item(QStringLiteral("lbZFJE"))->text = selfPay ? QStringLiteral("自付金额:") : QString();
            b.item(QStringLiteral("sumZFJE00"))->visible = selfPay;
            return true;
        };
    }
}

// ---- one patient's forms ----------------------------------------------------------------------

// The patient line of the header: caption and label pairs from the left.
void AddInfoLine(ReportBand& b, double y, const QList<std::pair<QString, QString>>& pairs, const QList<double>& widths,
                 const ReportFontSpec& font = F(9)) {
    // Each pair needs its own entry in widths, which is indexed without a check. A pair without
    // caption gives its whole width to the label. The caption's name is built from the whole part
    // of y and the position, so two lines of one band must differ in whole millimetres.
    double x = 0;
    for (int i = 0; i < pairs.size(); ++i) {
        const auto& [caption, label] = pairs[i];
        const double cw = ReportTextWidthMm(caption, font) + 1;
        if (!caption.isEmpty()) AddLabel(b, QStringLiteral("lbInfo%1_%2").arg(int(y)).arg(i), x, y, cw, caption, font);
        AddLabel(b, label, x + (caption.isEmpty() ? 0 : cw), y, widths[i] - (caption.isEmpty() ? 0 : cw), {}, font);
        x += widths[i];
    }
}

// The margins come in the order top, bottom, left, right.
void SetPage(ReportForm& f, double w, double h, double t, double b, double l, double r) {
    f.pageWidthMm = w, f.pageHeightMm = h;
    f.marginTopMm = t, f.marginBottomMm = b, f.marginLeftMm = l, f.marginRightMm = r;
}

void MakeSummaryForm(ReportForm& f, DayListFormKind kind, const DayListRows& rows) {
    const bool xp = kind == DayListFormKind::SummaryXp;
    const bool small = kind == DayListFormKind::SummarySmall;
    // Printable widths are 129.5 mm for the small page and 189 mm for the others, each the exact
    // sum of its columns below.
    if (small) SetPage(f, 149.5, 115.6, 10, 10, 10, 10);
    else SetPage(f, 209.0, 145.0, 10, 10, 10, 10);
    f.data = rows.items;
    const double w = f.printableWidth();
    const QString sx = xp ? QStringLiteral("_XP") : QString();
    // The small header is higher because it has two patient lines and taller heads, which end at
    // 32 mm; the others end at 23.5 mm.
    ReportBand& head = f.addBand(ReportBand::PageHeader, small ? 33 : 24, QStringLiteral("PageHeaderBand1"));
    ReportBand& line = f.addBand(ReportBand::Detail, 5.5, QStringLiteral("DetailBand1"));
    ReportBand& sum = f.addBand(ReportBand::Summary, 14, QStringLiteral("SummaryBand1"));
    AddLabel(head, QStringLiteral("QRLabel1"), 0, 1, w, QStringLiteral("福建省医疗机构门诊费用明细信息"), F(12, true), kCentre, 7);
    double headTop = 17.5;
    if (small) {
        AddInfoLine(head, 10, {{QStringLiteral("病历号:"), QStringLiteral("qrlbMZH")},
                               {QStringLiteral("姓名:"), QStringLiteral("qrlbName")},
                               {QStringLiteral("性别:"), QStringLiteral("qrlbBRXB")}},
                    {55, 50, 24.5});
        // The first three pairs already fill the 129.5 mm, so the date gets a line to itself and
        // the heads move down to 23.5 mm.
        AddInfoLine(head, 16, {{QStringLiteral("日期:"), QStringLiteral("qrlbDate")}}, {w});
        headTop = 23.5;
    } else {
        AddInfoLine(head, 10, {{QStringLiteral("病历号:"), QStringLiteral("qrlbMZH") + sx},
                               {QStringLiteral("姓名:"), QStringLiteral("qrlbName") + sx},
                               {QStringLiteral("性别:"), QStringLiteral("qrlbBRXB") + sx},
                               {QStringLiteral("日期:"), QStringLiteral("qrlbDate") + sx}},
                    {55, 45, 24, w - 124});
    }
    // The price head has a different name on the XP layout, so code that changes its caption has
    // to ask for the right one.
    const char* priceName = xp ? "QRLabelZFJE_XP" : "QRLabel8";
    QList<Col> cols;
    if (xp) {
        cols = {{"费用日期", "QDH000", 18, kLeft},      {"国家编码", "GJBM00", 24, kLeft},
                {"药品或医疗项目名称", "XMMC00", 45, kLeft}, {"规格", "XMGG00", 22, kCentre},
                {"计量单位", "XMDW00", 16, kCentre},    {"单价(元)/自付", "XMDJ00", 24, kRight, "0.0000", priceName},
                {"数量", "XMSL00", 16, kRight},         {"金额(元)", "HJJE00", 24, kRight, "0.00"}};
    } else if (small) {
        cols = {{"票据项目", "FPXMMC", 18, kLeft},     {"药品或医疗项目名称", "XMMC00", 38, kLeft},
                {"规格", "XMGG00", 17, kCentre},       {"单位", "XMDW00", 10, kCentre},
                {"单价(元)/自付", "XMDJ00", 18, kRight, "0.0000", priceName},
                {"数量", "XMSL00", 12, kRight},        {"金额(元)", "HJJE00", 16.5, kRight, "0.00"}};
    } else {
        cols = {{"票据项目", "FPXMMC", 22, kLeft},     {"药品或医疗项目名称", "XMMC00", 55, kLeft},
                {"规格", "XMGG00", 25, kCentre},       {"计量单位", "XMDW00", 16, kCentre},
                {"单价(元)/自付", "XMDJ00", 26, kRight, "0.0000", priceName},
                {"数量", "XMSL00", 17, kRight},        {"金额(元)", "HJJE00", 28, kRight, "0.00"}};
    }
    AddColumns(head, headTop, small ? 8.5 : 6, line, cols, F(9));
    // Heads are told from the title and the patient lines by their top edge; the 0.01 allows for
    // rounding in the stored position.
    if (small) {
        // the small page's heads: two lines where a caption is wider than its column
        for (ReportItem& i : head.items)
            if (i.rect.top() >= headTop - 0.01) i.wordWrap = true;
    }
    sum.add(ReportItem::MakeLine(QStringLiteral("lnSum"), {0, 0}, {w, 0}));
    AddLabel(sum, QStringLiteral("lbHJJE"), 0, 1.5, 20, QStringLiteral("合计金额:"), F(11, true));
    // Spelled with a small "_xp" here and on the next label, while the labels using sx end in
    // "_XP".
    AddLabel(sum, xp ? QStringLiteral("qrlbSumAmount_xp") : QStringLiteral("qrlbSumAmount"), 20, 1.5, 40, {}, F(11, true));
    AddLabel(sum, xp ? QStringLiteral("qrlbzfje00_xp") : QStringLiteral("qrlbzfje00"), 62, 1.5, w - 62, {}, F(11, true));
    AddLabel(sum, QStringLiteral("qrlbYYMC") + sx, 0, 8, w / 2, {});
    AddLabel(sum, QStringLiteral("lbCZY"), w / 2, 8, 14, QStringLiteral("操作员:"));
    AddLabel(sum, QStringLiteral("qrlbCZYXM") + sx, w / 2 + 14, 8, w / 2 - 14, {});
}

void MakeOvraSmall(ReportForm& f, const DayListRows& rows) {
    SetPage(f, 144.9, 255.3, 10, 10, 8, 10);
    f.data = rows.items;
    const double w = f.printableWidth();
    ReportBand& title = f.addBand(ReportBand::Title, 24, QStringLiteral("TitleBand1"));
    ReportBand& line = f.addBand(ReportBand::Detail, 5.5, QStringLiteral("DetailBand1"));
    ReportBand& sum = f.addBand(ReportBand::Summary, 14, QStringLiteral("SummaryBand1"));
    AddLabel(title, QStringLiteral("QRLabel1"), 0, 1, w, QStringLiteral("福建省医疗机构门诊费用清单"), F(12, true), kCentre, 7);
    AddInfoLine(title, 10, {{QStringLiteral("病历号:"), QStringLiteral("qrlbMZH")},
                            {QStringLiteral("性别:"), QStringLiteral("qrlbBRXB")},
                            {QStringLiteral("姓名:"), QStringLiteral("qrlbName")},
                            {QStringLiteral("日期:"), QStringLiteral("qrlbDate")}},
                {36, 18, 28, w - 82});
    // The columns fill the 126.9 mm between the margins. No column has a mask here, whereas the
    // summary layouts give price and amount one.
    AddColumns(title, 17.5, 6, line,
               {{"项目名称", "XMMC00", 40, kLeft},
                {"规格", "XMGG00", 20, kLeft},
                {"单位", "XMDW00", 10, kLeft},
                {"单价/自付", "XMDJ00", 22, kRight, "", "QRLabel8"},
                {"数量", "XMSL00", 14, kRight},
                {"金额(元)", "HJJE00", 20.9, kRight}},
               F(9));
    sum.add(ReportItem::MakeLine(QStringLiteral("lnSum"), {0, 0}, {w, 0}));
    AddLabel(sum, QStringLiteral("lbHJJE"), 0, 1.5, 20, QStringLiteral("合计金额:"), F(11, true));
    AddLabel(sum, QStringLiteral("qrlbSumAmount"), 20, 1.5, 30, {}, F(11, true));
    AddLabel(sum, QStringLiteral("qrlbzfje00"), 52, 1.5, w - 52, {}, F(11, true));
    AddLabel(sum, QStringLiteral("qrlbYYMC"), 0, 8, 40, {});
    AddLabel(sum, QStringLiteral("lbDYSJ"), 40, 8, 17, QStringLiteral("打印时间:"));
    AddLabel(sum, QStringLiteral("qrlbPrintTime"), 57, 8, 36, PrintTimeNow());
    AddLabel(sum, QStringLiteral("lbCZY"), 94, 8, 14, QStringLiteral("操作员:"));
    AddLabel(sum, QStringLiteral("qrlbCZYXM"), 108, 8, w - 108, {});
}

void MakeOvra(ReportForm& f, const DayListRows& rows) {
    SetPage(f, 215.1, 270.2, 10, 10, 3, 3);
    const double w = f.printableWidth();
    const ReportFontSpec body = F(8);
    const double half[6] = {34, 20, 9, 16, 10, 15.5};
    // Half widths add up to 104.5, so the right half begins where the left one ends; both together
    // take 209 of the 209.1 mm.
    const double mid = 104.5;
    ReportBand& title = f.addBand(ReportBand::Title, 24, QStringLiteral("TitleBand1"));
    // A band without height that exists for its hook: it prepares the items before the line band
    // asks for its first row.
    ReportBand& start = f.addBand(ReportBand::Detail, 0, QStringLiteral("DetailBand0"));
    ReportBand& line = f.addBand(ReportBand::SubDetail, 5, QStringLiteral("DetailBand1"));
    ReportBand& sum = f.addBand(ReportBand::Summary, 24, QStringLiteral("SummaryBand1"));
    AddLabel(title, QStringLiteral("QRLabel1"), 0, 1, w, QStringLiteral("福建省医疗机构门诊费用清单"), F(12, true), kCentre, 7);
    AddInfoLine(title, 10, {{QStringLiteral("病历号:"), QStringLiteral("qrlbMZH")},
                            {QStringLiteral("姓名:"), QStringLiteral("qrlbName")},
                            {QStringLiteral("性别:"), QStringLiteral("qrlbBRXB")}},
                {60, 50, 30});
    AddLabel(title, QStringLiteral("QRLabel4"), 145, 10, 10, QStringLiteral("日期:"));
    AddLabel(title, QStringLiteral("qrlbDate"), 155, 10, w - 155, {});
    // the heads are header lines (9 pt); only the item lines are 8 pt
    AddHalfHeads(title, 0, 17.5, half, QStringLiteral("QRLabel8"), F(9), 1);
    AddHalfHeads(title, mid, 17.5, half, QStringLiteral("QRLabel19"), F(9), 2);
    AddHalf(line, 0, half, 1, body);
    AddHalf(line, mid, half, 2, body);
    line.add(ReportItem::MakeLine(QStringLiteral("lnL"), {0, 0}, {0, 5}));
    line.add(ReportItem::MakeLine(QStringLiteral("lnMid"), {mid, 0}, {mid, 5}));
    line.add(ReportItem::MakeLine(QStringLiteral("lnR"), {w, 0}, {w, 5}));
    ReportBand tmp;
    tmp.height = 5;
    AddHalf(tmp, 0, half, 3, body);
    AddHalf(tmp, mid, half, 4, body);
    for (const ReportItem& i : tmp.items) sum.add(i);
    sum.add(ReportItem::MakeLine(QStringLiteral("lnMid3"), {mid, 0}, {mid, 5}));
    sum.add(ReportItem::MakeFrame(QStringLiteral("frSum"), QRectF(0, 5, w, 7)));
    AddLabel(sum, QStringLiteral("lbHJJE"), 2, 6, 22, QStringLiteral("合计金额:"), F(11, true));
    // An ordinary label to be filled by name, unlike the ward footer's calculated sum; the totals
    // TwoColumns gathers are not printed by this layout.
    AddLabel(sum, QStringLiteral("qrlbSumAmount"), 24, 6, 36, {}, F(11, true), kRight);
    AddLabel(sum, QStringLiteral("qrlbzfje00"), 64, 6, w - 66, {}, F(11, true));
    AddLabel(sum, QStringLiteral("qrlbYYMC"), 0, 14, 70, {});
    AddLabel(sum, QStringLiteral("lbDYSJ"), 72, 14, 17, QStringLiteral("打印时间:"));
    AddLabel(sum, QStringLiteral("qrlbPrintTime"), 89, 14, 40, PrintTimeNow());
    AddLabel(sum, QStringLiteral("lbCZY"), 140, 14, 14, QStringLiteral("操作员:"));
    AddLabel(sum, QStringLiteral("qrlbCZYXM"), 154, 14, w - 154, {});
    // Shared by both hooks: the start band's hook fills it and the line band's hook uses it up. It
    // lives as long as either hook.
    auto two = std::make_shared<TwoColumns>();
    two->zeroAmountWhenEmpty = true;
    ReportForm* form = &f;
    ReportDataSource* items = rows.items;
    // each generation starts again: the count, the closing line and the position
    start.beforePrint = [two, form, items](ReportBand&, ReportContext&) {
        two->start(*form, ReadItems(items));
        // The start band itself never prints; its work is done once the items are loaded.
        return false;
    };
    line.nextRow = [two, form](ReportContext&) { return two->next(*form); };
}

void MakeOutpatientForm(ReportForm& f, DayListFormKind kind, const DayListRows& rows) {
    f.data = rows.items;
    const bool isNew = kind == DayListFormKind::MzRqdNew || kind == DayListFormKind::MzRqdNew1;
    if (kind == DayListFormKind::MzRqd) SetPage(f, 208.2, 91.8, 10, 10, 10, 10);
    else if (isNew) SetPage(f, 210.0, 145.0, 10, 10, 10, 10);
    else SetPage(f, 135.2, 195.0, 10, 10, 5, 5);
    const double w = f.printableWidth();
    ReportBand& head = f.addBand(ReportBand::PageHeader, 24, QStringLiteral("PageHeaderBand1"));
    ReportBand& line = f.addBand(ReportBand::Detail, isNew ? 8 : 5.5, QStringLiteral("DetailBand1"));
    ReportBand& sum = f.addBand(ReportBand::Summary, 16, QStringLiteral("SummaryBand1"));
    const QString titleName = kind == DayListFormKind::MzRqdNew1 ? QStringLiteral("QRLabel17") : QStringLiteral("QRLabel1");
    AddLabel(head, titleName, 0, 1, w, QStringLiteral("福建省医疗机构门诊费用日清单"), F(12, true), kCentre, 7);
    // The usual place of the heads; the cases below move them where the patient lines or the
    // captions need more room, and enlarge the header band with them.
    double headTop = 16.5, headHeight = 6;
    QList<Col> cols;
    switch (kind) {
    case DayListFormKind::MzRqd:
        AddInfoLine(head, 9, {{QStringLiteral("病历号:"), QStringLiteral("qrlbMZH")},
                              {QStringLiteral("姓名:"), QStringLiteral("qrlbName")},
                              {QStringLiteral("性别:"), QStringLiteral("qrlbBRXB")}},
                    {60, 50, 30});
        // Caption and date are placed one by one under fixed names because SetDayListDateCaption
        // may widen the caption to the left, up against the date.
        AddLabel(head, QStringLiteral("QRLabel4"), 142, 9, 10, QStringLiteral("日期:"));
        AddLabel(head, QStringLiteral("qrlbDate"), 152, 9, w - 152, {});
        AddInfoLine(head, 14.5, {{QStringLiteral("时间段:"), QStringLiteral("qrlbSJD")}}, {w});
        // The period line takes the space down to 19.5 mm, so the heads start at 20 and end at 26,
        // inside the enlarged band.
        headTop = 20, head.height = 26.5;
        cols = {{"药品或医疗项目名称", "XMMC00", 60, kLeft},
                {"规格", "XMGG00", 30, kCentre},
                {"计量单位", "XMDW00", 18, kCentre},
                {"单价/自付", "XMDJ00", 28, kRight, "0.0000", "QRLabel8"},
                {"数量", "XMSL00", 22, kRight},
                {"金额(元)", "HJJE00", 30.2, kRight, "0.00"}};
        break;
    case DayListFormKind::MzRqdNew:
        AddLabel(head, QStringLiteral("lbXM"), 0, 9, 11, QStringLiteral("姓名:"));
        AddLabel(head, QStringLiteral("qrlbName"), 11, 9, 40, {});
        AddLabel(head, QStringLiteral("lbMZH"), 55, 9, 15, QStringLiteral("门诊号:"));
        AddLabel(head, QStringLiteral("qrlbMZH"), 70, 9, 50, {});
        AddLabel(head, QStringLiteral("QRLabel4"), 125, 9, 18, QStringLiteral("日期:"));
        AddLabel(head, QStringLiteral("qrlbDate"), 143, 9, w - 143, {});
        cols = {{"日期", "QDH000", 16, kLeft},         {"项目编码", "GJBM00", 22, kLeft},   {"药品和医疗项目名称", "XMMC00", 44, kLeft},
                {"规格/说明", "XMGG00", 22, kCentre}, {"计量单位", "XMDW00", 14, kCentre}, {"单价", "XMDJ00", 18, kRight, "0.0000", "QRLabel8"},
                {"数量", "XMSL00", 14, kRight},       {"金额(元)", "HJJE00", 20, kRight, "0.00"}, {"自付(%)", "ZFBL00", 20, kRight, "0.00"}};
        break;
    case DayListFormKind::MzRqdNew1:
        AddLabel(head, QStringLiteral("lbXM"), 0, 9, 11, QStringLiteral("姓名:"));
        AddLabel(head, QStringLiteral("qrlbName1"), 11, 9, 40, {});
        AddLabel(head, QStringLiteral("lbMZH"), 55, 9, 15, QStringLiteral("门诊号:"));
        AddLabel(head, QStringLiteral("qrlbMZH1"), 70, 9, 60, {});
        // Two-line captions need 10 mm; heads from 16.5 then end at 26.5, so the band grows to 27.
        headHeight = 10, head.height = 27;
        cols = {{"日期", "QDH000", 16, kLeft},
                {"药品或医疗  项目编码", "GJBM00", 22, kLeft},
                {"费用项目   名 称", "XMMC00", 44, kLeft},
                {"规格或 说  明", "XMGG00", 22, kCentre},
                {"计量 单位", "XMDW00", 14, kCentre},
                {"数量", "XMSL00", 14, kRight},
                {"单  价 (元)", "XMDJ00", 18, kRight, "0.0000"},
                {"总   额  (元)", "HJJE00", 20, kRight, "0.00"},
                {"医保自付 比例(%)", "ZFBL00", 20, kRight, "0.00"}};
        break;
    default:  // Wyvo
        AddInfoLine(head, 9, {{QStringLiteral("病历号:"), QStringLiteral("qrlbMZH")},
                              {QStringLiteral("姓名:"), QStringLiteral("qrlbName")},
                              {QStringLiteral("性别:"), QStringLiteral("qrlbBRXB")},
                              {QStringLiteral("年龄:"), QStringLiteral("qrlbNL")}},
                    {44, 38, 20, w - 102});
        cols = {{"项目名称", "XMMC00", 34, kLeft},   {"规格", "XMGG00", 16, kCentre},
                {"单位", "XMDW00", 10, kCentre},     {"单价", "XMDJ00", 17, kRight, "0.0000", "QRLabel8"},
                {"数量", "XMSL00", 13, kRight},      {"金额(元)", "HJJE00", 17, kRight, "0.00"},
                {"自付比例", "ZFBL00", 18.2, kRight, "0.00"}};
        break;
    }
    // Comes after the switch because it needs the final columns and head position, and before the
    // lookups of line items below, which only then exist.
    AddColumns(head, headTop, headHeight, line, cols, F(9));
    line.add(ReportItem::MakeLine(QStringLiteral("lnL"), {0, 0}, {0, line.height}));
    line.add(ReportItem::MakeLine(QStringLiteral("lnR"), {w, 0}, {w, line.height}));
    if (isNew) {
        // fixed size, wrapping, not stretching: the blanks below give them places to break
        for (const char* n : {"GJBM00", "XMMC00", "XMGG00"}) line.item(QString::fromLatin1(n))->wordWrap = true;
    }
    if (kind == DayListFormKind::MzRqdNew) {
        auto blanks = [](int every) {
            // The count is captured by value, since the hook runs long after this function has
            // returned. It changes the text being printed, not the data.
            return [every](ReportItem&, QString& text, ReportContext&) { text = InsertBreakBlanks(text, every); };
        };
        line.item(QStringLiteral("XMMC00"))->beforePrint = blanks(11);  // QRDBText1Print
        line.item(QStringLiteral("XMGG00"))->beforePrint = blanks(11);  // QRDBText2Print
        line.item(QStringLiteral("GJBM00"))->beforePrint = blanks(12);  // QRDBText7Print
    }
    const ReportFontSpec big = F(11, true);
    sum.add(ReportItem::MakeFrame(QStringLiteral("frSum"), QRectF(0, 0, w, 7)));
    switch (kind) {
    case DayListFormKind::MzRqd:
        AddLabel(sum, QStringLiteral("lbHJJE"), 2, 1, 22, QStringLiteral("合计金额:"), big);
        AddLabel(sum, QStringLiteral("qrlbSumAmount"), 24, 1, 40, {}, big);
        AddLabel(sum, QStringLiteral("qrlbzfje00"), 66, 1, w - 68, {}, big);
        AddLabel(sum, QStringLiteral("qrlbYYMC"), 0, 8, 80, {});
        AddLabel(sum, QStringLiteral("lbCZY"), 90, 8, 14, QStringLiteral("操作员:"));
        AddLabel(sum, QStringLiteral("qrlbCZYXM"), 104, 8, w - 104, {});
        AddLabel(sum, QStringLiteral("qrlbFYRQ00"), 0, 13, w, {});
        // The label at 13 mm is 5 mm high and so ends at 18, below the usual 16.
        sum.height = 18;
        break;
    case DayListFormKind::MzRqdNew:
        AddLabel(sum, QStringLiteral("qrlbJFJE"), 2, 1, 44, {});
        AddLabel(sum, QStringLiteral("QrlbZHYE"), 46, 1, 44, {});
        AddLabel(sum, QStringLiteral("lbHJJE"), 92, 1, 22, QStringLiteral("合计金额:"), big);
        AddLabel(sum, QStringLiteral("qrlbSumAmount"), 114, 1, 30, {}, big);
        AddLabel(sum, QStringLiteral("qrlbJMJE"), 146, 1, w - 148, {});
        AddLabel(sum, QStringLiteral("lbCZY"), 0, 8.5, 14, QStringLiteral("操作员:"));
        AddLabel(sum, QStringLiteral("qrlbCZYXM"), 14, 8.5, 50, {});
        AddLabel(sum, QStringLiteral("lbDYSJ"), 100, 8.5, 17, QStringLiteral("打印时间:"));
        AddLabel(sum, QStringLiteral("qrlbPrintTime"), 117, 8.5, 50, PrintTimeNow());
        break;
    case DayListFormKind::MzRqdNew1:
        // Value labels of this layout end in "1", as in qrlbSumAmount1 and qrlbCZYXM1, so code
        // filling MzRqdNew by name does not reach them.
        AddLabel(sum, QStringLiteral("QrlbZHYE1"), 2, 1, 80, {});
        AddLabel(sum, QStringLiteral("lbHJJE"), 92, 1, 22, QStringLiteral("合计金额:"), big);
        AddLabel(sum, QStringLiteral("qrlbSumAmount1"), 114, 1, w - 116, {}, big);
        AddLabel(sum, QStringLiteral("lbCZY"), 0, 8.5, 14, QStringLiteral("操作员:"));
        AddLabel(sum, QStringLiteral("qrlbCZYXM1"), 14, 8.5, 50, {});
        AddLabel(sum, QStringLiteral("lbDYSJ"), 100, 8.5, 17, QStringLiteral("打印时间:"));
        // Stays empty until it is filled by name, while MzRqdNew puts the building time in its own
        // label at once.
        AddLabel(sum, QStringLiteral("qrlbDate1"), 117, 8.5, 60, {});
        break;
    default:
        AddLabel(sum, QStringLiteral("lbHJJE"), 2, 1, 22, QStringLiteral("合计金额:"), big);
        AddLabel(sum, QStringLiteral("qrlbSumAmount"), 24, 1, w - 26, {}, big, kRight);
        AddLabel(sum, QStringLiteral("qrlbYYMC"), 0, 8, 66, QStringLiteral("结算日期：2004年12月12日 10:30:01"));
        AddLabel(sum, QStringLiteral("QRLabel14"), 66, 8, w - 66, QStringLiteral("打印日期:"));
        AddLabel(sum, QStringLiteral("lbCZY"), 0, 12.5, 14, QStringLiteral("操作员:"));
        AddLabel(sum, QStringLiteral("qrlbCZYXM"), 14, 12.5, 40, {});
        break;
    }
}

}  // namespace daylist_forms

bool IsWardDayListForm(DayListFormKind kind) {
    // A new ward kind must be listed here as well: this switch answers false for unknown kinds,
    // whereas MakeDayListForm sends them to the ward maker.
    switch (kind) {
    case DayListFormKind::WardRqd:
    case DayListFormKind::WardRqd1:
    case DayListFormKind::WardRqdNew:
    case DayListFormKind::WardRqdNew1:
    case DayListFormKind::WardRqdOrfa: return true;
    default: return false;
    }
}

DayListItems::DayListItems(QStringList fields) : fields_(std::move(fields)) {}

QString DayListItems::keyOf(const std::function<QVariant(const QString&)>& value) {
    // Four fields tie items to their list. The separator after each keeps "1","23" apart from
    // "12","3".
    QString k;
    for (const char* f : {"QDH000", "MZID00", "XM0000", "GHID00"}) {
        // numbers as the database writes them: "1001" and "1001.0" are one patient
        const QVariant v = value(QString::fromLatin1(f));
        QString t = v.toString().trimmed();
        // Only texts with a point and a final "0" or "." are looked at. "1001.0" becomes "1001",
        // "1001.50" stays because it is no whole number, and a name fails the conversion and stays
        // too. The number passes through a double, which is exact for whole numbers up to 2^53.
        if (t.contains(u'.') && !t.isEmpty() && (t.back() == u'0' || t.back() == u'.')) {
            bool ok = false;
            const double d = t.toDouble(&ok);
            if (ok && d == std::floor(d)) t = QString::number(qint64(d));
        }
        k += t + u'\x1f';
    }
    return k;
}

void DayListItems::append(const QVariantList& row) {
    // The key table stores positions in rows_, so rows may be added but not removed or reordered.
    const int index = static_cast<int>(rows_.size());
    rows_ << row;
    byKey_[keyOf([&](const QString& f) {
        // The lookup is case-sensitive, so the key fields must be given in capitals. A field the
        // items lack counts as blank and matches only lists where it is blank too.
        const int c = static_cast<int>(fields_.indexOf(f));
        return c >= 0 ? row.value(c) : QVariant();
    })] << index;
}

void DayListItems::selectKey(const QString& key) {
    // An unknown key selects nothing, and Value then gives null for every field. Selecting also
    // goes back to the first item.
    selected_ = byKey_.value(key);
    pos_ = 0;
}

void DayListItems::selectListOf(const ReportContext& listRow) {
    // The key is read from the form's main data when there is any; the context's own value serves
    // only without it. Both sides go through keyOf, so their numbers are written alike.
    ReportDataSource* master = listRow.form ? listRow.form->data : nullptr;
    selectKey(keyOf([&](const QString& f) { return master ? master->Value(f) : listRow.value(f); }));
}

QVariant DayListItems::Value(const QString& name) const {
    // Past the last item, or with nothing selected, the answer is null rather than an error.
    if (pos_ >= selected_.size()) return {};
    for (int c = 0; c < fields_.size(); ++c)
        if (fields_[c].compare(name, Qt::CaseInsensitive) == 0) return rows_[selected_[pos_]].value(c);
    return {};
}

std::unique_ptr<ReportForm> MakeDayListForm(DayListFormKind kind, const DayListRows& rows) {
    auto f = std::make_unique<ReportForm>();
    f->title = QStringLiteral("门诊费用日清单");
    f->printIfEmpty = true;
    // The fullest layouts add four bands. Going beyond eight could move the bands in memory and
    // leave those references dangling.
    f->bands.reserve(8);  // the makers hold references to the bands they add
    switch (kind) {
    case DayListFormKind::Summary:
    case DayListFormKind::SummaryXp:
    case DayListFormKind::SummarySmall: daylist_forms::MakeSummaryForm(*f, kind, rows); break;
    case DayListFormKind::OvraSmall: daylist_forms::MakeOvraSmall(*f, rows); break;
    case DayListFormKind::Ovra: daylist_forms::MakeOvra(*f, rows); break;
    case DayListFormKind::MzRqd:
    case DayListFormKind::MzRqdNew:
    case DayListFormKind::MzRqdNew1:
    case DayListFormKind::MzRqdWyvo: daylist_forms::MakeOutpatientForm(*f, kind, rows); break;
    default: daylist_forms::MakeWardForm(*f, kind, rows); break;
    }
    // Handing over the pointer doesn't move the form, and some hooks hold its address, so the form
    // must stay where it was created.
    return f;
}

void SetDayListDateCaption(ReportForm& f, const QString& text) {
    ReportItem* caption = f.item(QStringLiteral("QRLabel4"));
    // Layouts without a QRLabel4, such as the summary ones, are left as they are.
    if (!caption) return;
    caption->text = text;
    const ReportItem* date = f.item(QStringLiteral("qrlbDate"));
    // about 3.6 mm a character at the forms' caption sizes, never under 20 mm once it grows
    const double width = std::max(20.0, 3.6 * static_cast<double>(text.size() - 1) + 2);
    // The caption only ever grows. Three characters, as in the built-in caption, keep their box;
    // eight ask for 3.6 * 7 + 2 = 27.2 mm.
    if (date && text.size() > 3 && caption->rect.width() < width) {
        // The right edge is fixed at the start of the date and the box grows leftwards: on MzRqd,
        // with the date at 152 mm, 27.2 mm of caption start at 124.8.
        caption->rect = QRectF(date->rect.left() - width, caption->rect.top(), width, caption->rect.height());
        caption->align = Qt::AlignRight | Qt::AlignVCenter;  // close to its date, as the short caption stands
    }
}

QString InsertBreakBlanks(const QString& text, int every) {
    // Zero or less means no blanks, and also keeps the division below from dividing by zero.
    if (every <= 0) return text;
    // by characters, not UTF-16 units, so a rare character outside the basic plane counts once
    QList<uint> chars = text.toUcs4();
    // Works from the back, so positions still to come aren't shifted. 25 characters with 11 get
    // blanks at 22 and then at 11; exactly 11 characters get one at the end. Blanks already in the
    // text count like other characters.
    for (qsizetype j = chars.size() / every; j >= 1; --j) chars.insert(j * every, uint(u' '));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size());
}
