/*
 * Splits one invoice over up to ten new ones, checks that they add up, registers them through a
 * stored procedure and hands each page to the receipt's print fields. Page 0 holds the original
 * invoice and stays the reference, while pages 1 to 10 hold the parts. LoadOriginalInvoice must
 * come first, then FormShow, which decides whether splitting is offered; SetCount then divides the
 * amounts. ValidateSplit, PagesToRegister and Register work on the result. The global
 * ProvincialReceiptFields is the source when loading and the target when printing.
 */
#include "printing/split/invoicesplit.h"

#include "foundation/db/datamodule.h"
#include "foundation/text/numbers.h"
#include "printing/invoicedispatch.h"
#include "printing/provincialreceipt.h"

#include <QRegularExpression>

// FormShow offers splitting at "1" and sets printHidden at "3"; the default "0" does neither.
QString SplitWindowMode = QStringLiteral("0");
QString CheckupInvoiceFlag = QStringLiteral("N");

namespace {

QString MoneyText(Money m) { return m.toString(2); }

// A print field's amount as the window shows it: blank stays blank, a number with two decimals.
std::optional<Money> CellFromText(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    return Money::parse(text.trimmed(), 2, RoundMode::HalfAway);
}

QString BlankAsZero(const QString& t) { return t.trimmed().isEmpty() ? QStringLiteral("0") : t; }

}  // namespace

// Cells 7 and 8 stay out of the sum although they are divided and registered like the others, so a
// change to them does not move the page's total.
Money TSplitPage::Total() const {
    Money t;
    for (int cell = 1; cell <= 16; ++cell)
        if (cell != 7 && cell != 8) t += amount(cell);
    return t;
}

// The shares add up to the rounded amount: the last page takes what rounding leaves. 10.00 over 3
// gives 3.33, 3.33 and 3.34. Below one page the list is empty, so a caller must not index it then.
QList<Money> TInvoiceSplit::Shares(Money amount, int n) {
    QList<Money> out;
    if (n < 1) return out;
    if (n == 1) return {amount.rounded(2, RoundMode::HalfAway)};
    const Money a = amount.rounded(2, RoundMode::HalfAway);
    // the share to the cent, halves away from zero
    const qint64 fen = a.toFen();
    // Integer form of rounding half up on the magnitude: 1000 fen over 3 is (2000 + 3) / 6 = 333.
    // The sign is put back afterwards, so negative amounts round symmetrically.
    const qint64 mag = (std::llabs(fen) * 2 + n) / (2 * n);
    const Money share = Money::fromFen(fen < 0 ? -mag : mag);
    const Money last = a - share * (n - 1);
    // A last share of the opposite sign means the rounded share was too large: 0.05 over 10 rounds
    // to 0.01, and nine of those would leave -0.04 for the last page.
    if (last.isZero() || (last.units() < 0) == (a.units() < 0)) {
        for (int k = 1; k < n; ++k) out << share;
        out << last;
        return out;
    }
    // the even share overshoots: the cent floor, the cents left one each to the first pages
    return a.split(n, 2);
}

// Accepts unfinished input such as an empty text or "12.", so it can test text while it is being
// typed; a sign, a third decimal or a thirteenth leading digit is refused.
bool TInvoiceSplit::AmountTextAllowed(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^[0-9]{0,12}(\\.[0-9]{0,2})?$"));
    return re.match(text).hasMatch();
}

QString TInvoiceSplit::CellText(const std::optional<Money>& m) { return m ? MoneyText(*m) : QString(); }

