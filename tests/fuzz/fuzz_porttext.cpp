// The fixed-column port text: the target texts of [Printer] and the column padding by GBK bytes.
#include "foundation/text/gbk.h"
#include "fuzzsupport.h"
#include "platform/porttext/porttext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = gbk::decode(bytes);
    const PortTarget t = ParsePortTarget(text);
    fuzz::check(t.kind == PortTarget::Device || t.kind == PortTarget::Cups || t.kind == PortTarget::File, "a target kind");
    const int width = size ? static_cast<int>(data[0]) : 0;
    const QString padded = PadBytes(text, width);
    fuzz::check(padded.startsWith(text), "padding keeps the text");
    fuzz::check(gbk::byteLength(padded) == std::max(width, gbk::byteLength(text)), "padded to the width in bytes");
    fuzz::check(Blanks(width - 128).size() == std::max(0, width - 128), "blanks");
    // A line as the port gets it, into a plain file.
    SetPortTarget(QStringLiteral("LPT9"), PortTarget{PortTarget::File, fuzz::scratchFolder() + QStringLiteral("/port.txt")});
    PortTextFile port(QStringLiteral("LPT9"));
    port.Rewrite();
    port.WriteLine(padded);
    port.Close();
    fuzz::check(port.BytesWritten() == gbk::byteLength(padded) + 2, "every byte of the line written");
    return 0;
}
