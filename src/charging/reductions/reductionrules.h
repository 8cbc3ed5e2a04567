#pragma once
// Reductions ("减免") and discounts ("优惠") of a patient's booked, unsettled fee lines: the list,
// the amounts it offers, the checks of the two dialogs and the bookings, without any widget.
#include "foundation/text/money.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

struct TReductionLine {
    qint64 LineId = 0;  // MXID00
    qint64 DocNo = 0;   // DJH000
    QString RegNo, EntryDate, EntryTime, Operator, ItemName, Approver, Reason;
    Money Amount;     // HJJE00
    Money Cash;       // ZFJE00
    Money Reduced;    // JMJE00
    QString Mark;     // JMBZ00: "0" untouched, "1" reduced, "2" discounted; empty none
    Quantity Ratio;   // ZFBL00
    bool Untouched() const { return Mark == QLatin1String("0"); }
};

// A typed amount: a plain decimal ("12", "-3.5"), no exponent, no more than `decimals` decimals.
// nullopt for anything else.
std::optional<Money> ParseTypedAmount(const QString& text, int decimals = 2);

// The amount a percentage (1 to 100) takes off a line: ratio x amount in fen, a bias of 0.00499
// and the nearest whole fen, so 50 % of 0.01 is 0.01.
Money RatioReduction(int percent, Money lineAmount);

class TFeeReductionList {
public:
    enum Found { Listed, BlankCard, NoPatient, NoLines };
    QString Mode;  // "减免" or "优惠"
    qint64 PatientId = 0;
    QMap<QString, QString> Patient;  // the patient panel's fields by column
    QList<TReductionLine> Lines;

    // Finds the valid card's holder (not fee class 3 in "减免") and lists the lines.
    Found Load(const QString& cardNo);
    // The same patient's lines anew.
    void Reload();
    Money OpenAmount() const;
    Money ReducibleAmount() const;
    // The messages of Load's refusals (empty for Listed).
    QString FoundMessage(Found f) const;
};

// The plan of one per-item run: the lines to reduce and what each takes off.
struct TReductionPlan {
    QList<TReductionLine> Lines;
    QList<Money> Amounts;
};

struct TReductionCheck {
    bool Ok = true;
    QString Title;    // "操作失败" for a detail message; empty for a box
    QString Caption;  // the box's caption
    QString Message, Detail;
    enum Focus { None, AmountEdit, ApproverEdit } FocusOn = None;
};

struct TPerItemEntry {
    QString AmountText;  // 本次免收
    bool ByRatio = false;
    int Percent = 100;
    QString ModeCode;    // "1" or "2"
    QString Approver;
    Money ReducibleAmount;
};

// The approver of a reduction proper: a member of staff on duty, by name.
bool IsStaffName(const QString& name);

// The per-item dialog's OK checks 2 to 7 and the approver, on every line to reduce: each line's
// reductions stay within its amount and the lines' cash shares within ReducibleAmount. The plan
// gets the amount of each line.
TReductionCheck CheckPerItemEntry(const TPerItemEntry& e, const QList<TReductionLine>& lines, TReductionPlan& plan);

struct TReductionOutcome {
    qint64 LineId = 0;
    QString State;  // "done", "refused", "error"
    QString Message, Detail;
};

// One call of the array entry for the whole run, committed at its end (a failed line undoes only
// itself); a failure of the call itself is rolled back and thrown on.
QList<TReductionOutcome> BookReductions(const TReductionPlan& plan, const QString& approver, const QString& reason,
                                        const QDate& approvalDate, const QString& modeCode);

struct TByTotalEntry {
    qint64 LineId = 0;
    QString AmountText;  // 实际减免
    Money Reducible;     // 可减免总额
    QString ModeCode;
    QString Approver, Reason;
};
// The by-total dialog's OK checks after the card (line, number, ceiling, approver); the earlier
// approval time is the caller's question.
TReductionCheck CheckByTotalEntry(const TByTotalEntry& e, Money& amount);
// SP_SF_FYXX00_XMZJE0 in a unit of its own: committed, or rolled back before the caller shows the
// message. Empty on success, else the message and detail.
TReductionCheck BookTotalReduction(const TByTotalEntry& e, Money amount, const QDateTime& approvedAt);
// Whether "项目总额减免费" exists.
bool HasTotalReductionItem();
