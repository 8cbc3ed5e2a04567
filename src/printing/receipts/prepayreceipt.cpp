/*
 * Prints or previews the receipts for prepayment deposits and refunds. The public functions all
 * lead to route(), which has prepareCall gather the patient, amounts and page settings once and
 * then picks a layout by the format parameter SF_YJJDGS0: a sheet, two copies, two parts, a slip
 * or a template. A preview keeps a copy of the texts, and printing from it comes back through
 * directFromPreview into the same route as a direct print. Shared state is the last texts, the
 * preview kind and the reprint mark, all global, so the order in which they are set matters.
 */
#include "printing/receipts/prepayreceipt.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/numbers.h"
#include "foundation/text/pinyin.h"
#include "foundation/ui/messages.h"
#include "platform/pjdy/pjdy.h"
#include "printing/printframe.h"
#include "accounts/accounthelpers.h"
#include "printing/receipts/prepayreceiptforms.h"
#include "printing/reportpreview.h"
#include "printing/templateprint.h"

#include <QFileInfo>
#include <memory>

// The texts directFromPreview falls back on when a preview carries none of its own.
TPrepayReceiptTexts LastPrepayReceiptTexts;
// Set by the two-copy preview to "4" for a deposit or "5" for a refund, the same kinds
// RegisterPrepayReceiptPrints registers.
QString PrepayReceiptPreviewKind = QStringLiteral("4");
QString CardFeeLabel;

// Position in the list is the only link between text and field, so this order and that of toList
// must change together. A list shorter than 13 is fine: value(i) gives an empty text past the end.
TPrepayReceiptTexts TPrepayReceiptTexts::fromList(const QStringList& l) {
    TPrepayReceiptTexts t;
    QString* f[13] = {&t.Method,     &t.PatientName, &t.RecordNo,     &t.Amount,      &t.IdNumber,
                      &t.PayingUnit, &t.Bank,        &t.ChequeNo,     &t.MovementNo,  &t.ReceiptNo,
                      &t.BalanceAfter, &t.CardDeposit, &t.CardDepositFlag};
    for (int i = 0; i < 13; ++i) *f[i] = l.value(i);
    return t;
}

QStringList TPrepayReceiptTexts::toList() const {
    return {Method,   PatientName, RecordNo,  Amount,       IdNumber,    PayingUnit,     Bank,
            ChequeNo, MovementNo,  ReceiptNo, BalanceAfter, CardDeposit, CardDepositFlag};
}

// Empties the last three fields but keeps them in the struct, so toList still returns 13 entries
// after it.
TPrepayReceiptTexts TPrepayReceiptTexts::firstTen() const {
    TPrepayReceiptTexts t = *this;
    t.BalanceAfter.clear();
    t.CardDeposit.clear();
    t.CardDepositFlag.clear();
    return t;
}

// Reads up to four numbers in the order top, left, width, length. "5,3,210,140" sets all four;
// "5,,210,140" sets only the top, because the empty second part ends the reading. Values not
// reached keep the struct's defaults.
ReceiptPageValues ParseReceiptPageValues(const QString& parameter) {
    ReceiptPageValues v;
    QString s = parameter.trimmed();
    if (s.isEmpty()) return v;
    double* cells[4] = {&v.top, &v.left, &v.width, &v.length};
    for (int i = 0; i < 4; ++i) {
        QString part;
        if (i < 3) {
            // the text up to the next comma: none there leaves it empty, which stops the reading
            const qsizetype comma = s.indexOf(u',');
            part = comma < 0 ? QString() : s.left(comma);
            s = comma < 0 ? QString() : s.mid(comma + 1);
        } else {
            // The last value takes all the remaining text, so a fifth part makes it unreadable and
            // the length keeps its default.
            part = s;
        }
        bool ok = false;
        const double n = part.trimmed().toDouble(&ok);
        if (!ok) break;
        *cells[i] = n;
    }
    return v;
}

// -1 means "leave the form's own measure", tested separately for each value, so a parameter may
// override some and not others.
void ApplyReceiptPageValues(ReportForm& form, const ReceiptPageValues& v) {
    if (v.top != -1) form.marginTopMm = v.top;
    if (v.left != -1) form.marginLeftMm = v.left;
    if (v.width != -1) form.pageWidthMm = v.width;
    if (v.length != -1) form.pageHeightMm = v.length;
}

