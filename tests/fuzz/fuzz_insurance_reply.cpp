// The insurance interface program's reply files: GBK, a section line, "reply=TRUE", then keys. Any
// bytes are either read into the reply values or refused with a reason, never half of both.
#include "insurance/exchangestate.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const char* const sections[] = {"[mzghsk]", "[mzsf]", "[mzsfyjs]", "[yktjs]", "[mzmxxz]"};
    const QString expected = QString::fromLatin1(sections[size ? data[size - 1] % 5 : 0]);
    const QString error = ParseInsuranceReply(bytes, expected);
    const TInsuranceExchangeState& s = InsuranceExchangeState;
    if (error.isEmpty()) {
        fuzz::check(s.value(QStringLiteral("replyunreadable")).isEmpty(), "a read reply is not marked unreadable");
    } else {
        fuzz::check(s.value(QStringLiteral("success")) == QLatin1String("FALSE") && s.value(QStringLiteral("error")) == error,
                    "a refused reply says so");
        // Nothing of the refused file is taken: only the marks of the refusal are set.
        fuzz::check(s.rawText().count(u'\n') == 2, "a refused reply leaves no values of its own");
    }
    // Every value reads back in its own form.
    for (const char* k : {"grzhye", "zhzfe0", "jjzfe0", "sfsj00", "datetime", "cardno"}) s.value(QString::fromLatin1(k));
    s.oneCardDate();
    return 0;
}
