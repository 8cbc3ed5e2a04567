/*
 * Builds the insurance statistics windows: the special disease list, the prescription averages,
 * the fee summary with its printed template, the declaration summary and the declaration register.
 * The first three run a stored procedure that writes a result batch, keep the batch number in the
 * window, read the rows back by that number and name the table from which the batch is then
 * deleted. The other two query the billing tables directly through the builders in InsuredQueries.
 * Four windows are a ReportWindow driven by a TReportSpec, whose callbacks read the window's
 * controls when a run or print asks for them. The register is a form of its own, with its own
 * query button, result fields and staff look-up.
 */
#include "reports/insuredreports.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "printing/printgrid.h"
#include "printing/reportform.h"
#include "printing/templatebands.h"
#include "shell/windowregistry.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Hands back the same pointer in its own type, so a control can be created, named and stored in
// its member in one expression.
template <typename W>
W* objNamed(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// Cuts by position, so it relies on eight digits: "20240305" gives "2024", "03" and "05", joined
// to "2024-03-05". Nothing is checked; an empty date would come out as "--".
QString insuredDashed(const QString& yyyymmdd) {
    return yyyymmdd.left(4) + u'-' + yyyymmdd.mid(4, 2) + u'-' + yyyymmdd.mid(6, 2);
}

// "统计时间:" + the dates "YYYY-MM-DD" + between them.
QString datesLine(const TReportPeriod& p, const QString& between = QStringLiteral(" 至 ")) {
    // Only the two dates are shown, not the times. The separator is a parameter because the
    // averages report passes a wider one for its special print.
    return QStringLiteral("统计时间:") + insuredDashed(p.fromDate) + between + insuredDashed(p.toDate);
}

// The defaults are set after the constructor has returned, when the controls that the report's
// callbacks read exist. Doing it inside the base constructor would reach them too early.
template <class W>
QWidget* openReport(W* w) {
    w->SetUpDefaults();
    return w;
}

const TColumnFooter::Kind kSum = TColumnFooter::fvSum;

// Deletes a result batch in the run that read it: nothing of a report outlives its run.
std::function<void(ReportWindow&, DbQuery&)> discardBatch(const QString& table, const qint64* batch) {
    // The batch is captured as a pointer because the spec is built before a run has produced a
    // number; it is read when the discard happens, so it names the batch of the latest run. The
    // pointer leads into the window, which therefore has to outlive the returned function. The
    // table name is copied.
    return [table, batch](ReportWindow&, DbQuery& q) {
        DeleteReportBatch(q, table, *batch);
    };
}

// Runs a report's procedure in the run; its batch, or nothing when it refused (shown after the run).
std::optional<qint64> runBatch(ReportWindow& w, DbQuery& q, StoredProc& proc, const QString& failTitle) {
    // The output parameter and the message parameters are added here, so callers add just their
    // inputs. AD_ID0000 is read only after the procedure has succeeded; a refusal returns no
    // value, and the callers then leave their own stored batch number untouched.
    proc.Out(QStringLiteral("AD_ID0000")).Messages();
    if (!RunReportProcedure(w, q, proc, failTitle)) return std::nullopt;
    return proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
}

}  // namespace

namespace InsuredQueries {

// Bills are first narrowed to the patients and period in f, then reduced to one row per patient in
// p, and payments to one row per patient in z. Joining payments to single bills would repeat them:
// bills of 10 and 20 under one MZH000 with a payment of 5 give SL 1, JE 30, ZHZF 5, where a join
// on the bills would make the payment 10. The total row carries PX 0 and so comes first; it is
// built from scalar subqueries, so it appears with zeros even when no bill matches.
TReportSql DeclarationSummary(const QString& fromDate, const QString& toDate) {
    TReportSql r;
    // the personal-account payments of the period, once per patient
    r.sql = QStringLiteral(
        "with f as (select b.BRID00, a.BRXM00, b.MZH000, b.HJJE00 from BM_BRXXB0 a join SF_BRFY00 b on b.BRID00 = a.BRID00"
        "            where a.FBBH00 = 3 and b.CZRQ00 between :ksrq and :jsrq),"
        "     z as (select j.BRID00, sum(j.JFJE00) as ZHZF from SF_BRJFB0 j"
        "            where j.ZFFS00 = 8 and j.JFRQ00 between :ksrq and :jsrq and j.BRID00 in (select BRID00 from f)"
        "            group by j.BRID00),"
        "     p as (select f.BRID00, f.BRXM00, count(distinct f.MZH000) as SL, sum(f.HJJE00) as JE from f group by f.BRID00, f.BRXM00)"
        " select BRID00, BRXM00, SL, JE, ZHZF from ("
        "  select p.BRID00, p.BRXM00, p.SL, p.JE, coalesce(z.ZHZF, 0) as ZHZF, 1 as PX from p left join z on z.BRID00 = p.BRID00"
        "  union all"
        "  select -999999, ' 合计', (select count(distinct MZH000) from f), (select coalesce(sum(HJJE00), 0) from f),"
        "         (select coalesce(sum(ZHZF), 0) from z), 0) t"
        " order by PX, BRXM00, BRID00");
    // Both names occur several times in the text, in f and again in z, but are bound once each.
    r.binds = {{QStringLiteral("ksrq"), fromDate}, {QStringLiteral("jsrq"), toDate}};
    return r;
}

// Produces two rows, outpatient first and inpatient second, and Button1Click reads them by that
// position. Neither part has a group by, so each yields its row even when no settlement matches. A
// cashier of 0 stands for every cashier.
TReportSql Register(const QString& fromDate, const QString& toDate, int cashier) {
    // the outpatient figures stand on the settlement's receipt (SF_PJSYQK), the inpatient ones on
    // the inpatient settlement
    auto part = [&](const char* title, const char* from, const char* a, const char* sign) {
        // each measure 0 when there is nothing, with its two decimals
        auto sum0 = [&](const QString& expr, const char* name) {
            // The sign is applied to each row before summing, so reversals are subtracted inside
            // the total. The three values are filled in by one arg call, which does not search
            // inserted text for further place markers.
            return QStringLiteral("cast(coalesce(sum((%1) * %3), 0) as numeric(16, 2)) as \"%2\"")
                .arg(expr, QString::fromUtf8(name), QLatin1String(sign));
        };
        const QString x = QLatin1String(a);
        // The cash measure takes the FYBJE0 share out of ZFJE00. That share is guarded against
        // null because a null would make the whole difference null and drop the row from the sum:
        // 50 less null has to count as 50. The aliases are the names Button1Click uses to find its
        // columns.
        QString s = QStringLiteral("select '%1' as \"项目\", ").arg(QString::fromUtf8(title)) +
                    QStringList{sum0(x + "ZFJE00 - coalesce(" + x + "FYBJE0, 0)", "现金支付"), sum0(x + "TCJJZF", "统筹基金"),
                                sum0(x + "GRZHZF", "账户支付"), sum0(x + "GWYBZ0", "公务员补助"), sum0(x + "SBGRZH", "商保个人账户"),
                                sum0(x + "SBTCJJ", "商保统筹基金"), sum0(x + "JJZFE0", "保健基金支出"), sum0(x + "SYBXZF", "商业保险支付"),
                                QStringLiteral("cast(sum(%1FYBJE0 * %2) as numeric(16, 2)) as \"非医保金额\"").arg(x, QLatin1String(sign)),
                                sum0(x + "BRZJE0", "支出小计")}
                        .join(QStringLiteral(", ")) +
                    QStringLiteral(" from %1 where c.YBLB00 <> '0' and c.JZRQ00 between :ksrq and :jsrq").arg(QLatin1String(from));
        // The filter sits inside the part, so it applies to the outpatient and the inpatient row
        // alike.
        if (cashier != 0) s += QStringLiteral(" and c.JZY000 = :sfy");
        return s;
    };
    TReportSql r;
    // A reversal that kept the receipt of the settlement it reverses (a refund's, a registration
    // change's) takes that receipt's amounts negated; a cancellation's has a negated copy of its own.
    r.sql = part("门诊支出",
                 "SF_JZB000 c join SF_PJSYQK p on p.PJH000 = c.PJH000"
                 " left join SF_JZB000 o on c.CXJZDH <> 0 and c.JZLX00 <> '2' and o.JZDH00 = c.CXJZDH and o.PJH000 = c.PJH000",
                 "p.", "case when o.JZDH00 is null then 1 else -1 end") +
            QStringLiteral(" union all ") + part("住院支出", "ZY_JZB000 c", "c.", "1");
    // The cashier is bound under the same condition that put :sfy into the text, so the statement
    // and its binds stay in step. Both tests have to change together.
    r.binds = {{QStringLiteral("ksrq"), fromDate}, {QStringLiteral("jsrq"), toDate}};
    if (cashier != 0) r.binds.append({QStringLiteral("sfy"), cashier});
    return r;
}

// Joins settlements to their details and the fee lines behind them, keeping those whose item name
// is exactly 家庭病床. The sum without a group by returns one row, null when nothing matches, which
// Button1Click shows as an empty field.
TReportSql FamilyBeds(const QString& fromDate, const QString& toDate) {
    TReportSql r;
    r.sql = QStringLiteral(
        "select cast(sum(c.HJJE00 * c.BZ0000) as numeric(16, 2)) as JTBCFY from ZY_JZB000 a join ZY_JZMXXM b on b.JZDH00 = a.JZDH00"
        "  join ZY_FYMX00 c on c.MXID00 = b.MXID00"
        " where a.YBLB00 <> '0' and a.JZRQ00 between :ksrq and :jsrq and c.XMMC00 = '家庭病床'");
    r.binds = {{QStringLiteral("ksrq"), fromDate}, {QStringLiteral("jsrq"), toDate}};
    return r;
}

// One wording for the fee summary's label, including its starting zero, and for the printed total.
// The figure after ￥ has two decimals and is printed even when the words are replaced by the
// overflow text.
QString TotalLine(Money total) {
    // an amount beyond the capital numerals' reach reads as their overflow
    QString words = MoneyToChinese(total);
    if (words.isEmpty()) words = QStringLiteral("金额溢出.");
    return QStringLiteral(" 总金额：") + words + QStringLiteral(" ￥:") + total.toString(2);
}

}  // namespace InsuredQueries

