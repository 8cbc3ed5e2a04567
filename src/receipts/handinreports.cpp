/*
 * Builds the outpatient report windows on what cashiers took and handed in, from the cash
 * statement with its confirmation to the charge distribution. A window's constructor passes
 * ReportWindow a TReportSpec whose hooks call back into the window when a query runs or prints. In
 * most windows listInRun calls a procedure that stores rows under a batch number and returns the
 * SELECT that reads them; alsoRead, discard and afterRun then work on that batch. The journal and
 * the card list are plain queries behind a cashier tree. The registrations at the end construct a
 * window first and fill its lists and dates afterwards.
 */
#include "receipts/handinreports.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/columnchooser.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "reports/accountingitems.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "printing/printgrid.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QStatusBar>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Shared by the grids and the printed daily report, so an amount looks alike on screen and on
// paper.
const QString kMoney = QStringLiteral("#,##0.00");
const QString kSignature = QStringLiteral("制单:______  出纳:______  会计:______  审核:______");

// Returns the pointer it was given, so a widget can be created, named and stored in one
// expression. The name is what findChild looks for.
template <class W>
W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

QString shortName() { return LoginSession.HospitalShortName.trimmed(); }

// "20240301" becomes "2024-03-01". A text that is no valid date in that form gives an empty
// string.
QString dashed(const QString& yyyymmdd) {
    return QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd")).toString(QStringLiteral("yyyy-MM-dd"));
}
QString dotted(const QString& yyyymmdd) {
    return QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd")).toString(QStringLiteral("yyyy.MM.dd"));
}

// "时间:" and the like: from date and time " 至 " to date and time, dates with dashes.
QString periodLine(const TReportPeriod& p) {
    return dashed(p.fromDate) + u' ' + p.fromTime + QStringLiteral(" 至 ") + dashed(p.toDate) + u' ' + p.toTime;
}

// The caption's label belongs to the parent widget; the row only arranges the two.
void addLabelled(QHBoxLayout* row, QWidget* parent, const QString& caption, QWidget* w) {
    row->addWidget(new QLabel(caption, parent));
    row->addWidget(w);
}

// The list print of a report on the shared host: the operator's page, the texts, the columns of
// the grid by `build`; any failure "系统出现故障!请稍后重试!".
void previewOnHost(TDBGridEh* grid, const QString& title, bool orientation,
                   const std::function<void(TGridReportHost&)>& labels,
                   void (*build)(const QObject*, TGridReportHost&, const QString&, const QString&, const QString&,
                                 const QString&) = &PrintGridReport) {
    // The host form is a local, so the references passed to the label and build callbacks are good
    // only during this call.
    TfrmMZSF_PreviewSFRBB form;
    ApplyPageSettingsOrDesign(form.Report, orientation);
    form.FitToPage = true;
    // The callers' captions are set before the grid is built onto the host, so a builder finds
    // them already in place.
    labels(form);
    PreviewGridReportHost(form, [&](TGridReportHost& host) {
        build(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, title);
    }, false);
}

// A list's total on the host under the host's own total caption, which the frame's list print empties.
void showTotal(TGridReportHost& host, const QString& value) {
    // A second, untouched form is built merely to read its designed caption, because the one on
    // the host has been emptied by then. That form must keep an item named qrlbHJJE00_L.
    host.SetCaption(QStringLiteral("qrlbHJJE00_L"), TfrmMZSF_PreviewSFRBB().Report.item(QStringLiteral("qrlbHJJE00_L"))->text);
    host.SetCaption(QStringLiteral("qrlbHJJE00_V"), value);
}

// The cashier combo of the hand-in windows: name "_" login id, or name shown and number kept.
void fillCashierKeys(QComboBox* combo, const QString& view) {
    // The keys have the form "name_login id" that CashierKey also gives, with both parts trimmed.
    // The view's name is joined into the statement, so it has to be a fixed name from the code.
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select distinct concat(trim(ZWXM00), '_', trim(XKH000)) as K from ") + view +
             QStringLiteral(" where ZWXM00 is not null order by K"));
    q.Open();
    for (; !q.Eof(); q.Next()) combo->addItem(q.Field(0).AsString());
    q.Close();
}
}  // namespace

// ---------------------------------------------------------------- the statement's edits

THandInEditResult EditHandInSheet(qint64 sheet, const Money& amount, const QString& kind) {
    // Kind "1" confirms a sheet and is sent with a zero amount by ConfirmClick; kind "2" changes
    // the handed-in amount and comes from SaveClick. A refusal comes back as a message in the
    // result, whereas a database failure is thrown.
    StoredProc p(QStringLiteral("SP_SF_BRJKQR_EDIT00"));
    p.In(QStringLiteral("AD_JKDH00"), sheet)
        .In(QStringLiteral("AD_JRJE00"), amount.toDbText())
        .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AD_CZBZ00"), kind)
        .Messages();
    THandInEditResult r;
    try {
        dm().ExecProc(p);
        r.message = p.YHMSG0();
        r.detail = p.SYSMSG();
        // one unit: kept after a blank message, undone otherwise
        if (r.ok()) ExecSql(QStringLiteral("Commit"));
        else RollBackQuietly();
    } catch (...) {
        // Rolled back before rethrowing, so the failed call leaves no open unit behind for the
        // next statement on this connection.
        RollBackQuietly();
        throw;
    }
    return r;
}

// Sums item '07' of the outpatient sheets per cashier. The total row carries the id -1 and PX 1,
// which sorts it behind the cashiers: sheets of 100.00 and 50.00 give two rows and then 合计 150.00.
// As the total is an aggregate without grouping, it comes even when no sheet matches. Counting by
// confirmation joins BM_JKQR00, so sheets without a confirmation drop out.
TReportSql BuildHandInAmounts(const TReportPeriod& period, bool byConfirmation) {
    TReportSql r;
    const QString date = byConfirmation ? QStringLiteral("d.QRRQ00") : QStringLiteral("a.JKRQ00");
    const QString time = byConfirmation ? QStringLiteral("d.QRSJ00") : QStringLiteral("a.JKSJ00");
    // period.Condition supplies the condition text, beginning with its own "and", and adds the
    // matching values to r.binds. Text and values must stay together. QM0000 is a column of blanks
    // that leaves room for a signature on paper.
    r.sql = QStringLiteral(
                "with s as (select a.JKDH00, b.XMJE00, a.SFY000, c.ZWXM00"
                " from BM_JKB000 a join BM_JKKJMX b on b.JKDH00 = a.JKDH00 and b.XMBH00 = '07'"
                " join BM_YGBM00 c on c.YGBH00 = a.SFY000") +
            (byConfirmation ? QStringLiteral(" join BM_JKQR00 d on d.JKDH00 = a.JKDH00") : QString()) +
            QStringLiteral(" where a.mzbz00 = '0'") + period.Condition(date, time, r.binds) +
            QStringLiteral("),"
                           " g as (select SFY000, trim(ZWXM00) as ZWXM00, sum(XMJE00) as XMJE00 from s group by SFY000, ZWXM00)"
                           " select SFY000, ZWXM00, XMJE00, SP_BM_RMB000(XMJE00) as XMJE01, '         '::varchar as QM0000"
                           " from (select SFY000, ZWXM00, XMJE00, 0 as PX from g"
                           " union all select -1, '合计', sum(XMJE00), 1 from g) t order by PX, ZWXM00, SFY000");
    return r;
}

// ---------------------------------------------------------------- cash statement and confirmation

