// The desk as its operator's own login role against the desk as the schema's owner with a password
// (how a workstation connected before operators had roles; both sign in with SCRAM): the login to a
// usable main window (the connections, the password check, the main window's set-up) and one
// 10-line cash charge with its commit, in alternating rounds, the median of each. The goal: each
// within 10 % of the other.
//   QT_QPA_PLATFORM=offscreen build/bin/operatorlogin_bench [--rounds N]
// It makes a throw-away cluster of its own with the demo hospital (benchcluster.h).
#include "benchcharge.h"
#include "benchcluster.h"
#include "benchdesks.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/rolesecret.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/userpassword.h"
#include "shell/credentials.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <vector>

namespace {

const char* const kPassword = "demo1234";

// A usable main window after the login: the main connection opened as `p`, the demo cashier's
// password checked on it, the main window shown.
double loginMs(const DbParams& p) {
    QElapsedTimer t;
    t.start();
    TfrmDB dm;
    dm.ConnectMain(p);
    if (VerifyUserPassword(dm.qryCmd, QStringLiteral("4"), QStringLiteral("DEMO"), QString::fromLatin1(kPassword)) != 1) {
        std::fprintf(stderr, "the demo cashier's password was refused\n");
        return -1;
    }
    LoginSession.OperatorId = 1;
    LoginSession.ParamCache = new Tparameter(LoginSession.SystemCode);
    auto* w = new TfrmMain;
    w->show();
    QApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    delete w;
    ExecSql("RollBack");
    return ms;
}

QString refusal;

// Mean of `rounds` charges saved and committed as `p`.
double chargeMs(const DbParams& p, int rounds) {
    TfrmDB dm;
    dm.ConnectMain(p);
    LoginSession.OperatorId = 1;
    return perRoundMs(rounds, [] {
        const TChargeResult s = SaveChargeOnServer(BenchTenLineCharge(9100, QStringLiteral("登录测"), QStringLiteral("B9100"), 1, QStringLiteral("演示收费员"), 1));
        if (!s.ok) refusal = s.step + QStringLiteral(": ") + s.userMessage;
        ExecSql(QStringLiteral("COMMIT"));
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitApplicationDefaults();
    DialogHook::activate();  // the screen-size notice and other boxes answer themselves
    SetProgramFolder(QCoreApplication::applicationDirPath());
    const int rounds = BenchArg(app.arguments(), "--rounds", 9);

    BenchCluster cluster(QStringLiteral("kv_loginbench"), 54377, true);
    if (!cluster.ok()) return 1;
    // the installation's keys, which the login window's stored password format depends on
    const QString secrets = cluster.work() + QStringLiteral("/Secrets.INI");
    if (QProcess::execute(QCoreApplication::applicationDirPath() + QStringLiteral("/kavrel-credential"),
                          {QStringLiteral("new-secrets"), secrets}) != 0 ||
        !ReadInstallationSecrets(secrets)) {
        std::fprintf(stderr, "no installation keys\n");
        return 1;
    }
    DbParams owner = cluster.params();
    owner.user = QStringLiteral("kv_loginbench_main");
    owner.password = QString::fromLatin1(kPassword);
    const DbParams admin = cluster.params();
    DbParams op = admin;
    op.user = QStringLiteral("kv_loginbench_op1");
    op.password = QString::fromLatin1(kPassword);
    try {
        TfrmDB dm;
        dm.ConnectMain(admin);
        ExecSql(QStringLiteral("call kv_operator_roles_make()"));
        // the old main account: the objects' owner, as the workstation knew its password
        ExecSql(QStringLiteral("create role kv_loginbench_main login superuser password '%1'")
                    .arg(ScramSecret(QString::fromLatin1(kPassword))));
        ExecSql(QStringLiteral("call kv_operator_secret(1, '%1')").arg(ScramSecret(QString::fromLatin1(kPassword))));
        ExecSql(QStringLiteral("update BM_YGBM00 set YHKL00 = '%1' where YGBH00 = 1").arg(HashPassword(1, QString::fromLatin1(kPassword))));
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00)"
                               " values (9100, 'B9100', '登录测', '男', 1, '0')"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }

    std::vector<double> loginOp, loginAdmin, chargeOp, chargeAdmin;
    try {
        loginMs(op), loginMs(owner);  // warm-up
        for (int r = 0; r < rounds; ++r) {
            loginOp.push_back(loginMs(op));
            loginAdmin.push_back(loginMs(owner));
            chargeOp.push_back(chargeMs(op, 20));
            chargeAdmin.push_back(chargeMs(owner, 20));
        }
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    if (!refusal.isEmpty()) std::fprintf(stderr, "refused: %s\n", qPrintable(refusal));
    reportRatio("login to the main window, operator role", benchMedian(loginOp), benchMedian(loginAdmin));
    reportRatio("one 10-line cash charge, operator role", benchMedian(chargeOp), benchMedian(chargeAdmin));
    std::printf("(bare: the same as the owner's account with a password; goal: ratio within 0.90-1.10)\n");
    return benchExit(refusal.isEmpty() ? 0 : 1);
}
