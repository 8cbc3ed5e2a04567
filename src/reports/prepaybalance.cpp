/*
 * Builds the report windows on patients' prepaid deposits: balances by cashier, reconciliation,
 * daily and per-patient details, receipt summaries, the audit, receipt-number use and the account
 * listing. A constructor hands ReportWindow a TReportSpec, and the spec's lambdas are called back
 * at run and print time to supply the select, the side figures, the captions and the clean-up.
 * Plain reports return a bound select straight from a builder function; others first run a stored
 * procedure, or work figures out in the program, and then return a select over that result. The
 * window members the lambdas write, such as batch_, key_, figures_ and summary_, carry one run's
 * state on to the later steps, so the order run, extra read, print, discard matters. The
 * registrations at the end create a window and then call SetUpDefaults on it.
 */
#include "reports/prepaybalance.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "platform/inputmethod/inputmethod.h"
#include "printing/gridreport.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

// The hospital id at which the reconciliation report swaps its last two columns; blank swaps them
// nowhere. It is read while the window's spec is built, so a later change does not reach a window
// that is already open.
QString SiteSwappedBalanceColumns;

namespace {
// Shared by the grid columns and the labels so that both show an amount alike: 1234.5 appears as
// 1,234.50.
const QString kMoney = QStringLiteral("#,##0.00");

// "20240305" becomes "2024-03-05". A text that is no real date in that form gives an invalid
// QDate, whose text is empty, so a bad date prints as nothing.
QString dashed(const QString& yyyymmdd) {
    return QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd")).toString(QStringLiteral("yyyy-MM-dd"));
}
QString todayDashed() { return AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")); }
// A null becomes the default Money, so a scalar subselect that found no row counts as nothing in
// the sums below.
Money moneyOf(const DbField& f) { return f.IsNull() ? Money() : Money::fromDbText(f.AsString()); }
// Read at run time inside the lambdas, not when the spec is built, so a changed parameter takes
// effect at the next query. Anything but a capital Y, blanks around it aside, means no.
bool useDailyTable() { return LoadedParameters.SF_SFYJXGSJQY.trimmed() == u"Y"; }

// The branch's departments as the reports count a movement: its own, else its operator's.
QString branchCondition(const QString& column, DbBinds& binds, const QString& branch) {
    // Blank is bound as '0', and the condition below tests for '0' first, so the same text serves
    // both one branch and all of them. The name appears twice in the SQL but is appended to the
    // binds once.
    binds.append({QStringLiteral("lvYYID00"), branch.trimmed().isEmpty() ? QStringLiteral("0") : branch});
    return QStringLiteral(" and (cast(:lvYYID00 as varchar) = '0' or %1 in (select d.BMBH00 from BM_BMBM00 d"
                          " where rtrim(d.YYID00) = rtrim(cast(:lvYYID00 as varchar))))")
        .arg(column);
}

// The shared list form has a total label and a total value. Lists without such a total blank both,
// or the form's designed texts would be printed.
void clearTotal(TGridReportHost& host) {
    host.SetCaption(QStringLiteral("qrlbHJJE00_L"), QString());
    host.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
}
}  // namespace

// ---------------------------------------------------------------- balance by cashier

TPrepayBalanceFigures ReadPrepayBalanceFigures(DbQuery& q, qint64 batch, const QString& fromDate, const QString& toDate,
                                              const QString& branch, bool useDaily) {
    // Figures come in two steps: receipts, refunds and transfers from the batch's total row, then
    // opening, closing and settled amount from one statement. The batch must therefore have been
    // written by the procedure before this is called.
    TPrepayBalanceFigures f;
    // Without a batch id the three movement figures keep their default, and the closing then rests
    // on the opening and the settled amount alone.
    if (batch > 0) {
        q.Close();
        // The row whose name column reads '合计' is the batch's total; the trim lets a padded value
        // match as well. The three columns are the ones the list shows as receipts, refunds and
        // insurance transfer.
        q.SetSql(QStringLiteral("select GHKS01, GHKS02, GHKS03 from BM_GHKSTJ where ID0000 = :id and trim(GHRQ00) = '合计'"));
        q.Bind(QStringLiteral("id"), batch);
        q.Open();
        if (!q.Eof()) {
            f.receipts = moneyOf(q.Field(0));
            f.refunds = moneyOf(q.Field(1));
            f.transferIn = moneyOf(q.Field(2));
        }
        q.Close();
    }
    // one statement: the daily rows when asked for, the computed opening and the settled amount
    DbBinds binds;
    // A select of scalar subselects with no table behind it yields exactly one row, so the fields
    // can be read without an end-of-data test. A day missing from SF_YJJYE0 shows up as a null in
    // field 0 or 1, while the two sums are coalesced to 0.
    QString sql = QStringLiteral(
        "select (select SQJC00 from SF_YJJYE0 where BRID00 = 0 and CZRQ00 = cast(:lvJFKSRQ as varchar)),"
        " (select BQJC00 from SF_YJJYE0 where BRID00 = 0 and CZRQ00 = cast(:lvJFJSRQ as varchar)),"
        " (select coalesce(sum(YEJE00), 0) from VW_SF_YJJLS0 where JFRQ00 < cast(:lvJFKSRQ as varchar)),"
        " (select coalesce(sum(ZCJE00), 0) from %1"
        "   where JFRQ00 between cast(:lvJFKSRQ as varchar) and cast(:lvJFJSRQ as varchar)");
    binds.append({QStringLiteral("lvJFKSRQ"), fromDate});
    binds.append({QStringLiteral("lvJFJSRQ"), toDate});
    // Blank and "0" both stand for all branches; in that case the plain view is summed and no
    // branch value is bound.
    const bool oneBranch = !branch.trimmed().isEmpty() && branch != u"0";
    sql = sql.arg(oneBranch ? QStringLiteral("VW_SF_YJJLSKS") : QStringLiteral("VW_SF_YJJLS0"));
    // The last subselect's parenthesis is still open here, so the condition joins its where
    // clause; the next line closes it. Appending it after the closing parenthesis would break the
    // statement.
    if (oneBranch) sql += branchCondition(QStringLiteral("TJKS00"), binds, branch);
    sql += u')';
    q.Close();
    q.SetSql(sql);
    for (const auto& [name, value] : binds) q.Bind(name, value);
    q.Open();
    // The stored balance is taken on a null test and not on its amount, so a stored 0.00 is used
    // as it stands. With no row for the day, the opening falls back to the sum of all movements
    // before the from-date.
    const bool dailyOpening = useDaily && !q.Field(0).IsNull();
    const bool dailyClosing = useDaily && !q.Field(1).IsNull();
    f.opening = dailyOpening ? moneyOf(q.Field(0)) : moneyOf(q.Field(2));
    f.settled = moneyOf(q.Field(3));
    // Refunds are added here, so the batch has to hold them with a minus sign. With an opening of
    // 1000, receipts 300, refunds -50, transfers 20 and 200 settled, inOut is 270 and the computed
    // closing 1000 + 270 - 200 = 1070.
    f.inOut = f.receipts + f.refunds + f.transferIn;
    f.closing = dailyClosing ? moneyOf(q.Field(1)) : f.opening + f.inOut - f.settled;
    q.Close();
    return f;
}

// Called from the constructor's initialiser list, when the window's own members do not exist yet.
// `self` may therefore only be stored in the lambdas here and not be used directly; the same holds
// for the other spec functions that take it.
TReportSpec balanceSpec(TfrmMZSF_MZYJJYE_SFY000* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_MZYJJYE_SFY000");
    s.caption = QStringLiteral("门诊预交金余额情况表");
    s.rule = TPeriodRule::D;
    s.designedFromTime = QTime(0, 0, 1);
    s.designedToTime = QTime(23, 59, 59);
    s.periodCaption = QStringLiteral("统计开始时间:");
    s.toCaption = QStringLiteral("统计结束时间:");
    s.branchAll = QStringLiteral("全 部");
    s.queryName = QStringLiteral("BtnRefresh");
    s.printCaption = QStringLiteral("打印列表(&P)");
    // With this parameter at "Y" receipts and refunds each get their own breakdown by payment
    // method. Otherwise the breakdown under receipts is hidden and the one after the refunds is
    // headed as receipts and refunds together.
    const bool apart = LoadedParameters.SF_YJJYEQKBSTFK.trimmed() == u"Y";
    // The test runs the other way round from the one above: a blank parameter leaves the wallet
    // columns on, and just "0" hides them.
    const bool wallet = LoadedParameters.SF_SFQYDZQB.trimmed() != u"0";
    // The part before "|" in a heading is the group its column stands under. BQJC00 carries the
    // insurance transfer in this list, whereas in the other reports here that name is the closing
    // balance. Hidden columns are still selected, so the select is the same under any setting.
    s.columns = {{QStringLiteral("CZYXM0"), QStringLiteral("收费员"), 90},
                 {QStringLiteral("BQSR00"), QStringLiteral("预交金收入"), 90, kMoney},
                 {QStringLiteral("XJS000"), QStringLiteral("其中|现金"), 80, kMoney, apart},
                 {QStringLiteral("YHKS00"), QStringLiteral("其中|银行卡"), 80, kMoney, apart},
                 {QStringLiteral("ZZS000"), QStringLiteral("其中|转帐"), 80, kMoney, apart},
                 {QStringLiteral("DZQBS0"), QStringLiteral("其中|电子钱包"), 80, kMoney, apart && wallet},
                 {QStringLiteral("BQTC00"), QStringLiteral("预交金退出"), 90, kMoney},
                 {QStringLiteral("XJSR00"), apart ? QStringLiteral("其中|现金") : QStringLiteral("其中|现金收退"), 80, kMoney},
                 {QStringLiteral("YHKSR0"), apart ? QStringLiteral("其中|银行卡") : QStringLiteral("其中|银行卡收退"), 80, kMoney},
                 {QStringLiteral("ZZSR00"), apart ? QStringLiteral("其中|转帐") : QStringLiteral("其中|转帐收退"), 80, kMoney},
                 {QStringLiteral("DZQBSR"), apart ? QStringLiteral("其中|电子钱包") : QStringLiteral("其中|钱包收退"), 80, kMoney,
                  wallet},
                 {QStringLiteral("BQJC00"), QStringLiteral("医保转入"), 80, kMoney}};
    // The run is no plain read: the procedure writes its rows into BM_GHKSTJ, and the discard step
    // below removes them again.
    s.writesResults = true;
    // The procedure does the counting and returns the id of the rows it wrote; the list is then a
    // select on that id. After a reported failure nullopt is returned, so there is no select to
    // open.
    s.listInRun = [self, apart](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        w.setWindowTitle(QStringLiteral("门诊预交金余额情况表"));
        const TReportPeriod p = w.Period();
        StoredProc proc(QStringLiteral("SP_SF_YJJYE0_QKBB00"));
        // Both times go in empty because this report counts whole days; its time pickers are
        // hidden in the constructor.
        proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate)
            .In(QStringLiteral("AS_KSSJ00"), QString())
            .In(QStringLiteral("AS_JSRQ00"), p.toDate)
            .In(QStringLiteral("AS_JSSJ00"), QString())
            .In(QStringLiteral("AS_YYID00"), w.BranchValue())
            .In(QStringLiteral("AS_STFKTJ"), apart ? QStringLiteral("Y") : QStringLiteral("N"))
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        dm().ExecProcIn(q, proc);
        if (proc.Failed()) {
            w.Fail(QStringLiteral("统计失败"), proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        // Kept on the window because two later steps need it: alsoRead finds the total row by it
        // and discard deletes by it.
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        TReportSql r;
        // The aliases turn the table's numbered columns into the grid's field names, and the
        // numbers do not follow the display order: cash received is GHKS07, cash refunded GHKS04.
        // Rows come in rising order of receipts; the total row has no sort key of its own, so its
        // place follows from its amount.
        r.sql = QStringLiteral(
            "select GHRQ00 as CZYXM0, GHKS01 as BQSR00, GHKS07 as XJS000, GHKS09 as YHKS00, GHKS08 as ZZS000,"
            " GHKS11 as DZQBS0, GHKS02 as BQTC00, GHKS04 as XJSR00, GHKS06 as YHKSR0, GHKS05 as ZZSR00,"
            " GHKS10 as DZQBSR, GHKS03 as BQJC00 from BM_GHKSTJ where ID0000 = :id order by BQSR00");
        r.binds.append({QStringLiteral("id"), self->batch_});
        return r;
    };
    // Has to follow listInRun, whose batch id it reads. The label texts set here are more than
    // display: the printed list copies them, so a change of wording changes the printout too.
    s.alsoRead = [self](ReportWindow& w, DbQuery& q) {
        const TReportPeriod p = w.Period();
        self->figures_ = ReadPrepayBalanceFigures(q, self->batch_, p.fromDate, p.toDate, w.BranchValue(), useDailyTable());
        const TPrepayBalanceFigures& f = self->figures_;
        self->lbYJJYE0->setText(QStringLiteral("预交金上期结存: ") + f.opening.format(kMoney) + QStringLiteral(" 元"));
        self->lbBRYJJJS->setText(QStringLiteral("本期预交金结算: ") + f.settled.format(kMoney) + QStringLiteral(" 元"));
        self->LblBQYJJSTHJ->setText(QStringLiteral("本期预交金收退合计: ") + f.inOut.format(kMoney) + QStringLiteral(" 元"));
        self->lbBQJC->setText(QStringLiteral("本期预交金余额: ") + f.closing.format(kMoney) + QStringLiteral(" 元"));
    };
    s.discard = [self](ReportWindow&, DbQuery& q) {
        // No id means that no run has written anything yet, so there is nothing to delete.
        if (self->batch_ <= 0) return;
        q.Close();
        q.SetSql(QStringLiteral("delete from BM_GHKSTJ where ID0000 = :id"));
        q.Bind(QStringLiteral("id"), self->batch_);
        q.ExecSQL();
    };
    const auto title = [](const ReportWindow& w) { return w.BranchPrefix() + QStringLiteral("门诊预交金余额情况表"); };
    s.listTitle = title;
    s.listLabels = [self](const ReportWindow& w, TGridReportHost& host) {
        const TReportPeriod p = w.Period();
        host.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
        // the closing line is the total's value, printed from the total label's left edge so it is whole
        host.SetCaption(QStringLiteral("qrlbHJJE00_L"), QString());
        // The closing balance is taken from the label as text, so the printout matches the screen
        // and depends on alsoRead having filled it.
        host.SetCaption(QStringLiteral("qrlbHJJE00_V"), self->lbBQJC->text());
        ReportItem* label = host.Report.item(QStringLiteral("qrlbHJJE00_L"));
        ReportItem* value = host.Report.item(QStringLiteral("qrlbHJJE00_V"));
        // Either item may be missing from the form, and then the layout is left alone. setLeft
        // moves just the left edge, so the value's box grows over the label's place instead of
        // shifting.
        if (label && value) {
            value->rect.setLeft(label->rect.left());
            value->align = Qt::AlignLeft | Qt::AlignVCenter;
        }
        // The opening and settled lines have no place of their own on the form, so they go in
        // brackets after the dates.
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计日期:") + dashed(p.fromDate) + QStringLiteral(" 至 ") +
                                                     dashed(p.toDate) + QStringLiteral(" [") + self->lbYJJYE0->text() +
                                                     QStringLiteral("、") + self->lbBRYJJJS->text() + QStringLiteral("]"));
    };
    s.specialTitle = title;
    s.specialPeriod = [](const ReportWindow& w) {
        const TReportPeriod p = w.Period();
        return QStringLiteral("统计时间:") + dashed(p.fromDate) + QStringLiteral(" 至 ") + dashed(p.toDate);
    };
    s.specialNote = [](const ReportWindow&) {
        return QStringLiteral("制单:______   审核:______   制表时间:") + todayDashed();
    };
    return s;
}

// The four labels are created empty and get their text from alsoRead, so they stay blank until the
// first run.
TfrmMZSF_MZYJJYE_SFY000::TfrmMZSF_MZYJJYE_SFY000(QMdiArea* area) : ReportWindow(balanceSpec(this), area) {
    // the period is whole days: the times are fixed and never shown
    edFromTime->hide();
    edToTime->hide();
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    lbYJJYE0 = label("lbYJJYE0");
    lbBRYJJJS = label("lbBRYJJJS");
    LblBQYJJSTHJ = label("LblBQYJJSTHJ");
    lbBQJC = label("lbBQJC");
    ExtraRow()->addWidget(lbYJJYE0);
    ExtraRow()->addStretch();
    ExtraRow()->addWidget(new QLabel(QStringLiteral("单位: 元"), this));
    for (QLabel* l : {lbBRYJJJS, LblBQYJJSTHJ, lbBQJC}) BottomRow()->addWidget(l);
    BottomRow()->addStretch();
}

// ---------------------------------------------------------------- reconciliation

TPrepayReconciliation ReadPrepayReconciliation(DbQuery& q, const TReportPeriod& period, bool useDaily) {
    // Finds the last daily balance that ended before the start moment; a blank time counts as
    // 23:59:59. For a start of 20240305 08:00:00, the row of 20240304 with no time qualifies,
    // while an untimed row of 20240305 counts as ending that night and is passed over. Without
    // daily rows the opening is the sum of all earlier movements. The separate date test excludes
    // nothing the moment test would keep, but gives the database a plain column to narrow by.
    const QString opening =
        useDaily ? QStringLiteral(
                       "coalesce((select BQJC00 from SF_YJJYE0 where BRID00 = 0 and CZRQ00 <= cast(:lvJFKSRQ as varchar)"
                       " and CZRQ00 || coalesce(nullif(CZSJ00, ''), '23:59:59') < cast(:lvJFKSSJ as varchar)"
                       " order by CZRQ00 desc limit 1), 0)")
                 : QStringLiteral(
                       "(select coalesce(sum(YEJE00), 0) from VW_SF_YJJLS0"
                       " where JFRQ00 <= cast(:lvJFKSRQ as varchar) and JFRQ00 || JFSJ00 < cast(:lvJFKSSJ as varchar))");
    q.Close();
    // The period includes both its end moments while the opening stops strictly before the start,
    // so a movement at exactly the start moment is counted once, as part of the period.
    q.SetSql(QStringLiteral("select ") + opening +
             QStringLiteral(", coalesce(sum(SRJE00), 0), coalesce(sum(ZCJE00), 0) from VW_SF_YJJLS0"
                            " where JFRQ00 between cast(:lvJFKSRQ as varchar) and cast(:lvJFJSRQ as varchar)"
                            " and JFRQ00 || JFSJ00 between cast(:lvJFKSSJ as varchar) and cast(:lvJFJSSJ as varchar)"));
    q.Bind(QStringLiteral("lvJFKSRQ"), period.fromDate);
    q.Bind(QStringLiteral("lvJFJSRQ"), period.toDate);
    // Despite their short names these two are whole moments, day followed by time, to match JFRQ00
    // || JFSJ00. Comparing them as text gives time order as long as both parts have a fixed width.
    q.Bind(QStringLiteral("lvJFKSSJ"), period.fromDate + period.fromTime);
    q.Bind(QStringLiteral("lvJFJSSJ"), period.toDate + period.toTime);
    q.Open();
    TPrepayReconciliation r;
    // the closing is the sum of the shown two-decimal texts
    r.opening = Money::parse(moneyOf(q.Field(0)).toString(2));
    // Rounding before adding keeps the printed line adding up. Take an opening of 10.004 and an
    // increase of 5.004 with no decrease: they show as 10.00 and 5.00 and the closing as 15.00,
    // whereas the unrounded sum 15.008 would show as 15.01.
    r.increase = Money::parse(moneyOf(q.Field(1)).toString(2));
    r.decrease = Money::parse(moneyOf(q.Field(2)).toString(2));
    r.closing = Money::parse((r.opening + r.increase - r.decrease).toString(2));
    // The net movement of the period, without the opening balance; negative when more went out
    // than came in.
    r.difference = r.increase - r.decrease;
    q.Close();
    return r;
}

// The figures are worked out in the program and then sent back as a one-row select, so the grid
// and the printing treat them like any other result.
TReportSpec reconciliationSpec(TfrmZYSF_YJJYEHDB_TJ0000* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmZYSF_YJJYEHDB_TJ0000");
    s.caption = QStringLiteral("预交金余额汇总报表");
    s.rule = TPeriodRule::C;
    s.cutoffKind = QStringLiteral("0");
    s.followCutoff = true;
    s.periodCaption = QStringLiteral("开始时间:");
    s.toCaption = QStringLiteral("截止时间:");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.specialPrint = false;
    s.gridName = QStringLiteral("DBGrid1");
    s.plainGridPrint = true;
    // The test for a blank setting is needed because a blank hospital id would otherwise equal it
    // and swap the columns.
    const bool swapped = !SiteSwappedBalanceColumns.trimmed().isEmpty() &&
                         LoginSession.HospitalId.trimmed() == SiteSwappedBalanceColumns.trimmed();
    s.columns = {{QStringLiteral("XMMC00"), QStringLiteral("项目"), 90},
                 {QStringLiteral("QQJC00"), QStringLiteral("前期结存"), 110, kMoney},
                 {QStringLiteral("BQZJ00"), QStringLiteral("本期增加"), 110, kMoney},
                 {QStringLiteral("BQJS00"), QStringLiteral("本期减少"), 110, kMoney}};
    // Just the display order differs; field names, headings and the select are the same in both
    // layouts.
    if (swapped)
        s.columns << TReportColumn(QStringLiteral("BQYE00"), QStringLiteral("本期差额"), 110, kMoney)
                  << TReportColumn(QStringLiteral("BQJC00"), QStringLiteral("本期结存"), 110, kMoney);
    else
        s.columns << TReportColumn(QStringLiteral("BQJC00"), QStringLiteral("本期结存"), 110, kMoney)
                  << TReportColumn(QStringLiteral("BQYE00"), QStringLiteral("本期差额"), 110, kMoney);
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        self->figures_ = ReadPrepayReconciliation(q, w.Period(), useDailyTable());
        const TPrepayReconciliation& f = self->figures_;
        TReportSql r;
        // The amounts travel as two-decimal texts and are cast back to numeric, so the database
        // returns exactly the rounded values computed above.
        r.sql = QStringLiteral(
            "select ' 现  金 ' as XMMC00, cast(:qq as numeric) as QQJC00, cast(:zj as numeric) as BQZJ00,"
            " cast(:js as numeric) as BQJS00, cast(:jc as numeric) as BQJC00, cast(:ye as numeric) as BQYE00");
        r.binds = {{QStringLiteral("qq"), f.opening.toString(2)},   {QStringLiteral("zj"), f.increase.toString(2)},
                   {QStringLiteral("js"), f.decrease.toString(2)},  {QStringLiteral("jc"), f.closing.toString(2)},
                   {QStringLiteral("ye"), f.difference.toString(2)}};
        return r;
    };
    // Built from the window's current title, so whatever SetTitle put there appears on paper as
    // well.
    s.listTitle = [](const ReportWindow& w) {
        return LoginSession.HospitalShortName.trimmed() + QStringLiteral("门诊") + w.windowTitle();
    };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        clearTotal(host);
        host.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计时间:") + w.Period().Text());
    };
    return s;
}

