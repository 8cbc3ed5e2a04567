#include "insurance/lookups.h"

#include "foundation/db/datamodule.h"

QDate GetInsuredBirthDate(const QString& personNo, const QString& age) {
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select SF_SF_YBCSRQ(CAST(:id AS text), CAST(:age AS text)) CSRQ from dual"));
    q.Bind(QStringLiteral("id"), personNo);
    q.Bind(QStringLiteral("age"), age);
    q.Open();
    const QDate d = q.Field(0).AsDateTime().date();
    q.Close();
    return d;
}

int CheckPublicMedicalCertNo(const QString& feeClass, const QString& certNo) {
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select SF_SF_CHECKGFZH(CAST(:fb AS text), CAST(:zh AS text)) BZ0000 from dual"));
    q.Bind(QStringLiteral("fb"), feeClass);
    q.Bind(QStringLiteral("zh"), certNo);
    q.Open();
    const int bz = q.FieldByName(QStringLiteral("BZ0000")).AsInteger();
    q.Close();
    return bz;
}
