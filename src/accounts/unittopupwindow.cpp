/*
 * Shows one contract unit's members in a grid and turns clicks into calls on the model, whose
 * member list the grid mirrors row by row. The first show loads the units and sets the starting
 * state. A query then fills the model and redraws the grid, ticks go straight back into the model,
 * and the actions work on the ids ticked there. A batch booking, and a member change that
 * succeeds, ends by running the query again. Flags keep redraws and running bookings from setting
 * off handlers that would interfere with them.
 */
#include "accounts/unittopupwindow.h"

#include "accounts/accountwidgets.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace unittopupwindow {

// Column numbers shared by the member grid, its footer and the titles list in the constructor, so
// all three must change together. cColumns comes last and is therefore the count, here 10.
enum Column { cCheck, cCard, cName, cBirth, cTopUps, cFees, cBalance, cUnit, cPatient, cUnitId, cColumns };

// A maxLength of 0 leaves the edit at Qt's own limit. The year edits pass 4, the length
// updateButtons waits for before it judges a year.
QLineEdit* topUpEdit(QWidget* parent, const char* name, int maxLength = 0) {
    auto* e = AccountEdit(parent, name);
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

// Returns void, so the handlers can show a message and leave in one statement with "return
// plainBox(...)".
void plainBox(const QString& text) { ShowTypedBox(text, IconNone); }

}  // namespace unittopupwindow

using namespace unittopupwindow;

