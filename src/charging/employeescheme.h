#pragma once
// The employee scheme's limited-items submission: the grid's rows sent to the scheme (function
// 2018 at position 31 of si.ini), its settlement checked against the window's total and recorded
// in state "0", and its withdrawal (2005 at position 13). Every submission is journalled on the
// short connection before it goes out, so a settlement the scheme made always has a local trace;
// one the desk could neither record nor withdraw stays open in the journal and is listed.
#include "charging/feegrid.h"
#include "foundation/text/money.h"
#include "insurance/schemebridges.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

// What the window hands the submission.
struct TEmployeeSubmissionInput {
    qint64 patientId = 0;
    QString name;
    QString idNumber, cardNo, personClass, diseaseCode, approvalNo, visitType = QStringLiteral("13"), checkClass;
    QString licenceNo;     // the doctor's; "12345" when the doctor has none
    QString operatorName;
    Money windowTotal;     // edHJJE00
};

// A submission as the scheme answered it.
struct TEmployeeSubmission {
    qint64 docNo = 0;      // SQ_SF_BRJFB0_DJH000: PYWLSH, later the fee document
    qint64 journalId = 0;
    qint64 patientId = 0;
    QString jzjlh, jsywh;
    Money total, fund, selfPay;  // ZYZJE, SBZFJE, ZYZJE - SBZFJE
    QMap<QString, Money> further;  // ZDZFJE, ZHZFJE, QFJE, GRZFJE1..3, CXZFJE, BCZFJE, BCYLZF
    bool recorded = false;  // SF_PYYBDJ holds it in state "0"
    bool active() const { return !jsywh.isEmpty(); }
};

namespace employeescheme {

constexpr int kSubmitPosition = 31;    // 2018
constexpr int kWithdrawPosition = 13;  // 2005
inline const QString kSchemeFeeClass = QStringLiteral("番禺医保");

// The scheme's prescription class of a drug category ("" counts as "4"); "" for a category that
// takes the class of the row before it.
QString PrescriptionClass(const QString& drugCategory);
// The rows as 2018 sends them (XMXH from 0 in grid order), the submission's one class and its
// dose count; false with the message when the rows mix classes.
bool BuildItemRows(const FeeGridRows& rows, QList<TBridgeItemRow>& out, QString& rxClass, QString& doses, QString& error);
// The scheme's total agrees with the window's within 4 fen.
bool TotalsAgree(Money scheme, Money window);
// The further amounts' names.
QStringList FurtherAmountNames();
// The fees kept on account ("挂号记账" rows carry their document, not their item): their scheme
// code and invoice item from the scheme's mapping of their charge item.
void MapAccountRows(FeeGridRows& rows);
// Names of rows whose scheme code is missing: a mapping row with an empty code, or none at all.
QStringList MissingSchemeCodes(const FeeGridRows& rows);
// The message that lists them.
QString MissingCodesText(const QStringList& names);
// Journal rows this desk's operator left open (sent without answer, or a withdrawal that failed).
QStringList OpenJournalLines();

}  // namespace employeescheme

class EmployeeSchemeSubmitter {
public:
    enum class Outcome {
        NotSent,     // a position is not the function it must be, or the journal could not be written
        Refused,     // the bridge refused or failed; the journal says so
        Recorded,    // settled and recorded in state "0"
        Withdrawn,   // the scheme's total did not agree (or was 0) and it was withdrawn
        LeftOpen,    // settled, but neither recorded nor withdrawn: the journal keeps it open
    };

    EmployeeSchemeSubmitter();
    // Where messages go (caption, text): message boxes unless set.
    std::function<void(const QString& caption, const QString& text)> message;

    // Sends the rows (BridgeItemRows, already checked) with the input; fills `s`.
    Outcome Submit(const FeeGridRows& rows, const TEmployeeSubmissionInput& in, TEmployeeSubmission& s);
    // Withdraws an active submission: true when the scheme withdrew it (its record is gone and the
    // journal says withdrawn); false keeps it, the journal open and saying why.
    bool Withdraw(TEmployeeSubmission& s, bool quiet = false);

private:
    void say(const QString& caption, const QString& text) const {
        if (message) message(caption, text);
    }
    void journalState(const TEmployeeSubmission& s, const QString& state, const QString& note);
};
