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
};

// The form of a layout for a command ("N" and unlisted values: the default forms).
DayListFormKind DayListFormFor(DayListPrintKind kind, const QString& layout);

// Page width and length from the operator's settings; a text that is not a number throws the
// conversion error before anything is read or printed.
void ApplyDayListPage(ReportForm& form);

// Reads and fills the print of `list` (single) or of the lists under `conditions` (all).
std::unique_ptr<TDayListPrint> MakeDayListPrint(DayListPrintKind kind, const QVariantMap& list,
                                                const TDayListConditions& conditions);

// Prints or previews a made print (the preview modal); shows its refusal instead when it has one.
void OutputDayListPrint(TDayListPrint& print);
