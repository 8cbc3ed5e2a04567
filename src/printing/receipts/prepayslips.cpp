// The texts the slip library's receipt layouts get, and the default report template of the
// deposit receipt.
#include "foundation/text/numbers.h"
#include "printing/receipts/prepayreceipt.h"
#include "printing/printframe.h"
#include "printing/reportlayer.h"

namespace {

Money W0(const QString& text) { return Money::parse(text); }
// Drops the sign before spelling the amount out, so -50 and 50 give the same words. A layout that
// has to show a refund's sign does it in the figures.
QString W(Money x) { return MoneyToChinese(x.abs()); }
QString F(Money x) { return FormatHashMoney(x); }
QString F0(Money x) { return x.toString(2); }
QString SUM(Money x) { return W(x) + QStringLiteral("(￥") + F(x) + QStringLiteral(" )"); }

// Layouts whose texts drop everything up to the first "-" of the amount.
bool stripsMinus(const QString& format, bool refund) {
    // Layout "17" loses the sign for deposits and refunds alike, so it is tested before the refund
    // flag is looked at.
    if (format == QLatin1String("17")) return true;
    return refund && (format == QLatin1String("14") || format == QLatin1String("19"));
}

}  // namespace

// Compares the format as exact text, so "05" or " 5" finds no layout. Formats with a layout of
// their own keep their number, "12" maps to 11, and anything else gives -1.
int PrepaySlipLayout(const QString& format) {
    static const QStringList own = {"5", "6", "8", "10", "14", "17", "18", "19"};
    if (own.contains(format)) return format.toInt();
    if (format == QLatin1String("12")) return 11;
    return -1;
}

