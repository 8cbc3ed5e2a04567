/*
 * Shows the modal window that either locks the desk for its operator or lets another one take
 * over. Showing it probes the login mode and prepares the fields; leaving the password field
 * verifies the operator and loads his departments; the OK step checks department and system right,
 * then fills the session and the login log. Two flags, for the verified password and the loaded
 * departments, tie these steps together, and typing in the user field clears both. In the card
 * modes a timer reads the card and fills in the user. Mode 1 is the change of operator, mode 0 the
 * lock.
 */
#include "shell/lockwindow.h"
#include "shell/bootstrap.h"

#include "cards/cardreading.h"
#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "shell/bootstrap.h"
#include "shell/loginrules.h"
#include "shell/passwordverify.h"
#include "shell/workstation.h"

#include <QApplication>
#include <QMainWindow>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPushButton* lockButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // An auto-default button in a dialog would be pressed by Enter in a field; here FormKeyDown
    // decides what Enter does.
    b->setAutoDefault(false);
    return b;
}

// The text the windows show for a refused check.
QString lockRefusalText(int result) {
    // The codes are those of VerifyUserPassword. The value 99999999, which edtPasswdExit also
    // treats as a refusal, gets the default text.
    switch (result) {
    case -1: return QStringLiteral("用户名错误！");
    case -3:
    case -6: return QStringLiteral("不是合法的员工卡！");
    case -4:
    case -5: return QStringLiteral("密码错误！");
    default: return QStringLiteral("用户名或密码错误！");
    }
}

}  // namespace

void ShowLogoutForm(int mode) {
    TfrmLogout form(mode, FindMainWindow());
    RunModal(form);
}

TfrmLogout::TfrmLogout(int mode, QWidget* parent) : TfrmRootModel(parent), mode_(mode) {
    setObjectName(QStringLiteral("frmLogout"));
    setProperty("tag", mode);
    setWindowTitle(QStringLiteral("注销"));
    // No title-bar buttons: the window ends only with an accepted operator.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setKeyPreview(true);
    Label1 = new QLabel(QStringLiteral("请输入有效的用户名与口令"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtUser->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z]*")), edtUser));
    edtPasswd = new QLineEdit(this);
    edtPasswd->setObjectName(QStringLiteral("edtPasswd"));
    UsePasswordEcho(edtPasswd);
    // Printable characters without blank, quotes and backslash.
    edtPasswd->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x21\\x23-\\x26\\x28-\\x5B\\x5D-\\x7E]*")), edtPasswd));
    cmbDept = new TExpandComboBox(this);
    cmbDept->setObjectName(QStringLiteral("cmbDept"));
    btnOK = lockButton(this, "btnOK", QStringLiteral("确定(&Y)"));
    btnExit = lockButton(this, "btnExit", QStringLiteral("取消(&C)"));
    btnZX = lockButton(this, "btnZX", QStringLiteral("注销(&X)"));
    TimerCheckIC = new QTimer(this);
    TimerCheckIC->setObjectName(QStringLiteral("TimerCheckIC"));
    TimerCheckIC->setInterval(2000);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("用户名"), this), 0, 0);
    grid->addWidget(edtUser, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("口  令"), this), 1, 0);
    grid->addWidget(edtPasswd, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("部  门"), this), 2, 0);
    grid->addWidget(cmbDept, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnZX);
    buttons->addWidget(btnExit);
    auto* box = new QVBoxLayout(this);
    box->addWidget(Label1);
    box->addSpacing(8);
    box->addLayout(grid);
    box->addSpacing(8);
    box->addLayout(buttons);
    setMinimumWidth(340);

    connect(TimerCheckIC, &QTimer::timeout, this, &TfrmLogout::TimerCheckICTimer);
    connect(btnOK, &QPushButton::clicked, this, &TfrmLogout::btnOKClick);
    connect(btnZX, &QPushButton::clicked, this, &TfrmLogout::btnZXClick);
    // FormShow clears the success flag and disables this button, so it cannot be used to get past
    // the window without a login.
    connect(btnExit, &QPushButton::clicked, this, [this] {
        if (LoginSession.LoginSucceeded) accept();
    });
    // textEdited is sent for typing only; setText, as used by FormShow and the card reading, does
    // not come through here.
    connect(edtUser, &QLineEdit::textEdited, this, [this] {
        deptLoaded_ = false;
        verified_ = false;
    });
    TimerCheckIC->start();
}

