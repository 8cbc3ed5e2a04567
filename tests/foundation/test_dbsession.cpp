// Units of work on the shared session: the idle guard, lost connections, failures that must reach
// the caller, values as server parameters, and the report connection.
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "idlewait.h"
#include "testdb.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace test_dbsession {

namespace {

// Lets the main thread's event loop go idle once, as the program does between user actions.
void goIdle() {
    // EXPECT_TRUE records the failure and lets the calling test go on, so a missed idle turn shows
    // up beside whatever check fails after it.
    EXPECT_TRUE(testidle::goIdle()) << "the event loop never came to wait";
}

// Collects the guard's reports instead of failing the test; the harness's reporter comes back after.
class CaptureReports {
public:
    // The reporter keeps `this`, so the object must stay in place for as long as it is installed.
    // The destructor swaps the reporter before `reports` is destroyed.
    CaptureReports() {
        TfrmDB::SetOpenUnitReporter([this](const QString& r) { reports << r; });
    }
    // Installs a fresh failing reporter rather than the one found at construction. Two captures
    // must therefore not be nested: the end of the inner one would turn further reports into
    // failures while the outer one still expects to collect them.
    ~CaptureReports() {
        TfrmDB::SetOpenUnitReporter([](const QString& r) { ADD_FAILURE() << r.toStdString(); });
    }
    QStringList reports;
};

// The tests drive the main session through qryGeneral and ExecSql and look at the outcome through
// testdb, which works in a session of its own. That separation is what lets them tell committed
// rows from rows of an open unit, and lets them act on the main session while it is idle, locked
// out or gone.
class Units : public DbTest {
protected:
    static void SetUpTestSuite() {
        testdb::exec("create table if not exists t_units (id integer primary key, name varchar(20))");
        // The client sends a text that begins with "select", yet running it inserts a row. The
        // idle guard test needs such a write, which the wording of the statement does not give
        // away.
        testdb::exec(R"(create or replace function f_units_insert(n integer) returns integer language sql as
                        $$ insert into t_units values (n, 'by function') returning id $$)");
        // Gives the number back twice, as the server received it and rounded to two places, so
        // 2.675 yields "2.675|2.68". A number that lost digits on the way would show in the first
        // half.
        testdb::exec(R"(create or replace procedure sp_units_round(as_x numeric, inout as_yhmsg0 text,
                                                                  inout as_sysmsg text)
                        language plpgsql as $$
                        begin as_yhmsg0 := null; as_sysmsg := as_x::text || '|' || round(as_x, 2)::text; end $$)");
    }
    void SetUp() override {
        DbTest::SetUp();
        testdb::exec("delete from t_units");
    }
    // Counts from outside the main session, so rows of a unit still open there are missing: after
    // insert(1) alone the result is 0, after Commit it is 1.
    static int count() { return testdb::scalar("select count(*) from t_units").toInt(); }
    // Runs in the main unit and leaves it open; the test must end it with Commit or RollBack. It
    // works on the shared qryGeneral, so the text and values set there before are replaced.
    void insert(int id, const QString& name = "x") {
        DbQuery& q = frmDB->qryGeneral;
        q.SetSql("insert into t_units (id, name) values (:id, :name)");
        q.Bind("id", id).Bind("name", name);
        q.ExecSQL();
    }
    // Asked from another session on purpose. A session that queries its own row finds itself
    // "active", which would hide whether it sits in an open transaction.
    QString serverState(int pid) {
        return testdb::scalar(QString("select state from pg_stat_activity where pid = %1").arg(pid));
    }
    // Ends the main session from outside, as an administrator or a crashed server would.
    void terminateMain() {
        // The pid has to be read while the session still lives. ASSERT_GT leaves this helper but
        // not the test that called it.
        const int pid = db->DBHis.backendPid();
        ASSERT_GT(pid, 0);
        // The second argument makes the server wait up to 5000 ms for the process to be gone.
        // Without it the test's next statement could still reach the dying session and the outcome
        // would depend on timing.
        testdb::exec(QString("select pg_terminate_backend(%1, 5000)").arg(pid));
    }
};