namespace {
// This runs while the base class is still waiting to be constructed, so self may be captured here
// but not used. The hooks reach the window's widgets later, when a query or print is started. The
// same holds for the other spec functions below.
TReportSpec statementSpec(TfrmZYSF_BRJKQR_EDIT00* self) {
    TReportSpec s;
    s.fitToPage = true;
    s.objectName = QStringLiteral("frmZYSF_BRJKQR_EDIT00");
    s.caption = QStringLiteral("门诊收费员缴款确认");
    // the outpatient cut-off rows; a changed date takes its cut-off and only the prints go off
    s.rule = TPeriodRule::C;
    s.cutoffKind = QStringLiteral("0");
    s.otherwise = TPeriodRule::S;
    s.followCutoff = true;
    s.periodCaption = QStringLiteral("统计时间:");
    s.printCaption = QStringLiteral("打印报表(&P)");
    s.specialName = QStringLiteral("btnTSPrint");
    // The procedure stores its rows in BM_GHKSTJ, so a run writes before it reads.
    s.writesResults = true;
    s.columns = {{QStringLiteral("GHRQ00"), QStringLiteral("收费员"), 70},
                 {QStringLiteral("GHKS01"), QStringLiteral("上期余额"), 80, kMoney},
                 {QStringLiteral("GHKS02"), QStringLiteral("收预交现金"), 80, kMoney},
                 {QStringLiteral("GHKS03"), QStringLiteral("退预交现金"), 80, kMoney},
                 {QStringLiteral("GHKS04"), QStringLiteral("现金结算"), 80, kMoney},
                 {QStringLiteral("GHKS05"), QStringLiteral("本期应缴现金"), 90, kMoney},
                 {QStringLiteral("GHKS06"), QStringLiteral("实际应缴现金"), 90, kMoney},
                 {QStringLiteral("GHKS07"), QStringLiteral("本期上缴现金"), 90, kMoney},
                 {QStringLiteral("GHKS08"), QStringLiteral("本期余额"), 80, kMoney},
                 {QStringLiteral("GHKS09"), QStringLiteral("银行卡收入"), 80, kMoney},
                 {QStringLiteral("GHKS10"), QStringLiteral("支票收入"), 80, kMoney},
                 {QStringLiteral("GHKS12"), QStringLiteral("电子钱包收入"), 90, kMoney},
                 {QStringLiteral("BEIZH1"), QStringLiteral("收费起止时间"), 260}};
    // Returning no statement tells the frame that the procedure did not succeed and there is
    // nothing to list.
    s.listInRun = [](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        auto* self = static_cast<TfrmZYSF_BRJKQR_EDIT00*>(&w);
        const TReportPeriod p = w.Period();
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_SFJKQR_TJ0000"), p);
        // Cashier 0 asks for all cashiers. AS_TJFS00 chooses between hand-in time and confirmation
        // time, following the box on the first page.
        proc.In(QStringLiteral("AS_SFY000"), 0)
            .Out(QStringLiteral("AS_KSSJSJ"))
            .Out(QStringLiteral("AD_ID0000"))
            .Messages()
            .In(QStringLiteral("AS_TJFS00"), self->chk_jkqrsj->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        if (!RunReportProcedure(w, q, proc, QStringLiteral("收费员现缴款清单统计失败!"))) return std::nullopt;
        // The batch number is kept as a property of the window, where the discard hook finds it
        // after this function has returned.
        w.setProperty("kvBatch", proc.Value(QStringLiteral("AD_ID0000")).toLongLong());
        TReportSql r;
        r.sql = QStringLiteral("select ID0000, XMHJ00, GHRQ00, GHKS01, GHKS02, GHKS03, GHKS04, GHKS05, GHKS06, GHKS07, GHKS08,"
                               " GHKS09, GHKS10, GHKS12, BEIZHU, BEIZH1 from BM_GHKSTJ where ID0000 = :lvID0000 order by XMHJ00");
        r.binds.append({QStringLiteral("lvID0000"), proc.Value(QStringLiteral("AD_ID0000")).toLongLong()});
        return r;
    };
    // Removes the batch that listInRun stored. It goes by the number of the latest successful run,
    // so the property must be set before this is called.
    s.discard = [](ReportWindow& w, DbQuery& q) {
        DeleteReportBatch(q, QStringLiteral("BM_GHKSTJ"), w.property("kvBatch").toLongLong());
    };
    // The column agent is set up again because the query has just refreshed the grid. It is tested
    // first since the constructor creates it only after the frame.
    s.afterRun = [](ReportWindow& w) {
        if (w.grid->ColumnCount() > 4) FitReportColumns(w.grid);
        if (w.agent) w.agent->AgentCreate();
    };
    // BEIZHU "0" marks a sheet still open and gives red; anything else gives green. RowChanged
    // enables the confirm and save buttons by the same test, so colour and buttons agree.
    s.rowColour = [](const TGridQuery& q, int row) {
        return q.DisplayText(row, QStringLiteral("BEIZHU")) == u"0" ? QColor(Qt::red) : QColor(Qt::green);
    };
    // The list print goes through Print, which prefers the site's template to the grid's own
    // layout.
    s.ownListPrint = [self](ReportWindow&) { self->Print(); };
    s.specialTitle = [](const ReportWindow&) { return shortName() + QStringLiteral("门诊收费员缴款报表"); };
    s.specialPeriod = [self](const ReportWindow&) { return self->PeriodText(true); };
    s.specialNote = [](const ReportWindow&) {
        return kSignature + QStringLiteral("   制表时间:") + AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
    };
    return s;
}
}  // namespace

// Order matters here: the extra widgets go into the frame's rows first, then the frame's whole
// layout moves into the first tab, and the second tab is built beside it.
TfrmZYSF_BRJKQR_EDIT00::TfrmZYSF_BRJKQR_EDIT00(QMdiArea* area) : ReportWindow(statementSpec(this), area) {
    chk_jkqrsj = named(new QCheckBox(QStringLiteral("按缴款确认时间"), this), QStringLiteral("chk_jkqrsj"));
    Edit1 = named(new QLineEdit(this), QStringLiteral("Edit1"));
    // digits and one point only, as typed
    Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), Edit1));
    // Lets eventFilter catch the Enter key in the amount field.
    Edit1->installEventFilter(this);
    Button1 = named(new QPushButton(QStringLiteral("缴款(&D)"), this), QStringLiteral("Button1"));
    BitBtn5 = named(new QPushButton(QStringLiteral("保存(&S)"), this), QStringLiteral("BitBtn5"));
    BtBtnSelect = named(new QPushButton(QStringLiteral("选项(&O)"), this), QStringLiteral("BtBtnSelect"));
    ExtraRow()->addWidget(chk_jkqrsj);
    addLabelled(ExtraRow(), this, QStringLiteral("实际上缴:"), Edit1);
    for (QPushButton* b : {Button1, BitBtn5, BtBtnSelect}) {
        ExtraRow()->addWidget(b);
        // The three buttons start disabled; RowChanged enables them once a row can be acted on.
        b->setEnabled(false);
    }
    ExtraRow()->addStretch();
    agent = new TDBgridEhAgent(this);
    // The agent needs its grid before AgentCreate reads the columns from it.
    agent->setSource(grid);
    agent->AgentCreate();

    // The rows listed were counted by the other time, so they are closed instead of standing under
    // the wrong heading.
    connect(chk_jkqrsj, &QCheckBox::toggled, this, [this] { CloseResult(); });
    // The rows stay when a time or date changes, but the special print goes off: its period line
    // is read from the edits at print time and would no longer match the rows.
    for (QTimeEdit* t : {edFromTime, edToTime})
        connect(t, &QTimeEdit::timeChanged, this, [this] { BtnTSDY->setEnabled(false); });
    for (QDateEdit* d : {edFromDate, edToDate})
        connect(d, &QDateEdit::dateChanged, this, [this] { BtnTSDY->setEnabled(false); });
    connect(Button1, &QPushButton::clicked, this, [this] { ConfirmClick(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(BtBtnSelect, &QPushButton::clicked, this, [this] { agent->ShowColumnSetup(); });
    // Both signals are needed. A new result can leave the current row number unchanged, and moving
    // through the rows does not change the data.
    connect(qryResult, &TGridQuery::DataChanged, this, [this] { RowChanged(); });
    // Bound to the selection model the grid has at this point. Giving a Qt view another model
    // replaces its selection model, and this connection would be lost with it.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { RowChanged(); });

    // the frame's rows become the first page; the second page is built beside it
    auto* page1 = named(new QWidget, QStringLiteral("TabSheet1"));
    // Qt takes the layout away from the window and moves the widgets in it to the page. That
    // leaves the window without a layout, so the outer one below can be installed; with the old
    // one still in place Qt would refuse it.
    page1->setLayout(layout());
    auto* page2 = named(new QWidget, QStringLiteral("TabSheet2"));
    PageControl1 = named(new QTabWidget(this), QStringLiteral("PageControl1"));
    PageControl1->addTab(page1, QStringLiteral("缴款统计"));
    PageControl1->addTab(page2, QStringLiteral("收费员缴款金额"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(PageControl1);

    DateTimePicker5 = named(new QDateEdit(page2), QStringLiteral("DateTimePicker5"));
    DateTimePicker7 = named(new QDateEdit(page2), QStringLiteral("DateTimePicker7"));
    DateTimePicker6 = named(new QTimeEdit(page2), QStringLiteral("DateTimePicker6"));
    DateTimePicker8 = named(new QTimeEdit(page2), QStringLiteral("DateTimePicker8"));
    for (QDateEdit* d : {DateTimePicker5, DateTimePicker7}) {
        d->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
        d->setCalendarPopup(true);
    }
    for (QTimeEdit* t : {DateTimePicker6, DateTimePicker8}) t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // The second page starts with the whole day, from 00:00:00 to 23:59:59. Its dates are set in
    // SetUpPages.
    DateTimePicker6->setTime(QTime(0, 0, 0));
    DateTimePicker8->setTime(QTime(23, 59, 59));
    chk_jkqr = named(new QCheckBox(QStringLiteral("按缴款确认时间"), page2), QStringLiteral("chk_jkqr"));
    BitBtn1 = named(new QPushButton(QStringLiteral("统计(&U)"), page2), QStringLiteral("BitBtn1"));
    BitBtn2 = named(new QPushButton(QStringLiteral("打印报表(&P)"), page2), QStringLiteral("BitBtn2"));
    BitBtn3 = named(new QPushButton(QStringLiteral("特殊打印(&V)"), page2), QStringLiteral("BitBtn3"));
    BitBtn4 = named(new QPushButton(QStringLiteral("退出(&X)"), page2), QStringLiteral("BitBtn4"));
    qryAmounts = named(new TGridQuery(this), QStringLiteral("qryAmounts"));
    DBGridEh2 = named(new TDBGridEh(page2), QStringLiteral("DBGridEh2"));
    const QList<TReportColumn> amountColumns{{QStringLiteral("SFY000"), QString(), 40, {}, false},
                                             {QStringLiteral("ZWXM00"), QStringLiteral("收费员"), 100},
                                             {QStringLiteral("XMJE00"), QStringLiteral("小写金额"), 110, kMoney},
                                             {QStringLiteral("XMJE01"), QStringLiteral("大写金额"), 260},
                                             {QStringLiteral("QM0000"), QStringLiteral("签名"), 120}};
    // The cashier's number is part of the result but its column is hidden.
    for (const TReportColumn& c : amountColumns) DBGridEh2->AddColumn(c.field, c.title, c.width)->SetVisible(c.visible);
    DBGridEh2->SetDataSet(qryAmounts);
    SetReportCells(DBGridEh2, qryAmounts, amountColumns, {});
    DBGridEh2->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* l2 = new QVBoxLayout(page2);
    auto* row = new QHBoxLayout;
    addLabelled(row, page2, QStringLiteral("统计时间:"), DateTimePicker5);
    row->addWidget(DateTimePicker6);
    addLabelled(row, page2, QStringLiteral("至"), DateTimePicker7);
    row->addWidget(DateTimePicker8);
    row->addWidget(chk_jkqr);
    row->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4}) buttons->addWidget(b);
    l2->addLayout(row);
    l2->addLayout(buttons);
    l2->addWidget(DBGridEh2, 1);
    BitBtn2->setEnabled(false);
    BitBtn3->setEnabled(false);
    // Closing the query also switches off both prints, through the DataChanged handler below.
    connect(chk_jkqr, &QCheckBox::toggled, this, [this] { qryAmounts->Close(); });
    connect(qryAmounts, &TGridQuery::DataChanged, this, [this] {
        const bool rows = qryAmounts->Active() && !qryAmounts->IsEmpty();
        BitBtn2->setEnabled(rows);
        BitBtn3->setEnabled(rows);
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { QueryAmounts(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { PrintAmounts(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { PrintAmountsSpecial(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { close(); });
}

// Called once after construction. The frame's defaults come first; the first tab is brought to the
// front before its from-date takes the focus, because a field on a hidden tab could not show it.
void TfrmZYSF_BRJKQR_EDIT00::SetUpPages() {
    SetUpDefaults();
    const QDate today = AppClock::now().date();
    DateTimePicker5->setDate(today);
    DateTimePicker7->setDate(today);
    PageControl1->setCurrentIndex(0);
    edFromDate->setFocus();
}

// The prints on the host and the special print use the dashed form; the template gets the dotted
// one, such as "缴款时间:2024.03.01 08:00:00至2024.03.02 08:00:00". A ticked box adds a note that
// confirmation time was used.
QString TfrmZYSF_BRJKQR_EDIT00::PeriodText(bool dashes) const {
    const TReportPeriod p = Period();
    QString text = dashes ? QStringLiteral("缴款时间:") + periodLine(p)
                          : QStringLiteral("缴款时间:") + dotted(p.fromDate) + u' ' + p.fromTime + QStringLiteral("至") +
                                dotted(p.toDate) + u' ' + p.toTime;
    if (chk_jkqrsj->isChecked()) text += QStringLiteral(" 按确认时间 ");
    return text;
}

// Brings the amount field and the buttons in step with the current row. Without a current row the
// first one counts; without rows r is -1 and everything is cleared and disabled. Only an open
// sheet, BEIZHU "0", may be confirmed or changed, while the column setup needs just some row.
void TfrmZYSF_BRJKQR_EDIT00::RowChanged() {
    const bool rows = qryResult->Active() && !qryResult->IsEmpty();
    const int r = rows ? std::max(0, grid->Row()) : -1;
    const bool open = rows && r < qryResult->RecordCount() && qryResult->DisplayText(r, QStringLiteral("BEIZHU")) == u"0";
    if (rows && r < qryResult->RecordCount()) {
        // The amount goes into the field as a bare number, without thousands separators, since the
        // field's validator admits only digits and one point. A value that is no money leaves the
        // field empty.
        const auto m = Money::tryParse(qryResult->Field(r, qryResult->FieldIndex(QStringLiteral("GHKS07"))).AsString());
        Edit1->setText(m ? m->toString() : QString());
    } else {
        Edit1->clear();
    }
    Button1->setEnabled(open);
    BitBtn5->setEnabled(open);
    BtBtnSelect->setEnabled(rows);
}

void TfrmZYSF_BRJKQR_EDIT00::ConfirmClick() {
    const int r = grid->Row();
    // The row is checked again at the click, as the list may have been closed or reloaded since
    // the button was enabled.
    if (!qryResult->Active() || r < 0 || r >= qryResult->RecordCount()) return;
    const QString name = qryResult->DisplayText(r, QStringLiteral("GHRQ00"));
    if (!AskYesNo(QStringLiteral("是否确认(") + name + QStringLiteral(")缴款单"), QStringLiteral("询问"))) return;
    // XMHJ00 holds the sheet's number in this result. It may arrive with decimals, and toLongLong
    // gives 0 for "1234.00", so the part before the point is taken: 1234.
    const qint64 sheet = qryResult->Field(r, qryResult->FieldIndex(QStringLiteral("XMHJ00"))).AsString().section(u'.', 0, 0).toLongLong();
    const THandInEditResult res = EditHandInSheet(sheet, Money(), QStringLiteral("1"));
    if (!res.ok()) {
        ShowDetailMessage(QStringLiteral("操作失败"), res.message, res.detail);
        return;
    }
    // The statement is computed again, so the row's colour, amounts and buttons come from the
    // database and not from an assumption about what the call changed.
    RunQuery();
}

void TfrmZYSF_BRJKQR_EDIT00::SaveClick() {
    const int r = grid->Row();
    if (!qryResult->Active() || r < 0 || r >= qryResult->RecordCount()) return;
    // the amount as typed, exactly; no amount, or one that is no money to the cent, is none
    const auto amount = Money::tryParse(Edit1->text().trimmed());
    // Three tests in turn: the text must be an amount, must not be zero, and must have at most two
    // decimals. "12." and ".5" pass the pattern; "12.345" does not.
    if (!amount || amount->isZero() ||
        !QRegularExpression(QStringLiteral("^[0-9]*(\\.[0-9]{0,2})?$")).match(Edit1->text().trimmed()).hasMatch()) {
        // An amount that was read and is not zero can only have failed on its decimals, so it gets
        // the "incorrect" text. The rest get "must not be zero".
        ShowWarningBox(amount && !amount->isZero() ? QStringLiteral("今日上交金额不正确！") : QStringLiteral("今日上交金额不能为零！"));
        Edit1->setFocus();
        return;
    }
    const QString name = qryResult->DisplayText(r, QStringLiteral("GHRQ00"));
    if (!AskYesNo(QStringLiteral("是否修改(") + name + QStringLiteral(")今日上交金额"), QStringLiteral("询问"))) return;
    const qint64 sheet = qryResult->Field(r, qryResult->FieldIndex(QStringLiteral("XMHJ00"))).AsString().section(u'.', 0, 0).toLongLong();
    // Kind "2" sends the typed amount; the sheet number is taken from the row as in ConfirmClick.
    const THandInEditResult res = EditHandInSheet(sheet, *amount, QStringLiteral("2"));
    if (!res.ok()) {
        ShowDetailMessage(QStringLiteral("操作失败"), res.message, res.detail);
        return;
    }
    RunQuery();
}

// Enter in the amount field moves to the save button without pressing it, so saving takes a
// second, deliberate key. The event is consumed; other keys go on to the frame.
bool TfrmZYSF_BRJKQR_EDIT00::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BitBtn5->setFocus();
            return true;
        }
    }
    return ReportWindow::eventFilter(watched, event);
}

// Copies the listed rows as text for the template. The set's name is the one the template's
// expressions use, as in [FrxDBSFYJKTJ.GHKS01], and the values of a row follow the order of the
// field names.
TemplateDataSet TfrmZYSF_BRJKQR_EDIT00::ResultSet() const {
    TemplateDataSet set;
    set.name = QStringLiteral("FrxDBSFYJKTJ");
    for (int f = 0; f < qryResult->FieldCount(); ++f) set.fields << qryResult->FieldName(f);
    for (int r = 0; r < qryResult->RecordCount(); ++r) {
        QStringList row;
        for (int f = 0; f < qryResult->FieldCount(); ++f) row << qryResult->Field(r, f).AsString();
        set.rows << row;
    }
    return set;
}

// Prints through the template when its file exists and through the shared host otherwise. Errors
// end in one box inside the function, so the start-up printer is put back at the end as well as at
// the beginning.
void TfrmZYSF_BRJKQR_EDIT00::Print() {
    PutBackStartupPrinter();
    try {
        const QString file = QFileInfo(QDir(PrintTemplateFolder()), QString::fromUtf8(kHandInStatisticsTemplate)).filePath();
        if (QFileInfo::exists(file)) {
            ReportDocument tpl;
            // The fallback to the host depends on the file being absent. A file that is there but
            // does not load ends the print without it.
            if (LoadTemplateDocument(QString::fromUtf8(kHandInStatisticsTemplate), QString(), tpl)) {
                // The keys are the names of text objects in the template;
                // HandInStatisticsDefaultTemplate creates objects with these same names.
                const QMap<QString, QString> memos{
                    {QStringLiteral("M_title"), shortName() + QStringLiteral("门诊收费员缴款报表")},
                    {QStringLiteral("M_tjsj"), PeriodText(false)}};
                OutputTemplateDocument(FillTemplateBands(tpl, {ResultSet()}), QStringLiteral("N"), memos);
            }
        } else {
            previewOnHost(grid, shortName() + QStringLiteral("门诊收费员缴款报表"), true, [this](TGridReportHost& host) {
                // Empties the host's labels that this report has no value for, so their designed
                // texts do not appear on the page.
                for (const char* name : {"qrlbHJJE00_L", "qrlbHJJE00_V", "lblSFY", "QRLabel8", "QRLabel10", "lblFHY"})
                    host.SetCaption(QLatin1String(name), QString());
                host.SetCaption(QStringLiteral("QRLabel9"), kSignature);
                // The signature line is longer than the label's designed width, so the label is
                // widened to hold it.
                if (ReportItem* item = host.Report.item(QStringLiteral("QRLabel9"))) item->rect.setWidth(130);
                host.SetCaption(QStringLiteral("lblYY"), PeriodText(true));
            });
        }
    } catch (const std::exception&) {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("系统出现故障!请稍后重试!"), IconError);
    }
    PutBackStartupPrinter();
}

// Changes nothing: it only tells the user whether the template file exists and that it has to be
// edited elsewhere.
void TfrmZYSF_BRJKQR_EDIT00::DesignTemplate() {
    const QString file = QFileInfo(QDir(PrintTemplateFolder()), QString::fromUtf8(kHandInStatisticsTemplate)).filePath();
    if (!QFileInfo::exists(file)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("【门诊收费员缴款报表.fr3】  打印模板不存在，请和管理员联系！"), IconInformation);
        return;
    }
    ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("本程序不带报表设计器，【门诊收费员缴款报表.fr3】请由管理员修改！"), IconInformation);
}

// Ctrl+F12 reaches DesignTemplate from the keyboard; other keys keep the frame's handling.
void TfrmZYSF_BRJKQR_EDIT00::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12 && (event->modifiers() & Qt::ControlModifier)) {
        DesignTemplate();
        return;
    }
    ReportWindow::keyPressEvent(event);
}

TReportPeriod TfrmZYSF_BRJKQR_EDIT00::AmountsPeriod() const {
    // The order is from-date, to-date, from-time, to-time, which is why the numbers do not run in
    // sequence. Swapping two edits would compile and give a wrong period.
    return TReportPeriod::Of({DateTimePicker5, DateTimePicker7, DateTimePicker6, DateTimePicker8});
}

// The button is off during the run, so a second click cannot start another one on the same query.
// Both the normal and the failing path switch it on again.
void TfrmZYSF_BRJKQR_EDIT00::QueryAmounts() {
    BitBtn1->setEnabled(false);
    try {
        const TReportSql list = BuildHandInAmounts(AmountsPeriod(), chk_jkqr->isChecked());
        dm().RunReport([&](DbQuery& q) {
            // The grid's query borrows the run's connection just to open. It is set back to null
            // on both paths, so the query does not hold on to a connection that belongs to the
            // run.
            qryAmounts->SetConnection(q.connection());
            qryAmounts->SetSql(list.sql);
            qryAmounts->SetParams(list.binds);
            qryAmounts->Open();
        });
    } catch (...) {
        qryAmounts->SetConnection(nullptr);
        BitBtn1->setEnabled(true);
        throw;
    }
    qryAmounts->SetConnection(nullptr);
    BitBtn1->setEnabled(true);
}

// The same grid goes to the shared host here and to PrintGrid in PrintAmountsSpecial. Both build
// the period line from the second page's own edits, not from the frame's.
void TfrmZYSF_BRJKQR_EDIT00::PrintAmounts() {
    const TReportPeriod p = AmountsPeriod();
    QString period = QStringLiteral("缴款时间:") + periodLine(p);
    if (chk_jkqr->isChecked()) period += QStringLiteral(" 按确认时间 ");
    previewOnHost(DBGridEh2, shortName() + QStringLiteral("门诊收费员缴款金额报表"), true, [&](TGridReportHost& host) {
        for (const char* name : {"qrlbHJJE00_L", "qrlbHJJE00_V", "lblSFY", "QRLabel8", "QRLabel10", "lblFHY"})
            host.SetCaption(QLatin1String(name), QString());
        host.SetCaption(QStringLiteral("QRLabel9"), kSignature);
        if (ReportItem* item = host.Report.item(QStringLiteral("QRLabel9"))) item->rect.setWidth(130);
        host.SetCaption(QStringLiteral("lblYY"), period);
    });
}

void TfrmZYSF_BRJKQR_EDIT00::PrintAmountsSpecial() {
    const TReportPeriod p = AmountsPeriod();
    QString period = QStringLiteral("缴款时间:") + periodLine(p);
    if (chk_jkqr->isChecked()) period += QStringLiteral(" 按确认时间 ");
    PrintGrid(DBGridEh2, shortName() + QStringLiteral("门诊收费员缴款金额报表"), period,
              kSignature + QStringLiteral("   制表时间:") + AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")), QString());
}

// ---------------------------------------------------------------- the computed hand-in daily report

namespace {
TReportSpec dailySpec(TfrmMZSF_SFYJKB_RBB000* self) {
    TReportSpec s;
    s.fitToPage = true;
    s.objectName = QStringLiteral("frmMZSF_SFYJKB_RBB000");
    s.caption = QStringLiteral("收费员交款日报表");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("操作日期");
    s.writesResults = true;
    const auto sum = TColumnFooter::fvSum;
    // The first column's footer is the fixed text 合计 and most amounts carry a sum. Titles with "|"
    // name a group and a column within it, matching the two-row header of the printed form.
    s.columns = {{QStringLiteral("PJMC00"), QStringLiteral("票据类别"), 90, {}, true, TColumnFooter::fvStaticText, QStringLiteral("合计")},
                 {QStringLiteral("PJQYH0"), QStringLiteral("起止号"), 150},
                 {QStringLiteral("CZYXM0"), QStringLiteral("收费员"), 80, {}, false},
                 {QStringLiteral("PJHJJE"), QStringLiteral("收款|小计"), 80, kMoney, true, sum},
                 {QStringLiteral("XJJE00"), QStringLiteral("收款|现金"), 80, kMoney, true, sum},
                 {QStringLiteral("ZZJE00"), QStringLiteral("收款|转账"), 70, QStringLiteral("#0.00"), true, sum},
                 {QStringLiteral("YHKJE0"), QStringLiteral("收款|银行卡"), 80, kMoney, true, sum},
                 {QStringLiteral("JZJE00"), QStringLiteral("收款|记账"), 70, kMoney, true, sum},
                 {QStringLiteral("GWYBZ0"), QStringLiteral("收款|公务员补助"), 90, kMoney},
                 {QStringLiteral("DZQBJE"), QStringLiteral("收款|电子钱包"), 80, kMoney, false, sum},
                 {QStringLiteral("GFJE00"), QStringLiteral("收款|其它"), 70, kMoney, true, sum},
                 {QStringLiteral("HSZFH0"), QStringLiteral("退费|张数"), 50, QStringLiteral("G"), true, sum},
                 {QStringLiteral("HSZFJE"), QStringLiteral("退费|金额"), 70, kMoney, true, sum},
                 {QStringLiteral("JKJE00"), QStringLiteral("应缴现金"), 80, kMoney, true, sum}};
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        // Reset before the call: if the procedure fails, the discard hook finds sheet 0 and not
        // the number of an earlier run.
        self->sheet_ = QStringLiteral("0");
        const bool perCashier = self->PerCashier();
        const QString typed = self->edCZY000->currentText();
        // summed per cashier the rows are cashiers, not papers: the cashier column instead of the paper's
        if (LoadedParameters.SF_SFYJKRBBASFYHZ.trimmed() == u"Y")
            for (int i = 0; i < w.grid->ColumnCount(); ++i) {
                TColumnEh* c = w.grid->Columns(i);
                // A cashier row has no paper type or number range, and a paper row needs no
                // cashier column, so the two kinds of column swap visibility. Without the setting
                // the columns are left as designed.
                if (c->FieldName() == u"CZYXM0") c->SetVisible(perCashier);
                else if (c->FieldName() == u"PJMC00" || c->FieldName() == u"PJQYH0") c->SetVisible(!perCashier);
            }
        const TReportPeriod p = w.Period();
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_SFYJK0_RBB000"), p);
        // The procedure expects a text for "all cashiers", so an empty field is sent as 所有收费员.
        proc.In(QStringLiteral("AS_SFY000"), typed.trimmed().isEmpty() ? QStringLiteral("所有收费员") : typed)
            .Messages()
            .Out(QStringLiteral("AS_JKDH00"))
            .In(QStringLiteral("AS_SFASFY"), perCashier ? QStringLiteral("Y") : QStringLiteral("N"));
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊收费员交款日报表统计失败!"))) return std::nullopt;
        // This number is both the key for reading the computed rows and the key for deleting them.
        self->sheet_ = proc.Text(QStringLiteral("AS_JKDH00")).trimmed();
        TReportSql r;
        // Rows per cashier that are zero in receipts, refunds and cash due alike are left out; one
        // nonzero amount keeps a row. Rows per paper are listed in full, in order of paper type
        // and first number.
        r.sql = QStringLiteral("select * from VW_SF_SFYJKB where JKDH00 = :lvJKDH00") +
                (perCashier ? QStringLiteral(" and (PJHJJE <> 0 or HSZFJE <> 0 or JKJE00 <> 0) order by CZYXM0, SFY000")
                            : QStringLiteral(" order by pjbh00, PJQSH0"));
        r.binds.append({QStringLiteral("lvJKDH00"), self->sheet_.toLongLong()});
        return r;
    };
    // read, then gone: nothing of the computation outlives the run
    s.discard = [self](ReportWindow&, DbQuery& q) {
        // This table files its rows under a sheet number and not under a batch id, so the key
        // column is named explicitly.
        DeleteReportBatch(q, QStringLiteral("BM_JKBPJ_TJ"), self->sheet_.toLongLong(), QStringLiteral("JKDH00"));
    };
    s.ownListPrint = [self](ReportWindow&) { self->Print(); };
    s.specialTitle = [self](const ReportWindow&) { return self->PrintTitle(); };
    s.specialPeriod = [](const ReportWindow& w) { return QStringLiteral("统计时间:") + periodLine(w.Period()); };
    return s;
}
}  // namespace

TfrmMZSF_SFYJKB_RBB000::TfrmMZSF_SFYJKB_RBB000(QMdiArea* area) : ReportWindow(dailySpec(this), area) {
    edCZY000 = named(new QComboBox(this), QStringLiteral("edCZY000"));
    // The field takes free text besides the listed keys, and what is typed goes to the procedure
    // as it stands.
    edCZY000->setEditable(true);
    edCZY000->setMinimumContentsLength(14);
    addLabelled(ExtraRow(), this, QStringLiteral("收费员"), edCZY000);
    btnYJXJMX = named(new QPushButton(QStringLiteral("显示票据明细项目"), this), QStringLiteral("btnYJXJMX"));
    btnYJXJMX->hide();
    ExtraRow()->addWidget(btnYJXJMX);
    ExtraRow()->addStretch();
    // Fires for typing and for picking an entry alike. Closing the result keeps PerCashier, which
    // reads this field live, in step with the rows on show.
    connect(edCZY000, &QComboBox::editTextChanged, this, [this] { CloseResult(); });
    btnYJXJMX->setEnabled(false);
    connect(qryResult, &TGridQuery::DataChanged, this,
            [this] { btnYJXJMX->setEnabled(qryResult->Active() && !qryResult->IsEmpty()); });
    connect(btnYJXJMX, &QPushButton::clicked, this, [this] { ShowItemDetail(); });
}

// Shows the items behind the current row's paper type; without a current row the first one is
// used. The dialog is loaded before it is shown and is deleted by the modal helper afterwards.
void TfrmMZSF_SFYJKB_RBB000::ShowItemDetail() {
    if (!qryResult->Active() || qryResult->IsEmpty()) return;
    const int r = std::max(0, grid->Row());
    auto* dialog = new TfrmMZSF_YJXJMX_FPXM00(this);
    dialog->Load(qryResult->DisplayText(r, QStringLiteral("PJMC00")).trimmed(), Period());
    RunModalAndDelete(dialog);
}

TfrmMZSF_YJXJMX_FPXM00::TfrmMZSF_YJXJMX_FPXM00(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_YJXJMX_FPXM00"));
    setWindowTitle(QStringLiteral("显示票据明显明细项目"));
    qryItems = named(new TGridQuery(this), QStringLiteral("qryItems"));
    DBGridEh1 = named(new TDBGridEh(this), QStringLiteral("DBGridEh1"));
    const QList<TReportColumn> columns{
        {QStringLiteral("XMMC00"), QStringLiteral("票据项目"), 160, {}, true, TColumnFooter::fvStaticText, QStringLiteral("合计")},
        {QStringLiteral("XMJE00"), QStringLiteral("金额"), 110, kMoney, true, TColumnFooter::fvSum}};
    for (const TReportColumn& c : columns) DBGridEh1->AddColumn(c.field, c.title, c.width);
    DBGridEh1->SetDataSet(qryItems);
    SetReportCells(DBGridEh1, qryItems, columns, {});
    StatusBar1 = named(new QStatusBar(this), QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    auto* l = new QVBoxLayout(this);
    l->addWidget(DBGridEh1, 1);
    l->addWidget(StatusBar1);
    resize(420, 360);
}

// Reads two views of the same payment records in one run: the paper items into the grid and the
// payment methods into the status bar.
void TfrmMZSF_YJXJMX_FPXM00::Load(const QString& paperName, const TReportPeriod& period) {
    // the payment records of that kind of paper paid in the period, whoever took them
    const QString records = QStringLiteral(
        "select a.JZDH00, a.ZFFS00, a.ZFFSMC, a.JFJE00 from SF_BRJFB0 a join SF_PJSYQK p on p.PJH000::varchar = a.PJH000"
        " where p.PLMC00 = :lvPLMC00 and a.JFRQ00 between :lvKSRQ00 and :lvJSRQ00"
        "   and (a.JFRQ00, a.JFSJ00) >= (:lvKSRQ00, :lvKSSJ00) and (a.JFRQ00, a.JFSJ00) <= (:lvJSRQ00, :lvJSSJ00)");
    // Both statements below take these five values. The SQL compares date and time as a pair, so a
    // period from 08:00 on one day to 08:00 on the next includes 02:00 of the night between, which
    // separate tests on the time would lose. The added date range changes no result.
    const DbBinds binds{{QStringLiteral("lvPLMC00"), paperName},
                                                {QStringLiteral("lvKSRQ00"), period.fromDate},
                                                {QStringLiteral("lvJSRQ00"), period.toDate},
                                                {QStringLiteral("lvKSSJ00"), period.fromTime},
                                                {QStringLiteral("lvJSSJ00"), period.toTime}};
    QString methods = QStringLiteral("其中:");
    dm().RunReport([&](DbQuery& q) {
        qryItems->SetConnection(q.connection());
        // The settlements are matched with "in", not joined, so a settlement paid in two parts
        // does not count its items twice.
        qryItems->SetSql(QStringLiteral("select trim(x.XMMC00) as XMMC00, sum(x.XMJE00) as XMJE00 from sf_jzmx00 x"
                                        " where x.JZDH00 in (select r.JZDH00 from (") +
                         records + QStringLiteral(") r) group by trim(x.XMMC00) order by 1"));
        qryItems->SetParams(binds);
        qryItems->Open();
        // Sums the payments themselves per method, in order of method number. The result reads
        // like "其中:现金:120.00; 银行卡:30.00; ".
        q.SetSql(QStringLiteral("select trim(r.ZFFSMC), sum(r.JFJE00)::text from (") + records +
                 QStringLiteral(") r group by trim(r.ZFFSMC) order by min(r.ZFFS00), 1"));
        for (const auto& b : binds) q.Bind(b.first, b.second);
        q.Open();
        for (; !q.Eof(); q.Next())
            methods += q.Field(0).AsString() + u':' + q.Field(1).AsString() + QStringLiteral("; ");
        q.Close();
    });
    // The connection belongs to the finished run, so the grid's query lets go of it.
    qryItems->SetConnection(nullptr);
    StatusBar1->showMessage(methods);
}

// Summing per cashier needs both the setting and an empty cashier field. Once a cashier is named,
// the report goes back to one row per paper type.
bool TfrmMZSF_SFYJKB_RBB000::PerCashier() const {
    return LoadedParameters.SF_SFYJKRBBASFYHZ.trimmed() == u"Y" && edCZY000->currentText().trimmed().isEmpty();
}

// Fills the window after construction, starting with the frame's defaults. The wallet column
// appears only where the wallet is in use.
void TfrmMZSF_SFYJKB_RBB000::FillCashiers() {
    SetUpDefaults();
    const bool wallet = LoadedParameters.SF_SFQYDZQB.trimmed() == u"1";
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->FieldName() == u"DZQBJE") grid->Columns(i)->SetVisible(wallet);
    // Clearing and filling would otherwise report a changed text for each step and close the
    // result again and again. The closing setEditText is covered too.
    const QSignalBlocker b(edCZY000);
    edCZY000->clear();
    try {
        fillCashierKeys(edCZY000, QStringLiteral("VW_SF_SFY000"));
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取收费员失败"), e.message());
    }
    // Runs even when the list could not be read, so the window opens on the logged-in operator
    // either way. The text has the form of the listed keys.
    edCZY000->setEditText(LoginSession.OperatorName.trimmed() + u'_' + LoginSession.LoginId.trimmed());
}

// Takes the name from the part before the underscore: "A_012" puts "A" into the title. Text
// without an underscore adds no name.
QString TfrmMZSF_SFYJKB_RBB000::PrintTitle() const {
    const QString typed = edCZY000->currentText();
    const int cut = typed.indexOf(u'_');
    return LoginSession.HospitalShortName + QStringLiteral("门诊收费员") + (cut < 0 ? QString() : typed.left(cut)) +
           QStringLiteral("交款日报表");
}

QString TfrmMZSF_SFYJKB_RBB000::TimeLine() const { return QStringLiteral("时间:") + periodLine(Period()); }

void TfrmMZSF_SFYJKB_RBB000::Print() {
    // The fixed form has no column for cashiers or for the wallet, so these two cases print the
    // grid as it stands, with its footers in the summary band.
    if (PerCashier() || LoadedParameters.SF_SFQYDZQB.trimmed() == u"1") {
        previewOnHost(grid, PrintTitle(), true, [this](TGridReportHost& host) {
            host.SetCaption(QStringLiteral("lblYY"), TimeLine());
            host.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
            // The sums appear under their columns through the footer, so the host's single total
            // stays empty.
            host.SetCaption(QStringLiteral("qrlbHJJE00_L"), QString());
            host.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
        }, [](const QObject* g, TGridReportHost& host, const QString& header, const QString& detail, const QString& title,
              const QString& text) { PrintGridReportWithFooter(g, host, header, detail, host.SummaryBandName, title, text); });
        return;
    }
    try {
        // The names given here and the values collected in the loop must list the same fields in
        // the same order, because a row is appended by position.
        ReportRows rows(QStringList{QStringLiteral("PJMC00"), QStringLiteral("PJQYH0"), QStringLiteral("PJHJJE"),
                                    QStringLiteral("XJJE00"), QStringLiteral("ZZJE00"), QStringLiteral("YHKJE0"),
                                    QStringLiteral("JZJE00"), QStringLiteral("SBTCJJ"), QStringLiteral("GFJE00"),
                                    QStringLiteral("HSZFH0"), QStringLiteral("HSZFJE"), QStringLiteral("JKJE00")});
        for (int r = 0; r < qryResult->RecordCount(); ++r) {
            QVariantList row;
            for (const QString& f : {QStringLiteral("PJMC00"), QStringLiteral("PJQYH0"), QStringLiteral("PJHJJE"),
                                     QStringLiteral("XJJE00"), QStringLiteral("ZZJE00"), QStringLiteral("YHKJE0"),
                                     QStringLiteral("JZJE00"), QStringLiteral("SBTCJJ"), QStringLiteral("GFJE00"),
                                     QStringLiteral("HSZFH0"), QStringLiteral("HSZFJE"), QStringLiteral("JKJE00")})
                row << qryResult->DisplayText(r, f);
            // The values are the grid's display texts, thousands separators included.
            // BuildHandInDailyLayout strips the commas again before it sums.
            rows.append(row);
        }
        // The form keeps a pointer to rows, so rows has to live until the preview has returned.
        ReportForm form;
        BuildHandInDailyLayout(form, &rows, PrintTitle(), TimeLine(), QStringLiteral("操作人员:") + LoginSession.OperatorName,
                               AppClock::now());
        PreviewFormPages(form, QStringLiteral("9"), QString(), QString());
    } catch (const std::exception&) {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("系统出现故障!请稍后重试!"), IconError);
    }
}