// Only builds and connects the widgets. Nothing is read from the database here; that waits for
// FormShow, which the first show event runs.
TFRMMZSF_DWJK00::TFRMMZSF_DWJK00(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("FRMMZSF_DWJK00"));
    setWindowTitle(QStringLiteral("特约单位就诊卡充值"));
    // Closing destroys the window together with its model, so opening it again starts from a new
    // object and FormShow runs afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);

    auto* find = new QHBoxLayout;
    Com_dwmc = new TExpandComboBox(this);
    Com_dwmc->setObjectName(QStringLiteral("Com_dwmc"));
    Com_dwmc->setMinimumContentsLength(16);
    Edit_qnl = topUpEdit(this, "Edit_qnl", 4);
    Edit_znl = topUpEdit(this, "Edit_znl", 4);
    Edit_kh = topUpEdit(this, "Edit_kh");
    Edit_xm = topUpEdit(this, "Edit_xm");
    Edit_nf = topUpEdit(this, "Edit_nf", 4);
    // Widths are measured in the edit's own font, so the fields fit their digits at any font size:
    // five zeros for a four-digit year, plus 12 pixels for the frame and margins.
    for (auto* e : {Edit_qnl, Edit_znl, Edit_nf}) e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    for (auto* e : {Edit_kh, Edit_xm}) e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 12);
    btnQuery = AccountButton(this, QStringLiteral("查询"), "btnQuery");
    btnExit = AccountButton(this, QStringLiteral("退出"), "btnExit");
    find->addWidget(new QLabel(QStringLiteral("单位："), this));
    find->addWidget(Com_dwmc);
    find->addWidget(new QLabel(QStringLiteral("出生年份："), this));
    find->addWidget(new QLabel(QStringLiteral("从"), this));
    find->addWidget(Edit_qnl);
    find->addWidget(new QLabel(QStringLiteral("至"), this));
    find->addWidget(Edit_znl);
    find->addWidget(new QLabel(QStringLiteral("卡号:"), this));
    find->addWidget(Edit_kh);
    find->addWidget(new QLabel(QStringLiteral("姓名:"), this));
    find->addWidget(Edit_xm);
    find->addWidget(new QLabel(QStringLiteral("年份:"), this));
    find->addWidget(Edit_nf);
    find->addWidget(btnQuery);
    find->addWidget(btnExit);
    find->addStretch();
    auto* head = new QHBoxLayout;
    auto* rows = new QVBoxLayout;
    rows->addLayout(find);
    head->addLayout(rows, 1);
    top->addLayout(head);

    auto* book = new QHBoxLayout;
    btnSelectAll = AccountButton(this, QStringLiteral("全选"), "btnSelectAll");
    btnSelectNone = AccountButton(this, QStringLiteral("全弃"), "btnSelectNone");
    Edit_je = topUpEdit(this, "Edit_je");
    Edit_je->setFixedWidth(Edit_je->fontMetrics().horizontalAdvance(QStringLiteral("-00000000.00")) + 12);
    btnTopUp = AccountButton(this, QStringLiteral("充值"), "btnTopUp");
    ckDetail = new QCheckBox(QStringLiteral("明细查询"), this);
    ckDetail->setObjectName(QStringLiteral("ckDetail"));
    auto* locateBox = new QGroupBox(QStringLiteral("定位查询"), this);
    locateBox->setObjectName(QStringLiteral("gbLocate"));
    auto* locate = new QHBoxLayout(locateBox);
    Edit_locate = topUpEdit(locateBox, "Edit_locate");
    Edit_locate->setMinimumWidth(Edit_locate->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 12);
    locateBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    btnLocate = AccountButton(locateBox, QStringLiteral("定位"), "btnLocate");
    locate->addWidget(new QLabel(QStringLiteral("匹配值:"), locateBox));
    locate->addWidget(Edit_locate);
    locate->addWidget(btnLocate);
    btnVoid = AccountButton(this, QStringLiteral("余额作废"), "btnVoid");
    btnDelete = AccountButton(this, QStringLiteral("删除"), "btnDelete");
    btnMoveOut = AccountButton(this, QStringLiteral("移出"), "btnMoveOut");
    btnMoveOut->setToolTip(QStringLiteral("'移出'：指退出特约单位，就诊卡还可以正常使用！"));
    btnPrint = AccountButton(this, QStringLiteral("打印"), "btnPrint");
    book->addWidget(btnSelectAll);
    book->addWidget(btnSelectNone);
    book->addWidget(new QLabel(QStringLiteral("充值额:"), this));
    book->addWidget(Edit_je);
    book->addWidget(btnTopUp);
    book->addWidget(ckDetail);
    book->addWidget(btnVoid);
    book->addWidget(btnDelete);
    book->addWidget(btnMoveOut);
    book->addWidget(btnPrint);
    book->addStretch();
    rows->addLayout(book);
    head->addWidget(locateBox);

    auto* lists = new QHBoxLayout;
    gbMembers = new QGroupBox(this);
    gbMembers->setObjectName(QStringLiteral("gbMembers"));
    auto* membersLayout = new QVBoxLayout(gbMembers);
    // The titles must stand in the order of Column. The last two belong to the id columns, which
    // are filled but hidden below.
    const QStringList titles{QStringLiteral("选择标志"), QStringLiteral("卡号"),     QStringLiteral("姓名"),
                             QStringLiteral("出生日期"), QStringLiteral("年度充值额"), QStringLiteral("费用"),
                             QStringLiteral("当前余额"), QStringLiteral("单位名称"), QStringLiteral("BRID00"),
                             QStringLiteral("TYDWID")};
    gridMembers = MakeListGrid(gbMembers, "gridMembers", titles);
    // Single cells are selected instead of rows, so a hit in LocateClick marks the very cell that
    // matched.
    gridMembers->setSelectionBehavior(QAbstractItemView::SelectItems);
    gridMembers->horizontalHeader()->setStretchLastSection(false);
    gridMembers->setColumnHidden(cPatient, true);
    gridMembers->setColumnHidden(cUnitId, true);
    // The footer is a separate table of one row with the same columns, so it stays in view while
    // the member list scrolls. It takes no focus, no edits and shows no scroll bars of its own.
    gridFooter = new QTableWidget(1, cColumns, gbMembers);
    gridFooter->setObjectName(QStringLiteral("gridFooter"));
    gridFooter->horizontalHeader()->hide();
    gridFooter->verticalHeader()->hide();
    gridFooter->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridFooter->setFocusPolicy(Qt::NoFocus);
    gridFooter->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridFooter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridFooter->setFixedHeight(gridFooter->verticalHeader()->defaultSectionSize() + 2);
    gridFooter->setColumnHidden(cPatient, true);
    gridFooter->setColumnHidden(cUnitId, true);
    gridFooter->setItem(0, cCard, MakeListCell(QStringLiteral("合计")));
    // This cell holds the number of members, not a sum of money. It must exist before the first
    // query, because showMembers sets its text without testing for null.
    gridFooter->setItem(0, cName, MakeListCell(QStringLiteral("0")));
    // the footer follows the list's columns
    gridFooter->verticalHeader()->setMinimumWidth(0);
    // Widths and horizontal position are passed on from the list to the footer only. The footer's
    // scroll bar is hidden but still takes the value, which keeps the columns lined up.
    connect(gridMembers->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int size) { gridFooter->setColumnWidth(column, size); });
    connect(gridMembers->horizontalScrollBar(), &QScrollBar::valueChanged, gridFooter->horizontalScrollBar(),
            &QScrollBar::setValue);
    membersLayout->addWidget(gridMembers);
    membersLayout->addWidget(gridFooter);
    lists->addWidget(gbMembers, 3);

    gbDetail = new QGroupBox(QStringLiteral("个人明细"), this);
    gbDetail->setObjectName(QStringLiteral("gbDetail"));
    auto* detailLayout = new QVBoxLayout(gbDetail);
    auto* detailFind = new QHBoxLayout;
    Edit_nf00 = topUpEdit(gbDetail, "Edit_nf00", 4);
    // Edit_nf was given a fixed width above, so its minimumWidth() is already the final width,
    // although no layout has run yet.
    Edit_nf00->setFixedWidth(Edit_nf->minimumWidth());
    Edit_kh00 = topUpEdit(gbDetail, "Edit_kh00");
    Edit_xm00 = topUpEdit(gbDetail, "Edit_xm00");
    btnDetailQuery = AccountButton(gbDetail, QStringLiteral("查询"), "btnDetailQuery");
    detailFind->addWidget(new QLabel(QStringLiteral("年份:"), gbDetail));
    detailFind->addWidget(Edit_nf00);
    detailFind->addWidget(new QLabel(QStringLiteral("卡号:"), gbDetail));
    detailFind->addWidget(Edit_kh00);
    detailFind->addWidget(new QLabel(QStringLiteral("姓名:"), gbDetail));
    detailFind->addWidget(Edit_xm00);
    detailFind->addWidget(btnDetailQuery);
    detailLayout->addLayout(detailFind);
    gridDetail = MakeListGrid(gbDetail, "gridDetail",
                              {QStringLiteral("卡号"), QStringLiteral("姓名"), QStringLiteral("充值时间"), QStringLiteral("充值额")});
    detailLayout->addWidget(gridDetail);
    // The panel's visibility is also the switch for the detail lookup: a query or a click in the
    // list refreshes the bookings only while it is visible.
    gbDetail->setVisible(false);
    lists->addWidget(gbDetail, 2);
    top->addLayout(lists, 1);

    connect(btnQuery, &QPushButton::clicked, this, &TFRMMZSF_DWJK00::QueryClick);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(btnSelectNone, &QPushButton::clicked, this, [this] { SelectAll(false); });
    connect(btnTopUp, &QPushButton::clicked, this, &TFRMMZSF_DWJK00::TopUpClick);
    connect(btnVoid, &QPushButton::clicked, this, &TFRMMZSF_DWJK00::VoidClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFRMMZSF_DWJK00::DeleteClick);
    connect(btnMoveOut, &QPushButton::clicked, this, &TFRMMZSF_DWJK00::MoveOutClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFRMMZSF_DWJK00::PrintClick);
    connect(btnLocate, &QPushButton::clicked, this, &TFRMMZSF_DWJK00::LocateClick);
    connect(btnDetailQuery, &QPushButton::clicked, this, &TFRMMZSF_DWJK00::DetailQueryClick);
    connect(Edit_nf, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(Edit_je, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    // Switching either way empties the panel, so nothing from an earlier member comes back.
    // Switching on then loads the first member, if the list has one.
    connect(ckDetail, &QCheckBox::toggled, this, [this](bool on) {
        gbDetail->setVisible(on);
        gridDetail->setRowCount(0);
        Edit_nf00->clear();
        Edit_kh00->clear();
        Edit_xm00->clear();
        if (on && !model_.Members().isEmpty()) showDetailFor(0);
    });
    // The clicked column is remembered because LocateClick searches in it. Clicking a tick box or
    // a money cell therefore changes what the next search compares.
    connect(gridMembers, &QTableWidget::cellClicked, this, [this](int row, int column) {
        lastColumn_ = column;
        if (gbDetail->isVisible()) showDetailFor(row);
    });
    // itemChanged also fires when code changes a cell, so filling_ keeps showMembers from writing
    // back into the model. The row number serves as the index into Members(), so the grid must
    // keep the model's order and must not be sorted by itself.
    connect(gridMembers, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != cCheck || item->row() >= model_.Members().size()) return;
        model_.Members()[item->row()].selected = item->checkState() == Qt::Checked;
    });
    // The filter handles Enter, the checks on leaving a field, and Delete in the grid. A widget
    // that is to take part in any of these must be listed here as well as in eventFilter.
    for (QWidget* w : std::initializer_list<QWidget*>{Com_dwmc, Edit_qnl, Edit_znl, Edit_kh, Edit_xm, Edit_locate, Edit_nf00,
                                                      Edit_kh00, Edit_xm00, gridMembers})
        w->installEventFilter(this);
    setTabOrder(Com_dwmc, Edit_qnl);
    setTabOrder(Edit_qnl, Edit_znl);
    setTabOrder(Edit_znl, Edit_kh);
    setTabOrder(Edit_kh, Edit_xm);
    setTabOrder(Edit_xm, Edit_nf);
    setTabOrder(Edit_nf, btnQuery);
}

