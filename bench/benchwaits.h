#pragma once
// What the server's backends do while many desks work: pg_stat_activity sampled every 50 ms on a
// connection of its own and counted by wait event, and the statements that took the server's
// time (pg_stat_statements, which benchmark clusters load tracking nothing until asked here).
#include "benchcluster.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <libpq-fe.h>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A superuser connection of libpq's own to the benchmark's database (a thread may use it alone).
inline PGconn* benchPqConnect(const BenchCluster& cluster) {
    const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=postgres")
                                .arg(cluster.socket())
                                .arg(cluster.port())
                                .arg(cluster.database())
                                .toUtf8();
    PGconn* c = PQconnectdb(info.constData());
    if (PQstatus(c) != CONNECTION_OK) {
        std::fprintf(stderr, "sampler: %s", PQerrorMessage(c));
        PQfinish(c);
        return nullptr;
    }
    return c;
}

// Runs `sql` on `c`; false (and the server's message) when it fails.
inline bool benchPqRun(PGconn* c, const char* sql) {
    PGresult* r = PQexec(c, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok) std::fprintf(stderr, "%s: %s", sql, PQresultErrorMessage(r));
    PQclear(r);
    return ok;
}

// Counts the other client backends of the database by what they do, every `everyMs` from start()
// to stop(): an active backend by its wait event ("CPU" when it waits on nothing), an idle one
// (waiting for its desk) by its state.
class WaitSampler {
public:
    explicit WaitSampler(const BenchCluster& cluster, int everyMs = 50) : cluster_(cluster), everyMs_(everyMs) {}
    ~WaitSampler() { stop(); }
    WaitSampler(const WaitSampler&) = delete;
    WaitSampler& operator=(const WaitSampler&) = delete;

    void start() {
        running_ = true;
        thread_ = std::thread([this] { loop(); });
    }
    void stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }

    int samples() const { return samples_; }
    // Backends in `event` per sample, on average.
    double mean(const std::string& event) const {
        const auto it = counts_.find(event);
        return it == counts_.end() || samples_ == 0 ? 0 : double(it->second) / samples_;
    }
    // Active backends waiting on a lock of any kind (heavyweight or light-weight), per sample.
    double lockWaiters() const {
        long n = 0;
        for (const auto& [event, count] : counts_)
            if (event.rfind("LWLock:", 0) == 0 || event.rfind("Lock:", 0) == 0) n += count;
        return samples_ == 0 ? 0 : double(n) / samples_;
    }

    void print(const char* title) const {
        std::printf("%s: backends by wait event, mean of %d samples every %d ms\n", title, samples_, everyMs_);
        std::vector<std::pair<long, std::string>> rows;
        long all = 0;
        for (const auto& [event, count] : counts_) {
            rows.emplace_back(count, event);
            all += count;
        }
        std::sort(rows.rbegin(), rows.rend());
        for (const auto& [count, event] : rows)
            std::printf("  %-44s %6.1f backends  %5.1f%%\n", event.c_str(), double(count) / std::max(samples_, 1),
                        all > 0 ? 100.0 * count / all : 0.0);
        // A procedure's own statements show as the call that runs them.
        std::printf("%s: lock waits by the statement the client sent (the ten largest)\n", title);
        std::vector<std::pair<long, std::string>> locks;
        for (const auto& [key, count] : lockCounts_) locks.emplace_back(count, key);
        std::sort(locks.rbegin(), locks.rend());
        for (size_t i = 0; i < locks.size() && i < 10; ++i)
            std::printf("  %6.1f backends  %s\n", double(locks[i].first) / std::max(samples_, 1), locks[i].second.c_str());
    }

