/*
 * Turns desk searches into bound SQL and typed rows, registers prints through stored procedures,
 * and prints the invoice of a cancelled settlement. A search goes from the typed fields through a
 * check and a generated statement to rows, whose invoice id then leads to the lines and the
 * statement history. The check has to run first, because the statement builder converts the
 * invoice id without testing it. The cancelled invoice is put together from one view row and the
 * invoice's lines, then written into a template's named texts. The layout at the end of the code
 * supplies those same names, so the two must be changed together.
 */
#include "printing/invoicewindows/invoicedesk.h"

#include "accounts/accounthelpers.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "printing/invoicelayouts.h"
#include "printing/printframe.h"
#include "printing/reportlayer.h"
#include "receipts/receiptbooks.h"

#include <QRegularExpression>

namespace {

QString DeskText(const DbQuery& q, const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsString(); }
Money DeskMoney(const DbQuery& q, const char* name) { return Money::fromDbText(DeskText(q, name)); }

// A record or registration number as typed and as the column may hold it, padded with blanks.
QString Padded(const QString& typed, int width) { return typed.trimmed().leftJustified(width, u' ', true); }

// A "like" pattern that takes the typed text as it stands: its own "%" and "_" are no wildcards.
QString BeginsWith(const QString& typed) {
    // The backslash has to be doubled before the other two replacements; done last, it would
    // double the backslashes they have just added. Typed "50%_a" becomes "50\%\_a" and the closing
    // "%" is then the one real wildcard.
    QString t = typed.trimmed();
    t.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return t + u'%';
}

// Item slots of the cancelled invoice. The check for required objects, the fitting of the lines
// and the two columns of six in the default layout depend on this number, and the layout has its
// six written out, so a change here needs a change there.
constexpr int kCancelledSlots = 12;

}  // namespace

QString InvoiceDeskSearchError(const TInvoiceDeskSearch& s) {
    // Fourteen digits stay far inside a qint64, so an id that passes here converts without
    // overflow. "0012" passes and later becomes 12, while "-5", "12a" and a number of fifteen
    // digits are refused. An empty field is no error: it means no filter.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,14}$"));
    if (!s.InvoiceId.trimmed().isEmpty() && !digits.match(s.InvoiceId.trimmed()).hasMatch())
        return QStringLiteral("票据号[%1]不是有效的数字,请重新输入!").arg(s.InvoiceId.trimmed());
    return {};
}

