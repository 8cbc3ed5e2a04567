/*
 * Puts four windows on the public-medical data: grouping invoices into sheets, searching merged
 * sheets, and maintaining sheet categories and certificate headers. The main grids mirror a list
 * row by row, and handlers use the grid's row as the index into that list, so list and grid have
 * to be refilled together. Refilling a grid that has a change handler is done with its signals
 * blocked, and dependent fields are then updated by hand where needed. The windows share the DBHis
 * connection and commit after reading to end the transaction; saving goes through TGfSheetDesk and
 * TGfDictionaries.
 */
#include "insurance/gfsheetwindows.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/bookingsheet.h"
#include "printing/gridreport.h"
#include "printing/printgrid.h"
#include "reports/handincutoff.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

QPushButton* gfButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QDateEdit* gfDatePicker(QWidget* parent, const char* name) {
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

// setItem hands the cell to the table, which deletes the one it replaces, so refilling a row needs
// no cleanup.
void gfPut(QTableWidget* g, int row, int col, const QString& text, bool amount = false) { g->setItem(row, col, MakeListCell(text, amount)); }

// "20240501" becomes "2024-05-01"; a text of another length, an empty one included, is returned
// unchanged.
QString gfYmd(const QString& t) { return t.size() == 8 ? t.left(4) + u'-' + t.mid(4, 2) + u'-' + t.mid(6, 2) : t; }

}  // namespace

// ---- 门诊记账单管理 ----

TfrmMZSF_JZDGL0::TfrmMZSF_JZDGL0(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_JZDGL0"));
    setWindowTitle(QStringLiteral("门诊记账单管理"));
    // The factory registered below creates the window with new; Qt deletes it on close, so no
    // pointer to it may be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setKeyPreview(true);
    build();
    const QDate today = AppClock::now().date();
    dtpStart->setDate(today);
    dtpEnd->setDate(today);
    // The month limit comes from the server and is read once here; btnQueryClick checks the typed
    // month against it.
    serverMonth_ = GetServerDateText(QStringLiteral("YYYY-MM"));
    edHBYF->setText(serverMonth_);
    Desk.maximum = TGfSheetDesk::LoadMaximum();
    for (const TGfCategory& c : TGfSheetDesk::LoadCategories()) cbJZDLB->addItem(c.name, c.code);
    dm().DBHis.commit();
    // Only the selection is noted, nothing is listed yet: the lists stay empty until a query, a
    // category change or a certificate number fills them.
    Desk.queriedCategory = selectedCategory();
    Desk.queriedMonth = edHBYF->text();
    showLists();
    // Connected last, since adding the first item to the box already changes its index and would
    // run a full reload.
    connect(cbJZDLB, &QComboBox::currentIndexChanged, this, &TfrmMZSF_JZDGL0::CategoryChanged);
}

