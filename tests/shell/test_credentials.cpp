/*
 * Checks the two stored forms of a password and the password hash, from the DES and MD5 primitives
 * up to the reading of the installation's keys. An encoded credential is an encrypted identifier
 * and an encrypted secret in one text, and decoding must return both or nothing.
 * ReadInstallationSecrets fills two process-wide settings, InstallationSecrets and
 * TextScrambleSettings, which the encoding functions use without being handed a key. The fixture
 * therefore loads known keys before each of its tests and clears both afterwards.
 */
#include "foundation/text/gbk.h"
#include "foundation/text/textscramble.h"
#include "shell/credentials.h"
#include "testdb.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_credentials {

namespace {

using namespace credential_crypto;

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// An installation with known keys, restored afterwards.
class Credentials : public ::testing::Test {
protected:
    // The stored forms expected further down were worked out with exactly this credential key;
    // another key here makes them fail.
    void SetUp() override {
        dir.write("Secrets.INI",
                  "[Credential]\r\nKey=Ab3!cD4@eF5#gH\r\n[Scramble]\r\nKey=Qw3$rT6y\r\nEmptyMarker=5550001234\r\n"
                  "Perm5=4,2,0,1,3\r\nPerm4=1,3,0,2\r\nPerm3=2,0,1\r\n");
        ASSERT_TRUE(ReadInstallationSecrets(dir.file("Secrets.INI")));
    }
    void TearDown() override {
        InstallationSecrets = TInstallationSecrets();
        TextScrambleSettings = TTextScrambleSettings();
    }
    TempFolder dir;
};

TEST(CredentialCrypto, PublishedVectors) {
    // FIPS 81 and the classic single-block examples.
    EXPECT_EQ(DesEcbEncrypt(hex("0123456789ABCDEF"), "Now is t").toHex().toUpper(), "3FA40E8A984D4815");
    EXPECT_EQ(DesEcbEncrypt(hex("133457799BBCDFF1"), hex("0123456789ABCDEF")).toHex().toUpper(), "85E813540F0AB405");
    EXPECT_EQ(DesEcbEncrypt(hex("0101010101010101"), hex("95F8A5E5DD31D900")).toHex().toUpper(), "8000000000000000");
    // Decrypting the first result gives its plain text back, so both directions are tied to the
    // same published value.
    EXPECT_EQ(DesEcbDecrypt(hex("0123456789ABCDEF"), hex("3FA40E8A984D4815")), "Now is t");
    // RFC 1321 appendix A.5.
    EXPECT_EQ(Md5HexUpper(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(Md5HexUpper("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(Md5HexUpper("message digest"), "F96B697D7CB7938D525A2F31AAF161D0");
}

TEST_F(Credentials, TheStoredFormsAreFixed) {
    // Worked out apart from the program, with the DES and MD5 of the command-line tools.
    EXPECT_EQ(EncodeCredential(" kavrel ", "S3cret-passw0rd!x"),
              "38F6B7B7D899AB7E====518DB437DC804F4765F884DFB9A6CED3576B15D07E1A8BD8++++");
    // The employee number goes into the hash, and 100000001 modulo 10^8 is 1, which is why the
    // next line expects equal results.
    EXPECT_EQ(HashPassword(1, "demo1234"), "5EB44250AE61A8F7ADAB77BBA8B7F7C2");
    EXPECT_EQ(HashPassword(100000001, " demo1234 "), HashPassword(1, "demo1234")) << "modulo 10^8, trimmed";
}

TEST_F(Credentials, RoundTripsEveryLength) {
    // Sixteen hex digits are one 8-byte DES block for the identifier. The secret takes one to
    // three blocks: 24 bytes fill three, and an empty secret still takes one.
    static const QRegularExpression shape("^[0-9A-F]{16}====([0-9A-F]{16}){1,3}\\+\\+\\+\\+$");
    const QString ascii = "P@ss w0rd-0123456789abcdefXYZ";
    const QString chinese = "门诊收费处挂号处内科外科示范市";
    for (int n = 0; n <= 24; ++n) {
        for (const QString& id : {QString("kavrel"), QString(""), QString("12345678"), QString("张三李四")}) {
            for (const QString& src : {ascii, chinese}) {
                // n counts GBK bytes, so an odd n falls in the middle of a Chinese character. The
                // trim matches what encoding does with a blank at the end: at n = 5 the ASCII text
                // gives "P@ss ", which comes back as "P@ss".
                const QString secret = gbk::leftBytes(src, n).trimmed();
                const QString text = EncodeCredential(id, secret);
                ASSERT_TRUE(shape.match(text).hasMatch()) << text.toStdString();
                const TCredential c = DecodeCredential(text);
                EXPECT_TRUE(c.Valid);
                EXPECT_EQ(c.Identifier, id);
                EXPECT_EQ(c.Secret, secret) << n;
            }
        }
    }
}

TEST_F(Credentials, LimitsOfIdentifierAndSecret) {
    // The two limits behave differently. An identifier over 8 bytes is refused with an empty
    // result, while a secret over 24 bytes is cut without notice, so longer secrets that share
    // their first 24 bytes encode alike.
    EXPECT_EQ(EncodeCredential("123456789", "x"), "") << "9-byte identifier";
    EXPECT_EQ(EncodeCredential("张三李四五", "x"), "") << "10 GBK bytes";
    const QString thirty = "abcdefghijklmnopqrstuvwxyz0123";
    EXPECT_EQ(DecodeCredential(EncodeCredential("u", thirty)).Secret, thirty.left(24));
    EXPECT_EQ(EncodeCredential("u", thirty), EncodeCredential("u", thirty.left(24)));
    // A cut that leaves a blank at the end drops it.
    EXPECT_EQ(DecodeCredential(EncodeCredential("u", "abcdefghijklmnopqrstuvw xyz")).Secret, "abcdefghijklmnopqrstuvw");
}

TEST_F(Credentials, DamagedTextsDecodeToNothing) {
    const QString good = EncodeCredential("kvlogin", "secret");
    // The good text has 40 characters: 16 digits, "====", 16 digits, "++++". Dropping 4 removes
    // the end mark, 20 leaves just the identifier part, and the last entry has both marks but no
    // secret block.
    const QStringList bad = {
        "", "garbage", good.left(good.size() - 4), good.left(20), good.mid(1),
        QString(good).replace(3, 1, "G"),                 // not hex
        QString(good).insert(good.indexOf("++++"), "AB"),  // not whole blocks
        QString(good).replace("====", "==="), "====++++", "0123456789ABCDEF====++++",
    };
    for (const QString& t : bad) {
        const TCredential c = DecodeCredential(t);
        EXPECT_FALSE(c.Valid) << t.toStdString();
        // Both fields must be empty as well, so a caller that overlooks Valid does not get half a
        // credential.
        EXPECT_TRUE(c.Identifier.isEmpty() && c.Secret.isEmpty()) << t.toStdString();
    }
}

TEST_F(Credentials, WithoutTheKeysNothingIsEncodedOrDecoded) {
    // Encoded while the keys are still loaded, so the failed decoding below is due to the missing
    // key and not to a bad text.
    const QString text = EncodeCredential("kvlogin", "secret");
    InstallationSecrets = TInstallationSecrets();
    EXPECT_EQ(EncodeCredential("kvlogin", "secret"), "");
    EXPECT_EQ(HashPassword(1, "x"), "");
    EXPECT_FALSE(DecodeCredential(text).Valid);
}

TEST_F(Credentials, OldFormUsesTheInstallationsSettings) {
    EXPECT_EQ(TextScrambleSettings.Key, "Qw3$rT6y");
    EXPECT_EQ(TextScrambleSettings.Perm5, (std::array<int, 5>{4, 2, 0, 1, 3}));
    for (const QString& pw : {QString("demo1234"), QString("口令abc"), QString("x")})
        EXPECT_EQ(DecodeOldCredential(EncodeOldCredential(pw)), pw);
    // An empty password is stored as the scrambled marker, not as an empty text. The price shows
    // two lines on: a password equal to the marker reads back as empty.
    EXPECT_EQ(EncodeOldCredential("").size(), 14) << "the stored empty-password value";
    EXPECT_EQ(DecodeOldCredential(EncodeOldCredential("")), "");
    EXPECT_EQ(DecodeOldCredential(EncodeOldCredential("5550001234")), "") << "the marker itself";
}

TEST_F(Credentials, MalformedSecretsAreRefused) {
    // Each file breaks one rule: a credential key that is too short, a permutation with 0 twice
    // and no 4, and a default account name that does not decode.
    struct Case {
        const char* file;
    } cases[] = {
        {"[Credential]\r\nKey=short\r\n"},
        {"[Credential]\r\nKey=Ab3!cD4@eF5#gH\r\n[Scramble]\r\nPerm5=0,0,1,2,3\r\n"},
        {"[Credential]\r\nKey=Ab3!cD4@eF5#gH\r\n[FirstLogin]\r\nFirstName=nonsense\r\n"},
    };
    for (const Case& c : cases) {
        dir.write("bad.ini", c.file);
        EXPECT_FALSE(ReadInstallationSecrets(dir.file("bad.ini"))) << c.file;
    }
    EXPECT_EQ(TextScrambleSettings.Perm5, (std::array<int, 5>{4, 2, 0, 1, 3})) << "a refused permutation is not taken";
    EXPECT_FALSE(ReadInstallationSecrets(dir.file("missing.ini")));
    // The keys loaded in SetUp must not outlive the failed reads; otherwise the program would go
    // on with the secrets of another file.
    EXPECT_TRUE(InstallationSecrets.CredentialKey.isEmpty());
}

}  // namespace
}  // namespace test_credentials
