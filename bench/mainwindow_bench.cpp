// The main window's set-up after an accepted login: the time until the window is usable (shown,
// rights applied, set-up checks done) and the round trips of the set-up. Without --server it makes
// a cluster of its own with the demo hospital (benchcluster.h); --server names another database,
// used as the cluster's administrator "postgres" unless --user names another account.
//   QT_QPA_PLATFORM=offscreen build/bin/mainwindow_bench [--rounds N] [--server host:port/db] [--user U]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Operator {
    int id;
    const char* name;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitApplicationDefaults();
    DialogHook::activate();  // the screen-size notice and other boxes answer themselves
    QStringList args = app.arguments();
    int rounds = 20;
    if (int i = args.indexOf("--rounds"); i > 0 && i + 1 < args.size()) rounds = args[i + 1].toInt();
    SetProgramFolder(QCoreApplication::applicationDirPath());
    std::optional<BenchCluster> cluster;
    DbParams p;
    if (int i = args.indexOf("--server"); i > 0 && i + 1 < args.size()) {
        p = DbParams::fromServerName(args[i + 1]);
        p.user = QStringLiteral("postgres");
    } else {
        cluster.emplace(QStringLiteral("kv_mainwindowbench"), 54373, true);
        if (!cluster->ok()) return 1;
        p = cluster->params();
    }
    if (int i = args.indexOf("--user"); i > 0 && i + 1 < args.size()) p.user = args[i + 1];

    TfrmDB dm;
    try {
        dm.ConnectMain(p);
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
        return 1;
    }
    LoginSession.HospitalShortName = "示范一院";
    LoginSession.ParamCache = new Tparameter(LoginSession.SystemCode);

    std::printf("%-12s %10s %10s %10s %12s\n", "operator", "median ms", "min ms", "max ms", "round trips");
    for (const Operator op : {Operator{0, "operator 0"}, Operator{1, "cashier"}, Operator{4, "card clerk"}}) {
        LoginSession.OperatorId = op.id;
        std::vector<double> ms;
        quint64 statements = 0;
        for (int r = 0; r < rounds; ++r) {
            DialogHook::clear();
            RoundTripCounter counter;
            QElapsedTimer t;
            t.start();
            auto* w = new TfrmMain;
            w->show();
            QApplication::processEvents();
            ms.push_back(t.nsecsElapsed() / 1e6);
            statements = counter.trips();
            delete w;
            ExecSql("RollBack");
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-12s %10.1f %10.1f %10.1f %12llu\n", op.name, ms[ms.size() / 2], ms.front(), ms.back(),
                    static_cast<unsigned long long>(statements));
        tableRow(QStringLiteral("main window set-up, %1 (median)").arg(QString::fromUtf8(op.name)), ms[ms.size() / 2], -1, "ms");
        tableRow(QStringLiteral("main window set-up, %1: round trips").arg(QString::fromUtf8(op.name)), double(statements), -1,
                 "round trips");
    }
    return benchExit();
}
