// The invoicing system's answers: a text in a buffer and a reported length that may lie.
#include "fuzzsupport.h"
#include "platform/kpjk/kpjk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool bound = [] {
        SetKpjkLibraryPath(fuzz::peerPath());
        return true;
    }();
    (void)bound;
    fuzz::setPeerInput(data, size);
    fuzz::check(kpjk::PGetCardh().size() <= KPJK_CARD_LEN, "card number within its buffer");
    fuzz::check(kpjk::PGetCurPh(QStringLiteral("01")).size() <= KPJK_TICKET_LEN, "ticket within its buffer");
    const QString reply = kpjk::PZrPj(QStringLiteral("<&票据></&票据>"), 0, QStringLiteral("01"));
    fuzz::check(reply.size() <= KPJK_ISSUE_REPLY_LEN, "reply within its buffer");
    (void)reply.contains(QStringLiteral("成功"));
    fuzz::check(kpjk::PDelPj(QStringLiteral("01,0001")).size() <= KPJK_VOID_REPLY_LEN, "void reply within its buffer");
    // The buffer helper on its own, with any reported length.
    if (size >= 4) {
        int reported = 0;
        memcpy(&reported, data, 4);
        kpjk::BufferText(reinterpret_cast<const char*>(data) + 4, static_cast<int>(size - 4), reported);
    }
    return 0;
}
