#pragma once
// The insured branch of the account settlement, inside the settlement's unit: the special disease,
// the checks of the request rows, the visit's registration with the centre for the day (on the
// short connection: the centre keeps it whatever becomes of the unit), the request and the one
// charge exchange whose hospital step books the scheme's result (SP_SF_BRFY00_YBJSDJ), the rest of
// the unit and the commit. A failure once the scheme has charged rolls the unit back and reverses
// the charge through the exchange; the pre-settlement sends the request and rolls back.
#include "charging/settlementrules.h"
#include "insurance/exchangestate.h"

enum class InsuredBranchEnd {
    Committed,      // both sides hold the settlement
    SelfPay,        // the unit is as the settle procedure left it: go on as a self-paid settlement
    SelfPayAfresh,  // the unit was rolled back: settle again as self-paid (the patient counts as uninsured)
    Stopped,        // refused or failed (shown); nothing of the unit may stay
};

InsuredBranchEnd RunInsuredSettlement(TInsuredSettlementContext& ctx);

// The insured visit of the account (LoadAccounts): the newest registration of the account's
// category (of the typed registration number when one is given) with its insurance serial,
// department and registration kind; the exchange state gets the patient's insurance numbers.
void LoadInsuredVisit(TSettlementWindowState& s);

// A check-up visit: the insurance charges it as "体检收费", and it has no pre-settlement.
bool IsCheckUpSettlement(const TSettlementWindowState& s);

// The allowed arrears an insured settlement leaves (SF_YBSFYXQF "Y"), in a unit of its own after
// the settlement's commit: 0 on a card return, else the personal account's balance the scheme
// answered plus the card fee (1000 more for the special staff's unit).
void ResetInsuredArrears(const TSettlementWindowState& s, const QString& accountBalance);
extern QString SpecialStaffContractUnitName;

// The self-paid part of the scheme's reply (SF_SF_YBFYJS); kind "1" a settlement, "0" a trial.
Money InsuredSelfPayOf(const TInsuranceExchangeState& reply, qint64 patientId, const QString& kind2);
// A sum over the fee lines of a settlement (`what` an expression over m, the lines).
Money InsuredSettlementSum(qint64 settlementNo, const QString& what);