// Drops the zero before the decimal point: 0.50 becomes ".50" and -0.50 becomes "-.50", while
// 12.00 stays as it is.
QString FormatHashMoney(Money amount) {
    QString s = amount.toString(2);
    if (s.startsWith(QLatin1String("0."))) s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0."))) s.remove(1, 1);
    return s;
}

bool ConfirmBox(const QString& text, const QString& caption) { return AskYesNo(text, caption); }

namespace {

const char* const kPrintFailed = "打印预交金票据失败，请补打预交金票据！";
const char* const kBrowsing = "查询浏览";

// Each value joins two independent choices, deposit or refund and preview or direct. The code
// below asks through the two predicates and does not compare values, so a new routine has to be
// added to them.
enum class Routine { DepositPreview, DepositDirect, RefundPreview, RefundDirect };
bool isRefund(Routine r) { return r == Routine::RefundPreview || r == Routine::RefundDirect; }
bool isPreview(Routine r) { return r == Routine::DepositPreview || r == Routine::RefundPreview; }

// What every route of one call works from, looked up once.
struct ReceiptCall {
    Routine routine;
    TPrepayReceiptTexts t;
    ReceiptPageValues page;
    QString idNumber;
    // Comes from the same row as idNumber, which is read only for patients registered with a 身份证;
    // for others it stays 0 and the identity number stays empty.
    qint64 patientId = 0;
    Money amount;   // text 4 as ParseFloatOrZero reads it
    Money rounded;  // rounded once to the cash unit, from the exact amount
    QString mask;
    QDate today;

