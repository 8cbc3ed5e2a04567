/*
 * Finds settlements that can still be cancelled and takes one cancellation through the database,
 * the insurance scheme and the external invoicing system. A search goes through CancelSearchError
 * and then ListCancellableInvoices; one row of its result comes back to CancelSettlement inside a
 * request. There the refusals run first, then the stored procedure, then cxReverseAtScheme when
 * ReadCancelInsurance found a scheme document and the cashier did not opt out, then the commit,
 * and last the void. Up to the commit a failure can still be rolled back; after it the
 * cancellation stands whatever the invoicing system answers.
 */
#include "charging/settlementcancel.h"

#include "cards/cardcheck.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/dbquery.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/chargeexchange.h"
#include "insurance/exchange.h"
#include "printing/invoicingsystem.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcCancel, "kavrel.charging.cancel")

QString cxYmd(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

// Compares code units instead of using QChar::isDigit, which also accepts full-width and other
// Unicode digits that would then reach the numeric cast in ListCancellableInvoices. The empty
// check is needed because the loop alone would return true for no characters.
bool cxDigitsOnly(const QString& t) {
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (c.unicode() < '0' || c.unicode() > '9') return false;
    return true;
}

// Swallows a database error of the rollback itself, so that the caller can go on to show the
// failure that led here. CancelSettlement also calls it from its catch block, where a second
// exception would leave the function before any message.
void cxRollBackUnit() {
    try {
        ExecSql(QStringLiteral("RollBack"));
    } catch (const EDatabaseError&) {
    }
}

}  // namespace

// The texts are trimmed because later code compares them exactly: "Y " would equal neither "Y" nor
// "N".
TCancelParameters LoadCancelParameters() {
    TCancelParameters P;
    P.SF_MZBRQXJSSFYDK = GetCS(QStringLiteral("SF_MZBRQXJSSFYDK"), QStringLiteral("N")).trimmed();
    P.SF_SFJSYQXJS = GetCS(QStringLiteral("SF_SFJSYQXJS"), QStringLiteral("N")).trimmed();
    P.SF_KP_MZFPDYPLBH = LoadedParameters.SF_KP_MZFPDYPLBH.trimmed();
    P.InvoicingSystem = InvoicingSystemEnabled();
    return P;
}

// A blank number passes, as the field is optional. "12345678901234" (14 digits) is accepted; a
// 15th digit or "12a" gives the message.
QString CancelSearchError(const TCancelSearch& s) {
    const QString no = s.SettlementNo.trimmed();
    if (!no.isEmpty() && (!cxDigitsOnly(no) || no.size() > 14)) return QStringLiteral("票据号只能输入数字!");
    return {};
}

