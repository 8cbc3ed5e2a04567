// The health-card exchange through the simulated card library: the request it writes, the reply it
// reads back, and the library's refusals.
#include "cards/healthcard.h"
#include "cards/cardreader.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "testdb.h"

#include <QFile>
#include <gtest/gtest.h>
#include <cstdlib>

namespace test_healthcard {

namespace {

class HealthCard : public ::testing::Test {
protected:
    // The library is copied into a fresh program folder, so that a test may delete it or put
    // another file in its place. The reader is taken last because HealthCardFirstReader() has no
    // arguments and works from the globals set just before. The blanks around the hospital id and
    // the reader model are deliberate: the request must come out trimmed.
    void SetUp() override {
        DialogHook::clear();
        SetProgramFolder(dir.path());
        SetIckLibraryPath(QString());
        ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"), dir.file("libICK_DLL.so")));
        setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(dir.file("ICK_SIM.ini")).constData(), 1);
        dir.write("ICK_SIM.ini", "[health]\ncardno=JK0000123\nname=陈六\nsex=2\nid=440104199912311221\nidtype=01\n");
        LoginSession.HospitalId = " 001 ";
        CardReaderState.Models[0] = " MW-RD-Norvane ";
        CardReaderState.Ports[0] = 2;
        LoginIniSettings.Yb96 = 1;
        reader = HealthCardFirstReader();
    }
    // The environment variable and these globals belong to the whole process and would reach the
    // tests that run later.
    void TearDown() override {
        unsetenv("KAVREL_ICK_SCENARIO");
        LoginIniSettings.Yb96 = 0;
        CardReaderState = TCardReaderState();
    }
    QString request(const char* key) const {
        return IniFile(dir.file("request_ykt.txt")).ReadString("YKT-JK", key, "<none>");
    }
    TempFolder dir;
    HealthCardReader reader;
};

TEST_F(HealthCard, ANewHolderIsSentAndTheCardNumberComesBack) {
    HealthCardHolder h{"09", "440104198001311234", "张三", "女", "19800131", "广州市", "020-1234"};
    QString card, dept;
    ASSERT_EQ(HealthCardExchange(reader, " 1 ", h, card, dept), 0);
    EXPECT_EQ(request("FLAG"), "1");
    EXPECT_EQ(request("DEPTID"), "001");
    EXPECT_EQ(request("IDTYPE"), "02") << "any type but 01";
    EXPECT_EQ(request("SEX"), "2");
    EXPECT_EQ(request("NAME"), "张三") << "GBK";
    EXPECT_EQ(request("ICKJ"), "MW-RD-Norvane");
    EXPECT_EQ(request("ICKL"), "YB-XMJK");
    EXPECT_EQ(request("MODE"), "1");
    EXPECT_EQ(request("COM"), "2");
    EXPECT_EQ(card, "JK0000123");
    EXPECT_EQ(dept, "001");
    EXPECT_EQ(h.name, "张三");
    // The caller passed 女, which went out as 2; the holder now carries the reply's plain code, not
    // the word.
    EXPECT_EQ(h.sex, "2") << "the reply's values replace the caller's";

    // An empty sex goes out as 3, and MODE follows the reader's yb96, so it drops from 1 to 0.
    h.sex = "";
    reader.yb96 = 0;
    ASSERT_EQ(HealthCardExchange(reader, "2", h, card, dept), 0);
    EXPECT_EQ(request("SEX"), "3");
    EXPECT_EQ(request("MODE"), "0");
}

TEST_F(HealthCard, ReadingACardBroughtInSendsNoPerson) {
    HealthCardHolder h{"01", "440104198001311234", "张三", "男", "19800131", "广州市", "020-1234"};
    QString card, dept;
    ASSERT_EQ(HealthCardExchange(reader, "3", h, card, dept), 0);
    for (const char* key : {"IDTYPE", "ID", "NAME", "SEX", "BIRTH", "ADDRESS", "TELEPHONE"})
        EXPECT_EQ(request(key), "") << key;
    EXPECT_EQ(h.name, "陈六");
    EXPECT_EQ(h.idNumber, "440104199912311221");
    // The caller's 广州市 is overwritten as well: a value the reply lacks does not keep its old
    // content.
    EXPECT_EQ(h.address, "") << "a key the reply leaves empty";
    EXPECT_EQ(card, "JK0000123");
}

TEST_F(HealthCard, RefusalsAndAMissingLibrary) {
    dir.write("ICK_SIM.ini", "[health]\nerror=24\n");
    HealthCardHolder h;
    QString card, dept;
    EXPECT_EQ(HealthCardExchange(reader, "3", h, card, dept), 24);
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "读卡失败");
    EXPECT_FALSE(QFile::exists(dir.file("reply_ykt.txt")));

    // A reply left by an earlier exchange is planted here. If it survived the failed call, its
    // card number could pass for the answer.
    dir.write("reply_ykt.txt", "[YKT-JK]\r\nCARDNO=OLD\r\n");
    SetIckLibraryPath(QString());  // the message lookup keeps the library bound
    QFile::remove(dir.file("libICK_DLL.so"));
    EXPECT_EQ(HealthCardExchange(reader, "3", h, card, dept), -1);
    EXPECT_FALSE(QFile::exists(dir.file("reply_ykt.txt"))) << "an old reply is never read";

    // A file that is present but cannot be loaded raises an exception, whereas the absent file
    // above gave the return value -1.
    dir.write("libICK_DLL.so", "not a library");
    try {
        HealthCardExchange(reader, "3", h, card, dept);
        ADD_FAILURE() << "no exception";
    } catch (const EIckLibraryError& e) {
        EXPECT_EQ(e.message(), "不能加载ick_dll.dll，请拷贝该文件到应用程序目录下！");
    }
}

}  // namespace

}  // namespace test_healthcard
