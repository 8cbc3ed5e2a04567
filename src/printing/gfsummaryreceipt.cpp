/*
 * Loads one stored summary settlement from the database and lays it out as a one-page invoice
 * receipt. Data runs one way: LoadGfSummaryReceipt fills a plain struct, the form's constructor
 * draws the paper with named labels, Fill writes the struct's texts into those labels, and Preview
 * hands the form to the shared preview. The label names are the only link between the constructor
 * and Fill, so both must spell them alike. PrintGfSummaryReceipt runs the steps in that order and
 * stops when the summary is not found.
 */
#include "printing/gfsummaryreceipt.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "printing/reportform.h"

namespace {

// Two item columns of six rows. The constructor also works with the six directly (table height,
// pair and row of a slot), so changing this number alone breaks the layout.
constexpr int kReceiptSlots = 12;

// Zero and negative settings count as not set, so a margin of 0 cannot be configured: SF_FPTOP = 0
// gives 10 mm.
double orDefault(double v, double def) { return v > 0 ? v : def; }

QString money2(Money m) { return m.format(QStringLiteral("0.00")); }

}  // namespace

// The receipt is reset first, so nothing of an earlier load survives. The return value depends on
// the heading row alone; a summary without item lines still counts as found.
bool LoadGfSummaryReceipt(qint64 summaryNo, TGfSummaryReceipt& r) {
    bool found = false;
    r = TGfSummaryReceipt();
    {
        // on the main session: the summary was committed there a moment ago, a query server may lag
        DbQuery q(&dm().DBHis);
        // The unit is an inner join: a summary whose unit has no row in BM_TYDWB0 is reported as
        // not found. The operator is a left join, so a missing operator only leaves the name
        // empty. The fields are read below by position, so the order of this select list must stay
        // in step with them.
        q.SetSql(QStringLiteral("select j.TYJZDH, d.DWMC00, j.HJJE00, j.ZFJE00, j.JZJE00, j.GFJE00, j.FYQSRQ, j.FYZZRQ, y.ZWXM00"
                                "  from SF_TYBRJZ j join BM_TYDWB0 d on d.DWID00 = j.TYDWID"
                                "  left join BM_YGBM00 y on y.YGBH00 = j.TYJZCZ"
                                " where j.TYJZDH = :n"));
        q.Bind(QStringLiteral("n"), summaryNo);
        q.Open();
        if (!q.IsEmpty()) {
            found = true;
            r.summaryNo = q.Field(0).AsInt64();
            r.unitName = q.Field(1).AsString().trimmed();
            r.total = Money::fromDbText(q.Field(2).AsString());
            r.selfPay = Money::fromDbText(q.Field(3).AsString());
            r.onAccount = Money::fromDbText(q.Field(4).AsString());
            r.reduction = Money::fromDbText(q.Field(5).AsString());
            r.fromDate = q.Field(6).AsString();
            r.toDate = q.Field(7).AsString();
            r.operatorName = q.Field(8).AsString().trimmed();
        }
        q.Close();
        // The same query object takes the second statement, so the parameter is bound anew. This
        // runs even when the heading was not found; callers must go by the return value, not by
        // the items.
        q.SetSql(QStringLiteral("select TYXMMC, TYXMJE from SF_TYJZMX where TYJZDH = :n order by TYXMBH"));
        q.Bind(QStringLiteral("n"), summaryNo);
        q.Open();
        for (; !q.Eof(); q.Next()) r.items << InvoiceItemLine{q.Field(0).AsString(), Money::fromDbText(q.Field(1).AsString())};
        q.Close();
    }
    // A receipt always names someone where it can: with no operator name stored, or only blanks,
    // the person logged in now stands in.
    if (found && r.operatorName.isEmpty()) r.operatorName = LoginSession.OperatorName;
    return found;
}

