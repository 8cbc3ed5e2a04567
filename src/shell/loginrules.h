#pragma once
// The rules of the login window: who the operator is (login id and password, or a staff card by
// the system's login mode), which department he works in, whether program and database versions
// fit, and the session filled at the end. The window (shell/loginwindow.h) only shows TLoginView
// and hands the operator's actions here.
#include "foundation/db/dbquery.h"
#include "shell/buildinfo.h"

#include <QString>
#include <QStringList>

// The database version the program needs (its own version, BuiltInVersion, comes from the build).
inline const QString RequiredDatabaseVersion = QStringLiteral("05.00.120516");
// The hospital a database without hospital row stands for.
inline const QString DefaultHospitalName = QStringLiteral("本院");
inline const QString DefaultHospitalId = QStringLiteral("0");

// What the window shows. The rules set it; the window copies it onto its controls after each step.
struct TLoginView {
    enum class Focus { Keep, User, Password, Dept };
    QString User;            // edtUser
    QString Password;        // edtPasswd
    bool UserReadOnly = false;
    QString Status;          // Label8
    QString QueryDbWarning;  // Label7
    QStringList DeptNames;   // cmbDept's items
    QString DeptText;        // cmbDept's text
    bool OkEnabled = true;
    int CardTimerMs = 0;     // the staff-card poll; 0 off
    Focus FocusOn = Focus::Keep;
    bool SelectText = false;
    // The department list needs no choice (one department, or auto-login): move on and submit.
    bool SubmitBySelf = false;
    // Auto-login filled the fields: move on from the password as Enter would.
    bool MoveOnFromPassword = false;
    // The window is to close; LoginSession.LoginSucceeded tells whether the operator got in.
    bool Closed = false;
};

class TLoginRules {
public:
    TLoginView View;
    int LoginTryCount = 0;
    bool Connected = false;
    // The login id whose own role the main connection is (empty: the bootstrap account's, or none).
    QString ConnectedAs;
    bool DeptListLoaded = false;
    QStringList DeptIds;  // parallel to View.DeptNames
    QString DeptKinds;    // XT_YYXT00.BMXZ00, one kind per character

    void FormShow();
    void TimerCheckIC();
    void PollLoginMode();
    void PasswordExit();  // the operator check
    void UserExit();
    void Submit();        // the OK button
    // The exit button's and Esc's questions; true when the program is to end.
    bool ExitButton();
    bool EscapeKey();
    // A close that is not the end of a login: true when the window may close.
    bool CloseQuery();

    // The operator's departments for LoginSession.LoginIdUpper (the lock window lists them so too).
    void loadDepartments();
    void AfterConnect();
    void ReadDatabaseInstance();
    bool CheckVersions();
    bool CheckDatabaseVersion();
    bool CheckSystemRight();
    bool CheckDeptChosen() const;
    void FillSession();
    // The first column of the first row ("" without a row, "-1" when the query fails).
    static QString QueryFirstValue(const QString& sql, const DbBinds& binds = {});
    static QString GetDelimitedField(const QString& text, const QString& separator, int n);
    // The first three "."-fields of a version, cut before a "-".
    static QString VersionHead(const QString& version);

private:
    int verify(const QString& loginId, const QString& password);
    void reactToResult(int result);
    void endProgram(int exitCode);
    void showVersionFailure(const QString& text, bool writeLog);
};
