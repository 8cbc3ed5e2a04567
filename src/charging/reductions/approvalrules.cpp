/*
 * Turns a supervisor's reduction request into a database unit: it finds a card's registrations,
 * reads the open fees of one visit, checks the typed amount and hands the checked text to a stored
 * procedure. TApprovalFees picks the source, the visit key and the procedure, booked fee lines or
 * unbilled order lines. The AmountText of an accepted answer is what the booking calls expect, so
 * a check comes before a booking. Nothing is kept between calls, so a caller reads the fees again
 * after a booking to see its effect.
 */
#include "charging/reductions/approvalrules.h"

#include "charging/reductions/reductionrules.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"

namespace {
QString approvalField(const DbQuery& q, const char* name) {
    return q.FieldByName(QString::fromLatin1(name)).AsString();
}
// The amount travels as text into Money, so no binary floating point comes between the database's
// decimals and the sums made here.
Money approvalMoney(const DbQuery& q, const char* name) {
    return Money::fromDbText(approvalField(q, name));
}
// Only N, in either case and with blanks around it, switches to net amounts; an unset parameter
// counts as gross. So " n " gives false, while "Y" and an empty text both give true.
bool grossReductions() {
    return LoadedParameters.SF_SFXYBFSJMJE.trimmed().toUpper() != QLatin1String("N");
}
// The visit's unbilled, uncharged order lines as the view prices them.
const char* kOpenOrderLines =
    "from VW_SF_YJYWMX v join YJ_YW0000 o on o.YJDJH0 = v.YJDJH0"
    " where v.BRID00 = :b and v.GHH000 = :g and o.SFDJH0 = 0 and o.CXDJH0 is null and o.XMZT00 = '1'"
    "   and o.MZZYBZ = '0' and v.CXBZ00 = 'Z'";
// The visit's unsettled booked lines.
const char* kOpenFeeLines =
    "from SF_FYMX00 m join kv_sf_unsettled h on h.DJH000 = m.DJH000"
    " where h.BRID00 = :b and h.MZID00 = :g and m.CXBZ00 = 'Z'";

// The base text with a join put in front of its condition.
QString withJoin(const char* base, const char* join) {
    // The join has to stand before the first " where", with its leading blank and in lower case as
    // in both base texts. "from A v where c" with "join B b" becomes "from A v join B b where c".
    // The join may use the aliases of the base text, and a caller may still append further "and"
    // conditions after the result.
    QString s = QString::fromLatin1(base);
    const qsizetype at = s.indexOf(QLatin1String(" where"));
    return s.left(at) + QLatin1Char(' ') + QString::fromUtf8(join) + s.mid(at);
}

// The parameter :g stands for a different key on each side: booked fees are found by the visit's
// GHID00, order lines by the registration number GHH000. Mixing them up would match no lines or
// those of another visit, so the queries of both kinds bind the visit here.
void bindVisit(DbQuery& q, TApprovalFees fees, const TApprovalRegistration& v) {
    q.Bind(QStringLiteral("b"), v.PatientId);
    if (fees == TApprovalFees::Booked) q.Bind(QStringLiteral("g"), v.VisitId);
    else q.Bind(QStringLiteral("g"), v.RegNo);
}
}  // namespace

