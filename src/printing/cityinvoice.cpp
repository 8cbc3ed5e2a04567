/*
 * Fills a city invoice form for one settlement and then prints or previews it. FillCityInvoiceForm
 * does the work: it sizes and clears the form, picks one invoice row, writes the payment figures,
 * adds fee amounts up per item group and ends with the detail memo. The order matters, since the
 * insurance id label decides which amounts are shown before a later query may overwrite it. The
 * final total also goes to the global InvoiceTotalAmount. The print and preview entries differ in
 * the form kind they build and stop without output when filling returns false.
 */
#include "printing/cityinvoice.h"

#include "accounts/accounthelpers.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "printing/invoiceforms.h"
#include "printing/invoicelayouts.h"
#include "printing/printframe.h"

#include <QDateTime>

namespace {

QString CiS(const DbQuery& q, const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsString(); }
// Amounts are read as database text and turned into Money from that, so they don't pass through a
// floating-point value here.
Money CiM(const DbQuery& q, const char* name) { return Money::fromDbText(CiS(q, name)); }
QString CiFig(Money m) { return m.toString(2); }
// Formats the amount with the mask and parses the result back, so that later figures, the amount
// in words included, start from the value the mask prints. An empty mask counts as "0.00".
Money CiToMask(Money m, const QString& mask) {
    return Money::parse(m.format(mask.isEmpty() ? QStringLiteral("0.00") : mask));
}
// Pads on the left but doesn't cut: a text longer than the width stays whole and pushes the
// following columns right. "12345678.90" in a width of 8 keeps its 11 characters.
QString CiRightIn(const QString& t, int width) { return t.rightJustified(width, u' ', false); }
const QString CiSys = QStringLiteral("系统提示");

}  // namespace

// Maps an item group to the label that shows its amount. An empty result makes the caller add the
// amount to its sum of other groups instead of writing a cell.
QString CityInvoiceGroupCell(int group, bool preview) {
    if (preview) {
        // The full layout's exceptions come first and win over the general table: group 11 takes
        // cell 9 there, so group 10 has to give it up, and group 14 must not take cell 12, which
        // holds the collected rest.
        switch (group) {
            case 9: return QStringLiteral("qrlbFeeMoney_8");
            case 11: return QStringLiteral("qrlbFeeMoney_9");
            case 10: case 14: return {};
            default: break;
        }
    }
    // Cell numbers don't follow group numbers. Group 5 goes to cell 4 because group 4 has none,
    // and groups 14 and 15 cross over to cells 12 and 11. Group 17 goes to a label outside the
    // numbered cells.
    switch (group) {
        case 1: return QStringLiteral("qrlbFeeMoney_1");
        case 2: return QStringLiteral("qrlbFeeMoney_2");
        case 3: return QStringLiteral("qrlbFeeMoney_3");
        case 5: return QStringLiteral("qrlbFeeMoney_4");
        case 6: return QStringLiteral("qrlbFeeMoney_5");
        case 7: return QStringLiteral("qrlbFeeMoney_6");
        case 8: return QStringLiteral("qrlbFeeMoney_7");
        case 9: return QStringLiteral("qrlbFeeMoney_8");
        case 10: return QStringLiteral("qrlbFeeMoney_9");
        case 13: return QStringLiteral("qrlbFeeMoney_10");
        case 14: return QStringLiteral("qrlbFeeMoney_12");
        case 15: return QStringLiteral("qrlbFeeMoney_11");
        case 17: return QStringLiteral("xmghf0");
        default: return {};
    }
}

