/*
 * Turns the payment rows, held as grid texts, into totals, change and the lines to book. Recalc
 * comes first: it writes each counted row's yuan text and sums `received`. ComputeChange derives
 * `change` from that, and ChangeText and Lines read the result. Check and Lines trust the stored
 * yuan texts instead of computing them again, so an edited row needs Recalc, then ComputeChange,
 * before either is used.
 */
#include "charging/paymentrules.h"

#include <functional>

namespace {

// numeric(14,2) holds less than 10^12 yuan.
constexpr qint64 kColumnLimitUnits = 1000000000000LL * Money::kScale;

// Compares against ASCII digits because QChar::isDigit would also accept digits of other scripts.
bool plainDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// A filter for text still being typed, so unfinished input such as "", "-" or "." passes. Whether
// the text is a number is decided later by Money::tryParse.
bool PaymentRules::AcceptsAmountText(const QString& text) {
    int dots = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (plainDigit(c)) continue;
        // A second dot fails this test, matches nothing below and ends in the refusal.
        if (c == u'.' && ++dots <= 1) continue;
        if (c == u'-' && i == 0) continue;
        return false;
    }
    return true;
}

Money PaymentRules::ReadMoney(const QString& text) {
    const QString t = text.trimmed();
    if (!AcceptsAmountText(t)) return Money();
    return Money::tryParse(t).value_or(Money());
}

// Blank means a rate of 1, while text that does not read gives no value; callers turn that into 0,
// or into 1 for ChangeText.
std::optional<Quantity> PaymentRules::ReadRate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return Quantity::of(1);
    return Quantity::tryParse(t);
}

bool PaymentRules::Counts(int row) const {
    if (row < 0 || row >= rows.size()) return false;
    return !rows[row].method.trimmed().isEmpty() && !rows[row].kind.trimmed().isEmpty();
}

// The first `lockedRows` rows are locked, and only while there is an original bank-card amount
// above 0.
bool PaymentRules::Locked(int row) const { return originalBankCardAmount > Money() && row < lockedRows; }

// With jiao rounding a cash row is brought to one decimal, so 12.35 at rate 1 becomes 12.4, while
// another method keeps 12.35. An unreadable rate makes the row worth 0.
Money PaymentRules::rowYuan(const PaymentRow& r) const {
    const Money amount = ReadMoney(r.amount);
    const Quantity rate = ReadRate(r.rate).value_or(Quantity());
    const bool jiao = jiaoRounding && r.method.trimmed() == PayMethod::Cash;
    return amount.times(rate, jiao ? 1 : 2, RoundMode::HalfAway);
}

// Rows without both method and kind are skipped and keep whatever yuan text they had. When a row
// index is returned the totals are partial: later rows are not added and the cash part is not
// refreshed, so the caller has to run it again.
std::optional<int> PaymentRules::Recalc() {
    received = prepaySum = walletSum = bankCardSum = Money();
    for (int i = 0; i < rows.size(); ++i) {
        PaymentRow& r = rows[i];
        if (!Counts(i)) continue;
        if (r.amount.trimmed().isEmpty()) r.amount = QStringLiteral("0");
        if (r.rate.trimmed().isEmpty()) r.rate = QStringLiteral("1.00");
        const Money y = rowYuan(r);
        const bool jiao = jiaoRounding && r.method.trimmed() == PayMethod::Cash;
        r.yuan = y.toString(jiao ? 1 : 2);
        const QString m = r.method.trimmed();
        if (m == PayMethod::BankCard) {
            bankCardSum += y;
            // With 100 due and bank-card rows of 60 and 50, the second brings the sum to 110: it
            // is set to 0, the sum goes back to 60 and its index is returned. When the due amount
            // is 0 or negative there is no ceiling.
            if (amountDue > Money() && bankCardSum > amountDue) {
                r.amount = r.yuan = QStringLiteral("0");
                bankCardSum -= y;
                return i;
            }
        }
        received += y;
        if (m == PayMethod::Prepay) prepaySum += y;
        if (m == PayMethod::Wallet) walletSum += y;
    }
    cashPartShown = !prepaySum.isZero() || !walletSum.isZero();
    cashPart = received - prepaySum - walletSum;
    return std::nullopt;
}

