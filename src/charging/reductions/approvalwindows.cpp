/*
 * Shows the windows in which a supervisor finds a patient's visit by card and approves, cancels or
 * adjusts its reductions. The base window fills the registration list and calls LoadVisitFees
 * whenever the chosen visit changes; each derived window overrides that to load its own lists. An
 * action takes the current row, asks for an amount, has the approval rules check it, books it,
 * reports the outcome and loads the fees again. Grid rows are matched to the lists in memory by
 * index alone, so a grid has to keep the order in which it was filled.
 */
#include "charging/reductions/approvalwindows.h"

#include "charging/reductions/reductionwidgets.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "foundation/appclock.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using reduction_ui::named;
using reduction_ui::generalText;

namespace {

// Selection is by single whole rows and cells cannot be edited, so the current row number stands
// for one record. Sorting is left off on purpose of that link: a sorted grid would no longer agree
// with the list behind it.
QTableWidget* makeApprovalList(QWidget* parent, const char* name, const QStringList& titles) {
    auto* t = named(new QTableWidget(parent), name);
    t->setColumnCount(static_cast<int>(titles.size()));
    t->setHorizontalHeaderLabels(titles);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    t->resizeColumnsToContents();
    return t;
}

// After a fill: money right-aligned, each column as wide as its title or longest text.
void fitApprovalList(QTableWidget* t, std::initializer_list<int> money) {
    AlignMoneyColumns(t, money);
    t->resizeColumnsToContents();
}

// The row must already exist through setRowCount, since setItem does not add rows. The table takes
// ownership of the items and deletes the ones they replace. The default colour is invalid and
// leaves the normal text colour in place.
void fillApprovalRow(QTableWidget* t, int row, const QStringList& cells, const QColor& colour = QColor()) {
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (colour.isValid()) item->setForeground(colour);
        t->setItem(row, c, item);
    }
}

QLineEdit* totalEdit(QWidget* parent, const char* name) {
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}


void warnBox(const QString& text) { ShowCaptionedBox(QStringLiteral("警告"), text, IconWarning); }

// One prompt through the input box; false on a blank answer or cancel.
bool askAmount(const QString& prompt, QString& answer) {
    return ShowInputDialog(prompt, answer) && !answer.trimmed().isEmpty();
}

void report(const TApprovalResult& r, const QString& failureTitle, const QString& success) {
    if (!r.Ok) ShowDetailMessage(failureTitle, r.Message, r.Detail);
    else ShowCaptionedBox(QStringLiteral("恭喜"), success, IconInformation);
}
}  // namespace

// ---------------------------------------------------------------------------------------------

