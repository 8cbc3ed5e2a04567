/*
 * These functions and dialogs decide whether an operator's login password has outlived its allowed
 * days, and they replace stored passwords. The validity check reads the limit and the date the
 * password was set, and opens the renewal dialog when the limit is reached. That dialog reports
 * back through the global PasswordConfirmed, which the check returns once the modal dialog closes.
 * The change dialog stands apart from that flag and proves the old password first. Both dialogs
 * send hashes through the same helpers, which share the query dm().qryGeneral, so one statement
 * has to be finished before the next begins.
 */
#include "shell/passwordwindows.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "shell/credentials.h"

#include <QApplication>
#include <QMainWindow>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <stdexcept>

bool PasswordConfirmed = false;

namespace {

// Builds the password fields of both dialogs, so that echo mode and the 24-character limit are the
// same wherever a password is typed. The parent owns the field, and the object name is kept equal
// to the member name.
QLineEdit* pwdEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    UsePasswordEcho(e);
    e->setMaxLength(24);
    return e;
}

QPushButton* pwdButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit
    // would then click one of them. Switching this off leaves Enter free to move the focus as
    // pwdLayOut connects it.
    b->setAutoDefault(false);
    return b;
}

// The head above the captioned fields and the buttons; Enter moves down the fields, then to OK.
void pwdLayOut(QDialog* form, QLayout* head, const QList<QPair<QString, QLineEdit*>>& fields, QPushButton* ok,
               QPushButton* cancel) {
    auto* grid = new QGridLayout;
    for (int i = 0; i < fields.size(); ++i) {
        grid->addWidget(new QLabel(fields[i].first, form), i, 0);
        grid->addWidget(fields[i].second, i, 1);
        // With three fields, Enter in field 0 goes to field 1, in field 1 to field 2, and in field
        // 2 to the OK button, which is only focused, not clicked. The cast gives both branches of
        // the conditional the common type QWidget*.
        QWidget* next = i + 1 < fields.size() ? static_cast<QWidget*>(fields[i + 1].second) : ok;
        QObject::connect(fields[i].second, &QLineEdit::returnPressed, next, qOverload<>(&QWidget::setFocus));
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* box = new QVBoxLayout(form);
    box->addLayout(head);
    box->addSpacing(6);
    box->addLayout(grid);
    box->addSpacing(6);
    box->addLayout(buttons);
    form->setMinimumWidth(320);
}

// Ends the open transaction after a refusal or a failure. An error of the rollback itself is
// swallowed, because the caller has its own message to show and a second one would hide the real
// cause.
void pwdRollBack() {
    try {
        ExecSql(QStringLiteral("RollBack"));
    } catch (const EDatabaseError&) {
    }
}

// Stores a new hash with the statement given (:h, :yg and the extra binds) and commits; false after
// the failure was shown.
bool pwdStore(const QString& update, const QString& hash, const DbBinds& extra = {}) {
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(update);
        q.Bind(QStringLiteral("h"), hash);
        // The employee number comes from the session and not from the caller, so a statement
        // passed in has to use :yg and reaches the logged-in operator's data.
        q.Bind(QStringLiteral("yg"), LoginSession.OperatorId);
        for (const auto& [name, value] : extra) q.Bind(name, value);
        q.ExecSQL();
        // The commit is inside the same try as the update, so a commit that fails also returns
        // false and the caller does not report success.
        ExecSql(QStringLiteral("Commit"));
        return true;
    } catch (const EDatabaseError& e) {
        ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("修改密码失败！"), e.message());
        pwdRollBack();
        return false;
    }
}

// Whether a hash is the operator's stored login ('0') or second ('1') password; the server compares.
bool pwdStoredHashIs(const QString& kind, const QString& hash) {
    // Database errors are not caught here. Both callers hold the call in a try block that shows
    // the error and rolls back. After a normal return the transaction is still open, to be ended
    // by the caller's rollback or by the commit in pwdStore.
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // The case expression turns the server's answer into 1 or 0. A null answer falls into the else
    // branch and counts as no match.
    q.SetSql(QStringLiteral("select case when SF_XT_YHMM_IS(:yg, :lb, :h) then 1 else 0 end as SAME"));
    q.Bind(QStringLiteral("yg"), LoginSession.OperatorId);
    q.Bind(QStringLiteral("lb"), kind);
    q.Bind(QStringLiteral("h"), hash);
    q.Open();
    const bool same = q.FieldByName(QStringLiteral("SAME")).AsInteger() == 1;
    q.Close();
    return same;
}

}  // namespace

