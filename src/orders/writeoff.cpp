/*
 * Holds the database side of write-offs: it lists orders that can be or have been written off,
 * decides whether one may be, calls the stored procedures that do it and builds the queries for
 * the printed slips. Most reads go through OrderDeskRows, which binds the values and returns rows
 * as maps with upper-case keys and display texts. Changes go through writeOffUnit, which commits
 * or rolls back and passes the error on. The checks don't run by themselves: PrescriptionRefusal,
 * AcceptedQuantity and CheckApprover just give an answer, and the caller has to ask before it
 * starts a reversal.
 */
#include "orders/writeoff.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/userpassword.h"

#include <algorithm>

namespace {

// Reads from the current record to the end, so the query must be open. Names are put in upper case
// because the database may report them in another case, while callers look up keys such as
// "CFLSH0". If two columns share a name, the later one wins.
QList<QVariantMap> writeOffRows(DbQuery& q) {
    QList<QVariantMap> rows;
    for (; !q.Eof(); q.Next()) {
        QVariantMap m;
        for (int i = 0; i < q.FieldCount(); ++i) m.insert(q.FieldName(i).toUpper(), q.Field(i).DisplayText());
        rows.append(std::move(m));
    }
    return rows;
}

// Eight digits with the year first, so comparing the texts compares the days.
QString woDay(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

// The period and the typed filters, every value bound; "contains" escapes the LIKE characters.
QString writeOffConditions(const TWriteOffFilter& f, QVariantMap& v) {
    // The text starts with " where", so callers add further conditions with " and". Both ends of
    // the period count, and the two days aren't swapped: From later than To finds nothing.
    QString sql = QStringLiteral(" where KDRQ00 between :dfrom and :dto");
    v.insert(QStringLiteral("dfrom"), woDay(f.From));
    v.insert(QStringLiteral("dto"), woDay(f.To));
    // Column and parameter names are fixed here and go into the SQL text; what the user typed
    // travels as a bound value. Typing 12 binds %12% and finds 0123 as well.
    const struct {
        const char* column;
        const char* param;
        QString text;
    } contains[] = {{"GHH000", "ghh", f.RegistrationNo.trimmed()},
                    {"ICKH00", "ickh", f.Card.trimmed()},
                    {"CFLSH0", "cflsh", f.DocumentNo.trimmed()}};
    for (const auto& c : contains) {
        // A blank filter adds neither a condition nor a value, so the SQL and the map keep the
        // same set of parameters.
        if (c.text.isEmpty()) continue;
        sql += QStringLiteral(" and %1 like :%2 escape '\\'").arg(QLatin1String(c.column), QLatin1String(c.param));
        v.insert(QLatin1String(c.param), QStringLiteral("%") + EscapeLikeText(c.text) + QStringLiteral("%"));
    }
    if (!f.Name.trimmed().isEmpty()) {
        // the name shown (BRXM00) is the document's own, else the patient's: each half by its index
        sql += QStringLiteral(" and (DJXM00 like :brxm escape '\\' or (coalesce(trim(DJXM00), '') = '' and BRID00 = any"
                              " (array(select BRID00 from BM_BRXXB0 where BRXM00 like :brxm escape '\\'))))");
        // One value serves both places where :brxm stands in the condition.
        v.insert(QStringLiteral("brxm"), QStringLiteral("%") + EscapeLikeText(f.Name.trimmed()) + QStringLiteral("%"));
    }
    // "-1" and blank both mean no restriction. The department is bound as text, hence the cast to
    // integer in the condition.
    if (f.Department.trimmed() != QLatin1String("-1") && !f.Department.trimmed().isEmpty()) {
        sql += QStringLiteral(" and KDKSBH = cast(:ks as integer)");
        v.insert(QStringLiteral("ks"), f.Department.trimmed());
    }
    if (f.Hospital.trimmed() != QLatin1String("-1") && !f.Hospital.trimmed().isEmpty()) {
        sql += QStringLiteral(" and YYID00 = :yy");
        v.insert(QStringLiteral("yy"), f.Hospital.trimmed());
    }
    return sql;
}

QList<QVariantMap> writeOffSelect(const QString& sql, const QVariantMap& values) { return OrderDeskRows(sql, values); }

// The leading space is needed, as this is appended straight to the last condition. The order keeps
// a patient's rows, and within them a registration's, together.
const char kWriteOffOrder[] = " order by BRID00, GHH000, CFLSH0, CFMC00";

// Runs a write-off entry as a unit of its own: committed, or rolled back and the error passed on.
void writeOffUnit(StoredProc& p, const char* rollback) {
    // The commit is inside the try, so a failed commit is rolled back too. The rethrow tells the
    // caller that nothing was saved.
    try {
        dm().ExecProc(p);
        ExecSql(QStringLiteral("commit"));
    } catch (const EDatabaseError&) {
        ExecSql(QString::fromLatin1(rollback));
        throw;
    }
}

// " 12 ", "", "15" becomes "12,15", the form string_to_array splits again in the queries. Dropping
// blanks avoids empty elements in that array.
QString trimmedNumbers(const QStringList& nos) {
    QStringList out;
    for (const QString& n : nos)
        if (!n.trimmed().isEmpty()) out << n.trimmed();
    return out.join(QLatin1Char(','));
}

}  // namespace

// The general read behind this file's lists. Each key of values is the name of a parameter in the
// SQL, without the colon. A database error goes through to the caller.
QList<QVariantMap> OrderDeskRows(const QString& sql, const QVariantMap& values) {
    DbQuery q(&dm().DBHis);
    q.SetSql(sql);
    for (auto it = values.begin(); it != values.end(); ++it) q.Bind(it.key(), it.value());
    q.Open();
    return writeOffRows(q);
}

// Holding the module right narrows the view: the answer is false just for an operator who has it
// and whose YGXZ00 lacks a '5'. Without the right, or with the '5', it is true.
bool TWriteOffDesk::ListAllOrderStates(int operatorId, const QString& systemCode) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select case when exists (select 1 from XT_XTMK00 m join XT_ZBQX00 z on z.XTDM00 = m.XTDM00 and z.MKDM00 = m.MKDM00"
        " join VW_XT_YHZB00 g on g.ZBDM00 = z.ZBDM00"
        " where m.XTDM00 = :xt and m.MKDM00 = '4YJCX0' and m.BZ0000 <> '0' and g.YGBH00 = :op) then 1 else 0 end as HOLDS,"
        " case when exists (select 1 from BM_YGBM00 where YGBH00 = :op and strpos(coalesce(YGXZ00, ''), '5') > 0)"
        " then 1 else 0 end as KIND5"));
    q.Bind(QStringLiteral("xt"), systemCode);
    q.Bind(QStringLiteral("op"), operatorId);
    q.Open();
    // The select has no from clause of its own and so returns exactly one row, which is why no
    // test for an empty result is needed.
    const bool holds = q.FieldByName(QStringLiteral("HOLDS")).AsInteger() == 1;
    const bool kind5 = q.FieldByName(QStringLiteral("KIND5")).AsInteger() == 1;
    return !holds || kind5;
}

