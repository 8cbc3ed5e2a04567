#include "platform/inputmethod/inputmethod.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMutex>
#include <QObject>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* kImeName = "kavrelImeName";

QMutex g_lock;
QStringList g_switches;

// Switches when an edit carrying a name takes the focus.
class ImeSwitcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            auto* w = qobject_cast<QWidget*>(watched);
            const QString name = w ? ImeNameOf(w) : QString();
            if (!name.isEmpty()) {
                {
                    QMutexLocker hold(&g_lock);
                    g_switches << w->objectName() + u':' + name;
                }
                // the platform's input method re-reads the edit's hints
                if (QGuiApplication::instance()) QGuiApplication::inputMethod()->update(Qt::ImHints);
            }
        }
        return false;
    }
};

ImeSwitcher* Switcher() {
    static ImeSwitcher* s = new ImeSwitcher;  // lives as long as the program
    return s;
}

}  // namespace

void SetImeName(QWidget* edit, const QString& name) {
    if (!edit) return;
    const QString n = name.trimmed();
    edit->setProperty(kImeName, n);
    edit->removeEventFilter(Switcher());
    if (n.isEmpty()) return;
    // Qt has no hint for Chinese: the edit at least never asks for Latin input
    edit->setInputMethodHints(edit->inputMethodHints() & ~Qt::ImhPreferLatin);
    edit->installEventFilter(Switcher());
}

QString ImeNameOf(const QWidget* edit) { return edit ? edit->property(kImeName).toString() : QString(); }

QStringList InputMethodSwitches() {
    QMutexLocker hold(&g_lock);
    return g_switches;
}

void ClearInputMethodSwitches() {
    QMutexLocker hold(&g_lock);
    g_switches.clear();
}
