// The start sequence's calls into the shell's windows. Until the login window exists the program
// connects through the bootstrap (as the login window does before the operator is known) and
// works as the operator whose badge [LOGIN] AUTOUSER names, operator 0 without one; the steps that
// need the login window do nothing yet.
#include "shell/startup.h"

#include "foundation/db/datamodule.h"
#include "foundation/ui/messages.h"
#include "foundation/parametercache.h"
#include "foundation/parameterloader.h"
#include "foundation/session.h"
#include "shell/bootstrap.h"
#include "shell/loginini.h"
#include "shell/mainwindow.h"
#include "shell/workstation.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QHostInfo>
#include <QWidget>

namespace StartupSteps {

bool CheckForUpdate(const QString&, int) { return false; }

namespace {
void readHospital() {
    DbQuery& q = frmDB->qryGeneral;
    q.SetSql(QStringLiteral(
        "select YYID00, YYQC00, YYJC00 from XT_YYXX00 where FLAG00 in ('0', '1') order by FLAG00 desc limit 1"));
    q.Open();
    LoginSession.HospitalId = q.FieldByName(QStringLiteral("YYID00")).AsString();
    LoginSession.HospitalName = q.FieldByName(QStringLiteral("YYQC00")).AsString();
    LoginSession.HospitalShortName = q.FieldByName(QStringLiteral("YYJC00")).AsString();
    q.SetSql(QStringLiteral("select HOST_NAME, INSTANCE_NAME from v$instance"));
    q.Open();
    LoginSession.DbHostName = q.FieldByName(QStringLiteral("HOST_NAME")).AsString();
    LoginSession.DbInstanceName = q.FieldByName(QStringLiteral("INSTANCE_NAME")).AsString();
    q.Close();
    ExecSql(QStringLiteral("RollBack"));
}

// False when no active operator has the badge (or, without one, number 0).
bool readStandInOperator() {
    DbQuery& q = frmDB->qryGeneral;
    const QString badge = LoginIniSettings.AutoUser.trimmed();
    q.SetSql(QStringLiteral(
        "select a.YGBH00, a.ZWXM00, a.XKH000, a.BMBH00, b.BMMC00 from BM_YGBM00 a left join BM_BMBM00 b on b.BMBH00 = a.BMBH00"
        " where a.CZBZ00 = '1' and ((coalesce(:badge, '') = '' and a.YGBH00 = 0) or upper(a.XKH000) = upper(:badge))"));
    q.Bind(QStringLiteral("badge"), badge.isEmpty() ? QStringLiteral("") : badge);
    q.Open();
    if (q.Eof()) {
        q.Close();
        ExecSql(QStringLiteral("RollBack"));
        return false;
    }
    LoginSession.OperatorId = q.FieldByName(QStringLiteral("YGBH00")).AsInteger();
    LoginSession.OperatorName = q.FieldByName(QStringLiteral("ZWXM00")).AsString();
    LoginSession.LoginId = q.FieldByName(QStringLiteral("XKH000")).AsString();
    LoginSession.LoginIdUpper = LoginSession.LoginId.toUpper();
    LoginSession.DeptId = q.FieldByName(QStringLiteral("BMBH00")).AsInteger();
    LoginSession.DeptName = q.FieldByName(QStringLiteral("BMMC00")).AsString();
    q.Close();
    ExecSql(QStringLiteral("RollBack"));
    return true;
}
}  // namespace

void ShowLoginWindow() {
    LoginSession.MachineName = QHostInfo::localHostName();
    // Failures are reported there and end the program.
    if (!ConnectDatabases(*frmDB, frmDB->qryLogin, frmDB->qryGeneral, LoginSession.SystemCode,
                          QCoreApplication::applicationName(), QStringLiteral("0"), QString()))
        return;
    try {
        readHospital();
        if (!readStandInOperator()) {
            const QString badge = LoginIniSettings.AutoUser.trimmed();
            ShowCaptionedBox(QCoreApplication::applicationName(),
                             QStringLiteral("操作员") + (badge.isEmpty() ? QStringLiteral("0") : badge) + QStringLiteral("不存在！"), 1);
            RequestTermination(1);
            return;
        }
        // Created once after the login and kept until the end of the run.
        if (!LoginSession.ParamCache) LoginSession.ParamCache = new Tparameter(LoginSession.SystemCode);
    } catch (const EDatabaseError& e) {
        ShowCaptionedBox(QCoreApplication::applicationName(),
                         ConnectionFailureText(QStringLiteral("数据库连接失败！"), e.message(), LoginIniSettings.ServerName), 1);
        RequestTermination(1);
        return;
    }
    LoginSession.LoginSucceeded = true;
}

void LoadOperatorSkin() {}
bool CheckPasswordValidity() { return true; }
void ShowUnreadSystemMessages(const QString&) {}
void StartMessageTimer() {}

void FillAllvar() { ::FillAllvar(); }

QWidget* CreateMainWindow() {
    auto* w = new TfrmMain;
    if (QScreen* screen = QGuiApplication::primaryScreen()) w->setGeometry(screen->availableGeometry());
    w->showMaximized();
    return w;
}

void CreateMdiTaskBar(QWidget* mainWindow) {
    if (auto* main = qobject_cast<TfrmMain*>(mainWindow)) main->CreateMdiTaskBar();
}

}  // namespace StartupSteps
