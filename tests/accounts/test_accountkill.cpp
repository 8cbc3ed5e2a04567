// The account entries killed after each exchange with the server: a desk in a child process runs a
// clearing, a citizen card's return, a contract unit's top-up batch, a guarantee's registration or
// its cancellation and ends itself with SIGKILL once the server has answered its k-th exchange.
// After each kill a fresh session finds the whole unit or none of it: every balance equals the
// opening plus its movements, every allowed arrears the opening plus the guarantees booked minus
// those ended, no receipt number twice, the dead desk's sessions and locks gone; the citizen-card
// centre has changed the card at most once, and the next desk's return changes it no second time.
#include "accounts/accountmaintenance.h"
#include "accounts/guaranteewindows.h"
#include "accounts/unittopups.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dbconnection.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "killdb.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <csignal>
#include <gtest/gtest.h>

namespace test_accountkill {

QString g_killDb;
const char* const kApp = "kavrel-account-kill";

// 断账甲 (card KILL98841) with 100.00 cash and 50.00 transfer; unit 98 with three members; 断账乙
// (KILL98845) for a guarantee; 断账丙 with a guarantee of 70.00 to cancel; 断账丁 with 40.00 cash on
// the citizen card PTYBPT98847001.
const char* const kFixture =
    "insert into BM_TYDWB0 (DWID00, DWBH00, DWMC00, SFYX00) values (98, '098', '断电单位', 'Y');"
    "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, TYDWID, TYDWMC) values"
    " (98841, 'K98841', '断账甲', '男', 1, null, null), (98842, 'K98842', '断单一', '男', 1, 98, '断电单位'),"
    " (98843, 'K98843', '断单二', '女', 1, 98, '断电单位'), (98844, 'K98844', '断单三', '男', 1, 98, '断电单位'),"
    " (98845, 'K98845', '断账乙', '女', 1, null, null), (98846, 'K98846', '断账丙', '男', 1, null, null),"
    " (98847, 'K98847', '断账丁', '女', 1, null, null);"
    "insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, BRID00, ICKLB0) values ('KILL98841', 'SLE4442', '1', 98841, '0'),"
    " ('KILL98845', 'SLE4442', '1', 98845, '0'), ('KILL98846', 'SLE4442', '1', 98846, '0'),"
    " ('PTYBPT98847001', 'SMK', '1', 98847, '0');"
    "create table kill_opening (BRID00 numeric primary key, ZYE000 numeric, YXQFJE numeric);";

const char* const kReset =
    "delete from SF_PJSYQK where BRID00 between 98841 and 98847;"
    "delete from SF_BRJFB0 where BRID00 between 98841 and 98847;"
    "delete from SF_BRDB00 where BRID00 between 98841 and 98847;"
    "delete from SF_BRZHXX where BRID00 between 98841 and 98847;"
    "delete from SF_SMKTKDJ where ICKH00 = 'PTYBPT98847001';"
    "delete from IC_YHXX00 where ICKH00 like 'PTYBPT98847%' and ICKH00 <> 'PTYBPT98847001';"
    "update BM_BRXXB0 set SFYX00 = 'Y' where BRID00 between 98841 and 98847;"
    "update IC_YHXX00 set ZT0000 = '1' where BRID00 between 98841 and 98847;"
    "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, YXQFJE, SFDJ00) values"
    " (98841, 1, 150, 100, 50, 0, '0'), (98842, 1, 10, 0, 10, 0, '0'), (98843, 1, 0, 0, 0, 0, '0'),"
    " (98845, 1, 0, 0, 0, 0, '0'), (98846, 1, 0, 0, 0, 70, '0'), (98847, 1, 40, 40, 0, 0, '0');"
    "insert into SF_BRDB00 (DBID00, BRID00, JFLBID, SSLB00, DBJE00, DBRQ00, DBSJ00, YGXM00, DBJSRQ, DBJSSJ, SFYX00)"
    " values (nextval('SQ_SF_BRDB00_DBID00'), 98846, 1, '1', 70, to_char(localtimestamp, 'YYYYMMDD'), '08:00:00', '演示审核员',"
    " to_char(localtimestamp + interval '5 days', 'YYYYMMDD'), '17:00:00', 'Y');"
    "delete from kill_opening;"
    "insert into kill_opening select BRID00, ZYE000, YXQFJE from SF_BRZHXX where BRID00 between 98841 and 98847;";

DbParams killParams(const QString& app) { return testdb::clusterParams(g_killDb, app); }

void runFlow(const QString& flow) {
    if (flow == u"closeout") {
        TAccountMaintenance m(true);
        m.CardNo = QStringLiteral("KILL98841");
        ASSERT_TRUE(m.Query());
        m.Save(AccountOp::Clear, m.CategoryNames.value(0), QStringLiteral("正常"), QStringLiteral("0"), QStringLiteral("0"),
               QStringLiteral("0"));
    } else if (flow == u"cardreturn") {
        TAccountMaintenance m(true);
        m.CardNo = qEnvironmentVariable("KAVREL_KILL_CARD", QStringLiteral("PTYBPT98847001"));
        ASSERT_TRUE(m.Query());
        m.Save(AccountOp::ReturnCard, m.CategoryNames.value(0), QStringLiteral("正常"), QStringLiteral("0"), QStringLiteral("0"),
               QStringLiteral("0"));
    } else if (flow == u"batch") {
        TUnitTopUps u;
        TUnitFilter f;
        f.unitId = 98;
        f.year = QDate::currentDate().toString(QStringLiteral("yyyy"));
        u.List(f);
        for (auto& m : u.Members()) m.selected = true;
        u.TopUp(98, Money::fromYuan(25));
    } else if (flow == u"registration") {
        TfrmZYSF_DanBao_ADD000 d;
        d.SetMode(QStringLiteral("担保"));
        d.edICKH00->setText(QStringLiteral("KILL98845"));
        d.FindPatient();
        d.cbApprover->setCurrentIndex(0);
        d.edKL0000->setText(QStringLiteral("1234"));
        d.edDBJE00->setText(QStringLiteral("120"));
        d.btnOKClick();
    } else if (flow == u"cancel") {
        TfrmZYSF_DanBaoCir w;
        w.edICKH00->setText(QStringLiteral("KILL98846"));
        w.List();
        w.grid->setCurrentCell(0, 0);
        DialogHook::pushAnswer(true);
        w.CancelClick();
    }
}

// Runs in the child process only: the flow on the parent's kill database, ended by SIGKILL once
// the server has answered exchange KAVREL_KILL_AT (0: the whole flow).
TEST(AccountKill, Child) {
    const QString flow = qEnvironmentVariable("KAVREL_KILL_FLOW");
    if (flow.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    g_killDb = qEnvironmentVariable("KAVREL_KILL_DB");
    const int killAt = qEnvironmentVariableIntValue("KAVREL_KILL_AT");
    // the citizen-card centre's library and its simulator's files lie in the parent's folder
    if (qEnvironmentVariableIsSet("KAVREL_KILL_FOLDER")) SetProgramFolder(qEnvironmentVariable("KAVREL_KILL_FOLDER"));
    QFile journal(qEnvironmentVariable("KAVREL_KILL_JOURNAL"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    TfrmDB db;
    // beside fifty busy desks a row may be held longer than a desk's lock timeout on a loaded
    // machine: the child waits for it, as the desks do
    db.ShortLockTimeoutMs = 0;
    db.MainLockTimeoutMs = 0;
    db.ConnectMain(killParams(QStringLiteral("kavrel-kill-desk")));
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.LoginId = QStringLiteral("DEMO");
    LoginSession.HospitalId = QStringLiteral("001");
    DialogHook::activate();
    journal.write(QStringLiteral("pids %1 %2\n").arg(db.DBHis.backendPid()).arg(db.DBShort.backendPid()).toUtf8());
    int trips = 0;
    DbConnection::SetRoundTripObserver([&](const DbConnection&, int) {
        ++trips;
        if (trips == killAt) std::raise(SIGKILL);
    });
    runFlow(flow);
    DbConnection::SetRoundTripObserver({});
    QStringList shown;
    for (const DialogHook::Shown& s : DialogHook::shown()) shown << s.text;
    journal.write(QStringLiteral("done %1 %2\n").arg(trips).arg(shown.join(u'|').replace(u'\n', u' ')).toUtf8());
}

class AccountKillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { g_killDb = killdb::Create(QStringLiteral("t_acckill"), QLatin1String(kApp), kFixture, false); }
    static void TearDownTestSuite() { killdb::Drop(g_killDb, QLatin1String(kApp)); }
    void SetUp() override {
        check_ = std::make_unique<DbConnection>(QStringLiteral("kill-check"), DbConnection::Mode::AutoCommit);
        check_->open(killParams(QLatin1String(kApp)));
        exec(kReset);
    }
    void TearDown() override { check_.reset(); }
    void exec(const char* sql) { check_->execute(QString::fromUtf8(sql), {}, false); }
    QString scalar(const QString& sql) {
        DbResult r = check_->execute(sql, {}, true);
        if (r.rows.isEmpty() || r.rows.first().isEmpty()) return QString();
        return DbField(r.rows.first().first(), r.numericColumn.value(0)).AsString();
    }

    struct Run {
        bool killed = false, done = false;
        int trips = 0;
        QList<int> pids;
        QString shown, output;
    };
    Run runChild(const QString& flow, int killAt) {
        Run run;
        const QString journal = QDir(tmp_.path()).filePath(QStringLiteral("journal.txt"));
        QFile::remove(journal);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KAVREL_KILL_FLOW", flow);
        env.insert("KAVREL_KILL_AT", QString::number(killAt));
        env.insert("KAVREL_KILL_DB", g_killDb);
        env.insert("KAVREL_KILL_JOURNAL", journal);
        env.insert("KAVREL_KILL_FOLDER", tmp_.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=AccountKill.Child"});
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished(5000);
        }
        run.killed = child.exitStatus() == QProcess::CrashExit;
        run.output = QString::fromUtf8(child.readAll());
        QFile f(journal);
        if (f.open(QIODevice::ReadOnly)) {
            for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
                const QStringList w = line.split(u' ');
                if (w[0] == u"pids") run.pids = {w.value(1).toInt(), w.value(2).toInt()};
                if (w[0] == u"done") {
                    run.done = true;
                    run.trips = w.value(1).toInt();
                    run.shown = line.section(u' ', 2);
                }
            }
        }
        return run;
    }

    // The invariants of every account of the test, whatever the desk got to.
    void checkInvariants(const std::string& at) {
        EXPECT_EQ(scalar("select count(*) from SF_BRZHXX a join kill_opening o on o.BRID00 = a.BRID00 where a.JFLBID = 1"
                         " and (a.ZYE000 <> o.ZYE000 + coalesce((select sum(JFJE00) from SF_BRJFB0 m where m.BRID00 = a.BRID00"
                         " and m.JFLBID = 1), 0) or a.ZYE000 <> a.XJYE00 + a.ZZYE00"
                         " or a.YXQFJE <> o.YXQFJE + coalesce((select sum(case when d.SFYX00 = 'Y' then d.DBJE00 else 0 end)"
                         " from SF_BRDB00 d where d.BRID00 = a.BRID00), 0)"
                         " - case when a.BRID00 = 98846 then 70 else 0 end)"),
                  "0")
            << at;
        EXPECT_EQ(scalar("select count(PJXH00) - count(distinct PJXH00) from SF_BRJFB0 where BRID00 between 98841 and 98847"
                         " and coalesce(PJXH00, '0') <> '0'"),
                  "0")
            << at;
    }
    // What the flow left: a text that is one of two, nothing or all.
    QString left(const QString& flow) {
        if (flow == u"closeout")
            return scalar("select concat(ZYE000, '/', (select count(*) from SF_BRJFB0 where BRID00 = 98841)) from SF_BRZHXX"
                          " where BRID00 = 98841 and JFLBID = 1");
        if (flow == u"cardreturn")
            return scalar("select concat(ZYE000, '/', SFDJ00, '/', (select count(*) from SF_BRJFB0 where BRID00 = 98847), '/',"
                          " (select ZT0000 from IC_YHXX00 where ICKH00 = 'PTYBPT98847001'), '/',"
                          " (select coalesce(string_agg(ZT0000, ','), '-') from SF_SMKTKDJ where ICKH00 = 'PTYBPT98847001'))"
                          " from SF_BRZHXX where BRID00 = 98847 and JFLBID = 1");
        if (flow == u"batch")
            return scalar("select concat(count(*), '/', coalesce(sum(JFJE00), 0)) from SF_BRJFB0 where BRID00 between 98842 and 98844");
        if (flow == u"registration")
            return scalar("select concat(YXQFJE, '/', (select count(*) from SF_BRDB00 where BRID00 = 98845)) from SF_BRZHXX"
                          " where BRID00 = 98845 and JFLBID = 1");
        return scalar("select concat(YXQFJE, '/', (select SFYX00 from SF_BRDB00 where BRID00 = 98846)) from SF_BRZHXX"
                      " where BRID00 = 98846 and JFLBID = 1");
    }

    // The centre as the simulator sees it: the holder's record under the old number, and how often
    // the centre was asked to change a card.
    void resetCentre() {
        QFile::remove(tmp_.file("libSMK_DLL.so"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_BIN_DIR "/libSMK_DLL.so"), tmp_.file("libSMK_DLL.so")));
        tmp_.write("smk-sim.ini", "[service]\nssid=PTYBPT98847999\n");
        tmp_.write("smk-sim-records.txt", "PT98847001\tDuan\n");
        QFile::remove(tmp_.file("smk-sim.log"));
    }
    int centreChanges() {
        QFile f(tmp_.file("smk-sim.log"));
        return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count("PWebChangeSSID")) : 0;
    }

