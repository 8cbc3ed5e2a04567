#pragma once
// The prepayment records after the fact: the query of movements with the reprint of a receipt on
// the operator's next number ("门诊病人预交金查询"), and the void of a movement by the cashier who
// booked it while its receipt is valid ("门诊预交金作废处理").
#include "foundation/db/dbquery.h"
#include "foundation/ui/basewindows.h"
#include "reports/reportwindow.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;
class TDBGridEh;
class TDbGridEhFilter;
class TGridQuery;
class TInputEditBDE;

struct TPrepayQueryConditions {
    QString fromDate, toDate;  // "YYYYMMDD"
    QString name, sex, cardNo, feeClass, recordFrom, recordTo, cashier, amountFrom, amountTo;
    bool deposits = false, refunds = false, voided = false;  // the kind boxes
};
// The kinds the boxes select: empty for all (all three ticked or none).
QStringList PrepayQueryFlags(bool deposits, bool refunds, bool voided);
// The query; an amount bound that is no number gives no query and the message in `error`.
std::optional<TReportSql> BuildPrepayQuery(const TPrepayQueryConditions& c, QString& error);

// The numbers the window shows: "0" without numbering or without a book in use.
struct TPrepayReceiptNumbers {
    QString deposit = QStringLiteral("0"), refund = QStringLiteral("0");
    bool readOnly = false;
};
TPrepayReceiptNumbers ReadPrepayReceiptNumbers();

class TfrmMZSF_MZYJJ0_Cir000 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZYJJ0_Cir000(QMdiArea* area = nullptr);
    ~TfrmMZSF_MZYJJ0_Cir000() override;

    TPrepayQueryConditions Conditions() const;
    bool RunQuery(bool quiet = false);
    void ShowReceiptNumbers();
    void ReprintReceipt();
    void PrintList();
    void QueryClick();

    QDateEdit *edFromDate, *edToDate;
    QLineEdit *edICKH00, *edXM0000, *edBLH000, *edTOMRN, *edFromJE, *edToJE, *edBRFB00, *edYJJPJH, *edYJJPJH_TK;
    QComboBox* edBRXB00;
    TInputEditBDE* edSFY000;
    QCheckBox *ckYJJSK, *ckYJJTK, *ckYJJZF;
    QPushButton *BitBtn1, *BitBtn2, *btnPrintLB, *btnPrint, *BitBtn3, *btnJKDXH, *btnTKDXH;
    TGridQuery* qryResult;
    TDBGridEh* DBGridEh1;
    QTableWidget* footer;
    TDbGridEhFilter* filter;
    QStatusBar* statusBar;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QVariantMap currentRow() const;
    void resultChanged();
};

struct TPrepayVoidConditions {
    QString fromDate, toDate;
    QString name, cardNo, recordFrom, recordTo, cashier;
};
TReportSql BuildPrepayVoidQuery(const TPrepayVoidConditions& c);

class TfrmZYSF_YJJ000_TSCL00 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmZYSF_YJJ000_TSCL00(QMdiArea* area = nullptr);
    ~TfrmZYSF_YJJ000_TSCL00() override;

    TPrepayVoidConditions Conditions() const;
    void RunQuery();
    void VoidClick();

    QDateEdit *edFromDate, *edToDate;
    QLineEdit *edICKH00, *edXM0000, *edBRBLH0, *edTOBLH;
    TInputEditBDE* edSFY000;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BtnZFYJJ;
    TGridQuery* qryResult;
    TDBGridEh* DBGridEh1;
    QTableWidget* footer;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVariantMap currentRow() const;
};
