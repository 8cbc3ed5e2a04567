/*
 * Turns the criteria typed into five outpatient look-up windows (fee changes, fee-category
 * changes, lost cards, operation log, settlements) into SQL and shows the rows on the common
 * report frame. The functions in LookupQueries just build SQL text with bound values and touch
 * neither widgets nor the database. Each window hands the frame a TReportSpec whose callbacks read
 * the controls at the time of a run, call one of those functions and later tidy the result.
 * Constructors create the extra controls, and the registrations at the end build a window and set
 * its defaults before handing it out. The settlement window also runs small queries of its own,
 * for its dependent lists and for the invoice items of the current row.
 */
#include "reports/lookupqueries.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>

namespace {
const QString lkKMoney = QStringLiteral("#,##0.00");
using F = TColumnFooter;

QString lkShortName() { return LoginSession.HospitalShortName.trimmed(); }
// Two spellings of one date: the ISO form goes into printed titles, while the form without dashes
// is what the queries compare with the date columns. The second has a fixed width with the year
// first, so comparing it as text gives the order in time.
QString lkIsoDate(const QDateEdit* d) { return d->date().toString(QStringLiteral("yyyy-MM-dd")); }
QString lkKeyDate(const QDateEdit* d) { return d->date().toString(QStringLiteral("yyyyMMdd")); }
QString lkDatesLine(const ReportWindow& w) {
    return QStringLiteral("统计时间:") + lkIsoDate(w.edFromDate) + QStringLiteral(" 至 ") + lkIsoDate(w.edToDate);
}

// The operator's look-up settings on a staff look-up: its searched column, row count and match mode.
void lkTakeLookupSettings(TInputEditBDE* edit) {
    edit->setInputFieldIndex(static_cast<TSRMValue>(DefaultInputFieldIndex));
    edit->setPPFX(DefaultPPFX);
    // A setting of zero or less leaves the edit's own row limit as it was.
    if (LoadedParameters.RTNRUM > 0) edit->QueryOption().RecordNumber = LoadedParameters.RTNRUM;
}

// The patient queries' window: dates only, "查询(&U)", the column chooser and the grid filter.
TReportSpec lkPatientQueryDeclaration(const QString& objectName, const QString& caption) {
    // The common part of the two patient queries. A caller still has to add the columns, the query
    // and the titles. With times switched off, the queries pass whole days, so both end dates
    // count in full.
    TReportSpec s;
    s.objectName = objectName;
    s.caption = caption;
    s.rule = TPeriodRule::D;
    s.times = false;
    s.periodCaption = QStringLiteral("操作日期");
    s.queryCaption = QStringLiteral("查询(&U)");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.columnSetup = true;
    s.gridFilter = true;
    s.emptyText = QStringLiteral("查找不到满足条件的信息,请重新输入查询条件!");
    s.emptyCaption = QStringLiteral("信息提示");
    s.emptyIcon = IconQuestion;
    s.specialPeriod = lkDatesLine;
    // the designed widths are the narrowest; a wider font's dates and names stay whole
    s.afterRun = [](ReportWindow& w) { FitReportColumns(w.grid); };
    return s;
}
}  // namespace

