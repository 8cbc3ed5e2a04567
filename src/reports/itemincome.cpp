/*
 * Shows outpatient income statistics in report windows: by cashier, by clinic line, for one item
 * by department, for in-house preparations, and as department or doctor shares. Each window hands
 * its ReportWindow frame a TReportSpec whose callbacks do the work. In the procedure-based reports
 * listInRun calls a stored procedure, keeps the batch number it returns and gives the frame the
 * query for that batch; alsoRead then loads the column captions, and afterRun uses them to title
 * and hide the grid's columns. Those three must run in that order, since they pass batch_ and
 * captions_ on through the window. The preparations report needs no batch and queries its tables
 * directly. The registrations at the end create a window, set its defaults and then fill its
 * lists.
 */
#include "reports/itemincome.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "reports/incomereports.h"
#include "reports/splitprint.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

namespace {
const QString kItemMoney = QStringLiteral("#,##0.00");


TExpandComboBox* itemList(QWidget* parent, const QString& name) {
    auto* c = new TExpandComboBox(parent);
    c->setObjectName(name);
    c->setMinimumContentsLength(10);
    return c;
}

void itemAddCaptioned(QHBoxLayout* row, QWidget* parent, const QString& caption, QWidget* w) {
    row->addWidget(new QLabel(caption, parent));
    row->addWidget(w);
}

// The number after a value column's prefix ("GHKS07" 7); -1 for another field.
int itemColumnNumber(const QString& field, const QString& prefix) {
    // The prefix matches in either case and the whole rest must be an integer. "GHKS07" gives 7
    // and "GHKS00" gives 0, which is why callers test for >= 0; "GHKSMC" and the bare prefix give
    // -1.
    if (!field.startsWith(prefix, Qt::CaseInsensitive)) return -1;
    bool ok = false;
    const int n = field.mid(prefix.size()).toInt(&ok);
    return ok ? n : -1;
}

// The caption map of a batch: column number -> its caption text as the procedure wrote it.
QMap<int, QString> readCaptionMap(DbQuery& q, qint64 batch) {
    // The query object belongs to the caller and has been used before, so it is closed before the
    // new text is set and again once the rows are read.
    q.Close();
    q.SetSql(QStringLiteral("select BH0000, GHKSMC from BM_GHKSTJ_KSDY00 where ID0000 = :id"));
    q.Bind(QStringLiteral("id"), batch);
    q.Open();
    QMap<int, QString> map;
    for (; !q.Eof(); q.Next()) {
        bool ok = false;
        const int n = q.Field(0).AsString().trimmed().toInt(&ok);
        const QString caption = q.Field(1).AsString().trimmed();
        // A number that does not parse or a blank caption leaves no entry, and captionValueColumns
        // then hides that column. When a number comes twice, the row read last wins.
        if (ok && !caption.isEmpty()) map.insert(n, caption);
    }
    q.Close();
    return map;
}

// Value columns by the map, hidden without a caption; fields by name hidden.
void captionValueColumns(TDBGridEh* g, const QString& prefix, const QMap<int, QString>& captions, int width) {
    for (int i = 0; i < g->ColumnCount(); ++i) {
        TColumnEh* col = g->Columns(i);
        // Upper case makes the literal comparisons below independent of how the database driver
        // spells the field names.
        const QString f = col->FieldName().toUpper();
        if (f.startsWith(u"BEIZH") || f.startsWith(u"DYID") || f == u"CJSJ00" || f == u"ID0000") {
            col->SetVisible(false);
            continue;
        }
        const int n = itemColumnNumber(f, prefix);
        // Fields outside the prefix, such as the name and total columns, keep their state here;
        // each report titles them itself afterwards.
        if (n < 0) continue;
        // A number missing from the map yields an empty string, so the column loses its title and
        // is hidden below. Columns are also shown again here, so visibility follows the captions
        // of the latest run.
        const QString caption = captions.value(n);
        col->SetTitle(caption);
        // The width counts digits: with a digit 7 pixels wide, 14 gives 14 * 7 + 8 = 106 pixels.
        // Zero leaves the width alone, for the reports that call FitReportColumns afterwards.
        if (width > 0) col->SetWidth(width * g->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8);
        col->SetVisible(!caption.isEmpty());
    }
}

// Looks a column up by field name in either case. The result is null when the query did not select
// the field, so callers have to test it.
TColumnEh* itemColumn(TDBGridEh* g, const QString& field) {
    for (int i = 0; i < g->ColumnCount(); ++i)
        if (g->Columns(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0) return g->Columns(i);
    return nullptr;
}

// Does nothing for a field the result lacks. The share reports rely on this: they title ZWXM00 in
// both variants, although only the doctors' query selects it.
void itemTitle(TDBGridEh* g, const QString& field, const QString& title, int width = 0) {
    if (TColumnEh* c = itemColumn(g, field)) {
        c->SetTitle(title);
        if (width > 0) c->SetWidth(width * g->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8);
    }
}

// Counts the visible columns. The count is only right after a report has finished hiding columns,
// and it later decides between the plain grid print and the split print.
int shownColumns(const TDBGridEh* g) {
    int n = 0;
    for (int i = 0; i < g->ColumnCount(); ++i)
        if (g->Columns(i)->Visible()) ++n;
    return n;
}

// The procedures' period inputs.
StoredProc& periodInputs(StoredProc& proc, const TReportPeriod& p) {
    // Hands back the chained procedure, so each report goes on adding its own inputs and outputs
    // in the same expression.
    return proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate)
        .In(QStringLiteral("AS_KSSJ00"), p.fromTime)
        .In(QStringLiteral("AS_JSRQ00"), p.toDate)
        .In(QStringLiteral("AS_JSSJ00"), p.toTime);
}

// A statistics window's base: period of variant A, the result's own fields, rows written by the run.
TReportSpec itemReport(const QString& objectName, const QString& caption, const QString& periodCaption) {
    // Callers may overwrite these settings afterwards, as the one-item report does with the period
    // rule. Because the columns are not designed, they come from the query, and every report has
    // to title and hide them in its afterRun.
    TReportSpec s;
    s.objectName = objectName;
    s.caption = caption;
    s.rule = TPeriodRule::S;
    s.periodCaption = periodCaption;
    s.designedColumns = false;
    s.writesResults = true;
    s.showQueryError = true;  // a database error of the run in its box, the prints off
    return s;
}

// Replaces what a frame button does.
void takeOverButton(QPushButton* b, QObject* owner, std::function<void()> act) {
    // The null slot drops every connection from the button's clicked signal to this owner, so the
    // frame's own handler goes too. It has to be called after the frame's constructor has made its
    // connections; otherwise both actions would run on one click.
    QObject::disconnect(b, &QPushButton::clicked, owner, nullptr);
    QObject::connect(b, &QPushButton::clicked, owner, std::move(act));
}
}  // namespace

// ---------------------------------------------------------------- cashier income by class

