// The charge killed after each statement: a desk in a child process runs the cashier's round (the
// visit search, the fee-entry window, an item typed, F12, the payment dialog) for a cash charge, a
// deferred one ("G": the charge stays open into the payment dialog) and an insured one (the
// interface played by yysfjk-sim), and ends itself with SIGKILL once the server has answered its
// k-th exchange. The kill database logs every statement (log_statement = all): the server's log
// holds exactly the statements the desk sent before it died, and the same ones each time. After
// each kill a fresh session finds the whole charge or none of it, the dead desk's sessions and
// locks gone and its prescription lock free for the next desk; an insured charge the scheme
// settled is resolved by the next F12 (committed and closed, or reversed with the scheme).
#include "../insurance/insurancefixture.h"
#include "feeentrydesk.h"
#include "schemebinds.h"
#include "charging/schemewindow.h"
#include "charging/cashzf.h"
#include "charging/feeentrywindow.h"
#include "charging/visitsearch.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/printerhelpers.h"
#include "insurance/exchange.h"
#include "invoicelayout.h"
#include "killdb.h"
#include "printing/invoicedispatch.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <map>

namespace test_feechargekill {

using namespace insurance_fixture;

constexpr qint64 kCashPatient = 98831, kInsuredPatient = 98832;
constexpr qint64 kRegFeeDoc = 7988301;                     // the cash visit's registration fee on account
constexpr qint64 kCashRx = 7988311, kInsuredRx = 7988312;  // one prescription each
const char* const kBookStart = "1000010";                  // the cashier's next invoice number
const char* const kMachine = "desk-kill";

// The kill database: made once per test program from the run's template, with its rows.
QString g_killDb;

DbParams adminParams(const QString& database) {
    return testdb::clusterParams(database, QStringLiteral("kavrel-kill-check"));
}

QString serverLog() { return QDir(testdb::clusterDir()).filePath(QStringLiteral("server.log")); }

// The rows of the three flows, as each run finds them.
const char* const kReset =
    "delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 in (98831, 98832) and "
    "DJH000 <> 7988301);"
    "delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 in (98831, 98832));"
    "delete from SF_YBSF00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 in (98831, 98832));"
    "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 in (98831, 98832));"
    "delete from SF_PJSYQK where BRID00 in (98831, 98832);"
    "delete from SF_JZB000 where BRID00 in (98831, 98832);"
    "delete from SF_BRJFB0 where BRID00 in (98831, 98832);"
    "delete from SF_BRFY00 where BRID00 in (98831, 98832) and DJH000 <> 7988301;"
    "update SF_BRFY00 set JZDH00 = 0, JFLBID = 0 where DJH000 = 7988301;"
    "update YF_MZCF00 set DJH000 = 0, SFXJJZ = '0', SDRZH0 = null, SDCKID = null, SDGZZ0 = null, SDPID0 = "
    "null, "
    "SDKSSJ = null, CFZT00 = '0' where CFLSH0 in (7988311, 7988312);"
    "update BM_PJLYQK set PJDQH0 = '1000010' where PJLYID = 1;"
    "update SF_BRZHXX set ZYE000 = 300, XJYE00 = 300, ZZYE00 = 0 where BRID00 = 98831 and JFLBID = 1;"
    "delete from BM_YBJS00; delete from BM_YBYCJL;";

const char* const kFixture =
    "insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_PJHSC0', '1');"
    // the chest X-ray priced for the city centre's insured, whose class reads centre kind 1
    "insert into BM_SFXMJG (SFXMID, YBZXLB, YBBRLB, FBBH00, ZFBL00, SFYBXM, YBXMBH) values (1001, '1', '1', "
    "3, 0.2, 'Y', 'Y010001') "
    "on conflict do nothing;"
    "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, "
    "BRZTQK) values "
    "(98831, 'MZ0000098831', '断电甲', '男', '19800315', 1, '0', null, '0', null, '普通'), "
    "(98832, 'MZ0000098832', '断电乙', '女', '19620802', 3, 'A', '440100196208020832', 'YB98832', '1', "
    "'医保在职');"
    "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (98831, 1, 300, 300, 0, "
    "'0');"
    "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, "
    "BXLB00, YBGHH0) "
    "values (98831, '000000098831', 98831, '0', to_char(current_date, 'YYYYMMDD'), 2001, '1', '1', 1, 1, "
    "null, '0'), "
    "(98832, '000000098832', 98832, '0', to_char(current_date, 'YYYYMMDD'), 2001, '1', '1', 1, 3, '普通', "
    "'YBGH98832'), "
    "(98833, '000000098833', 98831, '0', to_char(current_date - 1, 'YYYYMMDD'), 2001, '1', '1', 2, 1, null, "
    "'0');"
    "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, GHFYBZ) values "
    "(7988301, 98831, 0, 98831, 11.00, '000000098831', 0, to_char(current_date, 'YYYYMMDD'), 'Y');"
    "insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, "
    "KDKS00, KDYS00) "
    "values (7988301, 9001, 1.00, 1, 1, '挂号费', '次', 1, 1, 1.00, 2001, 701), "
    "(7988301, 9002, 10.00, 2, 1, '诊查费', '次', 10, 1, 10.00, 2001, 701);"
    "insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, CFLX00, ZYDJS0) values "
    "(7988311, 0, 98831, '000000098831', 7101, 701, to_char(current_date, 'YYYYMMDD'), '西药', 0), "
    "(7988312, 0, 98832, '000000098832', 7101, 701, to_char(current_date, 'YYYYMMDD'), '西药', 0), "
    "(7988313, 0, 98831, '000000098833', 7101, 701, to_char(current_date - 1, 'YYYYMMDD'), '西药', 0);"
    "insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values "
    "(7988321, 7988311, 50001, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 2, 11), "
    "(7988322, 7988311, 50002, '布洛芬缓释胶囊', '0.3g*20', '盒', 18.6, 1, 11), "
    "(7988323, 7988312, 50003, '二甲双胍片', '0.5g*60', '盒', 23.8, 2, 11);";

// Creates the kill database once; every statement any session sends it is logged.
QString killDatabase() {
    if (g_killDb.isEmpty()) g_killDb = killdb::Create(QStringLiteral("t_kill"), QStringLiteral("kavrel-kill-check"), kFixture, true);
    return g_killDb;
}

void dropKillDatabase() { killdb::Drop(g_killDb, QStringLiteral("kavrel-kill-check")); }

// The desk of the flows, in the child and for the next F12 in the parent: one workstation (its
// insurance exchanges are kept under its machine name and folder), a login of its own per run.
struct Desk {
    explicit Desk(const QString& folder, qint64 loginLog) {
        savedParams = LoadedParameters;
        savedSession = LoginSession;
        savedCache = LoginSession.ParamCache;
        TLoadedParameters& P = LoadedParameters;
        feeentrydesk::UseChargeDesk(P, 2);
        P.SF_DYYBFP = "1";       // the insured charge's invoice is printed too
        P.SF_YBJSSAZTSBZ = "N";  // no special disease is asked for at loading
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.LoginLogNo = loginLog;
        LoginSession.MachineName = kMachine;
        cache.append({"SF_SFXMYBJK", "Y"});
        cache.append({"SF_PJHSC0", "1"});
        cache.append({"SF_SFCLYBJKDFS", "Y"});  // the exception record of every insured exchange
        LoginSession.ParamCache = &cache;
        UseExchangeFolder(folder);
        FeeEntrySites = TFeeEntrySites();
        const QString printed = QDir(folder).filePath(QStringLiteral("../printed"));
        QDir().mkpath(printed);
        feeentrydesk::UsePdfPrinters(QDir(printed).filePath(QStringLiteral("invoice.pdf")),
                                     QDir(printed).filePath(QStringLiteral("default.pdf")));
    }
    ~Desk() {
        LoadedParameters = savedParams;
        LoginSession = savedSession;
        LoginSession.ParamCache = savedCache;
        kept.Restore();
    }
    Tparameter cache;
    TLoadedParameters savedParams;
    TLoginSession savedSession;
    Tparameter* savedCache = nullptr;
    KeptExchangeSettings kept;
};

// F12 of a fee-entry window, then the window closed as the cashier leaves it.
template <class W>
void pressF12AndClose(QPointer<W>& w) {
    w->btnOKClick();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (w) {
        w->close();
        QApplication::processEvents();
        delete w.data();
    }
}

// The cashier's round for one visit: the search by registration number, Enter, the chest X-ray
// typed into the next row, F12, the payment confirmed, no next patient. Before F12 `beforeF12` runs.
void chargeVisit(const QString& registrationNo, bool typeItem, const std::function<void()>& beforeF12 = {},
                 QStringList* shown = nullptr) {
    auto* search = new TfrmMZSF_FYXX00_Search;
    search->setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<TfrmMZSF_FYXX00_Search> searchGuard(search);
    search->SetMode("收费登记");
    search->show();
    QApplication::processEvents();
    search->PageControl1->setCurrentIndex(1);
    search->edGHH000->setText(registrationNo);
    search->ListVisits();
    ASSERT_EQ(search->Rows().size(), 1) << registrationNo.toStdString();
    QTest::keyClick(search->DBGrid1, Qt::Key_Return);
    QApplication::processEvents();
    QPointer<TfrmMZSF_FYXX00_REG000> w;
    for (QWidget* x : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TfrmMZSF_FYXX00_REG000*>(x); f && f->isVisible()) w = f;
    ASSERT_FALSE(w.isNull()) << "the visit opened in fee entry";
    // the chest X-ray (45.00) through the item picker, below the imported rows
    if (typeItem) {
        int row = 1;
        while (!w->Model().rows.Cell(FeeCol::Name, row).trimmed().isEmpty()) ++row;
        feeentrydesk::TypeChestXray(w, row);
    }
    // the payment dialog confirmed when it comes; every other window is left to its answer
    std::function<void(QWidget*)> atPayment = [&atPayment](QWidget* d) {
        if (auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(d)) {
            DialogHook::pushAnswer(true);  // "确认合计实收..."
            pay->BtnConfirm->click();
            return;
        }
        DialogHook::pushDriver(atPayment);
        if (auto* box = qobject_cast<QMessageBox*>(d);
            box && box->text().contains(QStringLiteral("请确认医保端已退该费用"))) {
            // an exchange that ended unseen: the operator has asked the scheme and confirms
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::YesRole ||
                    box->buttonRole(b) == QMessageBox::AcceptRole) {
                    b->click();
                    return;
                }
            box->accept();
            return;
        }
        if (qobject_cast<TfrmMZSF_Splash*>(d)) {
            // the wait for the interface ends by itself
            QPointer<QWidget> wait(d);
            while (wait && wait->isVisible()) QTest::qWait(10);
            return;
        }
        if (auto* dlg = qobject_cast<QDialog*>(d)) dlg->reject();
    };
    DialogHook::pushDriver(atPayment);
    if (beforeF12) beforeF12();
    pressF12AndClose(w);
    delete searchGuard.data();
    if (shown)
        for (const DialogHook::Shown& x : DialogHook::shown())
            *shown << x.kind + u'|' + x.title + u'|' + x.text + u'|' + x.detail;
    DialogHook::clear();
}

