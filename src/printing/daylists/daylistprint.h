#pragma once
// The daily fee list window's prints: one list or every list of the last query, in the layout
// SF_RQDZZ0_SETUP0 chooses. A print is made whole first (rows read in one short read on the
// report connection, the form filled), then printed or previewed, so a test can look at it.
#include "printing/daylists/daylistforms.h"
#include "printing/daylists/daylistwindow.h"

#include <QVariantMap>
#include <memory>

enum class DayListPrintKind { Single, All };

struct TDayListPrint {
    DayListPrintKind kind = DayListPrintKind::Single;
    QString layout;      // SF_RQDZZ0_SETUP0 as read
    DayListFormKind form = DayListFormKind::MzRqd;
    std::unique_ptr<ReportForm> report;
    ReportRows lists;
    DayListItems listItems{{}};
    ReportRows items;
    QHash<QString, int> categories;  // patient -> category, for the two-column ward form
    bool direct = false;             // print at once, no preview
    QString refusal;                 // set when nothing is to print: the box to show
    bool templatePrint = false;      // the template layout: `pages` filled from the template
    ReportDocument pages;
};

// The rows of a statement into a report's rows, field names in capitals, values as texts.
ReportRows ReadReportRows(DbQuery& q, const QString& sql, const DbBinds& binds);

// The form of a layout for a command ("N" and unlisted values: the default forms).
DayListFormKind DayListFormFor(DayListPrintKind kind, const QString& layout);

// Page width and length from the operator's settings; a text that is not a number throws the
// conversion error before anything is read or printed. The margin settings apply when asked.
void ApplyDayListPage(ReportForm& form, bool margins = true);

// Hospitals whose summary of the template layout prints on the day-list form (compared with the
// session's hospital id), on the summary form's per-day report, or on the summary form instead
// of the template (both compared with the server's hospital id). Empty matches nothing.
extern QStringList SummaryOnDayListFormSite;
extern QStringList SummaryByFeeDaySite;
extern QStringList SummaryQuickReportSite;

// The summary form of the current layout and sites.
DayListFormKind DayListSummaryForm(const QString& layout, bool& templatePrint);

// The patient's summary over a period: every list of the list's patient and name whose day lies
// from `from` to `to`, summed per item.
std::unique_ptr<TDayListPrint> MakeDayListSummary(const QVariantMap& list, const QDate& from, const QDate& to);

// Reads and fills the print of `list` (single) or of the lists under `conditions` (all).
std::unique_ptr<TDayListPrint> MakeDayListPrint(DayListPrintKind kind, const QVariantMap& list,
                                                const TDayListConditions& conditions);

// The special day list's summed list of one visit line (QSRQ00, ZZRQ00, MZID00, XM0000) with the
// self-pay ratios of the fee category `categoryKey` ("centre|kind"); refused without a category.
std::unique_ptr<TDayListPrint> MakeSpecialVisitPrint(const QVariantMap& visit, const QString& categoryKey);

// Prints or previews a made print (the preview modal); shows its refusal instead when it has one.
void OutputDayListPrint(TDayListPrint& print);
