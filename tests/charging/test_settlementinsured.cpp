// The insured account settlement against the demo's 孔十 (293.00 kept on his account from today's
// visit, 300.00 of prepayment, the visit not yet registered with the centre) and the simulated
// scheme, which pays 70 % of an insured amount from the fund and 10 % from the personal account:
// the settlement and its day registration, the pre-settlement, a refused reduction and a hospital
// step failing after the scheme confirmed, each reversed through the exchange.
#include "../charging/ewalletdesk.h"
#include "../charging/feeentrydesk.h"
#include "../insurance/insurancefixture.h"
#include "charging/settlementinsured.h"
#include "charging/settlementrules.h"
#include "charging/settlementwindow.h"
#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "platform/ickdll/ickdll.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/printframe.h"
#include "shell/windowregistry.h"
#include "windowshot.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace test_settlementinsured {

using namespace insurance_fixture;

const char* const kPatient = "9751";

void resetKong() {
    QFile demo(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/database/demo/hospital_insured_settlement.sql");
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly)) << "KAVREL_SOURCE_DIR names the source tree";
    testdb::exec(QStringLiteral(
        "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 = 9751);"
        " delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 = 9751);"
        " delete from SF_JZB000 where BRID00 = 9751; delete from SF_PJSYQK where BRID00 = 9751;"
        " delete from SF_BRJFB0 where BRID00 = 9751;"
        " delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 = 9751);"
        " delete from SF_BRFY00 where BRID00 = 9751; delete from SF_BRXXB0 where BRID00 = 9751;"
        " delete from SF_BRZHXX where BRID00 = 9751; delete from IC_YHXX00 where BRID00 = 9751;"
        " delete from BM_BRXXB0 where BRID00 = 9751; delete from BM_YBJS00; delete from BM_YBYCJL;"
        " delete from SF_MZSF00_YBJK; delete from BM_SFCFMX_TEMP00; delete from BM_SFCF00_TEMP00;"));
    testdb::exec(QString::fromUtf8(demo.readAll()));
    testdb::exec(QStringLiteral(
        "delete from XT_YHCS00 where YGBH00 = 1 and NAME00 in ('SF_SFDYJSD', 'SF_SFDYYJJTK');"
        " insert into XT_YHCS00 (YGBH00, NAME00, VALUE0) values (1, 'SF_SFDYJSD', 'M'), (1, 'SF_SFDYYJJTK', 'N');"
        " delete from XT_XTCS00 where NAME00 in ('SF_YBJSSAZTSBZ', 'SF_MZJSTSNY', 'SF_SFSYSFXMZMYHJM', 'SF_YBBRFYDJKYJE_PT');"
        " insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_YBJSSAZTSBZ', 'N'), ('SF_MZJSTSNY', 'N');"));
}

QString q(const QString& sql) { return testdb::scalar(sql); }
QString amount(const QString& sql) { return Money::fromDbText(testdb::scalar(sql)).toString(2); }

class InsuredSettlement : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.SystemCode = "4";
        LoginSession.DeptId = 2001;
        resetKong();
        param("SF_YBJSSAZTSBZ", "N");
        param("SF_MZJSTSNY", "N");
        P = LoadSettlementParameters();
        dm().DBHis.commit();
    }
    void TearDown() override {
        RollBackQuietly();
        resetKong();
        LoginSession = savedSession_;
        ExchangeTest::TearDown();
    }
    TSettlementWindowState loaded(SettleMode mode = SettleMode::Keep) {
        TSettlementWindowState s;
        s.PatientId = 9751;
        s.AccountCategory = 1;
        EXPECT_TRUE(LoadAccountInto(s));
        s.FromDate = QDate::currentDate().addDays(-20);
        s.ToDate = QDate::currentDate();
        s.Serial = QStringLiteral("0");
        s.Mode = mode;
        LoadFeeTotals(s);
        dm().DBHis.commit();
        return s;
    }
    QStringList ledger() const { return readGbkLines(file("yysfjk-sim-ledger.txt")).join("\n").split('\n', Qt::SkipEmptyParts); }
    QString messages() const {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.title + u':' + s.text + (s.detail.isEmpty() ? QString() : u' ' + s.detail);
        return out.join(u'\n');
    }
    // Nothing of a settlement stays: no settlement, the fees open, the balance as it was.
    void expectNothingSettled(const char* balance = "300.00") {
        EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9751"), "0") << messages().toStdString();
        EXPECT_EQ(q("select count(*) from SF_BRFY00 where BRID00 = 9751 and JZDH00 = 0"), "2");
        EXPECT_EQ(amount("select XJYE00 from SF_BRZHXX where BRID00 = 9751 and JFLBID = 1"), balance);
    }
    TSettlementParameters P;
    TLoginSession savedSession_;
    testdb::KeptParameters kept_{{"SF_YBJSSAZTSBZ", "SF_MZJSTSNY", "SF_SFSYSFXMZMYHJM", "SF_YBBRFYDJKYJE_PT"}};
};

