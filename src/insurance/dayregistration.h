#pragma once
// The registration of an insured patient's visit of the day with the insurance centre, before a
// pre-settlement or a settlement. What the centre answered is stored where it was made, in a short
// unit of its own: a later rollback of the caller's unit never forgets a registration the centre
// holds, so the day is not registered twice.
#include <QString>

// The patient's insurance class data after a registration (unchanged ones as they were).
struct TInsuredClassData {
    QString insuranceClass;    // YBLB00
    QString insuredCategory;   // YBBRLB
    QString state;             // BRZTQK
};

struct TDayRegistration {
    double patientId = 0;
    QString registrationNo;    // blank or "0": the patient's registrations of the server's date
    QString regDept;           // sent as "ghksmc"
    bool checkUp = false;      // a check-up visit: "体检挂号_挂号", the serial in "tjlsh0"
    QString cardNo, personNo;  // sent as "cardno" and "id0000"
    QString ruralCoopFlag;     // the rural co-operative flag WriteInsuranceRequest asks about
    QString notWrittenText;    // shown (caption "提示") when the request cannot be written
    // What the patient holds now, compared with the reply.
    QString storedSubCentre, storedState;
    // The settlement's reading of the reply: a new sub-centre or state moves the patient to the
    // class and insured category they name. Otherwise only a new state is stored.
    bool reclassify = false;

    // Filled by RegisterInsuredDay.
    QString serial;            // the centre's "ghlsh0"
    TInsuredClassData classData;
};

enum class DayRegistrationOutcome {
    Registered,  // the centre registered it and it is stored
    NotWritten,  // no request went out (the message shown)
    NotOk,       // the wait ended otherwise; the caller reads "error"
    NotStored,   // the centre registered it but it could not be stored (shown with its serial)
};

// Sends "门诊挂号_挂号" (a check-up visit "体检挂号_挂号"), waits with Timer_GH00 (Timer_TJGH) and,
// on OK, stores the serial, the visit kind and the serious-illness class on the visit's
// registrations and the patient's new state or class.
DayRegistrationOutcome RegisterInsuredDay(TDayRegistration& r);

// The storing step alone, on DBShort (committed at once). Throws EDatabaseError; a row the
// caller's unit or another desk holds ends it with a lock time-out.
TInsuredClassData StoreDayRegistration(const TDayRegistration& r, const QString& visitKind,
                                       const QString& seriousClass, const QString& seriousClassName,
                                       const QString& subCentre, const QString& state);
