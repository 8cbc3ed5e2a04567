/*
 * Exercises how a workstation gets from its installation files to an open database connection. The
 * fixture puts those files in a temporary program folder, and ConnectDatabases or LoginAndVerify
 * then takes two steps: a first connection with the account kept in FirstLogin.INI, and a main
 * connection under that same account or under the operator's own role. The tests judge the outcome
 * by the return value, the dialogs caught by DialogHook, the termination flag and the rows left in
 * XT_XTLJ00. Program folder, clock, secrets and dialog list are shared by the whole process, so
 * SetUp prepares them and TearDown puts them back.
 */
#include "foundation/appclock.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "shell/bootstrap.h"
#include "shell/credentials.h"
#include "testdb.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_bootstrap {

namespace {

// Goes into each connect call and comes back in two places: as the title of a refusal dialog, and
// behind the plus sign in the PROGRAM column of the connection log ("kavrel+登录").
const QString kCaption = "登录";

// A workstation's program folder with the run's installation files, against this program's database
// with the bootstrap account "kvlogin"; operators connect as their own login roles.
class Bootstrap : public ::testing::Test {
protected:
    // The order matters: the credentials are written into the new folder before Secrets.INI is
    // read from it. The log table is emptied because the tests compare exact rows and counts, and
    // the account row's two password columns are remembered so that a test may overwrite them.
    void SetUp() override {
        DialogHook::clear();
        ResetTerminationRequest();
        AppClock::reset();
        savedFolder_ = ProgramFolder();
        SetProgramFolder(dir.path());
        testdb::installCredentials(dir.path());
        ASSERT_TRUE(ReadInstallationSecrets(dir.file("Secrets.INI")));
        writeLoginIni("kavrel");
        stored_ = testdb::scalar("select SJKKL0 from XT_DBMS00 where SJKYH0 = 'kavrel'");
        storedOld_ = testdb::scalar("select SJKMM0 from XT_DBMS00 where SJKYH0 = 'kavrel'");
        testdb::exec("delete from XT_XTLJ00");
        db = std::make_unique<TfrmDB>();
    }
    // The database object goes before the tables are altered, since ALTER TABLE in PostgreSQL
    // waits for locks held by other sessions. The statements below also run after tests that
    // changed nothing, hence "if exists" and "if not exists".
    void TearDown() override {
        db.reset();
        // Put back what a test changed of the accounts table and the bootstrap account's rights.
        testdb::exec("alter table if exists XT_DBMS00_GONE rename to XT_DBMS00");
        testdb::exec("alter table XT_DBMS00 add column if not exists SJKKL0 varchar(200)");
        // Both values go into one arg call, which fills the two places in a single pass. With
        // chained calls, a "%2" inside the first value would be taken for a placeholder.
        testdb::exec(QString("update XT_DBMS00 set SJKKL0 = '%1', SJKMM0 = '%2' where SJKYH0 = 'kavrel'")
                         .arg(stored_, storedOld_));
        testdb::exec("grant insert on XT_XTLJ00 to kvlogin");
        InstallationSecrets = TInstallationSecrets();
        AppClock::reset();
        SetProgramFolder(savedFolder_);
        ResetTerminationRequest();
        DialogHook::clear();
    }
    void writeLoginIni(const QString& user) {
        const DbParams p = testdb::params();
        dir.write("Login.INI", QString("[MAIN]\r\nSERVERNAME=%1:%2/%3\r\nUSERNAME=%4\r\n[OTHER]\r\nLOCALIP=10.1.2.3\r\n")
                                   .arg(p.host).arg(p.port).arg(p.database, user).toUtf8());
    }
    // The "4" is the system code, which returns as the second field of a log row. Login id "0"
    // with an empty password stands for "no operator yet" and leaves the main connection with the
    // bootstrap account.
    bool connect(const QString& loginId, const QString& password) {
        return ConnectDatabases(*db, db->qryLogin, db->qryGeneral, "4", kCaption, loginId, password);
    }
    // Returns the operator's number on success (1 for demo, 2 for DEMOSH) and a negative code on
    // refusal: -2 for an id that cannot log in, -4 for a wrong password, -5 for a wrong password
    // while LoginType is "1".
    int login(const QString& loginId, const QString& password) {
        return LoginAndVerify(*db, db->qryLogin, db->qryGeneral, "4", kCaption, loginId, password);
    }
    static QString operatorRole(int no) { return QString("%1_op%2").arg(testdb::params().database).arg(no); }
    // Asks the server itself who is connected, through the query that runs on the main connection,
    // so the answer does not depend on what the program believes it opened.
    QString mainUser() {
        db->qryGeneral.SetSql("select current_user as u");
        db->qryGeneral.Open();
        return db->qryGeneral.FieldByName("U").AsString();
    }
    // Joins the log into one string, rows separated by semicolons. They are sorted by the text of
    // BZ0000 (role@login id), not by time, so the expected strings say nothing about which row was
    // written first.
    QString logRows() {
        return testdb::scalar(
            "select string_agg(concat_ws('|', IP0000, XTDM00, PROGRAM, BZ0000), ';' order by BZ0000 desc) from XT_XTLJ00");
    }
    QList<DialogHook::Shown> shown() const { return DialogHook::shown(); }
    // Checks a refusal that ends the program: exactly one dialog, a request to terminate, and
    // neither the first nor the main connection left open. Only the start of the message is
    // compared, so further details may follow it. The ASSERT leaves this helper alone, not the
    // calling test, so a caller must still cope with an empty dialog list.
    void expectRefused(const char* message, const std::string& what) {
        ASSERT_EQ(shown().size(), 1) << what;
        EXPECT_EQ(shown()[0].title, kCaption);
        EXPECT_EQ(shown()[0].icon, 1);
        EXPECT_TRUE(shown()[0].text.startsWith(QString::fromUtf8(message))) << what << ": " << shown()[0].text.toStdString();
        EXPECT_TRUE(TerminationRequested()) << what;
        EXPECT_FALSE(db->DBHis.isOpen()) << what;
        EXPECT_FALSE(db->Database1.isOpen()) << what;
    }

