/*
 * Runs a small modal prompt that collects a reason and an approver before a correction, refund or
 * void goes ahead. AskApproval builds the dialog, sets its purpose, optionally locks in an
 * approver already verified, runs it and copies both texts out. The purpose word drives the
 * captions, the default reason and whether the date row is shown. Confirm accepts only when reason
 * and approver are non-blank; Exit and Escape reject.
 */
#include "charging/approvalprompt.h"

#include "foundation/session.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Compared with LoginSession.HospitalId in BtnConfirmClick. It starts empty, so the notice stays
// off until a hospital number is added.
QStringList SiteConfirmsInvoiceVoid;

namespace {
// The match is on the exact word: 更正 or an unknown purpose gives false, and SetPurpose then hides
// the date row, which also shortens the Enter cycle in FormKeyDown.
bool showsDate(const QString& purpose) {
    return purpose == QStringLiteral("退款") || purpose == QStringLiteral("作废");
}
}  // namespace

TfrmZYSF_YJJTK0_TKSH00_REG000::TfrmZYSF_YJJTK0_TKSH00_REG000(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmZYSF_YJJTK0_TKSH00_REG000"));
    setWindowTitle(QStringLiteral("退款审核提示"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setKeyPreview(true);
    Label1 = new QLabel(QStringLiteral("退款原因:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("审 核 人:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral("审核时间:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    edTKYY00 = new QComboBox(this);
    edTKYY00->setObjectName(QStringLiteral("edTKYY00"));
    edTKYY00->setEditable(true);
    edTKYY00->setInsertPolicy(QComboBox::NoInsert);
    edTKYY00->addItems({QStringLiteral("病人余额足够"), QStringLiteral("病人现金发生短缺"), QStringLiteral("病人挂床")});
    edTKYY00->lineEdit()->setMaxLength(60);  // what the record of the approval holds
    edTKSHR0 = new QLineEdit(this);
    edTKSHR0->setObjectName(QStringLiteral("edTKSHR0"));
    edTKSHR0->setMaxLength(30);
    edTKSHSJ = new QDateEdit(this);
    edTKSHSJ->setObjectName(QStringLiteral("edTKSHSJ"));
    edTKSHSJ->setCalendarPopup(true);
    edTKSHSJ->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
    BtnConfirm = new QPushButton(QStringLiteral("确定(&Q)"), this);
    BtnConfirm->setObjectName(QStringLiteral("BtnConfirm"));
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    // QDialog would otherwise let Enter press an auto-default button, which would confirm or leave
    // while the user is still walking through the fields with Enter.
    for (QPushButton* b : {BtnConfirm, BtnExit}) b->setAutoDefault(false);
    connect(BtnConfirm, &QPushButton::clicked, this, &TfrmZYSF_YJJTK0_TKSH00_REG000::BtnConfirmClick);
    connect(BtnExit, &QPushButton::clicked, this, &TfrmZYSF_YJJTK0_TKSH00_REG000::BtnExitClick);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(edTKYY00, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(edTKSHR0, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(edTKSHSJ, 2, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnConfirm);
    buttons->addWidget(BtnExit);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addStretch(1);
    main->addLayout(buttons);
    setTabOrder(edTKYY00, edTKSHR0);
    setTabOrder(edTKSHR0, edTKSHSJ);
    setTabOrder(edTKSHSJ, BtnConfirm);
    setTabOrder(BtnConfirm, BtnExit);
    setMinimumWidth(340);
    // Has to come last, since SetPurpose writes to the labels and edits created above. It also
    // replaces the window title set at the start: the default dialog reads 退款审核.
    SetPurpose(QStringLiteral("退款"));
}

void TfrmZYSF_YJJTK0_TKSH00_REG000::SetPurpose(const QString& purpose) {
    purpose_ = purpose;
    setWindowTitle(purpose + QStringLiteral("审核"));
    Label1->setText(purpose + QStringLiteral("原因:"));
    edTKYY00->setEditText(purpose);
    // A read-only approver field means SetVerifiedApprover has already run, so that name is kept.
    // The two setters can therefore be called in either order.
    if (!edTKSHR0->isReadOnly()) edTKSHR0->setText(LoginSession.OperatorName);
    const bool date = showsDate(purpose);
    Label3->setVisible(date);
    edTKSHSJ->setVisible(date);
    adjustSize();
}

void TfrmZYSF_YJJTK0_TKSH00_REG000::SetVerifiedApprover(const QString& name) {
    edTKSHR0->setText(name);
    edTKSHR0->setReadOnly(true);
    edTKSHR0->setFocusPolicy(Qt::NoFocus);
}

QString TfrmZYSF_YJJTK0_TKSH00_REG000::Reason() const { return edTKYY00->currentText().trimmed(); }
QString TfrmZYSF_YJJTK0_TKSH00_REG000::Approver() const { return edTKSHR0->text().trimmed(); }

// Runs on each show, so the date is that of the latest showing. The default reason is selected
// whole, and the first key typed replaces it.
void TfrmZYSF_YJJTK0_TKSH00_REG000::showEvent(QShowEvent* e) {
    TfrmRootModel::showEvent(e);
    edTKSHSJ->setDateTime(QDateTime::currentDateTime());
    edTKYY00->setFocus(Qt::OtherFocusReason);
    edTKYY00->lineEdit()->selectAll();
}

void TfrmZYSF_YJJTK0_TKSH00_REG000::BtnConfirmClick() {
    // Both tests work on trimmed text, so spaces count as empty. The reason comes first, and the
    // focus goes to the field that stopped the confirmation while the dialog stays open.
    if (Reason().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请输入") + purpose_ + QStringLiteral("原因!"), IconInformation);
        edTKYY00->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (Approver().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请输入审核人!"), IconInformation);
        edTKSHR0->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (SiteConfirmsInvoiceVoid.contains(LoginSession.HospitalId))
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("确定作废发票"), IconInformation);
    accept();
}

void TfrmZYSF_YJJTK0_TKSH00_REG000::BtnExitClick() { reject(); }

// Enter: reason → approver → date → reason; while the date is hidden the approver leads back.
void TfrmZYSF_YJJTK0_TKSH00_REG000::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    // The base class sees the key first and may change it through the reference; the test below
    // works on whatever it leaves.
    TfrmRootModel::FormKeyDown(sender, key, shift);
    if (!IsEnterKey(key)) return;
    QWidget* focus = QApplication::focusWidget();
    // True when the focus is on the field itself or on a widget inside it, such as the line edit
    // of the combo box or date edit.
    auto within = [focus](QWidget* w) { return focus && (focus == w || w->isAncestorOf(focus)); };
    QWidget* next = nullptr;
    if (within(edTKYY00)) next = edTKSHR0->isReadOnly() ? (edTKSHSJ->isVisible() ? static_cast<QWidget*>(edTKSHSJ) : nullptr)
                                                     : static_cast<QWidget*>(edTKSHR0);
    else if (within(edTKSHR0)) next = edTKSHSJ->isVisible() ? static_cast<QWidget*>(edTKSHSJ) : edTKYY00;
    else if (within(edTKSHSJ)) next = edTKYY00;
    else return;
    // Reached with null when the approver is locked and the date is hidden: the reason is then the
    // one field left in the cycle, so Enter selects it again.
    if (!next) next = edTKYY00;
    next->setFocus(Qt::TabFocusReason);
    if (next == edTKYY00) edTKYY00->lineEdit()->selectAll();
    key = 0;
}

void TfrmZYSF_YJJTK0_TKSH00_REG000::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        BtnExitClick();
        return;
    }
    TfrmRootModel::keyPressEvent(e);
}

bool AskApproval(const QString& purpose, const QString& verifiedApprover, QString& reason, QString& approver) {
    auto* dlg = new TfrmZYSF_YJJTK0_TKSH00_REG000(QApplication::activeWindow());
    dlg->SetPurpose(purpose);
    if (!verifiedApprover.trimmed().isEmpty()) dlg->SetVerifiedApprover(verifiedApprover.trimmed());
    // The modal loop processes events, and the parent window could be destroyed during it, taking
    // the dialog along. The guard then turns null, the dialog is neither read nor deleted twice,
    // and the output strings keep their old values.
    QPointer<QDialog> guard(dlg);
    const bool ok = RunModal(*dlg) == QDialog::Accepted;
    if (guard) {
        // Filled after a cancel too, so a caller must test the returned value before using either
        // string.
        reason = dlg->Reason();
        approver = dlg->Approver();
        delete dlg;
    }
    return ok;
}