QString TFRMMZSF_DWJK00::CurrentYear() const { return AppClock::now().toString(QStringLiteral("yyyy")); }

// Show events come again, for example after the window was hidden, and must not wipe the
// operator's input. FormShow sets shown_ itself, so a direct call before the first show is not
// repeated either.
void TFRMMZSF_DWJK00::showEvent(QShowEvent* e) {
    TfrmOperateModel::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// isVisibleTo(this) asks whether the button itself was hidden, whatever the state of the window.
// btnVoid can speak for all four action buttons because FormShow shows or hides them together.
bool TFRMMZSF_DWJK00::actionsHidden() const { return !btnVoid->isVisibleTo(this); }

// Resets the filter to the current year and the amount to 0, applies the operator's rights and
// loads the units. No members are read until the operator queries.
void TFRMMZSF_DWJK00::FormShow() {
    shown_ = true;
    for (auto* e : {Edit_qnl, Edit_znl, Edit_kh, Edit_xm, Edit_locate}) e->clear();
    Edit_je->setText(QStringLiteral("0"));
    Edit_nf->setText(CurrentYear());
    const bool allowed = UnitActionsAllowed(TUnitTopUps::RestrictedSite(), TUnitTopUps::OperatorStaffCodes());
    for (auto* b : {btnVoid, btnDelete, btnMoveOut, btnPrint}) b->setVisible(allowed);
    Com_dwmc->clear();
    // values runs parallel to the captions: entry n is the id of item n. If Units() throws, both
    // stay empty and the window opens with no unit chosen.
    QStringList values;
    try {
        for (const TUnitChoice& u : model_.Units()) {
            Com_dwmc->addItem(u.caption());
            values << QString::number(u.unitId);
        }
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("提示"), QStringLiteral("系统操作失败!"), e.message());
    }
    Com_dwmc->setValues(values);
    Com_dwmc->setCurrentIndex(Com_dwmc->count() > 0 ? 0 : -1);
    gbMembers->setTitle(Edit_nf->text() + QStringLiteral("年度充值对象"));
    updateButtons();
    // Top-up starts disabled. updateButtons decides again at the next change of the year or the
    // amount.
    btnTopUp->setEnabled(false);
}

