#pragma once
// The registration window's state and rules without widgets: what one registration in progress
// holds, the module flags the entry points set, and the set-up rules the window applies.
#include "foundation/text/money.h"
#include "registration/registrationfees.h"
#include "registration/registrationpresets.h"

#include <QDateTime>
#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// Run-wide flags of the registration units (initially empty).
extern QString AppointmentTakeOverFlag;  // "Y" while an appointment is taken over: "预约" is left out
extern QString DepartmentFirstPicker;    // "Y": the card-holder doctor key searches departments first
extern QString PreValidationEnabled;     // "Y": the public-care pre-validation runs (slip kind "9")
// What the insurance request writer sends as "Yyksbm=" and "yszjhm=" for a registration.
extern QString InsuranceDeptCode;
extern QString InsuranceDoctorCertNo;
// The hospital id whose registration departments include kind '5'; empty: none.
extern QString SiteRegDeptKind5;

// The online appointment picked for the card holder (empty manid: none).
struct t_IKYYGH {
    QDateTime regdate;
    QString manid, zwxm00, yspysm, yswbsm, xkh000, yyid00, GHHBID;
};
extern t_IKYYGH OnlineAppointment;

// One registration in progress: the window's hidden state.
struct TRegistrationState {
    QString Mode;
    qint64 TakeOverVisitId = 0;
    qint64 PatientIdCard = 0;
    qint64 PatientIdOther = 0;
    qint64 NumberTableId = 0;
    qint64 RemainingAppointmentNumbers = 0;
    qint64 RemainingOrdinaryNumbers = 0;
    qint64 NumbersOverLimit = 0;
    QString AddOnAllowed;
    QString DoctorCertNoCard, DoctorCertNoOther;
    bool FreeRegistration = false;
    int HasCard = 0;
    QString CardFee, CardFeeItemId;
    Money BookletFee;
    Money RegistrationItemFee;
    int PublicCareCountToday = 0;
    QString PreValidationMessage;
    QString SiteHospitalId;
    QString InsuranceCardNo, InsuranceId, FeeClassCode, InsuranceClass, InsuredCategory, RuralCoopFlag;
    QString LoadedFeeClassCode, LoadedInsuranceClass, LoadedInsuredCategory, LoadedInsuranceCategoryName;
    QString InsuranceCardNoOther, InsuranceIdOther, InsuranceClassOther, RuralCoopFlagOther;
    QString InsuranceName;
    // Fee amounts and texts per tab (the fee refresh fills them).
    TTabFees FeesCard, FeesOther;
    // What ResetForNextPatient clears besides the fields.
    void ResetForNextPatient();
};

// The numbers of a number-table row as the picker and the presets take them over.
struct TNumberTableChoice {
    QString category, deptName, deptId, doctorName, doctorId, certNo;
    qint64 id = 0, mrxhs0 = 0, yyxhs0 = 0, ghyghs = 0, ghyyhs = 0;
    QString addOn;
    void applyTo(TRegistrationState& s, bool withCertNo, bool cardTab) const;
};

// Department look-ups: the numbers listed in SF_MZGHKSXS ("0": none), else the registration kinds.
// Parts that are no number are left out; a list without a number counts as "0". The condition is
// made of the program's own text and the parsed numbers.
QString RegistrationDeptFilter(const QString& mzghksxs, const QString& hospitalId);
QList<qint64> ParseDeptNumbers(const QString& mzghksxs);

// The number shown for a receipt type (0 slip, 1 invoice): the current number of the operator's
// book in use, "0" when there is none.
QString CurrentReceiptNumber(int operatorId, int receiptType);
struct TReceiptNumbers {
    bool readOnly = false;
    QString slip = QStringLiteral("0");
    QString invoice = QStringLiteral("0");
};
// The receipt numbers on show and after a card read (`slipFromBook`: SF_CKBRSYGHD), and after a
// reset (slip always from its book).
TReceiptNumbers ReceiptNumbersForCardTab(const QString& pjhsc0, const QString& ckbrsyghd, int operatorId);
TReceiptNumbers ReceiptNumbersAfterReset(const QString& pjhsc0, int operatorId);

// A fee as plain number text ("1", "2.5"): no fixed decimals.
QString PlainNumberText(Money amount);
// The default fee text: the registration item (when its category is configured) plus the booklet
// when it is charged; without the category the booklet or "0".
QString DefaultFeeText(const TRegistrationState& s, bool bookletChecked, const QString& ghlbbh);
// The price of a charge item by the number a parameter holds; nothing when there is none.
std::optional<Money> ItemPrice(const QString& itemIdText);

// The required-field check over the window's components in creation order: only plain edits and
// combo boxes (not their descendants) count, by mzjksetfocus.INI at `iniPath`. Returns
// " caption1, caption2" without the last comma and the first empty required widget; empty when
// nothing is missing or the file is absent.
QString RequiredFieldsMissing(const QList<QWidget*>& components, const QString& iniPath, QWidget** first);

// The first open number table matching the presets, for the other-patient visit time; 0 in id
// when none.
TNumberTableChoice FindPresetNumberTable(const TRegistrationPresets& p, const QString& visitTime,
                                         const QDateTime& now);
// The conditions of today's time window and the walk-in numbers left, shared with the picker.
QString OpenNumberTableConditions();
