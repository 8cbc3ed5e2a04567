#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "printing/reportform.h"
#include "printing/reportlayer.h"
#include "registration/appointmentbooking.h"
#include "registration/appointmentbookingwindow.h"
#include "registration/appointments.h"
#include "registration/numbertablepicker.h"
#include "registration/appointmentwindows.h"
#include "registration/registrationrules.h"
#include "registration/registrationwindow.h"
#include "shell/mainwindow.h"
#include "shell/windowregistry.h"
#include "menusession.h"
#include "testdb.h"
#include "windowshot.h"
#include "windowtest.h"

#include <QAction>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace test_appointments {

namespace {
QString q(const QString& sql) { return testdb::scalar(sql); }
QString lastShown() { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }
QString day(int offset) { return QDate::currentDate().addDays(offset).toString("yyyyMMdd"); }
QString tomorrowTable() {
    return q(QStringLiteral("select GHHBID from SF_YSGHHB where GHMZSJ = '%1' and GHYSBH = 201 and GHKSBH = 2101 and GHLBBH = 1 "
                            "and GHQSSJ = '08:00:00'")
                 .arg(day(1)));
}

// 罗预约 booked at 内科门诊 as the window would book her.
TAppointmentEntry entry(int offset = 1) {
    TAppointmentEntry e;
    e.patientId = 51101;
    e.recordNo = "MZ0000051101";
    e.name = "罗预约";
    e.sex = "女";
    e.birthDate = "19800606";
    e.feeClass = "自费";
    e.visitKind = "复诊";
    e.category = "普通门诊";
    e.deptId = "2001";
    e.deptName = "内科门诊";
    e.clinicDate = QDate::currentDate().addDays(offset);
    e.elderly = "否";
    e.priority = "预约";
    e.fee = Money::parse("1.00");
    return e;
}
}  // namespace

class Appointments : public registration_tests::WindowTest {
protected:
    Appointments() : WindowTest({"SF_BRXXB0", "SF_YSGHHB", "SF_YYBRB0", "IK_YYGHXX"}) {}
    void SetUp() override {
        WindowTest::SetUp();
        DialogHook::activate();
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.DeptId = 1002;
        LoginSession.HospitalName = "示范第一人民医院";
        LoginSession.ServerHospitalId = "001";
    }
    void TearDown() override {
        for (const QPointer<QWidget>& w : windows_)
            if (w) delete w.data();
        AppointmentTakeOverFlag = "N";
        OnlineAppointment = t_IKYYGH();
        WindowTest::TearDown();
    }
    QList<QPointer<QWidget>> windows_;
};

// A booking charges nothing: no fee document, settlement, receipt or payment; the fee is noted on
// the row, the day and the chosen slot are stored, and the table counts an appointment number.
TEST_F(Appointments, ABookingIsStoredWithoutAnyCharge) {
    const QString docs = q("select count(*) from SF_BRFY00") + "/" + q("select count(*) from sf_jzb000") + "/" +
                         q("select count(*) from SF_BRJFB0") + "/" + q("select count(*) from SF_PJSYQK");
    TAppointmentEntry e = entry();
    e.slot = AppointmentSlotText(true, QTime(9, 0), QTime(9, 30));
    const TAppointmentSaveResult r = SaveAppointmentEntry(e);
    ASSERT_TRUE(r.saved) << r.message.toStdString() << r.detail.toStdString();
    EXPECT_EQ(q("select count(*) from SF_BRFY00") + "/" + q("select count(*) from sf_jzb000") + "/" + q("select count(*) from SF_BRJFB0") +
                  "/" + q("select count(*) from SF_PJSYQK"),
              docs);
    EXPECT_EQ(q(QString("select concat_ws('|', SFYY00, THBZ00, YYZT00, GHRQ00, HZSJD0, GHJE00, GHXZQK, GHKS00) from SF_BRXXB0 "
                        "where GHH000 = '%1'").arg(r.registrationNo)),
              "Y|1|1|" + day(1) + "|" + day(1) + "09:00:00-" + day(1) + "09:30:00|1.00|Y|2001");
    // a slot nobody chose is not sent
    EXPECT_EQ(AppointmentSlotText(false, QTime(9, 0), QTime(23, 59, 59)), "");
}