TEST_F(Units, IdleEndsAUnitThatOnlyRead) {
    DbQuery& q = frmDB->qryGeneral;
    q.SetSql("select count(*) from t_units");
    q.Open();
    // Reading alone has opened a transaction. Without this check the wait below would also pass
    // for a unit that was never open.
    ASSERT_TRUE(db->DBHis.inTransaction());
    EXPECT_EQ(serverState(db->DBHis.backendPid()), "idle in transaction");
    // The first check follows the client's own record of the unit, the next asks the server. Both
    // must agree, or the server would keep a transaction that the program believes ended.
    EXPECT_TRUE(testidle::idleUntil([this] { return !db->DBHis.inTransaction(); }));
    EXPECT_EQ(serverState(db->DBHis.backendPid()), "idle");
}

TEST_F(Units, IdleReportsAWriteLeftOpenOnceAndKeepsIt) {
    CaptureReports capture;
    insert(1, "left open");
    EXPECT_TRUE(testidle::idleUntil([&] { return !capture.reports.isEmpty(); }));
    // One more idle turn after the first report gives the guard a chance to repeat itself; the
    // size check that follows then proves it did not.
    goIdle();
    ASSERT_EQ(capture.reports.size(), 1) << capture.reports.join("\n").toStdString();
    EXPECT_TRUE(capture.reports[0].contains("insert into t_units")) << capture.reports[0].toStdString();
    EXPECT_TRUE(db->DBHis.inTransaction()) << "the owner's unit stays for its owner";
    ExecSql("Commit");
    EXPECT_EQ(count(), 1);

    // A select whose function writes: the server knows.
    DbQuery& q = frmDB->qryGeneral;
    q.SetSql("select f_units_insert(2) as id");
    q.Open();
    // Waiting for "at least 2" ends the wait even if too many reports came, and the exact
    // comparison after it catches the surplus. The lock case below works the same way with 3.
    EXPECT_TRUE(testidle::idleUntil([&] { return capture.reports.size() >= 2; }));
    EXPECT_EQ(capture.reports.size(), 2);
    ExecSql("RollBack");

    // A row locked for later is held as a write is.
    q.SetSql("select id from t_units where id = 1 for update");
    q.Open();
    EXPECT_TRUE(testidle::idleUntil([&] { return capture.reports.size() >= 3; }));
    EXPECT_EQ(capture.reports.size(), 3);
    ExecSql("RollBack");
}

TEST_F(Units, ModalFlowKeepsItsUnit) {
    CaptureReports capture;
    DbQuery& q = frmDB->qryGeneral;
    q.SetSql("select 1 as one");
    q.Open();
    bool openInDialog = false;
    QDialog dialog;
    // Looked at once the dialog's loop has gone idle, after the guard has had its turn.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &dialog, [&] {
        // The dispatcher can announce a wait while the dialog is not up, and such turns say
        // nothing about a modal loop. The dialog is the context object of the connection, so the
        // lambda, which holds locals by reference, is disconnected with it.
        if (!dialog.isVisible()) return;
        openInDialog = db->DBHis.inTransaction();
        dialog.accept();
    });
    dialog.exec();
    EXPECT_TRUE(openInDialog);
    {
        // The same written unit left open over an idle turn is reported in the test above; while
        // `flow` lives it must pass in silence. The Commit stands inside the block so that no unit
        // is open when the flow ends.
        TfrmDB::ModalFlow flow;
        insert(1);
        goIdle();
        EXPECT_TRUE(capture.reports.isEmpty());
        ExecSql("Commit");
    }
    q.Open();
    EXPECT_TRUE(testidle::idleUntil([this] { return !db->DBHis.inTransaction(); }));
    EXPECT_TRUE(capture.reports.isEmpty());
}

TEST_F(Units, ErrorsAfterTheFirstRowOrInASecondStatementReachTheCaller) {
    insert(1, "kept");
    // The division fails at x = 5, after four rows have been computed. A caller that looked at the
    // first row alone would take the statement for a success.
    EXPECT_THROW(ExecSql("select 1/(x-5) from generate_series(1,10) x"), EDatabaseError);
    DbQuery& q = frmDB->qryGeneral;
    q.SetSql("select 1/(x-5) as v from generate_series(1,10) x");
    EXPECT_THROW(q.Open(), EDatabaseError);
    // The error must come out although the first insert of the text is fine by itself, and neither
    // row may remain.
    EXPECT_THROW(ExecSql("insert into t_units values (2, 'a'); insert into t_units values (3, 'b')"), EDatabaseError);
    // On PostgreSQL a failed statement spoils its transaction, and a commit would then store
    // nothing. Finding "kept" afterwards shows that the failures above were confined to their own
    // statements and the unit survived them.
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select string_agg(name, ',') from t_units"), "kept");
}

