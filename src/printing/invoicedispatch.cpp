/*
 * Decides how a settlement's invoices leave the system, from the loaded parameters: city form,
 * provincial receipt or split window, port text, or the new or old layout, previewed or printed.
 * Two routing tables turn a few facts into an action, one after a charge and one for a print asked
 * from the preview, and the functions below them carry the action out. They share the global
 * current invoice id, printed mark and group count, and the data module's general query, which is
 * closed before any output starts. The provincial receipt prints from global fields that must be
 * loaded beforehand.
 */
#include "printing/invoicedispatch.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/invoicelayouts.h"
#include "printing/invoiceporttext.h"
#include "printing/cityinvoice.h"
#include "printing/provincialreceipt.h"
#include "printing/provincialinvoice.h"
#include "printing/reissuedinvoice.h"
#include "printing/split/invoicesplitwindow.h"
#include "platform/pjdy/pjdy.h"
#include "platform/voicecaller/voicecaller.h"

// Valid only for the settlement held in InvoiceGroupCountSettlement, so the two are set together
// through SetInvoiceGroupCount.
int InvoiceGroupCount = 0;
qint64 InvoiceGroupCountSettlement = 0;
// Set before each invoice is output and left at the last one. PrintInvoiceAfterCharge reads it to
// load the receipt's fields.
qint64 CurrentInvoiceId = 0;
QString InvoicePrinterName() { return LoginIniSettings.InvoicePrinter; }
QString InvoicePrintedMark;

// Holds the invoice printer as the default for a scope. The destructor goes back to the start-up
// default, not to the printer found on entry, so when guards nest, the inner one ends the switch
// for the outer one too. Output belongs before or inside the inner scope, not after it.
InvoicePrinterSwitch::InvoicePrinterSwitch() { SetDefaultPrinter(InvoicePrinterName()); }
InvoicePrinterSwitch::~InvoicePrinterSwitch() { SetDefaultPrinter(StartupDefaultPrinter); }

void SetInvoiceGroupCount(qint64 settlementNo, int count) {
    InvoiceGroupCountSettlement = settlementNo;
    InvoiceGroupCount = count;
}

namespace {

bool UsesNewLayout() {
    const TLoadedParameters& p = LoadedParameters;
    // NEWFPGS decides when it has a value, and SF_NEWFPGS only when it is blank: "N" with "Y"
    // gives the old layout, blank with "Y" the new one.
    return p.NEWFPGS == u"Y" || (p.NEWFPGS.trimmed().isEmpty() && p.SF_NEWFPGS == u"Y");
}

// The count of the settlement being printed: the caller's when it set it for this settlement,
// else its group in the database.
int GroupCountOf(qint64 settlementNo) {
    // Both globals start at 0, so without the test for 0 a settlement number of 0 would match a
    // count nobody set.
    if (InvoiceGroupCountSettlement == settlementNo && settlementNo != 0) return InvoiceGroupCount;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // `is distinct from 11` keeps the rows whose PLBH00 is null, which `<> 11` would drop.
    // InvoicesOf uses the same conditions, so change both together or the count and the list will
    // disagree.
    q.SetSql(QStringLiteral("select count(*) as N from SF_PJSYQK q join SF_JZB000 j on q.FZPJH0 = j.PJH000 "
                            "where j.JZDH00 = :j and q.PJZT00 = '0' and q.PLBH00 is distinct from 11"));
    q.Bind(QStringLiteral("j"), settlementNo);
    q.Open();
    const int n = q.FieldByName(QStringLiteral("N")).AsInteger();
    q.Close();
    return n;
}

QList<qint64> InvoicesOf(qint64 settlementNo) {
    QList<qint64> ids;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select q.PJH000 from SF_PJSYQK q join SF_JZB000 j on q.FZPJH0 = j.PJH000 "
                            "where j.JZDH00 = :j and q.PJZT00 = '0' and q.PLBH00 is distinct from 11 order by q.PJH000"));
    q.Bind(QStringLiteral("j"), settlementNo);
    q.Open();
    // The ids are copied out and the query closed before anything is output, because the query
    // object is shared.
    for (; !q.Eof(); q.Next()) ids << q.FieldByName(QStringLiteral("PJH000")).AsInt64();
    q.Close();
    return ids;
}

}  // namespace

