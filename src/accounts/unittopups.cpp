/*
 * Lists the members of a unit with their year's sums, books top-ups or voids balances for the
 * selected ones in one batch, and looks up one person's top-up history. List fills members_, and
 * the later steps depend on it: batch sends the ids selected there, and updateMembers reads the
 * unit from it. The free functions check typed input and button rights without touching the
 * database. Writing calls commit or roll back themselves and report failure in their result, while
 * Units, List and History let a database error through to the caller.
 */
#include "accounts/unittopups.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/dbquery.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"

#include <QRegularExpression>

// An empty result means the text is accepted. Blank passes because the year limits are optional,
// and " 1985 " passes after trimming, but "19855" and "-5" do not. List converts the same text
// with toInt, which would turn other text into 0, so check here first.
QString UnitBirthYearError(const QString& text, bool second) {
    static const QRegularExpression kYear(QStringLiteral("^[0-9]{1,4}$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || kYear.match(t).hasMatch()) return {};
    return second ? QStringLiteral("请输入合法年份!") : QStringLiteral("请输入合法年份");
}

bool UnitYearIsCurrent(const QString& yearText, const QString& currentYear) { return yearText == currentYear; }

// Looser than UnitAmountError: "1e3" and "12.345" count as numbers here but are refused there.
bool UnitAmountIsNumber(const QString& text) {
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

// Returns the message to show, or empty when the amount can be used. A minus sign is allowed, with
// up to eight digits before the point and two after: "-50.25" passes, "12.345" and "1." do not.
// The caller's amount stays untouched if the pattern fails, but is already overwritten with zero
// when the zero message comes back.
QString UnitAmountError(const QString& text, Money& amount) {
    static const QRegularExpression kAmount(QStringLiteral("^-?[0-9]{1,8}(\\.[0-9]{1,2})?$"));
    const QString t = text.trimmed();
    if (!kAmount.match(t).hasMatch()) return QStringLiteral("请输入正确的充值额!");
    amount = Money::parse(t);
    if (amount.isZero()) return QStringLiteral("充值额不能为零!");
    return {};
}

// On an unrestricted site the codes are not looked at. Otherwise one character 5 anywhere in the
// text is enough, so "135" passes and an empty text does not.
bool UnitActionsAllowed(bool restrictedSite, const QString& staffCodes) {
    return !restrictedSite || staffCodes.contains(u'5');
}

bool TUnitTopUps::RestrictedSite() {
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select case when kv_unit_topup_restricted() then 1 else 0 end"));
        q.Open();
        return !q.IsEmpty() && q.Field(0).AsInteger() == 1;
    } catch (const EDatabaseError&) {
        // unknown: the desk hides the buttons; the server checks the batch anyway
        RollBackQuietly();
        return true;
    }
}

// An unknown operator and a failed query both give an empty text, which UnitActionsAllowed refuses
// on a restricted site.
QString TUnitTopUps::OperatorStaffCodes() {
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select YGXZ00 from BM_YGBM00 where YGBH00 = :op"));
        q.Bind(QStringLiteral("op"), LoginSession.OperatorId);
        q.Open();
        return q.IsEmpty() ? QString() : q.Field(0).AsString();
    } catch (const EDatabaseError&) {
        RollBackQuietly();
        return {};
    }
}

QList<TUnitChoice> TUnitTopUps::Units() {
    QList<TUnitChoice> out;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select DWID00, DWBH00, DWMC00 from BM_TYDWB0 where SFYX00 = 'Y' order by DWBH00"));
    q.Open();
    for (; !q.Eof(); q.Next()) out.append({q.Field(0).AsInteger(), q.Field(1).AsString(), q.Field(2).AsString()});
    return out;
}

bool TUnitTopUps::List(const TUnitFilter& f) {
    // Cleared before the query runs, so a failure leaves an empty list, not the previous unit's
    // members. The left joins with coalesce keep members who have no sums in the chosen year and
    // show them with 0.
    members_.clear();
    // one query: the members with their year's sums from the grouped views
    QString sql = QStringLiteral(
        "select m.ICKH00, m.BRXM00, m.BRCSRQ, coalesce(c.JFJE00, 0), coalesce(y.HJJE00, 0), m.ZZYE00, m.DWMC00,"
        " m.BRID00, m.TYDWID from vw_sf_dwjkbrxx m"
        " left join vw_sf_ndczje c on c.BRID00 = m.BRID00 and c.NF0000 = :year"
        " left join vw_sf_ndfyje y on y.BRID00 = m.BRID00 and y.NF0000 = :year"
        " where m.TYDWID = :unit and m.SFYX00 = 'Y'");
    // The birth years filter only as a pair; with one end blank the other is ignored.
    const bool years = !f.fromBirthYear.trimmed().isEmpty() && !f.toBirthYear.trimmed().isEmpty();
    if (years) sql += QStringLiteral(" and m.CSNF00 between :from and :to");
    if (!f.card.trimmed().isEmpty()) sql += QStringLiteral(" and m.ICKH00 = :card");
    if (!f.name.trimmed().isEmpty()) sql += QStringLiteral(" and m.BRXM00 = :name");
    sql += QStringLiteral(" order by m.ICKH00, m.BRID00");
    DbQuery q(&dm().DBHis);
    q.SetSql(sql);
    q.Bind(QStringLiteral("year"), f.year.trimmed());
    q.Bind(QStringLiteral("unit"), f.unitId);
    // Each optional value is bound under the same condition that added its placeholder to the SQL,
    // so the two sets of tests must change together.
    if (years) {
        q.Bind(QStringLiteral("from"), f.fromBirthYear.trimmed().toInt());
        q.Bind(QStringLiteral("to"), f.toBirthYear.trimmed().toInt());
    }
    if (!f.card.trimmed().isEmpty()) q.Bind(QStringLiteral("card"), f.card.trimmed());
    if (!f.name.trimmed().isEmpty()) q.Bind(QStringLiteral("name"), f.name.trimmed());
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TUnitMember m;
        m.card = q.Field(0).AsString();
        m.name = q.Field(1).AsString();
        m.birthDate = q.Field(2).AsString();
        m.topUps = Money::fromDbText(q.Field(3).AsString());
        m.fees = Money::fromDbText(q.Field(4).AsString());
        m.balance = Money::fromDbText(q.Field(5).AsString());
        m.unitName = q.Field(6).AsString();
        m.patientId = q.Field(7).AsString().toLongLong();
        m.unitId = q.Field(8).AsInteger();
        members_.append(m);
    }
    return true;
}

