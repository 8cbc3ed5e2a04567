#include "cards/cardinput.h"
#include "cards/cardissuegz.h"
#include "cards/cardissuewindow.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "registration/registrationrules.h"
#include "registration/registrationwindow.h"
#include "testdb.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <cstdlib>
#include <gtest/gtest.h>

namespace test_registrationfields {

class Fields : public registration_tests::RegistrationWindowTest {
protected:
    Fields() : RegistrationWindowTest({"SF_BRXXB0", "BM_KSGHDY"}) {}
    void SetUp() override {
        RegistrationWindowTest::SetUp();
        LoadedParameters.SF_GHSYSXMSFYXWK = "N";
        LoadedParameters.SF_GHCKNLDYS = "N";
    }
    void TearDown() override {
        if (other) {
            other->blockSignals(true);
            delete other.data();
        }
        RegistrationWindowTest::TearDown();
    }
    // Enter in `field` as a person presses it: at whatever has the focus inside it.
    static void enter(QWidget* field) {
        field->setFocus();
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    static bool within(QWidget* focus, QWidget* field) { return focus == field || (focus && field->isAncestorOf(focus)); }
    QPointer<TfrmMZSF_BRGH00> other;
};

TEST_F(Fields, EnterMovesThroughTheOtherPatientTab) {
    open();
    w->ShowOtherTab();
    struct Case {
        const char* name;
        QWidget* field;
        std::function<void()> fill;
        QWidget* next;
        const char* message;
    };
    const auto text = [](QLineEdit* e, const char* t) {
        return [e, t] {
            const QSignalBlocker b(e);
            e->setText(QString::fromUtf8(t));
        };
    };
    const auto item = [](QComboBox* c, int i) { return [c, i] { c->setCurrentIndex(i); }; };
    const std::function<void()> none = [] {};
    const Case cases[] = {
        {"blank name stays", w->edBRXM00_2, text(w->edBRXM00_2, ""), w->edBRXM00_2, ""},
        {"name", w->edBRXM00_2, text(w->edBRXM00_2, "新病人"), w->edBRXB00_2, ""},
        {"blank sex stays", w->edBRXB00_2, item(w->edBRXB00_2, -1), w->edBRXB00_2, ""},
        {"sex", w->edBRXB00_2, item(w->edBRXB00_2, 0), w->edBRLL00_2, ""},
        {"birth date", w->edBRCSRQ_2, none, w->edBRLL00_2, ""},
        {"age", w->edBRLL00_2, none, w->edBRZJBH_2, ""},
        {"phone", w->edBRDH00_2, none, w->edGFZH00_2, ""},
        {"marital state", w->edBRHYZK_2, none, w->edSFCZ00_2, ""},
        {"blank visit kind stays", w->edSFCZ00_2, item(w->edSFCZ00_2, -1), w->edSFCZ00_2, ""},
        {"visit kind", w->edSFCZ00_2, item(w->edSFCZ00_2, 0), w->edLNYD00_2, ""},
        {"preference", w->edLNYD00_2, none, w->edYXJB00_2, ""},
        {"priority", w->edYXJB00_2, none, w->CheckBox2, ""},
        {"visit time unticked", w->CheckBox2, [this] { w->CheckBox2->setChecked(false); }, w->edYSXM00_2, ""},
        {"visit time ticked", w->CheckBox2, [this] { w->CheckBox2->setChecked(true); }, w->JZSJ02, ""},
        {"time", w->JZSJ02, none, w->edYSXM00_2, ""},
        {"no doctor", w->edYSXM00_2, text(w->edYSXM00_2, ""), w->edYSXM00_2, "请先选择医生！"},
        {"no department", w->edGHKSMC_2, text(w->edGHKSMC_2, ""), w->edGHKSMC_2, "请选择挂号科室！"},
        {"no category", w->edGHLBMC_2, text(w->edGHLBMC_2, ""), w->edGHLBMC_2, "请选择挂号类别！"},
        {"category", w->edGHLBMC_2, text(w->edGHLBMC_2, "普通门诊"), w->BitBtn2, ""},
        {"kind of registration", w->rbFYBGH0, none, w->edBRBLH0_2, ""},
        {"nationality", w->edBRMZ00_2, none, w->edYBZXMC_2, ""},
        {"occupation", w->edBRZY00_2, none, w->edBRMZ00_2, ""},
        {"work unit", w->edTYDWMC_2, none, w->edBRHYZK_2, ""},
        {"address", w->edBRJTDZ_2, none, w->edBRDH00_2, ""},
        {"slip number", w->edGHDXH0, none, w->edBRBLH0_2, ""},
        {"blank fee category stays", w->edBRFBMC_2, text(w->edBRFBMC_2, ""), w->edBRFBMC_2, ""},
        {"fee category", w->edBRFBMC_2, [this] { w->edBRFBMC_2->setText("自费"); }, w->edBRZY00_2, ""},
        {"insurance category", w->edYBZXMC_2, none, w->edBRJTDZ_2, ""},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        c.fill();
        enter(c.field);
        EXPECT_TRUE(within(QApplication::focusWidget(), c.next))
            << c.name << ": " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        EXPECT_EQ(lastText(), QString::fromUtf8(c.message)) << c.name;
    }
    // With the age leading to the doctor, a blank doctor allowed and the category configured.
    LoadedParameters.SF_GHCKNLDYS = "Y";
    LoadedParameters.SF_GHSYSXMSFYXWK = "Y";
    LoadedParameters.SF_GHLBBH = "1";
    enter(w->edBRLL00_2);
    EXPECT_EQ(QApplication::focusWidget(), w->edYSXM00_2);
    DialogHook::clear();
    enter(w->edYSXM00_2);
    EXPECT_TRUE(within(QApplication::focusWidget(), w->edGHKSMC_2));
    enter(w->edGHKSMC_2);
    EXPECT_TRUE(within(QApplication::focusWidget(), w->edGHLBMC_2));
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    // "补卡(&B)" ticked: the category leads to the new card.
    w->ckBRBGK0->setChecked(true);
    w->edICKH00_2->show();
    enter(w->edGHLBMC_2);
    EXPECT_EQ(QApplication::focusWidget(), w->edICKH00_2);

    // The card-holder tab.
    w->ShowCardTab();
    const Case card[] = {
        {"preference", w->edLNYD00, none, w->edYXJB00, ""},
        {"priority", w->edYXJB00, none, w->CheckBox1, ""},
        {"visit time", w->CheckBox1, [this] { w->CheckBox1->setChecked(false); }, w->edYSXM00, ""},
        {"category stays", w->edGHLBMC, text(w->edGHLBMC, "普通门诊"), w->edGHLBMC, ""},
        {"slip number without a password", w->edGHDXH0, none, w->edGHLBMC, ""},
    };
    for (const Case& c : card) {
        c.fill();
        enter(c.field);
        EXPECT_TRUE(within(QApplication::focusWidget(), c.next))
            << c.name << ": " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    }
    w->ShowOtherTab();

    // Only digits reach the age.
    w->edBRLL00_2->clear();
    w->edBRLL00_2->setFocus();
    QTest::keyClicks(w->edBRLL00_2, "a4b");
    EXPECT_EQ(w->edBRLL00_2->text(), "4");
}

TEST_F(Fields, AccountTypeFeeAndInsuranceCategories) {
    LoadedParameters.SF_GFBRSFKAZFGH = "Y";  // the card-holder fee category is a look-up
    open();
    w->ShowCardTab();
    w->edICKH00->setText("1000001000001");
    w->LoadCardHolder();
    ASSERT_EQ(w->edBRXM00->text(), "张三");
    ASSERT_EQ(w->edJFLBID->text(), "1");
    // The clerk changes the account type by keyboard: cash, then the prepayment account again.
    w->edYJJZH0->setFocus();
    QTest::keyClick(w->edYJJZH0, Qt::Key_Up);
    EXPECT_EQ(w->edJFLBID->text(), "0");
    EXPECT_EQ(w->edZHYE00->text(), "0.00");
    QTest::keyClick(w->edYJJZH0, Qt::Key_Down);
    EXPECT_EQ(w->edJFLBID->text(), "1");
    EXPECT_EQ(w->edZHYE00->text(), "200.00");

    // Leaving the fee look-up without a chosen row goes back to the loaded values.
    w->State.FeeClassCode = "9";
    w->edBRFBMC->setFocus();
    w->edBRFBMC->setText("乱");
    w->edLNYD00->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w->edBRFBMC->text(), "自费");
    EXPECT_EQ(w->State.FeeClassCode, w->State.LoadedFeeClassCode);