QList<TApprovalRegistration> ListApprovalRegistrations(const QString& cardNo, const QDate& from, const QDate& to) {
    QList<TApprovalRegistration> out;
    DbQuery q(&dm().DBHis);
    // Both halves of the union take registrations with SFYY00 = 'N' and an empty THRQ00. The first
    // half picks the highest GHID00 of the check-up type; the second leaves that type out and
    // tests validity and dates. Its coalesce keeps rows whose GHLB00 is null, which a plain <>
    // would drop. The day turns at six in the morning: at 03:00 on 10 May the server's date counts
    // as 9 May, and with GHYXTS 1 the bound is 8 May, so registrations from 9 May on are valid.
    q.SetSql(QStringLiteral(
        "select * from ("
        " select v.* from VW_SF_BRGHXX v"
        "  where v.SFYY00 = 'N' and v.ICKH00 = :k and v.THRQ00 = '' and v.GHLB00 = :tj"
        "    and v.GHID00 = (select max(w.GHID00) from VW_SF_BRGHXX w where w.SFYY00 = 'N' and w.ICKH00 = :k"
        "                      and w.THRQ00 = '' and w.GHLB00 = :tj)"
        " union"
        " select v.* from VW_SF_BRGHXX v"
        "  where v.SFYY00 = 'N' and v.ICKH00 = :k and v.THRQ00 = '' and coalesce(v.GHLB00, '') <> :tj"
        "    and v.GHRQ00 > to_char((sysdate() - interval '6 hours')::date - v.GHYXTS, 'YYYYMMDD')"
        "    and v.GHRQ00 between :f and :t"
        ") x order by GHH000 desc"));
    q.Bind(QStringLiteral("k"), cardNo.trimmed());
    q.Bind(QStringLiteral("tj"), LoadedParameters.XT_TJGHLB.trimmed());
    // GHRQ00 is compared as text, and the eight-digit year-month-day form makes text order equal
    // date order. Both ends of the range belong to it.
    q.Bind(QStringLiteral("f"), from.toString(QStringLiteral("yyyyMMdd")));
    q.Bind(QStringLiteral("t"), to.toString(QStringLiteral("yyyyMMdd")));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        TApprovalRegistration r;
        r.VisitId = q.FieldByName(QStringLiteral("GHID00")).AsInt64();
        r.PatientId = q.FieldByName(QStringLiteral("BRID00")).AsInt64();
        // The number is trimmed because it becomes the :g key of the order line queries.
        r.RegNo = approvalField(q, "GHH000").trimmed();
        r.RegDate = approvalField(q, "GHRQ00");
        r.Dept = approvalField(q, "GHKSMC");
        r.Kind = approvalField(q, "GHLBMC");
        r.RecordNo = approvalField(q, "BRBLH0").trimmed();
        r.Name = approvalField(q, "XM0000");
        r.Sex = approvalField(q, "XB0000");
        r.BirthDate = approvalField(q, "CSRQ00");
        r.FeeClass = approvalField(q, "FBMC00");
        r.Clerk = approvalField(q, "GHYXM0");
        // Insured() tests for an empty text and for "0", so padding left on this value would make
        // an uninsured registration look insured.
        r.InsuranceRegNo = approvalField(q, "YBGHH0").trimmed();
        out.append(r);
    }
    return out;
}

