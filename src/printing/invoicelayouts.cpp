/*
 * Turns one booked invoice into a filled form that is previewed, printed or shown as a blank-paper
 * copy. The preview and print entry points go through RunInvoice, the blank-paper ones through
 * RunBlankCopy; both pick a form with FormFor and hand it to FillInvoiceForm, whose false result
 * means nothing may come out. The fill works in numbered steps whose order matters, because later
 * steps read back label texts that earlier ones wrote. Site behaviour comes from LoadedParameters
 * and the site lists, and a few globals carry values between the callers and the fill. The helpers
 * share the data module's query objects, so they copy their results out and close the query before
 * another helper runs.
 */
#include "printing/invoicelayouts.h"
#include "receipts/receiptbooks.h"

#include "accounts/accounthelpers.h"
#include "cards/cardrecycle.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "printing/invoiceforms.h"
#include "printing/invoicetemplate.h"
#include "printing/printframe.h"

#include <QDateTime>
#include <QLoggingCategory>

// Written by FillInvoiceForm after rounding to the cash or insurance mask. It keeps the value of
// the last fill that got as far as step 12, even when that fill then returned false.
Money InvoiceTotalAmount;
// A caller sets this before the invoice it belongs to. Blank makes the fill use the balance stored
// on the invoice row, and RunInvoice empties it when it ends, so it has to be set again for the
// next invoice.
QString InsuranceAccountBalanceText;
// With "Y" here and SF_JSJZTKFPSFXSQZQYJJYE at "N", the balance line prints a fixed 0.00 and no
// balance is read.
QString CardReturnedFlag = QStringLiteral("N");
// Appended directly behind the prepay balance that was read; the fixed 0.00 line does not carry
// it.
QString InvoiceBalanceNote;
bool BlankPaperPreviewFlag = false;
QString ReissuePreviewMark = QStringLiteral("N");

// The site lists hold hospital ids. In FillInvoiceForm the medical-aid, transfer-payment and
// login-id lists are compared with LoginSession.HospitalId, the cash split and fee category lists
// with LoginSession.ServerHospitalId, so an id must go in the form its list is tested against.
QStringList SiteSkipsMedicalAidInvoice;
QStringList SiteShowsTransferPayment;
QStringList SiteShowsCashierLoginId;
QStringList SiteSplitCashAndTransfer;
QStringList SiteShowsFeeCategory;
QStringList SiteShowsReductionTotals;
QStringList SiteChoosesInvoiceTemplate;
// Optional hook. While it is unset, or when it returns false, FillVoidedInvoiceNote leaves the
// note label untouched.
std::function<bool(ReprintWindowState&)> ReprintWindowLookup;

namespace {

Q_LOGGING_CATEGORY(lcInvoice, "kavrel.invoice")

const QString kSysTitle = QStringLiteral("系统提示");

// Fixed at two decimals whatever the masks say. The fill compares such texts with "0.00" to decide
// whether an amount is worth printing, so the format and those comparisons belong together.
QString Money2(Money m) { return m.format(QStringLiteral("0.00")); }
Money ToMask(Money m, const QString& mask) { return RoundToInvoiceMask(m, mask); }
Money Col(const DbQuery& q, const char* name) { return Money::fromDbText(q.FieldByName(QString::fromLatin1(name)).AsString()); }
QString Str(const DbQuery& q, const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsString(); }
// "20240315" becomes "2024.03.15". Empty text would still give two dots, which is why the callers
// test for an empty date first.
QString DotDate(const QString& d) { return d.left(4) + u'.' + d.mid(4, 2) + u'.' + d.mid(6, 2); }
// "0" in the id column counts as no insurance, just like blank text.
bool IsInsuredId(const QString& id) {
    const QString t = id.trimmed();
    return !t.isEmpty() && t != u"0";
}
// These two categories get no blank-paper copy, and their amounts in words and figures show the
// invoice total instead of the self-pay part.
bool CategoryOneOrThree(int c) { return c == 1 || c == 3; }

// The sum of the money in the text of an amount label, read as a cashier would.
Money LabelMoney(const InvoiceForm& f, const QString& label) { return Money::parse(f.text(label)); }

// A patient who is not found leaves category 0 and empty texts. The variant forms get the id and
// the category alone.
struct PatientFacts {
    QString ybid, categoryName, unitName, diseaseName, registrationType;
    int category = 0;
};

}  // namespace

// Rounds by formatting and parsing back, so the amount holds just the digits the mask can print
// and later sums or zero tests agree with the paper. An empty mask means two decimals.
Money RoundToInvoiceMask(Money m, const QString& mask) {
    return Money::parse(m.format(mask.isEmpty() ? QStringLiteral("0.00") : mask));
}

// No value means there is no such settlement, while a null balance comes back as zero and still
// counts as found. The fill chooses its railway branch by that difference, not by the amount.
std::optional<Money> RailwaySettlementBalance(qint64 patientId, qint64 settlementNo) {
    if (settlementNo == 0) return std::nullopt;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select coalesce(ZHYE00, 0) as ZHYE00 from SF_GTYBDJ"
                            " where BRID00 = :b and JZDH00 = :j and CXZT00 = '1' limit 1"));
    q.Bind(QStringLiteral("b"), patientId).Bind(QStringLiteral("j"), settlementNo);
    q.Open();
    if (q.IsEmpty()) return std::nullopt;
    return Col(q, "ZHYE00");
}

// The kind selects which text the database function returns. The result goes onto the label
// unparsed, so it need not be a plain number; no row gives empty text.
QString GetInsuranceInvoiceText(const QString& kind, qint64 number) {
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select SF_SF_YBFPJE(:n, :k) as XSNR00 from dual"));
    q.Bind(QStringLiteral("n"), number).Bind(QStringLiteral("k"), kind);
    q.Open();
    const QString t = q.IsEmpty() ? QString() : Str(q, "XSNR00");
    q.Close();
    return t;
}

// A text from the login settings wins over both built-in registration numbers; NEWFPGS decides
// between those two when it is empty.
QString FinanceRegistrationLine(const QString& registration) {
    if (!registration.isEmpty()) return QStringLiteral("注册号码:") + registration;
    return LoadedParameters.NEWFPGS == u"Y" ? QStringLiteral("注册号码:闽财(2005)票字第13号")
                                            : QStringLiteral("注册号码:闽财(99)票字第01号");
}

