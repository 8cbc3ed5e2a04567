/*
 * Groups invoices into account sheets in memory and writes a group to the database in one step.
 * `group` holds the sheet being built and `available` the candidates; adding and removing work on
 * these lists without writing. LoadOpenSheet has to come before ListAvailable, because the sheet
 * number and the group it leaves decide which candidates are listed. Save sends the group with the
 * ids noted at load time, then commits or rolls back; the reading methods leave the end of their
 * transaction to the caller.
 */
#include "insurance/gfsheet.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/parametercache.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// readInvoice picks these columns by position, so a column added, dropped or moved here needs the
// same change there. The prefix f must be the alias of the invoice view in each query that uses
// the list.
const QString kGfInvoiceColumns = QStringLiteral(
    "f.PJH000, f.FPBH00, f.BRBLH0, f.GHH000, f.BRXM00, f.BRXB00, f.BRGFZH, f.BRZJE0, f.CZYXM0, f.FPDYRQ, f.FPDYSJ, f.BRID00");

// Turns "2024-05" into "202405", the form in which FPNY00 is compared and saved.
QString gfMonthYm(const QString& month) { return QString(month).remove(u'-'); }

QString gfIdList(const QList<qint64>& ids) {
    QStringList t;
    for (qint64 id : ids) t << QString::number(id);
    return t.join(u',');
}

}  // namespace

// A category has a row per patient kind, so the rows are folded to one per code and min() settles
// on a single name.
QList<TGfCategory> TGfSheetDesk::LoadCategories() {
    QList<TGfCategory> out;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select HZDLB0, min(HZDMC0) from BM_GYFPHZ where SFYX00 = 'Y' group by HZDLB0 order by HZDLB0"));
    q.Open();
    for (; !q.Eof(); q.Next()) out << TGfCategory{q.Field(0).AsInt64(), q.Field(1).AsString()};
    q.Close();
    return out;
}

// A text such as "abc", "0" or "-5" fails the check at the end and yields 50, so the limit is at
// least 1.
int TGfSheetDesk::LoadMaximum() {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select SF_XT_GETCS('SF_JZDFPS', '50')"));
    q.Open();
    bool ok = false;
    const int n = q.Field(0).AsString().trimmed().toInt(&ok);
    q.Close();
    return ok && n > 0 ? n : 50;
}

QString TGfSheetDesk::MonthError(const QString& month, const QString& serverMonth) {
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}$"));
    if (!shape.match(month).hasMatch()) return QStringLiteral("月份无效");
    const int m = month.mid(5, 2).toInt();
    if (m < 1 || m > 12) return QStringLiteral("月份无效");
    // Both texts have the fixed width YYYY-MM, so comparing them as text compares them in time:
    // "2024-10" is later than "2024-09". The server's month itself passes.
    if (month > serverMonth) return QStringLiteral("合并年月不能是未来时间");
    return {};
}

// The query matches the pattern against the number with "*" appended. Typed "123" gives "123%" and
// finds "123*" and "1234*"; typed "123*" gives "123*%" and finds "123*" but not "1234*".
QString TGfSheetDesk::CertPattern(const QString& typed) {
    QString p;
    for (QChar c : typed) {
        if (c == u'%' || c == u'_' || c == u'\\') p += u'\\';
        p += c;
    }
    return p + u'%';
}

QString TGfSheetDesk::ChangedCategoryText(const QString& name) {
    return QStringLiteral("记帐单类别\"%1\"已经变更，请点击\"查询\"按钮后再重试！").arg(name);
}

QString TGfSheetDesk::ChangedMonthText(const QString& month) {
    return QStringLiteral("合并月份\"%1\"已经变更，请点击\"查询\"按钮后再重试！").arg(month);
}

TGfInvoice TGfSheetDesk::readInvoice(DbQuery& q) {
    TGfInvoice i;
    i.id = q.Field(0).AsInt64();
    i.serial = q.Field(1).AsString();
    i.recordNo = q.Field(2).AsString();
    i.regNo = q.Field(3).AsString();
    i.name = q.Field(4).AsString();
    i.sex = q.Field(5).AsString();
    i.certNo = q.Field(6).AsString();
    i.amount = Money::fromDbText(q.Field(7).AsString());
    i.operatorName = q.Field(8).AsString();
    i.date = q.Field(9).AsString();
    i.time = q.Field(10).AsString();
    i.patientId = q.Field(11).AsInt64();
    return i;
}

