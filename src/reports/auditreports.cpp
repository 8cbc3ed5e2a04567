/*
 * Builds the audit windows for outpatient charges: six report windows over income, payments,
 * hand-ins, fee changes and fee items, and a prescription look-up. Each window is described by a
 * TReportSpec whose lambdas call a statement builder in AuditQueries or PrescriptionQuery and hand
 * the SQL with its binds to the ReportWindow frame, which runs it. Lambdas that need the window's
 * own controls keep a pointer to it, so those controls must exist before a run. Lists and their
 * separately read sums share a builder or a condition, so that both cover the same rows.
 */
#include "reports/auditreports.h"

#include "foundation/appclock.h"
#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "foundation/parametercache.h"
#include "platform/inputmethod/inputmethod.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/columnchooser.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/gridreport.h"
#include "printing/printgrid.h"
#include "receipts/handin.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kAuditMoney = QStringLiteral("#,##0.00");
const QString kAllDepartments = QStringLiteral("所有科室");

QString auditShortName() { return LoginSession.HospitalShortName.trimmed(); }
QString auditToday() { return AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")); }

template <class W>
W* auditNamed(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The period on a date column and a time column: the dates as "YYYYMMDD" both ends included, and
// the moments as a row comparison an index on (date, time) serves.
QString periodWhere(const TReportPeriod& p, const QString& date, const QString& time, DbBinds& b) {
    // Condition runs first because it also fills b: pd1 and pd2 in the next line are bound nowhere
    // in this function. For a period from 08:00 on one day to 17:30 on the next, the date test
    // lets in both days and moments then cuts the hours outside. The text begins with " and", so
    // the caller must already have opened a where clause.
    const QString moments = p.Condition(date, time, b);
    return QStringLiteral(" and %1 between cast(:pd1 as varchar) and cast(:pd2 as varchar)").arg(date) + moments;
}

// The operators' look-up of the audit windows: login id first ("胸卡号" the code column), or the
// name first where the window lists it so; the row's number kept last.
void setUpStaffPicker(TInputEditBDE* picker, const QString& view, bool nameFirst) {
    // The options are read, changed and set back, so whatever is not named here keeps its earlier
    // setting. The old columns are cleared first, or the new ones would be added behind them. The
    // order of the AddField calls matters beyond the display: pickedName takes the second value of
    // a picked row as the name, which holds only with nameFirst false.
    TQueryOption o = picker->QueryOption();
    o.TableName = view;
    o.FieldList.clear();
    o.FieldNumber = 0;
    if (nameFirst) o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 100);
    o.AddField(QStringLiteral("XKH000"), QStringLiteral("胸卡号"), 50);
    if (!nameFirst) o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 100);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音编码"), 80);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔编码"), 80);
    o.AddField(QStringLiteral("BMMC00"), QStringLiteral("所在部门"), 120);
    o.RecordNumber = 30;
    o.InputFieldBM = QStringLiteral("XKH000");
    o.InputFieldMC = QStringLiteral("ZWXM00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    picker->setQueryOption(o);
}

// The picked row's name (the look-ups that list the login id first).
QString pickedName(const TInputEditBDE* picker) {
    // Index 1 is ZWXM00 because the login id stands at 0. No pick, or a row with a single value,
    // gives an empty name, which callers take as nothing to show or no operator to filter by.
    const QStringList& v = picker->SelectedValues();
    return v.size() > 1 ? v[1] : QString();
}

// Leaving the look-up after a pick, with a text, shows the picked row's name.
class NameOnLeave : public QObject {
public:
    // The picker is also the parent, so Qt deletes this filter with it and the windows can create
    // one without keeping the pointer.
    explicit NameOnLeave(TInputEditBDE* picker) : QObject(picker), picker_(picker) { picker->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Text typed without a pick stays as typed, and an edit emptied after a pick stays empty
        // instead of getting the old name back. The audit statements compare CZYXM0 with a name,
        // so a login id left in the edit by a pick has to become the name before the query reads
        // it.
        if (event->type() == QEvent::FocusOut && !picker_->SelectedValues().isEmpty() && !picker_->text().trimmed().isEmpty()) {
            const QString name = pickedName(picker_);
            if (!name.isEmpty() && picker_->text() != name) picker_->setText(name);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TInputEditBDE* picker_;
};

// With withAll the first entry is kAllDepartments, carrying the code -1. With valued each
// department carries its code; otherwise its item data is an invalid QVariant and the window has
// to go by the text. If the read fails, the message is shown and the combo keeps what was added
// before, so the all entry survives when it was asked for.
void fillDepartmentCombo(QComboBox* combo, bool withAll, bool valued) {
    const QSignalBlocker block(combo);
    combo->clear();
    if (withAll) combo->addItem(kAllDepartments, QStringLiteral("-1"));
    try {
        dm().RunReport([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select trim(cast(BMBH00 as varchar)) as BMBH00, BMMC00 from VW_SF_KSSRMC order by BH0000, BMBH00"));
            q.Open();
            for (; !q.Eof(); q.Next())
                combo->addItem(q.FieldByName(QStringLiteral("BMMC00")).AsString(),
                               valued ? q.FieldByName(QStringLiteral("BMBH00")).AsString() : QVariant());
        });
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取科室列表失败"), e.message());
    }
    combo->setCurrentIndex(0);
}

// Calls changed both when the rows are replaced and when the cursor moves, since a new result may
// leave the cursor on the same row number with other data in it. The selection model is the one
// the grid has at this moment; Qt views get a new one when their model is set, so connect after
// the grid has its data set.
void onCurrentRow(TDBGridEh* grid, TGridQuery* rows, QObject* owner, const std::function<void()>& changed) {
    QObject::connect(rows, &TGridQuery::DataChanged, owner, [changed] { changed(); });
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, owner, [changed] { changed(); });
}

// Callers fill their combos first, so the defaults meet a window whose choices are complete. The
// result converts to the QWidget pointer that the registration returns.
template <class W>
QWidget* openAudit(W* w) {
    w->SetUpDefaults();
    return w;
}

TReportSpec baseSpec(const char* objectName, const QString& caption) {
    TReportSpec s;
    s.objectName = QString::fromLatin1(objectName);
    s.caption = caption;
    s.periodCaption = QStringLiteral("统计时间");
    return s;
}

// The footer of a grid of the window's own, following its columns.
void fillOwnFooter(QTableWidget* footer, TDBGridEh* grid, const QList<TReportColumn>& columns, const QList<Money>* sums) {
    FillFooterRow(footer, grid, columns, sums);
}
}  // namespace

// ---------------------------------------------------------------- statements

