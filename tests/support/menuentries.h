#pragma once
// A main-menu entry as the operator meets it: shown with its caption, enabled, and the windows it
// opens in the main window's MDI area. `Main` is the shell's main window (the support code knows no
// subsystem).
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

// True when one of the action's menu entries is visible and carries the caption.
template <class Main>
bool MenuShowsEntry(Main& main, const char* action, const char* caption) {
    bool visible = false;
    for (QAction* a : main.MenuEntriesOf(QLatin1String(action)))
        visible |= a->isVisible() && a->text().contains(QString::fromUtf8(caption));
    return visible;
}

// Triggers the action (when it exists and is enabled) and lists the open windows of that class.
template <class Main>
QList<QWidget*> OpenFromMenu(Main& main, const char* action, const char* windowClass) {
    QAction* a = main.ActionByName(QLatin1String(action));
    if (!a || !a->isEnabled()) return {};
    a->trigger();
    QApplication::processEvents();
    QList<QWidget*> opened;
    for (QMdiSubWindow* w : main.mdiArea()->subWindowList())
        if (w->widget() && QLatin1String(w->widget()->metaObject()->className()) == QLatin1String(windowClass))
            opened << w->widget();
    return opened;
}
