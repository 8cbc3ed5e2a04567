/*
 * Gives the test program its own PostgreSQL database and the connections, scope guards and
 * fixtures that work on it. The first request for the database name clones the template, makes the
 * operators' login roles and remembers the name, from which later connection parameters and role
 * names are built. Fixture SQL runs on one shared autocommit superuser session, so it does not see
 * what the data module's unit has not committed. The guards copy rows aside when made and write
 * them back over that session when destroyed. Shutdown comes last, because it drops the database
 * and its roles.
 */
#include "testdb.h"

#include "foundation/session.h"
#include "foundation/db/rolesecret.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdlib>

namespace testdb {

DbParams clusterParams(const QString& database, const QString& applicationName) {
    const char* host = std::getenv("KAVREL_TEST_PGHOST");
    const char* port = std::getenv("KAVREL_TEST_PGPORT");
    if (!host || !port) {
        // The recorded failure gives the reason in the test report; the throw then stops the
        // caller, which has nothing to connect to.
        ADD_FAILURE() << "KAVREL_TEST_PGHOST/KAVREL_TEST_PGPORT are not set: run the tests through ctest";
        throw std::runtime_error("no test database cluster");
    }
    DbParams p;
    p.host = QString::fromLocal8Bit(host);
    p.port = QString::fromLocal8Bit(port).toInt();
    p.user = QStringLiteral("postgres");
    p.database = database;
    p.applicationName = applicationName;
    return p;
}

namespace {

DbParams adminParams() { return clusterParams(QStringLiteral("postgres"), QStringLiteral("kavrel-test-admin")); }

std::unique_ptr<DbConnection> conn;
QString current;
QString name;

// A PostgreSQL session is bound to one database, so asking for another one replaces the shared
// connection. A reference returned earlier dangles after such a switch: fetch it again instead of
// holding it across calls that may change the database.
DbConnection& admin(const QString& database) {
    if (!conn || current != database) {
        conn.reset();
        conn = std::make_unique<DbConnection>(QStringLiteral("test-admin"), DbConnection::Mode::AutoCommit);
        DbParams p = adminParams();
        p.database = database;
        conn->open(p);
        current = database;
    }
    return *conn;
}

QString databaseName();

// The demo operators' passwords, as the database tool gives them to their roles.
QList<QPair<int, QString>> demoPasswords() {
    QList<QPair<int, QString>> rows;
    QFile f(QDir(QString::fromLocal8Bit(qgetenv("KAVREL_SOURCE_DIR"))).filePath(QStringLiteral("database/demo/passwords.txt")));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("no database/demo/passwords.txt (KAVREL_SOURCE_DIR)");
    for (const QByteArray& line : f.readAll().split('\n')) {
        // A usable line is a number and a password parted by white space: "1  demo1234" gives {1,
        // "demo1234"}. Blank lines, headings and lines with more than two parts are skipped.
        const QList<QByteArray> parts = line.simplified().split(' ');
        bool ok = false;
        const int no = parts.value(0).toInt(&ok);
        if (ok && parts.size() == 2) rows.append({no, QString::fromUtf8(parts[1])});
    }
    return rows;
}

// A copy of the template has a name of its own, so its operators get login roles of their own.
void makeOperatorRoles() {
    // Uses the variable, not databaseName(): this runs inside that function's first call, once the
    // variable is set.
    DbConnection& a = admin(name);
    // The role is reset in the same text because later fixture SQL shares this session and expects
    // the superuser again.
    a.execute(QStringLiteral("set role kavrel; call kv_operator_roles_make(); reset role"), {}, false);
    // The tests' desk writes its fixture rows on its own unit (rolled back at the end), also rows of
    // money the real desk writes only through the server's entries: the tests' cashier role alone
    // gets those writes; the other operators' roles have the desk's rights only.
    a.execute(QStringLiteral("do $$ begin create role kavrel_test_fixtures nologin; "
                             "exception when duplicate_object or unique_violation then null; end $$"),
              {}, false);
    // Roles belong to the whole cluster, so another test program may already have made the fixture
    // role, which the statement above tolerates. The table and sequence grants count in this
    // database alone.
    a.execute(QStringLiteral("grant insert, update, delete on all tables in schema public to kavrel_test_fixtures;"
                             "grant usage, select on all sequences in schema public to kavrel_test_fixtures;"
                             "grant kavrel_test_fixtures to \"%1_op1\"")
                  .arg(name),
              {}, false);
    // what a test makes for itself (tables, sequences, functions) its desk may use
    a.execute(QStringLiteral("alter default privileges in schema public grant all on tables to kavrel_desk;"
                             "alter default privileges in schema public grant all on sequences to kavrel_desk;"
                             "alter default privileges in schema public grant all on functions to kavrel_desk"),
              {}, false);
    for (const auto& [no, password] : demoPasswords())
        a.execute(QStringLiteral("set role kavrel; call kv_operator_secret(%1, '%2'); reset role").arg(no).arg(ScramSecret(password)),
                  {}, false);
}

// Created on first use, from a session on "postgres" since the new database does not exist yet. An
// executable kavrel_test_billing with process id 4321 gets t_billing_4321, which keeps programs
// running side by side apart.
QString databaseName() {
    if (name.isEmpty()) {
        const char* tplEnv = std::getenv("KAVREL_TEST_TEMPLATE");
        const QString tpl = tplEnv ? QString::fromLocal8Bit(tplEnv) : QStringLiteral("kavrel_tpl");
        QString exe = QFileInfo(QCoreApplication::applicationFilePath()).baseName().toLower();
        exe.replace(QLatin1String("kavrel_test_"), QString());
        const QString candidate = QStringLiteral("t_%1_%2").arg(exe).arg(QCoreApplication::applicationPid());
        DbConnection& a = admin(QStringLiteral("postgres"));
        // Clears what an earlier process with the same id may have left. PostgreSQL refuses to
        // create or drop a database inside a transaction block, hence the autocommit connection.
        a.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(candidate), {}, false);
        a.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(candidate, tpl), {}, false);
        // Set after the creation succeeded, so a failed attempt is tried again by the next call,
        // and before the roles are made, which read it.
        name = candidate;
        makeOperatorRoles();
    }
    return name;
}

}  // namespace

