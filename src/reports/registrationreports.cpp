/*
 * Builds two report windows over registration records, a row-by-row daily list and a grouped
 * statistic, plus the dialog that chooses the groups and the layout that prints the statistic.
 * Both windows turn their inputs into a list of TRegistrationCondition, and
 * RegistrationConditionSql turns that list into SQL text and bound values. Each window hands its
 * base class a TReportSpec whose callbacks build the query when a run asks for it, so they read
 * the inputs as they are at that moment. Grouping options are recognised by their display text:
 * the windows hold only list items, and the columns are looked up again in
 * RegistrationGroupOptions.
 */
#include "reports/registrationreports.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/reportform.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <stdexcept>

namespace {
// The view's columns a condition may name.
const QStringList kRegistrationColumns = {
    QStringLiteral("GHID00"), QStringLiteral("GHH000"), QStringLiteral("YBGHH0"), QStringLiteral("YBMC00"),
    QStringLiteral("YBZXLB"), QStringLiteral("XM0000"), QStringLiteral("XB0000"), QStringLiteral("GHKSMC"),
    QStringLiteral("JZYSXM"), QStringLiteral("GHLBMC"), QStringLiteral("GHF000"), QStringLiteral("GHCS00"),
    QStringLiteral("CZRQ00"), QStringLiteral("CZSJ00"), QStringLiteral("GHYXM0"), QStringLiteral("BZ0000"),
    QStringLiteral("SFCZMC"), QStringLiteral("FBMC00"), QStringLiteral("JFLBMC"), QStringLiteral("HZLBMC"),
    QStringLiteral("NLYDMC"), QStringLiteral("YYID00"), QStringLiteral("GHKS00"), QStringLiteral("JZYS00"),
    QStringLiteral("GHY000"), QStringLiteral("HZQSSJ")};

// The period's conditions: the dates, then the moment as one (date, time) pair.
QList<TRegistrationCondition> periodConditions(const TReportPeriod& p) {
    // The pair comparison applies the time only on the two boundary days: from 20240105 080000 to
    // 20240107 120000, a registration at 230000 on 20240106 is inside. The two plain date
    // conditions follow from the pairs and exclude nothing more.
    return {{QStringLiteral("CZRQ00"), QStringLiteral(">="), p.fromDate},
            {QStringLiteral("CZRQ00"), QStringLiteral("<="), p.toDate},
            {kRegistrationMoment, QStringLiteral(">="), p.fromDate + p.fromTime},
            {kRegistrationMoment, QStringLiteral("<="), p.toDate + p.toTime}};
}

// Turns 20240105 into 2024-01-05. Text that does not parse as a date gives an empty string,
// because an invalid QDate formats to nothing.
QString regDashed(const QString& yyyymmdd) {
    return QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd")).toString(QStringLiteral("yyyy-MM-dd"));
}

QString registrationTitlePrefix(const ReportWindow& w) { return w.BranchPrefix(); }
}  // namespace

// Each fragment starts with " and", so the caller's text must already hold a where clause; the
// callers here end theirs in "where true", which also stays valid when the list is empty. Values
// are appended to binds, while operators and columns, which cannot be bound, must match fixed
// lists or std::invalid_argument is thrown. A throw can leave binds partly filled.
QString RegistrationConditionSql(const QList<TRegistrationCondition>& conditions, DbBinds& binds) {
    QString sql;
    for (const TRegistrationCondition& c : conditions) {
        if (c.op != u"=" && c.op != u">=" && c.op != u"<=") throw std::invalid_argument("comparison");
        // The number is the count of binds so far, which keeps names unique even when binds
        // already has entries. A moment adds two binds, so the numbering skips: the four period
        // conditions on an empty list give c0, c1, c2d with c2t, and c4d with c4t, and the next
        // name is c6.
        const QString name = QStringLiteral("c%1").arg(binds.size());
        if (c.column == kRegistrationMoment) {
            // the moment as one text: an index on (date, time) serves the pair
            const QString v = c.value.toString();
            // The value is the date and time run together, cut after the eight date digits:
            // 20240105080000 becomes 20240105 and 080000. A date of any other length would move
            // the cut and spoil both halves.
            binds.append({name + QStringLiteral("d"), v.left(8)});
            binds.append({name + QStringLiteral("t"), v.mid(8)});
            // SQL compares the pair from left to right: CZSJ00 matters only where CZRQ00 equals
            // the bound date. Two separate conditions on date and time would drop early hours of
            // the later days.
            sql += QStringLiteral(" and (CZRQ00, CZSJ00) %1 (cast(:%2d as varchar), cast(:%2t as varchar))").arg(c.op, name);
            continue;
        }
        // Column names are accepted in any letter case and with surrounding blanks, and it is the
        // normalised form that enters the SQL. The moment marker was compared before this step, so
        // it has to be given exactly.
        const QString column = c.column.trimmed().toUpper();
        if (!kRegistrationColumns.contains(column)) throw std::invalid_argument("column");
        binds.append({name, c.value});
        // The value is compared as text, so >= and <= on a date follow the calendar only because
        // yyyyMMdd has a fixed width with the year first.
        sql += QStringLiteral(" and %1 %2 cast(:%3 as varchar)").arg(column, c.op, name);
    }
    return sql;
}