namespace AuditQueries {

// Blank text and the all entry both leave out the department condition; other text must equal
// ZXKSMC after trimming. auditDepartmentIncomeSpec cuts exactly this order clause off again and
// lists the same four columns as its batch keys, so the three places have to change together.
TReportSql DepartmentIncome(const TReportPeriod& p, const QString& department) {
    TReportSql r;
    r.sql = QStringLiteral("select * from VW_SF_KSSRJH where true") + periodWhere(p, QStringLiteral("ZXRQ00"), QStringLiteral("ZXSJ00"), r.binds);
    const QString d = department.trimmed();
    if (!d.isEmpty() && d != kAllDepartments) {
        r.sql += QStringLiteral(" and ZXKSMC = :lvZXKSMC");
        r.binds.append({QStringLiteral("lvZXKSMC"), d});
    }
    r.sql += QStringLiteral(" order by ZXRQ00, ZXSJ00, DJH000, MXID00");
    return r;
}

// A blank cashier reads the payments of all cashiers. The condition on ZFFS00 already opens the
// where clause, so the period text can follow it directly.
TReportSql CashIncome(const TReportPeriod& p, const QString& cashier) {
    TReportSql r;
    r.sql = QStringLiteral("select * from VW_SF_XJSRJH where ZFFS00 in (1, 2, 8)") +
            periodWhere(p, QStringLiteral("JFRQ00"), QStringLiteral("JFSJ00"), r.binds);
    if (!cashier.trimmed().isEmpty()) {
        r.sql += QStringLiteral(" and CZYXM0 = :lvCZYXM0");
        r.binds.append({QStringLiteral("lvCZYXM0"), cashier.trimmed()});
    }
    r.sql += QStringLiteral(" order by JFRQ00, JFSJ00, DJH000, XH0000");
    return r;
}

namespace {
// Shared by the payment list and the sums by method, so both apply the same condition. One reads a
// view and the other the table SF_BRJFB0, so the columns named here must go by the same names in
// both. JKBID0 <> 0 also drops rows where JKBID0 is null, because the comparison is then not true.
QString handedInWhere(const TReportPeriod& p, const QString& cashier, DbBinds& b) {
    QString w = QStringLiteral(" where JKBID0 <> 0") + periodWhere(p, QStringLiteral("JFRQ00"), QStringLiteral("JFSJ00"), b);
    if (!cashier.isEmpty()) {
        w += QStringLiteral(" and CZYXM0 = :lvCZYXM0");
        b.append({QStringLiteral("lvCZYXM0"), cashier.trimmed()});
    }
    return w;
}
}  // namespace

TReportSql HandedInPayments(const TReportPeriod& p, const QString& cashier) {
    // The look-up of PLMC00 sits in the select list, so a payment without a matching SF_PJSYQK row
    // stays in the list with an empty name; two matches for one payment would make the statement
    // fail.
    TReportSql r;
    // the payment records and their patients, as the view shows them, without its per-row look-ups
    r.sql = QStringLiteral("select JKBID0, BRBLH0, BRXM00, BRXB00, JFRQ00, JFSJ00, JFJE00, ZFFSMC, CZYXM0, PJXH00,"
                           " (select q.PLMC00 from SF_PJSYQK q where q.PJH000 = kv_pjh_id(a.PJH000)) as PLMC00, DJH000, XH0000"
                           " from VW_SF_BRJFB0 a") +
            handedInWhere(p, cashier, r.binds) + QStringLiteral(" order by JFRQ00, JFSJ00, DJH000, XH0000");
    return r;
}

// Gives one row per ZFFSMC, and no row at all when no payment meets the condition, so the caller's
// loop then adds nothing to its text.
TReportSql HandedInByMethod(const TReportPeriod& p, const QString& cashier) {
    TReportSql r;
    r.sql = QStringLiteral("select ZFFSMC, sum(JFJE00) as JFJE00 from SF_BRJFB0") + handedInWhere(p, cashier, r.binds) +
            QStringLiteral(" group by ZFFSMC order by ZFFSMC");
    return r;
}

// The number passed in is the JKBID0 of a payment, which this view knows as jkdh00.
TReportSql HandInSheet(qint64 sheet) {
    TReportSql r;
    r.sql = QStringLiteral("select JKDH00, SFYXM0, CZYXM0, JKRQ00, JKSJ00, PJMC00, PJQSH0, PJZZH0, XJJE00, ZZJE00, PJZFH0"
                           " from vw_sf_jkb000 where jkdh00 = :lvJKDH00 order by PJBH00");
    r.binds.append({QStringLiteral("lvJKDH00"), sheet});
    return r;
}

// An unknown kind gives an empty name, and that is the test callers use: the query button of the
// fee change window refuses to run, and FeeChanges returns a statement without text. The kind
// comes from an editable combo, so arbitrary text can arrive here.
QString ChangeView(const QString& kind) {
    const QString k = kind.trimmed();
    if (k == u"费用优惠") return QStringLiteral("VW_SF_BRXMYH");
    if (k == u"费用减免") return QStringLiteral("VW_SF_BRXMJM");
    if (k == u"费用更正") return QStringLiteral("VW_SF_BRXMTK");
    if (k == u"费用退款") return QStringLiteral("VW_SF_TK0000");
    return {};
}

// Works on whole days: CZRQ00 lies between the two dates, both included, and no time is compared.
// A branch of -1 or blank means all branches, a blank operator all operators.
TReportSql FeeChanges(const QString& kind, const QString& fromDate, const QString& toDate, const QString& branch,
                      const QString& operatorName) {
    TReportSql r;
    const QString view = ChangeView(kind);  // one of four fixed names, never the typed text
    if (view.isEmpty()) return r;
    r.sql = QStringLiteral("select * from %1 where CZRQ00 between cast(:lvD1 as varchar) and cast(:lvD2 as varchar)").arg(view);
    r.binds.append({QStringLiteral("lvD1"), fromDate});
    r.binds.append({QStringLiteral("lvD2"), toDate});
    if (branch.trimmed() != u"-1" && !branch.trimmed().isEmpty()) {
        r.sql += QStringLiteral(" and trim(YYID00) = :lvYYID00");
        r.binds.append({QStringLiteral("lvYYID00"), branch.trimmed()});
    }
    if (!operatorName.trimmed().isEmpty()) {
        r.sql += QStringLiteral(" and CZYXM0 = :lvCZYXM0");
        r.binds.append({QStringLiteral("lvCZYXM0"), operatorName.trimmed()});
    }
    r.sql += QStringLiteral(" order by CZRQ00, DJH000");
    return r;
}

namespace {
// Gives everything from the from clause on, so the summary, the detail and the totals read the
// same fee lines. Both joins are inner: a line without its bill in sf_brfy00 or its department in
// bm_bmbm00 appears in none of the three. The words "where true" must occur once and stay as they
// are, because FeeItemDetail swaps them for a further join.
QString feeItemWhere(const TReportPeriod& p, const QString& operatorName, const QString& department, DbBinds& b) {
    QString w = QStringLiteral(" from sf_fymx00 A join sf_brfy00 B on B.DJH000 = A.DJH000 join bm_bmbm00 C on C.BMBH00 = A.KDKS00") +
                QStringLiteral(" where true") + periodWhere(p, QStringLiteral("B.CZRQ00"), QStringLiteral("B.CZSJ00"), b);
    if (!operatorName.trimmed().isEmpty()) {
        w += QStringLiteral(" and B.CZYXM0 = :lvCZYXM0");
        b.append({QStringLiteral("lvCZYXM0"), operatorName.trimmed()});
    }
    const QString d = department.trimmed();
    if (!d.isEmpty() && d != kAllDepartments) {
        w += QStringLiteral(" and C.BMMC00 = :lvBMMC00");
        b.append({QStringLiteral("lvBMMC00"), d});
    }
    return w;
}
}  // namespace

TReportSql FeeItemSummary(const TReportPeriod& p, const QString& operatorName, const QString& department) {
    TReportSql r;
    // The case expression is written out again in the group by because PostgreSQL takes a bare
    // JMBZ00 there as the column, not the result field. Grouped by the raw column, lines with '0'
    // and with null would make two rows that both show a blank flag; this way they add up in one.
    r.sql = QStringLiteral("select A.XMBH00, A.XMMC00, case A.JMBZ00 when '1' then '减免' when '2' then '优惠' else ' ' end as JMBZ00,"
                           " sum(A.HJJE00) as HJJE00, sum(A.XMSL00) as SL0000") +
            feeItemWhere(p, operatorName, department, r.binds) +
            QStringLiteral(" group by A.XMBH00, A.XMMC00, case A.JMBZ00 when '1' then '减免' when '2' then '优惠' else ' ' end"
                           " order by A.XMMC00, A.XMBH00");
    return r;
}

TReportSql FeeItemDetail(const TReportPeriod& p, const QString& operatorName, const QString& department) {
    // The patient join is slipped in ahead of the where clause by the replace. As a left join it
    // keeps a line whose patient has no BM_BRXXB0 row, so with one row per BRID00 the count agrees
    // with FeeItemDetailTotals, which leaves that join out. Wrapping the whole in X gives the
    // columns bare names, so the batch key MXID00 needs no prefix.
    TReportSql r;
    // read in batches by the line's own number: no ORDER BY of its own
    r.sql = QStringLiteral("select * from (select C.BMMC00, D.BRBLH0, D.BRXM00, D.BRXB00, A.*, B.CZYXM0, B.CZRQ00, B.CZSJ00") +
            feeItemWhere(p, operatorName, department, r.binds).replace(QStringLiteral(" where true"),
                                                                       QStringLiteral(" left join BM_BRXXB0 D on D.BRID00 = B.BRID00 where true")) +
            QStringLiteral(") X");
    return r;
}

// Two figures in the order of the detail grid's footers: the count, then the sum of HJJE00. The
// detail is fetched in batches, hence the separate statement. coalesce turns the null sum of an
// empty selection into 0.
TReportSql FeeItemDetailTotals(const TReportPeriod& p, const QString& operatorName, const QString& department) {
    TReportSql r;
    r.sql = QStringLiteral("select count(*) as N, coalesce(sum(A.HJJE00), 0) as HJJE00") + feeItemWhere(p, operatorName, department, r.binds);
    return r;
}

// Returns item rows with HJBZ00 0 and three sum rows with HJBZ00 1. A group shows the sum of
// JE0000, or the sum of srje00 when the first is 0 or null: 0 and 60 show 60, 45 and 60 show 45.
// Aggregates without a group by return a row even over nothing, so a period without items still
// gives the three sum rows, with 0. Prices are part of the grouping, so an item with two prices
// takes two rows.
TReportSql IncomeCheck(const TReportPeriod& p, const QString& department, bool executing) {
    TReportSql r;
    QString w = QStringLiteral(" where true") + periodWhere(p, QStringLiteral("CZRQ00"), QStringLiteral("CZSJ00"), r.binds);
    // The value -1 is the item data of the all entry made by fillDepartmentCombo. Other values are
    // matched as numbers, against ZXKS00 or KDKS00 as executing says; text that is no number
    // becomes 0 in toLongLong.
    if (department.trimmed() != u"-1") {
        w += executing ? QStringLiteral(" and ZXKS00 = cast(:lvKS as integer)") : QStringLiteral(" and KDKS00 = cast(:lvKS as integer)");
        r.binds.append({QStringLiteral("lvKS"), department.trimmed().toLongLong()});
    }
    // the item rows choose their amount per group; the subtotals and the total are sums of the
    // item rows, so every total is exactly the sum of the rows above it
    r.sql = QStringLiteral(
                "with items as (select FPXMBH, FPXMMC, XMMC00, DW0000, DJ0000, sum(SL0000) as ZSL000,"
                " case when coalesce(sum(JE0000), 0) <> 0 then sum(JE0000) else coalesce(sum(srje00), 0) end as ZJE000, 0 as HJBZ00"
                " from VW_SF_SFFHB0") +
            w +
            QStringLiteral(" group by FPXMBH, FPXMMC, XMMC00, DW0000, DJ0000)"
                           " select * from items"
                           " union all select '99', ' 总计', '  ', null, 0, 0, coalesce(sum(ZJE000), 0), 1 from items"
                           " union all select '01', ' 药品小计', '  ', null, 0, 0, coalesce(sum(ZJE000), 0), 1 from items"
                           " where trim(FPXMBH) in ('01', '02', '03')"
                           " union all select '04', ' 医疗小计', '  ', null, 0, 0, coalesce(sum(ZJE000), 0), 1 from items"
                           " where trim(FPXMBH) not in ('01', '02', '03')"
                           " order by 1, 3");
    // The sum rows bring codes of their own in the first column: the ordering puts the one with 01
    // among the items of code 01, the one with 04 at code 04, and the total, with 99, behind the
    // lower codes. Codes 01, 02 and 03 make up the first subtotal, the other codes the second.
    return r;
}

}  // namespace AuditQueries

