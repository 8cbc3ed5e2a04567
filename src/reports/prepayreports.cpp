/*
 * Builds the SQL for the prepayment daily list and the prepayment statistics and sets up the
 * report windows that show them. A window copies its controls into a conditions struct, the list
 * callback in its spec hands that to a builder, and the builder returns SQL text with its binds
 * without touching the window. The daily window then adds up the fetched rows into a status line,
 * which the printed list reuses as its total line. The registrations at the end fix the order of
 * calls: the report kind first, then the defaults, then the receipt types.
 */
#include "reports/prepayreports.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

// Holds a hospital id, not a caption: SetReportKind compares it with the hospital of the login
// department. Blank selects no site.
QString SiteVoidDateCaption;

namespace {
// The one receipt type for which StatusText splits the total by payment method; it must equal the
// trimmed text of the type box exactly.
const QString kPrepayReceiptType = QStringLiteral("门诊预交金票据");

// The departments of one hospital; the id compares as the fixed-width column it was, padded.
QString branchDepartments(const QString& column) {
    // Adds only the placeholder, so the caller must append the lvYYID00 bind itself. The column
    // name is pasted in as SQL text and has to be a literal from the code.
    return QStringLiteral(" and %1 in (select d.BMBH00 from BM_BMBM00 d"
                          " where rtrim(d.YYID00) = rtrim(cast(:lvYYID00 as varchar)))").arg(column);
}

// {0, 2} becomes '0','2'. The values are not escaped, so pass only fixed flag literals, and at
// least one of them, because "in ()" is not valid SQL.
QString flagList(const QStringList& flags) {
    QStringList quoted;
    for (const QString& f : flags) quoted << u'\'' + f + u'\'';
    return quoted.join(u',');
}
}  // namespace