// Joins the groups in the order given and adds up their amounts. With 正常 3 and 30.00, then 已冲销 1
// and -10.00, the text is "[挂号次数:] 正常: 3 人、已冲销: 1 人、[合计:] 20.00元". The drillDown flag changes only
// the label before the total; an empty list leaves just the labels and a zero total.
QString RegistrationSummaryText(const QList<TRegistrationSummaryGroup>& groups, bool drillDown) {
    QString text;
    Money total;
    for (const TRegistrationSummaryGroup& g : groups) {
        text += g.status + QStringLiteral(": ") + QString::number(g.count) + QStringLiteral(" 人、");
        total = total + g.amount;
    }
    return QStringLiteral("[挂号次数:] ") + text + (drillDown ? QStringLiteral("[金额合计:] ") : QStringLiteral("[合计:] ")) +
           total.format(QStringLiteral("0.00")) + QStringLiteral("元");
}

// ---------------------------------------------------------------- daily list

TReportSpec registrationListSpec(TfrmMZSF_GHQK00_BB* self) {
    // The constructor calls this while its base class is still being initialised, so self may only
    // be stored here. The callbacks use its members later; reading a widget or drillDown_ directly
    // in this function would touch members that do not exist yet.
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_GHQK00_BB");
    s.caption = QStringLiteral("门诊挂号日报表");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("挂号日期");
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = QStringLiteral("挂 号 员");
    s.printCaption = QStringLiteral("打印列表(&P)");
    // LoadByConditions looks up a child widget by this same name to hide it, so the two strings
    // must change together.
    s.filterPanel = QStringLiteral("Panel4");
    s.gridName = QStringLiteral("DBGrid1");
    s.plainGridPrint = true;
    s.showQueryError = true;
    // FillLists sets the widths of columns 1 and 2 by position, so inserting or moving a column
    // near the front also means changing the indexes there. YBMC00 stands here twice under
    // different captions, so a field name does not always identify one column.
    s.columns = {{QStringLiteral("GHH000"), QStringLiteral("挂号号"), 55},  {QStringLiteral("YBGHH0"), QStringLiteral("医保号"), 101},
                 {QStringLiteral("YBMC00"), QStringLiteral("医保类别"), 100}, {QStringLiteral("XM0000"), QStringLiteral("姓名"), 53},
                 {QStringLiteral("XB0000"), QStringLiteral("性别"), 32},    {QStringLiteral("YBMC00"), QStringLiteral("投保类别"), 85},
                 {QStringLiteral("GHKSMC"), QStringLiteral("挂号科室"), 72}, {QStringLiteral("JZYSXM"), QStringLiteral("医生"), 50},
                 {QStringLiteral("GHLBMC"), QStringLiteral("挂号类别"), 62}, {QStringLiteral("GHF000"), QStringLiteral("挂号费"), 46},
                 {QStringLiteral("CZRQ00"), QStringLiteral("挂号日期"), 61}, {QStringLiteral("CZSJ00"), QStringLiteral("挂号时间"), 65},
                 {QStringLiteral("GHYXM0"), QStringLiteral("挂号员"), 51}};
    // the first rows show while the rest is read; the summary sums them all in the same run
    s.fetchBatch = 500;
    // The list query selects both keys; XH0000 is there although no grid column shows it, so it
    // should not be dropped from the select as unused.
    s.fetchKeys = {QStringLiteral("GHH000"), QStringLiteral("XH0000")};
    s.list = [self](const ReportWindow&) {
        TReportSql r;
        // After LoadByConditions the stored conditions replace the panel's. The summary callback
        // below makes the same choice, and the two must stay alike or the status line would
        // describe other rows than the grid.
        const QList<TRegistrationCondition> c = self->drillDown_ ? self->conditions_ : self->PanelConditions();
        r.sql = QStringLiteral("select GHID00, GHH000, YBGHH0, YBMC00, XM0000, XB0000, GHKSMC, JZYSXM, GHLBMC, GHF000,"
                               " CZRQ00, CZSJ00, GHYXM0, GHCS00, XH0000 from VW_SF_GHLSXX where true") +
                RegistrationConditionSql(c, r.binds);
        return r;
    };
    s.alsoRead = [self](ReportWindow& w, DbQuery& q) {
        // The conditions are gathered before q receives its text because PanelConditions may run a
        // query of its own on dm().qryCmd. If q were that same object, calling it later would
        // overwrite the summary statement.
        const QList<TRegistrationCondition> c = self->drillDown_ ? self->conditions_ : self->PanelConditions();
        DbBinds binds;
        q.Close();
        // The figures come from VW_SF_GHLSXX_TJ, not from the view the list reads, so a condition
        // column has to exist in both. The head count is the sum of GHCS00 rather than the number
        // of rows, and coalesce turns a sum over nulls only into 0.
        q.SetSql(QStringLiteral("select BZ0000, coalesce(sum(GHCS00), 0), coalesce(sum(GHF000), 0) from VW_SF_GHLSXX_TJ where true") +
                 RegistrationConditionSql(c, binds) + QStringLiteral(" group by BZ0000 order by BZ0000 desc"));
        for (const auto& b : binds) q.Bind(b.first, b.second);
        q.Open();
        QList<TRegistrationSummaryGroup> groups;
        // Amounts travel as text into Money, so no floating-point value comes between the database
        // and the total. When nothing matches, the grouped query has no rows and the status text
        // is still rewritten with a zero total, replacing that of the previous run.
        for (; !q.Eof(); q.Next())
            groups.append({q.Field(0).AsString(), q.Field(1).AsString().toLongLong(), Money::parse(q.Field(2).AsString())});
        q.Close();
        w.SetStatusText(RegistrationSummaryText(groups, self->drillDown_));
    };
    // Rows with a negative fee are shown in red. A fee that cannot be parsed, like one of zero or
    // more, returns an invalid QColor, which names no colour.
    s.rowTextColour = [](const TGridQuery& q, int row) {
        const auto fee = Money::tryParse(q.Field(row, q.FieldIndex(QStringLiteral("GHF000"))).AsString());
        return fee && *fee < Money() ? QColor(Qt::red) : QColor();
    };
    s.listTitle = [](const ReportWindow&) { return LoginSession.HospitalShortName.trimmed() + QStringLiteral("门诊挂号日报表"); };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("qrlbHJJE00_L"), QString());
        host.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
        host.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计时间:") + w.Period().Text());
        // The printed total is the status text of the last run, not a fresh sum, so it depends on
        // the summary callback having set it.
        host.SetCaption(QStringLiteral("qrlbHJ"), w.StatusText().trimmed());
    };
    s.specialTitle = [](const ReportWindow&) { return LoginSession.HospitalShortName.trimmed() + QStringLiteral("门诊挂号日报表"); };
    return s;
}

