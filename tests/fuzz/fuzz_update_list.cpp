// The update check's file list (UpdateFileList.ini) and AutoUpdate.ini: whatever names the list
// holds, the update copies only into the program folder, or refuses the whole list.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray list(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QDir root(fuzz::scratchFolder());
    const QString program = root.filePath(QStringLiteral("update/program"));
    const QString share = root.filePath(QStringLiteral("update/share"));
    QDir(root.filePath(QStringLiteral("update"))).removeRecursively();
    put(share + QStringLiteral("/Kavrel.exe"), "new");
    put(share + QStringLiteral("/skins/a.qss"), "new");
    put(root.filePath(QStringLiteral("update/outside.txt")), "new");
    put(share + QStringLiteral("/UpdateFileList.ini"), list);
    put(program + QStringLiteral("/UpdateFileList.ini"), list);
    put(program + QStringLiteral("/AutoUpdate.ini"), "[Option]\r\nDefaultServer=server\r\n[ServerList]\r\nserver=../share\r\n");

    SectionHasChangedFile(QStringLiteral("PublicFile"), share, program);
    const TUpdateResult r = RunUpdate(program, QStringLiteral("KAVREL"));
    const QString inside = QFileInfo(program).canonicalFilePath() + u'/';
    for (const QString& name : r.Copied) {
        fuzz::check(!name.isEmpty() && !QDir::isAbsolutePath(name), "a copied name is relative");
        const QString target = QFileInfo(QDir(program).filePath(name)).canonicalFilePath();
        fuzz::check(target.startsWith(inside), "a copy lands inside the program folder");
    }
    fuzz::check(!QFile::exists(root.filePath(QStringLiteral("update/program/../outside.txt"))) ||
                    QFile(root.filePath(QStringLiteral("update/outside.txt"))).size() == 3,
                "nothing outside is written");
    return 0;
}
