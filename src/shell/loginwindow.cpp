/*
 * Drives the login dialog as a thin shell around a rules object. Typed text goes straight into the
 * rules' view through signals; clicks, timer ticks, Enter, Esc and focus changes call a step of
 * the rules, mostly through run(), which then has showView() copy the view back onto the controls.
 * Focus, move-on and self-submit requests in the view are one-shot: showView() carries them out
 * and clears them. Once the view is marked closed, showView() ends the dialog and run() ignores
 * later steps, so queued calls and late ticks do nothing.
 */
#include "shell/loginwindow.h"

#include "foundation/session.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

QLabel* loginLabel(QWidget* parent, const char* name, const QString& text, const QRect& at) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(at);
    return l;
}

}  // namespace

TfrmLogin::TfrmLogin(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Kavrel"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(400, 300);

    QFont titleFont(QStringLiteral("Serif"), 30, QFont::Bold, true);
    Label5 = loginLabel(this, "Label5", QString(), QRect(0, 22, 400, 56));
    // Created after Label5 and shifted 3 pixels left and up, so it lies on top and leaves the grey
    // copy visible at its lower right edge.
    Label6 = loginLabel(this, "Label6", QString(), QRect(-3, 19, 400, 56));
    for (QLabel* l : {Label5, Label6}) {
        l->setFont(titleFont);
        l->setAlignment(Qt::AlignCenter);
    }
    Label5->setStyleSheet(QStringLiteral("color: #9aa6b2;"));  // the shadow under the coloured title
    Label7 = loginLabel(this, "Label7", QString(), QRect(20, 80, 360, 18));
    Label7->setAlignment(Qt::AlignCenter);
    Label7->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    Label1 = loginLabel(this, "Label1", QStringLiteral("请输入有效的用户名与口令"), QRect(20, 100, 360, 20));
    Label1->setAlignment(Qt::AlignCenter);

    loginLabel(this, "Label2", QStringLiteral("用户名"), QRect(78, 130, 56, 24));
    loginLabel(this, "Label3", QStringLiteral("口  令"), QRect(78, 164, 56, 24));
    loginLabel(this, "Label4", QStringLiteral("部  门"), QRect(78, 198, 56, 24));
    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtUser->setGeometry(140, 130, 180, 24);
    edtUser->setMaxLength(30);
    edtUser->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z]*")), edtUser));
    edtPasswd = new QLineEdit(this);
    edtPasswd->setObjectName(QStringLiteral("edtPasswd"));
    edtPasswd->setGeometry(140, 164, 180, 24);
    edtPasswd->setMaxLength(30);
    // Printable ASCII without space, quotes and backslash.
    edtPasswd->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[!#-&(-\\[\\]-~]*")), edtPasswd));
    UsePasswordEcho(edtPasswd);
    cmbDept = new QComboBox(this);
    cmbDept->setObjectName(QStringLiteral("cmbDept"));
    cmbDept->setGeometry(140, 198, 180, 24);

    btnOK = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(112, 236, 80, 28);
    btnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setGeometry(212, 236, 80, 28);
    // A click does not take the focus from the fields: the check runs once, from the button.
    for (QPushButton* b : {btnOK, btnExit}) b->setFocusPolicy(Qt::TabFocus);
    Label8 = loginLabel(this, "Label8", QString(), QRect(10, 272, 380, 20));
    Label8->setAlignment(Qt::AlignCenter);
    Label8->setStyleSheet(QStringLiteral("color: #c00000;"));

    setTabOrder(edtUser, edtPasswd);
    setTabOrder(edtPasswd, cmbDept);
    setTabOrder(cmbDept, btnOK);
    setTabOrder(btnOK, btnExit);

    TimerCheckIC = new QTimer(this);
    TimerCheckIC->setObjectName(QStringLiteral("TimerCheckIC"));
    TimerCheckIC->setSingleShot(true);  // each tick switches it off first
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);

    connect(btnOK, &QPushButton::clicked, this, &TfrmLogin::BtnOKClick);
    connect(btnExit, &QPushButton::clicked, this, &TfrmLogin::btnExitClick);
    connect(TimerCheckIC, &QTimer::timeout, this, &TfrmLogin::TimerCheckICTimer);
    connect(Timer1, &QTimer::timeout, this, &TfrmLogin::Timer1Timer);
    // textEdited reports the operator's typing but not setText(), so showView() can write the
    // fields without its own text coming back here.
    connect(edtUser, &QLineEdit::textEdited, this, [this](const QString& t) { rules_.View.User = t; });
    connect(edtPasswd, &QLineEdit::textEdited, this, [this](const QString& t) { rules_.View.Password = t; });
    // currentTextChanged also fires for changes made by code; showView() has to guard DeptText
    // against that while it refills the list.
    connect(cmbDept, &QComboBox::currentTextChanged, this, [this](const QString& t) { rules_.View.DeptText = t; });
}

