#pragma once
// The registration slip's texts, filled by the window that prints a slip (registration after its
// commit, its cancel and query window, the reprints) before it calls a slip routine. The slip
// routines read them and overwrite some (the type "3" and "9" fee recomputations).
#include <QString>

struct TRegistrationSlipFields {
    QString SlipSerial;         // the receipt serial printed on the slip; "0" when none
    QString RecordNo;           // BRBLH0
    QString RegistrationNo;     // GHH000
    QString PatientName;
    QString PatientSex;
    QString BirthDate;          // "YYYY-MM-DD"
    QString RegistrationClass;
    QString ClinicName;
    QString DoctorName;
    QString DoctorWorkNo;       // XKH000 of BM_YGBM00
    QString VisitDate;          // "yyyy-mm-dd"
    QString QueueTime;          // the queue slot: start "至" end; empty without a slot
    QString BookletFeeLine;     // also the queue slot's text (GetQueueSlotText); type "3" overwrites it
    QString OperatorText;
    QString InsuranceFlag;      // the insurance card number; blank or "0": not insured
    QString FeeText;            // registration fee "0.00元"
    QString AmountText;         // amount due "0.00元", insured: "(自付:...)" appended
    QString FeeList;            // "name:amount元;" per fee item
    QString PatientAge;
    QString RegistrationFee;    // "0.00"
    QString ConsultationFee;    // "0.00"
    QString OtherFee;           // "0.00"
    QString PatientAddress;
    QString PatientPhone;
};

extern TRegistrationSlipFields RegistrationSlipFields;
// Grows by one after every call of the slip library's Print_MZGHD (print or preview); starts at 1.
extern int SlipPrintCounter;
