#pragma once
// One database session with the system's transaction model.
//
// Transactional mode (the main connection): a transaction opens with the first statement and ends
// only with Commit or Rollback (the texts "Commit"/"RollBack" through ExecSql). Each statement runs
// behind a savepoint, so a failed statement undoes only itself and the work before it stays until
// the caller decides. Savepoint, statement and release travel to the server in one flight.
// AutoCommit mode: every statement stands alone (bootstrap), unless begin() opened a transaction
// of its own (short units, report runs), which then follows the same model until it ends.
//
// Values travel as server-side parameters; the server types each one from where it stands, and a
// value whose type the text does not fix (":v is null") is typed from the value itself.
//
// A lost connection: the statement that meets it fails with a clear message and the open unit is
// lost as a whole; the next statement reconnects with the same account.
#include "foundation/db/dberror.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QList>
#include <QPair>
#include <functional>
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

    // Statements run after every connect and reconnect (session settings such as lock_timeout).
    void setSessionSettings(const QStringList& statements) { sessionSettings_ = statements; }
    // Called after the connection has been made anew by a statement that found it lost.
    void setAfterReconnect(std::function<void()> f) { afterReconnect_ = std::move(f); }

    // Runs one statement. "Commit" and "RollBack" (any letter case, optional ";") end the
    // transaction, and so do their other spellings ("commit work", "END", "ABORT", ...); other
    // transaction control (BEGIN on the main connection, savepoints, chained or prepared commits)
    // is refused, since it would take the server's transaction out of the module's hands.
    DbResult execute(const QString& sql, const DbBinds& binds = {}, bool wantRows = true);
    // Runs one statement with positional parameters $1..$n. Same transaction model as execute().
    DbResult executePositional(const QString& sql, const QList<QVariant>& values);

    // Opens a transaction explicitly (AutoCommit connections: a short unit or a report run). It
    // starts at the server with the next statement. A read-only unit reads one moment; so does a
    // writing one asked for `oneMoment` (a report whose procedure writes its result rows).
    void begin(bool readOnly = false, bool oneMoment = false);
    void commit();
    void rollback();
    bool inTransaction() const { return inTransaction_ || beginPending_; }
    // A point inside the open unit that a flow joining its opener's unit (a dialog that saves as
    // part of its opener's modal flow) rolls back to on its own failure, leaving the opener's work
    // and its commit alone. Names are plain identifiers; throws when no unit is open.
    void setSavepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);
    void releaseSavepoint(const QString& name);
    // Statements the program has sent on any connection (a benchmark's count of round trips).
    static quint64 StatementCount();
    // Told after every exchange with the server on any connection, once its answer is in: the
    // connection and how many statements the server ran in it (one entry each in its statement
    // log). A test may end the program there.
    using RoundTripObserver = std::function<void(const DbConnection&, int statements)>;
    static void SetRoundTripObserver(RoundTripObserver observer);

    // What the open unit did, for the idle guard: whether a statement of it changed data (as the
    // client saw it), whether the server counts changed rows, and the unit's statement texts.
    bool unitWroteByClient() const { return wrote_; }
    // Undoes the open unit under an action that goes on (a failure inside one of its modal dialogs
    // or nested handlers): the action's further statements and its Commit fail until it rolls
    // back, so nothing it writes after the undo is committed without what went before.
    void abandonUnit();
    // Ends the mark of abandonUnit once the action it broke is over.
    void clearAbandonedUnit();
    bool unitWroteAtServer();
    const QStringList& unitStatements() const { return statements_; }
    quint64 unitSerial() const { return unitSerial_; }
    // The server process of this session (for tests that end it).
    int backendPid() const;

    // While set, a statement waits for the server's answer through `wait` (given the session's
    // socket; it returns once the socket can be read, or sooner) instead of blocking in the driver:
    // a report run's progress dialog keeps the screen drawn and can ask for the cancel meanwhile.
    // A statement asked of the session while it waits fails (the wait's event loop must not start one).
    using Waiter = std::function<void(int socket)>;
    void setWaiter(Waiter wait) { waiter_ = std::move(wait); }
    // Asks the server to stop the statement this session runs now (from the wait or any thread);
    // the statement then fails with the server's cancel (57014). False when it could not be sent.
    bool requestCancel() const;
    // The driver connection, for code that must step outside the model (tests, the benchmark).
    QSqlDatabase raw() const;

    // How empty texts travel: as NULL, the way the original server stored them.
    static QVariant bindValue(const QVariant& v);

    struct Impl;

private:
    DbResult run(const QString& sql, const QByteArray& text, const QList<QVariant>& values, bool wantRows,
                 bool named);
    DbResult runOnce(const QByteArray& text, const QList<QVariant>& values, bool wantRows, bool allowSimple,
                     const QString& sql, bool& retryTypes);
    void ensureConnected();
    void refuseWhileWaiting() const;
    void reconnect();
    void loseConnection();
    [[noreturn]] void raiseLoss(const QString& serverText, bool unitWasOpen);
    void recoverStatement();
    void undoFirstStatement();
    void endUnitState();
    void applySessionSettings();
    void roundTrip(int statements) const;
    void* pg() const;
    void takeHandle();

    QString name_;
    Mode mode_;
    DbParams params_;
    bool opened_ = false;       // open() succeeded once: a lost connection is made anew
    bool lost_ = false;         // the connection is gone; the next statement reconnects
    bool unitLost_ = false;     // the open unit went with the connection: Commit must fail
    bool lostUnitWrote_ = false;
    bool abandoned_ = false;    // unitLost_ set by abandonUnit, not by a lost connection
    bool inTransaction_ = false;
    bool beginPending_ = false;
    bool beginReadOnly_ = false;
    bool beginOneMoment_ = false;
    bool broken_ = false;  // the server has aborted the transaction: only Rollback can end it
    bool wrote_ = false;
    quint64 unitSerial_ = 0;
    QStringList statements_;
    QStringList sessionSettings_;
    std::function<void()> afterReconnect_;
    bool reconnecting_ = false;
    void* conn_ = nullptr;  // the driver's libpq connection
    Waiter waiter_;
    bool waiting_ = false;
    std::unique_ptr<Impl> impl_;
};

// Statements are prepared once per session and their plans reused. A text that begins with this
// comment is planned anew for every run's values instead: for a search whose best plan depends on
// which of its conditions the operator filled in.
inline constexpr char kReplanMark[] = "/* replan */";
bool IsCommitText(const QString& sql);
bool IsRollbackText(const QString& sql);
// A failure that means the connection was lost (the open unit is gone).
bool IsConnectionLoss(const EDatabaseError& e);
