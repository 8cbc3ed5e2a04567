/*
 * Runs the database layer against a live PostgreSQL server: units of work, stored procedures,
 * error texts, server dates, sequences, combo filling and connecting. Most tests write through the
 * shared query frmDB->qryGeneral, end the unit with ExecSql("Commit") or ExecSql("RollBack"), and
 * read the outcome back through testdb. That second path sees committed rows only, which is how a
 * test tells pending work from finished work. Tables and procedure are made once for the suite and
 * the tables are emptied before each test, so expected counts are absolute.
 */
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "testdb.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <tuple>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_datamodule {

namespace {

class DataModule : public DbTest {
protected:
    static void SetUpTestSuite() {
        // "if not exists" here and "or replace" below let the suite run again on a database that
        // already holds these objects.
        testdb::exec("create table if not exists t_unit (id integer primary key, name varchar(20))");
        testdb::exec(
            "create table if not exists t_deferred (id integer, constraint t_deferred_u unique (id) "
            "deferrable initially deferred)");
        // as_name picks the path: 'refuse' reports through as_yhmsg0 and returns before the
        // insert, 'raise' goes through kv_raise, and other names insert a row and leave as_yhmsg0
        // null. The body doesn't read as_commit, so a commit seen after a call with "Y" was made
        // by the module.
        testdb::exec(R"(
            create or replace procedure sp_test_unit(as_id numeric, as_name text, as_commit text,
                                                     inout as_yhmsg0 text, inout as_sysmsg text)
            language plpgsql as $$
            begin
                if as_name = 'refuse' then
                    as_yhmsg0 := '余额不足，不能结算';
                    as_sysmsg := 'balance 0 < 12.50';
                    return;
                end if;
                if as_name = 'raise' then
                    perform kv_raise('病人不存在');
                end if;
                insert into t_unit values (as_id, as_name);
                as_yhmsg0 := null;
                as_sysmsg := 'ok ' || as_id;
            end $$)");
    }
    void SetUp() override {
        DbTest::SetUp();
        testdb::exec("delete from t_unit; delete from t_deferred");
        // Dialogs recorded by an earlier test would upset the check for exactly one shown dialog
        // in RaisedProcedureMessageReachesShowDbError.
        DialogHook::clear();
    }
    // Reads through testdb rather than frmDB, so rows of a unit still open don't count.
    static int countUnit() { return testdb::scalar("select count(*) from t_unit").toInt(); }
    // Adds a row to the open unit and leaves the commit to the test. A repeated id throws
    // EDatabaseError at once, because the primary key isn't deferred.
    void insertUnit(int id, const QString& name) {
        DbQuery& q = frmDB->qryGeneral;
        q.SetSql("insert into t_unit (id, name) values (:id, :name)");
        q.Bind("id", id).Bind("name", name);
        q.ExecSQL();
    }
};

// PostgreSQL aborts the whole transaction on an error unless a savepoint is rolled back to. Rows 1
// and 2 both surviving the duplicate shows that the failed statement was undone alone.
TEST_F(DataModule, FailedStatementUndoesOnlyItself) {
    insertUnit(1, "a");
    EXPECT_THROW(insertUnit(1, "dup"), EDatabaseError);
    insertUnit(2, "b");
    EXPECT_EQ(countUnit(), 0) << "nothing is visible before Commit";
    ExecSql("commit;");
    EXPECT_EQ(testdb::scalar("select string_agg(name, ',' order by id) from t_unit"), "a,b");
}

TEST_F(DataModule, RollBackUndoesTheUnitInAnyLetterCase) {
    // Each round inserts id 1 again, so a rollback that one of the spellings failed to trigger
    // would also make the next insert collide.
    for (const char* text : {"RollBack", "ROLLBACK", " rollback ; "}) {
        insertUnit(1, "a");
        ExecSql(text);
        EXPECT_EQ(countUnit(), 0) << text;
        EXPECT_FALSE(db->DBHis.inTransaction());
    }
    insertUnit(3, "c");
    ExecSql("COMMIT");
    EXPECT_EQ(countUnit(), 1);
}

TEST_F(DataModule, ReusedStatementDoesNotKeepOldValues) {
    insertUnit(1, "first");
    DbQuery& q = frmDB->qryGeneral;
    // The same text as in insertUnit, so the value "first" bound there could linger. The unbound
    // :name has to reach the server as null.
    q.SetSql("insert into t_unit (id, name) values (:id, :name)");
    q.Bind("id", 2);  // no name this time
    q.ExecSQL();
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select coalesce(name, '<null>') from t_unit where id = 2"), "<null>");
}

TEST_F(DataModule, CommitOfAnAbortedTransactionIsAFailure) {
    insertUnit(1, "a");
    // Something outside the data module's savepoints aborts the server's transaction.
    QSqlQuery raw(db->DBHis.raw());
    // Run directly on the connection, with no savepoint around it, so the server marks the
    // transaction as aborted. PostgreSQL then answers a commit with a rollback and no error, which
    // the module has to turn into an exception.
    EXPECT_FALSE(raw.exec("select 1/0"));
    try {
        ExecSql("Commit");
        FAIL() << "Commit reported success";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(countUnit(), 0);
    insertUnit(2, "after");  // the module is usable again
    ExecSql("Commit");
    EXPECT_EQ(countUnit(), 1);
}

TEST_F(DataModule, CommitFailingAtTheServerIsReported) {
    DbQuery& q = frmDB->qryGeneral;
    q.SetSql("insert into t_deferred values (1)");
    q.ExecSQL();
    // t_deferred_u is initially deferred, so the second row with id 1 is accepted here and the
    // error arises inside the commit. The server then drops both rows, hence the count of 0.
    q.ExecSQL();  // the duplicate is found only at commit
    EXPECT_THROW(ExecSql("Commit"), EDatabaseError);
    EXPECT_EQ(testdb::scalar("select count(*) from t_deferred"), "0");
}

TEST_F(DataModule, EmptyTextIsStoredAsNull) {
    insertUnit(1, "");
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select count(*) from t_unit where name is null"), "1");
    DbQuery& q = frmDB->qryGeneral;
    // AsString drops trailing zeros of a numeric but keeps the zero before the point: 12.50 reads
    // "12.5", 3.00 reads "3" and -0.10 reads "-0.1". Fields are found in either letter case, and
    // an unknown name throws instead of giving an empty field.
    q.SetSql("select name, 12.50::numeric as amount, 3.00::numeric as qty, -0.10::numeric as refund from t_unit");
    q.Open();
    EXPECT_TRUE(q.FieldByName("NAME").IsNull());
    EXPECT_EQ(q.FieldByName("name").AsString(), "");
    EXPECT_EQ(q.FieldByName("AMOUNT").AsString(), "12.5");
    EXPECT_EQ(q.FieldByName("QTY").AsString(), "3");
    EXPECT_EQ(q.FieldByName("REFUND").AsString(), "-0.1");
    EXPECT_THROW(q.FieldByName("NOSUCH"), EDatabaseError);
}

TEST_F(DataModule, ProcedureOutputsAndReportedFailure) {
    StoredProc ok("SP_TEST_UNIT");
    ok.In("as_ID", 7).In("as_NAME", "张三").In("as_COMMIT", "N").Messages();
    frmDB->ExecProc(ok);
    // Both paths of the procedure fill as_sysmsg, so that text alone is no sign of failure.
    // Failed() goes with a message in as_yhmsg0, which is null here.
    EXPECT_FALSE(ok.Failed());
    EXPECT_EQ(ok.SYSMSG(), "ok 7");
    EXPECT_EQ(countUnit(), 0) << "as_COMMIT N leaves the commit to the caller";

    StoredProc refused("SP_TEST_UNIT");
    refused.In("as_ID", 8).In("as_NAME", "refuse").In("as_COMMIT", "N").Messages();
    frmDB->ExecProc(refused);
    EXPECT_TRUE(refused.Failed());
    EXPECT_EQ(refused.YHMSG0(), "余额不足，不能结算");
    EXPECT_EQ(refused.SYSMSG(), "balance 0 < 12.50");
    // The refusal with as_commit "N" left the unit open. Row 7 from the first call is still
    // pending and is the one row this commit keeps.
    ExecSql("Commit");
    EXPECT_EQ(countUnit(), 1);
}

TEST_F(DataModule, SelfCommittingProcedureIsCommittedByTheModule) {
    // Pending when the procedure is called, so the module's commit has to take it along: rows 1
    // and 2 make the count of 2.
    insertUnit(1, "before");
    StoredProc p("sp_test_unit");
    p.In("as_id", 2).In("as_name", "self").In("as_commit", "Y").Messages();
    frmDB->ExecProc(p);
    EXPECT_EQ(countUnit(), 2);
    EXPECT_FALSE(db->DBHis.inTransaction());

    // A reported failure of a self-committing procedure ends the unit as the server would: rolled back.
    insertUnit(3, "lost");
    StoredProc refused("sp_test_unit");
    refused.In("as_id", 4).In("as_name", "refuse").In("as_commit", "Y").Messages();
    frmDB->ExecProc(refused);
    EXPECT_TRUE(refused.Failed());
    // Still rows 1 and 2: the refusal took the pending row 3 with it, and row 4 was never
    // inserted.
    EXPECT_EQ(countUnit(), 2);
}

TEST_F(DataModule, RaisedProcedureMessageReachesShowDbError) {
    insertUnit(1, "kept");
    StoredProc p("sp_test_unit");
    p.In("as_id", 2).In("as_name", "raise").In("as_commit", "N").Messages();
    try {
        frmDB->ExecProc(p);
        FAIL() << "the procedure's exception was lost";
    } catch (const EDatabaseError& e) {
        ShowDbError("操作失败", "系统操作失败!", e.message());
    }
    // ASSERT rather than EXPECT, because first() on an empty list must not be reached.
    ASSERT_EQ(DialogHook::shown().size(), 1);
    const auto shown = DialogHook::shown().first();
    EXPECT_EQ(shown.title, "操作失败");
    EXPECT_TRUE(shown.text.startsWith("系统操作失败!\r")) << shown.text.toStdString();
    // The dialog text is the caller's message, a carriage return, then the procedure's own
    // message. Only the part after the first return is compared, with the spaces around it
    // trimmed.
    EXPECT_EQ(shown.text.mid(shown.text.indexOf('\r') + 1).trimmed(), "病人不存在");
    EXPECT_TRUE(shown.detail.startsWith("系统操作失败!\r\n"));
    ExecSql("Commit");
    EXPECT_EQ(countUnit(), 1) << "the failed call undid only itself";
}

// "msg" is the caller's fallback, returned alone when no rule applies. A text ending in "!*" is an
// application's own message and is put after the fallback and a return. For other Oracle codes the
// text between the first code and the next one is kept, with its blanks. A PostgreSQL text loses
// its severity prefix and everything after the first line.
TEST(DbErrorText, Rules) {
    struct Case {
        const char* err;
        const char* expected;
    } cases[] = {
        {"ORA-20001: 病人不存在!*\nORA-06512: at \"HIS.SP_X\", line 5", "msg\r 病人不存在"},
        {"ORA-01400: cannot insert NULL into (\"HIS\".\"T\".\"ID\")", " cannot insert NULL into (\"HIS\".\"T\".\"ID\")"},
        {"ORA-00001: unique constraint (HIS.PK) violated", "msg"},  // contains "ORA-0000"
        {"ORA-01403: no data found ORA-06512: at line 3", " no data found "},
        {"ORA-00000: normal, successful completion", "msg"},
        {"PLS-00201: identifier 'X' must be declared ORA-06550: line 1", " identifier 'X' must be declared "},
        {"ERROR:  duplicate key value violates unique constraint \"t_pk\"\nDETAIL:  Key (id)=(1) already exists.",
         "duplicate key value violates unique constraint \"t_pk\""},
        {"ERROR:  余额不足!*\nCONTEXT:  PL/pgSQL function kv_raise(text) line 1", "msg\r  余额不足"},
        {"FATAL:  role \"nosuch\" does not exist", "role \"nosuch\" does not exist"},
        {"connection refused", "msg"},
        // Server texts that merely hold the Oracle markers keep their first line.
        {"ERROR:  duplicate key value violates unique constraint \"t_pk\"\nDETAIL:  Key (code)=(PLS) already exists.",
         "duplicate key value violates unique constraint \"t_pk\""},
        {"ERROR:  value too long\nDETAIL:  row (ORA-1, PL/SQL) failed", "value too long"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DbErrorShortText("msg", QString::fromUtf8(c.err)), QString::fromUtf8(c.expected)) << c.err;
}

TEST_F(DataModule, ServerDateTextMasks) {
    struct Case {
        const char* mask;
        const char* pattern;
    } cases[] = {
        {"", R"(^\d{4}\.\d{2}\.\d{2}$)"},
        {"   ", R"(^\d{4}\.\d{2}\.\d{2}$)"},
        {"YYYY.MM.DD", R"(^\d{4}\.\d{2}\.\d{2}$)"},
        {"YYYYMMDD", R"(^\d{8}$)"},
        {"HH24:MI:SS", R"(^\d{2}:\d{2}:\d{2}$)"},
        {"YYYYMMDDHH24MISS", R"(^\d{14}$)"},
        {"YYYY-MM-DD HH24:MI:SS.FF3", R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}$)"},
    };
    for (const auto& c : cases) {
        const QString text = GetServerDateText(c.mask);
        EXPECT_TRUE(QRegularExpression(c.pattern).match(text).hasMatch()) << c.mask << " -> " << text.toStdString();
    }
    EXPECT_EQ(GetServerDateText("YYYYMMDD"), GetServerDateTime().toString("yyyyMMdd"));
}

TEST_F(DataModule, SequencesAndDates) {
    // setval marks 98764 as used, so the three calls below draw 98765, 98766 and 98767. Width 3
    // cuts 98765 to "987", and width 8 fills 98766 to "00098766". Blanks around the name are
    // ignored.
    testdb::exec("create sequence if not exists sq_test_width; select setval('sq_test_width', 98764)");
    EXPECT_EQ(GetSequenceText(3, " SQ_TEST_WIDTH "), "987") << "the left pad also cuts";
    EXPECT_EQ(GetSequenceText(8, "SQ_TEST_WIDTH"), "00098766");
    EXPECT_EQ(GetSequenceValue("SQ_TEST_WIDTH"), 98767);

    // Stays uncommitted while the dates are checked. If a rejected date caused a server error in
    // this transaction, the commit below would lose the row.
    insertUnit(1, "open unit");
    struct Case {
        const char* text;
        bool valid;
    } dates[] = {{"2024.02.29", true}, {"2023.02.29", false}, {"2024.02.30", false}, {"", false},
                 {"abc", false},       {"2024.13.01", false}, {"1999.12.31", true},
                 // exactly the format: no trailing text, no time, no year 0
                 {"2024.02.03xyz", false}, {"2024.02.03 12:00", false}, {"0000.01.01", false},
                 {"0001.01.01", true},     {" 2024.02.03", false},      {"2024.2.3", false},
                 {"-2024.02.03", false},   {"10000.01.01", false},      {"2024-02-03", false}};
    for (const auto& d : dates) EXPECT_EQ(IsValidOracleDate(d.text), d.valid) << d.text;
    ExecSql("Commit");
    EXPECT_EQ(countUnit(), 1) << "a rejected date did not break the open unit";
}

TEST_F(DataModule, ClockFollowsTheServer) {
    // A server whose clock reads 2 h 17 min ahead of the workstation's (its time zone says so).
    const int aheadSecs = 2 * 3600 + 17 * 60;
    const int serverOffset = QDateTime::currentDateTime().offsetFromUtc() + aheadSecs;
    // The sign is written separately, so the hours and minutes come from the absolute value. On a
    // workstation at UTC+8 the offset is 28800 + 8220 = 37020 s, or 617 minutes, giving '+10:17'.
    const int m = std::abs(serverOffset) / 60;
    ExecSql(QString("set time zone interval '%1%2:%3' hour to minute")
                .arg(serverOffset < 0 ? "-" : "+")
                .arg(m / 60, 2, 10, QChar('0'))
                .arg(m % 60, 2, 10, QChar('0')));
    // PostgreSQL undoes a SET when its transaction rolls back, so the zone is committed before the
    // clock is read.
    ExecSql("Commit");
    AppClock::reset();
    SyncClockWithServer();
    EXPECT_NEAR(AppClock::offsetMs(), aheadSecs * 1000.0, 2000);
    EXPECT_LT(std::abs(AppClock::now().msecsTo(QDateTime::currentDateTime().addSecs(aheadSecs))), 2000);
    EXPECT_LT(std::abs(AppClock::now().msecsTo(GetServerDateTime())), 2000);
    // The offset belongs to the whole process, and later tests would otherwise run 2 h 17 min
    // ahead.
    AppClock::reset();
}

TEST_F(DataModule, FillExpandComboFromTable) {
    TExpandComboBox combo;
    // The filter may carry its own "order by". The flag true puts a blank entry in front, so two
    // departments give three entries, and the 0 after it is the index to select. The list shows
    // names, while Values() holds the codes in the same order.
    FillExpandComboFromTable(&combo, "BM_BMBM00", "FLAG00 = '1' and BMBH00 < 2000 order by BMBH00", true, 0, "BMBH00", "BMMC00");
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.currentText(), "");
    EXPECT_EQ(combo.itemText(1), "门诊收费处");
    EXPECT_EQ(combo.Values(), QStringList({"", "1001", "1002"}));

    FillExpandComboFromTable(&combo, "BM_BMBM00", "", false, -1, "BMBH00", "BMMC00");
    EXPECT_EQ(combo.count(), testdb::scalar("select count(*) from BM_BMBM00").toInt());
    EXPECT_EQ(combo.currentIndex(), -1);

    // Without a table or a field nothing is filled, and nothing is cleared.
    const int count = combo.count();
    // Index 1 differs from the 0 passed in the loop, so a call that went on to select an entry
    // would be noticed.
    combo.setCurrentIndex(1);
    for (auto [table, code, name] : {std::tuple{"", "BMBH00", "BMMC00"}, std::tuple{"BM_BMBM00", " ", "BMMC00"},
                                     std::tuple{"BM_BMBM00", "BMBH00", ""}}) {
        FillExpandComboFromTable(&combo, table, "", true, 0, code, name);
        EXPECT_EQ(combo.count(), count) << table << "|" << code << "|" << name;
        EXPECT_EQ(combo.Values().size(), count);
        EXPECT_EQ(combo.currentIndex(), 1);
    }
}

TEST_F(DataModule, LongResultsKeepEveryValueWhereValuesRepeat) {
    // repeated texts, dates and amounts share their decoded value; a column of more different
    // values than are shared, NULLs and empty texts among repeated ones read as they are
    DbQuery& q = frmDB->qryGeneral;
    // Each column has its own pattern of repetition: name cycles through 3 texts, uniq has 1000
    // different ones, and tail changes only after row 900, when new values turn up late in a
    // column that had been constant.
    q.SetSql(
        "select g as id, 'n' || (g % 3) as name, case when g % 5 = 0 then null else 'k' end as maybe,"
        " case when g % 7 = 0 then '' else 'x' end as blank, 'u' || g as uniq,"
        " ((g % 4) * 0.25)::numeric(12, 2) as amount, date '2026-01-01' + (g % 2) as day,"
        " case when g > 900 then 'late' || (g % 2) else 'early' end as tail"
        " from generate_series(1, 1000) g order by g");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1000);
    // Indexed by g % 4, so row 6 expects "0.50". Value() keeps the two decimals of numeric(12, 2),
    // unlike AsString, which shortens them.
    const QStringList amounts{"0.00", "0.25", "0.50", "0.75"};
    int g = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        ++g;
        SCOPED_TRACE(g);
        ASSERT_EQ(q.FieldByName("id").AsInteger(), g);
        EXPECT_EQ(q.FieldByName("name").AsString(), QString("n%1").arg(g % 3));
        EXPECT_EQ(q.FieldByName("maybe").IsNull(), g % 5 == 0);
        if (g % 5) {
            EXPECT_EQ(q.FieldByName("maybe").AsString(), "k");
        }
        EXPECT_EQ(q.FieldByName("blank").AsString(), g % 7 ? "x" : "");
        EXPECT_EQ(q.FieldByName("uniq").AsString(), QString("u%1").arg(g));
        EXPECT_EQ(q.FieldByName("amount").Value().toString(), amounts[g % 4]);
        EXPECT_TRUE(q.FieldByName("amount").IsNumeric());
        EXPECT_EQ(q.FieldByName("day").Value().toDate(), QDate(2026, 1, 1 + g % 2));
        EXPECT_EQ(q.FieldByName("tail").AsString(), g > 900 ? QString("late%1").arg(g % 2) : "early");
    }
    // Without this a loop that ended early would pass, since the checks inside cover only the rows
    // it visited.
    EXPECT_EQ(g, 1000);
    q.Close();
}

