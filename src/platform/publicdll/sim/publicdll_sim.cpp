// The demo public module: reads the hospital's name over its own connection and reports what the
// program handed over. KAVREL_PUBLICDLL_SCENARIO=fail makes the call fail.
#include "platform/publicdll/kavrel_publicdll.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QString>
#include <libpq-fe.h>

// Builds one report from what the caller passed and one value it queries itself, then delivers it
// in one of two ways. A path in KAVREL_PUBLICDLL_LOG gets the tab-separated line appended; without
// one, a message box appears if a QApplication was handed in. The return value is 0 when done, 1
// for the forced failure and 2 when the log cannot be opened.
extern "C" __attribute__((visibility("default"))) int dll_public(const char* componentName, KvAllvar allvar,
                                                                  const char* connInfo, void* application, void*) {
    if (qgetenv("KAVREL_PUBLICDLL_SCENARIO") == "fail") return 1;
    QString hospital;
    // libpq returns an object even when connecting fails, so PQfinish must run whatever the status
    // is.
    if (PGconn* c = PQconnectdb(connInfo); c) {
        if (PQstatus(c) == CONNECTION_OK) {
            PGresult* r = PQexec(c, "select YYQC00 from XT_YYXX00 order by FLAG00 desc limit 1");
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) hospital = QString::fromUtf8(PQgetvalue(r, 0, 0));
            PQclear(r);
        }
        PQfinish(c);
    }
    const QString line = QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                             .arg(QString::fromUtf8(componentName), QString::fromUtf8(allvar.OperatorName),
                                  QString::number(allvar.OperatorId), QString::fromUtf8(allvar.DeptName),
                                  QString::number(allvar.DeptId), hospital);
    const QByteArray log = qgetenv("KAVREL_PUBLICDLL_LOG");
    // Returning from this branch keeps a logged run from stopping at the modal box.
    if (!log.isEmpty()) {
        QFile f(QString::fromLocal8Bit(log));
        if (!f.open(QIODevice::Append | QIODevice::Text)) return 2;
        f.write(line.toUtf8() + '\n');
        return 0;
    }
    if (application && qobject_cast<QApplication*>(static_cast<QObject*>(application)))
        QMessageBox::information(nullptr, QStringLiteral("公共模块"),
                                 QStringLiteral("模块 %1\n操作员 %2（%3）\n科室 %4\n医院 %5")
                                     .arg(QString::fromUtf8(componentName), QString::fromUtf8(allvar.OperatorName),
                                          QString::number(allvar.OperatorId), QString::fromUtf8(allvar.DeptName), hospital));
    return 0;
}
