/*
 * Loads one invoice from the database into global texts, either the receipt's amount cells and
 * captions or the fields of the report template. A loader resets its globals, refreshes the
 * position table it needs, looks up the bank-card payments and header data, then walks the
 * invoice's detail rows and adds their amounts to cells or groups. The positions have to be filled
 * before that walk, because the row loop only asks the tables in memory. The helpers share the one
 * query dm().qryGeneral with the loaders, so a helper that queries may run only while no loader
 * result is still being read.
 */
#include "printing/provincialreceipt.h"

#include "foundation/db/datamodule.h"
#include "foundation/text/numbers.h"
#include "printing/invoicedispatch.h"

#include <QHash>

TProvincialReceiptFields ProvincialReceiptFields;
TProvincialInvoiceReportFields ProvincialInvoiceReportFields;
std::array<qint64, 35> InvoiceItemPositions{};
Quantity InvoiceSelfPayRatio = Quantity::of(1);

QString& TProvincialReceiptFields::Amount(int n) {
    // The order of this table ties the cell number to the member: cell n is entry n - 1.
    QString* cells[18] = {&Amount01, &Amount02, &Amount03, &Amount04, &Amount05, &Amount06,
                          &Amount07, &Amount08, &Amount09, &Amount10, &Amount11, &Amount12,
                          &Amount13, &Amount14, &Amount15, &Amount16, &Amount17, &Amount18};
    // An index outside 1 to 18 gets this shared scratch text. It is emptied on every such call, so
    // a text written through an earlier bad index is never read back.
    static QString none;
    if (n < 1 || n > 18) {
        none.clear();
        return none;
    }
    return *cells[n - 1];
}

namespace {

const Quantity kOne = Quantity::of(1);

QString PrS(const DbQuery& q, const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsString(); }
Money PrM(const DbQuery& q, const char* name) { return Money::fromDbText(PrS(q, name)); }
Quantity PrR(const DbQuery& q, const char* name) { return Quantity::parse(PrS(q, name)); }

QString PrFig(Money m) { return m.toString(2); }
// The shortest decimal form of an amount: 12.5, 3.
QString PrGeneral(Money m) { return Quantity::fromUnits(m.units()).toString(); }
// Ratio x 100 in the shortest form: 20, 12.5.
QString PrPercent(Quantity r) { return Quantity::fromUnits(r.units() * 100).toString(); }
// Two ratios equal when written "0.00".
bool PrSameInCents(Quantity a, Quantity b) {
    // Compares the written forms, so ratios that differ only past the second decimal count as the
    // same: 0.2 and 0.2001 both give "0.20".
    return Money::fromUnits(a.units()).toString(2) == Money::fromUnits(b.units()).toString(2);
}
// Shares are taken at four decimals and summed like that; the callers round the sum once with
// PrCents, so rounding errors do not pile up row by row.
Money PrShare(Money amount, Quantity ratio) { return amount.times(ratio, 4); }
// Halves go away from zero on both sides: 0.125 becomes 0.13 and -0.125 becomes -0.13.
Money PrCents(Money m) { return m.rounded(2, RoundMode::HalfAway); }
// Drug or not is decided by the item's name alone, so renaming an item in the dictionary can move
// its amount to the other self-pay cell.
bool PrIsDrug(const QString& name) { return name.contains(u'药'); }

// Positions 1-20 from the item dictionary's print positions. Cleared first, so a position no row
// fills is empty; print positions outside 1-20 reach nothing. Invoices loaded by their id use the
// same positions: numbering the dictionary's rows in their order would print amounts in other
// items' cells wherever the dictionary is not kept in cell order.
// Every item's own print position: where several items print in one cell, the table keeps only
// the last, and the others' amounts would reach no cell (a receipt whose cells miss its total).
QHash<qint64, int> g_itemCells;

// Fills the table and the map in one pass. If items 5 and 9 both have print position 3, the sort
// by id leaves 9 in InvoiceItemPositions[3], while g_itemCells holds 3 for both of them.
void fillItemPositions() {
    for (int i = 1; i <= 20; ++i) InvoiceItemPositions[i] = 0;
    g_itemCells.clear();
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select MZDYXH, FPXMID from BM_FPXM00 where MZDYXH > 0 order by MZDYXH, FPXMID"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int pos = q.FieldByName(QStringLiteral("MZDYXH")).AsInteger();
        const qint64 id = q.FieldByName(QStringLiteral("FPXMID")).AsInt64();
        if (pos >= 1 && pos <= 20) {
            InvoiceItemPositions[pos] = id;
            g_itemCells.insert(id, pos);
        }
    }
    q.Close();
}