// Lays out the daily report as a title band with a ruled header, one detail line per paper type
// and a summary with sums. Positions are in millimetres. The form and the sum callbacks keep the
// rows pointer, so the caller's data must outlive the form.
void BuildHandInDailyLayout(ReportForm& form, ReportDataSource* rows, const QString& title, const QString& timeLine,
                            const QString& operatorLine, const QDateTime& printedAt) {
    // QuickReport's pixel font heights at 96 dpi, as points
    const auto font = [](int px, bool bold = false) {
        ReportFontSpec f;
        f.family = QStringLiteral("宋体");
        // A height of 20 pixels gives 15 points, and 12 pixels give 9.
        f.pointSize = px * 0.75;
        f.bold = bold;
        return f;
    };
    form.title = title;
    form.pageWidthMm = 213.0;
    form.pageHeightMm = 297.1;
    form.landscape = false;
    form.marginTopMm = form.marginBottomMm = 10;
    form.marginLeftMm = form.marginRightMm = 5;
    // A period without papers still prints the header and the summary.
    form.printIfEmpty = true;
    form.data = rows;
    // the detail's left edges; each cell reaches the next edge
    struct Col {
        QString field;
        double left;
    };
    // These edges are repeated as plain numbers in the header cells below, so moving a column
    // means changing both. PJHJJE, for instance, runs from 60.6 to 78.3 and is 17.7 wide.
    const QList<Col> cols{{QStringLiteral("PJMC00"), 1.6},  {QStringLiteral("PJQYH0"), 25.9}, {QStringLiteral("PJHJJE"), 60.6},
                          {QStringLiteral("XJJE00"), 78.3}, {QStringLiteral("ZZJE00"), 94.7}, {QStringLiteral("YHKJE0"), 108.7},
                          {QStringLiteral("JZJE00"), 122.2}, {QStringLiteral("SBTCJJ"), 134.9}, {QStringLiteral("GFJE00"), 147.9},
                          {QStringLiteral("HSZFH0"), 160.9}, {QStringLiteral("HSZFJE"), 169.1}, {QStringLiteral("JKJE00"), 184.4}};
    constexpr double right = 202.0;
    // The last column has no following edge and ends at the right border: 184.4 to 202.0.
    const auto edge = [&](int i) { return i + 1 < cols.size() ? cols[i + 1].left : right; };

    // The band is as high as the lower edge of the header, 41.5, so the first detail line joins
    // the ruled header without a gap.
    ReportBand& t = form.addBand(ReportBand::Title, 41.5, QStringLiteral("TitleBand1"));
    t.add(ReportItem::MakeLabel(QStringLiteral("qrlTitle"), QRectF(1.6, 6.4, right - 1.6, 8), title, font(20, true), Qt::AlignCenter));
    t.add(ReportItem::MakeLabel(QStringLiteral("qrlTime"), QRectF(2.1, 19.1, 150, 5.5), timeLine, font(15)));
    // the ruled header: two rows from 28.0 to 41.5
    const double top = 28.0, mid = 34.75, bottom = 41.5;
    // Takes left, right, top and bottom edges and turns them into a framed, centred cell.
    // Neighbouring cells share an edge, which makes their frames meet.
    const auto head = [&](const QString& name, double l, double r, double y1, double y2, const QString& text) {
        t.add(ReportItem::MakeLabel(name, QRectF(l, y1, r - l, y2 - y1), text, font(12), Qt::AlignCenter).withFrame());
    };
    head(QStringLiteral("qrhPJMC"), 1.6, 25.9, top, bottom, QStringLiteral("票据类型"));
    head(QStringLiteral("qrhPJQY"), 25.9, 60.6, top, bottom, QStringLiteral("起止号"));
    // A group cell fills the upper row over its columns: receipts span seven columns from 60.6 to
    // 160.9, refunds two from there to 184.4. Columns without a group take both rows.
    head(QStringLiteral("qrhSKJE"), 60.6, 160.9, top, mid, QStringLiteral("收款金额"));
    head(QStringLiteral("qrhXJ"), 60.6, 78.3, mid, bottom, QStringLiteral("小计"));
    head(QStringLiteral("qrhXJJE"), 78.3, 94.7, mid, bottom, QStringLiteral("现金"));
    head(QStringLiteral("qrhZZ"), 94.7, 108.7, mid, bottom, QStringLiteral("转账"));
    head(QStringLiteral("qrhYHK"), 108.7, 122.2, mid, bottom, QStringLiteral("银行卡"));
    head(QStringLiteral("qrhJZ"), 122.2, 134.9, mid, bottom, QStringLiteral("记账"));
    head(QStringLiteral("qrhGWY"), 134.9, 147.9, mid, bottom, QStringLiteral("公务员\n补助"));
    head(QStringLiteral("qrhQT"), 147.9, 160.9, mid, bottom, QStringLiteral("其它"));
    head(QStringLiteral("qrhTF"), 160.9, 184.4, top, mid, QStringLiteral("退费"));
    head(QStringLiteral("qrhZS"), 160.9, 169.1, mid, bottom, QStringLiteral("张数"));
    head(QStringLiteral("qrhJE"), 169.1, 184.4, mid, bottom, QStringLiteral("金额"));
    head(QStringLiteral("qrhYJ"), 184.4, right, top, bottom, QStringLiteral("应缴现金"));
    // The cell is only 13 mm wide, so its caption needs two lines.
    if (ReportItem* g = t.item(QStringLiteral("qrhGWY"))) g->wordWrap = true;

    ReportBand& d = form.addBand(ReportBand::Detail, 7.1, QStringLiteral("DetailBand1"));
    for (int i = 0; i < cols.size(); ++i) {
        // The first two columns are texts and stand on the left; from the third on the values are
        // numbers and stand on the right.
        const bool amount = i >= 2;
        // the amounts as the list shows them; the refund count as it stands
        const QString mask = !amount || cols[i].field == u"HSZFH0" ? QString()
                             : cols[i].field == u"ZZJE00"           ? QStringLiteral("#0.00")
                                                                    : kMoney;
        d.add(ReportItem::MakeField(QStringLiteral("qrd") + cols[i].field, QRectF(cols[i].left, 0, edge(i) - cols[i].left, 7.1),
                                    cols[i].field, mask, font(12),
                                    (amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter)
                  .withFrame());
    }

    ReportBand& s = form.addBand(ReportBand::Summary, 17.2, QStringLiteral("SummaryBand1"));
    s.add(ReportItem::MakeLabel(QStringLiteral("qrlHJ"), QRectF(28.3, 0, 30, 6), QStringLiteral("合   计"), font(12)));
    for (int i = 2; i < cols.size(); ++i) {
        const bool count = cols[i].field == u"HSZFH0";
        // The sum is a callback that runs when the summary band is printed. It captures the field
        // name by value, since the loop variable is gone by then.
        ReportItem sum = ReportItem::MakeCalc(
            QStringLiteral("qrs") + cols[i].field, QRectF(cols[i].left, 0, edge(i) - cols[i].left, 6),
            [field = cols[i].field, count, rows](ReportContext&) {
                // Goes through the rows itself, which moves the data source's position to the end.
                // That suits the summary band, which follows the last detail line. "1,234.50"
                // loses its comma before parsing, and a text that is no amount counts as zero.
                Money total;
                for (rows->First(); !rows->Eof(); rows->Next())
                    total += Money::tryParse(rows->Value(field).toString().remove(u',')).value_or(Money());
                // The number of refunds is a count, so it does not get the money format.
                return count ? GeneralNumberText(total) : total.format(QStringLiteral("#,##0.00"));
            },
            font(12), Qt::AlignRight | Qt::AlignVCenter);
        s.add(sum.withFrame());
    }
    s.add(ReportItem::MakeLabel(QStringLiteral("qrlCZRY"), QRectF(1.3, 9.0, 120, 5.5), operatorLine, font(12)));
    s.add(ReportItem::MakeLabel(QStringLiteral("qrlDYSJ"), QRectF(134.1, 9.0, 18, 5.5), QStringLiteral("打印时间:"), font(12)));
    // The print time is handed in by the caller and not read here, so the layout depends on its
    // arguments alone.
    s.add(ReportItem::MakeLabel(QStringLiteral("qrlDYSJV"), QRectF(152.1, 9.0, 50, 5.5),
                                printedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), font(12)));
}

