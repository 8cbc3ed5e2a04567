/*
 * Builds three outpatient income windows on the shared report frame: two by department and one by
 * item with a column for each fee class. Each window hands the frame a declaration whose lambdas
 * do the work: one runs a stored procedure and returns the select over the batch it wrote, one
 * reads the captions or sums that go with it, and one titles and hides the grid's columns. They
 * pass their results on through the window's members, so batch id, level and fee classes must be
 * set by the run before the later steps read them. The prints use the grid as the last run left
 * it, with the column count or titles stored then.
 */
#include "reports/incomereports.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "printing/printgrid.h"
#include "printing/templatebands.h"
#include "printing/templateeditor.h"
#include "reports/splitprint.h"
#include "shell/windowregistry.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

namespace {
const QString kIncomeMoney = QStringLiteral("#,##0.00");

QString incomeToday() { return AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")); }

TExpandComboBox* incomeList(QWidget* parent, const QString& name) {
    auto* c = new TExpandComboBox(parent);
    c->setObjectName(name);
    c->setMinimumContentsLength(8);
    return c;
}

// Passing `label` gives the caller the caption widget back, needed where the caption is hidden or
// shown together with its list; the other callers leave it null.
void incomeAddList(QHBoxLayout* row, QWidget* parent, const QString& caption, QWidget* w, QLabel** label = nullptr) {
    auto* l = new QLabel(caption, parent);
    row->addWidget(l);
    row->addWidget(w);
    if (label) *label = l;
}

void incomeFillLevels(TExpandComboBox* c, const QStringList& names) {
    c->clear();
    c->addItems(names);
    // Values run parallel to the names and equal the list index. LevelChanged tests the index
    // while the run sends the value, so the two agree only as long as this order stays 0, 1, 2.
    c->setValues({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    c->setCurrentIndex(0);
}

// The number after a value column's prefix ("SFXM07" 7, "SFXM120" 120); -1 for another field.
int incomeColumnNumber(const QString& field, const QString& prefix) {
    // The case is ignored because PostgreSQL returns unquoted column names in lower case, so
    // "sfxm07" has to match as well.
    if (!field.startsWith(prefix, Qt::CaseInsensitive)) return -1;
    bool ok = false;
    // The conversion is decimal, so a leading zero does no harm: "08" gives 8. A bare prefix or a
    // suffix with letters fails and gives -1, which callers take as "not a value column".
    const int n = field.mid(prefix.size()).toInt(&ok);
    return ok ? n : -1;
}

// The period and the statistic of a department-income run.
StoredProc incomeDepartmentProc(const ReportWindow& w, int level, const QString& category, const QString& item) {
    // Holds what both department reports send alike. The caller still has to add the AD_ID0000
    // output and the messages, plus any input of its own, before running the procedure.
    const TReportPeriod p = w.Period();
    StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_KSSRTJ"), p);
    proc.In(QStringLiteral("AS_TJLB00"), level)
        .In(QStringLiteral("AS_BRLB00"), category)
        .In(QStringLiteral("AS_HSXMBH"), item);
    return proc;
}

// The value column's visible columns (what the split print counts).
int incomeShownColumns(const TDBGridEh* grid) {
    // Has to be called after the columns without caption are hidden, since hidden columns must not
    // push a narrow report into the split print.
    int n = 0;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->Visible()) ++n;
    return n;
}

// Measured by the digit 0 of the grid's own font plus 8 pixels of margin: 15 characters at 7
// pixels a digit give 113.
void incomeWidthInCharacters(TDBGridEh* grid, TColumnEh* col, int characters) {
    col->SetWidth(characters * grid->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8);
}

}  // namespace

// Refills a list from a query with an optional leading entry. Items and Values() are appended in
// pairs, so the value at a position belongs to the item at that position; adding to one without
// the other would shift every later value. Database errors go to the caller, with the leading
// entry already in place.
void FillListFromSql(TExpandComboBox* list, const QString& first, const QString& firstValue, const QString& sql,
                     const QString& itemField, const QString& valueField) {
    list->clear();
    list->Values().clear();
    // Null and empty differ here: a null text adds no leading entry, while a blank such as " "
    // does, together with its value.
    if (!first.isNull()) {
        list->addItem(first);
        list->Values() << firstValue;
    }
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(sql);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        list->addItem(q.FieldByName(itemField).AsString().trimmed());
        list->Values() << q.FieldByName(valueField).AsString().trimmed();
    }
    q.Close();
    // Selects the leading entry, or the first row when there is none; a list that stayed empty
    // gets no selection.
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

// Maps value column numbers to names for one batch. BM_GHKSTJ_KSDY00 holds, for each column the
// batch uses, its number and the code it stands for; the level decides where that code is looked
// up: invoice items for 0, first-level items for 1, second-level items otherwise. The level must
// therefore be the one the batch was run with.
QMap<int, QString> ReadIncomeColumnCaptions(DbQuery& q, qint64 batch, int level) {
    // min() makes each lookup return a single value even when a code has several names; without it
    // PostgreSQL would reject a subselect that yields more than one row.
    QString name;
    if (level == 0)
        name = QStringLiteral("(select min(f.XMMC00) from BM_FPXM00 f where f.BH0000::text = trim(k.GHKSMC))");
    else if (level == 1)
        name = QStringLiteral("(select min(v.HSXMMC) from VW_BM_YJHSXM v where v.YJHSBH = trim(k.GHKSMC))");
    else
        name = QStringLiteral("(select min(v.HSXMMC) from VW_BM_EJHSXM v where v.EJHSBH = trim(k.GHKSMC))");
    q.Close();
    q.SetSql(QStringLiteral("select k.GHKSBH, ") + name +
             QStringLiteral(" as MC from BM_GHKSTJ_KSDY00 k where k.ID0000 = :id and k.GHKSBH is not null"));
    q.Bind(QStringLiteral("id"), batch);
    q.Open();
    QMap<int, QString> captions;
    for (; !q.Eof(); q.Next()) {
        const QString caption = q.Field(1).AsString().trimmed();
        // A code without a name is left out of the map. The later lookup then returns an empty
        // caption, and that is what hides the column. If a number came twice, the last row read
        // would win.
        if (!caption.isEmpty()) captions.insert(q.Field(0).AsInteger(), caption);
    }
    q.Close();
    return captions;
}

QString TIncomeLine::Text() const {
    return QStringLiteral("现金收入：") + GeneralNumberText(cash) + QStringLiteral("        持卡收入：") +
           GeneralNumberText(Card()) + QStringLiteral("      医保收入:") + GeneralNumberText(insurance);
}

// Sums the fees of a period in one pass with three filters. Take 100 settled with JFLBID 0 and no
// YBDJH0, 50 settled with a YBDJH0 other than '0', and 30 with JZDH00 0: cash is 100, insurance 50
// and the overall sum 180. The 30 has no settlement to join, so it counts in the last sum alone.
TIncomeLine ReadIncomeLine(DbQuery& q, const TReportPeriod& period, const QString& category) {
    DbBinds binds;
    QString sql = QStringLiteral(
        "select coalesce(sum(A.HJJE00) filter (where A.JFLBID = 0 and A.JZDH00 <> 0 and coalesce(J.YBDJH0, '0') = '0'), 0),"
        " coalesce(sum(A.HJJE00) filter (where J.YBDJH0 <> '0'), 0), coalesce(sum(A.HJJE00), 0)"
        " from SF_BRFY00 A left join sf_jzb000 J on J.JZDH00 = A.JZDH00 and A.JZDH00 <> 0");
    // Empty and "-1", the value of the list's all-patients entry, both mean no restriction. Any
    // other category joins the patient table, and this inner join drops the fees of patients
    // outside the category.
    if (!category.isEmpty() && category != u"-1") {
        sql += QStringLiteral(" join BM_BRXXB0 P on P.BRID00 = A.BRID00 and P.YBLB00 = cast(:lb as varchar)");
        binds.append({QStringLiteral("lb"), category});
    }
    // "where true" gives the period condition something to follow, as its text continues an
    // existing where clause. Condition() also adds its parameters to `binds`, which is why binding
    // waits until the statement is complete.
    sql += QStringLiteral(" where true") + period.Condition(QStringLiteral("A.CZRQ00"), QStringLiteral("A.CZSJ00"), binds);
    q.Close();
    q.SetSql(sql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
    q.Open();
    TIncomeLine line;
    // The fields are read by position, so the order of the three sums in the select has to stay
    // cash, insurance, all.
    line.cash = Money::parse(q.Field(0).AsString());
    line.insurance = Money::parse(q.Field(1).AsString());
    line.all = Money::parse(q.Field(2).AsString());
    q.Close();
    return line;
}

// The income reports' window: the cut-off period, the whole day when there are no cut-off rows,
// a changed date taking its cut-off and turning the prints off; the result read as it comes.
TReportSpec incomeSpec(const QString& objectName, const QString& caption, const QString& periodCaption) {
    TReportSpec s;
    s.objectName = objectName;
    s.caption = caption;
    s.rule = TPeriodRule::C;
    s.otherwise = TPeriodRule::D;
    s.followCutoff = true;
    s.designedFromTime = QTime(0, 0, 0);
    s.designedToTime = QTime(23, 59, 59);
    s.periodCaption = periodCaption;
    s.designedColumns = false;
    s.writesResults = true;
    s.showQueryError = true;  // a database error in its own box, the prints off
    return s;
}

// ---------------------------------------------------------------- department income

TReportSpec departmentIncomeSpec(TFrmZYSF_KSHSXMSR* self) {
    // Called from the constructor's initialiser list, before the base window and the widgets
    // exist. `self` may be captured here but not dereferenced; its members are first touched when
    // the frame calls the lambdas.
    TReportSpec s = incomeSpec(QStringLiteral("FrmZYSF_KSHSXMSR"), QStringLiteral("门诊科室收入报表"), QStringLiteral("操作日期:"));
    s.branchAll = QStringLiteral("全部");
    s.branchCaption = QStringLiteral("医院简称:");
    // These are the fixed columns. The SFXM value columns are not declared, because which of them
    // a run uses, and under what caption, is known after the run.
    s.columns = {{QStringLiteral("BMBH00"), QString(), 10, {}, false},
                 {QStringLiteral("BMMC00"), QStringLiteral("科  室"), 20},
                 {QStringLiteral("XMHJ00"), QStringLiteral("合 计"), 15},
                 {QStringLiteral("YPHJ00"), QStringLiteral("人 次"), 15, QStringLiteral("#,##0")}};
    s.writesResults = true;
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const int level = self->edJBMC00->CurrentValue().toInt();
        // The invoice level sends "00" whatever entry the disabled item list still shows. The
        // accounting levels send the chosen code, and "00" when the choice has no value.
        const QString item = level == 0 ? QStringLiteral("00")
                                        : (self->ExpandComboBox2->CurrentValue().isEmpty() ? QStringLiteral("00")
                                                                                             : self->ExpandComboBox2->CurrentValue());
        StoredProc proc = incomeDepartmentProc(w, level, self->ECB_brlb->CurrentValue(), item);
        proc.In(QStringLiteral("AS_YYID00"), w.BranchValue())
            .In(QStringLiteral("as_XSFS00"), self->RBBF->isChecked() ? QStringLiteral("1") : QStringLiteral("0"))
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        // A failed procedure returns before batch_ and level_ are changed, so they keep describing
        // the last batch that was written.
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊科室收入统计失败!"))) return std::nullopt;
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        // Keeps the level this batch was made with. The caption read needs it to pick the right
        // name table, and the list itself can be changed at any time.
        self->level_ = level;
        QString columns;
        // Names SFXM01 to SFXM75 and SFXM87 to SFXM98, 87 columns in all, skipping 76 to 86. The
        // number is padded to two digits, so 7 becomes SFXM07.
        for (int i = 1; i <= 98; ++i)
            if (i < 76 || i > 86) columns += QStringLiteral(", A.SFXM%1").arg(i, 2, 10, QLatin1Char('0'));
        TReportSql r;
        // BMBH00 999999999 is labelled as the total and 0 as the others; a number unknown to
        // BM_BMBM00 gets a label of its own instead of a blank. PostgreSQL sorts nulls last in
        // ascending order, so rows without a department entry follow the known ones, and among
        // them 0 comes before 999999999, which puts the total at the end.
        r.sql = QStringLiteral("select A.BMBH00, case A.BMBH00 when 999999999 then '总 计' when 0 then '其 它'"
                               " else coalesce(B.BMMC00, '无对应科室') end as BMMC00, A.XMHJ00, A.YPHJ00") +
                columns +
                QStringLiteral(" from BM_YYSFTJ A left join BM_BMBM00 B on B.BMBH00 = A.BMBH00"
                               " where A.ID0000 = :lvID0000 order by B.PXXH00, A.BMBH00");
        r.binds.append({QStringLiteral("lvID0000"), self->batch_});
        return r;
    };
    // Depends on the batch_ and level_ just set by the run. The income line does not come from the
    // batch: it is summed from the fee rows for the window's period and patient category.
    s.alsoRead = [self](ReportWindow& w, DbQuery& q) {
        self->captions_ = ReadIncomeColumnCaptions(q, self->batch_, self->level_);
        self->line_ = ReadIncomeLine(q, w.Period(), self->ECB_brlb->CurrentValue());
    };
    // Walks the columns the result brought and passes over those that are no SFXM column. With
    // captions for 1 and 3 alone, SFXM01 and SFXM03 are titled and shown while SFXM02 and the rest
    // are hidden.
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        for (int i = 0; i < g->ColumnCount(); ++i) {
            TColumnEh* col = g->Columns(i);
            const int n = incomeColumnNumber(col->FieldName(), QStringLiteral("SFXM"));
            if (n < 0) continue;
            const QString caption = self->captions_.value(n);
            col->SetTitle(caption);
            incomeWidthInCharacters(g, col, 15);
            col->SetVisible(!caption.isEmpty());
        }
        FitReportColumns(g);
        self->records_ = w.qryResult->RecordCount();
        // Taken last, after the hiding, because Print decides between the split sheet and the
        // plain grid by this count.
        self->gridColumns_ = incomeShownColumns(g);
        self->P_ts->setText(self->line_.Text());
    };
    s.ownListPrint = [self](ReportWindow&) { self->Print(); };
    s.specialTitle = [self](const ReportWindow& w) {
        // The level goes into the title since the same departments give different value columns at
        // each level.
        return w.BranchPrefix() + w.Spec().caption + u'(' + self->LevelText() + u')';
    };
    s.specialPeriod = [](const ReportWindow& w) { return w.Spec().periodCaption + w.Period().Text(); };
    return s;
}

// Creates the lists and buttons the declaration's lambdas read. The lists stay without database
// entries until FillLists runs.
TFrmZYSF_KSHSXMSR::TFrmZYSF_KSHSXMSR(QMdiArea* area) : ReportWindow(departmentIncomeSpec(this), area) {
    edJBMC00 = incomeList(this, QStringLiteral("edJBMC00"));
    ECB_brlb = incomeList(this, QStringLiteral("ECB_brlb"));
    ExpandComboBox2 = incomeList(this, QStringLiteral("ExpandComboBox2"));
    RBQB = new QRadioButton(QStringLiteral("显示所有项目"), this);
    RBQB->setObjectName(QStringLiteral("RBQB"));
    RBBF = new QRadioButton(QStringLiteral("显示有费用项目"), this);
    RBBF->setObjectName(QStringLiteral("RBBF"));
    RBBF->setChecked(true);
    incomeAddList(ExtraRow(), this, QStringLiteral("核算级别："), edJBMC00);
    incomeAddList(ExtraRow(), this, QStringLiteral("病人类别："), ECB_brlb);
    incomeAddList(ExtraRow(), this, QStringLiteral("核算项目:"), ExpandComboBox2, &lbHSXM);
    ExtraRow()->addWidget(RBQB);
    ExtraRow()->addWidget(RBBF);
    ExtraRow()->addStretch();
    incomeFillLevels(edJBMC00, {QStringLiteral("票据项目"), QStringLiteral("一级核算"), QStringLiteral("二级核算")});
    P_ts = new QLabel(this);
    P_ts->setObjectName(QStringLiteral("P_ts"));
    BottomRow()->addWidget(P_ts);
    // Connected after the levels were filled, so filling does not trigger it; the direct call
    // below then sets the starting state, with the item list disabled at level 0.
    connect(edJBMC00, &QComboBox::currentIndexChanged, this, [this] { LevelChanged(); });
    LevelChanged();
    // a changed period leaves the result but not its prints
    for (QDateEdit* d : {edFromDate, edToDate})
        connect(d, &QDateEdit::dateChanged, this, [this] { BtnTSDY->setEnabled(false); });
    for (QTimeEdit* t : {edFromTime, edToTime})
        connect(t, &QTimeEdit::timeChanged, this, [this] { BtnTSDY->setEnabled(false); });
}

// Reads the patient categories and the first-level items. The values of the leading entries, "-1"
// and "00", are the codes for no restriction that the run and the income line work with. If the
// first read throws, the item list is not filled either; the run replaces an empty item value by
// "00".
void TFrmZYSF_KSHSXMSR::FillLists() {
    try {
        FillListFromSql(ECB_brlb, QStringLiteral("所有病人"), QStringLiteral("-1"),
                        QStringLiteral("select YBLB00, YBMC00 from IC_YBBRLB order by YBLB00, FBBH00"),
                        QStringLiteral("YBMC00"), QStringLiteral("YBLB00"));
        FillListFromSql(ExpandComboBox2, QStringLiteral(" "), QStringLiteral("00"),
                        QStringLiteral("select distinct HSXMMC as XMMC00, YJHSBH as BH0000 from VW_BM_YJHSXM order by BH0000"),
                        QStringLiteral("XMMC00"), QStringLiteral("BH0000"));
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
    BtnQuery->setFocus();
}

// At the invoice level the item list is disabled but stays visible, and its caption alone is
// hidden. The chosen entry is kept for a return to an accounting level; the run does not send it
// meanwhile.
void TFrmZYSF_KSHSXMSR::LevelChanged() {
    const bool accounting = edJBMC00->currentIndex() > 0;
    ExpandComboBox2->setEnabled(accounting);
    lbHSXM->setVisible(accounting);
}

QString TFrmZYSF_KSHSXMSR::LevelText() const { return edJBMC00->currentText(); }

// Sends the grid to the split sheet or to the ordinary grid print, depending on the visible
// columns counted after the run. Both share the title with patient category and level; the split
// sheet puts the hospital's short name before it, the plain print the branch prefix.
void TFrmZYSF_KSHSXMSR::Print() {
    const QString title = QStringLiteral("门诊科室收入报表(") + ECB_brlb->currentText() + QStringLiteral(")(") + LevelText() + u')';
    if (UseSplitPrint(gridColumns_)) {
        TSplitPrint s = SplitPrintOfParameters();
        s.title = LoginSession.HospitalShortName.trimmed() + title;
        s.period = QStringLiteral("统计时间:") + Period().Text();
        s.signature = QStringLiteral("分管领导:       科主任:       制单:       出纳:       会计:        复核:       制表时间:");
        // Gives the split sheet each record's department name, looked up by field name in the
        // result and not through the grid's columns.
        s.rowLabel = [this](int record) { return qryResult->DisplayText(record, QStringLiteral("BMMC00")); };
        PrintSplitSheet(F1Book1, grid, s);
        return;
    }
    PrintGrid(grid, BranchPrefix() + title, QStringLiteral("统计时间:") + Period().Text(),
              QStringLiteral("制单：       出纳：       会计：        复核：       制表时间:") + incomeToday(), QString());
}

// ---------------------------------------------------------------- specific departments

TReportSpec specificIncomeSpec(TFrmMZSF_KSHSXMSR_TD* self) {
    // Same procedure as the department report, but without its branch and display inputs, and with
    // a result that carries the whole batch record. As there, `self` is captured and not yet
    // usable.
    TReportSpec s = incomeSpec(QStringLiteral("FrmMZSF_KSHSXMSR_TD"), QStringLiteral("特定门诊科室收入报表"),
                               QStringLiteral("操作日期:"));
    s.specialPrint = false;
    s.footerRow = true;  // the total is the result's own row: the footer row stays empty
    // The query returns B.* and the sort field, so the columns that serve keys and ordering are
    // declared here just to keep them hidden.
    s.columns = {{QStringLiteral("BMBH00"), QString(), 10, {}, false},
                 {QStringLiteral("ID0000"), QString(), 10, {}, false},
                 {QStringLiteral("BMXZSX"), QString(), 10, {}, false},
                 {QStringLiteral("XH0000"), QString(), 10, {}, false},
                 {QStringLiteral("CJSJ00"), QString(), 10, {}, false},
                 {QStringLiteral("BMMC00"), QStringLiteral("科  室"), 20},
                 {QStringLiteral("XMHJ00"), QStringLiteral("合 计"), 15, kIncomeMoney},
                 {QStringLiteral("YPHJ00"), QStringLiteral("人 次"), 15}};
    // The SFXM columns have no declaration that could hold a format, so they get the money format
    // by their name; an empty string leaves the other fields as declared.
    s.fieldFormat = [](const QString& field) { return incomeColumnNumber(field, QStringLiteral("SFXM")) >= 0 ? kIncomeMoney : QString(); };
    s.writesResults = true;
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const int level = self->edJBMC00->CurrentValue().toInt();
        const QString chosen = self->edhsxm00->CurrentValue();
        StoredProc proc = incomeDepartmentProc(w, level, self->ECB_brlb->CurrentValue(),
                                               chosen.isEmpty() ? QStringLiteral("00") : chosen);
        proc.Out(QStringLiteral("AD_ID0000")).Messages();
        // As in the department report, batch_ and level_ change after a successful procedure and
        // not before, so the caption read never mixes two runs.
        if (!RunReportProcedure(w, q, proc, QStringLiteral("科室核算项目统计失败!"))) return std::nullopt;
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        self->level_ = level;
        // A row without a department, which is how the total arrives, is named by the coalesce.
        // Sorting is by BMXZ00 as a number, and null or non-numeric text counts as -1: "3", "12"
        // and "x" come out as 12, 3, -1, where text order would put "3" first. PostgreSQL puts
        // nulls first in descending order, so a row without a department leads the others at -1.
        TReportSql r;
        // the batch id is a number of our own, written into the text as one
        r.sql = QStringLiteral("select coalesce(A.BMMC00, '合计') as BMMC00,"
                               " case when A.BMXZ00 ~ '^-?[0-9]+$' then A.BMXZ00::numeric else -1 end as BMXZSX, B.*"
                               " from BM_YYSFTJ B left join BM_BMBM00 A on A.BMBH00 = B.BMBH00"
                               " where B.ID0000 = %1 order by BMXZSX desc, A.BMBH00 desc")
                    .arg(self->batch_);
        return r;
    };
    // Fills one of two caption sources for afterRun. At the accounting levels the batch's own
    // caption map is enough; at level 0 the invoice items are read by number as well.
    s.alsoRead = [self](ReportWindow&, DbQuery& q) {
        self->captions_ = ReadIncomeColumnCaptions(q, self->batch_, self->level_);
        // Cleared before the early return, so a run at an accounting level does not keep the items
        // of an earlier one.
        self->invoiceItems_.clear();
        if (self->level_ != 0) return;
        q.Close();
        // Grouping leaves one name for each number, the smallest when there are several.
        q.SetSql(QStringLiteral("select BH0000, min(XMMC00) from BM_FPXM00 where BH0000 is not null group by BH0000"));
        q.Open();
        for (; !q.Eof(); q.Next()) self->invoiceItems_.insert(q.Field(0).AsInteger(), q.Field(1).AsString().trimmed());
        q.Close();
    };
    // A value column has to pass two tests to stay visible: it needs a caption, and at least one
    // record must show text in it. The other columns take the second test alone, except the first
    // field, which stays as it is.
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        const TGridQuery* rows = w.qryResult;
        for (int i = 0; i < g->ColumnCount(); ++i) {
            TColumnEh* col = g->Columns(i);
            const int n = incomeColumnNumber(col->FieldName(), QStringLiteral("SFXM"));
            if (n >= 0) {
                // invoice items by the digits as they stand, the accounting levels by the caption map
                const QString caption = self->level_ == 0 ? self->invoiceItems_.value(n) : self->captions_.value(n);
                col->SetTitle(caption);
                incomeWidthInCharacters(g, col, 15);
                col->SetVisible(!caption.isEmpty());
            }
            // a field no row fills is hidden (from the second field on)
            if (i == 0 || !col->Visible()) continue;
            // The search stops at the first record with text. A displayed zero counts as filled;
            // blank cells do not. With no records nothing is filled, so every column after the
            // first ends up hidden.
            bool filled = false;
            for (int r = 0; r < rows->RecordCount() && !filled; ++r)
                filled = !rows->DisplayText(r, col->FieldName()).trimmed().isEmpty();
            if (!filled) col->SetVisible(false);
        }
        // the first field is the department; the record's own copy of the name is the second
        self->records_ = rows->RecordCount();
        // Counted after both hiding tests; Print passes the number on to choose the split sheet.
        self->gridColumns_ = incomeShownColumns(g);
    };
    s.ownListPrint = [self](ReportWindow&) { self->Print(); };
    return s;
}