// The first matching row wins, so the order is the rule. Kind "2" with preview "Y" and 3 invoices
// stops at the third row and previews; with 1 invoice it reaches the fourth and asks. Both come
// before the port row, so port printing refuses only the other kinds here.
AfterChargeAction RouteAfterCharge(const AfterChargeFacts& f) {
    struct Row {
        std::function<bool(const AfterChargeFacts&)> when;
        AfterChargeAction action;
    };
    static const QList<Row> rows = {
        {[](auto& f) { return f.provincialPreviewAll == u"Y" && f.invoiceKind == u"2"; }, AfterChargeAction::PreviewSettlement},
        {[](auto& f) { return f.previewFirst == u"N"; }, AfterChargeAction::PreviewSettlement},
        {[](auto& f) { return f.groupCount > 1 && f.invoiceKind == u"2"; }, AfterChargeAction::PreviewSettlement},
        {[](auto& f) { return f.invoiceKind == u"2"; }, AfterChargeAction::AskSplit},
        {[](auto& f) { return f.portPrinting != u"N"; }, AfterChargeAction::RefusePort},
        {[](auto&) { return true; }, AfterChargeAction::PrintSettlement},
    };
    for (const Row& r : rows)
        if (r.when(f)) return r.action;
    // The last row matches any facts, so this is reached only if that row is removed.
    return AfterChargeAction::PrintSettlement;
}

// The number is tested first because the caller converts it to an id right after routing; empty
// text also fails here. Port printing then outranks every invoice kind. For "1024" with port "N",
// kind "0", flag "N" and the new layout on, the rows fall through to NewLayout.
PreviewReprintAction RoutePreviewReprint(const PreviewReprintFacts& f) {
    struct Row {
        std::function<bool(const PreviewReprintFacts&)> when;
        PreviewReprintAction action;
    };
    static const QList<Row> rows = {
        {[](auto& f) { bool ok = false; f.documentNo.trimmed().toDouble(&ok); return !ok; }, PreviewReprintAction::BadNumber},
        {[](auto& f) { return f.portPrinting != u"N"; }, PreviewReprintAction::PortText},
        {[](auto& f) { return f.invoiceKind == u"1"; }, PreviewReprintAction::CityCertificate},
        {[](auto& f) { return f.invoiceKind == u"2"; }, PreviewReprintAction::ProvincialReceipt},
        {[](auto& f) { return f.reissuedFlag == u"Y"; }, PreviewReprintAction::Reissued},
        {[](auto& f) { return f.newLayout; }, PreviewReprintAction::NewLayout},
        {[](auto&) { return true; }, PreviewReprintAction::OldLayout},
    };
    for (const Row& r : rows)
        if (r.when(f)) return r.action;
    return PreviewReprintAction::OldLayout;
}

