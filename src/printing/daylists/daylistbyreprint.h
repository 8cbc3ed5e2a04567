#pragma once
// The daily fee list of the invoice on the reprint window's current row, in the layout
// SF_RQDZZ0_SETUP0 chooses: one of the outpatient day-list forms, filled and printed (MZRQD0 "1")
// or previewed. Made whole first, so a test can look at it.
#include "printing/daylists/daylistprint.h"
#include "printing/invoicewindows/invoicedesk.h"

// Site settings: the standard layout's date line shows the fee period; "FYQD" falls back to the
// standard layout (both compared with the session's hospital id; empty matches nothing).
extern QStringList DayListShowsFeePeriodSite;
extern QStringList DayListSkipsFastReportSite;

std::unique_ptr<TDayListPrint> MakeReprintDayList(const TInvoiceDeskRow& row);
void PrintReprintDayList(const TInvoiceDeskRow& row);