TfrmZYSF_YJJYEHDB_TJ0000::TfrmZYSF_YJJYEHDB_TJ0000(QMdiArea* area) : ReportWindow(reconciliationSpec(this), area) {}

// One window class serves under different titles. The printed heading follows by itself, because
// it reads the window title at print time.
void TfrmZYSF_YJJYEHDB_TJ0000::SetTitle(const QString& title) {
    title_ = title;
    setWindowTitle(title);
}

// ---------------------------------------------------------------- balance details

TReportSql BuildPrepayBalanceDetails(TBalanceDetailMode mode, const QString& fromDate, const QString& toDate) {
    // Days mode lists the stored all-patients rows, those with BRID00 = 0, one per day. The other
    // two modes put a total row above one row per account and differ in which accounts they keep.
    // Refunds come out as a remainder: an increase of 100 with receipts of 150 and nothing from
    // insurance or wallet gives 100 - 150 = -50.
    TReportSql r;
    // Both days are bound once and used by name throughout. In the patient modes the from-date
    // splits a patient's rows: with (20240301, 50) and (20240305, 30) and a from-date of 20240305,
    // the greatest pair before it gives the opening 50 and the greatest overall the closing 30.
    r.binds = {{QStringLiteral("lvJFKSRQ"), fromDate}, {QStringLiteral("lvJFJSRQ"), toDate}};
    // refunds are what the increase holds beyond the receipts, the insurance and the e-wallet
    const QString refunds = QStringLiteral("(%1BRZJ00 - %1YJJSR0 - %1GRZHZF - %1TCJJZF - %1DZQBSR - %1DZQBTC)");
    // Here and in the refund text, %1 is the place for a table prefix: empty in Days mode, "Y."
    // inside the per-patient part and "H." in the total row.
    const QString insurance = QStringLiteral("(%1GRZHZF + %1TCJJZF)");
    if (mode == TBalanceDetailMode::Days) {
        r.sql = QStringLiteral(
                    "select CZRQ00 as JFRQ00, SQJC00, BRZJ00 as BQZJ00, BRJS00 as BQJS00, BQJC00, YJJSR0, %1 as YJJTC0,"
                    " %2 as YBZR00, DZQBSR, DZQBTC from SF_YJJYE0"
                    " where BRID00 = 0 and CZRQ00 between cast(:lvJFKSRQ as varchar) and cast(:lvJFJSRQ as varchar)"
                    " order by CZRQ00")
                    .arg(refunds.arg(QString()), insurance.arg(QString()));
        return r;
    }
    // one pass over the patients' daily rows up to the to-date; a patient's latest closing is the
    // greatest (day, closing) pair, which needs no sort per patient
    const QString perPatient = QStringLiteral(
        "with P as (select Y.BRID00,"
        "   (max(array[cast(Y.CZRQ00 as numeric), Y.BQJC00]) filter (where Y.CZRQ00 < cast(:lvJFKSRQ as varchar)))[2] as SQJC00,"
        "   (max(array[cast(Y.CZRQ00 as numeric), Y.BQJC00]))[2] as BQJC00,"
        "   sum(Y.BRZJ00) filter (where Y.CZRQ00 >= cast(:lvJFKSRQ as varchar)) as BQZJ00,"
        "   sum(Y.BRJS00) filter (where Y.CZRQ00 >= cast(:lvJFKSRQ as varchar)) as BQJS00,"
        "   sum(Y.YJJSR0) filter (where Y.CZRQ00 >= cast(:lvJFKSRQ as varchar)) as YJJSR0,"
        "   sum(Y.DZQBSR) filter (where Y.CZRQ00 >= cast(:lvJFKSRQ as varchar)) as DZQBSR,"
        "   sum(Y.DZQBTC) filter (where Y.CZRQ00 >= cast(:lvJFKSRQ as varchar)) as DZQBTC,"
        "   sum(%1) filter (where Y.CZRQ00 >= cast(:lvJFKSRQ as varchar)) as YJJTC0,"
        "   sum(%2) filter (where Y.CZRQ00 >= cast(:lvJFKSRQ as varchar)) as YBZR00,"
        "   count(*) filter (where Y.CZRQ00 >= cast(:lvJFKSRQ as varchar) and (Y.BRZJ00 <> 0 or Y.BRJS00 <> 0)) as MOVED"
        "  from SF_YJJYE0 Y where Y.BRID00 <> 0 and Y.CZRQ00 <= cast(:lvJFJSRQ as varchar) group by Y.BRID00)")
                                 .arg(refunds.arg(QStringLiteral("Y.")), insurance.arg(QStringLiteral("Y.")));
    // The union matches columns by position, so both halves must list their amounts in the same
    // order. The total half is an aggregate without grouping and thus yields one row even when no
    // day matches; its opening and closing are null if that exact day has no stored row. The left
    // join keeps accounts without daily rows, whose nulls become zeros for the filter that
    // follows.
    QString sql = perPatient + QStringLiteral(
        " select * from ("
        " select 0 as SX, '合计' as BRBLH0, '' as BRXM00,"
        "  (select SQJC00 from SF_YJJYE0 where BRID00 = 0 and CZRQ00 = cast(:lvJFKSRQ as varchar)) as SQJC00,"
        "  sum(H.BRZJ00) as BQZJ00, sum(H.YJJSR0) as YJJSR0, sum(%1) as YJJTC0, sum(%2) as YBZR00,"
        "  sum(H.DZQBSR) as DZQBSR, sum(H.DZQBTC) as DZQBTC, sum(H.BRJS00) as BQJS00,"
        "  (select BQJC00 from SF_YJJYE0 where BRID00 = 0 and CZRQ00 = cast(:lvJFJSRQ as varchar)) as BQJC00"
        "  from SF_YJJYE0 H where H.BRID00 = 0"
        "   and H.CZRQ00 between cast(:lvJFKSRQ as varchar) and cast(:lvJFJSRQ as varchar)"
        " union all"
        " select 1, B.BRBLH0, B.BRXM00, coalesce(P.SQJC00, 0), coalesce(P.BQZJ00, 0), coalesce(P.YJJSR0, 0),"
        "  coalesce(P.YJJTC0, 0), coalesce(P.YBZR00, 0), coalesce(P.DZQBSR, 0), coalesce(P.DZQBTC, 0),"
        "  coalesce(P.BQJS00, 0), coalesce(P.BQJC00, 0)"
        "  from SF_BRZHXX K join BM_BRXXB0 B on B.BRID00 = K.BRID00 left join P on P.BRID00 = K.BRID00"
        "  where K.JFLBID = 1")
                      .arg(refunds.arg(QStringLiteral("H.")), insurance.arg(QStringLiteral("H.")));
    // This condition lands in the patient half of the union, so the total row is not filtered.
    // Patients mode needs a non-zero amount, Moved needs a day with a movement. Someone with a
    // standing balance and no movement is in the first list only; someone whose increases of 50
    // and -50 cancel out, with zero balances and no decrease, is in the second only.
    if (mode == TBalanceDetailMode::Patients)
        sql += QStringLiteral(" and (coalesce(P.BQJC00, 0) <> 0 or coalesce(P.BQZJ00, 0) <> 0 or coalesce(P.BQJS00, 0) <> 0"
                              " or coalesce(P.SQJC00, 0) <> 0)");
    else
        sql += QStringLiteral(" and coalesce(P.MOVED, 0) > 0");
    // Sorting has to happen outside the union: SX 0 puts the total on top, and the patients follow
    // by record number.
    sql += QStringLiteral(") R order by SX, BRBLH0");
    r.sql = sql;
    return r;
}

