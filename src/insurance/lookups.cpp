/*
 * Answers short questions about insured patients and visits with single-row reads of the hospital
 * database. They go through the one shared command query, closed before and after use, so a caller
 * must not keep a result open on it across a call. Where a name or diagnosis can be found in more
 * than one place, the places are tried in a fixed order and the first usable answer ends the
 * search. Nothing here writes.
 */
#include "insurance/lookups.h"

#include "foundation/db/datamodule.h"
#include "foundation/parametercache.h"

#include <QList>
#include <QPair>
#include <QVariant>

namespace {
// The one value a database function of two texts gives, read from dual on the second query.
DbField functionOfTwo(const QString& function, const QString& first, const QString& second) {
    DbQuery& q = dm().qryCmd;
    q.Close();
    // The function name is spliced into the statement because an identifier cannot be bound, so it
    // has to stay a literal chosen by the code. The two values are bound, and the casts give the
    // placeholders a definite type.
    q.SetSql(QStringLiteral("select %1(CAST(:a AS text), CAST(:b AS text)) from dual").arg(function));
    q.Bind(QStringLiteral("a"), first);
    q.Bind(QStringLiteral("b"), second);
    q.Open();
    const DbField value = q.Field(0);
    q.Close();
    return value;
}
}  // namespace

QDate GetInsuredBirthDate(const QString& personNo, const QString& age) {
    return functionOfTwo(QStringLiteral("SF_SF_YBCSRQ"), personNo, age).AsDateTime().date();
}

int CheckPublicMedicalCertNo(const QString& feeClass, const QString& certNo) {
    return functionOfTwo(QStringLiteral("SF_SF_CHECKGFZH"), feeClass, certNo).AsInteger();
}

namespace {
// The first column of the first row on the second query; empty when there is none.
QString firstOf(const QString& sql, const QList<QPair<QString, QVariant>>& binds) {
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(sql);
    for (const auto& [name, value] : binds) q.Bind(name, value);
    q.Open();
    // A missing row and a blank value both come back empty, so callers that must tell them apart
    // cannot use this helper.
    const QString t = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    q.Close();
    return t;
}
// A registration number as the table may hold it: typed, or right-padded to its width.
const char* const kRegistrationMatch = "GHH000 in (trim(cast(:ghh as text)), rpad(trim(cast(:ghh as text)), 12))";
}  // namespace

QString GetInsuranceClassCode(const QString& name) {
    const QString n = name.trimmed();
    // The insurance name is tried before the sub-centre name. A matching row whose code is blank
    // counts as not found, so the search still goes on to the second table.
    const QString code = firstOf(QStringLiteral("select YBLB00 from IC_YBBRLB where YBMC00 = :n limit 1"), {{"n", n}});
    if (!code.isEmpty()) return code;
    return firstOf(QStringLiteral("select YBLB00 from BM_FZXDY0 where FZXMC0 = :n limit 1"), {{"n", n}});
}

QString GetRuralCoopFlag(const QString& name) {
    const QString n = name.trimmed();
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select SFXNH0 from IC_YBBRLB where YBMC00 = :n limit 1"));
    q.Bind(QStringLiteral("n"), n);
    q.Open();
    // A found insurance row ends the search even when its flag is blank, unlike in
    // GetInsuranceClassCode. That is why this step tests for the row itself instead of using
    // firstOf.
    if (!q.IsEmpty()) {
        const QString t = q.Field(0).AsString().trimmed();
        q.Close();
        return t;
    }
    // The flag of a sub-centre is that of the insurance it belongs to, reached by fee class and
    // class code together.
    return firstOf(QStringLiteral("select y.SFXNH0 from IC_YBBRLB y join BM_FZXDY0 f on f.FBBH00 = y.FBBH00"
                                  " and f.YBLB00 = y.YBLB00 where f.FZXMC0 = :n limit 1"),
                   {{"n", n}});
}

bool HasOpenInsuranceSettlement(const QString& operation, const QString& mark, const QString& document, double patientId) {
    // Just this one operation is narrowed to a document; for any other operation, one settled
    // record of the patient with the same mark is enough.
    const bool reversal = operation.trimmed() == QStringLiteral("门诊退款_门诊收费_冲销");
    return firstOf(QStringLiteral("select JSZT00 from BM_YBJS00 where trim(CZLBMC) = :op and MZZYBZ = :mark"
                                  " and JSZT00 = '1' and BRID00 = :brid%1 order by ID0000 limit 1")
                       .arg(reversal ? QStringLiteral(" and trim(YBDJH0) = :doc") : QString()),
                   {{"op", operation.trimmed()},
                    {"mark", mark},
                    {"brid", static_cast<qint64>(patientId)},
                    {"doc", document.trimmed()}}) == QStringLiteral("1");
}