// ---------------------------------------------------------------- grid print preview

void PreviewAuditGrid(const TDBGridEh* grid, const QString& caption) {
    // The form lives on the stack for this one call, so nothing may hold on to it or its Report
    // after the preview returns.
    TfrmMZSF_MZKSSRFCBB_Print form;
    ReportForm& f = form.Report;
    f.marginLeftMm = f.marginTopMm = f.marginRightMm = f.marginBottomMm = 2;
    form.SetCaption(QStringLiteral("lblYY"), QString());
    form.SetCaption(QStringLiteral("QRLabel8"), QString());
    form.SetCaption(QStringLiteral("QrlFooter"),
                    QStringLiteral("制表人:") + LoginSession.OperatorName.trimmed() + QStringLiteral("  制表时间:") + auditToday());
    if (ReportItem* t = f.item(QStringLiteral("QrlFooter"))) t->align = Qt::AlignHCenter | Qt::AlignVCenter;
    // The lambda lays the grid out on the host it is handed, using the band and label names that
    // host declares.
    PreviewGridReportHost(form, [&](TGridReportHost& host) {
        PrintGridReport(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, caption);
    }, false);
}

// ---------------------------------------------------------------- 门诊科室收入稽核

namespace {
// self is a window still under construction: the spec is built before the ReportWindow base, so
// the pointer may be kept in the lambdas but nothing may be read through it here. edKSMC00 exists
// only once the constructor body has made it.
TReportSpec auditDepartmentIncomeSpec(TfrmMZSF_MZKSSR_TJ0000* self) {
    TReportSpec s = baseSpec("frmMZSF_MZKSSR_TJ0000", QStringLiteral("门诊科室收入稽核"));
    s.rule = TPeriodRule::D;
    s.designedFromTime = QTime(8, 0, 0);
    s.designedToTime = QTime(17, 30, 0);
    s.specialPrint = false;
    s.printCaption = QStringLiteral("打印统计列表(&P)");
    s.columns = {{QStringLiteral("DJH000"), QStringLiteral("单据号"), 90, {}, true, TColumnFooter::fvStaticText, QStringLiteral("合计:")},
                 {QStringLiteral("XMMC00"), QStringLiteral("收费项目名称"), 140},
                 {QStringLiteral("XMDJ00"), QStringLiteral("单价"), 70, kAuditMoney},
                 {QStringLiteral("XMSL00"), QStringLiteral("数量"), 60, QStringLiteral("G")},
                 {QStringLiteral("HJJE00"), QStringLiteral("合计金额"), 80, kAuditMoney, true, TColumnFooter::fvSum},
                 {QStringLiteral("KDKSMC"), QStringLiteral("开单科室"), 90},
                 {QStringLiteral("KDYSXM"), QStringLiteral("开单医生"), 70},
                 {QStringLiteral("CZRQ00"), QStringLiteral("开单日期"), 70},
                 {QStringLiteral("CZSJ00"), QStringLiteral("开单时间"), 65},
                 {QStringLiteral("ZXKSMC"), QStringLiteral("执行科室"), 90},
                 {QStringLiteral("ZXRQ00"), QStringLiteral("执行日期"), 70},
                 {QStringLiteral("ZXSJ00"), QStringLiteral("执行时间"), 65},
                 {QStringLiteral("JMBZ00"), QStringLiteral("标志"), 40}};
    // The list is read 500 rows at a time and continued by these keys. MXID00 comes last to tell
    // apart lines that share date, time and document; without it a batch border could fall between
    // equal keys and lines could be repeated or skipped.
    s.fetchBatch = 500;
    s.fetchKeys = {QStringLiteral("ZXRQ00"), QStringLiteral("ZXSJ00"), QStringLiteral("DJH000"), QStringLiteral("MXID00")};
    s.list = [self](const ReportWindow& w) {
        TReportSql r = AuditQueries::DepartmentIncome(w.Period(), self->edKSMC00->currentText());
        // chop removes a number of characters, whatever they are, so this literal must match the
        // order clause of DepartmentIncome to the letter.
        r.sql.chop(QStringLiteral(" order by ZXRQ00, ZXSJ00, DJH000, MXID00").size());  // batches bring their own order
        return r;
    };
    // The footer of a list read in batches cannot be added up from the rows at hand, so the same
    // statement is wrapped and summed in the database. The single figure belongs to HJJE00, the
    // one column with a sum footer; the static text under DJH000 takes no place in the list.
    s.footerSums = [self](ReportWindow& w, DbQuery& q) {
        const TReportSql r = AuditQueries::DepartmentIncome(w.Period(), self->edKSMC00->currentText());
        q.SetSql(QStringLiteral("select coalesce(sum(HJJE00), 0) from (") + r.sql + QStringLiteral(") X"));
        for (const auto& [n, v] : r.binds) q.Bind(n, v);
        q.Open();
        const Money total = Money::fromDbText(q.Field(0).AsString());
        q.Close();
        return QList<Money>{total};
    };
    s.afterRun = [](ReportWindow& w) {
        if (w.qryResult->IsEmpty()) w.CloseResult();  // an empty result is closed: nothing of it prints
    };
    s.emptyText = QStringLiteral("系统查找不到符合条件的信息！");
    s.emptyIcon = IconQuestion;
    s.ownListPrint = [](ReportWindow& w) { PreviewAuditGrid(w.grid, w.windowTitle()); };
    return s;
}
}  // namespace

TfrmMZSF_MZKSSR_TJ0000::TfrmMZSF_MZKSSR_TJ0000(QMdiArea* area) : ReportWindow(auditDepartmentIncomeSpec(this), area) {
    edKSMC00 = auditNamed(new QComboBox(this), "edKSMC00");
    edKSMC00->setEditable(true);
    edKSMC00->setMinimumContentsLength(12);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("执行科室"), this));
    ExtraRow()->addWidget(edKSMC00);
    ExtraRow()->addStretch();
}

// There is no all entry here: the first department is current after filling, and clearing the text
// widens the list to all departments.
void TfrmMZSF_MZKSSR_TJ0000::FillDepartments() { fillDepartmentCombo(edKSMC00, false, false); }

// ---------------------------------------------------------------- 门诊现金收入稽核

namespace {
TReportSpec cashIncomeSpec() {
    TReportSpec s = baseSpec("frmMZSF_MZYJJ0_JH0000", QStringLiteral("门诊现金收入稽核"));
    s.rule = TPeriodRule::D;
    s.designedFromTime = QTime(7, 0, 0);
    s.designedToTime = QTime(18, 30, 0);
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = QStringLiteral("收费员");
    s.pickerView = QStringLiteral("VW_ZY_SFY000");
    s.specialPrint = false;
    s.designedColumns = false;  // the view's columns as they come, labelled
    s.columns = {{QStringLiteral("DJH000"), QStringLiteral("单据号"), 10}, {QStringLiteral("XH0000"), QStringLiteral("序号"), 4},
                 {QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 12}, {QStringLiteral("BRXM00"), QStringLiteral("病人姓名"), 8},
                 {QStringLiteral("JFRQ00"), QStringLiteral("缴费日期"), 8}, {QStringLiteral("JFSJ00"), QStringLiteral("缴费时间"), 8},
                 {QStringLiteral("JFJE00"), QStringLiteral("缴费金额"), 10}, {QStringLiteral("ZFFS00"), QStringLiteral("支付方式"), 4, {}, false},
                 {QStringLiteral("ZFFSMC"), QStringLiteral("支付方式"), 8}, {QStringLiteral("JFBZMC"), QStringLiteral("缴费标志"), 8},
                 {QStringLiteral("CZYXM0"), QStringLiteral("收费员"), 8}, {QStringLiteral("PJXH00"), QStringLiteral("票据序号"), 12},
                 {QStringLiteral("JKBID0"), QStringLiteral("缴款单号"), 8}, {QStringLiteral("BRID00"), QStringLiteral("病人ID"), 8, {}, false},
                 {QStringLiteral("JFCZY0"), QStringLiteral("收费员号"), 6, {}, false}};
    // Names are compared without regard to case, since PostgreSQL returns unquoted field names in
    // lower case. Other fields get an empty format.
    s.fieldFormat = [](const QString& f) { return f.compare(QStringLiteral("JFJE00"), Qt::CaseInsensitive) == 0 ? kAuditMoney : QString(); };
    s.list = [](const ReportWindow& w) { return AuditQueries::CashIncome(w.Period(), w.OperatorText()); };
    s.emptyText = QStringLiteral("系统查找不到满足条件的记录!");
    s.emptyIcon = IconNone;
    s.ownListPrint = [](ReportWindow& w) { PreviewAuditGrid(w.grid, w.windowTitle()); };
    return s;
}
}  // namespace

