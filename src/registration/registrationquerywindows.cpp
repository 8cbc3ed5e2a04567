/*
 * Searches outpatient registrations by typed or card-read criteria and lists the matches in a grid
 * window that can query again, print and open details. TfrmMZSF_GuaHaoCir turns its fields into a
 * TRegistrationCriteria, and openResult passes that to LoadByCriteria of a new
 * TfrmMZSF_GuaHaoDetail, which is shown only if the query succeeds. There qryGHXX holds the
 * records, dbgGHXX shows them through a filter, and the footer table and status bar summarise
 * them. Record numbers and visible grid rows differ once a filter is set, so code that starts from
 * a view row goes through VisibleRecord first.
 */
#include "registration/registrationquerywindows.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "cards/patientaccount.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "platform/inputmethod/inputmethod.h"
#include "printing/gridreport.h"
#include "printing/printgrid.h"
#include "printing/regslip.h"
#include "registration/registrationfinder.h"
#include "registration/schedulewidgets.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// The main Enter key and the one on the number pad have different Qt key codes, so both are
// tested.
bool queryEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
// Criteria carry days as eight digits without separators: 5 March 2024 becomes "20240305". Text of
// this fixed width sorts in date order.
QString queryDay(const QDateEdit* d) { return d->date().toString(QStringLiteral("yyyyMMdd")); }

// Registrations given back are drawn red.
class CancelledRows : public QStyledItemDelegate {
public:
    // The grid becomes the delegate's parent and so deletes it. The window pointer is kept only to
    // ask RowIsRed.
    explicit CancelledRows(TfrmMZSF_GuaHaoDetail* w, TDBGridEh* grid) : QStyledItemDelegate(grid), w_(w), grid_(grid) {}
    // The base call has to come first, because it fills the option, palette included, from the
    // model; colours set before it could be overwritten.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The index counts rows as shown, while RowIsRed expects a record number, so the grid
        // translates. With a filter that leaves records 2 and 5, view row 1 stands for record 5.
        if (w_->RowIsRed(grid_->VisibleRecord(index.row()))) {
            option->palette.setColor(QPalette::Text, Qt::red);
            // A selected row is painted with HighlightedText instead of Text, so it needs its own
            // light red to stay recognisable on the selection background.
            option->palette.setColor(QPalette::HighlightedText, QColor(255, 200, 200));
        }
    }

private:
    TfrmMZSF_GuaHaoDetail* w_;
    TDBGridEh* grid_;
};

// One grid column: the query field it shows and its heading, stored as UTF-8 and decoded when the
// column is added.
struct ResultColumn {
    const char *field, *title;
};
// The order here is the order on screen. The footer relies on it: its caption goes under the first
// entry, GHH000, and its row count under the second.
const ResultColumn kResultColumns[] = {
    {"GHH000", "挂号号"},   {"GHRQ00", "挂号日期"}, {"GHSJ00", "挂号时间"},   {"GHKSMC", "挂号科室"}, {"GHLBMC", "挂号类别"},
    {"BRBLH0", "病历号"},   {"XM0000", "姓名"},     {"BRDH00", "家庭电话"},   {"BRLXDH", "联系电话"}, {"XB0000", "性别"},
    {"CSRQ00", "出生日期"}, {"FBMC00", "费别名称"}, {"GFZH00", "凭证号"},     {"GHYXM0", "挂号员"},   {"JFLBMC", "账户类别"},
    {"SFCZMC", "是否初诊"}, {"THYXM0", "退号员"},   {"THRQ00", "退号日期"},   {"YBGHH0", "医保流水号"}, {"JZYSXM", "挂号医生"},
    {"BRJTDZ", "家庭地址"}, {"ZDMC00", "主要诊断"}};
}  // namespace

// ---- result window -----------------------------------------------------------------------------

