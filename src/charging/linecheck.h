#pragma once
// The amounts of the current grid line checked on every key released in the grid.
#include "charging/feeentrymodel.h"

#include <QString>

struct FeeLineCheck {
    bool ok = true;
    QString message;  // caption "非法操作"
    int focusCol = FeeCol::SelfPay;
};

// Splits the current line, checks quantity and parts, the full self-pay and the ratio; a refused
// line gets its full self-pay reset to "0". `wholeReductionItem` (TJ_ZEJMXMID) may be negative.
FeeLineCheck CheckCurrentLine(FeeEntryModel& model, const QString& wholeReductionItem);
