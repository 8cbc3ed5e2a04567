#pragma once
// The receipt of a public-medical summary settlement ("门诊公费病人汇总结算-打印"): one receipt for
// the contract unit on the invoice paper, its items in 12 slots (two columns of six), previewed in
// the shared report preview, from where it is printed.
#include "foundation/text/money.h"
#include "printing/invoicelayouts.h"

#include <QDate>
#include <QList>
#include <QString>
#include <memory>

class ReportForm;

struct TGfSummaryReceipt {
    qint64 summaryNo = 0;
    QString unitName, fromDate, toDate, operatorName;  // dates "YYYYMMDD"
    Money total, selfPay, onAccount, reduction;
    QList<InvoiceItemLine> items;  // by invoice item
};

// The summary's row, its unit's name, its operator and its item lines.
// False when there is no such summary.
bool LoadGfSummaryReceipt(qint64 summaryNo, TGfSummaryReceipt& receipt);

class TfrmMZSF_MZGFBRHZJS_Print {
public:
    // The form on the invoice paper: SF_FPWidth × SF_FPHeigh, margins SF_FPTOP and SF_FPLEFT
    // (179 × 97.1, 10 and 10 mm where they are not set).
    TfrmMZSF_MZGFBRHZJS_Print();
    ~TfrmMZSF_MZGFBRHZJS_Print();
    ReportForm& Form() { return *form_; }
    // Clears every variable label, then fills the receipt; the date boxes take `printDate`.
    void Fill(const TGfSummaryReceipt& r, const QDate& printDate);
    // Shows the receipt in the shared preview (modal); true when it was printed from there.
    bool Preview(qint64 summaryNo);

private:
    std::unique_ptr<ReportForm> form_;
};

// Loads, fills and previews the receipt of a summary; a summary that cannot be found is said in a box.
void PrintGfSummaryReceipt(qint64 summaryNo);
