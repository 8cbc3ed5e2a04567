#include "foundation/db/dbconnection.h"

#include <QRegularExpression>
#include <libpq-fe.h>
#include <QSqlDriver>
#include <optional>
#include <vector>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

constexpr int kCacheSize = 64;
const QString kSavepoint = QStringLiteral("kv_stmt");

QString normalised(const QString& sql) {
    QString s = sql.trimmed();
    while (s.endsWith(u';')) s.chop(1);
    return s.trimmed().toLower();
}

bool isConnectionLoss(const QSqlError& e) {
    const QString state = e.nativeErrorCode();
    return e.type() == QSqlError::ConnectionError || state.startsWith(QLatin1String("08")) ||
           state == QLatin1String("57P01") || state == QLatin1String("57P02") || state == QLatin1String("57P03");
}

QString errorText(const QSqlError& e) {
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.text().trimmed();
    if (!t.startsWith(QLatin1String("ERROR")) && !t.startsWith(QLatin1String("FATAL")) && !e.driverText().isEmpty() &&
        !t.contains(e.driverText()))
        t = e.driverText() + QStringLiteral(": ") + t;
    return t;
}

}  // namespace

bool IsCommitText(const QString& sql) {
    QString s = normalised(sql);
    return s == QLatin1String("commit") || s == QLatin1String("commit work");
}

bool IsRollbackText(const QString& sql) {
    QString s = normalised(sql);
    return s == QLatin1String("rollback") || s == QLatin1String("rollback work");
}

DbParams DbParams::fromServerName(const QString& serverName) { return fromServerName(serverName, DbParams()); }

DbParams DbParams::fromServerName(const QString& serverName, const DbParams& defaults) {
    DbParams p = defaults;
    QString s = serverName.trimmed();
    if (s.isEmpty()) return p;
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
    if (!hostPart.isEmpty()) p.host = hostPart;
    return p;
}

DbConnection::DbConnection(QString connectionName, Mode mode) : name_(std::move(connectionName)), mode_(mode) {}

DbConnection::~DbConnection() {
    dropCache();
    if (QSqlDatabase::contains(name_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (db.isOpen()) db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
}

QSqlDatabase DbConnection::raw() const { return QSqlDatabase::database(name_, false); }

void DbConnection::open(const DbParams& params) {
    close();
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
        throw EDatabaseError(errorText(e), e.nativeErrorCode());
    }
    // Server-side texts and time: the client speaks UTF-8 whatever the workstation's locale.
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
}

void DbConnection::close() {
    dropCache();
    inTransaction_ = savepointSet_ = savepointStale_ = broken_ = false;
    if (QSqlDatabase::contains(name_)) {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen()) db.close();
    }
}

bool DbConnection::isOpen() const { return QSqlDatabase::contains(name_) && raw().isOpen(); }

QVariant DbConnection::bindValue(const QVariant& v) {
    if (!v.isValid()) return QVariant(QMetaType::fromType<QString>());
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty()) return QVariant(QMetaType::fromType<QString>());
    return v;
}

void DbConnection::raise(const QSqlError& e, const QString& context) {
    if (isConnectionLoss(e)) {
        inTransaction_ = savepointSet_ = savepointStale_ = broken_ = false;
        dropCache();
    }
    QString text = errorText(e);
    if (text.isEmpty()) text = context;
    throw EDatabaseError(text, e.nativeErrorCode());
}

void DbConnection::begin() {
    QSqlQuery q(raw());
    if (!q.exec(QStringLiteral("BEGIN; SAVEPOINT ") + kSavepoint)) raise(q.lastError(), QStringLiteral("BEGIN"));
    inTransaction_ = true;
    savepointSet_ = true;
    savepointStale_ = false;
    broken_ = false;
}

void DbConnection::prepareStatementSavepoint() {
    if (!inTransaction_) {
        begin();
        return;
    }
    if (broken_) throw EDatabaseError(QStringLiteral("ERROR:  当前事务已被数据库中止，请回滚后重做"), QStringLiteral("25P02"));
    if (savepointSet_ && !savepointStale_) return;
    QSqlQuery q(raw());
    const QString sql = savepointSet_ ? QStringLiteral("RELEASE SAVEPOINT %1; SAVEPOINT %1").arg(kSavepoint)
                                      : QStringLiteral("SAVEPOINT %1").arg(kSavepoint);
    if (!q.exec(sql)) {
        broken_ = true;
        raise(q.lastError(), QStringLiteral("SAVEPOINT"));
    }
    savepointSet_ = true;
    savepointStale_ = false;
}