// ---------------------------------------------------------------- accounting layout

namespace {
TReportSpec accountingSpec(TfrmMZSF_SFYJKTJ* self) {
    TReportSpec s;
    s.fitToPage = true;
    s.objectName = QStringLiteral("frmMZSF_SFYJKTJ");
    s.caption = QStringLiteral("收费员缴款统计(会计格式)");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("缴款时间");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.specialPrint = false;
    s.gridName = QStringLiteral("DBGrid1");
    // The result has up to 99 GHKS columns that are not listed here. afterRun decides which of
    // them appear and under which title.
    s.designedColumns = false;
    s.writesResults = true;
    s.columns = {{QStringLiteral("GHRQ00"), QStringLiteral("项目名称"), 35},
                 {QStringLiteral("XMHJ00"), QStringLiteral("合计"), 14},
                 {QStringLiteral("DYID00"), QString(), 8, {}, false},
                 {QStringLiteral("ID0000"), QString(), 8, {}, false}};
    // Gives the GHKS columns and the total a money format by field name, as they have no column
    // entry that could carry one.
    s.fieldFormat = [](const QString& f) {
        return f.startsWith(QLatin1String("GHKS"), Qt::CaseInsensitive) || f.compare(u"XMHJ00", Qt::CaseInsensitive) == 0
                   ? QStringLiteral("#,###.00")
                   : QString();
    };
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_SFYJK0_TJ0000"), p);
        // The empty first entry of the list has no number and is sent as 0, which stands for all
        // cashiers. The box chooses between hand-in and confirmation time.
        proc.In(QStringLiteral("AS_SFY000"), self->edCZY000->currentData().toString().isEmpty() ? 0 : self->edCZY000->currentData().toInt())
            .In(QStringLiteral("AS_TJLB00"), self->CheckBox1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"))
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        if (!RunReportProcedure(w, q, proc, QStringLiteral("收费员现金缴款清单统计失败!"))) return std::nullopt;
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        QString columns;
        // Two digits with a leading zero: GHKS01 to GHKS99.
        for (int i = 1; i <= 99; ++i) columns += QStringLiteral(", GHKS%1").arg(i, 2, 10, QLatin1Char('0'));
        TReportSql r;
        r.sql = QStringLiteral("select GHRQ00") + columns +
                QStringLiteral(", XMHJ00, DYID00, ID0000, BEIZHU, BEIZH1, BEIZH2, BEIZH3 from BM_GHKSTJ"
                               " where ID0000 = :lvID0000 order by DYID00");
        r.binds.append({QStringLiteral("lvID0000"), self->batch_});
        return r;
    };
    // The column captions belong to the batch, so they are fetched within the run and kept in
    // captions_ for afterRun.
    s.alsoRead = [self](ReportWindow&, DbQuery& q) { self->captions_ = ReportBatchCaptions(q, self->batch_); };
    // The batch lies in two tables, the rows and the meaning of their columns, and both parts are
    // removed.
    s.discard = [self](ReportWindow&, DbQuery& q) {
        DeleteReportBatch(q, QStringLiteral("BM_GHKSTJ"), self->batch_);
        DeleteReportBatch(q, QStringLiteral("BM_GHKSTJ_KSDY00"), self->batch_);
    };
    // Gives the numbered columns their meaning: GHKS07 looks up caption "07". A column without a
    // caption is unused in this batch and is hidden. The note columns, whose names contain BEIZH,
    // are hidden as well.
    s.afterRun = [self](ReportWindow& w) {
        for (int i = 0; i < w.grid->ColumnCount(); ++i) {
            TColumnEh* col = w.grid->Columns(i);
            const QString f = col->FieldName().toUpper();
            if (f.contains(QLatin1String("BEIZH"))) col->SetVisible(false);
            if (!f.startsWith(QLatin1String("GHKS"))) continue;
            const QString caption = self->captions_.value(f.mid(4, 2));
            col->SetTitle(caption);
            col->SetVisible(!caption.isEmpty());
        }
        if (w.grid->ColumnCount() > 4) FitReportColumns(w.grid);
        self->btnCWJK->setEnabled(!w.qryResult->IsEmpty());
    };
    s.plainGridPrint = true;
    s.listTitle = [](const ReportWindow& w) { return shortName() + w.Spec().caption; };
    s.listLabels = [self](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("qrlbHJJE00_L"), QString());
        host.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
        host.SetCaption(QStringLiteral("lblSFY"), self->edCZY000->currentText());
        // Takes the caption from the label on the window, so the printed line says hand-in time or
        // confirmation time just as the box has set it.
        host.SetCaption(QStringLiteral("lblYY"), self->Label2->text() + u':' + periodLine(w.Period()));
    };
    return s;
}
}  // namespace

