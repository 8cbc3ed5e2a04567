#pragma once
// The finance audit windows of the outpatient audit menu ("门诊稽核管理"): department income, cash
// income, the cashiers' hand-ins, fee changes and fee items; and the income check against the
// invoices ("门诊收入稽核统计"). Each is a member of the report frame: one run on the report
// connection, every value bound, the period as (date, time) ranges on the server's date.
#include "reports/reportwindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QTabWidget;

namespace AuditQueries {
// The department income audit's list; `department` "所有科室" or blank: every department.
TReportSql DepartmentIncome(const TReportPeriod& p, const QString& department);
// The cash income audit: methods 1, 2 and 8; a blank cashier: every cashier.
TReportSql CashIncome(const TReportPeriod& p, const QString& cashier);
// The hand-in audit's payments handed in, and their sums by method in the same conditions.
TReportSql HandedInPayments(const TReportPeriod& p, const QString& cashier);
TReportSql HandedInByMethod(const TReportPeriod& p, const QString& cashier);
// The sheet of one payment's hand-in.
TReportSql HandInSheet(qint64 sheet);
// The view of a change kind ("费用优惠", "费用减免", "费用更正", "费用退款"); empty for any other text.
QString ChangeView(const QString& kind);
// The fee change audit: dates only; branch "-1" all; a blank operator all.
TReportSql FeeChanges(const QString& kind, const QString& fromDate, const QString& toDate, const QString& branch,
                      const QString& operatorName);
// The fee item audit's summary and detail; `department` "所有科室": every department.
TReportSql FeeItemSummary(const TReportPeriod& p, const QString& operatorName, const QString& department);
TReportSql FeeItemDetail(const TReportPeriod& p, const QString& operatorName, const QString& department);
// The detail's footers from one aggregate: the record count and the amount total.
TReportSql FeeItemDetailTotals(const TReportPeriod& p, const QString& operatorName, const QString& department);
// The income check: item rows, the drug and medical subtotals and the total in one statement;
// `department` "-1" all, else the department number; `executing`: by the executing department.
TReportSql IncomeCheck(const TReportPeriod& p, const QString& department, bool executing);
}  // namespace AuditQueries

// "门诊科室收入稽核"
class TfrmMZSF_MZKSSR_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZKSSR_TJ0000(QMdiArea* area = nullptr);
    void FillDepartments();  // on show
    QComboBox* edKSMC00;
};

// "门诊现金收入稽核"
class TfrmMZSF_MZYJJ0_JH0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZYJJ0_JH0000(QMdiArea* area = nullptr);
};

// "门诊收费员缴款稽核"
class TfrmMZSF_MZSFY0_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZSFY0_TJ0000(QMdiArea* area = nullptr);
    void ReadSheet();       // the current row's hand-in sheet into the lower grid
    void ShowSheetReport(); // "显示缴款单详细信息(&R)"
    QLabel* lblHJ;
    QCheckBox* ckShowJK;
    TDBGridEh* DBGridEh2;
    TGridQuery* qrySheet;
    QPushButton* btnDetail;
    QString totalText;  // built in the run, shown after it
};

// "门诊费用变动稽核"
class TfrmZYSF_FYYHTJ : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_FYYHTJ(QMdiArea* area = nullptr);
    void FillBranches();  // on show
    QString PickedOperator() const;  // the picked row's name while the text is not blank
    QComboBox* edBDYY00;
    QComboBox* edBranch;
};

// "门诊收费项目稽核"
class TfrmZYSF_YLXM00_JH0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_YLXM00_JH0000(QMdiArea* area = nullptr);
    void FillDepartments();  // on show
    QString Department() const;
    // The active page: 0 summary, 1 detail.
    int Page() const;
    void SetPage(int page);
    // The amount total the list print shows beside "合计金额:" (on either page).
    Money AmountTotal() const;
    QComboBox* edKSMC00;
    QTabWidget* pages;
    TGridQuery* summary;  // the summary page's rows (the frame's result is the detail)

private:
    void RefreshFooter();
};

// "门诊收入稽核统计"
class TfrmMZSF_SRFH00_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_SRFH00_TJ0000(QMdiArea* area = nullptr);
    void FillDepartments();  // on show
    QComboBox* ksComboBox;
    QRadioButton *rbKD, *rbZX;
};

// The grid print preview of these windows: margins of 2 mm, the caption as the page header and
// "制表人:" with today's date as the page footer.
void PreviewAuditGrid(const TDBGridEh* grid, const QString& caption);

namespace PrescriptionQuery {
struct Filter {
    QString fromDate, toDate;  // "YYYYMMDD"
    QString recordNo, regNo, name, card;
};
// The prescriptions entered in the dates, each typed field a prefix (its "%", "_" and "\" matched
// as themselves) or, for the card, a valid card's number; every value bound.
TReportSql List(const Filter& f);
TReportSql Lines(qint64 prescription);
// Whether a prescription is not charged yet (its fee document blank or "0").
bool Uncharged(const QString& feeDocument);
}  // namespace PrescriptionQuery

// "门诊药品处方查询"
class TfrmMZSF_MZYFCF_Cir000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZYFCF_Cir000(QMdiArea* area = nullptr);
    void SetUpControls();   // on show: the card edit, the site setting
    void ReadLines();       // the current prescription's lines
    void ReadCard();        // "读卡(&R)"
    bool StaffHidden() const;
    QLineEdit *edGHH000, *edICKH00, *edBRBLH0, *edBRXM00;
    QPushButton* BitBtn1;
    TDBGridEh* DBGrid2;
    TGridQuery* qryLines;

protected:
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
};