// Runs three queries through the same DbQuery, one after the other: pending invoice items, totals,
// reductions. The visit is bound anew after each SetSql, and each result is read out before the
// next text replaces it.
TVisitFees LoadApprovalFees(TApprovalFees fees, const TApprovalRegistration& visit) {
    TVisitFees out;
    DbQuery q(&dm().DBHis);
    const bool gross = grossReductions();
    if (fees == TApprovalFees::Booked) {
        // In gross mode an item counts with its full HJJE00, otherwise less what is already
        // reduced. A line of 100 with a JMJE00 of 20 gives 100 or 80. The coalesce matters,
        // because a null JMJE00 would make the difference null and sum would pass over the whole
        // line. The result is also the upper limit the window sets for an item's approval.
        q.SetSql(QStringLiteral("select p.FPXMID, p.BH0000, p.XMMC00, sum(case when :y = 'Y' then m.HJJE00"
                                "       else m.HJJE00 - coalesce(m.JMJE00, 0) end) as JE0000 ") +
                 withJoin(kOpenFeeLines, "join BM_YYSFXM i on i.SFXMID = m.XMBH00"
                                                                    " join BM_FPXM00 p on p.FPXMID = i.MZFPID") +
                 QStringLiteral(" group by p.FPXMID, p.BH0000, p.XMMC00 order by p.BH0000"));
        q.Bind(QStringLiteral("y"), gross ? QStringLiteral("Y") : QStringLiteral("N"));
    } else {
        // The view's BH0000 holds the invoice item's id as text, hence the cast in the join, while
        // p.BH0000 is the code shown to the user. The gross setting plays no part here: AMOUNT is
        // taken as the view gives it.
        q.SetSql(QStringLiteral("select p.FPXMID, p.BH0000, p.XMMC00, sum(v.AMOUNT) as JE0000 ") +
                 withJoin(kOpenOrderLines, " join BM_FPXM00 p on p.FPXMID::text = v.BH0000") +
                 QStringLiteral(" group by p.FPXMID, p.BH0000, p.XMMC00 order by p.BH0000"));
    }
    bindVisit(q, fees, visit);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        out.Pending.append({q.FieldByName(QStringLiteral("FPXMID")).AsInteger(), approvalField(q, "BH0000"), approvalField(q, "XMMC00"), approvalMoney(q, "JE0000")});

    // Sums without a group by give exactly one row, even for a visit with no open lines, so the
    // fields are read without a loop.
    if (fees == TApprovalFees::Booked)
        q.SetSql(QStringLiteral("select sum(m.HJJE00) as HJ, sum(m.ZFJE00) as ZF, sum(m.JZJE00) as JZ, sum(m.GFJE00) as GF ") +
                 QString::fromLatin1(kOpenFeeLines));
    else
        q.SetSql(QStringLiteral("select sum(v.AMOUNT) as HJ, sum(v.ZFJE00) as ZF, sum(v.JZJE00) as JZ, sum(v.GFJE00) as GF ") +
                 QString::fromLatin1(kOpenOrderLines));
    bindVisit(q, fees, visit);
    q.Open();
    out.VisitTotal = approvalMoney(q, "HJ");
    out.Cash = approvalMoney(q, "ZF");
    out.Account = approvalMoney(q, "JZ");
    out.Other = approvalMoney(q, "GF");

    if (fees == TApprovalFees::Booked) {
        // The sign is turned so that a reduction line stored as a negative amount shows as a
        // positive one. Lines of one item are netted: -20 and a later +5 appear as 15. The join
        // with bm_jmxmsx limits the list to the items named there and gives their order.
        q.SetSql(QStringLiteral("select m.XMBH00, max(m.XMMC00) as XMMC00, sum(case when :y = 'Y' then -m.HJJE00 else -m.ZFJE00 end) as JE0000 ") +
                 withJoin(kOpenFeeLines, "join bm_jmxmsx s on s.XMBH00 = m.XMBH00") +
                 QStringLiteral(" group by m.XMBH00, s.jmyxsx order by s.jmyxsx, m.XMBH00"));
        q.Bind(QStringLiteral("y"), gross ? QStringLiteral("Y") : QStringLiteral("N"));
    } else {
        // Order lines are not grouped, because a cancellation addresses one line by its ID0000.
        // Here bm_jmxmsx is joined by invoice item, so a reduced line whose invoice item is not in
        // that table does not appear in this list, though LoadAdjustableReductions would return
        // it.
        q.SetSql(QStringLiteral("select v.ID0000, v.SFDM00, v.SFXMMC, v.XMSL00, v.AMOUNT, v.JMJE00 ") +
                 withJoin(kOpenOrderLines, " join bm_jmxmsx s on s.FPXMID::text = v.BH0000") +
                 QStringLiteral(" and v.JMJE00 > 0 order by s.jmyxsx, v.SFDM00, v.ID0000"));
    }
    bindVisit(q, fees, visit);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        // Fields without a source in the chosen branch keep their defaults. A booked row thus has
        // LineId 0 and is known by ItemId; CancelReduction picks its key by the same distinction.
        TApprovedReduction r;
        if (fees == TApprovalFees::Booked) {
            r.ItemId = q.FieldByName(QStringLiteral("XMBH00")).AsInteger();
            r.Name = approvalField(q, "XMMC00");
            r.Amount = approvalMoney(q, "JE0000");
        } else {
            r.LineId = q.FieldByName(QStringLiteral("ID0000")).AsInt64();
            r.ItemId = q.FieldByName(QStringLiteral("SFDM00")).AsInteger();
            r.Name = approvalField(q, "SFXMMC");
            r.Quantity = approvalField(q, "XMSL00");
            r.LineTotal = approvalMoney(q, "AMOUNT");
            r.Amount = approvalMoney(q, "JMJE00");
        }
        out.ReducedSum += r.Amount;
        out.Reductions.append(r);
    }
    return out;
}

