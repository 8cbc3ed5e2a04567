/*
 * Tests the patient registration window together with the free functions behind it: session names,
 * queue slot texts, department filters, fee texts and the choice of a number table. The plain
 * tests call those functions directly, while the fixture tests set global parameters, session data
 * and presets first, open the window, drive its public methods and widgets, and read back widget
 * texts and State. Much of the input travels through globals, so the fixture saves or resets
 * several of them around each test. Database rows a test adds carry high ids of their own and are
 * deleted by the same test.
 */
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/regslipfields.h"
#include "registration/registrationpresets.h"
#include "registration/registrationrules.h"
#include "registration/registrationwindow.h"
#include "shell/windowregistry.h"
#include "testdb.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QScopeGuard>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace test_registrationwindow {

TEST(SessionName, BoundsAreStartIncludedEndExcluded) {
    const struct {
        const char *time, *name;
    } cases[] = {{"06:59", ""},      {"07:00", "上午"}, {"11:59", "上午"}, {"12:00", "午间"}, {"14:29", "午间"},
                 {"14:30", "下午"}, {"17:30", "夜诊"}, {"20:59", "夜诊"}, {"21:00", ""},      {"", ""}};
    // Each bound appears beside the minute before it: 11:59 is still 上午 and 12:00 is already 午间. A
    // time outside the sessions, or an empty one, gives an empty name, not an error.
    for (const auto& c : cases) EXPECT_EQ(GetSessionName(QString::fromUtf8(c.time)), QString::fromUtf8(c.name)) << c.time;
}

TEST(QueueSlot, SlotTextsFromTheStoredPositions) {
    const QString slot = "2026121708:30:00-2026121709:00:00";
    // The slot text is date and time run together, twice, with a dash between: 08:30 is cut from
    // the first half and 09:00 from the second. The second argument is the priority, and "2" puts
    // 优 before the number. The next call passes an empty time and still gets 上午, so with a slot
    // the session comes from the slot.
    TQueueSlot s = QueueSlotFrom(slot, "1", "1", "08:21:05", "HZA012号", "0");
    EXPECT_EQ(s.timeText, "08:30至09:00");
    EXPECT_EQ(s.queueText, "(上午A012)") << "bytes 3-7: the half of 号 at byte 7 is left out";
    s = QueueSlotFrom(slot, "2", "1", "", "HZA012号", "0");
    EXPECT_EQ(s.queueText, "(上午优A012)");
    // Without a slot only slip kind 9 and categories 11 and 60008 have a queue text, by the time.
    s = QueueSlotFrom("", "2", "11", "14:45:00", "HZB07", "9");
    // With no slot the session is taken from the time argument, 14:45 giving 下午, and the time text
    // stays empty. The two calls after these checks change one condition each, category 12 or slip
    // kind 0, and either alone is enough to lose the queue text.
    EXPECT_EQ(s.timeText, "");
    EXPECT_EQ(s.queueText, "(下午优B07)");
    EXPECT_EQ(QueueSlotFrom("", "1", "12", "14:45:00", "HZB07", "9").queueText, "");
    EXPECT_EQ(QueueSlotFrom("", "1", "11", "14:45:00", "HZB07", "0").queueText, "");
    // Short or odd data gives what is there, never more.
    s = QueueSlotFrom("2026121708:3", "1", "1", "", "H", "0");
    // The slot stops after "08:3", so the start is cut short and nothing follows 至. The one-byte
    // number "H" has no third byte, which leaves the session alone in the brackets.
    EXPECT_EQ(s.timeText, "08:3至");
    EXPECT_EQ(s.queueText, "(上午)");
}

// Positions are GBK bytes counted from 1 with both bounds included, so a Chinese character takes
// two. Cutting by QString characters would give other results: in the first case 3 to 7 covers 诊
// (3-4), A (5), 0 (6) and 1 (7). A text shorter than the start gives an empty string.
TEST(QueueSlot, ByteRangeDropsCharactersCutByEitherBound) {
    EXPECT_EQ(GbkByteRange("候诊A012号", 3, 7), "诊A01") << "候 is bytes 1-2, 诊 3-4";
    EXPECT_EQ(GbkByteRange("H候诊A", 3, 7), "诊A") << "候 is bytes 2-3: cut by the start";
    EXPECT_EQ(GbkByteRange("HZ候诊号", 3, 7), "候诊") << "号 is bytes 7-8: cut by the end";
    EXPECT_EQ(GbkByteRange("AB", 3, 7), "");
    EXPECT_EQ(GbkByteRange("ABCDEFGHI", 3, 7), "CDEFG");
}