// Still the superuser; the operator variants below replace the user and add a password.
DbParams params() {
    DbParams p = adminParams();
    p.database = databaseName();
    p.applicationName = QStringLiteral("kavrel-test");
    return p;
}

DbParams operatorParams(int employeeNo, const QString& password) {
    DbParams p = params();
    // Must match the role names made on the server: operator 7 of t_billing_4321 logs in as
    // t_billing_4321_op7.
    p.user = QStringLiteral("%1_op%2").arg(p.database).arg(employeeNo);
    p.password = password;
    return p;
}

// The desk works as the demo cashier's own login role, as a workstation does.
DbParams deskParams() { return operatorParams(1, QStringLiteral("demo1234")); }

DbParams actingOperatorParams(int employeeNo) {
    DbParams p = params();
    DbConnection& a = admin(p.database);
    QString password;
    for (const auto& [no, demo] : demoPasswords())
        if (no == employeeNo) password = demo;
    // An operator without a line in the demo list gets a predictable password, 12 for instance
    // "test-op12". Setting it again on a later call gives the same login.
    if (password.isEmpty()) {
        password = QStringLiteral("test-op%1").arg(employeeNo);
        a.execute(QStringLiteral("set role kavrel; call kv_operator_secret(%1, '%2'); reset role")
                      .arg(employeeNo)
                      .arg(ScramSecret(password)),
                  {}, false);
    }
    a.execute(QStringLiteral("grant kavrel_test_fixtures to \"%1_op%2\"").arg(p.database).arg(employeeNo), {}, false);
    return operatorParams(employeeNo, password);
}

// The host is the path of a socket directory, and the cluster's folder is its parent:
// /tmp/run/sock gives /tmp/run. A trailing slash would give the directory itself.
QString clusterDir() { return QFileInfo(adminParams().host).absolutePath(); }

void installCredentials(const QString& programFolder) {
    for (const char* name : {"Secrets.INI", "FirstLogin.INI"}) {
        const QString target = QDir(programFolder).filePath(QLatin1String(name));
        // QFile::copy does not overwrite, so an older copy has to go first; a missing one is no
        // error.
        QFile::remove(target);
        if (!QFile::copy(QDir(clusterDir()).filePath(QLatin1String(name)), target))
            throw std::runtime_error(std::string("no ") + name + " beside the test cluster");
    }
}

void shutdown() {
    if (!name.isEmpty()) {
        try {
            // A database cannot be dropped from a session inside it, so this moves to "postgres";
            // FORCE ends sessions still connected. The roles follow afterwards, since PostgreSQL
            // keeps a role while it holds rights in an existing database.
            admin(QStringLiteral("postgres"))
                .execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name), {}, false);
            // the roles of its operators and modules go with it
            DbConnection& a = admin(QStringLiteral("postgres"));
            // Compares a fixed-length prefix because an underscore is a wildcard in LIKE. For
            // t_billing_4321, 14 characters long, the first 17 are compared with t_billing_4321_op
            // and t_billing_4321_mk.
            const DbResult roles = a.execute(
                QStringLiteral("select rolname::text from pg_roles where left(rolname, %1) in ('%2_op', '%2_mk')")
                    .arg(name.size() + 3)
                    .arg(name),
                {}, true);
            for (const QList<QVariant>& row : roles.rows)
                a.execute(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(row.value(0).toString()), {}, false);
        } catch (...) {
        }
        name.clear();
    }
    // Closed here, while the application object still exists, and not when statics are destroyed
    // after main.
    conn.reset();
}

