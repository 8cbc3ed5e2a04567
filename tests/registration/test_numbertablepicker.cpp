/*
 * Checks how a doctor's number table is listed, picked and checked again before it is used. Some
 * tests run the list SQL with a clock passed in, the slot function in the database, and the
 * same-day and availability rules on fixed figures. Others drive the picker and the registration
 * window by keyboard, with answers and drivers queued in DialogHook before the step that opens a
 * dialog. Picker lays down the tables of a fixed day for each test; WindowPicker adds one of the
 * current day, because the windows work on today's date.
 */
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "registration/numbertablepicker.h"
#include "registration/registrationchecks.h"
#include "registration/registrationwindow.h"
#include "testdb.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace test_numbertablepicker {

namespace {
// A fixed day, handed to the SQL through TPickerClock, so the expected lists do not depend on the
// date or hour at which the tests run.
const QDate kDay(2031, 3, 5);

// Number tables of the test day kDay for 张伟 (201, pinyin ZW) of 呼吸内科 (2101), 普通门诊.
void insertTables() {
    // Each row serves a rule. 990002 ends early, 990003 began the evening before and runs to
    // 02:00, 990004 to 990006 are used up (5 of 5) and differ in SFZJGH and TQYYS0, 990007 is the
    // next day's, 990008 is stopped, and 990009 has its 4 appointment numbers taken. Apart from
    // 990003 the seconds of the start time repeat the last digit of the id, so no two tables of a
    // day start together and the order of the lists is fixed.
    testdb::exec(QStringLiteral(
        "insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0, GHYGHS, GHYYHS, "
        "TQYYS0, YYXHMX, TZBZ00, SFZJGH) values "
        "(990001, '20310305', '08:00:01', '12:00:00', 2101, 201, 1, 10, 2, 0, 0, 0, null, '0', '0'),"
        "(990002, '20310305', '08:00:02', '09:00:00', 2101, 201, 1, 10, 2, 0, 0, 0, null, '0', '0'),"
        "(990003, '20310304', '22:00:00', '02:00:00', 2101, 201, 1, 10, 0, 0, 0, 0, null, '0', '0'),"
        "(990004, '20310305', '13:00:04', '17:00:00', 2101, 201, 1, 5, 0, 5, 0, 0, null, '0', '1'),"
        "(990005, '20310305', '13:00:05', '17:00:00', 2101, 201, 1, 5, 0, 5, 0, 0, null, '0', '0'),"
        "(990006, '20310305', '13:00:06', '17:00:00', 2101, 201, 1, 5, 0, 5, 0, 2, null, '0', '0'),"
        "(990007, '20310306', '08:00:07', '12:00:00', 2101, 201, 1, 10, 2, 0, 0, 0, null, '0', '0'),"
        "(990008, '20310305', '08:00:08', '12:00:00', 2101, 201, 1, 10, 2, 0, 0, 0, null, '1', '0'),"
        "(990009, '20310305', '08:00:09', '12:00:00', 2101, 201, 1, 10, 4, 0, 4, 0, null, '0', '0')"));
}

// Runs the picker's statement with the binds its builder filled in and returns the ids in the
// order the database gives them. The comparisons therefore check the sorting as well as the
// filter.
QList<qint64> listed(const TPickerFilter& f, const TPickerClock& clock) {
    DbBinds binds;
    const QString sql = NumberTablePickerSql(f, clock, binds);
    DbQuery q(&dm().DBHis);
    q.SetSql(sql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
    QList<qint64> ids;
    for (q.Open(); !q.Eof(); q.Next()) {
        const qint64 id = q.FieldByName(QStringLiteral("GHHBID")).AsInt64();
        // Tables with lower ids were in the database before the test and would make the lists
        // depend on its contents. New test rows need ids from 990000 up to be seen here.
        if (id >= 990000) ids << id;
    }
    return ids;
}
}  // namespace

// Fixture with the number tables of kDay in place. The names given to WindowTest are the tables
// these tests write to; a test that writes to another one should add it there.
class Picker : public registration_tests::WindowTest {
protected:
    Picker() : WindowTest({"SF_YSGHHB", "SF_BRXXB0", "BM_BRFBB0"}) {}
    void SetUp() override {
        WindowTest::SetUp();
        insertTables();
        // These parameters are shared by the whole program, so each test starts from set values.
        // The public-care test overwrites the last two.
        LoadedParameters.IPTDRT = "N";
        LoadedParameters.FZSRF0 = "拼音码";
        LoadedParameters.SF_GHSFZNCLBYYS = "N";
        LoadedParameters.SF_GYBRDTGHXDCS = 0;
        LoadedParameters.SF_GFBRSFKAZFGH = "N";
    }
};

TEST_F(Picker, TodaysTablesByEndTimeKindAndState) {
    TPickerFilter f;
    f.date = kDay;
    f.visitTime = "10:00:00";
    f.doctorField = "PYSM00";
    f.deptField = "KSPYSM";
    const TPickerClock morning{kDay, "08:30:00"};
    // Of the tables of the day, 990002 ends at 09:00, before the visit at 10:00, and 990005 is as
    // full as 990004 but has no add-on flag. 990006 is full too: its two advance numbers do not
    // count in this mode.
    EXPECT_EQ(listed(f, morning), QList<qint64>({990001, 990009, 990004}))
        << "ends before the visit time, stopped, used up without add-on, other days: left out";
    f.visitTime.clear();
    EXPECT_EQ(listed(f, morning), QList<qint64>({990001, 990002, 990009, 990004})) << "no visit time, no bound";
    // Without a visit time the clock still sets a bound: 990002 ended at 09:00, half an hour
    // before.
    EXPECT_EQ(listed(f, TPickerClock{kDay, "09:30:00"}), QList<qint64>({990001, 990009, 990004})) << "already past";
    // At 01:00 the table dated the day before has an hour left. It comes last although its date is
    // the earliest, because the list is sorted by start time and 22:00 is the latest one.
    EXPECT_EQ(listed(f, TPickerClock{kDay, "01:00:00"}), QList<qint64>({990001, 990002, 990009, 990004, 990003}))
        << "yesterday's clinic past midnight while it runs";
    EXPECT_FALSE(listed(f, TPickerClock{kDay, "03:00:00"}).contains(990003));

    f.pickMode = "1";
    // 990001 and 990002 have 2 - 0 = 2 appointment numbers left. 990009 has 4 - 4 = 0 and drops
    // out, and so does 990004, which was given none.
    EXPECT_EQ(listed(f, morning), QList<qint64>({990001, 990002})) << "appointment numbers left";
    f.pickMode = "2";
    EXPECT_EQ(listed(f, morning), QList<qint64>({990006})) << "advance numbers only";
    f.pickMode = "0";
    f.date = kDay.addDays(1);
    EXPECT_EQ(listed(f, morning), QList<qint64>({990007})) << "a later day: its tables whatever the time";
}

TEST_F(Picker, CodesMatchAsTypedAndBound) {
    const TPickerClock clock{kDay, "08:30:00"};
    // A code matches in either letter case and anywhere in the pinyin, or only at its start when
    // prefix is set: "w" is found in ZW without prefix and not with it. Full-width letters count
    // as plain ones. The wildcards % and _ and the quote are ordinary characters, so they find
    // nothing instead of everything or an SQL error. When both codes are given, both must match.
    struct Case {
        const char* doctor;
        const char* dept;
        bool prefix;
        bool found;
    } cases[] = {
        {"zw", "", false, true},   {"W", "", false, true},    {"w", "", true, false},   {"ｚｗ", "", true, true},
        {"%", "", false, false},   {"_", "", false, false},   {"z'w", "", false, false}, {"", "hxnk", true, true},
        {"", "nk", true, false},   {"", "%'--", false, false}, {"zw", "hx", true, true},
    };
    for (const Case& c : cases) {
        TPickerFilter f;
        f.date = kDay;
        f.doctorCode = QString::fromUtf8(c.doctor);
        f.doctorField = "PYSM00";
        f.deptCode = QString::fromUtf8(c.dept);
        f.deptField = "KSPYSM";
        f.prefixOnly = c.prefix;
        EXPECT_EQ(listed(f, clock).contains(990001), c.found) << c.doctor << " / " << c.dept;
    }
    // The names picked in the combos filter too. The test rows are all of the ordinary category,
    // so the expert one must leave none of them.
    TPickerFilter byCombo;
    byCombo.date = kDay;
    byCombo.deptName = "呼吸内科";
    byCombo.categoryName = "专家门诊";
    byCombo.doctorField = "PYSM00";
    byCombo.deptField = "KSPYSM";
    EXPECT_TRUE(listed(byCombo, clock).isEmpty());
    byCombo.categoryName = "普通门诊";
    EXPECT_FALSE(listed(byCombo, clock).isEmpty());
}

TEST_F(Picker, NumbersLeftPerSlot) {
    // The detail splits the table's time evenly: three figures over 08:00 to 11:00 make slots of
    // one hour, and two figures over 22:00 to 02:00 make slots of two hours, the second one
    // starting at midnight.
    testdb::exec("update SF_YSGHHB set YYXHMX = '4,3,3', GHQSSJ = '08:00:00', GHJSSJ = '11:00:00' where GHHBID = 990001");
    testdb::exec("update SF_YSGHHB set YYXHMX = '2,2' where GHHBID = 990003");
    testdb::exec(
        "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, THBZ00, HZSJD0, GHHBID) values "
        "(990101, 'T990101', 1, '20310305', '1', '2031030508:10:00-2031030508:20:00', 990001),"
        "(990102, 'T990102', 1, '20310305', '1', '2031030508:59:59-2031030509:10:00', 990001),"
        "(990103, 'T990103', 1, '20310305', '0', '2031030508:10:00-2031030508:20:00', 990001),"
        "(990104, 'T990104', 1, '20310305', '1', '2031030510:30:00-2031030510:40:00', 990001),"
        "(990105, 'T990105', 1, '20310305', '1', '2031030501:00:00-2031030501:10:00', 990003)");
    // The start of a registration's time decides its slot. 990101 and 990102 both fall in the
    // first, 4 - 2 = 2, although 990102 runs on to 09:10; the second keeps its 3, and 990104
    // leaves 3 - 1 = 2 in the third.
    EXPECT_EQ(testdb::scalar("select SF_SF_GETSDSYMX(990001, 1, '普通门诊')"), "08:00-09:00余2 09:00-10:00余3 10:00-11:00余2")
        << "a cancelled registration gives its number back";
    // The registration at 01:00 bears the next day's date and still counts in the slot after
    // midnight: 2 - 1 = 1.
    EXPECT_EQ(testdb::scalar("select SF_SF_GETSDSYMX(990003, 1, '普通门诊')"), "22:00-00:00余2 00:00-02:00余1");
    EXPECT_EQ(testdb::scalar("select SF_SF_GETSDSYMX(990002, 1, '普通门诊')"), "") << "no detail";
    testdb::exec("update SF_YSGHHB set YYXHMX = '2,x' where GHHBID = 990002");
    EXPECT_EQ(testdb::scalar("select SF_SF_GETSDSYMX(990002, 1, '普通门诊')"), "") << "a broken detail";
}

TEST_F(Picker, DateBeforeTodayAndTheSameDayCheck) {
    TfrmMZSF_ShowGHHB p;
    const QDate today = AppClock::now().date();
    // No same-day check is set yet, so the refused date and its reset to today do not touch the
    // expectations in the callback below.
    p.GHRQ00->setDate(today.addDays(-1));
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().text, "挂号日期不能小于当天日期!");
    EXPECT_EQ(p.GHRQ00->date(), today);

