// The settlement's and the re-charge's insurance requests: request.txt byte for byte as the
// interface program reads it, one row per way each differs from the fee-entry charge, and the
// settlement's day registration with the centre.
#include "insurance/chargerequest.h"
#include "insurance/rechargerequest.h"
#include "insurance/settlementrequest.h"
#include "insurancefixture.h"

#include "foundation/appclock.h"
#include "foundation/loadedparameters.h"
#include "foundation/text/gbk.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace test_settlementrequest {

using namespace insurance_fixture;

namespace {

// The settlement window as a test stands in for it.
struct FakeSettlementWindow : ISettlementRequestWindow {
    // The defaults mirror the rows SetUp inserts: registration G9902 holds the serial MZ0002, so a
    // test that changes nothing describes one consistent visit. Tests change a member to describe
    // another case and read the same members back as the request's results.
    QString reg = "G9902", dept = "内科", kind = "普通号", mode = "0", serial = "MZ0002", disease;
    // The card K902 differs on purpose from the swiped YB902 that SetUp puts into
    // InsuranceExchangeState, so a cardno line in the request tells which of the two sources it
    // came from.
    QString card = "K902", person = "P902", coopFlag = "0", insClass = "T1", category = "B", centre = "测试医保中心",
            state = "在职";
    // 880001 is the settlement of the SF_BRFY00 row in SetUp. The zero in temp names no prepared
    // rows, so a test that builds a new window must assign tempId again before sending.
    qint64 settlement = 880001, temp = 0;
    // Equals the sum of the three rows in kRows, 25 + 20 + 10, so the total check passes unless a
    // test changes one side.
    Money fees = Money::parse("55");
    QDate from = QDate::currentDate().addDays(-3), to = QDate::currentDate();
    bool overLimit = false, without = false, confirmEnabled = false;
    QStringList lines;
    // -1 stands for never reported, which keeps it apart from the 0 a settlement without rows
    // reports.
    int rows = -1;
    QString doctor;
    TInsuredClassData classData;

    QString RegistrationNo() const override { return reg; }
    double PatientId() const override { return 902; }
    QString RegistrationDeptName() const override { return dept; }
    QString RegistrationKind() const override { return kind; }
    QString SettleMode() const override { return mode; }
    qint64 SettlementNo() const override { return settlement; }
    QString InsuranceRegSerial() const override { return serial; }
    // Writes the member that InsuranceRegSerial() reads, so a serial the request obtains on the
    // way is what later reads of the window return.
    void SetInsuranceRegSerial(const QString& s) override { serial = s; }
    QString SpecialDisease() const override { return disease; }
    void SetSpecialDisease(const QString& c) override { disease = c; }
    QString CardNo() const override { return card; }
    QString PersonNo() const override { return person; }
    QString RuralCoopFlag() const override { return coopFlag; }
    QString InsuranceClass() const override { return insClass; }
    QString InsuredCategory() const override { return category; }
    QString SubCentreName() const override { return centre; }
    QString SubCentreState() const override { return state; }
    void SetInsuranceClassData(const TInsuredClassData& d) override { classData = d; }
    qint64 TempId() const override { return temp; }
    Money FeeTotal() const override { return fees; }
    QDate FromDate() const override { return from; }
    QDate ToDate() const override { return to; }
    bool OverLimit() const override { return overLimit; }
    bool WithoutInsurance() const override { return without; }
    void SetWithoutInsurance(bool on) override { without = on; }
    void EnableConfirm() override { confirmEnabled = true; }
    // Hands out the member itself and not a copy: the request fills the window's own list, which
    // outlives the request object and can be inspected afterwards.
    QStringList& RequestLines() override { return lines; }
    void SetRowCount(int n) override { rows = n; }
    void SetDoctorName(const QString& n) override { doctor = n; }
};

// The refund window as a test stands in for it.
struct FakeRefundWindow : IRefundRequestWindow {
    // Unlike the settlement window's, this card equals the swiped one. The search text starts
    // empty, meaning that the refund was not looked up by registration number.
    QString reg = "G9902", search, dept = "内科", kind = "普通号", card = "YB902", person = "P902", coopFlag = "0",
            serial = "MZ0002";
    qint64 settlement = 880002, temp = 0;
    bool overLimit = false;
    QStringList lines;
    int rows = -1;
    // A negative start value shows whether the sum was reported at all: the re-charge of nothing
    // must turn it into zero.
    Money sum = Money::parse("-1");