TfrmMZSF_SFYJKTJ::TfrmMZSF_SFYJKTJ(QMdiArea* area) : ReportWindow(accountingSpec(this), area) {
    edCZY000 = named(new QComboBox(this), QStringLiteral("edCZY000"));
    edCZY000->setMinimumContentsLength(10);
    CheckBox1 = named(new QCheckBox(QStringLiteral("按缴款确认时间统计"), this), QStringLiteral("CheckBox1"));
    btnCWJK = named(new QPushButton(QStringLiteral("生成财务接口"), this), QStringLiteral("btnCWJK"));
    btnCWJK->setEnabled(false);
    addLabelled(ExtraRow(), this, QStringLiteral("收费员"), edCZY000);
    ExtraRow()->addWidget(CheckBox1);
    ExtraRow()->addWidget(btnCWJK);
    ExtraRow()->addStretch();
    // the frame's period caption is the label the box renames
    Label2 = nullptr;
    // Found by its text, which has to be the same as periodCaption in accountingSpec. Changing the
    // caption there without changing it here would leave Label2 null.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->text() == u"缴款时间") Label2 = named(l, QStringLiteral("Label2"));
    // The rows on show were counted by the other time, so printing them under the new caption is
    // switched off until the next query.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        if (Label2) Label2->setText(on ? QStringLiteral("确认时间") : QStringLiteral("缴款时间"));
        BtnPrint->setEnabled(false);
    });
    connect(edCZY000, &QComboBox::currentIndexChanged, this, [this] { BtnPrint->setEnabled(false); });
    for (QDateEdit* d : {edFromDate, edToDate})
        connect(d, &QDateEdit::dateChanged, this, [this] { btnCWJK->setEnabled(false); });
    connect(qryResult, &TGridQuery::DataChanged, this, [this] { btnCWJK->setEnabled(qryResult->Active() && !qryResult->IsEmpty()); });
}

// The first entry is empty in both name and number and means all cashiers; the run reads the
// number stored with an entry. The blocker keeps the filling from switching off the print button
// through the index handler.
void TfrmMZSF_SFYJKTJ::FillCashiers() {
    SetUpDefaults();
    const QSignalBlocker b(edCZY000);
    edCZY000->clear();
    edCZY000->addItem(QString(), QString());
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select ZWXM00, YGBH00 from BM_YGBM00 where YGXZ00 = '3' order by YGBH00"));
        q.Open();
        for (; !q.Eof(); q.Next()) edCZY000->addItem(q.Field(0).AsString().trimmed(), q.Field(1).AsString());
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取收费员失败"), e.message());
    }
    // Set after the read, so the list starts on "all cashiers" even when reading the names failed.
    edCZY000->setCurrentIndex(0);
}

// ---------------------------------------------------------------- hand-in summary

namespace {
TReportSpec summarySpec(TfrmMZSF_SFYJKHZB* self) {
    TReportSpec s;
    s.fitToPage = true;
    s.objectName = QStringLiteral("frmMZSF_SFYJKHZB");
    s.caption = QStringLiteral("门诊收费员交款汇总表");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("统计日期：");
    s.pickerName = QStringLiteral("edSFY000");
    s.pickerCaption = QStringLiteral("操 作 员");
    s.pickerView = QStringLiteral("VW_ZY_SFY000");
    s.queryCaption = QStringLiteral("查询");
    s.printCaption = QStringLiteral("打印");
    s.specialPrint = false;
    s.writesResults = true;
    s.columns = {{QStringLiteral("GHRQ00"), QStringLiteral("GHRQ00"), 120},
                 {QStringLiteral("SKJE00"), QStringLiteral("SKJE00"), 100, kMoney},
                 {QStringLiteral("FKJE00"), QStringLiteral("FKJE00"), 100, kMoney},
                 {QStringLiteral("YE0000"), QStringLiteral("YE0000"), 100, kMoney}};
    // An empty operator field is sent as "0". The batch number goes into a window property for the
    // discard hook, as in the cash statement.
    s.listInRun = [](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        const QString op = w.OperatorText();
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_MZSFYJK_HZBB00"), p);
        proc.In(QStringLiteral("AS_CZYXM0"), op.trimmed().isEmpty() ? QStringLiteral("0") : op)
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊收费员交款汇总表统计失败!"))) return std::nullopt;
        TReportSql r;
        // the balance in SQL, to the cent
        r.sql = QStringLiteral("select GHRQ00, GHKS01 as SKJE00, GHKS02 as FKJE00, GHKS01 - GHKS02 as YE0000 from BM_GHKSTJ"
                               " where ID0000 = :lvID0000 order by DYID00");
        w.setProperty("kvBatch", proc.Value(QStringLiteral("AD_ID0000")).toLongLong());
        r.binds.append({QStringLiteral("lvID0000"), proc.Value(QStringLiteral("AD_ID0000")).toLongLong()});
        return r;
    };
    s.discard = [](ReportWindow& w, DbQuery& q) {
        DeleteReportBatch(q, QStringLiteral("BM_GHKSTJ"), w.property("kvBatch").toLongLong());
    };
    s.ownListPrint = [self](ReportWindow&) { self->Print(); };
    return s;
}
}  // namespace

TfrmMZSF_SFYJKHZB::TfrmMZSF_SFYJKHZB(QMdiArea* area) : ReportWindow(summarySpec(this), area) {
    // Changes the frame's own button text, so it has to wait until the frame is constructed.
    BtnExit->setText(QStringLiteral("退出"));
    // Enter moves on: from the from-date to the to-date, from there to "查询"
    InstallEnterAction(edFromDate, [this] { edToDate->setFocus(); });
    InstallEnterAction(edToDate, [this] { BtnQuery->setFocus(); });
}

// Prints on the shared host with a column builder of its own. The two total labels hold no total
// here: they carry the preparer's caption and name.
void TfrmMZSF_SFYJKHZB::Print() {
    const TReportPeriod p = Period();
    previewOnHost(grid, shortName() + windowTitle(), true, [&](TGridReportHost& host) {
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("时间范围:") + dashed(p.fromDate) + u' ' + p.fromTime +
                                                     QStringLiteral("    到    ") + dashed(p.toDate) + u' ' + p.toTime);
        host.SetCaption(QStringLiteral("QRLabel8"), QStringLiteral("制表日期：") + AppClock::now().date().toString(QStringLiteral("yyyy.MM.dd")));
        host.SetCaption(QStringLiteral("QRLabel9"), QStringLiteral("审核:"));
        host.SetCaption(QStringLiteral("QRLabel10"), QStringLiteral("出纳:"));
        host.SetCaption(QStringLiteral("qrlbHJJE00_L"), QStringLiteral("制表人："));
        host.SetCaption(QStringLiteral("qrlbHJJE00_V"), LoginSession.OperatorName + u'/' + LoginSession.LoginId);
    }, [](const QObject* g, TGridReportHost& host, const QString& header, const QString& detail, const QString& label,
          const QString& text) {
        // the summary's own builder: the shared one's shown columns in 宋体 10, and scaled to the
        // band less 100 pixels instead of its whole width
        PrintDBGridReport(g, host, header, detail, label, text);
        // Scaling applies only when the setting is "Y"; otherwise the factor is 1 and the
        // positions stay as built.
        const bool scale = LoadedParameters.SF_PRINTSCALE.trimmed() == u"Y";
        const double width = host.Report.printableWidth();
        // 100 pixels at 96 dpi are about 26.5 mm. On a printable width of 190 mm the factor is
        // (190 - 26.5) / 190, about 0.86. The width is tested to avoid dividing by zero.
        const double factor = scale && width > 0 ? (width - 100 * 25.4 / 96) / width : 1.0;
        for (const QString& name : {header, detail})
            if (ReportBand* band = host.Report.band(name))
                for (ReportItem& item : band->items) {
                    // The bands may hold other items too. Those the grid builder created are known
                    // by these two name prefixes, and the rest are left as they are.
                    if (!item.name.startsWith(QLatin1String("GridTitle")) && !item.name.startsWith(QLatin1String("GridField"))) continue;
                    // 10 points, or less in step with columns shrunk to a narrow page
                    const double base = item.name.startsWith(QLatin1String("GridTitle")) ? 8 : 9;
                    item.font.family = QStringLiteral("宋体");
                    // The bases are 8 for titles and 9 for fields. A field that the builder shrank
                    // from 9 to 4.5 points becomes 10 * 0.5 = 5, while one at or above its base
                    // becomes 10.
                    item.font.pointSize = 10 * std::min(1.0, item.font.pointSize / base);
                    // Left edge and width take the same factor, so neighbouring columns still
                    // meet. Top and height stay.
                    item.rect = QRectF(item.rect.left() * factor, item.rect.top(), item.rect.width() * factor, item.rect.height());
                }
    });
}