    int asked = 0;
    p.SameDayCheck = [&](const QString& date, qint64 patient) {
        ++asked;
        EXPECT_EQ(date, today.addDays(2).toString("yyyyMMdd"));
        EXPECT_EQ(patient, 7);
        // True means stop: the picker must then leave its list closed for the chosen date.
        return true;
    };
    p.SetPatient("7");
    p.SetMode("0");
    p.GHRQ00->setDate(today.addDays(2));
    // One call in all also shows that SetPatient and SetMode do not ask by themselves; the change
    // of date does.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(p.qryGetGHHB00->Active()) << "a stop empties the list";
    p.GHRQ00->setDate(today.addDays(2));
    EXPECT_EQ(asked, 1) << "the same date again is not handled twice";
}

TEST_F(Picker, SameDayQuestionAndPublicCareLimit) {
    testdb::exec("insert into BM_BRFBB0 (FBBH00, FBMC00) values (94, '公医')");
    const QDate today = AppClock::now().date();
    const QString d = today.toString("yyyyMMdd");
    // Three registrations of one patient on one day: one with a doctor, one without, and one
    // cancelled (THBZ00 '0'). Two of them count, both in the question and against the limit.
    testdb::exec(QStringLiteral("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00, THBZ00, JZYSXM, FBBH00) values "
                                "(990201, 'T990201', 5, '%1', 2101, '1', '张伟', 94),"
                                "(990202, 'T990202', 5, '%1', 2201, '1', null, 94),"
                                "(990203, 'T990203', 5, '%1', 2102, '0', null, 94)")
                     .arg(d));
    DialogHook::pushAnswer(false);
    TSameDayResult r = CheckSameDayVisits(today, today, 5);
    EXPECT_TRUE(r.stop);
    // The doctor stands in brackets after the department and is left out where JZYSXM is null.
    // Each entry is followed by two spaces, the last one included.
    EXPECT_EQ(DialogHook::shown().last().text, "该病人当天已在‘呼吸内科(张伟)  普通外科  ’挂过号，是否继续？")
        << "the cancelled one is not listed";
    DialogHook::pushAnswer(true);
    EXPECT_FALSE(CheckSameDayVisits(today, today, 5).stop);

    // Two registrations stand, so a limit of 2 is reached and one of 3 is not. At the limit, "N"
    // stops whatever the answer, while "Y" asks and lets the clerk go on. A limit of -1 sets none,
    // like the 0 from SetUp in the calls above, and leaves the plain question.
    struct Case {
        int limit;
        const char* byFee;
        bool answer;
        bool stop;
        const char* text;
    } cases[] = {
        {2, "N", false, true, "该公医病人当天挂号已达2次,系统限定当天已不能再进行挂号了！"},
        {2, "Y", true, false, "该公医病人当天挂公医号已达2次,系统限定当天已不能再挂公医号了,费别修改为“自费”后才可以再挂号！是否继续？"},
        {2, "Y", false, true, "该公医病人当天挂公医号已达2次,系统限定当天已不能再挂公医号了,费别修改为“自费”后才可以再挂号！是否继续？"},
        {3, "N", true, false, "该病人当天已在‘呼吸内科(张伟)  普通外科  ’挂过号，是否继续？"},
        {-1, "N", true, false, "该病人当天已在‘呼吸内科(张伟)  普通外科  ’挂过号，是否继续？"},
    };
    for (const Case& c : cases) {
        LoadedParameters.SF_GYBRDTGHXDCS = c.limit;
        LoadedParameters.SF_GFBRSFKAZFGH = c.byFee;
        // Cleared for each case, so that the last text shown belongs to this case and not to the
        // one before.
        DialogHook::clear();
        DialogHook::pushAnswer(c.answer);
        r = CheckSameDayVisits(today, today, 5);
        EXPECT_EQ(r.stop, c.stop) << c.limit << c.byFee;
        ASSERT_FALSE(DialogHook::shown().isEmpty());
        EXPECT_EQ(DialogHook::shown().last().text, QString::fromUtf8(c.text));
    }
    DialogHook::clear();
    // The check works only when the chosen date is today; for tomorrow it lets the patient through
    // without a question.
    EXPECT_FALSE(CheckSameDayVisits(today.addDays(1), today, 5).stop);
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << "nothing on another day";
}