TEST(DeptFilter, ListedNumbersOrTheRegistrationKind) {
    // The list is split at commas, trimmed and joined again without blanks. A repeated number is
    // listed once, as the next case shows with 2101.
    EXPECT_EQ(RegistrationDeptFilter("2101, 2102", "001"), "BMBH00 in (2101,2102)");
    EXPECT_EQ(RegistrationDeptFilter(" 2101 ,x1, 2101,'1' or 1=1", "001"), "BMBH00 in (2101)")
        << "parts that are no number never reach the statement";
    EXPECT_EQ(RegistrationDeptFilter("abc", "001"), "BMXZ00 = '1'");
    EXPECT_EQ(RegistrationDeptFilter(" ", "001"), "BMXZ00 = '1'");
    // "0" counts as no list, just like blank or non-numeric text, and falls back to the kind
    // filter.
    EXPECT_EQ(RegistrationDeptFilter("0", "001"), "BMXZ00 = '1'");
    // Kind 5 is added only where this global holds the hospital number passed as the second
    // argument: "001" gets it, "002" does not. The global is cleared at the end so that later
    // tests see the plain filter again.
    SiteRegDeptKind5 = "001";
    EXPECT_EQ(RegistrationDeptFilter("0", "001"), "BMXZ00 in ('1','5')");
    EXPECT_EQ(RegistrationDeptFilter("0", "002"), "BMXZ00 = '1'");
    SiteRegDeptKind5.clear();
}

TEST(FeeText, PlainNumbersOfItemAndBooklet) {
    TRegistrationState s;
    s.RegistrationItemFee = Money::parse("1.5");
    s.BookletFee = Money::parse("1");
    // 1.5 for the item plus 1 for the booklet, printed without trailing zeros. The flag decides
    // whether the booklet counts. The value "-100000" in the last argument drops the item's fee,
    // leaving 1 with the booklet and 0 without.
    EXPECT_EQ(DefaultFeeText(s, true, "1"), "2.5");
    EXPECT_EQ(DefaultFeeText(s, false, "1"), "1.5");
    EXPECT_EQ(DefaultFeeText(s, true, "-100000"), "1");
    EXPECT_EQ(DefaultFeeText(s, false, "-100000"), "0");
}

// Fixture for tests that need the window and the demo database. It holds the window in a QPointer,
// so a window already deleted by the test reads as null in TearDown.
class Window : public registration_tests::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The old presets and folder must be taken before they are overwritten below. The
        // temporary folder then replaces the program folder, so a test sees only those INI files
        // it writes there itself.
        savedPresets_ = RegistrationPresets;
        savedFolder_ = ProgramFolder();
        SetProgramFolder(folder_.path() + "/");
        LoginSession.OperatorId = 1;
        LoginSession.HospitalId = "001";
        RegistrationPresets = {};
        AppointmentTakeOverFlag = "N";
        LoadedParameters.SF_GHLBBH = "1";
        LoadedParameters.SF_GHXMBH = "9001";
    }
    void TearDown() override {
        // The window goes before the base class tears down and before the globals are put back.
        // Its own signals are blocked first, so that slots connected to them do not run during the
        // deletion; signals of its child widgets are not affected by this.
        if (w) {
            w->blockSignals(true);
            delete w.data();
        }
        WindowTest::TearDown();
        RegistrationPresets = savedPresets_;
        SetProgramFolder(savedFolder_);
        AppointmentTakeOverFlag.clear();
    }
    // Parameters, presets and session data that the set-up reads must be in place before this
    // call. The fixture owns the window through w, so a test opens one at a time: a second call
    // would replace the pointer and leave the first window undeleted.
    TfrmMZSF_BRGH00& open(const QString& mode = "0") {
        w = new TfrmMZSF_BRGH00;
        w->SetMode(mode);
        return *w;
    }
    static QStringList items(QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    }
    TempFolder folder_;
    QPointer<TfrmMZSF_BRGH00> w;
    TRegistrationPresets savedPresets_;
    QString savedFolder_;
};

