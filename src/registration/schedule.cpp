/*
 * Checks weekly doctor schedules, sends them to a stored procedure, lists them through a view and
 * changes their flags one by one or in bulk. SaveSchedule runs Check first and reaches the
 * database only when nothing is refused. The list and the bulk update get their condition from
 * filterWhere and must then call bindFilter with the same filter and flag, so that the SQL text
 * and its parameters agree. The flag updates share the data module's qryCmd and end in
 * runScheduleUnit, which commits them or rolls them back.
 */
#include "registration/schedule.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"

// The order is the contract: WeekdayNumber turns a position into a day number, so moving a name
// changes the numbers stored and filtered on.
QStringList WeekdayNames() {
    return {QStringLiteral("星期日"), QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
            QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六")};
}

// The position plus one: "星期三" is at index 3 and gives 4. An unknown text gives -1 from indexOf
// and so 0, which callers read as no day.
int WeekdayNumber(const QString& name) { return static_cast<int>(WeekdayNames().indexOf(name)) + 1; }

int TabWeekday(const QString& tabCaption) {
    // The tabs read "星期一 " ...; "所有 " is every day.
    return WeekdayNumber(tabCaption.trimmed());
}

// Stops at the first rule that fails and returns the control to focus, the box's caption and its
// text; an empty refusal means the entry passed. The order decides which message the user sees
// when several fields are wrong. Most fields are compared trimmed, but the entry itself keeps its
// blanks.
TFieldRefusal TSchedules::Check(TScheduleEntry& e, const TScheduleLists& lists, bool fromNext) {
    const QString sys = QStringLiteral("系统提示"), hint = QStringLiteral("提示");
    // Blank quotas become "0" in the caller's entry before parsing, so a blank is not refused as a
    // bad number and the dialog can show the value used.
    if (e.quota.trimmed().isEmpty()) e.quota = QStringLiteral("0");
    if (e.apptQuota.trimmed().isEmpty()) e.apptQuota = QStringLiteral("0");
    qint64 quota = 0, appt = 0;
    if (!ParseCount(e.quota, quota))
        return {QStringLiteral("edYSPBXH"), sys,
                fromNext ? QStringLiteral("您所输入的普通号数不是有效的整数值,请重新输入!")
                         : QStringLiteral("您所输入的挂号限号数不是有效的整数值,请重新输入!")};
    if (!ParseCount(e.apptQuota, appt))
        return {QStringLiteral("edYSYYH0"), sys, QStringLiteral("您所输入的预约号数不是有效的整数值,请重新输入!")};
    if (!WeekdayNames().contains(e.weekday.trimmed()))
        return {QStringLiteral("cbYSPBXQ"), hint, QStringLiteral("您所输入的星期不正确,请重新输入！")};
    if (!lists.periods.contains(e.period.trimmed()))
        return {QStringLiteral("cbYSPBSJ"), hint, QStringLiteral("您所输入的门诊时间不正确,请重新输入！")};
    if (!lists.rooms.contains(e.room.trimmed()))
        return {QStringLiteral("cbYSZC00"), hint, QStringLiteral("您所输入的地点(诊室)不正确,请重新输入！")};
    // The detail is checked against the appointment quota, so this has to follow the parsing of
    // appt.
    const QString detail = CheckQuotaDetail(e.detail, appt);
    if (!detail.isEmpty()) return {QStringLiteral("edYYXHMX"), hint, detail};
    // The number is taken from the text as typed: a blank in front matches no day.
    if (WeekdayNumber(e.weekday) == 0)
        return {QStringLiteral("cbYSPBXQ"), QStringLiteral("错误输入"), QStringLiteral("星期输入不合法，请重新输入！")};
    // Equal quotas pass: 20 and 20 are accepted, 20 and 21 are not. With a blank general quota,
    // which counts as 0, an appointment quota of 5 is refused.
    if (appt > quota) return {QStringLiteral("edYSYYH0"), hint, QStringLiteral("预约限号数不能大于挂号限号数,请重新输入！")};
    // toLongLong gives 0 for an empty or non-numeric text, so a name without a picked number
    // behind it is refused here.
    if (e.deptId.trimmed().toLongLong() <= 0)
        return {QStringLiteral("edKSMC00"), hint, QStringLiteral("请按空格键从列表中选择门诊科室!")};
    if (e.doctorId.trimmed().toLongLong() <= 0)
        return {QStringLiteral("edYSXM00"), hint, QStringLiteral("请按空格键从列表中选择门诊医生!")};
    return {};
}

namespace {
// A statement and its commit as one unit; the error rolled back and shown.
int runScheduleUnit(DbQuery& q, const QString& message) {
    try {
        q.ExecSQL();
        // Read before the commit, which is a statement of its own.
        const int n = q.RowsAffected();
        ExecSql(QStringLiteral("Commit"));
        return n;
    } catch (const EDatabaseError& err) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), message, err.message());
        return -1;
    }
}

