/*
 * Checks the clinic number tables kept in SF_YSGHHB, from the texts typed in the dialog to the
 * stored rows. An entry goes through CheckNumberTableEntry, which also fills blank counts, and
 * then through TNumberTables::Save with "1" to add, "2" to edit or "3" to delete. The first two
 * tests need no database; the others read the effect back through testdb and the messages through
 * DialogHook. The database tests share the days from 2030-01-01 on, which the fixture empties
 * before and after each one.
 */
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/dbgrid.h"
#include "registration/numbertable.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <thread>

namespace test_numbertable {

namespace {

// The baseline that passes the check. Both quotas are 10, so lowering just the total to 9 already
// puts the appointment quota above it. The used counts stay blank to show what the check makes of
// them.
TNumberTableEntry validEntry() {
    TNumberTableEntry e;
    e.deptId = "2101";
    e.deptName = "呼吸内科";
    e.doctorId = "201";
    e.doctorName = "张伟";
    e.category = "普通门诊";
    e.room = "呼吸内科一诊室";
    e.date = "20300301";
    e.start = "08:00:00";
    e.end = "12:00:00";
    e.quota = "10";
    e.apptQuota = "10";
    e.used = "";
    e.usedAppt = "";
    return e;
}

// Each case changes one field of the valid entry, so the field named in the refusal shows which
// rule fired. Limits are inclusive: 10 used of 10 saves, 11 is refused. The detail must add up to
// the appointment quota of 10, so "3,3,4" saves, "3,3" gives 6 and is refused, and an empty part
// is refused as malformed before any sum counts. A blank detail is accepted.
TEST(NumberTableEntry, CountsAndDetailAreCheckedInTheDialogsOrder) {
    struct Case {
        const char* field;
        const char* value;
        const char* refusedOn;  // "" saves
        const char* message;
    };
    const Case cases[] = {
        {"detail", "3,3,4", "", ""},
        {"detail", "", "", ""},
        {"detail", "3,3,", "edYYXHMX", "您所输入的预约限号明细不对,请重新输入！"},
        {"detail", "3,,4", "edYYXHMX", "您所输入的预约限号明细不对,请重新输入！"},
        {"detail", "3,3", "edYYXHMX", "您所输入的预约限号明细累加不等于预约限号数,请重新输入！"},
        {"quota", "abc", "edGHXHS0", "您所输入的挂号数不是有效的整数值,请重新输入!"},
        {"quota", "12.5", "edGHXHS0", "您所输入的挂号数不是有效的整数值,请重新输入!"},
        {"apptQuota", "x", "edYYXHS0", "您所输入的预约号数不是有效的整数值,请重新输入!"},
        {"used", "1a", "edGHYGHS", "您所输入的已挂号数不是有效的整数值,请重新输入!"},
        {"used", "10", "", ""},
        {"used", "11", "edGHYGHS", "您所输入的已挂号数大于挂号总数,非法数据!"},
        {"usedAppt", "11", "edGHYYHS", "您所输入的已预约号数大于预约总数,非法数据!"},
        {"quota", "9", "edYYXHS0", "您所输入的预约号数大于挂号总数,非法数据!"},
        {"deptId", "", "edGHKSMC", "请按空格键从列表中选择门诊科室!"},
        {"doctorId", "", "edYSXM00", "请按空格键从列表中选择医生!"},
    };
    for (const Case& c : cases) {
        TNumberTableEntry e = validEntry();
        const QString v = QString::fromUtf8(c.value);
        const QString f = QString::fromUtf8(c.field);
        // A field name that matches none of these lines leaves the entry valid, so a new kind of
        // case needs its own line here.
        if (f == "detail") e.detail = v;
        if (f == "quota") e.quota = v;
        if (f == "apptQuota") e.apptQuota = v;
        if (f == "used") e.used = v;
        if (f == "usedAppt") e.usedAppt = v;
        if (f == "deptId") e.deptId = v;
        if (f == "doctorId") e.doctorId = v;
        const TFieldRefusal r = CheckNumberTableEntry(e);
        EXPECT_EQ(r.field, QString::fromUtf8(c.refusedOn)) << c.field << "=" << c.value;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.field << "=" << c.value;
        // The saving cases leave usedAppt blank, so the "0" can only have been written into e by
        // the check itself. A caller must therefore save the same entry it had checked.
        if (!*c.refusedOn) { EXPECT_TRUE(e.usedAppt == "0") << "a blank used count is sent as 0"; }
    }
}

// The captions name the action that leads away from the current state, and the Next functions give
// the value that action stores: "2" goes to "0" and back. The row colour depends on both flags
// together, so "1" gives red with "0" but green with "1"; an invalid QColor means no colour is
// set.
TEST(NumberTableRows, ButtonsAndColoursFollowTheRow) {
    EXPECT_EQ(TNumberTables::StopCaption("2"), "恢复(&T)");
    EXPECT_EQ(TNumberTables::StopNext("2"), "0");
    EXPECT_EQ(TNumberTables::IssuingCaption("2"), "放号(&H)");
    EXPECT_EQ(TNumberTables::IssuingNext("2"), "0");
    EXPECT_EQ(TNumberTables::IssuingNext("0"), "2");
    EXPECT_EQ(TNumberTables::AddOnCaption("1"), "限号(&F)");
    EXPECT_FALSE(TNumberTables::RowColour("0", "0").isValid());
    EXPECT_EQ(TNumberTables::RowColour("1", "0"), QColor(255, 0, 0));
    EXPECT_EQ(TNumberTables::RowColour("0", "1"), QColor(0, 0, 255));
    EXPECT_EQ(TNumberTables::RowColour("1", "1"), QColor(0, 180, 0));
    EXPECT_EQ(TNumberTables::RowColour("2", "1"), QColor(255, 0, 255));
    EXPECT_TRUE(TNumberTables::IssuingButtonShown("B01"));
    EXPECT_FALSE(TNumberTables::IssuingButtonShown("001"));
}

class NumberTables : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        // Saves and generations commit, so their rows have to be deleted explicitly; doing it here
        // as well clears what an aborted run left. GHMZSJ is text in the form YYYYMMDD, whose text
        // order is also date order.
        testdb::exec("delete from SF_YSGHHB where GHMZSJ >= '20300101'");
    }
    void TearDown() override {
        DbTest::TearDown();
        testdb::exec("delete from SF_YSGHHB where GHMZSJ >= '20300101'");
        DialogHook::clear();
    }
    // A table on 2030-03-01 as the dialog would add it; its id.
    qint64 addTable() {
        // The detail 2 + 3 matches the appointment quota of 5. The check has to run before Save
        // because it turns the blank used counts into "0". The id is looked up by day alone, which
        // works because the fixture has emptied that day.
        TNumberTableEntry e = validEntry();
        e.quota = "20";
        e.apptQuota = "5";
        e.detail = "2,3";
        EXPECT_FALSE(CheckNumberTableEntry(e).refused());
        EXPECT_EQ(TNumberTables::Save(e, "1"), TMaintenanceResult::Saved);
        return testdb::scalar("select GHHBID from SF_YSGHHB where GHMZSJ = '20300301'").toLongLong();
    }
    // Builds the entry from fixed values instead of reading the row, so its used counts remain 0
    // whatever the database holds. The tests use this to play a dialog or list with outdated
    // counts.
    TNumberTableEntry entryOf(qint64 id) {
        TNumberTableEntry e = validEntry();
        e.id = id;
        e.quota = "20";
        e.apptQuota = "5";
        e.used = "0";
        e.usedAppt = "0";
        return e;
    }
    // The order is total quota, appointment quota, used, used appointments, day. concat_ws skips
    // nulls, so a null count would shorten the text and fail the comparison.
    QString stored(qint64 id) {
        return testdb::scalar(QString("select concat_ws('|', GHXHS0, YYXHS0, GHYGHS, GHYYHS, GHMZSJ) from SF_YSGHHB"
                                      " where GHHBID = %1").arg(id));
    }
};

