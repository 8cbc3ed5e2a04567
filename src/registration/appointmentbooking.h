#pragma once
// Booking a known patient ahead for a clinic day, department and category, optionally on a
// doctor's number table and a time slot: the rules of "门诊病人预约挂号" without its widgets, and
// the notice the patient takes home. A booking charges nothing: the fee is only noted on it.
#include "foundation/text/money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

class ReportForm;
class StoredProc;

struct TAppointmentFee {
    Money fee;
    QString detail;  // "category:fee" as the tariff view gives it; empty without a row
};
// The category's appointment fee: the first of its tariff rows for appointments; none gives 0.
TAppointmentFee LoadAppointmentFee(const QString& category);

// What the window hands to the save.
struct TAppointmentEntry {
    qint64 patientId = 0;
    QString recordNo, name, sex, birthDate;  // birth "YYYYMMDD" or empty
    QString feeClass, idNo, idType, nationality, occupation, employer, address, phone;
    QString visitKind;                       // "初诊", "复诊" or empty
    QString category, deptId, deptName, doctorId, doctorName;
    qint64 tableId = 0;                      // 0 when no number table was chosen
    QDate clinicDate;
    QString slot;                            // "HH:NN:SS-HH:NN:SS"; empty when no time was chosen
    QString elderly, priority;               // list texts
    Money fee;
};

// The slot a booking sends: the chosen span when "预约时间" is ticked, else none.
QString AppointmentSlotText(bool ticked, const QTime& from, const QTime& to);

// A refusal before anything is written: the message, its caption and the field to go to.
struct TAppointmentRefusal {
    QString field, caption, message;
    bool refused() const { return !message.isEmpty(); }
};
TAppointmentRefusal CheckAppointmentEntry(const TAppointmentEntry& e, const QStringList& elderlyList,
                                          const QStringList& priorityList, const QDate& serverToday);

// The registration procedure's call for the booking.
void FillAppointmentCall(StoredProc& p, const TAppointmentEntry& e);

struct TAppointmentSaveResult {
    bool saved = false;
    QString registrationNo;
    QString message, detail;  // a refusal (the unit rolled back); or the text of a database error
    bool databaseError = false;
};
// Saves the booking in a unit of its own: committed when the procedure takes it, rolled back
// on a refusal or an error, so nothing of a failed booking stays for a later commit.
TAppointmentSaveResult SaveAppointmentEntry(const TAppointmentEntry& e);

// The notice "门诊预约挂号通知单" on its own small page.
class TfrmMZSF_PrintYYGHSheet {
public:
    TfrmMZSF_PrintYYGHSheet();
    ~TfrmMZSF_PrintYYGHSheet();
    ReportForm& QuickRep_YYGHD0() { return *form_; }
    void Fill(const QString& name, const QDate& clinicDate, const QString& deptName, const QString& doctorName,
              const QString& hospitalName, const QDate& today);
    // Shown in the shared preview, from where it is printed; returns when the preview closes.
    void Preview();

private:
    std::unique_ptr<ReportForm> form_;
};

// Site setting: the doctor field of the booking opens the doctor picker instead of the number
// tables. Off unless the site sets it.
extern bool SiteAppointmentByDoctor;