// The scheme window's round: the Guangzhou special-outpatient window on 黄广医's visit, his
// prescription taken out and the chest X-ray typed instead, the scheme's settlement handed over as
// a submission leaves it (the fund pays all but 10.00, bound by the stand-in), F12, the payment.
constexpr qint64 kSchemePatient = 9854;
void schemeCharge(qint64 doc, const std::function<void()>& beforeF12) {
    QPointer<TfrmMZSF_FYXX00_SchemeBase> w =
        OpenSchemeWindowForVisit(QStringLiteral("TfrmMZSF_FYXX00_REG000_gdmt"), QStringLiteral("000000009854"));
    ASSERT_FALSE(w.isNull());
    w->show();
    QApplication::processEvents();
    w->Model().CurrentRow = 1;
    w->Model().DeleteKey();
    w->PriceRow();
    feeentrydesk::TypeChestXray(w, 1);
    const Money total = Money::parse(w->Edit(QStringLiteral("edHJJE00"))->text());
    ASSERT_EQ(total, Money::parse(QStringLiteral("45")));
    TSchemeSettlement s;
    s.docNo = doc;
    s.visitRecordNo = QStringLiteral("JZKILL");
    s.settlementBusinessNo = QStringLiteral("JS%1").arg(doc);
    s.total = total;
    s.selfPay = Money::parse(QStringLiteral("10"));
    s.fund = total - s.selfPay;
    w->SetSchemeSettlement(s);
    DialogHook::pushDriver([](QWidget* d) {
        if (auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(d)) {
            DialogHook::pushAnswer(true);  // "确认合计实收..."
            pay->BtnConfirm->click();
        } else if (auto* dlg = qobject_cast<QDialog*>(d)) {
            dlg->reject();
        }
    });
    if (beforeF12) beforeF12();
    pressF12AndClose(w);
    DialogHook::clear();
}