// Places the ids in ascending order from position 31; with all four rows present each id sits at
// the index equal to itself. The bound on pos keeps the writes inside the 35 entries.
void fillFinanceGroups() {
    for (int i = 31; i <= 34; ++i) InvoiceItemPositions[i] = 0;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select CWKMID from BM_CWKM00 where CWKMID in (31, 32, 33, 34) order by CWKMID"));
    q.Open();
    for (int pos = 31; !q.Eof() && pos <= 34; q.Next(), ++pos)
        InvoiceItemPositions[pos] = q.FieldByName(QStringLiteral("CWKMID")).AsInt64();
    q.Close();
}

// The settlement whose invoice is `invoiceId`: its number and patient (0 when none).
std::pair<qint64, qint64> settlementOfInvoice(qint64 invoiceId) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // When several settlements carry the same invoice, the lowest settlement number is taken.
    q.SetSql(QStringLiteral("select JZDH00, BRID00 from SF_JZB000 where PJH000 = :p order by JZDH00 limit 1"));
    q.Bind(QStringLiteral("p"), invoiceId);
    q.Open();
    // The values are copied out before Close, as the result row is gone afterwards.
    const std::pair<qint64, qint64> r{q.FieldByName(QStringLiteral("JZDH00")).AsInt64(),
                                      q.FieldByName(QStringLiteral("BRID00")).AsInt64()};
    q.Close();
    return r;
}

struct UseRow {
    QString serial, issueDate, name, cashier, operatorNo;
};
UseRow useRowOf(qint64 invoiceId) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select PJXH00, XSRQ00, XM0000, CZYXM0, CZY000 from SF_PJSYQK where PJH000 = :p"));
    q.Bind(QStringLiteral("p"), invoiceId);
    q.Open();
    // Only the serial is trimmed; the other texts go on as the table holds them.
    UseRow r{PrS(q, "PJXH00").trimmed(), PrS(q, "XSRQ00"), PrS(q, "XM0000"), PrS(q, "CZYXM0"), PrS(q, "CZY000")};
    q.Close();
    return r;
}

// Cell 6 takes in 7 and 8, cell 5 takes in 17 and 18; zero cells print nothing.
void mergeAndBlank(std::array<Money, 19>& cells, Money bank, bool leadingBlank) {
    TProvincialReceiptFields& f = ProvincialReceiptFields;
    // The cells taken in are not zeroed: 7, 8, 17 and 18 still set their own texts. With 10.00 in
    // cell 6 and 2.50 in cell 7, cell 6 reads 12.50 and cell 7 still 2.50, so the eighteen texts
    // must not be added up to get a total.
    cells[6] += cells[7] + cells[8];
    cells[5] += cells[17] + cells[18];
    // The zero test looks at the rounded amount, so 0.004 leaves the cell empty and does not print
    // "0.00".
    for (int n = 1; n <= 18; ++n) f.Amount(n) = PrCents(cells[n]).isZero() ? QString() : PrFig(cells[n]);
    f.BankCardNote = bank.isZero() ? QString()
                                   : (leadingBlank ? QStringLiteral(" (其中银行卡") : QStringLiteral("(其中银行卡")) +
                                         PrFig(bank) + QStringLiteral(")");
}

void resetReceipt(bool keepRatioLabel) {
    const QString label = ProvincialReceiptFields.RatioLabel;
    // Assigning a fresh struct also puts RatioLabel back to its default, which is why the old
    // label is copied first and restored on request.
    ProvincialReceiptFields = TProvincialReceiptFields{};
    if (keepRatioLabel) ProvincialReceiptFields.RatioLabel = label;
    for (int n = 1; n <= 18; ++n) ProvincialReceiptFields.Amount(n) = QStringLiteral("0");
    InvoiceSelfPayRatio = kOne;
}

}  // namespace

