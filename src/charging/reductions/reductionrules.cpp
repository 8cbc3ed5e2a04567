/*
 * Finds a patient by card number, lists the fee lines that can still be reduced or discounted,
 * checks what the user typed and books the result through stored procedures. Data runs one way:
 * Load fills the list, the sums over it set the ceiling, a check turns the typed text into a plan
 * or an amount, and a booking function sends that to the database. The checks write nothing and
 * return refusals as values, while database failures travel as exceptions. Both booking functions
 * end their own transaction, so a caller must have passed the matching check first and has nothing
 * to commit afterwards.
 */
#include "charging/reductions/reductionrules.h"

#include "foundation/db/datamodule.h"
#include "foundation/session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

// The pattern takes ASCII digits with an optional sign and needs a digit on both sides of the
// point, so "5." and ".5" give nullopt. With two decimals allowed, "1.25" passes and "1.250" does
// not, because decimals are counted as typed, trailing zeros included. The sign is let through, so
// callers check the range themselves.
std::optional<Money> ParseTypedAmount(const QString& text, int decimals) {
    static const QRegularExpression plain(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    const QString t = text.trimmed();
    if (!plain.match(t).hasMatch()) return std::nullopt;
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    if (point >= 0 && t.size() - point - 1 > decimals) return std::nullopt;
    return Money::tryParse(t);
}

// Integer arithmetic throughout keeps binary fractions out of the rounding. For 33 % of 0.05 yuan
// the units are 500, tenths is 165000, biased is 215499 and the result is 2 fen.
Money RatioReduction(int percent, Money lineAmount) {
    // percent x yuan is the amount in fen; in units that is percent x units / 10000 fen
    const qint64 tenths = static_cast<qint64>(percent) * lineAmount.units() * 10;  // 1e-5 fen
    const qint64 biased = tenths + 499 + 50000;  // + 0.00499 fen, then half up to whole fen
    // C++ division truncates toward zero, so the negative branch rounds down by hand to match the
    // positive one. 50 % of -0.03 gives a biased value of -99501 and thus -1 fen, where plain
    // division would give 0.
    const qint64 fen = biased >= 0 ? biased / 100000 : -((-biased + 99999) / 100000);
    return Money::fromFen(fen);
}

namespace {
QString lineField(const DbQuery& q, const char* name) {
    return q.FieldByName(QString::fromLatin1(name)).AsString();
}
}  // namespace

// The old patient and lines are dropped before anything can fail, so a refusal never leaves the
// previous patient's data behind. After NoLines the patient's fields are filled all the same, and
// PatientId stays set for Reload.
TFeeReductionList::Found TFeeReductionList::Load(const QString& cardNo) {
    Lines.clear();
    Patient.clear();
    PatientId = 0;
    if (cardNo.trimmed().isEmpty()) return BlankCard;
    DbQuery q(&dm().DBHis);
    // The left join keeps a patient who has no matching row in IC_YBBRLB; the YBMC00 field is then
    // empty.
    QString sql = QStringLiteral(
        "select b.BRID00, b.BRCSRQ, b.BRXM00, b.BRBLH0, b.BRXB00, b.TYDWMC, y.YBMC00, b.BRZTQK, b.BRZJBH, b.BRLXDH"
        "  from IC_YHXX00 c join BM_BRXXB0 b on b.BRID00 = c.BRID00"
        "  left join IC_YBBRLB y on y.YBLB00 = b.YBLB00 and y.FBBH00 = b.FBBH00"
        " where c.ICKH00 = :k and c.ZT0000 = '1'");
    // The coalesce matters: a null FBBH00 compared with 3 would be neither true nor false, and the
    // patient would drop out of the result.
    if (Mode == QStringLiteral("减免")) sql += QStringLiteral(" and coalesce(b.FBBH00, 0) <> 3");
    q.SetSql(sql);
    q.Bind(QStringLiteral("k"), cardNo.trimmed());
    q.Open();
    if (q.IsEmpty()) return NoPatient;
    PatientId = q.FieldByName(QStringLiteral("BRID00")).AsInt64();
    for (const char* c : {"BRCSRQ", "BRXM00", "BRBLH0", "BRXB00", "TYDWMC", "YBMC00", "BRZTQK", "BRZJBH", "BRLXDH"})
        Patient.insert(QString::fromLatin1(c), lineField(q, c).trimmed());
    Reload();
    return Lines.isEmpty() ? NoLines : Listed;
}

// Works from PatientId alone, so Load must have found a patient before. The three sort keys give a
// fixed order, which lets a window pair its rows with the list by index.
void TFeeReductionList::Reload() {
    Lines.clear();
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select m.MXID00, m.DJH000, h.MZH000, h.CZRQ00, h.CZSJ00, h.CZYXM0, m.XMMC00, m.HJJE00, m.ZFJE00, m.JMJE00,"
        "       m.JMSHR0, m.JMYY00, m.JMBZ00, m.ZFBL00"
        "  from SF_FYMX00 m join kv_sf_unsettled h on h.DJH000 = m.DJH000"
        " where h.BRID00 = :b and m.CXBZ00 = 'Z'"
        " order by m.DJH000, m.XH0000, m.MXID00"));
    q.Bind(QStringLiteral("b"), PatientId);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        TReductionLine l;
        l.LineId = q.FieldByName(QStringLiteral("MXID00")).AsInt64();
        l.DocNo = q.FieldByName(QStringLiteral("DJH000")).AsInt64();
        l.RegNo = lineField(q, "MZH000").trimmed();
        l.EntryDate = lineField(q, "CZRQ00");
        l.EntryTime = lineField(q, "CZSJ00");
        l.Operator = lineField(q, "CZYXM0");
        l.ItemName = lineField(q, "XMMC00");
        l.Amount = Money::fromDbText(lineField(q, "HJJE00"));
        l.Cash = Money::fromDbText(lineField(q, "ZFJE00"));
        l.Reduced = Money::fromDbText(lineField(q, "JMJE00"));
        l.Approver = lineField(q, "JMSHR0");
        l.Reason = lineField(q, "JMYY00");
        // Trimmed because the mark is compared with exact one-character texts and tested for
        // emptiness; padding from the column would defeat both.
        l.Mark = lineField(q, "JMBZ00").trimmed();
        l.Ratio = Quantity::parse(lineField(q, "ZFBL00"));
        Lines.append(l);
    }
}

