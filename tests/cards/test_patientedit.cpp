// The patient finder (F6) and the master edit against the database: finding by card and by
// prefixes, the save of the master record with its blacklist mark in one unit, the age typed as
// years and months, the refusals of bad input, the in-hospital question, and the self-pay link
// kept per window and made once for one self-pay account.
#include "cardfixture.h"
#include "windowshot.h"
#include "cards/patientedit.h"
#include "dictionaries/patientmarks.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/ui/dbgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace test_patientedit {

class PatientEdit : public cardtest::CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        DialogHook::activate();
        fixtureRowsOnMainUnit = false;
        savedParams_ = LoadedParameters;
        savedCache_ = LoginSession.ParamCache;
        LoginSession.ParamCache = &cache;
        cache.append({"SF_BRJKSFQYHMD", "Y"});
        LoginSession.OperatorId = 0;  // holds the self-pay module
        LoadedParameters.SF_SFXMYBJK = "N";
        LoadedParameters.SF_SFYXXGBRBLH = "Y";
        LoadedParameters.XT_YBFSJK = "Y";
        clean();
        // 林一 (insured, class A) holds a valid card, 林二 a lost one, 林三 is self-pay (fee class
        // 1) with a valid card, 林四 (self-pay) is in hospital.
        testdb::exec(
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, BRLX00, JKRQ00) values"
            " (9851, 'LN9851', '林一', '男', '19800115', 3, 'A', 'YB9851', '初诊', '20260101'),"
            " (9852, 'LN9852', '林二', '女', '19900101', 1, '0', '0', '复诊', '20260102'),"
            " (9853, 'LN9853', '林三', '男', '19700101', 1, '0', '0', '初诊', '20260103'),"
            " (9854, 'LN9854', '林四', '女', '19600101', 1, '0', '0', '初诊', '20260104');"
            "insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, BRID00) values ('1000001985101', '1000001985101', 'SLE4442', '1', 9851),"
            " ('1000001985201', '1000001985201', 'SLE4442', '2', 9852), ('1000001985301', '1000001985301', 'SLE4442', '1', 9853),"
            " ('1000001985401', '1000001985401', 'SLE4442', '1', 9854);"
            "insert into SF_BRZHXX (BRID00, JFLBID) select g, 1 from generate_series(9851, 9854) g;"
            "insert into ZY_BRXXB0 (ZYID00, BRID00, RYRQ00) values (98541, 9854, '20261201');"
            "insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00) values (3, 'A', '市医保中心') on conflict do nothing");
    }
    void clean() {
        testdb::exec("delete from BM_BRXTB0 where BRID00 between 9851 and 9854 or ZFBRID between 9851 and 9854;"
                     "delete from BM_TYZD00 where BH0000 in ('9851', '9852', '9853', '9854');"
                     "delete from ZY_BRXXB0 where BRID00 between 9851 and 9854; delete from SF_BRZHXX where BRID00 between 9851 and 9854;"
                     "delete from IC_YHXX00 where ICKH00 like '10000019851%' or ICKH00 like '10000019852%' or ICKH00 like '10000019853%' or ICKH00 like '10000019854%';"
                     "delete from BM_BRXXB0 where BRID00 between 9851 and 9854");
    }
    void TearDown() override {
        LoadedParameters = savedParams_;
        LoginSession.ParamCache = savedCache_;
        clean();
        CardTest::TearDown();
    }
    static QString lastText() { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }
    // The edit window of one patient as the finder opens it.
    TfrmMZSF_ShowPsnInfo* openEdit(const QString& name) {
        TfrmMZSF_SearchPerson f;
        f.SetMode("修改病人信息");
        f.tabs->setCurrentIndex(1);
        f.edBRXM00->setText(name);
        f.FindPatients();
        EXPECT_TRUE(f.btnSelect->isEnabled()) << name.toStdString();
        f.OpenSelected();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        return f.LastEditWindow;
    }
    Tparameter cache;
    Tparameter* savedCache_ = nullptr;
    TLoadedParameters savedParams_;
};

QStringList names(const TGridQuery& q) {
    QStringList out;
    for (int r = 0; r < q.RecordCount(); ++r) out << q.DisplayText(r, "BRXM00");
    return out;
}

