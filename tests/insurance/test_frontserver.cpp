// The scheme's front database: the connection found through ybjklogin.ini and XT_DBMS00, its
// failures, a server that ended the session, what the settlement client writes as the fee desk's
// statements read it, the item procedures, and the front account's narrow rights.
#include "insurancefixture.h"

#include "insurance/frontserver.h"
#include "foundation/paths.h"
#include "foundation/text/textscramble.h"
#include "shell/credentials.h"

#include <QDate>
#include <QTemporaryDir>
#include <functional>

namespace test_frontserver {
using namespace insurance_fixture;

QString frontScalar(const QString& sql) {
    const DbResult r = frontAdmin().execute(sql);
    return r.rows.isEmpty() ? QString() : r.rows.first().first().toString();
}

// The settlement-client simulator on the program's front database; its exit code.
int sim(const QStringList& args, QString* output = nullptr) {
    const DbParams p = testdb::clusterParams(frontDatabase());
    QProcess proc;
    proc.start(QStringLiteral(KAVREL_BIN_DIR "/ybjk-sim"),
               QStringList{"--server", QStringLiteral("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database)} + args);
    if (!proc.waitForFinished(60000)) return -1;
    if (output) *output = QString::fromUtf8(proc.readAllStandardOutput() + proc.readAllStandardError());
    return proc.exitCode();
}

class FrontServer : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        savedFolder = ProgramFolder();
        savedScramble = TextScrambleSettings;
        savedSecrets = InstallationSecrets;
        SetProgramFolder(tmp.path());
        // The password in XT_DBMS00 is scrambled under this installation's keys.
        ASSERT_TRUE(ReadInstallationSecrets(QDir(testdb::clusterDir()).filePath(QStringLiteral("Secrets.INI"))));
        password = UnscrambleText(testdb::scalar("select SJKMM0 from XT_DBMS00 where SJKYH0 = 'sa'"));
        ASSERT_FALSE(password.isEmpty());
        writeSettings(goodServer());
    }
    void TearDown() override {
        FrontServerConnection().close();
        LoginSession.ParamCache = nullptr;
        TextScrambleSettings = savedScramble;
        InstallationSecrets = savedSecrets;
        SetProgramFolder(savedFolder);
        DbTest::TearDown();
    }
    static QString goodServer() {
        const DbParams p = testdb::params();
        return QStringLiteral("%1:%2").arg(p.host).arg(p.port);
    }
    void writeSettings(const QString& server, const QString& user = QStringLiteral("sa")) {
        QStringList lines{"[MAIN]"};
        if (!server.isEmpty()) lines << "SERVERNAME=" + server;
        lines << "DBName=" + frontDatabase() << "USERNAME=" + user;
        tmp.write("ybjklogin.ini", gbkLines(lines));
    }
    // The box of a failed connect: one error box with the text, never the password.
    void expectBox(const QString& start, const QString& part) {
        const auto boxes = shownOf("box");
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].text.startsWith(start)) << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(part)) << boxes[0].text.toStdString();
        EXPECT_FALSE(boxes[0].text.contains(password));
    }

    TempFolder tmp;
    QString savedFolder, password;
    TTextScrambleSettings savedScramble;
    TInstallationSecrets savedSecrets;
};

TEST_F(FrontServer, ConnectsAsTheFrontAccount) {
    ASSERT_TRUE(ConnectFrontServer());
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    EXPECT_EQ(&FrontServerConnection(), &dm().ADOConnection1);
    DbQuery& q = dm().QryAdo;
    q.SetSql("select current_user as U, current_database() as D");
    q.Open();
    EXPECT_EQ(q.FieldByName("U").AsString(), "sa");
    EXPECT_EQ(q.FieldByName("D").AsString(), frontDatabase());
    q.Close();
    // Connected: nothing is read again.
    QFile::remove(tmp.file("ybjklogin.ini"));
    EXPECT_TRUE(ConnectFrontServer());
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    // The front account's row carries the main row's version: the version check reads any row.
    EXPECT_EQ(testdb::scalar("select count(*) from XT_DBMS00 f join XT_DBMS00 m on m.DBBB00 = f.DBBB00 "
                             "where f.SJKYH0 = 'sa' and m.SJKYH0 = 'kavrel'"),
              "1");
}