void TfrmMZSF_JZDGL0::build() {
    auto* root = new QVBoxLayout(this);
    auto* query = new QGroupBox(QStringLiteral("查询门诊发票信息"), this);
    auto* ql = new QHBoxLayout(query);
    dtpStart = gfDatePicker(query, "dtpStart");
    dtpEnd = gfDatePicker(query, "dtpEnd");
    lcCZY = new TInputEditBDE(query);
    lcCZY->setObjectName(QStringLiteral("lcCZY"));
    lcCZY->setQueryOption(OperatorLookupOption());
    lcCZY->setDataBaseName(QStringLiteral("His_DB"));
    // A row limit of 0 or less falls back to 30.
    lcCZY->TakeOperatorDefaults(LoadedParameters.RTNRUM > 0 ? LoadedParameters.RTNRUM : 30);
    lcCZY->setMinimumWidth(120);
    edHBYF = new QLineEdit(query);
    edHBYF->setObjectName(QStringLiteral("edHBYF"));
    // The mask admits digits but does not demand them, so the text may still be something like
    // "2024-"; MonthError catches that.
    edHBYF->setInputMask(QStringLiteral("0000-00"));
    edHBYF->setMaximumWidth(90);
    btnQuery = gfButton(query, "btnQuery", QStringLiteral("查询(&U)"));
    btnExit = gfButton(query, "btnExit", QStringLiteral("退出(&X)"));
    ql->addWidget(new QLabel(QStringLiteral("操作日期"), query));
    ql->addWidget(dtpStart);
    ql->addWidget(new QLabel(QStringLiteral("至"), query));
    ql->addWidget(dtpEnd);
    ql->addWidget(new QLabel(QStringLiteral("操作员"), query));
    ql->addWidget(lcCZY);
    ql->addWidget(new QLabel(QStringLiteral("合并月份"), query));
    ql->addWidget(edHBYF);
    ql->addWidget(btnQuery);
    ql->addStretch(1);
    ql->addWidget(btnExit);
    root->addWidget(query);

    auto* mid = new QHBoxLayout;
    mid->addWidget(new QLabel(QStringLiteral("记帐单类别："), this));
    cbJZDLB = new QComboBox(this);
    cbJZDLB->setObjectName(QStringLiteral("cbJZDLB"));
    cbJZDLB->setMinimumWidth(160);
    mid->addWidget(cbJZDLB);
    mid->addSpacing(20);
    mid->addWidget(new QLabel(QStringLiteral("公医证号:"), this));
    edGFZH = new QLineEdit(this);
    edGFZH->setObjectName(QStringLiteral("edGFZH"));
    mid->addWidget(edGFZH);
    mid->addStretch(1);
    root->addLayout(mid);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("可选发票列表:"), this));
    lbKXFPS = new QLabel(this);
    lbKXFPS->setObjectName(QStringLiteral("lbKXFPS"));
    top->addWidget(lbKXFPS);
    top->addStretch(1);
    root->addLayout(top);
    dgKXFP = MakeListGrid(this, "dgKXFP",
                          {QStringLiteral("标志"), QStringLiteral("流水号"), QStringLiteral("票据序号"), QStringLiteral("病历号"),
                           QStringLiteral("挂号号"), QStringLiteral("病人姓名"), QStringLiteral("性别"), QStringLiteral("公费证号"),
                           QStringLiteral("金额"), QStringLiteral("操作员"), QStringLiteral("操作日期"), QStringLiteral("操作时间")});
    root->addWidget(dgKXFP, 1);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("选中发票列表:"), this));
    lbXZFPS = new QLabel(this);
    lbXZFPS->setObjectName(QStringLiteral("lbXZFPS"));
    bar->addWidget(lbXZFPS);
    lbZH = new QLabel(QStringLiteral("(第 1 组)"), this);
    lbZH->setObjectName(QStringLiteral("lbZH"));
    bar->addWidget(lbZH);
    bar->addStretch(1);
    btnRemove = gfButton(this, "btnRemove", QStringLiteral("撤消(&D)"));
    btnAdd = gfButton(this, "btnAdd", QStringLiteral("添加(&A)"));
    btnMerge = gfButton(this, "btnMerge", QStringLiteral("发票合并"));
    btnBatch = gfButton(this, "btnBatch", QStringLiteral("批量添加(&B)"));
    for (QPushButton* b : {btnRemove, btnAdd, btnMerge, btnBatch}) bar->addWidget(b);
    btnRemove->setFocusPolicy(Qt::NoFocus);  // a click leaves the focus in the group list it acts on
    root->addLayout(bar);
    dgXZFP = MakeListGrid(this, "dgXZFP",
                          {QStringLiteral("序号"), QStringLiteral("流水号"), QStringLiteral("票据序号"), QStringLiteral("病历号"),
                           QStringLiteral("挂号号"), QStringLiteral("病人姓名"), QStringLiteral("公医证号"), QStringLiteral("性别"),
                           QStringLiteral("操作日期"), QStringLiteral("操作时间"), QStringLiteral("操作员"), QStringLiteral("金额")});
    root->addWidget(dgXZFP, 1);
    // each column at its contents' width: 金额 stays beside its row
    for (QTableWidget* g : {dgKXFP, dgXZFP}) g->horizontalHeader()->setStretchLastSection(false);

    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_JZDGL0::btnQueryClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmMZSF_JZDGL0::btnAddClick);
    connect(btnBatch, &QPushButton::clicked, this, &TfrmMZSF_JZDGL0::btnBatchClick);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmMZSF_JZDGL0::btnRemoveClick);
    connect(btnMerge, &QPushButton::clicked, this, &TfrmMZSF_JZDGL0::btnMergeClick);
    connect(edGFZH, &QLineEdit::returnPressed, this, &TfrmMZSF_JZDGL0::CertEntered);
    // Column 0 holds the tick box, where two quick clicks toggle the tick and must not add the
    // invoice.
    connect(dgKXFP, &QTableWidget::cellDoubleClicked, this, [this](int, int c) {
        if (c != 0) btnAddClick();
    });
    connect(dgXZFP, &QTableWidget::cellDoubleClicked, this, [this] { btnRemoveClick(); });
    // Keeps the tick in the desk's list, where AddTicked reads it. The row check covers a change
    // that arrives while grid and list differ in length.
    connect(dgKXFP, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
        if (i->column() == 0 && i->row() < Desk.available.size()) Desk.available[i->row()].ticked = i->checkState() == Qt::Checked;
    });
    connect(btnExit, &QPushButton::clicked, this, [this] {
        if (AskYesNo(QStringLiteral("确定退出门诊记账单管理吗?"), QStringLiteral("退出确认"))) close();
    });
    auto* f7 = new QShortcut(QKeySequence(Qt::Key_F7), this);
    connect(f7, &QShortcut::activated, edGFZH, qOverload<>(&QWidget::setFocus));
}

// 0 stands for no category; the code is the item's data, not its position.
qint64 TfrmMZSF_JZDGL0::selectedCategory() const { return cbJZDLB->currentIndex() < 0 ? 0 : cbJZDLB->currentData().toLongLong(); }

// The certificate comes as an argument instead of from edGFZH, so that an ordinary reload is not
// narrowed by what stands in that field.
TGfFilter TfrmMZSF_JZDGL0::filter(const QString& cert) const {
    return TGfFilter{dtpStart->date(), dtpEnd->date(), lcCZY->text(), cert};
}

// Names the category that was queried, not the one chosen now. If the box holds no such entry, the
// name in the message is empty.
bool TfrmMZSF_JZDGL0::categoryChangedBox() {
    int at = cbJZDLB->findData(Desk.queriedCategory);
    ShowInfoBox(TGfSheetDesk::ChangedCategoryText(at < 0 ? QString() : cbJZDLB->itemText(at)));
    return true;
}

// The order matters: LoadOpenSheet sets the sheet and group that ListAvailable works with, and
// GroupLabel needs the same two and runs a query of its own, so the commit follows it.
void TfrmMZSF_JZDGL0::reload() {
    Desk.LoadOpenSheet();
    Desk.ListAvailable(filter());
    lbZH->setText(u'(' + Desk.GroupLabel() + u')');
    dm().DBHis.commit();  // the reads end here
    showLists();
}