// Kinds "1" and "2" take an invoice number, "3", "4" and "5" a settlement number. "1" and "3" give
// the self-pay share, "2" and "4" the booked rest, "5" the total. Lines of 100.00 at share 0.2 and
// 50.00 at share 1 give 70.00, 80.00 and 150.00. Another kind gives zero without a query.
Money SumSelfPayAndBooked(const QString& kind, qint64 number) {
    const bool invoice = kind == u"1" || kind == u"2";
    if (!invoice && kind != u"3" && kind != u"4" && kind != u"5") return Money();
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    // the product's every decimal comes back, so the share is rounded once, here
    q.SetSql(invoice ? QStringLiteral("select sum(XMJE00 * ZFBL00)::text as ZFJE00, sum(XMJE00) as HJJE00 "
                                      "from SF_PJSYMX where PJH000 = :n")
                     : QStringLiteral("select sum(XMJE00 * ZFBL00)::text as ZFJE00, sum(XMJE00) as HJJE00 "
                                      "from SF_JZMX00 where JZDH00 = :n"));
    q.Bind(QStringLiteral("n"), number);
    q.Open();
    const Money selfPay = q.IsEmpty() ? Money() : Money::parse(Str(q, "ZFJE00"), 2, RoundMode::HalfAway);
    const Money total = q.IsEmpty() ? Money() : Col(q, "HJJE00");
    q.Close();
    if (kind == u"1" || kind == u"3") return selfPay;
    // The booked part is a subtraction, not a second rounded product, so both parts add up to the
    // total: 10.05 at share 0.5 is 5.025, giving 5.03 self-pay and 5.02 booked.
    if (kind == u"2" || kind == u"4") return total - selfPay;
    return total;
}

// "0" stands for no number, both when SF_PJHSC0 is not "1" and when no serial is found.
// PrintedNumber turns that "0" into blank on paper.
QString GetCurrentInvoiceNo() {
    if (LoadedParameters.SF_PJHSC0 != u"1") return QStringLiteral("0");
    const QString t = GetCurrentReceiptSerial(LoginSession.OperatorId, 1);
    return t.isEmpty() ? QStringLiteral("0") : t;
}

QString TakeInvoiceNumber(int cashierId, qint64 invoiceId) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select SF_PJ_TAKEINVOICENO(:c, :p) as PJXH00"));
    q.Bind(QStringLiteral("c"), cashierId).Bind(QStringLiteral("p"), invoiceId);
    q.Open();
    const QString t = Str(q, "PJXH00");
    q.Close();
    return t;
}

// Keeps the first lines - 1 rows and adds the others into one closing row, so the amounts still
// sum to the same total. With 14 rows for 12 lines, rows 1 to 11 stay and rows 12 to 14 become the
// twelfth. A line count of zero or less returns the rows unchanged.
QList<InvoiceItemLine> FitInvoiceItems(const QList<InvoiceItemLine>& rows, int lines) {
    if (rows.size() <= lines || lines <= 0) return rows;
    QList<InvoiceItemLine> out = rows.mid(0, lines - 1);
    InvoiceItemLine rest{QStringLiteral("其他"), Money()};
    for (qsizetype i = lines - 1; i < rows.size(); ++i) rest.amount += rows[i].amount;
    out << rest;
    return out;
}

// The pharmacy queue text and the announced mark of the settlement's prescriptions. The mark is a
// short unit of its own, so it never commits what the session holds; rows another desk holds are
// skipped, never waited on.
void MarkDispensingAnnounced(InvoiceForm& f, qint64 settlement) {
    // the queue number is taken once per settlement, on the short connection
    QString queue;
    dm().RunShortTransaction([&](DbQuery& s) {
        s.SetSql(QStringLiteral("select SF_SF_FPXSPDXH(:j) as PDXLMC"));
        s.Bind(QStringLiteral("j"), settlement);
        s.Open();
        queue = s.FieldByName(QStringLiteral("PDXLMC")).AsString();
    });
    // Set after the short transaction has ended; the text was copied out of its query because that
    // query belongs to the transaction.
    f.setText(QStringLiteral("QRFYCK00"), queue);
    // Counts first so that a shortfall can be logged. Rows still at '0' are the ones moved to '3',
    // so filling the same settlement again finds none of them and leaves before the update.
    dm().RunShortTransaction([&](DbQuery& s) {
        s.SetSql(QStringLiteral(
            "select count(*) as N from SF_BRFY00 a join YF_MZCF00 b on b.DJH000 = a.DJH000 "
            "join YF_CFDL00 c on c.CFLSH0 = b.CFLSH0 where a.JZDH00 = :j and c.PHBZ00 = '0'"));
        s.Bind(QStringLiteral("j"), settlement);
        s.Open();
        const int waiting = s.FieldByName(QStringLiteral("N")).AsInteger();
        if (waiting == 0) return;
        s.SetSql(QStringLiteral(
            "update YF_CFDL00 set PHBZ00 = '3' where DLXH00 in (select c.DLXH00 from SF_BRFY00 a "
            "join YF_MZCF00 b on b.DJH000 = a.DJH000 join YF_CFDL00 c on c.CFLSH0 = b.CFLSH0 "
            "where a.JZDH00 = :j and c.PHBZ00 = '0' for update of c skip locked)"));
        s.Bind(QStringLiteral("j"), settlement);
        s.ExecSQL();
        // A shortfall is logged and the invoice goes on. Rows that were skipped keep their '0', so
        // a later fill of the settlement can still mark them.
        if (s.RowsAffected() < waiting)
            qCWarning(lcInvoice) << "settlement" << settlement << ":" << waiting - s.RowsAffected()
                                 << "prescriptions held by another desk were not marked announced";
    });
}

namespace {

// Both the visit and the patient must match. The type number is cast to text because the visit row
// holds it as text. An id that is not a number converts to 0, and no matching row gives an empty
// type.
QString ReadRegistrationType(const QString& patientId, const QString& visitId) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select l.LBMC00 from SF_BRXXB0 r join BM_GHLBB0 l on cast(l.LBBH00 as varchar) = r.GHLB00 "
                            "where r.GHID00 = :g and r.BRID00 = :b"));
    q.Bind(QStringLiteral("g"), visitId.toLongLong()).Bind(QStringLiteral("b"), patientId.toLongLong());
    q.Open();
    const QString t = q.IsEmpty() ? QString() : Str(q, "LBMC00");
    q.Close();
    return t;
}

