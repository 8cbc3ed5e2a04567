#pragma once
// The amounts of the current grid line checked on every key released in the grid.
#include "charging/feeentrymodel.h"

#include <QString>

struct FeeLineCheck {
    bool ok = true;
    QString message;  // caption "非法操作"
    int focusCol = FeeCol::SelfPay;
};

// Checks the current line as split: quantity and parts, the full self-pay and the ratio. A refused
// line gets its full self-pay reset to "0" and is split again; a line that passes is left as the
// cell edit left it. `wholeReductionItem` (TJ_ZEJMXMID) may be negative.
FeeLineCheck CheckCurrentLine(FeeEntryModel& model, const QString& wholeReductionItem);
