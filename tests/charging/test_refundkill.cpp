// The refund killed after each exchange: a desk in a child process approves 钱退款's 静脉注射 line
// (30.00 of his 50.00 cash settlement 97911) and presses 退款(&Q), and ends itself with SIGKILL
// once the server has answered its k-th exchange. After each kill a fresh session finds the refund
// whole (the reversal, the new settlement of 20.00 with its invoice, the old invoice void, the line
// taken back, the 30.00 paid back in cash) or absent (the settlement as it was), no method paid back
// more than it paid, and the dead desk's sessions and locks gone; a refund after it refunds once.
#include "charging/approvalprompt.h"
#include "charging/cashzf.h"
#include "charging/refundsettle.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/districtbridges.h"
#include "insurance/schemebridges.h"
#include "platform/hginterface/hginterface.h"
#include "platform/hnbridge/hnbridge.h"
#include "platform/hnhisbridge/hnhisbridge.h"
#include "killdb.h"
#include "testdb.h"
#include "ewalletdesk.h"
#include "../insurance/insurancefixture.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <csignal>

namespace test_refundkill {

const char* const kDeskName = "kavrel-refund-desk";

// 钱退款's rows as the demo leaves them.
const char* const kReset =
    "delete from SF_FYGZJL where BRID00 = 9791;"
    "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 = 9791 and PJH000 <> 97911);"
    "delete from SF_PJSYQK where BRID00 = 9791 and PJH000 <> 97911;"
    "update SF_PJSYQK set PJZT00 = '0', ZFYY00 = null where PJH000 = 97911;"
    "delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 = 9791 and JZDH00 <> 97911);"
    "delete from SF_BRJFB0 where BRID00 = 9791 and DJH000 <> 97911;"
    "delete from SF_JZB000 where BRID00 = 9791 and JZDH00 <> 97911;"
    "delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 = 9791 and DJH000 <> 9791001);"
    "delete from SF_BRFY00 where BRID00 = 9791 and DJH000 <> 9791001;"
    "update SF_FYMX00 set CXBZ00 = 'Z' where DJH000 = 9791001;"
    "update SF_BRFY00 set JZDH00 = 97911 where DJH000 = 9791001;";

QString g_killDb;

DbParams adminParams(const QString& database, const QString& app = QStringLiteral("kavrel-refund-check")) {
    return testdb::clusterParams(database, app);
}

// One value read on a checking session.
QString checkScalar(DbConnection& check, const QString& sql) {
    const DbResult r = check.execute(sql, {}, true);
    return r.rows.isEmpty() || r.rows.first().isEmpty() ? QString() : DbField(r.rows.first().first(), r.numericColumn.value(0)).AsString();
}
// Waits until the killed desk's sessions and locks have left the server.
bool deskGone(DbConnection& check) {
    const QString pids = checkScalar(check, QStringLiteral("select string_agg(pid::text, ',') from pg_stat_activity"
                                                           " where application_name = '%1'")
                                                .arg(QString::fromLatin1(kDeskName)));
    QList<int> list;
    for (const QString& p : pids.split(u',', Qt::SkipEmptyParts)) list << p.toInt();
    return killdb::SessionsGone(check, list);
}

// The round trips a killed desk's journal counts (its other lines: what was shown, the outcome, "done").
int trips(const killdb::KilledChild& c) {
    int n = 0;
    for (const QString& line : c.journal)
        if (!line.startsWith(u"outcome ") && !line.startsWith(u"shown ") && line != u"done") ++n;
    return n;
}

// The killed desk of a child: its main session on the kill database as the demo cashier with
// `params`, the round trips journalled and the process ended by SIGKILL once the server has
// answered exchange KAVREL_KILL_AT (0: never); finish() journals the outcome and what was shown.
class KilledDesk {
public:
    explicit KilledDesk(const QList<QPair<QString, QString>>& params) : journal_(qEnvironmentVariable("KAVREL_KILL_JOURNAL")) {
        opened_ = journal_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        dbm_.ConnectMain(adminParams(qEnvironmentVariable("KAVREL_REFUND_KILL_DB"), QString::fromLatin1(kDeskName)));
        cache_.append({QStringLiteral("SF_SHRXKHWH"), QStringLiteral("-1")});
        for (const auto& p : params) cache_.append({p.first, p.second});
        LoginSession.ParamCache = &cache_;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 2001;
        LoadedParameters.SF_PJHSC0 = QStringLiteral("0");
        LoadedParameters.SF_SFDYQD = QStringLiteral("N");
        LoadedParameters.SF_SFDYJSD_TK = QStringLiteral("Y");  // the slip, whose template is not here: nothing prints
        LoadedParameters.SF_TKAZFFS = QString();
        DialogHook::activate();
        DialogHook::clear();
        const int killAt = qEnvironmentVariableIntValue("KAVREL_KILL_AT");
        DbConnection::SetRoundTripObserver([this, killAt](const DbConnection& c, int) {
            ++trips_;
            journal_.write(QStringLiteral("%1 %2\n").arg(trips_).arg(c.connectionName()).toUtf8());
            if (trips_ == killAt) std::raise(SIGKILL);
        });
    }
    bool opened() const { return opened_; }
    void finish(TRefundOutcome o) {
        DbConnection::SetRoundTripObserver({});
        for (const auto& shown : DialogHook::shown())
            journal_.write(QStringLiteral("shown %1 %2 %3").arg(shown.title, shown.text, shown.detail).simplified().toUtf8() + "\n");
        journal_.write(QStringLiteral("outcome %1\n").arg(static_cast<int>(o)).toUtf8());
        journal_.write("done\n");
    }

private:
    QFile journal_;
    bool opened_ = false;
    TfrmDB dbm_;
    Tparameter cache_;
    int trips_ = 0;
};

// Runs in the child only: the refund, ended by SIGKILL once the server has answered the desk's
// exchange KAVREL_KILL_AT (0: the whole refund).
TEST(RefundKillDesk, Child) {
    const QString db = qEnvironmentVariable("KAVREL_REFUND_KILL_DB");
    if (db.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    KilledDesk killed({});
    ASSERT_TRUE(killed.opened());
    TRefundDesk desk;
    desk.P = LoadRefundParameters();
    desk.VisitNo = QStringLiteral("000000009791");
    desk.InsuranceRegNo = QStringLiteral("0");
    TRefundMessage m;
    ASSERT_TRUE(desk.LoadPatient(9791, m)) << m.Text.toStdString();
    for (int i = 0; i < desk.Fees.Rows.size(); ++i)
        if (desk.Fees.Rows[i].value("MXID00").toString() == u"9791011") desk.Fees.Current = i;
    ASSERT_TRUE(desk.ApproveSelected(2).IsEmpty());
    dm().DBHis.commit();
    DialogHook::pushDriver([](QWidget* d) {
        if (auto* p = qobject_cast<TfrmZYSF_YJJTK0_TKSH00_REG000*>(d)) QTest::mouseClick(p->BtnConfirm, Qt::LeftButton);
    });
    TRefundForm f;
    f.Name = QStringLiteral("钱退款");
    f.Sex = QStringLiteral("男");
    f.FeeClass = QStringLiteral("1");
    f.FeeClassName = QStringLiteral("自费");
    f.VisitNo = QStringLiteral("000000009791");
    f.AccountCategory = QStringLiteral("0");
    TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
    const TRefundOutcome o = refund.Run();
    killed.finish(o);
}

// Runs in the child only, killed as above: through the payment dialog either 严预交's 静脉注射 line
// (KAVREL_REFUND_KIND "prepayment": 30.00 of her 40.00 settlement 97931, paid from her account, back
// to the account) or 孙刷卡's (KAVREL_REFUND_KIND "card": 30.00 of his 50.00 settlement 97921 by bank
// card, the card's -50.00 and 20.00 charged to it again).
TEST(RefundKillDesk, PaymentChild) {
    const bool card = qEnvironmentVariable("KAVREL_REFUND_KIND") == u"card";
    const QString db = qEnvironmentVariable("KAVREL_REFUND_KILL_DB");
    if (db.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    KilledDesk killed({{QStringLiteral("SF_XJJZSFSYYJJ"), card ? QStringLiteral("N") : QStringLiteral("Y")}});
    ASSERT_TRUE(killed.opened());
    LoadedParameters.SF_TKAZFFS = QStringLiteral("Y");  // the payment dialog
    TRefundDesk desk;
    desk.P = LoadRefundParameters();
    const QString visit = card ? QStringLiteral("000000009792") : QStringLiteral("000000009793");
    desk.VisitNo = visit;
    desk.InsuranceRegNo = QStringLiteral("0");
    TRefundMessage m;
    ASSERT_TRUE(desk.LoadPatient(card ? 9792 : 9793, m)) << m.Text.toStdString();
    for (int i = 0; i < desk.Fees.Rows.size(); ++i)
        if (desk.Fees.Rows[i].value("MXID00").toString() == (card ? u"9792011" : u"9793011")) desk.Fees.Current = i;
    ASSERT_TRUE(desk.ApproveSelected(2).IsEmpty());
    dm().DBHis.commit();
    DialogHook::pushDriver([](QWidget* d) {
        if (auto* p = qobject_cast<TfrmZYSF_YJJTK0_TKSH00_REG000*>(d)) QTest::mouseClick(p->BtnConfirm, Qt::LeftButton);
    });
    DialogHook::pushDriver([](QWidget* d) {
        auto* dlg = qobject_cast<TfrmMZSF_CASHZF*>(d);
        ASSERT_NE(dlg, nullptr);
        // the card row charged again takes the card it goes back to
        for (int r = 0; r < dlg->SGrid->rowCount(); ++r) {
            auto t = [&](int col) { return dlg->SGrid->item(r, col) ? dlg->SGrid->item(r, col)->text() : QString(); };
            if (t(1) == u"银行卡" && t(6).isEmpty()) dlg->SGrid->setItem(r, 6, new QTableWidgetItem("6222020000000792"));
        }
        DialogHook::pushAnswer(true);  // 确认合计实退…
        QTest::mouseClick(dlg->BtnConfirm, Qt::LeftButton);
        if (dlg->isVisible()) {
            dlg->CanCloseFlag = true;
            dlg->done(QDialog::Rejected);
        }
    });
    TRefundForm f;
    f.Name = card ? QStringLiteral("孙刷卡") : QStringLiteral("严预交");
    f.Sex = card ? QStringLiteral("男") : QStringLiteral("女");
    f.FeeClass = QStringLiteral("1");
    f.FeeClassName = QStringLiteral("自费");
    f.VisitNo = visit;
    f.AccountCategory = QStringLiteral("0");
    TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
    const TRefundOutcome o = refund.Run();
    killed.finish(o);
}

// Runs in the child only, killed as above: 医退款's 血常规 (KAVREL_REFUND_KIND "insured": 40.00 of
// his 100.00 insured settlement 97951, reversed at the scheme in KAVREL_EXCHANGE_DIR and the 60.00
// kept charged again) or 孙八's 静脉注射 (KAVREL_REFUND_KIND "ewallet": 20.00 of his 30.00 e-wallet
// settlement 97941, back to the wallet of the simulated card).
TEST(RefundKillDesk, SchemeChild) {
    const bool insured = qEnvironmentVariable("KAVREL_REFUND_KIND") == u"insured";
    const QString db = qEnvironmentVariable("KAVREL_REFUND_KILL_DB");
    if (db.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    KilledDesk killed({{QStringLiteral("SF_YBJSSAZTSBZ"), QStringLiteral("N")}, {QStringLiteral("SF_SFXMYBJK"), QStringLiteral("Y")}});
    ASSERT_TRUE(killed.opened());
    std::unique_ptr<ewalletdesk::SimulatedWallet> card;
    if (insured) {
        insurance_fixture::UseExchangeFolder(qEnvironmentVariable("KAVREL_EXCHANGE_DIR"));
    } else {
        LoadedParameters.SF_SFQYDZQB = QStringLiteral("1");
        LoadedParameters.SF_MZJSSFXSBFSYB = QStringLiteral("Y");
        card = std::make_unique<ewalletdesk::SimulatedWallet>();
        card->scenario(ewalletdesk::kWallet);
    }
    TRefundDesk desk;
    desk.P = LoadRefundParameters();
    const qint64 patient = insured ? 9795 : 6;
    const QString visit = insured ? QStringLiteral("000000009795") : QStringLiteral("000000009794");
    desk.VisitNo = visit;
    desk.InsuranceRegNo = insured ? QStringLiteral("GH0009795") : QStringLiteral("0");
    TRefundMessage m;
    ASSERT_TRUE(desk.LoadPatient(patient, m)) << m.Text.toStdString();
    if (insured) desk.InsuranceRegNo = QStringLiteral("GH0009795");
    for (int i = 0; i < desk.Fees.Rows.size(); ++i)
        if (desk.Fees.Rows[i].value("MXID00").toString() == (insured ? u"9795012" : u"9794011")) desk.Fees.Current = i;
    ASSERT_TRUE(desk.ApproveSelected(2).IsEmpty());
    dm().DBHis.commit();
    // the approval confirmed; the scheme's waits (an open re-charge reversed first) close themselves
    auto drive = std::make_shared<DialogHook::Driver>();
    *drive = [drive](QWidget* d) {
        DialogHook::pushDriver(*drive);
        if (auto* p = qobject_cast<TfrmZYSF_YJJTK0_TKSH00_REG000*>(d)) {
            QTest::mouseClick(p->BtnConfirm, Qt::LeftButton);
        } else if (d->inherits("TfrmMZSF_Splash")) {
            QPointer<QWidget> open(d);
            QDeadlineTimer limit(60000);
            while (open && open->isVisible() && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    };
    DialogHook::pushDriver(*drive);
    TRefundForm f;
    f.Name = insured ? QStringLiteral("医退款") : QStringLiteral("孙八");
    f.Sex = QStringLiteral("男");
    f.FeeClass = insured ? QStringLiteral("3") : QStringLiteral("1");
    f.FeeClassName = insured ? QStringLiteral("医保") : QStringLiteral("自费");
    f.VisitNo = visit;
    f.Dept = QStringLiteral("内科");
    f.AccountCategory = QStringLiteral("0");
    TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
    const TRefundOutcome o = refund.Run();
    killed.finish(o);
}

// The schemes a bridge library reverses, as the bridge kill test refunds them: the patient, the
// settlement (both its lines approved), the fee class name, the scheme's table and its journal.
struct BridgeKind {
    const char* kind;
    qint64 patient, settlement;
    const char* name;
    const char* scheme;
    const char* lines[2];
    const char* table;
    const char* journal;
};
const BridgeKind kBridgeKinds[] = {
    {"employees", 9788, 97881, "潘退款", "番禺医保", {"9788011", "9788012"}, "SF_PYYBDJ", "SF_PYYBCXJL"},
    {"residents", 9789, 97891, "居退款", "番禺居民医保", {"9789011", "9789012"}, "SF_PYJMYB", "SF_PYYBCXJL"},
    {"railway", 9791, 97911, "钱退款", "广铁医保", {"9791011", "9791012"}, "SF_GTYBDJ", "SF_GTYBCXJL"},
    {"railway11", 9791, 97911, "钱退款", "广铁医保", {"9791011", "9791012"}, "SF_GTYBDJ", "SF_GTYBCXJL"},
};
const BridgeKind& bridgeKind(const QString& kind) {
    for (const BridgeKind& k : kBridgeKinds)
        if (kind == QLatin1String(k.kind)) return k;
    return kBridgeKinds[0];
}

// Runs in the child only, killed as above: a settlement charged to a scheme whose bridge library
// reverses it (KAVREL_REFUND_KIND, kBridgeKinds) refunded whole against the bridges' simulators,
// whose files and the program folder's settings lie in KAVREL_BRIDGE_DIR.
TEST(RefundKillDesk, BridgeChild) {
    const QString db = qEnvironmentVariable("KAVREL_REFUND_KILL_DB");
    if (db.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    const BridgeKind& k = bridgeKind(qEnvironmentVariable("KAVREL_REFUND_KIND"));
    const QByteArray folder = qgetenv("KAVREL_BRIDGE_DIR");
    for (const char* dir : {"KAVREL_HNHIS_DIR", "KAVREL_HNBRIDGE_DIR", "KAVREL_HG_DIR"}) setenv(dir, folder.constData(), 1);
    SetProgramFolder(QString::fromLocal8Bit(folder));
    HnHisBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNHISBridge.so"));
    HnBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNBridge.so"));
    SetHgLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libHG_interface.so"));
    districtbridges::Reset();
    KilledDesk killed({});
    ASSERT_TRUE(killed.opened());
    LoginSession.LoginId = QStringLiteral("DEMO");
    LoadedParameters.SF_SFQYPYYBJK = LoadedParameters.SF_SFQYPYJMYBJK = LoadedParameters.SF_SFQYGTYBJK = QStringLiteral("Y");
    TRefundDesk desk;
    desk.P = LoadRefundParameters();
    const QString visit = QStringLiteral("00000000%1").arg(k.patient);
    desk.VisitNo = visit;
    desk.InsuranceRegNo = QStringLiteral("0");
    TRefundMessage m;
    ASSERT_TRUE(desk.LoadPatient(k.patient, m)) << m.Text.toStdString();
    for (const char* line : k.lines) {
        desk.Fees.Current = -1;
        for (int i = 0; i < desk.Fees.Rows.size(); ++i)
            if (desk.Fees.Rows[i].value("MXID00").toString() == QLatin1String(line)) desk.Fees.Current = i;
        ASSERT_GE(desk.Fees.Current, 0) << line;
        ASSERT_TRUE(desk.ApproveSelected(2).IsEmpty());
    }
    dm().DBHis.commit();
    DialogHook::pushDriver([](QWidget* d) {
        if (auto* p = qobject_cast<TfrmZYSF_YJJTK0_TKSH00_REG000*>(d)) QTest::mouseClick(p->BtnConfirm, Qt::LeftButton);
    });
    TRefundForm f;
    f.Name = QString::fromUtf8(k.name);
    f.Sex = QStringLiteral("男");
    f.FeeClass = QStringLiteral("1");
    f.FeeClassName = QString::fromUtf8(k.scheme);
    f.VisitNo = visit;
    f.AccountCategory = QStringLiteral("0");
    TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
    const TRefundOutcome o = refund.Run();
    killed.finish(o);
}

class RefundKill : public ::testing::Test {
protected:
    static void TearDownTestSuite() { killdb::Drop(g_killDb, QStringLiteral("kavrel-refund-admin")); }
    void SetUp() override {
        if (g_killDb.isEmpty()) g_killDb = killdb::Create(QStringLiteral("t_refundkill"), QStringLiteral("kavrel-refund-admin"), nullptr, false);
        check_.open(adminParams(g_killDb));
        exec(QString::fromLatin1(kReset));
    }
    void TearDown() override { check_.close(); }
    void exec(const QString& sql) { check_.execute(sql, {}, false); }
    QString scalar(const QString& sql) {
        const DbResult r = check_.execute(sql, {}, true);
        return r.rows.isEmpty() || r.rows.first().isEmpty() ? QString() : DbField(r.rows.first().first(), r.numericColumn.value(0)).AsString();
    }

    struct Run {
        bool killed = false, done = false;
        int trips = 0;
        QString outcome, output;
    };
    Run runChild(int killAt) {
        const killdb::KilledChild c = killdb::RunChild(QStringLiteral("RefundKillDesk.Child"),
                                                       {{QStringLiteral("KAVREL_REFUND_KILL_DB"), g_killDb},
                                                        {QStringLiteral("KAVREL_KILL_AT"), QString::number(killAt)}});
        Run run;
        run.killed = c.killed;
        run.output = c.output;
        run.trips = trips(c);
        for (const QString& line : c.journal) {
            if (line == u"done") run.done = true;
            else if (line.startsWith(u"outcome ")) run.outcome = line.mid(8);
        }
        return run;
    }
    void waitForDeskGone() {
        const QString pids = scalar(QStringLiteral("select string_agg(pid::text, ',') from pg_stat_activity where application_name = '%1'")
                                        .arg(QString::fromLatin1(kDeskName)));
        QList<int> list;
        for (const QString& p : pids.split(u',', Qt::SkipEmptyParts)) list << p.toInt();
        ASSERT_TRUE(killdb::SessionsGone(check_, list)) << "the killed desk's sessions stay";
    }
    // The refund whole or absent; returns whether it is there.
    bool expectWholeOrAbsent(int at) {
        SCOPED_TRACE(at);
        const QString renewed = scalar("select count(*) from SF_JZB000 where CXJZDH = 97911 and JZLX00 = '2'");
        const bool whole = renewed == u"1";
        EXPECT_TRUE(renewed == u"0" || whole) << renewed.toStdString();
        const QString one = whole ? QStringLiteral("1") : QStringLiteral("0");
        EXPECT_EQ(scalar("select count(*) from SF_JZB000 where CXJZDH = 97911 and JZLX00 <> '2'"), one);
        EXPECT_EQ(scalar("select count(*) from SF_FYMX00 where MXID00 = 9791011 and CXBZ00 = 'B'"), one);
        EXPECT_EQ(scalar("select count(*) from SF_FYGZJL where BRID00 = 9791"), one);
        EXPECT_EQ(scalar("select PJZT00 from SF_PJSYQK where PJH000 = 97911"), one);
        EXPECT_EQ(scalar("select count(*) from SF_BRFY00 where BRID00 = 9791 and JZDH00 = 0"), "0");
        EXPECT_EQ(scalar("select count(*) from SF_BRFY00 where BRID00 = 9791 and JZDH00 <> (select max(JZDH00) from SF_JZB000"
                         " where BRID00 = 9791 and (JZDH00 = 97911 or JZLX00 = '2'))"),
                  "0");
        EXPECT_EQ(scalar("select sum(JFJE00)::text from SF_BRJFB0 where BRID00 = 9791 and JFLBID = 0"), whole ? "20.00" : "50.00");
        EXPECT_EQ(scalar("select count(*) from (select ZFFS00 from SF_BRJFB0 where BRID00 = 9791 and JFLBID = 0 group by 1"
                         " having sum(JFJE00) < 0) x"),
                  "0");
        EXPECT_EQ(scalar("select count(*) from SF_JZB000 j where BRID00 = 9791 and HJJE00 <>"
                         " (select coalesce(sum(XMJE00), 0) from SF_JZMX00 m where m.JZDH00 = j.JZDH00)"),
                  "0");
        EXPECT_NO_THROW(check_.execute(QStringLiteral("select 1 from SF_JZB000 where JZDH00 = 97911 for update nowait")));
        return whole;
    }

    DbConnection check_{QStringLiteral("refund-kill-check"), DbConnection::Mode::AutoCommit};
};

TEST_F(RefundKill, TheRefundIsWholeOrAbsentWhereverTheDeskDies) {
    const Run whole = runChild(0);
    ASSERT_TRUE(whole.done) << whole.output.toStdString();
    ASSERT_EQ(whole.outcome, QString::number(static_cast<int>(TRefundOutcome::Refunded))) << whole.output.toStdString();
    ASSERT_GT(whole.trips, 4);
    RecordProperty("trips", whole.trips);
    EXPECT_TRUE(expectWholeOrAbsent(0));
    bool sawAbsent = false, sawWhole = false;
    for (int at = 1; at <= whole.trips; ++at) {
        exec(QString::fromLatin1(kReset));
        const Run run = runChild(at);
        ASSERT_TRUE(run.killed) << at << run.output.toStdString();
        waitForDeskGone();
        const bool there = expectWholeOrAbsent(at);
        (there ? sawWhole : sawAbsent) = true;
        if (!there) {
            // the next desk refunds it, once
            const Run retry = runChild(0);
            ASSERT_TRUE(retry.done) << at << retry.output.toStdString();
            EXPECT_TRUE(expectWholeOrAbsent(at));
        }
        if (HasFailure()) break;
    }
    EXPECT_TRUE(sawAbsent);
    EXPECT_TRUE(sawWhole);  // the kills after the commit keep it
}

// The card and the prepayment refund killed after each exchange, each time in a fresh copy of the
// demo: the refund unit and the payment unit each whole or absent. Before the payment the difference
// stands as the cash line the payment replaces (card and account untouched); after it the money is
// back where it came from and no cash line is left. The account always equals its movements.
TEST(RefundKillPayment, TheMethodGetsItsMoneyWithThePaymentOrNotAtAll) {
    struct Kind {
        const char* kind;
        qint64 patient, settlement;
        const char* absent;   // refund settlements / new settlement's lines / account (where there is one)
        const char* unpaid;
        const char* paid;
        const char* keptTotal;
        const char* paidTotal;
    } kinds[] = {
        {"prepayment", 9793, 97931, "0/100.00", "2/1:-30.00:/100.00", "2/19:-30.00:/130.00", "10.00", "40.00"},
        {"card", 9792, 97921, "0", "2/1:-30.00:", "2/8:-50.00:6222020000000792,8:20.00:6222020000000792", "20.00", "50.00"},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        QString db;
        auto run = [&](int killAt) {
            return killdb::RunChild(QStringLiteral("RefundKillDesk.PaymentChild"),
                                    {{QStringLiteral("KAVREL_REFUND_KILL_DB"), db},
                                     {QStringLiteral("KAVREL_REFUND_KIND"), QString::fromLatin1(k.kind)},
                                     {QStringLiteral("KAVREL_KILL_AT"), QString::number(killAt)}});
        };
        db = killdb::Create(QStringLiteral("t_refundkillpay"), QStringLiteral("kavrel-refund-admin"), nullptr, false);
        const killdb::KilledChild whole = run(0);
        ASSERT_TRUE(whole.journal.contains(QStringLiteral("done"))) << whole.output.toStdString();
        const int total = trips(whole);
        ASSERT_GT(total, 4);
        RecordProperty(std::string(k.kind) + "_trips", total);
        QSet<QString> seen;
        for (int at = 0; at <= total; ++at) {
            SCOPED_TRACE(at);
            if (at > 0) {
                killdb::Drop(db, QStringLiteral("kavrel-refund-admin"));
                db = killdb::Create(QStringLiteral("t_refundkillpay"), QStringLiteral("kavrel-refund-admin"), nullptr, false);
                const killdb::KilledChild c = run(at);
                ASSERT_TRUE(c.killed) << c.output.toStdString();
            }
            DbConnection check(QStringLiteral("refund-kill-pay"), DbConnection::Mode::AutoCommit);
            check.open(adminParams(db));
            auto scalar = [&](const QString& sql) { return checkScalar(check, sql); };
            ASSERT_TRUE(deskGone(check));
            const QString state = scalar(
                QStringLiteral(
                    "select concat_ws('/', (select count(*) from SF_JZB000 where CXJZDH = %2),"
                    " (select string_agg(concat(ZFFS00, ':', JFJE00, ':', coalesce(ZPZH00, '')), ',' order by ZFFS00, XH0000)"
                    "   from SF_BRJFB0 where JFLBID = 0"
                    "   and JZDH00 in (select JZDH00 from SF_JZB000 where CXJZDH = %2 and JZLX00 = '2')),"
                    " (select ZYE000::text from SF_BRZHXX where BRID00 = %1 and JFLBID = 1))")
                    .arg(k.patient)
                    .arg(k.settlement));
            EXPECT_TRUE(state == QLatin1String(k.absent) || state == QLatin1String(k.unpaid) || state == QString::fromUtf8(k.paid))
                << state.toStdString();
            seen << state;
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from SF_BRZHXX a where BRID00 = %1 and ZYE000 <>"
                                            " (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 b where b.BRID00 = a.BRID00 and b.JFLBID = 1)")
                                 .arg(k.patient)),
                      "0");
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from (select ZFFS00, coalesce(ZPZH00, '') from SF_BRJFB0 where BRID00 = %1"
                                            " and JFLBID = 0 and ZFFS00 <> 1 group by 1, 2 having sum(JFJE00) < 0) x")
                                 .arg(k.patient)),
                      "0")
                << "no method but the cash line the payment replaces got back more than it paid";
            EXPECT_EQ(scalar(QStringLiteral("select sum(JFJE00)::text from SF_BRJFB0 where BRID00 = %1 and JFLBID = 0").arg(k.patient)),
                      state == QLatin1String(k.absent) ? k.paidTotal : k.keptTotal);
            check.close();
            if (::testing::Test::HasFailure()) break;
        }
        killdb::Drop(db, QStringLiteral("kavrel-refund-admin"));
        EXPECT_TRUE(seen.contains(QLatin1String(k.absent)));
        EXPECT_TRUE(seen.contains(QLatin1String(k.unpaid)));
        EXPECT_TRUE(seen.contains(QString::fromUtf8(k.paid)));
    }
}

// The insured and the e-wallet refund killed after each exchange, each time in a fresh copy of the
// demo. Insured: the refund whole (the kept 60.00 charged again: cash -8.00, fund -28.00, account
// -4.00 on the new settlement) or absent, and the scheme's ledger reverses the settlement's charge
// at most once; after an absent refund the next desk refunds it whole without a second reversal and
// with one re-charge standing (one the killed desk left with the scheme reversed first). E-wallet: absent, refunded with the wallet's 20.00 kept open for the next
// load, or refunded and recorded in the wallet's journal once; never a journal row without its
// refund or twice.
TEST(RefundKillScheme, TheSchemeAndTheWalletGetBackOnceWhereverTheDeskDies) {
    for (const char* kind : {"insured", "ewallet"}) {
        SCOPED_TRACE(kind);
        const bool insured = QLatin1String(kind) == u"insured";
        TempFolder tmp;
        const QString folder = QDir(tmp.path()).filePath(QStringLiteral("YBJK"));
        QString db;
        std::unique_ptr<insurance_fixture::Sim> sim;
        auto fresh = [&] {
            killdb::Drop(db, QStringLiteral("kavrel-refund-admin"));
            db = killdb::Create(QStringLiteral("t_refundkillscheme"), QStringLiteral("kavrel-refund-admin"), nullptr, false);
            if (!insured) {
                DbConnection c(QStringLiteral("refund-kill-scheme"), DbConnection::Mode::AutoCommit);
                c.open(adminParams(db));
                c.execute(QStringLiteral("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_SFQYDZQB'"), {}, false);
                return;
            }
            sim.reset();
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            QFile ini(QDir(folder).filePath(QStringLiteral("yysfjk-sim.ini")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[scenario]\nmode=normal\n[values]\nid0000=440100000795\n");
            ini.close();
            QFile ledger(QDir(folder).filePath(QStringLiteral("yysfjk-sim-ledger.txt")));
            ASSERT_TRUE(ledger.open(QIODevice::WriteOnly));
            ledger.write("charge DJ9795 100.00\n");
            ledger.close();
            sim = std::make_unique<insurance_fixture::Sim>(folder);
            ASSERT_TRUE(sim->started());
        };
        auto run = [&](int killAt) {
            return killdb::RunChild(QStringLiteral("RefundKillDesk.SchemeChild"),
                                    {{QStringLiteral("KAVREL_REFUND_KILL_DB"), db},
                                     {QStringLiteral("KAVREL_REFUND_KIND"), QString::fromLatin1(kind)},
                                     {QStringLiteral("KAVREL_EXCHANGE_DIR"), folder},
                                     {QStringLiteral("KAVREL_KILL_AT"), QString::number(killAt)}});
        };
        auto ledger = [&](const char* pattern) {
            return insurance_fixture::readGbkLines(QDir(folder).filePath(QStringLiteral("yysfjk-sim-ledger.txt")))
                .join("\n")
                .split('\n', Qt::SkipEmptyParts)
                .filter(QRegularExpression(QString::fromLatin1(pattern)))
                .size();
        };
        // the state of the refund: absent, or the new settlement's lines (and the wallet's record)
        auto state = [&] {
            DbConnection check(QStringLiteral("refund-kill-scheme"), DbConnection::Mode::AutoCommit);
            check.open(adminParams(db));
            auto scalar = [&](const QString& sql) { return checkScalar(check, sql); };
            EXPECT_TRUE(deskGone(check));
            const qint64 settlement = insured ? 97951 : 97941, patient = insured ? 9795 : 6;
            // the chain pays what the current settlement holds; no method got back more than it paid
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from (select ZFFS00, ZFFSMC from SF_BRJFB0 where BRID00 = %1 and JFLBID = 0"
                                            " and JZDH00 in (select JZDH00 from SF_JZB000 where JZDH00 = %2 or CXJZDH = %2)"
                                            " group by 1, 2 having sum(JFJE00) < 0) x")
                                 .arg(patient)
                                 .arg(settlement)),
                      "0");
            return scalar(QStringLiteral(
                              "select concat_ws('/', (select count(*) from SF_JZB000 where CXJZDH = %1),"
                              " (select string_agg(concat(ZFFS00, ':', JFJE00), ',' order by DJH000, XH0000) from SF_BRJFB0 where JFLBID = 0"
                              "   and JZDH00 in (select JZDH00 from SF_JZB000 where CXJZDH = %1 and JZLX00 = '2')),"
                              " (select string_agg(ZT0000, ',') from SF_DZQBTK where BRID00 = %2),"
                              " (select count(*) from SF_DZQBLS where BRID00 = %2 and CZBZ00 = '1' and JYJE00 = -2000))")
                              .arg(settlement)
                              .arg(patient));
        };
        const QString absent = insured ? "0/0" : "0/0";
        const QString whole = insured ? "2/1:-8.00,2:-28.00,2:-4.00/0" : "2/18:-20.00,1:0.00/1/1";
        const QString open = "2/18:-20.00,1:0.00/0/0";
        fresh();
        const killdb::KilledChild first = run(0);
        ASSERT_TRUE(first.journal.contains(QStringLiteral("done"))) << first.output.toStdString();
        const int total = trips(first);
        ASSERT_GT(total, 4);
        ASSERT_EQ(state(), whole) << first.output.toStdString();
        RecordProperty(std::string(kind) + "_trips", total);
        QSet<QString> seen;
        for (int at = 1; at <= total; ++at) {
            SCOPED_TRACE(at);
            fresh();
            const killdb::KilledChild c = run(at);
            ASSERT_TRUE(c.killed) << c.output.toStdString();
            const QString s = state();
            EXPECT_TRUE(s == absent || s == whole || (!insured && s == open)) << s.toStdString();
            seen << s;
            if (insured) {
                EXPECT_LE(ledger("^reverse DJ9795$"), 1);
                if (s == absent) {
                    // the next desk: whole, the scheme reversed once and charged again once
                    const killdb::KilledChild retry = run(0);
                    ASSERT_TRUE(retry.journal.contains(QStringLiteral("done"))) << retry.output.toStdString();
                    EXPECT_EQ(state(), whole) << retry.journal.join(" | ").toStdString() << retry.output.toStdString();
                    EXPECT_EQ(ledger("^reverse DJ9795$"), 1);
                    // a re-charge the killed desk left with the scheme is reversed first
                    EXPECT_EQ(ledger("^charge ") - 1 - (ledger("^reverse ") - 1), 1);
                }
            }
            if (::testing::Test::HasFailure()) break;
        }
        sim.reset();
        killdb::Drop(db, QStringLiteral("kavrel-refund-admin"));
        EXPECT_TRUE(seen.contains(absent));
        EXPECT_TRUE(seen.contains(whole)) << QStringList(seen.values()).join(" | ").toStdString();
        if (!insured) {
            EXPECT_TRUE(seen.contains(open)) << QStringList(seen.values()).join(" | ").toStdString();
        }
    }
}

// The Panyu employees', the residents' and the railway scheme's refunds (a chronic-illness and an
// ordinary settlement) killed after each exchange, each time in a fresh copy of the demo with the
// schemes in use and fresh simulators: the refund whole (the reversal, the kept nothing settled,
// the scheme's row and its negated copy both '-1') or absent (the row charged), no method got back
// more than it paid; the bridge's reversal went out at most once. After an absent refund the next
// desk refunds it whole: past a reversal the journal confirmed it sends none again; one the journal
// holds unanswered is sent again by the Panyu desks and the ordinary railway one, while the chronic
// railway one asks the scheme first and, finding its settlement gone, refuses with the scheme's
// message so the cashier checks at the scheme's own client.
TEST(RefundKillBridge, TheSchemeReversesOnceWhereverTheDeskDies) {
    auto source = [](const char* name) {
        QFile f(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/database/demo/" + QString::fromLatin1(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    };
    // 钱退款's 50.00 charged to the railway: as the chronic-illness settlement the simulator knows
    // (reversed through the scheme's query first), or as an ordinary one (sub-scheme 11, reversed
    // by the desk's own journalled call)
    auto fixture = [](bool ordinary) {
        return QStringLiteral(
                   "delete from XT_XTCS00 where NAME00 in ('SF_SFQYPYYBJK', 'SF_SFQYPYJMYBJK', 'SF_SFQYGTYBJK');"
                   "insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_SFQYPYYBJK', 'Y'), ('SF_SFQYPYJMYBJK', 'Y'),"
                   " ('SF_SFQYGTYBJK', 'Y');"
                   "insert into SF_GTYBDJ (BRID00, JZDH00, CXZT00, PWYXLH, PWYLX0, PZJE00, PGRBH0, PGRZH0, PTCJJ0, PXJZF0)"
                   " values (9791, 97911, '1', '%1', '%2', 50.00, 'GT-P1', 10.00, 25.00, 15.00);")
            .arg(ordinary ? QStringLiteral("GTPT000011") : QStringLiteral("GTLS000001"),
                 ordinary ? QStringLiteral("11") : QStringLiteral("13"))
            .toUtf8();
    };
    for (const BridgeKind& k : kBridgeKinds) {
        SCOPED_TRACE(k.kind);
        const bool ordinary = QLatin1String(k.kind) == u"railway11";
        const bool railway = QLatin1String(k.kind) == u"railway" || ordinary;
        const bool chronic = railway && !ordinary;
        const QByteArray setup = fixture(ordinary);
        TempFolder folder;
        QString db;
        auto fresh = [&] {
            killdb::Drop(db, QStringLiteral("kavrel-refund-admin"));
            db = killdb::Create(QStringLiteral("t_refundkillbridge"), QStringLiteral("kavrel-refund-admin"), setup.constData(), false);
            for (const char* name : {"hnhisbridge-sim.log", "hnbridge-sim.log", "hg-sim.log", "reversed.txt",
                                     "hnhisbridge-sim-settlements.txt"})
                QFile::remove(folder.file(QString::fromLatin1(name)));
            for (const char* name : {"si.ini", "si_jm.ini", "gtyb.ini", "hnhisbridge-sim.ini", "hnbridge-sim.ini", "hg-sim.ini"})
                folder.write(QString::fromLatin1(name), source(name));
        };
        auto run = [&](int killAt) {
            return killdb::RunChild(QStringLiteral("RefundKillDesk.BridgeChild"),
                                    {{QStringLiteral("KAVREL_REFUND_KILL_DB"), db},
                                     {QStringLiteral("KAVREL_REFUND_KIND"), QString::fromLatin1(k.kind)},
                                     {QStringLiteral("KAVREL_BRIDGE_DIR"), folder.path()},
                                     {QStringLiteral("KAVREL_KILL_AT"), QString::number(killAt)}});
        };
        // the reversals the scheme was sent, by its simulator's journal
        auto sent = [&] {
            const char* log = railway ? "hg-sim.log" : QLatin1String(k.kind) == u"employees" ? "hnhisbridge-sim.log" : "hnbridge-sim.log";
            const QRegularExpression call(QString::fromLatin1(railway ? (chronic ? "^run \\d+ 130504 " : "^run \\d+ 130503 ")
                                                              : QLatin1String(k.kind) == u"employees"
                                                                                                ? "RunInstance \\S+ FUNCNO=2005 "
                                                                                                : "Run \\S+ FN=2005 "));
            QFile f(folder.file(QString::fromLatin1(log)));
            if (!f.open(QIODevice::ReadOnly)) return 0;
            return static_cast<int>(QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts).filter(call).size());
        };
        // the refund's state: its settlements / the scheme's rows / the journal's
        auto state = [&](QString& journal) {
            DbConnection check(QStringLiteral("refund-kill-bridge"), DbConnection::Mode::AutoCommit);
            check.open(adminParams(db));
            auto scalar = [&](const QString& sql) { return checkScalar(check, sql); };
            EXPECT_TRUE(deskGone(check));
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from (select ZFFS00, ZFFSMC, coalesce(ZPZH00, '') from SF_BRJFB0"
                                            " where BRID00 = %1 and JFLBID = 0 and JZDH00 in (select JZDH00 from SF_JZB000"
                                            " where JZDH00 = %2 or CXJZDH = %2) group by 1, 2, 3 having sum(JFJE00) < 0) x")
                                 .arg(k.patient)
                                 .arg(k.settlement)),
                      "0")
                << "no method got back more than it paid";
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from SF_JZB000 j where BRID00 = %1 and HJJE00 <>"
                                            " (select coalesce(sum(XMJE00), 0) from SF_JZMX00 m where m.JZDH00 = j.JZDH00)")
                                 .arg(k.patient)),
                      "0");
            journal = scalar(QStringLiteral("select coalesce(string_agg(ZT0000, ',' order by JLID00), '') from %1 where BRID00 = %2")
                                 .arg(QString::fromLatin1(k.journal))
                                 .arg(k.patient));
            return scalar(QStringLiteral("select concat_ws('/', (select count(*) from SF_JZB000 where CXJZDH = %2),"
                                         " (select string_agg(CXZT00, ',' order by CXZT00) from %3 where BRID00 = %1))")
                              .arg(k.patient)
                              .arg(k.settlement)
                              .arg(QString::fromLatin1(k.table)));
        };
        const QString whole = "2/-1,-1", absent = "0/1";
        fresh();
        const killdb::KilledChild first = run(0);
        ASSERT_TRUE(first.journal.contains(QStringLiteral("done"))) << first.output.toStdString();
        QString journal;
        ASSERT_EQ(state(journal), whole) << first.journal.join(" | ").toStdString() << first.output.toStdString();
        ASSERT_EQ(sent(), 1);
        const int total = trips(first);
        ASSERT_GT(total, 4);
        RecordProperty(std::string(k.kind) + "_trips", total);
        QSet<QString> seen;
        int pastConfirmed = 0, pastUnanswered = 0;
        for (int at = 1; at <= total; ++at) {
            SCOPED_TRACE(at);
            fresh();
            const killdb::KilledChild c = run(at);
            ASSERT_TRUE(c.killed) << c.output.toStdString();
            const QString s = state(journal);
            EXPECT_TRUE(s == whole || s == absent) << s.toStdString();
            EXPECT_LE(sent(), 1);
            seen << s;
            if (s == absent) {
                const int before = sent();
                const killdb::KilledChild retry = run(0);
                ASSERT_TRUE(retry.journal.contains(QStringLiteral("done"))) << retry.output.toStdString();
                QString after;
                const QString again = state(after);
                if (journal.endsWith(u'1')) {
                    ++pastConfirmed;
                    EXPECT_EQ(sent(), before) << "a confirmed reversal is not sent again";
                    EXPECT_EQ(again, whole);
                } else if (chronic && journal.endsWith(u'0') && before == 1) {
                    ++pastUnanswered;
                    EXPECT_EQ(sent(), 1);
                    EXPECT_EQ(again, absent);
                    EXPECT_TRUE(retry.journal.join(u' ').contains(QStringLiteral("请到广铁客户端核实后再处理")))
                        << retry.journal.join(" | ").toStdString();
                } else {
                    if (before == 1) ++pastUnanswered;
                    EXPECT_EQ(sent(), before + 1);
                    EXPECT_EQ(again, whole) << retry.journal.join(" | ").toStdString();
                }
            } else {
                EXPECT_EQ(sent(), 1);
                EXPECT_TRUE(journal.endsWith(u'1')) << journal.toStdString();
            }
            if (::testing::Test::HasFailure()) break;
        }
        killdb::Drop(db, QStringLiteral("kavrel-refund-admin"));
        EXPECT_TRUE(seen.contains(absent));
        EXPECT_TRUE(seen.contains(whole));
        EXPECT_GT(pastConfirmed, 0) << "a kill between the confirmed reversal and the commit";
        RecordProperty(std::string(k.kind) + "_unanswered", pastUnanswered);
    }
}

}  // namespace test_refundkill