namespace {

// One invoice on the layout in use, previewed or printed at once, and its blank-paper copy.
void InvoiceWithCopy(bool preview, bool newLayout, const QString& serialText, const QString& settleKind, qint64 id) {
    if (preview && newLayout) PreviewInvoiceNewLayout(serialText, settleKind, id);
    else if (preview) PreviewInvoiceOldLayout(serialText, settleKind, id);
    else if (newLayout) PrintInvoiceNewLayout(serialText, settleKind, id);
    else PrintInvoiceOldLayout(serialText, settleKind, id);
    if (newLayout) PrintBlankPaperInvoiceNewLayout(serialText, settleKind, id);
    else PrintBlankPaperInvoiceOldLayout(serialText, settleKind, id);
}


// The invoices of a settlement in turn on the layout in use: the count first, and for a print the
// prompt to load the stock before each.
void EachInvoice(const QList<qint64>& ids, bool preview, const QString& serialText, const QString& settleKind) {
    if (ids.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("没有发票可打印！"), IconInformation);
        return;
    }
    if (ids.size() > 1)
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("本次有%1张发票！").arg(ids.size()), IconInformation);
    // Read once before the loop, so all invoices of the run use the same layout.
    const bool newLayout = UsesNewLayout();
    for (qint64 id : ids) {
        if (!preview) ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请准备好发票，开始打印！"), IconInformation);
        CurrentInvoiceId = id;
        InvoiceWithCopy(preview, newLayout, serialText, settleKind, id);
    }
}

}  // namespace

// The invoice kind is tested first. `purpose` and `invoiceIdText` count only when it is neither
// "1" nor "2"; the city and provincial branches always take the whole settlement.
void PreviewInvoicesOfSettlement(const QString& serialText, const QString& settleKind, const QString& purpose,
                                 const QString& invoiceIdText, qint64 settlementNo) {
    InvoicePrinterSwitch printer;
    const TLoadedParameters& p = LoadedParameters;
    if (p.SF_FPLXBZ0 == u"1") {
        PreviewCityInvoice(settlementNo);
        return;
    }
    if (p.SF_FPLXBZ0 == u"2") {
        if (p.SF_SFQYXFP_GZ != u"Y") {
            // each invoice of the settlement in the split window, which registers and prints it
            QList<QPair<qint64, QString>> invoices;
            DbQuery& q = dm().qryGeneral;
            q.Close();
            q.SetSql(QStringLiteral("select q.PJH000, q.PJXH00 from SF_PJSYQK q join SF_JZB000 j on q.FZPJH0 = j.PJH000 "
                                    "where j.JZDH00 = :j and q.PJZT00 = '0' and q.PLBH00 is distinct from 11 order by q.PJH000"));
            q.Bind(QStringLiteral("j"), settlementNo);
            q.Open();
            for (; !q.Eof(); q.Next())
                invoices << qMakePair(q.FieldByName(QStringLiteral("PJH000")).AsInt64(),
                                      q.FieldByName(QStringLiteral("PJXH00")).AsString().trimmed());
            q.Close();
            // The list is complete and the shared query closed before the first window opens. An
            // invoice without its own serial is shown with the caller's.
            for (const auto& [id, serial] : invoices) {
                SplitWindowMode = QStringLiteral("1");
                CurrentInvoiceId = id;
                ShowInvoiceSplitWindow(settlementNo, serial.isEmpty() ? serialText : serial, QString(), false, true);
            }
            return;
        }
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select PJH000, BRID00 from SF_JZB000 where JZDH00 = :j"));
        q.Bind(QStringLiteral("j"), settlementNo);
        q.Open();
        ProvincialInvoiceReportFields.InvoiceIdText = q.FieldByName(QStringLiteral("PJH000")).AsString();
        ProvincialInvoiceReportFields.PatientIdText = q.FieldByName(QStringLiteral("BRID00")).AsString();
        q.Close();
        SplitOrPrintProvincialInvoice(QString::number(settlementNo), ProvincialInvoiceReportFields.InvoiceIdText,
                                      ProvincialInvoiceReportFields.PatientIdText, p.MZFP00, QStringLiteral("N"), serialText);
        return;
    }
    QList<qint64> ids;
    if (purpose == u"2") {
        // one invoice of the audit window, when it is still an invoice
        const qint64 one = invoiceIdText.trimmed().toLongLong();
        if (one != 0) {
            DbQuery& q = dm().qryGeneral;
            q.Close();
            q.SetSql(QStringLiteral("select PJH000 from vw_sf_fp0000 where PJH000 = :p group by PJH000"));
            q.Bind(QStringLiteral("p"), one);
            q.Open();
            if (!q.IsEmpty()) ids << one;
            q.Close();
        }
    } else {
        ids = InvoicesOf(settlementNo);
    }
    EachInvoice(ids, true, serialText, settleKind);
}