// Works in whole numbers. For 20.00 of 100.00, num is 2000 * 10000 and den is 10000; the quotient
// 2000 is taken as ten-thousandths and prints as 0.20.
QString SelfPayRatioText(Money selfPay, Money base) {
    if (base.isZero()) return QStringLiteral("自付比率(0)");
    // In fen, so the quotient is exact before its one rounding.
    const qint64 num = selfPay.toFen() * 10000, den = base.toFen();
    // Adding half the divisor rounds to the nearest unit only for positive numbers, so the
    // magnitude is rounded here and the sign is put back on the next line.
    const qint64 mag = (std::llabs(num) * 2 + std::llabs(den)) / (2 * std::llabs(den));
    return QStringLiteral("自付比率(") + Money::fromUnits((num < 0) != (den < 0) ? -mag : mag).toString(2) + u')';
}

// The table is asked first and the map only for an item that a later one displaced from a shared
// cell. Both come from fillItemPositions, which must have run. Unfilled positions hold 0, so the
// answer means something only for a nonzero id.
int InvoiceItemPosition(qint64 id) {
    int found = 0;
    for (int i = 1; i <= 20; ++i)
        if (InvoiceItemPositions[i] == id) found = i;
    // an item that shares its cell with a later one still prints in it
    return found != 0 ? found : g_itemCells.value(id, 0);
}

// Depends on fillFinanceGroups having run. As with the items, 0 marks an unfilled entry, so the id
// asked for has to be nonzero.
int FinanceGroupPosition(qint64 id) {
    int found = 0;
    for (int i = 31; i <= 34; ++i)
        if (InvoiceItemPositions[i] == id) found = i;
    return found;
}

// Follows CXJZDH from settlement to settlement as long as the patient stays the same, then sums
// the payments with ZFFS00 = 8 on all invoices of that chain. The sum is signed, so negative rows
// reduce it, and a number without a settlement gives zero.
Money SettlementBankCardAmount(qint64 settlementNo) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // Back along the reversals; a chain that loops is cut where it comes round.
    q.SetSql(QStringLiteral(
        "with recursive chain (JZDH00, CXJZDH, PJH000, BRID00) as ("
        "  select JZDH00, CXJZDH, PJH000, BRID00 from SF_JZB000 where JZDH00 = :s"
        "  union all"
        "  select j.JZDH00, j.CXJZDH, j.PJH000, j.BRID00 from SF_JZB000 j join chain c on j.JZDH00 = c.CXJZDH"
        "   where c.CXJZDH <> 0 and j.BRID00 = c.BRID00"
        ") cycle JZDH00 set looped using path "
        "select coalesce(sum(f.JFJE00), 0) as JE from SF_BRJFB0 f"
        " where f.ZFFS00 = 8 and f.PJH000 in (select PJH000::text from chain where not looped and PJH000 is not null)"));
    q.Bind(QStringLiteral("s"), settlementNo);
    q.Open();
    const Money m = PrM(q, "JE");
    q.Close();
    return m;
}