// Enter in a combo or the department code goes to the doctor code; each code edit shows its
// own match radios.
TEST_F(Picker, EnterLeadsToTheDoctorCodeAndTheRadiosFollowTheFocus) {
    TfrmMZSF_ShowGHHB p;
    p.VisitTime = "00:00:00";
    p.SetMode("0");
    p.show();
    p.activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks below need this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
    for (QWidget* from : std::initializer_list<QWidget*>{p.edGHLBMC, p.edSFXMLB, p.edKSM}) {
        from->setFocus();
        if (from == p.edKSM) {
            EXPECT_TRUE(p.CKKSPYM->isVisible());
            EXPECT_FALSE(p.CKPYM->isVisible());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), p.edSRM) << from->objectName().toStdString();
        EXPECT_TRUE(p.isVisible()) << "Enter there picks nothing";
        EXPECT_TRUE(p.CKPYM->isVisible());
        EXPECT_FALSE(p.CKKSPYM->isVisible());
    }
}

TEST(Availability, CountsPriorityAndAddOn) {
    // Builds counts that were found and are open. In the cases over is the negative of the
    // ordinary numbers left: used minus limit.
    const auto counts = [](qint64 ordinary, qint64 appointment, qint64 over, const char* addOn) {
        TNumberCounts c;
        c.found = true;
        c.remainingOrdinary = ordinary;
        c.remainingAppointment = appointment;
        c.overLimit = over;
        c.addOn = addOn;
        return c;
    };
    // A count up to what is left passes, 3 of 3 included. When too few are left, newCount offers
    // the rest, 2 when 3 were wanted, and stays -1 when nothing is left to offer. With the add-on
    // flag the clerk is asked instead, and the number named is over plus one: 0 gives 1, -2 gives
    // -1. The appointment priority looks at the appointment numbers alone, so 0 ordinary and 2
    // appointment numbers pass for a count of 2.
    struct Case {
        TNumberCounts c;
        qint64 count;
        const char* priority;
        TAvailability kind;
        qint64 newCount;
        const char* text;
    } cases[] = {
        {counts(3, 0, -3, "0"), 1, "普通", TAvailability::Pass, -1, ""},
        {counts(3, 0, -3, "0"), 3, "普通", TAvailability::Pass, -1, ""},
        {counts(2, 0, -2, "0"), 3, "普通", TAvailability::Short, 2, "您所选择的医生的挂号号表的号数已不够用!"},
        {counts(0, 0, 0, "0"), 1, "普通", TAvailability::Short, -1, "您所选择的医生的挂号号表的号数已不够用!"},
        {counts(0, 0, 0, "1"), 1, "普通", TAvailability::AskAddOn, -1, "限号已满，是否挂出第 (1)号加号!,是否增加?"},
        {counts(2, 0, -2, "1"), 3, "普通", TAvailability::AskAddOn, -1, "限号已满，是否挂出第 (-1)号加号!,是否增加?"},
        {counts(5, 1, -5, "0"), 2, "预约", TAvailability::AppointmentShort, 1, "您所选择的医生的挂号号表的预约号数已不够用!"},
        {counts(0, 2, 0, "0"), 2, "预约", TAvailability::Pass, -1, ""},
        {counts(0, 0, 0, ""), 1, "普通", TAvailability::Pass, -1, ""},
    };
    for (const Case& c : cases) {
        const TAvailabilityResult r = NumberAvailability(c.c, c.count, QString::fromUtf8(c.priority));
        EXPECT_EQ(r.kind, c.kind) << c.text;
        EXPECT_EQ(r.newCount, c.newCount) << c.text;
        EXPECT_EQ(r.message, QString::fromUtf8(c.text));
    }
    // Counts that were not filled have found unset, which reads as a table that no longer exists.
    TNumberCounts gone;
    EXPECT_EQ(NumberAvailability(gone, 1, "普通").kind, TAvailability::Gone);
    // Five numbers are left, so it is the stop that refuses here and not the count.
    TNumberCounts stopped = counts(5, 0, -5, "0");
    stopped.open = false;
    EXPECT_EQ(NumberAvailability(stopped, 1, "普通").kind, TAvailability::Stopped);
}

