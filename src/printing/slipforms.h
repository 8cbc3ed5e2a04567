#pragma once
// The registration slip's layouts on the report layer: for each slip type a full-layout form for the
// preview (titles, captions, frames and the data) and a data-only form for pre-printed stationery,
// whose fields sit where the stationery's boxes are.
#include "printing/regslipfields.h"
#include "printing/reportform.h"

#include <QStringList>
#include <memory>

enum class SlipLayout { Default, Type2, Type4, Type5, Type6, Type7, Type9 };

// Values a layout prints besides the slip fields.
struct SlipExtras {
    QString HospitalShortName;  // type "5" title
    QString TimeNow;            // "hh:mm:ss": an empty QueueTime of types "4" and "7"
    QString PrintDate;          // "yyyy-mm-dd": type "9"'s 打印日期
    QString ValidDays;          // type "7": GHYXTS
    QString VisitCount;         // type "7": today's visits of the clinic up to this one
    QString RoomText;           // type "9": "(room)" or empty
};

// The form of a layout; `preview` selects the full layout. Types "2" and "9" have only one form
// each (type "2" data-only, "9" full layout) and type "7" one form for both uses.
std::unique_ptr<ReportForm> MakeSlipForm(SlipLayout layout, bool preview);
// Clears every data label, then fills the layout's fields.
void FillSlipForm(ReportForm& form, SlipLayout layout, bool preview, const TRegistrationSlipFields& f,
                  const SlipExtras& extras);

// The fee list as the forms show it: per entry "name:" and "  amount" (the text up to the next ";"),
// read from the trimmed list with ";" appended while more than one character remains.
QStringList SlipFeeListLines(const QString& feeList);
// Type "5": the amount after the first "诊疗费:" (else "诊察费:") up to the next "元", as "0.00".
QString SlipConsultationAmount(const QString& feeList);
// Type "5": insured when the flag (the insurance card number) is neither blank nor "0".
bool SlipInsured(const QString& insuranceFlag);