// Makes two passes over the detail rows: the first finds the invoice's self-pay ratio, the second
// spreads the amounts over the cells according to it. The lookups between them supply the fee
// class, which can override both the cells and the self-pay amount at the end.
void LoadProvincialReceiptFields(qint64 S_, qint64 P) {
    if (S_ == 0) {
        LoadProvincialReceiptFieldsById(P);
        return;
    }
    resetReceipt(false);
    TProvincialReceiptFields& f = ProvincialReceiptFields;
    DbQuery& q = dm().qryGeneral;

    const QString refunded = GetRefundedInvoiceSerial(P);
    if (!refunded.isEmpty()) f.SerialNote = QStringLiteral("退发票号:") + refunded;
    // Uses the same query object as q, so it has to finish before q is opened below.
    fillItemPositions();

    // The lines with an amount: consultation lines apart.
    int others = 0, consultations = 0;
    QString consultText;
    // The flags below tell whether a maximum or minimum has been seen yet. A start value of 0
    // would not do, since 0 is a possible ratio and would win every minimum.
    Quantity maxAll, minAll, maxOther, minOther;
    bool anyAll = false, anyOther = false;
    q.Close();
    q.SetSql(QStringLiteral("select XMMC00, XMJE00, ZFBL00 from SF_PJSYMX where PJH000 = :p and XMJE00 <> 0"
                            " order by XMBH00, XMMC00"));
    q.Bind(QStringLiteral("p"), P);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString name = PrS(q, "XMMC00");
        const Quantity r = PrR(q, "ZFBL00");
        maxAll = anyAll ? std::max(maxAll, r) : r;
        minAll = anyAll ? std::min(minAll, r) : r;
        anyAll = true;
        // Consultation lines are kept out of the "other" ratios and collected as text for the
        // memo. That text states 0% self-pay and the whole amount as booked, whatever ratio the
        // row holds.
        if (name.contains(QStringLiteral("诊察"))) {
            ++consultations;
            consultText += name.trimmed() + u':' + PrS(q, "XMJE00") + QStringLiteral("元 自付率: 0% 自付: 0.00元 ") +
                           QStringLiteral("记账:") + PrFig(PrM(q, "XMJE00")) + QStringLiteral("元 ");
        } else {
            ++others;
            maxOther = anyOther ? std::max(maxOther, r) : r;
            minOther = anyOther ? std::min(minOther, r) : r;
            anyOther = true;
        }
    }
    q.Close();

    // The left join keeps the settlement's patient and self-pay amount available when its fee
    // class has no dictionary row; the class name is then empty.
    q.SetSql(QStringLiteral("select j.FBBH00, j.BRID00, j.ZFJE00, b.FBMC00 from SF_JZB000 j"
                            " left join BM_BRFBB0 b on b.FBBH00 = j.FBBH00 where j.JZDH00 = :s"));
    q.Bind(QStringLiteral("s"), S_);
    q.Open();
    const int feeClass = q.FieldByName(QStringLiteral("FBBH00")).AsInteger();
    const qint64 patient = q.FieldByName(QStringLiteral("BRID00")).AsInt64();
    const Money settlementSelfPay = PrM(q, "ZFJE00");
    const QString feeClassName = PrS(q, "FBMC00").trimmed();
    q.Close();

    q.SetSql(QStringLiteral("select PJZJLH from SF_PYYBDJ where JZDH00 = :s and CXZT00 = '1' limit 1"));
    q.Bind(QStringLiteral("s"), S_);
    q.Open();
    QString visitNo = PrS(q, "PJZJLH").trimmed();
    // "0" stands for no visit number, and the test below relies on it.
    if (visitNo.isEmpty()) visitNo = QStringLiteral("0");
    q.Close();
    // A refunded serial, if there is one, keeps its place in SerialNote; the visit number is
    // written only when that is free.
    if (feeClassName == QStringLiteral("番禺医保") && visitNo != QLatin1String("0") && refunded.isEmpty())
        f.SerialNote = QStringLiteral("就医号:") + visitNo;

    // Stays empty for the other fee classes, which is how the name line below knows whether to
    // append a balance.
    QString railwayBalance;
    if (feeClassName == QStringLiteral("广铁医保")) {
        q.SetSql(QStringLiteral("select ZHYE00 from SF_GTYBDJ where BRID00 = :b and JZDH00 = :s and CXZT00 = '1' limit 1"));
        q.Bind(QStringLiteral("b"), patient);
        q.Bind(QStringLiteral("s"), S_);
        q.Open();
        railwayBalance = PrFig(PrM(q, "ZHYE00"));
        q.Close();
    }
    // Runs its own statement on the shared query, so it has to sit between two result sets.
    const Money bank = SettlementBankCardAmount(S_);

    // Consultation rows are left out of the choice only when other rows exist; an invoice of
    // consultations alone is judged by them.
    const bool both = consultations > 0 && others > 0;
    const Quantity greatest = anyAll ? (both ? maxOther : maxAll) : Quantity();
    const Quantity smallest = anyAll ? (both ? minOther : minAll) : Quantity();
    Quantity ratio = greatest;
    // The greatest ratio counts, except that 1 gives way to the smallest. Ratios 1, 0.2 and 0.1
    // give 0.1; ratios 0.2 and 0.1 give 0.2; all 1 gives 1. Without rows the ratio is 0.
    if (ratio == kOne && smallest != kOne) ratio = smallest;
    InvoiceSelfPayRatio = ratio;

    // The settlement's invoice is matched through FZPJH0 and :p then picks the one invoice wanted.
    // XMJE00 leaves this query already reduced by QZFJE0, so the loop must add the two for a full
    // amount. Grouping by ratio keeps one item with two ratios as two rows.
    q.SetSql(QStringLiteral(
        "select d.BRGFZH, e.YBMC00, a.FBBH00 as JSFBBH, d.FBBH00 as BRFBBH, c.XM0000, c.CZYXM0, c.XSRQ00, c.PJXH00,"
        "       b.XMBH00, b.XMMC00, b.ZFBL00,"
        "       sum(coalesce(b.XMJE00, 0) - coalesce(b.QZFJE0, 0)) as XMJE00, sum(coalesce(b.QZFJE0, 0)) as QZFJE0"
        "  from SF_JZB000 a join SF_PJSYQK c on a.PJH000 = c.FZPJH0 join SF_PJSYMX b on c.PJH000 = b.PJH000"
        "  join BM_BRXXB0 d on a.BRID00 = d.BRID00"
        "  left join IC_YBBRLB e on a.YBLB00 = e.YBLB00 and a.FBBH00 = e.FBBH00"
        " where a.JZDH00 = :s and c.PJH000 = :p"
        " group by d.BRGFZH, e.YBMC00, a.FBBH00, d.FBBH00, c.XM0000, c.CZYXM0, c.XSRQ00, c.PJXH00,"
        "          b.XMBH00, b.XMMC00, b.ZFBL00"
        " order by b.XMBH00, b.XMMC00, b.ZFBL00"));
    q.Bind(QStringLiteral("s"), S_);
    q.Bind(QStringLiteral("p"), P);
    q.Open();
    const QString schemeName = PrS(q, "YBMC00").trimmed();
    const QString rawScheme = PrS(q, "YBMC00");
    const QString publicNo = PrS(q, "BRGFZH").trimmed();
    // A ratio of 0.2 adds "自付:20%" in brackets to the scheme name.
    if ((ratio != kOne || smallest != kOne) && feeClass != 3 && schemeName != QStringLiteral("广铁医保") &&
        schemeName != QStringLiteral("番禺居民医保"))
        f.SchemeLine = rawScheme + u'(' + QStringLiteral("自付:") + PrPercent(ratio) + QStringLiteral("%)");
    else
        f.SchemeLine = rawScheme;
    // When the settlement was made under another fee class than the patient's own, the label
    // changes and the scheme stands without a percentage, overriding the choice above.
    if (!q.IsEmpty() && PrS(q, "JSFBBH") != PrS(q, "BRFBBH")) {
        f.RatioLabel = QStringLiteral("结算类别:");
        f.SchemeLine = rawScheme;
    }
    f.Serial = PrS(q, "PJXH00").trimmed();
    f.IssueDate = PrS(q, "XSRQ00");
    f.NameLine = PrS(q, "XM0000");
    // Taken before a balance or medical number is appended, because the memo needs the bare name.
    const QString plainName = f.NameLine.trimmed();
    if (!publicNo.isEmpty() && publicNo != QLatin1String("0")) f.PublicMedicalNo = PrS(q, "BRGFZH");
    // The insurance balance goes before the public medical number; only one of them is appended.
    if (!railwayBalance.isEmpty())
        f.NameLine += QStringLiteral("     (医保帐户余额:") + railwayBalance + u')';
    else if (!f.PublicMedicalNo.isEmpty())
        f.NameLine += QStringLiteral("        (公费证号:") + f.PublicMedicalNo + u')';
    f.Cashier = PrS(q, "CZYXM0");

    const bool ratioMode = ratio != kOne || smallest != kOne || consultations > 0;
    // Index 0 is unused, so that cell numbers index the array directly.
    std::array<Money, 19> cells{};
    Money total, selfPay;
    for (; !q.Eof(); q.Next()) {
        const Money a = PrM(q, "XMJE00"), full = PrM(q, "QZFJE0");
        const Quantity r = PrR(q, "ZFBL00");
        const bool drug = PrIsDrug(PrS(q, "XMMC00"));
        // For an amount of 100 with 20 in QZFJE0 and ratio 0.2, a is 80 and full is 20: the total
        // grows by 100 and the self-pay by 16 + 20 = 36.
        total += a + full;
        if (ratioMode) cells[drug ? 13 : 15] += full;
        selfPay += PrShare(a, r) + full;
        // Cell 14 collects the shares at the invoice's ratio. Rows paid in full go to cell 13
        // (drugs) or 15 (the rest) when the invoice ratio is not 1.
        if (PrSameInCents(r, ratio) && ratio != kOne) cells[14] += PrShare(a, r);
        if (r == kOne && ratio != kOne) cells[drug ? 13 : 15] += a;
        const int n = InvoiceItemPosition(q.FieldByName(QStringLiteral("XMBH00")).AsInt64());
        // Positions 19 and 20 and items without a position reach no cell, but their amounts are
        // already in the totals.
        if (n >= 1 && n <= 18) cells[n] += a + full;
    }
    q.Close();

    if (!consultText.trimmed().isEmpty())
        f.Memo = QStringLiteral(" 姓名:") + plainName + QStringLiteral(" 发票号:") + f.Serial.trimmed() +
                 QStringLiteral(" 公医号:") + publicNo + consultText;
    // The caption is set only for a ratio other than 0 and 1, for example "自付20%".
    if (ratio != kOne && ratio != Quantity()) f.Cell14Caption = QStringLiteral("自付") + PrPercent(ratio) + u'%';
    Money selfPayCents = PrCents(selfPay);
    // For these classes the settlement's stored ZFJE00 replaces the self-pay computed from ratios,
    // and cells 13 to 15 are emptied. This has to come before Booked is derived and before the
    // cells are turned into texts.
    if (feeClass == 3 || feeClassName == QStringLiteral("番禺医保") || feeClassName == QStringLiteral("广铁医保") ||
        feeClassName == QStringLiteral("番禺居民医保")) {
        cells[13] = cells[14] = cells[15] = Money();
        f.Cell14Caption.clear();
        selfPayCents = settlementSelfPay;
    }
    f.Total = PrFig(total);
    f.SelfPay = PrFig(selfPayCents);
    f.Booked = PrFig(total - selfPayCents);
    f.AmountInWords = MoneyToChinese(total);
    mergeAndBlank(cells, bank, false);
}

