#pragma once
// Timing helpers of the benchmark programs: a figure per round after one warm-up round, and the
// line that sets it beside the bare form of the same work.
#include "foundation/db/dbconnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>
#include <libpq-fe.h>
#include <vector>
#include <cstdio>
#include <functional>

// A statement run bare on the connection's libpq handle: one PQexecParams with its values bound
// (one round trip, planned for those values, so the indexed plan a program sending it would get);
// its result (the caller clears it), null when there is no connection. Named values (:name) become
// $n in the order they first appear.
// The exchanges the bare sides had with the server (each bareExec and each bareScript is one), so
// a bare side's round trips are counted as ours are, not written down.
inline int& benchBareRoundTrips() {
    static int trips = 0;
    return trips;
}

inline int bareRoundTripsOf(const std::function<void()>& fn) {
    const int before = benchBareRoundTrips();
    fn();
    return benchBareRoundTrips() - before;
}

inline PGresult* bareExec(QSqlDatabase db, const QString& sql, const DbBinds& binds = {}) {
    const QVariant handle = db.driver()->handle();
    PGconn* conn = handle.isValid() ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
    if (!conn) return nullptr;
    ++benchBareRoundTrips();
    QString text;
    QStringList params;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u':' && i + 1 < sql.size() && sql[i + 1] == u':') {
            text += QStringLiteral("::");
            ++i;
            continue;
        } else if (c == u':' && i + 1 < sql.size() && (sql[i + 1].isLetterOrNumber() || sql[i + 1] == u'_')) {
            qsizetype e = i + 1;
            while (e < sql.size() && (sql[e].isLetterOrNumber() || sql[e] == u'_')) ++e;
            const QString name = sql.mid(i + 1, e - i - 1);
            qsizetype n = -1;
            for (qsizetype j = 0; j < params.size(); ++j)
                if (params[j].compare(name, Qt::CaseInsensitive) == 0) n = j;
            if (n < 0) {
                params << name;
                n = params.size() - 1;
            }
            text += u'$' + QString::number(n + 1);
            i = e - 1;
            continue;
        }
        text += c;
    }
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    texts.reserve(params.size());
    for (const QString& name : params) {
        const auto b = std::find_if(binds.begin(), binds.end(),
                                    [&](const auto& x) { return x.first.compare(name, Qt::CaseInsensitive) == 0; });
        texts.push_back(b == binds.end() || b->second.isNull() ? QByteArray() : b->second.toString().toUtf8());
        values.push_back(b == binds.end() || b->second.isNull() ? nullptr : texts.back().constData());
    }
    return PQexecParams(conn, text.toUtf8().constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
}

// The faults of this run's bare sides: a bare statement that failed, or a bare side that did
// other work than ours (sameWork). benchExit turns them into the program's exit status, so
// bench/run-all reports the run FAILED instead of printing a ratio of different work.
inline int& benchBareFaults() {
    static int faults = 0;
    return faults;
}

inline int benchExit(int rc = 0) {
    if (rc == 0 && benchBareFaults() > 0)
        std::fprintf(stderr, "%d bare side(s) failed or did other work than ours: the ratios above are not the same work\n",
                     benchBareFaults());
    return rc != 0 ? rc : benchBareFaults() > 0 ? 1 : 0;
}

// Ours beside the bare side's count (rows, keys or a total), checked once a run outside the timed
// loop: a difference is printed and fails the run.
inline bool sameWork(const char* what, long long ours, long long bare) {
    if (ours == bare) return true;
    std::fprintf(stderr, "%s: ours %lld, bare %lld: not the same work\n", what, ours, bare);
    ++benchBareFaults();
    return false;
}

// The same with the keys each side read or wrote, in any order.
inline bool sameKeys(const char* what, QStringList ours, QStringList bare) {
    ours.sort();
    bare.sort();
    if (ours == bare) return true;
    std::fprintf(stderr, "%s: ours %lld keys (%s), bare %lld (%s): not the same work\n", what, static_cast<long long>(ours.size()),
                 qPrintable(ours.mid(0, 5).join(u',')), static_cast<long long>(bare.size()), qPrintable(bare.mid(0, 5).join(u',')));
    ++benchBareFaults();
    return false;
}

// The rows a finished result wrote or returned; -1, printed and counted as a fault, when it failed.
inline long long bareResultRows(PGresult* r, const char* what) {
    if (!r) {
        std::fprintf(stderr, "%s: no connection\n", what);
        ++benchBareFaults();
        return -1;
    }
    long long n = -1;
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
        n = PQntuples(r);
    else if (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_COPY_IN)
        n = QByteArray(PQcmdTuples(r)).toLongLong();  // "" (BEGIN, COMMIT, CALL) counts 0
    else {
        std::fprintf(stderr, "%s: %s", what, PQresultErrorMessage(r));
        ++benchBareFaults();
    }
    PQclear(r);
    return n;
}

// bareExec of a statement whose rows nobody reads (a write, BEGIN, COMMIT): the rows it wrote
// or returned, -1 (a fault of the run) when it failed.
inline long long bareWrite(QSqlDatabase db, const QString& sql, const DbBinds& binds = {}) {
    return bareResultRows(bareExec(db, sql, binds), "bare statement");
}

