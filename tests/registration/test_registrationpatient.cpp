/*
 * Drives the registration window through its card tab and its other-patient tab and compares the
 * filled fields, the ids in w->State and the messages with what the test data call for. The
 * fixture sets the parameters that decide on payment and record numbers. A test then changes data
 * or parameters, opens the window, switches to a tab, and types a number or calls the loading
 * method itself. Parameters, session and insurance codes are globals, so their values outlast a
 * single window.
 */
#include "cards/cardreader.h"
#include "foundation/appclock.h"
#include "foundation/paths.h"
#include "platform/ickdll/ickdll.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "registration/registrationrules.h"
#include "registration/registrationwindow.h"
#include "testdb.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QDate>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace test_registrationpatient {

class Patient : public registration_tests::RegistrationWindowTest {
protected:
    Patient() : RegistrationWindowTest({"SF_BRXXB0", "IC_YHXX00", "BM_BRXXB0", "BM_GYZHB0"}) {}
    void SetUp() override {
        RegistrationWindowTest::SetUp();
        // These globals are set again before each test, so a change made inside one test, such as
        // SF_BLHSFZDSC = "Y" in NewRecordNumbersOnEnter, does not reach the next. Set before
        // open(), they are in place when the window opens.
        LoadedParameters.SF_GHCZSBBGBF = "Y";
        LoadedParameters.SF_BRGHDJDKYJJ = "N";
        LoadedParameters.SF_XJGHSK = "N";
        LoadedParameters.SF_BLHSFZDSC = "N";
    }
};

TEST_F(Patient, CardHolderByTypedCardWithAccountAndPassword) {
    // The password column holds scrambled text, so the plain "123" is scrambled before it is
    // stored; typing "123" later has to match it.
    testdb::exec(QStringLiteral("update IC_YHXX00 set ICKMM0 = '%1' where ICKH00 = '1000001000001'").arg(ScrambleText("123")));
    testdb::exec("update BM_BRXXB0 set GRSFEN = '职工', BRLX00 = null, SFYD00 = '1' where BRID00 = 1");
    // The demo card in the simulated reader.
    registration_tests::SimulatedCardReader reader("1000001000001");

    open();
    w->ShowCardTab();
    w->edICKMM0->show();
    // "12" is the beginning of the right password and must still be refused. The refusal keeps the
    // card number and loads no name, so the clerk can correct the password without entering the
    // card again.
    QTest::keyClicks(w->edICKMM0, "12");
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(lastText(), "你所输入的就诊卡的密码不对，请重新输入密码!");
    EXPECT_TRUE(w->edBRXM00->text().isEmpty());
    EXPECT_EQ(w->edICKH00->text(), "1000001000001");

    w->edICKMM0->setText("123");
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(w->edBRXM00->text(), "张三");
    EXPECT_EQ(w->State.PatientIdCard, 1);
    EXPECT_EQ(w->edBRCSRQ->text(), "1980.01.15");
    EXPECT_EQ(w->edBRFBMC_0->text(), "自费");
    EXPECT_EQ(w->edSFYBGH->text(), "自费病人");
    EXPECT_EQ(w->edSFCZ00->text(), "初诊") << "blank becomes a first visit";
    EXPECT_TRUE(w->ckGetBLF000->isChecked());
    EXPECT_EQ(w->edLNYD00->currentText(), "是");
    EXPECT_EQ(w->LBCARD->text(), "职工卡病人");
    EXPECT_EQ(w->edZHYE00->text(), "200.00");
    EXPECT_EQ(w->edJFLBID->text(), "1");
    EXPECT_TRUE(w->edYJJZH0->isEnabled());
    EXPECT_EQ(w->State.InsuranceName, "自费");
    w->setWindowState(Qt::WindowNoState);
    w->setFixedSize(1280, 640);
    QApplication::processEvents();
    w->grab().save("/tmp/kavrel_registration_cardholder_filled.png");
}

