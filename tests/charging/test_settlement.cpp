// The account settlement against the demo's 蒋八 (fees today, under the placeholder date and marked
// "999999" on his contract-unit account; 200.00 of prepayment) and 韩九 (30.00, no fees): the fee
// set the window shows and the server settles, the three modes with and without fees, the
// refusals that write nothing, and the window driven as a cashier drives it.
#include "../charging/ewalletdesk.h"
#include "../charging/feeentrydesk.h"
#include "cards/cardreading.h"
#include "dictionaries/patientmarks.h"
#include "foundation/appclock.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "platform/ickdll/ickdll.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/printframe.h"
#include "charging/settlementrules.h"
#include "charging/settlementwindow.h"
#include "reports/cashierreports.h"
#include "accounts/prepaywindow.h"
#include "foundation/db/dbconnection.h"
#include "shell/mainwindow.h"
#include "shell/windowregistry.h"
#include "menusession.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <thread>

namespace test_settlement {

QString today() { return QDate::currentDate().toString("yyyyMMdd"); }

// 蒋八 and 韩九 as the demo has them, and nothing settled for them. Their rows are made again from
// the demo file: earlier tests of this program empty whole tables (patients, movements, cards).
void resetDemoPatients() {
    QFile demo(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/database/demo/hospital_settlement.sql");
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly)) << "KAVREL_SOURCE_DIR names the source tree";
    testdb::exec(QStringLiteral(
        "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 in (9731, 9732));"
        " delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 in (9731, 9732));"
        " delete from SF_JZB000 where BRID00 in (9731, 9732);"
        " delete from SF_PJSYQK where BRID00 in (9731, 9732);"
        " delete from SF_BRJFB0 where BRID00 in (9731, 9732);"
        " delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 in (9731, 9732));"
        " delete from SF_BRFY00 where BRID00 in (9731, 9732);"
        " delete from SF_BRXXB0 where BRID00 in (9731, 9732);"
        " delete from SF_BRZHXX where BRID00 in (9731, 9732);"
        " delete from IC_YWLS00 where ICKH00 in ('1000007000731', '1000007000732');"
        " delete from IC_YHXX00 where BRID00 in (9731, 9732) or ICKH00 in ('1000007000731', '1000007000732');"
        " delete from BM_BRXXB0 where BRID00 in (9731, 9732);"));
    testdb::exec(QString::fromUtf8(demo.readAll()));
    // The demo cashier's books start past any serial earlier tests used without moving the book on.
    testdb::exec(QStringLiteral(
        "update BM_PJLYQK b set PJDQH0 = (select (max(u.PJXH00::numeric) + 1)::text from SF_PJSYQK u"
        "  where u.PJLYID = b.PJLYID and u.PJXH00 ~ '^[0-9]+$')"
        " where b.PJSYR0 = 1 and b.PJDQH0 ~ '^[0-9]+$' and exists (select 1 from SF_PJSYQK u where u.PJLYID = b.PJLYID"
        "  and u.PJXH00 ~ '^[0-9]+$' and u.PJXH00::numeric >= b.PJDQH0::numeric);"
        " update BM_PJLYQK set PJZZH0 = (PJDQH0::numeric + 999)::text where PJSYR0 = 1 and PJDQH0 ~ '^[0-9]+$'"
        "  and PJZZH0 ~ '^[0-9]+$' and PJZZH0::numeric < PJDQH0::numeric + 50"));
    testdb::exec(QStringLiteral(
        "delete from XT_YHCS00 where YGBH00 = 1 and NAME00 in ('SF_SFDYJSD', 'SF_SFDYYJJTK');"
        " insert into XT_YHCS00 (YGBH00, NAME00, VALUE0) values (1, 'SF_SFDYJSD', 'M'), (1, 'SF_SFDYYJJTK', 'N');"));
}

QString q(const QString& sql) { return testdb::scalar(sql); }
// An amount read back, in the form the window shows it ("115.00").
QString amount(const QString& sql) { return Money::fromDbText(testdb::scalar(sql)).toString(2); }

// The money invariants: each settlement's lines sum to its total, the account paid what the
// settlements took in cash, and each balance equals its movements.
void expectInvariants(qint64 patient) {
    EXPECT_EQ(q(QStringLiteral("select count(*) from SF_JZB000 j where BRID00 = %1 and HJJE00 <> "
                               "(select coalesce(sum(XMJE00), 0) from SF_JZMX00 m where m.JZDH00 = j.JZDH00)")
                    .arg(patient)),
              "0");
    EXPECT_EQ(q(QStringLiteral("select count(*) from SF_JZB000 j where BRID00 = %1 and ZFJE00 <> "
                               "(select coalesce(-sum(JFJE00), 0) from SF_BRJFB0 b where b.JZDH00 = j.JZDH00 and b.JFBZ00 = '5')")
                    .arg(patient)),
              "0");
    EXPECT_EQ(amount(QStringLiteral("select ZYE000 - (select sum(JFJE00) from SF_BRJFB0 b where b.BRID00 = a.BRID00 and b.JFLBID = 1) "
                               "from SF_BRZHXX a where a.BRID00 = %1 and a.JFLBID = 1")
                    .arg(patient)),
              "0.00");
}

class Settlement : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.SystemCode = "4";
        LoginSession.DeptId = 2001;
        resetDemoPatients();
        P = LoadSettlementParameters();
    }
    void TearDown() override {
        DialogHook::clear();
        LoginSession = savedSession_;
        resetDemoPatients();
        DbTest::TearDown();
    }
    // The state the window holds for a patient's account, its fee set loaded.
    TSettlementWindowState loaded(qint64 patient, SettleMode mode, const QDate& from = QDate::currentDate().addDays(-40)) {
        TSettlementWindowState s;
        s.PatientId = patient;
        s.AccountCategory = 1;
        EXPECT_TRUE(LoadAccountInto(s));
        s.FromDate = from;
        s.ToDate = QDate::currentDate();
        s.Serial = QStringLiteral("0");
        s.Mode = mode;
        LoadFeeTotals(s);
        dm().DBHis.commit();  // the reads end with the load, as the idle loop ends them
        return s;
    }
    QString messages() const {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.title + u':' + s.text;
        return out.join(u'\n');
    }
    TSettlementParameters P;
    TLoginSession savedSession_;
    testdb::KeptParameters kept_{{"SF_PJHSC0", "SF_ZFJSSFYXQZHTK", "SF_MZJSTSNY", "XT_BRBYKFB"}};
};