TEST_F(DataModule, PatientIdByRecordNo) {
    EXPECT_EQ(GetPatientIdByRecordNo("MZ0000000001"), 1);
    EXPECT_EQ(GetPatientIdByRecordNo("NOSUCH"), 0);
    // Spliced into the statement, this text would make the condition true for every row. Taken as
    // a plain value it matches no record number and gives 0, like "NOSUCH".
    EXPECT_EQ(GetPatientIdByRecordNo("' or '1'='1"), 0);
}

TEST_F(DataModule, ShortTransactionSurvivesTheUnitsRollback) {
    insertUnit(1, "unit");
    // Commits on its own while row 1 is still pending in the unit. The second call fails on the
    // duplicate id 2, which undoes its row 3 as well and passes the exception on. After the
    // rollback only "journal" is left.
    frmDB->RunShortTransaction([](DbQuery& q) {
        q.SetSql("insert into t_unit (id, name) values (:id, :name)");
        q.Bind("id", 2).Bind("name", "journal");
        q.ExecSQL();
    });
    EXPECT_THROW(frmDB->RunShortTransaction([](DbQuery& q) {
        q.SetSql("insert into t_unit (id, name) values (3, 'half')");
        q.ExecSQL();
        q.SetSql("insert into t_unit (id, name) values (2, 'dup')");
        q.ExecSQL();
    }),
                 EDatabaseError);
    ExecSql("RollBack");
    EXPECT_EQ(testdb::scalar("select string_agg(name, ',') from t_unit"), "journal");
}