TApprovalWindowBase::TApprovalWindowBase(QMdiArea* area) : TfrmOperateModel(area) {
    // Closing destroys the window, so a pointer kept to it elsewhere is no longer valid
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setKeyPreview(true);
    body_ = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    BitBtn1 = named(new QPushButton(QStringLiteral("读卡(&R)"), this), "BitBtn1");
    edICKH00 = named(new QLineEdit(this), "edICKH00");
    dtpFrom = named(new QDateEdit(this), "dtpFrom");
    dtpTo = named(new QDateEdit(this), "dtpTo");
    dtpFrom->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpTo->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The range covers GHYXTS days and counts today as one of them: with 3 valid days on 10 May it
    // runs from 8 May to 10 May, and with 1 or 0 it is today alone.
    const QDate today = AppClock::now().date();
    // zero valid days would start the range after its end: at least today
    dtpFrom->setDate(today.addDays(-std::max(1, LoadedParameters.GHYXTS) + 1));
    dtpTo->setDate(today);
    btnExit = named(new QPushButton(QStringLiteral("退出(&X)"), this), "btnExit");
    row->addWidget(BitBtn1);
    row->addWidget(new QLabel(QStringLiteral("卡号"), this));
    row->addWidget(edICKH00);
    row->addWidget(new QLabel(QStringLiteral("挂号日期"), this));
    row->addWidget(dtpFrom);
    row->addWidget(new QLabel(QStringLiteral("至"), this));
    row->addWidget(dtpTo);
    row->addStretch();
    row->addWidget(btnExit);
    body_->addLayout(row);
    dbgGHXX = makeApprovalList(this, "dbgGHXX",
                       {QStringLiteral("挂号号"), QStringLiteral("挂号日期"), QStringLiteral("挂号科室"), QStringLiteral("挂号类别"),
                        QStringLiteral("病历号"), QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("出生日期"),
                        QStringLiteral("费别"), QStringLiteral("挂号员")});
    body_->addWidget(dbgGHXX, 1);
    // Key presses in the card field go through eventFilter, which starts the search.
    edICKH00->installEventFilter(this);
    // textChanged also fires when the program sets the text, so a number put in by code is noted
    // with its time just like typed characters.
    connect(edICKH00, &QLineEdit::textChanged, this, [](const QString& t) {
        CardInput::NoteChange(t, QDateTime::currentDateTime());
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { readCard(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
    // The signal comes for a change of column as well. Comparing the rows avoids a round of fee
    // queries when the user only moves sideways. LoadVisitFees is reached from signals and never
    // from this constructor, where the override of the derived window could not be called yet.
    connect(dbgGHXX, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row != previous) LoadVisitFees();
    });
}

void TApprovalWindowBase::showEvent(QShowEvent* e) {
    TfrmOperateModel::showEvent(e);
    // Show events come again when a window is hidden and shown, and a second pass would pull the
    // focus back into the card field in the middle of the work.
    if (shown_) return;
    shown_ = true;
    SetupCardEdit(BitBtn1, edICKH00);
    edICKH00->setFocus();
}

bool TApprovalWindowBase::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses of the card field are taken here, and the result of CardEditKey decides
    // whether the field still sees the key. The callback leads to the same ListRegistrations as
    // the read button.
    if (watched == edICKH00 && event->type() == QEvent::KeyPress)
        return reduction_ui::CardEditKey(edICKH00, event, [this] { ListRegistrations(); });
    return TfrmOperateModel::eventFilter(watched, event);
}

void TApprovalWindowBase::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    // Enter moves on from the other line edits. The card field is left out because its keys are
    // dealt with in eventFilter, and moving the focus as well would interfere with the search.
    if (sender != edICKH00 && qobject_cast<QLineEdit*>(sender)) EnterToNextControl(key);
}

void TApprovalWindowBase::readCard() {
    reduction_ui::ReadCardAndList(edICKH00, [this] { ListRegistrations(); });
}

// Replaces the list in memory first and the grid after it, so that the row numbers agree again by
// the time CurrentVisit is asked. It ends with LoadVisitFees even when nothing was found, which
// clears the fees of the patient shown before.
void TApprovalWindowBase::ListRegistrations() {
    registrations_ = ListApprovalRegistrations(edICKH00->text(), dtpFrom->date(), dtpTo->date());
    // Refilling the grid and setting its current cell would raise currentCellChanged and load fees
    // in between. The signals stay blocked to the end of the method, and the single explicit call
    // at the end does the loading.
    const QSignalBlocker b(dbgGHXX);
    dbgGHXX->setRowCount(static_cast<int>(registrations_.size()));
    // Insured registrations turn red only when there is a choice to make; a lone registration
    // stays in the normal colour even if it is insured.
    const bool several = registrations_.size() > 1;
    for (int r = 0; r < dbgGHXX->rowCount(); ++r) {
        const TApprovalRegistration& g = registrations_[r];
        fillApprovalRow(dbgGHXX, r, {g.RegNo, g.RegDate, g.Dept, g.Kind, g.RecordNo, g.Name, g.Sex, g.BirthDate, g.FeeClass, g.Clerk},
                several && g.Insured() ? QColor(Qt::red) : QColor());
    }
    fitApprovalList(dbgGHXX, {});
    if (registrations_.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统未找到该病人的挂号信息!"), IconInformation);
    } else {
        dbgGHXX->setCurrentCell(0, 0);
    }
    dbgGHXX->setFocus();
    LoadVisitFees();
}

// The pointer leads into registrations_ and is good until the next ListRegistrations. It is null
// when no row is current, for instance after a search without result, so callers test it first.
const TApprovalRegistration* TApprovalWindowBase::CurrentVisit() const {
    const int r = dbgGHXX->currentRow();
    return r >= 0 && r < registrations_.size() ? &registrations_[r] : nullptr;
}

// ---------------------------------------------------------------------------------------------