// Each filled field adds its condition and its bind together, so placeholders and values stay in
// step and typed text enters the SQL only as a bound value. The date range applies to every
// search. Run CancelSearchError first: the cast below expects digits.
QList<TCancelInvoiceRow> ListCancellableInvoices(const TCancelSearch& s) {
    QString where;
    DbQuery q(&dm().DBHis);
    QList<QPair<QString, QVariant>> binds;
    // The card is matched through its patient, not through the invoice, so the patient's invoices
    // are found whichever card was used to settle them.
    if (!s.CardNo.trimmed().isEmpty()) {
        where += QStringLiteral(" and f.BRID00 in (select k.BRID00 from IC_YHXX00 k where k.ICKH00 = :ickh and k.ZT0000 = '1')");
        binds.append({QStringLiteral("ickh"), s.CardNo.trimmed()});
    }
    // Cast to a number by the database, so leading zeros make no difference: "00123" finds 123.
    if (!s.SettlementNo.trimmed().isEmpty()) {
        where += QStringLiteral(" and f.JZDH00 = cast(:jzdh as numeric)");
        binds.append({QStringLiteral("jzdh"), s.SettlementNo.trimmed()});
    }
    // The value is padded with blanks to 12 characters before the comparison: "A123" is bound with
    // eight blanks behind it. leftJustified does not cut a longer text.
    if (!s.RegistrationNo.trimmed().isEmpty()) {
        where += QStringLiteral(" and f.GHH000 = :ghh");
        binds.append({QStringLiteral("ghh"), s.RegistrationNo.trimmed().leftJustified(12, u' ')});
    }
    // Rows of "系统" stay in whichever operator is asked for, because OperatorMayCancel opens those
    // to every cashier.
    if (!s.OperatorName.trimmed().isEmpty()) {
        where += QStringLiteral(" and (f.CZYXM0 = :czy or f.CZYXM0 = '系统')");
        binds.append({QStringLiteral("czy"), s.OperatorName.trimmed()});
    }
    // The inner join drops an invoice without its settlement record, while the left join keeps one
    // whose cashier is not in BM_YGBM00. A null PJZT00 drops the row as well, since null <> '1' is
    // not true in SQL.
    q.SetSql(QStringLiteral("select f.JZDH00, f.MZID00, f.BRID00, f.PJH000, f.GHH000, f.BRBLH0, f.BRXM00, f.CZYXM0,"
                            " f.DYBZ00, f.FPBH00, f.FPDYRQ, f.PJZT00, f.BRZJE0,"
                            // a registration's or a card's settlement names only its operator
                            " coalesce(j.JZY000, j.CZY000) as JZY000, y.ZWXM00 as JZYXM0,"
                            " j.CZYXM0 as JZCZYXM"
                            " from vw_sf_fp0000 f join SF_JZB000 j on j.JZDH00 = f.JZDH00"
                            " left join BM_YGBM00 y on y.YGBH00 = coalesce(j.JZY000, j.CZY000)"
                            " where f.FPDYRQ between :rq1 and :rq2 and f.PJZT00 <> '1' and j.CXJZDH = 0") +
             where + QStringLiteral(" order by f.FPDYRQ desc, f.FPDYSJ desc, f.PJH000 desc"));
    // As yyyyMMdd text the dates sort in calendar order, so "between" works on them. Both ends
    // count: the same day in From and To lists that one day.
    q.Bind("rq1", cxYmd(s.From));
    q.Bind("rq2", cxYmd(s.To));
    for (const auto& [name, value] : binds) q.Bind(name, value);
    q.Open();
    QList<TCancelInvoiceRow> rows;
    for (; !q.Eof(); q.Next()) {
        TCancelInvoiceRow r;
        r.SettlementNo = q.FieldByName(QStringLiteral("JZDH00")).AsInt64();
        r.VisitId = q.FieldByName(QStringLiteral("MZID00")).AsInt64();
        r.PatientId = q.FieldByName(QStringLiteral("BRID00")).AsInt64();
        r.InvoiceId = q.FieldByName(QStringLiteral("PJH000")).AsInt64();
        r.RegistrationNo = q.FieldByName(QStringLiteral("GHH000")).AsString().trimmed();
        r.RecordNo = q.FieldByName(QStringLiteral("BRBLH0")).AsString().trimmed();
        r.PatientName = q.FieldByName(QStringLiteral("BRXM00")).AsString().trimmed();
        r.OperatorName = q.FieldByName(QStringLiteral("CZYXM0")).AsString().trimmed();
        r.Printed = q.FieldByName(QStringLiteral("DYBZ00")).AsString().trimmed();
        r.InvoiceSerial = q.FieldByName(QStringLiteral("FPBH00")).AsString().trimmed();
        r.InvoiceDate = q.FieldByName(QStringLiteral("FPDYRQ")).AsString().trimmed();
        r.InvoiceState = q.FieldByName(QStringLiteral("PJZT00")).AsString().trimmed();
        r.Total = Money::fromDbText(q.FieldByName(QStringLiteral("BRZJE0")).AsString());
        r.SettledBy = q.FieldByName(QStringLiteral("JZY000")).AsInteger();
        r.SettledByName = q.FieldByName(QStringLiteral("JZYXM0")).AsString().trimmed();
        // Without a staff entry the name comes from the settlement record. OperatorMayCancel looks
        // for "系统" in this field, so the fallback affects who may cancel, not just what is
        // displayed.
        if (r.SettledByName.isEmpty()) r.SettledByName = q.FieldByName(QStringLiteral("JZCZYXM")).AsString().trimmed();
        rows << r;
    }
    q.Close();
    return rows;
}

// The columns are read by position, so the select list and the append must change together. A
// settlement without lines gives an empty list.
QList<TCancelLine> LoadSettlementLines(qint64 settlementNo) {
    QList<TCancelLine> lines;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select XMMC00, XMJE00 from sf_jzmx00 where jzdh00 = :jz order by XH0000"));
    q.Bind("jz", settlementNo);
    q.Open();
    for (; !q.Eof(); q.Next()) lines.append({q.Field(0).AsString().trimmed(), Money::fromDbText(q.Field(1).AsString())});
    q.Close();
    return lines;
}

bool TCancelInsurance::insured() const {
    const QString d = Document.trimmed();
    return !d.isEmpty() && d != u"0";
}

