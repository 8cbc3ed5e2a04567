// The start sequence's calls into the shell's windows; the steps not built yet do nothing.
#include "shell/startup.h"

#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "foundation/ui/messages.h"
#include "foundation/parametercache.h"
#include "foundation/parameterloader.h"
#include "foundation/session.h"
#include "shell/bootstrap.h"
#include "shell/loginwindow.h"
#include "shell/mainwindow.h"
#include "shell/passwordwindows.h"
#include "shell/skins.h"
#include "shell/systemmessages.h"
#include "shell/updatecheck.h"
#include "shell/workstation.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QHostInfo>
#include <QWidget>

namespace StartupSteps {

// The leading "::" is needed here and in the wrappers below: without it the name would resolve to
// the wrapper itself, which would then call itself without end.
bool CheckForUpdate(const QString& systemCode, int mode) { return ::CheckForUpdate(systemCode, mode); }

// The window is gone when this returns; the outcome travels through LoginSession.LoginSucceeded,
// which the start sequence reads next.
void ShowLoginWindow() {
    TfrmLogin frm;
    RunModal(frm);
}

void LoadOperatorSkin() { ::LoadOperatorSkin(); }
bool CheckPasswordValidity() { return ::CheckPasswordValidity(); }
void ShowUnreadSystemMessages(const QString& systemCode) { ::ShowUnreadSystemMessages(systemCode); }
void StartMessageTimer() { ::StartMessageTimer(); }

void FillAllvar() { ::FillAllvar(); }

QWidget* CreateMainWindow() {
    auto* w = new TfrmMain;
    // The geometry is set before showing, so that the window is maximized on the primary screen.
    // The window has no parent; StartProgramIn deletes it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) w->setGeometry(screen->availableGeometry());
    w->showMaximized();
    return w;
}

void CreateMdiTaskBar(QWidget* mainWindow) {
    // A null pointer or a window of another class fails the cast and is ignored.
    if (auto* main = qobject_cast<TfrmMain*>(mainWindow)) main->CreateMdiTaskBar();
}

}  // namespace StartupSteps
