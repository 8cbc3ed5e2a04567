/*
 * Reads the data for the template-driven day list prints and builds their default layouts.
 * ReadSets picks the statements for a kind and returns two sets, a head set and an item set whose
 * master names the head set. Real prints and the template check share these statements, the check
 * adding a false condition so that the columns come back without rows. The later half assembles
 * default documents from a fixed page, a head band, an item band and a footer. Their texts refer
 * to the sets by name, so the field names in the SQL, the column table and the bracketed
 * references must stay in step.
 */
#include "printing/daylists/daylisttemplate.h"

#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "printing/daylists/daylistwindow.h"
#include "printing/printframe.h"

namespace {

// The bracketed references of the default templates spell out these two set names again, as in
// [MZBRXX.XM0000], so a name changed here must be changed there too.
const QString kMaster = QStringLiteral("MZBRXX");
const QString kDetail = QStringLiteral("MZQDMX");

// The rows of a statement as a data set, field names upper-cased, values as texts.
TemplateDataSet ReadSet(DbQuery& q, const QString& name, const QString& sql, const DbBinds& binds) {
    TemplateDataSet s;
    s.name = name;
    q.SetSql(sql);
    for (const auto& [n, v] : binds) q.Bind(n, v);
    q.Open();
    // The names are taken before the row loop, so a statement that finds nothing still yields its
    // fields. DayListTemplateFields depends on this.
    for (int i = 0; i < q.FieldCount(); ++i) s.fields << q.FieldName(i).toUpper();
    for (; !q.Eof(); q.Next()) {
        QStringList row;
        row.reserve(s.fields.size());
        // Values go in column order, so a value's position in its row is its field's position in
        // `fields`.
        for (int i = 0; i < q.FieldCount(); ++i) row << q.Field(i).AsString();
        s.rows << row;
    }
    // ReadSets runs its second statement on this same query object, so the first one is closed
    // here.
    q.Close();
    return s;
}

// Shared by both summary statements, which must therefore use the alias v. Both ends of the period
// count: 1 to 3 March 2024 binds 20240301 and 20240303. Patient number and name must both match.
const QString kPeriod = QStringLiteral(
    " where v.QDH000 >= :lvQDH000 and v.QDH000 <= :lvQDH001 and v.MZID00 = :lvMZID00 and v.XM0000 = :lvXM0000");

// The names here must be those in kPeriod. MZID00 goes through text into a number, and a missing
// or unreadable value becomes 0.
DbBinds PeriodBinds(const QVariantMap& list, const QDate& from, const QDate& to) {
    return {{QStringLiteral("lvQDH000"), from.toString(QStringLiteral("yyyyMMdd"))},
            {QStringLiteral("lvQDH001"), to.toString(QStringLiteral("yyyyMMdd"))},
            {QStringLiteral("lvMZID00"), list.value(QStringLiteral("MZID00")).toString().toLongLong()},
            {QStringLiteral("lvXM0000"), list.value(QStringLiteral("XM0000")).toString()}};
}

// There is no group by, so exactly one row comes back even when nothing matches. In that case
// coalesce turns the sums into 0, while the max and min columns are null. The max on text columns
// serves to get one value out of many rows.
QString SummaryHead() {
    return QStringLiteral(
               "select max(v.XM0000) as XM0000, max(v.XB0000) as XB0000, max(v.BRBLH0) as BRBLH0, max(v.CZYXM0) as CZYXM0,"
               " coalesce(sum(v.HJJE00), 0) as HJJE00, max(v.CZRQ00) as MAXRQ0, min(v.CZRQ00) as MINRQ0,"
               " coalesce(sum(v.ZFJE00), 0) as ZFJE00, max(v.FBBH00) as FBBH00, max(v.QDHZYH) as QDHZYH from VW_SF_RQD000 v") +
           kPeriod;
}

// Price and self-pay share are part of the group, so one item charged at two prices gives two
// lines. A group whose quantities cancel out, such as 2 and -2, is dropped by the having clause.
// ReadSets searches this text for " group by" to insert its condition, so those words must stay,
// and appear once.
QString SummaryItems() {
    return QStringLiteral(
               "select trim(v.GJBM00) as GJBM00, v.XMMC00, v.XMGG00, v.XMDW00, v.XMDJ00, sum(v.XMSL00) as XMSL00,"
               " sum(v.HJJE00) as HJJE00, trim(v.FPXMMC) as FPXMMC, trim(v.BH0000::text) as FPXMBH, v.ZFBL00 from VW_SF_RQDMX8 v") +
           kPeriod +
           QStringLiteral(" group by v.GJBM00, v.XMMC00, v.XMGG00, v.XMDW00, v.XMDJ00, v.ZFBL00, v.FPXMMC, v.BH0000"
                          " having sum(v.XMSL00) <> 0 order by trim(v.FPXMMC), v.XMMC00");
}

// One aggregate row like the summary's head, but chosen by patient and settlement instead of by
// days. MINRQ0 and MAXRQ0 come from the same column and give the date range that the default
// invoice layout prints.
QString InvoiceHead() {
    return QStringLiteral(
        "select max(v.QDH000) as QDH000, max(v.MZID00) as MZID00, max(v.MZH000) as MZH000, max(v.XM0000) as XM0000,"
        " max(v.XB0000) as XB0000, max(v.QDHZYH) as QDHZYH, max(v.BRBLH0) as BRBLH0, sum(v.HJJE00) as HJJE00,"
        " max(v.CZYXM0) as CZYXM0, max(v.CZRQ00) as CZRQ00, max(v.CZRQ00) as MAXRQ0, min(v.CZRQ00) as MINRQ0,"
        " sum(v.ZFJE00) as ZFJE00, max(v.FBBH00) as FBBH00, max(v.QDRQSJ) as QDRQSJ from VW_SF_FPRQD0 v"
        " where v.MZID00 = :lvMZID00 and v.JZDH00 = :lvJZDH00");
}

// `none` is put between the where conditions and the group by, so it must be empty or start with "
// and".
QString InvoiceItems(const QString& none) {
    return QStringLiteral(
               "select trim(v.GJBM00) as GJBM00, v.XMMC00, v.XMGG00, v.XMDW00, v.XMDJ00, sum(v.XMSL00) as XMSL00,"
               " sum(v.HJJE00) as HJJE00, v.FPXMMC, v.BH0000 as FPXMBH, v.ZFBL00 from VW_SF_RQDMX8 v"
               " where v.MZID00 = :lvMZID00 and v.JZDH00 = :lvJZDH00") +
           none +
           QStringLiteral(" group by v.GJBM00, v.XMMC00, v.XMGG00, v.XMDW00, v.XMDJ00, v.ZFBL00, v.FPXMMC, v.BH0000"
                          " having sum(v.XMSL00) <> 0 order by v.BH0000, v.XMMC00");
}

QList<TemplateDataSet> ReadSets(DbQuery& q, DayListTemplateKind kind, const QVariantMap& list, const TDayListConditions& c,
                                const QDate& from, const QDate& to, bool noRows) {
    // Every statement below already has a where clause at the point where this is added, the All
    // head by means of its "1 = 1". A statement without one would break on the leading "and".
    const QString none = noRows ? QStringLiteral(" and false") : QString();
    QList<TemplateDataSet> sets;
    switch (kind) {
    case DayListTemplateKind::Single:
        // The key condition names the alias m, so the list view is called m here, while the other
        // kinds call it v.
        sets << ReadSet(q, kMaster, QStringLiteral("select m.* from VW_SF_RQD000 m where") + DayListKeyCondition() + none, DayListKeyBinds(list));
        // An empty set is appended first and then filled in place through sets.last(). Nothing
        // else may be appended while that reference is in use.
        sets << TemplateDataSet{};
        LinkFastReportDetail(q, sets.last(), QStringLiteral(" where") + DayListKeyCondition() + none, DayListKeyBinds(list));
        break;
    case DayListTemplateKind::All:
        sets << ReadSet(q, kMaster,
                        QStringLiteral("select v.* from VW_SF_RQD000 v where 1 = 1") + c.where + none +
                            QStringLiteral(" order by v.QDH000, v.MZID00, v.GHID00, v.XM0000"),
                        c.binds);
        sets << TemplateDataSet{};
        // The items are limited by the same conditions that choose the lists, so both sets cover
        // the same lists. c.where names the alias v and therefore has to stay inside the subquery,
        // whereas `none` applies to the outer statement.
        LinkFastReportDetail(q, sets.last(),
                             QStringLiteral(" where exists (select 1 from VW_SF_RQD000 v where v.QDH000 = m.QDH000 and v.MZID00 = m.MZID00"
                                            " and v.XM0000 = m.XM0000 and v.GHID00 = m.GHID00") +
                                 c.where + QStringLiteral(")") + none,
                             c.binds);
        break;
    case DayListTemplateKind::Summary: {
        const DbBinds binds = PeriodBinds(list, from, to);
        // an aggregate gives its one row also for no list: false keeps the check's read rowless
        sets << ReadSet(q, kMaster, SummaryHead() + none, binds);
        // The condition has to land before the grouping, and the statement arrives complete, hence
        // the replacement. With an empty `none` the text stays as it was.
        TemplateDataSet items = ReadSet(q, kDetail, SummaryItems().replace(QStringLiteral(" group by"), none + QStringLiteral(" group by")), binds);
        items.master = kMaster;  // the one summary row: every item under it
        sets << items;
        break;
    }
    case DayListTemplateKind::Invoice: {
        const DbBinds binds = {{QStringLiteral("lvMZID00"), list.value(QStringLiteral("MZID00")).toLongLong()},
                               {QStringLiteral("lvJZDH00"), list.value(QStringLiteral("JZDH00")).toLongLong()}};
        sets << ReadSet(q, kMaster, InvoiceHead() + none, binds);
        TemplateDataSet items =
            ReadSet(q, kDetail,
                    InvoiceItems(none), binds);
        items.master = kMaster;  // the settlement's one head row: every item under it
        sets << items;
        break;
    }
    }
    return sets;
}

}  // namespace