// Untouched lines count with their full amount, reduced or discounted ones take their remaining
// cash away, and lines without a mark are left out. An untouched line of 100.00 beside a reduced
// one with 30.00 cash gives 70.00. The result can be zero or negative.
Money TFeeReductionList::OpenAmount() const {
    Money open;
    for (const TReductionLine& l : Lines) {
        if (l.Mark.isEmpty()) continue;
        if (l.Untouched()) open += l.Amount;
        else open -= l.Cash;
    }
    return open;
}

// Counts the cash of lines already reduced or discounted too, so it is the ceiling for the patient
// as a whole and not for one line.
Money TFeeReductionList::ReducibleAmount() const {
    Money sum;
    for (const TReductionLine& l : Lines)
        if (!l.Mark.isEmpty()) sum += l.Cash;
    return sum;
}

QString TFeeReductionList::FoundMessage(Found found) const {
    switch (found) {
    case BlankCard: return QStringLiteral("请输入病人的就诊卡号或病人挂号号!");
    case NoPatient:
        return Mode == QStringLiteral("减免") ? QStringLiteral("查找不到该病人的信息或该病人的为医保病人,请重新输入条件查询!")
                                              : QStringLiteral("查找不到该病人的信息,请重新输入条件查询!");
    case NoLines: return QStringLiteral("该病人没有可以免收的费用!");
    case Listed: break;
    }
    return {};
}

// A blank name is refused without a query. The match is on the whole trimmed name, and a null
// CZBZ00 counts as '1'.
bool IsStaffName(const QString& name) {
    if (name.trimmed().isEmpty()) return false;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select 1 from BM_YGBM00 where ZWXM00 = :n and coalesce(CZBZ00, '1') = '1' limit 1"));
    q.Bind(QStringLiteral("n"), name.trimmed());
    q.Open();
    return !q.IsEmpty();
}

namespace {
TReductionCheck refuseEntry(const QString& message, TReductionCheck::Focus focus = TReductionCheck::AmountEdit,
                       const QString& caption = QStringLiteral("提示")) {
    TReductionCheck c;
    c.Ok = false;
    c.Caption = caption;
    c.Message = message;
    c.FocusOn = focus;
    return c;
}

const QString kReductionNotANumber = QStringLiteral("您所输入的减免金额不是有效的数值,请重新输入!");

// The product of a ratio and an amount, rounded to the cent once: what a line's cash falls by.
Money cashShare(Quantity ratio, Money amount) {
    return amount.times(ratio, 2, RoundMode::HalfAway);
}
}  // namespace