TReportSpec cashierClassReport(TfrmMZSF_SRFLHZ_TJ0000* self) {
    // The window's constructor passes this function's result to its base class, so self is not yet
    // constructed while the function runs. Only the callbacks may use self's members, because they
    // run later; the body may do no more than capture the pointer. The same holds for the other
    // spec functions that take self.
    TReportSpec s = itemReport(QStringLiteral("frmMZSF_SRFLHZ_TJ0000"), QStringLiteral("门诊收入分类汇总统计"),
                               QStringLiteral("结算时间"));
    s.periodGroup = QStringLiteral("查询(&S)");
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = QStringLiteral("收费员");
    s.gridName = QStringLiteral("DBGrid1");
    s.plainGridPrint = true;
    s.unitLabel = QStringLiteral("单位：元");
    s.fieldFormat = [](const QString& f) {
        return f.compare(QStringLiteral("XMHJ00"), Qt::CaseInsensitive) == 0 || itemColumnNumber(f, QStringLiteral("GHKS")) >= 0
                   ? kItemMoney : QString();
    };
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        // The procedure takes the cashier and the category as text, not as codes. A missing choice
        // is sent as the words 所有收费员 or 所有类别 and not as a blank.
        const QString cashier = w.OperatorText().trimmed();
        StoredProc proc(QStringLiteral("SP_SF_SFYTJ0_MXSR00"));
        periodInputs(proc, w.Period())
            .In(QStringLiteral("AS_CZYXM0"), cashier.isEmpty() ? QStringLiteral("所有收费员") : cashier)
            .In(QStringLiteral("AS_TJLB00"), self->edTJLBMC->currentIndex() < 0 ? QStringLiteral("所有类别")
                                                                                : self->edTJLBMC->currentText())
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        dm().ExecProcIn(q, proc);
        // Returning no query ends the run after the procedure's messages are shown. batch_ is set
        // only below this check, so a failed run leaves the earlier number in place.
        if (proc.Failed()) {
            w.Fail(QStringLiteral("门诊收入分类汇总统计失败,请稍侯再试!"), proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        // Kept in the window because alsoRead needs the same number to find the caption map that
        // belongs to these rows.
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        TReportSql r;
        r.sql = QStringLiteral("select * from  BM_GHKSTJ A  where  ID0000 =:lvID0000  order  by  GHRQ00  ");
        r.binds.append({QStringLiteral("lvID0000"), self->batch_});
        return r;
    };
    // The captions are read while the run's query is at hand and are kept in the window, since
    // afterRun receives no query.
    s.alsoRead = [self](ReportWindow&, DbQuery& q) { self->captions_ = readCaptionMap(q, self->batch_); };
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        // The query selects every column of the table, so the first one is hidden by its position;
        // the count test covers a grid without columns. The remaining columns are found by name.
        if (g->ColumnCount() > 0) g->Columns(0)->SetVisible(false);
        captionValueColumns(g, QStringLiteral("GHKS"), self->captions_, 0);
        // In this report the field GHRQ00 appears under the heading 操作员, and the query's order by
        // GHRQ00 therefore sorts by what that column shows.
        itemTitle(g, QStringLiteral("GHRQ00"), QStringLiteral("操作员"), 12);
        itemTitle(g, QStringLiteral("XMHJ00"), QStringLiteral("合计"));
        FitReportColumns(g);  // no amount cut short
    };
    s.listTitle = [](const ReportWindow&) { return LoginSession.HospitalShortName.trimmed() + QStringLiteral("门诊收入分类汇总统计表"); };
    s.specialTitle = s.listTitle;
    return s;
}

// The spec is built before the combo box exists, which works because only its callbacks touch
// edTJLBMC. The box is created before any run can reach them.
TfrmMZSF_SRFLHZ_TJ0000::TfrmMZSF_SRFLHZ_TJ0000(QMdiArea* area) : ReportWindow(cashierClassReport(this), area) {
    edTJLBMC = new QComboBox(this);
    edTJLBMC->setObjectName(QStringLiteral("edTJLBMC"));
    edTJLBMC->addItems({QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("记账单")});
    // Adding items to an empty combo box selects the first one. The selection is taken back so
    // that the operator has to choose, which Run() checks. This happens before the signal is
    // connected, so it does not trigger CloseResult().
    edTJLBMC->setCurrentIndex(-1);
    itemAddCaptioned(ExtraRow(), this, QStringLiteral("统计类别"), edTJLBMC);
    ExtraRow()->addStretch();
    // The rows on view belong to the previous category, so they are closed as soon as the choice
    // changes. The cashier box below does the same, when the frame has created one.
    connect(edTJLBMC, &QComboBox::currentIndexChanged, this, [this] { CloseResult(); });
    if (picker) connect(picker, &QLineEdit::textChanged, this, [this] { CloseResult(); });
    // The query button goes through Run() so that the category check comes before the frame's own
    // query.
    takeOverButton(BtnQuery, this, [this] { Run(); });
}

// Refuses to run without a category and moves the focus to the box; otherwise the frame's
// RunQuery() takes over and calls the spec's callbacks.
void TfrmMZSF_SRFLHZ_TJ0000::Run() {
    if (edTJLBMC->currentIndex() < 0) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("请先输入统计类别的名称后再进行统计!"), IconQuestion);
        edTJLBMC->setFocus();
        return;
    }
    RunQuery();
}

// ---------------------------------------------------------------- clinic-line items