// Each failure shows its box and leaves the connection closed; once the cause is gone, the next
// call connects.
TEST_F(FrontServer, EachFailureShowsItsBoxAndTheNextCallTriesAgain) {
    QTemporaryDir noServer;  // a socket folder where no server listens
    const QString scrambled = testdb::scalar("select SJKMM0 from XT_DBMS00 where SJKYH0 = 'sa'");
    struct Case {
        const char* name;
        std::function<void()> breakIt, mendIt;
        QString start, part;
    } cases[] = {
        {"settings file missing", [&] { QFile::remove(tmp.file("ybjklogin.ini")); }, [&] { writeSettings(goodServer()); },
         QStringLiteral("读取ybjklogin.ini文件失败！"), QStringLiteral("ybjklogin.ini")},
        {"settings file garbage", [&] { tmp.write("ybjklogin.ini", QByteArray("\x00\xff\xfe garbage \x81\x30=", 16)); },
         [&] { writeSettings(goodServer()); }, QStringLiteral("读取ybjklogin.ini文件失败！"), QStringLiteral("[MAIN]")},
        {"no server and no site default", [&] { writeSettings(QString()); }, [&] { writeSettings(goodServer()); },
         QStringLiteral("读取ybjklogin.ini文件失败！"), QLatin1String(kFrontServerParameter)},
        {"no XT_DBMS00 row", [] { testdb::exec("update XT_DBMS00 set SYZT00 = '0' where SJKYH0 = 'sa'"); },
         [] { testdb::exec("update XT_DBMS00 set SYZT00 = '1' where SJKYH0 = 'sa'"); },
         QStringLiteral("连接医保前置服务器失败！"), QStringLiteral("XT_DBMS00")},
        {"XT_DBMS00 unreadable", [] { testdb::exec("alter table XT_DBMS00 rename to XT_DBMS00_GONE"); },
         [] { testdb::exec("alter table XT_DBMS00_GONE rename to XT_DBMS00"); }, QStringLiteral("无法打开表XT_DBMS00!"),
         QStringLiteral("xt_dbms00")},
        {"wrong password",
         [] { testdb::exec(QStringLiteral("update XT_DBMS00 set SJKMM0 = '%1' where SJKYH0 = 'sa'").arg(ScrambleText("wrong-pw"))); },
         [&] { testdb::exec(QStringLiteral("update XT_DBMS00 set SJKMM0 = '%1' where SJKYH0 = 'sa'").arg(scrambled)); },
         QStringLiteral("连接医保前置服务器失败！"), QStringLiteral("sa")},
        {"server down", [&] { writeSettings(noServer.path()); }, [&] { writeSettings(goodServer()); },
         QStringLiteral("连接医保前置服务器失败！"), noServer.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHook::clear();
        // the password's read leaves a reading unit open, as the idle guard would end it
        ExecSql("RollBack");
        c.breakIt();
        EXPECT_FALSE(ConnectFrontServer());
        expectBox(c.start, c.part);
        EXPECT_FALSE(FrontServerConnection().isOpen());
        // Nothing remembered: the same cause fails again, with its box again.
        DialogHook::clear();
        EXPECT_FALSE(ConnectFrontServer());
        EXPECT_EQ(shownOf("box").size(), 1);
        ExecSql("RollBack");
        c.mendIt();
        DialogHook::clear();
        EXPECT_TRUE(ConnectFrontServer());
        EXPECT_TRUE(DialogHook::shown().isEmpty());
        FrontServerConnection().close();
    }
}

// Without SERVERNAME the site's front server of the system parameters is taken.
TEST_F(FrontServer, WithoutServerNameTheSitesServerIsTaken) {
    Tparameter params;
    params.append({QLatin1String(kFrontServerParameter), goodServer()});
    LoginSession.ParamCache = &params;
    writeSettings(QString());
    EXPECT_EQ(DefaultFrontServerName(), goodServer());
    ASSERT_TRUE(ConnectFrontServer());
    EXPECT_EQ(FrontServerSettings.ServerName, goodServer());
}

// A restarted server ended the session: the statement that meets it says so, and the next call
// connects again from the settings.
TEST_F(FrontServer, ARestartGivesAClearErrorThenAReconnect) {
    ASSERT_TRUE(ConnectFrontServer());
    const int pid = FrontServerConnection().backendPid();
    ASSERT_GT(pid, 0);
    testdb::exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    // bounded poll: the session is gone at the server
    for (int i = 0; i < 500 && testdb::scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid)) != "0"; ++i)
        QTest::qWait(10);
    DbQuery& q = dm().QryAdo;
    q.SetSql("select count(*) as N from HIS_MZDJ");
    try {
        q.Open();
        ADD_FAILURE() << "the ended session answered";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(IsConnectionLoss(e));
        EXPECT_TRUE(e.message().contains(QStringLiteral("与数据库的连接已断开"))) << e.message().toStdString();
    }
    EXPECT_FALSE(FrontServerConnection().isOpen());
    ASSERT_TRUE(ConnectFrontServer());
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    EXPECT_NE(FrontServerConnection().backendPid(), pid);
    q.SetSql("select count(*) as N from HIS_MZDJ");
    q.Open();
    EXPECT_FALSE(q.IsEmpty());
    q.Close();
}

