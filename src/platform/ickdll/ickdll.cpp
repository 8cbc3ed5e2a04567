/*
 * Passes calls on to a card library loaded with dlopen, turning QString arguments into GBK bytes
 * and the returned buffers back into QString. Two lifetimes coexist: the first three wrappers
 * share one handle in g_ickBound, while the later ones open their own through IckCallScope and
 * release it on return. Both take the file from IckLibraryPath, so a path set earlier decides what
 * is loaded. Output buffers are local, prepared before the call and decoded afterwards whatever
 * code came back.
 */
#include "platform/ickdll/ickdll.h"

#include "foundation/paths.h"
#include "foundation/text/gbk.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

// The base class keeps the text as UTF-8 for what(), while message_ keeps the QString for display
// without another conversion.
EIckLibraryError::EIckLibraryError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

QString g_ickPath;
void* g_ickBound = nullptr;  // the handle of the bound functions

const char* const kIckLoadMessage = "不能加载ICK_DLL.dll，请拷贝该文件到应用程序目录下！";

void* openIckLibrary(const QString& path, const QString& loadMessage) {
    // RTLD_NOW resolves the library's undefined symbols here, so an unmet dependency fails as a
    // load error instead of in the middle of a card call.
    void* h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) throw EIckLibraryError(loadMessage);
    return h;
}

void* ickSymbol(void* h, const char* name) {
    // Clears any older error, so that the text fetched after a failed dlsym belongs to this
    // lookup.
    dlerror();
    void* fn = dlsym(h, name);
    if (!fn) {
        const char* err = dlerror();
        throw EIckLibraryError(err ? QString::fromLocal8Bit(err) : QString::fromLatin1(name) + " not found");
    }
    return fn;
}

// The library of the bound functions, loaded on first use and kept.
void* boundIckLibrary() {
    if (!g_ickBound) g_ickBound = openIckLibrary(IckLibraryPath(), QString::fromUtf8(kIckLoadMessage));
    return g_ickBound;
}

// One call of a run-time function: the library opened for it and released afterwards.
struct IckCallScope {
    void* h = nullptr;
    ~IckCallScope() {
        // Runs after the wrapper's return value is computed and also when ickSymbol throws.
        // dlclose only drops one reference, so a handle held in g_ickBound for the same file stays
        // valid.
        if (h) dlclose(h);
    }
    // False when the file is missing.
    bool open(const QString& loadMessage = QString::fromUtf8(kIckLoadMessage)) {
        const QString path = IckLibraryPath();
        // Tested before dlopen to tell two cases apart: a missing file gives false, a file that is
        // present but cannot be loaded throws.
        if (!QFileInfo(path).isFile()) return false;
        h = openIckLibrary(path, loadMessage);
        return true;
    }
};

// The length limit keeps the scan inside the buffer even if no zero was written.
QString ickText(const char* buf, int len) { return gbk::decode(QByteArray(buf, static_cast<int>(qstrnlen(buf, len)))); }

}  // namespace

QString IckLibraryName() { return QStringLiteral("libICK_DLL.so"); }

QString IckLibraryPath() {
    if (!g_ickPath.isEmpty()) return g_ickPath;
    return FindFileNoCase(ProgramFolder(), IckLibraryName());
}

void SetIckLibraryPath(const QString& path) {
    // The handle must be dropped with the old path, or boundIckLibrary would go on returning the
    // former library. The wrappers look their function up on each call, so no stale pointer
    // survives.
    if (g_ickBound) {
        dlclose(g_ickBound);
        g_ickBound = nullptr;
    }
    g_ickPath = path;
}

