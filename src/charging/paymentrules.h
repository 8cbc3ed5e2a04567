#pragma once
// The rules of the payment dialog without its widgets: the rows as the grid holds them (texts),
// their totals, the bank-card ceiling, the change with the jiao rounding, the e-wallet share and
// the lines a confirmation books. Amounts are Money; texts that do not read count as 0.
#include "foundation/text/money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace PayMethod {
inline const QString Cash = QStringLiteral("现金");
inline const QString BankCard = QStringLiteral("银行卡");
inline const QString Prepay = QStringLiteral("预交金");
inline const QString Wallet = QStringLiteral("电子钱包");
inline const QString Transfer = QStringLiteral("转账");
}  // namespace PayMethod

struct PaymentRow {
    QString method, kind, amount, rate, yuan, cardNo;  // grid columns 1 to 6
};

// One line as SP_SF_BRZFMX books it.
struct PaymentLine {
    int row = 0;        // grid row, from 0
    Money booked;       // yuan recorded: column 5, the cash rows less the change
    Money yuan;         // column 5
    Money amount;       // column 3
    QString method, kind, cardNo;
};

struct PaymentProblem {
    int row = -1;   // -1: not a row's problem
    int column = 0;
    QString text;
};

class PaymentRules {
public:
    static constexpr int kMaxRows = 200;
    static constexpr int kMaxCardNoLength = 40;

    QList<PaymentRow> rows;
    Money amountDue;
    bool jiaoRounding = false;  // SF_SSWUTSCL "Y"
    bool jiaoUpward = false;    // SF_ZY_FFJJ "Y"
    Money originalBankCardAmount;
    int lockedRows = 1;

    // After Recalc.
    Money received, prepaySum, walletSum, bankCardSum;
    bool cashPartShown = false;
    Money cashPart;
    // After ComputeChange.
    Money change, roundingDifference;

    bool Counts(int row) const;
    bool Locked(int row) const;
    // Column 5 of every counted row and the totals. A bank-card sum above a positive amount due
    // clears that row's amount and stops there: the row is returned.
    std::optional<int> Recalc();
    // The change from `received`; `currencyChosen` is the rounding of a newly chosen change
    // currency (ties away from zero instead of to the even jiao).
    void ComputeChange(bool currencyChosen = false);
    // The change in a currency of the given rate ("0" or unreadable counts as 1), "0.00".
    QString ChangeText(const QString& rateText) const;

    // Typing filter of column 3, for keys and pasted text alike: the text the cell would hold.
    static bool AcceptsAmountText(const QString& text);
    static Money ReadMoney(const QString& text);  // unreadable: 0
    static std::optional<Quantity> ReadRate(const QString& text);

    bool CanAddRow() const { return rows.size() < kMaxRows; }
    // Del on a row: removed, or cleared when it is the only one; false for a locked row.
    bool DeleteRow(int row);

    // The e-wallet balance taken once from the cash rows in grid order (none below 0) as a row of
    // its own, or, when it covers the whole received total, the cash rows turned into e-wallet rows
    // paying no more than is due. False when nothing changed.
    bool ApplyWalletBalance(Money balance);

    // The first problem a confirmation stops at; `kinds(method)` lists the kinds a method accepts.
    std::optional<PaymentProblem> Check(const std::function<QStringList(const QString&)>& kinds) const;
    // The lines to book: the change comes off the cash rows in grid order (none below 0), the rest
    // off the first cash row; without a cash row off the other lines but bank cards likewise, so
    // the lines sum to due plus rounding.
    QList<PaymentLine> Lines() const;

private:
    Money rowYuan(const PaymentRow& r) const;
};
