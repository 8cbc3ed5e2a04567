/*
 * Prints outpatient invoices as plain text lines on the "LPT1" port. PrintInvoiceToPort collects
 * the invoice ids of a settlement and hands them one by one to WriteInvoiceText, which reads an
 * invoice into a PortInvoiceFacts, has PortInvoiceTextLines set it out in columns and sends the
 * lines with a form feed. The layout step touches neither the database nor the port. Both reading
 * steps share qryGeneral, so a value needed later must be copied out before the next statement is
 * set.
 */
#include "printing/invoiceporttext.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "platform/porttext/porttext.h"
#include "printing/invoicelayouts.h"

namespace {

const QString kPortPrompt = QStringLiteral("提示");

// The left cell takes 11 + 10 + 3 + 10 = 34 columns, which fixes where the right cell starts; the
// right amount ends its line and needs no padding.
QString PortItem(const QString& name, const QString& amount, bool left) {
    if (left) return Blanks(11) + PadBytes(name, 10) + Blanks(3) + PadBytes(amount, 10);
    return Blanks(5) + PadBytes(name, 10) + Blanks(2) + amount;
}

}  // namespace

// Rows are placed by counting lines: serial on 5, name on 6, invoice id and date on 7, items from
// 11. One blank line more or less shifts everything below it on the pre-printed form.
QStringList PortInvoiceTextLines(const PortInvoiceFacts& f) {
    QStringList out;
    for (int i = 0; i < 4; ++i) out << QString();
    out << Blanks(66) + f.serialText;
    out << Blanks(18) + f.name + Blanks(23) + f.recordText;
    out << Blanks(16) + PadBytes(f.invoiceId, 15) + Blanks(41) + f.year + Blanks(3) + f.month + Blanks(2) + f.day;
    for (int i = 0; i < 3; ++i) out << QString();
    QStringList names = f.itemNames, amounts = f.itemAmounts;
    if (names.isEmpty()) {
        names << QString();
        amounts << QStringLiteral("0.00");
    }
    // blocks of seven lines, two items a line
    const qsizetype blocks = std::max<qsizetype>(1, (names.size() + 13) / 14);
    for (qsizetype line = 0; line < blocks * 7; ++line) {
        const qsizetype a = line * 2, b = a + 1;
        QString t;
        if (a < names.size()) t = PortItem(names[a], amounts[a], true);
        if (b < names.size()) t += PortItem(names[b], amounts[b], false);
        out << t;
    }
    out << QString();
    out << Blanks(28) + PadBytes(f.capitals, 30) + Blanks(13) + f.totalText;
    if (f.insured && !f.insuranceBalance.trimmed().isEmpty())
        out << Blanks(30) + QStringLiteral("医保账户余额:") + f.insuranceBalance.trimmed() + Blanks(12) + f.cashier;
    else
        out << Blanks(71) + f.cashier;
    if (!f.commercialText.isEmpty()) out << Blanks(28) + f.commercialText;
    return out;
}

