/*
 * Finds card holders by typed criteria or by a card read, and opens the booklet dialog for the
 * chosen one. Button, Enter key and card reader all end in SearchCardHolders, which fills the list
 * and then writes the first holder found back into the criteria. The event filter drives the
 * keyboard and also notices when the card field is left, which starts a card read of its own. The
 * order in which fields are cleared and focus is moved therefore matters.
 */
#include "registration/bookletfeewindow.h"

#include "cards/cardcheck.h"
#include "cards/cardoperations.h"
#include "cards/cardreading.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "registration/bookletfee.h"
#include "registration/registrationfinder.h"
#include "registration/schedulewidgets.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Qt reports the main Enter key as Key_Return and the one on the number pad as Key_Enter.
bool bookletEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
}  // namespace

TfrmMZSF_ADD_BLB000::TfrmMZSF_ADD_BLB000(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_ADD_BLB000"));
    gbSearch = new QGroupBox(QStringLiteral("查询病人信息(&S)"), this);
    edBRXM00 = Named(new QLineEdit(gbSearch), "edBRXM00");
    cbBRXB00 = Named(new QComboBox(gbSearch), "cbBRXB00");
    cbBRXB00->setEditable(true);
    cbBRXB00->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    edBRBLH0 = Named(new QLineEdit(gbSearch), "edBRBLH0");
    edBRZJBH = Named(new QLineEdit(gbSearch), "edBRZJBH");
    edICKH00 = Named(new QLineEdit(gbSearch), "edICKH00");
    btnRead = MaintenanceButton(gbSearch, "btnRead", QStringLiteral("读卡(&R)"));
    btnQuery = MaintenanceButton(gbSearch, "btnQuery", QStringLiteral("查询(&U)"));
    for (QLineEdit* e : {edBRXM00, edBRBLH0, edBRZJBH, edICKH00}) e->setMinimumWidth(150);
    edBRZJBH->setMinimumWidth(190);
    auto* g = new QGridLayout(gbSearch);
    const auto label = [&](const QString& text, int row, int col) { g->addWidget(new QLabel(text, gbSearch), row, col); };
    label(QStringLiteral("姓名"), 0, 0);
    g->addWidget(edBRXM00, 0, 1);
    label(QStringLiteral("性别"), 0, 2);
    g->addWidget(cbBRXB00, 0, 3);
    label(QStringLiteral("病历号"), 0, 4);
    g->addWidget(edBRBLH0, 0, 5);
    label(QStringLiteral("证件编号"), 1, 0);
    g->addWidget(edBRZJBH, 1, 1, 1, 3);
    label(QStringLiteral("就诊卡号"), 1, 4);
    g->addWidget(edICKH00, 1, 5);
    g->addWidget(btnRead, 1, 6);
    g->addWidget(btnQuery, 1, 7);
    g->setColumnStretch(8, 1);

    qryBRXX = new TGridQuery(this);
    dbgBRXX = Named(new TDBGridEh(this), "dbgBRXX");
    AddCardListColumns(dbgBRXX, false);
    dbgBRXX->SetDataSet(qryBRXX);

    btnBLB = MaintenanceButton(this, "btnBLB", QStringLiteral("补病历本费(&B)"));
    btnExit = MaintenanceButton(this, "btnExit", QStringLiteral("退出(&X)"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnBLB);
    buttons->addWidget(btnExit);
    auto* v = new QVBoxLayout(this);
    v->addWidget(gbSearch);
    v->addWidget(dbgBRXX, 1);
    v->addLayout(buttons);

    SetupCardEdit(btnRead, edICKH00);
    QString caption = QStringLiteral("补收病历本费");
    if (!TCardHolderSearch::AccountKindsSet()) {
        // the fee goes to a prepayment account: without an account kind a card cannot be taken
        caption += TCardHolderSearch::NoAccountKindsWarning();
        // Read-only stops typing, and NoFocus keeps the cursor out. showEvent reads the focus
        // policy again to choose the first field.
        edICKH00->setReadOnly(true);
        edICKH00->setFocusPolicy(Qt::NoFocus);
        QPalette p = edICKH00->palette();
        p.setColor(QPalette::Base, QColor(0xc0, 0xc0, 0xc0));
        edICKH00->setPalette(p);
    }
    setWindowTitle(caption);

    // The casts give the list one common type. For the sex box its line edit is watched, and
    // eventFilter compares with that same object.
    for (QWidget* w : {static_cast<QWidget*>(edBRXM00), static_cast<QWidget*>(cbBRXB00->lineEdit()), static_cast<QWidget*>(edBRBLH0),
                       static_cast<QWidget*>(edBRZJBH), static_cast<QWidget*>(edICKH00), static_cast<QWidget*>(dbgBRXX),
                       static_cast<QWidget*>(btnQuery), static_cast<QWidget*>(btnRead), static_cast<QWidget*>(btnBLB),
                       static_cast<QWidget*>(btnExit)})
        w->installEventFilter(this);
    // A new record number drops the card number, so that an old card does not narrow the next
    // search. It also fires when SearchCardHolders sets the text.
    connect(edBRBLH0, &QLineEdit::textChanged, edICKH00, &QLineEdit::clear);
    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_ADD_BLB000::SearchCardHolders);
    connect(btnRead, &QPushButton::clicked, this, &TfrmMZSF_ADD_BLB000::btnReadClick);
    connect(btnBLB, &QPushButton::clicked, this, &TfrmMZSF_ADD_BLB000::btnBLBClick);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    // Rows arrive in batches, so both signals are needed to keep btnBLB in step with the list.
    connect(qryBRXX, &TGridQuery::DataChanged, this, &TfrmMZSF_ADD_BLB000::updateButtons);
    connect(qryBRXX, &TGridQuery::RowsAppended, this, &TfrmMZSF_ADD_BLB000::updateButtons);
    updateButtons();
}

