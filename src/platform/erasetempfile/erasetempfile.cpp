/*
 * Loads the optional clean-up library at run time and passes it the folder and patterns; that one
 * folder is both where the library is looked up and what gets cleaned.
 */
#include "platform/erasetempfile/erasetempfile.h"

#include "foundation/text/gbk.h"
#include "foundation/paths.h"

#include <QFileInfo>
#include <dlfcn.h>
#include <stdexcept>

QString EraseTempFileLibraryName() { return QStringLiteral("libEraseTempFile.so"); }

bool CleanTempFiles(const QString& folder, const QString& patterns) {
    const QString path = FindFileNoCase(folder, EraseTempFileLibraryName());
    if (!QFileInfo(path).isFile()) return false;
    void* lib = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) throw std::runtime_error("不能加载EraseTempFile.dll，请拷贝该文件到应用程序目录下！");
    // Declared after the null check, so dlclose never receives a null handle.
    struct Closer {
        void* h;
        ~Closer() { dlclose(h); }
    } closer{lib};
    // Clears any older error, so the text read after a failed dlsym belongs to that lookup.
    dlerror();
    auto fn = reinterpret_cast<DelDirFromFileTypeFn>(dlsym(lib, "DelDirFromFileType"));
    if (!fn) {
        const char* err = dlerror();
        throw std::runtime_error(err ? err : "DelDirFromFileType: symbol not found");
    }
    QString f = folder;
    if (!f.endsWith(u'/')) f += u'/';
    return fn(gbk::encode(f).constData(), gbk::encode(patterns).constData());
}
