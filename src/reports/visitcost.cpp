/*
 * Runs the server computations behind the visit cost reports, shows their rows in a grid and
 * prints them. Each window hands its base class a specification whose run callback calls a stored
 * procedure, keeps the returned batch id in batch_ and answers with the select that reads that
 * batch from BM_YYSFTJ. The doctor and department windows can read the kept batch again through
 * Load when the growth filter changes, while the insured patients' window gets its rows only from
 * a run. Opening a window goes through openCost, which sets the defaults first and then fills the
 * lists.
 */
#include "reports/visitcost.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/runprogress.h"
#include "printing/printgrid.h"
#include "reports/incomereports.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
QString costDay(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// "单位负责人:            财务负责人:            审核:             制表人: " and the operator, the date
QString costFooter() {
    // The clock is read at each call, so the footer carries the day of printing and not the period
    // of the report.
    return QStringLiteral("单位负责人:") + QString(12, u' ') + QStringLiteral("财务负责人:") + QString(12, u' ') +
           QStringLiteral("审核:") + QString(13, u' ') + QStringLiteral("制表人:") + QString(1, u' ') + LoginSession.OperatorName +
           QStringLiteral("        打印日期:") + costDay(AppClock::now().date());
}

void costMonth(ReportWindow& w) {
    const QDate today = AppClock::now().date();
    // Both date edits stay silent until the function returns. Otherwise a listener could react to
    // the new start date while the end date is still the old one.
    const QSignalBlocker a(w.edFromDate), b(w.edToDate);
    w.edFromDate->setDate(GetFirstDayOfMonth(today));
    w.edToDate->setDate(GetLastDayOfMonth(today));
}

// "所有类别" and the insurance centres in their report order: the centre kind, trimmed or as stored.
void costCategories(TExpandComboBox* list, bool trimmed) {
    // The shown texts and Values() are parallel lists: entry i of one belongs to entry i of the
    // other. They are cleared together and each addItem is paired with one Values() entry, with
    // "-1" standing for all categories at index 0.
    list->clear();
    list->Values().clear();
    list->addItem(QStringLiteral("所有类别"));
    list->Values() << QStringLiteral("-1");
    DbQuery& q = dm().qryCmd;
    // qryCmd belongs to the data module and is shared, so it is closed before its text is replaced
    // and again after the loop. A database error is left to the caller, which shows it.
    q.Close();
    q.SetSql(QStringLiteral("select YBMC00, YBZXLB from ic_ybbrlb order by PXH000"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        list->addItem(q.Field(0).AsString());
        const QString value = q.Field(1).AsString();
        // A stored "A1  " becomes "A1" for the doctor and department windows, which pass true; the
        // insured patients' window passes false and keeps the blanks.
        list->Values() << (trimmed ? value.trimmed() : value);
    }
    q.Close();
    list->setCurrentIndex(0);
}

// The parent owns the list. The object name is set to the same word as the member that will hold
// the pointer.
TExpandComboBox* costList(QWidget* parent, const QString& name) {
    auto* c = new TExpandComboBox(parent);
    c->setObjectName(name);
    c->setMinimumContentsLength(10);
    return c;
}

// Accepts digits, "." and backspace only.
class ThresholdKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            const QString t = k->text();
            // Keys without text, such as the arrows, pass through. The test sees one character at
            // a time, so "1.2.3" can still be typed; VisitCostThreshold then finds no number in
            // it.
            const bool allowed = k->key() == Qt::Key_Backspace || (t.size() == 1 && (t[0].isDigit() || t[0] == u'.')) ||
                                 t.isEmpty();
            // Returning true ends the event here, so the line edit never receives the key.
            if (!allowed) return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The field names must match what LoadSql selects: the describing columns by their aliases, the
// SFXM columns through costFields, which is built from this same list. The order here is the order
// in the grid.
QList<TReportColumn> costColumns(TVisitCostWindow::Kind kind) {
    QList<TReportColumn> c;
    if (kind == TVisitCostWindow::Kind::Doctor)
        c = {{QStringLiteral("YSXM00"), QStringLiteral("门诊医生"), 80},
             {QStringLiteral("XKH000"), QStringLiteral("工号"), 60},
             {QStringLiteral("BMMC00"), QStringLiteral("所属科室"), 90}};
    else
        c = {{QStringLiteral("BMMC00"), QStringLiteral("科室名称"), 100}};
    c += QList<TReportColumn>{{QStringLiteral("SFXM66"), QStringLiteral("本期||挂号数"), 60},
                              {QStringLiteral("SFXM01"), QStringLiteral("本期||总费用"), 80},
                              {QStringLiteral("SFXM02"), QStringLiteral("本期||药品费用"), 80},
                              {QStringLiteral("SFXM04"), QStringLiteral("本期||药品比率(%)"), 80},
                              {QStringLiteral("SFXM06"), QStringLiteral("本期||门诊次均费用"), 90},
                              {QStringLiteral("SFXM07"), QStringLiteral("本期||药品次均费用"), 90},
                              {QStringLiteral("SFXM77"), QStringLiteral("上期||挂号数"), 60},
                              {QStringLiteral("SFXM11"), QStringLiteral("上期||总费用"), 80},
                              {QStringLiteral("SFXM12"), QStringLiteral("上期||药品费用"), 80},
                              {QStringLiteral("SFXM14"), QStringLiteral("上期||药品比率(%)"), 80},
                              {QStringLiteral("SFXM16"), QStringLiteral("上期||门诊次均费用"), 90},
                              {QStringLiteral("SFXM17"), QStringLiteral("上期||药品次均费用"), 90},
                              {QStringLiteral("SFXM25"), QStringLiteral("药品比率增长点数"), 90},
                              {QStringLiteral("SFXM21"), QStringLiteral("人均增长比例(%)"), 90},
                              {QStringLiteral("SFXM22"), QStringLiteral("药品增长比例(%)"), 90},
                              {QStringLiteral("SFXM19"), QStringLiteral("医保病人次均费用"), 90},
                              {QStringLiteral("SFXM20"), QStringLiteral("医保次均药品费"), 90},
                              {QStringLiteral("SFXM23"), QStringLiteral("医保人均增长比例(%)"), 100},
                              {QStringLiteral("SFXM24"), QStringLiteral("医保药品增长比例(%)"), 100}};
    return c;
}

// The fields of the columns, for the select.
QString costFields(TVisitCostWindow::Kind kind) {
    QString s;
    // Only the SFXM columns come straight from the batch table A; names and codes come from joins
    // that LoadSql writes itself. Each part starts with a comma, as in ", A.SFXM66, A.SFXM01", so
    // the select needs at least one column before it.
    for (const TReportColumn& c : costColumns(kind))
        if (c.field.startsWith(QLatin1String("SFXM"))) s += QStringLiteral(", A.") + c.field;
    return s;
}
}  // namespace

std::optional<double> VisitCostThreshold(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// ---------------------------------------------------------------- doctors and departments

TReportSpec visitCostDeclaration(TVisitCostWindow* self, TVisitCostWindow::Kind kind, const QString& objectName, const QString& caption) {
    // This runs inside the constructor's initializer list, before the members of self exist. Here
    // self may only be stored in the callbacks; they read its inputs and flag_, so they must not
    // be called until the constructor is done.
    TReportSpec s;
    s.objectName = objectName;
    s.caption = caption;
    s.times = false;
    s.periodCaption = QStringLiteral("开始日期");
    s.toCaption = QStringLiteral("结束日期");
    s.branchAll = QStringLiteral("全 部");
    s.branchCaption = QStringLiteral("分院");
    s.gridName = QStringLiteral("DBGridEhCfmx");
    s.columns = costColumns(kind);
    s.writesResults = true;
    s.printCaption = QStringLiteral("打印(&T)");
    s.specialPrint = false;
    s.columnSetup = true;
    // The run has two steps on the same query: the procedure computes a batch, then the returned
    // select reads it. An empty result means the procedure refused and there is nothing to read.
    s.listInRun = [self, kind](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        const bool doctors = kind == TVisitCostWindow::Kind::Doctor;
        StoredProc proc(doctors ? QStringLiteral("SP_SF_MZYSFY") : QStringLiteral("SP_SF_MZKSCJFY"));
        proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate)
            .In(QStringLiteral("AS_JSRQ00"), p.toDate)
            .In(QStringLiteral("AS_YBLB00"), self->edYBLB00->CurrentValue())
            .In(QStringLiteral("AS_SFBH00"), self->CBLFBJ->isChecked() ? QStringLiteral("1") : QStringLiteral("0"))
            .In(QStringLiteral("AS_SFBHZJ"), self->chkSFBHZJ->isChecked() ? QStringLiteral("1") : QStringLiteral("0"))
            .In(QStringLiteral("AS_SFHB00"), self->flag_)
            .In(QStringLiteral("AS_YBMC00"), self->edYBLB00->currentText().trimmed());
        // The branch takes effect at different places. The doctor procedure receives it as an
        // input, so another branch needs another run; for departments LoadSql filters the finished
        // batch by it, and the procedure is told instead whether to count by ordering ("0") or
        // executing ("1") department.
        if (doctors)
            proc.In(QStringLiteral("AS_YYID00"), w.BranchValue());
        else
            proc.In(QStringLiteral("AS_TJFS00"), self->RBKDKS->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
        proc.Out(QStringLiteral("AD_ID0000")).Messages();
        dm().ExecProcIn(q, proc);
        if (proc.Failed()) {
            // the batch of the last successful run stays the one the filters load
            w.Fail(self->ReportName() + u'!', proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        // batch_ has to be set before LoadSql is called, since the select binds it.
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        return self->LoadSql();
    };
    s.ownListPrint = [self](ReportWindow&) { self->Print(); };
    return s;
}

TVisitCostWindow::TVisitCostWindow(Kind kind, const QString& objectName, const QString& caption, const QString& flag,
                                   QMdiArea* area)
    : ReportWindow(visitCostDeclaration(this, kind, objectName, caption), area), kind_(kind), flag_(flag) {
    DBGridEhCfmx = grid;
    edYBLB00 = costList(this, QStringLiteral("edYBLB00"));
    CBLFBJ = new QCheckBox(QStringLiteral("包含两费保健费用"), this);
    CBLFBJ->setObjectName(QStringLiteral("CBLFBJ"));
    CBLFBJ->setChecked(true);
    chkSFBHZJ = new QCheckBox(QStringLiteral("包含制剂草药"), this);
    chkSFBHZJ->setObjectName(QStringLiteral("chkSFBHZJ"));
    chkSFBHZJ->setChecked(true);
    GroupBox1 = new QGroupBox(QStringLiteral("人均增长比例"), this);
    // Qt makes radio buttons exclusive within one parent. The filter's pair therefore lives in
    // this box and the department window's pair in its own, so that choosing in one does not clear
    // the other.
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QHBoxLayout(GroupBox1);
    rbqb = new QRadioButton(QStringLiteral("全部"), GroupBox1);
    rbqb->setObjectName(QStringLiteral("rbqb"));
    rbqb->setChecked(true);
    RBQT = new QRadioButton(QStringLiteral(">="), GroupBox1);
    RBQT->setObjectName(QStringLiteral("RBQT"));
    edbfb = new QLineEdit(QStringLiteral("2.5"), GroupBox1);
    edbfb->setObjectName(QStringLiteral("edbfb"));
    edbfb->setMaximumWidth(60);
    // The edit starts disabled because "全部" is checked; its 2.5 takes effect once ">=" is chosen.
    edbfb->setEnabled(false);
    // The edit is the parent of its key filter, so both are destroyed together.
    edbfb->installEventFilter(new ThresholdKeys(edbfb));
    g->addWidget(rbqb);
    g->addWidget(RBQT);
    g->addWidget(edbfb);
    g->addWidget(new QLabel(QStringLiteral("%"), GroupBox1));
    ExtraRow()->addWidget(new QLabel(QStringLiteral("病人类别"), this));
    ExtraRow()->addWidget(edYBLB00);
    ExtraRow()->addWidget(CBLFBJ);
    ExtraRow()->addWidget(chkSFBHZJ);
    // Only the department window creates these two buttons. In the doctor windows both pointers
    // stay null, and code that reads them has to check the kind first.
    if (kind == Kind::Department) {
        auto* box = new QGroupBox(QStringLiteral("统计方式"), this);
        box->setObjectName(QStringLiteral("GroupBox2"));
        auto* b = new QHBoxLayout(box);
        RBKDKS = new QRadioButton(QStringLiteral("开单科室"), box);
        RBKDKS->setObjectName(QStringLiteral("RBKDKS"));
        RBKDKS->setChecked(true);
        RBZXKS = new QRadioButton(QStringLiteral("执行科室"), box);
        RBZXKS->setObjectName(QStringLiteral("RBZXKS"));
        b->addWidget(RBKDKS);
        b->addWidget(RBZXKS);
        ExtraRow()->addWidget(box);
        // the other side's figures are another computation: the shown ones go until it runs
        for (QRadioButton* r : {RBKDKS, RBZXKS})
            connect(r, &QRadioButton::clicked, this, [this] {
                // With the id at zero, Load returns at once. If only the result were closed, a
                // click on the growth filter would bring the old side's figures back.
                batch_ = 0;
                CloseResult();
            });
    }
    ExtraRow()->addWidget(GroupBox1);
    ExtraRow()->addStretch();
    // Both boxes are inputs of the procedure, so a change needs a new computation, unlike the
    // growth filter below, which only selects among finished rows. The clicked signal does not
    // fire for setChecked, so setting a box from code starts no run.
    for (QCheckBox* c : {CBLFBJ, chkSFBHZJ}) connect(c, &QCheckBox::clicked, this, [this] { RunQuery(); });
    connect(rbqb, &QRadioButton::clicked, this, [this] {
        edbfb->setEnabled(false);
        Load();
    });
    connect(RBQT, &QRadioButton::clicked, this, [this] {
        edbfb->setEnabled(true);
        Load();
    });
    // Each change of the text reads the batch again: typing "12" into an empty edit loads with 1
    // and then with 12, and an emptied edit loads without a threshold.
    connect(edbfb, &QLineEdit::textChanged, this, [this] { Load(); });
}

// The name leaves out the kind of comparison, so both windows of a kind share it in the print
// title and the failure message; the window's caption tells them apart.
QString TVisitCostWindow::ReportName() const {
    return kind_ == Kind::Doctor ? QStringLiteral("门诊医生次均费用报表") : QStringLiteral("门诊科室次均费用报表");
}

void TVisitCostWindow::FillLists() {
    costMonth(*this);
    // The month is already set when the lists are read, so a database error costs only the
    // categories and the window still opens.
    try {
        costCategories(edYBLB00, true);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取病人类别失败"), e.message());
    }
}

TReportSql TVisitCostWindow::LoadSql() const {
    TReportSql r;
    // SFXM99 holds the doctor's or department's key, and 999999999 marks the total row, which is
    // labelled "合计" instead of by the join. Rows without figures are dropped by a sum in which
    // null counts as zero: for a doctor, visits of null now and 0 before give 0 and the row goes,
    // while 0 and 3 give 3 and it stays.
    if (kind_ == Kind::Doctor)
        r.sql = QStringLiteral("select case when A.SFXM99 = 999999999 then '合计' else C.ZWXM00 end as YSXM00, C.XKH000, D.BMMC00") +
                costFields(kind_) +
                QStringLiteral(" from BM_YYSFTJ A left join BM_YGBM00 C on C.YGBH00 = A.SFXM99"
                               " left join BM_BMBM00 D on D.BMBH00 = C.BMBH00"
                               " where A.ID0000 = :id and A.BMBH00 = 99 and coalesce(A.SFXM66, 0) + coalesce(A.SFXM77, 0) <> 0");
    else
        r.sql = QStringLiteral("select case when A.SFXM99 = 999999999 then '合计' else c.BMMC00 end as BMMC00") + costFields(kind_) +
                QStringLiteral(" from BM_YYSFTJ A left join BM_BMBM00 c on c.BMBH00 = A.SFXM99"
                               " where A.ID0000 = :id and A.BMBH00 = 99"
                               " and coalesce(A.SFXM01, 0) + coalesce(A.SFXM12, 0) + coalesce(A.SFXM20, 0) <> 0"
                               " and (c.YYID00 = :yy or '0' = :yy)");
    r.binds.append({QStringLiteral("id"), batch_});
    // Only the department's select contains :yy, so only there is it bound. The value '0' matches
    // every branch.
    if (kind_ == Kind::Department) r.binds.append({QStringLiteral("yy"), BranchValue()});
    // With "2.5" a row with SFXM21 of 2.5 or 3 stays and one of 2.4 or null goes. The total row is
    // tested like the others, and its figures are not computed anew for the rows that remain. Text
    // that is no number adds no condition.
    if (RBQT->isChecked())
        if (const std::optional<double> t = VisitCostThreshold(edbfb->text())) {
            r.sql += QStringLiteral(" and A.SFXM21 >= :bfb");
            r.binds.append({QStringLiteral("bfb"), *t});
        }
    // The order comes last because the threshold is appended to the where clause. Sorting by the
    // key puts the total row after all smaller keys.
    r.sql += QStringLiteral(" order  by  A.SFXM99 ");
    return r;
}

void TVisitCostWindow::Load() {
    // Zero means that no run has succeeded yet, or that the kind of statistics was switched since.
    if (!batch_) return;
    const TReportSql sql = LoadSql();
    try {
        dm().RunReport([&](DbQuery& q) {
            // The result query borrows the connection of RunReport's query just for this read. It
            // is detached on success and on failure alike, so it never keeps a connection that is
            // no longer its own.
            qryResult->SetConnection(q.connection());
            qryResult->SetSql(sql.sql);
            qryResult->SetParams(sql.binds);
            qryResult->Open();
        });
        qryResult->SetConnection(nullptr);
    } catch (const EDatabaseError& e) {
        qryResult->SetConnection(nullptr);
        // The rows are closed on failure, so the grid does not go on showing a selection that
        // differs from the filters on screen.
        qryResult->Close();
        ShowDbError(QStringLiteral("错误"), Spec().caption + QStringLiteral("查询失败!"), e.message());
    }
}

QString TVisitCostWindow::Subtitle() const {
    const QString period = QStringLiteral("统计时间:") + costDay(edFromDate->date()) + QStringLiteral(" 至 ") + costDay(edToDate->date());
    // The doctor's subtitle returns here, before the buttons for the kind of statistics are read,
    // because they are null in that window.
    if (kind_ == Kind::Doctor) return period + QStringLiteral("       病人类别:") + edYBLB00->currentText();
    return period + QStringLiteral("   病人类别:(") + edYBLB00->currentText() + u')' + QStringLiteral("    统计方式:(") +
           (RBKDKS->isChecked() ? RBKDKS->text() : RBZXKS->text()) + u')';
}

void TVisitCostWindow::Print() {
    PrintGrid(grid, LoginSession.HospitalShortName + ReportName(), Subtitle(), costFooter(), QString());
}

// ---------------------------------------------------------------- insured patients

TReportSpec insuredCostDeclaration(TFrmMZSF_YBBRFY* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("FrmMZSF_YBBRFY");
    s.caption = QStringLiteral("医保病人次均费用报表");
    s.times = false;
    s.periodCaption = QStringLiteral("开始日期");
    s.toCaption = QStringLiteral("结束日期");
    s.gridName = QStringLiteral("DBGridEhCfmx");
    s.columns = {{QStringLiteral("YBLB00"), QStringLiteral("医保类别"), 100}, {QStringLiteral("XM0000"), QStringLiteral("项目"), 90}};
    // The month is padded to two digits in the field and not in the title: 3 gives SFXM03 and
    // "3月". The select in the run callback builds its names in the same way, and the two must
    // agree.
    for (int m = 1; m <= 12; ++m)
        s.columns.append({QStringLiteral("SFXM%1").arg(m, 2, 10, QLatin1Char('0')), QStringLiteral("%1月").arg(m), 70});
    s.footerRow = true;
    s.writesResults = true;
    s.printCaption = QStringLiteral("打印(&T)");
    s.specialPrint = false;
    s.columnSetup = true;
    // Department and category both go into the procedure, so this select has no filter beyond the
    // batch, and any change of them takes effect with the next run.
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        StoredProc proc(QStringLiteral("SP_SF_YBBRFY"));
        proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate)
            .In(QStringLiteral("AS_JSRQ00"), p.toDate)
            .In(QStringLiteral("AS_KSBH00"), self->edksmc->CurrentValue())
            .In(QStringLiteral("AS_YBLB00"), self->edYBLB00->CurrentValue())
            .In(QStringLiteral("AS_YBMC00"), self->edYBLB00->currentText().trimmed())
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        dm().ExecProcIn(q, proc);
        if (proc.Failed()) {
            w.Fail(w.Spec().caption + u'!', proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        QString months;
        for (int m = 1; m <= 12; ++m) months += QStringLiteral(", SFXM%1").arg(m, 2, 10, QLatin1Char('0'));
        TReportSql r;
        // The aliases supply the grid's first two columns from BMMC00 and SJYSXM. Here SFXM99 = 99
        // picks the report's rows and is no doctor or department key as in LoadSql. Sorting by
        // BMMC00 first keeps the lines of one category together.
        r.sql = QStringLiteral("select trim(BMMC00) as YBLB00, trim(SJYSXM) as XM0000") + months +
                QStringLiteral(" from BM_YYSFTJ where ID0000 = :id and SFXM99 = 99 order by BMMC00, BMBH00");
        r.binds.append({QStringLiteral("id"), self->batch_});
        return r;
    };
    s.ownListPrint = [self](ReportWindow&) { self->Print(); };
    return s;
}

TFrmMZSF_YBBRFY::TFrmMZSF_YBBRFY(QMdiArea* area) : ReportWindow(insuredCostDeclaration(this), area) {
    DBGridEhCfmx = grid;
    edksmc = costList(this, QStringLiteral("edksmc"));
    edYBLB00 = costList(this, QStringLiteral("edYBLB00"));
    ExtraRow()->addWidget(new QLabel(QStringLiteral("科室名称"), this));
    ExtraRow()->addWidget(edksmc);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("病人类别"), this));
    ExtraRow()->addWidget(edYBLB00);
    ExtraRow()->addStretch();
    // the months share the window's width; the category and the measure show whole
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The call without an index sets the mode of all sections, so the two exceptions have to
    // follow it.
    for (int i : {0, 1}) grid->horizontalHeader()->setSectionResizeMode(i, QHeaderView::ResizeToContents);
}

void TFrmMZSF_YBBRFY::FillLists() {
    costMonth(*this);
    // One try covers both lists: if reading the departments fails, the categories are not read
    // either, and a single message reports it.
    try {
        FillListFromSql(edksmc, QStringLiteral("所有科室"), QStringLiteral("-1"),
                        QStringLiteral("select BMBH00, BMMC00 from VW_SF_KSSRMC order by PXXH00, BMBH00"),
                        QStringLiteral("BMMC00"), QStringLiteral("BMBH00"));
        costCategories(edYBLB00, false);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
}

void TFrmMZSF_YBBRFY::Print() {
    const QString subtitle = QStringLiteral("统计时间:") + costDay(edFromDate->date()) + QStringLiteral(" 至 ") +
                             costDay(edToDate->date()) + QStringLiteral("       科室：") + edksmc->currentText() +
                             QStringLiteral("       病人类别:") + edYBLB00->currentText();
    PrintGrid(grid, LoginSession.HospitalShortName + Spec().caption, subtitle, costFooter(), QString());
}

// ---------------------------------------------------------------- the menu's windows

namespace {
template <class W>
QWidget* openCost(W* w) {
    // The defaults come first, so the month that FillLists sets is the one that stays in the date
    // edits.
    w->SetUpDefaults();
    w->FillLists();
    return w;
}
}  // namespace

// These first four windows share one implementation and differ in kind, object name, caption and
// the flag passed as AS_SFHB00: "0" for the year-on-year windows, "1" for the _HB ones.
KAVREL_REGISTER_WINDOW(TFrmMZSF_MZYSFY, [](const TWindowRequest&) { return openCost(new TFrmMZSF_MZYSFY); });
KAVREL_REGISTER_WINDOW(TFrmMZSF_MZYSFY_HB, [](const TWindowRequest&) { return openCost(new TFrmMZSF_MZYSFY_HB); });
KAVREL_REGISTER_WINDOW(TFrmMZSF_MZKSCJFY, [](const TWindowRequest&) { return openCost(new TFrmMZSF_MZKSCJFY); });
KAVREL_REGISTER_WINDOW(TFrmMZSF_MZKSCJFY_HB, [](const TWindowRequest&) { return openCost(new TFrmMZSF_MZKSCJFY_HB); });
KAVREL_REGISTER_WINDOW(TFrmMZSF_YBBRFY, [](const TWindowRequest&) { return openCost(new TFrmMZSF_YBBRFY); });
