/*
 * Builds a report window from a TReportSpec and carries its result from the query to the grid, the
 * footer and the printouts. The constructor lays out the controls the spec asks for and connects
 * them; RunQuery then runs the spec's statements in one report run, and the change signal of
 * qryResult switches the print buttons and refills the footer. A spec with a decision cube takes
 * RunDecisionQuery instead, which feeds a pivot, a grid and a graph. Changing a condition closes
 * the result or switches off the list print, so paper does not show rows of another period. The
 * free functions at the end serve the single reports: procedure calls, batch rows, page settings
 * and column widths.
 */
#include "reports/reportwindow.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/columnchooser.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/runprogress.h"
#include "printing/printgrid.h"
#include "reports/chartwindow.h"

#include <QCloseEvent>
#include <algorithm>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

// The mask "G" gives the general number text, a blank mask the amount's own text, and any other
// mask goes to Money::format.
QString FormatAmount(Money value, const QString& mask) {
    if (mask == u"G") return GeneralNumberText(value);
    return mask.isEmpty() ? value.toString() : value.format(mask);
}

namespace {
template <class W>
W* frameNamed(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// Cells by the declared formats, rows on the declared colours.
class ReportCells : public QStyledItemDelegate {
public:
    ReportCells(TDBGridEh* grid, TGridQuery* rows, QList<TReportColumn> columns,
                std::function<QColor(const TGridQuery&, int)> colour, std::function<QColor(const TGridQuery&, int)> text,
                std::function<QString(const QString&)> fieldFormat)
        : QStyledItemDelegate(grid), grid_(grid), rows_(rows), columns_(std::move(columns)), colour_(std::move(colour)),
          text_(std::move(text)), fieldFormat_(std::move(fieldFormat)) {}

protected:
    // Changes what is painted and leaves the data alone: the option's text, background and palette
    // are set for each cell as it is drawn.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        int record = index.row();
        // With a row filter the visible row is not the record number, so it is translated first;
        // the colours below depend on the right record too.
        if (grid_->RowFilter()) record = grid_->VisibleRecord(index.row());
        if (!rows_->Active() || record < 0 || record >= rows_->RecordCount()) return;
        if (const TColumnEh* col = grid_->Columns(index.column())) {
            QString format;
            bool declared = false;
            for (const TReportColumn& c : columns_) {
                if (c.field.compare(col->FieldName(), Qt::CaseInsensitive) != 0) continue;
                // A declared column counts as found even when its format is blank, so fieldFormat_
                // is asked just for fields outside the declared list.
                declared = true;
                format = c.format;
                break;
            }
            if (!declared && fieldFormat_) format = fieldFormat_(col->FieldName());
            const int f = format.isEmpty() ? -1 : rows_->FieldIndex(col->FieldName());
            // A null stays as the base class shows it, and a text that does not parse as an amount
            // keeps its own wording.
            if (f >= 0 && !rows_->Field(record, f).IsNull())
                if (const auto m = Money::tryParse(rows_->Field(record, f).AsString())) option->text = FormatAmount(*m, format);
        }
        if (colour_) {
            const QColor colour = colour_(*rows_, record);
            if (colour.isValid()) {
                option->backgroundBrush = colour;
                // Dark text would be hard to read on these two grounds. The match is on the exact
                // colours, so other shades of red or blue keep the normal text.
                if (colour == QColor(Qt::red) || colour == QColor(Qt::blue)) option->palette.setColor(QPalette::Text, Qt::white);
            }
        }
        if (text_) {
            // Comes after the row colour, so a text colour given here replaces the white set
            // above, and it holds on selected rows as well.
            const QColor colour = text_(*rows_, record);
            if (colour.isValid()) {
                option->palette.setColor(QPalette::Text, colour);
                option->palette.setColor(QPalette::HighlightedText, colour);
            }
        }
    }

private:
    TDBGridEh* grid_;
    TGridQuery* rows_;
    QList<TReportColumn> columns_;
    std::function<QColor(const TGridQuery&, int)> colour_, text_;
    std::function<QString(const QString&)> fieldFormat_;
};

// Enter in a grid calls `act` and goes no further.
class EnterKey : public QObject {
public:
    // The filter is a child of the object it watches and goes away with it.
    EnterKey(QObject* parent, std::function<void()> act) : QObject(parent), act_(std::move(act)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                act_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> act_;
};
}  // namespace

// `act` may hold pointers into the widget's window, since the filter lives no longer than the
// widget it is parented to.
void InstallEnterAction(QWidget* widget, std::function<void()> act) { widget->installEventFilter(new EnterKey(widget, std::move(act))); }

// The spec is moved into spec_ first and read from there on; its callbacks are kept for the
// window's lifetime. Order matters below: qryResult exists before the grids that attach to it, and
// the layout comes after the widgets it places.
ReportWindow::ReportWindow(TReportSpec spec, QMdiArea* area) : TfrmOperateModel(area), spec_(std::move(spec)) {
    setObjectName(spec_.objectName);
    setWindowTitle(spec_.caption);
    edFromDate = frameNamed(new QDateEdit(this), QStringLiteral("edFromDate"));
    edToDate = frameNamed(new QDateEdit(this), QStringLiteral("edToDate"));
    for (QDateEdit* d : {edFromDate, edToDate}) {
        d->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
        d->setCalendarPopup(true);
    }
    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(spec_.periodCaption, this));
    period->addWidget(edFromDate);
    // Without spec_.times both time pickers stay null. Pickers(), the signal connections and the
    // period text all have to cope with that.
    if (spec_.times) {
        edFromTime = frameNamed(new QTimeEdit(this), QStringLiteral("edFromTime"));
        edToTime = frameNamed(new QTimeEdit(this), QStringLiteral("edToTime"));
        for (QTimeEdit* t : {edFromTime, edToTime}) t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        // Rule D sets the dates and leaves the times alone, so these designed values are what such
        // a report opens with.
        edFromTime->setTime(spec_.designedFromTime);
        edToTime->setTime(spec_.designedToTime);
        period->addWidget(edFromTime);
    }
    period->addWidget(new QLabel(spec_.toCaption, this));
    period->addWidget(edToDate);
    if (edToTime) period->addWidget(edToTime);
    // The operator picker exists just for a spec that names it; elsewhere `picker` is null and
    // OperatorText gives a blank text.
    if (!spec_.pickerName.isEmpty()) {
        picker = frameNamed(new TInputEditBDE(this), spec_.pickerName);
        TQueryOption& o = picker->QueryOption();
        o.TableName = spec_.pickerView;
        o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 100);
        o.AddField(QStringLiteral("XKH000"), QStringLiteral("胸卡号"), 50);
        o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音编码"), 80);
        o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔编码"), 80);
        o.AddField(QStringLiteral("BMMC00"), QStringLiteral("所在部门"), 120);
        o.RecordNumber = 30;
        o.InputFieldBM = QStringLiteral("XKH000");
        o.InputFieldMC = spec_.pickerNameField;
        o.InputFieldPYM = QStringLiteral("PYSM00");
        o.InputFieldWBM = QStringLiteral("WBSM00");
        picker->setDataBaseName(QStringLiteral("His_DB"));
        period->addWidget(new QLabel(spec_.pickerCaption, this));
        period->addWidget(picker);
    }
    if (!spec_.branchAll.isEmpty()) {
        edYYJC00 = frameNamed(new QComboBox(this), QStringLiteral("edYYJC00"));
        edYYJC00->setMinimumContentsLength(8);
        period->addWidget(new QLabel(spec_.branchCaption, this));
        period->addWidget(edYYJC00);
        // Connected before the list has entries, which is why SetUpDefaults blocks the combo's
        // signals while it fills it.
        connect(edYYJC00, &QComboBox::currentIndexChanged, this, [this] { CloseResult(); });
    }
    period->addStretch();
    extra_ = new QHBoxLayout;
    bottom_ = new QHBoxLayout;

    BtnQuery = frameNamed(new QPushButton(spec_.queryCaption, this), spec_.queryName);
    BtnPrint = frameNamed(new QPushButton(spec_.printCaption, this), QStringLiteral("BtnPrint"));
    BtnTSDY = frameNamed(new QPushButton(QStringLiteral("特殊打印(&T)"), this), spec_.specialName);
    BtnTSDY->setVisible(spec_.specialPrint);
    BtnPrint->setVisible(spec_.listPrint);
    // BtnStop stays null without a cube; the button loop below skips null entries.
    if (spec_.decisionCube) {
        BtnStop = frameNamed(new QPushButton(spec_.decisionCube->stopCaption, this), spec_.decisionCube->stopName);
        connect(BtnStop, &QPushButton::clicked, this, [this] { StopDecisionQuery(); });
    }
    if (spec_.columnSetup) btnShow = frameNamed(new QPushButton(QStringLiteral("显示设置(&O)"), this), QStringLiteral("btnShow"));
    BtnExit = frameNamed(new QPushButton(QStringLiteral("退出(&X)"), this), QStringLiteral("BtnExit"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // the statistics' order (its column setup first), or the daily reports' one
    const QList<QPushButton*> order = btnShow ? QList<QPushButton*>{BtnQuery, btnShow, BtnTSDY, BtnPrint, BtnExit}
                                              : QList<QPushButton*>{BtnQuery, BtnStop, BtnPrint, BtnTSDY, BtnExit};
    for (QPushButton* b : order)
        if (b) buttons->addWidget(b);
    // Nothing can be printed or set up before a first result; ResultChanged switches these on when
    // rows arrive.
    for (QPushButton* b : {BtnPrint, BtnTSDY, btnShow})
        if (b) b->setEnabled(false);

    // Both grids show this one query, so switching between them needs no second run.
    qryResult = frameNamed(new TGridQuery(this), QStringLiteral("qryResult"));
    grid = grids[0] = MakeGrid(spec_.gridName, spec_.columns);
    if (!spec_.altGridName.isEmpty()) {
        grids[1] = MakeGrid(spec_.altGridName, spec_.altColumns);
        grids[1]->hide();
    }
    // Wide enough for the longer of the two column lists: 5 and 8 columns give 8 cells, and
    // FillFooterRow hides the 3 left over while the short list is in use.
    footer = MakeFooterRow(this, std::max(spec_.columns.size(), spec_.altColumns.size()));
    // a footer row only under columns that have footers
    const auto hasFooters = [](const QList<TReportColumn>& columns) {
        // Static texts count as footers here, not just sums and counts.
        return std::any_of(columns.begin(), columns.end(),
                           [](const TReportColumn& c) { return c.footer != TColumnFooter::fvNone; });
    };
    footer->setVisible(spec_.footerRow ||
                       (spec_.designedColumns && (hasFooters(spec_.columns) || hasFooters(spec_.altColumns))));
    // Made after the grids although MakeGrid's handlers use it: they read `filter` through `this`
    // when the user acts, not when they are connected.
    if (spec_.gridFilter) {
        filter = new TDbGridEhFilter(this);
        filter->setDbGridEh(grid);
    }
    if (btnShow) {
        agent = new TDBgridEhAgent(this);
        agent->setSource(grid);
        agent->AgentCreate();
    }
    statusBar = frameNamed(new QStatusBar(this), QStringLiteral("StatusBar1"));
    statusBar->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    top_ = layout;
    // With a filter panel the conditions and buttons are laid out inside it, so hiding that one
    // widget hides them together and leaves grid, footer and status line in place.
    if (!spec_.filterPanel.isEmpty()) {
        auto* panel = frameNamed(new QWidget(this), spec_.filterPanel);
        top_ = new QVBoxLayout(panel);
        top_->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
    }
    if (!spec_.periodGroup.isEmpty()) {
        auto* group = frameNamed(new QGroupBox(spec_.periodGroup, this), QStringLiteral("GroupBox1"));
        group->setLayout(period);
        top_->addWidget(group);
    } else {
        top_->addLayout(period);
    }
    top_->addLayout(extra_);
    top_->addLayout(buttons);
    // Both grids get the stretch; the hidden one takes no room, so the visible one fills the
    // window.
    layout->addWidget(grids[0], 1);
    if (grids[1]) layout->addWidget(grids[1], 1);
    if (spec_.decisionCube) {
        // the cube stands in the list's place
        grids[0]->hide();
        footer->hide();
        QWidget* cube = MakeDecisionCube(*spec_.decisionCube);
        layout->addWidget(cube, 1);
        cube->setVisible(spec_.decisionCube->shown);
    }
    layout->addWidget(footer);
    layout->addLayout(bottom_);
    layout->addWidget(statusBar);

    connect(BtnQuery, &QPushButton::clicked, this, [this] { RunQuery(); });
    connect(BtnPrint, &QPushButton::clicked, this, [this] { PrintList(); });
    connect(BtnTSDY, &QPushButton::clicked, this, [this] { PrintSpecial(); });
    if (btnShow) connect(btnShow, &QPushButton::clicked, this, [this] { ShowColumns(); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { close(); });
    // This one connection keeps buttons and footer in step with the result, whether it was opened
    // by a run or closed by a changed condition.
    connect(qryResult, &TGridQuery::DataChanged, this, [this] { ResultChanged(); });
    // Here a changed period keeps the old rows on screen and just blocks the list print until the
    // next run; in the other branch the rows are closed at once.
    if (spec_.followCutoff) {
        connect(edFromDate, &QDateEdit::dateChanged, this, [this] {
            FollowCutoff(Pickers(), true);
            BtnPrint->setEnabled(false);
        });
        connect(edToDate, &QDateEdit::dateChanged, this, [this] {
            FollowCutoff(Pickers(), false);
            BtnPrint->setEnabled(false);
        });
        for (QTimeEdit* t : {edFromTime, edToTime})
            if (t) connect(t, &QTimeEdit::timeChanged, this, [this] { BtnPrint->setEnabled(false); });
    } else {
        for (QDateEdit* d : {edFromDate, edToDate})
            connect(d, &QDateEdit::dateChanged, this, [this, d] {
                // the cut-off rule: the time follows the changed date's cut-off
                if (spec_.rule == TPeriodRule::C) FollowCutoff(Pickers(), d == edFromDate);
                // Needed even after FollowCutoff: if the new date has the same cut-off time,
                // timeChanged does not fire and the old rows would stay.
                CloseResult();
            });
        for (QTimeEdit* t : {edFromTime, edToTime})
            if (t) connect(t, &QTimeEdit::timeChanged, this, [this] { CloseResult(); });
    }
    resize(1000, 600);
}

ReportWindow::~ReportWindow() = default;

// Makes a grid on qryResult with the report's formats, colours, footers and filter trigger.
// Designed columns are added here; without them the columns come with the result and
// LabelResultColumns titles them after each run.
TDBGridEh* ReportWindow::MakeGrid(const QString& name, const QList<TReportColumn>& columns) {
    auto* g = frameNamed(new TDBGridEh(this), name);
    if (spec_.designedColumns)
        for (const TReportColumn& c : columns) g->AddColumn(c.field, c.title, c.width)->SetVisible(c.visible);
    // The colour callbacks are optional: an invalid QColor stands for "no colour", which the cell
    // painter leaves out.
    g->SetDataSet(qryResult);
    SetReportCells(
        g, qryResult, columns,
        [this](const TGridQuery& q, int row) { return spec_.rowColour ? spec_.rowColour(q, row) : QColor(); },
        [this](const TGridQuery& q, int row) { return spec_.rowTextColour ? spec_.rowTextColour(q, row) : QColor(); },
        spec_.fieldFormat);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetGridFooters(g, FootersOf(columns));
    // Either Enter or a double click adds a filter, never both on one grid, because the two
    // branches exclude each other.
    if (spec_.gridFilter && spec_.filterOnEnter)
        g->installEventFilter(new EnterKey(g, [this] { filter->AddFilter(); }));
    else if (spec_.gridFilter)
        connect(g, &QAbstractItemView::doubleClicked, this, [this] { filter->AddFilter(); });
    return g;
}

// Builds the chain DecisionQuery1, DecisionCube1, DecisionSource1, with pivot, grid and graph all
// attached to that one source. Opening the query is therefore enough to feed the three views, and
// closing it empties them. The returned panel is placed and shown or hidden by the constructor.
QWidget* ReportWindow::MakeDecisionCube(const TDecisionRoute& route) {
    DecisionQuery1 = frameNamed(new TGridQuery(this), QStringLiteral("DecisionQuery1"));
    DecisionCube1 = frameNamed(new TDecisionCube(this), QStringLiteral("DecisionCube1"));
    for (const TCubeDimension& d : route.dimensions) DecisionCube1->AddDimension(d.field, d.displayName);
    for (const TCubeSummary& s : route.summaries) DecisionCube1->AddSummary(s.kind, s.field, s.displayName, s.format);
    DecisionCube1->SetDataSet(DecisionQuery1);
    DecisionSource1 = frameNamed(new TDecisionSource(this), QStringLiteral("DecisionSource1"));
    DecisionSource1->SetDecisionCube(DecisionCube1);
    auto* panel = frameNamed(new QWidget(this), QStringLiteral("DecisionPanel"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    DecisionPivot1 = frameNamed(new TDecisionPivot(panel), QStringLiteral("DecisionPivot1"));
    DecisionPivot1->SetDecisionSource(DecisionSource1);
    PageControl1 = frameNamed(new QTabWidget(panel), QStringLiteral("PageControl1"));
    DecisionGrid1 = frameNamed(new TDecisionGrid(PageControl1), QStringLiteral("DecisionGrid1"));
    DecisionGrid1->SetDecisionSource(DecisionSource1);
    DecisionGraph1 = frameNamed(new TDecisionGraph(PageControl1), QStringLiteral("DecisionGraph1"));
    DecisionGraph1->SetDecisionSource(DecisionSource1);
    DecisionGraph1->SetTitle(route.graphTitle);
    PageControl1->addTab(DecisionGrid1, route.gridTab);
    PageControl1->addTab(DecisionGraph1, route.graphTab);
    row->addWidget(DecisionPivot1);
    row->addWidget(PageControl1, 1);
    return panel;
}

// A route with its own select supplies the whole statement. Otherwise it is put together from the
// dimensions and summaries: dimensions A and B with a sum of C give "SELECT A, B, SUM( C ) ...
// GROUP BY A, B". Columns stand in the order in which MakeDecisionCube declared them to the cube.
TReportSql ReportWindow::DecisionSql() const {
    const TDecisionRoute& route = *spec_.decisionCube;
    if (route.select) return route.select(*this);
    QStringList dims, columns;
    for (const TCubeDimension& d : route.dimensions) dims.append(d.field);
    columns = dims;
    for (const TCubeSummary& s : route.summaries)
        columns.append(s.kind == TCubeAggregator::Count ? QStringLiteral("COUNT( * )")
                                                        : QStringLiteral("SUM( %1 )").arg(s.field));
    // Just the dates of the period are bound here; the times take no part, and both end dates are
    // included.
    const TReportPeriod period = Period();
    TReportSql sql{QStringLiteral(" SELECT %1  FROM  %2  where  1 = 1  ").arg(columns.join(QStringLiteral(", ")), route.view) +
                       QStringLiteral(" and %1 >= :QSRQ00 and %1 <= :JSRQ00").arg(route.dateField),
                   {{QStringLiteral("QSRQ00"), period.fromDate}, {QStringLiteral("JSRQ00"), period.toDate}}};
    // The text is appended to a running where clause, so it has to start with its own " and"; its
    // binds need names other than QSRQ00 and JSRQ00.
    if (route.where) {
        const TReportSql more = route.where(*this);
        sql.sql += more.sql;
        sql.binds += more.binds;
    }
    // Stands last because the extra conditions belong before it. Without dimensions there is no
    // grouping and the summaries give one total row.
    if (!dims.isEmpty()) sql.sql += QStringLiteral(" GROUP BY %1  ").arg(dims.join(QStringLiteral(", ")));
    return sql;
}

// True means that the cube holds data. On cancel, failure or too many cells the query is closed
// and the status line tells which it was.
bool ReportWindow::RunDecisionQuery() {
    DecisionQuery1->Close();
    const TReportSql sql = DecisionSql();
    DecisionQuery1->SetSql(sql.sql);
    DecisionQuery1->SetParams(sql.binds);
    SetStatusText(QString());
    try {
        // the select waits in the progress dialog like any run and can be cancelled at the server
        TRunProgress progress(dm().ReportConnection(false), this);
        // Two try blocks: the inner one needs `progress` to tell a cancel from an error; the outer
        // one runs after the progress dialog is gone, so the error box does not open on top of it.
        try {
            dm().RunReport([&](DbQuery& q) {
                // The connection is lent for this run alone. Each way out sets it back to null, so
                // the query does not keep using a connection the run has given back.
                DecisionQuery1->SetConnection(q.connection());
                DecisionQuery1->Open();
            });
        } catch (const EDatabaseError& e) {
            // Both tests are needed: a real database error that arrives after the user pressed
            // cancel is still reported as an error.
            if (!progress.Cancelled() || !TRunProgress::IsCancel(e)) throw;
            DecisionQuery1->SetConnection(nullptr);
            DecisionQuery1->Close();
            SetStatusText(QStringLiteral("统计已取消"));
            return false;
        }
    } catch (const EDatabaseError& e) {
        // the pivot stays empty; the status line says why, so an empty pivot is not taken for no income
        DecisionQuery1->SetConnection(nullptr);
        DecisionQuery1->Close();
        SetStatusText(spec_.caption + QStringLiteral("查询失败: ") + e.message());
        if (spec_.showQueryError) ShowDbError(QStringLiteral("错误"), spec_.caption + QStringLiteral("查询失败!"), e.message());
        return false;
    }
    DecisionQuery1->SetConnection(nullptr);
    if (DecisionCube1->CapacityExceeded()) {
        // a pivot with some dimensions missing would read as the whole income: nothing is drawn
        const qint64 cells = DecisionCube1->MaxCells();
        DecisionQuery1->Close();
        SetStatusText(spec_.caption + QStringLiteral("数据超过上限"));
        ShowCaptionedBox(QStringLiteral("提示"),
                         QStringLiteral("统计结果超过%1个单元，无法显示，请缩短统计日期范围!").arg(cells), IconWarning);
        return false;
    }
    return DecisionCube1->Active();
}

// Also called by closeEvent on windows without a cube, where DecisionQuery1 is null.
void ReportWindow::StopDecisionQuery() {
    if (DecisionQuery1) DecisionQuery1->Close();
}

// `which` is 0 for the main grid or 1 for the alternative one; a report without an alternative
// grid stays on 0. Filter and footer are pointed at the new grid, since both work on whatever
// `grid` refers to.
void ReportWindow::UseGrid(int which) {
    if (!grids[1]) which = 0;
    gridInUse_ = which;
    grid = grids[which];
    grids[which]->show();
    // 1 - which names the other grid: 0 gives 1 and 1 gives 0. For 0 the other may be missing.
    grids[1 - which] ? grids[1 - which]->hide() : void();
    if (filter) filter->setDbGridEh(grid);
    FillFooter();
}

// Called from inside a run. It just stores the message; RunQuery shows it once the run and its
// progress dialog have ended. A second call in the same run replaces the first.
void ReportWindow::Fail(const QString& title, const QString& message, const QString& detail) {
    failure_ = Failure{title, message, detail};
}

// Fills dates, branches and operator for the opening window. A database error is reported and the
// window stays usable with whatever was set before it.
void ReportWindow::SetUpDefaults() {
    try {
        // Unblocked, each setDate under the cut-off rule would call FollowCutoff and look up times
        // that ApplyDefaultPeriod sets itself.
        const QSignalBlocker a(edFromDate), b(edToDate);
        ApplyDefaultPeriod(spec_.rule, Pickers(), spec_.cutoffKind, spec_.otherwise);
        if (edYYJC00) {
            const QSignalBlocker c(edYYJC00);
            edYYJC00->clear();
            // "All branches" has to stay at index 0: BranchValue and BranchPrefix recognise it by
            // position, not by its caption.
            edYYJC00->addItem(spec_.branchAll, QStringLiteral("0"));
            // The same shared query that counts the cut-off rows; that count has closed it again
            // by now, and it is closed here before the picker reads its defaults.
            DbQuery& q = dm().qryCmd;
            q.Close();
            q.SetSql(QStringLiteral("select YYJC00, YYID00 from XT_YYXX00"));
            q.Open();
            // The name is what the user sees; the id travels as the item's data and is what
            // BranchValue returns.
            for (; !q.Eof(); q.Next()) edYYJC00->addItem(q.Field(0).AsString().trimmed(), q.Field(1).AsString());
            q.Close();
            edYYJC00->setCurrentIndex(0);
        }
        if (picker) picker->TakeOperatorDefaults(picker->QueryOption().RecordNumber);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
}

TReportPeriod ReportWindow::Period() const { return TReportPeriod::Of(Pickers()); }

// "0" stands for all branches and also comes back when the report has no branch list or nothing is
// chosen (index -1).
QString ReportWindow::BranchValue() const {
    return edYYJC00 && edYYJC00->currentIndex() > 0 ? edYYJC00->currentData().toString() : QStringLiteral("0");
}

// Gives the heading's hospital part: the chosen branch's name, or the login's short name followed
// by "(全部)" when no single branch is chosen.
QString ReportWindow::BranchPrefix() const {
    if (!edYYJC00 || edYYJC00->currentIndex() <= 0)
        return LoginSession.HospitalShortName.trimmed() + QStringLiteral("(全部)");
    return edYYJC00->currentText().trimmed();
}

QString ReportWindow::OperatorText() const { return picker ? picker->text() : QString(); }
QString ReportWindow::StatusText() const { return statusBar->currentMessage(); }
void ReportWindow::SetStatusText(const QString& text) { statusBar->showMessage(text); }

QString ReportWindow::SignOffLine() {
    return QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
           AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// `n` counts just the sum and count footers, from 0. With footers text, sum, none, count,
// FooterValue(0) is the second column and FooterValue(1) the fourth. Sums supplied by the report
// win over those added up from the grid, and an index out of range gives a zero amount.
Money ReportWindow::FooterValue(int n) const {
    const QList<Money> sums = footerSums_ ? *footerSums_ : GridPrintSource(grid).SumList();
    return n >= 0 && n < sums.size() ? sums[n] : Money();
}

// The supplied sums belong to the closed rows, so they are dropped with them before the footer is
// filled again.
void ReportWindow::CloseResult() {
    qryResult->Close();
    footerSums_.reset();
    FillFooter();
}

// One press of the query button: clear the old state, run the spec's steps in one report run, then
// deal with failure, empty result and focus outside it. A cube report leaves at once to
// RunDecisionQuery.
void ReportWindow::RunQuery() {
    if (spec_.decisionCube) {
        RunDecisionQuery();
        return;
    }
    // A filter chosen on the old rows would hide rows of the new result.
    if (filter) filter->ClearFilter();
    if (spec_.closeBeforeRun) {
        qryResult->Close();
        BtnPrint->setEnabled(false);
    }
    // A failure left from an earlier run must not be shown for this one.
    failure_.reset();
    bool opened = false;
    try {
        // a long run shows its progress and can be cancelled at the server
        TRunProgress progress(dm().ReportConnection(spec_.writesResults), this);
        // The inner catch handles a cancel while `progress` still exists; other errors leave it by
        // rethrow and reach the outer catch after the dialog is gone.
        try {
            dm().RunReport([&](DbQuery& q) {
                std::optional<TReportSql> list;
                // listInRun receives the run's own query, so it can call procedures or write batch
                // rows before it names the select; `list` sees just the window's conditions. With
                // neither, nothing is opened.
                if (spec_.listInRun) list = spec_.listInRun(*this, q);
                else if (spec_.list) list = spec_.list(*this);
                if (list) {
                    // The select reads on the run's connection, where rows written by the steps
                    // before it in the same run can be seen.
                    qryResult->SetConnection(q.connection());
                    qryResult->SetSql(list->sql);
                    qryResult->SetParams(list->binds);
                    if (spec_.fetchBatch > 0) qryResult->SetIncremental(spec_.fetchBatch, spec_.fetchKeys);
                    footerSums_.reset();
                    // Fetched before Open, because opening signals a change and ResultChanged then
                    // fills the footer from these sums.
                    if (spec_.footerSums) footerSums_ = spec_.footerSums(*this, q);
                    qryResult->Open();
                    opened = true;
                    if (spec_.alsoRead) spec_.alsoRead(*this, q);
                }
                // Runs last, after the list and the extra reads, and also when there was no list,
                // so it can clear rows the run wrote for its own use.
                if (spec_.discard) spec_.discard(*this, q);
            }, spec_.writesResults);
        } catch (const EDatabaseError& e) {
            // A cancel is recognised by the pressed button and the error together; anything else
            // counts as a failure.
            if (!progress.Cancelled() || !TRunProgress::IsCancel(e)) throw;
            // the run's unit is rolled back: no result of it stays, here or in the result tables
            qryResult->SetConnection(nullptr);
            qryResult->Close();
            footerSums_.reset();
            // A message stored by Fail before the cancel would describe work that no longer
            // stands.
            failure_.reset();
            for (QPushButton* b : {BtnPrint, BtnTSDY, btnShow})
                if (b) b->setEnabled(false);
            FillFooter();
            SetStatusText(QStringLiteral("统计已取消"));
            return;
        }
    } catch (const EDatabaseError& e) {
        qryResult->SetConnection(nullptr);
        // A report that does not show query errors hands them on to the caller of RunQuery.
        if (!spec_.showQueryError) throw;
        qryResult->Close();
        for (QPushButton* b : {BtnPrint, BtnTSDY, btnShow})
            if (b) b->setEnabled(false);
        FillFooter();
        ShowDbError(QStringLiteral("错误"), spec_.caption + QStringLiteral("查询失败!"), e.message());
        return;
    }
    // the rows read as the grid scrolls come from the report connection too, never the window's session
    qryResult->SetConnection(spec_.fetchBatch > 0 ? &dm().ReportConnection(spec_.writesResults) : nullptr);
    // A failure reported by a procedure ends the run here, before titles, afterRun and the
    // empty-result message.
    if (failure_) {
        ShowDetailMessage(failure_->title, failure_->message, failure_->detail);
        return;
    }
    // A report that has no list, for example one that just runs steps, is finished at this point.
    if (!opened) return;
    // Columns taken from the result exist just now that it is open, so titles and widths cannot be
    // set earlier.
    if (!spec_.designedColumns) LabelResultColumns();
    // Called for an empty result too, so the callback must not count on a first row.
    if (spec_.afterRun) spec_.afterRun(*this);
    // Repeated after each run: when the grid was made, columns that come with the result were not
    // there yet and could not be given a print mask.
    if (spec_.fieldFormat) SetReportPrintMasks(grid, ColumnsInUse(), spec_.fieldFormat);
    if (qryResult->IsEmpty()) {
        if (!spec_.emptyText.isEmpty()) {
            ShowCaptionedBox(spec_.emptyCaption, spec_.emptyText, spec_.emptyIcon);
            // Back to the start of the conditions, since an empty result usually means another
            // period.
            edFromDate->setFocus();
        }
        return;
    }
    grid->SetCurrentCell(0, 0);
    grid->setFocus();
}

// Matches result columns to the declared ones by field name, ignoring case; a column that is not
// declared keeps its own title and width. The declared width counts characters here: 10 characters
// of 7 pixels give 10 * 7 + 8 = 78.
void ReportWindow::LabelResultColumns() {
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        TColumnEh* col = grid->Columns(i);
        for (const TReportColumn& c : spec_.columns) {
            if (c.field.compare(col->FieldName(), Qt::CaseInsensitive) != 0) continue;
            col->SetTitle(c.title);
            // characters of the grid's font, with the cell's margins
            col->SetWidth(c.width * grid->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8);
            col->SetVisible(c.visible);
        }
    }
}

void ReportWindow::ResultChanged() {
    // a closed result (a changed period or branch) prints nothing until the next run
    const bool rows = qryResult->Active() && !qryResult->IsEmpty();
    // Stays true once any run has brought rows. With printsStayOn that keeps both print buttons on
    // after the result is closed.
    hadRows_ = hadRows_ || rows;
    for (QPushButton* b : {BtnPrint, BtnTSDY})
        if (b) b->setEnabled(rows || (spec_.printsStayOn && hadRows_));
    // The column setup follows the current rows alone and ignores printsStayOn.
    if (btnShow) btnShow->setEnabled(rows);
    FillFooter();
}

// Supplied sums are passed on just while the result is open; a null pointer makes FillFooterRow
// add up the grid itself.
void ReportWindow::FillFooter() {
    if (spec_.designedColumns)
        FillFooterRow(footer, grid, ColumnsInUse(), footerSums_ && qryResult->Active() ? &*footerSums_ : nullptr);
}

void SetReportCells(TDBGridEh* grid, TGridQuery* rows, const QList<TReportColumn>& columns,
                    std::function<QColor(const TGridQuery&, int)> colour, std::function<QColor(const TGridQuery&, int)> textColour,
                    std::function<QString(const QString&)> fieldFormat) {
    // fieldFormat is copied into the delegate, not moved, because the next line still needs it.
    grid->setItemDelegate(new ReportCells(grid, rows, columns, std::move(colour), std::move(textColour), fieldFormat));
    SetReportPrintMasks(grid, columns, fieldFormat);
}

void SetReportPrintMasks(TDBGridEh* grid, const QList<TReportColumn>& columns,
                         const std::function<QString(const QString&)>& fieldFormat) {
    // the list print shows the amounts as the grid does
    QHash<QString, QString> masks;
    // Blank and "G" formats are no print masks and are left out.
    for (const TReportColumn& c : columns)
        if (!c.format.isEmpty() && c.format != u"G") masks.insert(c.field, c.format);
    if (fieldFormat)
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            const QString field = grid->Columns(i)->FieldName();
            // Declared masks come first; the report's rule by field name fills in for grid columns
            // that have none yet.
            const QString mask = masks.contains(field) ? QString() : fieldFormat(field);
            if (!mask.isEmpty() && mask != u"G") masks.insert(field, mask);
        }
    SetGridPrintMasks(grid, masks);
}

// A one-row table used as a footer: no headers, no scroll bars, no editing, focus or selection. It
// has at least one column, and its height is one row plus the frame above and below.
QTableWidget* MakeFooterRow(QWidget* parent, int columns) {
    auto* footer = frameNamed(new QTableWidget(1, std::max(1, columns), parent), QStringLiteral("footer"));
    footer->horizontalHeader()->hide();
    footer->verticalHeader()->hide();
    footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    footer->setFocusPolicy(Qt::NoFocus);
    footer->setSelectionMode(QAbstractItemView::NoSelection);
    footer->setFixedHeight(footer->verticalHeader()->defaultSectionSize() + 2 * footer->frameWidth());
    return footer;
}

// Writes texts and amounts under the grid's columns. `columns` must stand in the grid's column
// order, since widths and hidden state are copied by position.
void FillFooterRow(QTableWidget* footer, TDBGridEh* grid, const QList<TReportColumn>& columns,
                   const QList<Money>* given) {
    // the footers stand under their columns: past the grid's row numbers, following its column
    // widths and its horizontal scrolling
    if (!footer->property("kvFollowsGrid").toBool()) {
        footer->setProperty("kvFollowsGrid", true);
        QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, footer,
                         [footer](int i, int, int w) { footer->setColumnWidth(i, w); });
        // The footer's own bar is switched off for the user but can still be moved from code.
        QObject::connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, footer,
                         [footer](int v) { footer->horizontalScrollBar()->setValue(v); });
    }
    // the grid may not be shown yet: its row numbers are there unless hidden
    const bool rowNumbers = !grid->verticalHeader()->isHidden();
    footer->verticalHeader()->setVisible(rowNumbers);
    if (rowNumbers) {
        // The header's real width is known just once it is visible; before that its size hint
        // serves, so the cells line up from the first showing.
        footer->verticalHeader()->setFixedWidth(grid->verticalHeader()->isVisible() ? grid->verticalHeader()->width() : grid->verticalHeader()->sizeHint().width());
        // A blank label, or the footer row would be numbered 1.
        footer->setVerticalHeaderLabels({QString()});
    }
    const TGridQuery* rows = grid->DataSet();
    // Three sources in order: the sums handed in, the sums added up from an open result, or none
    // at all. With none each value below is a zero amount, so a closed list shows 0.00 and not the
    // old totals.
    const QList<Money> sums = given ? *given : rows && rows->Active() ? GridPrintSource(grid).SumList() : QList<Money>();
    int n = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const TReportColumn& c = columns[i];
        QString text;
        if (c.footer == TColumnFooter::fvStaticText) {
            text = c.footerText;
        } else if (c.footer == TColumnFooter::fvSum || c.footer == TColumnFooter::fvCount) {
            // n moves on for sum and count columns alone, matching the order of the sum list. A
            // missing entry gives zero.
            const Money v = sums.value(n++);
            text = c.footer == TColumnFooter::fvCount ? GeneralNumberText(v)
                                                     : FormatAmount(v, c.format.isEmpty() ? QStringLiteral("0.00") : c.format);
        }
        footer->setItem(0, i, new QTableWidgetItem(text));
        footer->setColumnWidth(i, grid->columnWidth(i));
        footer->setColumnHidden(i, grid->isColumnHidden(i));
    }
    // Cells left over when the shorter of the two column lists is in use.
    for (int i = columns.size(); i < footer->columnCount(); ++i) footer->setColumnHidden(i, true);
}

// One entry for each column, also for those without a footer, so that the position in the list
// stays the column's position.
TGridFooters FootersOf(const QList<TReportColumn>& columns) {
    TGridFooters footers;
    footers.SumListActive = true;
    for (const TReportColumn& c : columns) footers.Columns.append({c.footer, c.footerText});
    return footers;
}

// The printouts take every row of the list, also those the grid has not scrolled to yet; the
// reading waits in the progress dialog like a run. A failed or cancelled reading prints nothing,
// so no half list goes to paper.
bool ReportWindow::FetchAllRows() {
    // The usual case for a list that was read in one go: nothing is left to fetch and no dialog
    // opens.
    if (!qryResult->CanFetchMore()) return true;
    try {
        TRunProgress progress(dm().ReportConnection(spec_.writesResults), this);
        try {
            qryResult->FetchAll();
        } catch (const EDatabaseError& e) {
            // The user asked for the stop, so there is no message; the caller just gets false and
            // does not print.
            if (progress.Cancelled() && TRunProgress::IsCancel(e)) return false;
            throw;
        }
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), spec_.caption + QStringLiteral("查询失败!"), e.message());
        return false;
    }
    return true;
}