void TfrmMZSF_ADD_BLB000::showEvent(QShowEvent* event) {
    TfrmOperateModel::showEvent(event);
    // The starting field is set on the first show only; a window shown again keeps its focus.
    if (shown_) return;
    shown_ = true;
    if (edICKH00->focusPolicy() != Qt::NoFocus) edICKH00->setFocus();
    else edBRBLH0->setFocus();
}

void TfrmMZSF_ADD_BLB000::updateButtons() { btnBLB->setEnabled(qryBRXX->Active() && !qryBRXX->IsEmpty()); }

void TfrmMZSF_ADD_BLB000::SearchCardHolders() {
    TCardHolderCriteria c;
    c.name = edBRXM00->text();
    c.sex = cbBRXB00->currentText();
    c.recordNo = edBRBLH0->text();
    c.idNo = edBRZJBH->text();
    c.cardNo = edICKH00->text();
    // The criteria are already copied into c, so overwriting the fields further down does not
    // alter the running search.
    TCardHolderSearch::Prepare(c, *qryBRXX);
    try {
        qryBRXX->Open();
    } catch (const EDatabaseError& e) {
        // Closed after a failure, so the list counts as inactive and btnBLB goes off before the
        // box appears.
        qryBRXX->Close();
        updateButtons();
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return;
    }
    updateButtons();
    // the criteria show the first holder found, the card number read no longer
    const TCardHolder first = TCardHolderSearch::Holder(*qryBRXX, 0);
    // With nothing found, first is the empty holder, and these lines blank the criteria.
    edBRBLH0->setText(first.recordNo);
    edBRXM00->setText(first.name);
    cbBRXB00->setEditText(first.sex);
    edBRZJBH->setText(first.idNo);
    // Cleared before the focus moves: edICKH00Exit then meets a blank field and returns, instead
    // of reading the same card again.
    edICKH00->clear();
    if (qryBRXX->IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("系统查找不到满足条件的记录！"), IconQuestion);
        edBRBLH0->setFocus();
        return;
    }
    FitRegistrationColumns(dbgBRXX);
    dbgBRXX->SetCurrentCell(0, 0);
    dbgBRXX->setFocus();
}