TEST(DataModuleConnection, DownOrRefusedGivesAClearError) {
    TfrmDB dm;
    DbParams down = testdb::params();
    // The PostgreSQL client takes a host that starts with a slash as a socket directory, so this
    // fails without any network lookup.
    down.host = "/nonexistent-kavrel-socket-dir";
    try {
        dm.ConnectMain(down);
        FAIL() << "connected to nothing";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_FALSE(dm.DBHis.isOpen());
    EXPECT_THROW(ExecSql("select 1"), EDatabaseError);

    DbParams refused = testdb::params();
    refused.user = "no_such_kavrel_role";
    refused.password = "x";  // accounts other than the administrator's need one to be asked at all
    try {
        dm.ConnectMain(refused);
        FAIL() << "an unknown account was accepted";
    } catch (const EDatabaseError& e) {
        // The server's own reason has to come through, because it names the account that was
        // refused.
        EXPECT_TRUE(e.message().contains("no_such_kavrel_role")) << e.message().toStdString();
    }
}

TEST(ServerName, Forms) {
    // Port and database are split off the end, so the slashes inside a socket path stay in the
    // host. Without a port, PostgreSQL's usual 5432 applies, and a bare name is taken as the
    // database.
    DbParams p = DbParams::fromServerName("/var/run/kv/sock:54329/kavrel");
    EXPECT_EQ(p.host, "/var/run/kv/sock");
    EXPECT_EQ(p.port, 54329);
    EXPECT_EQ(p.database, "kavrel");
    p = DbParams::fromServerName("db.hospital.local/his");
    EXPECT_EQ(p.host, "db.hospital.local");
    EXPECT_EQ(p.port, 5432);
    EXPECT_EQ(p.database, "his");
    p = DbParams::fromServerName("HIS");
    EXPECT_EQ(p.database, "HIS");
}

}  // namespace

}  // namespace test_datamodule