// Builds fixed-width columns: 10 for the name, then 8, 6, 8 and 6, which makes 38 characters per
// fee and 78 for a pair with its two-space gap. Three fees give two lines, a pair and a single
// one; two fees give a pair and an empty line.
QStringList CityInvoiceMemoLines(const QList<CityInvoiceFeeLine>& lines, bool withRatio) {
    QStringList out;
    QString open;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const CityInvoiceFeeLine& l = lines[i];
        // Cutting to 7 and padding to 10 leaves at least three blanks before the price. The count
        // is in characters, so wide Chinese characters need a font that allows for them.
        QString item = l.name.trimmed().left(7).leftJustified(10, u' ');
        item += CiRightIn(CiFig(l.price), 8);
        // The quantity's raw units are read as Money units just to reuse toString(2); this relies
        // on both types keeping the same scale.
        item += CiRightIn(Money::fromUnits(l.quantity.units()).toString(2), 6);
        item += CiRightIn(CiFig(l.amount), 8);
        // Six blanks stand in for the ratio, so the second fee of a pair starts in the same column
        // with or without it.
        item += withRatio ? CiRightIn(Money::fromUnits(l.ratio.units()).toString(2), 6) : QString(6, u' ');
        if (i % 2 == 0) {
            open = item;
        } else {
            out << open + QStringLiteral("  ") + item;
            open.clear();
        }
    }
    // Added without a test: it holds the unpaired last fee, or nothing after an even count. An
    // empty list therefore yields one empty line.
    out << open;
    return out;
}