TReportSql BuildPrepayDailyList(const TPrepayDailyConditions& c) {
    TReportSql r;
    // Blank and "0" both mean all hospitals. The same test decides the bind and both uses of its
    // placeholder, so they stay in step.
    const bool branch = !c.branch.trimmed().isEmpty() && c.branch != u"0";
    if (branch) r.binds.append({QStringLiteral("lvYYID00"), PadRight(c.branch, 6)});
    const QString op = c.operatorName;
    const QString type = c.receiptType.trimmed();
    // These fourteen columns set the field names and order for the whole union; the second select
    // must supply the same number in the same order. The three zeros hold the places of the cash,
    // card and wallet parts, which only the second select fills.
    QString sql = QStringLiteral(
        "select PJXH00, BRXM00, BRBLH0, ZFFSMC, JFJE00, JFRQ00, CZYXM0, JFBZ00, PLMC00, JFRQ00 as DYRQ00,"
        " ZFFS00, 0::numeric as XJ0000, 0::numeric as YHK000, 0::numeric as DZQB00"
        " from VW_SF_BRJFXX where JFLBID = 1 and ZFFS00 in (1, 2, 8, 18)");
    // Both selects append to the one bind list, so their period conditions carry different tags, m
    // here and v below.
    sql += c.period.Condition(QStringLiteral("JFRQ00"), QStringLiteral("JFSJ00"), r.binds, QStringLiteral("m"));
    if (branch) sql += branchDepartments(QStringLiteral("CZYKS0"));
    // The coalesce keeps rows with no number: a null compared with '-' would give null and drop
    // the row.
    if (c.kind == u"5") sql += QStringLiteral(" and left(coalesce(PJXH00, ''), 1) <> '-'");
    if (!op.trimmed().isEmpty()) {
        sql += QStringLiteral(" and CZYXM0 = cast(:czy as varchar)");
        r.binds.append({QStringLiteral("czy"), op});
    }
    // Flag 2 belongs to kinds 1 and 5 and flag 3 to kinds 3 and 5, so one payment row can show up
    // in two of the reports. A kind other than 1 and 3 falls to the last pair.
    const QStringList flags = c.kind == u"1"   ? QStringList{QStringLiteral("0"), QStringLiteral("2")}
                              : c.kind == u"3" ? QStringList{QStringLiteral("1"), QStringLiteral("3")}
                                               : QStringList{QStringLiteral("2"), QStringLiteral("3")};
    sql += QStringLiteral(" and JFBZ00 in (") + flagList(flags) + u')';
    if (c.kind == u"3" || c.kind == u"5") {
        if (!type.isEmpty()) {
            sql += QStringLiteral(" and PLMC00 = cast(:lx as varchar)");
            r.binds.append({QStringLiteral("lx"), type});
        }
        // Adds rows from SF_PJSYQK, with method -1 to mark a row whose amount is split over
        // several columns, and an empty flag so that it is never painted red. Amounts are made
        // positive: XJJE00 -30 and YHKJE0 -20 give JFJE00 50, XJ0000 30 and YHK000 20. ZZJE00
        // counts in JFJE00 but has no column of its own.
        sql += QStringLiteral(
            " union all select q.PJXH00, b.BRXM00, b.BRBLH0, '现金',"
            " abs(coalesce(q.XJJE00, 0)) + abs(coalesce(q.ZZJE00, 0)) + abs(coalesce(q.YHKJE0, 0)) + abs(coalesce(q.DZQBJE, 0)),"
            " q.HSRQ00, q.HSCZXM, '', q.PLMC00, q.DYRQ00, -1,"
            " abs(coalesce(q.XJJE00, 0)), abs(coalesce(q.YHKJE0, 0)), abs(coalesce(q.DZQBJE, 0))"
            " from SF_PJSYQK q join BM_BRXXB0 b on b.BRID00 = q.BRID00"
            " where q.PJZT00 = '1' and q.PLBH00 in (1, 0, 7)");
        sql += c.period.Condition(QStringLiteral("q.HSRQ00"), QStringLiteral("q.HSSJ00"), r.binds, QStringLiteral("v"));
        if (!op.trimmed().isEmpty()) {
            sql += QStringLiteral(" and q.HSCZXM = cast(:czyv as varchar)");
            r.binds.append({QStringLiteral("czyv"), op.trimmed()});
        }
        // The first select has already bound lx under this same test, and lvYYID00 was bound at
        // the top, so neither is appended again.
        if (!type.isEmpty()) sql += QStringLiteral(" and q.PLMC00 = cast(:lx as varchar)");
        if (branch) sql += branchDepartments(QStringLiteral("q.CZYKS0"));
    }
    r.sql = sql;
    return r;
}

// Method 2 and the ZZJE00 share of a split row go into the total alone, so the parts can come to
// less than the total. For example 100 by method 1, 50 by method 2 and a split row of 50 (30 cash,
// 20 card) give total 200, cash 130, card 20, wallet 0.
TPrepayDailyTotal SumPrepayDailyRows(const TGridQuery& rows) {
    TPrepayDailyTotal t;
    // The names must match the columns of BuildPrepayDailyList.
    const int amount = rows.FieldIndex(QStringLiteral("JFJE00")), method = rows.FieldIndex(QStringLiteral("ZFFS00"));
    const int xj = rows.FieldIndex(QStringLiteral("XJ0000")), yh = rows.FieldIndex(QStringLiteral("YHK000")),
              dz = rows.FieldIndex(QStringLiteral("DZQB00"));
    const auto money = [&](int row, int field) { return Money::fromDbText(rows.Field(row, field).AsString()); };
    for (int i = 0; i < rows.RecordCount(); ++i) {
        const Money a = money(i, amount);
        t.total += a;
        switch (rows.Field(i, method).AsInteger()) {
        case 1: t.cash += a; break;
        case 8: t.card += a; break;
        case 18: t.wallet += a; break;
        case -1:
            t.cash += money(i, xj);
            t.card += money(i, yh);
            t.wallet += money(i, dz);
            break;
        default: break;
        }
    }
    return t;
}

