#include "shell/windowregistry.h"

#include <QHash>
#include <QWidget>

namespace {
// Function-local so that registrations from other files' static initialisers find it constructed.
// A class registered again is stood in for: the newest factory builds it, and taking that one away
// brings the one before back (a test's stand-in gives the real window its place back).
QHash<QString, QList<WindowFactory>>& windowFactories() {
    static QHash<QString, QList<WindowFactory>> map;
    return map;
}
}  // namespace

QString TWindowRequest::arg(const QString& name, const QString& def) const {
    for (const auto& a : args)
        if (a.first.compare(name, Qt::CaseInsensitive) == 0) return a.second;
    return def;
}

void RegisterWindowClass(const QString& className, WindowFactory factory) {
    windowFactories()[className.toUpper()].append(std::move(factory));
}

void UnregisterWindowClass(const QString& className) {
    auto it = windowFactories().find(className.toUpper());
    if (it == windowFactories().end()) return;
    it->removeLast();
    if (it->isEmpty()) windowFactories().erase(it);
}

bool IsWindowClassRegistered(const QString& className) {
    return !className.isEmpty() && windowFactories().contains(className.toUpper());
}

QStringList RegisteredWindowClasses() { return windowFactories().keys(); }

QWidget* CreateRegisteredWindow(const TWindowRequest& request) {
    auto it = windowFactories().constFind(request.className.toUpper());
    if (it == windowFactories().constEnd() || it->isEmpty() || !it->last()) return nullptr;
    QWidget* w = it->last()(request);
    if (w && w->objectName().isEmpty()) w->setObjectName(request.className.mid(1));
    return w;
}
