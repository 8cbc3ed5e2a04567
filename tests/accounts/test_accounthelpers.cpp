// The shared account routines against the database: lookups, the module right of restricted fee
// classes, the stop limit and the stored pre-settlement.
#include "accounts/accounthelpers.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/exchange.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_accounthelpers {

namespace {

// Patient 801 has an account with a balance of 80.50 and a stop limit of 10; patient 802 exists
// without one. The session reads its parameters from the fixture's own cache, so a test sets them
// without touching the database.
class Accounts : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        saved = LoginSession.ParamCache;
        LoginSession.ParamCache = &cache;
        LoginSession.OperatorId = 7;
        LoginSession.SystemCode = "4";
        LastCardDepositAmount.clear();
        testdb::exec(
            "delete from SF_BRJFB0; delete from SF_BRZHXX; delete from BM_BRXXB0 where BRID00 in (801, 802);"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00) values (801, 'R801', '甲'), (802, 'R802', '乙');"
            " insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, TYJE00) values (801, 1, 80.50, 10)");
    }
    void TearDown() override {
        // The session outlives the fixture, so the old pointer has to come back before the cache
        // is destroyed.
        LoginSession.ParamCache = saved;
        LastCardDepositAmount.clear();
        InsuranceExchangeState.clear();
        DialogHook::clear();
        DbTest::TearDown();
    }
    void param(const char* name, const char* value) {
        // Starts from an empty cache, so only the parameter set last is in force.
        cache = Tparameter();
        cache.append({name, value});
    }
    Tparameter cache;
    Tparameter* saved = nullptr;
};

TEST_F(Accounts, BalanceByRecordNumber) {
    // Three answers are kept apart: "0" for an unknown record number, a blank for a patient
    // without an account, and the balance without trailing zeros. GetPrepayBalance further down
    // goes by patient number, keeps both decimals and answers "0" where the account is missing.
    EXPECT_EQ(GetPrepayBalanceByRecordNo("NOSUCH"), "0");
    EXPECT_EQ(GetPrepayBalanceByRecordNo("R802"), " ") << "a patient without an account";
    EXPECT_EQ(GetPrepayBalanceByRecordNo("R801"), "80.5");
    // The card deposit of one movement comes off that movement's receipt only, not another
    // patient's or a later one.
    LastCardDepositAmount.set(5001, Money::parse("10"));
    // 80.50 less the card deposit of 10 noted for movement 5001. Movement 5002 and the call
    // without a movement keep the full balance.
    EXPECT_EQ(GetPrepayBalanceByRecordNo("R801", 5001), "70.5");
    EXPECT_EQ(GetPrepayBalanceByRecordNo("R801", 5002), "80.5");
    EXPECT_EQ(GetPrepayBalanceByRecordNo("R801"), "80.5");
    EXPECT_EQ(GetPrepayBalance(""), "0");
    EXPECT_EQ(GetPrepayBalance("801"), "80.50");
    EXPECT_EQ(GetPrepayBalance("802"), "0");
    EXPECT_EQ(GetBalanceAtSettlement(" "), "0");
}

TEST_F(Accounts, FirstValueOfAQuery) {
    EXPECT_EQ(QueryFirstValue("select BRXM00 from BM_BRXXB0 where BRID00 = 802"), "乙");
    EXPECT_EQ(QueryFirstValue("select BRXM00 from BM_BRXXB0 where BRID00 = -1"), "");
    // A failed statement gives "-1", while a query without rows gives an empty text.
    EXPECT_EQ(QueryFirstValue("select no_such_column from BM_BRXXB0"), "-1");
    EXPECT_EQ(QueryFirstValue("select 2 from dual"), "2") << "the session goes on after a failure";
}

TEST_F(Accounts, DepositsUpToATime) {
    testdb::exec(
        "insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, JFBZ00) values"
        " (1, 801, 1, 50, '20261201', '09:00:00', '0'), (2, 801, 1, -20, '20261202', '10:00:00', '1'),"
        " (3, 801, 1, 30, '20261203', '08:00:00', '0'), (4, 801, 2, 99, '20261201', '09:00:00', '0')");
    EXPECT_EQ(SumPrepayDeposits("", "2026120323:59:59"), "0");
    // The limit is date and time joined into one text, and a movement at exactly that moment
    // counts: 50 - 20 = 30. The 99 under fee class 2 is left out of each sum.
    EXPECT_EQ(SumPrepayDeposits("801", "2026120210:00:00"), "30");
    EXPECT_EQ(SumPrepayDeposits("801", "2026120323:59:59"), "60");
    EXPECT_EQ(SumPrepayDeposits("802", "2026120323:59:59"), "0");
    // With the parameter set for class 1 the refund of 20 no longer counts, so 50 + 30 = 80 in
    // place of 60.
    param("SF_QSJDYJJZELB", "1");
    EXPECT_EQ(SumPrepayDeposits("801", "2026120323:59:59"), "80") << "deposits only";
}