TReportSpec clinicLineReport(TfrmMZSF_MZZKXM_BB* self) {
    TReportSpec s = itemReport(QStringLiteral("frmMZSF_MZZKXM_BB"), QStringLiteral("门诊专科项目统计"), QStringLiteral("日期"));
    s.gridFilter = true;
    s.specialName = QStringLiteral("btnTSPrint");
    // Total, unit price and numbered SFXM columns count as values; other fields get an empty
    // format. In a count run the values show without decimals, and the unit price, being no count,
    // gets no format.
    s.fieldFormat = [self](const QString& f) {
        const bool value = f.compare(QStringLiteral("XMHJ00"), Qt::CaseInsensitive) == 0 ||
                           f.compare(QStringLiteral("SFJE00"), Qt::CaseInsensitive) == 0 ||
                           itemColumnNumber(f, QStringLiteral("SFXM")) >= 0;
        if (!value) return QString();
        if (self->countRun_) return f.compare(QStringLiteral("SFJE00"), Qt::CaseInsensitive) == 0 ? QString() : QStringLiteral("#,###");
        return QStringLiteral("#,##0.00");
    };
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        StoredProc proc(QStringLiteral("SP_SF_MZZKSR_TJRBB0"));
        // Turns a list's code into a number, "012" into 12. An empty or non-numeric code becomes
        // -1, the same value the entries 所有专科 and 所有病人 carry.
        const auto number = [](const QString& v) { bool ok = false; const qlonglong n = v.toLongLong(&ok); return ok ? n : -1; };
        periodInputs(proc, w.Period())
            .In(QStringLiteral("AS_TJLB00"), self->CountMode() ? QStringLiteral("0") : QStringLiteral("1"))
            .In(QStringLiteral("AS_FBBH00"), number(self->edFBMC00->CurrentValue()))
            .In(QStringLiteral("AS_GHZKBH"), number(self->edZXKSMC->CurrentValue()))
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        dm().ExecProcIn(q, proc);
        if (proc.Failed()) {
            w.Fail(QStringLiteral("门诊专科项目统计失败!"), proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        // The mode is stored with the batch because the formats and the unit label must describe
        // the rows that were fetched, even if the radio buttons have been switched since.
        self->countRun_ = self->CountMode();
        QString a, sums;
        // Builds the columns SFXM01 to SFXM80 twice, plain and summed. The sum keeps the column's
        // own name, as in "sum(A.SFXM07) as SFXM07", so captionValueColumns finds the same fields
        // whichever query was used.
        for (int i = 1; i <= 80; ++i) {
            const QString c = QStringLiteral("SFXM%1").arg(i, 2, 10, QLatin1Char('0'));
            a += QStringLiteral(", A.") + c;
            sums += QStringLiteral(", sum(A.%1) as %1").arg(c);
        }
        TReportSql r;
        const QString cls = self->edXMLB->currentText();
        // The first entry, 发票项目, groups the items by invoice item. The procedure's own total row,
        // stored under 999999999, is added by the second select without summing again. Both halves
        // must list name, price, total and value columns in the same sequence, as a union matches
        // columns by position.
        if (self->edXMLB->currentIndex() == 0) {
            r.sql = QStringLiteral("select C.XMMC00, sum(B.SFJE00) as SFJE00, sum(A.XMHJ00) as XMHJ00") + sums +
                    QStringLiteral(" from BM_YYSFTJ A join BM_YYSFXM B on A.BMBH00 = B.SFXMID join BM_FPXM00 C on B.MZFPID = C.FPXMID"
                                   " where A.ID0000 = :lvID0000 group by C.XMMC00"
                                   " union all select ' 总 计', B.SFJE00, A.XMHJ00") + a +
                    QStringLiteral(" from BM_YYSFTJ A left join BM_YYSFXM B on A.BMBH00 = B.SFXMID"
                                   " where A.ID0000 = :lvID0000 and A.BMBH00 = 999999999");
        } else if (self->edXMLB->currentIndex() == self->edXMLB->count() - 1) {
            // The last entry lists every item. The left join keeps rows whose number matches no
            // item, as with the total row; they are named ' 总 计' and go to the end through nulls
            // last. An empty list has index -1 and count 0, so it lands in this branch as well.
            r.sql = QStringLiteral("select A.BMBH00, coalesce(B.XMMC00, ' 总 计') as XMMC00, B.SFJE00, A.XMHJ00") + a +
                    QStringLiteral(" from BM_YYSFTJ A left join BM_YYSFXM B on A.BMBH00 = B.SFXMID"
                                   " where A.ID0000 = :lvID0000 order by B.BH0000 nulls last, A.BMBH00");
        } else {
            // For a single invoice item the stored total would cover too much, so the total is
            // summed from the chosen class's rows. An aggregate without group by returns a row
            // even for no input; having count(*) > 0 removes that empty total. The inner select is
            // there because the order by belongs to the item rows only.
            r.sql = QStringLiteral("select * from (select B.XMMC00, B.SFJE00, A.XMHJ00") + a +
                    QStringLiteral(" from BM_YYSFTJ A join BM_YYSFXM B on A.BMBH00 = B.SFXMID join BM_FPXM00 C on B.MZFPID = C.FPXMID"
                                   " where A.ID0000 = :lvID0000 and C.XMMC00 = :xmmc order by B.BH0000) i"
                                   " union all select ' 总 计', null, sum(A.XMHJ00)") + sums +
                    QStringLiteral(" from BM_YYSFTJ A join BM_YYSFXM B on A.BMBH00 = B.SFXMID join BM_FPXM00 C on B.MZFPID = C.FPXMID"
                                   " where A.ID0000 = :lvID0000 and C.XMMC00 = :xmmc having count(*) > 0");
            // Bound only here, since the other two queries contain no :xmmc placeholder.
            r.binds.append({QStringLiteral("xmmc"), cls});
        }
        r.binds.append({QStringLiteral("lvID0000"), self->batch_});
        return r;
    };
    // the clinic lines' names: the map's code (the line's number) against the dictionary's codes
    s.alsoRead = [self](ReportWindow&, DbQuery& q) {
        q.Close();
        // Codes are compared as numbers, so the dictionary's '007' matches 7, and the pattern
        // admits only codes of 1 to 12 digits. Several codes can equal the same number; min()
        // picks one name, as the subquery may return only one value.
        q.SetSql(QStringLiteral("select k.BH0000, (select min(trim(z.ZKMC00)) from BM_ZKMC00 z where z.ZKBM00 ~ '^[0-9]{1,12}$'"
                                " and z.ZKBM00::numeric = k.GHKSBH) from BM_GHKSTJ_KSDY00 k where k.ID0000 = :id"));
        q.Bind(QStringLiteral("id"), self->batch_);
        q.Open();
        // The map is a member that outlives the run, so captions of the previous batch are removed
        // first; otherwise their columns would stay visible. Lines without a name get no entry and
        // their columns are hidden.
        self->captions_.clear();
        for (; !q.Eof(); q.Next())
            if (!q.Field(1).AsString().isEmpty()) self->captions_.insert(q.Field(0).AsString().toInt(), q.Field(1).AsString());
        q.Close();
    };
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        captionValueColumns(g, QStringLiteral("SFXM"), self->captions_, 0);
        if (TColumnEh* c = itemColumn(g, QStringLiteral("BMBH00"))) c->SetVisible(false);
        itemTitle(g, QStringLiteral("XMMC00"), QStringLiteral("项目名称"), 20);
        itemTitle(g, QStringLiteral("SFJE00"), QStringLiteral("单价"), 8);
        // The unit price stays in the result but is not displayed; it was given its title and
        // width in the line before.
        if (TColumnEh* c = itemColumn(g, QStringLiteral("SFJE00"))) c->SetVisible(false);
        itemTitle(g, QStringLiteral("XMHJ00"), QStringLiteral("合计"));
        FitReportColumns(g);  // no amount cut short
    };
    s.listTitle = [self](const ReportWindow&) { return self->Title(); };
    s.listLabels = [self](const ReportWindow& w, TGridReportHost& host) {
        // The unit follows the mode of the run that produced the rows, not the radio button's
        // present state.
        host.SetCaption(QStringLiteral("QRLabel8"), self->countRun_ ? QStringLiteral("单位: 次") : QStringLiteral("单位: 元"));
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("日期:") + w.Period().Text());
    };
    s.specialTitle = s.listTitle;
    return s;
}

