#pragma once
// The common ancestors of the system's windows: TfrmRootModel previews every key before its
// controls; TfrmOperateModel is the business window that opens maximised inside the main window.
#include <QDialog>
#include <QPointer>

class QCloseEvent;
class QKeyEvent;
class QLineEdit;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;

// Moves the focus to the next (or previous) control of `form` in tab order, the way the dialog's
// next-control message does; false when the form has no other control that takes the focus.
bool SelectNextControl(QWidget* form, bool forward);
bool IsEnterKey(int key);
// True when the object is the form or a widget inside it.
bool IsWithinForm(const QWidget* form, const QObject* o);

// A password edit: every typed character shows as "*".
void UsePasswordEcho(QLineEdit* edit);
// Moves a window to the centre of its screen's free area (the screen it stands on).
void CentreOnScreen(QWidget* window);

// Tells a key press's first delivery from its travel up to the receiver's parents (the same event
// handed on when a control ignores it), for filters that preview keys once.
// The program's main window (the top-level window named "frmMain"), or null before it exists.
QMainWindow* FindMainWindow();
// Puts `window` into a frame of the MDI area that frees itself on close and goes with the window
// when the window frees itself (no empty frame is left behind).
QMdiSubWindow* AddMdiChild(QMdiArea* area, QWidget* window);

class KeyDeliveryTracker {
public:
    // Call with every event the filter sees; true for a key press seen for the first time.
    bool firstDelivery(QObject* receiver, QEvent* event);

private:
    const QEvent* last_ = nullptr;
    quint64 timestamp_ = 0;
    QPointer<QObject> receiver_;
};

class TfrmRootModel : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRootModel(QWidget* parent = nullptr);
    ~TfrmRootModel() override;

    bool KeyPreview() const { return keyPreview_; }
    void setKeyPreview(bool on);

    // The base handler of every key that reaches a control of the window (Qt key codes); it does
    // nothing. Descendants call it first, then add their keys; a key set to 0 is consumed.
    virtual void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);

    // Runs the key handler for a key event meant for `receiver`; true when it consumed the key.
    // The event is marked as previewed, so the window does not handle it a second time.
    bool PreviewKeyDown(QObject* receiver, QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A form does not close on Escape; windows that want it say so in their own handler.
    void keyPressEvent(QKeyEvent* event) override;
    // The descendants' convention: Enter is consumed and moves the focus to the next control.
    bool EnterToNextControl(int& key);

private:
    bool keyPreview_ = false;
    KeyDeliveryTracker keys_;
};

class TfrmOperateModel : public TfrmRootModel {
    Q_OBJECT
public:
    // A child of the given MDI area, or of the main window's when none is given; a window of its
    // own when there is no main window. It shows itself (maximised, unless the descendant asked for
    // its normal size) once the descendant is built.
    explicit TfrmOperateModel(QMdiArea* mdiArea = nullptr);

    QMdiSubWindow* SubWindow() const { return sub_; }
    // The MDI area of the main window ("frmMain"), if one is open.
    static QMdiArea* MainMdiArea();

    // Whether the window has shown itself (its queued opening has run).
    bool IsOpened() const { return opened_; }

protected:
    // A window that closes itself takes its frame with it: no empty frame stays in the main window.
    void closeEvent(QCloseEvent* event) override;
    // Called in the descendant's constructor: the window opens at its own size, centred in the MDI
    // area (on the screen without one), instead of maximised.
    void OpenAtNormalSize() { normalSize_ = true; }

private:
    void showOpening();

    QMdiSubWindow* sub_ = nullptr;
    bool normalSize_ = false;
    bool opened_ = false;
};
