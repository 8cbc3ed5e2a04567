/*
 * Reads what waits for correction for one patient and carries out one correction at a time,
 * without any widget. Load runs three queries on dm().DBHis and turns each result row into a map
 * from field name to display text. One such map later comes back inside the request to Correct,
 * which takes the row's key fields according to the page, calls that page's stored procedure and
 * ends the unit of work itself. Database errors pass through to the caller, so each call from a
 * window needs its own handler.
 */
#include "charging/feecorrection.h"

#include "charging/foundvisits.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"

const char kCorrectionApproverParam[] = "SF_SHRXKHWH";

namespace {

// The query must be open already, as reading starts at its current row; an empty result gives an
// empty list. Keys are put in upper case so that look-ups such as "BCCFH0" match whatever case the
// database reports.
QList<QVariantMap> correctionRows(DbQuery& q) {
    QList<QVariantMap> rows;
    for (; !q.Eof(); q.Next()) {
        QVariantMap m;
        for (int i = 0; i < q.FieldCount(); ++i) m.insert(q.FieldName(i).toUpper(), q.Field(i).DisplayText());
        rows.append(std::move(m));
    }
    return rows;
}

// The SQL passed in must hold both :b and :regs. The registration numbers travel as one array
// value, which is why the queries cast :regs to varchar[].
QList<QVariantMap> correctionList(const QString& sql, qint64 patientId, const QStringList& regNos) {
    DbQuery q(&dm().DBHis);
    q.SetSql(sql);
    q.Bind(QStringLiteral("b"), patientId);
    q.Bind(QStringLiteral("regs"), RegistrationArray(regNos));
    q.Open();
    return correctionRows(q);
}

QString correctionField(const QVariantMap& m, const char* name) { return m.value(QString::fromLatin1(name)).toString().trimmed(); }

}  // namespace

// FeeLines leaves the switch and shares the last return, so a value outside the enum also yields a
// list instead of running off the end.
const QList<QVariantMap>& TCorrectionLists::Of(TCorrectionPage page) const {
    switch (page) {
    case TCorrectionPage::Prescriptions:
        return Prescriptions;
    case TCorrectionPage::Orders:
        return Orders;
    case TCorrectionPage::FeeLines:
        break;
    }
    return FeeLines;
}

bool TFeeCorrection::InsuredPatientComplete(qint64 patientId, const QString& insuranceRegNo) {
    const QString reg = insuranceRegNo.trimmed();
    // An empty number or "0" means there is no insurance registration, so the answer is true
    // without a query.
    if (reg.isEmpty() || reg == QLatin1String("0")) return true;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select 1 from BM_BRXXB0 where BRID00 = :b"));
    q.Bind(QStringLiteral("b"), patientId);
    q.Open();
    return !q.IsEmpty();
}

TCorrectionLists TFeeCorrection::Load(qint64 patientId, const QStringList& registrationNos) {
    TCorrectionLists l;
    // Reversal prescriptions not yet corrected, against a prescription of the same visit charged on
    // a document still unsettled.
    l.Prescriptions = correctionList(QStringLiteral(
        "select d.CFLSH0, d.BCCFH0, d.GHH000, d.BRXM00, d.SRRQ00, d.SRSJ00, d.CFZJE0, d.SFXMMC, d.YFBMMC, d.YSXM00, d.CFZT00"
        " from VW_SF_YFMZCF d"
        " where d.BRID00 = :b and d.GHH000 = any (cast(:regs as varchar[])) and d.CFZT00 in ('0', '5') and d.DJH000 = 0"
        " and exists (select 1 from YF_MZCF00 c join kv_sf_unsettled f on f.DJH000 = c.DJH000"
        " where c.CFLSH0 = d.BCCFH0 and c.GHH000 = d.GHH000 and c.BRID00 = d.BRID00)"
        " order by d.BCCFH0, d.CFLSH0"),
                             patientId, registrationNos);
    // Orders follow the same pattern: a reversal order 812 with CXDJH0 800 is listed only while
    // order 800, of the same visit and patient, sits on a document found in kv_sf_unsettled.
    l.Orders = correctionList(QStringLiteral(
        "select d.YJDJH0, d.CXDJH0, d.GHH000, d.BRXM00, d.ZLXMJC, d.KDRQ00, d.KDSJ00, d.ZJE000, d.YJKSMC, d.KDYSXM"
        " from VW_SF_YJYW00 d"
        " where d.BRID00 = :b and d.GHH000 = any (cast(:regs as varchar[])) and d.SFDJH0 = 0 and d.CXDJH0 is not null"
        " and exists (select 1 from YJ_YW0000 o join kv_sf_unsettled f on f.DJH000 = o.SFDJH0"
        " where o.YJDJH0 = d.CXDJH0 and o.ZYHGHH = d.GHH000 and o.BRID00 = d.BRID00)"
        " order by d.CXDJH0, d.YJDJH0"),
                      patientId, registrationNos);
    // Fee lines need no reversal document; they are read straight from the unsettled documents.
    // MXID00 and DJH000 must stay in the select, since Correct sends both.
    l.FeeLines = correctionList(QStringLiteral(
        "select a.MXID00, a.DJH000, a.XMMC00, a.XMGG00, a.XMDW00, a.XMDJ00, a.XMSL00, a.HJJE00, a.ZFJE00, b.MZH000,"
        " b.CZRQ00, b.CZSJ00, b.CZYXM0"
        " from SF_FYMX00 a join kv_sf_unsettled b on b.DJH000 = a.DJH000"
        " where b.BRID00 = :b and b.JFLBID = 1 and b.MZH000 = any (cast(:regs as varchar[]))"
        " and a.CXBZ00 = 'Z' and a.SFYDJ0 = '1'"
        " order by b.DJH000, a.XH0000, a.MXID00"),
                        patientId, registrationNos);
    return l;
}

