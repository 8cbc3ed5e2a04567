/*
 * Ties a loaded library to an object's life: the constructor loads it or throws, and pointers from
 * Symbol are valid only until the destructor releases it.
 */
#include "platform/platformlibrary.h"

#include "foundation/paths.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

QString PlatformLibrary::Find(const QString& folder, const QString& fileName) {
    const QString path = FindFileNoCase(folder, fileName);
    return QFileInfo(path).isFile() ? path : QString();
}

PlatformLibrary::PlatformLibrary(const QString& path, const QString& cannotLoad) {
    // RTLD_NOW makes unresolved functions fail here and not in the middle of a later call.
    handle_ = path.isEmpty() ? nullptr : dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(cannotLoad.toStdString());
}

PlatformLibrary::~PlatformLibrary() { dlclose(handle_); }

void* PlatformLibrary::Symbol(const char* name, std::string* error) const {
    // Clears an older error, so the text read below belongs to this lookup.
    dlerror();
    void* p = dlsym(handle_, name);
    if (!p && error) {
        const char* e = dlerror();
        *error = e ? e : std::string(name) + ": undefined symbol";
    }
    return p;
}