// Clears the old state first, so that leaving early means no open sheet. Only the newest sheet is
// looked at: with a maximum of 50, a newest sheet of 49 is loaded, while one of 50 leaves
// currentSheet at -1 and the next save asks for a new sheet.
void TGfSheetDesk::LoadOpenSheet() {
    group.clear();
    loadedIds.clear();
    currentSheet = -1;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select GYJZD0, FPZS00 from SF_GYJZDH where JZDLB0 = :lb and FPNY00 = :ny order by GYJZD0 desc limit 1"));
    q.Bind(QStringLiteral("lb"), queriedCategory).Bind(QStringLiteral("ny"), gfMonthYm(queriedMonth));
    q.Open();
    if (q.IsEmpty() || q.Field(1).AsInteger() >= maximum) return;
    currentSheet = q.Field(0).AsInt64();
    q.SetSql(QStringLiteral("select ") + kGfInvoiceColumns + QStringLiteral(" from vw_sf_fp0000 f where f.GYJZD0 = :s order by f.PJH000"));
    q.Bind(QStringLiteral("s"), currentSheet);
    q.Open();
    for (; !q.Eof(); q.Next()) group << readInvoice(q);
    q.Close();
    for (const TGfInvoice& i : group) loadedIds << i.id;
}

void TGfSheetDesk::ListAvailable(const TGfFilter& filter) {
    lastFilter_ = filter;
    lastFilter_.certPrefix.clear();  // a certificate prefix filters one listing only
    available.clear();
    // An invoice added on the screen is still unbooked in the database and would be listed a
    // second time without this set.
    QSet<qint64> inGroup;
    for (const TGfInvoice& i : group) inGroup.insert(i.id);
    // `offset 0` keeps the planner from folding the inner query into the outer join, so the
    // candidates are found first. Rows of the current sheet are let through too: one taken out of
    // the group on the screen is still linked to the sheet in the database and must show up again.
    DbQuery q(&dm().DBHis);
    // The view's print date falls back to other tables, so no index serves it: the candidates come
    // first from the invoice table's own indexes (a superset; the view's conditions still hold).
    q.SetSql(QStringLiteral("select ") + kGfInvoiceColumns +
             QStringLiteral(" from (select p.PJH000 from SF_PJSYQK p join BM_BRXXB0 pb on pb.BRID00 = p.BRID00"
                            " where p.GYJZD0 in (0, :cur) and (p.FPDYRQ between :ks and :js or p.FPDYRQ is null)"
                            " and (coalesce(:gf, '') = '' or (coalesce(pb.BRGFZH, '') || '*') like :gfp escape '\\')"
                            " and exists (select 1 from BM_GYFPHZ c where c.HZDLB0 = :lb and c.SFYX00 = 'Y'"
                            " and c.BRLB00 = pb.YBLB00 and c.FBBH00 = pb.FBBH00)"
                            " offset 0) s"
                            " join vw_sf_fp0000 f on f.PJH000 = s.PJH000 join BM_BRXXB0 b on b.BRID00 = f.BRID00"
                            " where f.PJZT00 = '0' and (f.GYJZD0 = 0 or f.GYJZD0 = :cur)"
                            " and f.FPDYRQ between :ks and :js"
                            " and exists (select 1 from BM_GYFPHZ c where c.HZDLB0 = :lb and c.SFYX00 = 'Y'"
                            " and c.BRLB00 = b.YBLB00 and c.FBBH00 = b.FBBH00)"
                             " and (coalesce(:czy, '') = '' or f.CZYXM0 = :czy)"
                             " and (coalesce(:gf, '') = '' or (coalesce(b.BRGFZH, '') || '*') like :gfp escape '\\')"
                            " order by f.PJH000"));
    const QString cert = filter.certPrefix.trimmed();
    q.Bind(QStringLiteral("cur"), currentSheet > 0 ? currentSheet : 0)
        .Bind(QStringLiteral("ks"), filter.from.toString(QStringLiteral("yyyyMMdd")))
        .Bind(QStringLiteral("js"), filter.to.toString(QStringLiteral("yyyyMMdd")))
        .Bind(QStringLiteral("lb"), queriedCategory)
        .Bind(QStringLiteral("czy"), filter.operatorName.trimmed())
        .Bind(QStringLiteral("gf"), cert)
        .Bind(QStringLiteral("gfp"), CertPattern(cert));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TGfInvoice i = readInvoice(q);
        if (!inGroup.contains(i.id)) available << i;
    }
    q.Close();
}

int TGfSheetDesk::LastGroupNumber() const {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select coalesce(max(ZH0000), 0) from SF_GYJZDH where JZDLB0 = :lb and FPNY00 = :ny"));
    q.Bind(QStringLiteral("lb"), queriedCategory).Bind(QStringLiteral("ny"), gfMonthYm(queriedMonth));
    q.Open();
    const int n = q.Field(0).AsInteger();
    q.Close();
    return n;
}

