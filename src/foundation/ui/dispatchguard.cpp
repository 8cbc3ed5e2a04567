#include "foundation/ui/dispatchguard.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/programicon.h"
#include "foundation/ui/usermaskedit.h"
#include "foundation/ui/windowplacement.h"

#include <QAction>
#include <QDebug>
#include <QPointer>
#include <QWidget>

namespace {
std::function<void(const QString&)> g_log;

QWidget* ownerWidget(QObject* o) {
    for (; o; o = o->parent()) {
        if (auto* w = qobject_cast<QWidget*>(o)) return w->window();
        if (auto* a = qobject_cast<QAction*>(o)) {
            const QList<QObject*> shownIn = a->associatedObjects();
            for (QObject* s : shownIn)
                if (auto* w = qobject_cast<QWidget*>(s)) return w->window();
        }
    }
    return nullptr;
}

// Handlers running now: more than one when the failure is inside a modal dialog of an action or a
// handler it called, and that action goes on after the guard.
int g_depth = 0;
// The unit of the main connection that was open when the innermost handler began (0: none). Only
// that unit belongs to an action that goes on; one the failed handler began is its own.
quint64 g_unitAtEntry = 0;

quint64 openUnit() { return frmDB && frmDB->DBHis.inTransaction() ? frmDB->DBHis.unitSerial() : 0; }

void rollBackOpenUnit() {
    if (!frmDB) return;
    try {
        if (g_depth > 1 && g_unitAtEntry != 0 && openUnit() == g_unitAtEntry)
            frmDB->DBHis.abandonUnit();
        else if (frmDB->DBHis.inTransaction())
            frmDB->DBHis.rollback();
    } catch (const std::exception&) {
        // a lost connection: the unit went with it
    }
}

struct DepthGuard {
    quint64 outerUnit = g_unitAtEntry;
    DepthGuard() {
        ++g_depth;
        g_unitAtEntry = openUnit();
    }
    ~DepthGuard() {
        g_unitAtEntry = outerUnit;
        // the action the mark broke is over: the next one starts clean
        if (--g_depth == 0 && frmDB) frmDB->DBHis.clearAbandonedUnit();
    }
};
}  // namespace

KavrelApplication::KavrelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setWindowIcon(ProgramIcon());
    InstallWindowPlacement();
    InstallChineseCalendars();
}

bool KavrelApplication::notify(QObject* receiver, QEvent* event) {
    // the handler may have freed its own window before it failed
    const QPointer<QObject> alive(receiver);
    const DepthGuard depth;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleDispatchFailure(alive.data(), &e);
    } catch (...) {
        HandleDispatchFailure(alive.data(), nullptr);
    }
    return false;
}

QString DispatchWindowText(QObject* receiver) {
    QWidget* w = ownerWidget(receiver);
    if (!w) {
        if (!receiver) return QStringLiteral("(none)");
        return QString::fromLatin1(receiver->metaObject()->className()) + u' ' + receiver->objectName();
    }
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), w->windowTitle());
}

void SetDispatchFailureLog(std::function<void(const QString&)> log) { g_log = std::move(log); }

void HandleDispatchFailure(QObject* receiver, const std::exception* failure) {
    // Everything here runs inside notify: nothing may leave it.
    try {
        const auto* db = dynamic_cast<const EDatabaseError*>(failure);
        const QString text = db ? db->message()
                             : failure ? QString::fromUtf8(failure->what())
                                       : QStringLiteral("未知错误");
        rollBackOpenUnit();
        const QString window = DispatchWindowText(receiver);
        const QString line = QStringLiteral("unhandled failure in %1: %2").arg(window, text);
        if (g_log)
            g_log(line);
        else
            qCritical().noquote() << line;
        if (db)
            ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), text);
        else
            ShowDetailMessage(QStringLiteral("错误"), text, window);
    } catch (...) {
        qCritical() << "failure while showing a failure";
    }
}
