/*
 * Checks how registrations are saved, from rules that need no widgets up to whole runs of the
 * registration window against the test database. A typical test opens the window through the
 * fixture, fills one of its two patient tabs, queues answers for the dialogs to come, sends F4 and
 * then compares the rows written by SQL with what the window reports. RegistrationCommitHook
 * stands in for the commit where a test needs it to fail or wants to look at the running save.
 * Some tests call the stored procedure directly to pin down its own checks. Later fixtures cover
 * the window that completes a visit registered without a department and the take-over of
 * appointments. Much of the setup is process-wide state (parameters, printers, port, online
 * appointment), so it has to be in place before the window opens.
 */
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "platform/ickdll/ickdll.h"
#include "platform/porttext/porttext.h"
#include "printing/regslipfields.h"
#include "printing/reportpreview.h"
#include "registration/registrationpresets.h"
#include "registration/registrationresult.h"
#include "registration/registrationsave.h"
#include "registration/appointmentwindows.h"
#include "registration/registrationwindow.h"
#include "idlewait.h"
#include "../charging/deskcalls.h"
#include "testdb.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

namespace test_registrationsave {

// Handed to WindowTest by the Save fixture. SF_YYBRB0 and the three e-wallet tables are not in the
// list, so the tests that use them put them back themselves; a test that writes to a further table
// must do so too or extend this list.
const QStringList kTables = {"SF_BRXXB0", "SF_YSGHHB", "SF_BRZHXX", "SF_BRJFB0", "sf_jzb000", "sf_jzmx00", "SF_BRFY00",
                             "SF_FYMX00", "SF_PJSYQK", "BM_PJLYQK", "BM_BRXXB0", "IC_YHXX00", "XT_XTCS00", "IC_YWLS00"};

// Rules without widgets.
TEST(SaveRules, CountsFeesAndTexts) {
    // A count is valid as a single digit from 1 to 9, with blanks around it ignored. Everything
    // else comes back as 0, which the window refuses, so "10" is not cut down to 1 and "2.5" is
    // not rounded.
    for (const auto& [text, n] : std::initializer_list<std::pair<const char*, int>>{
             {"1", 1}, {"9", 9}, {" 3 ", 3}, {"0", 0}, {"10", 0}, {"a", 0}, {"-1", 0}, {"", 0}, {"2.5", 0}})
        EXPECT_EQ(RegistrationCountFromText(text), n) << text;
    // The first registration bears the whole 18.00; a further one bears 18.00 - 1.00 - 10.00 =
    // 7.00.
    const TBatchFees f = SplitBatchFees(Money::parse("18.00"), Money::parse("1.00"), true, Money::parse("10.00"), true);
    EXPECT_EQ(f.first.toString(2), "18.00");
    EXPECT_EQ(f.further.toString(2), "7.00") << "booklet and card only with the first registration";
    // With both flags off nothing is taken away, even though booklet and card amounts are passed:
    // the 5 stays 5.00.
    EXPECT_EQ(SplitBatchFees(Money::parse("5"), Money::parse("1"), false, Money::parse("10"), false).further.toString(2), "5.00");
    // The running list of a batch starts with "0," so the placeholder 0, empty items and blanks
    // have to drop out before the numbers are used.
    EXPECT_EQ(BatchNumbers("0,000000100001,,0, 000000100002"), (QStringList{"000000100001", "000000100002"}));
    // The fee text is shown as it came in; a total is added from two registrations on, and without
    // its trailing zeros. The caller works out the total, as it need not be fee times count: 6.00
    // and a further 1.00 make 7, not 12.
    EXPECT_EQ(ResultPopupFeeText("5", 3, Money::parse("15")), "5(累计:15元)");
    EXPECT_EQ(ResultPopupFeeText("6.00", 2, Money::parse("7.00")), "6.00(累计:7元)") << "the booklet counted once";
    EXPECT_EQ(ResultPopupFeeText("5.00", 1, Money::parse("5")), "5.00");
    Money m;
    // An empty reply is a valid zero; text that is no number is reported by the return value, so
    // the caller can tell the two apart.
    EXPECT_TRUE(ParseReplyAmount("", m));
    EXPECT_TRUE(m.isZero());
    EXPECT_TRUE(ParseReplyAmount(" 12.5 ", m));
    EXPECT_EQ(m.toString(2), "12.50");
    EXPECT_FALSE(ParseReplyAmount("abc", m));
}

// The birth date has three sources in falling order: the date in the reply, the date inside the id
// if its age agrees with the reply's age, and finally today's date moved back by that age. For the
// id with 720301 the date is 1972-03-01, which makes 54 years on the fixed day: with age 54 it is
// taken, with age 30 the result is 2026 - 30 = 1996, on today's month and day.
TEST(SaveRules, InsuredBirthDateFromReplyIdOrAge) {
    // A fixed day, as the ages in the table would stop matching if the real date were used.
    const QDate today(2026, 12, 17);
    struct Case {
        const char *csrq, *id, *age, *want;
    } cases[] = {
        {"19700305", "440100197203010011", "56", "1970.03.05"},  // the reply's own date wins
        {"", "440100720301001", "54", "1972.03.01"},             // 15 characters, ages within a year
        {"", "440100720301001", "30", "1996.12.17"},             // ages apart: the reply's age
        {"", "440100197203010011", "54", "1972.03.01"},          // 18 characters
        {"", "4401001972130100X1", "54", "1972.12.17"},          // month 13: the age decides
        {"", "44010019AB03010011", "54", "1972.12.17"},          // letters in the year
        {"", "12345", "", "2026.12.17"},                         // short id, blank age counts as 0
    };
    // Two cases share one id and differ in the age alone, so the id in the failure text does not
    // tell them apart; compare the wanted date as well.
    for (const Case& c : cases) EXPECT_EQ(InsuredBirthDate(c.csrq, c.id, c.age, today), c.want) << c.id;
}

class Save : public registration_tests::WindowTest {
protected:
    Save() : WindowTest(kTables) {}
    void SetUp() override {
        WindowTest::SetUp();
        // From here on dialogs are recorded in DialogHook::shown() and take their answers from the
        // queue, so a test must push its answers before the key press that raises them.
        DialogHook::activate();
        // The parameters are set one by one, so that a test depends on neither the demo's values
        // nor what an earlier test left in this global. Tests that need another value change it
        // before they open the window.
        LoadedParameters.SF_GHLBBH = "-100000";
        // "0" sends the result to the slip printer or port; ResultPopupInsteadOfTheSlip sets "1"
        // for the popup.
        LoadedParameters.SF_GHD000_PRINT0 = "0";
        LoadedParameters.SF_CKBRSYGHD = "Y";
        LoadedParameters.SF_GHCKSFTSZFCK = "N";
        LoadedParameters.SF_SFQYDZQB = "0";
        LoadedParameters.SF_SFCLYBJKDFS = "N";
        LoadedParameters.SF_GHDLX0 = "";
        LoadedParameters.SF_PJHSC0 = "1";
        LoadedParameters.SF_PJDKDY = "N";
        LoadedParameters.SF_SFYDDYJ = "Y";
        LoadedParameters.MZGHD0 = "Y";
        LoadedParameters.SF_GHCZSBBGBF = "N";
        LoadedParameters.SF_XJGHSK = "N";
        LoadedParameters.SF_BLHSFZDSC = "N";
        LoadedParameters.SF_GHSYSXMSFYXWK = "Y";
        LoadedParameters.SF_MZBLH0 = "0";
        LoadedParameters.GHYXTS = 1;
        LoadedParameters.SF_SFQYAKYYGH = "N";
        LoadedParameters.SF_GYBRDTGHXDCS = 0;
        LoginSession.OperatorId = 1;
        LoginSession.LoginId = "DEMO";
        // The same parameter as in LoadedParameters above, but in the database. Tests that call
        // the procedure directly steer it by this row, so the two are kept alike here.
        testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'");
        // Registrations of today would raise the same-day and duplicate questions, which use up
        // queued answers and shift the later ones. The first F4 of a test can therefore count on
        // the confirmation alone.
        testdb::exec("delete from SF_BRXXB0 where GHRQ00 = to_char(current_date, 'YYYYMMDD')");
        // 王芳's first morning table of the demo's fortnight: which number it has depends on the
        // weekday the database was made
        table_ = testdb::scalar("select min(GHHBID) from SF_YSGHHB where GHYSBH = 202 and GHQSSJ = '08:00:00' "
                                "and GHMZSJ >= to_char(current_date, 'YYYYMMDD')")
                     .toLongLong();
        // An empty query result turns into 0, so a demo database without a current table of this
        // doctor stops the test here and not later with a puzzling refusal.
        ASSERT_GT(table_, 0);
        // Kept before they are overwritten below; TearDown writes them back.
        savedSlipPrinter_ = LoginIniSettings.SlipPrinter;
        savedStartup_ = StartupDefaultPrinter;
        savedVoice_ = LoginIniSettings.VoiceShow;
        LoginIniSettings.VoiceShow = "N";
        // Two printers with a file each, so that a slip sent to the wrong one shows: the tests
        // look for output in slip.pdf and not in default.pdf.
        AddPdfPrinter("挂号单打印机", folder.file("slip.pdf"));
        AddPdfPrinter("默认打印机", folder.file("default.pdf"));
        StartupDefaultPrinter = "默认打印机";
        SetDefaultPrinter("默认打印机");
        LoginIniSettings.SlipPrinter = "挂号单打印机";
        // Output to the parallel port lands in lpt1.txt. The batch test reads the serials there,
        // and the popup test takes the file's absence as proof that no slip was sent.
        SetPortTarget("LPT1", ParsePortTarget("file:" + folder.file("lpt1.txt")));
        // The take-over flag and the online appointment are globals that outlive a window; reset,
        // they cannot turn a plain registration into a take-over.
        AppointmentTakeOverFlag = "N";
        OnlineAppointment = t_IKYYGH();
    }
    // Removes the window before the settings it works with are put back. After a take-over it has
    // closed itself, and the QPointer is then null.
    void TearDown() override {
        if (w) {
            // Deleting the window must not set off handlers that would save, ask or print during
            // the clean-up.
            w->blockSignals(true);
            delete w.data();
        }
        // Hooks set by the tests capture local variables by reference; left in place, the next
        // save would call into a stack frame that is gone.
        RegistrationCommitHook = nullptr;
        ClearPortTargets();
        SetDefaultPrinter("默认打印机");
        LoginIniSettings.SlipPrinter = savedSlipPrinter_;
        LoginIniSettings.VoiceShow = savedVoice_;
        StartupDefaultPrinter = savedStartup_;
        RemovePdfPrinters();
        WindowTest::TearDown();
    }
    // Opens the window in mode "0", which takes registrations with a fee; mode "1" is the zero-fee
    // special registration. The window has no parent, and the fixture deletes it unless it closes
    // itself first.
    TfrmMZSF_BRGH00& open() {
        w = new TfrmMZSF_BRGH00;
        w->SetMode("0");
        w->show();
        w->activateWindow();
        // Focus changes and the F4 shortcut need an active window, so the tests wait for it before
        // typing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return *w;
    }
    // 张三 on the card-holder tab, return visit at 呼吸内科 with 王芳's morning table (8).
    void fillCardHolder(TfrmMZSF_BRGH00& f, const char* account = "现金结算", const char* accountId = "0") {
        // The tab decides which set of fields and which State id the save goes by, so it is chosen
        // before anything is filled in.
        f.ShowCardTab();
        f.edICKH00->setText("");
        f.edBRBLH0->setText("MZ0000000001");
        f.edBRXM00->setText("张三");
        f.edBRXB00->setText("男");
        f.edBRCSRQ->setText("1980-01-01");
        f.edBRFBMC->setText("自费");
        f.edSFCZ00->setText("复诊");
        f.edGHLBMC->setText("普通门诊");
        f.edGHKSMC->setText("呼吸内科");
        f.edGHKSBH->setText("2101");
        f.edYSXM00->setText("王芳");
        f.edYSXKH0->setText("202");
        // Account name and account id are separate fields and have to agree: "0" is cash, "1" the
        // prepayment account whose balance is in SF_BRZHXX.
        f.edYJJZH0->setEditText(account);
        f.edJFLBID->setText(accountId);
        // These ids normally come from picking a patient and a doctor's table. They are set
        // directly here, so that a test does not depend on the pickers.
        f.State.PatientIdCard = 1;
        f.State.NumberTableId = table_;
        // Last, because the fee is worked out from the category, visit kind and ids set above. A
        // test that changes one of them afterwards has to refresh again if it wants the field to
        // follow.
        f.RefreshFeesCard();
    }
    // A new patient on the other-patient tab, first visit with the booklet.
    void fillOther(TfrmMZSF_BRGH00& f, const char* record) {
        f.ShowOtherTab();
        f.rbFYBGH0->setChecked(true);
        f.edBRBLH0_2->setText(record);
        // The order matters: leaving the record number looks the patient up and clears the name
        // for an unknown number, so the name and the rest are typed after this line.
        f.edBRXM00_2->setFocus();  // the clerk goes on to the name: the record number is left
        f.edBRXM00_2->setText("新病人");
        f.edBRXB00_2->setCurrentText("男");
        f.edBRLL00_2->setText("30");
        f.edBRCSRQ_2->setText("1996.01.01");
        f.edBRFBMC_2->setText("自费");
        // A return visit without booklet keeps the fee at 1.00. SlipPartsShowWhatWasCharged
        // changes to 初诊 and adds the booklet to reach 3.00.
        f.edSFCZ00_2->setCurrentText("复诊");
        f.edGHLBMC_2->setText("普通门诊");
        f.edGHKSMC_2->setText("呼吸内科");
        f.edGHKSBH_2->setText("2101");
        f.edYSXM00_2->setText("王芳");
        f.edYSXKH0_2->setText("202");
        // With 0 the patient counts as unknown, and the save files a new one in BM_BRXXB0 under
        // the record number.
        f.State.PatientIdOther = 0;
        f.State.NumberTableId = table_;
        f.RefreshFeesOther();
    }
    // Sends the key to the count field, away from the patient's data. The tests about F4 inside
    // the record number send it to that field themselves.
    void pressF4(TfrmMZSF_BRGH00& f) {
        f.activateWindow();
        QTest::keyClick(f.edGHCS00, Qt::Key_F4);
    }
    // Guards the empty list, since last() may not be called on it; no dialog reads as an empty
    // text.
    QString lastText() const { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }
    QStringList texts() const {
        QStringList l;
        for (const auto& s : DialogHook::shown()) l << s.text;
        return l;
    }
    // A result that is empty or no number counts as 0, so a comparison with 0 does not prove that
    // the query found a row.
    qint64 count(const QString& sql) { return testdb::scalar(sql).toLongLong(); }
    // The procedure itself for 张三 on `table` (the fixture's when none), committed when it saved and
    // rolled back when it refused, as the window does; its message.
    QString saveByProcedure(const QString& fee, const QString& slip, const QString& name = "张三", const QVariant& table = {},
                            const QString& kind = "N", const QString& category = "普通门诊") {
        // Today according to the database server, the same clock that SetUp goes by when it clears
        // today's registrations.
        const QString today = testdb::scalar("select to_char(current_date, 'YYYYMMDD')");
        // The procedure takes its arguments by position, so the order here is the contract. The
        // fee goes in twice, and an id in `table` is passed on as given, which lets a test name a
        // table that does not exist.
        const QVariantList in = {"0", "0", "0", "0", "MZ0000000001", category, 1, "1", name, "男", "19800101", "自费", "", "", "",
                                 1, "演示收费员", 1002, 2101, 202, "王芳", table.isValid() ? table : QVariant(table_), "1", fee, slip,
                                 0, 0, fee, today, "N", kind, "N", "", "", "身份证", "", "", "", "N", "普通", "0", "0", ""};
        StoredProc p = testdb::RegistrationSaveCall(in);
        dm().ExecProc(p);
        // Ending the unit at once matters after a refusal too: otherwise the locks and the failed
        // call's rows would still be there for the next call.
        ExecSql(p.Failed() ? "RollBack" : "Commit");
        // Empty when the registration was saved, so the tests compare with "" for success.
        return p.YHMSG0();
    }
    // The count of numbers given out, as the text in the row. Tests compare it before and after,
    // since the demo's starting value is not fixed here.
    QString usedNumbers() { return testdb::scalar(QString("select GHYGHS from SF_YSGHHB where GHHBID = %1").arg(table_)); }
    TempFolder folder;
    // Becomes null on its own when the window deletes itself, which is how the take-over tests see
    // that it has closed.
    QPointer<TfrmMZSF_BRGH00> w;
    QString savedSlipPrinter_, savedStartup_, savedVoice_;
    qint64 table_ = 0;
};

// The plain case from end to end: one cash registration of 1.00 is followed through the rows it
// writes, the slip, the window title and the return to an empty form.
TEST_F(Save, CashCardHolderOnceWithItsSlip) {
    TfrmMZSF_BRGH00& f = open();
    fillCardHolder(f);
    ASSERT_EQ(f.edGHF000->text(), "1.00");
    const QString before = usedNumbers();
    DialogHook::pushAnswer(true);  // 确认对该病人进行挂号登记吗?
    pressF4(f);
    // An ASSERT, since first() below may not be called on an empty list; the dialogs shown are
    // added because a refusal usually explains itself there.
    ASSERT_EQ(f.Save.Saved.size(), 1) << texts().join(" | ").toStdString();
    const QString no = f.Save.Saved.first().registrationNo;
    EXPECT_EQ(f.Save.BatchRegistrationNos, "0," + no);
    EXPECT_EQ(usedNumbers().toInt(), before.toInt() + 1);
    // fee document, settlement, receipt and payment as the slips read them
    EXPECT_EQ(testdb::scalar("select concat(r.GHJE00, '|', f.HJJE00, '|', j.HJJE00, '|', p.JFJE00, '|', p.ZFFS00, '|', r.GHDXH0)"
                             " from SF_BRXXB0 r join SF_BRFY00 f on f.MZID00 = r.GHID00 join sf_jzb000 j on j.JZDH00 = f.JZDH00"
                             " join SF_BRJFB0 p on p.JZDH00 = j.JZDH00 where r.GHH000 = '" + no + "'"),
              "1.00|1.00|1.00|1.00|1|0000121");
    EXPECT_EQ(testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 101"), "0000122") << "the slip book moved on";
    EXPECT_TRUE(f.windowTitle().startsWith("门诊病人挂号登记 -- [前一病人的挂号号:" + no + "、张三、普通门诊、挂号费:1.00]"));
    EXPECT_GT(QFileInfo(folder.file("slip.pdf")).size(), 0) << texts().join(" | ").toStdString();
    EXPECT_TRUE(f.edBRXM00->text().isEmpty()) << "ready for the next patient";
    EXPECT_TRUE(f.Action1->isEnabled());
    // Work put off until the application is idle gets its turn first; the transaction is looked at
    // after that.
    ASSERT_TRUE(testidle::goIdle());
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient()) << "nothing left open";
}

TEST_F(Save, BatchOfThreeEachCommittedWithItsOwnSerialOnThePort) {
    // Three registrations from one F4 are three units with three serials, not one row with a count
    // of 3.
    TfrmMZSF_BRGH00& f = open();
    fillCardHolder(f);
    f.edGHCS00->setText("3");
    DialogHook::pushAnswer(true);
    pressF4(f);
    ASSERT_EQ(f.Save.Saved.size(), 3) << texts().join(" | ").toStdString();
    const QStringList nos = BatchNumbers(f.Save.BatchRegistrationNos);
    ASSERT_EQ(nos.size(), 3);
    const QString in = "'" + nos.join("','") + "'";
    // Ordered by GHID00, so the serials must also follow the order of saving. The loaded validity
    // is 1, and in this batch of three the three rows each carry 3.
    EXPECT_EQ(testdb::scalar("select string_agg(GHDXH0 || ':' || GHYXTS, ',' order by GHID00) from SF_BRXXB0 where GHH000 in (" + in + ")"),
              "0000121:3,0000122:3,0000123:3")
        << "each registration its serial; the validity of the batch in their units";
    QFile port(folder.file("lpt1.txt"));
    ASSERT_TRUE(port.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(port.readAll());
    // Both the registration numbers and the serials must reach the port, so a slip that repeats
    // the first one's data for the whole batch would fail here.
    for (const QString& n : nos) EXPECT_TRUE(text.contains(n)) << n.toStdString();
    for (const char* s : {"0000121", "0000122", "0000123"}) EXPECT_TRUE(text.contains(s)) << s;
}

TEST_F(Save, PrepaymentAccountPaysUnderItsLock) {
    // The same form paid from the prepayment account: the balance falls by the fee of 1.00, and a
    // balance below the fee refuses the save.
    TfrmMZSF_BRGH00& f = open();
    fillCardHolder(f, "门诊预交金", "1");
    const QString before = testdb::scalar("select ZYE000 from SF_BRZHXX where BRID00 = 1 and JFLBID = 1");
    DialogHook::pushAnswer(true);
    pressF4(f);
    ASSERT_EQ(f.Save.Saved.size(), 1) << texts().join(" | ").toStdString();
    // Compared as Money, so that "99" and "99.00" would count as the same balance.
    EXPECT_EQ(Money::parse(testdb::scalar("select ZYE000 from SF_BRZHXX where BRID00 = 1 and JFLBID = 1")),
              Money::parse(before) - Money::parse("1.00"));
    // booked as a charge books it: the desk line on account and the account's movement
    EXPECT_EQ(testdb::scalar("select string_agg(concat(JFLBID, '|', JFJE00, '|', ZFFS00, '|', JFBZ00), ',' order by JFLBID)"
                             " from SF_BRJFB0 where JZDH00 = " + QString::number(f.Save.Saved.first().settlementNo)),
              "0|1.00|19|0,1|-1.00|19|4");
    // an account that cannot pay: refused, nothing kept
    testdb::exec("update SF_BRZHXX set ZYE000 = 0.50, XJYE00 = 0.50 where BRID00 = 1 and JFLBID = 1");
    fillCardHolder(f, "门诊预交金", "1");
    // Taken after the first, successful save, so an equal count later means that the refused one
    // left no row.
    const qint64 regs = count("select count(*) from SF_BRXXB0 where BRID00 = 1");
    DialogHook::pushAnswer(true);  // the same name and department as the last registration
    DialogHook::pushAnswer(true);
    pressF4(f);
    EXPECT_EQ(count("select count(*) from SF_BRXXB0 where BRID00 = 1"), regs);
    EXPECT_TRUE(texts().join("|").contains("病人预交金余额不足")) << texts().join("|").toStdString();
    ASSERT_TRUE(testidle::goIdle());
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient()) << "nothing left open";
}

// Each row spoils one thing in a form that would otherwise save, presses F4 and compares the last
// dialog. Afterwards one refusal is provoked that comes from the database and not from the window.
TEST_F(Save, RefusalsBeforeAnythingIsWritten) {
    TfrmMZSF_BRGH00& f = open();
    // One row is no refusal: with the fee text at 0 the window still asks for confirmation,
    // because the fee follows the tariff and not the text. No answer is queued for it, and the
    // count at the end shows that nothing was saved.
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* message;
    } cases[] = {
        {"count 0", [&] { f.edGHCS00->setText("0"); }, "您所输入的病人挂号次数不正确,请重新输入!"},
        {"count a", [&] { f.edGHCS00->setText("a"); }, "您所输入的病人挂号次数不正确,请重新输入!"},
        {"no account", [&] { f.edJFLBID->clear(); }, "请选择病人的账户类别！"},
        {"fee 0", [&] { f.edGHLBMC->setText("体检门诊"); }, "非法操作,系统入口错误,本处只允许挂号合计费不为零的病人挂号!"},
        {"fee text 0 of a priced category", [&] { f.edGHF000->setText("0"); }, "确认对该病人进行挂号登记吗?"},
        {"record 0", [&] { f.edBRBLH0->setText("0"); }, "请输入病人的病历号！"},
        {"insured batch", [&] { f.State.InsuranceId = "YB1"; f.edGHCS00->setText("2"); },
         "医保病人的挂号不能是多次一起挂号,请先修改挂号次数后,再进行挂号操作!"},
    };
    const qint64 regs = count("select count(*) from SF_BRXXB0");
    for (const Case& c : cases) {
        // Fills the form anew for each case, so that a change made by one does not carry over. The
        // count and the insurance id are not among the fields it sets and are put back separately.
        fillCardHolder(f);
        f.edGHCS00->setText("1");
        f.State.InsuranceId = "0";
        c.change();
        // Forgets the dialogs of the previous case; otherwise a case that shows nothing would pass
        // on the last one's text.
        DialogHook::clear();
        DialogHook::activate();
        pressF4(f);
        EXPECT_EQ(lastText(), c.message) << c.what;
    }
    // a table stopped between the pick and F4
    fillCardHolder(f);
    // The form was filled while the table was open, so the window has no reason to object. The
    // refusal has to come from the check made during the save, after the clerk has confirmed.
    testdb::exec(QString("update SF_YSGHHB set TZBZ00 = '1' where GHHBID = %1").arg(table_));
    DialogHook::pushAnswer(true);
    pressF4(f);
    EXPECT_TRUE(texts().join("|").contains("已停诊或停止挂号")) << texts().join("|").toStdString();
    EXPECT_EQ(count("select count(*) from SF_BRXXB0"), regs);
    ASSERT_TRUE(testidle::goIdle());
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient()) << "nothing left open";
}

