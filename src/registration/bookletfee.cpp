/*
 * Turns the typed criteria into one bound statement and reads a listed row back as a holder.
 * Prepare sets the list up without opening it, so the window opens it and handles a failure there.
 */
#include "registration/bookletfee.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/dbgrid.h"

// "a_1%" becomes "a\_1%": the underscore now matches itself while the percent sign still matches
// any text. Twice the length is reserved for the case that each character needs a backslash.
QString TCardHolderSearch::PercentPattern(const QString& typed) {
    QString p;
    p.reserve(typed.size() * 2);
    for (const QChar c : typed) {
        if (c == u'\\' || c == u'_') p += u'\\';
        p += c;
    }
    return p;
}

QString TCardHolderSearch::Sql(const TCardHolderCriteria& c, DbBinds& binds) {
    QString sql = QStringLiteral(
        "select ICKH00, BRXM00, BRXB00, BRCSRQ, BRBLH0, FBMC00, BRZJLX, BRZJBH, BRID00 from VW_IC_YHXXB0 where 1 = 1");
    // Condition and value are added together, so a blank criterion leaves neither behind. "where 1
    // = 1" lets each condition begin with "and".
    const auto add = [&](const QString& typed, const char* condition, const char* name, bool pattern) {
        const QString v = typed.trimmed();
        if (v.isEmpty()) return;
        sql += QLatin1String(condition);
        binds.append({QLatin1String(name), pattern ? PercentPattern(v) : v});
    };
    add(c.name, " and BRXM00 = :xm", "xm", false);
    add(c.sex, " and BRXB00 = :xb", "xb", false);
    add(c.recordNo, " and BRBLH0 like :blh escape '\\'", "blh", true);
    add(c.idNo, " and BRZJBH like :zjbh escape '\\'", "zjbh", true);
    add(c.cardNo, " and ICKH00 = :card", "card", false);
    return sql;
}

void TCardHolderSearch::Prepare(const TCardHolderCriteria& c, TGridQuery& list) {
    list.Close();
    DbBinds binds;
    // Sql also fills binds, so it has to run before SetParams.
    list.SetSql(Sql(c, binds));
    list.SetParams(binds);
    // "%" alone lists every holder: the list reads it in batches as it scrolls
    list.SetIncremental(200, {QStringLiteral("ICKH00")});
}

TCardHolder TCardHolderSearch::Holder(const TGridQuery& list, int row) {
    TCardHolder h;
    // A closed list or a row out of range gives patientId 0 and empty texts, so callers need no
    // test of their own.
    if (!list.Active() || row < 0 || row >= list.RecordCount()) return h;
    const auto text = [&](const char* column) { return list.DisplayText(row, QLatin1String(column)).trimmed(); };
    h.patientId = text("BRID00").toLongLong();
    h.cardNo = text("ICKH00");
    h.name = text("BRXM00");
    h.sex = text("BRXB00");
    h.birthDate = text("BRCSRQ");
    h.recordNo = text("BRBLH0");
    h.idNo = text("BRZJBH");
    return h;
}

bool TCardHolderSearch::AccountKindsSet() {
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select 1 from vw_sf_brjflb limit 1"));
        q.Open();
        return !q.IsEmpty();
    } catch (const EDatabaseError&) {
        return true;
    }
}

QString TCardHolderSearch::NoAccountKindsWarning() {
    return QStringLiteral(" [ **系统未设置可用的预交金账户名称,本功能无法使用!** ]");
}
