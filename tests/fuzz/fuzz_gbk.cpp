// The GBK conversion: any bytes decode, any text encodes, and the byte cut never overshoots or
// splits a character.
#include "foundation/text/gbk.h"
#include "fuzzsupport.h"

namespace {

void checkText(const QString& text, int width) {
    const QByteArray bytes = gbk::encode(text);
    fuzz::check(gbk::byteLength(text) == bytes.size(), "byteLength is the encoded size");
    const QString cut = gbk::leftBytes(text, width);
    fuzz::check(text.startsWith(cut), "leftBytes is a prefix");
    fuzz::check(gbk::byteLength(cut) <= std::max(width, 0), "leftBytes within the width");
    if (gbk::representable(text)) fuzz::check(!gbk::decode(bytes).contains(QChar::ReplacementCharacter) ||
                                                  text.contains(QChar::ReplacementCharacter),
                                              "a representable text decodes back cleanly");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const int width = size ? static_cast<int>(data[0]) - 8 : 0;
    checkText(gbk::decode(bytes), width);
    // The same bytes as UTF-16 (lone surrogates and all), as a library or a widget may hand them over.
    checkText(QString::fromUtf16(reinterpret_cast<const char16_t*>(data), static_cast<qsizetype>(size / 2)), width);
    return 0;
}
