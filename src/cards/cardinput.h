#pragma once
// Card numbers typed by a magnetic reader that behaves like a keyboard: Enter within 200 ms of the
// first character marks the number as swiped. One pair for the whole program; the last writer wins,
// across windows too.
#include <QDateTime>
#include <QString>

// The moment the first character of a card number arrived (the same value the swipe reader of
// cards/cardreading notes).
extern QDateTime& CardInputStartTime;
// "Y" when the last number ended with Enter less than 200 ms after its first character.
extern QString CardSwipedFlag;

namespace CardInput {
constexpr qint64 kSwipeMs = 200;
// A change of a card-number edit: its first character starts the measurement.
void NoteChange(const QString& text, const QDateTime& now);
// A key in a card-number edit whose window judges swipes; returns the new flag.
QString NoteKeyDown(bool enter, const QDateTime& now);
}  // namespace CardInput