void TfrmLogout::showEvent(QShowEvent* event) {
    TfrmRootModel::showEvent(event);
    FormShow();
}

void TfrmLogout::setUserEditable(bool editable) {
    // Read-only rather than disabled, with the button colour as background to show it.
    // edtPasswdExit also reads this state to decide whether the focus may go back to the user
    // field.
    edtUser->setReadOnly(!editable);
    QPalette pal = edtUser->palette();
    pal.setColor(QPalette::Base, editable ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    edtUser->setPalette(pal);
}

void TfrmLogout::probeLoginMode() {
    // The answer for login id "0" tells the system's login mode.
    const int r = VerifyUserPassword(dm().qryGeneral, LoginSession.SystemCode, QStringLiteral("0"), QStringLiteral("0"));
    loginMode_ = (r == -3 || r == -5) ? QStringLiteral("1") : r == -6 ? QStringLiteral("2") : QStringLiteral("0");
    connected_ = r != -2;
    if (connected_) ReadDeptKinds();
}

void TfrmLogout::FormShow() {
    // Cleared first because closeEvent and the cancel button go by it; a value left from the
    // earlier login would let the window close at once.
    LoginSession.LoginSucceeded = false;
    deptLoaded_ = false;
    edtUser->setText(LoginSession.LoginId);
    btnZX->setVisible(true);
    btnExit->setEnabled(false);
    // A database error here does not keep the window from opening; it falls back to mode "0", the
    // typed login.
    try {
        probeLoginMode();
    } catch (const std::exception&) {
        loginMode_ = QStringLiteral("0");
    }
    if (mode_ == 1) {
        setWindowTitle(QStringLiteral("注销"));
        btnOK->setText(QStringLiteral("确定(&Y)"));
        setUserEditable(true);
        edtUser->setFocus();
        cmbDept->setEnabled(true);
    } else {
        setWindowTitle(QStringLiteral("该系统被") + LoginSession.OperatorName + QStringLiteral("锁定"));
        btnOK->setText(QStringLiteral("解锁(&Y)"));
        // The lock keeps the locked operator's id in the field, so normally only his password is
        // asked for.
        setUserEditable(false);
        edtPasswd->setFocus();
        cmbDept->setEnabled(false);
    }
    const QString type = LoginIniSettings.LoginType;
    // With a card and no password the card is the only proof: a lock then waits for the card too.
    if (type == QLatin1String("1") || type == QLatin1String("2") || loginMode_ == QLatin1String("2")) {
        // An empty user field is what sets the card polling going. In a lock with login type "1"
        // and mode "1" the id stays, the timer does nothing and the password is asked; in a change
        // of operator, or in mode "2", the field is emptied and the card is awaited.
        if (mode_ == 1 || loginMode_ == QLatin1String("2")) edtUser->clear();
        setUserEditable(false);
        btnOK->setEnabled(true);
        edtPasswd->setFocus();
        CardReadState.CardNo.clear();
    }
}

void TfrmLogout::TimerCheckICTimer() {
    if (edtUser->text().trimmed().isEmpty()) PollLoginMode();
}

void TfrmLogout::PollLoginMode() {
    // Makes up for a probe that failed when the window opened: ticks with an empty user field try
    // again until the database answers. The mode found then replaces the configured login type for
    // the session, and "0" goes back to typed entry.
    if (!connected_) {
        try {
            probeLoginMode();
        } catch (const std::exception&) {
            return;
        }
        if (!connected_) return;
        if (loginMode_ == QLatin1String("0")) {
            LoginIniSettings.LoginType = QStringLiteral("0");
            if (mode_ == 1) setUserEditable(true);
            return;
        }
        LoginIniSettings.LoginType = loginMode_;
        setUserEditable(false);
    }
    const QString type = LoginIniSettings.LoginType;
    if (type != QLatin1String("1") && type != QLatin1String("2") && loginMode_ != QLatin1String("2")) return;
    btnOK->setEnabled(false);
    // Stopped so that no tick can overlap the reading. After a failed read the interval is set
    // back to 2000 ms, because edtPasswdExit may have shortened it to 300.
    TimerCheckIC->stop();
    QString cardNo, faceNo, patientId;
    int staffId = 0;
    if (!ReadValidCard(QStringLiteral("0"), cardNo, staffId, faceNo, patientId)) {
        TimerCheckIC->setInterval(2000);
        TimerCheckIC->start();
        return;
    }
    // The card yields the staff number, but the login goes by XKH000, so it is looked up here.
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select XKH000 from BM_YGBM00 where YGBH00 = :yg"));
    q.Bind(QStringLiteral("yg"), staffId);
    q.Open();
    const QString badge = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("XKH000")).AsString().trimmed();
    q.Close();
    edtUser->setText(badge);
    // Without a login id for the card's owner the field opens for typing, though only in a change
    // of operator; a lock keeps it closed.
    setUserEditable(badge.isEmpty() && mode_ == 1);
    btnOK->setEnabled(true);
    edtPasswd->setFocus();
}

