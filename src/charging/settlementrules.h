#pragma once
// The rules of the account settlement window without its widgets: finding the account, the fee
// set the server defines (kv_sf_fee_set) as totals, invoice items and lines, the settle button's
// checks and the settlement itself, one unit of work from the e-wallet credit asked for on entry
// to the refunds of a clearing or card return, committed once; then the invoice and the receipts.
#include "foundation/text/money.h"
#include "insurance/exchangestate.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Process-wide values the settlement sets (the invoice printers read the first; the fee desk shares
// the special disease of the current insured charge).
extern QString PrintFormalInvoiceFlag;  // "Y"/"N"
extern QString CurrentSpecialDisease;
extern QString VisitDiseaseCode;

// Site settings of the settlement, off unless a site switches them on.
struct TSettlementSites {
    bool ChecksOrdersOnPlainSettlement = false;    // the pending-items check holds for 结算留账 too
    bool OmitsInvoiceSerialForMedicalAid = false;  // fee class 22 settles with invoice serial "0"
    bool AddsItem20006ToSelfPay = false;           // insurance class "3": item 20006 is paid by the patient
};
extern TSettlementSites SettlementSites;

// The three modes and what the server is told (AS_CZBZ00).
enum class SettleMode { Keep, Clear, ReturnCard };
QString SettleModeFlag(SettleMode mode);  // "0", "2", "1"
QString SettleModeName(SettleMode mode);  // "费用结算", "结算清账", "清账退卡"

// The parameters the window and its checks read, with their defaults.
struct TSettlementParameters {
    QString SF_FYJSMR0 = QStringLiteral("0"), SF_FYJSQZGNSFQY = QStringLiteral("Y"), SF_ZFJSSFYXQZHTK,
            SF_YBJSSFYXQZHTK, SF_PJHSC0, SF_MZJSSFKYCZTYDW = QStringLiteral("N"), SF_MZJSTSNY = QStringLiteral("Y"),
            SF_YBSFAGHDJS, SF_PTBRSFAGHHJS, SF_JZBRDTFPXZZS = QStringLiteral("0"), SF_SFKYQZTKCZ = QStringLiteral("N"),
            YF_MZCFBLTS, YJ_XMYXTS, SF_SFDYJSD = QStringLiteral("N"), MZSF_SFTSDYZSFP = QStringLiteral("N"),
            SF_SFDYYJJTK = QStringLiteral("Y"), SF_FYJSSFTSDYJ = QStringLiteral("Y"), SF_FYJSWSFTSWJSFY = QStringLiteral("N"),
            SF_YJJPJ0 = QStringLiteral("N"), SF_SFDYQD = QStringLiteral("N"), SF_BNGHYY_FYJSTS, XT_BRBYKFB = QStringLiteral("0"),
            SF_CKBRABLHJS = QStringLiteral("0"), SF_YBBRFYDJKYJE_PT = QStringLiteral("0"),
            SF_KP_MZFPDYPLBH,
            SF_KP_FPZRDYMS = QStringLiteral("1"), JK_MZZYSFXZSCXX = QStringLiteral("N"), SF_SFPDYB_CF0000,
            SF_YBBRJSSFTSDTJSFY, SF_YBJSSAZTSBZ = QStringLiteral("Y"), SF_FYJSSFXXZTSBZ = QStringLiteral("Y"),
            SF_TSBZ_SFZJSBTSBZFY = QStringLiteral("N"), SF_SFTSWF, SF_SFFYGZTS = QStringLiteral("N");
};
TSettlementParameters LoadSettlementParameters();

