// The charge request: the rows by the parameters, and request.txt as the interface program reads it.
#include "insurance/chargerequest.h"
#include "insurancefixture.h"

#include "foundation/text/gbk.h"

#include <QFile>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace test_chargerequest {

using namespace insurance_fixture;

namespace {

// Checks how charge rows become request lines, and how those lines reach request.txt. The helper
// row() makes an input row and describe() flattens a built line for comparison; parameters set
// before a call choose the rules that BuildChargeRequestLines applies. The later tests go through
// WriteChargeRequest, which also stores the request in temporary tables within the caller's open
// transaction. They therefore roll back after a request, and read through a separate connection to
// see what was really committed.
TChargeRequestRow row(const char* name, const char* price, const char* qty, const char* amount, const char* flag = "Y",
                      const char* ceiling = "0") {
    TChargeRequestRow r;
    r.itemId = "101";
    r.name = QString::fromUtf8(name);
    r.price = Money::parse(price);
    r.quantity = Quantity::parse(qty);
    r.amount = Money::parse(amount);
    r.insuredFlag = flag;
    r.ceiling = Money::parse(ceiling);
    r.insuranceCode = "YB101";
    r.invoiceItemName = "西药费";
    r.invoiceItemCode = "01";
    r.sourceKind = "0";
    return r;
}

// Price and amount are printed with two decimals, so a price of 3.333 compares as 3.33.
QString describe(const TChargeRequestLine& l) {
    return QStringList{l.code, l.insured, l.price.toString(2), l.quantity.toString(), l.amount.toString(2)}.join('|');
}

class ChargeRequest : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        testdb::exec(
            "delete from SF_MZSF00_YBJK; delete from BM_SFCFMX_TEMP00; delete from BM_SFCF00_TEMP00;"
            " delete from SF_BRXXB0 where BRID00 = 901; delete from BM_BRXXB0 where BRID00 = 901;"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00) values (901, 'L901', '甲', 3, 'A');"
            " insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, BXLB00) values (9901, 'G9901', 901, to_char(current_date, 'YYYYMMDD'), '普通')");
        visit.patientId = 901;
        visit.visitId = 9901;
        visit.registrationNo = "G9901";
        visit.cardNo = "YB901";
        visit.personNo = "P901";
        visit.insuranceRegSerial = "MZ0001";
        visit.insuranceName = "市医保中心";
        fixtureRowsOnMainUnit = true;
    }
    // Tests change this visit freely; the framework builds a new fixture object for each test, so
    // no change carries over.
    TChargeRequestVisit visit;
};