QString registrationOf(const QString& flow) {
    return flow == QLatin1String("insured") ? QStringLiteral("000000098832") : QStringLiteral("000000098831");
}

// Runs in the child process only: the flow on the parent's kill database, ended by SIGKILL once the
// server has answered the desk's exchange number KAVREL_KILL_AT (0: the whole flow), or, with
// KAVREL_KILL_AT -1, as soon as its insurance request has gone out. Every exchange is journaled
// with the statements the server ran in it.
TEST(FeeChargeKill, Child) {
    const QString flow = qEnvironmentVariable("KAVREL_KILL_FLOW");
    if (flow.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    const int killAt = qEnvironmentVariableIntValue("KAVREL_KILL_AT");
    QFile journal(qEnvironmentVariable("KAVREL_KILL_JOURNAL"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    DbParams p = adminParams(qEnvironmentVariable("KAVREL_KILL_DB"));
    p.applicationName = QStringLiteral("kavrel-kill-desk");
    TfrmDB db;
    db.ConnectMain(p);
    const QString folder = qEnvironmentVariable("KAVREL_KILL_FOLDER");
    Desk desk(folder, qEnvironmentVariableIntValue("KAVREL_KILL_DESK"));
    if (flow == QLatin1String("deferred")) LoadedParameters.MZSF_FYBXJJZYXQC = "G";
    // Where the server's log begins for each session: statements after these marks are the desk's.
    db.DBShort.execute(QStringLiteral("select 'kavrel-kill-start'"));
    db.DBHis.execute(QStringLiteral("select 'kavrel-kill-start'"));
    journal.write(
        QStringLiteral("pids %1 %2\n").arg(db.DBHis.backendPid()).arg(db.DBShort.backendPid()).toUtf8());
    int trips = 0, statements = 0;
    // whether the exchange's unit has written before it (a procedure call counts as a write)
    auto written = [](const DbConnection& c) {
        if (c.unitWroteByClient()) return true;
        for (const QString& text : c.unitStatements()) {
            const QString t = text.trimmed().left(6).toLower();
            if (t.startsWith(u"call") || t.startsWith(u"insert") || t.startsWith(u"update") ||
                t.startsWith(u"delete"))
                return true;
        }
        return false;
    };
    DbConnection::SetRoundTripObserver([&](const DbConnection& c, int n) {
        ++trips;
        statements += n;
        journal.write(QStringLiteral("%1 %2 %3 %4\n")
                          .arg(trips)
                          .arg(statements)
                          .arg(c.connectionName(), written(c) ? QStringLiteral("w") : QStringLiteral("r"))
                          .toUtf8());
        if (trips == killAt) std::raise(SIGKILL);
    });
    db.DBHis.rollback();  // the mark's unit: the desk's first exchange
    // A window nothing drives is noted and closed, so the desk never waits for a person; with
    // KAVREL_KILL_AT -1 the desk dies once its request lies in the folder or has been answered.
    QTimer guard;
    QPointer<QWidget> seen;
    int looks = 0;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (killAt < 0) {
            const QDir d(folder);
            if (!d.entryList({"request.txt", "reply.txt"}, QDir::Files).isEmpty()) {
                journal.write("request out\n");
                std::raise(SIGKILL);
            }
        }
        QWidget* m = QApplication::activeModalWidget();
        if (m != seen) {
            seen = m;
            looks = 0;
            return;
        }
        if (m && ++looks == 600) {
            journal.write(QStringLiteral("stuck %1 %2\n")
                              .arg(QString::fromLatin1(m->metaObject()->className()), m->windowTitle())
                              .toUtf8());
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            else
                m->close();
        }
    });
    guard.start(5);
    QStringList shown;
    if (flow == QLatin1String("scheme"))
        schemeCharge(qEnvironmentVariable("KAVREL_KILL_DOC").toLongLong(), [&] { journal.write("f12\n"); });
    else
        chargeVisit(
            registrationOf(flow), true, [&] { journal.write("f12\n"); }, &shown);
    guard.stop();
    DbConnection::SetRoundTripObserver({});
    for (const QString& x : shown)
        journal.write((QStringLiteral("shown ") + QString(x).replace(u'\n', u' ') + u'\n').toUtf8());
    journal.write("done\n");
}

// One run of the child: its journal and how it ended.
struct ChildRun {
    bool killed = false, done = false, requestOut = false;
    QString output;
    QList<int> pids;
    int f12 = 0;                 // exchanges before F12
    QList<int> statementsAfter;  // [k-1]: statements the server ran up to exchange k
    QStringList connections;     // [k-1]: the connection of exchange k
    QList<bool> inWrittenUnit;   // [k-1]: exchange k came after a write of its unit
    QStringList stuck;           // windows nothing drove
    QStringList shown;           // what the desk was shown, when it came to the end
    int trips() const { return static_cast<int>(statementsAfter.size()); }
};

// What a kill left of the charge, in the order a charge comes about.
enum class Left { None, Charged, Paid };
const char* leftName(Left l) { return l == Left::None ? "nothing" : l == Left::Charged ? "charged" : "paid"; }

QString gbkLedger(const QString& folder) {
    return readGbkLines(QDir(folder).filePath(QStringLiteral("yysfjk-sim-ledger.txt"))).join(u'\n');
}

class FeeChargeKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        killDatabase();
        check_ = std::make_unique<DbConnection>(QStringLiteral("kill-check"), DbConnection::Mode::AutoCommit);
        check_->open(adminParams(g_killDb));
        folder_ = QDir(tmp_.path()).filePath(QStringLiteral("YBJK"));
        QDir().mkpath(folder_);
        // the scheme answers for this patient's card
        QFile f(QDir(folder_).filePath(QStringLiteral("yysfjk-sim.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[scenario]\nmode=normal\n[values]\ncardno=YB98832\nid0000=440100196208020832\n");
        f.close();
        reset();
    }
    void TearDown() override {
        reset();
        check_.reset();
    }
    static void TearDownTestSuite() { dropKillDatabase(); }

    void exec(const QString& sql) { check_->execute(sql, {}, false); }
    QString scalar(const QString& sql) {
        DbResult r = check_->execute(sql, {}, true);
        if (r.rows.isEmpty() || r.rows.first().isEmpty()) return QString();
        return DbField(r.rows.first().first(), r.numericColumn.value(0)).AsString();
    }
    void reset() {
        exec(QString::fromUtf8(kReset));
        QDir d(folder_);
        for (const QString& f : d.entryList({"request*.txt", "reply.txt", "request_ycjl*.ini"}, QDir::Files))
            d.remove(f);
    }

    ChildRun runChild(const QString& flow, int killAt) {
        ChildRun run;
        const QString journal = QDir(tmp_.path()).filePath(QStringLiteral("journal.txt"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KAVREL_KILL_FLOW", flow);
        env.insert("KAVREL_KILL_AT", QString::number(killAt));
        env.insert("KAVREL_KILL_DB", g_killDb);
        env.insert("KAVREL_KILL_JOURNAL", journal);
        env.insert("KAVREL_KILL_FOLDER", folder_);
        env.insert("KAVREL_KILL_DESK", QString::number(++desks_));
        env.insert("KAVREL_KILL_DOC", QString::number(killDoc_));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FeeChargeKill.Child"});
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
                if (w[0] == u"pids")
                    run.pids = {w.value(1).toInt(), w.value(2).toInt()};
                else if (w[0] == u"f12")
                    run.f12 = run.trips();
                else if (w[0] == u"done")
                    run.done = true;
                else if (w[0] == u"request")
                    run.requestOut = true;
                else if (w[0] == u"stuck")
                    run.stuck << line;
                else if (w[0] == u"shown")
                    run.shown << line.mid(6);
                else {
                    run.statementsAfter << w.value(1).toInt();
                    run.connections << w.value(2);
                    run.inWrittenUnit << (w.value(3) == u"w");
                }
            }
        }
        return run;
    }

    // The statements the server logged for the desk's sessions after their start marks, and
    // whether one of them failed.
    int loggedStatements(const QList<int>& pids, bool* failed = nullptr) {
        QFile f(serverLog());
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no server log at " << serverLog().toStdString();
            return -1;
        }
        f.seek(logOffset_);
        const QList<QByteArray> lines = f.readAll().split('\n');
        int n = 0;
        for (int pid : pids) {
            const QByteArray tag = " [" + QByteArray::number(pid) + "] ";
            bool started = false;
            for (const QByteArray& line : lines) {
                const qsizetype at = line.indexOf(tag);
                if (at < 0) continue;
                const QByteArray rest = line.mid(at + tag.size());
                if (!started) {
                    started = rest.startsWith("LOG:  ") && rest.contains("kavrel-kill-start");
                    continue;
                }
                if (rest.startsWith("LOG:  statement: ") || rest.startsWith("LOG:  execute ")) ++n;
                if (failed && rest.startsWith("ERROR:  ")) *failed = true;
            }
        }
        return n;
    }
    void markLog() {
        QFile f(serverLog());
        logOffset_ = f.exists() ? f.size() : 0;
    }

    // Waits until the dead desk's sessions and their locks have left the server.
    bool sessionsGone(const QList<int>& pids) {
        return killdb::SessionsGone([this](const QString& sql) { return scalar(sql); }, pids);
    }

    // What is left of the flow's charge; a partial unit fails the test where it is found.
    Left chargeLeft(const QString& flow, const std::string& at) {
        const bool insured = flow == QLatin1String("insured");
        const QString pat = QString::number(insured ? kInsuredPatient : kCashPatient);
        const QString rx = QString::number(insured ? kInsuredRx : kCashRx);
        const QString mine = QStringLiteral("BRID00 = %1").arg(pat);
        // nothing of any charge hangs loose
        EXPECT_EQ(scalar("select count(*) from SF_FYMX00 m where not exists (select 1 from SF_BRFY00 f where "
                         "f.DJH000 = m.DJH000)"),
                  "0")
            << at;
        EXPECT_EQ(scalar("select count(*) from SF_JZMX00 m where not exists (select 1 from SF_JZB000 j where "
                         "j.JZDH00 = m.JZDH00)"),
                  "0")
            << at;
        EXPECT_EQ(scalar("select count(*) from SF_YBSF00 m where not exists (select 1 from SF_JZB000 j where "
                         "j.JZDH00 = m.JZDH00)"),
                  "0")
            << at;
        EXPECT_EQ(scalar("select count(*) from SF_PJSYMX m where not exists (select 1 from SF_PJSYQK q where "
                         "q.PJH000 = m.PJH000)"),
                  "0")
            << at;
        // the prepayment account moves only by its own records
        EXPECT_EQ(scalar("select count(*) from SF_BRZHXX a where a.BRID00 = 98831 and a.JFLBID = 1 and "
                         "a.ZYE000 <> 300 + "
                         "coalesce((select sum(JFJE00) from SF_BRJFB0 b where b.BRID00 = a.BRID00 and "
                         "b.JFLBID = 1), 0)"),
                  "0")
            << at;
        const QString headers =
            scalar("select count(*) from SF_BRFY00 where " + mine + " and DJH000 <> 7988301");
        const QString rxDoc = scalar("select DJH000 from YF_MZCF00 where CFLSH0 = " + rx);
        const QString regFee = scalar("select JZDH00 from SF_BRFY00 where DJH000 = 7988301");
        const QString book = scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1");
        if (headers == u"0") {
            const QString rest = scalar("select concat((select count(*) from SF_JZB000 where " + mine +
                                        "), '/', (select count(*) from SF_BRJFB0 where " + mine +
                                        "), '/', (select count(*) from SF_PJSYQK where " + mine + "))");
            EXPECT_EQ(rest, "0/0/0") << at << ": settlement, payment, invoice without the fee document";
            EXPECT_EQ(rxDoc, "0") << at << ": the prescription is not charged";
            EXPECT_EQ(regFee, "0") << at << ": the registration fee is not settled";
            EXPECT_EQ(book, kBookStart) << at << ": no invoice number is used";
            return Left::None;
        }
        EXPECT_EQ(headers, "1") << at;
        const QString doc = scalar("select DJH000 from SF_BRFY00 where " + mine + " and DJH000 <> 7988301");
        const QString j = scalar("select JZDH00 from SF_BRFY00 where DJH000 = " + doc);
        EXPECT_NE(j, "0") << at << ": a cash charge is settled with its document";
        EXPECT_EQ(scalar("select count(*) from SF_JZB000 where " + mine), "1") << at;
        EXPECT_EQ(rxDoc, doc) << at << ": the prescription is charged under the document";
        EXPECT_EQ(scalar("select SFXJJZ from YF_MZCF00 where CFLSH0 = " + rx), "0") << at;
        if (!insured) {
            EXPECT_EQ(regFee, j) << at << ": the registration fee is settled with it";
        }
        // one total throughout: the lines, the settlement, its detail, its invoice
        const QString totals = scalar(
            "select concat((select sum(m.HJJE00) from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000 "
            "where f.JZDH00 = j.JZDH00), '|',"
            " j.HJJE00, '|', (select sum(XMJE00) from SF_JZMX00 x where x.JZDH00 = j.JZDH00), '|', q.BRZJE0, "
            "'|', q.PJXH00, '|',"
            " (select sum(JFJE00) from SF_BRJFB0 b where b.DJH000 = j.JFDJH0), '|', j.ZFJE00) "
            "from SF_JZB000 j join SF_PJSYQK q on q.PJH000 = j.PJH000 where j.JZDH00 = " +
            j);
        const QStringList t = totals.split(u'|');
        EXPECT_EQ(t.size(), 7) << at << ": " << totals.toStdString();
        if (t.size() == 7) {
            EXPECT_TRUE(t[0] == t[1] && t[1] == t[2] && t[2] == t[3]) << at << ": " << totals.toStdString();
            EXPECT_EQ(t[4], kBookStart) << at << ": the invoice took the book's number";
            EXPECT_EQ(t[5], t[6]) << at << ": the payment lines hold the cash due";
        }
        EXPECT_EQ(book, QStringLiteral("%1").arg(QString::fromLatin1(kBookStart).toInt() + 1)) << at;
        if (insured) {
            const QString yb = scalar("select YBDJH0 from SF_JZB000 where JZDH00 = " + j);
            EXPECT_NE(yb, "0") << at;
            EXPECT_EQ(scalar("select YBDJH0 from SF_YBSF00 where JZDH00 = " + j), yb)
                << at << ": the insurance result is kept";
        }
        return scalar(
                   "select ZFDJBZ from SF_BRJFB0 where XH0000 = 1 and DJH000 = (select JFDJH0 from SF_JZB000 "
                   "where JZDH00 = " +
                   j + ")") == u"1"
                   ? Left::Paid
                   : Left::Charged;
    }

    // The next desk may take the prescription when the dead desk had it: its lock counts free.
    // True when the dead desk held it.
    bool lockFreeForTheNextDesk(const QString& flow, const ChildRun& run, const std::string& at) {
        const QString rx = QString::number(flow == QLatin1String("insured") ? kInsuredRx : kCashRx);
        const bool held = scalar("select count(*) from YF_MZCF00 where CFLSH0 = " + rx +
                                 " and SFXJJZ = '1' and SDPID0 in (" + QString::number(run.pids.value(0)) +
                                 ", " + QString::number(run.pids.value(1)) + ")") == u"1";
        if (scalar("select DJH000 from YF_MZCF00 where CFLSH0 = " + rx) != u"0") return held;
        EXPECT_EQ(scalar("select count(*) from SF_YF_MZCF00_SD(array[" + rx +
                         "]::numeric[], '1', 999999, 99, 'next desk')"),
                  "0")
            << at << ": another live desk holds the prescription";
        EXPECT_EQ(scalar("select SDRZH0 from YF_MZCF00 where CFLSH0 = " + rx), "999999") << at;
        exec("select * from SF_YF_MZCF00_SD(array[" + rx + "]::numeric[], '0', 999999, 99, '')");
        return held;
    }

    // The next F12 on the insured patient, at the same workstation: it settles what the dead desk
    // left open with the scheme, then charges the visit whole.
    void nextInsuredF12(Left before, const std::string& at) {
        // what the dead desk left open with the scheme
        const QString open = scalar(
            "select string_agg(case when JSZT00 = '0' then 'sent' when exists (select 1 from SF_JZB000 j "
            "where j.YBDJH0 = r.YBDJH0) "
            "then 'settled and committed' else 'settled' end, ',') from BM_YBJS00 r where CLZT00 = '0'");
        const bool record = QFile::exists(QDir(folder_).filePath(QStringLiteral("request_ycjl.ini")));
        TfrmDB db;
        db.ConnectMain(adminParams(g_killDb));
        {
            Desk desk(folder_, 999998);
            DialogHook::clear();
            QStringList shown;
            // what the dead desk charged is charged: the cashier types nothing more
            chargeVisit(registrationOf(QStringLiteral("insured")), before == Left::None, {}, &shown);
            // a charge the dead desk never committed is made whole now; a committed one stays as it was
            EXPECT_EQ(chargeLeft(QStringLiteral("insured"), at + " after the next F12"),
                      before == Left::None ? Left::Paid : before)
                << at << ": " << shown.join(" / ").toStdString();
            // the cashier is asked to have the scheme refund only what the hospital does not hold
            if (before != Left::None) {
                for (const QString& x : shown)
                    EXPECT_FALSE(x.contains(QStringLiteral("请确认医保端已退该费用")))
                        << at << ": " << x.toStdString();
            }
        }
        db.DisconnectAll();
        const QString how = scalar(
            "select string_agg(case when JSZT00 = '3' then 'reversed' when CLZT00 = '2' then 'left to the "
            "scheme''s client' "
            "when JSZT00 = '1' and CLZT00 = '1' then 'closed' else concat(JSZT00, CLZT00) end, ',' order by "
            "ID0000) "
            "from BM_YBJS00");
        resolved_[open + (record ? " with its record" : "") + " -> " + how.section(u',', 0, 0)]++;
    }

    // Every charge the scheme booked is either the hospital's committed settlement or reversed.
    void schemeMatchesHospital(const QString& ledgerBefore, const std::string& at) {
        const QStringList now = gbkLedger(folder_).split(u'\n', Qt::SkipEmptyParts);
        const qsizetype from = ledgerBefore.split(u'\n', Qt::SkipEmptyParts).size();
        for (qsizetype i = from; i < now.size(); ++i) {
            const QStringList w = now[i].split(u' ');
            if (w.value(0) != u"charge") continue;
            const QString doc = w.value(1);
            const bool reversed = now.mid(i + 1).contains(QStringLiteral("reverse ") + doc);
            const bool kept = scalar("select count(*) from SF_JZB000 where YBDJH0 = '" + doc + "'") == u"1";
            EXPECT_NE(reversed, kept)
                << at << ": the scheme's charge " << doc.toStdString()
                << (reversed ? " is reversed and kept" : " is neither kept nor reversed");
        }
        EXPECT_EQ(scalar("select count(*) from BM_YBJS00 where CLZT00 = '0'"), "0")
            << at << ": an exchange is left open";
    }

    // Runs the flow once whole, then kills it after each chosen exchange; returns the number of
    // kill points.
    int killEverywhere(const QString& flow) {
        reset();
        markLog();
        const ChildRun whole = runChild(flow, 0);
        EXPECT_TRUE(whole.done && !whole.killed) << whole.output.toStdString();
        EXPECT_TRUE(whole.stuck.isEmpty()) << whole.stuck.join(" / ").toStdString();
        if (!whole.done || whole.trips() == 0) return 0;
        bool failed = false;
        EXPECT_EQ(loggedStatements(whole.pids, &failed), whole.statementsAfter.last())
            << "the server logged what the desk sent";
        EXPECT_FALSE(failed) << "a statement of the round failed";
        EXPECT_EQ(chargeLeft(flow, flow.toStdString() + " whole"), Left::Paid)
            << whole.shown.join(" / ").toStdString();
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = "
                                        "m.DJH000 where f.BRID00 = %1 "
                                        "and m.XMMC00 = '胸部正位片'")
                             .arg(flow == QLatin1String("insured") ? kInsuredPatient : kCashPatient)),
                  "1")
            << "the typed item is charged with the prescription";
        // the round as the cashier sees it: the open prescription of yesterday's visit is noted; a
        // visit left with nothing unsettled offers the next patient, an insured one closes at once
        EXPECT_TRUE(whole.shown.contains(QStringLiteral("box|提示|在挂号有效期内该病人还有处方未处理|")) ==
                    (flow != QLatin1String("insured")))
            << whole.shown.join(" / ").toStdString();
        EXPECT_EQ(whole.shown.contains(
                      QStringLiteral("question|提示|病人费用登记成功! 是否继续对其它病人进行收费登记吗?|")),
                  flow != QLatin1String("insured"))
            << whole.shown.join(" / ").toStdString();

        // Every exchange of a unit that writes, from its first write to its commit, every one on the
        // short connection (the prescription lock, the insurance exchange's record), every third
        // read from F12 on and every fifth before.
        QList<int> points;
        for (int k = 1; k <= whole.trips(); ++k) {
            const bool writing = whole.inWrittenUnit[k - 1];
            bool writes =
                false;  // the exchange that wrote: the next one of its connection is in a written unit
            for (int n = k + 1; n <= whole.trips(); ++n)
                if (whole.connections[n - 1] == whole.connections[k - 1]) {
                    writes = !writing && whole.inWrittenUnit[n - 1];
                    break;
                }
            if (writing || writes || whole.connections[k - 1] == QLatin1String("His_DB_Short") ||
                k % (k > whole.f12 ? 3 : 5) == 0)
                points << k;
        }
        if (flow == QLatin1String("insured")) points << -1;
        Left last = Left::None;
        int heldLocks = 0;
        for (int k : points) {
            const std::string at =
                flow.toStdString() + (k < 0 ? std::string(" killed with the request out")
                                            : " killed after exchange " + std::to_string(k));
            reset();
            markLog();
            const QString ledgerBefore = gbkLedger(folder_);
            const ChildRun r = runChild(flow, k);
            if (!r.killed) {
                ADD_FAILURE() << at << ": the desk was not killed\n" << r.output.toStdString();
                continue;
            }
            if (k > 0) {
                // the same exchanges as the whole run, up to the kill
                EXPECT_EQ(r.trips(), k) << at;
                EXPECT_EQ(r.connections, whole.connections.mid(0, k)) << at;
                EXPECT_EQ(r.statementsAfter, whole.statementsAfter.mid(0, k)) << at;
            } else {
                EXPECT_TRUE(r.requestOut) << at;
            }
            EXPECT_TRUE(sessionsGone(r.pids)) << at << ": the dead desk's sessions or locks are still there";
            if (!r.statementsAfter.isEmpty()) {
                EXPECT_EQ(loggedStatements(r.pids), r.statementsAfter.last())
                    << at << ": the server logged what the desk sent before it died";
            }
            heldLocks += lockFreeForTheNextDesk(flow, r, at);
            const Left left = chargeLeft(flow, at);
            if (k > 0) {
                EXPECT_GE(int(left), int(last))
                    << at << ": " << leftName(left) << " after " << leftName(last);
                last = left;
            }
            if (flow == QLatin1String("deferred")) {
                EXPECT_NE(left, Left::Charged)
                    << at << ": the deferred charge is committed only with its payment";
            }
            if (flow == QLatin1String("insured")) {
                if (k < 0) {
                    // the scheme answers the request the dead desk left
                    QElapsedTimer t;
                    t.start();
                    while (!QFile::exists(QDir(folder_).filePath("reply.txt")) && t.elapsed() < 30000)
                        QThread::msleep(10);
                }
                if (scalar("select count(*) from BM_YBJS00 where CLZT00 = '0'") != u"0" ||
                    QFile::exists(QDir(folder_).filePath(QStringLiteral("request_ycjl.ini"))))
                    nextInsuredF12(left, at);
                schemeMatchesHospital(ledgerBefore, at);
            }
        }
        EXPECT_EQ(last, Left::Paid) << flow.toStdString() << ": the last kill point leaves the charge paid";
        std::cout << "[ kill     ] " << flow.toStdString() << ": " << points.size() << " kill points of "
                  << whole.trips() << " exchanges (" << whole.statementsAfter.last()
                  << " statements), the dead desk held the prescription lock at " << heldLocks << std::endl;
        for (const auto& [what, n] : resolved_)
            std::cout << "[ kill     ]   next F12: " << what.toStdString() << " x" << n << std::endl;
        return static_cast<int>(points.size());
    }

    TempFolder tmp_;
    QString folder_;
    std::unique_ptr<DbConnection> check_;
    qint64 logOffset_ = 0;
    int desks_ = 7000;
    std::map<QString, int> resolved_;  // how the next F12 resolved what a kill left
    qint64 killDoc_ = 0;               // the scheme flow's document number, drawn by its submission

    // What a kill left of the scheme charge under killDoc_: nothing, or the charge paid with the
    // scheme's part bound to its settlement (the payment dialog's commit is the only one).
    Left schemeChargeLeft(const QString& settlementsBefore, const std::string& at) {
        const QString doc = QString::number(killDoc_);
        const QString mine = QStringLiteral("BRID00 = %1").arg(kSchemePatient);
        if (scalar("select count(*) from SF_BRFY00 where DJH000 = " + doc) == u"0") {
            EXPECT_EQ(scalar("select count(*) from SF_FYMX00 where DJH000 = " + doc), "0") << at;
            EXPECT_EQ(scalar("select count(*) from SF_JZB000 where " + mine), settlementsBefore) << at;
            return Left::None;
        }
        const QString j = scalar("select JZDH00 from SF_BRFY00 where DJH000 = " + doc);
        EXPECT_EQ(scalar("select concat(HJJE00::text, '|', TCJJZF::text, '|', ZFJE00::text, '|', YBDJH0) from SF_JZB000 "
                         "where JZDH00 = " + j),
                  "45.00|35.00|10.00|JS" + doc)
            << at << ": the scheme's part is bound to the settlement";
        EXPECT_EQ(scalar("select sum(JFJE00)::text from SF_BRJFB0 b join SF_JZB000 s on b.DJH000 = s.JFDJH0 where s.JZDH00 = " + j),
                  "10.00")
            << at;
        return Left::Paid;
    }
};

