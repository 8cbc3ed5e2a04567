/*
 * Describes the limited-item fee handover to a shared handover window and prints its two sheets.
 * Kind gives the bridge calls and field lists, and limitedSheets adds the texts, columns and
 * queries; both are built once and passed by reference to the base window. Printing splits on the
 * open tab: the detail sheet goes through a print template, while the declaration is drawn by a
 * report class in code. That report must be constructed, then filled, then previewed, because its
 * constructor lays out named empty labels that Fill finds again by name.
 */
#include "insurance/limitedhandover.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/messages.h"
#include "insurance/schemebridges.h"
#include "printing/printgrid.h"
#include "printing/reportform.h"
#include "printing/reportpreview.h"
#include "printing/templateprint.h"
#include "reports/reportwindow.h"
#include "shell/windowregistry.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

// The request is not looked at: whatever it holds, a new window is made with the constructor's
// default area.
KAVREL_REGISTER_WINDOW(TfrmMZSF_XEXMFYHZXX, [](const TWindowRequest&) { return new TfrmMZSF_XEXMFYHZXX; });

namespace limitedhandover {

// These are the fields of the fetched summary, not of the grid. BZMC00 and JJYWH, which the grid
// also shows, are missing here because the summary select supplies them from the joined name table
// and the stored row.
const QStringList& SummaryFields() {
    static const QStringList f{"BZDM", "ZZRC", "ZZYLFYZE", "ZZZFJE", "ZZTCJZJE", "TXRC", "TXYLFYZE", "TXZFJE",
                               "TXTCJZJE", "ZRC", "SQJJBFJE", "BZ"};
    return f;
}

// The grid's ZGLBMC is not in this list; it has to come from the view read by kDetailSql, so
// adding a grid column does not by itself require a new entry here.
const QStringList& DetailFields() {
    static const QStringList f{"XH", "ZGXM", "SFZHM", "ZGLB", "SDYWH", "JZJLH", "JZRQ", "BZDM", "YLFZE", "ZFJE",
                               "TCJZJE", "BZ"};
    return f;
}

// Built by the lambda on the first call and kept until the program ends, so callers may hold its
// address, as limitedSheets does. The inner k is a local that hides the static one while it is
// being filled.
const handover::TKind& Kind() {
    static const handover::TKind k = [] {
        handover::TKind k;
        k.code = QStringLiteral("XEXM");
        k.bridge = handover::TBridge::Employee;
        k.visitClass = QStringLiteral("13");
        k.create = {kCreatePosition, QStringLiteral("2201"), {}};
        k.cancel = {kCancelPosition, QStringLiteral("2204"), {}};
        // The create call takes two values in this order, a fixed "3" and then the cutoff, so the
        // cutoff is the only part that changes from one handover to the next.
        k.createValues = [](const QString& cutoff) { return QStringList{QStringLiteral("3"), cutoff}; };
        // Summary and detail use the same position and the same code 2205; only the argument, "1"
        // here and "2" for the detail, tells the two fetches apart. Swapping them would bring back
        // the other sheet's rows.
        k.summary = {kFetchPosition, QStringLiteral("2205"), {QStringLiteral("1")}};
        k.detail = {kFetchPosition, QStringLiteral("2205"), {QStringLiteral("2")}};
        k.summaryFields = SummaryFields();
        k.detailFields = DetailFields();
        k.summaryCallFailed = QStringLiteral("限额项目费用汇总信息取汇总信息时出错");
        k.detailCallFailed = QStringLiteral("限额项目费用汇总信息取明细时出错");
        k.summaryStoreFailed = QStringLiteral("生成医疗费用申报表时出错：");
        k.detailStoreFailed = QStringLiteral("生成医疗费用明细表时出错：");
        return k;
    }();
    return k;
}

// Needs a cutoff that begins with four year digits and two month digits; anything after them is
// ignored. The month goes through an integer to drop its leading zero: "20240331" gives "2024年"
// and then "3月", not "03月".
QString PeriodText(const QString& cutoff) {
    return cutoff.left(4) + QStringLiteral("年") + QString::number(cutoff.mid(4, 2).toInt()) + QStringLiteral("月");
}

// Looks up the hospital of the login first. A row that is found decides the result even if its
// name is blank; the fallback runs only when there is no such row.
QString HospitalFullName() {
    DbQuery q(&dm().DBShort);
    q.SetSql(QStringLiteral("select YYQC00 from XT_YYXX00 where YYID00 = :id"));
    q.Bind(QStringLiteral("id"), LoginSession.DeptHospitalId);
    q.Open();
    if (!q.IsEmpty()) return q.Field(0).AsString().trimmed();
    // An aggregate without grouping returns exactly one row, so the fields can be read without an
    // empty check. The name is used only when the table holds a single hospital: with a count of 0
    // or 2 the result is empty rather than an arbitrary name.
    q.SetSql(QStringLiteral("select max(YYQC00), count(*) from XT_YYXX00"));
    q.Open();
    return q.Field(1).AsInteger() == 1 ? q.Field(0).AsString().trimmed() : QString();
}

}  // namespace limitedhandover

