#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "testdb.h"

#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_parametercache {

namespace {

// The system parameters of a test are its own: the table's rows are set aside and put back.
class ParameterCache : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        testdb::exec("create table kv_saved_xtcs00 as select * from XT_XTCS00; delete from XT_XTCS00");
    }
    void TearDown() override {
        testdb::exec(
            "delete from XT_XTCS00; insert into XT_XTCS00 select * from kv_saved_xtcs00;"
            " drop table kv_saved_xtcs00");
        DbTest::TearDown();
    }
};

TEST_F(ParameterCache, HoldsTheRowsOfItsSystemTrimmed) {
    testdb::exec(
        "insert into XT_XTCS00 (NAME00, VALUE0, SYXT00) values"
        " ('P_ALL', 'all', '999'), ('P_LIST', ' listed ', '4,7'), ('P_LAST', 'last', '7,4'),"
        " ('P_OTHER', 'other', '14'), ('P_SEVEN', 'seven', '7'), (' P_PADDED ', 'padded', '999')");
    const Tparameter cache("4");
    EXPECT_EQ(cache.rows().size(), 4u);
    EXPECT_EQ(cache.GetCS("P_ALL", "d"), "all");
    EXPECT_EQ(cache.GetCS("P_LIST", "d"), "listed");
    EXPECT_EQ(cache.GetCS("P_LAST", "d"), "last");
    EXPECT_EQ(cache.GetCS("P_OTHER", "d"), "d");  // "14" is not system 4
    EXPECT_EQ(cache.GetCS("P_SEVEN", "d"), "d");
    EXPECT_EQ(cache.GetCS("P_PADDED", "d"), "padded");  // the cached name is trimmed too
}

TEST_F(ParameterCache, LooksUpByTrimmedNameIgnoringCase) {
    testdb::exec(
        "insert into XT_XTCS00 (NAME00, VALUE0, SYXT00) values"
        " ('SF_UPPER', 'u', '999'), ('SF_BLANK', '   ', '999'), ('SF_EMPTY', null, '999'),"
        " ('SF_DUP', 'first', '999'), ('SF_DUP', 'second', '4')");
    const Tparameter cache("4");
    struct Case {
        const char* name;
        const char* def;
        const char* expected;
    };
    const Case cases[] = {
        {"  sf_upper ", "d", "u"},  // lower case with blanks finds the upper-case row
        {"SF_BLANK", "d", "d"},     // a blank value gives the default
        {"SF_EMPTY", "d", "d"},           {"SF_DUP", "d", "first"},  // the first row the server returned wins
        {"SF_MISSING", "  d  ", "  d  "},                            // the default comes back with its blanks
        {"SF_BLANK", "  d  ", "  d  "},
    };
    for (const Case& c : cases) EXPECT_EQ(cache.GetCS(c.name, c.def), c.expected) << c.name;
    EXPECT_EQ(cache.rows().size(), 5u);  // both rows of SF_DUP stay
}

TEST_F(ParameterCache, ReloadReplacesAndSessionLookupFallsBack) {
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0, SYXT00) values ('P_ONE', '1', '999')");
    Tparameter cache("4");
    testdb::exec("update XT_XTCS00 set VALUE0 = '2'");
    EXPECT_EQ(cache.GetCS("P_ONE", "d"), "1");  // changes are not seen until the next load
    cache.LoadParameter("4");
    EXPECT_EQ(cache.GetCS("P_ONE", "d"), "2");
    EXPECT_EQ(cache.rows().size(), 1u);

    Tparameter* saved = LoginSession.ParamCache;
    LoginSession.ParamCache = nullptr;
    EXPECT_EQ(GetCS("P_ONE", "none yet"), "none yet");
    LoginSession.ParamCache = &cache;
    EXPECT_EQ(GetCS("p_one", "none yet"), "2");
    LoginSession.ParamCache = saved;
}

}  // namespace

}  // namespace test_parametercache
