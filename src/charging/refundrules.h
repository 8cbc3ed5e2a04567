#pragma once
// The refund window's rules without its widgets: the patient's pending reversal prescriptions,
// reversal orders and settled fee lines of one visit (visit mode) or of the visits a search found
// (find mode), and the approvals that move them, with their amounts, to the approved list the
// refund transaction reads. Approvals live only here; nothing is written before the refund.
#include "foundation/text/money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The parameters the window reads, with their defaults.
struct TRefundParameters {
    QString SF_MZFYGZTFCL = QStringLiteral("Y");      // "N": find mode
    QString SF_SFTKZDSP = QStringLiteral("N");        // "Y": approve automatically on load
    QString SF_TKPAR0_CZY000 = QStringLiteral("Y");   // "Y": only the settling cashier approves
    QString SF_YJKTKZYXTSTK = QStringLiteral("N");    // "Y": handed-in settlements only by the special refund
    QString SF_MZJSSFXSBFSYB = QStringLiteral("N");   // "Y": no insured-patient check on load
    QString SF_YBGHZTQKMC;                            // the insured state looked up in BM_BRZTQK
    QString SF_PJHSC0;                                // "1": the serial is the operator's current book number
    QString SF_SFXMYBJK;                              // "Y": 超限制 may be checked
    QString SF_SFGLGZGHD = QStringLiteral("N");       // "Y": the visit search lists only visits with something to refund
    bool FindMode() const { return SF_MZFYGZTFCL == QLatin1String("N"); }
};
TRefundParameters LoadRefundParameters();

enum class TRefundKind { Prescription, Order, Fee };
// The type text of column 8 for prescriptions and orders; a fee row carries its item name.
QString RefundKindText(TRefundKind kind);

struct TRefundMessage {
    QString Caption, Text;
    bool IsEmpty() const { return Text.isEmpty(); }
};

// The approved list (SGridSFXM00): ten columns, the key in column 0 (the reversed prescription,
// the reversed order, or the fee line MXID00), the amount in column 7.
class TApprovedRefunds {
public:
    enum Column { Key = 0, Settlement, Document, Visit, Name, Date, Time, Amount, Type, Serial, ColumnCount };
    static QStringList Headings();

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const QStringList& Row(int row) const { return rows_.at(row); }
    QString Cell(int row, int column) const { return rows_.value(row).value(column); }
    void Append(const QStringList& row);
    // DeleteApprovedRow: the rows below move up; the last row gone, the settlement is forgotten.
    void DeleteApprovedRow(int row);
    // Removes every row of that kind with that key; how many went.
    int RemoveKey(TRefundKind kind, const QString& key);
    void Clear();

    // Rows whose key, trimmed, is not empty.
    int ApprovedCount() const;
    static TRefundKind KindOf(const QStringList& row);
    // edTKJEHJ: the sum of column 7 (refunds make it negative).
    Money Total() const;
    // The keys the reloads leave out: column 2 of prescription and order rows, column 0 of fee rows.
    QStringList KeysOf(TRefundKind kind) const;
    bool ContainsDocument(TRefundKind kind, const QString& document) const;

    qint64 RefundSettlementNo = 0;

private:
    QList<QStringList> rows_;
};

// One pending list and its current row.
struct TPendingList {
    QList<QVariantMap> Rows;
    int Current = -1;
    const QVariantMap* CurrentRow() const { return Current >= 0 && Current < Rows.size() ? &Rows[Current] : nullptr; }
    // Reopened rows keep the current row on the same key when it is still listed.
    void Replace(const QList<QVariantMap>& rows, const QString& keyField);
};

class DbQuery;

class TRefundDesk {
public:
    TRefundParameters P;
    // Set by the caller or the visit search.
    qint64 PatientId = 0;              // BRID00
    QString InsuranceRegNo;            // YBGHH0; "0" or empty without insurance registration
    QString SpecialRefundFlag;         // "Y": the special refund
    QString VisitNo;                   // edMZH000: the visit of visit mode, the first found one in find mode
    // Read by the load.
    QString InsuranceCardNo = QStringLiteral("0"), InsuranceId = QStringLiteral("0"), InsuranceClass = QStringLiteral("0");
    QString CentreName, RuralFlag;     // of ic_ybbrlb
    bool InsuredVisit = false;         // cbYBCX shown
    int AccountCategory = 0;           // JFLBID of the first settled fee line
    QString PatientName;
    // Find mode: the visits of the last search (FoundVisitsQuery) and whether the lists keep to them
    // (SearchByVisitsFlag "Y") or, after an invoice of a charge without registration, to the patient.
    bool FindMode = false;
    bool SearchByVisits = true;
    QStringList FoundVisitNos;

    TPendingList Prescriptions, Orders, Fees;
    TApprovedRefunds Approved;
    // The cashier of the settlement IsOwnSettlement refused last.
    QString OtherCashierName;

    // LoadPatient (and LoadPatientForVisits in find mode): the insurance check and the three lists,
    // then the automatic approval. False with the message when the window must close.
    bool LoadPatient(qint64 patientId, TRefundMessage& message);
    // The three lists with the approved items left out (the reloads).
    void ReloadPrescriptions();
    void ReloadOrders();
    void ReloadFees();

    // ApproveSelected on page 0, 1 or 2: the refusal, or an empty message when approved.
    TRefundMessage ApproveSelected(int page);
    // The automatic approval: prescriptions and orders of the operator's own settlement, no messages.
    void AutoApprove();
    // The undo of the approved row (row 0 when -1): its whole prescription or order, or the one fee line;
    // "没有审批项目可以撤消!" when no approved row is left afterwards.
    TRefundMessage UndoApproved(int row);

    bool IsOwnSettlement(qint64 settlementNo);
    bool IsSettlementHandedIn(qint64 settlementNo);
    bool HasInsuredStateRule(const QString& insuranceClass, const QString& feeClass) const;

    // The detail lists of the current rows.
    QList<QVariantMap> PrescriptionLines(const QString& prescriptionNo) const;
    QList<QVariantMap> OrderLines(const QString& orderNo) const;
    QList<QVariantMap> SettlementLines(qint64 settlementNo) const;

private:
    QString visitsArg() const;       // the registration numbers the lists keep to, as one bound array
    QString prescriptionsSql(bool visits) const;
    QString ordersSql(bool visits) const;
    QString feesSql(bool visits) const;
    // The lists' values: the patient, the approved keys (`only` one list's, or all) and the visits.
    void bindLists(DbQuery& q, const char* only) const;
    bool keepsToVisits(bool prescriptions) const;
    bool sameSettlement(const QVariantMap& row, bool strict);  // strict: also a settlement 0 differs
    bool cashierAllows(bool requirePositive);
    bool handedInAllows();
    void approvePrescription(const QVariantMap& row);
    void approveOrder(const QVariantMap& row);
    void approveFee(const QVariantMap& row);
};

// The invoice serial edFPH000 shows: the operator's current book number with SF_PJHSC0 "1", else "0".
QString RefundSerialShown(const TRefundParameters& P);
