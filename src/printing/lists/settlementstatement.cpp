/*
 * Prints the settlement statement and the refund slip of an outpatient settlement from one shared
 * template. Each print reads its row into a map keyed by upper-case column name, draws a serial in
 * a short transaction, turns row and serial into memo texts and hands these to the template
 * output. A second short transaction records the print, and only when the output reports that
 * pages were printed. The memo names tie the parts together: the default template lays out items
 * under the same names that the two memo functions use as keys.
 */
#include "printing/lists/settlementstatement.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "printing/reportlayer.h"

namespace {

// These columns are rewritten with two decimals when they hold a value. BRZJE0 is among them, but
// the memo function sets it again from the rounded total.
const char* const kStMoneyColumns[] = {"GRZHZF", "TCJJZF", "ZFJE00", "BRZJE0", "XJFKJE", "ZZFKJE", "ZYE000", "YBZHYE"};
// Two column pairs of six rows. The default template has the 6 and its seven table rows written
// out in its own arithmetic, so a new count needs a new table there as well.
constexpr int kStSlots = 12;

QString StTemplateName() { return QString::fromUtf8(kSettlementStatementTemplate); }

}  // namespace

// Starts from the whole database row, so each column is already a memo under its own name, and a
// template can show a column that is not mentioned here. The assignments after that overwrite
// single entries, which makes their order matter: the later one wins.
QMap<QString, QString> SettlementStatementMemos(int kind, const QMap<QString, QString>& row, Money total,
                                                const QList<InvoiceItemLine>& items, const QString& serial,
                                                const QString& printDate) {
    QMap<QString, QString> memos = row;
    for (const char* c : kStMoneyColumns) {
        const QString name = QString::fromLatin1(c);
        // An empty value stays empty, so a column that was null prints blank and not as 0.00.
        if (memos.contains(name) && !memos.value(name).isEmpty())
            memos[name] = Money::fromDbText(memos.value(name)).format(QStringLiteral("0.00"));
    }
    // Replaces the row's own amount with the total the caller rounded, so the figure agrees with
    // the amount in words made from the same total.
    memos[QStringLiteral("BRZJE0")] = total.format(QStringLiteral("0.00"));
    if (memos.contains(QStringLiteral("JZRQ00"))) memos[QStringLiteral("JZRQ00")] = FormatYYYYMMDDText(memos.value(QStringLiteral("JZRQ00")));
    memos[QStringLiteral("LSH000")] = serial;
    // The words are made from the amount without its sign, while the figure keeps it: a total of
    // -35.50 prints "-35.50" beside the words for 35.50.
    memos[QStringLiteral("qrlbHJDXJE")] = MoneyToChinese(total.abs());
    // For kind 1 the map gets no such entry, so the caption in the template, the reissue notice,
    // is left as it is.
    if (kind != 1) memos[QStringLiteral("MemoTS")] = QString();  // hidden unless issued again
    memos[QStringLiteral("MemoDYRQ")] = FormatYYYYMMDDText(printDate);
    // The items are fitted to the slots first, and the names count from 1 as in the template: the
    // first item goes to qrlbFeeItem_1 and qrlbFeeMoney_1. Slots beyond the last item get no entry
    // here.
    const QList<InvoiceItemLine> fitted = FitInvoiceItems(items, kStSlots);
    for (int n = 0; n < fitted.size(); ++n) {
        memos[QStringLiteral("qrlbFeeItem_%1").arg(n + 1)] = fitted[n].name;
        memos[QStringLiteral("qrlbFeeMoney_%1").arg(n + 1)] = fitted[n].amount.format(QStringLiteral("0.00"));
    }
    return memos;
}

