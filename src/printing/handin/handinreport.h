#pragma once
// The cashier's hand-in report in the site's format (SF_MZJKDGS0), its voided-invoice list, the
// public-medical booking lists and the low-income split. Every document is read once into its data
// (a few bound reads: no locks, no writes, the unit never ended here) and output from that data:
// printed, previewed, and from the preview put on stationery (套打) without reading again. The
// reads are public so the hand-in window can read inside its savepoint and show after it.
#include "foundation/text/money.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <memory>

class ReportForm;
class ReportDocument;

// Rows as they print: the field names and each row's texts.
struct HandInRows {
    QStringList fields;
    QList<QStringList> rows;
    QString text(int row, const QString& field) const;
};

struct HandInReportData {
    QString format;             // "0" .. "7" as SF_MZJKDGS0 held it at the read
    QString sheet, serial;
    bool sheetFound = false;    // the sheet has its BM_JKB000 row
    bool hasRecords = false;    // payment records handed in with it
    QString cashierNo, cashierName;
    QString period;             // the period line
    QMap<QString, QString> labels;  // every label the layout fills, as it prints
    QMap<QString, Money> sums;      // the totals as numbers (JKJE00, XJJE00, ... over the sheet)
    HandInRows detail;              // the detail band (one row per receipt kind)
    // format "0": the item pairs beyond the twenty slots go on a further page
    QList<QPair<QString, QString>> items;
    HandInRows kinds;               // format "0" direct: the receipt-kind rows of layout B
    // format "3": the audit window's presets
    QMap<QString, QString> audit;
    // format "6": the booking lists
    QString bookingPublic, bookingInsured;
    bool feeList = false;
    HandInRows feeRows;
    // format "7": the template's texts and its data set
    QMap<QString, QString> memos;
};
Q_DECLARE_METATYPE(HandInReportData)

// The hand-in report. `direct` reads for the direct print (the same figures: only the output differs).
HandInReportData ReadHandInReportData(const QString& sheet, const QString& serial);
// Prints or previews what was read; `direct` prints where the format prints directly.
void OutputHandInReport(const HandInReportData& data, bool direct);
// The layout of the data's format filled from it: A (format "0" preview), B ("0" direct), C to G.
std::unique_ptr<ReportForm> MakeHandInLayout(const HandInReportData& data, bool direct);
// All pages of the report (format "0" continues its items and receipt kinds on further pages).
ReportDocument RenderHandInReport(const HandInReportData& data, bool direct);
int HandInLayoutPages(const HandInReportData& data);
void PrintHandInReportDirect(const QString& sheet, const QString& serial);
// The period line formats "2", "4", "5" and "6" printed last.
extern QString LastHandInPeriodText;

// The voided-invoice list of a sheet.
struct VoidedInvoiceListData {
    QString sheet, title, period, preparer, printedAt;
    HandInRows rows;  // the voided papers, then the total row
    QMap<QString, Money> sums;
};
VoidedInvoiceListData ReadVoidedInvoiceListData(const QString& preparer, const QString& sheet);
std::unique_ptr<ReportForm> MakeVoidedInvoiceList(const VoidedInvoiceListData& data);
void OutputVoidedInvoiceList(const VoidedInvoiceListData& data);

// The low-income split: the two parts of a sheet as the split procedure gives them.
struct LowIncomePart {
    QString name;          // "低保病人" / "非低保病人"
    QString message, detail;  // the procedure's refusal; empty when it gave the part
    HandInReportData data;    // layout D's labels and rows; no rows: nothing is shown
    QMap<QString, Money> sums;
};
struct LowIncomeData {
    bool on = false;       // SF_SFDYTSJKD
    QString sheet;
    QList<LowIncomePart> parts;
};
LowIncomeData ReadLowIncomeHandInReports(const QString& sheet, const QString& period, const QString& cashier,
                                         const QString& operatorName);
// Asks, then shows each part read (a refused part is shown as such; the other part follows).
void OutputLowIncomeHandInReports(const LowIncomeData& data);
std::unique_ptr<ReportForm> MakeLowIncomeLayout(const LowIncomePart& part);

// The booking lists after a format "6" report.
struct BookingLists {
    QString publicText, insuredText;  // the two boxes of the booked-amount details
    QString cashierName;
    HandInRows fee;                   // the city public-medical fee list
    bool feeList = false;
};
BookingLists ReadPublicMedicalBookingLists(const QString& sheet, const QString& cashierNo, const QString& cashierName,
                                           bool feeList);
std::unique_ptr<ReportForm> MakeBookingDetails(const BookingLists& lists);
std::unique_ptr<ReportForm> MakePublicMedicalFeeList(const BookingLists& lists);
void PrintPublicMedicalBookingDetails(const QString& sheet, const QString& cashierNo, const QString& cashierName);
void PrintPublicMedicalFeeList(const QString& sheet);

// Format "7": the daily report through its template. False when nothing was shown.
bool PrintHandInFastReport(const QString& sheet, const QString& trailing);
ReportDocument HandInDailyReportDefaultTemplate();
// A receipt kind's range in the remark: the name, a blank and the range cut before a bracketed note.
QString HandInRangeText(const QString& kind, const QString& range);
QMap<QString, QString> HandInFastReportMemos(const QString& sheet, const QString& trailing, HandInRows* rows = nullptr);

inline constexpr char kHandInDailyTemplate[] = "门诊收费员缴款日报表.fr3";

// The printers of the hand-in windows and the preview's 套打 of kind "3".
void RegisterHandInReportPrinters();
// A booking-list line: `label` padded to `width` bytes of the double-byte code page.
QString PadGbk(const QString& text, int width);
QString PadGbkLeft(const QString& text, int width);