TfrmMZSF_MZZKXM_BB::TfrmMZSF_MZZKXM_BB(QMdiArea* area) : ReportWindow(clinicLineReport(this), area) {
    edZXKSMC = itemList(this, QStringLiteral("edZXKSMC"));
    edFBMC00 = itemList(this, QStringLiteral("edFBMC00"));
    edXMLB = itemList(this, QStringLiteral("edXMLB"));
    itemAddCaptioned(ExtraRow(), this, QStringLiteral("专科"), edZXKSMC);
    itemAddCaptioned(ExtraRow(), this, QStringLiteral("费别"), edFBMC00);
    itemAddCaptioned(ExtraRow(), this, QStringLiteral("项目类别"), edXMLB);
    auto* kind = new QGroupBox(QStringLiteral("统计类别"), this);
    auto* kindRow = new QHBoxLayout(kind);
    ckSLTJ = new QRadioButton(QStringLiteral("数量(&S)"), kind);
    ckSLTJ->setObjectName(QStringLiteral("ckSLTJ"));
    ckSRTJ = new QRadioButton(QStringLiteral("收入(&R)"), kind);
    ckSRTJ->setObjectName(QStringLiteral("ckSRTJ"));
    // Income is preset, so CountMode() is false and the procedure gets "1" until the operator
    // picks the count.
    ckSRTJ->setChecked(true);
    kindRow->addWidget(ckSLTJ);
    kindRow->addWidget(ckSRTJ);
    ExtraRow()->addWidget(kind);
    ExtraRow()->addStretch();
    BtnTSDY->setText(QStringLiteral("特殊打印(&V)"));
    for (TExpandComboBox* c : {edZXKSMC, edFBMC00, edXMLB})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { CloseResult(); });
    // the filter's condition dialog from the item name's column only
    for (TDBGridEh* g : grids)
        if (g) {
            // The frame's double-click handler is removed first, otherwise the condition dialog
            // would still open from the other columns. The new handler checks the column index
            // against the grid's count before it looks at the field name.
            disconnect(g, &QAbstractItemView::doubleClicked, this, nullptr);
            connect(g, &QAbstractItemView::doubleClicked, this, [this, g](const QModelIndex& index) {
                if (index.isValid() && index.column() < g->ColumnCount() &&
                    g->Columns(index.column())->FieldName().compare(QStringLiteral("XMMC00"), Qt::CaseInsensitive) == 0)
                    filter->AddFilter();
            });
        }
}

bool TfrmMZSF_MZZKXM_BB::CountMode() const { return ckSLTJ->isChecked(); }

// Fills the three lists within one try block, so a database error in one of them also skips those
// that follow, and a single message is shown.
void TfrmMZSF_MZZKXM_BB::FillLists() {
    try {
        // The added first entry carries "-1", which listInRun passes on to the procedure as a
        // number.
        FillListFromSql(edZXKSMC, QStringLiteral("所有专科"), QStringLiteral("-1"),
                        QStringLiteral("select  *  from   BM_ZKMC00   order by ZKBM00"), QStringLiteral("ZKMC00"),
                        QStringLiteral("ZKBM00"));
        FillListFromSql(edFBMC00, QStringLiteral("所有病人"), QStringLiteral("-1"),
                        QStringLiteral("select  *  from  bm_brfbb0  "), QStringLiteral("FBMC00"), QStringLiteral("FBBH00"));
        // This list works by position and text: the first and last entries choose a query of their
        // own, and the entries between them pass their name as :xmmc. Inserting an entry before
        // the first or after the last would change which query runs.
        FillListFromSql(edXMLB, QStringLiteral("发票项目"), QString(),
                        QStringLiteral("select XMMC00, BH0000 from BM_FPXM00 order by BH0000"), QStringLiteral("XMMC00"),
                        QStringLiteral("BH0000"));
        edXMLB->addItem(QStringLiteral("所有项目"));
        // Items and values are parallel lists, so the entry added by hand needs a value too, even
        // an empty one.
        edXMLB->Values() << QString();
        edXMLB->setCurrentIndex(0);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
}

// The fee type stands in parentheses, as in 门诊专科(所有病人)项目报表; without a selection the parentheses
// are left out as well.
QString TfrmMZSF_MZZKXM_BB::Title() const {
    const QString fb = edFBMC00->currentText().trimmed();
    return LoginSession.HospitalShortName.trimmed() + QStringLiteral("门诊专科") +
           (fb.isEmpty() ? QString() : u'(' + fb + u')') + QStringLiteral("项目报表");
}

void TfrmMZSF_MZZKXM_BB::closeEvent(QCloseEvent* event) {
    // The filter is cleared before the frame handles the close, and only when the window has one.
    if (filter) filter->ClearFilter();
    ReportWindow::closeEvent(event);
}

// ---------------------------------------------------------------- one item by department

TReportSpec particularItemReport(TfrmZYSF_TDXMTJ_JSBB000* self) {
    TReportSpec s = itemReport(QStringLiteral("frmZYSF_TDXMTJ_JSBB000"), QStringLiteral("门诊收入特定项目统计报表"),
                               QStringLiteral("统计时间"));
    s.rule = TPeriodRule::C;
    s.otherwise = TPeriodRule::D;
    s.designedFromTime = QTime(8, 0, 0);
    s.designedToTime = QTime(17, 30, 0);
    s.periodGroup = QStringLiteral("查询(&S)");
    s.printCaption = QStringLiteral("打印统计列表(&P)");
    s.columnSetup = true;
    s.fieldFormat = [](const QString& f) {
        return f.compare(QStringLiteral("XMHJ00"), Qt::CaseInsensitive) == 0 || itemColumnNumber(f, QStringLiteral("GHKS")) >= 0
                   ? kItemMoney : QString();
    };
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        // the previous batch goes in this run's own unit: nothing else of the session is committed
        if (self->batch_ > 0)
            for (const char* table : {"BM_GHKSTJ", "BM_GHKSTJ_KSDY00"}) {
                // Removes the previous run's rows and their caption map by the same batch number.
                // On the first run batch_ is not positive and nothing is deleted.
                DeleteReportBatch(q, QLatin1String(table), self->batch_);
            }
        StoredProc proc(QStringLiteral("SP_SF_TDXMTJ_JSBB00"));
        periodInputs(proc, w.Period())
            .In(QStringLiteral("AS_JSJZ00"), self->ckCYSJ->isChecked() ? QStringLiteral("0") : QStringLiteral("1"))
            .In(QStringLiteral("AS_BH0000"), self->ExpandComboBox2->CurrentValue().isEmpty() ? QStringLiteral("00")
                                                                                               : self->ExpandComboBox2->CurrentValue())
            .In(QStringLiteral("AS_TJLB00"), self->ExpandComboBox1->CurrentValue())
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        dm().ExecProcIn(q, proc);
        // The number is held in a local variable until the failure check has passed; only then
        // does it replace batch_.
        const qint64 id = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        if (proc.Failed()) {
            // the old batch is gone with this run; nothing is kept to delete next time
            self->batch_ = 0;
            w.Fail(QStringLiteral("门诊收入特定项目统计报表统计失败!"), proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        self->batch_ = id;
        self->basisWord_ = self->ckCYSJ->isChecked() ? QStringLiteral("结算") : QStringLiteral("记帐");
        TReportSql r;
        // DYID00 also marks special rows: 1 is labelled 合计, 0 gets a blank, and higher numbers
        // take the department's name. The join leaves out 0 and 1, so their PXXH00 is null and
        // PostgreSQL sorts them after the departments that have one.
        r.sql = QStringLiteral(" select case A.DYID00 when 1 then '合计' when 0 then ' ' else B.BMMC00 end as BMMC, A.*"
                               " from BM_GHKSTJ A left join BM_BMBM00 B on A.DYID00 = B.BMBH00 and A.DYID00 > 1"
                               " where A.ID0000 = :lvID0000 order by B.PXXH00, GHRQ00, DYID00 ");
        r.binds.append({QStringLiteral("lvID0000"), self->batch_});
        return r;
    };
    s.alsoRead = [self](ReportWindow&, DbQuery& q) { self->captions_ = readCaptionMap(q, self->batch_); };
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        const TGridQuery* rows = w.qryResult;
        captionValueColumns(g, QStringLiteral("GHKS"), self->captions_, 0);
        itemTitle(g, QStringLiteral("BMMC"), QStringLiteral("执行/开单"));
        itemTitle(g, QStringLiteral("XMHJ00"), QStringLiteral("合计"));
        // GHKS00 shares the value prefix and counts as column number 0, so the caption map alone
        // could make it visible. It is hidden by name after the captions are applied.
        for (const char* f : {"GHRQ00", "ID0000", "GHKS00"})
            if (TColumnEh* c = itemColumn(g, QLatin1String(f))) c->SetVisible(false);
        self->records_ = rows->RecordCount();
        self->fields_ = g->ColumnCount();
        // Unless empty columns are wanted, hides those in which every row is blank or exactly "0".
        // The loop starts at 1 because column 0 is the row label BMMC. The row scan stops at the
        // first filled value, and with no rows at all every other visible column is hidden.
        if (!self->CheckBox1->isChecked())
            for (int i = 1; i < g->ColumnCount(); ++i) {
                TColumnEh* col = g->Columns(i);
                if (!col->Visible()) continue;
                bool filled = false;
                for (int r = 0; r < rows->RecordCount() && !filled; ++r) {
                    const QString t = rows->Field(r, rows->FieldIndex(col->FieldName())).AsString().trimmed();
                    filled = !t.isEmpty() && t != u"0";
                }
                if (!filled) col->SetVisible(false);
            }
        FitReportColumns(g);
        // Counted only after the empty columns are gone, since BtnTSDYClick compares this number
        // with the columns per block.
        self->gridColumns_ = shownColumns(g);
    };
    s.listTitle = [self](const ReportWindow&) { return self->PrintTitle(); };
    s.listLabels = [self](const ReportWindow&, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("lblYY"), self->PrintPeriod());
        host.SetCaption(QStringLiteral("QRLabel9"),
                        QStringLiteral("分管院长:       科主任:       制单：       出纳：      会计：      复核：       "));
        // These labels have no text in this report and are blanked, so whatever they were designed
        // with is not printed.
        for (const char* label : {"QRLabel10", "lblSFY", "lblFHY", "qrlbHJJE00_L", "qrlbHJJE00_V"})
            host.SetCaption(QLatin1String(label), QString());
        // the signatures take the line the emptied labels leave
        if (ReportItem* line = host.Report.item(QStringLiteral("QRLabel9"))) line->rect.setRight(host.Report.printableWidth());
    };
    return s;
}

