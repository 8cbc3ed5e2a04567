#pragma once
// The cashiers' hand-in as the windows use it: the site settings, the end-time rules, the list of
// unhanded records and its totals, the registration, confirmation, cash advance and re-issue calls,
// the period of a sheet and the hooks of the hand-in report printers.
#include "foundation/text/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>
#include <functional>


// Site settings of the hand-in windows (where a hospital keeps them: set at start-up).
extern bool SiteHandInPlainRegistration;   // register through SP_SF_JKB000_REG000, no preview
extern QString SiteSupportLoginId;         // an operator of this login id may always choose the cashier
extern bool SiteConfirmListByConfirmTime;  // the confirmation list by confirmation time

// The period text of sheet `sheet`: from, "至", to ("YYYYMMDD HH:MM:SS" each). Empty for an
// unknown sheet.
QString GetHandInPeriod(const QString& sheet);

// The hand-in report printers. Each has a read step, which reads what it prints where the sheet
// is visible (a preview reads inside the registration's savepoint), and returns the step that
// prints or shows it once the unit is over; a printer that reads nothing returns an empty step.
using THandInShow = std::function<void()>;
struct THandInPrinters {
    // the sheet's report, printed (or previewed when MZRQD0 is "N") with the serial text
    std::function<THandInShow(const QString& sheet, const QString& serial)> handInReport;
    // the sheet's report previewed with the mark text in the serial's place
    std::function<THandInShow(const QString& sheet, const QString& mark)> previewHandInReport;
    // the invoices voided within the sheet
    std::function<THandInShow(const QString& preparer, const QString& sheet)> voidedInvoiceList;
    // the low-income split reports (asks first when SF_SFDYTSJKD is on)
    std::function<THandInShow(const QString& sheet)> lowIncome;
};
void SetHandInPrinters(const THandInPrinters& printers);
const THandInPrinters& HandInPrinters();
// The read steps, each an empty step without a printer.
THandInShow ReadHandInReport(const QString& sheet, const QString& serial);
THandInShow ReadHandInPreview(const QString& sheet, const QString& mark);
THandInShow ReadVoidedInvoiceList(const QString& preparer, const QString& sheet);
THandInShow ReadLowIncomeHandInReports(const QString& sheet);
// Read and print at once.
void PrintHandInReport(const QString& sheet, const QString& serial);
void PreviewHandInReport(const QString& sheet, const QString& mark);
void PrintVoidedInvoiceList(const QString& preparer, const QString& sheet);
void AskPrintLowIncomeHandInReports(const QString& sheet);

namespace HandIn {

// The cashier key: trimmed name, "_", trimmed login id.
QString CashierKey(const QString& name, const QString& loginId);

struct TCashier {
    QString key;
    int id = 0;
};
// The cashiers with unhanded records, by key.
QList<TCashier> UnhandedCashiers();

// The server's date and the lead-adjusted server time (XT_JKTQSJ minutes earlier; a value that is
// no whole number of minutes counts as 5).
struct TServerTimes {
    QDate date;
    QString dateText;   // "YYYY.MM.DD"
    QTime leadTime;
    QString leadStamp;  // "YYYYMMDDHH:MM:SS" of the lead-adjusted time
    QDate leadDate;
    int leadMinutes = 5;
};
TServerTimes ReadServerTimes();

// The default end of the hand-in window: date, time and the kept shift-change time.
struct TDefaultEnd {
    QDate date;
    QTime time;
    QString shiftTime;  // "HH:MM:SS" or the text as stored; the lead-adjusted time without a row
};
TDefaultEnd DefaultEnd(const TServerTimes& now, const QString& jkrqNextDay);

// The end-time checks: the shift-change rule (SF_JKSFAJJBSJ "Y") and, for a hand-in or preview,
// the end no later than the lead-adjusted server time. Returns the box text, empty when fine.
QString CheckEnd(const QDate& date, const QTime& time, const QString& shiftTime, bool againstServer);

// "YYYYMMDD" and "HH:MM:SS".
QString DateText(const QDate& d);
QString TimeText(const QTime& t);

// The unhanded list of a cashier key (all cashiers when blank) up to an end: statement and values.
struct TListQuery {
    QString sql;
    QList<QPair<QString, QVariant>> binds;
};
TListQuery UnhandedList(const QDate& date, const QTime& time, const QString& key);
// The per-method sums of the same records (zero amounts included): the totals line ("0" sums left
// out) and the cash sum.
struct TTotals {
    QString line;
    Money cash;
};
TTotals UnhandedTotals(const QDate& date, const QTime& time, const QString& key);

// "上次缴款金额:" + item "07" of the operator's latest outpatient sheet + "元"; the login-id form
// takes the login id after the first "_" of a key.
QString LastHandInText(int operatorId);
QString LastHandInTextOfKey(const QString& key);

// The operator's current type-5 serial when SF_PJHSC0 is "1", else "0".
QString CurrentSheetSerial();

// A server call's result: the message (empty: done), its detail and the sheet number.
struct TResult {
    QString message;
    QString detail;
    QString sheet;
    bool ok() const { return message.isEmpty(); }
};
// The day's automatic settlement up to the end (joins the open unit).
TResult AutoSettle(const QDate& date, const QTime& time);
// The registration (joins the open unit; the caller commits or rolls back).
TResult Register(const QDate& date, const QTime& time, const QString& key, const QString& serial);
// A confirmation ("1") or its withdrawal ("2") of one sheet (joins the open unit).
TResult Confirm(qint64 sheet, const QString& kind);
// The re-issue of a sheet's paper under a new type-5 serial (joins the open unit).
TResult Reissue(qint64 paperId, const QString& serial);
// The cashier's cash advance (joins the open unit).
TResult Advance(const Money& amount);
// Today's advances of the operator (the server's date).
Money AdvancesToday();
// The sheet's serial as registered.
QString SheetSerial(const QString& sheet);

// Whether the operator confirms sheets (module 4JKQR0 and no cashier himself).
bool IsConfirmer();
// The number of sheets of the operator as cashier.
int OwnSheetCount();

// The cut-off times: a text as the database converts it with 'HH24:MI:SS' ("5:0:0" → "05:00:00"),
// empty when it is no time of day.
QString NormalizeCutoff(const QString& text);

}  // namespace HandIn