// ---------------------------------------------------------------- 门诊医保特殊病种统计

namespace {

// Runs while the window's base class is being constructed, so the window's own members do not
// exist yet. Here self may be captured and the address of its batch taken, but its controls may be
// read only inside the callbacks, which run later.
TReportSpec designatedSpec(TfrmMZSF_TSBZ00_TJ0000* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_TSBZ00_TJ0000");
    s.caption = QStringLiteral("门诊医保特殊病种统计");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("操作日期");
    s.columnSetup = true;
    s.gridFilter = true;
    s.writesResults = true;
    s.showQueryError = true;
    const QString money = QStringLiteral("#,##0.00");
    s.columns = {{QStringLiteral("YBLB00"), QStringLiteral("医保类别"), 70},
                 {QStringLiteral("GHRQ00"), QStringLiteral("结账日期"), 76, {}, true, TColumnFooter::fvStaticText, QStringLiteral("合计")},
                 {QStringLiteral("BRXM00"), QStringLiteral("姓名"), 64},
                 {QStringLiteral("YBKH00"), QStringLiteral("医保卡号"), 90},
                 {QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 80},
                 {QStringLiteral("GHKS88"), QStringLiteral("结账单号"), 90},
                 {QStringLiteral("CXJZDH"), QStringLiteral("冲销单号"), 90},
                 {QStringLiteral("XMHJ00"), QStringLiteral("合计金额"), 80, money, true, kSum},
                 {QStringLiteral("ZFJE00"), QStringLiteral("个人支付"), 80, money, true, kSum},
                 {QStringLiteral("GRZHZF"), QStringLiteral("帐户支付"), 80, money, true, kSum},
                 {QStringLiteral("TCJJZF"), QStringLiteral("统筹支付"), 80, money, true, kSum}};
    // The names belong to GHKS01 to GHKS21 by position, so inserting one in the middle would shift
    // every later heading onto the wrong amount. The loop bound has to match the length of this
    // list.
    const char* categories[] = {"西药费", "成药费", "草药费", "挂号费", "床位费", "诊察费", "护理费",
                                "检查费", "化验费", "治疗费", "手术费", "救护车费", "其他费", "MRI费",
                                "CT费",   "彩超费", "输氧费", "输血费", "麻醉费", "麻醉相关", "其它医疗"};
    for (int i = 0; i < 21; ++i)
        s.columns.append({QStringLiteral("GHKS%1").arg(i + 1, 2, 10, QLatin1Char('0')), QString::fromUtf8(categories[i]), 70, money,
                          true, kSum});
    s.columns.append({QStringLiteral("TYDWMC"), QStringLiteral("单位名称"), 120});
    s.columns.append({QStringLiteral("BRZTQK"), QStringLiteral("工作状态"), 64});
    s.columns.append({QStringLiteral("BRDYFW"), QStringLiteral("所属地区"), 70});
    s.columns.append({QStringLiteral("BRZY00"), QStringLiteral("类别"), 64});
    s.columns.append({QStringLiteral("TSBZMC"), QStringLiteral("特殊病种"), 100});
    // One run has two steps on the same query object: the procedure fills BM_GHKSTJ under a new
    // number, then the returned statement reads that number back with the patient and settlement
    // data. Returning nothing means there is no list to show.
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        StoredProc proc(QStringLiteral("SP_SF_TSBZFP"));
        proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate)
            .In(QStringLiteral("as_KSSJ00"), p.fromTime)
            .In(QStringLiteral("AS_JSRQ00"), p.toDate)
            .In(QStringLiteral("as_jssj00"), p.toTime);
        const auto batch = runBatch(w, q, proc, QStringLiteral("特殊病种病人报表统计失败!"));
        if (!batch) return std::nullopt;
        // Stored in the window rather than kept local because the discard callback reads it from
        // there to delete the same batch.
        self->batch = *batch;
        TReportSql r;
        // GHKS88 carries the settlement number and GHKS99 the patient, which is how the rows are
        // joined; a row without a patient or without a settlement of FBBH00 3 drops out. A CXJZDH
        // of 0 is turned into empty text, on which the row colour depends. The disease is a
        // subquery that must return one value, so of several entries the one with the lowest
        // JLID00 is taken.
        r.sql = QStringLiteral(
            "select case when b.YBBRLB = 'C' then '城镇医保' else '职工医保' end as YBLB00, a.GHRQ00, b.BRXM00, b.YBKH00,"
            " b.BRBLH0, cast(a.GHKS88 as numeric(14)) as GHKS88, case when c.CXJZDH = 0 then '' else c.CXJZDH::text end as CXJZDH,"
            " cast(a.GHKS99 as numeric(12)) as GHKS99, a.XMHJ00,"
            " c.ZFJE00, c.GRZHZF, c.TCJJZF, a.GHKS01, a.GHKS02, a.GHKS03, a.GHKS04, a.GHKS05, a.GHKS06, a.GHKS07, a.GHKS08,"
            " a.GHKS09, a.GHKS10, a.GHKS11, a.GHKS12, a.GHKS13, a.GHKS14, a.GHKS15, a.GHKS16, a.GHKS17, a.GHKS18, a.GHKS19,"
            " a.GHKS20, a.GHKS21, a.GHKS22, a.GHKS23, a.GHKS24, a.GHKS25, a.GHKS26, a.GHKS27, a.GHKS28, a.GHKS29, a.GHKS30,"
            " b.TYDWMC, b.BRZTQK, b.BRDYFW, b.BRZY00,"
            " (select d.MC0000 from XT_YBTSBZ t join BM_TSBZB0 d on d.BH0000 = t.TSBZBH"
            "   where t.DJH000 = a.GHKS88 and d.YBZXLB in (select YBZXLB from IC_YBBRLB) order by t.JLID00 limit 1) as TSBZMC"
            " from BM_GHKSTJ a join BM_BRXXB0 b on a.GHKS99 = b.BRID00 join SF_JZB000 c on a.GHKS88 = c.JZDH00 and c.FBBH00 = 3"
            " where a.ID0000 = :id");
        // The coalesce keeps patients without a YBBRLB in the ordinary group: a bare comparison
        // with null would not be true and would drop them. This agrees with the case above, where
        // everything but 'C' is shown as 职工医保. With rbAll checked neither condition is added.
        if (self->rbPT->isChecked()) r.sql += QStringLiteral(" and coalesce(b.YBBRLB, '') <> 'C'");
        if (self->rbCZ->isChecked()) r.sql += QStringLiteral(" and b.YBBRLB = 'C'");
        r.sql += QStringLiteral(" order by a.GHRQ00, a.GHKS88");
        r.binds = {{QStringLiteral("id"), self->batch}};
        return r;
    };
    s.discard = discardBatch(QStringLiteral("BM_GHKSTJ"), &self->batch);
    // a reversed settlement in red
    s.rowTextColour = [](const TGridQuery& q, int row) {
        // The query delivers an empty text for settlements that reverse nothing, and an invalid
        // QColor stands for no special colour. So a CXJZDH of 0 arrives empty and keeps the normal
        // colour, while 5012 arrives as "5012" and turns the row red.
        return q.DisplayText(row, QStringLiteral("CXJZDH")).trimmed().isEmpty() ? QColor() : QColor(Qt::red);
    };
    // With no centre chosen its text is empty, and the title is then the hospital's short name,
    // the caption and 表.
    s.specialTitle = [self](const ReportWindow& w) {
        return LoginSession.HospitalShortName + self->edYBZX00->currentText().trimmed() + w.Spec().caption + QStringLiteral("表");
    };
    s.specialPeriod = [](const ReportWindow& w) { return QStringLiteral("统计时间:") + w.Period().Text(); };
    return s;
}

}  // namespace