TEST_F(Units, AReplannedTextIsNeverPrepared) {
    DbQuery& q = frmDB->qryGeneral;
    // Both texts keep their wording from run to run while the value changes. The repetition has to
    // be enough for the ordinary text to become a prepared statement, since the last check wants
    // exactly one of it.
    for (int i = 0; i < 7; ++i) {
        q.SetSql(QString(kReplanMark) + " select count(*) from t_units where id > :n");
        q.Bind("n", i);
        q.Open();
        EXPECT_EQ(q.Field(0).AsInteger(), 0);
        q.SetSql("select count(*) from t_units where id < :n");
        q.Bind("n", i);
        q.Open();
    }
    // pg_prepared_statements lists the statements of the asking session, so this must run on the
    // main session and not through testdb. The query contains both search patterns itself; the
    // final condition keeps it from being counted.
    q.SetSql("select count(*) filter (where statement like '%t_units where id >%'),"
             " count(*) filter (where statement like '%t_units where id <%')"
             " from pg_prepared_statements where statement not like '%pg_prepared_statements%'");
    q.Open();
    EXPECT_EQ(q.Field(0).AsInteger(), 0) << "planned for each run's values";
    EXPECT_EQ(q.Field(1).AsInteger(), 1) << "an ordinary text is prepared once";
    ExecSql("RollBack");
}

// A statement kept prepared on the session still runs after its table changed under it (another
// column in its result): as the first statement of a unit and inside a unit that goes on.
TEST_F(Units, AKeptStatementRunsAfterItsTableChanged) {
    insert(1, "kept");
    ExecSql("Commit");
    DbQuery& q = frmDB->qryGeneral;
    auto columns = [&q] {
        q.SetSql("select * from t_units where id = :n");
        q.Bind("n", 1);
        q.Open();
        EXPECT_EQ(q.Field(1).AsString(), "kept");
        return q.FieldCount();
    };
    // Repeats the text until it is kept prepared with a two-column result, which is the state the
    // table change has to meet.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(columns(), 2);
    // Ending the unit gives up its lock on t_units. The ALTER TABLE comes from another session,
    // needs the table to itself, and would otherwise wait for a unit that this same thread holds
    // open.
    ExecSql("RollBack");
    testdb::exec("alter table t_units add column extra integer default 7");
    // The server refuses a prepared statement whose result columns have changed. Three columns
    // here, with the new default 7 in the last, mean the text was prepared afresh without the
    // caller noticing.
    EXPECT_EQ(columns(), 3) << "first statement of a unit";
    EXPECT_EQ(q.Field(2).AsInteger(), 7);
    ExecSql("RollBack");
    testdb::exec("alter table t_units drop column extra");
    // Opens a unit first, so that the stale statement now fails in the middle of one. The recovery
    // must not cost this row, which the final count of 2 confirms.
    insert(2);
    EXPECT_EQ(columns(), 2) << "inside a unit";
    ExecSql("Commit");
    EXPECT_EQ(count(), 2) << "the unit went on";
}