// The new value is worked out from the caller's current value, not from the row in the table. The
// column name goes into the SQL text because a name can't be bound; the callers pass fixed
// literals.
bool toggleSchedule(const char* column, qint64 id, const QString& current) {
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("update SF_YSPBB0 set %1 = :v where YSPBID = :id").arg(QLatin1String(column)));
    q.Bind("v", current == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0")).Bind("id", id);
    return runScheduleUnit(q, QStringLiteral("门诊排班操作出现错误！")) >= 0;
}

// The conditions of the list's filter, shared by the list and "全开诊/全停诊".
QString filterWhere(const TSchedules::Filter& f, bool byDeptHospital) {
    QString w = QStringLiteral(" where 1 = 1");
    if (!f.deptName.trimmed().isEmpty()) w += QStringLiteral(" and YSKSMC = :ks");
    if (!f.doctorName.trimmed().isEmpty()) w += QStringLiteral(" and YSXM00 = :ys");
    if (f.weekday > 0) w += QStringLiteral(" and YSPBXQ = :xq");
    if (TSchedules::RestrictedToHospital())
        w += byDeptHospital ? QStringLiteral(" and YSKSBH in (select BMBH00 from BM_BMBM00 where YYID00 = :yy)")
                            : QStringLiteral(" and YYID00 = (select YYID00 from BM_BMBM00 where BMBH00 = :dept)");
    return w;
}

template <class Q>
void bindFilter(Q& q, const TSchedules::Filter& f, bool byDeptHospital) {
    if (!f.deptName.trimmed().isEmpty()) q.Bind("ks", f.deptName.trimmed());
    if (!f.doctorName.trimmed().isEmpty()) q.Bind("ys", f.doctorName.trimmed());
    if (f.weekday > 0) q.Bind("xq", f.weekday);
    if (TSchedules::RestrictedToHospital()) {
        if (byDeptHospital)
            q.Bind("yy", LoginSession.DeptHospitalId);
        else
            q.Bind("dept", LoginSession.DeptId);
    }
}
}  // namespace

bool TSchedules::RestrictedToHospital() {
    return GetCS(QStringLiteral("SF_MZPBGLSFZNCLBYYS"), QStringLiteral("N")) == QLatin1String("Y");
}

