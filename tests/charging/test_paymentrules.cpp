// The payment dialog's rules without its widgets: totals, the bank-card ceiling, the change and
// its jiao rounding, the e-wallet share and the lines a confirmation books.
#include "charging/paymentrules.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_paymentrules {

namespace {

// Checks the arithmetic of PaymentRules on rows given as text, without a dialog. payRules sets the
// due, the rows and the rounding flags, runs Recalc for the yuan amounts and the total, then
// ComputeChange; Lines() gives what is booked per row, and bookedSum adds that up for comparison
// with the due. A test that alters a row or the due afterwards has to call the computing step
// again itself, since assigning a field recalculates nothing.
PaymentRow payRow(const char* method, const char* amount, const char* kind = "人民币", const char* rate = "1.00",
                  const char* card = "") {
    return {QString::fromUtf8(method), QString::fromUtf8(kind), amount, rate, QString(), card};
}

// The flags are set before Recalc and ComputeChange run, because both the shown cash rows and the
// change depend on them.
PaymentRules payRules(const char* due, QList<PaymentRow> rows, bool jiao = false, bool up = false) {
    PaymentRules r;
    r.amountDue = Money::parse(due);
    r.rows = std::move(rows);
    r.jiaoRounding = jiao;
    r.jiaoUpward = up;
    r.Recalc();
    r.ComputeChange();
    return r;
}

// What the hand-in sees: the booked lines summed.
Money bookedSum(const PaymentRules& r) {
    // A default Money is zero, so no lines sum to zero.
    Money s;
    for (const PaymentLine& l : r.Lines()) s += l.booked;
    return s;
}

}  // namespace

// The rounding difference is received minus due minus change. For 12.34 due and 12.40 received the
// raw change is 0.06, given as 0.1, which leaves -0.04. With 12.28 the raw change is -0.06:
// normally -0.1 and 0.04, but 0 and -0.06 when rounding upward.
TEST(PaymentRules, ChangeWithJiaoRoundingBothWays) {
    struct Case {
        const char* due;
        const char* method;
        const char* received;
        bool up;
        bool currencyChosen;
        const char* change;
        const char* rounding;
    } cases[] = {
        {"12.34", "现金", "12.40", false, false, "0.1", "-0.04"},
        {"12.34", "现金", "12.40", true, false, "0.1", "-0.04"},
        {"12.34", "转账", "12.30", false, false, "0", "-0.04"},
        {"12.34", "转账", "12.28", false, false, "-0.1", "0.04"},  // refused at confirmation
        {"12.34", "转账", "12.28", true, false, "0", "-0.06"},
        {"10.00", "转账", "10.25", false, false, "0.2", "0.05"},     // a tie goes to the even jiao
        {"10.00", "转账", "10.25", false, true, "0.3", "-0.05"},     // the currency chosen again: away from zero
    };
    for (const Case& c : cases) {
        PaymentRules r = payRules(c.due, {payRow(c.method, c.received)}, true, c.up);
        // payRules has already computed the change with the default argument; this second call
        // replaces it, so that the 0.25 tie can come out as 0.2 or 0.3.
        r.ComputeChange(c.currencyChosen);
        EXPECT_EQ(r.change, Money::parse(c.change)) << c.received << " up=" << c.up;
        EXPECT_EQ(r.roundingDifference, Money::parse(c.rounding)) << c.received << " up=" << c.up;
        // First case: 12.40 received less 0.1 change books 12.30, which is 12.34 - 0.04.
        EXPECT_EQ(bookedSum(r), r.amountDue + r.roundingDifference) << "lines sum to due plus rounding";
    }
    // Cash rows themselves are shown to the jiao.
    PaymentRules r = payRules("12.34", {payRow("现金", "12.44")}, true);
    EXPECT_EQ(r.rows[0].yuan, "12.4");
}

TEST(PaymentRules, BankCardCeilingStopsAtTheRowOverTheDue) {
    PaymentRules r;
    r.amountDue = Money::parse("100");
    r.rows = {payRow("银行卡", "60", "工商银行", "1", "6222"), payRow("银行卡", "50", "建设银行", "1", "6223"),
              payRow("现金", "10")};
    // Returns the index of the offending row: 60 + 50 passes the due of 100 at row 1, which is set
    // to 0. The cash row after it is not added in, so the total stays 60.
    EXPECT_EQ(r.Recalc(), 1);
    EXPECT_EQ(r.rows[1].amount, "0");
    EXPECT_EQ(r.rows[1].yuan, "0");
    EXPECT_EQ(r.received, Money::parse("60")) << "the recomputation stops there";
    r.amountDue = Money::parse("-100");  // a refund has no ceiling
    // The amount is typed in again because the refused Recalc overwrote it with "0".
    r.rows[1].amount = "50";
    EXPECT_EQ(r.Recalc(), std::nullopt);
}

