/*
 * Hands one text to a separate display program through a file in that program's folder and reports
 * whether the program could be started, not whether anything was shown.
 */
#include "platform/leddisplay/leddisplay.h"

#include "foundation/loadedparameters.h"
#include "foundation/paths.h"
#include "foundation/text/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

bool ShowOnLedDisplay(const QString& text) {
    const QDir dir(LedDisplayDir);
    const QString file = dir.filePath(QStringLiteral("leddisp.txt"));
    QFile::remove(file);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(gbk::encode(text));
    // Closing flushes the text to the file before the program starts and reads it.
    f.close();
    QString program = FindFileNoCase(dir.path(), QStringLiteral("leddisp"));
    if (!QFileInfo(program).isExecutable()) program = FindFileNoCase(dir.path(), QStringLiteral("leddisp.exe"));
    if (!QFileInfo(program).isExecutable()) return false;
    return QProcess::startDetached(program, {QStringLiteral("leddisp.txt")}, dir.path());
}