// Up to three look-ups run one after another on the same shared query. The disease name needs a
// disease code and the registration type a visit id; passing either one blank skips its look-up.
PatientFacts ReadPatient(const QString& patientId, const QString& disease, const QString& visitId, bool variant) {
    PatientFacts p;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select b.YBID00, b.FBBH00, f.FBMC00, u.DWMC00 from BM_BRXXB0 b "
                            "left join BM_BRFBB0 f on f.FBBH00 = b.FBBH00 left join BM_TYDWB0 u on u.DWID00 = b.TYDWID "
                            "where b.BRID00 = :b"));
    q.Bind(QStringLiteral("b"), patientId.toLongLong());
    q.Open();
    if (!q.IsEmpty()) {
        p.ybid = Str(q, "YBID00");
        p.category = q.FieldByName(QStringLiteral("FBBH00")).AsInteger();
        if (!variant) {
            p.categoryName = Str(q, "FBMC00");
            p.unitName = Str(q, "DWMC00");
        }
    }
    // Must be closed here, since the look-ups below, ReadRegistrationType included, put new SQL on
    // this same query.
    q.Close();
    if (variant) return p;
    if (!disease.trimmed().isEmpty()) {
        q.SetSql(QStringLiteral("select MC0000 from BM_TSBZB0 where BH0000 = :d"));
        q.Bind(QStringLiteral("d"), disease);
        q.Open();
        if (!q.IsEmpty()) p.diseaseName = Str(q, "MC0000");
        q.Close();
    }
    if (!visitId.isEmpty()) p.registrationType = ReadRegistrationType(patientId, visitId);
    return p;
}

// The parameter name must match the placeholder in the SQL, and the rows keep the order the SQL
// gives them, which becomes the order of the printed lines.
QList<InvoiceItemLine> ReadItems(const QString& sql, const char* param, qint64 number) {
    QList<InvoiceItemLine> rows;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(sql);
    q.Bind(QString::fromLatin1(param), number);
    q.Open();
    for (; !q.Eof(); q.Next()) rows << InvoiceItemLine{Str(q, "XMMC00"), Col(q, "XMJE00")};
    q.Close();
    return rows;
}

}  // namespace

void SetInvoicePage(InvoiceForm& f, bool auditMarks) {
    const TLoadedParameters& P = LoadedParameters;
    const bool newL = f.isNewLayout();
    f.QuickRep1.pageWidthMm = newL ? P.SF_NEWFPWidth : P.SF_FPWidth;
    f.QuickRep1.pageHeightMm = newL ? P.SF_NEWFPHeigh : P.SF_FPHeigh;
    f.QuickRep1.marginTopMm = P.SF_FPTOP;
    f.QuickRep1.marginLeftMm = P.SF_FPLEFT;
    if (newL && auditMarks) {
        f.setText(QStringLiteral("qrlbJI"), QStringLiteral("稽"));
        f.setText(QStringLiteral("qrlbHE"), QStringLiteral("核"));
        f.setText(QStringLiteral("qrlbLIAN"), QStringLiteral("联"));
        // Makes room for the three marks by moving the print area 6 mm to the left. A margin of 10
        // becomes 4; one of 6 or less stays as it is, so the margin never reaches zero or below
        // through this step.
        if (P.SF_FPLEFT > 6) f.QuickRep1.marginLeftMm = P.SF_FPLEFT - 6;
    }
}

// The label is written in every case, so with SF_FPDYXS off or an unknown kind it is cleared
// rather than left with its old caption.
void FillSettleKindLine(InvoiceForm& f, const QString& settleKind) {
    QString caption;
    if (LoadedParameters.SF_FPDYXS == u"Y") {
        if (settleKind == u"1") caption = QStringLiteral("预交金结算");
        else if (settleKind == u"0") caption = QStringLiteral("现金结算");
        // The preview hands this field on. A kind other than "0" or "1" is passed as empty text.
        if (f.isFullLayout()) f.SettleKind = (settleKind == u"1" || settleKind == u"0") ? settleKind : QString();
    }
    f.setText(QStringLiteral("QR_FPDYXS"), caption);
}

QString PrintedNumber(const QString& number) {
    const QString t = number.trimmed();
    return t == u"0" ? QString() : t;
}

// Record 123 with registration 45 prints "123(45)". A blank or "0" registration drops the
// brackets, and a blank record still prints "(45)".
QString RecordAndRegistrationText(const QString& record, const QString& registration) {
    const QString r = PrintedNumber(record), g = PrintedNumber(registration);
    return g.isEmpty() ? r : r + u'(' + g + u')';
}

// Two calls because these are two separate printed lines. It has to run after the last text is
// set, as the room a label needs follows from its text.
void KeepInvoiceLinesApart(InvoiceForm& f) {
    f.keepApart({QStringLiteral("qrlbGHH"), QStringLiteral("qrlbFPXH00")});
    f.keepApart({QStringLiteral("qrlbBD"), QStringLiteral("qrlbYear"), QStringLiteral("qrlbY"), QStringLiteral("qrlbR")});
}

// With SF_FZFPDYPJXHLX at "1" the box shows the number passed as invoiceId, and the serial text
// then decides the prefix alone. The certificate relies on this by passing the settlement number.
void FillSerialBox(InvoiceForm& f, const QString& serialText, qint64 invoiceId) {
    QString serial = PrintedNumber(serialText);
    if (LoadedParameters.SF_FZFPDYPJXHLX == u"1")
        serial = (serialText.contains(QLatin1String("NO:")) ? QStringLiteral("N0: ") : QString()) + QString::number(invoiceId);
    f.setText(QStringLiteral("qrlbFPXH00"), serial);
}

void FillVoidedInvoiceNote(InvoiceForm& f) {
    if (LoadedParameters.MZSF_SFTSDYZSFP != u"Y" || !ReprintWindowLookup) return;
    ReprintWindowState s;
    if (!ReprintWindowLookup(s)) return;
    // The note sits on a different label per form: QRLabel25 on the old full layout, QRLabel27 on
    // the new full layout and QRLabel1 on the data-only forms of both.
    QString label = QStringLiteral("QRLabel25");
    if (f.isNewLayout()) label = f.isFullLayout() ? QStringLiteral("QRLabel27") : QStringLiteral("QRLabel1");
    else if (!f.isFullLayout()) label = QStringLiteral("QRLabel1");
    // All three conditions are needed to show the note. If one fails the label is cleared, so the
    // caption it was built with cannot print.
    const bool show = s.active && s.voidedNo != u"0" && s.hasRows;
    f.setText(label, show ? QStringLiteral("票据号") + s.voidedNo + QStringLiteral("已作废") : QString());
}

void PlaceInvoiceItems(InvoiceForm& f, const QList<InvoiceItemLine>& lines) {
    for (qsizetype k = 0; k < lines.size(); ++k) {
        // A zero row keeps its place and leaves a gap, because the label number comes from the row
        // index. The item queries exclude zero rows, but the combined row from FitInvoiceItems can
        // come to zero when charges and refunds cancel out.
        if (lines[k].amount.isZero()) continue;
        f.setText(QStringLiteral("qrlbFeeItem_%1").arg(k + 1), lines[k].name);
        f.setText(QStringLiteral("qrlbFeeMoney_%1").arg(k + 1), Money2(lines[k].amount));
    }
}

