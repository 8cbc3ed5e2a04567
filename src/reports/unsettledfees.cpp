// The fees unsettled at a moment, per patient and per fee class: one procedure run and its batch
// read back on the report connection, the value columns captioned by the kind of that run.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/messages.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/gridfilter.h"
#include "printing/printgrid.h"
#include "reports/cashierreports.h"
#include "reports/handincutoff.h"
#include "shell/windowregistry.h"

#include <QDateEdit>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

// Maps two-character codes to names; the codes must equal the digits that end the GHKS field
// names, because LabelColumns looks them up that way. Number 7 becomes "07". The limit to 1 to 99
// matters because lpad would cut a longer number down to two characters and make it collide with
// another code. Database errors are left to the caller.
QMap<QString, QString> UnsettledColumnCaptions(int kind) {
    static const char* const sql[] = {
        "select lpad(BH0000::text, 2, '0'), XMMC00 from BM_FPXM00 where BH0000 between 1 and 99",
        "select BH0000, HSXMMC from bm_yyhsxm where BH0000 ~ '^[0-9]{2}$'",
        "select lpad(HSXMID::text, 2, '0'), HSXMMC from bm_yyhsxm where HSXMID between 1 and 99"};
    QMap<QString, QString> names;
    // This query object is shared by the program, so it is closed before its text is replaced and
    // again once the rows are read.
    DbQuery& q = dm().qryCmd;
    q.Close();
    // The position in the array is the kind; an index outside it is pulled to the nearest end, so
    // -1 reads the first list.
    q.SetSql(QString::fromUtf8(sql[std::clamp(kind, 0, 2)]));
    q.Open();
    for (; !q.Eof(); q.Next()) names.insert(q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed());
    q.Close();
    return names;
}

namespace {
// Yields ", a.GHKS01" to ", a.GHKS99". The leading comma lets it follow a finished column list
// directly.
QString ufValueColumns() {
    QString cols;
    for (int i = 1; i <= 99; ++i) cols += QStringLiteral(", a.GHKS%1").arg(i, 2, 10, QLatin1Char('0'));
    return cols;
}
}  // namespace