TfrmMZSF_GuaHaoDetail::TfrmMZSF_GuaHaoDetail(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_GuaHaoDetail"));
    setWindowTitle(QStringLiteral("挂号查询结果"));
    dtpFrom = Named(new QDateEdit(this), "dtpFrom");
    dtpTo = Named(new QDateEdit(this), "dtpTo");
    for (QDateEdit* d : {dtpFrom, dtpTo}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setDate(AppClock::now().date());
    }
    // Together the two time defaults cover the whole day, from 00:00:00 to 23:59:59, so an
    // untouched window asks for all of today.
    tmFrom = Named(new QTimeEdit(QTime(0, 0, 0), this), "tmFrom");
    tmTo = Named(new QTimeEdit(QTime(23, 59, 59), this), "tmTo");
    for (QTimeEdit* t : {tmFrom, tmTo}) t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    cbJFLB = Named(new QComboBox(this), "cbJFLB");
    // The blank first entry is the initial choice and reaches the criteria as an empty account
    // category.
    cbJFLB->addItems({QString(), QStringLiteral("门诊预交金"), QStringLiteral("现金结算")});
    btnQuery = MaintenanceButton(this, "btnQuery", QStringLiteral("查询"));
    btnDetail = MaintenanceButton(this, "btnDetail", QStringLiteral("详细信息"));
    btnSlipInfo = MaintenanceButton(this, "btnSlipInfo", QStringLiteral("挂号单信息"));
    btnPrint = MaintenanceButton(this, "btnPrint", QStringLiteral("特殊打印"));
    btnReprint = MaintenanceButton(this, "btnReprint", QStringLiteral("补打挂号单"));
    btnExit = MaintenanceButton(this, "btnExit", QStringLiteral("退出"));

    qryGHXX = new TGridQuery(this);
    dbgGHXX = Named(new TDBGridEh(this), "dbgGHXX");
    for (const ResultColumn& c : kResultColumns) dbgGHXX->AddColumn(QLatin1String(c.field), QString::fromUtf8(c.title), 80);
    dbgGHXX->SetDataSet(qryGHXX);
    dbgGHXX->setItemDelegate(new CancelledRows(this, dbgGHXX));
    dbgGHXX->setContextMenuPolicy(Qt::CustomContextMenu);
    filter = new TDbGridEhFilter(this);
    filter->setDbGridEh(dbgGHXX);
    // Footer columns are matched by position: fixed text for the first grid column, a count for
    // the second.
    TGridFooters footers;
    footers.SumListActive = true;
    footers.Columns = {{TColumnFooter::fvStaticText, QStringLiteral("合计数")}, {TColumnFooter::fvCount, QString()}};
    SetGridFooters(dbgGHXX, footers);

    // the footer row under the grid, column for column
    footer = Named(new QTableWidget(1, dbgGHXX->ColumnCount(), this), "footer");
    // The footer is a one-row table used purely for display. Its scroll bars are hidden because
    // syncFooter moves it along with the grid, and it takes neither focus, selection nor edits.
    footer->horizontalHeader()->hide();
    footer->setVerticalHeaderLabels({QString()});
    footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    footer->setFocusPolicy(Qt::NoFocus);
    footer->setSelectionMode(QAbstractItemView::NoSelection);
    // Exactly one row plus the frame above and below: a 30 pixel row with a 1 pixel frame gives
    // 32.
    footer->setFixedHeight(footer->verticalHeader()->defaultSectionSize() + 2 * footer->frameWidth());
    statusBar = Named(new QStatusBar(this), "statusBar");
    statusBar->setSizeGripEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("挂号日期："), this));
    top->addWidget(dtpFrom);
    top->addWidget(tmFrom);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(dtpTo);
    top->addWidget(tmTo);
    top->addWidget(new QLabel(QStringLiteral("帐户类别"), this));
    top->addWidget(cbJFLB);
    top->addWidget(btnQuery);
    top->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnDetail, btnSlipInfo, btnPrint, btnReprint, btnExit}) buttons->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(dbgGHXX, 1);
    v->addWidget(footer);
    v->addLayout(buttons);
    v->addWidget(statusBar);
    v->setSpacing(4);

    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_GuaHaoDetail::QueryOwn);
    connect(btnDetail, &QPushButton::clicked, this, &TfrmMZSF_GuaHaoDetail::ShowAccount);
    connect(btnSlipInfo, &QPushButton::clicked, this, &TfrmMZSF_GuaHaoDetail::ShowSlipInfo);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmMZSF_GuaHaoDetail::PrintList);
    connect(btnReprint, &QPushButton::clicked, this, &TfrmMZSF_GuaHaoDetail::ReprintSlip);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    // For a scroll area Qt reports this position relative to the viewport, so the viewport does
    // the mapping to the screen. Dismissing the menu returns null, which matches neither action.
    connect(dbgGHXX, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* add = menu.addAction(QStringLiteral("按当前列过滤(&F)..."));
        QAction* clear = menu.addAction(QStringLiteral("显示全部(&A)"));
        QAction* chosen = menu.exec(dbgGHXX->viewport()->mapToGlobal(at));
        if (chosen == add) filter->AddFilter();
        else if (chosen == clear) filter->ClearFilter();
        // Filtering changes which rows are visible, so the count in the footer has to be taken
        // again.
        fillFooter();
    });
    // Column widths, the row header's geometry and the horizontal scroll position can each put the
    // footer out of line with the grid, so a change in any of the three leads to syncFooter.
    connect(dbgGHXX->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { syncFooter(); });
    connect(dbgGHXX->verticalHeader(), &QHeaderView::geometriesChanged, this, [this] { syncFooter(); });
    connect(dbgGHXX->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncFooter(); });
    // New data may alter the columns as well as the rows. The footer's layout is matched first and
    // its cells are written afterwards.
    connect(qryGHXX, &TGridQuery::DataChanged, this, [this] {
        syncFooter();
        fillFooter();
    });
    // Nothing has been loaded yet, so this puts the buttons that need a row into their disabled
    // state and gives the footer its first text.
    updateButtons();
    fillFooter();
}

