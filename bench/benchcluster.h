#pragma once
// A throw-away database cluster of a benchmark's own, made with tools/kavrel-db in a temporary
// folder and stopped and removed when the object goes. Benchmarks never touch the demo database.
#include "foundation/db/dbconnection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

// The number after `name` on the command line, or `fallback`.
inline int BenchArg(const QStringList& args, const char* name, int fallback) {
    const int i = args.indexOf(QLatin1String(name));
    return i > 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

class BenchCluster {
public:
    static bool Tool(const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(KAVREL_SOURCE_DIR "/tools/kavrel-db"), args);
        if (!p.waitForFinished(300000) || p.exitCode() != 0) {
            std::fprintf(stderr, "kavrel-db %s failed\n", qPrintable(args.join(u' ')));
            return false;
        }
        return true;
    }

    // Starts the cluster on `port` (socket only) and creates `database` from database/ (with the
    // demo hospital when `demo`). ok() tells whether both worked.
    BenchCluster(const QString& database, int port, bool demo)
        : work_(QDir::tempPath() + QStringLiteral("/kavrel-bench-XXXXXX")), port_(port), database_(database) {
        // The cluster's own account passes through to its folder.
        QFile::setPermissions(work_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ExeGroup | QFile::ExeOther);
        // pg_stat_statements is loaded, tracking nothing until a benchmark asks for its statements
        if (!Tool({QStringLiteral("cluster-start"), dir(), QString::number(port), QStringLiteral("--stats")})) return;
        started_ = true;
        QStringList create{QStringLiteral("create"), database};
        if (demo) create << QStringLiteral("--demo");
        create << QStringLiteral("--host") << socket() << QStringLiteral("--port") << QString::number(port)
               << QStringLiteral("--user") << QStringLiteral("postgres");
        ok_ = Tool(create);
    }
    ~BenchCluster() {
        if (started_) Tool({QStringLiteral("cluster-stop"), dir()});
    }
    BenchCluster(const BenchCluster&) = delete;
    BenchCluster& operator=(const BenchCluster&) = delete;

    bool ok() const { return ok_; }
    QString work() const { return work_.path(); }
    QString dir() const { return work_.path() + QStringLiteral("/pg"); }
    QString socket() const { return dir() + QStringLiteral("/sock"); }
    int port() const { return port_; }
    QString database() const { return database_; }
    // The Login.INI form: "socket:port/database".
    QString serverName() const { return QStringLiteral("%1:%2/%3").arg(socket()).arg(port_).arg(database_); }

    // The cluster's superuser on its socket, as the benchmark's own connections log in.
    DbParams params() const {
        DbParams p = DbParams::fromServerName(serverName());
        p.user = QStringLiteral("postgres");
        return p;
    }

    // A plain QPSQL connection of that login, named `name`, to measure against (invalid when it
    // could not open).
    QSqlDatabase openBare(const QString& name) const {
        const DbParams p = params();
        QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        bare.setHostName(p.host);
        bare.setPort(p.port);
        bare.setDatabaseName(p.database);
        bare.setUserName(p.user);
        if (!bare.open()) return {};
        return bare;
    }

    // pgbench's own tables in the benchmark's database, at `scale`; then its TPC-B transactions per
    // second at `clients` for `seconds` (0 when it failed).
    void pgbenchInit(int scale) const {
        QProcess init;
        init.start(QStringLiteral("pgbench"), {"-h", socket(), "-p", QString::number(port_), "-U", "postgres", "-i", "-q", "-s",
                                               QString::number(scale), database_});
        init.waitForFinished(600000);
    }
    double pgbenchTps(int clients, int seconds) const {
        QProcess p;
        p.start(QStringLiteral("pgbench"), {"-h", socket(), "-p", QString::number(port_), "-U", "postgres", "-n", "-c",
                                            QString::number(clients), "-j", QString::number(std::min(clients, 8)), "-T",
                                            QString::number(seconds), database_});
        p.waitForFinished(seconds * 1000 + 60000);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const auto m = QRegularExpression(QStringLiteral("tps = ([0-9.]+)")).match(out);
        return m.hasMatch() ? m.captured(1).toDouble() : 0;
    }

private:
    QTemporaryDir work_;
    int port_;
    QString database_;
    bool started_ = false;
    bool ok_ = false;
};