// A typed day before the server's today, a malformed day or slot are refused before any write.
TEST_F(Appointments, TheProcedureRefusesAPastDayAndABadSlot) {
    const QString before = q("select count(*) from SF_BRXXB0");
    const struct {
        int offset;
        const char* slot;
        const char* message;
    } cases[] = {{-1, "", "挂号日期不能小于当天日期!"}, {1, "9:00-10:00", "预约时间段不正确!"}, {1, "25:00:00-26:00:00", "预约时间段不正确!"}};
    for (const auto& c : cases) {
        TAppointmentEntry e = entry(c.offset);
        e.slot = c.slot;
        const TAppointmentSaveResult r = SaveAppointmentEntry(e);
        EXPECT_FALSE(r.saved);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.slot;
    }
    EXPECT_EQ(q("select count(*) from SF_BRXXB0"), before);
    // the window refuses the past day itself, and its lists and visit kinds
    const QStringList yesNo{"是", "否"}, priorities{"普通", "预约"};
    TAppointmentEntry e = entry(-1);
    EXPECT_EQ(CheckAppointmentEntry(e, yesNo, priorities, QDate::currentDate()).message, "挂号日期不能小于当天日期!");
    e.tableId = 5;  // a table books on its own day
    EXPECT_FALSE(CheckAppointmentEntry(e, yesNo, priorities, QDate::currentDate()).refused());
    e.elderly = "也许";
    EXPECT_EQ(CheckAppointmentEntry(e, yesNo, priorities, QDate::currentDate()).message, "老年优待的内容输入不正确,请重新输入！");
    e.elderly = "是";
    e.priority = "加急";
    EXPECT_EQ(CheckAppointmentEntry(e, yesNo, priorities, QDate::currentDate()).message, "优先级别的内容输入不正确,请重新输入！");
    e.priority = "普通";
    e.visitKind = "初";
    EXPECT_EQ(CheckAppointmentEntry(e, yesNo, priorities, QDate::currentDate()).message, "是否初诊只能填写初诊或复诊！");
}

// The table's last appointment number and a full slot: the second booking is refused, never
// counted beyond the appointment numbers.
TEST_F(Appointments, TheLastAppointmentNumberAndAFullSlotAreRefused) {
    const QString table = tomorrowTable();
    ASSERT_FALSE(table.isEmpty());
    TAppointmentEntry e = entry();
    e.tableId = table.toLongLong();
    e.deptId = "2101";
    e.slot = "08:10:00-08:20:00";  // the first slot of three numbers
    testdb::exec(QString("update SF_YSGHHB set YYXHS0 = 5, GHYYHS = 3 where GHHBID = %1").arg(table));
    // three booked in the first slot already
    testdb::exec("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, THBZ00, SFYY00, GHHBID, HZSJD0) select 5190 + g, "
                 "lpad((5190 + g)::text, 12, '0'), 51102, '" + day(1) + "', '1', 'Y', " + table + ", '" + day(1) + "08:05:00-" +
                 day(1) + "08:06:00' from generate_series(1, 3) g");
    TAppointmentSaveResult r = SaveAppointmentEntry(e);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.message, "您所选择的医生的挂号号表的预约号数已不够用!");
    e.slot = "10:10:00-10:20:00";  // the second slot has its two
    r = SaveAppointmentEntry(e);
    ASSERT_TRUE(r.saved) << r.message.toStdString();
    EXPECT_EQ(q(QString("select GHYYHS from SF_YSGHHB where GHHBID = %1").arg(table)), "4");
    testdb::exec(QString("update SF_YSGHHB set GHYYHS = 5 where GHHBID = %1").arg(table));
    e.slot.clear();
    r = SaveAppointmentEntry(e);
    EXPECT_EQ(r.message, "您所选择的医生的挂号号表的预约号数已不够用!");
}

