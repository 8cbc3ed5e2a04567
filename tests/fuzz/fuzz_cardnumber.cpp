// The check of an IC card read: the card and inner numbers as the card library hands them over
// (any bytes), and any text at all. A number the check accepts must be one the rest of the read
// can use as it is: it goes back to the library and into dk.txt as GBK bytes, is looked up after
// trimming, and its first character decides (isDigit) whether characters 2-7 are a site code.
#include "cards/cardnumbercheck.h"
#include "foundation/text/gbk.h"
#include "fuzzsupport.h"
#include "platform/ickdll/ickdll.h"

namespace {

void checkNumber(const QString& n) {
    IsBlankCardNumber(n);
    const int bad = BadCardCharacter(n);
    fuzz::check(bad >= -1 && bad < n.size(), "the refused position lies in the number");
    if (bad >= 0) {
        fuzz::check(BadCardCharacter(n.left(bad)) == -1, "the first refused character is the first");
        return;
    }
    const QByteArray bytes = gbk::encode(n);
    fuzz::check(bytes.size() == n.size() && gbk::decode(bytes) == n, "an accepted number is one GBK byte a character");
    fuzz::check(n.trimmed() == n, "an accepted number survives trimming");
    for (QChar c : n) {
        fuzz::check(c.unicode() > 0x20 && c.unicode() < 0x7f, "an accepted number is printable ASCII");
        fuzz::check(!c.isLower(), "an accepted number is upper case");
        fuzz::check(c.isDigit() == (c >= u'0' && c <= u'9'), "an accepted digit is a site-code digit");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool bound = [] {
        SetIckLibraryPath(fuzz::peerPath());
        return true;
    }();
    (void)bound;
    // As a read hands them over: the card number, 0x01, the inner number.
    fuzz::setPeerInput(data, size);
    QString card, inner;
    ickdll::ICK_DKH(QStringLiteral("1"), 1, QStringLiteral("MW"), QStringLiteral("SLE4442"), card, inner);
    checkNumber(card);
    checkNumber(inner);
    // Any text (lone surrogates and all).
    checkNumber(QString::fromUtf16(reinterpret_cast<const char16_t*>(data), static_cast<qsizetype>(size / 2)));
    return 0;
}