// The plan is emptied at the start and again on each refusal after lines were added, so a caller
// finds it filled only when Ok is true. The staff lookup comes last because it is the one check
// that needs the database.
TReductionCheck CheckPerItemEntry(const TPerItemEntry& e, const QList<TReductionLine>& lines, TReductionPlan& plan) {
    plan = {};
    const QString text = e.AmountText.trimmed();
    if (text.isEmpty()) return refuseEntry(QStringLiteral("请输入减免金额!"));
    // the ratio's own figure may have more decimals; the booked amounts are the lines' own
    const std::optional<Money> entry = e.ByRatio ? ParseTypedAmount(text, 4) : ParseTypedAmount(text, 2);
    if (!entry) return refuseEntry(kReductionNotANumber);
    // One unit is 0.0001 yuan, the smallest value Money holds, so this refuses zero and negative
    // entries.
    if (*entry < Money::fromUnits(1)) return refuseEntry(QStringLiteral("减免金额应为大于零的数值,请重新输入!"));
    if (e.ByRatio && (e.Percent < 1 || e.Percent > 100))
        return refuseEntry(QStringLiteral("减免比例应在1到100之间,请重新输入!"));
    Money cashSum;
    // By amount, the typed figure comes off each line in full: 10.00 on three lines takes 30.00 in
    // all. By ratio, the typed figure has only been checked for form and sign, and each line's
    // amount is worked out from Percent.
    for (const TReductionLine& l : lines) {
        const Money amount = e.ByRatio ? RatioReduction(e.Percent, l.Amount) : *entry;
        // Earlier reductions count: on a line of 100.00 with 80.00 already off, 20.00 passes and
        // 30.00 is refused. One such line refuses the whole run.
        if (amount + l.Reduced > l.Amount) {
            TReductionCheck c = refuseEntry(QStringLiteral("减免的累计金额不能大于原合计金额!"));
            c.Title = QStringLiteral("操作失败");
            c.Detail = QStringLiteral("历史累计的减免金额为:") + l.Reduced.toString(2);
            plan = {};
            return c;
        }
        cashSum += cashShare(l.Ratio, amount);
        plan.Lines.append(l);
        plan.Amounts.append(amount);
    }
    if (cashSum > e.ReducibleAmount) {
        plan = {};
        return refuseEntry(QStringLiteral("减免金额超过可减免数值,请重新输入!"));
    }
    if (e.ModeCode != QLatin1String("1") && e.ModeCode != QLatin1String("2")) {
        plan = {};
        return refuseEntry(QStringLiteral("非法操作,系统无法判断您所操作的类型!"), TReductionCheck::None, QStringLiteral("信息提示"));
    }
    // Code "2", the discount, goes through without an approver.
    if (e.ModeCode == QLatin1String("1")) {
        if (e.Approver.trimmed().isEmpty()) {
            plan = {};
            return refuseEntry(QStringLiteral("请选择批准人!"), TReductionCheck::ApproverEdit);
        }
        if (!IsStaffName(e.Approver)) {
            plan = {};
            return refuseEntry(QStringLiteral("批准人不是本院在职人员,请重新选择!"), TReductionCheck::ApproverEdit);
        }
    }
    return {};
}

