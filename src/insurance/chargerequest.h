#pragma once
// The charge request of an insured visit: the fee rows copied to the request tables in one call,
// checked on the server, and written as request.txt (a header, the amount sections per invoice
// item, ten detail lines per row). It serves the charge, the over-limit and check-up charges and
// the pre-settlement. Everything runs on the caller's open unit; the caller commits or rolls back.
#include "foundation/text/money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One fee row as the fee-entry grid holds it.
struct TChargeRequestRow {
    QString itemId;           // hidden 0; the row takes part only when it is not blank
    QString name, spec, unit; // columns 1-3
    Money price;              // column 4
    Quantity quantity;        // column 5
    Money amount;             // column 6
    QString doctor;           // column 12
    QString orderingDoctor;   // the window's ordering doctor of the row
    QString insuranceCode;    // hidden 3
    QString invoiceItemName;  // hidden 4
    QString insuredFlag;      // hidden 5, "Y"/"N"
    QString sourceKind;       // hidden 7, "0" catalogue items, prescriptions and orders
    QString invoiceItemCode;  // hidden 8
    QString insuranceName;    // hidden 10
    Money reduction;          // hidden 15
    Money ceiling;            // hidden 18
    QString sourceItemCode;   // hidden 19
    int gridRow = 0;          // the window's row it was read from
};

// The visit and the patient's insurance data the request reads.
struct TChargeRequestVisit {
    double patientId = 0;
    qint64 visitId = 0;
    int accountCategory = 1;
    QString registrationNo, regDept, regKind;
    bool overLimit = false;     // cxzbox1 "超限制"
    qint64 settlementNo = 0;
    QString insuranceRegSerial; // sent as mzlsh0 / tjlsh0
    QString cardNo, personNo, insuranceClass, centreCategory, insuranceName, ruralCoopFlag;
    QString nonInsuredPrefix = QStringLiteral("990000000000");
    int catalogueRestriction = 1;
    bool railway = false;
    bool presettlement = false;
    int presettlementDiseaseCount = 0;
    QString specialDisease;     // the visit's special-disease code; the request may change it
};

// One row of BM_SFCFMX_TEMP00.
struct TChargeRequestLine {
    QString code, insured, invoiceItem, name, spec, unit;
    Money price;
    Quantity quantity;
    Money amount;
    QString doctor, itemId;
    bool operator==(const TChargeRequestLine&) const = default;
};

struct TChargeRequestResult {
    bool written = false;  // the request-written flag
    int rowCount = 0;
    qint64 tempId = 0;
    QString operation;     // the operation the waiting window waits for
    QStringList lines;
    QList<TChargeRequestLine> sent;  // the rows as the request carries them
};

// The text within n GBK bytes, a double-byte character that would be split dropped.
QString CutToByteLength(const QString& text, int n);

// Step 1 without the database: the request rows of the fee rows by the parameters. Fills blank
// insurance names, strengths and pack sizes, and units of the rows as the window shows them.
QList<TChargeRequestLine> BuildChargeRequestLines(QList<TChargeRequestRow>& rows, const TChargeRequestVisit& visit);

// Deletes the request rows older than a day in a short unit of its own, skipping rows another
// desk is deleting; a failure is only logged.
void PurgeOldChargeRequestRows();

// Builds and writes the request; false (the flag "0") after a stop, with its message shown and,
// where the steps say so, the unit rolled back.
bool WriteChargeRequest(TChargeRequestVisit& visit, QList<TChargeRequestRow>& rows, TChargeRequestResult& result);

// ---- The request layout. The charge, the settlement and the re-charge after a refund write it
// through these alone; each says only where its lines differ.

// A check-up visit: its department, or the check-up registration kind where SF_YBZGTJHSFYZMTJJK says so.
bool IsCheckUpVisit(const QString& regDept, const QString& regKind);
// A rural co-operative patient: the person number equal to the card number, or the flag "1".
bool IsRuralCoopPatient(const QString& personNo, const QString& cardNo, const QString& coopFlag);

// The check-up header ("[tjsf]" …); `specialDisease` becomes the check-up's disease code.
QStringList CheckUpRequestHeader(const QString& cardNo, const QString& serial, const QString& regDept,
                                 QString& specialDisease);

// The outpatient header after its section line.
struct TRequestHeader {
    QString section;
    QStringList person;         // "id0000=" and "cardno=" lines, or the one line of a re-charge
    QString serial;             // "mzlsh0="
    QString diseaseCode;        // "bqbm00="
    bool coop = false;          // adds "mzlx00="
    bool specialDiseaseSet = false;
    qint64 settlementNo = 0;    // "yy_djlsh0=" when not 0
};
QStringList OutpatientRequestHeader(const TRequestHeader& header);

// The insured settlements "bcsfcs=" counts: the patient's with a scheme document, of one visit, of
// the visits of a settlement or of a registration number, on the days given.
struct TChargeCountScope {
    double patientId = 0;
    std::optional<qint64> visitId;  // MZID00 that visit
    std::optional<qint64> settlementNo;  // MZID00 among the visits of that settlement
    std::optional<QString> registrationNo;  // MZID00 among the visits of that registration number
    QString fromDate, toDate;   // JZRQ00 within, "YYYYMMDD"; empty: any day
    bool serverDay = false;     // JZRQ00 the server's date
};
// ZJL - 2 x CXJL + 1: every such settlement, a reversal taking itself and its original away.
int InsuranceChargeCount(const TChargeCountScope& scope);

// "cfxms0=", "bcsfcs=" and, under SF_YBSFFSGHKSBM, "Yyksbm=" and "yszjhm=" (first or last).
QStringList RequestCountLines(int rows, int charges, const QString& registrationNo, double patientId,
                              bool departmentFirst);

// The amount sections (none for a railway patient), the detail section with ten lines per row of
// BM_SFCFMX_TEMP00 and the invoice lines.
struct TRequestBody {
    qint64 tempId = 0;
    bool railway = false;
    bool coop = false;              // "[nh0000]" and "[fnh000]"
    QString detailSection;
    bool coopInvoiceCodes = false;  // the rural scheme's invoice item numbers (BM_YBFPXM)
    bool doctorCertificate = false; // the doctor certificate number for every row's doctor
    QString registrationNo;         // whose certificate number
    double patientId = 0;
    bool invoiceLines = false;      // "[sfdyfp]" and "fpsfdy=N"
};
void AppendRequestBody(QStringList& lines, const TRequestBody& body);

// Saves the lines as request.txt (in the rural co-operative folder for such a patient) with the
// reader then held by the interface; `exceptionCopy` also keeps request_ycjl.txt for the
// exception record. False after the message.
bool SaveChargeRequestFile(const QStringList& lines, bool coop, bool exceptionCopy);
