/*
 * Shows a text on the customer display by writing it to a file and then starting a separate
 * program with that file's name as argument. ShowAmountOnLedDisplay checks the settings first and
 * hands over to ShowOnLedDisplay.
 */
#include "platform/leddisp/leddisp.h"

#include "foundation/loadedparameters.h"
#include "foundation/paths.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/messages.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

QString ledDisplayProgram() {
    QString name;
    try {
        name = IniFile(FindFileNoCase(ProgramFolder(), QStringLiteral("leddispjk.ini")))
                   .ReadString(QStringLiteral("LDJK"), QStringLiteral("EXE"), QString())
                   .trimmed();
    } catch (...) {
        // An empty name selects the default below, so an exception while reading the INI does not
        // stop the display.
        name.clear();
    }
    // Only a program of the display folder itself is started.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\')) name = QStringLiteral("leddisp.exe");
    return name;
}

}  // namespace

bool ShowOnLedDisplay(const QString& text) {
    const QString folder = LedDisplayDir;
    QDir dir(folder);
    // The empty check comes first because QDir takes an empty path as the current directory, which
    // would pass as existing. mkdir creates one level only, so the parent must exist.
    if (folder.isEmpty() || (!dir.exists() && !QDir().mkdir(folder))) {
        ShowCaptionedBox(QStringLiteral("提示"),
                         QStringLiteral("收费显示屏文件的目录") + folder + QStringLiteral("创建不成功,操作失败!"),
                         IconWarning);
        return false;
    }
    const QString file = dir.filePath(QStringLiteral("leddisp.txt"));
    QFile::remove(file);
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(text.toLocal8Bit() + "\r\n");
        // Closing flushes the line to the file before the program starts.
        f.close();
    }
    QProcess::startDetached(dir.filePath(ledDisplayProgram()), {QStringLiteral("leddisp.txt")}, QDir::currentPath());
    return true;
}

void ShowAmountOnLedDisplay(const QString& text) {
    // Testing the folder here avoids the warning box that ShowOnLedDisplay raises for an empty
    // one.
    if (LoadedParameters.SF_LEDDISPJK == QLatin1String("Y") && !LedDisplayDir.isEmpty()) ShowOnLedDisplay(text);
}