TfrmMZSF_MZYJJ0_JH0000::TfrmMZSF_MZYJJ0_JH0000(QMdiArea* area) : ReportWindow(cashIncomeSpec(), area) {
    // The login id is listed first, so that NameOnLeave finds the name at index 1. On leaving the
    // picker after a pick, the text is then the name that CashIncome compares with CZYXM0.
    setUpStaffPicker(picker, QStringLiteral("VW_ZY_SFY000"), false);
    new NameOnLeave(picker);
}

// ---------------------------------------------------------------- 门诊收费员缴款稽核

namespace {
// The text of lblHJ passes through three steps of a run: list resets it, alsoRead builds the new
// text in totalText, and afterRun shows it when there are rows. After an empty run the label
// therefore shows no sums of an earlier one.
TReportSpec handInAuditSpec(TfrmMZSF_MZSFY0_TJ0000* self) {
    TReportSpec s = baseSpec("frmMZSF_MZSFY0_TJ0000", QStringLiteral("门诊收费员缴款稽核"));
    s.rule = TPeriodRule::S;
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = QStringLiteral("收费员");
    s.pickerView = QStringLiteral("VW_SF_SFY000");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.specialPrint = false;
    s.gridFilter = true;
    s.columns = {{QStringLiteral("JKBID0"), QStringLiteral("缴款单号"), 70}, {QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 100},
                 {QStringLiteral("BRXM00"), QStringLiteral("病人姓名"), 70},  {QStringLiteral("BRXB00"), QStringLiteral("性别"), 40},
                 {QStringLiteral("JFRQ00"), QStringLiteral("操作日期"), 70},  {QStringLiteral("JFSJ00"), QStringLiteral("操作时间"), 65},
                 {QStringLiteral("JFJE00"), QStringLiteral("收费金额"), 80, kAuditMoney}, {QStringLiteral("ZFFSMC"), QStringLiteral("支付方式"), 70},
                 {QStringLiteral("CZYXM0"), QStringLiteral("收费员"), 70},   {QStringLiteral("PJXH00"), QStringLiteral("票据序号"), 100},
                 {QStringLiteral("PLMC00"), QStringLiteral("票据名称"), 90}};
    s.list = [self](const ReportWindow& w) {
        self->lblHJ->setText(QStringLiteral("合计: "));
        return AuditQueries::HandedInPayments(w.Period(), w.OperatorText());
    };
    // the label's sums read in the same run as the list: one moment for both
    s.alsoRead = [self](ReportWindow& w, DbQuery& q) {
        const TReportSql r = AuditQueries::HandedInByMethod(w.Period(), w.OperatorText());
        q.SetSql(r.sql);
        for (const auto& [n, v] : r.binds) q.Bind(n, v);
        q.Open();
        // Methods A with 120 and B with 30.5 are appended as A:120.00元 and B:30.50元, with two
        // blanks behind each.
        QString text = QStringLiteral("合计: ");
        for (; !q.Eof(); q.Next())
            text += q.FieldByName(QStringLiteral("ZFFSMC")).AsString().trimmed() + u':' +
                    Money::fromDbText(q.FieldByName(QStringLiteral("JFJE00")).AsString()).toString(2) + QStringLiteral("元  ");
        q.Close();
        self->totalText = text;
    };
    s.afterRun = [self](ReportWindow& w) {
        if (w.qryResult->IsEmpty()) w.CloseResult();
        else self->lblHJ->setText(self->totalText);
    };
    s.emptyText = QStringLiteral("系统查找不到收费员的收费记录！");
    s.emptyIcon = IconQuestion;
    s.listTitle = [](const ReportWindow&) { return auditShortName() + QStringLiteral("门诊收费员缴款稽核统计表"); };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("qrlbHJJE00_L"), QString());
        host.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
        host.SetCaption(QStringLiteral("QRLabel10"), QStringLiteral("操作员:"));
        host.SetCaption(QStringLiteral("lblFHY"), w.OperatorText().trimmed());
    };
    return s;
}
}  // namespace

TfrmMZSF_MZSFY0_TJ0000::TfrmMZSF_MZSFY0_TJ0000(QMdiArea* area) : ReportWindow(handInAuditSpec(this), area) {
    lblHJ = auditNamed(new QLabel(QStringLiteral("合计: "), this), "lblHJ");
    ckShowJK = auditNamed(new QCheckBox(QStringLiteral("显示缴款明细信息(&I)"), this), "ckShowJK");
    btnDetail = auditNamed(new QPushButton(QStringLiteral("显示缴款单详细信息(&R)"), this), "btnDetail");
    btnDetail->setEnabled(false);
    // A result of its own beside the frame's qryResult: the payments stay in grid while the sheet
    // of the current payment shows in DBGridEh2.
    qrySheet = new TGridQuery(this);
    DBGridEh2 = auditNamed(new TDBGridEh(this), "DBGridEh2");
    const QList<TReportColumn> sheetColumns = {
        {QStringLiteral("JKDH00"), QStringLiteral("缴款单号"), 70}, {QStringLiteral("SFYXM0"), QStringLiteral("收费员"), 70},
        {QStringLiteral("CZYXM0"), QStringLiteral("操作员"), 70},   {QStringLiteral("JKRQ00"), QStringLiteral("缴款日期"), 70},
        {QStringLiteral("JKSJ00"), QStringLiteral("缴款时间"), 65}, {QStringLiteral("PJMC00"), QStringLiteral("票据名称"), 90},
        {QStringLiteral("PJQSH0"), QStringLiteral("票据起始号"), 100}, {QStringLiteral("PJZZH0"), QStringLiteral("票据终止号"), 100},
        {QStringLiteral("XJJE00"), QStringLiteral("现金金额"), 80, kAuditMoney}, {QStringLiteral("ZZJE00"), QStringLiteral("转账金额"), 80, kAuditMoney},
        {QStringLiteral("PJZFH0"), QStringLiteral("票据作废数"), 70}};
    for (const TReportColumn& c : sheetColumns) DBGridEh2->AddColumn(c.field, c.title, c.width);
    DBGridEh2->SetDataSet(qrySheet);
    SetReportCells(DBGridEh2, qrySheet, sheetColumns, {});
    DBGridEh2->setVisible(false);
    DBGridEh2->setMaximumHeight(150);
    ExtraRow()->addWidget(ckShowJK);
    ExtraRow()->addStretch();
    ExtraRow()->addWidget(btnDetail);
    BottomRow()->addWidget(lblHJ);
    BottomRow()->addStretch();
    // count() - 1 puts the sheet grid just before the last item of the frame's layout. The cast
    // relies on that layout being a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->count() - 1, DBGridEh2);
    // The check box changes the visibility and nothing more; the sheet is read either way, so it
    // is current when shown.
    connect(ckShowJK, &QCheckBox::toggled, DBGridEh2, &QWidget::setVisible);
    connect(btnDetail, &QPushButton::clicked, this, &TfrmMZSF_MZSFY0_TJ0000::ShowSheetReport);
    // An empty or closed result has no sheet: the button goes off and the old sheet is closed at
    // once, without waiting for the timer.
    connect(qryResult, &TGridQuery::DataChanged, this, [this] {
        btnDetail->setEnabled(qryResult->Active() && !qryResult->IsEmpty());
        if (!qryResult->Active() || qryResult->IsEmpty()) qrySheet->Close();
    });
    // the sheet follows the current row once the cursor rests (a held arrow key reads no sheet per row)
    auto* rest = new QTimer(this);
    // start() on a running timer begins the 150 ms anew, so a cursor that moves every 30 ms causes
    // a single read, 150 ms after the last move.
    rest->setSingleShot(true);
    rest->setInterval(150);
    connect(rest, &QTimer::timeout, this, &TfrmMZSF_MZSFY0_TJ0000::ReadSheet);
    onCurrentRow(grid, qryResult, this, [rest] { rest->start(); });
}

// Runs from the timer, so the result may have been closed or replaced since the cursor moved. Row
// and result are checked afresh, and without a current row the sheet grid is emptied.
void TfrmMZSF_MZSFY0_TJ0000::ReadSheet() {
    const int row = grid->Row();
    if (!qryResult->Active() || row < 0 || row >= qryResult->RecordCount()) {
        qrySheet->Close();
        return;
    }
    const qint64 sheet = qryResult->Field(row, qryResult->FieldIndex(QStringLiteral("JKBID0"))).AsString().toLongLong();
    const TReportSql r = AuditQueries::HandInSheet(sheet);
    try {
        dm().RunReport([&](DbQuery& q) {
            // qrySheet borrows the connection for this run only. It is taken away again on both
            // ways out, after success and before the error is shown, so that nothing later works
            // on a connection the run is done with.
            qrySheet->SetConnection(q.connection());
            qrySheet->SetSql(r.sql);
            qrySheet->SetParams(r.binds);
            qrySheet->Open();
        });
    } catch (const EDatabaseError& e) {
        qrySheet->SetConnection(nullptr);
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取缴款单失败"), e.message());
        return;
    }
    qrySheet->SetConnection(nullptr);
}

