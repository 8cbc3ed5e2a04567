/*
 * Describes the handover of chemotherapy and radiotherapy check fees to the insurance centre, and
 * opens the window that shows it. The file is almost entirely data: Kind holds the request codes,
 * field lists and error texts, Sheets adds the captions, grid columns and queries and points back
 * to Kind, and the window class passes Sheets to handover::THandoverWindow, which supplies the
 * behaviour. The tables are built on first use and shared by every window afterwards, so they must
 * not depend on who is logged in or which window asks.
 */
#include "insurance/checkhandovers.h"

#include "foundation/session.h"
#include "reports/reportwindow.h"
#include "shell/windowregistry.h"

// The factory ignores the window request, so nothing the opener passes in reaches the new window.
KAVREL_REGISTER_WINDOW(TfrmMZSF_FHXMFYHZXX, [](const TWindowRequest&) { return new TfrmMZSF_FHXMFYHZXX; });

namespace checkhandovers {

// The summary grid in Sheets shows these same fields, with JJYWH moved from first to last. Add or
// rename a field in both places. The total is spelled YLFYZE here but YLFZE in the detail list.
const QStringList& SummaryFields() {
    static const QStringList f{"JJYWH", "YYBH",     "ZGLB", "ZYRC", "ZYRS",     "ZYCR",     "YLFYZE",   "ZFJE",
                               "QFJE",  "JBYLFDZF", "JBYLTCZF", "DBRS", "DBRC", "BCYLFDZF", "BCYLTCZF", "SQJJBFJE"};
    return f;
}

// Matches the detail grid in Sheets in the same way, again with JJYWH first here and last there.
// XH is also the column the detail query sorts by.
const QStringList& DetailFields() {
    static const QStringList f{"JJYWH", "XH",   "ZGXM",     "SFZHM",    "ZGLB",     "JZJLH",    "CYZD",     "BZDM",
                               "YLFZE", "ZFJE", "QFJE",     "JBYLFDZF", "JBYLTCZF", "BCYLFDZF", "BCYLTCZF", "TCJZJE"};
    return f;
}

// Filled once by the lambda and then returned by reference, so the object lives until the program
// ends and callers may keep its address, as Sheets does. The inner k is a separate object that
// becomes the static one.
const handover::TKind& Kind() {
    static const handover::TKind k = [] {
        handover::TKind k;
        k.code = QStringLiteral("FHXM");
        k.bridge = handover::TBridge::Employee;
        k.visitClass = QStringLiteral("22");
        k.create = {kCreatePosition, QStringLiteral("2201"), {}};
        k.cancel = {kCancelPosition, QStringLiteral("2204"), {}};
        // no visit class goes with the request: the statistics class says which checks
        k.createValues = [](const QString& cutoff) { return QStringList{QStringLiteral("2"), cutoff}; };
        // Summary and detail use the same position and code 8410; only the argument, "1" or "2",
        // tells them apart.
        k.summary = {kFetchPosition, QStringLiteral("8410"), {QStringLiteral("1")}};
        k.detail = {kFetchPosition, QStringLiteral("8410"), {QStringLiteral("2")}};
        k.summaryFields = SummaryFields();
        k.detailFields = DetailFields();
        k.summaryCallFailed = QStringLiteral("限额项目费用汇总信息取汇总信息时出错");
        k.detailCallFailed = QStringLiteral("放化疗检查费用汇总取明细时出错");
        k.summaryStoreFailed = QStringLiteral("生成医疗费用申报表时出错：");
        k.detailStoreFailed = QStringLiteral("生成医疗费用明细表时出错：");
        return k;
    }();
    return k;
}

const handover::TSheets& Sheets() {
    static const handover::TSheets s = [] {
        handover::TSheets s;
        // Calling Kind() here builds it before the sheets are finished, and the pointer stays
        // valid because Kind returns a static object.
        s.kind = &Kind();
        s.objectName = QStringLiteral("frmMZSF_FHXMFYHZXX");
        s.caption = QStringLiteral("放化疗检查项目费用汇总信息");
        // The list query is made once for the table SF_PYJJXX and kept with the sheets.
        s.listSql = handover::HandoverListSql(QStringLiteral("SF_PYJJXX"));
        // the names and captions of the residents' particular-item window
        s.groupName = QStringLiteral("grp2");
        s.listName = QStringLiteral("dbgrd1");
        s.pagesName = QStringLiteral("pgc1");
        s.summaryName = QStringLiteral("dbgrdSBB");
        s.detailName = QStringLiteral("dbgrdMXB");
        s.groupCaption = QStringLiteral("交接业务信息");
        s.summaryPage = QStringLiteral("医疗费用汇总表");
        s.detailPage = QStringLiteral("医疗费用明细表");
        s.refetchCaption = QStringLiteral("重新生成放化疗检查项目费用汇总及明细信息");
        s.refetchDone = QStringLiteral("重新生成放化疗检查费用汇总信息成功!");
        // the stored tables as they stand, without display formats
        s.summaryColumns = {{QStringLiteral("YYBH"), QStringLiteral("医院编号"), 80},
                            {QStringLiteral("ZGLB"), QStringLiteral("人员类别"), 64},
                            {QStringLiteral("ZYRC"), QStringLiteral("住院人次"), 64},
                            {QStringLiteral("ZYRS"), QStringLiteral("住院人数"), 64},
                            {QStringLiteral("ZYCR"), QStringLiteral("住院间隔"), 64},
                            {QStringLiteral("YLFYZE"), QStringLiteral("发生医疗费总金额"), 110},
                            {QStringLiteral("ZFJE"), QStringLiteral("自费金额"), 80},
                            {QStringLiteral("QFJE"), QStringLiteral("起付标准金额"), 90},
                            {QStringLiteral("JBYLFDZF"), QStringLiteral("基本医疗共付段自付金额"), 150},
                            {QStringLiteral("JBYLTCZF"), QStringLiteral("基本医疗共付段统筹记帐金额"), 175},
                            {QStringLiteral("DBRS"), QStringLiteral("重大疾病补助段人数"), 120},
                            {QStringLiteral("DBRC"), QStringLiteral("重大疾病补助段人次"), 120},
                            {QStringLiteral("BCYLFDZF"), QStringLiteral("重大疾病补助段自付金额"), 150},
                            {QStringLiteral("BCYLTCZF"), QStringLiteral("重大疾病补助段统筹记帐金额"), 175},
                            {QStringLiteral("SQJJBFJE"), QStringLiteral("申请拨付金额"), 90},
                            {QStringLiteral("JJYWH"), QStringLiteral("交接业务号"), 120}};
        s.detailColumns = {{QStringLiteral("XH"), QStringLiteral("序号"), 44},
                           {QStringLiteral("ZGXM"), QStringLiteral("姓名"), 70},
                           {QStringLiteral("SFZHM"), QStringLiteral("身份证号码"), 140},
                           {QStringLiteral("ZGLB"), QStringLiteral("人员类别"), 64},
                           {QStringLiteral("JZJLH"), QStringLiteral("就诊记录号"), 110},
                           {QStringLiteral("CYZD"), QStringLiteral("诊断"), 110},
                           {QStringLiteral("BZDM"), QStringLiteral("病种代码"), 70},
                           {QStringLiteral("YLFZE"), QStringLiteral("医疗费总金额"), 90},
                           {QStringLiteral("ZFJE"), QStringLiteral("自费金额"), 80},
                           {QStringLiteral("QFJE"), QStringLiteral("起付金额"), 80},
                           {QStringLiteral("JBYLFDZF"), QStringLiteral("基本医疗费自付金额"), 130},
                           {QStringLiteral("JBYLTCZF"), QStringLiteral("基本医疗费统筹金记帐金额"), 160},
                           {QStringLiteral("BCYLFDZF"), QStringLiteral("重大补助金自付金额"), 130},
                           {QStringLiteral("BCYLTCZF"), QStringLiteral("重大补助金记帐金额"), 130},
                           {QStringLiteral("TCJZJE"), QStringLiteral("统筹记帐金额"), 100},
                           {QStringLiteral("JJYWH"), QStringLiteral("交接业务号"), 120}};
        // Both queries bind the same :jjywh, the handover's business number, so the two grids show
        // one handover at a time. Only the detail needs an order, by its running number.
        s.summarySql = QStringLiteral("select * from SF_FHXMHZ where jjywh = :jjywh");
        s.detailSql = QStringLiteral("select * from SF_FHXMMX where jjywh = :jjywh order by xh");
        s.summaryTitle = QStringLiteral("广州市番禺区医疗保险定点医疗机构医疗费月结申报表（门特放化疗检查）");
        s.detailTitle = QStringLiteral("广州市番禺区医疗保险定点医疗机构医疗费用明细表（门特放化疗检查）");
        s.readFailed = QStringLiteral("读取放化疗检查项目费用汇总信息时出错");
        // A function rather than a stored text, because the sheets are built once: the name is
        // read from the session each time it is asked for, not fixed at first use.
        s.hospitalName = [] { return LoginSession.HospitalShortName; };
        // the employee sheets carry no amount line: the date and signature line alone
        return s;
    }();
    return s;
}

}  // namespace checkhandovers

// Adds no state or behaviour of its own; what sets this window apart comes from the shared sheets.
TfrmMZSF_FHXMFYHZXX::TfrmMZSF_FHXMFYHZXX(QMdiArea* area) : handover::THandoverWindow(checkhandovers::Sheets(), area) {}