TEST_F(Patient, CardHolderRefusalsAndAccountRules) {
    open();
    w->ShowCardTab();
    w->edICKH00->setText("1000001000005");  // in stock: nobody holds it
    w->LoadCardHolder();
    EXPECT_EQ(lastText(), "系统查找不到该就诊卡对应的病人的账户信息，请重新输入卡号进行查找!");
    EXPECT_TRUE(w->edICKH00->text().isEmpty());

    // 李四 (2): an account of 50.00; with the prepayment account forced and then cash forced.
    LoadedParameters.SF_BRGHDJDKYJJ = "Y";
    Tparameter params;
    params.append({"SF_XJGHSFSYYJJ", "Y"});
    // The session keeps the address of the local params, so the pointer must go back to null
    // before this test ends; the 赵六 part does that. With both parameters at "Y", cash wins: the
    // account holds 50.00, yet JFLBID is 0.
    LoginSession.ParamCache = &params;
    w->edICKH00->setText("1000001000002");
    w->LoadCardHolder();
    EXPECT_EQ(w->edBRXM00->text(), "李四");
    EXPECT_EQ(w->edJFLBID->text(), "0");
    EXPECT_EQ(w->edYJJZH0->currentIndex(), 0) << "cash shown";
    EXPECT_FALSE(w->edYJJZH0->isEnabled()) << "but the choice stays locked";

    // 赵六 (4) has no account; fee class 1 listed as allowed on the prepayment account.
    LoginSession.ParamCache = nullptr;
    LoadedParameters.SF_BRGHDJDKYJJ = "N";
    // The list is written with empty entries at both ends and blanks around the 1, and fee class 1
    // must still be found in it. That gives JFLBID 1 although the patient has no account and the
    // balance reads 0.
    LoadedParameters.MZSF_YJJGHFB = ",2, 1 ,";
    w->edICKH00->setText("1000002000007");
    w->LoadCardHolder();
    EXPECT_EQ(w->edBRXM00->text(), "赵六");
    EXPECT_EQ(w->edJFLBID->text(), "1");
    EXPECT_EQ(w->edZHYE00->text(), "0");

    // An insurance class that the dictionary lacks.
    testdb::exec("update BM_BRXXB0 set YBLB00 = 'Q' where BRID00 = 4");
    w->LoadCardHolder();
    EXPECT_EQ(lastText(), "医保类别数据不完整,病人挂号失败,请与系统管理员联系!");
}

TEST_F(Patient, RecordNumberLookUpForTheConfiguredFeeClass) {
    LoadedParameters.XT_BRBYKFB = 1;
    open();
    w->ShowCardTab();
    ASSERT_FALSE(w->edBRBLH0->isReadOnly());
    // An empty name means the look-up must be refused. A refused case after 李四 also shows that the
    // earlier name is cleared. Blanks around the number are dropped, whereas %, quotes and surplus
    // digits stay part of it: "MZ%" finds nobody rather than some record beginning with MZ.
    struct Case {
        const char* typed;
        const char* name;
    } cases[] = {
        {"MZ0000000002", "李四"}, {"  MZ0000000002  ", "李四"}, {"MZ0000000006", ""} /* fee class 3 */,
        {"MZ%", ""}, {"MZ0000000002' or '1'='1", ""}, {"MZ00000000020000000000000000000000", ""},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        w->edBRBLH0->setText(QString::fromUtf8(c.typed));
        w->edBRBLH0->setFocus();
        QTest::keyClick(w->edBRBLH0, Qt::Key_Return);
        EXPECT_EQ(w->edBRXM00->text(), QString::fromUtf8(c.name)) << c.typed;
        if (!*c.name) { EXPECT_EQ(lastText(), "系统查找不到该病历号对应的病人的账户信息，请重新输入卡号进行查找!") << c.typed; }
    }
    w->edBRBLH0->clear();
    QTest::keyClick(w->edBRBLH0, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->edICKH00) << "blank: reset for the next patient";
}