TfrmMZSF_FYJMSP::TfrmMZSF_FYJMSP(QMdiArea* area, TApprovalFees fees) : TApprovalWindowBase(area), kind_(fees) {
    const bool booked = fees == TApprovalFees::Booked;
    setObjectName(booked ? QStringLiteral("frmMZSF_FYJMSP") : QStringLiteral("frmMZSF_WJZFYJMSP"));
    setWindowTitle(booked ? QStringLiteral("门诊病人已记账费用减免审批") : QStringLiteral("门诊病人未记账费用减免审批"));
    auto* lists = new QHBoxLayout;
    auto* pendingBox = new QGroupBox(QStringLiteral("待减免的发票项目"), this);
    auto* pl = new QVBoxLayout(pendingBox);
    dbgPending = makeApprovalList(pendingBox, "dbgPending", {QStringLiteral("编号"), QStringLiteral("项目"), QStringLiteral("金额")});
    pl->addWidget(dbgPending);
    auto* linesBox = new QGroupBox(QStringLiteral("发票项目对应费用明细"), this);
    auto* ll = new QVBoxLayout(linesBox);
    dbgItemLines = makeApprovalList(linesBox, "dbgItemLines",
                            {QStringLiteral("项目"), QStringLiteral("项目名称"), QStringLiteral("单位"), QStringLiteral("数量"),
                             QStringLiteral("合计金额")});
    ll->addWidget(dbgItemLines);
    lists->addWidget(pendingBox);
    lists->addWidget(linesBox);
    body_->addLayout(lists, 1);

    auto* totals = new QHBoxLayout;
    edHJJE00 = totalEdit(this, "edHJJE00");
    edZFJE00 = totalEdit(this, "edZFJE00");
    edJZJE00 = totalEdit(this, "edJZJE00");
    edGFJE00 = totalEdit(this, "edGFJE00");
    for (auto [label, edit] : {std::pair{"合计金额", edHJJE00}, std::pair{"现金支付", edZFJE00},
                               std::pair{"记账金额", edJZJE00}, std::pair{"其它支付", edGFJE00}}) {
        totals->addWidget(new QLabel(QString::fromUtf8(label), this));
        totals->addWidget(edit);
    }
    body_->addLayout(totals);

    auto* reducedBox = new QGroupBox(QStringLiteral("已减免的发票项目"), this);
    auto* rl = new QVBoxLayout(reducedBox);
    // The columns depend on the kind: a booked row is a sum per item, an unbooked one a single
    // order line with quantity and total. LoadVisitFees fills the cells in this same order and
    // names the money columns by index, so a changed column needs changing there too.
    dbgReductions = booked ? makeApprovalList(reducedBox, "dbgReductions", {QStringLiteral("编号"), QStringLiteral("项目"), QStringLiteral("金额")})
                           : makeApprovalList(reducedBox, "dbgReductions",
                                      {QStringLiteral("项目"), QStringLiteral("项目名称"), QStringLiteral("数量"),
                                       QStringLiteral("合计金额"), QStringLiteral("金额")});
    rl->addWidget(dbgReductions);
    auto* sum = new QHBoxLayout;
    edLJJMJE = totalEdit(reducedBox, "edLJJMJE");
    sum->addStretch();
    sum->addWidget(new QLabel(QStringLiteral("累计减免金额"), reducedBox));
    sum->addWidget(edLJJMJE);
    rl->addLayout(sum);
    body_->addWidget(reducedBox, 1);

    auto* buttons = new QHBoxLayout;
    btnZEJM = named(new QPushButton(QStringLiteral("按总额减免(&Z)"), this), "btnZEJM");
    btnXMJEJM = named(new QPushButton(QStringLiteral("按发票项目金额减免(&J)"), this), "btnXMJEJM");
    btnXMBLJM = named(new QPushButton(QStringLiteral("按发票项目比例减免(&B)"), this), "btnXMBLJM");
    btnCXJM = named(new QPushButton(QStringLiteral("撤消发票项目减免(&X)"), this), "btnCXJM");
    btnBRXX = named(new QPushButton(QStringLiteral("病人详细信息..."), this), "btnBRXX");
    btnMRFY = named(new QPushButton(QStringLiteral("每日费用汇总..."), this), "btnMRFY");
    for (QPushButton* b : {btnBRXX, btnMRFY, btnZEJM, btnXMJEJM, btnXMBLJM, btnCXJM}) buttons->addWidget(b);
    body_->addLayout(buttons);

    // Moving to another pending item loads its details; a move within the row does not.
    connect(dbgPending, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row != previous) showItemLines();
    });
    connect(btnZEJM, &QPushButton::clicked, this, [this] { btnZEJMClick(); });
    connect(btnXMJEJM, &QPushButton::clicked, this, [this] { btnXMJEJMClick(); });
    connect(btnXMBLJM, &QPushButton::clicked, this, [this] { btnXMBLJMClick(); });
    connect(btnCXJM, &QPushButton::clicked, this, [this] { btnCXJMClick(); });
    connect(dbgReductions, &QTableWidget::cellDoubleClicked, this, [this] { btnCXJMClick(); });
    // No card has been read yet, so this starts the action buttons disabled.
    updateButtons();
}

