/*
 * Finds what can be given back and hands the chosen lines to the write-off. A typed registration,
 * prescription or invoice number is first resolved to a patient id and a registration number;
 * those feed the header and the list of refundable prescriptions, and one prescription then yields
 * its lines. The functions keep no state between calls: each reads the database afresh, so the
 * caller carries the keys from step to step. Only the final submit goes to the write-off desk;
 * everything before it just selects.
 */
#include "orders/refundrequest.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "orders/writeoff.h"

namespace {

QList<QVariantMap> rrqSelect(const QString& sql, const QVariantMap& values) { return OrderDeskRows(sql, values); }

// The four conditions of a refundable prescription, on YF_MZCF00 C.
const char kRrqRefundable[] =
    " C.CFZT00 = '1' and C.SFKSLY = 'N' and C.BCCFH0 is null"
    " and not exists (select 1 from YF_MZCF00 R where R.BCCFH0 = C.CFLSH0)";

// A typed number as the numeric key it names; blank or not a number finds nothing.
QString rrqKey(const QString& typed) {
    // Letters, signs, points and inner spaces all give -1, so the casts to numeric in the queries
    // never meet text they would fail on. " 0042 " becomes "0042", which the cast compares as 42;
    // "12-3" and a text of 15 digits become "-1".
    const QString t = typed.trimmed();
    for (QChar c : t)
        if (!c.isDigit()) return QStringLiteral("-1");
    return t.isEmpty() || t.size() > 14 ? QStringLiteral("-1") : t;
}

}  // namespace

TRefundRequestFind TRefundRequestDesk::ByRegistration(const QString& registrationNo) {
    TRefundRequestFind f;
    // When several rows carry the same number, the one with the highest GHID00 is taken.
    const QList<QVariantMap> rows = rrqSelect(QStringLiteral("select BRID00, GHH000 from SF_BRXXB0 where GHH000 = :ghh"
                                                             " order by GHID00 desc limit 1"),
                                              {{QStringLiteral("ghh"), PadRight(registrationNo.trimmed(), 12).trimmed()}});
    if (rows.isEmpty()) return f;
    f.Found = true;
    f.PatientId = rows[0].value(QStringLiteral("BRID00")).toString();
    f.RegistrationNo = rows[0].value(QStringLiteral("GHH000")).toString().trimmed();
    return f;
}

TRefundRequestFind TRefundRequestDesk::ByPrescription(const QString& prescriptionNo) {
    TRefundRequestFind f;
    // A prescription with no BRID00 comes back as patient "0", not as null. Prescriptions() relies
    // on that "0" to leave out its patient condition.
    const QList<QVariantMap> rows = rrqSelect(QStringLiteral("select coalesce(BRID00, 0) as BRID00, GHH000 from YF_MZCF00"
                                                             " where CFLSH0 = cast(:no as numeric)"),
                                              {{QStringLiteral("no"), rrqKey(prescriptionNo)}});
    if (rows.isEmpty()) return f;
    f.Found = true;
    f.PatientId = rows[0].value(QStringLiteral("BRID00")).toString();
    f.RegistrationNo = rows[0].value(QStringLiteral("GHH000")).toString().trimmed();
    return f;
}

TRefundRequestFind TRefundRequestDesk::ByInvoice(const QString& invoiceNo) {
    TRefundRequestFind f;
    // The typed number is not matched to the settlement directly: SF_PJSYQK first turns it into
    // its FZPJH0, and the settlement is looked up by that. Of the charges under the settlement,
    // the one with the lowest DJH000 names the patient and the registration.
    const QList<QVariantMap> rows = rrqSelect(
        QStringLiteral("select B.BRID00, B.MZH000 from SF_BRFY00 B join SF_JZB000 J on J.JZDH00 = B.JZDH00"
                       " where J.PJH000 = (select P.FZPJH0 from SF_PJSYQK P where P.PJH000 = cast(:no as numeric))"
                       " order by B.DJH000 limit 1"),
        {{QStringLiteral("no"), rrqKey(invoiceNo)}});
    if (rows.isEmpty()) return f;
    f.Found = true;
    f.PatientId = rows[0].value(QStringLiteral("BRID00")).toString();
    f.RegistrationNo = rows[0].value(QStringLiteral("MZH000")).toString().trimmed();
    return f;
}

QVariantMap TRefundRequestDesk::PatientHeader(const QString& patientId) {
    // The left join keeps the patient's row when the department has no match, with BMMC00 null.
    // The latest registration by GHID00 supplies the header; an unknown patient gives an empty
    // map.
    const QList<QVariantMap> rows = rrqSelect(
        QStringLiteral("select X.XM0000, X.XB0000, X.CSRQ00, X.FBMC00, B.BMMC00 from VW_YF_MZBRZH X"
                       " left join BM_BMBM00 B on B.BMBH00 = X.GHKS00 where X.BRID00 = cast(:b as numeric)"
                       " order by X.GHID00 desc limit 1"),
        {{QStringLiteral("b"), rrqKey(patientId)}});
    return rows.isEmpty() ? QVariantMap() : rows[0];
}