// The spec is built from this before the combo boxes below exist, which works only because its
// callbacks merely keep the pointer. The widgets must be in place before the first run, since
// PanelConditions reads them without null checks.
TfrmMZSF_GHQK00_BB::TfrmMZSF_GHQK00_BB(QMdiArea* area) : ReportWindow(registrationListSpec(this), area) {
    edYBMC00 = new QComboBox(this);
    edYBMC00->setObjectName(QStringLiteral("edYBMC00"));
    edYBMC00->setEditable(true);
    edZXKSMC = new QComboBox(this);
    edZXKSMC->setObjectName(QStringLiteral("edZXKSMC"));
    edZXKSMC->setMaxVisibleItems(15);
    edZXKSMC->installEventFilter(this);
    chkDZX = new QCheckBox(this);
    chkDZX->setObjectName(QStringLiteral("chkDZX"));
    Label5 = new QLabel(QStringLiteral(" 大\n中心"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->installEventFilter(this);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("投保类别"), this));
    ExtraRow()->addWidget(edYBMC00);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("挂号科室"), this));
    ExtraRow()->addWidget(edZXKSMC);
    ExtraRow()->addWidget(chkDZX);
    ExtraRow()->addWidget(Label5);
    ExtraRow()->addStretch();
    for (QWidget* w : {static_cast<QWidget*>(BtnQuery), static_cast<QWidget*>(BtnExit)}) w->setFocusPolicy(Qt::StrongFocus);
    setWindowModality(Qt::NonModal);
}

// Only keys whose text is printable are swallowed, a space included. Arrow keys carry no text, and
// Enter or Tab carry control characters, so these still reach the combo box or the base class.
bool TfrmMZSF_GHQK00_BB::eventFilter(QObject* watched, QEvent* event) {
    // the department list takes no typed keys; the label toggles the centre box
    if (watched == edZXKSMC && event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty() &&
        static_cast<QKeyEvent*>(event)->text().at(0).isPrint())
        return true;
    if (watched == Label5 && event->type() == QEvent::MouseButtonRelease) {
        chkDZX->toggle();
        return true;
    }
    return ReportWindow::eventFilter(watched, event);
}