TEST_F(Save, NewPatientOnTheOtherTabAndTheRecordNumberTakenMeanwhile) {
    TfrmMZSF_BRGH00& f = open();
    // First an unknown record number, which creates the patient along with the registration, then
    // one that is taken by another desk after the window has looked it up.
    fillOther(f, "XR9001");
    DialogHook::pushAnswer(true);
    pressF4(f);
    ASSERT_EQ(f.Save.Saved.size(), 1) << texts().join(" | ").toStdString();
    EXPECT_EQ(count("select count(*) from BM_BRXXB0 where BRBLH0 = 'XR9001' and BRXM00 = '新病人'"), 1);
    // another desk gives the record number to its new patient while this one is typed in: one
    // patient, a clear message, nothing saved
    fillOther(f, "XR9002");
    f.edBRXM00_2->setText("另一个新病人");
    // Inserted after fillOther has left the record number, so the window still believes it to be
    // free; the clash can first be noticed while saving.
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00) values (990001, 'XR9002', '别的窗口', 1)");
    const qint64 regs = count("select count(*) from SF_BRXXB0");
    DialogHook::pushAnswer(true);
    pressF4(f);
    // One row means that the other desk's patient is still alone under this number, and no second
    // one was filed beside it.
    EXPECT_EQ(count("select count(*) from BM_BRXXB0 where BRBLH0 = 'XR9002'"), 1);
    EXPECT_EQ(count("select count(*) from SF_BRXXB0"), regs);
    EXPECT_TRUE(texts().join("|").contains("病历号XR9002已经被其他病人使用")) << texts().join("|").toStdString();
}

