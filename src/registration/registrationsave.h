#pragma once
// Saving registrations: what F4 works on between its checks, the batch and the steps after it,
// and the rules of the save that need no widgets.
#include "foundation/text/money.h"
#include "registration/registrationrules.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Site codes of the save (a hospital id, or the slip kind for SiteRegInvoice); empty: off.
extern QString SiteNoBookletSpecial;  // special registration may not charge the booklet alone
extern QString SiteAddressMin6;       // other patients need a home address of six characters
extern QString SiteRegInvoice;        // the slip kind whose other-patient registrations print an invoice

// One registration of a batch that was saved and committed.
struct TSavedRegistration {
    QString registrationNo;
    qint64 settlementNo = 0;
    qint64 paymentDocNo = 0;
    Money selfPay;
};

// The save's working values of one registration window.
struct TRegistrationSave {
    QString RegistrationSaved = QStringLiteral("0");
    QString SavedPatientName, SavedCategoryName, SavedFeeText;
    QString LastPatientName, LastDepartmentName;
    // "0" followed by "," and the number of every registration of the batch that was committed.
    QString BatchRegistrationNos = QStringLiteral("0");
    QString LastRegistrationNo;
    qint64 SettlementNo = 0;
    qint64 SelfPayDocNo = 0;
    QString FirstVisitCodeCard, FirstVisitCodeOther;
    QString InsuranceRegSerial = QStringLiteral("0");
    Money AccountPay, FundPay, SelfPay;
    Money InsuranceAccountBalance;
    QString PrintInvoiceAfterSave = QStringLiteral("0");
    QString InsuredCategoryOther;
    qint64 InsuranceChargeId = 0;
    QString InsuredChargeDepartment, InsuranceDocSerial, RegSpecialDiseaseCode;
    QString RequestItemCount = QStringLiteral("0"), RequestItemAmount = QStringLiteral("0");
    Money SupplementFundPay;
    QStringList RequestLines;
    // The appointment take-over flag as it was when this window opened.
    QString TakeOverFlag = AppointmentTakeOverFlag;
    // The batch: its count, the unit being saved (0 the first) and what was committed.
    int Count = 1;
    int Unit = 0;
    QList<TSavedRegistration> Saved;
    // Money of the batch: the first unit's fee and that of each further one (without the booklet
    // and the card, which only the first registration charges).
    Money FirstFee, FurtherFee;
    bool Running = false;
    // One registration's e-wallet: the wallet's balance W, the account's balance before, and
    // whether the stop limit is lowered by W at the moment.
    Money WalletW, WalletP0;
    qint64 WalletPatientId = 0;
    bool WalletAdjusted = false;
    // The insured charge committed the registration itself; the request goes to the rural folder.
    bool InsuredCommitted = false;
    // The pending row of this registration's exchange with the scheme; 0 when none is open.
    qint64 RegistrationExchangeRow = 0;
    bool RequestToRural = false;
};

// The count typed in "挂号次数": a whole number 1 to 9; 0 when the text is no such number.
int RegistrationCountFromText(const QString& text);

// The fee of each registration of a batch: the first carries the booklet and the card, the
// others not.
struct TBatchFees {
    Money first, further;
};
TBatchFees SplitBatchFees(Money tabFee, Money booklet, bool bookletCharged, Money card, bool cardCharged);

// The numbers of BatchRegistrationNos in order, without blanks and "0".
QStringList BatchNumbers(const QString& batchRegistrationNos);

// The birth date of an insured patient from the reply (its own date, else the person id checked
// against the age, else the age) as "YYYY.MM.DD"; `today` the server's date.
QString InsuredBirthDate(const QString& csrq00, const QString& id0000, const QString& age, const QDate& today);

// A reply amount: blank is 0; false for text that is no number.
bool ParseReplyAmount(const QString& text, Money& out);

// The result popup's fee: the fee of one registration, for a batch followed by the sum of what
// the committed registrations charged.
QString ResultPopupFeeText(const QString& feeText, int count, Money total);

// What one saved registration charged, from its fee document: the total and the slip's fee list
// "name:0.00元;" per invoice item (per charge item with `namesByItem`).
struct TRegistrationCharge {
    Money total;
    QString list;
};
TRegistrationCharge ReadRegistrationCharge(const QString& registrationNo, bool namesByItem);

// Test seam: runs in place of the save's "Commit" when set.
extern std::function<void()> RegistrationCommitHook;
// The save's "Commit" (or the seam).
void RegistrationCommitUnit();