// Runs when the password field is left, by Enter through FormKeyDown or by Tab or mouse through
// eventFilter. Any earlier verification is dropped first, so every return on the way down leaves
// the OK button without effect.
void TfrmLogout::edtPasswdExit() {
    deptLoaded_ = false;
    verified_ = false;
    const QString id = edtUser->text().trimmed();
    const QString pwd = edtPasswd->text().trimmed();
    if (id.isEmpty()) {
        if (!edtUser->isReadOnly()) {
            edtUser->setFocus();
            edtUser->selectAll();
        }
        return;
    }
    // An empty password is not counted as a try, except in mode "2", where the card stands alone.
    // The limit is tested before verifying: five tries are checked, the sixth raises the count to
    // 6 and ends the program.
    if (!pwd.isEmpty() || loginMode_ == QLatin1String("2")) ++tryCount_;
    if (tryCount_ > 5) {
        ShowErrorBox(QStringLiteral("五次登录不成功,退出系统!"));
        // Set before reject so that closeEvent lets the window go although no operator was
        // accepted.
        closing_ = true;
        reject();
        RequestTermination(1);
        return;
    }
    LoginSession.LoginIdUpper = id.toUpper();
    if (LoginSession.LoginIdUpper == QLatin1String("SUPER")) {
        ShowErrorBox(QStringLiteral("该系统不能以\"超级用户\"的身份登录！"));
        return;
    }
    const int result = VerifyUserPassword(dm().qryGeneral, LoginSession.SystemCode, id, pwd);
    // Without a connection the step ends silently, and PollLoginMode may probe again once the user
    // field is empty.
    connected_ = result != -2;
    if (result == -2) return;
    // Read anew before loadDepartments needs the kinds, since the probe at opening may have failed
    // and left the list empty.
    if (result > 0) ReadDeptKinds();
    // A positive result is the operator's number, except 99999999, which counts as a refusal.
    if (result < 0 || result == 99999999) {
        ShowErrorBox(lockRefusalText(result));
        const bool card = result == -3 || result == -6 || result == -5;
        TimerCheckIC->setInterval(result == -5 ? 2000 : 300);
        if (card) TimerCheckIC->start();
        edtPasswd->setFocus();
        edtPasswd->selectAll();
        return;
    }
    // A lock is lifted by the operator who set it, whoever else may know a password.
    if (mode_ == 0 && result != LoginSession.OperatorId) {
        ShowErrorBox(QStringLiteral("该系统被") + LoginSession.OperatorName + QStringLiteral("锁定，只能由") +
                     LoginSession.OperatorName + QStringLiteral("解锁！"));
        edtPasswd->setFocus();
        edtPasswd->selectAll();
        return;
    }
    // Both values must be set before loadDepartments, which with a single department calls
    // btnOKClick straight away; that returns at once while verified_ is false, and FillSession
    // takes the operator from verifiedId_.
    verifiedId_ = result;
    verified_ = true;
    loadDepartments();
}