TfrmMZSF_TSBZ00_TJ0000::TfrmMZSF_TSBZ00_TJ0000(QMdiArea* area) : ReportWindow(designatedSpec(this), area) {
    edYBZX00 = objNamed(new QComboBox(this), QStringLiteral("edYBZX00"));
    // Editable, so a centre that is missing from the list can be typed in.
    edYBZX00->setEditable(true);
    edYBZX00->setMinimumWidth(140);
    rbAll = objNamed(new QRadioButton(QStringLiteral("全部"), this), QStringLiteral("rbAll"));
    rbPT = objNamed(new QRadioButton(QStringLiteral("普通医保"), this), QStringLiteral("rbPT"));
    rbCZ = objNamed(new QRadioButton(QStringLiteral("城镇医保"), this), QStringLiteral("rbCZ"));
    rbAll->setChecked(true);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("医保中心"), this));
    ExtraRow()->addWidget(edYBZX00);
    for (QRadioButton* b : {rbAll, rbPT, rbCZ}) ExtraRow()->addWidget(b);
    ExtraRow()->addStretch();
    // The button may be absent, hence the test before it is renamed.
    if (btnShow) btnShow->setText(QStringLiteral("选项(&O)"));
    // A failed read is reported and the window still opens; the box can be filled by typing.
    try {
        DbQuery q(&dm().DBShort);
        q.SetSql(QStringLiteral("select YBMC00 from IC_YBBRLB order by FBBH00, YBLB00"));
        q.Open();
        for (; !q.Eof(); q.Next()) edYBZX00->addItem(q.Field(0).AsString().trimmed());
    } catch (const EDatabaseError& e) {
        ShowDbError(windowTitle(), QStringLiteral("读取医保中心时出错"), e.message());
    }
    // Adding the first item to an empty combo box selects it. Resetting the index leaves the box
    // blank until the user picks a centre.
    edYBZX00->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- 厦门医保平均数统计

namespace {

// Called from the constructor's initializer like the other specs, so self is only captured here.
// The six columns listed are the fixed ones; the eighty item columns come with the query and get
// their headings in afterRun.
TReportSpec averagesSpec(TfrmZYSF_XMYB_TJ0000* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmZYSF_XMYB_TJ0000");
    s.caption = QStringLiteral("厦门医保平均数统计");
    s.rule = TPeriodRule::D;
    s.times = false;
    s.periodCaption = QStringLiteral("记账时间");
    s.periodGroup = QStringLiteral("查询(&S)");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.writesResults = true;
    s.showQueryError = true;  // a failing run is reported, the button comes back
    s.designedColumns = false;
    s.columns = {{QStringLiteral("KDKS00"), QString(), 10, {}, false},
                 {QStringLiteral("BMMC00"), QStringLiteral("科室"), 12},
                 {QStringLiteral("ZWXM00"), QStringLiteral("医生"), 8},
                 {QStringLiteral("XMHJ00"), QStringLiteral("处方总金额"), 12},
                 {QStringLiteral("CFS000"), QStringLiteral("处方数"), 8},
                 {QStringLiteral("PJS000"), QStringLiteral("处方平均数"), 10}};
    // Codes, names and the prescription count stay unformatted, and every other field gets two
    // decimals. The name is upper-cased first, so "cfs000" is recognised as the count, while
    // SFXM07 is formatted as an amount.
    s.fieldFormat = [](const QString& f) {
        const QString u = f.toUpper();
        return u == u"CFS000" || u == u"KDKS00" || u == u"BMMC00" || u == u"ZWXM00" ? QString() : QStringLiteral("#,##0.00");
    };
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        StoredProc proc(QStringLiteral("SP_SF_XMYBPJS_TJ0000"));
        proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate)
            .In(QStringLiteral("AS_JSRQ00"), p.toDate)
            .In(QStringLiteral("AS_YBLBMC"), self->rbACard->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
        const auto batch = runBatch(w, q, proc, QStringLiteral("门诊病人费用统计失败!"));
        if (!batch) return std::nullopt;
        self->batch = *batch;
        QStringList items;
        // Padded to two digits, so 1 becomes a.SFXM01 and 80 becomes a.SFXM80. afterRun reads the
        // number back from these two digits.
        for (int n = 1; n <= 80; ++n) items << QStringLiteral("a.SFXM%1").arg(n, 2, 10, QLatin1Char('0'));
        TReportSql r;
        // KDKS00 9999999999 marks the total row, which is labelled here because it needs no entry
        // in the department table; the left joins keep it in the list. As ten nines it sorts
        // behind smaller department codes. Descending order would put null doctors first in
        // PostgreSQL, so nulls last is stated to keep the rows without a doctor at the end of
        // their department.
        r.sql = QStringLiteral("select a.KDKS00, case when a.KDKS00 = 9999999999 then '合计' else b.BMMC00 end as BMMC00, c.ZWXM00,"
                               " a.XMHJ00, a.CFS000, a.PJS000, %1 from BM_XMPJS0 a"
                               " left join BM_BMBM00 b on b.BMBH00 = a.KDKS00 left join BM_YGBM00 c on c.YGBH00 = a.KDYS00"
                               " where a.ID0000 = :id order by a.KDKS00, a.KDYS00 desc nulls last")
                    .arg(items.join(QStringLiteral(", ")));
        r.binds = {{QStringLiteral("id"), self->batch}};
        return r;
    };
    s.discard = discardBatch(QStringLiteral("BM_XMPJS0"), &self->batch);
    s.afterRun = [](ReportWindow& w) {
        // each item column by its invoice item, hidden when there is none
        QHash<int, QString> names;
        // The error is swallowed. Names that were not read are missing from the map, so their item
        // columns are hidden below, while the fixed columns are not touched.
        try {
            DbQuery q(&dm().DBShort);
            q.SetSql(QStringLiteral("select BH0000, XMMC00 from BM_FPXM00 where BH0000 between 1 and 80"));
            q.Open();
            for (; !q.Eof(); q.Next()) names.insert(q.Field(0).AsInteger(), q.Field(1).AsString().trimmed());
        } catch (const EDatabaseError&) {
        }
        for (int i = 0; i < w.grid->ColumnCount(); ++i) {
            TColumnEh* c = w.grid->Columns(i);
            const QString f = c->FieldName().toUpper();
            if (!f.startsWith(QLatin1String("SFXM"))) continue;
            // SFXM07 gives 7. Text that is no number gives 0, which cannot be in the map because
            // the query reads 1 to 80, so such a column is hidden too.
            const int n = f.mid(4, 2).toInt();
            c->SetVisible(names.contains(n));
            if (names.contains(n)) c->SetTitle(names.value(n));
        }
    };
    s.listTitle = [](const ReportWindow&) { return LoginSession.HospitalShortName + QStringLiteral("门诊") + QStringLiteral("病人费用统计表"); };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("lblYY"), datesLine(w.Period()));
        // This report has no cashier to name, so the label is emptied.
        host.SetCaption(QStringLiteral("lblSFY"), QString());
    };
    s.specialTitle = [](const ReportWindow&) { return LoginSession.HospitalShortName + QStringLiteral("门诊") + QStringLiteral("病人费用统计表"); };
    s.specialPeriod = [](const ReportWindow& w) { return datesLine(w.Period(), QStringLiteral("  至 ")); };
    return s;
}

}  // namespace