// Starts with a blank but with no keyword, so a caller writes " where" directly in front. The four
// parameter names must match those in DayListKeyBinds.
QString DayListKeyCondition() {
    return QStringLiteral(" m.QDH000 = :lvQDH000 and m.MZID00 = :lvMZID00 and m.XM0000 = :lvXM0000 and m.GHID00 = :lvGHID00");
}

// Row values arrive as texts, so the two ids are turned back into numbers here, and a missing id
// becomes 0. Day and name stay texts.
DbBinds DayListKeyBinds(const QVariantMap& list) {
    return {{QStringLiteral("lvQDH000"), list.value(QStringLiteral("QDH000")).toString()},
            {QStringLiteral("lvMZID00"), list.value(QStringLiteral("MZID00")).toString().toLongLong()},
            {QStringLiteral("lvXM0000"), list.value(QStringLiteral("XM0000")).toString()},
            {QStringLiteral("lvGHID00"), list.value(QStringLiteral("GHID00")).toString().toLongLong()}};
}

// Single and All share one file through the default branch, so a change to that template affects
// both prints.
QString DayListTemplateFile(DayListTemplateKind kind) {
    switch (kind) {
    case DayListTemplateKind::Summary: return QString::fromUtf8(kDayListSummaryTemplate);
    case DayListTemplateKind::Invoice: return QString::fromUtf8(kDayListInvoiceTemplate);
    default: return QString::fromUtf8(kDayListTemplate);
    }
}

