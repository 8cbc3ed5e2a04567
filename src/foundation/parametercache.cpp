/*
 * Loads the system parameters that apply to one system code into memory and answers look-ups from
 * them, ignoring case. Each load replaces the rows, and the free GetCS falls back to the caller's
 * default while the session has no cache.
 */
#include "foundation/parametercache.h"

#include "foundation/db/datamodule.h"

Tparameter::Tparameter(const QString& systemCode) { LoadParameter(systemCode); }

void Tparameter::LoadParameter(const QString& systemCode) {
    rows_.clear();
    DbQuery& q = frmDB->qryGeneral;
    // Commas around both sides make only whole codes match: 1 is found in "1,12" but not in "12".
    q.SetSql(QStringLiteral(
        "select * from XT_XTCS00 where SYXT00 = '999' or "
        "strpos(concat(',', SYXT00, ','), concat(',', CAST(:code AS text), ',')) > 0"));
    q.Bind(QStringLiteral("code"), systemCode);
    q.Open();
    for (; !q.Eof(); q.Next())
        rows_.push_back({q.FieldByName(QStringLiteral("NAME00")).AsString().trimmed(),
                         q.FieldByName(QStringLiteral("VALUE0")).AsString().trimmed()});
    q.Close();
}

QString Tparameter::GetCS(const QString& name, const QString& def) const {
    const QString key = name.trimmed().toUpper();
    for (const TCS& r : rows_) {
        if (r.NAME00.toUpper() == key) return r.VALUE0.isEmpty() ? def : r.VALUE0;
    }
    return def;
}

QString GetCS(const QString& name, const QString& def) {
    return LoginSession.ParamCache ? LoginSession.ParamCache->GetCS(name, def) : def;
}