// The example of SumPrepayDailyRows reads 合计:200.00 元(其中现金:130.00 元,银行卡:20.00元,电子钱包:0.00元) for the
// prepayment receipt type, and 合计:200.00元 for another type or none.
QString TPrepayDailyTotal::StatusText(const QString& receiptType, const QString& kind) const {
    QString s = receiptType.trimmed() == kPrepayReceiptType
                    ? QStringLiteral("合计:") + total.toString(2) + QStringLiteral(" 元(其中现金:") + cash.toString(2) +
                          QStringLiteral(" 元,银行卡:") + card.toString(2) + QStringLiteral("元,电子钱包:") +
                          wallet.toString(2) + QStringLiteral("元)")
                    : QStringLiteral("合计:") + total.toString(2) + QStringLiteral("元");
    // Explains the red rows, so the kinds here must agree with rowColour, which paints nothing for
    // kind 5.
    if (kind == u"1" || kind == u"3") s += QStringLiteral(",红色为作废记录");
    return s;
}

namespace {
// Runs before the base class is constructed, so self may only be captured here, not used. The
// callbacks read edPJLXMC, which the constructor body creates, and so must not run before that
// body has finished.
TReportSpec dailySpec(TfrmMZSF_MZYJJSK_BB* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_MZYJJSK_BB");
    s.caption = QStringLiteral("门诊预交金收款日报表");
    s.rule = TPeriodRule::S;
    s.branchAll = QStringLiteral("全 部");
    s.pickerName = QStringLiteral("edCZY000");
    s.gridName = QStringLiteral("DBGrid1");
    s.designedColumns = false;
    // SetReportKind retitles JFRQ00 by its position, 5. The untitled columns of width 0 are there
    // for the code: JFBZ00 for the row colour, ZFFS00 and the three parts for the totals.
    s.columns = {{QStringLiteral("PJXH00"), QStringLiteral("凭条序号"), 12},
                 {QStringLiteral("BRXM00"), QStringLiteral("姓名"), 10},
                 {QStringLiteral("BRBLH0"), QStringLiteral("门诊号"), 12},
                 {QStringLiteral("ZFFSMC"), QStringLiteral("形式"), 8},
                 {QStringLiteral("JFJE00"), QStringLiteral("金额"), 12, QStringLiteral("#,##0.00")},
                 {QStringLiteral("JFRQ00"), QStringLiteral("收款日期"), 10},
                 {QStringLiteral("CZYXM0"), QStringLiteral("收费员"), 8},
                 {QStringLiteral("JFBZ00"), QString(), 0, QString(), false},
                 {QStringLiteral("PLMC00"), QStringLiteral("票据类型"), 15},
                 {QStringLiteral("DYRQ00"), QStringLiteral("打印日期"), 10},
                 {QStringLiteral("ZFFS00"), QString(), 0, QString(), false},
                 {QStringLiteral("XJ0000"), QString(), 0, QString(), false},
                 {QStringLiteral("YHK000"), QString(), 0, QString(), false},
                 {QStringLiteral("DZQB00"), QString(), 0, QString(), false}};
    s.list = [self](const ReportWindow&) { return BuildPrepayDailyList(self->Conditions()); };
    // Sums the rows already fetched for the grid instead of running a second query, so the total
    // agrees with the list.
    s.alsoRead = [self](ReportWindow& w, DbQuery&) {
        const TPrepayDailyTotal t = SumPrepayDailyRows(*w.qryResult);
        w.SetStatusText(t.StatusText(self->edPJLXMC->currentText(), self->ReportKind()));
    };
    s.rowColour = [self](const TGridQuery& q, int row) {
        // In kind 5 the payment rows all carry flag 2 or 3, so colouring by flag would single out
        // nothing.
        if (self->ReportKind() == u"5") return QColor();
        const QString flag = q.Field(row, q.FieldIndex(QStringLiteral("JFBZ00"))).AsString();
        return flag == u"2" || flag == u"3" ? QColor(Qt::red) : QColor();
    };
    s.listTitle = [](const ReportWindow& w) { return w.BranchPrefix() + w.windowTitle(); };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        // The printed total is the status text left by the last query, so a change to the wording
        // of StatusText also changes the printout.
        UseTotalLine(host, w.StatusText().trimmed());
        // The logged-in operator, not the one picked as a filter.
        host.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("日期:") + w.Period().Text());
    };
    s.specialTitle = [](const ReportWindow& w) { return w.BranchPrefix() + w.windowTitle(); };
    s.specialPeriod = [](const ReportWindow& w) { return QStringLiteral("统计时间:") + w.Period().Text(); };
    return s;
}
}  // namespace

