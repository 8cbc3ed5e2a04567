#pragma once
// The connection to the insurance scheme's front database, opened on demand with the server,
// database and user of ybjklogin.ini beside the program and the password kept, scrambled, in the
// hospital database (XT_DBMS00). It is the data module's ADOConnection1, read through QryAdo and
// AdoQryCmd; every statement there stands alone.
#include "foundation/db/dbconnection.h"

#include <QString>

struct TFrontServerSettings {
    QString ServerName;  // [MAIN] SERVERNAME: host[:port]
    QString DBName;      // [MAIN] DBName, "ybjk"
    QString UserName;    // [MAIN] USERNAME, "sa"
};
extern TFrontServerSettings FrontServerSettings;
// The system parameter naming the site's front server (host[:port]), taken when ybjklogin.ini
// names none.
inline constexpr char kFrontServerParameter[] = "GDYB_QZFWQ";
// The server when ybjklogin.ini names none: the site's front server; empty when the site set none.
QString DefaultFrontServerName();

// The front database's session, the data module's ADOConnection1.
DbConnection& FrontServerConnection();

// Nothing when connected; otherwise reads the settings and connects. Any failure shows
// "连接医保前置服务器失败！" with the error text and gives false: the caller stops without a word.
// A connection the server ended (a restart) counts as not connected: the next call connects anew
// from the file.
bool ConnectFrontServer();
// Read ybjklogin.ini; false after "读取ybjklogin.ini文件失败！" and the error text.
bool ReadFrontServerSettings();
// Looks the password up, unscrambles it and connects. Throws EDatabaseError when the connection
// fails and std::runtime_error when no row holds the user's password; false after
// "无法打开表XT_DBMS00!" when the table cannot be read.
bool OpenFrontServerConnection();