// Cancel and void leave states of their own; neither is open any more, and a second one is
// refused. While the clinic lies ahead the number goes back to the table.
TEST_F(Appointments, CancelAndVoidCloseTheAppointmentOnce) {
    const QString table = tomorrowTable();
    testdb::exec(QString("update SF_BRXXB0 set GHHBID = %1 where GHID00 = 51201").arg(table));
    const QString used = q(QString("select GHYYHS from SF_YSGHHB where GHHBID = %1").arg(table));
    EXPECT_TRUE(ChangeAppointmentState(51201, "0"));
    EXPECT_TRUE(ChangeAppointmentState(51203, "2"));
    EXPECT_EQ(q("select string_agg(concat(THBZ00, YYZT00, THY000, length(THRQ00)), ',' order by GHID00) from SF_BRXXB0 "
                "where GHID00 in (51201, 51203)"),
              "001" "8,021" "8");
    EXPECT_EQ(q(QString("select GHYYHS from SF_YSGHHB where GHHBID = %1").arg(table)), QString::number(used.toInt() - 1));
    DialogHook::clear();
    EXPECT_FALSE(ChangeAppointmentState(51201, "2"));
    EXPECT_EQ(lastShown(), "该预约挂号已经被接收、取消或作废,请重新查询!");
    EXPECT_EQ(q("select count(*) from pg_stat_activity where state = 'idle in transaction' and datname = current_database()"), "0");
}