// Both lists are read through the shared dm().qryCmd, which is closed before each new statement.
// Both start out blank so that neither adds a condition until the user picks something. A database
// error is reported and leaves the lists as far as they were filled; the column widths are set in
// either case.
void TfrmMZSF_GHQK00_BB::FillLists() {
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select YBMC00 from IC_YBBRLB"));
        q.Open();
        edYBMC00->clear();
        for (; !q.Eof(); q.Next()) edYBMC00->addItem(q.Field(0).AsString().trimmed());
        edYBMC00->setCurrentIndex(-1);
        edYBMC00->setEditText(QString());
        q.Close();
        q.SetSql(QStringLiteral("select BMMC00 from VW_SF_KSSRMC order by BH0000"));
        q.Open();
        edZXKSMC->clear();
        // This combo box is not editable, so a blank first entry is the only way to choose no
        // department.
        edZXKSMC->addItem(QString());
        // Names are kept untrimmed, unlike the insurance names above, because PanelConditions
        // compares the department text exactly as it stands in the list.
        for (; !q.Eof(); q.Next()) edZXKSMC->addItem(q.Field(0).AsString());
        edZXKSMC->setCurrentIndex(0);
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
    grid->Columns(1)->SetWidth(101);
    grid->Columns(2)->SetWidth(100);
}

// Blank inputs add nothing, while the period is always added, last. Despite being const, this can
// query the database: with the centre box ticked it uses dm().qryCmd, so a caller must not be in
// the middle of reading that query, and a database error passes through to the caller.
QList<TRegistrationCondition> TfrmMZSF_GHQK00_BB::PanelConditions() const {
    QList<TRegistrationCondition> c;
    if (!OperatorText().trimmed().isEmpty()) c.append({QStringLiteral("GHYXM0"), QStringLiteral("="), OperatorText().trimmed()});
    const QString insurance = edYBMC00->currentText().trimmed();
    if (!insurance.isEmpty()) {
        if (chkDZX->isChecked()) {
            // every category of the insurance centre of the named one
            QString centre;
            DbQuery& q = dm().qryCmd;
            q.Close();
            q.SetSql(QStringLiteral("select min(YBZXLB) from IC_YBBRLB where trim(YBMC00) = :mc"));
            q.Bind(QStringLiteral("mc"), insurance);
            q.Open();
            // An aggregate without group by returns exactly one row, even when no name matches, so
            // the field is read without an Eof test. min reduces several rows of the same name to
            // one centre value.
            centre = q.Field(0).AsString();
            q.Close();
            c.append({QStringLiteral("YBZXLB"), QStringLiteral("="), centre});
        } else {
            c.append({QStringLiteral("YBMC00"), QStringLiteral("="), insurance});
        }
    }
    if (!edZXKSMC->currentText().trimmed().isEmpty())
        c.append({QStringLiteral("GHKSMC"), QStringLiteral("="), edZXKSMC->currentText()});
    c += periodConditions(Period());
    return c;
}

// Shows the rows behind conditions passed in by a caller. Both members must be set before
// RunQuery, because the spec's callbacks read them during the run. The flag is not cleared here,
// so later runs in this window keep using the stored conditions, and the filter panel is hidden
// because its inputs no longer count. Columns and operators must be ones RegistrationConditionSql
// accepts.
void TfrmMZSF_GHQK00_BB::LoadByConditions(const QList<TRegistrationCondition>& conditions) {
    conditions_ = conditions;
    drillDown_ = true;
    if (QWidget* panel = findChild<QWidget*>(QStringLiteral("Panel4"))) panel->hide();
    RunQuery();
}

// ---------------------------------------------------------------- grouped statistics

QList<TRegistrationGroupOption> RegistrationGroupOptions() {
    // Each entry holds the text shown in the lists, the column, the result caption and, for three
    // of them, selection from the start. The first text is the key by which both Options methods
    // find an entry again, so it must stay unique; it may differ from the caption, as with 挂号员 and
    // 操作员.
    return {{QStringLiteral("挂号日期"), QStringLiteral("CZRQ00"), QStringLiteral("挂号日期"), true},
            {QStringLiteral("挂号科室"), QStringLiteral("GHKSMC"), QStringLiteral("挂号科室"), true},
            {QStringLiteral("挂号类别"), QStringLiteral("GHLBMC"), QStringLiteral("挂号类别")},
            {QStringLiteral("就诊医生"), QStringLiteral("JZYSXM"), QStringLiteral("就诊医生")},
            {QStringLiteral("挂号员"), QStringLiteral("GHYXM0"), QStringLiteral("操作员")},
            {QStringLiteral("病人类别"), QStringLiteral("SFCZMC"), QStringLiteral("病人类别"), true},
            {QStringLiteral("病人费别"), QStringLiteral("FBMC00"), QStringLiteral("病人费别")},
            {QStringLiteral("冲销标志"), QStringLiteral("BZ0000"), QStringLiteral("冲销标志")},
            {QStringLiteral("结算类别"), QStringLiteral("JFLBMC"), QStringLiteral("结算类别")},
            {QStringLiteral("候诊类别"), QStringLiteral("HZLBMC"), QStringLiteral("候诊类别")},
            {QStringLiteral("老年优待"), QStringLiteral("NLYDMC"), QStringLiteral("老年优待")}};
}

