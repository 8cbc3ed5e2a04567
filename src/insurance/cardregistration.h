#pragma once
// Making an insured patient's insurance card his visit card: the card read through the insurance
// interface, the insurance data stored, the card read in the hospital's reader, stocked when new
// and given to the patient in place of his old card.
#include <QtGlobal>

// True only when the patient's insurance card became his visit card. Every refusal and failure
// is shown; a failed step rolls back its own unit.
bool RegisterInsuranceCard(qint64 patientId);
