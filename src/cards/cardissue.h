#pragma once
// The rules of the card issue window: what the clerk typed (CardIssueEntry), the checks before a
// save, record numbers, age and birth date, and the save itself as one unit of work.
#include "foundation/text/money.h"

#include <QDate>
#include <QStringList>
#include <QString>
#include <functional>

// How a card-issue window's save differs from the ordinary window's.
struct CardIssueVariant {
    // The card fees settled in cash at once (the identity-card reader's window): the procedure
    // books a settlement and its receipt, no prepayment account is opened.
    bool settleFeesInCash = false;
    QString errorTitle = QStringLiteral("非法操作");
    QString errorText = QStringLiteral("病人首页登记出现未知的错误,请稍侯再试!");
    // Written inside the save's unit after the patient, before its COMMIT (the health card's journal
    // row marked saved with its patient, the citizen card's submission mark); a database error there
    // rolls the whole unit back.
    std::function<void(qint64 patientId)> alsoInUnit;
};

// The fields of the window as texts, the way the save sends them.
struct CardIssueEntry {
    CardIssueVariant variant;
    QString certNo;                           // edGFZH00, the public-medical certificate number
    QString priority;                         // CheckBox_YX "1"/"0"; empty: not sent
    QString cardNo, password;                 // edICKH00, edKL0000
    QString caseNo, recordNo, name, sex, bloodType;
    QDate birthDate;
    QString ageYears, ageMonths;
    QString marital, occupation, nation, country, idType, idNo;
    QString feeClass, feeClassCode;           // name, FBBH00
    QString region, phone, province, city, town, village, postcode;
    QString unitId, unitName;
    QString relation, contactName, contactAddress, contactPhone;
    QString workStatus, health, visitKind;
    QString accountCategory;
    QString payKind = QStringLiteral("现金");  // "现金", "转账", "银行卡", "电子钱包"
    QString amountText;
    QString alarmLimit, stopLimit, allowedArrears;
    QString chequeNo, bank, payerUnit;
    QString receiptNo;                        // edYJJPJH: a hint, the server takes the book's number
    QString insuranceCardNo, insuredNo, insuranceClass;
    QString insuredFlag = QStringLiteral("N");
    bool recordBookFee = false, preferential = false, specialDisease = false;
    QString otherAttribute;
    QString insuredExtras[6];                 // bjjbie, xzqh00, grsfen, grsfmc, sfblwt, card16
    int staffNo = -1;
    bool blacklist = false;                   // CBHMDBR shown and checked
    bool selfPayInsuredMark = false;          // an other-region card registered as a non-insured patient
    // Card choice and patient kind, as the window shows them.
    bool newCardShown = true, newCardChecked = true, insuranceCardAsVisitCard = false;
    bool insuredKind = false;
    QString walletBalance;                    // edDZQBYE, yuan; empty: not read yet
};

// A check that failed: the message, its caption and the object name of the field to focus.
struct CardIssueProblem {
    QString message;
    QString caption = QStringLiteral("提示");
    QString focus;
    bool failed() const { return !message.isEmpty(); }
};

// The 56 nations of the card issue windows' nation lists, "汉族" first.
const QStringList& NationNames();
// The 26 occupations of their occupation lists, "干部" first.
const QStringList& OccupationNames();

// The deposit amount typed: plain decimal text (ASCII digits, one optional point), blank is 0.
enum class AmountReading { Ok, NotANumber, Illegal };
AmountReading ReadDepositAmount(const QString& text, Money& amount);

// What the checks need besides the entry.
struct CardIssueCheckContext {
    QStringList feeClasses, accountCategories;
    QDate referenceDate;                       // the birth date set at opening
    bool siteAltIssueRules = false;           // the hospital of SiteAltIssueRules
    bool siteGuardianAge14 = false;
    bool regionRequired = false;              // SF_SFMRDYFW "Y"
    std::function<QString()> missingRequired;  // FindMissingRequiredFields; empty list: none
    std::function<bool(const QString&)> regionInDictionary;
    std::function<bool(QString&)> fetchWalletBalance;  // ShowWalletBalance with message
    // How a window's checks differ from the ordinary window's.
    // False: an age that is no number, an untouched birth date and the site's age 0 all pass (check 4;
    // the health card).
    bool ageRequired = true;
    // The SF_BRJKSFYXXDZ values the address detail rule (check 8) applies to; none: no rule (the
    // health card; the citizen card has only "YN").
    QStringList addressRules = {QStringLiteral("Y"), QStringLiteral("YN"), QStringLiteral("YNN")};
    // The guardian rule's message (check 9); empty: no rule (the health card).
    QString guardianMessage = QStringLiteral("请在‘家长或联系人’框里输入家长姓名!");
    // False: check 14 asks only the record-book fee's deposit, whatever the deposit parameters say
    // (the health and citizen cards).
    bool depositRulesByParameters = true;
};

// The confirm checks 2 to 14, in their order; the first that fails. Fills the defaults the checks
// set (an empty ID type, receipt number, limits and amount) into the entry.
CardIssueProblem CheckCardIssueEntry(CardIssueEntry& e, const CardIssueCheckContext& ctx);

// Years and months of an age from a birth date on `today`.
void AgeFromBirthDate(const QDate& birth, const QDate& today, int& years, int& months);
// The birth date of an age typed in years and months, keeping the day of `birth` (28 where the
// month is shorter).
QDate BirthDateFromAge(int years, int months, const QDate& birth, const QDate& today);

