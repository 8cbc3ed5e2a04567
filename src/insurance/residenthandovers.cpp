/*
 * Describes two hand-overs of residents' outpatient fees, 门慢 (visit class 12) and 门特 (visit class
 * 22), for the common hand-over window. A kind holds what is exchanged and stored; the sheets hold
 * what the window shows and prints, and point to their kind. Shared helpers fill in what both have
 * in common, and each accessor adds its own part. The accessors build their object once, on first
 * use, and the two window classes only pass the finished sheets to their base.
 */
#include "insurance/residenthandovers.h"

#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "foundation/text/numbers.h"
#include "shell/windowregistry.h"

// Both factories ignore the request, so the windows are made with the constructor's default area
// and not with the caller's owner.
KAVREL_REGISTER_WINDOW(TfrmMZSF_PYJMMMXMFYHZXX, [](const TWindowRequest&) { return new TfrmMZSF_PYJMMMXMFYHZXX; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_PYJMMTXMFYHZXX, [](const TWindowRequest&) { return new TfrmMZSF_PYJMMTXMFYHZXX; });

namespace residenthandovers {
namespace {

// Format of the amount columns in both sheets: 1234.5 is shown as 1,234.50.
const QString kResidentMoney = QStringLiteral("#,##0.00");

// What a reply may name: the tables' columns (the number and the visit class are the hand-over's own).
const QStringList kResidentSummaryFields{"YYBH", "JJYWH", "JZLB", "HZRQ", "BZDM", "RYLB", "RC", "YLFYZE", "ZFEIZE",
                                         "JRJSFYZJE", "QFJE", "JBYLFDZF", "JBYLTCZF", "SQBFJE", "BZ"};
// Several amounts have other names here than in the summary, such as ZFEIJE for ZFEIZE and
// JBYLTCZFJE for JBYLTCZF, so the two lists cannot be merged or copied from one another.
const QStringList kResidentDetailFields{"JJYWH", "JZLB", "XH", "ZGXM", "GMSFHM", "YBKH", "RYLB", "BZMC", "JZJLH", "JZRQ",
                                        "ZD", "YLFYZE", "ZFEIJE", "JRJSFYZJE", "QFJE", "JBYLFDZFJE", "JBYLTCZFJE",
                                        "SQBFJE", "BZ"};

// The part of a kind that both hand-overs share. The caller still has to set the summary and
// detail calls and the texts for their failures.
handover::TKind residentKind(const char* code, const char* visitClass, const char* tjlb, const QString& label) {
    handover::TKind k;
    k.code = QLatin1String(code);
    k.bridge = handover::TBridge::Residents;
    k.visitClass = QLatin1String(visitClass);
    // Copied into strings and captured by value, because createValues is called long after this
    // function has returned. For 门慢 it yields "12", "3" and the cutoff, in that order.
    const QString cls = k.visitClass, statisticsClass = QLatin1String(tjlb);
    k.createValues = [cls, statisticsClass](const QString& cutoff) { return QStringList{cls, statisticsClass, cutoff}; };
    k.summaryFields = kResidentSummaryFields;
    k.detailFields = kResidentDetailFields;
    // The label takes the place of %1 here, once, so the stored text is ready to show.
    k.summaryStoreFailed = QStringLiteral("生成医疗费用申报表（%1）时出错：").arg(label);
    k.detailStoreFailed = QStringLiteral("生成医疗费用明细表（%1）时出错：").arg(label);
    return k;
}

const QString kResidentListSql = handover::HandoverListSql(QStringLiteral("SF_PYJMYJ"));
// Both hand-overs read the same view and are told apart by :jzlb, so this statement needs two
// values where the summary statements need only the number.
const QString kResidentDetailSql =
    QStringLiteral("select * from vw_sf_mmfymx where jjywh = :jjywh and jzlb = :jzlb order by XH1");

// One amount of the hand-over's stored rows, 0 when there are none.
Money residentAmount(const QString& sql, const QString& number) {
    // Only the first column of the first row is used, so the statement must select a single amount
    // and name its parameter :JJYWH. The amount is read as text and turned straight into Money,
    // without passing through a double.
    DbQuery q(&dm().DBShort);
    q.SetSql(sql);
    q.Bind(QStringLiteral("JJYWH"), number);
    q.Open();
    return q.IsEmpty() ? Money() : Money::fromDbText(q.Field(0).AsString());
}

handover::TSheets residentSheets(const handover::TKind& k, const char* name, const QString& caption) {
    handover::TSheets s;
    // Only the address is kept, so the kind must live as long as the sheets. The callers pass the
    // static objects of ChronicKind and ParticularKind; a local kind would leave a dangling
    // pointer.
    s.kind = &k;
    s.objectName = QLatin1String(name);
    s.caption = caption;
    s.listSql = kResidentListSql;
    s.groupName = QStringLiteral("grp2");
    s.listName = QStringLiteral("dbgrd1");
    s.pagesName = QStringLiteral("pgc1");
    s.summaryName = QStringLiteral("dbgrdSBB");
    s.detailName = QStringLiteral("dbgrdMXB");
    s.groupCaption = QStringLiteral("交接业务信息");
    s.detailPage = QStringLiteral("医疗费用明细表");
    s.detailSql = kResidentDetailSql;
    // A function rather than a stored string, since the sheets are built once and kept for the
    // whole run. The hospital name is thus read from the session each time it is needed.
    s.hospitalName = [] { return LoginSession.HospitalShortName; };
    return s;
}

}  // namespace

// Built on the first call and then shared, so the returned reference stays valid and can be kept.
// The visit class "12" is written out again in the SQL of ChronicSheets; a change has to be made
// in both places.
const handover::TKind& ChronicKind() {
    static const handover::TKind k = [] {
        handover::TKind k = residentKind("JMMM", "12", "3", QStringLiteral("门慢"));
        // Set for this kind only; ParticularKind keeps the default of handover::TKind.
        k.numberLength = 10;
        k.summary = {37, QStringLiteral("2302"), {}};
        k.detail = {38, QStringLiteral("2303"), {}};
        k.summaryCallFailed = QStringLiteral("门慢项目费用汇总信息取汇总信息时出错");
        k.detailCallFailed = QStringLiteral("门慢项目费用汇总信息取明细时出错");
        return k;
    }();
    return k;
}

const handover::TKind& ParticularKind() {
    static const handover::TKind k = [] {
        handover::TKind k = residentKind("JMMT", "22", "2", QStringLiteral("门特"));
        k.summary = {35, QStringLiteral("2202"), {}};
        k.detail = {36, QStringLiteral("2203"), {}};
        k.summaryCallFailed = QStringLiteral("门特项目费用汇总信息取汇总信息时出错");
        k.detailCallFailed = QStringLiteral("门特项目费用汇总取明细时出错");
        return k;
    }();
    return k;
}

// Calling ChronicKind() while these sheets are being built also completes that kind first, so it
// exists before its address is stored and is destroyed after the sheets.
const handover::TSheets& ChronicSheets() {
    static const handover::TSheets s = [] {
        handover::TSheets s = residentSheets(ChronicKind(), "frmMZSF_PYJMMMXMFYHZXX", QStringLiteral("番禺居民(门慢)项目费用汇总信息"));
        s.summaryPage = QStringLiteral("医疗费用申报表");
        s.refetchCaption = QStringLiteral("重新取得限额项目费用汇总及明细信息");
        s.refetchDone = QStringLiteral("重新生成门慢项目费用汇总信息成功!");
        s.summaryColumns = {{QStringLiteral("BZDMMC"), QStringLiteral("病种代码"), 140},
                            {QStringLiteral("RYLBMC"), QStringLiteral("人员类别"), 110},
                            {QStringLiteral("RC0000"), QStringLiteral("人次"), 60},
                            {QStringLiteral("YLFYZE"), QStringLiteral("医疗费用总金额"), 110, kResidentMoney},
                            {QStringLiteral("ZFEIZE"), QStringLiteral("自费金额"), 90, kResidentMoney},
                            {QStringLiteral("TCJZJE"), QStringLiteral("统筹记帐金额"), 100, kResidentMoney}};
        s.detailColumns = {{QStringLiteral("XH"), QStringLiteral("序号"), 44},
                           {QStringLiteral("ZGXM"), QStringLiteral("姓名"), 70},
                           {QStringLiteral("GMSFHM"), QStringLiteral("身份证号码"), 140},
                           {QStringLiteral("RYLBMC"), QStringLiteral("参保人员类别"), 100},
                           {QStringLiteral("BZDMMC"), QStringLiteral("病种代码"), 90},
                           {QStringLiteral("JZJLH"), QStringLiteral("就医登记号"), 110},
                           {QStringLiteral("JZRQ"), QStringLiteral("就诊时间"), 76},
                           {QStringLiteral("ZD"), QStringLiteral("诊      断"), 110},
                           {QStringLiteral("YLFYZE"), QStringLiteral("医疗费总金额"), 90, kResidentMoney},
                           {QStringLiteral("ZFEIJE"), QStringLiteral("自费金额"), 80, kResidentMoney},
                           {QStringLiteral("TCJZJE"), QStringLiteral("统筹金记帐"), 80, kResidentMoney},
                           {QStringLiteral("JJYWH"), QStringLiteral("备注"), 100}};
        // The class and the hand-over number select the rows, and the order by keeps rows of one
        // LB0000 together, then of one disease.
        s.summarySql = QStringLiteral(
            "select * from vw_sf_mmfyhz where jzlb00 = '12' and jjywh = :jjywh order by LB0000, BZDM00, RYLB00");
        s.summaryTitle = QStringLiteral("广州市番禺区医疗保险定点医疗机构医疗费月结算申报表（门诊指定慢性病）(城居医保)");
        s.detailTitle = QStringLiteral("广州市番禺区医疗保险定点医疗机构医疗费用明细表(门诊指定慢性病）(城居医保)");
        s.readFailed = QStringLiteral("读取门慢项目费用汇总信息时出错");
        // Queries the database on each call, so the line follows newly stored rows. It sums only
        // rows with LB0000 '3', while the table shows the others too, so its total can be lower
        // than that of the column. The small figure has no thousands separator: 1234.5 gives
        // ￥1234.50元.
        s.amountLine = [](const QString& number) {
            const Money fund = residentAmount(
                QStringLiteral("select sum(TCJZJE) JE0000 from vw_sf_mmfyhz  where  JJYWH=:JJYWH and LB0000='3' and jzlb='12'"), number);
            return QStringLiteral("统筹记帐金额合计：大写：") + MoneyToChinese(fund) + QStringLiteral(",小写：￥") +
                   fund.format(QStringLiteral("0.00")) + QStringLiteral("元");
        };
        return s;
    }();
    return s;
}

// Counterpart of ChronicSheets with more amount columns. Its visit class "22" stands in
// ParticularKind and again in both statements below, and all of them have to agree.
const handover::TSheets& ParticularSheets() {
    static const handover::TSheets s = [] {
        handover::TSheets s = residentSheets(ParticularKind(), "frmMZSF_PYJMMTXMFYHZXX", QStringLiteral("番禺居民(门特)项目费用汇总信息"));
        s.summaryPage = QStringLiteral("医疗费用汇总表");
        s.refetchCaption = QStringLiteral("重新生成放化疗检查项目费用汇总及明细信息");
        s.refetchDone = QStringLiteral("重新生成门特项目费用汇总信息成功!");
        s.summaryColumns = {{QStringLiteral("BZDMMC"), QStringLiteral("病种"), 130},
                            {QStringLiteral("RYLBMC"), QStringLiteral("人员类别"), 100},
                            {QStringLiteral("RC0000"), QStringLiteral("人次"), 50},
                            {QStringLiteral("YLFYZE"), QStringLiteral("医疗费用总金额"), 100, kResidentMoney},
                            {QStringLiteral("ZFEIZE"), QStringLiteral("自费金额"), 80, kResidentMoney},
                            {QStringLiteral("JRJSFYZJE"), QStringLiteral("进入结算费用总金额"), 110, kResidentMoney},
                            {QStringLiteral("QFJE"), QStringLiteral("起付标准金额"), 90, kResidentMoney},
                            {QStringLiteral("JBYLFDZF"), QStringLiteral("基本医疗共付段自付金额"), 150, kResidentMoney},
                            {QStringLiteral("JBYLTCZF"), QStringLiteral("基本医疗共付段统筹记帐金额"), 175, kResidentMoney},
                            {QString(), QStringLiteral("超报销限额自付金额"), 110},
                            {QStringLiteral("SQBFJE"), QStringLiteral("申请拨付金额"), 90, kResidentMoney},
                            {QStringLiteral("JJYWH"), QStringLiteral("交接业务号"), 110}};
        s.detailColumns = {{QStringLiteral("XH"), QStringLiteral("序号"), 44},
                           {QStringLiteral("ZGXM"), QStringLiteral("姓名"), 70},
                           {QStringLiteral("SFZHM"), QStringLiteral("身份证号码"), 140},
                           {QStringLiteral("RYLBMC"), QStringLiteral("参保人员类别"), 100},
                           {QStringLiteral("BZMC"), QStringLiteral("就诊类别"), 90},
                           {QStringLiteral("JZJLH"), QStringLiteral("就诊登记号"), 110},
                           {QStringLiteral("CYZD"), QStringLiteral("诊断"), 110},
                           {QStringLiteral("YLFYZE"), QStringLiteral("医疗费用总金额"), 100, kResidentMoney},
                           {QStringLiteral("ZFEIJE"), QStringLiteral("自费金额"), 80, kResidentMoney},
                           {QStringLiteral("JRJSFYZJE"), QStringLiteral("进入结算费用总金额"), 110, kResidentMoney},
                           {QStringLiteral("QFJE"), QStringLiteral("起付标准金额"), 90, kResidentMoney},
                           {QStringLiteral("JBYLFDZFJE"), QStringLiteral("基本医疗共付段自付金额"), 150, kResidentMoney},
                           {QStringLiteral("JBYLTCZFJE"), QStringLiteral("基本医疗共付段统筹记帐金额"), 175, kResidentMoney},
                           {QString(), QStringLiteral("超报销限额自付金额"), 110},
                           {QStringLiteral("SQBFJE"), QStringLiteral("申请拨付金额"), 90, kResidentMoney},
                           {QStringLiteral("JJYWH"), QStringLiteral("交接业务号"), 110}};
        // Unlike the 门慢 summary this one leaves out rows with LB0000 '2'. In SQL the <> also drops
        // rows whose LB0000 is null.
        s.summarySql = QStringLiteral(
            "select * from vw_sf_mmfyhz where jzlb00 = '22' and LB0000 <> '2' and jjywh = :jjywh order by LB0000, BZDM00, RYLB00");
        s.summaryTitle = QStringLiteral("广州市番禺区医疗保险定点医疗机构医疗费月结算申报表（门诊特定项目）(城居医保)");
        s.detailTitle = QStringLiteral("广州市番禺区医疗保险定点医疗机构医疗费用明细表(门诊特定项目）(城居医保)");
        s.readFailed = QStringLiteral("读取门特项目费用汇总信息时出错");
        // The claimed amount is summed from the table SF_MMXMHZ and not from the view behind the
        // summary, so the view's LB0000 filter has no part in it. The amount is given in Chinese
        // capitals only.
        s.amountLine = [](const QString& number) {
            const Money claimed = residentAmount(
                QStringLiteral("select sum(SQBFJE) JE0000 from SF_MMXMHZ where JJYWH = :JJYWH and jzlb = '22'"), number);
            return QStringLiteral("申请拨付金额合计（大写）：") + MoneyToChinese(claimed);
        };
        return s;
    }();
    return s;
}

}  // namespace residenthandovers

// Opening the first such window is enough to build the sheets and their kind; later windows share
// the same objects, so nothing may change them for a single window.
TfrmMZSF_PYJMMMXMFYHZXX::TfrmMZSF_PYJMMMXMFYHZXX(QMdiArea* area)
    : handover::THandoverWindow(residenthandovers::ChronicSheets(), area) {}

TfrmMZSF_PYJMMTXMFYHZXX::TfrmMZSF_PYJMMTXMFYHZXX(QMdiArea* area)
    : handover::THandoverWindow(residenthandovers::ParticularSheets(), area) {}