// Runs before the window's own members exist, so `summary` is passed in rather than read from
// summary_, and `self` is used only inside the lambdas.
TReportSpec unsettledReport(TFrmMZSF_WJSFYCX* self, bool summary) {
    TReportSpec s;
    s.objectName = summary ? QStringLiteral("FrmMZSF_WJSFYHZ") : QStringLiteral("FrmMZSF_WJSFYCX");
    s.caption = summary ? QStringLiteral("门诊病人未结算费用汇总报表") : QStringLiteral("门诊病人未结算费用查询");
    s.rule = TPeriodRule::D;
    s.designedFromTime = QTime(23, 59, 59);
    s.followCutoff = true;  // the moment's own handlers below
    s.periodCaption = QStringLiteral("统计日期：");
    s.queryCaption = summary ? QStringLiteral("统计(&U)") : QStringLiteral("查询(&U)");
    s.specialPrint = false;
    s.gridFilter = !summary;
    s.gridName = QStringLiteral("DBGridEh2");
    // No columns are declared here; LabelColumns titles, sizes and hides the result's own columns
    // by field name after each run.
    s.designedColumns = false;
    s.footerRow = true;
    s.writesResults = true;
    s.listInRun = [self, summary](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        // With nothing selected the index is -1, which is run as kind 0.
        const int kind = std::max(0, self->edJBMC00->currentIndex());
        StoredProc proc(summary ? QStringLiteral("SP_SF_WJFYHZ") : QStringLiteral("SP_SF_WJFYCX"));
        proc.In(QStringLiteral("AS_TJRQ00"), w.edFromDate->date().toString(QStringLiteral("yyyyMMdd")))
            .In(QStringLiteral("AS_TJSJ00"), w.edFromTime->time().toString(QStringLiteral("HH:mm:ss")))
            .In(QStringLiteral("AS_TJLB00"), kind)
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        // The procedure runs on the query of this report run, the same one handed in for the list,
        // and returns the number of the batch to read back.
        dm().ExecProcIn(q, proc);
        if (proc.Failed()) {
            w.Fail(QStringLiteral("门诊病人未结算费用汇总报表!"), proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        // Remembered only once the procedure has succeeded, so after a failed run the captions and
        // the print title still match the result shown before.
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        self->runKind_ = kind;
        self->runKindText_ = self->edJBMC00->currentText();
        TReportSql r;
        // GHRQ00 holds the fee category in the summary but the date in the detail, hence the
        // different joins. The total row's '-1' matches no category in the summary, and its null
        // sorts first in descending order. The detail sorts by output position, 3 being GHRQ00 and
        // 2 BRBLH0, so a column inserted before them would change the order.
        if (summary)
            // the total row has no category: first when the key runs downwards
            r.sql = QStringLiteral("select a.GHRQ00, case when a.GHRQ00 = '-1' then '合计' else v.YBMC00 end as YBMC00, a.ID0000,"
                                   " a.XMHJ00") +
                    ufValueColumns() +
                    QStringLiteral(" from BM_GHKSTJ a left join VW_SF_YBLB00 v on v.YBZXLB = a.GHRQ00"
                                   " where a.ID0000 = :lvID0000 order by v.YBZXLB desc");
        else
            r.sql = QStringLiteral("select a.BEIZHU as BRXM00, a.BEIZH1 as BRBLH0,"
                                   " case when a.GHRQ00 = '-1' then '合计' else a.GHRQ00 end as GHRQ00, v.YBMC00, a.XMHJ00") +
                    ufValueColumns() +
                    QStringLiteral(" from BM_GHKSTJ a left join VW_SF_YBLB00 v on v.YBZXLB = a.BEIZH2"
                                   " where a.ID0000 = :lvID0000 order by 3, 2");
        r.binds.append({QStringLiteral("lvID0000"), self->batch_});
        return r;
    };
    s.afterRun = [self](ReportWindow& w) {
        self->LabelColumns();
        // a run without rows leaves the print as it was
        self->printOn_ = self->printOn_ || !w.qryResult->IsEmpty();
        w.BtnPrint->setEnabled(self->printOn_);
    };
    s.ownListPrint = [self](ReportWindow& w) {
        PrintGrid(w.grid, self->PrintTitle(), self->MomentLine(),
                  QStringLiteral("分管院长:       科主任:       制单:") + LoginSession.OperatorName +
                      QStringLiteral(" 出纳：      会计：      复核：       制表时间:") +
                      AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")),
                  QString());
    };
    return s;
}

TFrmMZSF_WJSFYCX::TFrmMZSF_WJSFYCX(QMdiArea* area, bool summary)
    : ReportWindow(unsettledReport(this, summary), area), summary_(summary) {
    // one moment, not a period
    edToDate->hide();
    // The time editor may not exist, so it is tested, unlike edToDate.
    if (edToTime) edToTime->hide();
    // The label between the two dates is found by its text, as no member points to it.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->text() == u"至") l->hide();
    edJBMC00 = new TExpandComboBox(this);
    edJBMC00->setObjectName(QStringLiteral("edJBMC00"));
    // The order is binding: the index chosen here is passed to the procedure as the kind and picks
    // the query in UnsettledColumnCaptions.
    edJBMC00->addItems({QStringLiteral("发票项目"), QStringLiteral("一级核算项目"), QStringLiteral("二级核算项目")});
    edJBMC00->Values() = QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    edJBMC00->setCurrentIndex(0);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("财务项目："), this));
    ExtraRow()->addWidget(edJBMC00);
    // Matches s.gridFilter in the declaration: the summary is declared without a filter, so it
    // gets no buttons that would use one.
    if (!summary) {
        auto* BtnFilter = new QPushButton(QStringLiteral("过滤(&F)"), this);
        BtnFilter->setObjectName(QStringLiteral("BtnFilter"));
        auto* cancel = new QPushButton(QStringLiteral("取消过滤(&O)"), this);
        cancel->setObjectName(QStringLiteral("btnShow"));
        connect(BtnFilter, &QPushButton::clicked, this, [this] { filter->AddFilter(); });
        connect(cancel, &QPushButton::clicked, this, [this] { filter->ClearFilter(); });
        ExtraRow()->addWidget(BtnFilter);
        ExtraRow()->addWidget(cancel);
    }
    ExtraRow()->addStretch();
    // a changed moment keeps the result; the print waits for the next run
    disconnect(edFromDate, nullptr, this, nullptr);
    disconnect(edFromTime, nullptr, this, nullptr);
    connect(edFromDate, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        const QDateTime cut = HandInCutoffOf(d);
        // A day without a cut-off, or with one at midnight, leaves the time as the user set it; a
        // cut-off at 17:30 puts 17:30:00 there. The blocker spares the time handler a second run,
        // since the print is switched off below anyway.
        if (cut.isValid() && cut.time() > QTime(0, 0, 0)) {
            const QSignalBlocker b(edFromTime);
            edFromTime->setTime(cut.time());
        }
        printOn_ = false;
        BtnPrint->setEnabled(false);
    });
    connect(edFromTime, &QTimeEdit::timeChanged, this, [this] {
        printOn_ = false;
        BtnPrint->setEnabled(false);
    });
}