    // The other-patient tab: the fee category fills the insurance categories.
    w->ShowOtherTab();
    w->edBRFBMC_2->setText("公医");
    EXPECT_EQ(w->edYBZXMC_2->count(), 1);
    EXPECT_EQ(w->edYBZXMC_2->currentText(), "公医");
    w->edBRFBMC_2->setText("没有的费别");
    EXPECT_EQ(w->edYBZXMC_2->count(), 0);
    w->rbYBBRGH->setChecked(true);
    w->State.InsuranceName = "市医保中心";
    w->edBRFBMC_2->setText("医保");
    EXPECT_EQ(w->edYBZXMC_2->count(), 1);
    EXPECT_EQ(w->edYBZXMC_2->currentText(), "市医保中心");
    // Entering the combo refills it and keeps its text.
    w->rbFYBGH0->setChecked(true);
    w->edYBZXMC_2->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w->edYBZXMC_2->currentText(), "市医保中心");
    EXPECT_GE(w->edYBZXMC_2->findText("市医保中心"), 0);
}

TEST_F(Fields, DepartmentLimitsTheCategoriesAndTakesItsNumber) {
    EXPECT_EQ(testdb::scalar("select KSGHDY from vw_sf_mzghks where BMBH00 = 2101"), "1");
    EXPECT_EQ(testdb::scalar("select KSGHDY from vw_sf_mzghks where BMBH00 = 2102"), "0");
    open();
    w->ShowOtherTab();
    w->edBRFBMC_2->setText("自费");
    const auto pickDept = [this](const char* py) {
        w->edGHKSMC_2->clear();
        w->edGHKSMC_2->setInputFieldIndex(svPYM);
        w->edGHKSMC_2->setFocus();
        QTest::keyClick(w->edGHKSMC_2, py[0]);
        if (!QTest::qWaitFor([this] { return w->edGHKSMC_2->Popup() && w->edGHKSMC_2->Popup()->isVisible(); }, 20000)) return;
        QTest::keyClicks(w->edGHKSMC_2->Popup()->EditInput(), py + 1);
        QTest::keyClick(w->edGHKSMC_2->Popup()->EditInput(), Qt::Key_Return);
        (void)QTest::qWaitFor([this] { return !w->edGHKSMC_2->Popup()->isVisible(); }, 20000);
    };
    pickDept("HXNK");
    ASSERT_EQ(w->edGHKSMC_2->text(), "呼吸内科");
    w->edGHLBMC_2->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w->edGHKSBH_2->text(), "2101") << "leaving the department takes its number";
    EXPECT_EQ(w->edGHLBMC_2->QueryOption().FilterStr, "LBBH00 in (select LBBH00 from BM_KSGHDY where BMBH00 = 2101)");
    pickDept("XHNK");
    ASSERT_EQ(w->edGHKSMC_2->text(), "消化内科");
    w->edGHLBMC_2->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(w->edGHLBMC_2->QueryOption().FilterStr.isEmpty()) << "no limits: every category";
    // A department name typed without choosing it limits nothing.
    w->edGHKSMC_2->setText("呼吸内科");
    w->edGHLBMC_2->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(w->edGHLBMC_2->QueryOption().FilterStr.isEmpty());
}