// The fee set counts a placeholder-dated fee under the to-date and a "999999" fee wherever it
// stands, once: also when it lies in the account and period already.
TEST_F(Settlement, FeeSetTakesPlaceholderAndMarkedFeesOnce) {
    struct Case {
        const char* what;
        int fromDaysBack, toDaysBack;
        const char* registration;
        const char* markedInSet;  // SQL that moves the marked fee, or empty
        const char* total;
    } cases[] = {
        {"whole period", 40, 0, "0", "", "85.00"},
        {"today only: the placeholder and the marked fee too", 0, 0, "0", "", "85.00"},
        {"up to yesterday: today's X-ray left out", 40, 1, "0", "", "40.00"},
        {"his visit: its fees and the marked one of no visit", 40, 0, "000000009731", "", "85.00"},
        {"another visit: only the fee of no visit", 40, 0, "000000009999", "", "25.00"},
        {"the marked fee inside the set is not counted twice", 40, 0, "0",
         "update SF_BRFY00 set JFLBID = 1, CZRQ00 = to_char(current_date, 'YYYYMMDD') where DJH000 = 9731003", "85.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetDemoPatients();
        if (*c.markedInSet) testdb::exec(QString::fromUtf8(c.markedInSet));
        TSettlementWindowState s = loaded(9731, SettleMode::Keep, QDate::currentDate().addDays(-c.fromDaysBack));
        s.ToDate = QDate::currentDate().addDays(-c.toDaysBack);
        s.ChosenRegistrationNo = QString::fromUtf8(c.registration);
        LoadFeeTotals(s);
        EXPECT_EQ(s.Total.toString(2), c.total);
        Money listed;
        const QList<TInvoiceItemRow> items = LoadInvoiceItems(s);
        ASSERT_FALSE(items.isEmpty());
        EXPECT_EQ(items.first().Name, "合计");
        EXPECT_EQ(items.first().Amount.toString(2), c.total);
        for (int i = 1; i < items.size(); ++i) listed += items[i].Amount;
        EXPECT_EQ(listed.toString(2), c.total);
        Money lines;
        for (const TFeeLineRow& l : LoadFeeLines(s, 0)) lines += l.Amount;
        EXPECT_EQ(lines.toString(2), c.total);
        dm().DBHis.commit();
    }
    // loading wrote nothing: the placeholder date stays until a settlement takes the fee
    EXPECT_EQ(q("select CZRQ00 from SF_BRFY00 where DJH000 = 9731002"), "19990101");
}

// The disease filter of the fee set, as the settlement passes it: one disease's documents, every
// document but another disease's, or the documents of no disease.
TEST_F(Settlement, FeeSetFiltersBySpecialDisease) {
    testdb::exec("insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, SRRQ00, CFZT00, TSBZBH) values"
                 " (9731921, 9731001, 9731, '000000009731', to_char(current_date, 'YYYYMMDD'), '1', 'T01'),"
                 " (9731922, 9731002, 9731, '000000009731', to_char(current_date, 'YYYYMMDD'), '1', 'T02')");
    struct Case {
        const char* filter;
        const char* visitDisease;
        const char* settleDisease;
        const char* arg;
        const char* total;
    } cases[] = {
        {"T01", "", "", "T01", "45.00"},
        {"", "T01", "T01", "t,T01", "70.00"},
        {"", "T01", "", "w,T01", "25.00"},
        {"", "", "", "0", "85.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        TSettlementWindowState s = loaded(9731, SettleMode::Keep);
        s.DiseaseFilter = QString::fromUtf8(c.filter);
        s.SettleDiseaseCode = QString::fromUtf8(c.settleDisease);
        VisitDiseaseCode = QString::fromUtf8(c.visitDisease);
        EXPECT_EQ(FeeSetDiseaseArg(s), c.arg);
        LoadFeeTotals(s);
        EXPECT_EQ(s.Total.toString(2), c.total);
        dm().DBHis.commit();
    }
    VisitDiseaseCode.clear();
    testdb::exec("delete from YF_MZCF00 where CFLSH0 in (9731921, 9731922)");
}

// Each mode, with fees (蒋八) and without (韩九): one settlement or none, the refund, the balance
// left, and the money invariants.
TEST_F(Settlement, ModesSettleAndRefundInOneUnit) {
    struct Case {
        const char* what;
        qint64 patient;
        SettleMode mode;
        const char* held;
        const char* refunded;
        const char* balance;
        const char* settlements;
    } cases[] = {
        {"keep, with fees", 9731, SettleMode::Keep, "0", "0.00", "115.00", "1"},
        {"clear, with fees: the held amount stays", 9731, SettleMode::Clear, "10", "105.00", "10.00", "1"},
        {"card return, with fees: everything back", 9731, SettleMode::ReturnCard, "10", "115.00", "0.00", "1"},
        {"clear, without fees", 9732, SettleMode::Clear, "0", "30.00", "0.00", "0"},
        {"card return, without fees", 9732, SettleMode::ReturnCard, "0", "30.00", "0.00", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetDemoPatients();
        testdb::exec(QStringLiteral("update SF_BRZHXX set TYJE00 = %1 where BRID00 = %2 and JFLBID = 1").arg(c.held).arg(c.patient));
        TSettlementWindowState s = loaded(c.patient, c.mode);
        const bool hasLines = !LoadFeeLines(s, 0).isEmpty();
        dm().DBHis.commit();
        const TSettlementOutcome out = RunSettlementUnit(s, hasLines, P);
        ASSERT_TRUE(out.committed) << messages().toStdString();
        EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
        EXPECT_EQ(out.cashRefund.toString(2), c.refunded);
        EXPECT_EQ(amount(QStringLiteral("select XJYE00 from SF_BRZHXX where BRID00 = %1 and JFLBID = 1").arg(c.patient)), c.balance);
        EXPECT_EQ(q(QStringLiteral("select count(*) from SF_JZB000 where BRID00 = %1").arg(c.patient)), c.settlements);
        if (hasLines) {
            EXPECT_EQ(q("select count(*) from SF_BRFY00 where BRID00 = 9731 and JZDH00 = 0"), "0");
            EXPECT_EQ(q("select CZRQ00 from SF_BRFY00 where DJH000 = 9731002"), today());
            EXPECT_EQ(q(QStringLiteral("select PJXH00 from SF_PJSYQK where PJH000 = (select PJH000 from SF_JZB000 where JZDH00 = %1)")
                            .arg(out.settlementNo)),
                      out.serial);
            EXPECT_FALSE(out.serial.isEmpty());
        }
        expectInvariants(c.patient);
    }
}

// A fee booked at another desk between the load and the press: refused, nothing written.
TEST_F(Settlement, FeeAddedAfterTheLoadIsRefused) {
    TSettlementWindowState s = loaded(9731, SettleMode::Keep);
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID, CZRQ00) values"
                 " (9731009, 9731, 0, 6, '000000009731', 1, to_char(current_date, 'YYYYMMDD'));"
                 " insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, ZFJE00, FPXMID) values (9731009, 1011, 6, 1, '血糖', 6, 15)");
    const TSettlementOutcome out = RunSettlementUnit(s, true, P);
    EXPECT_FALSE(out.committed);
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
    EXPECT_TRUE(messages().contains("病人的未结算费用已发生变化")) << messages().toStdString();
    EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), "0");
    EXPECT_EQ(q("select count(*) from SF_BRFY00 where BRID00 = 9731 and JZDH00 <> 0"), "0");
    EXPECT_EQ(amount("select XJYE00 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), "200.00");
}

// The same press twice (a double click, a second desk with the same screen): one settlement.
TEST_F(Settlement, SettlingTwiceMakesOneSettlement) {
    TSettlementWindowState first = loaded(9731, SettleMode::Keep), second = first;
    ASSERT_TRUE(RunSettlementUnit(first, true, P).committed);
    DialogHook::clear();
    EXPECT_FALSE(RunSettlementUnit(second, true, P).committed);
    EXPECT_TRUE(messages().contains("已发生变化")) << messages().toStdString();
    EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), "1");
    EXPECT_EQ(amount("select XJYE00 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), "115.00");
    expectInvariants(9731);
}

// The settlement, its payment line and its invoice are the session's operator's (the desk is the
// cashier's own role), whatever operator the call names.
TEST_F(Settlement, TheSettlementIsTheSessionsOperatorsWhateverTheCallNames) {
    dm().DBHis.execute(QStringLiteral(
        "DO $$ declare m varchar; s varchar; x1 numeric; x2 numeric; j numeric; d numeric; t numeric; p varchar; begin"
        " CALL SP_SF_BRFY00_JS0000('0', to_char(sysdate()::date - 40, 'YYYYMMDD'), to_char(sysdate(), 'YYYYMMDD'), '0',"
        " '1000007000731', 9731, 1, '蒋八', '男', 1, 85, 0, 0, 85, 0, '0', 0, 0, 85, 9, 'x', 2001, '', '0', '0', 'N', '0',"
        " 'Y', x1, x2, j, d, d, d, d, d, d, d, d, d, d, m, s, t, p);"
        " if coalesce(m, '') <> '' then raise exception '%', m; end if; end $$"));
    dm().DBHis.commit();
    EXPECT_EQ(q("select string_agg(distinct CZY000::text, ',') from SF_JZB000 where BRID00 = 9731"), "1");
    EXPECT_EQ(q("select string_agg(distinct JFCZY0::text, ',') from SF_BRJFB0 where BRID00 = 9731 and JZDH00 ="
                " (select JZDH00 from SF_JZB000 where BRID00 = 9731)"),
              "1");
    expectInvariants(9731);
}

// Two desks press at once: the other desk's settlement holds the account when this one's call
// arrives; it waits for the lock, finds the documents settled when it gets it, and is refused with
// nothing written.
TEST_F(Settlement, TwoDesksPressingAtOnceMakeOneSettlement) {
    TSettlementWindowState mine = loaded(9731, SettleMode::Keep);
    const int myPid = dm().DBHis.backendPid();
    std::atomic<int> stage{0};  // 1: the other desk holds the account; 2: it saw this desk wait; -1: failed
    std::string otherError;
    std::thread other([&] {
        try {
            DbConnection c(QStringLiteral("settle-other-desk"), DbConnection::Mode::Transactional);
            c.open(testdb::params());
            c.begin();
            c.execute(QStringLiteral(
                          "DO $$ declare m varchar; s varchar; x1 numeric; x2 numeric; j numeric; d numeric; t numeric; p varchar; begin"
                          " CALL SP_SF_BRFY00_JS0000('0', to_char(sysdate()::date - 40, 'YYYYMMDD'), to_char(sysdate(), 'YYYYMMDD'), '0',"
                          " '1000007000731', 9731, 1, '蒋八', '男', 1, 85, 0, 0, 85, 0, '0', 0, 0, 85, 1, 'other', 2001, '', '0', '0', 'N',"
                          " '0', 'Y', x1, x2, j, d, d, d, d, d, d, d, d, d, d, m, s, t, p);"
                          " if m <> '' then raise exception '%', m; end if; end $$"),
                      {}, false);
            stage = 1;
            // bounded: this desk's call waits for the account's row lock
            bool waited = false;
            for (int i = 0; i < 3000 && !waited; ++i) {
                const DbResult r =
                    c.execute(QStringLiteral("select count(*)::text from pg_stat_activity where pid = %1 and wait_event_type = 'Lock'").arg(myPid));
                waited = !r.rows.isEmpty() && r.rows.first().value(0).toString() == u"1";
                if (!waited) QThread::msleep(10);
            }
            c.commit();
            c.close();
            stage = waited ? 2 : -1;
        } catch (const std::exception& e) {
            otherError = e.what();
            stage = -1;
        }
    });
    QElapsedTimer t;
    t.start();
    while (stage == 0 && t.elapsed() < 30000) QThread::msleep(5);
    ASSERT_EQ(stage.load(), 1) << otherError;
    const TSettlementOutcome out = RunSettlementUnit(mine, true, P);
    other.join();
    EXPECT_EQ(stage.load(), 2) << "this desk's call waited for the other desk: " << otherError;
    EXPECT_FALSE(out.committed);
    EXPECT_TRUE(messages().contains("病人的未结算费用已发生变化,请刷新后再结算!")) << "the server's refusal: " << messages().toStdString();
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
    EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), "1");
    EXPECT_EQ(q("select CZYXM0 from SF_JZB000 where BRID00 = 9731"), "other");
    EXPECT_EQ(amount("select XJYE00 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), "115.00");
    expectInvariants(9731);
}

// What the settle button refuses before anything else, and the server's own refusals of the same.
TEST_F(Settlement, BadInputIsRefusedWithNothingWritten) {
    const QDate d = QDate::currentDate();
    struct Case {
        const char* what;
        QString registration, serial;
        QDate from, to;
        const char* numbering;
        const char* message;
    } cases[] = {
        {"registration over 12", "0000000097310", "0", d, d, "1", "挂号号不能超过12位!"},
        {"from after to", "", "0", d, d.addDays(-1), "1", "开始日期不能大于结束日期!"},
        {"to after today", "", "0", d, d.addDays(1), "1", "结束日期不能大于当前日期!"},
        {"blank serial", "", " ", d, d, "1", "请输入票据号!"},
        {"serial of letters", "", "12AB", d, d, "0", "发票号12AB不合法,只能是数字"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSettlementWindowState s;
        s.RegistrationNo = c.registration;
        s.Serial = c.serial;
        s.FromDate = c.from;
        s.ToDate = c.to;
        TSettlementParameters p = P;
        p.SF_PJHSC0 = QString::fromUtf8(c.numbering);
        EXPECT_EQ(SettlementInputError(s, p, d), QString::fromUtf8(c.message));
    }
    // the server refuses the same without the window's checks
    const Case server[] = {
        {"to after today", "0", "0", d, d.addDays(1), "1", "结束日期不能大于当前日期!"},
        {"from after to", "0", "0", d, d.addDays(-1), "1", "开始日期不能大于结束日期!"},
        {"registration over 12", "0000000097310", "0", d, d, "1", "挂号号不能超过12位!"},
        {"serial of letters", "0", "12AB", d.addDays(-40), d, "0", "不合法,只能是数字"},
        {"serial used already", "0", "USED", d.addDays(-40), d, "0", "已经使用过"},
    };
    for (const Case& c : server) {
        SCOPED_TRACE(c.what);
        resetDemoPatients();
        testdb::exec(QStringLiteral("update XT_XTCS00 set VALUE0 = '%1' where NAME00 = 'SF_PJHSC0'").arg(c.numbering));
        TSettlementWindowState s = loaded(9731, SettleMode::Keep);
        s.ChosenRegistrationNo = c.registration;
        s.FromDate = c.from;
        s.ToDate = c.to;
        s.Serial = c.serial;
        if (s.Serial == u"USED") {
            // the next paper of the cashier's book, spoilt already
            s.Serial = q("select PJDQH0 from BM_PJLYQK where PJSYR0 = 1 and PJLXBM = 1 and SYBZ00 = 'Y' order by PJLYID limit 1");
            testdb::exec(QStringLiteral("insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, PJLYID, BRID00, PJZT00) select 7999999999, 1,"
                                        " PJDQH0, PJLYID, 9731, '1' from BM_PJLYQK where PJSYR0 = 1 and PJLXBM = 1 and SYBZ00 = 'Y'"
                                        " order by PJLYID limit 1"));
            testdb::exec("call kv_pj_complete_papers()");
        }
        PrintFormalInvoiceFlag = QStringLiteral("Y");
        DialogHook::clear();
        EXPECT_FALSE(RunSettlementUnit(s, true, P).committed);
        EXPECT_TRUE(messages().contains(QString::fromUtf8(c.message))) << messages().toStdString();
        EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
        EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), "0");
        EXPECT_EQ(amount("select XJYE00 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), "200.00");
    }
    testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'");
    PrintFormalInvoiceFlag = QStringLiteral("N");
}

// The e-wallet amount fee entry handed over is credited and taken from the card in the
// settlement's unit; a card that refuses leaves neither the credit nor the settlement.
TEST_F(Settlement, EWalletTopUpGoesWithTheSettlement) {
    ewalletdesk::SimulatedWallet card;
    const QByteArray& wallet = ewalletdesk::kWallet;
    struct Case {
        const char* what;
        QByteArray scenario;
        bool committed;
        const char* balance;
        const char* walletRows;
    } cases[] = {
        {"the card pays", wallet, true, "135.00", "1"},
        {"the card refuses", wallet + "error=22\n", false, "200.00", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetDemoPatients();
        testdb::exec("delete from SF_DZQBLS where BRID00 = 9731; delete from SF_DZQBDJ where BRID00 = 9731");
        card.scenario(c.scenario);
        DialogHook::clear();
        TSettlementWindowState s = loaded(9731, SettleMode::Keep);
        s.BalanceBeforeCharge = Money::fromYuan(220);  // the charge took 20.00 of what the card brings
        s.EWalletTopUpRequest = Money::fromYuan(20);
        const TSettlementOutcome out = RunSettlementUnit(s, true, P);
        EXPECT_EQ(out.committed, c.committed) << messages().toStdString();
        EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
        EXPECT_EQ(amount("select ZYE000 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), c.balance);
        EXPECT_EQ(q("select count(*) from SF_BRJFB0 where BRID00 = 9731 and ZFFS00 = 18"), c.walletRows);
        EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), c.committed ? "1" : "0");
        if (c.committed) {
            EXPECT_EQ(q("select count(*) from SF_BRJFB0 where BRID00 = 9731 and ZFFS00 = 18 and JZDH00 = " +
                        QString::number(out.settlementNo)),
                      "1");
            EXPECT_FALSE(QFile::exists(LoginIniSettings.EWalletLogDir + "Dzqbrz.ini"));
        }
        expectInvariants(9731);
    }
    testdb::exec("delete from SF_DZQBLS where BRID00 = 9731; delete from SF_DZQBDJ where BRID00 = 9731");
}

// A card goes back only when no other account of the patient still has fees to settle.
TEST_F(Settlement, CardReturnWaitsForTheOtherAccounts) {
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID, CZRQ00) values"
                 " (9731008, 9731, 0, 8.5, '0', 4, to_char(current_date, 'YYYYMMDD'));"
                 " insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, ZFJE00, FPXMID) values (9731008, 1008, 8.5, 1, '尿常规', 8.5, 15)");
    TSettlementWindowState s = loaded(9731, SettleMode::ReturnCard);
    EXPECT_FALSE(RunSettlementUnit(s, true, P).committed);
    EXPECT_TRUE(messages().contains("该病人还有其它账户未结,请先结清其它账户后,再退卡!")) << messages().toStdString();
    EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), "0");
    EXPECT_EQ(amount("select XJYE00 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), "200.00");
    s.Mode = SettleMode::Clear;  // a clearing leaves the other account alone
    DialogHook::clear();
    EXPECT_TRUE(RunSettlementUnit(s, true, P).committed) << messages().toStdString();
}

// The hospital card handed back with the balance is the card business's return: its journal row is
// written in the settlement's unit, so the card statistics count it among the cards taken back; a
// settlement that is refused leaves neither the return nor its row.
TEST_F(Settlement, CardReturnIsCountedAmongTheCardsTakenBack) {
    const auto takenBack = [] {
        TfrmMZSF_ICKH00_QKTJ00 w;
        w.SetUpDefaults();
        w.edFromDate->setDate(QDate::currentDate());
        w.edToDate->setDate(QDate::currentDate());
        if (w.edFromTime) w.edFromTime->setTime(QTime(0, 0, 0));
        if (w.edToTime) w.edToTime->setTime(QTime(23, 59, 59));
        w.picker->setText(QStringLiteral("演示收费员"));
        w.BtnQuery->click();
        const TGridQuery& r = *w.qryResult;
        return r.RecordCount() == 0 ? 0 : r.Field(0, r.FieldIndex(QStringLiteral("HSSL"))).AsString().toInt();
    };
    const int before = takenBack();
    DialogHook::clear();
    testdb::exec("update SF_BRZHXX set SFDJ00 = '1' where BRID00 = 9731 and JFLBID = 1");  // the refund refused
    TSettlementWindowState refused = loaded(9731, SettleMode::ReturnCard);
    refused.CardNo = QStringLiteral("1000007000731");
    EXPECT_FALSE(RunSettlementUnit(refused, true, P).committed);
    EXPECT_EQ(q("select ZT0000 from IC_YHXX00 where ICKH00 = '1000007000731'"), "1");
    EXPECT_EQ(q("select count(*) from IC_YWLS00 where ICKH00 = '1000007000731'"), "0");
    testdb::exec("update SF_BRZHXX set SFDJ00 = '0' where BRID00 = 9731 and JFLBID = 1");
    DialogHook::clear();
    TSettlementWindowState s = loaded(9731, SettleMode::ReturnCard);
    s.CardNo = QStringLiteral(" 1000007000731 ");
    ASSERT_TRUE(RunSettlementUnit(s, true, P).committed) << messages().toStdString();
    EXPECT_EQ(q("select ZT0000 from IC_YHXX00 where ICKH00 = '1000007000731'"), "3");
    EXPECT_EQ(q("select string_agg(concat(YWCZ00, ':', BRID00, ':', YGBH00, ':', FSJE00, ':', CZRQ00), ',') from IC_YWLS00"
                " where ICKH00 = '1000007000731'"),
              "C:9731:1:0.00:" + QDate::currentDate().toString("yyyyMMdd"));
    EXPECT_EQ(takenBack(), before + 1);
    expectInvariants(9731);
}

// A refund the account refuses undoes the settlement with it: the unit is whole or absent.
TEST_F(Settlement, RefusedRefundUndoesTheSettlement) {
    testdb::exec("update SF_BRZHXX set SFDJ00 = '1' where BRID00 = 9731 and JFLBID = 1");
    TSettlementWindowState s = loaded(9731, SettleMode::ReturnCard);
    const TSettlementOutcome out = RunSettlementUnit(s, true, P);
    EXPECT_FALSE(out.committed);
    EXPECT_TRUE(messages().contains("病人退款操作失败,请稍侯再试!")) << messages().toStdString();
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
    EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), "0");
    EXPECT_EQ(q("select count(*) from SF_BRFY00 where BRID00 = 9731 and JZDH00 <> 0"), "0");
    EXPECT_EQ(amount("select XJYE00 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), "200.00");
}

// The prescriptions and orders still open on the patient, and the reaction the parameter asks for.
TEST_F(Settlement, PendingPrescriptionsAskOrRefuseAClearing) {
    testdb::exec("insert into BM_YPLB00 (LBBH00, LBMC00) values ('1', '西药') on conflict do nothing;"
                 " insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, SRRQ00, CFZT00, YPDLBH) values"
                 " (9731901, 0, 9731, '000000009731', to_char(current_date, 'YYYYMMDD'), '0', '1')");
    const TPendingTexts t = PendingItemTexts(9731, P);
    const QString day = QDate::currentDate().toString("MM月dd日");
    EXPECT_EQ(t.Warning, "有未记帐的处方:" + day + "西药处方,(挂号日期:" + day + ",挂号号:000000009731);\r");
    EXPECT_TRUE(t.Blocking.isEmpty());
    struct Case {
        const char* reaction;
        bool clearing;
        QVariant answer;
        bool goesOn;
        const char* shown;
    } cases[] = {
        {"N", true, {}, false, "该病人还有有未记帐的处方:"},
        {"Y", true, true, true, "该病人有未记帐的处方:"},
        {"Y", true, false, false, "是否继续?"},
        {"N", false, {}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reaction) + (c.clearing ? " clearing" : " keeping"));
        DialogHook::clear();
        if (c.answer.isValid()) DialogHook::pushAnswer(c.answer);
        TSettlementParameters p = P;
        p.SF_SFKYQZTKCZ = QString::fromUtf8(c.reaction);
        EXPECT_EQ(AcceptPendingItems(t, p, c.clearing), c.goesOn);
        if (*c.shown) {
            EXPECT_TRUE(messages().contains(QString::fromUtf8(c.shown))) << messages().toStdString();
        } else {
            EXPECT_TRUE(DialogHook::shown().isEmpty());
        }
    }
    // the second look inside the settlement, over every date
    struct Second {
        SettleMode mode;
        const char* reaction;
        QVariant answer;
        bool goesOn;
        const char* shown;
    } second[] = {
        {SettleMode::ReturnCard, "N", {}, false, "该病人还有未记账的处方,然后再进行退卡操作"},
        {SettleMode::Keep, "N", true, true, "该病人还有未记账的处方,,是否要结算!"},
        {SettleMode::Keep, "N", false, false, "是否要结算!"},
    };
    for (const Second& c : second) {
        SCOPED_TRACE(std::string(c.reaction) + " " + SettleModeName(c.mode).toStdString());
        DialogHook::clear();
        if (c.answer.isValid()) DialogHook::pushAnswer(c.answer);
        TSettlementParameters p = P;
        p.SF_SFKYQZTKCZ = QString::fromUtf8(c.reaction);
        EXPECT_EQ(AcceptPendingBeforeSettling(9731, c.mode, p), c.goesOn);
        EXPECT_TRUE(messages().contains(QString::fromUtf8(c.shown))) << messages().toStdString();
    }
    dm().DBHis.commit();
    testdb::exec("delete from YF_MZCF00 where CFLSH0 = 9731901");
}

