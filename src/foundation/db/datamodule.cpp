/*
 * Runs the database work over several sessions and decides where each transaction ends. The free
 * functions at the end mostly use the shared qryGeneral through dm(), so they join the open main
 * unit and replace the previous text and result there. Short units and report runs pass through
 * runOwnUnit on other sessions, which commits or rolls back without ending the main unit.
 * ConnectMain comes first, because it fills the parameters with which a report session opens
 * later. Before the main event loop waits, the idle guard looks at a main unit left open.
 */
#include "foundation/db/datamodule.h"

#include "foundation/appclock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QThread>
#include <QWindow>

TfrmDB* frmDB = nullptr;

namespace {
// A count rather than a flag: with nested flows the guard stays off until the outermost one has
// ended.
int g_modalFlows = 0;
std::function<void(const QString&)> g_openUnitReporter;

bool modalRunning() {
    if (g_modalFlows > 0) return true;
    // A dialog's own event loop runs inside the main one.
    if (QThread::currentThread()->loopLevel() > 1) return true;
    // The cast gives null under a plain QCoreApplication, so a program without windows is judged
    // by flows and loop level alone.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return gui && QGuiApplication::modalWindow();
}
}  // namespace

TfrmDB::ModalFlow::ModalFlow() { ++g_modalFlows; }
TfrmDB::ModalFlow::~ModalFlow() { --g_modalFlows; }

bool TfrmDB::ModalRunning() { return modalRunning(); }

void TfrmDB::SetOpenUnitReporter(std::function<void(const QString&)> reporter) {
    g_openUnitReporter = std::move(reporter);
}

TfrmDB::TfrmDB(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("frmDB"));
    // The first module created becomes the global one; a further instance leaves it in place, and
    // the destructor clears the pointer only for its own object.
    if (!frmDB) frmDB = this;
    DBHis.setAfterReconnect([this] { onMainReconnected(); });
    QCoreApplication* app = QCoreApplication::instance();
    // The dispatcher belongs to the current thread, so the guard is hooked up only when the module
    // is built on the application's thread.
    if (app && QThread::currentThread() == app->thread()) {
        if (auto* d = QAbstractEventDispatcher::instance())
            connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &TfrmDB::onAboutToBlock);
    }
}

TfrmDB::~TfrmDB() {
    DisconnectAll();
    if (frmDB == this) frmDB = nullptr;
}

void TfrmDB::ConnectMain(const DbParams& params, const QString& reportServerName) {
    DBHis.setSessionSettings({QStringLiteral("SET lock_timeout = %1").arg(MainLockTimeoutMs)});
    DBHis.open(params);
    DbParams shortParams = params;
    shortParams.applicationName = params.applicationName + QStringLiteral("-short");
    DBShort.setSessionSettings({QStringLiteral("SET lock_timeout = %1").arg(ShortLockTimeoutMs)});
    appliedLockTimeout_ = ShortLockTimeoutMs;
    DBShort.open(shortParams);
    // Closing both report sessions makes the next run open them with the parameters set below
    // instead of staying on an earlier server.
    DBReport.close();
    DBReportPrimary.close();
    // A report's statements are short and planned once per session: compiling them at run time
    // costs more than it saves.
    for (DbConnection* c : {&DBReport, &DBReportPrimary}) c->setSessionSettings({QStringLiteral("SET jit = off")});
    DbParams main = params;
    main.applicationName = params.applicationName + QStringLiteral("-report");
    reportParams_ = DbParams::fromServerName(reportServerName, main);
    // Only host, port and database count here; the application name differs in any case and says
    // nothing about the server.
    reportOwnServer_ = reportParams_.host != main.host || reportParams_.port != main.port ||
                       reportParams_.database != main.database;
}

void TfrmDB::DisconnectAll() {
    DBHis.close();
    DBShort.close();
    DBReport.close();
    DBReportPrimary.close();
    Database1.close();
    ADOConnection1.close();
}

void TfrmDB::onMainReconnected() {
    // The short-unit session went the same way when the server restarted: made anew while it holds
    // no unit. (The report sessions make themselves anew at their next run.)
    if (!DBShort.params().database.isEmpty() && !DBShort.inTransaction()) {
        // A failed reopening is swallowed so that the session refresh below still runs for the
        // main connection.
        try {
            DBShort.open(DBShort.params());
        } catch (const EDatabaseError&) {
        }
    }
    if (!sessionRefresh_) return;
    try {
        sessionRefresh_();
        // Ends the unit the refresh may have opened, so the reconnect leaves no transaction
        // behind.
        DBHis.commit();
    } catch (const EDatabaseError& e) {
        qWarning().noquote() << "session refresh after reconnect failed:" << e.message();
        try {
            DBHis.rollback();
        } catch (const EDatabaseError&) {
        }
    }
}

void TfrmDB::onAboutToBlock() {
    if (!DBHis.inTransaction() || modalRunning()) return;
    CheckIdleUnit();
}

