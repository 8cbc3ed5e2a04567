/*
 * Decides which way a reprint goes, refuses rows that must not print, and merges several invoices
 * into one. Routing and precheck work from their arguments alone and touch no data. MergeItemText
 * and MergeItemInvoiceId are two halves of one text format, so the id must stay in front of the
 * first "_". MergeInvoices is the part that writes: it ends its own transaction with a commit or a
 * rollback before it returns or throws.
 */
#include "printing/invoicewindows/invoicereprint.h"

#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "printing/reissuedinvoice.h"

ReprintRoute ChooseReprintRoute(const QString& invoiceKind, const QString& templatePath, const QString& previewFirst,
                                bool invoicingSystem) {
    // Kind "2" is settled before the invoicing system is looked at: ("2", "Y", "N", true) still
    // gives ProvincialUnregistered. The comparisons are exact, so callers trim first.
    if (invoiceKind == u"2") {
        if (templatePath != u"Y") return ReprintRoute::TenInvoiceSplit;
        return previewFirst == u"Y" ? ReprintRoute::ProvincialRegistered : ReprintRoute::ProvincialUnregistered;
    }
    if (invoicingSystem) return ReprintRoute::InvoicingSystem;
    return invoiceKind == u"1" ? ReprintRoute::CityInvoice : ReprintRoute::StandardReprint;
}

TReprintRefusal ReprintPrecheck(const TInvoiceDeskRow& row, qint64 operatorId, bool ownerOnly) {
    TReprintRefusal r;
    // A zero total passes here; the window tests it after its question.
    if (row.Total.units() < 0) return {QStringLiteral("系统提示"), QStringLiteral("发票的总金额为负数,系统自动不打印该发票!")};
    // by operator number: a cashier of the same name is another cashier
    if (ownerOnly && row.OperatorNo.trimmed() != QString::number(operatorId))
        return {QStringLiteral("非法操作"), QStringLiteral("发票补打应该由该发票的所有人补打,您的身份不合法!")};
    if (row.Printed.trimmed() == u"Y") r.asked = true;
    return r;
}

QString MergeItemText(const TInvoiceDeskRow& row) {
    return QString::number(row.InvoiceId) + u'_' + row.Name.trimmed() + u'_' + row.Date.trimmed() +
           QStringLiteral("_合计金额:") + row.Total.toString(2) + u'元';
}

// "812_A_B_..." gives 812: a "_" inside the name does no harm, since only the first section is
// read.
qint64 MergeItemInvoiceId(const QString& item) { return item.section(u'_', 0, 0).trimmed().toLongLong(); }

TMergeResult MergeInvoices(const QList<qint64>& invoiceIds, const QString& serialHint) {
    TMergeResult r;
    QStringList ids;
    for (qint64 id : invoiceIds) ids << QString::number(id);
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select nextval('SQ_SF_PJSYQK_PJH000') as PJH000 from dual"));
        q.Open();
        r.newInvoiceId = q.FieldByName(QStringLiteral("PJH000")).AsInt64();
        q.Close();
        StoredProc p(QStringLiteral("SP_SF_FPHBDY"));
        p.In("AD_NEWPJH", r.newInvoiceId)
            .In("AS_PJXH00", serialHint.trimmed().isEmpty() ? QStringLiteral("0") : serialHint.trimmed())
            .In("AS_PJH000", ids.join(u','))
            .In("AD_CZY000", LoginSession.OperatorId)
            .In("AS_CZYXM0", LoginSession.OperatorName)
            .Out("AS_XPJXH0")
            .Messages();
        dm().ExecProc(p);
        if (p.Failed()) {
            RollBackQuietly();
            r.message = p.YHMSG0();
            r.detail = p.SYSMSG();
            // The id was drawn before the refusal, so it is zeroed to keep callers from using it.
            r.newInvoiceId = 0;
            return r;
        }
        r.serial = p.Text("AS_XPJXH0").trimmed();
        ReissuedInvoiceAmounts.Clear();
        // Summed before the commit, so a failure while reading the amounts takes the merge back
        // too.
        for (qint64 id : invoiceIds) ReissuedInvoiceAmounts.AddInvoice(id);
        ExecSql(QStringLiteral("Commit"));
    } catch (const std::exception&) {
        RollBackQuietly();
        ReissuedInvoiceAmounts.Clear();
        throw;
    }
    r.ok = true;
    return r;
}
