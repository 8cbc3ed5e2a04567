#pragma once
// The monthly hand-over of a district scheme, one implementation declared per window: the
// hospital asks the scheme to close a period up to a cut-off date (2201), fetches the scheme's
// summary and detail of the hand-over, stores them, cancels a hand-over (2204) and exports the
// declaration sheets. A kind says which bridge, positions and function numbers, values, visit
// class, number rule, fields, tables, views, grids, messages and titles its window uses.
//
// A hand-over is recorded before the scheme is asked (pending, on the short connection) and
// completed with the scheme's number, so none the scheme made is unknown here; both replies of a
// fetch are read first and then stored in one unit, replacing what was there; a cancel the scheme
// made but the local delete did not is listed as cancelled at the scheme until the delete is retried.
#include "foundation/ui/basewindows.h"
#include "reports/reportwindow.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QPushButton;
class QTabWidget;
class QGroupBox;
class TDBGridEh;
class TGridQuery;

namespace handover {

enum class TBridge { Residents, Employee };

// One bridge call: the position in the bridge's function list and the function number sent first.
struct TCall {
    int position = 0;
    QString function;
    QStringList after;  // values sent after the hand-over number
};

struct TKind {
    QString code;         // the server's name of the kind (SP_SF_JJXX_*)
    TBridge bridge = TBridge::Residents;
    QString visitClass;   // JZLB00 of the hand-over rows
    TCall create{19, QStringLiteral("2201"), {}}, cancel{20, QStringLiteral("2204"), {}};
    // The values 2201 takes after its function number, given the cut-off date.
    std::function<QStringList(const QString& cutoff)> createValues;
    int numberLength = 0;  // > 0: the scheme's number is cut to that many characters
    TCall summary, detail;
    QStringList summaryFields, detailFields;  // the names a reply may give; anything else is refused
    QString summaryCallFailed, detailCallFailed;  // the scheme's reply failed
    QString summaryStoreFailed, detailStoreFailed;  // the rows could not be stored (the reason follows)
};

// The bridge started once per program run: function table, initialisation (each reports its own
// failure), then the diseases.
bool ReadyDistrictBridge(TBridge bridge);

// A typed cut-off "yyyymmdd" that is a day of the calendar.
bool ValidCutoff(const QString& text);
// Asks for the cut-off until it is valid (a blank or impossible date is asked again); false on cancel.
bool AskCutoff(QString& cutoff);

// The rows of a reply as the JSON array the store takes: names checked against `allowed` (false
// and the first stranger in `bad` otherwise); XH the row's own number, else 1..n in reply order; JJYWH
// and JZLB are left out, the store sets the hand-over's own.
bool RowsAsJson(const QList<QList<QPair<QString, QString>>>& rows, const QStringList& allowed, bool numberRows,
                QByteArray& json, QString& bad);

struct THandover {
    qint64 id = 0;
    QString number;  // JJYWH; empty while pending
    QString cutoff;
    QString state;   // P, N, F, C
};

// The steps without the window: each shows its own messages and returns whether it went through.
class THandoverRun {
public:
    explicit THandoverRun(const TKind& kind) : k_(kind) {}
    // Function table, initialisation and diseases once per run of the kind's bridge.
    bool ReadyBridge() const;
    // A new hand-over up to `cutoff`: pending record, 2201, its number, then the fetch.
    bool Create(const QString& cutoff, QString& number) const;
    // Summary and detail read from the scheme, then both stored in one unit.
    bool FetchSummaryAndDetails(const QString& number) const;
    // 2204 and the local rows; a hand-over cancelled at the scheme only retries the delete.
    bool Cancel(const THandover& h) const;
    // A pending hand-over: completed with the number the operator has from the scheme (then
    // fetched or cancelled), or, with no number, dropped when the operator confirms the scheme made none.
    // `resolved` gets the number typed, when one was.
    bool ResolvePending(const THandover& h, bool toCancel, QString* resolved = nullptr) const;

private:
    bool call(const TCall& c, const QStringList& values) const;
    QString returnedNumber() const;
    const TKind& k_;
};

// The hand-overs of a window's class (:jzlb bound) in `ledger`, the kind's hand-over table, newest
// number first, with their states as the list shows them.
QString HandoverListSql(const QString& ledger);

// What a window of a kind shows: names, captions, grids, queries, titles and footers.
struct TSheets {
    const TKind* kind = nullptr;
    QString objectName, caption;
    QString listSql;  // the hand-overs of the window's class (:jzlb bound), with JLID00 and ZT0000
    QString groupName, listName, pagesName, summaryName, detailName;
    QString groupCaption, summaryPage, detailPage, refetchCaption, refetchDone;
    QList<TReportColumn> summaryColumns, detailColumns;
    QString summarySql, detailSql;  // :jjywh bound (and :jzlb for the detail)
    QString summaryTitle, detailTitle;
    QString readFailed;  // shown when the sheets cannot be read
    std::function<QString()> hospitalName;
    // The summary sheet's amount line for a hand-over, empty for none.
    std::function<QString(const QString& number)> amountLine;
};

// The export's texts of a hand-over's sheet: the header, the summary's amount line (empty on the
// detail and for a kind without one) and the date and signature line under it.
QString HeaderLine(const TSheets& s, const QString& number);
QString AmountLine(const TSheets& s, const QString& number, bool detail);
QString SignatureLine();

class THandoverWindow : public TfrmOperateModel {
    Q_OBJECT
public:
    THandoverWindow(const TSheets& sheets, QMdiArea* area);
    ~THandoverWindow() override;

    void LoadHandovers();
    bool FetchSummaryAndDetails(const QString& number);
    THandover Current() const;
    // the current hand-over by number (empty: the first)
    void SelectHandover(const QString& number);

    void btn2201Click();
    void btnCXJJYWHClick();
    void btnSBBMXBClick();
    virtual void btnPrintClick() {}  // the declarations print through the export
    void btnTSDYClick();

    TGridQuery *qryJJYWH, *qryHZ, *qryMX;
    TDBGridEh *dbgJJYWH, *dbgHZ, *dbgMX;
    QGroupBox* GroupBox1;
    QTabWidget* PageControl1;
    QPushButton *btn2201, *btnCXJJYWH, *btnSBBMXB, *btnPrint, *btnTSDY, *btnClose;

protected:
    const TSheets& sheets_;

private:
    void dsJJYWHDataChange();
    THandoverRun run_;
    int current_ = -1;
};

}  // namespace handover
