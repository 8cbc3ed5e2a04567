/*
 * Checks the typed counts of a number table, writes tables to the database and reads the list
 * back. CheckNumberTableEntry has to pass before Save, which converts the texts again without
 * testing them. Save and Generate go through RunMaintenanceProc and the one-column toggles through
 * RunStatementUnit; both finish their own transaction and show the failure themselves, so callers
 * only act on the result. Load shows nothing and lets a database error reach its caller.
 */
#include "registration/numbertable.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"

#include <QRegularExpression>

// Nine digits at most keep the number, and sums of such numbers, far inside qint64. Signs,
// decimals and an empty text are refused, and value then stays as it was.
bool ParseCount(const QString& text, qint64& value) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch()) return false;
    value = t.toLongLong();
    return true;
}

// Each part between commas must itself be a count, so "3,,4" is refused for its empty middle.
// Against a quota of 10, "3,3,4" passes and "3,3,3" is refused, as 9 is not 10.
QString CheckQuotaDetail(const QString& detail, qint64 quota) {
    const QString t = detail.trimmed();
    if (t.isEmpty()) return {};
    qint64 sum = 0;
    for (const QString& part : t.split(u',')) {
        qint64 n = 0;
        if (!ParseCount(part, n)) return QStringLiteral("您所输入的预约限号明细不对,请重新输入！");
        sum += n;
    }
    if (sum != quota) return QStringLiteral("您所输入的预约限号明细累加不等于预约限号数,请重新输入！");
    return {};
}

TFieldRefusal CheckNumberTableEntry(TNumberTableEntry& e) {
    const QString sys = QStringLiteral("系统提示");
    // The zeros go into the caller's entry, so the object handed on to Save holds the same texts
    // that were checked.
    if (e.used.trimmed().isEmpty()) e.used = QStringLiteral("0");
    if (e.usedAppt.trimmed().isEmpty()) e.usedAppt = QStringLiteral("0");
    qint64 quota = 0, appt = 0, used = 0, usedAppt = 0;
    if (!ParseCount(e.quota, quota))
        return {QStringLiteral("edGHXHS0"), sys, QStringLiteral("您所输入的挂号数不是有效的整数值,请重新输入!")};
    if (!ParseCount(e.apptQuota, appt))
        return {QStringLiteral("edYYXHS0"), sys, QStringLiteral("您所输入的预约号数不是有效的整数值,请重新输入!")};
    if (!ParseCount(e.used, used))
        return {QStringLiteral("edGHYGHS"), sys, QStringLiteral("您所输入的已挂号数不是有效的整数值,请重新输入!")};
    if (!ParseCount(e.usedAppt, usedAppt))
        return {QStringLiteral("edGHYYHS"), sys, QStringLiteral("您所输入的已预约号数不是有效的整数值,请重新输入!")};
    // Walk-in numbers are the quota less the appointment quota: never below nothing.
    if (appt > quota) return {QStringLiteral("edYYXHS0"), sys, QStringLiteral("您所输入的预约号数大于挂号总数,非法数据!")};
    // The whole quota bounds all issued numbers, the appointment quota only the issued
    // appointments. With 20 and 5, counts of 20 and 5 still pass; 21 or 6 is refused.
    if (used > quota) return {QStringLiteral("edGHYGHS"), sys, QStringLiteral("您所输入的已挂号数大于挂号总数,非法数据!")};
    if (usedAppt > appt)
        return {QStringLiteral("edGHYYHS"), sys, QStringLiteral("您所输入的已预约号数大于预约总数,非法数据!")};
    const QString detail = CheckQuotaDetail(e.detail, appt);
    if (!detail.isEmpty()) return {QStringLiteral("edYYXHMX"), QStringLiteral("提示"), detail};
    // A name typed without its picker has no number behind it.
    if (e.deptId.trimmed().isEmpty() || e.deptId.trimmed().toLongLong() <= 0)
        return {QStringLiteral("edGHKSMC"), QStringLiteral("提示"), QStringLiteral("请按空格键从列表中选择门诊科室!")};
    if (e.doctorId.trimmed().isEmpty() || e.doctorId.trimmed().toLongLong() <= 0)
        return {QStringLiteral("edYSXM00"), QStringLiteral("提示"), QStringLiteral("请按空格键从列表中选择医生!")};
    return {};
}

TMaintenanceResult RunMaintenanceProc(StoredProc& proc, const QString& errorMessage, const QString& refusalTitle) {
    proc.SelfCommitting();
    try {
        dm().ExecProc(proc);
    } catch (const EDatabaseError& err) {
        // Rolled back before the box opens, so the transaction is not held while the message is
        // shown.
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), errorMessage,
                    QStringLiteral("执行存储过程") + proc.name() + QStringLiteral("失败,") + err.message());
        return TMaintenanceResult::Failed;
    }
    if (proc.Failed()) {
        ShowDetailMessage(refusalTitle, proc.YHMSG0(), proc.SYSMSG());
        return TMaintenanceResult::Refused;
    }
    return TMaintenanceResult::Saved;
}

bool RunStatementUnit(const QString& sql, const QList<QPair<QString, QVariant>>& binds, const QString& message) {
    DbQuery& q = dm().qryCmd;
    try {
        q.Close();
        q.SetSql(sql);
        for (const auto& b : binds) q.Bind(b.first, b.second);
        q.ExecSQL();
        // The commit is inside the try, so an error it raises is rolled back and shown like an
        // error of the statement itself.
        ExecSql(QStringLiteral("Commit"));
        return true;
    } catch (const EDatabaseError& err) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), message, err.message());
        return false;
    }
}