// One item through the item procedure, on the front connection as the fee desk uploads it.
void addItem(const QString& procedure, const QString& jydjh, int xmxh, const QString& code, const QString& price,
             const QString& quantity, const QString& amount) {
    StoredProc p(procedure);
    p.In("JYDJH", jydjh).In("XMXH", xmxh).In("XMBH", code).In("XMMC", QStringLiteral("项目") + code).In("FLDM", 0)
        .In("YPGG", "10mg").In("YPJX", QString()).In("JG", price)
        .In("MCYL", quantity).In("JE", amount).In("BZ1", QString()).In("BZ2", QString()).In("BZ3", QString())
        .In("YPLY", QString());
    dm().ExecProcIn(dm().AdoQryCmd, p);
}

// Part of the fee desk's reading: one statement with bound values on QryAdo, its first row's
// columns as texts ("" when there is none).
QStringList read(const QString& sql, const DbBinds& binds) {
    DbQuery& q = dm().QryAdo;
    q.Close();
    q.SetSql(sql);
    for (const auto& [k, v] : binds) q.Bind(k, v);
    q.Open();
    QStringList row;
    if (!q.IsEmpty())
        for (int i = 0; i < q.FieldCount(); ++i) row << q.Field(i).AsString();
    q.Close();
    return row;
}
int change(const QString& sql, const DbBinds& binds) {
    DbQuery& q = dm().AdoQryCmd;
    q.SetSql(sql);
    for (const auto& [k, v] : binds) q.Bind(k, v);
    q.ExecSQL();
    return q.RowsAffected();
}

