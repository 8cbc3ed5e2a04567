/*
 * Splits the invoice on page 0 into at most five new ones, checks them, registers them together
 * and prints them. FormShow fills page 0 from the shared ProvincialInvoiceReportFields and sets
 * the mode; the count buttons go through SetCount, which has DistributeAmounts work out the pages.
 * PrintRun has CheckNewInvoices look at all pages, then calls PrintPage for them in turn, and page
 * 1 registers the whole set. LoadPageFields must run before a page prints, because the report call
 * takes its serial from the same shared fields.
 */
#include "printing/split/provincialsplit.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "printing/provincialinvoice.h"
#include "printing/provincialreceipt.h"
#include "printing/split/invoicesplit.h"

#include <QRegularExpression>

#include <algorithm>

bool ProvincialReprintRegistered = false;

namespace {

// Blank text gives nullopt rather than zero, so a field the invoice leaves empty stays empty on
// the new pages instead of turning into 0.00.
std::optional<Money> FieldAmount(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    return Money::parse(text.trimmed());
}

QString Fig(const std::optional<Money>& m) { return m ? m->toString(2) : QString(); }

// The serial a page prints: its box without the reprint mark.
QString BareSerial(const QString& boxText) {
    QString s = boxText.trimmed();
    if (s.startsWith(QStringLiteral("(补打)"))) s = s.mid(4).trimmed();
    return s;
}

QString ArrayText(const QString& s) {
    QString t = s;
    // Backslashes are doubled first; in the other order the one put before a quote would be
    // doubled too, and the quote would end the element early.
    t.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + t + u'"';
}

}  // namespace

// Works on the absolute value in cents and puts the sign back last, so 0.05 and -0.05 over two
// pages give 0.03 and -0.03. n must be above zero.
Money TProvincialSplit::Share(Money x, int n) {
    const qint64 fen = x.rounded(2, RoundMode::HalfAway).units() / Money::kUnitsPerFen;
    const qint64 a = fen < 0 ? -fen : fen;
    // Adding n before dividing by 2n does the rounding: 10.00 over 3 is (2000 + 3) / 6 = 333
    // cents.
    const qint64 q = (2 * a + n) / (2 * n);  // halves away from zero
    return Money::fromFen(fen < 0 ? -q : q);
}

// Row j of the result is part j, column k is page total k. For example, parts 0.50 and 0.51 over
// pages of 0.51 and 0.50 floor to 25, 24 and 25, 25 cents; the walk over the remainders adds a
// cent to the first cell and one to the last, giving 26, 24 and 25, 26.
QList<QList<Money>> TProvincialSplit::Partition(const QList<Money>& parts, const QList<Money>& pageTotals) {
    Money sum, total;
    for (Money p : parts) sum += p;
    for (Money t : pageTotals) total += t;
    if (sum != total || total.isZero()) return {};
    // A negative total is turned positive here and back at the end, so the floors and minimums
    // also work for it. A part or page of the other sign then comes out negative and refuses the
    // partition.
    const qint64 sgn = total.units() < 0 ? -1 : 1;
    auto fen = [&](Money m) { return sgn * m.units() / Money::kUnitsPerFen; };
    for (Money p : parts)
        if (fen(p) < 0) return {};
    for (Money t : pageTotals)
        if (fen(t) < 0) return {};
    const qint64 T = fen(total);
    QList<QList<qint64>> x;
    QList<qint64> rowLeft, colLeft;
    for (int k = 0; k < pageTotals.size(); ++k) colLeft << fen(pageTotals[k]);
    for (int j = 0; j < parts.size(); ++j) {
        QList<qint64> row;
        qint64 left = fen(parts[j]);
        for (int k = 0; k < pageTotals.size(); ++k) {
            // The product of two cent amounts can pass 64 bits, so it is formed in 128. The
            // quotient is at most the part and fits again, and flooring leaves rows and columns
            // short, not over.
            const qint64 v = static_cast<qint64>((static_cast<__int128>(fen(parts[j])) * fen(pageTotals[k])) / T);
            row << v;
            left -= v;
            colLeft[k] -= v;
        }
        x << row;
        rowLeft << left;
    }
    // the cents the floors left, corner by corner: no cell goes below zero and every sum holds
    int j = 0, k = 0;
    while (j < parts.size() && k < pageTotals.size()) {
        // The smaller remainder uses up its row or its column, so each turn moves one index on and
        // the loop ends. Both kinds of remainder have the same sum, so they run out together.
        const qint64 v = std::min(rowLeft[j], colLeft[k]);
        x[j][k] += v;
        rowLeft[j] -= v;
        colLeft[k] -= v;
        if (rowLeft[j] == 0) ++j;
        else ++k;
    }
    QList<QList<Money>> out;
    for (const QList<qint64>& row : x) {
        QList<Money> r;
        for (qint64 v : row) r << Money::fromFen(sgn * v);
        out << r;
    }
    return out;
}