// A new record number: "*" + the next record sequence, or with SF_MZJKSZDSCDBLHSFMNYGDL holding a
// "Y" the yearly form "*" + two year digits + n digits (`yearlyBySetting` false: never the yearly
// form). Taken and committed on the short connection: a number is never given twice, one left
// unused is only skipped. Errors propagate.
QString NewRecordNumber(bool yearlyBySetting = true);
// True when a patient already has that record number (as stored: trimmed).
bool RecordNumberExists(const QString& recordNo);

// The steps of the save that belong to other parts of the system (tests replace them).
struct CardIssueHooks {
    // Prints the prepayment receipt (kind text, name, record no, amount, unit, bank, cheque,
    // document no, receipt no, balance, deposit, with-card flag).
    std::function<void(const QStringList& fields)> printPrepayReceipt;
    std::function<void(const QString& recordNo)> printRecordFrontPage;
    std::function<void(const QStringList& fields)> printRecordBooklet;
    // Zero the card-deposit amount the receipt printing subtracts.
    std::function<void()> resetCardDepositAmount;
    // The VIP fee-class right: false ends the confirm (the check shows its own message).
    std::function<bool(const QString& feeClassCode, const QString& module)> checkVipModuleRight;
    // Told after each step of the save ("patient", "marks", "debit", "commit"); tests stop there.
    std::function<void(const QString& step)> stepDone;
};
CardIssueHooks& CardIssueServices();

// The current number of the operator's prepayment receipt book (type 7) in use, "0" without one:
// shown only; the save takes the number on the server.
QString CurrentPrepayReceiptNo();

// The prepayment receipt of a deposit just committed, through the receipt hook: the card's deposit
// and the account balance are read for a card number other than "0". A failure is shown with
// `failureText` (caption "系统提示").
struct IssueReceipt {
    QString payKind, name, recordNo, amount, unit, bank, chequeNo, documentNo, receiptNo, cardNo;
};
void PrintIssueReceipt(const IssueReceipt& r, const QString& failureText);

// The outcome of a save.
struct CardIssueResult {
    bool saved = false;
    qint64 patientId = 0;
    qint64 documentNo = 0;       // PrepayDocumentNo
    qint64 settlementNo = 0;     // the cash settlement of the card fees (CardIssueVariant)
    QString receiptNo;           // the receipt number the server took
    QString message, detail;     // a refusal as shown
};

// The insurance card in stock as visit card (variant B): done inside the save's unit.
struct StockRequest {
    bool wanted = false;
    QString innerNo, cardNo, kind, faceNo;
    QString operation = QStringLiteral("8");  // P_YWCZ00: "8" an insurance card, "9"/"B" a health card
    QString feeCode = QStringLiteral("0");    // P_SFDM00
};

// True when IC_YHXX00 holds the card in stock as blank already (its rows' lowest state "0"): the
// clerk is asked whether to go on; otherwise the save's unit stocks it.
bool CardInStockAsBlank(const QString& cardNo);

// The insurance card read in the hospital reader (insurance card kinds) and checked against the
// stock: a card in stock already is asked about; otherwise it is stocked (operation "8") at once in
// a unit of its own (`atOnce`) or left to the save's unit through `stock` (its face number the
// insurance card number, else the inner number). `stock.cardNo` holds the card read. False: the
// read failed (shown), the clerk said No or the stocking was refused (shown).
bool ReadInsuranceCardForStock(bool atOnce, const QString& insuranceCardNo, StockRequest& stock);

// The save: (stock,) patient, card, account, deposit, marks and the e-wallet record in one unit and
// one COMMIT; the e-wallet debit has its pending record on the short connection before the card is
// asked and is closed after the commit. On any failure the unit is rolled back and the window
// keeps its data. Shows its own messages.
CardIssueResult SaveCardIssue(const CardIssueEntry& e, const StockRequest& stock);

// E-wallet debits of card issues whose save never finished: a debit whose deposit was committed is
// closed; one without a saved deposit is never credited by itself: it is listed (document, card,
// amount) for a refund or a booking by hand, and shown when `show` is set. Database errors propagate.
QStringList RecoverCardIssueDebits(bool show);

// Hospitals at which site rules of the card issue apply (site configuration; empty: nowhere).
extern QString SiteAltIssueRules;         // compared with LoginSession.HospitalId
extern QStringList SiteGuardianAge14;     // compared with SiteHospitalId
extern QString SiteCardReadFirst;         // compared with LoginSession.HospitalId

// The fields of an other-region social-security card text: "#"-separated, counted from 0, a field
// taken only when a "#" follows it.
struct OtherRegionCard {
    QString insuranceCardNo, idNo, name, sex, employer, contactAddress, contactPhone;
    QDate birthDate;  // invalid when the field is missing or malformed
};
OtherRegionCard ParseOtherRegionCard(const QString& text);

// The operator's card-issue rights: module 4TSBZ (special disease) and 4BLBF (the record-book fee
// always charged; not for staff of kind 5).
void ReadCardIssueRights(bool& specialDisease, bool& recordBookFeeLocked);

// The default address of levels 1 to 4 (BM_BRXXZD, SFMRZ0 '0'): name and id, id "0" without a row.
struct AddressLevelDefault {
    QString name, id = QStringLiteral("0");
    bool found = false;
};
QList<AddressLevelDefault> DefaultAddressLevels();

// The record documents after a save, when SF_MZBLH0 is "1": the template, the front-page sheet or
// the front page (both only with `boxRule`, the window's print or record-book box), else the
// record booklet. Without `frontPageFormat` (the health card) the format "2" is the booklet's too.
void PrintIssueRecordDocuments(const CardIssueEntry& e, bool boxRule, bool frontPageFormat = true);