namespace ickdll {

int ICK_DKH(const QString& mode, int port, const QString& model, const QString& kind, QString& cardNo,
            QString& innerNo) {
    auto fn = reinterpret_cast<ICK_DKH_Fn>(ickSymbol(boundIckLibrary(), "ICK_DKH"));
    char card[ICK_NUMBER_LEN + 1];
    char inner[ICK_NUMBER_LEN + 1];
    // If the library writes nothing, the caller gets 140 "0" characters, not an empty text; if it
    // writes "123" and a zero, the caller gets "123".
    memset(card, '0', ICK_NUMBER_LEN);
    memset(inner, '0', ICK_NUMBER_LEN);
    card[ICK_NUMBER_LEN] = inner[ICK_NUMBER_LEN] = '\0';
    // The encoded temporaries live until the end of this full expression, so their pointers hold
    // for the whole call.
    const int rc = fn(gbk::encode(mode).constData(), port, gbk::encode(model).constData(),
                      gbk::encode(kind).constData(), card, inner);
    cardNo = ickText(card, ICK_NUMBER_LEN);
    innerNo = ickText(inner, ICK_NUMBER_LEN);
    return rc;
}

int CK_DKH(const QString& mode, const QString& kind, const QString& swiped, QString& cardNo) {
    auto fn = reinterpret_cast<CK_DKH_Fn>(ickSymbol(boundIckLibrary(), "CK_DKH"));
    char out[ICK_TEXT_LEN + 1] = {};
    // The cut comes after encoding because the limit counts bytes, not characters.
    const QByteArray track = gbk::encode(swiped).left(ICK_TEXT_LEN);
    const int rc = fn(gbk::encode(mode).constData(), gbk::encode(kind).constData(), track.constData(), out);
    cardNo = ickText(out, ICK_TEXT_LEN);
    return rc;
}

QString ICK_ErrorString(int code, const QString& model, const QString& kind) {
    auto fn = reinterpret_cast<ICK_ErrorString_Fn>(ickSymbol(boundIckLibrary(), "ICK_ErrorString"));
    char out[ICK_TEXT_LEN + 1] = {};
    // The return code is dropped; a call that writes nothing yields an empty text.
    fn(out, code, gbk::encode(model).constData(), gbk::encode(kind).constData());
    return ickText(out, ICK_TEXT_LEN);
}

int ICK_HSXK(const QString& mode, int port, const QString& model, const QString& kind, const QString& newCardNo,
             const QString& innerNo) {
    IckCallScope lib;
    if (!lib.open()) return -1;
    auto fn = reinterpret_cast<ICK_HSXK_Fn>(ickSymbol(lib.h, "ICK_HSXK"));
    return fn(gbk::encode(mode).constData(), port, gbk::encode(model).constData(), gbk::encode(kind).constData(),
              gbk::encode(newCardNo).constData(), gbk::encode(innerNo).constData());
}

int SBK_YKT_ICGETINFO(const QString& hospitalId, int infoKind, QString& text, int& value) {
    IckCallScope lib;
    if (!lib.open()) return -1;
    // Plain dlsym instead of ickSymbol, so a library without this function gives -1 like a missing
    // file. Either way text and value keep what the caller had in them.
    auto fn = reinterpret_cast<SBK_YKT_ICGETINFO_Fn>(dlsym(lib.h, "SBK_YKT_ICGETINFO"));
    if (!fn) return -1;
    char out[ICK_TEXT_LEN + 1] = {};
    int v = 0;
    const int rc = fn(gbk::encode(hospitalId).constData(), infoKind, out, &v);
    text = ickText(out, ICK_TEXT_LEN);
    value = v;
    return rc;
}

int SBK_YKT_ICPURCHASE(const QString& hospitalId, int amountFen, const QString& timeStamp, IckPurchaseResult& out) {
    IckCallScope lib;
    if (!lib.open()) return -1;
    auto fn = reinterpret_cast<SBK_YKT_ICPURCHASE_Fn>(ickSymbol(lib.h, "SBK_YKT_ICPURCHASE"));
    char t1[ICK_TEXT_LEN + 1] = {}, t4[ICK_TEXT_LEN + 1] = {}, t5[ICK_TEXT_LEN + 1] = {},
         t6[ICK_TEXT_LEN + 1] = {}, t7[ICK_TEXT_LEN + 1] = {}, t8[ICK_TEXT_LEN + 1] = {};
    int counter = 0, balance = 0;
    const int rc = fn(gbk::encode(hospitalId).constData(), amountFen, gbk::encode(timeStamp).constData(), t1,
                      &counter, &balance, t4, t5, t6, t7, t8);
    // Copied even when rc is an error; outputs the library did not write arrive as empty texts and
    // zeros, so check rc first.
    out.TradeText = ickText(t1, ICK_TEXT_LEN);
    out.Counter = counter;
    out.BalanceAfter = balance;
    out.Unused = ickText(t4, ICK_TEXT_LEN);
    out.WalletAccount = ickText(t5, ICK_TEXT_LEN);
    out.IdNumber = ickText(t6, ICK_TEXT_LEN);
    out.SocialCardNo = ickText(t7, ICK_TEXT_LEN);
    out.TradeRecord = ickText(t8, ICK_TEXT_LEN);
    return rc;
}

int ICK_YKT_JK_Norvane() {
    IckCallScope lib;
    if (!lib.open(QStringLiteral("不能加载ick_dll.dll，请拷贝该文件到应用程序目录下！"))) return -1;
    auto fn = reinterpret_cast<ICK_YKT_JK_Norvane_Fn>(ickSymbol(lib.h, "ICK_YKT_JK_Norvane"));
    return fn();
}

}  // namespace ickdll