void ReportWindow::PrintList() {
    if (!FetchAllRows()) return;
    // A report's own print replaces everything below, but the complete set of rows is already
    // there for it.
    if (spec_.ownListPrint) {
        spec_.ownListPrint(*this);
        return;
    }
    TfrmMZSF_PreviewSFRBB form;
    // Page settings come first, so that a report's listLabels sees the final page.
    ApplyPageSettingsOrDesign(form.Report, spec_.orientation);
    form.FitToPage = spec_.fitToPage;
    // the pattern's labels: no total, the operator, the period, the report's unit; a report's own follow
    form.SetCaption(QStringLiteral("qrlbHJJE00_L"), QString());
    form.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
    form.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
    form.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计时间:") + Period().Text());
    if (!spec_.unitLabel.isEmpty()) form.SetCaption(QStringLiteral("QRLabel8"), spec_.unitLabel);
    // Runs after the standard captions and can overwrite them, including the blank total.
    if (spec_.listLabels) spec_.listLabels(*this, form);
    const QString title = spec_.listTitle ? spec_.listTitle(*this) : spec_.caption;
    PreviewGridReportHost(form, [&](TGridReportHost& host) {
        if (spec_.plainGridPrint)
            PrintDBGridReport(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, title);
        else
            PrintGridReport(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, title);
    }, false);
}