// Upward rounding adds 0.049 first, so 1.21 becomes 1.259 and rounds to 1.3, while 1.20 becomes
// 1.249 and stays 1.2. Otherwise a tie such as 1.25 gives 1.2, or 1.3 when a currency was just
// chosen.
void PaymentRules::ComputeChange(bool currencyChosen) {
    change = received - amountDue;
    roundingDifference = Money();
    if (!jiaoRounding) return;
    Money rounded;
    if (jiaoUpward)
        rounded = (change + Money::parse(QStringLiteral("0.049"))).rounded(1, RoundMode::HalfAway);
    else
        rounded = change.rounded(1, currencyChosen ? RoundMode::HalfAway : RoundMode::HalfEven);
    // Must be taken before `change` is overwritten; 1.21 rounded to 1.3 leaves -0.09.
    roundingDifference = change - rounded;
    change = rounded;
}

QString PaymentRules::ChangeText(const QString& rateText) const {
    Quantity rate = ReadRate(rateText).value_or(Quantity());
    if (rate.units() <= 0) rate = Quantity::of(1);
    // change / rate to the fen, halves away from zero, in whole units of the two scales.
    const __int128 num = static_cast<__int128>(change.units()) * Quantity::kScale;
    // Both scales cancel out here, so the quotient is in fen; 128 bits keep the product from
    // overflowing.
    const __int128 den = static_cast<__int128>(rate.units()) * Money::kUnitsPerFen;
    __int128 fen = num / den;
    const __int128 rest = num % den;
    // Integer division cuts toward zero and the remainder has the sign of the change, so at most
    // one of the two corrections applies. A change of 0.05 at rate 2 is 2.5 fen and gives 0.03;
    // -0.05 gives -0.03.
    if (rest * 2 >= den) ++fen;
    if (rest * 2 <= -den) --fen;
    return Money::fromFen(static_cast<qint64>(fen)).toString(2);
}

bool PaymentRules::DeleteRow(int row) {
    if (row < 0 || row >= rows.size() || Locked(row)) return false;
    // The last row is emptied instead of removed so the list keeps one. The totals are not touched
    // here.
    if (rows.size() == 1)
        rows[0] = PaymentRow{};
    else
        rows.removeAt(row);
    return true;
}

// An existing wallet row refuses the call, so the same balance is not spent twice.
bool PaymentRules::ApplyWalletBalance(Money balance) {
    if (balance <= Money()) return false;
    for (int i = 0; i < rows.size(); ++i)
        if (Counts(i) && rows[i].method.trimmed() == PayMethod::Wallet) return false;
    // The balance is smaller than the total, so it replaces part of the cash. With a balance of 30
    // and cash rows of 20 and 50, the rows become 0 and 40 and a wallet row of 30 is added.
    if (balance < received) {
        Money left = balance;
        for (int i = 0; i < rows.size() && left > Money(); ++i) {
            PaymentRow& r = rows[i];
            if (!Counts(i) || r.method.trimmed() != PayMethod::Cash || Locked(i)) continue;
            // The same text is written to amount and yuan below, which holds only at a rate of 1.
            if (ReadRate(r.rate).value_or(Quantity()) != Quantity::of(1)) continue;  // yuan rows only
            const Money y = ReadMoney(r.yuan);
            if (y <= Money()) continue;
            const Money take = y < left ? y : left;
            r.amount = r.yuan = (y - take).toString(2);
            left -= take;
        }
        const Money taken = balance - left;
        if (taken.isZero()) return false;
        if (!CanAddRow()) return false;
        rows.append({PayMethod::Wallet, QStringLiteral("人民币"), taken.toString(2), QStringLiteral("1.00"),
                     taken.toString(2), QString()});
    } else {
        bool any = false;
        for (int i = 0; i < rows.size(); ++i)
            if (Counts(i) && rows[i].method.trimmed() == PayMethod::Cash && !Locked(i)) {
                rows[i].method = PayMethod::Wallet;
                any = true;
            }
        if (!any) return false;
        // The card pays what is due, not the cash typed above it: no change comes out of the card.
        Recalc();
        Money over = amountDue > Money() ? received - amountDue : Money();
        // The excess comes off the wallet rows from the last one back: 80 due and one row of 100
        // leaves that row at 80.
        for (int i = static_cast<int>(rows.size()) - 1; i >= 0 && over > Money(); --i) {
            PaymentRow& r = rows[i];
            if (!Counts(i) || r.method.trimmed() != PayMethod::Wallet || Locked(i)) continue;
            if (ReadRate(r.rate).value_or(Quantity()) != Quantity::of(1)) continue;
            const Money y = ReadMoney(r.yuan);
            if (y <= Money()) continue;
            const Money give = y < over ? y : over;
            r.amount = r.yuan = (y - give).toString(2);
            over -= give;
        }
    }
    Recalc();
    return true;
}

