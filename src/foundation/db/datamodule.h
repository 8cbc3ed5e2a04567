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
    DbConnection DBShort{QStringLiteral("His_DB_Short"), DbConnection::Mode::AutoCommit};

    DbQuery qryGeneral{&DBHis};
    DbQuery qryCmd{&DBHis};
    DbQuery QueryTEMP{&DBHis};
    DbQuery qryLogin{&Database1};

    // Shared procedure components; cards/cardprocs.h sets their parameters.
    StoredProc SProcGetBrxx{QStringLiteral("SP_YJ_GETBRXX")};
    StoredProc SProcICKXK{QStringLiteral("SP_SF_ICKRK0_REG000")};

    // Opens the main connection and the short-transaction connection with the same account.
    void ConnectMain(const DbParams& params);
    void DisconnectAll();

    // One way to call a stored procedure: joins the open transaction; a procedure that commits
    // itself is committed (or, when it reports a failure, rolled back) right after the call.
    // Database errors propagate as EDatabaseError.
    void ExecProc(StoredProc& proc);

    // Runs `unit` on the short-transaction connection inside a transaction of its own: committed
    // when it returns, rolled back when it throws (the exception goes on).
    void RunShortTransaction(const std::function<void(DbQuery&)>& unit);
};

extern TfrmDB* frmDB;
// The data module; throws when it has not been created.
TfrmDB& dm();

// Runs one SQL text on qryGeneral; "Commit" and "RollBack" end the transaction. Errors propagate.
void ExecSql(const QString& sql);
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