QList<QVariantMap> TFeeCorrection::PrescriptionLines(const QString& prescriptionNo) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, ypzsl0 as YPZSL0, LSDJ00 from YF_MZCFMX"
                            " where CFLSH0 = cast(:c as numeric) order by CFID00"));
    // Empty text cannot be cast to numeric, so "0" is bound in its place.
    q.Bind(QStringLiteral("c"), prescriptionNo.trimmed().isEmpty() ? QStringLiteral("0") : prescriptionNo.trimmed());
    q.Open();
    return correctionRows(q);
}

QList<QVariantMap> TFeeCorrection::OrderLines(const QString& orderNo) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select YJDJH0, SFDM00, SFXMMC, XMGG00, XMDW00, XMDJ00, XMSL00, AMOUNT from VW_SF_YJYWMX"
                            " where YJDJH0 = cast(:y as numeric) order by ID0000"));
    q.Bind(QStringLiteral("y"), orderNo.trimmed().isEmpty() ? QStringLiteral("0") : orderNo.trimmed());
    q.Open();
    return correctionRows(q);
}

TCorrectionOutcome TFeeCorrection::Correct(const TCorrectionRequest& r) {
    TCorrectionOutcome out;
    QString name;
    switch (r.Page) {
    case TCorrectionPage::Prescriptions:
        name = QStringLiteral("SP_SF_BRTF00_CFD000");
        break;
    case TCorrectionPage::Orders:
        name = QStringLiteral("SP_SF_YJGZ00_YJD000");
        break;
    case TCorrectionPage::FeeLines:
        name = QStringLiteral("SP_SF_BRTF00_REG000");
        break;
    }
    StoredProc p(name);
    if (r.Page == TCorrectionPage::Prescriptions) {
        // The number sent is that of the reversed prescription, not of the listed one: a row with
        // CFLSH0 902 and BCCFH0 900 sends 900. Orders do the same with CXDJH0.
        p.In(QStringLiteral("AS_CFLSH0"), correctionField(r.Row, "BCCFH0"));
    } else if (r.Page == TCorrectionPage::Orders) {
        p.In(QStringLiteral("AD_CXDJH0"), correctionField(r.Row, "CXDJH0").toLongLong());
    } else {
        p.In(QStringLiteral("AD_FYMXID"), correctionField(r.Row, "MXID00").toLongLong());
        p.In(QStringLiteral("AD_DJH000"), correctionField(r.Row, "DJH000").toLongLong());
        p.In(QStringLiteral("AS_XM0000"), r.Name);
        p.In(QStringLiteral("AS_XB0000"), r.Sex);
    }
    p.In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
        .In(QStringLiteral("AD_CZYKS0"), LoginSession.DeptId)
        .In(QStringLiteral("AS_SHRXM0"), r.Approver)
        .In(QStringLiteral("AS_SHRYY0"), r.Reason)
        .In(QStringLiteral("AD_BRID00"), r.PatientId)
        .Messages();
    try {
        dm().ExecProc(p);
        // A refusal is an ordinary result, returned with the procedure's two messages and
        // Corrected still false; only database errors leave as exceptions.
        if (p.Failed()) {
            RollBackQuietly();
            out.Message = p.YHMSG0();
            out.Detail = p.SYSMSG();
            return out;
        }
        // The commit stands inside the try block so that a failure of the commit itself also leads
        // to the rollback. Corrected is set only after it.
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError&) {
        RollBackQuietly();
        throw;
    }
    out.Corrected = true;
    return out;
}

QString TFeeCorrection::SuccessText(TCorrectionPage page) {
    switch (page) {
    case TCorrectionPage::Prescriptions:
        return QStringLiteral("处方项目更正处理成功!");
    case TCorrectionPage::Orders:
        return QStringLiteral("非处方项目更正处理成功!");
    case TCorrectionPage::FeeLines:
        break;
    }
    return QStringLiteral("未结算的费用更正处理成功!");
}