// The item list starts hidden because filling the levels selects level 0 and the connection to
// LevelChanged is made afterwards, so nothing else would hide it at the start.
TFrmMZSF_KSHSXMSR_TD::TFrmMZSF_KSHSXMSR_TD(QMdiArea* area) : ReportWindow(specificIncomeSpec(this), area) {
    edJBMC00 = incomeList(this, QStringLiteral("edJBMC00"));
    ECB_brlb = incomeList(this, QStringLiteral("ECB_brlb"));
    edhsxm00 = incomeList(this, QStringLiteral("edhsxm00"));
    incomeAddList(ExtraRow(), this, QStringLiteral("核算级别:"), edJBMC00);
    incomeAddList(ExtraRow(), this, QStringLiteral("病人类别："), ECB_brlb);
    incomeAddList(ExtraRow(), this, QStringLiteral("核算项目:"), edhsxm00, &lbHSXM);
    ExtraRow()->addStretch();
    incomeFillLevels(edJBMC00, {QStringLiteral("票据项目"), QStringLiteral("一级核算"), QStringLiteral("二级核算")});
    edhsxm00->hide();
    lbHSXM->hide();
    connect(edJBMC00, &QComboBox::currentIndexChanged, this, [this] { LevelChanged(); });
}

// Loads the patient categories alone. The item list depends on the level and is read by
// LevelChanged when an accounting level is chosen.
void TFrmMZSF_KSHSXMSR_TD::FillLists() {
    try {
        FillListFromSql(ECB_brlb, QStringLiteral("所有病人"), QStringLiteral("-1"),
                        QStringLiteral("select YBLB00, YBMC00 from IC_YBBRLB order by YBLB00, FBBH00"),
                        QStringLiteral("YBMC00"), QStringLiteral("YBLB00"));
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
    BtnQuery->setFocus();
}

// Shows the item list for the accounting levels and reads it anew on every change. The refill
// selects the blank entry with "00", so a choice made at one level is not carried over to the
// other, where its code would not fit. A database error is reported and leaves the list visible.
void TFrmMZSF_KSHSXMSR_TD::LevelChanged() {
    const int level = edJBMC00->currentIndex();
    if (level <= 0) {
        edhsxm00->hide();
        lbHSXM->hide();
        return;
    }
    edhsxm00->show();
    lbHSXM->show();
    try {
        // the second level's entries pass their item code (the procedure selects by code)
        FillListFromSql(edhsxm00, QStringLiteral("  "), QStringLiteral("00"),
                        level == 1 ? QStringLiteral(" select  distinct b.BH0000,b.HSXMMC  from  BM_YYHSXM A,BM_YYHSXM B"
                                                    "  where  SUBSTR(A.BH0000,1,2)=B.BH0000 order by b.BH0000")
                                   : QStringLiteral(" select  a.*  from  BM_YYHSXM A,BM_YYHSXM B"
                                                    "  where  SUBSTR(A.BH0000,1,4)=B.BH0000 order by a.BH0000"),
                        QStringLiteral("HSXMMC"), QStringLiteral("BH0000"));
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取核算项目失败"), e.message());
    }
}

// Chooses between split sheet and grid print like the department report. The patient category and
// the level appear in the title of the grid print, while the split sheet carries the short title.
void TFrmMZSF_KSHSXMSR_TD::Print() {
    const QString hospital = LoginSession.HospitalShortName.trimmed();
    if (UseSplitPrint(gridColumns_)) {
        TSplitPrint s = SplitPrintOfParameters();
        s.title = hospital + QStringLiteral("门诊科室收入报表");
        s.period = QStringLiteral("统计时间:") + Period().Text();
        s.signature = QStringLiteral("分管领导:       科主任:       制单:       出纳:       会计:        复核:       制表时间:");
        // Read by position, because the select puts the department name first and B.* may add
        // fields of the same name behind it. Moving BMMC00 in that select would change the row
        // labels.
        s.rowLabel = [this](int record) { return qryResult->Field(record, 0).AsString(); };
        PrintSplitSheet(F1Book1, grid, s);
        return;
    }
    PrintGrid(grid,
              hospital + QStringLiteral("门诊科室收入报表(") + ECB_brlb->currentText() + QStringLiteral(")(") +
                  edJBMC00->currentText() + u')',
              QStringLiteral("统计时间:") + Period().Text(),
              QStringLiteral("制单：       出纳：       会计：        复核：       制表时间:") + incomeToday(), QString());
}

// ---------------------------------------------------------------- daily income

QList<TFeeClassColumn> ReadFeeClassColumns(DbQuery& q) {
    // The order of this list carries meaning: afterRun gives the first entry to GHKS06, the second
    // to GHKS07 and so on. Filter and sorting must therefore match the order in which the
    // procedure fills its columns.
    q.Close();
    q.SetSql(QStringLiteral("SELECT FBBH00, FBMC00 FROM BM_BRFBB0 WHERE FBBH00 NOT IN (1,3) order by FBBH00"));
    q.Open();
    QList<TFeeClassColumn> classes;
    for (; !q.Eof(); q.Next()) classes.append({q.Field(0).AsInteger(), q.Field(1).AsString().trimmed()});
    q.Close();
    return classes;
}

// Builds the text under the daily grid from two sums, the insurance documents of the period and
// the settlements of the remaining fee classes. Each statement gets its own bind list, since
// Condition() adds the parameters for the statement it is built into.
QString ReadInsuranceLine(DbQuery& q, const TReportPeriod& period) {
    DbBinds binds;
    q.Close();
    q.SetSql(QStringLiteral("select coalesce(sum(A.GRZHZF), 0), coalesce(sum(A.TCJJZF), 0), coalesce(sum(A.SBGRZH), 0),"
                            " coalesce(sum(A.SBTCJJ), 0), coalesce(sum(A.GWYBZ0), 0), coalesce(sum(A.ZFJE00), 0)"
                            " from VW_SF_JSBBXX A where A.YBDJH0 <> '0'") +
             period.Condition(QStringLiteral("A.JZRQ00"), QStringLiteral("A.JZSJ00"), binds));
    for (const auto& b : binds) q.Bind(b.first, b.second);
    q.Open();
    // Reads from the query's open row, so every use of it has to come before the Close() that
    // follows.
    const auto f = [&](int i) { return Money::parse(q.Field(i).AsString()).format(QStringLiteral("0.00")); };
    QString line = QStringLiteral("医保帐户:") + f(0) + QStringLiteral("  医保统筹:") + f(1) + QStringLiteral("  商保帐户:") + f(2) +
                   QStringLiteral("  商保基金:") + f(3) + QStringLiteral("  公务员补助:") + f(4) + QStringLiteral("  个人自付:") + f(5);
    q.Close();
    DbBinds binds2;
    // the documents carry no self-paid part of their own: their settlements' (each counted once)
    q.SetSql(QStringLiteral("select coalesce(sum(J.ZFJE00), 0) from sf_jzb000 J where J.JZDH00 in"
                            " (select A.JZDH00 from SF_BRFY00 A where A.JZDH00 <> 0 and coalesce(A.BRFB00, 0) not in (1, 3)") +
             period.Condition(QStringLiteral("A.CZRQ00"), QStringLiteral("A.CZSJ00"), binds2) + u')');
    for (const auto& b : binds2) q.Bind(b.first, b.second);
    q.Open();
    line += QStringLiteral("  其他自付:") + Money::parse(q.Field(0).AsString()).format(QStringLiteral("0.00"));
    q.Close();
    return line;
}

// The parameter value "N" selects SP_SF_MZSRTJHSXM and any other value SP_SF_KCDWFY. The run
// builds one parameter list for both, so the two procedures have to accept the same inputs and
// outputs.
QString TFrmMZSF_MZRSRBB::ProcedureName() const {
    return GetCS(QStringLiteral("SF_MZRBBSFKCDWTJFY"), QStringLiteral("N")) == u"N" ? QStringLiteral("SP_SF_MZSRTJHSXM")
                                                                                    : QStringLiteral("SP_SF_KCDWFY");
}

TReportSpec dailyIncomeSpec(TFrmMZSF_MZRSRBB* self) {
    TReportSpec s = incomeSpec(QStringLiteral("FrmMZSF_MZRSRBB"), QStringLiteral("门诊日收入报表"), QStringLiteral("统计日期"));
    // These names are the aliases of the run's select. Their GHKS origins are renamed there, which
    // keeps them out of afterRun's search for fee-class columns.
    s.columns = {{QStringLiteral("MC0000"), QStringLiteral("项    目"), 11},
                 {QStringLiteral("HJJE00"), QStringLiteral("合 计"), 12, kIncomeMoney},
                 {QStringLiteral("XJJE00"), QStringLiteral("现金结算"), 11, kIncomeMoney},
                 {QStringLiteral("YJJJE0"), QStringLiteral("IC卡结算"), 11, kIncomeMoney},
                 {QStringLiteral("YBJE00"), QStringLiteral("医保结算"), 11, kIncomeMoney},
                 {QStringLiteral("JMJE00"), QStringLiteral("减免金额"), 11, kIncomeMoney}};
    s.fieldFormat = [](const QString& field) { return incomeColumnNumber(field, QStringLiteral("GHKS")) >= 0 ? kIncomeMoney : QString(); };
    s.writesResults = true;
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        // Sends 0, 1 or 2 in the order of the list; any index other than the first two, including
        // no selection, counts as 2.
        const int kind = self->ComboBox1->currentIndex() == 0 ? 0 : self->ComboBox1->currentIndex() == 1 ? 1 : 2;
        StoredProc proc = PeriodProcedure(self->ProcedureName(), p);
        proc.In(QStringLiteral("AS_TJXMLB"), kind)
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊日收入失败,请稍侯再试!"))) return std::nullopt;
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        // Read on the first successful run and kept for the life of the window, so a fee class
        // added later appears when the window is opened again. afterRun dereferences the value
        // unchecked and relies on this line having run.
        if (!self->classes_) self->classes_ = ReadFeeClassColumns(q);
        QString categories;
        // Takes GHKS06 to GHKS20, room for fifteen fee classes; afterRun hides the ones that have
        // no class.
        for (int i = 6; i <= 20; ++i) categories += QStringLiteral(", A.GHKS%1").arg(i, 2, 10, QLatin1Char('0'));
        // Invoice items and accounting items live in different tables, hence the choice by kind.
        // min() keeps the subselect to one value when a code has several names.
        const QString name = kind == 0 ? QStringLiteral("(select min(B.XMMC00) from BM_FPXM00 B where B.BH0000::text = A.GHRQ00)")
                                       : QStringLiteral("(select min(B.HSXMMC) from BM_YYHSXM B where B.BH0000 = A.GHRQ00)");
        TReportSql r;
        // GHRQ00 carries the item code here, with '99999' marking the total row. GHKS02 to GHKS05
        // and GHKS99 get the names of the declared columns, and GHKS01 gives the row order.
        r.sql = QStringLiteral("select case when A.GHRQ00 = '99999' then '合  计' else ") + name +
                QStringLiteral(" end as MC0000, A.GHKS02 as HJJE00, A.GHKS03 as XJJE00, A.GHKS04 as YJJJE0,"
                               " A.GHKS05 as YBJE00") +
                categories +
                QStringLiteral(", A.GHKS99 as JMJE00 from BM_GHKSTJ A where A.ID0000 = :lvID0000 order by A.GHKS01");
        r.binds.append({QStringLiteral("lvID0000"), self->batch_});
        return r;
    };
    s.alsoRead = [self](ReportWindow& w, DbQuery& q) { self->insurance_ = ReadInsuranceLine(q, w.Period()); };
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        // Reset to ten empty titles, one for each fee-class heading the print template can fill,
        // so that nothing remains from an earlier run.
        self->titles_ = QStringList(10, QString());
        const QList<TFeeClassColumn>& classes = *self->classes_;
        for (int i = 0; i < g->ColumnCount(); ++i) {
            TColumnEh* col = g->Columns(i);
            const int n = incomeColumnNumber(col->FieldName(), QStringLiteral("GHKS"));
            if (n < 0) continue;
            const int position = n - 5;  // GHKS06 the first category
            // With four classes, GHKS08 has position 3 and takes classes[2], while GHKS10 has
            // position 5 and is hidden. The check must come before the index is used.
            const bool found = position >= 1 && position <= classes.size();
            const QString caption = found ? classes[position - 1].name + QStringLiteral("结算") : QString();
            col->SetTitle(caption);
            col->SetVisible(found);
            // The grid can show up to fifteen classes but the template has ten headings, so
            // GHKS16, position 11, gets a column title and no stored one.
            if (found && position <= 10) self->titles_[position - 1] = caption;
        }
        FitReportColumns(g);
        self->P_TS->setText(self->insurance_);
    };
    s.ownListPrint = [self](ReportWindow&) { self->Print(); };
    s.specialTitle = [self](const ReportWindow&) {
        return LoginSession.HospitalShortName.trimmed() + QStringLiteral("门诊日收入报表(") + self->ComboBox1->currentText() + u')';
    };
    // The insurance text is the one read with the last run and may be older than a newly set
    // period; a changed date or time turns BtnTSDY off for that reason.
    s.specialNote = [self](const ReportWindow&) {
        return self->insurance_ + QStringLiteral("   制单：      出纳：     会计：      复核:        ") + LoginSession.OperatorName +
               QStringLiteral("   打印时间:") + incomeToday();
    };
    return s;
}

