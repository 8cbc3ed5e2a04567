/*
 * Prints the outpatient invoice by putting values into the named texts of a prepared page
 * template. SplitOrPrintProvincialInvoice chooses between one whole invoice and the split window;
 * PrintProvincialInvoiceReport loads the template, gathers the values and previews or prints. The
 * values pass through the shared record ProvincialInvoiceReportFields, which is loaded here only
 * for a first part that was not preloaded; in the other cases it must be filled before the call.
 * WriteProvincialInvoiceTemplate makes a default template from the same memo names that printing
 * looks up.
 */
#include "printing/provincialinvoice.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/paths.h"
#include "foundation/text/money.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/invoicedispatch.h"
#include "printing/printframe.h"
#include "printing/provincialreceipt.h"
#include "printing/reportform.h"
#include "printing/reportlayer.h"
#include "printing/reportpreview.h"
#include "printing/split/provincialsplitwindow.h"

#include <QFileInfo>
#include <QMap>

namespace {

QString PiS(const DbQuery& q, const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsString(); }
// Amounts are read as text and parsed into Money, so they never pass through floating point.
Money PiM(const DbQuery& q, const char* name) { return Money::fromDbText(PiS(q, name)); }
QString PiFig(Money m) { return m.toString(2); }

// Memos and the captions printed beside them on the shipped template, in millimetres.
struct TemplateMemo {
    // The key by which printing finds the text; a name changed here must change there too.
    const char* name;
    const char* caption;
    // Position of the caption, or of the value when there is none. The width is the value's alone;
    // the caption's is measured and added.
    double x, y, w;
};
// A caption stands before its value, so 年, which follows the year on paper, belongs to the month's
// entry, and 月 to the day's.
const TemplateMemo kMemos[] = {
    {"M_FPBH00", "", 145, 12, 40},     {"M_FPH000", "票据号:", 20, 12, 40}, {"M_YEAR", "", 100, 20, 12},
    {"M_MONTH", "年", 115, 20, 8},      {"M_DAY", "月", 126, 20, 8},        {"M_JSFS00", "结算方式:", 20, 28, 40},
    {"M_BRXM00", "姓名:", 20, 20, 70}, {"M_SFYKH0", "收费员:", 145, 20, 30}, {"M_jzkh00", "门诊号:", 100, 28, 50},
    {"M_YYF000", "药费:", 20, 40, 30}, {"M_ZCF000", "诊查费:", 70, 40, 30}, {"M_ZLF000", "治疗费:", 120, 40, 30},
    {"M_QTF000", "其他:", 155, 40, 25}, {"M_JEDX00", "合计(大写):", 20, 60, 100}, {"M_JEXX00", "￥", 145, 60, 35},
    {"M_YBJZ00", "医保/公医记账金额:", 20, 70, 40}, {"M_GRJF00", "个人缴费金额:", 110, 70, 55},
    {"M_YHKJS", "", 20, 78, 60},        {"M_ZFYJE0", "", 85, 78, 50},        {"M_zfxmje", "", 135, 78, 45},
    {"M_zfblje", "", 20, 84, 80},       {"M_YBZHYE", "", 110, 84, 40},       {"M_XSBFB0", "", 150, 84, 35},
};

// Drops the caption together with a zero amount: "0.00" gives an empty text, "12.50" gives the
// caption followed by 12.50.
QString PiNoteIfNotZero(const QString& caption, const QString& value) {
    return Money::parse(value).isZero() ? QString() : caption + value;
}

}  // namespace

QString ProvincialInvoiceTemplateName() { return QStringLiteral("Quellmoor门诊发票.fr3"); }

// Lays out the default template as a form and saves its rendered pages; the result tells whether
// the save succeeded.
bool WriteProvincialInvoiceTemplate(const QString& fileName) {
    ReportForm form;
    form.title = QStringLiteral("广东省医疗收费专用收据（门诊）");
    form.pageWidthMm = 210;
    form.pageHeightMm = 105;
    ReportBand& band = form.addBand(ReportBand::Title, 100, QStringLiteral("QRBand1"));
    ReportFontSpec titleFont;
    titleFont.pointSize = 14;
    titleFont.bold = true;
    band.add(ReportItem::MakeLabel(QStringLiteral("QRLabelTitle"), QRectF(55, 2, 100, 7),
                                   QStringLiteral("广东省医疗收费专用收据（门诊）"), titleFont, Qt::AlignCenter));
    band.add(ReportItem::MakeFrame(QStringLiteral("QRShapeFrame"), QRectF(15, 35, 170, 55)));
    // The sign after the day has no value behind it to carry it as a caption, so it is added on
    // its own.
    band.add(ReportItem::MakeLabel(QStringLiteral("Cap_DayEnd"), QRectF(136, 20, 6, 5), QStringLiteral("日")));
    for (const TemplateMemo& m : kMemos) {
        const QString caption = QString::fromUtf8(m.caption);
        // The value starts 1 mm after the measured end of its caption, or at x itself when there
        // is no caption.
        const double cw = caption.isEmpty() ? 0 : ReportTextWidthMm(caption, ReportFontSpec{}) + 1;
        if (!caption.isEmpty())
            band.add(ReportItem::MakeLabel(QStringLiteral("Cap_") + QString::fromLatin1(m.name), QRectF(m.x, m.y, cw, 5),
                                           caption));
        // every memo carries its name, so the prepared page holds a text of each
        band.add(ReportItem::MakeLabel(QString::fromLatin1(m.name), QRectF(m.x + cw, m.y, m.w, 5),
                                       QString::fromLatin1(m.name)));
    }
    return RenderReport(form).save(fileName);
}

