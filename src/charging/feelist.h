#pragma once
// Two printouts right after a settlement: the fee list "门诊费用清单" of the settlement's items and
// the prepayment-balance slip on the invoice paper (with the pharmacy queue number when set up).
// Both are forms of the report layer, printed on the current default printer.
#include "printing/reportform.h"

#include <QString>
#include <memory>

// The fee list form: the first report of TfrmMZSF_PreviewRQD_new.
std::unique_ptr<ReportForm> MakeFeeListForm();

// The fee list of a settlement; printed at once when the operator flag MZRQD0 is "1", else previewed.
// The rendered pages come back (tests look at them).
ReportDocument PrintFeeListOf(const QString& name, const QString& recordNo, const QString& total, qint64 settlementNo);

// The slip of a settlement: the serial, the patient's balance and, with SF_MZFPSFXSQYXX "Y", the
// queue texts; the settlement's waiting batches are marked "3" in a short unit of their own. The
// layout printed comes back ("new" or "old").
QString PrintPrepayBalanceSlip(const QString& serial, qint64 patientId, qint64 settlementNo);
