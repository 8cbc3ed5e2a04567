#include "foundation/ui/formkey.h"

#include "foundation/ui/basewindows.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool isForm(const QWidget* w) {
    return w && (w->isWindow() || qobject_cast<const QDialog*>(w) || qobject_cast<const QMainWindow*>(w));
}

bool isMultiLineEdit(const QWidget* w) {
    return qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

bool isEdit(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) || isMultiLineEdit(w);
}

}  // namespace

TFormKey::TFormKey(QWidget* form) : QObject(nullptr), form_(form) {
    if (!isForm(form)) throw EComponentError("TFormKey must be owned by a form");
    if (form->findChild<TFormKey*>(QString(), Qt::FindDirectChildrenOnly))
        throw EComponentError("TFormKey can have only one instance per form");
    setParent(form);
    setObjectName(QStringLiteral("FormKey1"));
    if (auto* root = qobject_cast<TfrmRootModel*>(form)) root->setKeyPreview(true);
    // Installed after the form's own preview, so this component sees each key first.
    qApp->installEventFilter(this);
}

TFormKey::~TFormKey() {
    if (qApp) qApp->removeEventFilter(this);
}

bool TFormKey::eventFilter(QObject* watched, QEvent* event) {
    // The same press at the same control once more: an application filter installed while the
    // press was being filtered (a look-up edit that the press gave the focus) makes Qt run the
    // filters again. Handled once, or the focus would move on past that edit.
    if (event->type() == QEvent::KeyRelease) handled_ = nullptr;  // that press is over
    if (event->type() == QEvent::KeyPress && event == handled_ && watched == handledReceiver_ &&
        static_cast<QKeyEvent*>(event)->key() == handledKey_ &&
        static_cast<QKeyEvent*>(event)->timestamp() == handledStamp_)
        return false;
    if (!keys_.firstDelivery(watched, event)) {
        // The edit had its Enter and passed it on to the form, where it would press the default
        // button: that is the character that is swallowed.
        return event->type() == QEvent::KeyPress && event == swallowing_ &&
               static_cast<QKeyEvent*>(event)->timestamp() == swallowingStamp_;
    }
    swallowing_ = nullptr;
    if (!active_ || !IsWithinForm(form_, watched)) return false;
    handled_ = event;
    handledReceiver_ = watched;
    handledStamp_ = static_cast<QKeyEvent*>(event)->timestamp();
    handledKey_ = static_cast<QKeyEvent*>(event)->key();
    return handleKey(watched, static_cast<QKeyEvent*>(event));
}

bool TFormKey::handleKey(QObject* receiver, QKeyEvent* e) {
    QWidget* active = QApplication::focusWidget();
    if (!IsWithinForm(form_, active)) active = qobject_cast<QWidget*>(receiver);
    const bool wasEdit = isEdit(active);
    const int key = e->key();
    if ((IsEnterKey(key) && options_.testFlag(moEnter)) || (key == Qt::Key_Down && options_.testFlag(moUpDn)))
        SelectNextControl(form_, true);
    else if (key == Qt::Key_Up && options_.testFlag(moUpDn))
        SelectNextControl(form_, false);
    // Only the Enter character is swallowed (no beep, no default button): the form's own key
    // handler and the edit's handling of the key still run.
    if (!(editNoBeep_ && wasEdit && IsEnterKey(key))) return false;
    if (isMultiLineEdit(active)) {
        // A memo takes the character as a new line: it must not get the key at all.
        if (auto* root = qobject_cast<TfrmRootModel*>(form_); root && root->KeyPreview())
            root->PreviewKeyDown(receiver, e);
        return true;
    }
    swallowing_ = e;
    swallowingStamp_ = e->timestamp();
    return false;
}