TEST_F(ChargeRequest, RowsByTheRules) {
    // A price above its ceiling gives two lines: at 30 with ceiling 20 and quantity 2, the insured
    // part is 20 x 2 = 40 and the excess 10 x 2 = 20. Amounts are worked out from unrounded
    // prices: 1.115 x 3 = 3.345 becomes 3.35, and with 6.66 this keeps the total of 10.01, where
    // 1.12 x 3 = 3.36 would be a cent over. With SF_YBDJSLJE on, 3.33 x 3 = 9.99 misses 10, so the
    // line goes as 10 x 1; 3.333 x 3 rounds to 10.00 and stays.
    struct Case {
        const char* name;
        TChargeRequestRow r;
        QList<std::pair<const char*, const char*>> params;
        QStringList expected;
    } cases[] = {
        {"above its ceiling: split", row("药", "30", "2", "60", "Y", "20"), {}, {"YB101|Y|20.00|2|40.00", "99000000000001|N|10.00|2|20.00"}},
        {"the excess keeps the code", row("药", "30", "2", "60", "Y", "20"), {{"SF_FYBXMSFSYYBBH", "Y"}},
         {"YB101|Y|20.00|2|40.00", "YB101|N|10.00|2|20.00"}},
        {"parts rounded once", row("药", "3.335", "3", "10.01", "Y", "1.115"), {}, {"YB101|Y|1.12|3|3.35", "99000000000001|N|2.22|3|6.66"}},
        {"a ceiling of 0", row("药", "30", "2", "60", "Y", "0"), {}, {"YB101|Y|30.00|2|60.00"}},
        {"a ceiling at the price", row("药", "30", "2", "60", "Y", "30"), {}, {"YB101|Y|30.00|2|60.00"}},
        {"not insured: never split", row("药", "30", "2", "60", "N", "20"), {}, {"YB101|N|30.00|2|60.00"}},
        {"split switched off", row("药", "30", "2", "60", "Y", "20"), {{"SF_SFXMCGSXSFCF", "N"}}, {"YB101|Y|30.00|2|60.00"}},
        {"amount sent as price", row("药", "3.33", "3", "10"), {{"SF_YBDJSLJE", "Y"}}, {"YB101|Y|10.00|1|10.00"}},
        {"cents agree", row("药", "3.333", "3", "10"), {{"SF_YBDJSLJE", "Y"}}, {"YB101|Y|3.33|3|10.00"}},
        {"a negative quantity", row("药", "5", "-2", "-10", "Y", "3"), {}, {"YB101|Y|3.00|-2|-6.00", "99000000000001|N|2.00|-2|-4.00"}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a switch set by one case does not decide the next.
        params.clear();
        param("SF_SFXMYBJK", "Y");
        for (const auto& [n, v] : c.params) param(n, v);
        // A copy, because the builder writes into the rows it is given: it fills blank cells, as
        // the last check of this test shows.
        QList<TChargeRequestRow> rows{c.r};
        QStringList got;
        for (const auto& l : BuildChargeRequestLines(rows, visit)) got << describe(l);
        EXPECT_EQ(got, c.expected) << c.name;
    }
    params.clear();
    param("SF_SFXYBFSJMJE", "N");
    TChargeRequestRow reduced = row("药", "10", "1", "10");
    // With SF_SFXYBFSJMJE at N the reduction is taken off the amount sent: 10 - 2.5 = 7.5.
    reduced.reduction = Money::parse("2.5");
    TChargeRequestRow blank = row("不发送", "1", "1", "1");
    // A single space and not an empty string, so the builder has to trim the id before it decides
    // to leave the row out.
    blank.itemId = " ";
    TChargeRequestRow plain = row("", "1", "1", "1");
    plain.insuranceCode.clear();
    // For this source kind the line carries sourceItemCode as its item id, in place of the 101 set
    // by row(). The cleared insurance code makes the line fall back to the general code.
    plain.sourceKind = "1";
    plain.sourceItemCode = "YJ77";
    visit.catalogueRestriction = 0;
    QList<TChargeRequestRow> rows{reduced, blank, plain};
    rows[2].insuredFlag = "N";
    const auto lines = BuildChargeRequestLines(rows, visit);
    // The blank row in the middle is dropped, so lines[1] is built from rows[2].
    ASSERT_EQ(lines.size(), 2) << "a blank item id takes no part";
    EXPECT_EQ(lines[0].amount, Money::parse("7.5"));
    EXPECT_EQ(lines[1].code, "99000000000001");
    EXPECT_EQ(lines[1].insured, "Y") << "no catalogue restriction";
    EXPECT_EQ(lines[1].itemId, "YJ77");
    EXPECT_EQ(lines[1].doctor, "系统用户");
    EXPECT_EQ(rows[2].spec, "次") << "blank cells filled as the window shows them";
}

TEST_F(ChargeRequest, ItemNamesCutOnGbkBytes) {
    // 49 single bytes, five characters of two bytes and one more byte make 60. A cut at 50 would
    // split the first two-byte character, so the result stops at 49.
    const QString sixty = QString(49, u'a') + QString(5, u'药') + "b";  // byte 50 starts a character
    EXPECT_EQ(gbk::byteLength(sixty), 60);
    EXPECT_EQ(CutToByteLength(sixty, 50), QString(49, u'a'));
    // Here 48 + 2 fills the 50 bytes exactly, so the first wide character stays and the second
    // goes.
    EXPECT_EQ(CutToByteLength(QString(48, u'a') + "药药", 50), QString(48, u'a') + "药");
    EXPECT_EQ(CutToByteLength("短", 50), "短");
    // A name outside GBK still fits its bytes: the character goes as "?".
    QList<TChargeRequestRow> rows{row("", "1", "1", "1")};
    // With the replacement counted as one byte, the name is 49 + 1 + 1 = 51 bytes, just over the
    // limit, so the cut has to reckon with the bytes as they are written.
    rows[0].insuranceName = QString(49, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + "x";
    const auto lines = BuildChargeRequestLines(rows, visit);
    EXPECT_LE(gbk::byteLength(lines[0].name), 50);
}

TEST_F(ChargeRequest, TheRequestFile) {
    param("SF_SFCLYBJKDFS", "Y");
    QList<TChargeRequestRow> rows{row("阿莫西林", "30", "2", "60", "Y", "20"), row("检查", "15", "1", "15", "N")};
    rows[1].invoiceItemName = "检查费";
    rows[1].doctor = "李医生";
    TChargeRequestResult result;
    ASSERT_TRUE(WriteChargeRequest(visit, rows, result));
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.operation, "门诊收费_门诊收费");
    // Two rows give three lines: the first is split at its ceiling into 40 insured and 20 not
    // insured, and the uninsured check adds 15. The section totals below follow from this, 40
    // under [yb0000], 15 and 20 under [fyb000].
    EXPECT_EQ(result.rowCount, 3);
    const QStringList lines = readGbkLines(file("request.txt"));
    const QStringList head{"[mzsf]", "request=TRUE", "id0000=P901", "cardno=YB901", "mzlsh0=MZ0001", "bqbm00=",
                           "cfxms0=3", "bcsfcs=1", "[yb0000]", "西药费=40", "[fyb000]", "检查费=15", "西药费=20", "[mzsfmx]"};
    // Each of the three lines takes ten lines of the file after the head. The checks below read
    // the first block at offset 0 and the third at offset 20; the excess part lies between them.
    ASSERT_GE(lines.size(), head.size() + 30);
    EXPECT_EQ(lines.mid(0, head.size()), head);
    EXPECT_EQ(lines.mid(head.size(), 10),
              QStringList({"YB101", "Y", "西药费", "阿莫西林", "次", "次", "20", "2", "40", "系统用户"}));
    EXPECT_EQ(lines.mid(head.size() + 20, 10),
              QStringList({"YB101", "N", "检查费", "检查", "次", "次", "15", "1", "15", "李医生"}));
    EXPECT_EQ(readGbkLines(file("request_ycjl.txt")), lines) << "the exception record's copy";
    EXPECT_EQ(LoginIniSettings.ReaderInInterface, "1");
    // Read through the test's own connection, which cannot see the uncommitted rows of the main
    // one; a count above 0 would mean that the writer had committed.
    EXPECT_EQ(testdb::scalar("select count(*) from BM_SFCFMX_TEMP00"), "0") << "the caller's unit";
    ExecSql("RollBack");

    // A maternity visit's sections; a railway patient's request without amounts; a pre-settlement.
    testdb::exec("update SF_BRXXB0 set BXLB00 = '生育' where GHID00 = 9901");
    visit.railway = true;
    visit.presettlement = true;
    ASSERT_TRUE(WriteChargeRequest(visit, rows, result));
    const QStringList pre = readGbkLines(file("request.txt"));
    EXPECT_EQ(pre[0], "[symzsfyjs]");
    EXPECT_FALSE(pre.contains("[yb0000]"));
    EXPECT_TRUE(pre.contains("[symzsfmx]"));
    EXPECT_EQ(result.operation, "门诊收费_门诊收费预结算");
    ExecSql("RollBack");
}

// Request rows of earlier days go before a request is built, in a short unit of its own: gone even
// when the request's unit is rolled back, and the rows another desk is deleting are skipped, not
// waited for.
TEST_F(ChargeRequest, DayOldRowsArePurgedWithoutTheCallersUnit) {
    // One row old enough to go, one equally old that the other desk will hold, and one of an hour
    // ago that has to stay. The negative ids fix the order of the final check.
    testdb::exec("delete from BM_SFCFMX_TEMP00; delete from BM_SFCF00_TEMP00;"
                 "insert into BM_SFCFMX_TEMP00 (ID0000, XH0000, XMMC00, JLSJ00) values"
                 " (-1, 1, 'old', localtimestamp(0) - interval '2 days'), (-2, 1, 'held', localtimestamp(0) - interval '2 days'),"
                 " (-3, 1, 'today', localtimestamp(0) - interval '1 hour');"
                 "insert into BM_SFCF00_TEMP00 (ID0000, NAME00, VALUE0, BZ0000, JLSJ00) values"
                 " (-1, 'old', 1, 'Y', localtimestamp(0) - interval '2 days')");
    DbConnection other(QStringLiteral("kvtest_other_desk"), DbConnection::Mode::Transactional);
    other.open(testdb::params());  // another desk, in the middle of deleting one old row
    DbQuery o(&other);
    o.SetSql("delete from BM_SFCFMX_TEMP00 where ID0000 = -2");
    // Left uncommitted, so the other connection keeps its lock on the row while the request is
    // written.
    o.ExecSQL();
    QList<TChargeRequestRow> rows{row("阿莫西林", "30", "2", "60", "Y")};
    TChargeRequestResult result;
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(WriteChargeRequest(visit, rows, result));
    // A purge that waited for the locked row would use up the whole lock timeout, so finishing
    // sooner shows that the row was skipped.
    EXPECT_LT(t.elapsed(), dm().ShortLockTimeoutMs) << "no wait for the other desk";
    ExecSql("RollBack");
    other.rollback();
    // The request's own rows went with the rollback, yet the old row is still gone. The held row
    // is back because the other desk undid its delete; ordered by id, -3 comes before -2.
    EXPECT_EQ(testdb::scalar("select string_agg(XMMC00, ',' order by ID0000) from BM_SFCFMX_TEMP00"), "today,held");
    EXPECT_EQ(testdb::scalar("select count(*) from BM_SFCF00_TEMP00"), "0");
    other.close();
    // The two remaining rows are committed, so no rollback would remove them for the tests that
    // follow.
    testdb::exec("delete from BM_SFCFMX_TEMP00");
}

TEST_F(ChargeRequest, StopsBeforeAnythingIsSent) {
    QList<TChargeRequestRow> none{row("空", "1", "1", "1")};
    // Without an item id the only row takes no part, which leaves a request with no lines.
    none[0].itemId.clear();
    TChargeRequestResult result;
    DialogHook::clear();
    EXPECT_FALSE(WriteChargeRequest(visit, none, result));
    EXPECT_FALSE(result.written);
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().text, "医保接口文件生成错误,原因:没有查找到满足条件的病人费用信息!");
    EXPECT_FALSE(QFile::exists(file("request.txt")));

    // The line builder accepts a negative quantity, as RowsByTheRules shows; it is the writer that
    // refuses this request, before a file exists.
    QList<TChargeRequestRow> refund{row("退药", "5", "-1", "-5")};
    DialogHook::clear();
    EXPECT_FALSE(WriteChargeRequest(visit, refund, result));
    // An ASSERT, since the next line reads the first message and would run past the end of an
    // empty list.
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_TRUE(DialogHook::shown()[0].text.contains("数量为负数")) << DialogHook::shown()[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(file("request.txt")));
    ExecSql("RollBack");
}

}  // namespace

}  // namespace test_chargerequest
