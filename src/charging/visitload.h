#pragma once
// What the fee-entry window reads when a visit is loaded: the patient, the insurance class and
// patient kind, the visit's special diseases and unbilled documents, the registration fee kept on
// account, the account figures; and the run-wide values the save and the insurance requests read.
#include "foundation/db/dbconnection.h"
#include "foundation/text/money.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

// Run-wide values that the charge and the insurance request builder read. Every fee-entry window
// keeps its own and writes them here right before a request or hand-over, so two open windows
// never send each other's patient class.
struct TFeeEntryShared {
    QString InsuranceKind;
    QString InsuranceClassName;
    QString SpecialDiseaseCode;
    QString VisitSpecialDiseaseCode;
};
extern TFeeEntryShared FeeEntryShared;

// The special-disease dialogs of the insurance interface, as the fee desk calls them: by default
// the input box TfrmMZSF_InputBox and the picker TfrmMZSF_FYJS00_tsbz (StandardSpecialDiseaseDialogs).
// Unset, the desk behaves as if the cashier cancelled.
struct SpecialDiseaseDialogs {
    // The input box "请输入病种名称": preset code, registration number, the visit's insurance class
    // (YBLB00); the chosen code or nothing on cancel.
    std::function<std::optional<QString>(const QString& presetCode, const QString& registrationNo,
                                         const QString& insuranceClass)>
        inputBox;
    struct Listed {
        QString code, name;
    };
    // The picker "特殊病种" over the visit's diseases (patient, registration number): the chosen code
    // and the code of the row current in the list, or nothing on cancel.
    std::function<std::optional<std::pair<QString, QString>>(qint64 patientId, const QString& registrationNo,
                                                             const QString& insuranceClass)>
        picker;
};
SpecialDiseaseDialogs StandardSpecialDiseaseDialogs();
extern SpecialDiseaseDialogs FeeEntrySpecialDiseaseDialogs;

// The external invoicing system's status text for the caption (mode 1). Wired to the invoicing
// system's KpConnectAndDescribe; unset, nothing is appended.
extern std::function<QString(int mode)> FeeEntryInvoicingStatus;

namespace VisitLoad {

struct Patient {
    bool found = false;
    int feeClass = 0;
    QString insuranceCardNo, insuranceId, insuranceKind, patientKind, stateText, contractUnit;
    QString address, phone, idDocumentNo;  // BRJTDZ, BRDH00, BRZJBH
};
Patient ReadPatient(qint64 patientId);

struct InsuranceClass {
    QString name, centreKind, newRural;
    Quantity drugDefaultRatio;
};
InsuranceClass ReadInsuranceClass(const QString& insuranceKind, int feeClass);

struct PatientKind {
    bool found = false;
    QString ruleCode;
    int catalogueLimit = 1;
};
PatientKind ReadPatientKind(const QString& centreKind, const QString& patientKind);

// Special diseases on the visit's unbilled documents, grouped by code and name (columns BH0000,
// MC0000 of the statement, which the picker's grid shows too).
QVector<SpecialDiseaseDialogs::Listed> ReadVisitSpecialDiseases(qint64 patientId, const QString& registrationNo);
QString VisitSpecialDiseaseSql(qint64 patientId, const QString& registrationNo, DbBinds& binds);

struct UnbilledDocument {
    QString number, treatmentPrescription;
};
// kind '0' prescriptions, '1' orders; the disease filter as the load gives it.
QVector<UnbilledDocument> ReadUnbilled(qint64 patientId, const QString& registrationNo, const QString& kind,
                                       const QString& diseaseNo, const QString& specialDiseaseCode,
                                       const QString& visitDiseaseCode);

// A line of the visit's unsettled cash fee documents: the "挂号记账" rows.
struct AccountFeeLine {
    QString docNo, name, spec, unit, price, qty, amount, cash, account, other, dept, doctor, ratio, invoiceItem;
    QString itemId;  // the line's charge item (XMBH00)
};
QVector<AccountFeeLine> ReadRegFeeOnAccount(const QString& registrationNo);

struct Account {
    bool found = false;
    QString name;
    Money cash, transfer, arrears, insuranceBalance;
};
Account ReadAccount(qint64 patientId, int category);
// YBSBK0 of the patient's account view: "1" a social-security card with e-wallet.
QString ReadInsuranceCardKind(qint64 patientId);
// The reminder of a fee class listed in SF_SFTSJZSX, by the fee class the visit was registered in;
// empty when none applies.
QString CeilingReminder(qint64 visitId, const QString& feeClassList);

// The public-medical list sequence of this operator for the patient: the open one, or a new one
// of today (date + login id + 3 digits).
struct PublicMedicalList {
    QString sequence;
    QString newList = QStringLiteral("0");
};
PublicMedicalList NextPublicMedicalList(qint64 patientId, const QString& todayText);

// The name of the department numbered `deptNo` (the visit's department); empty for a blank or
// unknown number.
QString ReadDepartmentName(const QString& deptNo);

// "HZF" followed by the next record-number value.
QString NewRecordNumber();

}  // namespace VisitLoad