TEST_F(Units, TransactionTextsAreRecognisedOrRefused) {
    struct Case {
        const char* text;
        int stored;  // rows after the text; -1: refused
    } cases[] = {
        {"commit transaction", 1}, {"END", 1},         {"end;", 1},           {"Commit -- save", 1},
        {"/* x */ COMMIT WORK", 1}, {"ABORT", 0},      {"rollback transaction", 0}, {"RollBack;", 0},
        {"commit and chain", -1},  {"begin", -1},      {"savepoint a", -1},   {"rollback to savepoint kv_stmt", -1},
        {"release savepoint kv_stmt", -1}, {"prepare transaction 'x'", -1},
    };
    for (const auto& c : cases) {
        // Row 1 is inserted again for each case, so the table must be emptied first or the primary
        // key would refuse it.
        testdb::exec("delete from t_units");
        insert(1);
        if (c.stored < 0) {
            EXPECT_THROW(ExecSql(c.text), EDatabaseError) << c.text;
            // A refused text must leave the unit exactly as it was: still open, and its row stored
            // by the plain Commit that follows. Savepoint texts are among the refused ones.
            EXPECT_TRUE(db->DBHis.inTransaction()) << c.text;
            ExecSql("Commit");
            EXPECT_EQ(count(), 1) << c.text << ": the unit went on as before";
        } else {
            ExecSql(c.text);
            EXPECT_FALSE(db->DBHis.inTransaction()) << c.text;
            EXPECT_EQ(count(), c.stored) << c.text;
        }
    }
}

TEST_F(Units, ShortUnitMeetingTheMainUnitsRowTimesOut) {
    db->ShortLockTimeoutMs = 300;
    insert(1, "main");
    ExecSql("Commit");
    DbQuery& q = frmDB->qryGeneral;
    // Left uncommitted, so the main unit holds the lock on row 1 while the short unit tries to
    // change it. Both run on this thread: the main unit cannot commit while the short one waits,
    // and without a time-out neither would get on.
    q.SetSql("update t_units set name = 'main unit' where id = 1");
    q.ExecSQL();
    QElapsedTimer t;
    t.start();
    try {
        frmDB->RunShortTransaction([](DbQuery& s) {
            s.SetSql("update t_units set name = 'short unit' where id = 1");
            s.ExecSQL();
        });
        FAIL() << "the short unit did not fail";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "55P03");
        EXPECT_TRUE(DbErrorShortText("msg", e.message()).contains("等待超时")) << e.message().toStdString();
    }
    // A loose bound: the lock time-out is 300 ms, and the remainder allows for a slow machine
    // while still telling a time-out from an endless wait.
    EXPECT_LT(t.elapsed(), 5000);
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select name from t_units where id = 1"), "main unit");
}

// A desk's main unit meeting a row another desk's unit holds (open through an outside program's
// wait) gives up after its lock time-out with the lock message, instead of waiting for that
// desk's commit.
TEST_F(Units, MainUnitMeetingAnotherDesksRowTimesOut) {
    insert(1, "desk two");
    ExecSql("Commit");
    // A second connection in this process plays the other desk. Its update stays uncommitted until
    // the end of the test, so row 1 is locked throughout.
    DbConnection other(QStringLiteral("kvtest_other_desk"), DbConnection::Mode::Transactional);
    other.open(testdb::params());
    DbQuery o(&other);
    o.SetSql("update t_units set name = 'desk two waits' where id = 1");
    o.ExecSQL();
    // Set before ConnectMain, so that the session opened next works with the short time-out.
    db->MainLockTimeoutMs = 300;
    db->ConnectMain(testdb::params());
    DbQuery& q = frmDB->qryGeneral;
    // Should the lock time-out fail to work, the statement ends after 10 seconds with a different
    // error code instead of hanging. The setting is made for the session, but a rollback would
    // undo it, hence the Commit before the real attempt.
    q.SetSql("select set_config('statement_timeout', '10000', false)");  // the test's own bound
    q.Open();
    q.Close();
    ExecSql("Commit");
    QElapsedTimer t;
    t.start();
    try {
        q.SetSql("update t_units set name = 'desk one' where id = 1");
        q.ExecSQL();
        FAIL() << "the desk did not give up";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "55P03") << e.message().toStdString();
        EXPECT_TRUE(DbErrorShortText("msg", e.message()).contains("等待超时")) << e.message().toStdString();
    }
    EXPECT_LT(t.elapsed(), 5000);
    ExecSql("RollBack");
    // The other desk commits after this one has given up. Its name in the row shows that the
    // attempt left nothing behind.
    other.commit();
    other.close();
    EXPECT_EQ(testdb::scalar("select name from t_units where id = 1"), "desk two waits");
}