// Several statements without values sent in one exchange, as a desk sending them as one text
// would (the simple protocol; a bound statement takes one only): the rows they wrote or
// returned, summed; -1 (a fault of the run) when one failed.
inline long long bareScript(QSqlDatabase db, const QString& sql) {
    const QVariant handle = db.driver()->handle();
    PGconn* conn = handle.isValid() ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
    if (!conn || !PQsendQuery(conn, sql.toUtf8().constData())) return bareResultRows(nullptr, "bare statements");
    ++benchBareRoundTrips();
    long long total = 0;
    bool failed = false;
    while (PGresult* r = PQgetResult(conn)) {
        const long long n = bareResultRows(r, "bare statements");
        if (n < 0) failed = true;
        else total += n;
    }
    return failed ? -1 : total;
}

// bareExec with every row read: the number of rows, -1 (a fault of the run) when it failed.
inline int bareSelect(QSqlDatabase db, const QString& sql, const DbBinds& binds = {}) {
    PGresult* r = bareExec(db, sql, binds);
    if (!r) {
        ++benchBareFaults();
        return -1;
    }
    int n = -1;
    if (PQresultStatus(r) == PGRES_COMMAND_OK) {  // a statement without rows (DO, a plain CALL)
        n = 0;
    } else if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        n = PQntuples(r);
        const int cols = PQnfields(r);
        for (int row = 0; row < n; ++row)
            for (int c = 0; c < cols; ++c) (void)PQgetvalue(r, row, c);
    } else {
        std::fprintf(stderr, "bare statement: %s", PQresultErrorMessage(r));
        ++benchBareFaults();
    }
    PQclear(r);
    return n;
}

// bareExec's first column of every row, as text; empty (a fault of the run) when it failed.
inline QStringList bareColumn(QSqlDatabase db, const QString& sql, const DbBinds& binds = {}) {
    QStringList out;
    PGresult* r = bareExec(db, sql, binds);
    if (!r) {
        ++benchBareFaults();
        return out;
    }
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        for (int row = 0; row < PQntuples(r); ++row) out << QString::fromUtf8(PQgetvalue(r, row, 0));
    } else {
        std::fprintf(stderr, "bare statement: %s", PQresultErrorMessage(r));
        ++benchBareFaults();
    }
    PQclear(r);
    return out;
}

inline double perRoundMs(int rounds, const std::function<void()>& fn) {
    fn();  // warm-up
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i) fn();
    return double(t.nsecsElapsed()) / 1e6 / rounds;
}

// With KAVREL_BENCH_TABLE naming a file, each figure is also appended to it as one tab-separated
// row (measure, ours, bare, ratio, unit) for bench/run-all's table; "-" where a figure has no bare
// side.
// `ratio` below 0: ours / bare.
inline void tableRow(const QString& what, double ours, double bare, const char* unit, double ratio = -1) {
    const QByteArray path = qgetenv("KAVREL_BENCH_TABLE");
    if (path.isEmpty()) return;
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    auto num = [](double v) { return v >= 0 ? QByteArray::number(v, 'f', 3) : QByteArray("-"); };
    f.write(what.toUtf8() + '\t' + num(ours) + '\t' + num(bare) + '\t' +
            (ratio >= 0 ? QByteArray::number(ratio, 'f', 2)
             : bare > 0 && ours >= 0 ? QByteArray::number(ours / bare, 'f', 2)
                                     : QByteArray("-")) +
            '\t' + unit + '\n');
}

inline void reportRatio(const char* what, double ms, double bareMs) {
    std::printf("%-46s %9.3f ms   bare %9.3f ms   ratio %6.2f\n", what, ms, bareMs, bareMs > 0 ? ms / bareMs : 0.0);
    tableRow(QString::fromUtf8(what), ms, bareMs, "ms");
}

// The machine's load beside a figure: the ratios of a shared machine read against it.
inline void reportMachineLoad() {
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f)) std::printf("load average: %s", line);
        std::fclose(f);
    }
}

// A figure without a bare side (a count, a time alone).
inline void reportFigure(const char* what, double value, const char* unit) {
    std::printf("%-46s %9.3f %s\n", what, value, unit);
    tableRow(QString::fromUtf8(what), value, -1, unit);
}

// Counts the exchanges with the server that the data module makes on any connection while it
// lives (each statement, BEGIN and COMMIT sent is one), as the data module itself reports them.
class RoundTripCounter {
public:
    RoundTripCounter() {
        DbConnection::SetRoundTripObserver([this](const DbConnection&, int) { ++trips_; });
    }
    ~RoundTripCounter() { DbConnection::SetRoundTripObserver({}); }
    RoundTripCounter(const RoundTripCounter&) = delete;
    RoundTripCounter& operator=(const RoundTripCounter&) = delete;
    int trips() const { return trips_; }

private:
    int trips_ = 0;
};

inline int roundTripsOf(const std::function<void()>& fn) {
    RoundTripCounter c;
    fn();
    return c.trips();
}