// Treats the whole invoice as self-paid: SelfPay equals Total, Booked is 0.00 and the ratio is 1.
// RatioLabel survives from the previous load; the scheme line and memo end up empty.
void LoadProvincialReceiptFieldsById(qint64 P) {
    resetReceipt(true);
    TProvincialReceiptFields& f = ProvincialReceiptFields;
    fillItemPositions();
    const auto [settlement, patient] = settlementOfInvoice(P);
    Q_UNUSED(patient);
    const Money bank = SettlementBankCardAmount(settlement);
    const UseRow u = useRowOf(P);
    f.Serial = u.serial;
    f.IssueDate = u.issueDate;
    f.NameLine = u.name;
    f.Cashier = u.cashier;

    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select ZFBL00, XMBH00, XMMC00, sum(coalesce(XMJE00, 0)) as XMJE00 from SF_PJSYMX"
                            " where PJH000 = :p group by ZFBL00, XMBH00, XMMC00 order by XMBH00, XMMC00, ZFBL00"));
    q.Bind(QStringLiteral("p"), P);
    q.Open();
    std::array<Money, 19> cells{};
    Money total;
    for (; !q.Eof(); q.Next()) {
        const Money a = PrM(q, "XMJE00");
        total += a;
        const int n = InvoiceItemPosition(q.FieldByName(QStringLiteral("XMBH00")).AsInt64());
        if (n >= 1 && n <= 18) cells[n] += a;
    }
    q.Close();
    f.Total = PrFig(total);
    f.SelfPay = PrFig(total);
    f.Booked = PrFig(Money());
    f.AmountInWords = MoneyToChinese(total);
    mergeAndBlank(cells, bank, true);
}