// ---- The window ---------------------------------------------------------------------------------

using namespace limitedhandover;

namespace {

const QString kMoney = QStringLiteral("#,##0.00");

// PX keeps the total last: disease rows carry 0 and the 合计 row 1, and sorting by PX comes before
// BZDM. The total half has no grouping, so it yields its row even for a handover without disease
// rows, with null sums. A disease code without a name in BM_PYBZBM is shown as the code itself,
// since the left join keeps the row and coalesce fills the gap.
const QString kSummarySql = QStringLiteral(
    "select BZMC00, ZZRC, ZZYLFYZE, ZZZFJE, ZZTCJZJE, TXRC, TXYLFYZE, TXZFJE, TXTCJZJE, ZRC, SQJJBFJE, BZ, JJYWH from ("
    " select 0 as PX, a.BZDM, coalesce(b.BZMC00, a.BZDM) as BZMC00, a.ZZRC, a.ZZYLFYZE, a.ZZZFJE, a.ZZTCJZJE, a.TXRC,"
    "        a.TXYLFYZE, a.TXZFJE, a.TXTCJZJE, a.ZRC, a.SQJJBFJE, a.BZ, a.JJYWH"
    "   from SF_XEXMHZ a left join BM_PYBZBM b on b.BZDM00 = a.BZDM where a.JJYWH = :jjywh"
    " union all"
    " select 1, null, '合计', sum(ZZRC), sum(ZZYLFYZE), sum(ZZZFJE), sum(ZZTCJZJE), sum(TXRC), sum(TXYLFYZE), sum(TXZFJE),"
    "        sum(TXTCJZJE), sum(ZRC), sum(SQJJBFJE), ' ', max(JJYWH)"
    "   from SF_XEXMHZ where JJYWH = :jjywh) t order by PX, BZDM");

// Used for the grid and again as the detail query of the template print, so a change to its filter
// or order shows in both.
const QString kDetailSql = QStringLiteral("select * from vw_sf_xexmmx where JJYWH = :jjywh order by ZGLB, LB, XH, YSXH00");

// One shared description for all windows of this kind, built on first use. It is returned by
// reference and stays valid for as long as any window needs it.
const handover::TSheets& limitedSheets() {
    static const handover::TSheets s = [] {
        handover::TSheets s;
        s.kind = &Kind();
        s.objectName = QStringLiteral("frmMZSF_XEXMFYHZXX");
        s.caption = QStringLiteral("限额项目费用汇总信息");
        s.listSql = handover::HandoverListSql(QStringLiteral("SF_PYJJXX"));
        s.groupName = QStringLiteral("GroupBox1");
        s.listName = QStringLiteral("dbgJJYWH");
        s.pagesName = QStringLiteral("PageControl1");
        s.summaryName = QStringLiteral("dbgHZ");
        s.detailName = QStringLiteral("dbgMX");
        s.groupCaption = QStringLiteral("交接业务信息");
        s.summaryPage = QStringLiteral("医疗费用申报表");
        s.detailPage = QStringLiteral("医疗费用明细表");
        s.refetchCaption = QStringLiteral("重新取得限额项目费用汇总及明细信息");
        s.refetchDone = QStringLiteral("重新生成限额项目费用汇总信息成功!");
        s.summaryColumns = {{QStringLiteral("BZMC00"), QStringLiteral("类别"), 120},
                            {QStringLiteral("ZZRC"), QStringLiteral("在职人次"), 64},
                            {QStringLiteral("ZZYLFYZE"), QStringLiteral("在职发生医疗费总额"), 110, kMoney},
                            {QStringLiteral("ZZZFJE"), QStringLiteral("在职自费金额"), 90, kMoney},
                            {QStringLiteral("ZZTCJZJE"), QStringLiteral("在职门特限额记账金额"), 120, kMoney},
                            {QStringLiteral("TXRC"), QStringLiteral("退休人次"), 64},
                            {QStringLiteral("TXYLFYZE"), QStringLiteral("退休发生医疗费总额"), 110, kMoney},
                            {QStringLiteral("TXZFJE"), QStringLiteral("退休自费金额"), 90, kMoney},
                            {QStringLiteral("TXTCJZJE"), QStringLiteral("退休门特限额记账金额"), 120, kMoney},
                            {QStringLiteral("ZRC"), QStringLiteral("总人次"), 64},
                            {QStringLiteral("SQJJBFJE"), QStringLiteral("申报拨付金额"), 100, kMoney},
                            {QStringLiteral("JJYWH"), QStringLiteral("交接业务号"), 120}};
        s.detailColumns = {{QStringLiteral("XH"), QStringLiteral("序号"), 48},
                           {QStringLiteral("ZGXM"), QStringLiteral("姓名"), 70},
                           {QStringLiteral("SFZHM"), QStringLiteral("身份证号码"), 140},
                           {QStringLiteral("ZGLBMC"), QStringLiteral("人员类别"), 64},
                           {QStringLiteral("BZDM"), QStringLiteral("病种"), 64},
                           {QStringLiteral("SDYWH"), QStringLiteral("结算序号"), 110},
                           {QStringLiteral("JZRQ"), QStringLiteral("结算日期"), 76},
                           {QStringLiteral("JZJLH"), QStringLiteral("就医登记号"), 110},
                           {QStringLiteral("YLFZE"), QStringLiteral("医疗费总额"), 90, kMoney},
                           {QStringLiteral("ZFJE"), QStringLiteral("自付金额"), 90, kMoney},
                           {QStringLiteral("TCJZJE"), QStringLiteral("基本统筹金额"), 90, kMoney},
                           {QStringLiteral("JJYWH"), QStringLiteral("交接业务号"), 120}};
        s.summarySql = kSummarySql;
        s.detailSql = kDetailSql;
        s.summaryTitle = QStringLiteral("广州市番禺区医疗保险定点医疗机构医疗费月结申报表（门特限额项目）");
        s.detailTitle = QStringLiteral("广州市番禺区医疗保险定点医疗机构医疗费用明细表（门特限额项目）");
        s.readFailed = QStringLiteral("读取限额项目费用汇总信息时出错");
        // Kept as a function instead of a stored text: this description is built only once, and a
        // name fixed at that moment would not follow a later change of LoginSession's hospital.
        s.hospitalName = [] { return HospitalFullName(); };
        return s;
    }();
    return s;
}

}  // namespace

