// The start sequence's calls into the shell's windows. Until the login window exists the program
// connects through the bootstrap (as the login window does before the operator is known) and
// opens the main frame without an operator; the steps that need a logged-in operator do nothing yet.
#include "shell/startup.h"

#include "foundation/db/datamodule.h"
#include "foundation/ui/messages.h"
#include "foundation/parametercache.h"
#include "foundation/parameterloader.h"
#include "foundation/session.h"
#include "shell/bootstrap.h"
#include "shell/loginini.h"
#include "shell/mainwindow.h"
#include "shell/passwordwindows.h"
#include "shell/skins.h"
#include "shell/systemmessages.h"
#include "shell/updatecheck.h"
#include "shell/workstation.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QWidget>

namespace StartupSteps {

bool CheckForUpdate(const QString& systemCode, int mode) { return ::CheckForUpdate(systemCode, mode); }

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
}  // namespace

void ShowLoginWindow() {
    LoginSession.MachineName = QHostInfo::localHostName();
    // Failures are reported there and end the program.
    if (!ConnectDatabases(*frmDB, frmDB->qryLogin, frmDB->qryGeneral, LoginSession.SystemCode,
                          QCoreApplication::applicationName(), QStringLiteral("0"), QString()))
        return;
    try {
        readHospital();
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

void LoadOperatorSkin() { ::LoadOperatorSkin(); }
// The stand-in login names no operator: no password to check, no messages to show.
bool CheckPasswordValidity() { return LoginSession.LoginId.isEmpty() || ::CheckPasswordValidity(); }
void ShowUnreadSystemMessages(const QString& systemCode) {
    if (!LoginSession.LoginId.isEmpty()) ::ShowUnreadSystemMessages(systemCode);
}
void StartMessageTimer() {
    if (!LoginSession.LoginId.isEmpty()) ::StartMessageTimer();
}

void FillAllvar() { ::FillAllvar(); }

QWidget* CreateMainWindow() {
    LoadParameters();  // at every set-up of the main window
    auto* w = new TfrmMain;
    w->show();
    return w;
}

void CreateMdiTaskBar(QWidget*) {}

}  // namespace StartupSteps
