/*
 * Lets one instance per user hold a lock file, and lets a later one ask it over a local socket to
 * show its window. The constructor tries the lock: the winner starts the socket server, the loser
 * only notes that another exists and can then call bringRunningInstanceForward. Both sides build
 * the same path from runtime folder, name and user id, so these must stay in step.
 */
#include "shell/instanceguard.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <unistd.h>

namespace {
// Set only by the guard that got the lock and cleared in its release.
StartupMutex* g_held = nullptr;
}

StartupMutex* StartupMutex::held() { return g_held; }

QString StartupMutex::runtimeFolder() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir()) return xdg;
    // Never a shared temporary folder, where another account could take the lock or its socket
    // first: a folder of the user's own, closed to others.
    const QString own = QDir::home().filePath(QStringLiteral(".cache/kavrel"));
    QDir().mkpath(own);
    QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return own;
}

StartupMutex::StartupMutex(const QString& name, QObject* parent) : QObject(parent), name_(name) {
    const QString base = QDir(runtimeFolder()).filePath(QStringLiteral("%1-%2").arg(name).arg(getuid()));
    lock_ = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);  // a lock left by a crashed instance is recognised by its dead process
    if (!lock_->tryLock(0)) {
        existed_ = true;
        return;
    }
    g_held = this;
    server_ = new QLocalServer(this);
    // This must come after the lock is taken, or a second instance would delete the socket of the
    // running one.
    QLocalServer::removeServer(base + QStringLiteral(".sock"));  // left by an instance that crashed
    if (server_->listen(base + QStringLiteral(".sock"))) {
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = server_->nextPendingConnection()) {
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QLocalSocket::readyRead, this, [this, s] {
                    if (s->readAll().startsWith("raise")) raiseMainWindow();
                });
            }
        });
    }
}

StartupMutex::~StartupMutex() { release(); }

// Can run twice, explicitly and from the destructor, so each step checks its state. The socket
// goes before the lock, so that a successor taking the lock does not have its new socket removed
// here.
void StartupMutex::release() {
    if (g_held == this) g_held = nullptr;
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    if (lock_ && lock_->isLocked()) lock_->unlock();
}

bool StartupMutex::bringRunningInstanceForward() const {
    QLocalSocket s;
    s.connectToServer(QDir(runtimeFolder()).filePath(QStringLiteral("%1-%2.sock").arg(name_).arg(getuid())));
    if (!s.waitForConnected(1000)) return false;
    s.write("raise\n");
    s.waitForBytesWritten(1000);
    s.disconnectFromServer();
    return true;
}

void StartupMutex::raiseMainWindow() {
    // Emitted before the window is checked, so listeners hear the request even when no main window
    // is set.
    Q_EMIT raiseRequested();
    QWidget* w = mainWindow_;
    if (!w) return;
    if (w->isMinimized())
        w->showNormal();
    else
        w->raise();
    w->activateWindow();
}