QList<QVariantMap> TRefundRequestDesk::Prescriptions(const QString& patientId, bool byCard, const QString& registrationNo,
                                                     const QString& prescriptionNo) {
    QString sql = QStringLiteral(
        "select C.CFLSH0, C.GHH000, C.BRXM00, C.XB0000, C.BRID00, C.CSRQ00, C.YSXM00, M.BMMC00 as GHKS00, C.ZYTS00,"
        " C.ZYDJS0, C.SRRQ00, C.JZRQ00, C.CFZJE0, C.CFZT00, C.YPDLBH, G.ZWXM00 as LRY000"
        " from YF_MZCF00 C left join BM_BMBM00 M on C.GHKS00 ~ '^[0-9]{1,9}$' and M.BMBH00 = C.GHKS00::integer"
        " left join BM_YGBM00 G on G.YGBH00 = C.CZY000 where");
    // The condition text starts with its own space and names the table as C, so a query using it
    // must end in "where" or "and" and give YF_MZCF00 that alias.
    sql += QLatin1String(kRrqRefundable);
    QVariantMap v;
    // Only "0" drops the patient condition. A blank id still adds it, with the key -1, and so
    // lists nothing.
    if (patientId.trimmed() != QLatin1String("0")) {
        sql += QStringLiteral(" and C.BRID00 = cast(:b as numeric)");
        v.insert(QStringLiteral("b"), rrqKey(patientId));
    }
    // With byCard set, both numbers are ignored and the patient's refundable prescriptions are
    // listed across registrations. Otherwise each number that is filled in narrows the list
    // further, and blank ones add no condition.
    if (!byCard && !registrationNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" and C.GHH000 = :ghh");
        v.insert(QStringLiteral("ghh"), registrationNo.trimmed());
    }
    if (!byCard && !prescriptionNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" and C.CFLSH0 = cast(:no as numeric)");
        v.insert(QStringLiteral("no"), rrqKey(prescriptionNo));
    }
    return rrqSelect(sql + QStringLiteral(" order by C.CFLSH0 desc"), v);
}

QList<QVariantMap> TRefundRequestDesk::Lines(const QString& prescriptionNo) {
    // The product of quantity and price is fetched as text so that the rounding below starts from
    // the database's exact decimal digits, not from a floating-point value.
    QList<QVariantMap> rows = rrqSelect(
        QStringLiteral("select CFID00, CFLSH0, YPMC00, YPGG00, LSDJ00, ypzsl0 as YPZSL0, CFDW00, CSL000, JLDW00, PCMC00,"
                       " YFSMMC, YPYFMC, ZJYFMC, XMYFMC, YYSJ00, ZQCD00, YYSJDW, ZB0000, YBLB00, ZFBL00, THBZ00, YPNM00,"
                       " concat(trim(YFSMMC), trim(YPYFMC), trim(XMYFMC)) as YYFF00, concat(YYSJ00, trim(YYSJDW)) as YYTS00,"
                       " cast(ypzsl0 * LSDJ00 as text) as C_PRODUCT"
                       " from YF_MZCFMX where CFLSH0 = cast(:no as numeric) and SFZBY0 = 'N' and CXBZ00 = 'Z'"
                       " order by ZB0000, CFID00"),
        {{QStringLiteral("no"), rrqKey(prescriptionNo)}});
    for (QVariantMap& r : rows) {
        // The rounding mode and digits come from the loaded parameters. take() removes the helper
        // column, so callers see only C_YPJE, written with two decimals.
        const Money amount = RoundToDigits(LoadedParameters.YF_CFMXJE_CZFS, LoadedParameters.YF_CFMXJE_SRWS,
                                           r.take(QStringLiteral("C_PRODUCT")).toString());
        r.insert(QStringLiteral("C_YPJE"), amount.toString(2));
    }
    return rows;
}

bool TRefundRequestDesk::StillRefundable(const QString& prescriptionNo) {
    // Uses the same condition text as the list, so a prescription written off since it was listed
    // now answers false. Submit() does not call this; a caller wanting the check makes it
    // beforehand.
    return !rrqSelect(QStringLiteral("select 1 from YF_MZCF00 C where C.CFLSH0 = cast(:no as numeric) and") +
                          QLatin1String(kRrqRefundable),
                      {{QStringLiteral("no"), rrqKey(prescriptionNo)}})
                .isEmpty();
}

QString TRefundRequestDesk::LineIds(const QList<QVariantMap>& lines) {
    QString ids;
    for (const QVariantMap& l : lines) ids += l.value(QStringLiteral("CFID00")).toString().trimmed() + QLatin1Char('*');
    return ids;
}

QString TRefundRequestDesk::Aliases(const QString& drugId) {
    QString out;
    // Names are joined in name order, and the separator also stays after the last one.
    for (const QVariantMap& r : rrqSelect(QStringLiteral("select BMMC00 from BM_YPBM00 where YPNM00 = cast(:y as integer)"
                                                         " order by BMMC00"),
                                          {{QStringLiteral("y"), rrqKey(drugId)}}))
        out += r.value(QStringLiteral("BMMC00")).toString().trimmed() + QStringLiteral(", ");
    return out;
}

void TRefundRequestDesk::Submit(const QString& prescriptionNo, const QString& lineIds) {
    // The number is only trimmed here, not passed through rrqKey, and lineIds goes on unchanged.
    TWriteOffDesk::ReversePrescription(prescriptionNo.trimmed(), lineIds);
}
