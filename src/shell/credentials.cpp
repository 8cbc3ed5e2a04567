/*
 * Packs an identifier and a secret into one enciphered text, takes such texts apart again, and
 * derives the stored password hash from the same text. ReadInstallationSecrets has to run first,
 * because encoding and decoding both give up while the installation key has fewer than eight
 * bytes. The identifier is enciphered under that key, and its MD5 digest then supplies the key for
 * the secret. Decoding therefore has to recover the identifier before it can touch the secret.
 * HashPassword encodes first and digests the resulting text.
 */
#include "shell/credentials.h"

#include "foundation/paths.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"
#include "foundation/text/textscramble.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

// The single-block DES calls of libcrypto: no provider to load, and the algorithm is the one the
// stored texts were made with.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>
#include <openssl/evp.h>

TInstallationSecrets InstallationSecrets;

namespace credential_crypto {
namespace {
// Input shorter than eight bytes is filled up with zero bytes and longer input is cut, so even an
// empty piece yields a full block. DecodeCredential relies on this when it strips the zeros again.
QByteArray desCredentialBlock(const QByteArray& key8, const QByteArray& block8, int direction) {
    DES_cblock key;
    DES_cblock in;
    DES_cblock out;
    std::fill(std::begin(key), std::end(key), 0);
    std::fill(std::begin(in), std::end(in), 0);
    std::copy_n(key8.constData(), std::min<qsizetype>(8, key8.size()), key);
    std::copy_n(block8.constData(), std::min<qsizetype>(8, block8.size()), in);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&key, &schedule);  // parity bits are ignored, as the format expects
    DES_ecb_encrypt(&in, &out, &schedule, direction);
    OPENSSL_cleanse(&schedule, sizeof schedule);
    return QByteArray(reinterpret_cast<const char*>(out), 8);
}
}  // namespace

QByteArray DesEcbEncrypt(const QByteArray& key8, const QByteArray& block8) { return desCredentialBlock(key8, block8, DES_ENCRYPT); }
QByteArray DesEcbDecrypt(const QByteArray& key8, const QByteArray& block8) { return desCredentialBlock(key8, block8, DES_DECRYPT); }

QString Md5HexUpper(const QByteArray& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // EVP_Digest returns 1 on success; any other result becomes the empty text.
    if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &len, EVP_md5(), nullptr) != 1)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(len)).toHex().toUpper());
}
}  // namespace credential_crypto

namespace {

using namespace credential_crypto;

constexpr int kCredentialIdMax = 8;
constexpr int kCredentialSecretMax = 24;
const QLatin1String kCredentialIdEnd("====");
const QLatin1String kCredentialSecretEnd("++++");

// Trim as the stored texts were trimmed: control characters and blanks at both ends.
QByteArray trimCredentialBytes(QByteArray b) {
    while (!b.isEmpty() && static_cast<unsigned char>(b.back()) <= 0x20) b.chop(1);
    qsizetype i = 0;
    while (i < b.size() && static_cast<unsigned char>(b[i]) <= 0x20) ++i;
    return b.mid(i);
}

// Before the secrets are read this is empty, which the callers detect by its size being under 8.
QByteArray installationCredentialKey() { return InstallationSecrets.CredentialKey.left(8); }

// The secret's key: the first 8 hex digits of the identifier's MD5 digest, as text.
QByteArray credentialSecretKey(const QByteArray& identifier) { return Md5HexUpper(identifier).left(8).toLatin1(); }

// A piece of up to 8 bytes always comes out as 16 hex digits, the unit decipherCredentialBlock
// expects.
QString encipherCredentialBlock(const QByteArray& key, const QByteArray& piece) {
    return QString::fromLatin1(DesEcbEncrypt(key, piece).toHex().toUpper());
}

bool isCredentialHex(const QString& t) {
    return std::all_of(t.begin(), t.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    });
}

// One enciphered block back; false when the text is not 16 hex digits.
bool decipherCredentialBlock(const QByteArray& key, const QString& hex, QByteArray& plain) {
    // The digits are checked first because QByteArray::fromHex silently skips characters that are
    // not hex, which would shift the remaining bytes.
    if (hex.size() != 16 || !isCredentialHex(hex)) return false;
    plain = DesEcbDecrypt(key, QByteArray::fromHex(hex.toLatin1()));
    return true;
}

// Everything from the first zero byte on is dropped, not just zeros at the end; text without a
// zero byte comes back whole.
QByteArray cutCredentialAtZero(const QByteArray& b) {
    const qsizetype z = b.indexOf('\0');
    return z < 0 ? b : b.left(z);
}

// Blanks, control characters and anything beyond ASCII are refused, so toLatin1 later gives
// exactly one byte per character.
bool printableCredentialKey(const QString& t) {
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
}

// A bootstrap account text of the secrets file: kept only when it decodes.
bool credentialTextUsable(const QString& t) { return t.isEmpty() || DecodeCredential(t).Valid; }

}  // namespace

QString InstallationSecretsPath() {
    const QByteArray env = qgetenv("KAVREL_SECRETS");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return FindFileNoCase(ProgramFolder(), QStringLiteral("Secrets.INI"));
}

