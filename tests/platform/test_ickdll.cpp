// The card library layer against our simulated library: what the readers answer for the cards of a
// scenario, and the loader's behaviour when the file or a function is missing.
#include "platform/ickdll/ickdll.h"
#include "testdb.h"

#include <QFile>
#include <gtest/gtest.h>
#include <cstdlib>

namespace test_ickdll {

namespace {

// Each test gets its own temporary folder, and its ICK_SIM.ini decides which cards lie in the
// readers. A test may rewrite that file between two calls and expect the next call to follow the
// new text, with no reload of the library.
class IckLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
        setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(dir.file("ICK_SIM.ini")).constData(), 1);
    }
    // Both settings belong to the whole process and would outlive the fixture. The variable would
    // go on naming a file in a folder that is removed with dir.
    void TearDown() override {
        unsetenv("KAVREL_ICK_SCENARIO");
        SetIckLibraryPath(QString());
    }
    void scenario(const QByteArray& text) { dir.write("ICK_SIM.ini", text); }
    TempFolder dir;
};

TEST_F(IckLibrary, ReadsTheCardOfTheScenario) {
    // The section without a port answers for ports 1, 2 and 3 below, so the card of [card2] is not
    // reached even on its own port 2.
    scenario("[card]\nkind=SLE4442\ncardno=1000001000123\ninnerno=A9B8C7\n"
             "[card2]\nport=2\nkind=YB-CPUK\ncardno=880011\n");
    QString card, inner;
    EXPECT_EQ(ickdll::ICK_DKH("1", 1, "MW-RD-Norvane", "SLE4442", card, inner), 0);
    EXPECT_EQ(card, "1000001000123");
    EXPECT_EQ(inner, "A9B8C7");
    // The first card section without a port sits in every reader.
    EXPECT_EQ(ickdll::ICK_DKH("1", 2, "MW-RD-Norvane", "YB-CPUK", card, inner), ICK_ERR_WRONG_KIND);
    // A refused read still replaces the number of the read before it, here with ICK_NUMBER_LEN
    // zeros. The return code therefore has to be looked at before card is used.
    EXPECT_EQ(card, QString(ICK_NUMBER_LEN, u'0')) << "untouched buffers come back as filled";
    EXPECT_EQ(ickdll::ICK_DKH("0", 3, "MW-RD-Norvane", "", card, inner), 0) << "a test read takes any kind";

    // With the only card tied to port 2, an existing but empty reader (port 1) and a reader that
    // does not exist (port 7) give different codes.
    scenario("[card]\nport=2\nkind=YB-CPUK\ncardno=880011\n");
    EXPECT_EQ(ickdll::ICK_DKH("1", 2, "MW-CPU", "YB-CPUK", card, inner), 0);
    EXPECT_EQ(inner, "880011") << "no inner number: the card number";
    EXPECT_EQ(ickdll::ICK_DKH("1", 1, "MW-CPU", "YB-CPUK", card, inner), ICK_ERR_NO_CARD);
    EXPECT_EQ(ickdll::ICK_DKH("1", 7, "MW-CPU", "YB-CPUK", card, inner), ICK_ERR_PORT);
}

TEST_F(IckLibrary, FailuresOfTheScenario) {
    // All rows are read on port 1. ports=2 is thus a list holding reader 2 and not a count of two,
    // and noanswer=1;3 silences port 1 by naming it.
    struct Case {
        const char* text;
        int code;
    } cases[] = {
        {"[card]\nkind=SLE4442\ncardno=123\nstate=out\n", ICK_ERR_NO_CARD},
        {"[card]\nkind=SLE4442\ncardno=123456\nstate=removed\n", ICK_ERR_CARD_REMOVED},
        {"[card]\nkind=SLE4442\ncardno=123\nerror=25\n", 25},
        {"[card]\nkind=SLE4442\ncardno=\n", ICK_ERR_NOT_READ},
        {"[reader]\nports=2\n[card]\nkind=SLE4442\ncardno=1\n", ICK_ERR_PORT},
        {"[reader]\nnoanswer=1;3\n[card]\nkind=SLE4442\ncardno=1\n", ICK_ERR_NO_ANSWER},
        {"", ICK_ERR_NO_CARD},
    };
    for (const Case& c : cases) {
        scenario(c.text);
        QString card, inner;
        EXPECT_EQ(ickdll::ICK_DKH("1", 1, "MW-RD-Norvane", "SLE4442", card, inner), c.code) << c.text;
        // Three of the six digits of 123456 arrive before the card goes, so a failed read can
        // leave something that looks like a number.
        if (c.code == ICK_ERR_CARD_REMOVED) { EXPECT_EQ(card, "123") << "half the number came over"; }
    }
    QString card, inner;
    // The empty scenario of the last row is still in place and by itself gives ICK_ERR_NO_CARD, so
    // this also shows that the bad first argument is reported ahead of the absent card.
    EXPECT_EQ(ickdll::ICK_DKH("9", 1, "MW-RD-Norvane", "SLE4442", card, inner), ICK_ERR_BAD_ARGUMENT);
    EXPECT_EQ(ickdll::ICK_ErrorString(ICK_ERR_CARD_REMOVED, "MW-RD-Norvane", "SLE4442"), "读卡过程中卡被拔出");
    EXPECT_EQ(ickdll::ICK_ErrorString(777, "11", "22"), "未知错误");
}