TfrmZYSF_XMYB_TJ0000::TfrmZYSF_XMYB_TJ0000(QMdiArea* area) : ReportWindow(averagesSpec(this), area) {
    rbACard = objNamed(new QRadioButton(QStringLiteral("A卡病人"), this), QStringLiteral("rbACard"));
    rbOther = objNamed(new QRadioButton(QStringLiteral("非A卡病人"), this), QStringLiteral("rbOther"));
    // The run sends "0" for rbACard and "1" otherwise, so this default starts the report with "1".
    rbOther->setChecked(true);
    ExtraRow()->addWidget(rbACard);
    ExtraRow()->addWidget(rbOther);
    ExtraRow()->addStretch();
    Label1 = objNamed(new QLabel(QStringLiteral("门诊病人费用统计结果列表:"), this), QStringLiteral("Label1"));
    TopRows()->addWidget(Label1);
    SetStatusText(QStringLiteral("提示"));
}

void TfrmZYSF_XMYB_TJ0000::closeEvent(QCloseEvent* event) {
    // The roll-back comes before the base class handles the close, while the window is still
    // whole.
    RollBackQuietly();
    ReportWindow::closeEvent(event);
}

// ---------------------------------------------------------------- 医保费用报表统计(Tamsley)

namespace {

// Titles are UTF-8 and have to be read with fromUtf8, whereas the field names are plain ASCII. The
// table below feeds both the grid columns and the data set of the printed template, so a new entry
// shows up in both and its field must also be delivered by the query in feeSummarySpec.
struct TFeeColumn {
    const char* field;
    const char* title;
};
// the grid's columns after 项目, "||" between the levels of a title
const TFeeColumn kFeeColumns[] = {{"SFXM36", "住院人数(人)"},
                                  {"SFXM37", "住院总天数(天)"},
                                  {"SFXM05", "床位费"},
                                  {"SFXM01", "药品费||西药费||范围内"},
                                  {"SFXM31", "药品费||西药费||范围外"},
                                  {"SFXM02", "药品费||中成药费||范围内"},
                                  {"SFXM32", "药品费||中成药费||范围外"},
                                  {"SFXM03", "药品费||草药费||范围内"},
                                  {"SFXM33", "药品费||草药费||范围外"},
                                  {"SFXM08", "检查费||范围内"},
                                  {"SFXM34", "检查费||范围外"},
                                  {"SFXM10", "治疗费"},
                                  {"SFXM11", " 手术费"},
                                  {"SFXM35", "抢救费"},
                                  {"SFXM09", "化验费"},
                                  {"SFXM13", "其它费用"},
                                  {"SFXM16", "其它范围外费用"}};

// Besides the batch, each run leaves the total in the window, where the label and the template
// print pick it up.
TReportSpec feeSummarySpec(TFrmMZSF_YBBRYBB* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("FrmMZSF_YBBRYBB");
    s.caption = QStringLiteral("医保费用报表统计(Tamsley)");
    s.rule = TPeriodRule::D;
    s.periodCaption = QStringLiteral("记账时间");
    s.listPrint = false;
    s.specialPrint = false;
    s.writesResults = true;
    s.showQueryError = true;
    s.columns = {{QStringLiteral("BMBH00"), QStringLiteral("项目"), 90}};
    for (const TFeeColumn& c : kFeeColumns)
        s.columns.append({QLatin1String(c.field), QString::fromUtf8(c.title), 76, QStringLiteral("#,##0.00")});
    // Index 0 is 项目, so 1 and 2 are SFXM36 and SFXM37, the persons and days. They are counts and
    // lose the money format set in the loop. This works by position: both have to remain the first
    // two entries of kFeeColumns.
    s.columns[1].format = s.columns[2].format = QStringLiteral("G");
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        // The choice of all types is recognised by its shown text and sent as the word 所有医保; the
        // "-1" stored with that item is not sent. Any other choice sends its type code. The text
        // must match the one FillTypes adds.
        const bool all = self->cbYBLB00->currentText() == u"全部";
        StoredProc proc(QStringLiteral("SP_SF_YBBRFY_TJBB00"));
        proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate)
            .In(QStringLiteral("AS_JSRQ00"), p.toDate)
            .In(QStringLiteral("AS_KSSJ00"), p.fromTime)
            .In(QStringLiteral("AS_JSSJ00"), p.toTime)
            .In(QStringLiteral("AS_YBLB00"), all ? QStringLiteral("所有医保") : self->cbYBLB00->currentData().toString());
        const auto batch = runBatch(w, q, proc, QStringLiteral("门诊病人费用统计失败!"));
        if (!batch) return std::nullopt;
        self->batch = *batch;
        // the total line: every kind but the total row, summed on the server
        q.SetSql(QStringLiteral("select coalesce(sum(XMHJ00), 0) from BM_YYSFTJ where ID0000 = :id and BMBH00 <> 99"));
        q.Bind(QStringLiteral("id"), self->batch);
        q.Open();
        self->total = Money::fromDbText(q.Field(0).AsString());
        QStringList sums;
        // Each number replaces both markers, so the alias equals the source field and the grid
        // finds its column: 5 gives sum(SFXM05) as SFXM05. The numbers from 31 on need no padding.
        for (int n = 1; n <= 21; ++n) sums << QStringLiteral("sum(SFXM%1) as SFXM%1").arg(n, 2, 10, QLatin1Char('0'));
        for (int n = 31; n <= 35; ++n) sums << QStringLiteral("sum(SFXM%1) as SFXM%1").arg(n);
        // persons and days are counts
        for (int n = 36; n <= 37; ++n) sums << QStringLiteral("cast(sum(SFXM%1) as numeric(14)) as SFXM%1").arg(n);
        TReportSql r;
        // Grouping leaves one row per kind. The order uses the qualified a.BMBH00, the number in
        // the table; the bare name would mean the output column, whose value is the Chinese label.
        // So the rows run 66, 77, 88 and the total, 99, last.
        r.sql = QStringLiteral("select case BMBH00 when 66 then '门诊费用' when 77 then '住院费用' when 88 then '门诊特殊费用'"
                               " when 99 then '合计' end as BMBH00, sum(XMHJ00) as XMHJ00, %1"
                               " from BM_YYSFTJ a where a.ID0000 = :id group by a.BMBH00 order by a.BMBH00")
                    .arg(sums.join(QStringLiteral(", ")));
        r.binds = {{QStringLiteral("id"), self->batch}};
        return r;
    };
    s.discard = discardBatch(QStringLiteral("BM_YYSFTJ"), &self->batch);
    s.afterRun = [self](ReportWindow&) { self->lblZJE->setText(InsuredQueries::TotalLine(self->total)); };
    return s;
}

}  // namespace

