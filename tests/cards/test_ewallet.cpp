// E-wallet payments through the simulated card library, with its failure points: no money is lost
// and none is taken or credited twice, whatever happens between the card and the database.
#include "cards/ewallet.h"
#include "cards/ewalletrecovery.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <cstdlib>

namespace test_ewallet {

namespace {

// The wallet starts with 7300 fen (73 yuan) and counter 0, so a first payment of 20.5 yuan leaves
// 5250 and is booked with counter 1. Tests append lines to this text or replace "balance=7300" in
// it, so it must keep that exact spelling and end with a newline.
const char* const kWallet = "[wallet]\nbalance=7300\naccount=6201000011112222\nidno=440104198001311234\n"
                            "sbkh=S12345678\nterminal=T00000000042\ncounter=0\n";

// Fixture for the payment and recovery tests. Each test starts with patient 1, who holds card
// S12345678 and has no account row yet, and with a full wallet. Tests change the simulator through
// scenario(), pay through depositFromWallet(), and then compare three places: the wallet file, the
// database and the journal.
class EWallet : public DbTest {
protected:
    // The suite empties the card, patient and account tables; the demo rows come back after it.
    static inline std::unique_ptr<testdb::KeptTables> kept;
    // Runs once for the suite, before the first SetUp empties the tables. The holder is static
    // because gtest builds a new fixture object for each test.
    static void SetUpTestSuite() {
        kept = std::make_unique<testdb::KeptTables>(QStringList{"SF_DZQBLS", "SF_DZQBDJ", "SF_BRJFB0", "SF_BRZHXX",
                                                                "BM_YBYCJL", "IC_YHXX00", "BM_BRXXB0"});
    }
    static void TearDownTestSuite() { kept.reset(); }
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
        // The simulator finds its wallet file through this variable. setenv copies the text, so
        // the temporary byte array may go; the final 1 replaces a value already set.
        setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(dir.file("ICK_SIM.ini")).constData(), 1);
        // The trailing slash is part of the setting: journal() and logFiles() append their names
        // directly to it.
        LoginIniSettings.EWalletLogDir = dir.path() + "/wallet/";
        QDir().mkpath(LoginIniSettings.EWalletLogDir);
        LoginSession.OperatorId = 5;
        LoginSession.OperatorName = "收费员";
        LoginSession.HospitalId = "001";
        scenario(kWallet);
        // The card number inserted here equals the wallet's sbkh in kWallet, which ties the
        // simulated card to patient 1.
        testdb::exec(
            "delete from SF_DZQBLS; delete from SF_BRJFB0; delete from SF_BRZHXX; delete from BM_YBYCJL;"
            " delete from IC_YHXX00; delete from BM_BRXXB0;"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ) values (1, 'MZ1', '张三', '男', '19800131');"
            " insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, BRID00) values ('S12345678', 'YB-CPUK', '1', 1)");
    }
    // The variable names a file inside dir, and dir goes with the fixture object right after this,
    // so it must not stay set for later tests.
    void TearDown() override {
        unsetenv("KAVREL_ICK_SCENARIO");
        SetIckLibraryPath(QString());
        DbTest::TearDown();
    }
    // Sets the whole simulator state, the balance included. A call in the middle of a test
    // therefore has to state the balance the card should have by then, such as 5250 after a debit
    // of 2050 from 7300.
    void scenario(const QByteArray& text) { dir.write("ICK_SIM.ini", text); }
    // What the wallet holds now, in fen, as the simulator keeps it (also with the card out).
    int walletBalance() const {
        // Reads the file directly instead of asking the card library, so the check also works
        // while a scenario makes the card fail. -1 means no file or no balance line, which no
        // expected balance can match; 8 is the length of "balance=".
        QFile f(dir.file("ICK_SIM.ini"));
        if (!f.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("balance=")) return line.mid(8).trimmed().toInt();
        return -1;
    }
    QString journal() const { return LoginIniSettings.EWalletLogDir + "Dzqbrz.ini"; }
    // In yuan, "0" when the patient has no account row. walletRows() below is in fen, so one
    // payment reads "20.5" here and "2050" there.
    QString account() { return testdb::scalar("select coalesce(sum(ZYE000), 0) from SF_BRZHXX where BRID00 = 1"); }
    QString walletRows() { return testdb::scalar("select coalesce(sum(JYJE00), 0) from SF_DZQBLS where BRID00 = 1"); }

    // A deposit paid from the wallet as the card-issue save makes it: the account movement, the
    // wallet payment in the same unit, "COMMIT", then the journal is deleted.
    bool depositFromWallet(const char* yuan, bool deleteJournal = true) {
        // The deposit amount goes in as AD_ZZYE00 and the other amounts stay 0. as_COMMIT "N"
        // leaves the unit open, so the movement and the wallet payment stand or fall together, and
        // AD_PJH000 brings back the document number that the payment is booked under.
        StoredProc p("SP_SF_BRZHXX");
        p.In("AD_BRID00", 1).In("AD_CZY000", 5).In("AS_CZYXM0", "收费员").In("AS_JFLBMC", "门诊预交金")
            .In("AD_XJYE00", 0).In("AD_ZZYE00", yuan).In("AD_BJJE00", 0).In("AD_TYJE00", 0).In("AD_YXQFJE", 0)
            .In("AS_ZFFSMC", "电子钱包").In("AS_ZPH000", "").In("AS_ZPKHYH", "").In("AS_ZPDWMC", "")
            .In("AS_YJJXH0", "").In("AS_CZBZ00", "0").Out("AD_PJH000").Messages().In("as_COMMIT", "N");
        dm().ExecProc(p);
        // EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns bool.
        EXPECT_FALSE(p.Failed()) << p.YHMSG0().toStdString();
        // On a refusal nothing is committed or undone here; the callers check with account() that
        // the movement did not survive.
        if (!PayFromEWallet("0", 1, p.Value("AD_PJH000").toDouble(), Money::parse(yuan))) return false;
        ExecSql("COMMIT");
        // Only after the commit: a journal deleted earlier would leave no trace of the debit if
        // the commit failed. Passing false plays a program that ended between the two steps.
        if (deleteJournal) DeleteEWalletLog();
        return true;
    }
    // Every account holds exactly its movements.
    void accountsBalance() {
        // Counts the accounts whose balance differs from the sum of their movements, so "0" is the
        // good answer. The coalesce makes an account without movements count as wrong unless it
        // holds 0.
        EXPECT_EQ(testdb::scalar("select count(*) from SF_BRZHXX a where ZYE000 <> (select coalesce(sum(JFJE00), 0)"
                                 " from SF_BRJFB0 j where j.BRID00 = a.BRID00 and j.JFLBID = a.JFLBID)"),
                  "0");
    }
    // The program starting again after its database session was lost.
    void restart() {
        // The old module is destroyed first. Assigning the new one directly would build it while
        // the old one still lived.
        db.reset();
        db = std::make_unique<TfrmDB>();
        db->ConnectMain(testdb::params());
    }
    // Sorted by name, and empty when the folder was never made.
    QStringList logFiles() const {
        return QDir(LoginIniSettings.EWalletLogDir + "DZQB_LOG").entryList(QDir::Files, QDir::Name);
    }
    // Holds the wallet file, the journal and the log copies. Each test has its own, so no pending
    // journal reaches the next test.
    TempFolder dir;
};