// The list is positional: blank entries hold unused slots open, and each filled layout has the
// record number at index 4 and the name at index 5. The amounts are worked out once at the top;
// then the branch is chosen by kind and by the format text itself, not by the number
// PrepaySlipLayout gives, so "12" is still tested here as "12".
QStringList PrepaySlipTexts(const QString& format, bool refund, const TPrepayReceiptTexts& t,
                            const PrepaySlipContext& c) {
    QString amountText = t.Amount;
    // Turns "-50.00" into "50.00". It has to run before the parse below, because amt and net both
    // come from the cut text. Formats that stripsMinus does not name keep their minus, and several
    // refund branches rely on that.
    if (stripsMinus(format, refund) && amountText.contains(u'-')) amountText = amountText.mid(amountText.indexOf(u'-') + 1);
    // An amount of 100 with a card deposit of 20 gives a net of 80, the part left as prepayment.
    const Money amt = W0(amountText), dep = W0(t.CardDeposit), bal = W0(t.BalanceAfter), net = amt - dep;
    // Any flag other than exactly "0" counts as a card deposit, an empty one included.
    const bool card = t.CardDepositFlag != QLatin1String("0");
    const QDate d = c.now.date();
    const QString D1 = d.toString(QStringLiteral("yyyy-MM-dd"));
    const QString D2 = d.toString(QStringLiteral("yyyy")) + QStringLiteral("年") + d.toString(QStringLiteral("MM")) +
                       QStringLiteral("月") + d.toString(QStringLiteral("dd")) + QStringLiteral("日");
    // Differs from D2 only by the space after the year; layout "8" uses this one.
    const QString D2b = d.toString(QStringLiteral("yyyy")) + QStringLiteral("年 ") + d.toString(QStringLiteral("MM")) +
                        QStringLiteral("月") + d.toString(QStringLiteral("dd")) + QStringLiteral("日");
    const QString D3 = d.toString(QStringLiteral("yyyyMMdd"));
    const QString DT = D1 + u' ' + c.now.time().toString(QStringLiteral("hh:mm:ss"));
    const QString OP = c.operatorName;
    const QString OPU = OP + u'/' + c.loginUpper;
    const QString CASHIER = QStringLiteral("收款员：") + OP + u'/' + c.loginId;
    const QString CARD = u'(' + c.cardFeeLabel + F(dep) + u')';
    const QString STOCK = QStringLiteral("结存数：(￥") + F(bal) + u')';
    const QString cardLine = c.cardFeeLabel + F(dep) + QStringLiteral("元");
    const QString& t2 = t.PatientName;
    const QString& t3 = t.RecordNo;
    const QString yen = QStringLiteral("￥");
    // Fills up to 13 entries, the size of the longest layout ("18"), so a caller can read indexes
    // 0 to 12 whatever the format. It never shortens a list.
    auto pad = [](QStringList l) {
        while (l.size() < 13) l << QString();
        return l;
    };
    const QString f = format;
    if (!refund) {
        // With a card deposit the sum is the net, slot 7 stays blank and slot 8 names the card
        // fee; the balance is not shown. Without one, slot 7 carries the balance.
        if (f == QLatin1String("5"))
            return card ? pad({{}, {}, D1, OPU, t3, t2, SUM(net), {}, CARD}) : pad({{}, {}, D1, OPU, t3, t2, SUM(amt), STOCK});
        // Same as "5", except that the card variant also shows the balance, in slot 9.
        if (f == QLatin1String("6"))
            return card ? pad({{}, {}, D1, OPU, t3, t2, SUM(net), {}, CARD, STOCK})
                        : pad({{}, {}, D1, OPU, t3, t2, SUM(amt), STOCK});
        if (f == QLatin1String("8")) {
            QStringList l{QStringLiteral("票据号:") + t.MovementNo, {}, D2b, {}, t3, t2, SUM(amt), CASHIER,
                          QStringLiteral("预交金余额：") + F(bal)};
            // This layout prints the full amount even with a card deposit, so the fee is only
            // added as a tenth entry and nothing is subtracted.
            if (card) l << cardLine;
            return pad(l);
        }
        // Slots 8 and 9 change meaning: the net amount with a card deposit, otherwise the balance.
        // Slot 11 joins ID number and bank with a comma, which is there even when one of them is
        // empty.
        if (f == QLatin1String("10"))
            return card ? pad({{}, t.ReceiptNo, D2, OP, t3, t2, yen + F0(amt), W(amt), F0(net), W(net), t.ChequeNo,
                               c.idNumber + u',' + t.Bank})
                        : pad({{}, t.ReceiptNo, D2, OP, t3, t2, yen + F0(amt), W(amt), F0(bal), W(bal), t.ChequeNo,
                               c.idNumber + u',' + t.Bank});
        if (f == QLatin1String("12"))
            return pad({t.Bank, t.ChequeNo, D2, OP, t3, t2, W(amt) + QStringLiteral("(￥") + F0(amt) + u')', t.Method,
                        t.PayingUnit, c.depositCount});
        // Follows "10" but gives ID number and bank a slot each, which uses all 13.
        if (f == QLatin1String("18"))
            return card ? pad({{}, t.ReceiptNo, D2, OP, t3, t2, yen + F0(amt), W(amt), F0(net), W(net), t.ChequeNo,
                               c.idNumber, t.Bank})
                        : pad({{}, t.ReceiptNo, D2, OP, t3, t2, yen + F0(amt), W(amt), F0(bal), W(bal), t.ChequeNo,
                               c.idNumber, t.Bank});
    } else {
        // The amount still has its minus here, so it is negated for the figures: -50 is passed on
        // as 50. The card fee is left out whatever the flag says.
        if (f == QLatin1String("5") || f == QLatin1String("6"))
            return pad({{}, {}, D1, OPU, t3, t2, W(amt) + QStringLiteral("(￥") + F(-amt) + QStringLiteral(" )"), STOCK});
        if (f == QLatin1String("8")) {
            QStringList l{QStringLiteral("票据号:") + t.MovementNo, {}, D2b, {}, t3, t2, SUM(amt), CASHIER,
                          QStringLiteral("预交金余额：") + F0(bal)};
            if (card) l << cardLine;
            return pad(l);
        }
        // Writes the minus after the currency sign by hand and negates the amount: -50 becomes
        // "￥-50.00". This depends on the amount arriving negative, so "10" must stay out of
        // stripsMinus; the same holds for "18" below.
        if (f == QLatin1String("10"))
            return pad({{}, t.ReceiptNo, D2, OP, t3, t2, QStringLiteral("￥-") + F0(-amt), W(amt), F0(bal), W(bal),
                        t.ChequeNo, c.idNumber + u',' + t.Bank});
        // Unlike the deposit, a refund leaves the payment method blank and puts the ID number
        // where the deposit count stood.
        if (f == QLatin1String("12"))
            return pad({t.Bank, t.ChequeNo, D2, OP, t3, t2, W(amt) + QStringLiteral("(￥") + F0(amt) + u')', {},
                        t.PayingUnit, c.idNumber});
        if (f == QLatin1String("18"))
            return pad({{}, t.ReceiptNo, D2, OP, t3, t2, QStringLiteral("￥-") + F0(-amt), W(amt), F0(bal), W(bal),
                        t.ChequeNo, c.idNumber, t.Bank});
    }
    // Layouts whose deposit and refund texts are the same.
    if (f == QLatin1String("14")) {
        const QString serial = QStringLiteral("票据序号:") + t.ReceiptNo;
        // Both variants keep the serial at index 10; the two blanks in the second stand in for the
        // card fee and balance slots of the first.
        return card ? pad({{}, {}, DT, OPU, t3, t2, SUM(net), {}, CARD, STOCK, serial})
                    : pad({{}, {}, DT, OPU, t3, t2, SUM(amt), STOCK, {}, {}, serial});
    }
    if (f == QLatin1String("17")) return pad({{}, {}, D3, OPU, t3, t2, F(amt), W(amt), t.ReceiptNo.trimmed()});
    if (f == QLatin1String("19"))
        return pad({t.IdNumber, t.Method, D1, OP, t3, t2, F(amt), W(amt), t.PayingUnit, t.Bank, t.ChequeNo, c.balanceText});
    // An unknown format yields 13 empty texts rather than an error.
    return pad({});
}

