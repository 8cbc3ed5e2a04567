#pragma once
// Timing helpers of the benchmark programs: a figure per round after one warm-up round, and the
// line that sets it beside the bare form of the same work.
#include "foundation/db/dbconnection.h"

#include <QElapsedTimer>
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

inline void reportRatio(const char* what, double ms, double bareMs) {
    std::printf("%-46s %9.3f ms   bare %9.3f ms   ratio %6.2f\n", what, ms, bareMs, bareMs > 0 ? ms / bareMs : 0.0);
}
