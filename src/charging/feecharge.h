#pragma once
// The charge of the fee-entry window as the server takes it: the header, the typed rows, the
// imported documents with each line's figures as the grid holds them, and the registration-fee
// documents, saved by one call of SP_SF_MZSF00_SAVE's steps on the open unit (no commit), and the second
// call after an insurance reply. The window builds the request from its grid; the kill and load
// programs and the tests build it themselves.
#include "foundation/text/money.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

class FeeEntryModel;

struct TChargeRow {  // a typed grid row
    QString itemId, name, spec, unit;
    QString price, quantity;  // as the grid holds them
    Money amount, cash, account, other, fullSelfPay;
    QString orderDept, orderDoctor, dept, doctor;  // numbers
    QString lineFlag, ratio;
};

struct TChargeDocLine {
    QString lineId, itemId;
    Money amount, cash, account, other, fullSelfPay, importedFullSelfPay;
    QString ratio;  // column 13
};

struct TChargeDocument {
    QString kind;  // "0" prescription, "1" medical-technology order
    QString number;
    QString dept, doctor;  // of the document's last grid row
    QVector<TChargeDocLine> lines;
};

struct TChargeRequest {
    qint64 patientId = 0;  // 0: a walk-in, created by the save
    QString name, sex, recordNo;
    qint64 visitId = 0;
    QString registrationNo, accountName;
    int accountCategory = 0;
    int feeClass = 0;
    QString insuranceKind, insurancePatientKind;
    bool insured = false;             // settled with the insurance (AS_SFYB00)
    bool chargeAsTruePrescription = false;  // AS_SFQZF0
    QString invoiceSerial = QStringLiteral("0");
    Money cashTotal, accountTotal, otherTotal;  // the grid's totals
    Money cashDue, cashRounded;                 // the settlement's cash, unrounded and rounded
    Money swipedInsuranceBalance;  // what this press's card swipe counted on the account (AD_YBSKYE)
    QVector<TChargeRow> rows;
    QVector<TChargeDocument> documents;
    QStringList regFeeDocuments;   // "挂号记账" rows' documents
    QStringList decoctionClears;   // prescriptions whose decoction doses the save clears
    bool regFeeToCash = false;     // SP_SF_YJJGHZXJ_EDIT00 first
    QString lastImportedDoc;
    bool walkInNameToPrescription = false, tempPrescriptionRegistered = false;
    bool feeClassChanged = false;
    int loadedFeeClass = 0;
    QString feeClassChangeReason;
    bool ratiosEditable = false;
    QString ratioChangeReason;
    int ratioOldInsured = 0;
    bool letterCodedSite = false;   // the login department executes the documents (AS_ZMYY00)
    bool publicMedicalRow = false;  // at the cash step (not insured)
    QString publicMedicalSeq, publicMedicalCert, publicMedicalNewList;
    // the desk
    int operatorId = 0, operatorDept = 0, windowNo = 0;
    QString operatorName;
    qint64 lockHolderLog = 0;
    int lockHolderWindow = 0;
    // a scheme charge: the fee document is the number its submission drew (kept on a retry), and a
    // cash charge ties the scheme's settlement (JSON: jzjlh, jsywh, sbzfje, zfje) to its own through
    // the bind procedure named (empty: the employee scheme's)
    qint64 schemeDocNo = 0;
    QString schemeSubmission;
    QString schemeBind;
};

struct TChargeResult {
    bool ok = false;
    qint64 patientId = 0, feeDocNo = 0, paymentDocNo = 0, settlementNo = 0;
    QString invoiceSerial;
    // a cash charge's settled totals as the settlement row holds them (settledKnown), before any insurance step
    bool settledKnown = false;
    Money settledTotal, settledCash, settledAccount;
    QString step, userMessage, systemMessage;
};

// One call on the main unit; the unit stays open for the caller's commit. A refused charge comes back
// with its step and messages, nothing of it kept; other database errors propagate.
TChargeResult SaveChargeOnServer(const TChargeRequest& request);

// The second call of an insured cash charge: the reply's amounts (keys of the reply file) give the
// cash part; the insurance result is stored. Database errors propagate.
struct TInsuredSaveResult {
    bool ok = false;
    Money cashDue;
    QString step, userMessage, systemMessage;
};
TInsuredSaveResult SaveInsuredResultOnServer(qint64 settlementNo, qint64 patientId, const QString& name,
                                             const QString& document, const QString& insuranceKind,
                                             const QString& specialDisease, Money total,
                                             const QMap<QString, QString>& reply, bool publicMedicalRow,
                                             const QString& publicMedicalSeq, const QString& publicMedicalCert,
                                             const QString& publicMedicalNewList);

// The reply keys the second call reads.
QStringList InsuredReplyAmountKeys();

// The typed rows and the documents of a fee-entry grid, with the slots' order kept.
void FillChargeRows(const FeeEntryModel& model, TChargeRequest& request);
