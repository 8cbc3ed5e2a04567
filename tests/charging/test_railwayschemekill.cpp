// The railway settlement and its charge killed after each exchange with the server: a desk in a
// child process settles a 90.00 ordinary charge at the bridge simulator, records it and saves the
// charge, and ends itself with SIGKILL once the server has answered its k-th exchange (the
// journal row before the call, the record after the scheme's answer, each statement of the save).
// After each kill a fresh session finds every settlement the simulator holds journalled here,
// every charged record with its whole charge, no charge without its record charged, and the dead
// desk's sessions gone.
#include "charging/feecharge.h"
#include "charging/railwayscheme.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dbconnection.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "killdb.h"
#include "platform/hginterface/hginterface.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>

namespace test_railwayschemekill {

const char* const kApp = "kavrel-railkill-check";
QString g_db;

DbParams params(const QString& db) { return testdb::clusterParams(db, QString::fromLatin1(kApp)); }

QString demoFile(const QString& name) {
    return QDir(QString::fromLocal8Bit(qgetenv("KAVREL_SOURCE_DIR"))).filePath(QStringLiteral("database/demo/") + name);
}

// The desk's flow, in the child only.
TEST(RailwaySchemeKill, Child) {
    const QString killAtText = qEnvironmentVariable("KAVREL_RAILKILL_AT");
    if (killAtText.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    const int killAt = killAtText.toInt();
    QFile journal(qEnvironmentVariable("KAVREL_KILL_JOURNAL"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    DbParams p = testdb::actingOperatorParams(1);
    p.database = qEnvironmentVariable("KAVREL_RAILKILL_DB");
    p.applicationName = QStringLiteral("kavrel-railkill-desk");
    LoginSession.OperatorId = 1;
    LoginSession.LoginId = QStringLiteral("DEMO");
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    TfrmDB db;
    db.ConnectMain(p);
    SetHgLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libHG_interface.so"));
    DialogHook::activate();
    ISchemeBridges& b = SchemeBridges();
    b.Hg().SetIniPath(qEnvironmentVariable("KAVREL_RAILKILL_INI"));
    ASSERT_TRUE(b.LoadHgFunctionTable());
    ASSERT_TRUE(b.InitHgInterface());
    journal.write(QStringLiteral("pids %1 %2\n").arg(db.DBHis.backendPid()).arg(db.DBShort.backendPid()).toUtf8());
    int trips = 0;
    DbConnection::SetRoundTripObserver([&](const DbConnection&, int) {
        ++trips;
        journal.write(QStringLiteral("trip %1\n").arg(trips).toUtf8());
        if (trips == killAt) std::raise(SIGKILL);
    });
    TRailwayInput in;
    in.patientId = 9960;
    in.visitId = 9960;
    in.subSchemeCode = QStringLiteral("11");
    in.name = QStringLiteral("钟广铁");
    in.cardNo = QStringLiteral("GT-P1");
    in.balanceText = QStringLiteral("188.50");
    in.diagnosisCode = QStringLiteral("GT-J06");
    in.doctorBadgeNo = in.doctorName = QStringLiteral("12345");
    in.windowTotalText = QStringLiteral("90.00");
    in.windowTotal = Money::parse(in.windowTotalText);
    RailwaySchemeExchange x;
    TRailwaySettlement s;
    s.docNo = GetSequenceValue(QStringLiteral("SQ_SF_BRJFB0_DJH000"));
    TBridgeItemRow row;
    const QStringList v{"0", "GT1007", "胸部正位片", "", "", "", "2026-12-20", "", "45", "0", "90.00", "0", QString::number(s.docNo)};
    for (int k = 0; k < 16; ++k) row.append(HNHISFieldData{1, QString::number(k + 1), v.value(k)});
    ASSERT_EQ(x.Settle(QStringLiteral("1"), {row}, in, s), RailwaySchemeExchange::Outcome::Matched);
    TChargeRequest c;
    c.patientId = 9960;
    c.name = in.name;
    c.sex = QStringLiteral("男");
    c.registrationNo = QStringLiteral("0");
    c.accountName = QStringLiteral("门诊费用");
    c.feeClass = 98;
    c.insured = true;
    c.invoiceSerial = QStringLiteral("0");
    TChargeRow line;
    line.itemId = QStringLiteral("1001");
    line.name = QStringLiteral("胸部正位片");
    line.price = QStringLiteral("45");
    line.quantity = QStringLiteral("2");
    line.amount = line.cash = line.fullSelfPay = Money::parse(QStringLiteral("90"));
    line.dept = line.orderDept = QStringLiteral("2001");
    line.doctor = line.orderDoctor = QStringLiteral("701");
    line.ratio = line.lineFlag = QStringLiteral("1");
    c.rows = {line};
    c.cashTotal = c.cashDue = c.cashRounded = line.amount;
    c.operatorId = 1;
    c.operatorName = QStringLiteral("演示收费员");
    c.schemeDocNo = s.docNo;
    c.schemeBind = QStringLiteral("SP_SF_GTYBSF00_BCREG0");
    c.schemeSubmission = QStringLiteral(R"({"jzjlh":"","jsywh":"%1","sbzfje":"%2","zfje":"%3"})")
                             .arg(s.serial, (s.total - s.cash()).toDbText(), s.cash().toDbText());
    const TChargeResult res = SaveChargeOnServer(c);
    ASSERT_TRUE(res.ok) << res.userMessage.toStdString();
    ExecSql(QStringLiteral("COMMIT"));
    journal.write("done\n");
}

class RailwaySchemeKillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!qEnvironmentVariable("KAVREL_RAILKILL_AT").isEmpty()) return;
        g_db = killdb::Create(QStringLiteral("kv_railkill"), QString::fromLatin1(kApp), "delete from SF_GTYBJL;", false);
    }
    static void TearDownTestSuite() { killdb::Drop(g_db, QString::fromLatin1(kApp)); }
    void SetUp() override {
        if (!qEnvironmentVariable("KAVREL_RAILKILL_AT").isEmpty()) GTEST_SKIP();
        QFile f(demoFile("gtyb.ini"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ini_.write("gtyb.ini", f.readAll());
        QFile s(demoFile("hg-sim.ini"));
        ASSERT_TRUE(s.open(QIODevice::ReadOnly));
        sim_.write("hg-sim.ini", s.readAll());
        check_.open(params(g_db));
    }
    QString scalar(const QString& sql) {
        DbResult r = check_.execute(sql, {}, true);
        return r.rows.isEmpty() ? QString() : DbField(r.rows.value(0).value(0), r.numericColumn.value(0)).AsString();
    }
    killdb::KilledChild run(int killAt) {
        return killdb::RunChild(QStringLiteral("RailwaySchemeKill.Child"), {{"KAVREL_RAILKILL_AT", QString::number(killAt)},
                                                                             {"KAVREL_RAILKILL_DB", g_db},
                                                                             {"KAVREL_RAILKILL_INI", ini_.file("gtyb.ini")},
                                                                             {"KAVREL_HG_DIR", sim_.path()}});
    }
    // What the simulator holds settled and not taken back: serial and the desk's document number.
    QList<QPair<QString, QString>> held() const {
        QList<QPair<QString, QString>> out;
        QFile r(sim_.file("reversed.txt"));
        const QStringList reversed = r.open(QIODevice::ReadOnly) ? QString::fromUtf8(r.readAll()).split(u'\n') : QStringList();
        QFile f(sim_.file("settlements.txt"));
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const QString serial = line.section(u'|', 0, 0);
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("serial_apply=(\\d+)")).match(line);
            if (!reversed.contains(serial)) out.append({serial, m.captured(1)});
        }
        return out;
    }
    TempFolder ini_, sim_;
    DbConnection check_{QStringLiteral("railkill-check"), DbConnection::Mode::AutoCommit};
};

TEST_F(RailwaySchemeKillTest, NoSettlementWithoutItsJournalAndNoChargeUnbound) {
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
        // every settlement the scheme holds has its journal row: by its serial, or by the desk's
        // number when the answer never came back
        for (const auto& [serial, doc] : held())
            EXPECT_EQ(scalar("select count(*) from SF_GTYBJL where PWYXLH = '" + serial + "' or PYWLSH = '" + doc + "'"), "1")
                << serial.toStdString();
        // a charged record has its whole charge; a charge never stands without its record charged
        EXPECT_EQ(scalar("select count(*) from SF_GTYBDJ y where y.CXZT00 = '1' and y.BRID00 = 9960 and not exists ("
                         "select 1 from sf_jzb000 j where j.JZDH00 = y.JZDH00 and j.GRZHZF = y.PGRZH0"
                         " and j.TCJJZF = y.PZJE00 - y.PGRZH0 - y.PXJZF0)"),
                  "0");
        EXPECT_EQ(scalar("select count(*) from SF_BRFY00 f join SF_GTYBJL l on l.PYWLSH = f.DJH000::text where not exists "
                         "(select 1 from SF_GTYBDJ y where y.PYWLSH = l.PYWLSH and y.CXZT00 = '1')"),
                  "0");
        // a record stands only with its journal recorded or charged
        EXPECT_EQ(scalar("select count(*) from SF_GTYBDJ y where y.JLID00 is not null and not exists (select 1 from SF_GTYBJL l"
                         " where l.JLID00 = y.JLID00 and l.ZT0000 in ('1', '3', '5', '6'))"),
                  "0");
        // whatever the dead desk left open, a recorded settlement never charged too, is listed for
        // the next railway opening: no live desk holds it
        EXPECT_EQ(scalar("select count(*) from SF_GTYBJL where ZT0000 in ('0', '1', '3', '6') and JLID00 not in"
                         " (select JLID00 from VW_SF_GTYBJL_OPEN where SFZY00 = 'N')"),
                  "0");
        // the next desk may settle the visit again only once the dead one's row is dealt with
        // (as an administrator who checked them with the scheme)
        check_.execute(QStringLiteral("delete from SF_GTYBDJ where CXZT00 = '0' and JLID00 in (select JLID00 from SF_GTYBJL"
                                      " where ZT0000 in ('0', '1', '3', '6'))"),
                       {}, false);
        check_.execute(QStringLiteral("update SF_GTYBJL set ZT0000 = '2' where ZT0000 in ('0', '1', '3', '6')"), {}, false);
    }
    EXPECT_NE(scalar("select count(*) from SF_GTYBJL where ZT0000 = '5'"), "0");
}

}  // namespace test_railwayschemekill
