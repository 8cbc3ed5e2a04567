/*
 * Finds the patient by record number and then reads that patient's account balance, in two
 * statements on the shared query.
 */
#include "printing/receipts/prepayaccountlookups.h"

#include "foundation/db/datamodule.h"
#include "foundation/text/money.h"

// "0" for no such patient, " " for a patient without account, else the category-1 balance.
QString GetPrepayBalanceByRecordNo(const QString& recordNo) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // The aggregate returns one row even without a match, so 0 means no such patient; several
    // matches give the highest id.
    q.SetSql(QStringLiteral("select coalesce(max(BRID00), 0) as BRID00 from BM_BRXXB0 where BRBLH0 = :blh"));
    q.Bind(QStringLiteral("blh"), recordNo.trimmed());
    q.Open();
    const qint64 id = q.FieldByName(QStringLiteral("BRID00")).AsInt64();
    q.Close();
    if (id == 0) return QStringLiteral("0");
    q.SetSql(QStringLiteral("select coalesce(ZYE000, 0) as ZYE000 from SF_BRZHXX where BRID00 = :id and JFLBID = 1"));
    q.Bind(QStringLiteral("id"), id);
    q.Open();
    // An empty result is told apart from a zero balance, which prints as "0.00".
    const QString out = q.IsEmpty() ? QStringLiteral(" ") : Money::fromDbText(q.Field(0).AsString()).toString(2);
    q.Close();
    return out;
}
