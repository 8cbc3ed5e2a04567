/*
 * Shows the accounting items in a list, lets the user reorder them by button or by dragging, and
 * hands the new order of codes to SaveAccountingItemOrder. The order lives in
 * TAccountingOrderList, which knows nothing of widgets; the window copies the selection into it,
 * runs one move and redraws the lists from it. That sequence matters, because redrawing clears the
 * selection held by the widget. Load fills the entries on the first show, and nothing is written
 * until SaveOrder runs.
 */
#include "dictionaries/accountingorder.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/messages.h"
#include "reports/accountingitems.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Going top down keeps a selected block together: with B and C selected, A B C becomes B A C and
// then B C A. A selected entry right below another selected one that cannot move stays put, so the
// selected entries keep their relative order.
void TAccountingOrderList::MoveUp() {
    for (int i = 1; i < Entries.size(); ++i)
        if (Entries[i].selected && !Entries[i - 1].selected) Entries.swapItemsAt(i, i - 1);
}

// The mirror of MoveUp. It starts at the last but one entry, so with fewer than two entries the
// loop does not run.
void TAccountingOrderList::MoveDown() {
    for (int i = static_cast<int>(Entries.size()) - 2; i >= 0; --i)
        if (Entries[i].selected && !Entries[i + 1].selected) Entries.swapItemsAt(i, i + 1);
}

// Repeats MoveUp as often as the topmost selected entry has places above it, so gaps inside the
// selection survive: places 2 and 4 become 0 and 2. With nothing selected, first stays -1 and no
// step runs.
void TAccountingOrderList::MoveToTop() {
    int first = -1;
    for (int i = 0; i < Entries.size() && first < 0; ++i)
        if (Entries[i].selected) first = i;
    for (int step = 0; step < first; ++step) MoveUp();
}

void TAccountingOrderList::MoveToBottom() {
    int last = -1;
    for (int i = static_cast<int>(Entries.size()) - 1; i >= 0 && last < 0; --i)
        if (Entries[i].selected) last = i;
    if (last < 0) return;
    // The distance is measured from the lowest selected entry: of five entries with places 0 and 2
    // selected, 5 - 1 - 2 gives two steps, and they end at 2 and 4.
    for (int step = 0; step < Entries.size() - 1 - last; ++step) MoveDown();
}

void TAccountingOrderList::DropOn(int target) {
    // A target outside the list leaves the order as it is; QList::move needs both places to exist.
    if (target < 0 || target >= Entries.size()) return;
    for (int i = static_cast<int>(Entries.size()) - 1; i >= 0; --i) {
        if (!Entries[i].selected) continue;
        Entries.move(i, target);
    }
}

QStringList TAccountingOrderList::Codes() const {
    QStringList out;
    for (const Entry& e : Entries) out << e.code;
    return out;
}

namespace {
QPushButton* orderButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default otherwise, and Enter could then press one of them.
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TFormZYSF_SetParams::TFormZYSF_SetParams(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("FormZYSF_SetParams"));
    setWindowTitle(QStringLiteral("核算项目次序设置"));
    ListBox1 = new QListWidget(this);  // the source list of the add buttons, which stay off
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->hide();
    ListBox3 = new QListWidget(this);
    ListBox3->setObjectName(QStringLiteral("ListBox3"));
    ListBox3->hide();
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    ListBox2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox2->setDragEnabled(true);
    ListBox2->setAcceptDrops(true);
    ListBox2->setDragDropMode(QAbstractItemView::DragDrop);
    ListBox2->setDefaultDropAction(Qt::MoveAction);
    // Drops on an item view arrive at its viewport, so the filter has to sit there and not on the
    // list itself.
    ListBox2->viewport()->installEventFilter(this);
    ListBox4 = new QListWidget(this);
    ListBox4->setObjectName(QStringLiteral("ListBox4"));
    ListBox4->hide();