// Through the window, by keyboard: a table of today running all day.
class WindowPicker : public Picker {
protected:
    void SetUp() override {
        Picker::SetUp();
        const QString today = AppClock::now().date().toString("yyyyMMdd");
        // The table runs from 00:00:00 to 23:59:59, so it has not ended at whatever hour the test
        // runs. It has 3 ordinary numbers with 1 used, and no add-on.
        testdb::exec(QStringLiteral("insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0, "
                                    "YYXHS0, GHYGHS, GHYYHS, TZBZ00, SFZJGH) values "
                                    "(990020, '%1', '00:00:00', '23:59:59', 2101, 201, 2, 3, 0, 1, 0, '0', '0')")
                         .arg(today));
        // Set before the window is built, so that what it reads while opening already has these
        // values.
        LoadedParameters.SF_GHCZSBBGBF = "N";
        LoadedParameters.SF_GHLBBH = "-100000";
        LoadedParameters.SF_YSXDHGHKSSFYXXG = "N";
        LoadedParameters.SF_SFSYJZK = "N";
        w = new TfrmMZSF_BRGH00;
        w->SetMode("0");
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        w->ShowOtherTab();
    }
    void TearDown() override {
        if (w) {
            // The window may be gone by now, which is why w is a QPointer. Its own signals are
            // blocked so that nothing connected to them runs during the delete, and it goes before
            // the base fixture tears down.
            w->blockSignals(true);
            delete w.data();
        }
        Picker::TearDown();
    }
    QPointer<TfrmMZSF_BRGH00> w;
};

