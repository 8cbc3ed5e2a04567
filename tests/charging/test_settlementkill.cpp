// The account settlement killed after each exchange: a desk in a child process opens the settlement
// window on 断点丙's account (60.00 of fees, 300.00 of prepayment), presses settle in one of the
// flows below and ends itself with SIGKILL once the server has answered its k-th exchange. After
// each kill a fresh look finds the settlement whole or absent, its serial used once and the money
// invariants holding; then the next run (the next desk, or the next start) resolves what the dead
// desk left pending with the card's e-wallet or the citizen-card centre, with no second debit or
// second change, and settles what is still unsettled. A flow is one row of kFlows: a branch that
// settles another way is added there with its own checks ("recycle" returns the hospital card in the
// reader, which the window recycles after its commit: the card never carries a number the database
// does not know); the insured settlement, on a patient of its own and the scheme's simulator, has
// its own test below.
#include "../insurance/insurancefixture.h"
#include "charging/settlementwindow.h"
#include "insurance/chargeexchange.h"
#include "cards/cardreader.h"
#include "cards/ewalletrecovery.h"
#include "foundation/db/dbconnection.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "printing/printframe.h"
#include "shell/windowregistry.h"
#include "feeentrydesk.h"
#include "killdb.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QRegularExpression>
#include <QTimer>
#include <csignal>
#include <iostream>

namespace test_settlementkill {

constexpr qint64 kPatient = 98841;
const char* const kBookStart = "1000010";  // the cashier's next invoice number
const char* const kCitizenCard = "PTYBPT98841001";
const char* const kHospitalCard = "1000009884100";
constexpr int kWalletFen = 7300;           // on the card before the first run
const char* const kTopUp = "20.00";        // the e-wallet amount the fee desk hands over

// One flow: the radio button pressed, the card shown, whether the fee desk handed over an e-wallet
// amount, and what a whole settlement leaves on the account.
struct Flow {
    const char* name;
    const char* radio;
    const char* card;
    bool wallet;
    bool refunds;  // the balance is paid out with the settlement
};
const Flow kFlows[] = {
    {"keep", "ckJS", "", false, false},
    {"clear", "ckJS_QZ", "", false, true},
    {"return", "ckJS_TuiKa", "", false, true},
    {"wallet", "ckJS", "", true, false},
    {"citizen", "ckJS_TuiKa", kCitizenCard, false, true},
    {"recycle", "ckJS_TuiKa", kHospitalCard, false, true},  // the returned card recycled after the commit
};
const Flow* flowNamed(const QString& name) {
    for (const Flow& f : kFlows)
        if (name == QLatin1String(f.name)) return &f;
    return nullptr;
}

QString g_killDb;

DbParams adminParams(const QString& database) { return testdb::clusterParams(database, QStringLiteral("kavrel-skill-check")); }

const char* const kFixture =
    "delete from XT_XTCS00 where NAME00 in ('SF_PJHSC0', 'IC_ICKZDHSXK');"
    "insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_PJHSC0', '1'), ('IC_ICKZDHSXK', 'Y');"  // a returned card is recycled
    "insert into IC_KLDM00 (KLDH00, KLWBMC) values ('SLE4442', '院内IC卡') on conflict do nothing;"
    "delete from XT_YHCS00 where YGBH00 = 1 and NAME00 in ('SF_SFDYJSD', 'SF_SFDYYJJTK');"
    "insert into XT_YHCS00 (YGBH00, NAME00, VALUE0) values (1, 'SF_SFDYJSD', 'N'), (1, 'SF_SFDYYJJTK', 'N');"
    "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK) values"
    " (98841, 'MZ0000098841', '断点丙', '男', '19790101', 1, '0', null, '0', null, '普通');"
    "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00, KHRQ00) values"
    " (98841, 1, 300, 300, 0, '0', to_char(current_date - 10, 'YYYYMMDD'));"
    "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000)"
    " values (98841, '000000098841', 98841, '1', to_char(current_date, 'YYYYMMDD'), '08:00:00', 2001, '1', '1', 1, 1, 1);"
    "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,"
    " CZY000, CZYXM0, CZYKS0) values"
    " (7988401, 98841, 0, 98841, 45.00, '000000098841', 1, to_char(current_date, 'YYYYMMDD'), '09:00:00', '断点丙', 1,"
    "  '门诊预交金', 1, '演示收费员', 2001),"
    " (7988402, 98841, 0, 98841, 15.00, '000000098841', 1, to_char(current_date, 'YYYYMMDD'), '09:01:00', '断点丙', 1,"
    "  '门诊预交金', 1, '演示收费员', 2001);"
    "insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, FPXMID) values"
    " (7988401, 1001, 45.00, 1, '胸部正位片', '次', 45, 1, 45.00, 13),"
    " (7988402, 1007, 15.00, 1, '血常规', '次', 15, 1, 15.00, 15);";

// What every run starts from.
const char* const kReset =
    "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 = 98841);"
    "delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 = 98841);"
    "delete from SF_JZB000 where BRID00 = 98841;"
    "delete from SF_PJSYQK where BRID00 = 98841;"
    "delete from SF_BRJFB0 where BRID00 = 98841;"
    "delete from SF_DZQBLS where BRID00 = 98841; delete from SF_DZQBDJ where BRID00 = 98841;"
    "delete from SF_SMKTKDJ where BRID00 = 98841;"
    "update SF_BRFY00 set JZDH00 = 0, CZRQ00 = to_char(current_date, 'YYYYMMDD') where BRID00 = 98841;"
    "insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, PJXH00)"
    " values (nextval('SQ_SF_BRJFB0_DJH000'), 1, 98841, 1, 300, to_char(current_date - 10, 'YYYYMMDD'), '09:30:00', 1, '现金',"
    " '0', 1, '演示收费员', '0');"
    "update SF_BRZHXX set ZYE000 = 300, XJYE00 = 300, ZZYE00 = 0, TYJE00 = 0, SFDJ00 = '0' where BRID00 = 98841 and JFLBID = 1;"
    "delete from IC_YHXX00 where BRID00 = 98841 or ICKH00 like 'PTYBPT98841%' or ICKNBH = '1000009884100';"
    "insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values"
    " ('1000009884100', '1000009884100', 'M098841', 'SLE4442', '1', 98841, '0', '0'),"
    " ('PTYBPT98841001', 'PTYBPT98841001', null, 'SMK', '1', 98841, '0', '0');"
    "update BM_PJLYQK set PJDQH0 = '1000010' where PJLYID = 1;";

QString killDatabase() {
    if (g_killDb.isEmpty()) g_killDb = killdb::Create(QStringLiteral("t_skill"), QStringLiteral("kavrel-skill-check"), kFixture, false);
    return g_killDb;
}

// The desk's outside world in `folder`: the card library with the e-wallet card in its reader, the
// citizen-card service, the wallet journal and the printers.
struct Desk {
    explicit Desk(const QString& folder) {
        savedSession = LoginSession;
        savedParams = LoadedParameters;
        savedFolder = ProgramFolder();
        savedLogDir = LoginIniSettings.EWalletLogDir;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.SystemCode = "4";
        LoginSession.DeptId = 2001;
        feeentrydesk::UseChargeDesk(LoadedParameters, 1);
        SetProgramFolder(folder);  // libSMK_DLL.so lies there
        SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
        setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(QDir(folder).filePath("ICK_SIM.ini")).constData(), 1);
        LoginIniSettings.EWalletLogDir = QDir(folder).filePath("wallet") + u'/';
        QDir().mkpath(LoginIniSettings.EWalletLogDir);
        feeentrydesk::UsePdfPrinters(QDir(folder).filePath("invoice.pdf"), QDir(folder).filePath("default.pdf"));
        SetPreviewsHidden(true);
        CardReaderState.CurrentPort = 1;  // the returned hospital card lies in the reader for its recycling
    }
    ~Desk() {
        SetPreviewsHidden(false);
        LoginSession = savedSession;
        LoadedParameters = savedParams;
        SetProgramFolder(savedFolder);
        SetIckLibraryPath(QString());
        unsetenv("KAVREL_ICK_SCENARIO");
        LoginIniSettings.EWalletLogDir = savedLogDir;
    }
    TLoginSession savedSession;
    TLoadedParameters savedParams;
    QString savedFolder, savedLogDir;
};