TEST(BirthFromAge, YearsAndMonthsCountBackFromToday) {
    const QDate today(2026, 3, 17), old(1990, 5, 31);
    EXPECT_EQ(BirthDateFromAge("30", "0", old, today), QDate(1996, 3, 31));
    EXPECT_EQ(BirthDateFromAge("30", "5", old, today), QDate(1995, 10, 31));
    EXPECT_EQ(BirthDateFromAge("30", "13", old, today), QDate(1996, 3, 31)) << "months above 12 count as 0";
    EXPECT_EQ(BirthDateFromAge("1", "1", old, today), QDate(2025, 2, 28)) << "no 31st in February";
    EXPECT_EQ(BirthDateFromAge("2", "", old, today), QDate(2024, 3, 31));
    EXPECT_FALSE(BirthDateFromAge("abc", "0", old, today).has_value());
    EXPECT_FALSE(BirthDateFromAge("30", "x", old, today).has_value());
}

// The card tab finds only a valid card's holder; the person tab finds by prefixes, only holders
// of a valid card unless SF_SFXMYBJK is on.
TEST_F(PatientEdit, FinderByCardAndByPrefixes) {
    TfrmMZSF_SearchPerson f;
    f.SetMode("修改病人信息");
    EXPECT_EQ(f.windowTitle(), "修改病人基本信息->查询病人");
    EXPECT_FALSE(f.btnFindCard->isEnabled());
    f.edICKH00->setText("1000001985201");  // lost
    f.FindPatients();
    EXPECT_EQ(lastText(), "系统查找不到满足条件的信息!");
    f.edICKH00->setText("1000001985101");
    f.FindPatients();
    EXPECT_EQ(names(*f.qryPatients), QStringList{"林一"});
    f.tabs->setCurrentIndex(1);
    f.edBRXM00->setText("林");
    f.FindPatients();
    EXPECT_EQ(names(*f.qryPatients), (QStringList{"林一", "林三", "林四"}));
    SaveWindowShot(f, "h30_searchperson.png");
    f.edBRBLH0->setText("LN985_");  // "_" is a character here
    f.FindPatients();
    EXPECT_TRUE(f.qryPatients->IsEmpty());
    LoadedParameters.SF_SFXMYBJK = "Y";
    f.edBRBLH0->setText("LN98");
    f.FindPatients();
    EXPECT_EQ(names(*f.qryPatients), (QStringList{"林四", "林三", "林二", "林一"})) << "any patient, newest first";
    // the arrows move the list wherever the focus is
    QTest::keyClick(f.btnSelect, Qt::Key_Down);
    EXPECT_EQ(f.grdPatients->Row(), 1);
    QTest::keyClick(f.btnExit, Qt::Key_Up);
    EXPECT_EQ(f.grdPatients->Row(), 0);
    // A swiped track ends with Enter: the card read turns it into the card number before the search.
    f.tabs->setCurrentIndex(0);
    f.edICKH00->setText(";1000001985101=");
    QTest::keyClick(f.edICKH00, Qt::Key_Return);
    EXPECT_EQ(f.edICKH00->text(), "1000001985101");
    EXPECT_EQ(names(*f.qryPatients), QStringList{"林一"});
    TfrmMZSF_SearchPerson a;
    a.SetMode("预约挂号");
    EXPECT_EQ(a.windowTitle(), "门诊病人预约挂号->查询病人");
}

