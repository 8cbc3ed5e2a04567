/*
 * Answers whether a program is running by walking the numbered folders of Linux's /proc and
 * comparing each process's executable link, then its first command-line argument, with the wanted
 * name. A process that ends during the walk yields empty texts and simply does not match.
 */
#include "shell/processcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
bool sameProgram(const QString& candidate, const QString& wanted) {
    // An unreadable link or command line arrives here as empty text. It must not match, even when
    // the wanted text is just ".exe" and shrinks to nothing.
    if (candidate.isEmpty()) return false;
    auto bare = [](QString s) {
        if (s.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) s.chop(4);
        return s;
    };
    const QString w = bare(wanted);
    if (bare(candidate).compare(w, Qt::CaseInsensitive) == 0) return true;
    // For the wanted "Tool.exe" and the candidate "/opt/app/tool", the full texts differ, but the
    // file name "tool" equals "Tool" without regard to case.
    return bare(QFileInfo(candidate).fileName()).compare(w, Qt::CaseInsensitive) == 0;
}

QString firstArgument(const QString& pidDir) {
    QFile f(pidDir + QStringLiteral("/cmdline"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.read(4096);
    // The kernel separates the arguments in cmdline with zero bytes, so the text before the first
    // one is the program as it was started.
    return QFile::decodeName(all.left(all.indexOf('\0')));
}
}  // namespace

bool IsProcessRunning(const QString& program) {
    const QString wanted = program.trimmed();
    if (wanted.isEmpty()) return false;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        pid.toLong(&numeric);
        // Entries such as "self" or "sys" are no process ids and are passed over.
        if (!numeric) continue;
        const QString dir = QStringLiteral("/proc/") + pid;
        // The executable when it may be read, else the name the process was started with.
        if (sameProgram(QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget(), wanted)) return true;
        if (sameProgram(firstArgument(dir), wanted)) return true;
    }
    return false;
}