void TfrmMZSF_MZSFY0_TJ0000::ShowSheetReport() {
    const int row = grid->Row();
    // btnDetail is enabled as soon as there are rows, whether or not one is current, so the row is
    // checked here as well.
    if (!qryResult->Active() || row < 0 || row >= qryResult->RecordCount()) return;
    PreviewHandInReport(qryResult->Field(row, qryResult->FieldIndex(QStringLiteral("JKBID0"))).AsString().trimmed(),
                        QStringLiteral("查询浏览"));
}

// ---------------------------------------------------------------- 门诊费用变动稽核

namespace {
// With times off the period is whole days, as FeeChanges expects. The kind, branch and operator
// are read from the controls when the query runs; none of these controls exists yet while the spec
// is built.
TReportSpec feeChangeSpec(TfrmZYSF_FYYHTJ* self) {
    TReportSpec s = baseSpec("frmZYSF_FYYHTJ", QStringLiteral("门诊费用变动稽核"));
    s.rule = TPeriodRule::D;
    s.times = false;
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = QStringLiteral("操作员");
    s.pickerView = QStringLiteral("VW_SF_YGBM00");
    s.queryCaption = QStringLiteral("查询(&U)");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.specialName = QStringLiteral("BtnTSDY");
    s.designedColumns = false;
    s.columns = {{QStringLiteral("DJH000"), QStringLiteral("单据号"), 10}, {QStringLiteral("MXID00"), QStringLiteral("明细号"), 8, {}, false},
                 {QStringLiteral("ID0000"), QStringLiteral("记录号"), 6, {}, false}, {QStringLiteral("CXDJH0"), QStringLiteral("原单据号"), 10},
                 {QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 12}, {QStringLiteral("BRXM00"), QStringLiteral("病人姓名"), 8},
                 {QStringLiteral("GHH000"), QStringLiteral("挂号号"), 12}, {QStringLiteral("BDLXMC"), QStringLiteral("变动类型"), 10},
                 {QStringLiteral("GZLX00"), QStringLiteral("类型"), 2, {}, false},
                 {QStringLiteral("JMBZ00"), QStringLiteral("标志"), 2, {}, false}, {QStringLiteral("XMMC00"), QStringLiteral("项目名称"), 14},
                 {QStringLiteral("XMDJ00"), QStringLiteral("单价"), 8}, {QStringLiteral("XMSL00"), QStringLiteral("数量"), 6},
                 {QStringLiteral("HJJE00"), QStringLiteral("金额"), 10}, {QStringLiteral("JMJE00"), QStringLiteral("变动金额"), 10},
                 {QStringLiteral("JMSHR0"), QStringLiteral("审核人"), 8}, {QStringLiteral("JMYY00"), QStringLiteral("变动原因"), 14},
                 {QStringLiteral("SHRXM0"), QStringLiteral("审核人"), 8}, {QStringLiteral("SHRYY0"), QStringLiteral("变动原因"), 14},
                 {QStringLiteral("CZRQ00"), QStringLiteral("操作日期"), 8}, {QStringLiteral("CZSJ00"), QStringLiteral("操作时间"), 8},
                 {QStringLiteral("CZYXM0"), QStringLiteral("操作员"), 8}, {QStringLiteral("SFRQ00"), QStringLiteral("收费日期"), 8},
                 {QStringLiteral("YYID00"), QStringLiteral("分院"), 4, {}, false}, {QStringLiteral("BRID00"), QStringLiteral("病人ID"), 8, {}, false}};
    s.fieldFormat = [](const QString& f) {
        for (const char* m : {"HJJE00", "JMJE00", "XMDJ00"})
            if (f.compare(QLatin1String(m), Qt::CaseInsensitive) == 0) return kAuditMoney;
        return QString();
    };
    s.listInRun = [self](ReportWindow& w, DbQuery&) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        return AuditQueries::FeeChanges(self->edBDYY00->currentText(), p.fromDate, p.toDate, self->edBranch->currentData().toString(),
                                        self->PickedOperator());
    };
    s.emptyText = QStringLiteral("没有满足条件的信息,请重新输入查询条件进行统计!");
    s.emptyCaption = QStringLiteral("信息提示");
    s.emptyIcon = IconQuestion;
    s.ownListPrint = [self](ReportWindow& w) {
        TPrintParam param;
        param.PageWidth = LoadedParameters.SF_USER_PageWidth.trimmed().toDouble();
        param.PageLength = LoadedParameters.SF_USER_PageHeigh.trimmed().toDouble();
        param.Orientation = LoadedParameters.SF_USER_PageDirect.trimmed();
        param.PreparedBy = LoginSession.OperatorName;
        param.HeaderText = QStringLiteral("统计时间:") + auditToday();
        param.Title = auditShortName() + QStringLiteral("费用变动") + self->edBDYY00->currentText().trimmed() + QStringLiteral("统计表");
        param.UnitText.clear();
        param.ReviewerLabel.clear();
        param.PreparerLabel.clear();
        param.Grid = w.grid;
        PreviewGridReport(param);
    };
    s.specialTitle = [self](const ReportWindow&) {
        return auditShortName() + QStringLiteral("门诊费用变动(") + self->edBDYY00->currentText() + QStringLiteral(")统计表");
    };
    s.specialPeriod = [](const ReportWindow& w) {
        return QStringLiteral("统计时间:") + w.edFromDate->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ") +
               w.edToDate->date().toString(QStringLiteral("yyyy-MM-dd"));
    };
    return s;
}
}  // namespace

TfrmZYSF_FYYHTJ::TfrmZYSF_FYYHTJ(QMdiArea* area) : ReportWindow(feeChangeSpec(this), area) {
    BtnTSDY->setText(QStringLiteral("特殊打印(&P)"));
    setUpStaffPicker(picker, QStringLiteral("VW_SF_YGBM00"), false);
    new NameOnLeave(picker);
    edBranch = auditNamed(new QComboBox(this), "edYYJC00");
    edBDYY00 = auditNamed(new QComboBox(this), "edBDYY00");
    edBDYY00->setEditable(true);
    edBDYY00->addItems({QStringLiteral("费用更正"), QStringLiteral("费用退款"), QStringLiteral("费用减免"), QStringLiteral("费用优惠")});
    // No kind is chosen at the start, so the user has to decide before the first query; the
    // button's check turns an empty kind away.
    edBDYY00->setCurrentIndex(-1);
    edBDYY00->setMinimumContentsLength(8);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("分院简称"), this));
    ExtraRow()->addWidget(edBranch);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("变动原因"), this));
    ExtraRow()->addWidget(edBDYY00);
    ExtraRow()->addStretch();
    // a kind that is none of the four runs nothing
    disconnect(BtnQuery, nullptr, this, nullptr);
    // The line above removes the button's connections to this window, the frame's own included.
    // Had that one stayed, a click would run the query past this check, and a second time for a
    // valid kind.
    connect(BtnQuery, &QPushButton::clicked, this, [this] {
        if (AuditQueries::ChangeView(edBDYY00->currentText()).isEmpty()) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请先输入变动原因再进行查询!"), IconQuestion);
            edBDYY00->setFocus();
            return;
        }
        RunQuery();
    });
}

// The all entry carries -1, the value FeeChanges reads as no branch condition. It is added before
// the read, so the window stays usable when the branches cannot be read.
void TfrmZYSF_FYYHTJ::FillBranches() {
    const QSignalBlocker block(edBranch);
    edBranch->clear();
    edBranch->addItem(QStringLiteral("全 部"), QStringLiteral("-1"));
    try {
        dm().RunReport([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select YYJC00, YYID00 from XT_YYXX00 order by YYID00"));
            q.Open();
            for (; !q.Eof(); q.Next()) edBranch->addItem(q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed());
        });
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取分院信息失败"), e.message());
    }
    edBranch->setCurrentIndex(0);
}

// An operator counts only when picked and still in the edit. Text typed without a pick gives an
// empty name, and the query then covers all operators.
QString TfrmZYSF_FYYHTJ::PickedOperator() const {
    if (picker->text().trimmed().isEmpty() || picker->SelectedValues().isEmpty()) return {};
    return pickedName(picker);
}

// ---------------------------------------------------------------- 门诊收费项目稽核