TfrmMZSF_GuaHaoDetail::~TfrmMZSF_GuaHaoDetail() {
    // the filter's conditions are the program's; this window's go with it
    filter->ClearFilter();
}

// Copies the grid's column count, hidden columns, widths, scroll position and row header to the
// footer, so that each footer cell stays under its column. It leaves the cell texts alone; those
// belong to fillFooter.
void TfrmMZSF_GuaHaoDetail::syncFooter() {
    footer->setColumnCount(dbgGHXX->ColumnCount());
    for (int i = 0; i < dbgGHXX->ColumnCount(); ++i) {
        footer->setColumnHidden(i, dbgGHXX->isColumnHidden(i));
        footer->setColumnWidth(i, dbgGHXX->columnWidth(i));
    }
    // The range must be set before the value, because a scroll bar clamps its value to its range.
    // With the grid at 40 and the footer's range still 0 to 0, the footer would stay at 0.
    footer->horizontalScrollBar()->setRange(dbgGHXX->horizontalScrollBar()->minimum(), dbgGHXX->horizontalScrollBar()->maximum());
    footer->horizontalScrollBar()->setValue(dbgGHXX->horizontalScrollBar()->value());
    // the grid's row header sits left of its columns: the footer keeps one as wide
    footer->verticalHeader()->setVisible(dbgGHXX->verticalHeader()->isVisible());
    // A fixed width keeps the footer's header from sizing itself to its own empty label, which
    // would shift the cells sideways against the grid.
    footer->verticalHeader()->setFixedWidth(dbgGHXX->verticalHeader()->width());
}

// Counts the rows that pass the current filter, leaving out a row whose GHH000 holds the total
// caption. Twelve visible rows with one such row among them give 11.
void TfrmMZSF_GuaHaoDetail::fillFooter() {
    int rows = 0;
    for (int i = 0; i < dbgGHXX->VisibleRowCount(); ++i)
        if (!IsCountRow({{QStringLiteral("GHH000"), qryGHXX->DisplayText(dbgGHXX->VisibleRecord(i), QStringLiteral("GHH000"))}}))
            ++rows;
    // Builds a new bold item for each call. The table takes ownership of it in setItem, so nothing
    // has to be deleted here.
    const auto cell = [&](int col, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
        footer->setItem(0, col, item);
    };
    // Removes and deletes the old items but keeps the row and its columns, so the two cells can be
    // written straight away.
    footer->clearContents();
    cell(0, QStringLiteral("合计数"));
    cell(1, QString::number(rows));
}