// The plain path: 7300 - 2050 = 5250 on the card, 20.5 yuan on the account, one wallet row, one
// box, and no journal left, only its dated copy.
TEST_F(EWallet, APaymentIsDebitedLoggedAndCommitted) {
    ASSERT_TRUE(depositFromWallet("20.5"));
    EXPECT_EQ(walletBalance(), 5250);
    EXPECT_EQ(account(), "20.5");
    // concat_ws leaves out nulls, so a column that was not filled shortens the text and fails the
    // comparison.
    EXPECT_EQ(testdb::scalar("select concat_ws('|', ICKH00, DZQBZH, XM0000, XB0000, CSRQ00, ZJHM00, SBKH00, CZQYE0,"
                             " JYHYE0, JYJE00, JYJSQ0, CZY000, CZYXM0, JFLBMC, ZFFSMC, ZDJBH0) from SF_DZQBLS"),
              "S12345678|6201000011112222|张三|男|19800131|440104198001311234|S12345678|0|5250|2050|1|5|收费员|门诊预交金|"
              "电子钱包|T00000000042");
    // The wallet row carries the document number of the account movement it paid for.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_DZQBLS d join SF_BRJFB0 j on j.DJH000 = d.DJH000"), "1");
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].title, "提示");
    EXPECT_EQ(DialogHook::shown()[0].text, "张三 电子钱包支付:20.5 钱包余额:52.5");
    EXPECT_FALSE(QFile::exists(journal())) << "deleted after the commit";
    Money balance;
    ASSERT_TRUE(GetEWalletBalance(balance));
    EXPECT_EQ(balance, Money::parse("52.5"));
    accountsBalance();

    // The dated copy keeps the journal's keys in their order, in GBK.
    ASSERT_EQ(logFiles().size(), 1);
    // The copy outlives the journal; its name carries the patient's name and ID.
    const QString copy = logFiles()[0];
    EXPECT_TRUE(copy.endsWith(" 张三(1)Dzqbrz.ini")) << copy.toStdString();
    EXPECT_TRUE(copy.contains("：")) << "the full-width colon of the time";
    QFile f(LoginIniSettings.EWalletLogDir + "DZQB_LOG/" + copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = gbk::decode(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QStringList keys;
    // mid(1) steps over the section line, and section takes what stands before the first "=".
    for (const QString& l : lines.mid(1)) keys << l.section('=', 0, 0);
    EXPECT_EQ(lines.value(0), "[DZQB]");
    EXPECT_EQ(keys, QStringList({"BRID00", "BRXM00", "XB0000", "CSRQ00", "ICKH00", "DZQBZH", "ZJHM00", "SBKH00",
                                 "JYJE00", "JYHYE0", "ZDJYRQ", "ZDJYSJ", "JYSCXX", "JYJSQ0", "JYFJY0", "CZY000",
                                 "CZYXM0", "DJH000", "ZDJBH0", "CZQYE0"}));
    EXPECT_TRUE(lines.contains("BRXM00=张三"));
    EXPECT_TRUE(lines.contains("ZDJBH0=T00000000042"));
}

// A refused credit shows the procedure's own message under the credit's caption and undoes the unit.
TEST_F(EWallet, RefusedCreditShowsTheProceduresMessage) {
    // Patient 99999 does not exist, so the credit itself is refused.
    qint64 movement = -1;
    EXPECT_FALSE(TopUpPrepayFromEWallet(99999, Money::fromYuan(5), movement));
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().value(0).title, "电子钱包院内充值失败!");
    EXPECT_EQ(DialogHook::shown().value(0).text, "病人ID=99999不存在");
    // A unit left open here would take in the next statements of the program and commit or lose
    // them with it.
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

// Amounts cross from yuan to whole fen exactly. 0.29 is the telling case: as a double, 0.29 * 100
// falls just short of 29 and would be cut to 28. 20.555 yuan is 2055.5 fen, which no wallet can
// pay, so it throws.
TEST_F(EWallet, AmountsInFen) {
    EXPECT_EQ(EWalletFen(Money::parse("20.5")), 2050);
    EXPECT_EQ(EWalletFen(Money::parse("0.29")), 29);
    EXPECT_EQ(EWalletYuanText(Money::fromFen(7300)), "73");
    EXPECT_THROW(EWalletFen(Money::parse("20.555")), std::invalid_argument);
    // The amount is checked before the card and the journal come into play, as the two checks
    // below show.
    EXPECT_THROW(PayFromEWallet("0", 1, 1, Money::parse("20.555")), std::invalid_argument);
    EXPECT_EQ(walletBalance(), 7300) << "the card was not touched";
    EXPECT_FALSE(QFile::exists(journal()));
    // With "1" as the first argument the call succeeds without debiting the card or showing a box.
    EXPECT_TRUE(PayFromEWallet("1", 1, 1, Money::parse("20")));
    EXPECT_EQ(walletBalance(), 7300);
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

// In each case the deposit has already booked its movement in the open unit when the wallet
// refuses, so an account of "0" proves that the unit was undone. The card certainly took nothing,
// so no journal may stay and ask for a recovery.
TEST_F(EWallet, RefusalsBeforeAnyMoneyMoves) {
    struct Case {
        const char* wallet;
        const char* shown;
    } cases[] = {
        {"[wallet]\nbalance=1000\n", "32:电子钱包余额不足"},  // lower than the amount
        {"[wallet]\nbalance=7300\nstate=out\n", "1:读卡器中没有卡"},
        {"[wallet]\nbalance=7300\nerror=31\n", "31:该卡没有电子钱包"},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        scenario(c.wallet);
        // 2050 fen are asked for; the first wallet holds 1000.
        EXPECT_FALSE(depositFromWallet("20.5")) << c.wallet;
        ASSERT_EQ(DialogHook::shown().size(), 1) << c.wallet;
        EXPECT_EQ(DialogHook::shown()[0].text, QString::fromUtf8(c.shown));
        EXPECT_EQ(account(), "0") << "rolled back";
        EXPECT_EQ(walletRows(), "0");
        EXPECT_FALSE(QFile::exists(journal())) << c.wallet;
    }
    DialogHook::clear();
    scenario(kWallet);
    // An unknown patient is refused before the debit, hence the untouched 7300.
    EXPECT_FALSE(PayFromEWallet("0", 99, 1, Money::parse("1")));
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "该病人ID=99不存在！");
    EXPECT_EQ(walletBalance(), 7300);
}

// The card pays but is pulled out before it confirms. The deposit is rolled back, and the journal
// is then the one record of the debit on this side.
TEST_F(EWallet, CardRemovedAfterTheDebitIsCreditedAtTheNextStart) {
    scenario(QByteArray(kWallet) + "fail=removed\n");
    EXPECT_FALSE(depositFromWallet("20.5"));
    EXPECT_EQ(account(), "0") << "the deposit was rolled back";
    ASSERT_TRUE(QFile::exists(journal())) << "the journal written before the debit stays";
    EXPECT_TRUE(DialogHook::shown().last().text.contains("未能确认"));

    // The card is back in the reader; before the next charge the recovery finds the debit.
    scenario(QByteArray(kWallet).replace("balance=7300", "balance=5250"));
    // The wallet now holds 5250, which is the 7300 before the payment less 2050. That difference
    // is what shows the debit; with an unchanged 7300 nothing would be credited, as the next test
    // checks.
    restart();
    DialogHook::clear();
    // Queued beforehand, because the question comes up inside the call that follows.
    DialogHook::pushAnswer(true);
    ASSERT_TRUE(RecoverEWalletTopUp(9));
    ASSERT_GE(DialogHook::shown().size(), 1);
    EXPECT_TRUE(DialogHook::shown()[0].text.startsWith("病人“张三”(证件号:)在")) << DialogHook::shown()[0].text.toStdString();
    EXPECT_TRUE(DialogHook::shown()[0].text.contains("已经扣了电子钱包帐户金额: 20.5元"));
    EXPECT_EQ(account(), "20.5");
    EXPECT_EQ(walletRows(), "2050");
    // 5 is the operator logged in at the payment and 9 the one passed to the recovery. CZLB00 is 4
    // for a debit credited now; one found credited already gets 5.
    EXPECT_EQ(testdb::scalar("select concat_ws('|', CZLB00, HJJE00, FSCZY0, CLCZY0, CFXMS0) from BM_YBYCJL"),
              "4|20.50|5|9|-1");
    EXPECT_FALSE(QFile::exists(journal()));
    // The settled journal is set aside under the number of its recovery record, so the two can be
    // matched later.
    const QString id = testdb::scalar("select JLID00 from BM_YBYCJL");
    EXPECT_TRUE(logFiles().contains("Dzqbrz_ycjl_" + id + ".ini"));
    // No answer is queued: with the journal gone there is nothing to ask.
    EXPECT_TRUE(RecoverEWalletTopUp(9)) << "nothing pending any more";
    EXPECT_EQ(account(), "20.5");
    EXPECT_EQ(walletBalance(), 5250) << "taken once";
    accountsBalance();
}

// The opposite of the test above: the outcome was in doubt or refused, but the balance proves that
// no money left the card. Crediting here would give the patient 20.5 yuan for nothing.
TEST_F(EWallet, ACardThatTookNothingLeavesNothingPending) {
    // The reader did not answer before it paid: the card still holds what it held.
    scenario(QByteArray(kWallet) + "error=22\n");
    EXPECT_FALSE(depositFromWallet("20.5"));
    EXPECT_FALSE(QFile::exists(journal()));
    EXPECT_EQ(walletBalance(), 7300);

    // A journal left by a crash while the card was asked, when the card did not pay.
    scenario(kWallet);
    // A journal as it stands while the card's answer is awaited: 7300 before, 2050 to take,
    // outcome unknown. The card still holds 7300, not 5250, so it did not pay.
    EWalletPayment p;
    p.patientId = "1";
    p.name = "张三";
    p.amountFen = 2050;
    p.balanceBefore = 7300;
    p.outcomeUnknown = true;
    p.date = "20261217";
    p.time = "093000";
    WriteEWalletLog(LoginIniSettings.EWalletLogDir, p);
    DialogHook::clear();
    EXPECT_TRUE(RecoverEWalletTopUp(9));
    EXPECT_FALSE(QFile::exists(journal()));
    // The set-aside name is built from the journal's own date and time.
    EXPECT_TRUE(logFiles().contains("Dzqbrz_wkk_20261217093000.ini"));
    EXPECT_EQ(account(), "0") << "nothing credited";
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].kind, "box") << "no question";
}

