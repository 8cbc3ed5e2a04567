#include "fuzzsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
const uint8_t* g_data = nullptr;
size_t g_size = 0;
}  // namespace

// Looked up by the stand-in library at each call (the fuzz programs export their symbols).
extern "C" __attribute__((visibility("default"))) const uint8_t* kavrel_fuzz_peer_input(size_t* size) {
    *size = g_size;
    return g_data;
}

namespace fuzz {

QString scratchFolder() {
    // Built on the first call and kept by a static, so later calls return the same path; abort
    // skips its removal.
    static std::unique_ptr<QTemporaryDir> dir = [] {
        // In memory where there is such a place: the settings writer syncs each file it saves.
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        auto d = std::make_unique<QTemporaryDir>(base + QStringLiteral("/kavrel-fuzz-XXXXXX"));
        check(d->isValid(), "scratch folder");
        return d;
    }();
    return dir->path();
}

QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(scratchFolder()).filePath(name);
    QFile f(path);
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(), "scratch file");
    return path;
}

void setPeerInput(const uint8_t* data, size_t size) {
    // Only the pointer is kept, so the bytes must outlive every library call that reads them.
    g_data = data;
    g_size = size;
}

QString peerPath() { return QStringLiteral(KAVREL_FUZZ_PEER); }

QString peerFolderAs(const QString& libraryFileName) {
    const QString folder = QDir(scratchFolder()).filePath(QStringLiteral("peer-") + libraryFileName);
    const QString target = QDir(folder).filePath(libraryFileName);
    // QFile::copy refuses an existing target, so a repeated name must skip the copy or check would
    // abort.
    if (!QFile::exists(target)) {
        QDir().mkpath(folder);
        check(QFile::copy(QStringLiteral(KAVREL_FUZZ_PEER), target), "stand-in library");
    }
    return folder;
}

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace fuzz
