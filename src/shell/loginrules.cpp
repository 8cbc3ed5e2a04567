/*
 * Holds the logic behind the login window, which reads its answers from View: status text, focus,
 * fields to lock, card timer, and whether to close. FormShow resets the state, PollLoginMode
 * learns the login mode and reads staff cards, and PasswordExit checks the password and loads the
 * departments. Submit then checks the choice and the rights, fills LoginSession and sets
 * LoginSucceeded as its last result. Connected, ConnectedAs and DeptListLoaded carry progress
 * between these calls. A fatal step goes through endProgram, so callers test View.Closed or a
 * false result and return at once.
 */
#include "shell/loginrules.h"

#include "cards/cardreader.h"
#include "cards/cardreading.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/messages.h"
#include "platform/voicecaller/voicecaller.h"
#include "shell/bootstrap.h"
#include "shell/passwordverify.h"
#include "shell/workstation.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostInfo>
#include <QRegularExpression>

namespace {

const QString kProductCaption = QStringLiteral("Kavrel");

// The characters the two fields take from the keyboard; text that came in another way (pasted,
// from Login.INI) must keep to them too.
bool loginIdCharactersValid(const QString& text) {
    // The pattern is anchored at both ends, so one foreign character fails the whole text; an
    // empty text passes.
    static const QRegularExpression re(QStringLiteral("^[0-9A-Za-z]*$"));
    return re.match(text).hasMatch();
}
bool passwordCharactersValid(const QString& text) {
    // Leaves the range from '!' to '~' without the two quotes and the backslash. A space lies just
    // below '!' and fails, as does anything beyond ASCII; an empty password passes.
    for (const QChar c : text)
        if (c.unicode() < u'!' || c.unicode() > u'~' || c == u'"' || c == u'\'' || c == u'\\') return false;
    return true;
}

void showLoginWarning(const QString& text) { ShowCaptionedBox(QStringLiteral("警告"), text, IconError); }

}  // namespace

// Fields count from 1. A missing closing separator is added so that the split leaves exactly one
// empty rest, which is not counted: "7.2.15" with "." becomes "7.2.15." and has 3 fields, so n = 2
// gives "2". An n past the end gives the last field, so n = 5 gives "15"; empty text or n below 1
// gives an empty string.
QString TLoginRules::GetDelimitedField(const QString& text, const QString& separator, int n) {
    QString t = text.trimmed();
    if (t.isEmpty() || n < 1) return QString();
    if (!t.endsWith(separator)) t += separator;
    const QStringList fields = t.split(separator);  // the last entry is the empty rest after the end
    const qsizetype count = fields.size() - 1;
    return n <= count ? fields[n - 1] : fields[count - 1];
}

QString TLoginRules::VersionHead(const QString& version) {
    QString v = version;
    if (const qsizetype dash = v.indexOf(u'-'); dash >= 0) v = v.left(dash);
    return v.split(u'.').mid(0, 3).join(u'.');
}

// Runs on the shared qryGeneral and closes whatever was open there, so it must not be called while
// a caller still walks that query's rows. No row gives an empty string and a failure gives "-1"; a
// stored value of -1 looks the same as a failure, so callers have to test for it.
QString TLoginRules::QueryFirstValue(const QString& sql, const DbBinds& binds) {
    DbQuery& q = dm().qryGeneral;
    try {
        q.Close();
        q.SetSql(sql);
        for (const auto& [name, value] : binds) q.Bind(name, value);
        q.Open();
        const QString value = q.IsEmpty() ? QString() : q.Field(0).AsString();
        q.Close();
        return value;
    } catch (const EDatabaseError&) {
        return QStringLiteral("-1");
    }
}