// Returns false after showing a box, and by then the form is already partly filled, so the caller
// must drop it. The form's own layout, not a parameter, decides between the preview and the
// data-only variant.
bool FillCityInvoiceForm(InvoiceForm& f, qint64 settlementNo) {
    const TLoadedParameters& P = LoadedParameters;
    const bool preview = f.isFullLayout();
    f.QuickRep1.pageWidthMm = P.SF_FPWidth;
    f.QuickRep1.pageHeightMm = P.SF_FPHeigh;
    // Many of these labels are written further down only under a condition. Clearing them first
    // keeps design-time text off the paper when the condition doesn't hold.
    for (const char* l : {"qrlbName", "qrlbZYH", "qrlbFPH", "qrlbFPXH00", "qrlbYear", "qrlbY", "qrlbR", "qrlbHJDXJE",
                          "qrlbHJJE", "qrlbSFY", "xmghf0", "qrlbylzfje", "qrlbcfdxje", "qrlbgwybz0", "qrlbbckbcs",
                          "qrlbGRXJZF", "QRFYCK00", "qrlbSBTCJJ", "qrlbSYBX", "qrlbSYBXZF", "qrlbYBZHYE", "qrlbZHYE00",
                          "qrlbYJJZE", "qrlbfybf00", "QRMemo1"})
        f.setText(QString::fromLatin1(l), QString());
    // the non-insurance caption prints only when the site shows that fee
    f.setText(preview ? QStringLiteral("QRLabel31") : QStringLiteral("QRLabel10"), QString());
    for (int k = 1; k <= 12; ++k) f.setText(QStringLiteral("qrlbFeeMoney_%1").arg(k), QString());

    if (preview) f.setText(QStringLiteral("qrlbFeeMoney_12"), QStringLiteral("0.00"));
    // The lookup has its own query because the row is read until the end of the function, while
    // the shared query below is reopened for other statements. In its sort a null status counts as
    // '0', so such an invoice ranks with the valid ones.
    DbQuery inv(&dm().DBHis);
    // a valid invoice of the settlement first, then the lowest id
    inv.SetSql(QStringLiteral("select * from vw_sf_fp0000 where JZDH00 = :j order by coalesce(PJZT00, '0') <> '0', PJH000 limit 1"));
    inv.Bind(QStringLiteral("j"), settlementNo);
    inv.Open();
    const Money brzje = CiM(inv, "BRZJE0");
    // A settlement without an invoice and one with a zero total end in the same message. A
    // negative total goes on, as it is printed as a refund.
    if (inv.IsEmpty() || brzje.isZero()) {
        ShowCaptionedBox(CiSys, QStringLiteral("发票的合计金额为零,系统自动不打印该发票!"), IconInformation);
        return false;
    }
    const qint64 invoiceId = inv.FieldByName(QStringLiteral("PJH000")).AsInt64();
    const QString patientId = CiS(inv, "BRID00");
    // This query belongs to the data module and is shared, so a result left open in it is dropped
    // here. It is closed again after each statement below, before the next SQL is set.
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // The insurance id comes from the invoice row in the preview and from the patient's record
    // otherwise. Either way it lands in qrlbBD, which is read back below to choose the payment
    // branch.
    if (preview) {
        f.setText(QStringLiteral("qrlbBD"), CiS(inv, "YBID00"));
        f.SettlementNoText = CiS(inv, "JZDH00");
    } else {
        q.SetSql(QStringLiteral("select YBID00 from BM_BRXXB0 where BRID00 = :b"));
        q.Bind(QStringLiteral("b"), patientId.toLongLong());
        q.Open();
        f.setText(QStringLiteral("qrlbBD"), CiS(q, "YBID00"));
        q.Close();
    }
    f.setText(QStringLiteral("qrlbName"), CiS(inv, "BRXM00"));
    f.setText(QStringLiteral("qrlbSFY"), CiS(inv, "CZYXM0"));
    f.setText(QStringLiteral("qrlbxjhj"), CiFig(CiM(inv, "ZFJE00")));

    if (P.SF_MZFPSFXSQYXX == u"Y") MarkDispensingAnnounced(f, settlementNo);

    const Money jjzf = CiM(inv, "JJZFE0");
    f.setText(QStringLiteral("qrlbfybfy"), CiFig(jjzf));
    // Zeros stand for patients without insurance; the two branches below replace them.
    f.setText(QStringLiteral("qrlbTCJJZF"), QStringLiteral("0.00"));
    f.setText(QStringLiteral("qrlbGGZHZF"), QStringLiteral("0.00"));
    Money total = CiToMask(brzje, P.XT_JEQZ00);
    // Both a blank id and "0" mean that the patient has no insurance id.
    const QString ybid = f.text(QStringLiteral("qrlbBD")).trimmed();
    if (!ybid.isEmpty() && ybid != u"0") {
        // The account payment is the sum of two columns: with 30.00 and 5.50 the label reads
        // 35.50.
        f.setText(QStringLiteral("qrlbGGZHZF"), CiFig(CiM(inv, "GRZHZF") + CiM(inv, "SBGRZH")));
        f.setText(QStringLiteral("qrlbTCJJZF"), CiFig(CiM(inv, "TCJJZF")));
        f.setText(QStringLiteral("qrlbGRXJZF"), CiFig(CiM(inv, "YBXJZF")));
        f.setText(QStringLiteral("qrlbylzfje"), CiFig(CiM(inv, "YLZFJE")));
        f.setText(QStringLiteral("qrlbcfdxje"), CiFig(CiM(inv, "CFDXJE")));
        f.setText(QStringLiteral("qrlbgwybz0"), CiFig(CiM(inv, "GWYBZ0")));
        f.setText(QStringLiteral("qrlbbckbcs"), QStringLiteral("就诊次数:") + QString::number(inv.FieldByName(QStringLiteral("BCKBCS")).AsInteger()));
        // These two parts are optional, so a zero amount leaves both caption and figure blank.
        const Money sbtc = CiM(inv, "SBTCJJ"), sybx = CiM(inv, "SYBXZF");
        if (!sbtc.isZero()) f.setText(QStringLiteral("qrlbSBTCJJ"), QStringLiteral("商保基金支付:") + CiFig(sbtc) + u'元');
        if (!sybx.isZero()) {
            f.setText(QStringLiteral("qrlbSYBX"), QStringLiteral("商业保险:"));
            f.setText(QStringLiteral("qrlbSYBXZF"), CiFig(sybx) + u'元');
        }
        // The balance is a global text set outside this function, printed only if it holds
        // something.
        if (!InsuranceAccountBalanceText.trimmed().isEmpty())
            f.setText(QStringLiteral("qrlbYBZHYE"), QStringLiteral("医保账户余额:") + InsuranceAccountBalanceText.trimmed());
        // Insured invoices use a mask of their own. It is applied to the raw amount again, not to
        // the total already masked above.
        total = CiToMask(brzje, P.XT_YBJEQZ);
    } else if (const std::optional<Money> railway = RailwaySettlementBalance(patientId.toLongLong(), settlementNo)) {
        // a railway settlement has no city insurance id: the scheme's parts and balance stand
        f.setText(QStringLiteral("qrlbGGZHZF"), CiFig(CiM(inv, "GRZHZF") + CiM(inv, "SBGRZH")));
        f.setText(QStringLiteral("qrlbTCJJZF"), CiFig(CiM(inv, "TCJJZF")));
        f.setText(QStringLiteral("qrlbYBZHYE"), QStringLiteral("医保账户余额:") + CiFig(*railway));
    }
    // Stored only now because the insurance branch may have changed the total.
    InvoiceTotalAmount = total;
    f.setText(QStringLiteral("qrlbHJJE"), CiFig(total));
    // The words are made from the absolute value and the sign becomes a suffix: -12.50 gives the
    // words for 12.50 followed by "(退款)". Amounts from -0.0001 upwards get no suffix.
    f.setText(QStringLiteral("qrlbHJDXJE"), MoneyToChinese(total.abs()) +
                                                (total < Money::parse(QStringLiteral("-0.0001")) ? QStringLiteral("(退款)") : QString()));

    // Looks up the settlement through the invoice's FZPJH0. The left join keeps the row when there
    // is no registration, while a missing patient record drops it.
    q.SetSql(QStringLiteral("select b.BRBLH0, r.GHH000, b.YBID00 from SF_JZB000 a left join SF_BRXXB0 r on r.GHID00 = a.MZID00"
                            " join BM_BRXXB0 b on b.BRID00 = a.BRID00 where a.PJH000 = :p"));
    q.Bind(QStringLiteral("p"), inv.FieldByName(QStringLiteral("FZPJH0")).AsInt64());
    q.Open();
    // Without a row the two number labels stay blank and qrlbBD keeps the id written earlier. With
    // one, qrlbBD is overwritten, which is why the payment branch had to run before.
    if (!q.IsEmpty()) {
        f.setText(QStringLiteral("qrlbBD"), CiS(q, "YBID00"));
        f.setText(QStringLiteral("qrlbFPH"), PrintedNumber(CiS(q, "GHH000")));
        f.setText(QStringLiteral("qrlbZYH"), PrintedNumber(CiS(q, "BRBLH0")));
    }
    q.Close();
    f.setText(QStringLiteral("qrlbFPXH00"), CiS(inv, "FPBH00"));
    // The date is a text of eight digits: "20240315" is split into 2024, 03 and 15.
    const QString d = CiS(inv, "FPDYRQ");
    f.setText(QStringLiteral("qrlbYear"), d.mid(0, 4));
    f.setText(QStringLiteral("qrlbY"), d.mid(4, 2));
    f.setText(QStringLiteral("qrlbR"), d.mid(6, 2));
    // The print time in the city form's own short form; the session's formats stay as they are.
    if (ReportItem* t = f.QuickRep1.item(QStringLiteral("QRSysData1")))
        t->calc = [](ReportContext&) { return QDateTime::currentDateTime().toString(QStringLiteral("yy-M-d hh:mm:ss")); };
    // The caption label has a different name in each layout, and caption and amount are switched
    // on together.
    if (P.SF_MZFPSFXSFYBF == u"Y") {
        f.setText(preview ? QStringLiteral("QRLabel31") : QStringLiteral("QRLabel10"), QStringLiteral("非医保费:"));
        f.setText(QStringLiteral("qrlbfybf00"), CiFig(CiM(inv, "FYBJE0")));
    }

    // The aggregate returns one row even without fees, and coalesce then makes the category 1, so
    // such a settlement takes the prepay branch.
    q.SetSql(QStringLiteral("select coalesce(max(JFLBID), 1) as JFLBID from SF_BRJFB0 where JZDH00 = :j"));
    q.Bind(QStringLiteral("j"), settlementNo);
    q.Open();
    const int category = q.FieldByName(QStringLiteral("JFLBID")).AsInteger();
    q.Close();
    if (category != 0) {
        f.setText(QStringLiteral("qrlbZHYE00"), QStringLiteral("预交金账户余额:") + GetPrepayBalance(patientId));
        if (P.SF_XMFPSFXSYJJZE == u"Y")
            f.setText(QStringLiteral("qrlbYJJZE"),
                      QStringLiteral("预交金总额:") + SumPrepayDeposits(patientId, CiS(inv, "JZRQ00") + CiS(inv, "JZSJ00")));
    } else {
        // Appends to the record number, so this must come after the lookup that writes qrlbZYH.
        f.setText(QStringLiteral("qrlbZYH"), f.text(QStringLiteral("qrlbZYH")).trimmed() + QStringLiteral("(现金结算)"));
    }

    // Item groups: the invoice's lines, else the settlement's; a group's lines add up in its cell.
    QMap<int, Money> groups;
    // The second pass, over the settlement's lines, runs only when the first found none, so no
    // amount is counted from both tables. The bound id changes with the table.
    for (const bool invoiceLines : {true, false}) {
        q.SetSql(invoiceLines ? QStringLiteral("select XMBH00, XMJE00 from SF_PJSYMX where PJH000 = :n order by XMBH00")
                              : QStringLiteral("select XMBH00, XMJE00 from SF_JZMX00 where JZDH00 = :n order by XMBH00"));
        q.Bind(QStringLiteral("n"), invoiceLines ? invoiceId : settlementNo);
        q.Open();
        for (; !q.Eof(); q.Next()) groups[q.FieldByName(QStringLiteral("XMBH00")).AsInteger()] += CiM(q, "XMJE00");
        // Taken before Close, since it asks about the open result.
        const bool any = !q.IsEmpty();
        q.Close();
        if (any) break;
    }
    if (groups.isEmpty()) {
        ShowCaptionedBox(CiSys, QStringLiteral("应用程序查找不到打印的收费项目，发票打印失败！"), IconInformation);
        return false;
    }
    Money others;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QString cell = CityInvoiceGroupCell(it.key(), preview);
        if (cell.isEmpty()) {
            others += it.value();  // the preview form collects the other groups in its last cell
            continue;
        }
        // Group 17 has no printed caption of its own here, so the text carries it: 5.00 becomes
        // "挂号费:5.00".
        f.setText(cell, (it.key() == 17 ? QStringLiteral("挂号费:") : QString()) + CiFig(it.value()));
    }

    if (preview) f.setText(QStringLiteral("qrlbFeeMoney_12"), CiFig(others));
    // The parameter picks the view as well as the column. The variant without ratios selects a
    // constant 0 under the same name, so one loop reads both, and zero-amount lines are left out
    // in either case.
    const bool withRatio = P.SF_XMFPQDSFXSZLXM == u"N";
    q.SetSql(withRatio ? QStringLiteral("select XMMC00, XMDJ00, XMSL00, HJJE00, ZFBL00 from VW_SF_RQDMX3 where JZDH00 = :j and HJJE00 <> 0 order by DJH000, XH0000")
                       : QStringLiteral("select XMMC00, XMDJ00, XMSL00, HJJE00, 0 as ZFBL00 from VW_SF_RQDMX4 where JZDH00 = :j and HJJE00 <> 0 order by DJH000, XH0000"));
    q.Bind(QStringLiteral("j"), settlementNo);
    q.Open();
    QList<CityInvoiceFeeLine> lines;
    for (; !q.Eof(); q.Next())
        lines << CityInvoiceFeeLine{CiS(q, "XMMC00"), CiM(q, "XMDJ00"), Quantity::parse(CiS(q, "XMSL00")), CiM(q, "HJJE00"),
                                    Quantity::parse(CiS(q, "ZFBL00"))};
    q.Close();
    f.setText(QStringLiteral("QRMemo1"), CityInvoiceMemoLines(lines, withRatio).join(u'\n'));
    f.QuickRep1.marginTopMm = P.MZ_FPGS00.X;
    f.QuickRep1.marginLeftMm = P.MZ_FPGS00.Y;
    return true;
}

// A failed fill has already told the user why, so this returns quietly.
void PreviewCityInvoice(qint64 settlementNo) {
    InvoiceForm form(InvoiceFormKind::CertPreview);
    if (!FillCityInvoiceForm(form, settlementNo)) return;
    form.SettleKind.clear();
    form.QuickRep1Preview(false);
}

// Returning normally covers both a printed invoice and one that stopped with a box; only a refused
// print throws.
void PrintCityInvoice(qint64 settlementNo) {
    InvoiceForm form(InvoiceFormKind::CertPrint);
    if (!FillCityInvoiceForm(form, settlementNo)) return;
    if (!form.Print()) throw EPrintFrameError(QStringLiteral("发票未能打印"));
}