namespace LookupQueries {

namespace {
// " and " + a condition on one bound value.
void andBound(TReportSql& r, const QString& condition, const QString& name, const QVariant& value) {
    // The statement must already have its where clause, and the condition must contain the
    // placeholder ":" + name, because the two are matched by name. The value travels as a bind and
    // never becomes part of the SQL text.
    r.sql += QStringLiteral(" and ") + condition;
    r.binds.append({name, value});
}
}  // namespace

// Returns no statement when the kind is none of the four names. The window relies on that twice:
// its query button calls this with an empty cashier just to test the kind, and the run calls it
// again for the real statement. A blank cashier means the changes of all cashiers.
std::optional<TReportSql> FeeChanges(const QString& kind, const TReportPeriod& p, const QString& cashier) {
    static const QList<QPair<QString, QString>> views = {{QStringLiteral("费用更正"), QStringLiteral("VW_SF_BRXMTK")},
                                                         {QStringLiteral("费用退款"), QStringLiteral("VW_SF_TK0000")},
                                                         {QStringLiteral("费用减免"), QStringLiteral("VW_SF_BRXMJM")},
                                                         {QStringLiteral("费用优惠"), QStringLiteral("VW_SF_BRXMYH")}};
    QString view;
    for (const auto& v : views)
        if (v.first == kind.trimmed()) view = v.second;  // a name from the table, never the typed text
    if (view.isEmpty()) return std::nullopt;
    TReportSql r;
    // The plain date tests bound whole days, and the joined date and time tests cut the first and
    // last day at the chosen times. For a period from 20240105 08:00:00, a row of 20240105 at
    // 07:30:00 passes the date test but fails the joined one, as "2024010507:30:00" sorts before
    // "2024010508:00:00". The times need the same fixed-width form as CZSJ00 for this to hold.
    r.sql = QStringLiteral("select * from %1 where CZRQ00 >= cast(:lvD1 as varchar) and CZRQ00 || CZSJ00 >= cast(:lvM1 as varchar)"
                           " and CZRQ00 <= cast(:lvD2 as varchar) and CZRQ00 || CZSJ00 <= cast(:lvM2 as varchar)")
                .arg(view);
    r.binds = {{QStringLiteral("lvD1"), p.fromDate},
               {QStringLiteral("lvM1"), p.fromDate + p.fromTime},
               {QStringLiteral("lvD2"), p.toDate},
               {QStringLiteral("lvM2"), p.toDate + p.toTime}};
    if (!cashier.trimmed().isEmpty()) andBound(r, QStringLiteral("CZYXM0 = :lvCZYXM0"), QStringLiteral("lvCZYXM0"), cashier.trimmed());
    // The order comes last because the cashier condition, when present, has to stand inside the
    // where clause.
    r.sql += QStringLiteral(" order by CZRQ00, CZSJ00");
    return r;
}

// Both dates are "yyyyMMdd" and both days are included; a start after the end finds nothing. The
// inner join leaves out log rows whose patient number has no patient record.
TReportSql FeeClassChanges(const QString& fromDate, const QString& toDate) {
    TReportSql r;
    r.sql = QStringLiteral("select L.*, B.BRXM00, B.BRXB00, B.BRBLH0 from BM_BRXXB0 B join BM_BRCZRZ L on L.BRID00 = B.BRID00"
                           " where L.BZ0000 = '门诊费别修改' and L.CZRQ00 between cast(:lvD1 as varchar) and cast(:lvD2 as varchar)"
                           " order by B.BRBLH0, L.CZRQ00");
    r.binds = {{QStringLiteral("lvD1"), fromDate}, {QStringLiteral("lvD2"), toDate}};
    return r;
}

// All the joins are inner, so a patient without a matching row in any of the joined tables is left
// out of the list. A card with several matching entries in ic_ywls00 gives one line for each. The
// loss date and time are renamed to CZRQ01 and CZSJ01, the names under which the grid's columns
// look for them.
TReportSql CardLosses(const QString& fromDate, const QString& toDate) {
    TReportSql r;
    r.sql = QStringLiteral(
        "select A.*, D.YBMC00, C.CZRQ00 as CZRQ01, C.CZSJ00 as CZSJ01, E.FBMC00, F.ZWXM00"
        " from bm_brxxb0 A join ic_yhxx00 B on B.BRID00 = A.BRID00 join ic_ywls00 C on C.ICKH00 = B.ICKH00"
        " join ic_ybbrlb D on D.YBLB00 = A.YBLB00 and D.FBBH00 = A.FBBH00 join BM_BRFBB0 E on E.FBBH00 = A.FBBH00"
        " join bm_ygbm00 F on F.YGBH00 = C.YGBH00"
        " where B.ZT0000 = '2' and C.YWCZ00 = '3' and C.CZRQ00 between cast(:lvD1 as varchar) and cast(:lvD2 as varchar)"
        " order by B.ICKH00");
    r.binds = {{QStringLiteral("lvD1"), fromDate}, {QStringLiteral("lvD2"), toDate}};
    return r;
}

// One list feeds both the table chooser and the labels in the log's SQL, so a new entry appears in
// both. Table names must be in upper case, as they are compared with upper(CZTABLE). Names and
// labels are put between quotes in the SQL as they stand, so they must not contain a quote
// themselves. The empty table name of the first entry means no restriction.
const QList<QPair<QString, QString>>& LogTables() {
    static const QList<QPair<QString, QString>> t = {
        {QStringLiteral("全部"), QString()},
        {QStringLiteral("病人基本信息"), QStringLiteral("BM_BRXXB0")},
        {QStringLiteral("医生排班表"), QStringLiteral("SF_YSPBB0")},
        {QStringLiteral("医生挂号号表"), QStringLiteral("SF_YSGHHB")},
        {QStringLiteral("医保收费对应表"), QStringLiteral("BM_YBSFDY")},
        {QStringLiteral("病案首页传送表"), QStringLiteral("ZY_BASYXX")},
        {QStringLiteral("缴款截至时间设置"), QStringLiteral("XT_MRJKSJ")},
        {QStringLiteral("床位价目表"), QStringLiteral("BM_CWJM00")},
        {QStringLiteral("诊疗项目字典维护"), QStringLiteral("BM_ZLZD00")},
        {QStringLiteral("用户部门权限表"), QStringLiteral("XT_YHBMQX")},
        {QStringLiteral("用户组别表"), QStringLiteral("XT_YHZB00")},
        {QStringLiteral("系统组别表"), QStringLiteral("XT_XTZB00")},
        {QStringLiteral("帐户信息表(账户状态)"), QStringLiteral("SF_BRZHXX")},
        {QStringLiteral("IC卡用户信息表(换卡)"), QStringLiteral("IC_YHXX00")}};
    return t;
}

// Makes a "contains" pattern in which the typed wildcards count as plain characters: "5%_a"
// becomes "%5\%\_a%". The backslash has to be doubled first; done last, it would also double the
// backslashes just put before % and _. The statement using the pattern must name the backslash as
// its escape character.
QString ContainsPattern(const QString& text) {
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

// from and to are a date and a time run together, eight characters of date first. An empty table,
// a blank content and a negative kind each leave their condition out; kind 0 is a real kind (新增)
// and does restrict the rows.
TReportSql OperationLog(const QString& from, const QString& to, const QString& table, const QString& content, int kind) {
    TReportSql r;
    // the label of a listed table, from the program's own list
    QString label = QStringLiteral("case upper(X.CZTABLE)");
    for (const auto& t : LogTables())
        if (!t.second.isEmpty()) label += QStringLiteral(" when '%1' then '%2'").arg(t.second, t.first);
    label += QStringLiteral(" else '' end");
    // Both ends have the same fixed-width form, so comparing them as text compares the moments. A
    // period entered backwards is turned round and still finds its rows, where "between" with
    // reversed ends would find none.
    const bool swapped = from > to;
    const QString earlier = swapped ? to : from, later = swapped ? from : to;  // "yyyyMMddhh:mm:ss"
    // The period compares date and time as a pair, the time counting when the dates are equal.
    // From 20240105 10:00:00 to 20240106 09:00:00, an entry of 20240105 at 23:00:00 is found
    // although 23:00:00 is later than 09:00:00. The patient is joined for card entries (IC_YHXX00)
    // alone, and as a left join, so the other entries stay. For those the case gives null, which
    // concat passes over, leaving the content unchanged. The patient number is compared as text,
    // so a DATAID that is no number causes no conversion error.
    r.sql = QStringLiteral("select X.CZID00, ") + label +
            QStringLiteral(" as BM0000, case X.CZLX00 when 0 then '新增' when 1 then '修改' when 2 then '删除' when 3 then '换卡' end"
                           " as CZLXMC, concat(substr(X.CZRQ00, 1, 4), '年', substr(X.CZRQ00, 5, 2), '月', substr(X.CZRQ00, 7, 2), '日')"
                           " as CZRQMC, X.CZSJ00, Y.ZWXM00,"
                           " concat(X.CZNR00, case when upper(X.CZTABLE) = 'IC_YHXX00' then concat(';病人病历号：', P.BRBLH0) end)"
                           " as CZNR00"
                           " from XT_XTCZRZ X join BM_YGBM00 Y on Y.YGBH00 = X.CZRYBM"
                           " left join BM_BRXXB0 P on upper(X.CZTABLE) = 'IC_YHXX00' and P.BRID00::text = trim(X.DATAID)"
                           " where (X.CZRQ00, X.CZSJ00) between (cast(:lvD1 as varchar), cast(:lvT1 as varchar))"
                           " and (cast(:lvD2 as varchar), cast(:lvT2 as varchar))");
    // Cuts the joined text into its parts again: "2024010510:00:00" gives "20240105" and
    // "10:00:00".
    r.binds = {{QStringLiteral("lvD1"), earlier.left(8)},
               {QStringLiteral("lvT1"), earlier.mid(8)},
               {QStringLiteral("lvD2"), later.left(8)},
               {QStringLiteral("lvT2"), later.mid(8)}};
    if (!table.isEmpty()) andBound(r, QStringLiteral("upper(X.CZTABLE) = :lvTable"), QStringLiteral("lvTable"), table.toUpper());
    if (!content.trimmed().isEmpty())
        andBound(r, QStringLiteral("X.CZNR00 like :lvCZNR00 escape '\\'"), QStringLiteral("lvCZNR00"), ContainsPattern(content.trimmed()));
    if (kind >= 0) andBound(r, QStringLiteral("X.CZLX00 = cast(:lvCZLX00 as integer)"), QStringLiteral("lvCZLX00"), kind);
    r.sql += QStringLiteral(" order by X.CZID00");
    return r;
}

// Lists the settlements of a period, narrowed by whichever filters are filled in; an empty filter
// adds no condition.
TReportSql Settlements(const TReportPeriod& p, const TSettlementFilter& f) {
    TReportSql r;
    r.sql = QStringLiteral("select * from VW_SF_MZJSCX where JZRQ00 between cast(:lvD1 as varchar) and cast(:lvD2 as varchar)") +
            p.Condition(QStringLiteral("JZRQ00"), QStringLiteral("JZSJ00"), r.binds);
    // The dates are appended, not assigned, because Condition was handed the same bind list above
    // and anything it put there must stay.
    r.binds.append({QStringLiteral("lvD1"), p.fromDate});
    r.binds.append({QStringLiteral("lvD2"), p.toDate});
    if (!f.cashier.trimmed().isEmpty()) andBound(r, QStringLiteral("CZYXM0 = :lvCZYXM0"), QStringLiteral("lvCZYXM0"), f.cashier.trimmed());
    if (!f.feeClass.isEmpty()) andBound(r, QStringLiteral("FBBH00 = cast(:lvFBBH00 as integer)"), QStringLiteral("lvFBBH00"), f.feeClass);
    if (!f.centre.isEmpty()) andBound(r, QStringLiteral("YBLB00 = :lvYBLB00"), QStringLiteral("lvYBLB00"), f.centre);
    if (!f.category.isEmpty()) andBound(r, QStringLiteral("YBBRLB = :lvYBBRLB"), QStringLiteral("lvYBBRLB"), f.category);
    r.sql += QStringLiteral("\nORDER BY JZRQ00, JZSJ00, JZDH00");
    return r;
}

// Describes the filters for the printed heading, the most specific choice winning. Fee class "1"
// gives the cashier and 自费, whatever the other lists hold, and an empty fee class gives the
// cashier alone. Otherwise a chosen centre takes the place of the fee class text, followed by the
// category. With centre text "A" and category text "B" the line ends in "  A  B"; with both texts
// "A" it ends in "  A", so that the word is not printed twice.
QString SettlementFilterLine(const QString& cashier, const QString& feeClassValue, const QString& feeClassText,
                             const QString& centreValue, const QString& centreText, const QString& categoryValue,
                             const QString& categoryText) {
    QString line = cashier;
    if (feeClassValue == u"1") return line + QStringLiteral("  自费");
    if (feeClassValue.isEmpty()) return line;
    if (!centreValue.isEmpty()) {
        line += QStringLiteral("  ") + centreText;
        if (!categoryValue.isEmpty() && categoryText != centreText) line += QStringLiteral("  ") + categoryText;
        return line;
    }
    return line + QStringLiteral("  ") + feeClassText;
}

}  // namespace LookupQueries

// ---------------------------------------------------------------- fee change daily report

namespace {
// Runs while the window's base class is still being constructed, so self must not be used here,
// just captured. The chooser edBDYY00 does not exist until the constructor's body has run; the
// callback reads it when a query is made.
TReportSpec lkFeeChangeDeclaration(TfrmMZSF_FYBD00_RBB000* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_FYBD00_RBB000");
    s.caption = QStringLiteral("门诊费用变动日报表");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("操作日期");
    s.pickerName = QStringLiteral("edCZY000");
    // One column list serves the views of all four kinds, so each view has to supply these field
    // names. The footer puts its label under the patient, the number of rows under GHH000 and the
    // sum under HJJE00.
    s.columns = {{QStringLiteral("BRXM00"), QStringLiteral("病人姓名"), 60, {}, true, F::fvStaticText, QStringLiteral("合计:")},
                 {QStringLiteral("GHH000"), QStringLiteral("挂号号"), 61, {}, true, F::fvCount},
                 {QStringLiteral("CZRQ00"), QStringLiteral("操作日期"), 64},
                 {QStringLiteral("CZSJ00"), QStringLiteral("操作时间"), 60},
                 {QStringLiteral("CZYXM0"), QStringLiteral("操作员"), 59},
                 {QStringLiteral("XMMC00"), QStringLiteral("项目名称"), 135},
                 {QStringLiteral("XMSL00"), QStringLiteral("数量"), 36, QStringLiteral("G")},
                 {QStringLiteral("HJJE00"), QStringLiteral("金额"), 81, {}, true, F::fvSum},
                 {QStringLiteral("JMSHR0"), QStringLiteral("审批人"), 60},
                 {QStringLiteral("JMYY00"), QStringLiteral("审批原因"), 72},
                 {QStringLiteral("ZXRQ00"), QStringLiteral("审批日期"), 64}};
    s.listInRun = [self](ReportWindow& w, DbQuery&) {
        return LookupQueries::FeeChanges(self->edBDYY00->currentText(), w.Period(), w.OperatorText());
    };
    s.afterRun = [](ReportWindow& w) { FitReportColumns(w.grid); };
    s.emptyText = QStringLiteral("没有满足条件的信息,请重新输入查询条件进行统计!");
    s.emptyCaption = QStringLiteral("信息提示");
    s.emptyIcon = IconQuestion;
    s.listTitle = [](const ReportWindow& w) { return lkShortName() + w.Spec().caption; };
    // Copies the list title, so this has to come after the title has been assigned.
    s.specialTitle = s.listTitle;
    return s;
}
}  // namespace

TfrmMZSF_FYBD00_RBB000::TfrmMZSF_FYBD00_RBB000(QMdiArea* area) : ReportWindow(lkFeeChangeDeclaration(this), area) {
    picker->QueryOption().AddField(QStringLiteral("YGBH00"), QString(), 0);
    edBDYY00 = new QComboBox(this);
    edBDYY00->setObjectName(QStringLiteral("edBDYY00"));
    // The box accepts typed text besides the four choices, which is why the kind is checked before
    // each run.
    edBDYY00->setEditable(true);
    edBDYY00->addItems({QStringLiteral("费用更正"), QStringLiteral("费用退款"), QStringLiteral("费用减免"), QStringLiteral("费用优惠")});
    edBDYY00->setMinimumContentsLength(8);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("变动原因"), this));
    ExtraRow()->addWidget(edBDYY00);
    ExtraRow()->addStretch();
    // a kind that is none of the four runs nothing
    disconnect(BtnQuery, nullptr, this, nullptr);
    connect(BtnQuery, &QPushButton::clicked, this, [this] {
        // The statement built here is thrown away; what matters is whether there is one. An
        // unknown kind gets a message and the focus back in its box, and the result shown stays as
        // it is.
        if (!LookupQueries::FeeChanges(edBDYY00->currentText(), Period(), QString())) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请先输入变动原因再进行查询!"), IconQuestion);
            edBDYY00->setFocus();
            return;
        }
        RunQuery();
    });
}