TEST_F(IckLibrary, RawAndOverlongNumbersStayInTheBuffer) {
    // The doubled backslashes put the escapes into the file as text, and the simulated library
    // turns them into raw bytes. Only the first three characters are compared, which leaves open
    // how the byte after them is decoded.
    scenario("[card]\nkind=SLE4442\ncardno=12\\x01\\xFFab\n");
    QString card, inner;
    ASSERT_EQ(ickdll::ICK_DKH("1", 1, "M", "SLE4442", card, inner), 0);
    EXPECT_EQ(card.left(3), QString("12") + QChar(1));
    // 400 digits are more than the buffer takes: the read succeeds and the number is cut to
    // ICK_NUMBER_LEN characters.
    scenario("[card]\nkind=SLE4442\ncardno=" + QByteArray(400, '7') + "\n");
    ASSERT_EQ(ickdll::ICK_DKH("1", 1, "M", "SLE4442", card, inner), 0);
    EXPECT_EQ(card, QString(ICK_NUMBER_LEN, u'7'));
}

TEST_F(IckLibrary, SwipeConversion) {
    scenario("");
    // The number is what remains without the leading mark and without everything from the
    // separator on: ;1000001000123=4912? gives 1000001000123. A space or a quote refuses the whole
    // track, and a refusal leaves the number empty.
    struct Case {
        const char* track;
        int code;
        const char* number;
    } cases[] = {
        {";1000001000123=4912?", 0, "1000001000123"},
        {"%CK0042?", 0, "CK0042"},
        {"88001", 0, "88001"},
        {"", ICK_ERR_NOT_READ, ""},
        {";=123", ICK_ERR_NOT_READ, ""},
        {"12 34", ICK_ERR_NOT_READ, ""},
        {"1'; drop table x;--", ICK_ERR_NOT_READ, ""},
    };
    for (const Case& c : cases) {
        QString out;
        EXPECT_EQ(ickdll::CK_DKH("1", "CK", c.track, out), c.code) << c.track;
        EXPECT_EQ(out, QString::fromUtf8(c.number)) << c.track;
    }
    QString out;
    // The track is all digits, so only its length can refuse it. Unlike an over-long card number
    // it is not cut down.
    EXPECT_EQ(ickdll::CK_DKH("1", "CK", QString(600, u'9'), out), ICK_ERR_NOT_READ) << "over-long track";
    scenario("[swipe]\nerror=5\n");
    EXPECT_EQ(ickdll::CK_DKH("1", "CK", "123", out), 5);
}

TEST_F(IckLibrary, RewriteKeepsTheNewNumber) {
    scenario("[card]\nkind=SLE4442\ncardno=OLD1\ninnerno=CHIP1\n");
    // The last argument has to match the inner number of the card in the reader. OTHER does not
    // match CHIP1, and the mismatch is reported as a wrong kind.
    EXPECT_EQ(ickdll::ICK_HSXK("1", 1, "M", "SLE4442", "1000001000999", "OTHER"), ICK_ERR_WRONG_KIND);
    EXPECT_EQ(ickdll::ICK_HSXK("1", 1, "M", "SLE4442", "1000001000999", "CHIP1"), 0);
    // Reading back shows that the rewrite changed the card number alone and that later reads see
    // it.
    QString card, inner;
    ASSERT_EQ(ickdll::ICK_DKH("1", 1, "M", "SLE4442", card, inner), 0);
    EXPECT_EQ(card, "1000001000999");
    EXPECT_EQ(inner, "CHIP1");
}

TEST_F(IckLibrary, MissingLibraryOrFunction) {
    // Nothing has been written under this name yet, so the file is absent. Here three of the
    // wrappers answer -1 to that, while ICK_DKH throws.
    SetIckLibraryPath(dir.file("libICK_DLL.so"));
    QString card, inner, text;
    int value = 0;
    EXPECT_EQ(ickdll::ICK_HSXK("1", 1, "M", "K", "1", "1"), -1);
    EXPECT_EQ(ickdll::SBK_YKT_ICGETINFO("001", 2, text, value), -1);
    IckPurchaseResult paid;
    EXPECT_EQ(ickdll::SBK_YKT_ICPURCHASE("001", 100, "20260101120000", paid), -1);
    EXPECT_EQ(ickdll::ICK_YKT_JK_Norvane(), -1);
    try {
        ickdll::ICK_DKH("1", 1, "M", "K", card, inner);
        FAIL() << "a missing bound library throws";
    } catch (const EIckLibraryError& e) {
        EXPECT_EQ(e.message(), "不能加载ICK_DLL.dll，请拷贝该文件到应用程序目录下！");
    }

    // A file that is no library.
    dir.write("libICK_DLL.so", "not a library");
    // The same call gave -1 while the file was absent. A file that exists but cannot be loaded is
    // an exception instead.
    EXPECT_THROW(ickdll::ICK_HSXK("1", 1, "M", "K", "1", "1"), EIckLibraryError);
    try {
        ickdll::ICK_YKT_JK_Norvane();
        FAIL();
    } catch (const EIckLibraryError& e) {
        // The library name is in lower case here and in capitals in the ICK_DKH message above. The
        // texts are compared exactly, so the two cannot share one constant.
        EXPECT_EQ(e.message(), "不能加载ick_dll.dll，请拷贝该文件到应用程序目录下！");
    }

    // A library without the card functions.
    SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libEraseTempFile.so"));
    // The library loads but lacks the function. This wrapper still answers -1, whereas ICK_HSXK
    // throws and names the function it did not find.
    EXPECT_EQ(ickdll::SBK_YKT_ICGETINFO("001", 2, text, value), -1);
    try {
        ickdll::ICK_HSXK("1", 1, "M", "K", "1", "1");
        FAIL();
    } catch (const EIckLibraryError& e) {
        EXPECT_TRUE(e.message().contains("ICK_HSXK")) << e.message().toStdString();
    }
    EXPECT_THROW(ickdll::ICK_DKH("1", 1, "M", "K", card, inner), EIckLibraryError);
}

}  // namespace
}  // namespace test_ickdll
