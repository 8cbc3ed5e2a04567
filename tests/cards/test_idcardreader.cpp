// The identity-card reader against our simulated reader library: the fixed-position block, the
// reader's failures, bad blocks, and what the card-issue window is given.
#include "cards/idcardreader.h"
#include "foundation/appclock.h"
#include "foundation/paths.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "platform/sdtapi/sdtapi.h"
#include "testdb.h"

#include <QFile>
#include <gtest/gtest.h>

namespace test_idcardreader {

namespace {

// Tests derive their cards from this text with QByteArray::replace, which changes nothing when the
// searched text is absent. After an edit of a value here, the replace calls must be edited too, or
// their cases would quietly read the good card. [card] has to stay the last section, because one
// case appends a key to it.
const char* const kGoodCard =
    "[card]\nname=张三丰\nsex=1\nnation=03\nbirth=19800131\naddress=广东省广州市越秀区中山一路1号\n"
    "id=440104198001311234\nauthority=广州市公安局越秀分局\nvalidity=2015010120350101\n";

class IdCardReader : public DbTest {
protected:
    // Each test gets its own copy of the library, which some of them delete or replace.
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        SetProgramFolder(dir.path());
        ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_BIN_DIR "/libsdtapi.so"), dir.file("libsdtapi.so")));
    }
    // One test sets the server time to 2027, and the clock is shared by the whole process.
    void TearDown() override {
        AppClock::reset();
        DbTest::TearDown();
    }
    void scenario(const QByteArray& text) { dir.write("sdtapi-sim.ini", text); }
    // The calls the simulated library recorded, one per line and in order. A missing log gives an
    // empty list, so comparisons fail without a crash.
    QStringList log() const {
        QFile f(dir.file("sdtapi-sim.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QString lastShown() const { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }
    TempFolder dir;
};

TEST_F(IdCardReader, CutsTheBlockAtItsFixedPositionsAndFillsTheWindow) {
    scenario(kGoodCard);
    IdentityCardRead read;
    ReadIdentityCard(dir.path(), 1001, read);
    EXPECT_EQ(read.name, "张三丰");
    EXPECT_EQ(read.sexCode, "1");
    EXPECT_EQ(read.nationCode, "03");
    EXPECT_EQ(read.birthDate, "19800131");
    EXPECT_EQ(read.address, "广东省广州市越秀区中山一路1号");
    EXPECT_EQ(read.idNumber, "440104198001311234");
    EXPECT_EQ(read.authority, "广州市公安局越秀分局");
    EXPECT_EQ(read.validity, "2015010120350101");
    EXPECT_FALSE(read.result.contains("error"));
    EXPECT_TRUE(read.result.startsWith("张三丰"));
    // Opened, found, selected, read, closed, released.
    EXPECT_EQ(log(), QStringList({"load", "SDT_OpenPort 1001", "SDT_StartFindIDCard 1001", "SDT_SelectIDCard 1001",
                                  "SDT_ReadBaseMsg 1001", "SDT_ClosePort 1001", "unload"}));

    // The window's values: born 31 December of last year is one year old on 1 January.
    AppClock::setServerTime(QDateTime(QDate(2027, 1, 1), QTime(8, 0)));
    scenario(QByteArray(kGoodCard).replace("birth=19800131", "birth=20261231"));
    IdentityCardFields f;
    // This call takes neither folder nor port: it finds both through the program folder set in
    // SetUp and IdCardReaderPort().
    ASSERT_TRUE(ReadIdentityCardFields(f));
    EXPECT_EQ(f.name, "张三丰");
    EXPECT_EQ(f.sex, "男");
    EXPECT_EQ(f.nationName, "回族");
    // The age is the difference of the calendar years, 2027 - 2026 = 1. Counting completed years
    // would give 0 here.
    EXPECT_EQ(f.age, 1);
    EXPECT_EQ(f.birthDate, QDate(2026, 12, 31));
    EXPECT_EQ(f.idNumber, "440104198001311234");
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

TEST_F(IdCardReader, SexAndNationCodesAndThePort) {
    // Code 1 gave 男 in the test before; the other codes tried here, 0 and 9 included, come out as
    // 女 and are not refused.
    for (const char* sex : {"2", "0", "9"}) {
        scenario(QByteArray(kGoodCard).replace("sex=1", QByteArray("sex=") + sex));
        IdentityCardFields f;
        ASSERT_TRUE(ReadIdentityCardFields(f));
        EXPECT_EQ(f.sex, "女") << sex;
    }
    // Code 98 is shown as 汉族 and the read still succeeds.
    scenario(QByteArray(kGoodCard).replace("nation=03", "nation=98"));
    IdentityCardFields f;
    ASSERT_TRUE(ReadIdentityCardFields(f));
    EXPECT_EQ(f.nationName, "汉族");

    EXPECT_EQ(IdCardReaderPort(), 1001) << "no Login.INI";
    dir.write("Login.INI", "[other]\r\nEDSFZUSB=1002\r\n");
    // The port is looked up again on each call, so a changed Login.INI takes effect without a
    // restart.
    EXPECT_EQ(IdCardReaderPort(), 1002);
    ASSERT_TRUE(ReadIdentityCardFields(f));
    // The log has grown over several reads in this test, so it is searched for the line and not
    // compared as a whole.
    EXPECT_TRUE(log().contains("SDT_OpenPort 1002"));
}

// A birth date the calendar lacks is refused with a clear message and leaves the window alone;
// fields padded with U+3000 come trimmed; a port that is no number is the default one.
TEST_F(IdCardReader, ImpossibleBirthDateFullWidthPaddingAndAPortThatIsNoNumber) {
    // Eight digits in the right form, but 30 February does not exist, so a check of length and
    // digits alone would let it through.
    scenario(QByteArray(kGoodCard).replace("birth=19800131", "birth=19990230"));
    IdentityCardFields f;
    f.name = "unchanged";
    EXPECT_FALSE(ReadIdentityCardFields(f));
    EXPECT_EQ(f.name, "unchanged");
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "身份证上的出生日期“19990230”不是有效日期，未填入读卡信息！");
    EXPECT_EQ(DialogHook::shown()[0].icon, IconError);

    // Another card of the same file, its fields filled up with U+3000.
    scenario(QByteArray("[reader]\ncard=second\n") + kGoodCard +
             "[second]\npad=fullwidth\nname=李一\nsex=2\nnation=01\nbirth=19700101\naddress=示范市一路\n"
             "id=440104197001011226\n");
    ASSERT_TRUE(ReadIdentityCardFields(f));
    EXPECT_EQ(f.name, "李一");
    EXPECT_EQ(f.address, "示范市一路");
    EXPECT_EQ(f.idNumber, "440104197001011226");
    EXPECT_EQ(f.birthDate, QDate(1970, 1, 1));

    dir.write("Login.INI", "[other]\r\nEDSFZUSB=USB1\r\n");
    EXPECT_EQ(IdCardReaderPort(), 1001);
}

// Each row makes one step of the read return the given code. Opening, finding and reading stop
// with their own message. Selecting stops on 129, while 144 and 7 let the read go on to a good
// result.
TEST_F(IdCardReader, ReaderFailuresLeaveTheWindowAndReleaseTheLibrary) {
    struct Case {
        const char* reader;
        const char* message;  // empty: the read goes on and succeeds
    } cases[] = {
        {"open=1", "error:端口打开失败，请查看参数配置是否正确！"},
        {"find=128", "error:先放置身份证！"},
        {"select=129", "error:此卡不是有效证件！"},
        {"select=144", ""},
        {"select=7", ""},
        {"read=65", "error:读卡失败！"},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        // Without this, the "unload" left by the previous case could satisfy the check at the end
        // of the loop.
        QFile::remove(dir.file("sdtapi-sim.log"));
        // The [reader] lines go in front, because kGoodCard opens its own section and a key behind
        // it would fall into [card].
        scenario(QByteArray("[reader]\n") + c.reader + "\n" + kGoodCard);
        IdentityCardFields f;
        f.name = "unchanged";
        const bool ok = ReadIdentityCardFields(f);
        if (*c.message) {
            EXPECT_FALSE(ok) << c.reader;
            EXPECT_EQ(f.name, "unchanged") << c.reader;
            ASSERT_EQ(DialogHook::shown().size(), 1) << c.reader;
            EXPECT_EQ(DialogHook::shown()[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(DialogHook::shown()[0].icon, IconError);
        } else {
            EXPECT_TRUE(ok) << c.reader;
        }
        // Checked for failed and successful reads alike, as the library must be released on both
        // ways out. With an empty log, value(-1) yields an empty string and the check fails
        // normally.
        EXPECT_EQ(log().value(log().size() - 1), "unload") << c.reader;
    }
}

TEST_F(IdCardReader, BlocksCutShortOrWithoutAResidentNumberAreNoRead) {
    // The library reports no error for these blocks; it is their content that is refused, with the
    // same message as a failed read. The third number has the full 18 characters, but a letter O
    // stands where a zero belongs, so the length alone does not decide.
    const QByteArray cases[] = {
        QByteArray(kGoodCard) + "length=70\n",                                 // the number cut off
        QByteArray(kGoodCard).replace("id=440104198001311234", "id=44010419800131"),  // two digits short
        QByteArray(kGoodCard).replace("id=440104198001311234", "id=4401041980O131123X"),
        QByteArray(kGoodCard).replace("id=440104198001311234", "id=440104800131123"),  // the old 15 digits
        QByteArray("[card]\nblock=张三\n"),
    };
    for (const QByteArray& c : cases) {
        DialogHook::clear();
        scenario(c);
        IdentityCardFields f;
        EXPECT_FALSE(ReadIdentityCardFields(f)) << c.constData();
        EXPECT_EQ(lastShown(), "error:读卡失败！") << c.constData();
    }
    scenario(QByteArray(kGoodCard).replace("id=440104198001311234", "id=44010419800131123x"));
    IdentityCardFields f;
    EXPECT_TRUE(ReadIdentityCardFields(f)) << "a check character x is a resident number";
}

TEST_F(IdCardReader, LibraryMissingUnloadableOrWithoutAnEntryPoint) {
    scenario(kGoodCard);
    QFile::remove(dir.file("libsdtapi.so"));
    IdentityCardFields f;
    EXPECT_FALSE(ReadIdentityCardFields(f));
    EXPECT_EQ(lastShown(), "不能加载sdtapi.dll，请拷贝该文件到应用程序目录下！");

    // The window gives one message for a file that is absent and for one that cannot be loaded.
    dir.write("libsdtapi.so", "not a library");
    DialogHook::clear();
    EXPECT_FALSE(ReadIdentityCardFields(f));
    EXPECT_EQ(lastShown(), "不能加载sdtapi.dll，请拷贝该文件到应用程序目录下！");

    // A library of another kind has none of the entry points.
    QFile::remove(dir.file("libsdtapi.so"));
    // QFile::copy does not overwrite, so the dummy file has to be removed first. This library does
    // load, which takes the call past loading to the lookup of the first function.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_BIN_DIR "/libSMK_DLL.so"), dir.file("libsdtapi.so")));
    IdentityCardRead read;
    // ReadIdentityCard is called directly because the exception itself is examined, and its text
    // must name the function that was not found.
    try {
        ReadIdentityCard(dir.path(), 1001, read);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("SDT_OpenPort")) << e.what();
    }
    // The result is filled in before the exception leaves the call, so a caller that catches it
    // still has the text to show.
    EXPECT_EQ(read.result, "error:SDT_OpenPort函数加载失败！");
}

}  // namespace

}  // namespace test_idcardreader