// Replaces the list in this window and brings the total, footer and buttons into line with it. The
// criteria are stored before the query runs, so Criteria() returns the last ones tried, even after
// a failure.
bool TfrmMZSF_GuaHaoDetail::LoadByCriteria(const TRegistrationCriteria& criteria) {
    criteria_ = criteria;
    // The total is reset before the query is opened, so after a failure FeeTotal() gives zero and
    // not the sum of the previous list.
    feeTotal_ = Money();
    // Conditions set by the user on the earlier list would otherwise go on hiding rows of the new
    // one.
    filter->ClearFilter();
    // On failure the buttons are still refreshed, because the state of the query may have changed.
    if (!OpenRegistrationList(*qryGHXX, RegistrationQuery::BuildList(criteria))) {
        updateButtons();
        return false;
    }
    FitRegistrationColumns(dbgGHXX);
    // This runs over the records of the query, not the visible rows, so filtering later changes
    // the footer's count but not this sum. Three records with 10.00, 5.50 and 0 give 15.50.
    for (int r = 0; r < qryGHXX->RecordCount(); ++r)
        feeTotal_ = feeTotal_ + Money::fromDbText(qryGHXX->Field(r, qryGHXX->FieldIndex(QStringLiteral("FYHJJE"))).AsString());
    // PrintList reads this message back for the foot of the printed page, so a different text here
    // would also appear on paper.
    statusBar->showMessage(RegistrationQuery::FeeTotalText(feeTotal_));
    // Selecting the first record gives CurrentRow something to return without a click. An empty
    // list has no cell to select.
    if (!qryGHXX->IsEmpty()) dbgGHXX->SetCurrentCell(0, 0);
    syncFooter();
    fillFooter();
    updateButtons();
    return true;
}

// Searches again from this window's own date, time and account fields and reloads the same grid.
// The criteria start empty, so conditions such as a name or card number from the criteria window
// no longer apply, and ownQuery marks the difference for the list builder.
void TfrmMZSF_GuaHaoDetail::QueryOwn() {
    TRegistrationCriteria c;
    c.ownQuery = true;
    c.accountCategory = cbJFLB->currentText();
    c.fromDate = queryDay(dtpFrom);
    c.toDate = queryDay(dtpTo);
    c.fromTime = tmFrom->time().toString(QStringLiteral("HH:mm:ss"));
    c.toTime = tmTo->time().toString(QStringLiteral("HH:mm:ss"));
    LoadByCriteria(c);
}

QVariantMap TfrmMZSF_GuaHaoDetail::CurrentRow() const { return RegistrationListRow(*qryGHXX, dbgGHXX->Row()); }

// A row without GHH000 yields empty text and so counts as an ordinary row. That includes the empty
// map that stands for "no current row", which is why callers test isEmpty() separately.
bool TfrmMZSF_GuaHaoDetail::IsCountRow(const QVariantMap& row) const {
    return row.value(QStringLiteral("GHH000")).toString().trimmed() == QStringLiteral("合计数");
}

// The range check comes first, so a record number outside the list, such as -1, gives false
// without touching the query. Within range, any non-blank cancellation date in THRQ00 makes the
// row red.
bool TfrmMZSF_GuaHaoDetail::RowIsRed(int record) const {
    return record >= 0 && record < qryGHXX->RecordCount() && !qryGHXX->DisplayText(record, QStringLiteral("THRQ00")).trimmed().isEmpty();
}

// The four buttons that work on listed rows need an open query with at least one record. Query and
// exit are left out and stay usable on an empty list.
void TfrmMZSF_GuaHaoDetail::updateButtons() {
    const bool rows = qryGHXX->Active() && !qryGHXX->IsEmpty();
    for (QPushButton* b : {btnDetail, btnSlipInfo, btnPrint, btnReprint}) b->setEnabled(rows);
}

