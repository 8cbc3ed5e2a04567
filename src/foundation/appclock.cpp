/*
 * Keeps one atomic offset in milliseconds, server minus local, which now() adds to the local
 * clock; an invalid server time leaves it unchanged.
 */
#include "foundation/appclock.h"

#include <atomic>

namespace {
std::atomic<qint64> g_offset{0};
}

namespace AppClock {
QDateTime now() { return QDateTime::currentDateTime().addMSecs(g_offset.load()); }
void setServerTime(const QDateTime& server) {
    if (server.isValid()) g_offset = QDateTime::currentDateTime().msecsTo(server);
}
qint64 offsetMs() { return g_offset.load(); }
void reset() { g_offset = 0; }
}  // namespace AppClock