namespace {
// The days grid and the patient grid share the amount columns and differ in their leading columns
// and footers.
QList<TReportColumn> detailColumns(bool days) {
    using F = TColumnFooter;
    const bool wallet = LoadedParameters.SF_SFQYDZQB.trimmed() != u"0";
    QList<TReportColumn> c;
    if (days) {
        c << TReportColumn(QStringLiteral("JFRQ00"), QStringLiteral("日期"), 80, QString(), true, F::fvStaticText,
                           QStringLiteral("合计"));
    } else {
        c << TReportColumn(QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 100)
          << TReportColumn(QStringLiteral("BRXM00"), QStringLiteral("姓名"), 70);
    }
    // The patient list already carries a total row among its data, so a footer sum there would
    // count everything twice. In the days grid the opening and closing have no sum either, since
    // balances of successive days do not add up to anything.
    const F::Kind sum = days ? F::fvSum : F::fvNone;
    c << TReportColumn(QStringLiteral("SQJC00"), QStringLiteral("上期结存"), 90, kMoney)
      << TReportColumn(QStringLiteral("BQZJ00"), QStringLiteral("本期增加|小计"), 90, kMoney, true, sum)
      << TReportColumn(QStringLiteral("YJJSR0"), QStringLiteral("本期增加|收预交金"), 90, kMoney)
      << TReportColumn(QStringLiteral("YJJTC0"), QStringLiteral("本期增加|退预交金"), 90, kMoney)
      << TReportColumn(QStringLiteral("YBZR00"), QStringLiteral("本期增加|医保转入"), 90, kMoney)
      << TReportColumn(QStringLiteral("DZQBSR"), QStringLiteral("本期增加|收电子钱包"), 90, kMoney, wallet, sum)
      << TReportColumn(QStringLiteral("DZQBTC"), QStringLiteral("本期增加|退电子钱包"), 90, kMoney, wallet, sum)
      << TReportColumn(QStringLiteral("BQJS00"), QStringLiteral("本期减少"), 90, kMoney, true, sum)
      << TReportColumn(QStringLiteral("BQJC00"), QStringLiteral("本期结存"), 90, kMoney);
    return c;
}

// Declares two grids at once, days first and patients as the alternative, because their leading
// columns differ. ModeClicked picks the one in use.
TReportSpec detailSpec(TfrmMZSF_YJJYE0_MXBB00* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_YJJYE0_MXBB00");
    s.caption = QStringLiteral("门诊预交金余额明细表");
    s.rule = TPeriodRule::D;
    s.times = false;
    s.periodCaption = QStringLiteral("开始时间:");
    s.toCaption = QStringLiteral("截止时间:");
    s.specialName = QStringLiteral("btnTSPrint");
    s.columns = detailColumns(true);
    s.altGridName = QStringLiteral("DBGridEh2");
    s.altColumns = detailColumns(false);
    // The mode is read when the query runs, so the select follows the button checked at that
    // moment. The grid shown has to match it, which ModeClicked sees to.
    s.list = [self](const ReportWindow& w) {
        const TReportPeriod p = w.Period();
        return BuildPrepayBalanceDetails(self->Mode(), p.fromDate, p.toDate);
    };
    const auto period = [](const ReportWindow& w) {
        const TReportPeriod p = w.Period();
        return QStringLiteral("统计时间:") + dashed(p.fromDate) + QStringLiteral(" 至 ") + dashed(p.toDate);
    };
    s.listTitle = [](const ReportWindow& w) { return LoginSession.HospitalShortName.trimmed() + w.windowTitle(); };
    s.listLabels = [period](const ReportWindow& w, TGridReportHost& host) {
        clearTotal(host);
        host.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
        host.SetCaption(QStringLiteral("lblYY"), period(w));
    };
    // The title names the mode, read from the buttons at print time; switching modes closes the
    // result first, so old rows cannot appear under a new title.
    s.specialTitle = [self](const ReportWindow&) {
        const TBalanceDetailMode m = self->Mode();
        return LoginSession.HospitalShortName.trimmed() +
               (m == TBalanceDetailMode::Days       ? QStringLiteral("门诊预交金余额明细统计(按日期显示)")
                : m == TBalanceDetailMode::Patients ? QStringLiteral("门诊预交金余额明细统计(按病人显示)")
                                                    : QStringLiteral("门诊预交金余额明细统计(按本期预交金结算明细病人)"));
    };
    s.specialPeriod = period;
    return s;
}
}  // namespace

