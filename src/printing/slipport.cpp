/*
 * Turns the registration slip's fields into fixed-column text and sends it to a port. SlipFeeSlots
 * cuts the fee list into five slots, RegistrationSlipTextLines sets them to the right of the slip
 * fields, and the two output functions pass the finished lines on. The whole slip is built before
 * WriteRegistrationSlipText writes its first line.
 */
#include "printing/slipport.h"

#include "foundation/text/gbk.h"
#include "platform/porttext/porttext.h"

std::array<SlipFeeSlot, 5> SlipFeeSlots(const QString& feeList) {
    std::array<SlipFeeSlot, 5> feeSlots;
    QString rest = feeList.trimmed() + u';';
    // A lone ";" left over from a list that already ended in one must stop the loop: another pass
    // would blank the five slots just filled.
    while (rest.size() > 1) {
        // Each pass overwrites all five feeSlots: a list of seven leaves entries 6 and 7 in feeSlots 1, 2.
        for (SlipFeeSlot& slot : feeSlots) {
            const qsizetype end = rest.indexOf(u';');
            const QString entry = end < 0 ? rest : rest.left(end);
            rest = end < 0 ? QString() : rest.mid(end + 1);
            // The label is read inside the entry, so an entry without ":" never borrows the next one's.
            const qsizetype colon = entry.indexOf(u':');
            slot.label = (colon < 0 ? QString() : entry.left(colon)) + u':';
            slot.amount = colon < 0 ? entry : entry.mid(colon + 1);
        }
    }
    // An entry without ":" and a slot past the end of the list both carry a bare ":" as label
    // here.
    for (SlipFeeSlot& slot : feeSlots)
        if (slot.label.trimmed() == QLatin1String(":")) slot.label.clear();
    return feeSlots;
}

QStringList RegistrationSlipTextLines(const TRegistrationSlipFields& f) {
    const auto feeSlots = SlipFeeSlots(f.FeeList);
    auto amountLine = [&](int i) { return QStringLiteral("  ") + feeSlots[i].amount; };
    auto labelLine = [&](int i) { return Blanks(96) + feeSlots[i].label; };
    // 9 + 21 + 26 + 21 + 19 makes 96, the indent of labelLine, so a fee's name and its amount
    // share a column.
    auto row = [&](const QString& a, const QString& b, const QString& c, const QString& d, int slot) {
        return Blanks(9) + PadBytes(a, 21) + PadBytes(b, 26) + PadBytes(c, 21) + PadBytes(d, 19) + amountLine(slot);
    };
    QStringList lines;
    for (int i = 0; i < 4; ++i) lines << QString();
    // The gap after the first serial is counted from the registration number, as the stationery has it.
    lines << Blanks(17) + f.SlipSerial + Blanks(46 - gbk::byteLength(f.RegistrationNo)) + f.SlipSerial +
                 Blanks(31 - gbk::byteLength(f.SlipSerial)) + f.SlipSerial;
    for (int i = 0; i < 3; ++i) lines << QString();
    lines << labelLine(0) << row(f.PatientName, f.PatientName, f.PatientName, f.PatientName, 0);
    lines << labelLine(1) << row(f.VisitDate, f.QueueTime, f.VisitDate, f.QueueTime, 1);
    lines << labelLine(2) << row(f.ClinicName, f.DoctorName, f.ClinicName, f.DoctorName, 2);
    lines << labelLine(3) << row(f.RegistrationClass, f.RegistrationNo, f.RegistrationClass, f.RegistrationNo, 3);
    lines << labelLine(4) << row(f.OperatorText, f.FeeText, f.OperatorText, f.AmountText, 4);
    // Closes the slip at 4 + 1 + 3 + 10 + 5 = 23 lines; with another count, slips written in
    // series would drift off the pre-printed forms.
    for (int i = 0; i < 5; ++i) lines << QString();
    return lines;
}

void WriteRegistrationSlipText(PortTextFile& port, const TRegistrationSlipFields& f) {
    for (const QString& line : RegistrationSlipTextLines(f)) port.WriteLine(line);
}

void PrintRegistrationSlipToPort(const TRegistrationSlipFields& f) {
    PortTextFile port(QStringLiteral("LPT1"));
    port.Rewrite();
    port.WriteLine();
    WriteRegistrationSlipText(port, f);
    port.Close();
}
