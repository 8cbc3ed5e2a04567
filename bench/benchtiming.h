#pragma once
// Timing helpers of the benchmark programs: a figure per round after one warm-up round, and the
// line that sets it beside the bare form of the same work.
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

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