// Builds one page from captions ("Memo" names) and value texts whose captions start out empty.
ReportDocument PrepayReceiptDefaultTemplate() {
    ReportDocument doc;
    doc.title = QStringLiteral("门诊预缴金格式");
    ReportPage page;
    page.widthMm = 165.4;
    page.heightMm = 100;
    auto text = [&](const QString& name, double left, double top, double width, const QString& caption, double pt = 11,
                    bool bold = false) { page.ops << TemplateTextOp(name, QRectF(left, top, width, 6), caption, pt, bold); };
    auto frame = [&](double left, double top, double w, double h) {
        ReportOp op;
        op.kind = ReportOp::Rect;
        op.rect = QRectF(left, top, w, h);
        op.penMm = 0.3;
        page.ops << op;
    };
    text(QStringLiteral("Memo1"), 50, 8, 70, QStringLiteral("门诊预交金收款收据"), 14, true);
    text(QStringLiteral("Memo2"), 12, 18, 14, QStringLiteral("序号:"));
    text(QStringLiteral("M_XLH00"), 26, 18, 40, QString());
    text(QStringLiteral("Memo3"), 100, 18, 14, QStringLiteral("日期:"));
    text(QStringLiteral("JFRQ00"), 114, 18, 30, QString());
    // Spans 10 to 155 mm across and 26 to 76 mm down, around the four rows from 28 to 58; the
    // cashier row at 80 lies below it.
    frame(10, 26, 145, 50);
    text(QStringLiteral("Memo4"), 12, 28, 16, QStringLiteral("姓名:"));
    text(QStringLiteral("BRXM00"), 28, 28, 30, QString());
    text(QStringLiteral("Memo5"), 62, 28, 12, QStringLiteral("年龄:"));
    text(QStringLiteral("BRNL00"), 74, 28, 12, QString());
    text(QStringLiteral("Memo6"), 92, 28, 16, QStringLiteral("病历号:"));
    text(QStringLiteral("BRBLH0"), 108, 28, 45, QString());
    text(QStringLiteral("Memo7"), 12, 38, 16, QStringLiteral("卡号:"));
    text(QStringLiteral("ICKH00"), 28, 38, 45, QString());
    text(QStringLiteral("Memo8"), 92, 38, 18, QStringLiteral("付款方式:"));
    text(QStringLiteral("ZFFSMC"), 110, 38, 40, QString());
    text(QStringLiteral("Memo9"), 12, 48, 20, QStringLiteral("交款金额:"));
    text(QStringLiteral("M_jkdx"), 32, 48, 75, QString());
    text(QStringLiteral("JFJE00"), 110, 48, 40, QString());
    text(QStringLiteral("Memo10"), 12, 58, 20, QStringLiteral("现金余额:"));
    text(QStringLiteral("M_zhjedx"), 32, 58, 75, QString());
    text(QStringLiteral("XJYE00"), 110, 58, 40, QString());
    text(QStringLiteral("Memo11"), 100, 80, 16, QStringLiteral("收款员:"));
    text(QStringLiteral("CZYXM0"), 116, 80, 30, QString());
    // Appends a copy, so every text and frame has to be added to the page before this.
    doc.pages << page;
    return doc;
}
