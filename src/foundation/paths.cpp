/*
 * Caches the program folder as an absolute path, and finds files by names whose letter case may
 * differ from the one on disk.
 */
#include "foundation/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString g_folder;
}

QString ProgramFolder() {
    if (g_folder.isEmpty()) {
        QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
        g_folder = QDir(dir).absolutePath() + u'/';
    }
    return g_folder;
}

void SetProgramFolder(const QString& folder) {
    g_folder = QDir(folder).absolutePath();
    // absolutePath drops a final slash except at the root: "/opt/app/" comes back as "/opt/app"
    // and gets one, "/" stays "/".
    if (!g_folder.endsWith(u'/')) g_folder += u'/';
}

QString FindFileNoCase(const QString& folder, const QString& name) {
    QDir dir(folder);
    QString exact = dir.filePath(name);
    if (QFileInfo::exists(exact)) return exact;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return exact;
}
