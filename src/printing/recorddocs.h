#pragma once
// The documents of the patient's outpatient record: the record booklet label, the numbered
// treatment sheets of a charge (one per accounting item) and the record front page template.
#include "printing/reportform.h"

#include <QString>
#include <memory>

class ReportDocument;

// The booklet label (QuickRepBL) and the treatment sheet (QuickRep2) of TfrmMZSF_PrintBRBLXX.
std::unique_ptr<ReportForm> MakeRecordBookletForm();
std::unique_ptr<ReportForm> MakeTreatmentSheetForm();

// SF_DYBRXX_TOPLEFT: top and left margin of the booklet, "top,left"; blank: 10 and 10. Throws for a
// value without a comma or with a part that is no number.
struct BookletMargins {
    double top = 10, left = 10;
};
BookletMargins ParseBookletMargins(const QString& parameter);

// Previews the booklet label; a failure shows "打印门诊病历本操作失败,请稍候再试!".
void PrintRecordBooklet(const QString& name, const QString& sex, const QString& birthDate, const QString& recordNo,
                        const QString& maritalStatus, const QString& phone);
// One sheet per accounting item of the fee document (and of the documents its prescriptions were
// handed over on), each with the item's next number taken on the short connection; a number whose
// sheet is not printed is recorded as void. Nothing unless SF_SFDYZLD is on.
void PrintTreatmentSheets(qint64 feeDocumentNo, qint64 patientId);
// The front page "MZBLSY.fr3" over vw_sf_blsyxx of the record number, on the invoice printer.
void PrintRecordFrontPage(const QString& recordNo);
// The default front-page template: texts named after the view's columns.
ReportDocument RecordFrontPageDefaultTemplate();
