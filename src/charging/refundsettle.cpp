/*
 * Refunds the approved items of one settlement and, for insured patients, charges what they keep
 * to the scheme again. Run drives it: Check refuses before the refund's own writes,
 * RefundSettlement does the work, and PayAndPrint collects the money and prints. The hospital's
 * writes share one unit on the main session, which ends in a commit or in rsRollback. A scheme's
 * reversal cannot be rolled back with it, so its record goes through the short connection and a
 * retry finds it there. The steps hand each other the old and new settlement numbers and the
 * document numbers through members, so their order matters. Failures after the commit are reported
 * and leave the refund standing.
 */
#include "charging/refundsettle.h"

#include "cards/cardcheck.h"
#include "cards/ewallet.h"
#include "charging/approvalprompt.h"
#include "charging/cashzf.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dbquery.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/approvercheck.h"
#include "foundation/ui/messages.h"
#include "charging/settlementinsured.h"
#include "insurance/chargeexchange.h"
#include "insurance/chargerequest.h"
#include "insurance/dayregistration.h"
#include "insurance/diseasechoice.h"
#include "insurance/exchange.h"
#include "insurance/frontserver.h"
#include "insurance/hginterface.h"
#include "insurance/lookups.h"
#include "insurance/rechargerequest.h"
#include "insurance/schemebridges.h"
#include "printing/printframe.h"
#include "insurance/exceptionrecord.h"
#include "platform/ickdll/ickdll.h"
#include "printing/invoicedispatch.h"
#include "printing/invoicingsystem.h"
#include "printing/lists/prescriptionlist.h"
#include "printing/lists/settlementstatement.h"

#include <QDialog>
#include <QLineEdit>
#include <QTableWidget>
#include <QTableWidgetItem>

// Hospital ids whose refunds of fee class "22" carry the serial "0" instead of the one in the
// window; invoiceSerial reads it. The list starts empty, so until something fills it no hospital
// gets this exception.
QStringList SiteNoInvoiceSerialForFeeClass22;

namespace {

// A blank or all-space parameter counts as not set and takes the default; anything else is
// trimmed, so later comparisons with u"Y" need no trimming of their own.
QString rsOr(const QString& v, const QString& def) { return v.trimmed().isEmpty() ? def : v.trimmed(); }
// Accepts "y" as well as "Y", with spaces around it. Most switches here are compared exactly with
// u"Y"; only SF_ZY_FFJJ and SF_TKAZFFS go through this looser test, so swapping one form for the
// other changes which settings count as on.
bool rsOn(const QString& v) { return v.trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0; }
QString rsMoney(Money m) { return m.toString(2); }
const QString kRsFailed = QStringLiteral("操作失败");

// Swallows a database error of its own because it runs inside catch blocks and just before
// messages: a second exception here would hide the failure that is about to be shown.
void rsRollback() {
    try {
        ExecSql(QStringLiteral("RollBack"));
    } catch (const EDatabaseError&) {
    }
}

// An entry of the refund's unit: false after its refusal is shown and the unit rolled back.
bool rsExecOrRollback(StoredProc& p) {
    // Handles only a refusal that the procedure reports through its message parameters. An
    // EDatabaseError passes through to the caller's catch, which does the rollback, so a call to
    // this function belongs inside such a try.
    dm().ExecProc(p);
    if (!p.Failed()) return true;
    ShowDetailMessage(kRsFailed, p.YHMSG0(), p.SYSMSG());
    rsRollback();
    return false;
}

// One amount read on the main session.
Money rsSum(const QString& sql, const QList<QPair<QString, QVariant>>& binds) {
    // No row gives zero, so a patient without an account row counts as having a balance of 0. The
    // read joins whatever unit is open on the main session and does not end it; inside the refund
    // it therefore sees rows not yet committed.
    DbQuery q(&dm().DBHis);
    q.SetSql(sql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
    q.Open();
    const Money m = q.IsEmpty() ? Money() : Money::fromDbText(q.Field(0).AsString());
    q.Close();
    return m;
}

}  // namespace

// Takes one snapshot of the switches for a refund. Most come from LoadedParameters, a few are
// asked through GetCS; those with a fallback never stay blank, while TJ_ZEJMXMID, SF_GHDLX0,
// SF_TKAZFFS, SF_ZY_FFJJ, SF_DYYBFP and SF_KP_MZFPDYPLBH may be empty, which the tests on them
// read as "not that value".
TRefundSettleParameters LoadRefundSettleParameters() {
    const TLoadedParameters& L = LoadedParameters;
    TRefundSettleParameters p;
    p.SF_SFCLYBJKDFS = rsOr(L.SF_SFCLYBJKDFS, QStringLiteral("N"));
    p.TJ_ZEJMXMID = L.TJ_ZEJMXMID.trimmed();
    p.SF_TJFYDZHSFKYTK = rsOr(L.SF_TJFYDZHSFKYTK, QStringLiteral("N"));
    p.SF_SFQYCZPJKPJK = rsOr(L.SF_SFQYCZPJKPJK, QStringLiteral("N"));
    p.SF_QYKPXT = rsOr(L.SF_QYKPXT, QStringLiteral("N"));
    p.SF_SFQYPYYBJK = rsOr(L.SF_SFQYPYYBJK, QStringLiteral("N"));
    p.SF_SFQYPYJMYBJK = rsOr(L.SF_SFQYPYJMYBJK, QStringLiteral("N"));
    p.SF_SFQYGTYBJK = rsOr(L.SF_SFQYGTYBJK, QStringLiteral("N"));
    p.SF_GFBRXJJSSFKXFB = rsOr(L.SF_GFBRXJJSSFKXFB, QStringLiteral("N"));
    p.SF_GFBRXJJSSFKXGZFBL = rsOr(GetCS(QStringLiteral("SF_GFBRXJJSSFKXGZFBL"), QStringLiteral("N")), QStringLiteral("N"));
    p.SF_GHDLX0 = L.SF_GHDLX0.trimmed();
    p.SF_SHRXKHWH = rsOr(GetCS(QStringLiteral("SF_SHRXKHWH"), QStringLiteral("-1")), QStringLiteral("-1"));
    p.SF_SFDYJSD_TK = rsOr(L.SF_SFDYJSD_TK, QStringLiteral("N"));
    p.SF_SFQYDZQB = rsOr(L.SF_SFQYDZQB, QStringLiteral("0"));
    p.SF_TKAZFFS = L.SF_TKAZFFS.trimmed();
    p.SF_XJJZSFSYYJJ = rsOr(GetCS(QStringLiteral("SF_XJJZSFSYYJJ"), QStringLiteral("N")), QStringLiteral("N"));
    p.SF_SSWUTSCL = rsOr(L.SF_SSWUTSCL, QStringLiteral("N"));
    p.SF_ZY_FFJJ = L.SF_ZY_FFJJ.trimmed();
    p.SF_DYYBFP = L.SF_DYYBFP.trimmed();
    p.SF_KP_MZFPDYPLBH = GetCS(QStringLiteral("SF_KP_MZFPDYPLBH"), QString()).trimmed();
    p.SF_KP_FPZRDYMS = rsOr(GetCS(QStringLiteral("SF_KP_FPZRDYMS"), QStringLiteral("1")), QStringLiteral("1"));
    p.SF_SFDYQD = rsOr(L.SF_SFDYQD, QStringLiteral("Y"));
    return p;
}

// ---- the payment's rows ---------------------------------------------------------------------

TRefundPaymentPlan PlanRefundPayment(Money cashDifference, const QList<TRefundCardPayment>& cards, Money prepaymentPaid,
                                     Money prepaymentBalance, const TRefundSettleParameters& P) {
    // Splits the difference into rows for the payment window without touching the database. A
    // negative difference goes back to the patient, a positive one is still owed by the patient.
    // Apart from the rounding in cashRow, the rows add up to cashDifference in every branch.
    TRefundPaymentPlan plan;
    const bool prepaymentInUse = P.SF_XJJZSFSYYJJ == u"Y";
    // With the prepayment switch off both figures become zero, so the prepayment branches below
    // drop out by themselves and need no test of the switch.
    if (!prepaymentInUse) prepaymentPaid = prepaymentBalance = Money();
    auto row = [&](const QString& method, const QString& kind, Money amount, const QString& card = QString()) {
        plan.Rows << TRefundPayRow{method, kind, amount, card};
    };
    // Under SF_SSWUTSCL a cash amount is brought to one decimal by formatting and parsing it back,
    // so the row holds exactly what the grid will show. SF_ZY_FFJJ first adds 490 money units,
    // which shifts the point where the last decimal tips over. Card and prepayment rows keep their
    // full amount.
    auto cashRow = [&](Money amount) {
        if (P.SF_SSWUTSCL == u"Y") {
            if (rsOn(P.SF_ZY_FFJJ)) amount += Money::fromUnits(490);
            amount = Money::parse(amount.format(QStringLiteral("0.0")));
        }
        row(QStringLiteral("现金"), QStringLiteral("人民币"), amount);
    };
    // Card payments matter only when money goes back. When the patient still owes something
    // BankCardAmount stays zero, even if cards were passed in, and the plan goes on to the balance
    // and cash branch.
    if (cashDifference < Money())
        for (const TRefundCardPayment& c : cards) plan.BankCardAmount += c.Amount;
    if (plan.BankCardAmount > Money()) {
        // Card payments are taken back whole, one negative row per original payment, and what that
        // returned too much is charged again. With one card payment of 100 and a difference of -30
        // the rows are -100 and +70. These leading rows are the locked ones, so they must stay
        // first and LockedRows must match their number.
        for (const TRefundCardPayment& c : cards) row(QStringLiteral("银行卡"), c.Kind, -c.Amount, c.CardNo);
        plan.LockedRows = static_cast<int>(cards.size());
        // What is left after the full card reversal: positive when the cards gave back too much,
        // negative when more is due than they paid. Card payments of 50 against a difference of
        // -80 leave -30 for prepayment and cash.
        const Money rest = plan.BankCardAmount + cashDifference;
        if (rest.isZero()) return plan;
        Money prepayPart;
        if (rest < Money() && prepaymentPaid > Money()) {
            plan.FromPrepayment = true;
            // The prepayment never gets back more than it paid. With a rest of -30 and 20 paid
            // from it, -30 + 20 is below zero, so it takes -20 and the remaining -10 goes to cash;
            // had it paid 40, it would take the whole -30.
            prepayPart = rest + prepaymentPaid >= Money() ? rest : -prepaymentPaid;
            row(QStringLiteral("预交金"), QStringLiteral("人民币"), prepayPart);
        }
        const Money remainder = rest - prepayPart;
        if (!remainder.isZero()) {
            // Positive only when the cards returned too much, because a prepayment part is taken
            // for a negative rest alone. The amount is then charged to the kind of the last card
            // payment; a negative remainder is handed out in cash.
            if (remainder > Money()) row(QStringLiteral("银行卡"), cards.isEmpty() ? QString() : cards.last().Kind, remainder);
            else cashRow(remainder);
        }
        return plan;
    }
    // Reached with no card money to return, also when the payments add up to zero or less. The
    // reset keeps such a sum from reaching the payment window as the original card amount.
    plan.BankCardAmount = Money();
    if (cashDifference > Money()) {
        // the balance pays what it covers, cash the rest
        const Money fromBalance = prepaymentBalance > Money() ? std::min(prepaymentBalance, cashDifference) : Money();
        if (fromBalance > Money()) {
            plan.FromPrepayment = true;
            row(QStringLiteral("预交金"), QStringLiteral("人民币"), fromBalance);
        }
        // With a balance of 30 and 50 still owed, the prepayment row is 30 and this cash row 20. A
        // balance that covers the difference leaves no cash row.
        if (cashDifference - fromBalance > Money()) cashRow(cashDifference - fromBalance);
        return plan;
    }
    Money prepayPart;
    if (prepaymentPaid > Money()) {
        plan.FromPrepayment = true;
        // The same cap as in the card branch: a difference of -50 with 20 paid from prepayment
        // gives -20 here and -30 in cash. A zero difference would produce a prepayment row of 0,
        // but CollectRefundPayment returns before planning in that case.
        prepayPart = cashDifference + prepaymentPaid >= Money() ? cashDifference : -prepaymentPaid;
        row(QStringLiteral("预交金"), QStringLiteral("人民币"), prepayPart);
    }
    if (!(cashDifference - prepayPart).isZero()) cashRow(cashDifference - prepayPart);
    return plan;
}

// The sign after RoundMoneyByParam picks the text, so a tiny difference that rounds to zero counts
// as none. Above zero the patient is asked for money, whatever the wallet amount. Otherwise the
// box names the cash to hand back, adds the wallet part when there is one, and asks only for a
// signature when both are zero.
QString RefundCashBoxText(Money cashDifference, Money walletRefund) {
    const Money d = RoundMoneyByParam(cashDifference);
    if (d > Money())
        return QStringLiteral("退款操作成功,请补收少收的病人现金:") + FormatMoneyByParam(d) +
               QStringLiteral("元! 同时请病人在票据上签字! ");
    if (d.isZero() && walletRefund.isZero()) return QStringLiteral("退款操作成功,请病人在退款票据上签字! ");
    if (walletRefund.isZero())
        return QStringLiteral("退款操作成功,请退还多收的病人现金:") + FormatMoneyByParam(d.abs()) +
               QStringLiteral("元! 同时请病人在票据上签字! ");
    return QStringLiteral("退款操作成功,请退还多收的病人现金:") + FormatMoneyByParam(d.abs()) +
           QStringLiteral("元!同时请病人在票据上签字!") + u'\r' + QStringLiteral("电子钱包:") +
           walletRefund.abs().format(QStringLiteral("0.00")) + QStringLiteral("元,隔天退还到病人的磁条帐户!");
}

// Counts the patient's wallet refunds still in state '0'; RecordEWalletRefundOf has
// SP_SF_DZQBTK_ZT0000 called for a document once its refund is logged. A count query returns a row
// even without matches, so no empty test is needed.
int OpenEWalletRefunds(qint64 patientId) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select count(*) from SF_DZQBTK where BRID00 = :b and ZT0000 = '0'"));
    q.Bind(QStringLiteral("b"), patientId);
    q.Open();
    const int n = q.Field(0).AsInteger();
    q.Close();
    return n;
}