// Title, period line and note each come from the report if it supplies them; otherwise they are
// the caption, the chosen period and the sign-off line.
void ReportWindow::PrintSpecial() {
    if (!FetchAllRows()) return;
    PrintGrid(grid, spec_.specialTitle ? spec_.specialTitle(*this) : spec_.caption,
              spec_.specialPeriod ? spec_.specialPeriod(*this) : QStringLiteral("统计时间:") + Period().Text(),
              spec_.specialNote ? spec_.specialNote(*this) : SignOffLine(), QString());
}

// Draws the whole result, not just the rows scrolled to so far, hence the fetch first. The window
// opens only if AddSeries accepts the series, and `chart` lives until that modal window is closed.
void ReportWindow::ShowChart(int kind, const QString& labelField, const QString& valueField, const QString& title) {
    if (!FetchAllRows()) return;
    TFrmMZSF_Chart chart(this);
    chart.SetDataSet(qryResult, labelField, valueField, valueField);
    if (chart.AddSeries(kind, QStringLiteral("Series1"), title)) RunModal(chart);
}

void ReportWindow::ShowColumns() {
    if (agent) agent->ShowColumnSetup();
}

void ReportWindow::closeEvent(QCloseEvent* event) {
    // Filter and cube query are released before the base class handles the close.
    if (filter) filter->ClearFilter();
    StopDecisionQuery();
    TfrmOperateModel::closeEvent(event);
}

