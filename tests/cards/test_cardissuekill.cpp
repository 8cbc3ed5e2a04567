// The card issue save killed at each step: a fresh session finds nothing of an unfinished save,
// the card blank, and after the debit the pending record with the card's reply; after the commit
// everything once, the pending record closed by the next recovery.
#include "cardfixture.h"
#include "cards/cardissue.h"
#include "cards/ewalletrecovery.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace test_cardissuekill {

// The settings the simulated reader and wallet answer from. The account comes back as DZQBZH in
// the pending record and the terminal as ZDJBH0 in the wallet row, so a value changed here must be
// changed in those expectations too.
const char* const kWallet = "[wallet]\nbalance=9000\naccount=6201000011112222\nidno=440104198001311234\n"
                            "sbkh=S12345678\nterminal=T00000000042\ncounter=0\n";

// The killed child and the parent's own saves use this same entry. KILL0001 is the key by which
// clean() and saved() find the rows, the card number is the one SetUp stocks, and 20.29 is
// expected later as 2029.
CardIssueEntry walletEntry() {
    CardIssueEntry e;
    e.name = QStringLiteral("断电病人");
    e.sex = QStringLiteral("男");
    e.birthDate = QDate(1980, 1, 31);
    e.recordNo = QStringLiteral("KILL0001");
    e.cardNo = QStringLiteral("1000001000101");
    e.feeClass = QStringLiteral("自费");
    e.accountCategory = QStringLiteral("门诊预交金");
    e.payKind = QStringLiteral("电子钱包");
    e.amountText = QStringLiteral("20.29");
    e.insuranceCardNo = QStringLiteral("S12345678");
    e.blacklist = true;
    return e;
}

// Runs in the child process only: the save on the parent's database, killed at the step named.
TEST(CardIssueKill, Child) {
    // The variable is set by killAt() alone, so an ordinary run of the whole test program skips
    // this case instead of killing itself.
    const QByteArray at = qgetenv("KAVREL_KILL_AT");
    if (at.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    // A plain TEST gets nothing from the fixture, and the parent's globals do not cross into a new
    // process: connection, reader library, operator and wallet directory are all set again here.
    TfrmDB db;
    db.ConnectMain(cardtest::DeskDatabase("KAVREL_KILL_DB"));
    SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.HospitalId = QStringLiteral("001");
    EWalletDir = qEnvironmentVariable("KAVREL_KILL_WALLETDIR");
    DialogHook::activate();
    // SIGKILL cannot be caught, so no destructor, rollback or closing code runs. What the parent
    // finds afterwards is what the database had already committed.
    CardIssueServices().stepDone = [at](const QString& step) {
        if (step.toLatin1() == at) std::raise(SIGKILL);
    };
    SaveCardIssue(walletEntry(), {});
    // Reached when the save was refused or never reported the named step. The child then exits
    // normally and killAt() returns false.
    FAIL() << "the save went past " << at.constData();
}

class CardIssueKillTest : public cardtest::CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        reader(kWallet);
        clean();
        // The insert covers a missing card row, the update one left in another state; either way
        // the save starts from a blank card with no patient.
        testdb::exec("insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, ICKLB0, YWCZ00) values"
                     " ('1000001000101', '1000001000101', 'SLE4442', '0', '0', '0') on conflict do nothing;"
                     " update IC_YHXX00 set ZT0000 = '0', BRID00 = null where ICKH00 = '1000001000101'");
    }
    void TearDown() override {
        clean();
        CardTest::TearDown();
    }
    static void clean() {
        // The patient row goes after the rows that are looked up through it, or they could no
        // longer be found. SF_DZQBDJ is emptied whole because a pending record may have no
        // patient, and receipt source 71 is set back to its starting number.
        testdb::exec("delete from SF_DZQBLS where BRID00 in (select BRID00 from BM_BRXXB0 where BRBLH0 = 'KILL0001');"
                     " delete from SF_BRJFB0 where BRID00 in (select BRID00 from BM_BRXXB0 where BRBLH0 = 'KILL0001');"
                     " delete from SF_BRZHXX where BRID00 in (select BRID00 from BM_BRXXB0 where BRBLH0 = 'KILL0001');"
                     " delete from BM_TYZD00 where BH0000 in (select BRID00::text from BM_BRXXB0 where BRBLH0 = 'KILL0001');"
                     " delete from BM_BRXXB0 where BRBLH0 = 'KILL0001'; delete from SF_DZQBDJ;"
                     " delete from SF_PJSYQK where PJLYID = 71; update BM_PJLYQK set PJDQH0 = '0070001' where PJLYID = 71");
    }
    // Runs the save in a child process killed at `step`; true when it died by the signal.
    bool killAt(const char* step) {
        // The child is this same executable, filtered to the one Child case. The inherited
        // environment is kept and only the step, the database and the wallet directory are added.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KAVREL_KILL_AT", step);
        env.insert("KAVREL_KILL_DB", testdb::params().database);
        env.insert("KAVREL_KILL_WALLETDIR", dir.path() + "/wallet/");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CardIssueKill.Child"});
        child.waitForFinished(60000);
        // Death by a signal is reported as CrashExit. A child whose assertion failed ends with an
        // ordinary exit code and gives false.
        return child.exitStatus() == QProcess::CrashExit;
    }
    static QString saved() {
        // Patients, deposit rows, BM_TYZD00 rows and the card's state in one string: "0/0/0/0" is
        // nothing saved and a blank card, "1/1/1/1" a whole registration. The last part is a
        // state, not a count.
        return testdb::scalar(
            "select concat((select count(*) from BM_BRXXB0 where BRBLH0 = 'KILL0001'), '/',"
            " (select count(*) from SF_BRJFB0 j join BM_BRXXB0 b on b.BRID00 = j.BRID00 where b.BRBLH0 = 'KILL0001'), '/',"
            " (select count(*) from BM_TYZD00 t join BM_BRXXB0 b on t.BH0000 = b.BRID00::text where b.BRBLH0 = 'KILL0001'), '/',"
            " (select ZT0000 from IC_YHXX00 where ICKH00 = '1000001000101'))");
    }
};