// The label and the type box are created here, after the base class has taken the spec, which is
// why the spec's callbacks reach them through the window and not directly.
TFrmMZSF_YBBRYBB::TFrmMZSF_YBBRYBB(QMdiArea* area) : ReportWindow(feeSummarySpec(this), area) {
    cbYBLB00 = objNamed(new QComboBox(this), QStringLiteral("cbYBLB00"));
    cbYBLB00->setMinimumWidth(140);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("投保类别"), this));
    ExtraRow()->addWidget(cbYBLB00);
    btnPrintTemplate = objNamed(new QPushButton(QStringLiteral("打印(&T)"), this), QStringLiteral("btnPrint"));
    ExtraRow()->addWidget(btnPrintTemplate);
    ExtraRow()->addStretch();
    lblZJE = objNamed(new QLabel(InsuredQueries::TotalLine(Money()), this), QStringLiteral("lblZJE"));
    BottomRow()->addWidget(lblZJE);
    BottomRow()->addStretch();
    connect(btnPrintTemplate, &QPushButton::clicked, this, &TFrmMZSF_YBBRYBB::PrintTemplate);
    // Comes last because it fills the type box created above.
    FillTypes();
}

// The entry for all types is added before the database is read, so it is there and selected even
// when the read fails. Its text 全部 is compared literally by the run and by PrintTemplate, so a new
// wording has to be changed in all three places.
void TFrmMZSF_YBBRYBB::FillTypes() {
    cbYBLB00->clear();
    cbYBLB00->addItem(QStringLiteral("全部"), QStringLiteral("-1"));
    try {
        DbQuery q(&dm().DBShort);
        q.SetSql(QStringLiteral("select YBMC00, trim(YBLB00) from IC_YBBRLB where FBBH00 = 3 order by YBLB00"));
        q.Open();
        for (; !q.Eof(); q.Next()) cbYBLB00->addItem(q.Field(0).AsString().trimmed(), q.Field(1).AsString());
    } catch (const EDatabaseError& e) {
        ShowDbError(windowTitle(), QStringLiteral("读取投保类别时出错"), e.message());
    }
    cbYBLB00->setCurrentIndex(0);
}

// Prints the fetched rows through a template file instead of the grid. The data set is named
// MZQDMX and the memos are addressed by object name, so a template has to use exactly these names
// to receive the values.
void TFrmMZSF_YBBRYBB::PrintTemplate() {
    const QString name = QString::fromUtf8(kInsuredFeeSummaryTemplate);
    const QString missing = QStringLiteral("医保病人费用统计打印模板不存在，请和管理员联系！");
    // Tested ahead of loading, so a missing file ends here with its own message and nothing is
    // built.
    if (!QFileInfo::exists(QFileInfo(QDir(PrintTemplateFolder()), name).filePath())) {
        ShowTypedBox(missing, -1);
        return;
    }
    ReportDocument tpl;
    if (!LoadTemplateDocument(name, missing, tpl)) return;
    TemplateDataSet set;
    set.name = QStringLiteral("MZQDMX");
    set.fields << QStringLiteral("BMBH00") << QStringLiteral("XMHJ00");
    for (const TFeeColumn& c : kFeeColumns) set.fields << QLatin1String(c.field);
    // Without an open result the set stays without rows, and the template is still put out with
    // its headings and memos. Values are the display texts, so they appear formatted as in the
    // grid, and each row follows the order of set.fields.
    if (qryResult->Active())
        for (int r = 0; r < qryResult->RecordCount(); ++r) {
            QStringList row;
            for (const QString& f : set.fields) row << qryResult->DisplayText(r, f);
            set.rows << row;
        }
    const TReportPeriod p = Period();
    const QString type = cbYBLB00->currentText() == u"全部" ? QStringLiteral("医保类别(全部)") : cbYBLB00->currentText();
    // These texts replace the contents of the memos with the same names; in the default template
    // those memos hold just their own names. The total is the one stored by the last run, in the
    // same wording as the label.
    const QMap<QString, QString> memos{{QStringLiteral("Memo50"), QStringLiteral("统计时间：") + insuredDashed(p.fromDate) + QStringLiteral(" 至") + insuredDashed(p.toDate)},
                                       {QStringLiteral("Memotblb"), type},
                                       {QStringLiteral("Memo6"), InsuredQueries::TotalLine(total)}};
    try {
        OutputTemplateDocument(FillTemplateBands(tpl, {set}), QStringLiteral("N"), memos);
    } catch (const std::exception&) {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("系统出现故障!请稍后重试!"), IconWarning);
    }
}

