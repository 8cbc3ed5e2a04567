#pragma once
// The database a kill test's desks die in: made once per test program from the run's template with
// the test's own rows, dropped at the end; and the wait for a dead desk's sessions and locks to
// leave the server.
#include "foundation/db/dbconnection.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <functional>

namespace killdb {

// A database "<prefix>_<pid>" from the template with `fixtureSql` (if any) run in it; with `logStatements`
// the server logs every statement any session sends it.
inline QString Create(const QString& prefix, const QString& applicationName, const char* fixtureSql, bool logStatements) {
    const QString name = QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
    const QString tpl = qEnvironmentVariable("KAVREL_TEST_TEMPLATE", QStringLiteral("kavrel_tpl"));
    DbConnection admin(QStringLiteral("kill-admin"), DbConnection::Mode::AutoCommit);
    admin.open(testdb::clusterParams(QStringLiteral("postgres"), applicationName));
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name), {}, false);
    admin.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(name, tpl), {}, false);
    if (logStatements) admin.execute(QStringLiteral("ALTER DATABASE %1 SET log_statement = 'all'").arg(name), {}, false);
    admin.close();
    if (fixtureSql) {
        DbConnection c(QStringLiteral("kill-admin"), DbConnection::Mode::AutoCommit);
        c.open(testdb::clusterParams(name, applicationName));
        c.execute(QString::fromUtf8(fixtureSql), {}, false);
        c.close();
    }
    return name;
}

// Drops it (whoever is still connected) and forgets its name.
inline void Drop(QString& name, const QString& applicationName) {
    if (name.isEmpty()) return;
    try {
        DbConnection admin(QStringLiteral("kill-admin"), DbConnection::Mode::AutoCommit);
        admin.open(testdb::clusterParams(QStringLiteral("postgres"), applicationName));
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name), {}, false);
    } catch (...) {
    }
    name.clear();
}

// Waits (bounded) until the server processes `pids` have gone and hold no lock; `scalar` runs a
// query on the checking session.
inline bool SessionsGone(const std::function<QString(const QString&)>& scalar, const QList<int>& pids) {
    QStringList list;
    for (int p : pids) list << QString::number(p);
    if (list.isEmpty()) return true;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
        if (scalar(QStringLiteral("select count(*) from pg_stat_activity where pid in (%1)").arg(list.join(u','))) == u"0")
            return scalar(QStringLiteral("select count(*) from pg_locks where pid in (%1)").arg(list.join(u','))) == u"0";
        QThread::msleep(10);
    }
    return false;
}

inline bool SessionsGone(DbConnection& check, const QList<int>& pids) {
    return SessionsGone(
        [&check](const QString& sql) {
            DbResult r = check.execute(sql, {}, true);
            return DbField(r.rows.value(0).value(0), r.numericColumn.value(0)).AsString();
        },
        pids);
}

// A desk run as a child of this test program (its test `filter`) with `env` added and a journal
// file it writes (KAVREL_KILL_JOURNAL); whether it died by a signal, its output and the journal's lines.
struct KilledChild {
    bool killed = false;
    QString output;
    QStringList journal;
};
inline KilledChild RunChild(const QString& filter, const QMap<QString, QString>& env) {
    KilledChild run;
    const QString journal =
        QDir(QDir::tempPath()).filePath(QStringLiteral("kavrel-kill-%1.txt").arg(QCoreApplication::applicationPid()));
    QProcess child;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.cbegin(); it != env.cend(); ++it) e.insert(it.key(), it.value());
    e.insert(QStringLiteral("KAVREL_KILL_JOURNAL"), journal);
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    run.killed = child.exitStatus() == QProcess::CrashExit;
    run.output = QString::fromUtf8(child.readAll());
    QFile f(journal);
    if (f.open(QIODevice::ReadOnly)) run.journal = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QFile::remove(journal);
    return run;
}

}  // namespace killdb
