/*
 * Runs the write-off window of examination orders and prescriptions, with its dialogs for the
 * quantity, the approver and the priced items of one order. The inputs become a TWriteOffFilter,
 * TWriteOffDesk answers with row maps, and these are kept in open_ or done_ and drawn into the
 * grid of the same page. Grid row i stands for list entry i, so the handlers read fields from the
 * kept maps and not from the cells. A write-off goes through question, approver and server call,
 * then an optional slip, and ends with a reload. The window must be built before opening() fills
 * it, and a list must be assigned before showRows draws it.
 */
#include "orders/writeoffwindows.h"

#include "cards/cardcheck.h"
#include "cards/cardprocs.h"
#include "cards/cardreading.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/usermaskedit.h"
#include "printing/printframe.h"
#include "printing/reportlayer.h"
#include "printing/templateprint.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// One grid column. `field` is the key into the row map and is read as Latin-1; `caption` holds
// Chinese text and is read as UTF-8. Hidden columns still take an index, so a column number is
// always the position in the table.
struct TWoColumn {
    const char* field;
    const char* caption;
    int width;
    bool hidden;
};

// The order here is the column order on screen. Row maps hold more than the columns show: CFBZ00,
// XMZT00, MZZYBZ, BRID00, YJDJH0 and ZLXMJC are read from the maps by the handlers, so they must
// stay in the list's query although no column names them.
const TWoColumn kWoOpenColumns[] = {
    {"BRXM00", "姓名", 70, false},    {"XB0000", "性别", 40, false},   {"BRNL00", "年龄", 40, false},
    {"FBMC00", "费别", 60, false},    {"GHH000", "挂号号", 100, false}, {"CFLSH0", "处方号", 80, false},
    {"CFLBMC", "类别", 60, false},    {"CFMC00", "名称", 120, false},  {"SL0000", "数量", 50, false},
    {"CFZJE0", "金额", 70, false},    {"KDKSMC", "开单科室", 80, false}, {"KDYSXM", "开单医师", 70, false},
    {"ZXKSMC", "执行科室", 80, false}, {"CFZT00", "状态", 60, false},  {"CXCFH0", "冲销单号", 80, true},
    {"KDRQ00", "开单日期", 80, false}, {"KDRQSJ", "开单时间", 70, false}, {"DJH000", "收费单号", 90, false},
    {"BZ0000", "备注", 80, true},
};
// KDYSXM and KDKSMC mean something else here than in the open list: the captions name the
// applicant of the write-off and his department, and the original order's department and doctor
// come from YKDKS0 and YKDYS0. CXCFH0, hidden in the open list, is shown here as the original
// document's number.
const TWoColumn kWoDoneColumns[] = {
    {"BRXM00", "姓名", 70, false},      {"XB0000", "性别", 40, false},     {"BRNL00", "年龄", 40, false},
    {"FBMC00", "费别", 60, false},      {"GHH000", "挂号号", 100, false},  {"CFLSH0", "处方号", 80, false},
    {"CFLBMC", "类别", 60, false},      {"CFMC00", "名称", 120, false},   {"SL0000", "数量", 50, false},
    {"CXSL00", "冲销数量", 60, true},    {"CFZJE0", "金额", 70, false},     {"KDYSXM", "冲销申请人", 80, false},
    {"KDKSMC", "申请科室", 80, false},   {"ZXKSMC", "执行科室", 80, false}, {"CFZT00", "状态", 60, true},
    {"KDRQ00", "冲销日期", 80, false},   {"KDRQSJ", "冲销时间", 70, false}, {"DJH000", "收费单号", 90, false},
    {"BZ0000", "备注", 80, true},        {"CXCFH0", "原单据号", 80, false}, {"YKDKS0", "原开单科室", 80, false},
    {"YKDYS0", "原开单医生", 80, false}, {"YDJZT0", "原单据状态", 80, false},
};
const TWoColumn kWoOrderDetailColumns[] = {
    {"YPMCGG", "项目名称", 220, false}, {"YPZSL0", "数量", 60, false}, {"BZ0000", "备注", 160, false}};
const TWoColumn kWoCfDetailColumns[] = {
    {"ZB0000", "组", 40, false},     {"YPMCGG", "药品名称[规格]", 220, false}, {"XYYF00", "用法", 120, false},
    {"YPZSL0", "总量", 60, false},   {"XMYFMC", "细目用法", 100, false},      {"BZ0000", "备注", 120, false}};
// YJDJH0 and ID0000, which the write-off of a priced item needs, have no column here;
// btnWriteOffClick takes them from items_.
const TWoColumn kWoPricedColumns[] = {
    {"XMMC00", "项目名称", 140, false}, {"JJJE00", "估价金额", 70, false}, {"SFCS00", "收费次数", 60, false},
    {"SL0000", "执行数量", 60, false},  {"CXSL00", "冲销数量", 60, false}, {"SFXX00", "收费下限", 60, false},
    {"SFSX00", "收费上限", 60, false},  {"GFJE00", "其它支付", 60, false}, {"ZFJE00", "现金支付", 60, false},
    {"JZJE00", "记帐金额", 60, false},  {"YBBZ00", "医保", 40, false},     {"GDBZ00", "固定标志", 60, false},
    {"FJFYBZ", "附加费用", 60, false},  {"SFXMID", "SFXMID", 60, true},    {"GJBM00", "国家编码", 80, false},
    {"SFLB00", "类别", 60, false},
};

// The column count N comes from the table itself. woFill must later get the same table, since it
// writes cell c by cols[c]. Sorting is left off, as is the default of QTableWidget: a sorted grid
// would no longer match its list row for row.
template <size_t N>
QTableWidget* woGrid(QWidget* parent, const char* name, const TWoColumn (&cols)[N], bool multi) {
    auto* g = new QTableWidget(0, int(N), parent);
    g->setObjectName(QLatin1String(name));
    QStringList captions;
    for (const TWoColumn& c : cols) captions << QString::fromUtf8(c.caption);
    g->setHorizontalHeaderLabels(captions);
    for (int i = 0; i < int(N); ++i) {
        g->setColumnWidth(i, cols[i].width);
        g->setColumnHidden(i, cols[i].hidden);
    }
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->verticalHeader()->hide();
    return g;
}

// A missing or null field gives an empty string, which the callers' toInt and toLongLong then turn
// into 0.
QString woField(const QVariantMap& m, const char* name) { return m.value(QString::fromLatin1(name)).toString().trimmed(); }

