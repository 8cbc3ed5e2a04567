/*
 * Calls the three print entries of the slip library. Each wrapper gets its function pointer from
 * pjdyEntry, turns a QStringList into the C texts that entry expects and passes them with a zeroed
 * buffer. The library object and the three pointers are shared state of this file, filled on
 * demand and dropped together by SetPjdyLibraryPath.
 */
#include "platform/pjdy/pjdy.h"

#include "foundation/paths.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"

#include "platform/platformlibrary.h"

#include <memory>

EPjdyLibraryError::EPjdyLibraryError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

QString g_pjdyPath;
std::unique_ptr<PlatformLibrary> g_pjdyLibrary;
void* g_fnMZGHD = nullptr;
void* g_fnYJJD = nullptr;
void* g_fnMZFP = nullptr;

// The library stays loaded once a call needed it; each entry is looked up at its first call.
void* pjdyEntry(void*& slot, const char* name) {
    // slot refers to one of the globals above, so the address found below serves the later calls
    // too.
    if (slot) return slot;
    if (!g_pjdyLibrary) {
        const QString path = PjdyLibraryPath();
        try {
            g_pjdyLibrary = std::make_unique<PlatformLibrary>(
                path, QStringLiteral("不能加载打印库 %1，请拷贝该文件到应用程序目录下！").arg(path));
        } catch (const std::runtime_error& e) {
            // The message was stored as UTF-8 by toStdString, so fromUtf8 restores the Chinese
            // text.
            throw EPjdyLibraryError(QString::fromUtf8(e.what()));
        }
    }
    slot = g_pjdyLibrary->Symbol(name);
    // A failed lookup leaves slot null and the library loaded, so the next call looks the name up
    // again.
    if (!slot) {
        throw EPjdyLibraryError(QStringLiteral("打印库 %1 中没有函数 %2！").arg(PjdyLibraryPath(), QLatin1String(name)));
    }
    return slot;
}

}  // namespace

QString PjdyLibraryName() { return QStringLiteral("libPJDY.so"); }

QString PjdyLibraryPath() {
    if (!g_pjdyPath.isEmpty()) return g_pjdyPath;
    const IniFile ini(FindFileNoCase(ProgramFolder(), QStringLiteral("Login.INI")));
    const QString configured = ini.ReadString(QStringLiteral("Printer"), QStringLiteral("PJDY"), QString()).trimmed();
    if (!configured.isEmpty()) return IniFile::toLocalPath(configured, ProgramFolder());
    return FindFileNoCase(ProgramFolder(), PjdyLibraryName());
}

void SetPjdyLibraryPath(const QString& path) {
    g_pjdyLibrary.reset();
    // These pointers lead into the library just released; left set, pjdyEntry would return them
    // without loading the new one.
    g_fnMZGHD = g_fnYJJD = g_fnMZFP = nullptr;
    g_pjdyPath = path;
}

QByteArray PjdyShortText(const QString& text) {
    const QByteArray bytes = gbk::encode(gbk::leftBytes(text, PJDY_SHORT_TEXT_MAX));
    // The limit of 255 lets the length fit into the one leading byte: "AB" becomes 2, 'A', 'B',
    // and an empty text a single 0.
    return char(uchar(bytes.size())) + bytes;
}

namespace pjdy {

void Print_MZGHD(int kind, const QStringList& texts, int value) {
    auto fn = reinterpret_cast<Print_MZGHD_Fn>(pjdyEntry(g_fnMZGHD, "Print_MZGHD"));
    // b owns the bytes that p points into, so it has to live until fn returns.
    QByteArray b[15];
    const char* p[15];
    for (int i = 0; i < 15; ++i) {
        // value(i) is empty past the end of the list, so a short list gives null pointers for the
        // rest.
        const QString t = texts.value(i);
        b[i] = gbk::encode(t);
        p[i] = t.isEmpty() ? nullptr : b[i].constData();
    }
    char buffer[PJDY_BUFFER_LEN] = {};
    fn(buffer, kind, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13], p[14],
       value);
}

void MZSF_MZYJJD0_Print(int layout, int movement, int preview, const QStringList& texts) {
    auto fn = reinterpret_cast<MZSF_MZYJJD0_Print_Fn>(pjdyEntry(g_fnYJJD, "MZSF_MZYJJD0_Print"));
    QByteArray b[13];
    const unsigned char* p[13];
    for (int i = 0; i < 13; ++i) {
        // An empty or absent text still gives a valid pointer here, to a length byte of 0.
        b[i] = PjdyShortText(texts.value(i));
        p[i] = reinterpret_cast<const unsigned char*>(b[i].constData());
    }
    unsigned char buffer[PJDY_BUFFER_LEN] = {};
    fn(buffer, layout, movement, preview, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11],
       p[12]);
}

void Print_MZFP(const QStringList& texts) {
    auto fn = reinterpret_cast<Print_MZFP_Fn>(pjdyEntry(g_fnMZFP, "Print_MZFP"));
    QByteArray b[PJDY_MZFP_TEXTS];
    const unsigned char* p[PJDY_MZFP_TEXTS];
    // The call below spells out p[0] to p[30], so the count and the argument list must change
    // together.
    for (int i = 0; i < PJDY_MZFP_TEXTS; ++i) {
        b[i] = PjdyShortText(texts.value(i));
        p[i] = reinterpret_cast<const unsigned char*>(b[i].constData());
    }
    unsigned char buffer[PJDY_BUFFER_LEN] = {};
    fn(buffer, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15],
       p[16], p[17], p[18], p[19], p[20], p[21], p[22], p[23], p[24], p[25], p[26], p[27], p[28], p[29], p[30]);
}

}  // namespace pjdy
