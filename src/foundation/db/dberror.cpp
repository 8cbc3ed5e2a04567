#include "foundation/db/dberror.h"

#include <QRegularExpression>
#include <cstring>

EDatabaseError::EDatabaseError(QString message, QString sqlState)
    : std::runtime_error(message.toStdString()), message_(std::move(message)), sqlState_(std::move(sqlState)) {}

namespace {

QString afterFirstColon(const QString& s) {
    qsizetype c = s.indexOf(u':');
    return c < 0 ? s : s.mid(c + 1);
}

// Rules 2 and 3: from the marker to the end, cut before its first "ORA", then what follows the first ":".
QString fromMarker(const QString& err, const QString& marker) {
    QString s = err.mid(err.indexOf(marker));
    qsizetype ora = s.indexOf(QLatin1String("ORA"));
    s = ora < 0 ? QString() : s.left(ora);
    qsizetype c = s.indexOf(u':');
    return c < 0 ? QString() : s.mid(c + 1);
}

}  // namespace

QString DbErrorShortText(const QString& message, const QString& err) {
    if (err.contains(QLatin1String("!*"))) {
        QString s = err.left(err.indexOf(QLatin1String("!*")));
        while (s.contains(u':')) s = s.mid(s.indexOf(u':') + 1);
        return message + u'\r' + s;
    }
    // The Oracle prefix rules hold for Oracle's texts only: a server text whose detail happens to
    // hold "PLS" or "ORA-" (a code in a failing row) keeps its first line.
    static const QRegularExpression oracleCode(QStringLiteral("\\b(ORA|PLS)-\\d{5}\\b"));
    const bool oracleForm = oracleCode.match(err).hasMatch();
    if (oracleForm && err.contains(QLatin1String("PLS"))) return fromMarker(err, QStringLiteral("PLS"));
    if (oracleForm && err.contains(QLatin1String("PL/SQL"))) return fromMarker(err, QStringLiteral("PL/SQL"));
    if (oracleForm && err.contains(QLatin1String("ORA-")) && !err.contains(QLatin1String("ORA-0000"))) {
        QString s = afterFirstColon(err.mid(err.indexOf(QLatin1String("ORA-"))));
        qsizetype next = s.indexOf(QLatin1String("ORA-"));
        return next < 0 ? s : s.left(next);
    }
    // The server's own texts: "ERROR:  text" (or FATAL) followed by detail lines.
    for (const char* prefix : {"ERROR:", "FATAL:"}) {
        qsizetype p = err.indexOf(QLatin1String(prefix));
        if (p >= 0) {
            QString s = err.mid(p + static_cast<qsizetype>(strlen(prefix)));
            qsizetype nl = s.indexOf(u'\n');
            return (nl < 0 ? s : s.left(nl)).trimmed();
        }
    }
    return message;
}