TfrmMZSF_MZYJJSK_BB::TfrmMZSF_MZYJJSK_BB(QMdiArea* area) : ReportWindow(dailySpec(this), area) {
    edPJLXMC = new QComboBox(this);
    edPJLXMC->setObjectName(QStringLiteral("edPJLXMC"));
    // Typed text counts as well as a picked entry: the builder compares whatever stands in the
    // box, trimmed, with PLMC00.
    edPJLXMC->setEditable(true);
    edPJLXMC->setMinimumContentsLength(12);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("票据类型"), this));
    ExtraRow()->addWidget(edPJLXMC);
    ExtraRow()->addStretch();
}

// Sets the kind that the list, the colours and the status text go by, along with the window title,
// which the printed title repeats. Kinds other than 3 and 5 get the receipts title.
void TfrmMZSF_MZYJJSK_BB::SetReportKind(const QString& kind) {
    kind_ = kind;
    setWindowTitle(kind == u"3"   ? QStringLiteral("门诊预交金退款日报表")
                   : kind == u"5" ? QStringLiteral("发票作废日报表")
                                  : QStringLiteral("门诊预交金收款日报表"));
    // Without the blank test, an unset site would match a login department that has no hospital
    // id.
    const bool voidSite = !SiteVoidDateCaption.trimmed().isEmpty() &&
                          LoginSession.DeptHospitalId.trimmed() == SiteVoidDateCaption.trimmed();
    // Index 5 is JFRQ00 in dailySpec; moving columns there means changing it here. Kind 1 keeps
    // the receipt date title at every site.
    SpecToSet().columns[5].title =
        kind == u"1" ? QStringLiteral("收款日期") : voidSite ? QStringLiteral("作废日期") : QStringLiteral("退款日期");
}

// Takes the controls as they stand; trimming and the tests for "all" are left to the builder.
TPrepayDailyConditions TfrmMZSF_MZYJJSK_BB::Conditions() const {
    TPrepayDailyConditions c;
    c.kind = kind_;
    c.period = Period();
    c.branch = BranchValue();
    c.operatorName = OperatorText();
    c.receiptType = edPJLXMC->currentText();
    return c;
}

void TfrmMZSF_MZYJJSK_BB::FillReceiptTypes() {
    edPJLXMC->clear();
    // The blank first entry stands for no type filter.
    edPJLXMC->addItem(QString());
    DbQuery& q = dm().qryCmd;
    q.Close();
    // The same three PLBH00 values that the second select of BuildPrepayDailyList accepts.
    q.SetSql(QStringLiteral("select PLMC00 from VW_BM_PJLXB0 where PLBH00 in (0, 1, 7) order by PLMC00"));
    q.Open();
    for (; !q.Eof(); q.Next()) edPJLXMC->addItem(q.Field(0).AsString());
    q.Close();
}

