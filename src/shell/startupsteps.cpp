// The start sequence's calls into the shell's windows. Until the login window exists the program
// connects with the Login.INI account and opens the main frame without an operator; the steps
// that need a logged-in operator do nothing yet.
#include "shell/startup.h"

#include "foundation/db/datamodule.h"
#include "foundation/ui/messages.h"
#include "foundation/parametercache.h"
#include "foundation/parameterloader.h"
#include "foundation/session.h"
#include "shell/loginini.h"
#include "shell/mainwindow.h"
#include "shell/skins.h"
#include "shell/systemmessages.h"
#include "shell/updatecheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostInfo>
#include <QWidget>

namespace StartupSteps {

bool CheckForUpdate(const QString& systemCode, int mode) { return ::CheckForUpdate(systemCode, mode); }

namespace {
// What the operator reads when the connection fails: the server's (or the network's) own words,
// without the driver's prefix, and the server that was asked.
QString connectionFailureText(const QString& error) {
    QString reason = error;
    const QString driverPrefix = QStringLiteral("Unable to connect:");
    if (const qsizetype at = reason.indexOf(driverPrefix); at >= 0) reason = reason.mid(at + driverPrefix.size());
    QStringList lines;
    for (const QString& line : reason.split(u'\n', Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    QString text = QStringLiteral("数据库连接失败！");
    if (!lines.isEmpty()) text += u'\n' + lines.join(u'\n');
    text += QStringLiteral("\n服务器：") + LoginIniSettings.ServerName;
    if (!QFileInfo::exists(LoginIniPath())) text += QStringLiteral("（未找到 Login.INI，用的是默认设置）");
    return text;
}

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
    DbParams p = DbParams::fromServerName(LoginIniSettings.ServerName);
    p.user = LoginIniSettings.UserName;
    try {
        frmDB->ConnectMain(p);
        readHospital();
        // Created once after the login and kept until the end of the run.
        if (!LoginSession.ParamCache) LoginSession.ParamCache = new Tparameter(LoginSession.SystemCode);
    } catch (const EDatabaseError& e) {
        ShowCaptionedBox(QCoreApplication::applicationName(), connectionFailureText(e.message()), 1);
        RequestTermination(1);
        return;
    }
    LoginSession.LoginSucceeded = true;
}

void LoadOperatorSkin() { ::LoadOperatorSkin(); }
bool CheckPasswordValidity() { return true; }
void ShowUnreadSystemMessages(const QString& systemCode) { ::ShowUnreadSystemMessages(systemCode); }
void StartMessageTimer() { ::StartMessageTimer(); }

void FillAllvar() {
    Allvar.OperatorName = LoginSession.OperatorName;
    Allvar.LoginId = LoginSession.LoginId;
    Allvar.OperatorId = LoginSession.OperatorId;
    Allvar.HospitalName = LoginSession.HospitalName;
    Allvar.DeptName = LoginSession.DeptName;
    Allvar.DeptId = LoginSession.DeptId;
}

QWidget* CreateMainWindow() {
    LoadParameters();  // at every set-up of the main window
    auto* w = new TfrmMain;
    w->show();
    return w;
}

void CreateMdiTaskBar(QWidget*) {}

}  // namespace StartupSteps
