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
#include "insurance/handover.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TGridQuery;
class ReportForm;

namespace limitedhandover {

using handover::AskCutoff;
using handover::RowsAsJson;
using handover::THandover;
using handover::ValidCutoff;

// The positions of si.ini's 业务功能 the window calls.
constexpr int kCreatePosition = 19, kCancelPosition = 20, kFetchPosition = 35;
// The detail print template the database ships (database/70_rows/insured_declarations.sql).
constexpr int kShippedDetailTemplate = 7301;

// The columns a 2205 dataset may name (summary, detail); anything else is refused.
const QStringList& SummaryFields();
const QStringList& DetailFields();
// The kind as the one hand-over implementation takes it.
const handover::TKind& Kind();

// The period the declaration prints: "2024年1月" from "20240131".
QString PeriodText(const QString& cutoff);
// The full name of the login department's hospital (the only hospital when the id names none).
QString HospitalFullName();

// The steps without the window, as the kind's run.
class TLimitedHandover {
public:
    static bool ReadyBridge() { return run().ReadyBridge(); }
    static bool Create(const QString& cutoff, QString& number) { return run().Create(cutoff, number); }
    static bool FetchSummaryAndDetails(const QString& number) { return run().FetchSummaryAndDetails(number); }
    static bool Cancel(const THandover& h) { return run().Cancel(h); }
    static bool ResolvePending(const THandover& h, bool toCancel) { return run().ResolvePending(h, toCancel); }

private:
    static handover::THandoverRun run() { return handover::THandoverRun(Kind()); }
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

class TfrmMZSF_XEXMFYHZXX : public handover::THandoverWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_XEXMFYHZXX(QMdiArea* area = nullptr);

    // the summary page as the declaration, the detail through its template
    void btnPrintClick() override;
};