// The latest pick-up is the span's end and ":59" on the server's clock; at the "A" site a quarter
// of an hour earlier; a span past midnight ends on the next day; another day is never late.
TEST(OnlinePick, TimesCompareAsTimes) {
    const QDate today(2026, 12, 19);
    const auto row = [&](const QString& span, const QDate& d, const QString& state = {}) {
        return QVariantMap{{"TIMESPANDESC", span}, {"GHRQ00", d.toString("yyyyMMdd")}, {"YYXZTS", state}};
    };
    const QString late = "抱歉，已经过了取号时间，请重新挂号!";
    const struct {
        const char* span;
        int dayOffset;
        QTime now;
        const char* site;
        QString refusal;
    } cases[] = {
        {"08:00-08:30", 0, QTime(8, 30, 30), "001", ""},
        {"08:00-08:30", 0, QTime(8, 31, 0), "001", late},
        {"08:00-08:30", 0, QTime(8, 15, 59), "A", ""},
        {"08:00-08:30", 0, QTime(8, 16, 0), "A", late},
        {"23:30-00:30", 0, QTime(23, 55), "001", ""},
        {"08:00-08:30", 1, QTime(23, 0), "001", ""},
        {"08:00", 0, QTime(23, 0), "001", ""},          // shorter than 11 characters: no end to hold to
        {"08:00-xx:yy", 0, QTime(23, 0), "001", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnlinePickRefusal(row(c.span, today.addDays(c.dayOffset)), QDateTime(today, c.now), c.site), c.refusal)
            << c.span << " " << c.now.toString().toStdString() << " " << c.site;
    EXPECT_EQ(OnlinePickRefusal(row("08:00-08:30", today, "已爽约"), QDateTime(today, QTime(7, 0)), "001"), "已爽约，请重新选择！");
    EXPECT_EQ(OnlinePickRefusal(row("08:00-08:30", today, "未报到"), QDateTime(today, QTime(7, 0)), "001"), "");
}

// "%", "_" and quotes in the search fields are characters.
TEST_F(Appointments, OnlineSearchTakesWildcardsAsCharacters) {
    testdb::exec(QString("insert into SF_YYBRB0 (YYID00, ID, MANID, NAMES, BRPYSM, GHRQ00, TIMESPANDESC, CONTACTTEL) values "
                         "(51391, '0', 'M1', '百_分', 'B_F', '%1', '08:00-09:00', '1%'), (51392, '0', 'M2', '百x分''', 'BXF', '%1', "
                         "'08:00-09:00', '12')").arg(day(1)));
    const auto found = [&](TOnlineCriteria c) {
        c.fromDate = day(0);
        c.toDate = day(6);
        const TFinderQuery f = BuildOnlineAppointmentQuery(c);
        DbQuery qq(&dm().DBHis);
        qq.SetSql("select string_agg(YYID00::text, ',' order by YYID00) from (" + f.sql + ") x where YYID00 > 51390");
        for (const auto& b : f.binds) qq.Bind(b.first, b.second);
        qq.Open();
        const QString s = qq.Field(0).AsString();
        qq.Close();
        return s;
    };
    TOnlineCriteria c;
    c.patientColumn = "BRPYSM";
    c.patientText = "B_";
    EXPECT_EQ(found(c), "51391");
    c.prefixOnly = true;
    c.patientText = "_F";
    EXPECT_EQ(found(c), "");
    c.prefixOnly = false;
    c.patientColumn = "NAMES";
    c.patientText = "x分'";
    EXPECT_EQ(found(c), "51392");
    c = TOnlineCriteria();
    c.phone = "%";
    EXPECT_EQ(found(c), "51391");
    c.phone.clear();
    c.patientColumn = "BRPYSM; drop table SF_YYBRB0";  // a column the list does not know is no condition
    c.patientText = "Q";
    EXPECT_EQ(found(c), "51391,51392");
    ExecSql("RollBack");
}

// Two desks checking one row in: the second is told, and nothing is written twice.
TEST_F(Appointments, ACheckInHappensOnce) {
    EXPECT_TRUE(CheckInOnlineAppointment(51302));
    EXPECT_EQ(q("select concat_ws('|', s.BDCZY0, s.BDRQ00 = to_char(current_date, 'YYYYMMDD'), i.BDRQ00 = s.BDRQ00, i.BDSJ00 = s.BDSJ00) "
                "from SF_YYBRB0 s join IK_YYGHXX i on i.ID = s.ID where s.YYID00 = 51302"),
              "1|t|t|t");
    DialogHook::clear();
    EXPECT_FALSE(CheckInOnlineAppointment(51302));
    EXPECT_EQ(lastShown(), "该患者已经由其他窗口报到,请重新查询!");
    // a booking without the platform's record is checked in on the desk's row alone
    EXPECT_TRUE(CheckInOnlineAppointment(51301));
    EXPECT_EQ(q("select BDCZY0 from SF_YYBRB0 where YYID00 = 51301"), "1");
}

// An online appointment registers once: a second registration from it is refused.
TEST_F(Appointments, AnOnlineAppointmentRegistersOnce) {
    TAppointmentEntry e = entry();
    StoredProc p("SP_SF_BRGHXX");
    FillAppointmentCall(p, e);
    p.In("as_HZXH00", 51301);
    dm().ExecProc(p);
    ASSERT_FALSE(p.Failed()) << p.YHMSG0().toStdString();
    ExecSql("Commit");
    EXPECT_EQ(q("select GHID00 is not null from SF_YYBRB0 where YYID00 = 51301"), "1");
    EXPECT_EQ(q("select YYXZTS from vw_ik_yybrb0 where YYID00 = 51301"), "已挂号");
    StoredProc again("SP_SF_BRGHXX");
    FillAppointmentCall(again, e);
    again.In("as_HZXH00", 51301);
    dm().ExecProc(again);
    EXPECT_EQ(again.YHMSG0(), "该网上预约已经挂号,不能再次挂号!");
    ExecSql("RollBack");
}

// The booking window from the finder's hand-over: the fee of the category's appointment row, a
// picked table's day, the notice previewed, the window closed.
TEST_F(Appointments, TheWindowBooksAndPrintsTheNotice) {
    ASSERT_TRUE(IsWindowClassRegistered("TfrmMZSF_YYGH00"));
    TWindowRequest r;
    r.className = "TfrmMZSF_YYGH00";
    for (const auto& [k, v] : QList<QPair<QString, QString>>{{"BRID00", "51101"}, {"BRBLH0", "MZ0000051101"}, {"BRXM00", "罗预约"},
                                                           {"BRXB00", "女"}, {"BRCSRQ", "1980-06-06"}, {"FBMC00", "自费"},
                                                           {"BRLX00", ""}})
        r.args.append({k, v});
    QPointer<TfrmMZSF_YYGH00> w = qobject_cast<TfrmMZSF_YYGH00*>(CreateRegisteredWindow(r));
    ASSERT_TRUE(w);
    windows_.append(w.data());
    w->show();
    EXPECT_EQ(w->edBRLX00->text(), "初诊");
    EXPECT_FALSE(w->btnOK->isEnabled());
    EXPECT_EQ(w->edGHRQ00->date(), QDate::currentDate());
    EXPECT_FALSE(w->edFromTime->isEnabled());
    w->edGHLBMC_2->setCurrentText("普通门诊");
    EXPECT_EQ(w->edGHF000_2->text(), "1.00");
    EXPECT_EQ(w->edGHFJF0_2->text(), "普通门诊:1");  // the detail as the view gives the amount
    w->edGHLBMC_2->setCurrentText("急诊");  // no appointment fee row
    EXPECT_EQ(w->edGHF000_2->text(), "0.00");
    w->edGHLBMC_2->setCurrentText("普通门诊");
    w->edGHKSBH_2->setText("2001");
    w->edGHKSMC_2->setText("内科门诊");
    EXPECT_TRUE(w->btnOK->isEnabled());
    w->edGHRQ00->setDate(QDate::currentDate().addDays(2));
    SaveWindowShot(*w, "appointment-booking.png");
    // the notice as a page
    TfrmMZSF_PrintYYGHSheet sheet;
    sheet.Fill("罗预约", QDate::currentDate().addDays(2), "内科门诊", "", "示范第一人民医院", QDate::currentDate());
    const ReportDocument doc = RenderReport(sheet.QuickRep_YYGHD0());
    ASSERT_EQ(doc.pages.size(), 1);
    EXPECT_TRUE(doc.writePdf("/tmp/appointment-notice.pdf"));
    SetPreviewsHidden(true);
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    SetPreviewsHidden(false);
    EXPECT_EQ(lastShown(), "");
    EXPECT_TRUE(!w || !w->isVisible());
    EXPECT_EQ(q(QString("select concat_ws('|', GHRQ00, GHKS00, SFCZ00, HZSJD0 is null, GHJE00) from SF_BRXXB0 where BRID00 = 51101 "
                        "and GHRQ00 = '%1' and GHID00 > 60000").arg(day(2))),
              QString("%1|2001|0|t|1.00").arg(day(2)));
}

// A picked table books on its own day: a clinic date typed after the pick changes neither the day
// stored nor the day the notice tells the patient.
TEST_F(Appointments, APickedTableBooksOnItsOwnDay) {
    const QString table = tomorrowTable();
    ASSERT_FALSE(table.isEmpty());
    auto* w = new TfrmMZSF_YYGH00;
    windows_.append(w);
    w->SetPatient({{"BRID00", "51101"}, {"BRBLH0", "MZ0000051101"}, {"BRXM00", "罗预约"}, {"BRXB00", "女"}, {"FBMC00", "自费"}});
    w->show();
    w->edGHLBMC_2->setCurrentText("普通门诊");
    w->edGHKSBH_2->setText("2101");
    w->edGHKSMC_2->setText("呼吸内科");
    bool found = false;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* p = qobject_cast<TfrmMZSF_ShowGHHB*>(d);
        ASSERT_TRUE(p);
        p->GHRQ00->setDate(QDate::currentDate().addDays(1));  // the picker's own date
        p->RefreshList();
        for (int i = 0; i < 60 && !(found = p->FieldText("GHHBID") == table); ++i) QTest::keyClick(p->edSRM, Qt::Key_Down);
        QTest::keyClick(p->edSRM, found ? Qt::Key_Return : Qt::Key_Escape);
    });
    w->edYSXM00_2->setFocus();
    QTest::keyClick(w->edYSXM00_2, Qt::Key_Space);
    ASSERT_TRUE(found) << "tomorrow's table of 张伟 is not in the picker";
    ASSERT_EQ(w->NumberTableId(), table.toLongLong());
    EXPECT_EQ(w->edGHRQ00->date(), QDate::currentDate().addDays(1));
    w->edGHRQ00->setDate(QDate::currentDate().addDays(5));
    EXPECT_EQ(w->Entry().clinicDate, QDate::currentDate().addDays(1)) << "the notice tells this day";
    SetPreviewsHidden(true);
    EXPECT_TRUE(w->SaveAppointment()) << lastShown().toStdString();
    SetPreviewsHidden(false);
    EXPECT_EQ(q(QString("select GHRQ00 from SF_BRXXB0 where GHHBID = %1 and BRID00 = 51101 and SFYY00 = 'Y'").arg(table)), day(1));
}

