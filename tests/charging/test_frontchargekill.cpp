// The Guangzhou round killed at each exchange: a desk in a child process links the visit by its
// typed number in the outpatient search, opens it, uploads the order's items, and charges it with
// F12 against the settlement the client wrote; it ends itself with SIGKILL once a server (ours or
// the front one) has answered its k-th exchange. After each kill the next cashier's round (the
// search, the visit's next opening, the link, the upload and F12 where they are still to do)
// leaves both databases as the failure table says: the batch taken once with one booking and one
// charge, no open upload, no item row in 0.
#include "../insurance/insurancefixture.h"
#include "charging/cashzf.h"
#include "charging/frontsearch.h"
#include "charging/schemewindow.h"
#include "feeentrydesk.h"
#include "frontfixture.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/frontserver.h"
#include "killdb.h"
#include "shell/credentials.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>

namespace test_frontchargekill {

using insurance_fixture::frontAdmin;

const char kVisit[] = "KVK810000001";
const char kApp[] = "kavrel-gzkill-check";

// The hospital's rows of the round, as FrontCharge has them: 前置测试 (fee class 3), her unlinked
// registration 000000008101 with an order of 胸片 45.00 and 心电 20.00.
const char* const kRegistration =
    "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,"
    " JZKS00, JZYS00, JZYSXM, YBGHH0) values"
    " (8101, '000000008101', 8101, '0', to_char(current_date, 'YYYYMMDD'), '09:00:00', 2001, '1', '1', 3, 3, 1, 2001, 701,"
    " '陈医生', null)";

// Every run starts from no charge, no link, no upload; the book at its first free number.
const char* const kReset =
    "delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 = 8101);"
    "delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 = 8101);"
    "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 = 8101);"
    "delete from SF_PJSYQK where BRID00 = 8101; delete from SF_JZB000 where BRID00 = 8101;"
    "delete from SF_BRJFB0 where BRID00 = 8101; delete from SF_BRFY00 where BRID00 = 8101;"
    "delete from SF_GDYBSC where JYDJH = 'KVK810000001'; delete from SF_GDYBJS where JYDJH = 'KVK810000001';"
    "delete from SF_JMYBB0 where BRID00 = 8101;"
    "update YJ_YW0000 set SFDJH0 = 0 where YJDJH0 = 8101301; update SF_BRXXB0 set YBGHH0 = null where GHID00 = 8101;"
    "update BM_PJLYQK set PJDQH0 = (select lpad((greatest(max(PJXH00::numeric), 1000399) + 1)::text, 7, '0')"
    " from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1";

// The client registered the visit.
const char* const kFrontReset =
    "delete from HIS_MZXM where JYDJH = 'KVK810000001'; delete from HIS_MZJS where JYDJH = 'KVK810000001';"
    "delete from HIS_MZDJ where JYDJH = 'KVK810000001';"
    "insert into HIS_MZDJ (JYDJH, XM, XB, RYLB, BQDM, RYRQ, GMSFHM, DWMC, JZLB, DRBZ) values"
    " ('KVK810000001', '前置测试', '女', '在职', '内科', localtimestamp(0), '440100198001018101', '厂', '11', 0)";
// After an upload the client takes the items and, unless it has already, settles the visit's 65.00.
const char* const kClientSettles =
    "update HIS_MZXM set DRBZ = 1 where JYDJH = 'KVK810000001' and DRBZ = 0;"
    "insert into HIS_MZJS (JYDJH, FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, DRBZ) select 'KVK810000001', 1, 65.00, 40.00, 25.00, 0, 0"
    " where not exists (select 1 from HIS_MZJS where JYDJH = 'KVK810000001')";

QString g_killDb;

DbParams killParams(const QString& app) { return testdb::clusterParams(g_killDb, app); }

// A cashier of the desk: the settings FrontCharge gives its windows, the front server's file in
// the program folder.
struct GzDesk {
    GzDesk(const QString& folder, qint64 loginLog) {
        saved = LoadedParameters;
        session = LoginSession;
        programFolder = ProgramFolder();
        secrets = InstallationSecrets;
        feeentrydesk::UseChargeDesk(LoadedParameters, 1);
        LoadedParameters.SF_SFDYQD = QStringLiteral("N");
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.LoginLogNo = loginLog;
        LoginSession.MachineName = QStringLiteral("DESK-GZK");
        feeentrydesk::UsePdfPrinters(QDir(folder).filePath(QStringLiteral("invoice.pdf")),
                                     QDir(folder).filePath(QStringLiteral("default.pdf")));
        SetProgramFolder(folder);
        ok = ReadInstallationSecrets(QDir(testdb::clusterDir()).filePath(QStringLiteral("Secrets.INI")));
        DialogHook::clear();
    }
    ~GzDesk() {
        FrontServerConnection().close();
        LoadedParameters = saved;
        LoginSession = session;
        InstallationSecrets = secrets;
        SetProgramFolder(programFolder);
        DialogHook::clear();
    }
    bool ok = false;
    TLoadedParameters saved;
    TLoginSession session;
    QString programFolder;
    TInstallationSecrets secrets;
};

QStringList boxTexts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}

