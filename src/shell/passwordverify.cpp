#include "shell/passwordverify.h"

#include "foundation/db/datamodule.h"
#include "shell/bootstrap.h"
#include "shell/credentials.h"

namespace {

struct LoginOperatorRow {
    bool found = false;
    qint64 employeeNo = 0;
    bool hasHash = false;   // YHKL00 is stored
    bool accepted = false;  // the password matches what is stored
    bool elsewhere = false; // another operator than the session's: the server did not compare
};

// Mode and algorithm flag of the system; false when the system has no row.
bool readLoginSystem(DbQuery& q, const QString& systemCode, QString& mode, QString& flag) {
    try {
        q.Close();
        q.SetSql(QStringLiteral("select DLFS00, MMXSF0 from XT_YYXT00 where XTDM00 = :xtdm00"));
        q.Bind(QStringLiteral("xtdm00"), systemCode);
        q.Open();
        flag = q.FieldByName(QStringLiteral("MMXSF0")).AsString().trimmed();
    } catch (const EDatabaseError&) {
        // A database without the algorithm flag: no migration there.
        q.Close();
        q.SetSql(QStringLiteral("select DLFS00 from XT_YYXT00 where XTDM00 = :xtdm00"));
        q.Bind(QStringLiteral("xtdm00"), systemCode);
        q.Open();
        flag = QStringLiteral("-1");
    }
    const bool found = !q.IsEmpty();
    mode = q.FieldByName(QStringLiteral("DLFS00")).AsString().trimmed();
    q.Close();
    return found;
}

// The old form's stored text for the empty password.
QString oldEmptyPasswordText() { return EncodeOldCredential(QString()); }

// The typed password in the old stored form.
QString oldFormOf(const QString& password) {
    return password.trimmed().isEmpty() ? oldEmptyPasswordText() : EncodeOldCredential(password.trimmed());
}

// The server compares what is stored (the desk reads no stored password form): the typed password
// goes in the two forms the stored one may have, the hash needs the employee number first.
LoginOperatorRow checkLoginOperator(DbQuery& q, const QString& mode, const QString& flag, const QString& loginId,
                                    const QString& password, bool cardHash) {
    LoginOperatorRow r;
    auto call = [&](qint64 employeeNo) {
        q.Close();
        q.SetSql(QStringLiteral("select YGBH00, JG0000, YHKL00 from SF_XT_YHMM_CHECK(:dlfs, :xkh, :hash, :old, :empty, :usehash)"));
        q.Bind(QStringLiteral("dlfs"), mode);
        q.Bind(QStringLiteral("xkh"), loginId);
        q.Bind(QStringLiteral("hash"), employeeNo > 0 && flag != QLatin1String("-1") ? HashPassword(employeeNo, password) : QString());
        q.Bind(QStringLiteral("old"), oldFormOf(password));
        q.Bind(QStringLiteral("empty"), password.trimmed().isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
        // without the algorithm flag the stored hash is not read: the old form decides
        q.Bind(QStringLiteral("usehash"), cardHash                         ? QStringLiteral("1")
                                          : flag == QLatin1String("-1") ? QStringLiteral("-1")
                                                                         : QStringLiteral("0"));
        q.Open();
        r.employeeNo = q.FieldByName(QStringLiteral("YGBH00")).AsInt64();
        r.found = r.employeeNo > 0;
        r.accepted = q.FieldByName(QStringLiteral("JG0000")).AsString() == QLatin1String("1");
        r.elsewhere = q.FieldByName(QStringLiteral("JG0000")).AsString() == QLatin1String("-");
        r.hasHash = flag != QLatin1String("-1") && q.FieldByName(QStringLiteral("YHKL00")).AsString() == QLatin1String("1");
        q.Close();
    };
    try {
        call(0);
        if (r.found) call(r.employeeNo);
    } catch (const EDatabaseError&) {
        r.found = false;
    }
    return r;
}

// Another operator's password (an approver's at this desk) is proved the way his login is: his own
// login role opened with it, on a connection of its own that is closed at once. The server checks
// it and logs a refusal; nothing stored is compared here.
bool passwordOpensRole(DbQuery& q, const QString& loginId, const QString& password) {
    try {
        q.Close();
        q.SetSql(QStringLiteral("select kv_login_role(:xkh) as ROLE"));
        q.Bind(QStringLiteral("xkh"), loginId.trimmed());
        q.Open();
        DbParams p = q.connection()->params();
        p.user = q.FieldByName(QStringLiteral("ROLE")).AsString().trimmed();
        q.Close();
        if (p.user.isEmpty() || password.trimmed().isEmpty()) return false;
        p.password = password.trimmed();
        p.applicationName = QStringLiteral("kavrel-password-check");
        DbConnection check(QStringLiteral("password-check"), DbConnection::Mode::AutoCommit);
        check.open(p);
        check.close();
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

// The two one-time writes of an accepted login are committed at once. When the check runs on the data
// module's main connection a caller's unit of work may be open there (an approver asked in the middle
// of a correction): the writes then take a short transaction of their own, so the caller's pending
// work is neither committed nor lost.
void oneTimeLoginUpdate(DbQuery& q, const QString& sql, const DbBinds& binds) {
    auto run = [&](DbQuery& on) {
        on.Close();
        on.SetSql(sql);
        for (const auto& [name, value] : binds) on.Bind(name, value);
        on.ExecSQL();
    };
    if (frmDB && q.connection() == &frmDB->DBHis && frmDB->DBShort.isOpen()) {
        frmDB->RunShortTransaction(run);
        return;
    }
    run(q);
    ExecSqlText(q, QStringLiteral("COMMIT"));
}

int verifyOperatorPassword(DbQuery& q, const QString& systemCode, const QString& loginId, const QString& password) {
    QString mode, flag;
    if (!readLoginSystem(q, systemCode, mode, flag)) return -2;
    if (mode == QLatin1String("Z")) mode = QStringLiteral("0");

    if (loginId.trimmed() == QLatin1String("0")) {
        if (mode == QLatin1String("1")) return -3;
        if (mode == QLatin1String("2")) return -6;
        return -1;
    }
    if (mode != QLatin1String("0") && mode != QLatin1String("1") && mode != QLatin1String("2")) return -1;

    const int notFound = mode == QLatin1String("0") ? -1 : mode == QLatin1String("1") ? -3 : -6;
    const bool cardHash = mode == QLatin1String("1") && flag == QLatin1String("1");
    const LoginOperatorRow op = checkLoginOperator(q, mode, flag, loginId, password, cardHash);
    if (!op.found) return notFound;
    // The staff card names the operator; his password is still asked: his role must open with it.
    if (mode == QLatin1String("2"))
        return passwordOpensRole(q, loginId, password) ? static_cast<int>(op.employeeNo) : -5;

    const bool useHash = cardHash || (mode == QLatin1String("0") && op.hasHash);
    const bool accepted = op.elsewhere ? passwordOpensRole(q, loginId, password) : op.accepted;
    if (!accepted) return mode == QLatin1String("0") ? -4 : -5;

    if (flag != QLatin1String("-1") && flag != QLatin1String("1"))
        oneTimeLoginUpdate(q, QStringLiteral("UPDATE XT_YYXT00 SET MMXSF0 = '1' WHERE XTDM00 = :xtdm00"),
                      {{QStringLiteral("xtdm00"), systemCode}});
    if (!useHash && flag != QLatin1String("-1")) {
        QString newPassword = password.trimmed();
        const bool loginIdAsPassword = newPassword.isEmpty() && mode == QLatin1String("0");
        if (loginIdAsPassword) newPassword = loginId.trimmed();
        const QString hash = HashPassword(op.employeeNo, newPassword);
        if (!hash.isEmpty()) {
            // A blank hash is no hash (the check above read it so): it is filled as a missing one.
            oneTimeLoginUpdate(q, QStringLiteral("call SP_XT_YHKL00_FILL(:ygbh00, :old, :empty, :yhkl00)"),
                          {{QStringLiteral("yhkl00"), hash},
                           {QStringLiteral("ygbh00"), op.employeeNo},
                           {QStringLiteral("old"), oldFormOf(password)},
                           {QStringLiteral("empty"), password.trimmed().isEmpty() ? QStringLiteral("1") : QStringLiteral("0")}});
            // The new password is named by what it equals, never shown itself.
            const QString note = loginIdAsPassword ? QStringLiteral("原密码为空，新密码与用户名相同。")
                                                   : QStringLiteral("密码不变。");
            ShowLoginMessage(QStringLiteral("算法升级"),
                             QStringLiteral("用户") + loginId + QStringLiteral(" 已经启用新密码算法，") + note, 2);
        }
    }
    // the operator's own login by the hash: his old form goes (another's is not his to clear)
    if (flag != QLatin1String("-1") && !op.elsewhere) oneTimeLoginUpdate(q, QStringLiteral("call SP_XT_DLMM00_CLEAR()"), {});
    return static_cast<int>(op.employeeNo);
}

[[maybe_unused]] const bool kPasswordCheckHandedIn = (SetSystemPasswordVerifier(verifyOperatorPassword), true);

}  // namespace
