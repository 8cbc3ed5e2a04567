#pragma once
// The prepayment reports on the report frame: the daily receipt, refund and void reports (one
// window in three kinds) and the transaction statistics.
#include "reports/reportwindow.h"

class QCheckBox;

// The site code of the void-date caption: a hospital id compared with the login department's
// hospital; empty means no site.
extern QString SiteVoidDateCaption;

// The conditions of the daily reports, as the window holds them.
struct TPrepayDailyConditions {
    QString kind;          // "1" receipts, "3" refunds, "5" voids
    TReportPeriod period;
    QString branch;        // "0": all
    QString operatorName;  // as typed; blank: every operator
    QString receiptType;   // the receipt-type combo's text; blank: every type
};
// The list: the movements of the kind and, for kinds "3" and "5", the voided receipts of the
// period (method "现金", the four method amounts as one positive amount, the void's date and
// operator, an empty flag). The hidden fields after the ten listed ones say how each row counts
// in the total: ZFFS00 the method (-1 a voided receipt) and, for voided receipts, the method parts.
TReportSql BuildPrepayDailyList(const TPrepayDailyConditions& c);

// The total of the listed rows, by method.
struct TPrepayDailyTotal {
    Money total, cash, card, wallet;
    QString StatusText(const QString& receiptType, const QString& kind) const;
};
TPrepayDailyTotal SumPrepayDailyRows(const TGridQuery& rows);

class TfrmMZSF_MZYJJSK_BB : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZYJJSK_BB(QMdiArea* area = nullptr);
    void SetReportKind(const QString& kind);
    const QString& ReportKind() const { return kind_; }
    TPrepayDailyConditions Conditions() const;
    void FillReceiptTypes();

    QComboBox* edPJLXMC;

private:
    QString kind_ = QStringLiteral("1");
};

// The conditions of the transaction statistics.
struct TPrepayStatisticsConditions {
    TReportPeriod period;
    QString operatorName;
    QString branch;                      // "0": all
    bool receipts = true, refunds = false, voids = false;
    bool cash = true, transfer = false, card = false, wallet = false;
};
TReportSql BuildPrepayStatistics(const TPrepayStatisticsConditions& c);

class TfrmZYSF_YJJSRMX_BaoBiao : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_YJJSRMX_BaoBiao(QMdiArea* area = nullptr);
    TPrepayStatisticsConditions Conditions() const;

    QCheckBox *ckSK, *ckTK, *ckZF, *ckXJ, *ckZZ, *ckYH, *ckDZ;
};
