// The invoicing library layer against the simulated library: buffers and lengths it reports, the
// tickets it issues, and the loader when the file or a function is missing.
#include "platform/kpjk/kpjk.h"
#include "foundation/text/gbk.h"
#include "testdb.h"

#include <QFile>
#include <gtest/gtest.h>
#include <cstdlib>

namespace test_kpjk {
namespace {

// The variable names a folder, not a file: the simulated library looks there for kpjk-sim.ini.
// Path and variable are process-wide, so TearDown resets both.
class KpjkLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KAVREL_KPJK_DIR", QFile::encodeName(dir.path()).constData(), 1);
        SetKpjkLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libKpJk.so"));
    }
    void TearDown() override {
        SetKpjkLibraryPath(QString());
        unsetenv("KAVREL_KPJK_DIR");
    }
    void scenario(const QByteArray& text) { dir.write("kpjk-sim.ini", text); }
    TempFolder dir;
};

TEST_F(KpjkLibrary, RepliesAreCutToTheirBuffersAndDecodedSafely) {
    struct Case {
        const char* scenario;
        int bytes;  // GBK bytes of the reply taken; -1: the library's whole answer
    } cases[] = {
        {"[scenario]\nreply=overlong\n", KPJK_ISSUE_REPLY_LEN},
        {"[scenario]\nlength=negative\n", 0},
        {"[scenario]\nlength=huge\n", -1},
        {"[scenario]\nreply=nongbk\n", -1},
    };
    // The scenario is written before PConnect, so each row connects with its own settings in
    // place.
    for (const Case& c : cases) {
        scenario(c.scenario);
        ASSERT_EQ(kpjk::PConnect(), 1);
        // The text has no ticket head, so no ticket is used up and the full answer is a known
        // refusal that the uncut rows can be checked against.
        const QString reply = kpjk::PZrPj(QStringLiteral("not an invoice"), 1, QStringLiteral("MZ01"));
        // The limit counts GBK bytes, and a Chinese character takes two of them, so the length of
        // the QString would come out too small. A negative length must give an empty reply.
        if (c.bytes >= 0) EXPECT_EQ(gbk::encode(reply).size(), c.bytes) << c.scenario;
        else EXPECT_TRUE(reply.startsWith(QStringLiteral("转入失败:缺少票据头"))) << c.scenario;
    }
}

TEST_F(KpjkLibrary, CurrentTicketIsIssuedOnceAndVoidedOnce) {
    // Start 77 padded to width 5 gives 00077.
    scenario("[tickets]\nstart=77\nwidth=5\n");
    ASSERT_EQ(kpjk::PConnect(), 1);
    EXPECT_EQ(kpjk::PGetCurPh(QStringLiteral("MZ01")), "00077");
    const QString text = QStringLiteral("<&票据><&票据头>姓名=张三\t</&票据头><&收费项目>收费项目=1\t金额=2.00\t"
                                        "</&收费项目></&票据>");
    EXPECT_TRUE(kpjk::PZrPj(text, 1, QStringLiteral("MZ01")).contains(QStringLiteral("成功")));
    // The same shown ticket a second time: taken already.
    EXPECT_FALSE(kpjk::PZrPj(text, 1, QStringLiteral("MZ01")).contains(QStringLiteral("成功")));
    // Asking again is what moves on to the next ticket. Until then a second invoice meets the used
    // number 77 and is refused.
    EXPECT_EQ(kpjk::PGetCurPh(QStringLiteral("MZ01")), "00078");

    // The number is given with eight digits although it was shown as 00077, so the match does not
    // depend on the padding. Ticket 78 below has been shown but not issued, and cannot be voided.
    EXPECT_TRUE(kpjk::PDelPj(QStringLiteral("票据类型=MZ01|票据号=00000077")).contains(QStringLiteral("成功")));
    EXPECT_FALSE(kpjk::PDelPj(QStringLiteral("票据类型=MZ01|票据号=00000077")).contains(QStringLiteral("成功")));
    EXPECT_FALSE(kpjk::PDelPj(QStringLiteral("票据类型=MZ01|票据号=00000078")).contains(QStringLiteral("成功")));
}

TEST_F(KpjkLibrary, MalformedInvoiceTextsAreRefused) {
    ASSERT_EQ(kpjk::PConnect(), 1);
    const QString head = QStringLiteral("<&票据><&票据头>");
    const QString tail = QStringLiteral("</&票据头><&收费项目>收费项目=1\t金额=2.00\t</&收费项目></&票据>");
    // Each text breaks one rule of the format, while the rest stays as in the accepted invoice at
    // the end of the test.
    const QString bad[] = {
        head + QStringLiteral("姓名=张\t三\t") + tail,           // a tab inside a value
        head + QStringLiteral("姓名=<&张三\t") + tail,           // a tag inside a value
        head + QStringLiteral("姓名=张三") + tail,               // no tab after the last field
        QStringLiteral("<&票据头>姓名=张三\t") + tail,           // no opening tag
    };
    for (const QString& t : bad) {
        // A fresh current ticket for each try makes sure that a refusal comes from the text and
        // not from a ticket already taken.
        kpjk::PGetCurPh(QStringLiteral("MZ01"));
        EXPECT_FALSE(kpjk::PZrPj(t, 1, QStringLiteral("MZ01")).contains(QStringLiteral("成功"))) << t.toStdString();
    }
    // The same head and tail with a well-formed field go through, which shows that the refusals
    // above were due to the malformed parts.
    kpjk::PGetCurPh(QStringLiteral("MZ01"));
    EXPECT_TRUE(kpjk::PZrPj(head + QStringLiteral("姓名=张三\t") + tail, 1, QStringLiteral("MZ01"))
                    .contains(QStringLiteral("成功")));
}

TEST_F(KpjkLibrary, MissingFileOrFunction) {
    // Setting a path that leads nowhere does not throw. The error comes with the first call that
    // needs the library.
    SetKpjkLibraryPath(dir.file("libKpJk.so"));
    EXPECT_THROW(kpjk::PConnect(), EKpjkLibraryError);
    // This library exists but has no PConnect, so the message must name the function, which tells
    // this failure from a missing file.
    SetKpjkLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libPJDY.so"));
    try {
        kpjk::PConnect();
        FAIL() << "no such function";
    } catch (const EKpjkLibraryError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("PConnect")));
    }
}

}  // namespace
}  // namespace test_kpjk
