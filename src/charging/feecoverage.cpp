/*
 * Turns what the cashier picks or types about a visit's coverage into checked values and applies
 * them to the fee grid or to whole documents on the server. The parsers, the limit check and the
 * message builder touch neither grid nor database, while the two row functions edit the caller's
 * model in place and move its CurrentRow on the way. Both repricing calls go through asOneUnit,
 * which ends with a commit or a rollback on the connection, so the caller must not have other
 * unsaved work pending there.
 */
#include "charging/feecoverage.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/text/money.h"

#include <QRegularExpression>

#include <algorithm>

namespace FeeCoverage {

QString CategoryChoice::Text() const { return QStringLiteral("(") + patientCategory + QStringLiteral(")") + insuranceName; }

// QStringList::value gives an empty string past the end, so a list of two values yields a choice
// whose other five fields are empty rather than an error.
std::optional<CategoryChoice> ChoiceFromValues(const QStringList& values) {
    if (values.size() < 2) return std::nullopt;
    CategoryChoice c;
    c.patientCategory = values.value(0).trimmed();
    c.insuranceName = values.value(1).trimmed();
    c.feeClassName = values.value(2).trimmed();
    c.feeClassNo = values.value(3).trimmed();
    c.centreKind = values.value(4).trimmed();
    c.insuranceKind = values.value(5).trimmed();
    c.patientKind = values.value(6).trimmed();
    return c;
}

int RecordedChanges(qint64 patientId) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select count(*) from SF_JSFBXG where BRID00 = cast(:id as numeric)"));
    q.Bind(QStringLiteral("id"), patientId);
    q.Open();
    return q.IsEmpty() ? 0 : q.Field(0).AsInteger();
}

// The refusal is tested before the warning, since a count can meet both. With limit 5, recorded 3
// warns about the 4th change and recorded 5 refuses the 6th. With limit 0 nothing is refused, but
// the warning still starts at the 4th change.
LimitCheck CheckChangeLimit(int recorded, int limit) {
    const QString nth = QString::number(recorded + 1);
    if (limit > 0 && recorded >= limit)
        return {LimitVerdict::Refuse, QStringLiteral("该病人修改“投保类别”次数") + nth + QStringLiteral("已经超过了限制次数") +
                                          QString::number(limit) + u'\r' + QStringLiteral("不允许再修改")};
    if (recorded > 2) return {LimitVerdict::Warn, QStringLiteral("该病人修改“投保类别”次数已经达到了") + nth + QStringLiteral("次")};
    return {};
}

// The order and any duplicates are kept. The split is at the ASCII comma, so a full-width comma
// stays inside its reason.
QStringList ReasonsOffered(const QString& remark) {
    QStringList r;
    for (const QString& part : remark.split(u','))
        if (!part.trimmed().isEmpty()) r << part.trimmed();
    return r;
}

// Works on the text, so no rounding can hide a digit. ".50" becomes 0.5 and "1.000" counts as 1;
// "1.2" is AboveOne, "0.12345" and "-0.1" are Invalid, and "-0" passes as zero.
RatioParse ParseRatio(const QString& typed) {
    const QString t = typed.trimmed();
    if (t.isEmpty()) return {};
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = plain.match(t);
    // The pattern also matches a lone sign or a lone point, so at least one digit is required
    // here.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return {RatioInput::Invalid, {}};
    QString whole = m.captured(2);
    while (whole.size() > 1 && whole.startsWith(u'0')) whole.remove(0, 1);
    QString frac = m.captured(3);
    while (frac.endsWith(u'0')) frac.chop(1);
    const bool zero = (whole.isEmpty() || whole == u"0") && frac.isEmpty();
    if (m.captured(1) == u"-" && !zero) return {RatioInput::Invalid, {}};
    // Leading and trailing zeros are gone by now, so two digits mean ten or more, and any fraction
    // left after "1" really exceeds 1.
    if (whole.size() > 1 || whole > QLatin1String("1") || (whole == u"1" && !frac.isEmpty())) return {RatioInput::AboveOne, {}};
    if (frac.size() > 4) return {RatioInput::Invalid, {}};
    const auto q = Quantity::tryParse((whole.isEmpty() ? QStringLiteral("0") : whole) + u'.' + (frac.isEmpty() ? QStringLiteral("0") : frac));
    if (!q) return {RatioInput::Invalid, {}};
    return {RatioInput::Valid, q->toString()};
}

// A line already at 1 keeps its ratio and is left out of the count, but it is split again like the
// others. The ratio goes in as given, so it should be the text ParseRatio returned.
int ApplyRatioToAllLines(FeeEntryModel& m, const QString& ratio) {
    const int keepRow = m.CurrentRow;
    int changed = 0;
    for (int r = 1; r <= m.rows.LastRow(); ++r) {
        if (!m.rows.InUse(r) || m.rows.Cell(FeeCol::DocNo, r).trimmed() == kRegFeeOnAccount) continue;
        const auto own = Quantity::tryParse(m.rows.Cell(FeeCol::RatioCopy, r));
        // The blank test keeps an empty cell from counting as full self-pay, whatever tryParse
        // makes of it.
        const bool fullSelfPay = !m.rows.Cell(FeeCol::RatioCopy, r).trimmed().isEmpty() && own && *own == Quantity::of(1);
        if (!fullSelfPay) {
            m.rows.SetCell(FeeCol::RatioCopy, r, ratio);
            m.rows.SetHidden(FeeHid::Ratio, r, ratio);
            ++changed;
        }
        // SplitRowAmount takes no row number, so the line has to be made current first; the
        // cashier's own row is put back after the loop.
        m.CurrentRow = r;
        m.SplitRowAmount();
    }
    m.CurrentRow = keepRow;
    m.PriceRow();
    return changed;
}