void TProvincialSplit::FormShow() {
    // Both the caller's permission and the loaded parameter are needed. Without them the count
    // controls stay hidden and DistributeAmounts returns at once.
    countShown = SplitAllowed == u"Y" && LoadedParameters.SF_SFCFFP.trimmed().toUpper() == u"Y";
    registered = ReprintFlag == u"Y" && ProvincialReprintRegistered;
    LoadProvincialInvoiceReportFields(SettlementNo, InvoiceId, PatientId, ReprintFlag, InvoiceSerial);
    const TProvincialInvoiceReportFields& f = ProvincialInvoiceReportFields;
    TProvincialPage& p = pages[0];
    p.number = InvoiceId;
    p.date = f.IssueDate;
    p.serial = InvoiceSerial;
    p.nameLine = f.PatientName;
    p.payMethod = f.PaymentMethod;
    p.category = f.AccountCategoryName;
    p.cashier = f.Cashier;
    p.amounts[PaMedicine] = FieldAmount(f.MedicineFee);
    p.amounts[PaExamination] = FieldAmount(f.ConsultationFee);
    p.amounts[PaTreatment] = FieldAmount(f.TreatmentFee);
    p.amounts[PaOther] = FieldAmount(f.OtherFee);
    p.amounts[PaBooked] = FieldAmount(f.Booked);
    p.amounts[PaPersonal] = FieldAmount(f.SelfPay);
    p.amounts[PaTotal] = FieldAmount(f.Total);
    p.amounts[PaDrugs] = FieldAmount(f.SelfPayDrugs);
    p.amounts[PaItems] = FieldAmount(f.SelfPayItems);
    p.capitals = MoneyToChinese(p.amount(PaTotal));
    p.selfPaySum = f.SelfPayTotal;
    p.ratioLabel = f.RatioText;
    p.bankCard = f.BankCardAmount;
    p.visible = true;
    for (int k = 1; k < kProvincialPages; ++k) ClearPage(k);
    activePage = 0;
    if (ReprintFlag == u"Y") {
        // A reprint starts with one new page, a whole copy of page 0 with undivided amounts and a
        // marked serial. If the serial cannot be numbered, the mark stands alone.
        count = 1;
        FillPageFromOriginal(1);
        pages[1].serial = QStringLiteral("(补打)") + NumberedSerial(1).value_or(QString());
        pages[1].visible = true;
        activePage = 1;
    } else if (ReprintFlag == u"M") {
        // This mode only shows the invoice: no new pages, no count controls and no print button.
        count = 0;
        countShown = false;
        printShown = false;
    } else {
        count = 0;
        pages[0].serial = f.Serial;
    }
}

void TProvincialSplit::FillPageFromOriginal(int k) {
    const QString serial = pages[k].serial;
    pages[k] = pages[0];
    pages[k].serial = serial;
}

void TProvincialSplit::ClearPage(int k) { pages[k] = TProvincialPage{}; }

bool TProvincialSplit::Add() {
    if (count >= kProvincialMaxCount) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统设置一张收费票据最多的张数为5张！"), IconInformation);
        return false;
    }
    return SetCount(count + 1);
}

