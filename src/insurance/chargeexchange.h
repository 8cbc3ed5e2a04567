#pragma once
// The one exchange of every insured charge, whatever the scheme answers or fails to answer:
//   1. a pending row in BM_YBJS00 on the short connection before the request goes out;
//   2. the request and the modal wait (the only time the caller's unit stays open over a wait);
//   3. the reply checked and stored in the row;
//   4. the caller's remaining writes and "Commit";
//   5. the exception record closed, the row marked taken.
// A failure once the scheme may have charged rolls the hospital side back and reverses the charge
// with the scheme; what cannot be reversed stays recorded and is shown.
#include "foundation/text/money.h"

#include <QString>
#include <functional>

struct TInsuredChargeExchange {
    QString operation = QStringLiteral("门诊收费_门诊收费");  // or the over-limit or check-up charge
    double patientId = 0;
    QString patientName, cardNo, personNo;
    Money amount;
    int rowCount = 0;
    // Writes request.txt on the caller's unit (WriteChargeRequest); false: nothing went out.
    std::function<bool()> writeRequest;
    // The caller's writes after an accepted reply, before "Commit"; false or a throw: failed (the
    // step has shown why). It returns the hospital's settlement number through `settlement`.
    std::function<bool(qint64& settlement)> hospitalStep;
    // Runs in place of "Commit" (tests make the commit fail); empty: ExecSql("Commit").
    std::function<void()> commit;
};

enum class InsuredChargeOutcome {
    Charged,     // both sides have the charge
    NotCharged,  // neither side: the scheme refused, or nothing went out
    Reversed,    // the scheme's charge was undone after the hospital side failed
    Unreversed,  // the scheme holds a charge it did not undo; recorded, shown
    Unknown,     // no usable answer: recorded, settled before the next charge
};

// Before the caller's first write: the workstation's open exchanges are settled (a committed
// charge closed, a charge the hospital never committed reversed, an unknown one confirmed by the
// operator through the exception record), then a pending e-wallet debit. False stops the caller.
bool PrepareInsuredCharge(int operatorId);

InsuredChargeOutcome RunInsuredChargeExchange(const TInsuredChargeExchange& x);

// A reply lying in the folder for an exchange still open is stored with it before the main window
// deletes the exchange files; the next charge settles it.
void JournalLateInsuranceReplies();

// Sends one reversal of the scheme's document and waits for it: true when the scheme confirmed it.
// `ruralFlag` is WriteInsuranceRequest's text; the state is cleared first.
bool SendInsuranceReversal(const QString& operation, const QString& document, const QString& cardNo,
                           const QString& personNo, const QString& ruralFlag);

// The reversal of an insured settlement's document that a cancellation or a refund makes, kept in
// SF_YBCXDJ on the short connection: the pending row before the scheme is asked, the reply after.
// A document whose reversal was answered before (the caller's unit then failed or the program
// ended) is not sent again: the kept reply serves. The caller's unit takes it with
// SP_SF_YBCXDJ_USE before its "Commit", which marks it used.
struct TInsuranceReversal {
    QString operation = QStringLiteral("门诊收费_冲销");
    QString document, cardNo, personNo, ruralFlag;
    qint64 settlementNo = 0;
    double patientId = 0;
};
enum class InsuranceReversalOutcome {
    Reversed,    // confirmed now or before; `serial` is the reply's djlsh0
    NotWritten,  // the request file could not be made: nothing went out
    Refused,     // the scheme refused it, or the wait was ended without a reply; shown by the wait
    Failed,      // the pending row could not be kept (shown), or the document's reversal was used already
};
struct TInsuranceReversalResult {
    InsuranceReversalOutcome outcome = InsuranceReversalOutcome::Failed;
    QString serial;
    bool sent = false;  // a request went out in this call
};
TInsuranceReversalResult RunInsuranceReversal(const TInsuranceReversal& x);

// The reversal operation of a charge operation.
QString InsuranceReversalOf(const QString& operation);
// The folder and machine this workstation's exchanges are kept under.
QString InsuranceWorkstationKey();