TEST_F(WindowPicker, TypedCodePicksTheTableAndShowsTheFee) {
    w->edBRFBMC_2->setText("自费");
    w->edSFCZ00_2->setCurrentText("初诊");
    w->JZSJ02->setTime(QTime(0, 0, 0));
    QString caption;
    int rows = 0;
    // The driver is queued before the key because the picker opens and closes within that
    // keyClick; it has to end by closing the picker.
    DialogHook::pushDriver([&](QWidget* d) {
        auto* p = qobject_cast<TfrmMZSF_ShowGHHB*>(d);
        ASSERT_TRUE(p);
        caption = p->windowTitle();
        // The key that opened the picker is already in its code edit, so typing "w" completes the
        // code "zw".
        EXPECT_EQ(p->edSRM->text(), "z");
        QTest::keyClicks(p->edSRM, "w");
        rows = p->qryGetGHHB00->RecordCount();
        EXPECT_EQ(p->FieldText("GHHBID"), "990020");
        QTest::keyClick(p->edSRM, Qt::Key_Return);
    });
    w->edYSXM00_2->setFocus();
    QTest::keyClick(w->edYSXM00_2, Qt::Key_Z);
    EXPECT_EQ(caption, "选择挂号号表的记录");
    EXPECT_GE(rows, 1);
    EXPECT_EQ(w->edYSXM00_2->text(), "张伟");
    EXPECT_EQ(w->edYSXKH0_2->text(), "201");
    EXPECT_EQ(w->edGHLBMC_2->text(), "专家门诊");
    EXPECT_EQ(w->edGHKSMC_2->text(), "呼吸内科");
    EXPECT_EQ(w->edGHKSBH_2->text(), "2101");
    EXPECT_FALSE(w->edGHKSMC_2->isEnabled()) << "SF_YSXDHGHKSSFYXXG N";
    EXPECT_EQ(w->State.NumberTableId, 990020);
    // 3 - 1 = 2 numbers are left, and 1 - 3 = -2 is the same figure seen from the limit.
    EXPECT_EQ(w->State.RemainingOrdinaryNumbers, 2);
    EXPECT_EQ(w->State.NumbersOverLimit, -2);
    EXPECT_FALSE(w->State.FreeRegistration);
    EXPECT_EQ(w->edGHF000_2->text(), "15.00");
    EXPECT_EQ(w->edGHFJF0_2->text(), "诊查费:5.00元;专家门诊:10.00元");
    w->grab().save("/tmp/kavrel_registration_other_filled.png");

    // The table fills up between the pick and F4: the message from the current counts.
    testdb::exec("update SF_YSGHHB set GHYGHS = 3 where GHHBID = 990020");
    DialogHook::clear();
    EXPECT_FALSE(w->CheckNumberAvailability());
    EXPECT_EQ(DialogHook::shown().last().text, "您所选择的医生的挂号号表的号数已不够用!");
    testdb::exec("update SF_YSGHHB set TZBZ00 = '1' where GHHBID = 990020");
    // The table is still full as well, but the stop is reported: it is checked before the numbers.
    EXPECT_FALSE(w->CheckNumberAvailability());
    EXPECT_EQ(DialogHook::shown().last().text, "您所选择的医生的挂号号表已停诊或停止挂号,请重新选择医生!");
    testdb::exec("delete from SF_YSGHHB where GHHBID = 990020");
    EXPECT_FALSE(w->CheckNumberAvailability());
    EXPECT_EQ(DialogHook::shown().last().text, "您所选择的医生的挂号号表已不存在,请重新选择医生!");
}