// The cashier's press: the window opened on the account (from fee entry with its e-wallet amount
// when `handOver`), the card shown, the flow's mode chosen, settle pressed and confirmed. Returns
// "nothing" when there is nothing to press, "closed" once the window has closed itself, else what
// it showed.
QString settleThroughTheWindow(const Flow& f, bool handOver, const std::function<void()>& atPress = {}) {
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_FYJS00");
    r.args = {{QStringLiteral("SetAccountCategory"), QStringLiteral("1")},
              {QStringLiteral("LoadPatient"), QString::number(kPatient)}};
    if (f.wallet && handOver)
        r.args << QPair<QString, QString>{QStringLiteral("PrepayBalanceBefore"), QStringLiteral("320.00")}
               << QPair<QString, QString>{QStringLiteral("TopUpFromEWallet"), QString::fromLatin1(kTopUp)};
    DialogHook::clear();
    DialogHook::pushAnswer(false);  // not only today's fees
    QPointer<TfrmMZSF_FYJS00> w = qobject_cast<TfrmMZSF_FYJS00*>(CreateRegisteredWindow(r));
    if (!w) return QStringLiteral("no window");
    w->show();
    QApplication::processEvents();
    if (*f.card) w->edICKH00->setText(QString::fromLatin1(f.card));
    if (auto* radio = w->findChild<QRadioButton*>(f.radio)) radio->setChecked(true);
    QString result;
    // nothing left to settle: the cashier finds the fees settled and the balance refunded
    const bool settled = w->State().Total.isZero() && w->edXJYE00->text().trimmed() == u"0.00";
    if (!w->BtnConfirm->isEnabled() || settled) {
        result = QStringLiteral("nothing");
    } else {
        if (atPress) atPress();
        DialogHook::pushAnswer(true);  // 确定要对病人进行...吗?
        QTest::mouseClick(w->BtnConfirm, Qt::LeftButton);
        QElapsedTimer t;
        t.start();
        while (w && t.elapsed() < 30000) QTest::qWait(5);
        result = w ? QString() : QStringLiteral("closed");
    }
    for (const DialogHook::Shown& s : DialogHook::shown()) result += u'|' + s.title + u':' + s.text;
    if (w) {
        w->close();
        QApplication::processEvents();
        delete w.data();
    }
    DialogHook::clear();
    return result;
}