// Registrations made while the dialog was open stay; the quota cannot go below them.
TEST_F(NumberTables, EditKeepsTheCountsIssuedMeanwhile) {
    const qint64 id = addTable();
    ASSERT_GT(id, 0);
    TNumberTableEntry e = entryOf(id);  // the dialog read 0 and 0
    testdb::exec(QString("update SF_YSGHHB set GHYGHS = 4, GHYYHS = 1 where GHHBID = %1").arg(id));
    e.quota = "25";
    ASSERT_EQ(TNumberTables::Save(e, "2"), TMaintenanceResult::Saved);
    EXPECT_EQ(stored(id), "25|5|4|1|20300301") << "committed, counts kept";

    // 3 is below the 4 numbers already issued, and also below the appointment quota of 5. The row
    // must keep the values of the previous save.
    e.quota = "3";
    EXPECT_EQ(TNumberTables::Save(e, "2"), TMaintenanceResult::Refused);
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().title, "操作失败");
    EXPECT_EQ(stored(id), "25|5|4|1|20300301");

    // The quota goes back to its stored value so that the day is the one change left to refuse.
    e.quota = "25";
    e.date = "20300302";
    EXPECT_EQ(TNumberTables::Save(e, "2"), TMaintenanceResult::Refused) << "a used table keeps its day";
    EXPECT_EQ(stored(id), "25|5|4|1|20300301");
}