// The amount in words of an absolute amount, "(退款)" after a refund; an amount beyond the words
// leaves the label as it was (the failure box has said why).
void FillAmountInWords(InvoiceForm& f, Money words, Money total) {
    // The sign is dropped from the words and shows in the suffix alone: -12.50 prints the words
    // for 12.50 followed by "(退款)". The suffix follows the invoice total, which can differ from
    // the amount being spelled out.
    const QString w = MoneyToChinese(words.abs());
    if (w.isEmpty() && !words.isZero()) return;
    QString t = w;
    if (total < Money::fromUnits(-1)) t += QStringLiteral("(退款)");  // below -0.0001
    f.setText(QStringLiteral("qrlbHJDXJE"), t);
}

// Expects a freshly built form and returns true only when it may be shown or printed. False covers
// a missing invoice, a refusal by the operator or a site rule, a zero total and missing item
// lines; the form may then be partly filled and must be dropped.
bool FillInvoiceForm(InvoiceForm& f, const QString& serialText, const QString& settleKind, qint64 invoiceId,
                     InvoiceFillMode mode) {
    const TLoadedParameters& P = LoadedParameters;
    const bool copy = mode == InvoiceFillMode::BlankPaperCopy;
    const bool cert = mode == InvoiceFillMode::Certificate;
    const bool full = f.isFullLayout();
    const bool var = f.isVariant();
    const bool newL = f.isNewLayout();
    const bool oldL = !newL;
    // This marker in the serial text switches the audit marks on the page, the prefix in the
    // serial box and the source of the prepay balance.
    const bool audit = serialText.contains(QLatin1String("NO:"));
    // The blank-paper copy also uses a full-layout form, so the layout alone does not tell a real
    // preview from a copy.
    const bool preview = full && !copy;
    const QString cashMask = P.XT_JEQZ00.isEmpty() ? QStringLiteral("0.00") : P.XT_JEQZ00;
    // The fallback is needed here as well as in RoundToInvoiceMask, because step 16 passes this
    // mask straight to format().
    const QString insMask = P.XT_YBJEQZ.isEmpty() ? QStringLiteral("0.00") : P.XT_YBJEQZ;
    // A blank hospital id matches no list, even one that holds a blank entry.
    auto site = [](const QStringList& set, const QString& id) { return !id.isEmpty() && set.contains(id); };
    const QString hosp = LoginSession.HospitalId, dbHosp = LoginSession.ServerHospitalId;

    // 2. page geometry
    SetInvoicePage(f, audit && !copy && !cert);
    // 3. settle kind, serial, cleared labels
    if (!var && !cert) FillSettleKindLine(f, settleKind);
    // Later steps write these labels under conditions, so they are emptied first and a skipped
    // step prints nothing. One list serves all forms because setText ignores labels a form lacks.
    for (const char* l : {"qrlbYBZHYE", "qrlbFYRQ00", "qrlbTSBZ00", "qrlbBD", "QRFYCK00", "QRFYCK01", "QRLDYRQ", "qrlbGWYBZ"})
        f.setText(QString::fromLatin1(l), QString());
    // a certificate prints no settle kind and no balances
    if (cert)
        for (const char* l : {"QR_FPDYXS", "qrlbSBZFE0", "qrlbBJZFE0", "qrlbZHYE00"}) f.setText(QString::fromLatin1(l), QString());
    if (full) f.setText(QStringLiteral("QRLabel29"), FinanceRegistrationLine(LoginIniSettings.InvoiceRegistrationYear));
    if (newL) f.setText(QStringLiteral("qrlbKPKH"), LoginIniSettings.InvoiceStationNo);
    // The copy shows the serial as passed, whatever SF_FZFPDYPJXHLX says. A certificate's box
    // waits until the settlement number has been read.
    if (copy) f.setText(QStringLiteral("qrlbFPXH00"), PrintedNumber(serialText));
    else if (!cert) FillSerialBox(f, serialText, invoiceId);
    for (int k = 1; k <= 12; ++k) {
        f.setText(QStringLiteral("qrlbFeeItem_%1").arg(k), QString());
        f.setText(QStringLiteral("qrlbFeeMoney_%1").arg(k), QString());
    }
    // Starting values for the three payment parts; a part that no later step writes prints as
    // 0.00.
    for (const char* l : {"qrlbGRZH", "qrlbTCZF", "qrlbGRZF"}) f.setText(QString::fromLatin1(l), QStringLiteral("0.00"));
    if (!full && newL && !var) f.setText(QStringLiteral("QRLabel14"), QString());
    // 4. voided-invoice note
    if (!(var && !full) && !(copy && var && oldL) && !cert) FillVoidedInvoiceNote(f);

    // 5. the invoice row
    DbQuery inv(&dm().DBHis);
    // This row stays open through the whole fill, so it has a query of its own; the look-ups below
    // keep reusing the shared ones.
    inv.SetSql(QStringLiteral("select * from vw_sf_fp0000 where PJH000 = :p"));
    inv.Bind(QStringLiteral("p"), invoiceId);
    inv.Open();
    const bool found = !inv.IsEmpty();
    const qint64 settlement = found ? inv.FieldByName(QStringLiteral("JZDH00")).AsInt64() : 0;
    const QString patientId = found ? Str(inv, "BRID00") : QString();
    PatientFacts pat;
    // The copy reads its patient here, and step 8 skips the read for it. Categories 1 and 3 leave
    // before the question is asked, so the operator is not bothered for a copy that will not come.
    if (copy) {
        // the copy asks before it looks at the invoice row
        if (found) pat = ReadPatient(patientId, Str(inv, "TSBZBH"), Str(inv, "MZID00"), var);
        if (found && CategoryOneOrThree(pat.category)) return false;
        if (!AskYesNo(QStringLiteral("是否要打印该病人的全部发票(用空白纸)"), kSysTitle)) return false;
    }
    if (!found) {
        ShowCaptionedBox(kSysTitle, QStringLiteral("系统查找不到满足条件的发票信息!"), IconInformation);
        return false;
    }
    // the certificate's serial box shows the settlement number in place of the invoice id
    if (cert) FillSerialBox(f, serialText, settlement);
    const Money total = Col(inv, "BRZJE0");
    // A certificate is not asked about a zero total here, though on a data-only form the zero test
    // in step 17 still applies to it.
    if (total.isZero() && !cert) {
        // Yes stops, except on the old layout's direct print: there Yes goes on to its own
        // zero-total box and No drops the invoice silently
        const bool oldDirectPrint = oldL && !full && !copy;
        const bool yes = AskYesNo(QStringLiteral("发票的合计金额为零,是否不打印该发票吗?"), kSysTitle);
        if (yes != oldDirectPrint) return false;
    }

    // 7. pharmacy queue (old standard form, previewed or printed on stock)
    if (oldL && !copy && !var && P.SF_MZFPSFXSQYXX == u"Y") MarkDispensingAnnounced(f, settlement);

    // 8. patient look-ups
    QString deposit;
    GetCardDepositText(deposit, patientId.toDouble());
    f.setText(QStringLiteral("qrlbickje"), deposit);
    if (!copy) {
        // The blank visit id keeps ReadPatient from looking up the registration type. It is read
        // further down, once the medical-aid refusal has been passed.
        if (!var && newL) {
            pat = ReadPatient(patientId, Str(inv, "TSBZBH"), QString(), false);
        } else {
            pat = ReadPatient(patientId, Str(inv, "TSBZBH"), Str(inv, "MZID00"), var);
        }
        if (!var && site(SiteSkipsMedicalAidInvoice, hosp) && pat.category == 22) {
            ShowCaptionedBox(kSysTitle, QStringLiteral("医疗救助病人不打印发票!"), IconQuestion);
            return false;
        }
        if (!var && newL) pat.registrationType = ReadRegistrationType(patientId, Str(inv, "MZID00"));
    }
    if (!var && !pat.diseaseName.isEmpty() && P.SF_MZFPSFXSTSBZ == u"Y")
        f.setText(QStringLiteral("qrlbTSBZ00"), QStringLiteral("特殊病种:") + pat.diseaseName);
    // The branches after step 12 read this label back to decide whether the patient is insured, so
    // it must be written before them and hold nothing but the id.
    f.setText(QStringLiteral("qrlbBD"), pat.ybid);
    f.setText(QStringLiteral("qrlbName"), Str(inv, "BRXM00"));
    f.setText(QStringLiteral("qrlbGHH"), RecordAndRegistrationText(Str(inv, "BRBLH0"), Str(inv, "GHH000")));

    // 9. insurance registration number in place of the invoice id
    bool ybdjhPlaced = false;
    if (!var && !cert) {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select c.YBKH00, r.YBGHH0 as YBDJH0 from SF_PJSYQK b join SF_JZB000 a on b.FZPJH0 = a.PJH000 "
                                "join BM_BRXXB0 c on c.BRID00 = a.BRID00 left join SF_BRXXB0 r on r.GHH000 = b.GHH000 "
                                "where b.PJH000 = :p"));
        q.Bind(QStringLiteral("p"), invoiceId);
        q.Open();
        const QString ybkh = q.IsEmpty() ? QString() : Str(q, "YBKH00").trimmed();
        const QString ybdjh = q.IsEmpty() ? QString() : Str(q, "YBDJH0");
        q.Close();
        // Needs a real card number, neither blank nor "0", and SF_FPDYYBDJH at "Y"; the parameter
        // falls back to "N".
        if (!ybkh.isEmpty() && ybkh != u"0" && GetCS(QStringLiteral("SF_FPDYYBDJH"), QStringLiteral("N")) == u"Y") {
            if (full) {
                f.setText(QStringLiteral("qrlbYBDJH"), ybdjh);
                // Full forms have a separate label for the registration number, so the invoice
                // number is moved out of the printed area. It still receives its text below.
                f.hideAboveBand(QStringLiteral("qrlbFPH"));
            } else {
                f.setText(QStringLiteral("qrlbFPH"), ybdjh);
                // Data-only forms reuse the invoice number's label, so this flag stops the next
                // step from writing the id over it.
                ybdjhPlaced = true;
            }
        }
    }
    if (!ybdjhPlaced) f.setText(QStringLiteral("qrlbFPH"), QString::number(cert ? settlement : invoiceId));

    // 10, 11
    const QString jzrq = Str(inv, "JZRQ00");
    // Cut by position from a yyyyMMdd text: "20240315" gives 2024, 03 and 15.
    f.setText(QStringLiteral("qrlbYear"), jzrq.mid(0, 4));
    f.setText(QStringLiteral("qrlbY"), jzrq.mid(4, 2));
    f.setText(QStringLiteral("qrlbR"), jzrq.mid(6, 2));
    f.setText(QStringLiteral("qrlbXJJE"), QString());
    f.setText(QStringLiteral("qrlbZZJE"), QString());
    const Money zfje = Col(inv, "ZFJE00");
    f.setText(QStringLiteral("qrlbGRZF"), Money2(zfje));
    const QString gfje = Money2(Col(inv, "GFJE00"));
    // SF_SFXYBFSJMJE matters here for the new standard layout alone; the copy, the variant forms
    // and the old layout show the reduction regardless. The insured and railway branches below
    // overwrite this label with their own amount.
    if (gfje != u"0.00" && (copy || var || oldL || P.SF_SFXYBFSJMJE == u"Y"))
        f.setText(QStringLiteral("qrlbTCZF"), gfje + QStringLiteral("(减免)"));
    // 12
    InvoiceTotalAmount = ToMask(copy ? SumSelfPayAndBooked(QStringLiteral("5"), settlement) : total, cashMask);

    // The branches below go by precedence: insured, then railway, then a booked amount, then plain
    // self-pay. A copy counts as neither insured nor railway, so it lands in one of the last two.
    const bool insured = !copy && IsInsuredId(f.text(QStringLiteral("qrlbBD")));
    const Money jzje = Col(inv, "JZJE00");
    const std::optional<Money> railway = insured || copy ? std::nullopt : RailwaySettlementBalance(patientId.toLongLong(), settlement);
    if (insured) {
        // 13
        f.setText(QStringLiteral("QRLabel14"), full ? QStringLiteral("个人医疗帐户支付:") : QString());
        Money grzh = Col(inv, "GRZHZF");
        // The variant forms include SBGRZH in the account payment in every case, the standard
        // forms when SF_GRZFSFBHSB is "Y".
        if (var || P.SF_GRZFSFBHSB == u"Y") grzh += Col(inv, "SBGRZH");
        f.setText(QStringLiteral("qrlbGRZH"), Money2(grzh));
        f.setText(QStringLiteral("qrlbTCZF"), GetInsuranceInvoiceText(QStringLiteral("1"), settlement));
        f.setText(QStringLiteral("qrlbGRZF"), Money2(zfje));
        f.setText(QStringLiteral("qrlbSBZFE0"), QString());
        f.setText(QStringLiteral("qrlbBJZFE0"), QString());
        f.setText(QStringLiteral("qrlbSBTCJJ"), GetInsuranceInvoiceText(var ? QStringLiteral("2") : QStringLiteral("3"), settlement));
        if (!var) f.setText(QStringLiteral("qrlbGWYBZ"), GetInsuranceInvoiceText(QStringLiteral("4"), settlement));
        if (P.SF_MZFPSFDYYBGRZHYE == u"Y" && !cert) {
            // the invoice's own balance when none was read; the shared value is never written here
            QString balance = InsuranceAccountBalanceText.trimmed();
            if (balance.isEmpty()) balance = inv.FieldByName(QStringLiteral("YBZHYE")).IsNull() ? QString() : Money2(Col(inv, "YBZHYE"));
            if (!balance.isEmpty()) {
                // "N" always, "Y" only for a card that is not the insurance id, anything else never
                bool show = var || P.SF_XNHBRBXSYBZHJE == u"N";
                if (!var && P.SF_XNHBRBXSYBZHJE == u"Y") {
                    DbQuery& q = dm().qryGeneral;
                    q.Close();
                    q.SetSql(QStringLiteral("select brid00, brxm00, ybkh00, ybid00 from BM_BRXXB0 where BRID00 = :b"));
                    q.Bind(QStringLiteral("b"), patientId.toLongLong());
                    q.Open();
                    show = !q.IsEmpty() && Str(q, "YBKH00") != Str(q, "YBID00");
                    q.Close();
                }
                if (show) f.setText(QStringLiteral("qrlbYBZHYE"), QStringLiteral("医保账户余额:") + balance);
            }
        }
        f.setText(QStringLiteral("qrlbXJJE"), QString());
        f.setText(QStringLiteral("qrlbZZJE"), QString());
        // Replaces the total from step 12, which was rounded to the cash mask, with one rounded to
        // the insurance mask. When this holds, the total becomes the self-pay part, and the steps
        // on words and figures work from that.
        const bool selfPayTotal = newL && preview && !CategoryOneOrThree(pat.category) && P.SF_DYQBFP != u"N";
        InvoiceTotalAmount = ToMask(selfPayTotal ? zfje : total, insMask);
    } else if (railway) {
        // the railway scheme's own parts, from its settlement
        f.setText(QStringLiteral("QRLabel14"), full ? QStringLiteral("个人医疗帐户支付:") : QString());
        f.setText(QStringLiteral("qrlbGRZH"), Money2(Col(inv, "GRZHZF") + Col(inv, "SBGRZH")));
        f.setText(QStringLiteral("qrlbTCZF"), Money2(Col(inv, "TCJJZF")));
        f.setText(QStringLiteral("qrlbGRZF"), Money2(zfje));
        if (!cert) f.setText(QStringLiteral("qrlbYBZHYE"), QStringLiteral("医保账户余额:") + Money2(*railway));
    } else if (!jzje.isZero()) {
        // 14
        f.setText(QStringLiteral("QRLabel14"), QStringLiteral("记         账:"));
        if (P.SF_SFCFFP.trimmed() == u"Y") {
            // The copy covers the whole settlement and so sums its lines with kinds "3" and "4";
            // an invoice sums its own lines with "1" and "2". Number and kind must be switched
            // together.
            const qint64 n = copy ? settlement : invoiceId;
            f.setText(QStringLiteral("qrlbGRZH"), Money2(SumSelfPayAndBooked(copy ? QStringLiteral("4") : QStringLiteral("2"), n)));
            f.setText(QStringLiteral("qrlbGRZF"), Money2(SumSelfPayAndBooked(copy ? QStringLiteral("3") : QStringLiteral("1"), n)));
        } else {
            f.setText(QStringLiteral("qrlbGRZH"), Money2(jzje));
            f.setText(QStringLiteral("qrlbGRZF"), Money2(zfje));
        }
    } else {
        f.setText(QStringLiteral("QRLabel14"), full ? QStringLiteral("个人医疗帐户支付:") : QString());
    }
    // 15
    if (!full)
        for (const char* l : {"qrlbGRZH", "qrlbTCZF", "qrlbGRZF", "qrlbXJJE", "qrlbZZJE"})
            if (f.text(QString::fromLatin1(l)).trimmed().isEmpty()) f.setText(QString::fromLatin1(l), QStringLiteral("0.00"));
    // 16 cash and transfer
    const Money zzfk = Col(inv, "ZZFK00");
    if (!var && !copy && site(SiteSplitCashAndTransfer, dbHosp) && pat.category == 99) {
        // Both amounts are rounded and printed with the insurance mask, unlike the other payment
        // labels, which use two decimals.
        f.setText(QStringLiteral("qrlbXJJE"), ToMask(Col(inv, "XJFKJE"), insMask).format(insMask));
        f.setText(QStringLiteral("qrlbZZJE"), ToMask(zzfk, insMask).format(insMask));
    } else {
        // Copies the self-pay text as it stands, so it has to come after the branches and the 0.00
        // filling that may change that label.
        f.setText(QStringLiteral("qrlbXJJE"), f.text(QStringLiteral("qrlbGRZF")));
    }
    // Self-pay of 30.00 with 20.00 transferred prints "30.00(转20.00)". It builds on the self-pay
    // label and so replaces whatever the cash label held from the step above.
    if (site(SiteShowsTransferPayment, hosp) && !zzfk.isZero())
        f.setText(QStringLiteral("qrlbXJJE"), f.text(QStringLiteral("qrlbGRZF")) + QStringLiteral("(转") + Money2(zzfk) + u')');
    // 17 amount in words
    if (!full && InvoiceTotalAmount.isZero()) {
        // The test uses the rounded total, so an amount that the mask rounds away, such as 0.04
        // with mask "0.0", stops here although it passed the earlier zero test.
        ShowCaptionedBox(QStringLiteral("发票提示"),
                         QStringLiteral("结账单号:") + QString::number(settlement) + QStringLiteral("该发票的合计金额为零,系统自动不打印该发票"),
                         IconInformation);
        return false;
    }
    // Decides for the words and the figures alike, so both show the same kind of amount: the
    // self-pay part when this is true, otherwise the invoice total.
    const bool selfPayWords = !copy && !CategoryOneOrThree(pat.category) && P.SF_DYQBFP != u"N";
    // Read from the label rather than from the invoice row, because step 14 may have put the sum
    // of the item shares there.
    const Money selfPay = ToMask(LabelMoney(f, QStringLiteral("qrlbGRZF")), insMask);
    FillAmountInWords(f, selfPayWords ? selfPay : InvoiceTotalAmount, InvoiceTotalAmount);
    // 18 total in figures
    QString figures = selfPayWords ? f.text(QStringLiteral("qrlbGRZF")) : Money2(InvoiceTotalAmount);
    if (!copy && !var) {
        // Adds the reduction behind the total, as in "80.00(减免:5.00)", when the parameter does not
        // ask for it in the payment part. On the new layout a second note for JMJE00 can follow.
        if (P.SF_SFXYBFSJMJE != u"Y" && gfje != u"0.00") figures += QStringLiteral("(减免:") + gfje + u')';
        const QString jmje = Money2(Col(inv, "JMJE00"));
        if (newL && P.SF_SFSYSFXMZMYHJM == u"Y" && jmje != u"0.00") figures += QStringLiteral("(减免:") + jmje + u')';
    }
    f.setText(QStringLiteral("qrlbHJJE"), figures);
    // 19 cashier, visit time
    QString cashier = Str(inv, "CZYXM0");
    if (!var && site(SiteShowsCashierLoginId, hosp)) cashier = Str(inv, "XKH000");
    f.setText(QStringLiteral("qrlbSFY"), full ? cashier : cashier.trimmed());
    if (oldL && !copy && P.SF_FPDYGHRQ.startsWith(u'Y')) {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select sf_js_dyghrq(:j) as ghrq00 from dual"));
        q.Bind(QStringLiteral("j"), settlement);
        q.Open();
        f.setText(QStringLiteral("QRLjzsj00"), QStringLiteral("就诊时间:") + Str(q, "GHRQ00"));
        q.Close();
        // Disabled labels do not print, so setting the text alone would not be enough if the form
        // declares this label disabled.
        f.setEnabled(QStringLiteral("QRLjzsj00"), true);
    }
    // 20 payment account and balance line
    {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // Full forms and the copy look up the account among the settlement's payments, data-only
        // forms among its charges for this registration. Without rows the account is 1, so missing
        // data does not lead to the cash mark below.
        if (full || copy) {
            q.SetSql(QStringLiteral("select coalesce(max(JFLBID), 1) as JFLBID from SF_BRJFB0 where JZDH00 = :j"));
            q.Bind(QStringLiteral("j"), settlement);
        } else {
            q.SetSql(QStringLiteral("select coalesce(max(JFLBID), 1) as JFLBID from SF_BRFY00 where MZH000 = :m and JZDH00 = :j"));
            q.Bind(QStringLiteral("m"), Str(inv, "GHH000")).Bind(QStringLiteral("j"), settlement);
        }
        q.Open();
        const int account = q.FieldByName(QStringLiteral("JFLBID")).AsInteger();
        q.Close();
        // Account 0 for a category 3 patient adds a cash mark behind the record number from step 8
        // and leaves the balance line out, unless SF_XJJSSFDYZHYE is "Y".
        if (account == 0 && P.SF_XJJSSFDYZHYE != u"Y" && pat.category == 3) {
            f.setText(QStringLiteral("qrlbGHH"), f.text(QStringLiteral("qrlbGHH")).trimmed() +
                                                     (copy ? QStringLiteral("(现金结算)") : QStringLiteral("(现)")));
        } else if (P.SF_MZFPSFDYYJJYE == u"Y" && !cert) {
            if (CardReturnedFlag == u"Y" && P.SF_JSJZTKFPSFXSQZQYJJYE == u"N") {
                f.setText(QStringLiteral("qrlbZHYE00"), QStringLiteral("预交金账户余额:0.00元"));
            } else {
                // An invoice opened with the "NO:" marker looks its balance up by settlement, the
                // others by patient.
                const QString balance = audit ? GetBalanceAtSettlement(QString::number(settlement)) : GetPrepayBalance(patientId);
                f.setText(QStringLiteral("qrlbZHYE00"), QStringLiteral("预交金账户余额:") + balance + InvoiceBalanceNote);
            }
        }
    }
    // 21 site fee category
    if (!var && site(SiteShowsFeeCategory, dbHosp)) {
        if (pat.category == 15) f.setText(QStringLiteral("QRLabel14"), QStringLiteral("财政厅公医办"));
        // Comes second so that the unit's name wins over the fixed text for category 15. The limit
        // of 16 bytes is eight Chinese characters in GBK. Both lines replace the caption chosen in
        // steps 13 and 14 and so must follow them.
        if (!pat.unitName.isEmpty()) f.setText(QStringLiteral("QRLabel14"), gbk::leftBytes(pat.unitName, 16));
        f.setText(QStringLiteral("QRLBRFB"), QStringLiteral("方式:") + pat.categoryName);
    }
    // 22 fee dates
    if (!copy) {
        const QString mode = P.SF_FZFPSFDYFYQZRQ;
        if (mode == u"Y" || mode == u"YN") {
            DbQuery& q = dm().qryGeneral;
            q.Close();
            // An aggregate without grouping returns one row even when nothing was charged, so the
            // empty first date is what tells that case.
            q.SetSql(QStringLiteral("select min(CZRQ00) as D1, max(CZRQ00) as D2 from SF_BRFY00 where JZDH00 = :j"));
            q.Bind(QStringLiteral("j"), settlement);
            q.Open();
            const QString d1 = Str(q, "D1"), d2 = Str(q, "D2");
            q.Close();
            if (!d1.isEmpty()) {
                // "Y" prints the first and last charge dates, "YN" the first charge date and the
                // invoice's own date, as in "结算日期:2024.03.01--2024.03.05".
                if (mode == u"Y") {
                    f.setText(QStringLiteral("qrlbFYRQ00"), QStringLiteral("费用日期:") + DotDate(d1) + QStringLiteral("--") + DotDate(d2));
                } else {
                    QString t = QStringLiteral("结算日期:") + DotDate(d1);
                    if (!jzrq.isEmpty()) t += QStringLiteral("--") + DotDate(jzrq);
                    f.setText(QStringLiteral("qrlbFYRQ00"), t);
                }
            }
        }
        // 23 print date
        if (!var && P.SF_FPSFXSDYRQ == u"Y") {
            // The date and time come from the clock of the machine that prints, not from the
            // database.
            const QDateTime now = QDateTime::currentDateTime();
            f.setText(QStringLiteral("QRLDYRQ"), QStringLiteral("打印日期:") + now.toString(QStringLiteral("yyyyMMdd hh:mm:ss")));
        }
    }
    // 24 - 26 item lines
    QList<InvoiceItemLine> rows =
        copy ? ReadItems(QStringLiteral("select XMMC00, XMJE00 from SF_JZMX00 where JZDH00 = :lvJZDH00 and XMJE00 <> 0 "
                                        "and ZFBL00 = 0 order by XMBH00"),
                         "lvJZDH00", settlement)
             : ReadItems(QStringLiteral("select XMMC00, XMJE00 from SF_PJSYMX where PJH000 = :p and XMJE00 <> 0 order by XMBH00"),
                         "p", invoiceId);
    // Full forms are refused without item lines, while data-only forms go on with the lines blank.
    // The copy lists only items whose self-pay share is zero, so a settlement without such items
    // stops here.
    if (rows.isEmpty() && full) {
        ShowCaptionedBox(QStringLiteral("发票显示"), QStringLiteral("系统无法找到该发票对应的项目的信息!"), IconQuestion);
        return false;
    }
    // Health checks print one line with the sum of all items under a configured name. Category 99
    // qualifies by itself, category 1 only when its registration type contains "体检", which is why
    // step 8 has to have read that type.
    const bool healthCheck = !copy && !var && P.SF_TJPJDYSFTSXS == u"Y" &&
                             ((pat.category == 1 && pat.registrationType.trimmed().contains(QStringLiteral("体检"))) ||
                              pat.category == 99);
    if (healthCheck) {
        Money sum;
        for (const InvoiceItemLine& r : rows) sum += r.amount;
        f.setText(QStringLiteral("qrlbFeeItem_1"), GetCS(QStringLiteral("SF_TJPJDYXSFPMC"), QString()));
        f.setText(QStringLiteral("qrlbFeeMoney_1"), Money2(sum));
    } else {
        // The copy has ten item lines and the other forms twelve. Labels beyond the rows given
        // stay blank from the clearing in step 3.
        PlaceInvoiceItems(f, FitInvoiceItems(rows, copy ? 10 : 12));
    }
    // Kept last because step 20 can still lengthen the record number, which shares a line with the
    // serial.
    KeepInvoiceLinesApart(f);
    return true;
}

