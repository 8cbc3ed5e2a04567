// Insurance look-ups in the hospital database and the exception record of an insured exchange.
#include "insurance/exceptionrecord.h"
#include "insurance/lookups.h"
#include "insurancefixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace test_lookups {

using namespace insurance_fixture;

namespace {

// Seeds two patients whose difference the tests turn on: 901 has class Q1 under fee class 3, and
// 902 has class Q2 under fee class 4, with the rural co-operative flag set to 1.
class Lookups : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        // Fixed keys are used, so what an earlier run left under them is deleted first. Patient
        // 902 gets two registrations, 10 December with J00 and 16 December with K29, so that a
        // period's end date can decide between the diagnoses.
        testdb::exec(
            "delete from BM_FZXDY0; delete from IC_YBBRLB where YBLB00 in ('Q1', 'Q2');"
            " delete from YS_BRZDXX; delete from YF_YPCF00; delete from BM_YBJS00;"
            " delete from SF_BRXXB0 where BRID00 in (901, 902); delete from BM_BRXXB0 where BRID00 in (901, 902);"
            " insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, SFXNH0) values (3, 'Q1', '市医保', '0'), (4, 'Q2', '新农合', '1');"
            " insert into BM_FZXDY0 (FZXMC0, YBLB00, FBBH00) values ('东区分中心', 'Q2', 4);"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00) values (901, 'L901', '甲', 3, 'Q1'),"
            " (902, 'L902', '乙', 4, 'Q2');"
            " insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00) values (9901, 'G9901', 901, '20261217', null),"
            " (9902, 'G9902', 902, '20261210', null), (9903, 'G9903', 902, '20261216', null);"
            " insert into YS_BRZDXX (GHH000, ICD900, ZZDBZ0) values ('G9902', 'J00', '3'), ('G9903', 'K29', '3');"
            " insert into YF_YPCF00 (YFBMBH, YPNM00, GZBH00, FLAG00, SFSCYB) values (5, 77, 'A-01', '1', '1'),"
            " (5, 78, 'A-02', '1', '0');"
            " insert into BM_YBJS00 (ID0000, BRID00, CZLBMC, YBDJH0, JSZT00) values"
            " (1, 901, '门诊收费_门诊收费', 'D1', '1'), (2, 901, '门诊退款_门诊收费_冲销', 'D2', '1'),"
            " (3, 902, '门诊收费_门诊收费', 'D3', '0')");
    }
    // its classes go with it: later tests list the demo's classes of fee class 3
    void TearDown() override {
        ExchangeTest::TearDown();
        // Only the classes and the sub-centre are removed here; the other seeded rows are cleared
        // by the deletes in the next SetUp.
        testdb::exec("delete from BM_FZXDY0 where YBLB00 = 'Q2'; delete from IC_YBBRLB where YBLB00 in ('Q1', 'Q2')");
    }
};

TEST_F(Lookups, ClassesAndFlagsBySchemeOrSubCentre) {
    // The blanks around the name must not matter.
    EXPECT_EQ(GetInsuranceClassCode(" 市医保 "), "Q1");
    EXPECT_EQ(GetInsuranceClassCode("东区分中心"), "Q2") << "known only as a sub-centre";
    EXPECT_EQ(GetInsuranceClassCode("无此中心"), "");
    EXPECT_EQ(GetRuralCoopFlag("新农合"), "1");
    // The sub-centre has no flag of its own: its row points to Q2, whose SFXNH0 is 1.
    EXPECT_EQ(GetRuralCoopFlag("东区分中心"), "1");
    EXPECT_EQ(GetRuralCoopFlag("无此中心"), "");
}

TEST_F(Lookups, SettlementsShelvesAndDepartments) {
    // An empty document number sets no condition, so the row with D1 is found; the calls below
    // that give a number are matched on it, with its blanks trimmed.
    EXPECT_TRUE(HasOpenInsuranceSettlement("门诊收费_门诊收费", "0", "", 901));
    EXPECT_FALSE(HasOpenInsuranceSettlement("门诊收费_门诊收费", "0", "", 902)) << "sent, never settled";
    EXPECT_TRUE(HasOpenInsuranceSettlement("门诊退款_门诊收费_冲销", "0", " D2 ", 901));
    EXPECT_FALSE(HasOpenInsuranceSettlement("门诊退款_门诊收费_冲销", "0", "D9", 901)) << "another document";
    EXPECT_EQ(GetDrugShelfCode("0", "77", "5"), "A-01");
    EXPECT_EQ(GetDrugShelfCode("0", "78", "5"), "") << "not sent to the insurance";
    // Same drug and pharmacy as the call that gave A-01, so the first argument alone empties the
    // result.
    EXPECT_EQ(GetDrugShelfCode("1", "77", "5"), "");
    // SetUp leaves the department null. Both registrations now get the same one, so the empty
    // answer for 902 cannot come from a missing department.
    testdb::exec("delete from BM_BMBM00 where BMBH00 = 9100;"
                 " insert into BM_BMBM00 (BMBH00, BMMC00, BH0000) values (9100, '内科', 'NK01');"
                 " update SF_BRXXB0 set GHKS00 = 9100 where GHID00 in (9901, 9902)");
    EXPECT_EQ(GetInsuranceDeptCode("G9901", 0, 901), "NK01");
    EXPECT_EQ(GetInsuranceDeptCode("G9902", 0, 902), "") << "fee class 4 is no insured patient";
    EXPECT_EQ(GetInsuranceDeptCode(" ", 0, 901), "");
}

