#pragma once
// The database bootstrap: a workstation does not know the password of the account it works under.
// It connects first with the bootstrap account of FirstLogin.INI, then opens the main connection as
// the operator's own login role with his password (before an operator is known, as the bootstrap
// account). Both connections leave a row in XT_XTLJ00.
#include "foundation/db/datamodule.h"

#include <QString>
#include <QTime>

// Message box with the caller's caption; kind 0 warning, 1 error, 2 information, other no icon.
void ShowLoginMessage(const QString& caption, const QString& text, int kind);
void ShowLoginError(const QString& caption, const QString& text);

// What the operator reads when a connection fails: the headline, the server's (or the network's)
// own words without the driver's prefix, and the server that was asked.
QString ConnectionFailureText(const QString& headline, const QString& error, const QString& serverName);

// Closes the query, replaces its text and executes it.
void ExecSqlText(DbQuery& query, const QString& sql);

// The workstation's address: [OTHER] LOCALIP of Login.INI when set, else the first IPv4 address of
// a network interface other than loopback, else the first such address the host name resolves to;
// `previous` when none is found.
QString GetLocalIP(const QString& previous = QString());

// The bootstrap account of FirstLogin.INI (program folder, [MAIN] FirstName/FirstPass), a missing
// key taken from the installation's default. Empty texts when a text cannot be decoded.
struct TBootstrapAccount {
    QString User;
    QString Password;
};
TBootstrapAccount ReadBootstrapAccount();

// The bootstrap of the data module's connections. `bootstrapQuery` runs on db.Database1, `mainQuery`
// on db.DBHis. Every failure is reported with `caption` and requests termination, except an
// unknown login id and a password the server refuses (`wrongPassword` set), which return false
// silently. A login id of "0" connects as the bootstrap account, before the operator is known.
bool ConnectDatabases(TfrmDB& db, DbQuery& bootstrapQuery, DbQuery& mainQuery, const QString& systemCode,
                      const QString& caption, const QString& loginId, const QString& password,
                      bool* wrongPassword = nullptr);
// ConnectDatabases, then VerifyUserPassword: -2 when the connection failed, -4 (-5 in the staff-card
// modes) when the server refused the password, else its result; a refused operator (login id not
// "0") leaves the main connection closed.
int LoginAndVerify(TfrmDB& db, DbQuery& bootstrapQuery, DbQuery& mainQuery, const QString& systemCode,
                   const QString& caption, const QString& loginId, const QString& password);

// The data module's connections opened anew as another operator's own role (a switch of the user
// at the lock window), on the same server; false when his role does not open with the password.
bool ReconnectAsOperator(TfrmDB& db, const QString& loginId, const QString& password);

// Opens a further connection to the same database for `user`, with the password of its in-use
// XT_DBMS00 row; an account whose row holds none (the main account) connects as the main
// connection does, the operator's own role. False on any error.
bool OpenAdoConnection(DbConnection& connection, DbQuery& query, const QString& serverAlias, const QString& user);

// Whether a failed connection's message is the server refusing the password.
bool IsAuthenticationFailure(const QString& serverMessage);

// The connection log is trimmed at some connections only: not in the busy hours 07-08 and 13-14,
// and only when the seconds end in 0, 3 or 6.
bool ConnectionLogCleanupDue(const QTime& time);