TFrmMZSF_MZRSRBB::TFrmMZSF_MZRSRBB(QMdiArea* area) : ReportWindow(dailyIncomeSpec(this), area) {
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("发票项目"), QStringLiteral("一级核算项目"), QStringLiteral("二级核算项目")});
    ComboBox1->setCurrentIndex(0);
    // The group box is the parent of both direction buttons, so Qt treats the two as an exclusive
    // pair of their own. The parameter value "0" starts with rbZX, any other value with rbHX.
    auto* group = new QGroupBox(QStringLiteral("打印设置"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QHBoxLayout(group);
    rbHX = new QRadioButton(QStringLiteral("横向"), group);
    rbHX->setObjectName(QStringLiteral("rbHX"));
    rbZX = new QRadioButton(QStringLiteral("纵向"), group);
    rbZX->setObjectName(QStringLiteral("rbZX"));
    g->addWidget(rbHX);
    g->addWidget(rbZX);
    (LoadedParameters.SF_USER_PageDirect != QLatin1String("0") ? rbHX : rbZX)->setChecked(true);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("财务项目选项："), this));
    ExtraRow()->addWidget(ComboBox1);
    ExtraRow()->addWidget(group);
    ExtraRow()->addStretch();
    // titles of two lines: a long fee-class title wraps instead of widening its column
    QHeaderView* titles = grid->horizontalHeader();
    titles->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    // Room for two text lines plus 8 pixels: a line spacing of 16 gives 40. The fixed height is
    // needed because the titles change with each run.
    titles->setFixedHeight(2 * titles->fontMetrics().lineSpacing() + 8);
    P_TS = new QLabel(this);
    P_TS->setObjectName(QStringLiteral("P_TS"));
    BottomRow()->addWidget(P_TS);
    for (QDateEdit* d : {edFromDate, edToDate})
        connect(d, &QDateEdit::dateChanged, this, [this] { BtnTSDY->setEnabled(false); });
    for (QTimeEdit* t : {edFromTime, edToTime})
        connect(t, &QTimeEdit::timeChanged, this, [this] { BtnTSDY->setEnabled(false); });
}