// A citizen card given back: the data centre's new number asked once, its request kept on the
// short connection; a refusal leaves the settlement undone, an answer kept from an earlier try is
// used without asking again.
TEST_F(Settlement, CitizenCardReturnAsksTheCentreOnce) {
    TempFolder dir;
    const QString savedFolder = ProgramFolder();
    SetProgramFolder(dir.path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_BIN_DIR "/libSMK_DLL.so"), dir.file("libSMK_DLL.so")));
    struct Case {
        const char* what;
        const char* service;
        const char* keptAnswer;  // a pending row answered before, or empty
        bool committed;
        const char* cards;       // the card rows afterwards
        bool asked;
    } cases[] = {
        {"the centre answers", "[service]\nssid=PTYBPT97310002\n", "", true, "PTYBPT97310001:0:0,PTYBPT97310002:1:0", true},
        {"the centre refuses", "[service]\nssid=error:卡号不存在\n", "", false, "PTYBPT97310001:1:0", true},
        {"an answer kept from before", "[service]\nssid=PTYBPT97319999\n", "PTYBPT97310003", true,
         "PTYBPT97310001:0:0,PTYBPT97310003:1:0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetDemoPatients();
        testdb::exec("delete from SF_SMKTKDJ where BRID00 = 9731;"
                     " delete from IC_YHXX00 where ICKH00 like 'PTYBPT9731%';"
                     " insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, BRID00, ICKLB0) values"
                     " ('PTYBPT97310001', 'PTYBPT97310001', 'SMK', '1', 9731, '0')");
        if (*c.keptAnswer)
            testdb::exec(QStringLiteral("insert into SF_SMKTKDJ (ICKH00, BRID00, XKH000, ZT0000) values ('PTYBPT97310001', 9731, '%1', '1')")
                             .arg(c.keptAnswer));
        dir.write("smk-sim.ini", c.service);
        QFile::remove(dir.file("smk-sim.log"));
        DialogHook::clear();
        TSettlementWindowState s = loaded(9731, SettleMode::ReturnCard);
        s.CardNo = QStringLiteral("PTYBPT97310001");
        const TSettlementOutcome out = RunSettlementUnit(s, true, P);
        EXPECT_EQ(out.committed, c.committed) << messages().toStdString();
        EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
        EXPECT_EQ(q("select string_agg(concat(ICKH00, ':', ZT0000, ':', ICKLB0), ',' order by ICKH00) from IC_YHXX00"
                    " where ICKH00 like 'PTYBPT9731%'"),
                  c.cards);
        EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), c.committed ? "1" : "0");
        EXPECT_EQ(QFile::exists(dir.file("smk-sim.log")), c.asked);
        EXPECT_EQ(q("select coalesce(max(ZT0000), '') from SF_SMKTKDJ where ICKH00 = 'PTYBPT97310001'"), c.committed ? "2" : "");
        if (!c.committed) {
            EXPECT_TRUE(messages().contains("提交数据中心失败，请重试！")) << messages().toStdString();
        }
    }
    testdb::exec("delete from SF_SMKTKDJ where BRID00 = 9731; delete from IC_YHXX00 where ICKH00 like 'PTYBPT9731%'");
    SetProgramFolder(savedFolder);
}

