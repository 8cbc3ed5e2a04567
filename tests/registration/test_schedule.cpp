/*
 * Checks the weekly schedules of doctors, first as plain values and then against the demo
 * database. An entry built in memory goes through TSchedules::Check with the lists of allowed
 * periods and rooms, which answers with the first refusal or an empty one. The database tests call
 * the saving, stopping, loading and fetching methods of TSchedules and compare the stored rows
 * through testdb. Dialogs are recorded by DialogHook, so a test can look at their titles and
 * number. The fixture copies the schedule table before a test and puts it back afterwards.
 */
#include "foundation/db/datamodule.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/dbgrid.h"
#include "registration/schedule.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_schedule {

namespace {

TScheduleLists demoLists() {
    return {{"上午", "下午", "夜诊", "通宵"}, {"呼吸内科一诊室", "呼吸内科二诊室"}};
}

// An entry that passes the checks as it stands. Both quotas are 10, the highest appointment quota
// the ordinary quota allows, and the detail stays empty, which is accepted.
TScheduleEntry validSchedule() {
    TScheduleEntry e;
    e.deptId = "2101";
    e.deptName = "呼吸内科";
    e.doctorId = "202";
    e.doctorName = "王芳";
    e.category = "专家门诊";
    e.weekday = "星期日";
    e.period = "夜诊";
    e.room = "呼吸内科二诊室";
    e.quota = "10";
    e.apptQuota = "10";
    return e;
}

TEST(ScheduleEntry, SaveChecksStopAtTheFirstFailingField) {
    struct Case {
        const char* field;
        const char* value;
        const char* refusedOn;
        const char* message;
    };
    // The parts of a detail must add up to the appointment quota of 10: "3,3,4" does, "3,3" gives
    // 6 and is refused. An empty part, as in "3,3," or "3,,4", is refused for its form before any
    // sum counts. A quota of 9 is refused on the appointment field, because 10 exceeds it.
    const Case cases[] = {
        {"detail", "3,3,4", "", ""},
        {"detail", "", "", ""},
        {"detail", "3,3,", "edYYXHMX", "您所输入的预约限号明细不对,请重新输入！"},
        {"detail", "3,,4", "edYYXHMX", "您所输入的预约限号明细不对,请重新输入！"},
        {"detail", "3,3", "edYYXHMX", "您所输入的预约限号明细累加不等于预约限号数,请重新输入！"},
        {"quota", "abc", "edYSPBXH", "您所输入的挂号限号数不是有效的整数值,请重新输入!"},
        {"quota", "12.5", "edYSPBXH", "您所输入的挂号限号数不是有效的整数值,请重新输入!"},
        {"apptQuota", "-1", "edYSYYH0", "您所输入的预约号数不是有效的整数值,请重新输入!"},
        {"weekday", "周日", "cbYSPBXQ", "您所输入的星期不正确,请重新输入！"},
        {"weekday", " 星期日", "cbYSPBXQ", "星期输入不合法，请重新输入！"},
        {"period", "凌晨", "cbYSPBSJ", "您所输入的门诊时间不正确,请重新输入！"},
        {"room", "骨科诊室", "cbYSZC00", "您所输入的地点(诊室)不正确,请重新输入！"},
        {"quota", "9", "edYSYYH0", "预约限号数不能大于挂号限号数,请重新输入！"},
        {"deptId", "", "edKSMC00", "请按空格键从列表中选择门诊科室!"},
        {"doctorId", "", "edYSXM00", "请按空格键从列表中选择门诊医生!"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh valid entry and changes one field. A field name that
        // matches none of the branches below leaves the entry valid, so a new field needs its own
        // branch.
        TScheduleEntry e = validSchedule();
        const QString f = QString::fromUtf8(c.field), v = QString::fromUtf8(c.value);
        if (f == "detail") e.detail = v;
        if (f == "quota") e.quota = v;
        if (f == "apptQuota") e.apptQuota = v;
        if (f == "weekday") e.weekday = v;
        if (f == "period") e.period = v;
        if (f == "room") e.room = v;
        if (f == "deptId") e.deptId = v;
        if (f == "doctorId") e.doctorId = v;
        const TFieldRefusal r = TSchedules::Check(e, demoLists());
        EXPECT_EQ(r.field, QString::fromUtf8(c.refusedOn)) << c.field << "=" << c.value;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.field << "=" << c.value;
    }
    // With true as third argument the same bad quota is reported under another name for the
    // number.
    TScheduleEntry e = validSchedule();
    e.quota = "x";
    EXPECT_EQ(TSchedules::Check(e, demoLists(), true).message, "您所输入的普通号数不是有效的整数值,请重新输入!");
    e = validSchedule();
    e.weekday = " 星期日";
    EXPECT_EQ(TSchedules::Check(e, demoLists()).caption, "错误输入");
}

// The tab captions end in a space and are still recognised. Days count from Sunday as 1 to
// Saturday as 7, and 0 stands for all days. A leading space makes a name unknown, which is 0 too.
TEST(ScheduleTabs, WeekdaysOfTheTabs) {
    EXPECT_EQ(TabWeekday("所有 "), 0);
    EXPECT_EQ(TabWeekday("星期日 "), 1);
    EXPECT_EQ(TabWeekday("星期一 "), 2);
    EXPECT_EQ(TabWeekday("星期六 "), 7);
    EXPECT_EQ(WeekdayNumber(" 星期一"), 0);
}

class Schedules : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        before_ = testdb::scalar("select coalesce(max(YSPBID), 0) from SF_YSPBB0");
        // An existing copy is kept, not refreshed, so the copy has to be made while the table
        // still holds the demo's rows.
        testdb::exec("create table if not exists kvtest_yspbb0 as select * from SF_YSPBB0");
    }
    void TearDown() override {
        DbTest::TearDown();
        // The demo's schedules as they were.
        testdb::exec("delete from SF_YSPBB0; insert into SF_YSPBB0 select * from kvtest_yspbb0");
        // Reaches only schedules added by the test; platform rows for older schedules must be
        // removed by the test that inserts them.
        testdb::exec("delete from IK_YYPTYS where YSPBID > " + before_);
        DialogHook::clear();
    }
    // Highest schedule id before the test, "0" for an empty table, kept as text to be put into
    // SQL. Rows with a greater id are the test's own.
    QString before_;
};

