#pragma once
// The exception record of an insured exchange: request_ycjl.ini in the insurance folder, written
// before the wait and removed once the hospital has committed. A record found at the next charge is
// an exchange that ended unseen; the operator confirms the scheme has undone it and the case is
// kept in BM_YBYCJL. Only with SF_SFCLYBJKDFS "Y"; SF_SFCLYBJKDFS_BC "Y" adds the daily log.
#include "foundation/text/money.h"

#include <QString>

// Operation kinds of the record.
namespace ExceptionKind {
inline const QString Registration = QStringLiteral("0");
inline const QString Charge = QStringLiteral("1");
inline const QString Settlement = QStringLiteral("2");
inline const QString Recharge = QStringLiteral("3");
}  // namespace ExceptionKind

// One row of BM_YBYCJL, the kept cases of interrupted exchanges and unbooked e-wallet debits.
struct TInsuranceExceptionRow {
    qint64 patientId = 0;
    QString name, card;
    int rowCount = 0;
    Money amount;
    QString kind;  // the operation kind, or the e-wallet outcome "4" / "5"
    int sentBy = 0;
    QString date, time;
    int handledBy = 0;
};
// Inserts it on the open unit with a new id, which it returns; database errors propagate.
QString InsertInsuranceExceptionRow(const TInsuranceExceptionRow& r);

// Writes the record (replacing an older one) and the sent block of the daily log; always 1.
int OpenInsuranceExceptionRecord(double patientId, const QString& name, const QString& cardNo, int operatorId,
                                 const QString& kind, Money amount, int rowCount);
// Runs before the caller's first write, as a unit of its own: true when no record lies there, or
// the operator confirmed it (recorded and committed, files renamed by the record id). False
// (rolled back) when declined or the record cannot be kept; the caller stops.
bool ResolvePendingInsuranceException(int operatorId);
// After the caller's commit: the answered block of the daily log, then the record files go.
void CloseInsuranceExceptionRecord();
// True when a record lies in the insurance folder.
bool InsuranceExceptionRecordPending();