// A full table that may add numbers: No to the add-on question keeps the clerk at the count, or,
// without the count edit, at the save button on either tab.
TEST_F(WindowPicker, RefusedAddOnFocusesTheCountOrTheSaveButton) {
    // 3 of 3 are used and add-ons are allowed, so the question names number 3 - 3 + 1 = 1.
    testdb::exec("update SF_YSGHHB set GHYGHS = 3, SFZJGH = '1' where GHHBID = 990020");
    struct Case {
        bool cardTab, countShown;
    };
    const Case cases[] = {{true, true}, {true, false}, {false, false}};
    for (const Case& c : cases) {
        if (c.cardTab) w->ShowCardTab(); else w->ShowOtherTab();
        w->edGHCS00->setVisible(c.countShown);
        // Setting the id and the doctor's name by hand stands in for a pick, so the check can be
        // run on both tabs without the picker.
        w->State.NumberTableId = 990020;
        (c.cardTab ? w->edYSXM00 : w->edYSXM00_2)->setText("张伟");
        // The focus starts on a field that is neither of the two targets, so finding it on a
        // target proves that the refusal moved it.
        QWidget* before = c.cardTab ? static_cast<QWidget*>(w->edICKH00) : w->edBRXM00_2;
        before->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), before);
        DialogHook::clear();
        DialogHook::pushAnswer(false);
        EXPECT_FALSE(w->CheckNumberAvailability());
        ASSERT_FALSE(DialogHook::shown().isEmpty());
        EXPECT_EQ(DialogHook::shown().last().text, "限号已满，是否挂出第 (1)号加号!,是否增加?");
        QWidget* expected = c.countShown ? static_cast<QWidget*>(w->edGHCS00) : w->BitBtn2;
        EXPECT_EQ(QApplication::focusWidget(), expected) << c.cardTab << c.countShown;
    }
}