private:
    void loop() {
        PGconn* c = benchPqConnect(cluster_);
        if (!c) return;
        static const char* sql =
            "select case when state = 'active' then coalesce(wait_event_type || ':' || wait_event, 'CPU')"
            " else concat(state, ' ', wait_event_type, ':', wait_event) end, count(*)"
            "  from pg_stat_activity where backend_type = 'client backend' and datname = current_database()"
            "   and pid <> pg_backend_pid() group by 1";
        static const char* lockSql =
            "select wait_event_type || ':' || wait_event || '  ' || left(regexp_replace(query, '\\s+', ' ', 'g'), 70), count(*)"
            "  from pg_stat_activity where backend_type = 'client backend' and datname = current_database()"
            "   and pid <> pg_backend_pid() and state = 'active' and wait_event_type in ('LWLock', 'Lock') group by 1";
        while (running_) {
            const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(everyMs_);
            PGresult* r = PQexec(c, sql);
            if (PQresultStatus(r) == PGRES_TUPLES_OK) {
                ++samples_;
                for (int i = 0; i < PQntuples(r); ++i) counts_[PQgetvalue(r, i, 0)] += std::atol(PQgetvalue(r, i, 1));
            }
            PQclear(r);
            r = PQexec(c, lockSql);
            if (PQresultStatus(r) == PGRES_TUPLES_OK)
                for (int i = 0; i < PQntuples(r); ++i) lockCounts_[PQgetvalue(r, i, 0)] += std::atol(PQgetvalue(r, i, 1));
            PQclear(r);
            std::this_thread::sleep_until(next);
        }
        PQfinish(c);
    }

    const BenchCluster& cluster_;
    const int everyMs_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    int samples_ = 0;
    std::map<std::string, long> counts_;
    std::map<std::string, long> lockCounts_;  // lock waits by wait event and statement
};

// Has the database's new sessions track every statement, nested ones too, counted afresh from now
// on; or (`on` false) none, what was counted kept for benchPrintStatements.
inline bool benchTrackStatements(const BenchCluster& cluster, bool on) {
    PGconn* c = benchPqConnect(cluster);
    if (!c) return false;
    const std::string db = cluster.database().toStdString();
    const bool ok = benchPqRun(c, "create extension if not exists pg_stat_statements") &&
                    benchPqRun(c, ("alter database " + db + " set pg_stat_statements.track = " + (on ? "'all'" : "'none'")).c_str()) &&
                    (!on || benchPqRun(c, "select pg_stat_statements_reset()"));
    PQfinish(c);
    return ok;
}

// The `limit` statements of the database that took the server most time, nested ones included
// (a procedure's time holds its statements' too).
inline void benchPrintStatements(const BenchCluster& cluster, const char* title, int limit = 15) {
    PGconn* c = benchPqConnect(cluster);
    if (!c) return;
    const std::string sql =
        "select calls, round(total_exec_time::numeric, 0), round(mean_exec_time::numeric, 3), rows,"
        "       left(regexp_replace(query, '\\s+', ' ', 'g'), 96)"
        "  from pg_stat_statements where dbid = (select oid from pg_database where datname = current_database())"
        " order by total_exec_time desc limit " +
        std::to_string(limit);
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        std::printf("%s: statements by server time (nested ones included)\n", title);
        std::printf("  %9s %9s %9s %9s  %s\n", "calls", "total ms", "mean ms", "rows", "statement");
        for (int i = 0; i < PQntuples(r); ++i)
            std::printf("  %9s %9s %9s %9s  %s\n", PQgetvalue(r, i, 0), PQgetvalue(r, i, 1), PQgetvalue(r, i, 2),
                        PQgetvalue(r, i, 3), PQgetvalue(r, i, 4));
    } else {
        std::fprintf(stderr, "pg_stat_statements: %s", PQresultErrorMessage(r));
    }
    PQclear(r);
    PQfinish(c);
}

// The routines of the database by their own time (without the routines they call), as the server
// counted them since `track_functions` was set to 'all' and the counts were reset, with their calls.
inline void benchPrintFunctions(const BenchCluster& cluster, const char* title, int limit = 12) {
    PGconn* c = benchPqConnect(cluster);
    if (!c) return;
    const std::string sql =
        "select calls, round(total_time::numeric, 0), round(self_time::numeric, 0), round((self_time / calls)::numeric, 3), funcname"
        "  from pg_stat_user_functions where calls > 0 order by self_time desc limit " +
        std::to_string(limit);
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        std::printf("%s: routines by their own time\n", title);
        std::printf("  %9s %9s %9s %9s  %s\n", "calls", "total ms", "own ms", "own/call", "routine");
        for (int i = 0; i < PQntuples(r); ++i)
            std::printf("  %9s %9s %9s %9s  %s\n", PQgetvalue(r, i, 0), PQgetvalue(r, i, 1), PQgetvalue(r, i, 2),
                        PQgetvalue(r, i, 3), PQgetvalue(r, i, 4));
    } else {
        std::fprintf(stderr, "pg_stat_user_functions: %s", PQresultErrorMessage(r));
    }
    PQclear(r);
    PQfinish(c);
}