void TLoginRules::FormShow() {
    const IniFile ini(LoginIniPath());
    const QString server = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("SERVERNAME"), QStringLiteral("N"));
    const QString queryServer = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("CXKSERVERNAME"), QStringLiteral("N"));
    View.QueryDbWarning = server == queryServer ? QStringLiteral("请注意：您当前登录的是查询库!") : QString();
    Connected = false;
    DeptListLoaded = false;
    LoginTryCount = 0;
    // Only type "1" starts the card timer here; the mode is settled later, when PollLoginMode asks
    // the server.
    if (LoginIniSettings.LoginType == QLatin1String("1")) {
        View.CardTimerMs = 300;
        View.FocusOn = TLoginView::Focus::Password;
    }
    LoginSession.MachineName = QHostInfo::localHostName();
    // Prefills both fields and asks the window to leave the password field, as if the operator had
    // typed them. With AutoLogin "Y", loadDepartments then requests the submit as well.
    if (LoginIniSettings.AutoLogin == QLatin1String("Y")) {
        View.User = LoginIniSettings.AutoUser.trimmed();
        View.Password = LoginIniSettings.AutoPassword.trimmed();
        View.FocusOn = TLoginView::Focus::Password;
        View.MoveOnFromPassword = true;
    }
}

// Works as a one-shot: the timer is cleared first, and PollLoginMode sets CardTimerMs again when
// it wants another try. Clearing it afterwards would wipe out that request.
void TLoginRules::TimerCheckIC() {
    View.CardTimerMs = 0;
    PollLoginMode();
}

// Without a connection, the probe with login "0" and password "0" makes the server answer with a
// code that names the login mode. Codes -1 and -4 select keyboard login and return; -3, -5 and -6
// select a card mode and go on to read a card in the same call.
void TLoginRules::PollLoginMode() {
    using F = TLoginView::Focus;
    if (!Connected) {
        const int result = verify(QStringLiteral("0"), QStringLiteral("0"));
        if (TerminationRequested()) {  // no connection; its box has been shown
            endProgram(1);
            return;
        }
        Connected = true;
        switch (result) {
        case -1:
            LoginIniSettings.LoginType = QStringLiteral("0");
            View.UserReadOnly = false;
            View.FocusOn = F::User;
            View.SelectText = true;
            return;
        // Connected goes back to false, so the next poll probes again instead of going on to the
        // card.
        case -2:
            Connected = false;
            return;
        case -3:
        case -5:
            LoginIniSettings.LoginType = QStringLiteral("1");
            View.UserReadOnly = true;
            View.FocusOn = F::Password;
            View.SelectText = true;
            break;
        case -4:
            LoginIniSettings.LoginType = QStringLiteral("0");
            View.UserReadOnly = false;
            View.FocusOn = F::Password;
            return;
        case -6:
            LoginIniSettings.LoginType = QStringLiteral("2");
            View.UserReadOnly = true;
            View.FocusOn = F::Password;
            break;
        default:
            break;
        }
    }
    // Has to come before the card is read, because AfterConnect loads the card reader settings.
    // Its version checks may end the program, hence the test of View.Closed.
    if (Connected) {
        AfterConnect();
        if (View.Closed) return;
    }
    if (LoginIniSettings.LoginType != QLatin1String("1") && LoginIniSettings.LoginType != QLatin1String("2")) return;

    // OK stays disabled until a staff card has been read; each failed read leaves it so and asks
    // for another try in 2000 ms.
    View.OkEnabled = false;
    View.CardTimerMs = 0;
    View.FocusOn = F::Password;
    QString cardNo, faceNo, patientId;
    int staffId = 0;
    const bool read = ReadValidCard(QStringLiteral("0"), cardNo, staffId, faceNo, patientId);
    // A valid card that belongs to no staff member (a patient's card) is no staff card.
    if (!read || staffId <= 0) {
        if (read) View.Status = QStringLiteral("不是合法的员工卡！");
        View.CardTimerMs = 2000;
        View.OkEnabled = false;
        return;
    }
    // Set from the card, before any password; reactToResult replaces it with the operator the
    // check accepted.
    LoginSession.OperatorId = staffId;
    const QString badge = QueryFirstValue(
        QStringLiteral("select kv_login_badge(:ygbh00)"), {{QStringLiteral("ygbh00"), staffId}});
    View.Status.clear();
    // With a badge found, the user field is filled and locked. An empty result or the "-1" of a
    // failed query leaves it blank and editable, so the operator can type his login.
    if (!badge.isEmpty() && badge != QLatin1String("-1")) {
        View.User = badge.trimmed();
        View.UserReadOnly = true;
    } else {
        View.User.clear();
        View.UserReadOnly = false;
    }
    View.OkEnabled = true;
}

