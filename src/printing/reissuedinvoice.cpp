/*
 * Fills, previews and prints the paper of a reissued invoice. The amounts come from the shared
 * ReissuedInvoiceAmounts, which must be cleared and then fed with the source invoices before a
 * form is filled, while name, date, cashier and item lines are read from the new invoice's own
 * rows. Filling can end with false when data is missing or the user drops a zero invoice, and the
 * form is then not to be used. The preview also serves a second paper, the provincial receipt,
 * filled from ProvincialReceiptFields. Database reads go through the shared general query, so
 * values are copied out before it is reused.
 */
#include "printing/reissuedinvoice.h"

#include "accounts/accounthelpers.h"
#include "cards/cardrecycle.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "printing/invoicedispatch.h"
#include "printing/invoiceforms.h"
#include "printing/invoicelayouts.h"
#include "printing/printframe.h"
#include "printing/provincialinvoice.h"
#include "printing/provincialreceipt.h"
#include "printing/reportlayer.h"

#include <QDateTime>

TReissuedInvoiceAmounts ReissuedInvoiceAmounts;

// Assigning a fresh value resets every member, including any added later.
void TReissuedInvoiceAmounts::Clear() { *this = TReissuedInvoiceAmounts(); }

// Adds one invoice to the running sums, so several calls merge several invoices, and passing the
// same one twice counts it twice. An unknown id adds nothing. The left join keeps an invoice that
// has no settlement row, with HJJE00 as 0. Any result the caller still has open on the shared
// query is lost.
void TReissuedInvoiceAmounts::AddInvoice(qint64 invoiceId) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral(
        "select coalesce(j.HJJE00, 0) as HJJE00, q.BRZJE0, q.ZFJE00, q.GRZHZF, q.TCJJZF, q.SBGRZH, q.SBTCJJ, q.GFJE00, "
        "q.JZJE00, q.SBZFE0, q.BJZFE0 from SF_PJSYQK q left join SF_JZB000 j on j.PJH000 = q.PJH000 where q.PJH000 = :p"));
    q.Bind(QStringLiteral("p"), invoiceId);
    q.Open();
    if (!q.IsEmpty()) {
        // Amounts go from database text straight into Money, without passing through a
        // floating-point number.
        auto add = [&](Money& sum, const char* column) {
            sum += Money::fromDbText(q.FieldByName(QString::fromLatin1(column)).AsString());
        };
        add(BRZJE0, "BRZJE0"), add(HJJE00, "HJJE00"), add(ZFJE00, "ZFJE00"), add(GRZHZF, "GRZHZF");
        add(TCJJZF, "TCJJZF"), add(SBGRZH, "SBGRZH"), add(SBTCJJ, "SBTCJJ"), add(GFJE00, "GFJE00");
        add(JZJE00, "JZJE00"), add(SBZFE0, "SBZFE0"), add(BJZFE0, "BJZFE0");
    }
    q.Close();
}

namespace {

const QString kReissueTitle = QStringLiteral("系统提示");

QString Fig(Money m) { return m.format(QStringLiteral("0.00")); }
QString ReissueCol(const DbQuery& q, const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsString(); }

}  // namespace