void WriteInvoiceText(const QString& serialText, qint64 invoiceId) {
    const TLoadedParameters& P = LoadedParameters;
    const QString cashMask = P.XT_JEQZ00.isEmpty() ? QStringLiteral("0.00") : P.XT_JEQZ00;
    const QString insMask = P.XT_YBJEQZ.isEmpty() ? QStringLiteral("0.00") : P.XT_YBJEQZ;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select * from vw_sf_fp0000 where PJH000 = :p"));
    q.Bind(QStringLiteral("p"), invoiceId);
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("系统查找不到满足条件的发票信息!"), IconQuestion);
        return;
    }
    auto str = [&](const char* n) { return q.FieldByName(QString::fromLatin1(n)).AsString(); };
    PortInvoiceFacts f;
    f.serialText = PrintedNumber(serialText);
    const QString ybghh = str("YBGHH0").trimmed();
    // Blank and "0" both mean no insurance id; the result picks the mask of the total and admits
    // the balance and commercial fund texts.
    f.insured = !ybghh.isEmpty() && ybghh != u"0";
    const Money total = Money::fromDbText(str("BRZJE0"));
    f.totalText = total.format(f.insured ? insMask : cashMask);
    const qint64 settlement = q.FieldByName(QStringLiteral("JZDH00")).AsInt64();
    const QString ghh = str("GHH000");
    f.name = str("BRXM00");
    f.recordText = RecordAndRegistrationText(str("BRBLH0"), ghh);
    const Money sbtcjj = Money::fromDbText(str("SBTCJJ"));
    const QString jzrq = str("JZRQ00");
    q.Close();
    // Yes means do not print. The test rounds with the cash mask, even for an insured invoice, and
    // comes before the port is opened, so declining leaves no sheet begun.
    if (Money::parse(total.format(cashMask)).isZero() &&
        AskYesNo(QStringLiteral("发票的合计金额为零,是否不打印该发票吗?"), QStringLiteral("系统提示")))
        return;
    // The words come from the printed figures, not from the raw total, so both agree after
    // rounding. The sign is dropped here; a refund is told by the note.
    f.capitals = MoneyToChinese(Money::parse(f.totalText).abs());
    if (total < Money::fromUnits(-1)) f.capitals += QStringLiteral("(退款)");
    // The aggregate yields a row even when no charge matches, and coalesce then gives 1, so
    // missing charges do not mark the invoice as a cash settlement.
    q.SetSql(QStringLiteral("select coalesce(max(JFLBID), 1) as JFLBID from SF_BRFY00 where MZH000 = :m and JZDH00 = :j"));
    q.Bind(QStringLiteral("m"), ghh).Bind(QStringLiteral("j"), settlement);
    q.Open();
    if (q.FieldByName(QStringLiteral("JFLBID")).AsInteger() == 0) f.recordText = f.recordText.trimmed() + QStringLiteral("(现金结算)");
    q.Close();
    if (f.insured && !sbtcjj.isZero()) f.commercialText = QStringLiteral("商保基金支付:") + sbtcjj.format(insMask) + QStringLiteral("元");
    f.invoiceId = QString::number(invoiceId);
    f.year = jzrq.mid(0, 4);
    f.month = jzrq.mid(4, 2);
    f.day = jzrq.mid(6, 2);
    q.SetSql(QStringLiteral("select XMMC00, XMJE00 from SF_FPSYMX00 where PJH000 = :p order by XMBH00"));
    q.Bind(QStringLiteral("p"), invoiceId);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        f.itemNames << q.FieldByName(QStringLiteral("XMMC00")).AsString();
        f.itemAmounts << Money::fromDbText(q.FieldByName(QStringLiteral("XMJE00")).AsString()).toString(2);
    }
    q.Close();
    f.insuranceBalance = InsuranceAccountBalanceText;
    f.cashier = LoginSession.OperatorName;

    // Opened only after the last query, so a failing read cannot leave a half-printed sheet.
    PortTextFile port(QStringLiteral("LPT1"));
    port.Rewrite();
    const QStringList lines = PortInvoiceTextLines(f);
    for (const QString& l : lines) port.WriteLine(l);
    // Character 12 is the form feed: it ejects the sheet so that the next invoice starts at the
    // top of its form.
    port.Write(QString(QChar(12)));
    port.Close();
}

void PrintInvoiceToPort(const QString& serialText, qint64 settlementNo) {
    const QString kind = LoadedParameters.SF_FPLXBZ0;
    if (kind == u"1" || kind == u"2") {
        const QString place = kind == u"1" ? QStringLiteral("厦门格式") : QStringLiteral("广州格式");
        ShowCaptionedBox(kPortPrompt, QStringLiteral("对不起，本系统暂不支持对") + place + QStringLiteral("的发票的端口打印，\r请与系统管理员联系,更改打印参数类型！"),
                         IconQuestion);
        return;
    }
    // The ids are gathered in full first because WriteInvoiceText reuses qryGeneral and would end
    // this result set in mid-loop.
    QList<qint64> ids;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select PJH000 from vw_sf_fp0000 where JZDH00 = :j group by PJH000 order by PJH000"));
    q.Bind(QStringLiteral("j"), settlementNo);
    q.Open();
    for (; !q.Eof(); q.Next()) ids << q.FieldByName(QStringLiteral("PJH000")).AsInt64();
    q.Close();
    if (ids.size() > 1) ShowCaptionedBox(kPortPrompt, QStringLiteral("本次有%1张发票！").arg(ids.size()), IconQuestion);
    if (ids.isEmpty()) {
        ShowCaptionedBox(kPortPrompt, QStringLiteral("没有发票可打印！"), IconQuestion);
        return;
    }
    // A port error leaves this loop as an exception: sheets already sent stay printed and the
    // remaining invoices are not tried.
    for (qint64 id : ids) {
        ShowCaptionedBox(kPortPrompt, QStringLiteral("请准备好发票，开始打印！"), IconQuestion);
        WriteInvoiceText(serialText, id);
    }
}