// Lists what still has something to write off: with SL0000 3 and CXSL00 1 a row appears, with 3
// and 3 it doesn't. A null CXSL00 also leaves the row out, as the comparison is then not true.
QList<QVariantMap> TWriteOffDesk::OpenList(const TWriteOffFilter& f, bool listAllOrderStates) {
    QVariantMap v;
    QString sql = QStringLiteral("select * from vw_SF_YJXMCX") + writeOffConditions(f, v) +
                  QStringLiteral(" and SL0000 > CXSL00 and SL0000 > 0 and CFZJE0 > 0 and CXBZ00 = 'Z'");
    // The narrower view drops rows that have both CFBZ00 '2' and ZT0000 of '3' or above; either
    // one alone doesn't hide a row.
    if (!listAllOrderStates) sql += QStringLiteral(" and (CFBZ00 <> '2' or ZT0000 < '3')");
    return writeOffSelect(sql + QLatin1String(kWriteOffOrder), v);
}

// originals picks the side of the write-off: rows whose CXBZ00 is no longer 'Z', or else the rows
// that carry another document's number in CXCFH0. coalesce treats a missing number like 0, meaning
// no such link.
QList<QVariantMap> TWriteOffDesk::WrittenOffList(const TWriteOffFilter& f, bool originals) {
    QVariantMap v;
    QString sql = QStringLiteral("select * from vw_SF_YJXMCX") + writeOffConditions(f, v);
    sql += originals ? QStringLiteral(" and CXBZ00 <> 'Z'") : QStringLiteral(" and coalesce(CXCFH0, 0) <> 0");
    return writeOffSelect(sql + QLatin1String(kWriteOffOrder), v);
}