// The texts go by position, 31 in all: five heading texts, the amounts 1 to 18 at indexes 5 to 22,
// then eight closing texts from the issue date at 23 to Booked at 30. Adding or dropping one
// shifts all that follow.
QStringList ProvincialReceiptTexts() {
    const TProvincialReceiptFields& f = ProvincialReceiptFields;
    QStringList t{f.Cell14Caption, f.Cell15Caption, f.Serial + f.SerialNote, f.NameLine, f.SchemeLine};
    for (int n = 1; n <= 18; ++n) t << f.Amount(n);
    t << f.IssueDate << f.AmountInWords << QStringLiteral("   ") + f.SelfPay + f.BankCardNote << f.PublicMedicalNo
      << f.Cashier << f.Memo << f.Total << f.Booked;
    return t;
}

// Takes no id and prints whatever ProvincialReceiptFields holds, so the right receipt must be
// loaded first. A library error ends in a box and does not reach the caller.
void PrintProvincialReceipt() {
    try {
        pjdy::Print_MZFP(ProvincialReceiptTexts());
    } catch (const EPjdyLibraryError& e) {
        ShowCaptionedBox(QStringLiteral("错误"), e.message(), IconError);
    }
}

void PrintInvoicesOfSettlement(const QString& serialText, const QString& settleKind, qint64 settlementNo) {
    InvoicePrinterSwitch printer;
    const QString kind = LoadedParameters.SF_FPLXBZ0;
    if (kind == u"1") {
        PrintCityInvoice(settlementNo);
        return;
    }
    // `settlementNo` is not used for this kind, as the receipt comes from the loaded fields.
    if (kind == u"2") {
        PrintProvincialReceipt();
        return;
    }
    EachInvoice(InvoicesOf(settlementNo), false, serialText, settleKind);
}

void PrintInvoiceAfterCharge(const QString& serialText, const QString& settleKind, qint64 settlementNo) {
    SendVoiceShowRequest(QStringLiteral("2"), QStringLiteral(" "));
    InvoicePrinterSwitch printer;
    const TLoadedParameters& p = LoadedParameters;
    AfterChargeFacts facts{p.SF_SFQYXFP_GZ, p.SF_FPLXBZ0, p.MZFP00, 0, p.SF_PJDKDY};
    // Only a kind "2" row looks at the count, so other kinds are spared the query and keep 0.
    if (facts.invoiceKind == u"2") facts.groupCount = GroupCountOf(settlementNo);
    AfterChargeAction action = RouteAfterCharge(facts);
    if (action == AfterChargeAction::AskSplit) {
        if (AskYesNoDefaultNo(QStringLiteral("   您是否要拆分发票！"), QStringLiteral("提示框"))) {
            action = AfterChargeAction::PreviewSettlement;
        } else {
            // the one receipt in hand is printed from its own fields
            LoadProvincialReceiptFields(settlementNo, CurrentInvoiceId);
            // The routing table answered kind "2" before its port row, so the port test is
            // repeated here once the split is declined.
            action = facts.portPrinting != u"N" ? AfterChargeAction::RefusePort : AfterChargeAction::PrintSettlement;
        }
    }
    if (action == AfterChargeAction::RefusePort) {
        // nothing printed: the caller keeps its own mark
        ShowTypedBox(QStringLiteral("本系统不支持瑞口打印！"), IconNone);
        return;
    }
    // Set after the refusal has returned and before any output, so it tells that output was
    // started, not that paper came out.
    InvoicePrintedMark = QStringLiteral("Y");
    if (action == AfterChargeAction::PreviewSettlement)
        PreviewInvoicesOfSettlement(serialText, settleKind, QString(), QString(), settlementNo);
    else
        PrintInvoicesOfSettlement(serialText, settleKind, settlementNo);
}

