#pragma once
// The pre-settlement of an insured visit at fee entry ("预结算(F1)"): registers the day's visit with
// the centre when that is missing, sends the charge request as a pre-settlement, waits, works out
// what the patient would pay and shows it. Everything it writes after the day registration is a
// trial: rolled back on every way out, so nothing of it reaches the next commit.
#include "insurance/chargerequest.h"

#include <QStringList>
#include <functional>

struct TPresettlementInput {
    TChargeRequestVisit visit;
    QList<TChargeRequestRow> rows;
    QString feeClassName;             // edFBMC00; "医保" marks an insured patient
    Money total, balance, reduction, arrears, wallet;  // edHJJE00, edZHYE00, edGFJE00, edYXQF00, edDZQB
    bool walletOn = false;            // the visit's e-wallet switch
    Money stopLimit;                  // LoadStopLimit
    QString patientState;             // BRZTQK
    QStringList prescriptions, orders;
    // The numbered message of the fee-entry window.
    std::function<void(const QString& title, const QString& text, const QString& number)> show;
};

struct TPresettlementResult {
    Money selfPaid, insured, total;   // S, T - S, T
    Money reductionUsed, arrearsUsed;
    QString text, due;                // what was shown
    TChargeRequestResult request;     // what the scheme priced
};

// True when the result was shown. A second call while one runs does nothing.
bool RunPresettlement(TPresettlementInput& in, TPresettlementResult& out);
