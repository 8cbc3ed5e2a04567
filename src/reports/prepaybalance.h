#pragma once
// The prepayment balance reports on the report frame: the balance by cashier and the balance
// reconciliation, the balance details, the receipt summaries, the audit and the receipt use, and
// the patient account listing. Every figure is one run on the report connection.
#include "reports/reportwindow.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TExpandComboBox;

// The site code of the swapped balance columns of the reconciliation (a hospital id; empty: none).
extern QString SiteSwappedBalanceColumns;

// The balance by cashier's four figures.
struct TPrepayBalanceFigures {
    Money opening, settled, inOut, closing;
    Money receipts, refunds, transferIn;  // of the procedure's total row
};
// The figures of a period of whole days: the total row of batch `batch` (0: none), the opening
// from the daily table's hospital row when `useDaily` and it has the from-date, else computed;
// the settled amount of the branch ("0": all); the closing from the daily table's to-date row
// when `useDaily` and it has one, else opening + receipts and refunds − settled.
TPrepayBalanceFigures ReadPrepayBalanceFigures(DbQuery& q, qint64 batch, const QString& fromDate, const QString& toDate,
                                              const QString& branch, bool useDaily);

class TfrmMZSF_MZYJJYE_SFY000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZYJJYE_SFY000(QMdiArea* area = nullptr);
    const TPrepayBalanceFigures& Figures() const { return figures_; }
    qint64 LastBatch() const { return batch_; }

    QLabel *lbYJJYE0, *lbBRYJJJS, *LblBQYJJSTHJ, *lbBQJC;

private:
    friend TReportSpec balanceSpec(TfrmMZSF_MZYJJYE_SFY000*);
    TPrepayBalanceFigures figures_;
    qint64 batch_ = 0;
};

// The reconciliation's one row.
struct TPrepayReconciliation {
    Money opening, increase, decrease, closing, difference;
};
// Opening before the from-instant (from the daily table's hospital rows when `useDaily`), increase
// and decrease between the instants; closing and difference from the two-decimal values.
TPrepayReconciliation ReadPrepayReconciliation(DbQuery& q, const TReportPeriod& period, bool useDaily);

class TfrmZYSF_YJJYEHDB_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_YJJYEHDB_TJ0000(QMdiArea* area = nullptr);
    void SetTitle(const QString& title);
    const QString& Title() const { return title_; }
    const TPrepayReconciliation& Figures() const { return figures_; }

private:
    friend TReportSpec reconciliationSpec(TfrmZYSF_YJJYEHDB_TJ0000*);
    QString title_;
    TPrepayReconciliation figures_;
};

// The balance details' modes: by day, by patient, the patients with movement in the period.
enum class TBalanceDetailMode { Days, Patients, Moved };
TReportSql BuildPrepayBalanceDetails(TBalanceDetailMode mode, const QString& fromDate, const QString& toDate);

class TfrmMZSF_YJJYE0_MXBB00 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_YJJYE0_MXBB00(QMdiArea* area = nullptr);
    TBalanceDetailMode Mode() const;
    void ModeClicked();

    QRadioButton *ckRQXS, *ckBRXS, *ckBQXS;
};

// The receipts and refunds summary's two rows from the grouped movements.
struct TPrepaySummarySide {
    Money total, cash, transfer, insurance, card, wallet;
    qint64 cashCount = 0, transferCount = 0, insuranceCount = 0, cardCount = 0, walletCount = 0;
};
struct TPrepaySummary {
    TPrepaySummarySide receipts, refunds;
};
// The grouped query: part (1 receipts, 2 refunds), ZFFS00, NUM, JE0000.
TReportSql BuildPrepaySummaryGroups(const TReportPeriod& period, const QString& operatorName);
// Adds one grouped row to its side.
void AddPrepaySummaryGroup(TPrepaySummary& s, int part, int method, qint64 count, Money amount);
// The two rows as the grid's query, under the fixed field names.
TReportSql PrepaySummaryRows(const TPrepaySummary& s);

class TfrmMZSF_YJJST0_HZ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_YJJST0_HZ0000(QMdiArea* area = nullptr);
    const TPrepaySummary& Summary() const { return summary_; }
    void PrintSummary();

private:
    friend TReportSpec summarySpec(TfrmMZSF_YJJST0_HZ0000*);
    TPrepaySummary summary_;
};

TReportSql BuildPrepayDailyByCashier(const QString& fromDate, const QString& toDate);

class TfrmMZSF_MZYJJSRBB : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZYJJSRBB(QMdiArea* area = nullptr);
};

class TfrmMZSF_YJJSK_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_YJJSK_TJ0000(QMdiArea* area = nullptr);
    qint64 LastBatch() const { return batch_; }

private:
    friend TReportSpec auditSpec(TfrmMZSF_YJJSK_TJ0000*);
    qint64 batch_ = 0;
};

class TfrmZYSF_BB_YJJFPRTJB : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_BB_YJJFPRTJB(QMdiArea* area = nullptr);
    const QString& LastKey() const { return key_; }

private:
    friend TReportSpec receiptUseSpec(TfrmZYSF_BB_YJJFPRTJB*);
    QString key_;
};

// The account listing's filters.
struct TAccountListFilter {
    QString recordNo, cardNo, name, feeClass;  // blank: no filter
    bool dates = false;
    QString fromDate, toDate;  // "YYYYMMDD"
};
TReportSql BuildAccountList(const TAccountListFilter& f);
// The footer's figures of the listing under the same filter, one row: the number of accounts and
// the sums of BRJYJJ, YBZF00, FYLJ00, ZYE000, WJSJE0 and BRZFLJ.
TReportSql BuildAccountTotals(const TAccountListFilter& f);

class TfrmZYSF_ZYBR00_ZHXXTJ : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_ZYBR00_ZHXXTJ(QMdiArea* area = nullptr);
    void SetUpAccountList();
    TAccountListFilter Filter() const;
    void Query();      // "查询(&U)": the card edit emptied first
    void ReadCard();   // "读卡(&R)"

    QLineEdit *edBRBLH0, *edICKH00, *edBRXM00;
    QPushButton* BitBtn1;
    QCheckBox *ckDate1, *ckDate2;
    TExpandComboBox* ExpandComboBox1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