// What the window holds between its loads and the settle button.
struct TSettlementWindowState {
    qint64 PatientId = 0;
    int AccountCategory = 1;
    int FeeCategory = 0;
    int AccountCount = 0;
    QString ChosenRegistrationNo = QStringLiteral("0");
    QString InsuredId, InsuredCardNo, InsuranceCategory, InsuranceCentreClass;
    QString CategoryCFlag = QStringLiteral("N"), RuralCoopFlag = QStringLiteral("0");  // YBBRLB "C"; the centre's SFXNH0
    QString SettleDiseaseCode, ExcludedDiseaseCode;
    QString FromCharge;
    QString ChargedPrescriptionList, ChargedOrderList;
    QString PresettleFlag = QStringLiteral("0");
    qint64 SettlementNo = 0;
    Money SettledTotal;
    // e-wallet: asked for on entry, made in the settlement's unit
    Money BalanceBeforeCharge, EWalletTopUpRequest, EWalletTopUpAmount, EWalletBalance, EWalletPayAmount;
    qint64 EWalletTopUpRecordNo = 0, EWalletPayRecordNo = 0;
    // what the fields show
    QString CardNo, RegistrationNo, RecordNo, Name, Sex, AccountName, DiseaseFilter /* edtsbz */;
    QDate FromDate, ToDate;
    Money CashBalance, TransferBalance, AllowedArrears;
    Money Total, Cash, Account, Other;  // edHJJE00, edXJJE00, edJZJE00, edGFJE00
    QString Serial;                     // edFPH000
    SettleMode Mode = SettleMode::Keep;
    bool NoInsurance = false;           // CBJSBFSYB
    bool SkipKindRefusals = false;      // CBTYBR
    bool IcCardKindChecked = false;
    bool OverLimit = false;             // chkcxzbox1
    // the insured visit and the patient's insurance data (LoadAccounts)
    QString InsuredVisitSerial = QStringLiteral("0"), VisitDeptName, VisitKindName, InsuredRegistrationNo;
    int VisitDeptNo = 0;
    QString InsuranceCentreName, InsuredCategory /* YBBRLB */, PatientState /* BRZTQK */;
    // the reply of the last pre-settlement, written with the next settlement
    bool HasPresettlement = false;
    TInsuranceExchangeState Presettlement;

    bool insured() const { return !InsuredId.trimmed().isEmpty() && InsuredId.trimmed() != QLatin1String("0"); }
};

// The disease filter as the fee set and the settle procedure take it (AS_TSBZBH).
QString FeeSetDiseaseArg(const TSettlementWindowState& s);

// One account row a card or record-number search found.
struct TSettlementAccountRow {
    qint64 PatientId = 0;
    int AccountCategory = 0;
    QString AccountName, OpenedOn;
};
// The accounts of the card's patients (and the registration's patient when one is given).
QList<TSettlementAccountRow> FindAccountsByCard(const QString& cardNo, const QString& registrationNo, int category);
// The accounts of the patients found by record and registration number among the fee classes
// searchable by record number.
QList<TSettlementAccountRow> FindAccountsByRecordNo(const QString& recordNo, const QString& registrationNo, int category,
                                                    const TSettlementParameters& P);

// Patient and account into the state (LoadAccounts steps 1-6); false when the account is gone.
bool LoadAccountInto(TSettlementWindowState& s);
// The four totals of the fee set into the state.
void LoadFeeTotals(TSettlementWindowState& s);
// The invoice-item list: first "合计" (FPXMID 0), then one row per invoice item.
struct TInvoiceItemRow {
    int FpxmId = 0;
    QString Name;
    Money Amount;
};
QList<TInvoiceItemRow> LoadInvoiceItems(const TSettlementWindowState& s);
// The fee lines of one invoice item (0: every line).
struct TFeeLineRow {
    QString Name, Unit, Price, Quantity, Date, Time, Operator, DocumentNo, RegistrationNo;
    Money Amount;
};
QList<TFeeLineRow> LoadFeeLines(const TSettlementWindowState& s, int fpxmId);
// The cash and transfer balances of the patient's outpatient account; false when he has none.
bool ReadPrepayBalance(qint64 patientId, Money& cash, Money& transfer);

// The input the settle button refuses before anything else: a registration number over 12
// characters, a from-date after the to-date, a to-date after today, a typed serial that is blank
// or not digits. The message, or empty.
QString SettlementInputError(const TSettlementWindowState& s, const TSettlementParameters& P, const QDate& today);

// The pending prescriptions and orders (the settle button's step 10): the warning and blocking
// texts. Empty texts: nothing pending.
struct TPendingTexts {
    QString Warning, Blocking;
};
TPendingTexts PendingItemTexts(qint64 patientId, const TSettlementParameters& P);
// The reaction to them: true to go on (after a question when one is due).
bool AcceptPendingItems(const TPendingTexts& t, const TSettlementParameters& P, bool clearingOrOrderSite);

