// The hand-in killed after each statement in turn (with the automatic settlement and without),
// the confirmation and the re-issue likewise: a fresh session finds the whole sheet or none of it,
// every serial of the type-5 book accounted for, and the sheet's figures equal to its records.
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "killdb.h"
#include "receipts/handin.h"
#include "testdb.h"

#include <QCoreApplication>
#include <csignal>
#include <gtest/gtest.h>

namespace test_handinkill {

namespace {

QString q(const QString& sql) { return testdb::scalar(sql); }

// Touches only sheet numbers below 9000000, so rows numbered from there up survive. The rows
// carrying a sheet number are deleted or set back to 0 before BM_JKB000 itself is cleared. Book
// 501 goes back to serial 5000001, the starting point the checks below compare with.
void Reset() {
    testdb::exec(
        "delete from BM_JKQRLS where JKDH00 < 9000000; delete from bm_jkqr00 where JKDH00 < 9000000;"
        "delete from BM_JKBPJ0 where JKDH00 < 9000000; delete from BM_JKKJMX where JKDH00 < 9000000;"
        "delete from BM_JKMXB0 where JKDH00 < 9000000; delete from SF_ZFFPXH where PLBH00 = 5;"
        "delete from SF_PJSYQK where PLBH00 = 5;"
        "update SF_BRJFB0 set JKBID0 = 0 where JKBID0 between 1 and 8999999;"
        "update SF_PJSYQK set JKDID0 = 0 where JKDID0 between 1 and 8999999;"
        "update SF_GYBB00 set JKDH00 = 0 where JKDH00 between 1 and 8999999;"
        "delete from BM_JKB000 where JKDH00 < 9000000;"
        "update BM_PJLYQK set PJDQH0 = '5000001' where PJLYID = 501;"
        "update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0';"
        // 张伟's day yesterday: its end is past at any hour
        "update SF_BRJFB0 set JFRQ00 = to_char(sysdate() - interval '1 day', 'YYYYMMDD')"
        " where DJH000 between 8201000001 and 8201000012");
}

// The whole sheet of 张伟 or none of it, and the book and the money consistent either way.
void ExpectWholeOrNone(const QString& where) {
    // Puts the kill point into each failure message of this function, since the same checks run
    // for many kills.
    SCOPED_TRACE(where.toStdString());
    const QString sheets = q("select count(*) from BM_JKB000 where JKDH00 < 9000000 and SFY000 = 201");
    // Asked before the branch, because the book has to add up whether or not a sheet exists.
    EXPECT_EQ(q("select count(*) from kv_pj_check_books(501)"), "0");
    // Without a sheet, no trace may remain: no payment tied to a sheet number, the book still at
    // its first serial and no type-5 paper recorded.
    if (sheets == u"0") {
        EXPECT_EQ(q("select count(*) from SF_BRJFB0 where JFCZY0 = 201 and JKBID0 <> 0"), "0");
        EXPECT_EQ(q("select PJDQH0 from BM_PJLYQK where PJLYID = 501"), "5000001");
        EXPECT_EQ(q("select count(*) from SF_PJSYQK where PLBH00 = 5"), "0");
        return;
    }
    // Fatal on purpose: the next query reads a single sheet number, and with two sheets the checks
    // that follow would have no definite subject.
    ASSERT_EQ(sheets, "1");
    const QString s = q("select JKDH00 from BM_JKB000 where JKDH00 < 9000000 and SFY000 = 201");
    EXPECT_EQ(q("select count(*) from SF_BRJFB0 where JFCZY0 = 201 and JKBID0 = 0"), "0");
    // Both sums are compared as text, so the amounts must agree in their printed decimals as well.
    // Only payments with ZFFS00 = 1 count, and those marked '4' or '5' are left out.
    EXPECT_EQ(q("select sum(JKJE00)::text from BM_JKBPJ0 where JKDH00 = " + s),
              q("select sum(JFJE00)::text from SF_BRJFB0 where JKBID0 = " + s + " and ZFFS00 = 1 and JFBZ00 not in ('4', '5')"));
    // Count and serial are glued together: one valid paper with serial 5000001 gives "15000001",
    // while two papers with that serial would give "25000001".
    EXPECT_EQ(q("select concat(count(*), PJXH00) from SF_PJSYQK where PLBH00 = 5 and PJZT00 = '0' and JKDID0 = " + s +
                " group by PJXH00"),
              "15000001");
}

}  // namespace

// Runs in the child process only: one flow on the parent's database, killed after statement N.
TEST(HandInKill, Child) {
    // An ordinary test run leaves this variable unset, so the test skips itself; only
    // killEachStatement sets it.
    const QByteArray at = qgetenv("KAVREL_KILL_AT");
    if (at.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    TfrmDB db;
    db.ConnectMain(testdb::clusterParams(qEnvironmentVariable("KAVREL_KILL_DB")));
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoadedParameters.SF_PJHSC0 = QStringLiteral("1");
    DialogHook::activate();
    const int limit = at.toInt();
    int sent = 0;
    // Installed after ConnectMain, so the count starts with the flow's own work. One round trip
    // may carry several statements and jump past the limit: with limit 3 and 2 already sent, a
    // trip of 2 makes 4, hence >= rather than ==. SIGKILL cannot be caught, so no destructor or
    // rollback of this process runs.
    DbConnection::SetRoundTripObserver([&](const DbConnection& c, int statements) {
        if (&c != &db.DBHis) return;
        sent += statements;
        if (sent >= limit) std::raise(SIGKILL);
    });
    const QString flow = qEnvironmentVariable("KAVREL_KILL_FLOW");
    // The day comes from the parent, which takes it from the database clock, just as Reset dates
    // the payments.
    const QDate today = QDate::fromString(qEnvironmentVariable("KAVREL_KILL_DAY"), QStringLiteral("yyyyMMdd"));
    HandIn::TResult r;
    // Not an alternative to the hand-in: "settle" goes on into Register below in the same session,
    // and the statement count runs on across both calls.
    if (flow == u"settle") {
        r = HandIn::AutoSettle(today, QTime(11, 30, 0));
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
    }
    if (flow == u"handin" || flow == u"settle")
        r = HandIn::Register(today, QTime(11, 30, 0), QStringLiteral("张伟_0201"), QStringLiteral("0"));
    else if (flow == u"confirm") {
        LoginSession.OperatorId = 5;  // the finance supervisor
        r = HandIn::Confirm(qEnvironmentVariable("KAVREL_KILL_SHEET").toLongLong(), QStringLiteral("1"));
    } else if (flow == u"reissue")
        r = HandIn::Reissue(qEnvironmentVariable("KAVREL_KILL_PAPER").toLongLong(), QString());
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    // Sent while the observer is still installed, so the commit can be a kill point too.
    ExecSql(QStringLiteral("Commit"));
    // The observer holds references to the local db and sent, so it is taken off before they go
    // out of scope.
    DbConnection::SetRoundTripObserver({});
    // Written only after the commit. A child that stops at a failed assertion is not killed
    // either, and the missing "done" tells the parent so.
    QFile journal(qEnvironmentVariable("KAVREL_KILL_JOURNAL"));
    if (journal.open(QIODevice::WriteOnly)) journal.write("done\n");
}

class HandInKillTest : public DbTest {
protected:
    // Reset runs on both sides of a test: here so that leftovers cannot pass for a result, and in
    // TearDown so that this test's sheets do not stay behind.
    void SetUp() override {
        DbTest::SetUp();
        Reset();
    }
    void TearDown() override {
        DbTest::TearDown();
        Reset();
    }
    // Kills the flow after statement 1, 2, … until it runs through; `check` after each kill.
    int killEachStatement(const QString& flow, const QMap<QString, QString>& extra, const std::function<void(int)>& check,
                          const std::function<void()>& before = {}) {
        // Each n starts a new child. If a flow sends 7 statements one at a time, n = 1 to 7 are
        // killed, n = 8 runs through and 8 is returned. The bound turns a flow that is still being
        // killed at 59 into a failure instead of an endless loop.
        for (int n = 1; n < 60; ++n) {
            if (before) before();
            QMap<QString, QString> env = extra;
            env.insert(QStringLiteral("KAVREL_KILL_AT"), QString::number(n));
            env.insert(QStringLiteral("KAVREL_KILL_FLOW"), flow);
            env.insert(QStringLiteral("KAVREL_KILL_DB"), testdb::params().database);
            env.insert(QStringLiteral("KAVREL_KILL_DAY"), q("select to_char(sysdate() - interval '1 day', 'YYYYMMDD')"));
            const killdb::KilledChild run = killdb::RunChild(QStringLiteral("HandInKill.Child"), env);
            if (!run.killed) {
                EXPECT_TRUE(run.journal.contains(QStringLiteral("done"))) << run.output.toStdString();
                // The completed run is checked as well, which also lets the check do its clearing
                // up after the last child.
                check(n);
                return n;
            }
            check(n);
        }
        ADD_FAILURE() << flow.toStdString() << " never ran through";
        return 0;
    }
};

TEST_F(HandInKillTest, TheHandInIsWholeOrAbsentAfterEveryStatement) {
    for (const char* flow : {"handin", "settle"}) {
        SCOPED_TRACE(flow);
        // The baseline is read from freshly reset tables: SetUp did it for the first flow, the
        // last check for the second.
        const QString unsettled = q("select count(*) from kv_sf_unsettled");
        const int points = killEachStatement(
            QString::fromLatin1(flow), {},
            [&](int n) {
                ExpectWholeOrNone(QStringLiteral("%1 killed after %2").arg(QString::fromLatin1(flow)).arg(n));
                // the settlement and the sheet are one unit
                if (q("select count(*) from BM_JKB000 where JKDH00 < 9000000") == u"0") {
                    EXPECT_EQ(q("select count(*) from kv_sf_unsettled"), unsettled);
                }
                Reset();
            },
            [] { Reset(); });
        // A result of 1 would mean the first child ran through unkilled and nothing was tested.
        EXPECT_GE(points, 2);
    }
}

TEST_F(HandInKillTest, TheConfirmationAndTheReissueAreWholeOrAbsent) {
    // Registers in the parent process and commits, so that the child's separate connection can see
    // the sheet.
    const auto sheet = [] {
        Reset();
        const HandIn::TResult r = HandIn::Register(QDate::fromString(q("select to_char(sysdate() - interval '1 day', 'YYYYMMDD')"), QStringLiteral("yyyyMMdd")),
                                                   QTime(11, 30, 0), QStringLiteral("张伟_0201"), QStringLiteral("0"));
        ExecSql(QStringLiteral("Commit"));
        return r.sheet;
    };
    // Needed before sheet() is called, since Register runs in this process; the child sets its own
    // copies.
    LoginSession.OperatorId = 1;
    LoadedParameters.SF_PJHSC0 = QStringLiteral("1");
    QString s = sheet();
    // An empty number would leave the SQL below ending in "JKDH00 = ".
    ASSERT_FALSE(s.isEmpty());
    // No reset runs between kills, so the same sheet serves them all and the check must delete the
    // confirmation again. The two tables must agree: 0 and 0, or 1 and 1.
    killEachStatement(QStringLiteral("confirm"), {{QStringLiteral("KAVREL_KILL_SHEET"), s}}, [&](int) {
        const QString confirmed = q("select count(*) from bm_jkqr00 where JKDH00 = " + s);
        EXPECT_EQ(q("select count(*) from BM_JKQRLS where JKDH00 = " + s), confirmed);
        testdb::exec("delete from BM_JKQRLS where JKDH00 = " + s + "; delete from bm_jkqr00 where JKDH00 = " + s);
    });
    const QString paper = q("select PJH000 from BM_JKB000 where JKDH00 = " + s);
    // The paper number stays fixed for all children, so the check has to undo a finished re-issue.
    // The book returns to 5000002, not 5000001, because the first paper already uses that serial.
    killEachStatement(QStringLiteral("reissue"), {{QStringLiteral("KAVREL_KILL_PAPER"), paper}}, [&](int) {
        EXPECT_EQ(q("select count(*) from kv_pj_check_books(501)"), "0");
        // one standing paper of the sheet, the one the sheet names
        EXPECT_EQ(q("select count(*) from SF_PJSYQK where PLBH00 = 5 and PJZT00 = '0' and JKDID0 = " + s), "1");
        // A sheet still naming a paper that is no longer in state '0' joins to nothing and gives
        // 0.
        EXPECT_EQ(q("select count(*) from BM_JKB000 h join SF_PJSYQK p on p.PJH000 = h.PJH000 and p.PJZT00 = '0'"
                    " where h.JKDH00 = " + s),
                  "1");
        // put the first paper back for the next kill
        testdb::exec("delete from SF_PJSYQK where PLBH00 = 5 and PJH000 <> " + paper +
                     "; update SF_PJSYQK set PJZT00 = '0', NEWPJH = null, ZFYY00 = null where PJH000 = " + paper +
                     "; update BM_JKB000 set PJH000 = " + paper + ", PJXH00 = '5000001' where JKDH00 = " + s +
                     "; update BM_PJLYQK set PJDQH0 = '5000002' where PJLYID = 501");
    });
}

}  // namespace test_handinkill