TEST_F(WindowPicker, PickerScreenshot) {
    TfrmMZSF_ShowGHHB p;
    p.VisitTime = "00:00:00";
    p.SetMode("0");
    p.show();
    QApplication::processEvents();
    // The picture is there to be looked at; the test itself only requires that the list is not
    // empty.
    EXPECT_GE(p.qryGetGHHB00->RecordCount(), 1);
    p.grab().save("/tmp/kavrel_numbertable_picker.png");
}

TEST_F(WindowPicker, OtherKeysFreeRegistrationAndRefusals) {
    w->edYSXM00_2->setFocus();
    QTest::keyClick(w->edYSXM00_2, Qt::Key_Z);
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().text, "请先输入病人费别的值！") << "no fee category yet";
    // The picker needs the fee category, so the refusal also takes the clerk to the field to fill
    // in.
    EXPECT_EQ(QApplication::focusWidget(), w->edBRFBMC_2);

    w->edBRFBMC_2->setText("自费");
    w->edYSXM00_2->setFocus();
    QTest::keyClicks(w->edYSXM00_2, "%'-");
    EXPECT_EQ(w->edYSXM00_2->text(), "") << "other characters are dropped";

    // Enter on an empty list closes with Cancel.
    bool driven = false;
    // Space opens the picker without putting a letter into the code. No pinyin matches "qqqq", so
    // Enter has no row to take, and the doctor field must still be empty afterwards.
    DialogHook::pushDriver([&](QWidget* d) {
        auto* p = qobject_cast<TfrmMZSF_ShowGHHB*>(d);
        QTest::keyClicks(p->edSRM, "qqqq");
        EXPECT_EQ(p->qryGetGHHB00->RecordCount(), 0);
        QTest::keyClick(p->edSRM, Qt::Key_Return);
        driven = true;
        EXPECT_FALSE(p->isVisible());
    });
    QTest::keyClick(w->edYSXM00_2, Qt::Key_Space);
    EXPECT_TRUE(driven);
    EXPECT_EQ(w->edYSXM00_2->text(), "");

    // The closed picker may leave the window inactive, and then the key and the focus checks below
    // would not reach it.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->edYSXM00_2->setFocus();
    QTest::keyClick(w->edYSXM00_2, Qt::Key_Asterisk);
    EXPECT_TRUE(w->State.FreeRegistration);
    EXPECT_TRUE(w->edYSXM00_2_2->isVisible());
    // In free registration a second edit takes the place of the doctor field, at exactly its
    // position, and gets the focus.
    EXPECT_EQ(w->edYSXM00_2_2->geometry(), w->edYSXM00_2->geometry());
    EXPECT_EQ(QApplication::focusWidget(), w->edYSXM00_2_2);
}