namespace {
// A column name cannot be a bound value, so it is put into the text; the three callers pass fixed
// literals. Value and id are bound.
bool toggleNumberTable(const char* column, qint64 id, const QString& value) {
    return RunStatementUnit(QStringLiteral("update SF_YSGHHB set %1 = :v where GHHBID = :id").arg(QLatin1String(column)),
                         {{QStringLiteral("v"), value}, {QStringLiteral("id"), id}},
                         QStringLiteral("门诊挂号号表操作出现错误！"));
}

QVariant nullIfBlank(const QString& s) { return s.trimmed().isEmpty() ? QVariant() : QVariant(s.trimmed()); }
}  // namespace

bool TNumberTables::SetState(qint64 id, const QString& tzbz00) { return toggleNumberTable("TZBZ00", id, tzbz00); }
bool TNumberTables::SetAddOn(qint64 id, const QString& sfzjgh) { return toggleNumberTable("SFZJGH", id, sfzjgh); }
bool TNumberTables::SetSelfService(qint64 id, const QString& zzghbz) { return toggleNumberTable("ZZGHBZ", id, zzghbz); }

// toLongLong gives 0 for a text that is not a number, so an unchecked entry would be sent with
// zero ids or counts, not stopped here.
TMaintenanceResult TNumberTables::Save(const TNumberTableEntry& e, const QString& operation) {
    StoredProc p(QStringLiteral("SP_SF_YSGHHB_EDIT00"));
    p.In("ad_GHHBID", e.id)
        .In("ad_GHKSBH", e.deptId.trimmed().toLongLong())
        .In("ad_GHZKBH", nullIfBlank(e.specialtyCode))
        .In("ad_GHYSBH", e.doctorId.trimmed().toLongLong())
        .In("as_CKMC00", e.room)
        .In("as_GHLBMC", e.category)
        .In("as_GHMZSJ", e.date)
        .In("as_GHQSSJ", e.start)
        .In("as_GHJSSJ", e.end)
        .In("ad_GHXHS0", e.quota.trimmed().toLongLong())
        .In("ad_YYXHS0", e.apptQuota.trimmed().toLongLong())
        .In("ad_GHYGHS", e.used.trimmed().toLongLong())
        .In("ad_GHYYHS", e.usedAppt.trimmed().toLongLong())
        .In("as_YYXHMX", e.detail.trimmed())
        .In("as_CZBZ00", operation)
        .In("as_ZZGHBZ", e.selfService ? "1" : "0")
        .Messages();
    return RunMaintenanceProc(p, QStringLiteral("门诊挂号号表操作出现错误！"), QStringLiteral("操作失败"));
}

QString TNumberTables::GenerationHospital() {
    return GetCS(QStringLiteral("SF_MZHBGLSFZNCLBYYS"), QStringLiteral("N")) == QLatin1String("Y")
               ? LoginSession.DeptHospitalId
               : QStringLiteral("%");
}

TMaintenanceResult TNumberTables::Generate(const QString& firstDay, const QString& lastDay) {
    StoredProc p(QStringLiteral("SP_SF_YSGHHB"));
    p.In("as_KSRQ00", firstDay).In("as_JSRQ00", lastDay).In("as_YYID00", GenerationHospital()).Messages();
    const TMaintenanceResult r =
        RunMaintenanceProc(p, QStringLiteral("门诊挂号号表操作出现错误！"), QStringLiteral("门诊挂号号表操作失败"));
    // A refusal or failure has already had its box in RunMaintenanceProc, so only success is
    // announced here.
    if (r == TMaintenanceResult::Saved)
        ShowCaptionedBox(QStringLiteral("恭喜"), QStringLiteral("恭喜,挂号号表操作成功!"), IconInformation);
    return r;
}

void TNumberTables::Load(TGridQuery& q, const QString& firstDay, const QString& lastDay, const QString& deptName,
                         const QString& doctorName) {
    // Days are compared as YYYYMMDD texts, which sort in date order, so between works on them and
    // includes both ends.
    QString sql = QStringLiteral("select * from vw_sf_ysghhb where GHMZSJ between :d1 and :d2");
    if (!deptName.trimmed().isEmpty()) sql += QStringLiteral(" and GHKSMC = :ks");
    if (!doctorName.trimmed().isEmpty()) sql += QStringLiteral(" and YSXM00 = :ys");
    // Read once and kept, so the condition added here and the bind of :dept below agree. Each
    // optional placeholder is bound under the same test that added it.
    const bool restricted = GetCS(QStringLiteral("SF_MZHBGLSFZNCLBYYS"), QStringLiteral("N")) == QLatin1String("Y");
    if (restricted) sql += QStringLiteral(" and YYID00 = (select YYID00 from BM_BMBM00 where BMBH00 = :dept)");
    sql += QStringLiteral(" order by GHMZSJ, YSXM00, GHQSSJ");
    q.Close();
    q.SetSql(sql);
    q.Bind("d1", firstDay);
    q.Bind("d2", lastDay);
    if (!deptName.trimmed().isEmpty()) q.Bind("ks", deptName.trimmed());
    if (!doctorName.trimmed().isEmpty()) q.Bind("ys", doctorName.trimmed());
    if (restricted) q.Bind("dept", LoginSession.DeptId);
    q.Open();
}

// State "2" wins over the add-on flag. After that any state but "0" counts as stopped: state "1"
// with add-on "1" gives green, "0" with "1" blue, "1" with "0" red.
QColor TNumberTables::RowColour(const QString& tzbz00, const QString& sfzjgh) {
    if (tzbz00 == QLatin1String("2")) return QColor(255, 0, 255);
    const bool stopped = tzbz00 != QLatin1String("0");
    const bool addOn = sfzjgh != QLatin1String("0");
    if (stopped && addOn) return QColor(0, 180, 0);
    if (addOn) return QColor(0, 0, 255);
    if (stopped) return QColor(255, 0, 0);
    return {};
}
