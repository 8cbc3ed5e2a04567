#pragma once
// The outpatient prescription fee list of a settlement: the database builds its rows under a list
// id, the desk reads and deletes them in one unit of the print's own, fills one of the two list
// forms and prints or previews it on the printer of other documents.
#include "printing/barcodereport.h"
#include "printing/reportform.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <memory>

// Prints (MZFP00 other than "N") or previews the list of a settlement. The registration number
// may carry "补" in front (a reprint); blank or "0" means a charge without registration. A blank
// settlement number is refused with a box; a failure of the list's procedure is shown in the detail
// window. Database errors reach the caller; the start-up default printer is put back in any case.
void PrintPrescriptionFeeList(const QString& settlementNo, const QString& registrationNo);

// Total deposits (kind "0") or the balance (kind "1") of the settlement's patient as "<value>元",
// "0元" when there is nothing.
QString GetPrepayAmountText(const QString& settlementNo, const QString& kind);

// What one list prints, read in the print's unit.
struct TPrescriptionFeeListData {
    QString settlementNo;
    QString registrationNo;  // after the reprint mark; "0" without registration
    bool reprint = false;
    bool withRegistration = false;
    ReportRows visit;        // the visit row (Query1): none when the settlement has no such row
    ReportRows rows;         // the list rows (qryGetCFMX) with LENBZ1
    QString deposits, balance;  // the Quib form's third line
    QDateTime serverTime;
    QString serverDate;      // YYYYMMDD, for the age
};

// "补12" -> ("12", reprint); blank or "0" (after the mark) -> "0".
struct TListRegistration {
    QString number;
    bool reprint = false;
    bool given = false;  // not blank and not "0"
};
TListRegistration ParseListRegistration(const QString& registrationNo);

// Runs the list's procedure, reads its rows and the visit data and deletes the rows, in one unit of
// its own on the main server. False with the procedure's messages when it refused.
bool LoadPrescriptionFeeList(const QString& settlementNo, const QString& registrationNo, bool quib,
                             TPrescriptionFeeListData& data, QString* userMessage = nullptr,
                             QString* technicalDetail = nullptr);

// The list forms TfrmMZSF_CFQD00_Preview and TfrmMZSF_CFQD00_Preview_Quib (caption "门诊处方清单").
class TfrmMZSF_CFQD00_Preview {
public:
    explicit TfrmMZSF_CFQD00_Preview(bool quib = false);
    TfrmMZSF_CFQD00_Preview(const TfrmMZSF_CFQD00_Preview&) = delete;
    TfrmMZSF_CFQD00_Preview& operator=(const TfrmMZSF_CFQD00_Preview&) = delete;
    bool isQuib() const { return quib_; }
    QString className() const {
        return quib_ ? QStringLiteral("TfrmMZSF_CFQD00_Preview_Quib") : QStringLiteral("TfrmMZSF_CFQD00_Preview");
    }
    // Fills the labels from the data (steps of the print routine after the procedure).
    void Fill(const TPrescriptionFeeListData& data);
    // Before each detail row: the bar under a dispensing window's heading and the narrowed item name.
    bool QRBand2BeforePrint(ReportBand& band, ReportContext& ctx);

    ReportForm QuickRep1;
    TQRDuckBarcode QRDuckBarcode1;
    ReportRows Query1;
    ReportRows qryGetCFMX;

private:
    bool quib_;
};

// The width of the bar under a heading in the form's pixels: 10 for each GBK byte of the trimmed
// heading up to and including its first blank, 0 without a blank.
int PrescriptionListBarPixels(const QString& heading);
