#include "foundation/ui/basewindows.h"

#include "foundation/ui/windowplacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

namespace {

bool takesTabFocus(QWidget* w, QWidget* form) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isEnabled() &&
           w->isVisibleTo(form) && form->isAncestorOf(w);
}

}  // namespace

bool IsWithinForm(const QWidget* form, const QObject* o) {
    auto* w = qobject_cast<const QWidget*>(o);
    return w && (w == form || form->isAncestorOf(w));
}

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

void UsePasswordEcho(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    // The style's own mask character is a dot; the sheet's property is the one way to name another.
    edit->setStyleSheet(edit->styleSheet() + QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

void CentreOnScreen(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

bool KeyDeliveryTracker::firstDelivery(QObject* receiver, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) last_ = nullptr;
    if (event->type() != QEvent::KeyPress) return false;
    const auto* ke = static_cast<const QKeyEvent*>(event);
    auto* w = qobject_cast<QWidget*>(receiver);
    auto* previous = qobject_cast<QWidget*>(receiver_.data());
    // Handed on: the same event, now at a parent of the receiver it was first seen at.
    if (event == last_ && ke->timestamp() == timestamp_ && w && previous && w != previous &&
        w->isAncestorOf(previous))
        return false;
    last_ = event;
    timestamp_ = ke->timestamp();
    receiver_ = receiver;
    return true;
}

bool SelectNextControl(QWidget* form, bool forward) {
    if (!form) return false;
    QWidget* start = QApplication::focusWidget();
    if (!IsWithinForm(form, start)) start = form;
    for (QWidget* w = forward ? start->nextInFocusChain() : start->previousInFocusChain(); w && w != start;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (takesTabFocus(w, form)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

TfrmRootModel::TfrmRootModel(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRootModel"));
    setKeyPreview(true);
}

TfrmRootModel::~TfrmRootModel() { setKeyPreview(false); }

void TfrmRootModel::setKeyPreview(bool on) {
    if (on == keyPreview_ || !qApp) return;
    keyPreview_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void TfrmRootModel::FormKeyDown(QObject*, int&, Qt::KeyboardModifiers) {}

bool TfrmRootModel::EnterToNextControl(int& key) {
    if (!IsEnterKey(key)) return false;
    key = 0;
    SelectNextControl(this, true);
    return true;
}

bool TfrmRootModel::PreviewKeyDown(QObject* receiver, QKeyEvent* event) {
    keys_.firstDelivery(receiver, event);
    int key = event->key();
    FormKeyDown(receiver, key, event->modifiers());
    return key == 0;
}

bool TfrmRootModel::eventFilter(QObject* watched, QEvent* event) {
    if (!keys_.firstDelivery(watched, event) || !IsWithinForm(this, watched)) return false;
    return PreviewKeyDown(watched, static_cast<QKeyEvent*>(event));
}

void TfrmRootModel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

TfrmOperateModel::TfrmOperateModel(QMdiArea* mdiArea) : TfrmRootModel(nullptr) {
    setObjectName(QStringLiteral("frmOperateModel"));
    setWindowTitle(QStringLiteral("子窗体模板--业务类"));
    if (!mdiArea) mdiArea = MainMdiArea();
    if (mdiArea) {
        sub_ = AddMdiChild(mdiArea, this);
    } else {
        setAttribute(Qt::WA_DeleteOnClose);
    }
    // Shown once the descendant's constructor has built its controls.
    QMetaObject::invokeMethod(this, &TfrmOperateModel::showOpening, Qt::QueuedConnection);
}

void TfrmOperateModel::closeEvent(QCloseEvent* event) {
    TfrmRootModel::closeEvent(event);
    // The frame frees itself and the window; closing the frame itself would close the window again.
    if (event->isAccepted() && sub_) sub_->deleteLater();
}

QMdiSubWindow* AddMdiChild(QMdiArea* area, QWidget* window) {
    QMdiSubWindow* sub = area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Also when the frame itself is being destroyed: a deferred delete of it is then dropped.
    QObject::connect(window, &QObject::destroyed, area, [frame = QPointer<QMdiSubWindow>(sub)] {
        if (frame) frame->deleteLater();
    });
    return sub;
}

QMainWindow* FindMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w); main && main->objectName() == QLatin1String("frmMain"))
            return main;
    return nullptr;
}

QMdiArea* TfrmOperateModel::MainMdiArea() {
    QMainWindow* main = FindMainWindow();
    return main ? main->findChild<QMdiArea*>() : nullptr;
}

namespace {
// Another window of the frame's area stands maximised.
bool besideMaximised(const QMdiSubWindow* sub) {
    QMdiArea* mdi = sub->mdiArea();
    if (!mdi) return false;
    for (QMdiSubWindow* other : mdi->subWindowList())
        if (other != sub && other->isVisible() && other->isMaximized()) return true;
    return false;
}
}  // namespace

void TfrmOperateModel::showOpening() {
    opened_ = true;
    if (!sub_) {
        if (normalSize_) {
            show();
            CentreOnScreen(this);
        } else {
            showMaximized();
        }
        return;
    }
    // Restored, the window stands at the centre of the main window's client area.
    QWidget* area = sub_->mdiArea() ? sub_->mdiArea()->viewport() : nullptr;
    // Beside a maximised window the operator works maximised: the new one opens maximised too, as
    // the others do, instead of a restored frame the area then half-maximises behind the other.
    if (normalSize_ && !besideMaximised(sub_)) {
        // The frame takes the window's own size and its title bar and borders around it.
        const QSize margins = (sub_->sizeHint() - sizeHint()).expandedTo(QSize(0, 0));
        sub_->resize(size().expandedTo(sizeHint()) + margins);
        sub_->showNormal();
        PlaceWindow(sub_);
        // A maximised frame is made the active one by its area; a restored one only when a click or
        // the focus reaches it. The window just opened is the one the operator works in.
        if (QMdiArea* mdi = sub_->mdiArea()) mdi->setActiveSubWindow(sub_);
        return;
    }
    const QSize size = sub_->sizeHint();
    if (area)
        sub_->setGeometry(
            QRect(QPoint((area->width() - size.width()) / 2, (area->height() - size.height()) / 2), size));
    sub_->showMaximized();
    if (QMdiArea* mdi = sub_->mdiArea()) mdi->setActiveSubWindow(sub_);
}