bool TProvincialSplit::Dec() { return count > 0 ? SetCount(count - 1) : false; }

bool TProvincialSplit::SetCount(int k) {
    if (k > kProvincialMaxCount) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统设置收费票据最多的张数为5张！"), IconInformation);
        return false;
    }
    if (k < 0) return false;
    // Worked out before anything changes, so a refused serial leaves the count, the pages and the
    // active page as they were. Count 0 tests the serial of page 1.
    const std::optional<QString> serial = NumberedSerial(k == 0 ? 1 : k);
    if (!serial) {
        ShowCaptionedBox(QStringLiteral("提示"),
                         QStringLiteral("'%1' is not a valid integer value").arg(pages[0].serial.trimmed()), IconError);
        return false;
    }
    count = k;
    if (k == 0) {
        activePage = 0;
        // Clearing has to come before DistributeAmounts(1), which refills page 1 with the
        // undivided amounts when the count controls are on; the page stays hidden.
        for (int p = 1; p < kProvincialPages; ++p) ClearPage(p);
        DistributeAmounts(1);
    } else {
        for (int p = k + 1; p < kProvincialPages; ++p) ClearPage(p);
        for (int p = 1; p <= k; ++p) pages[p].visible = true;
        DistributeAmounts(k);
        // Set here as well because DistributeAmounts does nothing when the count controls are off.
        // At count 1 this also replaces the marked serial a reprint starts with.
        pages[k].serial = *serial;
        activePage = k;
    }
    LoadPageFields(activePage);
    return true;
}

std::optional<QString> TProvincialSplit::NumberedSerial(int k) const {
    const QString s = pages[0].serial.trimmed();
    if (s.isEmpty() || s == u"0") return QString();  // no serial typed
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(s).hasMatch()) return std::nullopt;
    // decimal addition on the text: serials are longer than any machine number
    QString out = s;
    // For page 3, "00012999" starts with a carry of 2 and ends as "00013001", its leading zeros
    // kept. All nines grow by a digit: "99" for page 2 becomes "100".
    int carry = k - 1;
    for (int i = out.size() - 1; i >= 0 && carry > 0; --i) {
        const int d = out[i].digitValue() + carry;
        out[i] = QChar(u'0' + d % 10);
        carry = d / 10;
    }
    if (carry > 0) out.prepend(QString::number(carry));
    return out;
}

