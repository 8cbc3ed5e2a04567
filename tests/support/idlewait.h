#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace testidle {

// Runs the main thread's event loop until `done` holds when the loop is about to wait, as the
// program is between user actions; slots on aboutToBlock connected earlier (the data module's
// idle guard) have run by then. Work the same pass still queued must leave `done` holding too.
// A loop that never settles fails after `timeoutMs`.
inline bool idleUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        QEventLoop loop;
        bool met = false;
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                         [&] {
                             if (!met && done()) {
                                 met = true;
                                 loop.quit();
                             }
                         });
        QTimer::singleShot(static_cast<int>(qMax<qint64>(1, timeoutMs - waited.elapsed())), &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents();
        if (met && done()) return true;
    }
    return false;
}

// Lets the event loop come to wait once: the guard has looked at what is open now (events still
// queued may run after it; wait for their outcome with idleUntil).
inline bool goIdle() {
    return idleUntil([] { return true; });
}

}  // namespace testidle
