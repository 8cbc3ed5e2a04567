/*
 * Asks the user for a line of text, an entry from a list, one of two buttons or a file name, and
 * waits for the answer. The functions at the end are the entry points: they first offer the
 * question to the dialog hook and build a real dialog when the hook does not answer. The input
 * dialogs share one frame whose middle widget can be exchanged, and the OK button reads it through
 * a virtual method, so the list version needs no closing code of its own. Results are stored in
 * the dialog before it closes and read by the caller after the modal run.
 */
#include "foundation/ui/inputdialogs.h"

#include "foundation/ui/basewindows.h"
#include "foundation/db/dbquery.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These captions are also the answers ShowSelectButton hands back, accelerator marker included, so
// changing one changes what callers receive.
const QString kBtn1Caption = QStringLiteral("院内非正式(&1)");
const QString kBtn2Caption = QStringLiteral("vizoda(&2)");

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLabel* makePrompt(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("LblPrompt"));
    l->setWordWrap(true);
    return l;
}

// The text is overwritten on both outcomes; after a cancel it is empty because reject has cleared
// it.
bool runInput(TfrmInputDialog& dlg, QString& text) {
    RunModal(dlg);
    text = dlg.Text();
    return dlg.Accepted();
}

// A hook answer to an input: the text as typed, trimmed as OK trims it.
bool hookInput(QString& text) {
    const QVariant a = DialogHook::takeAnswer();
    // An invalid answer stands for cancel, while a valid but empty one is an OK with nothing
    // typed.
    text = a.isValid() ? a.toString().trimmed() : QString();
    return a.isValid();
}

// The password flag affects the real dialog alone; the hook tells the two cases apart by the kind.
bool inputDialog(const QString& kind, const QString& prompt, const QString& defaultText, bool password,
                 QString& text) {
    if (HookAnswers({kind, QStringLiteral("输入框"), prompt, defaultText, IconNone})) return hookInput(text);
    TfrmInputDialog dlg(QApplication::activeWindow());
    dlg.SetPrompt(prompt);
    dlg.SetPassword(password);
    dlg.SetDefault(defaultText);
    return runInput(dlg, text);
}

}  // namespace

TfrmInputDialog::TfrmInputDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmInputDialog"));
    setWindowTitle(QStringLiteral("输入框"));
    // CustomizeWindowHint switches off the default frame buttons, so those wanted are named one by
    // one.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    LblPrompt_ = makePrompt(this);
    BtnOK_ = makeButton(this, "BtnOK", QStringLiteral("确定(&Q)"));
    BtnCancel_ = makeButton(this, "BtnCancel", QStringLiteral("取消(&C)"));
    BtnOK_->setDefault(true);
    connect(BtnOK_, &QPushButton::clicked, this, &TfrmInputDialog::accept);
    connect(BtnCancel_, &QPushButton::clicked, this, &TfrmInputDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK_);
    buttons->addWidget(BtnCancel_);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(12, 10, 12, 10);
    main->addWidget(LblPrompt_);
    main->addStretch(1);
    main->addLayout(buttons);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edtInput"));
    // Comes after the layout is filled, because setInputWidget inserts into that layout and puts
    // both buttons in the tab order.
    setInputWidget(edit_);
    setMinimumWidth(320);
}

// Exchanges the widget between the prompt and the stretch. The layout must be the vertical box
// made in the constructor, with the prompt at index 0, since the cast and the fixed index 1 rely
// on it.
void TfrmInputDialog::setInputWidget(QWidget* w) {
    auto* main = static_cast<QVBoxLayout*>(layout());
    if (input_) {
        main->removeWidget(input_);
        input_->deleteLater();
        // Once the line edit is gone, SetPassword and SetDefault do nothing and no longer reach
        // for the old object.
        if (input_ == edit_) edit_ = nullptr;
    }
    input_ = w;
    main->insertWidget(1, w);
    // The filter is what catches Enter, so a newly set widget needs it too.
    w->installEventFilter(this);
    setTabOrder(w, BtnOK_);
    setTabOrder(BtnOK_, BtnCancel_);
}

void TfrmInputDialog::SetPrompt(const QString& prompt) { LblPrompt_->setText(prompt); }

void TfrmInputDialog::SetPassword(bool on) {
    if (!edit_) return;
    if (on)
        UsePasswordEcho(edit_);
    else
        edit_->setEchoMode(QLineEdit::Normal);
}

void TfrmInputDialog::SetDefault(const QString& text) {
    if (edit_) edit_->setText(text);
}

QString TfrmInputDialog::typedText() const { return edit_ ? edit_->text().trimmed() : QString(); }

// The value is read through the virtual typedText and stored before the dialog closes, so Text and
// Accepted are ready when the modal run returns.
void TfrmInputDialog::accept() {
    text_ = typedText();
    accepted_ = true;
    QDialog::accept();
}

// Clears what an earlier OK may have left, so a dialog shown a second time and cancelled does not
// report the old text.
void TfrmInputDialog::reject() {
    text_.clear();
    accepted_ = false;
    QDialog::reject();
}

void TfrmInputDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    CentreOnScreen(this);  // not over the window that asks
    // Done at each showing, so typing can start at once even if a button had the focus last time.
    input_->setFocus(Qt::OtherFocusReason);
}

