// Prints the data module's per-statement cost against bare QtSql on the same connection, and the
// time from process start to the first window.
//   kavrel_bench [--server host:port/db] [--user name] [--rounds N]
// Without --server it uses the Login.INI next to the program (the local demo database).
#include "foundation/db/datamodule.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "shell/loginini.h"
#include "shell/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Mean cost of one call of `a` and of `b`, measured in alternating chunks of 100 inside an open
// unit that is rolled back between chunks, so neither side pays for row versions the other left.
std::pair<double, double> perCallMicros(int rounds, const std::function<void()>& a, const std::function<void()>& b) {
    qint64 ta = 0, tb = 0;
    int done = 0;
    for (int warm = 0; warm < 20; ++warm) a(), b();
    ExecSql("RollBack");
    while (done < rounds) {
        const int n = std::min(100, rounds - done);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) a();
        ta += t.nsecsElapsed();
        ExecSql("RollBack");
        t.restart();
        for (int i = 0; i < n; ++i) b();
        tb += t.nsecsElapsed();
        ExecSql("RollBack");
        done += n;
    }
    return {ta / 1000.0 / rounds, tb / 1000.0 / rounds};
}

// Milliseconds since this process was started by the kernel.
double msSinceProcessStart() {
    QFile stat("/proc/self/stat"), uptime("/proc/uptime");
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) return -1;
    QByteArray s = stat.readAll();
    QList<QByteArray> f = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double startTicks = f.value(19).toDouble();  // field 22 of the full line
    const double up = uptime.readAll().split(' ').value(0).toDouble();
    return (up - startTicks / sysconf(_SC_CLK_TCK)) * 1000.0;
}

int startupChild() {
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) {
                std::printf("%.1f\n", msSinceProcessStart());
                std::fflush(stdout);
                break;
            }
        QApplication::closeAllWindows();
    });
    return StartProgram();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitApplicationDefaults();
    QStringList args = app.arguments();
    if (args.contains("--startup-child")) return startupChild();

    int rounds = 2000;
    if (int i = args.indexOf("--rounds"); i > 0 && i + 1 < args.size()) rounds = args[i + 1].toInt();
    SetProgramFolder(QCoreApplication::applicationDirPath());
    ReadLoginIni();
    DbParams p = DbParams::fromServerName(LoginIniSettings.ServerName);
    p.user = LoginIniSettings.UserName;
    if (int i = args.indexOf("--server"); i > 0 && i + 1 < args.size()) p = DbParams::fromServerName(args[i + 1], p);
    if (int i = args.indexOf("--user"); i > 0 && i + 1 < args.size()) p.user = args[i + 1];

    TfrmDB dm;
    try {
        dm.ConnectMain(p);
        ExecSql("create table if not exists kv_bench (id integer primary key, name varchar(20))");
        ExecSql(
            "create or replace procedure kv_bench_proc(as_name text, inout as_yhmsg0 text, inout as_sysmsg text) "
            "language plpgsql as $$ begin as_sysmsg := as_name; end $$");
        ExecSql("Commit");
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
        return 1;
    }
    QSqlDatabase raw = dm.DBHis.raw();
    const QString update = "update kv_bench set name = name where id = 1";

    // Statements inside one open unit, as the windows run them. The bare side opens the unit the
    // same way (BEGIN) so both run inside a transaction.
    ExecSql("insert into kv_bench values (1, 'a') on conflict do nothing");
    ExecSql("Commit");
    auto bare = [&](const std::function<void()>& f) {
        return [&, f] {
            if (!dm.DBHis.inTransaction()) ExecSql("select 1");
            f();
        };
    };
    auto [execSql, bareExec] = perCallMicros(rounds, [&] { ExecSql(update); },
                                             bare([&] { QSqlQuery(raw).exec(update); }));

    DbQuery& q = dm.qryGeneral;
    const QString select = "select name from kv_bench where id = :id";
    auto [bound, bareBound] = perCallMicros(
        rounds,
        [&] {
            q.SetSql(select);
            q.Bind("id", 1);
            q.Open();
        },
        bare([&] {
            QSqlQuery b(raw);
            b.prepare(select);
            b.bindValue(":id", 1);
            b.exec();
            b.next();
        }));

    auto [proc, bareProc] = perCallMicros(
        rounds,
        [&] {
            StoredProc sp("kv_bench_proc");
            sp.In("as_name", "x").Messages();
            dm.ExecProc(sp);
        },
        bare([&] { QSqlQuery(raw).exec("CALL kv_bench_proc('x', NULL, NULL)"); }));

    std::printf("statements per figure: %d\n", rounds);
    std::printf("ExecSql                 %8.1f us   bare QtSql %8.1f us   ratio %.2f\n", execSql, bareExec, execSql / bareExec);
    std::printf("bound select (qryGeneral)%7.1f us   bare QtSql %8.1f us   ratio %.2f\n", bound, bareBound, bound / bareBound);
    std::printf("stored procedure call   %8.1f us   bare QtSql %8.1f us   ratio %.2f\n", proc, bareProc, proc / bareProc);

    dm.DisconnectAll();
    QList<double> starts;
    for (int i = 0; i < 5; ++i) {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({"--startup-child"});
        child.start();
        child.waitForFinished(30000);
        bool ok = false;
        double ms = QString::fromUtf8(child.readAllStandardOutput()).trimmed().toDouble(&ok);
        if (ok) starts << ms;
    }
    if (starts.isEmpty()) {
        std::printf("process start to first window: no window (is the database reachable?)\n");
    } else {
        std::sort(starts.begin(), starts.end());
        std::printf("process start to first window: median %.0f ms (min %.0f, max %.0f, %lld runs)\n",
                    starts[starts.size() / 2], starts.first(), starts.last(), static_cast<long long>(starts.size()));
    }
    return 0;
}