// The buttons follow the registrations, not the fees: they are enabled for a visit that has
// nothing pending or nothing reduced. The click handlers therefore test for a current row
// themselves.
void TfrmMZSF_FYJMSP::updateButtons() {
    const bool any = !Registrations().isEmpty();
    for (QPushButton* b : {btnZEJM, btnXMJEJM, btnXMBLJM, btnCXJM}) b->setEnabled(any);
}

void TfrmMZSF_FYJMSP::LoadVisitFees() {
    const TApprovalRegistration* visit = CurrentVisit();
    // Without a visit an empty TVisitFees takes the place of the old one, and the code below then
    // clears the lists by the same path that fills them.
    fees_ = visit ? LoadApprovalFees(kind_, *visit) : TVisitFees();
    {
        // Blocked only inside this scope. Otherwise setting the current cell could load the item
        // details through the signal and showItemLines would load them a second time.
        const QSignalBlocker b(dbgPending);
        dbgPending->setRowCount(static_cast<int>(fees_.Pending.size()));
        for (int r = 0; r < dbgPending->rowCount(); ++r) {
            const TPendingInvoiceItem& p = fees_.Pending[r];
            fillApprovalRow(dbgPending, r, {p.Code, p.Name, p.Amount.toString(2)});
        }
        fitApprovalList(dbgPending, {2});
        if (!fees_.Pending.isEmpty()) dbgPending->setCurrentCell(0, 0);
    }
    // Has to be called explicitly, not just because of the blocked signals: when row 0 was current
    // before and still is, no change would be signalled, yet the item behind it is another one.
    showItemLines();
    // Tells "no visit" from "a visit without fees": the first leaves the totals blank, the second
    // shows amounts.
    const bool any = visit != nullptr;
    edHJJE00->setText(any ? fees_.VisitTotal.toString(2) : QString());
    edZFJE00->setText(any ? fees_.Cash.toString(2) : QString());
    edJZJE00->setText(any ? fees_.Account.toString(2) : QString());
    edGFJE00->setText(any ? fees_.Other.toString(2) : QString());
    dbgReductions->setRowCount(static_cast<int>(fees_.Reductions.size()));
    for (int r = 0; r < dbgReductions->rowCount(); ++r) {
        const TApprovedReduction& d = fees_.Reductions[r];
        if (kind_ == TApprovalFees::Booked) fillApprovalRow(dbgReductions, r, {QString::number(d.ItemId), d.Name, d.Amount.toString(2)});
        else
            fillApprovalRow(dbgReductions, r,
                    {QString::number(d.ItemId), d.Name, d.Quantity, d.LineTotal.toString(2), d.Amount.toString(2)});
    }
    // Money columns count from 0: column 2 for booked rows, columns 3 and 4, total and reduction,
    // for order lines.
    if (kind_ == TApprovalFees::Booked) fitApprovalList(dbgReductions, {2});
    else fitApprovalList(dbgReductions, {3, 4});
    if (!fees_.Reductions.isEmpty()) dbgReductions->setCurrentCell(0, 0);
    edLJJMJE->setText(any ? generalText(fees_.ReducedSum) : QString());
    updateButtons();
}

// Points into fees_, which LoadVisitFees replaces, so the result must not be kept across a reload.
const TPendingInvoiceItem* TfrmMZSF_FYJMSP::currentPending() const {
    const int r = dbgPending->currentRow();
    return r >= 0 && r < fees_.Pending.size() ? &fees_.Pending[r] : nullptr;
}

// Queries the database each time the pending row changes. When visit or item is missing the list
// is empty, so details of an earlier item do not stay on the screen.
void TfrmMZSF_FYJMSP::showItemLines() {
    const TApprovalRegistration* visit = CurrentVisit();
    const TPendingInvoiceItem* item = currentPending();
    const QList<TInvoiceItemLine> lines = visit && item ? LoadInvoiceItemLines(kind_, *visit, item->InvoiceItemId)
                                                        : QList<TInvoiceItemLine>();
    dbgItemLines->setRowCount(static_cast<int>(lines.size()));
    for (int r = 0; r < dbgItemLines->rowCount(); ++r) {
        const TInvoiceItemLine& l = lines[r];
        fillApprovalRow(dbgItemLines, r, {l.ItemCode, l.Name, l.Unit, l.Quantity, l.Amount.toString(2)});
    }
    fitApprovalList(dbgItemLines, {4});
}