QList<QVariantMap> TWriteOffDesk::DetailLines(const QString& documentNo, bool prescription) {
    QVariantMap v{{QStringLiteral("no"), documentNo.trimmed()}};
    QList<QVariantMap> rows = writeOffSelect(
        prescription ? QStringLiteral("select ZB0000, YPMCGG, XYYF00, YPZSL0, XMYFMC, BZ0000 from VW_YS_BSCFMX"
                                      " where CFLSH0 = :no order by ZB0000, CFID00")
                     : QStringLiteral("select YPMCGG, YPZSL0, BZ0000 from VW_YS_BSZLMX where CFLSH0 = :no order by ID0000"),
        v);
    // With no rows in the view, the lines are read from YF_MZCFMX instead, whatever prescription
    // says. The aliases repeat the prescription view's column names, with empty texts for the two
    // it can't supply, so callers can use the same keys.
    if (!rows.isEmpty()) return rows;
    return writeOffSelect(QStringLiteral("select m.ZB0000, m.YPMC00 as YPMCGG, m.ZJYFMC as XYYF00, m.ypzsl0 as YPZSL0,"
                                         " '' as XMYFMC, '' as BZ0000 from YF_MZCFMX m"
                                         " where m.CFLSH0 = cast(nullif(trim(:no), '') as numeric) order by m.CFID00"),
                          v);
}

// Pads on the right to 16 characters: "123" gets 13 spaces. A longer number is left whole, not
// cut.
QString TWriteOffDesk::PaddedNo(const QString& no) { return no.trimmed().leftJustified(16, QLatin1Char(' ')); }

// Returns the reason for a refusal, or an empty text when the reversal may go on. nullif turns a
// blank number into null, which matches no prescription, instead of a failed cast.
QString TWriteOffDesk::PrescriptionRefusal(const QString& paddedNo, const QString& checkMode) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select c.CFZT00, c.THBZ00, c.YPDLBH, c.ZYDJS0,"
        " case when exists (select 1 from YF_CFDL00 d where d.CFLSH0 = c.CFLSH0 and d.DYRQ00 is not null)"
        " then 1 else 0 end as PRINTED,"
        " case when exists (select 1 from YF_CFDL00 d where d.CFLSH0 = c.CFLSH0 and d.PHBZ00 > '0')"
        " then 1 else 0 end as QUEUED"
        " from YF_MZCF00 c where c.CFLSH0 = cast(nullif(trim(:no), '') as numeric)"));
    q.Bind(QStringLiteral("no"), paddedNo);
    q.Open();
    const QString notCharged = QStringLiteral("该处方不是收过费且未发药状态无法作冲销操作！");
    // A missing prescription gets the same answer as one in the wrong state. IsEmpty is tested
    // first, since there would be no field to read.
    if (q.IsEmpty() || q.FieldByName(QStringLiteral("CFZT00")).AsString() != QLatin1String("1")) return notCharged;
    const bool printed = q.FieldByName(QStringLiteral("PRINTED")).AsInteger() == 1;
    const bool queued = q.FieldByName(QStringLiteral("QUEUED")).AsInteger() == 1;
    const bool herbal = q.FieldByName(QStringLiteral("YPDLBH")).AsString().trimmed() == QLatin1String("2");
    const QString mode = checkMode.trimmed();
    // Mode "Y" refuses a printed prescription while THBZ00 is still "0"; any other THBZ00 lets it
    // pass this test.
    if (mode == QLatin1String("Y") && printed && q.FieldByName(QStringLiteral("THBZ00")).AsString() == QLatin1String("0"))
        return QStringLiteral("该处方未由药房退回，无法作冲销操作！");
    // Mode "M" checks each herbal prescription, "T" just those with ZYDJS0 above 0. In mode "T" a
    // queued herbal one with ZYDJS0 3 is refused, with 0 it passes. Under another mode this check
    // doesn't apply.
    const bool herbalChecked = herbal && (mode == QLatin1String("M") ||
                                          (mode == QLatin1String("T") && q.FieldByName(QStringLiteral("ZYDJS0")).AsInteger() > 0));
    if (herbalChecked && queued) return QStringLiteral("该中药处方已经打印，无法作冲销操作！");
    return {};
}