// Blanks or zeroes its boxes first, then writes the invoice's data, amounts and items. It returns
// false after a message or a refused zero invoice; the form is half filled by then and must be
// dropped.
bool FillReissuedInvoiceForm(InvoiceForm& f, const QString& serialText, const QString& settleKind, qint64 invoiceId) {
    const TLoadedParameters& P = LoadedParameters;
    const TReissuedInvoiceAmounts& A = ReissuedInvoiceAmounts;
    const bool preview = f.isFullLayout();
    // Two rounding masks apply, one for the insured and one for everybody else; a blank parameter
    // means two decimals.
    const QString cashMask = P.XT_JEQZ00.isEmpty() ? QStringLiteral("0.00") : P.XT_JEQZ00;
    const QString insMask = P.XT_YBJEQZ.isEmpty() ? QStringLiteral("0.00") : P.XT_YBJEQZ;

    SetInvoicePage(f, serialText.contains(QLatin1String("NO:")));
    FillSettleKindLine(f, settleKind);
    for (const char* l : {"qrlbYBZHYE", "qrlbFYRQ00", "qrlbTSBZ00", "qrlbBD", "QRLDYRQ"}) f.setText(QString::fromLatin1(l), QString());
    if (preview) f.setText(QStringLiteral("QRLabel29"), FinanceRegistrationLine(LoginIniSettings.InvoiceRegistrationYear));
    f.setText(QStringLiteral("qrlbKPKH"), LoginIniSettings.InvoiceStationNo);
    FillSerialBox(f, serialText, invoiceId);
    // Slots without an item must stay empty, so all twelve are blanked before any are filled.
    for (int k = 1; k <= 12; ++k) {
        f.setText(QStringLiteral("qrlbFeeItem_%1").arg(k), QString());
        f.setText(QStringLiteral("qrlbFeeMoney_%1").arg(k), QString());
    }
    for (const char* l : {"qrlbGRZH", "qrlbTCZF", "qrlbGRZF"}) f.setText(QString::fromLatin1(l), QStringLiteral("0.00"));
    if (preview) FillVoidedInvoiceNote(f);

    // The invoice's own use row; its figures come from the merged amounts.
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select BRID00, XM0000, DYRQ00, GFJE00, CZYXM0 from SF_PJSYQK where PJH000 = :p"));
    q.Bind(QStringLiteral("p"), invoiceId);
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        ShowCaptionedBox(kReissueTitle, QStringLiteral("系统查找不到满足条件的发票信息!"), IconQuestion);
        return false;
    }
    // Copied into locals now because the same query object fetches the patient and the items
    // below.
    const QString patientId = ReissueCol(q, "BRID00"), name = ReissueCol(q, "XM0000"), printDate = ReissueCol(q, "DYRQ00"),
                  cashier = ReissueCol(q, "CZYXM0");
    const QString ownReduction = Fig(Money::fromDbText(ReissueCol(q, "GFJE00")));
    q.Close();
    // a split or merge may leave a paper of total 0: Yes shows and prints it, No drops it
    if (A.BRZJE0.isZero() && !AskYesNo(QStringLiteral("发票的合计金额为零,是否不打印该发票吗?"), kReissueTitle)) return false;

    f.setText(QStringLiteral("qrlbName"), name);
    f.setText(QStringLiteral("qrlbFPH"), QString::number(invoiceId));
    QString deposit;
    GetCardDepositText(deposit, patientId.toDouble());
    f.setText(QStringLiteral("qrlbickje"), deposit);
    q.SetSql(QStringLiteral("select a.YBID00, a.FBBH00, a.BRBLH0 from BM_BRXXB0 a left join BM_BRFBB0 b on b.FBBH00 = a.FBBH00 "
                            "where a.BRID00 = :b"));
    q.Bind(QStringLiteral("b"), patientId.toLongLong());
    q.Open();
    // A missing patient row gives an empty number and category 0, which leads to the uninsured
    // branch below.
    const QString ybid = q.IsEmpty() ? QString() : ReissueCol(q, "YBID00");
    const int category = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("FBBH00")).AsInteger();
    f.setText(QStringLiteral("qrlbBD"), ybid);
    f.setText(QStringLiteral("qrlbGHH"), q.IsEmpty() ? QString() : PrintedNumber(ReissueCol(q, "BRBLH0")));
    q.Close();
    f.setText(QStringLiteral("qrlbYear"), printDate.mid(0, 4));
    f.setText(QStringLiteral("qrlbY"), printDate.mid(4, 2));
    f.setText(QStringLiteral("qrlbR"), printDate.mid(6, 2));

    // Amounts.
    const bool oneOrThree = category == 1 || category == 3;
    const QString accountCaption = preview ? QStringLiteral("个人医疗帐户支付:") : QString();
    f.setText(QStringLiteral("qrlbXJJE"), QString());
    f.setText(QStringLiteral("qrlbZZJE"), QString());
    f.setText(QStringLiteral("qrlbGRZF"), Fig(A.ZFJE00));
    // For an insured patient this text is replaced by the TCJJZF figure below.
    if (P.SF_SFXYBFSJMJE == u"Y" && Fig(A.GFJE00) != u"0.00") f.setText(QStringLiteral("qrlbTCZF"), Fig(A.GFJE00) + QStringLiteral("(减免)"));
    Money total = RoundToInvoiceMask(A.BRZJE0, cashMask);
    const QString insured = ybid.trimmed();
    // Blank and "0" both mean that the patient has no insurance number.
    if (!insured.isEmpty() && insured != u"0") {
        f.setText(QStringLiteral("QRLabel14"), accountCaption);
        // SBGRZH joins the account payment only when the parameter is "Y": 30.00 and 5.00 then
        // show as 35.00.
        f.setText(QStringLiteral("qrlbGRZH"), Fig(A.GRZHZF + (P.SF_GRZFSFBHSB == u"Y" ? A.SBGRZH : Money())));
        f.setText(QStringLiteral("qrlbTCZF"), Fig(A.TCJJZF));
        f.setText(QStringLiteral("qrlbGRZF"), Fig(A.ZFJE00));
        if (!A.SBTCJJ.isZero()) f.setText(QStringLiteral("qrlbSBTCJJ"), QStringLiteral("商保基金支付:") + Fig(A.SBTCJJ) + u'元');
        f.setText(QStringLiteral("qrlbSBZFE0"), A.SBZFE0.isZero() ? QString() : QStringLiteral("商保基金:") + Fig(A.SBZFE0) + u'元');
        f.setText(QStringLiteral("qrlbBJZFE0"), A.BJZFE0.isZero() ? QString() : QStringLiteral("保健基金:") + Fig(A.BJZFE0) + u'元');
        f.setText(QStringLiteral("qrlbXJJE"), QString());
        f.setText(QStringLiteral("qrlbZZJE"), QString());
        // With 100.00 in BRZJE0 and 20.00 in ZFJE00, category 1 gets a total of 100.00 and
        // category 2 gets 20.00, unless SF_DYQBFP is "N".
        total = RoundToInvoiceMask(!oneOrThree && P.SF_DYQBFP != u"N" ? A.ZFJE00 : A.BRZJE0, insMask);
    } else if (!A.JZJE00.isZero()) {
        f.setText(QStringLiteral("QRLabel14"), QStringLiteral("记         账:"));
        if (P.SF_SFCFFP.trimmed() != u"Y") {
            f.setText(QStringLiteral("qrlbGRZH"), Fig(A.JZJE00));
            f.setText(QStringLiteral("qrlbGRZF"), Fig(A.ZFJE00));
        } else {
            // With this switch on, both boxes are computed from the invoice itself instead of from
            // the merged amounts.
            f.setText(QStringLiteral("qrlbGRZH"), Fig(SumSelfPayAndBooked(QStringLiteral("2"), invoiceId)));
            f.setText(QStringLiteral("qrlbGRZF"), Fig(SumSelfPayAndBooked(QStringLiteral("1"), invoiceId)));
        }
    } else {
        f.setText(QStringLiteral("QRLabel14"), accountCaption);
    }
    // Comes after the branches because each may have written a different self-paid figure; the box
    // takes over whichever is final.
    f.setText(QStringLiteral("qrlbXJJE"), f.text(QStringLiteral("qrlbGRZF")));
    InvoiceTotalAmount = total;

    // Amount in words and in figures; a zero total prints like any other.
    const bool selfPayShown = !oneOrThree && P.SF_DYQBFP != u"N";
    // The figure is read back from its box, so it agrees with what the branch above wrote there.
    const Money selfPay = RoundToInvoiceMask(Money::parse(f.text(QStringLiteral("qrlbGRZF"))), insMask);
    FillAmountInWords(f, selfPayShown ? selfPay : total, total);
    QString figures = selfPayShown ? f.text(QStringLiteral("qrlbGRZF")) : Fig(total);
    // Appends the reduction to the printed figure when it is not already shown in its own box:
    // 80.00 with 5.00 reduced prints as 80.00(减免:5.00). Whether it appears depends on this
    // invoice's own row; the amount is the merged one.
    if (P.SF_SFXYBFSJMJE != u"Y" && ownReduction != u"0.00") figures += QStringLiteral("(减免:") + Fig(A.GFJE00) + u')';
    f.setText(QStringLiteral("qrlbHJJE"), figures);
    f.setText(QStringLiteral("qrlbSFY"), cashier);
    if (P.SF_MZFPSFDYYJJYE == u"Y")
        f.setText(QStringLiteral("qrlbZHYE00"), QStringLiteral("预交金账户余额:") + GetPrepayBalance(patientId) + InvoiceBalanceNote);
    if (P.SF_FPSFXSDYRQ == u"Y")
        f.setText(QStringLiteral("QRLDYRQ"),
                  QStringLiteral("打印日期:") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd hh:mm:ss")));

    // Item slots: one per item number and name, the amounts of its lines added up.
    q.SetSql(QStringLiteral("select XMBH00, XMMC00, sum(XMJE00) as XMJE00 from SF_PJSYMX where PJH000 = :p and XMJE00 <> 0 "
                            "group by XMBH00, XMMC00 order by XMBH00, XMMC00"));
    q.Bind(QStringLiteral("p"), invoiceId);
    q.Open();
    QList<InvoiceItemLine> rows;
    for (; !q.Eof(); q.Next()) rows << InvoiceItemLine{ReissueCol(q, "XMMC00"), Money::fromDbText(ReissueCol(q, "XMJE00"))};
    q.Close();
    if (rows.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("发票显示"), QStringLiteral("系统无法找到该发票对应的项目的信息!"), IconQuestion);
        return false;
    }
    // The limit of 12 matches the twelve slots blanked above; change both together.
    PlaceInvoiceItems(f, FitInvoiceItems(rows, 12));
    KeepInvoiceLinesApart(f);
    return true;
}