void TfrmMZSF_JZDGL0::showLists() {
    // Creating the tick cells would fire itemChanged and write into Desk.available while it is
    // being shown.
    QSignalBlocker block(dgKXFP);
    dgKXFP->setRowCount(static_cast<int>(Desk.available.size()));
    for (int r = 0; r < dgKXFP->rowCount(); ++r) {
        const TGfInvoice& i = Desk.available[r];
        auto* tick = new QTableWidgetItem(i.ticked ? QStringLiteral("Y") : QStringLiteral("N"));
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        tick->setCheckState(i.ticked ? Qt::Checked : Qt::Unchecked);
        dgKXFP->setItem(r, 0, tick);
        const QStringList cells{QString::number(i.id), i.serial, i.recordNo, i.regNo, i.name, i.sex, i.certNo,
                                i.amount.toString(2), i.operatorName, gfYmd(i.date), i.time};
        // The tick takes column 0, so cell c lands in column c + 1; the amount is cell 7 and grid
        // column 8.
        for (int c = 0; c < cells.size(); ++c) gfPut(dgKXFP, r, c + 1, cells[c], c == 7);
    }
    dgXZFP->setRowCount(static_cast<int>(Desk.group.size()));
    for (int r = 0; r < dgXZFP->rowCount(); ++r) {
        const TGfInvoice& i = Desk.group[r];
        // Here the first cell is a running number, which counts from 1 and shifts when an earlier
        // row is removed.
        const QStringList cells{QString::number(r + 1), QString::number(i.id), i.serial, i.recordNo, i.regNo, i.name, i.certNo,
                                i.sex, gfYmd(i.date), i.time, i.operatorName, i.amount.toString(2)};
        for (int c = 0; c < cells.size(); ++c) gfPut(dgXZFP, r, c, cells[c], c == 11);
    }
    for (QTableWidget* g : {dgKXFP, dgXZFP}) g->resizeColumnsToContents();  // ids, record numbers and dates whole
    lbKXFPS->setText(QStringLiteral("共%1张").arg(Desk.available.size()));
    lbXZFPS->setText(QStringLiteral("共%1张 ").arg(Desk.group.size()));
    btnAdd->setEnabled(!Desk.available.isEmpty());
}

void TfrmMZSF_JZDGL0::btnQueryClick() {
    const QString wrong = TGfSheetDesk::MonthError(edHBYF->text(), serverMonth_);
    if (!wrong.isEmpty()) {
        ShowInfoBox(wrong);
        edHBYF->setFocus();
        return;
    }
    // Picked invoices are saved before the query replaces them. This must precede the assignments
    // below, because Save files the group under the category and month queried before; a failed
    // save stops the query and keeps the group.
    if (!Desk.group.isEmpty() && Desk.unsaved) {
        const TGfSaveResult r = Desk.Save(LoginSession.OperatorId);
        if (!r.ok) {
            ShowWarningBox(r.message);
            return;
        }
    }
    Desk.currentSheet = -1;
    Desk.queriedCategory = selectedCategory();
    Desk.queriedMonth = edHBYF->text();
    reload();
}

void TfrmMZSF_JZDGL0::btnAddClick() {
    const QString r = Desk.AddOne(dgKXFP->currentRow(), selectedCategory());
    // "\x01" is the desk's sign for a changed category. The other refusals are told apart by their
    // first characters, so rewording a text in the desk that begins with 请在 also changes which box
    // appears.
    if (r == u"\x01") categoryChangedBox();
    else if (r.startsWith(QStringLiteral("请在"))) ShowCaptionedBox(QStringLiteral("提示"), r, IconInformation);
    else if (!r.isEmpty()) ShowInfoBox(r);
    // AddOne may have read the invoice again; the commit ends that read.
    dm().DBHis.commit();
    showLists();
}

// Needs no commit, as AddTicked works on the lists in memory and does not touch the database.
void TfrmMZSF_JZDGL0::btnBatchClick() {
    const QString r = Desk.AddTicked(selectedCategory());
    if (r == u"\x01") categoryChangedBox();
    else if (r.startsWith(QStringLiteral("请在"))) ShowCaptionedBox(QStringLiteral("提示"), r, IconInformation);
    else if (!r.isEmpty()) ShowInfoBox(r);
    showLists();
}

// Hands the desk -1 when no row of the group list is picked, which it answers with the request to
// pick one. A successful removal has queried the candidates again, hence the commit.
void TfrmMZSF_JZDGL0::btnRemoveClick() {
    // only a row picked in the group list itself, which still has the focus
    const int row = dgXZFP->hasFocus() && dgXZFP->selectionModel()->hasSelection() ? dgXZFP->currentRow() : -1;
    const QString r = Desk.Remove(row, selectedCategory());
    if (r == u"\x01") categoryChangedBox();
    else if (!r.isEmpty()) ShowCaptionedBox(QStringLiteral("提示"), r, IconInformation);
    dm().DBHis.commit();
    showLists();
}

void TfrmMZSF_JZDGL0::btnMergeClick() {
    if (merging_) return;  // a double click merges once
    // Save files the group under the queried month and category, so fields that now show something
    // else are refused here instead of merging under values the user no longer sees.
    if (edHBYF->text() != Desk.queriedMonth) {
        ShowInfoBox(TGfSheetDesk::ChangedMonthText(Desk.queriedMonth));
        return;
    }
    if (selectedCategory() != Desk.queriedCategory) {
        categoryChangedBox();
        return;
    }
    if (Desk.group.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请先选择要分组的门诊发票后再进行本操作!"), IconInformation);
        return;
    }
    if (!AskYesNo(QStringLiteral("确定要合并记账单吗?"), QStringLiteral("打印确认"))) return;
    // Set after the question, so that answering no leaves the window usable; flag and button are
    // restored at the end after a saved and a refused merge alike.
    merging_ = true;
    btnMerge->setEnabled(false);
    const TGfSaveResult r = Desk.Save(LoginSession.OperatorId);
    if (!r.ok) {
        ShowWarningBox(QStringLiteral("发票合并时发生错误!") + r.message);
    } else {
        try {
            PrintPublicBookingSheet(r.sheet);
        } catch (const EDatabaseError& e) {
            // the sheet is saved: the booking sheet can be printed again from the sheet query
            ShowWarningBox(QStringLiteral("记帐单(第%1组)已保存,打印时发生错误!").arg(r.group) + e.message());
        }
        // A sheet that is not full yet comes straight back as the open sheet, so its invoices can
        // appear in the group again after merging. After a failed save the lists stay for another
        // try.
        Desk.currentSheet = -1;
        reload();
    }
    btnMerge->setEnabled(true);
    merging_ = false;
}

// Drops picks that were not saved: clearing the flag keeps the next query from saving the list
// loaded here. The month stays the one last queried, whatever edHBYF shows.
void TfrmMZSF_JZDGL0::CategoryChanged() {
    Desk.currentSheet = -1;
    Desk.unsaved = false;
    Desk.queriedCategory = selectedCategory();
    reload();
}