// The database session is ended right after the card paid. The journal is a file, so it survives
// the lost unit and carries the debit to the next start.
TEST_F(EWallet, DatabaseDownAfterTheDebitIsCreditedOnceAtTheNextStart) {
    // The process number of the program's own database session, which the simulator needs to end
    // exactly that one.
    const QString pid = [&] {
        DbQuery q(&dm().DBHis);
        q.SetSql("select pg_backend_pid()");
        q.Open();
        return q.Field(0).AsString();
    }();
    // Ends any unit the query above opened, so the deposit starts its own.
    ExecSql("RollBack");
    scenario(QByteArray(kWallet) + "fail=dbdown\ndbpid=" + pid.toUtf8() + "\n");
    bool paid = true;
    // The lost session may show as a plain false or as an exception from any statement of the
    // deposit; both count as not paid.
    try {
        paid = depositFromWallet("20.5");
    } catch (const EDatabaseError&) {
        paid = false;
    }
    EXPECT_FALSE(paid);
    EXPECT_EQ(walletBalance(), 5250) << "the card paid";
    EXPECT_EQ(account(), "0");
    ASSERT_TRUE(QFile::exists(journal()));

    // The old session is gone for good, so the recovery needs a new connection.
    restart();
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    ASSERT_TRUE(RecoverEWalletTopUp(9));
    EXPECT_EQ(account(), "20.5");
    EXPECT_EQ(walletRows(), "2050");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where ZFFS00 = 18"), "1");
    accountsBalance();
}