// Starts a procedure call with the period as four named text inputs, "YYYYMMDD" for dates and
// "HH:NN:SS" for times. The caller gets it by value and can add the report's further parameters
// before running it.
StoredProc PeriodProcedure(const QString& name, const TReportPeriod& p) {
    StoredProc proc(name);
    proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate)
        .In(QStringLiteral("AS_KSSJ00"), p.fromTime)
        .In(QStringLiteral("AS_JSRQ00"), p.toDate)
        .In(QStringLiteral("AS_JSSJ00"), p.toTime);
    return proc;
}

// Executes on the run's query, so what the procedure writes belongs to the same run as the select
// after it. When the procedure reports a failure its two messages are stored through Fail, and
// false tells the caller to stop there.
bool RunReportProcedure(ReportWindow& w, DbQuery& q, StoredProc& proc, const QString& failTitle) {
    dm().ExecProcIn(q, proc);
    if (!proc.Failed()) return true;
    w.Fail(failTitle, proc.YHMSG0(), proc.SYSMSG());
    return false;
}

// Table and column names cannot be bound and go into the text as they are, so pass fixed names
// from code, never user input; the batch number is bound.
void DeleteReportBatch(DbQuery& q, const QString& table, qint64 batch, const QString& idField) {
    q.SetSql(QStringLiteral("delete from %1 where %2 = :id").arg(table, idField));
    q.Bind(QStringLiteral("id"), batch);
    q.ExecSQL();
}