// ---------------------------------------------------------------- cash journal and card reconciliation

TReportSql BuildCashJournal(const TReportPeriod& period, qint64 cashier, bool cashOnly) {
    // Cashier 0 means all cashiers and adds no condition. Text and values grow side by side, so a
    // condition that is left out leaves its value out too.
    TReportSql r;
    // the cashier by his number; a payment without its receipt keeps empty serial and kind
    r.sql = QStringLiteral("select A.DJH000, P.BRXM00 as XM0000, B.PJXH00, B.PLMC00, A.JFRQ00, A.JFSJ00, A.JFJE00, A.ZFFSMC,"
                           " A.CZYXM0, A.WBHLMC, A.WBJE00 as WBHLJE, A.ZPKHYH, A.ZPH000, A.XH0000, A.BRID00, A.JFLBID, A.ZFFS00,"
                           " A.JFBZ00, A.JFCZY0, A.PJH000, A.ZPZH00, A.JZDH00"
                           " from SF_BRJFB0 A left join SF_PJSYQK B on B.PJH000 = kv_pjh_id(A.PJH000)"
                           " left join BM_BRXXB0 P on P.BRID00 = A.BRID00 where A.JFJE00 <> 0") +
            period.Condition(QStringLiteral("A.JFRQ00"), QStringLiteral("A.JFSJ00"), r.binds);
    if (cashier != 0) {
        r.sql += QStringLiteral(" and A.JFCZY0 = :lvJFCZY0");
        r.binds.append({QStringLiteral("lvJFCZY0"), cashier});
    }
    // Payment method 1 is cash, the same number that UnhandedTotals takes its cash sum from.
    if (cashOnly) r.sql += QStringLiteral(" and A.ZFFS00 = 1");
    r.sql += QStringLiteral(" order by A.DJH000, A.XH0000");
    return r;
}

// The lateral part is an aggregate and yields one row even without papers, so such a payment stays
// in the list with empty paper fields. A payment of 200.00 with papers A001 and A002 appears once,
// with "A001,A002". Cashier 0 again means all.
TReportSql BuildCardReconciliation(const TReportPeriod& period, qint64 cashier) {
    TReportSql r;
    // one row per card payment: the papers its settlement printed joined in one text, so a payment
    // of two papers counts once
    r.sql = QStringLiteral("select A.ZPKHYH, A.ZPZH00, B.XM0000, B.PJXH00, A.JFJE00, A.JFRQ00, A.CZYXM0, A.WBHLMC, B.PLMC00,"
                           " A.DJH000, A.XH0000, A.JFSJ00, A.BRID00, A.JFCZY0, A.PJH000, A.ZFFSMC, A.WBJE00, A.JZDH00"
                           " from SF_BRJFB0 A left join lateral ("
                           " select min(Q.XM0000) as XM0000, string_agg(Q.PJXH00, ',' order by Q.PJXH00) as PJXH00,"
                           " min(Q.PLMC00) as PLMC00 from SF_PJSYQK Q where Q.FZPJH0 = kv_pjh_id(A.PJH000)) B on true"
                           " where A.ZFFS00 = 8 and A.JFJE00 <> 0") +
            period.Condition(QStringLiteral("A.JFRQ00"), QStringLiteral("A.JFSJ00"), r.binds);
    if (cashier != 0) {
        r.sql += QStringLiteral(" and A.JFCZY0 = :lvJFCZY0");
        r.binds.append({QStringLiteral("lvJFCZY0"), cashier});
    }
    r.sql += QStringLiteral(" order by A.JFRQ00, A.JFSJ00, A.DJH000");
    return r;
}

namespace {
// The footers of a list from one aggregate over the same rows: the count of `countField` rows
// when asked, then the sum of JFJE00.
QList<Money> footerSumsOf(DbQuery& q, const TReportSql& list, bool withCount) {
    // Wraps the list's own statement, so footers and rows follow the same conditions. The results
    // are in column order, the count before the sum, and an empty list sums to 0 through coalesce.
    q.Close();
    q.SetSql(QStringLiteral("select count(*), coalesce(sum(x.JFJE00), 0) from (") + list.sql + QStringLiteral(") x"));
    for (const auto& b : list.binds) q.Bind(b.first, b.second);
    q.Open();
    QList<Money> sums;
    if (withCount) sums << Money::parse(q.Field(0).AsString());
    sums << Money::fromDbText(q.Field(1).AsString());
    q.Close();
    return sums;
}
}  // namespace

// Adds the cashier tree to a report window. The condition limits which cashiers the tree offers,
// and totalFooter is the position of the money total among the footer sums.
TCashierTreeReport::TCashierTreeReport(TReportSpec spec, QString cashierCondition, int totalFooter, QMdiArea* area)
    : ReportWindow(std::move(spec), area), cashierCondition_(std::move(cashierCondition)), totalFooter_(totalFooter) {
    TreeView1 = named(new QTreeWidget(this), QStringLiteral("TreeView1"));
    TreeView1->setHeaderLabel(QStringLiteral("收费员列表:"));
    TreeView1->setMaximumWidth(200);
    // the tree beside the list
    if (auto* main = qobject_cast<QVBoxLayout*>(layout())) {
        // The grid's place is noted before it is removed, so the row with tree and grid goes back
        // to the same position. Removing a widget from a Qt layout does not delete it.
        const int at = main->indexOf(grid);
        main->removeWidget(grid);
        auto* row = new QHBoxLayout;
        row->addWidget(TreeView1);
        row->addWidget(grid, 1);
        main->insertLayout(at, row, 1);
    }
    // Takes the frame's own handler off the query button. Otherwise a click would run the query
    // there and once more through Refresh.
    disconnect(BtnQuery, &QPushButton::clicked, this, nullptr);
    connect(BtnQuery, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        // Choosing a cashier reloads just the list. The test skips the change to "no current
        // item".
        if (TreeView1->currentItem()) LoadList();
    });
}

void TCashierTreeReport::LoadList() {
    try {
        RunQuery();
    } catch (const EDatabaseError& e) {
        // nothing listed, nothing to print; the detail names the statement that failed
        CloseResult();
        // The statement is built again merely to show it; the failed query itself is closed by
        // then.
        const QString sql = Spec().list ? Spec().list(*this).sql : QString();
        ShowDetailMessage(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message() + u' ' + sql);
    }
}

// The root node carries 0 and a missing selection gives 0 as well, which the list builders read as
// all cashiers.
qint64 TCashierTreeReport::SelectedCashier() const {
    const QTreeWidgetItem* item = TreeView1->currentItem();
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

// Rebuilds the tree for the period on the window and then lists all cashiers. It ends with an
// explicit LoadList because the tree's signals are blocked throughout; unblocked, selecting the
// root would load the list a second time.
void TCashierTreeReport::Refresh() {
    const QSignalBlocker b(TreeView1);
    TreeView1->clear();
    CloseResult();
    auto* root = new QTreeWidgetItem(TreeView1, {QStringLiteral("所有收费员")});
    root->setData(0, Qt::UserRole, 0);
    const TReportPeriod p = Period();
    dm().RunReport([&](DbQuery& q) {
        DbBinds binds;
        q.Close();
        // Offers only cashiers with at least one fitting payment in the period. The condition from
        // the constructor must name the payments A, and the period's text adds its own "and".
        q.SetSql(QStringLiteral("select B.YGBH00, concat(trim(B.ZWXM00), '_', trim(B.XKH000)) as K from BM_YGBM00 B"
                                " where exists (select 1 from SF_BRJFB0 A where A.JFCZY0 = B.YGBH00 and ") +
                 cashierCondition_ + p.Condition(QStringLiteral("A.JFRQ00"), QStringLiteral("A.JFSJ00"), binds) +
                 QStringLiteral(") order by K, B.YGBH00"));
        for (const auto& bind : binds) q.Bind(bind.first, bind.second);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            auto* item = new QTreeWidgetItem(root, {q.Field(1).AsString()});
            // The number is stored beside the shown name, so the choice does not depend on the
            // name being unique.
            item->setData(0, Qt::UserRole, q.Field(0).AsString().toLongLong());
        }
        q.Close();
    });
    root->setExpanded(true);
    TreeView1->setFocus();
    TreeView1->setCurrentItem(root);
    LoadList();
}

namespace {
TReportSpec journalSpec(TfrmMZSF_SFYXJRJZ* self) {
    TReportSpec s;
    s.fitToPage = true;
    s.objectName = QStringLiteral("frmMZSF_SFYXJRJZ");
    s.caption = QStringLiteral("收费员现金日记账");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("操作日期:");
    s.queryName = QStringLiteral("BtnRefresh");
    s.queryCaption = QStringLiteral("刷新(&R)");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.columnSetup = true;
    s.gridFilter = true;
    s.columns = {{QStringLiteral("DJH000"), QStringLiteral("流水号"), 90, {}, true, TColumnFooter::fvStaticText, QStringLiteral("合计")},
                 {QStringLiteral("XM0000"), QStringLiteral("病人姓名"), 70, {}, true, TColumnFooter::fvCount},
                 {QStringLiteral("PJXH00"), QStringLiteral("票据序号"), 80},
                 {QStringLiteral("PLMC00"), QStringLiteral("票据类型"), 80},
                 {QStringLiteral("JFRQ00"), QStringLiteral("操作日期"), 70},
                 {QStringLiteral("JFSJ00"), QStringLiteral("操作时间"), 60},
                 {QStringLiteral("JFJE00"), QStringLiteral("收款金额"), 80, kMoney, true, TColumnFooter::fvSum},
                 {QStringLiteral("ZFFSMC"), QStringLiteral("支付方式"), 60},
                 {QStringLiteral("CZYXM0"), QStringLiteral("收费员"), 60},
                 {QStringLiteral("WBHLMC"), QStringLiteral("货币名称"), 60},
                 {QStringLiteral("WBHLJE"), QStringLiteral("货币金额"), 70, kMoney},
                 {QStringLiteral("ZPKHYH"), QStringLiteral("银行名称"), 80},
                 {QStringLiteral("ZPH000"), QStringLiteral("银行卡号"), 120}};
    // One function serves both the list and its footers. The selected cashier and the cash box are
    // read when it is called, so each run takes their present state.
    const auto list = [self](const ReportWindow& w) {
        return BuildCashJournal(w.Period(), self->SelectedCashier(), self->ckXJXX->isChecked());
    };
    s.list = list;
    // Asks for two sums, the count under the patient's name and the money. The constructor
    // therefore gives 1 as the position of the total.
    s.footerSums = [list](ReportWindow& w, DbQuery& q) { return footerSumsOf(q, list(w), true); };
    s.listTitle = [](const ReportWindow& w) { return shortName() + w.Spec().caption; };
    s.listLabels = [self](const ReportWindow& w, TGridReportHost& host) {
        // The total comes from the footer sums of the last run and is not added up again for the
        // print.
        showTotal(host, self->Total().toString());
        host.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("日期:") + periodLine(w.Period()));
    };
    s.specialTitle = [](const ReportWindow& w) { return shortName() + w.Spec().caption; };
    s.specialPeriod = [self](const ReportWindow& w) {
        return QStringLiteral("统计时间:") + periodLine(w.Period()) + QStringLiteral(" 合计金额：") + self->Total().toString();
    };
    return s;
}

TReportSpec cardSpec(TfrmMZSF_SFYYLDZBB* self) {
    TReportSpec s;
    s.fitToPage = true;
    s.objectName = QStringLiteral("frmMZSF_SFYYLDZBB");
    s.caption = QStringLiteral("收费员银联对账报表");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("操作日期:");
    s.queryName = QStringLiteral("BtnRefresh");
    s.queryCaption = QStringLiteral("刷新(&R)");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.columnSetup = true;
    s.columns = {{QStringLiteral("ZPKHYH"), QStringLiteral("银行卡类别"), 80},
                 {QStringLiteral("ZPZH00"), QStringLiteral("银行卡号"), 140},
                 {QStringLiteral("XM0000"), QStringLiteral("病人姓名"), 70},
                 {QStringLiteral("PJXH00"), QStringLiteral("发票顺序号"), 140},
                 {QStringLiteral("JFJE00"), QStringLiteral("刷卡金额"), 80, kMoney, true, TColumnFooter::fvSum},
                 {QStringLiteral("JFRQ00"), QStringLiteral("收费日期"), 70},
                 {QStringLiteral("CZYXM0"), QStringLiteral("收费员姓名"), 70}};
    const auto list = [self](const ReportWindow& w) { return BuildCardReconciliation(w.Period(), self->SelectedCashier()); };
    s.list = list;
    // Without the count the money is the first and only sum, at position 0.
    s.footerSums = [list](ReportWindow& w, DbQuery& q) { return footerSumsOf(q, list(w), false); };
    s.listTitle = [](const ReportWindow& w) { return shortName() + w.Spec().caption; };
    // The list and the special print show only the days of the period, although the query also
    // uses the times.
    const auto dates = [](const ReportWindow& w) {
        const TReportPeriod p = w.Period();
        return QStringLiteral("时间:") + dashed(p.fromDate) + QStringLiteral(" 至 ") + dashed(p.toDate);
    };
    s.listLabels = [self, dates](const ReportWindow& w, TGridReportHost& host) {
        showTotal(host, GeneralNumberText(self->Total()));
        host.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
        host.SetCaption(QStringLiteral("lblYY"), dates(w));
    };
    s.specialTitle = [](const ReportWindow& w) { return shortName() + w.Spec().caption; };
    s.specialPeriod = [self, dates](const ReportWindow& w) { return dates(w) + QStringLiteral(" 合计金额：") + self->Total().toString(); };
    s.specialNote = [](const ReportWindow&) {
        return QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
               AppClock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    };
    return s;
}
}  // namespace