TEST_F(FeeChargeKillTest, SchemeChargeIsWholeOrNothingAtEveryKill) {
    // 黄广医's charges of earlier runs out (the book starts again at each run, and for the other
    // flows after this one), his prescription free
    static const QString patientRows =
        "delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 = 9854 and DJH000 <> 9854900);"
        "delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 = 9854);"
        "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 = 9854);"
        "delete from SF_PJSYQK where BRID00 = 9854; delete from SF_JZB000 where BRID00 = 9854;"
        "delete from SF_BRJFB0 where BRID00 = 9854; delete from SF_BRFY00 where BRID00 = 9854 and DJH000 <> 9854900;"
        "update YF_MZCF00 set SFXJJZ = '0', SDRZH0 = null, SDCKID = null, SDGZZ0 = null, SDPID0 = null, "
        "SDKSSJ = null where CFLSH0 = 9854101";
    const std::function<void(const QString&)> run = [this](const QString& sql) { exec(sql); };
    schemebinds::Install(run);
    struct Removed {
        std::function<void(const QString&)> run;
        ~Removed() {
            run(patientRows);
            schemebinds::Remove(run);
        }
    } removed{run};
    auto next = [&] {
        reset();
        exec(patientRows);
        killDoc_ = scalar("select nextval('SQ_SF_BRJFB0_DJH000')").toLongLong();
        return scalar(QStringLiteral("select count(*) from SF_JZB000 where BRID00 = %1").arg(kSchemePatient));
    };
    QString before = next();
    const ChildRun whole = runChild(QStringLiteral("scheme"), 0);
    ASSERT_TRUE(whole.done && !whole.killed) << whole.output.toStdString();
    EXPECT_TRUE(whole.stuck.isEmpty()) << whole.stuck.join(" / ").toStdString();
    EXPECT_EQ(schemeChargeLeft(before, "scheme whole"), Left::Paid) << whole.output.toStdString();
    int points = 0;
    Left last = Left::None;
    // every exchange from F12 on
    for (int k = whole.f12 + 1; k <= whole.trips(); ++k) {
        const std::string at = "scheme killed after exchange " + std::to_string(k);
        before = next();
        const ChildRun r = runChild(QStringLiteral("scheme"), k);
        if (!r.killed) {
            ADD_FAILURE() << at << ": the desk was not killed\n" << r.output.toStdString();
            continue;
        }
        ++points;
        EXPECT_TRUE(sessionsGone(r.pids)) << at << ": the dead desk's sessions or locks are still there";
        const Left left = schemeChargeLeft(before, at);
        EXPECT_GE(int(left), int(last)) << at << ": " << leftName(left) << " after " << leftName(last);
        last = left;
    }
    EXPECT_EQ(last, Left::Paid) << "the last kill point leaves the charge paid";
    EXPECT_GT(points, 2);
    std::cout << "[ kill     ] scheme: " << points << " kill points of " << whole.trips() << " exchanges (F12 at "
              << whole.f12 << "), the last one leaving " << leftName(last) << std::endl;
}

TEST_F(FeeChargeKillTest, CashChargeIsWholeOrNothingAtEveryKill) {
    EXPECT_GT(killEverywhere(QStringLiteral("cash")), 10);
}

TEST_F(FeeChargeKillTest, DeferredChargeIsCommittedOnlyWithItsPayment) {
    EXPECT_GT(killEverywhere(QStringLiteral("deferred")), 10);
}

TEST_F(FeeChargeKillTest, InsuredChargeLeftWithTheSchemeIsResolvedByTheNextF12) {
    Sim sim(folder_);
    ASSERT_TRUE(sim.started());
    EXPECT_GT(killEverywhere(QStringLiteral("insured")), 10);
}

}  // namespace test_feechargekill