void DbConnection::failStatement() {
    if (mode_ != Mode::Transactional || !inTransaction_) return;
    QSqlQuery q(raw());
    if (!q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint)) {
        broken_ = true;
        return;
    }
    savepointStale_ = false;  // the savepoint stands where it stood before the failed statement
}

QSqlQuery& DbConnection::cachedQuery(const QString& sql) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->sql == sql) {
            cache_.splice(cache_.begin(), cache_, it);
            return *cache_.front().query;
        }
    }
    auto q = std::make_unique<QSqlQuery>(raw());
    q->setNumericalPrecisionPolicy(QSql::HighPrecision);
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        QSqlError e = q->lastError();
        failStatement();
        raise(e, sql);
    }
    cache_.push_front({sql, std::move(q)});
    while (static_cast<int>(cache_.size()) > kCacheSize) cache_.pop_back();
    return *cache_.front().query;
}

void DbConnection::dropCache() { cache_.clear(); }

namespace {
quint64 g_statementCount = 0;
}

quint64 DbConnection::StatementCount() { return g_statementCount; }

DbResult DbConnection::execute(const QString& sql, const DbBinds& binds, bool wantRows) {
    ++g_statementCount;
    if (IsCommitText(sql)) {
        commit();
        return {};
    }
    if (IsRollbackText(sql)) {
        rollback();
        return {};
    }
    if (!isOpen()) throw EDatabaseError(QStringLiteral("ERROR:  数据库未连接"), QStringLiteral("08003"));
    if (mode_ == Mode::Transactional) prepareStatementSavepoint();

    QSqlQuery adhoc(raw());
    QSqlQuery* q = &adhoc;
    bool ok;
    if (binds.isEmpty()) {
        adhoc.setNumericalPrecisionPolicy(QSql::HighPrecision);
        adhoc.setForwardOnly(true);
        ok = adhoc.exec(sql);
    } else {
        q = &cachedQuery(sql);
        // A reused statement forgets the values of its last run: a placeholder left unbound is NULL.
        for (int i = 0; i < q->boundValues().size(); ++i) q->bindValue(i, QVariant(QMetaType::fromType<QString>()));
        for (const auto& [name, value] : binds) {
            const QString ph = name.startsWith(u':') ? name : u':' + name;
            q->bindValue(ph, bindValue(value));
        }
        ok = q->exec();
    }
    if (!ok) {
        QSqlError e = q->lastError();
        failStatement();
        const QString state = e.nativeErrorCode();
        if (q != &adhoc && (state == QLatin1String("26000") || state == QLatin1String("0A000"))) {
            // A statement whose prepared form the server no longer has is prepared afresh next time.
            cache_.remove_if([&](const Cached& c) { return c.query.get() == q; });
        }
        raise(e, sql);
    }
    DbResult r;
    r.rowsAffected = q->numRowsAffected();
    if (wantRows && q->isSelect()) {
        QSqlRecord rec = q->record();
        for (int i = 0; i < rec.count(); ++i) {
            r.columns << rec.fieldName(i).toUpper();
            r.numericColumn << (rec.field(i).metaType().id() == QMetaType::Double);
        }
        while (q->next()) {
            QList<QVariant> row;
            row.reserve(rec.count());
            for (int i = 0; i < rec.count(); ++i) row << q->value(i);
            r.rows << row;
        }
    }
    q->finish();
    if (mode_ == Mode::Transactional) savepointStale_ = true;
    return r;
}