TEST_F(Save, FailedCommitKeepsTheBatchHonest) {
    // A batch is committed registration by registration, so a failure in the middle must cost that
    // one and no other. Of three, the first and the third remain, and the lists handed to the
    // printing must agree with the database.
    TfrmMZSF_BRGH00& f = open();
    fillCardHolder(f);
    f.edGHCS00->setText("3");
    int commits = 0;
    // the second registration's commit fails: it is rolled back, the others stand
    RegistrationCommitHook = [&] {
        // Rolls back before it throws, so that the database is in the state a lost commit leaves
        // behind. The hook takes the place of the commit, so the other calls have to commit for
        // themselves.
        if (++commits == 2) {
            ExecSql("RollBack");
            throw EDatabaseError("ERROR:  connection lost");
        }
        ExecSql("Commit");
    };
    DialogHook::pushAnswer(true);
    pressF4(f);
    EXPECT_EQ(f.Save.Saved.size(), 2);
    EXPECT_EQ(BatchNumbers(f.Save.BatchRegistrationNos).size(), 2) << "only the committed ones";
    const QStringList nos = BatchNumbers(f.Save.BatchRegistrationNos);
    // Looks the reported numbers up in the table: a number reported without its row would lower
    // this count to less than 2.
    EXPECT_EQ(count("select count(*) from SF_BRXXB0 where GHH000 in ('" + nos.join("','") + "')"), 2);
    EXPECT_TRUE(f.Action1->isEnabled());
}

