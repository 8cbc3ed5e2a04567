#pragma once
// Keeping a citizen card holder's record in step with the citizen-card service after a card issue,
// change or patient edit.
#include <QString>

// Mode 0 registers the holder, 1 hands over a change. True when there was nothing to hand over or
// the service accepted; the card's submission mark SCBZ00 is committed either way.
bool SubmitCitizenRecord(const QString& cardNo, int mode);
// The card's submission mark SCBZ00 ("0": to be submitted) set in the caller's unit, not committed.
void SetCitizenSubmissionMark(const QString& cardNo, const QString& mark);