RemovedRows RemoveImportedRows(FeeEntryModel& m) {
    RemovedRows out;
    // Runs from the bottom up, so a deletion cannot shift a row that is still to be visited.
    for (int r = m.rows.LastRow(); r >= 1; --r) {
        const QString kind = m.rows.Hidden(FeeHid::DocKind, r).trimmed();
        // Kind "0" is a prescription row and "1" an order row; rows of another kind stay in the
        // grid.
        if (kind != u"0" && kind != u"1") continue;
        (kind == u"0" ? out.prescriptionRows : out.orderRows) += 1;
        m.DeleteGridRow(r);
    }
    m.CurrentRow = std::clamp(m.CurrentRow, 1, m.rows.LastRow());
    return out;
}

QString RefillMessage(const QString& lead, const RemovedRows& removed, bool straightQuotes) {
    const QString rx = straightQuotes ? QStringLiteral("\"处方单\"") : QStringLiteral("“处方单”");
    const QString orders = straightQuotes ? QStringLiteral("\"医技单\"") : QStringLiteral("“医技单”");
    QString words;
    if (removed.prescriptionRows > 0 && removed.orderRows > 0) words = rx + QStringLiteral("以及") + orders;
    else if (removed.prescriptionRows > 0) words = rx;
    else if (removed.orderRows > 0) words = orders;
    return lead + words + QStringLiteral("后再进行费用登记!");
}

namespace {

// Runs the press's calls as one unit: commit when `calls` passed, else roll back first.
RepriceOutcome asOneUnit(const std::function<RepriceOutcome()>& calls) {
    // The commit lies inside the try, so a commit that fails is reported and rolled back like a
    // failed call.
    RepriceOutcome o;
    try {
        o = calls();
        if (o.ok) {
            ExecSql(QStringLiteral("commit"));
            return o;
        }
    } catch (const EDatabaseError& e) {
        o.ok = false;
        o.message = e.message();
        o.detail = e.fields().detail;
    }
    RollBackQuietly();
    return o;
}

StoredProc& withLockHolder(StoredProc& p, const RepriceInput& in) {
    return p.In(QStringLiteral("AD_SDRZH0"), in.lockHolderLog).In(QStringLiteral("AD_SDCKID"), in.lockHolderWindow);
}

}  // namespace

RepriceOutcome RepriceByDisease(const FeeEntryModel& m, const RepriceInput& in) {
    return asOneUnit([&] {
        RepriceOutcome o;
        // Slot 0 is skipped because it holds no document number.
        for (int i = 1; i <= 600 && i < m.DocumentSlots.size(); ++i) {
            const QString doc = m.DocumentSlots[i].trimmed();
            if (doc.isEmpty() || doc == u"0") continue;
            StoredProc p(QStringLiteral("SP_SF_YJCF00_YHDJCL"));
            p.In(QStringLiteral("AS_BZMC00"), in.diseaseName)
                .In(QStringLiteral("AS_YJCFH0"), doc)
                .In(QStringLiteral("AS_BZ0000"), i <= 300 ? QStringLiteral("0") : QStringLiteral("1"))
                .In(QStringLiteral("AD_CZY000"), in.operatorId)
                .In(QStringLiteral("AD_KDKS00"), in.deptId)
                .In(QStringLiteral("AD_KDYS00"), in.doctorId)
                .In(QStringLiteral("AD_FBBH00"), in.feeClassNo)
                .In(QStringLiteral("AS_YBLB00"), in.insuranceKind)
                .In(QStringLiteral("AS_YBZXLB"), in.centreKind)
                .Messages();
            withLockHolder(p, in);
            dm().ExecProc(p);
            // The first failing document ends the loop, and the rollback in asOneUnit also undoes
            // the documents repriced before it.
            if (p.Failed()) return RepriceOutcome{false, p.YHMSG0(), p.SYSMSG()};
        }
        return o;
    });
}

RepriceOutcome ApplyPovertyRules(const RepriceInput& in) {
    return asOneUnit([&] {
        StoredProc p(QStringLiteral("SP_SF_YJD000_TKTSCL"));
        p.In(QStringLiteral("AS_BRID00"), QString::number(in.patientId))
            .In(QStringLiteral("AD_CZY000"), in.operatorId)
            .In(QStringLiteral("AS_CZYXM0"), in.operatorName)
            .In(QStringLiteral("AS_FBMC00"), in.feeClassName)
            .Messages();
        withLockHolder(p, in);
        dm().ExecProc(p);
        if (p.Failed()) return RepriceOutcome{false, p.YHMSG0(), p.SYSMSG()};
        return RepriceOutcome{};
    });
}

}  // namespace FeeCoverage