// The base defaults come first because the moment set here replaces theirs. Signals stay blocked
// to the end, so the date handler cannot change the time in between.
void TFrmMZSF_WJSFYCX::FillDefaults() {
    SetUpDefaults();
    const QSignalBlocker a(edFromDate), b(edFromTime);
    edFromDate->setDate(AppClock::now().date());
    edFromTime->setTime(QTime(23, 59, 59));
    // the day's hand-in cut-off when the outpatient cut-offs are kept, without the period's extra second
    if (HasOutpatientCutoffs()) {
        const QDateTime cut = HandInCutoffOf(edFromDate->date());
        // Unlike the date handler, a missing cut-off here sets 00:00:00 instead of keeping
        // 23:59:59.
        edFromTime->setTime(cut.isValid() ? cut.time() : QTime(0, 0, 0));
    }
    BtnQuery->setFocus();
}

// Works from runKind_, the kind of the run just read, so the captions fit the values even if the
// box has been changed since.
void TFrmMZSF_WJSFYCX::LabelColumns() {
    QMap<QString, QString> names;
    try {
        names = UnsettledColumnCaptions(runKind_);
    } catch (const EDatabaseError& e) {
        // The labelling goes on with an empty map: the fixed columns get their titles and the GHKS
        // columns are hidden for want of a name.
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取财务项目失败"), e.message());
    }
    const int digit = grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        TColumnEh* col = grid->Columns(i);
        // Compared in upper case, so the case in which the database returns field names does not
        // matter.
        const QString f = col->FieldName().toUpper();
        int width = 15;
        QString title = col->Title();
        bool shown = true;
        // The summary hides GHRQ00 because it holds the category code there, whose name already
        // stands in YBMC00.
        if (f == u"BRXM00") title = QStringLiteral("病人姓名"), width = 20;
        else if (f == u"BRBLH0") title = QStringLiteral("病历号");
        else if (f == u"GHRQ00") title = QStringLiteral("日期"), shown = !summary_;
        else if (f == u"YBMC00") title = QStringLiteral("费别名称"), width = 20;
        else if (f == u"ID0000") shown = false;
        else if (f == u"XMHJ00") title = QStringLiteral("合 计");
        else if (f.startsWith(u"GHKS")) {
            // "GHKS07" gives "07". Of the 99 value columns only those named for this kind are
            // shown.
            title = names.value(f.mid(4, 2));
            shown = !title.isEmpty();
        }
        col->SetTitle(title);
        // Widths count digits of the grid's font: at 7 pixels a digit, 15 become 113 pixels and 20
        // become 148.
        col->SetWidth(width * digit + 8);
        // Set in both directions, so a column hidden under one kind can come back under another.
        col->SetVisible(shown);
    }
    FitReportColumns(grid);
}

QString TFrmMZSF_WJSFYCX::PrintTitle() const {
    // the kind of the shown result's run, not the one chosen since
    return LoginSession.HospitalShortName.trimmed() +
           (summary_ ? QStringLiteral("门诊病人未结算费用汇总报表(") : QStringLiteral("门诊病人未结算费用查询(")) + runKindText_ +
           QStringLiteral(")");
}

// Reading the editors is sound for the print because a changed moment disables it until a new run
// has rows. A changed kind does not, which is why the title uses the remembered text.
QString TFrmMZSF_WJSFYCX::MomentLine() const {
    return QStringLiteral("统计时间:") + edFromDate->date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
           edFromTime->time().toString(QStringLiteral("HH:mm:ss"));
}

namespace {
// The defaults are applied after construction, once the constructor has replaced the editors'
// handlers.
QWidget* ufOpen(TFrmMZSF_WJSFYCX* w) {
    w->FillDefaults();
    return w;
}
}  // namespace

KAVREL_REGISTER_WINDOW(TFrmMZSF_WJSFYCX, [](const TWindowRequest&) { return ufOpen(new TFrmMZSF_WJSFYCX); });
KAVREL_REGISTER_WINDOW(TFrmMZSF_WJSFYHZ, [](const TWindowRequest&) { return ufOpen(new TFrmMZSF_WJSFYHZ); });