TEST_F(Patient, OtherPatientByRecordPublicCareAndIdNumber) {
    testdb::exec("update BM_BRXXB0 set BRGFZH = 'GF-0003', BRZJBH = '44010019900520001x' where BRID00 = 3");
    open();
    w->ShowOtherTab();
    w->edBRBLH0_2->setFocus();
    QTest::keyClicks(w->edBRBLH0_2, "MZ0000000003");
    QTest::keyClick(w->edBRBLH0_2, Qt::Key_Return);
    EXPECT_EQ(w->edBRXM00_2->text(), "王五");
    EXPECT_EQ(w->State.PatientIdOther, 3);
    EXPECT_EQ(w->edSFCZ00_2->currentText(), "复诊");
    EXPECT_FALSE(w->ckGetBLF000->isChecked());
    // The age is the plain difference of the years, whether or not the birthday has passed: born
    // in 1990, a clock in 2026 gives 36.
    EXPECT_EQ(w->edBRLL00_2->text(), QString::number(AppClock::now().date().year() - 1990));
    EXPECT_EQ(w->edGFZH00_2->text(), "GF-0003");

    // An insured patient is sent to the insurance swipe.
    w->ResetForNextPatient();
    w->edBRBLH0_2->setText("MZ0000000006");
    w->LoadOtherPatient(0);
    EXPECT_EQ(lastText(), "您所要挂号的病人是医保病人,请先医保刷卡后再进行该病人的医保挂号!");
    EXPECT_EQ(w->State.PatientIdOther, 0);

    // Unknown numbers make a new patient; the typed record number stays.
    w->ResetForNextPatient();
    w->edBRBLH0_2->setText("NEW%'1");
    w->LoadOtherPatient(0);
    EXPECT_EQ(w->State.PatientIdOther, 0);
    EXPECT_EQ(w->edBRBLH0_2->text(), "NEW%'1");
    EXPECT_EQ(w->edSFCZ00_2->currentText(), "初诊");
    EXPECT_EQ(w->edBRFBMC_2->text(), "自费");

    // By public-care and ID number on Enter.
    for (const char* id : {"44010019900520001x", "44010019900520001X"}) {
        w->ResetForNextPatient();
        w->edBRZJBH_2->setText(QString::fromUtf8(id));
        w->edBRZJBH_2->setFocus();
        DialogHook::clear();
        QTest::keyClick(w->edBRZJBH_2, Qt::Key_Return);
        if (QByteArray(id).endsWith('x')) {
            EXPECT_EQ(w->State.PatientIdOther, 3);
        } else {
            EXPECT_EQ(lastText(), "该病人不存在,请重新输入病人证件号！") << "the ID number is compared as stored";
        }
    }
    w->ResetForNextPatient();
    w->edGFZH00_2->setText("GF-0003");
    w->edGFZH00_2->setFocus();
    QTest::keyClick(w->edGFZH00_2, Qt::Key_Return);
    EXPECT_EQ(w->State.PatientIdOther, 3);
}

TEST_F(Patient, NewRecordNumbersOnEnter) {
    open();
    w->ShowOtherTab();
    for (const char* flag : {"N", "Y"}) {
        LoadedParameters.SF_BLHSFZDSC = flag;
        // The field is emptied with its signals blocked, so a change handler does not run and the
        // Enter key alone is tested. With "N" the blank stays; with "Y" a number beginning with
        // "*" is filled in.
        w->edBRBLH0_2->blockSignals(true);
        w->edBRBLH0_2->clear();
        w->edBRBLH0_2->blockSignals(false);
        w->edBRBLH0_2->setFocus();
        QTest::keyClick(w->edBRBLH0_2, Qt::Key_Return);
        if (QByteArray(flag) == "N") {
            EXPECT_TRUE(w->edBRBLH0_2->text().isEmpty());
            EXPECT_EQ(QApplication::focusWidget(), w->edBRBLH0_2) << "a blank number stays";
        } else {
            EXPECT_TRUE(w->edBRBLH0_2->text().startsWith("*"));
        }
    }
    // The parameter is still "Y" from the last pass of the loop. A lone star, even between blanks,
    // counts as a request for a number, so the result must be longer than the star itself.
    w->edBRBLH0_2->setText(" * ");
    w->edBRBLH0_2->setFocus();
    QTest::keyClick(w->edBRBLH0_2, Qt::Key_Return);
    EXPECT_TRUE(w->edBRBLH0_2->text().startsWith("*"));
    EXPECT_GT(w->edBRBLH0_2->text().size(), 1);
}