TfrmMZSF_XEXMFYHZXX::TfrmMZSF_XEXMFYHZXX(QMdiArea* area) : handover::THandoverWindow(limitedSheets(), area) {}

// Prints the sheet of the tab in front for the current handover, and does nothing when there is no
// handover number. Only database errors are caught and shown here; other exceptions pass on to the
// caller.
void TfrmMZSF_XEXMFYHZXX::btnPrintClick() {
    const THandover h = Current();
    if (h.number.isEmpty()) return;
    try {
        if (PageControl1->currentIndex() == 1) {
            const QVariantMap v{{QStringLiteral("jjywh"), h.number}};
            // a site that has named no template of its own ("0", the parameter's default) prints the shipped one
            QString templateId = GetCS(QStringLiteral("SF_XEXMHZMXBZDY"), QString()).trimmed();
            // toInt gives 0 for a text that is no number, so blank, "0", "-5" and "abc" all lead
            // to the shipped template, while a value such as "812" is kept as it stands.
            bool named = false;
            if (templateId.toInt(&named) <= 0 || !named) templateId = QString::number(kShippedDetailTemplate);
            // Master and detail bind the same number from v. The master is also limited to class
            // '13', the visit class set in Kind, so the two must change together.
            PrintTemplateMasterDetail(QStringLiteral("select * from VW_SF_PYJJXX where JJYWH = :jjywh and JZLB00 = '13'"), v,
                                      kDetailSql, v, QStringLiteral("0"), templateId);
            return;
        }
        // The amount to be written in words is summed anew from the table instead of being taken
        // from the grid's total row. The coalesce turns the null sum of a handover without rows
        // into 0, and reading it as text into Money avoids a detour through floating point.
        DbQuery q(&dm().DBShort);
        q.SetSql(QStringLiteral("select coalesce(sum(SQJJBFJE), 0) from SF_XEXMHZ where JJYWH = :jjywh"));
        q.Bind(QStringLiteral("jjywh"), h.number);
        q.Open();
        const Money claimed = Money::fromDbText(q.Field(0).AsString());
        TfrmMZSF_XEXMFYHZXX_print report;
        report.Fill(qryHZ, h.cutoff, h.number, claimed);
        report.Preview();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("打印限额项目费用汇总信息时出错"), e.message());
    }
}

