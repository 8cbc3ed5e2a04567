#include "testdb.h"

#include "foundation/session.h"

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

QString databaseName() {
    if (name.isEmpty()) {
        const char* tplEnv = std::getenv("KAVREL_TEST_TEMPLATE");
        const QString tpl = tplEnv ? QString::fromLocal8Bit(tplEnv) : QStringLiteral("kavrel_tpl");
        QString exe = QFileInfo(QCoreApplication::applicationFilePath()).baseName().toLower();
        exe.replace(QLatin1String("kavrel_test_"), QString());
        const QString candidate = QStringLiteral("t_%1_%2").arg(exe).arg(QCoreApplication::applicationPid());
        DbConnection& a = admin(QStringLiteral("postgres"));
        a.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(candidate), {}, false);
        a.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(candidate, tpl), {}, false);
        name = candidate;
    }
    return name;
}

}  // namespace

DbParams params() {
    DbParams p = adminParams();
    p.database = databaseName();
    p.applicationName = QStringLiteral("kavrel-test");
    return p;
}

QString clusterDir() { return QFileInfo(adminParams().host).absolutePath(); }

void installCredentials(const QString& programFolder) {
    for (const char* name : {"Secrets.INI", "FirstLogin.INI"}) {
        const QString target = QDir(programFolder).filePath(QLatin1String(name));
        QFile::remove(target);
        if (!QFile::copy(QDir(clusterDir()).filePath(QLatin1String(name)), target))
            throw std::runtime_error(std::string("no ") + name + " beside the test cluster");
    }
}

void shutdown() {
    if (!name.isEmpty()) {
        try {
            admin(QStringLiteral("postgres"))
                .execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name), {}, false);
        } catch (...) {
        }
        name.clear();
    }
    conn.reset();
}

void exec(const QString& sql) { admin(databaseName()).execute(sql, {}, false); }

KeptTables::KeptTables(const QStringList& tables) : tables_(tables) {
    QString sql;
    for (const QString& t : tables_) sql += QStringLiteral("create table kv_kept_%1 as select * from %1;").arg(t);
    exec(sql);
}

KeptTables::~KeptTables() {
    // Triggers and foreign keys stay quiet: the rows go back exactly as they were.
    QString sql = QStringLiteral("set session_replication_role = replica;");
    for (const QString& t : tables_)
        sql += QStringLiteral("delete from %1; insert into %1 overriding system value select * from kv_kept_%1;"
                              " drop table kv_kept_%1;")
                   .arg(t);
    exec(sql + QStringLiteral("reset session_replication_role;"));
}

KeptParameters::KeptParameters(const QStringList& names) {
    static int kept = 0;
    table_ = QStringLiteral("kv_kept_xtcs_%1").arg(++kept);
    QStringList quoted;
    for (const QString& n : names) quoted << QStringLiteral("'%1'").arg(n);
    names_ = quoted.join(u',');
    exec(QStringLiteral("drop table if exists %1; create table %1 as select * from XT_XTCS00 where NAME00 in (%2)")
             .arg(table_, names_));
}

KeptParameters::~KeptParameters() {
    exec(QStringLiteral("delete from XT_XTCS00 where NAME00 in (%2); insert into XT_XTCS00 select * from %1; drop table %1")
             .arg(table_, names_));
}

QString scalar(const QString& sql) {
    DbResult r = admin(databaseName()).execute(sql, {}, true);
    if (r.rows.isEmpty() || r.rows.first().isEmpty()) return QString();
    return DbField(r.rows.first().first(), r.numericColumn.value(0)).AsString();
}

}  // namespace testdb

void DbTest::SetUp() {
    db = std::make_unique<TfrmDB>();
    ASSERT_EQ(frmDB, db.get());
    // A machine busy with other desks can take longer than the module's connect timeout to let a
    // session in: the test waits for its session a few timeouts more, as a desk would log in again.
    for (int attempt = 1;; ++attempt) {
        try {
            db->ConnectMain(testdb::params());
            return;
        } catch (const std::exception& e) {
            if (attempt == 6 || !QString::fromUtf8(e.what()).contains(QLatin1String("timeout expired"))) throw;
        }
    }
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
    path_ = QDir::temp().filePath(QStringLiteral("kavrel-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    QDir().mkpath(path_);
}

TempFolder::~TempFolder() { QDir(path_).removeRecursively(); }

QString TempFolder::file(const QString& name) const { return QDir(path_).filePath(name); }

void TempFolder::write(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write test file");
    f.write(bytes);
}