TEST_F(Units, ValuesAreTypedServerParameters) {
    DbQuery& q = frmDB->qryGeneral;
    insert(1, "a");
    insert(2, "b");
    q.SetSql("select count(*) as n from t_units where (:v is null or name = :v)");
    q.Bind("v", "");
    q.Open();
    EXPECT_EQ(q.Field(0).AsInteger(), 2);
    // A new value is bound to the same text without another SetSql. The name occurs twice in the
    // text and is bound once, for both places.
    q.Bind("v", "a");
    q.Open();
    EXPECT_EQ(q.Field(0).AsInteger(), 1);
    // Colons inside quoted literals are not parameters, even after a doubled quote: ':x' and
    // 'it''s :y' must come back as text. The bound value with a quote, "$1" and ":x" must return
    // unchanged too, which it would not if it were pasted into the statement.
    q.SetSql("select :n as n, :t as t, :d as d, ':x' as lit, 'it''s :y' as lit2");
    q.Bind("n", 5).Bind("t", "O'Brien $1 :x").Bind("d", 0.1);
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 5);
    EXPECT_EQ(q.FieldByName("T").AsString(), "O'Brien $1 :x");
    EXPECT_EQ(q.FieldByName("D").AsString(), "0.1");
    EXPECT_EQ(q.FieldByName("LIT").AsString(), ":x");
    EXPECT_EQ(q.FieldByName("LIT2").AsString(), "it's :y");
    // A string bound where the text wants a number is converted by the server, as before.
    q.SetSql("select name from t_units where id = :id");
    q.Bind("id", "2");
    q.Open();
    EXPECT_EQ(q.Field(0).AsString(), "b");
    ExecSql("RollBack");
}

TEST_F(Units, ProcedureNumbersTravelInShortestExactForm) {
    struct Case {
        double x;
        const char* expected;
    } cases[] = {{0.1, "0.1|0.10"}, {2.675, "2.675|2.68"}, {1.005, "1.005|1.01"}, {-12.5, "-12.5|-12.50"}, {3, "3|3.00"}};
    // In binary, 1.005 lies slightly below its decimal form and would round to 1.00; the expected
    // 1.01 needs the digits "1.005" to reach the server. 2.675 is the same kind of case, and 3
    // must travel without a decimal point.
    for (const auto& c : cases) {
        StoredProc p("sp_units_round");
        p.In("as_x", c.x).Messages();
        frmDB->ExecProc(p);
        EXPECT_EQ(p.SYSMSG(), c.expected) << c.x;
    }
    ExecSql("RollBack");
}

TEST_F(Units, TerminatedBackendLosesTheWholeUnitAndTheNextUnitWorks) {
    // The session code's refresh brings the login record up to date on the new connection.
    testdb::exec("delete from XT_XTRZ00 where LSH000 = 990001");
    testdb::exec("insert into XT_XTRZ00 (LSH000, YGBH00, JCID00) values (990001, 0, 'old')");
    // LoginSession is shared by the whole program, so the number is put back once the refresh has
    // been checked.
    const qint64 savedLog = LoginSession.LoginLogNo;
    LoginSession.LoginLogNo = 990001;
    db->SetSessionRefresh(RefreshServerSession);

    insert(1, "first");
    terminateMain();
    try {
        insert(2, "second");
        FAIL() << "the lost connection went unnoticed";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(IsConnectionLoss(e));
        EXPECT_TRUE(DbErrorShortText("msg", e.message()).contains("连接已断开")) << e.message().toStdString();
    }
    // "first" vanished with the old session. A Commit that quietly reconnected and succeeded would
    // tell the user that lost work was saved.
    EXPECT_THROW(ExecSql("Commit"), EDatabaseError) << "Commit after the loss must fail";
    EXPECT_EQ(count(), 0);

    // The failed Commit closed the lost unit, so this insert may open a new session. The refresh
    // set above then replaces "old" in the login row with the pid of the new backend.
    insert(3, "next unit");
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select string_agg(name, ',') from t_units"), "next unit");
    EXPECT_EQ(testdb::scalar("select JCID00 from XT_XTRZ00 where LSH000 = 990001"),
              QString::number(db->DBHis.backendPid()));
    EXPECT_EQ(LoginSession.DbSessionId, QString::number(db->DBHis.backendPid()));
    LoginSession.LoginLogNo = savedLog;

    // A statement that goes on after the loss without RollBack cannot half-commit the unit.
    insert(4);
    terminateMain();
    EXPECT_THROW(insert(5), EDatabaseError);
    // The second refusal is the important one: were insert(6) let through on a new session, a
    // later Commit would store it without 4 and 5. Only RollBack opens the way again, leaving rows
    // 3 and 7.
    EXPECT_THROW(insert(6), EDatabaseError);
    ExecSql("RollBack");
    insert(7);
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select string_agg(id::text, ',' order by id) from t_units"), "3,7");
}