// To be called once after construction. The frame's defaults come first, then the operator's
// look-up settings and the preset kind go on top of them.
void TfrmMZSF_FYBD00_RBB000::FormShow() {
    SetUpDefaults();
    lkTakeLookupSettings(picker);
    edBDYY00->setCurrentText(QStringLiteral("费用退款"));
}

// ---------------------------------------------------------------- fee-category changes

namespace {
// The period is passed as two whole days, and the printed heading takes its dates from the same
// two edits. The second label is emptied, as this query has no operator to name.
TReportSpec lkFeeClassDeclaration() {
    TReportSpec s = lkPatientQueryDeclaration(QStringLiteral("frmMZSF_BRFBXG_CX"), QStringLiteral("门诊病人费别修改查询"));
    s.columns = {{QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 100}, {QStringLiteral("BRXM00"), QStringLiteral("姓名"), 70},
                 {QStringLiteral("BRXB00"), QStringLiteral("性别"), 40},   {QStringLiteral("CZYXM0"), QStringLiteral("操作员"), 70},
                 {QStringLiteral("CZRQ00"), QStringLiteral("操作日期"), 70}, {QStringLiteral("NEWXX0"), QStringLiteral("新费别"), 90},
                 {QStringLiteral("OLDXX0"), QStringLiteral("旧费别"), 90}};
    s.list = [](const ReportWindow& w) { return LookupQueries::FeeClassChanges(lkKeyDate(w.edFromDate), lkKeyDate(w.edToDate)); };
    s.listTitle = [](const ReportWindow&) { return QStringLiteral("门诊病人费别修改查询报表"); };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("lblYY"), lkDatesLine(w));
        host.SetCaption(QStringLiteral("lblSFY"), QString());
    };
    s.specialTitle = [](const ReportWindow&) { return lkShortName() + QStringLiteral("门诊病人费别修改查询报表"); };
    return s;
}