// ---- The declaration's summary page -------------------------------------------------------------

namespace {

// Columns of the declaration: field, width (mm), right-aligned money.
struct TPrintColumn {
    const char* field;
    double width;
    bool money;
};
// The widths add up to 277 mm, which is A4 landscape (297 mm) less the two 10 mm side margins;
// widening one column means narrowing another. Each field is looked up by name in the rows given
// to Fill, and kSummarySql selects all twelve. The header code relies on this order: label, four
// in-service columns, four retired columns, then the last three.
const TPrintColumn kPrintColumns[] = {{"BZMC00", 37, false},   {"ZZRC", 14, false},    {"ZZYLFYZE", 24, true},
                                      {"ZZZFJE", 22, true},    {"ZZTCJZJE", 22, true}, {"TXRC", 14, false},
                                      {"TXYLFYZE", 24, true},  {"TXZFJE", 22, true},   {"TXTCJZJE", 22, true},
                                      {"ZRC", 16, false},      {"SQJJBFJE", 26, true}, {"BZ", 34, false}};

}  // namespace

// Builds the page only, with no data. Labels created with an empty text are completed by Fill,
// which finds them by the names given here, so a renamed label must be renamed there too.
TfrmMZSF_XEXMFYHZXX_print::TfrmMZSF_XEXMFYHZXX_print() : form_(std::make_unique<ReportForm>()) {
    ReportForm& f = *form_;
    f.title = QStringLiteral("限额项目费用月结申报表");
    f.landscape = true;
    f.marginLeftMm = f.marginRightMm = 10;
    f.marginTopMm = f.marginBottomMm = 10;
    f.printIfEmpty = true;
    const double W = f.printableWidth();
    ReportFontSpec big, font, bold;
    big.pointSize = 15, big.bold = true;
    font.pointSize = 9;
    bold.pointSize = 9, bold.bold = true;
    const int centre = Qt::AlignCenter, leftAlign = Qt::AlignLeft | Qt::AlignVCenter,
              rightAlign = Qt::AlignRight | Qt::AlignVCenter;

    ReportBand& title = f.addBand(ReportBand::Title, 26, QStringLiteral("TitleBand1"));
    title.add(ReportItem::MakeLabel(QStringLiteral("QRLabel1"), QRectF(0, 0, W, 8),
                                    QStringLiteral("广州市番禺区医疗保险定点医疗机构医疗费月结申报表（门特限额项目）"), big, centre));
    title.add(ReportItem::MakeLabel(QStringLiteral("qrlbPeriod"), QRectF(0, 9, W, 5), QString(), bold, centre));
    // The three items on this line share the width as 0.55, 0.3 and 0.15, which together make
    // exactly W; a wider share for one has to be taken from its neighbours.
    title.add(ReportItem::MakeLabel(QStringLiteral("qrlbYYMC"), QRectF(0, 16, W * 0.55, 5), QString(), font, leftAlign));
    title.add(ReportItem::MakeLabel(QStringLiteral("qrlbJJYWH"), QRectF(W * 0.55, 16, W * 0.3, 5), QString(), font, leftAlign));
    title.add(ReportItem::MakeLabel(QStringLiteral("QRLabel2"), QRectF(W * 0.85, 16, W * 0.15, 5), QStringLiteral("单位：元"), font,
                                    rightAlign));

    // two header lines: the groups over their columns
    ReportBand& head = f.addBand(ReportBand::ColumnHeader, 18, QStringLiteral("ColumnHeaderBand1"));
    // Twelve columns have thirteen edges: x[i] is the left side of column i and x[i + 1] its
    // right. With the widths above x[1] is 37, x[5] is 119, x[9] is 201 and x[12] is 277.
    double x[13];
    x[0] = 0;
    for (int i = 0; i < 12; ++i) x[i + 1] = x[i] + kPrintColumns[i].width;
    auto cell = [&](const QString& name, double l, double t, double w, double h, const QString& text) {
        head.add(ReportItem::MakeLabel(name, QRectF(l, t, w, h), text, font, centre).withFrame().withWrap(false));
    };
    cell(QStringLiteral("QRLabelLB"), x[0], 0, x[1] - x[0], 18, QStringLiteral("类别"));
    // The grouped part stacks three layers of 6, 5 and 7 mm, which together fill the 18 mm band,
    // so they end level with the ungrouped cells that take the full height.
    cell(QStringLiteral("QRLabelSBS"), x[1], 0, x[9] - x[1], 6,
         QStringLiteral("申                   报                        数"));
    cell(QStringLiteral("QRLabelZZ"), x[1], 6, x[5] - x[1], 5, QStringLiteral("在       职"));
    cell(QStringLiteral("QRLabelTX"), x[5], 6, x[9] - x[5], 5, QStringLiteral("退      休"));
    const QString sub[4] = {QStringLiteral("人次"), QStringLiteral("发生医疗\n费用总额"), QStringLiteral("自费金额"),
                            QStringLiteral("门诊限额\n记帐项目")};
    // g picks the group and k the column within it, so the left edge is x[1 + g * 4 + k]. For g =
    // 1 and k = 0 that is x[5], where the retired group starts; for g = 1 and k = 3 the cell runs
    // from x[8] to x[9].
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < 4; ++k)
            cell(QStringLiteral("QRLabelH%1%2").arg(g).arg(k), x[1 + g * 4 + k], 11, x[2 + g * 4 + k] - x[1 + g * 4 + k], 7,
                 sub[k]);
    cell(QStringLiteral("QRLabelZRC"), x[9], 0, x[10] - x[9], 18, QStringLiteral("合计\n人次"));
    cell(QStringLiteral("QRLabelSQ"), x[10], 0, x[11] - x[10], 18, QStringLiteral("申请拨付\n金额"));
    cell(QStringLiteral("QRLabelBZ"), x[11], 0, x[12] - x[11], 18, QStringLiteral("备注"));

    ReportBand& detail = f.addBand(ReportBand::Detail, 6, QStringLiteral("DetailBand1"));
    for (int i = 0; i < 12; ++i) {
        const TPrintColumn& c = kPrintColumns[i];
        // Positions 1, 5 and 9 are the head counts ZZRC, TXRC and ZRC. They are aligned right like
        // the amounts but get no money format, and since they are picked by index, reordering
        // kPrintColumns means changing these numbers.
        detail.add(ReportItem::MakeField(QStringLiteral("qrdb") + QLatin1String(c.field), QRectF(x[i], 0, c.width, 6),
                                         QLatin1String(c.field), c.money ? kMoney : QString(), font,
                                         c.money || i == 1 || i == 5 || i == 9 ? rightAlign : leftAlign)
                       .withFrame());
    }

    // The line of amount in words takes the full width; below it, four equal quarters hold the
    // date, the preparer and two captions left open for signatures.
    ReportBand& sum = f.addBand(ReportBand::Summary, 20, QStringLiteral("SummaryBand1"));
    sum.add(ReportItem::MakeLabel(QStringLiteral("qrlbDX"), QRectF(0, 2, W, 6), QString(), bold, leftAlign));
    const double q = W / 4;
    sum.add(ReportItem::MakeLabel(QStringLiteral("qrlbZBRQ"), QRectF(0, 11, q, 6), QString(), font, leftAlign));
    sum.add(ReportItem::MakeLabel(QStringLiteral("qrlbZBR"), QRectF(q, 11, q, 6), QString(), font, leftAlign));
    sum.add(ReportItem::MakeLabel(QStringLiteral("QRLabelFHR"), QRectF(2 * q, 11, q, 6), QStringLiteral("复核人："), font, leftAlign));
    sum.add(ReportItem::MakeLabel(QStringLiteral("QRLabelDWFZR"), QRectF(3 * q, 11, q, 6), QStringLiteral("单位负责人："), font,
                                  leftAlign));

    ReportBand& foot = f.addBand(ReportBand::PageFooter, 11, QStringLiteral("PageFooterBand1"));
    foot.add(ReportItem::MakeLabel(QStringLiteral("QRLabelZ1"), QRectF(0, 0, W, 5), QStringLiteral("注：1、此表由医院电脑系统打印"),
                                   font, leftAlign));
    foot.add(ReportItem::MakeLabel(QStringLiteral("QRLabelZ2"), QRectF(0, 5, W, 5),
                                   QStringLiteral("    2、此表一式三份。医院财务科、医保中心监督检查科、计划财务科各一份。"),
                                   font, leftAlign));
}

