// The blacklist and self-pay marks: one row per patient and mark, switched afterwards; written in
// the caller's unit or in a unit of their own.
#include "dictionaries/patientmarks.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_patientmarks {

// Runs the mark routines against the test database and checks what they leave in BM_TYZD00. Each
// test calls a routine, then compares the patient's stored rows, read through testdb, with a short
// expected text. The routines and ExecSql share one session, while testdb reads from another, so a
// row shows up in rows() only once it is committed. Tests keep apart by patient number: 3, 4 and
// 5.
class MarksTest : public DbTest {
protected:
    void TearDown() override {
        // The marks are committed, so no rollback would remove them. A test that uses a further
        // patient number has to add it here.
        testdb::exec("delete from BM_TYZD00 where BH0000 in ('3', '4', '5')");
        DbTest::TearDown();
    }
    // Joins flags, name and sex of each matching row, with a comma between rows, so a duplicate
    // would break the comparison. No row gives '-'. In "01王五男" the second digit is YXBZ00, 1 while
    // the mark is in force.
    static QString rows(const char* brid, const QString& mark) {
        return testdb::scalar(QStringLiteral("select coalesce(string_agg(concat(XTBZ00, YXBZ00, MC0000, BZ0000), ','), '-')"
                                             " from BM_TYZD00 where BH0000 = '%1' and ZDMC00 = '%2'")
                                  .arg(QString::fromLatin1(brid), mark));
    }
};

TEST_F(MarksTest, BlacklistInsertsOnceAndSwitches) {
    SetBlacklistMark("3", "王五", "男", "0");
    EXPECT_EQ(rows("3", BlacklistMarkName), "-") << "0 without a mark writes nothing";
    EXPECT_EQ(GetBlacklistMark("3", "0"), 0);

    SetBlacklistMark("3", "王五", "男", "1");
    EXPECT_EQ(rows("3", BlacklistMarkName), "01王五男") << "committed by the routine itself";
    SetBlacklistMark("3", "王五", "男", "0");
    EXPECT_EQ(rows("3", BlacklistMarkName), "00王五男");
    EXPECT_NE(GetBlacklistMark("3", "0"), 0) << "flag 0 sees a mark out of force";
    EXPECT_EQ(GetBlacklistMark("3", "1"), 0);
    SetBlacklistMark("3", "王五", "男", "1");
    EXPECT_EQ(rows("3", BlacklistMarkName), "01王五男") << "switched, never a second row";
    EXPECT_EQ(GetBlacklistMark("3", "1"), 1);
}

TEST_F(MarksTest, SelfPayMarkAddAndEdit) {
    SetSelfPayInsuredMark("4", "赵六", "女", "EDIT", "1");
    EXPECT_EQ(rows("4", SelfPayInsuredMarkName), "-") << "EDIT without a mark";
    SetSelfPayInsuredMark("4", "赵六", "女", "ADD", "0");
    EXPECT_EQ(rows("4", SelfPayInsuredMarkName), "10赵六女");
    SetSelfPayInsuredMark("4", "赵六", "女", "ADD", "1");
    EXPECT_EQ(rows("4", SelfPayInsuredMarkName), "10赵六女") << "ADD leaves an existing row, even one out of force";
    EXPECT_EQ(CountSelfPayInsuredMark("4", "0"), 1);
    EXPECT_EQ(CountSelfPayInsuredMark("4", "1"), 0);
    SetSelfPayInsuredMark("4", "赵六", "女", "EDIT", "1");
    EXPECT_EQ(CountSelfPayInsuredMark("4", "1"), 1);
    // The value is 0 so that a mode wrongly treated as EDIT would drop the count from 1 to 0.
    SetSelfPayInsuredMark("4", "赵六", "女", "OTHER", "0");
    EXPECT_EQ(CountSelfPayInsuredMark("4", "1"), 1);
}

TEST_F(MarksTest, CallerUnitKeepsTheCommitAndTheErrors) {
    // In the caller's unit: nothing is committed until the caller does, and a rollback takes the
    // mark with the caller's other writes.
    ExecSql("update BM_BRXXB0 set BRDH00 = 'marked' where BRID00 = 5");
    SetBlacklistMark("5", "钱七", "男", "1", MarkUnit::Caller);
    SetSelfPayInsuredMark("5", "钱七", "男", "ADD", "1", MarkUnit::Caller);
    EXPECT_EQ(rows("5", BlacklistMarkName), "-") << "not visible to another session yet";
    ExecSql("RollBack");
    EXPECT_EQ(testdb::scalar("select coalesce(BRDH00, '-') from BM_BRXXB0 where BRID00 = 5"), "-");
    EXPECT_EQ(rows("5", BlacklistMarkName), "-");
    EXPECT_EQ(rows("5", SelfPayInsuredMarkName), "-");

    // The same call as before, now ended by Commit, so only the missing commit kept the row hidden
    // above.
    SetBlacklistMark("5", "钱七", "男", "1", MarkUnit::Caller);
    ExecSql("Commit");
    EXPECT_EQ(rows("5", BlacklistMarkName), "01钱七男");

    // A failing write reaches the caller in its unit; alone it is rolled back without a message.
    const QString tooLong(300, u'名');
    EXPECT_THROW(SetSelfPayInsuredMark("5", tooLong, "男", "ADD", "1", MarkUnit::Caller), EDatabaseError);
    // PostgreSQL refuses further statements in a failed transaction until it is rolled back, so
    // the next call needs this first.
    ExecSql("RollBack");
    EXPECT_NO_THROW(SetSelfPayInsuredMark("5", tooLong, "男", "ADD", "1"));
    EXPECT_EQ(rows("5", SelfPayInsuredMarkName), "-");
}

}  // namespace test_patientmarks