// The listing is narrowed once: the desk forgets the prefix, so a later removal lists without it.
// Ticks made before are lost with the old list.
void TfrmMZSF_JZDGL0::CertEntered() {
    Desk.ListAvailable(filter(edGFZH->text()));
    dm().DBHis.commit();
    edGFZH->clear();
    showLists();
    dgKXFP->setFocus();
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_JZDGL0, [](const TWindowRequest&) { return new TfrmMZSF_JZDGL0; });

// ---- 门诊记帐单查询 ----

TfrmMZSF_MZJZDCX::TfrmMZSF_MZJZDCX(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_MZJZDCX"));
    setWindowTitle(QStringLiteral("门诊记帐单查询"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    dtpStart = gfDatePicker(this, "dtpStart");
    dtpEnd = gfDatePicker(this, "dtpEnd");
    tmStart = new QTimeEdit(QTime(0, 0), this);
    tmStart->setObjectName(QStringLiteral("tmStart"));
    tmEnd = new QTimeEdit(QTime(23, 59, 59), this);
    tmEnd->setObjectName(QStringLiteral("tmEnd"));
    for (QTimeEdit* t : {tmStart, tmEnd}) t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    btnQuery = gfButton(this, "btnQuery", QStringLiteral("查询(&U)"));
    btnPrint = gfButton(this, "btnPrint", QStringLiteral("打  印"));
    // Printing takes the grid, so it waits for a query that finds something.
    btnPrint->setEnabled(false);
    btnExit = gfButton(this, "btnExit", QStringLiteral("退出(&X)"));
    top->addWidget(new QLabel(QStringLiteral("合并日期"), this));
    top->addWidget(dtpStart);
    top->addWidget(tmStart);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(dtpEnd);
    top->addWidget(tmEnd);
    top->addWidget(btnQuery);
    top->addStretch(1);
    top->addWidget(btnPrint);
    top->addWidget(btnExit);
    root->addLayout(top);
    root->addWidget(new QLabel(QStringLiteral("记帐单列表:"), this));
    dgJZD = MakeListGrid(this, "dgJZD",
                         {QStringLiteral("记帐单名称"), QStringLiteral("记帐单号"), QStringLiteral("合并日期"), QStringLiteral("合并时间"),
                          QStringLiteral("操作人"), QStringLiteral("发票年月"), QStringLiteral("组 号")});
    root->addWidget(dgJZD, 1);
    auto* lower = new QHBoxLayout;
    auto* items = new QGroupBox(QStringLiteral("记帐单明细"), this);
    auto* il = new QVBoxLayout(items);
    dgMX = MakeListGrid(items, "dgMX", {QStringLiteral("项目名称"), QStringLiteral("项目金额"), QStringLiteral("自付金额"), QStringLiteral("记帐金额")});
    lbMXHJ = new QLabel(items);
    lbMXHJ->setObjectName(QStringLiteral("lbMXHJ"));
    il->addWidget(dgMX);
    il->addWidget(lbMXHJ);
    auto* invs = new QGroupBox(QStringLiteral("发票明细"), this);
    auto* fl = new QVBoxLayout(invs);
    dgFP = MakeListGrid(invs, "dgFP",
                        {QStringLiteral("票据序号"), QStringLiteral("病人姓名"), QStringLiteral("性别"), QStringLiteral("合计金额"),
                         QStringLiteral("自付金额"), QStringLiteral("记帐金额")});
    lbFPHJ = new QLabel(invs);
    lbFPHJ->setObjectName(QStringLiteral("lbFPHJ"));
    fl->addWidget(dgFP);
    fl->addWidget(lbFPHJ);
    lower->addWidget(items);
    lower->addWidget(invs);
    root->addLayout(lower, 1);
    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_MZJZDCX::btnQueryClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmMZSF_MZJZDCX::btnPrintClick);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    // Fires when the current cell moves, also within a row, in which case the same details are
    // read again.
    connect(dgJZD, &QTableWidget::currentCellChanged, this, &TfrmMZSF_MZJZDCX::SheetChanged);
    // The two time fields supply the presets, 00:00:00 and 23:59:59, for the case without cut-off
    // rows. The commit below ends the reads of this call and the next.
    const auto period = TGfSheetQuery::DefaultPeriod(AppClock::now().date(), tmStart->time(), tmEnd->time());
    const bool byCutoff = HasOutpatientCutoffs();
    dm().DBHis.commit();
    dtpStart->setDate(period.first.date());
    tmStart->setTime(period.first.time());
    dtpEnd->setDate(period.second.date());
    tmEnd->setTime(period.second.time());
    // Connected after the fields are set; otherwise the default dates would trigger DateChanged
    // and its look-ups. The start lies one second after the cut-off and the end on it, hence 1 and
    // 0.
    if (byCutoff) {
        // a date changed later follows that day's cut-off; what was listed no longer matches the period
        connect(dtpStart, &QDateEdit::dateChanged, this, [this] { DateChanged(dtpStart, tmStart, 1); });
        connect(dtpEnd, &QDateEdit::dateChanged, this, [this] { DateChanged(dtpEnd, tmEnd, 0); });
    }
}

// A day without a valid cut-off leaves the time as it was. With a cut-off of 17:00:00 the start
// becomes 17:00:01; 23:59:59 wraps to 00:00:00 on the same date.
void TfrmMZSF_MZJZDCX::DateChanged(QDateEdit* date, QTimeEdit* time, int afterCutoff) {
    const QDateTime cutoff = GetHandInCutoffTime(date);
    dm().DBHis.commit();
    if (cutoff.isValid()) time->setTime(cutoff.time().addSecs(afterCutoff));
    btnPrint->setEnabled(false);
}

void TfrmMZSF_MZJZDCX::btnQueryClick() {
    sheets_ = TGfSheetQuery::Sheets(QDateTime(dtpStart->date(), tmStart->time()), QDateTime(dtpEnd->date(), tmEnd->time()));
    dm().DBHis.commit();
    if (sheets_.isEmpty()) {
        // sheets_ is empty by now, so a SheetChanged set off by removing rows returns at once.
        dgJZD->setRowCount(0);
        dgMX->setRowCount(0);
        dgFP->setRowCount(0);
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统查找不到满足条件的门诊记帐单！"), IconInformation);
        return;
    }
    // Signals stay off to the end of the method, so choosing the first cell does not load the
    // details; the explicit call does it, once.
    QSignalBlocker block(dgJZD);
    dgJZD->setRowCount(static_cast<int>(sheets_.size()));
    for (int r = 0; r < sheets_.size(); ++r) {
        const TGfSheetListRow& s = sheets_[r];
        const QStringList cells{s.name, QString::number(s.sheet), gfYmd(s.date), s.time, s.operatorName, s.month, QString::number(s.group)};
        for (int c = 0; c < cells.size(); ++c) gfPut(dgJZD, r, c, cells[c]);
    }
    btnPrint->setEnabled(true);
    dgJZD->setCurrentCell(0, 0);
    SheetChanged();
}

void TfrmMZSF_MZJZDCX::SheetChanged() {
    const int r = dgJZD->currentRow();
    if (r < 0 || r >= sheets_.size()) return;
    const QList<TGfSheetItemRow> items = TGfSheetQuery::Items(sheets_[r].sheet);
    const QList<TGfSheetInvoiceRow> invoices = TGfSheetQuery::Invoices(sheets_[r].sheet);
    dm().DBHis.commit();
    // The totals add the rows' own figures; the booked total is summed too, not computed from the
    // other two.
    Money a, s, b;
    dgMX->setRowCount(static_cast<int>(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        gfPut(dgMX, i, 0, items[i].name);
        gfPut(dgMX, i, 1, items[i].amount.toString(2), true);
        gfPut(dgMX, i, 2, items[i].selfPay.toString(2), true);
        gfPut(dgMX, i, 3, items[i].booked.toString(2), true);
        a += items[i].amount;
        s += items[i].selfPay;
        b += items[i].booked;
    }
    lbMXHJ->setText(QStringLiteral("合计  %1  %2  %3").arg(a.toString(2), s.toString(2), b.toString(2)));
    Money ta, ts, tb;
    dgFP->setRowCount(static_cast<int>(invoices.size()));
    for (int i = 0; i < invoices.size(); ++i) {
        const TGfSheetInvoiceRow& v = invoices[i];
        gfPut(dgFP, i, 0, v.serial);
        gfPut(dgFP, i, 1, v.name);
        gfPut(dgFP, i, 2, v.sex);
        gfPut(dgFP, i, 3, v.total.toString(2), true);
        gfPut(dgFP, i, 4, v.selfPay.toString(2), true);
        gfPut(dgFP, i, 5, v.booked.toString(2), true);
        ta += v.total;
        ts += v.selfPay;
        tb += v.booked;
    }
    // The first arg fills %1 with the number of invoices; the second fills the three markers left,
    // %2 to %4, in one pass.
    lbFPHJ->setText(QStringLiteral("合计  %1  %2  %3  %4").arg(invoices.size()).arg(ta.toString(2), ts.toString(2), tb.toString(2)));
}

void TfrmMZSF_MZJZDCX::btnPrintClick() {
    const QString period = dtpStart->date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' + tmStart->time().toString(QStringLiteral("HH:mm:ss")) +
                           QStringLiteral(" 至 ") + dtpEnd->date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
                           tmEnd->time().toString(QStringLiteral("HH:mm:ss"));
    PrintGrid(dgJZD, LoginSession.HospitalShortName + QStringLiteral("门诊记帐单报表"), QStringLiteral("统计时间:") + period,
              QStringLiteral("打 印 人: ") + LoginSession.OperatorName + QStringLiteral("   打印时间:") +
                  AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")),
              QString());
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_MZJZDCX, [](const TWindowRequest&) { return new TfrmMZSF_MZJZDCX; });

// ---- 公医病人记帐单维护 ----

TfrmMZSF_GYJZDWH::TfrmMZSF_GYJZDWH(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_GYJZDWH"));
    setWindowTitle(QStringLiteral("公医病人记帐单维护"));
    setAttribute(Qt::WA_DeleteOnClose);
    setKeyPreview(true);
    auto* root = new QHBoxLayout(this);
    dgJZD = MakeListGrid(this, "dgJZD", {QStringLiteral("记帐单名称"), QStringLiteral("拼音编码"), QStringLiteral("五笔编码")});
    root->addWidget(dgJZD, 1);
    auto* right = new QVBoxLayout;
    auto* form = new QGridLayout;
    edJZDMC = new QLineEdit(this);
    edJZDMC->setObjectName(QStringLiteral("edJZDMC"));
    edJZDPY = new QLineEdit(this);
    edJZDPY->setObjectName(QStringLiteral("edJZDPY"));
    edJZDWB = new QLineEdit(this);
    edJZDWB->setObjectName(QStringLiteral("edJZDWB"));
    form->addWidget(new QLabel(QStringLiteral("记账单名称:"), this), 0, 0);
    form->addWidget(edJZDMC, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("记账单拼音:"), this), 1, 0);
    form->addWidget(edJZDPY, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("记账单五笔:"), this), 2, 0);
    form->addWidget(edJZDWB, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("病人类别  ："), this), 3, 0, Qt::AlignTop);
    clbBRLB = new QListWidget(this);
    clbBRLB->setObjectName(QStringLiteral("clbBRLB"));
    form->addWidget(clbBRLB, 3, 1);
    right->addLayout(form, 1);
    auto* buttons = new QGridLayout;
    btnAdd = gfButton(this, "btnAdd", QStringLiteral("增加(&A)"));
    btnDelete = gfButton(this, "btnDelete", QStringLiteral("删除(&D)"));
    btnSave = gfButton(this, "btnSave", QStringLiteral("保存(&S)"));
    btnRefresh = gfButton(this, "btnRefresh", QStringLiteral("刷新(&R)"));
    btnExit = gfButton(this, "btnExit", QStringLiteral("退出(&X)"));
    btnPrint = gfButton(this, "btnPrint", QStringLiteral("打印(&P)"));
    btnEdit = gfButton(this, "btnEdit", QStringLiteral("修改(&U)"));
    int i = 0;
    // i / 2 and i % 2 lay the buttons out in two columns: the fourth one, i = 3, lands in row 1,
    // column 1. The comma keeps the increment within the loop's single statement.
    for (QPushButton* b : {btnAdd, btnEdit, btnSave, btnDelete, btnRefresh, btnPrint, btnExit}) buttons->addWidget(b, i / 2, i % 2), ++i;
    right->addLayout(buttons);
    root->addLayout(right);
    // Read once, and the check list is filled in the same order. checkedKinds and rowChanged rely
    // on item i being kinds_[i], so neither may be sorted or refilled alone.
    kinds_ = TGfDictionaries::LoadKinds();
    for (const TGfPatientKind& k : kinds_) {
        auto* item = new QListWidgetItem(k.name, clbBRLB);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    connect(btnAdd, &QPushButton::clicked, this, &TfrmMZSF_GYJZDWH::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmMZSF_GYJZDWH::btnSaveClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmMZSF_GYJZDWH::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmMZSF_GYJZDWH::btnDeleteClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmMZSF_GYJZDWH::btnRefreshClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmMZSF_GYJZDWH::btnPrintClick);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    connect(edJZDMC, &QLineEdit::editingFinished, this, &TfrmMZSF_GYJZDWH::NameLeft);
    connect(dgJZD, &QTableWidget::currentCellChanged, this, &TfrmMZSF_GYJZDWH::rowChanged);
    load(0);
}

