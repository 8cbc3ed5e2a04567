/*
 * Checks the registration slip printed as GBK text to a port: its layout byte for byte, the split
 * of the fee list into slots, padding counted in bytes, and the errors of a port that fails. A
 * fixture test binds LPT1 to a target, prints through it or writes with PortTextFile, and reads
 * the bytes back from a file in its own temporary folder. The binding outlives the call that sets
 * it, so it has to be in place before the print and is cleared after the test.
 */
#include "foundation/text/gbk.h"
#include "platform/porttext/porttext.h"
#include "printing/slipport.h"
#include "regsliptestutil.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

namespace test_slipport {

QString sp(int n) { return QString(n, u' '); }

TRegistrationSlipFields demoSlip() { return regsliptest::DemoSlip(); }

// A file that cannot be opened reads as empty, so a slip that was never written shows up as a
// failed comparison.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct PortFixture : ::testing::Test {
    TempFolder folder;
    // Runs before the folder member is destroyed, so no binding is left pointing into a removed
    // folder.
    void TearDown() override { ClearPortTargets(); }
    QString toFile(const QString& name = "lpt1.txt") {
        PortTarget t;
        t.kind = PortTarget::File;
        t.name = folder.file(name);
        SetPortTarget("LPT1", t);
        return t.name;
    }
};

// The stationery's columns, written out by hand: the second serial at column 17 + 8 + 34 = 59.
TEST_F(PortFixture, SlipTextIsTheStationeryLayoutByteForByte) {
    const QString path = toFile();
    PrintRegistrationSlipToPort(demoSlip());
    // Columns are counted in GBK bytes, two to a Chinese character: 张三 takes 4 bytes, and 17
    // blanks fill its 21-byte column.
    QStringList expected = {QString(), QString(), QString(), QString(), QString(),
                            sp(17) + "12345678" + sp(34) + "12345678" + sp(23) + "12345678",
                            QString(), QString(), QString(),
                            sp(96) + "挂号费:",
                            sp(9) + "张三" + sp(17) + "张三" + sp(22) + "张三" + sp(17) + "张三" + sp(15) + "  1.00元",
                            sp(96) + "诊查费:",
                            sp(9) + "2026-12-17" + sp(11) + "08:00至08:30" + sp(14) + "2026-12-17" + sp(11) +
                                "08:00至08:30" + sp(7) + "  5.00元",
                            sp(96) + "病历工本费:",
                            sp(9) + "内科门诊" + sp(13) + "李医生" + sp(20) + "内科门诊" + sp(13) + "李医生" + sp(13) +
                                "  1.00元",
                            sp(96),
                            sp(9) + "普通号" + sp(15) + "000000000002" + sp(14) + "普通号" + sp(15) + "000000000002" +
                                sp(7) + "  ",
                            sp(96),
                            sp(9) + "DEMO" + sp(17) + "7.00元" + sp(20) + "DEMO" + sp(17) + "7.00元" + sp(13) + "  ",
                            QString(), QString(), QString(), QString(), QString()};
    ASSERT_EQ(expected.size(), 24);  // the empty line of the open, then the slip's 23
    QByteArray bytes;
    for (const QString& line : expected) bytes += gbk::encode(line) + "\r\n";
    EXPECT_EQ(readAll(path), bytes);
    const QByteArray line5 = readAll(path).split('\n').value(5);
    // The first serial fills bytes 17 to 24, so a search from 26 can find nothing before the
    // second one.
    EXPECT_EQ(line5.indexOf("12345678", 26), 59);
}

TEST_F(PortFixture, FeeSlotsByTheListsShape) {
    // A slip has five slots. The seven-item list shows that the sixth item starts them afresh: f
    // and g take slots 0 and 1, and c, d and e do not stay behind. An item without a colon has no
    // label, and its whole text becomes the amount.
    struct Case {
        QString list;
        QStringList labels, amounts;
    } cases[] = {
        {"挂号费:1.00元;", {"挂号费:", "", "", "", ""}, {"1.00元", "", "", "", ""}},
        {"", {"", "", "", "", ""}, {"", "", "", "", ""}},
        {"a:1元;b:2元;c:3元;d:4元;e:5元;f:6元;g:7元;", {"f:", "g:", "", "", ""}, {"6元", "7元", "", "", ""}},
        {"杂费1.00元;挂号费:1.00元", {"", "挂号费:", "", "", ""}, {"杂费1.00元", "1.00元", "", "", ""}},
    };
    for (const Case& c : cases) {
        const auto feeSlots = SlipFeeSlots(c.list);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(feeSlots[i].label, c.labels[i]) << c.list.toStdString() << " slot " << i;
            EXPECT_EQ(feeSlots[i].amount, c.amounts[i]) << c.list.toStdString() << " slot " << i;
        }
    }
    // An empty list still writes the amount lines of two blanks.
    TRegistrationSlipFields f = demoSlip();
    f.FeeList.clear();
    const QStringList lines = RegistrationSlipTextLines(f);
    ASSERT_EQ(lines.size(), 23);
    // These indexes are one less than in the printed file, because the empty line of the open is
    // not part of this list. Without an amount the line ends in padding plus the two blanks, hence
    // at least three.
    for (int line : {9, 11, 13, 15, 17}) EXPECT_TRUE(lines[line].endsWith("   ")) << line;
    EXPECT_EQ(lines[8], sp(96));
}