    // Looks the balance up again at each call. A movement number that is not numeric is passed on
    // as 0.
    QString balance() const { return GetPrepayBalanceByRecordNo(t.RecordNo, t.MovementNo.trimmed().toLongLong()); }
    QString money(Money m) const { return m.format(mask); }
    QString date() const { return today.toString(QStringLiteral("yyyy-MM-dd")); }
};

// Must run before any layout is built, since the layouts use only what is collected here and the
// global parameters.
ReceiptCall prepareCall(Routine routine, const TPrepayReceiptTexts& texts) {
    ReceiptCall c;
    c.routine = routine;
    c.t = texts;
    if (isRefund(routine)) {
        // Refunds print negative whatever sign the caller gave.
        const QString a = c.t.Amount.trimmed();
        // "50" becomes "-50"; an amount that is already negative, or zero, is left alone.
        if (Money::parse(a).sign() > 0) c.t.Amount = u'-' + a;
    }
    // Refunds and deposits have separate page parameters, so moving one form does not move the
    // other.
    c.page = ParseReceiptPageValues(isRefund(routine) ? LoadedParameters.SF_TYJJDLEFTTOP : LoadedParameters.SF_YJJDLEFTTOP);
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select BRZJBH, BRID00 from BM_BRXXB0 where BRBLH0 = :blh and BRZJLX = '身份证' limit 1"));
    q.Bind(QStringLiteral("blh"), c.t.RecordNo.trimmed());
    q.Open();
    if (!q.IsEmpty()) {
        c.idNumber = q.FieldByName(QStringLiteral("BRZJBH")).AsString();
        c.patientId = q.FieldByName(QStringLiteral("BRID00")).AsInt64();
    }
    q.Close();
    // Any parameter value other than "0.0" means two decimals.
    c.mask = LoadedParameters.XT_JEQZ00 == QLatin1String("0.0") ? QStringLiteral("0.0") : QStringLiteral("0.00");
    c.amount = Money::parse(c.t.Amount);
    // With the mask "0.0", 12.35 becomes 12.4 and a refund of -12.35 becomes -12.4.
    c.rounded = c.amount.rounded(c.mask == QLatin1String("0.0") ? 1 : 2, RoundMode::HalfAway);
    // Read once, so all date labels of a receipt agree even when it is printed around midnight.
    c.today = AppClock::now().date();
    return c;
}

void showPrintFailed() { ShowCaptionedBox(QStringLiteral("提示"), QString::fromUtf8(kPrintFailed), IconQuestion); }

// A guarded route: any failure shows the one box and answers false.
template <typename F>
bool guarded(F&& body) {
    try {
        // A false returned by the body goes through without a box; only an exception shows one.
        return body();
    } catch (const std::exception&) {
        showPrintFailed();
    } catch (...) {
        showPrintFailed();
    }
    return false;
}

void set(ReportForm& f, const char* name, const QString& text) { SetDataLabel(f, QString::fromUtf8(name), text); }
// Sets a new upper edge in the form's own measure. The result of item() is used unchecked, so the
// name must exist on the form.
void moveTop(ReportForm& f, const char* name, double top) { f.item(QString::fromUtf8(name))->rect.moveTop(top); }

// The preview keeps its own copy of the texts: its 套打 prints this receipt even when another
// receipt has been handed over meanwhile.
bool showPreview(ReportForm& form, const QString& kind, const QString& documentNo, const QString& serial,
                 const ReceiptCall& c) {
    // The result is checked before use: without a preview window there is nothing to attach the
    // texts to, and the call still reports success.
    TFormRpPreview* p = PreviewFormPages(form, kind, documentNo, serial);
    if (p) p->Captured.insert(QStringLiteral("prepayTexts"), c.t.firstTen().toList());
    return true;
}

bool output(ReportForm& form, const ReceiptCall& c, const QString& kind, const QString& documentNo,
            const QString& serial) {
    if (isPreview(c.routine)) return showPreview(form, kind, documentNo, serial, c);
    PrintFormDirect(form);
    return true;
}

// The fields the deposit and refund sheets share; the amount text is the sheet's own.
void fillSheet(ReportForm& form, const ReceiptCall& c, const QString& variant, const QString& amountText) {
    set(form, "qrlbXH0000", c.t.ReceiptNo.trimmed());
    set(form, "qrlbCZRQ00", c.date());
    set(form, "qrlbBRXM00", c.t.PatientName);
    set(form, "qrlbMZH000", c.t.RecordNo);
    set(form, "qrlbJKJE00", amountText);
    set(form, "qrlbJKDW00", c.t.PayingUnit);
    set(form, "qrlbKHYH00", c.t.Bank);
    set(form, "qrlbZH0000", c.t.ChequeNo);
    set(form, "qrlbSFY000", LoginSession.OperatorName);
    // The movement number is printed for variant "11" or when the parameter asks for it. The
    // sheets read this label back afterwards to decide whether the preview gets a document number.
    const bool showNo = variant == QLatin1String("11") || LoadedParameters.SF_YJJDSFDYPJH == QLatin1String("Y");
    set(form, "qrlbPJH000", showNo ? c.t.MovementNo : QString());
}

// Deposit sheet, variants "0", "11", "21".
bool depositSheet(const ReceiptCall& c, const QString& variant) {
    // Preview and print use two different form definitions, which is why the positions and the
    // visible items below depend on this flag.
    const bool preview = isPreview(c.routine);
    auto form = MakePrepayReceiptForm(preview ? PrepayForm::DepositSheet : PrepayForm::DepositSheetPrint);
    ApplyReceiptPageValues(*form, c.page);
    // Clearing has to come before the texts are set, or it would wipe them again.
    ClearDataLabels(*form);
    if (variant == QLatin1String("11")) {
        moveTop(*form, "qrlbSFY000", 67.7);
        if (!preview) {
            form->item(QStringLiteral("qrlbJKXS00"))->rect.translate(7.9, 0);
            form->item(QStringLiteral("qrlbMZH000"))->rect.translate(7.9, 0);
        }
    } else if (variant == QLatin1String("21")) {
        ReportItem* notice = form->item(QStringLiteral("qrlbYQTS00"));
        notice->visible = true;
        notice->text = PrepayNotice21();
        // The same line sits at a different height on the two forms, so the balance and the paying
        // unit are moved to a value per form.
        const double top = preview ? 47.6 : 38.1;
        moveTop(*form, "qrlbZHYE00", top);
        moveTop(*form, "qrlbJKDW00", top);
        if (!preview) {
            // Hiding an item does not empty it, so fillSheet can still give this label a text and
            // the test on it below still works.
            form->item(QStringLiteral("qrlbPJH000"))->visible = false;
            form->item(QStringLiteral("qrlbXH0000"))->visible = false;
        }
    }
    set(*form, "qrlbZHYE00", QStringLiteral("预交金账户余额:") + c.balance());
    // The words come from the amount rounded to the cash unit, the figures from the exact amount
    // formatted with the mask.
    const QString words = MoneyToChinese(c.rounded);
    fillSheet(*form, c, variant,
              preview ? words + QStringLiteral(" ￥") + c.money(c.amount) : words + QStringLiteral("(￥") + c.money(c.amount) + u')');
    set(*form, "qrlbJKXS00", c.t.Method);
    // Reads the label that fillSheet has just set, so it must stay after that call.
    const bool showNo = !form->item(QStringLiteral("qrlbPJH000"))->text.isEmpty();
    return output(*form, c, QStringLiteral("4"), showNo ? c.t.MovementNo : QString(), c.t.ReceiptNo.trimmed());
}

// Words and figures both use the absolute amount, and a minus appears only if the parameter is
// "Y": a refund of 50 reads "(￥-50.00)" with it and "(￥50.00)" without it.
QString refundAmountText(const ReceiptCall& c) {
    const QString open = LoadedParameters.SF_YJJTKJESFXSFS == QLatin1String("Y") ? QStringLiteral("(￥-") : QStringLiteral("(￥");
    return MoneyToChinese(c.rounded.abs()) + open + c.money(c.amount.abs()) + u')';
}

void bankRefundNotice(const ReceiptCall& c) {
    // A refund in cash involves no bank, so neither the question nor the notice appears.
    if (c.t.Method == QStringLiteral("现金")) return;
    if (!AskYesNo(QStringLiteral("打印门诊预交金银行退款通知单吗?"), QStringLiteral("确认"))) return;
    auto form = MakePrepayReceiptForm(PrepayForm::RefundNotice);
    ApplyReceiptPageValues(*form, c.page);
    ClearDataLabels(*form);
    set(*form, "qrlbTKPT", c.t.ReceiptNo.trimmed());
    set(*form, "qrlbBRXM", c.t.PatientName);
    set(*form, "qrlbMZH", c.t.RecordNo);
    set(*form, "qrlbJE", refundAmountText(c));
    set(*form, "qrlbDWMC", c.t.PayingUnit);
    set(*form, "qrlbYHZH", c.t.Bank);
    set(*form, "qrlbSFY", LoginSession.OperatorName);
    set(*form, "qrlbSFSJ", c.date());
    PreviewFormPages(*form, QStringLiteral("5"), c.t.MovementNo, c.t.ReceiptNo.trimmed());
}

// Refund sheet, variants "0", "11", "20"; the preview asks for the bank notice afterwards.
bool refundSheet(const ReceiptCall& c, const QString& variant) {
    const bool preview = isPreview(c.routine);
    auto form = MakePrepayReceiptForm(preview ? PrepayForm::RefundSheet : PrepayForm::RefundSheetPrint);
    ApplyReceiptPageValues(*form, c.page);
    ClearDataLabels(*form);
    if (preview) set(*form, "qrlb_PZMC00", RefundSheetTitle() + u'(' + c.t.Method.trimmed() + u')');
    if (variant == QLatin1String("11")) {
        if (preview) {
            // The preview shifts three items down by a distance, while the print form below sets
            // one item to a fixed height.
            for (const char* n : {"qrlbSFY000", "QRLabel12", "QRLabel14"}) form->item(QString::fromUtf8(n))->rect.translate(0, 7.9);
        } else {
            moveTop(*form, "qrlbSFY000", 71.4);
        }
    } else if (variant == QLatin1String("20")) {
        form->item(QStringLiteral("QRlbICKYE0"))->visible = true;
        set(*form, "QRlbICKYE0", QStringLiteral("IC卡账户余额:") + c.balance());
    }
    // The labels set here include the movement number, which the document number below is derived
    // from.
    fillSheet(*form, c, variant, refundAmountText(c));
    set(*form, "qrlbSFZH00", c.t.IdNumber);
    const bool showNo = !form->item(QStringLiteral("qrlbPJH000"))->text.isEmpty();
    const bool done = output(*form, c, QStringLiteral("5"), showNo ? c.t.MovementNo : QString(), c.t.ReceiptNo.trimmed());
    // Comes after the receipt's own preview and only for previews. Its outcome does not touch the
    // result, so declining the notice does not turn the refund receipt into a failure.
    if (preview) bankRefundNotice(c);
    return done;
}

// Format "4": two identical copies side by side.
bool twoCopy(const ReceiptCall& c) {
    const bool preview = isPreview(c.routine), refund = isRefund(c.routine);
    // Written here and read again at the end of this function to choose the preview's kind; a
    // direct print leaves it untouched.
    if (preview) PrepayReceiptPreviewKind = refund ? QStringLiteral("5") : QStringLiteral("4");
    auto form = MakePrepayReceiptForm(preview ? PrepayForm::TwoCopy : PrepayForm::TwoCopyPrint);
    ApplyReceiptPageValues(*form, c.page);
    ClearDataLabels(*form);
    if (preview) {
        const QString title = LoginSession.HospitalShortName + QStringLiteral("门诊预交金收据");
        set(*form, "qrlbYYPJMC", title);
        set(*form, "qrlbYYPJMC01", title);
        set(*form, "qrlbPJH000", c.t.MovementNo);
        set(*form, "qrlbCZRQ00", c.date());
        set(*form, "qrlbCZRQ01", c.date());
        set(*form, "qrlbXH0000", c.t.ReceiptNo.trimmed());
        set(*form, "qrlbXH0001", c.t.ReceiptNo.trimmed());
    } else {
        // The print form gets the date with blanks in place of dashes, and neither the title nor
        // the movement and receipt numbers are set on it.
        const QString d = c.today.toString(QStringLiteral("yyyy MM dd"));
        set(*form, "qrlbCZRQ00", d);
        set(*form, "qrlbCZRQ01", d);
    }
    const QString initials = GetPinyinInitials(LoginSession.OperatorName);
    const QString amount = QStringLiteral("￥") + FormatHashMoney(c.amount);
    const QString kind = refund ? QStringLiteral("(退款)") : QStringLiteral("(收款)");
    // Unlike the sheets, this layout takes words and figures from the signed, unrounded amount.
    const QString words = MoneyToChinese(c.amount);
    // The two copies name their labels unevenly. The empty suffix yields qrlbMZH000, qrlbBRXM00
    // and qrlbJKJE; "01" yields qrlbMZH001, qrlbBRXM01 and qrlbJKJE01. That is why three forms of
    // the suffix are built.
    for (const char* suffix : {"", "01"}) {
        const QString s = QString::fromUtf8(suffix);
        const QString one = s.isEmpty() ? QStringLiteral("00") : s;
        const QString two = s.isEmpty() ? QStringLiteral("000") : QStringLiteral("001");
        SetDataLabel(*form, QStringLiteral("qrlbMZH") + two, c.t.RecordNo);
        SetDataLabel(*form, QStringLiteral("qrlbBRXM") + one, c.t.PatientName);
        SetDataLabel(*form, QStringLiteral("qrlbSFY") + two, initials);
        SetDataLabel(*form, QStringLiteral("qrlbJKJE") + s, amount);
        QString w = kind + words;
        // On a printed refund the figures follow the words on the same line, so the words are cut
        // to 25 GBK bytes and padded to 25. At two bytes per Chinese character that leaves room
        // for twelve whole ones.
        if (refund && !preview)
            w = kind + PadRight(gbk::leftBytes(words, 25), 25) + FormatHashMoney(c.amount) + (s.isEmpty() ? QString() : QStringLiteral(" "));
        SetDataLabel(*form, QStringLiteral("qrlbJKDXJE") + s, w);
    }
    if (!preview) {
        PrintFormDirect(*form);
        return true;
    }
    return showPreview(*form, PrepayReceiptPreviewKind == QLatin1String("4") ? QStringLiteral("4") : QStringLiteral("5"),
                       c.t.MovementNo, c.t.ReceiptNo.trimmed(), c);
}

// Any other format: the stub and the patient's part.
bool twoPart(const ReceiptCall& c) {
    const bool preview = isPreview(c.routine), refund = isRefund(c.routine);
    auto form = MakePrepayReceiptForm(preview ? PrepayForm::TwoPart : PrepayForm::TwoPartPrint);
    ApplyReceiptPageValues(*form, c.page);
    ClearDataLabels(*form);
    // Only the refund preview changes the two titles, and the kind passed to the preview at the
    // end is read back from the first of them.
    if (refund && preview) {
        form->item(QStringLiteral("QRLabel17"))->text = RefundSheetTitle();
        form->item(QStringLiteral("QRLabel18"))->text = RefundSheetTitle();
    }
    // Only a deposit preview shows the amount with its own sign. The other cases print the
    // absolute amount, and the parameter then decides whether a refund gets a minus: -50 becomes
    // "50.00", or "-50.00" with "Y".
    const bool signedAmount = !refund && preview;
    const Money shown = signedAmount ? c.amount : c.amount.abs();
    QString je = c.money(shown);
    if (refund && LoadedParameters.SF_YJJTKJESFXSFS == QLatin1String("Y")) je = u'-' + je;
    const QString words = MoneyToChinese(signedAmount ? c.rounded : c.rounded.abs());
    // Both parts carry the same data; only the label suffix differs, so a new label has to exist
    // on the form under both names.
    for (const char* part : {"_01", "_02"}) {
        const QString p = QString::fromUtf8(part);
        SetDataLabel(*form, QStringLiteral("qrlbCZRQ") + p, c.date());
        SetDataLabel(*form, QStringLiteral("qrlbPJXH") + p, c.t.ReceiptNo.trimmed());
        SetDataLabel(*form, QStringLiteral("qrlbLSH") + p, c.t.MovementNo);
        SetDataLabel(*form, QStringLiteral("qrlbBRXM") + p, c.t.PatientName);
        SetDataLabel(*form, QStringLiteral("qrlbYE") + p, c.balance());
        SetDataLabel(*form, QStringLiteral("qrlbJBR") + p, LoginSession.OperatorName);
        SetDataLabel(*form, QStringLiteral("qrlbJE") + p, je);
        SetDataLabel(*form, QStringLiteral("qrlbDXJE") + p, words);
    }
    if (!preview) {
        PrintFormDirect(*form);
        return true;
    }
    const bool refundTitle = form->item(QStringLiteral("QRLabel17"))->text == RefundSheetTitle();
    return showPreview(*form, refundTitle ? QStringLiteral("5") : QStringLiteral("4"), c.t.ReceiptNo.trimmed(),
                       c.t.MovementNo, c);
}

// Counts the patient's payments with a positive amount in category 1, so refunds do not lower the
// number.
qint64 depositCount(const ReceiptCall& c) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select count(*) as N from sf_brjfb0 where jflbid = 1 and JFJE00 > 0 and zffs00 in (1, 2, 8)"
                            " and brid00 = :brid"));
    q.Bind(QStringLiteral("brid"), c.patientId);
    q.Open();
    const qint64 n = q.FieldByName(QStringLiteral("N")).AsInt64();
    q.Close();
    return n;
}