// The common path of the three approvals. A cancelled or blank prompt ends it silently, a refused
// answer ends it with a warning, and in both cases nothing was sent to the database. limit comes
// from the figures on the screen as last loaded.
void TfrmMZSF_FYJMSP::approve(TApprovalWay way, const QString& prompt, int invoiceItemId, Money limit) {
    const TApprovalRegistration* visit = CurrentVisit();
    if (!visit) return;
    QString answer;
    if (!askAmount(prompt, answer)) return;
    const TAmountAnswer a = CheckApprovalAnswer(way, kind_, answer, limit);
    if (!a.Ok) {
        warnBox(a.Message);
        return;
    }
    const TApprovalRegistration v = *visit;
    // The booking is finished, committed or rolled back, before report opens its box. What is
    // booked is the checked AmountText, not the raw answer; for a ratio that is already an amount
    // of money.
    report(BookApproval(kind_, v, invoiceItemId, a.AmountText), QStringLiteral("费用减免出错!"), QStringLiteral("费用减免成功！"));
    // Loads after a failure too, so the next attempt starts from what the database holds now.
    LoadVisitFees();
}

void TfrmMZSF_FYJMSP::btnZEJMClick() {
    // 0 in place of an invoice item means the whole visit, and the limit is the visit's total.
    approve(TApprovalWay::WholeVisit, QStringLiteral("请输入按总额减免的金额!"), 0, fees_.VisitTotal);
}

void TfrmMZSF_FYJMSP::btnXMJEJMClick() {
    const TPendingInvoiceItem* item = currentPending();
    if (!item) return;
    // A copy, because approve reloads fees_ and the pointer would then lead into replaced data.
    const TPendingInvoiceItem p = *item;
    approve(TApprovalWay::ItemAmount, QStringLiteral("请输入按该发票项目减免的金额!"), p.InvoiceItemId, p.Amount);
}

void TfrmMZSF_FYJMSP::btnXMBLJMClick() {
    const TPendingInvoiceItem* item = currentPending();
    if (!item) return;
    const TPendingInvoiceItem p = *item;
    // Here p.Amount is what the ratio is applied to: a typed 0.5 on an item of 80.00 books 40.
    approve(TApprovalWay::ItemRatio, QStringLiteral("请输入按该发票项目减免的比例!"), p.InvoiceItemId, p.Amount);
}

// Serves both the button and a double click on a row, so it checks visit and row itself instead of
// relying on the button being enabled.
void TfrmMZSF_FYJMSP::btnCXJMClick() {
    const TApprovalRegistration* visit = CurrentVisit();
    const int r = dbgReductions->currentRow();
    if (!visit || r < 0 || r >= fees_.Reductions.size()) return;
    // Row and visit are copied so that prompt, check and booking work on the same record even if
    // the lists were replaced meanwhile.
    const TApprovedReduction row = fees_.Reductions[r];
    const TApprovalRegistration v = *visit;
    QString answer;
    if (!askAmount(QStringLiteral("请输入要撤消") + row.Name.trimmed() + QStringLiteral("的金额!"), answer)) return;
    // The upper bound is the amount of this row alone: the net of the item for booked fees, the
    // reduction of the one line for unbooked ones.
    const TAmountAnswer a = CheckCancelAnswer(kind_, answer, row.Amount);
    if (!a.Ok) {
        warnBox(a.Message);
        return;
    }
    report(CancelReduction(kind_, v, row, a.AmountText), QStringLiteral("撤消费用减免出错!"), QStringLiteral("撤消费用减免成功！"));
    LoadVisitFees();
}

// ---------------------------------------------------------------------------------------------