void TfrmMZSF_GuaHaoDetail::ShowAccount() {
    const QVariantMap row = CurrentRow();
    // A missing or non-numeric BRID00 converts to 0, which the next line treats as "no patient"
    // and leaves quietly.
    const qint64 patient = row.value(QStringLiteral("BRID00")).toLongLong();
    if (row.isEmpty() || IsCountRow(row) || patient == 0) return;
    // Preferring this window's own parent lets the account window stay open after the list is
    // closed. Only without a parent does it become a child of the list and go with it.
    auto* w = new TfrmMZSF_BRXX00_ZHXX00(parentWidget() ? parentWidget() : this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // A widget with a parent would otherwise be drawn inside that parent; this flag makes it a
    // window of its own.
    w->setWindowFlag(Qt::Window);
    // The personal details come from the list row already at hand; only the account itself is
    // loaded, by patient number.
    w->edBRXM00->setText(row.value(QStringLiteral("XM0000")).toString());
    w->edBRXB00->setText(row.value(QStringLiteral("XB0000")).toString());
    w->edBRCSRQ->setText(FormatChineseDate(row.value(QStringLiteral("CSRQ00")).toString()));
    w->edBRBLH0->setText(row.value(QStringLiteral("BRBLH0")).toString());
    // The window has not been shown yet, so the user sees none of it when loading fails. Closing
    // it also frees it, because of WA_DeleteOnClose.
    if (!w->LoadAccount(patient)) {
        w->close();
        return;
    }
    w->show();
    w->raise();
}

// Hands the selected registration to the change window. The complete row goes along with the
// separately converted values, and an absent LBBH00 arrives as 0.
void TfrmMZSF_GuaHaoDetail::ShowSlipInfo() {
    const QVariantMap row = CurrentRow();
    const qint64 patient = row.value(QStringLiteral("BRID00")).toLongLong();
    if (row.isEmpty() || IsCountRow(row) || patient == 0) return;
    TRegistrationHandover h;
    h.mode = QStringLiteral("挂号查询");
    h.patientId = patient;
    h.accountCategory = row.value(QStringLiteral("LBBH00")).toInt();
    h.insuranceSerial = row.value(QStringLiteral("YBGHH0")).toString();
    h.row = row;
    OpenRegistrationChange(this, h);  // view only: the list stays as it is
}

void TfrmMZSF_GuaHaoDetail::PrintList() {
    // The button is disabled in this state, but the method is public and can be called without it.
    if (!qryGHXX->Active() || qryGHXX->IsEmpty()) return;
    const QDateTime now = AppClock::now();
    const QString sub = QStringLiteral("统计时间:") + dtpFrom->date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                        tmFrom->time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" 至 ") +
                        dtpTo->date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                        tmTo->time().toString(QStringLiteral("HH:mm:ss"));
    // The foot starts with the fee total that LoadByCriteria put in the status bar, followed by
    // the checker's blank, the operator and the time of printing.
    const QString foot = statusBar->currentMessage() + QStringLiteral("  审核人:_________    制表人: ") + LoginSession.OperatorName +
                         QStringLiteral("   制表时间:") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    PrintGrid(dbgGHXX, LoginSession.HospitalShortName + QStringLiteral("门诊挂号信息查询列表"), sub, QString(), foot);
}

// Works from the registration number alone, so unlike the account and slip windows it needs no
// patient number. The preview opens only when the slip's data could be prepared.
void TfrmMZSF_GuaHaoDetail::ReprintSlip() {
    const QVariantMap row = CurrentRow();
    if (row.isEmpty() || IsCountRow(row)) return;
    if (RegistrationQuery::PrepareSlipReprint(row.value(QStringLiteral("GHH000")).toString())) PreviewRegistrationSlip();
}

// ---- criteria window ---------------------------------------------------------------------------

