#include "insurance/frontserver.h"

#include "foundation/db/datamodule.h"
#include "foundation/paths.h"
#include "foundation/text/inifile.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/messages.h"

#include <QFileInfo>

TFrontServerSettings FrontServerSettings;
QString DefaultFrontServerName = QStringLiteral("localhost");

DbConnection& FrontServerConnection() {
    static DbConnection connection(QStringLiteral("ADOConnection1"), DbConnection::Mode::AutoCommit);
    return connection;
}

bool ReadFrontServerSettings() {
    try {
        const QString path = FindFileNoCase(ProgramFolder(), QStringLiteral("ybjklogin.ini"));
        if (!QFileInfo(path).isFile()) throw std::runtime_error((QStringLiteral("找不到文件") + path).toStdString());
        const IniFile ini(path);
        FrontServerSettings.ServerName = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("SERVERNAME"), DefaultFrontServerName);
        FrontServerSettings.DBName = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("DBName"), QStringLiteral("ybjk"));
        FrontServerSettings.UserName = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("USERNAME"), QStringLiteral("sa"));
        return true;
    } catch (const std::exception& e) {
        ShowErrorBox(QStringLiteral("读取ybjklogin.ini文件失败！") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool OpenFrontServerConnection() {
    QString password;
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select SJKMM0 from XT_DBMS00 where SYZT00 = '1' and upper(SJKYH0) = upper(:yh)"));
        q.Bind(QStringLiteral("yh"), FrontServerSettings.UserName);
        q.Open();
        password = UnscrambleText(q.FieldByName(QStringLiteral("SJKMM0")).AsString().trimmed());
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowErrorBox(QStringLiteral("无法打开表XT_DBMS00!") + e.message());
        return false;
    }
    // SERVERNAME is host[:port] (the host may be a socket folder); the database comes from DBName.
    DbParams params = DbParams::fromServerName(FrontServerSettings.ServerName + u'/' + FrontServerSettings.DBName);
    params.user = FrontServerSettings.UserName;
    params.password = password;
    DbConnection& c = FrontServerConnection();
    c.close();
    c.open(params);
    return true;
}

bool ConnectFrontServer() {
    if (FrontServerConnection().isOpen()) return true;
    if (!ReadFrontServerSettings()) return false;
    try {
        return OpenFrontServerConnection();
    } catch (const EDatabaseError& e) {
        ShowErrorBox(QStringLiteral("连接医保前置服务器失败！") + e.message());
    } catch (const std::exception& e) {
        ShowErrorBox(QStringLiteral("连接医保前置服务器失败！") + QString::fromUtf8(e.what()));
    }
    return false;
}
