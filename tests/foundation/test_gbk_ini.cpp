#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"
#include "foundation/text/numbers.h"
#include "testdb.h"

#include <QFile>
#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_gbk_ini {

TEST(Gbk, ByteLengthsAndCuts) {
    EXPECT_EQ(gbk::byteLength(QStringLiteral("ab张三")), 6);
    EXPECT_EQ(gbk::leftBytes(QStringLiteral("ab张三"), 3), QStringLiteral("ab"));  // half a character dropped
    EXPECT_EQ(gbk::leftBytes(QStringLiteral("ab张三"), 4), QStringLiteral("ab张"));
    EXPECT_EQ(PadRight(QStringLiteral("张"), 5, u' '), QStringLiteral("张   "));
    EXPECT_EQ(PadRight(QStringLiteral("张三李"), 4, u' '), QStringLiteral("张三李"));  // never cuts
    // A character outside GBK becomes one "?" byte.
    const QString emoji = QString::fromUtf8("a\xF0\x9F\x98\x80" "b");
    EXPECT_FALSE(gbk::representable(emoji));
    EXPECT_EQ(gbk::encode(emoji), QByteArray("a?b"));
    EXPECT_EQ(gbk::decode(gbk::encode(QStringLiteral("门诊收费"))), QStringLiteral("门诊收费"));
}

// Bytes cut inside a double-byte character: the broken character is marked, and nothing of it
// reaches the next text decoded.
TEST(Gbk, TextCutInsideACharacter) {
    const QByteArray whole = gbk::encode(QStringLiteral("张三"));
    EXPECT_EQ(gbk::decode(whole.left(3)), QStringLiteral("张") + QChar(QChar::ReplacementCharacter));
    EXPECT_EQ(gbk::decode("AB"), "AB");
    EXPECT_EQ(gbk::decode(QByteArray("X\xd6")), QStringLiteral("X") + QChar(QChar::ReplacementCharacter));
    EXPECT_EQ(gbk::decode(QByteArray("a\x80\xff")).size(), 3);  // single bytes of the code page
    EXPECT_EQ(gbk::encode(QStringLiteral("a") + QChar(0xD800)), QByteArray("a?"));  // half a pair
    EXPECT_EQ(gbk::encode(QChar(0xDC00) + QStringLiteral("z")), QByteArray("?z"));
    EXPECT_EQ(gbk::encode(QStringLiteral("z")), QByteArray("z"));
}

TEST(IniFile, WindowsRules) {
    TempFolder dir;
    dir.write("a.ini", gbk::encode(QStringLiteral("; note\r\n[Main]\r\nServerName = host:1/db \r\nQuoted=\"a b\"\r\n"
                                                  "[特殊挂号]\r\n费别=自费\r\n[MAIN]\r\nSERVERNAME=second\r\n")));
    IniFile ini(dir.file("a.ini"));
    EXPECT_EQ(ini.ReadString("MAIN", "servername", "x"), "host:1/db");  // first section of the name counts
    EXPECT_EQ(ini.ReadString("main", "QUOTED", "x"), "a b");
    EXPECT_EQ(ini.ReadString(QStringLiteral("特殊挂号"), QStringLiteral("费别"), "x"), QStringLiteral("自费"));
    EXPECT_EQ(ini.ReadString("MAIN", "missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("NOSUCH", "ServerName", "dflt"), "dflt");
    EXPECT_THROW(ini.ReadInteger("MAIN", "ServerName", 0), std::invalid_argument);
    EXPECT_EQ(ini.ReadInteger("MAIN", "missing", 7), 7);

    ini.WriteString("Main", "NEWKEY", QStringLiteral("值"));
    ini.WriteString("ICK", "COM", "2");
    IniFile again(dir.file("a.ini"));
    EXPECT_EQ(again.ReadString("MAIN", "NewKey", ""), QStringLiteral("值"));
    EXPECT_EQ(again.ReadString("ick", "com", ""), "2");
    EXPECT_EQ(again.ReadString(QStringLiteral("特殊挂号"), QStringLiteral("费别"), "x"), QStringLiteral("自费"));
}

TEST(IniFile, LocalPaths) {
    EXPECT_EQ(IniFile::toLocalPath("D:\\YBJK\\", "/opt/kv/"), "/YBJK/");
    EXPECT_EQ(IniFile::toLocalPath("exchange\\in\\", "/opt/kv/"), "/opt/kv/exchange/in/");
    EXPECT_EQ(IniFile::toLocalPath("/var/ybjk", "/opt/kv/"), "/var/ybjk");
    EXPECT_EQ(IniFile::toLocalPath("", "/opt/kv/"), "");
}

// A settings file whose other lines would not survive a rewrite is left as it is, with the reason.
TEST(IniFile, FileThatCannotBeRewrittenStaysAsItWas) {
    TempFolder dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"not GBK", QByteArray("[MAIN]\r\nUserName=\xd6\r\nPass=\xff\xfe\r\n"), "文件不是GBK编码"},
        {"UTF-8 mark, not UTF-8", QByteArray("\xEF\xBB\xBF[MAIN]\r\nUserName=\xc3\r\n"), "文件不是UTF-8编码"},
        {"beyond what is read", "[MAIN]\r\nUserName=a\r\n" + QByteArray(4 * 1024 * 1024, ';'), "文件太大"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("bad.ini", c.bytes);
        IniFile ini(dir.file("bad.ini"));
        EXPECT_EQ(ini.ReadString("MAIN", "UserName", "x").isEmpty(), false);  // still read
        try {
            ini.WriteString("MAIN", "ServerName", "host");
            ADD_FAILURE() << "written";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(QString::fromUtf8(c.reason))) << e.what();
        }
        QFile f(dir.file("bad.ini"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes);
    }
    // GBK and UTF-8 with its mark are rewritten as before.
    dir.write("good.ini", QByteArray("\xEF\xBB\xBF[MAIN]\r\nUserName=") + QStringLiteral("张三").toUtf8() + "\r\n");
    IniFile good(dir.file("good.ini"));
    good.WriteString("MAIN", "ServerName", "host");
    EXPECT_EQ(IniFile(dir.file("good.ini")).ReadString("MAIN", "UserName", ""), QStringLiteral("张三"));
}

}  // namespace test_gbk_ini
