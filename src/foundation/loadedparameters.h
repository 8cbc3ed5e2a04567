#pragma once
// The process-wide parameter variables, one per parameter and named as the parameter.
// Filled at every main-window set-up by the parameter loader; defaults hold until then.
#include <QString>

struct TLoadedParameters {
    QString XT_JEQZ00 = QStringLiteral("0.00");  // cash rounding mask
    double SF_ZHBJJE = 0;                        // account amounts, loaded later
    double SF_ZHTYJE = 0;
    QString SF_HKSFSH;                           // "YN": an approver may not be the operator
};

extern TLoadedParameters LoadedParameters;
