#include "shell/windowregistry.h"

#include <QHash>
#include <QWidget>

namespace {
// Function-local so that registrations from other files' static initialisers find it constructed.
QHash<QString, WindowFactory>& windowFactories() {
    static QHash<QString, WindowFactory> map;
    return map;
}
}  // namespace

QString TWindowRequest::arg(const QString& name, const QString& def) const {
    for (const auto& a : args)
        if (a.first.compare(name, Qt::CaseInsensitive) == 0) return a.second;
    return def;
}

void RegisterWindowClass(const QString& className, WindowFactory factory) {
    windowFactories().insert(className.toUpper(), std::move(factory));
}

void UnregisterWindowClass(const QString& className) { windowFactories().remove(className.toUpper()); }

bool IsWindowClassRegistered(const QString& className) {
    return !className.isEmpty() && windowFactories().contains(className.toUpper());
}

QStringList RegisteredWindowClasses() { return windowFactories().keys(); }

QWidget* CreateRegisteredWindow(const TWindowRequest& request) {
    auto it = windowFactories().constFind(request.className.toUpper());
    if (it == windowFactories().constEnd() || !*it) return nullptr;
    QWidget* w = (*it)(request);
    if (w && w->objectName().isEmpty()) w->setObjectName(request.className.mid(1));
    return w;
}