TEST_F(PortFixture, WideNamesShiftTheLineAndMissingCharactersBecomeQuestionMarks) {
    const QString path = toFile();
    TRegistrationSlipFields f = demoSlip();
    f.PatientName = "欧阳娜娜娜娜娜娜娜娜娜娜";  // 24 bytes in a 21-byte column
    f.ClinicName = "内科😀";                   // a character GBK lacks: one "?" byte
    PrintRegistrationSlipToPort(f);
    const QList<QByteArray> lines = readAll(path).split('\n');
    const QByteArray name = gbk::encode(f.PatientName);
    EXPECT_TRUE(lines[10].startsWith(QByteArray(9, ' ') + name + name));  // nothing cut, no padding left
    // 内科 is 4 bytes and the question mark 1, so 16 blanks fill the 21-byte column and 李医生 stays in
    // its place.
    EXPECT_TRUE(lines[14].startsWith(QByteArray(9, ' ') + gbk::encode("内科") + "?" + QByteArray(16, ' ') +
                                     gbk::encode("李医生")));
}

TEST_F(PortFixture, OneOpenPortTakesASeriesAndTruncatesTheOldJob) {
    const QString path = toFile();
    PortTextFile old;
    old.Rewrite();
    for (int i = 0; i < 200; ++i) old.WriteLine("old job");
    old.Close();
    PortTextFile port;
    port.Rewrite();
    // WriteRegistrationSlipText writes just the slip's 23 lines; the empty line after the open is
    // the caller's to write, once for the whole series.
    port.WriteLine();
    TRegistrationSlipFields f = demoSlip();
    for (int i = 0; i < 3; ++i) {
        f.SlipSerial = QString::number(12345676 + i);
        WriteRegistrationSlipText(port, f);
    }
    port.Close();
    const QByteArray bytes = readAll(path);
    EXPECT_FALSE(bytes.contains("old job"));
    // One empty line and three slips make 70 line ends; a line left from the old job would raise
    // the count.
    EXPECT_EQ(bytes.count("\r\n"), 1 + 3 * 23);
    EXPECT_TRUE(bytes.contains("12345676") && bytes.contains("12345678"));
}

TEST_F(PortFixture, PortFailuresRaiseWithTheTargetNamed) {
    struct Case {
        const char* what;
        PortTarget target;
    };
    // The kind stays at its default here, and the name points to a path that does not exist.
    PortTarget missing;
    missing.name = folder.file("no/such/device");
    PortTarget unwritable;
    unwritable.kind = PortTarget::File;
    unwritable.name = folder.file("no-folder/slip.txt");
    PortTarget refuses;
    refuses.kind = PortTarget::File;
    refuses.name = folder.file("a.txt");
    refuses.failAtOpen = true;
    // Shares a.txt with the refused target, but this one opens and fails once 500 bytes are out.
    PortTarget midSlip = refuses;
    midSlip.failAtOpen = false;
    midSlip.failAfterBytes = 500;
    PortTarget queue;
    queue.kind = PortTarget::Cups;
    queue.name = "kavrel-no-such-queue";
    for (const Case& c : {Case{"missing device", missing}, Case{"unwritable", unwritable}, Case{"refused", refuses},
                          Case{"mid slip", midSlip}, Case{"unknown queue", queue}}) {
        SetPortTarget("LPT1", c.target);
        try {
            PrintRegistrationSlipToPort(demoSlip());
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EPortTextError& e) {
            EXPECT_TRUE(e.message().startsWith("LPT1")) << c.what;
            EXPECT_TRUE(e.message().contains(c.target.name)) << c.what << ": " << e.message().toStdString();
        }
    }
    // What was written before the failure stays in the file, exactly up to the limit.
    EXPECT_EQ(QFileInfo(midSlip.name).size(), 500);
    PortTextFile closed;
    // A port that was never opened with Rewrite refuses a line by throwing.
    EXPECT_THROW(closed.WriteLine("x"), EPortTextError);
}

TEST(PortTargets, LoginIniNamesTheTarget) {
    EXPECT_EQ(ParsePortTarget("cups:Slip").kind, PortTarget::Cups);
    EXPECT_EQ(ParsePortTarget("cups:Slip").name, "Slip");
    // The blank after the colon is trimmed; a text without a prefix, as two lines below, is taken
    // whole as the name.
    EXPECT_EQ(ParsePortTarget("file: /tmp/x.txt").name, "/tmp/x.txt");
    EXPECT_EQ(ParsePortTarget("device:/dev/usb/lp0").kind, PortTarget::Device);
    EXPECT_EQ(ParsePortTarget("/dev/lp1").name, "/dev/lp1");
    EXPECT_EQ(PadBytes("张三", 6), "张三  ");
    // Six bytes do not fit into four, and the text is returned uncut; a negative count of blanks
    // gives an empty text.
    EXPECT_EQ(PadBytes("张三四", 4), "张三四");
    EXPECT_EQ(Blanks(-3), "");
}

}  // namespace test_slipport