// Amounts are shared from page 0 each time, not from the new pages' current values, so going up
// and down in count piles up no rounding differences.
void TProvincialSplit::DistributeAmounts(int n) {
    if (!countShown || n < 1) return;
    const TProvincialPage& o = pages[0];
    QList<Money> totals;
    for (int k = 1; k <= n; ++k) {
        TProvincialPage& p = pages[k];
        if (!o.number.trimmed().isEmpty()) p.number = o.number;
        if (!o.nameLine.isEmpty()) p.nameLine = o.nameLine;
        if (!o.payMethod.isEmpty()) p.payMethod = o.payMethod;
        if (!o.category.isEmpty()) p.category = o.category;
        if (!o.cashier.isEmpty()) p.cashier = o.cashier;
        if (!o.date.trimmed().isEmpty()) p.date = o.date;
        p.bankCard.clear();
        p.serial = k == 1 ? o.serial : NumberedSerial(k).value_or(QString());
    }
    // each field its share, the last page what is left, so every field's pages add up
    // (the last page keeps the sign: 0.02 in four is never three of 0.01 and a last of -0.01)
    for (int field = 0; field < PaAmountCount; ++field) {
        if (!o.amounts[field]) continue;
        const QList<Money> shares = TInvoiceSplit::Shares(*o.amounts[field], n);
        for (int k = 1; k <= n; ++k) pages[k].amounts[field] = shares[k - 1];
    }
    // Both partitions use these totals and neither of them changes PaTotal, so the fee groups and
    // the booked and personal parts fit the same page totals.
    for (int k = 1; k <= n; ++k) totals << pages[k].amount(PaTotal);
    // partitions of the total: the fee groups, and booked with personal, add up on every page
    auto partition = [&](const QList<int>& fields) {
        QList<Money> parts;
        for (int f : fields) {
            // One empty field, or parts that do not add up to the total, leave the separately
            // rounded shares in place.
            if (!o.amounts[f]) return;
            parts << *o.amounts[f];
        }
        const QList<QList<Money>> cells = Partition(parts, totals);
        if (cells.isEmpty()) return;
        for (int j = 0; j < fields.size(); ++j)
            for (int k = 1; k <= n; ++k) pages[k].amounts[fields[j]] = cells[j][k - 1];
    };
    if (o.amounts[PaTotal]) {
        partition({PaMedicine, PaExamination, PaTreatment, PaOther});
        partition({PaBooked, PaPersonal});
    }
    // the bank card as the registration books it: to the first pages in turn, up to each page's
    // total, the last page what is left; each page notes its own part
    const std::optional<Money> card = FieldAmount(o.bankCard);
    // A card amount of 50.00 over three pages of 40.00 gives 40.00, 10.00 and nothing; a zero part
    // leaves the field blank.
    Money cardLeft = card.value_or(Money());
    const qint64 sgn = o.amount(PaTotal).units() < 0 ? -1 : 1;
    for (int k = 1; k <= n; ++k) {
        TProvincialPage& p = pages[k];
        if (!card) break;
        // Clamped at zero: a card amount of the opposite sign to the total puts nothing on the
        // earlier pages and goes whole to the last.
        const qint64 room = std::max<qint64>(sgn * cardLeft.units(), 0);
        const Money take = k == n ? cardLeft
                                  : Money::fromUnits(sgn * std::min<qint64>(p.amount(PaTotal).abs().units(), room));
        cardLeft -= take;
        if (!take.isZero()) p.bankCard = take.toString(2);
    }
    for (int k = 1; k <= n; ++k) {
        TProvincialPage& p = pages[k];
        const Money total = p.amount(PaTotal), self = p.amount(PaDrugs) + p.amount(PaItems);
        p.capitals = MoneyToChinese(total);
        p.selfPaySum = self.toString(2);
        p.ratioLabel = SelfPayRatioText(self, total);
    }
}

QString TProvincialSplit::CheckNewInvoices() const {
    Money sum;
    if (count == 0) return {};
    for (int k = 1; k <= count; ++k) {
        // With 0.03 shared over five pages at least two get nothing, so the split is refused even
        // though the sum matches.
        const Money t = pages[k].amount(PaTotal);
        // no page may print blank, whichever it is
        if (t.isZero())
            return QStringLiteral("打印失败，请核对[新发票%1]的内容，系统不允许打印空白发票！").arg(k);
        sum += t;
    }
    const Money original = pages[0].amount(PaTotal);
    if (sum == original) return {};
    return QStringLiteral("收费票据打印失败！\r新收费票据的总金额[") + sum.toString(2) + QStringLiteral("元]应该与原收费票据[") +
           Fig(pages[0].amounts[PaTotal]) + QStringLiteral("元]的金额相等！\r请仔细核对后再打印！");
}

void TProvincialSplit::LoadPageFields(int k) const {
    // Cleared first so that fields not set below do not keep values of the page loaded before.
    ClearProvincialInvoiceReportFields();
    TProvincialInvoiceReportFields& f = ProvincialInvoiceReportFields;
    const TProvincialPage& p = pages[k];
    f.SettlementNoText = SettlementNo;
    f.InvoiceIdText = p.number;
    f.Serial = BareSerial(p.serial);
    f.PatientName = p.nameLine;
    f.IssueDate = p.date;
    f.PaymentMethod = p.payMethod;
    f.Booked = Fig(p.amounts[PaBooked]);
    f.SelfPay = Fig(p.amounts[PaPersonal]);
    f.MedicineFee = Fig(p.amounts[PaMedicine]);
    f.ConsultationFee = Fig(p.amounts[PaExamination]);
    f.TreatmentFee = Fig(p.amounts[PaTreatment]);
    f.OtherFee = Fig(p.amounts[PaOther]);
    f.Total = Fig(p.amounts[PaTotal]);
    f.Cashier = p.cashier;
    f.AccountCategoryName = p.category;
    f.SelfPayDrugs = Fig(p.amounts[PaDrugs]);
    f.SelfPayItems = Fig(p.amounts[PaItems]);
    f.SelfPayTotal = p.selfPaySum;
    f.RatioText = p.ratioLabel;
    f.BankCardAmount = p.bankCard;
    f.AmountInFigures = f.Total;
    f.AmountInWords = p.capitals;
}