// The default branch serves Summary here, unlike in DayListTemplateFile, where it serves Single
// and All. A new kind needs its own case in both.
QString DayListTemplateMissingText(DayListTemplateKind kind) {
    switch (kind) {
    case DayListTemplateKind::Single: return QStringLiteral("门诊日清单打印模板不存在，请和管理员联系！");
    case DayListTemplateKind::All: return QStringLiteral("门诊费用日清单打印模板不存在，请和管理员联系！");
    case DayListTemplateKind::Invoice: return QStringLiteral("[门诊发票日清单.fr3]打印模板不存在，请和管理员联系！");
    default: return QStringLiteral("[门诊汇总清单.fr3]打印模板不存在，请和管理员联系！");
    }
}

// These names must equal the keys of DayListTemplateMemos and the object names that FixedPage
// creates, otherwise a default template would lack an object demanded of it.
QStringList DayListTemplateObjects(DayListTemplateKind kind) {
    if (kind == DayListTemplateKind::Summary) return {QStringLiteral("Memo17"), QStringLiteral("M_czy")};
    return {QStringLiteral("Memo17"), QStringLiteral("MemoCZYXM")};
}

// The summary's M_czy receives the bare operator name, since the default layout draws the caption
// as a separate object. The other kinds put the caption and the name into one text.
QMap<QString, QString> DayListTemplateMemos(DayListTemplateKind kind) {
    const QString hospital = LoginSession.HospitalName.trimmed();
    if (kind == DayListTemplateKind::Summary)
        return {{QStringLiteral("Memo17"), hospital + QStringLiteral("门诊费用汇总清单")}, {QStringLiteral("M_czy"), LoginSession.OperatorName}};
    return {{QStringLiteral("Memo17"), hospital + QStringLiteral("门诊费用日清单")},
            {QStringLiteral("MemoCZYXM"), QStringLiteral("操作员:") + LoginSession.OperatorName}};
}

