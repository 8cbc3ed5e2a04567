/*
 * Builds the SQL and named binds for the receipt lists and runs the writes behind them. The
 * Prepare functions only fill a grid query; OpenList then reads it, on the report connection by
 * default or on the main session when the caller has just written. Procedure calls go through
 * RunWrite, which turns a message text or a database error into an Outcome and ends the
 * transaction either way. The audit list and its totals share one condition builder, so both must
 * get the same filter and list flag. Retrying a transfer manages its own transaction, because its
 * row lock has to span an outside call.
 */
#include "receipts/receiptstock.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/dbgrid.h"

#include <QRegularExpression>

namespace ReceiptStock {

namespace {
// Dates are bound as eight-digit text, so a text comparison is also date order: 20240131 sorts
// before 20240201. An invalid date gives empty text.
QString Day(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }
// Zero-padded 24-hour text, so 08:05:00 sorts before 17:30:00 when compared as text.
QString Clock(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }

// One unit of the window's own: the write, then "Commit", or "RollBack" when it refused or failed.
Outcome RunWrite(const std::function<QString()>& write) {
    // The outcome starts as Done. The write reports success by returning empty text; any other
    // text is a refusal and is handed to the caller for display.
    Outcome o;
    try {
        o.text = write();
        if (o.text.isEmpty()) {
            // The commit stands inside the try, so an error raised by it also ends as Failed with
            // a rollback.
            ExecSql(QStringLiteral("Commit"));
            return o;
        }
        o.kind = Outcome::Refused;
    } catch (const EDatabaseError& e) {
        o.kind = Outcome::Failed;
        o.text = e.message();
    }
    // Reached by a refusal and by a database error alike, so neither leaves the main session
    // inside an open transaction.
    RollBackQuietly();
    return o;
}
}  // namespace

void OpenList(TGridQuery& query, bool afterWrite) {
    // The report connection is a separate session, and the list read after a write belongs on the
    // session that made it. Setting no connection of its own puts the query back on the main one.
    if (afterWrite) {
        query.SetConnection(nullptr);
        query.Open();
        return;
    }
    // Statement and binds are copied out before the connection is switched, then set again on the
    // report connection, so the caller's prepared query runs there unchanged.
    const QString sql = query.Sql();
    const DbBinds binds = query.Params();
    try {
        dm().RunReport([&](DbQuery& q) {
            query.SetConnection(q.connection());
            query.SetSql(sql);
            query.SetParams(binds);
            query.Open();
        });
    } catch (...) {
        // The query is detached on failure as well as on success, so a later use of it does not
        // run on a connection borrowed only for this report. The error still reaches the caller.
        query.SetConnection(nullptr);
        throw;
    }
    query.SetConnection(nullptr);
}

// ---- books -----------------------------------------------------------------------------------

void PrepareBookQuery(TGridQuery& query, const BookFilter& f) {
    QString sql = QStringLiteral("select * from VW_BM_PJLYQK where PJLXBM in (0, 1, 2, 5, 7) and PJFFRQ between :d1 and :d2");
    DbBinds b;
    b.append({QStringLiteral("d1"), Day(f.from)});
    b.append({QStringLiteral("d2"), Day(f.to)});
    const QString state = f.state.trimmed();
    // The state is derived from two columns: a filled PJTZRQ with SYBZ00 'N' is 已用, while a blank
    // one is 在用 with 'Y' and 未用 with 'N'. nullif(trim()) makes null and all-blank dates count
    // alike. Any other state text, such as 所有, adds no condition.
    if (state == u"已用") sql += QStringLiteral(" and nullif(trim(PJTZRQ), '') is not null and SYBZ00 = 'N'");
    else if (state == u"在用") sql += QStringLiteral(" and nullif(trim(PJTZRQ), '') is null and SYBZ00 = 'Y'");
    else if (state == u"未用") sql += QStringLiteral(" and nullif(trim(PJTZRQ), '') is null and SYBZ00 = 'N'");
    if (!f.type.isEmpty()) {
        sql += QStringLiteral(" and PJLXMC = :type");
        b.append({QStringLiteral("type"), f.type.trimmed()});
    }
    if (!f.holder.isEmpty()) {
        sql += QStringLiteral(" and SYRXM0 = :holder");
        b.append({QStringLiteral("holder"), f.holder});
    }
    if (!f.keeper.isEmpty()) {
        sql += QStringLiteral(" and CZYXM0 = :keeper");
        b.append({QStringLiteral("keeper"), f.keeper});
    }
    // The trailing PJLYID settles ties, so books equal in type, first serial and holder keep a
    // fixed order between reads.
    query.SetSql(sql + QStringLiteral(" order by PJLXBM, PJQSH0, PJSYR0, PJLYID"));
    query.SetParams(b);
}

void PrepareBookUseQuery(TGridQuery& query, qint64 bookId) {
    // by the book itself: a range compared as text misses serials of another width (999, 1000)
    query.SetSql(QStringLiteral("select * from SF_PJSYQK where PJLYID = :book order by PJXH00 desc"));
    query.Bind(QStringLiteral("book"), bookId);
}

// The procedure's message decides the result: empty commits the change, anything else rolls it
// back and returns as Refused.
Outcome ToggleBookInUse(qint64 bookId, const QString& target) {
    return RunWrite([&] {
        StoredProc p(QStringLiteral("SP_SF_PJLYQK_SYBZ00"));
        p.In(QStringLiteral("AD_PJLYID"), bookId).In(QStringLiteral("AS_SYBZ00"), target).Messages();
        dm().ExecProc(p);
        return p.YHMSG0();
    });
}

// ---- the audit list --------------------------------------------------------------------------

QString AuditConditions(const AuditFilter& f, bool mainList, DbBinds& b) {
    // the period as a row comparison, so the (DYRQ00, DYSJ00) index serves it
    QString w = QStringLiteral("DYRQ00 between :d1 and :d2 and (DYRQ00, DYSJ00) >= (:d1, :t1) and (DYRQ00, DYSJ00) <= (:d2, :t2)");
    // Example: from 20240105 08:00:00 to 20240107 12:00:00, a paper of 20240106 at 23:00:00 is
    // included, because the time matters only on the first and last day. Each bind is added once
    // although :d1 and :d2 occur twice in the text.
    b.append({QStringLiteral("d1"), Day(f.fromDate)});
    b.append({QStringLiteral("d2"), Day(f.toDate)});
    b.append({QStringLiteral("t1"), Clock(f.fromTime)});
    b.append({QStringLiteral("t2"), Clock(f.toTime)});
    const QString type = f.type.trimmed();
    if (!type.isEmpty() && type != u"所有票据") {
        w += QStringLiteral(" and PLMC00 = :type");
        b.append({QStringLiteral("type"), type});
    }
    if (!f.card.trimmed().isEmpty()) {
        // The card is resolved to patients through card rows with ZT0000 '1', so a card number
        // having no such row yields an empty list.
        w += QStringLiteral(" and BRID00 in (select c.BRID00 from IC_YHXX00 c where c.ICKH00 = :card and c.ZT0000 = '1')");
        b.append({QStringLiteral("card"), f.card.trimmed()});
    }
    if (!f.cashier.trimmed().isEmpty()) {
        w += QStringLiteral(" and CZYXM0 = :cashier");
        b.append({QStringLiteral("cashier"), f.cashier.trimmed()});
    }
    if (!f.recordNo.trimmed().isEmpty()) {
        w += QStringLiteral(" and BLH000 = :blh");
        // The comparison is plain equality, so the typed number is padded on the right to 30
        // characters before binding; the registration number below gets 12.
        b.append({QStringLiteral("blh"), PadRight(f.recordNo.trimmed(), 30)});
    }
    if (!f.regNo.trimmed().isEmpty()) {
        w += QStringLiteral(" and GHH000 = :ghh");
        b.append({QStringLiteral("ghh"), PadRight(f.regNo.trimmed(), 12)});
    }
    // Blank and "0" both mean all branches. The print-source list ignores the branch entirely.
    if (mainList && f.branch.trimmed() != u"0" && !f.branch.trimmed().isEmpty()) {
        // the branch id as the departments store it ("001"): padding it would match no department
        w += QStringLiteral(" and CZYKS0 in (select d.BMBH00 from BM_BMBM00 d where trim(d.YYID00) = :branch)");
        b.append({QStringLiteral("branch"), f.branch.trimmed()});
    }
    const QString state = f.state.trimmed();
    if (state == u"冲销") {
        // 冲销 is not a stored state: it selects the negative side of states 2 and 3, in both lists.
        w += QStringLiteral(" and PJZT00 in ('2', '3') and XJJE00 < 0");
    } else if (!state.isEmpty()) {
        w += QStringLiteral(" and PJZT00 = :state");
        b.append({QStringLiteral("state"), state});
        // In the main list states 2 and 3 show just the positive papers, which keeps them apart
        // from the 冲销 selection. The print-source list gets no sign condition here.
        if (mainList && (state == u"2" || state == u"3")) w += QStringLiteral(" and XJJE00 > 0");
    }
    return w;
}

QString AuditOrder(bool descending) {
    // The direction applies to date, time and PJH000; the PLBH00 groups stay ascending both ways.
    // PJH000 orders papers printed in the same second.
    return descending ? QStringLiteral(" order by PLBH00, DYRQ00 desc, DYSJ00 desc, PJH000 desc")
                      : QStringLiteral(" order by PLBH00, DYRQ00, DYSJ00, PJH000");
}

void PrepareAuditQuery(TGridQuery& query, const AuditFilter& f, bool mainList) {
    DbBinds b;
    const QString w = AuditConditions(f, mainList, b);
    // AuditConditions supplies the where text and fills the binds together, so the two must be
    // passed on as a pair.
    query.SetSql(QStringLiteral("select * from VW_SF_PJSYQK where ") + w + AuditOrder(f.descending));
    query.SetParams(b);
}

AuditTotals ReadAuditTotals(const AuditFilter& f, bool mainList) {
    DbBinds b;
    const QString w = AuditConditions(f, mainList, b);
    AuditTotals t;
    dm().RunReport([&](DbQuery& q) {
        // coalesce turns the null that sum gives over no rows into 0, so an empty selection shows
        // zero totals. The final serial condition also drops rows whose serial is null, since a
        // null never satisfies not like.
        q.SetSql(QStringLiteral("select count(*) as N, coalesce(sum(XJJE00), 0) as XJ, coalesce(sum(ZZJE00), 0) as ZZ,"
                                " coalesce(sum(YHKJE0), 0) as YHK, coalesce(sum(DZQBJE), 0) as DZQB"
                                " from VW_SF_PJSYQK_HJ where ") +
                 w + QStringLiteral(" and PJXH00 not like '-%'"));
        for (const auto& [name, value] : b) q.Bind(name, value);
        q.Open();
        t.count = q.FieldByName(QStringLiteral("N")).AsInt64();
        // The sums are taken over as text rather than as floating point, which keeps the decimals
        // exact.
        t.cash = Money::fromDbText(q.FieldByName(QStringLiteral("XJ")).AsString());
        t.transfer = Money::fromDbText(q.FieldByName(QStringLiteral("ZZ")).AsString());
        t.card = Money::fromDbText(q.FieldByName(QStringLiteral("YHK")).AsString());
        t.wallet = Money::fromDbText(q.FieldByName(QStringLiteral("DZQB")).AsString());
    });
    return t;
}

// The operator recorded with the mark is the one logged in, not a parameter. A message from the
// procedure leaves the mark as it was.
Outcome MarkHandInSheet(qint64 receiptId, const QString& sheetKind, bool audited) {
    return RunWrite([&] {
        StoredProc p(QStringLiteral("SP_SF_JKB000_QRBZ00"));
        p.In(QStringLiteral("AD_PJH000"), receiptId)
            .In(QStringLiteral("AS_PJBH00"), sheetKind)
            .In(QStringLiteral("AS_QRBZ00"), audited ? QStringLiteral("1") : QStringLiteral("0"))
            .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
            .Messages();
        dm().ExecProc(p);
        return p.YHMSG0();
    });
}

QString SettlementChain(qint64 settlementNo) {
    QString chain;
    dm().RunReport([&](DbQuery& q) {
        // The walk back through the reversed settlements is done by the database function; this
        // only passes the number, cast to numeric to fit the parameter, and returns the joined
        // text.
        q.SetSql(QStringLiteral("select SF_SF_JZDHCHAIN(cast(:j as numeric)) as CHAIN"));
        q.Bind(QStringLiteral("j"), settlementNo);
        q.Open();
        chain = q.FieldByName(QStringLiteral("CHAIN")).AsString();
    });
    return chain;
}

// ---- write-offs ------------------------------------------------------------------------------

void PrepareWriteOffQuery(TGridQuery& query, const WriteOffFilter& f) {
    QString sql = QStringLiteral("select * from VW_SF_PJHXJL where CZRQ00 between :d1 and :d2");
    DbBinds b;
    b.append({QStringLiteral("d1"), Day(f.from)});
    b.append({QStringLiteral("d2"), Day(f.to)});
    // Type code 0 is a real type, so the test is for negative values, whereas for the cashier 0
    // stands for all.
    if (f.typeCode >= 0) {
        sql += QStringLiteral(" and PJLXBM = :type");
        b.append({QStringLiteral("type"), f.typeCode});
    }
    if (f.cashier != 0) {
        sql += QStringLiteral(" and PJSYR0 = :cashier");
        b.append({QStringLiteral("cashier"), f.cashier});
    }
    query.SetSql(sql + QStringLiteral(" order by PJHXID"));
    query.SetParams(b);
}

QString RangeCount(const QString& first, const QString& last) {
    static const QRegularExpression number(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    const QString a = first.trimmed(), z = last.trimmed();
    // Both ends must be plain digits with an optional decimal part. A blank, a sign or a letter
    // prefix such as A001 gives an empty result instead of a count.
    if (!number.match(a).hasMatch() || !number.match(z).hasMatch()) return {};
    // exact decimals: serials run to 30 digits, beyond any binary floating point
    const Money n = Money::parse(z) - Money::parse(a) + Money::parse(QStringLiteral("1"));
    QString t = n.toDbText();
    // Both ends count: 0101 to 0200 gives 200 - 101 + 1 = 100. If the text comes as 100.00, the
    // zeros and then the point are cut. Without the check for a point, a plain 100 would be cut to
    // 1.
    if (t.contains(u'.')) {
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    return t;
}

// Counts and amounts go to the procedure as the typed text, only trimmed, so converting them is
// left to the server.
Outcome SaveWriteOff(const WriteOff& w) {
    return RunWrite([&] {
        StoredProc p(QStringLiteral("SP_SF_PJHX00"));
        p.In(QStringLiteral("AD_CZBZ00"), w.flag)
            .In(QStringLiteral("AD_PJHXID"), w.id)
            .In(QStringLiteral("AD_PJLYID"), w.bookId)
            .In(QStringLiteral("AD_LXBM00"), w.typeCode)
            .In(QStringLiteral("AS_PJLXMC"), w.typeName)
            .In(QStringLiteral("AD_PJSYR0"), w.cashier)
            .In(QStringLiteral("AS_PJQZMC"), w.prefix.trimmed())
            .In(QStringLiteral("AS_PJQSH0"), w.first.trimmed())
            .In(QStringLiteral("AS_PJZZH0"), w.last.trimmed())
            .In(QStringLiteral("AD_PJZS00"), w.count.trimmed())
            .In(QStringLiteral("AD_ZJE000"), w.total.trimmed())
            .In(QStringLiteral("AD_YXPJZS"), w.validCount.trimmed())
            .In(QStringLiteral("AD_YXPJJE"), w.validAmount.trimmed())
            .In(QStringLiteral("AD_ZFPJZS"), w.voidCount.trimmed())
            .In(QStringLiteral("AD_ZFPJJE"), w.voidAmount.trimmed())
            .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
            .In(QStringLiteral("AS_SYKSRQ"), w.fromDate)
            .In(QStringLiteral("AS_SYJSRQ"), w.toDate);
        dm().ExecProc(p);
        // No message is read from this procedure, so the outcome is never Refused: a normal return
        // commits, and an error raised by the server becomes Failed.
        return QString();
    });
}

// ---- failed transfers ------------------------------------------------------------------------

void PrepareTransferQuery(TGridQuery& query, const TransferFilter& f) {
    // by the operator's number first (the index of failed rows), then by the name as the list says
    QString sql = QStringLiteral(
        "select * from sf_zrkpqk where cgbz00 = '0' and czyxm0 = :name"
        " and czy000 in (select y.YGBH00 from BM_YGBM00 y where y.ZWXM00 = :name)"
        " and zrrq00 between :d1 and :d2 and (zrrq00, zrsj00) >= (:d1, :t1) and (zrrq00, zrsj00) <= (:d2, :t2)");
    DbBinds b;
    b.append({QStringLiteral("name"), f.operatorName.trimmed()});
    b.append({QStringLiteral("d1"), Day(f.fromDate)});
    b.append({QStringLiteral("d2"), Day(f.toDate)});
    b.append({QStringLiteral("t1"), Clock(f.fromTime)});
    b.append({QStringLiteral("t2"), Clock(f.toTime)});
    // The marker for all is the text "-1"; an empty state is not treated as all but bound as a
    // value.
    if (f.state != u"-1") {
        sql += QStringLiteral(" and pjzt00 = :state");
        b.append({QStringLiteral("state"), f.state});
    }
    query.SetSql(sql + QStringLiteral(" order by zrkpid"));
    query.SetParams(b);
}

// Three steps in fixed order: lock the row, send, then mark and commit. The commit ends the lock,
// so it must come last.
Outcome RetryTransfer(const TransferRow& row, const std::function<void()>& send) {
    Outcome o;
    try {
        // the row stays locked through the send: a second desk is refused at once, never sends twice
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // Testing cgbz00 again under the lock catches a list gone stale: if another desk has
        // already completed the retry, no row comes back and nothing is sent. nowait raises an
        // error at once instead of waiting for the other desk.
        q.SetSql(QStringLiteral("select zrkpid from sf_zrkpqk where zrkpid = :i and cgbz00 = '0' for update nowait"));
        q.Bind(QStringLiteral("i"), row.id);
        q.Open();
        const bool found = !q.IsEmpty();
        q.Close();
        if (!found) {
            RollBackQuietly();
            o.kind = Outcome::Refused;
            o.text = QStringLiteral("该记录已经重新转入,请刷新后再试!");
            return o;
        }
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        // Any database error in this step counts as Refused, because nothing has been sent yet.
        // 55P03 is PostgreSQL's code for a lock not available and gets its own wording.
        o.kind = Outcome::Refused;
        o.text = e.sqlState() == u"55P03" ? QStringLiteral("该记录正在其他工作站重新转入,请稍候再试!") : e.message();
        return o;
    }
    try {
        send();
    } catch (const std::exception& e) {
        // A failed send does not return early: the attempt may still have been logged, so the
        // marking step below runs in either case and the lock is released there.
        o.kind = Outcome::Failed;
        o.text = QString::fromUtf8(e.what());
    }
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select SF_KP_MARKRETRIED(cast(:i as numeric)) as MARKED"));
        q.Bind(QStringLiteral("i"), row.id);
        q.Open();
        // The boolean is read as text, so both spellings, true and t, are accepted.
        const bool marked = q.FieldByName(QStringLiteral("MARKED")).AsString() == u"true" ||
                            q.FieldByName(QStringLiteral("MARKED")).AsString() == u"t";
        q.Close();
        ExecSql(QStringLiteral("Commit"));
        // Applies only when the send itself raised nothing. If it failed, its Failed kind and
        // error text are kept whether or not the row was marked.
        if (!marked && o.kind == Outcome::Done) {
            // the attempt never reached the log: the row stays in the list for another try
            o.kind = Outcome::Refused;
            // The text is empty here, so a caller must judge by ok() and not by whether there is a
            // message.
            o.text.clear();
        }
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        // A database error while marking replaces an earlier send error, and the rollback leaves
        // the row unmarked.
        o.kind = Outcome::Failed;
        o.text = e.message();
    }
    return o;
}

}  // namespace ReceiptStock