namespace {

// The text form libpq sends for a value; nullopt is NULL.
std::optional<QByteArray> paramText(const QVariant& v) {
    QVariant b = DbConnection::bindValue(v);
    if (b.isNull()) return std::nullopt;
    switch (b.typeId()) {
        case QMetaType::Bool:
            return QByteArray(b.toBool() ? "true" : "false");
        case QMetaType::Double:
        case QMetaType::Float:
            return QByteArray::number(b.toDouble(), 'g', 17);
        case QMetaType::QDate:
            return b.toDate().toString(Qt::ISODate).toUtf8();
        case QMetaType::QDateTime:
            return b.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
        default:
            return b.toString().toUtf8();
    }
}

constexpr unsigned kNumericOid = 1700, kInt2Oid = 21, kInt4Oid = 23, kInt8Oid = 20, kFloat4Oid = 700,
                   kFloat8Oid = 701, kBoolOid = 16;

QVariant resultValue(PGresult* res, int row, int col) {
    if (PQgetisnull(res, row, col)) return QVariant(QMetaType::fromType<QString>());
    const char* text = PQgetvalue(res, row, col);
    switch (PQftype(res, col)) {
        case kInt2Oid:
        case kInt4Oid:
        case kInt8Oid:
            return QByteArray(text).toLongLong();
        case kFloat4Oid:
        case kFloat8Oid:
            return QByteArray(text).toDouble();
        case kBoolOid:
            return text[0] == 't';
        default:
            return QString::fromUtf8(text);
    }
}

}  // namespace

DbResult DbConnection::executePositional(const QString& sql, const QList<QVariant>& values) {
    ++g_statementCount;
    if (!isOpen()) throw EDatabaseError(QStringLiteral("ERROR:  数据库未连接"), QStringLiteral("08003"));
    QVariant handle = raw().driver()->handle();
    PGconn* pg = handle.isValid() ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
    if (!pg) throw EDatabaseError(QStringLiteral("ERROR:  数据库未连接"), QStringLiteral("08003"));
    if (mode_ == Mode::Transactional) prepareStatementSavepoint();

    std::vector<std::optional<QByteArray>> texts;
    std::vector<const char*> ptrs;
    for (const QVariant& v : values) texts.push_back(paramText(v));
    for (const auto& t : texts) ptrs.push_back(t ? t->constData() : nullptr);
    const QByteArray utf8 = sql.toUtf8();
    PGresult* res = PQexecParams(pg, utf8.constData(), static_cast<int>(ptrs.size()), nullptr, ptrs.data(), nullptr,
                                 nullptr, 0);
    struct Clear {
        PGresult* r;
        ~Clear() { PQclear(r); }
    } clear{res};
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        QString text = QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(pg)).trimmed();
        QString state = res ? QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QString();
        if (PQstatus(pg) != CONNECTION_OK) {
            inTransaction_ = savepointSet_ = savepointStale_ = broken_ = false;
            dropCache();
        } else {
            failStatement();
        }
        throw EDatabaseError(text.isEmpty() ? sql : text, state);
    }
    DbResult r;
    r.rowsAffected = QByteArray(PQcmdTuples(res)).toInt();
    if (st == PGRES_TUPLES_OK) {
        const int cols = PQnfields(res), rows = PQntuples(res);
        for (int c = 0; c < cols; ++c) {
            r.columns << QString::fromUtf8(PQfname(res, c)).toUpper();
            r.numericColumn << (PQftype(res, c) == kNumericOid);
        }
        for (int i = 0; i < rows; ++i) {
            QList<QVariant> row;
            for (int c = 0; c < cols; ++c) row << resultValue(res, i, c);
            r.rows << row;
        }
    }
    if (mode_ == Mode::Transactional) savepointStale_ = true;
    return r;
}

void DbConnection::commit() {
    if (mode_ != Mode::Transactional || !inTransaction_) return;
    QSqlDatabase db = raw();
    if (broken_) {
        db.rollback();
        inTransaction_ = savepointSet_ = savepointStale_ = broken_ = false;
        throw EDatabaseError(QStringLiteral("ERROR:  事务已被数据库中止，提交失败，所做修改已回滚"), QStringLiteral("25P02"));
    }
    // The driver reports a COMMIT that the server answered with ROLLBACK as a failure.
    bool ok = db.commit();
    QSqlError e = db.lastError();
    inTransaction_ = savepointSet_ = savepointStale_ = broken_ = false;
    if (!ok) raise(e, QStringLiteral("COMMIT"));
}

void DbConnection::rollback() {
    if (mode_ != Mode::Transactional || !inTransaction_) return;
    QSqlDatabase db = raw();
    bool ok = db.rollback();
    QSqlError e = db.lastError();
    inTransaction_ = savepointSet_ = savepointStale_ = broken_ = false;
    if (!ok && db.isOpen()) raise(e, QStringLiteral("ROLLBACK"));
}