// Defined here, where the includes make ReportForm a complete type, as destroying the owned form
// requires.
TfrmMZSF_XEXMFYHZXX_print::~TfrmMZSF_XEXMFYHZXX_print() = default;

// Copies the rows into the report's own storage, so the report no longer depends on the query
// afterwards. Calling it again replaces the earlier rows and texts.
void TfrmMZSF_XEXMFYHZXX_print::Fill(TGridQuery* rows, const QString& cutoff, const QString& number, Money claimed) {
    ReportForm& f = *form_;
    QStringList fields;
    for (const TPrintColumn& c : kPrintColumns) fields << QLatin1String(c.field);
    auto data = std::make_unique<ReportRows>(fields);
    for (int r = 0; r < rows->RecordCount(); ++r) {
        QVariantList row;
        for (const TPrintColumn& c : kPrintColumns) {
            const DbField v = rows->Field(r, rows->FieldIndex(QLatin1String(c.field)));
            // Values are appended in kPrintColumns order, the same order as the field names given
            // to ReportRows. A null becomes an empty QVariant so that it stays distinct from a
            // zero amount; money is passed as a number for the format, everything else as text.
            row << (v.IsNull() ? QVariant() : c.money ? QVariant(v.AsFloat()) : QVariant(v.AsString()));
        }
        data->append(row);
    }
    // The report object owns the rows and the form only points at them. The pointer must be set
    // again right after the move, because the assignment frees the rows of any earlier Fill.
    data_ = std::move(data);
    f.data = data_.get();
    auto set = [&](const char* name, const QString& text) {
        // A name that matches no item is skipped without a message, so a misspelt one shows up
        // only as a label left blank on the page.
        if (ReportItem* i = f.item(QLatin1String(name))) i->text = text;
    };
    set("qrlbPeriod", PeriodText(cutoff));
    set("qrlbYYMC", QStringLiteral("定点医疗机构名称:（盖章） ") + HospitalFullName());
    set("qrlbJJYWH", QStringLiteral("交接业务号：") + number);
    set("qrlbDX", QStringLiteral("申请拨付金额合计（大写）：") + MoneyToChinese(claimed));
    const QDate today = QDate::currentDate();
    set("qrlbZBRQ", QStringLiteral("制表日期：") + today.toString(QStringLiteral("yyyy年MM月dd日")));
    set("qrlbZBR", QStringLiteral("制表人：") + LoginSession.OperatorName);
}

// Call it after Fill; until then the constructor has given the form neither rows nor the texts of
// the named labels.
void TfrmMZSF_XEXMFYHZXX_print::Preview() { PreviewReport(*form_, QStringLiteral("9")); }