// Refills the grid and selects `row`, pulled into range: with 5 rows, 9 selects row 4 and -1
// selects row 0. Signals are blocked throughout, so rowChanged is called by hand, once, also when
// the table is empty.
void TfrmMZSF_GYJZDWH::load(int row) {
    rows_ = TGfDictionaries::LoadCategories();
    dm().DBHis.commit();
    QSignalBlocker block(dgJZD);
    dgJZD->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        gfPut(dgJZD, r, 0, rows_[r].name);
        gfPut(dgJZD, r, 1, rows_[r].pinyin);
        gfPut(dgJZD, r, 2, rows_[r].wubi);
    }
    const bool any = !rows_.isEmpty();
    for (QPushButton* b : {btnPrint, btnDelete, btnSave, btnEdit}) b->setEnabled(any);
    if (any) dgJZD->setCurrentCell(qBound(0, row, static_cast<int>(rows_.size()) - 1), 0);
    rowChanged();
}

// Returns to edit mode whichever row is reached, so an addition under way ends here. The ticks are
// cleared first because the loop below only sets them. A kind matches by code and fee class
// together, so the same code under another fee class is not ticked.
void TfrmMZSF_GYJZDWH::rowChanged() {
    const int r = dgJZD->currentRow();
    for (int i = 0; i < clbBRLB->count(); ++i) clbBRLB->item(i)->setCheckState(Qt::Unchecked);
    Mode = QStringLiteral("2");
    if (r < 0 || r >= rows_.size()) return;
    edJZDMC->setText(rows_[r].name);
    edJZDPY->setText(rows_[r].pinyin);
    edJZDWB->setText(rows_[r].wubi);
    for (int i = 0; i < kinds_.size(); ++i)
        for (const TGfPatientKind& k : rows_[r].kinds)
            if (k.code == kinds_[i].code && k.feeClass == kinds_[i].feeClass) clbBRLB->item(i)->setCheckState(Qt::Checked);
}