bool slipLibrary(const ReceiptCall& c, const QString& format) {
    return guarded([&] {
        PrepaySlipContext x;
        x.now = AppClock::now();
        x.operatorName = LoginSession.OperatorName;
        x.loginId = LoginSession.LoginId;
        x.loginUpper = LoginSession.LoginIdUpper;
        x.balanceText = c.balance();
        x.idNumber = c.idNumber;
        x.cardFeeLabel = CardFeeLabel;
        // Only deposits in format "12" get the count. A receipt number that is exactly 补打 goes
        // without it.
        if (format == QLatin1String("12") && !isRefund(c.routine) && c.t.ReceiptNo.trimmed() != QStringLiteral("补打"))
            x.depositCount = QString::number(depositCount(c));
        const QStringList texts = PrepaySlipTexts(format, isRefund(c.routine), c.t, x);
        // The layout number and the two 0/1 flags tell the slip library what to print: the first
        // flag is 1 for a refund, the second 1 for a preview.
        pjdy::MZSF_MZYJJD0_Print(PrepaySlipLayout(format), isRefund(c.routine) ? 1 : 0, isPreview(c.routine) ? 1 : 0,
                                 texts);
        return true;
    });
}

// Deposit formats "0" and "20": the database template, the report template or the sheet.
bool depositTemplateRoute(const ReceiptCall& c) {
    const QString mode = isPreview(c.routine) ? QStringLiteral("0") : QStringLiteral("1");
    // This parameter is tested first, so the database template wins over the report template even
    // when both are switched on.
    if (LoadedParameters.SF_PRINTYJJPJZDY >= 1) {
        return guarded([&] {
            // The template does not get the receipt number, so a reprint is passed on through this
            // global mark.
            if (c.t.ReceiptNo.left(2) == QStringLiteral("补打")) PrepayReceiptReprintMark = QStringLiteral("Y");
            try {
                PrintPrepayReceiptTemplate(c.t.MovementNo, mode, QStringLiteral("0"));
            } catch (...) {
                // The mark is global and route() reads it too. Without this reset, a failed
                // reprint would mark the next receipt as a reprint; the exception then goes on to
                // guarded, which shows the box.
                PrepayReceiptReprintMark = QStringLiteral("N");
                throw;
            }
            return true;
        });
    }
    // Preview or print is decided here by the parameter MZYJJD handed over as the flag, not by the
    // routine of this call.
    if (LoadedParameters.SF_YJJFPSFSYXGS == QLatin1String("Y"))
        return PrintPrepayReceiptReport(c.t.MovementNo, c.t.ReceiptNo, c.t.PatientName, LoadedParameters.MZYJJD);
    // Sheet previews run unguarded, so an exception reaches the caller; direct prints turn it into
    // the failure box and false.
    if (isPreview(c.routine)) return depositSheet(c, QStringLiteral("0"));
    return guarded([&] { return depositSheet(c, QStringLiteral("0")); });
}