// With 3 as the largest number, a loaded sheet with invoices shows 第 3 组, while an empty group or
// a group without a sheet shows the next number, 第 4 组.
QString TGfSheetDesk::GroupLabel() const {
    const int n = LastGroupNumber();
    return QStringLiteral("第 %1 组").arg(group.isEmpty() || currentSheet <= 0 ? n + 1 : n);
}

QString TGfSheetDesk::AddOne(int availableRow, qint64 selectedCategory) {
    if (group.size() >= maximum)
        return QStringLiteral("分组的发票数已经达到了%1张，请进行发票合并操作！").arg(maximum);
    if (selectedCategory != queriedCategory) return QStringLiteral("\x01");  // the caller shows the changed-category box
    if (available.isEmpty() || availableRow < 0 || availableRow >= available.size())
        return QStringLiteral("请在\"门诊发票信息列表\"选择发票后,再进行本操作!");
    // read again: what the list showed may have changed since
    const qint64 id = available[availableRow].id;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select ") + kGfInvoiceColumns + QStringLiteral(" from vw_sf_fp0000 f where f.PJH000 = :id"));
    q.Bind(QStringLiteral("id"), id);
    q.Open();
    // If the view no longer returns the invoice, the row as listed is taken.
    TGfInvoice i = q.IsEmpty() ? available[availableRow] : readInvoice(q);
    q.Close();
    i.ticked = false;
    group << i;
    available.removeAt(availableRow);
    unsaved = true;
    return {};
}

// Counts the ticks before moving anything, so a batch goes in whole or not at all: 48 in the group
// and 3 ticked make 51 and are refused at a maximum of 50. With no tick in a filled list nothing
// moves and "" is returned.
QString TGfSheetDesk::AddTicked(qint64 selectedCategory) {
    int k = 0;
    for (const TGfInvoice& i : available) k += i.ticked ? 1 : 0;
    if (group.size() + k > maximum)
        return QStringLiteral("选中的发票%1张,已添加的发票%2张,分组的发票数不能超过%3张，请重新选择发票！").arg(k).arg(group.size()).arg(maximum);
    if (selectedCategory != queriedCategory) return QStringLiteral("\x01");
    if (available.isEmpty()) return QStringLiteral("请在\"门诊发票信息列表\"选择发票后,再进行本操作!");
    QList<TGfInvoice> kept;
    for (TGfInvoice& i : available) {
        if (!i.ticked) {
            kept << i;
            continue;
        }
        i.ticked = false;
        group << i;
    }
    available = kept;
    unsaved = unsaved || k > 0;
    return {};
}

QString TGfSheetDesk::Remove(int groupRow, qint64 selectedCategory) {
    if (selectedCategory != queriedCategory) return QStringLiteral("\x01");
    if (groupRow < 0 || groupRow >= group.size()) return QStringLiteral("请先选择分组记帐单列表的发票后,再进行本操作!");
    group.removeAt(groupRow);
    // Lists the candidates afresh instead of moving the row over, so the invoice reappears only if
    // it meets the last date and operator filter; ticks set before are lost.
    ListAvailable(lastFilter_);
    return {};
}

TGfSaveResult TGfSheetDesk::Save(int operatorId) {
    TGfSaveResult r;
    // The two lists run in step: the patient at a position belongs to the invoice at that
    // position.
    QList<qint64> ids, patients;
    for (const TGfInvoice& i : group) {
        if (i.id <= 0) continue;
        ids << i.id;
        patients << i.patientId;
    }
    try {
        StoredProc p(QStringLiteral("SP_SF_GYJZD_SAVE"));
        p.In("AD_JZDLB0", queriedCategory)
            .In("AS_FPNY00", gfMonthYm(queriedMonth))
            .In("AD_CZR000", operatorId)
            .In("AS_LOADED", gfIdList(loadedIds))
            .In("AS_PJH000", gfIdList(ids))
            .In("AS_BRID00", gfIdList(patients))
            .InOut("AD_GYJZD0", currentSheet > 0 ? currentSheet : 0)
            .Out("AD_ZH0000")
            .Messages();
        dm().ExecProc(p);
        if (p.Failed()) {
            RollBackQuietly();
            r.message = p.YHMSG0();
            r.detail = p.SYSMSG();
            return r;
        }
        r.sheet = p.Value("AD_GYJZD0").toLongLong();
        r.group = p.Value("AD_ZH0000").toInt();
        // The commit stays inside the try so that its failure is reported like a refusal, and the
        // desk's own state below changes only once the data is stored.
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        r.message = e.message();
        return r;
    }
    r.ok = true;
    unsaved = false;
    currentSheet = r.sheet;
    // A second save has to be compared with what this one stored.
    loadedIds = ids;
    return r;
}
