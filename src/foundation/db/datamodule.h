#pragma once
// The data module: the one database session of the program and the routines every window uses.
#include "foundation/db/dbconnection.h"
#include "foundation/db/dbquery.h"
#include "foundation/db/storedproc.h"

#include <QDateTime>
#include <QObject>
#include <functional>


class TfrmDB : public QObject {
    Q_OBJECT
public:
    explicit TfrmDB(QObject* parent = nullptr);
    ~TfrmDB() override;

    // Main connection "His_DB": one open transaction, ended by "Commit"/"RollBack".
    DbConnection DBHis{QStringLiteral("His_DB"), DbConnection::Mode::Transactional};
    // Bootstrap connection "Login", autocommit, used only while logging in.
    DbConnection Database1{QStringLiteral("Login"), DbConnection::Mode::AutoCommit};
    // Short transactions that must survive the main unit's rollback: number counters and journals
    // of outside actions that cannot be undone (card debits, insurance replies).
    // A short unit may touch only rows that no main unit holds: its own journal and pending
    // records, print marks, counters that are taken and committed at once. It runs on a session of
    // its own, so a row the main unit has written or locked would make it wait for the program
    // itself: it waits at most ShortLockTimeoutMs and then fails with a clear error.
    DbConnection DBShort{QStringLiteral("His_DB_Short"), DbConnection::Mode::AutoCommit};
    // Reports: each run a short transaction of its own on the report server ([REPORT] SERVERNAME
    // of Login.INI, the main server when empty), so a report never ends or sees a window's unit.
    DbConnection DBReport{QStringLiteral("His_DB_Report"), DbConnection::Mode::AutoCommit};
    // A report that writes result rows runs on the main server; when the report server is another
    // one, on this connection.
    DbConnection DBReportPrimary{QStringLiteral("His_DB_ReportPrimary"), DbConnection::Mode::AutoCommit};
    int ShortLockTimeoutMs = 5000;
    // The main unit waits this long for a row another desk holds (its unit may stay open through
    // an outside program's wait), then fails with the lock error: set before ConnectMain.
    int MainLockTimeoutMs = 30000;

    DbQuery qryGeneral{&DBHis};
    DbQuery qryCmd{&DBHis};
    DbQuery QueryTEMP{&DBHis};
    DbQuery qryLogin{&Database1};

    // The insurance scheme's front database (Guangzhou schemes), connected on demand by
    // ConnectFrontServer; every statement there stands alone, apart from the hospital's unit.
    DbConnection ADOConnection1{QStringLiteral("ADOConnection1"), DbConnection::Mode::AutoCommit};
    DbQuery QryAdo{&ADOConnection1};
    DbQuery AdoQryCmd{&ADOConnection1};

    // Shared procedure components; cards/cardprocs.h sets their parameters.
    StoredProc SProcGetBrxx{QStringLiteral("SP_YJ_GETBRXX")};
    StoredProc SProcICKXK{QStringLiteral("SP_SF_ICKRK0_REG000")};

    // Opens the main connection and the short-transaction connection with the same account. The
    // report connection opens at the first report run, on `reportServerName` ("host[:port]/database",
    // same account) or on the main server when it is empty.
    void ConnectMain(const DbParams& params, const QString& reportServerName = {});
    void DisconnectAll();

    // One way to call a stored procedure: joins the open transaction; a procedure that commits
    // itself is committed (or, when it reports a failure, rolled back) right after the call.
    // Database errors propagate as EDatabaseError.
    void ExecProc(StoredProc& proc);
    // The same call inside a unit of its own (a report or short unit): runs on that unit's
    // connection and leaves the ending to the unit.
    void ExecProcIn(DbQuery& unit, StoredProc& proc);

    // Runs `unit` on the short-transaction connection inside a transaction of its own: committed
    // when it returns, rolled back when it throws (the exception goes on).
    void RunShortTransaction(const std::function<void(DbQuery&)>& unit);

    // One report run in a transaction of its own on the report connection, committed when `run`
    // returns, rolled back when it throws; either way it reads one moment (REPEATABLE READ). A run
    // that reads only is read-only at the server; one that writes its result rows (`writesResults`)
    // runs on the main server.
    void RunReport(const std::function<void(DbQuery&)>& run, bool writesResults = false);
    DbConnection& ReportConnection(bool writesResults = false);

    // Brings what the session holds on the server (the login record, the workstation) up to date
    // after the main connection was made anew. The session code registers it.
    void SetSessionRefresh(std::function<void()> refresh) { sessionRefresh_ = std::move(refresh); }

    // The idle guard: when the main thread's event loop is about to wait and no modal dialog or
    // flow runs, an open unit that has only read is ended silently; one that has written is
    // reported (once per unit) with its statements and kept open for its owner.
    void CheckIdleUnit();
    // Where reports of written units left open go: the log, unless set (the tests fail on them).
    static void SetOpenUnitReporter(std::function<void(const QString&)> reporter);
    // A flow that spans several windows and keeps its unit open meanwhile (the payment dialog that
    // commits its opener's charge is one flow): the guard leaves the unit alone while one lives.
    class ModalFlow {
    public:
        ModalFlow();
        ~ModalFlow();
        ModalFlow(const ModalFlow&) = delete;
        ModalFlow& operator=(const ModalFlow&) = delete;
    };
    // Whether a modal dialog or flow runs now (the guard's test of "inside a user action").
    static bool ModalRunning();

private:
    void onMainReconnected();
    void onAboutToBlock();
    DbParams reportParams_;
    int appliedLockTimeout_ = -1;
    bool reportOwnServer_ = false;
    quint64 reportedUnit_ = 0;
    std::function<void()> sessionRefresh_;
};

extern TfrmDB* frmDB;
// The data module; throws when it has not been created.
TfrmDB& dm();

// Runs one SQL text on qryGeneral; "Commit" and "RollBack" end the transaction. Errors propagate.
void ExecSql(const QString& sql);
// "RollBack" after a failure that is being shown already: a failing rollback (a lost connection)
// adds nothing the operator can act on.
void RollBackQuietly();
// The server's date and time formatted by the server (blank mask: "YYYY.MM.DD").
QString GetServerDateText(const QString& mask);
QDateTime GetServerDateTime(QObject* owner = nullptr);
qint64 GetSequenceValue(const QString& sequence);
QString GetSequenceText(int width, const QString& sequence);
bool IsValidOracleDate(const QString& text);
// Takes the server's clock as the program's clock (see AppClock).
void SyncClockWithServer();
double GetPatientIdByRecordNo(const QString& recordNo);

// An Oracle date mask in the server's form.
QString OracleMaskToServer(const QString& mask);