TfrmMZSF_GuaHaoCir::TfrmMZSF_GuaHaoCir(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_GuaHaoCir"));
    setWindowTitle(QStringLiteral("门诊病人挂号查询"));
    const auto edit = [this](QWidget* parent, const char* name) { return Named(new QLineEdit(parent), name); };
    edICKH00 = edit(this, "edICKH00");
    edICKH00->setMaximumWidth(260);
    BitBtn1 = MaintenanceButton(this, "BitBtn1", QStringLiteral("读卡(&R)"));

    auto* patient = new QGroupBox(QStringLiteral("病人信息(&B)"), this);
    edXM0000 = edit(patient, "edXM0000");
    SetImeName(edXM0000, LoadedParameters.HZSRF0);
    cbXB0000 = Named(new QComboBox(patient), "cbXB0000");
    cbXB0000->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    edCSRQ00 = edit(patient, "edCSRQ00");
    edBRBLH0 = edit(patient, "edBRBLH0");
    cbFBMC00 = Named(new QComboBox(patient), "cbFBMC00");
    edGFZH00 = edit(patient, "edGFZH00");
    auto* pg = new QGridLayout(patient);
    // Each logical column takes two grid columns, the label on the even one and the field on the
    // odd one: col 2 puts the label in 4 and the field in 5.
    const auto place = [](QGridLayout* g, QWidget* parent, int row, int col, const QString& text, QWidget* w) {
        g->addWidget(new QLabel(text, parent), row, col * 2);
        g->addWidget(w, row, col * 2 + 1);
    };
    place(pg, patient, 0, 0, QStringLiteral("姓    名"), edXM0000);
    place(pg, patient, 0, 1, QStringLiteral("性    别"), cbXB0000);
    place(pg, patient, 0, 2, QStringLiteral("出生日期"), edCSRQ00);
    place(pg, patient, 1, 0, QStringLiteral("病 历 号"), edBRBLH0);
    place(pg, patient, 1, 1, QStringLiteral("费    别"), cbFBMC00);
    place(pg, patient, 1, 2, QStringLiteral("证号"), edGFZH00);

    auto* reg = new QGroupBox(QStringLiteral("挂号信息(&G)"), this);
    cbGHLBMC = Named(new QComboBox(reg), "cbGHLBMC");
    edGHKSMC = edit(reg, "edGHKSMC");
    edGHH000 = edit(reg, "edGHH000");
    dtpGHRQ1 = Named(new QDateEdit(reg), "dtpGHRQ1");
    dtpGHRQ2 = Named(new QDateEdit(reg), "dtpGHRQ2");
    for (QDateEdit* d : {dtpGHRQ1, dtpGHRQ2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setDate(AppClock::now().date());
    }
    edGHYXM0 = Named(new TInputEditBDE(reg), "edGHYXM0");
    edGHYXM0->setQueryOption(OperatorLookupOption());
    edGHYXM0->setActAsEdit(true);
    edGHYXM0->TakeOperatorDefaults(30);
    edJZYSXM = edit(reg, "edJZYSXM");
    edTHRQ1 = edit(reg, "edTHRQ1");
    edTHRQ2 = edit(reg, "edTHRQ2");
    // Cancellation dates are plain text fields, since a date picker cannot be left empty. Eight
    // characters hold one yyyyMMdd date such as 20240131, and the field is made wide enough for
    // its hint to be read in full. The content is checked in openResult.
    for (QLineEdit* e : {edTHRQ1, edTHRQ2}) {
        e->setPlaceholderText(RegistrationQuery::CancelDateHint());
        e->setToolTip(e->placeholderText());
        e->setMaxLength(8);
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(e->placeholderText()) + 12);
    }
    edTHYXM0 = edit(reg, "edTHYXM0");
    cbSFCZ = Named(new QComboBox(reg), "cbSFCZ");
    cbSFCZ->addItems({QString(), QStringLiteral("初诊"), QStringLiteral("复诊")});
    cbHZLB = Named(new QComboBox(reg), "cbHZLB");
    auto* rg = new QGridLayout(reg);
    // The returned layout has no parent until addLayout takes it over, so each result has to be
    // added to the grid.
    const auto range = [reg](QWidget* a, QWidget* b) {
        auto* h = new QHBoxLayout;
        h->addWidget(a, 1);
        h->addWidget(new QLabel(QStringLiteral("至"), reg));
        h->addWidget(b, 1);
        return h;
    };
    place(rg, reg, 0, 0, QStringLiteral("挂号类别"), cbGHLBMC);
    place(rg, reg, 0, 1, QStringLiteral("挂号科室"), edGHKSMC);
    place(rg, reg, 0, 2, QStringLiteral("挂 号 号"), edGHH000);
    rg->addWidget(new QLabel(QStringLiteral("挂号日期"), reg), 1, 0);
    rg->addLayout(range(dtpGHRQ1, dtpGHRQ2), 1, 1);
    place(rg, reg, 1, 1, QStringLiteral("挂 号 员"), edGHYXM0);
    place(rg, reg, 1, 2, QStringLiteral("挂号医生"), edJZYSXM);
    rg->addWidget(new QLabel(QStringLiteral("退号日期"), reg), 2, 0);
    rg->addLayout(range(edTHRQ1, edTHRQ2), 2, 1);
    place(rg, reg, 2, 1, QStringLiteral("退 号 员"), edTHYXM0);
    place(rg, reg, 2, 2, QStringLiteral("初复诊"), cbSFCZ);
    place(rg, reg, 3, 0, QStringLiteral("预约"), cbHZLB);
    // Columns 1, 3 and 5 hold the fields. The first gets the larger share because the two date
    // ranges sit in it.
    rg->setColumnStretch(1, 3);
    rg->setColumnStretch(3, 2);
    rg->setColumnStretch(5, 2);
    for (QComboBox* c : {cbXB0000, cbFBMC00, cbGHLBMC, cbSFCZ, cbHZLB}) c->setMinimumWidth(110);

    BitBtn2 = MaintenanceButton(this, "BitBtn2", QStringLiteral("查询(&U)"));
    btnExit = MaintenanceButton(this, "btnExit", QStringLiteral("退出(&X)"));
    auto* card = new QHBoxLayout;
    card->addWidget(new QLabel(QStringLiteral("就诊卡号"), this));
    card->addWidget(edICKH00);
    card->addWidget(BitBtn1);
    card->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(btnExit);
    auto* v = new QVBoxLayout(this);
    v->addLayout(card);
    v->addWidget(patient);
    v->addWidget(reg);
    v->addStretch();
    v->addLayout(buttons);

    // A failed look-up is reported, and the window still opens with the lists filled up to that
    // point. The remaining fields can be used without them.
    try {
        // Each list starts with a blank entry, so its initial choice sets no condition.
        cbFBMC00->addItem(QString());
        cbFBMC00->addItems(FirstColumnValues(QStringLiteral("select FBMC00 from VW_BM_BRFBB0 order by FBBH00")));
        cbGHLBMC->addItem(QString());
        cbGHLBMC->addItems(FirstColumnValues(QStringLiteral("select distinct LBMC00 from VW_BM_GHLBB0 order by LBMC00")));
        cbHZLB->addItem(QString(), QStringLiteral("0"));
        // This query object is shared across the program, so it is closed before new SQL is set
        // and again once the rows are read.
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select HZLBMC, HZLBBH from BM_HZLB00 order by XH0000, HZLBBH"));
        q.Open();
        // The name is what the user sees; the number travels as item data and is what
        // BuildCriteria passes on.
        for (; !q.Eof(); q.Next()) cbHZLB->addItem(q.Field(0).AsString(), q.Field(1).AsString());
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
    }

    SetupCardEdit(BitBtn1, edICKH00);
    edICKH00->installEventFilter(this);
    // This sees programmatic changes too, so the text set by ReadCardClick is noted with its time
    // just like typed input.
    connect(edICKH00, &QLineEdit::textChanged, this, [](const QString& t) { CardInput::NoteChange(t, AppClock::now()); });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmMZSF_GuaHaoCir::ReadCardClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmMZSF_GuaHaoCir::QueryClick);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
}