// What the settlement client writes, read back by the fee desk's own statements (numbered as the
// exchange describes them), with the desk's own writes in between.
TEST_F(FrontServer, TheDeskReadsWhatTheSettlementClientWrote) {
    const QString n = QStringLiteral("T%1").arg(QDateTime::currentMSecsSinceEpoch() % 1000000000000LL);
    const QString name = QStringLiteral("前置测试") + n.right(4);
    QString said;
    ASSERT_EQ(sim({"register", n, name, "--sex", "女", "--dept", "内科门诊", "--id", "440100197503120045"}, &said), 0) << said.toStdString();
    ASSERT_TRUE(ConnectFrontServer());
    const DbBinds byN{{"n", n}};
    // 1: by number; 2: by name within the period, open rows only
    EXPECT_EQ(read("select XM, XB, BQDM, GMSFHM, DRBZ from HIS_MZDJ where JYDJH = :n", byN),
              (QStringList{name, "女", "内科门诊", "440100197503120045", "0"}));
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const DbBinds byName{{"xm", name}, {"d1", today}, {"d2", today}};
    const QString listByName = "select JYDJH from HIS_MZDJ where DRBZ in (0, 2) and XM = :xm and RYRQ >= cast(:d1 as date) "
                               "and RYRQ < cast(:d2 as date) + 1 order by JYDJH";
    EXPECT_EQ(read(listByName, byName), QStringList{n});
    // 5 before the link finds nothing; the item procedure refuses an unlinked visit
    const QString linked = "select JYDJH from HIS_MZDJ where DRBZ = 1 and JYDJH = :n";
    EXPECT_TRUE(read(linked, byN).isEmpty());
    EXPECT_THROW(addItem("SP_SF_GDYB_HIS_MZXM", n, 1, "X1", "1.00", "1", "1.00"), EDatabaseError);
    // 3: linked by the operator; 2 no longer lists it, 5 finds it
    EXPECT_EQ(change("update HIS_MZDJ set DRBZ = 1, BZ2 = :op where JYDJH = :n", {{"op", QStringLiteral("演示收费员")}, {"n", n}}), 1);
    EXPECT_TRUE(read(listByName, byName).isEmpty());
    EXPECT_EQ(read(linked, byN), QStringList{n});
    // 6: no items yet, numbering starts at 1
    const QString highest = "select max(XMXH) from HIS_MZXM where JYDJH = :n";
    EXPECT_EQ(read(highest, byN), QStringList{""});
    // 7: two items in state 0
    addItem("SP_SF_GDYB_HIS_MZXM", n, 1, "A001", "12.5", "2", "25.00");
    addItem("SP_SF_GDYB_HIS_MZXM", n, 2, "A002", "3.3333", "3", "10.00");
    EXPECT_EQ(frontScalar(QStringLiteral("select string_agg(concat(XMXH, ':', DRBZ, ':', JG, ':', JE), ',' order by XMXH) "
                                         "from HIS_MZXM where JYDJH = '%1'").arg(n)),
              "1:0:12.5000:25.00,2:0:3.3333:10.00");
    // a number used before is refused, nothing written
    EXPECT_THROW(addItem("SP_SF_GDYB_HIS_MZXM", n, 2, "A003", "1", "1", "1.00"), EDatabaseError);
    // the client takes them: 0 -> 1
    ASSERT_EQ(sim({"take", n}, &said), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("took 2 item(s)"));
    // a third item, then 8 and 9: only the open one is marked failed and withdrawn
    EXPECT_EQ(read(highest, byN), QStringList{"2"});
    addItem("SP_SF_GDYB_HIS_MZXM", n, 3, "A003", "1", "1", "1.00");
    EXPECT_EQ(change("update HIS_MZXM set DRBZ = 2 where DRBZ = 0 and JYDJH = :n", byN), 1);
    EXPECT_EQ(change("delete from HIS_MZXM where DRBZ in (0, 2) and JYDJH = :n", byN), 1);
    EXPECT_EQ(frontScalar(QStringLiteral("select string_agg(concat(XMXH, ':', DRBZ), ',' order by XMXH) from HIS_MZXM where JYDJH = '%1'").arg(n)),
              "1:1,2:1");
    // the client settles them: 10 counts one open settlement, 11 reads it
    ASSERT_EQ(sim({"settle", n, "--fund-ratio", "0.7", "--hospital", "1.00"}, &said), 0) << said.toStdString();
    const QString openCount = "select count(*) from HIS_MZJS where DRBZ in (0, 2) and JYDJH = :n";
    const QString newestOpen = "select FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, to_char(JSRQ, 'YYYYMMDD') from HIS_MZJS "
                               "where DRBZ in (0, 2) and JYDJH = :n order by FYPC desc limit 1";
    EXPECT_EQ(read(openCount, byN), QStringList{"1"});
    EXPECT_EQ(read(newestOpen, byN),
              (QStringList{"1", "35", "24.5", "9.5", "1", QDate::currentDate().toString("yyyyMMdd")}));
    // nothing new taken: no second settlement
    EXPECT_EQ(sim({"settle", n}, &said), 1);
    // 12: booked by the desk; 10 finds nothing open
    const DbBinds batch1{{"n", n}, {"b", 1}};
    EXPECT_EQ(change("update HIS_MZJS set DRBZ = 1 where DRBZ = 0 and JYDJH = :n and FYPC = :b", batch1), 1);
    EXPECT_EQ(read(openCount, byN), QStringList{"0"});
    // the client refunds it: 14 finds the negative row, the next batch
    ASSERT_EQ(sim({"refund", n}, &said), 0) << said.toStdString();
    EXPECT_EQ(read("select FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE from HIS_MZJS where ZYZJE < 0 and DRBZ in (0, 2) "
                   "and JYDJH = :n order by FYPC desc limit 1", byN),
              (QStringList{"2", "-35", "-24.5", "-9.5", "-1"}));
    // a settlement is reversed once, and no refund goes beyond it
    EXPECT_EQ(sim({"refund", n}, &said), 1) << said.toStdString();
    EXPECT_EQ(sim({"refund", n, "--total", "0.01"}), 1);
    EXPECT_EQ(frontScalar(QStringLiteral("select count(*) from HIS_MZJS where JYDJH = '%1'").arg(n)), "2");
    // 13: batch 1 released again; 11 still takes the newest open batch
    EXPECT_EQ(change("update HIS_MZJS set DRBZ = 2 where DRBZ = 1 and JYDJH = :n and FYPC = :b", batch1), 1);
    EXPECT_EQ(read(openCount, byN), QStringList{"2"});
    EXPECT_EQ(read(newestOpen, byN).value(0), "2");
    // 4: a failed link marks the visit 2, and 2 lists it again
    EXPECT_EQ(change("update HIS_MZDJ set DRBZ = 2, BZ2 = :op where JYDJH = :n", {{"op", QStringLiteral("演示收费员")}, {"n", n}}), 1);
    EXPECT_EQ(read(listByName, byName), QStringList{n});
}

