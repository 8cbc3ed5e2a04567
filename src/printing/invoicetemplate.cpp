/*
 * Previews or prints one outpatient invoice through a template file whose texts are found by memo
 * name. The template is loaded and checked first; then FillInvoiceForm fills an old-layout
 * InvoiceForm, its texts are copied into a map keyed by memo name, and some entries are replaced
 * with values read straight from the database. Last, the map is written over the loaded document,
 * which goes to the preview or the printer. WriteDefaultInvoiceTemplate builds a template from the
 * same form and the same name lists, so the names must stay alike in the form, the lists and the
 * template files.
 */
#include "printing/invoicetemplate.h"

#include "foundation/db/datamodule.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/invoiceforms.h"
#include "printing/invoicelayouts.h"
#include "printing/printframe.h"
#include "printing/reportpreview.h"

#include <QFileInfo>
#include <QSet>

extern QStringList SiteChoosesInvoiceTemplate;

namespace {

const QString kDefaultInvoiceTemplate = QStringLiteral("省财政厅门诊发票.fr3");

QString TemplateMoney(const DbQuery& q, const char* name) {
    return Money::fromDbText(q.FieldByName(QString::fromLatin1(name)).AsString()).toString(2);
}

}  // namespace

// Names a template must carry: PrintInvoiceFastReport refuses a file that lacks one of them.
// Adding a name here therefore shuts out existing templates until they have it too.
QStringList InvoiceTemplateMemos() {
    QStringList m = {"qrlbFPXH00", "qrlbFPH",    "qrlbName",   "qrlbGHH",    "qrlbBD",     "qrlbickje",  "qrlbTSBZ00",
                     "QRLabel25",  "QRFYCK00",   "qrlbSFY",    "qrlbGRZH",   "qrlbTCZF",   "qrlbGRZF",   "qrlbXJJE",
                     "qrlbSBTCJJ", "qrlbSBZFE0", "qrlbBJZFE0", "qrlbYBZHYE", "qrlbZHYE00", "qrlbHJDXJE", "qrlbHJJE",
                     "QRLjzsj00",  "qrlbFYRQ00", "QRLBRFB",    "qrlbJECSTS", "qrlbYHJE00"};
    // The slots count from 1 to 12; the limit given to FitInvoiceItems and the loop that fills the
    // slots must change together with this one.
    for (int k = 1; k <= 12; ++k) m << QStringLiteral("qrlbFeeItem_%1").arg(k) << QStringLiteral("qrlbFeeMoney_%1").arg(k);
    return m;
}

// Filled where a template has them, but their absence does not stop the invoice.
QStringList OptionalInvoiceTemplateMemos() { return {"MemoCZRQ00", "MemoCZYXM0", "qrlbYear", "qrlbY", "qrlbR"}; }

// Each memo's own name serves as its placeholder text; printing replaces it by a value or by
// nothing. Returns whether the file was saved.
bool WriteDefaultInvoiceTemplate(const QString& fileName) {
    InvoiceForm form(InvoiceFormKind::PreviewOld);
    ReportBand* band = form.QuickRep1.band(QStringLiteral("QRBand1"));
    // memos the invoice forms lack, placed where the template shows them
    band->add(ReportItem::MakeLabel(QStringLiteral("qrlbJECSTS"), QRectF(1.6, 77.5, 30, 3.7), QString()));
    band->add(ReportItem::MakeLabel(QStringLiteral("qrlbYHJE00"), QRectF(60, 77.5, 30, 3.7), QString()));
    band->add(ReportItem::MakeLabel(QStringLiteral("MemoCZRQ00"), QRectF(122.8, 0.8, 30, 3.7), QString()));
    band->add(ReportItem::MakeLabel(QStringLiteral("MemoCZYXM0"), QRectF(150, 71.4, 20, 3.7), QString()));
    // every memo carries its name, so the prepared page holds a text of each
    for (const QString& name : InvoiceTemplateMemos() + OptionalInvoiceTemplateMemos()) {
        if (ReportItem* it = form.QuickRep1.item(name)) {
            it->text = name;
            it->visible = true;
            it->autoSize = true;  // the value may be longer than the design box
        }
    }
    form.QuickRep1.title = QStringLiteral("门诊发票");
    return form.render().save(fileName);
}

bool SelectInvoiceTemplate(const QString& prompt, QString& choice) { return ShowSelectButton(prompt, choice); }

