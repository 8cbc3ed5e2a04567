// A monthly hand-over killed right after the scheme's 2201 reply, for the employee scheme's limited
// items and checks and the residents' chronic diseases: a desk in a child process asks the bridge simulator
// for a new hand-over and ends itself with SIGKILL as the reply comes back, before the scheme's
// number is stored. The pending record it put on file first is there, the dead desk's sessions are
// gone, and the next opening (another child) lists it as waiting for the scheme; the operator types
// the scheme's number and the hand-over is completed with its summary and detail.
#include "foundation/db/datamodule.h"
#include "foundation/db/dbconnection.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "insurance/checkhandovers.h"
#include "insurance/districtbridges.h"
#include "insurance/limitedhandover.h"
#include "insurance/residenthandovers.h"
#include "insurance/schemebridges.h"
#include "insurancefixture.h"
#include "killdb.h"
#include "platform/hnbridge/hnbridge.h"
#include "platform/hnhisbridge/hnhisbridge.h"

#include <QFile>
#include <QPushButton>
#include <csignal>
#include <memory>
#include <gtest/gtest.h>

namespace test_limitedhandoverkill {

using namespace limitedhandover;

const char* const kApp = "kavrel-xekill-check";
QString g_db;

DbParams params(const QString& db) { return testdb::clusterParams(db, QString::fromLatin1(kApp)); }

// Dies as the scheme's answer to 2201 comes back, before the window has seen it.
class DyingAfterTheReply : public ISchemeBridges {
public:
    explicit DyingAfterTheReply(QFile& journal) : journal_(journal) {}
    bool CallHnHisFunction(int index, TBridgeParams& p, int last, QString& result) override {
        return dying(index, ISchemeBridges::CallHnHisFunction(index, p, last, result), result);
    }
    bool CallHnBridgeFunction(int index, TBridgeParams& p, int last, QString& result) override {
        return dying(index, ISchemeBridges::CallHnBridgeFunction(index, p, last, result), result);
    }

private:
    bool dying(int index, bool ok, const QString& result) {
        if (index == kCreatePosition) {
            journal_.write(QStringLiteral("reply %1\n").arg(result.trimmed()).toUtf8());
            std::raise(SIGKILL);
        }
        return ok;
    }
    QFile& journal_;
};

bool residentsKind() { return qEnvironmentVariable("KAVREL_XEKILL_KIND") == u"JMMM"; }
bool checksKind() { return qEnvironmentVariable("KAVREL_XEKILL_KIND") == u"FHXM"; }

// The desk, in a child only: "create" makes a new hand-over and dies after 2201; "open" is the next
// opening of the window, which lists what it finds and completes the pending one with the number typed.
TEST(LimitedHandoverKill, Child) {
    const QString mode = qEnvironmentVariable("KAVREL_XEKILL_MODE");
    if (mode.isEmpty()) GTEST_SKIP() << "runs as the desk only";
    QFile journal(qEnvironmentVariable("KAVREL_KILL_JOURNAL"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    DbParams p = testdb::actingOperatorParams(1);
    p.database = qEnvironmentVariable("KAVREL_XEKILL_DB");
    p.applicationName = QStringLiteral("kavrel-xekill-desk");
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.DeptHospitalId = QStringLiteral("001");
    TfrmDB db;
    db.ConnectMain(p);
    SetProgramFolder(qEnvironmentVariable("KAVREL_XEKILL_PROGRAM"));
    HnHisBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNHISBridge.so"));
    HnBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNBridge.so"));
    const handover::TKind& kind = residentsKind() ? residenthandovers::ChronicKind() : checksKind() ? checkhandovers::Kind() : Kind();
    DialogHook::activate();
    journal.write(QStringLiteral("pids %1 %2\n").arg(db.DBHis.backendPid()).arg(db.DBShort.backendPid()).toUtf8());
    if (mode == u"create") {
        DyingAfterTheReply bridges(journal);
        SetSchemeBridges(&bridges);
        const handover::THandoverRun run(kind);
        ASSERT_TRUE(run.ReadyBridge());
        QString number;
        run.Create(QStringLiteral("20261130"), number);
        journal.write("done\n");  // not reached: the desk dies with the reply
        SetSchemeBridges(nullptr);
        return;
    }
    std::unique_ptr<handover::THandoverWindow> opened;
    if (residentsKind()) opened = std::make_unique<TfrmMZSF_PYJMMMXMFYHZXX>();
    else if (checksKind()) opened = std::make_unique<TfrmMZSF_FHXMFYHZXX>();
    else opened = std::make_unique<TfrmMZSF_XEXMFYHZXX>();
    handover::THandoverWindow& w = *opened;
    journal.write(QStringLiteral("listed %1 %2 %3\n")
                      .arg(w.qryJJYWH->RecordCount())
                      .arg(w.qryJJYWH->DisplayText(0, "JJJZRQ"), w.qryJJYWH->DisplayText(0, "ZTMC00"))
                      .toUtf8());
    journal.write(QStringLiteral("buttons %1%2%3\n")
                      .arg(int(w.btnSBBMXB->isEnabled()))
                      .arg(int(w.btnCXJJYWH->isEnabled()))
                      .arg(int(w.btnPrint->isEnabled()))
                      .toUtf8());
    // the scheme's number, read off its own records
    DialogHook::pushAnswer(residentsKind() ? QStringLiteral("PJKILL0001") : QStringLiteral("JJKILL01"));
    w.btnSBBMXB->click();
    journal.write(QStringLiteral("after %1 %2\n")
                      .arg(w.qryJJYWH->DisplayText(0, "JJYWH"), w.qryJJYWH->DisplayText(0, "ZTMC00").isEmpty() ? "-" : w.qryJJYWH->DisplayText(0, "ZTMC00"))
                      .toUtf8());
    journal.write("done\n");
}

class LimitedHandoverKillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!qEnvironmentVariable("KAVREL_XEKILL_MODE").isEmpty()) return;
        g_db = killdb::Create(QStringLiteral("kv_xekill"), QString::fromLatin1(kApp),
                              "delete from SF_XEXMHZ; delete from SF_XEXMMX; delete from SF_PYJJXX;"
                              "delete from SF_MMXMHZ; delete from SF_MMXMMX; delete from SF_PYJMYJ;"
                              "delete from SF_FHXMHZ; delete from SF_FHXMMX;"
                              "insert into BM_PYBZBM (BZDM00, BZMC00, JCXMLB) values ('MT001', '高血压', '1'),"
                              " ('MT004', '恶性肿瘤(放化疗)', '3') on conflict (BZDM00) do nothing;",
                              false);
    }
    static void TearDownTestSuite() { killdb::Drop(g_db, QString::fromLatin1(kApp)); }
    void SetUp() override {
        if (!qEnvironmentVariable("KAVREL_XEKILL_MODE").isEmpty()) GTEST_SKIP();
        insurance_fixture::WriteEmployeeSettings(program_);
        insurance_fixture::WriteEmployeeScenario(sim_, QStringLiteral("[f2201]\nJJYWH=JJKILL01"));
        check_.open(params(g_db));
        // the checks' hand-overs share the limited items' table and cut-off: each test starts without them
        for (const char* sql : {"delete from SF_FHXMHZ", "delete from SF_FHXMMX", "delete from SF_PYJJXX where JZLB00 = '22'"})
            check_.execute(QString::fromLatin1(sql), {}, false);
    }
    QString scalar(const QString& sql) {
        DbResult r = check_.execute(sql, {}, true);
        return r.rows.isEmpty() ? QString() : DbField(r.rows.value(0).value(0), r.numericColumn.value(0)).AsString();
    }
    killdb::KilledChild run(const char* mode, const char* kind = "XEXM") {
        return killdb::RunChild(QStringLiteral("LimitedHandoverKill.Child"), {{"KAVREL_XEKILL_MODE", QString::fromLatin1(mode)},
                                                                             {"KAVREL_XEKILL_KIND", QString::fromLatin1(kind)},
                                                                             {"KAVREL_XEKILL_DB", g_db},
                                                                             {"KAVREL_XEKILL_PROGRAM", program_.path()},
                                                                             {"KAVREL_HNHIS_DIR", sim_.path()},
                                                                             {"KAVREL_HNBRIDGE_DIR", sim_.path()}});
    }
    static QList<int> pids(const killdb::KilledChild& c) {
        for (const QString& l : c.journal)
            if (l.startsWith("pids ")) return {l.section(u' ', 1, 1).toInt(), l.section(u' ', 2, 2).toInt()};
        return {};
    }
    TempFolder program_, sim_;
    DbConnection check_{QStringLiteral("xekill-check"), DbConnection::Mode::AutoCommit};
};

