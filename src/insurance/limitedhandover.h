#pragma once
// The employee scheme's monthly hand-over of limited items: the hospital asks the scheme to close
// a period up to a cut-off date (2201), fetches the scheme's summary per disease category and its
// detail per settlement (2205), cancels a hand-over (2204), prints the declaration and exports
// either list.
//
// A hand-over is recorded here before the scheme is asked (pending, on the short connection) and
// completed with the scheme's number, so none the scheme made is unknown here; summary and detail
// are stored in one unit; a cancel the scheme made but the local delete did not is listed as
// cancelled at the scheme until the delete is retried.
#include "foundation/text/money.h"
#include "foundation/ui/basewindows.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QPushButton;
class QTabWidget;
class QGroupBox;
class TDBGridEh;
class TGridQuery;
class ReportForm;

namespace limitedhandover {

// The positions of si.ini's 业务功能 the window calls.
constexpr int kCreatePosition = 19, kCancelPosition = 20, kFetchPosition = 35;

// The columns a 2205 dataset may name (summary, detail); anything else is refused.
const QStringList& SummaryFields();
const QStringList& DetailFields();

// A typed cut-off "yyyymmdd" that is a day of the calendar.
bool ValidCutoff(const QString& text);
// Asks for the cut-off until it is valid (a blank or impossible date is asked again); false on cancel.
bool AskCutoff(QString& cutoff);

// The rows of a 2205 reply as the JSON array the store takes: names checked against `allowed`
// (false and the first stranger in `bad` otherwise); `numberRows`: XH the row's own, else 1..n.
bool RowsAsJson(const QList<QList<QPair<QString, QString>>>& rows, const QStringList& allowed, bool numberRows,
                QByteArray& json, QString& bad);

// The period the declaration prints: "2024年1月" from "20240131".
QString PeriodText(const QString& cutoff);
// The full name of the login department's hospital (the only hospital when the id names none).
QString HospitalFullName();

struct THandover {
    qint64 id = 0;
    QString number;  // JJYWH; empty while pending
    QString cutoff;
    QString state;   // P, N, F, C
};

// The steps without the window: each shows its own messages and returns whether it went through.
class TLimitedHandover {
public:
    // Function table, initialisation and diseases once per run.
    static bool ReadyBridge();
    // A new hand-over up to `cutoff`: pending record, 2201, its number, then the fetch.
    static bool Create(const QString& cutoff, QString& number);
    // 2205 twice and both lists stored in one unit (replacing what was there).
    static bool FetchSummaryAndDetails(const QString& number);
    // 2204 and the local rows; a hand-over cancelled at the scheme only retries the delete.
    static bool Cancel(const THandover& h);
    // A pending hand-over: completed with the number the operator has from the scheme (then
    // fetched), or, with no number, dropped when the operator confirms the scheme made none.
    static bool ResolvePending(const THandover& h, bool toCancel);
};

}  // namespace limitedhandover

// The declaration's summary page as printed.
class TfrmMZSF_XEXMFYHZXX_print {
public:
    TfrmMZSF_XEXMFYHZXX_print();
    ~TfrmMZSF_XEXMFYHZXX_print();
    // The summary rows (total row included) of `grid`'s dataset and the texts around them.
    void Fill(TGridQuery* rows, const QString& cutoff, const QString& number, Money claimed);
    ReportForm& Form() { return *form_; }
    void Preview();

private:
    std::unique_ptr<ReportForm> form_;
    std::unique_ptr<class ReportDataSource> data_;
};

class TfrmMZSF_XEXMFYHZXX : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_XEXMFYHZXX(QMdiArea* area = nullptr);
    ~TfrmMZSF_XEXMFYHZXX() override;

    void LoadHandovers();
    bool FetchSummaryAndDetails(const QString& number);
    limitedhandover::THandover Current() const;
    // the current hand-over by number (empty: the first)
    void SelectHandover(const QString& number);

    void btn2201Click();
    void btnCXJJYWHClick();
    void btnSBBMXBClick();
    void btnPrintClick();
    void btnTSDYClick();

    TGridQuery *qryJJYWH, *qryHZ, *qryMX;
    TDBGridEh *dbgJJYWH, *dbgHZ, *dbgMX;
    QGroupBox* GroupBox1;
    QTabWidget* PageControl1;
    QPushButton *btn2201, *btnCXJJYWH, *btnSBBMXB, *btnPrint, *btnTSDY, *btnClose;

private:
    void dsJJYWHDataChange();
    int current_ = -1;
};