// A return sent to the data centre whose answer never came: asked again only while the centre still
// holds the old number; once it holds it no more, nothing is sent and the settlement waits.
TEST_F(Settlement, CitizenCardRequestLeftUnansweredIsNotSentTwice) {
    TempFolder dir;
    const QString savedFolder = ProgramFolder();
    SetProgramFolder(dir.path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_BIN_DIR "/libSMK_DLL.so"), dir.file("libSMK_DLL.so")));
    struct Case {
        const char* what;
        bool centreHoldsIt;
        bool committed;
        const char* log;  // the calls the centre saw
    } cases[] = {
        {"the centre still holds the old number: sent now", true, true, "PWebGetFullBrxx PT97310001|PWebChangeSSID PT97310001 "},
        {"the centre changed it already: nothing sent", false, false, "PWebGetFullBrxx PT97310001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetDemoPatients();
        testdb::exec("delete from SF_SMKTKDJ where BRID00 = 9731;"
                     " delete from IC_YHXX00 where ICKH00 like 'PTYBPT9731%';"
                     " insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, BRID00, ICKLB0) values"
                     " ('PTYBPT97310001', 'PTYBPT97310001', 'SMK', '1', 9731, '0');"
                     " insert into SF_SMKTKDJ (ICKH00, BRID00, ZT0000) values ('PTYBPT97310001', 9731, '0')");
        dir.write("smk-sim.ini", "[service]\nssid=PTYBPT97310002\n");
        dir.write("smk-sim-records.txt", c.centreHoldsIt ? QByteArray("PT97310001\tJiang\n") : QByteArray());
        QFile::remove(dir.file("smk-sim.log"));
        DialogHook::clear();
        TSettlementWindowState s = loaded(9731, SettleMode::ReturnCard);
        s.CardNo = QStringLiteral("PTYBPT97310001");
        const TSettlementOutcome out = RunSettlementUnit(s, true, P);
        EXPECT_EQ(out.committed, c.committed) << messages().toStdString();
        EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
        QFile log(dir.file("smk-sim.log"));
        QStringList calls;
        if (log.open(QIODevice::ReadOnly))
            for (const QByteArray& line : log.readAll().split('\n'))
                if (!line.isEmpty()) calls << QString::fromUtf8(line);
        EXPECT_EQ(calls.join(u'|'), c.log);
        EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), c.committed ? "1" : "0");
        EXPECT_EQ(q("select coalesce(max(ZT0000), '') from SF_SMKTKDJ where ICKH00 = 'PTYBPT97310001'"), c.committed ? "2" : "0");
        if (!c.committed) {
            EXPECT_TRUE(messages().contains("未收到数据中心的回复")) << messages().toStdString();
            EXPECT_EQ(amount("select XJYE00 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), "200.00");
        }
    }
    testdb::exec("delete from SF_SMKTKDJ where BRID00 = 9731; delete from IC_YHXX00 where ICKH00 like 'PTYBPT9731%'");
    SetProgramFolder(savedFolder);
}