QList<TInvoiceItemLine> LoadInvoiceItemLines(TApprovalFees fees, const TApprovalRegistration& visit, int invoiceItemId) {
    QList<TInvoiceItemLine> out;
    DbQuery q(&dm().DBHis);
    if (fees == TApprovalFees::Booked) {
        // Uses the same gross or net rule as the pending items in LoadApprovalFees, so the details
        // add up to the amount shown for their invoice item. The extra condition can simply be
        // appended, since the base text already ends inside its where clause.
        q.SetSql(QStringLiteral("select m.XMBH00 as CODE, m.XMMC00 as NAME, m.XMDW00 as UNIT, sum(m.XMSL00) as QTY,"
                                " sum(case when :y = 'Y' then m.HJJE00 else m.HJJE00 - coalesce(m.JMJE00, 0) end) as AMOUNT ") +
                 withJoin(kOpenFeeLines, "join BM_YYSFXM i on i.SFXMID = m.XMBH00") +
                 QStringLiteral(" and i.MZFPID = :p group by m.XMBH00, m.XMMC00, m.XMDW00 order by m.XMMC00"));
        q.Bind(QStringLiteral("y"), grossReductions() ? QStringLiteral("Y") : QStringLiteral("N"));
    } else {
        // The id arrives as a number and is cast, because the view keeps it as text in BH0000.
        q.SetSql(QStringLiteral("select v.SFDM00 as CODE, v.SFXMMC as NAME, v.XMDW00 as UNIT, sum(v.XMSL00) as QTY,"
                                " sum(v.AMOUNT) as AMOUNT ") +
                 QString::fromLatin1(kOpenOrderLines) +
                 QStringLiteral(" and v.BH0000 = cast(:p as text) group by v.SFDM00, v.SFXMMC, v.XMDW00 order by v.SFXMMC"));
    }
    bindVisit(q, fees, visit);
    q.Bind(QStringLiteral("p"), invoiceItemId);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        out.append({approvalField(q, "CODE"), approvalField(q, "NAME"), approvalField(q, "UNIT"), approvalField(q, "QTY"), approvalMoney(q, "AMOUNT")});
    return out;
}

QList<TApprovedReduction> LoadAdjustableReductions(const TApprovalRegistration& visit) {
    QList<TApprovedReduction> out;
    DbQuery q(&dm().DBHis);
    // A left join, so that a line whose KDKS00 matches no department stays in the list with an
    // empty department name.
    q.SetSql(QStringLiteral("select v.ID0000, v.SFDM00, v.SFXMMC, v.XMSL00, v.AMOUNT, v.JMJE00, kd.BMMC00, v.KDYSXM,"
                            " o.KDRQ00, o.KDSJ00, v.YJKSMC, v.FPXMMC ") +
             withJoin(kOpenOrderLines, " left join BM_BMBM00 kd on kd.BMBH00 = o.KDKS00") +
             QStringLiteral(" and v.JMJE00 > 0 order by v.FPXMMC, v.SFDM00, v.ID0000"));
    bindVisit(q, TApprovalFees::Unbooked, visit);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        TApprovedReduction r;
        r.LineId = q.FieldByName(QStringLiteral("ID0000")).AsInt64();
        r.ItemId = q.FieldByName(QStringLiteral("SFDM00")).AsInteger();
        r.Name = approvalField(q, "SFXMMC");
        r.Quantity = approvalField(q, "XMSL00");
        r.LineTotal = approvalMoney(q, "AMOUNT");
        r.Amount = approvalMoney(q, "JMJE00");
        r.OrderDept = approvalField(q, "BMMC00");
        r.Doctor = approvalField(q, "KDYSXM");
        r.OrderDate = approvalField(q, "KDRQ00");
        r.OrderTime = approvalField(q, "KDSJ00");
        r.ExecDept = approvalField(q, "YJKSMC");
        r.InvoiceItemName = approvalField(q, "FPXMMC");
        out.append(r);
    }
    return out;
}

Money AllowedReduction(int itemId) {
    DbQuery q(&dm().DBHis);
    // An item with a null JMJE00 allows 0. CheckAdjustAnswer then still lets an existing reduction
    // be lowered but not raised.
    q.SetSql(QStringLiteral("select coalesce(JMJE00, 0) from BM_YYSFXM where SFXMID = :i"));
    q.Bind(QStringLiteral("i"), itemId);
    q.Open();
    return Money::fromDbText(q.Field(0).AsString());
}

namespace {
TAmountAnswer refusedAnswer(const QString& message) {
    TAmountAnswer a;
    a.Message = message;
    return a;
}
TAmountAnswer acceptedAnswer(const QString& text) {
    TAmountAnswer a;
    a.Ok = true;
    a.AmountText = text;
    return a;
}
}  // namespace