TEST_F(Accounts, RestrictedFeeClassesNeedTheModule) {
    testdb::exec(
        "delete from XT_ZBQX00 where ZBDM00 = 'VIPG'; delete from XT_YHZB00 where YGBH00 = 7;"
        " delete from XT_XTMK00 where MKDM00 in ('4VIPCZ', '4VIPTK');"
        " insert into XT_XTMK00 (XTDM00, MKDM00, MKNBMC, BZ0000) values ('4', '4VIPCZ', 'VIPCZ', '1'),"
        " ('4', '4VIPTK', 'VIPTK', '0');"
        " insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('VIPG', '4', '4VIPCZ'), ('VIPG', '4', '4VIPTK');");
    param("SF_KZMZFBBRBNTK", "2,5");
    // The restricted classes are 2 and 5. A class outside the list passes without membership; a
    // listed one needs operator 7 in group VIPG. The last case fails even inside the group,
    // because 4VIPTK is registered with BZ0000 '0'.
    struct Case {
        const char* feeClass;
        const char* module;
        bool inGroup;
        bool allowed;
    } cases[] = {
        {"12", "4VIPCZ", false, true},  // 12 is no entry "2"
        {"3", "4VIPCZ", false, true},
        {"2", "4VIPCZ", false, false},
        {"5", "4VIPCZ", true, true},
        {"2", "4VIPTK", true, false},  // a module only operator 0 holds
    };
    for (const Case& c : cases) {
        // Membership is set anew for each case. Two cases in a row want it, so the insert has to
        // bear a row that is already there.
        testdb::exec(c.inGroup ? "insert into XT_YHZB00 (YGBH00, ZBDM00) values (7, 'VIPG') on conflict do nothing"
                               : "delete from XT_YHZB00 where YGBH00 = 7");
        DialogHook::clear();
        EXPECT_EQ(CheckVipModuleRight(c.feeClass, c.module), c.allowed) << c.feeClass << c.module;
        // A refusal shows exactly one message, and a permitted class shows none.
        EXPECT_EQ(DialogHook::shown().size(), c.allowed ? 0u : 1u) << c.feeClass << c.module;
    }
    DialogHook::clear();
    CheckVipModuleRight("2", "4VIPTK");
    ASSERT_EQ(DialogHook::shown().size(), 1u);
    EXPECT_EQ(DialogHook::shown()[0].text, "VIP卡病人操作错误。请于管理员确认是否有【预交金退款】权限");
    cache = Tparameter();
    EXPECT_TRUE(CheckVipModuleRight("2", "4VIPTK")) << "unset: no class restricted";
}

// The limit starts at 10, and 20.5 added and taken away again leaves it there, so the final 1
// gives 11. The first check reads 10 because the change is still uncommitted.
TEST_F(Accounts, StopLimitMovesBySignedAmounts) {
    AdjustPrepayStopLimit(801, Money::parse("20.5"));
    EXPECT_EQ(testdb::scalar("select TYJE00 from SF_BRZHXX where BRID00 = 801"), "10") << "not committed";
    AdjustPrepayStopLimit(801, -Money::parse("20.5"));
    AdjustPrepayStopLimit(801, Money::parse("1"));
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select TYJE00 from SF_BRZHXX where BRID00 = 801"), "11");
    EXPECT_EQ(testdb::scalar("select tyje01 from VW_SF_BRZHXX where BRID00 = 801"), "11");
}

// The expected 33.01 comes from 30.005 + 5 - 2 = 33.005, rounded up at the half cent. The 100 is
// stored as it is, and the 60 in jjzfe0 enters neither figure.
TEST_F(Accounts, PresettlementKeptOnTheAccount) {
    InsuranceExchangeState.setValue("bcbxf0", "100");
    InsuranceExchangeState.setValue("grzfe0", "30.005");
    InsuranceExchangeState.setValue("dbgrzf", "5");
    InsuranceExchangeState.setValue("bjjjzf", "2");
    InsuranceExchangeState.setValue("jjzfe0", "60");
    StoreInsurancePresettlement(801);
    ExecSql("Commit");
    // Self-paid share plus the major-illness part less the health fund, rounded once.
    EXPECT_EQ(testdb::scalar("select concat_ws('|', YBYJS0, YBYZF0) from SF_BRZHXX where BRID00 = 801"), "100.00|33.01");
    EXPECT_EQ(testdb::scalar("select SF_SF_YBFYJS(1,0,0,0,0,0.004,0,0.001,1.008,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,'1','1')"),
              "1.01");
}

}  // namespace

}  // namespace test_accounthelpers