QString GetDrugShelfCode(const QString& kind, const QString& drugId, const QString& pharmacyDept) {
    if (kind != QStringLiteral("0")) return QString();
    return firstOf(QStringLiteral("select GZBH00 from YF_YPCF00 where YFBMBH = cast(:d as integer)"
                                  " and YPNM00 = cast(:y as numeric) and FLAG00 = '1' and SFSCYB = '1' limit 1"),
                   {{"d", pharmacyDept.trimmed().toLongLong()}, {"y", drugId.trimmed().toLongLong()}});
}

QString GetInsuranceDeptCode(const QString& registrationNo, int kind, double patientId) {
    if (registrationNo.trimmed().isEmpty()) return QString();
    // The fee class is read from the patient's record, not taken from the caller, and decides
    // whether the database function is asked at all.
    const QString feeClass = firstOf(QStringLiteral("select FBBH00 from BM_BRXXB0 where BRID00 = :b"),
                                     {{"b", static_cast<qint64>(patientId)}});
    if (feeClass != QStringLiteral("3")) return QString();
    return firstOf(QStringLiteral("select SF_SF_GetYYKSBM(cast(:b as numeric), cast(:g as text), cast(:k as numeric))"
                                  " as YYKSBM from dual"),
                   {{"b", static_cast<qint64>(patientId)}, {"g", registrationNo}, {"k", kind}});
}

QString GetCoopDiagnosisCode(const QString& registrationNo, const QString& diseaseCode, double patientId) {
    // A code already given wins, and the parameter must be Y before anything is looked up. In each
    // later case without a find, the blank code passed in is handed back.
    if (!diseaseCode.trimmed().isEmpty() || GetCS(QStringLiteral("SF_NHBRFSZDBM"), QStringLiteral("N")) != u"Y")
        return diseaseCode;
    const QString flag = firstOf(QStringLiteral("select y.SFXNH0 from BM_BRXXB0 b join IC_YBBRLB y on y.FBBH00 = b.FBBH00"
                                                " and y.YBLB00 = b.YBLB00 where b.BRID00 = :b"),
                                 {{"b", static_cast<qint64>(patientId)}});
    if (flag != QStringLiteral("1")) return diseaseCode;
    // The number matches bare or padded: "123" finds "123" and "123" followed by nine spaces.
    const QString code = firstOf(QStringLiteral("select ICD900 from YS_BRZDXX where ZZDBZ0 = '3' and %1 limit 1")
                                     .arg(QLatin1String(kRegistrationMatch)),
                                 {{"ghh", registrationNo}});
    return code.isEmpty() ? diseaseCode : code;
}

QString GetCoopDiagnosisCodeInPeriod(const QString& diseaseCode, const QString& fromDate, const QString& toDate,
                                     double patientId) {
    if (!diseaseCode.trimmed().isEmpty() || GetCS(QStringLiteral("SF_NHBRFSZDBM"), QStringLiteral("N")) != u"Y")
        return diseaseCode;
    DbQuery& q = dm().qryCmd;
    q.Close();
    // The aggregates give one row even when the period has no visit, so the fields can be read
    // without an empty check. The left join keeps a visit whose patient has no insurance row; its
    // flag then stays blank. With several visits the greatest registration number is taken, and
    // both period bounds are included.
    q.SetSql(QStringLiteral("select max(r.GHH000), max(y.SFXNH0) from SF_BRXXB0 r join BM_BRXXB0 b on b.BRID00 = r.BRID00"
                            " left join IC_YBBRLB y on y.FBBH00 = b.FBBH00 and y.YBLB00 = b.YBLB00"
                            " where r.BRID00 = :b and r.GHRQ00 between :f and :t"));
    q.Bind(QStringLiteral("b"), static_cast<qint64>(patientId));
    q.Bind(QStringLiteral("f"), fromDate);
    q.Bind(QStringLiteral("t"), toDate);
    q.Open();
    const QString registration = q.Field(0).AsString().trimmed();
    const QString flag = q.Field(1).AsString().trimmed();
    q.Close();
    if (flag != QStringLiteral("1") || registration.isEmpty()) return diseaseCode;
    const QString code = firstOf(QStringLiteral("select ICD900 from YS_BRZDXX where ZZDBZ0 = '3' and %1 limit 1")
                                     .arg(QLatin1String(kRegistrationMatch)),
                                 {{"ghh", registration}});
    return code.isEmpty() ? diseaseCode : code;
}
