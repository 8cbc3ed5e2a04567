/*
 * Builds a two-list dialog over a grid's columns and writes the choice back to the grid as column
 * visibility. ShowColumnSetup has AgentCreate build the dialog afresh, sorts the titles into the
 * hidden and the shown list and runs it modally. The buttons and double clicks only move list
 * items; the grid changes in Confirm alone, so cancelling leaves it as it was. The lists are
 * children of the dialog, so their pointers must be renewed or nulled whenever it is deleted.
 */
#include "foundation/ui/columnchooser.h"

#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TDBgridEhAgent::TDBgridEhAgent(QObject* owner) : QObject(owner) {}

// The dialog is created without a parent widget, so nothing else frees it.
TDBgridEhAgent::~TDBgridEhAgent() { delete dialog_; }

void TDBgridEhAgent::AgentCreate() {
    // Takes both lists, the buttons and their connections along, so a second call starts from an
    // empty dialog.
    delete dialog_;
    dialog_ = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog_->setObjectName(QStringLiteral("frmColumnSetup"));
    dialog_->setWindowTitle(QStringLiteral("设置选项"));
    dialog_->setFixedSize(420, 320);
    QFont listFont(QStringLiteral("宋体"));
    listFont.setPointSize(12);
    auto makeList = [&](const QString& label, int left, const char* name) {
        auto* l = new QLabel(label, dialog_);
        l->move(left, 12);
        auto* list = new QListWidget(dialog_);
        list->setObjectName(QString::fromLatin1(name));
        list->setGeometry(left, 32, 130, 185);
        list->setFont(listFont);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        return list;
    };
    left_ = makeList(QStringLiteral("待选字段："), 24, "lbLeft");
    right_ = makeList(QStringLiteral("选中字段："), 256, "lbRight");
    struct Move {
        const char* caption;
        int top;
        std::function<void()> run;
    };
    const Move moves[] = {
        {">(&1)", 40, [this] { MoveSelected(left_, right_); }},
        {">>(&2)", 88, [this] { MoveAll(left_, right_); }},
        {"<(&3)", 136, [this] { MoveSelected(right_, left_); }},
        {"<<(&4)", 184, [this] { MoveAll(right_, left_); }},
    };
    for (const Move& m : moves) {
        auto* b = new QPushButton(QString::fromUtf8(m.caption), dialog_);
        b->setGeometry(184, m.top, 46, 25);  // wide enough for the captions in this font
        // In a QDialog push buttons are auto-default unless told otherwise, and Enter could press
        // a move button.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, dialog_, m.run);
    }
    connect(left_, &QListWidget::itemDoubleClicked, dialog_, [this] { MoveSelected(left_, right_); });
    connect(right_, &QListWidget::itemDoubleClicked, dialog_, [this] { MoveSelected(right_, left_); });
    auto* ok = new QPushButton(QStringLiteral("确定(&Q)"), dialog_);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setGeometry(170, 240, 80, 27);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), dialog_);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(300, 240, 80, 27);
    connect(ok, &QPushButton::clicked, dialog_, [this] { Confirm(); });
    connect(cancel, &QPushButton::clicked, dialog_, &QDialog::reject);

    captions_.clear();
    fields_.clear();
    widths_.clear();
    columnCount_ = source_ ? source_->ColumnCount() : 0;
    for (int i = 0; i < columnCount_; ++i) {
        const TColumnEh* c = source_->Columns(i);
        captions_ << c->Title();
        fields_ << c->FieldName();
        widths_ << QString::number(c->Width());
    }
    filled_ = true;
}

void TDBgridEhAgent::ShowColumnSetup() {
    if (!source_ || source_->ColumnCount() == 0) return;
    AgentCreate();
    for (int i = 0; i < source_->ColumnCount(); ++i) {
        const TColumnEh* c = source_->Columns(i);
        (c->Visible() ? right_ : left_)->addItem(c->Title());
    }
    if (left_->count() > 0) left_->setCurrentRow(0);
    RunModal(*dialog_);
    delete dialog_;
    dialog_ = nullptr;
    // LeftList and RightList hand these pointers out, so they must not outlive the widgets.
    left_ = right_ = nullptr;
    filled_ = false;
}

// With A, B, C, D listed and B and C selected, C moves first and then B, `first` ends at 1, and
// row 0 (A) becomes current in what is left.
void TDBgridEhAgent::MoveSelected(QListWidget* from, QListWidget* to) {
    if (from->count() == 0) return;
    if (!from->selectedItems().isEmpty()) {
        int first = -1;
        // From the last item up, so several moved captions arrive in reverse order.
        for (int i = from->count() - 1; i >= 0; --i) {
            if (!from->item(i)->isSelected()) continue;
            to->addItem(from->takeItem(i)->text());
            first = i;
        }
        from->clearSelection();
        if (from->count() > 0) from->setCurrentRow(std::clamp(first - 1, 0, from->count() - 1));
    } else {
        // Nothing is selected, so the current item moves; currentRow() is -1 when there is none,
        // which becomes the first item.
        const int i = std::max(0, from->currentRow());
        to->addItem(from->takeItem(i)->text());
        if (from->count() > 0) from->setCurrentRow(0);
    }
    to->clearSelection();
    to->setCurrentRow(0);
}

void TDBgridEhAgent::MoveAll(QListWidget* from, QListWidget* to) {
    while (from->count() > 0) to->addItem(from->takeItem(0)->text());
    // Taking item 0 each time keeps the captions in their order, unlike MoveSelected.
    to->clearSelection();
    if (to->count() > 0) to->setCurrentRow(0);
}

// An empty right list changes nothing in the grid, though the dialog still closes as accepted.
void TDBgridEhAgent::Confirm() {
    if (right_->count() > 0 && source_) {
        // All columns are hidden first, so that the titles found on the right are the only ones
        // shown afterwards.
        for (int i = 0; i < source_->ColumnCount(); ++i) source_->Columns(i)->SetVisible(false);
        for (int r = 0; r < right_->count(); ++r) {
            const QString caption = right_->item(r)->text();
            for (int i = 0; i < source_->ColumnCount(); ++i)
                if (source_->Columns(i)->Title() == caption) {
                    source_->Columns(i)->SetVisible(true);
                    break;
                }
        }
    }
    dialog_->accept();
}