// Captions of one batch by their BH0000. Key and text are trimmed, so look up with a trimmed key;
// if a key comes twice, the later row wins.
QMap<QString, QString> ReportBatchCaptions(DbQuery& q, qint64 batch) {
    q.SetSql(QStringLiteral("select BH0000, GHKSMC from BM_GHKSTJ_KSDY00 where ID0000 = :id"));
    q.Bind(QStringLiteral("id"), batch);
    q.Open();
    QMap<QString, QString> captions;
    for (; !q.Eof(); q.Next()) captions.insert(q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed());
    q.Close();
    return captions;
}

void ApplyPageSettingsOrDesign(ReportForm& report, bool orientation) {
    // Kept before the call below, which may have changed part of the page by the time it throws.
    const double width = report.pageWidthMm, height = report.pageHeightMm;
    const bool landscape = report.landscape;
    try {
        ApplyUserPageSettings(report);
    } catch (const std::invalid_argument&) {
        // no page parameters of the operator, or none that are numbers: the form's own page
        report.pageWidthMm = width, report.pageHeightMm = height;
    }
    // A width or height of zero or less cannot be printed on; both go back to the design together,
    // so the proportions stay those of the form.
    if (report.pageWidthMm <= 0 || report.pageHeightMm <= 0) report.pageWidthMm = width, report.pageHeightMm = height;
    // Without `orientation` the user's choice of landscape is ignored and the form keeps its
    // designed one.
    if (!orientation) report.landscape = landscape;
}

