// The update check's file list (UpdateFileList.ini): whatever names the list holds, the update
// copies only into the program folder, or refuses the whole list.
#include "fuzzsupport.h"
#include "shell/updatecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    fuzz::check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(), "update file");
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray list(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // update/s/share is the update folder, update/p/program the program folder; update/s holds a
    // file a list may name from outside the program folder, update/p its old copy.
    static const QDir root = [] {
        const QDir r(QDir(fuzz::scratchFolder()).filePath(QStringLiteral("update")));
        for (const char* f : {"s/share/Kavrel.exe", "s/share/skins/a.qss", "s/share/common.dat", "s/outside.txt"})
            put(r.filePath(QString::fromLatin1(f)), "new");
        return r;
    }();
    const QString program = root.filePath(QStringLiteral("p/program"));
    const QString share = root.filePath(QStringLiteral("s/share"));
    QDir(program).removeRecursively();
    put(root.filePath(QStringLiteral("p/outside.txt")), "old");
    put(share + QStringLiteral("/UpdateFileList.ini"), list);
    put(program + QStringLiteral("/UpdateFileList.ini"), list);
    put(program + QStringLiteral("/AutoUpdate.ini"), "[Option]\r\nDefaultServer=server\r\n[ServerList]\r\nserver=../../s/share\r\n");

    SectionHasChangedFile(QStringLiteral("PublicFile"), share, program);
    const TUpdateResult r = RunUpdate(program, QStringLiteral("KAVREL"));
    const QString inside = QFileInfo(program).canonicalFilePath() + u'/';
    for (const QString& name : r.Copied) {
        fuzz::check(!name.isEmpty() && !QDir::isAbsolutePath(name), "a copied name is relative");
        fuzz::check(QFileInfo(QDir(program).filePath(name)).canonicalFilePath().startsWith(inside),
                    "a copy lands inside the program folder");
    }
    fuzz::check(readAll(root.filePath(QStringLiteral("p/outside.txt"))) == "old", "nothing outside is written");
    fuzz::check(QDir(root.filePath(QStringLiteral("p"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) ==
                    QStringList({QStringLiteral("outside.txt"), QStringLiteral("program")}),
                "nothing new beside the program folder");
    return 0;
}