TEST_F(Fields, AddressPickerAndCardSwipeTiming) {
    open();
    w->ShowOtherTab();
    w->edBRJTDZ_2->setFocus();
    QTest::keyClick(w->edBRJTDZ_2, Qt::Key_Space);
    ASSERT_TRUE(w->Edit_DZMC->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w->Edit_DZMC);
    EXPECT_EQ(w->Edit_DZMC->geometry(), w->edBRJTDZ_2->geometry());
    EXPECT_TRUE(w->edBRJTDZ_2->text().isEmpty()) << "the space is no text";
    QTest::keyClick(w->Edit_DZMC, Qt::Key_S);
    (void)QTest::qWaitFor([this] { return w->Edit_DZMC->Popup() && w->Edit_DZMC->Popup()->isVisible(); }, 20000);
    ASSERT_TRUE(w->Edit_DZMC->Popup() && w->Edit_DZMC->Popup()->isVisible());
    EXPECT_TRUE(w->Edit_DZMC->isVisible()) << "its list opening keeps the picker";
    QTest::keyClicks(w->Edit_DZMC->Popup()->EditInput(), "FSDC");
    w->grab().save("/tmp/kavrel_registration_address_picker.png");
    w->Edit_DZMC->Popup()->grab().save("/tmp/kavrel_registration_address_list.png");
    QTest::keyClick(w->Edit_DZMC->Popup()->EditInput(), Qt::Key_Return);
    (void)QTest::qWaitFor([this] { return !w->Edit_DZMC->Popup()->isVisible(); }, 20000);
    // The Enter that chose the place moves on to the phone.
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == w->edBRDH00_2; }, 20000));
    EXPECT_EQ(w->edBRJTDZ_2->text(), "示范市东城区");
    EXPECT_FALSE(w->Edit_DZMC->isVisible());

    // A number typed slowly is typed; one ended within 200 ms of its first character is swiped.
    w->ckBRBGK0->setChecked(true);
    w->edICKH00_2->show();
    w->edICKH00_2->setFocus();
    QTest::keyClick(w->edICKH00_2, Qt::Key_1);
    CardInputStartTime = AppClock::now().addMSecs(-500);
    QTest::keyClicks(w->edICKH00_2, "000001000005");
    QTest::keyClick(w->edICKH00_2, Qt::Key_Return);
    EXPECT_EQ(CardSwipedFlag, "N");
    w->edICKH00_2->clear();
    w->edICKH00_2->setFocus();
    QTest::keyClicks(w->edICKH00_2, "1000001000005");
    QTest::keyClick(w->edICKH00_2, Qt::Key_Return);
    EXPECT_EQ(CardSwipedFlag, "Y");
    EXPECT_EQ(QApplication::focusWidget(), w->edBRXM00_2) << "the card in stock is taken";
}

