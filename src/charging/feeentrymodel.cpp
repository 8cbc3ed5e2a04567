/*
 * Keeps the fee desk's entry grid consistent: rows are filled from picked items, priced, split
 * into cash, account and other amounts, and summed into the totals. The entry methods write the
 * row at CurrentRow, run SplitRowAmount to work out its split from price, quantity and ratio, and
 * then run PriceRow over the whole grid. PriceRow keeps the account and other amounts it finds and
 * lets cash take the rest, so the split has to be made first. ComputeTotals is a later step that
 * reads the account total and moves any excess over the credit ceiling into self-pay. The grid
 * rows, the cursor pair CurrentRow and CurrentCol, and the totals are shared by nearly all
 * methods, and PriceRow itself may move the cursor.
 */
#include "charging/feeentrymodel.h"

#include "foundation/text/numbers.h"

#include <QRegularExpression>




namespace {
const QString kFeeDecimals = QStringLiteral("0.00");

// Two fixed decimals, used for split amounts and ceiling results; GeneralText gives the trimmed
// form instead.
QString feeFixed(Money m) { return m.toString(2); }
Money feeRead(const QString& text) { return Money::parse(text); }
Quantity feeQty(const QString& text) { return Quantity::parse(text); }
}  // namespace

// Slot 0 holds a fixed "0"; PriceRow rebuilds slots 1 to 600 on each complete run. The size of
// 1501 makes 1500 the highest usable index.
FeeEntryModel::FeeEntryModel() : DocumentSlots(1501) { DocumentSlots[0] = QStringLiteral("0"); }

// Accepts "5", "5.", ".5" and "-3", and refuses blank text, "1e3" and "1,000". A sign passes, so
// callers that need a value of at least 0 must test that themselves, as PriceRow does.
bool FeeEntryModel::IsPlainDecimal(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    return re.match(text.trimmed()).hasMatch();
}