// Amounts and Lines are read by the same index, so the plan must hold as many of one as of the
// other, as CheckPerItemEntry builds it.
QList<TReductionOutcome> BookReductions(const TReductionPlan& plan, const QString& approver, const QString& reason,
                                        const QDate& approvalDate, const QString& modeCode) {
    QJsonArray lines;
    for (qsizetype i = 0; i < plan.Lines.size(); ++i) {
        QJsonObject o;
        // The id goes as text, so a reader that holds JSON numbers as doubles cannot lose digits
        // of a large one.
        o.insert(QStringLiteral("mxid"), QString::number(plan.Lines[i].LineId));
        o.insert(QStringLiteral("jmje"), plan.Amounts[i].toDbText());
        lines.append(o);
    }
    StoredProc p(QStringLiteral("SP_SF_FYMX00_JM_ALL"));
    p.In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
        .In(QStringLiteral("AD_CZYKS0"), LoginSession.DeptId)
        .In(QStringLiteral("AS_LINES"), QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact)))
        .In(QStringLiteral("AS_JMSHR0"), approver.trimmed())
        .In(QStringLiteral("AS_JMYY00"), reason.trimmed())
        .In(QStringLiteral("AS_JMRQ00"), approvalDate.toString(QStringLiteral("yyyyMMdd")))
        .In(QStringLiteral("AS_CZBZ00"), modeCode)
        .Out(QStringLiteral("AS_RESULT"))
        .Messages();
    try {
        dm().ExecProc(p);
        ExecSql(QStringLiteral("Commit"));
    } catch (...) {
        // Rolled back before the exception moves on, so no transaction stays open while the caller
        // shows its message.
        RollBackQuietly();
        throw;
    }
    QList<TReductionOutcome> out;
    // Read after the commit: a refused or failed line is reported here and does not undo the
    // others. A text that is not a JSON array gives an empty list.
    const QJsonArray result = QJsonDocument::fromJson(p.Text(QStringLiteral("AS_RESULT")).toUtf8()).array();
    for (const QJsonValue& v : result) {
        const QJsonObject o = v.toObject();
        TReductionOutcome r;
        r.LineId = o.value(QStringLiteral("mxid")).toVariant().toLongLong();
        r.State = o.value(QStringLiteral("state")).toString();
        r.Message = o.value(QStringLiteral("msg")).toString();
        r.Detail = o.value(QStringLiteral("sys")).toString();
        out.append(r);
    }
    return out;
}

// Writes amount on success only. An empty entry has no message of its own; it fails as not being a
// number.
TReductionCheck CheckByTotalEntry(const TByTotalEntry& e, Money& amount) {
    if (e.LineId < 1)
        return refuseEntry(QStringLiteral("非法操作,系统无法得到要减免的费用对应的信息,请稍候再试!"), TReductionCheck::None);
    const std::optional<Money> entry = ParseTypedAmount(e.AmountText, 2);
    if (!entry) return refuseEntry(kReductionNotANumber);
    if (*entry <= Money()) return refuseEntry(QStringLiteral("减免金额应为大于零的数值,请重新输入!"));
    // An entry equal to the ceiling is allowed.
    if (*entry > e.Reducible) return refuseEntry(QStringLiteral("您所输入的减免金额不能大于可减免的总额,请重新输入!"));
    if (e.ModeCode == QLatin1String("1")) {
        if (e.Approver.trimmed().isEmpty())
            return refuseEntry(QStringLiteral("请选择批准人!"), TReductionCheck::ApproverEdit);
        if (!IsStaffName(e.Approver))
            return refuseEntry(QStringLiteral("批准人不是本院在职人员,请重新选择!"), TReductionCheck::ApproverEdit);
    }
    amount = *entry;
    return {};
}

TReductionCheck BookTotalReduction(const TByTotalEntry& e, Money amount, const QDateTime& approvedAt) {
    StoredProc p(QStringLiteral("SP_SF_FYXX00_XMZJE0"));
    p.In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
        .In(QStringLiteral("AD_CZYKS0"), LoginSession.DeptId)
        .In(QStringLiteral("AD_MXID00"), e.LineId)
        .In(QStringLiteral("AD_JMJE00"), amount.toDbText())
        .In(QStringLiteral("AS_JMSHR0"), e.Approver)
        .In(QStringLiteral("AS_JMYY00"), e.Reason)
        .In(QStringLiteral("AS_JMRQ00"), approvedAt.date().toString(QStringLiteral("yyyyMMdd")))
        .In(QStringLiteral("AS_CZBZ00"), e.ModeCode)
        .In(QStringLiteral("ad_KJMJE0"), e.Reducible.toDbText())
        .Messages();
    try {
        dm().ExecProc(p);
    } catch (...) {
        RollBackQuietly();
        throw;
    }
    // The procedure can report a failure without throwing. The title set here makes the caller
    // show the message together with its detail.
    if (p.Failed()) {
        RollBackQuietly();
        TReductionCheck c = refuseEntry(p.YHMSG0(), TReductionCheck::None);
        c.Title = QStringLiteral("操作失败");
        c.Detail = p.SYSMSG();
        return c;
    }
    ExecSql(QStringLiteral("Commit"));
    return {};
}

// The name must match exactly, and an item with a null FLAG00 counts as present.
bool HasTotalReductionItem() {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select 1 from BM_YYSFXM where coalesce(FLAG00, '1') = '1' and XMMC00 = :n limit 1"));
    q.Bind(QStringLiteral("n"), QStringLiteral("项目总额减免费"));
    q.Open();
    return !q.IsEmpty();
}