void TInvoiceSplit::LoadOriginalInvoice(qint64 settlementNo) {
    SelfPayRatio = Quantity::of(1);
    SettlementNo = settlementNo;
    // Keeps its own copy of the id, so that Register later names the invoice loaded here even if
    // CurrentInvoiceId has moved on.
    InvoiceId = CurrentInvoiceId;
    LoadProvincialReceiptFields(settlementNo, CurrentInvoiceId);
    SelfPayRatio = InvoiceSelfPayRatio;
    const TProvincialReceiptFields& f = ProvincialReceiptFields;
    RatioLabel = f.RatioLabel;
    const QString number = QString::number(settlementNo);
    TSplitPage& p0 = pages[0];
    TSplitPage& p1 = pages[1];
    p0.ratioText = p1.ratioText = f.SchemeLine;
    p0.refundNote = p1.refundNote = f.SerialNote;
    p0.serial = f.Serial;
    p0.number = p1.number = number;
    p0.date = p1.date = f.IssueDate;
    p0.nameLine = p1.nameLine = f.NameLine;
    p0.publicNo.clear();
    p1.publicNo = f.PublicMedicalNo;
    p0.selfPay = p1.selfPay = f.SelfPay;
    p0.bankCard = p1.bankCard = f.BankCardNote;
    p0.total = p1.total = f.Total;
    p0.booked = p1.booked = f.Booked;
    p0.capitals = p1.capitals = f.AmountInWords;
    p0.cashier = p1.cashier = f.Cashier;
    p0.memo = p1.memo = f.Memo;
    for (int cell = 1; cell <= kSplitCells; ++cell) {
        p0.amounts[cell - 1] = CellFromText(f.Amount(cell));
        if (cell != 13 && cell != 14) p1.amounts[cell - 1] = p0.amounts[cell - 1];
    }
    // The array counts from 0, so amounts[12] is cell 13 and amounts[14] is cell 15. A caption
    // appears only where the cell is not blank; a zero amount still gets one.
    p0.caption13 = p0.amounts[12] ? QStringLiteral("其中自费药") : QString();
    p0.caption15 = p0.amounts[14] ? QStringLiteral("其中自费项目") : QString();
    p0.caption14 = p1.caption14 = f.Cell14Caption;
    p0.visible = true;
    // the invoice total as it stands now: the server refuses the split of one changed since
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select BRZJE0 from SF_PJSYQK where PJH000 = :p"));
    q.Bind(QStringLiteral("p"), InvoiceId);
    q.Open();
    loadedTotal = Money::fromDbText(q.FieldByName(QStringLiteral("BRZJE0")).AsString());
    q.Close();
    Recompute();
}

// Reads SelfPayRatio, so the invoice must be loaded before. The visibility of page 1 set here is
// what ValidateSplit and PagesToRegister later take as the sign that the invoice is being split.
void TInvoiceSplit::FormShow() {
    splitOffered = SplitWindowMode == u"1" && SelfPayRatio == Quantity::of(1);
    printHidden = SplitWindowMode == u"3";
    count = 1;
    pages[1].visible = splitOffered;
    for (int k = 2; k < kSplitPageCount; ++k) pages[k].visible = false;
}

// Returns an empty string on success, or the message to show. A count above 10 is refused before
// anything changes; one below 1 is taken as 1.
QString TInvoiceSplit::SetCount(int n, const QString& operatorName) {
    if (n > 10) return QStringLiteral("系统设置收费票据最多的张数为10张！");
    if (n < 1) n = 1;
    count = n;
    for (int k = 1; k <= 10; ++k) pages[k].visible = splitOffered && k <= n;
    // Going from 4 pages to 2 must empty pages 3 and 4, because SplitTotal adds up all ten pages,
    // hidden ones included.
    for (int k = n + 1; k <= 10; ++k) ClearSplitPage(k);
    DistributeAmounts(n);
    FillPageHeaders(operatorName);
    Recompute();
    return {};
}

void TInvoiceSplit::ClearSplitPage(int k) {
    TSplitPage& p = pages[k];
    p.number.clear();
    p.date.clear();
    p.nameLine.clear();
    p.ratioText.clear();
    p.amounts.fill(std::nullopt);
    p.capitals.clear();
    p.selfPay.clear();
    p.cashier.clear();
}

// Always divides the amounts of page 0, so a repeated call starts from the original invoice and
// not from earlier shares; amounts changed on the pages are overwritten.
void TInvoiceSplit::DistributeAmounts(int n) {
    if (!splitOffered || n < 1) return;
    for (int cell = 1; cell <= kSplitCells; ++cell) {
        const std::optional<Money>& a = pages[0].amounts[cell - 1];
        // A cell blank on the original is skipped, not set to zero, so the pages keep what they
        // have there.
        if (!a) continue;
        const QList<Money> shares = Shares(*a, n);
        for (int k = 1; k <= n; ++k) pages[k].amounts[cell - 1] = shares[k - 1];
    }
}