// ---- the checks -----------------------------------------------------------------------------

bool TRefundTransaction::insured() const {
    // The answer can change while Check runs, because checkWholeSettlement may replace
    // desk_.InsuranceRegNo at a slip type "9" site. Steps after Check see the replaced number, so
    // the result should not be cached before it.
    const QString r = desk_.InsuranceRegNo.trimmed();
    return !r.isEmpty() && r != u"0";
}

// Besides refusing partial refunds where the whole settlement must go back, this fills
// settlementFeeClass_ and settlementInsuranceClass_ for the settling procedure and may rewrite
// desk_.InsuranceRegNo. It therefore has to run before RefundSettlement, not merely as a question
// to the operator.
bool TRefundTransaction::checkWholeSettlement(Money approved) {
    // the client's look at the stored total; the server checks it again under the lock
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select HJJE00, FBBH00, coalesce(YBLB00, '0'), MZID00, YBDJH0 from sf_jzb000 where JZDH00 = :j"));
    q.Bind(QStringLiteral("j"), desk_.Approved.RefundSettlementNo);
    q.Open();
    const Money total = q.IsEmpty() ? Money() : Money::fromDbText(q.Field(0).AsString());
    // The approved total is negative, hence abs(). One fen of difference is tolerated: for a
    // settlement of 100.00, approving 99.99 still counts as whole and 99.98 as partial. A
    // settlement that is not found has total 0, so any larger approval counts as partial.
    const bool partial = (total - approved.abs()).abs() > Money::fromFen(1);
    const QString fbmc = f_.FeeClassName.trimmed();
    struct Scheme {
        const QString& on;
        const char* name;
        const char* text;
    };
    const Scheme schemes[] = {
        {P_.SF_SFQYPYYBJK, "番禺医保", "番禺医保病人，不能部分退费，需要本次结算费用全部退掉!"},
        {P_.SF_SFQYPYJMYBJK, "番禺居民医保", "番禺居民医保病人，不能部分退费，需要本次结算费用全部退掉!"},
        {P_.SF_SFQYGTYBJK, "广铁医保", "广铁医保病人，不能部分退费，需要本次结算费用全部退掉!"}};
    // A scheme refuses only when its switch is "Y", the fee class name in the window matches
    // exactly and the refund is partial. RefundSettlement builds the same three texts again for
    // the server's check, so a change to a name or text belongs in both places.
    for (const Scheme& s : schemes)
        if (s.on == u"Y" && fbmc == QString::fromUtf8(s.name) && partial) {
            ShowCaptionedBox(QStringLiteral("错误"), QString::fromUtf8(s.text), IconWarning);
            return false;
        }
    if (P_.SF_GFBRXJJSSFKXFB == u"Y" || P_.SF_GFBRXJJSSFKXGZFBL == u"Y") {
        // Copied out while the settlement query is still open, since the same query object is used
        // for the next select. Without either of the two switches this block is skipped and the
        // fields keep the -1 and "0" set by Check, which is also what the settling procedure then
        // receives.
        settlementFeeClass_ = q.IsEmpty() ? -1 : q.Field(1).AsInteger();
        settlementInsuranceClass_ = q.IsEmpty() ? QStringLiteral("0") : q.Field(2).AsString();
        const qint64 visitId = q.IsEmpty() ? 0 : q.Field(3).AsString().toLongLong();
        const QString settlementDocument = q.IsEmpty() ? QString() : q.Field(4).AsString().trimmed();
        q.Close();
        q.SetSql(QStringLiteral("select count(*) from SF_ZFBLXG where DJH000 in (select DJH000 from SF_BRFY00 where JZDH00 = :j)"));
        q.Bind(QStringLiteral("j"), desk_.Approved.RefundSettlementNo);
        q.Open();
        // A whole refund is demanded when one of the settlement's fee documents has an entry in
        // SF_ZFBLXG, or when the fee class in the window is no longer the one settled. A blank fee
        // class converts to 0 and so differs from a settlement of class 3.
        if ((q.Field(0).AsInteger() >= 1 || f_.FeeClass.trimmed().toInt() != settlementFeeClass_) && partial) {
            ShowCaptionedBox(QStringLiteral("错误"),
                             QStringLiteral("该病人费用登记时有改变过费别或自付比例，不能部分退费，需要本次结算费用全部退掉!"),
                             IconWarning);
            return false;
        }
        q.Close();
        if (visitId != 0 && settlementFeeClass_ == 3 && P_.SF_GHDLX0 == u"9") {
            // For fee class 3 at a slip type "9" site the settlement's own visit decides the
            // registration number, not the one loaded with the patient. Without a settlement
            // document above zero it becomes "0", which makes insured() false and turns off the
            // front-server step.
            QString reg = QStringLiteral("0");
            if (settlementDocument.toDouble() > 0) {
                q.SetSql(QStringLiteral("select trim(YBGHH0) from SF_BRXXB0 where GHID00 = :g"));
                q.Bind(QStringLiteral("g"), visitId);
                q.Open();
                reg = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
                q.Close();
            }
            desk_.InsuranceRegNo = reg;
        }
    }
    if (P_.SF_GHDLX0 == u"9" && insured() && f_.NoInsuranceReversal && partial &&
        !AskYesNoDefaultNo(QStringLiteral("属于部分退费，不发送医保冲销请求，数据会出现异常，是否继续退款操作?"), QStringLiteral("确认")))
        return false;
    return true;
}

// Asks its questions before the refund writes anything, so a refusal needs no rollback here.
// Database errors are left to Run, which catches them around the call. The order counts: leftovers
// with the insurance come first, and the whole-settlement test comes last because it prepares
// values for the refund.
bool TRefundTransaction::Check() {
    // what an earlier press left with the insurance first: a re-charge the hospital never kept is
    // reversed at the scheme, so the retry charges what is kept once
    if (insured() && P_.SF_GHDLX0 != u"9") {
        // Insured patients outside slip type "9" sites take this path; the other branch serves
        // everyone else, including insured patients at a "9" site, and only with SF_SFCLYBJKDFS
        // on. A false answer from either stops the refund before anything new is sent.
        if (!PrepareInsuredCharge(LoginSession.OperatorId)) return false;
    } else if (P_.SF_SFCLYBJKDFS == u"Y" && !ResolvePendingInsuranceException(LoginSession.OperatorId)) {
        return false;
    }
    // The transaction object can be used for more than one press, so the values of an earlier
    // settlement are dropped before checkWholeSettlement perhaps sets new ones.
    settlementFeeClass_ = -1;
    settlementInsuranceClass_ = settlementInsuredKind_ = QStringLiteral("0");
    if (!CheckCardMatchesPatient(f_.CardNo)) return false;
    if (desk_.Approved.ApprovedCount() == 0) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("请先审批项目后,再进行退款操作!"), IconInformation);
        return false;
    }
    const Money approved = desk_.Approved.Total();
    if (f_.AccountCategory.trimmed() == u"1") {
        // Refunds are negative, so this refuses only an account overdrawn by more than the refund
        // gives back. With a balance of -50 and approvals of -20, -20 is greater than -50 and the
        // patient is asked to pay in -20 - (-50) = 30 first. A balance of zero or more passes.
        const Money balance = rsSum(QStringLiteral("select ZYE000 from sf_brzhxx where BRID00 = :b and JFLBID = 1"),
                                    {{QStringLiteral("b"), desk_.PatientId}});
        if (approved > balance) {
            ShowCaptionedBox(QStringLiteral("系统提示"),
                             QStringLiteral("退款操作失败,原因:病人账户金额不够!") + QStringLiteral("\n\r\r") +
                                 QStringLiteral("请先补交金额:") + (approved - balance).toString() +
                                 QStringLiteral("元后再进行本操作!"),
                             IconInformation);
            return false;
        }
    }
    // One fee line with the discount item in this visit blocks the refund, but only with the item
    // configured, the switch on, fee class "1" and a registration kind containing 体检. The item
    // number is compared as text, so a parameter that is no number finds nothing instead of
    // raising a conversion error.
    const QString tjItem = GetCS(QStringLiteral("TJ_ZEJMXMID"), QString()).trimmed();
    if (!tjItem.isEmpty() && P_.SF_TJFYDZHSFKYTK == u"Y" && f_.FeeClass.trimmed() == u"1" &&
        f_.RegKind.trimmed().contains(QStringLiteral("体检"))) {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select count(*) from sf_fymx00 a join sf_brfy00 b on b.djh000 = a.djh000"
                                " where b.brid00 = :b and a.xmbh00::text = :x and b.mzh000 = :m"));
        q.Bind(QStringLiteral("b"), desk_.PatientId).Bind(QStringLiteral("x"), tjItem).Bind(QStringLiteral("m"), f_.VisitNo.trimmed());
        q.Open();
        if (q.Field(0).AsInteger() > 0) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人是已经打折过的个人体检病人，不能进行退费操作"), IconInformation);
            return false;
        }
    }
    if (desk_.Approved.RefundSettlementNo <= 0) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("退款操作失败,原因:没有被冲销的单据号!"), IconInformation);
        return false;
    }
    // Tested before anything is written, because the invoicing system is used only after the
    // commit: PayAndPrint transfers the new invoice and voids the old one there, when the refund
    // can no longer be taken back.
    if (P_.InvoicingSystem() && KpConnect() != 1) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("连接开票软件未成功，请检查系统！"), IconError);
        return false;
    }
    return checkWholeSettlement(approved);
}

// ---- the transaction ------------------------------------------------------------------------

QString TRefundTransaction::invoiceSerial() const {
    // "0" stands for no serial: with invoices switched off, for fee class "22" at the listed
    // hospitals, and when the field in the window is blank. Otherwise the typed serial goes to the
    // settling procedure.
    if (P_.NoInvoice()) return QStringLiteral("0");
    if (SiteNoInvoiceSerialForFeeClass22.contains(LoginSession.HospitalId) && f_.FeeClass.trimmed() == u"22")
        return QStringLiteral("0");
    return f_.InvoiceSerial.trimmed().isEmpty() ? QStringLiteral("0") : f_.InvoiceSerial.trimmed();
}