// Two ways a journal can outlive its own credit: left after a normal commit, and found again after
// a recovery had credited it. In both, the operator's Yes must not book the money again.
TEST_F(EWallet, AJournalLeftAfterTheCommitIsNotCreditedAgain) {
    // The program ended between "COMMIT" and deleting the journal.
    ASSERT_TRUE(depositFromWallet("20.5", false));
    ASSERT_TRUE(QFile::exists(journal()));
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    ASSERT_TRUE(RecoverEWalletTopUp(9));
    // The payment is recognised by its row in the wallet table, and the box names that row's
    // document.
    EXPECT_TRUE(DialogHook::shown().last().text.startsWith("该笔费用已充值过！电子钱包流水表单据号="));
    EXPECT_EQ(account(), "20.5");
    EXPECT_EQ(testdb::scalar("select CZLB00 from BM_YBYCJL"), "5");

    // A recovery that ended before it set its journal aside: found credited by its own record.
    QFile::remove(journal());
    scenario(QByteArray(kWallet) + "fail=removed\n");  // another card, holding 73 again
    EXPECT_FALSE(depositFromWallet("10"));
    scenario(QByteArray(kWallet).replace("balance=7300", "balance=6300"));
    QFile f(journal());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The journal's bytes are kept before the recovery sets it aside, and written back below to
    // play a recovery that ended too early.
    const QByteArray pending = f.readAll();
    f.close();
    DialogHook::pushAnswer(true);
    ASSERT_TRUE(RecoverEWalletTopUp(9));
    // 20.5 from the first deposit and 10 recovered from the second wallet.
    EXPECT_EQ(account(), "30.5");
    dir.write("wallet/Dzqbrz.ini", pending);
    DialogHook::pushAnswer(true);
    ASSERT_TRUE(RecoverEWalletTopUp(9));
    EXPECT_EQ(account(), "30.5") << "not credited twice";
    EXPECT_EQ(walletBalance(), 7300 - 1000) << "the second wallet paid its 10 once";
    accountsBalance();
    // In order: found already booked, credited, then found credited by the record of the one
    // before.
    EXPECT_EQ(testdb::scalar("select string_agg(CZLB00, ',' order by JLID00) from BM_YBYCJL"), "5,4,5");
}

