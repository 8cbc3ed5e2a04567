/*
 * Resolves, loads and caches a native library and its entry points on demand. A request first
 * looks in the entry cache, then loads the library if none is held, then looks up the symbol and
 * remembers it.
 */
#include "platform/bridgelibrary.h"

#include "foundation/paths.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"

EBridgeLibraryError::EBridgeLibraryError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

BridgeLibrary::BridgeLibrary(QString platformKey, QString fileName, QString title)
    : key_(std::move(platformKey)), fileName_(std::move(fileName)), title_(std::move(title)) {}

QString BridgeLibrary::path() const {
    // A path given to setPath wins over both the setting and the search.
    if (!path_.isEmpty()) return path_;
    const IniFile ini(FindFileNoCase(ProgramFolder(), QStringLiteral("Login.INI")));
    const QString configured = ini.ReadString(QStringLiteral("PLATFORM"), key_, QString()).trimmed();
    if (!configured.isEmpty()) return IniFile::toLocalPath(configured, ProgramFolder());
    return PlatformLibrary::Find(ProgramFolder(), fileName_);
}

// The cached addresses point into the old library, so they go with it. Function pointers obtained
// earlier from entry() must not be used after this call.
void BridgeLibrary::setPath(const QString& path) {
    entries_.clear();
    library_.reset();
    path_ = path;
}

void* BridgeLibrary::symbol(const char* name) {
    if (auto it = entries_.find(name); it != entries_.end()) return it->second;
    if (!library_) {
        const QString file = path();
        if (file.isEmpty()) {
            throw EBridgeLibraryError(
                QStringLiteral("找不到%1接口库%2，请拷贝该文件到应用程序目录下！").arg(title_, fileName_));
        }
        // If loading throws, library_ stays empty and the next call tries again.
        try {
            library_ = std::make_unique<PlatformLibrary>(
                file, QStringLiteral("不能加载%1接口库 %2，请拷贝该文件到应用程序目录下！").arg(title_, file));
        } catch (const std::runtime_error& e) {
            throw EBridgeLibraryError(QString::fromUtf8(e.what()));
        }
    }
    std::string error;
    void* p = library_->Symbol(name, &error);
    if (!p) {
        throw EBridgeLibraryError(QStringLiteral("%1接口库 %2 中没有函数 %3：%4")
                                      .arg(title_, path(), QLatin1String(name), QString::fromLocal8Bit(error.c_str())));
    }
    // Only found entries are cached; a missing one is looked up again each time.
    entries_[name] = p;
    return p;
}

QString BridgeBufferText(const QByteArray& buffer, int size) {
    // The smaller of the stated size and the real buffer length bounds the scan for the zero byte.
    const int n = qMin(size, static_cast<int>(buffer.size()));
    return gbk::decode(QByteArray(buffer.constData(), static_cast<int>(qstrnlen(buffer.constData(), static_cast<uint>(n)))));
}