QString TWriteOffDesk::PrescriptionLineIds(const QString& paddedNo) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select m.CFID00 from YF_MZCF00 c join YF_MZCFMX m on m.CFLSH0 = c.CFLSH0"
                            " where c.CFLSH0 = cast(nullif(trim(:no), '') as numeric) order by m.CFID00"));
    q.Bind(QStringLiteral("no"), paddedNo);
    q.Open();
    QString ids;
    for (; !q.Eof(); q.Next()) ids += q.Field(0).AsString() + QLatin1Char('*');
    return ids;
}

// Returns the number the procedure hands back. It is read after the commit; on a database error
// writeOffUnit throws, so no number is returned for a reversal that was rolled back.
QString TWriteOffDesk::ReversePrescription(const QString& no, const QString& lineIds) {
    StoredProc p(QStringLiteral("SP_YS_CFTY"));
    p.In(QStringLiteral("P_CFLSH0"), no)
        .In(QStringLiteral("PS_CFID00"), lineIds)
        .In(QStringLiteral("P_CZYBH0"), LoginSession.OperatorId)
        .In(QStringLiteral("P_SFCP"), 0)
        .Out(QStringLiteral("P_OUT_CFLSH0"));
    writeOffUnit(p, "Rollback");
    return p.Text(QStringLiteral("P_OUT_CFLSH0"));
}

// What is left to write off, worked out in whole units so no rounding creeps in: 10 less 4
// proposes 6. If as much or more has been written off already, the result is a default Quantity,
// not a negative one.
Quantity TWriteOffDesk::ProposedQuantity(const QString& quantity, const QString& writtenOff) {
    const Quantity rest = Quantity::fromUnits(Quantity::parse(quantity).units() - Quantity::parse(writtenOff).units());
    return rest.units() > 0 ? rest : Quantity();
}

// Accepts a typed quantity above zero and up to the proposed one. With 10 ordered and 4 written
// off, 6 is accepted, while 7, 0 and unreadable text give nullopt.
std::optional<Quantity> TWriteOffDesk::AcceptedQuantity(const QString& typed, const QString& quantity,
                                                       const QString& writtenOff) {
    const std::optional<Quantity> q = Quantity::tryParse(typed.trimmed());
    if (!q || q->units() <= 0 || *q > ProposedQuantity(quantity, writtenOff)) return std::nullopt;
    return q;
}