// Prints through the template file when it exists in the template folder, otherwise through the
// built-in preview form. The startup printer is put back first and again on the way out of either
// path, so a printer chosen for this report does not stay in force for the next one.
void TFrmMZSF_MZRSRBB::Print() {
    PutBackStartupPrinter();
    const TReportPeriod p = Period();
    const QString file = QFileInfo(QDir(PrintTemplateFolder()), QString::fromUtf8(kDailyIncomeTemplate)).filePath();
    try {
        if (QFileInfo::exists(file)) {
            ReportDocument tpl;
            if (LoadTemplateDocument(QString::fromUtf8(kDailyIncomeTemplate), QString(), tpl)) {
                const TemplateDataSet set = ResultSet();
                // Turns the period's 20240506 into 2024.05.06; text that is no such date becomes
                // empty.
                const auto dotted = [](const QString& d) {
                    return QDate::fromString(d, QStringLiteral("yyyyMMdd")).toString(QStringLiteral("yyyy.MM.dd"));
                };
                // The keys are object names in the template. A memo renamed there no longer
                // receives its text, which is why DesignTemplate lists these four as required.
                QMap<QString, QString> memos{
                    {QStringLiteral("M_title"), LoginSession.HospitalShortName.trimmed() + QStringLiteral("门诊日收入报表")},
                    {QStringLiteral("M_tjsj"), QStringLiteral("统计时间:") + dotted(p.fromDate) + u' ' + p.fromTime +
                                                   QStringLiteral("至") + dotted(p.toDate) + u' ' + p.toTime},
                    {QStringLiteral("M_hjbt"), insurance_},
                    {QStringLiteral("M_zhb00"), LoginSession.OperatorName}};
                // All ten headings are set, the unused ones to empty text, because the default
                // template's headings hold their own names as text. value() also returns empty
                // text while no run has filled the titles.
                for (int i = 0; i < 10; ++i)
                    memos.insert(QStringLiteral("M_Title%1").arg(i + 1, 2, 10, QLatin1Char('0')), titles_.value(i));
                OutputTemplateDocument(FillTemplateBands(tpl, {set}), QStringLiteral("N"), memos);
            }
            // This path leaves the method early and so has to put the printer back itself. The
            // built-in form below is for the case that no template file exists.
            PutBackStartupPrinter();
            return;
        }
        TfrmMZSF_PreviewSFRBB form;
        // The designed width has to be read before the page settings replace it;
        // SpreadHostOverPage needs it to stretch the form to the new page.
        const double designed = form.Report.printableWidth();
        ApplyPageSettingsOrDesign(form.Report);
        // across the page exchanges the stored width and length (the form's landscape turns it)
        form.Report.landscape = rbHX->isChecked();
        // Comes after the page settings and the orientation, since both decide the width that the
        // form is spread over.
        SpreadHostOverPage(form, designed);
        // From here the form's designed captions are replaced. The ones this report does not use
        // are emptied so that their design text is not printed, and qrlbHJ takes the insurance
        // line.
        form.SetCaption(QStringLiteral("qrlbHJJE00_L"), QString());
        form.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
        form.SetCaption(QStringLiteral("qrlbHJ"), insurance_);
        form.SetCaption(QStringLiteral("lblSFY"), QString());
        form.SetCaption(QStringLiteral("lblFHY"), QString());
        form.SetCaption(QStringLiteral("QRLabel10"), QString());
        for (const char* name : {"lblSFY", "lblFHY"})
            if (ReportItem* item = form.Report.item(QLatin1String(name))) item->rect.setWidth(0);
        form.SetCaption(QStringLiteral("QRLabel9"), QStringLiteral("制单：         出纳：          会计：      \t复核:"));
        // The label now holds the whole signature line and needs more width than designed. The
        // lookup can return null, so the item is tested before its rectangle is changed, as in the
        // loop above.
        if (ReportItem* item = form.Report.item(QStringLiteral("QRLabel9"))) item->rect.setWidth(130);
        form.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计时间:") + p.Text());
        const QString title = LoginSession.HospitalShortName.trimmed() + windowTitle();
        PreviewGridReportHost(form, [&](TGridReportHost& host) {
            PrintGridReport(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, title);
        }, false);
    } catch (const std::exception&) {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("系统出现故障!请稍后重试!"), IconError);
    }
    PutBackStartupPrinter();
}