TEST(PaymentRules, ChangeComesOffTheCashOnceAndRatesConvert) {
    PaymentRules r = payRules("87.50", {payRow("现金", "60"), payRow("银行卡", "20", "工商银行", "1", "6222"),
                                        payRow("转账", "10")});
    // 60 + 20 + 10 = 90 against 87.50. The 2.50 comes off the cash row, booked as 57.50, while
    // card and transfer are booked in full.
    EXPECT_EQ(r.change, Money::parse("2.5"));
    const QList<PaymentLine> lines = r.Lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].booked, Money::parse("57.5"));
    EXPECT_EQ(lines[1].booked, Money::parse("20"));
    EXPECT_EQ(lines[2].booked, Money::parse("10"));
    // Two cash rows: the first gives what it has, the second the rest; never a second time.
    r = payRules("5", {payRow("现金", "3"), payRow("现金", "10")});
    // 13 received for 5 leaves 8 to give back: 3 from the first row, 5 from the second.
    EXPECT_EQ(r.Lines()[0].booked, Money());
    EXPECT_EQ(r.Lines()[1].booked, Money::parse("5"));
    // A foreign currency: yuan by the rate; the change shown in another currency, rate 0 read as 1.
    r = payRules("100", {payRow("现金", "20", "美元", "7.1")});
    EXPECT_EQ(r.rows[0].yuan, "142.00");
    // 20 at 7.1 is 142.00 yuan, so the change is 42.00, and 42 / 7.1 rounds to 5.92.
    EXPECT_EQ(r.ChangeText("7.1"), "5.92");
    EXPECT_EQ(r.ChangeText("0"), "42.00");
    EXPECT_EQ(r.ChangeText(""), "42.00");
}

TEST(PaymentRules, WalletBalanceTakenOnceFromTheCashRows) {
    PaymentRules r = payRules("50", {payRow("现金", "30"), payRow("现金", "20")});
    // The 40 is taken from the cash rows in order: 30 from the first, 10 from the second. It
    // appears as a new third row.
    ASSERT_TRUE(r.ApplyWalletBalance(Money::parse("40")));
    EXPECT_EQ(r.rows[0].yuan, "0.00");
    EXPECT_EQ(r.rows[1].yuan, "10.00");
    ASSERT_EQ(r.rows.size(), 3);
    EXPECT_EQ(r.rows[2].method, "电子钱包");
    EXPECT_EQ(r.rows[2].yuan, "40.00");
    EXPECT_EQ(r.received, Money::parse("50")) << "the total does not move";
    EXPECT_TRUE(r.cashPartShown);
    EXPECT_EQ(r.cashPart, Money::parse("10"));
    EXPECT_FALSE(r.ApplyWalletBalance(Money::parse("40"))) << "one e-wallet row only";

    r = payRules("50", {payRow("现金", "30"), payRow("现金", "20")});
    // A balance of 73 covers the whole 50, so both cash rows change their method in place and no
    // row is added. The wallet sum is the 50 used, not the balance.
    ASSERT_TRUE(r.ApplyWalletBalance(Money::parse("73")));
    EXPECT_EQ(r.rows[0].method, "电子钱包");
    EXPECT_EQ(r.rows[1].method, "电子钱包");
    EXPECT_EQ(r.walletSum, Money::parse("50"));
}

// The card pays what is due: cash typed above the due gives no change out of a whole conversion.
TEST(PaymentRules, AWholeWalletConversionPaysTheDueWithoutChange) {
    PaymentRules r = payRules("87.50", {payRow("现金", "100")});
    ASSERT_TRUE(r.ApplyWalletBalance(Money::parse("200")));
    // payRules had left a change of 12.50 (100 - 87.50), so it is computed again after the
    // conversion.
    r.ComputeChange();
    EXPECT_EQ(r.rows[0].method, "电子钱包");
    EXPECT_EQ(r.rows[0].yuan, "87.50");
    EXPECT_EQ(r.change, Money());
    ASSERT_EQ(r.Lines().size(), 1);
    EXPECT_EQ(r.Lines()[0].booked, Money::parse("87.50"));
    // two cash rows: the last gives up the overpaid part first
    r = payRules("50", {payRow("现金", "30"), payRow("现金", "40")});
    // The rows hold 70 for a due of 50. The 20 too much comes off the last row (40 to 20) before
    // both are converted.
    ASSERT_TRUE(r.ApplyWalletBalance(Money::parse("73")));
    r.ComputeChange();
    EXPECT_EQ(r.rows[0].yuan, "30.00");
    EXPECT_EQ(r.rows[1].yuan, "20.00");
    EXPECT_EQ(r.walletSum, Money::parse("50"));
    EXPECT_EQ(r.change, Money());
}

