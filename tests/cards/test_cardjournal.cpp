// The card-business journal: each card desk entry adds its row in its own unit (a refusal or a
// rollback leaves none), with the code the card statistics count.
#include "cardfixture.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"

#include <gtest/gtest.h>

namespace test_cardjournal {

using cardtest::CardTest;

QString q(const QString& sql) { return testdb::scalar(sql); }

// The journal rows of a card: code, operator and amount of each, in order.
QString journal(const QString& card) {
    return q("select coalesce(string_agg(concat(YWCZ00, ':', YGBH00, ':', FSJE00), ',' order by YWLSH0), '') from IC_YWLS00"
             " where ICKH00 = '" + card + "'");
}

StoredProc run(StoredProc p) {
    dm().ExecProc(p);
    return p;
}

TEST_F(CardTest, EveryCardBusinessWritesItsJournalRow) {
    // stocking: a hospital card and another hospital's card
    StoredProc stock = run(StoredProc("SP_SF_ICKRK0_REG000")
                               .In("P_ICKNBH", "3000001074001").In("P_ICKH00", "3000001074001").In("P_YWCZ00", "0")
                               .In("P_ICKMM0", "").In("P_KLDH00", "SLE4442").In("P_KMH000", "").In("P_SFDM00", "")
                               .In("P_YGBH00", 1).Messages());
    ASSERT_EQ(stock.YHMSG0(), "");
    StoredProc outside = run(StoredProc("SP_SF_ICKRK0_REG000")
                                 .In("P_ICKNBH", "3000001074002").In("P_ICKH00", "3000001074002").In("P_YWCZ00", "9")
                                 .In("P_ICKMM0", "").In("P_KLDH00", "SLE4442").In("P_KMH000", "").In("P_SFDM00", "")
                                 .In("P_YGBH00", 1).Messages());
    ASSERT_EQ(outside.YHMSG0(), "");
    // a refused stocking writes nothing
    StoredProc again = run(StoredProc("SP_SF_ICKRK0_REG000")
                               .In("P_ICKNBH", "3000001074001").In("P_ICKH00", "3000001074001").In("P_YWCZ00", "0")
                               .In("P_ICKMM0", "").In("P_KLDH00", "SLE4442").In("P_KMH000", "").In("P_SFDM00", "")
                               .In("P_YGBH00", 1).Messages());
    EXPECT_EQ(again.YHMSG0(), "该卡已入库，不能重复入库！");
    ExecSql("Commit");
    EXPECT_EQ(journal("3000001074001"), "0:1:0.00");
    EXPECT_EQ(journal("3000001074002"), "9:1:0.00");
    EXPECT_EQ(q("select YWCZBZ from VW_SF_ICYWLS where ICKH00 = '3000001074002'"), "外院卡登记 ");

    // a valid demo card: lost, restored, voided, then collected (no deposit to pay back)
    const QString card = "1000001000001";
    const QString before = journal(card);
    for (const char* code : {"3", "6", "4"}) {
        StoredProc p = run(StoredProc("SP_SF_ICK000_REG000").In("AS_ICKH00", card).In("AD_CZY000", 1).In("AS_CZBZ00", code).Messages());
        ASSERT_EQ(p.YHMSG0(), "") << code;
    }
    // a refused change of state adds nothing
    StoredProc refused = run(StoredProc("SP_SF_ICK000_REG000").In("AS_ICKH00", card).In("AD_CZY000", 1).In("AS_CZBZ00", "3").Messages());
    EXPECT_NE(refused.YHMSG0(), "");
    ExecSql("Commit");
    EXPECT_EQ(journal(card), (before.isEmpty() ? QString() : before + ",") + "3:1:0.00,6:1:0.00,4:1:0.00");
    EXPECT_EQ(q("select BRID00 from IC_YWLS00 where ICKH00 = '" + card + "' and YWCZ00 = '4'"), "1") << "the holder kept";

    testdb::RightsGiven stockKeeper("SFY", {"Action_card_YNKRK"});
    StoredProc collect = run(StoredProc("SP_SF_SXKHS0_HSREG0").In("AS_ICKH00", card).In("AD_CZY000", 1).In("AS_CZYXM0", "演示收费员")
                                 .In("AD_CZYKS0", 1001).Messages());
    ASSERT_EQ(collect.YHMSG0(), "");
    ExecSql("Commit");
    EXPECT_TRUE(journal(card).endsWith(",5:1:0.00")) << journal(card).toStdString();

    // a change: the old card taken back, the new one sold
    StoredProc change = run(StoredProc("SP_SF_ICK000_CHANGE")
                                .In("AS_ICKH00", "3000001074001").In("AD_BRID00", 2).In("AS_OLDKH0", "1000001000002")
                                .In("AD_CZY000", 1).In("AS_CZYXM0", "演示收费员").In("AD_CZYKS0", 1001).In("AS_CARDBZ", "1")
                                .In("AS_CZBZ00", "").In("AS_YBZHYE", 0).Out("AD_JZDH00").Messages());
    ASSERT_EQ(change.YHMSG0(), "");
    ExecSql("Commit");
    EXPECT_EQ(journal("1000001000002").right(8), "D:1:0.00");
    EXPECT_EQ(journal("3000001074001"), "0:1:0.00,1:1:0.00");
    // a change rolled back leaves no row
    StoredProc undone = run(StoredProc("SP_SF_ICK000_CHANGE")
                                .In("AS_ICKH00", "3000001074002").In("AD_BRID00", 2).In("AS_OLDKH0", "3000001074001")
                                .In("AD_CZY000", 1).In("AS_CZYXM0", "演示收费员").In("AD_CZYKS0", 1001).In("AS_CARDBZ", "1")
                                .In("AS_CZBZ00", "").In("AS_YBZHYE", 0).Out("AD_JZDH00").Messages());
    EXPECT_EQ(undone.YHMSG0(), "");
    ExecSql("RollBack");
    EXPECT_EQ(journal("3000001074002"), "9:1:0.00");
    EXPECT_EQ(journal("3000001074001"), "0:1:0.00,1:1:0.00");

    testdb::exec("delete from IC_YWLS00 where ICKH00 like '3000001074%' or ICKH00 in ('1000001000001', '1000001000002')");
    testdb::exec("delete from IC_YHXX00 where ICKH00 like '3000001074%'");
    testdb::exec("update IC_YHXX00 set ZT0000 = '1', ICKJE0 = null, HSCZY0 = null, HSRQ00 = null, HSSJ00 = null, BZ0000 = null"
                 " where ICKH00 in ('1000001000001', '1000001000002')");
}

}  // namespace test_cardjournal
