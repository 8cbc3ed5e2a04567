#include "foundation/text/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace gbk {
namespace {

// One converter of each way per thread: finding the converter by name costs far more than a
// character. A converter keeps half a character for the next call, whatever its flags say, so each
// use starts afresh; its error count only grows, so each use compares it with the count before.
class GbkEncoder : public QStringEncoder {
public:
    GbkEncoder() : QStringEncoder("GBK", QStringConverter::Flag::Stateless) {}
    QByteArray encode(QStringView text, bool* ok) {
        resetState();
        const qsizetype before = state.invalidChars;
        QByteArray out = QStringEncoder::encode(text);
        // Half a surrogate pair at the end is kept for a next call, not reported.
        *ok = state.invalidChars == before && !(!text.isEmpty() && text.back().isHighSurrogate());
        return out;
    }
};

GbkEncoder& gbkEncoder() {
    thread_local GbkEncoder enc;
    return enc;
}

// GBK of one character (a code point, possibly a surrogate pair); empty when GBK has none.
QByteArray encodeOne(QStringView ch) {
    bool ok = false;
    QByteArray out = gbkEncoder().encode(ch, &ok);
    if (!ok || out.isEmpty()) return {};
    // Some encoders substitute instead of reporting; a lone substitution byte for a non-ASCII
    // character means "not representable".
    if (out.size() == 1 && static_cast<unsigned char>(out[0]) < 0x80 && ch.size() == 1 && ch[0].unicode() >= 0x80)
        return {};
    if (out == "?" && ch != u"?") return {};
    return out;
}

template <typename F>
void forEachCodePoint(const QString& text, F f) {
    for (qsizetype i = 0; i < text.size();) {
        qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        f(QStringView(text).mid(i, n));
        i += n;
    }
}

}  // namespace

QByteArray encode(const QString& text) {
    // Fast path: the whole text converts cleanly.
    bool ok = false;
    QByteArray whole = gbkEncoder().encode(text, &ok);
    if (ok && !whole.contains('?')) return whole;
    QByteArray out;
    out.reserve(text.size() * 2);
    forEachCodePoint(text, [&](QStringView ch) {
        if (ch.size() == 1 && ch[0].unicode() < 0x80) {
            out.append(static_cast<char>(ch[0].unicode()));
            return;
        }
        QByteArray b = encodeOne(ch);
        out.append(b.isEmpty() ? QByteArray("?") : b);
    });
    return out;
}

QString decode(const QByteArray& bytes) {
    thread_local QStringDecoder dec("GBK", QStringConverter::Flag::Stateless);
    dec.resetState();
    QString text = dec.decode(bytes);
    // The converter keeps a lead byte at the end for a next call instead of reporting it: a text
    // cut inside its last character ends in U+FFFD like any other broken sequence.
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        i += (b < 0x81 || b == 0xFF) ? 1 : 2;
    }
    if (i > n) text.append(QChar(QChar::ReplacementCharacter));
    return text;
}

int byteLength(const QString& text) { return static_cast<int>(encode(text).size()); }

QString leftBytes(const QString& text, int bytes) {
    if (bytes <= 0) return {};
    QString out;
    int used = 0;
    bool done = false;
    forEachCodePoint(text, [&](QStringView ch) {
        if (done) return;
        int n = (ch.size() == 1 && ch[0].unicode() < 0x80) ? 1 : static_cast<int>(encode(ch.toString()).size());
        if (used + n > bytes) {
            done = true;
            return;
        }
        used += n;
        out.append(ch);
    });
    return out;
}

bool representable(const QString& text) {
    bool ok = true;
    forEachCodePoint(text, [&](QStringView ch) {
        if (ok && !(ch.size() == 1 && ch[0].unicode() < 0x80) && encodeOne(ch).isEmpty()) ok = false;
    });
    return ok;
}

}  // namespace gbk