template <typename Step>
void TfrmLogin::run(Step step) {
    // A step may already be queued when the login ends; without this test it would run the rules
    // on a finished login.
    if (rules_.View.Closed) return;
    step();
    showView();
}

void TfrmLogin::showView() {
    TLoginView& v = rules_.View;
    // Written only on a difference, because setText() moves the cursor to the end and would
    // disturb an operator typing in the middle.
    if (edtUser->text() != v.User) edtUser->setText(v.User);
    if (edtPasswd->text() != v.Password) edtPasswd->setText(v.Password);
    edtUser->setReadOnly(v.UserReadOnly);
    // Read-only shows in the menu's colour, editable in the window's.
    QPalette pal = edtUser->palette();
    pal.setColor(QPalette::Base, v.UserReadOnly ? palette().color(QPalette::Button) : palette().color(QPalette::Base));
    edtUser->setPalette(pal);
    Label7->setText(v.QueryDbWarning);
    Label8->setText(v.Status);
    QStringList items;
    for (int i = 0; i < cmbDept->count(); ++i) items << cmbDept->itemText(i);
    if (items != v.DeptNames) {
        // clear() and addItems() change the current text, and the connected slot writes that into
        // DeptText. With the items 外科, 内科 and DeptText 内科, the slot would leave 外科, the first
        // item; the saved copy brings 内科 back for the selection below.
        const QString text = v.DeptText;
        cmbDept->clear();
        cmbDept->addItems(v.DeptNames);
        v.DeptText = text;
    }
    // A text that is not in the list gives index -1, which leaves no department selected.
    if (cmbDept->currentText() != v.DeptText) cmbDept->setCurrentIndex(cmbDept->findText(v.DeptText));
    btnOK->setEnabled(v.OkEnabled);
    // A running timer with the same interval is left alone, since a restart at every step would
    // push the next card poll away. After a tick the single-shot timer is inactive, so the next
    // showView() arms it again while CardTimerMs is above 0.
    if (v.CardTimerMs <= 0) {
        TimerCheckIC->stop();
    } else if (!TimerCheckIC->isActive() || TimerCheckIC->interval() != v.CardTimerMs) {
        TimerCheckIC->start(v.CardTimerMs);
    }

    if (v.Closed) {
        TimerCheckIC->stop();
        // The dialog's result comes from the session, not from the view, and the return drops
        // focus and move-on requests that no longer matter.
        done(LoginSession.LoginSucceeded ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    QLineEdit* focusEdit = nullptr;
    switch (v.FocusOn) {
    case TLoginView::Focus::User: focusEdit = edtUser; break;
    case TLoginView::Focus::Password: focusEdit = edtPasswd; break;
    case TLoginView::Focus::Dept: cmbDept->setFocus(Qt::OtherFocusReason); break;
    case TLoginView::Focus::Keep: break;
    }
    if (focusEdit) {
        focusEdit->setFocus(Qt::OtherFocusReason);
        if (v.SelectText) focusEdit->selectAll();
    }
    // Cleared after use; otherwise every later step would pull the focus back to the same field.
    v.FocusOn = TLoginView::Focus::Keep;
    v.SelectText = false;
    if (v.MoveOnFromPassword) {
        v.MoveOnFromPassword = false;
        // As Enter would; the check runs here, since a window not yet active gets no focus events.
        QTimer::singleShot(0, this, [this] {
            edtPasswd->setFocus(Qt::OtherFocusReason);
            // Set once the password field has the focus, so the user field, if it just lost it,
            // still gets its check. While it is set, eventFilter() ignores the password's focus
            // loss, and the operator check runs once, from the call below.
            movingOn_ = true;
            SelectNextControl(this, true);
            movingOn_ = false;
            run([this] { rules_.PasswordExit(); });
        });
    }
    if (v.SubmitBySelf) {
        // Cleared before the submit is queued, because that submit comes back through showView()
        // and would otherwise queue another.
        v.SubmitBySelf = false;
        cmbDept->setFocus(Qt::OtherFocusReason);
        QTimer::singleShot(0, this, &TfrmLogin::BtnOKClick);
    }
}

void TfrmLogin::showEvent(QShowEvent* event) {
    TfrmRootModel::showEvent(event);
    // Qt sends a show event at every showing, but the start step of the rules must run once.
    if (shownOnce_) return;
    shownOnce_ = true;
    FormShow();
}

void TfrmLogin::FormShow() {
    CentreOnScreen(this);
    Timer1->start();
    Label5->setText(QStringLiteral("Kavrel"));
    Label6->setText(QStringLiteral("Kavrel"));
    Timer1Timer();  // the first colour at once
    // The default focus is set before the rules run, so a focus they ask for wins.
    edtUser->setFocus(Qt::OtherFocusReason);
    run([this] { rules_.FormShow(); });
}

void TfrmLogin::TimerCheckICTimer() {
    TimerCheckIC->stop();
    QApplication::processEvents();  // the field shows its focus before the reader is asked
    // processEvents() above may have handled a click that ended the login; run() then skips the
    // poll.
    run([this] { rules_.TimerCheckIC(); });
}

void TfrmLogin::BtnOKClick() {
    run([this] { rules_.Submit(); });
}

void TfrmLogin::btnExitClick() {
    // The answer is not needed here: the dialog ends when the rules mark the view closed.
    run([this] { rules_.ExitButton(); });
}

void TfrmLogin::Timer1Timer() {
    static const char* const colours[] = {"#0000ff", "#008080", "#ff0000"};
    // The colour is used before the step advances, so the title goes blue, teal, red and back to
    // blue, one change per 500 ms tick.
    Label6->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colours[colourStep_])));
    colourStep_ = (colourStep_ + 1) % 3;
}