// Text and values grow side by side: a condition is added to the statement in the same step as its
// value to the map, so that no placeholder is left unbound and no value lacks a placeholder. Blank
// fields add nothing. Typed text reaches the statement through bound values and is not joined into
// it.
QString DeskInvoiceSearchSql(InvoiceDeskKind kind, const TInvoiceDeskSearch& s, QVariantMap& v) {
    const bool cancelled = kind == InvoiceDeskKind::Cancelled;
    // Both selects deliver the same column names, because one reading loop serves both. The
    // cancelled branch fills the columns with constants or null where the other reads them from
    // its view: print mark 'Y', state '1' and its name. A column added to one select must be added
    // to the other.
    QString sql = cancelled
                      ? QStringLiteral("select PJH000, JZDH00, BRID00, FPBH00, BRBLH0, GHH000, BRXM00, BRXB00, PJXJJE, PJZZJE,"
                                       " FPDYRQ, FPDYSJ, CZYXM0, 'Y' as DYBZ00, '1' as PJZT00, '作废' as PJZTMC, null as JFLBID,"
                                       " null as JFLBMC, CZYBH0, BRZJE0, null as FBBH00, null as HJJE00 from VW_SF_QXJSFP where FPDYRQ between :d1 and :d2")
                      : QStringLiteral("select PJH000, JZDH00, BRID00, FPBH00, BRBLH0, GHH000, BRXM00, BRXB00, PJXJJE, PJZZJE,"
                                        " FPDYRQ, FPDYSJ, CZYXM0, DYBZ00, PJZT00, PJZTMC, JFLBID, JFLBMC, CZYBH0, BRZJE0, FBBH00, HJJE00"
                                       " from VW_SF_FP0000 where FPDYRQ between :d1 and :d2 and PJZT00 <> '1'");
    // The assignment replaces whatever the caller's map held, so it must come before the optional
    // values. Dates are bound as eight-digit text such as "20240305", whose text order is also the
    // date order, and "between" includes both end days.
    v = {{QStringLiteral("d1"), s.From.toString(QStringLiteral("yyyyMMdd"))},
         {QStringLiteral("d2"), s.To.toString(QStringLiteral("yyyyMMdd"))}};
    // The certificate list takes positive line totals alone; the reprint list also takes negative
    // ones and leaves out just zero. The other two kinds have no such condition, and the cancelled
    // select has nothing but null in this column.
    if (kind == InvoiceDeskKind::Certificate) sql += QStringLiteral(" and HJJE00 > 0");
    if (kind == InvoiceDeskKind::Reprint) sql += QStringLiteral(" and HJJE00 <> 0");
    if (!s.CardNo.trimmed().isEmpty()) {
        // The card number is not matched against the invoice. It leads to the patient ids of cards
        // in state '1', so the search finds a patient's invoices whichever card was used for them.
        sql += QStringLiteral(" and BRID00 in (select BRID00 from IC_YHXX00 where ICKH00 = :card and ZT0000 = '1')");
        v[QStringLiteral("card")] = s.CardNo.trimmed();
    }
    // A cancelled search ignores an invoice id even if one is given. For the other kinds the text
    // must have passed InvoiceDeskSearchError, since toLongLong would turn unreadable text into 0
    // without a word.
    if (!cancelled && !s.InvoiceId.trimmed().isEmpty()) {
        sql += QStringLiteral(" and PJH000 = :pjh");
        v[QStringLiteral("pjh")] = s.InvoiceId.trimmed().toLongLong();
    }
    if (!s.RecordNo.trimmed().isEmpty()) {
        // Both forms are offered because a fixed-width column may hold the number with its blanks.
        // "123" is looked for as typed and as "123" followed by 27 blanks; the registration number
        // below works the same way with a width of 12.
        sql += QStringLiteral(" and BRBLH0 in (:blh, :blhp)");
        v[QStringLiteral("blh")] = s.RecordNo.trimmed();
        v[QStringLiteral("blhp")] = Padded(s.RecordNo, 30);
    }
    if (!s.RegistrationNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" and GHH000 in (:ghh, :ghhp)");
        v[QStringLiteral("ghh")] = s.RegistrationNo.trimmed();
        v[QStringLiteral("ghhp")] = Padded(s.RegistrationNo, 12);
    }
    if (!s.OperatorName.trimmed().isEmpty()) {
        sql += QStringLiteral(" and CZYXM0 = :czy");
        v[QStringLiteral("czy")] = s.OperatorName.trimmed();
    }
    if ((kind == InvoiceDeskKind::Certificate || kind == InvoiceDeskKind::Reprint) && !s.PatientName.trimmed().isEmpty()) {
        // The escape character named here must be the one BeginsWith puts before "%", "_" and the
        // backslash, or the typed wildcards would work as wildcards again.
        sql += QStringLiteral(" and BRXM00 like :xm escape '\\'");
        v[QStringLiteral("xm")] = BeginsWith(s.PatientName);
    }
    // The invoice id as the last key gives invoices of the same date and time a fixed order, so
    // repeating a search does not shuffle them.
    sql += QStringLiteral(" order by FPDYRQ desc, FPDYSJ desc, PJH000 desc");
    return sql;
}

