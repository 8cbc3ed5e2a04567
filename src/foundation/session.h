#pragma once
// The process-wide session: who works at this workstation, in which department of which hospital,
// and the small records other subsystems pass around.
#include <QString>
#include <QStringList>
#include <QList>
#include <array>
#include <vector>

class Tparameter;
class QObject;

struct TLoginSession {
    QString SystemCode;
    QString SystemVersion;
    bool LoginSucceeded = false;
    Tparameter* ParamCache = nullptr;
    int OperatorId = 0;
    QString OperatorName;
    QString LoginId;
    QString LoginIdUpper;
    int DeptId = 0;
    QString DeptName;
    QString HospitalId;
    QString HospitalName;
    QString HospitalShortName;
    QString MachineName;
    QString DbHostName;
    QString DbInstanceName;
    QString DbSessionId;
    qint64 LoginLogNo = 0;
    QString DeptHospitalId;
    QString DeptHospitalYYBZ10;
    QString DeptHospitalYYBZ20;
    QString DeptHospitalName;
    QString DeptHospitalShortName;
    QString ServerHospitalId;
    QString LocalIp;
    QString MachineNo;
    QString WindowNo;
    QString WindowName;
    QString WindowState = QStringLiteral("3");
    QString WindowStateMode = QStringLiteral("Y");
};
extern TLoginSession LoginSession;

// Login facts handed to public modules, in this order.
struct TAllvar {
    QString OperatorName;
    QString LoginId;
    int OperatorId = 0;
    QString HospitalName;
    QString DeptName;
    int DeptId = 0;
};
using Tallvar = TAllvar;
extern Tallvar Allvar;

// Page and caption settings a report window hands to the grid-report preview.
struct TPrintParam {
    double PageWidth = 0;
    double PageLength = 0;
    QString Orientation;  // "0" portrait, anything else landscape
    QString TotalCaption;
    QString TotalText;
    QString PreparedBy;
    QString HeaderText;
    QString UnitText = QStringLiteral("单位：元");
    QString Title;
    QString ReviewerLabel = QStringLiteral("复核员签名：");
    QString PreparerLabel = QStringLiteral("制表人签名：");
    QString ReviewedBy;
    QObject* Grid = nullptr;
};

struct Tlistdata {
    QString FormName;
    QString Caption;
};
using TListDataArray = QList<Tlistdata>;

// Fifteen members: thirteen texts, the second and fifth not texts. Nothing reads them.
struct TSysPara {
    QString s1;
    int n2 = 0;
    QString s3, s4;
    int n5 = 0;
    QString s6, s7, s8, s9, s10, s11, s12, s13, s14, s15;
};
extern TSysPara SysPara;

// Card-reader models and card kinds, per reader (four readers at most).
using taICKJ = std::array<QString, 4>;
using taICKL = std::array<QString, 4>;
using taaICKL = std::array<QStringList, 4>;

// The application title, system code and cash rounding mask, before anything else runs; also
// Qt's own Chinese texts (InstallQtTranslations).
void InitApplicationDefaults();

// Qt's own texts (standard buttons, file, print and colour dialogs) in Chinese, whatever the
// machine's locale, from `folder` (Qt's translations folder when empty). Replaces what an earlier
// call installed. A catalogue that cannot be loaded is logged and the texts stay English. Returns
// the catalogue loaded, empty when none.
QString InstallQtTranslations(const QString& folder = QString());

// The login log.
void WriteLoginLog();
void CloseLoginLog();
// After the main connection was made anew: the new database session id into the login record and
// the workstation marked in use again (registered by WriteLoginLog with the data module).
void RefreshServerSession();
void WriteLogoutLog();

// Ends the program once control returns to the event loop (or at once when there is none), with
// the exit status given: non-zero when the start or the session failed.
void RequestTermination(int exitCode = 0);
bool TerminationRequested();
// The exit status of the requested end: a failure reported once is kept.
int TerminationExitCode();
void ResetTerminationRequest();

// Records a change of a charging window's state in the operation log; errors are ignored.
void LogWindowStateChange(const QString& windowNo, const QString& oldState, const QString& newState);