TEST_F(Fields, EWalletBalanceInYuan) {
    TempFolder dir;
    dir.write("ICK_SIM.ini", "[wallet]\nbalance=2050\nstate=in\n");
    SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
    setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(dir.file("ICK_SIM.ini")).constData(), 1);
    struct Restore {
        ~Restore() {
            unsetenv("KAVREL_ICK_SCENARIO");
            SetIckLibraryPath(QString());
        }
    } restore;
    open();
    EXPECT_TRUE(w->ReadEWalletBalance());
    EXPECT_EQ(w->edDZQB->text(), "20.5");
    dir.write("ICK_SIM.ini", "[wallet]\nbalance=2050\nstate=out\n");
    EXPECT_FALSE(w->ReadEWalletBalance());
    EXPECT_EQ(w->edDZQB->text(), "0");
}

TEST_F(Fields, CardIssueHandsTheNewCardBack) {
    LoadedParameters.SF_FPLXBZ0 = "2";
    open();
    ASSERT_TRUE(w->SpeedButton8->isVisible());
    w->ShowCardTab();
    w->setWindowState(Qt::WindowNoState);
    w->setFixedSize(1280, 640);
    QApplication::processEvents();
    w->grab().save("/tmp/kavrel_registration_cardtab_issue.png");
    auto issueWindows = [] {
        QList<TfrmMZSF_BuyCardInfo_GZ*> r;
        for (QWidget* x : QApplication::allWidgets())
            if (auto* c = qobject_cast<TfrmMZSF_BuyCardInfo_GZ*>(x)) r << c;
        return r;
    };
    // Without the card issue's right nothing opens; the cashier is given it for the rest.
    LoginSession.OperatorId = 1;
    LoginSession.SystemCode = "4";
    DialogHook::clear();
    QTest::mouseClick(w->SpeedButton8, Qt::LeftButton);
    EXPECT_TRUE(issueWindows().isEmpty());
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "您没有使用门诊病人建卡登记的权限!");
    testdb::exec("insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SFY', '4', '4014') on conflict do nothing");
    struct TakeBack {
        ~TakeBack() { testdb::exec("delete from XT_ZBQX00 where ZBDM00 = 'SFY' and XTDM00 = '4' and MKDM00 = '4014'"); }
    } takeBack;
    // The identity-card issue window, told to hand its card back; a second click brings it forward.
    QTest::mouseClick(w->SpeedButton8, Qt::LeftButton);
    ASSERT_EQ(issueWindows().size(), 1);
    QPointer<TfrmMZSF_BuyCardInfo_GZ> issue = issueWindows()[0];
    EXPECT_TRUE(issue->isVisible());
    EXPECT_EQ(issue->ReturnFlag, 1);
    issue->ReturnFlag = 0;
    QTest::mouseClick(w->SpeedButton8, Qt::LeftButton);
    EXPECT_EQ(issueWindows().size(), 1);
    EXPECT_EQ(issue->ReturnFlag, 1);
    issue->close();
    QApplication::processEvents();
    // The hand-back brings a registration window forward on its card tab, or opens one.
    w->ShowOtherTab();
    EXPECT_EQ(TfrmMZSF_BRGH00::HandCardBack("1000001000005"), w.data());
    EXPECT_TRUE(w->OnCardTab());
    EXPECT_EQ(w->edICKH00->text(), "1000001000005");
    delete w.data();
    other = TfrmMZSF_BRGH00::HandCardBack("1000001000001");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->edICKH00->text(), "1000001000001");
    EXPECT_EQ(AppointmentTakeOverFlag, "N");
    // Elsewhere than on the card-holder tab, or without the setting, nothing opens.
    LoadedParameters.SF_FPLXBZ0 = "0";
    other->SpeedButton8Click();
    for (QWidget* x : QApplication::allWidgets()) EXPECT_FALSE(qobject_cast<TfrmMZSF_BuyCardInfo_GZ*>(x) && x->isVisible());
}

