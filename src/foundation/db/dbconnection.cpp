/*
 * Runs SQL on one PostgreSQL session through libpq, using the connection that Qt's QPSQL driver
 * opens. execute() and executePositional() pass a text to run(), which checks the unit's state and
 * decides on retries; runOnce() sends it in one flight behind a BEGIN or a savepoint. The unit
 * flags tie these to commit(), rollback() and abandonUnit(), so a change in one place must keep
 * them true to the server's transaction. begin() only notes its wish, and BEGIN travels with the
 * first statement. open() must come first; a connection lost later is reopened by
 * ensureConnected().
 */
#include "foundation/db/dbconnection.h"
#include "foundation/db/statementcheck.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QTime>
#include <QTimeZone>
#include <libpq-fe.h>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Set before a later statement of a unit and released after it, so that one failed statement can
// be undone while the earlier work of the unit stays.
const char* const kPgSavepointSql = "SAVEPOINT kv_stmt";
const char* const kPgReleaseSql = "RELEASE SAVEPOINT kv_stmt";
// statements_ stops growing here; later statements of the unit still run but are not recorded.
constexpr int kPgStatementLog = 100;
// A cache found above this size is emptied whole before the next insert, so it holds at most 257
// entries.
constexpr qsizetype kPgTranslationLimit = 256;

// Built-in types have the same OID on every PostgreSQL server, so no lookup in pg_type is needed.
constexpr Oid kPgBool = 16, kPgBytea = 17, kPgInt8 = 20, kPgInt2 = 21, kPgInt4 = 23, kPgText = 25,
              kPgOid = 26, kPgFloat4 = 700, kPgFloat8 = 701, kPgDate = 1082, kPgTime = 1083,
              kPgTimestamp = 1114, kPgTimestamptz = 1184, kPgNumeric = 1700;

// raiseLoss() puts one of these two texts on the first line and the server's own words below it.
const QString kPgLostText = QStringLiteral("ERROR:  与数据库的连接已断开，未提交的操作没有保存，请重新操作");
const QString kPgIdleEndedText =
    QStringLiteral("ERROR:  数据库会话长时间未提交，已被服务器结束，未提交的操作没有保存，请重新操作");
// Given to a lost connection whatever the server reported. It starts with 08, so
// IsConnectionLoss() recognises it and run() can decide on a second attempt.
const QString kPgLostState = QStringLiteral("08006");

struct PgResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResultPtr = std::unique_ptr<PGresult, PgResultDeleter>;

// The result's own message is preferred, because the connection's message is overwritten by the
// next command. The connection is asked only when there is no result or its text is empty.
QString pgResultError(const PGresult* r, PGconn* conn) {
    QString t = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)).trimmed();
    if (t.isEmpty() && conn) t = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return t;
}

// Empty when there is no result or when libpq raised the error itself, as such errors carry no
// SQLSTATE. The code after a flight therefore looks at PQstatus as well as at this state.
QString pgResultState(const PGresult* r) {
    const char* s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return s ? QString::fromLatin1(s) : QString();
}

// States after which the session is gone: class 08 (connection), 57P01 to 57P03 (server shutting
// down or not accepting), and 25P03 (ended for idling inside a transaction).
bool pgLossState(const QString& state) {
    return state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
           state == QLatin1String("57P02") || state == QLatin1String("57P03") || state == QLatin1String("25P03");
}

// The text without comments, blanks folded, trailing ";" dropped, lower case.
QString controlForm(const QString& sql) {
    QString out;
    out.reserve(sql.size());
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
            while (i < sql.size() && sql[i] != u'\n') ++i;
            out += u' ';
            continue;
        }
        if (c == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*') {
            i += 2;
            while (i + 1 < sql.size() && !(sql[i] == u'*' && sql[i + 1] == u'/')) ++i;
            // Stands on the closing "/" now; the loop's own ++i steps past it.
            ++i;
            out += u' ';
            continue;
        }
        out += c.isSpace() ? QChar(u' ') : c.toLower();
    }
    // Folding comes before the loop below, which then strips semicolons and blanks in turn:
    // "commit ; ;" becomes "commit ;" and then "commit".
    out = out.simplified();
    while (out.endsWith(u';')) out = out.left(out.size() - 1).trimmed();
    return out;
}

// None goes to the server as it is. Refused is a control statement that would change the server's
// transaction without the unit flags knowing, such as "commit and chain" or "savepoint a".
enum class TxControl { None, Commit, Rollback, Begin, Refused };

// Decides in two steps: a look at the first word lets ordinary statements through without building
// a new string, and only the rest is normalised and compared as a whole.
TxControl classifyControl(const QString& sql) {
    // Fast path: ordinary statements begin with a word no control statement begins with.
    qsizetype i = 0;
    while (i < sql.size() && sql[i].isSpace()) ++i;
    // A text that starts with "-" or "/" may open with a comment that hides the control word, so
    // it skips the fast path.
    if (i < sql.size() && sql[i] != u'-' && sql[i] != u'/') {
        // Twelve letters are enough, since the longest word in the list, "savepoint", has nine; a
        // longer word cut at twelve cannot equal one of them.
        qsizetype j = i;
        while (j < sql.size() && j - i < 12 && sql[j].isLetter()) ++j;
        static const QStringList starts = {"commit", "end", "rollback", "abort", "begin",
                                           "start", "savepoint", "release", "prepare"};
        bool control = false;
        for (const QString& w : starts)
            if (QStringView(sql).mid(i, j - i).compare(w, Qt::CaseInsensitive) == 0) control = true;
        if (!control) return TxControl::None;
    }
    const QString s = controlForm(sql.size() > 200 ? sql.left(200) : sql);
    // Nothing but blanks, comments or semicolons is not control and goes on like any other
    // statement.
    if (s.isEmpty()) return TxControl::None;
    // Whole texts, not prefixes. "commit and chain" is left out because it opens a new transaction
    // at once, and so it ends in the refused pattern below.
    static const QStringList commits = {"commit", "commit work", "commit transaction", "end", "end work",
                                        "end transaction", "commit and no chain", "commit work and no chain",
                                        "commit transaction and no chain", "end and no chain"};
    static const QStringList rollbacks = {"rollback", "rollback work", "rollback transaction", "abort", "abort work",
                                          "abort transaction", "rollback and no chain", "rollback work and no chain",
                                          "rollback transaction and no chain", "abort and no chain"};
    if (commits.contains(s)) return TxControl::Commit;
    if (rollbacks.contains(s)) return TxControl::Rollback;
    // Only the plain forms are taken; "begin read only" does not match here and is refused below.
    if (s == QLatin1String("begin") || s == QLatin1String("begin work") || s == QLatin1String("begin transaction") ||
        s == QLatin1String("start transaction"))
        return TxControl::Begin;
    // The \b keeps longer words such as "release_stock" out. Only "prepare transaction" is
    // refused, so an ordinary "prepare x as ..." passes. "commit; select 1" is refused too, as it
    // starts with a control word.
    static const QRegularExpression refused(QStringLiteral(
        "^(commit|end|rollback|abort|begin|start transaction|savepoint|release|prepare transaction)\\b"));
    if (refused.match(s).hasMatch()) return TxControl::Refused;
    return TxControl::None;
}

}  // namespace

namespace dbconnection_detail {
// names[0] belongs to $1, names[1] to $2 and so on; execute() builds its list of values in this
// order.
struct Translation {
    QByteArray text;
    QStringList names;  // lower case, by number
};
}  // namespace dbconnection_detail