void TfrmLogout::loadDepartments() {
    TLoginRules rules;
    rules.DeptKinds = deptKinds_.join(QString());
    LoginSession.LoginIdUpper = edtUser->text().trimmed().toUpper();
    rules.loadDepartments();
    if (!rules.DeptListLoaded) {
        ShowErrorBox(rules.View.Status);
        return;
    }
    const QStringList& names = rules.View.DeptNames;
    const QStringList& numbers = rules.DeptIds;
    cmbDept->clear();
    cmbDept->addItems(names);
    // Names and numbers run in parallel: FillSession takes the department number at the index of
    // the chosen name, so both lists must keep the same order and length.
    cmbDept->setValues(numbers);
    if (!names.isEmpty()) cmbDept->setCurrentIndex(0);
    // Has to be set before the direct call of btnOKClick below, which does nothing without it.
    deptLoaded_ = true;
    // One department: nothing to choose, the entry goes on to the submit.
    if (names.size() == 1) btnOKClick();
    else if (cmbDept->isEnabled()) cmbDept->setFocus();
    else btnOK->setFocus();
}

// Leaving the user field makes the loaded departments void, so the password step has to run again
// before OK has any effect.
void TfrmLogout::edtUserExit() { deptLoaded_ = false; }

void TfrmLogout::ReadDeptKinds() {
    deptKinds_.clear();
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select BMXZ00 from XT_YYXT00 where XTDM00 = :sys"));
    q.Bind(QStringLiteral("sys"), LoginSession.SystemCode);
    q.Open();
    const QString kinds = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("BMXZ00")).AsString().trimmed();
    q.Close();
    // Each character of BMXZ00 is a kind of its own: "13" gives "1" and "3". loadDepartments joins
    // them again for the login rules.
    for (QChar c : kinds) deptKinds_ << QString(c);
}

// The statement passed in must name its single parameter :v.
QString TfrmLogout::QueryFirstValue(const QString& sql, const QString& value) {
    return TLoginRules::QueryFirstValue(sql, {{QStringLiteral("v"), value}});
}

// The text must match an entry of the list. Its number then leads to the department's YYID00, and
// a count of "0" for that id in XT_YYXX00 refuses the login.
bool TfrmLogout::CheckDeptHospital() {
    const QString text = cmbDept->currentText();
    if (cmbDept->findText(text) < 0) {
        ShowErrorBox(QStringLiteral(" 请选择正确的部门！"));
        return false;
    }
    const QString number = cmbDept->CurrentValue();
    const QString id = QueryFirstValue(QStringLiteral("select YYID00 from BM_BMBM00 where BMBH00 = cast(:v as integer)"), number);
    if (QueryFirstValue(QStringLiteral("select count(1) from XT_YYXX00 where YYID00 in (:v)"), id) == QLatin1String("0")) {
        ShowCaptionedBox(QStringLiteral("警告"),
                         QStringLiteral("您所登录科室的医院ID：(") + id + QStringLiteral(")不在系统中") + u'\n' +
                             QStringLiteral("请联系管理员，检查科室是否维护错误！"),
                         IconError);
        return false;
    }
    return true;
}

bool TfrmLogout::CheckSystemRight() {
    LoginSession.LoginIdUpper = edtUser->text().trimmed().toUpper();
    return TLoginRules().CheckSystemRight();
}