// The card-holder tab's free registration lists staff whose kinds include "1", whatever their
// doctor flag; deleted staff never.
TEST_F(Window, CardTabStaffPickerListsStaffOfKindOne) {
    // The three rows separate the conditions: the nurse has kinds "31" and no doctor flag and must
    // be listed, the second has the doctor flag but kind "2", and the third has kind "1" but the
    // deleted mark '2'.
    testdb::exec("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, CZBZ00, SFYS00, YGXZ00) values "
                 "(990101, '门诊护士甲', 'KV990101', '1', 'N', '31'), (990102, '挂名医生乙', 'KV990102', '1', 'Y', '2'), "
                 "(990103, '离职医生丙', 'KV990103', '2', 'Y', '1')");
    const auto cleanup = qScopeGuard([] { testdb::exec("delete from BM_YGBM00 where YGBH00 between 990101 and 990103"); });
    TfrmMZSF_BRGH00& f = open();
    // Runs the picker's own filter text as part of a real statement, so the test checks which
    // staff it selects and not how it is worded. The brackets keep an "or" inside the filter from
    // reaching past the id range, and coalesce turns no match into an empty string.
    const auto listed = [&] {
        return testdb::scalar("select coalesce(string_agg(ZWXM00, ',' order by YGBH00), '') from BM_YGBM00 where YGBH00 > 990100 and (" +
                              f.edYSXM00_2_1->QueryOption().FilterStr + ")");
    };
    EXPECT_EQ(listed(), "门诊护士甲");
    f.StartFreeRegistration(true);
    EXPECT_EQ(listed(), "门诊护士甲") << "the same list once \"*\" starts a free registration";
}

// By department (YJ_XMZJYSWSSKS "Y") each picker of either tab lists the department's staff of
// kind "1" who are not deleted; the active-only picker (SF_GHAXJYSXZLB) the active ones of them.
TEST_F(Window, FreeRegistrationByDepartmentListsItsStaffOfKindOne) {
    // 990113 is inactive ('0') but not deleted, so it belongs in the normal list and not in the
    // active-only one. 990114 differs from 990111 only in being assigned to department 2102, which
    // must keep it out of both.
    testdb::exec("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, CZBZ00, SFYS00, YGXZ00) values "
                 "(990111, '科内医生甲', 'KV990111', '1', 'Y', '1'), (990112, '科内护士乙', 'KV990112', '1', 'N', '2'), "
                 "(990113, '科内停用丙', 'KV990113', '0', 'Y', '1'), (990114, '科外医生丁', 'KV990114', '1', 'Y', '1')");
    testdb::exec("insert into XT_YHBMQX (YGBH00, XTDM00, BMBH00, PLXH00) values (990111, '4', 2101, 1), (990112, '4', 2101, 1), "
                 "(990113, '4', 2101, 1), (990114, '4', 2102, 1)");
    const auto cleanup = qScopeGuard([] {
        testdb::exec("delete from XT_YHBMQX where YGBH00 between 990111 and 990114");
        testdb::exec("delete from BM_YGBM00 where YGBH00 between 990111 and 990114");
    });
    // The session keeps a plain pointer to the parameter cache. The loop points it at a local
    // object, so the guard puts the old pointer back however the test is left.
    Tparameter* const savedCache = LoginSession.ParamCache;
    const auto restore = qScopeGuard([savedCache] { LoginSession.ParamCache = savedCache; });
    TfrmMZSF_BRGH00& f = open();
    const auto listed = [&](TInputEditBDE* e) {
        return testdb::scalar("select coalesce(string_agg(ZWXM00, ',' order by YGBH00), '') from BM_YGBM00 where YGBH00 > 990110 and (" +
                              e->QueryOption().FilterStr + ")");
    };
    // Both tabs get the department, because the two calls in the loop start a free registration on
    // different tabs.
    f.edGHKSMC->setText("呼吸内科");
    f.edGHKSMC_2->setText("呼吸内科");
    for (const char* active : {"0", "1"}) {
        Tparameter params;
        params.append({"YJ_XMZJYSWSSKS", "Y"});
        params.append({"SF_GHAXJYSXZLB", active});
        LoginSession.ParamCache = &params;
        const QString expected = *active == '0' ? "科内医生甲,科内停用丙" : "科内医生甲";
        f.StartFreeRegistration(true);
        // The card tab (true) uses picker 1, or picker 4 for active staff only; the other tab uses
        // picker 2, or picker 3. The numbers therefore do not run in pairs by tab.
        EXPECT_EQ(listed(*active == '0' ? f.edYSXM00_2_1 : f.edYSXM00_2_4), expected) << active;
        f.StartFreeRegistration(false);
        EXPECT_EQ(listed(*active == '0' ? f.edYSXM00_2_2 : f.edYSXM00_2_3), expected) << active;
        // Has to happen before the end of the loop body, where params is destroyed and the session
        // would be left pointing at it.
        LoginSession.ParamCache = savedCache;
    }
}