namespace {
using dbconnection_detail::Translation;

// ":name" placeholders to "$n" (one number per name, first appearance first), outside literals,
// quoted names, comments and dollar quotes; "::" casts stay.
Translation translateNamed(const QString& sql) {
    // One pass in which a branch copies a whole region and leaves i on the first character after
    // it; an unclosed region runs to the end of the text. ":a + :B::int + :A" becomes "$1 +
    // $2::int + $1" with the names a and b.
    Translation t;
    QString out;
    out.reserve(sql.size() + 8);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto isNameStart = [](QChar c) { return c.isLetter() || c == u'_'; };
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'') {
            // A backslash escapes only in E'...' literals, and the E must stand alone: when
            // another name character precedes it, it is the tail of a longer word.
            const bool escapes = i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') &&
                                 (i < 2 || !isNameChar(sql[i - 2]));
            qsizetype j = i + 1;
            while (j < n) {
                if (escapes && sql[j] == u'\\') {
                    j += 2;
                    continue;
                }
                if (sql[j] == u'\'') {
                    // A doubled quote stands for one quote inside the literal, so 'a''b' is a
                    // single literal and the scan goes on.
                    if (j + 1 < n && sql[j + 1] == u'\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // mid() clips at the end of the text, so an unclosed literal is copied as far as it
            // goes and the loop ends.
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == u'"') {
            // A doubled quote inside a quoted name needs no case of its own: the name is copied as
            // two neighbouring quoted parts, which gives the same text.
            qsizetype j = sql.indexOf(u'"', i + 1);
            if (j < 0) j = n - 1;
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // The newline itself is left for the next turn, which copies it as an ordinary
            // character.
            qsizetype j = sql.indexOf(u'\n', i);
            if (j < 0) j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == u'$' && (i == 0 || !isNameChar(sql[i - 1]))) {
            // $tag$ ... $tag$
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]) && !sql[j].isDigit()) ++j;
            // Only a second "$" after the tag letters opens a dollar quote; a parameter such as $1
            // goes to the else branch and is copied as it stands.
            if (j < n && sql[j] == u'$') {
                const QString tag = sql.mid(i, j + 1 - i);
                // The search starts behind the opening tag so that it cannot find that tag itself.
                qsizetype end = sql.indexOf(tag, j + 1);
                end = end < 0 ? n : end + tag.size();
                out += sql.mid(i, end - i);
                i = end;
            } else {
                out += c;
                ++i;
            }
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            // Both colons are taken at once; otherwise the second one and the type name after it
            // would read as a placeholder.
            out += QLatin1String("::");
            i += 2;
        } else if (c == u':' && i + 1 < n && isNameStart(sql[i + 1]) && (i == 0 || sql[i - 1] != u':')) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            // Lower case makes :Id and :ID one name with one number, in line with the
            // case-insensitive match in execute().
            const QString name = sql.mid(i + 1, j - i - 1).toLower();
            qsizetype k = t.names.indexOf(name);
            if (k < 0) {
                t.names << name;
                k = t.names.size() - 1;
            }
            out += u'$' + QString::number(k + 1);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    t.text = out.toUtf8();
    return t;
}

// The text a value travels in; nullopt is NULL. Numbers in their shortest exact decimal form.
std::optional<QByteArray> pgParamText(const QVariant& v) {
    // bindValue() has turned an invalid variant or an empty string into a null one, so both travel
    // as NULL.
    const QVariant b = DbConnection::bindValue(v);
    if (b.isNull()) return std::nullopt;
    switch (b.typeId()) {
        case QMetaType::Bool:
            return QByteArray(b.toBool() ? "true" : "false");
        case QMetaType::Double:
        case QMetaType::Float:
            // The 'f' format writes no exponent, and the shortest exact form sends 0.1 as "0.1"
            // rather than a long binary expansion.
            return QString::number(b.toDouble(), 'f', QLocale::FloatingPointShortest).toLatin1();
        case QMetaType::QDate:
            return b.toDate().toString(Qt::ISODate).toLatin1();
        case QMetaType::QTime:
            return b.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        case QMetaType::QDateTime:
            // No zone is sent: the server gets the wall-clock reading of the value, with
            // milliseconds.
            return b.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        case QMetaType::QByteArray:
            // PostgreSQL's hex form for bytea: the bytes 1 and 255 travel as \x01ff.
            return QByteArray("\\x") + b.toByteArray().toHex();
        default:
            return b.toString().toUtf8();
    }
}

// The type a value has of itself, for a placeholder the text leaves untyped.
Oid pgNaturalType(const QVariant& v) {
    // Called by runOnce() with the caller's own variant, after the server failed to infer a type.
    // A placeholder left unbound arrives invalid and is typed as text.
    if (!v.isValid()) return kPgText;
    switch (v.typeId()) {
        case QMetaType::Bool:
            return kPgBool;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            // One type for all integer widths, so the remembered type does not depend on which
            // integer type the first caller used.
            return kPgInt8;
        case QMetaType::Double:
        case QMetaType::Float:
            // numeric rather than float8, so that the decimal text from pgParamText() keeps its
            // digits on the server.
            return kPgNumeric;
        case QMetaType::QDate:
            return kPgDate;
        case QMetaType::QTime:
            return kPgTime;
        case QMetaType::QDateTime:
            return kPgTimestamp;
        case QMetaType::QByteArray:
            return kPgBytea;
        default:
            return kPgText;
    }
}

QTime pgTimeOf(const QString& s) {
    // HH:MM:SS[.ffffff]
    QTime t = QTime::fromString(s.left(8), QStringLiteral("HH:mm:ss"));
    const qsizetype dot = s.indexOf(u'.');
    if (t.isValid() && dot == 8) {
        // Three digits are kept and padded on the right: ".5" gives "500" and so 500 ms, while
        // ".123456" gives 123 ms.
        QString frac = s.mid(9, 3);
        while (frac.size() < 3) frac += u'0';
        t = t.addMSecs(frac.toInt());
    }
    return t;
}

QVariant pgResultValue(const PGresult* res, int row, int col) {
    // NULL is a null string variant whatever the column's type, the same form that bindValue()
    // produces, so a value read can be bound again.
    if (PQgetisnull(res, row, col)) return QVariant(QMetaType::fromType<QString>());
    const char* text = PQgetvalue(res, row, col);
    switch (PQftype(res, col)) {
        case kPgInt2:
        case kPgInt4:
            return QByteArrayView(text).toInt();  // read in place, not copied first
        case kPgInt8:
        case kPgOid:
            return QByteArrayView(text).toLongLong();
        case kPgFloat4:
        case kPgFloat8:
            return QByteArrayView(text).toDouble();
        case kPgBool:
            return text[0] == 't';
        case kPgDate:
            return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
        case kPgTime:
            return pgTimeOf(QString::fromLatin1(text));
        case kPgTimestamp:
        case kPgTimestamptz: {
            const QString s = QString::fromLatin1(text);
            const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
            // Skips the ten characters of the date and the blank: "2024-03-05 14:30:00.25+08"
            // leaves "14:30:00.25+08".
            QString rest = s.mid(11);
            int offsetSecs = 0;
            bool zoned = false;
            // One of the two searches gives -1 or both do, so the larger is the position of the
            // zone's sign, if there is one.
            const qsizetype sign = std::max(rest.indexOf(u'+'), rest.indexOf(u'-'));
            if (sign > 0) {
                zoned = true;
                const QStringList parts = rest.mid(sign + 1).split(u':');
                // value() yields an empty string for a part that is absent, which counts as 0:
                // "+05:30" gives 18000 + 1800 = 19800 seconds, "+08" gives 28800.
                offsetSecs = parts.value(0).toInt() * 3600 + parts.value(1).toInt() * 60 + parts.value(2).toInt();
                // Applied to the finished sum, so the minutes take the sign as well: "-03:30" is
                // -12600 seconds, not -9000.
                if (rest[sign] == u'-') offsetSecs = -offsetSecs;
                rest = rest.left(sign);
            }
            QDateTime dt(d, pgTimeOf(rest));
            // A value with a zone is converted to the workstation's local time, so the moment
            // comes out the same whatever zone the session writes it in. Without a zone the
            // reading is kept as it is.
            if (zoned) dt = QDateTime(d, pgTimeOf(rest), QTimeZone(offsetSecs)).toLocalTime();
            return dt;
        }
        case kPgBytea: {
            size_t len = 0;
            unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &len);
            // Copies with an explicit length, since the data may contain zero bytes, before the
            // buffer allocated by libpq is freed with PQfreemem.
            QByteArray b(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(len));
            PQfreemem(raw);
            return b;
        }
        default:
            // Includes numeric, which stays a string and so loses no digits; numericColumn in the
            // result tells it apart from text.
            return QString::fromUtf8(text);
    }
}

