#pragma once
// A fresh database for this test program, made once from the run's template, and a data module
// connected to it for each test.
#include "foundation/db/datamodule.h"
#include "foundation/text/money.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const Money& m, std::ostream* os) { *os << m.toDbText().toStdString(); }

namespace testdb {
// Connection parameters of this program's own database (created on first use).
DbParams params();
// The same database as one operator's own login role (the demo operators' passwords are set).
DbParams operatorParams(int employeeNo, const QString& password);
// The data module's desk in the tests: the demo cashier's own role.
DbParams deskParams();
// The same database as operator `employeeNo`'s own role, whatever his row: a demo operator with his
// demo password, any other active operator with a test secret set for the occasion. His role may
// write the fixture rows the tests' cashier writes.
DbParams actingOperatorParams(int employeeNo);
// The run's cluster as its superuser reaches it, on `database`: for desks started as processes of
// their own and for checks from outside the unit under test.
DbParams clusterParams(const QString& database, const QString& applicationName = QString());
// Runs SQL on a separate autocommit connection (fixtures and checks outside the unit under test).
void exec(const QString& sql);
QString scalar(const QString& sql);
// The folder of the run's cluster, which holds its Secrets.INI and FirstLogin.INI.
QString clusterDir();
// The program's own copy of the run's front database (the scheme's "ybjk"), made once from the
// cluster's template.
QString frontDatabase();
// Copies the run's Secrets.INI and FirstLogin.INI into a program folder.
void installCredentials(const QString& programFolder);
// Drops this program's database; called once after the tests have run.
void shutdown();

// The statement that puts the rows of `copy` (a copy made by "create table ... as select *") back
// into `table` in place of its own.
QString RestoreRowsSql(const QString& table, const QString& copy);

// Tables a suite empties wholesale, put back as they were when the suite is done, so that the
// suites after it in the same program still find the demo rows.
class KeptTables {
public:
    explicit KeptTables(const QStringList& tables);
    ~KeptTables();
    KeptTables(const KeptTables&) = delete;
    KeptTables& operator=(const KeptTables&) = delete;

private:
    QStringList tables_;
};

// The module rights of the named actions (component names) taken from every group of this system
// until the scope ends, when the rights rows are put back as they were.
class RightsTaken {
public:
    explicit RightsTaken(const QStringList& actions);

private:
    KeptTables kept_;
};

// The same rights given to one group (XT_YHZB00's ZBDM00) until the scope ends.
class RightsGiven {
public:
    RightsGiven(const QString& group, const QStringList& actions);

private:
    KeptTables kept_;
};

// A unit of the database's owner, for the steps that only the server's entries run (no desk may):
// the procedures called in it one by one, rolled back unless committed.
class OwnerUnit {
public:
    OwnerUnit();
    ~OwnerUnit();
    OwnerUnit(const OwnerUnit&) = delete;
    OwnerUnit& operator=(const OwnerUnit&) = delete;
    void call(StoredProc& proc);
    void commit();

private:
    std::unique_ptr<DbConnection> conn_;
};

// System parameters (XT_XTCS00 rows) a fixture changes, put back as they were when it is done, so
// that the tests after it find the demo's own values.
class KeptParameters {
public:
    explicit KeptParameters(const QStringList& names);
    ~KeptParameters();
    KeptParameters(const KeptParameters&) = delete;
    KeptParameters& operator=(const KeptParameters&) = delete;

private:
    QString table_;
    QString names_;
};
}  // namespace testdb

// Each test gets a data module connected to the program's database. At the end of a test the idle
// guard looks at the open unit as the running program would: a read-only unit is ended, a write
// left open fails the test.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The desk works as operator `employeeNo` from now on (his own role: the server writes for the
    // session's operator, whatever a call names), and LoginSession names him.
    void connectAs(int employeeNo);
    std::unique_ptr<TfrmDB> db;
    // A fixture that writes its own rows on the main unit and lets the end of the test roll them
    // back sets this: the end-of-test look is then left out (the event loop's guard still runs).
    bool fixtureRowsOnMainUnit = false;
};

// A folder of its own for a test, removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    QString path() const { return path_; }
    QString file(const QString& name) const;
    void write(const QString& name, const QByteArray& bytes) const;

private:
    QString path_;
};