QList<TGfPatientKind> TfrmMZSF_GYJZDWH::checkedKinds() const {
    QList<TGfPatientKind> out;
    for (int i = 0; i < clbBRLB->count(); ++i)
        if (clbBRLB->item(i)->checkState() == Qt::Checked) out << kinds_[i];
    return out;
}

// Runs on Enter and when the field loses focus. Codes already typed are kept; the look-up is
// skipped without a name or when both codes are filled.
void TfrmMZSF_GYJZDWH::NameLeft() {
    if (edJZDMC->text().trimmed().isEmpty() || (!edJZDPY->text().trimmed().isEmpty() && !edJZDWB->text().trimmed().isEmpty())) return;
    const auto codes = TGfDictionaries::InputCodes(edJZDMC->text());
    dm().DBHis.commit();
    if (edJZDPY->text().trimmed().isEmpty()) edJZDPY->setText(codes.first);
    if (edJZDWB->text().trimmed().isEmpty()) edJZDWB->setText(codes.second);
}

void TfrmMZSF_GYJZDWH::btnAddClick() {
    if (Mode == u"1" && !edJZDMC->text().trimmed().isEmpty() &&
        AskYesNo(QStringLiteral("您刚才添加的内容未保存，是否要保存？"), QStringLiteral("添加确认")))
        btnSaveClick();
    edJZDMC->clear();
    edJZDPY->clear();
    edJZDWB->clear();
    for (int i = 0; i < clbBRLB->count(); ++i) clbBRLB->item(i)->setCheckState(Qt::Unchecked);
    // The mode is set after the earlier entry was saved: saving reloads the grid, and rowChanged
    // puts the mode back to "2".
    Mode = QStringLiteral("1");
    // load() turns this button off for an empty table, where the first category could otherwise
    // not be saved.
    btnSave->setEnabled(true);
    edJZDMC->setFocus();
}