// Reads first, then loads the template, checks the items, draws the serial, outputs and records.
// The order matters because drawing a serial is committed at once: a missing template or a
// settlement without items must end the work before that. Returns true for every outcome of the
// output except Nothing.
bool PrintSettlementStatement(int kind, qint64 settlementNo) {
    const TLoadedParameters& P = LoadedParameters;
    QMap<QString, QString> row;
    Money total;
    QList<InvoiceItemLine> items;
    // 1, 6: the row and the invoice's items in one read of the report connection
    dm().RunReport([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select * from VW_SF_JSDDY where JZDH00 = :JZDH00 limit 1"));
        q.Bind(QStringLiteral("JZDH00"), settlementNo);
        q.Open();
        // The names are raised to upper case because the memo names and the lookups below use that
        // form. Without a row the map stays empty, and the receipt number below becomes 0.
        if (!q.IsEmpty())
            for (int i = 0; i < q.FieldCount(); ++i) row.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
        q.Close();
        // An empty mask parameter falls back to two decimals.
        const QString mask = P.XT_JEQZ00.isEmpty() ? QStringLiteral("0.00") : P.XT_JEQZ00;
        total = RoundToInvoiceMask(Money::fromDbText(row.value(QStringLiteral("BRZJE0"))), mask);
        // Items with an amount of zero are left out, so they take none of the twelve slots.
        q.SetSql(QStringLiteral("select XMMC00, XMJE00 from SF_PJSYMX where PJH000 = :p and XMJE00 <> 0 order by XMBH00"));
        q.Bind(QStringLiteral("p"), row.value(QStringLiteral("PJH000")).toLongLong());
        q.Open();
        for (; !q.Eof(); q.Next())
            items << InvoiceItemLine{q.FieldByName(QStringLiteral("XMMC00")).AsString(),
                                     Money::fromDbText(q.FieldByName(QStringLiteral("XMJE00")).AsString())};
        q.Close();
    });
    // Decided ahead of the output because the serial is recorded with the mode: "V" for a preview,
    // "D" for a direct print.
    const bool preview = PreviewFlagSaysPreview(P.MZJSD0);
    bool done = false;
    // 2
    RunSwitchedDocument(LoginIniSettings.InvoicePrinter, [&] {
        // 3, 4
        ReportDocument doc;
        // Loaded before the serial is drawn, so a missing template uses up no number.
        if (!LoadTemplateDocument(StTemplateName(), QStringLiteral("[门诊医疗费用结算单]模板不存在，请和管理员联系！"), doc))
            return;
        // 6
        if (items.isEmpty()) {
            ShowCaptionedBox(QStringLiteral("发票显示"), QStringLiteral("系统无法找到该发票对应的项目的信息!"), IconQuestion);
            return;
        }
        // The serial: drawn once the statement can go out and recorded with it, in a short unit of
        // its own; the row says printed only once the pages reached the printer.
        QString serial, printDate;
        // This unit commits before any page goes out, so no transaction stays open while the user
        // looks at a preview or the printer works. A serial whose output then fails is already
        // recorded, but not as printed.
        dm().RunShortTransaction([&](DbQuery& s) {
            s.SetSql(QStringLiteral("select o_lsh as LSH000, o_dyrq as DYRQ00 from SF_SF_JSDLSH(:j, :k, :c, :n, :m)"));
            s.Bind(QStringLiteral("j"), settlementNo)
                .Bind(QStringLiteral("k"), kind)
                .Bind(QStringLiteral("c"), LoginSession.OperatorId)
                .Bind(QStringLiteral("n"), LoginSession.OperatorName)
                .Bind(QStringLiteral("m"), preview ? QStringLiteral("V") : QStringLiteral("D"));
            s.Open();
            serial = s.Field(0).AsString();
            printDate = s.Field(1).AsString();  // the server's date, as the serial's row has it
            s.Close();
        });
        // 5, 7, 8
        const TemplateOutput out = OutputTemplateDocument(std::move(doc), P.MZJSD0,
                                                          SettlementStatementMemos(kind, row, total, items, serial, printDate));
        // Any other outcome leaves the serial's row as the first unit wrote it. The serial comes
        // back as text and is turned into a number for this call.
        if (out == TemplateOutput::Printed)
            dm().RunShortTransaction([&](DbQuery& s) {
                s.SetSql(QStringLiteral("select SF_SF_JSDDY(:l)"));
                s.Bind(QStringLiteral("l"), serial.toLongLong());
                s.Open();
                s.Close();
            });
        done = out != TemplateOutput::Nothing;
    });
    return done;
}

