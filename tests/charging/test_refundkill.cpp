// The refund killed after each exchange: a desk in a child process approves 钱退款's 静脉注射 line
// (30.00 of his 50.00 cash settlement 97911) and presses 退款(&Q), and ends itself with SIGKILL
// once the server has answered its k-th exchange. After each kill a fresh session finds the refund
// whole (the reversal, the new settlement of 20.00 with its invoice, the old invoice void, the line
// taken back, the 30.00 paid back in cash) or absent (the settlement as it was), no method paid back
// more than it paid, and the dead desk's sessions and locks gone; a refund after it refunds once.
#include "charging/approvalprompt.h"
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

}  // namespace test_refundkill