template <size_t N>
void woFill(QTableWidget* g, const TWoColumn (&cols)[N], const QList<QVariantMap>& rows) {
    // With the grid's signals blocked, currentCellChanged does not fire while rows are half
    // filled, so no detail query runs against a row that is about to change. The price is that the
    // caller must bring the detail pane up to date itself, as showRows does.
    const QSignalBlocker block(g);
    g->clearSelection();
    // Shrinking or growing keeps the current cell where it still exists; clearSelection above
    // removes the selection but not the current cell.
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // a reversal shows in red
        const bool negative = woField(rows[r], "SL0000").startsWith(u'-') || woField(rows[r], "CFZJE0").startsWith(u'-');
        for (int c = 0; c < int(N); ++c) {
            auto* item = new QTableWidgetItem(rows[r].value(QString::fromLatin1(cols[c].field)).toString());
            if (negative) item->setForeground(Qt::red);
            g->setItem(r, c, item);
        }
    }
}

// The column table of a list grid by its name.
bool woIsOpenGrid(const QTableWidget* g) { return g->objectName() == QLatin1String("gridOpen"); }

QPushButton* woButton(QWidget* parent, QBoxLayout* row, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    row->addWidget(b);
    return b;
}

// "xxx" in straight quotes, as the questions and captions quote a name.
QString woQuoted(const QString& s) { return QStringLiteral("\"") + s.trimmed() + QStringLiteral("\""); }

// The approver gate of every write-off and undo: SF_XMCXSFYFYZ "Y" (its default) asks one.
bool woApproverWanted() { return GetCS(QStringLiteral("SF_XMCXSFYFYZ"), QStringLiteral("Y")).trimmed() == QLatin1String("Y"); }

std::optional<Quantity> woAskQuantity(QWidget* parent, const QString& name, const QVariantMap& row);

}  // namespace

// ---------------------------------------------------------------------------------------------

TfrmYJ_XMCX_cxsl::TfrmYJ_XMCX_cxsl(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmYJ_XMCX_cxsl"));
    setWindowTitle(QStringLiteral("冲消数量确认"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("请输入冲消数量:"), this));
    edCXSL00 = new QLineEdit(this);
    edCXSL00->setObjectName(QStringLiteral("edCXSL00"));
    edCXSL00->installEventFilter(this);
    v->addWidget(edCXSL00);
    auto* h = new QHBoxLayout;
    btnOK = woButton(this, h, "btnOK", "确定(&S)");
    btnCancel = woButton(this, h, "btnCancel", "取消(&X)");
    v->addLayout(h);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // QDialog hands Enter to an auto-default button, which would confirm the quantity straight
    // from the edit. With this off on both buttons, confirming takes a separate act on a button.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
}

// Enter in the edit only moves the focus to the OK button. Returning true swallows the key, so the
// dialog does not see it as well.
bool TfrmYJ_XMCX_cxsl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edCXSL00 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnOK->setFocus();
            return true;
        }
    }
    return TfrmRootModel::eventFilter(watched, event);
}

namespace {
// The quantity dialog for a row: what is left proposed (never below 0), the typed quantity when it
// is a number above 0 and no more than that, else the warning and nothing.
std::optional<Quantity> woAskQuantity(QWidget* parent, const QString& name, const QVariantMap& row) {
    // Both calls to TWriteOffDesk get the same SL0000 and CXSL00, so the proposal and the upper
    // limit rest on the same figures: with 5 ordered and 2 written off, 3 is proposed and 4 is
    // refused. The dialog has already closed when the text is checked. A refused quantity
    // therefore ends the attempt just as cancelling does, and the user starts the write-off again.
    TfrmYJ_XMCX_cxsl dialog(parent);
    dialog.setWindowTitle(QStringLiteral("请确认冲销:") + woQuoted(name) + QStringLiteral("数量!"));
    dialog.edCXSL00->setText(TWriteOffDesk::ProposedQuantity(woField(row, "SL0000"), woField(row, "CXSL00")).toString());
    dialog.edCXSL00->selectAll();
    if (RunModal(dialog) != QDialog::Accepted) return std::nullopt;
    const auto q = TWriteOffDesk::AcceptedQuantity(dialog.edCXSL00->text(), woField(row, "SL0000"), woField(row, "CXSL00"));
    if (!q) ShowWarningBox(QStringLiteral("冲消数量不正确请重新输入"));
    return q;
}
}  // namespace

// ---------------------------------------------------------------------------------------------

TfrmYJ_YZHDYZ::TfrmYJ_YZHDYZ(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmYJ_YZHDYZ"));
    setWindowTitle(QStringLiteral("项目冲销核对用户验证"));
    auto* v = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("请输入有效的胸卡号与口令"), this);
    hint->setStyleSheet(QStringLiteral("color: red;"));
    v->addWidget(hint);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("胸卡号"), this), 0, 0);
    edXKH000 = new QLineEdit(this);
    edXKH000->setObjectName(QStringLiteral("edXKH000"));
    grid->addWidget(edXKH000, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("口  令"), this), 1, 0);
    edKL0000 = new QLineEdit(this);
    edKL0000->setObjectName(QStringLiteral("edKL0000"));
    edKL0000->setEchoMode(QLineEdit::Password);
    grid->addWidget(edKL0000, 1, 1);
    v->addLayout(grid);
    auto* h = new QHBoxLayout;
    btnOK = woButton(this, h, "btnOK", "确定(&Y)");
    btnExit = woButton(this, h, "btnExit", "退出(&X)");
    v->addLayout(h);
    // As in the quantity dialog, Enter must not press a button from within an edit; the event
    // filter uses that key to move between the fields.
    for (QPushButton* b : {btnOK, btnExit}) b->setAutoDefault(false);
    for (QLineEdit* e : {edXKH000, edKL0000}) e->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, &TfrmYJ_YZHDYZ::btnOKClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmYJ_YZHDYZ::showEvent(QShowEvent* e) {
    TfrmRootModel::showEvent(e);
    edXKH000->setFocus();
}

// Enter and Down lead from badge to password to the OK button, and Up leads from password back to
// badge. Up in the badge field is swallowed without a move, since there is nothing above it.
bool TfrmYJ_YZHDYZ::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == edXKH000 || watched == edKL0000) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            (watched == edXKH000 ? static_cast<QWidget*>(edKL0000) : btnOK)->setFocus();
            return true;
        }
        if (key == Qt::Key_Up) {
            if (watched == edKL0000) edXKH000->setFocus();
            return true;
        }
    }
    return TfrmRootModel::eventFilter(watched, event);
}

