#pragma once
// Where the main menu finds the windows of the other subsystems.
//
// A subsystem registers each of its windows by class name in its own source file:
//
//     #include "shell/windowregistry.h"
//     KAVREL_REGISTER_WINDOW(TfrmMZSF_BRGH00, [](const TWindowRequest& r) {
//         auto* w = new TfrmMZSF_BRGH00;
//         w->SetMode(r.mode);
//         return w;
//     });
//
// The menu actions that open that class are enabled from then on (still only for operators who
// hold the right); until a class is registered its actions stay disabled. The factory builds the
// widget and applies the request (the SetMode text and the named set-up values of the catalogue);
// the main window shows it as the catalogue says: MDI child, ordinary window or modal dialog. A
// widget without an object name gets the class name without its leading "T", which is the name
// IsMdiChildOpen and OpenFormByName look for.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

struct TWindowRequest {
    QString className;
    QString mode;                            // SetMode argument; empty when the menu calls none
    QList<QPair<QString, QString>> args;     // public members and set-calls, in the catalogue's order
    int tag = 0;                             // the window's tag (lock window: 0 lock, 1 switch user)
    QWidget* owner = nullptr;                // the main window
    QString arg(const QString& name, const QString& def = QString()) const;
};

using WindowFactory = std::function<QWidget*(const TWindowRequest&)>;

void RegisterWindowClass(const QString& className, WindowFactory factory);
// Takes away the newest registration of the class; one it stood in for comes back.
void UnregisterWindowClass(const QString& className);
bool IsWindowClassRegistered(const QString& className);
QStringList RegisteredWindowClasses();
// Builds the window; nullptr when the class is not registered.
QWidget* CreateRegisteredWindow(const TWindowRequest& request);

namespace WindowRegistryDetail {
struct Registrar {
    Registrar(const char* className, WindowFactory factory) { RegisterWindowClass(QString::fromLatin1(className), std::move(factory)); }
};
}  // namespace WindowRegistryDetail

#define KAVREL_REGISTER_WINDOW(cls, factory) \
    static const WindowRegistryDetail::Registrar kavrelWindowRegistrar_##cls{#cls, factory}
