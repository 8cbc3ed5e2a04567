// The updater: started by the program when its files are out of date, it waits for the program to
// end, copies the changed files from the update folder and starts the program again.
// Arguments: the program id ("ALL" for the shared files only) and "a"; the caller's file name is
// AutoUpdate.ini [Option] ExeName.
#include "foundation/paths.h"
#include "foundation/text/inifile.h"
#include "shell/updatecheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {
// Up to a minute for the program to close its windows and end.
void waitForProgramEnd() {
    bool ok = false;
    const qint64 pid = qEnvironmentVariable("KAVREL_UPDATE_WAIT_PID").toLongLong(&ok);
    if (!ok || pid <= 0) return;
    for (int i = 0; i < 600; ++i) {
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return;
        QThread::msleep(100);
    }
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString programId = args.size() > 1 ? args[1] : QStringLiteral("ALL");
    const QString folder = WithTrailingBackslash(QCoreApplication::applicationDirPath());
    SetProgramFolder(folder);
    waitForProgramEnd();
    const TUpdateResult r = RunUpdate(folder, programId);
    for (const QString& f : r.Copied) std::printf("%s\n", f.toUtf8().constData());
    if (!r.Ok) std::fprintf(stderr, "%s\n", r.Message.toUtf8().constData());
    const QString exeName =
        IniFile(FindFileNoCase(folder, QStringLiteral("AutoUpdate.ini"))).ReadString("Option", "ExeName", QString()).trimmed();
    // Only a program of this folder is started again.
    if (!exeName.isEmpty() && UpdateListRelativePath(exeName) == exeName && !exeName.contains(u'/')) {
        const QString program = folder + exeName;
        if (QFileInfo(program).isExecutable()) QProcess::startDetached(program, {}, folder);
    }
    return r.Ok ? 0 : 1;
}
