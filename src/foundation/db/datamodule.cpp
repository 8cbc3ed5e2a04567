#include "foundation/db/datamodule.h"

#include "foundation/appclock.h"

#include <QRegularExpression>

TfrmDB* frmDB = nullptr;

TfrmDB::TfrmDB(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("frmDB"));
    if (!frmDB) frmDB = this;
}

TfrmDB::~TfrmDB() {
    DisconnectAll();
    if (frmDB == this) frmDB = nullptr;
}

void TfrmDB::ConnectMain(const DbParams& params) {
    DBHis.open(params);
    DbParams shortParams = params;
    shortParams.applicationName = params.applicationName + QStringLiteral("-short");
    DBShort.open(shortParams);
}

void TfrmDB::DisconnectAll() {
    DBHis.close();
    DBShort.close();
    Database1.close();
}

void TfrmDB::ExecProc(StoredProc& proc) {
    QList<QVariant> values;
    for (const auto& p : proc.params())
        if (p.in) values << p.value;
    DbResult r = DBHis.executePositional(proc.callText(), values);
    QMap<QString, QVariant> out;
    if (!r.rows.isEmpty()) {
        for (int c = 0; c < r.columns.size(); ++c) {
            QVariant v = r.rows.first().value(c);
            if (r.numericColumn.value(c) && !v.isNull()) v = DbField(v, true).AsString();
            out.insert(r.columns[c].toLower(), v);
        }
    }
    proc.setOutputs(out);
    if (proc.commitsItself()) {
        if (proc.Failed())
            DBHis.rollback();
        else
            DBHis.commit();
    }
}

void TfrmDB::RunShortTransaction(const std::function<void(DbQuery&)>& unit) {
    DbQuery q(&DBShort);
    q.SetSql(QStringLiteral("BEGIN"));
    q.ExecSQL();
    try {
        unit(q);
        QSqlDatabase db = DBShort.raw();
        // COMMIT of an aborted transaction answers ROLLBACK; the driver reports that as a failure.
        if (!db.commit()) throw EDatabaseError(db.lastError().databaseText(), db.lastError().nativeErrorCode());
    } catch (...) {
        QSqlDatabase db = DBShort.raw();
        if (db.isOpen()) db.rollback();
        throw;
    }
}

TfrmDB& dm() {
    if (!frmDB) throw EDatabaseError(QStringLiteral("ERROR:  数据模块未创建"));
    return *frmDB;
}

void ExecSql(const QString& sql) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(sql);
    q.ExecSQL();
}

QString OracleMaskToServer(const QString& mask) {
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

qint64 GetSequenceValue(const QString& sequence) {
    DbQuery& q = dm().qryGeneral;
    q.SetSql(QStringLiteral("select nextval(CAST(:seq AS regclass)) as num"));
    q.Bind(QStringLiteral("seq"), sequence.trimmed());
    q.Open();
    return q.Field(0).AsInt64();
}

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
    return q.IsEmpty() ? 0 : q.Field(0).AsFloat();
}
