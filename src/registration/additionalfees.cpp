/*
 * Checks, saves and lists the extra charges on registrations. Save passes adds and edits through
 * Check, then sends all operations to one stored procedure together with the operation code. Load
 * works apart from both and fills a grid query from a view. Nothing is kept between calls.
 */
#include "registration/additionalfees.h"

#include "foundation/db/datamodule.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"

// The first failing test decides the refusal, so one field is named at a time. A blank department
// passes.
TFieldRefusal TFeeRules::Check(const TFeeRuleEntry& e) {
    const QString tip = QStringLiteral("提示");
    if (e.visitKind.trimmed().isEmpty() || e.category.trimmed().isEmpty() || e.itemName.trimmed().isEmpty())
        return {QStringLiteral("cbBRLB00"), tip, QStringLiteral("你所输入的数据不完整,请重新输入!")};
    // Compared untrimmed, unlike the emptiness test above, so "初诊" followed by a space is refused
    // here.
    if (e.visitKind != QStringLiteral("初诊") && e.visitKind != QStringLiteral("复诊"))
        return {QStringLiteral("cbBRLB00"), tip, QStringLiteral("病人类别只能输入初诊或复诊类别!")};
    // An item name typed without the picker has no item behind it.
    if (e.itemId.trimmed().toLongLong() <= 0)
        return {QStringLiteral("edXMMC00"), tip, QStringLiteral("请按空格键从列表中选择附加项目!")};
    return {};
}

// Operation "3" skips the checks and leaves *refusal as the caller set it.
TMaintenanceResult TFeeRules::Save(const TFeeRuleEntry& e, const QString& operation, bool allShown, TFieldRefusal* refusal) {
    if (operation != QLatin1String("3")) {
        const TFieldRefusal r = Check(e);
        if (refusal) *refusal = r;
        if (r.refused()) {
            ShowCaptionedBox(r.caption, r.message, IconInformation);
            return TMaintenanceResult::Refused;
        }
    }
    // Blank or non-numeric text converts to 0, and anything not above 0 is sent as NULL: "12" goes
    // as 12, "" as NULL.
    const qint64 dept = e.deptId.trimmed().toLongLong();
    StoredProc p(QStringLiteral("SP_SF_FJGHF0_EDIT00"));
    p.In("ad_FJID00", e.id)
        .In("as_FJBRLB", e.visitKind == QStringLiteral("初诊") ? "0" : "1")
        .In("as_LBMC00", e.category)
        .In("ad_FJGHKS", dept > 0 ? QVariant(dept) : QVariant())
        .In("ad_FJFFBH", e.itemId.trimmed().toLongLong())
        .In("as_SYBZ00", allShown && e.allDepartments ? "Y" : "N")
        .In("as_CZBZ00", operation)
        .Messages();
    return RunMaintenanceProc(p, QStringLiteral("门诊挂号附加费操作出现错误！"), QStringLiteral("操作失败"));
}

void TFeeRules::Load(TGridQuery& q, const QString& visitKind, const QString& category, const QString& deptName) {
    QString sql = QStringLiteral("select * from vw_sf_fjghf0 where 1 = 1");
    if (!visitKind.trimmed().isEmpty()) sql += QStringLiteral(" and BRLBMC = :brlb");
    if (!category.trimmed().isEmpty()) sql += QStringLiteral(" and LBMC00 = :lb");
    if (!deptName.trimmed().isEmpty()) sql += QStringLiteral(" and BMMC00 = :ks");
    sql += QStringLiteral(" order by fjbrlb, fjghlb, fjghks");
    q.Close();
    q.SetSql(sql);
    // These tests must mirror the ones that built the text, so that a value is bound only where
    // its placeholder exists.
    if (!visitKind.trimmed().isEmpty()) q.Bind("brlb", visitKind.trimmed());
    if (!category.trimmed().isEmpty()) q.Bind("lb", category.trimmed());
    if (!deptName.trimmed().isEmpty()) q.Bind("ks", deptName.trimmed());
    q.Open();
}
