#pragma once
// The rules of the two account maintenance windows without their widgets: finding the patient and
// his outpatient accounts, the card gate, the account's load, and the save of an edit, a clearing
// or a card return. A save is one unit: the server entry SP_SF_MZBRZH_EDIT00 (state and limits,
// and for a close-out the refunds from the locked balances), a citizen card's new number, then
// the commit; any refusal rolls the whole unit back. Receipts print after the commit.
#include "foundation/text/money.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class AccountOp { Edit, Clear, ReturnCard };

struct TAccountParameters {
    QString SF_ZHWHQX = QStringLiteral("0"), SF_FYJSQZGNSFQY = QStringLiteral("Y"), SF_MZBRZHWHTKMM = QStringLiteral("N"),
            SF_SFKYQZTKCZ = QStringLiteral("N"), SF_SFYXTZZJE = QStringLiteral("Y"), SF_PJHSC0, SF_YJJPJ0 = QStringLiteral("N");
};
TAccountParameters LoadAccountParameters();

// The site whose public-medical patients' account state is kept by the public-medical system (a
// hospital id compared with LoginSession.HospitalId; empty matches none).
extern QString SitePublicMedicalStateLock;

// Whether the login id is a whole entry of the comma list SF_ZHWHQX ("0": everybody).
bool MayEditAccountLimits(const QString& list, const QString& loginId);
// A limit as typed: blank is 0; otherwise digits with at most two decimals. The message, or empty.
QString AccountLimitError(const QString& text, Money& value);

struct TAccountSaveOutcome {
    bool committed = false;
    Money cashRefund, transferRefund;
    qint64 cashMovement = 0, transferMovement = 0;
    QString cashReceipt, transferReceipt, receiptHint;
    QString citizenCardNewNo;
};

class TAccountMaintenance {
public:
    // clearingWindow: the clearing and card-return window (no edit, account password always
    // checked, no held amount, no public-medical lock, the recent check's variant).
    explicit TAccountMaintenance(bool clearingWindow, TAccountParameters P = LoadAccountParameters());

    // What the operator typed.
    QString CardNo, Password, RecordNo;

    // The patient found.
    qint64 PatientId = 0;
    int FeeCategory = 0;
    QString Name, Sex, BirthDate, FeeName, PatientRecordNo, IdType, IdNo, HomePhone, ContactPhone;
    QStringList CategoryNames;
    QList<int> CategoryIds;
    bool CloseOutAllowed = true;  // the card gate: false once it failed, until the window closes

    // The account shown.
    int CategoryId = 0;
    QString StoredState;
    Money Cash, Transfer, Alarm, Stop, AllowedArrears;
    bool AccountShown = false;

    // Finds the patient and his outpatient accounts and loads the first; false (box shown) when
    // none. The card gate closes clearing and card return for a valid card found without its
    // number or with a wrong password.
    bool Query();
    // The account of the category named; false (box shown) when the password does not open it.
    bool LoadAccount(const QString& categoryName);
    static QString StateText(const QString& code);

    // The save: the operation, the texts of the category, state and limit fields, the receipt
    // number field. Boxes shown; committed only when everything went through.
    TAccountSaveOutcome Save(AccountOp op, const QString& categoryText, const QString& stateText, const QString& alarmText,
                             const QString& stopText, const QString& receiptText);
    // The refund receipt number the operator's book shows ("0" without numbering or book).
    QString RefundReceiptNo() const;
    const TAccountParameters& Parameters() const { return P_; }

private:
    bool passwordOpens() const;
    bool citizenCardNumber(QString& newNo);
    bool clearingWindow_;
    TAccountParameters P_;
    QString validCardNo_;
};