bool TfrmInputDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::KeyPress &&
        IsEnterKey(static_cast<QKeyEvent*>(event)->key())) {
        // Enter moves on to the OK button and does not close the dialog; a second Enter then
        // presses it. Returning true keeps the key from the dialog's default button.
        BtnOK_->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The base constructor has already put in a line edit; the list replaces it at the end, once it is
// set up.
TfrmSelectDialog::TfrmSelectDialog(QWidget* parent)
    : TfrmInputDialog(parent), list_(new TExpandComboBox(this)) {
    setObjectName(QStringLiteral("frmSelectDialog"));
    list_->setObjectName(QStringLiteral("edtInput"));
    list_->setEditable(false);
    list_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setInputWidget(list_);
}

void TfrmSelectDialog::SetEntries(const QStringList& entries) {
    list_->clear();
    list_->addItems(entries);
    // The first entry is preselected, so OK without a choice returns it. With no entries the index
    // is -1 and OK gives an empty text.
    list_->setCurrentIndex(entries.isEmpty() ? -1 : 0);
}

QString TfrmSelectDialog::typedText() const { return list_->currentText().trimmed(); }

TfrmSelectButton::TfrmSelectButton(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSelectButton"));
    setWindowTitle(QStringLiteral("选择确认框"));
    LblPrompt_ = makePrompt(this);
    auto* b1 = makeButton(this, "Btn1", kBtn1Caption);
    auto* b2 = makeButton(this, "Btn2", kBtn2Caption);
    b1->setDefault(true);
    connect(b1, &QPushButton::clicked, this, [this, b1] { clickedButton(b1); });
    connect(b2, &QPushButton::clicked, this, [this, b2] { clickedButton(b2); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(b1);
    buttons->addWidget(b2);
    buttons->addStretch(1);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(12, 10, 12, 10);
    main->addWidget(LblPrompt_, 1);
    main->addLayout(buttons);
    setMinimumWidth(300);
}

void TfrmSelectButton::SetPrompt(const QString& prompt) { LblPrompt_->setText(prompt); }

void TfrmSelectButton::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    CentreOnScreen(this);
}

// The caption is stored before the dialog closes. Clicked tests the caption and not the dialog's
// result, so closing it in another way counts as no choice.
void TfrmSelectButton::clickedButton(QPushButton* b) {
    clicked_ = b->text().trimmed();
    accept();
}

bool ShowInputDialog(const QString& prompt, QString& text) {
    return inputDialog(QStringLiteral("input"), prompt, QString(), false, text);
}

bool ShowPasswordDialog(const QString& prompt, QString& text) {
    return inputDialog(QStringLiteral("password"), prompt, QString(), true, text);
}

bool ShowInputDialogWithDefault(const QString& prompt, const QString& defaultText, QString& text) {
    return inputDialog(QStringLiteral("input"), prompt, defaultText, false, text);
}

bool PickFromQuery(const QString& prompt, DbQuery& query, QString& text) {
    QStringList entries;
    // Read in full before anything is shown, because both the hook and the dialog need the
    // complete list.
    for (query.First(); !query.Eof(); query.Next()) entries << query.Field(0).AsString();
    if (HookAnswers(
            {QStringLiteral("select"), QStringLiteral("输入框"), prompt, entries.join(u'\n'), IconNone})) {
        const QVariant a = DialogHook::takeAnswer();
        if (!a.isValid()) {
            text.clear();
            return false;
        }
        // A number picks an entry by its index from 0, other answers are taken as text. With
        // entries "A " and "B", 0 gives "A", and 5 gives an empty text, still with true.
        text = a.typeId() == QMetaType::Int ? entries.value(a.toInt()).trimmed() : a.toString().trimmed();
        return true;
    }
    TfrmSelectDialog dlg(QApplication::activeWindow());
    dlg.SetPrompt(prompt);
    dlg.SetEntries(entries);
    return runInput(dlg, text);
}

bool ShowSelectButton(const QString& prompt, QString& caption) {
    if (HookAnswers(
            {QStringLiteral("selectbutton"), QStringLiteral("选择确认框"), prompt, QString(), IconNone})) {
        const QVariant a = DialogHook::takeAnswer();
        // The answers 1 and 2 stand for the two buttons; any other, or none, gives an empty
        // caption and false.
        const int i = a.isValid() ? a.toInt() : 0;
        caption = i == 1 ? kBtn1Caption.trimmed() : i == 2 ? kBtn2Caption.trimmed() : QString();
        return !caption.isEmpty();
    }
    TfrmSelectButton dlg(QApplication::activeWindow());
    dlg.SetPrompt(prompt);
    // Set before the dialog is shown, since changing the flags of a visible window hides it.
    // Without the system menu and close hints the title bar carries no buttons.
    dlg.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    RunModal(dlg);
    caption = dlg.ClickedCaption();
    return dlg.Clicked();
}

QString AskFileName(QWidget* parent, bool save, const QString& caption, const QString& filter,
                    const QString& defaultSuffix, const QString& objectName, const QString& directory) {
    // The hook receives the caption as title and the filter as prompt.
    if (HookAnswers({save ? QStringLiteral("savefile") : QStringLiteral("openfile"), caption, filter, QString(), IconNone})) {
        const QVariant a = DialogHook::takeAnswer();
        return a.isValid() ? a.toString() : QString();
    }
    QFileDialog dlg(parent, caption, directory, filter);
    if (!objectName.isEmpty()) dlg.setObjectName(objectName);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (!defaultSuffix.isEmpty()) dlg.setDefaultSuffix(defaultSuffix);
    // An accepted dialog with no file selected is treated like a cancelled one, so first() has an
    // element to return.
    if (RunModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().first();
}