// Runs the generated statement and copies each record into a plain row, so the result stays usable
// after the query is closed. The invoice id must already have been checked. No match gives an
// empty list; a database error is not caught here.
QList<TInvoiceDeskRow> SearchDeskInvoices(InvoiceDeskKind kind, const TInvoiceDeskSearch& s) {
    QVariantMap v;
    const QString sql = DeskInvoiceSearchSql(kind, s, v);
    QList<TInvoiceDeskRow> rows;
    DbQuery q(&dm().DBHis);
    q.SetSql(sql);
    for (auto it = v.cbegin(); it != v.cend(); ++it) q.Bind(it.key(), it.value());
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TInvoiceDeskRow r;
        r.InvoiceId = q.FieldByName(QStringLiteral("PJH000")).AsInt64();
        r.SettlementNo = q.FieldByName(QStringLiteral("JZDH00")).AsInt64();
        r.PatientId = q.FieldByName(QStringLiteral("BRID00")).AsInt64();
        r.Serial = DeskText(q, "FPBH00");
        r.RecordNo = DeskText(q, "BRBLH0");
        r.RegistrationNo = DeskText(q, "GHH000");
        r.Name = DeskText(q, "BRXM00");
        r.Sex = DeskText(q, "BRXB00");
        r.Cash = DeskMoney(q, "PJXJJE");
        r.Other = DeskMoney(q, "PJZZJE");
        r.Date = DeskText(q, "FPDYRQ");
        r.Time = DeskText(q, "FPDYSJ");
        r.OperatorName = DeskText(q, "CZYXM0");
        r.Printed = DeskText(q, "DYBZ00");
        r.State = DeskText(q, "PJZT00");
        r.StateName = DeskText(q, "PJZTMC");
        r.SettleKindId = DeskText(q, "JFLBID");
        r.SettleKindName = DeskText(q, "JFLBMC");
        r.OperatorNo = DeskText(q, "CZYBH0");
        r.Total = DeskMoney(q, "BRZJE0");
        r.FeeCategory = DeskText(q, "FBBH00");
        r.LineTotal = DeskMoney(q, "HJJE00");
        rows << r;
    }
    q.Close();
    return rows;
}

QList<TInvoiceDeskLine> LoadDeskInvoiceLines(qint64 invoiceId) {
    QList<TInvoiceDeskLine> lines;
    DbQuery q(&dm().DBHis);
    // The patient's share is worked out in the query: QZFJE0 counts in full and the ratio applies
    // to the rest. With an amount of 100, QZFJE0 of 20 and a ratio of 0.1 it is (100 - 20) * 0.1 +
    // 20 = 28.00.
    q.SetSql(QStringLiteral("select PJH000, XMBH00, XMMC00, XMJE00, ZFBL00,"
                            " round((XMJE00 - QZFJE0) * ZFBL00 + QZFJE0, 2) as ZFJE00"
                            " from SF_PJSYMX where PJH000 = :p order by XMBH00, XMMC00"));
    q.Bind(QStringLiteral("p"), invoiceId);
    q.Open();
    for (; !q.Eof(); q.Next())
        lines << TInvoiceDeskLine{invoiceId, DeskText(q, "XMBH00"), DeskText(q, "XMMC00"), DeskMoney(q, "XMJE00"),
                                  DeskMoney(q, "ZFJE00"), Quantity::parse(DeskText(q, "ZFBL00")).toString()};
    q.Close();
    return lines;
}

QList<TStatementReprint> LoadStatementReprints(qint64 invoiceId) {
    QList<TStatementReprint> rows;
    DbQuery q(&dm().DBHis);
    // The history rows are found by FZPJH0, which holds the id of the invoice they belong to, and
    // not by their own id. Date and time both sort downwards, so the latest reprint stands first.
    q.SetSql(QStringLiteral("select DYRQ00, DYSJ00, CZYXM0, SFDY00, PJZT00 from SF_PJSYQK"
                            " where PLBH00 = 11 and FZPJH0 = :p order by DYRQ00 desc, DYSJ00 desc"));
    q.Bind(QStringLiteral("p"), invoiceId);
    q.Open();
    for (; !q.Eof(); q.Next())
        rows << TStatementReprint{DeskText(q, "DYRQ00"), DeskText(q, "DYSJ00"), DeskText(q, "CZYXM0"),
                                  DeskText(q, "SFDY00"), DeskText(q, "PJZT00")};
    q.Close();
    return rows;
}

