/*
 * Turns a clinic day's number tables into attendance records and reads both back for the grids.
 * The Load functions put a statement and its values into the caller's TGridQuery and open it,
 * leaving a database error to the caller, while the writing functions answer with a bool.
 * ConfirmDay links the two halves: it takes SF_YSGHHB rows whose TZQRBZ is 'N' and leaves
 * SF_YSCZXX rows with QRBZ00 'Y', the flag on which the record list and the statistics select.
 */
#include "registration/attendance.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "registration/numbertable.h"

namespace {
// Whoever appends this must bind :dept as well. YYID00 has no alias here, which suits the one-view
// statement of LoadConfirmation; ConfirmDay builds its own form with an alias.
const char* const kHospital = " and YYID00 = (select YYID00 from BM_BMBM00 where BMBH00 = :dept)";

// Uses the same trimmed test as the statements do when they add :ks and :ys. The two must stay in
// step: a name of blanks adds neither a condition nor a value.
void bindFilters(TGridQuery& q, const QString& deptName, const QString& doctorName) {
    if (!deptName.trimmed().isEmpty()) q.Bind("ks", deptName.trimmed());
    if (!doctorName.trimmed().isEmpty()) q.Bind("ys", doctorName.trimmed());
}

// "between" takes in both ends, so equal first and last days select that one day.
QString recordSelection(const QString& deptName, const QString& doctorName) {
    QString sql = QStringLiteral(" from VW_SF_YSCZXX where GHMZSJ between :d1 and :d2 and QRBZ00 = 'Y'");
    if (!deptName.trimmed().isEmpty()) sql += QStringLiteral(" and GHKSMC = :ks");
    if (!doctorName.trimmed().isEmpty()) sql += QStringLiteral(" and GHYSMC = :ys");
    return sql;
}
}  // namespace

bool TAttendance::RestrictedToHospital() {
    return GetCS(QStringLiteral("SF_MZHBGLSFZNCLBYYS"), QStringLiteral("N")) == QLatin1String("Y");
}

void TAttendance::LoadConfirmation(TGridQuery& q, const QString& day, const QString& deptName, const QString& doctorName) {
    QString sql = QStringLiteral("select * from vw_sf_ysghhb where GHMZSJ = :day and TZQRBZ = 'N'");
    if (!deptName.trimmed().isEmpty()) sql += QStringLiteral(" and GHKSMC = :ks");
    if (!doctorName.trimmed().isEmpty()) sql += QStringLiteral(" and YSXM00 = :ys");
    // Read once, so that the condition and the :dept value below cannot disagree.
    const bool restricted = RestrictedToHospital();
    if (restricted) sql += QLatin1String(kHospital);
    sql += QStringLiteral(" order by GHMZSJ, YSXM00, GHQSSJ");
    q.Close();
    q.SetSql(sql);
    q.Bind("day", day);
    bindFilters(q, deptName, doctorName);
    if (restricted) q.Bind("dept", LoginSession.DeptId);
    q.Open();
}

void TAttendance::LoadRecords(TGridQuery& q, const QString& first, const QString& last, const QString& deptName,
                              const QString& doctorName) {
    q.Close();
    q.SetSql(QStringLiteral("select *") + recordSelection(deptName, doctorName) + QStringLiteral(" order by GHKSMC, GHYSMC"));
    q.Bind("d1", first);
    q.Bind("d2", last);
    bindFilters(q, deptName, doctorName);
    q.Open();
}

void TAttendance::LoadStatistics(TGridQuery& q, const QString& first, const QString& last, const QString& deptName,
                                 const QString& doctorName) {
    // Counted on the records first, the names joined to the groups: the same selection as the
    // list, without joining every record. The rate is rounded once; the stop rate is 100 less it.
    QString where = QStringLiteral("GHMZSJ between :d1 and :d2 and QRBZ00 = 'Y'");
    // SF_YSCZXX is counted by codes, so a typed name is turned into codes first. Two doctors of
    // the same name both match and still get a group each.
    if (!deptName.trimmed().isEmpty()) where += QStringLiteral(" and GHKSBH in (select BMBH00 from BM_BMBM00 where BMMC00 = :ks)");
    if (!doctorName.trimmed().isEmpty()) where += QStringLiteral(" and GHYSBH in (select YGBH00 from BM_YGBM00 where ZWXM00 = :ys)");
    q.Close();
    // With 3 records of which 1 is stopped, RATE is round(100.0 * 2 / 3, 2) = 66.67 and the stop
    // rate 33.33, so the two add up to 100. A group has at least one record, so the division never
    // meets zero. The inner joins drop a group whose department or doctor code has no name row.
    q.SetSql(QStringLiteral("select c.GHKSBH, d.BMMC00 as GHKSMC, c.GHYSBH, y.ZWXM00 as GHYSMC, c.YCZ000, "
                            "concat(kv_number_text(c.RATE), '%') as CZL000, concat(kv_number_text(100 - c.RATE), '%') as TZL000 "
                            "from (select GHKSBH, GHYSBH, count(*) as YCZ000, "
                            "round(100.0 * count(*) filter (where TZBZ00 <> '1') / count(*), 2) as RATE "
                            "from SF_YSCZXX where ") +
             where +
             QStringLiteral(" group by GHKSBH, GHYSBH) c join BM_BMBM00 d on d.BMBH00 = c.GHKSBH "
                            "join BM_YGBM00 y on y.YGBH00 = c.GHYSBH order by d.BMMC00, y.ZWXM00"));
    q.Bind("d1", first);
    q.Bind("d2", last);
    bindFilters(q, deptName, doctorName);
    q.Open();
}