// Lays out the template in code: a landscape page of 297 by 210 mm with fixed headings, and one
// data band repeated per row. PrintTemplate supplies what the page leaves open, the rows for
// MZQDMX and the memos Memo50, Memotblb and Memo6.
ReportDocument InsuredFeeSummaryDefaultTemplate() {
    struct Column {
        QString field, head;
        double width;
    };
    // The widths drive both the headings and the data cells. They add up to 273 mm (65 before the
    // drugs, 90 for the drugs, 118 after), so from the left edge at 10 the table ends at 283,
    // inside the right edge at 287. A wider column has to fit into the remaining 4 mm.
    QList<Column> columns = {{QStringLiteral("BMBH00"), QStringLiteral("项目"), 22},
                             {QStringLiteral("SFXM36"), QStringLiteral("人次(人)"), 13},
                             {QStringLiteral("SFXM37"), QStringLiteral("住院总天数(天)"), 15},
                             {QStringLiteral("SFXM05"), QStringLiteral("床位费"), 15}};
    const char* drugs[] = {"西药费", "中成药费", "草药费"};
    const char* drugFields[][2] = {{"SFXM01", "SFXM31"}, {"SFXM02", "SFXM32"}, {"SFXM03", "SFXM33"}};
    // Each drug kind adds a pair, within and outside the insured range, which makes six columns at
    // indexes 4 to 9. The heading loop below counts on those indexes.
    for (int i = 0; i < 3; ++i) {
        columns << Column{QLatin1String(drugFields[i][0]), QString::fromUtf8(drugs[i]) + QStringLiteral("\n范围内"), 15};
        columns << Column{QLatin1String(drugFields[i][1]), QString::fromUtf8(drugs[i]) + QStringLiteral("\n范围外"), 15};
    }
    columns << Column{QStringLiteral("SFXM08"), QStringLiteral("检查费\n范围内"), 15}
            << Column{QStringLiteral("SFXM34"), QStringLiteral("检查费\n范围外"), 15}
            << Column{QStringLiteral("SFXM10"), QStringLiteral("治疗费"), 14} << Column{QStringLiteral("SFXM11"), QStringLiteral("手术费"), 14}
            << Column{QStringLiteral("SFXM35"), QStringLiteral("抢救费"), 14} << Column{QStringLiteral("SFXM09"), QStringLiteral("化验费"), 14}
            << Column{QStringLiteral("SFXM13"), QStringLiteral("其它费用"), 15}
            << Column{QStringLiteral("SFXM16"), QStringLiteral("其它范围外费用"), 17};
    const double left = 10, right = 287;
    const auto line = [](double x1, double y, double x2) { return TemplateLineOp(x1, y, x2, y); };
    ReportDocument doc;
    doc.title = QStringLiteral("医保病人费用统计");
    ReportPage page;
    page.widthMm = 297, page.heightMm = 210;
    ReportOp title = TemplateTextOp(QStringLiteral("Memo1"), QRectF(left, 8, right - left, 8),
                                    QStringLiteral("城镇职工基本医疗保险定点医疗机构医疗费用统计报表"), 15, true);
    title.align = int(Qt::AlignCenter);
    page.ops << title;
    // Number and name of the hospital are written in as fixed text when the template is built,
    // unlike the memos filled at each print.
    page.ops << TemplateTextOp(QStringLiteral("Memo2"), QRectF(left, 18, 130, 5),
                               QStringLiteral("单位编码：") + LoginSession.HospitalId + QStringLiteral("    单位名称：") + LoginSession.HospitalName, 9);
    page.ops << TemplateTextOp(QStringLiteral("Memotblb"), QRectF(left, 24, 80, 5), QStringLiteral("Memotblb"), 9);
    ReportOp period = TemplateTextOp(QStringLiteral("Memo50"), QRectF(right - 110, 24, 110, 5), QStringLiteral("Memo50"), 9);
    period.align = int(Qt::AlignRight | Qt::AlignVCenter);
    page.ops << period << line(left, 30, right);
    // the drug group over its six columns
    double x = left;
    for (int i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        // The group heading is 90 mm wide, the six drug columns of 15 mm each. It takes the strip
        // from 30.5 to 35.5, and the drug headings sit below it with 8 mm, while the others use
        // the full 13 mm. Both kinds end at 43.5, just above the line at 44.
        const bool drug = i >= 4 && i < 10;
        if (i == 4)
            page.ops << TemplateCellOp(QStringLiteral("HeadYPF"), QRectF(x, 30.5, 90, 5), QStringLiteral("药品费(包括处方外配费用)"), 8,
                                       int(Qt::AlignCenter));
        ReportOp head = TemplateCellOp(QStringLiteral("Head") + c.field, QRectF(x, drug ? 35.5 : 30.5, c.width, drug ? 8 : 13), c.head, 7,
                                       int(Qt::AlignCenter));
        head.flags |= ReportOp::WordWrap;
        page.ops << head;
        x += c.width;
    }
    page.ops << line(left, 44, right) << line(left, 176, right);
    page.ops << TemplateTextOp(QStringLiteral("Memo6"), QRectF(left, 178, right - left, 6), QStringLiteral("Memo6"), 10);
    page.ops << TemplateTextOp(QStringLiteral("Memo7"), QRectF(left, 188, 80, 6), QStringLiteral("财务科负责人："), 10)
             << TemplateTextOp(QStringLiteral("Memo8"), QRectF(left + 100, 188, 80, 6), QStringLiteral("制表人："), 10)
             << TemplateTextOp(QStringLiteral("Memo9"), QRectF(left + 190, 188, 80, 6), QStringLiteral("单位负责人："), 10);
    doc.pages << page;
    // The data rows run between the heading line at 44 and the closing line at 176, with 1 mm to
    // spare at each. The 130 mm hold 21 rows of 6 mm.
    doc.bandsTopMm = 45;
    doc.bandsBottomMm = 175;
    ReportDataBand band;
    band.name = QStringLiteral("MasterData1");
    // Has to equal the data set name given in PrintTemplate, as do the [MZQDMX.field] markers in
    // the cells, or the band finds no rows.
    band.dataset = QStringLiteral("MZQDMX");
    band.heightMm = 6;
    // Starts again at the left edge and advances by the same widths as the headings, so each value
    // stands under its title. Vertical positions here count from the top of the band, not of the
    // page.
    x = left;
    for (const Column& c : columns) {
        // The cell is half a millimetre narrower than its column, which keeps neighbouring figures
        // apart. The kind is set left, figures right.
        band.ops << TemplateCellOp(c.field, QRectF(x, 0, c.width - 0.5, 5.5), QStringLiteral("[MZQDMX.%1]").arg(c.field), 8,
                                   int((c.field == u"BMBH00" ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter));
        x += c.width;
    }
    doc.bands << band;
    return doc;
}

// ---------------------------------------------------------------- 省医保门诊医疗费汇总申报表

namespace {

// Needs no window pointer: the whole report is one statement over the chosen dates, with no
// procedure and no batch to discard. The total row is part of the result, so the columns carry no
// footers.
TReportSpec declarationSummarySpec() {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_SHEYB0_BB0000");
    s.caption = QStringLiteral("省医保门诊医疗费汇总申报表");
    s.rule = TPeriodRule::D;
    s.times = false;
    s.periodCaption = QStringLiteral("日期");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.gridName = QStringLiteral("DBGrid1");
    s.columns = {{QStringLiteral("BRXM00"), QStringLiteral("病人姓名"), 100},
                 {QStringLiteral("SL"), QStringLiteral("门诊人次"), 80},
                 {QStringLiteral("JE"), QStringLiteral("门诊费用总金额"), 110},
                 {QStringLiteral("ZHZF"), QStringLiteral("个人账户支付金额"), 120}};
    // The period is read when the list is requested, so the statement follows the dates then set
    // in the window.
    s.list = [](const ReportWindow& w) { return InsuredQueries::DeclarationSummary(w.Period().fromDate, w.Period().toDate); };
    s.plainGridPrint = true;
    s.listTitle = [](const ReportWindow& w) { return LoginSession.HospitalShortName + w.Spec().caption; };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) { host.SetCaption(QStringLiteral("lblYY"), datesLine(w.Period())); };
    s.specialTitle = [](const ReportWindow& w) { return LoginSession.HospitalShortName + w.Spec().caption; };
    s.specialPeriod = [](const ReportWindow& w) { return datesLine(w.Period()); };
    return s;
}

}  // namespace

TfrmMZSF_SHEYB0_BB0000::TfrmMZSF_SHEYB0_BB0000(QMdiArea* area) : ReportWindow(declarationSummarySpec(), area) {}

// ---------------------------------------------------------------- 医疗费用申报登记表