TReportSql BuildPrepayStatistics(const TPrepayStatisticsConditions& c) {
    TReportSql r;
    // The joins are inner, so a payment lacking its patient, receipt, employee or department row
    // drops out of the list. A CZYKS0 of 0 falls back to the department of the employee who took
    // the payment, and that department decides the hospital.
    QString sql = QStringLiteral(
        // the columns the grid shows: a month of receipts is read row by row into it
        "select A.DJH000, C.PJXH00, B.BRBLH0, B.BRXM00, A.JFRQ00, A.JFSJ00, A.CZYXM0, A.JFJE00, A.ZFFSMC, A.JKBID0"
        " from SF_BRJFB0 A join BM_BRXXB0 B on A.BRID00 = B.BRID00"
        " join SF_PJSYQK C on C.PJH000 = kv_pjh_id(A.PJH000)"
        " join BM_YGBM00 e on e.YGBH00 = A.JFCZY0"
        " join BM_BMBM00 d on d.BMBH00 = case when A.CZYKS0 = 0 then e.BMBH00 else A.CZYKS0 end"
        " where A.JFLBID = 1");
    sql += c.period.Condition(QStringLiteral("A.JFRQ00"), QStringLiteral("A.JFSJ00"), r.binds, QStringLiteral("a"));
    if (!c.operatorName.trimmed().isEmpty()) {
        sql += QStringLiteral(" and A.CZYXM0 = cast(:czy as varchar)");
        r.binds.append({QStringLiteral("czy"), c.operatorName});
    }
    sql += QStringLiteral(" and C.PLBH00 in (2, 7) and A.ZFFS00 in (1, 2, 8, 18)");
    // Here "all hospitals" is tested in the SQL itself, so the bind is appended in every case and
    // a blank branch has to become "0".
    sql += QStringLiteral(" and (rtrim(d.YYID00) = rtrim(cast(:yy as varchar)) or cast(:yy as varchar) = '0')");
    r.binds.append({QStringLiteral("yy"), c.branch.trimmed().isEmpty() ? QStringLiteral("0") : c.branch});
    QStringList flags;
    if (c.receipts) flags << QStringLiteral("0") << QStringLiteral("2");
    if (c.refunds) flags << QStringLiteral("1") << QStringLiteral("3");
    if (c.voids) flags << QStringLiteral("2") << QStringLiteral("3");
    // No box ticked and all three ticked both mean no flag filter. Receipts with voids collect 0,
    // 2, 2, 3, which shrink to '0','2','3'.
    const int kinds = int(c.receipts) + int(c.refunds) + int(c.voids);
    if (kinds > 0 && kinds < 3) {
        flags.removeDuplicates();
        sql += QStringLiteral(" and A.JFBZ00 in (") + flagList(flags) + u')';
    }
    QStringList methods;
    if (c.cash) methods << QStringLiteral("1");
    if (c.transfer) methods << QStringLiteral("2");
    if (c.card) methods << QStringLiteral("8");
    if (c.wallet) methods << QStringLiteral("18");
    // With none or all four ticked, the fixed method list above stands alone. Cash and wallet add
    // in (1,18).
    if (!methods.isEmpty() && methods.size() < 4) sql += QStringLiteral(" and A.ZFFS00 in (") + methods.join(u',') + u')';
    r.sql = sql;
    return r;
}

namespace {
TReportSpec statisticsSpec(TfrmZYSF_YJJSRMX_BaoBiao* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmZYSF_YJJSRMX_BaoBiao");
    s.caption = QStringLiteral("门诊预交金情况统计");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("操作时间");
    s.branchAll = QStringLiteral("全部");
    s.branchCaption = QStringLiteral("医院简称");
    s.pickerName = QStringLiteral("edSFY000");
    s.pickerCaption = QStringLiteral("操作员");
    s.pickerView = QStringLiteral("VW_ZY_SFY000");
    s.pickerNameField = QStringLiteral("ZWMC00");
    s.queryCaption = QStringLiteral("查询(&U)");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.columnSetup = true;
    s.gridFilter = true;
    using F = TColumnFooter;
    s.columns = {{QStringLiteral("DJH000"), QStringLiteral("流水号"), 90, QString(), true, F::fvStaticText, QStringLiteral("合计:")},
                 {QStringLiteral("PJXH00"), QStringLiteral("票据序号"), 90, QString(), true, F::fvCount},
                 {QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 110},
                 {QStringLiteral("BRXM00"), QStringLiteral("病人姓名"), 80},
                 {QStringLiteral("JFRQ00"), QStringLiteral("操作日期"), 76},
                 {QStringLiteral("JFSJ00"), QStringLiteral("操作时间"), 70},
                 {QStringLiteral("CZYXM0"), QStringLiteral("操作员"), 70},
                 {QStringLiteral("JFJE00"), QStringLiteral("金额"), 80, QStringLiteral("G"), true, F::fvSum},
                 {QStringLiteral("ZFFSMC"), QStringLiteral("支付方式"), 70},
                 {QStringLiteral("JKBID0"), QStringLiteral("缴款单号"), 80}};
    s.list = [self](const ReportWindow&) { return BuildPrepayStatistics(self->Conditions()); };
    s.emptyText = QStringLiteral("系统查找不到满足条件的记录!");
    s.emptyCaption = QStringLiteral("提示");
    s.emptyIcon = IconQuestion;
    s.showQueryError = true;
    s.listTitle = [](const ReportWindow& w) { return w.BranchPrefix() + QStringLiteral("门诊预交金收入统计报表"); };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("qrlbHJJE00_L"), QStringLiteral("合计金额:"));
        host.SetCaption(QStringLiteral("qrlbHJJE00_V"), GeneralNumberText(w.FooterValue(1)));
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计时间:") + w.Period().Text());
        host.SetCaption(QStringLiteral("QRLabel10"), QStringLiteral("操作员:"));
        // Prints the operator picked as the filter, blank if none, where the daily list prints the
        // logged-in one.
        host.SetCaption(QStringLiteral("lblFHY"), w.OperatorText().trimmed());
    };
    s.specialTitle = [](const ReportWindow& w) { return w.BranchPrefix() + QStringLiteral("门诊预交金情况统计表"); };
    s.specialPeriod = [](const ReportWindow& w) { return QStringLiteral("统计时间:") + w.Period().Text(); };
    return s;
}
}  // namespace