TfrmMZSF_YJJYE0_MXBB00::TfrmMZSF_YJJYE0_MXBB00(QMdiArea* area) : ReportWindow(detailSpec(this), area) {
    const auto radio = [this](const char* name, const char* caption) {
        auto* r = new QRadioButton(QString::fromUtf8(caption), this);
        r->setObjectName(QString::fromLatin1(name));
        ExtraRow()->addWidget(r);
        // clicked and not toggled: it fires on the operator's action alone, so the setChecked
        // below does not run ModeClicked during construction, and a change of mode calls it once
        // instead of once per button.
        connect(r, &QRadioButton::clicked, this, [this] { ModeClicked(); });
        return r;
    };
    ckRQXS = radio("ckRQXS", "按日期显示(&R)");
    ckBRXS = radio("ckBRXS", "按病人显示(&B)");
    ckBQXS = radio("ckBQXS", "按本期预交金结算明细病人(&D)");
    // Days must be the starting mode, because the spec's main grid holds the days columns.
    ckRQXS->setChecked(true);
    ExtraRow()->addStretch();
}

// Qt keeps radio buttons with the same parent exclusive, so two tests are enough and Days is what
// remains.
TBalanceDetailMode TfrmMZSF_YJJYE0_MXBB00::Mode() const {
    return ckBRXS->isChecked()   ? TBalanceDetailMode::Patients
           : ckBQXS->isChecked() ? TBalanceDetailMode::Moved
                                 : TBalanceDetailMode::Days;
}

void TfrmMZSF_YJJYE0_MXBB00::ModeClicked() {
    // Closed first: rows of the old mode do not have the fields the other grid shows, and Patients
    // and Moved share a grid but not their rows.
    CloseResult();
    const bool days = Mode() == TBalanceDetailMode::Days;
    UseGrid(days ? 0 : 1);
    // The button is for the patient grid and needs an open result with rows, so it is judged after
    // the result was closed and the grid switched.
    BtnTSDY->setEnabled(!days && qryResult->Active() && !qryResult->IsEmpty());
}

// ---------------------------------------------------------------- receipt summaries