// Reversal R: the document of the settlement reversed at the scheme through the one reversal routine,
// which keeps it on the short connection before it is sent, so a retry never sends it twice.
bool TRefundTransaction::reverseInsurance(QString& document) {
    DbQuery q(&dm().DBHis);
    // The visit number is padded on the left to the stored twelve characters, so "123" is looked
    // up as "000000000123". max() returns a row even without a match; the missing value then reads
    // as empty and is refused below.
    q.SetSql(QStringLiteral("select trim(max(YBDJH0)) from sf_brfy00 where MZH000 = :m and JZDH00 = :j"));
    q.Bind(QStringLiteral("m"), f_.VisitNo.trimmed().rightJustified(12, u'0'))
        .Bind(QStringLiteral("j"), desk_.Approved.RefundSettlementNo);
    q.Open();
    document = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    q.Close();
    if (document.isEmpty()) {
        rsRollback();
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保收费冲销生成接口文件失败，查找不到对应的医保冲销单据号！"),
                         IconInformation);
        return false;
    }
    // A document "0" differs from an empty one: the settlement has nothing to reverse at the
    // centre, so the refund goes on. Clearing the document makes RefundSettlement skip the reply's
    // mark, and ReversalSkipped makes rechargeDue false, so nothing is charged again either.
    if (document == u"0") {
        ReversalSkipped = true;
        document.clear();
        return true;
    }
    TInsuranceReversal x;
    const bool checkUp = f_.Dept.trimmed() == u"职工体检" || f_.Dept.trimmed() == u"居民体检";
    // A check-up department decides before the over-limit tick, so a check-up visit is reversed as
    // 体检收费_冲销 even when OverLimit is set. Its rural flag is left empty below for the same visits.
    x.operation = checkUp ? QStringLiteral("体检收费_冲销")
                          : f_.OverLimit ? QStringLiteral("门诊超限制收费_冲销") : QStringLiteral("门诊收费_冲销");
    x.document = document;
    x.cardNo = desk_.InsuranceCardNo;
    x.personNo = desk_.InsuranceId;
    x.ruralFlag = checkUp ? QString() : desk_.RuralFlag;
    x.settlementNo = desk_.Approved.RefundSettlementNo;
    x.patientId = static_cast<double>(desk_.PatientId);
    const TInsuranceReversalResult r = RunInsuranceReversal(x);
    // Only Reversed lets the refund continue. Every other outcome rolls the unit back, and Failed
    // does so without a message from here. The caller returns at once on false, so a new outcome
    // must also end in a rollback.
    switch (r.outcome) {
    case InsuranceReversalOutcome::Reversed: return true;
    case InsuranceReversalOutcome::NotWritten:
        rsRollback();
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口文件生成失败,医保操作失败!"), IconInformation);
        return false;
    case InsuranceReversalOutcome::Refused:
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("警告:系统在医保中心冲消操作失败!,请核对后再冲消"), IconInformation);
        rsRollback();
        return false;
    case InsuranceReversalOutcome::Failed: break;
    }
    rsRollback();
    return false;
}

TRefundOutcome TRefundTransaction::RefundSettlement() {
    QString badge;
    // The badge check and the approval dialog both come before the try block. Cancelling either
    // leaves nothing sent to the scheme and no refund rows to roll back.
    if (!CheckApproverByParam(QStringLiteral("费用退费审核"), QStringLiteral("审核人"), QStringLiteral("SF_SHRXKHWH"),
                              QStringLiteral("-1"), badge))
        return TRefundOutcome::Cancelled;
    // step 0: the two insurance department codes of the visit for the requests that follow
    if (GetCS(QStringLiteral("SF_YBSFFSGHKSBM"), QStringLiteral("N")).trimmed() == u"Y" && f_.FeeClass.trimmed() == u"3") {
        const double patient = static_cast<double>(desk_.PatientId);
        InsuranceExchangeState.DeptCode = GetInsuranceDeptCode(f_.VisitNo.trimmed(), 0, patient);
        InsuranceExchangeState.setValue(QStringLiteral("yyksbm1"), GetInsuranceDeptCode(f_.VisitNo.trimmed(), 1, patient));
    }
    // Fills reason_ and approver_, which go to the server as AS_SHRYY0 and AS_SHRXM0. When the
    // first check gave a badge, its owner's name is handed to the dialog; otherwise an empty name
    // is.
    if (!AskApproval(QStringLiteral("退款"), badge.isEmpty() ? QString() : ApproverNameOf(badge), reason_, approver_))
        return TRefundOutcome::Cancelled;
    try {
        // Emptied first because the value decides later whether a kept reply is marked as used.
        // When no reversal is sent, for instance with f_.NoInsuranceReversal set, a document left
        // from an earlier press would otherwise be marked against this refund.
        reversedDocument_.clear();
        if (insured() && !f_.NoInsuranceReversal && P_.SF_GHDLX0 != u"9" && !reverseInsurance(reversedDocument_))
            return TRefundOutcome::Failed;
        // the prescription, order and fee keys, each once in grid order (the lists grow past 200)
        QStringList cf, yj, mx;
        for (int r = 0; r < desk_.Approved.RowCount(); ++r) {
            const QStringList row = desk_.Approved.Row(r);
            const QString key = row.value(TApprovedRefunds::Key).trimmed();
            const QString type = row.value(TApprovedRefunds::Type);
            if (key.isEmpty() || type == u"医嘱退款") continue;
            // Prescriptions and orders are recognised by their type text; anything else is a fee
            // line, because column 8 of a fee row holds the item's name. 医嘱退款 rows are left out
            // before this point. A key in several rows is sent once, as the server takes keys, not
            // rows.
            QStringList& list = type == RefundKindText(TRefundKind::Prescription) ? cf
                                : type == RefundKindText(TRefundKind::Order)      ? yj
                                                                                  : mx;
            if (!list.contains(key)) list << key;
        }
        const Money approved = desk_.Approved.Total();
        const QString fbmc = f_.FeeClassName.trimmed();
        // Stays empty unless a scheme that forbids partial refunds applies, and an empty text
        // sends AS_QBTK00 as "N". The text travels along so that the server's refusal can carry
        // the same words as the client's.
        QString wholeText;
        if (P_.SF_SFQYPYYBJK == u"Y" && fbmc == u"番禺医保") wholeText = QStringLiteral("番禺医保病人，不能部分退费，需要本次结算费用全部退掉!");
        if (P_.SF_SFQYPYJMYBJK == u"Y" && fbmc == u"番禺居民医保")
            wholeText = QStringLiteral("番禺居民医保病人，不能部分退费，需要本次结算费用全部退掉!");
        if (P_.SF_SFQYGTYBJK == u"Y" && fbmc == u"广铁医保") wholeText = QStringLiteral("广铁医保病人，不能部分退费，需要本次结算费用全部退掉!");
        // Receives the reversed items as three comma-separated key lists, where a kind without
        // approvals is an empty string. AD_NEWDJH goes in as null and comes back as the refund
        // document, which SP_SF_TKJZ00_JS0000 needs as input, so the two calls cannot change
        // places.
        StoredProc items(QStringLiteral("SP_SF_TKJZ00_MX0000"));
        items.In("AS_XM0000", f_.Name)
            .In("AS_XB0000", f_.Sex)
            .In("AD_BRID00", desk_.PatientId)
            .In("AD_OLDJZD", desk_.Approved.RefundSettlementNo)
            .In("AD_CZY000", LoginSession.OperatorId)
            .In("AS_CZYXM0", LoginSession.OperatorName)
            .In("AD_CZYKS0", LoginSession.DeptId)
            .In("AS_SHRXM0", approver_)
            .In("AS_SHRYY0", reason_)
            .In("AD_SFCKBH", LoginSession.WindowNo.trimmed().isEmpty() ? QStringLiteral("0") : LoginSession.WindowNo.trimmed())
            .In("AS_CFLIST", cf.join(u','))
            .In("AS_YJLIST", yj.join(u','))
            .In("AS_MXLIST", mx.join(u','))
            .In("AD_JFLBID", f_.AccountCategory.trimmed().toInt())
            .In("AD_TKJE00", approved.toDbText())
            .In("AS_QBTK00", wholeText.isEmpty() ? QStringLiteral("N") : QStringLiteral("Y"))
            .In("AS_QBTKMSG", wholeText)
            .In("AS_GFGZ00", P_.SF_GFBRXJJSSFKXFB == u"Y" || P_.SF_GFBRXJJSSFKXGZFBL == u"Y" ? QStringLiteral("Y") : QStringLiteral("N"))
            .In("AD_FBBH00", f_.FeeClass.trimmed().toInt())
            .In("AS_GHDLX0", P_.SF_GHDLX0)
            .InOut("AD_NEWDJH", QVariant())
            .Messages();
        if (!rsExecOrRollback(items)) return TRefundOutcome::Failed;
        // Held outside desk_.Approved because that list is cleared after the commit, while
        // PayAndPrint still needs the old settlement to find the invoice to void.
        RefundedSettlementNo = desk_.Approved.RefundSettlementNo;
        RefundDocumentNo = items.Value(QStringLiteral("AD_NEWDJH")).toLongLong();
        // Each call answers true at once when its scheme does not concern this patient. They run
        // after the item procedure, so a refusal there stops the refund before any bridge has been
        // asked to reverse something; a refusal by a bridge rolls back the items already written.
        if (!reverseDistrict(false) || !reverseDistrict(true) || !reverseRailway()) return TRefundOutcome::Failed;
        // Settles what remains under a new settlement number. RefundPaymentDocNo later opens the
        // payment window, and both it and the scheme documents are passed on by bookRecharge.
        // AD_FBBH00 and AS_YBLB00 hold real values only when checkWholeSettlement had reason to
        // read them.
        StoredProc settle(QStringLiteral("SP_SF_TKJZ00_JS0000"));
        settle.In("AS_XM0000", f_.Name)
            .In("AS_XB0000", f_.Sex)
            .In("AD_JZDH00", desk_.Approved.RefundSettlementNo)
            .In("AD_NEWDJH", RefundDocumentNo)
            .In("AD_CZY000", LoginSession.OperatorId)
            .In("AS_CZYXM0", LoginSession.OperatorName)
            .In("AD_CZYKS0", LoginSession.DeptId)
            .In("AS_YJJXH0", invoiceSerial())
            .In("AS_SFYB00", insured() ? QStringLiteral("Y") : QStringLiteral("N"))
            .In("AS_ZPZH00", desk_.InsuranceClass)
            .In("AD_FBBH00", settlementFeeClass_)
            .In("AS_YBLB00", settlementInsuranceClass_)
            .In("AS_YBBRLB", settlementInsuredKind_)
            .In("as_SFDYFP", P_.NoInvoice() ? QStringLiteral("N") : QStringLiteral("Y"))
            .In("AD_TKJE00", approved.toDbText())
            .In("AD_BRID00", desk_.PatientId);
        for (const char* o : {"AD_NEWJZH", "AD_ZFDJH0", "AD_GRDJH0", "AD_TJDJH0", "AD_SBZHDH", "AD_SBTJDH", "AD_JJDJH0",
                              "AD_SYDJH0", "AD_SBDJH0", "AD_BJDJH0", "AD_GWYDJH"})
            settle.InOut(QString::fromLatin1(o), QVariant());
        settle.Messages();
        if (!rsExecOrRollback(settle)) return TRefundOutcome::Failed;
        NewSettlementNo = settle.Value(QStringLiteral("AD_NEWJZH")).toLongLong();
        RefundPaymentDocNo = settle.Value(QStringLiteral("AD_ZFDJH0")).toLongLong();
        // Emptied before refilling so that a second refund with the same object cannot book
        // against the document numbers of the first. The names must match those that bookRecharge
        // looks up; an unknown name would quietly yield 0 there.
        SettlementDocuments.clear();
        for (const char* o : {"AD_GRDJH0", "AD_TJDJH0", "AD_SBZHDH", "AD_SBTJDH", "AD_JJDJH0", "AD_SYDJH0", "AD_SBDJH0",
                              "AD_BJDJH0", "AD_GWYDJH"})
            SettlementDocuments[QString::fromLatin1(o)] = settle.Value(QString::fromLatin1(o)).toLongLong();
        // Step A and the reply's mark: the reversal settlement takes this reversal's serial, and only
        // this settlement's kept reply is marked used.
        if (!reversedDocument_.isEmpty()) {
            DbQuery q(&dm().DBHis);
            // Two settlements can point back to the refunded one through CXJZDH: its reversal and
            // the new settlement, whose CXJZDH CollectRefundPayment reads as well. Excluding the
            // new number leaves the reversal. If none is found, 0 is sent to the procedure.
            q.SetSql(QStringLiteral("select JZDH00 from sf_jzb000 where CXJZDH = :j and JZDH00 <> :n and BRID00 = :b"));
            q.Bind(QStringLiteral("j"), desk_.Approved.RefundSettlementNo)
                .Bind(QStringLiteral("n"), NewSettlementNo)
                .Bind(QStringLiteral("b"), desk_.PatientId);
            q.Open();
            const qint64 reversal = q.IsEmpty() ? 0 : q.Field(0).AsString().toLongLong();
            q.Close();
            StoredProc use(QStringLiteral("SP_SF_YBCXDJ_USE"));
            use.In("AS_CXDJH0", reversedDocument_).In("AD_CXJZDH", reversal).Messages();
            dm().ExecProc(use);
            if (use.Failed()) {
                rsRollback();
                ShowDetailMessage(QStringLiteral("医保结果标志更新失败!"), use.YHMSG0(), use.SYSMSG());
                return TRefundOutcome::Failed;
            }
        }
        // These need NewSettlementNo and therefore follow the settling procedure. Both answer true
        // when they do not apply and roll back themselves before answering false, so this line
        // only has to return.
        if (!residentsStep() || !frontServerStep()) return TRefundOutcome::Failed;
        if (rechargeDue()) {
            // the re-charge's exchange commits the unit with the scheme's answer
            const TRefundOutcome o = rechargeAndCommit();
            if (o != TRefundOutcome::Refunded) return o;
        } else {
            // Runs only without a re-charge. rechargeDue is false at every slip type "9" site, the
            // only kind publicMedicalStep acts on, so such a site always comes through this
            // branch.
            if (!publicMedicalStep()) return TRefundOutcome::Failed;
            ExecSql(QStringLiteral("commit"));
        }
    } catch (const EDatabaseError& e) {
        // Undoes the hospital's rows, not what a scheme has already reversed. The records kept on
        // the short connection survive, and the next press relies on them to avoid a second
        // reversal.
        rsRollback();
        ShowDbError(kRsFailed, QStringLiteral("系统操作失败!"), e.message());
        return TRefundOutcome::Failed;
    }
    // Cleared only after success. On every failure above the approvals stay in the list, so the
    // operator can press again without approving anew.
    desk_.Approved.Clear();
    return TRefundOutcome::Refunded;
}

