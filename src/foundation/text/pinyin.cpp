#include "foundation/text/pinyin.h"

#include "foundation/text/gbk.h"

namespace {

// First codes of each initial in the first level of GB2312, which is ordered by pinyin.
struct InitialStart {
    unsigned code;
    char letter;
};
constexpr InitialStart kInitials[] = {
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
};
constexpr unsigned kFirstLevelEnd = 0xD7F9;

// The initial of one character, or 0 when it is not a first-level character.
char initialOf(const QString& ch) {
    const QByteArray b = gbk::encode(ch);
    if (b.size() != 2) return 0;
    const unsigned code = (static_cast<unsigned char>(b[0]) << 8) | static_cast<unsigned char>(b[1]);
    if (code < kInitials[0].code || code > kFirstLevelEnd) return 0;
    char letter = 0;
    for (const InitialStart& s : kInitials)
        if (code >= s.code) letter = s.letter;
    return letter;
}

}  // namespace

QString GetPinyinInitials(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n;
        if (ch[0].unicode() < 0x80) {
            out += ch;
            continue;
        }
        // Characters outside the first level stay whole: half of a double-byte character would
        // merge with the next byte into a different character on the printed slip.
        const char letter = initialOf(ch);
        out += letter ? QString(QChar::fromLatin1(letter)) : ch;
    }
    return out;
}