// The orders ordered or begun but not carried out (the second look of SF_SFTSWF "Y"): named by item
// and the department that carries them out, or the ordering department when none is set up, with
// their dates on a card return; the class named is the last one's.
TEST_F(Settlement, UnexecutedOrdersAreNamedBeforeSettling) {
    auto cleanup = [] {
        testdb::exec("delete from YJ_YW0000 where YJDJH0 in (9731601, 9731602, 9731603);"
                     " delete from XT_KSZXXM where ZLXMID in (973161, 973162);"
                     " delete from BM_ZLZD00 where ZLXMID in (973160, 973161, 973162);"
                     " delete from BM_BMBM00 where BMBH00 = 9731");
    };
    cleanup();
    testdb::exec("insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BMXZ00) values (9731, '超声科', '001', '5');"
                 " insert into BM_ZLZD00 (ZLXMID, ZLXMJC, LBBZ00, LBBH00) values (973160, '超声检查', 1, null),"
                 " (973161, '腹部B超', 0, 973160), (973162, '心脏彩超', 0, 973160);"
                 " insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, MZZYBZ, ZLXMJC, KDRQ00, KDYS00, KDKS00, YJKS00, SFDJH0, XMZT00, ZLXMID)"
                 " values (9731601, 9731, '000000009731', '0', '腹部B超', to_char(current_date, 'YYYYMMDD'), 701, 2001, 9731, 9731001, '1', 973161),"
                 " (9731602, 9731, '000000009731', '0', '心脏彩超', to_char(current_date, 'YYYYMMDD'), 701, 2001, 9731, 9731001, '2', 973162)");
    const QString md = QDate::currentDate().toString("MM月dd日");
    struct Case {
        const char* what;
        bool carriedOut;  // the items' department is set up in XT_KSZXXM
        SettleMode mode;
        QString shown;
    } cases[] = {
        {"the department that carries them out", true, SettleMode::Keep,
         "结算确认:该病人还有在心脏彩超、超声科,腹部B超、超声科,有未执行的超声检查医技项目,请找相关医生解决,是否要结算!"},
        {"no department set up: the ordering one", false, SettleMode::Keep,
         "结算确认:该病人还有在心脏彩超、内科门诊,腹部B超、内科门诊,有未执行的超声检查医技项目,请找相关医生解决,是否要结算!"},
        {"a card return names the dates", true, SettleMode::ReturnCard,
         "提示:该病人还有在" + md + "心脏彩超、超声科," + md + "腹部B超、超声科,有未执行的超声检查医技项目,请找相关医生解决然后再进行退卡操作"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testdb::exec("delete from XT_KSZXXM where ZLXMID in (973161, 973162)");
        if (c.carriedOut) testdb::exec("insert into XT_KSZXXM (ZLXMID, ZXKSBH) values (973161, 9731), (973162, 9731)");
        DialogHook::clear();
        DialogHook::pushAnswer(false);
        EXPECT_FALSE(AcceptPendingBeforeSettling(9731, c.mode, P));
        EXPECT_EQ(messages(), c.shown);
        dm().DBHis.commit();
    }
    // the same ultrasound ordered at another visit the same day: counted with this one, and left out
    // when the window shows a registration
    testdb::exec("insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, MZZYBZ, ZLXMJC, KDRQ00, KDYS00, KDKS00, YJKS00, SFDJH0, XMZT00, ZLXMID)"
                 " values (9731603, 9731, '000000009732', '0', '腹部B超', to_char(current_date, 'YYYYMMDD'), 701, 2001, 9731, 0, '1', 973161)");
    const struct {
        const char* what;
        QString registration, shown;
    } visits[] = {
        {"no registration shown: one entry per item", QString(),
         "结算确认:该病人还有在心脏彩超、超声科,腹部B超、超声科,有未执行的超声检查医技项目,请找相关医生解决,是否要结算!"},
        {"the other visit shown: its order only", QStringLiteral("000000009732"),
         "结算确认:该病人还有在腹部B超、超声科,有未执行的超声检查医技项目,请找相关医生解决,是否要结算!"},
    };
    for (const auto& v : visits) {
        SCOPED_TRACE(v.what);
        DialogHook::clear();
        DialogHook::pushAnswer(false);
        EXPECT_FALSE(AcceptPendingBeforeSettling(9731, SettleMode::Keep, P, v.registration));
        EXPECT_EQ(messages(), v.shown);
        dm().DBHis.commit();
    }
    testdb::exec("delete from YJ_YW0000 where YJDJH0 = 9731603");
    // carried out: nothing to name
    testdb::exec("update YJ_YW0000 set XMZT00 = '3' where YJDJH0 in (9731601, 9731602)");
    DialogHook::clear();
    EXPECT_TRUE(AcceptPendingBeforeSettling(9731, SettleMode::Keep, P));
    EXPECT_EQ(messages(), "");
    dm().DBHis.commit();
    cleanup();
}

// An insured patient with 不发送医保 checked settles as self-paid, without the scheme.
TEST_F(Settlement, InsuredPatientWithoutTheExchangeSettlesAsSelfPay) {
    // the insured branch itself runs against the scheme's simulator (test_settlementinsured.cpp)
    testdb::exec("update BM_BRXXB0 set YBID00 = 'YB9731' where BRID00 = 9731");
    TSettlementWindowState s = loaded(9731, SettleMode::Keep);
    ASSERT_TRUE(s.insured());
    s.NoInsurance = true;
    EXPECT_TRUE(RunSettlementUnit(s, true, P).committed) << messages().toStdString();
    EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731 and coalesce(YBDJH0, '0') = '0'"), "1");
    testdb::exec("update BM_BRXXB0 set YBID00 = null where BRID00 = 9731");
}

// A site that settles medical-aid patients (fee class 22) without an invoice serial passes "0"
// whatever the desk typed; elsewhere the typed serial is the server's to refuse.
TEST_F(Settlement, MedicalAidSiteSettlesWithoutASerial) {
    testdb::exec("update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'SF_PJHSC0'");
    PrintFormalInvoiceFlag = QStringLiteral("Y");
    for (const bool site : {false, true}) {
        SCOPED_TRACE(site ? "site omits the serial" : "serial sent");
        resetDemoPatients();
        DialogHook::clear();
        SettlementSites.OmitsInvoiceSerialForMedicalAid = site;
        TSettlementWindowState s = loaded(9731, SettleMode::Keep);
        s.FeeCategory = 22;
        s.Serial = QStringLiteral("12AB");
        EXPECT_EQ(RunSettlementUnit(s, true, P).committed, site) << messages().toStdString();
        EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), site ? "1" : "0");
    }
    SettlementSites = TSettlementSites{};
    PrintFormalInvoiceFlag = QStringLiteral("N");
    testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'");
}

// The window as the cashier works it.
class SettlementWindow : public Settlement {
protected:
    QPointer<TfrmMZSF_FYJS00> open(qint64 patient, QList<QPair<QString, QString>> extra = {}) {
        TWindowRequest r;
        r.className = QStringLiteral("TfrmMZSF_FYJS00");
        r.args = {{QStringLiteral("SetAccountCategory"), QStringLiteral("1")}};
        r.args << extra;
        if (patient) r.args << QPair<QString, QString>{QStringLiteral("LoadPatient"), QString::number(patient)};
        DialogHook::pushAnswer(false);  // not only today's fees
        auto* w = qobject_cast<TfrmMZSF_FYJS00*>(CreateRegisteredWindow(r));
        dm().DBHis.commit();
        return w;
    }
    // The window opened on the patient and settled from the button, the question answered yes:
    // true once it has closed itself.
    bool settledFromTheButton(qint64 patient) {
        QPointer<TfrmMZSF_FYJS00> w = open(patient);
        if (!w) return false;
        DialogHook::pushAnswer(true);
        QTest::mouseClick(w->BtnConfirm, Qt::LeftButton);
        return QTest::qWaitFor([&] { return !w; }, 5000);
    }
    QStringList column(QTableWidget* g, int col) {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r) out << (g->item(r, col) ? g->item(r, col)->text() : QString());
        return out;
    }
};

TEST_F(SettlementWindow, ShowsTheAccountsFeesByInvoiceItem) {
    QPointer<TfrmMZSF_FYJS00> w = open(9731);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "门诊病人费用结算,类别:自费");  // the patient's kind
    DialogHook::pushAnswer(false);
    w->LoadPatient(9732);  // the next patient's kind replaces it
    EXPECT_EQ(w->windowTitle(), "门诊病人费用结算,类别:自费");
    DialogHook::pushAnswer(false);
    w->LoadPatient(9731);
    EXPECT_EQ(w->edBRXM00->text(), "蒋八");
    EXPECT_EQ(w->edXJYE00->text(), "200.00");
    EXPECT_EQ(column(w->DBGrid1, 0), (QStringList{"合计", "检查费", "化验费"}));
    EXPECT_EQ(column(w->DBGrid1, 1), (QStringList{"85.00", "70.00", "15.00"}));
    EXPECT_EQ(w->DBGridEh1->rowCount(), 3);
    EXPECT_EQ(w->edHJJE00->text(), "85.00");
    EXPECT_TRUE(w->BtnConfirm->isEnabled());
    w->DBGrid1->setCurrentCell(2, 0);
    EXPECT_EQ(column(w->DBGridEh1, 0), QStringList{"血常规"});
    EXPECT_EQ(column(w->DBGridEh1, 5), QStringList{today()});  // the placeholder shows as the to-date
    SaveWindowShot(*w, "settlement-window.png");
    w->close();
    EXPECT_EQ(q("select CZRQ00 from SF_BRFY00 where DJH000 = 9731002"), "19990101");
}

TEST_F(SettlementWindow, NothingToSettleKeepsTheButtonOffUntilAClearing) {
    QPointer<TfrmMZSF_FYJS00> w = open(9732);
    ASSERT_TRUE(w);
    EXPECT_TRUE(messages().contains("该病人没有未结算的费用信息!")) << messages().toStdString();
    EXPECT_EQ(column(w->DBGrid1, 0), QStringList{"合计"});
    EXPECT_FALSE(w->BtnConfirm->isEnabled());
    w->ckJS_QZ->setChecked(true);
    EXPECT_TRUE(w->BtnConfirm->isEnabled());
    w->close();
}

// The demo as loaded lets 蒋八 hand his card back with the balance (the README's card return).
TEST_F(SettlementWindow, TheDemoOffersTheCardReturn) {
    EXPECT_EQ(q("select VALUE0 from XT_XTCS00 where NAME00 = 'SF_ZFJSSFYXQZHTK'"), "Y");
    QPointer<TfrmMZSF_FYJS00> w = open(9731);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->ckJS_TuiKa->isEnabled());
    w->close();
}

// Each mode pressed through the button, with and without fees.
TEST_F(SettlementWindow, EachModeFromTheButton) {
    testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_ZFJSSFYXQZHTK';"
                 " insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_ZFJSSFYXQZHTK', 'Y')");
    struct Case {
        const char* what;
        qint64 patient;
        const char* radio;
        const char* balance;
        const char* settlements;
    } cases[] = {
        {"keep, with fees", 9731, "ckJS", "115.00", "1"},
        {"clear, with fees", 9731, "ckJS_QZ", "0.00", "1"},
        {"card return, with fees", 9731, "ckJS_TuiKa", "0.00", "1"},
        {"clear, without fees", 9732, "ckJS_QZ", "0.00", "0"},
        {"card return, without fees", 9732, "ckJS_TuiKa", "0.00", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetDemoPatients();
        DialogHook::clear();
        QPointer<TfrmMZSF_FYJS00> w = open(c.patient);
        ASSERT_TRUE(w);
        auto* radio = w->findChild<QRadioButton*>(c.radio);
        ASSERT_TRUE(radio && radio->isEnabled());
        radio->setChecked(true);
        ASSERT_TRUE(w->BtnConfirm->isEnabled());
        DialogHook::pushAnswer(true);  // 确定要对病人进行...吗?
        QTest::mouseClick(w->BtnConfirm, Qt::LeftButton);
        QTRY_VERIFY(!w);  // the window closes after its settlement
        EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
        EXPECT_EQ(amount(QStringLiteral("select XJYE00 from SF_BRZHXX where BRID00 = %1 and JFLBID = 1").arg(c.patient)), c.balance)
            << messages().toStdString();
        EXPECT_EQ(q(QStringLiteral("select count(*) from SF_JZB000 where BRID00 = %1").arg(c.patient)), c.settlements);
        expectInvariants(c.patient);
    }
}