TfrmZYSF_TDXMTJ_JSBB000::TfrmZYSF_TDXMTJ_JSBB000(QMdiArea* area) : ReportWindow(particularItemReport(this), area) {
    ExpandComboBox1 = itemList(this, QStringLiteral("ExpandComboBox1"));
    ExpandComboBox1->addItems({QStringLiteral("发票项目"), QStringLiteral("一级核算项目"), QStringLiteral("二级核算项目")});
    // The codes run parallel to the captions and go to the procedure as AS_TJLB00. The position
    // matters too, as ExpandComboBox1Change uses it to pick its statement; captions, codes and
    // statements must keep the same order.
    ExpandComboBox1->setValues({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
    // Set before the signal is connected, so no database query runs inside the constructor;
    // FillLists() loads the dependent list later.
    ExpandComboBox1->setCurrentIndex(0);
    ExpandComboBox2 = itemList(this, QStringLiteral("ExpandComboBox2"));
    itemAddCaptioned(ExtraRow(), this, QStringLiteral("项目级别"), ExpandComboBox1);
    itemAddCaptioned(ExtraRow(), this, QStringLiteral("核算项目"), ExpandComboBox2);
    CheckBox1 = new QCheckBox(QStringLiteral("显示空列"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    ExtraRow()->addWidget(CheckBox1);
    ckJZSJ = new QRadioButton(QStringLiteral("记账时间"), this);
    ckJZSJ->setObjectName(QStringLiteral("ckJZSJ"));
    ckJZSJ->setChecked(true);
    ckCYSJ = new QRadioButton(QStringLiteral("结算时间"), this);
    ckCYSJ->setObjectName(QStringLiteral("ckCYSJ"));
    // Both buttons stay hidden with 记账时间 checked, so a run sends "1" and the titles say 记帐 unless
    // code checks the other one.
    ckJZSJ->hide();
    ckCYSJ->hide();
    ExtraRow()->addStretch();
    connect(ExpandComboBox1, &QComboBox::currentIndexChanged, this, [this] { ExpandComboBox1Change(); });
    // PrintTitle() reads the item from this box at the moment of printing. With a new item
    // selected, the old rows would be printed under the wrong name, so both print buttons are
    // switched off.
    connect(ExpandComboBox2, &QComboBox::currentIndexChanged, this, [this] {
        BtnPrint->setEnabled(false);
        BtnTSDY->setEnabled(false);
    });
    takeOverButton(BtnTSDY, this, [this] { BtnTSDYClick(); });
}

void TfrmZYSF_TDXMTJ_JSBB000::FillLists() { ExpandComboBox1Change(); }

void TfrmZYSF_TDXMTJ_JSBB000::ExpandComboBox1Change() {
    // The three statements return their columns under the same two names, XMMC00 and BH0000, so a
    // single fill call serves every level.
    static const char* const sql[] = {
        "select  XMMC00,BH0000  from  BM_FPXM00 order by BH0000",
        "select  DISTINCT HSXMMC XMMC00,YJHSBH BH0000 from VW_BM_YJHSXM order by BH0000",
        "select  DISTINCT HSXMMC XMMC00,EJHSBH BH0000 from VW_BM_EJHSXM order by BH0000"};
    // Without a selection the index is -1, which the clamp turns into 0, the invoice items; the
    // array is never read out of range.
    const int level = std::clamp(ExpandComboBox1->currentIndex(), 0, 2);
    try {
        FillListFromSql(ExpandComboBox2, QStringLiteral("所有项目"), QStringLiteral("00"), QLatin1String(sql[level]),
                        QStringLiteral("XMMC00"), QStringLiteral("BH0000"));
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取核算项目失败"), e.message());
    }
    // The rows on view were counted for the earlier level, so printing is switched off here as
    // well, even when loading the list failed.
    BtnPrint->setEnabled(false);
    BtnTSDY->setEnabled(false);
}

// Mixes the item chosen now with basisWord_ of the last run, giving for example (所有项目)门诊记帐收入分科报表
// after the hospital's short name.
QString TfrmZYSF_TDXMTJ_JSBB000::PrintTitle() const {
    return LoginSession.HospitalShortName.trimmed() + u'(' + ExpandComboBox2->currentText() + QStringLiteral(")门诊") +
           basisWord_ + QStringLiteral("收入分科报表");
}

QString TfrmZYSF_TDXMTJ_JSBB000::PrintPeriod() const {
    return QStringLiteral("统计时间:") + Period().Text() + QStringLiteral("   (按") + ExpandComboBox1->currentText() +
           QStringLiteral(")统计");
}

void TfrmZYSF_TDXMTJ_JSBB000::BtnTSDYClick() {
    const TLoadedParameters& p = LoadedParameters;
    // The split print needs the parameter to be other than "N", both block sizes above zero, and
    // at least as many visible columns as one block holds. With 8 columns per block, 8 visible
    // columns are split, while 7 print as a plain grid.
    const bool split = p.ZY_JSSRTDXXTJBBSFCF != QLatin1String("N") && p.ZY_JSSRTDXXTJBBCFLS > 0 &&
                       p.ZY_JSSRTDXXTJBBCFHS > 0 && gridColumns_ >= p.ZY_JSSRTDXXTJBBCFLS;
    if (!split) {
        PrintGrid(grid, PrintTitle(), PrintPeriod(), SignOffLine(), QString());
        return;
    }
    TSplitPrint s;
    s.rowsPerBlock = p.ZY_JSSRTDXXTJBBCFHS;
    s.columnsPerBlock = p.ZY_JSSRTDXXTJBBCFLS;
    s.title = LoginSession.HospitalShortName.trimmed() + u'(' + ExpandComboBox2->currentText() +
              QStringLiteral(")门诊科室核算项目") + basisWord_ + QStringLiteral("收入报表");
    s.period = PrintPeriod();
    s.signature = QStringLiteral("分管院长:       科主任:       制单：       出纳：       会计：       复核：       制表时间:");
    // Row labels come from the result's records and not from a grid column, so the split sheet can
    // ask for the label of any record it places.
    s.rowLabel = [this](int record) { return qryResult->DisplayText(record, QStringLiteral("BMMC")); };
    try {
        FillSplitSheet(F1Book1, grid, s);  // starts from an empty sheet
    } catch (const std::exception&) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("拆分打印失败!"), IconInformation);
    }
    if (splitPrinted_) {
        // a sheet printed before takes the designed set-up again
        F1Book1.SetColumnWidth(1, 3500);
        F1Book1.SetColumnWidth(2, 3500);
        // The first two columns were set to 3500; the others up to one past the block size get
        // 3000. With 8 columns per block these are columns 3 to 9.
        for (int c = 3; c <= s.columnsPerBlock + 1; ++c) F1Book1.SetColumnWidth(c, 3000);
        F1Book1.defaultRowHeight = 300;
    }
    PrintFilledSheet(F1Book1);
    splitPrinted_ = true;
}

// ---------------------------------------------------------------- in-house preparations

namespace {
// Unlike the others, this spec starts from a plain TReportSpec: it has fixed columns, calls no
// procedure and captures no window, so its callbacks depend only on the window they are given.
TReportSpec preparationsReport() {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_MZYNZJ_TJ0000");
    s.caption = QStringLiteral("门诊院内制剂药品统计");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("发药时间");
    s.branchAll = QStringLiteral("全 部");
    s.branchCaption = QStringLiteral("医院简称");
    s.specialPrint = false;
    s.showQueryError = true;
    s.gridName = QStringLiteral("DBGrid1");
    s.plainGridPrint = true;
    s.columns = {{QStringLiteral("ZWXM00"), QStringLiteral("医生姓名"), 100},
                 {QStringLiteral("BMMC00"), QStringLiteral("科室名称"), 120},
                 {QStringLiteral("JE0000"), QStringLiteral("院内制剂"), 100, kItemMoney}};
    s.list = [](const ReportWindow& w) {
        const TReportPeriod p = w.Period();
        TReportSql r;
        // Date and time are compared as a pair, so the period runs unbroken from start to end:
        // from day 1 08:00 to day 3 17:00, day 2 at 20:00 is included. Departments are matched as
        // text, so a GHKS00 that is no number causes no conversion error; its prescriptions drop
        // out of the inner join.
        QString where = QStringLiteral(
            " from YF_MZCF00 C join YF_MZCFMX A on A.CFLSH0 = C.CFLSH0 join BM_YD0000 B on A.YPNM00 = B.YPNM00"
            " join BM_YGBM00 D on C.YSGZH0 = D.YGBH00 join BM_BMBM00 E on E.BMBH00::text = trim(C.GHKS00)"
            " where B.zjbz00 = '1' and C.FYRQ00 between :ksrq and :jsrq"
            " and (C.FYRQ00, C.FYSJ00) >= (:ksrq, :kssj) and (C.FYRQ00, C.FYSJ00) <= (:jsrq, :jssj)");
        // The branch value "0" stands for all branches and adds no condition. Clause and bind are
        // added together, as the placeholder exists only with the clause.
        if (w.BranchValue() != u"0") {
            where += QStringLiteral(" and E.YYID00 = :yyid");
            r.binds.append({QStringLiteral("yyid"), w.BranchValue()});
        }
        // Each line is rounded before summing, so the total equals the sum of the line amounts.
        // Two lines of 3 * 1.335 = 4.005 become 4.01 each and give 8.02; rounding the sum would
        // give 8.01.
        const QString amount = QStringLiteral("sum(ROUND(A.YPZSL0*A.LSDJ00,2))");
        // Three selects over the same conditions: doctor with department, subtotal per doctor, and
        // grand total. The condition text is repeated three times, but its named placeholders are
        // bound once. The having clause prevents a lone empty total when nothing was found.
        r.sql = QStringLiteral("select D.ZWXM00, E.BMMC00, ") + amount + QStringLiteral(" as JE0000") + where +
                QStringLiteral(" group by D.ZWXM00, E.BMMC00 union all select D.ZWXM00, ' 小计', ") + amount + where +
                QStringLiteral(" group by D.ZWXM00 union all select ' 合计', NULL, ") + amount + where +
                QStringLiteral(" having count(*) > 0 order by ZWXM00, BMMC00");
        r.binds.append({QStringLiteral("ksrq"), p.fromDate});
        r.binds.append({QStringLiteral("kssj"), p.fromTime});
        r.binds.append({QStringLiteral("jsrq"), p.toDate});
        r.binds.append({QStringLiteral("jssj"), p.toTime});
        return r;
    };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("日期:") + w.Period().Text());
    };
    s.listTitle = [](const ReportWindow& w) { return LoginSession.HospitalShortName.trimmed() + w.Spec().caption; };
    return s;
}
}  // namespace