TEST_F(LimitedHandoverKillTest, TheNextOpeningListsTheHandoverTheKilledDeskLeftPending) {
    const killdb::KilledChild killed = run("create");
    ASSERT_TRUE(killed.killed) << killed.output.toStdString();
    ASSERT_TRUE(killed.journal.contains("reply 1")) << killed.journal.join('|').toStdString();
    EXPECT_FALSE(killed.journal.contains("done"));
    EXPECT_TRUE(killdb::SessionsGone(check_, pids(killed)));
    // on file before the scheme was asked: pending, without the number the desk never stored
    EXPECT_EQ(scalar("select count(*) || '|' || min(ZT0000) || '|' || count(JJYWH) from SF_PYJJXX where JJJZRQ = '20261130'"),
              "1|P|0");
    // the next opening lists it waiting for the scheme; the number typed completes it with both lists
    const killdb::KilledChild next = run("open");
    ASSERT_TRUE(next.journal.contains("done")) << next.output.toStdString();
    EXPECT_TRUE(next.journal.contains("listed 1 20261130 等待医保返回")) << next.journal.join('|').toStdString();
    EXPECT_TRUE(next.journal.contains("buttons 111")) << next.journal.join('|').toStdString();
    EXPECT_EQ(scalar("select JJYWH || '|' || ZT0000 from SF_PYJJXX where JJJZRQ = '20261130'"), "JJKILL01|F");
    EXPECT_EQ(scalar("select count(*) from SF_XEXMHZ where JJYWH = 'JJKILL01'"), "2");
    EXPECT_EQ(scalar("select count(*) from SF_XEXMMX where JJYWH = 'JJKILL01'"), "6");
    EXPECT_TRUE(next.journal.contains("after JJKILL01 -")) << next.journal.join('|').toStdString();
}

