#pragma once
// The patient account routines the other windows share: balances for invoices and receipts, the
// module right of restricted fee classes, the stop-limit adjustment while charging and the
// insurance pre-settlement kept on the account. None commits; the caller ends its unit. The
// e-wallet credit and its recovery are the card's (cards/ewalletrecovery.h).
#include "foundation/text/money.h"

#include <QString>

// The card deposit a saved prepayment movement included, kept with that movement: only the
// receipts of that movement subtract it from the balance they print. The card-issue windows clear it.
struct TCardDepositOfMovement {
    qint64 movementNo = 0;  // DJH000 of the movement; 0 when none
    Money amount;
    void set(qint64 movement, Money deposit) {
        movementNo = movement;
        amount = deposit;
    }
    void clear() { set(0, Money()); }
    // The deposit to subtract on a receipt of `movement`.
    Money forMovement(qint64 movement) const { return movement != 0 && movement == movementNo ? amount : Money(); }
};
extern TCardDepositOfMovement LastCardDepositAmount;

// Keeps the last insurance reply's pre-settlement on the patient's outpatient account (YBYJS0,
// YBYZF0) on the open unit.
void StoreInsurancePresettlement(double patientId);
// The outpatient balance of the patient with that record number: "0" for no such patient, " " for
// a patient without an account. On a receipt of `movementNo` the card deposit it included is taken off.
QString GetPrepayBalanceByRecordNo(const QString& recordNo, qint64 movementNo = 0);
// The first column of the first row of a fixed SELECT as text; "" for no row, "-1" when it fails.
QString QueryFirstValue(const QString& sql);
// The outpatient balance ("0.00"); "0" for a blank id or no account.
QString GetPrepayBalance(const QString& patientId);
// The patient's balance as of that settlement (invoice reprints); "0" for a blank argument.
QString GetBalanceAtSettlement(const QString& settlementNo);
// Outpatient deposits up to a date-time shaped like JFRQ00 followed by JFSJ00; "0" for a blank id.
QString SumPrepayDeposits(const QString& patientId, const QString& dateTime);
// True when the fee class is not restricted (SF_KZMZFBBRBNTK) or the operator holds the module
// through a group; otherwise shown and false.
bool CheckVipModuleRight(const QString& feeClass, const QString& moduleCode);
// Moves the outpatient stop limit by a signed amount on the open unit; callers choose the sign.
void AdjustPrepayStopLimit(double patientId, Money amount);