// Draws the whole form once, in millimetres from the top left of the printable area. Variable
// labels carry their own name, or its stem, as a caption until Fill replaces or clears it.
TfrmMZSF_MZGFBRHZJS_Print::TfrmMZSF_MZGFBRHZJS_Print() : form_(std::make_unique<ReportForm>()) {
    const TLoadedParameters& P = LoadedParameters;
    ReportForm& f = *form_;
    f.title = QStringLiteral("门诊公费病人汇总结算-打印");
    f.pageWidthMm = orDefault(P.SF_FPWidth, 179);
    f.pageHeightMm = orDefault(P.SF_FPHeigh, 97.1);
    f.marginTopMm = orDefault(P.SF_FPTOP, 10);
    f.marginLeftMm = orDefault(P.SF_FPLEFT, 10);
    f.marginRightMm = 2;
    f.marginBottomMm = 0;
    f.printIfEmpty = true;
    const double W = f.printableWidth();
    // A single title band as high as the page between its margins holds everything, 97.1 - 10 - 0
    // = 87.1 mm by default. The lowest label ends at 79.2 mm, so a lower paper setting soon leaves
    // too little room.
    ReportBand& b = f.addBand(ReportBand::Title, f.pageHeight() - f.marginTopMm - f.marginBottomMm, QStringLiteral("TitleBand1"));
    ReportFontSpec title;
    title.pointSize = 14;
    title.bold = true;
    ReportFontSpec font;
    font.pointSize = 9;
    ReportFontSpec small;
    small.pointSize = 7.5;
    ReportFontSpec data;
    data.pointSize = 10;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    auto label = [&](const char* name, double x, double y, double w, const QString& caption, const ReportFontSpec& fs,
                     int align = Qt::AlignLeft | Qt::AlignVCenter) {
        // Every label made here is 5 mm high; the item cells and the date line need other heights
        // and are built directly.
        b.add(ReportItem::MakeLabel(QLatin1String(name), QRectF(x, y, w, 5), caption, fs, align));
    };
    auto frame = [&](double x, double y, double w, double h) {
        b.add(ReportItem::MakeFrame(QStringLiteral("QRShape1"), QRectF(x, y, w, h), 0.25));
    };
    label("QRLabel1", 0, 0, W, QStringLiteral("福建省医疗机构门诊收费票据"), title, Qt::AlignCenter);
    // the heading lines: unit, serial, the date boxes
    label("QRLabel2", 0, 8, 14, QStringLiteral("单  位:"), font);
    label("qrlbDWMC00", 14, 8, 80, QStringLiteral("qrlbDWMC00"), data);
    label("QRLabel3", 100, 8, 14, QStringLiteral("流水号:"), font);
    label("qrlbTYJZDH", 114, 8, W - 114, QStringLiteral("qrlbTYJZDH"), data);
    label("qrlbMZH000", 0, 13.5, 40, QStringLiteral("门诊号:"), font);
    label("qrlbJZRQ00", 44, 13.5, 40, QStringLiteral("记帐日期:"), font);
    label("qrlbYear", 108, 13.5, 12, QStringLiteral("qrlbYear"), data, right);
    label("QRLabel4", 120, 13.5, 5, QStringLiteral("年"), font);
    label("qrlbMonth", 125, 13.5, 8, QStringLiteral("qrlbMonth"), data, right);
    label("QRLabel5", 133, 13.5, 5, QStringLiteral("月"), font);
    label("qrlbDay", 138, 13.5, 8, QStringLiteral("qrlbDay"), data, right);
    label("QRLabel6", 146, 13.5, 5, QStringLiteral("日"), font);
    // the items: two columns of six slots, the remarks beside them
    const double top = 19.5, rowH = 5.2, headH = 5.5;
    // Left edges of name, amount, name, amount and the remarks column. Each width below is the
    // difference of two neighbours, so moving an edge moves rules, headings and slots together.
    const double cols[] = {0, 32, 56, 88, 112};
    const double tableH = headH + 6 * rowH;
    frame(0, top, W, tableH);
    for (int i = 1; i < 5; ++i) b.add(ReportItem::MakeLine(QStringLiteral("QRLineV%1").arg(i), {cols[i], top}, {cols[i], top + tableH}, 0.25));
    b.add(ReportItem::MakeLine(QStringLiteral("QRLineH1"), {0, top + headH}, {cols[4], top + headH}, 0.25));
    for (int pair = 0; pair < 2; ++pair) {
        b.add(ReportItem::MakeLabel(QStringLiteral("QRLabelXM%1").arg(pair + 1), QRectF(cols[2 * pair], top, cols[2 * pair + 1] - cols[2 * pair], headH),
                                    QStringLiteral("项     目"), font, Qt::AlignCenter));
        b.add(ReportItem::MakeLabel(QStringLiteral("QRLabelJE%1").arg(pair + 1),
                                    QRectF(cols[2 * pair + 1], top, cols[2 * pair + 2] - cols[2 * pair + 1], headH),
                                    QStringLiteral("金  额"), font, Qt::AlignCenter));
    }
    // Slots fill the left column downwards, then the right one. Slot 8 gives pair 1, row 1: its
    // name starts at x = 56 + 1.5 = 57.5 and y = 19.5 + 5.5 + 5.2 = 30.2. The number is padded to
    // two digits (qrlbXMMC08), and Fill builds the same names.
    for (int n = 1; n <= kReceiptSlots; ++n) {
        const int pair = (n - 1) / 6, row = (n - 1) % 6;
        const double y = top + headH + row * rowH;
        b.add(ReportItem::MakeLabel(QStringLiteral("qrlbXMMC%1").arg(n, 2, 10, QLatin1Char('0')),
                                    QRectF(cols[2 * pair] + 1.5, y, cols[2 * pair + 1] - cols[2 * pair] - 2, rowH),
                                    QStringLiteral("qrlbXMMC"), data));
        b.add(ReportItem::MakeLabel(QStringLiteral("qrlbXMJE%1").arg(n, 2, 10, QLatin1Char('0')),
                                    QRectF(cols[2 * pair + 1] + 1, y, cols[2 * pair + 2] - cols[2 * pair + 1] - 2.5, rowH),
                                    QStringLiteral("qrlbXMJE"), data, right));
    }
    const double rx = cols[4] + 1.5, rw = W - cols[4] - 3;
    label("QRLabel7", cols[4], top, W - cols[4], QStringLiteral("备     注"), font, Qt::AlignCenter);
    b.add(ReportItem::MakeLine(QStringLiteral("QRLineH2"), {cols[4], top + headH}, {W, top + headH}, 0.25));
    const double ry = top + headH + 1;
    label("QRLabel8", rx, ry, 26, QStringLiteral("记  帐  金  额:"), font);
    label("qrlbJZJE00", rx + 26, ry, rw - 26, QStringLiteral("qrlbJZJE00"), data, right);
    label("QRLabel9", rx, ry + 5.5, 26, QStringLiteral("减  免  金  额:"), font);
    label("qrlbGFJE00", rx + 26, ry + 5.5, rw - 26, QStringLiteral("qrlbGFJE00"), data, right);
    label("QRLabel10", rx, ry + 11, 26, QStringLiteral("自  付  金  额:"), font);
    label("qrlbZFJE00", rx + 26, ry + 11, rw - 26, QStringLiteral("qrlbZFJE00"), data, right);
    // Wrapping is off so that the period from date to date stays on one line.
    b.add(ReportItem::MakeLabel(QStringLiteral("qrlbFYRQ"), QRectF(rx, ry + 17, rw, 10), QStringLiteral("qrlbFYRQ"), font)
              .withWrap(false));
    // the total, the payment line that stays blank, the stamp and the operator
    const double below = top + tableH + 1.5;
    label("QRLabel11", 0, below, 34, QStringLiteral("合计人民币(大写):"), font);
    label("qrlbDXJE00", 34, below, 84, QStringLiteral("qrlbDXJE00"), data);
    label("QRLabel12", 120, below, 5, QStringLiteral("￥"), font);
    label("qrlbHJJE00", 125, below, W - 127, QStringLiteral("qrlbHJJE00"), data);
    label("qrlbFKFS00", 0, below + 5.5, 40, QStringLiteral("付款方式:"), font);
    label("qrlbXJ0000", 44, below + 5.5, 36, QStringLiteral("现金:"), font);
    label("qrlbZZ0000", 84, below + 5.5, 36, QStringLiteral("转帐:"), font);
    label("QRLabel13", 0, below + 11, 28, QStringLiteral("医疗单位收费章:"), font);
    label("QRLabel14", 28, below + 11, 40, QStringLiteral("(未经收费单位盖章无效)"), small);
    label("QRLabel15", 100, below + 11, 14, QStringLiteral("操作员:"), font);
    label("qrlbCZYXM0", 114, below + 11, W - 114, QStringLiteral("qrlbCZYXM0"), data);
    label("QRLabel16", 0, below + 16.5, 80, QStringLiteral("注册号码 闽财(99)票字第01号"), small);
}