TEST_F(Lookups, RuralCooperativeDiagnosis) {
    // The look-up depends on this parameter: the call that gives J00 here gives an empty text once
    // it is N, at the end of the test.
    param("SF_NHBRFSZDBM", "Y");
    EXPECT_EQ(GetCoopDiagnosisCode("G9902", "", 902), "J00");
    EXPECT_EQ(GetCoopDiagnosisCode("G9902", "M001", 902), "M001") << "a code given stays";
    EXPECT_EQ(GetCoopDiagnosisCode("G9901", "", 901), "") << "not a rural co-operative patient";
    EXPECT_EQ(GetCoopDiagnosisCodeInPeriod("", "20261201", "20261231", 902), "K29") << "the latest registration";
    // The period ends on 11 December, which leaves out the registration of the 16th with K29.
    EXPECT_EQ(GetCoopDiagnosisCodeInPeriod("", "20261201", "20261211", 902), "J00");
    EXPECT_EQ(GetCoopDiagnosisCodeInPeriod("", "20250101", "20250131", 902), "");
    param("SF_NHBRFSZDBM", "N");
    EXPECT_EQ(GetCoopDiagnosisCode("G9902", "", 902), "");
}

class ExceptionRecord : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        // The test reads this table without a where clause, so it must hold no other row.
        testdb::exec("delete from BM_YBYCJL");
        // The tests create request_ycjl.txt in this folder themselves, and opening a QFile for
        // writing does not create a missing directory.
        QDir().mkpath(folder);
    }
    QString record() const { return file("request_ycjl.ini"); }
};

TEST_F(ExceptionRecord, AnInterruptedChargeIsConfirmedBeforeTheNext) {
    param("SF_SFCLYBJKDFS_BC", "Y");
    // The arguments come back in the file's lines: operator 5 as fsczy0, the charge kind as
    // czlb00=1, three items as cfxms0, and 123.4 written with two decimals as 123.40.
    OpenInsuranceExceptionRecord(901, "甲", "YB901", 5, ExceptionKind::Charge, Money::parse("123.4"), 3);
    ASSERT_TRUE(QFile::exists(record()));
    // An empty companion file stands beside the record, so that the test can see it renamed along
    // with it. The temporary QFile closes it at the end of the statement.
    QFile(file("request_ycjl.txt")).open(QIODevice::WriteOnly);
    const QStringList lines = readGbkLines(record());
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.mid(0, 5), QStringList({"[BRXX]", "brid00=901", "brxm00=甲", "ybkh00=YB901", "czlb00=1"}));
    EXPECT_EQ(lines.mid(5, 4), QStringList({"[CFXX]", "cfxms0=3", "hjje00=123.40", "fsczy0=5"}));
    const QString date = GetServerDateText("YYYYMMDD");
    EXPECT_EQ(lines[10], "fsrq00=" + date);
    // With the parameter set to Y, opening the record also writes to a log named after the
    // server's date.
    EXPECT_TRUE(readGbkLines(file(date + ".txt")).contains("request=True"));

    // Declined: the record stays and the next charge stops.
    DialogHook::pushAnswer(false);
    EXPECT_FALSE(ResolvePendingInsuranceException(9));
    ASSERT_EQ(shownOf("question").size(), 1);
    const QString asked = shownOf("question")[0].text;
    EXPECT_TRUE(asked.startsWith("病人“甲”(医保卡号:YB901)在" + date + " ")) << asked.toStdString();
    EXPECT_TRUE(asked.contains("发给医保\n总金额为“123.40”的收费记录")) << asked.toStdString();
    EXPECT_TRUE(QFile::exists(record()));

    // Confirming stores the record in BM_YBYCJL, with 5 who opened it and 9 who resolved it, and
    // frees the name request_ycjl.ini for the next charge.
    DialogHook::pushAnswer(true);
    EXPECT_TRUE(ResolvePendingInsuranceException(9));
    EXPECT_EQ(testdb::scalar("select concat_ws('|', BRID00, BRXM00, YBKH00, CFXMS0, HJJE00, CZLB00, FSCZY0, CLCZY0)"
                             " from BM_YBYCJL"),
              "901|甲|YB901|3|123.40|1|5|9");
    // The eight-character id links the table row to the files kept: it is added to both names
    // before the extension.
    const QString id = testdb::scalar("select JLID00 from BM_YBYCJL");
    EXPECT_EQ(id.size(), 8);
    EXPECT_FALSE(QFile::exists(record()));
    EXPECT_TRUE(QFile::exists(file("request_ycjl" + id + ".ini")));
    EXPECT_TRUE(QFile::exists(file("request_ycjl" + id + ".txt")));
    // No answer is queued for this call: without a record there is nothing to ask, and the charge
    // may go on.
    EXPECT_TRUE(ResolvePendingInsuranceException(9)) << "nothing pending";
}

TEST_F(ExceptionRecord, ClosedAfterTheCommitWithoutADailyLog) {
    param("SF_SFCLYBJKDFS_BC", "N");
    OpenInsuranceExceptionRecord(901, "甲", "YB901", 5, ExceptionKind::Charge, Money::parse("10"), 1);
    QFile(file("request_ycjl.txt")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(InsuranceExceptionRecordPending());
    // Closing removes the record and its companion text file, where a confirmed exception keeps
    // both under new names.
    CloseInsuranceExceptionRecord();
    EXPECT_FALSE(InsuranceExceptionRecordPending());
    EXPECT_FALSE(QFile::exists(file("request_ycjl.txt")));
    // The listing takes in every file in the folder, so anything left there by other code would
    // fail this check too.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList()) << "no daily log";
}

}  // namespace

}  // namespace test_lookups