// Returns one total row followed by the groups, with the selected options as columns in list
// order. With date and department selected, the total row reads 0, ' 合计', null and the sums; the
// group rows read 1, a date, a department and the sums, sorted by date and then department. With
// none selected both parts are plain aggregates of one row each.
TReportSql BuildRegistrationStatistics(const QList<TRegistrationGroupOption>& options,
                                       const QList<TRegistrationCondition>& conditions) {
    // the options are the program's own list: their columns and captions enter the text as they stand
    const QList<TRegistrationGroupOption> known = RegistrationGroupOptions();
    QStringList grouped, total, by;
    for (const TRegistrationGroupOption& o : options) {
        if (!o.selected) continue;
        const bool listed = std::any_of(known.begin(), known.end(), [&](const TRegistrationGroupOption& k) {
            return k.column == o.column && k.caption == o.caption;
        });
        // Column and caption become part of the SQL text and cannot be bound, so each selected
        // pair must match an entry of the program's list. Unselected options are skipped before
        // this test.
        if (!listed) throw std::invalid_argument("group option");
        grouped << QStringLiteral("%1 as \"%2\"").arg(o.column, o.caption);
        // Only the first grouping column carries the total label; the others are null. Every
        // selected option must add one column here and one to grouped, since the two halves of a
        // union need the same number of columns.
        total << (total.isEmpty() ? QStringLiteral("cast(' 合计' as varchar) as \"%1\"") : QStringLiteral("cast(null as varchar) as \"%1\""))
                     .arg(o.caption);
        by << o.column;
    }
    TReportSql r;
    const QString where = QStringLiteral(" from VW_SF_GHLSXX_TJ where true") + RegistrationConditionSql(conditions, r.binds);
    // registrationStatisticsSpec recognises the money column by the caption 挂号金额 when it picks a
    // number format, so a change of caption has to be made in both places.
    const QString sums = QStringLiteral("coalesce(sum(GHCS00), 0) as \"数量\", coalesce(sum(GHF000), 0) as \"挂号金额\"");
    const QString lead = total.isEmpty() ? QString() : total.join(QStringLiteral(", ")) + QStringLiteral(", ");
    const QString groupLead = grouped.isEmpty() ? QString() : grouped.join(QStringLiteral(", ")) + QStringLiteral(", ");
    // the total row first, then the groups: the order of the two parts is kept by a key of their own
    r.sql = QStringLiteral("select * from (select 0 as KV_PART, ") + lead + sums + where +
            QStringLiteral(" union all select 1, ") + groupLead + sums + where +
            (by.isEmpty() ? QString() : QStringLiteral(" group by ") + by.join(QStringLiteral(", "))) +
            QStringLiteral(") t order by KV_PART");
    // Position 1 of the result is KV_PART, so the grouping columns start at 2: two groups append
    // ", 2, 3". Sorting therefore follows the order in which the options were arranged.
    for (int i = 0; i < by.size(); ++i) r.sql += QStringLiteral(", %1").arg(i + 2);
    // the conditions are bound twice under the same names: the one list serves both parts
    return r;
}

TReportSpec registrationStatisticsSpec(TfrmMZSF_GHTJ00* self) {
    // As with the daily list, self is only stored here, because the window is still under
    // construction.
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_GHTJ00");
    s.caption = QStringLiteral("门诊挂号情况统计");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("挂号日期");
    s.periodGroup = QStringLiteral("统计条件(&S)");
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = QStringLiteral("挂号员");
    s.branchAll = QStringLiteral("全部");
    s.branchCaption = QStringLiteral("分院简称");
    s.specialName = QStringLiteral("btnTSPrint");
    s.gridName = QStringLiteral("DBGrid1");
    s.designedColumns = false;
    s.showQueryError = true;
    // The other columns depend on the groups chosen for a run; only KV_PART, which serves the
    // ordering alone, is in each result and can be described in advance.
    s.columns = {{QStringLiteral("KV_PART"), QString(), 1, {}, false}};
    s.fieldFormat = [](const QString& field) { return field == u"挂号金额" ? QStringLiteral("#,##0.00") : QString(); };
    s.list = [self](const ReportWindow&) { return BuildRegistrationStatistics(self->Options(), self->Conditions()); };
    s.ownListPrint = [self](ReportWindow&) { self->PrintStatistics(); };
    s.specialTitle = [](const ReportWindow& w) { return registrationTitlePrefix(w) + QStringLiteral("门诊挂号情况统计"); };
    s.afterRun = [](ReportWindow& w) {
        // The set of columns can change from run to run, so the widths are fitted again after each
        // one.
        FitReportColumns(w.grid);
        w.grid->setFocus();
    };
    return s;
}

