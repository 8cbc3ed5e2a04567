/*
 * Settles where the operator works at login: the machine is looked up by its address, a charging
 * window of the login department is chosen, and the choice goes into LoginSession and the window
 * table. RegisterWindow sends its updates through commitWindowStep, so a database failure there is
 * rolled back without stopping the login. It and DeptLoginCheck both read the department from the
 * session, which must be filled first. The reports use a connection of their own, built on first
 * use and opened by OpenReportAdoConnection.
 */
#include "shell/workstation.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/messages.h"
#include "shell/bootstrap.h"

#include <QFile>

bool ReportAdoConnected = false;

namespace {

struct ChargingWindow {
    QString no, name, state;
};

// Runs one update and commits it, or rolls it back. A database error, even one from the rollback
// itself, ends here, so the caller goes on as if the step had worked; other exceptions pass
// through.
void commitWindowStep(const std::function<void()>& step) {
    try {
        step();
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError&) {
        try {
            ExecSql(QStringLiteral("RollBack"));
        } catch (const EDatabaseError&) {
        }
    }
}

// Only executes the update. The commit belongs to the step that calls it.
void setChargingWindowState(const QString& windowNo, const QString& state) {
    DbQuery& q = frmDB->qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("update BM_CKBM00 set ZT0000 = :zt0000 where CKBH00 = :ckbh00"));
    q.Bind(QStringLiteral("zt0000"), state);
    q.Bind(QStringLiteral("ckbh00"), windowNo);
    q.ExecSQL();
}

}  // namespace

QString GetHostIp(const QString& previous) { return GetLocalIP(previous); }

bool RegisterWindow() {
    DbQuery& q = dm().qryCmd;
    bool result = true;
    LoginSession.LocalIp = GetHostIp(LoginSession.LocalIp);
    QString updateMode, registrationSwitch;
    try {
        q.Close();
        q.SetSql(QStringLiteral("select JQBH00 from XT_SQIPDZ where IP0000 = :ip0000"));
        q.Bind(QStringLiteral("ip0000"), LoginSession.LocalIp);
        q.Open();
        if (!q.IsEmpty()) {
            LoginSession.MachineNo = q.FieldByName(QStringLiteral("JQBH00")).AsString();
        } else {
            // "0" stands for an unregistered machine, and the machine update further down is
            // skipped for it.
            LoginSession.MachineNo = QStringLiteral("0");
            result = false;
        }
        q.Close();
        q.SetSql(QStringLiteral("select NAME00, VALUE0 from XT_XTCS00 where NAME00 in ('YF_CKJRZTXG', 'XT_SQIPDZ')"));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const QString name = q.FieldByName(QStringLiteral("NAME00")).AsString().trimmed();
            const QString value = q.FieldByName(QStringLiteral("VALUE0")).AsString().trimmed();
            if (name == QLatin1String("YF_CKJRZTXG")) updateMode = value;
            if (name == QLatin1String("XT_SQIPDZ")) registrationSwitch = value;
        }
        q.Close();
    } catch (const EDatabaseError&) {
        return true;  // the login goes on with what was filled so far
    }
    if (!updateMode.isEmpty()) LoginSession.WindowStateMode = updateMode;

    if (registrationSwitch == QLatin1String("Y") && !result) {
        ShowErrorBox(QStringLiteral("本机") + LoginSession.LocalIp + QStringLiteral("无权在该部门操作该系统！"));
        return false;
    }
    // Without the switch at "Y" an unregistered machine may work too, so the earlier false is
    // dropped here.
    result = true;
    if (LoginSession.MachineNo != QLatin1String("0")) {
        commitWindowStep([&] {
            q.Close();
            q.SetSql(QStringLiteral("update XT_SQIPDZ set ZT0000 = '1' where JQBH00 = :jqbh00"));
            q.Bind(QStringLiteral("jqbh00"), LoginSession.MachineNo);
            q.ExecSQL();
        });
    }

    // Copied before the session is overwritten: the query, the question and the release below all
    // need the old window.
    const ChargingWindow previous{LoginSession.WindowNo, LoginSession.WindowName, LoginSession.WindowState};
    // A department without a window leaves the number empty and the state "3"; the empty number
    // keeps the update below from running.
    ChargingWindow chosen{QString(), QString(), QStringLiteral("3")};
    try {
        q.Close();
        // Only the first row is used, so the sort is the choice: the default window of the INI,
        // then the previous one, then one tied to this machine, then the highest state. With no
        // match among the first three, a window in state '2' comes before one in state '0'. Rows
        // whose FLAG00 is null fail the "like" and are left out.
        q.SetSql(QStringLiteral(
            "select CKBH00, CKMC00, ZT0000 from BM_CKBM00 where BMBH00 = :bmbh00 and FLAG00 like '%' "
            "order by case when CKBH00 = :mrckbh then 0 else 1 end, case when CKBH00 = :prevck then 0 else 1 end, "
            "case when JQBH00 = :jqbh00 then 0 else 1 end, ZT0000 desc, CKBH00"));
        q.Bind(QStringLiteral("bmbh00"), LoginSession.DeptId);
        q.Bind(QStringLiteral("mrckbh"), LoginIniSettings.DefaultWindowNo);
        q.Bind(QStringLiteral("prevck"), previous.no.isEmpty() ? QStringLiteral("0") : previous.no);
        q.Bind(QStringLiteral("jqbh00"), LoginSession.MachineNo);
        q.Open();
        if (!q.IsEmpty())
            chosen = {q.FieldByName(QStringLiteral("CKBH00")).AsString(), q.FieldByName(QStringLiteral("CKMC00")).AsString(),
                      q.FieldByName(QStringLiteral("ZT0000")).AsString()};
        q.Close();
    } catch (const EDatabaseError&) {
        return result;
    }
    LoginSession.WindowNo = chosen.no;
    LoginSession.WindowName = chosen.name;
    LoginSession.WindowState = chosen.state;

    // Asked only when the window really changes and the old one was in state "0". On a no the
    // session gets the old window back, before either window's state is touched in the table.
    if (!previous.no.isEmpty() && previous.no != chosen.no && previous.state == QLatin1String("0") &&
        !AskYesNo(QStringLiteral("请确认该窗口已退出工作！"), previous.name + QStringLiteral("可能还在工作中！"))) {
        LoginSession.WindowNo = previous.no;
        LoginSession.WindowName = previous.name;
        LoginSession.WindowState = previous.state;
        return false;
    }

    if ((LoginSession.WindowStateMode == QLatin1String("Y") || LoginSession.WindowStateMode == QLatin1String("M")) &&
        !chosen.no.isEmpty() && chosen.state != QLatin1String("0")) {
        commitWindowStep([&] {
            setChargingWindowState(chosen.no, QStringLiteral("0"));
            // Committed ahead of the log entry, so that an error while logging can no longer undo
            // the new state.
            ExecSql(QStringLiteral("Commit"));
            LogWindowStateChange(chosen.no, chosen.state, QStringLiteral("0"));
            LoginSession.WindowState = QStringLiteral("0");
        });
    }
    // The old window is released after the new one is taken, and only if the two differ; otherwise
    // the window just taken would go to "2".
    if (LoginIniSettings.ReleaseWindowOnExit == QLatin1String("Y") && !previous.no.isEmpty() && previous.no != chosen.no) {
        commitWindowStep([&] {
            setChargingWindowState(previous.no, QStringLiteral("2"));
            ExecSql(QStringLiteral("Commit"));
            LogWindowStateChange(previous.no, previous.state, QStringLiteral("2"));
        });
    }
    return result;
}

