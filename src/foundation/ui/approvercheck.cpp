/*
 * Asks a second person for badge and password in a modal window and decides whether that person
 * may approve. askApprover shows the window and hands back the cleaned input; the Approve
 * functions then judge it, ending in the same password check, and warn on refusal. CheckApprover
 * accepts operators found in the database view, CheckApproverByParam those listed in a system
 * parameter. The window reports its outcome through the global UserCheckResult, which therefore
 * has to be reset before each show and read right after it.
 */
#include "foundation/ui/approvercheck.h"

#include "foundation/ui/basewindows.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/userpassword.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

QString UserCheckResult = QStringLiteral("N");

namespace {

// Filled by askApprover on confirm; after a cancel both members are still empty.
struct Typed {
    QString badge;
    QString password;
};

// The main window, over which the approver window stands; the active window when there is none.
QWidget* mainWindow() {
    QMainWindow* main = FindMainWindow();
    // A main window that exists but is hidden counts as none.
    if (main && main->isVisible()) return main;
    return QApplication::activeWindow();
}

// Shows the window; true and the typed badge (trimmed, upper-cased) and password (trimmed) on confirm.
bool askApprover(const QString& caption, const QString& badgeLabel, Typed& typed) {
    // Closing the window by its title bar runs neither button handler, so without this reset a "Y"
    // from an earlier approval would count as a confirm.
    UserCheckResult = QStringLiteral("N");
    // When the hook answers, no window is built: entry 0 is the badge, entry 1 the password, and
    // an empty list means cancelled. A missing password entry becomes an empty string.
    if (HookAnswers({QStringLiteral("approver"), caption, badgeLabel, QString(), IconNone})) {
        const QStringList a = DialogHook::takeAnswer().toStringList();
        if (a.isEmpty()) return false;
        UserCheckResult = QStringLiteral("Y");
        typed = {a.value(0).trimmed().toUpper(), a.value(1).trimmed()};
        return true;
    }
    TfrmMZSF_UserCheck dlg(mainWindow());
    dlg.setWindowTitle(caption);
    dlg.SetBadgeLabel(badgeLabel);
    RunModal(dlg);
    if (UserCheckResult != QLatin1String("Y")) return false;
    // The edits still hold their text here, since they are cleared on show and not on close.
    typed = {dlg.TypedBadge().trimmed().toUpper(), dlg.TypedPassword().trimmed()};
    return true;
}

// Upper-cased in both cases, because the caller compares it case-sensitively with a badge that is
// already upper-cased: a login "ab12" has to equal a typed "AB12".
QString sessionBadge() {
    return (LoginSession.LoginIdUpper.isEmpty() ? LoginSession.LoginId : LoginSession.LoginIdUpper).toUpper();
}

// Only a positive result of the verification accepts; zero and negative values both refuse.
bool passwordAccepted(const QString& badge, const QString& password) {
    if (!frmDB) throw EDatabaseError(QStringLiteral("ERROR:  数据模块未创建"));
    return VerifyUserPassword(frmDB->qryCmd, LoginSession.SystemCode, badge, password) > 0;
}

QLineEdit* makeEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

}  // namespace