// Takes the quantity as given and doesn't compare it with what is left; AcceptedQuantity holds
// that rule.
void TWriteOffDesk::WriteOffOrder(qint64 orderNo, Quantity quantity, bool directRefund, qint64 pricedItemId) {
    StoredProc p(QStringLiteral("SP_YJ_YWCX00"));
    p.In(QStringLiteral("PYJDJH0"), orderNo)
        .In(QStringLiteral("PCZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("PCZYKS0"), LoginSession.DeptId)
        .In(QStringLiteral("PSFZJTF"), directRefund ? QStringLiteral("Y") : QStringLiteral("N"))
        .In(QStringLiteral("PCXSL00"), quantity.toString());
    // Without a positive id the parameter isn't passed at all, rather than sent as 0.
    if (pricedItemId > 0) p.In(QStringLiteral("PMXXMID"), pricedItemId);
    writeOffUnit(p, "rollback");
}

// Expects the number of the write-off, not of the original order, though it goes into the
// parameter of the same name that WriteOffOrder fills with the order number.
void TWriteOffDesk::UndoOrderWriteOff(qint64 writeOffNo) {
    StoredProc p(QStringLiteral("SP_YJ_CXCX00_BFCX00"));
    p.In(QStringLiteral("PYJDJH0"), writeOffNo)
        .In(QStringLiteral("PCZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("PCZYKS0"), LoginSession.DeptId);
    writeOffUnit(p, "rollback");
}

// The inner join leaves out a priced line whose SFXMID has no entry in BM_YYSFXM, so the names in
// the result are always backed by that table.
QList<QVariantMap> TWriteOffDesk::PricedItems(qint64 orderNo) {
    return writeOffSelect(
        QStringLiteral("select j.ID0000, j.YJDJH0, j.YJFZH0, j.SFXMID, i.XMMC00, i.SFJE00, j.JJJE00, j.SFCS00, j.SL0000,"
                       " j.CXSL00, j.SFXX00, j.SFSX00, j.GFJE00, j.ZFJE00, j.JZJE00, j.YBBZ00, j.GDBZ00, j.FJFYBZ, j.GJBM00,"
                       " j.SFLB00, j.MXID00"
                       " from YJ_YWJJ00 j join BM_YYSFXM i on i.SFXMID = j.SFXMID where j.YJDJH0 = :no order by j.ID0000"),
        {{QStringLiteral("no"), orderNo}});
}

// Checks badge, password and right in that order and stops at the first failure, so the verdict
// names the earliest problem. The badge is compared in upper case on both sides.
TApproverVerdict TWriteOffDesk::CheckApprover(const QString& badgeText, const QString& passwordText,
                                              const QString& systemCode) {
    const QString typed = badgeText.trimmed();
    if (typed.isEmpty()) return TApproverVerdict::BlankBadge;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select YGBH00 from BM_YGBM00 where upper(XKH000) = :badge"));
    q.Bind(QStringLiteral("badge"), typed.toUpper());
    q.Open();
    if (q.IsEmpty()) return TApproverVerdict::UnknownBadge;
    const int employee = q.Field(0).AsInteger();
    // The employee number is copied before this, because the query object is closed here and used
    // again for the right.
    q.Close();
    // The password check must return the same employee the badge led to; any other number counts
    // as a wrong password.
    if (VerifyUserPassword(dm().qryCmd, systemCode, typed, passwordText.trimmed()) != employee)
        return TApproverVerdict::WrongPassword;
    // The right comes through groups: one group of the employee holding the module is enough,
    // provided the module's BZ0000 isn't '0'.
    q.SetSql(QStringLiteral("select 1 from XT_XTMK00 m join XT_ZBQX00 z on z.XTDM00 = m.XTDM00 and z.MKDM00 = m.MKDM00"
                            " join VW_XT_YHZB00 g on g.ZBDM00 = z.ZBDM00"
                            " where m.XTDM00 = :xt and m.MKDM00 = '4XMCY' and m.BZ0000 <> '0' and g.YGBH00 = :yg"));
    q.Bind(QStringLiteral("xt"), systemCode);
    q.Bind(QStringLiteral("yg"), employee);
    q.Open();
    return q.IsEmpty() ? TApproverVerdict::NoRight : TApproverVerdict::Approved;
}

// The switch has no default, so a compiler can warn when a new verdict gets no text. Approved has
// nothing to report and gives an empty one.
QString TWriteOffDesk::VerdictText(TApproverVerdict v) {
    switch (v) {
    case TApproverVerdict::BlankBadge:
        return QStringLiteral("请输入用户名（胸卡号）！");
    case TApproverVerdict::UnknownBadge:
        return QStringLiteral("胸卡号错误，请重新输入");
    case TApproverVerdict::WrongPassword:
        return QStringLiteral("密码错误!");
    case TApproverVerdict::NoRight:
        return QStringLiteral("身份核对错误，请确认是否有权限冲销");
    case TApproverVerdict::Approved:
        break;
    }
    return {};
}

bool TWriteOffDesk::SlipTemplateExists(const QString& id, const QString& systemCode) {
    const QString t = id.trimmed();
    // The cast in the query fails on anything but a number in integer range. Nine digits reach at
    // most 999999999, below the limit of 2147483647. The blank test is needed because all_of is
    // true for an empty text.
    if (t.isEmpty() || t.size() > 9 || !std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); })) return false;
    return !writeOffSelect(QStringLiteral("select 1 from t_ctltemp where f_sysid = :sys and f_tempid = cast(:id as integer)"),
                           {{QStringLiteral("sys"), systemCode}, {QStringLiteral("id"), t}})
                .isEmpty();
}

// Returns a query for the caller to run, not rows. If documents point to this number through
// CXCFH0, the slip shows those; otherwise it shows the document itself.
TWriteOffQuery TWriteOffDesk::SlipAfterWriteOff(const QString& reg, const QString& no) {
    TWriteOffQuery out;
    // Both possible queries and the probe use the same two parameters, so one map fits whichever
    // is chosen.
    out.Values = {{QStringLiteral("ghh"), reg.trimmed()}, {QStringLiteral("no"), no.trimmed()}};
    const bool reversals = !writeOffSelect(QStringLiteral("select 1 from vw_SF_YJXMCX where GHH000 = :ghh"
                                                          " and trim(cast(CXCFH0 as text)) = :no limit 1"),
                                           out.Values)
                                .isEmpty();
    out.Sql = reversals ? QStringLiteral("select * from vw_SF_YJXMCX where GHH000 = :ghh and trim(cast(CXCFH0 as text)) = :no"
                                         " order by KDRQ00, KDRQSJ, CFLSH0")
                        : QStringLiteral("select * from vw_SF_YJXMCX where GHH000 = :ghh and trim(CFLSH0) = :no");
    return out;
}

// Takes just the listed documents' rows with a negative quantity or amount. The two days may come
// in either order, since the smaller becomes the start.
TWriteOffQuery TWriteOffDesk::SlipOfDocuments(const QStringList& nos, const QDate& a, const QDate& b) {
    TWriteOffQuery out;
    out.Sql = QStringLiteral("select * from vw_SF_YJXMCX where trim(CFLSH0) = any (string_to_array(:nos, ','))"
                             " and (SL0000 < 0 or CFZJE0 < 0) and KDRQ00 between :dfrom and :dto"
                             " order by KDRQ00, KDRQSJ, CFLSH0");
    out.Values = {{QStringLiteral("nos"), trimmedNumbers(nos)},
                  {QStringLiteral("dfrom"), woDay(qMin(a, b))},
                  {QStringLiteral("dto"), woDay(qMax(a, b))}};
    return out;
}

// Like SlipOfDocuments but without the test for negative rows, so the charges come along with the
// reversals, and run at once instead of returned as a query.
QList<QVariantMap> TWriteOffDesk::DeclarationRows(const QStringList& nos, const QDate& a, const QDate& b) {
    return writeOffSelect(QStringLiteral("select * from vw_SF_YJXMCX where trim(CFLSH0) = any (string_to_array(:nos, ','))"
                                         " and KDRQ00 between :dfrom and :dto order by KDRQ00, KDRQSJ, CFLSH0"),
                          {{QStringLiteral("nos"), trimmedNumbers(nos)},
                           {QStringLiteral("dfrom"), woDay(qMin(a, b))},
                           {QStringLiteral("dto"), woDay(qMax(a, b))}});
}