TEST_F(NumberTables, DeleteIsRefusedOnTheStoredCounts) {
    const qint64 id = addTable();
    // No registration but two appointments: appointments alone are enough to block the delete.
    testdb::exec(QString("update SF_YSGHHB set GHYGHS = 0, GHYYHS = 2 where GHHBID = %1").arg(id));
    TNumberTableEntry e = entryOf(id);  // as cached by the list: nothing used
    EXPECT_EQ(TNumberTables::Save(e, "3"), TMaintenanceResult::Refused);
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().text, "该号表记录已被使用,不能再被删除!");
    EXPECT_EQ(testdb::scalar(QString("select count(*) from SF_YSGHHB where GHHBID = %1").arg(id)), "1");

    // The entry stays untouched and only the row changes, so the different outcome comes from the
    // stored counts.
    testdb::exec(QString("update SF_YSGHHB set GHYYHS = 0 where GHHBID = %1").arg(id));
    EXPECT_EQ(TNumberTables::Save(e, "3"), TMaintenanceResult::Saved);
    EXPECT_EQ(testdb::scalar(QString("select count(*) from SF_YSGHHB where GHHBID = %1").arg(id)), "0");
}

TEST_F(NumberTables, TheProcedureRefusesQuotasTheDialogWouldRefuse) {
    struct Case {
        const char* quota;
        const char* appt;
        const char* detail;
    };
    // These entries skip CheckNumberTableEntry and go straight to Save. The cases are 6
    // appointments out of 5 numbers, a detail adding up to 3 instead of 4, and a detail that adds
    // up to 4 but has an empty part.
    for (const Case& c : {Case{"5", "6", ""}, Case{"10", "4", "1,2"}, Case{"10", "4", "1,,3"}}) {
        TNumberTableEntry e = validEntry();
        e.quota = c.quota;
        e.apptQuota = c.appt;
        e.detail = c.detail;
        EXPECT_EQ(TNumberTables::Save(e, "1"), TMaintenanceResult::Refused) << c.quota << "/" << c.appt << "/" << c.detail;
    }
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YSGHHB where GHMZSJ = '20300301'"), "0");
}

TEST_F(NumberTables, TogglesCommitAndADatabaseErrorIsRolledBackAndShown) {
    const qint64 id = addTable();
    ASSERT_TRUE(TNumberTables::SetState(id, "2"));
    ASSERT_TRUE(TNumberTables::SetAddOn(id, "1"));
    EXPECT_EQ(testdb::scalar(QString("select TZBZ00 || SFZJGH from SF_YSGHHB where GHHBID = %1").arg(id)), "21");

    // "not valid" spares the existing rows from the constraint but still applies it to new writes,
    // so setting the flag to '1' fails inside the database.
    testdb::exec("alter table SF_YSGHHB add constraint kvtest_no_selfservice check (ZZGHBZ <> '1') not valid");
    const bool ok = TNumberTables::SetSelfService(id, "1");
    // Dropped before the result is checked, because a failing ASSERT leaves the test at once and
    // would leave the constraint on the table.
    testdb::exec("alter table SF_YSGHHB drop constraint kvtest_no_selfservice");
    EXPECT_FALSE(ok);
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().title, "操作失败");
    EXPECT_TRUE(DialogHook::shown().last().detail.contains("kvtest_no_selfservice"));
    // The unit is over: the next toggle starts clean and commits.
    ASSERT_TRUE(TNumberTables::SetState(id, "0"));
    // The second "0" is the self-service flag, which shows that the refused "1" was not kept.
    EXPECT_EQ(testdb::scalar(QString("select TZBZ00 || ZZGHBZ from SF_YSGHHB where GHHBID = %1").arg(id)), "00");
}

// The tables the schedules give for a range: one per open schedule and matching day.
QString expectedCount(const char* first, const char* last) {
    // Both ends of the range count. PostgreSQL numbers Sunday as 0 while YSPBXQ starts at 1, hence
    // the + 1: 2030-01-01 is a Tuesday, dow 2, and matches YSPBXQ 3. Over 14 days each open
    // schedule counts twice.
    return testdb::scalar(QString("select count(*) from generate_series(date '%1', date '%2', interval '1 day') g(d)"
                                  " join SF_YSPBB0 s on s.YSPBXQ = extract(dow from g.d) + 1 where s.TZBZ00 = '0'")
                              .arg(first, last));
}