void TfrmMZSF_ADD_BLB000::btnReadClick() {
    PromptInsertCard(1);
    QString cardNo;
    ReadCardChecked(QStringLiteral("1"), cardNo);
    edICKH00->setText(cardNo);
    edICKH00->setFocus();
    // A read without a number leaves the empty card field focused and the present list untouched.
    if (!cardNo.trimmed().isEmpty()) SearchCardHolders();
}

void TfrmMZSF_ADD_BLB000::btnBLBClick() {
    if (!qryBRXX->Active() || qryBRXX->IsEmpty()) return;
    const int row = dbgBRXX->Row();
    // Without a current row the first one is taken; the check above makes sure that it exists.
    const TCardHolder h = TCardHolderSearch::Holder(*qryBRXX, row < 0 ? 0 : row);
    TfrmMZSF_BRGBF0_ADD0000 dialog(this);
    dialog.edBRXM00->setText(h.name);
    dialog.edBRXB00->setText(h.sex);
    // A patientId of 0 means no holder id and is passed on as empty text, not as "0".
    dialog.edBRID00->setText(h.patientId ? QString::number(h.patientId) : QString());
    dialog.edBRBLH0->setText(h.recordNo);
    // Repeats the search with what the criteria hold by now, which after a search is the first
    // holder found unless the clerk has typed since.
    if (RunModal(dialog) == QDialog::Accepted) SearchCardHolders();
}

void TfrmMZSF_ADD_BLB000::edICKH00Exit(Qt::FocusReason why) {
    // a box or popup over the window takes the focus only for a while, and a closing window's
    // field is not left for another: neither is a leaving
    if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason || !edICKH00->isVisible() ||
        edICKH00->text().trimmed().isEmpty())
        return;
    // Leaving the field is handed on as if Enter had been pressed in it.
    int key = Qt::Key_Return;
    try {
        ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
    } catch (const std::exception&) {
        // An exception ends up like a number not taken: the blank field sends the clerk back
        // through the test below.
        edICKH00->clear();
    }
    // a number the read did not take is gone: the clerk stays in the card field (once the focus has moved)
    if (edICKH00->text().trimmed().isEmpty())
        QMetaObject::invokeMethod(edICKH00, [e = edICKH00] { e->setFocus(); }, Qt::QueuedConnection);
}

bool TfrmMZSF_ADD_BLB000::eventFilter(QObject* watched, QEvent* event) {
    // Does not return here, so the field still gets its FocusOut event and can finish losing the
    // focus.
    if (event->type() == QEvent::FocusOut && watched == edICKH00) edICKH00Exit(static_cast<QFocusEvent*>(event)->reason());
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == edICKH00) {
            // CardFieldKey decides whether the key starts a search. Enter is swallowed in either
            // case, while other keys still reach the field.
            if (CardFieldKey(edICKH00, k->key())) SearchCardHolders();
            return bookletEnter(k->key());
        }
        const bool own = watched == edBRXM00 || watched == cbBRXB00->lineEdit() || watched == edBRBLH0 || watched == edBRZJBH ||
                         watched == dbgBRXX || watched == btnQuery || watched == btnRead || watched == btnBLB || watched == btnExit;
        // the window also sees the keys of the booklet dialog it opens: those are the dialog's
        if (own && bookletEnter(k->key())) {
            // Enter in the list leads back to the record number for the next search. List and
            // buttons must return before the cast to QLineEdit below, which is valid for the
            // remaining four watched fields alone.
            if (watched == dbgBRXX) {
                edBRBLH0->setFocus();
                return true;
            }
            if (auto* b = qobject_cast<QPushButton*>(watched)) {
                b->click();
                return true;
            }
            // Enter in a filled field searches; in a blank one it moves on, so the clerk can step
            // through the criteria with Enter.
            if (!static_cast<QLineEdit*>(watched)->text().trimmed().isEmpty()) SearchCardHolders();
            else focusNextChild();
            return true;
        }
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_ADD_BLB000, [](const TWindowRequest&) { return new TfrmMZSF_ADD_BLB000; });
