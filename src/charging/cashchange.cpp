/*
 * Shows a modal dialog that subtracts the amount due from the cash received and displays the
 * change. ShowCashChange fills both amounts before the dialog opens, showEvent announces the
 * amount due and computes the first change, and typing recomputes it. Enter in the received field
 * announces the result and closes.
 */
#include "charging/cashchange.h"

#include "foundation/text/money.h"
#include "foundation/ui/messages.h"
#include "platform/voicecaller/voicecaller.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Blank text counts as zero, while text that is not a number gives an empty optional. That lets
// recompute tell "nothing entered" from "not valid".
std::optional<Money> cashChangeRead(const QString& text) {
    const QString t = text.trimmed();
    return Money::tryParse(t.isEmpty() ? QStringLiteral("0") : t);
}

}  // namespace

TfrmMZSF_CASH00::TfrmMZSF_CASH00(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_CASH00"));
    setWindowTitle(QStringLiteral("现金找零"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setAlignment(Qt::AlignRight);
        QFont f = e->font();
        f.setPointSize(f.pointSize() + 6);
        f.setBold(true);
        e->setFont(f);
        return e;
    };
    edYSXJ00 = edit("edYSXJ00");
    edYSXJ00->setReadOnly(true);
    edYSXJ00->setFocusPolicy(Qt::ClickFocus);
    edSSXJ00 = edit("edSSXJ00");
    edXJZL00 = edit("edXJZL00");
    edXJZL00->setReadOnly(true);
    edXJZL00->setFocusPolicy(Qt::NoFocus);
    edXJZL00->setStyleSheet(QStringLiteral("color: red"));
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("应收病人现金"), edYSXJ00);
    form->addRow(QStringLiteral("实收病人现金"), edSSXJ00);
    form->addRow(QStringLiteral("现金找零"), edXJZL00);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(BtnExit, 0, Qt::AlignRight);
    edSSXJ00->installEventFilter(this);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited reports typing but not setText, so SetAmountDue does not trigger a calculation.
    // An emptied field is passed over, because the user is usually about to type a new amount and
    // a zero would show a large negative change.
    connect(edSSXJ00, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (!t.isEmpty()) recompute(true);
    });
}

void TfrmMZSF_CASH00::SetAmountDue(const QString& amount) {
    edYSXJ00->setText(amount);
    edSSXJ00->setText(amount);
    edSSXJ00->selectAll();
}

// The due amount is checked before the received one, and the first that fails gets the focus and,
// if report is set, the message. A due of 87.50 and 100 received give 12.50; 50 received gives
// -37.50, which is shown as it is.
bool TfrmMZSF_CASH00::recompute(bool report) {
    const std::optional<Money> due = cashChangeRead(edYSXJ00->text());
    const std::optional<Money> got = cashChangeRead(edSSXJ00->text());
    if (!due || !got) {
        if (report)
            ShowCaptionedBox(QStringLiteral("系统提示"),
                             !due ? QStringLiteral("应收病人现金的数值不是有效的数值，请重新输入！")
                                  : QStringLiteral("实收病人现金的数值不是有效的数值，请重新输入！"),
                             IconWarning);
        (!due ? edYSXJ00 : edSSXJ00)->setFocus();
        return false;
    }
    edXJZL00->setText((*got - *due).toString(2));
    return true;
}

void TfrmMZSF_CASH00::showEvent(QShowEvent* e) {
    TfrmRootModel::showEvent(e);
    if (edYSXJ00->text().trimmed().isEmpty()) edYSXJ00->setText(QStringLiteral("0"));
    if (edSSXJ00->text().trimmed().isEmpty()) edSSXJ00->setText(QStringLiteral("0"));
    edSSXJ00->setFocus();
    edSSXJ00->selectAll();
    // If either text cannot be read, the message comes up and the amount due is not announced.
    // Past this test both values parse, so the quiet recompute below cannot fail.
    if (!cashChangeRead(edYSXJ00->text()) || !cashChangeRead(edSSXJ00->text())) {
        recompute(true);
        return;
    }
    SendVoiceShowRequest(VoiceAct::AmountDue, edYSXJ00->text());
    recompute(false);
}

// Installed on the received field alone. Returning true keeps Enter and Escape from also reaching
// the edit or the dialog's own key handling. The announcement joins received and change with a
// dash, for instance "100-12.50".
bool TfrmMZSF_CASH00::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edSSXJ00 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SendVoiceShowRequest(VoiceAct::CashTaken, edSSXJ00->text() + QStringLiteral("-") + edXJZL00->text());
            accept();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return TfrmRootModel::eventFilter(watched, event);
}

void ShowCashChange(const QString& amountDue, QWidget* parent) {
    TfrmMZSF_CASH00 dlg(parent);
    // Comes before RunModal, because showEvent reads the amount to announce it and would put 0 in
    // a blank field.
    dlg.SetAmountDue(amountDue);
    RunModal(dlg);
}