// Builds the A5-sized landscape page, 210 by 140 mm, in code. Items with a plain Memo number carry
// fixed captions, while the others mostly start empty and take their text from the memo maps under
// the same name.
ReportDocument SettlementStatementDefaultTemplate() {
    ReportDocument doc;
    doc.title = QStringLiteral("门诊医疗费用结算单");
    ReportPage page;
    page.widthMm = 210;
    page.heightMm = 140;
    // Adds one text of 6 mm height to the page. The name is the key by which a memo map reaches
    // it, so it has to match the map's key exactly.
    auto text = [&](const QString& name, double left, double top, double width, const QString& caption, double pt = 10.5,
                    bool bold = false, int align = Qt::AlignLeft | Qt::AlignVCenter) {
        ReportOp op = TemplateTextOp(name, QRectF(left, top, width, 6), caption, pt, bold);
        op.align = align;
        page.ops << op;
    };
    // The rect is spanned by the two end points, so a level line has no height and an upright one
    // no width.
    auto line = [&](double x1, double y1, double x2, double y2) {
        ReportOp op;
        op.kind = ReportOp::Line;
        op.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
        op.penMm = 0.3;
        page.ops << op;
    };
    // Left and right edges of the content: 180 mm on a page of 210, with 15 mm free on both sides.
    const double L = 15, R = 195;
    text(QStringLiteral("Memo1"), L, 8, R - L, QStringLiteral("门诊医疗费用结算单"), 16, true, Qt::AlignCenter);
    text(QStringLiteral("MemoTS"), 140, 9, 55, QStringLiteral("[注意：补制票据]"), 10.5, true);
    text(QStringLiteral("Memo2"), L, 18, 14, QStringLiteral("姓名："));
    text(QStringLiteral("BRXM00"), L + 14, 18, 30, QString());
    text(QStringLiteral("Memo3"), 62, 18, 16, QStringLiteral("流水号："));
    text(QStringLiteral("LSH000"), 78, 18, 28, QString());
    text(QStringLiteral("Memo4"), 108, 18, 18, QStringLiteral("门诊号："));
    text(QStringLiteral("GHH000"), 126, 18, 30, QString());
    text(QStringLiteral("Memo5"), 150, 24, 18, QStringLiteral("医保号："));
    text(QStringLiteral("YBID00"), 168, 24, 27, QString());
    text(QStringLiteral("Memo6"), L, 24, 30, QStringLiteral("个人帐户支付："));
    text(QStringLiteral("GRZHZF"), L + 28, 24, 20, QString());
    text(QStringLiteral("Memo7"), 62, 24, 30, QStringLiteral("统筹基金支付："));
    text(QStringLiteral("TCJJZF"), 90, 24, 20, QString());
    text(QStringLiteral("Memo8"), 112, 24, 14, QStringLiteral("自付："));
    text(QStringLiteral("ZFJE00"), 126, 24, 22, QString());
    // the item table: two column pairs of six rows
    const double top = 31, rowH = 6.5, cols[] = {L, 60, 105, 150, R};
    // Eight level lines enclose seven rows, the heading and six items; the table runs from 31 to
    // 76.5 mm.
    for (int r = 0; r <= 7; ++r) line(L, top + r * rowH, R, top + r * rowH);
    for (double x : cols) line(x, top, x, top + 7 * rowH);
    for (int pair = 0; pair < 2; ++pair) {
        // Gives Memo9 and Memo10 to the first pair and Memo11 and Memo12 to the second; the
        // captions below the table go on with Memo13.
        text(QStringLiteral("Memo%1").arg(9 + 2 * pair), cols[2 * pair], top, 45, QStringLiteral("项      目"), 10.5, true, Qt::AlignCenter);
        text(QStringLiteral("Memo%1").arg(10 + 2 * pair), cols[2 * pair + 1], top, 45, QStringLiteral("金      额"), 10.5, true,
             Qt::AlignCenter);
    }
    for (int n = 1; n <= kStSlots; ++n) {
        // Fills the left pair from top to bottom, then the right one. Slot 8 gives pair 1 and row
        // 2, so it stands at 31 + 2 * 6.5 + 0.25 = 44.25 mm. Row 0 is the heading, hence the added
        // 1.
        const int pair = (n - 1) / 6, r = (n - 1) % 6 + 1;
        const double y = top + r * rowH + 0.25;
        text(QStringLiteral("qrlbFeeItem_%1").arg(n), cols[2 * pair] + 2, y, 41, QString());
        text(QStringLiteral("qrlbFeeMoney_%1").arg(n), cols[2 * pair + 1], y, 43, QString(), 10.5, false,
             Qt::AlignRight | Qt::AlignVCenter);
    }
    // Everything under the table is placed from its lower edge at 76.5 mm, so a changed row height
    // moves it along. The lowest piece, the remark box, then ends at 121.5 mm of the 140.
    const double below = top + 7 * rowH;
    text(QStringLiteral("Memo13"), L, below + 2, 46, QStringLiteral("合计人民币（大写）："));
    text(QStringLiteral("qrlbHJDXJE"), L + 44, below + 2, 85, QString());
    text(QStringLiteral("Memo14"), 150, below + 2, 6, QStringLiteral("￥"));
    text(QStringLiteral("BRZJE0"), 156, below + 2, 39, QString());
    text(QStringLiteral("Memo15"), L, below + 9, 16, QStringLiteral("现金 ："));
    text(QStringLiteral("XJFKJE"), L + 16, below + 9, 24, QString());
    text(QStringLiteral("Memo16"), 58, below + 9, 16, QStringLiteral("转账 ："));
    text(QStringLiteral("ZZFKJE"), 74, below + 9, 24, QString());
    text(QStringLiteral("Memo17"), 100, below + 9, 24, QStringLiteral("预交金余额："));
    text(QStringLiteral("ZYE000"), 124, below + 9, 22, QString());
    text(QStringLiteral("Memo18"), 146, below + 9, 24, QStringLiteral("医保帐户余额："));
    text(QStringLiteral("YBZHYE"), 172, below + 9, 23, QString());
    text(QStringLiteral("Memo19"), L, below + 16, 18, QStringLiteral("收费员："));
    text(QStringLiteral("ZWXM00"), L + 16, below + 16, 28, QString());
    text(QStringLiteral("QYXX00"), 62, below + 16, 60, QString());
    text(QStringLiteral("Memo20"), 124, below + 16, 22, QStringLiteral("特殊病种："));
    text(QStringLiteral("TSBZMC"), 146, below + 16, 49, QString());
    text(QStringLiteral("Memo21"), L, below + 23, 32, QStringLiteral("费用结算日期："));
    text(QStringLiteral("JZRQ00"), L + 30, below + 23, 30, QString());
    text(QStringLiteral("Memo22"), 100, below + 23, 22, QStringLiteral("打印日期："));
    text(QStringLiteral("MemoDYRQ"), 122, below + 23, 30, QString());
    ReportOp remark;
    remark.kind = ReportOp::Rect;
    remark.rect = QRectF(L, below + 31, R - L, 14);
    remark.penMm = 0.3;
    page.ops << remark;
    text(QStringLiteral("Memo23"), L + 2, below + 31, 60, QStringLiteral("备                   注"));
    // the refund slip's memos over the statement's columns: each document fills its own
    text(QStringLiteral("MemoXM"), L + 14, 18, 30, QString());
    // Most of these repeat the rect of a statement field, as MemoLSH does with LSH000, so a field
    // that is moved needs its twin moved too. Texts left in both would print over each other.
    text(QStringLiteral("MemoLSH"), 78, 18, 28, QString());
    text(QStringLiteral("MemoMZH"), 126, 18, 30, QString());
    text(QStringLiteral("MemoKH"), L + 14, 12, 45, QString());
    text(QStringLiteral("MemoBXH"), 168, 24, 27, QString());
    text(QStringLiteral("MemoZHZF"), L + 28, 24, 20, QString());
    text(QStringLiteral("MemoTCJJZF"), 90, 24, 20, QString());
    text(QStringLiteral("MemoZF"), 126, 24, 22, QString());
    text(QStringLiteral("MemoZFY"), 156, below + 2, 39, QString());
    text(QStringLiteral("MemoICYJ"), L + 16, below + 9, 24, QString());
    text(QStringLiteral("MemoYJJYE"), 124, below + 9, 22, QString());
    text(QStringLiteral("MemoICYE"), 172, below + 9, 23, QString());
    text(QStringLiteral("MemoCZY"), L + 16, below + 16, 28, QString());
    text(QStringLiteral("MemoQYXX"), 62, below + 16, 60, QString());
    text(QStringLiteral("MemoTSBZ"), 146, below + 16, 49, QString());
    text(QStringLiteral("MemoJSRQ"), L + 30, below + 23, 30, QString());
    doc.pages << page;
    return doc;
}

