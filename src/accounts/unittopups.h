#pragma once
// "特约单位就诊卡充值": the members of one contract unit with their yearly fees, yearly top-ups
// and transfer balance; a top-up of one amount for the selected members, the void of their
// remaining balances (one server call and one unit per batch), and taking members off or out of
// the unit. The window (unittopupwindow.h) only shows what this class reads and decides.
#include "foundation/text/money.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TUnitMember {
    bool selected = false;
    QString card, name, birthDate, unitName;
    Money topUps, fees, balance;
    qint64 patientId = 0;
    int unitId = 0;
};

struct TUnitChoice {
    int unitId = 0;
    QString code, name;
    QString caption() const { return QLatin1Char('(') + code + QLatin1Char(')') + name; }
};

struct TUnitFilter {
    int unitId = 0;
    QString year, fromBirthYear, toBirthYear, card, name;
};

struct TUnitHistoryRow {
    QString card, name, time;
    Money amount;
};

// One member the server left out of a batch: its message and detail.
struct TUnitBookingFailure {
    qint64 patientId = 0;
    QString name, message, detail;
};

struct TUnitBatchOutcome {
    bool done = false;  // the batch was committed (possibly with members left out)
    int booked = 0, skipped = 0;
    QString refusal, refusalDetail;  // the whole batch refused, nothing written
    QString dbError;                 // the call failed and was rolled back
    QList<TUnitBookingFailure> failures;
};

// The birth-year check of the list's range: empty when fine. `second` picks the "!" text.
QString UnitBirthYearError(const QString& text, bool second);
// Whether the year edit (four characters) stands for the current year; enables 充值 and 余额作废.
bool UnitYearIsCurrent(const QString& yearText, const QString& currentYear);
// The amount typed for a top-up: a number (what enables 充值), and whether it is an amount a
// booking can take (at most two decimals, below 100 000 000); the message otherwise.
bool UnitAmountIsNumber(const QString& text);
QString UnitAmountError(const QString& text, Money& amount);
// Whether the operator's staff codes allow the action buttons at the restricted site.
bool UnitActionsAllowed(bool restrictedSite, const QString& staffCodes);

class TUnitTopUps {
public:
    // True at the restricted site: the system parameter SF_DWJKXZZD names the hospital the database
    // serves. The server decides it the same way for the batch, so the desk's view cannot widen it.
    // There, an operator without the staff code "5" books only negative amounts and sees none of
    // the action buttons.
    static bool RestrictedSite();
    // The session operator's staff codes (BM_YGBM00.YGXZ00).
    static QString OperatorStaffCodes();

    // The units in use, ordered by code.
    QList<TUnitChoice> Units();
    // Reads the members of the filter's unit; false (and a message box shown) on a database error.
    bool List(const TUnitFilter& filter);
    QList<TUnitMember>& Members() { return members_; }
    const QList<TUnitMember>& Members() const { return members_; }
    QList<qint64> SelectedIds() const;

    // A top-up of `amount` ("1" kind void: the remaining balances) for the selected members, one
    // server call committed as one unit; members the server left out come back as failures.
    TUnitBatchOutcome TopUp(int unitId, const Money& amount);
    TUnitBatchOutcome VoidBalances(int unitId);
    // Member changes, committed at once; false after a rollback.
    bool SetInvalid(const QList<qint64>& ids);
    bool MoveOut(const QList<qint64>& ids);

    // The detail panel: the patient by card (it wins over a name) or by name, then the unit
    // bookings of that year. Empty message when found; the message otherwise.
    QString History(const QString& year, const QString& card, const QString& name, QList<TUnitHistoryRow>& rows);

private:
    TUnitBatchOutcome batch(const QString& kind, int unitId, const Money& amount);
    bool updateMembers(const QString& sql, const QList<qint64>& ids);
    QList<TUnitMember> members_;
};