// Fills the shared record from the invoice's row and its item lines. The arguments are copies, so
// the clearing below cannot blank one that the caller took from the record itself. S_ and P are
// bound as numbers, and text that is not a number becomes 0.
void LoadProvincialInvoiceReportFields(QString S_, QString P, QString B, QString R, QString T) {
    ClearProvincialInvoiceReportFields();
    TProvincialInvoiceReportFields& t = ProvincialInvoiceReportFields;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select * from vw_sf_fp0000_GZ where JZDH00 = :s and PJH000 = :p"));
    q.Bind(QStringLiteral("s"), S_.trimmed().toLongLong());
    q.Bind(QStringLiteral("p"), P.trimmed().toLongLong());
    q.Open();
    const QString gfzh = PiS(q, "BRGFZH").trimmed();
    t.PatientName = PiS(q, "BRXM00");
    // An empty number and "0" both mean that there is none, and the name is then printed alone.
    if (!gfzh.isEmpty() && gfzh != u"0") t.PatientName += QStringLiteral("    (公费证号:") + PiS(q, "BRGFZH") + u')';
    t.PatientIdText = PiS(q, "BRID00");
    t.RecordNo = PiS(q, "BRBLH0");
    t.InvoiceIdText = PiS(q, "PJH000");
    t.SettlementNoText = PiS(q, "JZDH00");
    // Any R other than "N" takes the serial from T instead of from the stored row.
    t.Serial = R != u"N" ? T : PiS(q, "FPBH00");
    t.IssueDate = PiS(q, "FPDYRQ");
    t.CardNo = PiS(q, "XKH000");
    t.Cashier = PiS(q, "CZYXM0");
    t.MedicineFee = PiFig(PiM(q, "YYF000"));
    t.ConsultationFee = PiFig(PiM(q, "ZCF000"));
    t.TreatmentFee = PiFig(PiM(q, "ZLF000"));
    t.OtherFee = PiFig(PiM(q, "QTF000"));
    t.Total = PiFig(PiM(q, "XJFKJE"));
    t.Booked = PiFig(PiM(q, "JZJE00"));
    t.SelfPay = PiFig(PiM(q, "ZFJE00"));
    t.AccountCategoryName = PiS(q, "JFLBMC");
    t.PaymentMethod = PiS(q, "FKFS00");
    q.Close();
    Q_UNUSED(B);
    t.BankCardAmount = PiFig(SettlementBankCardAmount(S_.trimmed().toLongLong()));

    // Lines of the same item and ratio are summed first, then each sum is multiplied by its ratio:
    // 100.00 at 0.3 adds 30 to the self-paid part and 100 to the base. An item whose name contains
    // 药 counts as a drug, any other as an item.
    q.SetSql(QStringLiteral("select ZFBL00, XMBH00, XMMC00, sum(coalesce(XMJE00, 0)) as XMJE00 from SF_PJSYMX"
                            " where PJH000 = :p group by ZFBL00, XMBH00, XMMC00"));
    q.Bind(QStringLiteral("p"), P.trimmed().toLongLong());
    q.Open();
    Money base, drugs, items;
    for (; !q.Eof(); q.Next()) {
        const Money a = PiM(q, "XMJE00");
        base += a;
        (PiS(q, "XMMC00").contains(u'药') ? drugs : items) += a.times(Quantity::parse(PiS(q, "ZFBL00")), 4);
    }
    q.Close();
    t.RatioBase = base;
    // Rounding waits until everything is added: two shares of 0.004 make 0.008 and give 0.01,
    // while rounding each one first would give 0.00. The total adds the two rounded parts, so it
    // agrees with the figures printed for them.
    const Money d = drugs.rounded(2, RoundMode::HalfAway), i = items.rounded(2, RoundMode::HalfAway);
    t.SelfPayDrugs = PiFig(d);
    t.SelfPayItems = PiFig(i);
    t.SelfPayTotal = PiFig(d + i);
    t.RatioText = SelfPayRatioText(d + i, base);
}