TEST_F(Patient, FieldHandlers) {
    open();
    w->ShowOtherTab();
    // Age and birth date follow each other; 29 February goes to the 28th in a common year.
    w->edBRCSRQ_2->setText("2024.02.29");
    EXPECT_EQ(w->edBRLL00_2->text(), QString::number(AppClock::now().date().year() - 2024));
    const int year = AppClock::now().date().year();
    // The birth year must be a common year, or 29 February could stay. If five years back is a
    // leap year, six is taken: in 2025 that is 2019, giving 2019.02.28; in 2026 five years back is
    // 2021, giving 2021.02.28.
    const int age = QDate::isLeapYear(year - 5) ? 6 : 5;
    w->edBRLL00_2->setText(QString::number(age));
    EXPECT_EQ(w->edBRCSRQ_2->text(), QStringLiteral("%1.02.28").arg(year - age));
    w->edBRLL00_2->setText("0");
    EXPECT_EQ(w->edBRCSRQ_2->text().left(4), QString::number(year));
    w->edBRLL00_2->setText("ab");
    EXPECT_EQ(w->edBRCSRQ_2->text().left(4), QString::number(year)) << "not a number: nothing else";

    // The re-issued card must be in stock.
    w->ckBRBGK0->show();
    w->edICKH00_2->show();
    for (const char* card : {"1000001000001", "nosuchcard"}) {
        w->edICKH00_2->setText(QString::fromUtf8(card));
        w->edICKH00_2->setFocus();
        QTest::keyClick(w->edICKH00_2, Qt::Key_Return);
        EXPECT_EQ(lastText(), "非法卡,该卡未在数据库中登记过。请重新输入卡号!") << card;
        EXPECT_TRUE(w->edICKH00_2->text().isEmpty());
    }
    testdb::exec("update IC_YHXX00 set ICKJE0 = 10 where ICKH00 = '1000001000005'");
    w->edICKH00_2->setText("1000001000005");
    w->edICKH00_2->setFocus();
    QTest::keyClick(w->edICKH00_2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->edBRXM00_2);
    EXPECT_EQ(testdb::scalar("select ICKJE0 from IC_YHXX00 where ICKH00 = '1000001000005'"), "10")
        << "the deposit stays until a registration issues the card";

    // The priority "预约" ticks the visit time; away from it the choice is dropped.
    w->edGHLBMC_2->blockSignals(true);
    w->edGHLBMC_2->setText("普通门诊");
    w->edGHLBMC_2->blockSignals(false);
    w->edYSXM00_2->setText("张伟");
    // The clinic above was put in with signals blocked, as if already chosen, so that its change
    // handler does not interfere. The id 5 is just a value other than 0, so that the drop back to
    // 0 can be seen.
    w->State.NumberTableId = 5;
    w->edYXJB00_2->setCurrentText("预约");
    EXPECT_TRUE(w->CheckBox2->isChecked());
    w->edYXJB00_2->setCurrentText("普通");
    EXPECT_FALSE(w->CheckBox2->isChecked());
    EXPECT_TRUE(w->edGHLBMC_2->text().isEmpty());
    EXPECT_TRUE(w->edYSXM00_2->text().isEmpty());
    EXPECT_EQ(w->State.NumberTableId, 0);

    // The clerk's choice of the preference needs the fee category; the window's own setting does not ask.
    w->edBRFBMC_2->clear();
    DialogHook::clear();
    w->edLNYD00_2->setCurrentText("是");
    w->edLNYD00_2->setCurrentText("否");
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    w->edLNYD00_2->setFocus();
    // End and Home pick the last and the first item the way a user does, which makes Qt emit
    // activated; setCurrentText does not emit it. The choice of 是 stands although the message
    // appears.
    QTest::keyClick(w->edLNYD00_2, Qt::Key_End);
    EXPECT_EQ(w->edLNYD00_2->currentText(), "是");
    EXPECT_EQ(lastText(), "请先输入病人费别的值1！");
    DialogHook::clear();
    w->edBRFBMC_2->setText("自费");
    QTest::keyClick(w->edLNYD00_2, Qt::Key_Home);
    EXPECT_EQ(w->edLNYD00_2->currentText(), "否");
    EXPECT_TRUE(DialogHook::shown().isEmpty());

    // The doctor's insurance codes.
    testdb::exec("update BM_BMBM00 set YYKSBM = 'YB2101' where BMBH00 = 2101");
    w->edYSXKH0_2->setText("201");
    w->LoadDoctorInsuranceCodes();
    EXPECT_EQ(InsuranceDeptCode, "YB2101");
    EXPECT_EQ(InsuranceDoctorCertNo, "1101000201");
    w->edYSXKH0_2->setText("x");
    w->LoadDoctorInsuranceCodes();
    EXPECT_TRUE(InsuranceDeptCode.isEmpty());
    // BM_BMBM00 is not among the tables the fixture names, so the test itself blanks the code
    // again.
    testdb::exec("update BM_BMBM00 set YYKSBM = null where BMBH00 = 2101");
}