TEST_F(Window, QueueSlotTextOfTheDemoRegistration) {
    // The function returns the time text and writes the queue text into this slip field as a side
    // effect. Starting from "old" shows that the field is really overwritten, also when the
    // registration has no slot.
    RegistrationSlipFields.BookletFeeLine = "old";
    EXPECT_EQ(GetQueueSlotText("000000000002"), "08:30至09:00");
    EXPECT_EQ(RegistrationSlipFields.BookletFeeLine, "(上午A012)");
    EXPECT_EQ(GetQueueSlotText("999999999999"), "");
    EXPECT_EQ(RegistrationSlipFields.BookletFeeLine, "") << "a registration without slot clears the text";
}

TEST_F(Window, ModesCaptionsAndTheCardIssueBox) {
    LoadedParameters.SF_XJGHSK = "Y";
    LoadedParameters.SF_GHCZSBBGBF = "Y";
    TfrmMZSF_BRGH00& f = open("0");
    EXPECT_EQ(f.windowTitle(), "门诊病人挂号登记");
    EXPECT_TRUE(f.ckGetBLF000->isChecked());
    EXPECT_TRUE(f.ckBRBGK0->isChecked());
    // The window has not been shown, so isVisible() would be false for every child. isHidden()
    // tells whether the widget itself was hidden, which is what these checks need.
    EXPECT_FALSE(f.edICKH00_2->isHidden());
    f.SetMode("1");
    EXPECT_EQ(f.windowTitle(), "门诊病人特殊挂号");
    EXPECT_FALSE(f.ckGetBLF000->isChecked()) << "special registration charges no booklet";
    // The parameter is changed while the window is open: SetMode reads it again, so a mode switch
    // also unchecks and hides the card issue box.
    LoadedParameters.SF_XJGHSK = "N";
    f.SetMode("0");
    EXPECT_FALSE(f.ckBRBGK0->isChecked());
    EXPECT_TRUE(f.ckBRBGK0->isHidden());
    EXPECT_EQ(f.State.Mode, "0");
}

TEST_F(Window, SetUpFillsListsFeesAndStartingTab) {
    LoadedParameters.SF_GHCZSBBGBF = "Y";
    LoadedParameters.SF_SFSYJZK = "Y";
    Tparameter params;
    // Names the fee item for the booklet. With the registration item 9001 from SetUp, both priced
    // 1, the two fee fields show 2, and unchecking the booklet box brings the card tab's fee back
    // to 1.
    params.append({"SF_BLGBFSFXMBH", "9003"});
    LoginSession.ParamCache = &params;
    TfrmMZSF_BRGH00& f = open();
    EXPECT_TRUE(f.OnCardTab());
    EXPECT_EQ(items(f.edYXJB00), QStringList({"普通", "优特", "预约", "提前"}));
    EXPECT_EQ(f.edYXJB00->currentText(), "普通");
    EXPECT_EQ(items(f.edYJJZH0).size(), 2) << "cash and the prepayment account";
    EXPECT_EQ(f.edJFLBID->text(), "0");
    EXPECT_EQ(f.edBRFBMC_21->itemText(0), "自费") << "the lowest fee class is the default";
    EXPECT_TRUE(items(f.edBRZY00_2).contains("工人"));
    EXPECT_FALSE(items(f.edBRMZ00_2).isEmpty());
    EXPECT_EQ(f.State.RegistrationItemFee, Money::parse("1"));
    EXPECT_EQ(f.State.BookletFee, Money::parse("1"));
    EXPECT_EQ(f.edGHF000->text(), "2");
    EXPECT_EQ(f.edGHF000_2->text(), "2");
    f.ckGetBLF000->setChecked(false);
    EXPECT_EQ(f.edGHF000->text(), "1");
    EXPECT_TRUE(f.edBRBLH0->isReadOnly()) << "XT_BRBYKFB 0";
    EXPECT_EQ(f.edGHKSMC->QueryOption().FilterStr, "BMXZ00 = '1'");

    // The appointment take-over leaves 预约 out of both priority lists.
    AppointmentTakeOverFlag = "Y";
    // FormShow is run again on the same window to show that it reads the parameters afresh: "N"
    // here now selects the other tab, where "Y" had started on the card tab.
    LoadedParameters.SF_SFSYJZK = "N";
    LoadedParameters.XT_YBFSJK = "N";
    f.FormShow();
    EXPECT_FALSE(items(f.edYXJB00_2).contains("预约"));
    EXPECT_FALSE(f.OnCardTab());
    EXPECT_TRUE(f.rbYBBRGH->isHidden()) << "no insurance interface";
    EXPECT_EQ(f.Label41->text(), "友情提示: 带 * 项是必须输入的项目！");
}