// Built like the fee-category query above, with its own columns and statement. The date and time
// columns of the loss use the renamed fields CZRQ01 and CZSJ01.
TReportSpec lkCardLossDeclaration() {
    TReportSpec s = lkPatientQueryDeclaration(QStringLiteral("frmMZSF_BRJZKGS_CX"), QStringLiteral("门诊病人就诊卡挂失查询"));
    s.columns = {{QStringLiteral("BRXM00"), QStringLiteral("姓名"), 70},       {QStringLiteral("BRXB00"), QStringLiteral("性别"), 40},
                 {QStringLiteral("BRCSRQ"), QStringLiteral("出生日期"), 70},   {QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 100},
                 {QStringLiteral("FBMC00"), QStringLiteral("病人费别"), 70},   {QStringLiteral("YBMC00"), QStringLiteral("投保类别"), 80},
                 {QStringLiteral("YBKH00"), QStringLiteral("医保卡号"), 90},   {QStringLiteral("YBID00"), QStringLiteral("医保ID"), 90},
                 {QStringLiteral("BRJTDZ"), QStringLiteral("家庭住址"), 150},  {QStringLiteral("BRDH00"), QStringLiteral("联系电话"), 90},
                 {QStringLiteral("ZWXM00"), QStringLiteral("挂失人"), 70},     {QStringLiteral("CZRQ01"), QStringLiteral("挂失日期"), 70},
                 {QStringLiteral("CZSJ01"), QStringLiteral("挂失时间"), 65},   {QStringLiteral("BZ0000"), QStringLiteral("备注"), 100}};
    s.list = [](const ReportWindow& w) { return LookupQueries::CardLosses(lkKeyDate(w.edFromDate), lkKeyDate(w.edToDate)); };
    s.listTitle = [](const ReportWindow&) { return QStringLiteral("门诊病人就诊卡挂失查询"); };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("lblYY"), lkDatesLine(w));
        host.SetCaption(QStringLiteral("lblSFY"), QString());
    };
    s.specialTitle = [](const ReportWindow&) { return lkShortName() + QStringLiteral("门诊病人就诊卡挂失查询"); };
    return s;
}
}  // namespace

