#pragma once
// Changing and giving back a registration: the fees the dialog shows, the rules of its OK button
// and the save in one unit (the registration locked first, the checks on its prescriptions and
// orders, the change or cancel procedure, the scheme's reversal, the commit), and the notices after it.
#include "foundation/text/money.h"

#include <QString>

// The fee of the registration as the dialog shows it: the category part (with the booklet and the
// card) and the additional part (with a carried difference above 0).
struct TChangeFees {
    Money categoryPart, additionalPart;
    QString categoryText, additionalText;
    Money total() const { return categoryPart + additionalPart; }
    QString detailText() const { return additionalText + categoryText; }
};

struct TChangeFeeInputs {
    QString category, deptName, deptId, visitKind;  // visitKind "初诊"/"复诊"
    bool preferential = false;
    bool booklet = false;
    Money bookletFee;
    bool card = false;  // "补卡(&B)" ticked for a card holder
    Money cardFee;
    Money carried;      // documented total minus the total shown at opening
};
// Reads the tariff (category fee, additional fees) and adds the rest.
TChangeFees ComputeChangeFees(const TChangeFeeInputs& in);

namespace RegistrationChange {
// "0" for "初诊", "1" otherwise.
QString VisitCode(const QString& visitText);
// The zero-fee rule of a change: a registration whose documents total 0 keeps a zero fee, unless
// the slip type is "9" and the fee class 9. A cancel reverses the documents: never refused here.
bool ZeroFeeAllows(bool cancel, Money documented, const QString& slipType, int feeClass, Money totalShown);
// The cash notice after a change: collect or give back the difference above 0.009; empty text
// for none.
struct Notice {
    QString caption, text;
};
Notice ChangeCashNotice(Money oldCash, Money newCash);
// The insurance reply's registration fee: a number, zero or more; false for blank or other text.
bool ParseReversalFee(const QString& text, Money& out);
}  // namespace RegistrationChange

// What the save sends and works with.
struct TChangeRequest {
    bool cancel = false;
    QString registrationNo, insuranceSerial;
    qint64 patientId = 0;
    int accountCategory = 0;
    QString recordNo, name, sex, birthDigits, feeClassName, visitText, categoryName, priorityText;
    bool preferential = false;
    qint64 deptId = 0, doctorId = 0;
    QString deptName, doctorName;
    qint64 tableId = 0;
    QString slipNo = QStringLiteral("0");
    Money totalShown;
    QString insuranceClass = QStringLiteral("0");  // YBLB00
    QString insuranceCard, insurancePersonId, sfxnh0;
    QString newCardNo;  // "0" none
    bool booklet = false;
};

struct TChangeOutcome {
    bool saved = false;
    qint64 selfPayDoc = 0, fundDoc = 0, accountDoc = 0;
};

// The save (both modes), one unit; refusals and failures are shown and rolled back.
TChangeOutcome SaveRegistrationChangeUnit(const TChangeRequest& r);

// The kept reversal of a registration whose recording failed after the scheme reversed it: its
// serial and fee; false when none is kept on this workstation.
bool KeptRegistrationReversal(const QString& registrationNo, QString& serial, QString& fee, qint64& rowId);