// Two windows on the same account (two desks, or one desk's window opened twice): the first press
// settles, the second is refused with nothing written and its window stays.
TEST_F(SettlementWindow, TheSecondWindowsPressSettlesNothing) {
    QPointer<TfrmMZSF_FYJS00> first = open(9731), second = open(9731);
    ASSERT_TRUE(first && second);
    DialogHook::pushAnswer(true);
    QTest::mouseClick(first->BtnConfirm, Qt::LeftButton);
    QTRY_VERIFY(!first);
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    QTest::mouseClick(second->BtnConfirm, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(second);
    // in one program the second window's own look at the totals already finds them changed (the
    // server's refusal of the same is TwoDesksPressingAtOnceMakeOneSettlement)
    EXPECT_TRUE(messages().startsWith("提示:病人的未结算费用已发生变化,请核对后再结算!")) << messages().toStdString();
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
    EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), "1");
    EXPECT_EQ(amount("select XJYE00 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), "115.00");
    expectInvariants(9731);
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The window as fee entry opens it after an account charge that took 20.00 from the e-wallet:
// the patient first, then its balance before the charge and the amount.
QPointer<TfrmMZSF_FYJS00> openAfterWalletCharge() {
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_FYJS00");
    r.args = {{QStringLiteral("SetAccountCategory"), QStringLiteral("1")}, {QStringLiteral("LoadPatient"), QStringLiteral("9731")},
              {QStringLiteral("PrepayBalanceBefore"), QStringLiteral("220.00")}, {QStringLiteral("TopUpFromEWallet"), QStringLiteral("20.00")}};
    DialogHook::pushAnswer(false);  // not only today's fees
    return qobject_cast<TfrmMZSF_FYJS00*>(CreateRegisteredWindow(r));
}

// Fee entry lowered the stop limit by the e-wallet amount for its charge and committed it: the
// window gives it back at once, so that closing it without settling leaves the limit as it was.
// Fee entry's hold of the stop limit, committed with its charge on this desk's session.
void holdStopLimitAsFeeEntry(qint64 patient, int yuan) {
    HoldStopLimit(patient, Money::fromYuan(yuan));
    ExecSql(QStringLiteral("Commit"));
}

TEST_F(SettlementWindow, TheStopLimitComesBackWhenTheWindowIsClosed) {
    testdb::exec("update SF_BRZHXX set TYJE00 = 5 where BRID00 = 9731 and JFLBID = 1");
    holdStopLimitAsFeeEntry(9731, 20);
    QPointer<TfrmMZSF_FYJS00> w = openAfterWalletCharge();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->State().EWalletTopUpRequest.toString(2), "20.00");
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // gone before the data module is
    EXPECT_EQ(amount("select TYJE00 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), "5.00");
    EXPECT_EQ(q("select string_agg(ZT0000, ',') from SF_TYJEDJ where BRID00 = 9731"), "1") << "given back once";
    EXPECT_EQ(q("select count(*) from SF_BRJFB0 where BRID00 = 9731 and ZFFS00 = 18"), "0");
    testdb::exec("update SF_BRZHXX set TYJE00 = 0 where BRID00 = 9731 and JFLBID = 1; delete from SF_TYJEDJ where BRID00 = 9731");
}

// Another desk holds the account while the window gives the stop limit back: the window still
// opens and says the limit stays lowered, instead of failing half made.
TEST_F(SettlementWindow, AStopLimitThatCannotComeBackIsShownAndTheWindowOpens) {
    testdb::exec("update SF_BRZHXX set TYJE00 = 5 where BRID00 = 9731 and JFLBID = 1");
    holdStopLimitAsFeeEntry(9731, 20);
    DbConnection other(QStringLiteral("stoplimit-other-desk"), DbConnection::Mode::Transactional);
    other.open(testdb::params());
    other.begin();
    other.execute(QStringLiteral("select 1 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1 for update"), {}, false);
    const int savedTimeout = dm().ShortLockTimeoutMs;
    dm().ShortLockTimeoutMs = 100;
    QPointer<TfrmMZSF_FYJS00> w = openAfterWalletCharge();
    dm().ShortLockTimeoutMs = savedTimeout;
    other.rollback();
    ASSERT_TRUE(w);
    EXPECT_TRUE(messages().contains("预交金账户的止付金额(20.00元)未能恢复,请核对该病人账户!")) << messages().toStdString();
    EXPECT_EQ(amount("select TYJE00 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), "-15.00");
    EXPECT_EQ(q("select count(*) from SF_TYJEDJ where BRID00 = 9731 and ZT0000 = '0'"), "1") << "still held for a later try";
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testdb::exec("update SF_BRZHXX set TYJE00 = 0 where BRID00 = 9731 and JFLBID = 1; delete from SF_TYJEDJ where BRID00 = 9731");
}

// Fee entry lowered the stop limit for its settlement and committed, then the desk died before the
// settlement window opened: the next window that loads the patient gives the limit back, once. A
// limit a live desk still holds for its own window stays.
TEST_F(SettlementWindow, AStopLimitADeadFeeDeskLeftLoweredComesBackAtTheNextWindow) {
    testdb::exec("update SF_BRZHXX set TYJE00 = 5 where BRID00 = 9731 and JFLBID = 1; delete from SF_TYJEDJ where BRID00 = 9731");
    auto feeDesk = [](int yuan) {
        auto c = std::make_unique<DbConnection>(QStringLiteral("stoplimit-fee-desk-%1").arg(yuan), DbConnection::Mode::Transactional);
        c->open(testdb::params());
        c->execute(QStringLiteral("select kv_sf_stop_limit_hold(9731, %1)").arg(yuan), {}, true);
        c->commit();
        return c;
    };
    std::unique_ptr<DbConnection> dead = feeDesk(20), live = feeDesk(7);
    const int deadPid = dead->backendPid();
    dead->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return q(QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(deadPid)) == u"0"; }, 30000));
    EXPECT_EQ(amount("select TYJE00 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), "-22.00");
    for (int look = 0; look < 2; ++look) {  // the second load finds nothing more to give back
        QPointer<TfrmMZSF_FYJS00> w = open(9731);
        ASSERT_TRUE(w);
        EXPECT_EQ(amount("select TYJE00 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), "-2.00") << look;
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(q("select string_agg(concat(TYJE00, ':', ZT0000), ',' order by ID0000) from SF_TYJEDJ where BRID00 = 9731"),
              "20.00:1,7.00:0");
    testdb::exec("update SF_BRZHXX set TYJE00 = 0 where BRID00 = 9731 and JFLBID = 1; delete from SF_TYJEDJ where BRID00 = 9731");
}

// A hold lowers the limit by the very amount it records, to the cent, so its give-back ends where
// the limit began; nothing is held for no amount.
TEST_F(SettlementWindow, AStopLimitHoldGivesBackExactlyWhatItTook) {
    testdb::exec("update SF_BRZHXX set TYJE00 = 5 where BRID00 = 9731 and JFLBID = 1; delete from SF_TYJEDJ where BRID00 = 9731");
    DbConnection desk(QStringLiteral("stoplimit-cent-desk"), DbConnection::Mode::Transactional);
    desk.open(testdb::params());
    for (const char* none : {"0", "-3", "null", "0.004"}) {
        desk.execute(QStringLiteral("select kv_sf_stop_limit_hold(9731, %1)").arg(QLatin1String(none)), {}, true);
    }
    desk.execute(QStringLiteral("select kv_sf_stop_limit_hold(9731, 1.005)"), {}, true);
    desk.commit();
    EXPECT_EQ(q("select TYJE00::text from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), "3.99");
    EXPECT_EQ(q("select string_agg(concat(TYJE00, ':', ZT0000), ',') from SF_TYJEDJ where BRID00 = 9731"), "1.01:0");
    desk.execute(QStringLiteral("select kv_sf_stop_limit_give_back(9731, %1)").arg(desk.backendPid()), {}, true);
    desk.commit();
    EXPECT_EQ(q("select TYJE00::text from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), "5.00");
    EXPECT_EQ(q("select string_agg(concat(TYJE00, ':', ZT0000), ',') from SF_TYJEDJ where BRID00 = 9731"), "1.01:1");
    testdb::exec("update SF_BRZHXX set TYJE00 = 0 where BRID00 = 9731 and JFLBID = 1; delete from SF_TYJEDJ where BRID00 = 9731");
}

// A shortfall the settlement leaves, made good in the deposit window: the settlement takes the
// deposit's time, so that the invoice's prepayment total counts the deposit.
TEST_F(SettlementWindow, AShortfallMadeGoodStampsTheSettlementTime) {
    testdb::exec("update SF_BRZHXX set XJYE00 = 50, ZYE000 = 50 where BRID00 = 9731 and JFLBID = 1;"
                 " update SF_BRJFB0 set JFJE00 = 50 where BRID00 = 9731 and JFLBID = 1");
    QPointer<TfrmMZSF_FYJS00> w = open(9731);
    ASSERT_TRUE(w);
    bool deposited = false;
    // the settlement was made a while before the patient paid
    ewalletdesk::DriveCashDeposit("35", deposited, [] { testdb::exec("update SF_JZB000 set JZSJ00 = '00:00:01' where BRID00 = 9731"); });
    QTest::mouseClick(w->BtnConfirm, Qt::LeftButton);
    QTRY_VERIFY(!w);
    DialogHook::clear();
    ASSERT_TRUE(deposited) << messages().toStdString();
    EXPECT_EQ(amount("select XJYE00 from SF_BRZHXX where BRID00 = 9731 and JFLBID = 1"), "0.00");
    EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731 and JZSJ00 >= (select max(JFSJ00) from SF_BRJFB0"
                " where BRID00 = 9731 and JFLBID = 1 and JFJE00 = 35)"),
              "1");
    expectInvariants(9731);
}

// The demo's 秦十 with SF_SFTSWF "Y": the press names his ultrasound not carried out, and No settles
// nothing.
TEST_F(SettlementWindow, TheDemosUnexecutedOrderIsNamedAtThePress) {
    testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_SFTSWF'; insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_SFTSWF', 'Y')");
    QPointer<TfrmMZSF_FYJS00> w = open(9756);
    ASSERT_TRUE(w);
    SaveWindowShot(*w, "settlement_unexecuted_window.png");
    QString asked;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(box, nullptr);
        DialogHook::pushDriver([&](QWidget* d2) {
            auto* pending = qobject_cast<QMessageBox*>(d2);
            ASSERT_NE(pending, nullptr);
            asked = pending->text();
            pending->grab().save(QStringLiteral("/tmp/settlement_unexecuted_question.png"));
            pending->findChild<QPushButton*>("btnNo")->click();
        });
        box->findChild<QPushButton*>("btnYes")->click();  // 确定要对病人进行费用结算吗?
    });
    QTest::mouseClick(w->BtnConfirm, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(asked, "该病人还有在腹部B超、检验科,有未执行的超声检查医技项目,请找相关医生解决,是否要结算!");
    EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9756"), "0");
    ASSERT_TRUE(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_SFTSWF'");
}

// Answering No to the confirmation settles nothing; the window stays for another try.
TEST_F(SettlementWindow, NoToTheQuestionSettlesNothing) {
    QPointer<TfrmMZSF_FYJS00> w = open(9731);
    ASSERT_TRUE(w);
    DialogHook::pushAnswer(false);
    QTest::mouseClick(w->BtnConfirm, Qt::LeftButton);
    ASSERT_TRUE(w);
    EXPECT_TRUE(messages().contains("确定要对病人进行费用结算吗?")) << messages().toStdString();
    EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), "0");
    EXPECT_TRUE(w->BtnConfirm->isEnabled());
    w->close();
}

// A self-paying insured patient is offered the partial fee-class change, another module's window:
// without its right the cashier is told so and it does not open; with it, it opens. Either way
// nothing is settled on that press.
TEST_F(SettlementWindow, TheFeeClassChangeItOffersAsksThatModulesRight) {
    int opened = 0;
    RegisterWindowClass("TfrmZYSF_FBEDIT", [&](const TWindowRequest& r) {
        opened += r.mode == QStringLiteral("部分门诊病人费别修改");
        return static_cast<QWidget*>(nullptr);
    });
    testdb::exec(QStringLiteral("insert into BM_TYZD00 (NBBH00, BH0000, ZDMC00, MC0000, BZ0000, XTBZ00, YXBZ00)"
                                " values (nextval('SQ_BM_TYZD00_NBBH00'), '9731', '%1', '蒋八', '', '1', '1')")
                     .arg(SelfPayInsuredMarkName));
    const auto cleanUp = qScopeGuard([] {
        UnregisterWindowClass("TfrmZYSF_FBEDIT");
        testdb::exec(QStringLiteral("delete from BM_TYZD00 where BH0000 = '9731' and ZDMC00 = '%1'").arg(SelfPayInsuredMarkName));
    });
    const QString refusal = QStringLiteral("您没有使用门诊病人费别修改(部分)的权限!");
    auto press = [&] {
        QPointer<TfrmMZSF_FYJS00> w = open(9731);
        EXPECT_TRUE(w);
        if (!w) return;
        DialogHook::clear();
        DialogHook::pushAnswer(true);  // to the fee-class change
        QTest::mouseClick(w->BtnConfirm, Qt::LeftButton);
        EXPECT_TRUE(messages().contains("进行费别修改操作?")) << messages().toStdString();
        EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), "0");
        if (w) w->close();
    };
    {
        testdb::RightsTaken noFeeClass({"Action_br_fb01"});
        press();
        EXPECT_EQ(opened, 0);
        EXPECT_TRUE(messages().contains(refusal)) << messages().toStdString();
    }
    {
        testdb::RightsGiven feeClass(QStringLiteral("SFY"), {"Action_br_fb01"});  // the cashiers' group
        press();
    }
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(messages().contains(refusal));
}

// Opened by fee entry: the charged lists make it a settlement after a charge, and the e-wallet
// amount is only kept: closing the window leaves no credit behind.
TEST_F(SettlementWindow, FeeEntryHandOverKeepsTheWalletAmountOnTheWindow) {
    QPointer<TfrmMZSF_FYJS00> w =
        open(9731, {{QStringLiteral("edGHH000"), QStringLiteral("000000009731")},
                    {QStringLiteral("PrescriptionList"), QStringLiteral("0 , 7300001")},
                    {QStringLiteral("OrderList"), QStringLiteral("0")}});
    ASSERT_TRUE(w);
    w->SetBalanceBeforeCharge(Money::fromYuan(200));
    w->TopUpFromEWallet(Money::fromYuan(20));
    EXPECT_EQ(w->State().FromCharge, "1");
    EXPECT_EQ(w->State().ChosenRegistrationNo, "000000009731");
    EXPECT_EQ(w->edHJJE00->text(), "85.00");
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
    w->close();
    EXPECT_EQ(q("select count(*) from SF_BRJFB0 where BRID00 = 9731 and ZFFS00 = 18"), "0");
}

// An insured patient's special disease: with one on his fees the input box offers it (cancelled:
// every fee stays listed); with two the picker must be confirmed or nothing is listed.
TEST_F(SettlementWindow, SpecialDiseasesOfAnInsuredPatient) {
    testdb::exec("update BM_BRXXB0 set FBBH00 = 3 where BRID00 = 9731;"
                 " insert into BM_TSBZB0 (BH0000, MC0000) values ('T01', '高血压病'), ('T02', '糖尿病') on conflict do nothing;"
                 " insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, SRRQ00, CFZT00, TSBZBH) values"
                 " (9731911, 9731001, 9731, '000000009731', to_char(current_date, 'YYYYMMDD'), '1', 'T01');"
                 " delete from XT_XTCS00 where NAME00 = 'SF_MZJSTSNY'; insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_MZJSTSNY', 'N')");
    bool boxShown = false, pickerShown = false;
    {
        DialogHook::pushDriver([&](QWidget* d) { boxShown = d->inherits("TfrmMZSF_InputBox"); });  // closed as cancelled
        QPointer<TfrmMZSF_FYJS00> w = open(9731);
        DialogHook::clear();
        EXPECT_TRUE(boxShown);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->edHJJE00->text(), "85.00");
        EXPECT_TRUE(w->edtsbz->text().isEmpty());
        w->close();
    }
    testdb::exec("insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, SRRQ00, CFZT00, TSBZBH) values"
                 " (9731912, 9731002, 9731, '000000009731', to_char(current_date, 'YYYYMMDD'), '1', 'T02')");
    {
        DialogHook::pushDriver([&](QWidget* d) { pickerShown = d->inherits("TfrmMZSF_FYJS00_tsbz"); });
        QPointer<TfrmMZSF_FYJS00> w = open(9731);
        DialogHook::clear();
        EXPECT_TRUE(pickerShown);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->DBGrid1->rowCount(), 0);
        EXPECT_FALSE(w->BtnConfirm->isEnabled());
        w->close();
    }
    testdb::exec("delete from YF_MZCF00 where CFLSH0 in (9731911, 9731912); update BM_BRXXB0 set FBBH00 = 1 where BRID00 = 9731");
}

// A period that ends before it starts lists nothing and says why; nothing can be settled.
TEST_F(SettlementWindow, APeriodBackwardsListsNothing) {
    QPointer<TfrmMZSF_FYJS00> w = open(9731);
    ASSERT_TRUE(w);
    w->edFromDate->setDate(QDate::currentDate());
    w->edToDate->setDate(QDate::currentDate().addDays(-1));
    EXPECT_FALSE(w->BtnConfirm->isEnabled());
    DialogHook::clear();
    w->LoadUnsettledFees();
    EXPECT_TRUE(messages().contains("开始日期不能大于结束日期!")) << messages().toStdString();
    EXPECT_EQ(w->DBGrid1->rowCount(), 0);
    EXPECT_FALSE(w->BtnConfirm->isEnabled());
    w->close();
}

// A magnetic card swiped into the card edit: the track becomes its number at Enter.
class SwipedCard : public SettlementWindow {
protected:
    void SetUp() override {
        SettlementWindow::SetUp();
        SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
        qputenv("KAVREL_ICK_SCENARIO", folder.file("ICK_SIM.ini").toLocal8Bit());
        testdb::exec("insert into IC_KLDM00 (KLDH00, KLWBMC, KLLB00, SYBZ00) values ('CK', '磁卡', '0', '1') on conflict do nothing;"
                     " delete from IC_KLDM00 where KLDH00 = 'JMCK';"
                     " delete from IC_YHXX00 where ICKH00 = '6209731';"
                     " insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, BRID00) values ('6209731', '6209731', 'CK', '1', 9731);"
                     " delete from XT_XTCS00 where NAME00 = 'XT_SGLRKH';"
                     " insert into XT_XTCS00 (NAME00, VALUE0) values ('XT_SGLRKH', 'N')");
    }
    void TearDown() override {
        testdb::exec("delete from IC_YHXX00 where ICKH00 = '6209731'");
        qunsetenv("KAVREL_ICK_SCENARIO");
        SetIckLibraryPath(QString());
        SettlementWindow::TearDown();
    }
    void swipe(TfrmMZSF_FYJS00* w, const char* track) {
        w->edICKH00->setText(QString::fromUtf8(track));
        CardReadState.SwipeBeginTime = AppClock::now().addMSecs(-40);
        QTest::keyClick(w->edICKH00, Qt::Key_Return);
    }
    TempFolder folder;
    testdb::KeptParameters keptTyping_{{"XT_SGLRKH"}};
};

TEST_F(SwipedCard, FindsThePatientByHisCard) {
    QPointer<TfrmMZSF_FYJS00> w = open(0);
    ASSERT_TRUE(w);
    DialogHook::pushAnswer(false);  // not only today's fees
    swipe(w, ";6209731=991?");
    EXPECT_EQ(w->edICKH00->text(), "6209731");
    EXPECT_EQ(w->State().PatientId, 9731) << messages().toStdString();
    EXPECT_EQ(w->edHJJE00->text(), "85.00");
    EXPECT_TRUE(w->BtnConfirm->isEnabled());
    w->close();
}

// Half a track (a card pulled through too fast) finds no card: the edit empties, nothing loads.
TEST_F(SwipedCard, APartialSwipeLoadsNobody) {
    QPointer<TfrmMZSF_FYJS00> w = open(0);
    ASSERT_TRUE(w);
    swipe(w, ";62097");
    EXPECT_EQ(w->edICKH00->text(), "");
    EXPECT_EQ(w->State().PatientId, 0);
    EXPECT_EQ(w->DBGrid1->rowCount(), 0);
    EXPECT_FALSE(w->BtnConfirm->isEnabled());
    w->close();
}

// Where the fee class allows it the patient is found by his record number.
TEST_F(SettlementWindow, FindsThePatientByRecordNumber) {
    testdb::exec("delete from XT_XTCS00 where NAME00 = 'XT_BRBYKFB'; insert into XT_XTCS00 (NAME00, VALUE0) values ('XT_BRBYKFB', '1')");
    QPointer<TfrmMZSF_FYJS00> w = open(0);
    ASSERT_TRUE(w);
    w->edBRBLH0->setText("MZ0000009732");
    QTest::mouseClick(w->BtnRefresh, Qt::LeftButton);
    EXPECT_EQ(w->State().PatientId, 9732) << messages().toStdString();
    EXPECT_EQ(w->edBRXM00->text(), "韩九");
    w->edBRBLH0->setText("MZ0000000000");
    DialogHook::clear();
    QTest::mouseClick(w->BtnRefresh, Qt::LeftButton);
    EXPECT_TRUE(messages().contains("系统查找不到该病人预交金账户信息！")) << messages().toStdString();
    EXPECT_EQ(w->State().PatientId, 0);
    w->close();
}

// The invoice of a settlement printed on the invoice printer (a PDF here).
TEST_F(SettlementWindow, PrintsTheInvoiceOfTheSettlement) {
    testdb::exec("update XT_YHCS00 set VALUE0 = 'N' where YGBH00 = 1 and NAME00 = 'SF_SFDYJSD'");
    const TLoadedParameters saved = LoadedParameters;
    feeentrydesk::UseChargeDesk(LoadedParameters, 1);
    TempFolder folder;
    feeentrydesk::UsePdfPrinters(folder.file("invoice.pdf"), folder.file("default.pdf"));
    SetPreviewsHidden(true);
    ASSERT_TRUE(settledFromTheButton(9731)) << messages().toStdString();
    EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), "1");
    EXPECT_TRUE(QFile::exists(folder.file("invoice.pdf"))) << messages().toStdString();
    QFile::remove("/tmp/settlement-invoice.pdf");
    QFile::copy(folder.file("invoice.pdf"), "/tmp/settlement-invoice.pdf");
    SetPreviewsHidden(false);
    LoadedParameters = saved;
}

// An insured patient whose card is his insured id, or of category C, settles without the insurance
// exchange by default: 不发送医保 shows checked and the settlement goes through as self-pay. An
// insured patient of neither kind keeps the box hidden: his settlement goes to the insurance
// (test_settlementinsured.cpp), so it is not pressed here.
TEST_F(SettlementWindow, InsuredPatientsOutsideTheExchangeSettleAsSelfPay) {
    struct Case {
        const char* what;
        const char* card;
        const char* kind;
        bool shown;
        const char* settlements;
    } cases[] = {
        {"card is the insured id", "YB9731", "0", true, "1"},
        {"category C", "K9731", "C", true, "1"},
        {"an ordinary insured card", "K9731", "0", false, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetDemoPatients();
        DialogHook::clear();
        testdb::exec(QStringLiteral("update BM_BRXXB0 set YBID00 = 'YB9731', YBKH00 = '%1', YBBRLB = '%2' where BRID00 = 9731")
                         .arg(c.card, c.kind));
        QPointer<TfrmMZSF_FYJS00> w = open(9731);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->CBJSBFSYB->isVisibleTo(w), c.shown);
        EXPECT_EQ(w->CBJSBFSYB->isChecked(), c.shown);
        if (c.shown) {
            DialogHook::pushAnswer(true);
            QTest::mouseClick(w->BtnConfirm, Qt::LeftButton);
            QTRY_VERIFY(!w);
        }
        EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), c.settlements) << messages().toStdString();
        if (w) w->close();
    }
    testdb::exec("update BM_BRXXB0 set YBID00 = null, YBKH00 = '0', YBBRLB = null where BRID00 = 9731");
}