// A card re-issued with a batch of two: issued once, its fee with the first registration only.
TEST_F(Save, ReissuedCardChargedOnceInABatch) {
    LoadedParameters.XT_SGLRKH = "Y";
    TfrmMZSF_BRGH00& f = open();
    fillOther(f, "XR9101");
    // Describes a patient who has a card already; with the box ticked below, the new card number
    // replaces it for 5.00, booked under fee item 9002.
    f.State.HasCard = 1;
    f.State.CardFee = "5.00";
    f.State.CardFeeItemId = "9002";
    f.ckBRBGK0->setChecked(true);
    f.edICKH00_2->setText("1000001000005");
    f.RefreshFeesOther();
    // 1.00 for the registration and 5.00 for the card.
    ASSERT_EQ(f.edGHF000_2->text(), "6.00");
    f.edGHCS00->setText("2");
    DialogHook::pushAnswer(true);
    pressF4(f);
    ASSERT_EQ(f.Save.Saved.size(), 2) << texts().join(" | ").toStdString();
    const QString patient = testdb::scalar("select BRID00 from BM_BRXXB0 where BRBLH0 = 'XR9101'");
    EXPECT_EQ(testdb::scalar("select concat(ZT0000, '|', BRID00, '|', ICKJE0) from IC_YHXX00 where ICKH00 = '1000001000005'"),
              "1|" + patient + "|5.00");
    // one card sale in the card-business journal, with its fee, though two registrations were saved
    EXPECT_EQ(testdb::scalar("select string_agg(concat(YWCZ00, ':', FSJE00, ':', BRID00), ',') from IC_YWLS00 where ICKH00 = '1000001000005'"),
              "1:5.00:" + patient);
    // 6.00 + 1.00 = 7.00 for the batch; twice 6.00 would mean that the card was charged again.
    EXPECT_EQ(testdb::scalar("select string_agg(GHJE00::text, ',' order by GHID00) from SF_BRXXB0 where BRID00 = " + patient), "6.00,1.00");
    // Counts over all fee documents of the patient, who is new and thus has those of this batch
    // alone.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_FYMX00 m join SF_BRFY00 d on d.DJH000 = m.DJH000 where d.BRID00 = " + patient +
                             " and m.XMBH00 = 9002"),
              "1");
}

// F4 again while the batch runs (a key pressed during a dialog of the save) starts nothing.
TEST_F(Save, F4DuringTheSaveIsOneBatch) {
    TfrmMZSF_BRGH00& f = open();
    fillCardHolder(f);
    f.edGHCS00->setText("2");
    // Starts as true and is and-ed on every commit, so a single moment with the action enabled is
    // enough to leave it false.
    bool disabled = true;
    RegistrationCommitHook = [&] {
        disabled = disabled && !f.Action1->isEnabled();
        // Calls the handler directly. The disabled action would swallow a key press, and the test
        // would not show whether the handler itself turns away a second start.
        f.BitBtn2Click();
        ExecSql("Commit");
    };
    DialogHook::pushAnswer(true);
    pressF4(f);
    EXPECT_EQ(f.Save.Saved.size(), 2);
    EXPECT_EQ(count(QString("select count(*) from SF_BRXXB0 where BRID00 = 1 and GHHBID = %1").arg(table_)), 2);
    EXPECT_TRUE(disabled) << "the action is off while the save runs";
    EXPECT_TRUE(f.Action1->isEnabled());
}

// Another desk holds the number table (its clerk waits in an insured exchange): this desk is told
// after the lock time-out instead of hanging.
TEST_F(Save, AHeldTableGivesAMessageAfterTheLockTimeOut) {
    // The lock has to be held by a different session, as a session does not wait for its own
    // locks. Hence a second connection under its own name, with the same parameters as the test
    // database.
    const DbParams dp = testdb::params();
    QSqlDatabase other = QSqlDatabase::addDatabase("QPSQL", "otherdesk");
    other.setHostName(dp.host);
    other.setPort(dp.port);
    other.setDatabaseName(dp.database);
    other.setUserName(dp.user);
    other.setPassword(dp.password);
    ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
    QSqlQuery hold(other);
    ASSERT_TRUE(hold.exec("begin"));
    // Locks the very row the save needs and keeps it until the rollback below, since the explicit
    // begin stays open.
    ASSERT_TRUE(hold.exec(QString("select 1 from SF_YSGHHB where GHHBID = %1 for update").arg(table_)));
    TfrmMZSF_BRGH00& f = open();
    fillCardHolder(f);
    const qint64 regs = count("select count(*) from SF_BRXXB0");
    DialogHook::pushAnswer(true);
    pressF4(f);
    // Released before anything is checked, so that a failed expectation cannot leave the row
    // locked for the tests that follow.
    hold.exec("rollback");
    // Qt wants a connection's queries and QSqlDatabase copies gone before removeDatabase;
    // otherwise it warns that the connection is still in use.
    hold = QSqlQuery();
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("otherdesk");
    EXPECT_TRUE(texts().join("|").contains("其他操作员正在使用该号表挂号,请稍后再试!")) << texts().join("|").toStdString();
    EXPECT_EQ(count("select count(*) from SF_BRXXB0"), regs);
}

