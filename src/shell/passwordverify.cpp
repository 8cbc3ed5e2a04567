#include "shell/passwordverify.h"

#include "foundation/db/datamodule.h"
#include "shell/bootstrap.h"
#include "shell/credentials.h"

namespace {

struct LoginOperatorRow {
    bool found = false;
    qint64 employeeNo = 0;
    QString hash;      // YHKL00, trimmed
    QString oldForm;   // DLMM00 (mode 0) or the card's ICKMM0 (modes 1 and 2), trimmed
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

LoginOperatorRow readLoginOperator(DbQuery& q, const QString& mode, const QString& flag, const QString& loginId) {
    LoginOperatorRow r;
    try {
        q.Close();
        if (mode == QLatin1String("0")) {
            q.SetSql(flag == QLatin1String("-1")
                         ? QStringLiteral("select YGBH00, ' ' as YHKL00, DLMM00 from BM_YGBM00 "
                                          "where upper(XKH000) = upper(:xkh000) and CZBZ00 in ('1')")
                         : QStringLiteral("select YGBH00, YHKL00, DLMM00 from BM_YGBM00 "
                                          "where upper(XKH000) = upper(:xkh000) and CZBZ00 in ('1')"));
        } else {
            q.SetSql(QStringLiteral(
                "select c.ICKMM0 as DLMM00, y.YHKL00, y.YGBH00 from IC_YHXX00 c join BM_YGBM00 y on y.YGBH00 = c.YGBH00 "
                "where upper(y.XKH000) = upper(:xkh000) and c.ZT0000 = '1' and y.CZBZ00 = '1' limit 1"));
        }
        q.Bind(QStringLiteral("xkh000"), loginId);
        q.Open();
        if (!q.IsEmpty()) {
            r.found = true;
            r.employeeNo = q.FieldByName(QStringLiteral("YGBH00")).AsInt64();
            r.hash = q.FieldByName(QStringLiteral("YHKL00")).AsString().trimmed();
            r.oldForm = q.FieldByName(QStringLiteral("DLMM00")).AsString().trimmed();
        }
        q.Close();
    } catch (const EDatabaseError&) {
        r.found = false;
    }
    return r;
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

// The old form's stored text for the empty password.
QString oldEmptyPasswordText() { return EncodeOldCredential(QString()); }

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
    const LoginOperatorRow op = readLoginOperator(q, mode, flag, loginId);
    if (!op.found) return notFound;
    if (mode == QLatin1String("2")) return static_cast<int>(op.employeeNo);

    const bool useHash = (mode == QLatin1String("1") && flag == QLatin1String("1")) ||
                         (mode == QLatin1String("0") && !op.hash.isEmpty());
    bool accepted;
    if (useHash) {
        const QString typed = HashPassword(op.employeeNo, password);
        accepted = !typed.isEmpty() && typed == op.hash;
    } else {
        const QString expected = op.oldForm == oldEmptyPasswordText() ? QString() : DecodeOldCredential(op.oldForm);
        accepted = expected.trimmed() == password.trimmed();
    }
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
            oneTimeLoginUpdate(q, QStringLiteral("UPDATE BM_YGBM00 SET YHKL00 = :yhkl00 WHERE YGBH00 = :ygbh00 "
                                                 "AND trim(coalesce(YHKL00, '')) = ''"),
                          {{QStringLiteral("yhkl00"), hash}, {QStringLiteral("ygbh00"), op.employeeNo}});
            // The new password is named by what it equals, never shown itself.
            const QString note = loginIdAsPassword ? QStringLiteral("原密码为空，新密码与用户名相同。")
                                                   : QStringLiteral("密码不变。");
            ShowLoginMessage(QStringLiteral("算法升级"),
                             QStringLiteral("用户") + loginId + QStringLiteral(" 已经启用新密码算法，") + note, 2);
        }
    }
    return static_cast<int>(op.employeeNo);
}

[[maybe_unused]] const bool kPasswordCheckHandedIn = (SetSystemPasswordVerifier(verifyOperatorPassword), true);

}  // namespace