    TempFolder dir;
    std::unique_ptr<TfrmDB> db;
    QString stored_, storedOld_, savedFolder_;
};

TEST_F(Bootstrap, BeforeTheOperatorIsKnownTheBootstrapAccountItselfIsTheMainConnection) {
    ASSERT_TRUE(connect("0", ""));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(TerminationRequested());
    EXPECT_TRUE(db->DBHis.isOpen());
    EXPECT_TRUE(db->DBShort.isOpen());
    EXPECT_FALSE(db->Database1.isOpen()) << "the bootstrap connection is closed again";
    EXPECT_EQ(mainUser(), "kvlogin");
    // Two rows: the bootstrap connection's, then the main connection's.
    EXPECT_EQ(logRows(), "10.1.2.3|4|kavrel+登录|kvlogin@0;10.1.2.3|4|kavrel+登录|kvlogin@0");
    // Counting rows that meet all the conditions proves that both carry today's server date as
    // eight digits, a time such as 09:05:00, and a session id and serial that are not empty.
    EXPECT_EQ(testdb::scalar("select count(*) from XT_XTLJ00 where LJRQ00 = to_char(now(), 'YYYYMMDD') "
                             "and LJSJ00 ~ '^\\d\\d:\\d\\d:\\d\\d$' and SID000 <> '' and SERIAL <> ''"),
              "2");
    // What the login window shows before the password is there; nothing of the operators.
    db->qryGeneral.SetSql("select DBBB00 from XT_DBMS00 limit 1");
    EXPECT_NO_THROW(db->qryGeneral.Open());
    db->qryGeneral.Close();
    // The same query object that could just read the version column must fail on the staff table;
    // the right is missing on the server, not merely unused by the program.
    db->qryGeneral.SetSql("select XKH000 from BM_YGBM00");
    EXPECT_THROW(db->qryGeneral.Open(), EDatabaseError);
}

TEST_F(Bootstrap, NoFileOrTableAWorkstationReadsOpensTheOwner) {
    // The main account's row keeps the version, no password; the owner cannot log in at all.
    EXPECT_EQ(stored_ + storedOld_, "");
    // Joins the login flag and the password into one value, so "false" proves two things at once:
    // the role may not log in, and it has no password. Any password would show up behind the word.
    EXPECT_EQ(testdb::scalar("select rolcanlogin::text || coalesce(rolpassword, '') from pg_authid where rolname = 'kavrel'"),
              "false");
    // A password put back into the row is not read: the main connection is still no owner's.
    testdb::exec(QString("update XT_DBMS00 set SJKKL0 = '%1' where SJKYH0 = 'kavrel'").arg(EncodeCredential("kavrel", "x")));
    ASSERT_TRUE(connect("0", ""));
    EXPECT_EQ(mainUser(), "kvlogin");
    // Uses the same database object that is already connected as the bootstrap account, so the
    // login must replace the main connection and not keep the old one.
    ASSERT_EQ(login("demo", "demo1234"), 1);
    EXPECT_EQ(mainUser(), operatorRole(1));
}

TEST_F(Bootstrap, OperatorLoginAndItsResults) {
    EXPECT_EQ(login("demo", "demo1234"), 1);
    EXPECT_TRUE(db->DBHis.isOpen());
    EXPECT_EQ(mainUser(), operatorRole(1)) << "the operator's own role, opened with his password";
    EXPECT_EQ(logRows(), QString("10.1.2.3|4|kavrel+登录|%1@demo;10.1.2.3|4|kavrel+登录|kvlogin@demo").arg(operatorRole(1)));
    // In the pattern '%%1%' just the middle %1 is a placeholder, so it becomes the hash between
    // two SQL wildcards. The password part needs no argument, because "%d" is no placeholder for
    // QString.
    EXPECT_EQ(testdb::scalar(QString("select count(*) from XT_XTLJ00 where concat(PROGRAM, BZ0000) like '%demo1234%' "
                                     "or concat(PROGRAM, BZ0000) like '%%1%'").arg(HashPassword(1, "demo1234"))),
              "0")
        << "no password, not even its hash";

    struct Case {
        const char* loginId;
        const char* password;
        int result;
    } cases[] = {
        {"DEMO", "wrong", -4},
        {"DEMO", "demo1234demo1234demo1234x", -4},  // 25 characters: the first 24 are no match either
        {"DEMO", "密码口令", -4},
        {"DEMO", "", -4},                           // the server is asked with no password, and refuses
        {"nobody", "demo1234", -2},                // unknown: no message, no termination
        {"DEMOSH", "demo1234", -4},                // another operator's password
        {"x' or '1'='1", "demo1234", -2},
        {"DEMO'; delete from XT_XTLJ00; --", "x", -2},
    };
    // The successful login above left the main connection open, so the first case also proves that
    // a refusal closes an existing one. None of these results may show a dialog or end the
    // program, because the operator can simply try again.
    for (const Case& c : cases) {
        DialogHook::clear();
        EXPECT_EQ(login(c.loginId, c.password), c.result) << c.loginId;
        EXPECT_FALSE(db->DBHis.isOpen()) << "a refused operator leaves no main connection: " << c.loginId;
        EXPECT_TRUE(shown().isEmpty()) << c.loginId;
        EXPECT_FALSE(TerminationRequested()) << c.loginId;
    }
    // Earlier logins left rows here. A count of zero would mean that the delete inside the last
    // login id had run as SQL.
    EXPECT_NE(testdb::scalar("select count(*) from XT_XTLJ00"), "0");

    // In the staff-card modes a refused password is the card mode's answer.
    LoginIniSettings.LoginType = "1";
    EXPECT_EQ(login("DEMO", "wrong"), -5);
    LoginIniSettings.LoginType = "0";
    // A stopped operator cannot connect at all: no such login id.
    testdb::exec("update BM_YGBM00 set CZBZ00 = '0' where YGBH00 = 2");
    // The password is right, and the same login succeeds two lines further on once the flag is
    // back to '1', so the refusal can come from CZBZ00 alone.
    EXPECT_EQ(login("DEMOSH", "shenhe1234"), -2);
    testdb::exec("update BM_YGBM00 set CZBZ00 = '1' where YGBH00 = 2");
    EXPECT_EQ(login("DEMOSH", "shenhe1234"), 2);
    EXPECT_EQ(mainUser(), operatorRole(2));
}

TEST_F(Bootstrap, BadBootstrapAccountEndsWithTheFirstConnectionMessage) {
    const QString good = QString::fromUtf8([&] {
        QFile f(dir.file("FirstLogin.INI"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    // Cuts out the text between "FirstName=" and the end of that line, giving the cases below a
    // genuine encoded name to damage or to pair with a wrong password.
    const QString firstName = good.section("FirstName=", 1).section("\r\n", 0, 0);
    // The cases differ in where they fail. Thirty characters of a stored name are 16 hex digits,
    // four "=" and 10 more digits, which is no whole block, so decoding fails. The wrong password
    // decodes well and is refused by the server. Empty bytes mean that no file is written at all.
    struct Case {
        std::string what;
        QByteArray file;
    } cases[] = {
        {"garbage", "[MAIN]\r\nFirstName=\x01\x02zz====\r\nFirstPass=??\r\n"},
        {"truncated", ("[MAIN]\r\nFirstName=" + firstName.left(30) + "\r\nFirstPass=" + firstName + "\r\n").toUtf8()},
        {"wrong password", ("[MAIN]\r\nFirstName=" + firstName + "\r\nFirstPass=" + EncodeCredential("kvlogin", "not-it") +
                            "\r\n").toUtf8()},
        {"no file and no default", QByteArray()},
        // Without a name the client library would log in as the workstation's own user.
        {"empty account name", ("[MAIN]\r\nFirstName=" + EncodeCredential("kvlogin", "") + "\r\nFirstPass=" +
                                EncodeCredential("kvlogin", "") + "\r\n").toUtf8()},
        {"the main account's password as the bootstrap's",
         ("[MAIN]\r\nFirstName=" + EncodeCredential("kavrel", "kavrel") + "\r\nFirstPass=" + EncodeCredential("x", "y") +
          "\r\n").toUtf8()},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        ResetTerminationRequest();
        QFile::remove(dir.file("FirstLogin.INI"));
        if (!c.file.isEmpty()) dir.write("FirstLogin.INI", c.file);
        EXPECT_FALSE(connect("0", "")) << c.what;
        expectRefused("第一次连接数据库失败！", c.what);
        // value(0) returns an empty entry when no dialog was shown, where an index would run past
        // the end of the list.
        EXPECT_TRUE(shown().value(0).text.contains("服务器：")) << "names the server asked: " << c.what;
    }
    EXPECT_EQ(testdb::scalar("select count(*) from XT_XTLJ00"), "0") << "nothing written";
}

TEST_F(Bootstrap, MissingKeysOfFirstLoginComeFromTheInstallationsDefault) {
    QFile f(dir.file("FirstLogin.INI"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    QFile::remove(dir.file("FirstLogin.INI"));
    // The same account as the installation's default.
    QFile s(dir.file("Secrets.INI"));
    ASSERT_TRUE(s.open(QIODevice::Append));
    // Gives the lines below [MAIN] a new section name, [FirstLogin], and appends them, so the keys
    // already in Secrets.INI stay as they are.
    s.write(("\r\n[FirstLogin]\r\n" + text.section("[MAIN]", 1).trimmed() + "\r\n").toUtf8());
    s.close();
    // SetUp has already loaded the secrets into memory, so the file must be read again before the
    // appended section counts.
    ASSERT_TRUE(ReadInstallationSecrets(dir.file("Secrets.INI")));
    EXPECT_TRUE(connect("0", ""));
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(Bootstrap, BootstrapAccountWithoutInsertRight) {
    // The right is taken from both roles, since in PostgreSQL a role can also hold a right through
    // membership in another. TearDown grants it to kvlogin again.
    testdb::exec("revoke insert on XT_XTLJ00 from kvlogin, kavrel_prelogin");
    EXPECT_FALSE(connect("0", ""));
    expectRefused("用户kvlogin 对kavrel.XT_XTLJ00 没有Insert权限，请系统管理员赋权！", "no insert right");
    EXPECT_EQ(testdb::scalar("select count(*) from XT_XTLJ00"), "0");
}

// Connects with the account just as the program reads it, but on a connection of its own, to test
// the server's rights without any check in the program. Auto-commit matters here: inside one
// transaction the first refused statement would make all later ones fail too, whatever their
// rights.
TEST_F(Bootstrap, TheBootstrapAccountReachesNothingElse) {
    const TBootstrapAccount boot = ReadBootstrapAccount();
    ASSERT_EQ(boot.User, "kvlogin");
    DbParams p = DbParams::fromServerName(QString("%1:%2/%3").arg(testdb::params().host).arg(testdb::params().port).arg(testdb::params().database));
    p.user = boot.User;
    p.password = boot.Password;
    DbConnection c("boot-probe", DbConnection::Mode::AutoCommit);
    c.open(p);
    EXPECT_NO_THROW(c.execute("select DBBB00 from XT_DBMS00"));
    EXPECT_NO_THROW(c.execute("select kv_login_role('DEMO')"));
    // The column selects matter most: the same table is readable for DBBB00, so the password
    // columns have to be shut off column by column.
    for (const char* sql : {"select SJKKL0 from XT_DBMS00", "select SJKMM0 from XT_DBMS00", "select * from BM_YGBM00",
                            "select * from XT_XTLJ00", "update XT_DBMS00 set SYZT00 = '0'",
                            "delete from XT_XTLJ00", "select * from XT_XTCS00", "create table kv_probe (a int)"})
        EXPECT_THROW(c.execute(sql), EDatabaseError) << sql;
}

TEST_F(Bootstrap, ConnectionLogIsTrimmedNowAndThen) {
    struct Case {
        const char* time;
        bool due;
    } cases[] = {{"10:00:00", true}, {"10:00:03", true}, {"23:59:56", true}, {"10:00:01", false}, {"10:00:59", false},
                 {"07:00:00", false}, {"08:30:30", false}, {"13:10:00", false}, {"14:59:56", false}, {"15:00:00", true},
                 {"06:59:50", true}};
    // The second counts (10:00:03 is due, 10:00:01 is not), and so does the time of day (23:59:56
    // is due, 14:59:56 is not).
    for (const Case& c : cases) EXPECT_EQ(ConnectionLogCleanupDue(QTime::fromString(c.time, "HH:mm:ss")), c.due) << c.time;

    testdb::exec("insert into XT_XTLJ00 (IP0000, LJRQ00, BZ0000) select 'old', '20000101', 'old' from generate_series(1, 620)");
    testdb::exec("insert into XT_XTLJ00 (IP0000, LJRQ00, BZ0000) values ('recent', to_char(now(), 'YYYYMMDD'), 'recent')");
    // Sets the program's clock instead of waiting. At 10:00:01 nothing is due, and at 10:00:00
    // below it is, so the two logins as DEMO differ only in the time.
    AppClock::setServerTime(QDateTime(QDate::currentDate(), QTime(10, 0, 1)));
    ASSERT_TRUE(connect("DEMO", "demo1234"));
    EXPECT_EQ(testdb::scalar("select count(*) from XT_XTLJ00 where IP0000 = 'old'"), "620") << "not due";
    AppClock::setServerTime(QDateTime(QDate::currentDate(), QTime(10, 0, 0)));
    ASSERT_TRUE(connect("0", ""));
    EXPECT_EQ(testdb::scalar("select count(*) from XT_XTLJ00 where IP0000 = 'old'"), "620")
        << "the bootstrap account only adds rows";
    ASSERT_TRUE(connect("DEMO", "demo1234"));
    EXPECT_EQ(testdb::scalar("select count(*) from XT_XTLJ00 where IP0000 = 'old'"), "120") << "500 at a time";
    // Seven rows are the recent one plus two for each of the three connects. The cleanup therefore
    // took neither today's row nor those it had just seen written.
    EXPECT_EQ(testdb::scalar("select count(*) from XT_XTLJ00 where IP0000 <> 'old'"), "7");
}

TEST_F(Bootstrap, FurtherConnectionAsTheOperatorWhereNoPasswordIsStored) {
    // The login has to come first: the query passed below runs on its main connection, and the
    // operator's role is what the further connection falls back on.
    ASSERT_EQ(login("demo", "demo1234"), 1);
    const DbParams p = testdb::params();
    const QString alias = QString("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database);
    DbConnection report("report-probe", DbConnection::Mode::AutoCommit);
    EXPECT_TRUE(OpenAdoConnection(report, db->qryGeneral, alias, "KAVREL"));
    EXPECT_TRUE(report.isOpen());
    EXPECT_EQ(report.params().user, operatorRole(1)) << "the main account keeps no password: the operator's own role";
    DbConnection none("report-none", DbConnection::Mode::AutoCommit);
    // Two different failures, an account without a row and a server that cannot be reached, both
    // give false and throw nothing.
    EXPECT_FALSE(OpenAdoConnection(none, db->qryGeneral, alias, "nobody"));
    EXPECT_FALSE(OpenAdoConnection(none, db->qryGeneral, "/nonexistent-kavrel:1/x", "kavrel"));
}

// Runs without the fixture and so saves and restores the program folder itself. LOCALIP wins when
// it is set. Without it the check merely rules out 127.x addresses, so it holds on whatever
// machine runs the test.
TEST(LocalAddress, SettingFirstThenANonLoopbackInterface) {
    TempFolder dir;
    const QString saved = ProgramFolder();
    SetProgramFolder(dir.path());
    dir.write("Login.INI", "[OTHER]\r\nLOCALIP=192.168.7.9\r\n");
    EXPECT_EQ(GetLocalIP(), "192.168.7.9");
    dir.write("Login.INI", "[OTHER]\r\n");
    const QString ip = GetLocalIP("unchanged");
    EXPECT_FALSE(ip.startsWith("127.")) << "a loopback address would make every workstation the same: " << ip.toStdString();
    SetProgramFolder(saved);
}

}  // namespace
}  // namespace test_bootstrap