// Returns a positive number for an accepted operator and a negative code for a refusal. After the
// probe ConnectedAs is empty, so login "abc" opens a connection as "ABC"; if that gives 57,
// ConnectedAs becomes "ABC" and a second check of "abc" runs in place. Login "abd" would open a
// new connection again.
int TLoginRules::verify(const QString& loginId, const QString& password) {
    TfrmDB& db = dm();
    // A password is checked in place only on the operator's own connection; the bootstrap account's
    // (or another operator's) is opened anew as his role, the server checking the password.
    const QString as = loginId.trimmed().toUpper();
    if (Connected && db.DBHis.isOpen() && (as == QLatin1String("0") || as == ConnectedAs))
        return VerifyUserPassword(db.qryGeneral, LoginSession.SystemCode, loginId, password);
    const int result =
        LoginAndVerify(db, db.qryLogin, db.qryGeneral, LoginSession.SystemCode, kProductCaption, loginId, password);
    // A refused login clears the name, so the next check of that operator cannot take the in-place
    // path.
    ConnectedAs = result > 0 ? as : QString();
    return result;
}

// Sets the view and the session before the termination request, so that no success flag or card
// timer outlives the decision. It does return, so callers must leave their own method straight
// after it. Exit code 1 marks a failure, 0 the operator's own choice.
void TLoginRules::endProgram(int exitCode) {
    LoginSession.LoginSucceeded = false;
    View.Closed = true;
    View.CardTimerMs = 0;
    RequestTermination(exitCode);
}

// Runs when the password field is left, and from Submit when no department list is loaded. An
// accepted login passes through AfterConnect before reactToResult, because CheckVersions reads the
// DeptKinds that loadDepartments filters by.
void TLoginRules::PasswordExit() {
    using F = TLoginView::Focus;
    View.Status.clear();
    // A list loaded for an earlier entry no longer counts; only a successful loadDepartments sets
    // the flag again.
    DeptListLoaded = false;
    const QString loginId = View.User.trimmed();
    const QString password = View.Password.trimmed();
    if (loginId.isEmpty()) {
        View.FocusOn = F::User;
        View.SelectText = true;
        return;
    }
    // Counts each non-empty entry before it is checked, accepted ones included. Entries 1 to 5 go
    // on to the check; the sixth makes the count 6 and ends the program unchecked. FormShow sets
    // the count back to 0.
    if (!password.isEmpty()) ++LoginTryCount;
    if (LoginTryCount > 5) {
        ShowErrorBox(QStringLiteral("五次登录不成功,退出系统!"));
        endProgram(1);
        return;
    }
    // Kept in upper case because loadDepartments and CheckSystemRight compare it with
    // upper(XKH000).
    LoginSession.LoginIdUpper = loginId.toUpper();
    if (LoginSession.LoginIdUpper == QLatin1String("SUPER")) {
        View.Status = QStringLiteral("该系统不能以\"超级用户\"的身份登录！");
        return;
    }
    // Nothing a keyboard cannot type in these fields reaches the server.
    if (!loginIdCharactersValid(loginId) || !passwordCharactersValid(password)) {
        View.Status = QStringLiteral("用户名或密码错误！");
        View.FocusOn = F::User;
        View.SelectText = true;
        return;
    }
    const int result = verify(loginId, password);
    if (TerminationRequested()) {  // the connection failed; its box has been shown
        endProgram(1);
        return;
    }
    if (result > 0) {
        Connected = true;
        AfterConnect();
        if (View.Closed) return;
    }
    reactToResult(result);
}

// Turns the code from verify into what the window shows, or into a loaded department list. The
// codes match those of PollLoginMode, but here they answer a real login and so carry a message.
void TLoginRules::reactToResult(int result) {
    using F = TLoginView::Focus;
    // A null loginType leaves the login mode as it is, which -2 uses. A timerMs of 0 stops card
    // polling; the card modes pass 300 or 2000 to start it again.
    auto refuse = [&](const char* loginType, const char* text, bool readOnly, F focus, int timerMs) {
        if (loginType) LoginIniSettings.LoginType = QString::fromLatin1(loginType);
        View.Status = QString::fromUtf8(text);
        View.UserReadOnly = readOnly;
        View.FocusOn = focus;
        View.SelectText = true;
        View.CardTimerMs = timerMs;
    };
    switch (result) {
    case -1: refuse("0", "用户名错误！", false, F::User, 0); return;
    case -2: refuse(nullptr, "用户名或密码错误！", false, F::User, 0); return;
    case -3: refuse("1", "不是合法的员工卡！", true, F::Password, 300); return;
    case -4: refuse("0", "密码错误！", false, F::User, 0); return;
    case -5: refuse("1", "密码错误！", true, F::Password, 2000); return;
    case -6: refuse("2", "不是合法的员工卡！", true, F::Password, 300); return;
    default: break;
    }
    View.CardTimerMs = 0;
    // Catches negative codes the switch does not list, and 99999999, which is refused although it
    // is positive. A status already set, such as a database error from AfterConnect, is kept.
    if (result == 99999999 || result < 0) {
        if (View.Status.isEmpty()) View.Status = QStringLiteral("用户名或密码错误！");
        return;
    }
    // The session's operator is the one the check accepted (a card read named him already).
    LoginSession.OperatorId = result;
    loadDepartments();
}