// Opens the template editor for the daily report, reached with Ctrl+F12. It edits an existing
// file: when the template is missing, the user is told so and no new one is created here.
void TFrmMZSF_MZRSRBB::DesignTemplate() {
    const QString file = QFileInfo(QDir(PrintTemplateFolder()), QString::fromUtf8(kDailyIncomeTemplate)).filePath();
    if (!QFileInfo::exists(file)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("【门诊收费日收入报表.fr3】  打印模板不存在，请和管理员联系！"),
                         IconInformation);
        return;
    }
    auto* editor = new TfrmReportTemplateEditor(file, this);
    // The editor deletes itself when closed, so no pointer to it is kept after this method.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->Provided = [this] {
        TemplateDataSet set = ResultSet();
        // The editor is given the fields without records, since placing them needs the names
        // alone; PreviewData below supplies the same set with the current rows.
        set.rows.clear();
        return QList<TemplateDataSet>{set};
    };
    // The objects that Print fills by name. A memo added to its fixed set or renamed there has to
    // be followed here.
    editor->RequiredObjects = {QStringLiteral("M_title"), QStringLiteral("M_tjsj"), QStringLiteral("M_hjbt"), QStringLiteral("M_zhb00")};
    editor->PreviewData = [this] { return QList<TemplateDataSet>{ResultSet()}; };
    editor->show();
}