bool TAttendance::SetRecordStop(qint64 ghhbid, const QString& tzbz00) {
    return RunStatementUnit(QStringLiteral("update SF_YSCZXX set TZBZ00 = :v where GHHBID = :id"),
                            {{QStringLiteral("v"), tzbz00}, {QStringLiteral("id"), ghhbid}},
                            QStringLiteral("门诊出诊信息操作出现错误！"));
}

bool TAttendance::ConfirmDay(const QString& day) {
    const bool restricted = RestrictedToHospital();
    // The alias is a parameter because the three statements name the number table differently, and
    // the insert joins a second table.
    const auto hospital = [&](const char* table) {
        return restricted ? QStringLiteral(" and %1.YYID00 = (select YYID00 from BM_BMBM00 where BMBH00 = :dept)")
                                .arg(QLatin1String(table))
                          : QString();
    };
    DbQuery& q = dm().qryCmd;
    const auto run = [&](const QString& sql) {
        q.Close();
        q.SetSql(sql);
        q.Bind("day", day);
        if (restricted) q.Bind("dept", LoginSession.DeptId);
        q.ExecSQL();
    };
    // The order counts: the insert finds its rows by TZQRBZ = 'N', so marking the tables first
    // would leave nothing to copy. The commit comes after all three statements, so a failure in
    // one undoes the others.
    try {
        // A table is copied once: a second desk confirming the same day meets the key and skips it.
        run(QStringLiteral("insert into SF_YSCZXX (GHHBID, GHKSBH, GHZKBH, GHLBBH, GHYSBH, GHLBMC, GHMZSJ, GHQSSJ, GHJSSJ, TZBZ00) "
                           "select h.GHHBID, h.GHKSBH, h.GHZKBH, h.GHLBBH, h.GHYSBH, l.LBMC00, h.GHMZSJ, h.GHQSSJ, h.GHJSSJ, h.TZBZ00 "
                           "from SF_YSGHHB h join BM_GHLBB0 l on l.LBBH00 = h.GHLBBH "
                           "where h.GHMZSJ = :day and h.TZQRBZ = 'N'") +
            hospital("h") + QStringLiteral(" on conflict (GHHBID) do nothing"));
        // The insert does not fill QRBZ00, so this step relies on new records starting as 'N'. The
        // hospital is looked up through the number table of the same GHHBID.
        run(QStringLiteral("update SF_YSCZXX c set QRBZ00 = 'Y' where c.GHMZSJ = :day and c.QRBZ00 = 'N'") +
            (restricted ? QStringLiteral(" and exists (select 1 from SF_YSGHHB h where h.GHHBID = c.GHHBID") +
                              hospital("h") + QStringLiteral(")")
                        : QString()));
        run(QStringLiteral("update SF_YSGHHB g set TZQRBZ = 'Y' where g.GHMZSJ = :day and g.TZQRBZ = 'N'") + hospital("g"));
        ExecSql(QStringLiteral("Commit"));
        return true;
    } catch (const EDatabaseError& err) {
        // Rolled back before the box opens, so the transaction does not wait for the clerk to
        // close it.
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("停诊确认出现错误！"), err.message());
        return false;
    }
}

bool TAttendance::DeleteRecord(qint64 ghhbid, const QString& tzbz00) {
    if (tzbz00 == QLatin1String("0")) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("出诊断中记录已被使用,不能再被删除!"), IconInformation);
        return false;
    }
    if (!AskYesNo(QStringLiteral("确认是要删除该出诊记录?"), QStringLiteral("提示"))) return false;
    // The number table is not touched here: its TZQRBZ stays as it is, so deleting the record does
    // not bring the table back into the confirmation list.
    return RunStatementUnit(QStringLiteral("delete from SF_YSCZXX where GHHBID = :id"), {{QStringLiteral("id"), ghhbid}},
                            QStringLiteral("删除出诊记录出现错误！"));
}