TfrmMZSF_MZYNZJ_TJ0000::TfrmMZSF_MZYNZJ_TJ0000(QMdiArea* area) : ReportWindow(preparationsReport(), area) {}

// ---------------------------------------------------------------- revenue shares and bonuses

TReportSpec shareReport(TShareReportWindow* self, bool doctors, const QString& caption) {
    // Serves both share windows. doctors comes in as a parameter and is captured by value, because
    // the window's doctors_ member is not yet set while its base class is being constructed.
    TReportSpec s = itemReport(doctors ? QStringLiteral("frmMZSF_MZYSSRJJBB") : QStringLiteral("frmMZSF_MZKSSRFCBB"), caption,
                               QStringLiteral("统计时间"));
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.columnSetup = true;
    s.fieldFormat = [](const QString& f) {
        return f.compare(QStringLiteral("XMHJ00"), Qt::CaseInsensitive) == 0 || itemColumnNumber(f, QStringLiteral("SFXM")) >= 0
                   ? QStringLiteral("#,###0.00") : QString();
    };
    s.listInRun = [self, doctors](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        StoredProc proc(doctors ? QStringLiteral("SP_SF_MZYSJJSRFPBB") : QStringLiteral("SP_SF_MZKSSRFCBB"));
        bool ok = false;
        const qlonglong ks = self->edKDKSMC->CurrentValue().toLongLong(&ok);
        // A code that is no number is sent as -1, the same value as the entry 所有科室.
        periodInputs(proc, w.Period()).In(QStringLiteral("AS_KSBH00"), ok ? ks : -1).In(QStringLiteral("AS_TJLB00"), QStringLiteral("0"));
        // Only the department procedure takes this input; kind_ is "0" for the income shares and
        // "1" for the bonuses, as SetReportKind sets it.
        if (!doctors) proc.In(QStringLiteral("AS_BBLB00"), self->kind_);
        proc.In(QStringLiteral("AS_HSLB00"), self->ExpandComboBox1->CurrentValue())
            .Out(QStringLiteral("AD_ID0000"))
            .Out(QStringLiteral("AD_YHMSG0"))
            .Out(QStringLiteral("AD_SYSMSG"));
        dm().ExecProcIn(q, proc);
        // Success is judged by the message text here: an empty or all-blank AD_YHMSG0 means the
        // batch can be used, and any other text stops the run before batch_ and level_ change.
        if (!proc.Text(QStringLiteral("AD_YHMSG0")).trimmed().isEmpty()) {
            w.Fail(self->FailureTitle(), proc.Text(QStringLiteral("AD_YHMSG0")), proc.Text(QStringLiteral("AD_SYSMSG")));
            return std::nullopt;
        }
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        // The level is stored with the batch so that alsoRead names the columns by the level the
        // run used.
        self->level_ = self->ExpandComboBox1->CurrentValue().toInt();
        QString columns;
        // Takes SFXM01 to SFXM75 and SFXM87 to SFXM98, leaving 76 to 86 out. The doctors' variant
        // adds SFXM99, which holds the doctor's number for the join to the staff table and not an
        // amount.
        for (int i = 1; i <= 99; ++i)
            if (i <= 75 || (i >= 87 && i <= 98) || (doctors && i == 99))
                columns += QStringLiteral(", A.SFXM%1").arg(i, 2, 10, QLatin1Char('0'));
        // Two department numbers are special: 999999999 is the total and 0 the other departments.
        // Any further number without a department record is labelled 无对应科室 instead of being left
        // empty.
        const QString departmentLabel = QStringLiteral("case A.BMBH00 when 999999999 then '总 计' when 0 then '其 它'"
                                            " else coalesce(B.BMMC00, '无对应科室') end as BMMC00");
        // In the doctors' query a row with no number in SFXM99, null or 0, gets two blanks as its
        // name, while a number unknown to the staff table shows 无对应医生.
        TReportSql r;
        // the other departments' row and the total come last, also after departments without a display order
        if (doctors)
            r.sql = QStringLiteral("select A.BMBH00, case when coalesce(A.SFXM99, 0) = 0 then '  '"
                                   " else coalesce(Y.ZWXM00, '无对应医生') end as ZWXM00, ") + departmentLabel +
                    QStringLiteral(", A.XMHJ00") + columns +
                    QStringLiteral(" from BM_YYSFTJ A left join BM_BMBM00 B on B.BMBH00 = A.BMBH00"
                                   " left join BM_YGBM00 Y on Y.YGBH00 = A.SFXM99 and A.SFXM99 <> 0"
                                   " where A.ID0000 = :lvID0000 order by case A.BMBH00 when 999999999 then 2 when 0 then 1 else 0 end,"
                                   " B.PXXH00, A.BMBH00 desc, Y.XKH000");
        else
            r.sql = QStringLiteral("select A.BMBH00, ") + departmentLabel + QStringLiteral(", A.XMHJ00") + columns +
                    QStringLiteral(" from BM_YYSFTJ A left join BM_BMBM00 B on B.BMBH00 = A.BMBH00"
                                   " where A.ID0000 = :lvID0000 order by case A.BMBH00 when 999999999 then 2 when 0 then 1 else 0 end,"
                                   " B.PXXH00, A.BMBH00");
        r.binds.append({QStringLiteral("lvID0000"), self->batch_});
        return r;
    };
    // the map's item code named in the level's view (the shared command query of the data module)
    s.alsoRead = [self](ReportWindow&, DbQuery& q) { self->captions_ = ReadIncomeColumnCaptions(q, self->batch_, self->level_); };
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        // This report uses fixed widths of 14 digits for the value columns and does not fit them
        // to their content afterwards.
        captionValueColumns(g, QStringLiteral("SFXM"), self->captions_, 14);
        if (TColumnEh* c = itemColumn(g, QStringLiteral("BMBH00"))) c->SetVisible(false);
        itemTitle(g, QStringLiteral("BMMC00"), QStringLiteral("科室名称"), 10);
        itemTitle(g, QStringLiteral("ZWXM00"), QStringLiteral("姓  名"), 10);
        itemTitle(g, QStringLiteral("XMHJ00"), QStringLiteral("合 计"), 14);
        self->records_ = w.qryResult->RecordCount();
        self->gridColumns_ = shownColumns(g);
    };
    s.ownListPrint = [self, doctors](ReportWindow& w) {
        const auto build = [&](TGridReportHost& form) {
            // The designed width has to be read before the page settings are applied, as they may
            // change the printable width; SpreadHostOverPage needs the old value to spread the
            // form over the new page.
            const double designed = form.Report.printableWidth();
            ApplyPageSettingsOrDesign(form.Report);
            SpreadHostOverPage(form, designed);
            form.SetCaption(QStringLiteral("lblYY"), self->PeriodLine());
            form.SetCaption(QStringLiteral("QrlFooter"), ReportWindow::SignOffLine());
            PreviewGridReportHost(form, [&](TGridReportHost& host) {
                PrintGridReport(w.grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, self->Title());
            }, false);
        };
        // The two print forms are different types, so build is a generic lambda. Each form lives
        // only within its block, and everything that uses it happens inside the build call.
        if (doctors) {
            TfrmMZSF_MZYSSRJJBB_Print form;
            build(form);
        } else {
            TfrmMZSF_MZKSSRFCBB_Print form;
            build(form);
        }
    };
    return s;
}