// Zero payments are left out of the tree's condition as they are from the list, so the tree does
// not offer a cashier whose list would be empty for that reason.
TfrmMZSF_SFYXJRJZ::TfrmMZSF_SFYXJRJZ(QMdiArea* area)
    : TCashierTreeReport(journalSpec(this), QStringLiteral("A.JFJE00 <> 0"), 1, area) {
    ckXJXX = named(new QCheckBox(QStringLiteral("只显示现金信息"), this), QStringLiteral("ckXJXX"));
    ExtraRow()->addWidget(ckXJXX);
    ExtraRow()->addStretch();
    // clicked reports the user's action but not a change made by the program. Only the list is
    // reloaded; the tree does not depend on this box.
    connect(ckXJXX, &QCheckBox::clicked, this, [this] {
        if (TreeView1->currentItem()) LoadList();
    });
}

// The condition repeats the one in BuildCardReconciliation, method 8 and no zero amounts. If one
// changes, the other has to follow, or tree and list disagree.
TfrmMZSF_SFYYLDZBB::TfrmMZSF_SFYYLDZBB(QMdiArea* area)
    : TCashierTreeReport(cardSpec(this), QStringLiteral("A.ZFFS00 = 8 and A.JFJE00 <> 0"), 0, area) {}

// ---------------------------------------------------------------- cash registration statistics

namespace {
// The number of an SFXM column: its fifth and sixth character, or the sixth alone after a "0".
int registrationColumn(const QString& field) {
    // "SFXM07" gives 7. Another prefix, another length or characters that are no number give -1,
    // which the callers take as "not such a column".
    if (!field.startsWith(QLatin1String("SFXM"), Qt::CaseInsensitive) || field.size() != 6) return -1;
    bool ok = false;
    const int n = field.mid(4, 2).toInt(&ok);
    return ok ? n : -1;
}

TReportSpec registrationSpec(TFrmBB_SFYXJGHTJ* self) {
    TReportSpec s;
    s.fitToPage = true;
    s.objectName = QStringLiteral("FrmBB_SFYXJGHTJ");
    s.caption = QStringLiteral("收费员现金挂号统计表");
    s.rule = TPeriodRule::C;
    s.cutoffKind = QStringLiteral("0");
    s.otherwise = TPeriodRule::S;
    s.followCutoff = true;
    s.periodCaption = QStringLiteral("操作日期");
    s.specialPrint = false;
    // The result's numbered SFXM columns are not listed here; afterRun gives them titles or hides
    // them.
    s.designedColumns = false;
    s.writesResults = true;
    s.columns = {{QStringLiteral("ZWXM00"), QStringLiteral("收费员"), 12},
                 {QStringLiteral("XMHJ00"), QStringLiteral("合计金额"), 12},
                 {QStringLiteral("YPHJ00"), QStringLiteral("合计数量"), 10},
                 {QStringLiteral("ID0000"), QString(), 8, {}, false},
                 {QStringLiteral("BMBH00"), QString(), 8, {}, false}};
    s.fieldFormat = [](const QString& f) {
        return registrationColumn(f) >= 0 || f.compare(u"XMHJ00", Qt::CaseInsensitive) == 0 ? kMoney : QString();
    };
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_BB_SFYXJGHTJ"), p);
        proc.Out(QStringLiteral("AD_ID0000"))
            .Messages();
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊收入分类汇总统计失败,请稍侯再试!"))) return std::nullopt;
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        TReportSql r;
        // The id 9999999999 marks the total row. It belongs to no staff member, so the left join
        // keeps it and the case gives it its label. False sorts before true, which puts it last.
        r.sql = QStringLiteral("select case when B.BMBH00 = 9999999999 then '合  计' else trim(Y.ZWXM00) end as ZWXM00, B.*"
                               " from BM_YYSFTJ B left join BM_YGBM00 Y on Y.YGBH00 = B.BMBH00"
                               " where B.ID0000 = :lvID0000 order by B.BMBH00 = 9999999999, B.BMBH00");
        r.binds.append({QStringLiteral("lvID0000"), self->batch_});
        return r;
    };
    // Reads the names of the registration categories by number in the same run, for afterRun to
    // use as column titles.
    s.alsoRead = [self](ReportWindow&, DbQuery& q) {
        self->categories_.clear();
        q.Close();
        q.SetSql(QStringLiteral("select LBBH00, LBMC00 from BM_GHLBB0"));
        q.Open();
        for (; !q.Eof(); q.Next()) self->categories_.insert(q.Field(0).AsInteger(), q.Field(1).AsString().trimmed());
        q.Close();
    };
    s.discard = [self](ReportWindow&, DbQuery& q) {
        DeleteReportBatch(q, QStringLiteral("BM_YYSFTJ"), self->batch_);
    };
    // A category number without a name has no use here, so its column is hidden: SFXM07 appears
    // only if category 7 exists.
    s.afterRun = [self](ReportWindow& w) {
        for (int i = 0; i < w.grid->ColumnCount(); ++i) {
            TColumnEh* col = w.grid->Columns(i);
            const int n = registrationColumn(col->FieldName());
            if (n < 0) continue;
            const QString name = self->categories_.value(n);
            col->SetTitle(name);
            col->SetVisible(!name.isEmpty());
        }
    };
    s.ownListPrint = [self](ReportWindow&) { self->Print(); };
    return s;
}
}  // namespace

TFrmBB_SFYXJGHTJ::TFrmBB_SFYXJGHTJ(QMdiArea* area) : ReportWindow(registrationSpec(this), area) {
    BtnTSDY->hide();
}

void TFrmBB_SFYXJGHTJ::Print() {
    // The grid is printed as it stands, with the titles and hidden columns that afterRun has set.
    PrintGrid(grid, shortName() + QStringLiteral("门诊收费员现金挂号统计表"), QStringLiteral("统计时间:") + periodLine(Period()),
              QStringLiteral("会计：        审核:         制表人: ") + LoginSession.OperatorName + QStringLiteral("   打印时间:") +
                  AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")),
              QString());
}

// ---------------------------------------------------------------- charge distribution

namespace {
// One window serves two statistics, by charge date and by confirmation date. They differ in
// procedure, in parameters and in where the column names come from, and ByConfirmation decides it
// in each hook.
TReportSpec distributionSpec(TfrmMZSF_SFYMX0_BB* self) {
    TReportSpec s;
    s.fitToPage = true;
    s.objectName = QStringLiteral("frmMZSF_SFYMX0_BB");
    s.caption = QStringLiteral("门诊收费分布日报表");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("统计日期");
    s.pickerName = QStringLiteral("edCZY000");
    s.branchAll = QStringLiteral("全 部");
    s.branchCaption = QStringLiteral("分院");
    s.designedColumns = false;
    s.writesResults = true;
    s.columns = {{QStringLiteral("BMBH00"), QString(), 10, {}, false},
                 {QStringLiteral("BMMC00"), QStringLiteral("所属科室"), 12},
                 {QStringLiteral("ZWXM00"), QStringLiteral("操作员"), 10},
                 {QStringLiteral("YPHJ00"), QStringLiteral("四舍五入"), 10},
                 {QStringLiteral("SFXM97"), QStringLiteral("现金"), 10},
                 {QStringLiteral("SFXM98"), QStringLiteral("银行卡"), 10},
                 {QStringLiteral("SFXM99"), QStringLiteral("转帐"), 10},
                 {QStringLiteral("XMHJ00"), QStringLiteral("合计"), 12}};
    s.fieldFormat = [](const QString& f) {
        // compare gives 0 for equal texts, so the condition holds when the field is none of the
        // three. Everything except department id, department and operator is formatted as money.
        return f.compare(u"BMBH00", Qt::CaseInsensitive) && f.compare(u"BMMC00", Qt::CaseInsensitive) &&
                       f.compare(u"ZWXM00", Qt::CaseInsensitive)
                   ? kMoney
                   : QString();
    };
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        const bool confirmed = self->ByConfirmation();
        // Accounting items exist only for the statistics by charge date, so the choice is ignored
        // under confirmation.
        const bool accounting = !confirmed && self->ckHSXM->isChecked();
        // the accounting items' order in step first (a short unit of its own)
        if (accounting) RebuildAccountingItemOrder();
        const int category = self->edZFLBMC->currentIndex();
        const QString op = w.OperatorText();
        const QString dept = self->edZXKSMC->text().trimmed();
        // "0" stands for all branches on the window, while the procedure expects the wildcard "%".
        const QString branch = w.BranchValue() == u"0" ? QStringLiteral("%") : w.BranchValue();
        // The two procedures share their parameters except for the item name, which only the one
        // by charge date takes.
        StoredProc proc = PeriodProcedure(confirmed ? QStringLiteral("SP_SF_SFJKMX_BB0000") : QStringLiteral("SP_SF_SFYMX0_BB0000"), p);
        if (!confirmed)
            proc.In(QStringLiteral("AS_HSXMMC"),
                    self->edHSXM00->currentText().trimmed().isEmpty() ? QStringLiteral("所有项目") : self->edHSXM00->currentText());
        // Empty fields are sent as the value the procedure knows for "all": "0" for the operator
        // and 所有科室 for the department. The payment kind follows its position in the list, 1 or 2,
        // and otherwise 0.
        proc.In(QStringLiteral("AS_CZYXM0"), op.trimmed().isEmpty() ? QStringLiteral("0") : op)
            .In(QStringLiteral("AS_XXLB00"), accounting ? QStringLiteral("1") : QStringLiteral("0"))
            .In(QStringLiteral("AS_TJLB00"), category == 1 ? QStringLiteral("1") : category == 2 ? QStringLiteral("2") : QStringLiteral("0"))
            .In(QStringLiteral("AS_BRFB00"), self->EC_BRFB->CurrentValue().toInt())
            .In(QStringLiteral("as_KSMC00"), dept.isEmpty() ? QStringLiteral("所有科室") : dept)
            .In(QStringLiteral("as_YYID00"), branch)
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊收费分布日报表统计失败!"))) return std::nullopt;
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        QString columns;
        // SFXM01 to SFXM96 are items. The columns 97 to 99 are selected by name ahead of them
        // because they hold payment kinds.
        for (int i = 1; i <= 96; ++i) columns += QStringLiteral(", A.SFXM%1").arg(i, 2, 10, QLatin1Char('0'));
        TReportSql r;
        r.sql = QStringLiteral("select A.BMBH00, A.BMMC00, case when A.BMBH00 = 9999999999 then ' 合计 ' else trim(Y.ZWXM00) end as ZWXM00,"
                               " A.YPHJ00, A.SFXM97, A.SFXM98, A.SFXM99, A.XMHJ00") +
                columns +
                QStringLiteral(" from BM_YYSFTJ A left join BM_YGBM00 Y on Y.YGBH00 = A.BMBH00 where A.ID0000 = :lvID0000"
                               " order by 3, A.BMBH00");
        r.binds.append({QStringLiteral("lvID0000"), self->batch_});
        return r;
    };
    // The number in a column's name points to a different table per view: the accounting items by
    // XLH000, or the paper items by BH0000.
    s.alsoRead = [self](ReportWindow&, DbQuery& q) {
        self->names_.clear();
        const bool accounting = !self->ByConfirmation() && self->ckHSXM->isChecked();
        q.Close();
        if (accounting) {
            // only the items under the chosen one
            q.SetSql(QStringLiteral("select P.XLH000, P.XMMC00 from BM_PARAMS P where :lvItem = ''"
                                    " or P.BH0000 like (select trim(C.BH0000) from BM_PARAMS C"
                                    " where concat(trim(C.XMMC00), '(', trim(C.BH0000), ')') = :lvItem limit 1) || '%'"));
            // The text has the form "name(number)" that FillLists builds with the same expression.
            // The chosen item brings in those whose number begins with its own: 01 also covers
            // 0101 and 0102.
            q.Bind(QStringLiteral("lvItem"), self->edHSXM00->currentText().trimmed());
        } else {
            q.SetSql(QStringLiteral("select BH0000, XMMC00 from BM_FPXM00 where BH0000 is not null"));
        }
        q.Open();
        for (; !q.Eof(); q.Next()) {
            bool ok = false;
            // "07" and "7" both become 7, the form afterRun looks up. Keys that are no number
            // cannot belong to a column and are skipped.
            const int n = q.Field(0).AsString().trimmed().toInt(&ok);
            if (ok) self->names_.insert(n, q.Field(1).AsString().trimmed());
        }
        q.Close();
    };
    s.discard = [self](ReportWindow&, DbQuery& q) {
        DeleteReportBatch(q, QStringLiteral("BM_YYSFTJ"), self->batch_);
    };
    s.afterRun = [self](ReportWindow& w) {
        // a hospital id sorting at or after "A": the rounding and money columns
        const bool lettered = LoginSession.HospitalId >= QStringLiteral("A");
        for (int i = 0; i < w.grid->ColumnCount(); ++i) {
            TColumnEh* col = w.grid->Columns(i);
            const QString f = col->FieldName().toUpper();
            // The fixed columns are tested before the general SFXM case, which would otherwise
            // look them up as items 97 and 98 and hide them for want of a name.
            if (f == u"YPHJ00" || f == u"SFXM97" || f == u"SFXM98") col->SetVisible(lettered);
            else if (f == u"SFXM99") col->SetVisible(lettered && self->ByConfirmation());
            else if (f.startsWith(QLatin1String("SFXM"))) {
                const QString name = self->names_.value(f.mid(4, 2).toInt());
                col->SetTitle(name);
                col->SetVisible(!name.isEmpty());
            }
        }
    };
    // Builds the title for both prints, with the payment kind and patient category as chosen on
    // the window. The prints differ only in the gap before the bracket.
    const auto title = [self](const QString& gap) {
        return LoginSession.HospitalShortName + QStringLiteral("门诊收费分布") + self->PaymentPart() + QStringLiteral("日报表") + gap +
               u'(' + self->EC_BRFB->currentText() + u')';
    };
    s.listTitle = [title](const ReportWindow&) { return title(QString()); };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计时间:") + periodLine(w.Period()));
        host.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
        host.SetCaption(QStringLiteral("qrlbHJJE00_L"), QString());
        host.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
    };
    s.specialTitle = [title](const ReportWindow&) { return title(QStringLiteral(" ")); };
    s.specialPeriod = [](const ReportWindow& w) { return QStringLiteral("统计时间:") + periodLine(w.Period()); };
    s.columnSetup = true;
    return s;
}
}  // namespace