void exec(const QString& sql) { admin(databaseName()).execute(sql, {}, false); }

// The block reads the column list from the catalogue and builds the statement from it: for columns
// a and b it inserts (a,b) from a select of a,b. "Overriding system value" lets identity columns
// take their old numbers back. %1 and %2 are filled by Qt, %s by the server's format().
QString RestoreRowsSql(const QString& table, const QString& copy) {
    // every column but the generated ones, which follow the rest
    return QStringLiteral("do $kept$ declare c text; begin"
                          " select string_agg(quote_ident(column_name), ',' order by ordinal_position) into c"
                          " from information_schema.columns where table_schema = current_schema()"
                          " and table_name = lower('%1') and is_generated = 'NEVER';"
                          " execute format('delete from %1; insert into %1 (%s) overriding system value"
                          " select %s from %2', c, c); end $kept$;")
        .arg(table, copy);
}

// The copy has a fixed name per table, so two guards of the same table cannot be alive together:
// the second create fails. That includes RightsTaken and RightsGiven, which both keep XT_ZBQX00.
KeptTables::KeptTables(const QStringList& tables) : tables_(tables) {
    QString sql;
    for (const QString& t : tables_) sql += QStringLiteral("create table kv_kept_%1 as select * from %1;").arg(t);
    exec(sql);
}

KeptTables::~KeptTables() {
    // Triggers and foreign keys stay quiet: the rows go back exactly as they were.
    QString sql = QStringLiteral("set session_replication_role = replica;");
    bool rights = false;
    for (const QString& t : tables_) {
        sql += RestoreRowsSql(t, QStringLiteral("kv_kept_") + t) + QStringLiteral(" drop table kv_kept_%1;").arg(t);
        rights = rights || QStringList{QStringLiteral("XT_XTMK00"), QStringLiteral("XT_ZBQX00"), QStringLiteral("XT_YHZB00"),
                                       QStringLiteral("BM_YGBM00")}
                               .contains(t, Qt::CaseInsensitive);
    }
    // The session is shared, so without the reset later fixtures would run with triggers and
    // foreign keys switched off.
    sql += QStringLiteral("reset session_replication_role;");
    // the module roles' members follow the rights rows by triggers, which the restore kept quiet
    if (rights) sql += QStringLiteral("set role kavrel; call kv_module_roles_sync(); reset role;");
    exec(sql);
}

namespace {
// Gives 'A','B' for A and B. The names go in as they are, so they must hold no single quote, and
// the list needs at least one name, as "in ()" is not valid SQL.
QString quotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& n : names) quoted << QStringLiteral("'%1'").arg(n);
    return quoted.join(u',');
}
}  // namespace

// The member is built before the body runs, so the copy is taken before the rows are deleted.
RightsTaken::RightsTaken(const QStringList& actions) : kept_({QStringLiteral("XT_ZBQX00")}) {
    exec(QStringLiteral("delete from XT_ZBQX00 q using XT_XTMK00 m where m.XTDM00 = q.XTDM00 and m.MKDM00 = q.MKDM00"
                        " and m.XTDM00 = '4' and m.MKNBMC in (%1)")
             .arg(quotedList(actions)));
}

RightsGiven::RightsGiven(const QString& group, const QStringList& actions) : kept_({QStringLiteral("XT_ZBQX00")}) {
    // A right the group already has is left alone by "on conflict do nothing", so giving it twice
    // is harmless.
    exec(QStringLiteral("insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) select '%1', XTDM00, MKDM00 from XT_XTMK00"
                        " where XTDM00 = '4' and MKNBMC in (%2) on conflict do nothing")
             .arg(group, quotedList(actions)));
}

// Has a connection of its own, apart from the data module's: the desk sees the unit's work after
// commit() and not before.
OwnerUnit::OwnerUnit() : conn_(std::make_unique<DbConnection>(QStringLiteral("owner-unit"), DbConnection::Mode::Transactional)) {
    conn_->open(params());
}

OwnerUnit::~OwnerUnit() {
    try {
        // After commit() this undoes just what was called since. Errors are swallowed because a
        // destructor must not throw.
        conn_->rollback();
    } catch (...) {
    }
}