// The server's WAL position in bytes (the whole cluster's; 0 when unreadable): two readings around
// a turn of one desk alone give the WAL its work wrote.
inline double benchWalPosition(const BenchCluster& cluster) {
    PGconn* c = benchPqConnect(cluster);
    if (!c) return 0;
    double out = 0;
    PGresult* r = PQexec(c, "select pg_wal_lsn_diff(pg_current_wal_insert_lsn(), '0/0')");
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) out = std::atof(PQgetvalue(r, 0, 0));
    PQclear(r);
    PQfinish(c);
    return out;
}

// The server's WAL insert position as text ("0/1A2B3C4D"; empty when unreadable), for benchWalDump.
inline std::string benchWalLsn(const BenchCluster& cluster) {
    PGconn* c = benchPqConnect(cluster);
    if (!c) return {};
    std::string out;
    PGresult* r = PQexec(c, "select pg_current_wal_insert_lsn()::text");
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) out = PQgetvalue(r, 0, 0);
    PQclear(r);
    PQfinish(c);
    return out;
}

// What the WAL between `from` and `to` (benchWalLsn before and after `units` saves) is made of, as
// pg_waldump reads it from the cluster's pg_wal: by record kind and by relation (the record's first
// block), records, bytes and of them full-page images, each as a unit's share. The server switches
// to a new WAL file first, so the last records are on disk.
inline void benchWalDump(const BenchCluster& cluster, const char* title, const std::string& from, const std::string& to,
                         double units, int limit = 40) {
    PGconn* c = benchPqConnect(cluster);
    if (!c) return;
    std::map<std::string, std::string> names;  // relfilenode -> relation
    std::string bindir;
    PGresult* r = PQexec(c, "select pg_relation_filenode(oid)::text, relname from pg_class"
                            " where pg_relation_filenode(oid) is not null");
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
        for (int i = 0; i < PQntuples(r); ++i) names[PQgetvalue(r, i, 0)] = PQgetvalue(r, i, 1);
    PQclear(r);
    r = PQexec(c, "select setting from pg_config where name = 'BINDIR'");
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) bindir = PQgetvalue(r, 0, 0);
    PQclear(r);
    benchPqRun(c, "select pg_switch_wal()");
    PQfinish(c);
    if (from.empty() || to.empty() || units <= 0 || bindir.empty()) return;
    QProcess dump;
    dump.start(QString::fromStdString(bindir) + QStringLiteral("/pg_waldump"),
               {QStringLiteral("-p"), cluster.dir() + QStringLiteral("/data/pg_wal"), QStringLiteral("-s"),
                QString::fromStdString(from), QStringLiteral("-e"), QString::fromStdString(to)});
    if (!dump.waitForStarted(10000)) {
        std::fprintf(stderr, "pg_waldump did not start\n");
        return;
    }
    struct Part {
        double records = 0, bytes = 0, images = 0;
    };
    std::map<std::string, Part> byKind, byRel;
    Part all;
    static const QRegularExpression rec(
        QStringLiteral(R"(^rmgr: (\S+)\s+len \(rec/tot\):\s*(\d+)/\s*(\d+),.*?desc: (\S+)(.*)$)"));
    static const QRegularExpression blk(QStringLiteral(R"(blkref #0: rel \d+/\d+/(\d+)(?: fork (\S+))?)"));
    auto take = [&](const QByteArray& line) {
        const auto m = rec.match(QString::fromUtf8(line));
        if (!m.hasMatch()) return;
        const double len = m.captured(2).toDouble(), tot = m.captured(3).toDouble();
        std::string rel = "(no block: commits and the like)";
        const auto b = blk.match(m.captured(5));
        if (b.hasMatch()) {
            const auto it = names.find(b.captured(1).toStdString());
            rel = it == names.end() ? "relfilenode " + b.captured(1).toStdString() : it->second;
            if (!b.captured(2).isEmpty()) rel += " (" + b.captured(2).toStdString() + ")";
        }
        for (Part* p : {&byKind[(m.captured(1) + u'/' + m.captured(4)).toStdString()], &byRel[rel], &all}) {
            p->records += 1;
            p->bytes += tot;
            p->images += tot - len;
        }
    };
    QByteArray pending;
    while (dump.state() != QProcess::NotRunning || dump.bytesAvailable() > 0) {
        if (dump.bytesAvailable() == 0 && !dump.waitForReadyRead(60000)) break;
        pending += dump.readAll();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            take(pending.left(nl));
            pending.remove(0, nl + 1);
        }
    }
    dump.waitForFinished(60000);
    const bool finished = dump.state() == QProcess::NotRunning;
    if (!finished) {
        dump.kill();
        dump.waitForFinished(5000);
    }
    pending += dump.readAll();
    for (const QByteArray& line : pending.split('\n'))
        if (!line.isEmpty()) take(line);
    // a WAL file a checkpoint recycled meanwhile, or any other failure: the records read would be
    // a part printed as the whole
    if (!finished || dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        std::fprintf(stderr, "%s: pg_waldump failed, WAL parts not printed: %s\n", title,
                     dump.readAllStandardError().trimmed().constData());
        return;
    }
    std::printf("%s: WAL %.0f bytes a unit in %.1f records, of them %.0f bytes full-page images (%.0f units)\n", title,
                all.bytes / units, all.records / units, all.images / units, units);
    for (const auto& [by, parts] : {std::pair{"record kind", &byKind}, std::pair{"relation", &byRel}}) {
        std::vector<std::pair<std::string, Part>> v(parts->begin(), parts->end());
        std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second.bytes > b.second.bytes; });
        std::printf("%s: WAL by %s, a unit's share\n", title, by);
        std::printf("  %9s %9s %9s  %s\n", "records", "bytes", "FPI bytes", by);
        for (size_t i = 0; i < v.size() && i < size_t(limit); ++i)
            std::printf("  %9.2f %9.0f %9.0f  %s\n", v[i].second.records / units, v[i].second.bytes / units,
                        v[i].second.images / units, v[i].first.c_str());
    }
}