// Unlike the statement, the slip does not pass the row through: only the keys listed here are set,
// so the item slots, the amount in words and the print date get no text from it.
QMap<QString, QString> RefundSlipMemos(const QMap<QString, QString>& row, const QString& serial) {
    auto v = [&](const char* c) { return row.value(QString::fromLatin1(c)); };
    // Always writes an amount with two decimals and the unit, so 35.5 becomes "35.50元".
    auto yuan = [&](const char* c) { return Money::fromDbText(v(c)).format(QStringLiteral("0.00")) + QStringLiteral("元"); };
    // MemoICYJ is not an amount from the row: it is "5元" when the trimmed FBBH00 is "1" and "0元"
    // otherwise.
    return {{QStringLiteral("MemoQYXX"), v("QYXX00")},
            {QStringLiteral("MemoJSRQ"), v("JZRQ00")},
            {QStringLiteral("MemoXM"), v("BRXM00")},
            {QStringLiteral("MemoLSH"), serial},
            {QStringLiteral("MemoKH"), v("YBKH00")},
            {QStringLiteral("MemoBXH"), v("YBID00")},
            {QStringLiteral("MemoMZH"), v("GHH000")},
            {QStringLiteral("MemoZFY"), yuan("BRZJE0")},
            {QStringLiteral("MemoZHZF"), yuan("GRZHZF")},
            {QStringLiteral("MemoTCJJZF"), yuan("TCJJZF")},
            {QStringLiteral("MemoZF"), yuan("ZFJE00")},
            {QStringLiteral("MemoICYE"), yuan("YBZHYE")},
            {QStringLiteral("MemoYJJYE"), yuan("ZYE000")},
            {QStringLiteral("MemoICYJ"), v("FBBH00").trimmed() == u"1" ? QStringLiteral("5元") : QStringLiteral("0元")},
            {QStringLiteral("MemoCZY"), v("ZWXM00")},
            {QStringLiteral("MemoTSBZ"), v("TSBZMC")},
            // the statement's labels where the slip puts its own amounts: the card deposit stands where
            // the statement's cash stands, and a refund slip is never the note's reissue
            {QStringLiteral("Memo15"), QStringLiteral("卡押金：")},
            {QStringLiteral("MemoTS"), QString()}};
}