// The settlement's own document wins unless it is blank or '0'; then the fee document with the
// lowest DJH000 supplies it. With '0' on the settlement and ' 881 ' on that fee document the
// result is "881". The fee document's value may itself be '0', which is why insured() tests for it
// again. If no row is found all fields stay empty and the settlement counts as uninsured.
TCancelInsurance ReadCancelInsurance(const TCancelInvoiceRow& row) {
    TCancelInsurance ins;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select coalesce(nullif(nullif(trim(j.YBDJH0), ''), '0'),"
        "        (select trim(f.YBDJH0) from SF_BRFY00 f where f.JZDH00 = j.JZDH00 order by f.DJH000 limit 1), '') as YBDJH0,"
        " trim(b.YBKH00) as YBKH00, trim(b.YBID00) as YBID00, trim(b.YBLB00) as YBLB00, coalesce(l.SFXNH0, '0') as SFXNH0,"
        " (select d.BMMC00 from SF_BRXXB0 r join BM_BMBM00 d on d.BMBH00 = r.GHKS00 where r.GHID00 = :mzid) as BMMC00"
        " from SF_JZB000 j join BM_BRXXB0 b on b.BRID00 = j.BRID00"
        " left join IC_YBBRLB l on l.FBBH00 = b.FBBH00 and l.YBLB00 = b.YBLB00"
        " where j.JZDH00 = :jz"));
    q.Bind("mzid", row.VisitId);
    q.Bind("jz", row.SettlementNo);
    q.Open();
    if (!q.Eof()) {
        ins.Document = q.FieldByName(QStringLiteral("YBDJH0")).AsString().trimmed();
        ins.CardNo = q.FieldByName(QStringLiteral("YBKH00")).AsString().trimmed();
        ins.PersonNo = q.FieldByName(QStringLiteral("YBID00")).AsString().trimmed();
        ins.Category = q.FieldByName(QStringLiteral("YBLB00")).AsString().trimmed();
        ins.RuralFlag = q.FieldByName(QStringLiteral("SFXNH0")).AsString().trimmed();
        ins.RegistrationDept = q.FieldByName(QStringLiteral("BMMC00")).AsString().trimmed();
    }
    q.Close();
    return ins;
}

// Any other department, a blank one included, gets the outpatient operation. cxReverseAtScheme
// compares the returned text to decide on the rural flag, so a changed wording must be changed
// there too.
QString CancelReversalOperation(const QString& registrationDept) {
    return registrationDept.trimmed() == QStringLiteral("职工体检") ? QStringLiteral("体检收费_冲销")
                                                                    : QStringLiteral("门诊收费_冲销");
}

// Any setting other than "N" opens the row to everybody. Under "N" the cashier's number decides
// first, and only then do the two names count, either of which may be "系统".
bool OperatorMayCancel(const TCancelInvoiceRow& row, int operatorId, const TCancelParameters& P) {
    if (P.SF_SFJSYQXJS != u"N") return true;
    if (row.SettledBy == operatorId) return true;
    const QString system = QStringLiteral("系统");
    return row.OperatorName.trimmed() == system || row.SettledByName.trimmed() == system;
}

namespace {

// The scheme's reversal inside the cancellation's unit; false: rolled back, shown.
bool cxReverseAtScheme(const TCancelRequest& r, const TCancelInsurance& ins, qint64 reversalNo, TCancelResult& out) {
    PromptInsertCard(2);
    // Both branches set both globals, so nothing from the previous patient's scheme carries over
    // into RunInsuranceReversal.
    if (ins.Category.trimmed().toUpper() == u"Z") {
        CurrentExchangeDir = LoginIniSettings.RailwayDir;
        RailwayPatientFlag = true;
    } else {
        CurrentExchangeDir = LoginIniSettings.InsuranceDir;
        RailwayPatientFlag = false;
    }
    TInsuranceReversal x;
    x.operation = CancelReversalOperation(ins.RegistrationDept);
    x.document = ins.Document;
    x.cardNo = ins.CardNo;
    x.personNo = ins.PersonNo;
    // the check-up's reversal carries no rural-scheme flag
    x.ruralFlag = x.operation == QStringLiteral("门诊收费_冲销") ? ins.RuralFlag : QString();
    // The scheme is given the settlement being cancelled; reversalNo, the number the procedure has
    // just returned, is used only for SP_SF_YBCXDJ_USE below.
    x.settlementNo = r.Row.SettlementNo;
    x.patientId = static_cast<double>(r.Row.PatientId);
    const TInsuranceReversalResult res = RunInsuranceReversal(x);
    // Stored before the outcome is looked at, so the caller learns that a request went out even
    // when this function returns false.
    out.ReversalSent = res.sent;
    if (res.outcome == InsuranceReversalOutcome::NotWritten) {
        // Rolls back before showing the box, so the unit is not held open while the cashier reads
        // it.
        cxRollBackUnit();
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口文件生成失败,医保操作失败!"), IconWarning);
        return false;
    }
    if (res.outcome != InsuranceReversalOutcome::Reversed) {
        cxRollBackUnit();  // the wait or the routine has shown why
        return false;
    }
    // Ties the scheme's document to the new reversal number within the same unit. A failure
    // reported here undoes the cancellation too; a thrown database error goes up to the catch in
    // CancelSettlement.
    StoredProc use(QStringLiteral("SP_SF_YBCXDJ_USE"));
    use.In("AS_CXDJH0", ins.Document).In("AD_CXJZDH", reversalNo).Messages();
    dm().ExecProc(use);
    if (use.Failed()) {
        cxRollBackUnit();
        ShowDetailMessage(QStringLiteral("操作失败"), use.YHMSG0(), use.SYSMSG());
        return false;
    }
    return true;
}

}  // namespace