TfrmMZSF_BRFBXG_CX::TfrmMZSF_BRFBXG_CX(QMdiArea* area) : ReportWindow(lkFeeClassDeclaration(), area) {}
TfrmMZSF_BRJZKGS_CX::TfrmMZSF_BRJZKGS_CX(QMdiArea* area) : ReportWindow(lkCardLossDeclaration(), area) {}

// ---------------------------------------------------------------- operation log

namespace {
// Called during construction of the base, like the fee change declaration: self is captured here,
// and its controls are read when a query runs.
TReportSpec lkOperationLogDeclaration(TFrmMzSf_BrXxCzRz* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("FrmMzSf_BrXxCzRz");
    s.caption = QStringLiteral("操作日志查询");
    s.rule = TPeriodRule::D;
    // The preset times cover whole days, from the first to the last second.
    s.designedFromTime = QTime(0, 0, 0);
    s.designedToTime = QTime(23, 59, 59);
    s.periodCaption = QStringLiteral("操作时间:");
    s.toCaption = QStringLiteral("到");
    s.queryCaption = QStringLiteral("查询");
    s.printCaption = QStringLiteral("打印");
    s.specialPrint = false;
    s.columns = {{QStringLiteral("BM0000"), QStringLiteral("表"), 160},     {QStringLiteral("CZLXMC"), QStringLiteral("操作类型"), 60},
                 {QStringLiteral("CZRQMC"), QStringLiteral("日期"), 120},   {QStringLiteral("CZSJ00"), QStringLiteral("时间"), 65},
                 {QStringLiteral("ZWXM00"), QStringLiteral("员工"), 70},    {QStringLiteral("CZNR00"), QStringLiteral("操作内容"), 400}};
    // Builds both ends in the joined form that OperationLog cuts apart again after eight
    // characters; the date must therefore have no dashes. The lists hand over their data, not
    // their texts: the table name, empty for 全部, and the kind's number.
    s.list = [self](const ReportWindow& w) {
        const QString from = lkKeyDate(w.edFromDate) + w.edFromTime->time().toString(QStringLiteral("HH:mm:ss"));
        const QString to = lkKeyDate(w.edToDate) + w.edToTime->time().toString(QStringLiteral("HH:mm:ss"));
        return LookupQueries::OperationLog(from, to, self->cbTable->currentData().toString(), self->edCZNR00->text(),
                                           self->cbKind->currentData().toInt());
    };
    // the content as the log shows it: 255 bytes of whole characters
    s.afterRun = [](ReportWindow& w) {
        const int f = w.qryResult->FieldIndex(QStringLiteral("CZNR00"));
        // The limit counts bytes in the GBK encoding, where a Chinese character takes two. A
        // content of such characters alone is cut to 127 of them, 254 bytes, as the 128th would
        // need byte 256. The shortened text replaces the field in the result, so later readers of
        // the result get it too.
        for (int r = 0; r < w.qryResult->RecordCount(); ++r)
            w.qryResult->SetText(r, f, gbk::leftBytes(w.qryResult->Field(r, f).AsString(), 255));
    };
    // Takes the place of the frame's list print: it prints the grid as it stands, with the
    // operator and today's date below. Without an open result that has rows it does nothing.
    s.ownListPrint = [](ReportWindow& w) {
        if (!w.qryResult->Active() || w.qryResult->IsEmpty()) return;
        PrintGrid(w.grid, lkShortName() + QStringLiteral("操作日志查询"), QString(),
                  QStringLiteral("制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
                      AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")),
                  QString());
    };
    return s;
}
}  // namespace

TFrmMzSf_BrXxCzRz::TFrmMzSf_BrXxCzRz(QMdiArea* area) : ReportWindow(lkOperationLogDeclaration(this), area) {
    cbTable = new QComboBox(this);
    cbTable->setObjectName(QStringLiteral("cbTable"));
    // The label is what the user sees, the table name what the query receives.
    for (const auto& t : LookupQueries::LogTables()) cbTable->addItem(t.first, t.second);
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    const QStringList kinds = {QStringLiteral("全部"), QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除"),
                               QStringLiteral("换卡")};
    // The data is one less than the position, so 全部 becomes -1, which sets no condition, and 新增 to
    // 换卡 become 0 to 3, the codes the query turns into the same words. The order of the list must
    // therefore follow the codes.
    for (int i = 0; i < kinds.size(); ++i) cbKind->addItem(kinds[i], i - 1);
    edCZNR00 = new QLineEdit(this);
    edCZNR00->setObjectName(QStringLiteral("edCZNR00"));
    ExtraRow()->addWidget(new QLabel(QStringLiteral("表："), this));
    ExtraRow()->addWidget(cbTable);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("操作内容:"), this));
    ExtraRow()->addWidget(edCZNR00, 1);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("操作类型："), this));
    ExtraRow()->addWidget(cbKind);
    BtnPrint->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    BtnQuery->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    BtnExit->setText(QStringLiteral("关闭"));
    // Set after the text, because Qt's setText resets a button's shortcut from the text's
    // mnemonic.
    BtnExit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // the grid takes the focus first, so a date being typed is handed over before the run
    disconnect(BtnQuery, nullptr, this, nullptr);
    connect(BtnQuery, &QPushButton::clicked, this, [this] {
        grid->setFocus();
        RunQuery();
    });
}

