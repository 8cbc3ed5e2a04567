/*
 * Reads one identity card by driving the reader library through open, find, select and read, where
 * each answer decides whether the next step runs. The text block then goes through
 * CutIdentityBlock, and the identity number decides whether the read counts. Failures of the
 * reader are reported in out.result, while a missing library or entry point also ends in an
 * exception.
 */
#include "platform/sdtapi/sdtapi.h"

#include "platform/platformlibrary.h"
#include "foundation/text/gbk.h"

#include <QRegularExpression>
#include <stdexcept>
#include <vector>

QString SdtApiLibraryName() { return QStringLiteral("libsdtapi.so"); }

namespace {

const char* const kSdtCannotLoad = "不能加载sdtapi.dll，请拷贝该文件到应用程序目录下！";

// The field as the window's code page holds it: characters GBK lacks become "?".
QString sdtField(const QString& block, int first, int length) {
    // Positions count from 1 and mid() from 0: first 19, length 8 takes indexes 18 to 25. A start
    // past the end gives an empty field.
    return gbk::decode(gbk::encode(block.mid(first - 1, length))).trimmed();
}

bool sdtResidentNumber(const QString& id) {
    static const QRegularExpression re(QStringLiteral("^[0-9]{17}[0-9Xx]$"));
    return re.match(id).hasMatch();
}

// Entry points are looked up one by one as they are needed, so a missing one shows up only after
// the earlier steps have run. The message is stored before the throw, so a caller that catches
// still finds it in out.
template <typename Fn>
Fn sdtEntry(const PlatformLibrary& lib, const char* name, IdentityCardRead& out) {
    std::string error;
    void* p = lib.Symbol(name, &error);
    if (!p) {
        out.result = QStringLiteral("error:") + QString::fromLatin1(name) + QStringLiteral("函数加载失败！");
        throw std::runtime_error(error);
    }
    return reinterpret_cast<Fn>(p);
}

}  // namespace

// Each field starts where the one before ends, for example 27 + 35 = 62, so changing one length
// shifts all later positions.
IdentityCardRead CutIdentityBlock(const QString& block) {
    IdentityCardRead r;
    r.name = sdtField(block, 1, 15);
    r.sexCode = sdtField(block, 16, 1);
    r.nationCode = sdtField(block, 17, 2);
    r.birthDate = sdtField(block, 19, 8);
    r.address = sdtField(block, 27, 35);
    r.idNumber = sdtField(block, 62, 18);
    r.authority = sdtField(block, 80, 15);
    r.validity = sdtField(block, 95, 16);
    return r;
}

void ReadIdentityCard(const QString& folder, int port, IdentityCardRead& out) {
    out = IdentityCardRead{};
    std::vector<uint16_t> text(kSdtBufferChars, 0), photo(kSdtBufferChars, 0);
    uint32_t textLen = 0, photoLen = 0, findScratch = 0, selectScratch = 0;

    // An absent file fails like one that does not load.
    const PlatformLibrary lib(PlatformLibrary::Find(folder, SdtApiLibraryName()), QString::fromUtf8(kSdtCannotLoad));

    if (sdtEntry<SDT_OpenPortFn>(lib, "SDT_OpenPort", out)(port) != kSdtPortOpen) {
        out.result = QStringLiteral("error:端口打开失败，请查看参数配置是否正确！");
        return;
    }
    if (sdtEntry<SDT_StartFindIDCardFn>(lib, "SDT_StartFindIDCard", out)(port, &findScratch, 0) != kSdtCardFound) {
        out.result = QStringLiteral("error:先放置身份证！");
        return;
    }
    // Only this one code refuses the card; any other answer goes on to the read.
    if (sdtEntry<SDT_SelectIDCardFn>(lib, "SDT_SelectIDCard", out)(port, &selectScratch, 0) == kSdtNotIdentityCard) {
        out.result = QStringLiteral("error:此卡不是有效证件！");
        return;
    }
    if (sdtEntry<SDT_ReadBaseMsgFn>(lib, "SDT_ReadBaseMsg", out)(port, text.data(), &textLen, photo.data(), &photoLen, 0) !=
        kSdtRead) {
        out.result = QStringLiteral("error:读卡失败！");
        return;
    }
    // Only what the library says it wrote counts, so a block cut short leaves its tail empty.
    const int chars = static_cast<int>(std::min<uint32_t>(textLen, kSdtBufferChars));
    const QString block = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()), chars);
    IdentityCardRead cut = CutIdentityBlock(block);
    cut.result = gbk::decode(gbk::encode(block));
    sdtEntry<SDT_ClosePortFn>(lib, "SDT_ClosePort", out)(port);
    // Assigned only after the SDT_ClosePort lookup, so if that throws, out carries the error
    // without card fields.
    out = cut;
    // A number that is not one would reach the patient master as the patient's identity.
    if (!sdtResidentNumber(out.idNumber)) out.result = QStringLiteral("error:读卡失败！");
}