// Outcome starts as Stopped and changes only after the commit, so an early return needs no further
// marking. ReversalNo may be filled although the unit was rolled back; judge the result by
// Outcome.
TCancelResult CancelSettlement(const TCancelRequest& r, const TCancelParameters& P) {
    TCancelResult out;
    if (r.Row.SettlementNo <= 0) return out;
    if (P.SF_MZBRQXJSSFYDK == u"Y" && r.CardNo.trimmed().isEmpty()) {
        ShowTypedBox(QStringLiteral("没有读卡不能取消结算,请先读卡！"), IconNone);
        return out;
    }
    if (!OperatorMayCancel(r.Row, LoginSession.OperatorId, P)) {
        ShowCaptionedBox(QStringLiteral("非法操作"), QStringLiteral("取消结算应该由该发票的结算人结算,您的身份不合法!!"), IconWarning);
        return out;
    }
    // Asked before the unit begins, so no database work waits on the cashier's answer.
    if (r.Row.Printed == u"Y" &&
        !AskYesNo(QStringLiteral(" 请确认已收回病人手中的旧发票! 确定要进行取消结算吗?"), QStringLiteral("操作确认")))
        return out;
    const TCancelInsurance ins = ReadCancelInsurance(r.Row);
    const bool reverse = ins.insured() && !r.NoInsuranceReversal;
    // Tests insured() and not reverse, so a missing card number also stops a cancellation for
    // which no scheme reversal was wanted.
    if (ins.insured() && (ins.CardNo.isEmpty() || ins.CardNo == u"0")) {
        ShowCaptionedBox(QStringLiteral("操作失败"), QStringLiteral("该病人信息不合法,系统查找不到该病人的医保卡号！"), IconWarning);
        return out;
    }
    // The connection is tried while nothing is written yet; once the commit is done, an
    // unreachable invoicing system could no longer stop the cancellation.
    if (P.InvoicingSystem && KpConnect() != 1) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("连接开票软件未成功，请检查系统！"), IconError);
        return out;
    }
    try {
        StoredProc p(QStringLiteral("SP_SF_CANCEL_JS0000"));
        p.In("AD_JZDH00", r.Row.SettlementNo)
            .In("AD_CZY000", LoginSession.OperatorId)
            .In("AS_CZYXM0", LoginSession.OperatorName)
            .Messages()
            .Out("AD_CXJZDH");
        dm().ExecProc(p);
        // The procedure can report a refusal through its messages without throwing; that case ends
        // here, while thrown errors go to the catch below.
        if (p.Failed()) {
            cxRollBackUnit();
            ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
            return out;
        }
        out.ReversalNo = p.Value(QStringLiteral("AD_CXJZDH")).toLongLong();
        // Must stay ahead of the commit, because a refusal by the scheme has to undo what the
        // procedure wrote.
        if (reverse && !cxReverseAtScheme(r, ins, out.ReversalNo, out)) return out;
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        // Also reached when the commit itself throws.
        cxRollBackUnit();
        // a reversal answered before the failure stays kept: the next press completes it
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("病人取消结算失败!"), e.message());
        return out;
    }
    if (P.InvoicingSystem && !KpVoidInvoice(P.SF_KP_MZFPDYPLBH, r.Row.InvoiceSerial, r.Row.SettlementNo)) {
        // committed: the failed void stays in sf_zrkpqk for the re-transfer window
        qCWarning(lcCancel) << "settlement" << r.Row.SettlementNo << "cancelled, invoice not voided";
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("开票系统作废票据失败！"), IconWarning);
        out.Outcome = CancelOutcome::CancelledNotVoided;
        return out;
    }
    out.Outcome = CancelOutcome::Cancelled;
    ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("恭喜! 病人结算取消操作成功!"), IconInformation);
    return out;
}