DbResult pgToResult(const PGresult* res, bool wantRows) {
    DbResult r;
    // A command without a count in its tag gives an empty string here, which reads as 0. The
    // const_cast is needed only because libpq declares the parameter non-const.
    r.rowsAffected = QByteArray(PQcmdTuples(const_cast<PGresult*>(res))).toInt();
    if (PQresultStatus(res) != PGRES_TUPLES_OK) return r;
    // For results whose tag carries no count, such as SHOW, the rows returned are counted instead.
    if (r.rowsAffected == 0) r.rowsAffected = PQntuples(res);
    const int cols = PQnfields(res);
    for (int c = 0; c < cols; ++c) {
        // Names are stored in upper case, while the server folds unquoted names to lower case, so
        // a lookup by exact text must use upper case.
        r.columns << QString::fromUtf8(PQfname(res, c)).toUpper();
        const Oid t = PQftype(res, c);
        r.numericColumn << (t == kPgNumeric || t == kPgFloat4 || t == kPgFloat8);
    }
    // The caller still gets the columns and the count; only the conversion of the rows is spared.
    if (!wantRows) return r;
    const int rows = PQntuples(res);
    r.rows.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        QList<QVariant> row;
        row.reserve(cols);
        for (int c = 0; c < cols; ++c) row << pgResultValue(res, i, c);
        r.rows << row;
    }
    return r;
}

