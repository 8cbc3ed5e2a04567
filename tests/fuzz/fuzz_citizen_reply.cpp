// The citizen-card service's answers: a result text and the sixteen texts of a holder's record.
#include "foundation/paths.h"
#include "fuzzsupport.h"
#include "platform/smkdll/smkdll.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A function static, so the folder is set at the first input and kept for the later ones.
    static const bool placed = [] {
        SetProgramFolder(fuzz::peerFolderAs(SmkLibraryName()));
        return true;
    }();
    (void)placed;
    fuzz::setPeerInput(data, size);
    CitizenRecordRead r;
    const QString result = ReadCitizenRecord(QStringLiteral("PTYB0001"), r);
    fuzz::check(r.outs.size() == kSmkRecordOuts, "sixteen out texts");
    // Index 3 is read after the count has been checked; the date may be shorter than its text, not
    // longer.
    fuzz::check(r.birthDate.size() <= r.outs[3].size(), "the birth date comes from its text");
    CitizenServiceRefused(result);
    // The result text, whatever it holds, is also passed on as a name and a card id.
    CitizenRecord rec;
    rec.name = result;
    CitizenServiceRefused(RegisterCitizenRecord(rec));
    CitizenServiceRefused(ChangeCitizenCardSsid(QStringLiteral("PTYB0001"), result));
    return 0;
}