TfrmMZSF_GHTJ00::TfrmMZSF_GHTJ00(QMdiArea* area) : ReportWindow(registrationStatisticsSpec(this), area) {
    BtnTSDY->setText(QStringLiteral("特殊打印(&V)"));
    edGHLB00 = new QComboBox(this);
    edGHLB00->setObjectName(QStringLiteral("edGHLB00"));
    edGHLB00->setEditable(true);
    edCZLB00 = new QComboBox(this);
    edCZLB00->setObjectName(QStringLiteral("edCZLB00"));
    edCZLB00->setEditable(true);
    // These texts are compared with BZ0000 in Conditions, so they must match the stored values
    // exactly. The box starts blank, which means no condition on it.
    edCZLB00->addItems({QStringLiteral("正常"), QStringLiteral("已冲销")});
    edCZLB00->setCurrentIndex(-1);
    edCZLB00->setEditText(QString());
    BitBtn1 = new QPushButton(QStringLiteral("设置(&F)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    ExtraRow()->addWidget(new QLabel(QStringLiteral("挂号类别"), this));
    ExtraRow()->addWidget(edGHLB00);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("类别"), this));
    ExtraRow()->addWidget(edCZLB00);
    ExtraRow()->addWidget(BitBtn1);
    ExtraRow()->addStretch();
    lstGroupBy = new QListWidget(this);
    lstGroupBy->setObjectName(QStringLiteral("lstGroupBy"));
    lstGroupBy->setSelectionMode(QAbstractItemView::MultiSelection);
    // Without focus the list is left out of the movement by Tab and Enter, but a mouse click can
    // still toggle an option, and the next run picks that up through Options.
    lstGroupBy->setFocusPolicy(Qt::NoFocus);
    lstGroupBy->setFlow(QListView::LeftToRight);
    lstGroupBy->setMaximumHeight(lstGroupBy->fontMetrics().height() * 2 + 12);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("挂号情况统计结果列表:"), this));
    row->addWidget(lstGroupBy, 1);
    TopRows()->addLayout(row);
    SetOptions(RegistrationGroupOptions());
    // Click focus takes both buttons out of the Tab order, so moving on with Enter passes over
    // them.
    for (QPushButton* b : {BtnQuery, BtnExit}) b->setFocusPolicy(Qt::ClickFocus);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ChooseGroups(); });
    if (edYYJC00)
        connect(edYYJC00, &QComboBox::currentIndexChanged, this, [this] {
            // The grid still holds the result for the branch chosen before, so printing is blocked
            // as soon as the choice changes.
            BtnPrint->setEnabled(false);
            BtnTSDY->setEnabled(false);
        });
    // The filter is set on the application because the keys go to the individual child controls.
    // It therefore sees events of the whole program, and eventFilter must narrow them down itself.
    qApp->installEventFilter(this);
}

// isAncestorOf accepts only widgets within the same window, so the group chooser, a separate
// dialog, keeps its own Enter handling. Buttons are left out so that Enter does not skip past
// them, and the grid so that it receives the key itself. Returning true keeps the key from the
// control that had focus.
bool TfrmMZSF_GHTJ00::eventFilter(QObject* watched, QEvent* event) {
    // Enter in a control of the window moves on to the next one
    if (event->type() == QEvent::KeyPress && isActiveWindow()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* w = qobject_cast<QWidget*>(watched);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && w && isAncestorOf(w) && !qobject_cast<QPushButton*>(w) &&
            !grid->isAncestorOf(w) && w != grid) {
            focusNextChild();
            return true;
        }
    }
    return ReportWindow::eventFilter(watched, event);
}

void TfrmMZSF_GHTJ00::FillLists() {
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select LBMC00 from vw_bm_ghlbb0 order by XSXH00"));
        q.Open();
        edGHLB00->clear();
        for (; !q.Eof(); q.Next()) edGHLB00->addItem(q.Field(0).AsString());
        q.Close();
        edGHLB00->setCurrentIndex(-1);
        edGHLB00->setEditText(QString());
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
}

// Walks the list from first to last, so the order on screen becomes the order of the result
// columns and of the sorting. Column and caption are taken from the program's list by matching
// text; an item without a match is left out.
QList<TRegistrationGroupOption> TfrmMZSF_GHTJ00::Options() const {
    const QList<TRegistrationGroupOption> all = RegistrationGroupOptions();
    QList<TRegistrationGroupOption> options;
    for (int i = 0; i < lstGroupBy->count(); ++i) {
        const QListWidgetItem* item = lstGroupBy->item(i);
        for (TRegistrationGroupOption o : all)
            if (o.option == item->text()) {
                o.selected = item->isSelected();
                options << o;
            }
    }
    return options;
}

void TfrmMZSF_GHTJ00::SetOptions(const QList<TRegistrationGroupOption>& options) {
    lstGroupBy->clear();
    for (const TRegistrationGroupOption& o : options) {
        // The item is created inside the list because selection belongs to the view: setSelected
        // on an item without a list has no effect.
        auto* item = new QListWidgetItem(o.option, lstGroupBy);
        item->setSelected(o.selected);
    }
}