TReportSql BuildPrepaySummaryGroups(const TReportPeriod& period, const QString& operatorName) {
    // Yields one row per side and payment method. JFBZ00 '0' and '2' form part 1, receipts; '1'
    // and '3' form part 2, refunds. The where text is built first because the period and the
    // operator add to the binds as well as to the SQL.
    TReportSql r;
    QString where = QStringLiteral(" from SF_BRJFB0 where JFLBID = 1 and ZFFS00 in (1, 2, 3, 4, 10, 11, 8, 18)");
    where += period.Condition(QStringLiteral("JFRQ00"), QStringLiteral("JFSJ00"), r.binds, QStringLiteral("s"));
    // A blank name leaves the condition out and so covers all operators. The name is bound as
    // given, untrimmed, and must match exactly.
    if (!operatorName.trimmed().isEmpty()) {
        where += QStringLiteral(" and CZYXM0 = cast(:czy as varchar)");
        r.binds.append({QStringLiteral("czy"), operatorName});
    }
    // Three cash rows with flags 0, 2 and 1 and amounts 100, 50 and -30 come back as (1, 1, 2,
    // 150) and (2, 1, 1, -30). A null amount adds 0 to the sum, yet its row is still counted.
    // "group by 1" means the computed PART column, so that must stay first in the select.
    r.sql = QStringLiteral("select case when JFBZ00 in ('0', '2') then 1 else 2 end as PART, ZFFS00, count(*) as NUM,"
                           " coalesce(sum(coalesce(JFJE00, 0)), 0) as JE0000") +
            where + QStringLiteral(" and JFBZ00 in ('0', '1', '2', '3') group by 1, ZFFS00 order by 1, ZFFS00");
    return r;
}

// Folds one group into its side of the summary. Most buckets are assigned and not added to, which
// works because the grouping delivers a side and method pair once; feeding the same pair twice
// would overwrite the first amount.
void AddPrepaySummaryGroup(TPrepaySummary& s, int part, int method, qint64 count, Money amount) {
    TPrepaySummarySide& side = part == 1 ? s.receipts : s.refunds;
    switch (method) {
    case 1: side.cash = amount, side.cashCount = count; break;
    case 2: side.transfer = amount, side.transferCount = count; break;
    case 8: side.card = amount, side.cardCount = count; break;
    case 18: side.wallet = amount, side.walletCount = count; break;
    // Several methods share the insurance bucket, so amounts add up here, but the count comes from
    // method 3 alone. Method 3 with 2 entries of 40.00 in all and method 4 with 2 entries of 10.00
    // in all give 50.00 and a count of 2.
    case 3: case 4: case 5: case 6:
        side.insurance += amount;
        if (method == 3) side.insuranceCount += count;
        break;
    default: return;  // methods 10 and 11 are in no bucket
    }
    // Recomputed in full after a group is stored, so the order in which groups arrive makes no
    // difference and nothing is added twice.
    side.total = side.cash + side.transfer + side.insurance + side.card + side.wallet;
}

// Turns the summary into a two-row select, receipts above refunds, so the grid can show figures
// that were sorted into buckets in the program. A side without movements still gets its row, with
// its default figures.
TReportSql PrepaySummaryRows(const TPrepaySummary& s) {
    TReportSql r;
    // The tag keeps the two rows' bind names apart while the column names stay equal: for tag "a",
    // field XJJE becomes "cast(:aXJJE as numeric) as XJJE", and the second row uses :bXJJE. The
    // row name is put straight into the SQL, so it must remain one of the fixed texts below.
    const auto row = [&r](const QString& name, const QString& tag, const TPrepaySummarySide& v) {
        const auto m = [&](const char* f, Money x) {
            r.binds.append({tag + QLatin1String(f), x.toDbText()});
            return QStringLiteral("cast(:%1%2 as numeric) as %2").arg(tag, QLatin1String(f));
        };
        const auto n = [&](const char* f, qint64 x) {
            r.binds.append({tag + QLatin1String(f), x});
            return QStringLiteral("cast(:%1%2 as bigint) as %2").arg(tag, QLatin1String(f));
        };
        return QStringLiteral("select cast('%1' as varchar(4)) as XM, ").arg(name) +
               QStringList{m("HJ", v.total),         m("XJJE", v.cash),          n("XJZS", v.cashCount),
                           m("YHJE", v.transfer),    n("YHZS", v.transferCount), m("YBJE", v.insurance),
                           n("YBZS", v.insuranceCount), m("KJE", v.card),        n("KZS", v.cardCount),
                           m("DZQBJE", v.wallet),    n("DZQBZS", v.walletCount)}
                   .join(QStringLiteral(", "));
    };
    r.sql = row(QStringLiteral("收入"), QStringLiteral("a"), s.receipts) + QStringLiteral(" union all ") +
            row(QStringLiteral("退出"), QStringLiteral("b"), s.refunds);
    return r;
}

TReportSpec summarySpec(TfrmMZSF_YJJST0_HZ0000* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_YJJST0_HZ0000");
    s.caption = QStringLiteral("门诊预交金收退汇总表");
    s.rule = TPeriodRule::S;
    s.pickerName = QStringLiteral("edCZY000");
    using F = TColumnFooter;
    // amounts and counts in their plain number form, in the footers too
    s.columns = {{QStringLiteral("XM"), QStringLiteral("项目"), 60, QString(), true, F::fvStaticText, QStringLiteral("合计")},
                 {QStringLiteral("HJ"), QStringLiteral("合计"), 80, QStringLiteral("G"), true, F::fvSum},
                 {QStringLiteral("XJJE"), QStringLiteral("现金|金额"), 80, QStringLiteral("G"), true, F::fvSum},
                 {QStringLiteral("XJZS"), QStringLiteral("现金|张数"), 50, QStringLiteral("G"), true, F::fvSum},
                 {QStringLiteral("YHJE"), QStringLiteral("转账|金额"), 80, QStringLiteral("G"), true, F::fvSum},
                 {QStringLiteral("YHZS"), QStringLiteral("转账|张数"), 50, QStringLiteral("G"), true, F::fvSum},
                 {QStringLiteral("YBJE"), QStringLiteral("医保|金额"), 80, QStringLiteral("G"), true, F::fvSum},
                 {QStringLiteral("YBZS"), QStringLiteral("医保|张数"), 50, QStringLiteral("G"), true, F::fvSum},
                 {QStringLiteral("KJE"), QStringLiteral("银行卡|金额"), 80, QStringLiteral("G"), true, F::fvSum},
                 {QStringLiteral("KZS"), QStringLiteral("银行卡|张数"), 50, QStringLiteral("G"), true, F::fvSum},
                 {QStringLiteral("DZQBJE"), QStringLiteral("电子钱包|金额"), 80, QStringLiteral("G"), true, F::fvSum},
                 {QStringLiteral("DZQBZS"), QStringLiteral("电子钱包|张数"), 50, QStringLiteral("G"), true, F::fvSum}};
    // Reads the groups with the run's query, folds them into summary_ and returns a select that
    // merely carries the result. The query is closed again before the returned select is opened.
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportSql groups = BuildPrepaySummaryGroups(w.Period(), w.OperatorText());
        // Reset before a run: the insurance bucket accumulates, and a method with no entries this
        // time would otherwise keep its last figures.
        self->summary_ = {};
        q.Close();
        q.SetSql(groups.sql);
        for (const auto& [name, value] : groups.binds) q.Bind(name, value);
        q.Open();
        for (; !q.Eof(); q.Next())
            AddPrepaySummaryGroup(self->summary_, q.Field(0).AsInteger(), q.Field(1).AsInteger(), q.Field(2).AsString().toLongLong(),
                                  moneyOf(q.Field(3)));
        q.Close();
        return PrepaySummaryRows(self->summary_);
    };
    // The list print goes to the window's own PrintSummary instead of the shared list form.
    s.ownListPrint = [self](ReportWindow&) { self->PrintSummary(); };
    s.specialTitle = [](const ReportWindow& w) { return w.windowTitle(); };
    return s;
}

TfrmMZSF_YJJST0_HZ0000::TfrmMZSF_YJJST0_HZ0000(QMdiArea* area) : ReportWindow(summarySpec(this), area) {}

// Prints the grid as it stands under three title lines, the second left blank as a spacer. The
// period is read from the controls at this moment, not remembered from the query.
void TfrmMZSF_YJJST0_HZ0000::PrintSummary() {
    const TReportPeriod p = Period();
    PreviewGridWithTitleLines(grid,
                              {QStringLiteral("门诊预交金收退汇总表"), QString(),
                               QStringLiteral("统计日期:") + dashed(p.fromDate) + u' ' + p.fromTime + QStringLiteral("至") +
                                   dashed(p.toDate) + u' ' + p.toTime},
                              2.0);
}

TReportSql BuildPrepayDailyByCashier(const QString& fromDate, const QString& toDate) {
    TReportSql r;
    r.binds = {{QStringLiteral("d1"), fromDate}, {QStringLiteral("d2"), toDate}};
    // Grouping sets give three kinds of row in one pass: cashier and day, day subtotal, grand
    // total. In a grand total both columns are rolled up, so grouping(JFRQ00) must be tested
    // before grouping(CZYXM0). Cashiers with 100/20 and 50/0 on one day yield two rows with SX 1
    // and a subtotal 150/20/130 with SX 2. The order uses column positions: the day, with 99999999
    // putting the total last, then SX, then the name. The having clause drops the total that the
    // empty set would return even without data.
    r.sql = QStringLiteral(
        "select case when grouping(CZYXM0) = 0 then JFRQ00 else '' end as CZRQ00,"
        " case when grouping(JFRQ00) = 1 then '99999999' else JFRQ00 end as JFRQ00,"
        " case when grouping(JFRQ00) = 1 then '合 计' when grouping(CZYXM0) = 1 then '小 计' else CZYXM0 end as CZYXM0,"
        " sum(JFJE00) as JFJE00, sum(TFJE00) as TFJE00, sum(JFJE00) - sum(TFJE00) as YE0000,"
        " case when grouping(JFRQ00) = 1 then 3 when grouping(CZYXM0) = 1 then 2 else 1 end as SX"
        " from VM_SFYYJJ where JFRQ00 between cast(:d1 as varchar) and cast(:d2 as varchar)"
        " group by grouping sets ((JFRQ00, CZYXM0), (JFRQ00), ()) having count(*) > 0"
        " order by 2, 7, 3");
    return r;
}

