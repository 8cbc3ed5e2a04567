/*
 * Works out a tab's two fee amounts and the texts that list their parts. RefreshRegFee has to run
 * before RefreshExtraFees: it resets RegFee and RegFeeText, onto which the other then adds the
 * booklet of a patient who is not insured, and the card fee. Both go through the shared QueryTEMP,
 * which they close before and after reading.
 */
#include "registration/registrationfees.h"

#include "foundation/db/datamodule.h"
#include "registration/registrationrules.h"

namespace {
QString yuan(Money m) { return m.toString(2) + QStringLiteral("元"); }
const QString kBookletPart = QStringLiteral(";病历工本费:");
}  // namespace

QString TTabFees::TotalText() const { return (RegFee + ExtraFee).toString(2); }

bool RefreshRegFee(TTabFees& fees, const QString& category, bool preferential) {
    const QString lb = category.trimmed();
    if (lb.isEmpty()) return false;
    fees.RegFeeText.clear();
    fees.RegFee = Money();
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    // The first row in the order the fees were entered, so fee and text are the same on every run.
    q.SetSql(QStringLiteral("select coalesce(SFJE00, 0) as SFJE00 from vw_sf_ghf000 where GHLBMC = :lb and SFYY00 = 'N'") +
             (preferential ? QStringLiteral(" and YDJM00 = 'N'") : QString()) +
             QStringLiteral(" order by GHFID0 limit 1"));
    q.Bind("lb", lb);
    q.Open();
    // No matching row leaves the fee at zero, and the text then reads "category:0.00元". Halves
    // round away from zero, so 2.345 becomes 2.35.
    if (!q.IsEmpty()) fees.RegFee = Money::fromDbText(q.Field(0).AsString()).rounded(2, RoundMode::HalfAway);
    q.Close();
    fees.RegFeeText = lb + QStringLiteral(":") + yuan(fees.RegFee);
    return true;
}

bool RefreshExtraFees(TTabFees& fees, const TExtraFeeInputs& in) {
    const QString lb = in.category.trimmed();
    if (lb.isEmpty()) return false;
    fees.ExtraFeeText.clear();
    fees.ExtraFee = Money();
    const QString dept = in.deptId.trimmed();
    if (!dept.isEmpty() || in.specialMode) {
        bool ok = false;
        const qint64 deptNo = dept.toLongLong(&ok);
        const qint64 excluded = in.excludedItemId.trimmed().toLongLong();
        const bool exclude = in.excludeInsuredItem;
        const auto read = [&](bool byDept) {
            DbQuery& q = dm().QueryTEMP;
            q.Close();
            q.SetSql(QStringLiteral("select SFJE00, XMMC00, FPXMMC from vw_sf_fjghf0 where BRLBMC = :brlb and LBMC00 = :lb and ") +
                     (byDept ? QStringLiteral("FJGHKS = :ks") : QStringLiteral("FJGHKS is null")) +
                     (exclude ? QStringLiteral(" and FJFFBH <> :xm") : QString()) + QStringLiteral(" order by FJID00"));
            q.Bind("brlb", in.visitKind.trimmed());
            q.Bind("lb", lb);
            // A department text that is no number is looked up as -1.
            if (byDept) q.Bind("ks", ok ? deptNo : -1);
            if (exclude) q.Bind("xm", excluded);
            q.Open();
            // Counts rows, not money: a department row of 0.00 still keeps the general rows out.
            bool any = false;
            for (; !q.Eof(); q.Next()) {
                any = true;
                const Money m = Money::fromDbText(q.Field(0).AsString()).rounded(2, RoundMode::HalfAway);
                fees.ExtraFee += m;
                fees.ExtraFeeText += q.Field(in.namesByItem ? 1 : 2).AsString().trimmed() + QStringLiteral(":") + yuan(m) +
                                     QStringLiteral(";");
            }
            q.Close();
            return any;
        };
        // The department's own rows replace those without a department; these serve only when
        // there is no department or it has no row.
        if (dept.isEmpty() || !read(true)) read(false);
    }
    if (in.booklet) {
        const QString part = kBookletPart + yuan(in.bookletFee);
        if (in.insured) {
            fees.ExtraFee += in.bookletFee;
            fees.ExtraFeeText += part;
        } else {
            fees.RegFee += in.bookletFee;
            fees.RegFeeText += part;
        }
    }
    // The card fee enters the amount only; the text gets no part for it.
    if (in.cardFee) fees.RegFee += in.cardFeeAmount;
    return true;
}

QString FeeEditAfterBooklet(const QString& feeText, bool ticked, Money bookletFee) {
    if (feeText.trimmed().isEmpty()) return feeText;
    // With a booklet of 2.00, ticking turns 10.00 into 12.00 and unticking takes it back to 10.00.
    const Money now = Money::parse(feeText);
    return PlainNumberText(ticked ? now + bookletFee : now - bookletFee);
}