namespace {
// Shared by the spec, the cells of the summary grid and its footer, so the three agree on fields
// and order. The static list outlives the call, so the reference stays valid.
const QList<TReportColumn>& feeItemSummaryColumns() {
    static const QList<TReportColumn> c = {
        {QStringLiteral("XMBH00"), QStringLiteral("项目编码"), 80, {}, true, TColumnFooter::fvStaticText, QStringLiteral("合计:")},
        {QStringLiteral("XMMC00"), QStringLiteral("项目名称"), 160, {}, true, TColumnFooter::fvCount},
        {QStringLiteral("SL0000"), QStringLiteral("次数"), 70, QStringLiteral("G"), true, TColumnFooter::fvSum},
        {QStringLiteral("HJJE00"), QStringLiteral("合计金额"), 90, kAuditMoney, true, TColumnFooter::fvSum},
        {QStringLiteral("JMBZ00"), QStringLiteral("标志"), 40}};
    return c;
}
// Two columns have figures in the footer, the count at BRBLH0 and the sum at HJJE00.
// FeeItemDetailTotals returns its values in that order and AmountTotal asks for the second by
// number, so a further sum column between them would shift both.
const QList<TReportColumn>& feeItemDetailColumns() {
    static const QList<TReportColumn> c = {
        {QStringLiteral("BMMC00"), QStringLiteral("病区名称"), 90, {}, true, TColumnFooter::fvStaticText, QStringLiteral("合计:")},
        {QStringLiteral("BRBLH0"), QStringLiteral("住院号"), 100, {}, true, TColumnFooter::fvCount},
        {QStringLiteral("BRXM00"), QStringLiteral("姓名"), 70},
        {QStringLiteral("BRXB00"), QStringLiteral("床号"), 40},
        {QStringLiteral("XMMC00"), QStringLiteral("项目名称"), 140},
        {QStringLiteral("XMDJ00"), QStringLiteral("单价"), 70, kAuditMoney},
        {QStringLiteral("XMSL00"), QStringLiteral("数量"), 60, QStringLiteral("G")},
        {QStringLiteral("HJJE00"), QStringLiteral("合计金额"), 80, kAuditMoney, true, TColumnFooter::fvSum},
        {QStringLiteral("CZYXM0"), QStringLiteral("操作员"), 70},
        {QStringLiteral("CZRQ00"), QStringLiteral("操作日期"), 70},
        {QStringLiteral("CZSJ00"), QStringLiteral("操作时间"), 65},
        {QStringLiteral("JMJE00"), QStringLiteral("减免金额"), 70, kAuditMoney},
        {QStringLiteral("JMSHR0"), QStringLiteral("减免审核人"), 70},
        {QStringLiteral("JMYY00"), QStringLiteral("减免原因"), 100},
        {QStringLiteral("CXBZ00"), QStringLiteral("标志"), 40}};
    return c;
}

TReportSpec feeItemSpec(TfrmZYSF_YLXM00_JH0000* self) {
    TReportSpec s = baseSpec("frmZYSF_YLXM00_JH0000", QStringLiteral("门诊收费项目稽核"));
    s.rule = TPeriodRule::S;
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = QStringLiteral("操作员");
    s.pickerView = QStringLiteral("VW_ZY_SFY000");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.columnSetup = true;
    s.gridFilter = true;
    s.gridName = QStringLiteral("DBGridEh1");
    s.columns = feeItemSummaryColumns();
    s.altGridName = QStringLiteral("DBGridEh2");
    s.altColumns = feeItemDetailColumns();
    // the detail is the list read as it scrolls; the summary is read whole in the same run
    s.fetchBatch = 500;
    s.fetchKeys = {QStringLiteral("MXID00")};
    s.list = [self](const ReportWindow& w) {
        return AuditQueries::FeeItemDetail(w.Period(), w.OperatorText(), self->Department());
    };
    s.footerSums = [self](ReportWindow& w, DbQuery& q) {
        const TReportSql t = AuditQueries::FeeItemDetailTotals(w.Period(), w.OperatorText(), self->Department());
        q.SetSql(t.sql);
        for (const auto& [n, v] : t.binds) q.Bind(n, v);
        q.Open();
        const QList<Money> sums = {Money::fromDbText(q.Field(0).AsString()), Money::fromDbText(q.Field(1).AsString())};
        q.Close();
        return sums;
    };
    // The summary is opened in the run that reads the detail, with the same period, operator and
    // department, so both tabs answer one query. The connection is lent for Open and taken back at
    // once; from then on the summary lives on the rows it has read.
    s.alsoRead = [self](ReportWindow& w, DbQuery& q) {
        const TReportSql r = AuditQueries::FeeItemSummary(w.Period(), w.OperatorText(), self->Department());
        self->summary->SetConnection(q.connection());
        self->summary->SetSql(r.sql);
        self->summary->SetParams(r.binds);
        self->summary->Open();
        self->summary->SetConnection(nullptr);
    };
    s.emptyText = QStringLiteral("系统查找不到满足条件的信息!");
    s.emptyCaption = QStringLiteral("系统提示");
    s.emptyIcon = IconQuestion;
    // The title follows the tab in use, so the same button prints the summary under one name and
    // the detail under another.
    s.listTitle = [self](const ReportWindow&) {
        return auditShortName() + self->edKSMC00->currentText().trimmed() +
               (self->Page() == 0 ? QStringLiteral("门诊收费项目汇总表") : QStringLiteral("门诊收费项目明细表"));
    };
    s.listLabels = [self](const ReportWindow&, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("qrlbHJJE00_L"), QStringLiteral("合计金额:"));
        host.SetCaption(QStringLiteral("qrlbHJJE00_V"), self->AmountTotal().toString(2));
    };
    s.specialTitle = [self](const ReportWindow&) {
        return auditShortName() + (self->Page() == 0 ? QStringLiteral("门诊收费项目汇总表") : QStringLiteral("门诊收费项目明细表"));
    };
    return s;
}
}  // namespace

TfrmZYSF_YLXM00_JH0000::TfrmZYSF_YLXM00_JH0000(QMdiArea* area) : ReportWindow(feeItemSpec(this), area) {
    edKSMC00 = auditNamed(new QComboBox(this), "edKSMC00");
    edKSMC00->setEditable(true);
    edKSMC00->setMinimumContentsLength(12);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("科室"), this));
    ExtraRow()->addWidget(edKSMC00);
    ExtraRow()->addStretch();
    // The tabs work as a switch only: their pages are empty widgets, and the height limit leaves
    // the tab bar plus 4 pixels. The grids themselves stay in the frame's layout, below.
    pages = auditNamed(new QTabWidget(this), "PageControl1");
    pages->addTab(new QWidget(pages), QStringLiteral("按汇总显示 "));
    pages->addTab(new QWidget(pages), QStringLiteral("按明细显示 "));
    pages->setMaximumHeight(pages->tabBar()->sizeHint().height() + 4);
    static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->indexOf(grids[0]), pages);
    // the summary on a result of its own: the frame's result is the detail read as it scrolls
    summary = new TGridQuery(this);
    // Grid 0 is put on the summary in place of the frame's result, and its cells are set up for
    // that result's rows.
    grids[0]->SetDataSet(summary);
    SetReportCells(grids[0], summary, feeItemSummaryColumns(), {});
    connect(summary, &TGridQuery::DataChanged, this, [this] { RefreshFooter(); });
    // When the frame closes its result the summary goes with it; otherwise the first tab would go
    // on showing rows of an earlier query.
    connect(qryResult, &TGridQuery::DataChanged, this, [this] {
        if (!qryResult->Active()) summary->Close();
        RefreshFooter();
    });
    connect(pages, &QTabWidget::currentChanged, this, [this](int page) { SetPage(page); });
    // Called once by hand, because the tab widget was already on page 0 before the connection was
    // made and so reports no change.
    SetPage(0);
}

void TfrmZYSF_YLXM00_JH0000::FillDepartments() {
    fillDepartmentCombo(edKSMC00, true, false);
}

// A cleared combo means the same as the all entry. The text is what counts, since a department may
// be typed.
QString TfrmZYSF_YLXM00_JH0000::Department() const {
    const QString d = edKSMC00->currentText().trimmed();
    return d.isEmpty() ? kAllDepartments : d;
}

int TfrmZYSF_YLXM00_JH0000::Page() const { return GridInUse(); }

// Entered from the tabs or from code. UseGrid comes first, as grid and Page() used below follow
// from it. The index is set only when it differs, so the currentChanged signal it sends leads to
// one more call that finds nothing left to change, and the exchange ends.
void TfrmZYSF_YLXM00_JH0000::SetPage(int page) {
    UseGrid(page);
    if (agent) agent->setSource(grid);
    if (pages->currentIndex() != page) pages->setCurrentIndex(page);
    RefreshFooter();
}

// The detail may be in memory only as far as it was scrolled, so its total comes from the footer
// figures, where index 1 is the amount. The summary is read whole and is added up here row by row;
// a missing field or an empty result leaves total as it started.
Money TfrmZYSF_YLXM00_JH0000::AmountTotal() const {
    if (Page() == 1) return FooterValue(1);
    Money total;
    const int f = summary->FieldIndex(QStringLiteral("HJJE00"));
    for (int r = 0; f >= 0 && r < summary->RecordCount(); ++r) total += Money::fromDbText(summary->Field(r, f).AsString());
    return total;
}

// On the summary tab the footer is filled here; on the detail tab it is left to the frame. The
// print buttons follow the rows of the tab in use, so a change of tab can switch them just as a
// new result can.
void TfrmZYSF_YLXM00_JH0000::RefreshFooter() {
    if (Page() == 0) fillOwnFooter(footer, grids[0], feeItemSummaryColumns(), nullptr);
    const bool rows = Page() == 0 ? summary->Active() && !summary->IsEmpty() : qryResult->Active() && !qryResult->IsEmpty();
    for (QPushButton* b : {BtnPrint, BtnTSDY, btnShow})
        if (b) b->setEnabled(rows);
}