void ReprintInvoice(const QString& serialText, const QString& settleKind, qint64 invoiceId) {
    SendVoiceShowRequest(QStringLiteral("2"), QStringLiteral(" "));
    InvoicePrinterSwitch printer;
    InvoicePrintedMark = QStringLiteral("Y");
    // "N" previews and any other value prints. The invoice kind and port setting are not
    // consulted.
    InvoiceWithCopy(LoadedParameters.MZFP00 == u"N", UsesNewLayout(), serialText, settleKind, invoiceId);
}

// Goes from the invoice to its settlement, then through CXJZDH to the settlement that one points
// back to. If invoice 900 belongs to settlement 50 and 50 holds CXJZDH 40, the result is a serial
// of settlement 40. A value of 0 points to none. Empty means either that nothing was found or that
// a query failed.
QString GetRefundedInvoiceSerial(qint64 invoiceId) {
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select a.JZDH00 from SF_JZB000 a join SF_PJSYQK b on a.PJH000 = b.FZPJH0 where b.PJH000 = :p"));
        q.Bind(QStringLiteral("p"), invoiceId);
        q.Open();
        const qint64 settlement = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("JZDH00")).AsInt64();
        q.Close();
        q.SetSql(QStringLiteral("select b.PJXH00 from SF_PJSYQK b join SF_JZB000 a on b.FZPJH0 = a.PJH000 "
                                "where a.JZDH00 in (select CXJZDH from SF_JZB000 where JZDH00 = :j and CXJZDH <> 0)"));
        q.Bind(QStringLiteral("j"), settlement);
        q.Open();
        const QString serial = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("PJXH00")).AsString().trimmed();
        q.Close();
        return serial;
    } catch (...) {
        return QString();
    }
}

bool ReprintInvoiceFromPreview(const DirectPrintRequest& r) {
    const TLoadedParameters& p = LoadedParameters;
    PreviewReprintFacts facts{r.documentNo, p.SF_PJDKDY, p.SF_FPLXBZ0,
                              r.captured.value(QStringLiteral("ReissuePreviewMark"), QStringLiteral("N")).toString(),
                              UsesNewLayout()};
    const PreviewReprintAction action = RoutePreviewReprint(facts);
    if (action == PreviewReprintAction::BadNumber) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("发票打印失败,请稍候再试!"), IconQuestion);
        return false;
    }
    // Reached only after routing has accepted the text as a number; a fraction would be cut off.
    const qint64 id = static_cast<qint64>(r.documentNo.trimmed().toDouble());
    switch (action) {
    case PreviewReprintAction::PortText:
        // the previewed invoice, not the settlement its id would name
        WriteInvoiceText(r.serialText, id);
        break;
    case PreviewReprintAction::CityCertificate:
        // Here the number is handed on as a settlement number, while the port, reissued and layout
        // cases hand it on as an invoice id.
        PrintInvoicesOfSettlement(r.serialText, r.settleKind, id);
        break;
    case PreviewReprintAction::ProvincialReceipt:
        PrintProvincialReceipt();
        break;
    case PreviewReprintAction::Reissued:
        PrintReissuedInvoice(r.serialText, r.settleKind, id);
        break;
    case PreviewReprintAction::NewLayout:
        PrintInvoiceNewLayout(r.serialText, r.settleKind, id);
        break;
    default:
        PrintInvoiceOldLayout(r.serialText, r.settleKind, id);
        break;
    }
    // True means the request was routed to an output. A receipt whose library call failed has
    // shown its box and still returns true.
    return true;
}

// Ties document kind "1" to the reprint above, so it has to run before a preview of that kind asks
// for a direct print.
void RegisterInvoiceDirectPrint() { RegisterDirectPrint(QStringLiteral("1"), ReprintInvoiceFromPreview); }
