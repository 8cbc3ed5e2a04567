/*
 * Runs the exchange of a patient's visit card for the insurance card and checks the outcome in the
 * database and in the dialogs shown. A test writes what the interface program will answer, starts
 * the simulated program on the exchange folder, puts a card in the simulated reader and queues the
 * clerk's answers; RegisterInsuranceCard then brings these together. All of that has to be in
 * place before the call. The answers are used up in the order of the questions, so a new question
 * in the registration shifts those behind it.
 */
#include "cardfixture.h"
#include "../insurance/insurancefixture.h"
#include "cards/cardoperations.h"
#include "foundation/loadedparameters.h"
#include "insurance/cardregistration.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace test_insurancecardregistration {

using namespace cardtest;

// Truncating matters when a test writes its reply twice: nothing of the first one may remain.
void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
}

// An insured patient with a visit card, whose insurance card the interface program reads.
class InsuranceCardChange : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        DialogHook::activate();
        // Copied before the parameters are changed, so that TearDown can put them back for the
        // other tests.
        saved_ = LoadedParameters;
        LoadedParameters.SF_YBBRXB = "1";
        LoadedParameters.SF_SFSYYGKJ = "Y";
        // The deletes come first so that rows left by a broken run cannot collide with the
        // inserts. Patient 9761 starts with one valid card of state 1; patient 9762 is removed
        // here but inserted by the refusal test alone.
        testdb::exec(
            "delete from IC_YHXX00 where ICKH00 in ('1000001097601', 'YB976001'); delete from SF_BRZHXX where BRID00 = 9761;"
            " delete from BM_BRXXB0 where BRID00 in (9761, 9762);"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBKH00) values"
            " (9761, 'MZ0000009761', '邓医保', '男', '19700101', 3, 'A', '0');"
            " insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (9761, 1, 0, 0, 0, '0');"
            " insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values"
            " ('1000001097601', '1000001097601', 'M097601', 'SLE4442', '1', 9761, '0', '0')");
        folder_ = dir.path() + "/YBJK";
        QDir().mkpath(folder_);
        LoginIniSettings.InsuranceDir = folder_;
        LoginIniSettings.RailwayDir.clear();
        // The exchange folder and the simulated program must be the same place, or the request
        // would wait for an answer that does not come.
        CurrentExchangeDir = folder_;
        InsuranceExchangeState.clear();
        // Both kinds are listed: SLE4442 is that of the old card, YB-CPUK that of the insurance
        // card. They are set before the reader settings are loaded.
        LoginIniSettings.PatientCardKinds = "YB-CPUK;SLE4442;";
        LoadCardReaderSettings();
    }
    void TearDown() override {
        testdb::exec("delete from IC_YHXX00 where ICKH00 in ('1000001097601', 'YB976001'); delete from SF_BRZHXX where BRID00 = 9761;"
                     " delete from BM_BRXXB0 where BRID00 in (9761, 9762)");
        LoadedParameters = saved_;
        CardTest::TearDown();
    }
    // Only the name varies. The card number equals the prefix YB plus the 976001 in the reader,
    // and the sex 2 contradicts the stored 男, so that the update shows.
    void reply(const QByteArray& name) {
        writeFile(folder_ + "/yysfjk-sim.ini", "[values]\ncardno=YB976001\nid0000=440100197001010011\nfzxmc0=医保\nxming0=" +
                                                   name + "\nxbie00=2\ndwmc00=示范机械厂\ngzztmc=退休\ngrzhye=66.6\n");
    }
    // Gives state and patient as one text, such as "1/9761", or an empty text when the card has no
    // row.
    QString cardOf(const char* card) { return testdb::scalar(QString("select concat(ZT0000, '/', BRID00) from IC_YHXX00 where ICKH00 = '%1'").arg(card)); }
    TLoadedParameters saved_;
    QString folder_;
};