TEST_F(Units, CommitMeetingALostConnectionFails) {
    insert(1);
    terminateMain();
    // The loss first comes to light at the Commit itself, and must not be mistaken for a finished
    // one.
    EXPECT_THROW(ExecSql("Commit"), EDatabaseError);
    EXPECT_EQ(count(), 0);
    insert(2);
    ExecSql("Commit");
    // With no unit open, the loss is made good without a word.
    terminateMain();
    insert(3);
    ExecSql("Commit");
    EXPECT_EQ(count(), 2);
}

TEST_F(Units, SessionEndedByTheServersIdleTimeoutGivesAClearMessage) {
    // A setting made inside a transaction is undone by a rollback, so the Commit is needed for it
    // to last into the next unit.
    ExecSql("set idle_in_transaction_session_timeout = 200");
    ExecSql("Commit");
    insert(1);
    // The program waits without its event loop (the guard does not run) until the server ends it.
    const QString pid = QString::number(db->DBHis.backendPid());
    // Polls from another session until the process has disappeared, for 30 seconds at most. The
    // sleep keeps this thread out of its event loop.
    QElapsedTimer waited;
    waited.start();
    while (testdb::scalar("select count(*) from pg_stat_activity where pid = " + pid) != "0" &&
           waited.elapsed() < 30000)
        QThread::msleep(20);
    try {
        insert(2);
        FAIL() << "the ended session went unnoticed";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(IsConnectionLoss(e));
        // The text differs from the one for an ordinary loss: the user learns that the unit stayed
        // uncommitted too long.
        EXPECT_TRUE(DbErrorShortText("msg", e.message()).contains("长时间未提交")) << e.message().toStdString();
    }
    ExecSql("RollBack");
    insert(3);
    ExecSql("Commit");
    EXPECT_EQ(count(), 1);
}