namespace {

// A scheme's reversal journal: the table and its serial and kind columns.
struct TReversalJournal {
    const char* table;
    const char* serial;
    const char* kind;
};
// These constants are the only source of the table and column names that runJournaledReversal
// pastes into its SQL text, where binding is not possible. Values such as the serial, the kind and
// the patient are bound.
constexpr TReversalJournal kRailwayJournal{"SF_GTYBCXJL", "PWYXLH", "PWYLX0"};
constexpr TReversalJournal kDistrictJournal{"SF_PYYBCXJL", "PJZJLH", "XZLX00"};

struct JournaledReversal {
    bool refused = false;  // the scheme answered no (the journal says so)
    QString result;        // its answer; empty when an earlier attempt was confirmed
};

// A bridge reversal kept on the short connection before it is sent, so it survives the refund's
// rollback: when the scheme confirmed it in an earlier attempt nothing is sent again; one sent but
// not answered ('0') is sent again. `send` gives whether the scheme reversed and its answer.
JournaledReversal runJournaledReversal(const TReversalJournal& J, qint64 patient, const QString& serial,
                                       const QString& kind, const std::function<std::pair<bool, QString>()>& send) {
    // Works in three parts: look up or insert the journal row, send, then write the answer. The
    // first part is finished on its own connection before the bridge is called; a crash during the
    // call therefore leaves a row in '0', which the next attempt takes up again.
    const QString table = QString::fromLatin1(J.table), serialColumn = QString::fromLatin1(J.serial),
                  kindColumn = QString::fromLatin1(J.kind);
    qint64 journal = 0;
    bool reversedBefore = false;
    dm().RunShortTransaction([&](DbQuery& j) {
        // State '1' is confirmed, '0' is open and '2' is refused. The descending order puts a
        // confirmed row ahead of an open one, so one confirmed reversal outweighs later attempts.
        // Refused rows are not selected, and a retry after a refusal gets a new row.
        j.SetSql(QStringLiteral("select JLID00, ZT0000 from %1 where %2 = :s and %3 = :l and BRID00 = :b and ZT0000 in ('0', '1')"
                                " order by ZT0000 desc, JLID00 desc limit 1")
                     .arg(table, serialColumn, kindColumn));
        j.Bind(QStringLiteral("s"), serial).Bind(QStringLiteral("l"), kind).Bind(QStringLiteral("b"), patient);
        j.Open();
        reversedBefore = !j.IsEmpty() && j.Field(1).AsString() == u"1";
        journal = j.IsEmpty() ? 0 : j.Field(0).AsString().toLongLong();
        j.Close();
        // An open row is reused rather than joined by a second one, so its eventual answer lands
        // on the row that recorded the first attempt.
        if (reversedBefore || journal != 0) return;
        j.SetSql(QStringLiteral("insert into %1 (BRID00, %2, %3, CZY000) values (:b, :s, :l, :c) returning JLID00")
                     .arg(table, serialColumn, kindColumn));
        j.Bind(QStringLiteral("b"), patient).Bind(QStringLiteral("s"), serial).Bind(QStringLiteral("l"), kind)
            .Bind(QStringLiteral("c"), LoginSession.OperatorId);
        j.Open();
        journal = j.Field(0).AsString().toLongLong();
        j.Close();
    });
    // An empty result with refused false tells the caller to go on to the scheme row's mark,
    // exactly as after a fresh success. This is how a refund that failed after the reversal is
    // completed by a retry.
    if (reversedBefore) return {};
    const auto [reversed, result] = send();
    // If this write fails, the exception leaves the function and the row stays in '0', so the next
    // attempt asks the scheme again. The answer is cut to 20 characters in the journal, while the
    // caller receives it in full for its message.
    dm().RunShortTransaction([&](DbQuery& j) {
        j.SetSql(QStringLiteral("update %1 set ZT0000 = :z, JGDM00 = left(:r, 20), WCSJ00 = localtimestamp(0) where JLID00 = :j")
                     .arg(table));
        j.Bind(QStringLiteral("z"), reversed ? QStringLiteral("1") : QStringLiteral("2"))
            .Bind(QStringLiteral("r"), result)
            .Bind(QStringLiteral("j"), journal);
        j.ExecSQL();
    });
    return {!reversed, result};
}

// Entry 0 the function number, entry 1 the visit, every further entry `rest`, over the names the
// bridge loaded for the function (at least the two).
void fillDistrictEntries(TBridgeParams& params, const QString& function, const QString& visit, const QString& rest) {
    while (params.size() < 2) params.append({QString(), QString()});
    params[0].second = function;
    params[1].second = visit;
    for (int k = 2; k < params.size(); ++k) params[k].second = rest;
}

}  // namespace

// Reversals P and J: the Panyu employee (SF_PYYBDJ) or residents' (SF_PYJMYB) charge of the
// settlement reversed at its bridge, journalled first so a retry after a confirmed reversal sends
// nothing; then the scheme row's negated copy and mark. Any failure rolls the unit back.
bool TRefundTransaction::reverseDistrict(bool residents) {
    // One routine for two schemes: false works on SF_PYYBDJ through the HnHis functions, true on
    // SF_PYJMYB through the HnBridge functions. RefundSettlement calls both, and the exact match
    // on the fee class name lets at most one of them do anything.
    const QString scheme = residents ? QStringLiteral("番禺居民医保") : QStringLiteral("番禺医保");
    if ((residents ? P_.SF_SFQYPYJMYBJK : P_.SF_SFQYPYYBJK) != u"Y" || f_.FeeClassName.trimmed() != scheme) return true;
    QString visit, settlementSerial, visitKind, itemClass;
    {
        DbQuery q(&dm().DBHis);
        q.SetSql(residents ? QStringLiteral("select trim(PJZJLH), trim(coalesce(PJSYWH, '')), trim(coalesce(JZLB00, '')) from SF_PYJMYB"
                                            " where brid00 = :b and jzdh00 = :j and cxzt00 = '1' limit 1")
                           : QStringLiteral("select trim(PJZJLH), trim(coalesce(PJSYWH, '')), trim(coalesce(JZLB00, '')),"
                                            " trim(coalesce(JCXMLB, '')) from SF_PYYBDJ"
                                            " where brid00 = :b and jzdh00 = :j and cxzt00 = '1' limit 1"));
        q.Bind(QStringLiteral("b"), desk_.PatientId).Bind(QStringLiteral("j"), desk_.Approved.RefundSettlementNo);
        q.Open();
        // No charge row in state '1' means that the settlement has nothing standing at this
        // scheme, so the refund continues. The bridge is not even loaded in that case.
        if (q.IsEmpty()) return true;
        visit = q.Field(0).AsString();
        settlementSerial = q.Field(1).AsString();
        visitKind = q.Field(2).AsString();
        if (!residents) itemClass = q.Field(3).AsString();
        q.Close();
    }
    ISchemeBridges& B = SchemeBridges();
    // The flag lives in the shared bridges object, so the function table and disease codes are
    // loaded once and later refunds reuse them. It is set last: after a failed load or start it
    // stays false and the next press tries again.
    bool& ready = residents ? B.HnBridgeReady : B.HnHisBridgeReady;
    if (!ready) {
        if (!(residents ? B.LoadHnBridgeFunctionTable() : B.LoadHnHisFunctionTable()) ||
            !(residents ? B.InitHnBridge() : B.InitHnHisBridge())) {
            rsRollback();
            return false;
        }
        residents ? B.LoadHnBridgeDiseaseCodes() : B.LoadHnHisDiseaseCodes();
        ready = true;
    }
    // Hides which of the two bridges is called. The count passed is the index of the last entry,
    // not the number of entries: two entries give 1. Answers are trimmed because they are compared
    // with exactly "1".
    auto call = [&](int index, TBridgeParams& params) {
        QString result;
        if (residents) B.CallHnBridgeFunction(index, params, static_cast<int>(params.size()) - 1, result);
        else B.CallHnHisFunction(index, params, static_cast<int>(params.size()) - 1, result);
        return result.trimmed();
    };
    const JournaledReversal done = runJournaledReversal(
        kDistrictJournal, desk_.PatientId, visit, residents ? QStringLiteral("JM") : QStringLiteral("PY"), [&] {
            QString result;
            if (residents) {
                TBridgeParams cancel;
                // The residents' bridge takes the cancellation, the undo and the close in this
                // order, and only the answer to the close counts. The answers to the first two are
                // dropped, so the journal shows the result of the last call alone.
                B.LoadHnBridgeParamNames(13, cancel);
                fillDistrictEntries(cancel, QStringLiteral("2005"), visit, settlementSerial);
                call(13, cancel);
                TBridgeParams undo{{QStringLiteral("FN"), QStringLiteral("2010")}, {QStringLiteral("JZJLH"), visit}};
                call(15, undo);
                TBridgeParams close{{QStringLiteral("FN"), QStringLiteral("2003")}, {QStringLiteral("JZJLH"), visit}};
                result = call(10, close);
            } else {
                // For employees the undo comes first and the cancellation's answer decides. The
                // visit is closed only after a "1" and for visit kind "22"; the answer to that
                // close does not change the result, so a confirmed cancellation stays confirmed.
                TBridgeParams undo{{QStringLiteral("FUNCNO"), QStringLiteral("2010")}, {QStringLiteral("JZJLH"), visit}};
                call(18, undo);
                TBridgeParams cancel;
                B.LoadHnHisParamNames(13, cancel);
                fillDistrictEntries(cancel, QStringLiteral("2005"), visit, settlementSerial);
                result = call(13, cancel);
                if (result == u"1" && visitKind == u"22") {
                    TBridgeParams close{{QStringLiteral("FUNCNO"), QStringLiteral("2003")}, {QStringLiteral("JZJLH"), visit}};
                    call(10, close);
                }
            }
            return std::pair{result == u"1", result};
        });
    if (done.refused) {
        rsRollback();
        ShowCaptionedBox(QStringLiteral("提示"), scheme + QStringLiteral("冲销失败(返回") + done.result + QStringLiteral("),不能退款!"),
                         IconWarning);
        return false;
    }
    // the scheme's row: its negated copy and mark, written by the server
    try {
        // The database error is caught here rather than in RefundSettlement so that the message
        // names the scheme. A refusal by the procedure is shown by rsExecOrRollback instead.
        StoredProc mark(QStringLiteral("SP_SF_PYYBDJ_CXREG0"));
        mark.In("AS_YBLB00", residents ? QStringLiteral("JM") : QStringLiteral("PY"))
            .In("AD_BRID00", desk_.PatientId)
            .In("AD_JZDH00", desk_.Approved.RefundSettlementNo)
            .In("AS_PJZJLH", visit)
            .In("AS_PJSYWH", settlementSerial)
            .Messages();
        if (!rsExecOrRollback(mark)) return false;
    } catch (const EDatabaseError& e) {
        // the journal keeps the scheme's reversal: the retry sends nothing again
        rsRollback();
        ShowCaptionedBox(QStringLiteral("错误!"), QStringLiteral("记录撤消番禺医保信息时发生错误:") + e.message(), IconError);
        return false;
    }
    // Only employee rows with item class "9" have detail lines to follow; itemClass stays empty
    // for residents. The procedure wants its full parameter list, so the unused ones are filled
    // with empty texts and zeros, and just the visit serial, the old settlement and the mark "2"
    // carry information.
    if (!residents && itemClass == u"9") {
        StoredProc items(QStringLiteral("SP_SF_GDPYMT_CFMX"));
        for (const char* empty : {"AS_YYBH00", "AS_GMSFHM", "AS_ZYH000", "AS_RYRQ00", "AS_FYRQ00"}) items.In(empty, QString());
        items.In("AS_XMXH00", 0);
        for (const char* empty : {"AS_XMBH00", "AS_XMMC00", "AS_FLDM00", "AS_YPGG00", "AS_YPJX00"}) items.In(empty, QString());
        for (const char* zero : {"AS_JG0000", "AS_MCYL00", "AS_JE0000", "AS_KJJE00", "AS_ZFBL00"}) items.In(zero, 0);
        items.In("AS_JZJLH0", visit).In("AS_JZDH00", desk_.Approved.RefundSettlementNo).In("AS_CZBZ00", QStringLiteral("2")).Messages();
        if (!rsExecOrRollback(items)) return false;
    }
    return true;
}

