#pragma once
// "门诊公费病人汇总结算": a contract unit's public-medical fees of a period listed per invoice item and
// per line, settled into one summary with one receipt. The rules are in gfsummary.h.
#include "charging/gfsummary.h"
#include "foundation/ui/basewindows.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

class TfrmMZSF_MZGFBRHZJS : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZGFBRHZJS(QMdiArea* area = nullptr);

    void btnQueryClick();
    void BtnConfirmClick();
    void PrintSummaryReceipt(qint64 summaryNo);

    const TGfSummaryQuery& LastQuery() const { return query_; }
    qint64 LastSummaryNo() const { return lastSummaryNo_; }

    QComboBox* ExcTYDW;
    QDateEdit *edFromDate, *edToDate;
    QPushButton *btnQuery, *BtnConfirm, *BtnExit;
    QGroupBox* GroupBox1;
    QTableWidget *DBGrid1, *DBGridEh1;
    QLabel* lbJE;

    QSize sizeHint() const override { return {1000, 620}; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void showQuery();

    TGfSummaryQuery query_;
    qint64 lastSummaryNo_ = 0;
    bool shown_ = false;
};