    std::unique_ptr<DbConnection> check_;
    TempFolder tmp_;
};

TEST_F(AccountKillTest, EveryUnitIsWholeOrAbsentAfterAKill) {
    const struct {
        const char* flow;
        const char* before;
        const char* after;
    } flows[] = {
        {"closeout", "150.00/0", "0.00/2"},
        {"cardreturn", "40.00/0/0/1/-", "0.00/2/1/0/2"},
        {"batch", "0/0", "3/75.00"},
        {"registration", "0.00/0", "120.00/1"},
        {"cancel", "70.00/Y", "0.00/N"},
    };
    for (const auto& f : flows) {
        SCOPED_TRACE(f.flow);
        const bool centre = QLatin1String(f.flow) == QLatin1String("cardreturn");
        exec(kReset);
        resetCentre();
        // the whole flow first: how many exchanges it has, and what it leaves
        const Run whole = runChild(f.flow, 0);
        ASSERT_TRUE(whole.done) << whole.output.toStdString();
        EXPECT_EQ(left(f.flow), f.after) << whole.shown.toStdString();
        checkInvariants(std::string(f.flow) + " whole");
        if (centre) { EXPECT_EQ(centreChanges(), 1) << whole.shown.toStdString(); }
        ASSERT_GT(whole.trips, 1);
        std::printf("%s: %d exchanges\n", f.flow, whole.trips);
        for (int k = 1; k <= whole.trips; ++k) {
            exec(kReset);
            resetCentre();
            const Run run = runChild(f.flow, k);
            const std::string at = std::string(f.flow) + " killed after exchange " + std::to_string(k);
            ASSERT_TRUE(run.killed) << at << run.output.toStdString();
            ASSERT_TRUE(killdb::SessionsGone([this](const QString& sql) { return scalar(sql); }, run.pids)) << at;
            const QString found = left(f.flow);
            if (!centre) {
                EXPECT_TRUE(found == f.before || found == f.after) << at << ": " << found.toStdString();
            } else {
                // a return cut short leaves its account whole, the card in use and at most the
                // pending row or the centre's kept answer; the next desk's return finishes it
                // without asking the centre a second time
                EXPECT_TRUE(found == f.after || found.startsWith(QLatin1String(f.before).left(10))) << at << ": " << found.toStdString();
                EXPECT_LE(centreChanges(), 1) << at;
                checkInvariants(at);
                const Run next = runChild(f.flow, 0);
                ASSERT_TRUE(next.done) << at << next.output.toStdString();
                EXPECT_EQ(left(f.flow), f.after) << at << ", then the next return: " << next.shown.toStdString();
                EXPECT_EQ(centreChanges(), 1) << at << ": the centre changed the card once";
            }
            checkInvariants(at);
        }
    }
}

}  // namespace test_accountkill