// Has two sources. With DeptKinds set, it lists the departments the operator has rights to in this
// system; without it, only the department in his own staff record. View.DeptNames and DeptIds are
// filled in step, so one index serves both, and FillSession relies on that.
void TLoginRules::loadDepartments() {
    DbQuery& q = dm().qryGeneral;
    const bool byKinds = !DeptKinds.isEmpty();
    QString sql;
    DbBinds binds;
    if (byKinds) {
        // The inner select groups by department, so several rights rows for one department still
        // give one entry, placed by its lowest PLXH00. DeptKinds is a string of one-character
        // kinds: "13" admits BMXZ00 "1" and "3". The length test keeps out a department whose own
        // value is "13", which strpos would also find.
        sql = QStringLiteral(
            "select a.BMMC00, a.BMBH00 from BM_BMBM00 a join "
            "(select BMBH00, min(PLXH00) as PLXH00 from VW_XT_YHBMQX where XTDM00 = :xtdm00 "
            "and upper(XKH000) = :xkh000 and CZBZ00 = '1' group by BMBH00) b on b.BMBH00 = a.BMBH00 "
            "where a.FLAG00 = '1' and length(a.BMXZ00) = 1 and strpos(:kinds, a.BMXZ00) > 0");
        binds << qMakePair(QStringLiteral("xtdm00"), QVariant(LoginSession.SystemCode))
              << qMakePair(QStringLiteral("xkh000"), QVariant(LoginSession.LoginIdUpper))
              << qMakePair(QStringLiteral("kinds"), QVariant(DeptKinds));
        if (!LoginIniSettings.FixedLoginDept.trimmed().isEmpty()) {
            sql += QStringLiteral(" and cast(a.BMBH00 as varchar) = :fixed");
            binds << qMakePair(QStringLiteral("fixed"), QVariant(LoginIniSettings.FixedLoginDept.trimmed()));
        }
        // Only the exact text "0" switches this filter off. Like the fixed department above, it
        // applies only when DeptKinds is set.
        if (LoginIniSettings.DeptOnly != QLatin1String("0")) {
            sql += QStringLiteral(" and cast(a.BMBH00 as varchar) = :deptonly");
            binds << qMakePair(QStringLiteral("deptonly"), QVariant(LoginIniSettings.DeptOnly.trimmed()));
        }
    } else {
        sql = QStringLiteral(
            "select a.BMMC00, a.BMBH00 from BM_BMBM00 a where a.FLAG00 = '1' and a.BMBH00 in "
            "(select BMBH00 from BM_YGBM00 where upper(XKH000) = :xkh000 and CZBZ00 = '1')");
        binds << qMakePair(QStringLiteral("xkh000"), QVariant(LoginSession.LoginIdUpper));
    }
    // Applies to both sources, and must be appended before the order clause that closes the
    // statement.
    if (!LoginIniSettings.HospitalId.trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.YYID00 = :yyid00");
        binds << qMakePair(QStringLiteral("yyid00"), QVariant(LoginIniSettings.HospitalId.trimmed()));
    }
    sql += byKinds ? QStringLiteral(" order by b.PLXH00, a.BH0000, a.BMBH00") : QStringLiteral(" order by a.BH0000, a.BMBH00");

    View.DeptNames.clear();
    DeptIds.clear();
    try {
        q.Close();
        q.SetSql(sql);
        for (const auto& [name, value] : binds) q.Bind(name, value);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            View.DeptNames << q.FieldByName(QStringLiteral("BMMC00")).AsString();
            DeptIds << q.FieldByName(QStringLiteral("BMBH00")).AsString();
        }
        q.Close();
    } catch (const EDatabaseError& e) {
        View.Status = e.message();
        return;
    }
    // An empty result gives an empty DeptText, at which Submit stops. The list still counts as
    // loaded.
    View.DeptText = View.DeptNames.value(0);
    DeptListLoaded = true;
    // With one department there is nothing to choose, and automatic login must not wait for a
    // choice, so the window is asked to submit.
    if (View.DeptNames.size() == 1 || LoginIniSettings.AutoLogin == QLatin1String("Y")) View.SubmitBySelf = true;
}

