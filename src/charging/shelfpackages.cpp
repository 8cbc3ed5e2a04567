/*
 * Turns one prescription line of a prepared package into priced component rows, and counts how
 * many rows such packages add to a grid. Both entry points begin with the shelf code lookup, and
 * an empty code means the line stays as it is. Read then takes the conversion figures of the line
 * and the head, derives one ratio from them, and applies it to each component row. All arithmetic
 * is done on integer Money units in 128 bits, written out as decimal text and rounded once per
 * stored value, so no binary fraction enters a price.
 */
#include "charging/shelfpackages.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/text/numbers.h"
#include "insurance/lookups.h"

namespace {

// numerator / denominator (at 10^scale) as a decimal text of `scale` decimals, cut not rounded:
// the rounding to the digits the desk keeps is RoundToDigits's, from all the decimals.
QString spQuotient(__int128 numerator, __int128 denominator, int scale) {
    // The sign is moved to the numerator, so the digit loop works on non-negative values only. The
    // denominator must not be 0; Read refuses zero factors before it calls here.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const bool negative = numerator < 0;
    if (negative) numerator = -numerator;
    __int128 whole = numerator / denominator, rest = numerator % denominator;
    QString digits;
    // Long division by hand: rest stays below the denominator, so rest * 10 / denominator is one
    // digit. 10000 / 30000 at scale 4 gives "0.3333".
    for (int i = 0; i < scale; ++i) {
        rest *= 10;
        digits += QChar(u'0' + int(rest / denominator));
        rest %= denominator;
    }
    // The whole part is built from its lowest digit upwards; 0 would yield no digit at all and so
    // gets its own text.
    QString w;
    if (whole == 0) w = QStringLiteral("0");
    while (whole > 0) {
        w.prepend(QChar(u'0' + int(whole % 10)));
        whole /= 10;
    }
    return (negative ? QStringLiteral("-") : QString()) + w + u'.' + digits;
}

constexpr __int128 kUnit = Money::kScale;  // 4 decimals

Money spMoney(const DbQuery& q, int field) { return Money::parse(q.Field(field).AsString().trimmed()); }

}  // namespace