namespace {

// The balance read from the card serves the invoice printed for it, and only that one: it is
// cleared when the routine that used it ends, on every way out.
struct BalanceTextUse {
    ~BalanceTextUse() { InsuranceAccountBalanceText.clear(); }
};

InvoiceFormKind FormFor(bool newLayout, bool full, bool variant) {
    if (full) {
        if (newLayout) return variant ? InvoiceFormKind::PreviewNewMavu : InvoiceFormKind::PreviewNew;
        return variant ? InvoiceFormKind::PreviewOldMavu : InvoiceFormKind::PreviewOld;
    }
    if (newLayout) return variant ? InvoiceFormKind::PrintNewMavu : InvoiceFormKind::PrintNew;
    return variant ? InvoiceFormKind::PrintOldMavu : InvoiceFormKind::PrintOld;
}

void RunInvoice(bool newLayout, bool preview, const QString& serialText, const QString& settleKind, qint64 invoiceId);

}  // namespace

// In these four calls the first flag picks the new layout and the second a preview instead of a
// direct print.
void PreviewInvoiceOldLayout(const QString& s, const QString& k, qint64 id) { RunInvoice(false, true, s, k, id); }
void PreviewInvoiceNewLayout(const QString& s, const QString& k, qint64 id) { RunInvoice(true, true, s, k, id); }
void PrintInvoiceNewLayout(const QString& s, const QString& k, qint64 id) { RunInvoice(true, false, s, k, id); }