// Takes everything but the settlement number from ProvincialReceiptFields, which must already hold
// this receipt.
void FillProvincialReceiptForm(InvoiceForm& f, qint64 number) {
    const TProvincialReceiptFields& r = ProvincialReceiptFields;
    f.setText(QStringLiteral("qrlbJZDH"), QString::number(number));
    f.setText(QStringLiteral("qrlbFJ01"), r.Cell14Caption);
    f.setText(QStringLiteral("qrlbFPXH"), r.Serial + r.SerialNote);
    f.setText(QStringLiteral("qrlbBRXM"), r.NameLine);
    f.setText(QStringLiteral("qrlbZFBL"), r.SchemeLine);
    // A name line with its certificate note can run past the scheme caption; the caption and the
    // scheme then follow it instead of printing over it.
    ReportItem* name = f.QuickRep1.item(QStringLiteral("qrlbBRXM"));
    ReportItem* caption = f.QuickRep1.item(QStringLiteral("QRLabel4"));
    ReportItem* scheme = f.QuickRep1.item(QStringLiteral("qrlbZFBL"));
    if (name && caption && scheme) {
        // The push is how far the name's end plus a 1.5 mm gap runs past the caption. A name
        // starting at 20 and 45 wide against a caption at 60 gives 6.5. Caption and scheme move by
        // the same amount, which keeps their distance; a negative result leaves both in place.
        const double push = name->rect.left() + ReportTextWidthMm(r.NameLine, name->font) + 1.5 - caption->rect.left();
        if (push > 0) {
            caption->rect.translate(push, 0);
            scheme->rect.translate(push, 0);
        }
    }
    // Item names carry a four-digit number, so 7 addresses qrlbJE0007.
    for (int n = 1; n <= 18; ++n) f.setText(QStringLiteral("qrlbJE%1").arg(n, 4, 10, QLatin1Char('0')), r.Amount(n));
    f.setText(QStringLiteral("qrlbDXJE"), r.AmountInWords);
    // This box shows the self-paid part with its card note; the whole total goes into qrlbZHJJE.
    f.setText(QStringLiteral("qrlbHJJE"), r.SelfPay + r.BankCardNote);
    f.setText(QStringLiteral("qrlbZHJJE"), r.Total);
    f.setText(QStringLiteral("qrlbJZJE"), r.Booked);
    f.setText(QStringLiteral("qrlbGFZH"), QString());
    f.setText(QStringLiteral("qrlbSFY0"), r.Cashier);
    f.setText(QStringLiteral("qrlbBZ00"), r.Memo);
    // The captions for cells 13 and 15 appear only beside an amount, so an empty cell gets no
    // label.
    f.setText(QStringLiteral("qrlbMC0013"), r.Amount13.trimmed().isEmpty() ? QString() : QStringLiteral("其中自费药"));
    f.setText(QStringLiteral("qrlbFJ02"), r.Amount15.trimmed().isEmpty() ? QString() : QStringLiteral("其中自费项目"));
}