TfrmMZSF_SFYMX0_BB::TfrmMZSF_SFYMX0_BB(QMdiArea* area) : ReportWindow(distributionSpec(this), area) {
    // this report's column chooser button
    btnShow->setObjectName(QStringLiteral("BitBtn1"));
    btnShow->setText(QStringLiteral("显示设置"));
    edZFLBMC = named(new QComboBox(this), QStringLiteral("edZFLBMC"));
    EC_BRFB = named(new TExpandComboBox(this), QStringLiteral("EC_BRFB"));
    edZXKSMC = named(new TInputEditBDE(this), QStringLiteral("edZXKSMC"));
    // The department field searches by name or by either initial code. The number is part of the
    // record but its column is not shown.
    TQueryOption& o = edZXKSMC->QueryOption();
    o.TableName = QStringLiteral("BM_BMBM00");
    o.AddField(QStringLiteral("BMMC00"), QStringLiteral("部门名称"), 120);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音首码"), 80);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔首码"), 80);
    o.AddField(QStringLiteral("BMBH00"), QString(), 40, false);
    o.InputFieldBM = QStringLiteral("BMBH00");
    o.InputFieldMC = QStringLiteral("BMMC00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    edZXKSMC->setDataBaseName(QStringLiteral("His_DB"));
    ckSFRQ00 = named(new QRadioButton(QStringLiteral("按收费日期"), this), QStringLiteral("ckSFRQ00"));
    RadioButton2 = named(new QRadioButton(QStringLiteral("按缴款确认日期(&B)"), this), QStringLiteral("RadioButton2"));
    // Qt makes radio buttons exclusive among those with the same parent. The two pairs therefore
    // get a small widget each; directly on the window all four would form one group and choosing a
    // column view would clear the date basis.
    auto* basis = new QWidget(this);
    auto* bl = new QHBoxLayout(basis);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(ckSFRQ00);
    bl->addWidget(RadioButton2);
    ckFPXM = named(new QRadioButton(QStringLiteral("按票据项目显示(&F)"), this), QStringLiteral("ckFPXM"));
    ckHSXM = named(new QRadioButton(QStringLiteral("按核算项目显示(&H)"), this), QStringLiteral("ckHSXM"));
    auto* cols = new QWidget(this);
    auto* cl = new QHBoxLayout(cols);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(ckFPXM);
    cl->addWidget(ckHSXM);
    edHSXM00 = named(new QComboBox(this), QStringLiteral("edHSXM00"));
    edHSXM00->setEditable(true);
    edHSXM00->setMinimumContentsLength(14);
    // The defaults are set before the signals are connected, and the two handlers are then called
    // once by hand when the widgets they touch exist.
    ckSFRQ00->setChecked(true);
    ckFPXM->setChecked(true);
    addLabelled(ExtraRow(), this, QStringLiteral("统计类别"), edZFLBMC);
    addLabelled(ExtraRow(), this, QStringLiteral("费别"), EC_BRFB);
    addLabelled(ExtraRow(), this, QStringLiteral("科室"), edZXKSMC);
    ExtraRow()->addWidget(basis);
    ExtraRow()->addWidget(cols);
    ExtraRow()->addWidget(edHSXM00);
    ExtraRow()->addStretch();
    BasisChanged();
    ColumnsChanged();
    // One button of each pair is enough, since toggled fires both when it is switched on and when
    // its partner switches it off.
    connect(ckSFRQ00, &QRadioButton::toggled, this, [this] { BasisChanged(); });
    connect(ckFPXM, &QRadioButton::toggled, this, [this] { ColumnsChanged(); });
    connect(edZFLBMC, &QComboBox::currentIndexChanged, this, [this] { CloseResult(); });
    connect(edZXKSMC, &QLineEdit::textChanged, this, [this] { CloseResult(); });
    // The frame creates the operator field only when it is wanted, hence the test.
    if (picker) {
        connect(picker, &QLineEdit::textChanged, this, [this] { CloseResult(); });
        picker->installEventFilter(this);
        // Enter with a cashier: his department into the department field
        connect(picker, &QLineEdit::returnPressed, this, [this] {
            // The department is the fifth of the picked record's values, so the record must hold
            // more than four.
            if (!picker->text().trimmed().isEmpty() && picker->SelectedValues().size() > 4)
                edZXKSMC->setText(picker->SelectedValues().value(4));
        });
    }
    connect(edYYJC00, &QComboBox::currentIndexChanged, this, [this] { BranchChanged(); });
}

bool TfrmMZSF_SFYMX0_BB::ByConfirmation() const { return RadioButton2->isChecked(); }

// The brackets come only with a chosen kind: 现金 gives "(现金)" and the empty first entry gives
// nothing.
QString TfrmMZSF_SFYMX0_BB::PaymentPart() const {
    const QString t = edZFLBMC->currentText().trimmed();
    return t.isEmpty() ? QString() : u'(' + t + u')';
}

// The third entry differs between the two statistics, though its position sends the same "2".
// Under confirmation the accounting view is not offered, so the paper view is chosen before that
// button is disabled.
void TfrmMZSF_SFYMX0_BB::BasisChanged() {
    const QSignalBlocker b(edZFLBMC);
    edZFLBMC->clear();
    if (ByConfirmation()) {
        edZFLBMC->addItems({QString(), QStringLiteral("现金"), QStringLiteral("记账")});
        ckFPXM->setChecked(true);
        ckHSXM->setEnabled(false);
    } else {
        edZFLBMC->addItems({QString(), QStringLiteral("现金"), QStringLiteral("预交金")});
        ckHSXM->setEnabled(true);
    }
    edZFLBMC->setCurrentIndex(0);
    // Called directly because the column buttons may not have changed, in which case no signal
    // would have done it.
    ColumnsChanged();
    CloseResult();
}

// The item field matters only for the accounting view. The rows on show have the other view's
// columns, so they are closed.
void TfrmMZSF_SFYMX0_BB::ColumnsChanged() {
    edHSXM00->setVisible(ckHSXM->isChecked());
    CloseResult();
}

void TfrmMZSF_SFYMX0_BB::BranchChanged() {
    // the branch's departments; "全 部" offers every department again
    const QString id = edYYJC00->currentIndex() > 0 ? edYYJC00->currentData().toString().trimmed() : QString();
    // The id becomes part of the filter text itself, so only one to six letters or digits are
    // accepted. Anything else, the "all" entry included, removes the filter.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,6}$"));
    edZXKSMC->QueryOption().FilterStr = plain.match(id).hasMatch() ? QStringLiteral("YYID00 = '") + id + u'\'' : QString();
}

// Fills the patient categories and the accounting items after construction. A failed read is
// reported and the window still opens with what was loaded.
void TfrmMZSF_SFYMX0_BB::FillLists() {
    SetUpDefaults();
    try {
        const QSignalBlocker b(EC_BRFB);
        EC_BRFB->clear();
        EC_BRFB->Values().clear();
        // Shown names and values are two parallel lists, so each item must be added to both in the
        // same order. "-1" stands for all patients and is sent to the procedure as the category.
        EC_BRFB->addItem(QStringLiteral("全部病人"));
        EC_BRFB->Values() << QStringLiteral("-1");
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select FBMC00, FBBH00 from bm_brfbb0 order by FBBH00"));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            EC_BRFB->addItem(q.Field(0).AsString().trimmed());
            EC_BRFB->Values() << q.Field(1).AsString();
        }
        q.Close();
        EC_BRFB->setCurrentIndex(0);
        // The hook that reads the item names compares against this same "name(number)" form, so
        // the two expressions must be changed together.
        q.SetSql(QStringLiteral("select concat(trim(XMMC00), '(', trim(BH0000), ')') from BM_PARAMS order by BH0000"));
        q.Open();
        const QSignalBlocker c(edHSXM00);
        edHSXM00->clear();
        // The empty first entry means all items.
        edHSXM00->addItem(QString());
        for (; !q.Eof(); q.Next()) edHSXM00->addItem(q.Field(0).AsString());
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
    // Comes after the read and outside its error handling, so the department default is set even
    // if a list failed.
    if (edZXKSMC) edZXKSMC->TakeOperatorDefaults(edZXKSMC->QueryOption().RecordNumber);
}

// ---------------------------------------------------------------- the statement's default template

ReportDocument HandInStatisticsDefaultTemplate() {
    // The template for the cash statement, with the same fields and titles as the columns in
    // statementSpec. A column added there has to be added here as well to be printed.
    constexpr double left = kTemplateListLeft, right = kTemplateListRight;
    struct Column {
        QString head, field;
        double width;
    };
    // The widths add up to 277, so widening one column widens the whole table unless another gives
    // way.
    const QList<Column> columns{{QStringLiteral("收费员"), QStringLiteral("GHRQ00"), 18},
                                {QStringLiteral("上期余额"), QStringLiteral("GHKS01"), 18},
                                {QStringLiteral("收预交现金"), QStringLiteral("GHKS02"), 19},
                                {QStringLiteral("退预交现金"), QStringLiteral("GHKS03"), 19},
                                {QStringLiteral("现金结算"), QStringLiteral("GHKS04"), 18},
                                {QStringLiteral("本期应缴现金"), QStringLiteral("GHKS05"), 21},
                                {QStringLiteral("实际应缴现金"), QStringLiteral("GHKS06"), 21},
                                {QStringLiteral("本期上缴现金"), QStringLiteral("GHKS07"), 21},
                                {QStringLiteral("本期余额"), QStringLiteral("GHKS08"), 18},
                                {QStringLiteral("银行卡收入"), QStringLiteral("GHKS09"), 19},
                                {QStringLiteral("支票收入"), QStringLiteral("GHKS10"), 18},
                                {QStringLiteral("电子钱包收入"), QStringLiteral("GHKS12"), 21},
                                {QStringLiteral("收费起止时间"), QStringLiteral("BEIZH1"), 46}};
    QList<TemplateListColumn> list;
    for (const Column& c : columns) {
        // The cashier and the time span are texts; the other columns are amounts, right-aligned
        // and with two decimals, as in [FrxDBSFYJKTJ.GHKS01:0.00].
        const bool text = c.field == u"GHRQ00" || c.field == u"BEIZH1";
        list.append({QStringLiteral("Head") + c.field, c.head, c.field,
                     text ? QStringLiteral("[FrxDBSFYJKTJ.%1]").arg(c.field) : QStringLiteral("[FrxDBSFYJKTJ.%1:0.00]").arg(c.field),
                     c.width, text ? Qt::AlignLeft : Qt::AlignRight});
    }
    // M_title and M_tjsj are the objects whose texts Print replaces, and the last argument is the
    // data set name that ResultSet gives. Renaming one here breaks the link to the other.
    return TemplateListDocument(
        QStringLiteral("门诊收费员缴款报表"), QStringLiteral("M_title"), QStringLiteral("M_title"),
        {TemplateTextOp(QStringLiteral("M_tjsj"), QRectF(left, 18, 200, 5), QStringLiteral("M_tjsj"), 9),
         TemplateTextOp(QStringLiteral("MemoDW"), QRectF(right - 30, 18, 30, 5), QStringLiteral("单位：元"), 9)},
        list, {TemplateTextOp(QStringLiteral("MemoQM"), QRectF(left, 189, 160, 5), kSignature, 9)},
        QStringLiteral("FrxDBSFYJKTJ"));
}

// ---------------------------------------------------------------- the menu's windows

KAVREL_REGISTER_WINDOW(TfrmZYSF_BRJKQR_EDIT00, [](const TWindowRequest&) {
    // The setup is a separate step because the second page's dates and the focus need the finished
    // window.
    auto* w = new TfrmZYSF_BRJKQR_EDIT00;
    w->SetUpPages();
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_SFYJKB_RBB000, [](const TWindowRequest&) {
    // FillCashiers applies the frame's defaults itself, so no separate call is needed. The same
    // goes for the accounting window below and for FillLists.
    auto* w = new TfrmMZSF_SFYJKB_RBB000;
    w->FillCashiers();
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_SFYJKTJ, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_SFYJKTJ;
    w->FillCashiers();
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_SFYXJRJZ, [](const TWindowRequest&) {
    // Only the dates are preset. The cashier tree stays empty until the refresh button asks for a
    // period.
    auto* w = new TfrmMZSF_SFYXJRJZ;
    w->SetUpDefaults();
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_SFYYLDZBB, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_SFYYLDZBB;
    w->SetUpDefaults();
    return w;
});
KAVREL_REGISTER_WINDOW(TFrmBB_SFYXJGHTJ, [](const TWindowRequest&) {
    auto* w = new TFrmBB_SFYXJGHTJ;
    w->SetUpDefaults();
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_SFYMX0_BB, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_SFYMX0_BB;
    w->FillLists();
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_SFYJKHZB, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_SFYJKHZB;
    w->SetUpDefaults();
    return w;
});