// The period comes first and is always present; blank inputs add nothing, and the branch value "0"
// stands for all branches. Typed texts are trimmed and must equal the stored value, as no partial
// match is made.
QList<TRegistrationCondition> TfrmMZSF_GHTJ00::Conditions() const {
    QList<TRegistrationCondition> c = periodConditions(Period());
    if (!edGHLB00->currentText().trimmed().isEmpty()) c.append({QStringLiteral("GHLBMC"), QStringLiteral("="), edGHLB00->currentText().trimmed()});
    if (!edCZLB00->currentText().trimmed().isEmpty()) c.append({QStringLiteral("BZ0000"), QStringLiteral("="), edCZLB00->currentText().trimmed()});
    if (!OperatorText().trimmed().isEmpty()) c.append({QStringLiteral("GHYXM0"), QStringLiteral("="), OperatorText().trimmed()});
    if (BranchValue() != u"0") c.append({QStringLiteral("YYID00"), QStringLiteral("="), BranchValue()});
    return c;
}

void TfrmMZSF_GHTJ00::ChooseGroups() {
    // the chooser works on a copy and is freed when it closes
    TfrmMZSF_GHGroupSetup chooser(this);
    // The chooser starts from the current order and selection, and SetOptions rebuilds this
    // window's list only on acceptance, so cancelling changes nothing. The new grouping takes
    // effect with the next run.
    chooser.SetOptions(Options());
    if (RunModal(chooser) == QDialog::Accepted) SetOptions(chooser.Options());
}

// Prints the grid as it stands, without querying again. The host's constructor sets the band and
// label names used in the callback, and the captions must be set before the preview opens. Any
// standard exception on the way ends in one general message.
void TfrmMZSF_GHTJ00::PrintStatistics() {
    try {
        TfrmMZSF_PrintGHDTJ host;
        host.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
        const TReportPeriod p = Period();
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计时间:") + regDashed(p.fromDate) + QStringLiteral(" 至 ") + regDashed(p.toDate));
        const QString title = registrationTitlePrefix(*this) + QStringLiteral("门诊挂号统计表");
        PreviewGridReportHost(host, [&](TGridReportHost& h) {
            PrintDBGridReport(grid, h, h.ColumnHeaderBandName, h.DetailBandName, h.TitleLabelName, title);
        }, false);
    } catch (const std::exception&) {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("系统出现故障!请稍后重试!"), IconError);
    }
}

// ---------------------------------------------------------------- group chooser

namespace {
// Drops only from the list itself, onto one of its options.
class GroupList : public QListWidget {
public:
    explicit GroupList(TfrmMZSF_GHGroupSetup* owner) : QListWidget(owner), owner_(owner) {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::InternalMove);
    }

protected:
    void dragMoveEvent(QDragMoveEvent* e) override {
        // Without this test, items dragged from another list could be shown as acceptable while
        // they pass over this one.
        if (e->source() != this) return e->ignore();
        QListWidget::dragMoveEvent(e);
    }
    void dropEvent(QDropEvent* e) override {
        // The dragged option is taken from the current item and not from the selection, because
        // several options can be selected at once. With no current item the row is -1, which
        // DropOption refuses.
        if (!owner_->DropOption(e->source(), currentItem() ? row(currentItem()) : -1, e->position().toPoint()))
            return e->ignore();
        // DropOption has already moved the item. If the drop reported a move, Qt's view would
        // remove the selected rows as the source of the drag, so the action is set to ignore while
        // the event itself is accepted.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
    }

private:
    TfrmMZSF_GHGroupSetup* owner_;
};
}  // namespace

TfrmMZSF_GHGroupSetup::TfrmMZSF_GHGroupSetup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_GHGroupSetup"));
    setWindowTitle(QStringLiteral("分组记数"));
    lstGroupBy = new GroupList(this);
    lstGroupBy->setObjectName(QStringLiteral("lstGroupBy"));
    lstGroupBy->setSelectionMode(QAbstractItemView::MultiSelection);
    BitBtn1 = new QPushButton(QStringLiteral("确定(&S)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("放弃(&Q)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("分组项目列表"), this));
    layout->addWidget(lstGroupBy);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmMZSF_GHGroupSetup::SetOptions(const QList<TRegistrationGroupOption>& options) {
    lstGroupBy->clear();
    for (const TRegistrationGroupOption& o : options) (new QListWidgetItem(o.option, lstGroupBy))->setSelected(o.selected);
}

// The same lookup as in the statistics window: the list gives order and selection, the program's
// list gives the columns. After an accepted dialog this result goes straight into that window's
// SetOptions.
QList<TRegistrationGroupOption> TfrmMZSF_GHGroupSetup::Options() const {
    const QList<TRegistrationGroupOption> all = RegistrationGroupOptions();
    QList<TRegistrationGroupOption> options;
    for (int i = 0; i < lstGroupBy->count(); ++i)
        for (TRegistrationGroupOption o : all)
            if (o.option == lstGroupBy->item(i)->text()) {
                o.selected = lstGroupBy->item(i)->isSelected();
                options << o;
            }
    return options;
}

// The point is in viewport coordinates, as itemAt expects. A drop on empty space has no target and
// is refused, so an option cannot be dragged past the last one that way. Dropping an option onto
// itself returns true but moves nothing.
bool TfrmMZSF_GHGroupSetup::DropOption(const QObject* source, int from, const QPoint& at) {
    // only an option of this list, dropped onto another option of it
    const QListWidgetItem* target = lstGroupBy->itemAt(at);
    if (source != lstGroupBy || !target || from < 0 || from >= lstGroupBy->count()) return false;
    MoveOption(from, lstGroupBy->row(target));
    return true;
}