void PrintInvoiceOldLayout(const QString& s, const QString& k, qint64 id) { RunInvoice(false, false, s, k, id); }

namespace {

bool InvoiceTemplateRun(const QString& serialText, bool preview, qint64 invoiceId);

// SF_FPGS00 chooses the output: "FR3" the report template, "0" the standard forms, "1" the variant
// forms. Any other value ends without output or message.
void RunInvoice(bool newLayout, bool preview, const QString& serialText, const QString& settleKind, qint64 invoiceId) {
    const QString set = LoadedParameters.SF_FPGS00;
    // Declared before the first return so that the balance text is cleared on the template path
    // and for unknown settings too.
    BalanceTextUse use;
    if (set == u"FR3") {
        // The template path builds no InvoiceForm, so the questions and refusals of
        // FillInvoiceForm do not take place here, and the settle kind is not passed on.
        InvoiceTemplateRun(serialText, preview, invoiceId);
        return;
    }
    if (set != u"0" && set != u"1") return;
    InvoiceForm form(FormFor(newLayout, preview, set == u"1"));
    // A refused fill is an ordinary return, while a printer that could not start ends in an
    // exception. Callers therefore cannot take a normal return as proof that something was
    // printed.
    if (!FillInvoiceForm(form, serialText, settleKind, invoiceId)) return;
    if (preview) {
        form.QuickRep1Preview(false);
    } else if (!form.Print()) {
        // the printer has said why; the preview that asked keeps its window and Print
        throw EPrintFrameError(QStringLiteral("发票未能打印"));
    }
}

}  // namespace