// After a charge with a special disease the insured patient's settlement goes to the insurance:
// 不发送医保 shows unchecked even for a card that is his insured id.
TEST_F(SettlementWindow, AChargedSpecialDiseaseKeepsTheInsurance) {
    testdb::exec("update BM_BRXXB0 set FBBH00 = 3, YBID00 = 'YB9731', YBKH00 = 'YB9731' where BRID00 = 9731");
    CurrentSpecialDisease = QStringLiteral("T01");
    QPointer<TfrmMZSF_FYJS00> w = open(9731, {{QStringLiteral("ChargedPrescriptionList"), QStringLiteral("0")},
                                              {QStringLiteral("ChargedOrderList"), QStringLiteral("0")}});
    testdb::exec("update BM_BRXXB0 set FBBH00 = 1 where BRID00 = 9731");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->State().FromCharge, "1");
    EXPECT_EQ(w->State().SettleDiseaseCode, "T01");
    EXPECT_TRUE(w->CBJSBFSYB->isVisibleTo(w));
    EXPECT_FALSE(w->CBJSBFSYB->isChecked());
    w->close();
    CurrentSpecialDisease.clear();
}

// A site that checks the pending prescriptions and orders on every settlement refuses a plain
// settlement (结算留账) too while they wait.
TEST_F(SettlementWindow, PendingItemsSiteRefusesAPlainSettlement) {
    testdb::exec("insert into BM_YPLB00 (LBBH00, LBMC00) values ('1', '西药') on conflict do nothing;"
                 " insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, SRRQ00, CFZT00, YPDLBH) values"
                 " (9731901, 0, 9731, '000000009731', to_char(current_date, 'YYYYMMDD'), '0', '1')");
    SettlementSites.ChecksOrdersOnPlainSettlement = true;
    QPointer<TfrmMZSF_FYJS00> w = open(9731);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->ckJS->isChecked());
    DialogHook::pushAnswer(true);
    QTest::mouseClick(w->BtnConfirm, Qt::LeftButton);
    SettlementSites = TSettlementSites{};
    ASSERT_TRUE(w);
    EXPECT_TRUE(messages().contains("该病人还有有未记帐的处方:")) << messages().toStdString();
    EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), "0");
    w->close();
    testdb::exec("delete from YF_MZCF00 where CFLSH0 = 9731901");
}

