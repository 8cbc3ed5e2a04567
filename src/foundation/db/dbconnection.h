#pragma once
// One database session with the system's transaction model.
//
// Transactional mode (the main connection): a transaction opens with the first statement and ends
// only with Commit or Rollback (the texts "Commit"/"RollBack" through ExecSql). Each statement runs
// behind a savepoint, so a failed statement undoes only itself and the work before it stays until
// the caller decides. AutoCommit mode: every statement stands alone (bootstrap and short units).
#include "foundation/db/dberror.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QList>
#include <QPair>
#include <list>
#include <memory>

struct DbParams {
    QString host;  // host name, address or socket folder
    int port = 5432;
    QString database;
    QString user;
    QString password;
    QString applicationName = QStringLiteral("kavrel");

    // "host[:port]/database"; the host may be a socket folder. An empty text leaves the fields as they are.
    static DbParams fromServerName(const QString& serverName, const DbParams& defaults);
    static DbParams fromServerName(const QString& serverName);
};

using DbBinds = QList<QPair<QString, QVariant>>;

// Rows of one statement, held in memory so the connection is free for the next statement at once.
struct DbResult {
    QStringList columns;  // upper case
    QList<QList<QVariant>> rows;
    QList<bool> numericColumn;
    int rowsAffected = -1;
};

class DbConnection {
public:
    enum class Mode { Transactional, AutoCommit };

    DbConnection(QString connectionName, Mode mode);
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    const QString& connectionName() const { return name_; }
    Mode mode() const { return mode_; }

    // Throws EDatabaseError with the server's text when the connection cannot be made.
    void open(const DbParams& params);
    void close();
    bool isOpen() const;
    const DbParams& params() const { return params_; }

    // Runs one statement. "Commit" and "RollBack" (any letter case, optional ";") end the transaction.
    DbResult execute(const QString& sql, const DbBinds& binds = {}, bool wantRows = true);
    // Runs one statement with positional parameters $1..$n bound at the server, for statements the
    // server cannot prepare by name (CALL). Same transaction model as execute().
    DbResult executePositional(const QString& sql, const QList<QVariant>& values);

    void commit();
    void rollback();
    bool inTransaction() const { return inTransaction_; }
    // Statements the program has sent on any connection (a benchmark's count of round trips).
    static quint64 StatementCount();

    // The driver connection, for code that must step outside the model (tests, the benchmark).
    QSqlDatabase raw() const;

    // How empty texts travel: as NULL, the way the original server stored them.
    static QVariant bindValue(const QVariant& v);

private:
    void begin();
    void prepareStatementSavepoint();
    void failStatement();
    QSqlQuery& cachedQuery(const QString& sql);
    void dropCache();

    [[noreturn]] void raise(const QSqlError& e, const QString& context);

    QString name_;
    Mode mode_;
    DbParams params_;
    bool inTransaction_ = false;
    bool savepointSet_ = false;
    bool savepointStale_ = false;
    bool broken_ = false;  // the server has aborted the transaction: only Rollback can end it
    struct Cached {
        QString sql;
        std::unique_ptr<QSqlQuery> query;
    };
    std::list<Cached> cache_;  // most recently used first
};

bool IsCommitText(const QString& sql);
bool IsRollbackText(const QString& sql);