// A statement changes data (or holds rows) as far as its command tag and text tell. A procedure
// call and a select are left to the server's count of changed rows (unitWroteAtServer).
bool statementWrites(const PGresult* res, const QByteArray& text) {
    // The first word of the tag decides: "INSERT 0 3" is cut to "INSERT", and its count of 3 then
    // makes it a write.
    const char* status = PQcmdStatus(const_cast<PGresult*>(res));
    const char* blank = std::strchr(status, ' ');
    const QByteArrayView tag(status, blank ? blank - status : static_cast<qsizetype>(std::strlen(status)));
    // The empty string stands for a text with no command in it.
    static const char* const reads[] = {"SELECT", "SHOW", "SET", "RESET", "FETCH", "EXPLAIN", "VALUES", "CALL", "DO", ""};
    bool read = false;
    for (const char* r : reads) read = read || tag == QByteArrayView(r);
    static const char* const rowCounted[] = {"INSERT", "UPDATE", "DELETE", "MERGE"};
    for (const char* r : rowCounted)
        if (tag == QByteArrayView(r)) return QByteArray(PQcmdTuples(const_cast<PGresult*>(res))).toLongLong() > 0;
    // A tag in neither list, such as CREATE TABLE, counts as a write, so a lost unit is more
    // likely to be reported to the caller than silently forgotten.
    if (!read) return true;
    if (tag != "SELECT") return false;
    // A cheap scan that spares most selects the conversion to UTF-16 and the pattern. "| 0x20"
    // turns an ASCII capital into its small letter; a false hit costs time only, as the pattern
    // decides.
    bool hasFor = false;
    for (qsizetype i = 0; i + 2 < text.size() && !hasFor; ++i)
        hasFor = (text[i] | 0x20) == 'f' && (text[i + 1] | 0x20) == 'o' && (text[i + 2] | 0x20) == 'r';
    if (!hasFor) return false;
    // A select that locks rows counts like a write: those locks end with the session, so the unit
    // must not go on quietly on a new one.
    static const QRegularExpression locks(QStringLiteral("\\bfor\\s+(no\\s+key\\s+)?(update|share)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return locks.match(QString::fromUtf8(text)).hasMatch();
}

// One query of a flight: unnamed (text and values), the preparation of a named statement (name,
// text and types), or a run of a named one (name and values).
struct PgQuery {
    // The pointers are borrowed. Whoever fills a query keeps the texts, types and values alive
    // until pgSendFlight() has returned.
    const char* text = nullptr;
    int nParams = 0;
    const Oid* types = nullptr;
    const char* const* values = nullptr;
    const char* prepare = nullptr;   // with text: prepare under this name
    const char* prepared = nullptr;  // run this named statement
};

bool pgSendQuery(PGconn* conn, const PgQuery& q) {
    // A preparation sends types but no values, and it must be tested before the other two forms
    // because it also has a text.
    if (q.prepare) return PQsendPrepare(conn, q.prepare, q.text, q.nParams, q.types);
    if (q.prepared) return PQsendQueryPrepared(conn, q.prepared, q.nParams, q.values, nullptr, nullptr, 0);
    // Null lengths and formats mean that the values go as zero-terminated text, and the last 0
    // asks for text results, which pgResultValue() depends on.
    return PQsendQueryParams(conn, q.text, q.nParams, q.types, q.values, nullptr, nullptr, 0);
}

// Sends the queries in one flight (pipeline) and reads one result for each; a query that did not
// run because an earlier one failed gets PGRES_PIPELINE_ABORTED. Returns false when the connection
// broke on the way (the results read so far are kept).
// Lets `wait` run until the next result is in (the driver would block in PQgetResult instead).
void pgAwait(PGconn* conn, const DbConnection::Waiter* wait) {
    // First the queue is flushed, because the server cannot answer a query still held on this
    // side; then input is read until a result is complete.
    if (!wait || !*wait) return;
    while (PQflush(conn) > 0) (*wait)(PQsocket(conn));
    // PQisBusy() judges only by what PQconsumeInput() has already read, so the two must alternate.
    // If the waiter returns early, the loop just takes another turn.
    while (PQisBusy(conn)) {
        (*wait)(PQsocket(conn));
        if (!PQconsumeInput(conn)) return;  // the connection broke: PQgetResult tells
    }
}

// On false, out may be shorter than qs, so callers check its size before they index it.
bool pgSendFlight(PGconn* conn, const std::vector<PgQuery>& qs, std::vector<PgResultPtr>& out,
                  const DbConnection::Waiter* wait = nullptr) {
    out.clear();
    // A single unnamed query gains nothing from a pipeline and is sent the plain way.
    if (qs.size() == 1 && !qs.front().prepare && !qs.front().prepared) {
        const PgQuery& q = qs.front();
        if (!wait || !*wait) {
            out.emplace_back(PQexecParams(conn, q.text, q.nParams, q.types, q.values, nullptr, nullptr, 0));
            return PQstatus(conn) == CONNECTION_OK;
        }
        if (!pgSendQuery(conn, q)) return false;
        // as PQexecParams: the last result
        PgResultPtr last;
        // Must run until PQgetResult() gives null; before that libpq takes the connection as busy
        // and refuses the next command. reset() frees each earlier result.
        for (;;) {
            pgAwait(conn, wait);
            PGresult* r = PQgetResult(conn);
            if (!r) break;
            last.reset(r);
        }
        out.push_back(std::move(last));
        return PQstatus(conn) == CONNECTION_OK;
    }
    if (!PQenterPipelineMode(conn)) return false;
    for (const PgQuery& q : qs) {
        if (!pgSendQuery(conn, q)) return false;
    }
    // Marks the end of the flight and has it sent. After a failure the server skips whatever is
    // left up to this mark, then accepts commands again.
    if (!PQpipelineSync(conn)) return false;
    for (size_t i = 0; i < qs.size(); ++i) {
        pgAwait(conn, wait);
        PGresult* r = PQgetResult(conn);
        if (!r) return false;
        out.emplace_back(r);
        // Each query's results end with a null.
        for (int guard = 0; guard < 1000; ++guard) {
            pgAwait(conn, wait);
            PGresult* more = PQgetResult(conn);
            if (!more) break;
            PQclear(more);
        }
        // Checked after each query so that the results already read stay in out for the caller's
        // error text.
        if (PQstatus(conn) != CONNECTION_OK) return false;
    }
    pgAwait(conn, wait);
    // The mark has a result of its own. It must be read before PQexitPipelineMode(), which fails
    // while results are pending, and PQexec() is not allowed inside a pipeline.
    PgResultPtr sync(PQgetResult(conn));
    if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) return false;
    PQexitPipelineMode(conn);
    return PQstatus(conn) == CONNECTION_OK;
}

// A missing result counts as failed, and so does a query that the pipeline skipped.
bool pgOk(const PgResultPtr& r) {
    const ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// The statements of a flight the server ran: not the preparations (the log has no entry for
// them), not those it skipped after a failure.
int pgStatementsRun(const std::vector<PgQuery>& qs, const std::vector<PgResultPtr>& res) {
    // If BEGIN succeeds, the preparation fails and the statement is skipped, the count is 1: only
    // BEGIN.
    int n = 0;
    for (size_t i = 0; i < res.size() && i < qs.size(); ++i)
        if (!qs[i].prepare && !(res[i] && PQresultStatus(res[i].get()) == PGRES_PIPELINE_ABORTED)) ++n;
    return n;
}

}  // namespace

// Caches keyed by statement text. prepared is tied to the server session and is cleared for a new
// one; the others depend on the text alone and outlive a reconnect.
struct DbConnection::Impl {
    QHash<QString, dbconnection_detail::Translation> translations;
    QHash<QByteArray, std::vector<Oid>> forcedTypes;  // statements whose values the server could not type
    // Statements prepared on this session under a name: parsed and planned once, not at every run.
    QHash<QByteArray, QByteArray> prepared;
    QHash<QString, QByteArray> positionalTexts;
    // Goes on counting across reconnects and failed preparations, so a name is not used twice by
    // this object.
    int nextName = 0;
};

namespace {
// Once this many are prepared, known statements go on using their names and new texts run unnamed.
constexpr qsizetype kPgPreparedLimit = 256;
// Statements worth keeping prepared: the ones windows run again and again.
bool worthPreparing(const QByteArray& text) {
    // Texts with this mark are kept unnamed, so the server plans them at each run.
    if (text.startsWith(kReplanMark)) return false;
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\t' || text[i] == '\r' || text[i] == '(')) ++i;
    // The leading blanks and brackets are skipped so that "(select ..." counts too. Six letters
    // hold the longest of the words; "call" and "with" match as beginnings.
    const QByteArray word = text.mid(i, 6).toLower();
    return word.startsWith("select") || word.startsWith("insert") || word.startsWith("update") ||
           word.startsWith("delete") || word.startsWith("call") || word.startsWith("with");
}
}  // namespace

// Uses the same classifier as execute(), so a caller's test and what execute() does with the text
// cannot differ.
bool IsCommitText(const QString& sql) { return classifyControl(sql) == TxControl::Commit; }
bool IsRollbackText(const QString& sql) { return classifyControl(sql) == TxControl::Rollback; }
bool IsConnectionLoss(const EDatabaseError& e) { return pgLossState(e.sqlState()); }

DbParams DbParams::fromServerName(const QString& serverName) { return fromServerName(serverName, DbParams()); }

// "db1:5433/sales" gives host db1, port 5433 and database sales; parts that are absent keep the
// defaults. A text whose only slash comes first, such as "/tmp", is taken whole as the host, which
// libpq reads as a socket directory.
DbParams DbParams::fromServerName(const QString& serverName, const DbParams& defaults) {
    DbParams p = defaults;
    QString s = serverName.trimmed();
    if (s.isEmpty()) return p;
    // The last slash, so that the host part may itself be a path: "/run/pg/sales" is the host
    // "/run/pg" and the database "sales".
    qsizetype slash = s.lastIndexOf(u'/');
    QString hostPart = s;
    if (slash > 0) {
        p.database = s.mid(slash + 1);
        hostPart = s.left(slash);
    } else if (slash < 0) {
        // A bare alias names a database on the default host.
        p.database = s;
        return p;
    }
    static const QRegularExpression portRe(QStringLiteral(":(\\d+)$"));
    auto m = portRe.match(hostPart);
    if (m.hasMatch()) {
        p.port = m.captured(1).toInt();
        hostPart.chop(m.capturedLength(0));
    }
    // ":5433/sales" has nothing left once the port is cut off and keeps the default host.
    if (!hostPart.isEmpty()) p.host = hostPart;
    return p;
}

// Opens nothing. The name is the key in Qt's list of connections, so two objects with one name
// would share one connection.
DbConnection::DbConnection(QString connectionName, Mode mode)
    : name_(std::move(connectionName)), mode_(mode), impl_(std::make_unique<Impl>()) {}

DbConnection::~DbConnection() {
    if (QSqlDatabase::contains(name_)) {
        {
            // This handle must go out of scope before removeDatabase(), or Qt warns that the
            // connection is still in use.
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (db.isOpen()) db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
}

// The false stops Qt from opening a closed connection by itself, which would give a session
// without applySessionSettings().
QSqlDatabase DbConnection::raw() const { return QSqlDatabase::database(name_, false); }

// Borrowed from the Qt driver, which owns and frees it; null while there is no usable connection.
void* DbConnection::pg() const { return conn_; }

void DbConnection::takeHandle() {
    // Cleared first, so that an early return leaves no pointer to a connection the driver has
    // already freed.
    conn_ = nullptr;
    if (!QSqlDatabase::contains(name_)) return;
    QSqlDatabase db = raw();
    if (!db.isOpen()) return;
    QVariant handle = db.driver()->handle();
    // The variant holds a PGconn*, and constData() points at that pointer, hence the extra
    // dereference.
    conn_ = handle.isValid() ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
}

int DbConnection::backendPid() const {
    auto* c = static_cast<PGconn*>(pg());
    return c ? PQbackendPID(c) : 0;
}

// Ends whatever was open before. If the connection cannot be made, opened_ stays false and
// ensureConnected() refuses statements instead of trying again.
void DbConnection::open(const DbParams& params) {
    close();
    opened_ = false;
    params_ = params;
    QSqlDatabase db = QSqlDatabase::contains(name_) ? QSqlDatabase::database(name_, false)
                                                    : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    if (!db.isValid()) throw EDatabaseError(QStringLiteral("QPSQL driver not available"));
    db.setHostName(params.host);
    db.setPort(params.port);
    db.setDatabaseName(params.database);
    db.setUserName(params.user);
    db.setPassword(params.password);
    // Server notices (for instance "already exists, skipping") are not for the operator's console.
    QString opts = QStringLiteral("connect_timeout=10;options='-c client_min_messages=warning'");
    if (!params.applicationName.isEmpty()) opts += QStringLiteral(";application_name=") + params.applicationName;
    db.setConnectOptions(opts);
    if (!db.open()) {
        QSqlError e = db.lastError();
        QString t = e.databaseText().trimmed();
        if (t.isEmpty()) t = e.text().trimmed();
        // Without a code from the driver the state becomes 08001, which IsConnectionLoss() counts
        // as a loss.
        throw EDatabaseError(t, e.nativeErrorCode().isEmpty() ? QStringLiteral("08001") : e.nativeErrorCode());
    }
    // opened_ says that the caller wants a connection, lost_ that it has broken since; a reconnect
    // needs the first to be true.
    opened_ = true;
    lost_ = false;
    takeHandle();
    applySessionSettings();
}

// Belongs to each new session, so both open() and reconnect() call it right after takeHandle().
void DbConnection::applySessionSettings() {
    auto* c = static_cast<PGconn*>(pg());
    if (!c) return;
    // Server-side texts and time: the client speaks UTF-8 whatever the workstation's locale.
    QStringList all{QStringLiteral("SET client_encoding TO 'UTF8'")};
    // The encoding comes first because the settings after it are already sent as UTF-8.
    all += sessionSettings_;
    for (const QString& s : all) {
        PgResultPtr r(PQexec(c, s.toUtf8().constData()));
        // Reported before the result is checked, so a failed trip is counted as well.
        roundTrip(1);
        if (!pgOk(r)) throw EDatabaseError(pgResultError(r.get(), c), pgResultState(r.get()));
    }
    // A new session knows none of the old one's prepared statements.
    impl_->prepared.clear();
    // A read-only unit (a report's run) reads one moment: its header, items and totals agree though
    // a desk commits between its statements. It waits for no desk's row lock and, writing nothing,
    // never fails to serialize.
    for (const auto& [name, text] : {std::pair{"kv_sp", kPgSavepointSql}, std::pair{"kv_rl", kPgReleaseSql},
                                     std::pair{"kv_begin", "BEGIN"},
                                     std::pair{"kv_begin_ro", "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"},
                                     std::pair{"kv_begin_rr", "BEGIN ISOLATION LEVEL REPEATABLE READ"}}) {
        // runOnce() names these five without checking that they exist, so a failure here must stop
        // the session's setup.
        PgResultPtr r(PQprepare(c, name, text, 0, nullptr));
        if (!pgOk(r)) throw EDatabaseError(pgResultError(r.get(), c), pgResultState(r.get()));
    }
}

void DbConnection::close() {
    endUnitState();
    // The marks of a lost unit go as well, so a connection closed and opened again does not ask
    // for a rollback.
    unitLost_ = lostUnitWrote_ = abandoned_ = false;
    opened_ = false;
    lost_ = false;
    conn_ = nullptr;
    if (QSqlDatabase::contains(name_)) {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen()) db.close();
    }
}

bool DbConnection::isOpen() const { return QSqlDatabase::contains(name_) && raw().isOpen() && !lost_; }

// A null string variant stands for both an invalid value and an empty string; a string of blanks
// is passed on unchanged.
QVariant DbConnection::bindValue(const QVariant& v) {
    if (!v.isValid()) return QVariant(QMetaType::fromType<QString>());
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty()) return QVariant(QMetaType::fromType<QString>());
    return v;
}

// Leaves unitLost_, lostUnitWrote_ and abandoned_ alone on purpose: they must outlast the unit to
// tell the next caller that it was not saved.
void DbConnection::endUnitState() {
    inTransaction_ = beginPending_ = beginReadOnly_ = beginOneMoment_ = broken_ = wrote_ = false;
    statements_.clear();
}

// Keeps opened_, so the next statement may reconnect. The unit's flags are the caller's business,
// and some must be read before they are cleared.
void DbConnection::loseConnection() {
    lost_ = true;
    conn_ = nullptr;
    if (QSqlDatabase::contains(name_)) {
        QSqlDatabase db = raw();
        if (db.isOpen()) db.close();
    }
}

void DbConnection::raiseLoss(const QString& serverText, bool unitWasOpen) {
    // Read before endUnitState() clears it; otherwise a unit that had written would pass for one
    // that only read.
    const bool wrote = wrote_;
    endUnitState();
    loseConnection();
    if (unitWasOpen) {
        unitLost_ = true;
        lostUnitWrote_ = lostUnitWrote_ || wrote;
    }
    const bool idleEnded = serverText.contains(QLatin1String("idle-in-transaction")) ||
                           serverText.contains(QLatin1String("idle_in_transaction"));
    throw EDatabaseError((idleEnded ? kPgIdleEndedText : kPgLostText) + u'\n' + serverText, kPgLostState);
}

void DbConnection::reconnect() {
    conn_ = nullptr;
    QSqlDatabase db = raw();
    if (db.isOpen()) db.close();
    if (!db.open()) {
        QSqlError e = db.lastError();
        QString t = e.databaseText().trimmed();
        if (t.isEmpty()) t = e.text().trimmed();
        throw EDatabaseError(QStringLiteral("ERROR:  与数据库的连接已断开，重新连接失败\n") + t, kPgLostState);
    }
    lost_ = false;
    takeHandle();
    applySessionSettings();
    // The callback may run statements of its own, which can come back here. The flag stops it from
    // calling itself again and also switches off the second attempt in run().
    if (afterReconnect_ && !reconnecting_) {
        reconnecting_ = true;
        try {
            afterReconnect_();
        } catch (...) {
            reconnecting_ = false;
            // The flag is reset first, then the error goes on to the statement that caused the
            // reconnect.
            throw;
        }
        reconnecting_ = false;
    }
}

void DbConnection::ensureConnected() {
    if (!opened_ || !QSqlDatabase::contains(name_))
        throw EDatabaseError(QStringLiteral("ERROR:  数据库未连接"), QStringLiteral("08003"));
    // PQstatus() shows only a break that libpq has already noticed. A connection that died quietly
    // passes here and fails in the flight, where run() may try once more.
    if (lost_ || !conn_ || PQstatus(static_cast<PGconn*>(conn_)) != CONNECTION_OK) reconnect();
}

// Sends nothing, so a unit that never runs a statement costs no trip. If both arguments are true,
// readOnly wins when runOnce() picks the BEGIN.
void DbConnection::begin(bool readOnly, bool oneMoment) {
    if (inTransaction()) throw EDatabaseError(QStringLiteral("ERROR:  事务已经打开"), QStringLiteral("25001"));
    endUnitState();
    beginPending_ = true;
    beginReadOnly_ = readOnly;
    beginOneMoment_ = oneMoment;
    // Counted here for a unit begun explicitly; runOnce() counts the one that its first statement
    // opens, so a unit raises it once.
    ++unitSerial_;
}

void DbConnection::recoverStatement() {
    auto* c = static_cast<PGconn*>(pg());
    std::vector<PgResultPtr> res;
    // ROLLBACK TO leaves the savepoint in place, so the release follows; otherwise savepoints
    // would pile up with each failed statement.
    const std::vector<PgQuery> flight{{"ROLLBACK TO SAVEPOINT kv_stmt"}, {kPgReleaseSql}};
    const bool alive = pgSendFlight(c, flight, res);
    roundTrip(pgStatementsRun(flight, res));
    if (!alive) {
        // Does not throw, because the caller is about to raise the statement's own error. wrote_
        // is saved into lostUnitWrote_ before endUnitState() clears it.
        loseConnection();
        unitLost_ = true;
        lostUnitWrote_ = lostUnitWrote_ || wrote_;
        endUnitState();
        return;
    }
    // If the savepoint could not be restored, the server's transaction stays aborted, and broken_
    // makes run() refuse further statements.
    if (res.size() < 2 || !pgOk(res[0]) || !pgOk(res[1])) broken_ = true;
}

// Rolls back the whole transaction, which held only this statement. The read-only and one-moment
// wishes are left set, so the next statement opens the same kind of transaction.
void DbConnection::undoFirstStatement() {
    auto* c = static_cast<PGconn*>(pg());
    PgResultPtr r(PQexec(c, "ROLLBACK"));
    roundTrip(1);
    inTransaction_ = false;
    // An explicitly begun unit stays begun, empty.
    if (mode_ == Mode::AutoCommit) beginPending_ = true;
    // unitLost_ is not set: there was no earlier work in the unit that could have been lost.
    if (PQstatus(c) != CONNECTION_OK) loseConnection();
}

namespace {
// Shared by all connections of the process, as is the observer below.
quint64 g_statementCount = 0;
DbConnection::RoundTripObserver g_roundTripObserver;
}

quint64 DbConnection::StatementCount() { return g_statementCount; }

void DbConnection::SetRoundTripObserver(RoundTripObserver observer) { g_roundTripObserver = std::move(observer); }

void DbConnection::roundTrip(int statements) const {
    if (g_roundTripObserver) g_roundTripObserver(*this, statements);
}

DbResult DbConnection::execute(const QString& sql, const DbBinds& binds, bool wantRows) {
    switch (classifyControl(sql)) {
        case TxControl::Commit:
            commit();
            return {};
        case TxControl::Rollback:
            rollback();
            return {};
        case TxControl::Begin:
            // In the other mode the first statement opens the unit by itself, so a written BEGIN
            // falls through to the refusal.
            if (mode_ == Mode::AutoCommit) {
                begin();
                return {};
            }
            [[fallthrough]];
        case TxControl::Refused:
            throw EDatabaseError(
                QStringLiteral("ERROR:  事务只能由 Commit 或 RollBack 结束，不执行这条事务控制语句：") + sql.trimmed(),
                QStringLiteral("25000"));
        case TxControl::None:
            break;
    }
    auto it = impl_->translations.constFind(sql);
    if (it == impl_->translations.constEnd()) {
        if (impl_->translations.size() > kPgTranslationLimit) impl_->translations.clear();
        it = impl_->translations.insert(sql, translateNamed(sql));
    }
    QList<QVariant> values;
    values.reserve(it->names.size());
    for (const QString& n : it->names) {
        QVariant v;  // a placeholder left unbound is NULL
        // The first bind with a matching name wins, with or without its colon and in any case.
        // Binds that the text does not name are ignored.
        for (const auto& [name, value] : binds) {
            const QStringView bare = name.startsWith(u':') ? QStringView(name).mid(1) : QStringView(name);
            if (bare.compare(n, Qt::CaseInsensitive) == 0) {
                v = value;
                break;
            }
        }
        values << v;
    }
    return run(sql, it->text, values, wantRows, true);
}

DbResult DbConnection::executePositional(const QString& sql, const QList<QVariant>& values) {
    // Commit and rollback are refused here too, unlike in execute().
    switch (classifyControl(sql)) {
        case TxControl::None:
            break;
        default:
            throw EDatabaseError(QStringLiteral("ERROR:  事务控制语句不能带参数执行：") + sql.trimmed(),
                                 QStringLiteral("25000"));
    }
    auto it = impl_->positionalTexts.constFind(sql);
    if (it == impl_->positionalTexts.constEnd()) {
        if (impl_->positionalTexts.size() > kPgTranslationLimit) impl_->positionalTexts.clear();
        it = impl_->positionalTexts.insert(sql, sql.toUtf8());
    }
    // The last argument marks the text as not named, which keeps it off the PQexec() path for
    // texts of several statements.
    return run(sql, *it, values, true, false);
}

DbResult DbConnection::run(const QString& sql, const QByteArray& text, const QList<QVariant>& values, bool wantRows,
                           bool named) {
    refuseWhileWaiting();
    // Counts calls, not trips: a retried statement counts once, and one refused further down
    // counts too.
    ++g_statementCount;
    // A lost unit that had written blocks further statements until it is ended, so later work
    // cannot be saved without the earlier part. If it had only read, the marks are dropped and the
    // statement starts afresh.
    if (unitLost_) {
        if (lostUnitWrote_)
            throw EDatabaseError(
                abandoned_ ? QStringLiteral("ERROR:  本次操作因错误已被撤销，没有保存；请先回滚（RollBack）再重新操作")
                           : QStringLiteral("ERROR:  与数据库的连接已断开，本次操作没有保存；请先回滚（RollBack）再重新操作"),
                kPgLostState);
        unitLost_ = abandoned_ = false;
    }
    if (broken_)
        throw EDatabaseError(QStringLiteral("ERROR:  当前事务已被数据库中止，请回滚后重做"), QStringLiteral("25P02"));
    ensureConnected();
    // A text of several statements runs only where each one stands alone anyway.
    const bool allowSimple = named && values.isEmpty() && mode_ == Mode::AutoCommit && !inTransaction();
    bool retryTypes = false;
    for (int attempt = 0;; ++attempt) {
        // This and the wishes below are read before runOnce(), since a loss clears them on the way
        // out.
        const bool startsUnit = !inTransaction_;
        const bool pending = beginPending_, ro = beginReadOnly_, moment = beginOneMoment_;
        try {
            DbResult r = runOnce(text, values, wantRows, allowSimple, sql, retryTypes);
            return r;
        } catch (const EDatabaseError& e) {
            // The first statement of a unit that met a connection already gone is run once more on a
            // new connection: nothing of it can have been committed.
            const bool unitScoped = mode_ == Mode::Transactional || beginPending_ || inTransaction_;
            if (IsConnectionLoss(e) && startsUnit && attempt == 0 && unitScoped && !reconnecting_) {
                // raiseLoss() may have marked the unit as lost; nothing of it existed before this
                // statement, so the marks must not block the second attempt.
                unitLost_ = lostUnitWrote_ = abandoned_ = false;
                ensureConnected();
                // The explicit begin is put back for the new session. In the other mode the
                // statement opens its unit without it.
                if (mode_ == Mode::AutoCommit) {
                    beginPending_ = pending;
                    beginReadOnly_ = ro;
                    beginOneMoment_ = moment;
                }
                continue;
            }
            // By now the failed attempt has been undone, so the repeat meets the same state. The
            // bound allows one repeat for each value to be typed and one for a stale prepared
            // form: with two values, attempts 0, 1 and 2 may be repeated.
            if (retryTypes && attempt < values.size() + 1) {
                retryTypes = false;
                continue;
            }
            throw;
        }
    }
}

DbResult DbConnection::runOnce(const QByteArray& text, const QList<QVariant>& values, bool wantRows, bool allowSimple,
                               const QString& sql, bool& retryTypes) {
    auto* c = static_cast<PGconn*>(pg());
    // texts owns the bytes and ptrs only points into them, so both must live until the flight is
    // over.
    std::vector<std::optional<QByteArray>> texts;
    std::vector<const char*> ptrs;
    texts.reserve(values.size());
    for (const QVariant& v : values) texts.push_back(pgParamText(v));
    for (const auto& t : texts) ptrs.push_back(t ? t->constData() : nullptr);
    std::vector<Oid> types;
    if (auto f = impl_->forcedTypes.constFind(text); f != impl_->forcedTypes.constEnd()) types = *f;
    // Type 0 leaves the choice to the server; only types learned from an earlier failure are
    // filled in.
    types.resize(values.size(), 0);

    PgQuery stmt{text.constData(), static_cast<int>(values.size()), types.empty() ? nullptr : types.data(),
               ptrs.empty() ? nullptr : ptrs.data()};
    // True when the statement belongs to a unit; otherwise it goes out alone and the server
    // commits it by itself.
    const bool model = mode_ == Mode::Transactional || inTransaction();
    const bool unitWasOpen = inTransaction_;
    std::vector<PgQuery> flight;
    int stmtIndex = 0, prepareIndex = -1;
    // Declared out here because the flight keeps a pointer to its characters until it is sent.
    QByteArray newName;
    // The first statement of a unit needs no savepoint: when it fails, rolling the transaction
    // back undoes exactly that statement.
    const bool firstOfUnit = model && !inTransaction_;
    // A new text that opens a unit flies as kv_begin, preparation, statement, so prepareIndex is 1
    // and stmtIndex 2. A known text later in the unit flies as kv_sp, statement, kv_rl, with
    // stmtIndex 1.
    if (model) {
        PgQuery first;
        first.prepared = firstOfUnit ? (beginReadOnly_ ? "kv_begin_ro" : beginOneMoment_ ? "kv_begin_rr" : "kv_begin") : "kv_sp";
        flight.push_back(first);
        auto known = impl_->prepared.constFind(text);
        if (known != impl_->prepared.constEnd()) {
            stmt.prepared = known->constData();
        } else if (impl_->prepared.size() < kPgPreparedLimit && worthPreparing(text)) {
            newName = "kv_s" + QByteArray::number(++impl_->nextName);
            PgQuery prep;
            prep.prepare = newName.constData();
            prep.text = text.constData();
            prep.nParams = stmt.nParams;
            prep.types = stmt.types;
            prepareIndex = static_cast<int>(flight.size());
            flight.push_back(prep);
            stmt.prepared = newName.constData();
        }
        stmtIndex = static_cast<int>(flight.size());
        flight.push_back(stmt);
        if (!firstOfUnit) {
            PgQuery rl;
            rl.prepared = "kv_rl";
            flight.push_back(rl);
        }
    } else {
        flight.push_back(stmt);
    }

    std::vector<PgResultPtr> res;
    bool alive;
    if (allowSimple && !model) {
        res.emplace_back(PQexec(c, text.constData()));
        alive = PQstatus(c) == CONNECTION_OK;
        roundTrip(1);
    } else {
        // The destructor clears the flag even if the waiter throws; a flag left set would block
        // the connection for good.
        struct Waiting {
            bool& flag;
            explicit Waiting(bool& f) : flag(f) { flag = true; }
            ~Waiting() { flag = false; }
        } waiting(waiting_);
        alive = pgSendFlight(c, flight, res, &waiter_);
        roundTrip(pgStatementsRun(flight, res));
    }
    // Noted only once the server has accepted it. Prepared statements survive a rollback, so the
    // entry holds even if the statement itself failed.
    if (prepareIndex >= 0 && static_cast<int>(res.size()) > prepareIndex && pgOk(res[prepareIndex]))
        impl_->prepared.insert(text, newName);
    // Done before errors are handled: when BEGIN succeeded and the statement failed, the server
    // still has an open transaction that must be ended.
    if (model && !inTransaction_ && !res.empty() && pgOk(res[0])) {
        if (!beginPending_) ++unitSerial_;
        inTransaction_ = true;
        beginPending_ = false;
    }
    if (!alive) {
        // The last real error among the results says more than the connection's general message,
        // so it is preferred.
        QString t;
        for (const PgResultPtr& r : res)
            if (r && !pgOk(r) && PQresultStatus(r.get()) != PGRES_PIPELINE_ABORTED) t = pgResultError(r.get(), c);
        if (t.isEmpty()) t = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        raiseLoss(t, unitWasOpen || inTransaction_);
    }
    if (model) {
        // Looks at the BEGIN or savepoint in front of the statement; a failed preparation is left
        // to the code below.
        for (int i = 0; i < stmtIndex; ++i) {
            if (i == prepareIndex) continue;
            if (!pgOk(res[i])) {
                // The savepoint could not be set: the server's transaction is aborted already.
                const QString state = pgResultState(res[i].get());
                if (pgLossState(state)) raiseLoss(pgResultError(res[i].get(), c), true);
                broken_ = true;
                throw EDatabaseError(pgResultError(res[i].get(), c), state);
            }
        }
    }
    // A statement the server could not prepare fails as the statement itself.
    const PgResultPtr& r = prepareIndex >= 0 && !pgOk(res[prepareIndex]) ? res[prepareIndex] : res[stmtIndex];
    if (!pgOk(r)) {
        const QString state = pgResultState(r.get());
        // State and text are taken before the undo below, which sends commands of its own and can
        // replace the connection's message.
        QString err = pgResultError(r.get(), c);
        if (pgLossState(state)) raiseLoss(err, unitWasOpen || inTransaction_);
        if (firstOfUnit)
            undoFirstStatement();
        else if (model)
            recoverStatement();
        if (state == QLatin1String("0A000") || state == QLatin1String("26000")) {
            // The prepared form no longer fits (a table changed under it): prepared afresh.
            if (impl_->prepared.remove(text) > 0) retryTypes = true;
        }
        if (state == QLatin1String("42P18") || state == QLatin1String("42P08")) {
            // "could not determine data type of parameter $n": type it from its value and run again.
            static const QRegularExpression re(QStringLiteral("parameter \\$(\\d+)"));
            const auto m = re.match(err);
            const int k = m.hasMatch() ? m.captured(1).toInt() - 1 : -1;
            // "$2" in the message gives k = 1. A type set earlier is not replaced, so the same
            // complaint about the same value ends in the error instead of another run.
            if (k >= 0 && k < values.size() && types[k] == 0) {
                types[k] = pgNaturalType(values[k]);
                // Remembered for the text, so later runs are typed from the start and do not fail
                // first.
                impl_->forcedTypes.insert(text, types);
                retryTypes = true;
            }
        }
        if (state == QLatin1String("55P03"))
            err = QStringLiteral("ERROR:  所需的数据正被其他操作占用，等待超时，操作没有完成\n") + err;
        auto field = [&](int code) {
            const char* f = PQresultErrorField(r.get(), code);
            return f ? QString::fromUtf8(f) : QString();
        };
        throw EDatabaseError(err.isEmpty() ? sql : err, state)
            .withFields({field(PG_DIAG_MESSAGE_PRIMARY), field(PG_DIAG_MESSAGE_DETAIL), field(PG_DIAG_MESSAGE_HINT),
                         field(PG_DIAG_CONTEXT)});
    }
    // The statement itself succeeded and its result is returned, but with the release failed the
    // transaction is unusable, so the next statement is refused.
    if (model && !firstOfUnit && (res.size() <= static_cast<size_t>(stmtIndex + 1) || !pgOk(res[stmtIndex + 1])))
        broken_ = true;
    if (model) {
        // Only ever set to true here; it stays so until the unit ends, even if later statements
        // only read.
        if (statementWrites(r.get(), text)) wrote_ = true;
        if (statements_.size() < kPgStatementLog) statements_ << sql.left(500);
    }
    return pgToResult(r.get(), wantRows);
}

// Finds changes that the command tag does not show, such as those made inside a called procedure
// or by a function in a select.
bool DbConnection::unitWroteAtServer() {
    if (!inTransaction_ || lost_) return false;
    auto* c = static_cast<PGconn*>(pg());
    if (!c) return false;
    // Without a transaction id nothing was written and the answer is false at once; otherwise the
    // server's row counts for the current transaction decide.
    PgResultPtr r(PQexec(c,
                    "select case when txid_current_if_assigned() is null then false else exists("
                    "select 1 from pg_stat_xact_user_tables where n_tup_ins + n_tup_upd + n_tup_del > 0) end"));
    roundTrip(1);
    if (!pgOk(r)) return true;  // an aborted unit: leave it to its owner
    return PQntuples(r.get()) == 1 && PQgetvalue(r.get(), 0, 0)[0] == 't';
}

// Called before any flag is touched, so that a call made from inside the waiter cannot disturb the
// bookkeeping of the statement still in flight.
void DbConnection::refuseWhileWaiting() const {
    if (waiting_)
        throw EDatabaseError(QStringLiteral("ERROR:  连接正在等待上一条语句的结果，不能同时执行另一条"), QStringLiteral("55000"));
}

bool DbConnection::requestCancel() const {
    auto* c = static_cast<PGconn*>(pg());
    if (!c) return false;
    PGcancel* cancel = PQgetCancel(c);
    if (!cancel) return false;
    char error[256] = {};
    // PQcancel() uses a connection of its own, so this works while a statement is waiting. True
    // means only that the request was sent; the statement may still finish normally.
    const bool sent = PQcancel(cancel, error, sizeof error) == 1;
    PQfreeCancel(cancel);
    return sent;
}

void DbConnection::commit() {
    refuseWhileWaiting();
    if (unitLost_) {
        // Read before the marks are cleared, since it picks the message. The caller learns by the
        // error that nothing was saved, and the connection is then ready for a new unit.
        const bool abandoned = abandoned_;
        unitLost_ = lostUnitWrote_ = abandoned_ = false;
        throw EDatabaseError(abandoned ? QStringLiteral("ERROR:  本次操作因错误已被撤销，没有保存，提交失败")
                                       : QStringLiteral("ERROR:  与数据库的连接已断开，本次操作没有保存，提交失败"),
                             kPgLostState);
    }
    // BEGIN was never sent, so there is nothing to commit at the server and a begun but empty unit
    // is just forgotten.
    if (!inTransaction_) {
        endUnitState();
        return;
    }
    auto* c = static_cast<PGconn*>(pg());
    if (broken_) {
        // The rollback frees the session for the next unit; the error is still needed because the
        // caller asked for the work to be saved.
        PgResultPtr rb(PQexec(c, "ROLLBACK"));
        roundTrip(1);
        endUnitState();
        throw EDatabaseError(QStringLiteral("ERROR:  事务已被数据库中止，提交失败，所做修改已回滚"), QStringLiteral("25P02"));
    }
    PgResultPtr r(PQexec(c, "COMMIT"));
    roundTrip(1);
    const bool alive = PQstatus(c) == CONNECTION_OK;
    // Before all the throws below, so that no outcome leaves a unit that looks open.
    endUnitState();
    if (!alive) {
        // Fetched before loseConnection(), which closes the connection that c points to.
        const QString t = pgResultError(r.get(), c);
        loseConnection();
        // The server may have committed before the reply was lost.
        throw EDatabaseError(
            QStringLiteral("ERROR:  提交时与数据库的连接断开，无法确认本次操作是否已保存，请核对后再继续\n") + t,
            kPgLostState);
    }
    if (!pgOk(r)) throw EDatabaseError(pgResultError(r.get(), c), pgResultState(r.get()));
    // COMMIT of an aborted transaction is answered with ROLLBACK.
    if (QByteArray(PQcmdStatus(r.get())) == "ROLLBACK")
        throw EDatabaseError(QStringLiteral("ERROR:  事务已被数据库中止，提交失败，所做修改已回滚"), QStringLiteral("25P02"));
}

namespace {
QByteArray savepointName(const QString& name) {
    // The name becomes part of the command text, as SQL takes no parameter there. One character
    // plus up to 40 makes at most 41, which is within PostgreSQL's limit of 63 bytes, so it is not
    // cut short.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,40}$"));
    if (!plain.match(name).hasMatch() || name.startsWith(QLatin1String("kv_")))
        throw EDatabaseError(QStringLiteral("ERROR:  保存点名称不对：") + name, QStringLiteral("42602"));
    return name.toLatin1();
}
}  // namespace

void DbConnection::setSavepoint(const QString& name) {
    const QByteArray n = savepointName(name);
    // A unit that is begun but has run no statement counts as not open here, because its BEGIN has
    // not been sent yet.
    if (!inTransaction_ || broken_)
        throw EDatabaseError(QStringLiteral("ERROR:  没有打开的事务，不能设置保存点"), QStringLiteral("25P01"));
    auto* c = static_cast<PGconn*>(pg());
    PgResultPtr r(PQexec(c, ("SAVEPOINT " + n).constData()));
    roundTrip(1);
    if (!pgOk(r)) throw EDatabaseError(pgResultError(r.get(), c), pgResultState(r.get()));
}

void DbConnection::rollbackToSavepoint(const QString& name) {
    const QByteArray n = savepointName(name);
    // Without an open transaction there is no savepoint left to return to, and the call ends
    // quietly. broken_ is not tested, since returning to a savepoint is the way out of an aborted
    // unit.
    if (!inTransaction_) return;
    auto* c = static_cast<PGconn*>(pg());
    PgResultPtr r(PQexec(c, ("ROLLBACK TO SAVEPOINT " + n).constData()));
    roundTrip(1);
    if (!pgOk(r)) throw EDatabaseError(pgResultError(r.get(), c), pgResultState(r.get()));
    broken_ = false;  // the unit is usable again from the savepoint on
    // ROLLBACK TO keeps the savepoint itself, so it is released here. wrote_ stays as it was, even
    // if the undone part held the only changes.
    PgResultPtr rl(PQexec(c, ("RELEASE SAVEPOINT " + n).constData()));
    roundTrip(1);
}

// The changes made since the savepoint stay and become part of the unit; commit() or rollback()
// still decides about them.
void DbConnection::releaseSavepoint(const QString& name) {
    const QByteArray n = savepointName(name);
    if (!inTransaction_) return;
    auto* c = static_cast<PGconn*>(pg());
    PgResultPtr r(PQexec(c, ("RELEASE SAVEPOINT " + n).constData()));
    roundTrip(1);
    if (!pgOk(r)) throw EDatabaseError(pgResultError(r.get(), c), pgResultState(r.get()));
}

void DbConnection::abandonUnit() {
    // Worked out before rollback() clears the flags. The server is asked only when wrote_ is
    // false.
    const bool wrote = unitLost_ ? lostUnitWrote_ : inTransaction() && (wrote_ || unitWroteAtServer());
    rollback();
    if (wrote) {
        // Sets the marks of a lost unit though the connection is fine: run() and commit() then
        // refuse until the caller rolls back, so code that carries on after the error cannot save
        // the second half alone.
        unitLost_ = lostUnitWrote_ = abandoned_ = true;
    }
}

void DbConnection::clearAbandonedUnit() {
    // Leaves the marks of a real connection loss in place, as abandoned_ is false there.
    if (abandoned_) unitLost_ = lostUnitWrote_ = abandoned_ = false;
}

void DbConnection::rollback() {
    refuseWhileWaiting();
    // The server has already dropped this unit, so only the marks are cleared and nothing is sent.
    if (unitLost_) {
        unitLost_ = lostUnitWrote_ = abandoned_ = false;
        endUnitState();
        return;
    }
    if (!inTransaction_) {
        endUnitState();
        return;
    }
    auto* c = static_cast<PGconn*>(pg());
    PgResultPtr r(PQexec(c, "ROLLBACK"));
    roundTrip(1);
    const bool alive = PQstatus(c) == CONNECTION_OK;
    endUnitState();
    if (!alive) {
        loseConnection();  // nothing of the unit was committed
        return;
    }
    if (!pgOk(r)) throw EDatabaseError(pgResultError(r.get(), c), pgResultState(r.get()));
}

// Lets the server parse the statement and resolve its tables and columns without running it. An
// open transaction is refused because a faulty statement would abort it.
void PrepareStatementOnly(DbConnection& connection, const QString& sql) {
    if (connection.inTransaction() || !connection.isOpen())
        throw EDatabaseError(QStringLiteral("ERROR:  只在没有打开事务的连接上检查语句"), QStringLiteral("25001"));
    const QVariant handle = connection.raw().driver()->handle();
    auto* c = handle.isValid() ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
    if (!c) throw EDatabaseError(QStringLiteral("ERROR:  数据库未连接"), QStringLiteral("08003"));
    const Translation t = translateNamed(sql);
    // The empty name is the unnamed statement, which the next one replaces, so nothing has to be
    // cleaned up. With no types given the server infers them all, and a placeholder it cannot type
    // is reported as an error.
    PgResultPtr r(PQprepare(c, "", t.text.constData(), 0, nullptr));
    if (!pgOk(r)) throw EDatabaseError(pgResultError(r.get(), c), pgResultState(r.get()));
}