namespace {
// Takes no window pointer, unlike most of the spec functions, because a run leaves nothing behind
// that a later step would need.
TReportSpec dailyByCashierSpec() {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_MZYJJSRBB");
    s.caption = QStringLiteral("门诊预交金收款日报表(按收费员)");
    s.rule = TPeriodRule::D;
    s.times = false;
    s.specialPrint = false;
    s.gridName = QStringLiteral("DBGrid1");
    s.designedColumns = false;
    s.plainGridPrint = true;
    s.orientation = false;
    // The headings are the bare field names in the select's order, with the sort columns JFRQ00
    // and SX among them.
    s.columns = {{QStringLiteral("CZRQ00"), QStringLiteral("CZRQ00"), 10}, {QStringLiteral("JFRQ00"), QStringLiteral("JFRQ00"), 10},
                 {QStringLiteral("CZYXM0"), QStringLiteral("CZYXM0"), 10}, {QStringLiteral("JFJE00"), QStringLiteral("JFJE00"), 12},
                 {QStringLiteral("TFJE00"), QStringLiteral("TFJE00"), 12}, {QStringLiteral("YE0000"), QStringLiteral("YE0000"), 12},
                 {QStringLiteral("SX"), QStringLiteral("SX"), 3}};
    s.list = [](const ReportWindow& w) {
        const TReportPeriod p = w.Period();
        return BuildPrepayDailyByCashier(p.fromDate, p.toDate);
    };
    s.listTitle = [](const ReportWindow& w) { return LoginSession.HospitalShortName.trimmed() + w.windowTitle(); };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        const TReportPeriod p = w.Period();
        clearTotal(host);
        host.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("日期:") + dashed(p.fromDate) + QStringLiteral(" 至 ") + dashed(p.toDate));
    };
    return s;
}
}  // namespace

TfrmMZSF_MZYJJSRBB::TfrmMZSF_MZYJJSRBB(QMdiArea* area) : ReportWindow(dailyByCashierSpec(), area) {}

// ---------------------------------------------------------------- audit and receipt use

TReportSpec auditSpec(TfrmMZSF_YJJSK_TJ0000* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_YJJSK_TJ0000");
    s.caption = QStringLiteral("门诊预交金审核表");
    s.rule = TPeriodRule::D;
    s.times = false;
    s.periodCaption = QStringLiteral("统计时间");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.gridFilter = true;
    s.filterOnEnter = true;
    s.periodGroup = QStringLiteral("查询(&S)");
    s.columns = {{QStringLiteral("XMMC00"), QStringLiteral("项目"), 220}, {QStringLiteral("XMJE00"), QStringLiteral("金额"), 120, kMoney}};
    s.writesResults = true;
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        // Disabled while the procedure runs so that a second click cannot start another count. The
        // ways out below must switch it on again.
        w.BtnQuery->setEnabled(false);
        const TReportPeriod p = w.Period();
        StoredProc proc(QStringLiteral("SP_SF_SRSK00_BB0000"));
        proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate)
            .In(QStringLiteral("AS_KSSJ00"), QString())
            .In(QStringLiteral("AS_JSRQ00"), p.toDate)
            .In(QStringLiteral("AS_JSSJ00"), QString())
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        // An exception would skip the re-enabling that follows and leave the window without a
        // usable query button, so it is enabled here first and the error then passed on unchanged.
        try {
            dm().ExecProcIn(q, proc);
        } catch (...) {
            w.BtnQuery->setEnabled(true);
            throw;
        }
        w.BtnQuery->setEnabled(true);
        if (proc.Failed()) {
            // A failure the procedure reports is not an exception: its messages are shown and
            // nullopt ends the run before any id is stored.
            w.Fail(QStringLiteral("门诊预交审核表统计失败!"), proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        TReportSql r;
        // xmbh00 sets the order of the lines but is not selected, so it does not appear in the
        // grid.
        r.sql = QStringLiteral("select xmmc00, xmje00 from bm_xmtj00 where id0000 = :lvid0000 order by xmbh00");
        r.binds.append({QStringLiteral("lvid0000"), self->batch_});
        return r;
    };
    s.discard = [self](ReportWindow&, DbQuery& q) {
        // Guards against a window closed or queried for the first time, when no id has been
        // stored.
        if (self->batch_ <= 0) return;
        q.Close();
        q.SetSql(QStringLiteral("delete from bm_xmtj00 where id0000 = :id"));
        q.Bind(QStringLiteral("id"), self->batch_);
        q.ExecSQL();
    };
    const auto title = [](const ReportWindow&) {
        return LoginSession.HospitalShortName.trimmed() + QStringLiteral("门诊") + QStringLiteral("门诊预交审核表统计");
    };
    s.listTitle = title;
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        const TReportPeriod p = w.Period();
        clearTotal(host);
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计时间:") + dashed(p.fromDate) + QStringLiteral(" 至 ") + dashed(p.toDate));
    };
    s.specialTitle = title;
    s.specialPeriod = [](const ReportWindow& w) {
        const TReportPeriod p = w.Period();
        return QStringLiteral("统计时间:") + dashed(p.fromDate) + u' ' + QStringLiteral(" 至 ") + dashed(p.toDate);
    };
    return s;
}

TfrmMZSF_YJJSK_TJ0000::TfrmMZSF_YJJSK_TJ0000(QMdiArea* area) : ReportWindow(auditSpec(this), area) {
    ExtraRow()->addWidget(new QLabel(QStringLiteral("统计查询结果:"), this));
    ExtraRow()->addStretch();
    SetStatusText(QStringLiteral("提示"));
}

// The procedure marks its rows with a text key instead of a numeric id, so key_ plays the part
// that batch_ has in the other windows.
TReportSpec receiptUseSpec(TfrmZYSF_BB_YJJFPRTJB* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmZYSF_BB_YJJFPRTJB");
    s.caption = QStringLiteral("预交金发票使用报表");
    s.rule = TPeriodRule::C;
    // the cut-off rows it reads are the outpatient ones, so those are the ones counted
    s.cutoffKind = QStringLiteral("0");
    s.otherwise = TPeriodRule::D;
    s.followCutoff = true;
    s.periodCaption = QStringLiteral("操作日期:");
    s.specialPrint = false;
    s.orientation = false;
    s.closeBeforeRun = true;
    s.columns = {{QStringLiteral("BMMC00"), QStringLiteral("收款员"), 80},
                 {QStringLiteral("TEMP01"), QStringLiteral("预交金收款票据号"), 200},
                 {QStringLiteral("TEMP02"), QStringLiteral("预交金退款票据号"), 160},
                 {QStringLiteral("TEMP03"), QStringLiteral("门诊发票号"), 200},
                 {QStringLiteral("TEMP04"), QStringLiteral("作废预交金收款票据号"), 160},
                 {QStringLiteral("TEMP05"), QStringLiteral("作废门诊发票号"), 160}};
    s.writesResults = true;
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        StoredProc proc(QStringLiteral("SP_SF_PJRTJB"));
        // This procedure gets the exact times as well as the days, unlike the balance and audit
        // procedures, which are passed empty times.
        proc.In(QStringLiteral("PQSRQ00"), p.fromDate)
            .In(QStringLiteral("PQSSJ00"), p.fromTime)
            .In(QStringLiteral("PJZRQ00"), p.toDate)
            .In(QStringLiteral("PJZSJ00"), p.toTime)
            .Out(QStringLiteral("PZXJG00"))
            .Out(QStringLiteral("PZXBZ00"))
            .In(QStringLiteral("PCOMMIT"), QStringLiteral("N"));
        dm().ExecProcIn(q, proc);
        // Trimmed because the key is later compared as a varchar, where trailing blanks would keep
        // the rows from being found or deleted.
        self->key_ = proc.Text(QStringLiteral("PZXJG00")).trimmed();
        TReportSql r;
        r.sql = QStringLiteral("select BMMC00, TEMP01, TEMP02, TEMP03, TEMP04, TEMP05 from bm_zhtj00_temp00"
                               " where FLAG00 = cast(:key as varchar) order by XH0000");
        r.binds.append({QStringLiteral("key"), self->key_});
        return r;
    };
    s.discard = [self](ReportWindow&, DbQuery& q) {
        // An empty key marks no run's rows, so the delete is skipped instead of being sent with a
        // blank flag.
        if (self->key_.isEmpty()) return;
        q.Close();
        q.SetSql(QStringLiteral("delete from bm_zhtj00_temp00 where FLAG00 = cast(:key as varchar)"));
        q.Bind(QStringLiteral("key"), self->key_);
        q.ExecSQL();
    };
    s.listTitle = [](const ReportWindow& w) { return LoginSession.HospitalShortName.trimmed() + w.windowTitle(); };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        // The form is shared with other lists, so the total is blanked and the captions below are
        // set for this report: one emptied, two for the preparer and the checker, and the period.
        clearTotal(host);
        host.SetCaption(QStringLiteral("QRLabel8"), QString());
        host.SetCaption(QStringLiteral("QRLabel9"), QStringLiteral("制单："));
        host.SetCaption(QStringLiteral("QRLabel10"), QStringLiteral("复核："));
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计时间:") + w.Period().Text());
    };
    return s;
}