// The settlement registers the day with the centre, is charged by the scheme and books its shares:
// the account pays only the self-paid part, the fund and the personal account get payment lines,
// and the money invariants hold.
TEST_F(InsuredSettlement, SettlesThroughTheSchemeAndPaysTheSelfPaidPart) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    TSettlementWindowState s = loaded();
    ASSERT_TRUE(s.insured());
    EXPECT_EQ(s.InsuredVisitSerial, "0");
    EXPECT_EQ(s.Total.toString(2), "293.00");
    const TSettlementOutcome out = RunSettlementUnit(s, true, P);
    ASSERT_TRUE(out.committed) << messages().toStdString();
    EXPECT_TRUE(out.insured);
    EXPECT_EQ(out.selfPay.toString(2), "58.60");
    EXPECT_EQ(out.cashBalance.toString(2), "241.40");
    ASSERT_EQ(ledger().size(), 1) << ledger().join('|').toStdString();
    EXPECT_EQ(ledger()[0], "charge " + out.insuranceDocument + " 293.00");
    const QString j = QString::number(out.settlementNo);
    EXPECT_EQ(q("select concat_ws('|', YBDJH0, HJJE00, ZFJE00) from SF_JZB000 where JZDH00 = " + j),
              out.insuranceDocument + "|293.00|58.60");
    EXPECT_EQ(q("select string_agg(concat(ZFFSMC, ' ', JFJE00), ',' order by ZFFSMC) from SF_BRJFB0 where JZDH00 = " + j +
                " and JFLBID = 0"),
              "医保个人账户 29.30,医保统筹 205.10,预交金 58.60");
    EXPECT_EQ(amount("select XJYE00 from SF_BRZHXX where BRID00 = 9751 and JFLBID = 1"), "241.40");
    // the balance equals its movements; the settlement's account movement is the self-paid part
    EXPECT_EQ(amount("select ZYE000 - (select sum(JFJE00) from SF_BRJFB0 b where b.BRID00 = 9751 and b.JFLBID = 1) "
                     "from SF_BRZHXX where BRID00 = 9751 and JFLBID = 1"),
              "0.00");
    EXPECT_EQ(amount("select -sum(JFJE00) from SF_BRJFB0 where JZDH00 = " + j + " and JFBZ00 = '5'"), "58.60");
    EXPECT_EQ(q("select count(*) from SF_BRFY00 where BRID00 = 9751 and JZDH00 = 0"), "0");
    // the day's registration with the centre stays with the visit, the exchange row is closed
    EXPECT_EQ(s.InsuredVisitSerial, "GH0000000001");
    EXPECT_EQ(q("select trim(YBGHH0) from SF_BRXXB0 where GHID00 = 9751"), "GH0000000001");
    EXPECT_EQ(q("select concat(CLZT00, JSZT00) from BM_YBJS00 where YBDJH0 = '" + out.insuranceDocument + "'"), "11");
}

