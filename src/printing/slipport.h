#pragma once
// The registration slip as fixed-column text for a dot-matrix printer on the port "LPT1", loaded
// with pre-printed three-part slips. Widths count GBK bytes.
#include "printing/regslipfields.h"

#include <QStringList>
#include <array>

class PortTextFile;

// The five fee slots of the slip's right column, read from the fee list in passes of five.
struct SlipFeeSlot {
    QString label;   // "name:", or empty
    QString amount;  // the text up to the entry's ";"
};
std::array<SlipFeeSlot, 5> SlipFeeSlots(const QString& feeList);

// The slip's 23 lines.
QStringList RegistrationSlipTextLines(const TRegistrationSlipFields& f);
// Writes one slip to a port the caller has opened (a series of slips on one open port).
void WriteRegistrationSlipText(PortTextFile& port, const TRegistrationSlipFields& f = RegistrationSlipFields);
// Opens "LPT1", writes one empty line and the slip, closes. Errors throw EPortTextError.
void PrintRegistrationSlipToPort(const TRegistrationSlipFields& f = RegistrationSlipFields);