TfrmZYSF_BB_YJJFPRTJB::TfrmZYSF_BB_YJJFPRTJB(QMdiArea* area) : ReportWindow(receiptUseSpec(this), area) {}

// ---------------------------------------------------------------- account listing

TReportSql BuildAccountList(const TAccountListFilter& f) {
    // Every filter is optional and they combine with "and"; "where 1 = 1" lets any of them be
    // appended without knowing whether it is the first. BRZFLJ is what has been used of the
    // prepayment: 500 paid in with a balance of 120 gives 380. footerSums wraps this select as a
    // subquery, so the column names must stay unique and stay in step with the ones it sums.
    TReportSql r;
    QString sql = QStringLiteral(
        "select BRBLH0, BRXM00, BRXB00, BRZJBH, YBKH00, YBMC00, BRJYJJ, YBZF00, FYLJ00, ZYE000, WJSJE0,"
        " BRJYJJ - ZYE000 as BRZFLJ, BJJE00, TYJE00, YXQFJE, YBZF00 + BRJYJJ as YJZJE0, TYDWMC, MZZHID, JFLBID, KHRQ00,"
        " KHSJ00, BRID00, SFDJ00, XJYE00, ZZYE00, YJSJE0, YYJ000, YKZYE0 from VW_SF_ZHXXTJ where 1 = 1");
    if (!f.recordNo.trimmed().isEmpty()) {
        // a record number matches with any trailing blanks
        sql += QStringLiteral(" and rtrim(BRBLH0) = rtrim(cast(:blh as varchar))");
        r.binds.append({QStringLiteral("blh"), f.recordNo});
    }
    // The card leads to the patient through IC_YHXX00, and a card whose ZT0000 is not '1' finds
    // nobody. The number is trimmed here because the SQL compares it exactly.
    if (!f.cardNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" and brid00 in (select BRID00 from IC_YHXX00 where ICKH00 = cast(:ick as varchar) and ZT0000 = '1')");
        r.binds.append({QStringLiteral("ick"), f.cardNo.trimmed()});
    }
    // An exact match on the name as typed: part of a name finds nothing, and blanks around it are
    // kept in the comparison.
    if (!f.name.trimmed().isEmpty()) {
        sql += QStringLiteral(" and BRXM00 = cast(:xm as varchar)");
        r.binds.append({QStringLiteral("xm"), f.name});
    }
    // The day texts are yyyyMMdd, so comparing them as text gives date order; both ends are
    // included. Unless `dates` is set, the two days are ignored even though the filter carries
    // them.
    if (f.dates) {
        sql += QStringLiteral(" and khrq00 between cast(:k1 as varchar) and cast(:k2 as varchar)");
        r.binds.append({QStringLiteral("k1"), f.fromDate});
        r.binds.append({QStringLiteral("k2"), f.toDate});
    }
    // Compared with the class name the view shows, not with a code, so the list text itself has to
    // be passed.
    if (!f.feeClass.trimmed().isEmpty()) {
        sql += QStringLiteral(" and ybmc00 = cast(:yb as varchar)");
        r.binds.append({QStringLiteral("yb"), f.feeClass});
    }
    r.sql = sql;
    return r;
}

namespace {
// The list is read in batches, so its footer totals are asked of the database separately and not
// taken from the rows in the grid.
TReportSpec accountSpec(TfrmZYSF_ZYBR00_ZHXXTJ* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmZYSF_ZYBR00_ZHXXTJ");
    s.caption = QStringLiteral("门诊病人分户信息查询");
    s.rule = TPeriodRule::D;
    s.times = false;
    s.periodCaption = QStringLiteral("开户日期");
    s.toCaption = QStringLiteral("--");
    s.queryCaption = QStringLiteral("查询(&U)");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.columnSetup = true;
    s.gridFilter = true;
    using F = TColumnFooter;
    const QString m = QStringLiteral("###0.00");
    s.columns = {{QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 90, QString(), true, F::fvStaticText, QStringLiteral("合计:")},
                 {QStringLiteral("BRXM00"), QStringLiteral("姓名"), 70, QString(), true, F::fvCount},
                 {QStringLiteral("BRXB00"), QStringLiteral("性别"), 40},
                 {QStringLiteral("BRZJBH"), QStringLiteral("身份证号"), 140},
                 {QStringLiteral("YBKH00"), QStringLiteral("医保卡号"), 100},
                 {QStringLiteral("YBMC00"), QStringLiteral("病人费别"), 90},
                 {QStringLiteral("BRJYJJ"), QStringLiteral("预交金额"), 80, m, true, F::fvSum},
                 {QStringLiteral("YBZF00"), QStringLiteral("医保支付"), 80, m, true, F::fvSum},
                 {QStringLiteral("FYLJ00"), QStringLiteral("发生费用"), 80, m, true, F::fvSum},
                 {QStringLiteral("ZYE000"), QStringLiteral("帐户余额"), 80, m, true, F::fvSum},
                 {QStringLiteral("WJSJE0"), QStringLiteral("未结费用"), 80, m, true, F::fvSum},
                 {QStringLiteral("BRZFLJ"), QStringLiteral("病人自付"), 80, m, true, F::fvSum},
                 {QStringLiteral("BJJE00"), QStringLiteral("报警金额"), 80, m},
                 {QStringLiteral("TYJE00"), QStringLiteral("停用金额"), 80, m},
                 {QStringLiteral("YXQFJE"), QStringLiteral("允许欠费"), 80, m}};
    // The filter is read from the controls at the time of the call, for the list here and again
    // for the footer sums, so both describe the same patients while the inputs stay unchanged.
    s.list = [self](const ReportWindow&) { return BuildAccountList(self->Filter()); };
    s.fetchBatch = 200;
    s.fetchKeys = {QStringLiteral("BRID00")};
    // The results must come in the order of the columns that have a computed footer: the count
    // under the name, then the six amounts from left to right. Adding or moving a footer column
    // means changing this select and the loop bound with it.
    s.footerSums = [self](ReportWindow&, DbQuery& q) {
        const TReportSql list = BuildAccountList(self->Filter());
        q.Close();
        q.SetSql(QStringLiteral("select count(*), coalesce(sum(BRJYJJ), 0), coalesce(sum(YBZF00), 0), coalesce(sum(FYLJ00), 0),"
                                " coalesce(sum(ZYE000), 0), coalesce(sum(WJSJE0), 0), coalesce(sum(BRZFLJ), 0) from (") +
                 list.sql + QStringLiteral(") x"));
        for (const auto& [name, value] : list.binds) q.Bind(name, value);
        q.Open();
        // The row count travels in the list of amounts as whole yuan, so 37 patients become 37.
        QList<Money> sums{Money::fromYuan(q.Field(0).AsString().toLongLong())};
        for (int i = 1; i <= 6; ++i) sums << moneyOf(q.Field(i));
        q.Close();
        return sums;
    };
    // Marks a row whose insurance card number is neither blank nor "0". An invalid QColor stands
    // for no colour of its own.
    s.rowColour = [](const TGridQuery& q, int row) {
        const QString card = q.Field(row, q.FieldIndex(QStringLiteral("YBKH00"))).AsString().trimmed();
        return card != u"0" && !card.isEmpty() ? QColor(Qt::cyan) : QColor();
    };
    s.rowTextColour = [](const TGridQuery& q, int row) {
        // Strictly below zero: a balance of 0.00 stays in the normal colour.
        return moneyOf(q.Field(row, q.FieldIndex(QStringLiteral("ZYE000")))) < Money() ? QColor(Qt::red) : QColor();
    };
    s.listTitle = [](const ReportWindow&) { return LoginSession.HospitalShortName.trimmed() + QStringLiteral("病人账户信息报表"); };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("qrlbHJJE00_L"), QStringLiteral("总余额合计:"));
        // Index 4 counts through the footer sums from 0: the row count, prepayment, insurance
        // payment, fees, and then the account balance. It has to change if the footer columns do.
        host.SetCaption(QStringLiteral("qrlbHJJE00_V"), GeneralNumberText(w.FooterValue(4)));
        host.SetCaption(QStringLiteral("lblYY"), QString());
    };
    s.specialTitle = [](const ReportWindow&) { return LoginSession.HospitalShortName.trimmed() + QStringLiteral("病人账户信息统计表"); };
    s.specialPeriod = [](const ReportWindow&) { return QStringLiteral("统计时间:") + todayDashed(); };
    return s;
}
}  // namespace

