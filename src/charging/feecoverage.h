#pragma once
// How a fee-entry visit is covered, changed at the desk before the charge: the insured category
// (with its limit, reasons and the public-medical certificate), the self-pay ratio of all lines,
// and the repricing of whole documents by a disease's discount or the poverty rules. The rules and
// the SQL live here; the window asks the questions and shows the answers.
#include "charging/feeentrymodel.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace FeeCoverage {

// One row of the insured-category look-up (vw_sf_fybbrlb): its first seven columns.
struct CategoryChoice {
    QString patientCategory;  // BRLBJC
    QString insuranceName;    // YBMC00
    QString feeClassName;     // FBMC00
    QString feeClassNo;       // FBBH00
    QString centreKind;       // YBZXLB
    QString insuranceKind;    // YBLB00
    QString patientKind;      // YBBRLB
    // What edYBMC00 shows for it: "(" + patient category + ")" + insurance name.
    QString Text() const;
};
// A completed choice, or nothing when the look-up holds fewer than two values.
std::optional<CategoryChoice> ChoiceFromValues(const QStringList& values);

// The patient's recorded category changes (SF_JSFBXG).
int RecordedChanges(qint64 patientId);

enum class LimitVerdict { Pass, Warn, Refuse };
struct LimitCheck {
    LimitVerdict verdict = LimitVerdict::Pass;
    QString text;  // the box's text (caption "警告")
};
// The change that would be the patient's (recorded + 1)-th against the limit (0: none).
LimitCheck CheckChangeLimit(int recorded, int limit);

// The reasons of the parameter's remark: split at ",", each trimmed, blanks left out.
QStringList ReasonsOffered(const QString& remark);

enum class RatioInput { Empty, AboveOne, Invalid, Valid };
struct RatioParse {
    RatioInput kind = RatioInput::Empty;
    QString text;  // the ratio as the grid keeps it (shortest decimal form) when Valid
};
// A typed self-pay ratio: a plain decimal from 0 to 1 with at most four decimals (the ratio
// columns' precision). A value below 0 is no ratio at all.
RatioParse ParseRatio(const QString& typed);

// Every line except "挂号记账" rows takes the ratio unless its own is 1 (full self-pay); each
// such line is split again, then the grid is priced. Returns the lines whose ratio changed.
int ApplyRatioToAllLines(FeeEntryModel& m, const QString& ratio);

// The imported document rows removed from the grid before it is filled again.
struct RemovedRows {
    int prescriptionRows = 0;
    int orderRows = 0;
};
RemovedRows RemoveImportedRows(FeeEntryModel& m);
// lead + the documents' words + "后再进行费用登记!".
QString RefillMessage(const QString& lead, const RemovedRows& removed, bool straightQuotes = false);

// What a repricing press sends besides the documents.
struct RepriceInput {
    QString diseaseName;          // AS_BZMC00
    qint64 operatorId = 0;
    QString operatorName;
    qint64 deptId = 0, doctorId = 0;  // AD_KDKS00, AD_KDYS00
    qint64 feeClassNo = 0;
    QString feeClassName;
    QString insuranceKind, centreKind;
    qint64 patientId = 0;
    qint64 lockHolderLog = 0;     // this desk's prescription-lock holder
    int lockHolderWindow = 0;
};
struct RepriceOutcome {
    bool ok = true;
    QString message, detail;
};
// The discount prices of every document in the slots (prescriptions 1..300, orders 301..600),
// one unit: committed when every call passed, else rolled back before the caller shows the
// message. Database errors are turned into the outcome, after the rollback.
RepriceOutcome RepriceByDisease(const FeeEntryModel& m, const RepriceInput& in);
// The poverty rules over the patient's documents, as one unit likewise.
RepriceOutcome ApplyPovertyRules(const RepriceInput& in);

}  // namespace FeeCoverage
