/*
 * Reads and changes visits, items and settlements on the insurance scheme's front database, for
 * whichever table set the caller passes. Each statement first passes fsBefore, then runs on one of
 * two shared queries: reads on QryAdo, changes on AdoQryCmd. Table and procedure names come from
 * the set and are put into the SQL text, while caller values are bound. Rows move between states
 * through DRBZ, and the where clauses name the states a change may start from.
 * MarkBookedSettlements ties both databases together: it lists bookings in the hospital database,
 * marks them here, then flags them back there.
 */
#include "insurance/frontexchange.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"

#include <QThread>

// With its defaults, no hook and a delay of 0, fsBefore does nothing and statements go straight to
// the server.
TFrontServerSimulation FrontServerSimulation;

// Built on the first call and kept until the program ends, so callers may hold the reference.
const TFrontServerTableSet& TFrontServerTableSet::Outpatient() {
    static const TFrontServerTableSet t{QStringLiteral("MZ"), QStringLiteral("HIS_MZDJ"), QStringLiteral("HIS_MZXM"),
                                        QStringLiteral("SP_SF_GDYB_HIS_MZXM"), QStringLiteral("HIS_MZJS")};
    return t;
}

const TFrontServerTableSet& TFrontServerTableSet::SpecialOutpatient() {
    static const TFrontServerTableSet t{QStringLiteral("MT"), QStringLiteral("HIS_ZYDJ"), QStringLiteral("HIS_CFXM"),
                                        QStringLiteral("SP_SF_GDYB_HIS_CFXM"), QStringLiteral("HIS_FYJS")};
    return t;
}