// Returns true at once when no limit is set or the password is young enough. Otherwise the result
// is whatever the renewal dialog left in PasswordConfirmed, which is reset first so that an
// earlier renewal cannot count for this check.
bool CheckPasswordValidity() {
    PasswordConfirmed = false;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select VALUE0 from XT_XTCS00 where NAME00 = 'DLXTMMXQ'"));
    q.Open();
    int days = 0;
    if (!q.IsEmpty()) {
        const QString v = q.FieldByName(QStringLiteral("VALUE0")).AsString().trimmed();
        // A missing row or a blank value leaves days at 0, which switches the expiry off. Text
        // such as "abc" fails the conversion and throws, so a mistyped limit is not taken for "no
        // limit".
        bool ok = v.isEmpty();
        if (!v.isEmpty()) days = v.toInt(&ok);
        if (!ok) throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value").arg(v).toStdString());
    }
    q.Close();
    if (days == 0) return true;

    q.SetSql(QStringLiteral("select coalesce(MMQRRQ, '') as MMQRRQ from BM_YGBM00 where YGBH00 = :yg"));
    q.Bind(QStringLiteral("yg"), LoginSession.OperatorId);
    q.Open();
    const QString set = q.FieldByName(QStringLiteral("MMQRRQ")).AsString().trimmed();
    q.Close();
    ExecSql(QStringLiteral("RollBack"));  // only read
    // An operator with no recorded date skips the age test and goes straight to the renewal
    // dialog.
    if (!set.isEmpty()) {
        const QString dotted = set.mid(0, 4) + u'.' + set.mid(4, 2) + u'.' + set.mid(6, 2);
        const QDate date = QDate::fromString(dotted, QStringLiteral("yyyy.MM.dd"));
        // The stored text has to be exactly eight digits, year, month and day. The length is
        // tested as well because mid() ignores what follows the eighth character, so a longer text
        // could still give a valid date.
        if (!date.isValid() || set.size() != 8)
            throw std::invalid_argument(QStringLiteral("'%1' is not a valid date").arg(dotted).toStdString());
        // With a limit of 90, a password set 89 days ago passes (90 > 89), and one set 90 days ago
        // opens the dialog (90 > 90 is false). A date in the future gives a negative age and
        // passes.
        if (days > date.daysTo(AppClock::now().date())) return true;
    }
    ShowPasswordExpiredWindow(1);
    return PasswordConfirmed;
}

void ShowPasswordExpiredWindow(int mode) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TFrmConfirmpasswd form(mode, FindMainWindow());
    // The wait cursor covers only the building of the form. It has to be restored before RunModal,
    // or the operator would type under an hourglass until the dialog closes.
    QApplication::restoreOverrideCursor();
    RunModal(form);
}

void ShowChangePasswordForm() {
    TfrmChangePasswd form(FindMainWindow());
    RunModal(form);
}

// ---- The expired password ----