// Collects the fields as they stand, without trimming or checking them. The registration days are
// always filled because date pickers cannot be empty; other conditions may be empty text. For the
// queue category the item's number is used, not its name.
TRegistrationCriteria TfrmMZSF_GuaHaoCir::BuildCriteria() const {
    TRegistrationCriteria c;
    c.cardNo = edICKH00->text();
    c.name = edXM0000->text();
    c.sex = cbXB0000->currentText();
    c.birthDate = edCSRQ00->text();
    c.recordNo = edBRBLH0->text();
    c.feeClass = cbFBMC00->currentText();
    c.certificateNo = edGFZH00->text();
    c.category = cbGHLBMC->currentText();
    c.department = edGHKSMC->text();
    c.regNo = edGHH000->text();
    c.fromDate = queryDay(dtpGHRQ1);
    c.toDate = queryDay(dtpGHRQ2);
    c.clerkName = edGHYXM0->text();
    c.doctorName = edJZYSXM->text();
    c.cancelFrom = edTHRQ1->text();
    c.cancelTo = edTHRQ2->text();
    c.cancelClerk = edTHYXM0->text();
    c.firstOrReturn = cbSFCZ->currentText();
    // the blank entry stands for "any"
    if (!cbHZLB->currentText().trimmed().isEmpty()) c.queueCategory = cbHZLB->currentData().toString();
    return c;
}