void TFrmMzSf_BrXxCzRz::FormShow() {
    SetUpDefaults();
    // Needs the end date, so it follows SetUpDefaults. The start is the day before, and the query
    // first covers two days.
    edFromDate->setDate(edToDate->date().addDays(-1));
    cbTable->setCurrentIndex(0);
    cbKind->setCurrentIndex(0);
    setWindowState(windowState() | Qt::WindowMaximized);
}

// ---------------------------------------------------------------- settlements

namespace {
// As with the other declarations that take the window, self is captured during construction and
// used later, once the lists exist.
TReportSpec lkSettlementDeclaration(TfrmMZSF_BRJSCX* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_BRJSCX");
    s.caption = QStringLiteral("门诊病人结算查询");
    s.rule = TPeriodRule::D;
    s.periodCaption = QStringLiteral("结算日期");
    s.pickerName = QStringLiteral("edCZYXM0");
    s.pickerCaption = QStringLiteral("操作员");
    s.queryCaption = QStringLiteral("查询(&U)");
    s.columnSetup = true;
    s.gridFilter = true;
    s.columns = {{QStringLiteral("PJXH00"), QStringLiteral("票据号"), 90},
                 {QStringLiteral("GHH000"), QStringLiteral("挂号号"), 90, {}, true, F::fvCount},
                 {QStringLiteral("YBKH00"), QStringLiteral("医保卡号"), 90},
                 {QStringLiteral("XM0000"), QStringLiteral("病人姓名"), 70, {}, true, F::fvStaticText, QStringLiteral("合计：")},
                 {QStringLiteral("HJJE00"), QStringLiteral("结算金额"), 80, lkKMoney, true, F::fvSum},
                 {QStringLiteral("ZFJE00"), QStringLiteral("自付"), 70, lkKMoney, true, F::fvSum},
                 {QStringLiteral("GRZHZF"), QStringLiteral("个人帐户"), 70, lkKMoney, true, F::fvSum},
                 {QStringLiteral("TCJJZF"), QStringLiteral("统筹基金"), 70, lkKMoney, true, F::fvSum},
                 {QStringLiteral("SBGRZH"), QStringLiteral("商保帐户"), 70, lkKMoney, true, F::fvSum},
                 {QStringLiteral("SBTCJJ"), QStringLiteral("商保基金"), 70, lkKMoney, true, F::fvSum},
                 {QStringLiteral("JZJE00"), QStringLiteral("记帐"), 70, lkKMoney, true, F::fvSum},
                 {QStringLiteral("CZYXM0"), QStringLiteral("操作员"), 70},
                 {QStringLiteral("YBDJH0"), QStringLiteral("医保流水号"), 100},
                 {QStringLiteral("JZRQSJ"), QStringLiteral("结算时间"), 130},
                 {QStringLiteral("YBMC00"), QStringLiteral("医保中心名称"), 100}};
    s.list = [self](const ReportWindow& w) {
        LookupQueries::TSettlementFilter f;
        f.cashier = w.OperatorText();
        f.feeClass = self->edFBBH00->currentData().toString();
        f.centre = self->edYBLB00->currentData().toString();
        f.category = self->edYBBRLB->currentData().toString();
        return LookupQueries::Settlements(w.Period(), f);
    };
    // The invoice items are loaded here because LoadItems turns away calls made while the run's
    // transaction is open.
    s.afterRun = [self](ReportWindow& w) {
        FitReportColumns(w.grid);
        self->LoadItems();
    };
    // Shared by the list print and the special print, so both carry the same heading: dates and
    // times from the period edits, then the description of the filters.
    const auto period = [self](const ReportWindow& w) {
        const TReportPeriod p = w.Period();
        return QStringLiteral("结算时间:") + lkIsoDate(w.edFromDate) + u' ' + p.fromTime + QStringLiteral("至") + lkIsoDate(w.edToDate) +
               u' ' + p.toTime + self->FilterLine();
    };
    s.listLabels = [period](const ReportWindow& w, TGridReportHost& host) { host.SetCaption(QStringLiteral("lblYY"), period(w)); };
    s.listTitle = [](const ReportWindow&) { return lkShortName() + QStringLiteral("门诊病人结算情况表"); };
    s.specialTitle = s.listTitle;
    s.specialPeriod = period;
    return s;
}

// Refills a list from a query whose first field is the text and second the value. The leading
// blank entry means no restriction. Signals are blocked, so neither clearing nor filling sets off
// the lists that depend on this one; the caller must refresh those itself. If the read fails, a
// message appears and the list keeps the blank entry and whatever was read before, with the blank
// chosen.
void lkFillList(QComboBox* list, const QString& sql, const DbBinds& binds) {
    const QSignalBlocker block(list);
    list->clear();
    list->addItem(QString(), QString());
    try {
        dm().RunReport([&](DbQuery& q) {
            q.SetSql(sql);
            for (const auto& b : binds) q.Bind(b.first, b.second);
            q.Open();
            for (; !q.Eof(); q.Next()) list->addItem(q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed());
        });
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取查询条件失败"), e.message());
    }
    list->setCurrentIndex(0);
}
}  // namespace