// The payment dialog confirmed, No to the next patient; any other dialog left to its answer.
void confirmPayment() {
    DialogHook::pushDriver([](QWidget* d) {
        if (auto* p = qobject_cast<TfrmMZSF_CASHZF*>(d)) {
            DialogHook::pushAnswer(true);   // "确认合计实收..."
            DialogHook::pushAnswer(false);  // "是否继续对其它病人进行收费登记吗?"
            p->BtnConfirm->click();
            if (p->isVisible()) {
                p->CanCloseFlag = true;
                p->done(QDialog::Rejected);
            }
        } else if (auto* dlg = qobject_cast<QDialog*>(d)) {
            dlg->reject();
        }
    });
}

// The settlement client's session on the front database (its exchanges are not the desk's).
DbConnection& client(const QString& frontDb) {
    static DbConnection c(QStringLiteral("gzkill-client"), DbConnection::Mode::AutoCommit);
    if (!c.isOpen()) c.open(testdb::clusterParams(frontDb, QStringLiteral("gzkill-client")));
    return c;
}

// The cashier's round from the search: the visit listed by its registration number, linked by
// the typed number when it is not yet, chosen; the order taken and uploaded, the client settling
// (`settle`), F12 and the payment. `marker` notes the steps.
void cashierRound(const std::function<void(const char*)>& marker, const std::function<void()>& settle) {
    auto* s = new TfrmMZSF_FYXX00_Search_gdyb;
    QPointer<TfrmMZSF_FYXX00_Search_gdyb> search(s);
    s->SetMode(QStringLiteral("收费登记"));
    s->show();
    QApplication::processEvents();
    s->PageControl1->setCurrentIndex(1);
    s->edGHH000->setText(QStringLiteral("000000008101"));
    s->ListVisits();
    ASSERT_EQ(s->Rows().size(), 1) << boxTexts().join('|').toStdString();
    s->SetCurrentRow(0);
    if (!s->btnSelect->isEnabled()) {
        marker("link");
        DialogHook::pushAnswer(QString::fromLatin1(kVisit));
        s->btnYBDYClick();
        ASSERT_TRUE(boxTexts().contains("医保挂号对应操作成功！")) << boxTexts().join('|').toStdString();
        s->SetCurrentRow(0);
    }
    ASSERT_TRUE(s->btnSelect->isEnabled()) << boxTexts().join('|').toStdString();
    marker("open");
    s->btnSelect->click();
    QApplication::processEvents();
    QPointer<TfrmMZSF_FYXX00_REG000_gdyb> w = frontfixture::ShownWindow<TfrmMZSF_FYXX00_REG000_gdyb>();
    ASSERT_FALSE(w.isNull()) << boxTexts().join('|').toStdString();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->ImportDocument("8101301", "1");
    w->PriceRow();
    marker("upload");
    w->SubmitButton()->click();
    QApplication::processEvents();
    ASSERT_TRUE(w->OkButton()->isEnabled()) << boxTexts().join('|').toStdString();
    settle();
    marker("f12");
    confirmPayment();
    QTest::keyClick(w, Qt::Key_F12);
    QApplication::processEvents();
    if (w) {
        w->close();
        QApplication::processEvents();
        delete w.data();
    }
    delete search.data();
}