// The e-wallet pays what the account paid of a registration; a commit that fails after the card
// paid leaves the journal, and the next F4 credits that money once before it saves anew.
TEST_F(Save, EWalletDebitOfAFailedCommitIsCreditedAtTheNextF4) {
    // These tables are outside the fixture's list, so their rows are copied aside and put back at
    // the end. A copy that already exists is left as it is.
    for (const char* t : {"SF_DZQBLS", "SF_DZQBDJ", "BM_YBYCJL"})
        testdb::exec(QStringLiteral("create table if not exists kvtest_keep_%1 as select * from %1").arg(t));
    TempFolder ick;
    // The simulated card. Its balance is in hundredths, so a fee of 1.00 takes 100 off the 1000.
    ick.write("ICK_SIM.ini", "[wallet]\nbalance=1000\naccount=6201000011112222\nidno=440104198001311234\n"
                             "sbkh=S12345678\nterminal=T00000000042\ncounter=0\n");
    SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
    // The simulator is told by an environment variable which file to use; it works on that file,
    // and the test reads the balance back from it.
    setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(ick.file("ICK_SIM.ini")).constData(), 1);
    const QString savedLogDir = LoginIniSettings.EWalletLogDir;
    LoginIniSettings.EWalletLogDir = ick.path() + "/wallet/";
    QDir().mkpath(LoginIniSettings.EWalletLogDir);
    LoginSession.HospitalId = "001";
    LoadedParameters.SF_SFQYDZQB = "1";
    // Ties the simulated card to patient 1: the card number stored here is the sbkh of the
    // simulator's file, and the patient is marked as having such a card.
    testdb::exec("update BM_BRXXB0 set YBSBK0 = '1' where BRID00 = 1;"
                 " insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, BRID00) values ('S12345678', 'YB-CPUK', '1', 1) on conflict do nothing");
    const Money opening = Money::parse(testdb::scalar("select ZYE000 from SF_BRZHXX where BRID00 = 1 and JFLBID = 1"));
    // Reads the balance as it stands in the simulator's file at that moment. Without a balance
    // line the result is -1, which matches none of the expected values.
    const auto wallet = [&] {
        QFile f(ick.file("ICK_SIM.ini"));
        f.open(QIODevice::ReadOnly);
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("balance=")) return line.mid(8).trimmed().toInt();
        return -1;
    };
    const auto account = [&] { return Money::parse(testdb::scalar("select ZYE000 from SF_BRZHXX where BRID00 = 1 and JFLBID = 1")); };
    TfrmMZSF_BRGH00& f = open();
    fillCardHolder(f, "门诊预交金", "1");
    // The commit fails after the card has been debited. The database forgets the registration, but
    // the card does not, and this gap is what the journal has to bridge.
    RegistrationCommitHook = [] {
        ExecSql("RollBack");
        throw EDatabaseError("ERROR:  server closed the connection unexpectedly");
    };
    DialogHook::pushAnswer(true);
    pressF4(f);
    EXPECT_TRUE(f.Save.Saved.isEmpty());
    EXPECT_EQ(wallet(), 900) << "the card paid before the commit failed";
    EXPECT_EQ(account(), opening);
    // The file next to the card's log is what the next F4 learns the unfinished payment from;
    // removed too early, the patient's 1.00 would be lost.
    EXPECT_TRUE(QFile::exists(LoginIniSettings.EWalletLogDir + "Dzqbrz.ini")) << "the journal stays";
    RegistrationCommitHook = nullptr;
    fillCardHolder(f, "门诊预交金", "1");
    for (int i = 0; i < 4; ++i) DialogHook::pushAnswer(true);  // the recovery, the same patient again, the confirmation
    pressF4(f);
    ASSERT_EQ(f.Save.Saved.size(), 1) << texts().join(" | ").toStdString();
    // The money in steps: the card goes 1000, 900 with the failed save, 800 with the good one. The
    // account stays at its opening balance after the failure and then gains the 1.00 that was paid
    // for nothing, while the second registration costs it nothing.
    EXPECT_EQ(wallet(), 800);
    EXPECT_EQ(account(), opening + Money::parse("1.00")) << "credited once, and this registration paid by the wallet";
    EXPECT_FALSE(QFile::exists(LoginIniSettings.EWalletLogDir + "Dzqbrz.ini"));
    // The variable, the library path and the log folder hold for the whole process, so they are
    // undone before other tests run.
    unsetenv("KAVREL_ICK_SCENARIO");
    SetIckLibraryPath(QString());
    LoginIniSettings.EWalletLogDir = savedLogDir;
    for (const char* t : {"SF_DZQBLS", "SF_DZQBDJ", "BM_YBYCJL"})
        testdb::exec(testdb::RestoreRowsSql(t, QStringLiteral("kvtest_keep_") + t));
}

// An appointment taken over: the flag as the window had it when it opened, the appointment's visit
// closed in the registration's unit, the window gone afterwards; the online appointment forgotten.
TEST_F(Save, TakenOverAppointmentClosesWithItsRegistration) {
    AppointmentTakeOverFlag = "Y";
    TfrmMZSF_BRGH00& f = open();
    // The window must have remembered the flag when it was opened; if it read the global again at
    // F4, this save would count as a plain registration.
    AppointmentTakeOverFlag = "N";  // another window's entry changes the run-wide flag meanwhile
    fillCardHolder(f);
    // An appointment as it stands before the take-over: return mark '1' and SFYY00 'Y'. The save
    // has to turn the mark into '2'.
    testdb::exec("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, THBZ00, SFYY00) values (999, 'Y00000000999', 1, '20300101', '1', 'Y')");
    f.State.TakeOverVisitId = 999;
    // An online appointment as well, so that one save has to settle both kinds.
    testdb::exec("insert into SF_YYBRB0 (YYID00, NAMES, GHRQ00) values (5, '演示', '20300101')");
    OnlineAppointment.yyid00 = "5";
    const QString before = usedNumbers();
    DialogHook::pushAnswer(true);
    pressF4(f);
    // Lets the events posted by the save run before the results are read.
    QApplication::processEvents();
    EXPECT_EQ(testdb::scalar("select THBZ00 from SF_BRXXB0 where GHID00 = 999"), "2");
    // The highest GHID00 is the newest row; the appointment 999 has no table number and so cannot
    // be picked up by this query.
    EXPECT_EQ(testdb::scalar(QString("select GHXZQK from SF_BRXXB0 where BRID00 = 1 and GHHBID = %1 order by GHID00 desc limit 1")
                                 .arg(table_)),
              "Z");
    EXPECT_EQ(usedNumbers(), before) << "the appointment holds its number already";
    EXPECT_TRUE(OnlineAppointment.yyid00.isEmpty());
    EXPECT_EQ(testdb::scalar("select r.GHXZQK from SF_YYBRB0 o join SF_BRXXB0 r on r.GHID00 = o.GHID00 where o.YYID00 = 5"), "Z")
        << "the online appointment records its registration";
    EXPECT_TRUE(QTest::qWaitFor([this] { return w.isNull(); }, 20000)) << "the window closes after a take-over";
    // SF_YYBRB0 is not in the fixture's list, so the row is removed by hand.
    testdb::exec("delete from SF_YYBRB0 where YYID00 = 5");
}

TEST_F(Save, FeeAgainstTheTariffAndTypedNumbers) {
    // The procedure itself: a fee a cent off the tariff, and a typed slip number used before.
    testdb::exec("update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'SF_PJHSC0'");
    // The difference of 0.01 is refused, that of 0.004 in the next call is accepted: amounts count
    // as equal when they differ by less than a cent.
    EXPECT_EQ(saveByProcedure("0.99", "0"), "挂号费0.99元与收费标准1.00元不符,请重新选择挂号类别!");
    EXPECT_EQ(saveByProcedure("1.004", "0"), "") << "under a cent is the same fee";
    // The first use of T777 succeeds and is committed by the helper, which is what makes the
    // second call a repeat.
    EXPECT_EQ(saveByProcedure("1.00", "T777"), "");
    EXPECT_EQ(saveByProcedure("1.00", "T777"), "挂号单号T777已经使用过,请核对当前挂号单号!");
    EXPECT_EQ(saveByProcedure("1.00", "0", "张\r\n三"), "病人姓名不能为空,也不能含有换行等控制字符!")
        << "a name is one line on every slip and file";
}

