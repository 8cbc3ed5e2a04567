#pragma once
// The workstation's clock as the program reads it. The server's clock is the reference: at login
// the program takes the difference once and every local reading adds it, so the workstation does
// not need the right to set its system clock.
#include <QDateTime>

namespace AppClock {
QDateTime now();
void setServerTime(const QDateTime& server);  // remembers server - local
qint64 offsetMs();
void reset();
}  // namespace AppClock