// A changed user must not be checked on the previous operator's connection. With Connected false,
// verify opens a new one.
void TLoginRules::UserExit() {
    Connected = false;
    ConnectedAs.clear();
    DeptListLoaded = false;
}

// Runs after each successful connection or check. A false result from CheckVersions means the
// program is already ending, so the card settings are skipped; a failure to load those only shows
// its message.
void TLoginRules::AfterConnect() {
    try {
        SyncClockWithServer();
        ReadDatabaseInstance();
    } catch (const EDatabaseError&) {
        // The server's clock and names are a courtesy; the checks below read the database anyway.
    }
    if (!CheckVersions()) return;
    try {
        LoadCardReaderSettings();
    } catch (const EDatabaseError& e) {
        View.Status = e.message();
    }
}

// Database errors pass to AfterConnect, which ignores them. If the view has no row, the host name
// becomes "HIS" and the instance name keeps its former value.
void TLoginRules::ReadDatabaseInstance() {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select INSTANCE_NAME, HOST_NAME from v$instance"));
    q.Open();
    if (q.IsEmpty()) {
        LoginSession.DbHostName = QStringLiteral("HIS");
    } else {
        LoginSession.DbInstanceName = q.FieldByName(QStringLiteral("INSTANCE_NAME")).AsString();
        LoginSession.DbHostName = q.FieldByName(QStringLiteral("HOST_NAME")).AsString();
    }
    q.Close();
}

// Ends the program with code 1 after the warning, so both version checks return false right after
// calling it. The log goes to the current directory under a name with the time to the second; only
// the program version mismatch asks for one.
void TLoginRules::showVersionFailure(const QString& text, bool writeLog) {
    if (writeLog) {
        const QString name = QStringLiteral("error") + AppClock::now().toString(QStringLiteral("yyyyMMddHHmmss")) +
                             QStringLiteral(".log");
        WriteTextFile(text, QDir::current().filePath(name));
    }
    showLoginWarning(text);
    endProgram(1);
}

// Checks the database version first, then compares the program version stored for this system with
// the built-in one. It also fills DeptKinds and LoginSession.SystemVersion, which later steps use.
bool TLoginRules::CheckVersions() {
    if (!CheckDatabaseVersion()) return false;
    QString programVersion;
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select XTBB00, BBXH00, BMXZ00 from XT_YYXT00 where XTDM00 = :xtdm00"));
        q.Bind(QStringLiteral("xtdm00"), LoginSession.SystemCode);
        q.Open();
        DeptKinds = q.FieldByName(QStringLiteral("BMXZ00")).AsString().trimmed();
        programVersion = q.FieldByName(QStringLiteral("XTBB00")).AsString();
        q.Close();
    } catch (const EDatabaseError& e) {
        View.Status = e.message();
    }
    LoginSession.SystemVersion = programVersion;
    const QString actual = programVersion.trimmed();
    const bool equal = VersionHead(BuiltInVersion).trimmed() == VersionHead(programVersion).trimmed();
    if (!equal && LoginIniSettings.TestVersion != QLatin1String("Y")) {
        static const QStringList oldReleaseNames{QStringLiteral("3.0版"), QStringLiteral("3.1版"),
                                                 QStringLiteral("5.0版"), QStringLiteral("7.0版")};
        // These stored texts are names, not dotted numbers, and could not match by their heads.
        // They are let through with TestVersion "Z".
        if (oldReleaseNames.contains(actual)) {
            LoginIniSettings.TestVersion = QStringLiteral("Z");
            return true;
        }
        showVersionFailure(QStringLiteral("软件版本错误，软件无法运行，请联系管理员！\n要求的版本为:") + actual +
                               QStringLiteral("\n本软件版本为:") + BuiltInVersion + QStringLiteral("\n测试信息：1"),
                           true);
        return false;
    }
    // After this, "Y" remains only where the two versions really differ.
    if (equal && LoginIniSettings.TestVersion == QLatin1String("Y")) LoginIniSettings.TestVersion = QStringLiteral("N");
    return true;
}