// ---------------------------------------------------------------- 门诊收入稽核统计

namespace {
TReportSpec incomeCheckSpec(TfrmMZSF_SRFH00_TJ0000* self) {
    TReportSpec s = baseSpec("frmMZSF_SRFH00_TJ0000", QStringLiteral("门诊收入稽核统计"));
    s.rule = TPeriodRule::S;
    s.gridName = QStringLiteral("DBGridEh1");
    s.columns = {{QStringLiteral("FPXMMC"), QStringLiteral("项目类别"), 90, {}, true, TColumnFooter::fvStaticText, QStringLiteral("记录数:")},
                 {QStringLiteral("XMMC00"), QStringLiteral("项目名称"), 160, {}, true, TColumnFooter::fvCount},
                 {QStringLiteral("DW0000"), QStringLiteral("单位"), 50, {}, true, TColumnFooter::fvStaticText, QStringLiteral("合计:")},
                 {QStringLiteral("DJ0000"), QStringLiteral("收费标准"), 80, kAuditMoney, true, TColumnFooter::fvSum},
                 {QStringLiteral("ZSL000"), QStringLiteral("数量"), 70, QStringLiteral("G"), true, TColumnFooter::fvSum},
                 {QStringLiteral("ZJE000"), QStringLiteral("金额"), 90, kAuditMoney, true, TColumnFooter::fvSum}};
    // currentData gives the department's code rather than its name, or -1 for all. Testing rbZX is
    // enough, as the two radio buttons exclude each other.
    s.list = [self](const ReportWindow& w) {
        return AuditQueries::IncomeCheck(w.Period(), self->ksComboBox->currentData().toString(), self->rbZX->isChecked());
    };
    // the footers sum the item rows only: a total row counts no row twice
    s.footerSums = [self](ReportWindow& w, DbQuery& q) {
        // Built from the same controls as the list, then wrapped; HJBZ00 = 0 keeps the three sum
        // rows out. Items of 100 and 50 give 150, where adding every row would give 450: the total
        // row brings 150 again and the two subtotals together another 150.
        const TReportSql r = AuditQueries::IncomeCheck(w.Period(), self->ksComboBox->currentData().toString(), self->rbZX->isChecked());
        q.SetSql(QStringLiteral("select count(XMMC00), coalesce(sum(DJ0000), 0), coalesce(sum(ZSL000), 0), coalesce(sum(ZJE000), 0)"
                                " from (") + r.sql + QStringLiteral(") X where HJBZ00 = 0"));
        for (const auto& [n, v] : r.binds) q.Bind(n, v);
        q.Open();
        QList<Money> sums;
        // Four figures for the four columns with a count or sum footer, in column order: XMMC00,
        // DJ0000, ZSL000, ZJE000. The two static texts take no place.
        for (int i = 0; i < 4; ++i) sums << Money::fromDbText(q.Field(i).AsString());
        q.Close();
        return sums;
    };
    s.printCaption = QStringLiteral("打印(&P)");
    s.specialTitle = [](const ReportWindow&) { return auditShortName() + QStringLiteral("门诊收入复核表"); };
    return s;
}
}  // namespace

TfrmMZSF_SRFH00_TJ0000::TfrmMZSF_SRFH00_TJ0000(QMdiArea* area) : ReportWindow(incomeCheckSpec(this), area) {
    BtnPrint->hide();  // the window prints only its special print
    ksComboBox = auditNamed(new QComboBox(this), "ksComboBox");
    ksComboBox->setMinimumContentsLength(12);
    // Both buttons have the window as parent, so Qt makes them exclude each other without a group.
    // With rbKD checked first, the department filter goes by KDKS00 until the user changes it.
    rbKD = auditNamed(new QRadioButton(QStringLiteral("按开单科室"), this), "rbKD");
    rbZX = auditNamed(new QRadioButton(QStringLiteral("按执行科室"), this), "rbZX");
    rbKD->setChecked(true);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("科室"), this));
    ExtraRow()->addWidget(ksComboBox);
    ExtraRow()->addWidget(rbKD);
    ExtraRow()->addWidget(rbZX);
    ExtraRow()->addStretch();
}

// The entries carry their codes as item data because IncomeCheck compares numbers, and the all
// entry carries the -1 it looks for.
void TfrmMZSF_SRFH00_TJ0000::FillDepartments() { fillDepartmentCombo(ksComboBox, true, true); }

// ---------------------------------------------------------------- the menu's windows

KAVREL_REGISTER_WINDOW(TfrmMZSF_MZKSSR_TJ0000, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_MZKSSR_TJ0000;
    w->FillDepartments();
    return openAudit(w);
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZYJJ0_JH0000, [](const TWindowRequest&) { return openAudit(new TfrmMZSF_MZYJJ0_JH0000); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZSFY0_TJ0000, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_MZSFY0_TJ0000;
    openAudit(w);
    // Put in after the defaults, so they cannot overwrite it: the cashier field starts out with
    // the signed-in operator's name.
    w->picker->setText(LoginSession.OperatorName);
    return static_cast<QWidget*>(w);
});
KAVREL_REGISTER_WINDOW(TfrmZYSF_FYYHTJ, [](const TWindowRequest&) {
    auto* w = new TfrmZYSF_FYYHTJ;
    w->FillBranches();
    return openAudit(w);
});
KAVREL_REGISTER_WINDOW(TfrmZYSF_YLXM00_JH0000, [](const TWindowRequest&) {
    auto* w = new TfrmZYSF_YLXM00_JH0000;
    w->FillDepartments();
    return openAudit(w);
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_SRFH00_TJ0000, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_SRFH00_TJ0000;
    w->FillDepartments();
    return openAudit(w);
});

// ---------------------------------------------------------------- 门诊药品处方查询

namespace PrescriptionQuery {

// Lists prescriptions by the day in SRRQ00, both ends included. The left joins keep a prescription
// whose patient or operator has no record; once a record number is typed, the condition on
// B.BRBLH0 leaves out those without a patient row. DJH000 has no grid column but is needed for the
// row colour.
TReportSql List(const Filter& f) {
    TReportSql r;
    r.sql = QStringLiteral("select A.CFLSH0, B.BRBLH0, A.GHH000, A.BRXM00, A.XB0000, A.CSRQ00, A.CFZJE0, A.YSXM00, A.SRRQ00, A.SRSJ00,"
                           " C.ZWXM00, A.DJH000, A.BRID00, A.CZY000"
                           " from yf_mzcf00 A left join BM_BRXXB0 B on B.BRID00 = A.BRID00 left join BM_YGBM00 C on C.YGBH00 = A.CZY000"
                           " where A.SRRQ00 between cast(:lvD1 as varchar) and cast(:lvD2 as varchar)");
    r.binds.append({QStringLiteral("lvD1"), f.fromDate});
    r.binds.append({QStringLiteral("lvD2"), f.toDate});
    // Each typed text works as a beginning: 12 becomes 12% and finds 12, 120 and 1234.
    // EscapeLikeText keeps a typed % or _ from acting as a wildcard and has to use the backslash
    // named in the escape clause. Blank edits add no condition. column and bind come from the
    // literals below; the typed text itself is bound.
    const auto prefix = [&](const QString& typed, const char* column, const char* bind) {
        const QString t = typed.trimmed();
        if (t.isEmpty()) return;
        r.sql += QStringLiteral(" and %1 like :%2 escape '\\'").arg(QLatin1String(column), QLatin1String(bind));
        r.binds.append({QString::fromLatin1(bind), EscapeLikeText(t) + u'%'});
    };
    prefix(f.recordNo, "B.BRBLH0", "lvBRBLH0");
    prefix(f.regNo, "A.GHH000", "lvGHH000");
    prefix(f.name, "A.BRXM00", "lvBRXM00");
    // The card number must match whole, on a card row with ZT0000 '1'. The in test yields each
    // prescription once even if several card rows belong to the patient, which a join would not.
    if (!f.card.trimmed().isEmpty()) {
        r.sql += QStringLiteral(" and A.BRID00 in (select I.BRID00 from IC_YHXX00 I where I.ICKH00 = :lvICKH00 and I.ZT0000 = '1')");
        r.binds.append({QStringLiteral("lvICKH00"), f.card.trimmed()});
    }
    r.sql += QStringLiteral(" order by A.SRRQ00, A.SRSJ00, A.CFLSH0");
    return r;
}

TReportSql Lines(qint64 prescription) {
    TReportSql r;
    r.sql = QStringLiteral("select CFLSH0, YPMC00, YPGG00, LSDJ00, YPZSL0 from YF_MZCFMX where CFLSH0 = :lvCFLSH0 order by CFID00");
    r.binds.append({QStringLiteral("lvCFLSH0"), prescription});
    return r;
}

// A blank number and 0 both count as not charged yet; the list shows such a row in red, as the
// caption above the grid tells the user.
bool Uncharged(const QString& feeDocument) {
    const QString d = feeDocument.trimmed();
    return d.isEmpty() || d == u"0";
}

}  // namespace PrescriptionQuery