// Both booking buttons need the current year; top-up also needs a number other than zero. If the
// current year is 2024, typing "2023" disables both, and shortening it to "202" keeps them
// disabled until a fourth character is there.
void TFRMMZSF_DWJK00::updateButtons() {
    // setBusy has disabled the buttons, and an edit handled during a booking must not enable them
    // again. setBusy(false) makes up for the skipped update.
    if (busy_) return;
    // a year of four characters decides; a shorter one leaves the buttons as they were
    if (Edit_nf->text().size() == 4) yearIsCurrent_ = UnitYearIsCurrent(Edit_nf->text(), CurrentYear());
    const bool current = yearIsCurrent_;
    const QString amount = Edit_je->text().trimmed();
    const bool number = UnitAmountIsNumber(amount);
    // The order matters: the text is parsed only after it has passed as a number.
    btnTopUp->setEnabled(current && number && !Money::parse(amount).isZero());
    btnVoid->setEnabled(current);
}

// busy_ has to change first, since updateButtons does nothing while it is set. On release every
// button is enabled for a moment, then updateButtons takes back top-up and void where year or
// amount forbid them.
void TFRMMZSF_DWJK00::setBusy(bool busy) {
    busy_ = busy;
    for (auto* b : {btnQuery, btnTopUp, btnVoid, btnDelete, btnMoveOut, btnSelectAll, btnSelectNone})
        b->setEnabled(!busy);
    if (!busy) updateButtons();
}