void PrintProvincialInvoiceReport(const QString& S_, const QString& P, const QString& B, const QString& F, int n,
                                  const QString& L, const QString& R, const QString& T) {
    RunSwitchedDocument(InvoicePrinterName(), [&] {
        const QString path = FindFileNoCase(PrintTemplateFolder(), ProvincialInvoiceTemplateName());
        ReportDocument doc;
        // A file that is absent, unreadable or without pages is reported the same way. The return
        // leaves only the body, so the start-up printer is still put back.
        if (!QFileInfo(path).isFile() || !doc.load(path) || doc.pages.isEmpty()) {
            ShowTypedBox(ProvincialInvoiceTemplateName() + QStringLiteral(" 打印模板不存在，请和管理员联系！"), IconNone);
            return;
        }
        // A reference, so the values loaded a few lines below are seen through it.
        const TProvincialInvoiceReportFields& t = ProvincialInvoiceReportFields;
        QMap<QString, QString> memos;
        const bool preloaded = L != u"N";
        // Parts after the first (n above 1) and preloaded calls use the record as it stands;
        // loading here would overwrite what was put there for them.
        if (!preloaded && n <= 1) LoadProvincialInvoiceReportFields(S_, P, B, R, T);
        memos["M_FPBH00"] = QStringLiteral("NO:") + t.Serial;
        memos["M_BRXM00"] = t.PatientName;
        memos["M_YBJZ00"] = t.Booked;
        memos["M_YYF000"] = t.MedicineFee;
        memos["M_ZCF000"] = t.ConsultationFee;
        memos["M_ZLF000"] = t.TreatmentFee;
        memos["M_QTF000"] = t.OtherFee;
        memos["M_ZFYJE0"] = PiNoteIfNotZero(QStringLiteral("其中自费药: "), t.SelfPayDrugs);
        memos["M_zfxmje"] = PiNoteIfNotZero(QStringLiteral("其中自费项目: "), t.SelfPayItems);
        memos["M_zfblje"] = Money::parse(t.SelfPayTotal).isZero() ? QString() : t.RatioText + u' ' + t.SelfPayTotal;
        const bool dates = !preloaded;
        // The date is cut by position: four characters of year, two of month, two of day.
        // Preloaded invoices leave all three empty.
        memos["M_YEAR"] = dates ? t.IssueDate.mid(0, 4) : QString();
        memos["M_MONTH"] = dates ? t.IssueDate.mid(4, 2) : QString();
        memos["M_DAY"] = dates ? t.IssueDate.mid(6, 2) : QString();
        // A preloaded invoice prints S_ as given and takes the bank card note from the receipt's
        // shared record.
        if (preloaded) {
            memos["M_FPH000"] = S_;
            memos["M_JSFS00"] = QString();
            memos["M_SFYKH0"] = t.CardNo;
            memos["M_jzkh00"] = t.RecordNo;
            memos["M_GRJF00"] = t.SelfPay + u' ' + ProvincialReceiptFields.BankCardNote;
            memos["M_JEXX00"] = t.Total;
            memos["M_JEDX00"] = MoneyToChinese(Money::parse(t.Total));
            memos["M_YHKJS"] = QString();
            memos["M_YBZHYE"] = QString();
            memos["M_XSBFB0"] = QString();
        } else {
            memos["M_GRJF00"] = t.SelfPay;
            // A later part prints the amounts prepared for it in the record; the first derives
            // both from the total.
            memos["M_JEXX00"] = n > 1 ? t.AmountInFigures : t.Total;
            memos["M_JEDX00"] = n > 1 ? t.AmountInWords : MoneyToChinese(Money::parse(t.Total));
            memos["M_YHKJS"] = PiNoteIfNotZero(QStringLiteral("其中银行卡: "), t.BankCardAmount);
        }
        // Fills the texts by name on every page. A text without a value is cleared only if it
        // still shows its own name, as memos of the default template do, so fixed wording in a
        // template stays.
        for (ReportPage& page : doc.pages)
            for (ReportOp& op : page.ops)
                if (const auto it = memos.constFind(op.name); it != memos.constEnd()) op.text = *it;
                else if (op.text == op.name) op.text.clear();  // a placeholder, not the template's own text
        if (F == u"N") {
            auto* w = new TFormRpPreview;
            w->DocumentKind = QStringLiteral("9");  // printed as previewed
            // Read while the switch is in force, so the preview gets the invoice printer and not
            // the start-up default.
            w->PrinterName = CurrentDefaultPrinterName();
            w->SetDocument(doc);
            w->ShowPreview();
        } else {
            // The empty name means the current default, which is the invoice printer inside this
            // body.
            PrintReportDocument(doc, QString());
        }
    });
}

void SplitOrPrintProvincialInvoice(const QString& S_, const QString& P, const QString& B, const QString& F,
                                   const QString& R, const QString& T) {
    // Only "Y" brings the question, and answering no prints one whole invoice with freshly loaded
    // values. Any other F opens the split window without asking.
    if (F == u"Y" && !AskYesNoDefaultNo(QStringLiteral("   您是否要拆分发票！"), QStringLiteral("提示框"))) {
        PrintProvincialInvoiceReport(S_, P, B, F, 1, QStringLiteral("N"), R, T);
        return;
    }
    ShowProvincialSplitWindow(S_, P, B, R, T);
}