QString CurrentInvoiceSerialHint(qint64 operatorId, bool* readOnly) {
    // One parameter decides both the value and whether the field may be edited. The flag is set
    // before the early return, so the caller gets it in either case, and without numbered books
    // the answer "0" needs no database access.
    const bool numbered = LoadedParameters.SF_PJHSC0 == u"1";
    if (readOnly) *readOnly = numbered;
    if (!numbered) return QStringLiteral("0");
    DbQuery q(&dm().DBHis);
    const QString n = GetCurrentReceiptSerial(q, operatorId, 1).trimmed();
    return n.isEmpty() ? QStringLiteral("0") : n;
}

// Registration, reading the new serial and the commit form one unit. A refusal by the procedure
// comes back as a result with ok false, while a database error is rolled back and thrown on, so
// callers have to expect both. The commit comes before any printing, so a later printing failure
// does not undo the registration.
TSelfServiceRegistration RegisterSelfServicePrint(qint64 invoiceId, const QString& serialHint) {
    TSelfServiceRegistration r;
    try {
        StoredProc p(QStringLiteral("SP_SF_FPBD00_REG000"));
        p.In("AD_PJH000", invoiceId)
            .In("AS_YJJXH0", serialHint.trimmed())
            .In("AD_CZY000", LoginSession.OperatorId)
            .In("AS_CZYXM0", LoginSession.OperatorName)
            .In("AS_CZBZ00", QStringLiteral("1"))
            .Out("AD_NEWPJH")
            .Messages();
        dm().ExecProc(p);
        // The messages are copied after the rollback from the procedure object, which still holds
        // them. Without the rollback the refused work would stay open in the main unit and could
        // be committed by a later step.
        if (p.Failed()) {
            RollBackQuietly();
            r.message = p.YHMSG0();
            r.detail = p.SYSMSG();
            return r;
        }
        r.newInvoiceId = p.Value(QStringLiteral("AD_NEWPJH")).toLongLong();
        // The procedure returns just the new id, so the serial is read from the record it wrote.
        // This happens before the commit: if the read fails, the registration is rolled back with
        // it.
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select PJXH00 from SF_PJSYQK where PJH000 = :p"));
        q.Bind(QStringLiteral("p"), r.newInvoiceId);
        q.Open();
        r.serial = DeskText(q, "PJXH00").trimmed();
        q.Close();
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError&) {
        RollBackQuietly();
        throw;
    }
    // Reached after the commit alone, so ok true means that the new invoice id and serial stand in
    // the database.
    r.ok = true;
    return r;
}

QString RecordStatementReprint(qint64 invoiceId) {
    QString message, detail;
    // kept even if the window's own work is undone: the statement has gone out
    dm().RunShortTransaction([&](DbQuery& unit) {
        // The procedure runs on the query handed in by the short transaction and not on the main
        // unit; running it through ExecProc would tie the record to the window's own work.
        StoredProc p(QStringLiteral("SP_SF_JSDBD_REG000"));
        p.In("AD_PJH000", invoiceId).In("AD_CZY000", LoginSession.OperatorId).In("AS_CZYXM0", LoginSession.OperatorName).Messages();
        dm().ExecProcIn(unit, p);
        message = p.YHMSG0();
    });
    return message;
}

