#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"
#include "foundation/text/textscramble.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_scramble {

namespace {

class Scramble : public ::testing::Test {
protected:
    void TearDown() override { TextScrambleSettings = TTextScrambleSettings(); }
};

// Stored texts written with the shipped settings: the form must never drift.
TEST_F(Scramble, ReadsAndWritesTheStoredForm) {
    struct Case {
        const char* plain;
        const char* stored;
    } cases[] = {
        {"", "pprTWjaogl6rhW"},
        {"a", "1w"},
        {"ab", "5k1"},
        {"123", "W2pl"},
        {"1234", "lppW2W"},    // last group of 1 byte
        {"12345", "lppW2YV"},  // last group of 2 bytes
        {"123456", "lppW2VoY"},
        {"张三", "zbSr/v"},
        {"门诊收费abc", "zYO4fHkBAohSedY"},
        {"P@ss w0rd!~", "e5xWnp+HeCR+iOb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScrambleText(QString::fromUtf8(c.plain)), c.stored) << c.plain;
        EXPECT_EQ(UnscrambleText(c.stored), QString::fromUtf8(c.plain)) << c.stored;
    }
}

TEST_F(Scramble, EmptyTextAndMarker) {
    const QString marker = QString::fromLatin1(TextScrambleSettings.EmptyMarker);
    EXPECT_EQ(ScrambleText(""), ScrambleText(marker));
    EXPECT_EQ(UnscrambleText(ScrambleText("")), "");
    EXPECT_EQ(UnscrambleText(ScrambleText(marker)), "");
    EXPECT_EQ(UnscrambleText(""), "");
}

TEST_F(Scramble, RoundTripsEveryLength) {
    static const QRegularExpression printable("^[A-Za-z0-9+/]*$");
    const QString ascii = QStringLiteral("0123456789abcdefghijKLMNOPQRST~!@#$%^&*()_+");
    const QString mixed = QStringLiteral("张a三b李c四d王e五f赵g六h钱i七j孙k八l");
    const QString chinese = QStringLiteral("门诊收费处挂号处内科外科示范市第一人民医院");
    for (int n = 1; n <= 24; ++n) {
        for (const QString& source : {ascii, mixed, mixed.mid(1), chinese}) {
            const QString plain = source.left(n);
            const QString s = ScrambleText(plain);
            const int bytes = gbk::byteLength(plain);
            EXPECT_EQ(s.size(), (bytes * 4 + 2) / 3) << plain.toStdString();
            EXPECT_TRUE(printable.match(s).hasMatch()) << s.toStdString();
            EXPECT_EQ(UnscrambleText(s), plain) << plain.toStdString();
        }
    }
    EXPECT_EQ(ScrambleText("abc").size(), 4);
    EXPECT_EQ(ScrambleText("abcd").size(), 6);
    EXPECT_EQ(ScrambleText("abcde").size(), 7);
}

TEST_F(Scramble, EveryByteValueSurvives) {
    // Bytes that wrap around 256 when the key is added, in GBK double-byte characters.
    const QString plain = QStringLiteral("～丂齄") + QChar(0x7F) + QStringLiteral(" \t");
    EXPECT_EQ(UnscrambleText(ScrambleText(plain)), plain);
}

// A text of 1 mod 4 characters: the last one is padded with "=" (63) and still gives a byte.
TEST_F(Scramble, LastCharacterAloneGivesAByte) {
    // "1234" is stored as "lppW2W"; cut to five characters the fifth stands alone. It carries the
    // top six bits of the fourth byte; the padding gives the low two as ones.
    const auto k = static_cast<unsigned char>(TextScrambleSettings.Key.at(4));
    const auto b = static_cast<unsigned char>('4' + k);
    const QByteArray expected = QByteArray("123") + static_cast<char>(((b & 0xFC) | 0x03) - k);
    EXPECT_EQ(UnscrambleText("lppW2"), gbk::decode(expected));
    EXPECT_EQ(UnscrambleText("l").size(), 1);
}

TEST_F(Scramble, DamagedTextsDoNotFail) {
    for (const char* damaged : {"A", "!!!!!", "====", "中文密码", "lppW2YV=", "\x01\x02"})
        EXPECT_NO_THROW(UnscrambleText(QString::fromUtf8(damaged))) << damaged;
    // characters outside the alphabet count as "/" (63)
    EXPECT_EQ(UnscrambleText("lppW2VoY").size(), 6);
    EXPECT_EQ(UnscrambleText("lppW2Vo!"), UnscrambleText("lppW2Vo/"));
}

TEST_F(Scramble, SettingsFromASiteFile) {
    TempFolder dir;
    dir.write("site.ini", "[Scramble]\r\nKey=Zq9!mW4e\r\nEmptyMarker=1029384756\r\n");
    EXPECT_TRUE(ReadTextScrambleSettings(IniFile(dir.file("site.ini"))));
    EXPECT_EQ(TextScrambleSettings.Key, "Zq9!mW4e");
    EXPECT_NE(ScrambleText("123456"), "lppW2VoY");
    EXPECT_EQ(UnscrambleText(ScrambleText("123456")), "123456");
    EXPECT_EQ(UnscrambleText(ScrambleText("1029384756")), "");

    dir.write("bad.ini", "[Scramble]\r\nKey=short\r\nEmptyMarker=12345abcde\r\n");
    EXPECT_FALSE(ReadTextScrambleSettings(IniFile(dir.file("bad.ini"))));
    EXPECT_EQ(TextScrambleSettings.Key, "Zq9!mW4e");  // kept
    EXPECT_EQ(TextScrambleSettings.EmptyMarker, "1029384756");

    TextScrambleSettings = TTextScrambleSettings();
    dir.write("none.ini", "[Other]\r\nKey=Zq9!mW4e\r\n");
    EXPECT_TRUE(ReadTextScrambleSettings(IniFile(dir.file("none.ini"))));
    EXPECT_EQ(ScrambleText("123456"), "lppW2VoY");
}

}  // namespace

}  // namespace test_scramble