TEST_F(CardIssueKillTest, NothingHalfWrittenAtAnyStep) {
    for (const char* step : {"patient", "marks"}) {
        ASSERT_TRUE(killAt(step)) << step;
        EXPECT_EQ(saved(), "0/0/0/0") << step;
        EXPECT_EQ(testdb::scalar("select count(*) from SF_DZQBDJ"), "0") << "no debit asked for";
    }
    // The save's rows are rolled back here, yet the pending record survives, so it has to be
    // committed apart from the save's transaction. It holds 20.29 as 2029.
    ASSERT_TRUE(killAt("debit"));
    EXPECT_EQ(saved(), "0/0/0/0");
    EXPECT_EQ(testdb::scalar("select concat(ZT0000, '/', JYJE00, '/', DZQBZH) from SF_DZQBDJ"), "1/2029/6201000011112222")
        << "the card's reply is on record";
    const QStringList open = RecoverCardIssueDebits(false);
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open.first().contains("20.29")) << open.first().toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRZHXX where ZYE000 = 20.29"), "0") << "never credited by itself";
    // The recovery before a payment lists it once and is not held up by it: no patient to credit.
    DialogHook::activate();
    DialogHook::pushAnswer(true);  // were a credit asked for, it would be taken
    LoginIniSettings.EWalletLogDir = dir.path() + "/walletlog/";
    EXPECT_TRUE(RecoverEWalletTopUp(LoginSession.OperatorId));
    EXPECT_TRUE(shownTexts().contains("有电子钱包扣款未能登记到病人账户,请核对后退款或手工补登!")) << shownTexts().join("|").toStdString();
    for (const QString& t : shownTexts()) EXPECT_FALSE(t.contains("是否充入该笔金额")) << t.toStdString();
    EXPECT_EQ(testdb::scalar("select ZT0000 from SF_DZQBDJ"), "1") << "left for a refund or a booking by hand";
    // Forgets the texts of the first recovery, so that an empty list after the second proves it
    // showed nothing.
    DialogHook::clear();
    EXPECT_TRUE(RecoverEWalletTopUp(LoginSession.OperatorId));
    EXPECT_TRUE(shownTexts().isEmpty()) << "shown once a run";
    // The commit case needs an empty table: the state read below must be that of its own record.
    testdb::exec("delete from SF_DZQBDJ");

    // Killed between the commit and the closing of the pending record: the registration is
    // complete while the record still says 1. The recovery finds the deposit booked, reports
    // nothing open and sets it to 2.
    ASSERT_TRUE(killAt("commit"));
    EXPECT_EQ(saved(), "1/1/1/1");
    EXPECT_EQ(testdb::scalar("select ZT0000 from SF_DZQBDJ"), "1");
    EXPECT_TRUE(RecoverCardIssueDebits(false).isEmpty());
    EXPECT_EQ(testdb::scalar("select ZT0000 from SF_DZQBDJ"), "2") << "closed by the recovery";
}

}  // namespace test_cardissuekill

namespace test_cardissuekill {

TEST_F(CardIssueKillTest, WalletDepositBookedOnceWithItsRecords) {
    DialogHook::activate();
    EWalletDir = dir.path() + "/wallet/";
    CardIssueEntry e = walletEntry();
    const CardIssueResult r = SaveCardIssue(e, {});
    ASSERT_TRUE(r.saved) << r.message.toStdString();
    // The wallet row is looked up by the document number the save returned, which proves that the
    // two belong together.
    EXPECT_EQ(testdb::scalar(QStringLiteral("select concat(JYJE00, '/', ZFFSMC, '/', ZDJBH0) from SF_DZQBLS where DJH000 = %1")
                                 .arg(r.documentNo)),
              "2029/电子钱包/T00000000042")
        << "20.29 yuan are 2029 fen";
    EXPECT_EQ(testdb::scalar("select ZT0000 from SF_DZQBDJ"), "2") << "closed after the commit";
    const QStringList files = QDir(EWalletDir).entryList({"DZQB*.txt"}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(",").toStdString();
    EXPECT_TRUE(files.first().startsWith("DZQB2")) << "the day file stays, the pending file is gone";
    // The second save uses the same record number and card, and SetUp does not run again within a
    // test. clean() leaves the card row alone, so it is made blank separately.
    clean();
    testdb::exec("update IC_YHXX00 set ZT0000 = '0', BRID00 = null where ICKH00 = '1000001000101'");

    // A refused purchase: rolled back, no wallet row, no pending record, no file of it.
    reader("[wallet]\nbalance=9000\nerror=5\n");
    // Removes the day file of the first purchase, so that any file found afterwards would come
    // from the refused one.
    QDir(EWalletDir).removeRecursively();
    const CardIssueResult refused = SaveCardIssue(walletEntry(), {});
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(saved(), "0/0/0/0");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_DZQBDJ"), "0");
    EXPECT_TRUE(QDir(EWalletDir).entryList({"DZQB*.txt"}, QDir::Files).isEmpty());
}

}  // namespace test_cardissuekill