void TfrmDB::CheckIdleUnit() {
    if (!DBHis.inTransaction()) return;
    // The client's own knowledge is asked first; the server is asked only when that shows no
    // write, for example when a called function wrote there.
    bool wrote = DBHis.unitWroteByClient();
    try {
        if (!wrote) wrote = DBHis.unitWroteAtServer();
        if (!wrote) {
            DBHis.rollback();
            return;
        }
    } catch (const EDatabaseError&) {
        return;  // the next statement meets the failure
    }
    // The loop blocks again and again while one unit stays open; remembering its serial keeps the
    // report to one per unit.
    if (reportedUnit_ == DBHis.unitSerial()) return;
    reportedUnit_ = DBHis.unitSerial();
    QString text = QStringLiteral("未提交的写操作在程序等待用户时仍然打开（连接 %1）。本单元的语句：")
                       .arg(DBHis.connectionName());
    int n = 0;
    for (const QString& s : DBHis.unitStatements()) text += QStringLiteral("\n  %1. %2").arg(++n).arg(s);
    if (g_openUnitReporter)
        g_openUnitReporter(text);
    else
        qCritical().noquote() << text;
}

namespace {
void callProcOn(DbConnection& c, StoredProc& proc) {
    // Values are positional: input parameters go in the order of params(), and output-only ones
    // are left out.
    QList<QVariant> values;
    for (const auto& p : proc.params())
        if (p.in) values << p.value;
    DbResult r = c.executePositional(proc.callText(), values);
    QMap<QString, QVariant> out;
    // Outputs come from the first row only, under lower-case column names. Numeric values become
    // text through DbField, while nulls stay null; without a row the procedure receives an empty
    // map.
    if (!r.rows.isEmpty()) {
        for (int i = 0; i < r.columns.size(); ++i) {
            QVariant v = r.rows.first().value(i);
            if (r.numericColumn.value(i) && !v.isNull()) v = DbField(v, true).AsString();
            out.insert(r.columns[i].toLower(), v);
        }
    }
    proc.setOutputs(out);
}
}  // namespace

void TfrmDB::ExecProcIn(DbQuery& unit, StoredProc& proc) {
    if (!unit.connection()) throw EDatabaseError(QStringLiteral("ERROR:  数据库未连接"), QStringLiteral("08003"));
    callProcOn(*unit.connection(), proc);
}

// The commit or rollback covers the whole open main unit, including what the caller wrote before
// this call. When the call throws, neither is reached and the caller must end the unit.
void TfrmDB::ExecProc(StoredProc& proc) {
    callProcOn(DBHis, proc);
    if (proc.commitsItself()) {
        if (proc.Failed())
            DBHis.rollback();
        else
            DBHis.commit();
    }
}

namespace {
// A unit of its own on `c`: committed when `body` returns, rolled back when it throws.
void runOwnUnit(DbConnection& c, bool readOnly, bool oneMoment, const std::function<void(DbQuery&)>& body) {
    // Begun outside the try block: if this fails, there is no unit to roll back and the error goes
    // straight to the caller.
    c.begin(readOnly, oneMoment);
    DbQuery q(&c);
    try {
        body(q);
    } catch (...) {
        // A rollback error is dropped so that the caller receives the exception that made the body
        // fail.
        try {
            c.rollback();
        } catch (const EDatabaseError&) {
        }
        throw;
    }
    c.commit();
}
}  // namespace

void TfrmDB::RunShortTransaction(const std::function<void(DbQuery&)>& unit) {
    // Lets a changed ShortLockTimeoutMs take effect without reconnecting: after 5000 is set to
    // 2000, the next short unit sends the new value once, before its transaction begins.
    if (appliedLockTimeout_ != ShortLockTimeoutMs && DBShort.isOpen()) {
        const QString set = QStringLiteral("SET lock_timeout = %1").arg(ShortLockTimeoutMs);
        DBShort.setSessionSettings({set});
        DBShort.execute(set, {}, false);
        appliedLockTimeout_ = ShortLockTimeoutMs;
    }
    runOwnUnit(DBShort, false, false, unit);
}

DbConnection& TfrmDB::ReportConnection(bool writesResults) {
    if (DBHis.params().database.isEmpty())
        throw EDatabaseError(QStringLiteral("ERROR:  数据库未连接"), QStringLiteral("08003"));
    // The second connection is needed only when the run writes and the report server differs;
    // otherwise DBReport already points at the right server.
    const bool primary = writesResults && reportOwnServer_;
    DbConnection& c = primary ? DBReportPrimary : DBReport;
    // Opened on demand, so a closed report session is made anew by the next run.
    if (!c.isOpen() && !c.inTransaction()) {
        DbParams p = reportParams_;
        if (primary) {
            p = DBHis.params();
            p.applicationName = DBHis.params().applicationName + QStringLiteral("-report");
        }
        c.open(p);
    }
    return c;
}

