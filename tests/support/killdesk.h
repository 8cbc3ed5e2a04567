#pragma once
// The database of a kill test, made from the run's template, and the look for a killed desk's
// sessions: a desk in a child process is ended by SIGKILL and the test checks what it left.
#include "foundation/db/dbconnection.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

namespace killdesk {

// A database of its own for the test program (`prefix` and the program's pid), every statement
// logged with `logStatements`.
inline QString MakeDatabase(const QString& prefix, const QString& applicationName, bool logStatements = false) {
    const QString name = QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
    const QString tpl = qEnvironmentVariable("KAVREL_TEST_TEMPLATE", QStringLiteral("kavrel_tpl"));
    DbConnection admin(QStringLiteral("kill-admin"), DbConnection::Mode::AutoCommit);
    admin.open(testdb::clusterParams(QStringLiteral("postgres"), applicationName));
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name), {}, false);
    admin.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(name, tpl), {}, false);
    if (logStatements) admin.execute(QStringLiteral("ALTER DATABASE %1 SET log_statement = 'all'").arg(name), {}, false);
    admin.close();
    return name;
}

inline void DropDatabase(QString& name, const QString& applicationName) {
    if (name.isEmpty()) return;
    try {
        DbConnection admin(QStringLiteral("kill-admin"), DbConnection::Mode::AutoCommit);
        admin.open(testdb::clusterParams(QStringLiteral("postgres"), applicationName));
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name), {}, false);
    } catch (...) {
    }
    name.clear();
}

// Waits (bounded) until the dead desk's sessions and then their locks have left the server.
inline bool SessionsGone(DbConnection& check, const QList<int>& pids) {
    QStringList list;
    for (int p : pids) list << QString::number(p);
    if (list.isEmpty()) return true;
    auto count = [&](const char* view) {
        DbResult r = check.execute(QStringLiteral("select count(*) from %1 where pid in (%2)")
                                       .arg(QLatin1String(view), list.join(u',')),
                                   {}, true);
        return DbField(r.rows.value(0).value(0), r.numericColumn.value(0)).AsString();
    };
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
        if (count("pg_stat_activity") == u"0") return count("pg_locks") == u"0";
        QThread::msleep(10);
    }
    return false;
}

}  // namespace killdesk
