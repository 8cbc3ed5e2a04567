#include "charging/linecheck.h"

#include "foundation/text/money.h"

FeeLineCheck CheckCurrentLine(FeeEntryModel& model, const QString& wholeReductionItem) {
    FeeLineCheck c;
    const int r = model.CurrentRow;
    if (r < 1 || r > model.rows.LastRow()) return c;
    // The cell edit has split the line already; the check looks at a split copy and writes to the
    // grid only what it refuses.
    FeeEntryModel split = model;
    split.SplitRowAmount();
    const FeeGridRows& rows = split.rows;
    auto refuse = [&](const QString& text, int col) {
        model.rows.SetCell(FeeCol::SelfPay, r, QStringLiteral("0"));
        model.SplitRowAmount();
        c.ok = false;
        c.message = text;
        c.focusCol = col;
        return c;
    };
    // A text that is no number counts as a refused full self-pay, not as a failure of the check.
    auto money = [&](int col) { return Money::tryParse(rows.Cell(col, r).trimmed()); };
    const auto qty = Quantity::tryParse(rows.Cell(FeeCol::Qty, r).trimmed());
    const auto cash = money(FeeCol::Cash), account = money(FeeCol::Account), other = money(FeeCol::Other);
    const auto self = money(FeeCol::SelfPay);
    const auto ratio = Quantity::tryParse(rows.Hidden(FeeHid::Ratio, r).trimmed());
    if (rows.Hidden(FeeHid::ItemId, r).trimmed() != wholeReductionItem.trimmed() || wholeReductionItem.trimmed().isEmpty()) {
        const bool negative = (qty && *qty < Quantity()) || (cash && cash->sign() < 0) ||
                              (account && account->sign() < 0) || (other && other->sign() < 0);
        if (negative) return refuse(QStringLiteral("金额出现负值，非法操作！请重新输入！"), FeeCol::SelfPay);
    }
    if (self && cash && (self->sign() < 0 || *self > *cash))
        return refuse(QStringLiteral("自费额出现错误，非法操作！请重新输入！"), FeeCol::SelfPay);
    if (ratio && (*ratio < Quantity() || *ratio > Quantity::of(1)))
        return refuse(QStringLiteral("自付比例出现错误，非法操作！请重新输入！"), FeeCol::RatioCopy);
    if (!self && !rows.Cell(FeeCol::SelfPay, r).trimmed().isEmpty()) {
        model.rows.SetCell(FeeCol::SelfPay, r, QStringLiteral("0"));
        model.SplitRowAmount();
    }
    return c;
}
