#include "charging/gfsummary.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"

namespace {

QString ymdText(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

Money amountOf(const DbQuery& q, const char* field) { return Money::fromDbText(q.FieldByName(QLatin1String(field)).AsString()); }
QString textOf(const DbQuery& q, const char* field) { return q.FieldByName(QLatin1String(field)).AsString(); }

void rollBack() {
    try {
        ExecSql(QStringLiteral("RollBack"));
    } catch (const EDatabaseError&) {
    }
}

}  // namespace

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
    q.SetSql(QStringLiteral("select DJH000, BRBLH0, BRXM00, XMMC00, FPXMMC, XMDW00, XMDJ00, XMSL00, HJJE00, ZFJE00, JZJE00,"
                            " GFJE00, CZRQ00, CZSJ00, CZYXM0 from kv_sf_gf_fee_set(:dw, :ks, :js)"
                            " order by BRBLH0, CZRQ00, CZSJ00, DJH000, MXID00"));
    q.Bind(QStringLiteral("dw"), unitId).Bind(QStringLiteral("ks"), ymdText(from)).Bind(QStringLiteral("js"), ymdText(to));
    q.Open();
    r.lines.reserve(q.RecordCount());
    for (; !q.Eof(); q.Next()) {
        TGfSummaryLine l;
        l.documentNo = q.Field(0).AsInt64();
        l.recordNo = textOf(q, "BRBLH0");
        l.patientName = textOf(q, "BRXM00");
        l.itemName = textOf(q, "XMMC00");
        l.invoiceItemName = textOf(q, "FPXMMC");
        l.unit = textOf(q, "XMDW00");
        l.price = textOf(q, "XMDJ00");
        l.quantity = textOf(q, "XMSL00");
        l.total = amountOf(q, "HJJE00");
        l.selfPay = amountOf(q, "ZFJE00");
        l.onAccount = amountOf(q, "JZJE00");
        l.reduction = amountOf(q, "GFJE00");
        l.date = textOf(q, "CZRQ00");
        l.time = textOf(q, "CZSJ00");
        l.operatorName = textOf(q, "CZYXM0");
        r.total += l.total;
        r.selfPay += l.selfPay;
        r.onAccount += l.onAccount;
        r.reduction += l.reduction;
        r.lines << l;
    }
    q.Close();
    r.items << TGfSummaryItem{0, QStringLiteral("合计"), r.total};
    q.SetSql(QStringLiteral("select FPXMID, XMMC00, JE0000 from kv_sf_gf_fee_items(:dw, :ks, :js)"));
    q.Bind(QStringLiteral("dw"), unitId).Bind(QStringLiteral("ks"), ymdText(from)).Bind(QStringLiteral("js"), ymdText(to));
    q.Open();
    for (; !q.Eof(); q.Next())
        r.items << TGfSummaryItem{q.Field(0).AsInteger(), q.Field(1).AsString(), amountOf(q, "JE0000")};
    q.Close();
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
        r.summaryNo = 0;
        r.message = e.message();
        return r;
    }
    r.ok = true;
    return r;
}