// A declined question and an unreadable journal end differently. No to the question returns false
// and keeps the journal, because the money is still owed; a damaged one is set aside and returns
// true, so it cannot block every later charge.
TEST_F(EWallet, DeclinedOrDamagedJournals) {
    scenario(QByteArray(kWallet) + "fail=removed\n");
    EXPECT_FALSE(depositFromWallet("20.5"));
    DialogHook::clear();
    DialogHook::pushAnswer(false);
    EXPECT_FALSE(RecoverEWalletTopUp(9));
    EXPECT_TRUE(QFile::exists(journal())) << "asked again before the next charge";
    EXPECT_EQ(account(), "0");

    // A readable amount is not enough: the right section, a patient and a numeric balance are
    // needed too, as the last cases show.
    const QByteArray damaged[] = {
        "\x00\x01garbage",
        "[DZQB]\r\nBRXM00=张三\r\nJYJE00=2050\r\n",        // no patient
        "[DZQB]\r\nBRID00=1\r\nJYJE00=20.5元\r\n",          // no amount in fen
        "[OTHER]\r\nBRID00=1\r\nJYJE00=2050\r\n",
        "[DZQB]\r\nBRID00=1\r\nJYJE00=2050\r\nJYHYE0=abc\r\n",
    };
    int n = 0;
    for (const QByteArray& d : damaged) {
        DialogHook::clear();
        dir.write("wallet/Dzqbrz.ini", d);
        EXPECT_TRUE(RecoverEWalletTopUp(9)) << n;
        EXPECT_FALSE(QFile::exists(journal())) << n;
        // One box and no question, since there is nothing the operator could decide.
        ASSERT_EQ(DialogHook::shown().size(), 1) << n;
        EXPECT_TRUE(DialogHook::shown()[0].text.contains("已损坏")) << n;
        ++n;
    }
    EXPECT_EQ(account(), "0");
    int kept = 0;
    // Each comparison adds 0 or 1.
    for (const QString& name : logFiles()) kept += name.startsWith("Dzqbrz_damaged_");
    EXPECT_GE(kept, 1) << "kept for the administrator";
}