// Works in the order template, row, serial, output, record. The template is loaded first, so a
// missing one ends the print with false before anything is read or a serial drawn. Here the serial
// is drawn before the printer is switched, and only the output and its record run inside the
// switch.
bool PrintRefundSlipOf(qint64 settlementNo) {
    const TLoadedParameters& P = LoadedParameters;
    ReportDocument doc;
    if (!LoadTemplateDocument(StTemplateName(), QStringLiteral("模板不存在，请和管理员联系！"), doc)) return false;
    QMap<QString, QString> row;
    dm().RunReport([&](DbQuery& q) {
        // The patient and the settlement are inner joins, so both must exist for a row to come
        // back. The cashier and the account are left joins: without them the row still comes, with
        // those columns null. The cashier is taken from JZY000, or from CZY000 when that is null,
        // and of several receipts the one with the lowest PJH000 is used.
        q.SetSql(QStringLiteral(
            "select b.QYXX00, b.JZRQ00, a.BRXM00, a.YBKH00, a.YBID00, b.GHH000, b.BRZJE0, b.GRZHZF, b.TCJJZF, b.ZFJE00,"
            " b.YBZHYE, d.ZYE000, c.ZWXM00, b.TSBZMC, a.FBBH00"
            " from vw_sf_fp0000 b join BM_BRXXB0 a on a.BRID00 = b.BRID00"
            " join sf_jzb000 j on j.JZDH00 = b.JZDH00 left join bm_ygbm00 c on c.YGBH00 = coalesce(j.JZY000, j.CZY000)"
            " left join SF_BRZHXX d on d.BRID00 = b.BRID00 and d.JFLBID = 1"
            " where b.JZDH00 = :j order by b.PJH000 limit 1"));
        q.Bind(QStringLiteral("j"), settlementNo);
        q.Open();
        if (!q.IsEmpty())
            for (int i = 0; i < q.FieldCount(); ++i) row.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
        q.Close();
    });
    const bool preview = PreviewFlagSaysPreview(P.MZJSD0);
    QString serial;
    dm().RunShortTransaction([&](DbQuery& s) {
        // Uses the same function as the statement, with the kind fixed at 0.
        s.SetSql(QStringLiteral("select o_lsh from SF_SF_JSDLSH(:j, 0, :c, :n, :m)"));
        s.Bind(QStringLiteral("j"), settlementNo)
            .Bind(QStringLiteral("c"), LoginSession.OperatorId)
            .Bind(QStringLiteral("n"), LoginSession.OperatorName)
            .Bind(QStringLiteral("m"), preview ? QStringLiteral("V") : QStringLiteral("D"));
        s.Open();
        serial = s.Field(0).AsString();
        s.Close();
    });
    bool done = false;
    RunSwitchedDocument(LoginIniSettings.InvoicePrinter, [&] {
        const TemplateOutput out = OutputTemplateDocument(std::move(doc), P.MZJSD0, RefundSlipMemos(row, serial));
        // As with the statement, the serial is marked only after a real print; a preview that
        // sends nothing to the printer leaves it unmarked.
        if (out == TemplateOutput::Printed)
            dm().RunShortTransaction([&](DbQuery& s) {
                s.SetSql(QStringLiteral("select SF_SF_JSDDY(:l)"));
                s.Bind(QStringLiteral("l"), serial.toLongLong());
                s.Open();
                s.Close();
            });
        // Set inside the switch and returned after it, so the caller learns the outcome once the
        // printer switch is over.
        done = out != TemplateOutput::Nothing;
    });
    return done;
}