TShareReportWindow::TShareReportWindow(bool doctors, const QString& caption, QMdiArea* area)
    : ReportWindow(shareReport(this, doctors, caption), area), doctors_(doctors) {
    qryResult->setObjectName(QStringLiteral("QryGetZYKSSR"));
    edKDKSMC = itemList(this, QStringLiteral("edKDKSMC"));
    ExpandComboBox1 = itemList(this, QStringLiteral("ExpandComboBox1"));
    ExpandComboBox1->addItems({QStringLiteral("一级核算项目"), QStringLiteral("二级核算项目")});
    // The values serve twice: as AS_HSLB00 for the procedure and, turned into a number, as the
    // level for the captions.
    ExpandComboBox1->setValues({QStringLiteral("1"), QStringLiteral("2")});
    ExpandComboBox1->setCurrentIndex(0);
    itemAddCaptioned(ExtraRow(), this, QStringLiteral("科室"), edKDKSMC);
    itemAddCaptioned(ExtraRow(), this, QStringLiteral("统计类别"), ExpandComboBox1);
    ckJZSJ = new QRadioButton(QStringLiteral("记账时间"), this);
    ckJZSJ->setObjectName(QStringLiteral("ckJZSJ"));
    ckJZSJ->setChecked(true);
    ckJSSJ = new QRadioButton(QStringLiteral("结算时间"), this);
    ckJSSJ->setObjectName(QStringLiteral("ckJSSJ"));
    ckJSSJ->hide();
    ExtraRow()->addWidget(ckJZSJ);
    ExtraRow()->addWidget(ckJSSJ);
    ExtraRow()->addStretch();
    lblList = new QLabel(QStringLiteral("统计结果列表:"), this);
    lblList->setObjectName(QStringLiteral("lblList"));
    // above the list
    const int at = TopRows()->indexOf(grid);
    // When the grid is not found directly in the layout, indexOf gives -1 and the label is put at
    // the end.
    TopRows()->insertWidget(at >= 0 ? at : TopRows()->count(), lblList);
    // Title() reads the level's name from this box when printing, so a result of the other level
    // must not stay on view.
    connect(ExpandComboBox1, &QComboBox::currentIndexChanged, this, [this] { CloseResult(); });
    takeOverButton(BtnTSDY, this, [this] { BtnTSDYClick(); });
}

