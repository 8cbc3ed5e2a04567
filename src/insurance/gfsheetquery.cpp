/*
 * Reads merged account sheets for display and works out the period a search starts with. A sheet
 * number found by Sheets is what Invoices and Items take, and both derive the booked share as the
 * amount less the patient's own share. Nothing here ends the read transaction; that is left to the
 * caller.
 */
#include "insurance/gfsheetquery.h"

#include "foundation/db/datamodule.h"
#include "reports/handincutoff.h"

// Date and time are also compared joined as fixed-width text, such as "2024050108:30:00", so text
// order is time order and the two times bound the period as a whole, not each day in it.
QList<TGfSheetListRow> TGfSheetQuery::Sheets(const QDateTime& from, const QDateTime& to) {
    QList<TGfSheetListRow> out;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select GYJZD0, JZDMC0, HBRQ00, HBSJ00, CZR000, FPNY00, ZH0000 from VW_SF_JZD000"
                            " where HBRQ00 between :ks and :js and HBRQ00 || HBSJ00 between :kss and :jss"
                            " order by HBRQ00, HBSJ00, GYJZD0"));
    q.Bind(QStringLiteral("ks"), from.date().toString(QStringLiteral("yyyyMMdd")))
        .Bind(QStringLiteral("js"), to.date().toString(QStringLiteral("yyyyMMdd")))
        .Bind(QStringLiteral("kss"), from.toString(QStringLiteral("yyyyMMddHH:mm:ss")))
        .Bind(QStringLiteral("jss"), to.toString(QStringLiteral("yyyyMMddHH:mm:ss")));
    q.Open();
    for (; !q.Eof(); q.Next())
        out << TGfSheetListRow{q.Field(0).AsInt64(), q.Field(1).AsString(), q.Field(2).AsString(), q.Field(3).AsString(),
                               q.Field(4).AsString(), q.Field(5).AsString(), q.Field(6).AsInteger()};
    q.Close();
    return out;
}

QList<TGfSheetInvoiceRow> TGfSheetQuery::Invoices(qint64 sheet) {
    QList<TGfSheetInvoiceRow> out;
    DbQuery q(&dm().DBHis);
    // each sum rounded once, the booked share the difference of the two
    q.SetSql(QStringLiteral("select a.PJXH00, a.XM0000, a.XB0000, round(coalesce(sum(b.XMJE00), 0), 2) as HJJE00,"
                            " round(coalesce(sum(b.XMJE00 * b.ZFBL00), 0), 2) as XJJE00"
                            " from SF_PJSYQK a join SF_PJSYMX b on b.PJH000 = a.PJH000"
                            " where a.PJZT00 = '0' and a.GYJZD0 = :s"
                            " group by a.PJXH00, a.XM0000, a.XB0000, a.GYJZD0 order by a.PJXH00"));
    q.Bind(QStringLiteral("s"), sheet);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TGfSheetInvoiceRow r{q.Field(0).AsString(), q.Field(1).AsString(), q.Field(2).AsString(),
                             Money::fromDbText(q.Field(3).AsString()), Money::fromDbText(q.Field(4).AsString()), Money()};
        r.booked = r.total - r.selfPay;
        out << r;
    }
    q.Close();
    return out;
}

QList<TGfSheetItemRow> TGfSheetQuery::Items(qint64 sheet) {
    QList<TGfSheetItemRow> out;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select XMMC00, XMJE00, XMZFJE from SF_GYZDMX where GYJZD0 = :s order by XMBH00"));
    q.Bind(QStringLiteral("s"), sheet);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TGfSheetItemRow r{q.Field(0).AsString(), Money::fromDbText(q.Field(1).AsString()), Money::fromDbText(q.Field(2).AsString()),
                          Money()};
        r.booked = r.amount - r.selfPay;
        out << r;
    }
    q.Close();
    return out;
}

// With cut-offs of 17:00:00 yesterday and 17:30:00 today the period runs from yesterday 17:00:01
// to today 17:30:00. A day without a valid cut-off gets 00:00:00, at either end.
QPair<QDateTime, QDateTime> TGfSheetQuery::DefaultPeriod(const QDate& today, const QTime& presetFrom, const QTime& presetTo) {
    if (!HasOutpatientCutoffs()) return {QDateTime(today, presetFrom), QDateTime(today, presetTo)};
    const QDate yesterday = today.addDays(-1);
    const QDateTime from = HandInCutoffOf(yesterday);
    const QDateTime to = HandInCutoffOf(today);
    // the added second wraps within the day: a cut-off of 23:59:59 starts at 00:00:00
    const QTime fromTime = from.isValid() ? from.time().addSecs(1) : QTime(0, 0);
    return {QDateTime(yesterday, fromTime), QDateTime(today, to.isValid() ? to.time() : QTime(0, 0))};
}