// A fee that cannot be read at the save books nothing: the booking would otherwise go on the fee
// of an earlier category.
TEST_F(Appointments, AFeeThatCannotBeReadBooksNothing) {
    auto* w = new TfrmMZSF_YYGH00;
    windows_.append(w);
    w->SetPatient({{"BRID00", "51101"}, {"BRBLH0", "MZ0000051101"}, {"BRXM00", "罗预约"}, {"BRXB00", "女"}, {"FBMC00", "自费"}});
    w->show();
    w->edGHLBMC_2->setCurrentText("普通门诊");
    w->edGHKSBH_2->setText("2001");
    w->edGHKSMC_2->setText("内科门诊");
    w->edGHRQ00->setDate(QDate::currentDate().addDays(3));
    ASSERT_EQ(w->edGHF000_2->text(), "1.00");
    const QString before = q("select count(*) from SF_BRXXB0 where BRID00 = 51101");
    // the view gone for every connection meanwhile, and back whatever the test finds
    RollBackQuietly();  // the desk's unit holds the view it read
    testdb::exec("alter view vw_sf_ghf000 rename to vw_sf_ghf000_away");
    struct Back {
        ~Back() {
            RollBackQuietly();
            testdb::exec("alter view vw_sf_ghf000_away rename to vw_sf_ghf000");
        }
    } back;
    SetPreviewsHidden(true);
    EXPECT_FALSE(w->SaveAppointment());
    SetPreviewsHidden(false);
    EXPECT_TRUE(w->isVisible());
    ExecSql("RollBack");
    EXPECT_EQ(q("select count(*) from SF_BRXXB0 where BRID00 = 51101"), before);
}