namespace {
TReportSpec prescriptionSpec(TfrmMZSF_MZYFCF_Cir000* self) {
    TReportSpec s = baseSpec("frmMZSF_MZYFCF_Cir000", QStringLiteral("门诊药品处方查询"));
    s.rule = TPeriodRule::D;
    s.times = false;
    s.periodCaption = QStringLiteral("操作日期");
    s.gridName = QStringLiteral("DBGrid1");
    s.queryCaption = QStringLiteral("查询(&U)");
    s.specialPrint = false;
    s.columns = {{QStringLiteral("CFLSH0"), QStringLiteral("处方号"), 90},  {QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 100},
                 {QStringLiteral("GHH000"), QStringLiteral("挂号号"), 100}, {QStringLiteral("BRXM00"), QStringLiteral("姓名"), 70},
                 {QStringLiteral("XB0000"), QStringLiteral("性别"), 40},    {QStringLiteral("CSRQ00"), QStringLiteral("出生日期"), 70},
                 {QStringLiteral("CFZJE0"), QStringLiteral("处方金额"), 80, kAuditMoney}, {QStringLiteral("YSXM00"), QStringLiteral("处方医生"), 70},
                 {QStringLiteral("SRRQ00"), QStringLiteral("操作日期"), 70}, {QStringLiteral("SRSJ00"), QStringLiteral("操作时间"), 65},
                 {QStringLiteral("ZWXM00"), QStringLiteral("操作员"), 70}};
    s.list = [self](const ReportWindow& w) {
        const TReportPeriod p = w.Period();
        // Filter is filled by position and these values are all texts, so two swapped entries
        // would compile and search the wrong column.
        return PrescriptionQuery::List({p.fromDate, p.toDate, self->edBRBLH0->text(), self->edGHH000->text(), self->edBRXM00->text(),
                                        self->edICKH00->text()});
    };
    // Asked per row of the list. The invalid QColor returned for a charged prescription names no
    // colour, so such a row is not marked.
    s.rowTextColour = [](const TGridQuery& q, int row) {
        return PrescriptionQuery::Uncharged(q.Field(row, q.FieldIndex(QStringLiteral("DJH000"))).AsString()) ? QColor(Qt::red) : QColor();
    };
    s.afterRun = [self](ReportWindow& w) {
        if (w.qryResult->IsEmpty()) self->edGHH000->setFocus();
    };
    s.ownListPrint = [](ReportWindow& w) {
        PrintGrid(w.grid, auditShortName() + QStringLiteral("门诊处方清单查询结果列表"), QString(), ReportWindow::SignOffLine(), QString());
    };
    return s;
}
}  // namespace

TfrmMZSF_MZYFCF_Cir000::TfrmMZSF_MZYFCF_Cir000(QMdiArea* area) : ReportWindow(prescriptionSpec(this), area) {
    // Lets FormKeyDown see keys typed in the edits, which the handling of the card and
    // registration numbers depends on.
    setKeyPreview(true);
    edGHH000 = auditNamed(new QLineEdit(this), "edGHH000");
    edICKH00 = auditNamed(new QLineEdit(this), "edICKH00");
    BitBtn1 = auditNamed(new QPushButton(QStringLiteral("读卡(&R)"), this), "BitBtn1");
    edBRBLH0 = auditNamed(new QLineEdit(this), "edBRBLH0");
    edBRXM00 = auditNamed(new QLineEdit(this), "edBRXM00");
    const auto add = [this](const QString& caption, QWidget* w) {
        ExtraRow()->addWidget(new QLabel(caption, this));
        ExtraRow()->addWidget(w);
    };
    add(QStringLiteral("挂号号"), edGHH000);
    add(QStringLiteral("卡号"), edICKH00);
    ExtraRow()->addWidget(BitBtn1);
    add(QStringLiteral("病历号"), edBRBLH0);
    add(QStringLiteral("姓名"), edBRXM00);
    ExtraRow()->addStretch();
    auto* caption = auditNamed(new QLabel(QStringLiteral("门诊病人处方信息列表(红色表示未记账):"), this), "Label7");
    // Placed by the index of grid, so the caption stands right above the list whatever else the
    // frame has in its layout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->indexOf(grid), caption);
    qryLines = new TGridQuery(this);
    DBGrid2 = auditNamed(new TDBGridEh(this), "DBGrid2");
    const QList<TReportColumn> lines = {{QStringLiteral("CFLSH0"), QStringLiteral("处方号"), 90},
                                        {QStringLiteral("YPMC00"), QStringLiteral("药品名称"), 160},
                                        {QStringLiteral("YPGG00"), QStringLiteral("规格"), 90},
                                        {QStringLiteral("LSDJ00"), QStringLiteral("单价"), 80, QStringLiteral("#,##0.0000")},
                                        {QStringLiteral("YPZSL0"), QStringLiteral("数量"), 60, QStringLiteral("G")}};
    for (const TReportColumn& c : lines) DBGrid2->AddColumn(c.field, c.title, c.width);
    DBGrid2->SetDataSet(qryLines);
    SetReportCells(DBGrid2, qryLines, lines, {});
    DBGrid2->setMaximumHeight(180);
    static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->count() - 1, DBGrid2);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmMZSF_MZYFCF_Cir000::ReadCard);
    // A moving cursor restarts the 150 ms, so the lines are read once it rests and not for each
    // row passed.
    auto* rest = new QTimer(this);
    rest->setSingleShot(true);
    rest->setInterval(150);
    connect(rest, &QTimer::timeout, this, &TfrmMZSF_MZYFCF_Cir000::ReadLines);
    onCurrentRow(grid, qryResult, this, [rest] { rest->start(); });
}

// Without the test for blank, a site with neither the setting nor a hospital id would compare two
// blank texts as equal and hide the columns.
bool TfrmMZSF_MZYFCF_Cir000::StaffHidden() const {
    const QString site = GetCS(QStringLiteral("PrescriptionQueryHidesStaff"), QString()).trimmed();
    return !site.isEmpty() && site == LoginSession.DeptHospitalId.trimmed();
}

void TfrmMZSF_MZYFCF_Cir000::SetUpControls() {
    SetupCardEdit(BitBtn1, edICKH00);
    SetImeName(edBRXM00, LoadedParameters.HZSRF0);
    const bool hide = StaffHidden();
    // The columns are found by field name, so their order in the spec can change without touching
    // this line.
    for (const char* f : {"YSXM00", "ZWXM00"}) grid->Columns(FindGridColumnIndex(grid, QLatin1String(f)))->SetVisible(!hide);
}

// Follows the timer, so the current row is checked again before it is used. Without a row the
// lines grid is closed; otherwise the lines of an earlier prescription would stay on view.
void TfrmMZSF_MZYFCF_Cir000::ReadLines() {
    const int row = grid->Row();
    if (!qryResult->Active() || row < 0 || row >= qryResult->RecordCount()) {
        qryLines->Close();
        return;
    }
    const TReportSql r = PrescriptionQuery::Lines(qryResult->Field(row, qryResult->FieldIndex(QStringLiteral("CFLSH0"))).AsString().toLongLong());
    try {
        dm().RunReport([&](DbQuery& q) {
            qryLines->SetConnection(q.connection());
            qryLines->SetSql(r.sql);
            qryLines->SetParams(r.binds);
            qryLines->Open();
        });
    } catch (const EDatabaseError& e) {
        qryLines->SetConnection(nullptr);
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取处方明细失败"), e.message());
        return;
    }
    qryLines->SetConnection(nullptr);
}

// Two results are tested: the returned text and the number put into cardNo. If either is blank,
// the edit keeps its content and no query runs.
void TfrmMZSF_MZYFCF_Cir000::ReadCard() {
    QString cardNo;
    if (ReadCardChecked(QStringLiteral("1"), cardNo).isEmpty() || cardNo.trimmed().isEmpty()) return;
    edICKH00->setText(cardNo);
    RunQuery();
}

void TfrmMZSF_MZYFCF_Cir000::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    // The frame sees the key first and may set it to 0 when it has used it up; the card handling
    // then stays out.
    ReportWindow::FormKeyDown(sender, key, shift);
    if (sender == edICKH00 && key != 0) {
        // typed or swiped numbers go through the card reading; a failed read empties the edit
        const bool enter = IsEnterKey(key);
        // The time is taken at the first key into an empty edit, before the call below, so it
        // marks the beginning of one number. Enter does not begin a number and leaves it alone.
        if (edICKH00->text().isEmpty() && !enter) CardInputStartTime = AppClock::now();
        ReadSwipedCardNumber(edICKH00, key);
        // enter was worked out before ReadSwipedCardNumber, which is handed key and might change
        // it. An empty edit at this point keeps the focus for another try; with a number the query
        // runs. Setting key to 0 marks Enter as used.
        if (enter) {
            if (edICKH00->text().trimmed().isEmpty()) edICKH00->setFocus();
            else RunQuery();
            key = 0;
        }
        return;
    }
    if (sender == edGHH000 && IsEnterKey(key)) {
        RunQuery();
        key = 0;
    }
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_MZYFCF_Cir000, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_MZYFCF_Cir000;
    // Run before the window is returned, so the staff columns are already shown or hidden when the
    // user first sees it.
    w->SetUpControls();
    return openAudit(w);
});