TfrmMZSF_BRJSCX::TfrmMZSF_BRJSCX(QMdiArea* area) : ReportWindow(lkSettlementDeclaration(this), area) {
    BtnPrint->setText(QStringLiteral("打印(&P)"));
    const auto list = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setMinimumContentsLength(8);
        return c;
    };
    edFBBH00 = list("edFBBH00");
    edYBLB00 = list("edYBLB00");
    edYBBRLB = list("edYBBRLB");
    ckFPMX = new QCheckBox(QStringLiteral("显示发票明细"), this);
    ckFPMX->setObjectName(QStringLiteral("ckFPMX"));
    BtnFilter = new QPushButton(QStringLiteral("过滤(&F)"), this);
    BtnFilter->setObjectName(QStringLiteral("BtnFilter"));
    ExtraRow()->addWidget(new QLabel(QStringLiteral("病人费别"), this));
    ExtraRow()->addWidget(edFBBH00);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("医保中心名称"), this));
    ExtraRow()->addWidget(edYBLB00);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("病人类别"), this));
    ExtraRow()->addWidget(edYBBRLB);
    ExtraRow()->addWidget(ckFPMX);
    ExtraRow()->addWidget(BtnFilter);
    ExtraRow()->addStretch();
    // Four pairs of name and amount side by side over six rows, room for 24 items. LoadItems
    // counts on the eight columns and takes the number of rows from the table.
    sgFPMX = new QTableWidget(6, 8, this);
    sgFPMX->setObjectName(QStringLiteral("sgFPMX"));
    for (int c = 0; c < 8; ++c) {
        sgFPMX->setHorizontalHeaderItem(c, new QTableWidgetItem(c % 2 ? QStringLiteral("金额") : QStringLiteral("发票项目名称")));
        sgFPMX->setColumnWidth(c, c % 2 ? 60 : 80);
    }
    sgFPMX->verticalHeader()->hide();
    sgFPMX->verticalHeader()->setDefaultSectionSize(20);
    sgFPMX->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgFPMX->setFixedHeight(sgFPMX->horizontalHeader()->sizeHint().height() + 6 * 20 + 4);
    sgFPMX->hide();
    BottomRow()->addWidget(sgFPMX);
    // The lists depend on each other in one direction: the fee class refills the centres, and the
    // centres refill the categories.
    connect(edFBBH00, &QComboBox::currentIndexChanged, this, [this] { FeeClassChanged(); });
    connect(edYBLB00, &QComboBox::currentIndexChanged, this, [this] { CentreChanged(); });
    connect(ckFPMX, &QCheckBox::toggled, this, [this](bool on) {
        sgFPMX->setVisible(on);
        // While the box is unticked LoadItems does nothing, so the items of the current row have
        // to be fetched when it is ticked.
        if (on) LoadItems();
    });
    connect(BtnFilter, &QPushButton::clicked, this, [this] { filter->AddFilter(); });
    connect(grid, &TDBGridEh::TitleClick, this, [this] {
        ApplyGridSortToQuery(grid, qryResult);
        // Sorting can put another settlement at the same row position without a change of the
        // current row, so the items are loaded again.
        LoadItems();
    });
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { LoadItems(); });
    // after the frame's own: the list print asks for an open result only
    connect(qryResult, &TGridQuery::DataChanged, this, [this] {
        BtnPrint->setEnabled(qryResult->Active());
        BtnTSDY->setEnabled(qryResult->Active() && !qryResult->IsEmpty());
        btnShow->setEnabled(qryResult->Active() && !qryResult->IsEmpty());
        // Kept at the moment the result changes, so that the description belongs to the rows shown
        // even if the lists are changed afterwards without a new query.
        filterLine_ = LookupQueries::SettlementFilterLine(
            OperatorText().trimmed(), edFBBH00->currentData().toString(), edFBBH00->currentText(), edYBLB00->currentData().toString(),
            edYBLB00->currentText(), edYBBRLB->currentData().toString(), edYBBRLB->currentText());
    });
}