// The list shows open appointments only; a cardless patient's is taken over without a card but
// finds no card to register on: the list stays and the registration window goes.
TEST_F(Appointments, TheListCancelsVoidsAndTakesOver) {
    auto* w = new TfrmMZSF_YYBRGL;
    windows_.append(w);
    w->show();
    w->edFromDate->setDate(QDate::currentDate());
    w->edToDate->setDate(QDate::currentDate().addDays(2));
    w->SearchAppointments();
    ASSERT_EQ(w->RowCount(), 3);
    EXPECT_TRUE(w->btnCancel->isEnabled());
    SaveWindowShot(*w, "appointment-list.png");
    // 罗预约 holds a card: not without it
    w->grid->setCurrentCell(0, 0);
    ASSERT_EQ(w->CurrentRow().value("XM0000").toString(), "罗预约");
    DialogHook::clear();
    w->TakeOver();
    EXPECT_EQ(lastShown(), "该病人是持卡病人,请先输入就诊卡后,再进行本操作!");
    // 马无卡 needs none, and has none to register on
    w->grid->setCurrentCell(1, 0);
    ASSERT_EQ(w->CurrentRow().value("XM0000").toString(), "马无卡");
    // without either menu right of the registration window it does not open: the refusal is the
    // last word, not the window's own about the card
    LoginSession.SystemCode = "4";
    {
        testdb::RightsTaken noRegistration({"Action_GH_GH00", "Action_GH_GHGZ"});
        DialogHook::clear();
        DialogHook::pushAnswer(true);
        w->TakeOver();
        EXPECT_EQ(lastShown(), "您没有使用门诊病人挂号登记的权限!");
        EXPECT_TRUE(w->isVisible());
    }
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w->TakeOver();
    EXPECT_EQ(lastShown(), "系统没有找到该病人对应的就诊卡信息!");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(AppointmentTakeOverFlag, "N");
    // cancel the first, void the second, the last cancelled leaves nothing
    w->grid->setCurrentCell(0, 0);
    DialogHook::pushAnswer(true);
    w->CancelAppointment();
    ASSERT_EQ(w->RowCount(), 2);
    DialogHook::pushAnswer(true);
    w->VoidAppointment();
    ASSERT_EQ(w->RowCount(), 1);
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w->CancelAppointment();
    EXPECT_EQ(w->RowCount(), 0);
    EXPECT_EQ(lastShown(), "系统没有查找到预约挂号的病人!");
    EXPECT_FALSE(w->btnCancel->isEnabled());
    EXPECT_EQ(q("select count(*) from SF_BRXXB0 where GHID00 in (51201, 51202, 51203) and THBZ00 = '0'"), "3");
}

