#include "shell/bootstrap.h"

#include "foundation/appclock.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/messages.h"
#include "shell/credentials.h"
#include "shell/passwordverify.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace {

struct DbSessionRow {
    QString sid, serial, program;
};

// This session's row of v$session; throws on a database error.
DbSessionRow readDbSession(DbQuery& q) {
    q.Close();
    q.SetSql(QStringLiteral(
        "select * from v$session a where AUDSID = (select userenv('SESSIONID') from dual limit 1)"));
    q.Open();
    DbSessionRow r{q.FieldByName(QStringLiteral("SID")).AsString().trimmed(),
                 q.FieldByName(QStringLiteral("SERIAL")).AsString().trimmed(),
                 q.FieldByName(QStringLiteral("PROGRAM")).AsString().trimmed()};
    q.Close();
    return r;
}

// The tables belong to the main account in its database; the bootstrap connection reaches them
// there without a schema prefix, so no account name from a settings file enters the statement.
void insertConnectionLogRow(DbQuery& q, const DbSessionRow& s, const QString& systemCode, const QString& caption,
                         const QString& note) {
    q.Close();
    q.SetSql(QStringLiteral(
        "insert into XT_XTLJ00 (IP0000, XTDM00, PROGRAM, SID000, SERIAL, LJRQ00, LJSJ00, BZ0000) "
        "values (:ip, :xtdm, :program, :sid, :serial, to_char(sysdate(), 'YYYYMMDD'), "
        "to_char(sysdate(), 'HH24:MI:SS'), :note)"));
    q.Bind(QStringLiteral("ip"), GetLocalIP());
    q.Bind(QStringLiteral("xtdm"), systemCode);
    q.Bind(QStringLiteral("program"), (s.program + u'+' + caption).trimmed());
    q.Bind(QStringLiteral("sid"), s.sid);
    q.Bind(QStringLiteral("serial"), s.serial);
    q.Bind(QStringLiteral("note"), note.trimmed());
    q.ExecSQL();
}

void rollbackBootstrapQuietly(DbQuery& q) {
    try {
        ExecSqlText(q, QStringLiteral("RollBack"));
    } catch (const EDatabaseError&) {
    }
}

void closeMainConnections(TfrmDB& db) {
    db.DBHis.close();
    db.DBShort.close();
}

// A failed bootstrap ends the program: nothing stays connected.
bool failBootstrap(TfrmDB& db, const QString& caption, const QString& text) {
    db.Database1.close();
    closeMainConnections(db);
    if (!text.isEmpty()) ShowLoginError(caption, text);
    RequestTermination(1);
    return false;
}

QString decodedCredentialSecret(const QString& text) {
    const TCredential c = DecodeCredential(text);
    return c.Valid ? c.Secret : QString();
}

}  // namespace

