#pragma once
// Money taken from a patient's e-wallet that never reached his prepayment account: found by the
// journal an e-wallet payment leaves until its commit, and credited to the account before the
// next charge.
#include "foundation/text/money.h"

#include <QString>

// Credits the amount to the patient's outpatient prepayment account as an e-wallet deposit on the
// open transaction; the caller commits. False (rolled back, shown) when the account refuses.
bool TopUpPrepayFromEWallet(double patientId, Money amount, qint64& movementNo);

// True when no journal is pending, or the pending one has been resolved: credited (unless the
// database shows it credited already), or shown by the card to have taken nothing. False when the
// operator declines or the booking fails; the journal then stays for the next time.
bool RecoverEWalletTopUp(int handlingOperator);