bool refundTemplateRoute(const ReceiptCall& c, const QString& variant) {
    // Only variant "0" may use the database template, and it has its own switch, separate from the
    // deposit one. Variant "20" goes straight to the sheet.
    if (variant == QLatin1String("0") && LoadedParameters.SF_PRINTYJJPJTKZDY >= 1) {
        return guarded([&] {
            PrintPrepayReceiptTemplate(c.t.MovementNo, isPreview(c.routine) ? QStringLiteral("0") : QStringLiteral("1"),
                                       QStringLiteral("1"));
            return true;
        });
    }
    if (isPreview(c.routine)) return refundSheet(c, variant);
    return guarded([&] { return refundSheet(c, variant); });
}

// The order of the tests matters. The fixed formats come first, then format "6" with its template,
// then whatever PrepaySlipLayout knows, and the two-part form takes all that is left, an empty or
// unknown format included.
bool route(Routine routine, const TPrepayReceiptTexts& texts) {
    ReceiptCall c = prepareCall(routine, texts);
    // A reprint from the movement query: every layout that prints the receipt number prints it
    // marked (the templates print the mark from the flag themselves).
    if (PrepayReceiptReprintMark == QLatin1String("Y") && !c.t.ReceiptNo.trimmed().startsWith(QStringLiteral("补打")))
        c.t.ReceiptNo = QStringLiteral("补打:") + c.t.ReceiptNo.trimmed();
    // Without an amount nothing is printed and no box appears; the caller sees only false.
    if (c.t.Amount.trimmed().isEmpty()) return false;
    const QString f = LoadedParameters.SF_YJJDGS0.trimmed();
    const bool refund = isRefund(routine), preview = isPreview(routine);
    if (f == QLatin1String("0") || f == QLatin1String("20") || f == QLatin1String("21")) {
        // Format "21" has its own sheet for deposits only; a refund under "21" goes on as variant
        // "0". In the same way "20" differs from "0" only for refunds.
        if (!refund && f == QLatin1String("21"))
            return preview ? depositSheet(c, f) : guarded([&] { return depositSheet(c, f); });
        if (refund && f == QLatin1String("20")) return refundTemplateRoute(c, f);
        return refund ? refundTemplateRoute(c, QStringLiteral("0")) : depositTemplateRoute(c);
    }
    if (f == QLatin1String("11")) {
        if (refund) return preview ? refundSheet(c, f) : guarded([&] { return refundSheet(c, f); });
        return preview ? depositSheet(c, f) : guarded([&] { return depositSheet(c, f); });
    }
    if (f == QLatin1String("4")) return guarded([&] { return twoCopy(c); });
    // Applies only to a deposit preview with the template switched on. A refund or a direct print
    // under "6" falls through to the tests below.
    if (f == QLatin1String("6") && !refund && preview && LoadedParameters.SF_PRINTYJJPJZDY >= 1) {
        PrintPrepayBalanceTemplate(c.t.MovementNo, QStringLiteral("0"), QStringLiteral("0"),
                                   Money::parse(c.t.CardDeposit), c.t.CardDepositFlag);
        return true;
    }
    // A negative layout number means the format is not a slip.
    if (PrepaySlipLayout(f) >= 0) return slipLibrary(c, f);
    return twoPart(c);
}

