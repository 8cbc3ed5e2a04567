#pragma once
// The zero-fee registration of an insured patient with the scheme ("医保病人补挂号(挂号费=0)"):
// the patient found by record number, the day's registration checked, the clinic asked for, the
// registration sent through the exchange and the scheme's number stamped on the patient's
// registrations of the day. Check and stamp are one unit that holds the patient's row from the
// check to the commit, so two presses or two desks never register the patient twice.
#include <QString>
#include <functional>

struct TZeroFeePatient {
    qint64 id = 0;               // BRID00
    QString name;                // BRXM00
    QString recordNo;            // BRBLH0, trimmed
    QString cardNo;              // YBKH00
    QString insuranceId;         // YBID00
    QString insuranceClass;      // YBLB00
    qint64 feeClass = 0;         // FBBH00
};

enum class TZeroFeeLookup { Found, Empty, None, Ambiguous };
// Rows of BM_BRXXB0 whose record number is the text as typed, or that text right-padded to the
// column's 30 characters. Found fills `out`.
TZeroFeeLookup FindZeroFeePatient(const QString& typed, TZeroFeePatient& out);
// The patient of that id (after the patient search); false when there is none.
bool LoadZeroFeePatient(qint64 patientId, TZeroFeePatient& out);

enum class TZeroFeeOutcome {
    Registered,          // the scheme's number is stamped and committed
    AlreadyRegistered,   // "此病人已挂号不能再挂号！"
    Busy,                // another desk holds the patient
    Cancelled,           // the clinic dialog was cancelled
    RequestFailed,       // the request file could not be written
    WaitFailed,          // the waiting window ended without OK (it showed why)
    StampFailed,         // the scheme registered, the hospital could not keep its number
};
struct TZeroFeeResult {
    TZeroFeeOutcome outcome = TZeroFeeOutcome::Cancelled;
    QString serial;      // ghlsh0 of the reply, once the scheme answered OK
};

// Runs the registration; every refusal and failure is shown here, the success message too.
// `askClinic` runs the clinic dialog: false on Cancel, else the clinic's name.
TZeroFeeResult RegisterZeroFeePatient(const TZeroFeePatient& patient,
                                      const std::function<bool(QString& clinicName)>& askClinic);

// The result log's header line: hospital short name + "医保病人费用预结算(" + YYYY-MM-DD + ")".
QString ZeroFeeLogHeader();
// Where the log file "预结算情况.txt" goes: the program's writable data folder (the user's data
// location of the program); a test may set another.
QString ZeroFeeLogFolder();
void SetZeroFeeLogFolder(const QString& folder);
// Writes the log text (GBK, CR LF line ends, replacing the file). False with `error` set when the
// folder or the file cannot be written.
bool WriteZeroFeeLog(const QString& text, QString& error);
