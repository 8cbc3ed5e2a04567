// The card stock procedure and the visit look-up as the data module's components run them.
#include "cardfixture.h"
#include "cards/cardprocs.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"

#include <gtest/gtest.h>

namespace test_cardprocs {

using cardtest::CardTest;

// The cases run in order against one table, so later rows rely on earlier ones: the first stocks
// 2000001000001, and the identical second call must then be refused. An empty message means the
// card was accepted.
TEST_F(CardTest, StockingCards) {
    // Three calls below are accepted, but 1000001000004 already has a row that is reused, so the
    // final count is this baseline plus 2.
    const int cardsBefore = testdb::scalar("select count(*) from IC_YHXX00").toInt();
    struct Case {
        const char* card;
        const char* op;
        const char* kind;
        const char* message;
    } cases[] = {
        {"2000001000001", "0", "ALL", ""},
        {"2000001000001", "0", "ALL", "该卡已入库，不能重复入库！"},
        {"1000001000001", "8", "YB-CPUK", "该卡正在使用，不能入库！"},
        {"1000001000003", "0", "SLE4442", "该卡正在使用，不能入库！"},
        {"1000001000004", "0", "SLE4442", ""},  // a void card comes back as blank
        {"", "0", "ALL", "卡号不能为空！"},
        {"2000001000002", "X", "ALL", "入库操作类型不正确！"},
        {"2000001000002", "0", "NOSUCH", "卡类型NOSUCH不存在！"},
        {"2000001'); delete from IC_YHXX00;--", "0", "ALL", ""},
    };
    for (const Case& c : cases) {
        StoredProc& p = RunSProcICKXK(c.card, c.card, c.op, "", c.kind, c.card, "0", 1);
        EXPECT_EQ(p.YHMSG0(), QString::fromUtf8(c.message)) << c.card << " " << c.op;
    }
    // 41 characters is one past the limit. Only the second argument is long, so the refusal must
    // come from that one.
    StoredProc& p = RunSProcICKXK("X", QString(41, u'9'), "0", "", "ALL", "", "0", 1);
    EXPECT_EQ(p.YHMSG0(), "卡号不能超过40位！");

    ExecSql("Commit");
    // The coalesce is needed because null joined with || would make the whole result null; "0-0"
    // therefore proves that the patient was cleared.
    EXPECT_EQ(testdb::scalar("select ZT0000 || coalesce(BRID00::text, '-') || ICKLB0 from IC_YHXX00 where ICKH00 = '1000001000004'"), "0-0");
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where ICKH00 = '2000001''); delete from IC_YHXX00;--'"), "1");
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00").toInt(), cardsBefore + 2) << "nothing else touched";
    // The cards were committed above, so they are removed by hand. The pattern catches the quoted
    // card too, and the next statement gives the void card its state and patient again.
    testdb::exec("delete from IC_YHXX00 where ICKH00 like '2000001%'");
    testdb::exec("update IC_YHXX00 set ZT0000 = '3', BRID00 = 7 where ICKH00 = '1000001000004'");
}

TEST_F(CardTest, VisitLookUp) {
    StoredProc& p = RunSProcGetBrxx(QVariant(), "0", "000000000001");
    EXPECT_EQ(p.Text("PBRID00"), "1");
    EXPECT_EQ(p.Text("PZYGHID"), "1");
    EXPECT_EQ(p.Text("PXM0000"), "张三");
    EXPECT_EQ(p.Text("PXB0000"), "男");
    EXPECT_EQ(p.Text("PFBMC00"), "自费");
    EXPECT_EQ(p.Text("PKSMC00"), "内科门诊");
    EXPECT_EQ(p.Text("PCSRQ00"), "19800115");
    EXPECT_EQ(p.Text("PMZYE00"), "200");
    // Only the suffix is checked, since the age grows with the date while the birth date stays
    // fixed.
    EXPECT_TRUE(p.Text("PBRNL00").endsWith("岁"));

    StoredProc& q = RunSProcGetBrxx(5, "", "");
    EXPECT_EQ(q.Text("PXM0000"), "钱七");
    EXPECT_EQ(q.Text("PZYGHID"), "0") << "no registration";
    EXPECT_EQ(q.Text("PMZYE00"), "80.5");

    // The unary plus turns each lambda into a plain function pointer; without it the four would
    // have different types and the list would not compile. The third call pairs patient 2 with the
    // registration that belongs to patient 1.
    for (auto call : {+[] { RunSProcGetBrxx(QVariant(), "0", "999999999999"); },
                      +[] { RunSProcGetBrxx(99999, "", ""); },
                      +[] { RunSProcGetBrxx(2, "0", "000000000001"); },
                      +[] { RunSProcGetBrxx(QVariant(), "1", "' or 1=1 --"); }})
        EXPECT_THROW(call(), EDatabaseError);
}

}  // namespace test_cardprocs