// Step B: the residents' booking of the front-server scheme follows the refund.
bool TRefundTransaction::residentsStep() {
    // Applies to insurance classes "1" and "2" with fee class "3"; everyone else passes untouched.
    // The procedure gets the old and the new settlement, so both numbers must be set before this
    // runs.
    const QString kind = desk_.InsuranceClass.trimmed();
    if ((kind != u"1" && kind != u"2") || f_.FeeClass.trimmed() != u"3") return true;
    StoredProc p(QStringLiteral("SP_SF_JMYBFY00_CXREG0"));
    p.In("AD_BRID00", desk_.PatientId).In("AD_OLJZDH", RefundedSettlementNo).In("AD_NEJZDH", NewSettlementNo).Messages();
    return rsExecOrRollback(p);
}

// Step D: at a front-server site the scheme's own client has reversed the charge and written the
// refund to the front database; its newest open refund row of the visit is booked on the new settlement.
bool TRefundTransaction::frontServerStep() {
    // Skipped when the operator chose not to send a reversal, and for patients whose registration
    // number checkWholeSettlement set to "0". A failed connection rolls the refund back, since the
    // scheme's figures for the new settlement could not be read.
    if (P_.SF_GHDLX0 != u"9" || !insured() || f_.NoInsuranceReversal) return true;
    if (!ConnectFrontServer()) {
        rsRollback();
        return false;
    }
    QString batch, total, fund, self, hospital, day;
    try {
        // This query object belongs to the data module and is shared, so it is closed before use
        // and again after the fields are copied. The values are needed below, when the row is no
        // longer open.
        DbQuery& a = dm().QryAdo;
        a.Close();
        // A refund is a row with a negative total, and DRBZ 0 or 2 marks it as not yet taken over.
        // The highest batch wins when several are open. Without one the refund is rolled back, so
        // the operator has to reverse the charge in the scheme's client first.
        a.SetSql(QStringLiteral("select FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, to_char(JSRQ, 'YYYYMMDD') from HIS_MZJS"
                                " where ZYZJE < 0 and DRBZ in (0, 2) and JYDJH = :n order by FYPC desc limit 1"));
        a.Bind(QStringLiteral("n"), desk_.InsuranceRegNo.trimmed());
        a.Open();
        const bool found = !a.IsEmpty();
        if (found) {
            batch = a.Field(0).AsString();
            total = a.Field(1).AsString();
            fund = a.Field(2).AsString();
            self = a.Field(3).AsString();
            hospital = a.Field(4).AsString();
            day = a.Field(5).AsString();
        }
        a.Close();
        if (!found) {
            rsRollback();
            ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("找不到医保端的退费记录！"), IconError);
            return false;
        }
    } catch (const EDatabaseError& e) {
        rsRollback();
        ShowDbError(kRsFailed, QStringLiteral("系统错误,操作失败!请查看详细信息了解错误原因!"), e.message());
        return false;
    }
    // Amounts are passed as the text read from the front database, signs included, without going
    // through Money. They are booked on the new settlement, which is why this step follows the
    // settling procedure.
    StoredProc p(QStringLiteral("SP_SF_GDYBSF00_BCREG0"));
    p.In("AS_YBDJH0", batch)
        .In("AD_JZDH00", NewSettlementNo)
        .In("AD_ZFJE00", self)
        .In("AD_TCJJZF", fund)
        .In("AD_YYFDJE", hospital)
        .In("AS_YBJZRQ", day)
        .In("AS_YBJZSJ", QStringLiteral("00:00:00"))
        .In("AS_SFXZZF", QStringLiteral("Y"))
        .In("AD_TKHJJE", total)
        .Messages();
    return rsExecOrRollback(p);
}

// Reversal G: the railway scheme's charge of the settlement reversed at its bridge, the reversal
// journalled on the short connection first (SF_GTYBCXJL), so a retry after the scheme confirmed it
// sends nothing; then the scheme row's negated copy. Any failure rolls the unit back.
bool TRefundTransaction::reverseRailway() {
    // The scheme row's PWYLX0 chooses the way: "11" goes through the journalled bridge call, "13"
    // and "16" through RefundHgSettlement or by hand, and any other value goes straight to the
    // mark. No row in state '1' means nothing to reverse, and the refund continues.
    if (P_.SF_SFQYGTYBJK != u"Y" || f_.FeeClassName.trimmed() != u"广铁医保") return true;
    QString serial, sub, person;
    {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select trim(PWYXLH), trim(PWYLX0), trim(coalesce(PGRBH0, '')) from sf_gtybdj"
                                " where BRID00 = :b and JZDH00 = :j and CXZT00 = '1' limit 1"));
        q.Bind(QStringLiteral("b"), desk_.PatientId).Bind(QStringLiteral("j"), desk_.Approved.RefundSettlementNo);
        q.Open();
        if (q.IsEmpty()) return true;
        serial = q.Field(0).AsString();
        sub = q.Field(1).AsString();
        person = q.Field(2).AsString();
        q.Close();
    }
    ISchemeBridges& B = SchemeBridges();
    // Kept for the life of the program, so the interface is started once. A failed start leaves it
    // false, rolls the refund back and is tried again on the next press.
    static bool railwayReady = false;
    if (!railwayReady) {
        if (!B.LoadHgFunctionTable() || !B.InitHgInterface()) {
            rsRollback();
            return false;
        }
        railwayReady = true;
    }
    if (sub == u"11") {
        const JournaledReversal done = runJournaledReversal(kRailwayJournal, desk_.PatientId, serial, sub, [&] {
            TBridgeParams params;
            B.LoadHgParamNames(7, params);
            const QStringList values{B.HgHospitalNo(), serial, QStringLiteral("1"), sub, person, LoginSession.LoginId,
                                     LoginSession.OperatorName};
            // Entry 0 keeps what the bridge loaded, so the values start one place later: entry 1
            // is the hospital number, entry 2 the serial and entry 7 the operator's name. If the
            // bridge lists more than seven further entries, value() gives the extra ones an empty
            // text instead of reading past the list.
            for (int k = 1; k < params.size(); ++k) params[k].second = values.value(k - 1);
            QString result;
            B.CallHgFunctionWithRows(7, params, static_cast<int>(params.size()) - 1, result);
            // the scheme's answer is a count: an empty text, "0", a negative number or a text that
            // is no number is none
            return std::pair{HgResultAtLeast(result, 1), result.trimmed()};
        });
        if (done.refused) {
            rsRollback();
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("广铁医保冲销失败(返回") + done.result + QStringLiteral("),不能退款!"),
                             IconWarning);
            return false;
        }
    } else if (sub == u"13" || sub == u"16") {
        // Unless the parameter is "N" the refund depends on the bridge answering "1". With "N"
        // nothing is sent: the operator is reminded to refund in the railway client as well, and
        // the hospital's refund goes on.
        if (GetCS(QStringLiteral("SF_GTYBBRTKSFDYJK"), QStringLiteral("Y")).trimmed() != u"N") {
            QString result;
            B.RefundHgSettlement(serial, sub, result, desk_.PatientId);
            if (result.trimmed() != u"1") {
                rsRollback();
                return false;
            }
        } else {
            ShowCaptionedBox(QStringLiteral("提示"),
                             sub == u"13" ? QStringLiteral("该病人为门慢病人，需要再到广铁客户断进行退费！切记！")
                                          : QStringLiteral("该病人为门特病人，需要再到广铁客户断进行退费！切记！"),
                             IconWarning);
        }
    }
    // the scheme's row: its negated copy and mark, written by the server
    try {
        // Reached for every PWYLX0, also when the operator has to do the reversal by hand in the
        // railway client. A database error is caught here so that the message names the scheme,
        // and the unit is rolled back before it is shown.
        StoredProc mark(QStringLiteral("SP_SF_GTYBDJ_CXREG0"));
        mark.In("AD_BRID00", desk_.PatientId)
            .In("AD_JZDH00", desk_.Approved.RefundSettlementNo)
            .In("AS_PWYXLH", serial)
            .In("AS_PWYLX0", sub)
            .Messages();
        if (!rsExecOrRollback(mark)) return false;
    } catch (const EDatabaseError& e) {
        // the journal keeps the scheme's reversal: the retry sends nothing again
        rsRollback();
        ShowCaptionedBox(QStringLiteral("错误!"), QStringLiteral("记录撤消广铁医保信息时发生错误:") + e.message(), IconError);
        return false;
    }
    return true;
}

// Step 14: the public-medical list of a slip type "9" site follows the refund.
bool TRefundTransaction::publicMedicalStep() {
    // settlementFeeClass_ is -1 unless checkWholeSettlement read it, which it does only with
    // SF_GFBRXJJSSFKXFB or SF_GFBRXJJSSFKXGZFBL on. The step is therefore idle when both switches
    // are off, even for a settlement of class 7.
    if (P_.SF_GHDLX0 != u"9" || settlementFeeClass_ != 7) return true;
    auto total = [](qint64 settlement, bool& found) {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select q.BRZJE0 from sf_jzb000 j join SF_PJSYQK q on q.PJH000 = j.PJH000 where j.JZDH00 = :j"));
        q.Bind(QStringLiteral("j"), settlement);
        q.Open();
        found = !q.IsEmpty();
        const Money m = found ? Money::fromDbText(q.Field(0).AsString()) : Money();
        q.Close();
        return m;
    };
    bool found = false;
    // An old settlement without an invoice total has no list entry to follow, and the step ends
    // with success. The new settlement may lack one: its total is then zero, and the procedure is
    // still called.
    const Money refunded = total(RefundedSettlementNo, found);
    if (!found) return true;
    const Money kept = total(NewSettlementNo, found);
    StoredProc p(QStringLiteral("SP_SF_GYBRFYBB_RZ0000"));
    // The new settlement is named only when its total differs in size from the old one. With
    // 100.00 before and 60.00 after, the new number is passed; with 100.00 or -100.00 after, -1
    // is.
    p.In("AD_BRID00", desk_.PatientId)
        .In("AD_XM0000", f_.Name.trimmed())
        .In("AD_JZDH00", RefundedSettlementNo)
        .In("AD_CZY000", LoginSession.OperatorId)
        .In("AS_CZYXM0", LoginSession.OperatorName)
        .In("AS_SXH000", QStringLiteral("0"))
        .In("AS_JKDH00", 0)
        .In("AS_GYZH00", QStringLiteral("1"))
        .In("AS_SFYJK0", QStringLiteral("0"))
        .In("ad_JZDHNEW", kept.abs() != refunded ? NewSettlementNo : qint64(-1))
        .Messages();
    return rsExecOrRollback(p);
}