// A desk that prints settlement statements (SF_SFDYJSD "Y") prints the statement of the settlement
// instead of its invoice.
TEST_F(SettlementWindow, PrintsTheStatementWhereTheDeskPrintsStatements) {
    testdb::exec("update XT_YHCS00 set VALUE0 = 'Y' where YGBH00 = 1 and NAME00 = 'SF_SFDYJSD'");
    const TLoadedParameters saved = LoadedParameters;
    LoadedParameters.MZJSD0 = "Y";
    LoadedParameters.SF_SFYDDYJ = "Y";
    TempFolder folder;
    feeentrydesk::UsePdfPrinters(folder.file("statement.pdf"), folder.file("default.pdf"));
    SetPrintTemplateFolder(QStringLiteral(KAVREL_SOURCE_TEMPLATES));
    SetPreviewsHidden(true);
    ASSERT_TRUE(settledFromTheButton(9731)) << messages().toStdString();
    const QString settlement = q("select max(JZDH00) from SF_JZB000 where BRID00 = 9731");
    ASSERT_FALSE(settlement.isEmpty()) << messages().toStdString();
    EXPECT_EQ(q(QStringLiteral("select count(*) from BM_JSD000 where JZDH00 = %1").arg(settlement)), "1") << messages().toStdString();
    EXPECT_TRUE(QFile::exists(folder.file("statement.pdf"))) << messages().toStdString();
    testdb::exec(QStringLiteral("delete from BM_JSD000 where JZDH00 = %1").arg(settlement));
    SetPreviewsHidden(false);
    SetPrintTemplateFolder(QString());
    LoadedParameters = saved;
}

// An invoice that does not print is shown with the way to print it again; the settlement stands.
TEST_F(SettlementWindow, AFailedInvoiceNamesTheReprint) {
    testdb::exec("update XT_YHCS00 set VALUE0 = 'N' where YGBH00 = 1 and NAME00 = 'SF_SFDYJSD'");
    const TLoadedParameters saved = LoadedParameters;
    feeentrydesk::UseChargeDesk(LoadedParameters, 1);
    LoginIniSettings.InvoicePrinter = "没有这台打印机";
    SetDefaultPrinter("没有这台打印机");
    SetPreviewsHidden(true);
    ASSERT_TRUE(settledFromTheButton(9731)) << messages().toStdString();
    EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), "1");
    EXPECT_TRUE(messages().contains("请在发票重打中补打结算单号")) << messages().toStdString();
    SetPreviewsHidden(false);
    LoadedParameters = saved;
}

// With the external invoicing system on, a system that does not answer stops the settlement
// before anything is written.
TEST_F(SettlementWindow, AnInvoicingSystemOutOfReachSettlesNothing) {
    const TLoadedParameters saved = LoadedParameters;
    LoadedParameters.SF_SFQYCZPJKPJK = "Y";
    LoadedParameters.SF_QYKPXT = "Y";
    LoadedParameters.SF_KP_LJDLKPXTFS = 1;
    QPointer<TfrmMZSF_FYJS00> w = open(9731);
    ASSERT_TRUE(w);
    DialogHook::pushAnswer(true);
    QTest::mouseClick(w->BtnConfirm, Qt::LeftButton);
    ASSERT_TRUE(w);
    EXPECT_TRUE(messages().contains("连接开票软件未成功，请检查系统！")) << messages().toStdString();
    EXPECT_EQ(q("select count(*) from SF_JZB000 where BRID00 = 9731"), "0");
    LoadedParameters = saved;
    w->close();
}

// F4 of the cashier's menu opens the window on the outpatient prepayment account.
TEST_F(SettlementWindow, OpensFromTheMenu) {
    // the main window loads the demo's parameters; the suites after this one keep their own
    const TLoadedParameters saved = LoadedParameters;
    MenuTestSession session;
    {
        auto main = std::make_unique<TfrmMain>();
        main->show();
        QAction* action = main->ActionByName("Action_FY_FYREG");
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        QApplication::processEvents();
        QList<TfrmMZSF_FYJS00*> opened;
        for (QMdiSubWindow* w : main->mdiArea()->subWindowList())
            if (auto* s = qobject_cast<TfrmMZSF_FYJS00*>(w->widget())) opened << s;
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0]->State().AccountCategory, 1);
        EXPECT_EQ(opened[0]->State().PatientId, 0);
        EXPECT_FALSE(opened[0]->BtnConfirm->isEnabled());
        opened[0]->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    LoadedParameters = saved;
}

}  // namespace test_settlement