// The residents' chronic hand-over the same way, on the residents' bridge.
TEST_F(LimitedHandoverKillTest, TheNextOpeningListsTheResidentsHandoverTheKilledDeskLeftPending) {
    QFile settings(insurance_fixture::DemoFile(QStringLiteral("si_jm.ini")));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    program_.write(QStringLiteral("si_jm.ini"), settings.readAll());
    QFile scenario(insurance_fixture::DemoFile(QStringLiteral("hnbridge-sim.ini")));
    ASSERT_TRUE(scenario.open(QIODevice::ReadOnly));
    sim_.write(QStringLiteral("hnbridge-sim.ini"), scenario.readAll() + "\n[f2201]\nJJYWH=PJKILL0001\n");
    const killdb::KilledChild killed = run("create", "JMMM");
    ASSERT_TRUE(killed.killed) << killed.output.toStdString();
    ASSERT_TRUE(killed.journal.contains("reply 1")) << killed.journal.join('|').toStdString();
    EXPECT_TRUE(killdb::SessionsGone(check_, pids(killed)));
    EXPECT_EQ(scalar("select count(*) || '|' || min(ZT0000) || '|' || count(JJYWH) from SF_PYJMYJ where JJJZRQ = '20261130' and JZLB00 = '12'"),
              "1|P|0");
    const killdb::KilledChild next = run("open", "JMMM");
    ASSERT_TRUE(next.journal.contains("done")) << next.output.toStdString();
    EXPECT_TRUE(next.journal.contains("listed 1 20261130 等待医保返回")) << next.journal.join('|').toStdString();
    EXPECT_EQ(scalar("select JJYWH || '|' || ZT0000 from SF_PYJMYJ where JJJZRQ = '20261130'"), "PJKILL0001|F");
    EXPECT_EQ(scalar("select count(*) from SF_MMXMHZ where JJYWH = 'PJKILL0001'"), "3");
    EXPECT_EQ(scalar("select count(*) from SF_MMXMMX where JJYWH = 'PJKILL0001'"), "4");
}

// The employee scheme's check hand-over the same way, beside the limited items in their table.
TEST_F(LimitedHandoverKillTest, TheNextOpeningListsTheCheckHandoverTheKilledDeskLeftPending) {
    const killdb::KilledChild killed = run("create", "FHXM");
    ASSERT_TRUE(killed.killed) << killed.output.toStdString();
    ASSERT_TRUE(killed.journal.contains("reply 1")) << killed.journal.join('|').toStdString();
    EXPECT_TRUE(killdb::SessionsGone(check_, pids(killed)));
    EXPECT_EQ(scalar("select count(*) || '|' || min(ZT0000) || '|' || count(JJYWH) from SF_PYJJXX where JJJZRQ = '20261130'"
                     " and JZLB00 = '22'"),
              "1|P|0");
    const killdb::KilledChild next = run("open", "FHXM");
    ASSERT_TRUE(next.journal.contains("done")) << next.output.toStdString();
    EXPECT_TRUE(next.journal.contains("listed 1 20261130 等待医保返回")) << next.journal.join('|').toStdString();
    EXPECT_EQ(scalar("select JJYWH || '|' || ZT0000 from SF_PYJJXX where JJJZRQ = '20261130' and JZLB00 = '22'"), "JJKILL01|F");
    EXPECT_EQ(scalar("select count(*) from SF_FHXMHZ where JJYWH = 'JJKILL01'"), "2");
    EXPECT_EQ(scalar("select count(*) from SF_FHXMMX where JJYWH = 'JJKILL01'"), "4");
}

}  // namespace test_limitedhandoverkill