QString TProvincialSplit::EvenFlag(int n) const {
    // 10.00 over 4 is 2.50 each and gives "Y"; over 3 it is 3.33, together 9.99, and gives "N". n
    // is tested first because Share divides by it.
    const Money t = pages[0].amount(PaTotal);
    return n > 0 && Share(t, n) * n == t ? QStringLiteral("Y") : QStringLiteral("N");
}

bool TProvincialSplit::RegisterNewInvoices(int n) {
    QStringList rows, hints;
    for (int k = 1; k <= n; ++k) {
        // Each page becomes one row of seven amounts in the fixed order below, an empty field
        // counting as zero.
        QStringList cells;
        for (int f : {PaMedicine, PaExamination, PaTreatment, PaOther, PaBooked, PaPersonal, PaTotal})
            cells << pages[k].amount(f).toDbText();
        rows << u'{' + cells.join(u',') + u'}';
        hints << ArrayText(BareSerial(pages[k].serial));
    }
    StoredProc p(QStringLiteral("SP_SF_FPCF00_REG000_NEW"));
    p.In("AD_PJH000", InvoiceId.trimmed().toLongLong())
        .In("as_SFBDFP", ReprintFlag)
        .In("ad_CZY000", LoginSession.OperatorId)
        .In("as_CZYXM0", LoginSession.OperatorName)
        .In("as_SFZC00", EvenFlag(n))
        .In("ad_FPSL00", n)
        .In("ad_FPZS00", 1)
        .In("AS_JE0000", u'{' + rows.join(u',') + u'}')
        .In("AS_FPXH00", u'{' + hints.join(u',') + u'}')
        .In("AD_YZJE00", pages[0].amount(PaTotal).toDbText())
        .In("AS_FPWDY0", registered ? QStringLiteral("Y") : QStringLiteral("N"))
        .Out("AD_NEWPJH")
        .Out("AS_NEWPJH")
        .Out("AS_PJXH00")
        .Out("AS_ZFXH00")
        .Messages();
    // A thrown error is rolled back and passed on; a refusal reported by the procedure is rolled
    // back, shown and returned as false.
    try {
        dm().ExecProc(p);
    } catch (const std::exception&) {
        RollBackQuietly();
        throw;
    }
    if (p.Failed()) {
        RollBackQuietly();
        ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
        return false;
    }
    ExecSql(QStringLiteral("Commit"));
    registration = TProvincialRegistration{};
    for (const QString& id : p.Text("AS_NEWPJH").split(u',', Qt::SkipEmptyParts)) registration.ids << id.toLongLong();
    // Empty entries are kept so that a serial and an id at the same position belong together, and
    // the list is padded so that every id has a serial to read.
    registration.serials = p.Text("AS_PJXH00").split(u',');
    while (registration.serials.size() < registration.ids.size()) registration.serials << QString();
    registration.voidedSerial = p.Text("AS_ZFXH00").trimmed();
    registration.ok = true;
    // each page prints the serial and number its registration gave
    for (int k = 1; k <= n && k <= registration.ids.size(); ++k) {
        pages[k].serial = registration.serials[k - 1];
        pages[k].number = QString::number(registration.ids[k - 1]);
    }
    if (!registration.voidedSerial.isEmpty())
        ShowCaptionedBox(QStringLiteral("提示"),
                         QStringLiteral("补打的票据[%1]未打印，已作废，请将该票据从打印机中取出！").arg(registration.voidedSerial),
                         IconWarning);
    return true;
}

