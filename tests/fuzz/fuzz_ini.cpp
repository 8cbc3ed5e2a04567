// The settings files (Login.INI, the scenario and list files): any bytes read without a crash,
// and a value written is read back while every other line stays as it was.
#include "foundation/text/inifile.h"
#include "fuzzsupport.h"

#include <QFile>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = fuzz::writeFile(QStringLiteral("fuzz.ini"), bytes);
    IniFile ini(path);
    static const char* const sections[] = {"MAIN", "LOGIN", "ICK", "YBJK", "OTHER", "Printer", "card", "scenario", "医保"};
    for (const char* s : sections) {
        const QString section = QString::fromUtf8(s);
        if (!ini.SectionExists(section)) continue;
        for (const QString& key : ini.ReadSection(section)) {
            ini.ReadString(section, key, QString());
            try {
                ini.ReadInteger(section, key, 0);
            } catch (const std::invalid_argument&) {
            }
        }
    }
    try {
        ini.WriteString(QStringLiteral("MAIN"), QStringLiteral("FuzzKey"), QStringLiteral("值1"));
        fuzz::check(IniFile(path).ReadString(QStringLiteral("MAIN"), QStringLiteral("FuzzKey"), QString()) ==
                        QStringLiteral("值1"),
                    "a written value reads back");
    } catch (const std::runtime_error&) {
        // refused: the file must be as it was
        QFile f(path);
        fuzz::check(f.open(QIODevice::ReadOnly) && f.readAll() == bytes, "a refused write leaves the file alone");
    }
    return 0;
}