TfrmZYSF_YJJSRMX_BaoBiao::TfrmZYSF_YJJSRMX_BaoBiao(QMdiArea* area) : ReportWindow(statisticsSpec(this), area) {
    auto box = [this](const char* name, const char* caption, bool on) {
        auto* c = new QCheckBox(QString::fromUtf8(caption), this);
        c->setObjectName(QString::fromLatin1(name));
        c->setChecked(on);
        ExtraRow()->addWidget(c);
        // clicked fires for the user's clicks but not for setChecked, so setting a box from code
        // does not start a query.
        connect(c, &QCheckBox::clicked, this, [this] { RunQuery(); });
        return c;
    };
    // The starting ticks limit the first list to cash receipts: flags 0 and 2, method 1.
    ckSK = box("ckSK", "收款(&I)", true);
    ckTK = box("ckTK", "退款(&O)", false);
    ckZF = box("ckZF", "作废(&F)", false);
    ckXJ = box("ckXJ", "现金(&X)", true);
    ckZZ = box("ckZZ", "转帐(&Z)", false);
    ckYH = box("ckYH", "银行卡(&Y)", false);
    ckDZ = box("ckDZ", "电子钱包(&D)", false);
    // The box starts unticked and cannot be clicked while hidden, so ticking the other three
    // methods gives in (1,2,8) and leaves the wallet out.
    ckDZ->setVisible(LoadedParameters.SF_SFQYDZQB == u"1");
    ExtraRow()->addStretch();
    ExtraRow()->addWidget(new QLabel(QStringLiteral("统计结果列表:"), this));
}

TPrepayStatisticsConditions TfrmZYSF_YJJSRMX_BaoBiao::Conditions() const {
    TPrepayStatisticsConditions c;
    c.period = Period();
    c.operatorName = OperatorText();
    c.branch = BranchValue();
    c.receipts = ckSK->isChecked();
    c.refunds = ckTK->isChecked();
    c.voids = ckZF->isChecked();
    c.cash = ckXJ->isChecked();
    c.transfer = ckZZ->isChecked();
    c.card = ckYH->isChecked();
    c.wallet = ckDZ->isChecked();
    return c;
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_MZYJJSK_BB, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_MZYJJSK_BB;
    // A request without the argument opens the receipts report.
    w->SetReportKind(r.arg(QStringLiteral("SetReportKind"), QStringLiteral("1")));
    w->SetUpDefaults();
    // A failed read of the types is reported but does not stop the window from opening; the list
    // can still be run without a type.
    try {
        w->FillReceiptTypes();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取票据类型失败"), e.message());
    }
    return w;
});

KAVREL_REGISTER_WINDOW(TfrmZYSF_YJJSRMX_BaoBiao, [](const TWindowRequest&) {
    auto* w = new TfrmZYSF_YJJSRMX_BaoBiao;
    w->SetUpDefaults();
    return w;
});