namespace {

// Called before the shared query is touched, so a hook that throws leaves its statement unsent.
// The delay comes first, then the hook.
void fsBefore(int statement, int item = 0) {
    if (FrontServerSimulation.delayMs > 0) QThread::msleep(static_cast<unsigned long>(FrontServerSimulation.delayMs));
    if (FrontServerSimulation.before) FrontServerSimulation.before(statement, item);
}

// The short-date texts of the searches as dates the server compares.
QString fsDay(const QString& text) {
    // "2024.03.05" and "2024/03/05" both become "2024-03-05". Nothing here checks that the text is
    // a date; the cast in the SQL decides that.
    QString t = text.trimmed();
    t.replace(u'.', u'-').replace(u'/', u'-');
    return t;
}

// fsVisit reads these columns by position, so a column added, removed or moved here needs the same
// change there. RYRQ arrives as text to the minute, such as "2024-03-05 14:30".
const char kVisitColumns[] =
    "JYDJH, XM, XB, RYLB, BQDM, to_char(RYRQ, 'YYYY-MM-DD HH24:MI'), GMSFHM, DWMC, JZLB, BZ2, DRBZ";

TFrontVisit fsVisit(const DbQuery& q) {
    TFrontVisit v;
    v.JYDJH = q.Field(0).AsString();
    v.XM = q.Field(1).AsString();
    v.XB = q.Field(2).AsString();
    v.RYLB = q.Field(3).AsString();
    v.BQDM = q.Field(4).AsString();
    v.RYRQ = q.Field(5).AsString();
    v.GMSFHM = q.Field(6).AsString();
    v.DWMC = q.Field(7).AsString();
    v.JZLB = q.Field(8).AsString();
    v.BZ2 = q.Field(9).AsString();
    v.DRBZ = q.Field(10).AsInteger();
    return v;
}

// The SQL must name its one parameter :n. When no row matches, out keeps what the caller had in
// it, so only the return value tells whether it was filled.
bool fsOneVisit(int statement, const QString& sql, const QString& jydjh, TFrontVisit& out) {
    fsBefore(statement);
    DbQuery& q = dm().QryAdo;
    // The query is shared, and an error in an earlier statement skips that statement's closing
    // Close, so each use begins by closing it.
    q.Close();
    q.SetSql(sql);
    q.Bind(QStringLiteral("n"), jydjh);
    q.Open();
    const bool found = !q.IsEmpty();
    if (found) out = fsVisit(q);
    q.Close();
    return found;
}

// Returns the number of rows changed. A where clause that matches nothing gives 0 and no error, so
// a caller that depends on the change has to look at the count.
int fsChange(int statement, const QString& sql, const DbBinds& binds) {
    fsBefore(statement);
    DbQuery& q = dm().AdoQryCmd;
    q.Close();
    q.SetSql(sql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
    q.ExecSQL();
    return q.RowsAffected();
}

// Takes the first column of the first row, or 0 when the query gives no row.
int fsCount(int statement, const QString& sql, const DbBinds& binds) {
    fsBefore(statement);
    DbQuery& q = dm().QryAdo;
    q.Close();
    q.SetSql(sql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
    q.Open();
    const int n = q.IsEmpty() ? 0 : q.Field(0).AsInteger();
    q.Close();
    return n;
}

}  // namespace

namespace frontdb {

bool ReadVisit(const TFrontServerTableSet& t, const QString& jydjh, TFrontVisit& out) {
    return fsOneVisit(1, QStringLiteral("select %1 from %2 where JYDJH = :n").arg(QLatin1String(kVisitColumns), t.visits), jydjh, out);
}

QList<TFrontVisit> VisitsByName(const TFrontServerTableSet& t, const QString& name, const QString& fromDate,
                                const QString& toDate, bool pickerOrder) {
    fsBefore(pickerOrder ? 15 : 2);
    DbQuery& q = dm().QryAdo;
    q.Close();
    // The upper bound is the start of the day after toDate: with "2024-03-05" the limit is before
    // 2024-03-06 00:00, so a visit registered at 23:59 on the 5th is found. Comparing with the
    // date itself would lose everything after midnight of the last day.
    q.SetSql(QStringLiteral("select %1 from %2 where DRBZ in (0, 2) and XM = :xm and RYRQ >= cast(:d1 as date)"
                            " and RYRQ < cast(:d2 as date) + 1 order by %3")
                 .arg(QLatin1String(kVisitColumns), t.visits, pickerOrder ? QStringLiteral("XM, JYDJH") : QStringLiteral("JYDJH")));
    q.Bind(QStringLiteral("xm"), name.trimmed());
    q.Bind(QStringLiteral("d1"), fsDay(fromDate));
    q.Bind(QStringLiteral("d2"), fsDay(toDate));
    q.Open();
    QList<TFrontVisit> rows;
    for (; !q.Eof(); q.Next()) rows << fsVisit(q);
    q.Close();
    return rows;
}

// Sets the state whatever it was before and replaces BZ2 with at most 20 characters of the
// operator's name. The row count is dropped, so a number without a visit row passes silently.
void MarkVisit(const TFrontServerTableSet& t, const QString& jydjh, int state, const QString& operatorName) {
    fsChange(state == 1 ? 3 : 4, QStringLiteral("update %1 set DRBZ = cast(:s as integer), BZ2 = :op where JYDJH = :n").arg(t.visits),
             {{QStringLiteral("s"), state}, {QStringLiteral("op"), operatorName.left(20)}, {QStringLiteral("n"), jydjh}});
}

bool LinkedVisit(const TFrontServerTableSet& t, const QString& jydjh, TFrontVisit& out) {
    return fsOneVisit(5, QStringLiteral("select %1 from %2 where DRBZ = 1 and JYDJH = :n").arg(QLatin1String(kVisitColumns), t.visits),
                      jydjh, out);
}

int HighestItemNo(const TFrontServerTableSet& t, const QString& jydjh) {
    // max over no rows is NULL; coalesce turns it into the 0 of a visit without items.
    return fsCount(6, QStringLiteral("select coalesce(max(XMXH), 0) from %1 where JYDJH = :n").arg(t.items),
                   {{QStringLiteral("n"), jydjh}});
}

// The place goes only to the simulation hook; the row's own number is XMXH. Price, quantity and
// amount travel as decimal text and are cast to numeric on the server, so no binary floating point
// rounds them on the way.
void AddItem(const TFrontServerTableSet& t, const QString& jydjh, const TFrontItem& item, int place) {
    fsBefore(7, place);
    DbQuery& q = dm().AdoQryCmd;
    q.Close();
    q.SetSql(QStringLiteral("call %1(cast(:jydjh as varchar), cast(:xmxh as integer), cast(:xmbh as varchar), cast(:xmmc as varchar),"
                            " 0, cast(:ypgg as varchar), cast('' as varchar), cast(:jg as numeric), cast(:mcyl as numeric),"
                            " cast(:je as numeric), cast('' as varchar), cast('' as varchar), cast('' as varchar), cast('' as varchar))")
                 .arg(t.procedure));
    q.Bind(QStringLiteral("jydjh"), jydjh);
    q.Bind(QStringLiteral("xmxh"), item.XMXH);
    q.Bind(QStringLiteral("xmbh"), item.XMBH);
    q.Bind(QStringLiteral("xmmc"), item.XMMC);
    q.Bind(QStringLiteral("ypgg"), item.YPGG);
    q.Bind(QStringLiteral("jg"), item.JG);
    q.Bind(QStringLiteral("mcyl"), item.MCYL);
    q.Bind(QStringLiteral("je"), item.JE.toDbText());
    q.ExecSQL();
}

// Both ends of the range count: 4 to 6 covers items 4, 5 and 6. The condition on state 0 keeps a
// row already taken (1) from being set back to 2.
int MarkUploadFailed(const TFrontServerTableSet& t, const QString& jydjh, int from, int to) {
    return fsChange(8, QStringLiteral("update %1 set DRBZ = 2 where DRBZ = 0 and JYDJH = :n and XMXH between :a and :b").arg(t.items),
                    {{QStringLiteral("n"), jydjh}, {QStringLiteral("a"), from}, {QStringLiteral("b"), to}});
}

// The count can be smaller than the range. If item 5 of 4 to 6 is in state 1, two rows go and 2 is
// returned; TakenItems over the same range then gives 1.
int WithdrawItems(const TFrontServerTableSet& t, const QString& jydjh, int from, int to) {
    return fsChange(9, QStringLiteral("delete from %1 where DRBZ in (0, 2) and JYDJH = :n and XMXH between :a and :b").arg(t.items),
                    {{QStringLiteral("n"), jydjh}, {QStringLiteral("a"), from}, {QStringLiteral("b"), to}});
}

// Shares number 9 with WithdrawItems, so a simulation hook set for 9 runs ahead of both.
int TakenItems(const TFrontServerTableSet& t, const QString& jydjh, int from, int to) {
    return fsCount(9, QStringLiteral("select count(*) from %1 where DRBZ = 1 and JYDJH = :n and XMXH between :a and :b").arg(t.items),
                   {{QStringLiteral("n"), jydjh}, {QStringLiteral("a"), from}, {QStringLiteral("b"), to}});
}

int OpenSettlements(const TFrontServerTableSet& t, const QString& jydjh) {
    return fsCount(10, QStringLiteral("select count(*) from %1 where DRBZ in (0, 2) and JYDJH = :n").arg(t.settlements),
                   {{QStringLiteral("n"), jydjh}});
}

// The highest FYPC decides which is newest, not the date JSRQ: with batches 12 and 15 open, 15 is
// returned. With none open, found stays false. Amounts are read as text into Money, without
// passing through a double.
TFrontSettlement NewestOpenSettlement(const TFrontServerTableSet& t, const QString& jydjh) {
    fsBefore(11);
    DbQuery& q = dm().QryAdo;
    q.Close();
    q.SetSql(QStringLiteral("select FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, to_char(JSRQ, 'YYYYMMDD') from %1"
                            " where DRBZ in (0, 2) and JYDJH = :n order by FYPC desc limit 1")
                 .arg(t.settlements));
    q.Bind(QStringLiteral("n"), jydjh);
    q.Open();
    TFrontSettlement s;
    if (!q.IsEmpty()) {
        s.found = true;
        s.FYPC = q.Field(0).AsString().toLongLong();
        s.ZYZJE = Money::fromDbText(q.Field(1).AsString());
        s.SBZFJE = Money::fromDbText(q.Field(2).AsString());
        s.GRZFJE3 = Money::fromDbText(q.Field(3).AsString());
        s.YYFDJE = Money::fromDbText(q.Field(4).AsString());
        s.JSRQ = q.Field(5).AsString();
    }
    q.Close();
    return s;
}

// A batch already in state 1 is not matched, so a repeated call returns 0 and changes nothing.
int MarkSettlementTaken(const TFrontServerTableSet& t, const QString& jydjh, qint64 fypc) {
    return fsChange(12, QStringLiteral("update %1 set DRBZ = 1 where DRBZ in (0, 2) and JYDJH = :n and FYPC = :b").arg(t.settlements),
                    {{QStringLiteral("n"), jydjh}, {QStringLiteral("b"), fypc}});
}

// The batch goes to 2 rather than back to 0; OpenSettlements and NewestOpenSettlement accept both,
// so it is open again.
int ReleaseSettlement(const TFrontServerTableSet& t, const QString& jydjh, qint64 fypc) {
    return fsChange(13, QStringLiteral("update %1 set DRBZ = 2 where DRBZ = 1 and JYDJH = :n and FYPC = :b").arg(t.settlements),
                    {{QStringLiteral("n"), jydjh}, {QStringLiteral("b"), fypc}});
}

}  // namespace frontdb

// No single transaction spans the two databases, so the front row is marked first and the booking
// flagged afterwards. If the run stops in between, the next one finds the row already in state 1
// and only has the flag left to set.
void MarkBookedSettlements(const TFrontServerTableSet& t, const QString& jydjh) {
    struct Booked {
        qint64 id, fypc;
        QString jydjh;
    };
    QList<Booked> open;
    // The whole list is gathered and the query closed before the first front statement, so this
    // transaction does not stay open while a slow front link is used. An error here is outside the
    // try below and reaches the caller.
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select JLID00, JYDJH, FYPC from SF_GDYBJS_WQZ(:n)"));
        // An empty number is passed as NULL, which asks for the bookings of every visit.
        q.Bind(QStringLiteral("n"), jydjh.trimmed().isEmpty() ? QVariant() : QVariant(jydjh.trimmed()));
        q.Open();
        // Booked holds FYPC before JYDJH while the select gives them the other way round, hence
        // field 2 ahead of field 1.
        for (; !q.Eof(); q.Next())
            open.append({q.Field(0).AsString().toLongLong(), q.Field(2).AsString().toLongLong(), q.Field(1).AsString().trimmed()});
        q.Close();
    });
    for (const Booked& b : open) {
        // An error ends the loop, so later bookings are not tried in this run; those already
        // flagged stay flagged, each having had its own transaction.
        try {
            // a booked batch of the other set is not on this table: flagged by that window
            frontdb::MarkSettlementTaken(t, b.jydjh, b.fypc);
            // The row is counted in state 1 instead of trusting the update's count, because an
            // update count of 0 can also mean that an earlier run had marked it.
            const int held = [&] {
                fsBefore(12);
                DbQuery& q = dm().QryAdo;
                q.Close();
                q.SetSql(QStringLiteral("select count(*) from %1 where DRBZ = 1 and JYDJH = :n and FYPC = :b").arg(t.settlements));
                q.Bind(QStringLiteral("n"), b.jydjh);
                q.Bind(QStringLiteral("b"), b.fypc);
                q.Open();
                const int n = q.Field(0).AsInteger();
                q.Close();
                return n;
            }();
            if (held == 0) continue;
            dm().RunShortTransaction([&](DbQuery& q) {
                q.SetSql(QStringLiteral("select SF_GDYBJS_QZ(:id)"));
                q.Bind(QStringLiteral("id"), b.id);
                q.Open();
                q.Close();
            });
        } catch (const EDatabaseError&) {
            // the front server is away: the booking stays unmarked for the next time
            return;
        }
    }
}
