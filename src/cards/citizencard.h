#pragma once
// Keeping a citizen card holder's record in step with the citizen-card service after a card issue,
// change or patient edit.
#include <QString>

// Mode 0 registers the holder, 1 hands over a change. True when there was nothing to hand over or
// the service accepted; the card's submission mark SCBZ00 is committed either way.
bool SubmitCitizenRecord(const QString& cardNo, int mode);
// The card's submission mark SCBZ00 ("0": to be submitted) set in the caller's unit, not committed.
void SetCitizenSubmissionMark(const QString& cardNo, const QString& mark);

// Hands a refused record over again (mode as above) while its card still stands refused: the card
// row is re-read under lock first, so that of two desks handing over the same record the second
// waits for the first and sends nothing once the record was accepted (true, no call).
bool ResubmitCitizenRecord(const QString& cardNo, int mode);

// A citizen card replaced by another citizen card: the holder's record at the service moves to the
// new number. The old card's mark SCBZ00 "5" (number move pending) is written in the change's own
// unit by MarkCitizenNumberMove, so it is committed before the service is called; the service's
// acceptance turns it into "4". A refusal is shown and the mark stays, as it does when the answer
// is lost. True when the service accepted.
void MarkCitizenNumberMove(const QString& oldCard);
bool MoveCitizenCardNumber(const QString& oldCard, const QString& newCard);
// Settles the pending moves of every desk: a record the service holds under the new number is
// done; one still under the old number is sent again; one under neither is left and shown.
void ResolveCitizenNumberMoves();