void PrintInvoiceFastReport(const QString& serialText, bool preview, qint64 invoiceId) {
    // 1. the template
    QString fileName = kDefaultInvoiceTemplate;
    // Only the listed sites are asked for a format, going by the database's hospital id; elsewhere
    // the default template is used. Cancelling or an empty choice ends without printing.
    if (!LoginSession.ServerHospitalId.isEmpty() && SiteChoosesInvoiceTemplate.contains(LoginSession.ServerHospitalId)) {
        QString choice;
        if (!SelectInvoiceTemplate(QStringLiteral("请选择门诊发票格式:"), choice) || choice.isEmpty()) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("未选择发票格式！"), IconQuestion);
            return;
        }
        // The button's shortcut mark is cut off before the name is built: "甲(&A)" gives
        // "甲门诊发票.fr3". A choice without "(&" is used whole.
        const qsizetype cut = choice.indexOf(QLatin1String("(&"));
        fileName = (cut >= 0 ? choice.left(cut) : choice) + QStringLiteral("门诊发票.fr3");
    }
    // Only the last path component is looked up, so the file is searched for in the template
    // folder whatever the choice held.
    const QString path = FindFileNoCase(PrintTemplateFolder(), QFileInfo(fileName).fileName());
    ReportDocument doc;
    // A document without pages is refused here because the first page is read directly below.
    if (!QFileInfo(path).isFile() || !doc.load(path) || doc.pages.isEmpty()) {
        ShowTypedBox(fileName + QStringLiteral(" 打印模板不存在，请和管理员联系！"), IconNone);
        return;
    }
    // Only the first page counts for the check, although values are later written on every page: a
    // required memo found only on a later page is reported missing.
    QSet<QString> present;
    for (const ReportOp& op : doc.pages[0].ops) present.insert(op.name);
    QStringList missing;
    // The names are collected before the box is shown, so one message lists every gap in the
    // template.
    for (const QString& m : InvoiceTemplateMemos())
        if (!present.contains(m)) missing << m;
    if (!missing.isEmpty()) {
        ShowTypedBox(fileName + QStringLiteral(" 打印模板缺少以下项目：") + missing.join(QStringLiteral("、")), IconNone);
        return;
    }
    // the memos take the old full layout's values (one vocabulary), then the template's own ones
    InvoiceForm form(InvoiceFormKind::PreviewOld);
    // Has to run before the texts are copied; on false the filler has already told the user why.
    if (!FillInvoiceForm(form, serialText, QString(), invoiceId)) return;
    QMap<QString, QString> memos;
    // Every listed name gets an entry, empty when the form lacks the item or hides it. That empty
    // entry is what later wipes the template's placeholder text.
    for (const QString& m : InvoiceTemplateMemos() + OptionalInvoiceTemplateMemos()) {
        const ReportItem* it = form.QuickRep1.item(m);
        memos.insert(m, it && it->visible ? it->text : QString());
    }
    memos[QStringLiteral("qrlbFPH")] = QString::number(invoiceId);
    // The row stays open down to the close below, as TemplateMoney and the fund lines read from
    // it; the settlement number is copied out beforehand for the reduction query.
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select * from vw_sf_fp0000 where PJH000 = :p"));
    q.Bind(QStringLiteral("p"), invoiceId);
    q.Open();
    const QString jzrq = q.FieldByName(QStringLiteral("JZRQ00")).AsString();
    memos[QStringLiteral("MemoCZRQ00")] = jzrq.left(4) + QStringLiteral("年") + jzrq.mid(4, 2) + QStringLiteral("月") +
                                          jzrq.mid(6, 2) + QStringLiteral("日");
    memos[QStringLiteral("MemoCZYXM0")] = LoginSession.OperatorName;
    // the template's date captions take the wide colon
    QString& dates = memos[QStringLiteral("qrlbFYRQ00")];
    // Swaps just the one character after the caption, so "费用日期:" becomes "费用日期：" and colons
    // further on, as in a time, stay as they are.
    for (const QString& caption : {QStringLiteral("费用日期"), QStringLiteral("结算日期")})
        if (dates.startsWith(caption + u':')) dates.replace(caption.size(), 1, QStringLiteral("："));
    // Decided by the text the filler put into qrlbBD, with blank and "0" both counting as no id.
    // Without one, the fund texts remain as the filler left them.
    const QString ybid = form.text(QStringLiteral("qrlbBD")).trimmed();
    if (!ybid.isEmpty() && ybid != u"0") {
        memos[QStringLiteral("qrlbTCZF")] = TemplateMoney(q, "TCJJZF");
        memos[QStringLiteral("qrlbSBTCJJ")].clear();
        // A zero fund empties its memo, caption included; 12.5 in SBZFE0 gives "商保基金:12.50元".
        auto line = [&](const char* col, const char* memo, const QString& caption) {
            const Money m = Money::fromDbText(q.FieldByName(QString::fromLatin1(col)).AsString());
            memos[QString::fromLatin1(memo)] = m.isZero() ? QString() : caption + m.toString(2) + QStringLiteral("元");
        };
        line("SBTCJJ", "qrlbSBTCJJ", QStringLiteral("商保基金支付:"));
        line("SBZFE0", "qrlbSBZFE0", QStringLiteral("商保基金:"));
        line("BJZFE0", "qrlbBJZFE0", QStringLiteral("保健基金:"));
    }
    const qint64 settlement = q.FieldByName(QStringLiteral("JZDH00")).AsInt64();
    // the template's cash is the self-paid text, a transfer noted after it at that site; no site
    // splits it into cash and transfer
    const Money transfer = Money::fromDbText(q.FieldByName(QStringLiteral("ZZFK00")).AsString());
    QString& cash = memos[QStringLiteral("qrlbXJJE")];
    // Replaces the filler's cash text. With 100.00 self-paid and a transfer of 30, a listed site
    // prints "100.00(转30.00)". This list is compared with LoginSession.HospitalId, unlike the two
    // others here, which use ServerHospitalId.
    cash = memos.value(QStringLiteral("qrlbGRZF"));
    if (!LoginSession.HospitalId.isEmpty() && SiteShowsTransferPayment.contains(LoginSession.HospitalId) && !transfer.isZero())
        cash += QStringLiteral("(转") + transfer.toString(2) + u')';
    q.Close();
    // every item line of the invoice in its slot; the template has no health-check summary line
    q.SetSql(QStringLiteral("select XMMC00, XMJE00 from VW_SF_PJSYMX where PJH000 = :p and XMJE00 <> 0 order by XMBH00"));
    q.Bind(QStringLiteral("p"), invoiceId);
    q.Open();
    QList<InvoiceItemLine> rows;
    for (; !q.Eof(); q.Next())
        rows << InvoiceItemLine{q.FieldByName(QStringLiteral("XMMC00")).AsString(), Money::fromDbText(q.FieldByName(QStringLiteral("XMJE00")).AsString())};
    q.Close();
    // With 14 rows, slots 1 to 11 keep their own and slot 12 shows "其他" with rows 12 to 14 summed,
    // so the slots still add up to the invoice's lines.
    const QList<InvoiceItemLine> lines = FitInvoiceItems(rows, 12);
    // Slots past the last line are emptied explicitly, otherwise the item texts copied from the
    // form would show through.
    for (int k = 1; k <= 12; ++k) {
        const bool filled = k <= lines.size();
        memos[QStringLiteral("qrlbFeeItem_%1").arg(k)] = filled ? lines[k - 1].name : QString();
        memos[QStringLiteral("qrlbFeeMoney_%1").arg(k)] = filled ? lines[k - 1].amount.toString(2) : QString();
    }
    if (!LoginSession.ServerHospitalId.isEmpty() && SiteShowsReductionTotals.contains(LoginSession.ServerHospitalId)) {
        // T is printed as the database function returns it. YH is made positive by abs and is 0
        // when no row matches; a zero leaves the filler's qrlbYHJE00 in place.
        q.SetSql(QStringLiteral("select SF_SF_GETJZSYJECSJE(:j) as T, abs(coalesce((select sum(m.HJJE00) from SF_BRFY00 f "
                                "join SF_FYMX00 m on m.DJH000 = f.DJH000 where f.JZDH00 = :j and m.JMBZ00 = '2' and m.CXBZ00 = 'Z'), 0)) "
                                "as YH from dual"));
        q.Bind(QStringLiteral("j"), settlement);
        q.Open();
        memos[QStringLiteral("qrlbJECSTS")] = q.FieldByName(QStringLiteral("T")).AsString();
        const Money yh = Money::fromDbText(q.FieldByName(QStringLiteral("YH")).AsString());
        if (!yh.isZero()) memos[QStringLiteral("qrlbYHJE00")] = QStringLiteral("优惠:") + yh.toString(2) + QStringLiteral("元");
        q.Close();
    }
    // 2. every memo empty first, then the values
    for (ReportPage& page : doc.pages)
        for (ReportOp& op : page.ops)
            if (const auto it = memos.constFind(op.name); it != memos.constEnd()) {
                // Texts whose name is not in the map, such as fixed captions, keep what the
                // template holds.
                op.text = *it;
                // the box grows with its value, from its aligned edge
                const double need = ReportTextWidthMm(op.text, op.font) + 0.5;
                // Boxes only grow, never shrink. A right-aligned box from 100 to 120 mm that needs
                // 26 mm starts at 94 and still ends at 120; any other alignment keeps its left
                // edge and extends to the right.
                if (need > op.rect.width()) {
                    if (op.align & Qt::AlignRight) op.rect.setLeft(op.rect.right() - need);
                    else op.rect.setWidth(need);
                }
            }
    // Both ways out take the same filled document, so the preview shows the values that a direct
    // print would carry.
    if (preview) {
        auto* w = new TFormRpPreview;
        w->DocumentKind = QStringLiteral("9");  // printed as previewed; no stock re-run for templates
        w->PrinterName = CurrentDefaultPrinterName();
        w->SetDocument(doc);
        w->ShowPreview();
    } else {
        PrintReportDocument(doc, QString());
    }
}
