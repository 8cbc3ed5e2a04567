#pragma once
// The residents' scheme's exchange (番禺居民医保, the residents' bridge): one routine with a step
// list per window. Special items: registration 2001, the second-return and referral questions,
// item upload 3001, pre-settlement 2006, settlement 2004; chronic diseases: registration 2040,
// 3001, 2004. The withdrawal: 2005 (only after a 2004), 2010, 2003, each needed for success.
//
// Every submission and pre-estimate is journalled on the short connection before its first call
// (one open per visit) and after each call, so a kill at any point leaves a trace that the next
// opening of the visit offers to withdraw. The record of a settled submission (SF_PYJMYB, state
// "0") is written with the journal's completion in one unit; whatever cannot be recorded is
// withdrawn, and a withdrawal that fails stays listed, naming the failed call.
#include "charging/feegrid.h"
#include "foundation/text/money.h"
#include "insurance/schemebridges.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

// What the window hands the exchange.
struct TResidentSubmissionInput {
    bool chronic = false;       // 2040 and the chronic step list; else special items
    bool preEstimate = false;   // withdrawn at once, nothing recorded
    qint64 patientId = 0, visitId = 0;
    QString name, registrationNo;
    QString idNumber, diseaseCode, approvalNo, personCategory;  // HnBridgeInsuredContext
    QString address, phone;     // special items only
    QString licenceNo;          // chronic only: the doctor's
    QString centreClass;        // YBZXLB of the patient, for the components' mapping
    Money windowTotal;          // edHJJE00
    QString windowTotalText;
};

// A submission as far as the scheme answered it.
struct TResidentSubmission {
    qint64 docNo = 0;       // ChargeDocumentNo (PYWLSH); 0 for a pre-estimate
    qint64 journalId = 0;
    qint64 patientId = 0;
    bool preEstimate = false;
    QString jzjlh, jsywh;   // VisitRecordNo, SettlementBusinessNo
    QString secondReturn, referral;  // ZYBZ, ECFYSPBZ of 2001
    Money total, fund, selfPay;      // YLFYZE, SBZFJE, YLFYZE - SBZFJE
    bool settled = false;   // 2004 answered: 2005 belongs to the withdrawal
    bool recorded = false;  // SF_PYJMYB holds it in state "0"
    QString doneWithdrawal; // the last withdrawal call that succeeded ("2005", "2010"), resumed from there
    bool active() const { return !jzjlh.isEmpty(); }
};

// An open journal row of a visit: sent without a known end, recorded but not charged, or a
// withdrawal that failed.
struct TResidentOpenSubmission {
    qint64 journalId = 0, patientId = 0;
    QString serial, state, lastCall, jzjlh, jsywh, note, started;
};

namespace residentscheme {

// si_jm.ini positions.
constexpr int kRegister = 8, kRegisterChronic = 31, kUpload = 11, kPreSettle = 14, kSettle = 12;
constexpr int kCancelSettlement = 13, kUndoItems = 15, kCancelRegistration = 10;
inline const QString kSchemeFeeClass = QStringLiteral("番禺居民医保");

// The 22 columns of the record that 2004 returns by name, with the bytes each keeps (0: an amount).
const QList<QPair<QString, int>>& RecordColumns();
// The text cut to its first `bytes` GBK bytes at a character boundary, then trimmed.
QString CutBytes(const QString& text, int bytes);
// The scheme's total agrees with the window's within 4 fen.
bool TotalsAgree(Money scheme, Money window);
// An amount the scheme returned: a plain decimal of at most two places (no sign, grouping or blank).
std::optional<Money> SchemeAmount(const QString& text);
// The open journal rows of a visit at one scheme's desk ("PJ" the residents', "PY" the employees'
// check and disease windows).
QList<TResidentOpenSubmission> OpenSubmissions(qint64 visitId, const QString& desk = QStringLiteral("PJ"));
// A value the scheme returned, by name; the later of two entries of one name wins.
QString ReturnedValue(const TBridgeRow& values, const QString& name);

}  // namespace residentscheme

class ResidentSchemeSubmitter {
public:
    enum class Outcome {
        NotSent,       // a check refused, the journal could not be written or another submission is open
        Refused,       // the registration failed: nothing is registered at the scheme
        Stopped,       // the cashier declined after 2001: the registration was cancelled
        Withdrawn,     // a later step failed or the answer was not accepted: withdrawn, nothing recorded
        PreEstimated,  // answered and withdrawn; the figures are in the submission
        Recorded,      // settled and recorded in state "0"
        LeftOpen,      // the scheme may hold it and it could not be withdrawn: listed in the journal
    };

    // The item rows of the grid before anything is sent (shelf packages as their components; a
    // package or conversion of 0 is refused with its message). `hospitalCode` gives a row's code.
    static bool BuildItemRows(const FeeGridRows& rows, bool chronic, const QString& centreClass,
                              const std::function<QString(int)>& hospitalCode, QList<TBridgeItemRow>& out, QString& error);

    // The submission or pre-estimate of `items` (from BuildItemRows); fills `s` from scratch.
    Outcome Submit(const QList<TBridgeItemRow>& items, const TResidentSubmissionInput& in, TResidentSubmission& s);
    // Withdraws at the scheme (2005 after a settlement, 2010, 2003) and deletes the uncharged record;
    // true when every call succeeded. False keeps it listed, saying which call failed.
    // `registrationOnly`: only the registration is taken back (2003), as after a declined question.
    bool Withdraw(TResidentSubmission& s, bool quiet = false, bool registrationOnly = false);
    // An open journal row withdrawn the same way (its calls resumed after the last one that succeeded).
    bool WithdrawOpen(const TResidentOpenSubmission& open);
    // The visit registration alone cancelled (2003); true when the scheme confirmed it.
    bool CancelVisitRegistration(const QString& visitRecordNo);

private:
    bool call(int position, TBridgeParams& params, int last);
    void journal(const TResidentSubmission& s, const QString& state, const QString& lastCall, const QString& note);
    bool record(const TResidentSubmission& s, const TResidentSubmissionInput& in, QString& refusal);
    QMap<QString, QString> returned_;  // the 2004 reply by name, for the record
};