// Works in two stages: the settlement's record is read into a map, then the document is loaded,
// checked, filled and shown inside the printer switch. Each early return leaves "shown" false. A
// settlement that is not found gives an empty map and invoice id 0, and normally ends at the
// message about missing lines.
bool PrintCancelledSettlementInvoice(qint64 settlementNo) {
    const TLoadedParameters& P = LoadedParameters;
    QString patientText, specialDisease;
    qint64 invoiceId = 0;
    Money total;
    QList<InvoiceItemLine> items;
    QMap<QString, QString> row;
    {
        DbQuery q(&dm().DBHis);
        // A settlement may have several invoices; the one with the lowest id is taken, and the
        // item lines below come from that same invoice. Column names are stored in upper case
        // because the lookups use upper-case keys.
        q.SetSql(QStringLiteral("select * from VW_SF_QXJSFP where JZDH00 = :JZDH00 order by PJH000 limit 1"));
        q.Bind(QStringLiteral("JZDH00"), settlementNo);
        q.Open();
        if (!q.IsEmpty())
            for (int i = 0; i < q.FieldCount(); ++i) row.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
        q.Close();
        patientText = row.value(QStringLiteral("BRID00"));
        invoiceId = row.value(QStringLiteral("PJH000")).toLongLong();
        specialDisease = row.value(QStringLiteral("TSBZMC"));
        // The parameter holds either the word "角", which stands for one decimal, or a number mask
        // that is used as it is. The rounded total goes into the amount in words; the figure
        // beside it is formatted from the record itself with two decimals.
        const QString mask = P.XT_JEQZ00 == u"角" ? QStringLiteral("0.0") : P.XT_JEQZ00;
        total = RoundToInvoiceMask(Money::fromDbText(row.value(QStringLiteral("BRZJE0"))), mask);
    }
    bool shown = false;
    // The block writes to variables outside it by reference, and "shown" is returned straight
    // afterwards, so the work has to be finished when this call returns.
    RunSwitchedDocument(LoginIniSettings.InvoicePrinter, [&] {
        ReportDocument doc;
        if (!LoadTemplateDocument(QString::fromUtf8(kCancelledInvoiceTemplate),
                                  QStringLiteral("取消结算发票打印模板不存在，请和管理员联系！"), doc))
            return;
        // These 28 names (four fixed ones and twelve pairs) must stand on the template's first
        // page. A site's template may leave out the other memos filled below without being refused
        // here.
        QStringList needed{QStringLiteral("Memo1"), QStringLiteral("MemoTSBZ"), QStringLiteral("MemoYJJYE"),
                           QStringLiteral("qrlbHJDXJE")};
        for (int n = 1; n <= kCancelledSlots; ++n)
            needed << QStringLiteral("qrlbFeeItem_%1").arg(n) << QStringLiteral("qrlbFeeMoney_%1").arg(n);
        for (const QString& name : needed)
            if (doc.pages.isEmpty() || doc.textsNamed(0, name).isEmpty()) {
                ShowCaptionedBox(QStringLiteral("提示"),
                                 QStringLiteral("取消结算发票打印模板缺少对象[%1]，请和管理员联系！").arg(name), IconWarning);
                return;
            }
        {
            DbQuery q(&dm().DBHis);
            // Lines with a zero amount are left out in the query, so they use none of the twelve
            // slots. An invoice with nothing but zero lines therefore counts as having no lines
            // and is not shown.
            q.SetSql(QStringLiteral("select XMMC00, XMJE00 from SF_PJSYMX where XMJE00 <> 0 and PJH000 = :p order by XMBH00"));
            q.Bind(QStringLiteral("p"), invoiceId);
            q.Open();
            for (; !q.Eof(); q.Next())
                items << InvoiceItemLine{DeskText(q, "XMMC00"), DeskMoney(q, "XMJE00")};
            q.Close();
        }
        if (items.isEmpty()) {
            ShowCaptionedBox(QStringLiteral("发票显示"), QStringLiteral("系统无法找到该发票对应的项目的信息!"), IconQuestion);
            return;
        }
        // Formats one money column of the record with two decimals. The key must be in upper case,
        // as the map's keys are.
        auto yuan = [&](const char* c) { return Money::fromDbText(row.value(QString::fromLatin1(c))).format(QStringLiteral("0.00")); };
        // Keys are the template's object names. The amount in words takes the absolute total and
        // puts "负" in front itself, so a total of -12.30 reads as "负" and the words for 12.30. The
        // account balance stays blank when the record has none, where a formatted zero would claim
        // an empty account.
        QMap<QString, QString> memos{
            {QStringLiteral("Memo1"), LoginSession.HospitalName + QStringLiteral("取消结算发票")},
            {QStringLiteral("MemoYJJYE"), QStringLiteral("预交金账户余额:") + GetPrepayBalance(patientText)},
            {QStringLiteral("qrlbHJDXJE"), QStringLiteral("负") + MoneyToChinese(total.abs())},
            {QStringLiteral("MemoQYXX"), row.value(QStringLiteral("QYXX00"))},
            {QStringLiteral("MemoXM"), row.value(QStringLiteral("BRXM00"))},
            {QStringLiteral("MemoLSH"), row.value(QStringLiteral("PJH000"))},
            {QStringLiteral("MemoMZH"), row.value(QStringLiteral("GHH000"))},
            {QStringLiteral("MemoBXH"), row.value(QStringLiteral("YBID00"))},
            {QStringLiteral("Memo4"), row.value(QStringLiteral("FPBH00"))},
            {QStringLiteral("Memo17"), FormatYYYYMMDDText(GetServerDateText(QStringLiteral("YYYYMMDD")))},
            {QStringLiteral("MemoZHZF"), yuan("GRZHZF")},
            {QStringLiteral("MemoTCJJZF"), yuan("TCJJZF")},
            {QStringLiteral("MemoZF"), yuan("ZFJE00")},
            {QStringLiteral("qrlbXJJE"), yuan("XJFKJE")},
            {QStringLiteral("qrlbZZJE"), yuan("ZZFKJE")},
            {QStringLiteral("qrlbHJJE"), yuan("BRZJE0")},
            {QStringLiteral("MemoICYE"), row.value(QStringLiteral("YBZHYE")).isEmpty() ? QString() : yuan("YBZHYE")},
            {QStringLiteral("MemoCZY"), row.value(QStringLiteral("CZYXM0"))},
            {QStringLiteral("MemoJSRQ"), FormatYYYYMMDDText(row.value(QStringLiteral("JZRQ00")))},
        };
        // Written just when there is a special disease, so that its label does not stand alone on
        // the invoice.
        if (!specialDisease.trimmed().isEmpty()) memos[QStringLiteral("MemoTSBZ")] = QStringLiteral("特殊病种:") + specialDisease;
        // twelve slots; a thirteenth line and after go together into the last as "其他"
        const QList<InvoiceItemLine> fitted = FitInvoiceItems(items, kCancelledSlots);
        // The list counts from 0 and the template's slots from 1: fitted[0] goes to qrlbFeeItem_1
        // and qrlbFeeMoney_1.
        for (int n = 0; n < fitted.size(); ++n) {
            memos[QStringLiteral("qrlbFeeItem_%1").arg(n + 1)] = fitted[n].name;
            memos[QStringLiteral("qrlbFeeMoney_%1").arg(n + 1)] = fitted[n].amount.format(QStringLiteral("0.00"));
        }
        // always previewed: the cashier prints from the preview
        shown = OutputTemplateDocument(std::move(doc), QStringLiteral("N"), memos) != TemplateOutput::Nothing;
    });
    return shown;
}

