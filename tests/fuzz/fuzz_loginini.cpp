// Login.INI as the start reads it: any bytes give settings or the one refusal ([ICK] YB96 not a
// number), and the port printer targets of [Printer] parse.
#include "fuzzsupport.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "platform/porttext/porttext.h"

#include <QDir>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString folder = [] {
        const QString f = QDir(fuzz::scratchFolder()).filePath(QStringLiteral("program"));
        QDir().mkpath(f);
        SetProgramFolder(f);
        return f;
    }();
    fuzz::writeFile(QStringLiteral("program/Login.INI"), QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    try {
        ReadLoginIni();
    } catch (const std::invalid_argument&) {
    }
    for (const char* port : {"LPT1", "LPT2", "COM1"}) {
        const PortTarget t = PortTargetOf(QString::fromLatin1(port));
        fuzz::check(t.kind == PortTarget::Device || t.kind == PortTarget::Cups || t.kind == PortTarget::File, "a port target kind");
    }
    return 0;
}