void TfrmLogout::FillSession() {
    // The desk goes on as the operator who logs in here: another one's own role, his password.
    if (verifiedId_ != LoginSession.OperatorId &&
        !ReconnectAsOperator(dm(), edtUser->text().trimmed(), edtPasswd->text().trimmed()))
        throw EDatabaseError(QStringLiteral("数据库连接失败！"));
    // Assigned only after the reconnect: the comparison above needs the previous operator's
    // number, and a failed reconnect throws before the session has changed.
    LoginSession.OperatorId = verifiedId_;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select ZWXM00, XKH000 from BM_YGBM00 where YGBH00 = :yg"));
    q.Bind(QStringLiteral("yg"), LoginSession.OperatorId);
    q.Open();
    LoginSession.OperatorName = q.FieldByName(QStringLiteral("ZWXM00")).AsString().trimmed();
    LoginSession.LoginId = q.FieldByName(QStringLiteral("XKH000")).AsString().trimmed();
    q.Close();
    // A text not found in the list falls back to the first entry; CheckDeptHospital has already
    // refused that case on the way from btnOKClick.
    int at = cmbDept->findText(cmbDept->currentText());
    if (at < 0) at = 0;
    LoginSession.DeptName = cmbDept->itemText(at);
    LoginSession.DeptId = cmbDept->Values().value(at).toInt();
    ::FillAllvar();
}

void TfrmLogout::btnOKClick() {
    LoginSession.LoginSucceeded = false;
    if (edtUser->text().trimmed().isEmpty()) return;
    if (cmbDept->currentText().trimmed().isEmpty()) {
        edtPasswd->setFocus();
        edtPasswd->selectAll();
        return;
    }
    // Covers a press of OK before the password step has succeeded, or after the user was edited;
    // nothing is shown in that case.
    if (!deptLoaded_ || !verified_) return;
    if (!CheckDeptHospital()) return;
    if (!CheckSystemRight()) {
        ShowErrorBox(QStringLiteral("该员工无权操作该系统！"));
        return;
    }
    // FillSession throws EDatabaseError when the new operator's connection does not open; the
    // window then stays open with the success flag still false.
    try {
        FillSession();
        CloseLoginLog();
        WriteLoginLog();
    } catch (const EDatabaseError& e) {
        ShowDbError(QString(), QStringLiteral("登录失败！"), e.message());
        return;
    }
    if (!RegisterWindow()) return;
    // Set only once the log is written and the window registered, because this flag is what allows
    // the window to close.
    LoginSession.LoginSucceeded = true;
    LoginSession.LoginIdUpper = edtUser->text().trimmed().toUpper();
    accept();
}

// Turns a lock into a change of operator. With mode 1 the test in edtPasswdExit for the locking
// operator no longer applies, and the cleared flags force a new password check for whoever is
// entered.
void TfrmLogout::btnZXClick() {
    mode_ = 1;
    setProperty("tag", 1);
    setWindowTitle(QStringLiteral("注销"));
    btnExit->setEnabled(false);
    btnOK->setText(QStringLiteral("确定(&Y)"));
    setUserEditable(true);
    edtUser->setFocus();
    edtUser->selectAll();
    cmbDept->setEnabled(true);
    deptLoaded_ = false;
    verified_ = false;
}

void TfrmLogout::closeEvent(QCloseEvent* event) {
    if (LoginSession.LoginSucceeded || closing_) event->accept();
    else event->ignore();
}

void TfrmLogout::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmRootModel::FormKeyDown(sender, key, shift);
    if (key == Qt::Key_Escape) {
        key = 0;  // the window ends only with an accepted operator
        return;
    }
    if (!IsEnterKey(key)) return;
    // The check runs without moving the focus; edtPasswdExit and loadDepartments decide where it
    // goes next. Elsewhere Enter simply moves on to the next control.
    if (sender == edtPasswd) {
        key = 0;
        edtPasswdExit();
        return;
    }
    if (sender == edtUser || sender == cmbDept) {
        key = 0;
        SelectNextControl(this, true);
    }
}

bool TfrmLogout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only Tab, Backtab and the mouse count as leaving a field. A setFocus call in the code
        // carries another reason, and so does a message box taking over the active window, so
        // neither starts a second password check and a second counted try.
        const bool moved = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason;
        if (moved && watched == edtUser && !edtUser->isReadOnly()) edtUserExit();
        if (moved && watched == edtPasswd) edtPasswdExit();
    }
    return TfrmRootModel::eventFilter(watched, event);
}