// Builds the page in code, in millimetres. Fixed labels carry their caption here; objects with an
// empty caption are the places PrintCancelledSettlementInvoice fills by name, so renaming one
// breaks the printing or its check for required objects.
ReportDocument CancelledSettlementInvoiceDefaultTemplate() {
    ReportDocument doc;
    doc.title = QStringLiteral("取消结算发票打印");
    ReportPage page;
    page.widthMm = 210;
    page.heightMm = 150;
    // positions from the top-left corner of the printable area (margins left 10, top 12)
    const double ox = 10, oy = 12;
    // Adds a text 5 mm high at a place counted from the printable area. The margins are added
    // here, so left 2 and top 1 become 12 and 13 on the paper. Passing page coordinates would
    // count the margins twice.
    auto text = [&](const QString& name, double left, double top, double width, const QString& caption, double pt = 10.5,
                    bool bold = false, int align = Qt::AlignLeft | Qt::AlignVCenter) {
        ReportOp op = TemplateTextOp(name, QRectF(ox + left, oy + top, width, 5), caption, pt, bold);
        op.align = align;
        page.ops << op;
    };
    auto line = [&](double x1, double y1, double x2, double y2) {
        ReportOp op;
        op.kind = ReportOp::Line;
        // The rectangle carries the two end points of the line, so a level line has no height and
        // an upright one no width.
        op.rect = QRectF(QPointF(ox + x1, oy + y1), QPointF(ox + x2, oy + y2));
        op.penMm = 0.3;
        page.ops << op;
    };
    text(QStringLiteral("MemoQYXX"), 2, 1, 70, QString(), 14, true);
    text(QStringLiteral("Memo1"), 47, 10, 90, QString(), 14, true, Qt::AlignCenter);
    text(QStringLiteral("MemoTSBZ"), 138, 10, 50, QString());
    text(QStringLiteral("Memo5"), 13.4, 21, 16.6, QStringLiteral("姓    名："), 9);
    text(QStringLiteral("Memo6"), 13.4, 26, 16.6, QStringLiteral("流水号："), 9);
    text(QStringLiteral("Memo7"), 73.4, 20, 16, QStringLiteral("门诊号："));
    text(QStringLiteral("Memo8"), 73.4, 26, 16, QStringLiteral("保险号："));
    text(QStringLiteral("MemoXM"), 30, 21, 40, QString());
    text(QStringLiteral("MemoLSH"), 30, 27, 40, QString());
    text(QStringLiteral("MemoMZH"), 89, 20, 50, QString());
    text(QStringLiteral("MemoBXH"), 89, 26, 50, QString());
    text(QStringLiteral("Memo4"), 143, 20, 40, QString());
    text(QStringLiteral("Memo17"), 143, 26, 40, QString());
    ReportOp frame;
    frame.kind = ReportOp::Rect;
    // The frame runs from 12.4 to 179.4 across and from 34.1 to 111.1 down. The rule at 101.1
    // further on cuts off the lowest 10 mm for the total, and the upright rules stop there.
    frame.rect = QRectF(ox + 12.4, oy + 34.1, 167, 77);
    frame.penMm = 0.3;
    page.ops << frame;
    line(12.4, 40.1, 179.4, 40.1);
    line(38.4, 34.1, 38.4, 101.1);
    line(66.4, 34.1, 66.4, 101.1);
    line(93.4, 34.1, 93.4, 40.1);
    line(93.4, 40.1, 93.4, 101.1);
    line(120.4, 34.1, 120.4, 101.1);
    text(QStringLiteral("Memo9"), 17.4, 35.1, 20, QStringLiteral("项      目"));
    text(QStringLiteral("Memo10"), 44.4, 35.1, 20, QStringLiteral("金      额"));
    text(QStringLiteral("Memo11"), 71.4, 35.1, 20, QStringLiteral("项      目"));
    text(QStringLiteral("Memo12"), 99.4, 35.1, 20, QStringLiteral("金      额"));
    text(QStringLiteral("Memo13"), 121.4, 35.1, 57, QStringLiteral("备                   注"), 10.5, false, Qt::AlignCenter);
    // Each column has its own row positions, which differ by up to 0.3 mm. One pass of the loop
    // sets a row of both: n = 0 places slots 1 and 7, n = 5 places slots 6 and 12.
    const double tops1[] = {42.0, 47.0, 52.1, 57.0, 61.8, 66.6}, tops2[] = {42.0, 47.1, 51.8, 56.8, 61.6, 66.3};
    for (int n = 0; n < 6; ++n) {
        text(QStringLiteral("qrlbFeeItem_%1").arg(n + 1), 16.6, tops1[n], 21, QString());
        text(QStringLiteral("qrlbFeeMoney_%1").arg(n + 1), 42.6, tops1[n], 17.6, QString(), 10.5, false,
             Qt::AlignRight | Qt::AlignVCenter);
        text(QStringLiteral("qrlbFeeItem_%1").arg(n + 7), 72.8, tops2[n], 20, QString());
        text(QStringLiteral("qrlbFeeMoney_%1").arg(n + 7), 97.8, tops2[n], 17.6, QString(), 10.5, false,
             Qt::AlignRight | Qt::AlignVCenter);
    }
    // Left edge and width add up to 148, where the amounts of this block begin (122.4 + 25.6). A
    // wider label would run into its amount.
    text(QStringLiteral("Memo14"), 122.4, 45.1, 25.6, QStringLiteral("个人账户支付 ："), 8.5);
    text(QStringLiteral("Memo15"), 122.4, 55.1, 25.6, QStringLiteral("统筹基金支付 ："), 8.5);
    // its blanks make it the widest label: smaller, so that "付 ：" stands before the amount at 148
    text(QStringLiteral("Memo16"), 123.4, 65.1, 24.6, QStringLiteral("自              付 ："), 6.5);
    text(QStringLiteral("Memo18"), 123.4, 82.1, 22, QStringLiteral("付款方式 ："));
    text(QStringLiteral("MemoZHZF"), 148, 45, 30, QString());
    text(QStringLiteral("MemoTCJJZF"), 148, 55, 30, QString());
    text(QStringLiteral("MemoZF"), 148, 65, 30, QString());
    line(120.4, 77.1, 179.4, 77.1);
    text(QStringLiteral("Memo19"), 146.4, 82.1, 14, QStringLiteral("现金 ："));
    text(QStringLiteral("qrlbXJJE"), 160.8, 82.0, 18, QString());
    text(QStringLiteral("Memo20"), 146.4, 92.1, 14, QStringLiteral("转账 ："));
    text(QStringLiteral("qrlbZZJE"), 160.8, 92.2, 18, QString());
    line(12.4, 101.1, 179.4, 101.1);
    text(QStringLiteral("Memo21"), 13.4, 104.1, 38, QStringLiteral("合计人民币（大写）："));
    text(QStringLiteral("qrlbHJDXJE"), 50.9, 104.2, 80, QString());
    text(QStringLiteral("Memo22"), 133.2, 104.2, 6, QStringLiteral("￥"));
    text(QStringLiteral("qrlbHJJE"), 139.7, 104.2, 38, QString());
    text(QStringLiteral("qrlbYBZHYE"), 13.2, 113.4, 60, QStringLiteral("医疗单位收费章：医保账户余额："));
    text(QStringLiteral("MemoICYE"), 73, 113, 40, QString());
    text(QStringLiteral("qrlbSFY"), 134.4, 113.7, 16, QStringLiteral("收费员："));
    text(QStringLiteral("MemoCZY"), 150, 113.7, 30, QString());
    text(QStringLiteral("qrlbZHYE00"), 13.1, 120.7, 45, QStringLiteral("(未经收费单位盖章无效)"));
    text(QStringLiteral("MemoYJJYE"), 58, 120, 60, QString());
    text(QStringLiteral("Memo2"), 123, 120, 29, QStringLiteral("取消结算日期："), 10.5, false, Qt::AlignRight | Qt::AlignVCenter);
    text(QStringLiteral("MemoJSRQ"), 152, 120, 30, QString());
    // The page is copied into the document, so it has to come after the last drawing call;
    // anything added to "page" later would be lost.
    doc.pages << page;
    return doc;
}