// The procedure counts the number table as its last step, under the table's lock: a table that
// takes no registration is still refused with its own message before anything else is looked at
// or written; the registration's one row carries its slip serial, its receipt and the waiting slot
// counted without it.
TEST_F(Save, TheNumberTableIsCheckedFirstAndCountedLast) {
    // Registrations, fee documents and the next slip serial in one string. The serial belongs in
    // it, because a refused call that had drawn one would leave a gap in the slip book without
    // adding a row.
    const auto written = [&] {
        return testdb::scalar("select concat((select count(*) from SF_BRXXB0), '|', (select count(*) from SF_BRFY00), '|',"
                              " (select PJDQH0 from BM_PJLYQK where PJLYID = 101))");
    };
    // Five numbers in total with one set aside for appointments, which leaves four for walk-in
    // patients. `more` is appended to the list of assignments, so it has to start with a comma.
    const auto setTable = [&](int used, int usedAppt, const QString& more) {
        testdb::exec(QString("update SF_YSGHHB set GHXHS0 = 5, YYXHS0 = 1, TQYYS0 = 0, SFZJGH = '0', GHYGHS = %1,"
                             " GHYYHS = %2%3 where GHHBID = %4")
                         .arg(used)
                         .arg(usedAppt)
                         .arg(more)
                         .arg(table_));
    };
    const QString issuing = ", TZBZ00 = '0'";
    // Where two things are wrong at once, the message tells which check comes first: a table that
    // is full or stopped wins over the fee of 0.99. In the first case 4 of 5 numbers are used, and
    // the fifth is kept for an appointment.
    struct Case {
        const char* what;
        int used, usedAppt;
        QString more;
        const char* fee;
        const char* kind;
        QString id;
        const char* message;
    } cases[] = {
        {"walk-in numbers used up, and a fee off the tariff", 4, 0, issuing, "0.99", "N", "", "您所选择的医生的挂号号表的号数已不够用!"},
        {"appointment numbers used up", 1, 1, issuing, "1.00", "Y", "", "您所选择的医生的挂号号表的预约号数已不够用!"},
        {"stopped, and a fee off the tariff", 0, 0, ", TZBZ00 = '2'", "0.99", "N", "",
         "您所选择的医生的挂号号表已停诊或停止挂号,请重新选择医生!"},
        {"no such table", 0, 0, issuing, "1.00", "N", QString::number(table_) + ".5", "您所选择的医生的挂号号表已不存在,请重新选择医生!"},
    };
    for (const Case& c : cases) {
        setTable(c.used, c.usedAppt, c.more);
        const QString before = written();
        // An invalid QVariant makes the helper use the fixture's table; the id ending in .5 goes
        // through as text and matches no row.
        const QVariant id = c.id.isEmpty() ? QVariant() : QVariant(c.id);
        EXPECT_EQ(saveByProcedure(c.fee, "1", "张三", id, c.kind), c.message) << c.what;
        EXPECT_EQ(written(), before) << c.what;
    }
    // three slots of 1, 2 and 2 numbers: each registration takes the first slot with a number left
    setTable(0, 0, issuing + ", YYXHMX = '1,2,2', GHQSSJ = '08:00:00', GHJSSJ = '11:00:00'");
    for (int i = 0; i < 3; ++i) ASSERT_EQ(saveByProcedure("1.00", "1"), "") << i;
    // Reads the slot's start from the text of the waiting period, then the serial, and a "t" if
    // the registration and its settlement name the same receipt.
    EXPECT_EQ(testdb::scalar(QString("select string_agg(concat(substr(r.HZSJD0, 9, 5), ' ', r.GHDXH0, ' ', q.PJH000 = r.PJH000),"
                                     " ',' order by r.GHID00) from SF_BRXXB0 r join sf_jzb000 j on j.MZID00 = r.GHID00"
                                     " join SF_PJSYQK q on q.PJH000 = j.PJH000 where r.GHHBID = %1")
                                 .arg(table_)),
              "08:00 0000121 t,09:00 0000122 t,09:00 0000123 t");
    EXPECT_EQ(usedNumbers(), "3");
    // a free registration: counted, with no slip serial and no receipt
    ASSERT_EQ(saveByProcedure("0", "1", "张三", {}, "N", "体检门诊"), "");
    EXPECT_EQ(testdb::scalar(QString("select concat(GHDXH0, '|', coalesce(PJH000::text, 'none')) from SF_BRXXB0 where GHHBID = %1"
                                     " order by GHID00 desc limit 1")
                                 .arg(table_)),
              "0|none");
    // Three paid registrations and the free one: a number in the queue is used up whether or not
    // money changes hands.
    EXPECT_EQ(usedNumbers(), "4");
}

TEST_F(Save, ResultPopupInsteadOfTheSlip) {
    // "1" chooses the popup in place of the printed slip; a batch of three shows it once with the
    // batch's total.
    LoadedParameters.SF_GHD000_PRINT0 = "1";
    TfrmMZSF_BRGH00& f = open();
    fillCardHolder(f);
    f.edGHCS00->setText("3");
    QString shown;
    // Drivers are used here instead of queued answers, because the second dialog has to be read
    // before it closes. They run in the order they were pushed: first the confirmation, then the
    // popup.
    DialogHook::pushDriver([&](QWidget* d) {
        auto* yes = d->findChild<QPushButton*>("btnYes");
        ASSERT_NE(yes, nullptr);
        yes->click();
    });
    DialogHook::pushDriver([&](QWidget* d) {
        // An ASSERT inside the lambda leaves the lambda and not the test; `shown` then stays
        // empty, and the comparison below fails.
        auto* popup = qobject_cast<TfrmMZSF_GHXS00_LIST00*>(d);
        ASSERT_NE(popup, nullptr);
        shown = popup->lbBRXM00->text() + "|" + popup->lbBRGHLB->text() + "|" + popup->lbGHF000->text();
        QTest::mouseClick(popup->BitBtn1, Qt::LeftButton);
    });
    pressF4(f);
    EXPECT_EQ(shown, "张三|普通门诊|1.00(累计:3元)");
    EXPECT_FALSE(QFile::exists(folder.file("lpt1.txt"))) << "no slip with the popup";
}

// The presets choose a table: the fee shown and charged is the table's category by its tariff
// (专家门诊 10.00), and F4 charges what the tariff says whatever the field shows meanwhile.
TEST_F(Save, PresetTableIsChargedByItsTariff) {
    const QString today = AppClock::now().date().toString("yyyyMMdd");
    // Open from midnight to the last second of the day, so the presets find this table at whatever
    // hour the test runs.
    testdb::exec(QString("insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0, "
                         "GHYGHS, GHYYHS) values (990011, '%1', '00:00:00', '23:59:59', 2202, 205, 2, 20, 0, 0, 0)")
                     .arg(today));
    const TRegistrationPresets saved = RegistrationPresets;
    // Puts the presets back even when an ASSERT ends the test early; they are global, and later
    // windows would otherwise open with them.
    const auto restore = qScopeGuard([&] { RegistrationPresets = saved; });
    RegistrationPresets = {};
    RegistrationPresets.FeeCategory = "自费";
    RegistrationPresets.VisitKind = "复诊";
    RegistrationPresets.DoctorName = "陈静";
    RegistrationPresets.DepartmentName = "骨科";
    RegistrationPresets.CategoryName = "专家门诊";
    // Opened after the presets are set, as it applies them on opening: the table is chosen before
    // anything has been typed.
    TfrmMZSF_BRGH00& f = open();
    ASSERT_EQ(f.State.NumberTableId, 990011);
    EXPECT_EQ(f.edGHF000_2->text(), "10.00") << "the chosen table's fee, not the default text";
    f.edBRBLH0_2->setText("XR9201");
    f.edBRXM00_2->setText("预设病人");
    f.edBRXB00_2->setCurrentText("女");
    f.edBRLL00_2->setText("40");
    f.edGHF000_2->setText("0");  // a stale text: F4 goes by the tariff
    DialogHook::pushAnswer(true);
    pressF4(f);
    ASSERT_EQ(f.Save.Saved.size(), 1) << texts().join(" | ").toStdString();
    EXPECT_EQ(testdb::scalar("select concat(r.GHJE00, '|', h.HJJE00) from SF_BRXXB0 r join SF_BRFY00 h on h.MZID00 = r.GHID00"
                             " where r.GHH000 = '" + f.Save.Saved.first().registrationNo + "'"),
              "10.00|10.00");

    // The zero-fee special registration refuses the preset table's fee, whatever the field shows.
    f.SetMode("1");
    // Applies the presets again in the new mode, so that the table with its fee of 10.00 is chosen
    // once more after the first save.
    f.ApplyRegistrationPresets();
    ASSERT_EQ(f.State.NumberTableId, 990011);
    f.edBRBLH0_2->setText("XR9202");
    f.edBRXM00_2->setText("预设病人乙");
    f.edBRXB00_2->setCurrentText("女");
    f.edBRLL00_2->setText("40");
    f.edGHF000_2->setText("0");
    const qint64 regs = count("select count(*) from SF_BRXXB0");
    DialogHook::clear();
    DialogHook::activate();
    // An answer of yes is ready, so it is the refusal and not an unanswered question that keeps
    // the registration from being saved.
    DialogHook::pushAnswer(true);
    pressF4(f);
    EXPECT_EQ(lastText(), "非法操作,系统入口错误,本处只允许挂号合计费为零的病人挂号!") << texts().join(" | ").toStdString();
    EXPECT_EQ(count("select count(*) from SF_BRXXB0"), regs);
}