// ---- the re-charge --------------------------------------------------------------------------

namespace {

// The refund window as the re-charge request reads it.
class RefundRequestWindow : public IRefundRequestWindow {
public:
    // Keeps references to the desk and the form, so it must not outlive them, and the request
    // built on it must not outlive the window. The registration serial, the settlement and the
    // request id are copied, because they are results of the re-charge rather than window fields.
    RefundRequestWindow(const TRefundDesk& d, const TRefundForm& f, const QString& serial, qint64 settlement, qint64 temp)
        : d_(d), f_(f), serial_(serial), settlement_(settlement), temp_(temp) {}
    double PatientId() const override { return static_cast<double>(d_.PatientId); }
    QString RegistrationNo() const override { return f_.VisitNo; }
    // In find mode the lists may span several visits, so the search value is left empty there,
    // while RegistrationNo still names the form's visit.
    QString RegistrationSearch() const override { return d_.FindMode ? QString() : f_.VisitNo; }
    QString RegistrationDept() const override { return f_.Dept; }
    QString RegistrationKind() const override { return f_.RegKind; }
    bool OverLimit() const override { return f_.OverLimit; }
    QString CardNo() const override { return d_.InsuranceCardNo; }
    QString PersonNo() const override { return d_.InsuranceId; }
    QString RuralCoopFlag() const override { return d_.RuralFlag; }
    QString InsuranceRegSerial() const override { return serial_; }
    qint64 SettlementNo() const override { return settlement_; }
    qint64 TempId() const override { return temp_; }
    QDate FromDate() const override { return QDate::currentDate(); }
    QDate ToDate() const override { return QDate::currentDate(); }
    QStringList& RequestLines() override { return lines_; }
    void SetRowCount(int rows) override { rows_ = rows; }
    void SetAmountSum(const Money& sum) override { sum_ = sum; }
    int Rows() const { return rows_; }
    Money Sum() const { return sum_; }

private:
    const TRefundDesk& d_;
    const TRefundForm& f_;
    QString serial_;
    qint64 settlement_, temp_;
    QStringList lines_;
    int rows_ = 0;
    Money sum_;
};

bool rsBlankOrZero(const QString& v) { return v.trimmed().isEmpty() || v.trimmed() == u"0"; }

}  // namespace

// Three things rule out a new charge: no insurance registration, a slip type "9" site, whose
// front-server step books the scheme's own refund, and a settlement whose document was "0" and so
// was never charged at the centre.
bool TRefundTransaction::rechargeDue() const {
    // 不发送医保冲销请求 only keeps the reversal from being sent (the centre reversed the charge
    // already): what the patient keeps is still the scheme's to pay, so it is charged again.
    return insured() && P_.SF_GHDLX0 != u"9" && !ReversalSkipped;
}

// Leaves the chosen code in two places: rechargeDisease_ for the hospital's procedures and bqbm00
// in the exchange state for the request. Check-up visits return before either is touched.
// Cancelling the dialog, or switching it off, gives an empty code, and the re-charge goes on
// without one.
void TRefundTransaction::ChooseRechargeDisease() {
    if (IsCheckUpVisit(f_.Dept, f_.RegKind)) return;
    TInsuranceExchangeState& X = InsuranceExchangeState;
    X.setValue(QStringLiteral("bqbm00"), QString());
    rechargeDisease_.clear();
    if (GetCS(QStringLiteral("SF_YBJSSAZTSBZ"), QStringLiteral("Y")).trimmed() == u"Y") {
        TfrmMZSF_InputBox box;
        box.SetRegistration(f_.VisitNo.trimmed());
        box.LoadDiseases(desk_.InsuranceClass);
        ChosenSpecialDisease.clear();
        X.setValue(QStringLiteral("bqbm00"), RunModal(box) == QDialog::Accepted ? ChosenSpecialDisease : QString());
    }
    rechargeDisease_ = X.value(QStringLiteral("bqbm00"));
}

// The scheme's answer on the new settlement (the exchange's hospital step); false when refused (shown).
bool TRefundTransaction::bookRecharge() {
    // Runs as the exchange's hospital step, once the scheme's answer is in InsuranceExchangeState.
    // It only reports a refusal and returns false; ending the unit is left to the exchange that
    // called it, so there must be no commit or rollback in here.
    const TInsuranceExchangeState& R = InsuranceExchangeState;
    // With both switches on, the amounts of the lines numbered between 9999999900 and 9999999990,
    // limits excluded, are added and the reductions of lines marked '4' are subtracted. The first
    // sum is negated, so taking it away adds it: 50.00 with such a line of 0.04 and a reduction of
    // 5.00 gives 50.00 + 0.04 - 5.00 = 45.04.
    Money self = InsuredSelfPayOf(R, desk_.PatientId, QStringLiteral("1"));
    if (GetCS(QStringLiteral("SF_SFSYSFXMZMYHJM"), QStringLiteral("N")).trimmed() == u"Y" &&
        GetCS(QStringLiteral("SF_SFXYBFSJMJE"), QStringLiteral("Y")).trimmed() == u"Y")
        self = self -
               InsuredSettlementSum(NewSettlementNo,
                                    QStringLiteral("case when m.XMBH00 > 9999999900 and m.XMBH00 < 9999999990 then -m.HJJE00 else 0 end")) -
               InsuredSettlementSum(NewSettlementNo, QStringLiteral("case when m.JMBZ00 = '4' then coalesce(m.JMJE00, 0) else 0 end"));
    auto amount = [&](const char* key) { return R.amount(QLatin1String(key)).toDbText(); };
    StoredProc p(QStringLiteral("SP_SF_YBJSDJ"));
    // Joins three sources: the scheme's reply by its field names, the document numbers returned by
    // SP_SF_TKJZ00_JS0000, and the window's insurance class. A document number that was not
    // returned reads as 0. The pairing of reply fields and parameters is easy to upset, as the
    // names on the two sides differ.
    p.In("as_YBDJH0", R.value(QStringLiteral("djlsh0")).trimmed())
        .In("ad_JZDH00", NewSettlementNo)
        .In("as_YBLB00", desk_.InsuranceClass.trimmed())
        .In("ad_ZFDJH0", RefundPaymentDocNo)
        .In("ad_TJDJH0", SettlementDocuments.value(QStringLiteral("AD_TJDJH0")))
        .In("ad_GZDJH0", SettlementDocuments.value(QStringLiteral("AD_GRDJH0")))
        .In("ad_ZFJE00", self.toDbText())
        .In("ad_TCJJZF", amount("jjzfe0"))
        .In("ad_GRZHZF", amount("zhzfe0"))
        .In("ad_YBXJZF", amount("grzfe0"))
        .In("ad_SBTJDH", SettlementDocuments.value(QStringLiteral("AD_SBTJDH")))
        .In("ad_SBZHDH", SettlementDocuments.value(QStringLiteral("AD_SBZHDH")))
        .In("ad_SBZFJE", 0)
        .In("ad_SBTJJE", amount("dbjjzf"))
        .In("ad_SBZHJE", amount("dbzhzf"))
        .In("as_YBJZRQ", R.value(QStringLiteral("sfrq00")))
        .In("as_YBJZSJ", R.value(QStringLiteral("sfsj00")))
        .In("AS_YBZHYE", ParseFloatOrZero(R.value(QStringLiteral("grzhye"))))
        .In("as_TSBZBH", rechargeDisease_)
        .In("ad_jjzfe0", amount("bjjjzf"))
        .In("ad_jjdjh0", SettlementDocuments.value(QStringLiteral("AD_JJDJH0")))
        .In("ad_bckbcs", amount("bckbcs"))
        .In("ad_GWYBZ0", amount("gwybz0"))
        .In("ad_FYBJE0", amount("fybfy0"))
        .In("ad_YLZFJE", amount("ylzfje"))
        .In("ad_CFDXJE", amount("cfdxje"));
    // The two-digit padding makes the names ad_YBYL01 to ad_YBYL13; without it the first nine
    // would not match the procedure's parameters.
    for (int i = 1; i <= 13; ++i) p.In(QStringLiteral("ad_YBYL%1").arg(i, 2, 10, QLatin1Char('0')), R.extraAmount(i).toDbText());
    p.Out("AD_XJYE00").Out("AD_ZZYE00").Messages();
    dm().ExecProc(p);
    if (p.Failed()) {
        ShowDetailMessage(kRsFailed, p.YHMSG0(), p.SYSMSG());
        return false;
    }
    return true;
}