// A "-1" from QueryFirstValue means the version could not be read, and that ends the program too.
bool TLoginRules::CheckDatabaseVersion() {
    const QString version = QueryFirstValue(QStringLiteral("select DBBB00 from XT_DBMS00 limit 1"));
    if (version == QLatin1String("-1")) {
        showVersionFailure(QStringLiteral("本软件已升级为对数据库版本的控制\r\n请联系管理员！\r\n"), false);
        return false;
    }
    const QString tail = QStringLiteral("本软件运行要求的数据库版本为：") + RequiredDatabaseVersion +
                         QStringLiteral("，实际的数据库版本为：") + version + QStringLiteral("。");
    // For version "7.2.15" the head is "7.2". It is looked for in RequiredDatabaseVersion, and the
    // third fields are compared only once it has been found.
    const QString head = GetDelimitedField(version, QStringLiteral("."), 1) + u'.' + GetDelimitedField(version, QStringLiteral("."), 2);
    if (RequiredDatabaseVersion.contains(head)) {
        if (GetDelimitedField(RequiredDatabaseVersion, QStringLiteral("."), 3) > GetDelimitedField(version, QStringLiteral("."), 3)) {
            showVersionFailure(QStringLiteral("数据库版本低，软件无法运行，请联系管理员！\r\n") + tail, false);
            return false;
        }
        return true;
    }
    showVersionFailure(QStringLiteral("数据库版本错误，软件无法运行，请联系管理员！\r\n") + tail, false);
    return false;
}

// The text must equal a listed name in full, so a partly typed department is refused.
bool TLoginRules::CheckDeptChosen() const { return View.DeptNames.contains(View.DeptText); }

// Needs an active staff record plus a right to this system, either through a group or through a
// single module. No value, "0" and the "-1" of a failed query all refuse, so a database error
// never grants the right.
bool TLoginRules::CheckSystemRight() {
    const QString count = QueryFirstValue(
        QStringLiteral(
            "select count(1) from BM_YGBM00 y where y.CZBZ00 = '1' and upper(y.XKH000) = :xkh000 and ("
            "exists (select 1 from XT_ZBQX00 q join VW_XT_YHZB00 g on g.ZBDM00 = q.ZBDM00 "
            "where q.XTDM00 = :xtdm00 and g.YGBH00 = y.YGBH00) or "
            "exists (select 1 from VW_XT_YHMKQX m where m.XTDM00 = :xtdm00 and m.YGBH00 = y.YGBH00))"),
        {{QStringLiteral("xkh000"), LoginSession.LoginIdUpper}, {QStringLiteral("xtdm00"), LoginSession.SystemCode}});
    return !count.isEmpty() && count != QLatin1String("0") && count != QLatin1String("-1");
}

// Needs OperatorId from the password check and the department lists from loadDepartments. Database
// errors are left to Submit, which shows them and stops before the login is recorded.
void TLoginRules::FillSession() {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select ZWXM00, XKH000 from BM_YGBM00 where YGBH00 = :ygbh00"));
    q.Bind(QStringLiteral("ygbh00"), LoginSession.OperatorId);
    q.Open();
    LoginSession.OperatorName = q.FieldByName(QStringLiteral("ZWXM00")).AsString().trimmed();
    LoginSession.LoginId = q.FieldByName(QStringLiteral("XKH000")).AsString().trimmed();
    q.Close();

    // A name that is not in the list gives index -1, raised here to 0, the first department. With
    // an empty list, value() yields an empty name and id 0.
    const qsizetype chosen = std::max<qsizetype>(0, View.DeptNames.indexOf(View.DeptText));
    LoginSession.DeptName = View.DeptNames.value(chosen);
    LoginSession.DeptId = DeptIds.value(chosen).toInt();

    // The descending order prefers the row with FLAG00 '1'; a row with '0' is used only when there
    // is none.
    q.SetSql(QStringLiteral(
        "select YYQC00, YYID00, YYJC00 from XT_YYXX00 where FLAG00 in ('0', '1') order by FLAG00 desc limit 1"));
    q.Open();
    if (q.IsEmpty()) {
        LoginSession.HospitalName = DefaultHospitalName;
        LoginSession.HospitalShortName = DefaultHospitalName;
        LoginSession.HospitalId = DefaultHospitalId;
    } else {
        LoginSession.HospitalName = q.FieldByName(QStringLiteral("YYQC00")).AsString();
        LoginSession.HospitalId = q.FieldByName(QStringLiteral("YYID00")).AsString();
        LoginSession.HospitalShortName = q.FieldByName(QStringLiteral("YYJC00")).AsString();
    }
    q.Close();
    SendVoiceShowRequest(QStringLiteral("0"), QString());
}

