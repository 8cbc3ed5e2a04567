#include "platform/reportcontrol/reportcontrol.h"

#include "platform/platformlibrary.h"

#include <QFileInfo>
#include <stdexcept>

bool RegisterControlLibrary(const QString& path) {
    // An absolute path, so the loader never looks for the name on the library search path.
    const QString file = QFileInfo(path).absoluteFilePath();
    try {
        PlatformLibrary lib(file, QString());
        auto* entry = reinterpret_cast<DllRegisterServerFn>(lib.Symbol("DllRegisterServer"));
        return entry && entry() >= 0;
    } catch (const std::exception&) {
        return false;
    }
}