// Saving, editing and deleting meet here, told apart by Mode, so deleting also needs at least one
// ticked kind.
void TfrmMZSF_GYJZDWH::write() {
    const QList<TGfPatientKind> kinds = checkedKinds();
    if (kinds.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该记帐单所包含的病人类别不能为空,请重新选择！"), IconInformation);
        clbBRLB->setFocus();
        return;
    }
    const int r = dgJZD->currentRow();
    // An addition has no code yet and passes 0, as does a missing or out-of-range row.
    const qint64 code = Mode == u"1" || r < 0 || r >= rows_.size() ? 0 : rows_[r].code;
    const TGfWriteResult w = TGfDictionaries::WriteCategory(Mode, code, edJZDMC->text(), edJZDPY->text(), edJZDWB->text(), kinds);
    if (!w.ok) {
        ShowDetailMessage(QStringLiteral("操作失败"), w.message, w.detail);
        return;
    }
    // Copied because load() ends in rowChanged, which sets Mode to "2".
    const QString mode = Mode;
    // The old row count is the index of one more row: 5 categories before, row 5 after the
    // addition. It is taken before load() replaces rows_.
    load(mode == u"1" ? static_cast<int>(rows_.size()) : r);
    if (mode == u"1") dgJZD->setCurrentCell(dgJZD->rowCount() - 1, 0);
}

void TfrmMZSF_GYJZDWH::btnSaveClick() {
    if (edJZDMC->text().trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("请先输入记账单名称!"), IconInformation);
        edJZDMC->setFocus();
        return;
    }
    write();
}

// Writes the fields to the current row, also when an addition was begun, as the mode is forced
// first.
void TfrmMZSF_GYJZDWH::btnEditClick() {
    Mode = QStringLiteral("2");
    btnSaveClick();
}

void TfrmMZSF_GYJZDWH::btnDeleteClick() {
    Mode = QStringLiteral("3");
    write();
    // A refused write returns without a reload, so the mode has to be put back here.
    Mode = QStringLiteral("2");
}

// Enter walks from the grid through name, pinyin and wubi to the kinds, and a blank name holds the
// focus where it is. Up and Down outside the grid change the grid's row. A key dealt with here is
// set to 0.
void TfrmMZSF_GYJZDWH::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    auto* w = qobject_cast<QWidget*>(sender);
    // The sender may be a child of the table, such as its cell area, and that counts as the grid
    // too.
    const bool inGrid = w && (w == dgJZD || dgJZD->isAncestorOf(w));
    if (IsEnterKey(key)) {
        QWidget* next = nullptr;
        if (inGrid) next = edJZDMC;
        else if (w == edJZDMC && !edJZDMC->text().trimmed().isEmpty()) next = edJZDPY;
        else if (w == edJZDPY) next = edJZDWB;
        else if (w == edJZDWB) next = clbBRLB;
        if (next) {
            key = 0;
            next->setFocus();
        }
        return;
    }
    if ((key != Qt::Key_Up && key != Qt::Key_Down) || inGrid || !w || !isAncestorOf(w)) return;
    const int step = key == Qt::Key_Down ? 1 : -1;
    key = 0;
    // Moving on overwrites the fields, so the user is asked first: for an addition whenever a name
    // is typed, for an edit when one of the three texts differs from the loaded row.
    if (btnSave->isEnabled() && !edJZDMC->text().trimmed().isEmpty()) {
        const int r = dgJZD->currentRow();
        const bool changed = r >= 0 && r < rows_.size() &&
                             (edJZDMC->text() != rows_[r].name || edJZDPY->text() != rows_[r].pinyin || edJZDWB->text() != rows_[r].wubi);
        if (Mode == u"1" ? AskYesNo(QStringLiteral("您刚才添加的内容未保存，是否要保存？"), QStringLiteral("添加确认"))
                         : Mode == u"2" && changed &&
                               AskYesNo(QStringLiteral("您刚才所做的修改未保存，是否要保存？"), QStringLiteral("修改确认")))
            btnSaveClick();
    }
    // The row is read again, because saving may have reloaded the grid and moved it. On the first
    // or last row the step may lead outside, and then nothing happens.
    const int to = dgJZD->currentRow() + step;
    if (to >= 0 && to < dgJZD->rowCount()) dgJZD->setCurrentCell(to, 0);
}

void TfrmMZSF_GYJZDWH::btnRefreshClick() { load(dgJZD->currentRow()); }

void TfrmMZSF_GYJZDWH::btnPrintClick() { PrintMaintenanceList(dgJZD, windowTitle(), TListPrintOptions::Dictionary(true)); }

KAVREL_REGISTER_WINDOW(TfrmMZSF_GYJZDWH, [](const TWindowRequest&) { return new TfrmMZSF_GYJZDWH; });

// ---- 公医病人证头维护 ----