// The online list checks a patient in, then the button is off for the row.
TEST_F(Appointments, TheOnlineListChecksIn) {
    auto* w = new TfrmMZSF_IKYYGHHB;
    windows_.append(w);
    w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->RowCount() >= 4; }));
    SaveWindowShot(*w, "online-appointments.png");
    // every column shows its texts whole (an ID number has 18 digits)
    for (int c = 0; c < w->grid->columnCount(); ++c) {
        if (w->grid->isColumnHidden(c)) continue;
        for (int r = 0; r < w->RowCount(); ++r) {
            const QString text = w->grid->item(r, c) ? w->grid->item(r, c)->text() : QString();
            EXPECT_LE(w->grid->fontMetrics().horizontalAdvance(text) + 8, w->grid->columnWidth(c))
                << w->grid->horizontalHeaderItem(c)->text().toStdString() << ": " << text.toStdString();
        }
    }
    w->edPatient->setText("ZW");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->RowCount() == 2; }));
    w->grid->setCurrentCell(0, 0);
    EXPECT_TRUE(w->btnCheckIn->isEnabled());
    DialogHook::pushAnswer(true);
    w->CheckIn();
    EXPECT_FALSE(w->btnCheckIn->isEnabled());
    EXPECT_EQ(w->CurrentRow().value("BDQK00").toString(), "已报到");
    // letters do not go into the appointment number
    QTest::keyClicks(w->edCARDID, "5a1");
    EXPECT_EQ(w->edCARDID->text(), "51");
}

// The demo cashier reaches the three windows from the registration menu.
TEST_F(Appointments, TheMenuOpensTheWindows) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    for (const char* name : {"Action_GH_YYGH", "Action_GH_YYGL", "Action_GH_WSYY"}) {
        QAction* action = main->ActionByName(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(action->isEnabled()) << name;
    }
    main->ActionByName("Action_GH_YYGL")->trigger();
    QApplication::processEvents();
    int lists = 0;
    for (QMdiSubWindow* sw : main->mdiArea()->subWindowList())
        if (auto* l = qobject_cast<TfrmMZSF_YYBRGL*>(sw->widget())) {
            ++lists;
            l->close();
        }
    EXPECT_EQ(lists, 1);
    main->ActionByName("Action_GH_WSYY")->trigger();
    QApplication::processEvents();
    int online = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* o = qobject_cast<TfrmMZSF_IKYYGHHB*>(top); o && o->isVisible()) {
            ++online;
            EXPECT_FALSE(o->Picker);
            o->close();
        }
    EXPECT_EQ(online, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace test_appointments