TEST_F(Window, ReceiptNumbersOnShowTabSwitchAndReset) {
    // The demo cashier holds a slip book (0000121) and an invoice book (1000010).
    LoadedParameters.SF_PJHSC0 = "";
    // With an empty parameter no numbers are taken from the books: both fields show "0" and the
    // slip number stays open for typing. The value "1" set below loads them from the operator's
    // books, and the invoice number becomes read-only.
    TfrmMZSF_BRGH00& f = open();
    EXPECT_EQ(f.edGHDXH0->text(), "0");
    EXPECT_EQ(f.edFPXH00->text(), "0");
    EXPECT_FALSE(f.edGHDXH0->isReadOnly());

    LoadedParameters.SF_PJHSC0 = "1";
    LoadedParameters.SF_CKBRSYGHD = "N";
    f.ShowCardTab();
    f.LoadReceiptNumbers();
    EXPECT_EQ(f.edGHDXH0->text(), "0") << "the card holder uses no slip book";
    EXPECT_EQ(f.edFPXH00->text(), "1000010");
    EXPECT_TRUE(f.edFPXH00->isReadOnly());
    f.ShowOtherTab();
    EXPECT_EQ(f.edGHDXH0->text(), "0000121");
    f.ShowCardTab();
    EXPECT_EQ(f.edGHDXH0->text(), "0");
    // Called from the card tab, where the slip number had just been "0".
    f.ResetForNextPatient();
    EXPECT_EQ(f.edGHDXH0->text(), "0000121") << "the reset takes both books";

    // An operator without books gets "0" and not the number left from the previous operator.
    LoginSession.OperatorId = 77;  // no books at all
    f.LoadReceiptNumbers();
    EXPECT_EQ(f.edFPXH00->text(), "0");
}

TEST_F(Window, ResetClearsThePatientAndKeepsTheLoadedCopies) {
    TfrmMZSF_BRGH00& f = open();
    f.ShowOtherTab();
    f.edBRXM00_2->setText("李四");
    f.edBRXB00_2->setCurrentText("男");
    f.edGHCS00->setText("3");
    // State is filled by hand as a half-finished registration would leave it. The reset must drop
    // the patient and the chosen number table, or the next patient would inherit them, while the
    // loaded fee class code stays.
    f.State.PatientIdOther = 12;
    f.State.NumberTableId = 5;
    f.State.LoadedFeeClassCode = "3";
    f.edYJJZH0->setEnabled(true);
    f.ResetForNextPatient();
    EXPECT_EQ(f.edBRXM00_2->text(), "");
    EXPECT_EQ(f.edBRXB00_2->currentText(), "");
    EXPECT_EQ(f.edGHCS00->text(), "1");
    EXPECT_EQ(f.edYXJB00_2->currentText(), "普通");
    EXPECT_EQ(f.State.PatientIdOther, 0);
    EXPECT_EQ(f.State.NumberTableId, 0);
    EXPECT_EQ(f.State.InsuranceCardNoOther, "0");
    EXPECT_EQ(f.State.LoadedFeeClassCode, "3");
    EXPECT_FALSE(f.edYJJZH0->isEnabled());
    EXPECT_EQ(f.edGHF000_2->text(), "1") << "the registration item's price";
}

TEST_F(Window, RequiredFieldsByTheFocusFile) {
    TfrmMZSF_BRGH00& f = open();
    EXPECT_EQ(f.CheckRequiredFields(), "") << "no file: nothing required";
    // Bytes that form no valid INI text must count the same as a missing file: nothing is required
    // and the check does not fail.
    folder_.write("mzjksetfocus.INI", "garbage \x01\xff\n[[[\n=x\n");
    EXPECT_EQ(f.CheckRequiredFields(), "");
    // GBK, as the workstation's files are; 费别 is a look-up edit, which the check leaves out.
    folder_.write("mzjksetfocus.INI", gbk::encode("[OBJECT-CAPTION_1]\r\nEDBRXM00_2=姓名\r\nEDBRXB00_2=性别\r\n"
                                                  "EDBRFBMC_2=费别\r\nEDBRDH00_2=电话\r\nEDSFCZ00_2=初复诊\r\n"
                                                  "[EMPTY]\r\n姓名=N\r\n性别=N\r\n费别=N\r\n初复诊=N\r\n电话=Y\r\n"));
    // The first section maps widget names to captions, the second says by caption whether a field
    // may be empty. 电话=Y may, so it is missing from the expected text although the field is blank.
    f.ShowOtherTab();
    // The check puts the focus on the first missing field, here the name. Focus only takes effect
    // in a shown window, hence the show and the event round before it.
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.CheckRequiredFields(), " 姓名, 性别, 初复诊");
    EXPECT_EQ(QApplication::focusWidget(), f.edBRXM00_2);
    f.edBRXM00_2->setText("李四");
    // Any chosen item counts as filled in, the first one too, so only 性别 remains.
    f.edSFCZ00_2->setCurrentIndex(0);
    EXPECT_EQ(f.CheckRequiredFields(), " 性别");
}

