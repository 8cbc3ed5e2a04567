#pragma once
// The registration's presets and queue slots. The presets themselves are a section of the
// workstation's Login.INI, read with it (foundation/loginini.h); here are the rules that place a
// registration in the day's sessions and its queue.
#include "foundation/loginini.h"

#include <QString>

// The session of the day a clock time "HH:MM" falls in ("上午", "午间", "下午", "夜诊"); empty
// outside the clinic hours.
QString GetSessionName(const QString& hhmm);

// The characters of `text` that lie wholly within its GBK bytes first..last (1-based): a
// double-byte character cut by either bound is left out.
QString GbkByteRange(const QString& text, int first, int last);

// The waiting slot of a registration, "HH:MM至HH:MM", or empty; also puts the queue text
// ("(上午优A012)") into the slip's booklet line, empty when the registration has none.
QString GetQueueSlotText(const QString& registrationNo);

// What one registration's slot data gives, without the database (the rules of GetQueueSlotText).
struct TQueueSlot {
    QString timeText;
    QString queueText;
};
TQueueSlot QueueSlotFrom(const QString& hzsjd0, const QString& hzlb00, const QString& ghlb00,
                         const QString& ghsj00, const QString& hzxhmc, const QString& slipKind);
