// The employee scheme's submission and charge killed after each exchange with the server: a desk
// in a child process submits a 90.00 charge to the bridge simulator, records it and saves the
// charge, and ends itself with SIGKILL once the server has answered its k-th exchange. After each
// kill a fresh session finds every settlement the simulator holds journalled on the hospital's
// side, every charged record with its whole charge (fee document, settlement with the fund's
// part), no charge without its record charged, and the dead desk's sessions gone.
#include "charging/employeescheme.h"
#include "charging/feecharge.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dbconnection.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "insurance/districtbridges.h"
#include "killdb.h"
#include "platform/hnhisbridge/hnhisbridge.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>

namespace test_employeeschemekill {

const char* const kApp = "kavrel-empkill-check";
QString g_db;

DbParams params(const QString& db) { return testdb::clusterParams(db, QString::fromLatin1(kApp)); }

QString demoFile(const QString& name) {
    return QDir(QString::fromLocal8Bit(qgetenv("KAVREL_SOURCE_DIR"))).filePath(QStringLiteral("database/demo/") + name);
}

// The desk's flow, in the child only.
TEST(EmployeeSchemeKill, Child) {
    const QString killAtText = qEnvironmentVariable("KAVREL_EMPKILL_AT");
    if (killAtText.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    const int killAt = killAtText.toInt();
    QFile journal(qEnvironmentVariable("KAVREL_KILL_JOURNAL"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    // the demo cashier's own role: the invoice comes from his book
    DbParams p = testdb::actingOperatorParams(1);
    p.database = qEnvironmentVariable("KAVREL_EMPKILL_DB");
    p.applicationName = QStringLiteral("kavrel-empkill-desk");
    LoginSession.OperatorId = 1;
    TfrmDB db;
    db.ConnectMain(p);
    SetProgramFolder(qEnvironmentVariable("KAVREL_EMPKILL_PROGRAM"));
    HnHisBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNHISBridge.so"));
    DialogHook::activate();
    ISchemeBridges& b = SchemeBridges();
    ASSERT_TRUE(b.LoadHnHisFunctionTable());
    ASSERT_TRUE(b.InitHnHisBridge());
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
    g.SetCell(FeeCol::Qty, r, QStringLiteral("2"));
    g.SetCell(FeeCol::Amount, r, QStringLiteral("90.00"));
    g.SetHidden(FeeHid::InsItemCode, r, QStringLiteral("PYXE010001"));
    g.AppendRow();
    TEmployeeSubmissionInput in;
    in.patientId = 9851;
    in.name = QStringLiteral("林职工");
    in.idNumber = QStringLiteral("440126197503150031");
    in.windowTotal = Money::parse(QStringLiteral("90"));
    in.licenceNo = QStringLiteral("12345");
    EmployeeSchemeSubmitter submitter;
    TEmployeeSubmission s;
    ASSERT_EQ(submitter.Submit(g, in, s), EmployeeSchemeSubmitter::Outcome::Recorded);
    TChargeRequest c;
    c.patientId = 9851;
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
    x.quantity = QStringLiteral("2");
    x.amount = x.cash = x.fullSelfPay = Money::parse(QStringLiteral("90"));
    x.dept = x.orderDept = QStringLiteral("2001");
    x.doctor = x.orderDoctor = QStringLiteral("701");
    x.ratio = x.lineFlag = QStringLiteral("1");
    c.rows = {x};
    c.cashTotal = c.cashDue = c.cashRounded = x.amount;
    c.operatorId = 1;
    c.operatorName = QStringLiteral("演示收费员");
    c.schemeDocNo = s.docNo;
    c.schemeSubmission = QStringLiteral(R"({"jzjlh":"%1","jsywh":"%2","sbzfje":"%3","zfje":"%4"})")
                             .arg(s.jzjlh, s.jsywh, s.fund.toDbText(), s.selfPay.toDbText());
    const TChargeResult res = SaveChargeOnServer(c);
    ASSERT_TRUE(res.ok) << res.userMessage.toStdString();
    ExecSql(QStringLiteral("COMMIT"));
    journal.write("done\n");
}

class EmployeeSchemeKillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!qEnvironmentVariable("KAVREL_EMPKILL_AT").isEmpty()) return;
        g_db = killdb::Create(QStringLiteral("kv_empkill"), QString::fromLatin1(kApp),
                              "delete from SF_PYYBDJ; delete from SF_PYYBJL;", false);
    }
    static void TearDownTestSuite() { killdb::Drop(g_db, QString::fromLatin1(kApp)); }
    void SetUp() override {
        if (!qEnvironmentVariable("KAVREL_EMPKILL_AT").isEmpty()) GTEST_SKIP();
        QFile f(demoFile("si.ini"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        program_.write("si.ini", f.readAll());
        QFile s(demoFile("hnhisbridge-sim.ini"));
        ASSERT_TRUE(s.open(QIODevice::ReadOnly));
        sim_.write("hnhisbridge-sim.ini", s.readAll());
        check_.open(params(g_db));
    }
    QString scalar(const QString& sql) {
        DbResult r = check_.execute(sql, {}, true);
        return r.rows.isEmpty() ? QString() : DbField(r.rows.value(0).value(0), r.numericColumn.value(0)).AsString();
    }
    killdb::KilledChild run(int killAt) {
        return killdb::RunChild(QStringLiteral("EmployeeSchemeKill.Child"),
                                {{"KAVREL_EMPKILL_AT", QString::number(killAt)},
                                 {"KAVREL_EMPKILL_DB", g_db},
                                 {"KAVREL_EMPKILL_PROGRAM", program_.path()},
                                 {"KAVREL_HNHIS_DIR", sim_.path()}});
    }
    // What the simulator holds settled: the visit numbers "JZ<serial>".
    QStringList settledSerials() const {
        QFile f(sim_.file("hnhisbridge-sim-settlements.txt"));
        QStringList serials;
        if (!f.open(QIODevice::ReadOnly)) return serials;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
            serials << line.section(u' ', 1, 1).mid(2);
        return serials;
    }
    TempFolder program_, sim_;
    DbConnection check_{QStringLiteral("empkill-check"), DbConnection::Mode::AutoCommit};
};

TEST_F(EmployeeSchemeKillTest, NoSettlementWithoutItsRecordAndNoChargeInPart) {
    const killdb::KilledChild whole = run(0);
    ASSERT_TRUE(whole.journal.contains("done")) << whole.output.toStdString();
    const int trips = static_cast<int>(whole.journal.filter(QRegularExpression("^trip ")).size());
    ASSERT_GT(trips, 4);
    for (int k = 1; k <= trips; ++k) {
        SCOPED_TRACE(k);
        const killdb::KilledChild c = run(k);
        ASSERT_TRUE(c.killed) << c.output.toStdString();
        QList<int> pids;
        for (const QString& l : c.journal)
            if (l.startsWith("pids ")) pids = {l.section(u' ', 1, 1).toInt(), l.section(u' ', 2, 2).toInt()};
        EXPECT_TRUE(killdb::SessionsGone(check_, pids));
        // every settlement the scheme holds is journalled here
        for (const QString& serial : settledSerials())
            EXPECT_EQ(scalar("select count(*) from SF_PYYBJL where PYWLSH = '" + serial + "'"), "1") << serial.toStdString();
        // a charged record has its whole charge; a charge never stands without its record charged
        EXPECT_EQ(scalar("select count(*) from SF_PYYBDJ y where y.CXZT00 = '1' and not exists (select 1 from SF_BRFY00 f "
                         "join sf_jzb000 j on j.JZDH00 = f.JZDH00 where f.DJH000::text = y.PYWLSH and j.JZDH00 = y.JZDH00 "
                         "and j.TCJJZF = y.SBZFJE and j.ZFJE00 = y.ZFJE00)"),
                  "0");
        EXPECT_EQ(scalar("select count(*) from SF_BRFY00 f join SF_PYYBJL l on l.PYWLSH = f.DJH000::text where not exists "
                         "(select 1 from SF_PYYBDJ y where y.PYWLSH = l.PYWLSH and y.CXZT00 = '1')"),
                  "0");
        // a record stands only with its journal completed
        EXPECT_EQ(scalar("select count(*) from SF_PYYBDJ y where not exists (select 1 from SF_PYYBJL l where l.PYWLSH = y.PYWLSH "
                         "and l.ZT0000 = '1' and l.PJSYWH = y.PJSYWH)"),
                  "0");
    }
    // the runs that died before recording left open journal rows: the next opening lists them
    EXPECT_NE(scalar("select count(*) from VW_SF_PYYBJL_OPEN"), "0");
}

}  // namespace test_employeeschemekill