// The meaning of limit follows the way: the visit's total for WholeVisit, the invoice item's
// amount for the other two. For a ratio it is the base of the product rather than a bound to
// compare with. A ratio of 1 is accepted and takes the full amount; 0 is refused.
TAmountAnswer CheckApprovalAnswer(TApprovalWay way, TApprovalFees fees, const QString& answer, Money limit) {
    const bool unbooked = fees == TApprovalFees::Unbooked;
    if (way == TApprovalWay::ItemRatio) {
        const std::optional<Money> ratio = ParseTypedAmount(answer, 4);
        if (!ratio) return refusedAnswer(QStringLiteral("您输入的减免比例有误,请重新操作!"));
        if (*ratio > Money::fromYuan(1) || *ratio <= Money())
            return refusedAnswer(QStringLiteral("减免比例应该在0~1之间,请重新操作!"));
        // ratio x amount as it is; the procedure rounds it
        const qint64 product = ratio->units() * limit.units();  // ten-thousandths squared
        // Both factors are in ten-thousandths, so the product has eight decimals. A ratio of 0.15
        // is 1500 units and 33.33 is 333300, which gives 499950000, the text 4.99950000 and after
        // trimming 4.9995. As the ratio is at most 10000 units, the product fits qint64 for
        // amounts up to about 92 billion.
        QString text = money_detail::unitsText(product, 8);
        // Zeros may go only behind a decimal point; without this test a whole "100" would shrink
        // to "1".
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0'))) text.chop(1);
            // Once the zeros of "5.00000000" are gone the bare point is left, and it has to go as
            // well.
            if (text.endsWith(QLatin1Char('.'))) text.chop(1);
        }
        return acceptedAnswer(text);
    }
    const std::optional<Money> amount = ParseTypedAmount(answer, 2);
    if (!amount) return refusedAnswer(QStringLiteral("您输入的金额有误,请重新操作!"));
    // An amount equal to the limit passes, so a visit or item can be reduced in full. With a limit
    // of 0 nothing passes: a positive amount is over the limit, and 0 is refused by the second
    // test.
    if (way == TApprovalWay::WholeVisit) {
        if (*amount > limit)
            return refusedAnswer(unbooked ? QStringLiteral("总额减免金额不能大于该病人的总金额,请重新操作!")
                                    : QStringLiteral("总额减免金额不能大于该病人的总费用,请重新操作!"));
        if (*amount <= Money()) return refusedAnswer(QStringLiteral("总额减免金额不能小于或等于0,请重新操作!"));
    } else {
        if (*amount > limit)
            return refusedAnswer(unbooked ? QStringLiteral("项目减免金额不能大于该病人该项目的总金额,请重新操作!")
                                    : QStringLiteral("项目减免金额不能大于该病人该项目的总费用,请重新操作!"));
        if (*amount <= Money()) return refusedAnswer(QStringLiteral("项目减免金额不能小于或等于0,请重新操作!"));
    }
    return acceptedAnswer(amount->toDbText());
}

TAmountAnswer CheckCancelAnswer(TApprovalFees fees, const QString& answer, Money reduced) {
    const std::optional<Money> amount = ParseTypedAmount(answer, 2);
    if (!amount) return refusedAnswer(QStringLiteral("您输入的取消减免金额有误,请重新操作!"));
    if (*amount <= Money()) return refusedAnswer(QStringLiteral("取消减免金额要大于0,请重新操作!"));
    // A reduction may be taken back in part or whole: with 20 reduced, 20 passes and 20.01 does
    // not.
    if (*amount > reduced)
        return refusedAnswer(fees == TApprovalFees::Unbooked ? QStringLiteral("取消减免金额不能大于该项目已减免的金额,请重新操作!")
                                                       : QStringLiteral("取消减免金额不能大于该发票项目已减免的金额,请重新操作!"));
    return acceptedAnswer(amount->toDbText());
}

TAmountAnswer CheckAdjustAnswer(const QString& answer, Money oldAmount, Money allowed) {
    const std::optional<Money> amount = ParseTypedAmount(answer, 2);
    if (!amount) return refusedAnswer(QStringLiteral("您输入的新减免金额有误,请重新操作!"));
    // An unchanged amount is refused here, so no procedure runs for nothing.
    if (*amount == oldAmount) return refusedAnswer(QStringLiteral("新减免金额跟旧减免金额一样,请重新操作!"));
    if (*amount < Money()) return refusedAnswer(QStringLiteral("新减免金额要大于等于0,请重新操作!"));
    // The allowed amount binds only when the reduction goes up. With 30 reduced and 20 allowed, 25
    // passes because it lowers the old amount, while 35 is refused. With 10 reduced and 20
    // allowed, 20 passes and 21 does not. 0 is a valid answer and leaves no reduction.
    if (*amount > oldAmount && *amount > allowed)
        return refusedAnswer(QStringLiteral("新减免金额不能大于该项目允许减免的金额,请重新操作!"));
    return acceptedAnswer(amount->toDbText());
}