TMaintenanceResult TSchedules::SaveSchedule(TScheduleEntry& e, const QString& operation, const TScheduleLists& lists,
                                            TFieldRefusal* refusal, bool fromNext) {
    TFieldRefusal r = Check(e, lists, fromNext);
    // Copied out also when the check passed, so the caller can test refused() without looking at
    // the result first.
    if (refusal) *refusal = r;
    if (r.refused()) {
        ShowCaptionedBox(r.caption, r.message, r.caption == QStringLiteral("错误输入") ? IconError : IconWarning);
        return TMaintenanceResult::Refused;
    }
    StoredProc p(QStringLiteral("SP_SF_YSPBB0"));
    p.In("ad_YSPBID", e.id)
        .In("ad_YSKSBH", e.deptId.trimmed().toLongLong())
        .In("ad_YSZKBH", e.specialtyCode.trimmed().isEmpty() ? QVariant() : QVariant(e.specialtyCode.trimmed()))
        .In("ad_YSYGBH", e.doctorId.trimmed().toLongLong())
        .In("as_YSZC00", e.room.trimmed())
        .In("as_YSMZLB", e.category.trimmed())
        .In("ad_YSPBXQ", WeekdayNumber(e.weekday))
        .In("as_YSPBSJ", e.period.trimmed())
        .In("ad_YSPBXH", e.quota.trimmed().toLongLong())
        .In("ad_YSYYH0", e.apptQuota.trimmed().toLongLong())
        .In("as_YYXHMX", e.detail.trimmed())
        .In("as_CZBZ00", operation)
        .In("as_ZZGHBZ", e.selfService ? "1" : "0")
        .Messages();
    return RunMaintenanceProc(p, QStringLiteral("门诊排班操作出现错误！"), QStringLiteral("门诊排班操作失败"));
}

// Database errors are not caught here, unlike in the flag updates; the caller has to handle them.
void TSchedules::Load(TGridQuery& q, const Filter& f, const QString& orderBy) {
    static const QStringList sortable = {
        QStringLiteral("YSKSMC"), QStringLiteral("YSZKMC"), QStringLiteral("YSXM00"), QStringLiteral("YSXKH0"),
        QStringLiteral("YSZC00"), QStringLiteral("YSMZLB"), QStringLiteral("PBXQMC"), QStringLiteral("YSPBSJ"),
        QStringLiteral("YSPBXH"), QStringLiteral("YSYYH0"), QStringLiteral("YYXHMX"), QStringLiteral("TZBZMC"),
        QStringLiteral("ZZGHMC")};
    QString sql = QStringLiteral("select * from vw_sf_yspbb0") + filterWhere(f, false);
    // The sort clause comes from a column title: only the list's own fields.
    if (sortable.contains(orderBy.toUpper()))
        sql += QStringLiteral(" order by ") + orderBy.toUpper();
    else
        sql += QStringLiteral(" order by YSPBXQ, YSKSMC, YSXM00, PBSJXH");
    q.Close();
    q.SetSql(sql);
    bindFilter(q, f, false);
    q.Open();
}

bool TSchedules::SetStop(qint64 id, const QString& tzbz00) { return toggleSchedule("TZBZ00", id, tzbz00); }
bool TSchedules::SetSelfService(qint64 id, const QString& zzghbz) { return toggleSchedule("ZZGHBZ", id, zzghbz); }

// Takes the same filter as the list but with the other hospital condition. The count returned is
// that of the updated table rows.
int TSchedules::SetAll(const Filter& f, const QString& tzbz00) {
    DbQuery& q = dm().qryCmd;
    q.Close();
    // The names of the filter are the view's: the update goes by the ids the view selects.
    q.SetSql(QStringLiteral("update SF_YSPBB0 set TZBZ00 = :v where YSPBID in (select YSPBID from vw_sf_yspbb0") +
             filterWhere(f, true) + QStringLiteral(")"));
    q.Bind("v", tzbz00);
    bindFilter(q, f, true);
    return runScheduleUnit(q, QStringLiteral("门诊排班操作出现错误！"));
}

bool TSchedules::FetchAppointmentQuotas(int weekday) {
    StoredProc p(QStringLiteral("sp_ik_getyys"));  // named so in the error detail
    p.In("PXQ0000", weekday);
    // Any result other than Failed counts as done, so the caller then reloads its list.
    return RunMaintenanceProc(p, QStringLiteral("取预约数操作出现错误！"), QStringLiteral("操作失败")) !=
           TMaintenanceResult::Failed;
}
