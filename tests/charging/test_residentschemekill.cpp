// The residents' special-item submission and charge killed at each exchange with the server: a
// desk in a child process submits a 45.00 chest film to the residents' bridge simulator (2001,
// 3001, 2006, 2004), records it and saves the charge through its bind, and ends itself with SIGKILL
// once the server has answered its k-th statement. After each kill a fresh session and the
// simulator's ledger (kept across the kill) find: whatever the scheme still holds of the visit is
// listed open in the journal for the next opening to withdraw, or recorded and bound; a bound
// record has its whole charge; no charge stands without its record bound; the dead desk's sessions
// are gone.
#include "charging/feecharge.h"
#include "charging/residentscheme.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dbconnection.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/districtbridges.h"
#include "killdb.h"
#include "platform/hnbridge/hnbridge.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>

namespace test_residentschemekill {

const char* const kApp = "kavrel-reskill-check";
QString g_db;

DbParams params(const QString& db) { return testdb::clusterParams(db, QString::fromLatin1(kApp)); }

QString demoFile(const QString& name) {
    return QDir(QString::fromLocal8Bit(qgetenv("KAVREL_SOURCE_DIR"))).filePath(QStringLiteral("database/demo/") + name);
}

// The desk's flow, in the child only.
TEST(ResidentSchemeKill, Child) {
    const QString killAtText = qEnvironmentVariable("KAVREL_RESKILL_AT");
    if (killAtText.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    const int killAt = killAtText.toInt();
    QFile journal(qEnvironmentVariable("KAVREL_KILL_JOURNAL"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    DbParams p = testdb::actingOperatorParams(1);
    p.database = qEnvironmentVariable("KAVREL_RESKILL_DB");
    p.applicationName = QStringLiteral("kavrel-reskill-desk");
    LoginSession.OperatorId = 1;
    TfrmDB db;
    db.ConnectMain(p);
    SetProgramFolder(qEnvironmentVariable("KAVREL_RESKILL_PROGRAM"));
    HnBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNBridge.so"));
    DialogHook::activate();
    ISchemeBridges& b = SchemeBridges();
    ASSERT_TRUE(b.LoadHnBridgeFunctionTable());
    ASSERT_TRUE(b.InitHnBridge());
    b.HnBridgeReady = true;
    journal.write(QStringLiteral("pids %1 %2\n").arg(db.DBHis.backendPid()).arg(db.DBShort.backendPid()).toUtf8());
    int trips = 0;
    DbConnection::SetRoundTripObserver([&](const DbConnection&, int) {
        ++trips;
        journal.write(QStringLiteral("trip %1\n").arg(trips).toUtf8());
        if (trips == killAt) std::raise(SIGKILL);
    });
    FeeGridRows g;
    const int r = g.LastRow();
    g.SetCell(FeeCol::Name, r, QStringLiteral("胸部正位片"));
    g.SetCell(FeeCol::Price, r, QStringLiteral("45"));
    g.SetCell(FeeCol::Qty, r, QStringLiteral("1"));
    g.SetCell(FeeCol::Amount, r, QStringLiteral("45.00"));
    g.SetHidden(FeeHid::InsItemCode, r, QStringLiteral("PYXE010001"));
    g.SetHidden(FeeHid::Ratio, r, QStringLiteral("1"));
    g.AppendRow();
    QList<TBridgeItemRow> items;
    QString error;
    ASSERT_TRUE(ResidentSchemeSubmitter::BuildItemRows(g, false, QString(), [](int) { return QStringLiteral("1001"); }, items, error))
        << error.toStdString();
    TResidentSubmissionInput in;
    in.patientId = 9855;
    in.visitId = 9855;
    in.name = QStringLiteral("何居民");
    in.registrationNo = QStringLiteral("000000009855");
    in.idNumber = QStringLiteral("440126195511110063");
    in.diseaseCode = QStringLiteral("MT101");
    in.approvalNo = QStringLiteral("TZ20260155");
    in.windowTotal = Money::parse(QStringLiteral("45"));
    in.windowTotalText = QStringLiteral("45.00");
    ResidentSchemeSubmitter submitter;
    TResidentSubmission s;
    ASSERT_EQ(submitter.Submit(items, in, s), ResidentSchemeSubmitter::Outcome::Recorded);
    journal.write("recorded\n");
    TChargeRequest c;
    c.patientId = 9855;
    c.name = in.name;
    c.sex = QStringLiteral("男");
    c.registrationNo = QStringLiteral("0");
    c.accountName = QStringLiteral("门诊费用");
    c.feeClass = 96;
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
    c.cashTotal = c.cashDue = c.cashRounded = x.amount;
    c.operatorId = 1;
    c.operatorName = QStringLiteral("演示收费员");
    c.schemeDocNo = s.docNo;
    c.schemeBind = QStringLiteral("SP_SF_PYJMYBSF_BCREG0");
    c.schemeSubmission = QStringLiteral(R"({"jzjlh":"%1","jsywh":"%2","sbzfje":"%3","zfje":"%4"})")
                             .arg(s.jzjlh, s.jsywh, s.fund.toDbText(), s.selfPay.toDbText());
    const TChargeResult res = SaveChargeOnServer(c);
    ASSERT_TRUE(res.ok) << res.userMessage.toStdString();
    ExecSql(QStringLiteral("COMMIT"));
    journal.write("done\n");
}

class ResidentSchemeKillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!qEnvironmentVariable("KAVREL_RESKILL_AT").isEmpty()) return;
        g_db = killdb::Create(QStringLiteral("kv_reskill"), QString::fromLatin1(kApp),
                              "delete from SF_PYJMYB where BRID00 = 9855; delete from SF_PYYBJL where JKLB00 = 'PJ';", false);
    }
    static void TearDownTestSuite() { killdb::Drop(g_db, QString::fromLatin1(kApp)); }
    void SetUp() override {
        if (!qEnvironmentVariable("KAVREL_RESKILL_AT").isEmpty()) GTEST_SKIP();
        QFile f(demoFile("si_jm.ini"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        program_.write("si_jm.ini", f.readAll());
        QFile s(demoFile("hnbridge-sim.ini"));
        ASSERT_TRUE(s.open(QIODevice::ReadOnly));
        sim_.write("hnbridge-sim.ini", s.readAll());
        check_.open(params(g_db));
    }
    QString scalar(const QString& sql) {
        DbResult r = check_.execute(sql, {}, true);
        return r.rows.isEmpty() ? QString() : DbField(r.rows.value(0).value(0), r.numericColumn.value(0)).AsString();
    }
    killdb::KilledChild run(int killAt) {
        return killdb::RunChild(QStringLiteral("ResidentSchemeKill.Child"),
                                {{"KAVREL_RESKILL_AT", QString::number(killAt)},
                                 {"KAVREL_RESKILL_DB", g_db},
                                 {"KAVREL_RESKILL_PROGRAM", program_.path()},
                                 {"KAVREL_HNBRIDGE_DIR", sim_.path()}});
    }
    // What the scheme holds at the end of a run: visit record numbers still registered, and of them
    // those still settled.
    void held(QStringList& registered, QStringList& settled) const {
        registered.clear();
        settled.clear();
        QFile f(sim_.file("hnbridge-sim-ledger.txt"));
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
    TempFolder program_, sim_;
    DbConnection check_{QStringLiteral("reskill-check"), DbConnection::Mode::AutoCommit};
};

TEST_F(ResidentSchemeKillTest, WhatTheSchemeHoldsIsBoundOrListedNeverBoundWithoutASettlement) {
    // the patient's settlements that no residents' record binds (none of this test's)
    const QString unbound = QStringLiteral("select count(*) from SF_JZB000 j where j.BRID00 = 9855 and not exists "
                                           "(select 1 from SF_PYJMYB y where y.JZDH00 = j.JZDH00 and y.CXZT00 = '1')");
    const QString unboundBefore = scalar(unbound);
    const killdb::KilledChild whole = run(0);
    ASSERT_TRUE(whole.journal.contains("done")) << whole.output.toStdString();
    const int trips = static_cast<int>(whole.journal.filter(QRegularExpression("^trip ")).size());
    ASSERT_GT(trips, 6);
    EXPECT_EQ(scalar("select count(*) from SF_PYJMYB where BRID00 = 9855 and CXZT00 = '1' and JZDH00 is not null"), "1");
    int listed = 0;
    for (int k = 1; k <= trips; ++k) {
        SCOPED_TRACE(k);
        QFile::remove(sim_.file("hnbridge-sim-ledger.txt"));
        const QString lastJournal = scalar("select coalesce(max(JLID00), 0) from SF_PYYBJL");
        const killdb::KilledChild c = run(k);
        ASSERT_TRUE(c.killed) << c.output.toStdString();
        QList<int> pids;
        for (const QString& l : c.journal)
            if (l.startsWith("pids ")) pids = {l.section(u' ', 1, 1).toInt(), l.section(u' ', 2, 2).toInt()};
        EXPECT_TRUE(killdb::SessionsGone(check_, pids));
        QStringList registered, settled;
        held(registered, settled);
        // whatever the scheme still holds of this run is on the hospital's side: listed open for
        // the next opening to withdraw, or recorded
        const QString open = scalar("select count(*) from SF_PYYBJL where JKLB00 = 'PJ' and GHID00 = 9855 and ZT0000 in ('0', '1', '3')");
        if (!registered.isEmpty()) {
            EXPECT_EQ(open, "1");
            ++listed;
        }
        for (const QString& jz : settled)
            EXPECT_EQ(scalar("select count(*) from SF_PYYBJL where JKLB00 = 'PJ' and GHID00 = 9855 and ZT0000 in ('0', '1', '3', '5') "
                             "and (PJZJLH = '" + jz + "' or coalesce(PJZJLH, '') = '') and JLID00 > " + lastJournal),
                      "1")
                << jz.toStdString();
        // a bound record was settled at the scheme and has its whole charge
        EXPECT_EQ(scalar("select count(*) from SF_PYJMYB y where y.CXZT00 = '1' and not exists (select 1 from SF_JZB000 j "
                         "where j.JZDH00 = y.JZDH00 and j.TCJJZF = y.SBZFJE and exists (select 1 from SF_BRFY00 f "
                         "where f.JZDH00 = j.JZDH00))"),
                  "0");
        // a charge of the patient never stands without its record bound
        EXPECT_EQ(scalar(unbound), unboundBefore);
        // a record stands only with its journal completed
        EXPECT_EQ(scalar("select count(*) from SF_PYJMYB y where y.BRID00 = 9855 and not exists (select 1 from SF_PYYBJL l "
                         "where l.PYWLSH = y.PYWLSH and l.JKLB00 = 'PJ' and l.ZT0000 in ('1', '5') and l.PJSYWH = y.PJSYWH)"),
                  "0");
        // a record bound in this run: the scheme settled it
        const QString bound = scalar("select string_agg(y.PJZJLH, ',') from SF_PYJMYB y join SF_PYYBJL l on l.PYWLSH = y.PYWLSH "
                                     "and l.JKLB00 = 'PJ' where y.CXZT00 = '1' and l.ZT0000 = '5' and l.GHID00 = 9855 "
                                     "and l.JLID00 > " + lastJournal);
        for (const QString& jz : bound.split(u',', Qt::SkipEmptyParts)) EXPECT_TRUE(settled.contains(jz)) << jz.toStdString();
        // the next run starts as after the listed submission was withdrawn
        check_.execute(QStringLiteral("update SF_PYYBJL set ZT0000 = '2' where JKLB00 = 'PJ' and ZT0000 in ('0', '1', '3')"), {}, false);
        check_.execute(QStringLiteral("delete from SF_PYJMYB where BRID00 = 9855 and CXZT00 = '0'"), {}, false);
    }
    // some kills came after the scheme registered the visit, and those were listed
    EXPECT_GT(listed, 0);
}

}  // namespace test_residentschemekill