// The shared path for the query button, the card reader and the card field. It returns null, with
// no result window shown, when a cancellation date is malformed or the query fails. The callers
// decide whether this window closes.
TfrmMZSF_GuaHaoDetail* TfrmMZSF_GuaHaoCir::openResult(bool copyDates) {
    // "2024" or "20241301" compared as text would quietly list another range than the one meant
    for (QLineEdit* e : {edTHRQ1, edTHRQ2}) {
        if (RegistrationQuery::CancelDateTextValid(e->text())) continue;
        // Stops at the first bad field and selects its text, so typing replaces it. The second
        // field is looked at only when the first is in order.
        ShowCaptionedBox(QStringLiteral("提示"), RegistrationQuery::CancelDateHint(), IconQuestion);
        e->setFocus();
        e->selectAll();
        return nullptr;
    }
    auto* w = new TfrmMZSF_GuaHaoDetail;
    // Loading comes before show(), so a failed query does not leave an empty result window on the
    // screen.
    if (!w->LoadByCriteria(BuildCriteria())) {
        w->close();
        return nullptr;
    }
    // These days are only a starting point for the result window's own query; setting them does
    // not search again. Without the copy its pickers stay on today.
    if (copyDates) {
        w->dtpFrom->setDate(dtpGHRQ1->date());
        w->dtpTo->setDate(dtpGHRQ2->date());
    }
    w->show();
    last_ = w;
    return w;
}

// Closes only after a result window has opened. On a bad date or failed query the entered criteria
// stay for correction.
void TfrmMZSF_GuaHaoCir::QueryClick() {
    if (openResult(true)) close();
}

void TfrmMZSF_GuaHaoCir::ReadCardClick() {
    QString cardNo;
    ReadCardChecked(QStringLiteral("1"), cardNo);
    // No card number was obtained, so the field and any earlier text in it are left as they are.
    if (cardNo.trimmed().isEmpty()) return;
    // BuildCriteria reads the number from this field, so it has to be set before openResult. The
    // window stays open afterwards, ready for another card.
    edICKH00->setText(cardNo);
    openResult(true);
}

bool TfrmMZSF_GuaHaoCir::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edICKH00 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // When the key completes a card number the search runs at once. The result window keeps
        // today's dates in its own pickers, and the key is consumed.
        if (CardFieldKey(edICKH00, key)) {
            openResult(false);
            return true;
        }
        // An Enter that did not complete a card is swallowed here, so it triggers nothing else in
        // the window. Other keys return false and reach the edit field as usual.
        return queryEnter(key);
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

// The request's contents are ignored: each opening starts with a fresh window and default
// criteria.
KAVREL_REGISTER_WINDOW(TfrmMZSF_GuaHaoCir, [](const TWindowRequest&) { return new TfrmMZSF_GuaHaoCir; });