// `listFilter` must bring its own " where", because it is placed straight after the view's name.
// The four link fields have to stay in both the select list and the grouping.
void LinkFastReportDetail(DbQuery& q, TemplateDataSet& items, const QString& listFilter, const DbBinds& binds) {
    // the name is part of a list's key: two lists of one day and visit charged under two names
    // keep their own items
    items = ReadSet(q, kDetail,
                    QStringLiteral("select m.QDH000, m.MZID00, m.GHID00, m.XM0000, m.GJBM00, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00,"
                                   " sum(m.XMSL00) as XMSL00, sum(m.HJJE00) as HJJE00, m.FPXMMC, m.BH0000 as FPXMBH, m.ZFBL00"
                                   " from VW_SF_RQDMX8 m") +
                        listFilter +
                        QStringLiteral(" group by m.QDH000, m.MZID00, m.GHID00, m.XM0000, m.GJBM00, m.XMMC00, m.XMGG00, m.XMDW00,"
                                       " m.XMDJ00, m.ZFBL00, m.FPXMMC, m.BH0000 having sum(m.XMSL00) <> 0"
                                       " order by m.QDH000, m.MZID00, m.GHID00, m.XM0000, m.BH0000, m.XMMC00"),
                    binds);
    // The link is set after the read, because the assignment above replaces the whole set.
    items.master = kMaster;
    items.keys = {QStringLiteral("QDH000"), QStringLiteral("MZID00"), QStringLiteral("GHID00"), QStringLiteral("XM0000")};
}

QList<TemplateDataSet> ReadDayListTemplateSets(DayListTemplateKind kind, const QVariantMap& list, const TDayListConditions& c,
                                               const QDate& from, const QDate& to) {
    QList<TemplateDataSet> sets;
    // The callback fills `sets` by reference, so the result is complete once RunReport has
    // returned.
    dm().RunReport([&](DbQuery& q) { sets = ReadSets(q, kind, list, c, from, to, false); });
    return sets;
}

