/*
 * Derives a SCRAM verifier with OpenSSL. PBKDF2 stretches the password and salt into one key, and
 * two HMACs under that key, each with its own label, lead to the two halves of the result. An
 * empty QString reports that the random, PBKDF2 or digest call failed, so a caller must test for
 * it.
 */
#include "foundation/db/rolesecret.h"

#include <cstring>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

QString ScramSecret(const QString& password, const QByteArray& salt) {
    constexpr int kIterations = 4096;
    QByteArray s = salt;
    if (s.isEmpty()) {
        s.resize(16);
        if (RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), static_cast<int>(s.size())) != 1) return QString();
    }
    // The server prepares a password as SASLprep does: compatibility-normalised; plain ASCII stays.
    const QByteArray pw = password.normalized(QString::NormalizationForm_KC).toUtf8();
    // 32 bytes is the output size of SHA-256, so PBKDF2 fills the key with a single block.
    unsigned char salted[32];
    if (PKCS5_PBKDF2_HMAC(pw.constData(), static_cast<int>(pw.size()), reinterpret_cast<const unsigned char*>(s.constData()),
                          static_cast<int>(s.size()), kIterations, EVP_sha256(), sizeof salted, salted) != 1)
        return QString();
    auto hmac = [&](const char* text) {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        HMAC(EVP_sha256(), salted, sizeof salted, reinterpret_cast<const unsigned char*>(text), std::strlen(text), out, &len);
        return QByteArray(reinterpret_cast<const char*>(out), static_cast<int>(len));
    };
    // The client key itself stays out of the result; only its SHA-256 digest is written.
    const QByteArray clientKey = hmac("Client Key");
    unsigned char stored[EVP_MAX_MD_SIZE];
    unsigned int storedLen = 0;
    if (EVP_Digest(clientKey.constData(), static_cast<size_t>(clientKey.size()), stored, &storedLen, EVP_sha256(), nullptr) != 1)
        return QString();
    // The first arg fills %1; the three-text arg then fills %2 to %4 in one pass.
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(kIterations)
        .arg(QString::fromLatin1(s.toBase64()),
             QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(stored), static_cast<int>(storedLen)).toBase64()),
             QString::fromLatin1(hmac("Server Key").toBase64()));
}