TEST_F(NumberTables, GenerationMakesEachTableOnceAndKeepsExistingOnes) {
    EXPECT_EQ(TNumberTables::GenerationHospital(), "%");
    ASSERT_EQ(TNumberTables::Generate("20300101", "20300114"), TMaintenanceResult::Saved);
    EXPECT_EQ(DialogHook::shown().last().text, "恭喜,挂号号表操作成功!");
    const QString expected = expectedCount("2030-01-01", "2030-01-14");
    ASSERT_NE(expected, "0");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YSGHHB where GHMZSJ between '20300101' and '20300114'"), expected);
    // Weekday and clinic period carried over; the night clinic ends after midnight.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YSGHHB h join SF_YSPBB0 s on s.YSPBID = h.YSPBID"
                             " join BM_MZSJB0 p on p.MZSJ00 = s.YSPBSJ where h.GHMZSJ >= '20300101'"
                             " and (s.YSPBXQ <> extract(dow from to_date(h.GHMZSJ, 'YYYYMMDD')) + 1"
                             " or h.GHQSSJ <> p.KSSJ00 or h.GHJSSJ <> p.JSSJ00 or h.GHXHS0 <> s.YSPBXH)"),
              "0");
    EXPECT_EQ(testdb::scalar("select min(GHJSSJ) from SF_YSGHHB where GHMZSJ >= '20300101' and GHQSSJ = '22:00:00'"),
              "02:00:00");

    // The hand-made change lies inside the second range, which itself lies inside the first. The
    // total must therefore stay the same, and a table made anew would lose the 3 and the 33.
    testdb::exec("update SF_YSGHHB set GHYGHS = 3, GHXHS0 = 33 where GHMZSJ = '20300107'");
    ASSERT_EQ(TNumberTables::Generate("20300105", "20300110"), TMaintenanceResult::Saved);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YSGHHB where GHMZSJ >= '20300101'"), expected);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YSGHHB where GHMZSJ = '20300107' and (GHYGHS <> 3 or GHXHS0 <> 33)"),
              "0");

    EXPECT_EQ(TNumberTables::Generate("2030-01-01", "20300102"), TMaintenanceResult::Refused);
    EXPECT_EQ(DialogHook::shown().last().title, "门诊挂号号表操作失败");
}

// Two desks generating one range at once: the second waits for the first and skips its tables.
TEST_F(NumberTables, TwoGenerationsAtOnceMakeEachTableOnce) {
    DbConnection first(QStringLiteral("kvtest_gen_a"), DbConnection::Mode::Transactional);
    first.open(testdb::params());
    // Left uncommitted on purpose: the open transaction is what the second session has to wait
    // for.
    first.execute("call SP_SF_YSGHHB('20300201', '20300214', '%', '', '')");
    std::atomic<bool> secondDone{false};
    QString secondError;
    std::thread second([&] {
        try {
            DbConnection c(QStringLiteral("kvtest_gen_b"), DbConnection::Mode::Transactional);
            c.open(testdb::params());
            c.execute("call SP_SF_YSGHHB('20300201', '20300214', '%', '', '')");
            c.commit();
        } catch (const EDatabaseError& e) {
            // An exception leaving the thread function would end the whole program, so the error
            // is kept as text and compared after the join.
            secondError = e.message();
        }
        secondDone = true;
    });
    // Bounded poll until the second session is seen waiting on a lock (or has wrongly finished).
    QElapsedTimer waited;
    waited.start();
    // The polling query contains the procedure's name too, but it is not itself waiting on a lock,
    // so the wait_event_type condition keeps it out of the count.
    while (!secondDone && waited.elapsed() < 30000 &&
           testdb::scalar("select count(*) from pg_stat_activity where datname = current_database()"
                          " and wait_event_type = 'Lock' and query ilike '%SP_SF_YSGHHB%'") == "0")
        QThread::msleep(20);
    EXPECT_FALSE(secondDone) << "the second generation waits on the first one's tables";
    // The commit has to come before the join, since the second thread cannot finish while the
    // first transaction holds it up.
    first.commit();
    second.join();
    EXPECT_EQ(secondError, "");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YSGHHB where GHMZSJ between '20300201' and '20300214'"),
              expectedCount("2030-02-01", "2030-02-14"));
}

TEST_F(NumberTables, TheListFiltersByBoundNames) {
    ASSERT_EQ(TNumberTables::Generate("20300101", "20300107"), TMaintenanceResult::Saved);
    TGridQuery q;
    // The blanks around the department name must not prevent the match.
    TNumberTables::Load(q, "20300101", "20300107", " 呼吸内科 ", "张伟");
    ASSERT_GT(q.RecordCount(), 0);
    for (int r = 0; r < q.RecordCount(); ++r) {
        EXPECT_EQ(q.DisplayText(r, "GHKSMC"), "呼吸内科");
        EXPECT_EQ(q.DisplayText(r, "YSXM00"), "张伟");
        EXPECT_EQ(q.DisplayText(r, "MRXHS0"), q.DisplayText(r, "GHXHS0"));
    }
    // Pasted into the SQL text, this name would close the quote and add a condition that is true
    // for each row. As a bound value it is just a department name that matches nothing.
    TNumberTables::Load(q, "20300101", "20300107", "呼吸内科' or '1'='1", "");
    EXPECT_EQ(q.RecordCount(), 0);
    ExecSql("RollBack");
}

}  // namespace
}  // namespace test_numbertable
