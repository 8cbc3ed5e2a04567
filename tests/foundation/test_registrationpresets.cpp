/*
 * Checks that ReadRegistrationPresets fills the global RegistrationPresets from the [特殊挂号] section
 * of login.ini in the program folder, and that a new reading replaces the old values. The fixture
 * points the program folder at a temporary one, so the test can rewrite and delete login.ini there
 * between readings.
 */
#include "foundation/loginini.h"
#include "foundation/text/gbk.h"
#include "foundation/paths.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QFile>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_registrationpresets {

namespace {

class Presets : public ::testing::Test {
protected:
    void SetUp() override {
        // The program folder is shared by the whole process, so the old one is kept for TearDown;
        // otherwise later tests would look in this test's folder.
        saved_ = ProgramFolder();
        SetProgramFolder(folder_.path());
    }
    void TearDown() override { SetProgramFolder(saved_); }
    TempFolder folder_;
    QString saved_;
};

TEST_F(Presets, ReadsTheSectionOfLoginIni) {
    folder_.write(
        "login.ini",
        gbk::encode(QStringLiteral(
            "[MAIN]\r\nSERVERNAME=x\r\n[特殊挂号]\r\n费别=自费\r\n投保类别=城镇职工\r\n婚姻状况=已婚\r\n"
            "初复诊=初诊\r\n优待=军人\r\n优先级别=1\r\n医生姓名=张医生\r\n挂号科室=内科门诊\r\n"
            "挂号类别=普通号\r\n")));
    ReadRegistrationPresets();
    // A reference to the global, so the checks after the second and third readings see the new
    // values without fetching them again.
    const TRegistrationPresets& r = RegistrationPresets;
    EXPECT_EQ(r.FeeCategory, QStringLiteral("自费"));
    EXPECT_EQ(r.InsuranceCategory, QStringLiteral("城镇职工"));
    EXPECT_EQ(r.MaritalState, QStringLiteral("已婚"));
    EXPECT_EQ(r.VisitKind, QStringLiteral("初诊"));
    EXPECT_EQ(r.Preference, QStringLiteral("军人"));
    EXPECT_EQ(r.Priority, "1");
    EXPECT_EQ(r.DoctorName, QStringLiteral("张医生"));
    EXPECT_EQ(r.DepartmentName, QStringLiteral("内科门诊"));
    EXPECT_EQ(r.CategoryName, QStringLiteral("普通号"));

    // A key that went is empty at the next reading; so is everything without the file.
    folder_.write("login.ini", gbk::encode(QStringLiteral("[特殊挂号]\r\n医生姓名=李医生\r\n")));
    ReadRegistrationPresets();
    EXPECT_EQ(r.FeeCategory, "");
    EXPECT_EQ(r.DoctorName, QStringLiteral("李医生"));
    QFile::remove(folder_.file("login.ini"));
    ReadRegistrationPresets();
    EXPECT_EQ(r.DoctorName, "");
}

}  // namespace

}  // namespace test_registrationpresets