void TShareReportWindow::FillLists() {
    // The doctors' report offers more kinds of department than the other one. The list becomes
    // part of the SQL text and comes from these two constants alone.
    const QString kinds = doctors_ ? QStringLiteral("'0','1','2','3','5','7','9','a'") : QStringLiteral("'1','2','5','7'");
    try {
        // The coalesce matters for departments whose CZBZ00 is null: comparing null with '2' is
        // not true, so without it they would be missing from the list.
        FillListFromSql(edKDKSMC, QStringLiteral("所有科室"), QStringLiteral("-1"),
                        QStringLiteral("select BMMC00, BMBH00 from BM_BMBM00 where FLAG00 = '1' and coalesce(CZBZ00, '0') <> '2'"
                                       " and BMXZ00 in (") + kinds + QStringLiteral(") order by BMXZ00, BH0000"),
                        QStringLiteral("BMMC00"), QStringLiteral("BMBH00"));
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取科室失败"), e.message());
    }
}

QString TShareReportWindow::FailureTitle() const {
    if (doctors_) return QStringLiteral("门诊医生奖金收入分配报表统计失败!");
    return kind_ == u"1" ? QStringLiteral("门诊科室奖金收入分配报表统计失败!") : QStringLiteral("门诊科室收入分成报表统计失败!");
}

// Built from the window title, which SetReportKind may change, so the printed heading follows the
// kind of report. The level is added at the end, for example (一级核算项目).
QString TShareReportWindow::Title() const {
    return LoginSession.HospitalShortName.trimmed() + windowTitle() + (doctors_ ? QString() : QStringLiteral("(记帐)")) + u'(' +
           ExpandComboBox1->currentText() + u')';
}

QString TShareReportWindow::PeriodLine() const { return QStringLiteral("统计时间") + u':' + Period().Text(); }

void TShareReportWindow::BtnTSDYClick() {
    // gridColumns_ is the count afterRun left, so the choice between plain and split print depends
    // on the columns shown by the last run.
    if (!UseSplitPrint(gridColumns_)) {
        PrintGrid(grid, Title(), PeriodLine(), SignOffLine(), QString());
        return;
    }
    TSplitPrint s = SplitPrintOfParameters();
    s.onePageMore = true;
    s.title = Title();
    s.period = PeriodLine();
    s.signature = QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:");
    // A row of the doctors' report stands for a doctor and is labelled with the name; in the other
    // report it stands for a department.
    const QString label = doctors_ ? QStringLiteral("ZWXM00") : QStringLiteral("BMMC00");
    s.rowLabel = [this, label](int record) { return qryResult->DisplayText(record, label); };
    PrintSplitSheet(F1Book1, grid, s);
}

TfrmMZSF_MZKSSRFCBB::TfrmMZSF_MZKSSRFCBB(QMdiArea* area)
    : TShareReportWindow(false, QStringLiteral("门诊科室收入分成报表"), area) {}

// The argument must match one of the two words exactly. Any other text, including an empty one,
// changes neither title nor kind_.
void TfrmMZSF_MZKSSRFCBB::SetReportKind(const QString& kind) {
    if (kind == u"科室收入") {
        setWindowTitle(QStringLiteral("门诊") + kind + QStringLiteral("分成报表"));
        kind_ = QStringLiteral("0");
    } else if (kind == u"奖金收入") {
        setWindowTitle(QStringLiteral("门诊科室") + kind + QStringLiteral("分配报表"));
        kind_ = QStringLiteral("1");
    } else {
        return;
    }
    // The spec keeps its own copy of the caption, so it is brought in line with the new window
    // title.
    SpecToSet().caption = windowTitle();
}

TfrmMZSF_MZYSSRJJBB::TfrmMZSF_MZYSSRJJBB(QMdiArea* area)
    : TShareReportWindow(true, QStringLiteral("门诊医生奖金收入分配报表"), area) {}

namespace {
// Completes a newly created window and hands it back. The lists are filled after the defaults are
// set, and outside the constructor. The requires test lets a window type without a FillLists() use
// the same helper, as the call is then left out at compile time.
template <class W>
QWidget* openItemReport(W* w) {
    w->SetUpDefaults();
    if constexpr (requires { w->FillLists(); }) w->FillLists();
    return w;
}
}  // namespace

KAVREL_REGISTER_WINDOW(TfrmMZSF_SRFLHZ_TJ0000, [](const TWindowRequest&) { return openItemReport(new TfrmMZSF_SRFLHZ_TJ0000); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZZKXM_BB, [](const TWindowRequest&) { return openItemReport(new TfrmMZSF_MZZKXM_BB); });
KAVREL_REGISTER_WINDOW(TfrmZYSF_TDXMTJ_JSBB000, [](const TWindowRequest&) { return openItemReport(new TfrmZYSF_TDXMTJ_JSBB000); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZYNZJ_TJ0000, [](const TWindowRequest&) { return openItemReport(new TfrmMZSF_MZYNZJ_TJ0000); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZKSSRFCBB, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_MZKSSRFCBB;
    // The kind is set before the lists are filled and before any run, so title, failure text and
    // the procedure's input agree from the start.
    w->SetReportKind(r.arg(QStringLiteral("SetReportKind")));
    return openItemReport(w);
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZYSSRJJBB, [](const TWindowRequest&) { return openItemReport(new TfrmMZSF_MZYSSRJJBB); });