// Numbers the pages upwards from the serial on page 1: 1000 there gives 1001 on page 2 and 1002 on
// page 3. A blank, zero or non-numeric serial clears the serial and refund note of all ten pages.
void TInvoiceSplit::FillPageHeaders(const QString& operatorName) {
    const QString s = pages[1].serial.trimmed().isEmpty() ? QStringLiteral("0") : pages[1].serial.trimmed();
    bool ok = false;
    const qint64 serial = s.toLongLong(&ok);
    if (ok && serial != 0) {
        // only hints: the server gives each page its number
        for (int k = 2; k <= 10; ++k) pages[k].serial = QString::number(serial + k - 1);
        for (int k = 1; k <= 10; ++k) pages[k].refundNote = ProvincialReceiptFields.SerialNote;
    } else {
        for (int k = 1; k <= 10; ++k) {
            pages[k].serial.clear();
            pages[k].refundNote.clear();
        }
    }
    for (int k = 1; k <= 10; ++k) {
        TSplitPage& p = pages[k];
        // Number and date are filled in only where empty, so values already on a page survive; the
        // fields below are overwritten each time.
        if (p.number.isEmpty()) p.number = pages[0].number;
        if (p.date.isEmpty()) p.date = pages[0].date;
        p.nameLine = pages[0].nameLine;
        p.ratioText = pages[0].ratioText;
        p.cashier = operatorName;
        p.publicNo = pages[0].publicNo;
    }
}

// Works only at a self-pay ratio of 1, where the whole page total is self-paid and nothing is
// booked. Page 0 is left alone, as the pages are compared with it.
void TInvoiceSplit::Recompute() {
    if (SelfPayRatio != Quantity::of(1)) return;
    for (int k = 1; k <= 10; ++k) {
        TSplitPage& p = pages[k];
        const Money s = p.Total();
        p.selfPay = p.total = MoneyText(s);
        p.booked = QStringLiteral("0.00");
        p.capitals = MoneyToChinese(s);
    }
}

Money TInvoiceSplit::SplitTotal() const {
    Money t;
    for (int k = 1; k <= 10; ++k) t += pages[k].Total();
    return t;
}

// The remainder is the invoice less all pages: 100.00 with 60.00 placed shows 40.00, and it turns
// negative once the pages exceed the invoice.
QString TInvoiceSplit::StatusText() const {
    const Money invoice = Money::parse(pages[0].selfPay);
    const Money t = SplitTotal();
    return QStringLiteral("发票金额:") + pages[0].selfPay + QStringLiteral("、拆分发票总额:") + MoneyText(t) +
           QStringLiteral("、拆分发票后剩余金额:") + MoneyText(invoice - t);
}

// Returns an empty string when printing may go on. It reads the total texts, not the cells, so
// Recompute must have run after a change of amounts. Blank totals of visible pages are replaced by
// "0" in the pages themselves.
QString TInvoiceSplit::ValidateSplit() {
    Money sum;
    if (pages[1].visible) {
        for (int k = 1; k <= 10; ++k) {
            TSplitPage& p = pages[k];
            if (!p.visible) continue;
            p.total = BlankAsZero(p.total);
            const Money t = Money::parse(p.total);
            // every page, not only the first two: a blank paper is never printed
            if (p.memo.trimmed().isEmpty() && t.isZero())
                return QStringLiteral("打印失败，请核对[新发票%1]的内容，系统不允许打印空白发票！").arg(k);
            sum += t;
        }
    } else {
        sum = Money::parse(pages[0].total);
    }
    // to the cent: the pages must add up to the invoice exactly
    if (Money::parse(pages[0].total).toFen() != sum.toFen())
        return QStringLiteral("收费票据打印失败！\r新收费票据的总金额[") + MoneyText(sum) +
               QStringLiteral("元]应该与原收费票据[") + pages[0].selfPay + QStringLiteral("元]的金额相等！\r请仔细核对后再打印！");
    return {};
}