void FillAllvar() {
    Allvar.OperatorName = LoginSession.OperatorName;
    Allvar.LoginId = LoginSession.LoginId;
    Allvar.OperatorId = LoginSession.OperatorId;
    Allvar.HospitalName = LoginSession.HospitalName;
    Allvar.DeptName = LoginSession.DeptName;
    Allvar.DeptId = LoginSession.DeptId;
}

bool DeptLoginCheck() {
    if (LoadedParameters.SF_YYIDPDDLKS == QLatin1String("N")) return true;
    const QString setting =
        IniFile(LoginIniPath()).ReadString(QStringLiteral("other"), QStringLiteral("YYID00"), QString()).trimmed();
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select YYID00 from BM_BMBM00 where BMBH00 = :bmbh00"));
    q.Bind(QStringLiteral("bmbh00"), LoginSession.DeptId);
    q.Open();
    const QString deptHospital = q.FieldByName(QStringLiteral("YYID00")).AsString().trimmed();
    q.Close();
    // An empty setting limits the workstation to no hospital.
    if (setting.isEmpty()) return true;
    if (setting != deptHospital) {
        ShowWarningBox(QStringLiteral("对不起,您不能登陆该科室!"));
        return false;
    }
    return true;
}

DbConnection& ReportAdoConnection() {
    static DbConnection connection(QStringLiteral("ReportAdo"), DbConnection::Mode::AutoCommit);
    return connection;
}

void OpenReportAdoConnection() {
    ReportAdoConnected = OpenAdoConnection(ReportAdoConnection(), dm().qryCmd, LoginIniSettings.ServerName,
                                           LoginIniSettings.UserName);
}

void WriteTextFile(const QString& text, const QString& fileName) {
    // Truncate below still empties the file if it could not be removed here.
    QFile::remove(fileName);
    QFile f(fileName);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(gbk::encode(text) + "\r\n");
}