// What the patient keeps charged to the insurance again under the new settlement, and the commit.
TRefundOutcome TRefundTransaction::rechargeAndCommit() {
    // Works inside the refund's still open unit, after the old charge was reversed. Each return up
    // to the exchange must therefore either roll back or commit. From RunInsuredChargeExchange on,
    // the exchange ends the unit, as the scheme's answer and the hospital's rows have to stand or
    // fall together.
    PromptInsertCard(2);
    ChooseRechargeDisease();
    // Prepares the lines to charge for the new settlement and returns their request id. That id
    // ties together the amount summed below, the request window and the lines sent to the scheme.
    StoredProc yb(QStringLiteral("SP_SF_MZSF00_YBJK00"));
    yb.In("AD_BRID00", desk_.PatientId)
        .In("AD_JFLBID", f_.AccountCategory.trimmed().toInt())
        .In("AS_GHH000", QStringLiteral("0"))
        .In("AS_YBMC00", desk_.CentreName.trimmed())
        .In("AD_JZDH00", NewSettlementNo)
        .In("as_TSBZBH", rechargeDisease_)
        .InOut("AD_ID0000", 0)
        .Messages();
    dm().ExecProc(yb);
    if (yb.Failed()) {
        ShowDetailMessage(QStringLiteral("医保病人门诊收费冲销接口生成失败!"), yb.YHMSG0(), yb.SYSMSG());
        rsRollback();
        return TRefundOutcome::Failed;
    }
    RechargeRequestId = yb.Value(QStringLiteral("AD_ID0000")).toLongLong();
    // the insurance registration to charge under: the visit's newest (of today unless the site allows any day)
    const QString previous = desk_.InsuranceRegNo.trimmed();
    {
        const QString visit = f_.VisitNo.trimmed();
        const bool anyDay = GetCS(QStringLiteral("SF_YBTKSFSYYGH"), QStringLiteral("N")).trimmed() == u"Y";
        DbQuery q(&dm().DBHis);
        // The coalesce gives "0" when nothing is found, so the field can be read without an empty
        // test. The visit condition and its bind depend on the same test and must stay together: a
        // bound value without its placeholder, or the reverse, would break the query. The visit is
        // padded to twelve characters like the stored one.
        q.SetSql(QStringLiteral("select coalesce(max(trim(A.YBGHH0)), '0') from SF_BRXXB0 A where A.BRID00 = :b"
                                " and trim(coalesce(A.YBGHH0, '0')) not in ('', '0')") +
                 (anyDay ? QString() : QStringLiteral(" and A.GHRQ00 = to_char(sysdate(), 'YYYYMMDD')")) +
                 (rsBlankOrZero(visit) ? QString() : QStringLiteral(" and A.GHH000 = :m")));
        q.Bind(QStringLiteral("b"), desk_.PatientId);
        if (!rsBlankOrZero(visit)) q.Bind(QStringLiteral("m"), visit.rightJustified(12, u'0'));
        q.Open();
        rechargeRegNo_ = q.Field(0).AsString().trimmed();
        q.Close();
    }
    // Read on the main session because the request lines belong to the open unit and are not
    // committed yet. The sum decides whether a registration is needed at all, and it becomes the
    // amount handed to the exchange.
    RechargeAmount = rsSum(QStringLiteral("select coalesce(sum(XMJE00), 0) from BM_SFCFMX_TEMP00 where ID0000 = :id"),
                           {{QStringLiteral("id"), RechargeRequestId}});
    // With nothing left to charge, no new registration is worth asking for. The number the patient
    // was loaded with is used again, so that the request can still be built, and the registration
    // branch below is skipped.
    if (RechargeAmount.isZero() && rsBlankOrZero(rechargeRegNo_)) rechargeRegNo_ = previous;
    TInsuranceExchangeState& X = InsuranceExchangeState;
    if (rsBlankOrZero(rechargeRegNo_) && !RechargeAmount.isZero()) {
        ShowCaptionedBox(QStringLiteral("医保登记确认"), QStringLiteral("该医保病人本日就诊尚未在医保中心登记,先登记后再做本操作!"),
                         IconInformation);
        // The registration works on the same exchange state, so the disease code chosen for the
        // charge is saved here and put back afterwards, whatever the outcome. Without that the
        // request could go out with another code than the one given to the hospital's procedure.
        const QString disease = X.value(QStringLiteral("bqbm00"));
        X.setValue(QStringLiteral("ghfy00"), QStringLiteral("0.00"));
        TDayRegistration r;
        r.patientId = static_cast<double>(desk_.PatientId);
        r.registrationNo = f_.VisitNo.trimmed();
        r.regDept = f_.Dept.trimmed();
        r.checkUp = IsCheckUpVisit(f_.Dept, f_.RegKind);
        r.cardNo = desk_.InsuranceCardNo.trimmed();
        r.personNo = desk_.InsuranceId.trimmed();
        r.ruralCoopFlag = desk_.RuralFlag;
        r.notWrittenText = QStringLiteral("医保病人医保登记(挂号)接口文件生成失败,医保操作失败!");
        const DayRegistrationOutcome o = RegisterInsuredDay(r);
        X.setValue(QStringLiteral("bqbm00"), disease);
        if (o != DayRegistrationOutcome::Registered) {
            // Set back to "0" so that no half-made registration number stays in the object. The
            // rollback takes the refund's hospital rows with it, while the centre's reversal
            // stands and is found again on the next press.
            rechargeRegNo_ = QStringLiteral("0");
            rsRollback();
            return TRefundOutcome::Failed;
        }
        rechargeRegNo_ = r.serial;
    }
    X.setValue(QStringLiteral("cardno"), desk_.InsuranceCardNo.trimmed());
    X.setValue(QStringLiteral("id0000"), desk_.InsuranceId.trimmed());
    // Declared before the request and the exchange because both use it: the request holds it by
    // reference, and its row count, set while the request is built, is read for the exchange
    // further down.
    RefundRequestWindow window(desk_, f_, rechargeRegNo_, NewSettlementNo, RechargeRequestId);
    TRechargeRequest request(window);
    if (!request.BuildRechargeRequest()) {
        ShowCaptionedBox(QStringLiteral("医保接口"), QStringLiteral("医保病人门诊收费接口文件生成失败!"), IconInformation);
        rsRollback();
        return TRefundOutcome::Failed;
    }
    // An empty operation means that the whole settlement was refunded and no charge has to be
    // sent. No exchange will run to end the unit, so it is committed here.
    if (request.Operation().isEmpty()) {
        // nothing kept to charge: only the reversal's reply is taken (marked with the reversal)
        ExecSql(QStringLiteral("commit"));
        return TRefundOutcome::Refunded;
    }
    TInsuredChargeExchange x;
    x.operation = request.Operation();
    x.patientId = static_cast<double>(desk_.PatientId);
    x.patientName = f_.Name.trimmed();
    x.cardNo = desk_.InsuranceCardNo.trimmed();
    x.personNo = desk_.InsuranceId.trimmed();
    x.amount = RechargeAmount;
    x.rowCount = window.Rows();
    // Called back by the exchange rather than run here, so the exchange decides when the built
    // request is written out. The message is shown inside because the exchange receives only true
    // or false.
    x.writeRequest = [&] {
        if (request.SaveRechargeRequest()) return true;
        ShowCaptionedBox(QStringLiteral("医保接口"), QStringLiteral("医保病人门诊收费接口文件生成失败!"), IconInformation);
        return false;
    };
    // Reports the new settlement only after it was booked. On a refusal the exchange's settlement
    // variable is left as it was.
    x.hospitalStep = [&](qint64& settlement) {
        if (!bookRecharge()) return false;
        settlement = NewSettlementNo;
        return true;
    };
    // Starts as not charged, so if the wrapped call were never run the refund would count as
    // failed. Only Charged becomes Refunded; any other outcome makes Run stop before payment and
    // printing.
    InsuredChargeOutcome outcome = InsuredChargeOutcome::NotCharged;
    RunSwitchedDocument(LoadedParameters.SF_YBPrinterM, [&] { outcome = RunInsuredChargeExchange(x); });
    return outcome == InsuredChargeOutcome::Charged ? TRefundOutcome::Refunded : TRefundOutcome::Failed;
}

// ---- after the commit -----------------------------------------------------------------------

Money TRefundTransaction::CashDifference() const {
    // The refund settlement's payment document holds the difference itself (line 1, cash).
    return rsSum(QStringLiteral("select coalesce(sum(JFJE00), 0) from SF_BRJFB0 where JZDH00 = :j and ZFFS00 = 1 and JFLBID = 0"),
                 {{QStringLiteral("j"), NewSettlementNo}});
}

bool TRefundTransaction::RecordEWalletRefund(const QString& mode, const QString& dateTime, Money amount,
                                             const QString& documentNo) {
    return RecordEWalletRefundOf(desk_.PatientId, mode, dateTime, amount, documentNo);
}

// Returns how many wallet refunds are still open afterwards: 0 when there were none or all went
// through, the full number when the operator declines, otherwise those that failed. Each is
// recorded and committed by itself, so one failure leaves the others done.
int OfferOpenEWalletRefunds(qint64 patientId) {
    struct Open {
        QString document, time;
        Money amount;
    };
    QList<Open> open;
    {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select t.DJH000, b.JFRQ00 || b.JFSJ00, t.JFJE00 from SF_DZQBTK t"
                                " join SF_BRJFB0 b on b.DJH000 = t.DJH000 and b.XH0000 = 0"
                                " where t.BRID00 = :b and t.ZT0000 = '0' order by t.DJH000"));
        q.Bind(QStringLiteral("b"), patientId);
        q.Open();
        for (; !q.Eof(); q.Next())
            open << Open{q.Field(0).AsString(), q.Field(1).AsString(), Money::fromDbText(q.Field(2).AsString())};
        q.Close();
        // Ends the read before the question is shown; otherwise the session would hold a
        // transaction open while the operator thinks it over.
        dm().DBHis.commit();
    }
    if (open.isEmpty()) return 0;
    Money total;
    for (const Open& o : open) total += o.amount;
    if (!AskYesNo(QStringLiteral("该病人有") + QString::number(open.size()) + QStringLiteral("笔退款(共") + total.abs().toString(2) +
                      QStringLiteral("元)还没有退还到电子钱包,是否现在退还?"),
                  QStringLiteral("电子钱包退款")))
        return static_cast<int>(open.size());
    int left = 0;
    for (const Open& o : open)
        if (!RecordEWalletRefundOf(patientId, QStringLiteral("1"), o.time, o.amount, o.document)) ++left;
    return left;
}

// Reads the card, then writes the wallet log and closes the open refund in one unit. False leaves
// the refund in state '0', so it can be offered again. The function commits on the main session
// and must not be called while other unsaved work is pending there.
bool RecordEWalletRefundOf(qint64 patientId, const QString& mode, const QString& dateTime, Money amount,
                           const QString& documentNo) {
    QString text;
    int balance = 0;
    try {
        const int code = GetWalletCardInfo(LoginSession.HospitalId, 1, text, balance);
        if (code != 0) {
            ShowCaptionedBox(QStringLiteral("提示"),
                             QString::number(code) + u':' + ickdll::ICK_ErrorString(code, QStringLiteral("11"), QStringLiteral("22")),
                             IconError);
            return false;
        }
    } catch (const std::exception& e) {
        // the card library is not there: the refund stays open in SF_DZQBTK for the next load
        ShowCaptionedBox(QStringLiteral("提示"), QString::fromUtf8(e.what()), IconError);
        return false;
    }
    // Any other mode only tests that the card can be read; nothing is written and the refund's
    // state does not change.
    if (mode != u"1") return true;
    // the card record's fields by their GBK positions
    const QByteArray b = gbk::encode(text);
    // Positions are counted in bytes from 1 with both ends included, so field(33, 34) takes two
    // bytes from offset 32. The text is encoded to GBK first because a Chinese character fills two
    // bytes there; cutting the QString itself would shift every field after a Chinese name.
    auto field = [&](int from, int to) { return gbk::decode(b.mid(from - 1, to - from + 1)).trimmed(); };
    // The stamp is an eight-digit date followed directly by the time. With the colons gone,
    // YYYYMMDDhh:mm:ss becomes fourteen digits; left(8) is then the date and mid(8) the time as
    // hhmmss.
    QString stamp = dateTime;
    stamp.remove(u':');
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral(
            "insert into SF_DZQBLS (BRID00, ICKH00, DZQBZH, XM0000, XB0000, CSRQ00, ZJLX00, ZJHM00, YHKH00, SBKH00, FLAG00,"
            " CZBZ00, CZQYE0, JYHYE0, JYJE00, ZDJYRQ, ZDJYSJ, JYSCXX, JYJSQ0, JYFJY0, JYMXJL, CWXX00, CZY000, CZYXM0, JFLBMC,"
            " ZFFSMC, DJH000, ZDJBH0)"
            " select :b, (select trim(ICKH00) from ic_yhxx00 where BRID00 = :b and ZT0000 = '1' limit 1), '0', :xm, :xb, :cs,"
            " :zl, :zh, :yh, :sb, '0', '1', :ye, :ye, :je, :rq, :sj, '0', '0', '0', null, null, :czy, :czyxm, '现金结算',"
            " '电子钱包', :djh, '0'"));
        // The amount goes in as whole fen, so -12.50 is stored as -1250. The balance is the
        // integer the card returned, entered as both CZQYE0 and JYHYE0.
        q.Bind(QStringLiteral("b"), patientId)
            .Bind(QStringLiteral("xm"), field(1, 32))
            .Bind(QStringLiteral("xb"), field(33, 34))
            .Bind(QStringLiteral("cs"), field(35, 42))
            .Bind(QStringLiteral("zl"), field(43, 44))
            .Bind(QStringLiteral("zh"), field(45, 76))
            .Bind(QStringLiteral("yh"), field(77, 96))
            .Bind(QStringLiteral("sb"), field(97, 105))
            .Bind(QStringLiteral("ye"), balance)
            .Bind(QStringLiteral("je"), amount.toFen())
            .Bind(QStringLiteral("rq"), stamp.left(8))
            .Bind(QStringLiteral("sj"), stamp.mid(8))
            .Bind(QStringLiteral("czy"), LoginSession.OperatorId)
            .Bind(QStringLiteral("czyxm"), LoginSession.OperatorName)
            .Bind(QStringLiteral("djh"), documentNo);
        q.ExecSQL();
        // Marking the refund as done belongs to the same commit as the log row. Split apart, a
        // failure between them could leave a logged refund still open and let it be offered a
        // second time.
        q.SetSql(QStringLiteral("call SP_SF_DZQBTK_ZT0000(cast(:d as numeric))"));
        q.Bind(QStringLiteral("d"), documentNo.toLongLong());
        q.ExecSQL();
        ExecSql(QStringLiteral("commit"));
    } catch (const EDatabaseError& e) {
        rsRollback();
        ShowDbError(kRsFailed, QStringLiteral("系统操作失败!"), e.message());
        return false;
    }
    return true;
}