// Prefers the texts captured with the preview over the last ones handed over. Both hold only the
// first ten fields, so the balance after, the card deposit and its flag are empty in a print
// started from a preview.
bool directFromPreview(const DirectPrintRequest& r, bool refund) {
    const QVariant kept = r.captured.value(QStringLiteral("prepayTexts"));
    const TPrepayReceiptTexts t = kept.isValid() ? TPrepayReceiptTexts::fromList(kept.toStringList())
                                                 : LastPrepayReceiptTexts.firstTen();
    return refund ? PrintPrepayRefundReceiptDirect(t) : PrintPrepayReceiptDirect(t);
}

}  // namespace

bool PreviewPrepayReceipt(const TPrepayReceiptTexts& t) {
    // The handlers are registered before the preview opens, so that its print command finds them.
    RegisterPrepayReceiptPrints();
    return route(Routine::DepositPreview, t);
}
bool PrintPrepayReceiptDirect(const TPrepayReceiptTexts& t) { return route(Routine::DepositDirect, t); }
bool PreviewPrepayRefundReceipt(const TPrepayReceiptTexts& t) {
    RegisterPrepayReceiptPrints();
    return route(Routine::RefundPreview, t);
}
bool PrintPrepayRefundReceiptDirect(const TPrepayReceiptTexts& t) { return route(Routine::RefundDirect, t); }