TFrmMZSF_YLFYSBDJB::TFrmMZSF_YLFYSBDJB(QMdiArea* area) : TfrmOperateModel(area) {
    // This form does not use a TReportSpec, so the controls, the query, the look-up and the
    // signals are set up here by hand.
    setObjectName(QStringLiteral("FrmMZSF_YLFYSBDJB"));
    setWindowTitle(QStringLiteral("医疗费用申报登记表"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    edFromDate = objNamed(new QDateEdit(AppClock::now().date(), this), QStringLiteral("edFromDate"));
    edToDate = objNamed(new QDateEdit(AppClock::now().date(), this), QStringLiteral("edToDate"));
    for (QDateEdit* d : {edFromDate, edToDate}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    CbSFY000 = objNamed(new QComboBox(this), QStringLiteral("CbSFY000"));
    CbSFY000->setMinimumWidth(110);
    Button1 = objNamed(new QPushButton(QStringLiteral("统计(&U)"), this), QStringLiteral("Button1"));
    Button2 = objNamed(new QPushButton(QStringLiteral("打印(&P)"), this), QStringLiteral("Button2"));
    Button3 = objNamed(new QPushButton(QStringLiteral("退出(&X)"), this), QStringLiteral("Button3"));
    top->addWidget(new QLabel(QStringLiteral("起始日期"), this));
    top->addWidget(edFromDate);
    top->addWidget(new QLabel(QStringLiteral("截止日期"), this));
    top->addWidget(edToDate);
    top->addWidget(new QLabel(QStringLiteral("收费员"), this));
    top->addWidget(CbSFY000);
    top->addStretch();
    top->addWidget(Button1);
    top->addWidget(Button2);
    top->addWidget(Button3);
    layout->addLayout(top);

    qryResult = objNamed(new TGridQuery(this), QStringLiteral("qryResult"));
    qryResult->SetConnection(&dm().DBShort);
    DBGrid1 = objNamed(new TDBGridEh(this), QStringLiteral("DBGrid1"));
    DBGrid1->SetDataSet(qryResult);
    // The register result has two rows, so the grid is kept low and leaves the room to the
    // figures.
    DBGrid1->setMaximumHeight(110);
    layout->addWidget(DBGrid1);

    auto* box = new QGridLayout;
    // A caption and its field take two layout columns, so logical column 2 lands in cells 4 and 5.
    // The fields are read-only for the user; Button1Click fills them from code.
    auto edit = [&](const char* name, const QString& caption, int row, int column) {
        auto* e = objNamed(new QLineEdit(this), QLatin1String(name));
        e->setReadOnly(true);
        box->addWidget(new QLabel(caption, this), row, column * 2);
        box->addWidget(e, row, column * 2 + 1);
        return e;
    };
    // Each row of the box holds one measure: outpatient, inpatient and their sum. Button1Click
    // lists the same fields in three arrays, one per column.
    EdMZTCZC = edit("EdMZTCZC", QStringLiteral("门诊统筹支出"), 0, 0);
    EDZYTCZC = edit("EDZYTCZC", QStringLiteral("住院统筹支出"), 0, 1);
    EDTCZC = edit("EDTCZC", QStringLiteral("统筹支出"), 0, 2);
    EDMZZHZC = edit("EDMZZHZC", QStringLiteral("门诊账户支出"), 1, 0);
    EDZYZHZC = edit("EDZYZHZC", QStringLiteral("住院账户支出"), 1, 1);
    EDZWZC = edit("EDZWZC", QStringLiteral("账户支出"), 1, 2);
    EDMZXJZC = edit("EDMZXJZC", QStringLiteral("门诊现金支出"), 2, 0);
    EDZYXJZC = edit("EDZYXJZC", QStringLiteral("住院现金支出"), 2, 1);
    EDXJZC = edit("EDXJZC", QStringLiteral("现金支出"), 2, 2);
    EDMZGWYBZ = edit("EDMZGWYBZ", QStringLiteral("门诊公务员补助"), 3, 0);
    EDZYGWYBZ = edit("EDZYGWYBZ", QStringLiteral("住院公务员补助"), 3, 1);
    EDGWYBZ = edit("EDGWYBZ", QStringLiteral("公务员补助"), 3, 2);
    EDMZZCXJ = edit("EDMZZCXJ", QStringLiteral("门诊支出小计"), 4, 0);
    EDZYXJ = edit("EDZYXJ", QStringLiteral("住院支出小计"), 4, 1);
    EDYLFYZJ = edit("EDYLFYZJ", QStringLiteral("医疗费用支出总计"), 4, 2);
    EDJTBCFY = edit("EDJTBCFY", QStringLiteral("其中:家庭病床费用"), 5, 1);
    layout->addLayout(box);

    auto* entries = new QHBoxLayout;
    Edit17 = objNamed(new QLineEdit(this), QStringLiteral("Edit17"));
    DateTimePicker1 = objNamed(new QDateEdit(AppClock::now().date(), this), QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker2 = objNamed(new QTimeEdit(AppClock::now().time(), this), QStringLiteral("DateTimePicker2"));
    DateTimePicker2->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    Edit20 = objNamed(new QLineEdit(this), QStringLiteral("Edit20"));
    entries->addWidget(new QLabel(QStringLiteral("申报人"), this));
    entries->addWidget(Edit17);
    entries->addWidget(new QLabel(QStringLiteral("申报日期"), this));
    entries->addWidget(DateTimePicker1);
    entries->addWidget(new QLabel(QStringLiteral("申报时间"), this));
    entries->addWidget(DateTimePicker2);
    entries->addWidget(new QLabel(QStringLiteral("申报网点"), this));
    entries->addWidget(Edit20);
    entries->addStretch();
    layout->addLayout(entries);
    layout->addStretch();
    // staff by badge, number, pinyin or wubi code; hidden until the space bar in "申报人"
    InputEditBDE1 = objNamed(new TInputEditBDE(this), QStringLiteral("InputEditBDE1"));
    TQueryOption staff;
    staff.TableName = QStringLiteral("BM_YGBM00");
    // The name is added as the first field, and LeaveDeclarerLookup takes the first value of a
    // choice for 申报人.
    staff.AddField(QStringLiteral("ZWXM00"), QStringLiteral("员工姓名"), 80);
    staff.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音首码"), 70);
    staff.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔首码"), 70);
    staff.InputFieldBM = QStringLiteral("XKH000");
    staff.InputFieldMC = QStringLiteral("YGBH00");
    staff.InputFieldPYM = QStringLiteral("PYSM00");
    staff.InputFieldWBM = QStringLiteral("WBSM00");
    InputEditBDE1->setQueryOption(staff);
    InputEditBDE1->hide();
    // Both fields report to eventFilter: the first to open the look-up, the second to notice a
    // choice or the loss of focus.
    Edit17->installEventFilter(this);
    InputEditBDE1->installEventFilter(this);

    // The blank entry with 0 lets the user return to all cashiers after choosing one.
    CbSFY000->addItem(QString(), 0);
    try {
        DbQuery q(&dm().DBShort);
        // Keeps staff whose ygxz00 contains a 3 at any place, so the value may hold several
        // digits.
        q.SetSql(QStringLiteral("select ygbh00, zwxm00 from bm_ygbm00 where ygxz00 like '%3%' order by ygbh00"));
        q.Open();
        for (; !q.Eof(); q.Next()) CbSFY000->addItem(q.Field(1).AsString().trimmed(), q.Field(0).AsInteger());
    } catch (const EDatabaseError& e) {
        ShowDbError(windowTitle(), QStringLiteral("读取收费员时出错"), e.message());
    }
    CbSFY000->setCurrentIndex(-1);

    connect(Button1, &QPushButton::clicked, this, &TFrmMZSF_YLFYSBDJB::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmMZSF_YLFYSBDJB::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &QWidget::close);
    // a changed date closes the result; the edits keep the last run's figures
    for (QDateEdit* d : {edFromDate, edToDate}) connect(d, &QDateEdit::dateChanged, this, [this] { qryResult->Close(); });
}

// Controls the staff look-up that lies over 申报人: space opens it, Enter on a choice moves the focus
// away, and losing the focus closes it through LeaveDeclarerLookup. Just the two key presses
// handled here are swallowed; everything else goes on to the base class.
bool TFrmMZSF_YLFYSBDJB::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit17 && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // Text and earlier choice are dropped before the field is shown; otherwise leaving it
        // without a new choice would write the previous person into 申报人.
        InputEditBDE1->clear();
        InputEditBDE1->ForgetChoice();
        InputEditBDE1->TakeOperatorDefaults(30);
        // Both fields are children of this form, so the geometry can be taken over as it is and
        // the look-up covers the edit exactly. It is shown and raised before it gets the focus.
        InputEditBDE1->setGeometry(Edit17->geometry());
        InputEditBDE1->show();
        InputEditBDE1->raise();
        InputEditBDE1->setFocus();
        return true;  // the space is no text of the name
    }
    if (watched == InputEditBDE1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // the Enter of a choice moves on, which leaves the look-up
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !InputEditBDE1->SelectedValues().isEmpty()) {
            // Moving the focus triggers the FocusOut case below, which takes the name over and
            // hides the look-up. Enter without a choice is not caught here and reaches the look-up
            // itself.
            DateTimePicker1->setFocus();
            return true;
        }
    }
    if (watched == InputEditBDE1 && event->type() == QEvent::FocusOut) {
        // its own list taking the focus is no leaving
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another application window or opening a popup also takes the focus, yet the
        // user is still choosing. The look-up stays open in those cases and while its list is
        // visible.
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason &&
            !(InputEditBDE1->Popup() && InputEditBDE1->Popup()->isVisible()))
            LeaveDeclarerLookup();
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

// Does nothing once the look-up is hidden, so a late focus event cannot overwrite a name typed
// since. Without a choice the text of 申报人 stays as it was.
void TFrmMZSF_YLFYSBDJB::LeaveDeclarerLookup() {
    if (!InputEditBDE1->isVisible()) return;
    if (!InputEditBDE1->SelectedValues().isEmpty()) Edit17->setText(InputEditBDE1->SelectedValues().value(0).trimmed());
    InputEditBDE1->hide();
}

// Runs the register and the family bed query and spreads the results over the fields. Everything
// is read into locals first, so when a query fails the message appears and the fields keep the
// figures of the previous run.
void TFrmMZSF_YLFYSBDJB::Button1Click() {
    const QString from = edFromDate->date().toString(QStringLiteral("yyyyMMdd")), to = edToDate->date().toString(QStringLiteral("yyyyMMdd"));
    // Index -1, nothing chosen, and index 0, the blank entry, both mean all cashiers and become 0,
    // which makes Register leave out its cashier filter.
    const int cashier = CbSFY000->currentIndex() > 0 ? CbSFY000->currentData().toInt() : 0;
    Money out[5], in[5];
    QString family;
    // These have to match the aliases in Register letter for letter, and their order sets the
    // index k for the amounts and for the three field arrays below.
    const char* columns[5] = {"统筹基金", "账户支付", "现金支付", "公务员补助", "支出小计"};
    try {
        const TReportSql reg = InsuredQueries::Register(from, to, cashier);
        qryResult->SetSql(reg.sql);
        qryResult->SetParams(reg.binds);
        qryResult->Open();
        FitReportColumns(DBGrid1);
        for (int k = 0; k < 5; ++k) {
            const int f = qryResult->FieldIndex(QString::fromUtf8(columns[k]));
            // Row 0 is the outpatient part and row 1 the inpatient part of the union. The amounts
            // are kept as Money for the sums, apart from the texts shown.
            out[k] = Money::fromDbText(qryResult->Field(0, f).AsString());
            in[k] = Money::fromDbText(qryResult->Field(1, f).AsString());
        }
        const TReportSql beds = InsuredQueries::FamilyBeds(from, to);
        DbQuery q(&dm().DBShort);
        q.SetSql(beds.sql);
        for (const auto& [name, value] : beds.binds) q.Bind(name, value);
        q.Open();
        family = q.Field(0).IsNull() ? QString() : q.Field(0).DisplayText();
    } catch (const EDatabaseError& e) {
        ShowDbError(windowTitle(), QStringLiteral("医疗费用申报登记统计时出错"), e.message());
        return;
    }
    // All three arrays follow the order of columns: index 0 is the pooled fund, 1 the account, 2
    // cash, 3 the civil servant subsidy and 4 the subtotal. A swap in one of them would put an
    // amount under the wrong caption.
    QLineEdit* outEdits[5] = {EdMZTCZC, EDMZZHZC, EDMZXJZC, EDMZGWYBZ, EDMZZCXJ};
    QLineEdit* inEdits[5] = {EDZYTCZC, EDZYZHZC, EDZYXJZC, EDZYGWYBZ, EDZYXJ};
    QLineEdit* both[5] = {EDTCZC, EDZWZC, EDXJZC, EDGWYBZ, EDYLFYZJ};
    for (int k = 0; k < 5; ++k) {
        outEdits[k]->setText(qryResult->DisplayText(0, QString::fromUtf8(columns[k])));
        inEdits[k]->setText(qryResult->DisplayText(1, QString::fromUtf8(columns[k])));
        // from the exact amounts, not the shown texts
        both[k]->setText((out[k] + in[k]).toString(2));
    }
    EDJTBCFY->setText(family);
}

// Prints the two register rows from the grid; the figures in the fields below are not handed over.
// Dates and cashier in the heading come from the controls at the moment of printing, and a blank
// cashier is written as 全部.
void TFrmMZSF_YLFYSBDJB::Button2Click() {
    const QString cashier = CbSFY000->currentText().trimmed();
    PrintGrid(DBGrid1, LoginSession.HospitalShortName + QStringLiteral("医疗费用申报登记统计"),
              QStringLiteral("统计时间:") + edFromDate->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ") +
                  edToDate->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("    收费员:") +
                  (cashier.isEmpty() ? QStringLiteral("全部") : cashier),
              ReportWindow::SignOffLine(), QString());
}

// Each registration supplies a function that builds a new window on request. The four report
// windows go through openReport to get their defaults.
KAVREL_REGISTER_WINDOW(TfrmMZSF_TSBZ00_TJ0000, [](const TWindowRequest&) { return openReport(new TfrmMZSF_TSBZ00_TJ0000); });
KAVREL_REGISTER_WINDOW(TfrmZYSF_XMYB_TJ0000, [](const TWindowRequest&) { return openReport(new TfrmZYSF_XMYB_TJ0000); });
KAVREL_REGISTER_WINDOW(TFrmMZSF_YBBRYBB, [](const TWindowRequest&) { return openReport(new TFrmMZSF_YBBRYBB); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_SHEYB0_BB0000, [](const TWindowRequest&) { return openReport(new TfrmMZSF_SHEYB0_BB0000); });
// The register is no ReportWindow and sets its own defaults in the constructor, so it is returned
// directly, cast to the common widget type.
KAVREL_REGISTER_WINDOW(TFrmMZSF_YLFYSBDJB, [](const TWindowRequest&) { return static_cast<QWidget*>(new TFrmMZSF_YLFYSBDJB); });
