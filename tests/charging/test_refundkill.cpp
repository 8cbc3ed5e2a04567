// The refund killed after each exchange: a desk in a child process approves 钱退款's 静脉注射 line
// (30.00 of his 50.00 cash settlement 97911) and presses 退款(&Q), and ends itself with SIGKILL
// once the server has answered its k-th exchange. After each kill a fresh session finds the refund
// whole (the reversal, the new settlement of 20.00 with its invoice, the old invoice void, the line
// taken back, the 30.00 paid back in cash) or absent (the settlement as it was), no method paid back
// more than it paid, and the dead desk's sessions and locks gone; a refund after it refunds once.
#include "charging/approvalprompt.h"
#include "charging/cashzf.h"
#include "charging/refundsettle.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "killdb.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <csignal>

namespace test_refundkill {

const char* const kDeskName = "kavrel-refund-desk";

// 钱退款's rows as the demo leaves them.
const char* const kReset =
    "delete from SF_FYGZJL where BRID00 = 9791;"
    "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 = 9791 and PJH000 <> 97911);"
    "delete from SF_PJSYQK where BRID00 = 9791 and PJH000 <> 97911;"
    "update SF_PJSYQK set PJZT00 = '0', ZFYY00 = null where PJH000 = 97911;"
    "delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 = 9791 and JZDH00 <> 97911);"
    "delete from SF_BRJFB0 where BRID00 = 9791 and DJH000 <> 97911;"
    "delete from SF_JZB000 where BRID00 = 9791 and JZDH00 <> 97911;"
    "delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 = 9791 and DJH000 <> 9791001);"
    "delete from SF_BRFY00 where BRID00 = 9791 and DJH000 <> 9791001;"
    "update SF_FYMX00 set CXBZ00 = 'Z' where DJH000 = 9791001;"
    "update SF_BRFY00 set JZDH00 = 97911 where DJH000 = 9791001;";

QString g_killDb;

DbParams adminParams(const QString& database, const QString& app = QStringLiteral("kavrel-refund-check")) {
    return testdb::clusterParams(database, app);
}

// Runs in the child only: the refund, ended by SIGKILL once the server has answered the desk's
// exchange KAVREL_KILL_AT (0: the whole refund).
TEST(RefundKillDesk, Child) {
    const QString db = qEnvironmentVariable("KAVREL_REFUND_KILL_DB");
    if (db.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    const int killAt = qEnvironmentVariableIntValue("KAVREL_KILL_AT");
    QFile journal(qEnvironmentVariable("KAVREL_KILL_JOURNAL"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    TfrmDB dbm;
    dbm.ConnectMain(adminParams(db, QString::fromLatin1(kDeskName)));
    Tparameter cache;
    cache.append({QStringLiteral("SF_SHRXKHWH"), QStringLiteral("-1")});
    LoginSession.ParamCache = &cache;
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.DeptId = 2001;
    LoadedParameters.SF_PJHSC0 = QStringLiteral("0");
    LoadedParameters.SF_SFDYQD = QStringLiteral("N");
    LoadedParameters.SF_SFDYJSD_TK = QStringLiteral("Y");  // the slip, whose template is not here: nothing prints
    LoadedParameters.SF_TKAZFFS = QString();
    DialogHook::activate();
    DialogHook::clear();
    int trips = 0;
    DbConnection::SetRoundTripObserver([&](const DbConnection& c, int) {
        ++trips;
        journal.write(QStringLiteral("%1 %2\n").arg(trips).arg(c.connectionName()).toUtf8());
        if (trips == killAt) std::raise(SIGKILL);
    });
    TRefundDesk desk;
    desk.P = LoadRefundParameters();
    desk.VisitNo = QStringLiteral("000000009791");
    desk.InsuranceRegNo = QStringLiteral("0");
    TRefundMessage m;
    ASSERT_TRUE(desk.LoadPatient(9791, m)) << m.Text.toStdString();
    for (int i = 0; i < desk.Fees.Rows.size(); ++i)
        if (desk.Fees.Rows[i].value("MXID00").toString() == u"9791011") desk.Fees.Current = i;
    ASSERT_TRUE(desk.ApproveSelected(2).IsEmpty());
    dm().DBHis.commit();
    DialogHook::pushDriver([](QWidget* d) {
        if (auto* p = qobject_cast<TfrmZYSF_YJJTK0_TKSH00_REG000*>(d)) QTest::mouseClick(p->BtnConfirm, Qt::LeftButton);
    });
    TRefundForm f;
    f.Name = QStringLiteral("钱退款");
    f.Sex = QStringLiteral("男");
    f.FeeClass = QStringLiteral("1");
    f.FeeClassName = QStringLiteral("自费");
    f.VisitNo = QStringLiteral("000000009791");
    f.AccountCategory = QStringLiteral("0");
    TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
    const TRefundOutcome o = refund.Run();
    DbConnection::SetRoundTripObserver({});
    journal.write(QStringLiteral("outcome %1\n").arg(static_cast<int>(o)).toUtf8());
    journal.write("done\n");
}

// Runs in the child only, killed as above: through the payment dialog either 严预交's 静脉注射 line
// (KAVREL_REFUND_KIND "prepayment": 30.00 of her 40.00 settlement 97931, paid from her account, back
// to the account) or 孙刷卡's (KAVREL_REFUND_KIND "card": 30.00 of his 50.00 settlement 97921 by bank
// card, the card's -50.00 and 20.00 charged to it again).
TEST(RefundKillDesk, PaymentChild) {
    const bool card = qEnvironmentVariable("KAVREL_REFUND_KIND") == u"card";
    const QString db = qEnvironmentVariable("KAVREL_REFUND_KILL_DB");
    if (db.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    const int killAt = qEnvironmentVariableIntValue("KAVREL_KILL_AT");
    QFile journal(qEnvironmentVariable("KAVREL_KILL_JOURNAL"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    TfrmDB dbm;
    dbm.ConnectMain(adminParams(db, QString::fromLatin1(kDeskName)));
    Tparameter cache;
    cache.append({QStringLiteral("SF_SHRXKHWH"), QStringLiteral("-1")});
    cache.append({QStringLiteral("SF_XJJZSFSYYJJ"), card ? QStringLiteral("N") : QStringLiteral("Y")});
    LoginSession.ParamCache = &cache;
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.DeptId = 2001;
    LoadedParameters.SF_PJHSC0 = QStringLiteral("0");
    LoadedParameters.SF_SFDYQD = QStringLiteral("N");
    LoadedParameters.SF_SFDYJSD_TK = QStringLiteral("Y");
    LoadedParameters.SF_TKAZFFS = QStringLiteral("Y");  // the payment dialog
    DialogHook::activate();
    DialogHook::clear();
    int trips = 0;
    DbConnection::SetRoundTripObserver([&](const DbConnection& c, int) {
        ++trips;
        journal.write(QStringLiteral("%1 %2\n").arg(trips).arg(c.connectionName()).toUtf8());
        if (trips == killAt) std::raise(SIGKILL);
    });
    TRefundDesk desk;
    desk.P = LoadRefundParameters();
    const QString visit = card ? QStringLiteral("000000009792") : QStringLiteral("000000009793");
    desk.VisitNo = visit;
    desk.InsuranceRegNo = QStringLiteral("0");
    TRefundMessage m;
    ASSERT_TRUE(desk.LoadPatient(card ? 9792 : 9793, m)) << m.Text.toStdString();
    for (int i = 0; i < desk.Fees.Rows.size(); ++i)
        if (desk.Fees.Rows[i].value("MXID00").toString() == (card ? u"9792011" : u"9793011")) desk.Fees.Current = i;
    ASSERT_TRUE(desk.ApproveSelected(2).IsEmpty());
    dm().DBHis.commit();
    DialogHook::pushDriver([](QWidget* d) {
        if (auto* p = qobject_cast<TfrmZYSF_YJJTK0_TKSH00_REG000*>(d)) QTest::mouseClick(p->BtnConfirm, Qt::LeftButton);
    });
    DialogHook::pushDriver([](QWidget* d) {
        auto* dlg = qobject_cast<TfrmMZSF_CASHZF*>(d);
        ASSERT_NE(dlg, nullptr);
        // the card row charged again takes the card it goes back to
        for (int r = 0; r < dlg->SGrid->rowCount(); ++r) {
            auto t = [&](int col) { return dlg->SGrid->item(r, col) ? dlg->SGrid->item(r, col)->text() : QString(); };
            if (t(1) == u"银行卡" && t(6).isEmpty()) dlg->SGrid->setItem(r, 6, new QTableWidgetItem("6222020000000792"));
        }
        DialogHook::pushAnswer(true);  // 确认合计实退…
        QTest::mouseClick(dlg->BtnConfirm, Qt::LeftButton);
        if (dlg->isVisible()) {
            dlg->CanCloseFlag = true;
            dlg->done(QDialog::Rejected);
        }
    });
    TRefundForm f;
    f.Name = card ? QStringLiteral("孙刷卡") : QStringLiteral("严预交");
    f.Sex = card ? QStringLiteral("男") : QStringLiteral("女");
    f.FeeClass = QStringLiteral("1");
    f.FeeClassName = QStringLiteral("自费");
    f.VisitNo = visit;
    f.AccountCategory = QStringLiteral("0");
    TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
    const TRefundOutcome o = refund.Run();
    DbConnection::SetRoundTripObserver({});
    journal.write(QStringLiteral("outcome %1\n").arg(static_cast<int>(o)).toUtf8());
    journal.write("done\n");
}

class RefundKill : public ::testing::Test {
protected:
    static void TearDownTestSuite() { killdb::Drop(g_killDb, QStringLiteral("kavrel-refund-admin")); }
    void SetUp() override {
        if (g_killDb.isEmpty()) g_killDb = killdb::Create(QStringLiteral("t_refundkill"), QStringLiteral("kavrel-refund-admin"), nullptr, false);
        check_.open(adminParams(g_killDb));
        exec(QString::fromLatin1(kReset));
    }
    void TearDown() override { check_.close(); }
    void exec(const QString& sql) { check_.execute(sql, {}, false); }
    QString scalar(const QString& sql) {
        const DbResult r = check_.execute(sql, {}, true);
        return r.rows.isEmpty() || r.rows.first().isEmpty() ? QString() : DbField(r.rows.first().first(), r.numericColumn.value(0)).AsString();
    }

    struct Run {
        bool killed = false, done = false;
        int trips = 0;
        QString outcome, output;
    };
    Run runChild(int killAt) {
        const killdb::KilledChild c = killdb::RunChild(QStringLiteral("RefundKillDesk.Child"),
                                                       {{QStringLiteral("KAVREL_REFUND_KILL_DB"), g_killDb},
                                                        {QStringLiteral("KAVREL_KILL_AT"), QString::number(killAt)}});
        Run run;
        run.killed = c.killed;
        run.output = c.output;
        for (const QString& line : c.journal) {
            if (line == u"done") run.done = true;
            else if (line.startsWith(u"outcome ")) run.outcome = line.mid(8);
            else ++run.trips;
        }
        return run;
    }
    void waitForDeskGone() {
        const QString pids = scalar(QStringLiteral("select string_agg(pid::text, ',') from pg_stat_activity where application_name = '%1'")
                                        .arg(QString::fromLatin1(kDeskName)));
        QList<int> list;
        for (const QString& p : pids.split(u',', Qt::SkipEmptyParts)) list << p.toInt();
        ASSERT_TRUE(killdb::SessionsGone(check_, list)) << "the killed desk's sessions stay";
    }
    // The refund whole or absent; returns whether it is there.
    bool expectWholeOrAbsent(int at) {
        SCOPED_TRACE(at);
        const QString renewed = scalar("select count(*) from SF_JZB000 where CXJZDH = 97911 and JZLX00 = '2'");
        const bool whole = renewed == u"1";
        EXPECT_TRUE(renewed == u"0" || whole) << renewed.toStdString();
        const QString one = whole ? QStringLiteral("1") : QStringLiteral("0");
        EXPECT_EQ(scalar("select count(*) from SF_JZB000 where CXJZDH = 97911 and JZLX00 <> '2'"), one);
        EXPECT_EQ(scalar("select count(*) from SF_FYMX00 where MXID00 = 9791011 and CXBZ00 = 'B'"), one);
        EXPECT_EQ(scalar("select count(*) from SF_FYGZJL where BRID00 = 9791"), one);
        EXPECT_EQ(scalar("select PJZT00 from SF_PJSYQK where PJH000 = 97911"), one);
        EXPECT_EQ(scalar("select count(*) from SF_BRFY00 where BRID00 = 9791 and JZDH00 = 0"), "0");
        EXPECT_EQ(scalar("select count(*) from SF_BRFY00 where BRID00 = 9791 and JZDH00 <> (select max(JZDH00) from SF_JZB000"
                         " where BRID00 = 9791 and (JZDH00 = 97911 or JZLX00 = '2'))"),
                  "0");
        EXPECT_EQ(scalar("select sum(JFJE00)::text from SF_BRJFB0 where BRID00 = 9791 and JFLBID = 0"), whole ? "20.00" : "50.00");
        EXPECT_EQ(scalar("select count(*) from (select ZFFS00 from SF_BRJFB0 where BRID00 = 9791 and JFLBID = 0 group by 1"
                         " having sum(JFJE00) < 0) x"),
                  "0");
        EXPECT_EQ(scalar("select count(*) from SF_JZB000 j where BRID00 = 9791 and HJJE00 <>"
                         " (select coalesce(sum(XMJE00), 0) from SF_JZMX00 m where m.JZDH00 = j.JZDH00)"),
                  "0");
        EXPECT_NO_THROW(check_.execute(QStringLiteral("select 1 from SF_JZB000 where JZDH00 = 97911 for update nowait")));
        return whole;
    }

    DbConnection check_{QStringLiteral("refund-kill-check"), DbConnection::Mode::AutoCommit};
};

TEST_F(RefundKill, TheRefundIsWholeOrAbsentWhereverTheDeskDies) {
    const Run whole = runChild(0);
    ASSERT_TRUE(whole.done) << whole.output.toStdString();
    ASSERT_EQ(whole.outcome, QString::number(static_cast<int>(TRefundOutcome::Refunded))) << whole.output.toStdString();
    ASSERT_GT(whole.trips, 4);
    RecordProperty("trips", whole.trips);
    EXPECT_TRUE(expectWholeOrAbsent(0));
    bool sawAbsent = false, sawWhole = false;
    for (int at = 1; at <= whole.trips; ++at) {
        exec(QString::fromLatin1(kReset));
        const Run run = runChild(at);
        ASSERT_TRUE(run.killed) << at << run.output.toStdString();
        waitForDeskGone();
        const bool there = expectWholeOrAbsent(at);
        (there ? sawWhole : sawAbsent) = true;
        if (!there) {
            // the next desk refunds it, once
            const Run retry = runChild(0);
            ASSERT_TRUE(retry.done) << at << retry.output.toStdString();
            EXPECT_TRUE(expectWholeOrAbsent(at));
        }
        if (HasFailure()) break;
    }
    EXPECT_TRUE(sawAbsent);
    EXPECT_TRUE(sawWhole);  // the kills after the commit keep it
}

// The card and the prepayment refund killed after each exchange, each time in a fresh copy of the
// demo: the refund unit and the payment unit each whole or absent. Before the payment the difference
// stands as the cash line the payment replaces (card and account untouched); after it the money is
// back where it came from and no cash line is left. The account always equals its movements.
TEST(RefundKillPayment, TheMethodGetsItsMoneyWithThePaymentOrNotAtAll) {
    struct Kind {
        const char* kind;
        qint64 patient, settlement;
        const char* absent;   // refund settlements / new settlement's lines / account (where there is one)
        const char* unpaid;
        const char* paid;
        const char* keptTotal;
        const char* paidTotal;
    } kinds[] = {
        {"prepayment", 9793, 97931, "0/100.00", "2/1:-30.00:/100.00", "2/19:-30.00:/130.00", "10.00", "40.00"},
        {"card", 9792, 97921, "0", "2/1:-30.00:", "2/8:-50.00:6222020000000792,8:20.00:6222020000000792", "20.00", "50.00"},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        QString db;
        auto run = [&](int killAt) {
            return killdb::RunChild(QStringLiteral("RefundKillDesk.PaymentChild"),
                                    {{QStringLiteral("KAVREL_REFUND_KILL_DB"), db},
                                     {QStringLiteral("KAVREL_REFUND_KIND"), QString::fromLatin1(k.kind)},
                                     {QStringLiteral("KAVREL_KILL_AT"), QString::number(killAt)}});
        };
        auto trips = [](const killdb::KilledChild& c) {
            int n = 0;
            for (const QString& line : c.journal)
                if (!line.startsWith(u"outcome ") && line != u"done") ++n;
            return n;
        };
        db = killdb::Create(QStringLiteral("t_refundkillpay"), QStringLiteral("kavrel-refund-admin"), nullptr, false);
        const killdb::KilledChild whole = run(0);
        ASSERT_TRUE(whole.journal.contains(QStringLiteral("done"))) << whole.output.toStdString();
        const int total = trips(whole);
        ASSERT_GT(total, 4);
        RecordProperty(std::string(k.kind) + "_trips", total);
        QSet<QString> seen;
        for (int at = 0; at <= total; ++at) {
            SCOPED_TRACE(at);
            if (at > 0) {
                killdb::Drop(db, QStringLiteral("kavrel-refund-admin"));
                db = killdb::Create(QStringLiteral("t_refundkillpay"), QStringLiteral("kavrel-refund-admin"), nullptr, false);
                const killdb::KilledChild c = run(at);
                ASSERT_TRUE(c.killed) << c.output.toStdString();
            }
            DbConnection check(QStringLiteral("refund-kill-pay"), DbConnection::Mode::AutoCommit);
            check.open(adminParams(db));
            auto scalar = [&](const QString& sql) {
                const DbResult r = check.execute(sql, {}, true);
                return r.rows.isEmpty() || r.rows.first().isEmpty() ? QString()
                                                                    : DbField(r.rows.first().first(), r.numericColumn.value(0)).AsString();
            };
            const QString pids = scalar(QStringLiteral("select string_agg(pid::text, ',') from pg_stat_activity where application_name = '%1'")
                                            .arg(QString::fromLatin1(kDeskName)));
            QList<int> list;
            for (const QString& p : pids.split(u',', Qt::SkipEmptyParts)) list << p.toInt();
            ASSERT_TRUE(killdb::SessionsGone(check, list));
            const QString state = scalar(
                QStringLiteral(
                    "select concat_ws('/', (select count(*) from SF_JZB000 where CXJZDH = %2),"
                    " (select string_agg(concat(ZFFS00, ':', JFJE00, ':', coalesce(ZPZH00, '')), ',' order by ZFFS00, XH0000)"
                    "   from SF_BRJFB0 where JFLBID = 0"
                    "   and JZDH00 in (select JZDH00 from SF_JZB000 where CXJZDH = %2 and JZLX00 = '2')),"
                    " (select ZYE000::text from SF_BRZHXX where BRID00 = %1 and JFLBID = 1))")
                    .arg(k.patient)
                    .arg(k.settlement));
            EXPECT_TRUE(state == QLatin1String(k.absent) || state == QLatin1String(k.unpaid) || state == QString::fromUtf8(k.paid))
                << state.toStdString();
            seen << state;
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from SF_BRZHXX a where BRID00 = %1 and ZYE000 <>"
                                            " (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 b where b.BRID00 = a.BRID00 and b.JFLBID = 1)")
                                 .arg(k.patient)),
                      "0");
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from (select ZFFS00, coalesce(ZPZH00, '') from SF_BRJFB0 where BRID00 = %1"
                                            " and JFLBID = 0 and ZFFS00 <> 1 group by 1, 2 having sum(JFJE00) < 0) x")
                                 .arg(k.patient)),
                      "0")
                << "no method but the cash line the payment replaces got back more than it paid";
            EXPECT_EQ(scalar(QStringLiteral("select sum(JFJE00)::text from SF_BRJFB0 where BRID00 = %1 and JFLBID = 0").arg(k.patient)),
                      state == QLatin1String(k.absent) ? k.paidTotal : k.keptTotal);
            check.close();
            if (::testing::Test::HasFailure()) break;
        }
        killdb::Drop(db, QStringLiteral("kavrel-refund-admin"));
        EXPECT_TRUE(seen.contains(QLatin1String(k.absent)));
        EXPECT_TRUE(seen.contains(QLatin1String(k.unpaid)));
        EXPECT_TRUE(seen.contains(QString::fromUtf8(k.paid)));
    }
}

}  // namespace test_refundkill