TEST_F(Window, TheDemoFilesWorkAsShipped) {
    const QString demo = qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/database/demo/";
    QFile focus(demo + "mzjksetfocus.INI"), presets(demo + "Login-特殊挂号.INI");
    // ASSERT and not EXPECT: with a file that cannot be opened, the checks below would run on
    // empty content and say nothing about the demo files.
    ASSERT_TRUE(focus.open(QIODevice::ReadOnly));
    ASSERT_TRUE(presets.open(QIODevice::ReadOnly));
    folder_.write("mzjksetfocus.INI", focus.readAll());
    folder_.write("Login.INI", presets.readAll());
    ReadRegistrationPresets();
    EXPECT_EQ(RegistrationPresets.DoctorName, "陈静");
    EXPECT_EQ(RegistrationPresets.DepartmentName, "骨科");
    // Presets still set when the window opens would be applied to the other tab, and fields they
    // fill would no longer be reported as missing.
    RegistrationPresets = {};
    TfrmMZSF_BRGH00& f = open();
    f.ShowOtherTab();
    EXPECT_EQ(f.CheckRequiredFields(), " 姓名, 性别, 初复诊");
}

TEST_F(Window, PresetsFillTheOtherTabAndChooseATable) {
    // A table of today open all day, so that the choice does not depend on the hour of the run.
    const QDateTime now = AppClock::now();
    const QString today = now.date().toString("yyyyMMdd");
    // Department 2202, doctor 205 and category 2 have to match the names preset below, since the
    // table is looked up by those names. The counts are 20 numbers in total, 5 of them for
    // appointments, with 4 taken, 1 of these by appointment.
    testdb::exec(QString("insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0, "
                         "GHYGHS, GHYYHS) values (990001, '%1', '00:00:00', '23:59:59', 2202, 205, 2, 20, 5, 4, 1)")
                     .arg(today));
    RegistrationPresets.FeeCategory = "自费";
    // Matches no item on purpose; the insurance class then follows from the fee category.
    RegistrationPresets.InsuranceCategory = "无此类别";
    RegistrationPresets.MaritalState = "已婚";
    RegistrationPresets.VisitKind = "复诊";
    RegistrationPresets.Preference = "是";
    RegistrationPresets.Priority = "优特";
    RegistrationPresets.DoctorName = "陈静";
    RegistrationPresets.DepartmentName = "骨科";
    RegistrationPresets.CategoryName = "专家门诊";
    LoadedParameters.SF_SFSYJZK = "Y";
    TfrmMZSF_BRGH00& f = open();
    // SF_SFSYJZK "Y" alone would start on the card tab, but complete presets move the window to
    // the other one.
    EXPECT_FALSE(f.OnCardTab());
    EXPECT_EQ(f.edBRFBMC_2->text(), "自费");
    EXPECT_EQ(f.edBRHYZK_2->currentText(), "已婚");
    EXPECT_EQ(f.edSFCZ00_2->currentText(), "复诊");
    EXPECT_EQ(f.edLNYD00_2->currentText(), "否") << "the set-up's last step selects the first preference";
    EXPECT_EQ(f.edYXJB00_2->currentText(), "优特");
    EXPECT_EQ(f.edYBZXMC_2->currentText(), "自费") << "the insurance class of 自费";
    EXPECT_EQ(f.State.NumberTableId, 990001);
    EXPECT_EQ(f.edGHKSBH_2->text(), "2202");
    EXPECT_EQ(f.edYSXKH0_2->text(), "205");
    // Ordinary numbers are the total less the appointment share, less those taken without
    // appointment: 20 - 5 - 3 = 12. Appointments have 5 - 1 = 4 left. The count over the limit is
    // 4 - 20 = -16, negative as long as the table is not full.
    EXPECT_EQ(f.State.RemainingOrdinaryNumbers, 20 - 5 - (4 - 1));
    EXPECT_EQ(f.State.RemainingAppointmentNumbers, 4);
    EXPECT_EQ(f.State.NumbersOverLimit, 4 - 20);
    EXPECT_EQ(f.State.DoctorCertNoOther, "") << "the presets take no certificate number";
    f.ApplyRegistrationPresets();  // as after each save
    EXPECT_EQ(f.edLNYD00_2->currentText(), "是");
    testdb::exec("delete from SF_YSGHHB where GHHBID = 990001");
}