// Runs in the child only: the round on the parent's kill database, ended by SIGKILL once the
// desk's exchange number KAVREL_GZKILL_AT (0: none) has been answered.
TEST(FrontChargeKill, Child) {
    const QString folder = qEnvironmentVariable("KAVREL_GZKILL_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    g_killDb = qEnvironmentVariable("KAVREL_GZKILL_DB");
    const int killAt = qEnvironmentVariableIntValue("KAVREL_GZKILL_AT");
    QFile journal(qEnvironmentVariable("KAVREL_KILL_JOURNAL"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    TfrmDB db;
    db.ConnectMain(killParams(QStringLiteral("kavrel-gzkill-desk")));
    GzDesk desk(folder, 8190 + killAt);
    ASSERT_TRUE(desk.ok);
    journal.write(QStringLiteral("pids %1 %2\n").arg(db.DBHis.backendPid()).arg(db.DBShort.backendPid()).toUtf8());
    int trips = 0;
    const QString frontDb = qEnvironmentVariable("KAVREL_GZKILL_FRONT");
    DbConnection::SetRoundTripObserver([&](const DbConnection& c, int) {
        if (c.connectionName() == u"gzkill-client") return;
        ++trips;
        journal.write(QStringLiteral("%1 %2\n").arg(trips).arg(c.connectionName()).toUtf8());
        if (trips == killAt) std::raise(SIGKILL);
    });
    cashierRound([&](const char* step) { journal.write(QByteArray("step ") + step + '\n'); },
                 [&] { client(frontDb).execute(QString::fromUtf8(kClientSettles), {}, false); });
    DbConnection::SetRoundTripObserver({});
    journal.write("done\n");
}

class FrontChargeKillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const QByteArray fixture = QByteArray(frontfixture::kPatientRows) + kRegistration + ";" + frontfixture::kOrderRows;
        g_killDb = killdb::Create(QStringLiteral("t_gzkill"), QString::fromLatin1(kApp), fixture.constData(), false);
    }
    static void TearDownTestSuite() { killdb::Drop(g_killDb, QString::fromLatin1(kApp)); }
    void SetUp() override {
        check_ = std::make_unique<DbConnection>(QStringLiteral("gzkill-check"), DbConnection::Mode::AutoCommit);
        check_->open(killParams(QString::fromLatin1(kApp)));
        const DbParams p = testdb::params();
        tmp_.write("ybjklogin.ini",
                   insurance_fixture::gbkLines({"[MAIN]", QStringLiteral("SERVERNAME=%1:%2").arg(p.host).arg(p.port),
                                                "DBName=" + frontAdmin().params().database, "USERNAME=sa"}));
    }
    void TearDown() override {
        frontAdmin().execute(QStringLiteral("delete from HIS_MZXM where JYDJH = 'KVK810000001'; delete from HIS_MZJS where"
                                            " JYDJH = 'KVK810000001'; delete from HIS_MZDJ where JYDJH = 'KVK810000001'"),
                             {}, false);
        check_.reset();
    }
    QString scalar(const QString& sql) {
        DbResult r = check_->execute(sql, {}, true);
        if (r.rows.isEmpty() || r.rows.first().isEmpty()) return QString();
        return DbField(r.rows.first().first(), r.numericColumn.value(0)).AsString();
    }
    static QString front(const QString& sql) {
        const DbResult r = frontAdmin().execute(sql);
        return r.rows.isEmpty() || r.rows.first().isEmpty() ? QString() : r.rows.first().first().toString();
    }
    void reset() {
        check_->execute(QString::fromUtf8(kReset), {}, false);
        frontAdmin().execute(QString::fromUtf8(kFrontReset), {}, false);
    }

    struct Run {
        bool killed = false, done = false;
        QString output;
        QList<int> pids;
        QStringList connections;       // [k-1]: the connection of exchange k
        QMap<QString, int> stepAt;     // a step of the round: the exchanges before it
    };
    Run runChild(int killAt) {
        const killdb::KilledChild c = killdb::RunChild(
            QStringLiteral("FrontChargeKill.Child"),
            {{"KAVREL_GZKILL_FOLDER", tmp_.path()}, {"KAVREL_GZKILL_DB", g_killDb},
             {"KAVREL_GZKILL_FRONT", frontAdmin().params().database}, {"KAVREL_GZKILL_AT", QString::number(killAt)}});
        Run r;
        r.killed = c.killed;
        r.output = c.output;
        for (const QString& line : c.journal) {
            const QStringList w = line.split(u' ');
            if (w[0] == u"pids")
                r.pids = {w.value(1).toInt(), w.value(2).toInt()};
            else if (w[0] == u"step")
                r.stepAt.insert(w.value(1), static_cast<int>(r.connections.size()));
            else if (w[0] == u"done")
                r.done = true;
            else
                r.connections << w.value(1);
        }
        return r;
    }

    // Both databases as a finished round leaves them, or as a round that never charged does.
    // `charged`: whether the hospital holds the charge; `recovered`: after the next round (every
    // booking marked, nothing open).
    void consistent(bool charged, bool recovered, const std::string& at) {
        const QString mine = QStringLiteral("BRID00 = 8101");
        EXPECT_EQ(scalar("select count(*) from SF_FYMX00 m where not exists (select 1 from SF_BRFY00 f where f.DJH000 = m.DJH000)"),
                  "0")
            << at << ": fee lines without their document";
        const QString settled = front("select DRBZ from HIS_MZJS where JYDJH = 'KVK810000001' and FYPC = 1");
        if (!charged) {
            EXPECT_EQ(scalar("select concat((select count(*) from SF_BRFY00 where " + mine + "), '/', (select count(*) from"
                             " SF_JZB000 where " + mine + "), '/', (select count(*) from SF_BRJFB0 where " + mine +
                             "), '/', (select count(*) from SF_PJSYQK where " + mine + "), '/', (select count(*) from SF_GDYBJS"
                             " where JYDJH = 'KVK810000001'), '/', (select count(*) from SF_JMYBB0 where " + mine + "))"),
                      "0/0/0/0/0/0")
                << at << ": a charge without its whole unit";
            EXPECT_NE(settled, "1") << at << ": the batch is taken without a charge";
            EXPECT_EQ(scalar("select SFDJH0 from YJ_YW0000 where YJDJH0 = 8101301"), "0") << at;
            return;
        }
        EXPECT_EQ(scalar("select concat((select count(*) from SF_BRFY00 where " + mine + "), '/', (select count(*) from"
                         " SF_JZB000 where " + mine + "), '/', (select count(*) from SF_JMYBB0 where " + mine + "))"),
                  "1/1/1")
            << at << ": one charge, one settlement, one residents' booking";
        EXPECT_EQ(scalar("select concat(j.HJJE00, '/', j.ZFJE00, '/', j.TCJJZF, '/', j.YBDJH0) from SF_JZB000 j where j." + mine),
                  "65.00/25.00/40.00/1")
            << at;
        const QString booking = scalar("select string_agg(FYPC || ':' || QZBZ00, ',') from SF_GDYBJS where JYDJH = 'KVK810000001'");
        if (recovered) {
            EXPECT_EQ(booking, "1:1") << at << ": the batch booked once and marked";
            EXPECT_EQ(settled, "1") << at << ": the booked batch is taken on the front";
        } else {
            EXPECT_TRUE(booking == u"1:1" || booking == u"1:0") << at << ": " << booking.toStdString();
            // the flag follows the front row's mark: a kill between the two leaves the mark unflagged
            if (booking == u"1:1") {
                EXPECT_EQ(settled, "1") << at << ": flagged but not marked on the front";
            }
        }
    }
    // What no finished window may leave: an open upload or items in 0.
    void nothingOpen(const std::string& at) {
        EXPECT_EQ(scalar("select count(*) from SF_GDYBSC where JYDJH = 'KVK810000001' and ZT0000 = '0'"), "0")
            << at << ": an upload is left open";
        EXPECT_EQ(front("select count(*) from HIS_MZXM where JYDJH = 'KVK810000001' and DRBZ = 0"), "0")
            << at << ": items are left in 0";
    }

    std::unique_ptr<DbConnection> check_;
    TempFolder tmp_;
};

// The whole round once, then a kill after each of its exchanges; after each the next cashier's
// round (search, next opening, and what is still to do) brings both databases to the charge
// booked once.
TEST_F(FrontChargeKillTest, TheRoundKilledAtEachExchangeIsMadeWholeByTheNextRound) {
    reset();
    const Run whole = runChild(0);
    ASSERT_TRUE(whole.done && !whole.killed) << whole.output.toStdString();
    ASSERT_TRUE(whole.stepAt.contains("link") && whole.stepAt.contains("f12")) << whole.output.toStdString();
    consistent(true, true, "the whole round");
    nothingOpen("the whole round");
    const int trips = static_cast<int>(whole.connections.size());
    QMap<QString, int> byConnection;
    for (const QString& c : whole.connections) byConnection[c]++;
    int charged = 0, points = 0;
    for (int k = whole.stepAt.value("link") + 1; k <= trips; ++k) {
        const std::string at = "killed after exchange " + std::to_string(k) + " (" + whole.connections[k - 1].toStdString() +
                               ", " + [&] {
                                   QString step;
                                   for (auto it = whole.stepAt.cbegin(); it != whole.stepAt.cend(); ++it)
                                       if (it.value() < k && (step.isEmpty() || whole.stepAt.value(step) <= it.value()))
                                           step = it.key();
                                   return step.toStdString();
                               }() + ")";
        reset();
        const Run r = runChild(k);
        if (!r.killed) {
            ADD_FAILURE() << at << ": the desk was not killed\n" << r.output.toStdString();
            continue;
        }
        ++points;
        EXPECT_EQ(r.connections, whole.connections.mid(0, k)) << at << ": the same exchanges as the whole round";
        EXPECT_TRUE(killdb::SessionsGone(*check_, r.pids)) << at << ": the dead desk's sessions or locks are still there";
        const bool hasCharge = scalar("select count(*) from SF_BRFY00 where BRID00 = 8101") != u"0";
        charged += hasCharge;
        consistent(hasCharge, false, at);

        // the next cashier at the same workstation
        TfrmDB db;
        db.ConnectMain(killParams(QStringLiteral("kavrel-gzkill-next")));
        {
            GzDesk desk(tmp_.path(), 8189);
            ASSERT_TRUE(desk.ok);
            if (hasCharge) {
                // the search marks what the dead desk booked; the charge stands
                auto* s = new TfrmMZSF_FYXX00_Search_gdyb;
                s->SetMode(QStringLiteral("收费登记"));
                s->show();
                QApplication::processEvents();
                delete s;
            } else {
                cashierRound([](const char*) {}, [&] {
                    // the next opening took the dead desk's rows back: only this upload's two wait
                    EXPECT_EQ(front("select count(*) from HIS_MZXM where JYDJH = 'KVK810000001' and DRBZ = 0"), "2") << at;
                    frontAdmin().execute(QString::fromUtf8(kClientSettles), {}, false);
                });
            }
            consistent(true, true, at + " and the next round: " + boxTexts().join('|').toStdString());
            nothingOpen(at + " and the next round");
        }
        db.DisconnectAll();
    }
    EXPECT_GT(points, 10);
    EXPECT_GT(charged, 0) << "some kill falls after the commit";
    std::cout << "[ kill     ] Guangzhou round: " << points << " kill points of " << trips << " exchanges (link at "
              << whole.stepAt.value("link") << ", upload at " << whole.stepAt.value("upload") << ", F12 at "
              << whole.stepAt.value("f12") << "); " << charged << " left the charge committed";
    for (auto it = byConnection.cbegin(); it != byConnection.cend(); ++it)
        std::cout << "; " << it.key().toStdString() << " " << it.value();
    std::cout << std::endl;
}

}  // namespace test_frontchargekill