// Defined here and not in the header, because the unique_ptr needs the complete ReportForm to
// delete it and the header only declares that class.
TfrmMZSF_MZGFBRHZJS_Print::~TfrmMZSF_MZGFBRHZJS_Print() = default;

void TfrmMZSF_MZGFBRHZJS_Print::Fill(const TGfSummaryReceipt& r, const QDate& printDate) {
    ReportForm& f = *form_;
    // Needed before the values are set: unused slots and zero rows below are skipped, and would
    // otherwise show their placeholder captions or the texts of an earlier receipt.
    ClearDataLabels(f);
    SetDataLabel(f, QStringLiteral("qrlbDWMC00"), r.unitName);
    SetDataLabel(f, QStringLiteral("qrlbTYJZDH"), QString::number(r.summaryNo));
    SetDataLabel(f, QStringLiteral("qrlbZFJE00"), money2(r.selfPay));
    SetDataLabel(f, QStringLiteral("qrlbJZJE00"), money2(r.onAccount));
    SetDataLabel(f, QStringLiteral("qrlbGFJE00"), money2(r.reduction));
    SetDataLabel(f, QStringLiteral("qrlbFYRQ"), QStringLiteral("费用日期：") + r.fromDate + QStringLiteral("~") + r.toDate);
    SetDataLabel(f, QStringLiteral("qrlbYear"), printDate.toString(QStringLiteral("yyyy")));
    SetDataLabel(f, QStringLiteral("qrlbMonth"), printDate.toString(QStringLiteral("MM")));
    SetDataLabel(f, QStringLiteral("qrlbDay"), printDate.toString(QStringLiteral("dd")));
    // The words are built from the absolute amount and a refund is marked by the suffix, while the
    // figure beside them keeps its sign: -12.50 prints the words for 12.50 with "(退款)" and the
    // figure -12.50.
    QString words = MoneyToChinese(r.total.abs());
    if (r.total < Money()) words += QStringLiteral("(退款)");
    SetDataLabel(f, QStringLiteral("qrlbDXJE00"), words);
    SetDataLabel(f, QStringLiteral("qrlbHJJE00"), money2(r.total));
    SetDataLabel(f, QStringLiteral("qrlbCZYXM0"), r.operatorName);
    // more rows than slots: the last slot carries the rest as "其他", so the slots add up to the total
    const QList<InvoiceItemLine> fitted = FitInvoiceItems(r.items, kReceiptSlots);
    // The slot number follows the position in the fitted list, so a skipped row leaves a gap and
    // later items do not move up: amounts 5, 0, 3 fill slots 1 and 3.
    for (int n = 1; n <= static_cast<int>(fitted.size()); ++n) {
        if (fitted[n - 1].amount.isZero()) continue;  // a zero row keeps its slot empty
        SetDataLabel(f, QStringLiteral("qrlbXMMC%1").arg(n, 2, 10, QLatin1Char('0')), fitted[n - 1].name);
        SetDataLabel(f, QStringLiteral("qrlbXMJE%1").arg(n, 2, 10, QLatin1Char('0')), money2(fitted[n - 1].amount));
    }
}

// The number passed only identifies the document to the preview; the content is what Fill last
// wrote, so Fill must run first.
bool TfrmMZSF_MZGFBRHZJS_Print::Preview(qint64 summaryNo) {
    bool printed = false;
    PreviewFormPages(*form_, QStringLiteral("9"), QString::number(summaryNo), QString(), &printed);
    return printed;
}

void PrintGfSummaryReceipt(qint64 summaryNo) {
    TGfSummaryReceipt r;
    if (!LoadGfSummaryReceipt(summaryNo, r)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统找不到流水号为%1的汇总结算!").arg(summaryNo), IconWarning);
        return;
    }
    TfrmMZSF_MZGFBRHZJS_Print print;
    // The date boxes take the day of printing from the application clock, not a date stored with
    // the summary. Whether the receipt was really printed is not passed on to the caller.
    print.Fill(r, AppClock::now().date());
    print.Preview(summaryNo);
}
