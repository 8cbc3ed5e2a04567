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

bool IsAuthenticationFailure(const QString& serverMessage) {
    return serverMessage.contains(QLatin1String("password authentication failed")) ||
           serverMessage.contains(QLatin1String("no password supplied"));
}

bool ConnectDatabases(TfrmDB& db, DbQuery& bootstrapQuery, DbQuery& mainQuery, const QString& systemCode,
                      const QString& caption, const QString& loginId, const QString& password, bool* wrongPassword) {
    if (wrongPassword) *wrongPassword = false;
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

    // 5-9. The main connection. Nobody's password is kept where a workstation reads it: an operator
    // connects as his own login role with the password he typed (the server checks it), and before
    // an operator is known (login id "0") the bootstrap account itself reads what the login window
    // shows.
    const bool preLogin = loginId.trimmed() == QLatin1String("0");
    DbParams mainParams = DbParams::fromServerName(alias);
    mainParams.user = boot.User;
    mainParams.password = boot.Password;
    if (!preLogin) {
        try {
            bootstrapQuery.Close();
            bootstrapQuery.SetSql(QStringLiteral("select kv_login_role(:xkh000) as ROLE"));
            bootstrapQuery.Bind(QStringLiteral("xkh000"), loginId.trimmed());
            bootstrapQuery.Open();
            mainParams.user = bootstrapQuery.FieldByName(QStringLiteral("ROLE")).AsString().trimmed();
            bootstrapQuery.Close();
        } catch (const EDatabaseError&) {
            return failBootstrap(db, caption, QStringLiteral("无法连接数据库！"));
        }
        if (mainParams.user.isEmpty()) {  // no such operator may log in
            db.Database1.close();
            closeMainConnections(db);
            return false;
        }
        mainParams.password = password;
    }
    try {
        db.ConnectMain(mainParams, LoginIniSettings.ReportServerName);
        db.Database1.close();
    } catch (const EDatabaseError& e) {
        if (!preLogin && IsAuthenticationFailure(e.message())) {
            // the operator's password, refused by the server: the caller's own message, no more
            db.Database1.close();
            closeMainConnections(db);
            if (wrongPassword) *wrongPassword = true;
            return false;
        }
        return failBootstrap(db, caption, ConnectionFailureText(QStringLiteral("数据库连接失败！"), e.message(), alias));
    }
    note = mainParams.user + u'@' + loginId.trimmed();

    // 10. Second log row, on the main connection.
    try {
        session = readDbSession(mainQuery);
        insertConnectionLogRow(mainQuery, session, systemCode, caption, note);
        ExecSqlText(mainQuery, QStringLiteral("Commit"));
    } catch (const EDatabaseError&) {
        rollbackBootstrapQuietly(mainQuery);
        return failBootstrap(db, caption, QString());
    }

    // 11. Log clean-up, now and then (an operator's connection: the bootstrap account only adds rows).
    if (!preLogin && ConnectionLogCleanupDue(AppClock::now().time())) {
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
    bool wrongPassword = false;
    if (!ConnectDatabases(db, bootstrapQuery, mainQuery, systemCode, caption, loginId, password, &wrongPassword)) {
        if (!wrongPassword) return -2;
        // the answers of a wrong password in the login modes that ask one
        const QString& type = LoginIniSettings.LoginType;
        return type == QLatin1String("1") || type == QLatin1String("2") ? -5 : -4;
    }
    const int result = VerifyUserPassword(mainQuery, systemCode, loginId, password);
    if (result < 1 && loginId.trimmed() != QLatin1String("0")) closeMainConnections(db);
    return result;
}

bool ReconnectAsOperator(TfrmDB& db, const QString& loginId, const QString& password) {
    try {
        DbQuery q(&db.DBHis);
        q.SetSql(QStringLiteral("select kv_login_role(:xkh) as ROLE"));
        q.Bind(QStringLiteral("xkh"), loginId.trimmed());
        q.Open();
        DbParams p = db.DBHis.params();
        p.user = q.FieldByName(QStringLiteral("ROLE")).AsString().trimmed();
        q.Close();
        db.DBHis.rollback();
        if (p.user.isEmpty()) return false;
        if (p.user == db.DBHis.params().user) return true;
        p.password = password;
        db.ConnectMain(p, LoginIniSettings.ReportServerName);
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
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
        if (!account.isEmpty() && stored.isEmpty() && frmDB && frmDB->DBHis.isOpen()) {
            // the main account keeps no password: the operator's own role, as the main connection
            p.user = frmDB->DBHis.params().user;
            p.password = frmDB->DBHis.params().password;
        }
        p.applicationName = QStringLiteral("kavrel-report");
        connection.open(p);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