TFrmConfirmpasswd::TFrmConfirmpasswd(int, QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("FrmConfirmpasswd"));
    setWindowTitle(QStringLiteral("密码确认"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    lblHint = new QLabel(QStringLiteral("密码到期，请重新设置密码"), this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    edtNewPasswd = pwdEdit(this, "edtNewPasswd");
    edtAgainPasswd = pwdEdit(this, "edtAgainPasswd");
    Button1 = pwdButton(this, "Button1", QStringLiteral("确定(&Q)"));
    Button2 = pwdButton(this, "Button2", QStringLiteral("退出(&E)"));
    auto* head = new QVBoxLayout;
    head->addWidget(lblHint);
    pwdLayOut(this, head, {{QStringLiteral("新密码："), edtNewPasswd}, {QStringLiteral("再确认："), edtAgainPasswd}}, Button1,
              Button2);
    connect(Button1, &QPushButton::clicked, this, &TFrmConfirmpasswd::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmConfirmpasswd::Button2Click);
}

void TFrmConfirmpasswd::showEvent(QShowEvent* event) {
    TfrmRootModel::showEvent(event);
    edtNewPasswd->setFocus();
}

// Checks the entry in order, from the two texts being equal through the empty password to the
// stored one, and writes only when all have passed. Each refusal leaves the dialog open and
// PasswordConfirmed false.
void TFrmConfirmpasswd::Button1Click() {
    PasswordConfirmed = false;
    // Outer spaces are dropped before hashing, so "abc " and "abc" are the same password. The
    // change dialog trims in the same way, and the two must stay alike or a password set in one
    // would not match in the other.
    const QString pwd = edtNewPasswd->text().trimmed();
    if (pwd != edtAgainPasswd->text().trimmed()) {
        ShowErrorBox(QStringLiteral("新密码两次输入不一致，修改失败！"));
        return;
    }
    if (pwd.isEmpty() && !AskYesNoDefaultNo(QStringLiteral("真的要把密码改为空吗"), QStringLiteral("ASK"))) {
        edtNewPasswd->setFocus();
        return;
    }
    const QString hash = HashPassword(LoginSession.OperatorId, pwd);
    try {
        // Renewing with the expired password itself would keep it for another period.
        if (pwdStoredHashIs(QStringLiteral("0"), hash)) {
            // The comparison opened a transaction, which is ended before the message box waits for
            // the operator.
            pwdRollBack();
            ShowErrorBox(QStringLiteral("新密码不能与原密码相同，修改失败！"));
            edtNewPasswd->setFocus();
            edtNewPasswd->selectAll();
            return;
        }
    } catch (const EDatabaseError& e) {
        ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("修改密码失败！"), e.message());
        pwdRollBack();
        return;
    }
    // The server renews an expired login password without the old one, and sets the login role's secret.
    // The role's secret goes in the server's stored form: the password itself never leaves the workstation.
    if (!pwdStore(QStringLiteral("call SP_XT_YHMM_CHANGE(:yg, '0', null, :h, :pw)"), hash, {{QStringLiteral("pw"), ScramSecret(pwd)}}))
        return;
    ShowInfoBox(QStringLiteral("密码修改成功！"));
    // Set only after pwdStore has committed, and before accept() ends the modal loop, since
    // CheckPasswordValidity reads it as soon as the dialog returns.
    PasswordConfirmed = true;
    accept();
}

// The exit button closes the dialog only once a new password has been saved. Before that it shows
// a reminder and puts the focus back in the first field.
void TFrmConfirmpasswd::Button2Click() {
    if (PasswordConfirmed) {
        accept();
        return;
    }
    ShowTypedBox(QStringLiteral("请先修改密码！"), -1);
    edtNewPasswd->setFocus();
}

// ---- The password change ----

TfrmChangePasswd::TfrmChangePasswd(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmChangePasswd"));
    setWindowTitle(QStringLiteral("修改密码"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    RBtnDLMM = new QRadioButton(QStringLiteral("登录密码"), this);
    RBtnDLMM->setObjectName(QStringLiteral("RBtnDLMM"));
    RBtnDLMM->setChecked(true);
    RBtnPWD2 = new QRadioButton(QStringLiteral("第二个密码"), this);
    RBtnPWD2->setObjectName(QStringLiteral("RBtnPWD2"));
    edtOldPasswd = pwdEdit(this, "edtOldPasswd");
    edtNewPasswd = pwdEdit(this, "edtNewPasswd");
    edtAgainPasswd = pwdEdit(this, "edtAgainPasswd");
    btnYes = pwdButton(this, "btnYes", QStringLiteral("确定(&Q)"));
    BtnCancel = pwdButton(this, "BtnCancel", QStringLiteral("退出(&X)"));
    auto* radios = new QHBoxLayout;
    radios->addWidget(RBtnDLMM);
    radios->addWidget(RBtnPWD2);
    radios->addStretch();
    pwdLayOut(this, radios,
              {{QStringLiteral("旧密码："), edtOldPasswd}, {QStringLiteral("新密码："), edtNewPasswd},
               {QStringLiteral("再确认："), edtAgainPasswd}},
              btnYes, BtnCancel);
    connect(btnYes, &QPushButton::clicked, this, &TfrmChangePasswd::btnYesClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmChangePasswd::showEvent(QShowEvent* event) {
    TfrmRootModel::showEvent(event);
    RBtnDLMM->setText(LoginIniSettings.LoginType == QLatin1String("IC") ? QStringLiteral("IC卡密码")
                                                                       : QStringLiteral("登录密码"));
    // The parameter defaults to "N", which hides both radio buttons. The login choice is then
    // checked again, so that a hidden second-password choice cannot steer btnYesClick.
    const bool choice = GetCS(QStringLiteral("XT_SFQYDEGMM"), QStringLiteral("N")) != QLatin1String("N");
    RBtnDLMM->setVisible(choice);
    RBtnPWD2->setVisible(choice);
    if (!choice) RBtnDLMM->setChecked(true);
    edtOldPasswd->setFocus();
}

void TfrmChangePasswd::btnYesClick() {
    // The stored password to change follows from the radio button and the login type. Under "IC"
    // the first button means the card's password in IC_YHXX00, while the second still means the
    // operator's second password, with card false and kind "1".
    const bool card = RBtnDLMM->isChecked() && LoginIniSettings.LoginType == QLatin1String("IC");
    const bool second = RBtnPWD2->isChecked();
    const QString oldHash = HashPassword(LoginSession.OperatorId, edtOldPasswd->text().trimmed());
    // The hash is taken from the repeated field before the two new entries are compared. That
    // comparison below returns on a difference, so a hash that gets stored fits both fields.
    const QString newHash = HashPassword(LoginSession.OperatorId, edtAgainPasswd->text().trimmed());
    const QString kind = second ? QStringLiteral("1") : QStringLiteral("0");
    try {
        bool oldMatches;
        if (card) {
            DbQuery& q = dm().qryGeneral;
            q.Close();
            // Only card rows with ZT0000 '1' count for the old password, and one matching row is
            // enough.
            q.SetSql(QStringLiteral("select count(*) as N from IC_YHXX00 where YGBH00 = :yg and ZT0000 = '1' and ICKMM0 = :h"));
            q.Bind(QStringLiteral("yg"), LoginSession.OperatorId);
            q.Bind(QStringLiteral("h"), oldHash);
            q.Open();
            oldMatches = q.FieldByName(QStringLiteral("N")).AsInteger() > 0;
            q.Close();
        } else {
            oldMatches = pwdStoredHashIs(kind, oldHash);
        }
        if (!oldMatches || oldHash.isEmpty()) {
            pwdRollBack();
            ShowErrorBox(QStringLiteral("旧密码输入有误，修改失败！"));
            return;
        }
        if (edtNewPasswd->text().trimmed() != edtAgainPasswd->text().trimmed()) {
            pwdRollBack();
            ShowErrorBox(QStringLiteral("新密码两次输入不一致，修改失败！"));
            return;
        }
    } catch (const EDatabaseError& e) {
        ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("修改密码失败！"), e.message());
        pwdRollBack();
        return;
    }
    // Only the chosen branch is evaluated, so ScramSecret is not computed for a card password. The
    // procedure call passes the old hash along, unlike the renewal dialog, which passes null
    // there.
    const bool stored = card ? pwdStore(QStringLiteral("update IC_YHXX00 set ICKMM0 = :h where YGBH00 = :yg"), newHash)
                             : pwdStore(QStringLiteral("call SP_XT_YHMM_CHANGE(:yg, :lb, :old, :h, :pw)"), newHash,
                                        {{QStringLiteral("lb"), kind},
                                         {QStringLiteral("old"), oldHash},
                                         {QStringLiteral("pw"), ScramSecret(edtAgainPasswd->text().trimmed())}});
    if (!stored) return;
    ShowInfoBox(QStringLiteral("密码修改成功！"));
    accept();
}