// A full table has its limit less the appointment share used up: 10 - 2 - 8 = 0. It can still be
// chosen when SFZJGH is '1', which allows add-on numbers. The night table has 10 free numbers and
// starts on the previous date, so it is found only if its end at 02:00 is read as belonging to the
// next day.
TEST_F(Window, PresetTablesFollowTheClinicHours) {
    // 陈静's tables on 2031-05-01 and the day before; each case asks at another hour.
    testdb::exec("insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0, GHYGHS, "
                 "GHYYHS, SFZJGH) values "
                 "(991001, '20310430', '22:00:00', '02:00:00', 2202, 205, 3, 10, 0, 0, 0, '0'), "  // past midnight
                 "(991002, '20310501', '08:00:00', '12:00:00', 2202, 205, 3, 10, 2, 8, 0, '0'), "  // full
                 "(991003, '20310501', '14:00:00', '17:30:00', 2202, 205, 3, 10, 2, 8, 0, '1')");  // full, add-on
    TRegistrationPresets p;
    p.FeeCategory = "自费";
    p.DoctorName = "陈静";
    p.DepartmentName = "骨科";
    p.CategoryName = "急诊";
    // The current time and the visit time are passed separately, because a table must not have
    // ended by either one. It may start later than both: at 09:00 the table of 14:00 is accepted.
    const auto at = [&](const char* now, const char* visit) {
        return FindPresetNumberTable(p, visit, QDateTime::fromString(now, Qt::ISODate)).id;
    };
    EXPECT_EQ(at("2031-05-01T09:00:00", "09:00:00"), 991003) << "the morning is full: the afternoon's add-on numbers";
    EXPECT_EQ(at("2031-05-01T18:00:00", "18:00:00"), 0) << "the day's clinics are over";
    // The night table (22:00) and the add-on table (14:00) both qualify here, and the earlier
    // clock time wins even though the night table's date is a day older.
    EXPECT_EQ(at("2031-05-01T01:00:00", "00:30:00"), 991003) << "both listed, ordered by their start";
    // Without add-on numbers the full afternoon table drops out, leaving the night table as the
    // only candidate for the cases below.
    testdb::exec("update SF_YSGHHB set SFZJGH = '0' where GHHBID = 991003");
    EXPECT_EQ(at("2031-05-01T01:00:00", "00:30:00"), 991001) << "the night clinic begun yesterday still runs";
    EXPECT_EQ(at("2031-05-01T01:00:00", "03:00:00"), 0) << "it ends before the visit time";
    EXPECT_EQ(at("2031-05-01T03:00:00", "00:30:00"), 0) << "it has ended";
    testdb::exec("delete from SF_YSGHHB where GHHBID between 991001 and 991003");
}

TEST_F(Window, IncompletePresetsOrNoTableLeaveTheTabAlone) {
    RegistrationPresets.FeeCategory = "自费";
    LoadedParameters.SF_SFSYJZK = "Y";
    TfrmMZSF_BRGH00& f = open();
    EXPECT_TRUE(f.OnCardTab()) << "no doctor: the presets are ignored";
    EXPECT_EQ(f.edBRFBMC_2->text(), "");
    // A doctor's name makes the presets complete even if nobody bears it: the tab is switched and
    // the combos are tried, but no number table is found and its id stays 0.
    RegistrationPresets.DoctorName = "无此医生";
    RegistrationPresets.MaritalState = "离异";
    // Selects 未婚 beforehand, so that a preset wrongly clearing or changing the combo would show.
    f.edBRHYZK_2->setCurrentIndex(1);
    f.ApplyRegistrationPresets();
    EXPECT_FALSE(f.OnCardTab());
    EXPECT_EQ(f.edBRHYZK_2->currentText(), "未婚") << "a preset matching no item leaves the combo";
    EXPECT_EQ(f.State.NumberTableId, 0);
}

