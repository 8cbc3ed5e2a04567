// The employee scheme's approved-disease submission and charge killed at each exchange with the
// server: a desk in a child process submits 林放疗's 45.00 to the employee bridge simulator (2001,
// 2006, 2004), records it, saves the charge through its bind with the item records in the same
// unit, and ends itself with SIGKILL once the server has answered its k-th statement (each bridge
// reply is followed by one, the journal's). After each kill a fresh session and the simulator's
// ledger (kept across the kill) find: whatever the scheme still holds of the visit is listed open
// in the journal for the next opening to withdraw, or recorded and bound; a bound record has its
// whole charge and its item records; no charge stands without its record bound.
#include "charging/employeemt.h"
#include "charging/feecharge.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dbconnection.h"
#include "foundation/db/storedproc.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/districtbridges.h"
#include "killdb.h"
#include "platform/hnhisbridge/hnhisbridge.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>

namespace test_employeemtkill {

const char* const kApp = "kavrel-mtkill-check";
// Set once by SetUpTestSuite in the parent. The child leaves it empty and learns the database name
// from KAVREL_MTKILL_DB instead.
QString g_db;

DbParams params(const QString& db) { return testdb::clusterParams(db, QString::fromLatin1(kApp)); }

QString demoFile(const QString& name) {
    return QDir(QString::fromLocal8Bit(qgetenv("KAVREL_SOURCE_DIR"))).filePath(QStringLiteral("database/demo/") + name);
}

// The desk's flow, in the child only.
TEST(EmployeeMtKill, Child) {
    const QString killAtText = qEnvironmentVariable("KAVREL_MTKILL_AT");
    // The parent's full run passes "0", which is not empty, so the desk still runs. As trips is
    // already 1 at its first comparison, 0 never matches and that run ends normally.
    if (killAtText.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    const int killAt = killAtText.toInt();
    QFile journal(qEnvironmentVariable("KAVREL_KILL_JOURNAL"));
    // Unbuffered, because SIGKILL runs no destructors and flushes nothing: a line still held in
    // the process would be lost, and the parent reads this file after the kill.
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    DbParams p = testdb::actingOperatorParams(1);
    p.database = qEnvironmentVariable("KAVREL_MTKILL_DB");
    p.applicationName = QStringLiteral("kavrel-mtkill-desk");
    LoginSession.OperatorId = 1;
    TfrmDB db;
    db.ConnectMain(p);
    SetProgramFolder(qEnvironmentVariable("KAVREL_MTKILL_PROGRAM"));
    HnHisBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNHISBridge.so"));
    DialogHook::activate();
    ISchemeBridges& b = SchemeBridges();
    // The library path has to be set before the function table is loaded from it. The ready flag
    // is raised by hand, last, once loading and initialising have succeeded.
    ASSERT_TRUE(b.LoadHnHisFunctionTable());
    ASSERT_TRUE(b.InitHnHisBridge());
    b.LoadHnHisDiseaseCodes();
    b.HnHisBridgeReady = true;
    // Written before the observer is installed, so the parent knows both server sessions even when
    // the desk dies at trip 1.
    journal.write(QStringLiteral("pids %1 %2\n").arg(db.DBHis.backendPid()).arg(db.DBShort.backendPid()).toUtf8());
    int trips = 0;
    // Counting starts here, so connecting is not among the kill points. The trip line is written
    // before the signal, which makes "trip k" the last line of a run killed at k.
    DbConnection::SetRoundTripObserver([&](const DbConnection&, int) {
        ++trips;
        journal.write(QStringLiteral("trip %1\n").arg(trips).toUtf8());
        if (trips == killAt) std::raise(SIGKILL);
    });
    TEmployeeMtInput in;
    in.patientId = 9885;
    in.visitId = 9885;
    in.name = QStringLiteral("林放疗");
    in.registrationNo = QStringLiteral("000000009885");
    in.idNumber = QStringLiteral("440126196804120051");
    in.diseaseCode = QStringLiteral("MT001");
    in.approvalNo = QStringLiteral("SP2026001");
    in.hospitalCode = QStringLiteral("440126001");
    in.windowTotal = in.selfPayTotal = Money::parse(QStringLiteral("45"));
    in.windowTotalText = QStringLiteral("45");
    in.feeClassSummary = QStringLiteral("01,45.00,45.00");
    EmployeeMtSubmitter submitter;
    TEmployeeMtSubmission s;
    // Any other outcome ends the child here, before a charge is attempted. The numbers and amounts
    // filled into s are what tie the charge and the item records below to this submission.
    ASSERT_EQ(submitter.Submit({}, in, s), EmployeeMtSubmitter::Outcome::Recorded);
    journal.write("recorded\n");
    TChargeRequest c;
    c.patientId = 9885;
    c.name = in.name;
    c.sex = QStringLiteral("男");
    c.registrationNo = QStringLiteral("0");
    c.accountName = QStringLiteral("门诊费用");
    c.feeClass = 97;
    c.insured = true;
    c.invoiceSerial = QStringLiteral("0");
    TChargeRow x;
    x.itemId = QStringLiteral("1001");
    x.name = QStringLiteral("胸部正位片");
    x.price = QStringLiteral("45");
    x.quantity = QStringLiteral("1");
    x.amount = x.cash = x.fullSelfPay = Money::parse(QStringLiteral("45"));
    x.dept = x.orderDept = QStringLiteral("2001");
    x.doctor = x.orderDoctor = QStringLiteral("701");
    x.ratio = x.lineFlag = QStringLiteral("1");
    c.rows = {x};
    // One row of 45 x 1 makes up the whole charge, so every total equals that row's amount.
    c.cashTotal = c.cashDue = c.cashRounded = x.amount;
    c.operatorId = 1;
    c.operatorName = QStringLiteral("演示收费员");
    // The charge carries the submission's document number, the name of the binding procedure and
    // the submission's own figures. The parent later checks that the fund share sent here as
    // sbzfje equals the one on the saved charge.
    c.schemeDocNo = s.docNo;
    c.schemeBind = QStringLiteral("SP_SF_PYYBSF_BCREG0");
    c.schemeSubmission = QStringLiteral(R"({"jzjlh":"%1","jsywh":"%2","sbzfje":"%3","zfje":"%4"})")
                             .arg(s.jzjlh, s.jsywh, s.fund.toDbText(), s.selfPay.toDbText());
    const TChargeResult res = SaveChargeOnServer(c);
    ASSERT_TRUE(res.ok) << res.userMessage.toStdString();
    // Called after the charge because it needs its settlementNo, and before the COMMIT so that
    // both stand or fall together. A desk killed in between must leave neither behind.
    StoredProc items(QStringLiteral("SP_SF_GDPYMT_CFMX_SAVE"));
    items.In("AS_YYBH00", in.hospitalCode).In("AS_GMSFHM", in.idNumber).In("AS_ZYH000", in.registrationNo).In("AS_JZJLH0", s.jzjlh)
        .In("AD_JZDH00", res.settlementNo)
        .In("AS_ROWS", QStringLiteral(R"([{"xmxh":1,"xmbh":"PYXE010001","xmmc":"胸部正位片","fldm":"01","ypgg":"","jg":"45","mcyl":"1","je":"45","kjje":"0","zfbl":"1"}])"))
        .Messages();
    dm().ExecProc(items);
    ASSERT_FALSE(items.Failed()) << items.YHMSG0().toStdString();
    ExecSql(QStringLiteral("COMMIT"));
    // Reached only when nothing stopped the desk; the parent takes this line as proof that its
    // full run was complete.
    journal.write("done\n");
}

// The parent's side: it starts the same binary as the desk, kills it at a chosen trip and inspects
// the database and ledger left behind. KAVREL_MTKILL_AT tells the two roles apart, so set-up does
// nothing in a child.
class EmployeeMtKillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!qEnvironmentVariable("KAVREL_MTKILL_AT").isEmpty()) return;
        // The visit's scheme records and journal rows are cleared, so the counts in the test see
        // only what its own runs write.
        g_db = killdb::Create(QStringLiteral("kv_mtkill"), QString::fromLatin1(kApp),
                              "delete from SF_PYYBDJ where BRID00 = 9885; delete from SF_PYYBJL where GHID00 = 9885;", false);
    }
    static void TearDownTestSuite() { killdb::Drop(g_db, QString::fromLatin1(kApp)); }
    void SetUp() override {
        if (!qEnvironmentVariable("KAVREL_MTKILL_AT").isEmpty()) GTEST_SKIP();
        QFile f(demoFile("si.ini"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        program_.write("si.ini", f.readAll());
        QFile s(demoFile("hnhisbridge-sim.ini"));
        ASSERT_TRUE(s.open(QIODevice::ReadOnly));
        sim_.write("hnhisbridge-sim.ini", s.readAll());
        check_.open(params(g_db));
    }
    QString scalar(const QString& sql) {
        // An empty result gives an empty string, not "0", so a count compared with "0" cannot pass
        // by returning no row.
        DbResult r = check_.execute(sql, {}, true);
        return r.rows.isEmpty() ? QString() : DbField(r.rows.value(0).value(0), r.numericColumn.value(0)).AsString();
    }
    killdb::KilledChild run(int killAt) {
        return killdb::RunChild(QStringLiteral("EmployeeMtKill.Child"),
                                {{"KAVREL_MTKILL_AT", QString::number(killAt)},
                                 {"KAVREL_MTKILL_DB", g_db},
                                 {"KAVREL_MTKILL_PROGRAM", program_.path()},
                                 {"KAVREL_HNHIS_DIR", sim_.path()}});
    }
    // What the scheme holds at the end of a run: visit records still registered, and those settled.
    void held(QStringList& registered, QStringList& settled) const {
        // Replays the ledger in order, each line being an event followed by a visit record number.
        // For example registered A, settled A, cancelled-settlement A leaves A registered but not
        // settled. With no ledger file both lists stay empty.
        registered.clear();
        settled.clear();
        QFile f(sim_.file("hnhisbridge-sim-ledger.txt"));
        if (!f.open(QIODevice::ReadOnly)) return;
        for (const QString& l : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList w = l.split(u' ');
            const QString jz = w.value(1);
            if (w[0] == u"registered") registered << jz;
            else if (w[0] == u"settled") settled << jz;
            else if (w[0] == u"cancelled-settlement") settled.removeAll(jz);
            else if (w[0] == u"cancelled-registration") registered.removeAll(jz);
        }
    }
    // Owned by the fixture, not the child, so the simulator's ledger survives the kill and can be
    // read afterwards.
    TempFolder program_, sim_;
    // With each statement in its own transaction, every check reads what is committed at that
    // moment, and the clean-up is visible to the next child.
    DbConnection check_{QStringLiteral("mtkill-check"), DbConnection::Mode::AutoCommit};
};

TEST_F(EmployeeMtKillTest, WhatTheSchemeHoldsIsBoundOrListedNeverBoundWithoutASettlement) {
    const QString unbound = QStringLiteral("select count(*) from SF_JZB000 j where j.BRID00 = 9885 and not exists "
                                           "(select 1 from SF_PYYBDJ y where y.JZDH00 = j.JZDH00 and y.CXZT00 = '1')");
    // Settlements without a bound record may already exist for this patient, so later passes are
    // compared with this figure rather than with zero.
    const QString unboundBefore = scalar(unbound);
    const killdb::KilledChild whole = run(0);
    ASSERT_TRUE(whole.journal.contains("done")) << whole.output.toStdString();
    // The full run sets the number of kill points: the loop below kills once at each trip counted
    // here.
    const int trips = static_cast<int>(whole.journal.filter(QRegularExpression("^trip ")).size());
    ASSERT_GT(trips, 6);
    EXPECT_EQ(scalar("select count(*) from SF_PYYBDJ where BRID00 = 9885 and CXZT00 = '1' and JZDH00 <> 0"), "1");
    // Counts the passes that ended with a visit registered at the scheme. Were it zero, the
    // open-row check would never have run and the test would prove nothing about it.
    int listed = 0;
    for (int k = 1; k <= trips; ++k) {
        SCOPED_TRACE(k);
        // Otherwise held() would also report visits from earlier passes.
        QFile::remove(sim_.file("hnhisbridge-sim-ledger.txt"));
        // Marks where this pass's journal rows begin, or 0 for an empty table.
        const QString lastJournal = scalar("select coalesce(max(JLID00), 0) from SF_PYYBJL");
        const killdb::KilledChild c = run(k);
        ASSERT_TRUE(c.killed) << c.output.toStdString();
        QList<int> pids;
        for (const QString& l : c.journal)
            if (l.startsWith("pids ")) pids = {l.section(u' ', 1, 1).toInt(), l.section(u' ', 2, 2).toInt()};
        // The dead desk's sessions must have ended before the queries below, since a transaction
        // still open on the server has not yet been rolled back.
        EXPECT_TRUE(killdb::SessionsGone(check_, pids));
        QStringList registered, settled;
        held(registered, settled);
        const QString open = scalar("select count(*) from SF_PYYBJL where JKLB00 = 'PY' and GHID00 = 9885 and ZT0000 in ('0', '1', '3')");
        // Exactly one open row is required, neither none nor a duplicate. A kill before the scheme
        // registered anything is not held to this.
        if (!registered.isEmpty()) {
            EXPECT_EQ(open, "1");
            ++listed;
        }
        // Each settled visit needs one row from this pass. Its number may still be blank, as the
        // desk can die after the scheme settled but before the reply reached the journal.
        for (const QString& jz : settled)
            EXPECT_EQ(scalar("select count(*) from SF_PYYBJL where JKLB00 = 'PY' and GHID00 = 9885 and ZT0000 in ('0', '1', '3', '5') "
                             "and (PJZJLH = '" + jz + "' or coalesce(PJZJLH, '') = '') and JLID00 > " + lastJournal),
                      "1")
                << jz.toStdString();
        // a bound record has its whole charge and its item records
        EXPECT_EQ(scalar("select count(*) from SF_PYYBDJ y where y.BRID00 = 9885 and y.CXZT00 = '1' and not exists (select 1 from SF_JZB000 j "
                         "where j.JZDH00 = y.JZDH00 and j.TCJJZF = y.SBZFJE and exists (select 1 from SF_PYMTCFMX m "
                         "where m.JZDH00 = j.JZDH00 and m.JZJLH0 = y.PJZJLH))"),
                  "0");
        // A charge committed without its bind would raise this count above the starting figure.
        EXPECT_EQ(scalar(unbound), unboundBefore);
        // a record stands only with its journal completed
        EXPECT_EQ(scalar("select count(*) from SF_PYYBDJ y where y.BRID00 = 9885 and not exists (select 1 from SF_PYYBJL l "
                         "where l.PYWLSH = y.PYWLSH and l.JKLB00 = 'PY' and l.ZT0000 in ('1', '5') and l.PJSYWH = y.PJSYWH)"),
                  "0");
        // Takes leftover rows out of the open states so the next pass counts only its own. State 5
        // is left alone, because bound records from earlier passes stay and must still find a
        // completed journal row.
        check_.execute(QStringLiteral("update SF_PYYBJL set ZT0000 = '2' where JKLB00 = 'PY' and GHID00 = 9885 and ZT0000 in ('0', '1', '3')"),
                       {}, false);
        // Unbound records have to go too: the update above may have moved their journal row from 1
        // to 2, and the next pass would then find a record without a completed journal.
        check_.execute(QStringLiteral("delete from SF_PYYBDJ where BRID00 = 9885 and CXZT00 = '0'"), {}, false);
    }
    EXPECT_GT(listed, 0);
}

}  // namespace test_employeemtkill