// Each call appends a record of six lines to the day file, and a payment also gets a pending file
// of its own with the same record. The fields are filled with distinct values where it matters, so
// a swapped column shows.
TEST_F(EWallet, DayFileRecordsAndThePendingFileOfAPayment) {
    EWalletPayment p;
    p.patientId = "1";
    p.cardNo = "S12345678";
    p.walletAccount = "6201";
    p.name = "张三";
    p.sex = "男";
    p.birthDate = "19800131";
    p.idNumber = "440104198001311234";
    p.socialCardNo = "S12345678";
    p.balanceBefore = 7300;
    p.balanceAfter = 5250;
    p.amountFen = 2050;
    p.date = "20261217";
    p.time = "093000";
    p.tradeText = "00";
    p.counter = "1";
    p.tradeRecord = "TRADE";
    p.operatorNo = "5";
    p.operatorName = "收费员";
    p.documentNo = "88";
    p.terminalNo = "T42";
    const QString folder = dir.path() + "/day";
    const QString pending = WriteWalletDayFile(folder, "0", "0", p, "门诊预交金");
    // The pending file's name ends with the document number and the first flag.
    EXPECT_TRUE(pending.endsWith("_88_0.txt")) << pending.toStdString();
    EXPECT_TRUE(QFileInfo(pending).fileName().startsWith("DZQBRC_"));
    EXPECT_EQ(WriteWalletDayFile(folder, "1", "1", p, "门诊预交金"), "") << "a refund has no pending file";
    // The pattern asks for a 2, the first digit of the year, right after DZQB, which keeps the
    // DZQBRC_ pending files out.
    const QStringList files = QDir(folder).entryList({"DZQB2*.txt"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile day(folder + "/" + files[0]);
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    const QStringList lines = gbk::decode(day.readAll()).split("\r\n");
    // Two records of six lines, plus the empty piece that split leaves after the last line end.
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], "[缴款操作]1|S12345678|6201|张三|男|19800131||440104198001311234||S12345678");
    // Amounts are written in fen. The second flag "0" gives 提交成功 here, and "1" gives 提交失败 in the
    // record below.
    EXPECT_EQ(lines[1], "提交成功：0|0|交易前：7300|交易后：5250|交易金额：2050|20261217|093000|00|1");
    EXPECT_EQ(lines[2], "TRADE");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "ErrorInfo:|5|收费员|门诊预交金|电子钱包|88|T42");
    EXPECT_EQ(lines[5], QString(79, u'-'));
    EXPECT_EQ(lines[6], "[退款操作]1|S12345678|6201|张三|男|19800131||440104198001311234||S12345678");
    EXPECT_TRUE(lines[7].startsWith("提交失败：1|1|"));
    QFile pf(pending);
    ASSERT_TRUE(pf.open(QIODevice::ReadOnly));
    EXPECT_EQ(gbk::decode(pf.readAll()).split("\r\n").size(), 7) << "the payment's six lines alone";
}


