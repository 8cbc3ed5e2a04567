// 病人取消结算 against the demo's settlements of today: 冯一's cash settlement (94711, printed),
// 杨二's account settlement (94721), 钟三's insured one (94731, document DJDEMO0047) reversed at the
// simulated scheme, 秦四's of another cashier (94741). What a cancellation writes, the refusals that
// write nothing, the reversal kept across a lost unit, and the window driven as a cashier drives it.
#include "../insurance/insurancefixture.h"
#include "../printing/invoicingsim.h"
#include "charging/settlementcancel.h"
#include "charging/settlementcancelwindow.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/inputeditbde.h"
#include "platform/kpjk/kpjk.h"
#include "printing/invoicingsystem.h"
#include "shell/credentials.h"
#include "menusession.h"
#include "shell/mainwindow.h"
#include "windowshot.h"

#include <QApplication>
#include <QDateEdit>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace test_settlementcancel {

using namespace insurance_fixture;

namespace {

QString q(const QString& sql) { return testdb::scalar(sql); }

// The demo's four settlements as the demo file makes them, nothing cancelled.
void resetDemoSettlements() {
    QFile demo(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/database/demo/hospital_settlement_cancel.sql");
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly)) << "KAVREL_SOURCE_DIR names the source tree";
    testdb::exec(QStringLiteral(
        "delete from SF_YBCXDJ;"
        " delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 between 9471 and 9474);"
        " delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 between 9471 and 9474);"
        " delete from SF_JZB000 where BRID00 between 9471 and 9474;"
        " delete from SF_PJSYQK where BRID00 between 9471 and 9474;"
        " delete from SF_BRJFB0 where BRID00 between 9471 and 9474;"
        " delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 between 9471 and 9474);"
        " delete from SF_BRFY00 where BRID00 between 9471 and 9474;"
        " delete from SF_BRXXB0 where BRID00 between 9471 and 9474;"
        " delete from SF_BRZHXX where BRID00 between 9471 and 9474;"
        " delete from IC_YHXX00 where BRID00 between 9471 and 9474;"
        " delete from BM_BRXXB0 where BRID00 between 9471 and 9474;"
        " delete from XT_XTCS00 where NAME00 = 'SF_SFJSYQXJS';"));
    testdb::exec(QString::fromUtf8(demo.readAll()));
}

// Design rule 9's invariants over the patients: every settlement's lines sum to its total, the
// payment lines of each settlement to its total, and each account to its movements.
void expectInvariants() {
    EXPECT_EQ(q("select count(*) from SF_JZB000 j where BRID00 between 9471 and 9474 and HJJE00 <>"
                " (select coalesce(sum(XMJE00), 0) from SF_JZMX00 m where m.JZDH00 = j.JZDH00)"),
              "0");
    EXPECT_EQ(q("select count(*) from SF_JZB000 j where BRID00 between 9471 and 9474 and HJJE00 <>"
                " (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 b where b.JZDH00 = j.JZDH00 and b.JFLBID = 0)"),
              "0");
    EXPECT_EQ(q("select count(*) from SF_BRZHXX a where BRID00 between 9471 and 9474 and ZYE000 <>"
                " (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 b where b.BRID00 = a.BRID00 and b.JFLBID = a.JFLBID)"),
              "0");
    EXPECT_EQ(q("select count(*) from SF_BRFY00 f where BRID00 between 9471 and 9474 and JZDH00 <> 0 and exists"
                " (select 1 from SF_JZB000 x where x.CXJZDH = f.JZDH00)"),
              "0")
        << "no document stays under a cancelled settlement";
}

