/*
 * Opens the session to the front database on demand and keeps it for later calls.
 * ConnectFrontServer is the entry: it returns at once on an open connection, otherwise it reads
 * the ini file into FrontServerSettings and then calls OpenFrontServerConnection, which relies on
 * those values. The password comes from the hospital database, so that connection must already
 * work. Failures end in a message box and false.
 */
#include "insurance/frontserver.h"

#include "foundation/db/datamodule.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/text/inifile.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/messages.h"

#include <QFileInfo>
#include <stdexcept>

TFrontServerSettings FrontServerSettings;

QString DefaultFrontServerName() { return GetCS(QLatin1String(kFrontServerParameter), QString()).trimmed(); }

DbConnection& FrontServerConnection() { return dm().ADOConnection1; }

bool ReadFrontServerSettings() {
    try {
        // The file name is matched without regard to case, so a file named YBJKLOGIN.INI is found
        // too.
        const QString path = FindFileNoCase(ProgramFolder(), QStringLiteral("ybjklogin.ini"));
        // Each failure in this function is thrown, so the one handler below shows them all under
        // the same heading.
        if (!QFileInfo(path).isFile()) throw std::runtime_error((QStringLiteral("找不到文件") + path).toStdString());
        const IniFile ini(path);
        // A file without its section is no settings file (damaged, or another file under its name).
        if (!ini.SectionExists(QStringLiteral("MAIN")))
            throw std::runtime_error((path + QStringLiteral("中没有[MAIN]节")).toStdString());
        const QString server = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("SERVERNAME"), QString()).trimmed();
        // The file's server wins; the system parameter counts only when SERVERNAME is missing or
        // blank. The settings are filled in as they are read, so after a false return they may be
        // partly new.
        FrontServerSettings.ServerName = server.isEmpty() ? DefaultFrontServerName() : server;
        FrontServerSettings.DBName = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("DBName"), QStringLiteral("ybjk")).trimmed();
        FrontServerSettings.UserName = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("USERNAME"), QStringLiteral("sa")).trimmed();
        if (FrontServerSettings.ServerName.isEmpty())
            throw std::runtime_error(QStringLiteral("没有指定前置服务器(SERVERNAME)，系统参数%1也未设置")
                                         .arg(QLatin1String(kFrontServerParameter))
                                         .toStdString());
        if (FrontServerSettings.DBName.isEmpty() || FrontServerSettings.UserName.isEmpty())
            throw std::runtime_error(QStringLiteral("DBName或USERNAME为空").toStdString());
        return true;
    } catch (const std::exception& e) {
        ShowErrorBox(QStringLiteral("读取ybjklogin.ini文件失败！") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool OpenFrontServerConnection() {
    QString password;
    // Kept apart from the password, so that a row with an empty password is not mistaken for a
    // missing row.
    bool found = false;
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        // The user name is compared without regard to case: USERNAME=SA finds a row stored as sa.
        // Only rows with SYZT00 '1' count.
        q.SetSql(QStringLiteral("select SJKMM0 from XT_DBMS00 where SYZT00 = '1' and upper(SJKYH0) = upper(:yh)"));
        q.Bind(QStringLiteral("yh"), FrontServerSettings.UserName);
        q.Open();
        found = !q.IsEmpty();
        if (found) password = UnscrambleText(q.FieldByName(QStringLiteral("SJKMM0")).AsString().trimmed());
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowErrorBox(QStringLiteral("无法打开表XT_DBMS00!") + e.message());
        return false;
    }
    // Without its row the login could only fail at the server, with a less helpful text.
    if (!found)
        throw std::runtime_error(
            QStringLiteral("XT_DBMS00中没有数据库用户%1的口令").arg(FrontServerSettings.UserName).toStdString());
    // SERVERNAME is host[:port] (the host may be a socket folder); the database comes from DBName.
    DbParams params = DbParams::fromServerName(FrontServerSettings.ServerName + u'/' + FrontServerSettings.DBName);
    params.user = FrontServerSettings.UserName;
    params.password = password;
    params.applicationName = QStringLiteral("kavrel-front");
    DbConnection& c = FrontServerConnection();
    c.close();
    c.open(params);
    return true;
}

bool ConnectFrontServer() {
    DbConnection& c = FrontServerConnection();
    if (c.isOpen()) return true;
    // Closed, never opened, or ended by the server: connect anew from the file.
    c.close();
    // The reader has already shown its own message, so nothing is added here.
    if (!ReadFrontServerSettings()) return false;
    try {
        // A plain false means the password table could not be read and the user has been told;
        // only exceptions get the message below.
        return OpenFrontServerConnection();
    } catch (const EDatabaseError& e) {
        ShowErrorBox(QStringLiteral("连接医保前置服务器失败！") + e.message());
    } catch (const std::exception& e) {
        ShowErrorBox(QStringLiteral("连接医保前置服务器失败！") + QString::fromUtf8(e.what()));
    }
    // Leaves the connection closed after a failed attempt, so that the isOpen check of the next
    // call does not take it for a working one.
    FrontServerConnection().close();
    return false;
}
