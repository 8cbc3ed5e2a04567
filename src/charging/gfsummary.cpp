/*
 * Reads the fee lines of one unit and period, totals them overall and by invoice item, and settles
 * them on the server. The caller checks the dates with PeriodError, gets a TGfSummaryQuery from
 * Query and passes that same object to Settle, so the totals sent are those computed from the
 * lines read. Query and LoadUnits let database errors through to the caller, while Settle turns
 * them into a result.
 */
#include "charging/gfsummary.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"

#include <QMap>

namespace {

QString ymdText(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }


// Swallows a failure of the rollback itself, so that Settle can still return the message of the
// error that led here.
void rollBack() {
    try {
        ExecSql(QStringLiteral("RollBack"));
    } catch (const EDatabaseError&) {
    }
}

}  // namespace

// Zeros are cut only behind a decimal point, so 100 can't shrink to 1. 12.5000 becomes 12.5, and a
// tiny negative amount that rounds to "-0.0000" ends as 0.
QString PlainAmountText(Money m) {
    QString t = m.toString(4);
    if (t.contains(u'.')) {
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    return t == u"-0" ? QStringLiteral("0") : t;
}

QString TGfSummaryQuery::TotalsText() const {
    return QStringLiteral("自费金额:") + PlainAmountText(selfPay) + QStringLiteral(" 记帐金额:") + PlainAmountText(onAccount) +
           QStringLiteral(" 减免金额:") + PlainAmountText(reduction);
}

QList<TGfSummaryUnit> TPublicMedicalSummary::LoadUnits() {
    QList<TGfSummaryUnit> units;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select DWID00, DWMC00 from BM_TYDWB0 where SFYX00 = 'Y' order by DWBH00, DWID00"));
    q.Open();
    for (; !q.Eof(); q.Next()) units << TGfSummaryUnit{q.Field(0).AsInteger(), q.Field(1).AsString().trimmed()};
    q.Close();
    return units;
}

// An empty text means the period is fine. Validity comes first because the comparisons mean
// nothing for an invalid date. A single day is allowed, and so is a period ending today.
QString TPublicMedicalSummary::PeriodError(const QDate& from, const QDate& to, const QDate& today) {
    if (!from.isValid() || !to.isValid()) return QStringLiteral("记账日期不对!");
    if (from > to) return QStringLiteral("开始日期不能大于结束日期!");
    if (to > today) return QStringLiteral("结束日期不能大于当前日期!");
    return {};
}

TGfSummaryQuery TPublicMedicalSummary::Query(int unitId, const QDate& from, const QDate& to) {
    TGfSummaryQuery r;
    r.unitId = unitId;
    r.from = from;
    r.to = to;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select DJH000, FPXMID, BRBLH0, BRXM00, XMMC00, FPXMMC, XMDW00, XMDJ00, XMSL00, HJJE00, ZFJE00, JZJE00,"
                            " GFJE00, CZRQ00, CZSJ00, CZYXM0 from kv_sf_gf_fee_set(:dw, :ks, :js)"
                            " order by BRBLH0, CZRQ00, CZSJ00, DJH000, MXID00"));
    q.Bind(QStringLiteral("dw"), unitId).Bind(QStringLiteral("ks"), ymdText(from)).Bind(QStringLiteral("js"), ymdText(to));
    q.Open();
    r.lines.reserve(q.RecordCount());
    for (; !q.Eof(); q.Next()) {
        TGfSummaryLine l;
        l.documentNo = q.Field(0).AsInt64();
        l.invoiceItemId = q.Field(1).AsInteger();
        l.recordNo = q.Field(2).AsString();
        l.patientName = q.Field(3).AsString();
        l.itemName = q.Field(4).AsString();
        l.invoiceItemName = q.Field(5).AsString();
        l.unit = q.Field(6).AsString();
        l.price = q.Field(7).AsString();
        l.quantity = q.Field(8).AsString();
        l.total = Money::fromDbText(q.Field(9).AsString());
        l.selfPay = Money::fromDbText(q.Field(10).AsString());
        l.onAccount = Money::fromDbText(q.Field(11).AsString());
        l.reduction = Money::fromDbText(q.Field(12).AsString());
        l.date = q.Field(13).AsString();
        l.time = q.Field(14).AsString();
        l.operatorName = q.Field(15).AsString();
        r.total += l.total;
        r.selfPay += l.selfPay;
        r.onAccount += l.onAccount;
        r.reduction += l.reduction;
        r.lines << l;
    }
    q.Close();
    // the items of the same lines: no second pass over the selection
    QMap<int, TGfSummaryItem> items;
    // Grouped by item number, with the name taken from the first line that has it; the map returns
    // the items in ascending number. Lines of item 3 for 10, item 1 for 5 and item 3 for 2.5 give
    // 合计 17.5, then item 1 with 5 and item 3 with 12.5.
    for (const TGfSummaryLine& l : r.lines) {
        auto i = items.find(l.invoiceItemId);
        if (i == items.end()) i = items.insert(l.invoiceItemId, TGfSummaryItem{l.invoiceItemId, l.invoiceItemName, Money()});
        i->amount += l.total;
    }
    r.items << TGfSummaryItem{0, QStringLiteral("合计"), r.total};
    r.items << items.values();
    return r;
}

TGfSummaryResult TPublicMedicalSummary::Settle(const TGfSummaryQuery& query, int operatorId) {
    TGfSummaryResult r;
    try {
        StoredProc p(QStringLiteral("SP_SF_TYBRJZ"));
        p.In("AD_TYDWID", query.unitId)
            .In("AS_KSRQ00", ymdText(query.from))
            .In("AS_JSRQ00", ymdText(query.to))
            .In("AD_HJJE00", query.total.toDbText())
            .In("AD_ZFJE00", query.selfPay.toDbText())
            .In("AD_JZJE00", query.onAccount.toDbText())
            .In("AD_GFJE00", query.reduction.toDbText())
            .In("AD_CZY000", operatorId)
            .Out("AD_TYJZDH")
            .Messages();
        dm().ExecProc(p);
        // Here the procedure has refused without an exception; ok stays at its initial value and
        // the user text and the system text are returned separately.
        if (p.Failed()) {
            rollBack();
            r.message = p.YHMSG0();
            r.detail = p.SYSMSG();
            return r;
        }
        r.summaryNo = p.Value("AD_TYJZDH").toLongLong();
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        rollBack();
        // The number may already have been read when the commit throws, and it must not be
        // reported for a settlement that was rolled back.
        r.summaryNo = 0;
        r.message = e.message();
        return r;
    }
    r.ok = true;
    return r;
}