TfrmMZSF_UserCheck::TfrmMZSF_UserCheck(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_UserCheck"));
    // The base constructor switched on the application-wide key filter. With it off, eventFilter
    // is fed by the two edits it is installed on below.
    setKeyPreview(false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    // The caption is only a start value; askApprover replaces it through SetBadgeLabel.
    LbUser_ = new QLabel(QStringLiteral("领药人"), group);
    LbUser_->setObjectName(QStringLiteral("LbUser"));
    auto* lbPasswd = new QLabel(QStringLiteral("口  令"), group);
    lbPasswd->setObjectName(QStringLiteral("Label2"));
    EdtUser_ = makeEdit(group, "EdtUser");
    EdtPasswd_ = makeEdit(group, "EdtPasswd");
    UsePasswordEcho(EdtPasswd_);
    for (QLineEdit* e : {EdtUser_, EdtPasswd_}) e->installEventFilter(this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(LbUser_, 0, 0);
    grid->addWidget(EdtUser_, 0, 1);
    grid->addWidget(lbPasswd, 1, 0);
    grid->addWidget(EdtPasswd_, 1, 1);

    auto* confirm = new QPushButton(QStringLiteral("确定(&Q)"), this);
    confirm->setObjectName(QStringLiteral("BtnConfirm"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    // Dialog buttons are auto-default otherwise, and Enter could then click one of them; here
    // Enter is left to eventFilter.
    for (QPushButton* b : {confirm, cancel}) b->setAutoDefault(false);
    connect(confirm, &QPushButton::clicked, this, &TfrmMZSF_UserCheck::BtnConfirmClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmMZSF_UserCheck::BtnCancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(group);
    main->addLayout(buttons);
    setTabOrder(EdtUser_, EdtPasswd_);
    setTabOrder(EdtPasswd_, confirm);
    setTabOrder(confirm, cancel);
    setMinimumWidth(280);
}

void TfrmMZSF_UserCheck::SetBadgeLabel(const QString& label) { LbUser_->setText(label); }
QString TfrmMZSF_UserCheck::TypedBadge() const { return EdtUser_->text(); }
QString TfrmMZSF_UserCheck::TypedPassword() const { return EdtPasswd_->text(); }

// Empty edits are confirmed too; judging the input is left to the Approve functions.
void TfrmMZSF_UserCheck::BtnConfirmClick() {
    UserCheckResult = QStringLiteral("Y");
    accept();
}

void TfrmMZSF_UserCheck::BtnCancelClick() {
    UserCheckResult = QStringLiteral("N");
    reject();
}

void TfrmMZSF_UserCheck::showEvent(QShowEvent* e) {
    TfrmRootModel::showEvent(e);
    EdtUser_->clear();
    EdtPasswd_->clear();
    EdtUser_->setFocus(Qt::OtherFocusReason);
}

// Escape is the cancel button.
void TfrmMZSF_UserCheck::keyPressEvent(QKeyEvent* e) {
    // The base class ignores a plain Escape. Going through the cancel handler also sets the result
    // to "N".
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        BtnCancelClick();
        return;
    }
    TfrmRootModel::keyPressEvent(e);
}

// Enter walks through the window: from the badge to the password, then confirm. Returning true
// keeps the key from the edit and from the dialog above it.
bool TfrmMZSF_UserCheck::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && IsEnterKey(static_cast<QKeyEvent*>(event)->key())) {
        if (watched == EdtUser_) {
            EdtPasswd_->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (watched == EdtPasswd_) {
            BtnConfirmClick();
            return true;
        }
    }
    return TfrmRootModel::eventFilter(watched, event);
}

// Checks in order self-approval, existence and password, and stops at the first failure, so one
// refusal shows one warning.
bool ApproveOperatorBadge(const QString& badge, const QString& password) {
    if (LoadedParameters.SF_HKSFSH == QLatin1String("YN") && badge == sessionBadge()) {
        ShowWarningBox(QStringLiteral("当前操作员胸卡号于审核人胸卡号一致，不能进行审核！"));
        return false;
    }
    if (!frmDB) throw EDatabaseError(QStringLiteral("ERROR:  数据模块未创建"));
    // A query of its own, so the caller's shared queries keep their rows.
    DbQuery q(&frmDB->DBHis);
    // Only the column is upper-cased, so the badge must arrive upper-cased. Rows with CZBZ00 '2'
    // are left out, as are those where it is null, and their badges are reported as unknown.
    q.SetSql(QStringLiteral(
        "select YGBH00, ZWXM00 from VW_SF_SFY000 where upper(XKH000) = :xkh and CZBZ00 <> '2'"));
    q.Bind(QStringLiteral("xkh"), badge);
    q.Open();
    if (q.IsEmpty()) {
        ShowWarningBox(QStringLiteral("无此审核人，请重新输入胸卡号!"));
        return false;
    }
    if (!passwordAccepted(badge, password)) {
        ShowWarningBox(QStringLiteral("密码不对!"));
        return false;
    }
    return true;
}

// Badges are typed and read upper-cased; the site's list may hold them as entered.
static bool badgeListed(const QString& allowedList, const QString& badge) {
    const QString b = badge.trimmed();
    // A list such as "A12,,B7" has an empty entry, which an empty badge would otherwise match.
    if (b.isEmpty()) return false;
    // Whole entries are compared: " a12" in the list admits "A12", but not "A1".
    for (const QString& entry : allowedList.split(u','))
        if (entry.trimmed().compare(b, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool ApproveListedBadge(const QString& allowedList, const QString& badge, const QString& password) {
    const QString refused = QStringLiteral("审核人不存在,请重新输入审核人胸卡号和密码!");
    // The password is verified only for a listed badge, and both failures give the same message.
    if (!badgeListed(allowedList, badge) || !passwordAccepted(badge, password)) {
        ShowWarningBox(refused);
        return false;
    }
    return true;
}

bool CheckApprover(const QString& caption, const QString& badgeLabel) {
    Typed typed;
    // A cancelled window ends here without a warning.
    return askApprover(caption, badgeLabel, typed) && ApproveOperatorBadge(typed.badge, typed.password);
}

bool CheckApproverByParam(const QString& caption, const QString& badgeLabel, const QString& paramName,
                          const QString& defaultValue) {
    QString badge;
    return CheckApproverByParam(caption, badgeLabel, paramName, defaultValue, badge);
}

bool CheckApproverByParam(const QString& caption, const QString& badgeLabel, const QString& paramName,
                          const QString& defaultValue, QString& approverBadge) {
    // Cleared first, so a refusal, a cancel or a skipped check leaves no earlier badge with the
    // caller.
    approverBadge.clear();
    const QString value = GetCS(paramName, defaultValue);
    // The default doubles as the sign for "no approver needed": with default "N", a value "N "
    // passes without a window, while "A12,B7" is taken as the list of approvers.
    if (value.trimmed() == defaultValue.trimmed()) return true;
    Typed typed;
    if (!askApprover(caption, badgeLabel, typed) || !ApproveListedBadge(value, typed.badge, typed.password)) return false;
    approverBadge = typed.badge;
    return true;
}

// Normalises the badge itself, so it may be passed as typed. Should several rows share a badge,
// the lowest YGBH00 decides the name.
QString ApproverNameOf(const QString& badge) {
    if (!frmDB) throw EDatabaseError(QStringLiteral("ERROR:  数据模块未创建"));
    DbQuery q(&frmDB->DBHis);
    q.SetSql(QStringLiteral("select ZWXM00 from VW_SF_SFY000 where upper(XKH000) = :xkh and CZBZ00 <> '2' order by YGBH00 limit 1"));
    q.Bind(QStringLiteral("xkh"), badge.trimmed().toUpper());
    q.Open();
    return q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
}