// The second look at them inside the settlement (SF_SFTSWF "Y"), over every date: true to go on
// (after a question when one is due), false when refused or answered No. The orders not carried
// out are those of `registrationNo` when one is shown.
bool AcceptPendingBeforeSettling(qint64 patientId, SettleMode mode, const TSettlementParameters& P,
                                 const QString& registrationNo = QString());

// What a settlement did.
struct TSettlementOutcome {
    bool committed = false;
    qint64 settlementNo = 0;
    qint64 paymentDocumentNo = 0;  // AD_ZFDJH0, for the insured branch's SP_SF_YBJSDJ
    QString serial;
    Money cashRefund, transferRefund;
    qint64 cashRefundMovement = 0, transferRefundMovement = 0;
    QString cashRefundReceipt, transferRefundReceipt;
    Money cashBalance, transferBalance;
    QString citizenCardNewNo;  // a returned citizen card's new number
    // the insured branch
    bool insured = false;      // settled through the insurance exchange
    bool presettled = false;   // a pre-settlement was answered and shown
    QString insuranceDocument; // the scheme's djlsh0
    Money selfPay;             // what the account paid of it
};

// The insured branch of a settlement, run in its unit after the settle procedure. `finish` is the
// rest of the unit before its commit (refunds, card return, e-wallet debit); false: shown.
struct TInsuredSettlementContext {
    TSettlementWindowState* state = nullptr;
    TSettlementOutcome* outcome = nullptr;
    const TSettlementParameters* P = nullptr;
    std::function<bool()> finish;
};

// Fee entry's hand-over of an e-wallet amount: the account's stop limit lowered by it in the open
// unit (committed with the charge) and held for this desk's session.
void HoldStopLimit(qint64 patientId, Money amount);
// The stop limit this desk held for the patient, and any a dead desk left held, given back in a
// short unit of its own: the settlement window may be closed without settling. `amount` is what
// the caller expects back (the message of a failure names it).
void GiveBackStopLimit(qint64 patientId, Money amount);
// The same in the open unit: fee entry taking the amount back itself before its commit.
void GiveBackStopLimitInUnit(qint64 patientId);
// Only the limits a dead desk left held (the desk that held them is gone), in a short unit; true
// when any came back. Errors are the caller's.
bool GiveBackLeftStopLimits(qint64 patientId);

// A shortfall made good in the deposit window after the settlement: the settlement's time becomes
// the deposit's, so that the invoice's prepayment total counts it.
void StampSettlementTime(qint64 settlementNo);

// The e-wallet's credit row on the account (SF_BRJFB0 `recordNo`) becomes part of the settlement,
// in the settlement's unit, whoever debits the card afterwards.
void LinkWalletRecordToSettlement(qint64 settlementNo, qint64 recordNo);

// A citizen card (its number starts "PTYBPT"): returned through the data centre, not recycled.
bool IsCitizenCardNo(const QString& cardNo);
// A citizen card returned in the open unit: the data centre's new number (an answer kept on the
// short connection from an earlier try is used, nothing sent again), the card row renamed and a
// stock row left under the old number. False when refused (shown); the caller rolls back.
bool ReturnCitizenCardInUnit(const QString& cardNo, qint64 patientId, QString& newNo);
// In the unit that used the answer: marked used, so a rollback of the unit keeps it for the next try.
void MarkCitizenCardAnswerUsed(const QString& cardNo);

// SettleAccount's unit: the e-wallet credit asked for on entry (its stop limit given back already), the settle procedure (skipped when
// no line is shown), the refunds of a clearing or card return, a citizen card's new number (its
// request kept on the short connection, SF_SMKTKDJ), the e-wallet debit and the commit.
// Any refusal rolls the unit back at once and is shown; nothing of it stays.
TSettlementOutcome RunSettlementUnit(TSettlementWindowState& s, bool hasLines, const TSettlementParameters& P);

// The receipt number hint of a refund (GetPrepayReceiptNo).
QString GetPrepayReceiptNo(const TSettlementParameters& P);
// The unsettled lines left on the account after a settlement (WarnRemainingUnsettled).
Money RemainingUnsettled(qint64 patientId, int category);