// The base has already built the period row and the query button; this adds the search fields,
// puts check boxes among the base's date pickers and takes over the button's click.
TfrmZYSF_ZYBR00_ZHXXTJ::TfrmZYSF_ZYBR00_ZHXXTJ(QMdiArea* area) : ReportWindow(accountSpec(this), area) {
    edFromDate->setObjectName(QStringLiteral("DateTimePicker1"));
    edToDate->setObjectName(QStringLiteral("DateTimePicker2"));
    const auto edit = [this](const char* name, const char* caption) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        ExtraRow()->addWidget(new QLabel(QString::fromUtf8(caption), this));
        ExtraRow()->addWidget(e);
        return e;
    };
    edBRBLH0 = edit("edBRBLH0", "病 历 号");
    edICKH00 = edit("edICKH00", "就诊卡号");
    edICKH00->setFocusPolicy(Qt::ClickFocus);  // the Tab key passes it by
    BitBtn1 = new QPushButton(QStringLiteral("读卡(&R)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    ExtraRow()->addWidget(BitBtn1);
    edBRXM00 = edit("edBRXM00", "姓名");
    SetImeName(edBRXM00, LoadedParameters.HZSRF0);  // names are typed in the operator's Chinese input method
    ExtraRow()->addWidget(new QLabel(QStringLiteral("病人费别"), this));
    ExpandComboBox1 = new TExpandComboBox(this);
    ExpandComboBox1->setObjectName(QStringLiteral("ExpandComboBox1"));
    ExpandComboBox1->setMinimumContentsLength(8);
    ExtraRow()->addWidget(ExpandComboBox1);
    ckDate1 = new QCheckBox(this);
    ckDate2 = new QCheckBox(this);
    ckDate1->setObjectName(QStringLiteral("ckDateTimePicker1"));
    ckDate2->setObjectName(QStringLiteral("ckDateTimePicker2"));
    ExtraRow()->addStretch();
    // each picker's check box stands before it
    if (auto* row = qobject_cast<QHBoxLayout*>(layout()->itemAt(0)->layout())) {
        // Inserting at a picker's own index pushes that picker one place to the right, so the box
        // ends up before it. The second index is looked up after the first insertion, which has
        // already shifted it.
        row->insertWidget(row->indexOf(edFromDate), ckDate1);
        row->insertWidget(row->indexOf(edToDate), ckDate2);
    }
    BottomRow()->addWidget(new QLabel(QStringLiteral("门诊病人账户信息列表:"), this));
    // Adds one legend entry, a coloured square with its text. The colours passed below repeat
    // those in rowColour and rowTextColour and must be changed together with them; CSS "aqua" is
    // the same colour as Qt::cyan.
    const auto key = [this](const char* colour, const char* caption) {
        auto* box = new QLabel(this);
        box->setFixedSize(14, 14);
        box->setStyleSheet(QStringLiteral("background:%1").arg(QLatin1String(colour)));
        BottomRow()->addWidget(box);
        BottomRow()->addWidget(new QLabel(QString::fromUtf8(caption), this));
    };
    key("aqua", ":医保病人");
    key("red", ":欠费病人");
    BottomRow()->addStretch();
    // one check for the range: either box does it to the other
    connect(ckDate1, &QCheckBox::toggled, ckDate2, &QCheckBox::setChecked);
    // The two connections do not loop: setting a box to the state it already has emits no toggled
    // signal, so the echo stops after one step.
    connect(ckDate2, &QCheckBox::toggled, ckDate1, &QCheckBox::setChecked);
    // Drops the base's own connections from this button to the window. Without it a click would
    // run the base's handler as well as Query().
    disconnect(BtnQuery, nullptr, this, nullptr);
    connect(BtnQuery, &QPushButton::clicked, this, [this] { Query(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ReadCard(); });
    connect(edICKH00, &QLineEdit::textChanged, this, [this] {
        // Stamps the moment the field holds exactly one character, normally the start of an entry.
        // Deleting back to one character stamps it anew, while a longer number set in one go does
        // not touch it.
        if (edICKH00->text().size() == 1) CardInputStartTime = QDateTime::currentDateTime();
    });
    // Lets eventFilter below see key presses before the line edit handles them.
    edICKH00->installEventFilter(this);
    // the print buttons follow the rows; the column setup too
}

void TfrmZYSF_ZYBR00_ZHXXTJ::SetUpAccountList() {
    // Both pickers stay silent until this function returns, so setting the starting dates does not
    // set off whatever listens to date changes.
    const QSignalBlocker a(edFromDate), b(edToDate);
    DbQuery& q = dm().qryCmd;
    q.Close();
    // the earliest payment date: the first entry of the date index
    q.SetSql(QStringLiteral("select min(JFRQ00) from SF_BRJFB0"));
    q.Open();
    // On an empty table min() returns a null, which makes no valid date, and the from-date then
    // falls back to today.
    const QDate first = QDate::fromString(q.Field(0).AsString(), QStringLiteral("yyyyMMdd"));
    q.Close();
    edFromDate->setDate(first.isValid() ? first : AppClock::now().date());
    edToDate->setDate(AppClock::now().date());
    // The range starts switched off, so the first query covers all opening dates; the connected
    // second box follows if it was on.
    ckDate1->setChecked(false);
    FillExpandComboFromTable(ExpandComboBox1, QStringLiteral("IC_YBBRLB"), QString(), true, 0, QStringLiteral("YBLB00"),
                             QStringLiteral("YBMC00"));
    // Caught here so that a failure to read the card reader's settings is reported while the
    // window stays usable for typed searches.
    try {
        SetupCardEdit(BitBtn1, edICKH00);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取读卡设置失败"), e.message());
    }
}

// One snapshot of the search fields, taken afresh on a call. Texts are passed on untrimmed;
// BuildAccountList decides what counts as blank.
TAccountListFilter TfrmZYSF_ZYBR00_ZHXXTJ::Filter() const {
    TAccountListFilter f;
    f.recordNo = edBRBLH0->text();
    f.cardNo = edICKH00->text();
    f.name = edBRXM00->text();
    // Index 0 is the "any" entry and -1 means nothing is selected; both leave the class out of the
    // search.
    f.feeClass = ExpandComboBox1->currentIndex() > 0 ? ExpandComboBox1->currentText() : QString();
    // Reading one box is enough, since the two are kept equal.
    f.dates = ckDate1->isChecked();
    f.fromDate = edFromDate->date().toString(QStringLiteral("yyyyMMdd"));
    f.toDate = edToDate->date().toString(QStringLiteral("yyyyMMdd"));
    return f;
}

void TfrmZYSF_ZYBR00_ZHXXTJ::Query() {
    // The button searches by the other fields, so a card number left from an earlier search must
    // not narrow the list. ReadCard and the Enter key call RunQuery directly, because they need
    // the number kept.
    edICKH00->clear();
    RunQuery();
}

void TfrmZYSF_ZYBR00_ZHXXTJ::ReadCard() {
    QString card;
    ReadCardChecked(QStringLiteral("1"), card);
    // With no number read, the field and the current list stay as they were.
    if (card.trimmed().isEmpty()) return;
    // The number is put in the field first because the query takes its filter from there. The
    // other search fields still apply along with it.
    edICKH00->setText(card.trimmed());
    RunQuery();
}

bool TfrmZYSF_ZYBR00_ZHXXTJ::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edICKH00 && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // A copy that the card routine may change; the event keeps the original key, so Enter is
        // still recognised below even when this has been set to 0.
        int key = k->key();
        try {
            ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
        } catch (const std::exception&) {
            // A failed read may leave part of a number behind. With the field cleared, the Enter
            // test below fails and no search is run on a fragment.
            edICKH00->clear();
        }
        // Enter with a number in the field starts the search and ends the event here, so it does
        // not reach the line edit or the base.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !edICKH00->text().trimmed().isEmpty()) {
            RunQuery();
            return true;
        }
        // Zero is the card routine's sign that it used the key up, so the character must not be
        // entered a second time.
        if (key == 0) return true;
    }
    return ReportWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the menu's windows

KAVREL_REGISTER_WINDOW(TfrmMZSF_MZYJJYE_SFY000, [](const TWindowRequest&) {
    // Created and then set up in two steps, as in the registrations below: SetUpDefaults runs once
    // the whole object exists, including the controls a derived constructor adds.
    auto* w = new TfrmMZSF_MZYJJYE_SFY000;
    w->SetUpDefaults();
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmZYSF_YJJYEHDB_TJ0000, [](const TWindowRequest& r) {
    auto* w = new TfrmZYSF_YJJYEHDB_TJ0000;
    // The menu entry may name the window; without a name it gets this default, which replaces the
    // caption given in the spec.
    w->SetTitle(r.arg(QStringLiteral("SetTitle"), QStringLiteral("预交金余额核对报表")));
    w->SetUpDefaults();
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_YJJYE0_MXBB00, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_YJJYE0_MXBB00;
    w->SetUpDefaults();
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_YJJST0_HZ0000, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_YJJST0_HZ0000;
    w->SetUpDefaults();
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZYJJSRBB, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_MZYJJSRBB;
    w->SetUpDefaults();
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_YJJSK_TJ0000, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_YJJSK_TJ0000;
    w->SetUpDefaults();
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmZYSF_BB_YJJFPRTJB, [](const TWindowRequest&) {
    auto* w = new TfrmZYSF_BB_YJJFPRTJB;
    w->SetUpDefaults();
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmZYSF_ZYBR00_ZHXXTJ, [](const TWindowRequest&) {
    auto* w = new TfrmZYSF_ZYBR00_ZHXXTJ;
    w->SetUpDefaults();
    // Runs after SetUpDefaults, so the dates set here are the ones that stand. A database error is
    // shown and the window is still returned, with whatever had been filled in by then.
    try {
        w->SetUpAccountList();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取查询条件失败"), e.message());
    }
    return w;
});