    btnAdd = orderButton(this, "btnAdd", QStringLiteral("增加"));
    btnAddAll = orderButton(this, "btnAddAll", QStringLiteral("增加全部"));
    btnDelete = orderButton(this, "btnDelete", QStringLiteral("删除"));
    btnDeleteAll = orderButton(this, "btnDeleteAll", QStringLiteral("全部删除"));
    btnAdd->setToolTip(QStringLiteral("增加"));
    btnAddAll->setToolTip(QStringLiteral("增加全部"));
    btnDelete->setToolTip(QStringLiteral("删除"));
    btnDeleteAll->setToolTip(QStringLiteral("全部删除"));
    for (QPushButton* b : {btnAdd, btnAddAll, btnDelete, btnDeleteAll}) b->setEnabled(false);  // items are only reordered here
    btnUp = orderButton(this, "btnUp", QStringLiteral("上移一位"));
    btnDown = orderButton(this, "btnDown", QStringLiteral("下移一位"));
    btnTop = orderButton(this, "btnTop", QStringLiteral("上移到顶"));
    btnBottom = orderButton(this, "btnBottom", QStringLiteral("下移到底"));
    btnOK = orderButton(this, "btnOK", QStringLiteral("确定(&Q)"));
    btnCancel = orderButton(this, "btnCancel", QStringLiteral("取消(&X)"));

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnAddAll, btnDelete, btnDeleteAll}) side->addWidget(b);
    side->addSpacing(16);
    for (QPushButton* b : {btnUp, btnDown, btnTop, btnBottom}) side->addWidget(b);
    side->addStretch();
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("核算项目(可多选,可拖动):"), this));
    left->addWidget(ListBox2, 1);
    lists->addLayout(left, 1);
    lists->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto* v = new QVBoxLayout(this);
    v->addLayout(lists, 1);
    v->addLayout(bottom);
    setFixedSize(523, 436);

    connect(btnUp, &QPushButton::clicked, this, [this] { Apply(&TAccountingOrderList::MoveUp); });
    connect(btnDown, &QPushButton::clicked, this, [this] { Apply(&TAccountingOrderList::MoveDown); });
    connect(btnTop, &QPushButton::clicked, this, [this] { Apply(&TAccountingOrderList::MoveToTop); });
    connect(btnBottom, &QPushButton::clicked, this, [this] { Apply(&TAccountingOrderList::MoveToBottom); });
    connect(btnOK, &QPushButton::clicked, this, &TFormZYSF_SetParams::SaveOrder);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormZYSF_SetParams::showEvent(QShowEvent* event) {
    TfrmRootModel::showEvent(event);
    if (loaded_) return;
    // Set before Load, so a later show neither reads again nor discards moves not yet saved, even
    // when the first read failed.
    loaded_ = true;
    CentreOnScreen(this);
    Load();
}

void TFormZYSF_SetParams::Load() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RebuildAccountingItemOrder();
    Order.Entries.clear();
    try {
        // in the saved order: the positions as numbers ("100" after "99")
        dm().RunShortTransaction([this](DbQuery& q) {
            // The pattern lets through at most nine digits, so the cast cannot overflow an
            // integer. Positions 2, 10 and x come out in that order: x gives null, goes last and
            // is sorted as text, with BH0000 settling ties.
            q.SetSql(QStringLiteral("select BH0000, XMMC00 from BM_PARAMS"
                                    " order by case when XLH000 ~ '^[0-9]{1,9}$' then XLH000::integer end nulls last, XLH000, BH0000"));
            q.Open();
            for (; !q.Eof(); q.Next()) {
                const QString code = q.FieldByName(QStringLiteral("BH0000")).AsString();
                // The shown text is trimmed, but the code is kept just as it was read, since Codes
                // passes it on to the save.
                Order.Entries.append({q.FieldByName(QStringLiteral("XMMC00")).AsString().trimmed() + u'(' + code.trimmed() + u')', code});
            }
            q.Close();
        });
    } catch (const EDatabaseError& e) {
        // The error ends here, so the list is still redrawn and the wait cursor taken off below.
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
    }
    Show();
    QApplication::restoreOverrideCursor();
}

// Matches list rows to entries by index, so it must run while both are still in the same order,
// before a move.
void TFormZYSF_SetParams::TakeSelection() {
    for (int i = 0; i < Order.Entries.size(); ++i) Order.Entries[i].selected = ListBox2->item(i) && ListBox2->item(i)->isSelected();
}

void TFormZYSF_SetParams::Show() {
    ListBox2->clear();
    ListBox4->clear();
    for (const auto& e : Order.Entries) {
        ListBox2->addItem(e.text);
        ListBox4->addItem(e.code);
        // The flags moved along with their entries, so the same items stay selected and a button
        // can be clicked repeatedly. The item has to be in the list before it can be selected.
        ListBox2->item(ListBox2->count() - 1)->setSelected(e.selected);
    }
}

void TFormZYSF_SetParams::Apply(void (TAccountingOrderList::*move)()) {
    TakeSelection();
    (Order.*move)();
    Show();
}

bool TFormZYSF_SetParams::eventFilter(QObject* watched, QEvent* event) {
    if (ListBox2 && event->type() == QEvent::Drop && watched == ListBox2->viewport()) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QModelIndex at = ListBox2->indexAt(drop->position().toPoint());
        TakeSelection();
        // A drop on the empty area below the items has no valid index and moves nothing.
        if (at.isValid()) {
            Order.DropOn(at.row());
            Show();
        }
        // The list has already been rebuilt from Order. Reporting a move would make the drag
        // source remove its selected rows afterwards, and returning true keeps the view from
        // carrying out the drop a second time.
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        return true;
    }
    return TfrmRootModel::eventFilter(watched, event);
}

void TFormZYSF_SetParams::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window as btnCancel does, before the base class sees the key.
    if (event->key() == Qt::Key_Escape) return reject();
    TfrmRootModel::keyPressEvent(event);
}

bool TFormZYSF_SetParams::SaveOrder() {
    try {
        SaveAccountingItemOrder(Order.Codes());
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("核算项目次序保存失败,请稍候再试！"), e.message());
        // The window stays open with the order intact, so the user can try again.
        return false;
    }
    accept();
    return true;
}

KAVREL_REGISTER_WINDOW(TFormZYSF_SetParams, [](const TWindowRequest&) { return new TFormZYSF_SetParams; });