// The target is the position the item has afterwards, counted once it has been taken out: moving A
// from 0 to 2 in A, B, C, D gives B, C, A, D. Invalid or equal positions do nothing. takeItem
// passes ownership to this function until insertItem gives it back, so nothing may return in
// between.
void TfrmMZSF_GHGroupSetup::MoveOption(int from, int to) {
    if (from < 0 || to < 0 || from >= lstGroupBy->count() || to >= lstGroupBy->count() || from == to) return;
    QListWidgetItem* item = lstGroupBy->takeItem(from);
    const bool selected = item->isSelected();
    lstGroupBy->insertItem(to, item);
    item->setSelected(selected);
}

// ---------------------------------------------------------------- print layout

TfrmMZSF_PrintGHDTJ::TfrmMZSF_PrintGHDTJ() {
    Report.title = QStringLiteral("打印");
    Report.pageWidthMm = 200;
    Report.pageHeightMm = 210;
    Report.landscape = false;
    Report.marginTopMm = 10, Report.marginLeftMm = 10, Report.marginRightMm = 10, Report.marginBottomMm = 4;
    Report.printIfEmpty = true;
    // PrintStatistics passes the title, header and detail names on to PrintDBGridReport, so they
    // must equal the names of the label and bands added below.
    TitleLabelName = QStringLiteral("QRLabel1");
    ColumnHeaderBandName = QStringLiteral("ColumnHeaderBand1");
    DetailBandName = QStringLiteral("DetailBand1");
    SummaryBandName = QStringLiteral("SummaryBand1");
    const double w = Report.printableWidth();
    ReportFontSpec titleFont;
    titleFont.family = QStringLiteral("宋体"), titleFont.pointSize = 14, titleFont.bold = true;
    ReportFontSpec font;
    font.family = QStringLiteral("宋体"), font.pointSize = 9;
    ReportBand& title = Report.addBand(ReportBand::Title, 16, QStringLiteral("TitleBand1"));
    title.add(ReportItem::MakeLabel(QStringLiteral("QRLabel1"), QRectF(0, 0.5, w, 6.5), QString(), titleFont, Qt::AlignCenter));
    title.add(ReportItem::MakeLabel(QStringLiteral("lblYY"), QRectF(0, 9, 120, 4.5), QString(), font, Qt::AlignLeft | Qt::AlignVCenter));
    // The label is 40 wide and starts at w - 40, so it ends at the right edge. The period text on
    // the same line ends at 120, so w must be at least 160 to keep the two apart.
    title.add(ReportItem::MakeLabel(QStringLiteral("QRLabel8"), QRectF(w - 40, 9, 40, 4.5), QStringLiteral("单位：元"), font,
                                    Qt::AlignRight | Qt::AlignVCenter));
    // The header and detail bands are added without items, since their columns depend on the grid
    // being printed.
    Report.addBand(ReportBand::ColumnHeader, 6.3, ColumnHeaderBandName);
    Report.addBand(ReportBand::Detail, 6.3, DetailBandName);
    ReportBand& sum = Report.addBand(ReportBand::Summary, 12, SummaryBandName);
    sum.newPageBefore = true;
    sum.add(ReportItem::MakeLabel(QStringLiteral("QRLabel9"), QRectF(2, 3, 22, 4.5), QStringLiteral("制表人签名："), font,
                                  Qt::AlignLeft | Qt::AlignVCenter));
    // The caption stays empty here; PrintStatistics fills it, and lblYY in the title band, by
    // name.
    sum.add(ReportItem::MakeLabel(QStringLiteral("lblSFY"), QRectF(24, 3, 30, 4.5), QString(), font, Qt::AlignLeft | Qt::AlignVCenter));
    sum.add(ReportItem::MakeLabel(QStringLiteral("QRLabel10"), QRectF(60, 3, 22, 4.5), QStringLiteral("复核员签名："), font,
                                  Qt::AlignLeft | Qt::AlignVCenter));
    sum.add(ReportItem::MakeLabel(QStringLiteral("lblFHY"), QRectF(82, 3, 30, 4.5), QString(), font, Qt::AlignLeft | Qt::AlignVCenter));
}

// The constructor does not fill the lists itself, so code that creates this window in another way
// has to call SetUpDefaults and FillLists too. No query is started by this function; the window is
// returned ready for input.
KAVREL_REGISTER_WINDOW(TfrmMZSF_GHQK00_BB, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_GHQK00_BB;
    w->SetUpDefaults();
    w->FillLists();
    return static_cast<QWidget*>(w);
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_GHTJ00, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_GHTJ00;
    w->SetUpDefaults();
    w->FillLists();
    return static_cast<QWidget*>(w);
});