// An F6 edit: the master record and the blacklist mark are saved in one unit and committed; the
// mark is loaded even for a patient without an insurance class.
TEST_F(PatientEdit, SaveWritesMasterAndMarkInOneUnit) {
    SetBlacklistMark("9853", "林三", "男", "1");
    TfrmMZSF_ShowPsnInfo* w = openEdit("林三");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->ckHMD->isChecked()) << "the mark is loaded whatever the class";
    EXPECT_EQ(w->Combo("FBMC00")->currentText(), "自费");
    EXPECT_TRUE(w->plSelfPay->isHidden()) << "a self-pay patient has no link panel";
    SaveWindowShot(*w, "h30_showpsninfo.png");
    w->Edit("BRJTDZ")->setText("广州市一路1号");
    w->Combo("BRLX00")->setCurrentText("复诊");
    w->ckSFYD00->setChecked(true);
    w->BtnConfirmClick();
    EXPECT_EQ(testdb::scalar("select concat(BRJTDZ, '|', BRLX00, '|', SFYD00, '|', YBLB00, '|', BRCSRQ) from BM_BRXXB0 where BRID00 = 9853"),
              "广州市一路1号|复诊|1|0|19700101");
    EXPECT_EQ(GetBlacklistMark("9853", "1"), 1) << "the box kept the mark";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // unticking clears it
    TfrmMZSF_ShowPsnInfo* again = openEdit("林三");
    ASSERT_NE(again, nullptr);
    again->ckHMD->setChecked(false);
    again->BtnConfirmClick();
    EXPECT_EQ(GetBlacklistMark("9853", "1"), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Bad input is refused with the window's messages and nothing written.
TEST_F(PatientEdit, BadInputIsRefused) {
    TfrmMZSF_ShowPsnInfo* w = openEdit("林一");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->edYBLB00->currentText(), "市医保中心");
    w->Combo("BRLX00")->setCurrentText("急诊");
    w->BtnConfirmClick();
    EXPECT_EQ(lastText(), "您所选择的初复诊不是有效的名称,请重新输入!");
    w->Combo("BRLX00")->setCurrentText("复诊");
    w->edYBLB00->setEditable(true);
    w->edYBLB00->setEditText("无此中心");
    w->BtnConfirmClick();
    EXPECT_EQ(lastText(), "病人的医保中心的名称不存在!");
    w->edYBLB00->setEditText("市医保中心");
    w->Edit("BRBLH0")->setText("LN9852");  // 林二's
    w->BtnConfirmClick();
    EXPECT_EQ(lastText(), "病人病历号已经存在,请重新输入!");
    EXPECT_EQ(testdb::scalar("select concat(BRBLH0, BRLX00) from BM_BRXXB0 where BRID00 = 9851"), "LN9851初诊");
    EXPECT_FALSE(dm().DBHis.inTransaction());
    // a years text that is not a number keeps the focus in the edit and the birth date as it was
    w->show();
    const QDate before = w->edBRCSRQ->date();
    w->edAgeYears->setFocus();
    w->edAgeYears->setText("abc");
    QTest::keyClick(w->edAgeYears, Qt::Key_Return);
    EXPECT_EQ(w->edBRCSRQ->date(), before);
    // the age edits take digits only
    for (QLineEdit* age : {w->edAgeYears, w->edAgeMonths}) {
        age->clear();
        QTest::keyClicks(age, "1a2");
        EXPECT_EQ(age->text(), "12") << age->objectName().toStdString();
    }
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A patient in hospital: No writes nothing, neither the master record nor the mark.
TEST_F(PatientEdit, InHospitalNoWritesNothing) {
    TfrmMZSF_ShowPsnInfo* w = openEdit("林四");
    ASSERT_NE(w, nullptr);
    w->Edit("BRDH00")->setText("020-1234");
    w->ckHMD->setChecked(true);
    DialogHook::pushAnswer(false);
    w->BtnConfirmClick();
    EXPECT_TRUE(lastText().startsWith("所修改的门诊病人存在当前在院的住院信息"));
    EXPECT_EQ(testdb::scalar("select coalesce(BRDH00, '-') from BM_BRXXB0 where BRID00 = 9854"), "-");
    EXPECT_EQ(GetBlacklistMark("9854", "0"), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The self-pay link: each window links its own patient; a self-pay card of another fee class is
// refused; one self-pay account is linked once, whichever desk comes second.
TEST_F(PatientEdit, SelfPayLinkPerWindowAndOnce) {
    TfrmMZSF_ShowPsnInfo* a = openEdit("林一");
    ASSERT_NE(a, nullptr);
    ASSERT_FALSE(a->plSelfPay->isHidden());
    TfrmMZSF_ShowPsnInfo b;
    b.PatientId = 9852;
    cardInReader("1000001985301");
    a->ReadSelfPayCard();
    EXPECT_EQ(a->SelfPayPatientId, 9853);
    EXPECT_EQ(b.SelfPayPatientId, 0) << "a card read in one window links only its own patient";
    b.LinkSelfPayAccount();
    EXPECT_EQ(lastText(), "没有有效的自费账户，请重新读卡!");
    // 林二's window reads the same self-pay card: two desks, one link
    cardInReader("1000001985301");
    b.ReadSelfPayCard();
    a->LinkSelfPayAccount();
    b.LinkSelfPayAccount();
    EXPECT_EQ(lastText(), "一个自费帐户只能被对应一次，不能被多个帐户对应!");
    EXPECT_EQ(testdb::scalar("select string_agg(concat(BRID00, '>', ZFBRID, ' ', TZRQ00, ' ', TZSJ00), ',') from BM_BRXTB0 where ZFBRID = 9853"),
              "9851>9853 99991231 23:59:59");
    a->LinkSelfPayAccount();
    EXPECT_EQ(lastText(), "自费账户已经对应,不能对应多个自费账户!");
    // the insured patient's own card is not a self-pay account
    cardInReader("1000001985101");
    b.ReadSelfPayCard();
    b.LinkSelfPayAccount();
    EXPECT_EQ(lastText(), "只能对应自费账户，请重新读卡!");
    a->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace test_patientedit
