#include "platform/inputmethod/inputmethod.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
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
QStringList g_configured{QStringLiteral("拼音输入法"), QStringLiteral("五笔输入法")};

// fcitx5 keeps its input methods in its profile: "Name=..." under each "[Groups/n/Items/m]".
QStringList Fcitx5Methods() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QFile f(dir + QStringLiteral("/fcitx5/profile"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList out;
    bool item = false;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) item = line.contains(QLatin1String("/Items/"));
        else if (item && line.startsWith(QLatin1String("Name="))) out << line.mid(5);
    }
    return out;
}

// ibus names its engines; a workstation without ibus has no such program.
QStringList IbusMethods() {
    if (QStandardPaths::findExecutable(QStringLiteral("ibus")).isEmpty()) return {};
    QProcess p;
    p.start(QStringLiteral("ibus"), {QStringLiteral("list-engine"), QStringLiteral("--name-only")});
    if (!p.waitForFinished(3000) || p.exitCode() != 0) {
        p.kill();
        return {};
    }
    QStringList out;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (!line.trimmed().isEmpty()) out << line.trimmed();
    return out;
}

// Asks the installed input method framework for the method by name; the simulator's list switches
// nothing outside the program.
void SwitchInstalledMethod(const QString& name) {
    if (!qgetenv("KAVREL_INPUT_METHODS").isEmpty()) return;
    if (!QStandardPaths::findExecutable(QStringLiteral("fcitx5-remote")).isEmpty())
        QProcess::startDetached(QStringLiteral("fcitx5-remote"), {QStringLiteral("-s"), name});
    else if (!QStandardPaths::findExecutable(QStringLiteral("ibus")).isEmpty())
        QProcess::startDetached(QStringLiteral("ibus"), {QStringLiteral("engine"), name});
}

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
                SwitchInstalledMethod(name);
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

QStringList InstalledInputMethods() {
    const QByteArray sim = qgetenv("KAVREL_INPUT_METHODS");
    if (!sim.isEmpty()) {
        QStringList out;
        for (const QString& n : QString::fromUtf8(sim).split(u';'))
            if (!n.trimmed().isEmpty()) out << n.trimmed();
        return out;
    }
    QStringList found = Fcitx5Methods();
    if (found.isEmpty()) found = IbusMethods();
    return found.isEmpty() ? ConfiguredInputMethods() : found;
}

void SetConfiguredInputMethods(const QStringList& names) {
    QMutexLocker hold(&g_lock);
    g_configured = names;
}

QStringList ConfiguredInputMethods() {
    QMutexLocker hold(&g_lock);
    return g_configured;
}