TEST_F(Fields, DemoPatientsOfTheRegistration) {
    // The public-care patient's two registrations of today (the fixture cleared the day).
    testdb::exec("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, JZYSXM, THBZ00, FBBH00) values "
                 "(2601, '000000002601', 2601, '1', to_char(current_date, 'YYYYMMDD'), 2101, '张伟', '1', 4), "
                 "(2602, '000000002602', 2601, '1', to_char(current_date, 'YYYYMMDD'), 2102, '李娜', '1', 4)");
    LoadedParameters.SF_GYBRDTGHXDCS = 2;
    LoadedParameters.SF_GFBRSFKAZFGH = "N";
    open();
    w->ShowCardTab();
    w->edICKH00->setText("1000001002601");
    w->LoadCardHolder();
    EXPECT_EQ(lastText(), "该公医病人当天挂号已达2次,系统限定当天已不能再进行挂号了！");
    EXPECT_EQ(w->State.PatientIdCard, 0) << "reset for the next patient";

    // Where the site lets the clerk go on, the fee look-up is entered afresh: the category an
    // earlier patient was given there is forgotten, and leaving it keeps this patient's own.
    LoadedParameters.SF_GFBRSFKAZFGH = "Y";
    w->edBRFBMC_0->hide();
    w->edBRFBMC->show();
    w->edBRFBMC->setEnterBh(true);
    w->edBRFBMC->setInputFieldIndex(svMC);
    ASSERT_TRUE(w->edBRFBMC->LookupByText("自费"));
    ASSERT_GT(w->edBRFBMC->SelectedValues().size(), 1);
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w->edICKH00->setText("1000001002601");
    w->LoadCardHolder();
    EXPECT_EQ(lastText(), "该公医病人当天挂公医号已达2次,系统限定当天已不能再挂公医号了,费别修改为“自费”后才可以再挂号！是否继续？");
    ASSERT_NE(w->State.PatientIdCard, 0);
    EXPECT_TRUE(w->edBRFBMC->SelectedValues().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w->edBRFBMC);
    const QString loaded = w->State.FeeClassCode;
    w->edLNYD00->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w->State.FeeClassCode, loaded) << "no stale choice taken";
    LoadedParameters.SF_GFBRSFKAZFGH = "N";
    w->ResetForNextPatient();

    // The card with the password 1234, kept in the stored form.
    w->edICKMM0->show();
    for (const char* typed : {"4321", "1234"}) {
        DialogHook::clear();
        w->edICKH00->setText("1000001002602");
        w->edICKMM0->setText(QString::fromLatin1(typed));
        w->LoadCardHolder();
        if (QByteArray(typed) == "1234") {
            EXPECT_EQ(w->edBRXM00->text(), "冯密码");
            EXPECT_EQ(w->edZHYE00->text(), "120.00");
        } else {
            EXPECT_EQ(lastText(), "你所输入的就诊卡的密码不对，请重新输入密码!");
        }
    }
    // A public-care certificate the accounts do not hold is refused before the save.
    w->ShowOtherTab();
    w->edBRBLH0_2->setText("MZ0000002604");
    w->LoadOtherPatient(0);
    ASSERT_EQ(w->edBRXM00_2->text(), "卫新芳");
    PreValidationEnabled = "Y";
    EXPECT_FALSE(w->PreValidate());
    EXPECT_EQ(w->State.PreValidationMessage, "公医证号(GY9999)不在公医账户中!");
    PreValidationEnabled.clear();
}

}  // namespace test_registrationfields