// A second cluster of this program's own: restarted under a running data module, and the report
// server named in Login.INI.
class SecondServer : public ::testing::Test {
protected:
    // Static because one cluster serves every test of the suite; starting one per test would
    // repeat the whole set-up.
    static inline QTemporaryDir* dir = nullptr;
    static constexpr int kPort = 55439;
    static QString tool() { return qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/tools/kavrel-db"; }
    // Runs the tool to its end. A time-out returns false without recording a failure, a bad exit
    // code also records the tool's error output, so callers assert on the result.
    static bool runTool(const QStringList& args) {
        QProcess p;
        p.start(tool(), args);
        if (!p.waitForFinished(120000)) return false;
        if (p.exitCode() != 0) ADD_FAILURE() << p.readAllStandardError().toStdString();
        return p.exitCode() == 0;
    }
    static QString clusterDir() { return dir->path(); }
    static DbParams params(const QString& database = "kv_second") {
        DbParams p;
        p.host = clusterDir() + "/sock";
        p.port = kPort;
        p.user = "postgres";
        p.database = database;
        return p;
    }
    static void SetUpTestSuite() {
        dir = new QTemporaryDir(QDir::tempPath() + "/kvt2-XXXXXX");
        ASSERT_TRUE(runTool({"cluster-start", clusterDir(), QString::number(kPort), "--fast"}));
        // CREATE DATABASE cannot run inside a transaction and needs an existing database to
        // connect to, hence the auto-commit connection to "postgres".
        DbConnection admin("second-admin", DbConnection::Mode::AutoCommit);
        admin.open(params("postgres"));
        admin.execute("create database kv_second", {}, false);
        admin.close();
        DbConnection c("second-setup", DbConnection::Mode::AutoCommit);
        c.open(params());
        c.execute("create table t_second (id integer primary key, name text)", {}, false);
        c.execute("create table t_marker (server text); insert into t_marker values ('second')", {}, false);
    }
    static void TearDownTestSuite() {
        // The server is stopped before `dir` is deleted, since the deletion removes the folder
        // that holds its files.
        if (dir) runTool({"cluster-stop", clusterDir()});
        delete dir;
        dir = nullptr;
    }
    // Opens a connection for each call, so it sees committed rows alone and works after a restart,
    // whatever state the module under test is in. No row gives a null string.
    static QString scalar(const QString& sql) {
        DbConnection c("second-check", DbConnection::Mode::AutoCommit);
        c.open(params());
        DbResult r = c.execute(sql);
        return r.rows.isEmpty() ? QString() : DbField(r.rows[0][0], false).AsString();
    }
};

TEST_F(SecondServer, RestartUnderARunningModuleLosesTheUnitAndTheNextUnitWorks) {
    TfrmDB m;
    m.ConnectMain(params());
    ExecSql("insert into t_second values (1, 'before restart')");
    ASSERT_TRUE(runTool({"cluster-stop", clusterDir()}));
    ASSERT_TRUE(runTool({"cluster-start", clusterDir(), QString::number(kPort), "--fast"}));
    try {
        ExecSql("insert into t_second values (2, 'after restart')");
        FAIL() << "the restart went unnoticed";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(IsConnectionLoss(e)) << e.message().toStdString();
    }
    EXPECT_THROW(ExecSql("Commit"), EDatabaseError);
    EXPECT_EQ(scalar("select count(*) from t_second"), "0");
    ExecSql("insert into t_second values (3, 'next unit')");
    ExecSql("Commit");
    // The short unit commits by itself: row 4 is already visible to the outside check before the
    // main session's next Commit.
    m.RunShortTransaction([](DbQuery& q) {
        q.SetSql("insert into t_second values (4, 'short unit')");
        q.ExecSQL();
    });
    EXPECT_EQ(scalar("select string_agg(id::text, ',' order by id) from t_second"), "3,4");
    ExecSql("delete from t_second");
    ExecSql("Commit");
}

TEST_F(SecondServer, ReportsRunOnTheServerLoginIniNamesAndWritesOnTheMainOne) {
    TempFolder program;
    // The program folder is global; it is put back at the end so that later tests find their own
    // settings.
    const QString savedFolder = ProgramFolder();
    const QString second = QString("%1:%2/kv_second").arg(params().host).arg(kPort);
    program.write("Login.INI", QString("[MAIN]\r\nSERVERNAME=x\r\n[REPORT]\r\nSERVERNAME=%1\r\n").arg(second).toUtf8());
    SetProgramFolder(program.path());
    ReadLoginIni();
    EXPECT_EQ(LoginIniSettings.ReportServerName, second);

    TfrmDB m;
    m.ConnectMain(testdb::params(), LoginIniSettings.ReportServerName);
    QString seen;
    // t_marker was created in the second cluster, so reading "second" proves where the query ran.
    m.RunReport([&](DbQuery& q) {
        q.SetSql("select server from t_marker");
        q.Open();
        seen = q.Field(0).AsString();
    });
    EXPECT_EQ(seen, "second");
    testdb::exec("create table if not exists t_report_rows (batch integer)");
    // The final `true` declares that the run writes. It must then go to the main server, where
    // testdb has just created the table and looks for the row.
    m.RunReport(
        [](DbQuery& q) {
            q.SetSql("insert into t_report_rows values (:b)");
            q.Bind("b", 7);
            q.ExecSQL();
        },
        true);
    EXPECT_EQ(testdb::scalar("select count(*) from t_report_rows where batch = 7"), "1");
    testdb::exec("drop table t_report_rows");
    SetProgramFolder(savedFolder);
}

TEST_F(Units, ReportsOnTheMainServerSeeOnlyCommittedRowsAndLeaveTheUnitAlone) {
    insert(1, "committed");
    ExecSql("Commit");
    insert(2, "open unit");
    // Starts at -1, a count no query returns, so a run that never called its body would not pass.
    int seen = -1;
    frmDB->RunReport([&](DbQuery& q) {
        q.SetSql("select count(*) from t_units");
        q.Open();
        seen = q.Field(0).AsInteger();
    });
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(db->DBHis.inTransaction());
    EXPECT_FALSE(db->DBReport.inTransaction()) << "each run ends its own transaction";
    // A run that does not say it writes cannot.
    EXPECT_THROW(frmDB->RunReport([](DbQuery& q) {
        q.SetSql("insert into t_units values (9, 'report')");
        q.ExecSQL();
    }),
                 EDatabaseError);
    ExecSql("Commit");
    EXPECT_EQ(count(), 2);
}

// A report's statements read one moment: a row another desk commits between them shows only in the
// next run. A statement that fails ends the run: rolled back, nothing left open on the server.
TEST_F(Units, AReportReadsOneMomentAndAFailureEndsIt) {
    insert(1, "committed");
    ExecSql("Commit");
    auto countIn = [](DbQuery& q) {
        q.SetSql("select count(*) from t_units");
        q.Open();
        const int n = q.Field(0).AsInteger();
        q.Close();
        return n;
    };
    int before = -1, after = -1;
    frmDB->RunReport([&](DbQuery& q) {
        before = countIn(q);
        // Committed by another session between the two counts of one run. At the usual isolation
        // level of the server the second count would be 2; the expected 1 needs a snapshot held
        // for the whole run.
        testdb::exec("insert into t_units values (2, 'other desk')");
        after = countIn(q);
    });
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1) << "the run's second statement read the moment of its first";
    EXPECT_THROW(frmDB->RunReport([&](DbQuery& q) {
        countIn(q);
        // The difference is 0 whatever the table holds, so the statement fails on division at the
        // server, after the run has already read successfully.
        q.SetSql("select 1 / (count(*) - count(*)) from t_units");
        q.Open();
    }),
                 EDatabaseError);
    EXPECT_FALSE(db->DBReport.inTransaction());
    EXPECT_EQ(serverState(db->DBReport.backendPid()), "idle");
    int next = -1;
    frmDB->RunReport([&](DbQuery& q) { next = countIn(q); });
    EXPECT_EQ(next, 2);
}