// A journal the card answered names its transaction (card, counter, terminal): found again after a
// failed rename, or booked meanwhile by another desk, it is never credited a second time.
TEST_F(EWallet, ACardTransactionIsCreditedOnceWhereverItIsFound) {
    // Builds a journal without a document number, so a repeat can be told only by card, counter
    // and terminal.
    auto journalOf = [](const char* counter, qint64 fen) {
        EWalletPayment p;
        p.patientId = "1";
        p.name = "张三";
        p.cardNo = "S12345678";
        p.socialCardNo = "S12345678";
        p.amountFen = fen;
        p.counter = counter;
        p.terminalNo = "T00000000042";
        p.date = "20261217";
        p.time = "093000";
        p.operatorNo = "5";
        return p;  // no DJH000: the payment never got its document
    };
    WriteEWalletLog(LoginIniSettings.EWalletLogDir, journalOf("7", 2050));
    QFile f(journal());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Hides the fixture's member of the same name inside this test.
    const QByteArray kept = f.readAll();
    f.close();
    DialogHook::pushAnswer(true);
    ASSERT_TRUE(RecoverEWalletTopUp(9));
    EXPECT_EQ(account(), "20.5");

    dir.write("wallet/Dzqbrz.ini", kept);  // the rename failed, or another desk's copy
    DialogHook::pushAnswer(true);
    ASSERT_TRUE(RecoverEWalletTopUp(9));
    EXPECT_EQ(account(), "20.5") << "credited once";

    // Another desk credited transaction 8 while this desk's question was up.
    WriteEWalletLog(LoginIniSettings.EWalletLogDir, journalOf("8", 1000));
    // The row carries the card, counter 8 and terminal of the pending journal but a document
    // number of its own, so the match has to come from the transaction. It touches no account,
    // which is why 20.5 stays right below.
    testdb::exec("insert into SF_DZQBLS (BRID00, ICKH00, CZBZ00, JYJE00, JYJSQ0, ZDJBH0, DJH000)"
                 " values (1, 'S12345678', '0', 1000, '8', 'T00000000042', 4242)");
    DialogHook::pushAnswer(true);
    ASSERT_TRUE(RecoverEWalletTopUp(9));
    EXPECT_EQ(account(), "20.5");
    EXPECT_EQ(testdb::scalar("select string_agg(CZLB00, ',' order by JLID00) from BM_YBYCJL"), "4,5,5");
    // The last guard when two desks look at the same moment and both find nothing booked: the
    // second insert fails. It leaves out DJH000, so the refusal does not depend on the document
    // number.
    EXPECT_THROW(testdb::exec("insert into SF_DZQBLS (BRID00, ICKH00, CZBZ00, JYJE00, JYJSQ0, ZDJBH0)"
                              " values (1, 'S12345678', '0', 1000, '8', 'T00000000042')"),
                 std::exception)
        << "the database refuses a second booking of one transaction";
    accountsBalance();
}