TEST_F(Schedules, AddedScheduleTakesItsHospitalFromTheDepartmentAndIsCommitted) {
    testdb::exec("update BM_BMBM00 set YYID00 = '002' where BMBH00 = 2101");
    TScheduleEntry e = validSchedule();
    e.detail = "5,5";
    e.selfService = true;
    const TMaintenanceResult r = TSchedules::SaveSchedule(e, "1", demoLists());
    // Put back before the assertion, since a failing ASSERT leaves the test at once and the
    // department would stay with hospital 002.
    testdb::exec("update BM_BMBM00 set YYID00 = '001' where BMBH00 = 2101");
    ASSERT_EQ(r, TMaintenanceResult::Saved);
    EXPECT_EQ(testdb::scalar("select concat_ws('|', YSPBXQ, YSPBSJ, YSYYH0, YYXHMX, ZZGHBZ, YYID00) from SF_YSPBB0"
                             " where YSPBID > " + before_),
              "1|夜诊|10|5,5|1|002");

    TScheduleEntry bad = validSchedule();
    bad.weekday = " 星期日";
    TFieldRefusal refusal;
    EXPECT_EQ(TSchedules::SaveSchedule(bad, "1", demoLists(), &refusal), TMaintenanceResult::Refused);
    EXPECT_EQ(refusal.field, "cbYSPBXQ");
    EXPECT_EQ(DialogHook::shown().last().title, "错误输入");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YSPBB0 where YSPBID > " + before_), "1") << "nothing sent";
}