// Runs `fn` `runs` times on the data module's connection with each statement inside counted and
// each routine timed (which costs time: not a figure), prints both under `title`, and returns the
// WAL bytes a run wrote (0 when the statements could not be tracked); with `walParts`, also what
// that WAL is made of (benchWalDump).
inline double benchProfileRuns(const BenchCluster& cluster, const char* title, int runs, const std::function<void()>& fn,
                               int limit = 20, bool walParts = false) {
    if (!benchTrackStatements(cluster, true)) return 0;
    double wal = 0;
    std::string lsn0, lsn1;
    try {
        ExecSql(QStringLiteral("set pg_stat_statements.track = 'all'"));
        ExecSql(QStringLiteral("set track_functions = 'all'"));
        ExecSql(QStringLiteral("select pg_stat_reset()"));
        ExecSql(QStringLiteral("COMMIT"));
        const double wal0 = benchWalPosition(cluster);
        if (walParts) lsn0 = benchWalLsn(cluster);
        for (int i = 0; i < runs; ++i) fn();
        wal = (benchWalPosition(cluster) - wal0) / runs;
        if (walParts) lsn1 = benchWalLsn(cluster);
        ExecSql(QStringLiteral("set pg_stat_statements.track = 'none'"));
        ExecSql(QStringLiteral("set track_functions = 'none'"));
        ExecSql(QStringLiteral("select pg_stat_force_next_flush()"));  // the routines' counts, as the unit ends
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    }
    benchTrackStatements(cluster, false);
    benchPrintStatements(cluster, title, limit);
    benchPrintFunctions(cluster, title);
    if (walParts) benchWalDump(cluster, title, lsn0, lsn1, runs);  // its own statements not tracked
    return wal;
}