// Handles leaving a field and the keyboard path through the filter and the detail panel. Whatever
// is not consumed here goes on to the base class.
bool TFRMMZSF_DWJK00::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // With units loaded, the box may not be left without a choice, so the first unit is taken
        // after the message. With no units there is nothing to choose and no message appears.
        if (watched == Com_dwmc && Com_dwmc->currentIndex() < 0 && Com_dwmc->count() > 0) {
            ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("单位名称不能为空"), QString());
            Com_dwmc->setCurrentIndex(0);
        } else if (watched == Edit_qnl || watched == Edit_znl) {
            // The second argument tells the "to" year from the "from" year. This check only warns
            // and returns the focus; QueryClick repeats it and stops the query.
            const QString error = UnitBirthYearError(static_cast<QLineEdit*>(watched)->text(), watched == Edit_znl);
            if (!error.isEmpty()) {
                plainBox(error);
                static_cast<QLineEdit*>(watched)->setFocus();
            }
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = IsEnterKey(k->key());
        // Returns true so that the Enter key counts as handled and does not reach the widget or
        // the base class as well.
        const auto next = [](QWidget* w) {
            w->setFocus();
            return true;
        };
        // Keys that carry text are swallowed. Arrow keys carry none and pass, so the units can
        // still be walked through by keyboard; Tab and Backtab are let through by name.
        if (watched == Com_dwmc) {
            if (enter) return next(Edit_qnl);
            // the unit is chosen from the list only
            if (!k->text().isEmpty() && k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) return true;
        } else if (enter) {
            if (watched == Edit_qnl) return next(Edit_znl);
            if (watched == Edit_znl) return next(Edit_kh);
            if (watched == Edit_kh) return next(Edit_xm);
            if (watched == Edit_xm) return next(btnQuery);
            if (watched == Edit_locate) return next(btnLocate);
            if (watched == Edit_nf00) return next(Edit_kh00);
            if (watched == Edit_kh00) return next(Edit_xm00);
            if (watched == Edit_xm00) return next(btnDetailQuery);
        } else if (watched == gridMembers && k->key() == Qt::Key_Delete) {
            return true;  // rows are never deleted from the list
        }
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

// Also the refresh after a booking or a member change, so it uses whatever the filter fields hold
// at that moment. A wrong birth year stops it before anything is read, and the old list stays.
void TFRMMZSF_DWJK00::QueryClick() {
    for (auto* e : {Edit_qnl, Edit_znl}) {
        const QString error = UnitBirthYearError(e->text(), e == Edit_znl);
        if (!error.isEmpty()) {
            plainBox(error);
            e->setFocus();
            return;
        }
    }
    // The title is set only here and in FormShow, so typing another year does not relabel a list
    // that was read for the old one.
    gbMembers->setTitle(Edit_nf->text() + QStringLiteral("年度充值对象"));
    TUnitFilter f;
    f.unitId = Com_dwmc->CurrentValue().toInt();
    f.year = Edit_nf->text();
    f.fromBirthYear = Edit_qnl->text();
    f.toBirthYear = Edit_znl->text();
    f.card = Edit_kh->text();
    f.name = Edit_xm->text();
    try {
        model_.List(f);
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        // Without this the previous members could stay listed, and selectable for a booking, under
        // the new title. The redraw below then shows an empty grid.
        model_.Members().clear();
        ShowDbError(QStringLiteral("提示"), QStringLiteral("系统操作失败!"), e.message());
    }
    showMembers();
    // An open detail panel follows the new list: it loads the first member, or for an empty list
    // keeps just the year.
    if (gbDetail->isVisible()) {
        Edit_xm00->clear();
        gridDetail->setRowCount(0);
        if (!model_.Members().isEmpty()) showDetailFor(0);
        else Edit_nf00->setText(Edit_nf->text()), Edit_kh00->clear();
    }
}

// Rebuilds the whole grid from the model, ticks included. filling_ must stay set until the last
// cell is in, or each new tick box would be taken for a click by the operator.
void TFRMMZSF_DWJK00::showMembers() {
    filling_ = true;
    const auto& rows = model_.Members();
    gridMembers->setRowCount(0);
    gridMembers->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const TUnitMember& m = rows.at(r);
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        check->setCheckState(m.selected ? Qt::Checked : Qt::Unchecked);
        gridMembers->setItem(r, cCheck, check);
        gridMembers->setItem(r, cCard, MakeListCell(m.card));
        gridMembers->setItem(r, cName, MakeListCell(m.name));
        gridMembers->setItem(r, cBirth, MakeListCell(m.birthDate));
        gridMembers->setItem(r, cTopUps, MakeListCell(m.topUps.toString(2), true));
        gridMembers->setItem(r, cFees, MakeListCell(m.fees.toString(2), true));
        gridMembers->setItem(r, cBalance, MakeListCell(m.balance.toString(2), true));
        gridMembers->setItem(r, cUnit, MakeListCell(m.unitName));
        gridMembers->setItem(r, cPatient, MakeListCell(QString::number(m.patientId)));
        gridMembers->setItem(r, cUnitId, MakeListCell(QString::number(m.unitId)));
    }
    gridMembers->resizeColumnsToContents();
    gridFooter->item(0, cName)->setText(QString::number(rows.size()));
    // sectionResized reports only widths that change, so all widths are copied once here to line
    // the footer up in every case.
    for (int c = 0; c < cColumns; ++c) gridFooter->setColumnWidth(c, gridMembers->columnWidth(c));
    filling_ = false;
}