// Packs the current result for the template. The set name and the field names must match
// placeholders such as [FrxDBMZRSRTJ.HJJE00] and the aliases of the run's select, so a change to
// one of them concerns all three.
TemplateDataSet TFrmMZSF_MZRSRBB::ResultSet() const {
    TemplateDataSet set;
    set.name = QStringLiteral("FrxDBMZRSRTJ");
    set.fields = {QStringLiteral("MC0000"), QStringLiteral("HJJE00"), QStringLiteral("XJJE00"), QStringLiteral("YJJJE0"),
                  QStringLiteral("YBJE00")};
    for (int i = 6; i <= 20; ++i) set.fields << QStringLiteral("GHKS%1").arg(i, 2, 10, QLatin1Char('0'));
    set.fields << QStringLiteral("JMJE00");
    // Before a result is open the set still carries its name and fields, with no rows.
    if (!qryResult->Active()) return set;
    for (int r = 0; r < qryResult->RecordCount(); ++r) {
        QStringList row;
        // Values go over as display text, in the order of set.fields, so a row's positions match
        // the field list.
        for (const QString& f : set.fields) row << qryResult->DisplayText(r, f);
        set.rows << row;
    }
    return set;
}

// Ctrl+F12 is used up here and does not reach the frame; all other keys go on to it.
void TFrmMZSF_MZRSRBB::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12 && (event->modifiers() & Qt::ControlModifier)) {
        DesignTemplate();
        return;
    }
    ReportWindow::keyPressEvent(event);
}

