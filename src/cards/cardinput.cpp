#include "cards/cardinput.h"

#include "cards/cardreading.h"

QDateTime& CardInputStartTime = CardReadState.SwipeBeginTime;
QString CardSwipedFlag = QStringLiteral("Y");

namespace CardInput {

void NoteChange(const QString& text, const QDateTime& now) {
    if (text.size() == 1) CardInputStartTime = now;
}

QString NoteKeyDown(bool enter, const QDateTime& now) {
    // Without a first character there is no measurement: the number counts as typed.
    const qint64 elapsed = CardInputStartTime.isValid() ? CardInputStartTime.msecsTo(now) : kSwipeMs;
    CardSwipedFlag = enter && elapsed >= 0 && elapsed < kSwipeMs ? QStringLiteral("Y") : QStringLiteral("N");
    return CardSwipedFlag;
}

}  // namespace CardInput