TfrmMZSF_GYBRZTWH::TfrmMZSF_GYBRZTWH(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_GYBRZTWH"));
    setWindowTitle(QStringLiteral("公医病人证头维护"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);
    dgZT = MakeListGrid(this, "dgZT", {QStringLiteral("病人类别名称"), QStringLiteral("证   头    号")});
    root->addWidget(dgZT, 1);
    auto* form = new QHBoxLayout;
    lcBRLB = new TInputEditBDE(this);
    lcBRLB->setObjectName(QStringLiteral("lcBRLB"));
    {
        // The order of these fields is the order of the values takePickerChoice reads: name at 0,
        // code at 1, fee class at 2.
        TQueryOption& o = lcBRLB->QueryOption();
        o.TableName = QStringLiteral("IC_YBBRLB");
        o.AddField(QStringLiteral("YBMC00"), QStringLiteral("病人类别"), 120);
        o.AddField(QStringLiteral("YBLB00"), QStringLiteral("编码"), 50);
        o.AddField(QStringLiteral("FBBH00"), QStringLiteral("费别"), 40);
        o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音码"), 60);
        o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔码"), 60);
        o.InputFieldBM = QStringLiteral("YBLB00");
        o.InputFieldMC = QStringLiteral("YBMC00");
        o.InputFieldPYM = QStringLiteral("PYSM00");
        o.InputFieldWBM = QStringLiteral("WBSM00");
    }
    lcBRLB->setDataBaseName(QStringLiteral("His_DB"));
    lcBRLB->TakeOperatorDefaults(LoadedParameters.RTNRUM > 0 ? LoadedParameters.RTNRUM : 30);
    edZTH = new QLineEdit(this);
    edZTH->setObjectName(QStringLiteral("edZTH"));
    form->addWidget(new QLabel(QStringLiteral("病人类别："), this));
    form->addWidget(lcBRLB, 1);
    form->addWidget(new QLabel(QStringLiteral("证   头："), this));
    form->addWidget(edZTH);
    root->addLayout(form);
    auto* buttons = new QHBoxLayout;
    btnSave = gfButton(this, "btnSave", QStringLiteral("保存(&S)"));
    btnRefresh = gfButton(this, "btnRefresh", QStringLiteral("刷新(&R)"));
    btnExit = gfButton(this, "btnExit", QStringLiteral("退出(&X)"));
    btnPrint = gfButton(this, "btnPrint", QStringLiteral("打印(&P)"));
    btnDelete = gfButton(this, "btnDelete", QStringLiteral("删除(&D)"));
    for (QPushButton* b : {btnSave, btnDelete, btnRefresh, btnPrint, btnExit}) buttons->addWidget(b);
    root->addLayout(buttons);
    // Typing makes the earlier choice void. textEdited reports the user's edits and not setText,
    // so filling the field from a grid row keeps the kind.
    connect(lcBRLB, &QLineEdit::textEdited, this, [this] { kind_.reset(); });
    connect(btnSave, &QPushButton::clicked, this, &TfrmMZSF_GYBRZTWH::btnSaveClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmMZSF_GYBRZTWH::btnDeleteClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmMZSF_GYBRZTWH::btnRefreshClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmMZSF_GYBRZTWH::btnPrintClick);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    connect(edZTH, &QLineEdit::returnPressed, this, &TfrmMZSF_GYBRZTWH::btnSaveClick);
    connect(dgZT, &QTableWidget::currentCellChanged, this, [this](int r) {
        if (r < 0 || r >= rows_.size()) return;
        kind_ = TGfPatientKind{rows_[r].kindCode, rows_[r].kindName, rows_[r].feeClass};
        // Without this, takePickerChoice could put an earlier pick of the same name but another
        // code over the kind of this row.
        lcBRLB->ForgetChoice();
        lcBRLB->setText(rows_[r].kindName);
        edZTH->setText(rows_[r].header);
    });
    load();
}

void TfrmMZSF_GYBRZTWH::load() {
    rows_ = TGfDictionaries::LoadHeaders();
    dm().DBHis.commit();
    // With signals on, changes of the current cell during the refill would overwrite the kind and
    // the fields.
    QSignalBlocker block(dgZT);
    dgZT->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        gfPut(dgZT, r, 0, rows_[r].kindName);
        gfPut(dgZT, r, 1, rows_[r].header);
    }
    btnDelete->setEnabled(!rows_.isEmpty());
    btnPrint->setEnabled(!rows_.isEmpty());
    lcBRLB->setFocus();
}

std::optional<TGfPatientKind> TfrmMZSF_GYBRZTWH::ChosenKind() const { return kind_; }

// Takes the picked row only while the field still shows its name, so a pick that was typed over
// does not count. Values "甲", "01", "3" give name 甲, code "01" and fee class 3; without a match
// kind_ stays as it was.
void TfrmMZSF_GYBRZTWH::takePickerChoice() {
    const QStringList& row = lcBRLB->SelectedValues();
    if (row.size() >= 3 && row.value(0) == lcBRLB->text()) kind_ = TGfPatientKind{row.value(1), row.value(0), row.value(2).toInt()};
}

// The base class handles the key first. Enter in the picker then fixes the kind and moves on to
// the header.
void TfrmMZSF_GYBRZTWH::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmRootModel::FormKeyDown(sender, key, shift);
    if (sender != lcBRLB || !IsEnterKey(key)) return;
    takePickerChoice();
    dm().DBHis.commit();  // the look-up's reads end here
    key = 0;
    edZTH->setFocus();
}

void TfrmMZSF_GYBRZTWH::btnSaveClick() {
    // A click on the button may come without Enter in the picker, so the choice is fetched here as
    // well.
    takePickerChoice();
    // This check has to come before kind_ is dereferenced below, as it refuses a missing kind.
    const QString wrong = TGfDictionaries::HeaderError(kind_.has_value(), edZTH->text());
    if (!wrong.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), wrong, IconInformation);
        (kind_ ? static_cast<QWidget*>(edZTH) : lcBRLB)->setFocus();
        return;
    }
    // Compared without surrounding blanks, within the same code and fee class; the same header
    // under another kind is a separate entry. A repeat ends quietly and leaves the fields as they
    // are.
    const QString header = edZTH->text().trimmed();
    for (const TGfHeaderRow& h : rows_)
        if (h.kindCode == kind_->code && h.feeClass == kind_->feeClass && h.header == header) return;  // kept already
    TGfDictionaries::SaveHeader(*kind_, edZTH->text(), LoginSession.OperatorId);
    // The next entry starts without a kind instead of inheriting this one.
    kind_.reset();
    lcBRLB->ForgetChoice();
    lcBRLB->clear();
    edZTH->clear();
    load();
}

// Deletes the kind and header in the fields, which need not be a row of the grid; without a kind
// nothing happens.
void TfrmMZSF_GYBRZTWH::btnDeleteClick() {
    takePickerChoice();
    if (!kind_) return;
    TGfDictionaries::DeleteHeader(*kind_, edZTH->text());
    load();
}

void TfrmMZSF_GYBRZTWH::btnRefreshClick() { load(); }

void TfrmMZSF_GYBRZTWH::btnPrintClick() { PrintMaintenanceList(dgZT, windowTitle(), TListPrintOptions::Dictionary(false)); }

KAVREL_REGISTER_WINDOW(TfrmMZSF_GYBRZTWH, [](const TWindowRequest&) { return new TfrmMZSF_GYBRZTWH; });