// The pre-settlement shows the scheme's split and leaves nothing: no settlement, no charge with the
// scheme, the account as it was; the figures go to the account with the next settlement.
TEST_F(InsuredSettlement, PresettlementShowsTheSplitAndLeavesNothing) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    TSettlementWindowState s = loaded();
    s.PresettleFlag = QStringLiteral("1");
    const TSettlementOutcome trial = RunSettlementUnit(s, true, P);
    EXPECT_FALSE(trial.committed);
    ASSERT_TRUE(trial.presettled) << messages().toStdString();
    const auto boxes = shownOf("detail");
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last().title, "医保预结算成功");
    EXPECT_EQ(boxes.last().text,
              "医保预结算结果:本次结算总费用：293.00 元,其中个人现金支付：58.60 元,统筹基金支付：205.10 元,"
              "个人帐户支付：29.30 元,保健基金支付:0.00 元,商业保险支付:0.00元");
    expectNothingSettled();
    EXPECT_TRUE(ledger().isEmpty()) << ledger().join('|').toStdString();
    EXPECT_EQ(q("select coalesce(YBYJS0, 0) from SF_BRZHXX where BRID00 = 9751 and JFLBID = 1"), "0");
    // the figures wait on the window, not in an open unit holding the account while the cashier looks
    EXPECT_EQ(q("select count(*) from (select 1 from SF_BRZHXX where BRID00 = 9751 for update nowait) t"), "1");
    // the settlement that follows writes the kept figures in its own unit
    s.PresettleFlag = QStringLiteral("0");
    ASSERT_TRUE(RunSettlementUnit(s, true, P).committed) << messages().toStdString();
    EXPECT_EQ(amount("select YBYJS0 from SF_BRZHXX where BRID00 = 9751 and JFLBID = 1"), "293.00");
}