TEST_F(InsuranceCardChange, TheInsuranceCardBecomesTheVisitCard) {
    EXPECT_TRUE(InsuranceCardChangeAvailable()) << "the card windows' buttons are switched on";
    reply("邓医保");
    insurance_fixture::Sim sim(folder_);
    ASSERT_TRUE(sim.started());
    cardInReader("976001", "YB-CPUK");  // the kind adds its prefix "YB"
    DialogHook::pushAnswer(true);  // the card is in the interface's reader
    ASSERT_TRUE(RegisterInsuranceCard(9761)) << shownTexts().join("|").toStdString();
    EXPECT_EQ(shownTexts().last(), "医保卡更换成功！");
    EXPECT_EQ(cardOf("YB976001"), "1/9761");
    EXPECT_FALSE(shownTexts().contains("请将医保卡放入院内读卡器中！")) << "one reader serves both: nothing to move";
    // Only the first character, the state, is looked at: any value but 1 will do.
    EXPECT_NE(cardOf("1000001097601").left(1), "1") << "the old card is no longer valid";
    // Each of these values comes from the reply, and the sex code 2 is stored as 女 over the
    // earlier 男.
    EXPECT_EQ(testdb::scalar("select concat(YBKH00, '/', YBID00, '/', BRXB00, '/', BRZTQK, '/', TYDWMC) from BM_BRXXB0 where BRID00 = 9761"),
              "YB976001/440100197001010011/女/退休/示范机械厂");
    EXPECT_EQ(testdb::scalar("select YBZHYE from SF_BRZHXX where BRID00 = 9761"), "66.6");
}

// Without the one reader for both cards the clerk is told to move the card, in the system's
// information box.
TEST_F(InsuranceCardChange, TheClerkMovesTheCardToTheHospitalsReader) {
    // The one setting that differs from SetUp; card, reply and answers are those of the test
    // before.
    LoadedParameters.SF_SFSYYGKJ = "N";
    reply("邓医保");
    insurance_fixture::Sim sim(folder_);
    ASSERT_TRUE(sim.started());
    cardInReader("976001", "YB-CPUK");
    DialogHook::pushAnswer(true);
    ASSERT_TRUE(RegisterInsuranceCard(9761)) << shownTexts().join("|").toStdString();
    bool told = false;
    // The whole list is searched, because other messages are shown around this one.
    for (const auto& s : DialogHook::shown()) {
        if (s.text != QStringLiteral("请将医保卡放入院内读卡器中！")) continue;
        told = true;
        EXPECT_EQ(s.title, "Kavrel");
        EXPECT_EQ(s.icon, IconInformation);
    }
    EXPECT_TRUE(told);
    EXPECT_EQ(cardOf("YB976001"), "1/9761");
}

TEST_F(InsuranceCardChange, RefusalsChangeNoCard) {
    // Not an insured card holder.
    EXPECT_FALSE(RegisterInsuranceCard(999999));
    EXPECT_EQ(shownTexts(), QStringList({"找不到持有效卡的医保病人！"}));
    DialogHook::clear();
    // Another name on the insurance card, and the clerk stops.
    reply("别人");
    insurance_fixture::Sim sim(folder_);
    ASSERT_TRUE(sim.started());
    cardInReader("976001", "YB-CPUK");
    DialogHook::pushAnswer(true);
    // The first answer confirms that the card is in the reader; this one declines to go on with a
    // different name.
    DialogHook::pushAnswer(false);
    EXPECT_FALSE(RegisterInsuranceCard(9761));
    EXPECT_TRUE(shownTexts().last().startsWith("患者姓名 \"邓医保\" 与此医保卡姓名\"别人\"不符")) << shownTexts().last().toStdString();
    EXPECT_EQ(cardOf("YB976001"), "");
    // The insurance card already belongs to another patient.
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00) values (9762, 'MZ0000009762', '他人');"
                 " insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values"
                 " ('YB976001', '976001', 'YB976001', 'YB-CPUK', '1', 9762, '0', '0')");
    // With the right name again there is no question about it, so a single answer is enough and
    // the refusal can only come from the card's present owner.
    reply("邓医保");
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    EXPECT_FALSE(RegisterInsuranceCard(9761));
    EXPECT_EQ(shownTexts().last(), "该医保卡已经注册给患者了，不能再次注册！");
    // After both refusals the old card is still valid and still the patient's.
    EXPECT_EQ(cardOf("1000001097601"), "1/9761");
}

}  // namespace test_insurancecardregistration