// F4 while the cursor is still in the record number: the field is left first, so the checks see
// what the save sends. A new number clears the name (asked for, nothing saved); a known patient's
// number loads that patient, who is registered.
TEST_F(Save, F4InTheRecordNumberChecksWhatTheSaveSends) {
    TfrmMZSF_BRGH00& f = open();
    fillOther(f, "XR9301");
    const qint64 regs = count("select count(*) from SF_BRXXB0");
    f.activateWindow();
    // Puts the cursor back into the record number, which fillOther had left, so that F4 finds the
    // field still being edited.
    f.edBRBLH0_2->setFocus();
    QTest::keyClick(f.edBRBLH0_2, Qt::Key_F4);
    EXPECT_TRUE(f.Save.Saved.isEmpty());
    EXPECT_EQ(lastText(), "请先输入病人姓名!") << texts().join(" | ").toStdString();
    // The name has to be checked after the field is left. Checked before, the old name would still
    // be there and the clerk would be asked to confirm a registration without one.
    EXPECT_FALSE(texts().contains("确认对该病人进行挂号登记吗?"));
    EXPECT_EQ(count("select count(*) from SF_BRXXB0"), regs);

    const QString known = testdb::scalar("select BRID00 from BM_BRXXB0 where BRBLH0 = 'MZ0000000003'");
    ASSERT_FALSE(known.isEmpty());
    // The form now holds the typed name 新病人 and a patient id of 0, so the known patient can only
    // come from the look-up that F4 sets off.
    fillOther(f, "MZ0000000003");
    f.activateWindow();
    f.edBRBLH0_2->setFocus();
    DialogHook::clear();
    DialogHook::activate();
    DialogHook::pushAnswer(true);
    QTest::keyClick(f.edBRBLH0_2, Qt::Key_F4);
    ASSERT_EQ(f.Save.Saved.size(), 1) << texts().join(" | ").toStdString();
    // Compares the patient id and not the name: the registration must belong to the patient on
    // file, with no second one created.
    EXPECT_EQ(testdb::scalar("select BRID00 from SF_BRXXB0 where GHH000 = '" + f.Save.Saved.first().registrationNo + "'"), known);
}

// F4 in the record number of a patient registered today: the number is left once, so the
// same-day question comes once and the registration goes on with its answer.
TEST_F(Save, F4InTheRecordNumberLeavesItOnce) {
    TfrmMZSF_BRGH00& f = open();
    const auto f4InTheRecordNumber = [&] {
        // Both runs start from the count field, wherever the previous save left the focus.
        f.edGHCS00->setFocus();
        fillOther(f, "MZ0000000003");
        f.activateWindow();
        f.edBRBLH0_2->setFocus();
        QTest::keyClick(f.edBRBLH0_2, Qt::Key_F4);
    };
    DialogHook::pushAnswer(true);
    f4InTheRecordNumber();
    ASSERT_EQ(f.Save.Saved.size(), 1) << texts().join(" | ").toStdString();

    DialogHook::clear();
    DialogHook::activate();
    for (int i = 0; i < 3; ++i) DialogHook::pushAnswer(true);  // same day, possible duplicate, confirmation
    f4InTheRecordNumber();
    // Two of these questions would mean that the field was left twice; the second would also use
    // up the answer meant for the next dialog.
    EXPECT_EQ(texts().filter("挂过号").size(), 1) << texts().join(" | ").toStdString();
    // One and not two, although this is the second save in the same window: the list holds the
    // registrations of the latest F4.
    EXPECT_EQ(f.Save.Saved.size(), 1) << texts().join(" | ").toStdString();
    // Has no date in it, so it relies on this patient having no other valid registration in the
    // demo.
    EXPECT_EQ(count("select count(*) from SF_BRXXB0 r join BM_BRXXB0 p on p.BRID00 = r.BRID00"
                    " where p.BRBLH0 = 'MZ0000000003' and r.THBZ00 <> '0'"),
              2);
}

// The slip agrees with itself: a first visit with the booklet charges 挂号费 1.00, the booklet
// 1.00 and the first-visit 材料费 1.00; both parts show the 3.00 paid and the receipt part lists
// all of it by invoice item; the record number is the one the patient is filed under.
TEST_F(Save, SlipPartsShowWhatWasCharged) {
    TfrmMZSF_BRGH00& f = open();
    // "*" asks for a record number to be assigned. The slip must show the assigned number, which
    // starts with the asterisk but is longer.
    fillOther(f, "*");
    f.edSFCZ00_2->setCurrentText("初诊");
    f.State.BookletFee = Money::parse("1.00");  // 病历工本费, the demo's SF_BLGBFSFXMBH
    f.ckGetBLF000->setChecked(true);
    // Needed again, since visit kind and booklet were changed after fillOther had worked out the
    // fee.
    f.RefreshFeesOther();
    ASSERT_EQ(f.edGHF000_2->text(), "3.00") << f.edGHFJF0_2->text().toStdString();
    DialogHook::pushAnswer(true);
    pressF4(f);
    ASSERT_EQ(f.Save.Saved.size(), 1) << texts().join(" | ").toStdString();
    const QString no = f.Save.Saved.first().registrationNo;
    // The fields the slip was last filled with, read directly so that the test need not take the
    // PDF apart.
    const TRegistrationSlipFields& s = RegistrationSlipFields;
    EXPECT_EQ(s.RegistrationNo, no);
    EXPECT_EQ(s.FeeText, "3.00元");
    EXPECT_EQ(s.AmountText, "3.00元");
    // Booklet and first-visit material share an invoice item, so 1.00 + 1.00 appear as 材料费 2.00;
    // with the 1.00 for 挂号费 the list adds up to the 3.00 above.
    EXPECT_EQ(s.FeeList, "挂号费:1.00元;材料费:2.00元;");
    EXPECT_EQ(s.RecordNo, testdb::scalar("select p.BRBLH0 from SF_BRXXB0 r join BM_BRXXB0 p on p.BRID00 = r.BRID00"
                                         " where r.GHH000 = '" + no + "'"));
    EXPECT_TRUE(s.RecordNo.startsWith("*") && s.RecordNo.size() > 1) << s.RecordNo.toStdString();
}

}  // namespace test_registrationsave

namespace test_registrationsave {

// For the window that completes a visit registered without a department. It needs no printers,
// port or number table, so it builds on WindowTest directly and not on Save.
class Formal : public registration_tests::WindowTest {
protected:
    Formal() : WindowTest({"SF_BRXXB0", "BM_YGBM00"}) {}
    void SetUp() override {
        WindowTest::SetUp();
        DialogHook::activate();
    }
};

// The three look-ups take the operator's number of rows.
TEST_F(Formal, LookUpsTakeTheOperatorsRowCount) {
    // Set before the window is created, which is when its three look-ups take the value over.
    LoadedParameters.RTNRUM = 7;
    QWidget feeEntry;
    QPointer<TFRMMZSF_BRZSGH> f = new TFRMMZSF_BRZSGH(&feeEntry);
    for (TInputEditBDE* e : {f->InputEditBDE1, f->InputEditBDE2, f->InputEditBDE3}) EXPECT_EQ(e->QueryOption().RecordNumber, 7);
    // The doctor's, department's and category's numbers are carried, not listed.
    const struct {
        TInputEditBDE* edit;
        const char* hidden;
    } numbers[] = {{f->InputEditBDE1, "YGBH00"}, {f->InputEditBDE2, "BMBH00"}, {f->InputEditBDE3, "LBBH00"}};
    for (const auto& n : numbers) {
        const TQueryOption& o = n.edit->QueryOption();
        // Goes through the fields of the look-up: a field must be visible exactly when it is not
        // the number named for this edit.
        for (int i = 0; i < o.FieldNumber; ++i)
            EXPECT_EQ(o.FieldVisible(i), o.FieldName(i) != QLatin1String(n.hidden)) << o.FieldName(i).toStdString();
    }
    delete f.data();
}

// The visit registered without department: the doctor proposes department and category, the
// update takes the category's own fee row, and the fee entry gets the names.
TEST_F(Formal, DoctorProposesAndTheVisitIsCompleted) {
    // Gives the doctor a default category of 2, which the window should propose together with the
    // doctor's department.
    testdb::exec("update BM_YGBM00 set MRGHLB = 2 where YGBH00 = 202");
    // Takes department and category away from visit 2, which leaves it in the state this window is
    // made for.
    testdb::exec("update SF_BRXXB0 set GHKS00 = null, GHLB00 = null where GHID00 = 2");
    QWidget feeEntry;
    // Stand for the fee entry's own fields. The window is handed a plain QWidget and finds them by
    // object name, so the names have to match exactly.
    auto* dept = new QLineEdit(&feeEntry);
    dept->setObjectName("edGHKS00");
    auto* category = new QLineEdit(&feeEntry);
    category->setObjectName("edGHLB00");
    QPointer<TFRMMZSF_BRZSGH> f = new TFRMMZSF_BRZSGH(&feeEntry);
    f->Edit1->setText("2");
    // Setting the doctor's text is enough to fill in the other two; neither is typed in this test.
    f->InputEditBDE1->setText("王芳");
    EXPECT_EQ(f->InputEditBDE2->text(), "呼吸内科");
    EXPECT_EQ(f->InputEditBDE3->text(), "专家门诊");
    DialogHook::pushAnswer(true);
    f->Button1Click();
    EXPECT_EQ(testdb::scalar("select concat(GHKS00, '|', GHLB00, '|', GHJE00, '|', GHFZJE) from SF_BRXXB0 where GHID00 = 2"),
              "2101|2|10.00|10.00")
        << "the category's registration-fee row, not any of its rows";
    EXPECT_EQ(dept->text(), "呼吸内科");
    EXPECT_EQ(category->text(), "专家门诊");
    EXPECT_EQ(DialogHook::shown().last().text, "挂号操作成功!");
    QApplication::processEvents();
    // a failed update is rolled back and shown; the window stays
    QPointer<TFRMMZSF_BRZSGH> g = new TFRMMZSF_BRZSGH(&feeEntry);
    // A visit id that is no number makes the update fail in the database, which is the simplest
    // way into the error path.
    g->Edit1->setText("x");
    g->InputEditBDE1->setText("王芳");
    DialogHook::pushAnswer(true);
    g->Button1Click();
    // A database error is shown with its details, unlike the plain messages elsewhere; the unit
    // must be closed by then, and the window stays for another try.
    EXPECT_EQ(DialogHook::shown().last().kind, "detail");
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
    ASSERT_TRUE(g);
    // leaving without registering closes the fee entry too
    DialogHook::pushAnswer(true);
    g->Button2Click();
    EXPECT_EQ(DialogHook::shown().last().text, "在没有进行正式挂号前不能进行费用登记!");
    delete g.data();
    // The first window may have closed itself after its success, so it is deleted only if the
    // QPointer still holds it.
    if (f) delete f.data();
}

}  // namespace test_registrationsave

