/*
 * Passes citizen records to the card service library and brings its text answers back. Each
 * operation finds and loads the library for itself, looks up one function, sends GBK texts and
 * decodes a zero-terminated result buffer. Registering and changing share smkSendRecord and differ
 * only in the function name. An absent library gives an empty answer, which CitizenServiceRefused
 * does not count as a refusal.
 */
#include "platform/smkdll/smkdll.h"

#include "foundation/paths.h"
#include "foundation/text/gbk.h"
#include "platform/platformlibrary.h"

#include <QByteArray>
#include <array>
#include <optional>

QString SmkLibraryName() { return QStringLiteral("libSMK_DLL.so"); }

namespace {

// The result buffer is larger than a short text so that a long answer is cut here, not overrun.
constexpr int kSmkResultBytes = 1024;

// An absent file gives nullopt, not an error; a file that exists goes to the constructor with the
// message for a failed load.
std::optional<PlatformLibrary> smkLoad() {
    const QString path = PlatformLibrary::Find(ProgramFolder(), SmkLibraryName());
    if (path.isEmpty()) return std::nullopt;
    return std::optional<PlatformLibrary>(std::in_place, path,
                                          QStringLiteral("不能加载SMK_DLL.dll，请拷贝该文件到应用程序目录下！"));
}

QByteArray smkText(const QString& s) { return gbk::encode(gbk::leftBytes(s, kSmkTextBytes)); }

// Reading through constData() stops at the first zero byte and so drops the unused rest. Callers
// therefore set the last byte to zero first.
QString smkResult(const QByteArray& buf) { return gbk::decode(QByteArray(buf.constData())); }

QString smkSendRecord(const char* function, const CitizenRecord& r) {
    auto lib = smkLoad();
    if (!lib) return {};
    const auto fn = lib->Require<pWebRegisterFn>(function);
    // The array keeps the encoded bytes alive while the library uses their pointers. Its order is
    // the argument order.
    const std::array<QByteArray, 13> t = {smkText(r.cardNo),     smkText(r.name),      smkText(r.sex),
                                          smkText(r.birthDate),  smkText(r.nationCode), smkText(r.idNumber),
                                          smkText(r.nationality), smkText(r.address),   smkText(r.postcode),
                                          smkText(r.telephone),  smkText(r.occupation), smkText(r.email),
                                          smkText(r.remark)};
    QByteArray result(kSmkResultBytes, '\0');
    fn(t[0].constData(), t[1].constData(), t[2].constData(), t[3].constData(), t[4].constData(), t[5].constData(),
       t[6].constData(), t[7].constData(), t[8].constData(), t[9].constData(), t[10].constData(), t[11].constData(),
       t[12].constData(), result.data(), kSmkResultBytes);
    result[kSmkResultBytes - 1] = '\0';
    return smkResult(result);
}

}  // namespace

QString RegisterCitizenRecord(const CitizenRecord& r) { return smkSendRecord("pWebRegister", r); }
QString ChangeCitizenRecord(const CitizenRecord& r) { return smkSendRecord("PWebChangeBrxx", r); }

QString ChangeCitizenCardSsid(const QString& oldNo, const QString& newNo) {
    auto lib = smkLoad();
    if (!lib) return {};
    const auto fn = lib->Require<PWebChangeSSIDFn>("PWebChangeSSID");
    QByteArray result(kSmkResultBytes, '\0');
    // The temporary texts live until the end of this statement, so their pointers hold for the
    // whole call.
    fn(smkText(oldNo).constData(), smkText(newNo).constData(), result.data(), kSmkResultBytes);
    result[kSmkResultBytes - 1] = '\0';
    return smkResult(result);
}

QString ReadCitizenRecord(const QString& cardNo, CitizenRecordRead& out) {
    out = CitizenRecordRead{};
    auto lib = smkLoad();
    if (!lib) return {};
    const auto fn = lib->Require<PWebGetFullBrxxFn>("PWebGetFullBrxx");
    std::array<QByteArray, kSmkRecordOuts> bufs;
    std::array<char*, kSmkRecordOuts> ptrs{};
    for (int i = 0; i < kSmkRecordOuts; ++i) {
        bufs[i] = QByteArray(kSmkTextBytes + 1, '\0');
        // These pointers go to the library, so the buffers must not be replaced or resized before
        // the call.
        ptrs[i] = bufs[i].data();
    }
    QByteArray result(kSmkResultBytes, '\0');
    fn(smkText(cardNo).constData(), ptrs.data(), kSmkTextBytes + 1, result.data(), kSmkResultBytes);
    result[kSmkResultBytes - 1] = '\0';
    for (int i = 0; i < kSmkRecordOuts; ++i) {
        bufs[i][kSmkTextBytes] = '\0';
        out.outs << smkResult(bufs[i]);
    }
    // Positions 3, 6 and 13 to 16 are not used.
    out.name = out.outs[0];
    out.sex = out.outs[1];
    // "YYYY-MM-DD" or alike: year in characters 1-4, month 6-7, day 9-10.
    const QString b = out.outs[3];
    // "1985-03-07" becomes "19850307"; the separators are skipped unchecked. Anything under 10
    // characters, such as "19850307", stays as it is.
    out.birthDate = b.size() >= 10 ? b.mid(0, 4) + b.mid(5, 2) + b.mid(8, 2) : b;
    out.nation = out.outs[4];
    out.idNumber = out.outs[6];
    out.nationality = out.outs[7];
    out.address = out.outs[8];
    out.postcode = out.outs[9];
    out.telephone = out.outs[10];
    out.occupation = out.outs[11];
    return smkResult(result);
}

// Looks only for the file, so true does not mean that it loads.
bool CitizenServiceInstalled() { return !PlatformLibrary::Find(ProgramFolder(), SmkLibraryName()).isEmpty(); }

bool CitizenServiceRefused(const QString& result) { return result.contains(QStringLiteral("error")); }