// The order matters: the rights are checked before the session is filled, and the session is
// filled before the login record is written.
void TLoginRules::Submit() {
    using F = TLoginView::Focus;
    if (View.Closed) return;
    // Cleared first, so that each early return below leaves the login unsuccessful.
    LoginSession.LoginSucceeded = false;
    if (View.User.trimmed().isEmpty()) {
        View.Status = QStringLiteral("请输入用户名（胸卡号）！");
        return;
    }
    // Covers a submit made before the password field was left. This check counts as a password
    // entry too, so it can end the program.
    if (!DeptListLoaded) {
        View.FocusOn = F::Password;
        PasswordExit();
        if (View.Closed) return;
        // loadDepartments may just have asked for a submit; left set, it would start a second one
        // after this.
        View.SubmitBySelf = false;  // this submit goes on itself
    }
    if (View.DeptText.isEmpty()) {
        View.FocusOn = F::User;
        View.SelectText = true;
        return;
    }
    if (!CheckDeptChosen()) {
        View.Status = QStringLiteral("请选择正确的部门！");
        return;
    }
    if (!CheckSystemRight()) {
        View.Status = QStringLiteral("该员工无权操作该系统！");
        return;
    }
    try {
        FillSession();
    } catch (const EDatabaseError& e) {
        View.Status = e.message();
        return;
    }
    WriteLoginLog();
    if (TerminationRequested()) {  // no login record: the failure has been shown
        endProgram(1);
        return;
    }
    if (!RegisterWindow()) return;
    const QString hospitals = QueryFirstValue(QStringLiteral("select count(1) from XT_YYXX00 where YYID00 in (:yyid00)"),
                                              {{QStringLiteral("yyid00"), LoginSession.DeptHospitalId}});
    if (hospitals == QLatin1String("0")) {
        showLoginWarning(QStringLiteral("您所登录科室的医院ID：(") + LoginSession.DeptHospitalId +
                         QStringLiteral(")不在系统中\r\n请联系管理员检查科室是否维护错误！"));
        endProgram(1);
        return;
    }
    try {
        // An existing cache is kept, so it is built once and not again for a repeated submit.
        if (!LoginSession.ParamCache) LoginSession.ParamCache = new Tparameter(LoginSession.SystemCode);
    } catch (const EDatabaseError& e) {
        View.Status = e.message();
        return;
    }
    LoginSession.LoginSucceeded = true;
    View.Closed = true;
    View.CardTimerMs = 0;
}

// On "no", the focus returns to the field the login mode starts from: the user field for type "0",
// the password field for the card modes.
bool TLoginRules::ExitButton() {
    if (AskYesNo(QStringLiteral("    要退出该系统吗?   "), QStringLiteral("确认"))) {
        endProgram(0);
        return true;
    }
    View.FocusOn = LoginIniSettings.LoginType != QLatin1String("0") ? TLoginView::Focus::Password : TLoginView::Focus::User;
    View.SelectText = true;
    return false;
}

bool TLoginRules::EscapeKey() {
    if (!AskYesNo(QStringLiteral("真得要退出该系统吗?"), QStringLiteral("退出系统"))) return false;
    endProgram(0);
    return true;
}

// Asks only while the login is still open. The test of View.Closed is needed because endProgram
// clears LoginSucceeded; without it, a program already ending would ask again.
bool TLoginRules::CloseQuery() { return LoginSession.LoginSucceeded || View.Closed || EscapeKey(); }
