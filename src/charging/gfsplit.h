#pragma once
// "门诊公医费用拆分": the public-medical report rows of a hand-in period, printed as the daily report
// "门诊公医费用拆分日报表", and "拆分操作", which splits medicine amounts of one row off into a new row.
#include "charging/visitsearch.h"
#include "foundation/text/money.h"
#include "foundation/ui/basewindows.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QTimeEdit;
class TDBGridEh;
class TDBgridEhAgent;
class TDbGridEhFilter;
class TGridQuery;
class TInputEditBDE;

struct TSplitRecordConditions {
    QString sheetPrefix, serialPrefix;  // trimmed; blank: none
    int cashier = 0;                    // 0: every cashier
    QString branch;                     // "0": every branch
    bool showZero = false, onlyN = false;
    QString prefixes;                   // comma-separated certificate prefixes
    bool byHandInDate = true;
    QString fromDate, toDate, fromTime, toTime;
};
TVisitListQuery BuildSplitRecordQuery(const TSplitRecordConditions& c);
// An amount typed into the split dialog: a plain decimal number ("1e3" and "abc" are none).
std::optional<Money> ParseSplitAmount(const QString& text);

class TFrmMZSF_CFFY00 : public QDialog {
    Q_OBJECT
public:
    TFrmMZSF_CFFY00(const QVariantMap& record, QWidget* parent = nullptr);
    void BtOkClick();

    QLineEdit *edXYF000, *edZYF000;    // the record's amounts, shown
    QLineEdit *edCFXYF0, *edCFZYF0;    // "拆分出": Western, then Chinese
    QPushButton* BtOk;
    QString NewSerial;                 // after a split

private:
    QVariantMap record_;
};

class TFrmMZSF_MZGYFYCF : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TFrmMZSF_MZGYFYCF(QMdiArea* area = nullptr);
    ~TFrmMZSF_MZGYFYCF() override;

    TSplitRecordConditions Conditions() const;
    void QuerySplitRecords();
    void SplitClick();
    void PrintClick();
    void ColumnsClick();
    QVariantMap CurrentRecord() const;

    QLineEdit *edJKDH00, *edSXH000, *edZT0000;
    TInputEditBDE* edSFY000;  // 收费员姓名: starts at the operator
    QComboBox* cbYYJC00;
    QCheckBox *ckJKRQ00, *ckShowZero, *ckShowN;
    QDateEdit *dtpFrom, *dtpTo;
    QTimeEdit *tmFrom, *tmTo;
    QPushButton *btnQuery, *btnSplit, *btnPrint, *btnColumns, *btnExit;
    TGridQuery* qryGYBB;
    TDBGridEh* dbgGYBB;
    TDbGridEhFilter* filter;
    TDBgridEhAgent* agent;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool listed_ = false;
    int ownCashier_ = 0;  // the operator, until a cashier is picked
};