void TfrmDB::RunReport(const std::function<void(DbQuery&)>& run, bool writesResults) {
    // a run that writes its procedure's rows still reads one moment: the rows and the figures
    // read after them agree though desks commit meanwhile
    runOwnUnit(ReportConnection(writesResults), !writesResults, true, run);
}

TfrmDB& dm() {
    if (!frmDB) throw EDatabaseError(QStringLiteral("ERROR:  数据模块未创建"));
    return *frmDB;
}

void RollBackQuietly() {
    try {
        ExecSql(QStringLiteral("RollBack"));
    } catch (const std::exception&) {
    }
}

void ExecSql(const QString& sql) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(sql);
    q.ExecSQL();
}

QString OracleMaskToServer(const QString& mask) {
    // The longer codes must be replaced before the bare FF. "HH24:MI:SS.FF6" becomes
    // "HH24:MI:SS.US"; with FF first it would turn into "HH24:MI:SS.MS6".
    QString m = mask;
    // Oracle's fractional seconds; the rest of the masks the system uses read the same on both servers.
    m.replace(QLatin1String("FF3"), QLatin1String("MS"), Qt::CaseInsensitive);
    m.replace(QLatin1String("FF6"), QLatin1String("US"), Qt::CaseInsensitive);
    m.replace(QLatin1String("FF"), QLatin1String("MS"), Qt::CaseInsensitive);
    return m;
}

QString GetServerDateText(const QString& mask) {
    QString m = mask.trimmed().isEmpty() ? QStringLiteral("YYYY.MM.DD") : OracleMaskToServer(mask);
    DbQuery& q = dm().qryGeneral;
    q.SetSql(QStringLiteral("select to_char(sysdate(), CAST(:mask AS text)) as nowtime"));
    q.Bind(QStringLiteral("mask"), m);
    q.Open();
    return q.Field(0).AsString();
}

QDateTime GetServerDateTime(QObject* /*owner*/) {
    DbQuery q(&dm().DBHis);  // a query of its own; freed however the read ends
    q.SetSql(QStringLiteral("select clock_timestamp()::timestamp(3) as nowtime"));
    q.Open();
    return q.Field(0).AsDateTime();
}

// Sequence values are not given back by a rollback, so numbers drawn in an abandoned unit leave
// gaps.
qint64 GetSequenceValue(const QString& sequence) {
    DbQuery& q = dm().qryGeneral;
    q.SetSql(QStringLiteral("select nextval(CAST(:seq AS regclass)) as num"));
    q.Bind(QStringLiteral("seq"), sequence.trimmed());
    q.Open();
    return q.Field(0).AsInt64();
}

// Pads with zeros on the left: 42 in width 6 gives "000042". The width must hold the largest value
// expected, since lpad cuts longer text down to it.
QString GetSequenceText(int width, const QString& sequence) {
    DbQuery& q = dm().qryGeneral;
    q.SetSql(QStringLiteral("select lpad(nextval(CAST(:seq AS regclass))::text, CAST(:w AS integer), '0') as num"));
    q.Bind(QStringLiteral("seq"), sequence.trimmed());
    q.Bind(QStringLiteral("w"), width);
    q.Open();
    return q.Field(0).AsString();
}

bool IsValidOracleDate(const QString& text) {
    // The server's conversion takes trailing text, a time part and year 0 without complaint; the
    // central server refused them: only "YYYY.MM.DD" itself, years 0001 to 9999, is a date.
    static const QRegularExpression exact(QStringLiteral("^[0-9]{4}\\.[0-9]{2}\\.[0-9]{2}$"));
    if (!exact.match(text).hasMatch() || text.startsWith(QLatin1String("0000"))) return false;
    // The pattern checks only the shape; the server decides on the calendar. "2023.02.30" passes
    // the pattern, fails the conversion and gives false, as does any other database error here.
    try {
        DbQuery& q = dm().qryGeneral;
        q.SetSql(QStringLiteral("select to_date(CAST(:d AS text), 'YYYY.MM.DD') as d"));
        q.Bind(QStringLiteral("d"), text);
        q.Open();
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

void SyncClockWithServer() {
    DbQuery& q = dm().qryGeneral;
    q.SetSql(QStringLiteral("select clock_timestamp()::timestamp(3) as nowtime"));
    q.Open();
    AppClock::setServerTime(q.Field(0).AsDateTime());
}

double GetPatientIdByRecordNo(const QString& recordNo) {
    DbQuery& q = dm().qryGeneral;
    q.SetSql(QStringLiteral("select BRID00 from BM_BRXXB0 where BRBLH0 = :blh"));
    q.Bind(QStringLiteral("blh"), recordNo);
    q.Open();
    // 0 stands for a record number that was not found, so callers must test for it before using
    // the result as an id.
    return q.IsEmpty() ? 0 : q.Field(0).AsFloat();
}
