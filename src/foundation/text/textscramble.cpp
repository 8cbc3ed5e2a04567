#include "foundation/text/textscramble.h"

#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"

#include <QStringList>
#include <algorithm>

TTextScrambleSettings TextScrambleSettings;

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kKeyUsed = 7;

// Adds (sign 1) or subtracts (sign -1) the rolling key: from its second character on, wrapping
// from the seventh to the first.
QByteArray rollKey(QByteArray bytes, int sign) {
    const QByteArray& key = TextScrambleSettings.Key;
    int pos = 1;
    for (char& b : bytes) {
        b = static_cast<char>(static_cast<unsigned char>(b) + sign * static_cast<unsigned char>(key.at(pos)));
        pos = (pos + 1) % kKeyUsed;
    }
    return bytes;
}

// Base64 without padding. One buffer serves every group, so the unused low bits of a short last
// group come from the group before it; the stored texts carry those bits.
QByteArray encodeBase64(const QByteArray& bytes) {
    unsigned char buf[3] = {0, 0, 0};
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        const qsizetype k = std::min<qsizetype>(3, bytes.size() - i);
        for (qsizetype j = 0; j < k; ++j) buf[j] = static_cast<unsigned char>(bytes[i + j]);
        out += kAlphabet[buf[0] >> 2];
        out += kAlphabet[((buf[0] & 0x03) << 4) | (buf[1] >> 4)];
        if (k >= 2) out += kAlphabet[((buf[1] & 0x0F) << 2) | (buf[2] >> 6)];
        if (k == 3) out += kAlphabet[buf[2] & 0x3F];
    }
    return out;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : 63;
}

QByteArray decodeBase64(const QByteArray& scrambled) {
    // A last character alone is padded with "=", which counts as 63 like every character outside
    // the alphabet: it still gives a byte.
    const QByteArray text = scrambled.size() % 4 == 1 ? scrambled + '=' : scrambled;
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); i += 4) {
        const qsizetype k = std::min<qsizetype>(4, text.size() - i);
        unsigned v[4] = {0, 0, 0, 0};
        for (qsizetype j = 0; j < k; ++j) v[j] = static_cast<unsigned>(base64Value(text[i + j]));
        if (k >= 2) out += static_cast<char>((v[0] << 2) | (v[1] >> 4));
        if (k >= 3) out += static_cast<char>(((v[1] & 0x0F) << 4) | (v[2] >> 2));
        if (k == 4) out += static_cast<char>(((v[2] & 0x03) << 6) | v[3]);
    }
    return out;
}

// Cuts the text into groups of 5 while at least 5 remain, then a last group of 4 or 3; a rest of
// 1 or 2 stays. Each group is reordered (or restored when `restore`).
QByteArray regroup(const QByteArray& text, bool restore) {
    const TTextScrambleSettings& s = TextScrambleSettings;
    QByteArray out = text;
    auto apply = [&](qsizetype at, const int* perm, int n) {
        for (int j = 0; j < n; ++j) {
            if (restore)
                out[at + perm[j]] = text[at + j];
            else
                out[at + j] = text[at + perm[j]];
        }
    };
    qsizetype at = 0;
    for (; text.size() - at >= 5; at += 5) apply(at, s.Perm5.data(), 5);
    if (text.size() - at == 4) apply(at, s.Perm4.data(), 4);
    if (text.size() - at == 3) apply(at, s.Perm3.data(), 3);
    return out;
}

// "2,4,0,3,1": a reordering of 0..N-1.
template <std::size_t N>
bool parseScramblePermutation(const QString& text, std::array<int, N>& perm) {
    const QStringList parts = text.split(u',');
    if (parts.size() != static_cast<qsizetype>(N)) return false;
    std::array<int, N> p{};
    std::array<bool, N> seen{};
    for (std::size_t i = 0; i < N; ++i) {
        bool ok = false;
        const int v = parts[static_cast<qsizetype>(i)].trimmed().toInt(&ok);
        if (!ok || v < 0 || v >= static_cast<int>(N) || seen[static_cast<std::size_t>(v)]) return false;
        seen[static_cast<std::size_t>(v)] = true;
        p[i] = v;
    }
    perm = p;
    return true;
}

bool printableAscii(const QString& t) {
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
}

}  // namespace

bool ReadTextScrambleSettings(const IniFile& ini) {
    bool ok = true;
    const QString key = ini.ReadString(QStringLiteral("Scramble"), QStringLiteral("Key"), QString());
    if (!key.isEmpty()) {
        if (key.size() == 8 && printableAscii(key))
            TextScrambleSettings.Key = key.toLatin1();
        else
            ok = false;
    }
    const QString marker =
        ini.ReadString(QStringLiteral("Scramble"), QStringLiteral("EmptyMarker"), QString());
    if (!marker.isEmpty()) {
        const bool digits =
            std::all_of(marker.begin(), marker.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (marker.size() == 10 && digits)
            TextScrambleSettings.EmptyMarker = marker.toLatin1();
        else
            ok = false;
    }
    auto readPerm = [&](const char* name, auto& perm) {
        const QString v = ini.ReadString(QStringLiteral("Scramble"), QLatin1String(name), QString());
        if (!v.isEmpty() && !parseScramblePermutation(v, perm)) ok = false;
    };
    readPerm("Perm5", TextScrambleSettings.Perm5);
    readPerm("Perm4", TextScrambleSettings.Perm4);
    readPerm("Perm3", TextScrambleSettings.Perm3);
    return ok;
}

QString ScrambleText(const QString& plain) {
    const QByteArray bytes = plain.isEmpty() ? TextScrambleSettings.EmptyMarker : gbk::encode(plain);
    return QString::fromLatin1(regroup(encodeBase64(rollKey(bytes, 1)), false));
}

QString UnscrambleText(const QString& scrambled) {
    const QByteArray bytes = rollKey(decodeBase64(regroup(scrambled.toLatin1(), true)), -1);
    return bytes == TextScrambleSettings.EmptyMarker ? QString() : gbk::decode(bytes);
}
