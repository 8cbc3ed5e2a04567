// The national identity-card reader's block: whatever length the library reports and whatever
// characters it leaves, the read either gives a resident number or fails with "error:读卡失败！".
#include "foundation/text/idcard.h"
#include "fuzzsupport.h"
#include "platform/sdtapi/sdtapi.h"

#include <QRegularExpression>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString folder = fuzz::peerFolderAs(SdtApiLibraryName());
    fuzz::setPeerInput(data, size);
    IdentityCardRead r;
    ReadIdentityCard(folder, 1001, r);
    static const QRegularExpression resident(QStringLiteral("^[0-9]{17}[0-9Xx]$"));
    if (!r.result.startsWith(QLatin1String("error:")))
        fuzz::check(resident.match(r.idNumber).hasMatch(), "a read card carries a resident number");
    // What the card windows do with the number next.
    ConvertIdNo15To18(r.idNumber);
    try {
        ExpandIdNumber15To18(r.idNumber);
    } catch (const std::invalid_argument&) {
    }
    IdNumberCheckChar(r.idNumber.left(17));
    return 0;
}