bool ReadInstallationSecrets(const QString& path) {
    // Cleared before anything else, so a missing file or a malformed value cannot leave values of
    // an earlier reading in place.
    InstallationSecrets = TInstallationSecrets();
    const IniFile ini(path);
    if (!ini.exists()) return false;
    bool ok = true;
    // The key has to be stored before the bootstrap texts are looked at, because
    // credentialTextUsable decodes them with it. With a malformed key, any non-empty bootstrap
    // text is refused as well.
    const QString key = ini.ReadString(QStringLiteral("Credential"), QStringLiteral("Key"), QString());
    if (key.size() == 14 && printableCredentialKey(key))
        InstallationSecrets.CredentialKey = key.toLatin1();
    else
        ok = false;
    // A failure is only noted in ok and reading goes on, so one bad value does not keep the other
    // sections from being taken.
    if (!ReadTextScrambleSettings(ini)) ok = false;
    const QString name = ini.ReadString(QStringLiteral("FirstLogin"), QStringLiteral("FirstName"), QString()).trimmed();
    const QString pass = ini.ReadString(QStringLiteral("FirstLogin"), QStringLiteral("FirstPass"), QString()).trimmed();
    // Name and password are taken as a pair: if either does not decode, both stay empty. An empty
    // text counts as usable, so leaving the defaults out is no error.
    if (credentialTextUsable(name) && credentialTextUsable(pass)) {
        InstallationSecrets.DefaultFirstName = name;
        InstallationSecrets.DefaultFirstPass = pass;
    } else {
        ok = false;
    }
    return ok;
}

QString EncodeCredential(const QString& identifier, const QString& secret) {
    const QByteArray id = gbk::encode(identifier.trimmed());
    // The limit counts GBK bytes, not characters: four Chinese characters of two bytes each
    // already fill it.
    if (id.size() > kCredentialIdMax || installationCredentialKey().size() < 8) return QString();
    QByteArray sec = gbk::encode(secret.trimmed());
    // Cutting can leave a blank as the new last byte, hence the second trim.
    if (sec.size() > kCredentialSecretMax) sec = trimCredentialBytes(sec.left(kCredentialSecretMax));

    QString text = encipherCredentialBlock(installationCredentialKey(), id) + kCredentialIdEnd;
    const QByteArray pieceKey = credentialSecretKey(id);
    qsizetype at = 0;
    // The body runs at least once, so an empty secret still gets one block, which the decoder
    // requires. A 10-byte secret takes two rounds (bytes 0-7, then 8-9 padded) and gives 32
    // digits; with 16 for the identifier and two 4-character marks the text is 56 long.
    do {
        text += encipherCredentialBlock(pieceKey, sec.mid(at, 8));
        at += 8;
    } while (at < sec.size());
    return text + kCredentialSecretEnd;
}

TCredential DecodeCredential(const QString& text) {
    TCredential result;
    const QString t = text.trimmed();
    // The first "====" and the last "++++" delimit the parts; neither sign is a hex digit, so they
    // cannot occur inside a cipher. Whatever follows the last "++++" is ignored.
    const qsizetype idEnd = t.indexOf(kCredentialIdEnd);
    const qsizetype secretEnd = t.lastIndexOf(kCredentialSecretEnd);
    if (idEnd < 0 || secretEnd < idEnd + kCredentialIdEnd.size() || installationCredentialKey().size() < 8) return result;

    QByteArray id;
    if (!decipherCredentialBlock(installationCredentialKey(), t.left(idEnd), id)) return result;
    id = cutCredentialAtZero(id);

    // Pieces of 16 digits: the first, the second, then the rest (itself whole blocks).
    const QString secretHex = t.mid(idEnd + kCredentialIdEnd.size(), secretEnd - idEnd - kCredentialIdEnd.size());
    if (secretHex.isEmpty() || secretHex.size() % 16 != 0) return result;
    const QByteArray pieceKey = credentialSecretKey(id);
    QByteArray secret;
    for (qsizetype at = 0; at < secretHex.size();) {
        // For 64 digits the pieces are 0-15, 16-31 and 32-63, the last deciphered as two blocks.
        // Zeros are stripped at the end of each piece, not of each block. Texts from
        // EncodeCredential have at most 48 digits, so their third piece is a single block.
        const qsizetype len = at < 32 ? 16 : secretHex.size() - at;
        QByteArray piece;
        for (qsizetype b = 0; b < len; b += 16) {
            QByteArray block;
            if (!decipherCredentialBlock(pieceKey, secretHex.mid(at + b, 16), block)) return result;
            piece += block;
        }
        while (piece.endsWith('\0')) piece.chop(1);
        secret += piece;
        at += len;
    }
    // Set only after every block has been deciphered, so each earlier return hands back an invalid
    // result with empty texts.
    result.Valid = true;
    result.Identifier = gbk::decode(id);
    result.Secret = gbk::decode(cutCredentialAtZero(secret));
    return result;
}

QString DecodeOldCredential(const QString& text) { return UnscrambleText(text); }

QString EncodeOldCredential(const QString& password) { return ScrambleText(password); }

QString HashPassword(qint64 employeeNo, const QString& password) {
    // The modulo keeps at most eight digits, which fit the 8-byte identifier: 123456789 becomes
    // 23456789. The password is trimmed and cut by EncodeCredential before it enters the hash.
    const QString text = EncodeCredential(QString::number(employeeNo % 100000000), password);
    if (text.isEmpty()) return QString();
    return Md5HexUpper(text.toLatin1());
}
