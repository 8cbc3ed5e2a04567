#pragma once
// The program's credential texts (FirstLogin.INI, XT_DBMS00.SJKKL0), the older reversible password
// form it still reads, and the stored operator password hash.
//
// Credential text: identifier cipher "====" secret cipher "++++", each cipher DES (ECB) blocks in
// upper-case hexadecimal. The identifier is enciphered under the installation's credential key, the
// secret under a key made from the MD5 digest of the identifier. Texts count GBK bytes.
#include "foundation/db/rolesecret.h"

#include <QByteArray>
#include <QString>

// The keys of this installation. They are never compiled in: the database tool makes them when it
// sets an installation up, and the program reads them at start.
struct TInstallationSecrets {
    // 14 printable characters; DES takes the first 8 as its key. Empty until read.
    QByteArray CredentialKey;
    // The bootstrap account used when FirstLogin.INI lacks a key ([FirstLogin] FirstName and
    // FirstPass of the secrets file, credential texts like those of FirstLogin.INI).
    QString DefaultFirstName;
    QString DefaultFirstPass;
};
extern TInstallationSecrets InstallationSecrets;

// The file read: $KAVREL_SECRETS when set, else the program folder's "Secrets.INI".
QString InstallationSecretsPath();
// Reads [Credential] Key, [FirstLogin] FirstName/FirstPass and the old form's [Scramble] settings
// (the text scrambler's, which the old password form shares). False when the file is missing or a
// value is malformed; malformed values are not taken.
bool ReadInstallationSecrets(const QString& path);

// Both trimmed. Empty when the identifier is longer than 8 bytes or no credential key is known; a
// secret longer than 24 bytes is cut to 24 (and trimmed).
QString EncodeCredential(const QString& identifier, const QString& secret);

struct TCredential {
    bool Valid = false;  // false for a damaged or truncated text (identifier and secret then empty)
    QString Identifier;
    QString Secret;
};
TCredential DecodeCredential(const QString& text);

// The old reversible form; the installation's empty-password value gives the empty text.
QString DecodeOldCredential(const QString& text);
// The old form of a password (what the tools that store old-form passwords write).
QString EncodeOldCredential(const QString& password);

// MD5 of the credential text of (employee number modulo 100000000, password), 32 upper-case hex
// digits; empty when no credential key is known.
QString HashPassword(qint64 employeeNo, const QString& password);

// The published algorithms, for the checks against their test vectors.
namespace credential_crypto {
QByteArray DesEcbEncrypt(const QByteArray& key8, const QByteArray& block8);
QByteArray DesEcbDecrypt(const QByteArray& key8, const QByteArray& block8);
QString Md5HexUpper(const QByteArray& bytes);
}  // namespace credential_crypto