// The special-outpatient set through a script: its own tables and procedure, the shares given.
TEST_F(FrontServer, TheSpecialOutpatientSetByScript) {
    const QString n = QStringLiteral("M%1").arg(QDateTime::currentMSecsSinceEpoch() % 1000000000000LL);
    frontAdmin().execute(QStringLiteral("insert into HIS_ZYDJ (JYDJH, XM, DRBZ) values ('%1', '门特测试', 1)").arg(n), {}, false);
    ASSERT_TRUE(ConnectFrontServer());
    addItem("SP_SF_GDYB_HIS_CFXM", n, 1, "B001", "8", "1.5", "12.00");
    // the outpatient procedure knows no special-outpatient visit
    EXPECT_THROW(addItem("SP_SF_GDYB_HIS_MZXM", n, 1, "B001", "8", "1.5", "12.00"), EDatabaseError);
    tmp.write("client.txt", QStringLiteral("# the client's day\ntake %1\nsettle %1 --fund 7.20 --hospital 0.80\n").arg(n).toUtf8());
    QString said;
    ASSERT_EQ(sim({"--set", "mt", "script", tmp.file("client.txt")}, &said), 0) << said.toStdString();
    EXPECT_EQ(read("select FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, DRBZ from HIS_FYJS where DRBZ in (0, 2) and JYDJH = :n "
                   "order by FYPC desc limit 1", {{"n", n}}),
              (QStringList{"1", "12", "7.2", "4", "0.8", "0"}));
    EXPECT_EQ(frontScalar(QStringLiteral("select DRBZ from HIS_CFXM where JYDJH = '%1'").arg(n)), "1");
    // shares above the total, a malformed amount, an unknown visit: refused, nothing written
    EXPECT_EQ(sim({"--set", "mt", "refund", n, "--total", "5", "--fund", "6"}), 1);
    EXPECT_EQ(sim({"--set", "mt", "refund", n, "--total", "5,00"}), 2);
    EXPECT_EQ(sim({"--set", "mt", "take", n + "X"}), 1);
    EXPECT_EQ(frontScalar(QStringLiteral("select count(*) from HIS_FYJS where JYDJH = '%1'").arg(n)), "1");
    // partial refunds, together at most what was settled
    EXPECT_EQ(sim({"--set", "mt", "refund", n, "--total", "5", "--fund", "3"}), 0);
    EXPECT_EQ(sim({"--set", "mt", "refund", n, "--total", "7.01"}), 1);
    EXPECT_EQ(sim({"--set", "mt", "refund", n, "--total", "7"}), 0);
    EXPECT_EQ(frontScalar(QStringLiteral("select string_agg(ZYZJE::text, ',' order by FYPC) from HIS_FYJS where JYDJH = '%1'").arg(n)),
              "12.00,-5.00,-7.00");
}

// The front account reads the tables, changes the states, withdraws items and calls the item
// procedures; everything else is refused.
TEST_F(FrontServer, TheFrontAccountMayDoNothingElse) {
    ASSERT_TRUE(ConnectFrontServer());
    const char* refused[] = {
        "insert into HIS_MZXM (JYDJH, XMXH, DRBZ) values ('X', 1, 0)",
        "update HIS_MZXM set JE = 0",
        "update HIS_MZDJ set XM = 'X'",
        "delete from HIS_MZDJ",
        "insert into HIS_MZDJ (JYDJH, XM) values ('X', 'X')",
        "insert into HIS_MZJS (JYDJH, FYPC, ZYZJE) values ('X', 1, 0)",
        "update HIS_FYJS set ZYZJE = 0",
        "delete from HIS_MZJS",
        "create table HIS_X (a integer)",
        "select kv_front_add_item('MZ', 'X', 1, null, null, null, null, null, null, null, null, null, null, null, null)",
        "truncate HIS_CFXM",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        try {
            FrontServerConnection().execute(QString::fromLatin1(sql), {}, false);
            ADD_FAILURE() << "allowed";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.sqlState(), "42501") << e.message().toStdString();
        }
    }
    // and in the hospital's database it reads nothing
    DbConnection hospital(QStringLiteral("front-in-hospital"), DbConnection::Mode::AutoCommit);
    DbParams p = testdb::params();
    p.user = QStringLiteral("sa");
    p.password = password;
    hospital.open(p);
    for (const char* sql : {"select * from XT_DBMS00", "select * from BM_BRXXB0", "update SF_BRXXB0 set YBGHH0 = 'X'"}) {
        SCOPED_TRACE(sql);
        try {
            hospital.execute(QString::fromLatin1(sql), {}, false);
            ADD_FAILURE() << "allowed";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.sqlState(), "42501") << e.message().toStdString();
        }
    }
}

}  // namespace test_frontserver