QString ConnectionFailureText(const QString& headline, const QString& error, const QString& serverName) {
    QString reason = error;
    const QString driverPrefix = QStringLiteral("Unable to connect:");
    if (const qsizetype at = reason.indexOf(driverPrefix); at >= 0) reason = reason.mid(at + driverPrefix.size());
    QStringList lines;
    for (const QString& line : reason.split(u'\n', Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    QString text = headline;
    if (!lines.isEmpty()) text += u'\n' + lines.join(u'\n');
    text += QStringLiteral("\n服务器：") + serverName;
    if (!QFileInfo::exists(LoginIniPath())) text += QStringLiteral("（未找到 Login.INI，用的是默认设置）");
    return text;
}

void ShowLoginMessage(const QString& caption, const QString& text, int kind) { ShowCaptionedBox(caption, text, kind); }
void ShowLoginError(const QString& caption, const QString& text) { ShowLoginMessage(caption, text, 1); }

void ExecSqlText(DbQuery& query, const QString& sql) {
    query.Close();
    query.SetSql(sql);
    query.ExecSQL();
}

QString GetLocalIP(const QString& previous) {
    const QString configured =
        IniFile(LoginIniPath()).ReadString(QStringLiteral("OTHER"), QStringLiteral("LOCALIP"), QString()).trimmed();
    if (!configured.isEmpty()) return configured;
    // The host name alone often resolves to a loopback address, which would make every
    // workstation the same machine.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
    for (const QHostAddress& a : QHostInfo::fromName(QHostInfo::localHostName()).addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
    return previous;
}

TBootstrapAccount ReadBootstrapAccount() {
    const IniFile ini(FindFileNoCase(ProgramFolder(), QStringLiteral("FirstLogin.INI")));
    const QString missing = QStringLiteral("\x01");  // no text of the file can be this
    QString name = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("FirstName"), missing);
    QString pass = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("FirstPass"), missing);
    if (name == missing) name = InstallationSecrets.DefaultFirstName;
    if (pass == missing) pass = InstallationSecrets.DefaultFirstPass;
    return {decodedCredentialSecret(name).trimmed(), decodedCredentialSecret(pass)};
}

bool ConnectionLogCleanupDue(const QTime& time) {
    const int h = time.hour();
    if (h == 7 || h == 8 || h == 13 || h == 14) return false;
    const int lastDigit = time.second() % 10;
    return lastDigit == 0 || lastDigit == 3 || lastDigit == 6;
}

bool ConnectDatabases(TfrmDB& db, DbQuery& bootstrapQuery, DbQuery& mainQuery, const QString& systemCode,
                      const QString& caption, const QString& loginId, const QString& /*password*/) {
    // 1. Server and main account, read again from the file (the database switch rewrites it).
    const IniFile loginIni(LoginIniPath());
    const QString alias =
        loginIni.ReadString(QStringLiteral("MAIN"), QStringLiteral("SERVERNAME"), QLatin1String(kDefaultServerName));
    const QString mainAccount =
        loginIni.ReadString(QStringLiteral("MAIN"), QStringLiteral("USERNAME"), QLatin1String(kDefaultUserName)).trimmed();

    // 2-3. Bootstrap connection. An empty account name would let the client library pick the
    // workstation's own user name: that is no bootstrap account.
    const TBootstrapAccount boot = ReadBootstrapAccount();
    db.Database1.close();
    closeMainConnections(db);
    const QString firstFailure = QStringLiteral("第一次连接数据库失败！");
    if (boot.User.isEmpty()) return failBootstrap(db, caption, ConnectionFailureText(firstFailure, QString(), alias));
    try {
        DbParams p = DbParams::fromServerName(alias);
        p.user = boot.User;
        p.password = boot.Password;
        db.Database1.open(p);
    } catch (const EDatabaseError& e) {
        return failBootstrap(db, caption, ConnectionFailureText(firstFailure, e.message(), alias));
    }

    // 4. First log row, on the bootstrap connection.
    // The account and the login id; no form of the password (a wrong guess is a secret too).
    QString note = boot.User + u'@' + loginId;
    DbSessionRow session;
    try {
        session = readDbSession(bootstrapQuery);
    } catch (const EDatabaseError&) {
        return failBootstrap(db, caption, QStringLiteral("意外错误，请查询网络是否正常！"));
    }
    try {
        insertConnectionLogRow(bootstrapQuery, session, systemCode, caption, note);
        ExecSqlText(bootstrapQuery, QStringLiteral("Commit"));
    } catch (const EDatabaseError&) {
        rollbackBootstrapQuietly(bootstrapQuery);
        return failBootstrap(db, caption, QStringLiteral("用户") + boot.User + QStringLiteral(" 对") + mainAccount +
                                 QStringLiteral(".XT_XTLJ00 没有Insert权限，请系统管理员赋权！"));
    }

    // 5-7. The main account's password.
    bool oldFormat = false;
    QString stored, storedOld;
    // Account names were compared without regard to case; the server's are exact: the row's
    // spelling is the one to log in with.
    QString accountName;
    auto readAccount = [&](const QString& columns) {
        bootstrapQuery.Close();
        bootstrapQuery.SetSql(QStringLiteral("select ") + columns +
                              QStringLiteral(" from XT_DBMS00 where SYZT00 = '1' and upper(SJKYH0) = upper(:sjkyh0)"));
        bootstrapQuery.Bind(QStringLiteral("sjkyh0"), mainAccount);
        bootstrapQuery.Open();
        accountName = bootstrapQuery.FieldByName(QStringLiteral("SJKYH0")).AsString().trimmed();
        stored = bootstrapQuery.FieldByName(QStringLiteral("SJKKL0")).AsString().trimmed();
        storedOld = bootstrapQuery.FieldByName(QStringLiteral("SJKMM0")).AsString().trimmed();
    };
    try {
        readAccount(QStringLiteral("SJKYH0, SJKMM0, SJKKL0"));
    } catch (const EDatabaseError&) {
        // A database of the time before credential texts: only the old column, under the new name.
        try {
            oldFormat = true;
            readAccount(QStringLiteral("SJKYH0, SJKMM0, SJKMM0 as SJKKL0"));
        } catch (const EDatabaseError& e) {
            return failBootstrap(db, caption, QStringLiteral("无法打开表XT_DBMS00!") + e.message());
        }
    }
    bootstrapQuery.Close();
    if (!oldFormat && stored.isEmpty()) {
        oldFormat = true;
        stored = storedOld;
    }
    const QString mainPassword = oldFormat ? DecodeOldCredential(stored) : decodedCredentialSecret(stored);

    // 8. Main connection; the bootstrap connection is no longer needed.
    try {
        if (mainAccount.isEmpty()) throw EDatabaseError(QStringLiteral("no main account"));
        DbParams p = DbParams::fromServerName(alias);
        p.user = accountName.isEmpty() ? mainAccount : accountName;
        p.password = mainPassword;
        db.ConnectMain(p, LoginIniSettings.ReportServerName);
        db.Database1.close();
    } catch (const EDatabaseError& e) {
        return failBootstrap(db, caption, ConnectionFailureText(QStringLiteral("数据库连接失败！"), e.message(), alias));
    }

    // 9. The operator.
    if (loginId.trimmed() != QLatin1String("0")) {
        try {
            mainQuery.Close();
            mainQuery.SetSql(QStringLiteral(
                "select YGBH00 from BM_YGBM00 where upper(XKH000) = upper(:xkh000) and CZBZ00 = '1'"));
            mainQuery.Bind(QStringLiteral("xkh000"), loginId.trimmed());
            mainQuery.Open();
            if (mainQuery.IsEmpty()) {
                mainQuery.Close();
                closeMainConnections(db);
                return false;
            }
            mainQuery.Close();
            note = mainAccount + u'@' + loginId;
        } catch (const EDatabaseError&) {
            return failBootstrap(db, caption, QStringLiteral("无法连接数据库！"));
        }
    } else {
        note = mainAccount + QStringLiteral("@0");
    }

    // 10. Second log row, on the main connection.
    try {
        session = readDbSession(mainQuery);
        insertConnectionLogRow(mainQuery, session, systemCode, caption, note);
        ExecSqlText(mainQuery, QStringLiteral("Commit"));
    } catch (const EDatabaseError&) {
        rollbackBootstrapQuietly(mainQuery);
        return failBootstrap(db, caption, QString());
    }

    // 11. Log clean-up, now and then.
    if (ConnectionLogCleanupDue(AppClock::now().time())) {
        try {
            ExecSqlText(mainQuery, QStringLiteral(
                "delete from XT_XTLJ00 where ctid in (select ctid from XT_XTLJ00 "
                "where LJRQ00 <= to_char(sysdate() - interval '3 days', 'YYYYMMDD') limit 500)"));
            ExecSqlText(mainQuery, QStringLiteral("Commit"));
        } catch (const EDatabaseError&) {
            rollbackBootstrapQuietly(mainQuery);
            return failBootstrap(db, caption, QString());
        }
    }
    return true;
}

int LoginAndVerify(TfrmDB& db, DbQuery& bootstrapQuery, DbQuery& mainQuery, const QString& systemCode,
                   const QString& caption, const QString& loginId, const QString& password) {
    if (!ConnectDatabases(db, bootstrapQuery, mainQuery, systemCode, caption, loginId, password)) return -2;
    const int result = VerifyUserPassword(mainQuery, systemCode, loginId, password);
    if (result < 1 && loginId.trimmed() != QLatin1String("0")) closeMainConnections(db);
    return result;
}

bool OpenAdoConnection(DbConnection& connection, DbQuery& query, const QString& serverAlias, const QString& user) {
    try {
        query.Close();
        query.SetSql(QStringLiteral(
            "select SJKYH0, SJKKL0 from XT_DBMS00 where SYZT00 = '1' and upper(SJKYH0) = upper(:sjkyh0)"));
        query.Bind(QStringLiteral("sjkyh0"), user.trimmed());
        query.Open();
        const QString stored = query.FieldByName(QStringLiteral("SJKKL0")).AsString().trimmed();
        const QString account = query.FieldByName(QStringLiteral("SJKYH0")).AsString().trimmed();
        query.Close();
        DbParams p = DbParams::fromServerName(serverAlias);
        p.user = account.isEmpty() ? user.trimmed() : account;
        p.password = decodedCredentialSecret(stored);
        p.applicationName = QStringLiteral("kavrel-report");
        connection.open(p);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