namespace {
// The copy exists for the standard and variant forms, not for the template setting. Standard
// exceptions from filling or previewing are logged and held here, so a failed copy does not
// disturb the caller's further work.
void RunBlankCopy(bool newLayout, const QString& serialText, const QString& settleKind, qint64 invoiceId) {
    const QString set = LoadedParameters.SF_FPGS00;
    if (set != u"0" && set != u"1") return;
    BlankPaperPreviewFlag = true;
    // The destructor resets the flag on the early return and after an exception as well, so it
    // cannot stay set for the next ordinary preview.
    struct Off {
        ~Off() { BlankPaperPreviewFlag = false; }
    } off;
    if (LoadedParameters.SF_DYQBFP == u"N") return;
    try {
        // Asks for the full layout, since blank paper carries none of the pre-printed lines and
        // captions that data-only forms rely on.
        InvoiceForm form(FormFor(newLayout, true, set == u"1"));
        if (!FillInvoiceForm(form, serialText, settleKind, invoiceId, InvoiceFillMode::BlankPaperCopy)) return;
        form.QuickRep1Preview(true);
    } catch (const std::exception& e) {
        qCWarning(lcInvoice) << "blank-paper invoice copy of" << invoiceId << "stopped:" << e.what();
    }
}
}  // namespace

void PrintBlankPaperInvoiceOldLayout(const QString& s, const QString& k, qint64 id) { RunBlankCopy(false, s, k, id); }
void PrintBlankPaperInvoiceNewLayout(const QString& s, const QString& k, qint64 id) { RunBlankCopy(true, s, k, id); }

namespace {
bool InvoiceTemplateRun(const QString& serialText, bool preview, qint64 invoiceId) {
    PrintInvoiceFastReport(serialText, preview, invoiceId);
    return true;
}
}  // namespace