TEST_F(Patient, PreValidationChecksThePublicCareNumber) {
    testdb::exec("delete from BM_GYZHB0; insert into BM_GYZHB0 values (1, 'GY0001', '示范单位')");
    open();
    // An empty refusal means the check passes. A blank and "0" both count as no number, and "
    // GY0001 " matches after its outer blanks are dropped. The number with quotes must be searched
    // for as text, not run as part of the statement.
    struct Case {
        bool cardTab;
        const char* enabled;
        const char* feeClass;
        const char* certNo;
        const char* refusal;
    } cases[] = {
        {true, "N", "公医", "", ""},
        {true, "Y", "自费", "", ""},
        {true, "Y", "公医", " ", "公医病人必须输入公医证号!"},
        {true, "Y", "公医", "0", "公医病人必须输入公医证号!"},
        {true, "Y", "公医", " GY0001 ", ""},
        {true, "Y", "公医", "GY0002", "公医证号(GY0002)不在公医账户中!"},
        {false, "Y", "公医", "GY' or '1'='1", "公医证号(GY' or '1'='1)不在公医账户中!"},
        {false, "Y", "公医", "GY0001", ""},
    };
    for (const Case& c : cases) {
        PreValidationEnabled = c.enabled;
        c.cardTab ? w->ShowCardTab() : w->ShowOtherTab();
        QLineEdit* fee = c.cardTab ? static_cast<QLineEdit*>(w->edBRFBMC) : static_cast<QLineEdit*>(w->edBRFBMC_2);
        fee->blockSignals(true);
        fee->setText(QString::fromUtf8(c.feeClass));
        fee->blockSignals(false);
        (c.cardTab ? w->edGFZH00 : w->edGFZH00_2)->setText(QString::fromUtf8(c.certNo));
        // "old" tells an untouched message from a cleared one: switched off, the check returns
        // true and leaves it; switched on, it writes the refusal or an empty text.
        w->State.PreValidationMessage = "old";
        EXPECT_EQ(w->PreValidate(), !*c.refusal) << c.feeClass << " " << c.certNo;
        EXPECT_EQ(w->State.PreValidationMessage, *c.enabled == 'N' ? "old" : QString::fromUtf8(c.refusal)) << c.certNo;
    }
    // The switch is a global that the fixture's SetUp does not set, so it is cleared here for the
    // tests that follow.
    PreValidationEnabled.clear();
}

}  // namespace test_registrationpatient
