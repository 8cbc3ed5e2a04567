#pragma once
// A workstation set up for the insurance exchange: its own exchange folder, the interface
// program played by yysfjk-sim, and a parameter cache a test fills.
#include "insurance/exchange.h"

#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/messages.h"
#include "shell/credentials.h"
#include "testdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace insurance_fixture {

using testdb::frontDatabase;

// Statements on the front database as its administrator (the settlement client's side, checks).
// A file of the demo's database folder (settings and scenarios of the bridges).
inline QString DemoFile(const QString& name) {
    return QDir(QString::fromLocal8Bit(qgetenv("KAVREL_SOURCE_DIR"))).filePath(QStringLiteral("database/demo/") + name);
}

// The demo's si.ini in `program` (GBK), with each edit's text replaced.
inline void WriteEmployeeSettings(const TempFolder& program, const QList<QPair<QString, QString>>& edits = {}) {
    QFile f(DemoFile(QStringLiteral("si.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = gbk::decode(f.readAll());
    for (const auto& [from, to] : edits) {
        ASSERT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
    }
    program.write(QStringLiteral("si.ini"), gbk::encode(text));
}

// The demo's employee-bridge scenario in `sim` with `extra` after it (a later key of a section wins).
inline void WriteEmployeeScenario(const TempFolder& sim, const QString& extra) {
    QFile f(DemoFile(QStringLiteral("hnhisbridge-sim.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    sim.write(QStringLiteral("hnhisbridge-sim.ini"), f.readAll() + "\n" + extra.toUtf8() + "\n");
}

inline DbConnection& frontAdmin() {
    static DbConnection c(QStringLiteral("front-client"), DbConnection::Mode::AutoCommit);
    if (!c.isOpen()) c.open(testdb::clusterParams(frontDatabase()));
    return c;
}

// The simulator program on one folder, stopped with the test.
class Sim {
public:
    explicit Sim(const QString& folder) {
        proc_.setProgram(QStringLiteral(KAVREL_BIN_DIR "/yysfjk-sim"));
        proc_.setArguments({QStringLiteral("--dir"), folder});
        proc_.start();
        started_ = proc_.waitForStarted(30000);
    }
    ~Sim() {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
    bool started() const { return started_; }

private:
    QProcess proc_;
    bool started_ = false;
};

// Bounded poll until the simulator has finished writing its last answer (its log's last line says
// so); a late reply is read only once it is whole.
inline bool simReplyWritten(const QString& folder, int timeoutMs = 30000) {
    QElapsedTimer waited;
    waited.start();
    do {
        QFile log(QDir(folder).filePath(QStringLiteral("yysfjk-sim.log")));
        if (log.open(QIODevice::ReadOnly) && log.readAll().endsWith(" reply written\n")) return true;
        QTest::qWait(20);
    } while (waited.elapsed() < timeoutMs);
    return false;
}

inline QByteArray gbkLines(const QStringList& lines) {
    QByteArray b;
    for (const QString& l : lines) b += gbk::encode(l) + "\r\n";
    return b;
}

// The program folder of a front-server desk: its ybjklogin.ini names the test cluster's front
// database (account sa), whose password the installation's secrets keep.
inline bool UseFrontServerFolder(TempFolder& folder) {
    SetProgramFolder(folder.path());
    if (!ReadInstallationSecrets(QDir(testdb::clusterDir()).filePath(QStringLiteral("Secrets.INI")))) return false;
    const DbParams p = testdb::params();
    folder.write("ybjklogin.ini", gbkLines({"[MAIN]", QStringLiteral("SERVERNAME=%1:%2").arg(p.host).arg(p.port),
                                           "DBName=" + frontAdmin().params().database, "USERNAME=sa"}));
    return true;
}

// What a front-server desk's test changes of the workstation, put back as it was: the session, the
// program folder, the scrambling settings and the installation's secrets.
class KeptDeskState {
public:
    KeptDeskState()
        : session_(LoginSession), folder_(ProgramFolder()), scramble_(TextScrambleSettings), secrets_(InstallationSecrets) {}
    ~KeptDeskState() {
        LoginSession = session_;
        TextScrambleSettings = scramble_;
        InstallationSecrets = secrets_;
        SetProgramFolder(folder_);
    }
    KeptDeskState(const KeptDeskState&) = delete;
    KeptDeskState& operator=(const KeptDeskState&) = delete;

private:
    TLoginSession session_;
    QString folder_;
    TTextScrambleSettings scramble_;
    TInstallationSecrets secrets_;
};

inline QStringList readGbkLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    QStringList lines = gbk::decode(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

inline QList<DialogHook::Shown> shownOf(const QString& kind) {
    QList<DialogHook::Shown> out;
    for (const DialogHook::Shown& s : DialogHook::shown())
        if (s.kind == kind) out.append(s);
    return out;
}

// The workstation's exchanges go through one folder, the simulator's, with short waits.
inline void UseExchangeFolder(const QString& folder) {
    LoginIniSettings = TLoginIniSettings();
    LoginIniSettings.InsuranceDir = folder;
    LoginIniSettings.RuralCoopDir = folder;
    LoginIniSettings.InsuranceProgram = QStringLiteral("D:\\YBJK\\YYSFJK-SIM.EXE");
    LoginIniSettings.RailwayProgram = QStringLiteral("kavrel-no-such-railway-program");
    LoginIniSettings.ReaderInInterface = QStringLiteral("0");
    LoginIniSettings.InsuranceReaderInInterface = QStringLiteral("1");
    LoginIniSettings.RailwayReaderInInterface = QStringLiteral("0");
    CurrentExchangeDir = folder;
    InsuranceExchangeState = TInsuranceExchangeState();
    InsuranceExchangeState.clear();
    InsuranceProgramFlag = QStringLiteral("N");
    RailwayProgramFlag = QStringLiteral("N");
    // Up to 30 s for the simulator's answer to a card read: the wait ends as soon as it is there.
    InterfaceReplyWait = TInterfaceReplyWait{100, 50, 600, 1};
    InsuranceWaitTimeoutSeconds = 20;
}

// A site without a railway insurance class for the life of the object (the demo holds one).
struct WithoutRailwayClass {
    WithoutRailwayClass() { testdb::exec("update IC_YBBRLB set YBLB00 = 'Z#' where YBLB00 = 'Z'"); }
    ~WithoutRailwayClass() { testdb::exec("update IC_YBBRLB set YBLB00 = 'Z' where YBLB00 = 'Z#'"); }
    WithoutRailwayClass(const WithoutRailwayClass&) = delete;
    WithoutRailwayClass& operator=(const WithoutRailwayClass&) = delete;
};

// What UseExchangeFolder changes, as it was, put back by Restore: the next test program's
// fixture starts from its own folder and waits.
struct KeptExchangeSettings {
    TLoginIniSettings ini = LoginIniSettings;
    QString dir = CurrentExchangeDir;
    TInterfaceReplyWait wait = InterfaceReplyWait;
    int timeout = InsuranceWaitTimeoutSeconds;
    void Restore() const {
        LoginIniSettings = ini;
        CurrentExchangeDir = dir;
        InterfaceReplyWait = wait;
        InsuranceWaitTimeoutSeconds = timeout;
        InsuranceProgramFlag = RailwayProgramFlag = QStringLiteral("N");
        InsuranceExchangeState.clear();
    }
};

class ExchangeTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        folder = QDir(tmp.path()).filePath(QStringLiteral("YBJK"));  // made by the first request
        kept = KeptExchangeSettings();
        UseExchangeFolder(folder);
        savedCache = LoginSession.ParamCache;
        LoginSession.ParamCache = &cache;
        params.clear();
        param("SF_SFXMYBJK", "Y");  // no rural co-operative question unless a test asks for it
        DialogHook::clear();
    }
    void TearDown() override {
        LoginSession.ParamCache = savedCache;
        kept.Restore();
        DialogHook::clear();
        DbTest::TearDown();
    }
    void param(const char* name, const QString& value) {
        params[QLatin1String(name)] = value;
        cache = Tparameter();
        for (auto it = params.cbegin(); it != params.cend(); ++it) cache.append({it.key(), it.value()});
    }
    void scenario(const QString& text) {
        QDir().mkpath(folder);
        QFile f(QDir(folder).filePath(QStringLiteral("yysfjk-sim.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    void writeReply(const QStringList& lines) {
        QDir().mkpath(folder);
        QFile f(QDir(folder).filePath(QStringLiteral("reply.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(gbkLines(lines));
    }
    QString file(const QString& name) const { return QDir(folder).filePath(name); }
    // Lets the reply of a scenario with "hold=release" go (the simulator waits for this file).
    void releaseReply() const {
        QFile f(file(QStringLiteral("release")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    }

    TempFolder tmp;
    QString folder;
    QMap<QString, QString> params;
    Tparameter cache;
    Tparameter* savedCache = nullptr;
    KeptExchangeSettings kept;
};

}  // namespace insurance_fixture
