// Card data as the card library hands it over: the card and inner numbers of a read (140
// characters) and the card number of a magnetic swipe (255 bytes), any bytes at all.
#include "fuzzsupport.h"
#include "platform/ickdll/ickdll.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool bound = [] {
        SetIckLibraryPath(fuzz::peerPath());
        return true;
    }();
    (void)bound;
    fuzz::setPeerInput(data, size);
    QString card, inner;
    ickdll::ICK_DKH(QStringLiteral("1"), 1, QStringLiteral("MW"), QStringLiteral("4442"), card, inner);
    fuzz::check(card.size() <= 140 && inner.size() <= 140, "numbers within their buffers");
    // A swipe of any length: the track is cut to what the library takes.
    const QString track = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString swiped;
    ickdll::CK_DKH(QStringLiteral("1"), QStringLiteral("CK"), track, swiped);
    fuzz::check(swiped.size() <= 255, "a swiped number within its buffer");
    ickdll::ICK_ErrorString(23, QStringLiteral("MW"), QStringLiteral("4442"));
    return 0;
}
