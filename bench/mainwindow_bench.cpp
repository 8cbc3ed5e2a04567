// The main window's set-up after an accepted login: the time until the window is usable (shown,
// rights applied, set-up checks done) and the statements the set-up sends to the server.
// Without --server it uses the server of the Login.INI next to the program (the local demo
// database), as the cluster's administrator "postgres" unless --user names another account.
//   QT_QPA_PLATFORM=offscreen build/bin/mainwindow_bench [--rounds N] [--server host:port/db] [--user U]
#include "foundation/db/datamodule.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "shell/loginini.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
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
    ReadLoginIni();
    DbParams p = DbParams::fromServerName(LoginIniSettings.ServerName);
    p.user = QStringLiteral("postgres");
    if (int i = args.indexOf("--server"); i > 0 && i + 1 < args.size()) p = DbParams::fromServerName(args[i + 1], p);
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

    std::printf("%-12s %10s %10s %10s %12s\n", "operator", "median ms", "min ms", "max ms", "statements");
    for (const Operator op : {Operator{0, "operator 0"}, Operator{1, "cashier"}, Operator{4, "card clerk"}}) {
        LoginSession.OperatorId = op.id;
        std::vector<double> ms;
        quint64 statements = 0;
        for (int r = 0; r < rounds; ++r) {
            DialogHook::clear();
            const quint64 before = DbConnection::StatementCount();
            QElapsedTimer t;
            t.start();
            auto* w = new TfrmMain;
            w->show();
            QApplication::processEvents();
            ms.push_back(t.nsecsElapsed() / 1e6);
            statements = DbConnection::StatementCount() - before;
            delete w;
            ExecSql("RollBack");
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-12s %10.1f %10.1f %10.1f %12llu\n", op.name, ms[ms.size() / 2], ms.front(), ms.back(),
                    static_cast<unsigned long long>(statements));
    }
    return 0;
}