QList<qint64> TUnitTopUps::SelectedIds() const {
    QList<qint64> out;
    for (const TUnitMember& m : members_)
        if (m.selected) out.append(m.patientId);
    return out;
}

namespace unittopups {
// Gives for example "12,40,7". Only digits, minus signs and commas can occur, which is what the
// numeric[] cast in updateMembers needs.
QString idList(const QList<qint64>& ids) {
    QStringList parts;
    for (qint64 id : ids) parts << QString::number(id);
    return parts.join(u',');
}
}  // namespace unittopups

using unittopups::idList;

TUnitBatchOutcome TUnitTopUps::TopUp(int unitId, const Money& amount) { return batch(QStringLiteral("0"), unitId, amount); }

TUnitBatchOutcome TUnitTopUps::VoidBalances(int unitId) { return batch(QStringLiteral("1"), unitId, Money()); }

// Shared by TopUp (kind "0") and VoidBalances (kind "1", with a default Money). The outcome has
// three forms: done with counts and failures, a refusal by the procedure, or dbError from an
// exception; done is set only after the commit went through.
TUnitBatchOutcome TUnitTopUps::batch(const QString& kind, int unitId, const Money& amount) {
    TUnitBatchOutcome out;
    StoredProc p(QStringLiteral("SP_SF_DWJK00_BATCH"));
    p.In("AS_CZLX00", kind)
        .In("AD_TYDWID", unitId)
        .In("AS_BRIDLIST", idList(SelectedIds()))
        .In("AD_JE0000", amount.toDbText())
        .In("AD_CZY000", LoginSession.OperatorId)
        .In("AS_CZYXM0", LoginSession.OperatorName)
        .Out("AD_CGRS00")
        .Out("AD_TGRS00")
        .Out("AS_SBLIST")
        .Messages();
    try {
        dm().ExecProc(p);
        // A refusal comes back as a normal return, not an exception, so it needs its own rollback
        // before the messages are handed on.
        if (p.Failed()) {
            ExecSql(QStringLiteral("RollBack"));
            out.refusal = p.YHMSG0();
            out.refusalDetail = p.SYSMSG();
            return out;
        }
        ExecSql(QStringLiteral("commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        out.dbError = e.message();
        return out;
    }
    out.done = true;
    out.booked = p.Value("AD_CGRS00").toInt();
    out.skipped = p.Value("AD_TGRS00").toInt();
    // the server books in patient-id order; the members left out are told in the list's order
    const QStringList lines = p.Text("AS_SBLIST").split(u'\n', Qt::SkipEmptyParts);
    // Each line holds tab-separated fields with the patient id first. Looping over members_ on the
    // outside gives the list's order; a line whose id is not listed is dropped, and missing fields
    // become empty texts.
    for (const TUnitMember& m : members_) {
        for (const QString& line : lines) {
            const QStringList f = line.split(u'\t');
            if (f.value(0).toLongLong() == m.patientId) out.failures.append({m.patientId, m.name, f.value(1), f.value(2)});
        }
    }
    return out;
}

// The sql passed in must be an update without a where clause, since one is appended here. True
// means the statement was committed, not that every id was changed: a member who has left the unit
// is passed over silently.
bool TUnitTopUps::updateMembers(const QString& sql, const QList<qint64>& ids) {
    // only those still members of the unit they were listed in: another desk may have moved one since
    qint64 unit = 0;
    // List loads a single unit at a time, so whichever match comes last gives the same unit.
    for (const TUnitMember& m : members_)
        if (ids.contains(m.patientId)) unit = m.unitId;
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(sql + QStringLiteral(" where BRID00 = any (string_to_array(:ids, ',')::numeric[]) and TYDWID = :unit"));
        q.Bind(QStringLiteral("ids"), idList(ids));
        q.Bind(QStringLiteral("unit"), unit);
        q.ExecSQL();
        ExecSql(QStringLiteral("commit"));
        return true;
    } catch (const EDatabaseError&) {
        RollBackQuietly();
        return false;
    }
}

// Neither this nor MoveOut alters members_, so List must run again to show the result.
bool TUnitTopUps::SetInvalid(const QList<qint64>& ids) {
    return updateMembers(QStringLiteral("update BM_BRXXB0 set SFYX00 = 'N'"), ids);
}

bool TUnitTopUps::MoveOut(const QList<qint64>& ids) {
    return updateMembers(QStringLiteral("update BM_BRXXB0 set TYDWID = null, TYDWMC = null"), ids);
}

// Returns an error text, or empty on success even if the year has no rows. A card number takes
// precedence, and the name is then ignored.
QString TUnitTopUps::History(const QString& year, const QString& card, const QString& name, QList<TUnitHistoryRow>& rows) {
    rows.clear();
    if (card.trimmed().isEmpty() && name.trimmed().isEmpty()) return QStringLiteral("请输入卡号或姓名!");
    DbQuery q(&dm().DBHis);
    if (!card.trimmed().isEmpty()) {
        // False sorts before true, so a row with ZT0000 '1' wins over the others, and the lowest
        // BRID00 decides between equals.
        q.SetSql(QStringLiteral("select BRID00 from IC_YHXX00 where ICKH00 = :card order by ZT0000 <> '1', BRID00 limit 1"));
        q.Bind(QStringLiteral("card"), card.trimmed());
    } else {
        q.SetSql(QStringLiteral("select BRID00 from BM_BRXXB0 where BRXM00 = :name order by BRID00 limit 1"));
        q.Bind(QStringLiteral("name"), name.trimmed());
    }
    q.Open();
    if (q.IsEmpty() || q.Field(0).IsNull()) return QStringLiteral("请输入卡号或姓名不正确!");
    const QString patient = q.Field(0).AsString();
    q.Close();
    // JFRQ00 is compared as text by its beginning, so year "2024" matches every value starting
    // with those four characters.
    q.SetSql(QStringLiteral("select ICKH00, BRXM00, JFRQ00, JFJE00 from vw_sf_dwbrjkmx"
                            " where BRID00 = :id and starts_with(JFRQ00, :year) order by JFRQ00, DJH000"));
    q.Bind(QStringLiteral("id"), patient.toLongLong());
    q.Bind(QStringLiteral("year"), year.trimmed());
    q.Open();
    for (; !q.Eof(); q.Next())
        rows.append({q.Field(0).AsString(), q.Field(1).AsString(), q.Field(2).AsString(), Money::fromDbText(q.Field(3).AsString())});
    return {};
}