// True asks for the window to close: with no new pages, or after the last one. False can also mean
// a refused registration, which PrintRun recognises by registration.ok.
bool TProvincialSplit::PrintPage(int k, bool preview) {
    const int n = count;
    const QString flag = preview ? QStringLiteral("N") : QStringLiteral("Y");
    if (n == 0) {
        LoadPageFields(k);
        PrintProvincialInvoiceReport(SettlementNo, InvoiceId, PatientId, flag, 1, QStringLiteral("N"), ReprintFlag,
                                     ProvincialInvoiceReportFields.Serial);
        return true;
    }
    if (k == 0) return false;
    if (preview) {
        LoadPageFields(k);
        PrintProvincialInvoiceReport(SettlementNo, InvoiceId, PatientId, flag, n, QStringLiteral("N"), ReprintFlag,
                                     ProvincialInvoiceReportFields.Serial);
        return k == n;
    }
    ShowCaptionedBox(QStringLiteral("打印提示"),
                     QStringLiteral("请确认在打印机中已放好发票? 正准备打印第【 %1 】张发票").arg(k), IconInformation);
    // Page 1 registers all n pages at once. This comes before LoadPageFields so that the serials
    // and numbers from the server are the ones loaded and printed.
    if (k == 1 && registerOnPrint_ && !RegisterNewInvoices(n)) return false;
    LoadPageFields(k);
    // one page is the invoice put out again whole: read again under its new id
    const QString id = n == 1 ? pages[1].number : InvoiceId;
    PrintRegistered(QStringLiteral("第%1张新发票").arg(k), [&] {
        PrintProvincialInvoiceReport(SettlementNo, id, PatientId, flag, n, QStringLiteral("N"), ReprintFlag,
                                     ProvincialInvoiceReportFields.Serial);
    });
    return k == n;
}

bool TProvincialSplit::PrintRun(bool preview) {
    if (preview) {
        if (count > 0 && activePage > 0) {
            const QString refused = CheckNewInvoices();
            if (!refused.isEmpty()) {
                ShowCaptionedBox(QStringLiteral("提示"), refused, IconInformation);
                return false;
            }
        }
        return PrintPage(activePage, true);
    }
    if (count == 0) {
        if (ReprintFlag == u"Y" && !registered) {
            // a reprint is put out under a new registration: the original alone would be a copy
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("补打发票至少要打印一张新发票!"), IconInformation);
            return false;
        }
        // The result is dropped on purpose of the return below: printing without new pages leaves
        // the window open.
        PrintPage(1, false);
        return false;
    }
    // every page is checked before the first registers: a refused page stops the whole run
    const QString refused = CheckNewInvoices();
    if (!refused.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), refused, IconInformation);
        return false;
    }
    // the reprint registered already prints alone as it stands; split, its paper is voided
    registerOnPrint_ = !(ReprintOnly() && count == 1);
    // Reset so that an earlier run's registration cannot pass for this one in the test after page
    // 1.
    registration = TProvincialRegistration{};
    for (int k = 1; k <= count; ++k) {
        if (!pages[k].visible) continue;
        const bool closes = PrintPage(k, false);
        if (k == 1 && registerOnPrint_ && !registration.ok) return false;
        if (closes) return true;
    }
    return false;
}

// Returns normally after a print that worked and also after the user declines, so PrintPage goes
// on either way. Exceptions not derived from std::exception pass through.
void PrintRegistered(const QString& what, const std::function<void()>& print) {
    for (;;) {
        try {
            print();
            return;
        } catch (const std::exception& e) {
            if (!AskYesNo(QStringLiteral("%1已经登记,打印失败:%2\r是否重新打印?(不再登记)").arg(what, QString::fromUtf8(e.what())),
                          QStringLiteral("提示")))
                return;
        }
    }
}
