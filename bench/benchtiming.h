#pragma once
// Timing helpers of the benchmark programs: a figure per round after one warm-up round, and the
// line that sets it beside the bare form of the same work.
#include "foundation/db/dbconnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <functional>

// A statement run bare on the connection: prepared, bound, every row read; the number of rows.
inline int bareSelect(QSqlDatabase db, const QString& sql, const DbBinds& binds = {}) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const auto& b : binds) q.bindValue(u':' + b.first, b.second);
    q.exec();
    int n = 0;
    const int cols = q.record().count();
    while (q.next()) {
        for (int c = 0; c < cols; ++c) (void)q.value(c);
        ++n;
    }
    return n;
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
inline void tableRow(const QString& what, double ours, double bare, const char* unit) {
    const QByteArray path = qgetenv("KAVREL_BENCH_TABLE");
    if (path.isEmpty()) return;
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    auto num = [](double v) { return v >= 0 ? QByteArray::number(v, 'f', 3) : QByteArray("-"); };
    f.write(what.toUtf8() + '\t' + num(ours) + '\t' + num(bare) + '\t' +
            (bare > 0 && ours >= 0 ? QByteArray::number(ours / bare, 'f', 2) : QByteArray("-")) + '\t' + unit + '\n');
}

inline void reportRatio(const char* what, double ms, double bareMs) {
    std::printf("%-46s %9.3f ms   bare %9.3f ms   ratio %6.2f\n", what, ms, bareMs, bareMs > 0 ? ms / bareMs : 0.0);
    tableRow(QString::fromUtf8(what), ms, bareMs, "ms");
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