// What a cancellation writes, in one text to compare: settlements, documents, invoices, payments.
QString written(qint64 patient) {
    return q(QStringLiteral(
                 "select concat_ws(';',"
                 " (select string_agg(concat(CXJZDH, ':', HJJE00, ':', YBDJH0), ',' order by JZDH00) from SF_JZB000 where BRID00 = %1),"
                 " (select string_agg(concat(DJH000, ':', JZDH00, ':', CZRQ00), ',' order by DJH000) from SF_BRFY00 where BRID00 = %1),"
                 " (select string_agg(concat(PJZT00, ':', BRZJE0), ',' order by PJH000) from SF_PJSYQK where BRID00 = %1),"
                 " (select string_agg(concat(ZFFS00, ':', JFJE00), ',' order by JFLBID, ZFFS00, JFJE00) from SF_BRJFB0 where BRID00 = %1),"
                 " (select string_agg(concat(XJYE00, '/', ZYE000), ',') from SF_BRZHXX where BRID00 = %1))")
                 .arg(patient));
}

class SettlementCancel : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        savedSession_ = LoginSession;
        LoginSession.ParamCache = &cache;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        resetDemoSettlements();
        ledger("charge DJDEMO0047 50.00\n");
    }
    void TearDown() override {
        resetDemoSettlements();
        Tparameter* keptCache = LoginSession.ParamCache;
        LoginSession = savedSession_;
        LoginSession.ParamCache = keptCache;
        ExchangeTest::TearDown();
    }
    void ledger(const QString& text) {
        QDir().mkpath(folder);
        QFile f(file(QStringLiteral("yysfjk-sim-ledger.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    QStringList ledgerLines() const {
        QFile f(file(QStringLiteral("yysfjk-sim-ledger.txt")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    TCancelInvoiceRow row(qint64 settlement) {
        TCancelSearch s;
        s.SettlementNo = QString::number(settlement);
        s.From = s.To = QDate::currentDate();
        const QList<TCancelInvoiceRow> rows = ListCancellableInvoices(s);
        dm().DBHis.commit();
        EXPECT_EQ(rows.size(), 1);
        return rows.value(0);
    }
    TCancelResult cancel(qint64 settlement, bool noReversal = false, const QString& card = QString()) {
        TCancelRequest r;
        r.Row = row(settlement);
        r.CardNo = card;
        r.NoInsuranceReversal = noReversal;
        return CancelSettlement(r, LoadCancelParameters());
    }
    QString messages() const {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.title + u':' + s.text;
        return out.join(u'\n');
    }
    TLoginSession savedSession_;
};

// A cash and an account settlement cancelled: the reversal negates totals, lines and each payment
// method, the account gets its 40.00 back, the invoice is void and the documents are unsettled with
// the date they had (the placeholder one too).
TEST_F(SettlementCancel, CashAndAccountSettlementsAreReversed) {
    DialogHook::pushAnswer(true);  // 冯一's invoice was printed: it is back from the patient
    TCancelResult cash = cancel(94711);
    EXPECT_EQ(cash.Outcome, CancelOutcome::Cancelled) << messages().toStdString();
    EXPECT_FALSE(cash.ReversalSent);
    EXPECT_TRUE(messages().contains("操作确认: 请确认已收回病人手中的旧发票! 确定要进行取消结算吗?")) << messages().toStdString();
    EXPECT_TRUE(messages().contains("提示:恭喜! 病人结算取消操作成功!"));
    const QString today = QDate::currentDate().toString("yyyyMMdd");
    EXPECT_EQ(written(9471), QString("0:25.00:0,94711:-25.00:0;9471001:0:%1;1:25.00,1:-25.00;1:-25.00,1:25.00").arg(today));

    DialogHook::clear();
    TCancelResult account = cancel(94721);
    EXPECT_EQ(account.Outcome, CancelOutcome::Cancelled) << messages().toStdString();
    EXPECT_FALSE(messages().contains("操作确认")) << "an invoice never printed is cancelled without the question";
    EXPECT_EQ(written(9472), QString("0:40.00:0,94721:-40.00:0;9472001:0:%1,9472002:0:19990101;1:40.00,1:-40.00;"
                                     "19:-40.00,19:40.00,1:100.00,19:-40.00,19:40.00;100.00/100.00")
                                 .arg(today));
    expectInvariants();
}

// The refusals: nothing is written, whatever stops it.
TEST_F(SettlementCancel, RefusalsWriteNothing) {
    struct Case {
        const char* what;
        qint64 settlement;
        int operatorId;
        const char* setup;
        QVariant answer;
        const char* shown;
    } cases[] = {
        {"printed invoice, answer No", 94711, 1, "", false, "操作确认"},
        {"another cashier's settlement", 94741, 1, "", {}, "非法操作:取消结算应该由该发票的结算人结算,您的身份不合法!!"},
        // the name is the same, the cashier is not: the settling cashier is compared by number
        {"a namesake of the cashier", 94711, 3, "update BM_YGBM00 set ZWXM00 = '演示收费员' where YGBH00 = 3", true,
         "非法操作:取消结算应该由该发票的结算人结算,您的身份不合法!!"},
        {"insured patient without an insurance card", 94731, 1, "update BM_BRXXB0 set YBKH00 = '0' where BRID00 = 9473",
         true, "操作失败:该病人信息不合法,系统查找不到该病人的医保卡号！"},
        {"cancelled already", 94711, 1,
         "insert into SF_JZB000 (JZDH00, BRID00, CXJZDH, HJJE00) values (94719, 9471, 94711, -25)", true,
         "操作失败:该结算单已经取消结算或退款,不能再取消结算!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetDemoSettlements();
        testdb::exec("update BM_YGBM00 set ZWXM00 = '演示挂号员' where YGBH00 = 3");
        LoginSession.OperatorId = c.operatorId;
        const TCancelInvoiceRow r = row(c.settlement);
        if (*c.setup) testdb::exec(QString::fromUtf8(c.setup));
        const QString before = written(r.PatientId);
        DialogHook::clear();
        if (c.answer.isValid()) DialogHook::pushAnswer(c.answer);
        TCancelRequest req;
        req.Row = r;
        EXPECT_EQ(CancelSettlement(req, LoadCancelParameters()).Outcome, CancelOutcome::Stopped);
        EXPECT_TRUE(messages().contains(QString::fromUtf8(c.shown))) << messages().toStdString();
        EXPECT_EQ(written(r.PatientId), before);
    }
    resetDemoSettlements();
    testdb::exec("update BM_YGBM00 set ZWXM00 = '演示挂号员' where YGBH00 = 3");
    LoginSession.OperatorId = 1;
    // a settlement of "系统" anyone may cancel; with SF_SFJSYQXJS "Y" anyone may cancel any
    testdb::exec("update SF_JZB000 set JZY000 = 9, CZY000 = 9, CZYXM0 = '系统' where JZDH00 = 94741;"
                 " update BM_YGBM00 set ZWXM00 = '系统' where YGBH00 = 9");
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    EXPECT_EQ(cancel(94741).Outcome, CancelOutcome::Cancelled) << messages().toStdString();
    testdb::exec("update BM_YGBM00 set ZWXM00 = '系统管理员' where YGBH00 = 9");
    param("SF_SFJSYQXJS", "Y");
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_SFJSYQXJS', 'Y')");
    LoginSession.OperatorId = 3;
    LoginSession.OperatorName = "演示挂号员";
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    EXPECT_EQ(cancel(94711).Outcome, CancelOutcome::Cancelled) << messages().toStdString();
    // with a card read required, none was read
    param("SF_MZBRQXJSSFYDK", "Y");
    DialogHook::clear();
    const QString before = written(9472);
    EXPECT_EQ(cancel(94721).Outcome, CancelOutcome::Stopped);
    EXPECT_TRUE(messages().contains("没有读卡不能取消结算,请先读卡！"));
    EXPECT_EQ(written(9472), before);
    expectInvariants();
}

// A settlement that names only its operator (a registration's, a card's: JZY000 empty) is that
// operator's to cancel, and still not another cashier's.
TEST_F(SettlementCancel, ASettlementNamingOnlyItsOperatorIsThatOperatorsToCancel) {
    testdb::exec("update SF_JZB000 set JZY000 = null where JZDH00 in (94711, 94741)");
    DialogHook::pushAnswer(true);
    EXPECT_EQ(cancel(94711).Outcome, CancelOutcome::Cancelled) << messages().toStdString();
    DialogHook::clear();
    const QString before = written(9474);
    EXPECT_EQ(cancel(94741).Outcome, CancelOutcome::Stopped);
    EXPECT_TRUE(messages().contains("非法操作:取消结算应该由该发票的结算人结算,您的身份不合法!!")) << messages().toStdString();
    EXPECT_EQ(written(9474), before);
}

// A registration-fee document kept on 冯一's prepayment account and taken by his cash charge goes
// back onto the account when the charge's settlement is cancelled: the account owes it again.
TEST_F(SettlementCancel, ADocumentACashChargeTookFromAnAccountGoesBackOnIt) {
    testdb::exec("insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (9471, 1, 0, 0, 0, '0');"
                 " insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000,"
                 "                        BRFB00, JFLBMC, CZY000, CZYXM0, YBDJH0)"
                 " values (9471002, 9471, 0, 9471, 5.00, '000000009471', 1, to_char(current_date, 'YYYYMMDD'), '08:10:00',"
                 "         '冯一', 1, '门诊预交金', 1, '演示收费员', '0');"
                 " insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, ZFJE00)"
                 " values (9471002, 1009, 5.00, 1, '挂号诊查', 5, 1, 5.00)");
    testdb::exec("call SP_SF_BRGHXX_ADD000(9471002, 94711, 1, '演示收费员', 2001, null, null)");
    ASSERT_EQ(q("select concat(JZDH00, ':', JFLBID) from SF_BRFY00 where DJH000 = 9471002"), "94711:0");
    ASSERT_EQ(q("select kv_sf_account_owed(9471, 1)::text"), "0.00");
    DialogHook::pushAnswer(true);
    EXPECT_EQ(cancel(94711).Outcome, CancelOutcome::Cancelled) << messages().toStdString();
    EXPECT_EQ(q("select string_agg(concat(DJH000, ':', JZDH00, ':', JFLBID), ',' order by DJH000) from SF_BRFY00"
                " where BRID00 = 9471"),
              "9471001:0:0,9471002:0:1");
    EXPECT_EQ(q("select kv_sf_account_owed(9471, 1)::text"), "5.00") << "the account owes it again";
}

// The settlement number is a number: letters or too many digits are refused before any read.
TEST_F(SettlementCancel, SearchRefusesASettlementNumberThatIsNone) {
    struct Case {
        const char* typed;
        bool refused;
    } cases[] = {{"", false}, {"94711", false}, {"9471a", true}, {"abc", true}, {"123456789012345", true}, {"９４７", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TCancelSearch s;
        s.SettlementNo = QString::fromUtf8(c.typed);
        EXPECT_EQ(!CancelSearchError(s).isEmpty(), c.refused);
    }
    // a blank document counts as no insurance, as "0" does
    TCancelInsurance ins;
    for (const char* d : {"", " ", "0"}) {
        ins.Document = QString::fromUtf8(d);
        EXPECT_FALSE(ins.insured()) << d;
    }
    ins.Document = "DJDEMO0047";
    EXPECT_TRUE(ins.insured());
    EXPECT_EQ(CancelReversalOperation("职工体检"), "体检收费_冲销");
    EXPECT_EQ(CancelReversalOperation("内科"), "门诊收费_冲销");
}

// The insured settlement: reversed at the scheme, its serial on the reversal, the kept reply used;
// with 不发送医保冲销请求 nothing is sent; a blank document sends nothing either.
TEST_F(SettlementCancel, InsuredSettlementIsReversedAtTheScheme) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    scenario("[scenario]\nmode=normal\n");
    DialogHook::pushAnswer(true);
    TCancelResult r = cancel(94731);
    EXPECT_EQ(r.Outcome, CancelOutcome::Cancelled) << messages().toStdString();
    EXPECT_TRUE(r.ReversalSent);
    EXPECT_EQ(ledgerLines(), QStringList({"charge DJDEMO0047 50.00", "reverse DJDEMO0047"}));
    EXPECT_EQ(q("select YBDJH0 from SF_JZB000 where CXJZDH = 94731"), "CX000002") << "the reply's serial";
    EXPECT_EQ(q("select concat(ZT0000, ':', DJLSH0, ':', CXJZDH = (select JZDH00 from SF_JZB000 where CXJZDH = 94731))"
                " from SF_YBCXDJ where CXDJH0 = 'DJDEMO0047'"),
              "2:CX000002:t");
    expectInvariants();

    resetDemoSettlements();
    ledger("charge DJDEMO0047 50.00\n");
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    r = cancel(94731, true);
    EXPECT_EQ(r.Outcome, CancelOutcome::Cancelled);
    EXPECT_FALSE(r.ReversalSent);
    EXPECT_EQ(ledgerLines(), QStringList({"charge DJDEMO0047 50.00"}));
    EXPECT_EQ(q("select YBDJH0 from SF_JZB000 where CXJZDH = 94731"), "DJDEMO0047") << "as the procedure wrote it";

    resetDemoSettlements();
    testdb::exec("update SF_JZB000 set YBDJH0 = '0' where JZDH00 = 94731; update SF_BRFY00 set YBDJH0 = ' ' where DJH000 = 9473001");
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    r = cancel(94731);
    EXPECT_EQ(r.Outcome, CancelOutcome::Cancelled) << messages().toStdString();
    EXPECT_FALSE(r.ReversalSent) << "a blank document is no insured settlement";
    EXPECT_EQ(ledgerLines(), QStringList({"charge DJDEMO0047 50.00"}));
}

// The scheme reversed but the cancellation's unit was lost (its reply kept, state 1): the next press
// completes from the kept reply and sends nothing; a refused reversal writes nothing and is asked
// again next time.
TEST_F(SettlementCancel, AKeptReversalIsNotSentAgain) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    scenario("[scenario]\nmode=refusereversal\n");
    DialogHook::pushAnswer(true);
    const QString before = written(9473);
    EXPECT_EQ(cancel(94731).Outcome, CancelOutcome::Stopped);
    EXPECT_EQ(written(9473), before);
    EXPECT_EQ(q("select count(*) from SF_YBCXDJ"), "0") << "a refused reversal is asked again next time";

    ledger("charge DJDEMO0047 50.00\nreverse DJDEMO0047\n");
    testdb::exec("insert into SF_YBCXDJ (CXDJH0, JZDH00, BRID00, CZLBMC, DJLSH0, ZT0000) values"
                 " ('DJDEMO0047', 94731, 9473, '门诊收费_冲销', 'CX000009', '1')");
    scenario("[scenario]\nmode=normal\n");
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    const TCancelResult r = cancel(94731);
    EXPECT_EQ(r.Outcome, CancelOutcome::Cancelled) << messages().toStdString();
    EXPECT_FALSE(r.ReversalSent);
    EXPECT_EQ(ledgerLines().size(), 2) << "no second reversal";
    EXPECT_EQ(q("select YBDJH0 from SF_JZB000 where CXJZDH = 94731"), "CX000009");
    EXPECT_EQ(q("select ZT0000 from SF_YBCXDJ"), "2");
    expectInvariants();
}

// The reply of a finished reversal stays in the folder until the next request and names no
// document: a reversal asked for the first time sends its request, and one sent before without an
// answer does not take a reply whose serial another reversal kept.
TEST_F(SettlementCancel, AReplyLeftInTheFolderIsNoAnswerToAnotherReversal) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    scenario("[scenario]\nmode=normal\n");
    DialogHook::pushAnswer(true);
    ASSERT_EQ(cancel(94731).Outcome, CancelOutcome::Cancelled) << messages().toStdString();
    const QString earlier = q("select YBDJH0 from SF_JZB000 where CXJZDH = 94731");
    ASSERT_TRUE(QFile::exists(file("reply.txt"))) << "the finished reversal's reply lies in the folder";

    // asked for the first time (another line in the scheme's ledger: the scheme's serial differs)
    resetDemoSettlements();
    ledger("charge DJDEMO0047 50.00\ncharge DJOTHER001 10.00\n");
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    TCancelResult r = cancel(94731);
    EXPECT_EQ(r.Outcome, CancelOutcome::Cancelled) << messages().toStdString();
    EXPECT_TRUE(r.ReversalSent);
    EXPECT_EQ(ledgerLines().value(2), "reverse DJDEMO0047");
    const QString lying = q("select YBDJH0 from SF_JZB000 where CXJZDH = 94731");
    EXPECT_NE(lying, earlier);

    // sent before, never answered; the reply lying there is another document's, kept with it
    resetDemoSettlements();
    ledger("charge DJDEMO0047 50.00\ncharge DJOTHER001 10.00\nreverse DJOTHER001\n");
    testdb::exec(QStringLiteral("insert into SF_YBCXDJ (CXDJH0, JZDH00, BRID00, CZLBMC, DJLSH0, ZT0000) values"
                                " ('DJOTHER001', 94700, 9473, '门诊收费_冲销', '%1', '2'),"
                                " ('DJDEMO0047', 94731, 9473, '门诊收费_冲销', null, '0')")
                     .arg(lying));
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    r = cancel(94731);
    EXPECT_EQ(r.Outcome, CancelOutcome::Cancelled) << messages().toStdString();
    EXPECT_TRUE(r.ReversalSent);
    EXPECT_EQ(ledgerLines().value(3), "reverse DJDEMO0047");
    EXPECT_NE(q("select YBDJH0 from SF_JZB000 where CXJZDH = 94731"), lying);
    expectInvariants();
}

// With the external invoicing system: unreachable, nothing is cancelled; a void it refuses leaves
// the cancellation committed, says so and stays in sf_zrkpqk as failed; a void it takes is logged done.
class CancelWithInvoicing : public SettlementCancel {
protected:
    void SetUp() override {
        SettlementCancel::SetUp();
        saved_ = LoadedParameters;
        kp_.emplace();
        LoadedParameters.SF_SFQYCZPJKPJK = LoadedParameters.SF_QYKPXT = "Y";
        testdb::exec("delete from sf_zrkpqk where jzdh00 between 94711 and 94741");
        kp_->account("CLERK7", "kpuser7", "8801", "s3cret", "1");
    }
    void TearDown() override {
        kp_.reset();
        testdb::exec("delete from sf_zrkpqk where jzdh00 between 94711 and 94741");
        LoadedParameters = saved_;
        SettlementCancel::TearDown();
    }
    void kpScenario(const QByteArray& text) { kp_->scenario("[account]\nuser=kpuser7\npassword=s3cret\naccount=8801\n" + text); }
    QString voids(qint64 settlement) {
        return q(QStringLiteral("select string_agg(concat(pjzt00, cgbz00, ':', pjxh00), ',' order by zrkpid) from sf_zrkpqk"
                                " where jzdh00 = %1").arg(settlement));
    }
    std::optional<InvoicingSimSession> kp_;
    TLoadedParameters saved_;
};

TEST_F(CancelWithInvoicing, AFailedVoidLeavesTheCancellationCommittedAndLogged) {
    kpScenario("[scenario]\nconnect=refuse\n");
    const QString before = written(9472);
    EXPECT_EQ(cancel(94721).Outcome, CancelOutcome::Stopped);
    EXPECT_TRUE(messages().contains("错误:连接开票软件未成功，请检查系统！")) << messages().toStdString();
    EXPECT_EQ(written(9472), before);

    KpDisconnect();
    kpScenario("[scenario]\nvoid=fail\n");
    DialogHook::clear();
    EXPECT_EQ(cancel(94721).Outcome, CancelOutcome::CancelledNotVoided) << messages().toStdString();
    EXPECT_TRUE(messages().contains("提示:开票系统作废票据失败！"));
    EXPECT_FALSE(messages().contains("恭喜"));
    EXPECT_EQ(q("select count(*) from SF_JZB000 where CXJZDH = 94721"), "1") << "the cancellation stays committed";
    EXPECT_EQ(voids(94721), "10:0009470002") << "the failed void waits in the log";

    // 冯一's invoice issued by the system first: its ticket is what the void names
    KpDisconnect();
    kpScenario("[tickets]\nstart=1001\n");
    ASSERT_EQ(KpConnect(), 1);
    KpTransferInvoice("MZ01", KpGetCurrentTicketNo("MZ01"), 1, 94711);
    ASSERT_EQ(q("select PJXH00 from SF_PJSYQK where PJH000 = 94711"), "00001001") << messages().toStdString();
    KpDisconnect();
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    EXPECT_EQ(cancel(94711).Outcome, CancelOutcome::Cancelled) << messages().toStdString();
    EXPECT_EQ(voids(94711), "01:00001001,11:00001001");
    expectInvariants();
}

// The window as a cashier uses it: the settlement number typed, the list and its lines, the
// refused search, the cancel button and the list read again.
TEST_F(SettlementCancel, WindowCancelsTheChosenInvoice) {
    TfrmMZSF_CANCEL_BRJS00 w;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.edCZY000->text(), "演示收费员");
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    w.edCZY000->clear();
    w.edJZDH00->setText("abc");
    QTest::mouseClick(w.BtnQuery, Qt::LeftButton);
    EXPECT_TRUE(messages().contains("提示:票据号只能输入数字!")) << messages().toStdString();
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);

    w.edJZDH00->clear();
    DialogHook::clear();
    QTest::mouseClick(w.BtnQuery, Qt::LeftButton);
    int demo = 0;
    for (const TCancelInvoiceRow& r : w.Rows()) demo += r.PatientId >= 9471 && r.PatientId <= 9474;
    EXPECT_EQ(demo, 4) << "today's four, any cashier's";
    dm().DBHis.commit();
    w.edJZDH00->setText("94721");
    QTest::mouseClick(w.BtnQuery, Qt::LeftButton);
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    EXPECT_EQ(w.DBGrid1->item(0, 4)->text(), "杨二");
    EXPECT_EQ(w.DBGrid2->rowCount(), 2) << "its settlement lines";
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    w.cbYBCX->setChecked(true);
    w.edJZDH00->setText("94721");
    QTest::keyClick(w.edJZDH00, Qt::Key_Return);
    EXPECT_FALSE(w.cbYBCX->isChecked()) << "a new list unchecks it";
    EXPECT_EQ(w.focusWidget(), w.DBGrid1) << "the list takes the focus";
    dm().DBHis.commit();
    SaveWindowShot(w, "kavrel-settlementcancel.png");
    DialogHook::clear();
    QTest::mouseClick(w.BtnPrint, Qt::LeftButton);
    EXPECT_EQ(w.LastResult().Outcome, CancelOutcome::Cancelled) << messages().toStdString();
    EXPECT_EQ(w.DBGrid1->rowCount(), 0) << "the cancelled invoice is gone from the list";
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_EQ(q("select XJYE00::text from SF_BRZHXX where BRID00 = 9472"), "100.00");
    dm().DBHis.commit();
    w.close();
}

// The window on 钟三's insured settlement: the printed invoice's question, the reversal at the
// scheme, the success; then 秦四's of another cashier refused with the list keeping the focus.
TEST_F(SettlementCancel, WindowCancelsAnInsuredSettlementAndRefusesAnotherCashiers) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    scenario("[scenario]\nmode=normal\n");
    TfrmMZSF_CANCEL_BRJS00 w;
    w.show();
    QApplication::processEvents();
    w.edJZDH00->setText("94731");
    QTest::keyClick(w.edJZDH00, Qt::Key_Return);
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    EXPECT_EQ(w.DBGrid1->item(0, 7)->text(), "是");
    dm().DBHis.commit();
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    QTest::mouseClick(w.BtnPrint, Qt::LeftButton);
    EXPECT_EQ(w.LastResult().Outcome, CancelOutcome::Cancelled) << messages().toStdString();
    EXPECT_TRUE(w.LastResult().ReversalSent);
    EXPECT_TRUE(messages().contains("提示:恭喜! 病人结算取消操作成功!"));
    EXPECT_EQ(ledgerLines().last(), "reverse DJDEMO0047");
    dm().DBHis.commit();

    w.edCZY000->clear();
    w.edJZDH00->setText("94741");
    QTest::mouseClick(w.BtnQuery, Qt::LeftButton);
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    EXPECT_EQ(w.DBGrid1->item(0, 6)->text(), "演示挂号员");
    dm().DBHis.commit();
    DialogHook::clear();
    const QString before = written(9474);
    QTest::mouseClick(w.BtnPrint, Qt::LeftButton);
    EXPECT_EQ(w.LastResult().Outcome, CancelOutcome::Stopped);
    EXPECT_TRUE(messages().contains("非法操作:取消结算应该由该发票的结算人结算,您的身份不合法!!")) << messages().toStdString();
    EXPECT_EQ(written(9474), before);
    EXPECT_EQ(w.focusWidget(), w.DBGrid1);
    EXPECT_EQ(w.DBGrid1->rowCount(), 1) << "the refused invoice stays listed";
    dm().DBHis.commit();
    w.close();
}

// A card read narrows the list to its holder; 查询(&U) clears the card and lists every patient's.
// With SF_MZBRQXJSSFYDK "Y" the card edit cannot be typed into.
TEST_F(SettlementCancel, QueryDropsTheCardFilter) {
    auto demoRows = [](const TfrmMZSF_CANCEL_BRJS00& w) {
        int n = 0;
        for (const TCancelInvoiceRow& r : w.Rows()) n += r.PatientId >= 9471 && r.PatientId <= 9474;
        return n;
    };
    {
        TfrmMZSF_CANCEL_BRJS00 w;
        w.show();
        QApplication::processEvents();
        EXPECT_TRUE(w.edICKH00->isEnabled());
        w.edCZY000->clear();
        w.edICKH00->setText("1000007000471");
        w.ListInvoices();
        EXPECT_EQ(demoRows(w), 1);
        EXPECT_EQ(w.Rows().value(0).PatientName, "冯一");
        dm().DBHis.commit();
        QTest::mouseClick(w.BtnQuery, Qt::LeftButton);
        EXPECT_TRUE(w.edICKH00->text().isEmpty());
        EXPECT_EQ(demoRows(w), 4);
        dm().DBHis.commit();
    }
    param("SF_MZBRQXJSSFYDK", "Y");
    TfrmMZSF_CANCEL_BRJS00 w;
    w.show();
    QApplication::processEvents();
    EXPECT_FALSE(w.edICKH00->isEnabled());
}

// 门诊病人取消结算 of the cashier's menu opens the window, its dates today and the cashier's name
// as the operator.
TEST_F(SettlementCancel, OpensFromTheMenu) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    QAction* action = main->ActionByName("Action_FY_CXJS00");
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    QApplication::processEvents();
    QList<TfrmMZSF_CANCEL_BRJS00*> opened;
    for (QMdiSubWindow* w : main->mdiArea()->subWindowList())
        if (auto* c = qobject_cast<TfrmMZSF_CANCEL_BRJS00*>(w->widget())) opened << c;
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0]->windowTitle(), "病人取消结算");
    EXPECT_EQ(opened[0]->edCZRQ00->date(), QDate::currentDate());
    EXPECT_EQ(opened[0]->edCZRQ00_End->date(), QDate::currentDate());
    EXPECT_FALSE(opened[0]->BtnPrint->isEnabled());
    opened[0]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

}  // namespace test_settlementcancel