// Stretches the fixed bands of a form to a wider page. Designed for 190 mm on 277 mm printable,
// the shift is 87 mm. Call it after the page settings, and once: it works on the current
// positions, so a second call would shift them again.
void SpreadHostOverPage(TGridReportHost& host, double designedWidthMm) {
    const double width = host.Report.printableWidth();
    const double shift = width - designedWidthMm;
    // A page that is narrower, or wider by no more than half a millimetre, leaves the design as it
    // is.
    if (shift <= 0.5) return;
    for (ReportBand& band : host.Report.bands) {
        // These bands hold the grid's columns, which the grid print fills.
        if (band.type == ReportBand::ColumnHeader || band.type == ReportBand::Detail) continue;
        for (ReportItem& item : band.items) {
            // The order of the tests decides: at 190 mm, items from 171 mm wide grow, then items
            // starting at 114 mm or later move, and just the remaining ones that end at 161.5 mm
            // or later are extended.
            if (item.rect.width() >= designedWidthMm * 0.9) {
                item.rect.setWidth(item.rect.width() + shift);  // a title over the whole page
            } else if (item.rect.left() >= designedWidthMm * 0.6) {
                item.rect.translate(shift, 0);  // the page counter, the unit and the print time on the right
            } else if (item.rect.right() >= designedWidthMm * 0.85) {
                item.rect.setRight(item.rect.right() + shift);  // a long line to the right edge
            }
        }
    }
}