// Changes the model first and redraws from it, so grid and model cannot differ. The redraw
// replaces the cells, so the current cell is lost.
void TFRMMZSF_DWJK00::SelectAll(bool on) {
    for (auto& m : model_.Members()) m.selected = on;
    showMembers();
}

// Tests the outcome in order of weight: a failed call, then a refused batch, then single members
// left out. The first two end the report. A batch without any of them shows no message.
void TFRMMZSF_DWJK00::showOutcome(const TUnitBatchOutcome& outcome) {
    if (!outcome.dbError.isEmpty()) {
        ShowDbError(QStringLiteral("门诊预交金操作失败"), QStringLiteral("系统操作失败!"), outcome.dbError);
        return;
    }
    if (!outcome.refusal.isEmpty()) {
        ShowDetailMessage(QStringLiteral("门诊预交金操作失败"), outcome.refusal, outcome.refusalDetail);
        return;
    }
    // the batch is committed: the members left out are told after it, one by one
    for (const TUnitBookingFailure& f : outcome.failures)
        ShowDetailMessage(QStringLiteral("门诊预交金操作失败"), f.name + f.message, f.detail);
}

// Checks the selection first, then the amount, then books. The list is read again whatever the
// outcome, so it shows the balances as the database has them.
void TFRMMZSF_DWJK00::TopUpClick() {
    if (busy_) return;
    if (model_.SelectedIds().isEmpty()) return plainBox(QStringLiteral("请选中要充值的病人！"));
    Money amount;
    const QString error = UnitAmountError(Edit_je->text(), amount);
    // Where the action buttons are hidden at the restricted site, only amounts below zero pass:
    // "100" is refused, "-50" goes on. Text that is no valid amount gets this same message, so
    // this test must come before the general one.
    if (actionsHidden() && TUnitTopUps::RestrictedSite() && (!error.isEmpty() || amount.sign() >= 0))
        return plainBox(QStringLiteral("充值额只能为负数！"));
    if (!error.isEmpty()) {
        plainBox(error);
        Edit_je->setFocus();
        return;
    }
    // Blocks a second booking while the call runs. It is released before showOutcome, whose
    // message boxes may stay open for some time.
    setBusy(true);
    const TUnitBatchOutcome outcome = model_.TopUp(Com_dwmc->CurrentValue().toInt(), amount);
    setBusy(false);
    showOutcome(outcome);
    QueryClick();
}

// Takes no amount: Edit_je is not read, and the model works with the members' remaining balances.
void TFRMMZSF_DWJK00::VoidClick() {
    if (busy_) return;
    if (model_.SelectedIds().isEmpty()) return plainBox(QStringLiteral("请选中要充值的病人！"));
    setBusy(true);
    const TUnitBatchOutcome outcome = model_.VoidBalances(Com_dwmc->CurrentValue().toInt());
    setBusy(false);
    showOutcome(outcome);
    QueryClick();
}

// Shared path of delete and move out, which differ only in their texts and the model method passed
// in. A "no" or a failure leaves the list and its ticks as they were; only success reads it again.
void TFRMMZSF_DWJK00::changeMembers(const QString& none, const QString& question, const QString& failed,
                                    bool (TUnitTopUps::*change)(const QList<qint64>&)) {
    const QList<qint64> ids = model_.SelectedIds();
    if (ids.isEmpty()) return plainBox(none);
    if (!AskYesNo(question, QStringLiteral("确认"))) return;
    if (!(model_.*change)(ids)) return plainBox(failed);
    QueryClick();
}

