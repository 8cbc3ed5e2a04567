#include "insurance/lookups.h"

#include "foundation/db/datamodule.h"

namespace {
// The one value a database function of two texts gives, read from dual on the second query.
DbField functionOfTwo(const QString& function, const QString& first, const QString& second) {
    DbQuery& q = dm().qryCmd;
    q.Close();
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