// Fills the lists from the top down: the fee classes first, then the lists that depend on the one
// chosen.
void TfrmMZSF_BRJSCX::FormShow() {
    SetUpDefaults();
    lkTakeLookupSettings(picker);
    lkFillList(edFBBH00, QStringLiteral("select FBMC00, FBBH00 from BM_BRFBB0 order by FBBH00"), {});
    {
        // Position 0 is the blank entry, so the first real fee class is at 1; when none could be
        // read the blank stays. The signal is blocked because the call below refreshes the
        // dependent lists, which also works when the position has not changed.
        const QSignalBlocker block(edFBBH00);
        edFBBH00->setCurrentIndex(edFBBH00->count() > 1 ? 1 : 0);
    }
    FeeClassChanged();
}

// A blank fee class is bound as null, not as empty text: the comparison then matches no row and
// the list keeps its blank entry alone, whereas casting empty text to an integer would be an
// error. The categories are refreshed by hand, because the fill sends no signal.
void TfrmMZSF_BRJSCX::FeeClassChanged() {
    lkFillList(edYBLB00, QStringLiteral("select YBMC00, YBLB00 from IC_YBBRLB where FBBH00 = cast(:fb as integer) order by YBLB00"),
             {{QStringLiteral("fb"), edFBBH00->currentData().toString().isEmpty() ? QVariant() : edFBBH00->currentData()}});
    CentreChanged();
}

// Offers the categories that belong to the fee class and, if one is chosen, the centre. The exists
// test lists a category once however many centres share it; a join would repeat it. A blank fee
// class is bound as null and finds nothing.
void TfrmMZSF_BRJSCX::CentreChanged() {
    QString sql = QStringLiteral(
        "select l.BRLBMC, l.YBBRLB from BM_YBBRLB l where exists (select 1 from ic_ybbrlb i where i.FBBH00 = l.FBBH00"
        " and i.YBZXLB = l.YBZXLB and i.FBBH00 = cast(:fb as integer)");
    DbBinds binds = {{QStringLiteral("fb"), edFBBH00->currentData().toString().isEmpty() ? QVariant() : edFBBH00->currentData()}};
    // Without a centre the categories of all the fee class's centres are offered. The condition
    // goes inside the exists test, whose bracket is closed further down.
    if (!edYBLB00->currentData().toString().isEmpty()) {
        sql += QStringLiteral(" and i.YBLB00 = :lb");
        binds.append({QStringLiteral("lb"), edYBLB00->currentData()});
    }
    sql += QStringLiteral(") order by l.YBBRLB");
    lkFillList(edYBBRLB, sql, binds);
}

// Shows the invoice items of the current settlement. It is called after a run, a sort, a change of
// row and the ticking of the box, so it has to cope with being called when there is nothing to
// show.
void TfrmMZSF_BRJSCX::LoadItems() {
    if (!ckFPMX->isChecked() || !qryResult->Active()) return;
    // a run without rows shows no settlement's items
    if (qryResult->IsEmpty()) {
        sgFPMX->clearContents();
        return;
    }
    // the rows changing inside a run: the run loads them once it is over
    if (dm().ReportConnection(false).inTransaction()) return;
    // With no current row the index is -1, and the first row is taken instead. That row exists, as
    // an empty result has been dealt with above.
    const int row = std::max(grid->currentIndex().row(), 0);
    const QString settlement = qryResult->Field(row, qryResult->FieldIndex(QStringLiteral("JZDH00"))).AsString().trimmed();
    if (settlement.isEmpty() || settlement == u"0") return;
    sgFPMX->clearContents();
    try {
        dm().RunReport([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select XMMC00, XMJE00 from sf_jzmx00 where JZDH00 = cast(:jz as numeric) order by XH0000"));
            q.Bind(QStringLiteral("jz"), settlement);
            q.Open();
            // four items a row, as many rows as the grid has
            for (int n = 1; !q.Eof() && n <= sgFPMX->rowCount() * 4; q.Next(), ++n) {
                // Turns the running number, from 1, into a row and a pair. Item 6 gives row (6 +
                // 3) / 4 - 1 = 1 and pair 5 % 4 = 1, so its name goes into column 2 and its amount
                // into column 3. Item 24 fills the last pair of row 5, and with six rows the loop
                // ends there; further items are not shown.
                const int r = (n + 3) / 4 - 1, pair = (n - 1) % 4;
                sgFPMX->setItem(r, 2 * pair, new QTableWidgetItem(q.Field(0).AsString()));
                sgFPMX->setItem(r, 2 * pair + 1, new QTableWidgetItem(FormatAmount(Money::fromDbText(q.Field(1).AsString()), lkKMoney)));
            }
        });
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取发票明细失败"), e.message());
    }
    // The odd columns hold the amounts. This follows the filling, as each load creates new cells.
    AlignMoneyColumns(sgFPMX, {1, 3, 5, 7});
}

// ---------------------------------------------------------------- the menu's windows

KAVREL_REGISTER_WINDOW(TfrmMZSF_FYBD00_RBB000, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_FYBD00_RBB000;
    w->FormShow();
    // The cast gives the lambda the return type QWidget*, not the window's own class.
    return static_cast<QWidget*>(w);
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_BRFBXG_CX, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_BRFBXG_CX;
    // This window adds no controls of its own, so the frame's defaults are all it needs.
    w->SetUpDefaults();
    return static_cast<QWidget*>(w);
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_BRJZKGS_CX, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_BRJZKGS_CX;
    w->SetUpDefaults();
    return static_cast<QWidget*>(w);
});
KAVREL_REGISTER_WINDOW(TFrmMzSf_BrXxCzRz, [](const TWindowRequest&) {
    auto* w = new TFrmMzSf_BrXxCzRz;
    w->FormShow();
    return static_cast<QWidget*>(w);
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_BRJSCX, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_BRJSCX;
    w->FormShow();
    return static_cast<QWidget*>(w);
});
