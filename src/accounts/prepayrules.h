#pragma once
// The rules of the prepayment deposit and refund window without its widgets: the amount as typed,
// the checks before money moves, the e-wallet and bank-card refund limits, the save (one server
// entry that re-checks on the locked account, the e-wallet debit with its pending record, the
// commit or, inside an opener's unit, a savepoint) and the receipt.
#include "foundation/text/money.h"

#include <QString>
#include <optional>

// What the window keeps and what its fields hold when OK is pressed.
struct TPrepayWindowValues {
    qint64 PatientId = 0;
    int FeeCategory = 0;
    QString ModeFlag = QStringLiteral("0");  // "0" deposit, "1" refund
    QString AccountState;                    // SFDJ00; "9" or empty: no account yet
    Money Reserve;                           // tyje01
    QString SocialCardFlag = QStringLiteral("0");  // YBSBK0
    QString AccountCardNo;                   // ICKH00 of VW_SF_BRZHXX
    QString Purpose;
    qint64 EWalletRecordNo = 0;
    Money EWalletAmount;                     // from the opener
    QString CardDepositIncluded = QStringLiteral("0");
    int CardDepositRequired = 0;
    Money CardDepositValue;
    // field texts
    QString Category, Method, Amount, Bank, PayingUnit, ChequeNo, Alarm, Stop, Arrears;
    QString CashBalance, TransferBalance, ReceiptNo, CardNo, EWalletBalance, PendingPrescriptions;
    QString PatientName, RecordNo, IdNumber, Sex, BirthDate;

    bool refund() const { return ModeFlag == QLatin1String("1"); }
};

// The amount as the save takes it: plain decimal text, at most twelve digits before the point and
// two after it; nullopt for anything else ("1e3", "-5", full-width digits, "1,000.00", "0.001").
std::optional<Money> ParsePrepayAmount(const QString& text);

// Where the window puts the focus after a refusal.
enum class PrepayFocus { None, Amount, Method, ChequeNo, RecordNo, Ok };

struct TPrepaySaveResult {
    bool committed = false;   // a movement was posted and committed (the window closes with OK)
    PrepayFocus focus = PrepayFocus::Amount;
    bool enableOk = true;
    qint64 movementNo = 0;
    QString receiptNo;        // the number the server took from the book
    Money posted;
    bool receiptPrinted = false;
};

// btnOKClick's checks before the save (module right, e-wallet method, card, limits, insured
// top-up); false with the focus to set when one refuses.
bool CheckBeforeSave(const TPrepayWindowValues& v, PrepayFocus& focus, bool& enableOk);
// The save and its receipt.
TPrepaySaveResult SaveMovement(TPrepayWindowValues& v);

// The site of the unbilled-prescription follow-up after OK: a hospital id compared with
// LoginSession.HospitalId; empty matches no hospital.
extern QString SitePrescriptionFollowUp;
// The window class the follow-up opens in mode "收费登记".
inline constexpr const char* kPrepayFollowUpWindow = "TfrmMZSF_FYXX00_Search";
// After the save, whatever it did: at that site, with unbilled prescriptions shown and the fee
// search at hand, asks whether to go on to their charge; true when the cashier says Yes.
bool AskPrescriptionFollowUp(const TPrepayWindowValues& v);

// SF_DZQBTKFS other than "0": the e-wallet refunds are capped by what the patient paid in by it.
bool EWalletRefundLimitsOn();
// The e-wallet total paid in (SF_DZQBTKFS not "0"): the patient's e-wallet movements.
Money EWalletPaidIn(qint64 patientId);
// The most recent e-wallet (code 18) or bank-card (code 8) payments' part of the total:
// "other|special".
QString SplitBalanceBySpecialMethod(Money total, qint64 patientId, int methodCode);
QString SplitBalanceByEWallet(Money total, qint64 patientId);
QString SplitBalanceByBankCard(Money total, qint64 patientId);
bool CheckEWalletRefund(const TPrepayWindowValues& v, Money& paidIn);
bool CheckBankCardRefund(const TPrepayWindowValues& v);
// Card holder data of the e-wallet card (kind 0, 1 or 2); false when the card refused and `report`.
struct TWalletHolder {
    QString info, name, sex, birthDate, idType, idNumber, bankCardNo, socialCardNo;
    qint64 balanceBefore = 0;
};
bool ReadWalletCard(int kind, bool report, TWalletHolder& holder, QString& balanceText);