// Turns the label and value pair of the total into one long line: the text goes into the label,
// the value is blanked and the label takes over its space.
void UseTotalLine(TGridReportHost& host, const QString& text) {
    host.SetCaption(QStringLiteral("qrlbHJJE00_L"), text);
    host.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
    ReportItem* label = host.Report.item(QStringLiteral("qrlbHJJE00_L"));
    const ReportItem* value = host.Report.item(QStringLiteral("qrlbHJJE00_V"));
    // A form that lacks one of the two items keeps its layout.
    if (!label || !value) return;
    label->rect.setRight(value->rect.right());
    label->align = Qt::AlignLeft | Qt::AlignVCenter;
}

// Columns fitted to their titles and texts, none narrower than what the grid's font shows whole.
void FitReportColumns(TDBGridEh* grid) {
    // Sets the starting widths; the loop below just widens and never narrows a column.
    AutoFitGridColumns(grid);
    const TGridQuery* rows = grid->DataSet();
    const QFontMetrics fm = grid->fontMetrics();
    // unfiltered, a cell shows its record's text: read by the field found once per column
    const bool records = !grid->RowFilter();
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        TColumnEh* col = grid->Columns(i);
        // Hidden columns are left alone.
        if (!col->Visible()) continue;
        int widest = fm.horizontalAdvance(col->Title());
        const int f = rows ? rows->FieldIndex(col->FieldName()) : -1;
        for (int r = 0; rows && r < rows->RecordCount(); ++r) {
            // With a row filter the visible row no longer equals the record, so the text is taken
            // from the grid's model instead.
            const QString text = records ? rows->Field(r, f).DisplayText() : grid->model()->index(r, i).data().toString();
            widest = std::max(widest, fm.horizontalAdvance(text) + 12);
        }
        // Texts carry 12 pixels already and the column adds 12 more: a title of 50 and a longest
        // text of 60 give 72, so the column becomes at least 84 wide.
        if (col->Width() < widest + 12) col->SetWidth(widest + 12);
    }
}