void TfrmLogin::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmRootModel::FormKeyDown(sender, key, shift);
    if (key == Qt::Key_Escape) {
        // Zeroing the key marks it as handled, so Esc leads to the rules' question and not to a
        // plain close.
        key = 0;
        run([this] { rules_.EscapeKey(); });
        return;
    }
    if (!IsEnterKey(key)) return;
    if (sender == edtUser || sender == edtPasswd) {
        // No check is called here: moving the focus on raises the FocusOut that eventFilter()
        // turns into the field's check.
        EnterToNextControl(key);
    } else if (sender == cmbDept) {
        key = 0;
        BtnOKClick();
    }
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == edtUser || watched == edtPasswd) && !rules_.View.Closed &&
        !movingOn_) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the field for another control of the window; not another window coming up.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == edtUser) {
                // Called without run(), so whatever it changes in the view appears on the controls
                // at the next step.
                rules_.UserExit();
            } else {
                // Queued so that Qt finishes moving the focus first; the step may end in
                // showView() setting the focus itself.
                QMetaObject::invokeMethod(
                    this, [this] { run([this] { rules_.PasswordExit(); }); }, Qt::QueuedConnection);
            }
        }
    }
    return TfrmRootModel::eventFilter(watched, event);
}

void TfrmLogin::closeEvent(QCloseEvent* event) {
    // Stays false when run() skips the step on a login already closed; the test of Closed below
    // then lets the window go.
    bool mayClose = false;
    run([&] { mayClose = rules_.CloseQuery(); });
    if (mayClose || rules_.View.Closed)
        event->accept();
    else
        event->ignore();
}

void TfrmLogin::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0xdc, 0xe9, 0xf5));
    g.setColorAt(1, QColor(0xf7, 0xfa, 0xfd));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x5b, 0x7d, 0xa8));
    // drawRect() with a one-pixel pen reaches one pixel past the width and height, so the frame is
    // shrunk by one to keep its right and bottom edges inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawLine(40, 122, 360, 122);
    TfrmRootModel::paintEvent(event);
}
