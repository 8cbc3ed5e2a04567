#pragma once
// The employee scheme's check (放化疗) and disease (门特) exchange (番禺医保, the employee bridge): one
// routine with a step list per window. Checks: registration 2001, the second-return and referral
// questions, item upload 5002, the item registration 2006, settlement 5001; diseases: 2001, the questions,
// 2006, settlement 2004 with the visit's totals and fee-class summary. The withdrawal: 2010, 2005
// (only once a settlement number came back), 2003, each needed for success.
//
// Every submission and pre-estimate is journalled on the short connection before its first call
// (one open per visit) and after each call, so a kill at any point leaves a trace that the next
// opening of the visit offers to withdraw. The record of a settled submission (SF_PYYBDJ, state
// "0") is written with the journal's completion in one unit; whatever cannot be recorded is
// withdrawn, and a withdrawal that fails stays listed, naming the failed call.
#include "charging/feegrid.h"
#include "charging/residentscheme.h"
#include "foundation/text/money.h"
#include "insurance/schemebridges.h"

#include <QMap>
#include <QString>
#include <QStringList>

// What the window hands the exchange: its own copy of the scheme values the search left.
struct TEmployeeMtInput {
    bool checks = false;       // the check window's step list (5002, 5001); else the disease window's (2004)
    bool preEstimate = false;  // withdrawn at once, nothing recorded
    qint64 patientId = 0, visitId = 0;
    QString name, registrationNo;
    QString idNumber, diseaseCode, approvalNo, checkClass, cardNo, personCategory, hospitalCode;
    QString address, phone, licenceNo, operatorName;
    Money windowTotal, selfPayTotal;  // edHJJE00, EdYBZF00
    QString windowTotalText;
    QString feeClassSummary;          // FLFY of 2004
};

// A submission as far as the scheme answered it.
struct TEmployeeMtSubmission {
    qint64 docNo = 0;  // ChargeDocumentNo (PYWLSH); 0 for a pre-estimate
    qint64 journalId = 0;
    qint64 patientId = 0;
    bool preEstimate = false;
    QString jzjlh, jsywh;            // VisitRecordNo, SettlementBusinessNo
    QString secondReturn, referral;  // SFECFY, SFZZZY of 2001
    Money total, fund, selfPay;      // ZYZJE, SBZFJE, ZYZJE - SBZFJE
    QMap<QString, Money> further;    // ZDZFJE ... BCYLZF
    bool settled = false;            // 5001 or 2004 answered
    bool recorded = false;           // SF_PYYBDJ holds it in state "0"
    QString doneWithdrawal;          // the last withdrawal call that succeeded, resumed after it
    QString estimatedRecordNo;       // a withdrawn pre-estimate's visit record, for its dialog
    bool active() const { return !jzjlh.isEmpty(); }
};

// An open journal row of a visit (the residents' windows' kind).
using TEmployeeMtOpen = TResidentOpenSubmission;

// One class of the fee-class summary: the scheme invoice item, its amount and self-pay.
struct TFeeClassSlot {
    QString code;
    Money amount, selfPay;
};

namespace employeemt {

// si.ini positions.
constexpr int kRegister = 8, kUpload = 39, kRegisterItem = 14, kSettleChecks = 40, kSettle = 12;
constexpr int kUndoItems = 18, kCancelSettlement = 13, kCancelRegistration = 10;
constexpr int kMaxFeeClasses = 300;
inline const QString kSchemeFeeClass = QStringLiteral("番禺医保");

// The number 1..n of the last class whose code is the trimmed code; 0 when none.
int FindFeeClassSlot(const QList<TFeeClassSlot>& classes, const QString& code);
// The grid's rows by scheme invoice item in order of first occurrence (blank items left out):
// amounts summed, self-pay shares (amount x ratio, to the fen, ties to even) summed. False when
// the grid has more than 300 classes (the list then stops at 300).
bool SummariseFeeClasses(const FeeGridRows& rows, QList<TFeeClassSlot>& classes);
// "code,amount,selfpay" per class joined by "$$".
QString FeeClassSummaryText(const QList<TFeeClassSlot>& classes);
// The check window's "CFXMDR" rows: every row with a name (blanks count), XMXH its grid row less
// one, the cells as they stand; FYRQ the given day.
QList<TBridgeItemRow> CheckItemRows(const FeeGridRows& rows, const QString& day);
// The scheme's total agrees with the window's within 4 fen.
bool TotalsAgree(Money scheme, Money window);
// What si.ini must declare for the step list; empty when it does, else the refusal.
QString SettingsRefusal(bool checks);
// The open journal rows of a visit.
QList<TEmployeeMtOpen> OpenSubmissions(qint64 visitId);
// The settlement slip of a charged submission: SP_SF_PYYBJSD in a short unit of its own on the
// short connection, committed, then the template (SF_HFLJCYBJSDZDY, the shipped 7302 for "0")
// over vw_sf_pyybdj, previewed (mode "0") or printed. False with the procedure's messages.
// `templateId`, when given, is printed instead (a window's own template of a kind of check).
bool PrintSettlementSlip(qint64 settlementNo, qint64 serial, const QString& mode, QString& userMessage, QString& systemMessage,
                         const QString& templateId = QString());
constexpr int kShippedSlipTemplate = 7302;

}  // namespace employeemt

class EmployeeMtSubmitter {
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

    // The submission or pre-estimate; `items` the check window's rows (CheckItemRows). Fills `s`
    // from scratch: no text of an earlier submission is sent again.
    Outcome Submit(const QList<TBridgeItemRow>& items, const TEmployeeMtInput& in, TEmployeeMtSubmission& s);
    // Withdraws at the scheme (2010, 2005 after a settlement number, 2003) and deletes the
    // uncharged record; true when every call succeeded (a success shows nothing). False keeps it
    // listed, saying which call failed. `registrationOnly`: only 2003, as after a declined question.
    bool Withdraw(TEmployeeMtSubmission& s, bool registrationOnly = false);
    // An open journal row withdrawn the same way (its calls resumed after the last one that succeeded).
    bool WithdrawOpen(const TEmployeeMtOpen& open);
    // Function 2003 for the visit record alone; true when the scheme confirmed.
    bool CancelVisitRegistration(const QString& visitRecordNo);

private:
    bool call(int position, TBridgeParams& params, int last);
    void journal(const TEmployeeMtSubmission& s, const QString& state, const QString& lastCall, const QString& note);
    bool record(const TEmployeeMtSubmission& s, const TEmployeeMtInput& in, QString& refusal);
};