// Keeps the account category, the one field that outlives a clear; a caller that wants it gone
// must empty it separately, as the loader below does.
void ClearProvincialInvoiceReportFields() {
    const QString category = ProvincialInvoiceReportFields.AccountCategoryName;
    ProvincialInvoiceReportFields = TProvincialInvoiceReportFields{};
    ProvincialInvoiceReportFields.AccountCategoryName = category;
}

void LoadProvincialInvoiceReportFieldsById(qint64 P) {
    ClearProvincialInvoiceReportFields();
    TProvincialInvoiceReportFields& t = ProvincialInvoiceReportFields;
    t.AccountCategoryName.clear();
    InvoiceSelfPayRatio = kOne;
    fillFinanceGroups();
    const auto [settlement, patient] = settlementOfInvoice(P);
    Q_UNUSED(patient);
    const Money bank = SettlementBankCardAmount(settlement);
    const UseRow u = useRowOf(P);
    t.Serial = u.serial;
    t.IssueDate = u.issueDate;
    t.PatientName = u.name;
    t.CardNo = u.operatorNo;

    DbQuery& q = dm().qryGeneral;
    q.Close();
    // The inner join drops detail rows whose item number has no dictionary entry, so those amounts
    // are missing from the total as well as from the groups.
    q.SetSql(QStringLiteral("select b.ZFBL00, x.GZFPID, b.XMMC00, sum(coalesce(b.XMJE00, 0)) as XMJE00"
                            "  from SF_PJSYMX b join BM_FPXM00 x on b.XMBH00 = x.BH0000"
                            " where b.PJH000 = :p group by b.ZFBL00, x.GZFPID, b.XMMC00"
                            " order by x.GZFPID, b.XMMC00, b.ZFBL00"));
    q.Bind(QStringLiteral("p"), P);
    q.Open();
    Money total, selfPay, drugs, items;
    std::array<Money, 4> groups{};
    for (; !q.Eof(); q.Next()) {
        const Money a = PrM(q, "XMJE00");
        const Quantity r = PrR(q, "ZFBL00");
        total += a;
        if (r == kOne) selfPay += a;
        else if (r != Quantity()) selfPay += PrShare(a, r);
        const int n = FinanceGroupPosition(q.FieldByName(QStringLiteral("GZFPID")).AsInt64());
        // Groups 31 to 34 map to entries 0 to 3; a row outside them still counts in the total.
        if (n >= 31 && n <= 34) groups[n - 31] += a;
        (PrIsDrug(PrS(q, "XMMC00")) ? drugs : items) += PrShare(a, r);
    }
    q.Close();
    const Money selfPayCents = PrCents(selfPay);
    t.Total = PrFig(total);
    t.SelfPay = PrGeneral(selfPayCents);
    t.Booked = PrGeneral(total - selfPayCents);  // the two shares add up to the total
    t.MedicineFee = PrFig(groups[0]);
    t.ConsultationFee = PrFig(groups[1]);
    t.TreatmentFee = PrFig(groups[2]);
    t.OtherFee = PrFig(groups[3]);
    t.RatioBase = total;
    t.SelfPayDrugs = PrFig(drugs);
    t.SelfPayItems = PrFig(items);
    // Adds the two parts as they are printed, so the three figures agree with each other. It can
    // differ from SelfPay by a cent: 1.004 and 1.004 give 2.00 here but 2.01 there.
    const Money selfPayTotal = PrCents(drugs) + PrCents(items);
    t.SelfPayTotal = PrFig(selfPayTotal);
    t.RatioText = SelfPayRatioText(selfPayTotal, total);
    ProvincialReceiptFields.BankCardNote = bank.isZero() ? QString() : QStringLiteral(" (其中银行卡") + PrFig(bank) + u')';
    t.AmountInWords = MoneyToChinese(total);
    // In this loader SettlementNoText holds the invoice id.
    t.SettlementNoText = QString::number(P);
}