bool PrintPrepayReceipt(const TPrepayReceiptTexts& t) {
    // Stored before the preview or print starts, as the fallback has to hold this receipt by then.
    // The route itself still gets all thirteen texts.
    LastPrepayReceiptTexts = t.firstTen();
    return PreviewFlagSaysPreview(LoadedParameters.MZYJJD) ? PreviewPrepayReceipt(t) : PrintPrepayReceiptDirect(t);
}

bool PrintPrepayRefundReceipt(const TPrepayReceiptTexts& t) {
    LastPrepayReceiptTexts = t.firstTen();
    return PreviewFlagSaysPreview(LoadedParameters.MZYJJD) ? PreviewPrepayRefundReceipt(t)
                                                            : PrintPrepayRefundReceiptDirect(t);
}

void RegisterPrepayReceiptPrints() {
    // The kind chosen for a preview decides which handler prints it, so "4" must stay with
    // deposits and "5" with refunds.
    RegisterDirectPrint(QStringLiteral("4"), [](const DirectPrintRequest& r) { return directFromPreview(r, false); });
    RegisterDirectPrint(QStringLiteral("5"), [](const DirectPrintRequest& r) { return directFromPreview(r, true); });
}

// Collects the values for the report template in a map from memo name to text. If number and name
// match no row, the column values are missing and the two amounts in words are those of zero, but
// the template is still run.
bool PrintPrepayReceiptReport(const QString& movementNo, const QString& receiptNo, const QString& patientName,
                              const QString& previewFlag) {
    QMap<QString, QString> memos;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // Movement number and patient name must both match. The subqueries add the card number, the
    // age and the balance to the row, so they reach the template like any other column.
    q.SetSql(QStringLiteral(
        "select a.*, (select c.ickh00 from IC_YHXX00 c where c.BRID00 = a.BRID00 and c.ZT0000 = '1' order by c.ICKH00"
        " limit 1) as ickh00, sf_bq_csrqtonl(a.BRCSRQ) as brnl00,"
        " (select z.xjye00 from SF_BRZHXX z where z.BRID00 = a.BRID00 and z.JFLBID = 1) as xjye00"
        " from VW_SF_BRJFB0 a where a.DJH000 = :djh and a.BRXM00 = :xm"));
    q.Bind(QStringLiteral("djh"), movementNo.trimmed().toLongLong());
    q.Bind(QStringLiteral("xm"), patientName);
    q.Open();
    Money paid, cash;
    if (!q.IsEmpty()) {
        // Every column goes in under its own name, so a column added to the view becomes available
        // to the template without a change here.
        for (int i = 0; i < q.FieldCount(); ++i) memos.insert(q.FieldName(i), q.Field(i).AsString());
        paid = Money::fromDbText(q.FieldByName(QStringLiteral("JFJE00")).AsString());
        cash = Money::fromDbText(q.FieldByName(QStringLiteral("XJYE00")).AsString());
    }
    q.Close();
    // Inserted after the columns, so these three win over a column of the same name.
    memos.insert(QStringLiteral("M_XLH00"), receiptNo);
    memos.insert(QStringLiteral("M_jkdx"), MoneyToChinese(paid));
    memos.insert(QStringLiteral("M_zhjedx"), MoneyToChinese(cash));
    return RunTemplateDocument(QStringLiteral("门诊预缴金格式.fr3"),
                               QStringLiteral("门诊预缴金格式.fr3 打印模板不存在，请和管理员联系！"),
                               LoginIniSettings.InvoicePrinter, previewFlag, memos);
}