namespace test_registrationsave {
// The take-over of 罗预约's appointment of tomorrow at 内科门诊, registered by F4.
class TakeOver : public Save {};

TEST_F(TakeOver, AnAppointmentTakenOverIsRegisteredByF4AndClosedInItsUnit) {
    // Set before opening, because the window reads the flag at that moment.
    AppointmentTakeOverFlag = "Y";
    TfrmMZSF_BRGH00& f = open();
    ASSERT_TRUE(f.TakeOverAppointment(51201)) << texts().join(" | ").toStdString();
    EXPECT_EQ(f.windowTitle(), "接收预约病人 -> 预约病人挂号登记");
    EXPECT_EQ(f.edICKH00->text(), "1000005100101");
    EXPECT_EQ(f.edGHLBMC->text(), "普通门诊");
    EXPECT_EQ(f.edGHKSMC->text(), "内科门诊");
    // What the appointment has fixed cannot be changed: the other tab is off, the button hidden
    // and the department read-only.
    EXPECT_FALSE(f.TabSheet2->isEnabled());
    EXPECT_FALSE(f.BitBtn1->isVisible());
    EXPECT_TRUE(f.edGHKSMC->isReadOnly());
    EXPECT_EQ(f.State.PatientIdCard, 51101);
    // The account is not part of the appointment, so the clerk still has to choose how the patient
    // pays.
    f.edYJJZH0->setEditText("现金结算");
    f.edJFLBID->setText("0");
    for (int i = 0; i < 4; ++i) DialogHook::pushAnswer(true);
    pressF4(f);
    QApplication::processEvents();
    // The appointment's row ends as "2" and "Z", taken over, and is not deleted.
    EXPECT_EQ(testdb::scalar("select concat(THBZ00, YYZT00) from SF_BRXXB0 where GHID00 = 51201"), "2Z") << texts().join(" | ").toStdString();
    // The id limit keeps the appointment 51201 itself out of the result, so the row read is the
    // new registration: marked Z, no appointment of its own any more, at department 2001.
    EXPECT_EQ(testdb::scalar("select concat_ws('|', GHXZQK, SFYY00, GHKS00) from SF_BRXXB0 where BRID00 = 51101 and GHID00 > 60000 "
                             "order by GHID00 desc limit 1"),
              "Z|N|2001");
    EXPECT_TRUE(QTest::qWaitFor([this] { return w.isNull(); }, 20000)) << "the window closes after a take-over";
}

// Another desk closed the appointment first: the registration rolls back with a clear message.
TEST_F(TakeOver, AnAppointmentClosedMeanwhileRollsTheRegistrationBack) {
    AppointmentTakeOverFlag = "Y";
    TfrmMZSF_BRGH00& f = open();
    ASSERT_TRUE(f.TakeOverAppointment(51201));
    // Happens after the take-over has filled the window, so the window works with an appointment
    // that is no longer open. This must be noticed inside the unit that also writes the
    // registration, or a registration would remain without its appointment.
    testdb::exec("update SF_BRXXB0 set THBZ00 = '0', YYZT00 = '0', THRQ00 = '20300101' where GHID00 = 51201");
    const QString before = testdb::scalar("select count(*) from SF_BRXXB0");
    f.edYJJZH0->setEditText("现金结算");
    f.edJFLBID->setText("0");
    for (int i = 0; i < 4; ++i) DialogHook::pushAnswer(true);
    pressF4(f);
    EXPECT_TRUE(texts().contains("该预约挂号已经被接收、取消或作废,不能再接收!")) << texts().join(" | ").toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRXXB0"), before);
    // Still "00", as the other desk left it: the rollback must not be followed by a late update to
    // "2".
    EXPECT_EQ(testdb::scalar("select concat(THBZ00, YYZT00) from SF_BRXXB0 where GHID00 = 51201"), "00");
}

// 郑网约's card finds his online appointments; the one of today is picked into his registration.
TEST_F(TakeOver, AnOnlineAppointmentIsPickedForTheCardHolder) {
    TfrmMZSF_BRGH00& f = open();
    f.ShowCardTab();
    f.edICKH00->setText("1000005100103");
    f.edBRXM00->setText("郑网约");
    // Start values that a run of the driver would replace; -1 at the end means that the list was
    // never shown.
    int listed = -1;
    bool cardBox = false;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* list = qobject_cast<TfrmMZSF_IKYYGHHB*>(d);
        ASSERT_TRUE(list);
        // The rows may arrive after the dialog is up, so the driver waits for them before it
        // counts.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->RowCount() > 0; }));
        listed = list->RowCount();
        cardBox = list->CheckBox1->isChecked();
        // Stops on the row of appointment 51301. If it is not there, the last row stays current,
        // and the check of yyid00 below fails.
        for (int r = 0; r < list->RowCount(); ++r) {
            list->grid->setCurrentCell(r, 0);
            if (list->CurrentRow().value("YYID00").toString() == "51301") break;
        }
        QTest::keyClick(list->grid, Qt::Key_Return);
    });
    // The last argument forces the list to open; the second call passes false and expects silence
    // when nothing is found.
    f.PickOnlineAppointment(f.edICKH00->text(), f.edBRXM00->text(), true);
    EXPECT_EQ(listed, 2) << "his two, found by card";
    EXPECT_TRUE(cardBox);
    EXPECT_EQ(OnlineAppointment.yyid00, "51301");
    EXPECT_EQ(f.edYXJB00->currentText(), "预约");
    EXPECT_TRUE(f.CheckBox1->isChecked());
    EXPECT_EQ(f.JZSJ01->time(), QTime(8, 0));
    // Elsewhere this field holds the doctor's id 202. Without a number table it holds the doctor's
    // XKH000 from the staff table, so code that reads it has to know which of the two it has.
    EXPECT_EQ(f.edYSXKH0->text(), testdb::scalar("select XKH000 from BM_YGBM00 where YGBH00 = 202")) << "no table: the badge number";
    // nothing by card or name and not forced: nothing shown, nothing changed
    DialogHook::clear();
    f.edICKH00->setText("1000009999999");
    f.edBRXM00->setText("无此人");
    f.PickOnlineAppointment(f.edICKH00->text(), f.edBRXM00->text(), false);
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    // The pick of 51301 from the first call must not survive a search for somebody else, or it
    // would be closed by that person's registration.
    EXPECT_TRUE(OnlineAppointment.yyid00.isEmpty());
}

}  // namespace test_registrationsave
