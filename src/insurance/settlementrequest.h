#pragma once
// The insured part of a settlement of fees kept on account: the settlement window's request. It
// registers the patient's visit of the day with the centre where that is due, then builds the
// request lines from the rows SP_SF_MZSF00_YBJK00 prepared, in the charge request's layout. It
// writes no file: the window saves the lines (SaveChargeRequestFile) and waits.
#include "insurance/dayregistration.h"
#include "foundation/text/money.h"

#include <QDate>
#include <QString>
#include <QStringList>

// What the settlement window lends its request; the window implements it, tests stand in.
class ISettlementRequestWindow {
public:
    virtual ~ISettlementRequestWindow() = default;
    virtual QString RegistrationNo() const = 0;         // edGHH000
    virtual double PatientId() const = 0;
    virtual QString RegistrationDeptName() const = 0;
    virtual QString RegistrationKind() const = 0;
    virtual QString SettleMode() const = 0;             // "0" settle, "1" pre-settlement
    virtual qint64 SettlementNo() const = 0;            // JZDH00
    virtual QString InsuranceRegSerial() const = 0;
    virtual void SetInsuranceRegSerial(const QString& serial) = 0;
    virtual QString SpecialDisease() const = 0;
    virtual void SetSpecialDisease(const QString& code) = 0;
    virtual QString CardNo() const = 0;
    virtual QString PersonNo() const = 0;
    virtual QString RuralCoopFlag() const = 0;          // SFXNH0
    virtual QString InsuranceClass() const = 0;         // YBLB00
    virtual QString InsuredCategory() const = 0;        // YBBRLB; "C" registers the day always
    virtual QString SubCentreName() const = 0;          // stored with the patient
    virtual QString SubCentreState() const = 0;
    virtual void SetInsuranceClassData(const TInsuredClassData& data) = 0;
    virtual qint64 TempId() const = 0;                  // of BM_SFCFMX_TEMP00 / BM_SFCF00_TEMP00
    virtual Money FeeTotal() const = 0;                 // the patient's fees of the settlement
    virtual QDate FromDate() const = 0;                 // edFromDate
    virtual QDate ToDate() const = 0;                   // edToDate
    virtual bool OverLimit() const = 0;                 // chkcxzbox1 "超限制"
    virtual bool WithoutInsurance() const = 0;          // CBJSBFSYB "不发送医保"
    virtual void SetWithoutInsurance(bool on) = 0;
    virtual void EnableConfirm() = 0;                   // BtnConfirm
    virtual QStringList& RequestLines() = 0;
    virtual void SetRowCount(int rows) = 0;
    virtual void SetDoctorName(const QString& name) = 0;
};

// The site whose settlements check the total only by SF_SFSYSFXMZMYHJM and the insurance class (a
// hospital id); empty: none.
extern QString SiteSettlementTotalCheck;

class TSettlementRequest {
public:
    explicit TSettlementRequest(ISettlementRequestWindow& window) : w_(window) {}
    // True when the lines are ready in the window; false after a refusal, the unit rolled back
    // and the confirm button enabled again.
    bool SendSettlementRequest();
    // Where the caller saves the lines: the rural co-operative folder for such a patient.
    bool RuralCoop() const { return coop_; }
    // The operation the waiting window waits for.
    QString Operation() const { return operation_; }

private:
    bool refuse();
    bool registerDay();
    ISettlementRequestWindow& w_;
    bool coop_ = false;
    QString operation_;
};