// What goes wrong once the scheme has charged rolls the settlement back at once and reverses the
// charge; a reversal the scheme refuses leaves the exchange row open and says so.
TEST_F(InsuredSettlement, AFailureAfterTheChargeReversesIt) {
    struct Case {
        const char* what;
        const char* scenario;
        const char* setup;
        const char* shown;      // a text shown
        int ledgerLines;        // charge (+ reversal)
        const char* rowState;   // BM_YBJS00: CLZT00 JSZT00
        const char* balance = "300.00";
    } cases[] = {
        {"reductions above the self-paid part", "[scenario]\nmode=normal\n",
         "update SF_FYMX00 set JMBZ00 = '4', JMJE00 = 100 where DJH000 = 9751001",
         "该病人的减免总金额(100.00)大于医保返回的自付金额(58.60),系统操作中止！", 2, "13"},
        {"the hospital step refuses the shares", "[scenario]\nmode=normal\n[values]\njjzfe0=200\n", "",
         "医保结算金额与费用总额不符!", 2, "13"},
        {"the scheme refuses the reversal", "[scenario]\nmode=refusereversal\n[values]\njjzfe0=200\n", "",
         "医保费用已被收过，请登陆医保端程序进行退费操作！ ", 1, "01"},
        {"a shortfall the cashier does not top up", "[scenario]\nmode=normal\n",
         "update SF_BRZHXX set XJYE00 = 10, ZYE000 = 10 where BRID00 = 9751 and JFLBID = 1;"
         " insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_YBBRFYDJKYJE_PT', '1')",
         "病人账户金额不足: 需补交[48.60 ]元![是][否]补交预交金", 2, "13", "10.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetKong();
        DialogHook::clear();
        QFile::remove(file("yysfjk-sim-ledger.txt"));
        testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_YBBRFYDJKYJE_PT'");
        if (*c.setup) testdb::exec(QString::fromUtf8(c.setup));
        P = LoadSettlementParameters();
        dm().DBHis.commit();
        if (QString::fromUtf8(c.setup).contains("JMBZ00")) param("SF_SFSYSFXMZMYHJM", "Y");
        scenario(QString::fromUtf8(c.scenario));
        Sim sim(folder);
        ASSERT_TRUE(sim.started());
        TSettlementWindowState s = loaded();
        const TSettlementOutcome out = RunSettlementUnit(s, true, P);
        param("SF_SFSYSFXMZMYHJM", "N");
        EXPECT_FALSE(out.committed);
        EXPECT_TRUE(messages().contains(QString::fromUtf8(c.shown))) << messages().toStdString();
        expectNothingSettled(c.balance);
        ASSERT_EQ(ledger().size(), c.ledgerLines) << ledger().join('|').toStdString();
        EXPECT_TRUE(ledger()[0].startsWith("charge "));
        if (c.ledgerLines == 2) {
            EXPECT_TRUE(ledger()[1].startsWith("reverse "));
        }
        EXPECT_EQ(q("select string_agg(concat(CLZT00, JSZT00), ',') from BM_YBJS00 where BRID00 = 9751"), c.rowState);
    }
}

// A reply naming document "0" names no charge: nothing is settled and no reversal of "0" is sent;
// the open row waits for the scheme's answer as after any unreadable reply.
TEST_F(InsuredSettlement, AReplyWithoutADocumentSendsNoReversal) {
    scenario("[scenario]\nmode=normal\n[values]\ndjlsh0=0\n");
    QFile::remove(file("yysfjk-sim-ledger.txt"));
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    TSettlementWindowState s = loaded();
    const TSettlementOutcome out = RunSettlementUnit(s, true, P);
    EXPECT_FALSE(out.committed);
    EXPECT_TRUE(messages().contains("医保返回没有单据号djlsh0")) << messages().toStdString();
    expectNothingSettled();
    ASSERT_EQ(ledger().size(), 1) << ledger().join('|').toStdString();
    EXPECT_TRUE(ledger()[0].startsWith("charge "));
}

// Over the count of ordinary visits ("ORA-20225"), the centre refusing the day's registration or
// the scheme refusing the charge: the cashier may settle as self-paid, otherwise nothing stays.
TEST_F(InsuredSettlement, OverTheVisitCountSettlesAsSelfPaidWhenWanted) {
    struct Case {
        const char* what;
        bool registered;  // the visit holds its centre serial of today already
        bool answer;
        bool committed;
    } cases[] = {
        {"registration refused, self-paid", false, true, true},
        {"registration refused, given up", false, false, false},
        {"charge refused, settled again as self-paid", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetKong();
        DialogHook::clear();
        QFile::remove(file("yysfjk-sim-ledger.txt"));
        if (c.registered) testdb::exec("update SF_BRXXB0 set YBGHH0 = 'GH0000000009' where GHID00 = 9751");
        scenario("[scenario]\nmode=error\n");
        Sim sim(folder);
        ASSERT_TRUE(sim.started());
        TSettlementWindowState s = loaded();
        DialogHook::pushAnswer(c.answer);
        const TSettlementOutcome out = RunSettlementUnit(s, true, P);
        EXPECT_EQ(out.committed, c.committed) << messages().toStdString();
        EXPECT_TRUE(messages().contains("此病人普通门诊次数累积超限额")) << messages().toStdString();
        EXPECT_FALSE(out.insured);
        EXPECT_TRUE(ledger().isEmpty()) << ledger().join('|').toStdString();
        if (c.committed) {
            EXPECT_EQ(q("select concat_ws('|', coalesce(nullif(YBDJH0, ''), '0'), ZFJE00) from SF_JZB000 where BRID00 = 9751"), "0|293.00");
            EXPECT_EQ(amount("select XJYE00 from SF_BRZHXX where BRID00 = 9751 and JFLBID = 1"), "7.00");
        } else {
            expectNothingSettled();
        }
    }
}

// A check-up visit of a department "职工体检" not yet registered with the centre today is
// registered as a check-up ("体检挂号_挂号"), and its serial goes with the charge and the visit.
TEST_F(InsuredSettlement, RegistersACheckUpVisitAsACheckUp) {
    testdb::exec("insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BMXZ00, PYSM00, FLAG00) values"
                 " (2990, '职工体检', '001', '1', 'ZGTJ', '0') on conflict do nothing;"
                 " update SF_BRXXB0 set GHKS00 = 2990 where GHID00 = 9751");
    scenario("[scenario]\nmode=normal\n[values]\ntjlsh0=TJ0000000007\nid0000=440100000741\ncardno=YB0009751\n");
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    TSettlementWindowState s = loaded();
    ASSERT_TRUE(IsCheckUpSettlement(s));
    const TSettlementOutcome out = RunSettlementUnit(s, true, P);
    testdb::exec("update SF_BRXXB0 set GHKS00 = 2001 where GHID00 = 9751; delete from BM_BMBM00 where BMBH00 = 2990");
    EXPECT_EQ(s.InsuredVisitSerial, "TJ0000000007") << messages().toStdString();
    EXPECT_EQ(q("select trim(YBGHH0) from SF_BRXXB0 where BRID00 = 9751"), "TJ0000000007");
    EXPECT_EQ(s.SettleDiseaseCode, "000003000006");
    EXPECT_TRUE(out.committed) << messages().toStdString();
    EXPECT_TRUE(out.insured);
}

// 不发送医保 checked: an ordinary insured card settles as self-paid at once; a card that is the
// insured id still has its request rows checked (an item of no amount is pointed out) and its
// request built, and then settles as self-paid. Neither reaches the scheme.
TEST_F(InsuredSettlement, NotSendingChecksTheRowsOfACardThatIsTheInsuredId) {
    struct Case {
        const char* what;
        const char* card;
        bool checked;
    } cases[] = {
        {"an ordinary insured card", "YB0009751", false},
        {"the card is the insured id", "440100000741", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetKong();
        DialogHook::clear();
        QFile::remove(file("yysfjk-sim-ledger.txt"));
        testdb::exec(QStringLiteral("update BM_BRXXB0 set YBKH00 = '%1' where BRID00 = 9751;"
                                    " insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00,"
                                    " ZFJE00, ZFBL00, FPXMID) values (9751002, 1007, 0, 3, '血常规', '次', 0, 1, 0, 0, 15)")
                         .arg(QLatin1String(c.card)));
        Sim sim(folder);
        ASSERT_TRUE(sim.started());
        TSettlementWindowState s = loaded();
        s.NoInsurance = true;
        const TSettlementOutcome out = RunSettlementUnit(s, true, P);
        EXPECT_TRUE(out.committed) << messages().toStdString();
        EXPECT_FALSE(out.insured);
        EXPECT_EQ(messages().contains("以下项目金额为0:"), c.checked) << messages().toStdString();
        EXPECT_EQ(q("select concat_ws('|', coalesce(nullif(YBDJH0, ''), '0'), ZFJE00) from SF_JZB000 where BRID00 = 9751"), "0|293.00");
        EXPECT_TRUE(ledger().isEmpty()) << ledger().join('|').toStdString();
    }
}

// After an insured settlement (SF_YBSFYXQF "Y") the allowed arrears are what the scheme's personal
// account holds, the card fee and, for the special staff's unit, 1000 more; a card return leaves none.
TEST_F(InsuredSettlement, AllowedArrearsFollowThePersonalAccount) {
    testdb::KeptParameters cardFee{{"IC_SFDM"}};
    testdb::exec("update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'IC_SFDM'");  // no card fee: the account alone
    testdb::exec("update BM_BRXXB0 set TYDWMC = '市直机关' where BRID00 = 9751");
    const QString savedUnit = SpecialStaffContractUnitName;
    struct Case {
        const char* what;
        SettleMode mode;
        const char* unit;
        const char* arrears;
    } cases[] = {
        {"kept account", SettleMode::Keep, "", "120.50"},
        {"the special staff's unit", SettleMode::Keep, "市直机关", "1120.50"},
        {"card returned", SettleMode::ReturnCard, "市直机关", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpecialStaffContractUnitName = QString::fromUtf8(c.unit);
        TSettlementWindowState s = loaded(c.mode);
        ResetInsuredArrears(s, "120.50");
        EXPECT_EQ(amount("select YXQFJE from SF_BRZHXX where BRID00 = 9751 and JFLBID = 1"), c.arrears);
    }
    SpecialStaffContractUnitName = savedUnit;
}

// Where the site lets the insured self-paid part come from the e-wallet (SF_YBBRFYDJKYJE_PT), the
// card's balance is credited to the account and taken from the card in the settlement's unit; a
// card that refuses the debit leaves neither, and the scheme's charge is reversed.
TEST_F(InsuredSettlement, SelfPaidPartFromTheEWallet) {
    ewalletdesk::SimulatedWallet card;
    const QByteArray& wallet = ewalletdesk::kWallet;
    struct Case {
        const char* what;
        QByteArray scenario;
        bool committed;
        const char* balance;
        int ledgerLines;
    } cases[] = {
        {"the card pays", wallet, true, "300.00|241.40|58.60", 1},
        {"the card refuses", wallet + "error=22\n", false, "300.00|300.00|0.00", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetKong();
        testdb::exec("delete from SF_DZQBLS where BRID00 = 9751; delete from SF_DZQBDJ where BRID00 = 9751;"
                     " insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_YBBRFYDJKYJE_PT', '1')");
        P = LoadSettlementParameters();
        dm().DBHis.commit();
        card.scenario(c.scenario);
        DialogHook::clear();
        QFile::remove(file("yysfjk-sim-ledger.txt"));
        Sim sim(folder);
        ASSERT_TRUE(sim.started());
        TSettlementWindowState s = loaded();
        const TSettlementOutcome out = RunSettlementUnit(s, true, P);
        EXPECT_EQ(out.committed, c.committed) << messages().toStdString();
        // the wallet's credit is a transfer deposit: the whole balance stays, its cash part paid the settlement
        EXPECT_EQ(q("select concat_ws('|', ZYE000, XJYE00, ZZYE00) from SF_BRZHXX where BRID00 = 9751 and JFLBID = 1"), c.balance);
        EXPECT_EQ(ledger().size(), c.ledgerLines) << ledger().join('|').toStdString();
        if (c.committed) {
            EXPECT_EQ(amount("select JFJE00 from SF_BRJFB0 where BRID00 = 9751 and ZFFS00 = 18 and JZDH00 = " +
                             QString::number(out.settlementNo)),
                      "58.60");
        } else {
            expectNothingSettled();
            EXPECT_EQ(q("select count(*) from SF_BRJFB0 where BRID00 = 9751 and ZFFS00 = 18"), "0");
        }
    }
    testdb::exec("delete from SF_DZQBLS where BRID00 = 9751; delete from SF_DZQBDJ where BRID00 = 9751");
}

// The wallet pays only part of the self-paid part and the account is left short: the cashier tops
// it up in the deposit window, which takes the wallet's debit over; the wallet's credit row still
// belongs to the settlement, written in its unit.
TEST_F(InsuredSettlement, AShortfallTopUpTakingTheWalletDebitLeavesTheCreditLinked) {
    ewalletdesk::SimulatedWallet card;
    card.scenario(QByteArray(ewalletdesk::kWallet).replace("balance=7300", "balance=2000"));
    testdb::exec("delete from SF_DZQBLS where BRID00 = 9751; delete from SF_DZQBDJ where BRID00 = 9751;"
                 " update SF_BRZHXX set XJYE00 = 10, ZYE000 = 10 where BRID00 = 9751 and JFLBID = 1;"
                 " insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_YBBRFYDJKYJE_PT', '1')");
    P = LoadSettlementParameters();
    dm().DBHis.commit();
    DialogHook::clear();
    QFile::remove(file("yysfjk-sim-ledger.txt"));
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    bool deposited = false;
    ewalletdesk::DriveCashDeposit("60", deposited);
    TSettlementWindowState s = loaded();
    const TSettlementOutcome out = RunSettlementUnit(s, true, P);
    const QString shown = messages();
    DialogHook::clear();
    ASSERT_TRUE(deposited) << shown.toStdString();
    EXPECT_TRUE(out.committed) << shown.toStdString();
    ASSERT_GT(out.settlementNo, 0);
    EXPECT_EQ(q("select string_agg(concat(JFJE00, ':', JZDH00 = " + QString::number(out.settlementNo) + "), ',')"
                " from SF_BRJFB0 where BRID00 = 9751 and ZFFS00 = 18"),
              "20.00:t");
    EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9751"), "1");
    testdb::exec("delete from SF_DZQBLS where BRID00 = 9751; delete from SF_DZQBDJ where BRID00 = 9751");
}

// The window as the cashier works it: F4's window on 孔十, the pre-settlement button and then the
// settle button; the window closes itself after the settlement.
class InsuredSettlementWindow : public InsuredSettlement {
protected:
    QPointer<TfrmMZSF_FYJS00> open() {
        TWindowRequest r;
        r.className = QStringLiteral("TfrmMZSF_FYJS00");
        r.args = {{QStringLiteral("SetAccountCategory"), QStringLiteral("1")}, {QStringLiteral("LoadPatient"), kPatient}};
        auto* w = qobject_cast<TfrmMZSF_FYJS00*>(CreateRegisteredWindow(r));
        dm().DBHis.commit();
        return w;
    }
};

TEST_F(InsuredSettlementWindow, PresettlesThenSettlesFromTheButtons) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    QPointer<TfrmMZSF_FYJS00> w = open();
    ASSERT_TRUE(w);
    w->show();
    EXPECT_EQ(w->edHJJE00->text(), "293.00");
    ASSERT_TRUE(w->btnYJS000->isVisibleTo(w));
    ASSERT_TRUE(w->btnYJS000->isEnabled());
    DialogHook::pushAnswer(true);  // "确定要对病人进行费用预结算吗?"
    QTest::mouseClick(w->btnYJS000, Qt::LeftButton);
    EXPECT_TRUE(w->LastOutcome().presettled) << messages().toStdString();
    expectNothingSettled();
    EXPECT_TRUE(w->BtnConfirm->isEnabled());
    SaveWindowShot(*w, "settlement-insured-window.png");
    DialogHook::pushAnswer(true);  // "确定要对病人进行费用结算吗?"
    QTest::mouseClick(w->BtnConfirm, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w; }, 30000)) << messages().toStdString();
    EXPECT_EQ(q("select concat_ws('|', HJJE00, ZFJE00) from SF_JZB000 where BRID00 = 9751"), "293.00|58.60");
    EXPECT_EQ(amount("select XJYE00 from SF_BRZHXX where BRID00 = 9751 and JFLBID = 1"), "241.40");
    EXPECT_EQ(ledger().size(), 1) << ledger().join('|').toStdString();
}

// Where the desk prints after a settlement and insured settlements print their invoice
// (SF_DYYBFP "1"), the insured settlement's invoice comes out with the scheme's shares.
TEST_F(InsuredSettlementWindow, PrintsTheInsuredInvoice) {
    testdb::exec("update XT_YHCS00 set VALUE0 = 'N' where YGBH00 = 1 and NAME00 = 'SF_SFDYJSD'");
    param("SF_DYYBFP", "1");
    const TLoadedParameters saved = LoadedParameters;
    feeentrydesk::UseChargeDesk(LoadedParameters, 1);
    TempFolder pdf;
    feeentrydesk::UsePdfPrinters(pdf.file("invoice.pdf"), pdf.file("default.pdf"));
    SetPreviewsHidden(true);
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    QPointer<TfrmMZSF_FYJS00> w = open();
    ASSERT_TRUE(w);
    DialogHook::pushAnswer(true);  // "确定要对病人进行费用结算吗?"
    QTest::mouseClick(w->BtnConfirm, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w; }, 30000)) << messages().toStdString();
    EXPECT_EQ(q("select concat_ws('|', HJJE00, ZFJE00) from SF_JZB000 where BRID00 = 9751"), "293.00|58.60");
    EXPECT_TRUE(QFile::exists(pdf.file("invoice.pdf"))) << messages().toStdString();
    QFile::remove("/tmp/settlement-insured-invoice.pdf");
    QFile::copy(pdf.file("invoice.pdf"), "/tmp/settlement-insured-invoice.pdf");
    SetPreviewsHidden(false);
    LoadedParameters = saved;
}

}  // namespace test_settlementinsured