TEST_F(Window, TheMenuEntriesSetTheModuleFlags) {
    ASSERT_TRUE(IsWindowClassRegistered("TfrmMZSF_BRGH00"));
    TWindowRequest r;
    r.className = "TfrmMZSF_BRGH00";
    r.mode = "0";
    r.args = {{"RegistrationFromAppointment", "N"}, {"RegistrationPickerByDept", "Y"}};
    // Starts at the opposite value, so the "N" checked below can only come from the request's
    // arguments.
    AppointmentTakeOverFlag = "Y";
    w = static_cast<TfrmMZSF_BRGH00*>(CreateRegisteredWindow(r));
    ASSERT_TRUE(w);
    EXPECT_EQ(AppointmentTakeOverFlag, "N");
    EXPECT_EQ(DepartmentFirstPicker, "Y");
    EXPECT_EQ(w->objectName(), "frmMZSF_BRGH00");
    delete w.data();
    // Special registration keeps the flags.
    TWindowRequest s;
    // This request carries no arguments, so the picker flag must keep the "Y" set by the first
    // one.
    s.className = "TfrmMZSF_BRGH00";
    s.mode = "1";
    w = static_cast<TfrmMZSF_BRGH00*>(CreateRegisteredWindow(s));
    EXPECT_EQ(DepartmentFirstPicker, "Y");
    EXPECT_EQ(w->windowTitle(), "门诊病人特殊挂号");
}

TEST_F(Window, ExitAsksAndTheSaveWaitsForItsHook) {
    TfrmMZSF_BRGH00& f = open();
    f.show();
    // The answer is queued before the click, because the question is asked and answered while the
    // click is being handled.
    DialogHook::pushAnswer(false);
    QTest::mouseClick(f.BitBtn3, Qt::LeftButton);
    EXPECT_TRUE(f.isVisible()) << "No keeps the window";
    int saves = 0;
    // The hook is static and captures a local counter by reference, so it must be set back to null
    // before the test ends; a later save would otherwise write to a variable that is gone.
    TfrmMZSF_BRGH00::SaveHook = [&](TfrmMZSF_BRGH00&) { ++saves; };
    QTest::keyClick(f.edGHCS00, Qt::Key_F4);
    EXPECT_EQ(saves, 1);
    TfrmMZSF_BRGH00::SaveHook = nullptr;
    // Enter moves on in the fields and presses a button.
    f.ShowOtherTab();
    f.activateWindow();
    // Without an active window QApplication::focusWidget() would not report the field, and the
    // focus checks below would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.edBRBLH0_2->setFocus();
    QTest::keyClick(f.edBRBLH0_2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.edBRBLH0_2) << "a blank record number stays";
    QTest::keyClicks(f.edBRBLH0_2, "X1");
    QTest::keyClick(f.edBRBLH0_2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.edBRXM00_2);
    f.BitBtn3->setFocus();
    DialogHook::pushAnswer(false);
    QTest::keyClick(f.BitBtn3, Qt::Key_Return);
    EXPECT_EQ(DialogHook::shown().last().text, "退出挂号登记并放弃所做的操作,确定吗?");
    EXPECT_TRUE(f.isVisible());
    // Escape asks the same question as the button. The window is still read after it closes, so
    // closing must not delete it at once.
    DialogHook::pushAnswer(true);
    QTest::keyClick(f.edGHCS00, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(Window, Screenshots) {
    Tparameter params;
    params.append({"SF_BLGBFSFXMBH", "9003"});
    LoginSession.ParamCache = &params;
    LoadedParameters.SF_PJHSC0 = "1";
    LoadedParameters.SF_GHCZSBBGBF = "Y";
    TfrmMZSF_BRGH00& f = open();
    // A maximized window would follow the screen's size, so the state is reset before the fixed
    // size is set.
    f.setWindowState(Qt::WindowNoState);
    f.setFixedSize(1280, 640);  // a desk's screen, wider than the offscreen one
    f.show();
    f.ShowCardTab();
    QApplication::processEvents();
    f.grab().save("/tmp/kavrel_registration_card.png");
    f.ShowOtherTab();
    QApplication::processEvents();
    f.grab().save("/tmp/kavrel_registration_other.png");
    // The pictures are only saved for viewing and not compared. The one check is that the other
    // tab shows the number from the slip book.
    EXPECT_EQ(f.edGHDXH0->text(), "0000121");
}

}  // namespace test_registrationwindow