QList<TemplateDataSet> DayListTemplateFields(DayListTemplateKind kind) {
    QList<TemplateDataSet> sets;
    // Gives each parameter of the statements a value of a fitting kind. Which values they are does
    // not matter, because the added false condition excludes every row.
    const QVariantMap none{{QStringLiteral("QDH000"), QString()}, {QStringLiteral("MZID00"), 0}, {QStringLiteral("XM0000"), QString()},
                           {QStringLiteral("GHID00"), 0}, {QStringLiteral("JZDH00"), 0}};
    dm().RunReport([&](DbQuery& q) {
        sets = ReadSets(q, kind, none, TDayListConditions{}, QDate(2000, 1, 1), QDate(2000, 1, 1), true);
    });
    return sets;
}

// The required objects depend on the kind, so a template must be checked with the kind it will
// print.
QString DayListTemplateFault(DayListTemplateKind kind, const ReportDocument& tpl, const QList<TemplateDataSet>& sets) {
    return CheckTemplate(tpl, sets, DayListTemplateObjects(kind));
}

namespace {

// Shorthand for building the drawing objects of the default layouts, so that position, size and
// caption fit on one line.
struct Designer {
    ReportDocument doc;
    // Unless told otherwise, a text is 9 points, left-aligned, vertically centred and 5 high. The
    // clip flag is set on each, so a long value is meant to be cut at its box instead of running
    // into its neighbour.
    ReportOp text(const QString& name, double left, double top, double width, const QString& caption, double pt = 9,
                  int align = Qt::AlignLeft | Qt::AlignVCenter, double height = 5) {
        ReportOp op = TemplateTextOp(name, QRectF(left, top, width, height), caption, pt);
        op.align = align;
        op.flags |= ReportOp::Clip;
        return op;
    }
    static ReportOp line(double x1, double y1, double x2, double y2, double pen = 0.2) {
        ReportOp op;
        op.kind = ReportOp::Line;
        // The rectangle carries the two end points as its corners, so a horizontal line has a
        // height of 0.
        op.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
        op.penMm = pen;
        return op;
    }
};

// Left and right edge of the printed area, 180 apart. The columns below start at 15 and end at 180
// + 15 = 195, so they fill it exactly.
constexpr double kL = 15, kR = 195;
// The item columns: left edge, width, head, field, mask, right-aligned.
struct Col {
    double left, width;
    const char* head;
    const char* field;
    const char* mask;
    bool right;
};
// A column starts where the one before it ends, for example 37 + 53 = 90, except the last, which
// leaves a gap of 1 after 179. Changing a width means moving the columns after it, and also the
// footer's total, which is placed under the amount column at 159.
const Col kCols[] = {
    {15, 22, "编码", "GJBM00", "", false},    {37, 53, "名称", "XMMC00", "", false},    {90, 24, "规格", "XMGG00", "", false},
    {114, 10, "单位", "XMDW00", "", false},   {124, 21, "单价", "XMDJ00", "", true},    {145, 14, "数量", "XMSL00", "", true},
    {159, 20, "金额", "HJJE00", "0.00", true}, {180, 15, "自付比例", "ZFBL00", "%", true},
};

ReportDataBand Heads(const QString& name, double top) {
    Designer d;
    ReportDataBand b;
    b.name = name;
    // The prefix keeps the head objects apart from the item objects, which are named by the bare
    // field.
    for (const Col& c : kCols)
        b.ops << d.text(QStringLiteral("Head") + QString::fromLatin1(c.field), c.left, top, c.width, QString::fromUtf8(c.head), 9,
                        (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    // The lines enclose the head texts, which are 5 high. With a top of 12 they lie at 12 and
    // 17.5, just inside the head band's height of 18.
    b.ops << Designer::line(kL, top, kR, top) << Designer::line(kL, top + 5.5, kR, top + 5.5);
    return b;
}

// The band names tie the layout together: this one hangs under MasterData1, and the footer hangs
// under DetailData1. DefaultTemplate uses the same names.
ReportDataBand ItemBand() {
    Designer d;
    ReportDataBand b;
    b.name = QStringLiteral("DetailData1");
    b.dataset = kDetail;
    b.master = QStringLiteral("MasterData1");
    b.heightMm = 5;
    for (const Col& c : kCols) {
        QString ref = QStringLiteral("[MZQDMX.%1").arg(QString::fromLatin1(c.field));
        // A mask follows the field after a colon, so HJJE00 gives [MZQDMX.HJJE00:0.00]. An empty
        // mask adds nothing, so XMDJ00 gives [MZQDMX.XMDJ00].
        if (*c.mask) ref += u':' + QString::fromLatin1(c.mask);
        // One unit of width is held back so that a right-aligned number does not touch the next
        // column: the price ends at 144 and the quantity starts at 145.
        b.ops << d.text(QString::fromLatin1(c.field), c.left, 0, c.width - 1, ref + u']', 9,
                        (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return b;
}

ReportPage FixedPage(const char* operatorObject) {
    Designer d;
    ReportPage page;
    // The caption is just the object's own name. The text meant for it is the one
    // DayListTemplateMemos gives under that name.
    page.ops << d.text(QStringLiteral("Memo17"), kL, 10, kR - kL, QStringLiteral("Memo17"), 16, Qt::AlignCenter, 9);
    page.ops << Designer::line(kL, 281, kR, 281);
    // the summary's object takes the bare name: its caption stands before it
    const bool bare = QLatin1String(operatorObject) == QLatin1String("M_czy");
    if (bare) page.ops << d.text(QStringLiteral("MemoCZY"), kL, 282, 14, QStringLiteral("操作员:"));
    // With a separate caption the name starts at 28 instead of 15. Either way the box ends before
    // the page number at 125.
    page.ops << d.text(QString::fromLatin1(operatorObject), bare ? kL + 13 : kL, 282, 70, QString::fromLatin1(operatorObject));
    ReportOp no = d.text(QStringLiteral("MemoPage"), 125, 282, kR - 125, QStringLiteral("第 %PAGE% 页 共 %PAGES% 页"), 9,
                         Qt::AlignRight | Qt::AlignVCenter);
    // Marks the text as containing page variables, here %PAGE% and %PAGES%.
    no.flags |= ReportOp::PageVars;
    page.ops << no;
    return page;
}

// A default template: the fixed page, the list's head with the item heads, the items, and the
// footer with the total and the self-pay amount.
ReportDocument DefaultTemplate(const QString& title, const char* operatorObject, const QList<ReportOp>& headOps,
                               const QString& total, bool pagePerList) {
    Designer d;
    ReportDocument doc;
    doc.title = title;
    doc.pages << FixedPage(operatorObject);
    // The bands run between the title, which ends at 10 + 9 = 19, and the bottom line at 281.
    // Moving either object on the fixed page means adjusting these limits.
    doc.bandsTopMm = 22;
    doc.bandsBottomMm = 279;
    // The item heads sit at 12 because the head has two text rows above them, at 1 and 6.5, and
    // the second ends at 11.5.
    ReportDataBand master = Heads(QStringLiteral("MasterData1"), 12);
    master.dataset = kMaster;
    master.heightMm = 18;
    master.newPage = pagePerList;
    master.reprint = true;  // the head again atop a page the items run onto
    // room for a name of 23 characters
    master.ops << d.text(QStringLiteral("MemoXM"), kL, 1, 90, QStringLiteral("姓名:[MZBRXX.XM0000]"))
               << d.text(QStringLiteral("MemoXB"), 105, 1, 22, QStringLiteral("性别:[MZBRXX.XB0000]"));
    // The caller's objects must fit around the name and sex boxes, which take the first row up to
    // 127.
    master.ops << headOps;
    doc.bands << master << ItemBand();
    ReportDataBand footer;
    footer.kind = ReportDataBand::Footer;
    footer.name = QStringLiteral("Footer1");
    // Hung under the item band, so the total follows the items.
    footer.master = QStringLiteral("DetailData1");
    footer.heightMm = 8;
    // The total's box, 159 with a width of 19, matches the amount boxes of the item band, so the
    // figures line up.
    footer.ops << Designer::line(kL, 0.5, kR, 0.5)
               << d.text(QStringLiteral("MemoHJ"), 124, 1.5, 35, QStringLiteral("合计:"), 9, Qt::AlignRight | Qt::AlignVCenter)
               << d.text(QStringLiteral("MemoHJJE"), 159, 1.5, 19, total, 9, Qt::AlignRight | Qt::AlignVCenter)
               << d.text(QStringLiteral("MemoZFJE"), kL, 1.5, 100, QStringLiteral("自付金额:[MZBRXX.ZFJE00:0.00]元"));
    doc.bands << footer;
    return doc;
}

}  // namespace

// The total is summed from the item rows, unlike in the two layouts below, which take it from
// their single head row.
ReportDocument DayListDefaultTemplate() {
    Designer d;
    // one list a page
    return DefaultTemplate(QStringLiteral("门诊费用日清单"), "MemoCZYXM",
                           {d.text(QStringLiteral("MemoBLH"), 127, 1, kR - 127, QStringLiteral("病历号:[MZBRXX.BRBLH0]")),
                            d.text(QStringLiteral("MemoRQ"), kL, 6.5, 50, QStringLiteral("日期:[MZBRXX.CZRQ00:年月日]")),
                            d.text(QStringLiteral("MemoQDH"), 65, 6.5, 50, QStringLiteral("清单号:[MZBRXX.QDH000]")),
                            d.text(QStringLiteral("MemoMZH"), 115, 6.5, kR - 115, QStringLiteral("门诊号:[MZBRXX.MZH000]"))},
                           QStringLiteral("[SUM(MZQDMX.HJJE00):0.00]"), true);
}

// The operator object must be M_czy: FixedPage compares against that name to add the separate
// caption, and DayListTemplateObjects demands it for this kind. Date range and total come ready
// from the one row of SummaryHead.
ReportDocument DayListSummaryDefaultTemplate() {
    Designer d;
    return DefaultTemplate(QStringLiteral("门诊费用汇总清单"), "M_czy",
                           {d.text(QStringLiteral("MemoBLH"), 127, 1, kR - 127, QStringLiteral("病历号:[MZBRXX.BRBLH0]")),
                            d.text(QStringLiteral("MemoRQ"), kL, 6.5, kR - kL,
                                   QStringLiteral("日期:[MZBRXX.MINRQ0:年月日] 至 [MZBRXX.MAXRQ0:年月日]"))},
                           QStringLiteral("[MZBRXX.HJJE00:0.00]"), false);
}

// Uses the day list's operator object but the summary's kind of total and date range. The range
// box ends at 15 + 100 = 115, exactly where the visit number starts.
ReportDocument DayListInvoiceDefaultTemplate() {
    Designer d;
    return DefaultTemplate(QStringLiteral("门诊费用日清单"), "MemoCZYXM",
                           {d.text(QStringLiteral("MemoBLH"), 127, 1, kR - 127, QStringLiteral("病历号:[MZBRXX.BRBLH0]")),
                            d.text(QStringLiteral("MemoRQ"), kL, 6.5, 100,
                                   QStringLiteral("日期:[MZBRXX.MINRQ0:年月日] 至 [MZBRXX.MAXRQ0:年月日]")),
                            d.text(QStringLiteral("MemoMZH"), 115, 6.5, kR - 115, QStringLiteral("门诊号:[MZBRXX.MZH000]"))},
                           QStringLiteral("[MZBRXX.HJJE00:0.00]"), false);
}