void TFRMMZSF_DWJK00::DeleteClick() {
    changeMembers(QStringLiteral("请选中要删除的病人！"), QStringLiteral("确认删除选中病人吗?"), QStringLiteral("删除失败！"),
                  &TUnitTopUps::SetInvalid);
}

void TFRMMZSF_DWJK00::MoveOutClick() {
    changeMembers(QStringLiteral("请选中要退出特约单位的病人！"), QStringLiteral("确认选中病人退出特约单位吗?"),
                  QStringLiteral("移出失败！"), &TUnitTopUps::MoveOut);
}

void TFRMMZSF_DWJK00::PrintClick() {
    const QString text = Com_dwmc->currentText();
    // The combo text has the form "(code)name", so "(012)ABC" prints as "ABC", cut to 30
    // characters. Without a ")" indexOf gives -1, mid starts at 0 and the whole text is kept.
    const QString unit = text.mid(text.indexOf(u')') + 1).left(30);
    PrintGrid(gridMembers, LoginSession.HospitalShortName + QStringLiteral("门诊预交金转帐充值"),
              QStringLiteral("充值年度:") + CurrentYear() + QStringLiteral(" 充值单位:") + unit, QString(),
              QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
                  AppClock::now().toString(QStringLiteral("yyyy-MM-dd")));
}

// Finds the first row from the top whose cell equals the typed text as a whole, ignoring case.
// Each search starts at row 0, so repeating it finds the same row.
void TFRMMZSF_DWJK00::LocateClick() {
    const QString wanted = Edit_locate->text();
    // The column is the one last clicked, or the card number before any click, since lastColumn_
    // starts at 1.
    const int column = lastColumn_ >= 0 && lastColumn_ < cColumns ? lastColumn_ : cCard;
    for (int r = 0; r < gridMembers->rowCount(); ++r) {
        const QTableWidgetItem* item = gridMembers->item(r, column);
        // A tick cell has no text, so the model's flag is compared instead: "1" finds the first
        // ticked member, "0" the first one not ticked.
        const QString value = column == cCheck ? QString::number(model_.Members().at(r).selected ? 1 : 0)
                                               : (item ? item->text() : QString());
        if (value.compare(wanted, Qt::CaseInsensitive) == 0) {
            gridMembers->setCurrentCell(r, column);
            gridMembers->scrollToItem(gridMembers->item(r, column));
            return;
        }
    }
    plainBox(QStringLiteral("找不到匹配的纪录!"));
}

// Copies the list's year and the member's card into the panel and runs the same query as its
// button. The name is cleared so that the card alone picks the patient.
void TFRMMZSF_DWJK00::showDetailFor(int row) {
    if (row < 0 || row >= model_.Members().size()) return;
    Edit_nf00->setText(Edit_nf->text());
    Edit_kh00->setText(model_.Members().at(row).card);
    Edit_xm00->clear();
    DetailQueryClick();
}

void TFRMMZSF_DWJK00::DetailQueryClick() {
    // Cleared before the read, so a failure or a "not found" message leaves an empty grid and not
    // the bookings of the patient shown before.
    gridDetail->setRowCount(0);
    QList<TUnitHistoryRow> rows;
    QString message;
    try {
        message = model_.History(Edit_nf00->text(), Edit_kh00->text(), Edit_xm00->text(), rows);
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("提示"), QStringLiteral("系统操作失败!"), e.message());
        return;
    }
    if (!message.isEmpty()) {
        plainBox(message);
        Edit_kh00->setFocus();
        return;
    }
    gridDetail->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        gridDetail->setItem(r, 0, MakeListCell(rows.at(r).card));
        gridDetail->setItem(r, 1, MakeListCell(rows.at(r).name));
        gridDetail->setItem(r, 2, MakeListCell(rows.at(r).time));
        gridDetail->setItem(r, 3, MakeListCell(rows.at(r).amount.toString(2), true));
    }
    gridDetail->resizeColumnsToContents();
}

// Registers a factory under the class name. The request is not used, and the window is made
// without an MDI area.
KAVREL_REGISTER_WINDOW(TFRMMZSF_DWJK00, [](const TWindowRequest&) -> QWidget* { return new TFRMMZSF_DWJK00; });