    double PatientId() const override { return 902; }
    QString RegistrationNo() const override { return reg; }
    QString RegistrationSearch() const override { return search; }
    QString RegistrationDept() const override { return dept; }
    QString RegistrationKind() const override { return kind; }
    bool OverLimit() const override { return overLimit; }
    QString CardNo() const override { return card; }
    QString PersonNo() const override { return person; }
    QString RuralCoopFlag() const override { return coopFlag; }
    QString InsuranceRegSerial() const override { return serial; }
    qint64 SettlementNo() const override { return settlement; }
    qint64 TempId() const override { return temp; }
    QDate FromDate() const override { return QDate::currentDate().addDays(-3); }
    QDate ToDate() const override { return QDate::currentDate(); }
    QStringList& RequestLines() override { return lines; }
    void SetRowCount(int n) override { rows = n; }
    void SetAmountSum(const Money& m) override { sum = m; }
};

// The remaining or settled rows as the server prepares them: three rows, one of them named past
// 50 bytes with byte 50 starting a character, their sums per invoice item and insured flag.
const char* const kRows =
    "[{\"xh\":1,\"xmbh\":\"YB001\",\"sfyb\":\"Y\",\"fpxm\":\"西药费\","
    "\"xmmc\":\"Q阿莫西林克拉维酸钾分散片复方甘草口服溶液注射用头孢曲松钠片\",\"xmgg\":\"0.25g*12\",\"xmdw\":\"盒\","
    "\"xmdj\":12.5,\"xmsl\":2,\"xmje\":25,\"ysxm\":\"张伟\",\"sfxmid\":\"1\"},"
    "{\"xh\":2,\"xmbh\":\"YB002\",\"sfyb\":\"Y\",\"fpxm\":\"检查费\",\"xmmc\":\"血常规\",\"xmgg\":\"\",\"xmdw\":\"\","
    "\"xmdj\":20,\"xmsl\":1,\"xmje\":20,\"ysxm\":\"王芳\",\"sfxmid\":\"2\"},"
    "{\"xh\":3,\"xmbh\":\"99000000000003\",\"sfyb\":\"N\",\"fpxm\":\"西药费\",\"xmmc\":\"维生素C片\",\"xmgg\":\"100mg\","
    "\"xmdw\":\"瓶\",\"xmdj\":3.333,\"xmsl\":3,\"xmje\":10,\"ysxm\":\"张伟\",\"sfxmid\":\"3\"}]";

// Runs both request builders against real tables. SetUp lays down one patient (902) with two
// registrations, the class tables and the prepared rows; each test adjusts the fake windows,
// parameters or rows, sends, and compares lines, file or database. The requests leave their
// transaction open, so tests that send repeatedly roll back between the sends.
class InsuredRequests : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        // These globals are shared by the whole test program and are changed by the tests below;
        // TearDown puts back the values kept here.
        savedLoaded = LoadedParameters;
        savedSite = SiteSettlementTotalCheck;
        savedShortLock = dm().ShortLockTimeoutMs;
        RailwayPatientFlag = false;
        // Deletes before it inserts, so rows left by an interrupted run cannot collide with the
        // new ones. T1 and T2 both know the states 在职 and 退休 under different category codes (B and
        // R, B2 and R2), which lets a test see the class and the category move together.
        // Registration 9902 is of today and 9903 of 2020, which separates lookups by day from
        // lookups by patient.
        testdb::exec(
            "delete from BM_SFCFMX_TEMP00; delete from BM_SFCF00_TEMP00; delete from SF_JZB000 where BRID00 = 902;"
            " delete from SF_BRFY00 where BRID00 = 902; delete from SF_BRXXB0 where BRID00 = 902;"
            " delete from BM_BRXXB0 where BRID00 = 902; delete from IC_YBBRLB where YBLB00 in ('T1', 'T2');"
            " delete from BM_YBBRLB where YBZXLB in ('T1', 'T2'); delete from BM_BMBM00 where BMBH00 = 9102;"
            " delete from BM_YBFPXM where BH0000 like 'T%';"
            " insert into BM_BMBM00 (BMBH00, BMMC00, BH0000) values (9102, '内科', 'NK02');"
            " insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, YBZXLB) values (3, 'T1', '测试医保中心', 'T1'),"
            "  (3, 'T2', '测试分中心', 'T2');"
            " insert into BM_YBBRLB (YBZXLB, YBBRLB, FBBH00, BRLBMC) values ('T1', 'B', 3, '在职'), ('T1', 'R', 3, '退休'),"
            "  ('T2', 'B2', 3, '在职'), ('T2', 'R2', 3, '退休');"
            " insert into BM_YBFPXM (BH0000, XMMC00) values ('T01', '西药费'), ('T02', '检查费');"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00, YBBRLB, BRZTQK) values"
            "  (902, 'L902', '乙', 3, 'T1', 'B', '在职');"
            " insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00, BXLB00, YBGHH0) values"
            "  (9902, 'G9902', 902, to_char(current_date, 'YYYYMMDD'), 9102, '普通', 'MZ0002'),"
            "  (9903, 'G9903', 902, '20200101', 9102, '普通', 'MZ0001');"
            " insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, MZH000) values (9902001, 902, 880001, 9902, 'G9902');"
            // Four insured settlements of the visit today, one of them a reversal; one of an earlier
            // day, one of another visit and one without the scheme: the counts leave those out.
            " insert into SF_JZB000 (JZDH00, MZID00, BRID00, JZRQ00, YBDJH0, HJJE00) values"
            "  (990101, 9902, 902, to_char(current_date, 'YYYYMMDD'), 'D1', 30),"
            "  (990102, 9902, 902, to_char(current_date, 'YYYYMMDD'), 'D2', 30),"
            "  (990103, 9902, 902, to_char(current_date, 'YYYYMMDD'), 'D3', 30),"
            "  (990104, 9902, 902, to_char(current_date, 'YYYYMMDD'), 'D4', -30),"
            "  (990105, 9902, 902, '20200101', 'D5', 30),"
            "  (990106, 9903, 902, to_char(current_date, 'YYYYMMDD'), 'D6', 30),"
            "  (990107, 9902, 902, to_char(current_date, 'YYYYMMDD'), '0', 30)");
        // A fresh number from the sequence keys the prepared rows. The procedure spreads kRows
        // over the detail and sum tables under it, and both windows point at the same set.
        tempId = testdb::scalar("select nextval('SQ_SF_TEMP00_ID0000')").toLongLong();
        testdb::exec(QString("call SP_SF_SFCFMX_TEMP00(%1, '%2')").arg(tempId).arg(QString::fromUtf8(kRows)));
        settle.temp = tempId;
        refund.temp = tempId;
        InsuranceExchangeState.setValue("cardno", "YB902");  // the card the settlement window swiped
        InsuranceExchangeState.setValue("id0000", "P902");
    }
    // The rollback comes first because a failed ASSERT leaves a test before its own RollBack, and
    // the open transaction could still hold rows the deletes need.
    void TearDown() override {
        RollBackQuietly();
        LoadedParameters = savedLoaded;
        SiteSettlementTotalCheck = savedSite;
        dm().ShortLockTimeoutMs = savedShortLock;
        RailwayPatientFlag = false;
        testdb::exec("delete from BM_SFCFMX_TEMP00; delete from BM_SFCF00_TEMP00; delete from SF_JZB000 where BRID00 = 902;"
                     " delete from SF_BRFY00 where BRID00 = 902; delete from SF_BRXXB0 where BRID00 = 902;"
                     " delete from BM_BRXXB0 where BRID00 = 902; delete from IC_YBBRLB where YBLB00 in ('T1', 'T2');"
                     " delete from BM_YBBRLB where YBZXLB in ('T1', 'T2'); delete from BM_BMBM00 where BMBH00 = 9102;"
                     " delete from BM_YBFPXM where BH0000 like 'T%'");
        ExchangeTest::TearDown();
    }
    // The request file as checked in, the day of a check-up filled in.
    static QByteArray expected(const QString& name) {
        // The folder is found through the environment variable KAVREL_SOURCE_DIR; without it the
        // path is wrong and the check below fails. EXPECT is used since ASSERT cannot stand in a
        // function that returns a value.
        QFile f(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/tests/insurance/requests/" + name + ".txt");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        // The replacement works on bytes: the marker and the date are plain ASCII, so the GBK text
        // around them stays as it is checked in.
        return f.readAll().replace("%TODAY%", AppClock::now().toString("yyyyMMdd").toLatin1());
    }
    QByteArray written() const {
        // A missing file reads as empty bytes, so the comparison with the expected file reports it
        // as a difference.
        QFile f(file("request.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    FakeSettlementWindow settle;
    FakeRefundWindow refund;
    qint64 tempId = 0;
    TLoadedParameters savedLoaded;
    QString savedSite;
    int savedShortLock = 0;
};

std::string firstDifference(const QByteArray& got, const QByteArray& want) {
    const QStringList g = gbk::decode(got).split("\r\n"), w = gbk::decode(want).split("\r\n");
    // Runs to the longer list; value() returns an empty string past the end, so a missing line
    // shows as got "". The two texts go into one arg() call, because chained calls would also
    // replace a "%3" occurring inside the file's own text.
    for (int i = 0; i < std::max(g.size(), w.size()); ++i)
        if (g.value(i) != w.value(i))
            return QString("line %1: got \"%2\", want \"%3\"").arg(i + 1).arg(g.value(i), w.value(i)).toStdString();
    // Reached when the split lines compare equal though the bytes do not, for instance when one
    // side has an additional CRLF at its end: the extra empty element equals the empty string
    // value() gives for the other.
    return "same lines, other bytes";
}

// Each row one way the settlement's request differs from the charge's.
TEST_F(InsuredRequests, SettlementRequestFiles) {
    // A row names the expected file and the change that should lead to it. Two rows may share a
    // file, which states that the change must make no difference.
    struct Case {
        const char* file;
        std::function<void()> set;
    } cases[] = {
        {"settle", [this] {}},  // the card of the swipe, yy_djlsh0 in mode "0", the name cut at 49 bytes
        {"settle",  // the charge's special-disease dialog is never opened here
         [this] {
             param("SF_FYJSSFXXZTSBZ", "N");
             // Queued but not meant to run: a dialog would use the driver up, and the check after
             // the comparison looks whether it is still waiting.
             DialogHook::pushDriver([](QWidget*) {});
         }},
        {"settle_presettlement", [this] { settle.mode = "1"; }},
        {"settle_presettlement_railway", [this] { settle.mode = "1"; RailwayPatientFlag = true; }},
        {"settle_overlimit_injury",  // the over-limit sections carry the prefix here
         [this] {
             settle.overLimit = true;
             testdb::exec("update SF_BRXXB0 set BXLB00 = '工伤' where GHID00 = 9902");
         }},
        {"settle_prefix_by_serial",  // no number: the registration holding the serial
         [this] {
             // "0" counts as no number. The window's serial MZ0002 then leads to registration
             // 9902, whose kind the next line sets to maternity.
             settle.reg = "0";
             testdb::exec("update SF_BRXXB0 set BXLB00 = '生育' where GHID00 = 9902");
         }},
        {"settle_coop", [this] { settle.coopFlag = "1"; settle.without = true; }},
        {"settle_checkup", [this] { settle.dept = "职工体检"; }},
        {"settle_invoice", [this] { LoadedParameters.SF_SFDYJSD = "M"; }},
        {"settle_department", [this] { param("SF_YBSFFSGHKSBM", "Y"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Some rows change the visit's kind in the database, so it is put back to ordinary for
        // each row before the row's own change.
        testdb::exec("update SF_BRXXB0 set BXLB00 = '普通' where BRID00 = 902");
        // A new window drops the lines, flags and results of the row before; temp must follow at
        // once as its default is 0.
        settle = FakeSettlementWindow();
        settle.temp = tempId;
        LoadedParameters = savedLoaded;
        RailwayPatientFlag = false;
        DialogHook::clear();
        params.clear();
        param("SF_SFXMYBJK", "Y");
        // Runs after the resets, which would undo it, and before the request is built, so the
        // request sees the changed state from its start.
        c.set();
        TSettlementRequest request(settle);
        ASSERT_TRUE(request.SendSettlementRequest())
            << (DialogHook::shown().isEmpty() ? "" : DialogHook::shown().last().text.toStdString());
        // One for each row in kRows.
        EXPECT_EQ(settle.rows, 3);
        // By code point 王 (U+738B) comes after 张 (U+5F20), so the doctor of the second row wins
        // over the one on the first and third; an order by pinyin would give the other.
        EXPECT_EQ(settle.doctor, "王芳") << "the greatest doctor name of the rows";
        EXPECT_TRUE(DialogHook::shown().isEmpty()) << "nothing asked or shown";
        EXPECT_FALSE(QFile::exists(file("request.txt"))) << "the window saves the lines";
        // The test takes the window's part here: SendSettlementRequest fills the lines and leaves
        // the saving to its caller, who passes on what the request found out about the rural
        // co-operative.
        ASSERT_TRUE(SaveChargeRequestFile(settle.lines, request.RuralCoop(), false));
        const QByteArray got = written(), want = expected(c.file);
        EXPECT_EQ(got, want) << firstDifference(got, want);
        if (params.value("SF_FYJSSFXXZTSBZ") == "N") {
            EXPECT_TRUE(DialogHook::hasDriver()) << "the special-disease dialog was opened";
        }
        if (QString(c.file) == "settle_checkup") {
            // The window started without a special disease; for the check-up department the
            // request itself writes one back through SetSpecialDisease.
            EXPECT_EQ(settle.disease, "000003000006");
        }
        // Ends the transaction the request left open. The file is removed as well, since the next
        // row expects none to exist right after sending.
        ExecSql("RollBack");
        QFile::remove(file("request.txt"));
    }
}

// Each row one way the re-charge's request differs from the charge's.
TEST_F(InsuredRequests, RechargeRequestFiles) {
    // A row may also name the operation the request reports; rows that leave it out expect the
    // plain outpatient charge.
    struct Case {
        const char* file;
        std::function<void()> set;
        QString operation = "门诊收费_门诊收费";
    } cases[] = {
        // One person line; the doctor and the invoice item as the rows hold them, whatever the
        // parameters of the charge say.
        {"recharge", [this] { param("SF_MZSFYSZJHM", "Y"); }},
        {"recharge_coop",
         [this] {
             refund.coopFlag = "1";
             param("SF_SFHANHTSBZBR", "Y");
         }},
        {"recharge_overlimit",  // no prefix on the over-limit sections
         [this] {
             refund.overLimit = true;
             // Over the limit the request asks first. The answer decides the operation: yes gives
             // the name ending in 超限制收费, while no, in the next row, leaves the plain one although
             // overLimit is still set.
             DialogHook::pushAnswer(true);
             testdb::exec("update SF_BRXXB0 set BXLB00 = '生育' where GHID00 = 9902");
         },
         "门诊收费_门诊收费超限制收费"},
        {"recharge_overlimit_declined",
         [this] {
             refund.overLimit = true;
             DialogHook::pushAnswer(false);
             testdb::exec("update SF_BRXXB0 set BXLB00 = '生育' where GHID00 = 9902");
         }},
        {"recharge_department", [this] { param("SF_YBSFFSGHKSBM", "Y"); }},  // before the counts
        {"recharge_invoice", [this] { LoadedParameters.SF_SFDYJSD_TK = "Y"; }},
        {"recharge_all_days", [this] { param("SF_YBTKSFSYYGH", "Y"); }},
        // The check-up header of the charge with the refund window's card: the settlement's file.
        {"settle_checkup",
         [this] {
             refund.dept = "职工体检";
             // The settlement sends the swiped card and the re-charge the window's own. Both are
             // YB902 by default, so one expected file serves both; a different swiped card proves
             // that the re-charge does not use it.
             InsuranceExchangeState.setValue("cardno", "K000");  // not the card sent here
         },
         "体检收费_门诊收费"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testdb::exec("update SF_BRXXB0 set BXLB00 = '普通' where BRID00 = 902");
        refund = FakeRefundWindow();
        refund.temp = tempId;
        LoadedParameters = savedLoaded;
        params.clear();
        param("SF_SFXMYBJK", "Y");
        DialogHook::clear();
        c.set();
        TRechargeRequest request(refund);
        // Unlike the settlement's, this call writes request.txt itself, so no saving step follows.
        ASSERT_TRUE(request.WriteRechargeRequest());
        // Undoes the changed card of the check-up row. The exchange state is global and is not
        // reset at the top of the loop.
        InsuranceExchangeState.setValue("cardno", "YB902");
        EXPECT_EQ(request.Operation(), c.operation);
        EXPECT_EQ(refund.rows, 3);
        // 25 + 20 + 10, in place of the -1 the fake window starts with.
        EXPECT_EQ(refund.sum, Money::parse("55"));
        const QByteArray got = written(), want = expected(c.file);
        EXPECT_EQ(got, want) << firstDifference(got, want);
        // The file ends with CRLF, so splitting it leaves one empty element more than the window
        // has lines.
        EXPECT_EQ(gbk::decode(got).split("\r\n"), refund.lines + QStringList{""}) << "the window keeps what was sent";
        ExecSql("RollBack");
        QFile::remove(file("request.txt"));
    }
}

// The rural co-operative diagnosis sent as "bqbm00=": of the registration number, or of the
// patient's newest registration in the period where the settlement has no number and where the
// refund, told so, was not searched by number.
TEST_F(InsuredRequests, DiagnosisOfTheNumberOrOfThePeriod) {
    param("SF_NHBRFSZDBM", "Y");
    // Makes class T1 a rural co-operative one and gives the two registrations different diagnoses,
    // so the code sent shows which one was used. G9902 and G9905 are both dated today, so the date
    // alone does not decide between them; the period lookup is expected to find G9905, the one
    // with the higher GHID00.
    testdb::exec("update IC_YBBRLB set SFXNH0 = '1' where YBLB00 = 'T1'; delete from YS_BRZDXX where GHH000 like 'G99%';"
                 " insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00, BXLB00, YBGHH0) values"
                 "  (9905, 'G9905', 902, to_char(current_date, 'YYYYMMDD'), 9102, '普通', '0');"
                 " insert into YS_BRZDXX (GHH000, ICD900, ZZDBZ0) values ('G9902', 'J06.900', '3'), ('G9905', 'K29.700', '3')");
    // An empty byPeriodParam leaves the parameter as it is, and number and search fill the
    // window's registration and search text.
    struct Case {
        const char* name;
        bool settlement;
        QString number, search, byPeriodParam;
        const char* sent;
    } cases[] = {
        {"settlement of a number", true, "G9902", "", "", "bqbm00=J06.900"},
        {"settlement without a number", true, "", "", "", "bqbm00=K29.700"},
        {"settlement of number 0", true, "0", "", "", "bqbm00=K29.700"},
        {"re-charge", false, "G9902", "", "", "bqbm00=J06.900"},
        {"re-charge by period", false, "G9902", "", "N", "bqbm00=K29.700"},
        {"re-charge by period, searched by number", false, "G9902", "G9902", "N", "bqbm00=J06.900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parameter is not cleared between rows, so once "N" is set it holds for the rest.
        // Rows that rely on its absence must stand before those that set it.
        if (!c.byPeriodParam.isEmpty()) param("SF_MZFYGZTFCL", c.byPeriodParam);
        QStringList lines;
        if (c.settlement) {
            settle = FakeSettlementWindow();
            settle.temp = tempId;
            settle.reg = c.number;
            // The request object is gone after this statement; the lines remain because they
            // belong to the window.
            ASSERT_TRUE(TSettlementRequest(settle).SendSettlementRequest());
            lines = settle.lines;
        } else {
            refund = FakeRefundWindow();
            refund.temp = tempId;
            refund.reg = c.number;
            refund.search = c.search;
            ASSERT_TRUE(TRechargeRequest(refund).WriteRechargeRequest());
            lines = refund.lines;
        }
        EXPECT_TRUE(lines.contains(c.sent)) << lines.mid(0, 8).join("|").toStdString();
        ExecSql("RollBack");
        QFile::remove(file("request.txt"));
    }
    // TearDown does not touch this table, so the test cleans it itself. A failed ASSERT skips this
    // line, which is why the setup above deletes the same rows first.
    testdb::exec("delete from YS_BRZDXX where GHH000 like 'G99%'");
}

// Neither a number nor a serial of the centre: no registration names the visit's kind, so an
// unregistered injury visit of the patient lends the settlement no "sy".
TEST_F(InsuredRequests, NoPrefixWithoutNumberOrSerial) {
    // Gives the old visit the serial "0". Were "0" looked up like a real serial, it would match
    // this registration and bring in its injury prefix.
    testdb::exec("update SF_BRXXB0 set BXLB00 = '工伤', YBGHH0 = '0' where GHID00 = 9903");
    for (const char* serial : {"0", ""}) {
        SCOPED_TRACE(serial);
        settle = FakeSettlementWindow();
        settle.temp = tempId;
        settle.reg = "";
        settle.serial = serial;
        ASSERT_TRUE(TSettlementRequest(settle).SendSettlementRequest());
        // The first section name without a prefix shows that no kind of visit was taken over.
        EXPECT_EQ(settle.lines.value(0), "[mzsf]");
        EXPECT_TRUE(settle.lines.contains("[mzsfmx]"));
        ExecSql("RollBack");
    }
}

// Two ways to have no detail rows: with no sums either, the re-charge succeeds as there is nothing
// to do; with a sum left over, the data contradict each other and it fails. Neither writes a file.
TEST_F(InsuredRequests, RechargeOfNothingOrOfLostRows) {
    // Everything refunded: nothing to re-charge, no request, and no question asked.
    testdb::exec(QString("delete from BM_SFCFMX_TEMP00; delete from BM_SFCF00_TEMP00;"));
    // Over the limit a question would normally come up, so its absence shows that the empty case
    // is settled before the asking.
    refund.overLimit = true;
    DialogHook::clear();
    TRechargeRequest none(refund);
    EXPECT_TRUE(none.WriteRechargeRequest());
    EXPECT_TRUE(refund.sum.isZero());
    EXPECT_TRUE(refund.lines.isEmpty());
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    EXPECT_FALSE(QFile::exists(file("request.txt")));
    // The call returned true as for a real request; the empty operation, the zero sum and the
    // empty lines are what tell the two apart.
    EXPECT_TRUE(none.Operation().isEmpty());

    // Sums without their rows: the re-charge cannot be built.
    testdb::exec(QString("insert into BM_SFCF00_TEMP00 (ID0000, NAME00, VALUE0, BZ0000) values (%1, '西药费', 25, 'Y')").arg(tempId));
    // The sum table now holds 25 for the temp id while the detail table is still empty.
    TRechargeRequest lost(refund);
    EXPECT_FALSE(lost.WriteRechargeRequest());
    EXPECT_FALSE(QFile::exists(file("request.txt")));
}

// The detail total against the patient's fees of the settlement: refused beyond 1.00.
TEST_F(InsuredRequests, SettlementTotalHeldToTheCent) {
    // 70.50 + 20 + 10 = 100.50, with cents, so that the limits of the table below can be tried on
    // both sides.
    testdb::exec(QString("update BM_SFCFMX_TEMP00 set XMJE00 = 70.50 where ID0000 = %1 and XH0000 = 1").arg(tempId));  // 100.50 in all
    // Exactly 1.00 apart still passes, in either direction: 101.50 and 99.50 against 100.50. One
    // cent more, 101.51 or 99.49, is refused.
    struct Case {
        const char* fees;
        bool passes;
    } cases[] = {{"101.60", false}, {"101.51", false}, {"101.50", true}, {"101.40", true}, {"99.50", true}, {"99.49", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fees);
        settle = FakeSettlementWindow();
        settle.temp = tempId;
        settle.fees = Money::parse(c.fees);
        DialogHook::clear();
        TSettlementRequest request(settle);
        EXPECT_EQ(request.SendSettlementRequest(), c.passes);
        if (!c.passes) {
            ASSERT_EQ(DialogHook::shown().size(), 1);
            EXPECT_EQ(DialogHook::shown()[0].text,
                      QString("医保接口文件生成错误,原因:接口文件生成的明细费用总额(100.50元)与病人费用的总额(%1元)不对！").arg(c.fees));
            // A refusal hands the window back with its confirm button enabled; the fake starts
            // with it off, so the request must have done it.
            EXPECT_TRUE(settle.confirmEnabled);
        }
        ExecSql("RollBack");
    }
    // Where the parameters say the invoice or fee items are summed otherwise, nothing is held; at
    // the variant's site an insurance class "3" goes unchecked.
    settle = FakeSettlementWindow();
    settle.temp = tempId;
    // 99.50 away from the detail total, so a pass from here on means that the check was not
    // applied.
    settle.fees = Money::parse("200");
    param("SF_SFSYFPXMZMYHJM", "Y");
    EXPECT_TRUE(TSettlementRequest(settle).SendSettlementRequest());
    ExecSql("RollBack");
    // TearDown restores SiteSettlementTotalCheck but not the hospital id, so the test keeps the id
    // and puts it back itself.
    const QString hospital = LoginSession.HospitalId;
    SiteSettlementTotalCheck = "H1";
    LoginSession.HospitalId = "H1";
    settle.insClass = "3";
    EXPECT_TRUE(TSettlementRequest(settle).SendSettlementRequest());
    ExecSql("RollBack");
    settle.insClass = "T1";
    // SF_SFSYFPXMZMYHJM is still "Y" here. Once the hospital is the one named in
    // SiteSettlementTotalCheck, class T1 is held to the total all the same, and 200 against 100.50
    // is refused.
    EXPECT_FALSE(TSettlementRequest(settle).SendSettlementRequest());
    LoginSession.HospitalId = hospital;
}

// A temp id for which nothing was prepared: the request is refused with one message, reports 0
// rows and enables the confirm button again.
TEST_F(InsuredRequests, SettlementWithoutRows) {
    settle.temp = tempId + 1000;
    DialogHook::clear();
    EXPECT_FALSE(TSettlementRequest(settle).SendSettlementRequest());
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "医保接口文件生成错误,原因:没有查找到满足条件的病人费用信息!");
    EXPECT_TRUE(settle.confirmEnabled);
    EXPECT_EQ(settle.rows, 0);
}

// Category "C" registers the day with the centre first: stored at once, on its own, so the
// settlement's rollback keeps it; the sub-centre and state of the reply move the patient.
TEST_F(InsuredRequests, DayRegistrationStoredWhereItWasMade) {
    Sim sim(folder);
    // The reply names a sub-centre and a state in words. Through the class tables 测试分中心 leads to
    // class T2, and 退休 within T2 to category R2; the patient starts as T1 and B.
    scenario("[scenario]\nmode=normal\n[values]\nfzxmc0=测试分中心\ngzztmc=退休\ndblb00=2\ndblbmc=大病\n");
    settle.category = "C";
    TSettlementRequest request(settle);
    ASSERT_TRUE(request.SendSettlementRequest())
        << (DialogHook::shown().isEmpty() ? "" : DialogHook::shown().last().text.toStdString());
    // The centre's serial replaces MZ0002 in the window and goes out in the same request as
    // mzlsh0.
    EXPECT_EQ(settle.serial, "GH0000000001");
    EXPECT_TRUE(settle.lines.contains("mzlsh0=GH0000000001"));
    EXPECT_TRUE(settle.lines.contains("cardno=Y0000001")) << "the card the centre's reply names";
    EXPECT_EQ(settle.classData.insuranceClass, "T2");
    EXPECT_EQ(settle.classData.insuredCategory, "R2");
    EXPECT_EQ(settle.classData.state, "退休");
    // The rollback comes before the database is read: what can still be seen afterwards was
    // committed apart from the settlement's transaction.
    ExecSql("RollBack");  // the settlement given up
    EXPECT_EQ(testdb::scalar("select YBGHH0 || '|' || DBLB00 || '|' || DBLBMC from SF_BRXXB0 where GHID00 = 9902"),
              "GH0000000001|2|大病");
    EXPECT_EQ(testdb::scalar("select YBGHH0 from SF_BRXXB0 where GHID00 = 9903"), "MZ0001") << "another visit untouched";
    EXPECT_EQ(testdb::scalar("select YBLB00 || '|' || YBBRLB || '|' || BRZTQK from BM_BRXXB0 where BRID00 = 902"),
              "T2|R2|退休");
}

// A sub-centre and state nobody knows keep the class; without a registration number only the
// registrations of the day get the serial.
TEST_F(InsuredRequests, DayRegistrationOfUnknownClassWithoutNumber) {
    Sim sim(folder);
    scenario("[scenario]\nmode=normal\n[values]\nfzxmc0=无此中心\ngzztmc=无此状态\n");
    // A second registration of today beside 9902, while 9903 of 2020 stays outside the day.
    testdb::exec("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00, BXLB00, YBGHH0) values"
                 " (9904, 'G9904', 902, to_char(current_date, 'YYYYMMDD'), 9102, '普通', '0')");
    for (const char* number : {"", "0"}) {
        SCOPED_TRACE(number);
        // The serial written in one pass outlives the RollBack, so a neutral value is set again;
        // otherwise the second pass could succeed on what the first had stored.
        testdb::exec("update SF_BRXXB0 set YBGHH0 = 'X' where BRID00 = 902");
        settle = FakeSettlementWindow();
        settle.temp = tempId;
        settle.reg = number;
        settle.category = "C";
        ASSERT_TRUE(TSettlementRequest(settle).SendSettlementRequest());
        ExecSql("RollBack");
        EXPECT_EQ(testdb::scalar("select string_agg(GHH000 || '=' || YBGHH0, ',' order by GHID00) from SF_BRXXB0 where BRID00 = 902"),
                  "G9902=GH0000000001,G9903=X,G9904=GH0000000001");
        // The class and category stay, but the state text is stored as the centre sent it, known
        // or not.
        EXPECT_EQ(testdb::scalar("select YBLB00 || '|' || YBBRLB || '|' || BRZTQK from BM_BRXXB0 where BRID00 = 902"),
                  "T1|B|无此状态");
        EXPECT_EQ(settle.classData.insuranceClass, "T1");
    }
}

// Another desk holding the patient's row: the short unit gives up after its lock time-out with a
// clear error that names the centre's serial, and the settlement is refused.
TEST_F(InsuredRequests, DayRegistrationBlockedByAnotherDesk) {
    Sim sim(folder);
    scenario("[scenario]\nmode=normal\n");
    // Short enough to keep the test quick; TearDown restores the usual time-out.
    dm().ShortLockTimeoutMs = 300;
    DbConnection other(QStringLiteral("kvtest_other_desk"), DbConnection::Mode::Transactional);
    other.open(testdb::params());
    DbQuery o(&other);
    // The lock lasts as long as the other connection's transaction, so that connection must stay
    // open and uncommitted while the settlement is sent.
    o.SetSql("select 1 from SF_BRXXB0 where GHID00 = 9902 for update");
    o.Open();
    settle.category = "C";
    DialogHook::clear();
    EXPECT_FALSE(TSettlementRequest(settle).SendSettlementRequest());
    // The lock is let go before the checks, since a failed ASSERT ends the test there and TearDown
    // has to delete the locked row.
    other.rollback();
    other.close();
    const auto details = shownOf("detail");
    ASSERT_EQ(details.size(), 1);
    EXPECT_EQ(details[0].title, "医保登记保存失败");
    // The centre has already registered the day although the row could not be updated, so the
    // message is where the new serial can be read. The last check confirms that the row still has
    // MZ0002.
    EXPECT_TRUE(details[0].text.contains("GH0000000001")) << details[0].text.toStdString();
    EXPECT_TRUE(details[0].text.contains("等待超时")) << details[0].text.toStdString();
    EXPECT_TRUE(settle.confirmEnabled);
    EXPECT_TRUE(settle.lines.isEmpty());
    EXPECT_EQ(testdb::scalar("select YBGHH0 from SF_BRXXB0 where GHID00 = 9902"), "MZ0002");
}

// Over the count of ordinary visits: Yes settles on the old serial, No refuses with serial "0".
TEST_F(InsuredRequests, DayRegistrationOverTheVisitCount) {
    Sim sim(folder);
    // The simulator answers the day registration with the centre's error, so no new serial comes
    // back in either pass.
    scenario("[scenario]\nmode=error\nerror=ORA-20225: 普通门诊次数累积超限额\n");
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        settle = FakeSettlementWindow();
        settle.temp = tempId;
        settle.category = "C";
        DialogHook::clear();
        DialogHook::pushAnswer(yes);
        EXPECT_EQ(TSettlementRequest(settle).SendSettlementRequest(), yes);
        const auto questions = shownOf("question");
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0].text, "此病人普通门诊次数累积超限额是否按自费结算?");
        // With Yes the earlier serial is kept and sent; with No the window is left with "0" and
        // the request stops.
        EXPECT_EQ(settle.serial, yes ? "MZ0002" : "0");
        EXPECT_EQ(settle.lines.contains("mzlsh0=MZ0002"), yes);
        if (yes) {
            // Without a reply from the centre the card and person are those of the swipe, not the
            // window's K902; after a successful registration the card of the reply is sent
            // instead.
            EXPECT_TRUE(settle.lines.contains("cardno=YB902")) << settle.lines.join("|").toStdString();
            EXPECT_TRUE(settle.lines.contains("id0000=P902"));
        }
        EXPECT_EQ(settle.confirmEnabled, !yes);
        ExecSql("RollBack");
    }
    EXPECT_EQ(testdb::scalar("select YBGHH0 from SF_BRXXB0 where GHID00 = 9902"), "MZ0002");
}

// Who is registered: category "C" or a rural co-operative patient, never while the box "不发送医保"
// is ticked, which a special disease unticks.
TEST_F(InsuredRequests, WhoseDayIsRegistered) {
    // The swiped card and person default to the ordinary patient's, so a row names them just where
    // the swipe matters: a co-operative card registers the day even though the window's flag is
    // "0".
    struct Case {
        const char* name;
        QString category, coopFlag;
        bool without;
        QString disease;
        bool registers;
        QString swipedCard = "YB902", swipedPerson = "P902";
    } cases[] = {
        {"ordinary category", "B", "0", false, "", false},
        {"always category", "C", "0", false, "", true},
        {"rural co-operative", "B", "1", false, "", true},
        {"rural co-operative card", "B", "0", false, "", true, "NH902", "NH902"},
        {"no card swiped", "B", "0", false, "", false, "", ""},
        {"not sent", "C", "0", true, "", false},
        {"not sent, a special disease", "C", "0", true, "TB01", true},
    };
    Sim sim(folder);
    scenario("[scenario]\nmode=normal\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A registration is stored for good and not undone by the RollBack below, so each row
        // starts again from the old serial.
        testdb::exec("update SF_BRXXB0 set YBGHH0 = 'MZ0002' where GHID00 = 9902");
        settle = FakeSettlementWindow();
        settle.temp = tempId;
        settle.category = c.category;
        settle.coopFlag = c.coopFlag;
        settle.without = c.without;
        settle.disease = c.disease;
        InsuranceExchangeState.setValue("cardno", c.swipedCard);
        InsuranceExchangeState.setValue("id0000", c.swipedPerson);
        EXPECT_TRUE(TSettlementRequest(settle).SendSettlementRequest());
        // The serial tells whether the centre was asked: the simulator's number if it was, the
        // visit's own if not.
        EXPECT_EQ(settle.serial, c.registers ? "GH0000000001" : "MZ0002");
        if (!c.disease.isEmpty()) {
            EXPECT_FALSE(settle.without);
        }
        ExecSql("RollBack");
    }
}

// The rows the settlement procedure makes of the settled fee lines are what the request sends.
TEST_F(InsuredRequests, RowsOfTheSettlementProcedure) {
    // Adds one fee line of 48.50 to bill 9902001, which SetUp ties to settlement 880001 and
    // registration 9902, and names its item so that the name can be found in the request.
    testdb::exec("delete from SF_FYMX00 where DJH000 = 9902001; delete from BM_YYSFXM where SFXMID = 99021;"
                 " insert into BM_YYSFXM (SFXMID, XMMC00) values (99021, '肝功能');"
                 " insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000) values (9902001, 99021, 48.5, 1)");
    // AD_ID0000 goes in as 0 and comes back as the number of the prepared rows, which then takes
    // the place of the set SetUp made from kRows.
    StoredProc p("SP_SF_MZSF00_YBJK00");
    p.In("AD_BRID00", 902).In("AD_JFLBID", 1).In("AS_GHH000", "G9902").In("AS_YBMC00", "测试医保中心")
        .In("AD_JZDH00", qint64(880001)).In("as_TSBZBH", "").InOut("AD_ID0000", 0).Messages();
    dm().ExecProc(p);
    ASSERT_FALSE(p.Failed()) << p.YHMSG0().toStdString();
    settle.temp = p.Value("AD_ID0000").toLongLong();
    // Must follow the fee line: the default of 55 is 6.50 away from 48.50 and the total check
    // would refuse the request.
    settle.fees = Money::parse("48.5");
    ASSERT_TRUE(TSettlementRequest(settle).SendSettlementRequest());
    EXPECT_EQ(settle.rows, 1);
    EXPECT_TRUE(settle.lines.contains("肝功能"));
    // The number of detail rows as the request itself declares it, in agreement with the count
    // given to the window.
    EXPECT_TRUE(settle.lines.contains("cfxms0=1"));
    ExecSql("RollBack");
    // These two tables are not covered by TearDown. The rollback above comes first, so the
    // request's transaction is over when the rows are deleted.
    testdb::exec("delete from SF_FYMX00 where DJH000 = 9902001; delete from BM_YYSFXM where SFXMID = 99021");
}

}  // namespace

}  // namespace test_settlementrequest