// Describes the standard template in code, with the object and field names Print and ResultSet
// use. The column widths add up to 277: 25 + 18 + 3 x 17 + 10 x 16 + 23. A wider or additional
// column has to take its space from the others.
ReportDocument DailyIncomeDefaultTemplate() {
    constexpr double left = kTemplateListLeft, right = kTemplateListRight;
    // the item, the four settlements, ten fee classes and the reductions across an A4 page
    struct Column {
        QString head, field;
        double width;
    };
    QList<Column> columns{{QStringLiteral("项    目"), QStringLiteral("MC0000"), 25},
                          {QStringLiteral("合 计"), QStringLiteral("HJJE00"), 18},
                          {QStringLiteral("现金结算"), QStringLiteral("XJJE00"), 17},
                          {QStringLiteral("IC卡结算"), QStringLiteral("YJJJE0"), 17},
                          {QStringLiteral("医保结算"), QStringLiteral("YBJE00"), 17}};
    // Shifts by 5 like afterRun does: M_Title01 heads GHKS06 and M_Title10 heads GHKS15. GHKS16 to
    // GHKS20 are in the data set but have no column here.
    for (int i = 1; i <= 10; ++i)
        columns.append({QStringLiteral("M_Title%1").arg(i, 2, 10, QLatin1Char('0')),
                        QStringLiteral("GHKS%1").arg(i + 5, 2, 10, QLatin1Char('0')), 16});
    columns.append({QStringLiteral("减免金额"), QStringLiteral("JMJE00"), 23});
    QList<TemplateListColumn> list;
    for (const Column& c : columns) {
        // A fee-class heading needs its memo name as object name, so that Print can replace its
        // text with the class title. Fixed headings are named after their field, such as
        // HeadHJJE00, and keep their text.
        const bool memo = c.head.startsWith(QLatin1String("M_Title"));
        list.append({memo ? c.head : QStringLiteral("Head") + c.field, c.head, c.field,
                     QStringLiteral("[FrxDBMZRSRTJ.%1]").arg(c.field), c.width,
                     c.field == u"MC0000" ? Qt::AlignLeft : Qt::AlignRight});
    }
    // M_tjsj, M_hjbt and M_zhb00 are created with their own names as text, which Print replaces
    // through the memo map; the unit and the label of the preparer are fixed text.
    return TemplateListDocument(
        QStringLiteral("门诊收费日收入报表"), QStringLiteral("M_title"), QStringLiteral("M_title"),
        {TemplateTextOp(QStringLiteral("M_tjsj"), QRectF(left, 18, 180, 5), QStringLiteral("M_tjsj"), 9),
         TemplateTextOp(QStringLiteral("MemoDW"), QRectF(right - 30, 18, 30, 5), QStringLiteral("单位：元"), 9)},
        list,
        {TemplateTextOp(QStringLiteral("M_hjbt"), QRectF(left, 187, right - left, 5), QStringLiteral("M_hjbt"), 9),
         TemplateTextOp(QStringLiteral("MemoZBR"), QRectF(left, 194, 16, 5), QStringLiteral("制表人:"), 9),
         TemplateTextOp(QStringLiteral("M_zhb00"), QRectF(left + 16, 194, 60, 5), QStringLiteral("M_zhb00"), 9)},
        QStringLiteral("FrxDBMZRSRTJ"));
}

namespace {
// Opens a window in the order it needs: the defaults first, then the lists from the database,
// whose last step puts the focus on the query button.
template <class W>
QWidget* openIncome(W* w) {
    w->SetUpDefaults();
    w->FillLists();
    return w;
}
}  // namespace

KAVREL_REGISTER_WINDOW(TFrmZYSF_KSHSXMSR, [](const TWindowRequest&) { return openIncome(new TFrmZYSF_KSHSXMSR); });
KAVREL_REGISTER_WINDOW(TFrmMZSF_KSHSXMSR_TD, [](const TWindowRequest&) { return openIncome(new TFrmMZSF_KSHSXMSR_TD); });
// Set up by hand because this window has no FillLists: its item list is fixed in the constructor,
// so the defaults are all it needs.
KAVREL_REGISTER_WINDOW(TFrmMZSF_MZRSRBB, [](const TWindowRequest&) {
    auto* w = new TFrmMZSF_MZRSRBB;
    w->SetUpDefaults();
    return static_cast<QWidget*>(w);
});
