// Prints the data module's per-statement cost against bare QtSql on the same connection, and the
// time from process start to the first window (the login window).
//   kavrel_bench [--rounds N]
// It starts a throw-away cluster of its own with a database made from database/ (never the demo
// database) and a program folder of its own for the start-up runs, and removes both afterwards.
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "shell/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <libpq-fe.h>
#include <unistd.h>

namespace {

struct Figure {
    double a, b, ratio;
};

// Mean cost of one call of `a` and of `b`, measured in alternating chunks of 100 inside an open
// unit that is rolled back between chunks, so neither side pays for row versions the other left.
// The ratio is the median of the chunk pairs' ratios: a load spike on a shared machine moves one
// pair, not the figure.
Figure perCallMicros(int rounds, const std::function<void()>& a, const std::function<void()>& b) {
    qint64 ta = 0, tb = 0;
    int done = 0;
    QList<double> ratios;
    for (int warm = 0; warm < 20; ++warm) a(), b();
    ExecSql("RollBack");
    while (done < rounds) {
        const int n = std::min(100, rounds - done);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) a();
        const qint64 ca = t.nsecsElapsed();
        ExecSql("RollBack");
        t.restart();
        for (int i = 0; i < n; ++i) b();
        const qint64 cb = t.nsecsElapsed();
        ExecSql("RollBack");
        ta += ca;
        tb += cb;
        ratios << static_cast<double>(ca) / static_cast<double>(cb);
        done += n;
    }
    std::sort(ratios.begin(), ratios.end());
    return {ta / 1000.0 / rounds, tb / 1000.0 / rounds, ratios[ratios.size() / 2]};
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

// The figure counts only a start that reached the login window (not a message box in its place).
int startupChild(const QString& programFolder) {
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) {
                if (w->inherits("TfrmLogin") || w->inherits("TfrmMain"))
                    std::printf("%.1f\n", msSinceProcessStart());
                else
                    std::printf("not the login window: %s \"%s\"\n", w->metaObject()->className(),
                                qPrintable(w->windowTitle()));
                break;
            }
        // Ends at once: closing the login window would ask its closing question and wait.
        std::fflush(stdout);
        std::_Exit(0);
    });
    return StartProgramIn(programFolder);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitApplicationDefaults();
    QStringList args = app.arguments();
    if (int i = args.indexOf("--startup-child"); i > 0 && i + 1 < args.size()) return startupChild(args[i + 1]);

    int rounds = 2000;
    if (int i = args.indexOf("--rounds"); i > 0 && i + 1 < args.size()) rounds = args[i + 1].toInt();

    // A cluster, a database and a program folder of the benchmark's own.
    BenchCluster cluster(QStringLiteral("kv_bench"), 54338, true);
    if (!cluster.ok()) return 1;
    const QString program = cluster.work() + "/program", runtime = cluster.work() + "/run";
    QDir().mkpath(program);
    QDir().mkpath(runtime);
    const QString serverName = cluster.serverName();
    {
        QFile ini(program + "/Login.INI");
        if (!ini.open(QIODevice::WriteOnly)) return 1;
        ini.write(QStringLiteral("[MAIN]\r\nSERVERNAME=%1\r\nUSERNAME=postgres\r\n").arg(serverName).toUtf8());
    }
    DbParams p = DbParams::fromServerName(serverName);
    p.user = QStringLiteral("postgres");

    TfrmDB dm;
    try {
        dm.ConnectMain(p);
        ExecSql("create table kv_bench (id integer primary key, name varchar(20))");
        ExecSql(
            "create procedure kv_bench_proc(as_name text, inout as_yhmsg0 text, inout as_sysmsg text) "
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
    const Figure execSql = perCallMicros(rounds, [&] { ExecSql(update); },
                                             bare([&] { QSqlQuery(raw).exec(update); }));

    DbQuery& q = dm.qryGeneral;
    const QString select = "select name from kv_bench where id = :id";
    auto ours = [&] {
        q.SetSql(select);
        q.Bind("id", 1);
        q.Open();
    };
    // The bare statement prepared once and run again with its value bound, as a program that keeps
    // its statement would; and the same through libpq itself on the same connection.
    QSqlQuery kept(raw);
    kept.prepare(select);
    const Figure bound = perCallMicros(rounds, ours, bare([&] {
                                           kept.bindValue(":id", 1);
                                           kept.exec();
                                           kept.next();
                                       }));
    const QVariant handle = raw.driver()->handle();
    PGconn* conn = handle.isValid() ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
    if (!conn) {
        std::fprintf(stderr, "no libpq connection behind the driver\n");
        return 1;
    }
    PQclear(PQprepare(conn, "kv_bench_sel", "select name from kv_bench where id = $1", 1, nullptr));
    const Figure boundPq = perCallMicros(rounds, ours, bare([&] {
                                             const char* values[1] = {"1"};
                                             PGresult* r = PQexecPrepared(conn, "kv_bench_sel", 1, values, nullptr, nullptr, 0);
                                             if (PQntuples(r) > 0) (void)PQgetvalue(r, 0, 0);
                                             PQclear(r);
                                         }));

    const Figure proc = perCallMicros(
        rounds,
        [&] {
            StoredProc sp("kv_bench_proc");
            sp.In("as_name", "x").Messages();
            dm.ExecProc(sp);
        },
        bare([&] { QSqlQuery(raw).exec("CALL kv_bench_proc('x', NULL, NULL)"); }));

    std::printf("statements per figure: %d\n", rounds);
    std::printf("ExecSql                 %8.1f us   bare QtSql %8.1f us   ratio %.2f\n", execSql.a, execSql.b, execSql.ratio);
    std::printf("bound select (qryGeneral)%7.1f us   QtSql prepared once %8.1f us   ratio %.2f\n", bound.a, bound.b,
                bound.ratio);
    std::printf("bound select (qryGeneral)%7.1f us   PQexecPrepared %8.1f us   ratio %.2f\n", boundPq.a, boundPq.b,
                boundPq.ratio);
    std::printf("stored procedure call   %8.1f us   bare QtSql %8.1f us   ratio %.2f\n", proc.a, proc.b, proc.ratio);
    // the ratio printed above, the median of the chunk pairs, not the one of the means
    tableRow(QStringLiteral("ExecSql vs bare QtSql"), execSql.a, execSql.b, "us", execSql.ratio);
    tableRow(QStringLiteral("bound select vs QtSql prepared once"), bound.a, bound.b, "us", bound.ratio);
    tableRow(QStringLiteral("bound select vs PQexecPrepared"), boundPq.a, boundPq.b, "us", boundPq.ratio);
    tableRow(QStringLiteral("stored procedure call vs bare QtSql"), proc.a, proc.b, "us", proc.ratio);

    kept = QSqlQuery();  // its statement goes before its connection
    dm.DisconnectAll();
    QList<double> starts;
    for (int i = 0; i < 5; ++i) {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({"--startup-child", program});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A runtime folder of its own: a Kavrel open on this desk does not answer for the runs.
        env.insert("XDG_RUNTIME_DIR", runtime);
        child.setProcessEnvironment(env);
        child.start();
        child.waitForFinished(30000);
        bool ok = false;
        const QString out = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        double ms = out.toDouble(&ok);
        if (ok)
            starts << ms;
        else if (!out.isEmpty())
            std::printf("start-up run: %s\n", qPrintable(out));
    }
    if (starts.isEmpty()) {
        std::printf("process start to login window: no login window\n");
    } else {
        std::sort(starts.begin(), starts.end());
        std::printf("process start to login window: median %.0f ms (min %.0f, max %.0f, %lld runs)\n",
                    starts[starts.size() / 2], starts.first(), starts.last(), static_cast<long long>(starts.size()));
        tableRow(QStringLiteral("process start to login window (median)"), starts[starts.size() / 2], -1, "ms");
    }
    return benchExit();
}