// Lets the operator settle the difference in the payment window, prefilled with the planned rows.
// The refund is already committed, so the dialog's answer is not used to undo anything. The
// payment globals are reset even for a zero difference, which opens no dialog.
void TRefundTransaction::CollectRefundPayment(Money cashDifference) {
    PayOriginalBankCardAmount = 0;
    PayLockedRows = 1;
    if (cashDifference.isZero()) return;
    QList<TRefundCardPayment> cards;
    if (cashDifference < Money()) {
        DbQuery q(&dm().DBHis);
        // The original card payments hang on the refunded settlement, reached through the new
        // settlement's CXJZDH. Only positive amounts of payment mode 8 count, so earlier card
        // reversals are not reversed again. Payment order is kept, because the plan charges a
        // surplus to the last card.
        q.SetSql(QStringLiteral(
            "select JFJE00, coalesce(ZPKHYH, WBHLMC, ''), coalesce(ZPZH00, '') from SF_BRJFB0"
            " where JZDH00 = (select CXJZDH from sf_jzb000 where JZDH00 = :j) and ZFFS00 = 8 and JFJE00 > 0 and JFLBID = 0"
            " order by DJH000, XH0000"));
        q.Bind(QStringLiteral("j"), NewSettlementNo);
        q.Open();
        for (; !q.Eof(); q.Next())
            cards << TRefundCardPayment{Money::fromDbText(q.Field(0).AsString()), q.Field(1).AsString(), q.Field(2).AsString()};
        q.Close();
    }
    const Money paid = P_.SF_XJJZSFSYYJJ == u"Y"
                           ? rsSum(QStringLiteral("select SF_SF_YJJZFJE(:j, :b)"),
                                   {{QStringLiteral("j"), NewSettlementNo}, {QStringLiteral("b"), desk_.PatientId}})
                           : Money();
    const Money balance =
        P_.SF_XJJZSFSYYJJ == u"Y"
            ? rsSum(QStringLiteral("select coalesce(max(ZYE000), 0) from SF_BRZHXX where BRID00 = :b and JFLBID = 1 and SFDJ00 = '0'"),
                    {{QStringLiteral("b"), desk_.PatientId}})
            : Money();
    dm().DBHis.commit();  // the reads end here; the dialog opens its own unit
    // The window gets its figures partly from globals and partly from its fields. PayRefundFlag,
    // the card amount and the number of locked rows are set before the rows are filled and before
    // StartPayment, which opens the payment document.
    const TRefundPaymentPlan plan = PlanRefundPayment(cashDifference, cards, paid, balance, P_);
    TfrmMZSF_CASHZF dlg;
    PayRefundFlag = 1;
    PayOriginalBankCardAmount = plan.BankCardAmount.toDouble();
    PayLockedRows = plan.LockedRows;
    dlg.edZJE000->setText(rsMoney(cashDifference));
    dlg.edYFJE00->setText(rsMoney(cashDifference));
    dlg.edJZJE00->setText(QStringLiteral("0.00"));
    for (int r = 0; r < plan.Rows.size(); ++r) {
        // The grid is used as if it already had its first row, so a row is added only from the
        // second on. The plan's order must be kept, since LockedRows counts from the top.
        if (r > 0) dlg.AddGridRow();
        const TRefundPayRow& row = plan.Rows[r];
        // A cash amount that was brought to one decimal is also shown with one; other rows keep
        // two. Columns 3 and 5 take the same text because the rate in column 4 is fixed at 1.00.
        const QString amount = P_.SF_SSWUTSCL == u"Y" && row.Method == u"现金" ? row.Amount.format(QStringLiteral("0.0"))
                                                                               : rsMoney(row.Amount);
        dlg.SGrid->setItem(r, 1, new QTableWidgetItem(row.Method));
        dlg.SGrid->setItem(r, 2, new QTableWidgetItem(row.Kind));
        dlg.SGrid->setItem(r, 3, new QTableWidgetItem(amount));
        dlg.SGrid->setItem(r, 4, new QTableWidgetItem(QStringLiteral("1.00")));
        dlg.SGrid->setItem(r, 5, new QTableWidgetItem(amount));
        if (!row.CardNo.isEmpty()) dlg.SGrid->setItem(r, 6, new QTableWidgetItem(row.CardNo));
    }
    dlg.edHBLX00->setCurrentText(QStringLiteral("人民币"));
    dlg.edHL0000->setText(QStringLiteral("1.00"));
    dlg.edZHJE00->setText(QStringLiteral("0"));
    dlg.StartPayment(static_cast<double>(RefundPaymentDocNo));
    if (plan.FromPrepayment) dlg.edYJJZF0->setText(QStringLiteral("Y"));
    RunModal(dlg);
}

void TRefundTransaction::PrintRefundInvoices(qint64 settlementNo, const QString& serialText) {
    try {
        SplitWindowMode = QStringLiteral("1");
        QList<QPair<qint64, QString>> invoices;
        DbQuery q(&dm().DBHis);
        // One settlement can have several invoices, grouped under the first one's number in
        // FZPJH0. Those with a total of zero or less are passed over, so a settlement refunded in
        // full prints nothing and leaves InvoicePrintedMark as it was.
        q.SetSql(QStringLiteral(
            "select A.PJH000, trim(coalesce(B.JFLBMC, '')), A.xjje00 + coalesce(A.zzje00, 0), B.JZDH00 from sf_pjsyqk A"
            " join sf_jzb000 B on B.pjh000 = A.FZPJH0 where B.JZDH00 = :j order by A.PJH000"));
        q.Bind(QStringLiteral("j"), settlementNo);
        q.Open();
        for (; !q.Eof(); q.Next())
            if (Money::fromDbText(q.Field(2).AsString()) > Money()) invoices << qMakePair(q.Field(0).AsString().toLongLong(), QString());
        q.Close();
        const QString kind = f_.AccountCategory.trimmed().isEmpty() ? QStringLiteral("0") : f_.AccountCategory.trimmed();
        for (const auto& inv : invoices) {
            // PrintInvoiceAfterCharge gets no invoice number as an argument, so the global names
            // the one to print and is set anew for each. The mark turns to "Y" only after a print
            // returned without an exception, and PayAndPrint reads it to offer the fee list.
            CurrentInvoiceId = inv.first;
            PrintInvoiceAfterCharge(serialText, kind, settlementNo);
            InvoicePrintedMark = QStringLiteral("Y");
        }
    } catch (const std::exception& e) {
        // Caught here because the refund is already committed: the operator is sent to the reprint
        // function, and the remaining steps of PayAndPrint still run.
        ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("退款已完成,新发票打印失败,请在发票重打中补打!"),
                          QString::fromUtf8(e.what()));
    }
}

void TRefundTransaction::PrintRefundSlip() { PrintRefundSlipOf(NewSettlementNo); }

// Everything here follows the commit, so a failure is shown and the next step goes on. The result
// says whether the window may close: false only when the invoicing system's old invoice could not
// be found or voided, which the operator still has to deal with.
bool TRefundTransaction::PayAndPrint() {
    bool stayOpen = false;
    const Money difference = CashDifference();
    Money wallet;
    QString walletDoc, walletTime;
    {
        DbQuery q(&dm().DBHis);
        // Finds the wallet part of the refund: payment mode 18 with a negative amount, unless it
        // is marked 不上传. Without such a row the wallet amount stays zero, nothing is sent to the
        // card and the box text leaves the wallet out.
        q.SetSql(QStringLiteral("select JFJE00, JFRQ00 || JFSJ00, DJH000 from SF_BRJFB0 where JZDH00 = :j and ZFFS00 = 18"
                                " and JFJE00 < 0 and coalesce(JFYY00, '') <> '不上传' limit 1"));
        q.Bind(QStringLiteral("j"), NewSettlementNo);
        q.Open();
        if (!q.IsEmpty()) {
            wallet = Money::fromDbText(q.Field(0).AsString());
            walletTime = q.Field(1).AsString();
            walletDoc = q.Field(2).AsString();
        }
        q.Close();
        dm().DBHis.commit();
    }
    if (!wallet.isZero() && P_.SF_SFQYDZQB == u"1" && !RecordEWalletRefund(QStringLiteral("1"), walletTime, wallet, walletDoc))
        // kept open in SF_DZQBTK: offered again at the patient's next load; the rest goes on
        ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("电子钱包退款不成功，请联系管理员处理！操作失败"), QString());
    // With payment by method on, the window collects or returns the difference; otherwise a
    // message tells the operator the amount of cash. The wallet amount appears only in that
    // message.
    if (rsOn(P_.SF_TKAZFFS))
        CollectRefundPayment(difference);
    else
        ShowCaptionedBox(QStringLiteral("退款提示"), RefundCashBoxText(difference, wallet), IconInformation);
    InvoicePrintedMark = QStringLiteral("N");
    try {
        // The first match decides: a refund slip when SF_SFDYJSD_TK is not "N"; for insured
        // patients outside "9" sites a new invoice only if SF_DYYBFP is "1"; for everyone else an
        // invoice without that condition. The invoicing system, where in use, replaces the
        // hospital's own invoice print in the last two cases.
        if (P_.SF_SFDYJSD_TK != u"N") {
            PrintRefundSlip();
        } else if (insured() && P_.SF_GHDLX0 != u"9") {
            if (P_.SF_DYYBFP == u"1") {
                if (P_.InvoicingSystem())
                    KpTransferInvoice(P_.SF_KP_MZFPDYPLBH, KpGetCurrentTicketNo(P_.SF_KP_MZFPDYPLBH),
                                      P_.SF_KP_FPZRDYMS.toInt(), NewSettlementNo);
                else
                    PrintRefundInvoices(NewSettlementNo, f_.InvoiceSerial);
            }
        } else if (P_.InvoicingSystem()) {
            KpTransferInvoice(P_.SF_KP_MZFPDYPLBH, KpGetCurrentTicketNo(P_.SF_KP_MZFPDYPLBH), P_.SF_KP_FPZRDYMS.toInt(),
                              NewSettlementNo);
        } else {
            PrintRefundInvoices(NewSettlementNo, f_.InvoiceSerial);
        }
    } catch (const std::exception& e) {
        ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("退款已完成,打印失败,请在发票重打中补打!"), QString::fromUtf8(e.what()));
    }
    // Offered only after an invoice was really printed, which is why the mark is set to "N" before
    // the printing starts. A refund slip or a full refund does not lead to the question by itself.
    if (InvoicePrintedMark == u"Y" && P_.SF_SFDYQD == u"Y" &&
        AskYesNo(QStringLiteral("是否要打印门诊病人的处方清单吗?"), QStringLiteral("清单打印")))
        PrintPrescriptionFeeList(QString::number(NewSettlementNo), f_.VisitNo);
    if (P_.InvoicingSystem() && P_.SF_SFDYJSD_TK == u"N") {
        try {
            // the old invoice by its settlement: the voided paper of the refunded settlement
            DbQuery q(&dm().DBHis);
            // Looks for the voided paper ('1') of the refunded settlement that has no successor
            // number yet, and takes the lowest invoice id. The commit below ends the read before
            // the invoicing system is called or a message waits for the operator.
            q.SetSql(QStringLiteral("select q.PJXH00 from SF_PJSYQK q join sf_jzb000 j on j.PJH000 = q.FZPJH0"
                                    " where j.JZDH00 = :j and q.PJZT00 = '1' and q.NEWPJH is null order by q.PJH000 limit 1"));
            q.Bind(QStringLiteral("j"), RefundedSettlementNo);
            q.Open();
            const QString serial = q.IsEmpty() ? QString() : q.Field(0).AsString();
            q.Close();
            dm().DBHis.commit();
            if (serial.isEmpty()) {
                ShowCaptionedBox(QStringLiteral("错误"),
                                 QStringLiteral("找不到对应要作废的票据!,SF_PJSYQK.OLDPJH") + QString::number(RefundedSettlementNo), IconError);
                stayOpen = true;
            } else if (!KpVoidInvoice(P_.SF_KP_MZFPDYPLBH, serial, NewSettlementNo)) {
                ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("开票系统作废票据失败！"), IconInformation);
                stayOpen = true;
            }
        } catch (const std::exception& e) {
            ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("开票系统作废票据失败！"), QString::fromUtf8(e.what()));
            stayOpen = true;
        }
    }
    return !stayOpen;
}

// The one entry for the window. Refused means that nothing of the refund was written; Cancelled
// and Failed come from RefundSettlement and leave CloseWindow untouched. Database errors during
// the checks are caught here, those of the refund itself inside RefundSettlement.
TRefundOutcome TRefundTransaction::Run() {
    try {
        if (!Check()) return TRefundOutcome::Refused;
    } catch (const EDatabaseError& e) {
        rsRollback();
        ShowDbError(kRsFailed, QStringLiteral("系统操作失败!"), e.message());
        return TRefundOutcome::Refused;
    }
    RefundedSettlementNo = desk_.Approved.RefundSettlementNo;
    const TRefundOutcome o = RefundSettlement();
    if (o != TRefundOutcome::Refunded) return o;
    // Called as soon as the refund stands and before the payment window and the printing, so the
    // listener hears of the commit even if the operator spends a long time on what follows. An
    // unset callback is skipped.
    if (Committed) Committed();
    CloseWindow = PayAndPrint();
    return o;
}
