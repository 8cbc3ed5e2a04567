/*
 * Runs one entry of an optional module library: finds it, loads it, passes the login facts and a
 * connection string, and unloads it after the call. A library that is absent, does not load or
 * lacks the entry ends the run without a message; a nonzero result shows one.
 */
#include "platform/publicdll/publicdll.h"

#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/messages.h"
#include "platform/publicdll/kavrel_publicdll.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <dlfcn.h>

QString PublicDllPath() {
    QString path = IniFile(LoginIniPath()).ReadString(QStringLiteral("PLATFORM"), QStringLiteral("PUBLICDLL"), QString()).trimmed();
    if (path.isEmpty()) path = QStringLiteral("libpublicdll.so");
    // A relative setting is taken from the program's folder, so the working directory does not
    // matter.
    if (QDir::isRelativePath(path)) path = QDir(ProgramFolder()).filePath(path);
    return path;
}

QString PublicDllConnInfo(const DbParams& p) {
    auto quoted = [](QString v) {
        // Backslashes are doubled first; in the other order the one put before a quote would be
        // doubled too. The value a'b becomes 'a\'b'.
        v.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        return QLatin1Char('\'') + v + QLatin1Char('\'');
    };
    QStringList parts{QStringLiteral("host=") + quoted(p.host), QStringLiteral("port=") + QString::number(p.port),
                      QStringLiteral("dbname=") + quoted(p.database), QStringLiteral("user=") + quoted(p.user)};
    // Left out when empty, so libpq can look elsewhere, such as in PGPASSWORD or the password
    // file.
    if (!p.password.isEmpty()) parts << QStringLiteral("password=") + quoted(p.password);
    parts << QStringLiteral("application_name='kavrel-public'");
    return parts.join(QLatin1Char(' '));
}

void RunDllPublic(const QString& componentName, const Tallvar& allvar, const DbParams& connection, QWidget*) {
    const QString path = PublicDllPath();
    if (!QFileInfo(path).isFile()) return;
    void* lib = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    // Unloads the library on each way out below, also when the entry is missing.
    struct Closer {
        void* h;
        ~Closer() { dlclose(h); }
    } closer{lib};
    auto fn = reinterpret_cast<dll_public_fn>(dlsym(lib, "dll_public"));
    if (!fn) return;
    // These arrays own the bytes that v and the call's arguments point to, so the pointers are
    // good only until this function returns.
    const QByteArray name = componentName.toUtf8(), op = allvar.OperatorName.toUtf8(), login = allvar.LoginId.toUtf8(),
                     hosp = allvar.HospitalName.toUtf8(), dept = allvar.DeptName.toUtf8(),
                     conn = PublicDllConnInfo(connection).toUtf8();
    KvAllvar v{op.constData(), login.constData(), allvar.OperatorId, hosp.constData(), dept.constData(), allvar.DeptId};
    const int rc = fn(name.constData(), v, conn.constData(), QCoreApplication::instance(), QGuiApplication::primaryScreen());
    if (rc != 0) ShowCaptionedBox(QString(), QStringLiteral("dll_public   Error!"), IconNone);
}