TEST_F(WindowPicker, FeeRefreshesOnVisitKindAndBooklet) {
    w->edBRFBMC_2->setText("自费");
    w->edGHLBMC_2->setText("普通门诊");
    w->edGHKSBH_2->setText("2101");
    // Choosing the visit kind is enough to work out the fee: 1.00 + 1.00 for a first visit, and
    // 1.00 in all for a return visit.
    w->edSFCZ00_2->setCurrentText("初诊");
    EXPECT_EQ(w->edGHF000_2->text(), "2.00");
    EXPECT_EQ(w->edGHFJF0_2->text(), "材料费:1.00元;普通门诊:1.00元") << "named by the invoice item";
    w->edSFCZ00_2->setCurrentText("复诊");
    EXPECT_EQ(w->edGHF000_2->text(), "1.00");
    w->State.BookletFee = Money::parse("1");
    w->ckGetBLF000->setChecked(true);
    // The box adds the booklet fee to the amount shown, 1.00 + 1 = 2, and clearing it takes the
    // same amount off again. After this the text has no decimals, unlike the fee written by the
    // visit kind.
    EXPECT_EQ(w->edGHF000_2->text(), "2");
    w->ckGetBLF000->setChecked(false);
    EXPECT_EQ(w->edGHF000_2->text(), "1");
    EXPECT_EQ(w->NewRecordNumber().left(1), "*");
    // Two calls in a row must differ, or two new patients could get the same record number.
    EXPECT_NE(w->NewRecordNumber(), w->NewRecordNumber());
}

}  // namespace test_numbertablepicker
