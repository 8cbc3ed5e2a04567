#pragma once
// Payments from the e-wallet of the social-security card. The card library takes and gives whole
// fen; the windows work in yuan. Each payment leaves the journal Dzqbrz.ini in the e-wallet folder
// (Login.INI [DZQBJK] DIR) until its caller has committed, so that money taken from the card but
// not booked in the database is found again before the next charge (RecoverEWalletTopUp).
#include "foundation/text/money.h"
#include "platform/ickdll/ickdll.h"

#include <QString>

// The values of one wallet payment as the journal holds them, amounts in fen.
struct EWalletPayment {
    QString patientId, name, sex, birthDate, cardNo;
    QString walletAccount, idNumber, socialCardNo;
    QString idType, bankCardNo;  // the card holder's, of a refund; a deposit logs none
    qint64 amountFen = 0;
    qint64 balanceAfter = 0;
    QString date, time;  // server "YYYYMMDD", "HH24MISS"
    QString tradeText, counter, tradeRecord;
    QString operatorNo, operatorName, documentNo, terminalNo;
    // Written before the card is asked to pay: the balance the card had, and the mark that the
    // payment's outcome is not known yet. A journal without the mark is a payment the card made.
    qint64 balanceBefore = -1;
    bool outcomeUnknown = false;
};

// The journal's file name and its folder's dated copies sub-folder.
QString EWalletJournalName();
QString EWalletJournalPath();  // in LoginIniSettings.EWalletLogDir

// Whose unit a failed payment ends: its own caller's (rolled back here), or the caller's part of an
// opener's unit, which the caller undoes to its own savepoint, leaving the opener's work alone.
enum class EWalletUnit { Own, Caller };

// Mode "0" takes the amount (yuan) from the wallet of the patient's card for the caller's document,
// logs it in SF_DZQBLS on the open transaction and answers true; the caller commits and then calls
// DeleteEWalletLog. False after a refusal or failure, with the transaction rolled back (EWalletUnit::
// Caller: left to the caller; a failed insert has undone only itself). Any other mode answers true
// at once. An amount with a fraction of a fen throws std::invalid_argument before the card is touched.
bool PayFromEWallet(const QString& mode, double patientId, double documentNo, Money amount,
                    EWalletUnit unit = EWalletUnit::Own);
// The wallet's balance in yuan; false (and 0) when the card did not answer.
bool GetEWalletBalance(Money& balance);

// Writes the journal and its dated copy in DZQB_LOG; failures to write are ignored.
void WriteEWalletLog(const QString& folder, const EWalletPayment& p);
// Reads a journal; false when the file is missing or its section holds no payment.
bool ReadEWalletLog(const QString& path, EWalletPayment& p);
// Deletes the journal when present; always true.
bool DeleteEWalletLog();

// The e-wallet day file "DZQB" + date + ".txt" in `folder`: appends the six-line record of a payment
// (operation "0") or refund ("1") with result "0" (submitted) or "1" (failed). A payment's record
// is also written alone to its pending file, which the caller deletes after its commit; the
// pending file's path is returned (empty for a refund).
QString WriteWalletDayFile(const QString& folder, const QString& operation, const QString& result,
                           const EWalletPayment& p, const QString& accountCategory);

// The card library's e-wallet calls (-1 when the library file is missing).
int GetWalletCardInfo(const QString& hospitalId, int infoKind, QString& text, int& value);
int PayByWalletCard(const QString& hospitalId, int amountFen, const QString& timeStamp, IckPurchaseResult& out);

// Asks the card to pay p.amountFen; a success fills p with the card's reply. On a refusal
// `untouched` tells that the card kept the money (the library is missing, or its balance still
// equals p.balanceBefore); otherwise the outcome is not known.
int PurchaseFromWallet(EWalletPayment& p, const QString& timeStamp, bool& untouched);

// Inserts the SF_DZQBLS row of a payment on the open transaction (values bound).
void InsertEWalletRow(const EWalletPayment& p, const QString& accountCategory = QStringLiteral("门诊预交金"));
// Yuan as the boxes show them: 7300 fen is "73", 2050 fen "20.5".
QString EWalletYuanText(Money amount);

// The amount in whole fen; throws std::invalid_argument for a fraction of a fen.
qint64 EWalletFen(Money amount);

// The card library's error as the windows show it: code ":" the library's text, caption "提示".
void ShowWalletCardError(int code);

// The pending record of a debit for a payment document, on the short connection (SF_DZQBDJ).
enum class EWalletPendingState {
    New,       // none was there: written now as sent, answer unknown
    Debited,   // the card paid this document before: `p` now holds its reply, pay nothing again
    Unknown,   // sent before and never answered: for the e-wallet recovery
    Mismatch,  // debited before for another amount, card or patient
};
// Keyed by p.documentNo; p.patientId, p.cardNo and p.amountFen identify the debit. `journalFile`
// is the per-payment file of a debit found. Database errors propagate.
EWalletPendingState BeginEWalletDebit(EWalletPayment& p, QString& journalFile);
// The card's reply (state debited), the refusal (the card took nothing: the record goes), the
// commit of the booking (closed).
void RecordEWalletDebit(const EWalletPayment& p, const QString& journalFile);
void DropEWalletDebit(const QString& documentNo);
void CloseEWalletDebit(const QString& documentNo);

// The e-wallet debit of a deposit document inside its caller's unit: the pending record on the
// short connection before the card is asked, the card's reply on it, the day file with the
// document's pending file (returned), and the SF_DZQBLS row. `p` holds the patient, card, document,
// amount, time stamp and operator. False when the card refused or its outcome is unknown (the pending
// record then stays for the recovery), shown; the caller undoes its unit.
bool DebitWalletForDeposit(EWalletPayment& p, const QString& accountCategory, QString& pendingFile);