// A statement that waits through the connection's waiter can be stopped from the wait: the server's
// cancel fails it (57014), the run is rolled back and the session serves the next run at once. A
// statement asked of the session while it waits is refused, not sent into the busy session.
TEST_F(Units, AWaitingStatementIsCancelledFromItsWaitAndTheSessionGoesOn) {
    int waits = 0;
    QString refused;
    DbConnection& c = db->DBReport;
    frmDB->RunReport([](DbQuery& q) {  // opens the session
        q.SetSql("select 1");
        q.Open();
    });
    c.setWaiter([&](int socket) {
        EXPECT_GE(socket, 0);
        // The waiter can be called many times for one statement. The work below belongs to the
        // first call; later ones return at once to let the cancelled result arrive.
        if (waits++ > 0) return;
        try {
            c.execute("select 2");
        } catch (const EDatabaseError& e) {
            refused = e.sqlState();
        }
        // the sleep is under way at the server before the cancel goes (bounded)
        const QString running = QString("select count(*) from pg_stat_activity where pid = %1 and state = 'active'"
                                        " and query like '%%pg_sleep%%'").arg(c.backendPid());
        // A cancel that reaches the server before the sleep has begun would stop nothing, and the
        // sleep would then run its 600 seconds.
        QElapsedTimer t;
        t.start();
        while (testdb::scalar(running) != "1" && t.elapsed() < 60000) QThread::msleep(5);
        EXPECT_TRUE(c.requestCancel());
    });
    try {
        frmDB->RunReport([](DbQuery& q) {
            q.SetSql("select pg_sleep(600)");
            q.Open();
        });
        ADD_FAILURE() << "the sleep was not cancelled";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "57014") << e.message().toStdString();
    }
    // The waiter holds `waits` and `refused` by reference while the connection outlives this test,
    // so it must be taken out before they go.
    c.setWaiter({});
    EXPECT_GE(waits, 1);
    EXPECT_EQ(refused, "55000");
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(serverState(c.backendPid()), "idle");
    int n = 0;
    frmDB->RunReport([&](DbQuery& q) {
        q.SetSql("select 3");
        q.Open();
        n = q.Field(0).AsInteger();
    });
    EXPECT_EQ(n, 3);
}

}  // namespace

}  // namespace test_dbsession