// The order of this list fixes the order of the rows Register sends. It is empty for an unsplit
// invoice that is no reprint.
QList<int> TInvoiceSplit::PagesToRegister() const {
    QList<int> list;
    if (pages[1].visible) {
        for (int k = 1; k <= 10; ++k)
            if (pages[k].visible) list << k;
    } else if (ReprintFlag == u"Y") {
        // a reprint puts out a new paper: it is registered as the reprint's one new invoice
        list << 0;
    }
    return list;
}

TSplitRegistration TInvoiceSplit::Register(const QList<int>& pageList, qint64 operatorId,
                                           const QString& operatorName) const {
    TSplitRegistration r;
    QStringList rows, hints;
    for (int k : pageList) {
        QStringList cells;
        for (int cell = 1; cell <= kSplitCells; ++cell) cells << pages[k].amount(cell).toDbText();
        // Each page becomes one braced row, and the rows are braced again below: two pages give
        // "{{...},{...}}". The hints follow the same page order, with "0" holding the place of a
        // missing one.
        rows << u'{' + cells.join(u',') + u'}';
        // a serial that is no plain number is no hint
        const QString hint = pages[k].serial.trimmed();
        bool ok = false;
        hint.toLongLong(&ok);
        hints << (ok ? hint : QStringLiteral("0"));
    }
    StoredProc p(QStringLiteral("SP_SF_FPCF00_SAVE"));
    p.In("AD_PJH000", InvoiceId)
        .In("AS_SFBDFP", ReprintFlag == u"Y" ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("AS_SFTJFP", CheckupInvoiceFlag == u"Y" ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("AD_CZY000", operatorId)
        .In("AS_CZYXM0", operatorName)
        .In("AD_ZFBL00", SelfPayRatio.toString())
        .In("AD_YZJE00", loadedTotal.toDbText())
        .In("AS_XMJE00", u'{' + rows.join(u',') + u'}')
        .In("AS_FPXH00", u'{' + hints.join(u',') + u'}')
        .Out("AS_NEWPJH")
        .Out("AS_PJXH00")
        .Messages();
    dm().ExecProc(p);
    if (p.Failed()) {
        r.message = p.YHMSG0();
        r.detail = p.SYSMSG();
        return r;
    }
    for (const QString& id : p.Text("AS_NEWPJH").split(u',', Qt::SkipEmptyParts)) r.ids << id.toLongLong();
    // Empty parts are kept here, so a missing serial does not shift the ones after it: "5,,7"
    // stays three entries. Short lists are then padded to the number of ids.
    r.serials = p.Text("AS_PJXH00").split(u',');
    while (r.serials.size() < r.ids.size()) r.serials << QString();
    // Every page sent must come back with an id; three pages and two ids count as a failure,
    // though the ids received stay in the result.
    r.ok = r.ids.size() == pageList.size();
    if (!r.ok) r.message = QStringLiteral("新发票登记不完整,请重新打印!");
    return r;
}

// Although const, this overwrites the global print fields, so each page must be printed before the
// next is copied. The serial comes from the caller, since the page's own is only a hint.
void TInvoiceSplit::CopyPageToPrintFields(int p, const QString& serial) const {
    TProvincialReceiptFields& f = ProvincialReceiptFields;
    const TSplitPage& page = pages[p];
    f.Cell14Caption = page.caption14;
    f.Cell15Caption = page.caption15;
    f.Serial = serial;
    f.NameLine = page.nameLine;
    f.SchemeLine = page.ratioText;
    for (int cell = 1; cell <= kSplitCells; ++cell) f.Amount(cell) = CellText(page.amounts[cell - 1]);
    f.AmountInWords = page.capitals;
    f.SelfPay = BlankAsZero(page.selfPay);
    // For pages 2 to 10 the field keeps whatever it held before the call.
    if (p <= 1) f.BankCardNote = page.bankCard;
    f.Total = BlankAsZero(page.total);
    // Derived from the two fields just set, not from the page's booked text: a total of 100.00
    // with 80.00 self-paid gives 20.00. Both must therefore be filled first.
    f.Booked = MoneyText(Money::parse(f.Total) - Money::parse(f.SelfPay));
    f.PublicMedicalNo = p == 0 ? pages[1].publicNo : page.publicNo;
    f.Cashier = page.cashier;
    f.Memo = page.memo;
    f.IssueDate = page.date;
}