// Without a cash row the change comes off a line the hospital books itself, never off a bank card.
TEST(PaymentRules, ChangeWithoutCashNeverComesOffABankCard) {
    // In both cases 100 is received for 90. The 10 comes off the prepayment (50 to 40), or off the
    // transfers in turn: all 6 of the first, then 4 of the 14.
    struct Case {
        const char* what;
        QList<PaymentRow> rows;
        QList<const char*> booked;
    } cases[] = {
        {"card first, then the prepayment", {payRow("银行卡", "50", "工商银行", "1", "6222"), payRow("预交金", "50")}, {"50", "40"}},
        {"card first, then two transfers", {payRow("银行卡", "80", "工商银行", "1", "6222"), payRow("转账", "6"), payRow("转账", "14")},
         {"80", "0", "10"}},
    };
    for (const Case& c : cases) {
        PaymentRules r = payRules("90", c.rows);
        ASSERT_EQ(r.change, Money::parse("10")) << c.what;
        const QList<PaymentLine> lines = r.Lines();
        // Fatal, because the loop below indexes c.booked by the number of lines.
        ASSERT_EQ(lines.size(), c.booked.size()) << c.what;
        for (int i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].booked, Money::parse(c.booked[i])) << c.what << " line " << i;
        EXPECT_EQ(bookedSum(r), r.amountDue) << c.what;
    }
}

TEST(PaymentRules, TypedAmountsAndConfirmationChecks) {
    // Half-typed texts such as "-" and "-." are accepted, so ReadMoney has to turn them into zero,
    // as checked below.
    for (const char* ok : {"", "-", ".", "-.", "12", "-12.5", "0.25"}) EXPECT_TRUE(PaymentRules::AcceptsAmountText(ok)) << ok;
    for (const char* bad : {"1e3", "１００", "1.2.3", "--1", "1-", " 1", "+1"})
        EXPECT_FALSE(PaymentRules::AcceptsAmountText(QString::fromUtf8(bad))) << bad;
    for (const char* zero : {"-", ".", "-.", "abc"}) EXPECT_EQ(PaymentRules::ReadMoney(zero), Money()) << zero;

    // Runs Check on a single row and gives back its message, or an empty text when it finds
    // nothing. The callback supplies the kinds allowed for a method: one bank for cards, two
    // currencies otherwise.
    auto problem = [](const char* due, PaymentRow row) {
        PaymentRules r = payRules(due, {row});
        const auto p = r.Check([](const QString& m) {
            return m == "银行卡" ? QStringList{"工商银行"} : QStringList{"人民币", "美元"};
        });
        return p ? p->text : QString();
    };
    EXPECT_EQ(problem("10", payRow("现金", "-5")), "系统要求输入支付金额,请重新输入!");
    EXPECT_EQ(problem("-10", payRow("现金", "-5")), "") << "a refund pays out negative rows";
    EXPECT_EQ(problem("10", payRow("现金", "10", "卢布")), "系统要求输入类别,请重新输入!");
    EXPECT_EQ(problem("10", payRow("银行卡", "10", "工商银行")), "系统要求输入银行卡号!");
    EXPECT_EQ(problem("10", payRow("银行卡", "10", "工商银行", "1", "62220000000000000000000000000000000000001")),
              "银行卡号不能超过40位,请重新输入!");
    // The limit lies between these two: twelve digits before the point pass, thirteen do not.
    EXPECT_EQ(problem("10", payRow("现金", "1000000000000")), "支付金额超出范围,请重新输入!");
    EXPECT_EQ(problem("10", payRow("现金", "999999999999.99")), "");
}

TEST(PaymentRules, LockedRowsAndTheRowLimit) {
    PaymentRules r = payRules("-100", {payRow("银行卡", "-60", "工商银行", "1", "6222"),
                                       payRow("银行卡", "-40", "建设银行", "1", "6223"), payRow("现金", "0")});
    r.originalBankCardAmount = Money::parse("100");
    r.lockedRows = 2;
    EXPECT_TRUE(r.Locked(0));
    EXPECT_TRUE(r.Locked(1));
    EXPECT_FALSE(r.Locked(2));
    EXPECT_FALSE(r.DeleteRow(0));
    EXPECT_FALSE(r.DeleteRow(1));
    EXPECT_TRUE(r.DeleteRow(2));
    EXPECT_EQ(r.rows.size(), 2);
    // lockedRows is still 2 here; without an original bank-card amount it has no effect.
    r.originalBankCardAmount = Money();
    EXPECT_FALSE(r.Locked(0)) << "a payment locks nothing";

    // One row below the limit, so exactly one more may be added.
    r.rows = QList<PaymentRow>(PaymentRules::kMaxRows - 1);
    EXPECT_TRUE(r.CanAddRow());
    r.rows.append(PaymentRow{});
    EXPECT_FALSE(r.CanAddRow());
    r.rows = {payRow("现金", "5")};
    ASSERT_TRUE(r.DeleteRow(0));
    EXPECT_EQ(r.rows.size(), 1) << "the only row is cleared";
    EXPECT_TRUE(r.rows[0].method.isEmpty());
}

}  // namespace test_paymentrules