// The meaning of number depends on the paper: with SF_FPLXBZ0 "2" it is a settlement number
// (JZDH00), otherwise it is the invoice id (PJH000). Callers must pass the one that fits the
// setting.
void PreviewReissuedInvoice(const QString& serialText, const QString& settleKind, qint64 number) {
    const TLoadedParameters& P = LoadedParameters;
    if (P.SF_FPLXBZ0 == u"2") {
        // Lives until the end of this block and so spans both provincial routes.
        InvoicePrinterSwitch printer;
        if (P.SF_SFQYXFP_GZ == u"Y") {
            DbQuery& q = dm().qryGeneral;
            q.Close();
            q.SetSql(QStringLiteral("select BRID00, PJH000 from SF_JZB000 where JZDH00 = :j"));
            q.Bind(QStringLiteral("j"), number);
            q.Open();
            // A settlement that is not found gives empty ids, and the report is still called with
            // them.
            const QString patientId = q.IsEmpty() ? QString() : ReissueCol(q, "BRID00");
            const QString invoiceId = q.IsEmpty() ? QString() : ReissueCol(q, "PJH000");
            q.Close();
            TProvincialInvoiceReportFields& t = ProvincialInvoiceReportFields;
            t.SettlementNoText = QString::number(number);
            t.InvoiceIdText = invoiceId;
            t.PatientIdText = patientId;
            PrintProvincialInvoiceReport(QString::number(number), invoiceId, patientId, P.MZFP00, 1, QStringLiteral("Y"),
                                         QStringLiteral("N"), QString());
            return;
        }
        InvoiceForm form(InvoiceFormKind::ProvincialReceipt);
        FillProvincialReceiptForm(form, number);
        form.QuickRep1Preview(false);
        return;
    }
    ReissuePreviewMark = QStringLiteral("Y");
    // Sets the mark back to "N" on every way out, including the early return and an exception. It
    // is declared before the form, so the mark is still "Y" while the form is being destroyed.
    struct MarkOff {
        ~MarkOff() { ReissuePreviewMark = QStringLiteral("N"); }
    } off;
    InvoiceForm form(InvoiceFormKind::PreviewNew);
    if (!FillReissuedInvoiceForm(form, serialText, settleKind, number)) return;
    form.QuickRep1Preview(false);
}

// A false fill ends quietly, because the user has already seen a message or chosen to drop the
// paper. A failed print throws instead, so a normal return does not by itself prove that paper
// came out.
void PrintReissuedInvoice(const QString& serialText, const QString& settleKind, qint64 invoiceId) {
    InvoiceForm form(InvoiceFormKind::PrintNew);
    if (!FillReissuedInvoiceForm(form, serialText, settleKind, invoiceId)) return;
    // the printer has said why; the preview that asked keeps its window and Print
    if (!form.Print()) throw EPrintFrameError(QStringLiteral("发票未能打印"));
}
