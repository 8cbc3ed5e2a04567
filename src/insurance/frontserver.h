#pragma once
// The connection to the insurance scheme's front database, opened on demand with the server,
// database and user of ybjklogin.ini beside the program and the password kept, scrambled, in the
// hospital database (XT_DBMS00).
#include "foundation/db/dbconnection.h"

#include <QString>

struct TFrontServerSettings {
    QString ServerName;  // [MAIN] SERVERNAME: host[:port]
    QString DBName;      // [MAIN] DBName, "ybjk"
    QString UserName;    // [MAIN] USERNAME, "sa"
};
extern TFrontServerSettings FrontServerSettings;
// The server when ybjklogin.ini names none: the site's front server.
extern QString DefaultFrontServerName;

// The front database's own session (every statement stands alone).
DbConnection& FrontServerConnection();

// Nothing when connected; otherwise reads the settings and connects. Any failure shows
// "连接医保前置服务器失败！" with the error text and gives false: the caller stops without a word.
bool ConnectFrontServer();
// Read ybjklogin.ini; false after "读取ybjklogin.ini文件失败！" and the error text.
bool ReadFrontServerSettings();
// Looks the password up, unscrambles it and connects. Throws EDatabaseError when the connection
// fails; false after "无法打开表XT_DBMS00!" when the password cannot be read.
bool OpenFrontServerConnection();