// Approved is the one verdict that closes the dialog with Accepted, and the callers take Accepted
// as the approval. After a wrong password the badge stays and only the password is typed again.
// The other verdicts concern the badge or its holder's right, so the badge is selected for
// overtyping.
void TfrmYJ_YZHDYZ::btnOKClick() {
    const TApproverVerdict v = TWriteOffDesk::CheckApprover(edXKH000->text(), edKL0000->text(), LoginSession.SystemCode);
    if (v == TApproverVerdict::Approved) {
        accept();
        return;
    }
    ShowErrorBox(TWriteOffDesk::VerdictText(v));
    if (v == TApproverVerdict::WrongPassword) {
        edKL0000->clear();
        edKL0000->setFocus();
    } else {
        edXKH000->setFocus();
        edXKH000->selectAll();
    }
}

// ---------------------------------------------------------------------------------------------

TfrmYj_Jjxmcx::TfrmYj_Jjxmcx(qint64 orderNo, QWidget* parent) : TfrmRootModel(parent), orderNo_(orderNo) {
    setObjectName(QStringLiteral("frmYj_Jjxmcx"));
    setWindowTitle(QStringLiteral("明细计价项目冲销"));
    auto* v = new QVBoxLayout(this);
    gridItems = woGrid(this, "gridItems", kWoPricedColumns, false);
    v->addWidget(gridItems);
    auto* h = new QHBoxLayout;
    h->addStretch();
    btnWriteOff = woButton(this, h, "btnWriteOff", "冲销(&X)");
    btnClose = woButton(this, h, "btnClose", "关闭(&C)");
    v->addLayout(h);
    connect(btnWriteOff, &QPushButton::clicked, this, &TfrmYj_Jjxmcx::btnWriteOffClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(900, 360);
    // Loading in the constructor fills the grid before the dialog is run. The caller's toLongLong
    // gives 0 for a blank order number; the list then stays empty and btnWriteOffClick returns at
    // its first check.
    if (orderNo_ > 0) LoadPricedItems();
}

// selectRow also makes row 0 the current one, and currentRow() is what btnWriteOffClick goes by.
// After each write-off the reload starts at the first row again.
void TfrmYj_Jjxmcx::LoadPricedItems() {
    items_ = TWriteOffDesk::PricedItems(orderNo_);
    woFill(gridItems, kWoPricedColumns, items_);
    if (!items_.isEmpty()) gridItems->selectRow(0);
}

void TfrmYj_Jjxmcx::btnWriteOffClick() {
    const int r = gridItems->currentRow();
    if (items_.isEmpty() || r < 0 || r >= items_.size()) return;
    // A copy, because LoadPricedItems replaces items_ and modal dialogs run in between.
    const QVariantMap item = items_[r];
    // the approver this path lacked: the same gate as every write-off
    if (woApproverWanted()) {
        TfrmYJ_YZHDYZ approver(this);
        if (RunModal(approver) != QDialog::Accepted) return;
    }
    // The quantity is asked after the approval, so a refused approver ends the action before
    // anything is typed. The limits come from this item's own SL0000 and CXSL00, not from those of
    // the whole order.
    const auto q = woAskQuantity(this, woField(item, "XMMC00"), item);
    if (!q) return;
    try {
        // The fourth argument, ID0000, turns this into a write-off of one priced item;
        // TfrmYJ_Xmcx::writeOffOrder leaves it at 0 and writes off the order. Direct refund is
        // fixed to false here, while the order path reads it from a parameter.
        TWriteOffDesk::WriteOffOrder(woField(item, "YJDJH0").toLongLong(), *q, false, woField(item, "ID0000").toLongLong());
    } catch (const EDatabaseError& e) {
        ShowDetailMessage(windowTitle(), e.message(), e.message());
        return;
    }
    ShowInfoBox(QStringLiteral("申请冲销完毕"));
    LoadPricedItems();
}

// ---------------------------------------------------------------------------------------------

TfrmYJ_Xmcx::TfrmYJ_Xmcx(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmYJ_Xmcx"));
    setWindowTitle(QStringLiteral("医技项目冲销"));
    build();
    edGHH000->clear();
    edBRXM00->clear();
    opening();
}

void TfrmYJ_Xmcx::build() {
    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    btnReadCard = woButton(this, bar, "btnReadCard", "读卡(&K)");
    btnWriteOff = woButton(this, bar, "btnWriteOff", "冲销(&A)");
    btnRefresh = woButton(this, bar, "btnRefresh", "刷新(&R)");
    btnPriced = woButton(this, bar, "btnPriced", "计价项目");
    btnPriced->setVisible(false);
    btnUndo = woButton(this, bar, "btnUndo", "撤消(&C)");
    btnSlip = woButton(this, bar, "btnSlip", "冲销单打印");
    btnDeclaration = woButton(this, bar, "btnDeclaration", "执行单补打");
    btnClose = woButton(this, bar, "btnClose", "退出(&X)");
    bar->addStretch();
    v->addLayout(bar);

    auto* panel = new QGridLayout;
    auto label = [&](const char* text, int row, int col) { panel->addWidget(new QLabel(QString::fromUtf8(text), this), row, col); };
    label("姓 名", 0, 0);
    edBRXM00 = new QLineEdit(this);
    edBRXM00->setObjectName(QStringLiteral("edBRXM00"));
    panel->addWidget(edBRXM00, 0, 1);
    label("卡号", 0, 2);
    edICKH00 = new QLineEdit(this);
    edICKH00->setObjectName(QStringLiteral("edICKH00"));
    panel->addWidget(edICKH00, 0, 3);
    label("开单日期", 0, 4);
    dtpFrom = new QDateEdit(this);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpTo = new QDateEdit(this);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    for (QDateEdit* d : {dtpFrom, dtpTo}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    panel->addWidget(dtpFrom, 0, 5);
    panel->addWidget(dtpTo, 0, 6);
    label("挂号号", 1, 0);
    edGHH000 = new TUserMaskEdit(this);
    edGHH000->setObjectName(QStringLiteral("edGHH000"));
    panel->addWidget(edGHH000, 1, 1);
    label("处方号", 1, 2);
    edCFLSH0 = new TUserMaskEdit(this);
    edCFLSH0->setObjectName(QStringLiteral("edCFLSH0"));
    panel->addWidget(edCFLSH0, 1, 3);
    label("开单科室", 1, 4);
    cbKDKS = new TExpandComboBox(this);
    cbKDKS->setObjectName(QStringLiteral("cbKDKS"));
    panel->addWidget(cbKDKS, 1, 5);
    label("分院简称", 1, 6);
    cbYYJC = new TExpandComboBox(this);
    cbYYJC->setObjectName(QStringLiteral("cbYYJC"));
    panel->addWidget(cbYYJC, 1, 7);
    btnQuery = new QPushButton(QStringLiteral("查询"), this);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    panel->addWidget(btnQuery, 0, 7);
    chkShowOriginals = new QCheckBox(QStringLiteral("是否显示已冲销的原单据"), this);
    chkShowOriginals->setObjectName(QStringLiteral("chkShowOriginals"));
    panel->addWidget(chkShowOriginals, 1, 8);
    panel->setColumnStretch(9, 1);
    v->addLayout(panel);

    auto* split = new QSplitter(Qt::Vertical, this);
    PageControl = new QTabWidget(split);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Builds one tab. `grid` and `sum` are references to the pointer members, so the call sets
    // gridOpen and lblOpenSum, or their counterparts for the second page.
    auto page = [&](const char* caption, QTableWidget*& grid, const char* name, auto& cols, QLabel*& sum) {
        auto* w = new QWidget(PageControl);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        grid = woGrid(w, name, cols, true);
        l->addWidget(grid);
        sum = new QLabel(w);
        // name + 4 skips the letters "grid": "gridOpen" gives "lblOpenSum" and "gridDone" gives
        // "lblDoneSum". A grid name passed here must therefore begin with those four letters.
        sum->setObjectName(QStringLiteral("lbl%1Sum").arg(QLatin1String(name + 4)));
        l->addWidget(sum);
        PageControl->addTab(w, QString::fromUtf8(caption));
    };
    // The order of these two calls sets the tab indexes, 0 for open and 1 for written off. The
    // rest of the class tests currentIndex() == 1 for the second page, so a new tab may only
    // follow these.
    page("未冲销项目", gridOpen, "gridOpen", kWoOpenColumns, lblOpenSum);
    page("已冲销项目", gridDone, "gridDone", kWoDoneColumns, lblDoneSum);
    auto* details = new QWidget(split);
    auto* dl = new QVBoxLayout(details);
    dl->setContentsMargins(0, 0, 0, 0);
    // The two detail grids share the lower pane and rowChanged shows one of them at a time,
    // prescription lines or order sub-items. The prescription grid is the one visible at the
    // start.
    gridOrderDetail = woGrid(details, "gridOrderDetail", kWoOrderDetailColumns, false);
    gridCfDetail = woGrid(details, "gridCfDetail", kWoCfDetailColumns, false);
    dl->addWidget(gridOrderDetail);
    dl->addWidget(gridCfDetail);
    gridOrderDetail->hide();
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);

    connect(btnReadCard, &QPushButton::clicked, this, &TfrmYJ_Xmcx::ReadCardClick);
    connect(btnWriteOff, &QPushButton::clicked, this, &TfrmYJ_Xmcx::WriteOffClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmYJ_Xmcx::RefreshClick);
    connect(btnPriced, &QPushButton::clicked, this, &TfrmYJ_Xmcx::PricedItemsClick);
    connect(btnUndo, &QPushButton::clicked, this, &TfrmYJ_Xmcx::UndoClick);
    connect(btnSlip, &QPushButton::clicked, this, &TfrmYJ_Xmcx::SlipClick);
    connect(btnDeclaration, &QPushButton::clicked, this, &TfrmYJ_Xmcx::DeclarationClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnQuery, &QPushButton::clicked, this, &TfrmYJ_Xmcx::QueryClick);
    connect(edICKH00, &QLineEdit::returnPressed, this, &TfrmYJ_Xmcx::CardSwiped);
    // Connected after the tabs exist: QTabWidget emits currentChanged when its first tab is added,
    // and pageChanged would then query before the window is complete.
    connect(PageControl, &QTabWidget::currentChanged, this, &TfrmYJ_Xmcx::pageChanged);
    // The tab change would load the written-off list through pageChanged and the last line would
    // load it again; pageEvents_ holds the first load back. LoadWrittenOffList reads the box
    // itself, which already has its new state when toggled fires. The total is hidden while the
    // originals are listed.
    connect(chkShowOriginals, &QCheckBox::toggled, this, [this](bool on) {
        pageEvents_ = false;
        PageControl->setCurrentIndex(1);
        pageEvents_ = true;
        lblDoneSum->setVisible(!on);
        LoadWrittenOffList();
    });
    // Each grid reports with its own pointer, so that rowChanged can ignore the one on the page
    // not shown.
    for (QTableWidget* g : {gridOpen, gridDone})
        connect(g, &QTableWidget::currentCellChanged, this, [this, g] { rowChanged(g); });
}

void TfrmYJ_Xmcx::opening() {
    SetupCardControls(btnReadCard, edICKH00, QColor(255, 255, 225));
    // the period by the server's date: yesterday and today
    const QDate today = GetServerDateTime(this).date();
    dtpFrom->setDate(today.addDays(-1));
    dtpTo->setDate(today);
    // Captions and values are two separate lists matched by position, so each addItem needs its
    // Values() entry in the same order. Entry 0 carries "-1", which the filter takes as every
    // department; the hospital combo below works the same way.
    cbKDKS->clear();
    cbKDKS->Values().clear();
    cbKDKS->addItem(QStringLiteral("所有科室"));
    cbKDKS->Values() << QStringLiteral("-1");
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select BMBH00, BMMC00 from VW_SF_KSSRMC order by BMBH00"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        cbKDKS->addItem(q.Field(1).AsString().trimmed());
        cbKDKS->Values() << q.Field(0).AsString();
    }
    cbYYJC->clear();
    cbYYJC->Values().clear();
    cbYYJC->addItem(QStringLiteral("全 部"));
    cbYYJC->Values() << QStringLiteral("-1");
    q.SetSql(QStringLiteral("select YYID00, YYJC00 from XT_YYXX00 order by YYID00"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        cbYYJC->addItem(q.Field(1).AsString());
        cbYYJC->Values() << q.Field(0).AsString();
    }
    cbKDKS->setCurrentIndex(0);
    cbYYJC->setCurrentIndex(0);
    // Must be known before the open list is first loaded, as LoadOpenList passes it on. No list is
    // loaded here: both stay empty until a query, a refresh, a card or a change of page asks for
    // one.
    SetListScope();
    pageEvents_ = false;
    PageControl->setCurrentIndex(0);
    pageEvents_ = true;
    // The window is still under construction and not shown, so isVisible() would be false for all
    // its children. isVisibleTo(this) tells whether the field will appear with the window, after
    // SetupCardControls has arranged it.
    if (edICKH00->isVisibleTo(this) && edICKH00->isEnabled()) edICKH00->setFocus();
    else edGHH000->setFocus();
}

void TfrmYJ_Xmcx::SetListScope() {
    ListAllOrderStates = TWriteOffDesk::ListAllOrderStates(LoginSession.OperatorId, LoginSession.SystemCode);
}

// Built afresh from the inputs at each load, so a refresh also follows whatever has been typed
// since the last one. The texts go out untrimmed, as the desk trims them. A combo without a
// current value counts as "-1" and does not narrow the list.
TWriteOffFilter TfrmYJ_Xmcx::filter() const {
    TWriteOffFilter f;
    f.From = dtpFrom->date();
    f.To = dtpTo->date();
    f.Name = edBRXM00->text();
    f.Card = edICKH00->text();
    f.RegistrationNo = edGHH000->text();
    f.DocumentNo = edCFLSH0->text();
    f.Department = cbKDKS->CurrentValue().isEmpty() ? QStringLiteral("-1") : cbKDKS->CurrentValue();
    f.Hospital = cbYYJC->CurrentValue().isEmpty() ? QStringLiteral("-1") : cbYYJC->CurrentValue();
    return f;
}

// `rows` must be the member list of this grid, assigned beforehand, because rowChanged at the end
// reads open_ or done_ and not this parameter.
void TfrmYJ_Xmcx::showRows(QTableWidget* g, const QList<QVariantMap>& rows, QLabel* sum, bool openList) {
    if (openList) woFill(g, kWoOpenColumns, rows);
    else woFill(g, kWoDoneColumns, rows);
    // Reversals have negative amounts and reduce the total: rows of 30.00 and -12.50 add up to
    // 17.50.
    Money total;
    for (const QVariantMap& r : rows) total = total + Money::parse(woField(r, "CFZJE0"));
    sum->setText(QStringLiteral("合计  %1").arg(total.toString(2)));
    if (!rows.isEmpty()) g->setCurrentCell(0, 0);
    // Called directly because the signal can't be relied on: woFill blocks it, and setCurrentCell
    // emits nothing when cell 0,0 was already current. With an empty list this call clears the
    // detail pane.
    rowChanged(g);
}

void TfrmYJ_Xmcx::LoadOpenList() {
    open_ = TWriteOffDesk::OpenList(filter(), ListAllOrderStates);
    showRows(gridOpen, open_, lblOpenSum, true);
}

void TfrmYJ_Xmcx::LoadWrittenOffList() {
    done_ = TWriteOffDesk::WrittenOffList(filter(), chkShowOriginals->isChecked());
    showRows(gridDone, done_, lblDoneSum, false);
}

// Looks at the page alone. rowChanged decides about btnUndo once more by the kind of the row,
// which is why pageChanged calls this before it loads.
void TfrmYJ_Xmcx::UpdateButtons() {
    const bool donePage = PageControl->currentIndex() == 1;
    btnWriteOff->setEnabled(!donePage);
    btnUndo->setEnabled(donePage);
    btnSlip->setEnabled(donePage);
}

// The list is fetched anew each time its page comes up, so a write-off made on one page is seen on
// the other. pageEvents_ is false while code moves the tab and takes care of the loading itself.
void TfrmYJ_Xmcx::pageChanged(int index) {
    if (!pageEvents_) return;
    UpdateButtons();
    if (index == 1) LoadWrittenOffList();
    else LoadOpenList();
    rowChanged(ActiveGrid());
}

QTableWidget* TfrmYJ_Xmcx::ActiveGrid() const { return PageControl->currentIndex() == 1 ? gridDone : gridOpen; }
// Must choose by the same test as ActiveGrid, since the callers use row numbers of that grid as
// indexes into this list. The result refers to the member itself, and a reload changes what it
// holds.
const QList<QVariantMap>& TfrmYJ_Xmcx::activeRows() const { return PageControl->currentIndex() == 1 ? done_ : open_; }

void TfrmYJ_Xmcx::rowChanged(QTableWidget* g) {
    // QueryClick loads both lists, and the load of the hidden page must not replace the details of
    // the visible one.
    if (g != ActiveGrid()) return;  // the pane follows the page shown
    const QList<QVariantMap>& rows = woIsOpenGrid(g) ? open_ : done_;
    const int r = g->currentRow();
    // No current row, as in an empty list: both detail grids are emptied and DocumentNo keeps its
    // former value. WriteOffClick does not depend on it, for it sets the number from the row
    // again.
    if (r < 0 || r >= rows.size()) {
        gridCfDetail->setRowCount(0);
        gridOrderDetail->setRowCount(0);
        return;
    }
    DocumentNo = woField(rows[r], "CFLSH0");
    // CFBZ00 "1" marks a prescription, anything else an order. This one test picks the detail grid
    // and its columns and tells DetailLines what to read. Undo is offered for orders only, since
    // UndoClick calls the undo of an order write-off.
    const bool prescription = woField(rows[r], "CFBZ00") == QLatin1String("1");
    btnUndo->setEnabled(!prescription && PageControl->currentIndex() == 1);
    gridCfDetail->setVisible(prescription);
    gridOrderDetail->setVisible(!prescription);
    // This runs a query for each row the user moves to.
    const QList<QVariantMap> lines = TWriteOffDesk::DetailLines(DocumentNo, prescription);
    if (prescription) woFill(gridCfDetail, kWoCfDetailColumns, lines);
    else woFill(gridOrderDetail, kWoOrderDetailColumns, lines);
}

// open_ is emptied before showRows, so the grid, the total and the detail pane all follow the
// empty list. PatientId -1 means no patient, whereas 0 is what an unreadable id from a card turns
// into.
void TfrmYJ_Xmcx::ClearPatient() {
    edBRXM00->clear();
    open_.clear();
    showRows(gridOpen, open_, lblOpenSum, true);
    PatientId = -1;
}

// Loads both pages, unlike RefreshClick, which reloads just the one on view.
void TfrmYJ_Xmcx::QueryClick() {
    LoadOpenList();
    LoadWrittenOffList();
    UpdateButtons();
}

void TfrmYJ_Xmcx::RefreshClick() {
    if (PageControl->currentIndex() == 1) LoadWrittenOffList();
    else LoadOpenList();
}

namespace {
// SP_YJ_GETBRXX by patient id: the name, and the registration number the swipe shows.
bool woPatientOf(double patientId, QString& name, QString& reg, QString& error) {
    try {
        // The patient is looked up by id, with the other two search values left empty. The id is
        // held as a double and is cast so that a whole number is bound. A database error comes
        // back as text, and each caller shows it under its own title.
        StoredProc& p = RunSProcGetBrxx(QVariant(qint64(patientId)), QString(), QString());
        name = p.Text(QStringLiteral("PXM0000"));
        reg = p.Text(QStringLiteral("PZYHGHH"));
        return true;
    } catch (const EDatabaseError& e) {
        error = e.message();
        return false;
    }
}
}  // namespace

void TfrmYJ_Xmcx::ReadCardClick() {
    QString cardNo, faceNo, patient;
    int staff = 0;
    // The wait cursor is set for the whole application, so it is restored right after the read,
    // before the early return and before any message box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = ReadValidCard(QStringLiteral("1"), cardNo, staff, faceNo, patient);
    QApplication::restoreOverrideCursor();
    if (!ok) return;
    edBRXM00->clear();
    // A blank or non-numeric id converts to 0 and is reported as an invalid card below. By then
    // the card number is already in its field, but no list has been loaded.
    PatientId = patient.trimmed().toDouble();
    edICKH00->setText(cardNo);
    if (PatientId == 0) {
        ShowWarningBox(QStringLiteral("无效卡"));
        return;
    }
    // PricedItemsClick demands a card from certain patients and takes this flag as proof that one
    // was read. It is taken back when the patient can't be looked up.
    CardRead = true;
    QString name, reg, error;
    if (woPatientOf(PatientId, name, reg, error)) {
        edBRXM00->setText(name);
    } else {
        ShowDetailMessage(windowTitle(), error, error);
        ClearPatient();
        CardRead = false;
    }
    // This way of reading searches by card number, so a registration number left from an earlier
    // search must not narrow the lists. CardSwiped does the opposite and fills in the registration
    // number it gets for the patient.
    edGHH000->clear();
    QueryClick();
}

// Runs on Enter in the card field. ReadPatientCard leaves the patient in CardReadState, from where
// the id is taken with the same rule as in ReadCardClick: 0 means an invalid card. Only the open
// list is reloaded here.
void TfrmYJ_Xmcx::CardSwiped() {
    int key = Qt::Key_Return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = ReadPatientCard(QStringLiteral("1"), QStringLiteral("0"), edICKH00, key);
    QApplication::restoreOverrideCursor();
    if (!ok) return;
    edBRXM00->clear();
    PatientId = CardReadState.PatientId.trimmed().toDouble();
    if (PatientId == 0) {
        ShowWarningBox(QStringLiteral("无效卡"));
        return;
    }
    CardRead = true;
    QString name, reg, error;
    if (woPatientOf(PatientId, name, reg, error)) {
        edBRXM00->setText(name);
        edGHH000->setText(reg);
    } else {
        ShowDetailMessage(windowTitle(), error, error);
        ClearPatient();
        CardRead = false;
    }
    LoadOpenList();
}

bool TfrmYJ_Xmcx::AskApprover() {
    TfrmYJ_YZHDYZ dialog(this);
    return RunModal(dialog) == QDialog::Accepted;
}

void TfrmYJ_Xmcx::WriteOffClick() {
    const int r = gridOpen->currentRow();
    if (open_.isEmpty() || r < 0 || r >= open_.size()) return;
    // A copy, because the steps below open modal dialogs and finally reload open_, which would
    // leave a reference into the list dangling.
    const QVariantMap row = open_[r];
    // The number is padded to 16 characters, the form in which the prescription checks look it up.
    // Where the plain number is wanted, for the order call and for the slip, it is trimmed again.
    DocumentNo = TWriteOffDesk::PaddedNo(woField(row, "CFLSH0"));
    DocumentKind = woField(row, "CFBZ00");
    if (DocumentKind == QLatin1String("1")) writeOffPrescription(row);
    else writeOffOrder(row);
}

void TfrmYJ_Xmcx::writeOffPrescription(const QVariantMap& row) {
    // The refusal is checked before the user is asked anything, so a prescription that can't be
    // written off costs neither a question nor an approval.
    const QString refusal = TWriteOffDesk::PrescriptionRefusal(DocumentNo, GetCS(QStringLiteral("YS_SFTHHCCX"), QStringLiteral("N")));
    if (!refusal.isEmpty()) {
        ShowWarningBox(refusal);
        return;
    }
    if (!AskYesNo(QStringLiteral("确实要冲销该处方吗?"), QStringLiteral("询问"))) return;
    // The line ids name what is to be reversed, in the form "11*12*", and go to the server
    // together with the prescription number.
    const QString ids = TWriteOffDesk::PrescriptionLineIds(DocumentNo);
    if (woApproverWanted() && !AskApprover()) return;
    // A failure leaves the data as it was, since the call rolls back before it passes the error
    // on. The list is then still right and is not reloaded, and no slip is offered.
    try {
        TWriteOffDesk::ReversePrescription(DocumentNo, ids);
    } catch (const EDatabaseError& e) {
        ShowDetailMessage(QStringLiteral("冲销时出错"), e.message(), e.message());
        return;
    }
    // The reversal is committed by now. Answering no, or having no slip template, affects the
    // printing alone.
    if (AskYesNo(QStringLiteral("项目冲销成功,[是][否]打印冲销单？"), QStringLiteral("打印确认")))
        PrintWriteOffSlip(woField(row, "GHH000"), DocumentNo.trimmed());
    reposition(gridOpen, open_, DocumentNo.trimmed());
}

void TfrmYJ_Xmcx::writeOffOrder(const QVariantMap& row) {
    if (!AskYesNo(QStringLiteral("确实要冲销") + woQuoted(woField(row, "CFMC00")) + QStringLiteral("诊疗单吗?"),
                  QStringLiteral("询问")))
        return;
    if (woApproverWanted() && !AskApprover()) return;
    // The order asks for a quantity and may be written off in part, while a prescription is
    // reversed by its line ids without this step.
    const auto q = woAskQuantity(this, woField(row, "CFMC00"), row);
    if (!q) return;
    // Accepts more spellings than the approver switch: "Y", " yes" and "y1" all turn direct refund
    // on, and the default "N" leaves it off. woApproverWanted needs exactly "Y" after trimming.
    const bool direct = GetCS(QStringLiteral("YJ_XMCXZJTF"), QStringLiteral("N")).trimmed().toUpper().startsWith(u'Y');
    try {
        TWriteOffDesk::WriteOffOrder(DocumentNo.trimmed().toLongLong(), *q, direct);
    } catch (const EDatabaseError& e) {
        ShowDetailMessage(QStringLiteral("冲销时出错"), e.message(), e.message());
        return;
    }
    if (AskYesNo(QStringLiteral("项目冲销成功,[是][否]打印冲销单？"), QStringLiteral("打印确认")))
        PrintWriteOffSlip(woField(row, "GHH000"), DocumentNo.trimmed());
    reposition(gridOpen, open_, DocumentNo.trimmed());
}

// After a write-off or an undo: the list reloads on the row after the one it acted on, or its last.
void TfrmYJ_Xmcx::reposition(QTableWidget* g, const QList<QVariantMap>& rows, const QString&) {
    // The next row's number must be read before the reload, because `rows` is open_ or done_
    // itself and is replaced by it. Of A, B and C with B acted on, C is remembered; with C acted
    // on there is no next row and `next` stays empty.
    const int r = g->currentRow();
    const QString next = r + 1 < rows.size() ? woField(rows[r + 1], "CFLSH0") : QString();
    if (woIsOpenGrid(g)) LoadOpenList();
    else {
        // An undo affects both lists, as the order can be written off again, so the open list is
        // reloaded too.
        LoadOpenList();
        LoadWrittenOffList();
    }
    const QList<QVariantMap>& now = woIsOpenGrid(g) ? open_ : done_;
    // The last row is the fallback when there was no next row or it is no longer listed. Searching
    // by number and not by index works whether the handled document has left the list or, after a
    // partial write-off, is still in it. An empty list gives -1 and no cell is set.
    int target = int(now.size()) - 1;
    for (int i = 0; !next.isEmpty() && i < now.size(); ++i)
        if (woField(now[i], "CFLSH0") == next) target = i;
    if (target >= 0) g->setCurrentCell(target, 0);
}

void TfrmYJ_Xmcx::UndoClick() {
    const int r = gridDone->currentRow();
    if (done_.isEmpty() || r < 0 || r >= done_.size()) return;
    // Copied for the same reason as in WriteOffClick: reposition replaces done_. No quantity is
    // asked, since the undo takes nothing but the document number.
    const QVariantMap row = done_[r];
    if (!AskYesNo(QStringLiteral("是否撤消项目") + woField(row, "CFMC00"), QStringLiteral("询问"))) return;
    if (woApproverWanted() && !AskApprover()) return;
    try {
        TWriteOffDesk::UndoOrderWriteOff(woField(row, "CFLSH0").toLongLong());
    } catch (const EDatabaseError& e) {
        ShowDetailMessage(windowTitle(), e.message(), e.message());
        return;
    }
    ShowInfoBox(QStringLiteral("撤消完成！"));
    reposition(gridDone, done_, woField(row, "CFLSH0"));
}

void TfrmYJ_Xmcx::PricedItemsClick() {
    const int r = gridOpen->currentRow();
    if (open_.isEmpty() || r < 0 || r >= open_.size()) return;
    const QVariantMap row = open_[r];
    const int state = woField(row, "XMZT00").toInt();
    // Priced items open for states 2, 3 and 4 only. A blank state reads as 0 and ends here too,
    // without a message.
    if (state < 2 || state > 4) return;
    // A card is demanded when MZZYBZ is not "1", none has been read in this window and the patient
    // has an active one. The card lookup stands last, so it is skipped when one of the first two
    // tests already settles the matter.
    if (woField(row, "MZZYBZ") != QLatin1String("1") && !CardRead && PatientHasActiveCard(woField(row, "BRID00"))) {
        ShowWarningBox(QStringLiteral("持卡门诊病人必需读卡！"));
        return;
    }
    const qint64 orderNo = woField(row, "YJDJH0").toLongLong();
    {
        // The inner block destroys the dialog before the list is reloaded.
        TfrmYj_Jjxmcx dialog(orderNo, this);
        dialog.setWindowTitle(QStringLiteral("诊疗申请单") + woQuoted(woField(row, "ZLXMJC")) + QStringLiteral("冲销"));
        RunModal(dialog);
    }
    // Reloaded however the dialog was closed, because several items may have been written off in
    // it and its result does not tell. The order is then found again by YJDJH0, as its row may
    // have moved; if it is gone, the first row chosen by showRows stays current.
    LoadOpenList();
    for (int i = 0; i < open_.size(); ++i)
        if (woField(open_[i], "YJDJH0").toLongLong() == orderNo) gridOpen->setCurrentCell(i, 0);
}

namespace {
// The slip's template, or empty after telling the cashier there is none.
QString woSlipTemplate() {
    // An empty result tells the caller to stop without a further message, as the warning has been
    // shown here.
    const QString id = GetCS(QStringLiteral("SF_YJCXDYMBID"), QString());
    if (TWriteOffDesk::SlipTemplateExists(id, LoginSession.SystemCode)) return id;
    ShowWarningBox(QStringLiteral("冲销单打印模板不存在，请和管理员联系！"));
    return {};
}
}  // namespace

void TfrmYJ_Xmcx::PrintWriteOffSlip(const QString& reg, const QString& no) {
    const QString id = woSlipTemplate();
    if (id.isEmpty()) return;
    const TWriteOffQuery detail = TWriteOffDesk::SlipAfterWriteOff(reg, no);
    // The master query yields a single row without content; everything on the slip comes from the
    // detail query and its bound values.
    PrintOrderTemplateMasterDetail(QStringLiteral("select 1 from dual"), {}, detail.Sql, detail.Values, QStringLiteral("0"), id);
}

QList<QVariantMap> TfrmYJ_Xmcx::selectedRows(bool currentWhenOne) const {
    QTableWidget* g = ActiveGrid();
    const QList<QVariantMap>& rows = activeRows();
    QList<QVariantMap> out;
    const QModelIndexList sel = g->selectionModel()->selectedRows();
    // With `currentWhenOne`, one selected row or none means the current row. Without it the
    // selection alone counts, and an empty selection gives an empty list.
    if (currentWhenOne && sel.size() <= 1) {
        const int r = g->currentRow();
        if (r >= 0 && r < rows.size()) out << rows[r];
        return out;
    }
    QList<int> indexes;
    for (const QModelIndex& i : sel) indexes << i.row();
    // The selection model returns rows in the order they were selected. Sorting restores list
    // order: rows 5 and 2, clicked in that order, come out as 2 and 5.
    std::sort(indexes.begin(), indexes.end());
    for (int i : indexes)
        if (i < rows.size()) out << rows[i];
    return out;
}

// Only rows with a negative amount reach the slip: of 30.00 and -12.50 just the second is printed.
// If none is left, nothing happens. The period is taken from the date fields at the time of the
// click.
void TfrmYJ_Xmcx::SlipClick() {
    if (activeRows().isEmpty()) return;
    QStringList nos;
    for (const QVariantMap& r : selectedRows(true))
        if (woField(r, "CFZJE0").startsWith(u'-')) nos << woField(r, "CFLSH0");
    if (nos.isEmpty()) return;
    const QString id = woSlipTemplate();
    if (id.isEmpty()) return;
    const TWriteOffQuery detail = TWriteOffDesk::SlipOfDocuments(nos, dtpFrom->date(), dtpTo->date());
    PrintOrderTemplateMasterDetail(QStringLiteral("select 1 from dual"), {}, detail.Sql, detail.Values, QStringLiteral("0"), id);
}

// The names given to the ops are the link to the data: DeclarationClick puts a row's field into
// the op of that name. Ops without a name keep their text, and so does "Title". A site's own
// design has to follow the same naming.
ReportDocument TfrmYJ_Xmcx::DeclarationDefaultTemplate() {
    ReportDocument doc;
    doc.title = QStringLiteral("项目执行单遗失声明单");
    ReportPage page;
    page.widthMm = 210;
    page.heightMm = 99;
    page.ops << TemplateCellOp(QStringLiteral("Title"), QRectF(0, 6, 210, 9), QStringLiteral("项目执行单遗失声明单"), 15,
                               Qt::AlignCenter, true);
    const struct {
        const char* caption;
        const char* field;
    } cells[] = {{"患者姓名", "BRXM00"}, {"开单科室", "KDKSMC"}, {"开单医生", "KDYSXM"}, {"退款项目", "CFMC00"}, {"退款原因", ""}};
    // Millimetres from the top. Five rows of 8 run from 20 to 60, so the signatures stand at 64,
    // the date at 72, and the dashed line at 95 ends with the page at 99. Another row moves the
    // signatures and the date down but not the dashed line.
    double y = 20;
    for (const auto& c : cells) {
        page.ops << TemplateCellOp(QString(), QRectF(20, y, 35, 8), QString::fromUtf8(c.caption), 11, Qt::AlignCenter);
        page.ops << TemplateCellOp(QString::fromLatin1(c.field), QRectF(55, y, 135, 8), QString(), 11,
                                   Qt::AlignLeft | Qt::AlignVCenter);
        // The frame spans caption and value, 35 + 135 = 170 wide, and the line at 55 divides them.
        // The last row has no field name, so its value box stays blank on the print.
        ReportOp frame;
        frame.kind = ReportOp::Rect;
        frame.rect = QRectF(20, y, 170, 8);
        page.ops << frame;
        page.ops << TemplateLineOp(55, y, 55, y + 8);
        y += 8;
    }
    page.ops << TemplateTextOp(QString(), QRectF(20, y + 4, 80, 7), QStringLiteral("医技科室负责人："));
    page.ops << TemplateTextOp(QString(), QRectF(110, y + 4, 60, 7), QStringLiteral("收费员："));
    page.ops << TemplateTextOp(QStringLiteral("KDRQ00"), QRectF(120, y + 12, 70, 7), QString());
    page.ops << TemplateTextOp(QString(), QRectF(0, 95, 210, 4), QString(150, u'-'), 9);
    doc.pages << page;
    return doc;
}

void TfrmYJ_Xmcx::DeclarationClick() {
    QStringList nos;
    // With false, a current row that is not selected does not count; without a selection nothing
    // is printed.
    for (const QVariantMap& r : selectedRows(false)) nos << woField(r, "CFLSH0");
    if (nos.isEmpty()) return;
    const QList<QVariantMap> rows = TWriteOffDesk::DeclarationRows(nos, dtpFrom->date(), dtpTo->date());
    const QString file = QStringLiteral("项目执行遗失声明单.fr3");
    RunSwitchedDocument(LoginIniSettings.OtherPrinter, [&] {
        // The built-in design applies when the site has no file. If a file exists but fails to
        // load, the return leaves this lambda and nothing is printed, so the built-in form does
        // not silently take its place.
        ReportDocument design = DeclarationDefaultTemplate();
        // a site's own design replaces the built-in one
        if (QFile::exists(PrintTemplateFolder() + QLatin1Char('/') + file) &&
            !LoadTemplateDocument(file, QStringLiteral("项目执行遗失声明单.fr3 打印模板不存在，请和管理员联系！"), design))
            return;
        ReportDocument out;
        out.title = design.title;
        for (const QVariantMap& r : rows) {
            const QString day = woField(r, "KDRQ00");
            // Eight characters are taken as year, month and day: "20240305" becomes 2024年03月05日.
            // Text of another length is printed as it is.
            const QString date = day.size() == 8 ? QStringLiteral("%1年%2月%3日").arg(day.mid(0, 4), day.mid(4, 2), day.mid(6, 2)) : day;
            // `p` is a copy on purpose. Filling the design itself would carry one document's
            // values into the next, wherever a field is missing there. Each document gets a full
            // set of the design's pages: three documents on a one-page design make three pages.
            for (ReportPage p : design.pages) {
                for (ReportOp& op : p.ops) {
                    // The field name is upper-cased for the lookup, so a design may spell it in
                    // small letters. A named op without a matching field keeps the text of the
                    // design.
                    if (op.name.isEmpty() || op.name == QLatin1String("Title")) continue;
                    if (op.name == QLatin1String("KDRQ00")) op.text = date;
                    else if (r.contains(op.name.toUpper())) op.text = r.value(op.name.toUpper()).toString();
                }
                out.pages << p;
            }
        }
        // No rows within the period means no pages, and then no print job is started.
        if (!out.pages.isEmpty()) OutputTemplateDocument(std::move(out), QStringLiteral("N"), {});
    });
}

KAVREL_REGISTER_WINDOW(TfrmYJ_Xmcx, [](const TWindowRequest&) { return new TfrmYJ_Xmcx; });