void OwnerUnit::call(StoredProc& proc) {
    // The query is made on this unit's connection, which is what keeps the procedure out of the
    // desk's unit.
    DbQuery unit(conn_.get());
    dm().ExecProcIn(unit, proc);
}

void OwnerUnit::commit() { conn_->commit(); }

KeptParameters::KeptParameters(const QStringList& names) {
    static int kept = 0;
    // The counter gives each guard its own copy (kv_kept_xtcs_1, then _2), so unlike KeptTables
    // these may be nested.
    table_ = QStringLiteral("kv_kept_xtcs_%1").arg(++kept);
    QStringList quoted;
    for (const QString& n : names) quoted << QStringLiteral("'%1'").arg(n);
    names_ = quoted.join(u',');
    exec(QStringLiteral("drop table if exists %1; create table %1 as select * from XT_XTCS00 where NAME00 in (%2)")
             .arg(table_, names_));
}

KeptParameters::~KeptParameters() {
    // Deletes by name before inserting, so a parameter that was absent at the start and added by
    // the fixture is absent again.
    exec(QStringLiteral("delete from XT_XTCS00 where NAME00 in (%2); insert into XT_XTCS00 select * from %1; drop table %1")
             .arg(table_, names_));
}

// Takes the first column of the first row; without a row the result is a null string.
QString scalar(const QString& sql) {
    DbResult r = admin(databaseName()).execute(sql, {}, true);
    if (r.rows.isEmpty() || r.rows.first().isEmpty()) return QString();
    return DbField(r.rows.first().first(), r.numericColumn.value(0)).AsString();
}

}  // namespace testdb

void DbTest::SetUp() {
    db = std::make_unique<TfrmDB>();
    // Constructing the module must also have set the global pointer; TearDown checks that
    // destroying it clears it again.
    ASSERT_EQ(frmDB, db.get());
    // A machine busy with other desks can take longer than the module's connect timeout to let a
    // session in: the test waits for its session a few timeouts more, as a desk would log in again.
    for (int attempt = 1;; ++attempt) {
        try {
            db->ConnectMain(testdb::deskParams());
            return;
        } catch (const std::exception& e) {
            // Only a connect timeout is worth another try, six attempts in all; another error, or
            // the sixth timeout, goes on to the test framework.
            if (attempt == 6 || !QString::fromUtf8(e.what()).contains(QLatin1String("timeout expired"))) throw;
        }
    }
}

void DbTest::connectAs(int employeeNo) {
    // Ends the previous operator's unit, so uncommitted fixture rows are lost: call this before
    // writing them.
    db->DBHis.rollback();
    db->ConnectMain(testdb::actingOperatorParams(employeeNo));
    LoginSession.OperatorId = employeeNo;
}

void DbTest::TearDown() {
    if (db) {
        // The end of a test is where the program would wait for the user again.
        if (!fixtureRowsOnMainUnit) db->CheckIdleUnit();
        try {
            db->DBHis.rollback();
        } catch (...) {
        }
        db.reset();
    }
    ASSERT_EQ(frmDB, nullptr);
}

TempFolder::TempFolder() {
    // The random part keeps tests running at the same time out of each other's folders.
    path_ = QDir::temp().filePath(QStringLiteral("kavrel-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    QDir().mkpath(path_);
}

TempFolder::~TempFolder() { QDir(path_).removeRecursively(); }

QString TempFolder::file(const QString& name) const { return QDir(path_).filePath(name); }

// Replaces an existing file. It makes no subfolders, so a name with a path needs its folder to
// exist.
void TempFolder::write(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write test file");
    f.write(bytes);
}

namespace testdb {
QString frontDatabase() {
    // The static initialiser runs once per process. Its local connection leaves the shared admin
    // session on its current database.
    static const QString name = [] {
        const QString db = params().database + QStringLiteral("_front");
        DbConnection admin(QStringLiteral("front-admin"), DbConnection::Mode::AutoCommit);
        admin.open(clusterParams(QStringLiteral("postgres")));
        admin.execute(QStringLiteral("drop database if exists \"%1\" with (force)").arg(db), {}, false);
        // With KAVREL_TEST_TEMPLATE set to kavrel_tpl, the source is kavrel_tpl_ybjk and the copy
        // t_billing_4321_front. The variable must be set, as no default applies here.
        admin.execute(QStringLiteral("create database \"%1\" template \"%2_ybjk\"")
                          .arg(db, QString::fromLocal8Bit(qgetenv("KAVREL_TEST_TEMPLATE"))),
                      {}, false);
        return db;
    }();
    return name;
}
}  // namespace testdb