namespace {
// Tells two failures apart. An EDatabaseError from the call gets a general message with the
// database text as detail; a procedure that ran but reports failure supplies both texts itself.
// Either way the rollback comes first, so no transaction stays open while the caller's message box
// waits for the user.
TApprovalResult runApprovalUnit(StoredProc& p) {
    TApprovalResult r;
    try {
        dm().ExecProc(p);
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        r.Message = QStringLiteral("系统操作失败!");
        r.Detail = e.message();
        return r;
    }
    if (p.Failed()) {
        RollBackQuietly();
        r.Message = p.YHMSG0();
        r.Detail = p.SYSMSG();
        return r;
    }
    // The commit belongs here because the procedure's changes are otherwise still pending. Ok is
    // set only after it has returned.
    ExecSql(QStringLiteral("Commit"));
    r.Ok = true;
    return r;
}
}  // namespace

// An invoiceItemId of 0 asks for a reduction of the whole visit. Unlike the queries, both
// procedures take the visit by GHID00, so VisitId is passed for unbooked fees too. The amount goes
// as text so that a ratio's product keeps its decimals up to the procedure.
TApprovalResult BookApproval(TApprovalFees fees, const TApprovalRegistration& visit, int invoiceItemId,
                             const QString& amountText) {
    StoredProc p(fees == TApprovalFees::Booked ? QStringLiteral("SP_SF_BRFYJMSP") : QStringLiteral("SP_SF_BRWJZFYJMSP"));
    p.In(QStringLiteral("AD_BRID00"), visit.PatientId)
        .In(QStringLiteral("AD_MZID00"), visit.VisitId)
        .In(QStringLiteral("AD_JMFPXM"), invoiceItemId)
        .In(QStringLiteral("AD_JMJE00"), amountText)
        .In(QStringLiteral("AD_JMCZY0"), LoginSession.OperatorId)
        .In(QStringLiteral("AS_JMCZXM"), LoginSession.OperatorName)
        .In(QStringLiteral("AD_CZYKS0"), LoginSession.DeptId)
        .Messages();
    return runApprovalUnit(p);
}

// A booked row is the net of an item's lines, so patient, visit and item together name what is
// cancelled. An unbooked row is a single order line and its LineId is enough. amountText is the
// part to take back, not what should remain.
TApprovalResult CancelReduction(TApprovalFees fees, const TApprovalRegistration& visit, const TApprovedReduction& row,
                                const QString& amountText) {
    if (fees == TApprovalFees::Booked) {
        StoredProc p(QStringLiteral("SP_SF_FYJMCX_REG000"));
        p.In(QStringLiteral("AD_BRID00"), visit.PatientId)
            .In(QStringLiteral("AD_MZID00"), visit.VisitId)
            .In(QStringLiteral("AD_XMBH00"), row.ItemId)
            .In(QStringLiteral("AD_CXJMJE"), amountText)
            .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
            .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
            .In(QStringLiteral("AD_CZYKS0"), LoginSession.DeptId)
            .Messages();
        return runApprovalUnit(p);
    }
    StoredProc p(QStringLiteral("SP_SF_WJZFYJMCX"));
    p.In(QStringLiteral("AD_ID0000"), row.LineId)
        .In(QStringLiteral("AD_CXJMJE"), amountText)
        .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
        .In(QStringLiteral("AD_CZYKS0"), LoginSession.DeptId)
        .Messages();
    return runApprovalUnit(p);
}

// amountText is the new reduction itself, not the difference. Going from 20 to 15 passes 15 here,
// where CancelReduction would be given 5.
TApprovalResult AdjustReduction(const TApprovedReduction& row, const QString& amountText) {
    StoredProc p(QStringLiteral("SP_SF_WJZFYJMTZ"));
    p.In(QStringLiteral("AD_ID0000"), row.LineId)
        .In(QStringLiteral("AD_XJMJE0"), amountText)
        .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
        .In(QStringLiteral("AD_CZYKS0"), LoginSession.DeptId)
        .Messages();
    return runApprovalUnit(p);
}