// A missing or half-numeric amount must not be read as 0 or 12; such a journal is closed without a
// credit. A missing document number alone is different: the debit is real and is credited.
TEST_F(EWallet, JournalsWithBadAmountsCreditNothing) {
    const QByteArray bad[] = {
        "[DZQB]\r\nBRID00=1\r\nBRXM00=张三\r\nDJH000=\r\n",                  // no amount
        "[DZQB]\r\nBRID00=1\r\nBRXM00=张三\r\nJYJE00=12a\r\nDJH000=5\r\n",
    };
    for (const QByteArray& b : bad) {
        DialogHook::clear();
        dir.write("wallet/Dzqbrz.ini", b);
        EXPECT_TRUE(RecoverEWalletTopUp(9)) << "blocks no charge";
        EXPECT_FALSE(QFile::exists(journal()));
        EXPECT_EQ(DialogHook::shown().size(), 1u);
    }
    // An empty DJH000 is no reason to refuse a debit the card made.
    dir.write("wallet/Dzqbrz.ini", "[DZQB]\r\nBRID00=1\r\nBRXM00=张三\r\nICKH00=S12345678\r\nJYJE00=300\r\n"
                                   "JYJSQ0=9\r\nZDJBH0=T1\r\nDJH000=\r\nZDJYRQ=20261217\r\nZDJYSJ=101010\r\n");
    DialogHook::pushAnswer(true);
    EXPECT_TRUE(RecoverEWalletTopUp(9));
    // JYJE00=300 is in fen, so 3 yuan.
    EXPECT_EQ(account(), "3");
}

// The payment dialog's debits the card made but no commit booked: credited to the account before
// the next charge; one booked after all is only closed; another operator's are left to him.
TEST_F(EWallet, ThePaymentDialogsUnbookedDebitsAreSettled) {
    // The same path is stored in WJM000 of document 77, and settling that debit must remove the
    // file.
    const QString file = LoginIniSettings.EWalletLogDir + "DZQBRC_20261217_77_0.txt";
    dir.write("wallet/DZQBRC_20261217_77_0.txt", "pending");
    // The rows below have no terminal column; the terminal number stands after the first 30
    // characters of this record. Together with card and counter it matches document 78 to its
    // wallet row.
    const QString trade = QString(30, u'0') + "T00000000042";
    // Document 77 is unbooked, 78 has its wallet row already, and 79 belongs to operator 6. Both
    // texts go into one arg call, so a percent sign in the path is not taken for a place marker.
    testdb::exec(QString("insert into SF_DZQBDJ (DJH000, BRID00, ICKH00, JYJE00, ZT0000, JYJSQ0, JYFJY0, ZDJYRQ, ZDJYSJ,"
                         " CZY000, WJM000) values"
                         " (77, 1, 'S12345678', 1500, '1', '3', '%1', '20261217', '080000', 5, '%2'),"
                         " (78, 1, 'S12345678', 500, '1', '4', '%1', '20261217', '081000', 5, ''),"
                         " (79, 1, 'S12345678', 700, '1', '5', '%1', '20261217', '082000', 6, '');"
                         " insert into SF_DZQBLS (BRID00, ICKH00, CZBZ00, JYJE00, JYJSQ0, ZDJBH0, DJH000)"
                         " values (1, 'S12345678', '0', 500, '4', 'T00000000042', 78)")
                     .arg(trade, file));
    DialogHook::pushAnswer(true);
    // The debits belong to operator 5, who is logged in, not to the 9 passed here, so it is the
    // session that decides whose debits are settled.
    ASSERT_TRUE(RecoverEWalletTopUp(9));
    EXPECT_EQ(account(), "15");
    // ZT0000 goes from 1 to 2 for the credited debit and for the one merely closed; 79 keeps its 1
    // for its own operator.
    EXPECT_EQ(testdb::scalar("select string_agg(concat(DJH000, ':', ZT0000), ',' order by DJH000) from SF_DZQBDJ"),
              "77:2,78:2,79:1");
    EXPECT_EQ(testdb::scalar("select concat_ws('|', CZLB00, HJJE00) from BM_YBYCJL"), "4|15.00");
    EXPECT_EQ(DialogHook::shown().size(), 1u) << "one question, for the unbooked debit";
    EXPECT_FALSE(QFile::exists(file));
    // No answer is queued: documents at 2 are not taken up again.
    ASSERT_TRUE(RecoverEWalletTopUp(9));
    EXPECT_EQ(account(), "15") << "settled once";
}
}  // namespace

}  // namespace test_ewallet