TEST_F(Schedules, StopAllOnATabWithADepartmentStopsThatDaysSchedulesOfTheDepartment) {
    TSchedules::Filter f;
    f.deptName = "呼吸内科";
    f.weekday = TabWeekday("星期二 ");
    const QString n = testdb::scalar("select count(*) from vw_sf_yspbb0 where YSKSMC = '呼吸内科' and YSPBXQ = 3");
    // Without a schedule to stop, the comparisons below would hold even if nothing happened.
    ASSERT_NE(n, "0");
    EXPECT_EQ(QString::number(TSchedules::SetAll(f, "1")), n);
    // Counts over the whole view, without the filter, so a stopped schedule of another day or
    // department would make the number differ from n.
    EXPECT_EQ(testdb::scalar("select count(*) from vw_sf_yspbb0 where TZBZ00 = '1'"), n) << "only those, committed";
    EXPECT_EQ(testdb::scalar("select count(distinct YSXM00) from vw_sf_yspbb0 where TZBZ00 = '1'"), "2");

    TGridQuery q;
    TSchedules::Load(q, f, "YSXM00 desc; drop table SF_YSPBB0");
    EXPECT_EQ(QString::number(q.RecordCount()), n) << "an unknown sort clause is not sent";
    EXPECT_EQ(q.DisplayText(0, "TZBZMC"), "停诊");
    ExecSql("RollBack");
}

TEST_F(Schedules, TogglesCommitAndDatabaseErrorsAreShown) {
    const QString id = testdb::scalar("select min(YSPBID) from SF_YSPBB0");
    // The second argument is the present state, not the wanted one: "7" and "1" both end as 0,
    // while "0" further down asks for a stop. SetAll differs, its "1" is the value to be stored.
    ASSERT_TRUE(TSchedules::SetStop(id.toLongLong(), "7")) << "anything but 0 reopens";
    ASSERT_TRUE(TSchedules::SetSelfService(id.toLongLong(), "1"));
    EXPECT_EQ(testdb::scalar("select TZBZ00 || ZZGHBZ from SF_YSPBB0 where YSPBID = " + id), "00");

    // PostgreSQL applies a "not valid" constraint to new writes without checking the rows already
    // there, so every attempt to store a stop now fails.
    testdb::exec("alter table SF_YSPBB0 add constraint kvtest_no_stop check (TZBZ00 <> '1') not valid");
    const bool stop = TSchedules::SetStop(id.toLongLong(), "0");
    TSchedules::Filter all;
    const int stopped = TSchedules::SetAll(all, "1");
    testdb::exec("alter table SF_YSPBB0 drop constraint kvtest_no_stop");
    EXPECT_FALSE(stop);
    // A database error gives -1, which keeps it apart from 0 schedules changed.
    EXPECT_EQ(stopped, -1);
    ASSERT_EQ(DialogHook::shown().size(), 2);
    EXPECT_EQ(DialogHook::shown().last().title, "操作失败");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YSPBB0 where TZBZ00 = '1'"), "0");
}

TEST_F(Schedules, AppointmentQuotasComeFromThePlatformsFeedForTheTabsDay) {
    const QString monday = testdb::scalar(
        "select YSPBID from SF_YSPBB0 where YSYGBH = 201 and YSPBXQ = 2 and YSPBSJ = '上午'");
    const QString tuesday = testdb::scalar(
        "select YSPBID from SF_YSPBB0 where YSYGBH = 201 and YSPBXQ = 3 and YSPBSJ = '上午'");
    // Gives Tuesday a feed row of 6 as well. If the fetch for day 2 ignored the day, Tuesday's
    // schedule would become 6/3,3 instead of staying at 10/4,3,3.
    testdb::exec("insert into IK_YYPTYS values (" + tuesday + ", 6, '3,3') on conflict do nothing");
    ASSERT_TRUE(TSchedules::FetchAppointmentQuotas(2));
    EXPECT_EQ(testdb::scalar("select YSYYH0 || '/' || YYXHMX from SF_YSPBB0 where YSPBID = " + monday), "12/4,4,4");
    EXPECT_EQ(testdb::scalar("select YSYYH0 || '/' || YYXHMX from SF_YSPBB0 where YSPBID = " + tuesday), "10/4,3,3");
    testdb::exec("delete from IK_YYPTYS where YSPBID = " + tuesday);
}

}  // namespace
}  // namespace test_schedule