// Runs in the child only: the flow on the kill database, ended by SIGKILL once the server has
// answered the desk's exchange KAVREL_SKILL_AT (0: the whole flow). "next" runs as the next desk
// does after a dead one: the card's pending e-wallet payment resolved, then the account settled
// from the menu, without the fee desk's hand-over.
TEST(SettlementKill, Child) {
    const QString name = qEnvironmentVariable("KAVREL_SKILL_FLOW");
    if (name.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    const Flow* flow = flowNamed(name);
    ASSERT_NE(flow, nullptr) << name.toStdString();
    const bool next = qEnvironmentVariableIntValue("KAVREL_SKILL_NEXT") == 1;
    const int killAt = qEnvironmentVariableIntValue("KAVREL_SKILL_AT");
    QFile journal(qEnvironmentVariable("KAVREL_SKILL_JOURNAL"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    DbParams p = adminParams(qEnvironmentVariable("KAVREL_SKILL_DB"));
    p.applicationName = QStringLiteral("kavrel-skill-desk");
    TfrmDB db;
    db.ConnectMain(p);
    Desk desk(qEnvironmentVariable("KAVREL_SKILL_FOLDER"));
    journal.write(QStringLiteral("pids %1 %2\n").arg(db.DBHis.backendPid()).arg(db.DBShort.backendPid()).toUtf8());
    int trips = 0;
    DbConnection::SetRoundTripObserver([&](const DbConnection& c, int) {
        ++trips;
        journal.write(QStringLiteral("%1 %2 %3\n")
                          .arg(QString::number(trips), c.connectionName(), c.unitWroteByClient() ? QStringLiteral("w") : QStringLiteral("r"))
                          .toUtf8());
        if (trips == killAt) std::raise(SIGKILL);
    });
    if (next) {
        DialogHook::pushAnswer(true);  // "...是否充入该笔金额？" when the card was debited
        const bool resolved = RecoverEWalletTopUp(LoginSession.OperatorId);
        journal.write(QStringLiteral("result recovery %1\n").arg(resolved ? QStringLiteral("resolved") : QStringLiteral("open")).toUtf8());
        DialogHook::clear();
    }
    const QString result = settleThroughTheWindow(*flow, !next, [&] { journal.write("press\n"); });
    DbConnection::SetRoundTripObserver({});
    journal.write((QStringLiteral("result ") + QString(result).replace(u'\n', u' ') + u'\n').toUtf8());
    journal.write("done\n");
}

struct ChildRun {
    bool killed = false, done = false;
    QString output, result;
    QList<int> pids;
    int press = 0;           // exchanges before the press
    QStringList connections;  // [k-1]: the connection of exchange k
    QList<bool> written;      // [k-1]: exchange k came inside a unit that had written
    int requests = 0;         // requests the insured desk saw lying in the exchange folder
    QString startFailure;     // why the desk's process could not be started; empty when it ran
    int trips() const { return static_cast<int>(connections.size()); }
};

class SettlementKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        killDatabase();
        check_ = std::make_unique<DbConnection>(QStringLiteral("skill-check"), DbConnection::Mode::AutoCommit);
        check_->open(adminParams(g_killDb));
        folder_ = tmp_.path();
        ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_BIN_DIR "/libSMK_DLL.so"), QDir(folder_).filePath("libSMK_DLL.so")));
    }
    void TearDown() override { check_.reset(); }
    static void TearDownTestSuite() { killdb::Drop(g_killDb, QStringLiteral("kavrel-skill-check")); }

    void exec(const QString& sql) { check_->execute(sql, {}, false); }
    QString scalar(const QString& sql) {
        DbResult r = check_->execute(sql, {}, true);
        if (r.rows.isEmpty() || r.rows.first().isEmpty()) return QString();
        return DbField(r.rows.first().first(), r.numericColumn.value(0)).AsString();
    }
    QString amount(const QString& sql) { return Money::fromDbText(scalar(sql)).toString(2); }
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(QDir(folder_).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray readFile(const QString& name) {
        QFile f(QDir(folder_).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void reset(const Flow& f) {
        exec(QString::fromUtf8(kReset));
        // fee entry committed its charge with the stop limit lowered by the e-wallet amount, held
        // for a fee desk that is gone by now
        exec(QStringLiteral("delete from SF_TYJEDJ where BRID00 = 98841"));
        if (f.wallet)
            exec(QStringLiteral("update SF_BRZHXX set TYJE00 = -%1 where BRID00 = 98841 and JFLBID = 1;"
                                "insert into SF_TYJEDJ (ID0000, BRID00, JFLBID, TYJE00, HSPID0)"
                                " values (nextval('SQ_SF_TYJEDJ_ID0000'), 98841, 1, %1, -1)")
                     .arg(kTopUp));
        writeFile("ICK_SIM.ini", QStringLiteral("[wallet]\nbalance=%1\naccount=6201000011112222\nidno=440104197901011234\n"
                                                "sbkh=S98841001\nterminal=T00000000042\ncounter=0\n")
                                     .arg(kWalletFen)
                                     .toUtf8() +
                  QByteArray("[card]\nkind=SLE4442\ncardno=") + kHospitalCard + "\ninnerno=" + kHospitalCard + "\n");
        writeFile("smk-sim.ini", "[service]\nssid=PTYBPT98841999\n");
        writeFile("smk-sim-records.txt", "PT98841001\tDuan\n");
        QFile::remove(QDir(folder_).filePath("smk-sim.log"));
        QDir(QDir(folder_).filePath("wallet")).removeRecursively();
    }

    // A desk in a child process: the gtest filter it runs and its settings; its journal read back.
    ChildRun runDesk(const char* filter, const QList<QPair<QString, QString>>& settings) {
        ChildRun run;
        const QString journal = QDir(folder_).filePath(QStringLiteral("journal.txt"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KAVREL_SKILL_DB", g_killDb);
        env.insert("KAVREL_SKILL_JOURNAL", journal);
        env.insert("KAVREL_SKILL_FOLDER", folder_);
        for (const auto& [name, value] : settings) env.insert(name, value);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // an earlier desk's journal is never read as this one's
        QFile::remove(journal);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
        if (!child.waitForStarted(30000)) {
            // a desk that never ran (its program being relinked, no process to be had) says so
            // instead of passing for one that stopped at its last exchange
            run.startFailure = child.errorString();
            run.output = QStringLiteral("the desk could not be started: ") + run.startFailure;
            return run;
        }
        if (!child.waitForFinished(90000)) {
            child.kill();
            child.waitForFinished(5000);
        }
        run.killed = child.exitStatus() == QProcess::CrashExit;
        run.output = QString::fromUtf8(child.readAll());
        QFile jf(journal);
        if (jf.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(jf.readAll());
            if (!run.killed && !text.contains(u"done")) run.output += QStringLiteral("\njournal:\n") + text.right(1500);
            for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
                const QStringList w = line.split(u' ');
                if (w[0] == u"pids") run.pids = {w.value(1).toInt(), w.value(2).toInt()};
                else if (w[0] == u"press") run.press = run.trips();
                else if (w[0] == u"request") ++run.requests;
                else if (w[0] == u"done") run.done = true;
                else if (w[0] == u"result") run.result = line.mid(7);
                else {
                    run.connections << w.value(1);
                    run.written << (w.value(2) == u"w");
                }
            }
        }
        return run;
    }
    ChildRun runChild(const Flow& f, int killAt, bool next = false) {
        return runDesk("SettlementKill.Child", {{"KAVREL_SKILL_FLOW", QString::fromLatin1(f.name)},
                                                {"KAVREL_SKILL_AT", QString::number(killAt)},
                                                {"KAVREL_SKILL_NEXT", next ? "1" : "0"}});
    }

    bool sessionsGone(const QList<int>& pids) {
        return killdb::SessionsGone([this](const QString& sql) { return scalar(sql); }, pids);
    }

    int walletDebits() {
        const QByteArray ini = readFile("ICK_SIM.ini");
        const qsizetype at = ini.indexOf("balance=");
        const int balance = ini.mid(at + 8, ini.indexOf('\n', at) - at - 8).toInt();
        return (kWalletFen - balance) / 2000;
    }
    // The account's movements, for a failure's message.
    QString movements() {
        return scalar("select string_agg(concat(JFLBID, ':', JFJE00, ':', ZFFS00, ':', JFBZ00, ':', JZDH00), ' ' order by DJH000)"
                      " from SF_BRJFB0 where BRID00 = 98841");
    }
    // The number the hospital card in the reader carries.
    QString readerCardNo() {
        const QByteArray ini = readFile("ICK_SIM.ini");
        const qsizetype no = ini.indexOf("cardno=", ini.indexOf("[card]"));
        return QString::fromLatin1(ini.mid(no + 7, ini.indexOf('\n', no) - no - 7)).trimmed();
    }
    int centreChanges() { return static_cast<int>(readFile("smk-sim.log").count("PWebChangeSSID")); }

    // The settlement after a kill: whole or absent, and the money invariants. Returns whether it is there.
    bool settlementWholeOrAbsent(const Flow& f, const std::string& at) {
        const QString n = scalar("select count(*) from SF_JZB000 where BRID00 = 98841");
        EXPECT_TRUE(n == u"0" || n == u"1") << at << ": " << n.toStdString() << " settlements";
        // design rule 9: lines sum to the settlement, the account paid what it took in cash, the
        // balance is its movements, the payment line holds the cash part
        EXPECT_EQ(scalar("select count(*) from SF_JZB000 j where BRID00 = 98841 and HJJE00 <>"
                         " (select coalesce(sum(XMJE00), 0) from SF_JZMX00 m where m.JZDH00 = j.JZDH00)"),
                  "0")
            << at;
        EXPECT_EQ(scalar("select count(*) from SF_JZB000 j where BRID00 = 98841 and ZFJE00 <>"
                         " (select coalesce(-sum(JFJE00), 0) from SF_BRJFB0 b where b.JZDH00 = j.JZDH00 and b.JFBZ00 = '5')"),
                  "0")
            << at;
        EXPECT_EQ(scalar("select count(*) from SF_JZB000 j where BRID00 = 98841 and ZFJE00 <>"
                         " (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 b where b.DJH000 = j.JFDJH0 and b.JFLBID = 0)"),
                  "0")
            << at;
        EXPECT_EQ(amount("select ZYE000 - (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 b where b.BRID00 = a.BRID00"
                         " and b.JFLBID = 1) from SF_BRZHXX a where a.BRID00 = 98841 and a.JFLBID = 1"),
                  "0.00")
            << at;
        EXPECT_EQ(amount("select ZYE000 - XJYE00 - ZZYE00 from SF_BRZHXX where BRID00 = 98841 and JFLBID = 1"), "0.00") << at;
        // nothing hangs loose
        // every paper is a settlement's invoice or a refund's receipt, and no number is used twice
        EXPECT_EQ(scalar("select count(*) from SF_PJSYQK q where BRID00 = 98841"
                         " and not exists (select 1 from SF_JZB000 j where j.PJH000 = q.PJH000)"
                         " and not exists (select 1 from SF_BRJFB0 b where b.BRID00 = q.BRID00 and b.JFJE00 < 0"
                         "                 and b.PJH000 = q.PJH000::text)"),
                  "0")
            << at;
        EXPECT_EQ(scalar("select count(*) - count(distinct (PLBH00, PJXH00)) from SF_PJSYQK where PJXH00 <> '0'"), "0") << at;
        const bool there = n == u"1";
        const QString unsettled = scalar("select count(*) from SF_BRFY00 where BRID00 = 98841 and JZDH00 = 0");
        const QString serials = scalar("select count(*) from SF_PJSYQK q where BRID00 = 98841"
                                       " and exists (select 1 from SF_JZB000 j where j.PJH000 = q.PJH000)");
        const QString book = scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1");
        if (there) {
            EXPECT_EQ(unsettled, "0") << at;
            EXPECT_EQ(serials, "1") << at;
            EXPECT_EQ(scalar("select q.PJXH00 from SF_PJSYQK q join SF_JZB000 j on j.PJH000 = q.PJH000 where j.BRID00 = 98841"),
                      kBookStart)
                << at << ": the book's number";
            EXPECT_EQ(book, QString::number(QString::fromLatin1(kBookStart).toInt() + 1)) << at << ": the book moved once";
            // 300.00 less the fees, with what the card brought to the account (a transfer)
            const Money left = f.refunds ? Money() : Money::fromYuan(240 + 20 * walletDebits());
            EXPECT_EQ(amount("select ZYE000 from SF_BRZHXX where BRID00 = 98841 and JFLBID = 1"), left.toString(2))
                << at << ": " << movements().toStdString();
        } else {
            EXPECT_EQ(unsettled, "2") << at;
            EXPECT_EQ(scalar("select count(*) from SF_PJSYQK where BRID00 = 98841"), "0") << at;
            EXPECT_EQ(book, kBookStart) << at << ": no number is used";
            // no refund without its settlement
            EXPECT_EQ(scalar("select count(*) from SF_BRJFB0 where BRID00 = 98841 and JFJE00 < 0"), "0") << at;
            EXPECT_EQ(scalar("select count(*) from IC_YHXX00 where ICKH00 = 'PTYBPT98841999'"), "0") << at;
        }
        // the hospital card in the reader carries a number the database knows, whatever its
        // recycling reached
        EXPECT_EQ(scalar("select count(*) from IC_YHXX00 where ICKNBH = '" + QString::fromLatin1(kHospitalCard) + "' and ICKH00 = '" +
                         readerCardNo() + "'"),
                  "1")
            << at << ": the card reads " << readerCardNo().toStdString();
        // an e-wallet debit not yet booked waits in its journal or pending row for the next run
        EXPECT_LE(walletDebits(), 1) << at;
        EXPECT_LE(scalar("select count(*) from SF_BRJFB0 where BRID00 = 98841 and ZFFS00 = 18").toInt(), walletDebits()) << at;
        EXPECT_LE(centreChanges(), 1) << at;
        return there;
    }

    // After the next run: the settlement whole, every pending thing resolved once.
    void resolvedByTheNextRun(const Flow& f, const std::string& at) {
        EXPECT_EQ(scalar("select count(*) from SF_JZB000 where BRID00 = 98841"), "1") << at;
        settlementWholeOrAbsent(f, at);
        EXPECT_EQ(amount("select coalesce(TYJE00, 0) from SF_BRZHXX where BRID00 = 98841 and JFLBID = 1"), "0.00")
            << at << ": the stop limit is back";
        EXPECT_EQ(scalar("select count(*) from SF_TYJEDJ where BRID00 = 98841 and ZT0000 = '0'"), "0") << at << ": still held";
        if (f.wallet) {
            const int debits = walletDebits();
            EXPECT_LE(debits, 1) << at;
            EXPECT_EQ(scalar("select count(*) from SF_BRJFB0 where BRID00 = 98841 and ZFFS00 = 18").toInt(), debits)
                << at << ": each debit of the card is credited to the account once";
            EXPECT_FALSE(QFile::exists(QDir(folder_).filePath("wallet/Dzqbrz.ini"))) << at << ": the journal is resolved";
        }
        if (f.card == kCitizenCard) {
            EXPECT_EQ(centreChanges(), 1) << at << ": the centre changed the card once";
            EXPECT_EQ(scalar("select string_agg(ZT0000, ',') from SF_SMKTKDJ where BRID00 = 98841"), "2") << at;
            EXPECT_EQ(scalar("select string_agg(concat(ICKH00, ':', ZT0000), ',' order by ICKH00) from IC_YHXX00"
                             " where ICKH00 like 'PTYBPT98841%'"),
                      "PTYBPT98841001:0,PTYBPT98841999:1")
                << at;
        }
    }

    // The flow once whole, then killed after each chosen exchange; the number of kill points.
    int killEverywhere(const Flow& f) {
        reset(f);
        const ChildRun whole = runChild(f, 0);
        EXPECT_TRUE(whole.done && !whole.killed) << whole.output.toStdString();
        EXPECT_TRUE(whole.result.startsWith(u"closed")) << whole.result.toStdString() << "\n" << whole.output.toStdString();
        if (!whole.done || whole.trips() == 0) return 0;
        resolvedByTheNextRun(f, std::string(f.name) + " whole");
        if (f.card == kHospitalCard) {
            // the returned card is out of use under its old number and got a new one, in stock
            EXPECT_EQ(scalar(QStringLiteral("select ZT0000 from IC_YHXX00 where ICKH00 = '%1'").arg(kHospitalCard)), "3");
            EXPECT_NE(readerCardNo(), kHospitalCard);
            EXPECT_EQ(scalar("select ZT0000 from IC_YHXX00 where ICKH00 = '" + readerCardNo() + "'"), "0");
        }
        // every exchange from the press on; before it (the window's loading reads) every fifth
        QList<int> points;
        for (int k = 1; k <= whole.trips(); ++k)
            if (k > whole.press || k % 5 == 0) points << k;
        int there = 0, limitLowered = 0;
        for (int k : points) {
            const std::string at = std::string(f.name) + " killed after exchange " + std::to_string(k);
            reset(f);
            const ChildRun r = runChild(f, k);
            if (!r.killed) {
                ADD_FAILURE() << at << ": the desk was not killed\n" << r.output.toStdString();
                continue;
            }
            EXPECT_EQ(r.trips(), k) << at;
            EXPECT_EQ(r.connections, whole.connections.mid(0, k)) << at << ": the same exchanges as the whole run";
            EXPECT_TRUE(sessionsGone(r.pids)) << at << ": the dead desk's sessions or locks are still there";
            there += settlementWholeOrAbsent(f, at);
            // killed before the window gave the stop limit back: it stays held for the next window
            if (amount("select coalesce(TYJE00, 0) from SF_BRZHXX where BRID00 = 98841 and JFLBID = 1") != u"0.00") ++limitLowered;
            // the next desk
            const ChildRun n = runChild(f, 0, true);
            EXPECT_TRUE(n.done && !n.killed) << at << "\n" << n.output.toStdString();
            resolvedByTheNextRun(f, at + ", then the next run (" + n.result.toStdString() + ")");
        }
        std::cout << "[ kill     ] " << f.name << ": " << points.size() << " kill points of " << whole.trips()
                  << " exchanges (" << whole.trips() - whole.press << " from the press), settled at " << there
                  << ", the fee desk's stop limit still held at " << limitLowered << std::endl;
        return static_cast<int>(points.size());
    }

    TempFolder tmp_;
    QString folder_;
    std::unique_ptr<DbConnection> check_;
};

// The insured flow: 孔十 (9751, the demo's insured account patient, 293.00 of fees) settled
// through the scheme played by yysfjk-sim, which registers the day and charges the fees. The desk
// dies after an exchange with the server, or as soon as its n-th request lies in the exchange
// folder; the next desk's settle resolves what the dead one left with the scheme (a kept or late
// reply reversed, nothing charged twice) and settles.
const char* const kInsuredReset =
    "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 = 9751);"
    "delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 = 9751);"
    "delete from SF_JZB000 where BRID00 = 9751; delete from SF_PJSYQK where BRID00 = 9751;"
    "delete from SF_BRJFB0 where BRID00 = 9751;"
    "delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 = 9751);"
    "delete from SF_BRFY00 where BRID00 = 9751; delete from SF_BRXXB0 where BRID00 = 9751;"
    "delete from SF_BRZHXX where BRID00 = 9751; delete from IC_YHXX00 where BRID00 = 9751;"
    "delete from BM_BRXXB0 where BRID00 = 9751; delete from BM_YBJS00; delete from BM_YBYCJL;"
    "delete from SF_MZSF00_YBJK; delete from BM_SFCFMX_TEMP00; delete from BM_SFCF00_TEMP00;"
    "update BM_PJLYQK set PJDQH0 = '1000010' where PJLYID = 1;"
    "delete from XT_XTCS00 where NAME00 in ('SF_YBJSSAZTSBZ', 'SF_MZJSTSNY', 'SF_SFSYSFXMZMYHJM', 'SF_YBBRFYDJKYJE_PT');"
    "insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_YBJSSAZTSBZ', 'N'), ('SF_MZJSTSNY', 'N');";

// The file that lets the scheme's simulator take the request lying in the exchange folder.
const char* const kReleaseFile = "yysfjk-sim-release";

// Runs in the child only: the insured settlement through the window, ended by SIGKILL after the
// server's answer to exchange KAVREL_SKILL_AT, or (negative) once request -KAVREL_SKILL_AT is out.
TEST(SettlementKill, InsuredChild) {
    if (qEnvironmentVariable("KAVREL_SKILL_FLOW") != u"insured") GTEST_SKIP() << "runs as the killed desk only";
    const int killAt = qEnvironmentVariableIntValue("KAVREL_SKILL_AT");
    QFile journal(qEnvironmentVariable("KAVREL_SKILL_JOURNAL"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    DbParams p = adminParams(qEnvironmentVariable("KAVREL_SKILL_DB"));
    p.applicationName = QStringLiteral("kavrel-skill-desk");
    TfrmDB db;
    db.ConnectMain(p);
    const QString exchange = qEnvironmentVariable("KAVREL_SKILL_EXCHANGE");
    const insurance_fixture::KeptExchangeSettings kept;
    insurance_fixture::UseExchangeFolder(exchange);
    Desk desk(qEnvironmentVariable("KAVREL_SKILL_FOLDER"));
    Tparameter cache;
    cache.append({"SF_SFXMYBJK", "Y"});
    cache.append({"SF_YBJSSAZTSBZ", "N"});
    cache.append({"SF_MZJSTSNY", "N"});
    LoginSession.ParamCache = &cache;
    LoginSession.MachineName = QStringLiteral("desk-settle-kill");
    journal.write(QStringLiteral("pids %1 %2\n").arg(db.DBHis.backendPid()).arg(db.DBShort.backendPid()).toUtf8());
    int trips = 0, requests = 0;
    DbConnection::SetRoundTripObserver([&](const DbConnection& c, int) {
        ++trips;
        journal.write(QStringLiteral("%1 %2 %3\n")
                          .arg(QString::number(trips), c.connectionName(), c.unitWroteByClient() ? QStringLiteral("w") : QStringLiteral("r"))
                          .toUtf8());
        if (trips == killAt) std::raise(SIGKILL);
    });
    // The scheme holds each request until this desk has seen it (yysfjk-sim's wait file): the desk
    // counts it, dies at request -KAVREL_SKILL_AT with it unanswered, or lets the scheme answer.
    QTimer guard;
    const QString release = QDir(exchange).filePath(QString::fromLatin1(kReleaseFile));
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QDir(exchange).entryList({"request.txt"}, QDir::Files).isEmpty() || QFile::exists(release)) return;
        ++requests;
        journal.write("request\n");
        if (-requests == killAt) std::raise(SIGKILL);
        QFile f(release);
        if (f.open(QIODevice::WriteOnly)) f.close();
    });
    guard.start(2);
    if (qEnvironmentVariableIntValue("KAVREL_SKILL_PREPARE") == 1) {
        const bool ready = PrepareInsuredCharge(LoginSession.OperatorId);
        guard.stop();
        DbConnection::SetRoundTripObserver({});
        kept.Restore();
        journal.write(ready ? "result prepared\n" : "result refused\n");
        journal.write("done\n");
        return;
    }
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_FYJS00");
    r.args = {{QStringLiteral("SetAccountCategory"), QStringLiteral("1")}, {QStringLiteral("LoadPatient"), QStringLiteral("9751")}};
    DialogHook::clear();
    QPointer<TfrmMZSF_FYJS00> w = qobject_cast<TfrmMZSF_FYJS00*>(CreateRegisteredWindow(r));
    QString result = QStringLiteral("no window");
    if (w) {
        w->show();
        QApplication::processEvents();
        journal.write("press\n");
        DialogHook::pushAnswer(true);  // 确定要对病人进行费用结算吗?
        QTest::mouseClick(w->BtnConfirm, Qt::LeftButton);
        QElapsedTimer t;
        t.start();
        while (w && t.elapsed() < 30000) QTest::qWait(5);
        result = w ? QString() : QStringLiteral("closed");
        for (const DialogHook::Shown& s : DialogHook::shown()) result += u'|' + s.title + u':' + s.text;
        delete w.data();
    }
    guard.stop();
    DbConnection::SetRoundTripObserver({});
    DialogHook::clear();
    kept.Restore();
    journal.write((QStringLiteral("result ") + QString(result).replace(u'\n', u' ') + u'\n').toUtf8());
    journal.write("done\n");
}

class InsuredSettlementKill : public SettlementKillTest {
protected:
    void SetUp() override {
        SettlementKillTest::SetUp();
        exchange_ = QDir(folder_).filePath(QStringLiteral("YBJK"));
        QDir().mkpath(exchange_);
        QFile f(QDir(exchange_).filePath(QStringLiteral("yysfjk-sim.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[scenario]\nmode=normal\nwait=") + kReleaseFile + "\n");
    }
    void resetInsured() {
        QFile demo(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/database/demo/hospital_insured_settlement.sql");
        ASSERT_TRUE(demo.open(QIODevice::ReadOnly)) << "KAVREL_SOURCE_DIR names the source tree";
        exec(QString::fromUtf8(kInsuredReset) + QString::fromUtf8(demo.readAll()));
        QDir d(exchange_);
        for (const QString& f : d.entryList({"request*.txt", "reply.txt", "yysfjk-sim.log", "yysfjk-sim-ledger.txt",
                                             "yysfjk-sim-paid.txt", kReleaseFile},
                                            QDir::Files))
            d.remove(f);
    }
    // The scheme's charges less its reversals.
    int netCharges() {
        const QStringList lines = insurance_fixture::readGbkLines(QDir(exchange_).filePath("yysfjk-sim-ledger.txt"))
                                      .join(u'\n')
                                      .split(u'\n', Qt::SkipEmptyParts);
        return static_cast<int>(lines.filter(QRegularExpression("^charge ")).size() - lines.filter(QRegularExpression("^reverse ")).size());
    }
    // What the scheme paid of its charge `doc`: the fund's and the personal account's part.
    QStringList schemePaid(const QString& doc) {
        QFile f(QDir(exchange_).filePath("yysfjk-sim-paid.txt"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList w = line.split(u' ');
            if (w.size() == 3 && w[0] == doc.trimmed()) return {w[1], w[2]};
        }
        return {};
    }
    QString ledgerText() { return insurance_fixture::readGbkLines(QDir(exchange_).filePath("yysfjk-sim-ledger.txt")).join(u'|'); }
    // KAVREL_SKILL_PREPARE: the desk only settles the workstation's open exchanges, as its next
    // insured charge begins by doing.
    ChildRun runInsured(int killAt, bool prepareOnly = false) {
        return runDesk("SettlementKill.InsuredChild", {{"KAVREL_SKILL_FLOW", "insured"},
                                                       {"KAVREL_SKILL_AT", QString::number(killAt)},
                                                       {"KAVREL_SKILL_EXCHANGE", exchange_},
                                                       {"KAVREL_SKILL_PREPARE", prepareOnly ? "1" : "0"}});
    }
    // Whole or absent; the invariants; what the scheme holds. Returns whether it is there.
    bool insuredWholeOrAbsent(const std::string& at) {
        const QString n = scalar("select count(*) from SF_JZB000 where BRID00 = 9751");
        EXPECT_TRUE(n == u"0" || n == u"1") << at << ": " << n.toStdString() << " settlements";
        EXPECT_EQ(scalar("select count(*) from SF_JZB000 j where BRID00 = 9751 and HJJE00 <>"
                         " (select coalesce(sum(XMJE00), 0) from SF_JZMX00 m where m.JZDH00 = j.JZDH00)"),
                  "0")
            << at;
        EXPECT_EQ(scalar("select count(*) from SF_JZB000 j where BRID00 = 9751 and ZFJE00 <>"
                         " (select coalesce(-sum(JFJE00), 0) from SF_BRJFB0 b where b.JZDH00 = j.JZDH00 and b.JFBZ00 = '5')"),
                  "0")
            << at;
        EXPECT_EQ(amount("select ZYE000 - (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 b where b.BRID00 = a.BRID00"
                         " and b.JFLBID = 1) from SF_BRZHXX a where a.BRID00 = 9751 and a.JFLBID = 1"),
                  "0.00")
            << at;
        EXPECT_EQ(amount("select ZYE000 - XJYE00 - ZZYE00 from SF_BRZHXX where BRID00 = 9751 and JFLBID = 1"), "0.00") << at;
        EXPECT_EQ(scalar("select count(*) - count(distinct (PLBH00, PJXH00)) from SF_PJSYQK where PJXH00 <> '0'"), "0") << at;
        const int net = netCharges();
        EXPECT_TRUE(net == 0 || net == 1) << at << ": " << ledgerText().toStdString();
        const bool there = n == u"1";
        if (there) {
            EXPECT_EQ(scalar("select count(*) from SF_BRFY00 where BRID00 = 9751 and JZDH00 = 0"), "0") << at;
            EXPECT_EQ(scalar("select concat_ws('|', HJJE00, ZFJE00) from SF_JZB000 where BRID00 = 9751"), "293.00|58.60") << at;
            EXPECT_EQ(amount("select XJYE00 from SF_BRZHXX where BRID00 = 9751 and JFLBID = 1"), "241.40") << at;
            EXPECT_LE(scalar("select count(*) from SF_PJSYQK where BRID00 = 9751").toInt(), 1) << at;
            // the hospital holds exactly the scheme's standing charge
            EXPECT_EQ(net, 1) << at << ": " << ledgerText().toStdString();
            const QString doc = scalar("select YBDJH0 from SF_JZB000 where BRID00 = 9751");
            EXPECT_FALSE(doc.trimmed().isEmpty()) << at << ": the settlement carries no scheme document";
            EXPECT_TRUE(ledgerText().contains("charge " + doc)) << at << ": " << doc.toStdString();
            EXPECT_FALSE(ledgerText().contains("reverse " + doc)) << at;
            // the insured part is what the scheme paid of that charge: on the invoice, in the
            // payment lines of the fund and the personal account, and as the settlement's rest
            const QStringList paid = schemePaid(doc);
            EXPECT_EQ(paid.size(), 2) << at << ": the scheme's payment of " << doc.toStdString();
            if (paid.size() != 2) return there;
            EXPECT_EQ(scalar("select concat_ws('|', q.TCJJZF, q.GRZHZF) from SF_PJSYQK q join SF_JZB000 j on j.PJH000 = q.PJH000"
                             " where j.BRID00 = 9751"),
                      paid.join(u'|'))
                << at;
            const QString schemePart = (Money::parse(paid[0]) + Money::parse(paid[1])).toString(2);
            EXPECT_EQ(amount("select coalesce(sum(b.JFJE00), 0) from SF_BRJFB0 b join SF_JZB000 j on j.JZDH00 = b.JZDH00"
                             " where j.BRID00 = 9751 and b.ZFFS00 = 2"),
                      schemePart)
                << at;
            EXPECT_EQ(amount("select HJJE00 - ZFJE00 from SF_JZB000 where BRID00 = 9751"), schemePart) << at;
        } else {
            EXPECT_EQ(scalar("select count(*) from SF_BRFY00 where BRID00 = 9751 and JZDH00 = 0"), "2") << at;
            EXPECT_EQ(amount("select XJYE00 from SF_BRZHXX where BRID00 = 9751 and JFLBID = 1"), "300.00") << at;
            EXPECT_EQ(scalar("select count(*) from SF_PJSYQK where BRID00 = 9751"), "0") << at;
            EXPECT_EQ(scalar("select count(*) from SF_BRJFB0 where BRID00 = 9751 and JFLBID = 0"), "0") << at;
        }
        return there;
    }
    QString exchange_;
};

TEST_F(InsuredSettlementKill, WholeOrAbsentAtEveryKillAndChargedOnce) {
    insurance_fixture::Sim sim(exchange_);
    ASSERT_TRUE(sim.started());
    resetInsured();
    const ChildRun whole = runInsured(0);
    ASSERT_TRUE(whole.done && !whole.killed) << whole.output.toStdString();
    ASSERT_TRUE(whole.result.startsWith(u"closed")) << whole.result.toStdString();
    ASSERT_TRUE(insuredWholeOrAbsent("whole run"));
    ASSERT_GT(whole.requests, 1) << "the day registration's and the charge's requests";
    // every exchange with the server from the press on, and each request lying unanswered in the folder
    QList<int> points;
    for (int k = whole.press + 1; k <= whole.trips(); ++k) points << k;
    for (int n = 1; n <= whole.requests; ++n) points << -n;
    int there = 0, leftOpen = 0;
    for (int k : points) {
        const std::string at = k < 0 ? "killed with request " + std::to_string(-k) + " unanswered"
                                     : "killed after exchange " + std::to_string(k);
        resetInsured();
        const ChildRun r = runInsured(k);
        if (!r.killed) {
            ADD_FAILURE() << at << ": the desk was not killed\n" << r.output.toStdString();
            continue;
        }
        if (k > 0) {
            EXPECT_EQ(r.connections, whole.connections.mid(0, k)) << at << ": the same exchanges as the whole run";
        }
        EXPECT_TRUE(sessionsGone(r.pids)) << at << ": the dead desk's sessions or locks are still there";
        if (k < 0) {
            // the desk died with its request out and unanswered; the scheme answers it afterwards
            EXPECT_EQ(r.requests, -k) << at;
            EXPECT_TRUE(QFile::exists(QDir(exchange_).filePath("request.txt"))) << at;
            EXPECT_FALSE(QFile::exists(QDir(exchange_).filePath("reply.txt"))) << at;
            QFile release(QDir(exchange_).filePath(QString::fromLatin1(kReleaseFile)));
            ASSERT_TRUE(release.open(QIODevice::WriteOnly));
            release.close();
            EXPECT_TRUE(insurance_fixture::simReplyWritten(exchange_)) << at;
        }
        there += insuredWholeOrAbsent(at);
        const ChildRun n = runInsured(0);
        EXPECT_TRUE(n.done && !n.killed) << at << "\n" << n.output.toStdString();
        const std::string after = at + ", then the next desk (" + n.result.toStdString() + ")";
        EXPECT_EQ(scalar("select count(*) from SF_JZB000 where BRID00 = 9751"), "1") << after;
        EXPECT_TRUE(insuredWholeOrAbsent(after));
        // a row left open is the settlement's own charge, which the next charge closes by its document
        EXPECT_EQ(scalar("select count(*) from BM_YBJS00 y where CLZT00 = '0' and not (JSZT00 = '1' and exists"
                         " (select 1 from SF_JZB000 j where j.BRID00 = 9751 and j.YBDJH0 = y.YBDJH0))"),
                  "0")
            << after << ": a pending row is left open";
        if (scalar("select count(*) from BM_YBJS00 where CLZT00 = '0'") != u"0") {
            // the workstation's next insured charge begins by closing it, and sends nothing for it
            ++leftOpen;
            const QString ledger = ledgerText();
            const ChildRun p = runInsured(0, true);
            EXPECT_TRUE(p.done && p.result == u"prepared") << after << "\n" << p.output.toStdString();
            EXPECT_EQ(p.requests, 0) << after << ": a request went out";
            EXPECT_EQ(scalar("select count(*) from BM_YBJS00 where CLZT00 = '0'"), "0") << after << ": still open";
            EXPECT_EQ(ledgerText(), ledger) << after;
            EXPECT_TRUE(insuredWholeOrAbsent(after + ", then the next charge's start"));
        }
    }
    std::cout << "[ kill     ] insured: " << points.size() << " kill points (" << whole.requests
              << " with a request unanswered), settled at " << there << ", a pending row left open at " << leftOpen << std::endl;
    EXPECT_GT(points.size(), 5);
    // both sides of whole-or-absent were seen, so each side's checks ran
    EXPECT_GT(there, 0);
    EXPECT_LT(there, static_cast<int>(points.size()));
    // the kill between the commit and the row's mark (the same exchange in every run) left a row
    // open, so the next charge's closing of it was shown
    EXPECT_GT(leftOpen, 0);
}

class SettlementKillFlows : public SettlementKillTest, public ::testing::WithParamInterface<Flow> {};

TEST_P(SettlementKillFlows, WholeOrAbsentAtEveryKill) { EXPECT_GT(killEverywhere(GetParam()), 5); }

INSTANTIATE_TEST_SUITE_P(Flows, SettlementKillFlows, ::testing::ValuesIn(kFlows),
                         [](const ::testing::TestParamInfo<Flow>& i) { return std::string(i.param.name); });

}  // namespace test_settlementkill