// Prints up to four decimals without trailing zeros: 12.5000 becomes "12.5" and 30.0000 becomes
// "30". Zeros are stripped only when there is a decimal point, otherwise a whole 100 would shrink
// to "1".
QString FeeEntryModel::GeneralText(Money m) {
    QString t = m.toString(4);
    if (t.contains(u'.')) {
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

RoundMode FeeEntryModel::mode() const { return settings.roundMode == 1 ? RoundMode::Upward : RoundMode::HalfUp; }

Money FeeEntryModel::rounded(Money m, int digits) const { return RoundToDigits(settings.roundMode, digits, m); }

// A round mode other than 0 or 1 yields an empty Money instead of a price times quantity, so
// mode() is consulted only for the two values it distinguishes.
Money FeeEntryModel::product(Money price, Quantity q, int digits) const {
    if (settings.roundMode != 0 && settings.roundMode != 1) return Money();
    return price.times(q, digits, mode());
}

// Returns the other amount for the whole row. With a stored 1.50 and a quantity of 4, a per-unit
// row gives 6.00 and an imported line gives 1.50.
Money FeeEntryModel::rowOtherAmount(int row, Quantity q) const {
    const Money o = feeRead(rows.Hidden(OtherAmount, row));
    // Rows priced from the item master carry the other amount per unit; an imported document line
    // carries the line's own amount.
    const QString kind = rows.Hidden(DocKind, row).trimmed();
    const bool perUnit = kind.isEmpty() || (kind == QLatin1String("0") && rows.Hidden(DocLineId, row).trimmed() == QLatin1String("0"));
    return perUnit ? o.times(q, 2, RoundMode::HalfAway) : o;
}

// Only the amount is recalculated from price and quantity; account and other are read back from
// the cells and cash is the remainder. At price 10 with account 8 and other 0, raising the
// quantity from 1 to 2 moves cash from 2 to 12 and leaves account at 8 until splitWith runs. The
// text argument chooses trimmed or two-decimal cells.
FeeEntryModel::RowFigures FeeEntryModel::repriceRow(int r, Money price, Quantity q, QString (*text)(Money)) {
    RowFigures f;
    f.amount = product(price, q, 2);
    f.account = rounded(feeRead(rows.Cell(Account, r)), 2);
    f.other = rounded(feeRead(rows.Cell(Other, r)), 2);
    f.cash = f.amount - f.account - f.other;
    rows.SetCell(Price, r, GeneralText(price));
    rows.SetCell(Amount, r, text(f.amount));
    rows.SetCell(Cash, r, text(f.cash));
    rows.SetCell(Account, r, text(f.account));
    rows.SetCell(Other, r, text(f.other));
    return f;
}

// Self-pay is taken off first, the ratio applies to what is left, and self-pay is then added back
// to cash. Price 10, quantity 3, ratio 0.2, self-pay 5 and other 0 give a base of 25, cash of 25 ×
// 0.2 + 5 = 10.00 and account of 20.00.
void FeeEntryModel::splitWith(int r, Money selfPay) {
    const Money p = feeRead(rows.Cell(Price, r));
    const Quantity q = feeQty(rows.Cell(Qty, r));
    const Quantity k = feeQty(rows.Hidden(Ratio, r));
    const Money amount = feeRead(rows.Cell(Amount, r));
    const Money other = rowOtherAmount(r, q);
    // The base keeps four decimals so that rounding to cents happens once, on the finished cash
    // figure.
    const Money base = product(p, q, 4) - selfPay - other;
    const Money cash = (base.times(k, 4, RoundMode::HalfAway) + selfPay).rounded(2, RoundMode::HalfAway);
    rows.SetCell(Cash, r, feeFixed(cash));
    rows.SetCell(Other, r, feeFixed(other));
    // Account is the remainder, never calculated by its own ratio, so cash, account and other add
    // up to the row amount to the cent.
    rows.SetCell(Account, r, feeFixed(amount - cash - other.rounded(2, RoundMode::HalfAway)));
}

// Works on CurrentRow alone and ignores a row below 1 or beyond the grid. Blank inputs are given
// defaults first, because the split reads its figures back from the cells.
void FeeEntryModel::SplitRowAmount() {
    const int r = CurrentRow;
    if (r < 1 || r >= rows.RowCount()) return;
    if (rows.Cell(Price, r).trimmed().isEmpty()) rows.SetCell(Price, r, QStringLiteral("0"));
    if (rows.Cell(Qty, r).trimmed().isEmpty()) rows.SetCell(Qty, r, QStringLiteral("1"));
    if (rows.Cell(Amount, r).trimmed().isEmpty()) rows.SetCell(Amount, r, QStringLiteral("0"));

    const Money p = feeRead(rows.Cell(Price, r));
    const Quantity q = feeQty(rows.Cell(Qty, r));
    const Money amount = product(p, q, 2);
    rows.SetCell(Amount, r, feeFixed(amount));
    // A zero amount has nothing to divide, so the split cells become 0.00 and the ratio defaults
    // below are not filled in.
    if (amount.isZero()) {
        for (int c = Cash; c <= SelfPay; ++c) rows.SetCell(c, r, kFeeDecimals);
        return;
    }
    if (rows.Hidden(Ratio, r).trimmed().isEmpty()) rows.SetHidden(Ratio, r, QStringLiteral("1"));
    for (int h : {OtherRatio, ImportedSelfPay, OtherAmount})
        if (rows.Hidden(h, r).trimmed().isEmpty()) rows.SetHidden(h, r, QStringLiteral("0"));
    // Blank or non-numeric self-pay counts as 0, so splitWith gets a readable number.
    if (!IsPlainDecimal(rows.Cell(SelfPay, r))) rows.SetCell(SelfPay, r, QStringLiteral("0"));
    if (rows.Cell(RatioCopy, r).trimmed().isEmpty()) rows.SetCell(RatioCopy, r, QStringLiteral("1"));

    // In these cases the patient pays everything: cash and self-pay both equal the amount, and the
    // ratio is not consulted.
    if (header.feeClassNo.trimmed() == QLatin1String("3") || settings.schemeAllCash ||
        (settings.letterCodedSite && header.feeClassName.contains(QStringLiteral("医保")))) {
        rows.SetCell(Cash, r, feeFixed(amount));
        rows.SetCell(Other, r, kFeeDecimals);
        rows.SetCell(Account, r, kFeeDecimals);
        rows.SetCell(SelfPay, r, feeFixed(amount));
        return;
    }
    splitWith(r, feeRead(rows.Cell(SelfPay, r)));
}

// Reprices every row, then rebuilds totals, document slots and the breakdown. It stops at the
// first bad price or quantity and returns false: rows above are already repriced, but totals and
// slots keep their former values. The bad cell is reset to 0 or 1, so a repeated call gets past
// it.
bool FeeEntryModel::PriceRow() {
    Money sumAmount, sumCash, sumAccount, sumOther, sumSelf;
    const int last = rows.LastRow();
    for (int r = 1; r <= last; ++r) {
        // Defaults go into blank rows as well, so that the pricing below can read every cell; the
        // loop after the document count empties those rows again.
        if (rows.Cell(Spec, r).trimmed().isEmpty()) rows.SetCell(Spec, r, QStringLiteral("次"));
        if (rows.Cell(Unit, r).trimmed().isEmpty()) rows.SetCell(Unit, r, QStringLiteral("次"));
        if (rows.Cell(Price, r).trimmed().isEmpty()) rows.SetCell(Price, r, QStringLiteral("0"));
        if (rows.Cell(Qty, r).trimmed().isEmpty()) rows.SetCell(Qty, r, QStringLiteral("1"));
        for (int c = Amount; c <= SelfPay; ++c)
            if (rows.Cell(c, r).trimmed().isEmpty()) rows.SetCell(c, r, kFeeDecimals);
        if (rows.Cell(RatioCopy, r).trimmed().isEmpty()) rows.SetCell(RatioCopy, r, QStringLiteral("1"));

        // A price or a quantity is a plain decimal of at least 0; anything else (pasted text that
        // passed the key filter included) is refused before the row is touched.
        const QString priceText = rows.Cell(Price, r);
        // The pattern test comes before parsing and the sign test after it, since the pattern lets
        // "-3" through.
        const auto price = IsPlainDecimal(priceText) ? Money::tryParse(priceText, 4, mode()) : std::nullopt;
        if (!price || price->sign() < 0) {
            if (message) message(QStringLiteral("输入错误"), QStringLiteral("您所输入的金额不是有效的金额,请重新输入!"));
            rows.SetCell(Price, r, QStringLiteral("0"));
            return false;
        }
        const QString qtyText = rows.Cell(Qty, r);
        const auto qty = IsPlainDecimal(qtyText) ? Quantity::tryParse(qtyText) : std::nullopt;
        if (!qty || *qty < Quantity()) {
            if (message) message(QStringLiteral("输入错误"), QStringLiteral("您所输入的数量不是有效的数值,请核对后重新输入!"));
            rows.SetCell(Qty, r, QStringLiteral("1"));
            return false;
        }
        const RowFigures f = repriceRow(r, *price, *qty, &FeeEntryModel::GeneralText);
        sumAmount += f.amount;
        sumCash += f.cash;
        sumAccount += f.account;
        sumOther += f.other;
        // The self-pay total is amount times ratio, not the sum of the SelfPay column: an amount
        // of 37.50 at ratio 0.1 adds 3.75. SumTotals uses the same formula and rounding, and the
        // two have to stay alike.
        sumSelf += f.amount.times(feeQty(rows.Hidden(Ratio, r)), 2, RoundMode::HalfEven);
    }
    totals.amount = GeneralText(sumAmount);
    totals.cash = GeneralText(sumCash);
    totals.account = GeneralText(sumAccount);
    totals.other = GeneralText(sumOther);
    totals.selfPay = GeneralText(sumSelf);

    // Old numbers must go first, otherwise inSlots would take a document from the previous run as
    // already counted.
    for (int i = 1; i <= 600; ++i) DocumentSlots[i].clear();
    // Both document kinds advance the same counter, so their slots can have gaps. Kind 0 document
    // A, kind 1 document B and kind 0 document C land in slots 1, 302 and 3, and the label counts
    // 2 prescriptions. The limit of 300 on the counter keeps the highest index at 600.
    int k = 1;
    int prescriptions = 0;
    auto inSlots = [this](int from, int to, const QString& v) {
        for (int i = from; i <= to; ++i)
            if (DocumentSlots[i] == v) return true;
        return false;
    };
    for (int r = 1; r <= last && k <= 300; ++r) {
        const QString doc = rows.Cell(DocNo, r).trimmed();
        if (doc.isEmpty()) continue;
        const QString kind = rows.Hidden(DocKind, r).trimmed();
        // A document usually spans several rows; the slot search counts it once.
        if (kind == QLatin1String("0") && !inSlots(1, 300, doc)) {
            DocumentSlots[k++] = doc;
            ++prescriptions;
        } else if (kind == QLatin1String("1") && !inSlots(301, 600, doc)) {
            DocumentSlots[300 + k++] = doc;
        }
    }
    totals.prescriptionsLabel = QString::number(prescriptions) + QStringLiteral("张处方单");

    // Takes the defaults and figures back out of rows not in use, so they look blank again. This
    // has to follow the summing and the document count, which read the same rows.
    for (int r = 1; r <= last; ++r) {
        if (rows.InUse(r)) continue;
        for (int c = Spec; c <= RatioCopy; ++c) rows.SetCell(c, r, QString());
        rows.SetOrderingDoctor(r, QString());
    }

    // When either setting is off, the breakdown text is left as it was.
    if (settings.creditCeilingOn && settings.breakdownVisible) {
        QStringList names;
        QVector<Money> sums;
        Money allSelfDrugs, otherRatioDrugs;
        for (int r = 1; r <= last; ++r) {
            const QString name = rows.Hidden(InvoiceItemName, r).trimmed();
            if (!rows.InUse(r) || name.isEmpty()) continue;
            int g = static_cast<int>(names.indexOf(name));
            if (g < 0) {
                // At most 20 invoice names are kept; a row with a further new name is skipped,
                // while rows of names already listed still count.
                if (names.size() >= 20) continue;
                names.append(name);
                sums.append(Money());
                g = static_cast<int>(names.size()) - 1;
            }
            const Money amount = feeRead(rows.Cell(Amount, r));
            const Money self = feeRead(rows.Cell(SelfPay, r));
            const Quantity ratio = feeQty(rows.Hidden(Ratio, r));
            // Names without 药, and drugs at the default ratio, add amount less self-pay to their
            // own group. Other drugs go by full amount into one of two shared sums, depending on
            // whether their ratio is 1. Their name stays in the list even if its own sum is 0.00.
            if (!name.contains(QStringLiteral("药")) || ratio == DrugDefaultRatio)
                sums[g] += amount - self;
            else if (ratio == Quantity::of(1))
                allSelfDrugs += amount;
            else
                otherRatioDrugs += amount;
        }
        QString line;
        if (settings.letterCodedSite && header.feeClassName.contains(QStringLiteral("市公医")))
            line = QStringLiteral(" 顺序号:") + header.publicMedicalSeq;
        for (int g = 0; g < names.size(); ++g) line += names[g] + u':' + feeFixed(sums[g]);
        if (!allSelfDrugs.isZero()) line += QStringLiteral("全自费药:") + feeFixed(allSelfDrugs);
        if (!otherRatioDrugs.isZero()) line += QStringLiteral("其它比例药:") + feeFixed(otherRatioDrugs);
        totals.breakdown = line;
    }

    // Sends the cursor to the first column of a blank last row, unless it stands in column 13 or
    // beyond. Callers that want another position must set it after this call.
    if (!rows.InUse(last) && CurrentCol < 13) {
        CurrentRow = last;
        CurrentCol = 1;
    }
    return true;
}

// Shifts account amounts above the credit ceiling into self-pay. It needs totals.account from an
// earlier PriceRow or SumTotals. It does nothing when the account total is at or below the
// ceiling, the ceiling is not positive, the fee class is 1 or 3, or an insurance id other than "0"
// is set.
void FeeEntryModel::ComputeTotals() {
    const Money ceiling = feeRead(header.ceilingText);
    const bool insured = !InsuranceId.trimmed().isEmpty() && InsuranceId.trimmed() != QLatin1String("0");
    if (!settings.creditCeilingOn || ceiling.sign() <= 0 || FeeClass == 1 || FeeClass == 3 ||
        feeRead(totals.account) <= ceiling || insured)
        return;
    const int last = rows.LastRow();
    // Rows are handled by ratio, compared as trimmed text, with up to ten distinct ratios; each
    // group's account sum is measured against the ceiling on its own.
    QStringList ratios;
    for (int r = 1; r <= last && ratios.size() < 10; ++r) {
        const QString k = rows.Hidden(Ratio, r).trimmed();
        if (!k.isEmpty() && !ratios.contains(k)) ratios.append(k);
    }
    auto groupSum = [&](const QString& ratio) {
        Money s;
        for (int r = 1; r <= last; ++r)
            if (!rows.Cell(Account, r).trimmed().isEmpty() && rows.Hidden(Ratio, r).trimmed() == ratio)
                s += feeRead(rows.Cell(Account, r));
        return s;
    };
    // Registration fees on account are left untouched by the passes, so a group no larger than
    // their sum is not worked on.
    Money regFee;
    for (int r = 1; r <= last; ++r)
        if (rows.Cell(DocNo, r).trimmed() == kRegFeeOnAccount) regFee += feeRead(rows.Cell(Account, r));

    const Money cent = Money::fromFen(1);
    for (const QString& ratio : ratios) {
        Money group = groupSum(ratio);
        // Ends once the group no longer exceeds the ceiling by a cent, or a pass moves nothing.
        while (group - ceiling >= cent && group > regFee) {
            // One pass rarely suffices, because part of the added self-pay comes out of cash. For
            // an amount of 100 at ratio 0.2 with a ceiling of 50, account starts at 80. Adding the
            // excess of 30 to self-pay brings it to 56, adding 6 more brings it to 51.20, and
            // further passes close in on 50.00.
            Money e = group - ceiling;
            for (int r = 1; r <= last && e.sign() > 0; ++r) {
                if (!rows.InUse(r) || rows.Hidden(Ratio, r).trimmed() != ratio) continue;
                if (rows.Cell(DocNo, r).trimmed() == kRegFeeOnAccount) continue;
                const Money account = feeRead(rows.Cell(Account, r));
                if (account.sign() <= 0) continue;
                Money self = feeRead(rows.Cell(SelfPay, r));
                // A row takes on no more than its current account amount; what remains of the
                // excess passes to the next row of the group.
                if (account > e) {
                    self += e;
                    e = Money();
                } else {
                    self += account;
                    e -= account;
                }
                rows.SetCell(SelfPay, r, feeFixed(self));
                splitWith(r, self);
            }
            Money sa, sc, sac, so;
            for (int r = 1; r <= last; ++r) {
                if (!rows.InUse(r)) continue;
                // Runs after splitWith so that the cells and totals are rebuilt from the new
                // account amounts. Every row in use is included, whatever its ratio, since the
                // totals cover the whole grid.
                const RowFigures f = repriceRow(r, rounded(feeRead(rows.Cell(Price, r)), 4), feeQty(rows.Cell(Qty, r)), &feeFixed);
                sa += f.amount;
                sc += f.cash;
                sac += f.account;
                so += f.other;
            }
            totals.amount = feeFixed(sa);
            totals.cash = feeFixed(sc);
            totals.account = feeFixed(sac);
            totals.other = feeFixed(so);
            const Money again = groupSum(ratio);
            if (again >= group) break;
            group = again;
        }
    }
    if (!rows.InUse(last)) {
        CurrentRow = last;
        CurrentCol = 1;
    }
}

// The amount text is tested for being empty, not for zero, so a computed total of "0" still
// enables the button.
bool FeeEntryModel::OkEnabled(const QString& invoiceNo) const {
    return !totals.amount.isEmpty() && !invoiceNo.isEmpty();
}

// Adds up the cells as they stand, without validating, repricing or changing any row, unlike
// PriceRow.
void FeeEntryModel::SumTotals() {
    Money amount, cash, account, other, self;
    for (int r = 1; r <= rows.LastRow(); ++r) {
        const Money a = feeRead(rows.Cell(Amount, r));
        amount += a;
        cash += feeRead(rows.Cell(Cash, r));
        account += feeRead(rows.Cell(Account, r));
        other += feeRead(rows.Cell(Other, r));
        self += a.times(feeQty(rows.Hidden(Ratio, r)), 2, RoundMode::HalfEven);
    }
    totals.amount = GeneralText(amount);
    totals.cash = GeneralText(cash);
    totals.account = GeneralText(account);
    totals.other = GeneralText(other);
    totals.selfPay = GeneralText(self);
}

// Depending on the setting, red marks either rows flagged "Y" or rows whose ratio differs from 1.
// A blank ratio does not count as different.
bool FeeEntryModel::RowRed(int r) const {
    if (!settings.redWhenRatioNotOne) return rows.Hidden(InsItemFlag, r) == QLatin1String("Y");
    const QString ratio = rows.Hidden(Ratio, r).trimmed();
    return !ratio.isEmpty() && feeQty(ratio) != Quantity::of(1);
}

bool FeeEntryModel::CellEditable(int col, int r) const {
    if (!rows.InUse(r)) return false;
    // Quantity and price can be changed only on rows entered by hand: those with a document number
    // and registration fee rows (kind 2) are locked.
    const bool typed = !rows.HasDocNo(r) && rows.Hidden(DocKind, r).trimmed() != QLatin1String("2");
    if (col == Qty) return typed;
    if (col == Price) {
        const QString p = rows.Cell(Price, r).trimmed();
        // The stored flag keeps a price open that was zero when the item was chosen. Without it,
        // the cell would lock as soon as a first non-zero price was typed.
        return typed && !p.isEmpty() && (feeRead(p).isZero() || rows.Hidden(PriceEditable, r) == QLatin1String("1"));
    }
    if (col == SelfPay) return true;
    if (col == RatioCopy) return settings.ratioEditable == QLatin1String("Y");
    return false;
}

void FeeEntryModel::DeleteGridRow(int row) { rows.DeleteRow(row); }

// Removes whole documents rather than single lines. A row with a group takes all rows of that
// group; otherwise the rows of the same document go, with those that name it as their treatment
// prescription. A row without a number goes alone, except a registration fee, which is refused.
void FeeEntryModel::DeleteKey() {
    const int r = CurrentRow;
    if (r < 1 || r >= rows.RowCount()) return;
    const QString doc = rows.Cell(DocNo, r).trimmed();
    if (!doc.isEmpty()) {
        const QString group = rows.Hidden(MedtechGroup, r).trimmed();
        // The treatment prescriptions carried by every removed order line go with them.
        QStringList treatments;
        auto removeWhere = [this, &treatments](const std::function<bool(int)>& match) {
            // Going from the last row upwards means a deletion does not shift rows that are still
            // to be checked.
            for (int i = rows.LastRow(); i >= 1; --i)
                if (match(i)) {
                    const QString t = rows.Hidden(TreatmentRx, i).trimmed();
                    if (!t.isEmpty() && !treatments.contains(t)) treatments.append(t);
                    DeleteGridRow(i);
                }
        };
        if (!group.isEmpty())
            removeWhere([&](int i) { return rows.Hidden(MedtechGroup, i).trimmed() == group; });
        else
            removeWhere([&](int i) {
                return rows.Cell(DocNo, i).trimmed() == doc || rows.Hidden(TreatmentRx, i).trimmed() == doc;
            });
        // Removing a treatment row can append further prescriptions to the list, so the size is
        // read again on each turn and the current entry is copied before the call.
        for (int t = 0; t < treatments.size(); ++t) {
            const QString rx = treatments[t];
            removeWhere([&](int i) { return rows.Cell(DocNo, i).trimmed() == rx; });
        }
    } else if (rows.Hidden(DocKind, r).trimmed() == QLatin1String("2")) {
        if (message) message(QStringLiteral("提示"), QStringLiteral("挂号费用项目不能删除!"));
        return;
    } else {
        DeleteGridRow(r);
    }
    // The cursor must be back inside the shortened grid before repricing.
    if (CurrentRow > rows.LastRow()) CurrentRow = rows.LastRow();
    PriceRow();
}

// Only quantity and ratio are filtered by key, and neither lets a minus sign in. Other columns
// accept anything here, and PriceRow checks the price text later.
bool FeeEntryModel::AcceptsCharacter(int col, QChar c) const {
    if (col != Qty && col != RatioCopy) return true;
    return c == u'\b' || c == u'\r' || c == u' ' || c == u'.' || (c >= u'0' && c <= u'9');
}

// Moves the cursor to the next cell worth filling and reprices. It returns false only when the row
// limit stops a new row; a price or quantity refused by PriceRow does not change the result.
bool FeeEntryModel::EnterKey() {
    const int r = CurrentRow;
    // The ratio column ends the row only when it may be edited; otherwise Enter starts the next
    // row from column 12.
    const int rowEnd = settings.ratioEditable == QLatin1String("Y") ? 13 : 12;
    if (CurrentCol < rowEnd) {
        const QString cell = rows.Cell(CurrentCol, r).trimmed();
        if (CurrentCol == Name) {
            if (!cell.isEmpty()) {
                const QString p = rows.Cell(Price, r).trimmed();
                // An item that already has a price skips straight to quantity. With a blank name
                // the cursor stays where it is.
                CurrentCol = (!p.isEmpty() && p != QLatin1String("0")) ? Qty : Price;
            }
        } else if (CurrentCol == Qty) {
            CurrentCol = (settings.stayAfterItemChoice || settings.quantityAfterItemChoice) ? Dept : SelfPay;
        } else if (CurrentCol >= SelfPay) {
            if (!cell.isEmpty()) CurrentCol = qMin(13, CurrentCol + 1);
        } else {
            ++CurrentCol;
        }
    } else if (CurrentCol == 12 && rowEnd == 12) {
        // A hand-entered row needs a doctor before the next row opens; a row with a document
        // number does not.
        if (!rows.Cell(Doctor, r).trimmed().isEmpty() || rows.HasDocNo(r)) {
            if (rows.RowCount() > kFeeMaxRows) {
                if (message) message(QStringLiteral("提示"), QStringLiteral("您所输入的网格的行数已超出!"));
                return false;
            }
            if (r == rows.LastRow()) rows.AppendRow();
            CurrentRow = r + 1;
            CurrentCol = Name;
        }
    } else if (CurrentCol == 13) {
        EnterInRatioColumn();
        return true;
    }
    PriceRow();
    return true;
}

void FeeEntryModel::EnterInRatioColumn() {
    const int r = CurrentRow;
    if (r == rows.LastRow()) {
        if (rows.RowCount() > kFeeMaxRows) {
            if (message) message(QStringLiteral("提示"), QStringLiteral("您所输入的网格的行数已超出!"));
            return;
        }
        rows.AppendRow();
    }
    CurrentRow = r + 1;
    CurrentCol = Name;
    PriceRow();
    // Repeats the move to a blank last row, so the cursor ends in the name column there even if
    // PriceRow returned early on a bad cell.
    if (!rows.InUse(rows.LastRow())) {
        CurrentRow = rows.LastRow();
        CurrentCol = Name;
    }
}

// Fills only blank cells. The doctor comes from the header, or from the row above when the header
// has no doctor name. Number and name are written together so the hidden code matches what is
// shown.
void FeeEntryModel::fillDefaultDeptAndDoctor(int r) {
    if (settings.defaultRegDeptOnItem == QLatin1String("Y") && rows.Cell(Dept, r).trimmed().isEmpty()) {
        rows.SetHidden(DeptNo, r, header.regDeptNo);
        rows.SetCell(Dept, r, header.regDeptName);
    }
    if (rows.Cell(Doctor, r).trimmed().isEmpty()) {
        rows.SetHidden(DoctorNo, r, header.doctorNo);
        rows.SetCell(Doctor, r, header.doctorName);
        if (rows.Cell(Doctor, r).trimmed().isEmpty() && r > 1 && !rows.Cell(Doctor, r - 1).trimmed().isEmpty()) {
            rows.SetHidden(DoctorNo, r, rows.Hidden(DoctorNo, r - 1));
            rows.SetCell(Doctor, r, rows.Cell(Doctor, r - 1));
        }
    }
}

// Call this after InsItemCode has been filled from the item, because with hospitalCodes on it
// replaces that value.
void FeeEntryModel::typedItemCodes(int r, const FeeItemValues& it) {
    if (settings.schemeRows) rows.SetDrug(r, FeeRowDrug{QStringLiteral("4"), QStringLiteral("1")});
    if (settings.hospitalCodes) rows.SetHidden(InsItemCode, r, it.value(QStringLiteral("WBSM00")).trimmed());
}

// Overwrites the current row with the chosen item at quantity 1. The cash, account and other
// figures written here are provisional: SplitRowAmount replaces them, using the ratio, self-pay
// and per-unit other amount stored alongside.
void FeeEntryModel::ApplyPickedItem(const FeeItemValues& it) {
    const int r = CurrentRow;
    auto v = [&](const char* name) { return it.value(QString::fromLatin1(name)).trimmed(); };
    rows.SetHidden(ItemId, r, v("SFXMID"));
    rows.SetHidden(InsItemCode, r, v("YBXMBH"));
    rows.SetHidden(InsAttribute, r, v("YBSFSX"));
    rows.SetHidden(InvoiceItemName, r, v("YBFPMC"));
    rows.SetHidden(InsItemFlag, r, v("SFYBXM"));
    rows.SetHidden(LineFlag, r, QStringLiteral("1"));
    rows.SetHidden(InvoiceItemCode, r, v("YBFPXM"));
    rows.SetHidden(InsItemName, r, v("XMMC00"));
    rows.SetHidden(Ratio, r, v("ZFBL00"));
    rows.SetHidden(OtherRatio, r, v("JMBL00"));
    rows.SetHidden(ImportedSelfPay, r, v("SCZFJE"));
    rows.SetHidden(OtherAmount, r, v("JMJE00"));
    const QString price = v("SFJE00").isEmpty() ? QStringLiteral("0") : v("SFJE00");
    rows.SetCell(Name, r, v("XMMC00"));
    rows.SetCell(Spec, r, v("GG0000"));
    rows.SetCell(Unit, r, v("DW0000"));
    rows.SetCell(Price, r, price);
    rows.SetCell(Qty, r, QStringLiteral("1"));
    rows.SetCell(Amount, r, price);
    rows.SetCell(Cash, r, v("ZFJE00"));
    rows.SetCell(Account, r, feeFixed(feeRead(v("ZFJE00")) - feeRead(v("JMJE00"))));
    rows.SetCell(Other, r, v("JMJE00"));
    rows.SetCell(SelfPay, r, v("SCZFJE"));
    rows.SetCell(RatioCopy, r, rows.Hidden(Ratio, r));
    if (settings.materialCharging)
        rows.SetMaterial(r, FeeRowMaterial{v("GJBM00"), v("LSCL00"), v("JSXM00"), v("SFXMID")});
    typedItemCodes(r, it);
    // An item that arrives without a price, or with "0", stays open for typing; CellEditable reads
    // this flag.
    rows.SetHidden(PriceEditable, r, (!price.isEmpty() && price != QLatin1String("0")) ? QStringLiteral("0") : QStringLiteral("1"));
    fillDefaultDeptAndDoctor(r);
    SplitRowAmount();
    PriceRow();
    if (r == rows.LastRow()) {
        if (rows.Hidden(DeptNo, r).trimmed().isEmpty() && rows.Cell(Dept, r).trimmed().isEmpty())
            CurrentCol = Dept;
        else if (!settings.stayAfterItemChoice)
            CurrentCol = Doctor;
        // Comes last so that it overrides the department and doctor positions chosen above.
        if (settings.quantityAfterItemChoice) CurrentCol = Qty;
    }
    // PriceRow may have moved the cursor to a blank last row, so the edited row is restored.
    CurrentRow = r;
}

// Writes one row per member of a combined item, then reprices once at the end. An empty list
// succeeds without changes.
bool FeeEntryModel::ExpandCombinedItem(const QVector<FeeItemValues>& members, const QString& deptName,
                                       const QString& deptNo, const QString& doctorName,
                                       const QString& doctorNo) {
    if (members.isEmpty()) return true;
    // A blank current row takes the first member, so five members add four rows there and five
    // when the row is in use. Checking the limit before the loop avoids a half-expanded item.
    const int added = static_cast<int>(members.size()) - (rows.InUse(CurrentRow) ? 0 : 1);
    if (rows.DataRowCount() + added > kFeeMaxRows) {
        if (message) message(QStringLiteral("提示"), QStringLiteral("您所输入的网格的行数已超出!"));
        return false;
    }
    for (const FeeItemValues& m : members) {
        auto v = [&](const char* name) { return m.value(QString::fromLatin1(name)).trimmed(); };
        if (rows.InUse(CurrentRow)) {
            rows.AppendRow();
            CurrentRow = rows.LastRow();
        }
        const int r = CurrentRow;
        const QString price = v("SFJE00").isEmpty() ? QStringLiteral("0") : v("SFJE00");
        rows.SetHidden(ItemId, r, v("SFXMID"));
        rows.SetCell(Name, r, v("XMMC00"));
        rows.SetHidden(InsItemName, r, v("XMMC00"));
        rows.SetCell(Spec, r, v("GG0000"));
        rows.SetCell(Unit, r, v("DW0000"));
        rows.SetCell(Price, r, price);
        rows.SetCell(Qty, r, v("SFCS00").isEmpty() ? QStringLiteral("1") : v("SFCS00"));
        rows.SetCell(Amount, r, price);
        rows.SetCell(Cash, r, price);
        rows.SetCell(Account, r, QStringLiteral("0"));
        rows.SetCell(Other, r, QStringLiteral("0"));
        rows.SetCell(SelfPay, r, QStringLiteral("0"));
        rows.SetHidden(InsItemCode, r, v("YBXMBH"));
        rows.SetHidden(InsAttribute, r, v("YBSFSX"));
        rows.SetHidden(InvoiceItemName, r, v("YBFPMC"));
        rows.SetHidden(InvoiceItemCode, r, v("YBFPXM"));
        rows.SetHidden(InsItemFlag, r, v("SFYBXM"));
        rows.SetHidden(Ratio, r, v("ZFBL00"));
        rows.SetCell(RatioCopy, r, v("ZFBL00"));
        rows.SetHidden(OtherRatio, r, v("JMBL00"));
        rows.SetHidden(LineFlag, r, QStringLiteral("1"));
        typedItemCodes(r, m);
        rows.SetHidden(PriceEditable, r, (price != QLatin1String("0")) ? QStringLiteral("0") : QStringLiteral("1"));
        // The name is dropped when its number is blank, which lets fillDefaultDeptAndDoctor supply
        // a matching pair.
        const bool hasDept = !deptNo.trimmed().isEmpty();
        rows.SetCell(Dept, r, hasDept ? deptName : QString());
        rows.SetHidden(DeptNo, r, hasDept ? deptNo : QString());
        rows.SetCell(Doctor, r, doctorNo.trimmed().isEmpty() ? QString() : doctorName);
        rows.SetHidden(DoctorNo, r, doctorNo.trimmed());
        rows.SetOrderingDoctor(r, QString());
        fillDefaultDeptAndDoctor(r);
        SplitRowAmount();
    }
    PriceRow();
    CurrentRow = rows.LastRow();
    // PriceRow may leave a blank row at the end; stepping back puts the cursor on the last member
    // instead.
    if (!rows.InUse(CurrentRow) && CurrentRow > 1) --CurrentRow;
    CurrentCol = rows.Cell(Dept, CurrentRow).trimmed().isEmpty() ? Dept : Doctor;
    return true;
}

void FeeEntryModel::ApplyDepartment(const QString& deptNo, const QString& deptName) {
    rows.SetHidden(DeptNo, CurrentRow, deptNo);
    rows.SetCell(Dept, CurrentRow, deptName);
}

// Sets the doctor on the current row and on every other row of the same document, so one document
// keeps one doctor. The doctor's department fills the current row only, and only if both its
// number and name are blank. Totals are unaffected, so nothing is repriced.
void FeeEntryModel::ApplyDoctor(const QString& doctorNo, const QString& doctorName, const QString& doctorDeptNo,
                                const QString& doctorDeptName) {
    const int r = CurrentRow;
    rows.SetHidden(DoctorNo, r, doctorNo);
    rows.SetCell(Doctor, r, doctorName);
    if (settings.doctorDeptFill == QLatin1String("Y") && rows.Hidden(DeptNo, r).trimmed().isEmpty() &&
        rows.Cell(Dept, r).trimmed().isEmpty()) {
        rows.SetHidden(DeptNo, r, doctorDeptNo);
        rows.SetCell(Dept, r, doctorDeptName);
    }
    const QString doc = rows.Cell(DocNo, r).trimmed();
    if (doc.isEmpty()) return;
    for (int i = 1; i <= rows.LastRow(); ++i)
        if (i != r && rows.Cell(DocNo, i).trimmed() == doc) {
            rows.SetHidden(DoctorNo, i, doctorNo);
            rows.SetCell(Doctor, i, doctorName);
        }
}