// Rows with a blank yuan text are passed over, so Recalc must have filled them. An empty `kinds`
// function skips the check that the kind belongs to the method.
std::optional<PaymentProblem> PaymentRules::Check(const std::function<QStringList(const QString&)>& kinds) const {
    for (int i = 0; i < rows.size(); ++i) {
        const PaymentRow& r = rows[i];
        if (r.yuan.trimmed().isEmpty()) continue;
        if (r.method.trimmed().isEmpty()) return PaymentProblem{i, 1, QStringLiteral("系统要求输入支付方式,请重新输入!")};
        if (r.kind.trimmed().isEmpty() || (kinds && !kinds(r.method.trimmed()).contains(r.kind.trimmed())))
            return PaymentProblem{i, 2, QStringLiteral("系统要求输入类别,请重新输入!")};
        const std::optional<Money> amount = Money::tryParse(r.amount.trimmed());
        const Money y = ReadMoney(r.yuan);
        // A negative amount is refused only when something is due; otherwise negative rows are
        // allowed.
        if (r.amount.trimmed().isEmpty() || (amountDue > Money() && ReadMoney(r.amount) < Money()))
            return PaymentProblem{i, 3, QStringLiteral("系统要求输入支付金额,请重新输入!")};
        if (!amount || amount->abs().units() >= kColumnLimitUnits || y.abs().units() >= kColumnLimitUnits)
            return PaymentProblem{i, 3, QStringLiteral("支付金额超出范围,请重新输入!")};
        if (r.method.trimmed() == PayMethod::BankCard && r.cardNo.trimmed().isEmpty())
            return PaymentProblem{i, 6, QStringLiteral("系统要求输入银行卡号!")};
        if (r.cardNo.trimmed().size() > kMaxCardNoLength)
            return PaymentProblem{i, 6, QStringLiteral("银行卡号不能超过40位,请重新输入!")};
    }
    // Rows that each fit the column can still add up to more than it holds.
    if (received.abs().units() >= kColumnLimitUnits)
        return PaymentProblem{-1, 3, QStringLiteral("支付金额超出范围,请重新输入!")};
    return std::nullopt;
}

// Splits the change over the counted lines without altering `rows`. Cash lines of 60 and 50 with a
// change of 10 are booked as 50 and 50, while `yuan` keeps the entered values.
QList<PaymentLine> PaymentRules::Lines() const {
    QList<PaymentLine> out;
    for (int i = 0; i < rows.size(); ++i) {
        if (!Counts(i)) continue;
        const PaymentRow& r = rows[i];
        PaymentLine l;
        l.row = i;
        l.yuan = l.booked = ReadMoney(r.yuan);
        l.amount = ReadMoney(r.amount);
        l.method = r.method.trimmed();
        l.kind = r.kind.trimmed();
        l.cardNo = r.cardNo.trimmed();
        out.append(l);
    }
    if (out.isEmpty() || change.isZero()) return out;
    Money left = change;
    int firstCash = -1;
    for (int i = 0; i < out.size(); ++i) {
        if (out[i].method != PayMethod::Cash) continue;
        if (firstCash < 0) firstCash = i;
        if (left > Money() && out[i].booked > Money()) {
            const Money take = out[i].booked < left ? out[i].booked : left;
            out[i].booked -= take;
            left -= take;
        }
    }
    // Without cash to give it back the change comes off the lines the hospital books itself, never
    // off a bank card, whose amount is what the terminal took.
    int firstOther = -1;
    if (firstCash < 0)
        for (int i = 0; i < out.size(); ++i) {
            if (out[i].method == PayMethod::BankCard) continue;
            if (firstOther < 0) firstOther = i;
            if (left > Money() && out[i].booked > Money()) {
                const Money take = out[i].booked < left ? out[i].booked : left;
                out[i].booked -= take;
                left -= take;
            }
        }
    // What is left goes to one line. A negative change, where less was received than is due, skips
    // both loops and arrives here whole, raising that line.
    if (!left.isZero()) out[firstCash >= 0 ? firstCash : (firstOther >= 0 ? firstOther : 0)].booked -= left;
    return out;
}