TfrmMZSF_WJZFYJMTZ::TfrmMZSF_WJZFYJMTZ(QMdiArea* area) : TApprovalWindowBase(area) {
    setObjectName(QStringLiteral("frmMZSF_WJZFYJMTZ"));
    setWindowTitle(QStringLiteral("门诊病人未记账费用减免调整"));
    auto* box = new QGroupBox(QStringLiteral("已减免的收费明细项目"), this);
    auto* l = new QVBoxLayout(box);
    // LoadVisitFees fills the cells in the order of these titles and right-aligns columns 1 and 2,
    // the amounts. The item's id and the line's id are not shown; they are taken from rows_ by row
    // number.
    dbgReductions = makeApprovalList(box, "dbgReductions",
                             {QStringLiteral("收费项目"), QStringLiteral("收费金额"), QStringLiteral("已减免金额"),
                              QStringLiteral("开单科室"), QStringLiteral("开单医生"), QStringLiteral("开单日期"),
                              QStringLiteral("开单时间"), QStringLiteral("执行科室")});
    l->addWidget(dbgReductions);
    auto* sum = new QHBoxLayout;
    edLJJMJE = totalEdit(box, "edLJJMJE");
    btnTZJM = named(new QPushButton(QStringLiteral("调整减免金额(&Z)"), box), "btnTZJM");
    sum->addWidget(btnTZJM);
    sum->addStretch();
    sum->addWidget(new QLabel(QStringLiteral("累计减免金额"), box));
    sum->addWidget(edLJJMJE);
    l->addLayout(sum);
    // the registration list holds a row or two; the reduced lines get the room
    body_->addWidget(box, 3);
    connect(btnTZJM, &QPushButton::clicked, this, [this] { btnTZJMClick(); });
    connect(dbgReductions, &QTableWidget::cellDoubleClicked, this, [this] { btnTZJMClick(); });
    updateButtons();
}

// Unlike in the approval window the button follows the reduced lines, so it stays disabled for a
// visit that has none.
void TfrmMZSF_WJZFYJMTZ::updateButtons() { btnTZJM->setEnabled(!rows_.isEmpty()); }

// Overrides the base window's hook and is called on a new search, on a change of visit and after
// an adjustment. No signals need blocking, since nothing here listens to a change of the current
// line.
void TfrmMZSF_WJZFYJMTZ::LoadVisitFees() {
    const TApprovalRegistration* visit = CurrentVisit();
    rows_ = visit ? LoadAdjustableReductions(*visit) : QList<TApprovedReduction>();
    dbgReductions->setRowCount(static_cast<int>(rows_.size()));
    // The total is added up here while filling, because LoadAdjustableReductions returns just the
    // lines. It therefore agrees with the rows on the screen.
    Money sum;
    for (int r = 0; r < dbgReductions->rowCount(); ++r) {
        const TApprovedReduction& d = rows_[r];
        sum += d.Amount;
        fillApprovalRow(dbgReductions, r,
                {d.Name, d.LineTotal.toString(2), d.Amount.toString(2), d.OrderDept, d.Doctor, d.OrderDate, d.OrderTime, d.ExecDept});
    }
    fitApprovalList(dbgReductions, {1, 2});
    if (!rows_.isEmpty()) dbgReductions->setCurrentCell(0, 0);
    edLJJMJE->setText(visit ? generalText(sum) : QString());
    updateButtons();
}

void TfrmMZSF_WJZFYJMTZ::btnTZJMClick() {
    const int r = dbgReductions->currentRow();
    if (r < 0 || r >= rows_.size()) return;
    const TApprovedReduction row = rows_[r];
    QString answer;
    // The name is cut to 12 bytes of GBK, which is six Chinese characters, so that the prompt
    // stays short and the old amount remains visible behind it.
    if (!askAmount(gbk::leftBytes(row.Name, 12) + QStringLiteral("_新减免金额(旧") + generalText(row.Amount) + QStringLiteral(")!"), answer))
        return;
    // The item's allowed amount is read after the prompt and not with the list, so the check uses
    // the value in force at that moment.
    const TAmountAnswer a = CheckAdjustAnswer(answer, row.Amount, AllowedReduction(row.ItemId));
    if (!a.Ok) {
        warnBox(a.Message);
        return;
    }
    report(AdjustReduction(row, a.AmountText), QStringLiteral("调整减免金额出错!"), QStringLiteral("调整减免金额成功！"));
    // The list takes only lines with a reduction above 0, so a line set to 0 drops out of it with
    // this reload.
    LoadVisitFees();
}

// Each request for one of these names builds a new window, which is freed again when it is closed.
// The registered names are what opens the windows, so renaming a class here also changes the name
// it is requested by.
KAVREL_REGISTER_WINDOW(TfrmMZSF_FYJMSP, [](const TWindowRequest&) { return new TfrmMZSF_FYJMSP; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_WJZFYJMSP, [](const TWindowRequest&) { return new TfrmMZSF_WJZFYJMSP; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_WJZFYJMTZ, [](const TWindowRequest&) { return new TfrmMZSF_WJZFYJMTZ; });
