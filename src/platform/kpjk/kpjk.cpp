/*
 * Calls an external invoicing library through function pointers that are looked up by name when
 * first needed. Each wrapper fetches its pointer, encodes its texts to GBK, and passes a zeroed
 * buffer where a reply is expected, which BufferText turns back into a QString. The library
 * handle, the cached pointers and the chosen path are process-wide state, and SetKpjkLibraryPath
 * replaces them together.
 */
#include "platform/kpjk/kpjk.h"

#include "foundation/paths.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"
#include "platform/platformlibrary.h"

#include <QByteArray>
#include <memory>

EKpjkLibraryError::EKpjkLibraryError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

QString g_kpjkPath;
std::unique_ptr<PlatformLibrary> g_kpjkLibrary;

// Null means not looked up yet. The pointers lead into g_kpjkLibrary, so they are valid only while
// that object lives.
struct Entries {
    void* connect = nullptr;
    void* advConnect = nullptr;
    void* cardh = nullptr;
    void* curPh = nullptr;
    void* zrPj = nullptr;
    void* delPj = nullptr;
    void* disConnect = nullptr;
} g_entries;

// The slot is a reference, so a successful lookup is cached for later calls. A failed load or
// lookup leaves the handle or the slot null, and the next call tries again.
void* kpjkEntry(void*& slot, const char* name) {
    if (slot) return slot;
    if (!g_kpjkLibrary) {
        const QString path = KpjkLibraryPath();
        try {
            g_kpjkLibrary = std::make_unique<PlatformLibrary>(
                path, QStringLiteral("不能加载开票接口库 %1，请拷贝该文件到应用程序目录下！").arg(path));
        } catch (const std::runtime_error& e) {
            throw EKpjkLibraryError(QString::fromUtf8(e.what()));
        }
    }
    slot = g_kpjkLibrary->Symbol(name);
    if (!slot) {
        throw EKpjkLibraryError(
            QStringLiteral("开票接口库 %1 中没有函数 %2！").arg(KpjkLibraryPath(), QLatin1String(name)));
    }
    return slot;
}

// The cast is unchecked: Fn must be the typedef in kpjk_api.h that belongs to `name`.
template <typename Fn>
Fn entry(void*& slot, const char* name) {
    return reinterpret_cast<Fn>(kpjkEntry(slot, name));
}

// A caller's buffer of `size` bytes with a guard byte the library may not reach.
QByteArray buffer(int size) { return QByteArray(size + 1, '\0'); }

}  // namespace

QString KpjkLibraryName() { return QStringLiteral("libKpJk.so"); }

QString KpjkLibraryPath() {
    if (!g_kpjkPath.isEmpty()) return g_kpjkPath;
    const IniFile ini(FindFileNoCase(ProgramFolder(), QStringLiteral("Login.INI")));
    const QString configured = ini.ReadString(QStringLiteral("PLATFORM"), QStringLiteral("KPJK"), QString()).trimmed();
    if (!configured.isEmpty()) return IniFile::toLocalPath(configured, ProgramFolder());
    return FindFileNoCase(ProgramFolder(), KpjkLibraryName());
}

void SetKpjkLibraryPath(const QString& path) {
    g_kpjkLibrary.reset();
    // Releasing the library makes the cached pointers stale; left in place, they would be returned
    // by kpjkEntry without a new load.
    g_entries = Entries{};
    g_kpjkPath = path;
}

bool KpjkLibraryLoaded() { return g_kpjkLibrary != nullptr; }

namespace kpjk {

QString BufferText(const char* buf, int size, int reported) {
    // With size 50, a reported 100000 becomes 50 and -5 becomes 0. Clamping comes before the cast
    // to uint, which would turn a negative length into a huge one.
    const int n = reported < 0 ? 0 : (reported > size ? size : reported);
    return gbk::decode(QByteArray(buf, static_cast<int>(qstrnlen(buf, static_cast<uint>(n)))));
}

int PConnect() { return entry<PConnect_Fn>(g_entries.connect, "PConnect")(); }

int PAdvConnect(const QString& user, const QString& password, const QString& account) {
    auto fn = entry<PAdvConnect_Fn>(g_entries.advConnect, "PAdvConnect");
    // Named locals keep the encoded bytes alive until the library call returns.
    const QByteArray u = gbk::encode(user), p = gbk::encode(password), a = gbk::encode(account);
    return fn(u.constData(), p.constData(), a.constData());
}

QString PGetCardh() {
    auto fn = entry<PGetCardh_Fn>(g_entries.cardh, "PGetCardh");
    QByteArray b = buffer(KPJK_CARD_LEN);
    const int n = fn(b.data());
    return BufferText(b.constData(), KPJK_CARD_LEN, n);
}

QString PGetCurPh(const QString& ticketType) {
    auto fn = entry<PGetCurPh_Fn>(g_entries.curPh, "PGetCurPh");
    const QByteArray type = gbk::encode(ticketType);
    QByteArray b = buffer(KPJK_TICKET_LEN);
    const int n = fn(type.constData(), b.data());
    return BufferText(b.constData(), KPJK_TICKET_LEN, n);
}

// Returns the reply unjudged: success shows as "成功" in the text, and a returned length of 0 gives
// an empty string.
QString PZrPj(const QString& invoiceText, int printMode, const QString& ticketType) {
    auto fn = entry<PZrPj_Fn>(g_entries.zrPj, "PZrPj");
    const QByteArray text = gbk::encode(invoiceText), type = gbk::encode(ticketType);
    QByteArray b = buffer(KPJK_ISSUE_REPLY_LEN);
    const int n = fn(text.constData(), printMode, type.constData(), "", b.data());
    return BufferText(b.constData(), KPJK_ISSUE_REPLY_LEN, n);
}

QString PDelPj(const QString& ticketReference) {
    auto fn = entry<PDelPj_Fn>(g_entries.delPj, "PDelPj");
    const QByteArray ref = gbk::encode(ticketReference);
    QByteArray b = buffer(KPJK_VOID_REPLY_LEN);
    const int n = fn(ref.constData(), b.data());
    return BufferText(b.constData(), KPJK_VOID_REPLY_LEN, n);
}

// Goes through the same lookup, so it loads the library if nothing has yet, and can throw.
void PDisConnect() { entry<PDisConnect_Fn>(g_entries.disConnect, "PDisConnect")(); }

}  // namespace kpjk