namespace shelfpackages {

bool Read(const QString& kind, const QString& drugId, const QString& pharmacyDept, const QString& lineId,
          const QString& lineQuantity, int roundMode, TShelfPackage& out) {
    // Cleared first, so a false return never leaves the package of an earlier line in out.
    out = TShelfPackage();
    const QString shelf = GetDrugShelfCode(kind, drugId, pharmacyDept).trimmed();
    if (shelf.isEmpty()) return false;
    out.shelfCode = shelf;
    DbQuery q(&dm().DBHis);
    // The head is read in a subselect, so a line whose head is not found still gives a row; an
    // empty result therefore means that the line itself is gone.
    q.SetSql(QStringLiteral("select m.ZHL000, d.K2J000, (select h.SL0000 from YF_YPCF00 h where h.YFBMBH = cast(:dept as integer)"
                            " and h.GZBH00 = :g and h.YPNM00 = cast(:drug as numeric) and h.FLAG00 = '1' and h.SFSCYB = '1')"
                            " from YF_MZCFMX m join BM_YD0000 d on d.YPNM00 = m.YPNM00 where m.CFID00 = cast(:id as numeric)"));
    q.Bind(QStringLiteral("dept"), pharmacyDept.trimmed().toLongLong());
    q.Bind(QStringLiteral("g"), shelf);
    q.Bind(QStringLiteral("drug"), drugId.trimmed().toLongLong());
    q.Bind(QStringLiteral("id"), lineId.trimmed().toLongLong());
    q.Open();
    if (q.IsEmpty()) throw EDatabaseError(QStringLiteral("处方明细%1不存在").arg(lineId.trimmed()));
    const Money perUnit = spMoney(q, 0), factor = spMoney(q, 1);
    out.packageQuantity = spMoney(q, 2);
    q.Close();
    // a package of nothing, or a line converted to nothing, would send every component as 0
    if (factor.isZero() || out.packageQuantity.isZero() || perUnit.isZero())
        throw EDatabaseError(QStringLiteral("协定处方%1的数量或换算系数为0").arg(shelf));
    // Both operands carry the same scale, which cancels: 12 over 24 arrives as 0.500000000000
    // before rounding.
    out.ratio = RoundToDigits(roundMode, 4, spQuotient(perUnit.units(), factor.units(), 12));
    const Money lineQty = Money::fromDouble(ParseFloatOrZero(lineQuantity));
    // A component's own LSJ000 goes before the one in the drug table, which is used only where the
    // component has none.
    q.SetSql(QStringLiteral("select c.SL0000, d.K2J000, d.YPBM00, d.YPMC00, d.YPGG00, coalesce(c.LSJ000, d.LSJ000), c.YPNM00"
                            " from YF_YPCF00 c join BM_YD0000 d on d.YPNM00 = c.YPNM00"
                            " where c.YFBMBH = cast(:dept as integer) and c.GZBH00 = :g and c.FLAG00 = '0' order by c.YPNM00"));
    q.Bind(QStringLiteral("dept"), pharmacyDept.trimmed().toLongLong());
    q.Bind(QStringLiteral("g"), shelf);
    for (q.Open(); !q.Eof(); q.Next()) {
        const Money k2j = spMoney(q, 1);
        // Thrown in mid-loop, when out may already hold earlier components; after an exception out
        // must not be used.
        if (k2j.isZero()) throw EDatabaseError(QStringLiteral("药品%1的换算系数为0").arg(q.Field(2).AsString().trimmed()));
        TShelfComponent c;
        c.drugId = q.Field(6).AsString().trimmed();
        c.code = q.Field(2).AsString().trimmed();
        c.name = q.Field(3).AsString().trimmed();
        c.spec = q.Field(4).AsString().trimmed();
        c.price = RoundToDigits(roundMode, 4, spQuotient(spMoney(q, 5).units(), k2j.units(), 12));
        // SL0000 × (quantity × K2J000 × R) ÷ P, every factor at 4 decimals
        const __int128 top = __int128(spMoney(q, 0).units()) * lineQty.units() * k2j.units() * out.ratio.units();
        // Four factors at 10^4 stand above, P and three kUnit below, so the scales cancel: 10 × 2
        // × 1 × 0.5 / 5 gives 2. The cast on the first factor of top makes the whole product 128
        // bits wide; 100 × 30 × 10 × 1 is already 3 × 10^20 in units, beyond 64 bits.
        c.quantity = RoundToDigits(roundMode, 4, spQuotient(top, __int128(out.packageQuantity.units()) * kUnit * kUnit * kUnit, 12));
        // Taken from the rounded price and quantity, so the row multiplies out as it is shown.
        // Eight decimals lose nothing here: 1.2345 × 2 reaches the rounding as 2.46900000.
        c.amount = RoundToDigits(roundMode, 2, spQuotient(__int128(c.price.units()) * c.quantity.units(), kUnit * kUnit, 8));
        out.components << c;
    }
    q.Close();
    return true;
}

int CountComponentRows(const QList<std::tuple<QString, QString, QString>>& rows) {
    int added = 0;
    DbQuery q(&dm().DBHis);
    for (const auto& [kind, drug, dept] : rows) {
        const QString shelf = GetDrugShelfCode(kind, drug, dept).trimmed();
        if (shelf.isEmpty()) continue;
        // The same component filter as in Read; the two have to change together, or the count no
        // longer fits the rows sent.
        q.SetSql(QStringLiteral("select count(*) from YF_YPCF00 where YFBMBH = cast(:dept as integer) and GZBH00 = :g and FLAG00 = '0'"));
        q.Bind(QStringLiteral("dept"), dept.trimmed().toLongLong());
        q.Bind(QStringLiteral("g"), shelf);
        q.Open();
        // The line's own row is already counted by the caller and is replaced by the components:
        // three components add 2.
        added += q.Field(0).AsInteger() - 1;
        q.Close();
    }
    return added;
}

}  // namespace shelfpackages
